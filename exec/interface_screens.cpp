// The screen rectangles, from the display's monitor list: the first monitor for "the
// screenrect", every monitor for "the screenrects"; none without monitors.

#include "exec/interface_screens.h"

#include "runtime/display.h"
#include "runtime/globals.h"

// Both getters go through here, then pick the work area or the viewport from each entry. Without a
// display the list is null and the count 0, so a caller must test the count before reading an
// entry.
static uint32_t QKInterfaceScreens(bool effective, const QKDisplayInfo *&r_displays) {
    r_displays = nullptr;
    return QKdisplay != nullptr ? QKdisplay->getDisplays(r_displays, effective) : 0;
}

void QKInterfaceGetScreenRect(QKExecutionContext &ctx, bool working, bool effective, QKRectangle &r_rect) {
    const QKDisplayInfo *displays;
    if (QKInterfaceScreens(effective, displays) == 0)
        r_rect = QKRectangle{0, 0, 0, 0};
    else
        r_rect = working ? displays[0].workarea : displays[0].viewport;
}

void QKInterfaceGetScreenRects(QKExecutionContext &ctx, bool working, bool effective, QKStringRef &r_list) {
    r_list = nullptr;
    const QKDisplayInfo *displays;
    uint32_t count = QKInterfaceScreens(effective, displays);
    QKStringRef list = nullptr;
    if (!QKStringCreateMutable(0, list)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        const QKRectangle &r = working ? displays[i].workarea : displays[i].viewport;
        // Right and bottom are position plus size: a 1280 by 1024 monitor at 1920,0 gives
        // "1920,0,3200,1024". The newline goes before an entry, so the list doesn't end in one.
        if (!QKStringAppendFormat(list, i == 0 ? "%d,%d,%d,%d" : "\n%d,%d,%d,%d", int(r.x), int(r.y),
                                  int(r.x) + r.width, int(r.y) + r.height)) {
            // The half-built list is dropped here, and r_list stays null as set on entry.
            QKValueRelease(list);
            ctx.status = kQKExecutionStatusError;
            return;
        }
    }
    if (!QKStringCopyAndRelease(list, r_list))
        ctx.status = kQKExecutionStatusError;
}
