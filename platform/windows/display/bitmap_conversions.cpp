// GDI reads premultiplied pixels (AlphaBlend's per-pixel alpha, the colour DIB of
// QKWindowsBitmapToDIBs): both metafiles draw a premultiplied copy of the straight engine
// pixels, so that half-transparent pixels play back as they look over white.
#include "platform/windows/display/bitmap_conversions.h"

#include <cstring>

#include "foundation/foundation.h"
#include "graphics/compositing/raster_pixels.h"
#include "graphics/gfx/geometry.h"
#include "images/image_bitmap.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/gdi_helpers.h"
#include "platform/windows/display/windows_display.h"

namespace {

constexpr DWORD kWindowsColorSpace = 0x57696E20; // LCS_WINDOWS_COLOR_SPACE, "Win "
constexpr uint32_t kDragColorKey = 0x010101;

static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPV4HEADER) == 108 && sizeof(BITMAPV5HEADER) == 124,
              "the DIB headers' sizes");
static_assert(sizeof(METAFILEPICT) == 16, "the metafile picture block is 16 bytes");

const uint8_t *SourceRow(const QKImageBitmap &bitmap, uint32_t y) {
    return reinterpret_cast<const uint8_t *>(bitmap.pixels) + size_t(y) * bitmap.stride;
}

// A bitmap the conversions can read, whose sizes fit GDI's signed words.
bool Readable(const QKImageBitmap &bitmap) {
    return bitmap.pixels != nullptr && bitmap.width != 0 && bitmap.height != 0 && bitmap.width <= 0x7FFFFFFFu &&
           bitmap.height <= 0x7FFFFFFFu && uint64_t(bitmap.stride) >= uint64_t(bitmap.width) * 4;
}

// header + row x rows bytes, when that fits a block GDI describes with 32-bit sizes.
bool BlockSize(uint32_t header, uint64_t row, uint32_t rows, uint32_t &r_size) {
    uint64_t size = header + row * rows;
    if (row > 0x7FFFFFFFu || size > 0x7FFFFFFFu)
        return false;
    r_size = uint32_t(size);
    return true;
}

// A fixed global block of the size; the header's bytes then the rows, written by the caller.
bool AllocateFixed(uint32_t size, HGLOBAL &r_block, uint8_t *&r_bytes) {
    r_block = GlobalAlloc(GMEM_FIXED, size);
    r_bytes = static_cast<uint8_t *>(r_block);
    return r_block != nullptr;
}

// Row y of the bitmap, premultiplied and composited over white (opaque 0xFFRRGGBB), into
// the caller's row of width pixels.
void RowOverWhite(const QKImageBitmap &bitmap, uint32_t y, uint32_t *r_row) {
    QKGfxPremultiplyPixels(reinterpret_cast<const QKGfxColor *>(SourceRow(bitmap, y)), r_row, bitmap.width);
    QKPixelsCompositeOverWhite(r_row, bitmap.width);
}

} // namespace

