// The stack-window provider over Win32 (see stack_window_win32.h).
#include "platform/windows/display/stack_window_win32.h"

#include "platform/windows/display/windows_display.h"

#include "exec/legacy.h"
#include "platform/windows/display/gdi_helpers.h"
#include "platform/windows/display/regions.h"
#include "platform/windows/display/windows_drag_drop.h"
#include "platform/windows/display/window_routes.h"
#include "stacks/stack_window_provider.h"

namespace {

// None for a missing record and for one whose kind is not 0; callers test the result, so their
// work is skipped for such a window.
HWND Handle(QKWindowRef window) {
    return window != nullptr && window->kind == 0 ? window->handle : nullptr;
}

// The display's memory contexts A (painting) and B (layered bitmaps); the shared context
// stands in while no display is open.
HDC SourceDC() {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    HDC dc = display != nullptr ? display->getSourceDC() : nullptr;
    return dc != nullptr ? dc : QKWindowsEnsureSharedDC();
}

HDC LayeredDC() {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    HDC dc = display != nullptr ? display->getDestinationDC() : nullptr;
    return dc != nullptr ? dc : QKWindowsEnsureSharedDC();
}

uintptr_t WindowId(QKWindowRef window) {
    return window != nullptr ? uintptr_t(window->handle) : 0;
}

// Turns a wanted client area into the outer window rectangle for the styles, counted without a
// menu bar. A client of {100, 100, 200, 50} becomes the edges 100, 100, 300, 150; if the system
// widens these to 92, 69, 308, 158, the answer is {92, 69, 216, 89}. On failure the client
// rectangle comes back unchanged.
QKGfxIntegerRectangle Adjust(QKGfxIntegerRectangle client, uint32_t style, uint32_t ex_style) {
    RECT r = {client.x, client.y, client.x + client.width, client.y + client.height};
    if (!AdjustWindowRectEx(&r, style, FALSE, ex_style))
        return client;
    return QKGfxIntegerRectangle{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Makes the record first and the window second, so a failed window only costs deleting the record,
// and r_window stays null. The window procedure already receives messages during CreateWindowEx,
// before the handle is in the record; it works from the HWND it is given. A title that cannot be
// converted gives an untitled window, not a failure.
bool Create(const QKStackWindowCreation &c, QKWindowRef &r_window) {
    r_window = nullptr;
    QKWindowRecord *record = nullptr;
    if (!QKMemoryNew(sizeof(QKWindowRecord), record))
        return false;
    record->kind = 0;
    record->handle = nullptr;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const QKGfxIntegerRectangle &r = c.rect;
    if (c.wide) {
        char16_t *title = nullptr;
        if (c.title != nullptr && !QKStringConvertToWString(c.title, title))
            title = nullptr;
        wchar_t class_name[32] = {0};
        // Copies at most 31 characters, so the zero that ends the array survives. The cast widens
        // one character at a time, which is exact for ASCII names.
        for (size_t i = 0; c.class_name[i] != 0 && i + 1 < sizeof class_name / sizeof class_name[0]; i++)
            class_name[i] = wchar_t(c.class_name[i]);
        record->handle = CreateWindowExW(c.ex_style, class_name, title != nullptr ? reinterpret_cast<wchar_t *>(title) : L"",
                                         c.style, r.x, r.y, r.width, r.height, nullptr, nullptr, instance, nullptr);
        QKMemoryDeallocate(title);
    } else {
        char *title = nullptr;
        uint32_t count = 0;
        if (c.title != nullptr && !QKStringConvertToNative(c.title, title, count))
            title = nullptr;
        record->handle = CreateWindowExA(c.ex_style, c.class_name, title != nullptr ? title : "", c.style, r.x, r.y,
                                         r.width, r.height, nullptr, nullptr, instance, nullptr);
        QKMemoryDeallocate(title);
    }
    if (record->handle == nullptr) {
        QKMemoryDelete(record);
        return false;
    }
    r_window = record;
    return true;
}

// DestroyWindow sends its last messages to the window procedure before it returns, so the record
// is deleted after it. The caller's reference becomes null, and a second call does nothing.
void Destroy(QKWindowRef &x_window) {
    if (x_window == nullptr)
        return;
    if (HWND h = Handle(x_window))
        DestroyWindow(h);
    QKMemoryDelete(x_window);
    x_window = nullptr;
}

void SetUserData(QKWindowRef window, uint32_t value) {
    if (HWND h = Handle(window))
        SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(value));
}

// GetSystemMenu with FALSE gives this window's own copy of the menu, so greying Close leaves other
// windows as they are.
void DisableClose(QKWindowRef window) {
    if (HWND h = Handle(window))
        if (HMENU menu = GetSystemMenu(h, FALSE))
            EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

// Takes over the region whatever happens: either the system owns it in the end or it is destroyed
// here. The offset has to come first, because a region given to a window may no longer be touched.
void SetRegion(QKWindowRef window, void *region, int32_t dx, int32_t dy) {
    HRGN rgn = static_cast<HRGN>(region);
    HWND h = Handle(window);
    if (h == nullptr || !QKWindowsRegionOffset(rgn, dx, dy) || !QKWindowsSetWindowRegion(rgn, h))
        QKWindowsRegionDestroy(rgn);
}

uint32_t GetExStyle(QKWindowRef window) {
    HWND h = Handle(window);
    return h != nullptr ? uint32_t(GetWindowLongW(h, GWL_EXSTYLE)) : 0;
}

void SetExStyle(QKWindowRef window, uint32_t ex_style) {
    if (HWND h = Handle(window))
        SetWindowLongA(h, GWL_EXSTYLE, LONG(ex_style));
}

bool IsVisible(QKWindowRef window) {
    HWND h = Handle(window);
    return h != nullptr && IsWindowVisible(h);
}

// A window driven this way stops accepting UpdateLayered until its layered style is cleared and
// set again.
void SetAlpha(QKWindowRef window, uint8_t alpha) {
    if (HWND h = Handle(window))
        SetLayeredWindowAttributes(h, 0, alpha, LWA_ALPHA);
}

// With no other window the handle is null, which is HWND_TOP, so the window goes to the front
// instead. It is also shown, without being activated. The request changes the z-order, so the
// window procedure's ordering step sees it and may place the window differently.
void PlaceBehind(QKWindowRef window, QKWindowRef other) {
    if (HWND h = Handle(window))
        SetWindowPos(h, Handle(other), 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}

// RDW_UPDATENOW paints before the call returns, so the paint route runs inside it; RDW_FRAME
// includes the border and caption.
void RedrawAll(QKWindowRef window) {
    if (HWND h = Handle(window))
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
}

bool GetFrame(QKWindowRef window, QKGfxIntegerRectangle &r_rect) {
    HWND h = Handle(window);
    RECT r;
    if (h == nullptr || !GetWindowRect(h, &r))
        return false;
    r_rect = QKGfxIntegerRectangle{r.left, r.top, r.right - r.left, r.bottom - r.top};
    return true;
}

// A client rectangle starts at 0, 0 in its own coordinates, so its place on the screen comes from
// ClientToScreen. On failure r_rect is left as it was.
bool GetClient(QKWindowRef window, QKGfxIntegerRectangle &r_rect) {
    HWND h = Handle(window);
    RECT r;
    POINT origin = {0, 0};
    if (h == nullptr || !GetClientRect(h, &r) || !ClientToScreen(h, &origin))
        return false;
    r_rect = QKGfxIntegerRectangle{origin.x, origin.y, r.right - r.left, r.bottom - r.top};
    return true;
}

void Move(QKWindowRef window, QKGfxIntegerRectangle rect) {
    if (HWND h = Handle(window))
        MoveWindow(h, rect.x, rect.y, rect.width, rect.height, TRUE);
}

void Enable(QKWindowRef window, bool enable) {
    if (HWND h = Handle(window))
        EnableWindow(h, enable ? TRUE : FALSE);
}

// Reads the 32 bits at offset 0 of the window's extra memory, which the window class has to
// reserve. Going through uint32_t keeps a value with its top bit set, such as 0x80000000, from
// being sign-extended when uintptr_t is wider.
uintptr_t GetExtra(QKWindowRef window) {
    HWND h = Handle(window);
    return h != nullptr ? uintptr_t(uint32_t(GetWindowLongW(h, 0))) : 0;
}

void SetExtra(QKWindowRef window, uintptr_t value) {
    if (HWND h = Handle(window))
        SetWindowLongW(h, 0, LONG(value));
}

// What one paint keeps between BeginPainting and EndPainting; the provider's caller holds it as an
// untyped pointer and hands it to Copy.
struct Paint {
    HWND window;
    PAINTSTRUCT ps;
    HDC dc;
};

// On success the caller has to call EndPainting, which ends the paint and frees the record. A null
// r_region with a true answer means the update region could not be read, not that nothing needs
// painting.
bool BeginPainting(QKWindowRef window, QKGfxRegionRef &r_region, void *&r_paint) {
    r_region = nullptr;
    r_paint = nullptr;
    HWND h = Handle(window);
    Paint *paint = nullptr;
    if (h == nullptr || !QKMemoryNew(sizeof(Paint), paint))
        return false;
    HRGN update = nullptr;
    if (QKWindowsRegionCreate(update)) {
        // The update region is read before BeginPaint, which validates the window and so empties
        // it.
        GetUpdateRgn(h, update, FALSE);
        if (!QKWindowsRegionToGfxRegion(update, r_region))
            r_region = nullptr;
        QKWindowsRegionDestroy(update);
    }
    paint->window = h;
    paint->dc = BeginPaint(h, &paint->ps);
    r_paint = paint;
    return true;
}

void EndPainting(QKWindowRef, void *data) {
    Paint *paint = static_cast<Paint *>(data);
    if (paint == nullptr)
        return;
    EndPaint(paint->window, &paint->ps);
    QKMemoryDelete(paint);
}

// UpdateWindow sends WM_PAINT straight to the window procedure, so the area is painted on return.
// InvalidateRgn leaves the region with its caller, hence the destroy at the end.
void Invalidate(QKWindowRef window, QKGfxRegionRef region) {
    HWND h = Handle(window);
    HRGN rgn = nullptr;
    if (h == nullptr || !QKWindowsRegionFromGfxRegion(region, rgn))
        return;
    InvalidateRgn(h, rgn, FALSE);
    UpdateWindow(h);
    QKWindowsRegionDestroy(rgn);
}

bool MakeBuffer(uint32_t width, uint32_t height, QKStackPaintBuffer &r_buffer) {
    HBITMAP bitmap = nullptr;
    void *pixels = nullptr;
    if (!QKWindowsCreateDIBSection32(SourceDC(), width, height, bitmap, pixels))
        return false;
    // Four bytes a pixel need no row padding: a width of 100 gives a stride of 400.
    r_buffer = QKStackPaintBuffer{bitmap, pixels, width, height, width * 4};
    return true;
}

void FreeBuffer(QKStackPaintBuffer &x_buffer) {
    if (x_buffer.handle != nullptr)
        DeleteObject(static_cast<HBITMAP>(x_buffer.handle));
    x_buffer = QKStackPaintBuffer{};
}

// Copies the area to the same position it has in the buffer, so the buffer must use the window's
// client coordinates. It works between BeginPainting and EndPainting.
void Copy(void *data, const QKStackPaintBuffer &buffer, QKGfxIntegerRectangle area, QKGfxRegionRef clip) {
    Paint *paint = static_cast<Paint *>(data);
    if (paint == nullptr || paint->dc == nullptr || buffer.handle == nullptr)
        return;
    HDC source = SourceDC();
    HGDIOBJ old = SelectObject(source, static_cast<HBITMAP>(buffer.handle));
    HRGN previous = nullptr;
    // GetClipRgn answers 1 only when the context has a clip region of its own. Otherwise none is
    // selected afterwards, which removes the clip set here.
    bool had_clip = QKWindowsRegionCreate(previous) && GetClipRgn(paint->dc, previous) == 1;
    if (clip != nullptr)
        QKWindowsSelectClipGfxRegion(clip, paint->dc);
    BitBlt(paint->dc, area.x, area.y, area.width, area.height, source, area.x, area.y, SRCCOPY);
    SelectClipRgn(paint->dc, had_clip ? previous : nullptr);
    QKWindowsRegionDestroy(previous);
    // A bitmap cannot be deleted while it is selected in a context, so the old one goes back
    // before FreeBuffer may run.
    SelectObject(source, old);
}

bool LayeredBitmap(QKStackWindowShape &x_shape) {
    HBITMAP bitmap = nullptr;
    void *pixels = nullptr;
    if (!QKWindowsCreateDIBSection32(LayeredDC(), x_shape.width, x_shape.height, bitmap, pixels))
        return false;
    x_shape.handle = bitmap;
    x_shape.pixels = pixels;
    return true;
}

// The destination context is none (the screen's), as UpdateLayeredWindow asks.
void UpdateLayered(QKWindowRef window, const QKStackWindowShape &shape, int32_t x, int32_t y, uint8_t alpha) {
    HWND h = Handle(window);
    if (h == nullptr || shape.handle == nullptr)
        return;
    HDC dc = LayeredDC();
    HGDIOBJ old = SelectObject(dc, static_cast<HBITMAP>(shape.handle));
    POINT position = {x, y};
    SIZE size = {LONG(shape.width), LONG(shape.height)};
    POINT origin = {0, 0};
    // The pixel's own alpha is scaled by the window's: 200 with a window alpha of 128 gives about
    // 100. AC_SRC_ALPHA expects colours already multiplied by their alpha.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    UpdateLayeredWindow(h, nullptr, &position, &size, dc, &origin, 0, &blend, ULW_ALPHA);
    SelectObject(dc, old);
}

void FreeShapeHandle(QKStackWindowShape &x_shape) {
    if (x_shape.handle != nullptr) {
        // The handle is either a region or a bitmap, and the flag alone tells which, so the flags
        // must still be those the handle was made with.
        if (x_shape.flags & kQKWindowShapeRegion)
            QKWindowsRegionDestroy(static_cast<HRGN>(x_shape.handle));
        else
            DeleteObject(static_cast<HBITMAP>(x_shape.handle));
    }
    x_shape.handle = nullptr;
    // The pixels belong to the bitmap and went with it; clearing both fields makes a second call
    // harmless.
    x_shape.pixels = nullptr;
}

bool UseAnsiClass() {
    return (QKlegacysettings.runtime_behaviour & 4) != 0;
}

uint32_t ThemeKind() {
    return QKWindowsGetRoutes().getThemeKind();
}

void *RegisterDrop(QKWindowRef window, QKStack *stack) {
    return window != nullptr ? QKWindowsRegisterDropTarget(window->handle, stack) : nullptr;
}

void RevokeDrop(QKWindowRef window, void *target) {
    QKWindowsRevokeDropTarget(window != nullptr ? window->handle : nullptr, target);
}

// Moves the OLE registration and keeps the same target object. Revoking releases OLE's reference,
// so another one must keep the target alive until it is registered again.
void MoveDrop(QKWindowRef from, QKWindowRef to, void *target) {
    if (target == nullptr || to == nullptr)
        return;
    if (from != nullptr)
        RevokeDragDrop(from->handle);
    // The cast goes through the target's own class so that the compiler can adjust the pointer to
    // its IDropTarget base; a direct cast from void would skip that.
    RegisterDragDrop(to->handle, static_cast<IDropTarget *>(static_cast<QKWindowsDropTarget *>(target)));
}

// Filled by position, so the order must match the fields of the provider structure. Entries of the
// same signature, such as DisableClose and RedrawAll, could be swapped without a compile error.
const QKStackWindowProvider kProvider = {
    WindowId,  Adjust,     Create,        Destroy,    SetUserData, DisableClose,  SetRegion,
    GetExStyle, SetExStyle, IsVisible,    SetAlpha,   PlaceBehind, RedrawAll,     GetFrame,
    GetClient, Move,       Enable,        GetExtra,   SetExtra,    BeginPainting, EndPainting,
    Invalidate, MakeBuffer, FreeBuffer,   Copy,       LayeredBitmap, UpdateLayered, FreeShapeHandle,
    UseAnsiClass, ThemeKind,  RegisterDrop, RevokeDrop, MoveDrop,
};

} // namespace

void QKWindowsInstallStackWindowProvider() {
    QKStackSetWindowProvider(&kProvider);
}
