/*
 * Makes the bitmaps that GDI drawing needs, turns engine images into them and back, and draws
 * metafiles and arcs. GDI drawing does not keep alpha, so a callback's picture is drawn twice,
 * over black and over white, and its alpha is worked out from the two results. In the other
 * direction an image becomes a colour section and, if it has transparency, a 1-bit mask. Both
 * directions build on the same section creators, which check sizes first and write their results
 * only on success. Bitmaps handed out belong to the caller, while the memory device context is
 * shared and only borrowed. Metafiles and arcs can be drawn a second time into a mask's device
 * context.
 */
#include "platform/windows/display/gdi_helpers.h"

#include <cmath>

#include "graphics/compositing/raster_pixels.h"
#include "graphics/gfx/image.h"
#include "graphics/metafile.h"
#include "images/image_bitmap.h"
#include "util/process_buffer.h"

namespace {

// DIB sections hold at most 2^31 - 1 bytes; the sizes are signed in the headers.
bool SizeFits(uint32_t width, uint32_t height, uint32_t bytes_per_row) {
    // The product is taken in 64 bits, as it could wrap in 32. At 32768 pixels of 4 bytes a row
    // has 131072 bytes: 16383 rows fit, 16384 make exactly 2^31 and are refused.
    return width != 0 && height != 0 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu &&
           uint64_t(bytes_per_row) * height <= 0x7FFFFFFFu;
}

// DIB rows end on a 32-bit boundary: 32 pixels take 4 bytes, 33 take 8. The sum is made in 64 bits
// so that a width near 2^32 does not wrap to a tiny row.
uint32_t MaskRowBytes(uint32_t width) {
    return uint32_t((uint64_t(width) + 31) / 32 * 4);
}

bool CreateMaskSection(HDC dc, uint32_t width, uint32_t height, bool black_first, HBITMAP &r_bitmap,
                       void *&r_bits) {
    if (!SizeFits(width, height, MaskRowBytes(width)))
        return false;
    // BITMAPINFO declares room for one colour only, but a 1-bit DIB reads two, so the header is
    // followed by a table of its own.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = LONG(width);
    // A negative height makes the rows run from the top down, the order in which the engine's
    // bitmaps are copied in.
    info.header.biHeight = -LONG(height);
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = MaskRowBytes(width) * height;
    RGBQUAD black = {0, 0, 0, 0}, white = {255, 255, 255, 0};
    info.colors[0] = black_first ? black : white;
    info.colors[1] = black_first ? white : black;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return false;
    }
    r_bitmap = bitmap;
    r_bits = bits;
    return true;
}

HDC__ *MakeSharedDC() {
    return CreateCompatibleDC(nullptr);
}

void FreeSharedDC(HDC__ *dc) {
    DeleteDC(dc);
}

// Draws the callback into the DIB over the background's stock brush.
void DrawOver(HDC dc, HBITMAP bitmap, int stock_brush, uint32_t width, uint32_t height,
              QKWindowsDrawCallback draw, void *data) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all = {0, 0, LONG(width), LONG(height)};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(stock_brush)));
    draw(dc, data);
    // The DIB must leave the device context before the caller deletes it: DeleteObject fails on a
    // bitmap that is still selected.
    SelectObject(dc, previous);
}

// Takes nulls, so that a chain of creations that stopped half-way can pass whatever it has.
void DeleteBitmaps(HBITMAP first, HBITMAP second) {
    if (first != nullptr)
        DeleteObject(first);
    if (second != nullptr)
        DeleteObject(second);
}

} // namespace

