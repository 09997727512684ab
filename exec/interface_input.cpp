/*
 * Carries out selection, focus, beep, simulated mouse and key input, and timed object moves. The
 * simulated click, drag and typing act on the default stack and send their events through the
 * table s_routes points at, which by default forwards to the dispatcher. A routed event or a wait
 * may take the stack away, so these gestures hold it in a DrivenStack and ask gone() before
 * touching it again. They also change global state (modifiers, buttons, pointer, the display's
 * simulating flag), which must be put back on the way out, so their failures break out to the
 * shared ending instead of returning early.
 */
#include "exec/interface_input.h"

#include "images/image.h"

#include "controls/button.h"
#include "controls/graphic.h"

#include "objects/control.h"
#include "objects/object_handle.h"
#include "objects/selection_list.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "script/keywords.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

#include <cmath>

namespace {

void RouteMouseMove(QKStack *stack, int16_t x, int16_t y) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeMouseMove(stack, x, y);
}
void RouteMouseDown(QKStack *stack, uint16_t button) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeMouseDown(stack, button);
}
void RouteMouseUp(QKStack *stack, uint16_t button) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeMouseUp(stack, button);
}
// A stack without a window still hears the keys typed at it (no user interface).
void RouteKeyDown(QKStack *stack, QKStringRef text, uint32_t code) {
    // Three cases: a stack with a window goes through the dispatcher by that window; without a
    // window, or without a dispatcher, the stack gets the key itself unless another stack has
    // grabbed the mouse, in which case the grabber gets it. RouteKeyUp makes the same choice, so a
    // key's press and release follow the same rule.
    if (QKdispatcher != nullptr && stack->getWindow() != nullptr)
        QKdispatcher->routeKeyDown(stack->getWindow(), text, code);
    else if (QKdispatcher == nullptr || QKdispatcher->getMouseGrabber() == nullptr)
        stack->keyDown(text, code);
    else
        QKdispatcher->getMouseGrabber()->keyDown(text, code);
}
void RouteKeyUp(QKStack *stack, QKStringRef text, uint32_t code) {
    if (QKdispatcher != nullptr && stack->getWindow() != nullptr)
        QKdispatcher->routeKeyUp(stack->getWindow(), text, code);
    else if (QKdispatcher == nullptr || QKdispatcher->getMouseGrabber() == nullptr)
        stack->keyUp(text, code);
    else
        QKdispatcher->getMouseGrabber()->keyUp(text, code);
}
double Now() {
    return QKDisplayGetPlatform().currentTime();
}

const QKInterfaceInputRoutes kDefaultRoutes = {
    RouteMouseMove, RouteMouseDown, RouteMouseUp, RouteKeyDown, RouteKeyUp, Now,
};
// Only the pointer is kept, so a table installed with QKInterfaceSetInputRoutes must stay alive
// until it is replaced.
const QKInterfaceInputRoutes *s_routes = &kDefaultRoutes;

// The stack a simulated gesture drives, held weakly: it is gone once it is deleted, is no
// longer the default stack, or has lost the window it had at the start.
class DrivenStack {
public:
    // The window is remembered as it was at construction, so build this before the first event is
    // sent. A stack that starts without a window is not gone for that reason: null still equals
    // null.
    explicit DrivenStack(QKStack *stack) : m_stack(stack), m_window(stack->getWindow()) {
        m_handle = stack->getHandle();
    }
    ~DrivenStack() {
        if (m_handle != nullptr)
            m_handle->release();
    }
    DrivenStack(const DrivenStack &) = delete;
    DrivenStack &operator=(const DrivenStack &) = delete;

    // The handle is tested first because m_stack is a plain pointer and may be followed only while
    // the handle says the object exists. A null handle counts as gone, so a gesture then sends
    // nothing that is guarded by this check.
    bool gone() const {
        return m_handle == nullptr || !m_handle->exists() || QKdefaultstack != m_stack ||
               m_stack->getWindow() != m_window;
    }
    QKStack *stack() const { return m_stack; }

private:
    QKStack *m_stack;
    QKWindowRef m_window;
    QKObjectHandle *m_handle = nullptr;
};

