// Native window management, the beep and area copies of the Windows display.
#include "platform/windows/display/windows_display.h"

#include <new>
#include <vector>

#include "foundation/bidi.h"
#include "objects/object_list.h"
#include "platform/windows/display/window_routes.h"
#include "runtime/globals.h"
#include "stacks/stack.h"

namespace {

bool IsWindow(QKWindowRef window) {
    return window != nullptr && window->handle != nullptr;
}

bool IsModalMode(uint32_t mode) {
    return mode == 5 || mode == 6;
}

// The stack chain over real stacks.
void *StackOwner(void *, void *stack) {
    return static_cast<QKStack *>(stack)->getOwner();
}
bool StackVisible(void *, void *stack) {
    return static_cast<QKStack *>(stack)->getFlag(kQKObjectFlagVisible);
}
bool StackHasWindow(void *, void *stack) {
    return QKWindowsGetRoutes().getWindow(static_cast<QKStack *>(stack)) != nullptr;
}
uint32_t StackMode(void *, void *stack) {
    return QKWindowsGetRoutes().getMode(static_cast<QKStack *>(stack));
}
bool StackIsTop(void *, void *stack) {
    return stack == QKtopstack;
}
const QKStackChainAccess kStackChain = {nullptr, StackOwner, StackVisible, StackHasWindow, StackMode, StackIsTop};

// The stack that takes the closing stack's place: its owner when that is visible with a
// window, else the first open stack whose chain of owners reaches one.
QKStack *FindReplacement(QKStack *stack) {
    QKWindowsRoutes &routes = QKWindowsGetRoutes();
    QKStack *owner = stack->getOwner();
    if (owner != nullptr && StackVisible(nullptr, owner) && routes.getWindow(owner) != nullptr)
        return owner;
    for (QKStack *s = routes.firstOpenStack(); s != nullptr; s = routes.nextOpenStack(s)) {
        if (s == stack)
            continue;
        if (void *found = QKStackChainReplacement(kStackChain, s))
            if (found != stack)
                return static_cast<QKStack *>(found);
    }
    return nullptr;
}

} // namespace

uint32_t QKWindowsRasterOperation(uint32_t function) {
    static const uint32_t kOperations[16] = {
        0x00000042, 0x008800C6, 0x00440328, 0x00CC0020, 0x00220326, 0x00AA0029, 0x00660046, 0x00EE0086,
        0x001100A6, 0x00990066, 0x00550009, 0x00DD0228, 0x00330008, 0x00BB0226, 0x007700E6, 0x00FF0062,
    };
    return function < 16 ? kOperations[function] : 0;
}

// ---------------------------------------------------------------------------------------
// Windows.

void QKWindowsDisplay::openWindow(QKWindowRef window, bool no_activate) {
    if (!IsWindow(window))
        return;
    QKWindowsRoutes &routes = QKWindowsGetRoutes();
    QKStack *stack = routes.findStackByWindow(window->handle);
    int show = SW_SHOW;
    if (no_activate)
        show = SW_SHOWNA;
    else if (stack != nullptr && routes.isIconic(stack))
        show = SW_SHOWMINIMIZED;
    else if (IsIconic(window->handle))
        show = SW_RESTORE;
    ShowWindow(window->handle, show);
    if (stack != nullptr && IsModalMode(routes.getMode(stack)) && QKstacks != nullptr)
        QKstacks->restackWindows(window, false);
}