bool QKWindowsCreateDIBSection32(HDC dc, uint32_t width, uint32_t height, HBITMAP &r_bitmap, void *&r_pixels) {
    // The width is tested first because width * 4 is computed in 32 bits: 0x1FFFFFFF gives
    // 0x7FFFFFFC, while 0x40000000 would wrap to 0.
    if (width > 0x1FFFFFFFu || !SizeFits(width, height, width * 4))
        return false;
    BITMAPV4HEADER header = {};
    header.bV4Size = sizeof(BITMAPV4HEADER);
    header.bV4Width = LONG(width);
    header.bV4Height = -LONG(height);
    header.bV4Planes = 1;
    header.bV4BitCount = 32;
    header.bV4V4Compression = BI_RGB;
    header.bV4SizeImage = width * height * 4;
    // Read as a 32-bit number a pixel is 0xAARRGGBB, so opaque red is 0xFFFF0000.
    header.bV4RedMask = 0x00FF0000;
    header.bV4GreenMask = 0x0000FF00;
    header.bV4BlueMask = 0x000000FF;
    header.bV4AlphaMask = 0xFF000000;
    void *pixels = nullptr;
    HBITMAP bitmap =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr || pixels == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return false;
    }
    r_bitmap = bitmap;
    r_pixels = pixels;
    return true;
}

// Colour 0 is black here, so a set bit shows white; in the B variant a set bit shows black.
bool QKWindowsCreateMaskDIBSectionA(HDC dc, uint32_t width, uint32_t height, HBITMAP &r_bitmap, void *&r_bits) {
    return CreateMaskSection(dc, width, height, true, r_bitmap, r_bits);
}

bool QKWindowsCreateMaskDIBSectionB(HDC dc, uint32_t width, uint32_t height, HBITMAP &r_bitmap, void *&r_bits) {
    return CreateMaskSection(dc, width, height, false, r_bitmap, r_bits);
}

// The holder is built at the first call. Callers must not delete the device context and must put
// back what they select into it, as DrawOver does. Null has to be expected.
HDC QKWindowsEnsureSharedDC() {
    static QKProcessBuffer<HDC__> s_holder(MakeSharedDC, FreeSharedDC);
    return s_holder.get();
}

// The callback runs twice and must draw the same both times, since alpha is read from the
// difference. A pixel it leaves alone is black in one section and white in the other; an opaque
// one is equal in both. Black at half strength gives 0 and about 127, hence an alpha of about 128.
bool QKWindowsRenderWithAlpha(uint32_t width, uint32_t height, QKWindowsDrawCallback draw, void *data,
                              QKImageBitmap *&r_bitmap) {
    HDC dc = QKWindowsEnsureSharedDC();
    if (dc == nullptr || draw == nullptr)
        return false;
    HBITMAP over_black = nullptr, over_white = nullptr;
    void *black_pixels = nullptr, *white_pixels = nullptr;
    QKImageBitmap *bitmap = nullptr;
    // The engine bitmap is created last, so on any failure only the two sections can need freeing.
    if (!QKWindowsCreateDIBSection32(dc, width, height, over_black, black_pixels) ||
        !QKWindowsCreateDIBSection32(dc, width, height, over_white, white_pixels) ||
        !QKImageBitmapCreate(width, height, bitmap)) {
        DeleteBitmaps(over_black, over_white);
        return false;
    }
    DrawOver(dc, over_black, BLACK_BRUSH, width, height, draw, data);
    DrawOver(dc, over_white, WHITE_BRUSH, width, height, draw, data);
    // GDI may batch its drawing; without the flush the pixels read next could lack the last
    // operations.
    GdiFlush();
    bool has_transparency = false, has_alpha = false;
    // All three buffers are handled as one run of width * height pixels, which needs rows without
    // padding.
    QKPixelsRecoverAlpha(static_cast<const uint32_t *>(black_pixels), static_cast<const uint32_t *>(white_pixels),
                         bitmap->pixels, width * height, has_transparency, has_alpha);
    // The pixel memory goes away with the sections, so they are deleted only after the alpha has
    // been recovered.
    DeleteBitmaps(over_black, over_white);
    bitmap->has_transparency = has_transparency;
    bitmap->has_alpha = has_alpha;
    r_bitmap = bitmap;
    return true;
}

