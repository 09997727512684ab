// Writes scrollbar seeds with the engine's own savers: scrollbar records for the scrollbar
// record fuzzer (a version byte, then the record after its tag), a group record holding
// embedded bars for the stack-file fuzzer (its record selector, then the group record after
// its tag) and pickles of bars and such a group for the pickle fuzzer.
//
//   scrollbar_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <cstdio>
#include <fstream>
#include <string>

#include "../fuzz_engine.h"
#include "controls/scrollbar.h"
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

void Text(QKScrollbar *bar, bool (QKScrollbar::*setter)(QKExecutionContext &, QKStringRef), const char *value) {
    QKExecutionContext ctx;
    QKStringRef s = nullptr;
    QKStringCreateWithNativeChars(value, uint32_t(std::char_traits<char>::length(value)), s);
    (bar->*setter)(ctx, s);
    QKValueRelease(s);
}

QKScrollbar *Bar(const char *name, uint32_t style, const char *start, const char *end, const char *format) {
    QKExecutionContext ctx;
    QKScrollbar *bar = new QKScrollbar;
    bar->assignNameFromCString(name);
    bar->setRect({4, 6, 200, 24});
    bar->setStyleProperty(ctx, int32_t(style));
    if (start != nullptr)
        Text(bar, &QKScrollbar::setStartValueProperty, start);
    if (end != nullptr)
        Text(bar, &QKScrollbar::setEndValueProperty, end);
    if (format != nullptr)
        Text(bar, &QKScrollbar::setNumberFormatProperty, format);
    bar->setThumbSizeProperty(ctx, 7);
    bar->setThumbPositionProperty(ctx, 33.25);
    if (style == 1)
        bar->setShowValueProperty(ctx, true);
    return bar;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: scrollbar_seeds CORPUS_FOLDER\n", stderr);
        return 2;
    }
    g_folder = argv[1];
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    bool ok = true;
    static const char *const kNames[] = {"plain", "range", "scale", "progress", "reversed"};
    QKScrollbar *bars[] = {Bar("plain", 0, nullptr, nullptr, nullptr), Bar("range", 0, "-5", "250.5", "0.00"),
                           Bar("scale", 1, "0", "100", nullptr), Bar("progress", 2, "0", "10", "0.0"),
                           Bar("reversed", 0, "100", "0", nullptr)};
    static const uint32_t kVersions[4] = {7000, 5500, 2000, 1300};
    for (uint32_t b = 0; b < 5; b++)
        for (uint32_t v = 0; v < 4; v++) {
            std::string record = Record(bars[b], kVersions[v]);
            if (record.empty())
                continue;
            std::string name = std::string(kNames[b]) + "-" + std::to_string(kVersions[v]);
            ok = Write("scrollbar_record", name, std::string(1, char(v)) + record.substr(1)) && ok;
        }

    QKGroup *group = new QKGroup;
    group->assignNameFromCString("scrolled");
    group->setFlag(true, kQKControlFlagLockLocation);
    group->setRect({0, 0, 100, 80});
    group->setScrollbars(true, true);
    group->getVScrollbar()->setRange(7, 80, 8, 300);
    group->getVScrollbar()->setFlag(true, kQKScrollbarFlagSavedThumb);
    // The stack-file fuzzer's group record at 7000 and 5500: selector 1, version index 7
    // or 5, kind 1.
    for (uint32_t vi : {7u, 5u}) {
        uint32_t version = vi == 7 ? 7000 : 5500;
        std::string record = Record(group, version);
        if (!record.empty())
            ok = Write("stack_files", "scrollbar-group-record-" + std::to_string(version),
                       std::string(1, char(1 | vi << 2 | 1 << 5)) + record.substr(1)) && ok;
    }

    for (bool legacy : {false, true}) {
        QKObjectPickle *pickle = QKObjectPickleBegin(legacy);
        QKObjectPickleWrite(pickle, bars[1], 0);
        QKObjectPickleWrite(pickle, bars[2], 0);
        QKObjectPickleWrite(pickle, group, 0);
        QKDataRef data = nullptr;
        if (QKObjectPickleFinish(pickle, data)) {
            ok = Write("object_pickle", std::string("scrollbars-") + (legacy ? "legacy" : "7000"),
                       std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data))) &&
                 ok;
            QKValueRelease(data);
        } else
            ok = false;
        QKLogicalFontTableClear();
    }
    for (QKScrollbar *bar : bars)
        delete bar;
    delete group;
    if (!ok)
        std::fputs("scrollbar_seeds: a seed could not be written\n", stderr);
    return ok ? 0 : 1;
}