bool QKWindowsBitmapToDIB24(const QKImageBitmap &bitmap, HGLOBAL &r_block) {
    uint32_t size = 0;
    uint64_t row_bytes = (uint64_t(bitmap.width) * 3 + 3) & ~uint64_t(3);
    uint32_t *row = nullptr;
    if (!Readable(bitmap) || !BlockSize(sizeof(BITMAPINFOHEADER), row_bytes, bitmap.height, size) ||
        !QKMemoryAllocate(size_t(bitmap.width) * 4, row))
        return false;
    HGLOBAL block;
    uint8_t *bytes;
    if (!AllocateFixed(size, block, bytes)) {
        QKMemoryDeallocate(row);
        return false;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = LONG(bitmap.width);
    header.biHeight = LONG(bitmap.height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    memcpy(bytes, &header, sizeof header);
    for (uint32_t y = 0; y < bitmap.height; y++) {
        uint8_t *target = bytes + sizeof header + size_t(bitmap.height - 1 - y) * row_bytes;
        RowOverWhite(bitmap, y, row);
        for (uint32_t x = 0; x < bitmap.width; x++, target += 3) {
            target[0] = uint8_t(row[x]);
            target[1] = uint8_t(row[x] >> 8);
            target[2] = uint8_t(row[x] >> 16);
        }
        memset(target, 0, size_t(row_bytes - uint64_t(bitmap.width) * 3));
    }
    QKMemoryDeallocate(row);
    r_block = block;
    return true;
}

bool QKWindowsBitmapToDIBV5(const QKImageBitmap &bitmap, HGLOBAL &r_block) {
    uint32_t size = 0;
    if (!Readable(bitmap) || !BlockSize(sizeof(BITMAPV5HEADER), uint64_t(bitmap.width) * 4, bitmap.height, size))
        return false;
    HGLOBAL block;
    uint8_t *bytes;
    if (!AllocateFixed(size, block, bytes))
        return false;
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof header;
    header.bV5Width = LONG(bitmap.width);
    header.bV5Height = LONG(bitmap.height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_RGB;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    header.bV5CSType = kWindowsColorSpace;
    memcpy(bytes, &header, sizeof header);
    size_t row_bytes = size_t(bitmap.width) * 4;
    for (uint32_t y = 0; y < bitmap.height; y++)
        memcpy(bytes + sizeof header + size_t(bitmap.height - 1 - y) * row_bytes, SourceRow(bitmap, y), row_bytes);
    r_block = block;
    return true;
}

namespace {

// The premultiplied pixels in a new top-down DIB section.
bool PremultipliedSection(HDC dc, const QKImageBitmap &bitmap, HBITMAP &r_section) {
    void *pixels = nullptr;
    if (!QKWindowsCreateDIBSection32(dc, bitmap.width, bitmap.height, r_section, pixels))
        return false;
    QKGfxColor *target = static_cast<QKGfxColor *>(pixels);
    for (uint32_t y = 0; y < bitmap.height; y++, target += bitmap.width)
        QKGfxPremultiplyPixels(reinterpret_cast<const QKGfxColor *>(SourceRow(bitmap, y)), target, bitmap.width);
    GdiFlush();
    return true;
}

// Blends the section onto the metafile at full size: per-pixel alpha, else a plain copy.
void DrawSection(HDC metafile, HDC dc, HBITMAP section, uint32_t width, uint32_t height) {
    int saved = SaveDC(metafile);
    HGDIOBJ previous = SelectObject(dc, section);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (!GdiAlphaBlend(metafile, 0, 0, int(width), int(height), dc, 0, 0, int(width), int(height), blend))
        StretchBlt(metafile, 0, 0, int(width), int(height), dc, 0, 0, int(width), int(height), SRCCOPY);
    SelectObject(dc, previous);
    if (saved != 0)
        RestoreDC(metafile, saved);
}

} // namespace

bool QKWindowsBitmapToEnhMetafile(const QKImageBitmap &bitmap, HENHMETAFILE &r_metafile) {
    if (!Readable(bitmap))
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HDC metafile = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    HBITMAP section = nullptr;
    bool made = dc != nullptr && metafile != nullptr && PremultipliedSection(dc, bitmap, section);
    if (made) {
        SetWindowOrgEx(metafile, 0, 0, nullptr);
        SetWindowExtEx(metafile, int(bitmap.width), int(bitmap.height), nullptr);
        DrawSection(metafile, dc, section, bitmap.width, bitmap.height);
    }
    HENHMETAFILE result = metafile != nullptr ? CloseEnhMetaFile(metafile) : nullptr;
    if (section != nullptr)
        DeleteObject(section);
    if (dc != nullptr)
        DeleteDC(dc);
    if (!made || result == nullptr) {
        if (result != nullptr)
            DeleteEnhMetaFile(result);
        return false;
    }
    r_metafile = result;
    return true;
}

namespace {

// The memory context the colour and mask bitmaps are made on and blitted from: the
// display's first one, or the process's shared one without a display.
HDC ConversionDC() {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    HDC dc = display != nullptr ? display->getSourceDC() : nullptr;
    return dc != nullptr ? dc : QKWindowsEnsureSharedDC();
}

// The colour bitmap (and mask) of the bitmap's premultiplied pixels.
bool ColorAndMask(HDC dc, const QKImageBitmap &bitmap, HBITMAP &r_color, HBITMAP &r_mask) {
    if (!bitmap.has_transparency && !bitmap.has_alpha)
        return QKWindowsBitmapToDIBs(dc, bitmap, r_color, r_mask);
    QKImageBitmap *copy = nullptr;
    if (!QKImageBitmapCreateWithPixels(bitmap.pixels, bitmap.stride, bitmap.width, bitmap.height, copy))
        return false;
    copy->has_transparency = true;
    copy->has_alpha = bitmap.has_alpha;
    QKImageBitmapPremultiply(copy);
    bool made = QKWindowsBitmapToDIBs(dc, *copy, r_color, r_mask);
    QKImageBitmapDestroy(copy);
    return made;
}

void Blit(HDC metafile, HDC dc, HBITMAP bitmap, uint32_t width, uint32_t height, DWORD operation) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    StretchBlt(metafile, 0, 0, int(width), int(height), dc, 0, 0, int(width), int(height), operation);
    SelectObject(dc, previous);
}

// The metafile of the colour bitmap, over its mask when it has one.
HMETAFILE RecordPicture(HDC dc, HBITMAP color, HBITMAP mask, uint32_t width, uint32_t height) {
    HDC metafile = CreateMetaFileA(nullptr);
    if (metafile == nullptr)
        return nullptr;
    SetWindowOrgEx(metafile, 0, 0, nullptr);
    SetWindowExtEx(metafile, int(width), int(height), nullptr);
    SetBkMode(metafile, TRANSPARENT);
    SetStretchBltMode(metafile, COLORONCOLOR);
    int saved = SaveDC(metafile);
    if (mask != nullptr) {
        Blit(metafile, dc, mask, width, height, SRCAND);
        Blit(metafile, dc, color, width, height, SRCPAINT);
    } else {
        Blit(metafile, dc, color, width, height, SRCCOPY);
    }
    if (saved != 0)
        RestoreDC(metafile, saved);
    return CloseMetaFile(metafile);
}

} // namespace

bool QKWindowsBitmapToMetafilePict(const QKImageBitmap &bitmap, HGLOBAL &r_block) {
    // Hundredths of a millimetre at 96 pixels an inch.
    uint64_t x_extent = uint64_t(bitmap.width) * 2540 / 96, y_extent = uint64_t(bitmap.height) * 2540 / 96;
    if (!Readable(bitmap) || x_extent > 0x7FFFFFFFu || y_extent > 0x7FFFFFFFu)
        return false;
    HDC dc = ConversionDC();
    HBITMAP color = nullptr, mask = nullptr;
    if (dc == nullptr || !ColorAndMask(dc, bitmap, color, mask))
        return false;
    HMETAFILE metafile = RecordPicture(dc, color, mask, bitmap.width, bitmap.height);
    DeleteObject(color);
    if (mask != nullptr)
        DeleteObject(mask);
    HGLOBAL block = metafile != nullptr ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT)) : nullptr;
    METAFILEPICT *picture = block != nullptr ? static_cast<METAFILEPICT *>(GlobalLock(block)) : nullptr;
    if (picture == nullptr) {
        if (block != nullptr)
            GlobalFree(block);
        if (metafile != nullptr)
            DeleteMetaFile(metafile);
        return false;
    }
    *picture = {MM_ANISOTROPIC, LONG(x_extent), LONG(y_extent), metafile};
    GlobalUnlock(block);
    r_block = block;
    return true;
}