// On success r_mask is null for a bitmap without transparency, so callers must test it before use.
bool QKWindowsBitmapToDIBs(HDC dc, const QKImageBitmap &bitmap, HBITMAP &r_color, HBITMAP &r_mask) {
    uint32_t width = bitmap.width, height = bitmap.height;
    // A stride shorter than a row of pixels would make the copy read past the row.
    if (bitmap.pixels == nullptr || uint64_t(bitmap.stride) < uint64_t(width) * 4)
        return false;
    bool has_transparency = bitmap.has_transparency || bitmap.has_alpha;
    HBITMAP color = nullptr, mask = nullptr;
    void *color_pixels = nullptr, *mask_bits = nullptr;
    if (!QKWindowsCreateDIBSection32(dc, width, height, color, color_pixels) ||
        (has_transparency && !QKWindowsCreateMaskDIBSectionB(dc, width, height, mask, mask_bits))) {
        DeleteBitmaps(color, mask);
        return false;
    }
    // The bitmap's stride may exceed the section's width * 4.
    QKImageBitmap section = {width, height, width * 4, static_cast<uint32_t *>(color_pixels), false, false};
    QKImageBitmapCopyRect(&bitmap, &section, 0, 0, 0, 0, int32_t(width), int32_t(height));
    // The row size must be the one the mask section was created with, or the mask would come out
    // slanted.
    if (has_transparency)
        QKImageBitmapMakeMask(&bitmap, static_cast<uint8_t *>(mask_bits), MaskRowBytes(width), 0);
    // Plain GDI copies ignore alpha, so partly transparent pixels are blended beforehand: black at
    // half strength becomes mid grey. This works on the section, whose rows are packed, and leaves
    // the source bitmap unchanged.
    if (bitmap.has_alpha)
        QKPixelsCompositeOverWhite(static_cast<uint32_t *>(color_pixels), width * height);
    GdiFlush();
    r_color = color;
    r_mask = mask;
    return true;
}

bool QKWindowsImageToDIBs(HDC dc, QKGfxImage *image, HBITMAP &r_color, HBITMAP &r_mask) {
    QKGfxRaster raster;
    // A raster of alpha alone has no colours to put into the colour section.
    if (image == nullptr || !QKGfxImageGetRaster(image, raster) || raster.format == kQKGfxRasterFormatAlpha)
        return false;
    QKImageBitmap bitmap;
    QKImageBitmapWrapRaster(bitmap, raster);
    // Has to come before the conversion, which decides by the bitmap's transparency flags whether
    // to make a mask. An opaque raster skips the check.
    if (raster.format != kQKGfxRasterFormatOpaque)
        QKImageBitmapCheckTransparency(&bitmap);
    return QKWindowsBitmapToDIBs(dc, bitmap, r_color, r_mask);
}

namespace {

// Makes the lines and fills of a metafile white whatever their colours. The mode is set before
// every record because a record may set its own. Returning 0 would end the enumeration.
int CALLBACK PlayInWhite(HDC dc, HANDLETABLE *table, const ENHMETARECORD *record, int handles, LPARAM) {
    SetROP2(dc, R2_WHITE);
    PlayEnhMetaFileRecord(dc, table, record, UINT(handles));
    return 1;
}

HENHMETAFILE MakeEnhancedMetafile(const QKMetafileInfo &info) {
    // The bits are at most the data's size; the system takes a 32-bit count.
    if (info.bits_size > 0x7FFFFFFFu)
        return nullptr;
    UINT size = UINT(info.bits_size);
    if (info.kind == kQKMetafileEnhanced)
        return SetEnhMetaFileBits(size, info.bits);
    // An old-style metafile does not carry its size, so the extents go along. The anisotropic mode
    // lets width and height scale separately to fill the frame.
    METAFILEPICT picture = {MM_ANISOTROPIC, LONG(info.x_extent), LONG(info.y_extent), nullptr};
    return SetWinMetaFileBits(size, info.bits, nullptr, &picture);
}

} // namespace

