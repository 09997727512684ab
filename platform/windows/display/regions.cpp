#include "platform/windows/display/regions.h"

#include "foundation/foundation.h"
#include "graphics/alpha_region.h"
#include "runtime/image_bitmap.h"

#include <utility>

static_assert(sizeof(RGNDATAHEADER) == sizeof(QKRegionDataHeader), "the collector's header is the system's");
static_assert(sizeof(RECT) == sizeof(QKRegionDataRect), "the collector's rectangle is the system's");

namespace {

// The region united from the collector's batches; none until the first.
struct RegionBuild {
    HRGN region = nullptr;
};

bool UniteBatch(void *context, const QKRegionDataHeader *data, size_t bytes) {
    RegionBuild &build = *static_cast<RegionBuild *>(context);
    HRGN batch = ExtCreateRegion(nullptr, DWORD(bytes), reinterpret_cast<const RGNDATA *>(data));
    if (batch == nullptr)
        return false;
    if (build.region == nullptr) {
        build.region = batch;
        return true;
    }
    bool united = CombineRgn(build.region, build.region, batch, RGN_OR) != ERROR;
    DeleteObject(batch);
    return united;
}

// Hands the region out when collection ended well, else deletes what was made.
bool EndBuild(RegionBuild &x_build, bool collected, HRGN &r_region) {
    if (!collected || x_build.region == nullptr) {
        QKWindowsRegionDestroy(x_build.region);
        return false;
    }
    r_region = x_build.region;
    return true;
}

// The region's data in a block of the caller's (QKMemoryDeallocate), its rectangles checked
// to lie inside it.
bool ReadRegionData(HRGN region, RGNDATA *&r_data) {
    if (region == nullptr)
        return false;
    DWORD size = GetRegionData(region, 0, nullptr);
    RGNDATA *data = nullptr;
    if (size < sizeof(RGNDATAHEADER) || !QKMemoryAllocate(size, data))
        return false;
    if (GetRegionData(region, size, data) == 0 || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
        uint64_t(data->rdh.nCount) * sizeof(RECT) > size - data->rdh.dwSize) {
        QKMemoryDeallocate(data);
        return false;
    }
    r_data = data;
    return true;
}

RECT *RegionRects(RGNDATA *data) {
    return reinterpret_cast<RECT *>(reinterpret_cast<uint8_t *>(data) + data->rdh.dwSize);
}

int16_t Clamp16(LONG v) {
    return v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : int16_t(v);
}

uint16_t ClampLength(int64_t v) {
    return v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : uint16_t(v);
}

bool AddGfxRect(void *context, const QKGfxIntegerRectangle &rect) {
    int64_t right = int64_t(rect.x) + rect.width, bottom = int64_t(rect.y) + rect.height;
    if (right > INT32_MAX || bottom > INT32_MAX)
        return false;
    return static_cast<QKRegionDataCollector *>(context)->add(rect.x, rect.y, int32_t(right), int32_t(bottom));
}

} // namespace

bool QKWindowsRegionCreate(HRGN &r_region) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region == nullptr)
        return false;
    r_region = region;
    return true;
}

void QKWindowsRegionDestroy(HRGN region) {
    if (region != nullptr)
        DeleteObject(region);
}

bool QKWindowsRegionOffset(HRGN region, int32_t dx, int32_t dy) {
    return region != nullptr && OffsetRgn(region, dx, dy) != ERROR;
}

bool QKWindowsRegionIncludeRect(HRGN region, const QKRectangle &rect) {
    if (region == nullptr)
        return false;
    if (rect.width == 0 || rect.height == 0)
        return true;
    HRGN addition = CreateRectRgn(rect.x, rect.y, LONG(rect.x) + rect.width, LONG(rect.y) + rect.height);
    if (addition == nullptr)
        return false;
    bool united = CombineRgn(region, region, addition, RGN_OR) != ERROR;
    DeleteObject(addition);
    return united;
}

bool QKWindowsRegionFromGfxRegion(QKGfxRegionRef gfx_region, HRGN &r_region) {
    if (gfx_region == nullptr)
        return false;
    RegionBuild build;
    QKRegionDataCollector collector(UniteBatch, &build);
    bool collected = QKGfxRegionIterateRects(gfx_region, AddGfxRect, &collector) && collector.finish();
    return EndBuild(build, collected, r_region);
}

