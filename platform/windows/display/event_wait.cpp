// The event wait: one loop over four sources. Each turn runs the run-loop actions and the
// notification queue, then compares the first pending message's due time with the time of
// the next window message: whichever is due first goes first, so scheduled messages never
// starve input and input never delays a due message past its turn. Then it dispatches one
// engine event or takes one window message (the one-message step), sleeping on the message
// queue and the notification queue's wake-up event together until the next due time.
//
// The step saves the event state on entry and restores it on exit, so that a handler that
// waits again inside a dispatched message sees its own state. While a step does not
// dispatch, the window procedure puts input aside; the next dispatching step replays the
// put-aside messages one per step, before it takes new ones.
//
// A wait that dispatches runs in a deletion pool of its own, as the base wait does.
#include "platform/windows/display/windows_display.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "exec/multimedia.h"
#include "runtime/deferred_actions.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/pending_messages.h"
#include "objects/deletion_pool.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/window_routes.h"
#include "platform/windows/notify.h"

namespace {

bool DefaultInputWait(HANDLE wake_event, uint32_t milliseconds) {
    DWORD count = wake_event != nullptr ? 1 : 0;
    DWORD woken = MsgWaitForMultipleObjects(count, count != 0 ? &wake_event : nullptr, FALSE, milliseconds, 0xFF);
    return woken != WAIT_TIMEOUT && woken != WAIT_FAILED;
}

QKWindowsInputWait s_input_wait = DefaultInputWait;

// The tick base lives for the whole process.
QKWindowsTickBase s_tick_base;

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP;
}

bool IsKeyDown(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

// Milliseconds for a sleep in seconds, rounded up: a truncated time-out would end the sleep
// short of the due time and spin through the last millisecond. The nanosecond taken off
// keeps the noise of a difference of two clock readings from adding a millisecond. Never
// the infinite time-out.
DWORD SleepMilliseconds(double seconds) {
    double milliseconds = std::ceil(seconds * 1000.0 - 1e-6);
    if (!(milliseconds > 0.0))
        return 0;
    return milliseconds < 4294967294.0 ? DWORD(milliseconds) : 4294967294u;
}

// The time of the next window message, or the largest time when there is none.
double NextMessageTime(double now) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
        return std::numeric_limits<double>::max();
    return QKWindowsMessageTime(s_tick_base, message.time, GetTickCount(), now);
}

bool HasMessage(UINT first, UINT last) {
    MSG message;
    return PeekMessageW(&message, nullptr, first, last, PM_NOREMOVE) != 0;
}

// Button-down and button-up messages of a button (0 any, 1 left, 2 middle, 3 right).
bool IsButtonDown(UINT message, uint16_t button) {
    bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    bool middle = message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
    bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
    return button == 0 ? left || middle || right : button == 1 ? left : button == 2 ? middle : button == 3 && right;
}

bool IsButtonUp(UINT message, uint16_t button) {
    switch (button) {
    case 0:
        return message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP;
    case 1:
        return message == WM_LBUTTONUP;
    case 2:
        return message == WM_MBUTTONUP;
    case 3:
        return message == WM_RBUTTONUP;
    }
    return false;
}

uint16_t ButtonOf(UINT message) {
    if (message >= WM_LBUTTONDOWN && message <= WM_LBUTTONDBLCLK)
        return 1;
    if (message >= WM_RBUTTONDOWN && message <= WM_RBUTTONDBLCLK)
        return 3;
    return 2;
}

// Whether a put-aside message is of a flush kind (the script's event names, in order).
bool MatchesFlushKind(UINT message, uint16_t kind) {
    switch (kind) {
    case 0: // all
        return true;
    case 1: // mouseDown
        return IsButtonDown(message, 0);
    case 2: // mouseUp
        return IsButtonUp(message, 0);
    case 3: // keyDown: the key-downs and the characters that stand for them
        return message == WM_KEYDOWN || message == WM_CHAR;
    case 4: // keyUp
        return message == WM_KEYUP;
    case 7: // activate
        return message == WM_SETFOCUS;
    default: // autokey, disk, highlevel, system
        return false;
    }
}

} // namespace

void QKWindowsSetInputWait(QKWindowsInputWait wait) {
    s_input_wait = wait != nullptr ? wait : DefaultInputWait;
}

double QKWindowsMessageTime(QKWindowsTickBase &x_base, uint32_t message_tick, uint32_t current_tick, double now) {
    if (x_base.tick > message_tick) {
        x_base.time = now;
        x_base.tick = current_tick;
    }
    int64_t difference = int32_t(message_tick - x_base.tick);
    if (difference < 0)
        difference += int64_t(1) << 32;
    return double(difference) / 1000.0 + x_base.time;
}

// ---------------------------------------------------------------------------------------
// The put-aside list: a circular doubly linked list around the display's head node.

