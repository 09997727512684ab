// Painting a stack window against a plain Win32 window doing the least the same paint
// needs: (a) the whole 800 x 600 window, (b) 200 regions of 64 x 32, each redrawn at once,
// through QKStack::redrawWindowRegionWith with a compositor that copies prepared pixels,
// against a window whose WM_PAINT copies the same pixels from a kept DIB section
// (InvalidateRect and UpdateWindow); (c) a mask-shaped (layered) stack window's redraw
// against UpdateLayeredWindow of the same pixels.
#include "win32_bench.h"

#include "foundation/foundation.h"
#include "graphics/gfx/path.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/system_wrappers.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_provider.h"

namespace {

// Times three kinds of window painting, each as a pair of loops: one redraws a stack window, the
// other has plain Win32 calls put the same pixels on a bare popup window. Initialise brings up the
// engine and the display, makes the four windows and the memory DC, then registers the pairs,
// whose lambdas keep the stack pointers and window handles. Both sides draw from Prepared(): the
// stack through CopyPrepared, the plain windows through a DIB section filled once from it and held
// in s_plain_dc. That DC must have its bitmap selected before a plain loop runs.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kRegionWidth = 64, kRegionHeight = 32, kRegions = 200;

// Built on the first call and shared afterwards, so the fill loop stays out of later redraws.
// Alpha is 0xFF throughout, which makes straight and premultiplied colour the same, as the
// per-pixel alpha of UpdateLayeredWindow needs. The pixel at x = 300, y = 10 is 0xFF2C0A40, since
// 300 & 0xFF is 0x2C.
std::vector<uint32_t> &Prepared() {
    static std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> p(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++)
                p[size_t(y) * kWidth + x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40;
        return p;
    }();
    return pixels;
}

// The compositor: the prepared pixels under the region's bounds, row by row.
bool CopyPrepared(void *, QKStackSurface &surface, QKGfxRegion *region) {
    QKGfxRaster raster = {};
    QKGfxIntegerRectangle area;
    if (!surface.lockPixels(QKGfxRegionGetBounds(region), raster, area))
        return false;
    const std::vector<uint32_t> &source = Prepared();
    // The copy follows the area that lockPixels reports, not the bounds asked for. Nothing is
    // clipped here, so the area must lie inside 800 x 600. The target steps by its stride in
    // bytes, the source by kWidth pixels: an area at (64, 32) starts at element 32 * 800 + 64 =
    // 25664.
    for (uint32_t row = 0; row < raster.height; row++)
        std::memcpy(static_cast<uint8_t *>(raster.pixels) + size_t(row) * raster.stride,
                    &source[size_t(area.y + int32_t(row)) * kWidth + size_t(area.x)], size_t(raster.width) * 4);
    surface.unlockPixels(area, raster);
    return true;
}

// Whole cells only: 800 / 64 gives 12 columns and 600 / 32 gives 18 rows, so 216 cells and no
// partial ones at the edges. Index 13 gives (64, 32); index 216 wraps to the first cell. As 200 is
// below 216, no rectangle repeats within one round.
QKGfxIntegerRectangle RegionRect(int64_t i) {
    int columns = kWidth / kRegionWidth, rows = kHeight / kRegionHeight;
    int n = int(i % (columns * rows));
    return QKGfxIntegerRectangle{(n % columns) * kRegionWidth, (n / columns) * kRegionHeight, kRegionWidth,
                                 kRegionHeight};
}

// The plain window: WM_PAINT copies from the kept DIB section.
HDC s_plain_dc = nullptr;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region, without which Windows would keep sending
        // WM_PAINT. It also sets rcPaint, which limits the copy to the invalidated rectangle.
        HDC dc = BeginPaint(window, &ps);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, s_plain_dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(window, &ps);
        return 0;
    }
    // A nonzero result reports the background as erased, so no fill is added to the copy.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wparam, lparam);
}

HBITMAP KeptDib(HDC dc, void *&r_pixels) {
    BITMAPINFO info = {};
    // The negative height makes the DIB top-down, matching the row order of Prepared(). Rows of
    // 32-bit pixels have no padding, so a single memcpy fills the bitmap.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &r_pixels, nullptr, 0);
    if (bitmap != nullptr)
        std::memcpy(r_pixels, Prepared().data(), Prepared().size() * 4);
    return bitmap;
}

HWND PlainWindow(DWORD ex_style) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = PlainProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"QKBenchPlainWindow";
    // The result is ignored because this runs once per window: the second call fails on the
    // existing class name, and the first registration serves both.
    RegisterClassW(&cls);
    RECT r = {0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&r, WS_POPUP, FALSE, ex_style);
    HWND w = CreateWindowExW(ex_style, L"QKBenchPlainWindow", L"plain", WS_POPUP, 100, 100, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(w, SW_SHOWNA);
    return w;
}

QKWindowsDisplay *s_display = nullptr;