bool QKWindowsRegionToGfxRegion(HRGN region, QKGfxRegionRef &r_gfx_region) {
    RGNDATA *data = nullptr;
    if (!ReadRegionData(region, data))
        return false;
    QKGfxRegionRef gfx_region = nullptr;
    bool done = QKGfxRegionCreate(gfx_region);
    const RECT *rects = RegionRects(data);
    for (DWORD i = 0; done && i < data->rdh.nCount; i++) {
        const RECT &r = rects[i];
        done = QKGfxRegionAddRect(gfx_region, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    QKMemoryDeallocate(data);
    if (!done) {
        QKGfxRegionDestroy(gfx_region);
        return false;
    }
    r_gfx_region = gfx_region;
    return true;
}

bool QKWindowsRegionIterate(HRGN region, QKWindowsRegionCallback callback, void *context) {
    RGNDATA *data = nullptr;
    if (!ReadRegionData(region, data))
        return false;
    const RECT *rects = RegionRects(data);
    for (DWORD i = 0; i < data->rdh.nCount; i++) {
        const RECT &r = rects[i];
        QKRectangle rect = {Clamp16(r.left), Clamp16(r.top), ClampLength(int64_t(r.right) - r.left),
                            ClampLength(int64_t(r.bottom) - r.top)};
        if (!callback(context, rect))
            break;
    }
    QKMemoryDeallocate(data);
    return true;
}

bool QKWindowsSelectClipGfxRegion(QKGfxRegionRef gfx_region, HDC dc) {
    HRGN logical = nullptr;
    if (!QKWindowsRegionFromGfxRegion(gfx_region, logical))
        return false;
    RGNDATA *data = nullptr;
    bool read = ReadRegionData(logical, data);
    QKWindowsRegionDestroy(logical);
    if (!read)
        return false;
    RECT *rects = RegionRects(data);
    DWORD count = data->rdh.nCount;
    // Each rectangle is two corner points; the bounds move with them.
    bool mapped = (count == 0 || LPtoDP(dc, reinterpret_cast<POINT *>(rects), int(count * 2))) &&
                  LPtoDP(dc, reinterpret_cast<POINT *>(&data->rdh.rcBound), 2);
    HRGN device = nullptr;
    if (mapped) {
        // A mirroring mapping swaps the corners.
        for (RECT *r = rects; r != rects + count; r++) {
            if (r->left > r->right)
                std::swap(r->left, r->right);
            if (r->top > r->bottom)
                std::swap(r->top, r->bottom);
        }
        RECT &bound = data->rdh.rcBound;
        if (bound.left > bound.right)
            std::swap(bound.left, bound.right);
        if (bound.top > bound.bottom)
            std::swap(bound.top, bound.bottom);
        device = ExtCreateRegion(nullptr, data->rdh.dwSize + count * sizeof(RECT), data);
    }
    QKMemoryDeallocate(data);
    if (device == nullptr)
        return false;
    bool selected = SelectClipRgn(dc, device) != ERROR;
    DeleteObject(device);
    return selected;
}

bool QKWindowsSetWindowRegion(HRGN region, HWND window) {
    return SetWindowRgn(window, region, TRUE) != 0;
}

bool QKWindowsRegionFromAlpha(const QKImageBitmap &bitmap, HRGN &r_region) {
    if (bitmap.pixels == nullptr && bitmap.width != 0 && bitmap.height != 0)
        return false;
    RegionBuild build;
    QKRegionDataCollector collector(UniteBatch, &build);
    bool collected = QKRegionDataCollectAlphaRuns(bitmap.pixels, bitmap.width, bitmap.height, bitmap.stride, collector);
    return EndBuild(build, collected, r_region);
}

// ---------------------------------------------------------------------------------------
// Text in the system code page.

QKWindowsNativeToWide::QKWindowsNativeToWide(const char *text, uint32_t length) {
    if (length > 0x3FFFFFFFu || (text == nullptr && length != 0))
        return;
    int units = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, int(length), nullptr, 0);
    if (length != 0 && units <= 0)
        return;
    if (!QKMemoryAllocate((size_t(units) + 1) * sizeof(wchar_t), m_text))
        return;
    if (units != 0)
        MultiByteToWideChar(CP_ACP, 0, text, int(length), m_text, units);
    m_text[units] = 0;
    m_length = uint32_t(units);
}

QKWindowsNativeToWide::~QKWindowsNativeToWide() {
    QKMemoryDeallocate(m_text);
}

QKWindowsWideToNative::QKWindowsWideToNative(const wchar_t *text) {
    if (text == nullptr)
        return;
    // With the NUL.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0 || !QKMemoryAllocate(size_t(bytes), m_text))
        return;
    WideCharToMultiByte(CP_ACP, 0, text, -1, m_text, bytes, nullptr, nullptr);
    m_text[bytes - 1] = 0;
    m_length = uint32_t(bytes - 1);
}

QKWindowsWideToNative::~QKWindowsWideToNative() {
    QKMemoryDeallocate(m_text);
}