// The input state a gesture changes, put back when it ends however it ends.
class RememberedInput {
public:
    // Must be built before the gesture moves the pointer or sets a modifier or button, since it
    // copies whatever is current. With no display, or with the pointer over no stack, the stack
    // and its handle stay null.
    RememberedInput() : m_modifiers(QKmodifierstate), m_buttons(QKbuttonstate) {
        QKStack *stack = nullptr;
        if (QKdisplay != nullptr)
            QKdisplay->getMouseLoc(stack, m_mouse);
        if (stack != nullptr)
            m_mouse_handle = stack->getHandle();
        m_mouse_stack = stack;
    }
    ~RememberedInput() {
        if (m_mouse_handle != nullptr)
            m_mouse_handle->release();
    }
    RememberedInput(const RememberedInput &) = delete;
    RememberedInput &operator=(const RememberedInput &) = delete;

    // Separate from restoreMouse because a click puts keys and buttons back first, then may finish
    // a polygon, and only then moves the pointer back.
    void restoreKeysAndButtons() const {
        QKbuttonstate = m_buttons;
        QKmodifierstate = m_modifiers;
    }
    // The pointer goes back where it was; the stack it was over hears it move there when
    // that stack is still open.
    void restoreMouse(bool route) const {
        // The plain stack pointer is used only while its handle still exists; a stack deleted
        // during the gesture becomes null here, and the pointer position is still restored.
        QKStack *stack = m_mouse_handle != nullptr && m_mouse_handle->exists() ? m_mouse_stack : nullptr;
        if (QKdisplay != nullptr)
            QKdisplay->setMouseLoc(stack, m_mouse);
        if (route && stack != nullptr && stack->getOpenCount() != 0) {
            // The remembered location is in stack coordinates, as the display takes it, while the
            // routes take window coordinates.
            QKPoint at = stack->stackToWindowPoint(m_mouse);
            s_routes->mouseMove(stack, at.x, at.y);
        }
    }

private:
    uint16_t m_modifiers;
    uint16_t m_buttons;
    QKStack *m_mouse_stack = nullptr;
    QKObjectHandle *m_mouse_handle = nullptr;
    QKPoint m_mouse = {0, 0};
};

// Buttons count from 1: button 1 gives 1, button 3 gives 1 << 2 = 4. Anything outside 1..16, such
// as 0 or 17, gives no bit, which keeps the shift inside the 16-bit mask.
uint16_t ButtonBit(uint32_t button) {
    return button >= 1 && button <= 16 ? uint16_t(1u << (button - 1)) : uint16_t(0);
}

void SetSimulating(bool on) {
    if (QKdisplay != nullptr)
        QKdisplay->setSimulatingInput(on);
}

// True means the wait was aborted, which callers turn into their own error. Without a display it
// returns false at once, so nothing is waited for and nothing counts as aborted.
bool Wait(double seconds, bool dispatch) {
    return QKdisplay != nullptr && QKdisplay->wait(seconds, dispatch, false);
}

// The halves are rounded down: x 10 with width 5 gives 12.
QKPoint CentreOf(const QKObject *object) {
    const QKRectangle &r = object->getRect();
    return QKPoint{int16_t(r.x + (r.width >> 1)), int16_t(r.y + (r.height >> 1))};
}

} // namespace

void QKInterfaceSetInputRoutes(const QKInterfaceInputRoutes *routes) {
    // Null puts the dispatcher routes back, so s_routes is never null and callers use it
    // unchecked.
    s_routes = routes != nullptr ? routes : &kDefaultRoutes;
}

