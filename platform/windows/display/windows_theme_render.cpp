// Rendering a theme element into a graphics-layer context. The system draws visual styles
// only into device contexts, and with alpha only into DIB sections, so the element is drawn
// twice, over black and over white (QKWindowsRenderWithAlpha), and the recovered bitmap is
// drawn back with filter level 2. When the transform neither rotates nor skews, the element's
// rectangles are first mapped to device pixels so that one bitmap pixel covers one device
// pixel; otherwise the bitmap has the element's own size and is drawn under the transform.
//
// Unclipped renderings are kept in a small cache keyed by theme data, part, state and device
// size: redrawing a widget in a state it had is a copy. The cache is emptied when a theme
// unloads (its handles close with it).
#include "platform/windows/display/windows_theme.h"

#include <cmath>
#include <vector>

#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/image.h"
#include "images/image_bitmap.h"
#include "platform/windows/display/gdi_helpers.h"

namespace {

typedef HRESULT(WINAPI *DrawBackground)(HANDLE, HDC, int, int, const RECT *, const RECT *);
// The engine's theme's drawing entry point while an element renders.
DrawBackground s_draw = nullptr;

// At most this many renderings are kept; the least recently used goes first.
constexpr size_t kCacheLimit = 48;
struct CacheEntry {
    HANDLE data;
    int32_t part, state;
    uint32_t width, height;
    QKImageBitmap *bitmap;
};
std::vector<CacheEntry> s_cache; // most recently used last

QKImageBitmap *CacheFind(HANDLE data, int32_t part, int32_t state, uint32_t width, uint32_t height) {
    for (size_t i = s_cache.size(); i-- > 0;) {
        CacheEntry &e = s_cache[i];
        if (e.data == data && e.part == part && e.state == state && e.width == width && e.height == height) {
            CacheEntry hit = e;
            s_cache.erase(s_cache.begin() + ptrdiff_t(i));
            s_cache.push_back(hit);
            return hit.bitmap;
        }
    }
    return nullptr;
}

// Keeps the bitmap (the cache owns it from here on); false when it cannot.
bool CacheAdd(const CacheEntry &entry) {
    if (s_cache.size() >= kCacheLimit) {
        QKImageBitmapDestroy(s_cache.front().bitmap);
        s_cache.erase(s_cache.begin());
    }
    s_cache.push_back(entry);
    return true;
}

struct Job {
    HANDLE data;
    int32_t part, state;
    RECT rect, clip;
    bool clip_flag;
    RECT region;
};

void Render(HDC dc, void *p) {
    const Job &job = *static_cast<const Job *>(p);
    int saved = SaveDC(dc);
    // With the clip flag the region rectangle is left out: an edit field's frame around its
    // content, a group box around its label.
    if (job.clip_flag) {
        HRGN region = CreateRectRgnIndirect(&job.rect), hole = CreateRectRgnIndirect(&job.region);
        if (region != nullptr && hole != nullptr && CombineRgn(region, region, hole, RGN_DIFF) != ERROR)
            SelectClipRgn(dc, region);
        if (region != nullptr)
            DeleteObject(region);
        if (hole != nullptr)
            DeleteObject(hole);
    }
    s_draw(job.data, dc, job.part, job.state, &job.rect, &job.clip);
    RestoreDC(dc, saved);
}

QKGfxRectangle Float(const QKRectangle &r) {
    return QKGfxRectangle{float(r.x), float(r.y), float(r.width), float(r.height)};
}

// Integer device bounds of a user-space rectangle under the transform.
QKGfxIntegerRectangle Device(const QKRectangle &r, QKGfxAffineTransform t) {
    QKGfxRectangle m = QKGfxRectangleApplyAffineTransform(Float(r), t);
    if (m.width < 0)
        m.x += m.width, m.width = -m.width;
    if (m.height < 0)
        m.y += m.height, m.height = -m.height;
    return QKGfxRectangleGetIntegerBounds(m);
}

RECT Offset(const QKGfxIntegerRectangle &r, int32_t dx, int32_t dy) {
    return RECT{r.x - dx, r.y - dy, r.x + r.width - dx, r.y + r.height - dy};
}
RECT Offset(const QKRectangle &r, int32_t dx, int32_t dy) {
    return RECT{r.x - dx, r.y - dy, r.x + int32_t(r.width) - dx, r.y + int32_t(r.height) - dy};
}

void DrawBitmap(QKGfxContextRef context, const QKImageBitmap &bitmap, QKGfxRectangle destination) {
    QKGfxRaster raster;
    QKImageBitmapGetRaster(raster, &bitmap, true);
    QKGfxContextDrawPixels(context, raster, destination, 2);
}

} // namespace

