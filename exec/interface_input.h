// The Interface module's selection, focus and simulated input: select, focus, grab, beep,
// click, drag, type and move. The simulated-input operations feed the same event path as
// real input (the dispatcher's mouse and key routing) while the display's simulated-input
// flag is set, and pause between steps in the display's wait, whose abort key ends them
// with their own error.
//
// A handler run by one of the routed events may close or delete the default stack; after
// every routed event click, drag and type read the default stack and its window again and,
// when either is gone, stop sending and restore the input state.
#pragma once

#include "script/execution_context.h"
#include "util/geometry.h"

#include <cstdint>

class QKObject;
class QKStack;
class QKControl;

// Execution errors.
enum : uint16_t {
    kQKExecErrorSelectNotSelectable = 93,
    kQKExecErrorClickAborted = 98,
    kQKExecErrorClickNoWindow = 102,
    kQKExecErrorDragAborted = 171,
    kQKExecErrorFocusTraversal = 213,
    kQKExecErrorMoveAborted = 324,
    kQKExecErrorTypeAborted = 604,
    kQKExecErrorBeepAborted = 624,
};

// Where the simulated events go and the clock their steps read. The defaults route through
// the dispatcher (mouse positions in the stack window's coordinates; a stack without a
// window receives its key events directly) and read the display platform's clock; tests
// install their own.
struct QKInterfaceInputRoutes {
    void (*mouseMove)(QKStack *stack, int16_t x, int16_t y);
    void (*mouseDown)(QKStack *stack, uint16_t button);
    void (*mouseUp)(QKStack *stack, uint16_t button);
    void (*keyDown)(QKStack *stack, QKStringRef text, uint32_t code);
    void (*keyUp)(QKStack *stack, QKStringRef text, uint32_t code);
    double (*now)();
};
// Null puts the defaults back.
void QKInterfaceSetInputRoutes(const QKInterfaceInputRoutes *routes);

// Key codes of typed characters: a line feed is Return with no text; other codes below 32
// and 255 are 0xFF00 + c, without text; codes above 127 are 0x1000000 + c and 32-127 are c,
// both sent with the character as their text.
uint32_t QKInterfaceKeyCodeOfChar(uint32_t c, bool &r_has_text);

// ---- Selection and focus.
void QKInterfaceExecSelectEmpty(QKExecutionContext &ctx);
void QKInterfaceExecSelectAllTextOfField(QKExecutionContext &ctx, QKObject *field);
void QKInterfaceExecSelectAllTextOfButton(QKExecutionContext &ctx, QKObject *button);
void QKInterfaceExecSelectTextOfField(QKExecutionContext &ctx, uint32_t preposition, QKObject *field, uint32_t start,
                                      uint32_t end);
void QKInterfaceExecSelectTextOfButton(QKExecutionContext &ctx, uint32_t preposition, QKObject *button,
                                       uint32_t start);
void QKInterfaceExecSelectObjects(QKExecutionContext &ctx, QKObject *const *objects, uint32_t count);
void QKInterfaceSelectObject(QKExecutionContext &ctx, QKObject *object, bool clear_first);
// Open, or not given an id yet.
bool QKInterfaceObjectIsSelectable(const QKObject *object);

void QKInterfaceExecFocusOnNothing(QKExecutionContext &ctx);
void QKInterfaceExecFocusOn(QKExecutionContext &ctx, QKObject *control);
void QKInterfaceExecGrab(QKExecutionContext &ctx, QKObject *control);

// ---- Beep and simulated input.
void QKInterfaceExecBeep(QKExecutionContext &ctx, uint32_t count);
void QKInterfaceExecClickCmd(QKExecutionContext &ctx, uint32_t button, QKPoint location, uint16_t modifiers);
void QKInterfaceExecDrag(QKExecutionContext &ctx, uint32_t button, QKPoint from, QKPoint to, uint16_t modifiers);
void QKInterfaceExecType(QKExecutionContext &ctx, QKStringRef text, uint16_t modifiers);

// ---- Moves. Units are the delay units of the syntax (129 milliseconds, 191 seconds, 236
// ticks).
void QKInterfaceExecMoveObjectBetween(QKExecutionContext &ctx, QKObject *object, QKPoint from, QKPoint to,
                                      double duration, uint32_t units, bool wait, bool messages);
void QKInterfaceExecMoveObjectAlong(QKExecutionContext &ctx, QKObject *object, const QKPoint *points, uint32_t count,
                                    bool relative, double duration, uint32_t units, bool wait, bool messages);