// Returns the key code and tells whether the character itself goes along as text. A tab (9)
// becomes 0xFF09 without text, "A" stays 65 with text, and U+00E9 becomes 0x10000E9 with text. The
// newline is handled first because the control character rule would otherwise make it 0xFF0A
// instead of 0xFF0D.
uint32_t QKInterfaceKeyCodeOfChar(uint32_t c, bool &r_has_text) {
    r_has_text = false;
    if (c == '\n')
        return 0xFF0D;
    if (c < 32 || c == 255)
        return c + 0xFF00;
    // A character beyond ASCII keeps its text beside its marked key code: a key without text
    // types nothing, so "type" would silently drop every accented letter.
    r_has_text = true;
    if (c > 127)
        return c + 0x1000000;
    return c;
}

// ---------------------------------------------------------------------------------------
// Selection and focus.

bool QKInterfaceObjectIsSelectable(const QKObject *object) {
    // An object with id 0 passes even when it is not open.
    return object->getOpenCount() != 0 || object->getId() == 0;
}

void QKInterfaceExecSelectEmpty(QKExecutionContext &) {
    if (QKselectionlist != nullptr)
        QKselectionlist->clear(true);
    // The active field's selection goes, and its card gives up the keyboard focus.
    if (QKField *field = QKactivefield) {
        field->clearSelection(true, true);
        QKStack *stack = field->getStack();
        if (QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr)
            card->focusControl(nullptr);
    }
}

void QKInterfaceExecSelectAllTextOfField(QKExecutionContext &ctx, QKObject *field) {
    if (!QKInterfaceObjectIsSelectable(field)) {
        ctx.legacyThrow(kQKExecErrorSelectNotSelectable);
        return;
    }
    // The cast is unchecked: the caller must pass a field.
    static_cast<QKField *>(field)->setSelectedRange(0, kQKFieldTextEnd, true, true);
}

// A button with a menu field (a combo box's entry field) selects all of that field's text;
// another with menu text chooses its first item.
void QKInterfaceExecSelectAllTextOfButton(QKExecutionContext &ctx, QKObject *button) {
    if (!QKInterfaceObjectIsSelectable(button)) {
        ctx.legacyThrow(kQKExecErrorSelectNotSelectable);
        return;
    }
    // An object of another type is ignored without an error, but only after the selectable check,
    // so one that is not open still throws.
    if (button->getType() != kQKObjectTypeButton)
        return;
    QKButton *menu_button = static_cast<QKButton *>(button);
    if (QKField *field = menu_button->getEntryField()) {
        if (!QKInterfaceObjectIsSelectable(field)) {
            ctx.legacyThrow(kQKExecErrorSelectNotSelectable);
            return;
        }
        // The card knows the button, not its field: the button takes the focus and hands it
        // to the field.
        if (QKStack *stack = menu_button->getStack())
            stack->focusControl(menu_button);
        // The third argument is read after focusControl, so it is true only if the field has not
        // received the focused state by then.
        field->setSelectedRange(0, kQKFieldTextEnd, !field->getStateBits(kQKObjectStateFocused), true);
        return;
    }
    if (!menu_button->isMenuTextEmpty())
        menu_button->setMenuHistory(1);
}

// The range, or a caret before or after it, with the focus.
void QKInterfaceExecSelectTextOfField(QKExecutionContext &ctx, uint32_t preposition, QKObject *field, uint32_t start,
                                      uint32_t end) {
    if (!QKInterfaceObjectIsSelectable(field)) {
        ctx.legacyThrow(kQKExecErrorSelectNotSelectable);
        return;
    }
    // The range collapses to one of its ends: with 3 and 7, before gives 3..3 and after gives
    // 7..7. Any other preposition keeps the whole range.
    if (preposition == kQKPrepositionBefore)
        end = start;
    else if (preposition == kQKPrepositionAfter)
        start = end;
    static_cast<QKField *>(field)->setSelectedRange(int32_t(start), int32_t(end), true, true);
}