namespace {

// Windows 2000 and earlier key the drag image on one colour: a transparent pixel becomes the
// key, every other its colour over white, moved off the key when it lands on it.
void KeyRow(const QKImageBitmap &bitmap, uint32_t y, uint32_t *r_row) {
    const uint32_t *source = reinterpret_cast<const uint32_t *>(SourceRow(bitmap, y));
    RowOverWhite(bitmap, y, r_row);
    for (uint32_t x = 0; x < bitmap.width; x++) {
        if (source[x] >> 24 == 0)
            r_row[x] = kDragColorKey;
        else if ((r_row[x] & 0xFFFFFF) == kDragColorKey)
            r_row[x] = (r_row[x] & 0xFF000000u) | 0x020202;
    }
}

} // namespace

bool QKWindowsBitmapToDragImage(const QKImageBitmap &bitmap, QKDataRef &r_data) {
    bool keyed = QKplatformengine.system_version <= 0x500;
    uint32_t header_size = keyed ? sizeof(BITMAPINFOHEADER) : sizeof(BITMAPV4HEADER);
    uint32_t size = 0;
    uint8_t *bytes = nullptr;
    if (!Readable(bitmap) || !BlockSize(header_size, uint64_t(bitmap.width) * 4, bitmap.height, size) ||
        !QKMemoryAllocate(size, bytes))
        return false;
    // The 40-byte header is the 108-byte one's start.
    BITMAPV4HEADER header = {};
    header.bV4Size = header_size;
    header.bV4Width = LONG(bitmap.width);
    header.bV4Height = -LONG(bitmap.height);
    header.bV4Planes = 1;
    header.bV4BitCount = 32;
    header.bV4V4Compression = BI_RGB;
    header.bV4RedMask = 0x00FF0000;
    header.bV4GreenMask = 0x0000FF00;
    header.bV4BlueMask = 0x000000FF;
    header.bV4AlphaMask = 0xFF000000;
    header.bV4CSType = kWindowsColorSpace;
    memcpy(bytes, &header, header_size);
    size_t row_bytes = size_t(bitmap.width) * 4;
    for (uint32_t y = 0; y < bitmap.height; y++) {
        uint8_t *target = bytes + header_size + size_t(y) * row_bytes;
        if (keyed)
            KeyRow(bitmap, y, reinterpret_cast<uint32_t *>(target));
        else
            memcpy(target, SourceRow(bitmap, y), row_bytes);
    }
    if (!QKDataCreateWithBytesAndRelease(bytes, size, r_data)) {
        QKMemoryDeallocate(bytes);
        return false;
    }
    return true;
}