void QKWindowsDisplay::queueMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, uint32_t key) {
    QKWindowsQueuedMessage *node;
    if (!QKMemoryNew(sizeof(QKWindowsQueuedMessage), node))
        return;
    node->window = window;
    node->message = message;
    node->wparam = wparam;
    node->lparam = lparam;
    node->modifiers = QKmodifierstate;
    node->time = QKeventtime;
    node->translated_key = key;
    node->key_transition = QKwindowseventstate.key_transition;
    node->previous = m_queued.previous;
    node->next = &m_queued;
    m_queued.previous->next = node;
    m_queued.previous = node;
}

QKWindowsQueuedMessage *QKWindowsDisplay::firstQueued() const {
    return m_queued.next != &m_queued ? m_queued.next : nullptr;
}

QKWindowsQueuedMessage *QKWindowsDisplay::nextQueued(QKWindowsQueuedMessage *node) const {
    return node->next != &m_queued ? node->next : nullptr;
}

uint32_t QKWindowsDisplay::queuedCount() const {
    uint32_t count = 0;
    for (QKWindowsQueuedMessage *node = firstQueued(); node != nullptr; node = nextQueued(node))
        count++;
    return count;
}

void QKWindowsDisplay::removeQueued(QKWindowsQueuedMessage *node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    QKMemoryDelete(node);
}

void QKWindowsDisplay::freeQueued() {
    while (QKWindowsQueuedMessage *node = firstQueued())
        removeQueued(node);
}

// ---------------------------------------------------------------------------------------
// The one-message step.

void QKWindowsDisplay::replayStep() {
    QKWindowsQueuedMessage *node = firstQueued();
    QKwindowseventstate.from_system_queue = 0;
    QKmodifierstate = node->modifiers;
    QKeventtime = node->time;
    QKwindowseventstate.translated_key = node->translated_key;
    QKwindowseventstate.key_transition = node->key_transition;
    // Off the list before it runs: the handler may wait and replay the next one.
    QKWindowsQueuedMessage taken = *node;
    removeQueued(node);
    QKWindowsWindowProc(taken.window, taken.message, taken.wparam, taken.lparam);
}