// The menu line that holds character start (counted from 0) becomes the menu history.
void QKInterfaceExecSelectTextOfButton(QKExecutionContext &ctx, uint32_t, QKObject *button, uint32_t start) {
    if (!QKInterfaceObjectIsSelectable(button)) {
        ctx.legacyThrow(kQKExecErrorSelectNotSelectable);
        return;
    }
    if (button->getType() != kQKObjectTypeButton)
        return;
    QKButton *menu_button = static_cast<QKButton *>(button);
    QKStringRef text = menu_button->getMenuText();
    uint32_t length = QKStringGetLength(text);
    uint32_t line = 1;
    for (uint32_t i = 0; i < start && i < length; i++)
        line += QKStringGetCharAtIndex(text, i) == '\n';
    menu_button->setMenuHistory(uint16_t(line > 0xffff ? 0xffff : line));
}

// The old selection is cleared only when the first selectable object turns up, so an empty list,
// or one with nothing selectable, leaves it as it was. An object that is not selectable throws and
// is skipped, and the ones after it are still added.
void QKInterfaceExecSelectObjects(QKExecutionContext &ctx, QKObject *const *objects, uint32_t count) {
    bool cleared = false;
    for (uint32_t i = 0; i < count; i++) {
        QKObject *object = objects[i];
        if (!QKInterfaceObjectIsSelectable(object)) {
            ctx.legacyThrow(kQKExecErrorSelectNotSelectable);
            continue;
        }
        if (!cleared && QKselectionlist != nullptr)
            QKselectionlist->clear(false);
        cleared = true;
        if (QKselectionlist != nullptr)
            QKselectionlist->add(object, true);
    }
}

void QKInterfaceSelectObject(QKExecutionContext &ctx, QKObject *object, bool clear_first) {
    if (!QKInterfaceObjectIsSelectable(object)) {
        ctx.legacyThrow(kQKExecErrorSelectNotSelectable);
        return;
    }
    if (QKselectionlist == nullptr)
        return;
    // With clear_first false the object joins the present selection, so a caller can build one up
    // over several calls.
    if (clear_first)
        QKselectionlist->clear(false);
    QKselectionlist->add(object, true);
}

void QKInterfaceExecFocusOnNothing(QKExecutionContext &) {
    QKStack *stack = QKStack::getFocusedStack();
    if (stack != nullptr && stack->getCurrentCard() != nullptr)
        stack->getCurrentCard()->keyUnfocus();
}

void QKInterfaceExecFocusOn(QKExecutionContext &ctx, QKObject *control) {
    if (!control->getFlag(kQKObjectFlagTraversalOn)) {
        ctx.legacyThrow(kQKExecErrorFocusTraversal);
        return;
    }
    // The cast relies on the caller passing a control; the traversal flag alone does not prove it.
    if (QKStack *stack = control->getStack())
        stack->focusControl(static_cast<QKControl *>(control));
}

void QKInterfaceExecGrab(QKExecutionContext &, QKObject *control) {
    static_cast<QKControl *>(control)->startGrab();
}

// ---------------------------------------------------------------------------------------
// Beep and simulated input.

void QKInterfaceExecBeep(QKExecutionContext &ctx, uint32_t count) {
    for (uint32_t i = 0; i < count && QKdisplay != nullptr; i++) {
        QKdisplay->beep();
        // The pause falls between beeps, not after the last: a count of 3 waits twice, a count of
        // 1 not at all.
        if (i + 1 < count && Wait(0.5, false)) {
            ctx.legacyThrow(kQKExecErrorBeepAborted);
            return;
        }
    }
}

// How long a simulated click holds the button down.
constexpr uint32_t kClickLengthMs = 200;

