// The Interface module's simple engine-wide settings: each getter answers the stored value,
// each setter stores the converted value (with its limit) and does nothing else; the paint
// tools, the event loop, the windows and text editing read them where they need them. The
// typed store refuses a 16-bit value outside its range (453) before a setter runs, so the
// setters only apply the limits of their own.

#include "exec/global_property_accessors.h"

#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "util/geometry.h"

namespace {

// A rate of 0 ms would spin its timer: 0 and 1 are both the shortest rate.
uint32_t AtLeastOne(uint32_t value) {
    return value < 1 ? 1 : value;
}

// Nothing else reads it.
bool s_screen_shared_memory = false;

} // namespace

// ---------------------------------------------------------------------------------------
// Timing.

void QKInterfaceGetIdleRate(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKidlerate;
}

void QKInterfaceSetIdleRate(QKExecutionContext &, uint32_t value) {
    QKidlerate = AtLeastOne(value);
}

// The idle rate in ticks of 1/60 second.
void QKInterfaceGetIdleTicks(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKidlerate * 60 / 1000;
}

// The rate is a 16-bit setting: ticks beyond 65535 ms make the longest rate.
void QKInterfaceSetIdleTicks(QKExecutionContext &, uint32_t value) {
    uint32_t rate = value * 1000 / 60;
    QKidlerate = AtLeastOne(rate > 0xFFFF ? 0xFFFF : rate);
}

void QKInterfaceGetBlinkRate(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKblinkrate;
}

void QKInterfaceSetBlinkRate(QKExecutionContext &, uint32_t value) {
    QKblinkrate = AtLeastOne(value);
}

void QKInterfaceGetRepeatRate(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKrepeatrate;
}

void QKInterfaceSetRepeatRate(QKExecutionContext &, uint32_t value) {
    QKrepeatrate = AtLeastOne(value);
}

void QKInterfaceGetRepeatDelay(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKrepeatdelay;
}

void QKInterfaceSetRepeatDelay(QKExecutionContext &, uint32_t value) {
    QKrepeatdelay = value;
}

void QKInterfaceGetTypingRate(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKtypingrate;
}

void QKInterfaceSetTypingRate(QKExecutionContext &, uint32_t value) {
    QKtypingrate = value;
}

void QKInterfaceGetTooltipDelay(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKtooltipdelay;
}

void QKInterfaceSetTooltipDelay(QKExecutionContext &, uint32_t value) {
    QKtooltipdelay = value;
}

void QKInterfaceGetDragSpeed(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKdragspeed;
}

void QKInterfaceSetDragSpeed(QKExecutionContext &, uint32_t value) {
    QKdragspeed = value;
}

// ---------------------------------------------------------------------------------------
// Input.

void QKInterfaceGetAllowInlineInput(QKExecutionContext &, bool &r_value) {
    r_value = QKallowinlineinput;
}

void QKInterfaceSetAllowInlineInput(QKExecutionContext &, bool value) {
    QKallowinlineinput = value;
}

void QKInterfaceGetDragDelta(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKdragdelta;
}

void QKInterfaceSetDragDelta(QKExecutionContext &, uint32_t value) {
    QKdragdelta = uint16_t(value);
}

void QKInterfaceGetNavigationArrows(QKExecutionContext &, bool &r_value) {
    r_value = QKnavigationarrows;
}

void QKInterfaceSetNavigationArrows(QKExecutionContext &, bool value) {
    QKnavigationarrows = value;
}

void QKInterfaceGetExtendKey(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKextendkey;
}

void QKInterfaceSetExtendKey(QKExecutionContext &, uint32_t value) {
    QKextendkey = uint16_t(value);
}

void QKInterfaceGetPointerFocus(QKExecutionContext &, bool &r_value) {
    r_value = QKpointerfocus;
}

void QKInterfaceSetPointerFocus(QKExecutionContext &, bool value) {
    QKpointerfocus = value;
}

void QKInterfaceGetEmacsKeyBindings(QKExecutionContext &, bool &r_value) {
    r_value = QKemacskeybindings;
}

void QKInterfaceSetEmacsKeyBindings(QKExecutionContext &, bool value) {
    QKemacskeybindings = value;
}

// ---------------------------------------------------------------------------------------
// Windows and menus.

void QKInterfaceGetRaiseMenus(QKExecutionContext &, bool &r_value) {
    r_value = QKraisemenus;
}

void QKInterfaceSetRaiseMenus(QKExecutionContext &, bool value) {
    QKraisemenus = value;
}

void QKInterfaceGetActivatePalettes(QKExecutionContext &, bool &r_value) {
    r_value = QKactivatepalettes;
}

void QKInterfaceSetActivatePalettes(QKExecutionContext &, bool value) {
    QKactivatepalettes = value;
}

void QKInterfaceGetHidePalettes(QKExecutionContext &, bool &r_value) {
    r_value = QKhidepalettes;
}

void QKInterfaceSetHidePalettes(QKExecutionContext &, bool value) {
    QKhidepalettes = value;
}

void QKInterfaceGetHideBackdrop(QKExecutionContext &, bool &r_value) {
    r_value = QKhidebackdrop;
}

void QKInterfaceSetHideBackdrop(QKExecutionContext &, bool value) {
    QKhidebackdrop = value;
}

void QKInterfaceGetDontUseNs(QKExecutionContext &, bool &r_value) {
    r_value = QKdontusens;
}

