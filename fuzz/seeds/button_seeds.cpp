// Writes button seeds with the engine's own savers: button records for the button record
// fuzzer (a version byte, then the record after its tag), a group record holding buttons
// for the stack-file fuzzer (its record selector, then the group record after its tag) and
// pickles of buttons and such a group for the pickle fuzzer.
//
//   button_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <string>

#include "control_seeds.h"
#include "controls/button.h"

namespace {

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

bool WriteSeeds() {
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
    // The object record is written from 2400 on; the older versions read it.
    bool ok = QKSeedWriteRecords("button_record", kNames, buttons, 6, 2400);

    QKGroup *group = new QKGroup;
    group->assignNameFromCString("buttons");
    group->setRect({0, 0, 200, 120});
    group->appendChild(Button("inner", kQKButtonStyleRadio, 0, nullptr));
    group->appendChild(Button("menu", kQKButtonStyleMenu, kQKMenuModePopup, "a\nb"));
    ok = QKSeedWriteGroupRecords(group, "button") && ok;
    ok = QKSeedWritePickles("buttons", {labelled, check, group}) && ok;
    for (QKButton *b : buttons)
        delete b;
    delete group;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "button_seeds", __builtin_frame_address(0), WriteSeeds);
}