// Sends move, press and release to the default stack, then puts the input state back. The location
// is in stack coordinates and is converted once for the routes. An aborted wait does not cut the
// sequence short: the release is still sent so the button does not stay down, and the error is
// thrown at the very end.
void QKInterfaceExecClickCmd(QKExecutionContext &ctx, uint32_t button, QKPoint location, uint16_t modifiers) {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr || stack->getOpenCount() == 0 || stack->getWindow() == nullptr) {
        ctx.legacyThrow(kQKExecErrorClickNoWindow);
        return;
    }
    DrivenStack driven(stack);
    QKPoint at = stack->stackToWindowPoint(location);
    // Taken before setMouseLoc below, or it would remember the simulated position.
    RememberedInput remembered;
    QKdisplay->setMouseLoc(stack, location);
    SetSimulating(true);
    uint16_t bit = ButtonBit(button);
    QKbuttonstate = uint16_t(QKbuttonstate | bit);
    QKmodifierstate = modifiers;
    bool aborted = false;
    // The move goes ahead of the press so that the stack already has the pointer at the new place
    // when the button goes down.
    s_routes->mouseMove(stack, at.x, at.y);
    // The press and the release carry their own times, as a real click's do: what times a
    // release against its press (an option menu stays open after a quick one) must not read
    // the time of whatever event came last. The release is stamped the click's length after
    // the press, so that a slow redraw in between does not make the click a long one.
    uint32_t pressed_at = QKDisplayCurrentEventTime();
    QKeventtime = pressed_at;
    if (!driven.gone())
        s_routes->mouseDown(stack, uint16_t(button));
    if (!driven.gone()) {
        // Pending drawing of the window under the pointer is synced before the wait, so the
        // pressed look can be seen while the button is held.
        if (QKmousestack != nullptr && QKmousestack->getWindow() != nullptr)
            QKdisplay->sync(QKmousestack->getWindow());
        aborted = Wait(kClickLengthMs / 1000.0, false);
    }
    if (!driven.gone()) {
        QKdisplay->setClickLoc(stack, location);
        // The button's bit is cleared before the release is routed, so code that handles the
        // release sees the button as up.
        QKbuttonstate = uint16_t(QKbuttonstate & ~bit);
        QKeventtime = pressed_at + kClickLengthMs;
        s_routes->mouseUp(stack, uint16_t(button));
    }
    remembered.restoreKeysAndButtons();
    // A polygon the click left half made ends as a double-click release ends it: a graphic
    // being made, or an image painted with the polygon tool.
    if (!driven.gone() && QKcreatinggraphic != nullptr && QKcreatinggraphic->getStack() == stack)
        QKcreatinggraphic->mouseDoubleUp(uint16_t(button));
    if (!driven.gone()) {
        QKControl *under = QKCard::getMouseControlOfMouseStack();
        if (under != nullptr && under->getType() == kQKObjectTypeImage && stack->getTool(under) == 17) {
            auto *image = static_cast<QKImage *>(under);
            if (image->isEditing())
                image->mouseDoubleUp(uint16_t(button));
        }
    }
    // Runs even when the driven stack is gone, because it works on the stack the pointer was over
    // before, which has its own handle.
    remembered.restoreMouse(true);
    SetSimulating(false);
    if (aborted)
        ctx.legacyThrow(kQKExecErrorClickAborted);
}