void QKWindowsDisplay::dispatchStep(MSG &x_message) {
    QKwindowseventstate.from_system_queue = 1;
    QKeventtime = x_message.time;
    if (IsKeyMessage(x_message.message)) {
        QKwindowseventstate.translated_key = translateKey(uint32_t(x_message.wParam), uint32_t(x_message.lParam));
        QKwindowseventstate.key_transition = IsKeyDown(x_message.message) ? kQKKeyTransitionDown : kQKKeyTransitionUp;
    }
    TranslateMessage(&x_message);
    // On a stack's window the character that the translation made stands in for its key-down
    // and carries its key code. Only a key-down is replaced: any other message keeps its turn.
    if (IsKeyDown(x_message.message) && QKWindowsGetRoutes().findStackByWindow(x_message.hwnd) != nullptr) {
        MSG character;
        if (PeekMessageW(&character, x_message.hwnd, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
            PeekMessageW(&character, x_message.hwnd, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE))
            x_message = character;
    }
    DispatchMessageW(&x_message);
}

bool QKWindowsDisplay::handleOneEvent(double sleep, bool dispatch, bool any_event, bool &r_abort,
                                      bool &r_input_delivered) {
    QKWindowsEventState saved = QKwindowseventstate;
    QKwindowseventstate = QKWindowsEventState{uint8_t(dispatch ? 1 : 0), 0, 0, 0, 1, kQKKeyTransitionNone, 0};
    if (dispatch && firstQueued() != nullptr) {
        replayStep();
    } else {
        MSG message;
        bool taken = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0;
        if (!taken && sleep > 0.0 && s_input_wait(static_cast<HANDLE>(QKNotifyGetWakeEvent()), SleepMilliseconds(sleep)))
            taken = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0;
        if (taken)
            dispatchStep(message);
    }
    QKQuickTimeRecordIdle();
    r_abort = QKwindowseventstate.abort != 0;
    r_input_delivered = QKwindowseventstate.input_delivered != 0;
    bool handled = QKwindowseventstate.handled != 0;
    QKwindowseventstate = saved;
    return handled;
}

void QKWindowsDisplay::stepWithoutDispatching(bool &r_abort) {
    bool input = false;
    handleOneEvent(0.0, false, false, r_abort, input);
}

// ---------------------------------------------------------------------------------------
// The wait.

bool QKWindowsDisplay::wait(double duration, bool dispatch, bool any_event) {
    const QKDisplayPlatform &platform = QKDisplayGetPlatform();
    QKwaitdepth++;
    QKDeletionPoolPush(dispatch);
    double now = platform.currentTime();
    double deadline = now + (duration > 0.0 ? duration : 0.0);
    bool aborted = false;
    for (;;) {
        runRunloopActions();
        if (platform.notifyDispatch(dispatch) && any_event)
            break;
        double next = getNextMessageTime(deadline);
        double sleep;
        bool delivered = false;
        if (next < NextMessageTime(now)) {
            next = deadline;
            delivered = handlePendingMessages(now, next, dispatch);
            sleep = delivered ? 0.0 : std::max(0.0, next - now);
        } else {
            sleep = std::max(0.0, next - now);
        }
        if (QKquitflag) {
            aborted = true;
            break;
        }
        bool event;
        if (dispatch && QKEventQueueDispatchNext()) {
            event = true;
        } else {
            bool input = false;
            event = handleOneEvent(sleep, dispatch, any_event, aborted, input) || delivered;
        }
        if (event && any_event)
            break;
        if (aborted)
            break;
        if (QKquitflag) {
            aborted = true;
            break;
        }
        if (QKdeferredactions & kQKDeferredStackUpdate)
            QKRunDeferredActions(kQKDeferredStackUpdate);
        now = platform.currentTime();
        if (!(now < deadline))
            break;
    }
    QKDeletionPoolPop(dispatch);
    QKwaitdepth--;
    if (QKdeferredactions & kQKDeferredStackUpdate)
        QKRunDeferredActions(kQKDeferredStackUpdate);
    return aborted;
}

// ---------------------------------------------------------------------------------------
// Looking into the queue.

void QKWindowsDisplay::flushEvents(uint16_t kind) {
    bool abort = false;
    while (HasMessage(0, 0))
        stepWithoutDispatching(abort);
    for (QKWindowsQueuedMessage *node = firstQueued(), *next; node != nullptr; node = next) {
        next = nextQueued(node);
        if (MatchesFlushKind(node->message, kind))
            removeQueued(node);
    }
}

// Removes the put-aside abort keys (Ctrl+Break, and the period key while Control is down
// now); whether there was one.
bool QKWindowsDisplay::takeAbortKeys() {
    bool control = (queryModifiers() & kQKModifierControl) != 0;
    bool found = false;
    for (QKWindowsQueuedMessage *node = firstQueued(), *next; node != nullptr; node = next) {
        next = nextQueued(node);
        if (node->message == WM_KEYDOWN && (node->wparam == VK_CANCEL || (node->wparam == 0xBE && control))) {
            removeQueued(node);
            found = true;
        }
    }
    return found;
}

bool QKWindowsDisplay::checkAbortKey() {
    if (QKabortpending)
        return true;
    // At most once per alarm period: the check costs nothing between two alarms.
    if (!QKplatformengine.alarm)
        return false;
    QKplatformengine.alarm = 0;
    bool abort = false;
    while (HasMessage(WM_KEYDOWN, WM_KEYDOWN))
        stepWithoutDispatching(abort);
    if (!takeAbortKeys())
        return false;
    if (QKallowinterrupts && !QKWindowsGetRoutes().getDefaultStackCantAbort())
        return true;
    QKinterrupt = 1;
    return false;
}

bool QKWindowsDisplay::getMouseClick(uint16_t button, bool &r_aborted) {
    r_aborted = false;
    while (HasMessage(WM_MOUSEFIRST, WM_MBUTTONDBLCLK)) {
        bool abort = false;
        stepWithoutDispatching(abort);
        if (abort) {
            r_aborted = true;
            return false;
        }
    }
    QKWindowsQueuedMessage *down = firstQueued();
    while (down != nullptr && !IsButtonDown(down->message, button))
        down = nextQueued(down);
    if (down == nullptr)
        return false;
    uint16_t pressed = ButtonOf(down->message);
    QKbuttonstate |= uint16_t(1u << (pressed - 1));
    QKWindowsQueuedMessage *up = nextQueued(down);
    while (up != nullptr && !IsButtonUp(up->message, button == 0 ? 0 : pressed))
        up = nextQueued(up);
    if (up == nullptr)
        return false;
    uint16_t released = ButtonOf(up->message);
    QKbuttonstate &= uint16_t(~(1u << (released - 1)));
    QKPoint point = screenToLogicalPoint(QKPoint{int16_t(LOWORD(up->lparam)), int16_t(HIWORD(up->lparam))});
    setClickLoc(QKmousestack, point);
    removeQueued(up);
    removeQueued(down);
    return true;
}

bool QKWindowsDisplay::getMouseButtonState(uint16_t button, bool &r_aborted) {
    r_aborted = false;
    const QKDisplayPlatform &platform = QKDisplayGetPlatform();
    if (platform.currentTime() - m_last_button_query < 0.009 && wait(0.009, false, false)) {
        r_aborted = true;
        return false;
    }
    m_last_button_query = platform.currentTime();
    bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    int primary = swapped ? VK_RBUTTON : VK_LBUTTON, secondary = swapped ? VK_LBUTTON : VK_RBUTTON;
    switch (button) {
    case 0:
        return down(primary) || down(secondary) || down(VK_MBUTTON);
    case 1:
        return down(primary);
    case 2:
        return down(VK_MBUTTON);
    case 3:
        return down(secondary);
    }
    return false;
}

void QKWindowsDisplay::processOneMessage() {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
}

uint32_t QKWindowsDisplay::addMessage(QKObject *object, QKNameRef name, double time, QKParameter *parameters) {
    // The base add takes the array's lock (another thread waits for it at most a second and
    // fails rather than touch the array unlocked) and signals the wake-up event.
    uint32_t id = QKDisplay::addMessage(object, name, time, parameters);
    if (id != 0 && m_hidden_window != nullptr)
        PostMessageW(m_hidden_window, kQKWakeMessage, 0, 0);
    return id;
}