void QKWindowsThemeCacheClear() {
    for (CacheEntry &e : s_cache)
        QKImageBitmapDestroy(e.bitmap);
    s_cache.clear();
}

uint32_t QKWindowsThemeCacheCount() {
    return uint32_t(s_cache.size());
}

bool QKWindowsThemeDrawWidget(QKGfxContextRef context, int32_t, const QKThemeElement &element) {
    // Elements come from the engine's theme: its handles, its library.
    QKTheme *theme = QKThemeGet();
    if (theme == nullptr || theme->getKind() != kQKThemeKindWindows || context == nullptr ||
        element.theme_data == nullptr)
        return false;
    s_draw = static_cast<QKWindowsTheme *>(theme)->getEntryPoints().draw_theme_background;
    if (s_draw == nullptr)
        return false;
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(context);
    Job job = {element.theme_data, element.part, element.state, {}, {}, element.clip_flag, {}};
    if (t.b != 0 || t.c != 0) {
        // Rotated or skewed: the element at its own size, drawn under the transform.
        const QKRectangle &r = element.rect;
        if (r.width == 0 || r.height == 0)
            return false;
        job.rect = Offset(r, r.x, r.y);
        job.clip = Offset(element.clip, r.x, r.y);
        job.region = Offset(element.clip_region, r.x, r.y);
        QKImageBitmap *bitmap = nullptr;
        if (!QKWindowsRenderWithAlpha(r.width, r.height, Render, &job, bitmap))
            return false;
        DrawBitmap(context, *bitmap, Float(r));
        QKImageBitmapDestroy(bitmap);
        return true;
    }
    QKGfxIntegerRectangle rect = Device(element.rect, t), clip = Device(element.clip, t);
    QKGfxIntegerRectangle area = QKGfxIntegerRectangleIntersect(rect, clip);
    if (area.width <= 0 || area.height <= 0)
        return false;
    QKGfxRectangle destination = QKGfxRectangleApplyAffineTransform(
        QKGfxRectangle{float(area.x), float(area.y), float(area.width), float(area.height)},
        QKGfxAffineTransformInvert(t));
    uint32_t width = uint32_t(area.width), height = uint32_t(area.height);
    bool cacheable = !element.clip_flag && area.x == rect.x && area.y == rect.y && area.width == rect.width &&
                     area.height == rect.height;
    if (cacheable) {
        if (QKImageBitmap *kept = CacheFind(element.theme_data, element.part, element.state, width, height)) {
            DrawBitmap(context, *kept, destination);
            return true;
        }
    }
    job.rect = Offset(rect, area.x, area.y);
    job.clip = Offset(clip, area.x, area.y);
    if (element.clip_flag)
        job.region = Offset(Device(element.clip_region, t), area.x, area.y);
    QKImageBitmap *bitmap = nullptr;
    if (!QKWindowsRenderWithAlpha(width, height, Render, &job, bitmap))
        return false;
    DrawBitmap(context, *bitmap, destination);
    if (!cacheable || !CacheAdd(CacheEntry{element.theme_data, element.part, element.state, width, height, bitmap}))
        QKImageBitmapDestroy(bitmap);
    return true;
}
