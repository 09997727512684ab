// Writes button seeds with the engine's own savers: button records for the button record
// fuzzer (a version byte, then the record after its tag), a group record holding buttons
// for the stack-file fuzzer (its record selector, then the group record after its tag) and
// pickles of buttons and such a group for the pickle fuzzer.
//
//   button_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <cstdio>
#include <fstream>
#include <string>

#include "../fuzz_engine.h"
#include "controls/button.h"
#include "objects/object_record.h"
#include "platform/services/file_streams.h"
#include "stacks/group.h"
#include "stacks/object_pickle.h"
#include "stacks/record_children.h"
#include "stacks/stack.h"

namespace {

std::string g_folder;

bool Write(const std::string &fuzzer, const std::string &name, const std::string &bytes) {
    std::ofstream out(g_folder + "/" + fuzzer + "/engine-" + name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Record(QKControl *control, uint32_t version) {
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    QKstackfileversion = version;
    QKsaveoffset = {0, 0};
    uint32_t status = QKRecordSaveControl(control, out, 0, false);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(kQKRecordTagEnd, out);
    QKstackfileversion = 7000;
    std::string bytes;
    if (status == kQKStreamOk)
        bytes.assign(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    QKSystemCloseFile(out);
    QKLogicalFontTableClear();
    return bytes;
}

void SetText(QKButton *b, void (QKButton::*setter)(QKStringRef), const char *value) {
    QKStringRef s = nullptr;
    QKStringCreateWithNativeChars(value, uint32_t(std::char_traits<char>::length(value)), s);
    (b->*setter)(s);
    QKValueRelease(s);
}

QKButton *Button(const char *name, uint32_t style, uint8_t mode, const char *text) {
    QKButton *b = new QKButton;
    b->assignNameFromCString(name);
    b->QKObject::setRect({4, 6, 120, 24});
    b->setFlag(false, kQKButtonFlagStyle);
    b->setFlag(true, style);
    b->setMenuModeValue(mode);
    if (text != nullptr)
        SetText(b, &QKButton::setMenuTextRef, text);
    return b;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: button_seeds CORPUS_FOLDER\n", stderr);
        return 2;
    }
    g_folder = argv[1];
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    bool ok = true;
    QKButton *plain = Button("plain", kQKButtonStylePlain, 0, nullptr);
    QKButton *check = Button("check", kQKButtonStyleCheckBox, 0, nullptr);
    check->setFlag(false, kQKButtonFlagSharedHilite);
    check->setHilite(1002, 1);
    check->setHilite(1003, 0);
    QKButton *labelled = Button("labelled", kQKButtonStylePlain, 0, nullptr);
    SetText(labelled, &QKButton::setLabelText, "Open file");
    SetText(labelled, &QKButton::setAcceleratorTextRef, "Ctrl+O");
    labelled->setAccelerator(0xe9, 2);
    labelled->setMnemonicValue(1);
    labelled->setLabelWidthValue(40);
    labelled->setFlag(true, kQKButtonFlagHasLabelWidth);
    labelled->leftMargin = 9;
    for (uint32_t slot = 0; slot < kQKButtonIconSlotCount; slot++)
        labelled->setIconId(slot, 3000 + slot);
    labelled->setIconGravity(9);
    QKButton *option = Button("option", kQKButtonStyleMenu, kQKMenuModeOption, "Red\nGreen\nBlue");
    option->setMenuHistoryValue(2);
    option->setMenuLinesValue(3);
    option->setFlag(true, kQKButtonFlagHasMenuLines);
    QKButton *pulldown = Button("pulldown", kQKButtonStyleMenu, kQKMenuModePulldown, "New/N\nOpen/O\n-\n(Quit");
    pulldown->setFamily(5);
    pulldown->setMenuMouseButton(3);
    QKButton *tabs = Button("tabs", kQKButtonStyleMenu, kQKMenuModeTabbed, "One\nTwo");
    static const char *const kNames[] = {"plain", "check", "labelled", "option", "pulldown", "tabs"};
    QKButton *buttons[] = {plain, check, labelled, option, pulldown, tabs};
    static const uint32_t kVersions[4] = {7000, 5500, 2000, 1300};
    for (uint32_t b = 0; b < 6; b++)
        for (uint32_t v = 0; v < 4; v++) {
            // The object record is written from 2400 on; the older versions read it.
            uint32_t version = kVersions[v] < 2400 ? 2400 : kVersions[v];
            std::string record = Record(buttons[b], version);
            if (record.empty())
                continue;
            std::string name = std::string(kNames[b]) + "-" + std::to_string(kVersions[v]);
            ok = Write("button_record", name, std::string(1, char(v)) + record.substr(1)) && ok;
        }

    QKGroup *group = new QKGroup;
    group->assignNameFromCString("buttons");
    group->setRect({0, 0, 200, 120});
    group->appendChild(Button("inner", kQKButtonStyleRadio, 0, nullptr));
    group->appendChild(Button("menu", kQKButtonStyleMenu, kQKMenuModePopup, "a\nb"));
    // The stack-file fuzzer's group record at 7000 and 5500: selector 1, version index 7
    // or 5, kind 1.
    for (uint32_t vi : {7u, 5u}) {
        uint32_t version = vi == 7 ? 7000 : 5500;
        std::string record = Record(group, version);
        if (!record.empty())
            ok = Write("stack_files", "button-group-record-" + std::to_string(version),
                       std::string(1, char(1 | vi << 2 | 1 << 5)) + record.substr(1)) && ok;
    }

    for (bool legacy : {false, true}) {
        QKObjectPickle *pickle = QKObjectPickleBegin(legacy);
        QKObjectPickleWrite(pickle, labelled, 0);
        QKObjectPickleWrite(pickle, check, 0);
        QKObjectPickleWrite(pickle, group, 0);
        QKDataRef data = nullptr;
        if (QKObjectPickleFinish(pickle, data)) {
            ok = Write("object_pickle", std::string("buttons-") + (legacy ? "legacy" : "7000"),
                       std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data))) &&
                 ok;
            QKValueRelease(data);
        } else
            ok = false;
        QKLogicalFontTableClear();
    }
    for (QKButton *b : buttons)
        delete b;
    delete group;
    if (!ok)
        std::fputs("button_seeds: a seed could not be written\n", stderr);
    return ok ? 0 : 1;
}
