// The backdrop: a window behind the stacks over the first monitor's work area, in a colour or
// tiled with a pattern; and the task bar, which the backdrop may hide.
#include "platform/windows/display/windows_display.h"

#include <algorithm>

#include "graphics/gfx/context.h"
#include "images/image_bitmap.h"
#include "objects/object.h"
#include "objects/object_list.h"
#include "objects/pattern_list.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/window_routes.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_globals.h"

namespace {

// The table entry of a cursor number; the script's "arrow" (29) is entry 1.
QKCursorRef CursorOfNumber(uint32_t number) {
    if (number == 29)
        number = 1;
    // A number past the end of the table gives null instead of reading outside it.
    return number < kQKCursorTableSize ? QKcursors[number] : nullptr;
}

bool SameColor(const QKColor &a, const QKColor &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The viewport is the whole monitor, the work area what the system leaves beside its bars. With no
// display listed the answer is the screen's size from the origin, so callers get a rectangle
// either way.
QKRectangle FirstMonitor(QKDisplay &display, bool viewport) {
    const QKDisplayInfo *displays = nullptr;
    if (display.getDisplays(displays, false) == 0)
        return QKRectangle{0, 0, display.getScreenWidth(), display.getScreenHeight()};
    return viewport ? displays[0].viewport : displays[0].workarea;
}

// Brings the top stack's window (else the first open stack's visible one) to the front.
void ActivateStacks() {
    QKWindowsRoutes &routes = QKWindowsGetRoutes();
    HWND window = QKtopstack != nullptr ? routes.getWindow(QKtopstack) : nullptr;
    if (window == nullptr || !IsWindowVisible(window)) {
        // A top stack whose window is hidden is dropped here; the walk then stops at the first
        // visible window, and if there is none nothing is activated.
        window = nullptr;
        for (QKStack *s = routes.firstOpenStack(); s != nullptr && window == nullptr; s = routes.nextOpenStack(s)) {
            HWND w = routes.getWindow(s);
            if (w != nullptr && IsWindowVisible(w))
                window = w;
        }
    }
    if (window != nullptr)
        SetActiveWindow(window);
}

void SendButton(QKNameRef name, uint16_t button) {
    QKObject *card = QKWindowsGetRoutes().getDefaultCard();
    if (card != nullptr && name != nullptr)
        card->messageWithNumber(name, button);
}

} // namespace

LRESULT CALLBACK QKWindowsBackdropProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    if (display == nullptr)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_ERASEBKGND:
        display->paintBackdrop();
        // A nonzero result tells Windows that the background is already erased, so it does not
        // fill over the painting. The backdrop is drawn on this message, which is why the other
        // methods invalidate with erase set to TRUE.
        return 1;
    case WM_SETCURSOR: {
        // The first match wins: the watch cursor, then the cursor that is set, then the default
        // one while the cursor is locked, then table entry 8.
        QKCursorRef cursor;
        if (QKwatchcursor)
            cursor = QKcursors[14];
        else if (QKcursorimage != 0)
            cursor = CursorOfNumber(QKcursorimage);
        else if (QKlockcursor && QKdefaultcursorimage != 0)
            cursor = CursorOfNumber(QKdefaultcursorimage);
        else
            cursor = QKcursors[8];
        display->setCursor(nullptr, cursor);
        // TRUE ends the handling; the default procedure would put the class cursor over this one.
        return TRUE;
    }
    case WM_WINDOWPOSCHANGING:
        // The stacks' window procedure sees the position change first and its result is dropped:
        // the message still goes on to the default procedure with the same WINDOWPOS.
        QKWindowsWindowProc(window, message, wparam, lparam);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // Done before the message is sent, so that the card's handler runs with a stack window
        // active when there is a visible one.
        ActivateStacks();
        SendButton(QKN_mouseDownInBackdrop, message == WM_LBUTTONDOWN ? 1 : 2);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        SendButton(QKN_mouseUpInBackdrop, message == WM_LBUTTONUP ? 1 : 2);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// ---------------------------------------------------------------------------------------
// The backdrop.

void QKWindowsDisplay::showBackdrop(uint32_t request) {
    // Two independent requests, 0 and 1, share one window, and a repeat of one already held is
    // ignored. A new request destroys and rebuilds the window, so the monitor's rectangle is read
    // afresh.
    if (request > 1 || m_backdrop_requests[request] != 0)
        return;
    m_backdrop_requests[request] = 1;
    if (m_backdrop_window != nullptr)
        DestroyWindow(m_backdrop_window);
    m_backdrop_window = nullptr;
    if (!createBackdropWindow()) {
        // The request is withdrawn so that a later call tries again instead of being taken for a
        // repeat.
        m_backdrop_requests[request] = 0;
        return;
    }
    InvalidateRect(m_backdrop_window, nullptr, TRUE);
    ShowWindow(m_backdrop_window, SW_SHOW);
}

void QKWindowsDisplay::hideBackdrop(uint32_t request) {
    if (request > 1)
        return;
    m_backdrop_requests[request] = 0;
    if (m_backdrop_window == nullptr)
        return;
    // With two slots, 1 - request is the other one. While that is held the window stays and is
    // redrawn; otherwise it is only hidden, and the next show replaces it.
    if (m_backdrop_requests[1 - request] != 0)
        InvalidateRect(m_backdrop_window, nullptr, TRUE);
    else
        ShowWindow(m_backdrop_window, SW_HIDE);
}

void QKWindowsDisplay::configureBackdrop(const QKColor &color, void *pattern, QKImageBitmap *image) {
    // Pattern and image are compared by address, not content; identical settings cost no repaint.
    if (SameColor(color, m_backdrop_color) && pattern == m_backdrop_pattern && image == m_backdrop_image)
        return;
    m_backdrop_color = color;
    QKDisplay::pixelFromColor(m_backdrop_color);
    m_backdrop_pattern = pattern;
    m_backdrop_image = image;
    if (isBackdropShown() && m_backdrop_window != nullptr)
        InvalidateRect(m_backdrop_window, nullptr, TRUE);
}

bool QKWindowsDisplay::createBackdropWindow() {
    QKRectangle rect = FirstMonitor(*this, false);
    if (isTaskBarHidden()) {
        setTaskBarVisible(true);
        rect = FirstMonitor(*this, true);
    }
    // A backdrop as tall as the whole monitor is made two rows shorter, 1080 becoming 1078; one
    // already cut short by a bar keeps its height.
    if (rect.height == FirstMonitor(*this, true).height && rect.height > 2)
        rect.height -= 2;
    // Kept relative to the window's own origin, since paintBackdrop clips it against the client
    // area; the monitor's position goes only into the screen rectangle.
    m_backdrop_rect = QKRectangle{0, 0, rect.width, rect.height};
    QKRectangle screen = logicalToScreenRect(rect);
    m_backdrop_window = CreateWindowExA(0, "QKBackdropWinClass", "", WS_POPUP, screen.x, screen.y, screen.width,
                                        screen.height, m_hidden_window, nullptr, GetModuleHandleW(nullptr), nullptr);
    return m_backdrop_window != nullptr;
}

namespace {

// The pattern tiled over the part from the backdrop's origin; false (nothing drawn) when its
// frame cannot be locked or the context made.
bool FillWithPattern(QKImageBitmap &part, QKPattern *pattern) {
    QKGfxImage *image = nullptr;
    QKPatternTransform t = {};
    bool locked = false;
    // Once this succeeds the unlock below must run, also when no context could be made.
    if (!QKPatternLock(pattern, QKPatternTransform{1, 0, 0, 1, 0, 0}, image, t, locked))
        return false;
    QKGfxContextRef context = nullptr;
    bool ok = QKGfxContextCreateWithPixels(part.width, part.height, part.stride, part.pixels, false, context);
    if (ok) {
        QKGfxContextSetFillPattern(context, image, QKGfxAffineTransform{t.a, t.b, t.c, t.d, t.tx, t.ty},
                                   QKPatternGetFilter(pattern));
        QKGfxContextBeginPath(context);
        QKGfxContextAddRectangle(context, {0, 0, float(part.width), float(part.height)});
        QKGfxContextFill(context);
        ok = QKGfxContextIsValid(context);
        QKGfxContextRelease(context);
    }
    QKPatternUnlock(locked, image);
    return ok;
}

} // namespace

// The colour fills the backdrop first, so that a pattern with transparent pixels (or one that
// cannot be drawn) shows it.
void QKWindowsDisplay::paintBackdrop() {
    if (m_backdrop_window == nullptr || m_destination_dc == nullptr)
        return;
    RECT client;
    if (!GetClientRect(m_backdrop_window, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height makes the section top-down, so row 0 of the bits is the top row, as the
    // offsets below assume.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(m_destination_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr)
        return;
    // Each channel is 16 bits wide and its high byte is kept: red 0xFFFF, green 0x8000 and blue 0
    // give 0xFFFF8000, with opaque alpha.
    uint32_t pixel = 0xFF000000u | uint32_t(m_backdrop_color.red >> 8) << 16 |
                     uint32_t(m_backdrop_color.green >> 8) << 8 | uint32_t(m_backdrop_color.blue >> 8);
    // The backdrop rectangle in the window's pixels, clipped to them: a bitmap over that part
    // of the section's rows.
    QKRectangle area = logicalToScreenRect(m_backdrop_rect);
    int64_t width = client.right, height = client.bottom;
    // The sums are 64-bit so that origin plus size cannot wrap. In a client 1920 wide, an area
    // that starts at -10 and is 2000 wide is cut to 0..1920.
    int64_t left = std::max<int64_t>(area.x, 0), top = std::max<int64_t>(area.y, 0);
    int64_t right = std::min<int64_t>(int64_t(area.x) + area.width, width);
    int64_t bottom = std::min<int64_t>(int64_t(area.y) + area.height, height);
    if (left < right && top < bottom) {
        // The part shares the section's memory: it starts top * width + left pixels in, and its
        // stride stays that of the full row, which has no padding at 32 bits a pixel.
        QKImageBitmap part = {uint32_t(right - left), uint32_t(bottom - top), uint32_t(width) * 4,
                              static_cast<uint32_t *>(bits) + size_t(top) * size_t(width) + size_t(left), false,
                              false};
        QKImageBitmapFill(&part, pixel);
        if (m_backdrop_pattern != nullptr)
            FillWithPattern(part, static_cast<QKPattern *>(m_backdrop_pattern));
    }
    GdiFlush();
    HGDIOBJ old = SelectObject(m_destination_dc, dib);
    if (HDC target = GetDC(m_backdrop_window)) {
        BitBlt(target, 0, 0, client.right, client.bottom, m_destination_dc, 0, 0, SRCCOPY);
        ReleaseDC(m_backdrop_window, target);
    }
    // The section must leave the device context before it is deleted, since GDI does not delete a
    // selected bitmap.
    SelectObject(m_destination_dc, old);
    DeleteObject(dib);
}

// ---------------------------------------------------------------------------------------
// The task bar.

void QKWindowsDisplay::setTaskBarVisible(bool visible) {
    UINT flags = visible ? SWP_SHOWWINDOW | SWP_NOACTIVATE : SWP_HIDEWINDOW | SWP_NOACTIVATE;
    if (HWND bar = FindWindowA("Shell_traywnd", nullptr))
        SetWindowPos(bar, nullptr, 0, 0, 0, 0, flags);
    if (QKplatformengine.system_version >= 0x600)
        if (HWND start = FindWindowA("Button", "Start")) {
            SetWindowPos(start, nullptr, 0, 0, 0, 0, flags);
            if (visible) {
                InvalidateRect(start, nullptr, TRUE);
                UpdateWindow(start);
            }
        }
    bool changed = false;
    // Showing or hiding the bar can change the work area, so the displays are read again and a
    // shown backdrop is fitted to the result without changing its stacking order or taking
    // activation.
    refreshDisplays(changed);
    if (changed && isBackdropShown() && m_backdrop_window != nullptr) {
        QKRectangle screen = logicalToScreenRect(FirstMonitor(*this, false));
        SetWindowPos(m_backdrop_window, nullptr, screen.x, screen.y, screen.width, screen.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The flag alone does not decide while the backdrop is shown: createBackdropWindow can bring the
// bar back with the flag still saying hidden, so the hiding is then done again.
void QKWindowsDisplay::hideTaskBar() {
    if (isTaskBarHidden() && !isBackdropShown())
        return;
    setTaskBarHidden(true);
    setTaskBarVisible(false);
}

// The mirror of hideTaskBar: it returns early only when the flag is clear and no backdrop is
// shown.
void QKWindowsDisplay::showTaskBar() {
    if (!isTaskBarHidden() && !isBackdropShown())
        return;
    setTaskBarHidden(false);
    setTaskBarVisible(true);
}
