// Writes scrollbar seeds with the engine's own savers: scrollbar records for the scrollbar
// record fuzzer (a version byte, then the record after its tag), a group record holding
// embedded bars for the stack-file fuzzer (its record selector, then the group record after
// its tag) and pickles of bars and such a group for the pickle fuzzer.
//
//   scrollbar_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <string>

#include "control_seeds.h"
#include "controls/scrollbar.h"

namespace {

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

bool WriteSeeds() {
    static const char *const kNames[] = {"plain", "range", "scale", "progress", "reversed"};
    QKScrollbar *bars[] = {Bar("plain", 0, nullptr, nullptr, nullptr), Bar("range", 0, "-5", "250.5", "0.00"),
                           Bar("scale", 1, "0", "100", nullptr), Bar("progress", 2, "0", "10", "0.0"),
                           Bar("reversed", 0, "100", "0", nullptr)};
    bool ok = QKSeedWriteRecords("scrollbar_record", kNames, bars, 5, 0);

    QKGroup *group = new QKGroup;
    group->assignNameFromCString("scrolled");
    group->setFlag(true, kQKControlFlagLockLocation);
    group->setRect({0, 0, 100, 80});
    group->setScrollbars(true, true);
    group->getVScrollbar()->setRange(7, 80, 8, 300);
    group->getVScrollbar()->setFlag(true, kQKScrollbarFlagSavedThumb);
    ok = QKSeedWriteGroupRecords(group, "scrollbar") && ok;
    ok = QKSeedWritePickles("scrollbars", {bars[1], bars[2], group}) && ok;
    for (QKScrollbar *bar : bars)
        delete bar;
    delete group;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "scrollbar_seeds", __builtin_frame_address(0), WriteSeeds);
}