QKStack *StackWindow(bool masked) {
    QKStack *stack = new QKStack;
    stack->assignNameFromCString(masked ? "masked" : "stack");
    stack->setOpenMode(1);
    stack->setFlag(false, kQKStackFlagDecorations);
    stack->setFlag(false, kQKStackFlagResizable);
    // The qualified call runs QKObject's own setRect, bypassing any version in QKStack.
    stack->QKObject::setRect(QKRectangle{100, 100, kWidth, kHeight});
    QKCard *card = new QKCard;
    card->setSize(kWidth, kHeight);
    stack->addCard(card);
    stack->open();
    if (masked) {
        QKStackWindowShape *shape = nullptr;
        void *mask = nullptr;
        if (QKMemoryNew(sizeof(QKStackWindowShape), shape) && QKMemoryAllocate(size_t(kWidth) * kHeight, mask)) {
            // One byte per pixel, all 255, with kWidth as the stride: the window takes the masked
            // path while its shape stays the full rectangle.
            std::memset(mask, 255, size_t(kWidth) * kHeight);
            *shape = QKStackWindowShape{kWidth, kHeight, 0, kWidth, static_cast<uint8_t *>(mask), nullptr, nullptr};
            stack->setWindowShape(shape);
        }
    }
    if (!stack->realizeWindow()) {
        std::fprintf(stderr, "no stack window\n");
        return stack;
    }
    ShowWindow(stack->getWindow()->handle, SW_SHOWNA);
    return stack;
}

// The region is made and destroyed on each call, so that cost is part of the stack's timing.
void Redraw(QKStack *stack, QKGfxIntegerRectangle rect) {
    QKGfxRegionRef region = nullptr;
    if (!QKGfxRegionCreate(region))
        return;
    QKGfxRegionAddRect(region, rect);
    stack->redrawWindowRegionWith(region, CopyPrepared, nullptr);
    QKGfxRegionDestroy(region);
}

bool Initialise() {
    if (!QKFoundationInitialize() || !QKSystemCreateServices())
        return false;
    QKNamesInitialize();
    s_display = static_cast<QKWindowsDisplay *>(QKWindowsDisplayCreate());
    if (s_display == nullptr || !s_display->open())
        return false;
    QKdisplay = s_display;
    QKWindowsInstallStackWindowProvider();

    QKStack *stack = StackWindow(false);
    QKStack *masked = StackWindow(true);
    HWND plain = PlainWindow(0);
    HWND layered = PlainWindow(WS_EX_LAYERED);
    void *pixels = nullptr;
    s_plain_dc = CreateCompatibleDC(nullptr);
    SelectObject(s_plain_dc, KeptDib(s_plain_dc, pixels));

    QKBenchAddPair(
        "whole_window_800x600", {"a whole 800 x 600 stack window redrawn", "a plain window's WM_PAINT BitBlt"},
        [stack](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                Redraw(stack, {0, 0, kWidth, kHeight});
        },
        [plain](int64_t n) {
            for (int64_t i = 0; i < n; i++) {
                InvalidateRect(plain, nullptr, FALSE);
                // InvalidateRect only marks the area. UpdateWindow sends WM_PAINT straight to
                // PlainProc and returns after it; otherwise successive invalidations could merge
                // into one paint.
                UpdateWindow(plain);
            }
        });
    QKBenchAddPair(
        "regions_200x64x32", {"200 regions of 64 x 32 redrawn one by one", "the plain window, the same rectangles",
                              double(kRegions)},
        [stack](int64_t n) {
            // The index runs on across rounds, so the second round starts at cell 200 and wraps at
            // 216.
            for (int64_t i = 0; i < n * kRegions; i++)
                Redraw(stack, RegionRect(i));
        },
        [plain](int64_t n) {
            for (int64_t i = 0; i < n * kRegions; i++) {
                QKGfxIntegerRectangle r = RegionRect(i);
                // RECT holds exclusive right and bottom edges, so the cell at (64, 32) becomes
                // {64, 32, 128, 64}.
                RECT rect = {r.x, r.y, r.x + r.width, r.y + r.height};
                InvalidateRect(plain, &rect, FALSE);
                UpdateWindow(plain);
            }
        });
    QKBenchAddPair(
        "mask_shaped_800x600", {"a mask-shaped 800 x 600 stack window redrawn", "UpdateLayeredWindow of the pixels"},
        [masked](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                Redraw(masked, {0, 0, kWidth, kHeight});
        },
        [layered](int64_t n) {
            POINT position = {100, 100};
            SIZE size = {kWidth, kHeight};
            POINT origin = {0, 0};
            // A constant alpha of 255 leaves the pixels' own alpha as the only blending factor.
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            for (int64_t i = 0; i < n; i++)
                UpdateLayeredWindow(layered, nullptr, &position, &size, s_plain_dc, &origin, 0, &blend, ULW_ALPHA);
        });
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // No clean-up function is passed, so the windows, DC and bitmap last until the process ends.
    return QKBenchMain(argc, argv, Initialise, nullptr);
}