void QKWindowsDisplay::restackWindows(QKWindowRef window) {
    if (!IsWindow(window))
        return;
    QKWindowsRoutes &routes = QKWindowsGetRoutes();
    QKStack *stack = routes.findStackByWindow(window->handle);
    if (stack != nullptr && IsModalMode(routes.getMode(stack))) {
        QKStack *replacement = FindReplacement(stack);
        if (QKstacks != nullptr)
            QKstacks->restackWindows(window, true);
        HWND other = replacement != nullptr ? routes.getWindow(replacement) : nullptr;
        if (other != nullptr && GetActiveWindow() == window->handle) {
            HWND before = GetWindow(window->handle, GW_HWNDPREV);
            HDWP positions = BeginDeferWindowPos(2);
            if (positions != nullptr)
                positions = DeferWindowPos(positions, window->handle, nullptr, 0, 0, 0, 0,
                                           SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
            if (positions != nullptr)
                positions = DeferWindowPos(positions, other, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                                           SWP_NOMOVE | SWP_NOSIZE);
            if (positions != nullptr && EndDeferWindowPos(positions))
                return;
        }
    }
    ShowWindow(window->handle, SW_HIDE);
}

void QKWindowsDisplay::destroyWindow(QKWindowRef &x_window) {
    if (x_window == nullptr)
        return;
    if (x_window->handle != nullptr)
        DestroyWindow(x_window->handle);
    delete x_window;
    x_window = nullptr;
}

QKWindowRef QKWindowsDisplay::windowFromId(uint32_t id) {
    QKWindowRecord *record = new (std::nothrow) QKWindowRecord;
    if (record != nullptr) {
        record->kind = 0;
        record->handle = reinterpret_cast<HWND>(uintptr_t(id));
    }
    return record;
}

void QKWindowsDisplay::raiseWindow(QKWindowRef window) {
    if (IsWindow(window))
        SetWindowPos(window->handle, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void QKWindowsDisplay::iconifyWindow(QKWindowRef window) {
    if (IsWindow(window))
        ShowWindow(window->handle, SW_MINIMIZE);
}

void QKWindowsDisplay::uniconifyWindow(QKWindowRef window) {
    if (IsWindow(window))
        ShowWindow(window->handle, SW_RESTORE);
}

void QKWindowsDisplay::setWindowTitle(QKWindowRef window, QKStringRef title) {
    if (!IsWindow(window))
        return;
    if (title == nullptr)
        title = kQKEmptyString;
    if (IsWindowUnicode(window->handle)) {
        uint32_t length = QKStringGetLength(title);
        std::vector<wchar_t> text;
        text.reserve(length + 2);
        if (QKStringResolveDirection(title, 0) == 1)
            text.push_back(L'\u202B');
        for (uint32_t i = 0; i < length; i++)
            text.push_back(wchar_t(QKStringGetCharAtIndex(title, i)));
        text.push_back(L'\0');
        SetWindowTextW(window->handle, text.data());
        return;
    }
    char *native = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(title, native, count))
        return;
    std::vector<char> text(native, native + count);
    text.push_back('\0');
    QKMemoryDeallocate(native);
    SetWindowTextA(window->handle, text.data());
}

void QKWindowsDisplay::setInputFocus(QKWindowRef window) {
    if (IsWindow(window))
        SetFocus(window->handle);
}

void QKWindowsDisplay::sync(QKWindowRef window) {
    GdiFlush();
}

// ---------------------------------------------------------------------------------------
// The beep.

void QKWindowsDisplay::beep() {
    QKStringRef sound = nullptr;
    char *native = nullptr;
    uint32_t count = 0;
    std::vector<char> text;
    if (getBeepSound(sound) && QKStringConvertToNative(sound, native, count)) {
        text.assign(native, native + count);
        QKMemoryDeallocate(native);
    }
    QKValueRelease(sound);
    text.push_back('\0');
    if (QKBeepUsesTone(text.data(), GetSystemMetrics(SM_REMOTESESSION) != 0))
        Beep(m_beep.pitch, m_beep.duration);
    else
        MessageBeep(0xFFFFFFFF);
}

void QKWindowsDisplay::getBeepProperty(uint32_t property, int32_t &r_value) {
    r_value = QKBeepGetProperty(m_beep, property);
}

void QKWindowsDisplay::setBeepProperty(uint32_t property, int32_t value) {
    QKBeepSetProperty(m_beep, property, value);
}

// ---------------------------------------------------------------------------------------
// Area copies.

void QKWindowsDisplay::copyArea(QKWindowRef source, QKWindowRef destination, int16_t source_x, int16_t source_y,
                                uint16_t width, uint16_t height, int16_t destination_x, int16_t destination_y,
                                uint32_t function) {
    if (source == nullptr || destination == nullptr || source->handle == nullptr || destination->handle == nullptr)
        return;
    if (source->handle == destination->handle && source->kind == 0 && destination->kind == 0) {
        RECT area = {source_x, source_y, source_x + width, source_y + height};
        int result = ScrollWindowEx(source->handle, destination_x - source_x, destination_y - source_y, &area,
                                    nullptr, nullptr, nullptr, m_scroll_invalidate ? SW_INVALIDATE : 0);
        if (result == COMPLEXREGION)
            processOneMessage();
        return;
    }
    HDC source_dc, destination_dc;
    HGDIOBJ old_source = nullptr, old_destination = nullptr;
    if (source->kind != 0) {
        source_dc = m_source_dc;
        old_source = SelectObject(source_dc, reinterpret_cast<HGDIOBJ>(source->handle));
    } else {
        source_dc = GetDC(source->handle);
    }
    if (destination->kind != 0) {
        destination_dc = m_destination_dc;
        old_destination = SelectObject(destination_dc, reinterpret_cast<HGDIOBJ>(destination->handle));
    } else {
        destination_dc = GetDC(destination->handle);
    }
    if (source_dc != nullptr && destination_dc != nullptr)
        BitBlt(destination_dc, destination_x, destination_y, width, height, source_dc, source_x, source_y,
               QKWindowsRasterOperation(function));
    if (source->kind != 0) {
        if (old_source != nullptr)
            SelectObject(source_dc, old_source);
    } else if (source_dc != nullptr) {
        ReleaseDC(source->handle, source_dc);
    }
    if (destination->kind != 0) {
        if (old_destination != nullptr)
            SelectObject(destination_dc, old_destination);
    } else if (destination_dc != nullptr) {
        ReleaseDC(destination->handle, destination_dc);
    }
}