// Presses at one point, moves to the other and releases there. With a drag speed of 0 the pointer
// jumps to the end in one move; otherwise its position follows the clock, so a slow handler makes
// the steps larger instead of the drag longer.
void QKInterfaceExecDrag(QKExecutionContext &ctx, uint32_t button, QKPoint from, QKPoint to, uint16_t modifiers) {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr || QKdisplay == nullptr)
        return;
    DrivenStack driven(stack);
    RememberedInput remembered;
    QKmodifierstate = modifiers;
    QKbuttonstate = ButtonBit(button);
    SetSimulating(true);
    // The old value is kept and put back rather than set to false, so a drag run inside another
    // drag does not switch the flag off for the outer one.
    bool was_dragging = QKscripteddrag;
    QKscripteddrag = true;
    QKdisplay->setMouseLoc(stack, from);
    QKPoint at = stack->stackToWindowPoint(from);
    s_routes->mouseMove(stack, at.x, at.y);
    if (!driven.gone())
        s_routes->mouseDown(stack, uint16_t(button));
    bool aborted = false;
    if (!driven.gone() && QKdragspeed == 0) {
        QKdisplay->setMouseLoc(stack, to);
        at = stack->stackToWindowPoint(to);
        s_routes->mouseMove(stack, at.x, at.y);
    } else if (!driven.gone()) {
        if (stack->getWindow() != nullptr)
            QKdisplay->sync(stack->getWindow());
        double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
        // Seconds for the whole path, as distance over speed. From (0,0) to (300,400) at speed 100
        // the distance is 500 and the total 5 seconds; after 1 second the pointer is at (60,80).
        // The speed is not 0 here, as that case went to the branch above.
        double total = std::sqrt(dx * dx + dy * dy) / double(QKdragspeed);
        double start = s_routes->now();
        QKPoint last = from;
        // Ends once the end point has been sent. When both points are equal the body never runs,
        // so only the first move, the press and the release are sent.
        while (!(last.x == to.x && last.y == to.y)) {
            if (Wait(double(QKsyncrate) / 1000.0, false)) {
                aborted = true;
                break;
            }
            double elapsed = s_routes->now() - start;
            // Starts from the end point and is replaced only while time remains, so the last step
            // lands exactly on it, free of rounding, and the loop can finish.
            QKPoint next = to;
            if (elapsed < total) {
                next.x = int16_t(from.x + std::lround(dx * elapsed / total));
                next.y = int16_t(from.y + std::lround(dy * elapsed / total));
            }
            // A step too short to change the whole-pixel position sends no event and waits again.
            if (next.x == last.x && next.y == last.y)
                continue;
            last = next;
            QKdisplay->setMouseLoc(stack, next);
            at = stack->stackToWindowPoint(next);
            s_routes->mouseMove(stack, at.x, at.y);
            if (driven.gone())
                break;
        }
    }
    if (!aborted && !driven.gone()) {
        QKbuttonstate = uint16_t(QKbuttonstate & ~ButtonBit(button));
        s_routes->mouseUp(stack, uint16_t(button));
    }
    remembered.restoreKeysAndButtons();
    // False: the pointer returns to its old place without a move event to the stack there, unlike
    // after a click.
    remembered.restoreMouse(false);
    QKscripteddrag = was_dragging;
    SetSimulating(false);
    if (aborted)
        ctx.legacyThrow(kQKExecErrorDragAborted);
}

