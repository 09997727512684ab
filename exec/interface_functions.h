// The Interface module's functions: the state of the screen, the mouse, the keyboard, the
// last click, found and selected text and the open stacks. Locations are in the default
// stack's coordinates unless said otherwise; an empty answer is the empty string. A failed
// string build sets the status to error.
#pragma once

#include "script/execution_context.h"
#include "util/color.h"
#include "util/geometry.h"

#include <cstdint>

class QKObject;

enum : uint16_t {
    kQKExecErrorSelectedTextObject = 525,
    kQKExecErrorMouseAborted = 624,
    kQKExecErrorIntersectThresholdText = 748,
};

// ---- Screen.
void QKInterfaceEvalScreenDepth(QKExecutionContext &ctx, int32_t &r_depth);
void QKInterfaceEvalScreenColors(QKExecutionContext &ctx, double &r_colors);
void QKInterfaceEvalScreenName(QKExecutionContext &ctx, QKNameRef &r_name);
void QKInterfaceEvalScreenLoc(QKExecutionContext &ctx, QKStringRef &r_loc);

// ---- Clicks and the mouse.
void QKInterfaceEvalClickH(QKExecutionContext &ctx, int32_t &r_x);
void QKInterfaceEvalClickV(QKExecutionContext &ctx, int32_t &r_y);
void QKInterfaceEvalClickLoc(QKExecutionContext &ctx, QKStringRef &r_loc);
void QKInterfaceEvalClickChar(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalClickText(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalClickCharChunk(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalClickChunk(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalClickLine(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalClickField(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalClickStack(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalMouseH(QKExecutionContext &ctx, int32_t &r_x);
void QKInterfaceEvalMouseV(QKExecutionContext &ctx, int32_t &r_y);
void QKInterfaceEvalMouseLoc(QKExecutionContext &ctx, QKStringRef &r_loc);
void QKInterfaceEvalMouseColor(QKExecutionContext &ctx, QKColor &r_color);
void QKInterfaceEvalMouseClick(QKExecutionContext &ctx, bool &r_clicked);
// Button 0: any button.
void QKInterfaceEvalMouse(QKExecutionContext &ctx, uint32_t button, QKNameRef &r_state);
void QKInterfaceEvalMouseChar(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalMouseText(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalMouseCharChunk(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalMouseChunk(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalMouseLine(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalMouseControl(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalMouseStack(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalGlobalLoc(QKExecutionContext &ctx, QKPoint point, QKPoint &r_point);
void QKInterfaceEvalLocalLoc(QKExecutionContext &ctx, QKPoint point, QKPoint &r_point);
void QKInterfaceEvalControlAtLoc(QKExecutionContext &ctx, QKPoint point, QKStringRef &r_text);
void QKInterfaceEvalControlAtScreenLoc(QKExecutionContext &ctx, QKPoint point, QKStringRef &r_text);

// ---- Found and selected text.
void QKInterfaceEvalFoundChunk(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalFoundText(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalFoundLine(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalFoundLoc(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalFoundField(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalSelectedChunk(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalSelectedLine(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalSelectedText(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalSelectedLoc(QKExecutionContext &ctx, QKStringRef &r_text);
// Of a button or a field; other objects are error 525. `which` is the function code
// (193 chunk, 196 line, 197 loc, 198 text).
void QKInterfaceEvalSelectedOf(QKExecutionContext &ctx, uint32_t which, QKObject *object, QKStringRef &r_text);
void QKInterfaceEvalSelectedField(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalSelectedImage(QKExecutionContext &ctx, QKStringRef &r_text);
void QKInterfaceEvalSelectedObject(QKExecutionContext &ctx, QKStringRef &r_text);

// ---- Keyboard.
void QKInterfaceEvalShiftKey(QKExecutionContext &ctx, QKNameRef &r_state);
void QKInterfaceEvalCommandKey(QKExecutionContext &ctx, QKNameRef &r_state);
void QKInterfaceEvalControlKey(QKExecutionContext &ctx, QKNameRef &r_state);
void QKInterfaceEvalOptionKey(QKExecutionContext &ctx, QKNameRef &r_state);
void QKInterfaceEvalCapsLockKey(QKExecutionContext &ctx, QKNameRef &r_state);
void QKInterfaceEvalKeysDown(QKExecutionContext &ctx, QKStringRef &r_list);

// ---- Stacks, objects and events.
void QKInterfaceEvalMainStacks(QKExecutionContext &ctx, QKStringRef &r_list);
void QKInterfaceEvalOpenStacks(QKExecutionContext &ctx, QKStringRef &r_list);
void QKInterfaceEvalStacks(QKExecutionContext &ctx, QKStringRef &r_list);
void QKInterfaceEvalTopStack(QKExecutionContext &ctx, QKStringRef &r_name);
void QKInterfaceEvalTopStackOf(QKExecutionContext &ctx, uint32_t n, QKStringRef &r_name);
void QKInterfaceEvalFocusedObject(QKExecutionContext &ctx, QKStringRef &r_id);
void QKInterfaceEvalMovingControls(QKExecutionContext &ctx, QKStringRef &r_list);
void QKInterfaceEvalColorNames(QKExecutionContext &ctx, QKStringRef &r_list);
void QKInterfaceEvalWaitDepth(QKExecutionContext &ctx, int32_t &r_depth);
void QKInterfaceEvalFlushEvents(QKExecutionContext &ctx, QKNameRef kind, QKStringRef &r_result);
void QKInterfaceEvalWithin(QKExecutionContext &ctx, QKObject *object, QKPoint point, bool &r_within);
// Whether two objects overlap (threshold 0, their bounds), or overlap by the threshold's
// measure: an unsigned number, or "bounds", "pixels" or "opaque pixels" (caseless); any
// other text is error 748.
void QKInterfaceEvalIntersect(QKExecutionContext &ctx, QKObject *first, QKObject *second, bool &r_intersect);
void QKInterfaceEvalIntersectWithThreshold(QKExecutionContext &ctx, QKObject *first, QKObject *second,
                                           QKStringRef threshold, bool &r_intersect);
bool QKInterfaceObjectsIntersect(QKObject *first, QKObject *second, uint32_t threshold);

// Helpers no function calls.
QKNameRef QKInterfaceDownOrUpName(bool down);
QKObject *QKInterfaceControlAtCardPoint(QKObject *object, QKPoint point);
// Its long name, or empty for none.
void QKInterfaceLongNameOfObject(QKExecutionContext &ctx, QKObject *object, QKStringRef &r_name);
