// Screen snapshots: of a window, of a rectangle, or of what the user selects with a rubber
// band over a transparent window laid over every monitor.
#include "platform/windows/display/windows_display.h"

#include "platform/services/engine_record.h"
#include "runtime/image_bitmap.h"

namespace {

// The selection in progress (process-wide: one snapshot at a time). Rectangles and points
// are screen pixels.
struct SnapshotState {
    // Taken with GetDC when a snapshot starts and set back to null once released, so DrawSelection
    // can tell whether there is anything to draw in.
    HDC source = nullptr;
    POINT source_origin = {0, 0}; // screen position of the source context's (0, 0)
    POINT window_origin = {0, 0}; // screen position of the selection window's client (0, 0)
    RECT selection = {0, 0, 0, 0};
    POINT anchor = {0, 0};
    bool selecting = false;
    bool done = false;
    bool cancelled = false;
};
// Shared by snapshot(), which resets it and waits on done, and by QKWindowsSnapshotProc, which
// fills in the selection while messages are dispatched.
SnapshotState s_snapshot;

typedef HRESULT(WINAPI *CompositionQuery)(BOOL *);

// The lookup is tried once for the process, and a failed one is remembered as a null query. The
// library stays loaded while query points into it and is freed only when it lacks the function.
bool CompositionEnabled() {
    if (QKplatformengine.system_version < 0x600)
        return false;
    static bool looked_up = false;
    static CompositionQuery query = nullptr;
    if (!looked_up) {
        looked_up = true;
        if (HMODULE library = LoadLibraryA("dwmapi.dll")) {
            query = reinterpret_cast<CompositionQuery>(
                reinterpret_cast<void *>(GetProcAddress(library, "DwmIsCompositionEnabled")));
            if (query == nullptr)
                FreeLibrary(library);
        }
    }
    BOOL enabled = FALSE;
    return query != nullptr && query(&enabled) == S_OK && enabled;
}

// The rubber band, drawn in the source context (drawing it twice erases it).
void DrawSelection() {
    if (s_snapshot.source == nullptr)
        return;
    const RECT &r = s_snapshot.selection;
    int x = s_snapshot.source_origin.x, y = s_snapshot.source_origin.y;
    // Rectangle takes coordinates of the context, so the context's screen position is subtracted
    // from the screen pixels of the selection.
    Rectangle(s_snapshot.source, r.left - x, r.top - y, r.right - x, r.bottom - y);
}

// The two halves of lparam are signed client coordinates, and the int16_t casts keep them so. With
// the window at x = -1920, a low word of 0xFFFE is -2 and gives screen x -1922, where an unsigned
// reading would give 63614.
POINT MessagePoint(LPARAM lparam) {
    return POINT{int(int16_t(LOWORD(lparam))) + s_snapshot.window_origin.x,
                 int(int16_t(HIWORD(lparam))) + s_snapshot.window_origin.y};
}

// Orders the corners whichever way the drag went: (300, 200) and (100, 250) give left 100, top
// 200, right 300, bottom 250. The same point twice gives an empty rectangle.
RECT Between(POINT a, POINT b) {
    return RECT{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
}

// A client rectangle starts at (0, 0), so its right and bottom are the width and height to add to
// the origin. On failure r_rect is left as it was.
bool ClientOnScreen(HWND window, RECT &r_rect) {
    RECT client;
    if (!GetClientRect(window, &client))
        return false;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    r_rect = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return true;
}

// Right and bottom are exclusive. The sums are made in int, so x 32000 with width 2000 gives 34000
// instead of wrapping in 16 bits.
RECT ToRect(const QKRectangle &r) {
    return RECT{r.x, r.y, r.x + int(r.width), r.y + int(r.height)};
}

} // namespace

// Runs inside the message loop of snapshot(). It draws the band in pairs: each draw must be erased
// with the same rectangle before the selection changes, or inverted lines stay on the screen.
LRESULT CALLBACK QKWindowsSnapshotProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETCURSOR:
        if (QKWindowsDisplay *display = QKWindowsGetDisplay())
            display->setCursor(nullptr, QKcursors[7]);
        // TRUE ends the cursor handling here, so the default procedure does not put the class
        // cursor back.
        return TRUE;
    case WM_KEYDOWN:
        if (wparam != VK_ESCAPE)
            break;
        // The band is on the screen only while selecting; a draw at another time would leave one
        // instead of erasing it.
        if (s_snapshot.selecting)
            DrawSelection();
        s_snapshot.selecting = false;
        s_snapshot.done = s_snapshot.cancelled = true;
        return 0;
    case WM_LBUTTONDOWN:
        s_snapshot.anchor = MessagePoint(lparam);
        s_snapshot.selection = Between(s_snapshot.anchor, s_snapshot.anchor);
        // This first draw is the one that the next move, the button release or Escape erases.
        DrawSelection();
        s_snapshot.selecting = true;
        return 0;
    case WM_MOUSEMOVE:
        if (!s_snapshot.selecting)
            break;
        // Erases the old band, which has to happen before the selection is overwritten.
        DrawSelection();
        s_snapshot.selection = Between(s_snapshot.anchor, MessagePoint(lparam));
        DrawSelection();
        return 0;
    case WM_LBUTTONUP: {
        if (!s_snapshot.selecting)
            break;
        DrawSelection();
        RECT &r = s_snapshot.selection;
        r = Between(s_snapshot.anchor, MessagePoint(lparam));
        // A click, not a drag: the window under the point is taken.
        if (r.right - r.left < 4 && r.bottom - r.top < 4) {
            // Both sides must be under 4 pixels: a 3 by 2 drag collapses to an empty rectangle,
            // which snapshot() reads as a click, while 3 by 10 stays a selection.
            r.right = r.left;
            r.bottom = r.top;
        }
        s_snapshot.selecting = false;
        s_snapshot.done = true;
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Settles a rectangle in screen pixels, stretches the screen into a DIB section and copies that
// into a new bitmap. Null means the user cancelled, nothing could be captured or a system call
// failed.
QKImageBitmap *QKWindowsDisplay::snapshot(const QKRectangle *area, QKWindowRef window, const QKPoint *size) {
    bool composition = CompositionEnabled();
    processOneMessage();
    // The union of the monitors, in screen pixels.
    const QKDisplayInfo *displays = nullptr;
    uint32_t count = getDisplays(displays, false);
    // UnionRect ignores an empty rectangle, so this start value does not pull the union towards
    // (0, 0). Monitors at 0 to 1920 and -1280 to 0 give -1280 to 1920.
    RECT bounds = {0, 0, 0, 0};
    for (uint32_t i = 0; i < count; i++) {
        RECT viewport = ToRect(logicalToScreenRect(displays[i].viewport));
        UnionRect(&bounds, &bounds, &viewport);
    }
    if (IsRectEmpty(&bounds))
        return nullptr;

    HWND selection = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TRANSPARENT, "QKSnapshotWinClass", "", WS_POPUP,
                                     bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                                     m_hidden_window, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (selection == nullptr)
        return nullptr;
    // Shown without being activated; the focus moves to it only when the user has to select.
    SetWindowPos(selection, HWND_TOPMOST, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_DEFERERASE);

    // A done or cancelled flag left from the last snapshot would end the selection loop at once.
    s_snapshot = SnapshotState{};
    // A WS_POPUP window without a border has its client origin at its own corner, so the corner of
    // the bounds serves for both.
    s_snapshot.window_origin = POINT{bounds.left, bounds.top};
    // The screen's context reads what is shown. The selection window's own context reads
    // the screen too where windows draw straight to it, but where each window keeps its own
    // pixels (composition, Wine) it reads only the transparent window: the screen it is.
    (void)composition;
    HWND source_window = nullptr;
    s_snapshot.source = GetDC(source_window);
    s_snapshot.source_origin = POINT{0, 0};

    // An x of -32768 counts as no area: the whole client area is then taken if a window is given,
    // else the user selects.
    bool given_area = area != nullptr && area->x != int16_t(-32768);
    RECT rect = {0, 0, 0, 0};
    if (given_area) {
        rect = ToRect(logicalToScreenRect(*area));
    } else if (window == nullptr) {
        // Escape reaches the selection window only while it has the keyboard focus.
        SetFocus(selection);
        setCursor(nullptr, QKcursors[7]);
        if (s_snapshot.source != nullptr) {
            // R2_NOT inverts the pixels under the outline, which is what makes a second draw undo
            // the first. The null brush leaves the inside alone.
            SetROP2(s_snapshot.source, R2_NOT);
            SelectObject(s_snapshot.source, GetStockObject(NULL_BRUSH));
        }
        MSG message;
        while (!s_snapshot.done) {
            // The null window filter takes messages for every window of this thread, so the others
            // go on being served during the selection.
            BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                // The quit goes on to the engine's own loop.
                if (got == 0)
                    PostQuitMessage(int(message.wParam));
                // The quit and the GetMessageW error both end as a cancelled snapshot, and
                // clean-up below still runs.
                s_snapshot.cancelled = true;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        rect = s_snapshot.selection;
    }

    bool none = s_snapshot.cancelled;
    if (!none && window != nullptr && window->handle != nullptr) {
        RECT client;
        if (ClientOnScreen(window->handle, client)) {
            // A given area is relative to the window's client area: 10 to 110 across with the
            // client at x 500 becomes 510 to 610.
            if (rect.right > rect.left && rect.bottom > rect.top)
                OffsetRect(&rect, client.left, client.top);
            else
                rect = client;
        } else {
            none = true;
        }
    } else if (!none && (rect.right == rect.left || rect.bottom == rect.top)) {
        // The selection window covers every monitor, so it is hidden while WindowFromPoint looks
        // for the window below it.
        ShowWindow(selection, SW_HIDE);
        HWND under = WindowFromPoint(POINT{rect.left, rect.top});
        RECT client;
        if (under == nullptr || !ClientOnScreen(under, client)) {
            none = true;
        } else {
            SetWindowPos(selection, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_DEFERERASE);
            rect = client;
        }
    }

    HBITMAP dib = nullptr;
    uint32_t out_width = 0, out_height = 0;
    if (!none) {
        // Cuts off what lies outside the monitors. If nothing remains the rectangle is empty, no
        // DIB is made and the result is null.
        IntersectRect(&rect, &rect, &bounds);
        QKRectangle logical = screenToLogicalRect(QKRectangle{int16_t(rect.left), int16_t(rect.top),
                                                              uint16_t(rect.right - rect.left),
                                                              uint16_t(rect.bottom - rect.top)});
        // Without a requested size the picture takes the area's logical size, and StretchBlt
        // scales the screen pixels to it.
        out_width = size != nullptr ? uint16_t(size->x) : logical.width;
        out_height = size != nullptr ? uint16_t(size->y) : logical.height;
        if (out_width != 0 && out_height != 0 && rect.right > rect.left && rect.bottom > rect.top &&
            s_snapshot.source != nullptr && m_destination_dc != nullptr) {
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = LONG(out_width);
            // A negative height puts the top row first in memory. The header for GetDIBits below
            // must use the same order.
            info.bmiHeader.biHeight = -LONG(out_height);
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void *bits = nullptr;
            dib = CreateDIBSection(m_destination_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (dib != nullptr) {
                HGDIOBJ old = SelectObject(m_destination_dc, dib);
                SetStretchBltMode(m_destination_dc, COLORONCOLOR);
                // CAPTUREBLT also brings in layered windows lying over the area, which a plain
                // SRCCOPY may miss.
                StretchBlt(m_destination_dc, 0, 0, int(out_width), int(out_height), s_snapshot.source,
                           rect.left - s_snapshot.source_origin.x, rect.top - s_snapshot.source_origin.y,
                           rect.right - rect.left, rect.bottom - rect.top, SRCCOPY | CAPTUREBLT);
                // GetDIBits and DeleteObject need a bitmap that is not selected in a context, so
                // the old one goes back first.
                SelectObject(m_destination_dc, old);
            }
        }
    }

    SetWindowPos(selection, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_HIDEWINDOW | SWP_NOREDRAW | SWP_DEFERERASE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The context must be released with the same window that was passed to GetDC.
    if (s_snapshot.source != nullptr)
        ReleaseDC(source_window, s_snapshot.source);
    s_snapshot.source = nullptr;
    DestroyWindow(selection);

    if (dib == nullptr)
        return nullptr;
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(out_width, out_height, bitmap)) {
        DeleteObject(dib);
        return nullptr;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = LONG(out_width);
    info.bmiHeader.biHeight = -LONG(out_height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    int rows = GetDIBits(m_destination_dc, dib, 0, out_height, bitmap->pixels, &info, DIB_RGB_COLORS);
    DeleteObject(dib);
    // Fewer rows than asked for counts as a failure, and the half-filled bitmap is destroyed.
    if (rows != int(out_height)) {
        QKImageBitmapDestroy(bitmap);
        return nullptr;
    }
    // GDI does not set the fourth byte of a 32-bit pixel to opaque, so it is forced here:
    // 0x00336699 becomes 0xFF336699.
    for (uint32_t y = 0; y < out_height; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + y * bitmap->stride);
        for (uint32_t x = 0; x < out_width; x++)
            row[x] |= 0xFF000000u;
    }
    return bitmap;
}