// The code point at the index and how many UTF-16 units it takes (a lone surrogate is one
// unit of its own).
static uint32_t QKInterfaceCodePointAt(QKStringRef text, uint32_t index, uint32_t length, uint32_t &r_units) {
    uint32_t c = QKStringGetCharAtIndex(text, index);
    r_units = 1;
    // A high surrogate joins only with a low one right after it: 0xD83D and 0xDE00 give 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, two units. The length check keeps a high surrogate at the
    // end of the text from reading past it.
    if (c >= 0xD800 && c < 0xDC00 && index + 1 < length) {
        uint32_t low = QKStringGetCharAtIndex(text, index + 1);
        if (low >= 0xDC00 && low < 0xE000) {
            r_units = 2;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

// Each character goes as it is: text outside the native character set reaches the field
// unchanged.
void QKInterfaceExecType(QKExecutionContext &ctx, QKStringRef text, uint16_t modifiers) {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr)
        return;
    DrivenStack driven(stack);
    uint16_t old_modifiers = QKmodifierstate;
    QKmodifierstate = modifiers;
    SetSimulating(true);
    stack->keyFocus();
    // The time the next character is due. It advances by a fixed step from the start rather than
    // from the end of the last key, so time spent handling keys is taken off the next wait. At a
    // rate of 100, a key that took 30 ms leaves 70 ms to wait.
    double due = s_routes->now();
    uint32_t length = QKStringGetLength(text);
    // The step is the number of units the code point took, set by QKInterfaceCodePointAt in the
    // body, so a surrogate pair is typed as one key.
    for (uint32_t i = 0, units = 0; i < length && !driven.gone(); i += units) {
        if (i != 0) {
            due += double(QKtypingrate) / 1000.0;
            double left = due - s_routes->now();
            // A character already overdue still waits for 0 seconds, so an abort can be noticed
            // between keys even when typing lags.
            if (Wait(left > 0.0 ? left : 0.0, false))
                ctx.legacyThrow(kQKExecErrorTypeAborted);
            if (driven.gone())
                break;
        }
        bool has_text = false;
        uint32_t code = QKInterfaceKeyCodeOfChar(QKInterfaceCodePointAt(text, i, length, units), has_text);
        QKStringRef key = kQKEmptyString;
        // Copies all units of the code point, so a pair stays whole in the key's text. A failed
        // copy breaks rather than returns, so that the modifiers and the simulating flag are still
        // put back.
        if (has_text && !QKStringCopySubstring(text, i, units, key)) {
            ctx.status = kQKExecutionStatusError;
            break;
        }
        s_routes->keyDown(stack, key, code);
        if (!driven.gone())
            s_routes->keyUp(stack, key, code);
        // Only a copied substring is ours to release; the shared empty string, used for keys
        // without text, is not.
        if (key != kQKEmptyString)
            QKValueRelease(key);
    }
    QKmodifierstate = old_modifiers;
    SetSimulating(false);
}

// ---------------------------------------------------------------------------------------
// Moves.

static void QKInterfaceMoveObject(QKExecutionContext &ctx, QKObject *object, const QKPoint *points, uint32_t count,
                                  double duration, uint32_t units, bool wait, bool messages) {
    // Starts a timed move through at least two points and, if asked, waits until it is over. Fewer
    // points, or no display, do nothing and raise no error.
    if (count < 2 || QKdisplay == nullptr)
        return;
    // Brings the duration to the seconds that Wait takes: 500 in units 129 and 30 in units 236
    // both become 0.5. Any other unit is taken as seconds already.
    if (units == 129)
        duration /= 1000.0;
    else if (units == 236)
        duration /= 60.0;
    // Limited before the cast to 16 bits, where 65536 points would turn into 0; points beyond the
    // limit are dropped.
    if (count > 0xFFFF)
        count = 0xFFFF;
    if (!QKdisplay->addMove(object, points, uint16_t(count), duration, !messages)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    if (!wait)
        return;
    // The object may be deleted during the wait, so the handle is taken beforehand and asked
    // before the object is used again.
    QKObjectHandle *handle = object->getHandle();
    bool aborted = Wait(duration, messages);
    if (aborted)
        ctx.legacyThrow(kQKExecErrorMoveAborted);
    else if (handle != nullptr && handle->exists())
        QKdisplay->stopMove(object, true);
    if (handle != nullptr)
        handle->release();
}

void QKInterfaceExecMoveObjectBetween(QKExecutionContext &ctx, QKObject *object, QKPoint from, QKPoint to,
                                      double duration, uint32_t units, bool wait, bool messages) {
    QKPoint points[2] = {from, to};
    QKInterfaceMoveObject(ctx, object, points, 2, duration, units, wait, messages);
}

void QKInterfaceExecMoveObjectAlong(QKExecutionContext &ctx, QKObject *object, const QKPoint *points, uint32_t count,
                                    bool relative, double duration, uint32_t units, bool wait, bool messages) {
    // A single point is a destination, so the path starts at the object's present centre. With
    // relative set the point is an offset: a centre of (100,50) and a point of (20,-10) end at
    // (120,40). An empty list falls through to QKInterfaceMoveObject, which does nothing with it.
    if (count == 1) {
        QKPoint path[2] = {CentreOf(object), points[0]};
        if (relative) {
            path[1].x = int16_t(path[0].x + points[0].x);
            path[1].y = int16_t(path[0].y + points[0].y);
        }
        QKInterfaceMoveObject(ctx, object, path, 2, duration, units, wait, messages);
        return;
    }
    QKInterfaceMoveObject(ctx, object, points, count, duration, units, wait, messages);
}