void QKInterfaceSetDontUseNs(QKExecutionContext &, bool value) {
    QKdontusens = value;
}

void QKInterfaceGetScreenSharedMemory(QKExecutionContext &, bool &r_value) {
    r_value = s_screen_shared_memory;
}

void QKInterfaceSetScreenSharedMemory(QKExecutionContext &, bool value) {
    s_screen_shared_memory = value;
}

// The display keeps windows inside it (0,0,0,0: the screen's working area).
void QKInterfaceGetWindowBoundingRect(QKExecutionContext &, QKRectangle &r_value) {
    r_value = QKwindowboundingrect;
}

void QKInterfaceSetWindowBoundingRect(QKExecutionContext &, QKRectangle value) {
    QKwindowboundingrect = value;
}

// ---------------------------------------------------------------------------------------
// Paint tools and editing.

void QKInterfaceGetFilled(QKExecutionContext &, bool &r_value) {
    r_value = QKfilled;
}

void QKInterfaceSetFilled(QKExecutionContext &, bool value) {
    QKfilled = value;
}

// "linesize", "penwidth" and "penheight" are one value.
void QKInterfaceGetLineSize(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKlinesize;
}

void QKInterfaceSetLineSize(QKExecutionContext &, uint32_t value) {
    QKlinesize = uint16_t(value);
}

void QKInterfaceGetRoundRadius(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKroundradius;
}

void QKInterfaceSetRoundRadius(QKExecutionContext &, uint32_t value) {
    QKroundradius = uint16_t(value);
}

// Angles in degrees: a start angle is one turn at most, an arc may be the whole circle.
void QKInterfaceGetStartAngle(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKstartangle;
}

void QKInterfaceSetStartAngle(QKExecutionContext &, uint32_t value) {
    QKstartangle = uint16_t(value % 360);
}

void QKInterfaceGetArcAngle(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKarcangle;
}

void QKInterfaceSetArcAngle(QKExecutionContext &, uint32_t value) {
    QKarcangle = uint16_t(value % 361);
}

void QKInterfaceGetRoundEnds(QKExecutionContext &, bool &r_value) {
    r_value = QKroundends;
}

void QKInterfaceSetRoundEnds(QKExecutionContext &, bool value) {
    QKroundends = value;
}

void QKInterfaceGetGrid(QKExecutionContext &, bool &r_value) {
    r_value = QKgrid;
}

void QKInterfaceSetGrid(QKExecutionContext &, bool value) {
    QKgrid = value;
}

// A grid of 0 pixels would snap every point to the origin.
void QKInterfaceGetGridSize(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKgridsize;
}

void QKInterfaceSetGridSize(QKExecutionContext &, uint32_t value) {
    QKgridsize = uint16_t(AtLeastOne(value));
}

// A curve needs at least two segments.
void QKInterfaceGetSlices(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKslices;
}

void QKInterfaceSetSlices(QKExecutionContext &, uint32_t value) {
    QKslices = uint16_t(value < 2 ? 2 : value);
}

void QKInterfaceGetSelectGroupedControls(QKExecutionContext &, bool &r_value) {
    r_value = QKselectgroupedcontrols;
}

void QKInterfaceSetSelectGroupedControls(QKExecutionContext &, bool value) {
    QKselectgroupedcontrols = value;
}

void QKInterfaceGetSelectionMode(QKExecutionContext &, int32_t &r_value) {
    r_value = QKselectionmode;
}

void QKInterfaceSetSelectionMode(QKExecutionContext &, int32_t value) {
    QKselectionmode = uint16_t(value);
}

// ---------------------------------------------------------------------------------------
// Images and files.

void QKInterfaceGetScreenGamma(QKExecutionContext &, double &r_value) {
    r_value = QKscreengamma;
}

void QKInterfaceSetScreenGamma(QKExecutionContext &, double value) {
    QKscreengamma = value;
}

void QKInterfaceGetJpegQuality(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKjpegquality;
}

void QKInterfaceSetJpegQuality(QKExecutionContext &, uint32_t value) {
    QKjpegquality = uint16_t(value > 100 ? 100 : value);
}

void QKInterfaceGetPaintCompression(QKExecutionContext &, int32_t &r_value) {
    r_value = QKpaintcompression;
}

void QKInterfaceSetPaintCompression(QKExecutionContext &, int32_t value) {
    QKpaintcompression = uint16_t(value);
}

void QKInterfaceGetBufferHiddenImages(QKExecutionContext &, bool &r_value) {
    r_value = QKbufferhiddenimages;
}

void QKInterfaceSetBufferHiddenImages(QKExecutionContext &, bool value) {
    QKbufferhiddenimages = value;
}

// The default is the display's answer whether it has system print dialogs (engine open).
void QKInterfaceGetSystemPrintSelector(QKExecutionContext &, bool &r_value) {
    r_value = QKsystemprintselector;
}

void QKInterfaceSetSystemPrintSelector(QKExecutionContext &, bool value) {
    QKsystemprintselector = value;
}

// The type the stack-file writer records (set at engine open from the executable's name).
void QKInterfaceGetStackFileType(QKExecutionContext &, QKStringRef &r_value) {
    r_value = QKValueRetain(QKstackfiletype != nullptr ? QKstackfiletype : kQKEmptyString);
}

void QKInterfaceSetStackFileType(QKExecutionContext &, QKStringRef value) {
    QKValueReplace(QKstackfiletype, value);
}
