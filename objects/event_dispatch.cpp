// What each event record does (see event_dispatch.h). Pointer records go to the object that
// holds the mouse grab, or else to the stack under the pointer; presses and releases keep
// the click state that tells double and triple clicks apart.
#include "objects/event_dispatch.h"

#include "objects/control.h"
#include "script/debugger_state.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/script_state.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/field/field.h"

#include <cstdlib>

namespace {

// Key codes of the wheel: vertical down and up, horizontal right and left.
constexpr uint32_t kWheelDown = 0xFF1C;
// Reported by Wheel as the key code of a keyDown with empty text, so a receiver tells the wheel
// from typing by the code alone.
constexpr uint32_t kWheelUp = 0xFF1D;
constexpr uint32_t kWheelLeft = 0xFF1E;
constexpr uint32_t kWheelRight = 0xFF1F;

// Asked anew for each record, since the handlers run by an earlier one may have taken or dropped
// the grab; null also when there is no dispatcher yet.
QKObject *Grabber() {
    return QKdispatcher != nullptr ? QKdispatcher->getMouseGrabber() : nullptr;
}

// The grabber, or else the mouse stack.
QKObject *PointerReceiver() {
    QKObject *grabber = Grabber();
    return grabber != nullptr ? grabber : QKmousestack;
}

// Without a default stack or a current card the answer is "not handled", which Quit takes as leave
// to go on.
uint32_t SendToDefaultCard(QKNameRef name) {
    QKObject *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
    return card != nullptr ? card->message(name, nullptr, true, false, false) : kQKExecutionStatusNotHandled;
}

void Quit() {
    uint32_t status = SendToDefaultCard(QKN_shutDownRequest);
    // Only a pass or no handler lets the quit go on: a shutDownRequest handler that ends without
    // passing keeps the program running, and so does one that fails. The answer to shutDown is not
    // looked at.
    if (status != kQKExecutionStatusPass && status != kQKExecutionStatusNotHandled)
        return;
    SendToDefaultCard(QKN_shutDown);
    QKquitflag = 1;
    // The running handlers unwind, and no statement stops in the debugger on the way out.
    QKabortflag = true;
    QKtraceflag = false;
    QKtraceuntil = kQKTraceUntilNone;
}

void MenuRecord(const QKEvent &event) {
    QKObjectHandle *handle = event.menu.handle;
    // The record holds a weak handle, so the object may have been deleted while the record waited
    // in the queue; getObject is used only after exists has answered true.
    if (handle == nullptr || !handle->exists())
        return;
    if (event.kind == kQKEventMenuMouseDown)
        handle->getObject()->messageWithString(QKN_mouseDown, kQKEmptyString);
    else
        handle->getObject()->messageWithString(QKN_menuPick, event.menu.text);
}

void ScaleChange(const QKEvent &event) {
    QKStack *stack = event.scale.stack;
    if (stack == nullptr)
        return;
    stack->setScaleFactor(event.scale.factor);
    stack->configureView(true);
}

void EnterLeave(const QKEvent &event) {
    QKStack *stack = event.enter_leave.stack;
    if (!event.enter_leave.entering) {
        // A leave counts only for the stack that is still the mouse stack. If the pointer goes
        // from A to B and B's enter comes first, A's late leave finds B there and must not clear
        // it.
        if (stack != nullptr && stack == QKmousestack) {
            stack->mouseUnfocus();
            QKmousestack = nullptr;
        }
        return;
    }
    // A repeated enter of the same stack does not call mouseEnter again, but the move below is
    // still sent.
    if (stack != QKmousestack) {
        QKmousestack = stack;
        if (stack != nullptr)
            stack->mouseEnter();
    }
    // Uses the last stored pointer position, as no coordinates are read from this record. A
    // grabber gets the move in place of the stack just entered.
    if (QKObject *receiver = PointerReceiver())
        receiver->mouseMove(QKmouseloc.x, QKmouseloc.y);
}

// Whether the pointer is within the double-click distance of the last click.
bool NearLastClick() {
    // Each axis is tested alone and the limit itself is outside: with a distance of 4, a shift of
    // 3 on both axes is near and a shift of 4 on one is not. Button must call this before it
    // overwrites QKclickloc.
    return std::abs(QKmouseloc.x - QKclickloc.x) < QKdoubleclickdelta &&
           std::abs(QKmouseloc.y - QKclickloc.y) < QKdoubleclickdelta;
}

void Button(const QKEvent &event) {
    QKObject *grabber = Grabber();
    // Without a grab, a record for a stack other than the mouse stack is dropped. With one it is
    // taken wherever the pointer is, so a drag that ends outside still gets its release.
    if (event.button.stack != QKmousestack && grabber == nullptr)
        return;
    uint8_t state = event.button.state;
    uint32_t time = event.button.time;
    // Button 0 has bit 1 and button 3 has bit 8. From 16 on there is no bit, and the button state
    // stays as it is.
    uint16_t bit = event.button.button < 16 ? uint16_t(1u << event.button.button) : 0;
    if (state == kQKButtonPress) {
        QKbuttonstate |= bit;
        // Time runs from the last release to this press. Quick presses in one place count 0, 1, 2,
        // 3: the second goes out as mouseDoubleDown, the third as mouseDown with QKtripleclick
        // set, the fourth as a plain mouseDown. A release leaves the count alone, so it matches
        // its press.
        if (time - QKlastreleasetime < QKdoubleclickinterval && NearLastClick())
            QKclickcount++;
        else
            QKclickcount = 0;
    } else {
        QKbuttonstate &= uint16_t(~bit);
        QKlastreleasetime = time;
    }
    // Stored before the receiver is called, so that its handlers read the state of this click, and
    // stored even when there is no receiver.
    QKeventtime = time;
    QKmodifierstate = event.button.modifiers;
    QKclickstack = QKmousestack;
    QKclickloc = QKmouseloc;
    QKObject *receiver = grabber != nullptr ? grabber : QKmousestack;
    if (receiver == nullptr)
        return;
    // Buttons count from 0 in the record and from 1 in the messages.
    uint16_t number = uint16_t(event.button.button + 1);
    switch (state) {
    case kQKButtonPress:
        QKtripleclick = QKclickcount == 2;
        if (QKclickcount == 1)
            receiver->mouseDoubleDown(number);
        else
            receiver->mouseDown(number);
        break;
    case kQKButtonRelease:
        if (QKclickcount == 1)
            receiver->mouseDoubleUp(number);
        else
            receiver->mouseUp(number);
        break;
    case kQKButtonReleaseOutside: {
        QKtripleclick = false;
        QKclickcount = 0;
        // The receiver's mouseUp still runs to end the press, but with messages locked;
        // mouseRelease is sent instead. The earlier lock is put back rather than cleared, so a
        // lock that was already on also holds back mouseRelease.
        bool locked = QKlockmessages;
        QKlockmessages = true;
        receiver->mouseUp(number);
        QKlockmessages = locked;
        receiver->messageWithNumber(QKN_mouseRelease, number);
        break;
    }
    default:
        break;
    }
}

// The control under the pointer on the mouse stack's current card, else that card, else
// the stack.
QKObject *WheelReceiver() {
    QKStack *stack = QKmousestack;
    if (stack == nullptr)
        return nullptr;
    QKCard *card = stack->getCurrentCard();
    if (card == nullptr)
        return stack;
    // The card's mouse entry follows the pointer on every move.
    QKControl *control = card->getMouseControl();
    if (control != nullptr)
        return control;
    return card;
}

void Wheel(const QKEvent &event) {
    // The grab plays no part here. The null test is needed because a null stack would equal a null
    // mouse stack.
    if (event.wheel.stack == nullptr || event.wheel.stack != QKmousestack)
        return;
    QKeventtime = event.wheel.time;
    QKmodifierstate = event.wheel.modifiers;
    // Only the sign of a delta counts: 1 and 5 both give one keyDown, with no keyUp after it.
    if (event.wheel.second_delta != 0)
        if (QKObject *receiver = WheelReceiver())
            receiver->keyDown(kQKEmptyString, event.wheel.second_delta > 0 ? kWheelUp : kWheelDown);
    // Looked up again: the first key's handlers may have changed what is under the pointer.
    if (event.wheel.first_delta != 0)
        if (QKObject *receiver = WheelReceiver())
            receiver->keyDown(kQKEmptyString, event.wheel.first_delta > 0 ? kWheelRight : kWheelLeft);
}

void Move(const QKEvent &event) {
    QKObject *grabber = Grabber();
    if (event.move.stack != QKmousestack && grabber == nullptr)
        return;
    QKeventtime = event.move.time;
    QKmodifierstate = event.move.modifiers;
    QKPoint point = {event.move.x, event.move.y};
    // Without a mouse stack the point stays as the record gave it.
    if (QKmousestack != nullptr)
        point = QKmousestack->windowToStackPoint(point);
    // Set before mouseMove so that handlers see the new position. Button and EnterLeave depend on
    // it, as they read no position from their own records.
    QKmouseloc = point;
    QKObject *receiver = grabber != nullptr ? grabber : QKmousestack;
    if (receiver != nullptr)
        receiver->mouseMove(point.x, point.y);
}

void Focus(const QKEvent &event) {
    QKObject *object = event.focus.object;
    if (object == nullptr)
        return;
    if (event.focus.focused)
        object->keyFocus();
    else
        object->keyUnfocus();
}

void Key(const QKEvent &event) {
    QKObject *grabber = Grabber();
    // A grabber takes the keys ahead of the object that the record names.
    QKObject *receiver = grabber != nullptr ? grabber : event.key.object;
    QKmodifierstate = event.key.modifiers;
    if (receiver == nullptr)
        return;
    QKStringRef text = kQKEmptyString;
    if (event.key.character != 0) {
        char16_t character = char16_t(event.key.character);
        if (!QKStringCreateWithChars(&character, 1, text))
            return;
    } else {
        // The shared empty string is retained so that the one release at the end balances both
        // branches.
        QKValueRetain(text);
    }
    // One record stands for a whole keystroke: down and up follow each other with the same text
    // and code.
    receiver->keyDown(text, event.key.key_code);
    receiver->keyUp(text, event.key.key_code);
    QKValueRelease(text);
}

// Text from an input method for the focused field: a composition in progress replaces
// the composed text, a commit ends the composition and is typed.
void TextInput(const QKEvent &event) {
    QKField *field = QKField::editFocusedField();
    if (field == nullptr)
        return;
    QKStringRef text = kQKEmptyString;
    if (event.text_input.count != 0) {
        if (!QKStringCreateWithChars(event.text_input.characters, event.text_input.count, text))
            return;
    } else {
        QKValueRetain(text);
    }
    if (event.text_input.composing) {
        field->startComposition();
        field->typeText(text, 0);
        // Placed last, once the text it points into has been typed.
        field->setCompositionCursor(int32_t(event.text_input.cursor));
    } else {
        field->stopComposition(true, false);
        field->typeText(text, 0);
    }
    QKValueRelease(text);
}

void Dispatch(QKEvent &event) {
    switch (event.kind) {
    case kQKEventQuitRequest:
        Quit();
        break;
    case kQKEventSuspend:
        SendToDefaultCard(QKN_suspend);
        break;
    case kQKEventResume:
        SendToDefaultCard(QKN_resume);
        break;
    case kQKEventMenuMouseDown:
    case kQKEventMenuPick:
        MenuRecord(event);
        break;
    case kQKEventScaleChange:
        ScaleChange(event);
        break;
    case kQKEventEnterLeave:
        EnterLeave(event);
        break;
    case kQKEventButton:
        Button(event);
        break;
    case kQKEventWheel:
        Wheel(event);
        break;
    case kQKEventMouseMove:
        Move(event);
        break;
    case kQKEventFocus:
        Focus(event);
        break;
    case kQKEventKey:
        Key(event);
        break;
    case kQKEventTextInput:
        TextInput(event);
        break;
    default:
        break;
    }
}

// The count keeps the handle alive, not the object, which is why MenuRecord still has to ask
// exists.
void RetainHandle(QKObjectHandle *handle) {
    handle->retain();
}

void ReleaseHandle(QKObjectHandle *handle) {
    handle->release();
}

} // namespace

// Filled by position: the last two have the same signature, so the compiler would not notice them
// swapped.
const QKEventQueueHost kQKObjectEventHost = {Dispatch, RetainHandle, ReleaseHandle};
