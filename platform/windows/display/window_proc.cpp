// The window procedure of the engine's window classes: stack windows, menus and popups and
// the display's hidden window. It turns window messages into calls on the engine's routes
// (window_routes.h) and tells the event wait what it did through the event state: the
// messages that are engine events set "handled", and keys, characters and buttons that
// reached the dispatcher also set "input delivered". While the step in progress does not
// dispatch, input messages are put aside on the display's list (and return 0) instead.
//
// The installer mode feeds no window messages to the security library's entropy, so the
// procedure does not call its hook.
#include "platform/windows/display/windows_display.h"

#include <imm.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdlib>

#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/relaunch.h"
#include "platform/windows/display/window_routes.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_services.h"

namespace {

// The pointer-leave timer: a one-shot multimedia timer whose callback (on the timer's own
// thread) only forgets its id and posts the check to the hidden window. Both live outside
// the display so that a late callback never reaches a destroyed one.
std::atomic<UINT> s_leave_timer{0};
// The window the callback posts to; null once the timer is stopped, so a late callback posts
// nothing.
std::atomic<HWND> s_leave_target{nullptr};

// The id is cleared before the message is posted. In the other order the check could run on the
// window's thread while the id was still set, its restart would be taken for a pending timer, and
// the watch would end.
void CALLBACK PointerLeaveFired(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    s_leave_timer = 0;
    HWND target = s_leave_target;
    if (target != nullptr)
        PostMessageW(target, kQKPointerLeaveMessage, 0, 0);
}

// Set while the window ordering moves windows itself: the requests that those moves send
// back are left as they are.
bool s_ordering = false;

// One message on its way through the procedure.
struct Message {
    QKWindowsDisplay *display;
    QKWindowsRoutes &routes;
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    // Worked out for whichever message arrives, but it is a position only where lParam carries
    // one: client coordinates for client mouse messages, screen coordinates for WM_NCMOUSEMOVE.
    QKPoint point;      // lParam's point in logical pixels
    QKStack *previous;  // the stack under the mouse on entry
    // A temporary record that lets the routes take this window as a QKWindowRef. It ends with the
    // message, so its address must not be kept.
    QKWindowRecord record;
};

// The engine has both Unicode and ANSI windows; the matching default procedure keeps character and
// text messages from being read in the wrong encoding.
LRESULT Default(const Message &m) {
    return IsWindowUnicode(m.window) ? DefWindowProcW(m.window, m.message, m.wparam, m.lparam)
                                     : DefWindowProcA(m.window, m.message, m.wparam, m.lparam);
}

QKWindowsEventState &State() {
    return QKwindowseventstate;
}

void Handled() {
    State().handled = 1;
}

void Delivered() {
    State().handled = 1;
    State().input_delivered = 1;
}

// True for a message straight from the system's queue, false for a replayed one. Steps that touch
// the system's present state, such as the mouse capture or the message time, depend on it.
bool Live() {
    return State().from_system_queue != 0;
}

// Puts the message aside when the step does not dispatch; true when it did.
bool PutAside(const Message &m, uint32_t key) {
    if (State().dispatching)
        return false;
    // A key of 0 means that none is recorded with the message.
    m.display->queueMessage(m.window, m.message, m.wparam, m.lparam, key);
    return true;
}

// Callers drop input for this window instead of routing it, so the user cannot drive a stack the
// debugger has stopped.
bool IsDebuggerWindow(const Message &m) {
    HWND stopped = m.routes.getDebuggerWindow();
    return stopped != nullptr && stopped == m.window;
}

// The two control ranges and Delete: 0x1B and 0x7F to 0x9F count, while the space 0x20 and 0xA0 do
// not.
bool IsControlCharacter(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// A string of UTF-16 units; the empty string for none.
QKStringRef MakeText(const char16_t *units, uint32_t count) {
    QKStringRef text = nullptr;
    // The empty string is retained so that the caller releases the result in either case. A string
    // that cannot be made also becomes empty.
    if (count == 0 || !QKStringCreateWithChars(units, count, text))
        return QKValueRetain(kQKEmptyString);
    return text;
}

// A code point as one or two UTF-16 units.
uint32_t EncodeUnits(uint32_t cp, char16_t r_units[2]) {
    if (cp < 0x10000) {
        r_units[0] = char16_t(cp);
        return 1;
    }
    // For U+1F600 the rest is 0xF600: its upper part 0x3D gives 0xD83D and its low ten bits 0x200
    // give 0xDE00.
    cp -= 0x10000;
    r_units[0] = char16_t(0xD800 + (cp >> 10));
    r_units[1] = char16_t(0xDC00 + (cp & 0x3FF));
    return 2;
}

// Routes a key-down and a key-up of Escape with "lockmessages" set, as a cancelled grab does.
void CancelKeys(QKWindowsRoutes &routes, QKWindowRef window, QKStack *stack) {
    const char16_t escape = 0x1B;
    QKStringRef text = MakeText(&escape, 1);
    // The earlier setting is put back at the end, not simply cleared, so a lock that was already
    // on stays on.
    bool locked = QKlockmessages;
    QKlockmessages = true;
    if (stack != nullptr) {
        routes.stackKeyDown(stack, text, 0xFF1B);
        routes.stackKeyUp(stack, text, 0xFF1B);
    } else {
        routes.routeKeyDown(window, text, 0xFF1B);
        routes.routeKeyUp(window, text, 0xFF1B);
    }
    QKlockmessages = locked;
    QKValueRelease(text);
}

// ---------------------------------------------------------------------------------------
// Keys and characters.

LRESULT KeyDown(Message &m) {
    // Control alone leaves at once, before the remembered key and character are changed.
    if (m.wparam == VK_CONTROL)
        return 0;
    QKWindowsProcState &s = QKwindowsprocstate;
    // A key the event wait has already translated is used as it is; 0 means it must be translated
    // here.
    uint32_t key = State().translated_key;
    if (key == 0)
        key = m.display->translateKey(uint32_t(m.wparam), uint32_t(m.lparam));
    // Forgets the previous key's character. A Character message fills it in again; without one,
    // the key-up goes out with empty text.
    s.dead_key_pending = false;
    s.last_char = 0;
    s.last_key = key;
    // Control+Break and Control+period are looked at before the message can be put aside, so a
    // script can be interrupted while the step does not dispatch. If interrupts are not allowed,
    // or the default stack cannot be aborted, the request is noted in QKinterrupt instead.
    if ((QKmodifierstate & kQKModifierControl) && (m.wparam == VK_CANCEL || key == '.')) {
        if (QKallowinterrupts && !m.routes.getDefaultStackCantAbort())
            State().abort = 1;
        else
            QKinterrupt = 1;
    }
    if (PutAside(m, key))
        return 0;
    if (IsDebuggerWindow(m) || s.alt_code_entry)
        return 0;
    // Bit 30 of lParam is set when the key was already down before this message.
    bool repeated = (m.lparam & (1 << 30)) != 0;
    QKStringRef empty = kQKEmptyString;
    // Auto-repeat gives a down-up pair per repetition; the last press of a fresh key waits
    // for its real key-up.
    for (uint32_t count = LOWORD(m.lparam); count != 0;) {
        count--;
        // An Alt combination the engine does not take goes to the system, which runs its own keys
        // such as Alt+F4; input is then not reported as delivered.
        if (!m.routes.routeKeyDown(&m.record, empty, key) && m.message == WM_SYSKEYDOWN)
            return Default(m);
        // A fresh press with a count of 1 routes one key-down and leaves the key-up to KeyUp. A
        // repeated message with a count of 3 routes three full pairs.
        if (!(count == 0 && !repeated && !s.dead_key_pending))
            m.routes.routeKeyUp(&m.record, empty, key);
    }
    Delivered();
    return 0;
}

// Gives the key-up the text of the character its key produced, which Character left in last_char.
// This holds only while the last key is still the same one.
LRESULT KeyUp(Message &m) {
    QKWindowsProcState &s = QKwindowsprocstate;
    uint32_t key = State().translated_key;
    if (key == 0)
        key = m.display->translateKey(uint32_t(m.wparam), uint32_t(m.lparam));
    else if (s.dead_key_pending && m.message == WM_KEYUP)
        return 0;
    char16_t units[2];
    uint32_t count = 0;
    if (s.last_key == key && s.last_char != 0) {
        count = EncodeUnits(s.last_char, units);
    } else {
        // Another key came up, so the remembered character is not its text and is forgotten.
        s.last_char = 0;
        s.last_key = key;
    }
    if (PutAside(m, 0) || IsDebuggerWindow(m))
        return 0;
    // A replay keeps the time it was put aside with.
    if (Live())
        QKeventtime = uint32_t(GetMessageTime());
    // During the system's Alt+hexadecimal entry releases are not routed, yet they still count as
    // delivered input.
    if (!s.alt_code_entry) {
        QKStringRef text = MakeText(units, count);
        m.routes.routeKeyUp(&m.record, text, key);
        QKValueRelease(text);
    }
    Delivered();
    return 0;
}

// The code page of the keyboard layout's language, for the double-byte characters of an
// input method on a window that is not Unicode.
UINT LayoutCodePage() {
    CHARSETINFO info;
    uint32_t charset = QKCharsetFromLanguage(LOWORD(uintptr_t(GetKeyboardLayout(0))));
    // With TCI_SRCCHARSET the first argument is the character set number itself, passed in place
    // of a pointer.
    if (TranslateCharsetInfo(reinterpret_cast<DWORD *>(uintptr_t(charset)), &info, TCI_SRCCHARSET))
        return info.ciACP;
    return CP_ACP;
}

// The character message's text: up to two UTF-16 units.
uint32_t CharacterUnits(const Message &m, char16_t r_units[2]) {
    if (IsWindowUnicode(m.window)) {
        r_units[0] = char16_t(m.wparam);
        return 1;
    }
    char bytes[2];
    int length = 1;
    UINT code_page = m.display->getKeyboardCodePage();
    // An input method packs a double-byte character into one message, lead byte in the upper half:
    // 0x82A0 becomes the bytes 0x82, 0xA0, which code page 932 turns into the single unit U+3042.
    // Other characters are one byte in the keyboard's code page.
    if (m.message == WM_IME_CHAR && (m.wparam & 0xFF00) != 0) {
        bytes[0] = char((m.wparam >> 8) & 0xFF); // lead byte first
        bytes[1] = char(m.wparam & 0xFF);
        length = 2;
        code_page = LayoutCodePage();
    } else {
        bytes[0] = char(m.wparam & 0xFF);
    }
    wchar_t wide[2];
    int count = MultiByteToWideChar(code_page != 0 ? code_page : CP_ACP, 0, bytes, length, wide, 2);
    for (int i = 0; i < count; i++)
        r_units[i] = char16_t(wide[i]);
    return count > 0 ? uint32_t(count) : 0;
}

// The reverse of EncodeUnits: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Without a
// valid pair the first unit stands alone, and no units give 0.
uint32_t FirstCodePoint(const char16_t *units, uint32_t count) {
    if (count == 0)
        return 0;
    if (count == 2 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000)
        return 0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00);
    return units[0];
}

// Routes a typed character as key-down, key-up or both, as the event state's key transition asks.
// KeyDown and KeyUp share last_key, last_char and the two entry flags with it.
LRESULT Character(Message &m) {
    if (PutAside(m, 0))
        return 0;
    QKWindowsProcState &s = QKwindowsprocstate;
    uint32_t key = State().translated_key;
    // After a dead key the character in wParam is itself the key, because it is the composed
    // result and not one key of the keyboard.
    if (key == 0)
        key = s.dead_key_pending ? uint32_t(m.wparam) : m.display->translateKey(uint32_t(m.wparam), uint32_t(m.lparam));
    s.last_key = key;
    // A character typed with AltGr carries no modifiers.
    constexpr uint16_t kControlAlt = kQKModifierControl | kQKModifierAlt;
    if ((QKmodifierstate & kControlAlt) == kControlAlt)
        QKmodifierstate = 0;
    char16_t units[2];
    uint32_t count = CharacterUnits(m, units);
    uint32_t cp = FirstCodePoint(units, count);
    // Kept for the key-up. A control character is stored as 0, so its key-up has empty text.
    s.last_char = IsControlCharacter(cp) ? 0 : cp;
    // A printable character replaces the translated key. Up to 0xFF it is used directly, so 0xE9
    // stays 0xE9; above that bit 24 is added, so 0x20AC becomes 0x010020AC.
    if (count != 0 && !IsControlCharacter(cp))
        key = cp > 0xFF ? cp | (1u << 24) : cp;
    if (!IsDebuggerWindow(m)) {
        QKStringRef text = MakeText(units, count);
        bool down = State().key_transition == kQKKeyTransitionDown;
        bool up = State().key_transition == kQKKeyTransitionUp;
        for (uint32_t repeat = LOWORD(m.lparam); repeat != 0;) {
            repeat--;
            // A composed character gets both its down and its up here, whatever the transition
            // says, since KeyUp drops the dead key's own release.
            if (down || s.dead_key_pending || s.alt_code_entry) {
                if (key == '+' && QKmodifierstate == kQKModifierAlt) {
                    // The system's Alt+hexadecimal entry takes the keys until its character.
                    s.alt_code_entry = true;
                    QKValueRelease(text);
                    // Leaving here skips the reset at the end, so KeyDown and KeyUp stay silent
                    // until the finished character arrives.
                    return Default(m);
                }
                s.alt_code_entry = false;
                // An Alt character nobody took goes to the system, which looks for a menu with
                // that letter. The text is released first, as on each way out.
                if (!m.routes.routeKeyDown(&m.record, text, key) && m.message == WM_SYSCHAR) {
                    QKValueRelease(text);
                    return Default(m);
                }
            }
            if (up || s.dead_key_pending)
                m.routes.routeKeyUp(&m.record, text, key);
        }
        QKValueRelease(text);
        Delivered();
    }
    s.alt_code_entry = false;
    return 0;
}

// ---------------------------------------------------------------------------------------
// The mouse.

uint16_t ButtonOf(UINT message) {
    // Relies on the system numbering the messages left, right, middle, with down, up and
    // double-click together. The engine's numbers are 1 left, 2 middle and 3 right. Callers must
    // pass one of the nine button messages.
    if (message <= WM_LBUTTONDBLCLK)
        return 1;
    if (message <= WM_RBUTTONDBLCLK)
        return 3;
    return 2;
}

// The limit itself is outside: with a distance of 4 a difference of 3 is within and 4 is not.
bool Within(int a, int b, int distance) {
    return std::abs(a - b) < distance;
}

// Updates the capture and the button state first, then routes the press or release. A double-click
// sets double_press, which makes the following release a double one.
LRESULT MouseButton(Message &m) {
    QKWindowsProcState &s = QKwindowsprocstate;
    uint16_t button = ButtonOf(m.message);
    // Button 3 gives 1 << 2 = 4 in the button state.
    uint16_t bit = uint16_t(1u << (button - 1));
    bool release = m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP;
    bool grabbed = m.display->isPointerGrabbed();
    if (release) {
        // A replayed release leaves the capture alone, since it describes an earlier moment.
        // During a grab the capture belongs to the grab.
        if (Live() && !grabbed) {
            // This sends WM_CAPTURECHANGED at once, so CaptureLost runs before the next line.
            ReleaseCapture();
            s.capture_window = nullptr;
        }
        // The button state changes before the message can be put aside, so code that polls it sees
        // the present state. A replay sets the same bit again without harm.
        QKbuttonstate &= uint16_t(~bit);
        s.capture_button = 0;
    } else {
        if (Live() && !grabbed) {
            SetCapture(m.window);
            s.capture_window = m.window;
            s.capture_button = button;
        }
        QKbuttonstate |= bit;
        if (m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDBLCLK)
            s.double_press = true;
    }
    if (PutAside(m, 0))
        return 0;
    if (IsDebuggerWindow(m)) {
        Delivered();
        return 0;
    }
    if (!release && s.double_press) {
        m.routes.doubleDownInWindow(&m.record, button);
    } else if (!release) {
        // The system reports the third press of a quick series as a plain one. It is a triple
        // click when it follows the double release within the interval and lies near the earlier
        // click. The test must stand before setClickLoc, which overwrites that location.
        s.triple_click = s.double_released && QKeventtime - s.double_release_time < QKdoubleclickinterval &&
                         Within(m.point.x, QKclickloc.x, QKdoubleclickdelta) &&
                         Within(m.point.y, QKclickloc.y, QKdoubleclickdelta);
        // Used up by this press, so a fourth one does not count as another triple click.
        s.double_released = false;
        m.display->setClickLoc(QKmousestack, m.point);
        s.drag_started = false;
        // The position is routed ahead of the press, so that the press acts on what is under the
        // mouse now.
        m.routes.routeMouseMoveInWindow(&m.record, m.point.x, m.point.y);
        m.routes.mouseDownInWindow(&m.record, button);
    } else if (s.double_press) {
        // Ends the double-click and starts the time in which a further press makes it a triple
        // one.
        s.double_press = false;
        s.double_released = true;
        s.double_release_time = QKeventtime;
        m.routes.doubleUpInWindow(&m.record, button);
    } else {
        m.routes.mouseUpInWindow(&m.record, button);
    }
    Delivered();
    return 0;
}

// Both mouse moves; false when the move was put aside (the caller returns 0 then).
bool MouseMove(Message &m) {
    // The system also sends moves when the pointer has not moved; these are not routed. The true
    // answer lets a caption move go on to the system.
    if (m.point.x == QKmouseloc.x && m.point.y == QKmouseloc.y)
        return true;
    // While a drag is over the window the drop target's positions move the mouse. Wine also
    // sends the window its own moves when another process drags over it, at where the pointer
    // is now, ahead of the drag's: routed, they would have the controls hear a leave and an
    // enter the drag never made.
    if (m.routes.isDragOver())
        return true;
    m.display->setMouseLoc(m.previous, m.point);
    if (PutAside(m, 0))
        return false;
    bool client = m.message == WM_MOUSEMOVE;
    if (client)
        m.display->setMouseLoc(m.routes.findStackByWindow(m.window), m.point);
    if (IsDebuggerWindow(m))
        return true;
    // The mouse went from one stack straight to another, so the first one hears the leave before
    // the new one hears the move.
    if (m.previous != nullptr && m.previous != QKmousestack)
        m.routes.mouseLeave(m.previous);
    if (client) {
        // Copied before the move is routed, so the drag test measures from the click as it was
        // when the move arrived.
        QKPoint click = QKclickloc;
        m.routes.routeMouseMoveInWindow(&m.record, m.point.x, m.point.y);
        QKWindowsProcState &s = QKwindowsprocstate;
        // A drag needs a press that took the capture and a button still down. Moving far enough on
        // one axis is sufficient: with a delta of 4, from 100 to 103 is no drag and to 104 is one.
        if (s.capture_window != nullptr && QKbuttonstate != 0 && !s.drag_started &&
            (!Within(m.point.x, click.x, QKdragdelta) || !Within(m.point.y, click.y, QKdragdelta))) {
            // Set before dragStart, so that moves arriving while it runs do not start a second
            // drag.
            s.drag_started = true;
            m.routes.dragStart(&m.record);
        }
    } else if (QKmousestack != nullptr) {
        // The pointer is on the border or caption, which for the stack's contents means it has
        // left.
        m.routes.mouseLeave(QKmousestack);
    }
    Handled();
    return true;
}

// Turns the wheel into one key-down on the target object, whatever the distance turned; no key-up
// follows.
void Wheel(Message &m) {
    if (QKmousestack == nullptr)
        return;
    QKObject *target = m.routes.getWheelTarget(QKmousestack);
    if (target == nullptr)
        return;
    // The distance is the signed upper half of wParam, so the sign of the low 32 bits is its sign:
    // -120 is 0xFF88 there and makes the whole value negative.
    bool negative = int32_t(m.wparam) < 0;
    uint32_t code = m.message == WM_MOUSEWHEEL ? (negative ? 0xFF1C : 0xFF1D) : (negative ? 0xFF1E : 0xFF1F);
    m.routes.objectKeyDown(target, kQKEmptyString, code);
}

// Another window took the capture during a grab, so the grab is ended as if cancelled: a pressed
// button is released, Escape is sent and the mouse leaves the stack. Without a grab only the
// remembered window is cleared, as happens after the ReleaseCapture in MouseButton.
void CaptureLost(Message &m) {
    QKWindowsProcState &s = QKwindowsprocstate;
    if (Live() && m.display->isPointerGrabbed()) {
        if (QKStack *stack = m.routes.findStackByWindow(m.window)) {
            if (s.capture_button != 0)
                m.routes.stackMouseUp(stack, s.capture_button);
            CancelKeys(m.routes, &m.record, stack);
            m.routes.mouseLeave(stack);
        }
        m.display->setPointerGrabbed(false);
        Handled();
    }
    s.capture_window = nullptr;
}

void CancelMode(Message &m) {
    if (!m.display->isPointerGrabbed())
        return;
    CancelKeys(m.routes, &m.record, nullptr);
    m.display->setPointerGrabbed(false);
    // A place outside any window; the controls see the mouse leave, and the next real move differs
    // from the stored location and is not skipped.
    QKmouseloc = QKPoint{-1, -1};
    m.routes.routeMouseMoveInWindow(&m.record, -1, -1);
    Handled();
}

LRESULT SetCursorMessage(Message &m) {
    // Over the border or caption the system chooses the cursor, such as the sizing arrows. During
    // a grab the engine's cursor applies there too.
    if (Live() && !m.display->isPointerGrabbed() && LOWORD(m.lparam) != HTCLIENT)
        return Default(m);
    QKStack *stack = m.routes.findStackByWindow(m.window);
    QKmousestack = stack;
    if (stack != nullptr) {
        m.routes.resetCursor(stack);
        // The window gets no message when the pointer leaves it for another program's window, so a
        // timer checks for that.
        m.display->startPointerLeaveTimer();
    }
    // The stack under the mouse is already overwritten, so the change is seen against the one
    // noted on entry. The trace stack gets neither the leave nor the enter.
    if (stack != m.previous) {
        QKStack *trace = m.routes.getTraceStack();
        if (m.previous != nullptr && m.previous != trace)
            m.routes.mouseLeave(m.previous);
        if (stack != nullptr && stack != trace)
            m.routes.mouseEnter(stack);
    }
    return 0;
}

// While the pointer stays inside, the one-shot timer is started again. Once it is outside, the
// stack hears the leave and the watch rests until the next cursor message. During a mouse grab
// nothing is sent and the timer is not restarted.
void PointerLeaveCheck(Message &m) {
    QKStack *stack = QKmousestack;
    if (stack != nullptr && !m.routes.hasMouseGrab()) {
        QKRectangle view = m.display->logicalToScreenRect(m.routes.getViewRect(stack));
        POINT cursor;
        // The right and bottom edges are outside: for x = 10 and a width of 100, 109 is inside and
        // 110 is not. A cursor position that cannot be read counts as outside.
        bool inside = GetCursorPos(&cursor) && cursor.x >= view.x && cursor.y >= view.y &&
                      cursor.x < view.x + view.width && cursor.y < view.y + view.height;
        if (inside)
            m.display->startPointerLeaveTimer();
        else if (stack != m.routes.getTraceStack())
            m.routes.mouseLeave(stack);
    }
    Handled();
}

// ---------------------------------------------------------------------------------------
// Activation and window order.

bool IsVisibleWindow(HWND window) {
    return window != nullptr && IsWindowVisible(window);
}

// Shows the palettes (mode 4) as active or inactive along with the application, or hides and shows
// them when QKhidepalettes is set. Without an open stack of a lower mode they are left alone.
void SetPalettesActive(QKWindowsRoutes &routes, bool deactivated) {
    // Set before the captions are changed: the WM_NCACTIVATE case reads it and would otherwise
    // turn a palette's inactive caption back to active.
    routes.setApplicationActive(!deactivated);
    bool below_palettes = false;
    for (QKStack *stack = routes.firstOpenStack(); stack != nullptr; stack = routes.nextOpenStack(stack))
        if (routes.getMode(stack) < 4)
            below_palettes = true;
    if (!below_palettes)
        return;
    QKStack *stack = routes.firstOpenStack();
    while (stack != nullptr) {
        HWND window = routes.getWindow(stack);
        if (routes.getMode(stack) != 4 || window == nullptr) {
            stack = routes.nextOpenStack(stack);
            continue;
        }
        if (!QKhidepalettes) {
            PostMessageW(window, WM_NCACTIVATE, deactivated ? 0 : 1, 0);
            stack = routes.nextOpenStack(stack);
            continue;
        }
        // ShowWindow sends messages at once, and what they run can open or close stacks. If the
        // mark has changed, the stack in hand may be gone, so the walk starts again from the first
        // one.
        uint32_t mark = routes.getStackListChangeMark();
        ShowWindow(window, deactivated ? SW_HIDE : SW_SHOWNA);
        PostMessageW(window, WM_NCACTIVATE, 1, 0);
        if (routes.getStackListChangeMark() != mark) {
            routes.setApplicationActive(!deactivated);
            stack = routes.firstOpenStack();
        } else {
            stack = routes.nextOpenStack(stack);
        }
    }
}

// Acts only when the backdrop is in use and set to hide with the application. Testing its present
// visibility keeps a repeated call from doing anything.
void BackdropOnActivation(QKWindowsDisplay *display, bool activated) {
    HWND backdrop = display->getBackdropWindow();
    if (!QKhidebackdrop || !display->isBackdropShown() || backdrop == nullptr)
        return;
    if (!activated && IsWindowVisible(backdrop))
        ShowWindow(backdrop, SW_HIDE);
    else if (activated && !IsWindowVisible(backdrop))
        SetWindowPos(backdrop, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
}

void ActivateApplication(Message &m) {
    QKWindowsProcState &s = QKwindowsprocstate;
    bool activated = m.wparam != 0;
    // The system sends this message to each top-level window of the application; this test lets
    // one change give a single suspend or resume.
    if (activated == s.application_active)
        return;
    SetPalettesActive(m.routes, !activated);
    BackdropOnActivation(m.display, activated);
    QKNameRef name = activated ? QKN_resume : QKN_suspend;
    if (QKObject *card = m.routes.getDefaultCard(); card != nullptr && name != nullptr)
        card->message(name, nullptr, false, true, false);
    s.application_active = activated;
    if (m.display->isTaskBarHidden()) {
        if (!activated) {
            m.display->showTaskBar();
            // Marked as hidden again although it is now showing, so that the next activation knows
            // to hide it.
            m.display->setTaskBarHidden(true);
        } else {
            // Cleared first, so that hideTaskBar starts from a bar that counts as shown.
            m.display->setTaskBarHidden(false);
            m.display->hideTaskBar();
        }
    }
}

// A window the ordering walks: an open, not iconic stack's visible window that is not
// top-most; none otherwise.
HWND OrderedWindow(QKWindowsRoutes &routes, QKStack *stack) {
    HWND window = routes.getWindow(stack);
    if (routes.isIconic(stack) || !IsVisibleWindow(window) || (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST))
        return nullptr;
    return window;
}

// The engine keeps its stack windows in the order of the open-stack list, and the backdrop
// behind them.
void OrderWindows(Message &m) {
    // The system applies this structure after the message returns, so changing its flags changes
    // what happens to the window.
    WINDOWPOS *request = reinterpret_cast<WINDOWPOS *>(m.lparam);
    QKStack *own = m.routes.findStackByWindow(m.window);
    if (request == nullptr || own == nullptr || (m.routes.getDecorations(own) & 0x100) != 0)
        return;
    UINT flags = request->flags;
    // A request that neither reorders nor activates, or that hides the window, needs no ordering.
    if (((flags & SWP_NOZORDER) && (flags & SWP_NOACTIVATE)) || (flags & SWP_HIDEWINDOW))
        return;
    bool activating = (flags & SWP_NOACTIVATE) == 0;
    HWND after = (flags & SWP_NOZORDER) ? nullptr : request->hwndInsertAfter;
    if (activating) {
        // Activation moves the stack in the open-stack list first, and the windows are then placed
        // from the top in the list's new order.
        m.routes.topStack(own);
        after = HWND_TOP;
    }
    constexpr UINT kPlace = SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER;
    // Each SetWindowPos below can send WM_WINDOWPOSCHANGING again; without this flag the ordering
    // would call itself.
    s_ordering = true;
    QKStack *stack = m.routes.firstOpenStack();
    // Walks the stacks listed ahead of this one. When activating it places them; otherwise it only
    // finds the last window in front, which this one must follow. For the list A, own, C, after
    // ends as A's window.
    for (; stack != nullptr && stack != own; stack = m.routes.nextOpenStack(stack)) {
        HWND window = OrderedWindow(m.routes, stack);
        if (window == nullptr)
            continue;
        if (activating)
            SetWindowPos(window, after, 0, 0, 0, 0, kPlace | SWP_NOACTIVATE);
        after = window;
    }
    HWND backdrop = m.display->getBackdropWindow();
    if (m.window != backdrop && (m.display->isBackdropShown() || QKraisewindows)) {
        // Goes on from this stack, where the first walk stopped, and chains it and the later ones
        // behind one another. After A come own and C, then the backdrop.
        for (; stack != nullptr; stack = m.routes.nextOpenStack(stack)) {
            HWND window = OrderedWindow(m.routes, stack);
            if (window == nullptr)
                continue;
            // Only the stack's own window may take the activation, and only if the request asked
            // for it.
            UINT activate = stack == own ? (flags & SWP_NOACTIVATE) : SWP_NOACTIVATE;
            SetWindowPos(window, after, 0, 0, 0, 0, kPlace | activate);
            after = window;
        }
        if (IsVisibleWindow(backdrop))
            SetWindowPos(backdrop, after, 0, 0, 0, 0, kPlace | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        // The order and the activation are done by now, so they are taken out of the request; a
        // move, a size change or a show in it still takes place.
        request->flags |= SWP_NOZORDER | SWP_NOACTIVATE;
    } else {
        SetWindowPos(m.window, after, 0, 0, 0, 0, kPlace | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        // The window is already in its place, but the activation is left for the system to carry
        // out with the request.
        request->flags |= SWP_NOZORDER;
    }
    s_ordering = false;
}

void SizeChanged(Message &m) {
    QKStack *stack = m.routes.findStackByWindow(m.window);
    if (stack == nullptr)
        return;
    if (m.wparam == SIZE_MINIMIZED) {
        m.routes.iconify(stack);
    } else if (m.routes.isIconic(stack)) {
        m.routes.raisePalettes(stack);
        m.routes.configureView(stack, true);
        m.routes.uniconify(stack);
        // Changes neither place nor order, but without SWP_NOACTIVATE it activates the window,
        // which also sends it through OrderWindows.
        SetWindowPos(m.window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
    } else {
        m.routes.configureView(stack, true);
    }
    Handled();
}

// ---------------------------------------------------------------------------------------
// Input methods.

// The composition or result string of the input context (its byte length first).
QKStringRef CompositionText(HIMC context, DWORD which) {
    LONG bytes = ImmGetCompositionStringW(context, which, nullptr, 0);
    if (bytes <= 0)
        return QKValueRetain(kQKEmptyString);
    // The length is in bytes, two to a unit: 6 bytes are 3 units. The text takes its length from
    // the second read, which may return less or fail.
    uint32_t count = uint32_t(bytes) / 2;
    wchar_t *buffer;
    if (!QKMemoryNewArray(count + 1, sizeof(wchar_t), buffer))
        return QKValueRetain(kQKEmptyString);
    LONG got = ImmGetCompositionStringW(context, which, buffer, count * sizeof(wchar_t));
    QKStringRef text = MakeText(reinterpret_cast<char16_t *>(buffer), got > 0 ? uint32_t(got) / 2 : 0);
    QKMemoryDeleteArray(buffer);
    return text;
}

// Types the input method's text into the focused field. When inline input is off, the default
// procedure shows the system's own composition window instead.
LRESULT Composition(Message &m) {
    if (!QKallowinlineinput)
        return Default(m);
    HIMC context = m.routes.hasFocusedField() ? ImmGetContext(m.window) : nullptr;
    if (context == nullptr)
        return 0;
    LONG cursor = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
    // The cursor is counted in units in the low 16 bits and passed on doubled, so position 3
    // becomes 6.
    m.routes.fieldSetCompositionCursor(2 * uint32_t(cursor & 0xFFFF));
    // One message can carry a finished text and the start of the next. The finished text must go
    // in first and end its composition before the new one begins.
    if (m.lparam & GCS_RESULTSTR) {
        m.routes.fieldStopComposition();
        QKStringRef text = CompositionText(context, GCS_RESULTSTR);
        m.routes.fieldTypeText(text);
        QKValueRelease(text);
    }
    if (m.lparam & GCS_COMPSTR) {
        m.routes.fieldStartComposition();
        QKStringRef text = CompositionText(context, GCS_COMPSTR);
        m.routes.fieldTypeText(text);
        QKValueRelease(text);
    }
    ImmReleaseContext(m.window, context);
    return 0;
}

void ImeNotify(Message &m) {
    if (m.wparam == IMN_OPENCANDIDATE) {
        HIMC context = ImmGetContext(m.window);
        if (context == nullptr)
            return;
        if ((ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY) & IME_PROP_AT_CARET) && m.routes.hasFocusedField()) {
            // The input method can have up to four candidate windows, and all are placed below the
            // composition. A rectangle at y = 100 with a height of 20 puts them at 152.
            for (DWORD index = 0; index < 4; index++) {
                QKRectangle rect = m.routes.fieldGetCompositionRect();
                LONG y = rect.y + rect.height + 32;
                CANDIDATEFORM form = {index, CFS_CANDIDATEPOS, {rect.x, y}, {rect.x, y, 1, 1}};
                ImmSetCandidateWindow(context, &form);
            }
        }
        ImmReleaseContext(m.window, context);
    } else if (m.wparam == IMN_SETOPENSTATUS) {
        HIMC context = ImmGetContext(m.window);
        if (context == nullptr)
            return;
        // Returns the composition window to the system's default position when the input method is
        // switched on or off.
        COMPOSITIONFORM form = {CFS_DEFAULT, {0, 0}, {0, 0, 0, 0}};
        ImmSetCompositionWindow(context, &form);
        ImmReleaseContext(m.window, context);
    }
}

// ---------------------------------------------------------------------------------------
// The message table.

LRESULT Dispatch(Message &m) {
    switch (m.message) {
    case WM_MOVE:
        m.routes.windowMoved(&m.record);
        Handled();
        return 0;
    case WM_SIZE:
        SizeChanged(m);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (PutAside(m, 0) || IsDebuggerWindow(m))
            return 0;
        if (m.message == WM_SETFOCUS)
            m.routes.focusWindow(&m.record);
        else
            m.routes.unfocusWindow(&m.record);
        Handled();
        return 0;
    case WM_PAINT:
        if (QKStack *stack = m.routes.findStackByWindow(m.window))
            m.routes.paintWindow(stack);
        else
            ValidateRect(m.window, nullptr); // else the system asks again and again
        return 0;
    case WM_CLOSE:
        m.routes.closeWindow(&m.record);
        Handled();
        return 0;
    case WM_ERASEBKGND:
        // The background is not filled; painting the stack covers it, and a fill beforehand would
        // flicker.
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        // Each top-level window receives this message, so the hidden window alone answers it and
        // the theme is reloaded once.
        if (m.window == m.display->getHiddenWindow() && m.routes.getThemeKind() == 6) {
            m.routes.reloadTheme();
            m.routes.redrawAllStacks();
        }
        return 0;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
        if (m.window == m.display->getHiddenWindow())
            m.display->settingsChanged(true);
        return 0;
    case WM_ACTIVATEAPP:
        ActivateApplication(m);
        return 0;
    case WM_CANCELMODE:
        CancelMode(m);
        return 0;
    case WM_SETCURSOR:
        return SetCursorMessage(m);
    case WM_GETMINMAXINFO:
        if (QKStack *stack = m.routes.findStackByWindow(m.window))
            m.routes.getMinMaxInfo(stack, reinterpret_cast<MINMAXINFO *>(m.lparam));
        return 0;
    case WM_WINDOWPOSCHANGING:
        if (!s_ordering)
            OrderWindows(m);
        return 0;
    case WM_COPYDATA:
        return QKWindowsReceiveHandOver(reinterpret_cast<const COPYDATASTRUCT *>(m.lparam));
    case WM_INPUTLANGCHANGE:
        m.display->readKeyboardLayout(reinterpret_cast<HKL>(m.lparam));
        return 0;
    case WM_NCACTIVATE:
        if (QKactivatepalettes && m.wparam == 0 && m.routes.getApplicationActive()) {
            QKStack *stack = m.routes.findStackByWindow(m.window);
            if (stack != nullptr && m.routes.getMode(stack) == 4)
                m.wparam = 1; // palettes keep an active caption while the application is active
        }
        return Default(m);
    case WM_NCMOUSEMOVE:
        // A move that was put aside must not reach the system now.
        if (!MouseMove(m))
            return 0;
        return Default(m);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return KeyDown(m);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return KeyUp(m);
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_IME_CHAR:
        return Character(m);
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        // Read by KeyUp and Character, and cleared by the next key-down.
        QKwindowsprocstate.dead_key_pending = true;
        return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        // Answering 0 keeps the system's composition window closed while the field shows the text
        // itself.
        return QKallowinlineinput ? 0 : Default(m);
    case WM_IME_COMPOSITION:
        return Composition(m);
    case WM_MOUSEMOVE:
        MouseMove(m);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return MouseButton(m);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        Wheel(m);
        return 0;
    case WM_CAPTURECHANGED:
        CaptureLost(m);
        return 0;
    case WM_POWERBROADCAST:
        // Done for any power event, since the machine may have slept and the clock's base may no
        // longer fit.
        QKSystemReanchorClock();
        return 1;
    case WM_IME_NOTIFY:
        ImeNotify(m);
        // The default procedure still has to see the notification, as it passes it to the input
        // method's own window.
        return Default(m);
    case WM_PALETTECHANGED:
        // wParam is the window that changed the palette. If it is one of the engine's stacks
        // nothing is redrawn, which also keeps a window from answering its own change.
        if (m.routes.findStackByWindow(reinterpret_cast<HWND>(m.wparam)) == nullptr)
            if (QKStack *stack = m.routes.findStackByWindow(m.window))
                m.routes.dirtyAll(stack);
        return 0;
    case kQKMediaNotifyMessage:
        if (m.wparam == 1) { // the command finished successfully
            m.routes.playerNotify(uint32_t(m.lparam));
            Handled();
        }
        return 0;
    case kQKWakeMessage:
        // A socket's notification, or another thread's wake-up (no socket has handle 0).
        m.routes.socketNotify(uintptr_t(m.wparam), LOWORD(m.lparam), HIWORD(m.lparam));
        Handled();
        return 0;
    case kQKStatusIconMessage:
        m.display->handleStatusIconMessage(m.window, m.wparam, m.lparam);
        return 0;
    case kQKPointerLeaveMessage:
        PointerLeaveCheck(m);
        return 0;
    default:
        return Default(m);
    }
}

} // namespace

LRESULT CALLBACK QKWindowsWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    if (display == nullptr)
        return IsWindowUnicode(window) ? DefWindowProcW(window, message, wparam, lparam)
                                       : DefWindowProcA(window, message, wparam, lparam);
    // The halves are read as signed, because a position left of or above the origin is negative:
    // 0xFFF6 is -10.
    QKPoint raw = {int16_t(LOWORD(lparam)), int16_t(HIWORD(lparam))};
    // The stack under the mouse is noted here, before a handler can change it, so that leaves go
    // to the right stack.
    Message m = {display, QKWindowsGetRoutes(), window, message, wparam, lparam,
                 display->screenToLogicalPoint(raw), QKmousestack, QKWindowRecord{0, window}};
    return Dispatch(m);
}

// ---------------------------------------------------------------------------------------
// The pointer-leave timer.

void QKWindowsDisplay::startPointerLeaveTimer() {
    // Cursor messages come with nearly every move; while a timer is pending they start no other.
    if (s_leave_timer != 0)
        return;
    // Set before the timer starts, so that the callback finds its window.
    s_leave_target = m_hidden_window;
    // Fires once after 500 ms, give or take 100. A failure returns 0, which reads as no timer, so
    // the next call tries again.
    s_leave_timer = timeSetEvent(500, 100, PointerLeaveFired, 0, TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
}

void QKWindowsDisplay::stopPointerLeaveTimer() {
    // Reads and clears the id in one step, so a timer whose callback has already cleared it is not
    // killed again.
    UINT id = s_leave_timer.exchange(0);
    if (id != 0)
        timeKillEvent(id);
    s_leave_target = nullptr;
}

bool QKWindowsDisplay::pointerLeaveTimerPending() const {
    return s_leave_timer != 0;
}
