// A themed scroll bar redrawn at a new thumb position: QKWindowsTheme::drawWidget of a
// vertical 16 x 300 bar into a graphics context (each part an element rendered over black
// and over white and drawn back) against DrawThemeBackground of the same parts, in the same
// rectangles, into a DIB section. The thumb moves through 997 positions, so the tracks'
// lengths change from one drawing to the next. Goal 2.5: the two passes are inherent.
#include "win32_bench.h"

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/graphics_context.h"
#include "objects/theme.h"
#include "objects/theme_geometry.h"
#include "platform/windows/display/gdi_helpers.h"
#include "platform/windows/display/windows_theme.h"
#include "platform/windows/system_wrappers.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"

namespace {

constexpr uint32_t W = 16, H = 300;
constexpr int kPositions = 997;

QKWindowsTheme *g_theme;
// Backing store of g_context, which gets its raw pointer: the vector must not be resized while the
// context lives.
std::vector<uint32_t> g_pixels(W * H);
QKGfxContextRef g_context;
HDC g_dc;
HBITMAP g_dib;
void *g_dib_pixels;
// Shared by both sides. Element 1 is the thumb position, rewritten before each drawing; the others
// stay fixed.
double g_range[4] = {0, 0, 1000, 100};

// Scatters the positions instead of stepping through them: 997 is prime, so multiples of 389 visit
// every remainder once before repeating. For i = 1, 2, 3 the remainders are 389, 778 and 170,
// giving about 351.2, 702.3 and 153.5. The result stays below 900, which is the range's end of
// 1000 less the 100 in its last element.
double Position(int64_t i) {
    return double((i * 389) % kPositions) * 900.0 / kPositions;
}

QKWidgetInfo Bar() {
    QKWidgetInfo bar;
    bar.kind = kQKWidgetScrollbar;
    bar.attributes = kQKWidgetAttributeVertical;
    bar.range = g_range;
    bar.range_kind = kQKWidgetRangeScroll;
    return bar;
}

bool Initialise() {
    if (!QKFoundationInitialize() || !QKSystemCreateServices())
        return false;
    QKNamesInitialize();
    QKGfxInitialize();
    QKproportionalthumbs = true;
    g_theme = new QKWindowsTheme(QKWindowsThemeSystemLibrary(), 0x601);
    if (!g_theme->load())
        return false;
    QKThemeInstall(g_theme);
    QKGraphicsContextSetThemeProvider(QKWindowsThemeDrawWidget);
    if (!QKGfxContextCreateWithPixels(W, H, W * 4, g_pixels.data(), true, g_context))
        return false;
    g_dc = CreateCompatibleDC(nullptr);
    if (g_dc == nullptr || !QKWindowsCreateDIBSection32(g_dc, W, H, g_dib, g_dib_pixels))
        return false;
    SelectObject(g_dc, g_dib);
    return true;
}

// The device context is deleted first because the DIB is still selected into it, and GDI does not
// delete a bitmap in that state.
void Finalise() {
    DeleteDC(g_dc);
    DeleteObject(g_dib);
    QKGfxContextRelease(g_context);
    QKThemeClose();
    QKGfxFinalize();
}

// DrawThemeBackground of the parts the theme draws, at the same places.
void DrawParts(const QKThemeScrollbarLayout &layout) {
    auto draw = QKThemeGet() != nullptr ? g_theme->getEntryPoints().draw_theme_background : nullptr;
    HANDLE data = g_theme->getThemeData(kQKThemeClassScrollbar);
    // Turns a position and size into the edges RECT wants, and passes the same rectangle as the
    // clip. Empty rectangles are skipped, as a track may have no length when the thumb is at its
    // end of the bar.
    auto part = [&](int p, int s, const QKRectangle &r) {
        if (r.width == 0 || r.height == 0)
            return;
        RECT rect = {r.x, r.y, r.x + int32_t(r.width), r.y + int32_t(r.height)};
        draw(data, g_dc, p, s, &rect, &rect);
    };
    part(1, 1, layout.start_arrow);
    part(7, 1, layout.track_before);
    part(3, 1, layout.thumb);
    SIZE gripper = {0, 0};
    HDC screen = GetDC(nullptr);
    // If the size cannot be had, gripper stays 0 x 0: it passes the fit test below and is then
    // dropped by part as empty.
    g_theme->getEntryPoints().get_theme_part_size(data, screen, 9, 1, nullptr, 1, &gripper);
    ReleaseDC(nullptr, screen);
    // Drawn after the thumb so that it lies on top, centred with integer division: a gripper 9
    // high in a thumb 30 high starts 10 below the thumb's top.
    if (gripper.cx <= layout.thumb.width && gripper.cy <= layout.thumb.height)
        part(9, 1, QKRectangle{int16_t(layout.thumb.x + (layout.thumb.width - gripper.cx) / 2),
                               int16_t(layout.thumb.y + (layout.thumb.height - gripper.cy) / 2), uint16_t(gripper.cx),
                               uint16_t(gripper.cy)});
    part(7, 1, layout.track_after);
    part(1, 5, layout.end_arrow);
}

// The initialiser runs before main, when g_theme and g_context are not yet set. The callbacks may
// use them only because they read them when called, after Initialise.
const bool s_rows = [] {
    QKBenchAddPair(
        "theme_scrollbar_16x300_new_thumb",
        {"themed 16 x 300 scrollbar at a new thumb position", "DrawThemeBackground of its parts into a DIB", 1},
        [](int64_t n) {
            // Static, so the next batch carries on where the last one stopped. The other callback
            // has its own counter, also from 0, so both sides go through the same sequence.
            static int64_t i = 0;
            QKWidgetInfo bar = Bar();
            QKGraphicsContext dc(g_context);
            for (int64_t k = 0; k < n; k++, i++) {
                // The bar was filled in once, before the loop; it refers to g_range, so writing
                // here is enough to move its thumb.
                g_range[1] = Position(i);
                g_theme->drawWidget(dc, bar, QKRectangle{0, 0, W, H});
            }
        },
        [](int64_t n) {
            static int64_t i = 0;
            int32_t min_thumb = g_theme->getMinimumThumb(true);
            for (int64_t k = 0; k < n; k++, i++) {
                g_range[1] = Position(i);
                DrawParts(QKThemeScrollbarLayoutMake(QKRectangle{0, 0, W, H}, true, false, g_range, min_thumb, true));
                // GDI may batch calls, so the flush makes each drawing finish within its own pass.
                GdiFlush();
            }
        });
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, Finalise);
}