bool QKWindowsPlayMetafile(HDC dc, HDC mask_dc, const void *data, size_t size, const QKRectangle &rect) {
    QKMetafileInfo info = QKMetafileRead(data, size);
    if (info.kind == kQKMetafileNone)
        return false;
    HENHMETAFILE metafile = MakeEnhancedMetafile(info);
    if (metafile == nullptr)
        return false;
    RECT frame = {rect.x, rect.y, LONG(rect.x) + rect.width, LONG(rect.y) + rect.height};
    bool played = PlayEnhMetaFile(dc, metafile, &frame) != 0;
    if (mask_dc != nullptr) {
        // The records and PlayInWhite change the state of the mask's device context; the saved
        // state puts it back for later drawing.
        int saved = SaveDC(mask_dc);
        EnumEnhMetaFile(mask_dc, metafile, PlayInWhite, nullptr, &frame);
        if (saved != 0)
            RestoreDC(mask_dc, saved);
    }
    DeleteEnhMetaFile(metafile);
    // Only the drawing into dc decides the answer; a failure on the mask is not reported.
    return played;
}

namespace {

int32_t Saturate(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// trunc(v) within 32 bits.
int64_t Truncate(double v) {
    // The negated test is also true for NaN, which gives 0. Converting NaN or a value out of range
    // to an integer would be undefined.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0))
        return INT32_MAX;
    return int64_t(v);
}

void ArcOn(HDC dc, bool filled, const int32_t box[4], const int32_t points[4]) {
    if (filled)
        Pie(dc, box[0], box[1], box[2], box[3], points[0], points[1], points[2], points[3]);
    else
        Arc(dc, box[0], box[1], box[2], box[3], points[0], points[1], points[2], points[3]);
}

} // namespace

void QKWindowsDrawArc(HDC dc, HDC mask_dc, bool filled, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t angle_a, int32_t angle_b) {
    if (angle_a == angle_b)
        return;
    // Compared in 64 bits, as angle_b + 360 could overflow. Angles 360 and 0 take this path: their
    // radial points would coincide and could not tell a full turn from none.
    if (int64_t(angle_a) == int64_t(angle_b) + 360) {
        Ellipse(dc, left, top, right, bottom);
        if (mask_dc != nullptr)
            Ellipse(mask_dc, left, top, right, bottom);
        return;
    }
    // 64 bits keep the increments and differences from overflowing at the ends of the 32-bit
    // range; Saturate brings the results back.
    int64_t r = right, b = bottom;
    if (filled)
        r++, b++;
    int64_t cx = (left + r) / 2, cy = (top + b) / 2, w = r - left, h = b - top;
    const double radians = 3.14159265358979323846 / 180.0;
    double a = angle_a * radians, bb = angle_b * radians;
    // GDI uses only the direction from the centre to these points, so they may lie outside the
    // box. Scaling by width and height fits the angle to the ellipse: 45 degrees in a 100 by 50
    // box gives 70 and 35.
    int64_t ax = Truncate(std::cos(a) * double(w)), ay = Truncate(std::sin(a) * double(h));
    int64_t bx = Truncate(std::cos(bb) * double(w)), by = Truncate(std::sin(bb) * double(h));
    int32_t box[4] = {left, top, Saturate(r), Saturate(b)};
    // Screen y grows downwards, hence the minus. For an unfilled box 0, 0, 100, 50 with angles 0
    // and 90 the points are (150, 25) and (50, -25): the quarter from the right edge to the top.
    int32_t points[4] = {Saturate(cx + ax), Saturate(cy - ay), Saturate(cx + bx),
                         // A radial point at the centre has no direction: it moves down
                         // a pixel.
                         Saturate(bx == 0 && by == 0 ? cy + 1 : cy - by)};
    ArcOn(dc, filled, box, points);
    if (mask_dc != nullptr)
        ArcOn(mask_dc, filled, box, points);
}

double QKWindowsFontPointSize(double scale, HFONT font) {
    LOGFONTA description;
    if (font == nullptr || GetObjectA(font, sizeof description, &description) == 0)
        return 0.0;
    // A negative lfHeight is the character height without internal leading, so the sign is turned:
    // -16 with a scale of 192 gives 12. The 0.0 above stands for no font or one that cannot be
    // read.
    return -double(description.lfHeight) * scale / 256.0;
}
