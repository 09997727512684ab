// The screen rectangles.

#include "exec/interface_screens.h"

#include "runtime/display.h"
#include "runtime/globals.h"

// Minimal form (events): the display's monitor list has no record layout yet (it comes with
// the monitors and pixel scale of the display), so only the answer without screens is
// given: 0,0,0,0 for the main screen and no lines for every screen, as the display without
// a user interface lists no monitor. A display that does list monitors cannot be read here
// and the operation fails rather than make a rectangle up.
static bool QKInterfaceHasScreens(bool effective) {
    if (QKdisplay == nullptr)
        return false;
    QKMonitorInfo *monitors = nullptr;
    uint32_t count = 0;
    if (!QKdisplay->listDisplays(effective, monitors, count))
        return false;
    QKMemoryDeleteArray(monitors);
    return count != 0;
}

void QKInterfaceGetScreenRect(QKExecutionContext &ctx, bool, bool effective, QKRectangle &r_rect) {
    r_rect = QKRectangle{0, 0, 0, 0};
    if (QKInterfaceHasScreens(effective))
        ctx.status = kQKExecutionStatusError;
}

void QKInterfaceGetScreenRects(QKExecutionContext &ctx, bool, bool effective, QKStringRef &r_list) {
    r_list = nullptr;
    if (QKInterfaceHasScreens(effective)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_list = QKValueRetain(kQKEmptyString);
}
