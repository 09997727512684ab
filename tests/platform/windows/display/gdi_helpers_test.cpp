// The GDI helpers with GDI itself as the oracle: sections read back through a blit, alpha
// recovered from AlphaBlend of known premultiplied pixels, engine bitmaps as colour and
// mask DIBs, metafiles recorded here played like the same shapes drawn directly (and their
// mask pass in white), arcs against Ellipse, and the font size.
#include "platform/windows/display/gdi_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/foundation.h"
#include "graphics/gfx/image.h"
#include "runtime/image_bitmap.h"
#include "gdi_test_support.h"

namespace {

// Colours as TestCanvas::rgb returns them, 0xRRGGBB. GDI's own COLORREF has red in the low byte,
// so RGB(255, 0, 0) on a canvas reads back as kRed.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(GdiHelpers, SectionsOfTheThreeKinds) {
    HDC dc = QKWindowsEnsureSharedDC();
    ASSERT_NE(dc, nullptr);
    // The same context each time, and therefore shared: the tests put the previous bitmap back
    // after use and never delete the context.
    EXPECT_EQ(QKWindowsEnsureSharedDC(), dc);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));

    HBITMAP bitmap = nullptr;
    void *pixels = nullptr;
    ASSERT_TRUE(QKWindowsCreateDIBSection32(dc, 3, 2, bitmap, pixels));
    DIBSECTION section;
    ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), int(sizeof section));
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    // Three pixels of four bytes, with no padding.
    EXPECT_EQ(section.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(section.dsBmih.biHeight, 2); // reported positive; the rows run top-down:
    static_cast<uint32_t *>(pixels)[0] = 0x00112233u;
    // Index 5 is row 1, column 2 in rows of three pixels.
    static_cast<uint32_t *>(pixels)[5] = 0x00445566u;
    TestCanvas canvas(3, 2, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    BitBlt(canvas.dc(), 0, 0, 3, 2, dc, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, previous);
    EXPECT_EQ(canvas.rgb(0, 0), 0x112233u);
    EXPECT_EQ(canvas.rgb(2, 1), 0x445566u);
    DeleteObject(bitmap);

    // Masks: bit 1 of variant A shows white, of variant B black.
    for (bool variant_a : {true, false}) {
        HBITMAP mask = nullptr;
        void *bits = nullptr;
        ASSERT_TRUE(variant_a ? QKWindowsCreateMaskDIBSectionA(dc, 33, 2, mask, bits)
                              : QKWindowsCreateMaskDIBSectionB(dc, 33, 2, mask, bits));
        ASSERT_EQ(GetObjectW(mask, sizeof section, &section), int(sizeof section));
        EXPECT_EQ(section.dsBm.bmBitsPixel, 1);
        // 33 pixels need 33 bits, and DIB rows are padded to whole 32-bit words: 8 bytes a row, 16
        // for both rows.
        EXPECT_EQ(section.dsBm.bmWidthBytes, 8);
        memset(bits, 0, 16);
        static_cast<uint8_t *>(bits)[0] = 0x80;  // (0, 0)
        // Row 1 starts at byte 8, and pixel 32 is the first bit of the fifth byte in the row, 8 +
        // 4 = 12. The highest bit of a byte is its leftmost pixel.
        static_cast<uint8_t *>(bits)[12] = 0x80; // (32, 1)
        // A grey start: a pixel the blit missed would be neither black nor white and fail either
        // comparison.
        TestCanvas out(33, 2, 0x00777777u);
        previous = SelectObject(dc, mask);
        BitBlt(out.dc(), 0, 0, 33, 2, dc, 0, 0, SRCCOPY);
        SelectObject(dc, previous);
        uint32_t set = variant_a ? kWhite : kBlack, clear = variant_a ? kBlack : kWhite;
        EXPECT_EQ(out.rgb(0, 0), set) << variant_a;
        EXPECT_EQ(out.rgb(32, 1), set) << variant_a;
        // Neighbours of the two set bits, one in the same row and one in the same column, show
        // that neither the bit order nor the row length is off.
        EXPECT_EQ(out.rgb(1, 0), clear) << variant_a;
        EXPECT_EQ(out.rgb(32, 0), clear) << variant_a;
        DeleteObject(mask);
    }

    EXPECT_FALSE(QKWindowsCreateDIBSection32(dc, 0, 5, bitmap, pixels));
    // The sides multiply to 2^56 pixels, which a 32-bit product would wrap to 0. The size must be
    // refused, not created too small.
    EXPECT_FALSE(QKWindowsCreateDIBSection32(dc, 0x10000000u, 0x10000000u, bitmap, pixels));
    EXPECT_FALSE(QKWindowsCreateMaskDIBSectionB(dc, 5, 0, bitmap, pixels));
}

// Blends a 16 × 4 block of premultiplied pixels at (2, 1) of a 20 × 6 drawing.
struct BlendSource {
    // Must hold 64 pixels, row by row from the top: draw copies 256 bytes from it without looking
    // at the size.
    std::vector<uint32_t> pixels;
    // Keeps nothing between calls, so it draws the same over any backdrop. Recovering alpha
    // depends on that, because it compares the drawing over black with the one over white.
    static void draw(HDC dc, void *data) {
        const BlendSource &source = *static_cast<const BlendSource *>(data);
        BITMAPINFO info = {};
        // The negative height makes the rows run top-down, as they do in the vector.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HDC source_dc = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateDIBSection(source_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        memcpy(bits, source.pixels.data(), 16 * 4 * 4);
        HGDIOBJ previous = SelectObject(source_dc, bitmap);
        // The constant alpha of 255 leaves only each pixel's own alpha at work. AC_SRC_ALPHA
        // expects premultiplied colours.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, 2, 1, 16, 4, source_dc, 0, 0, 16, 4, blend);
        SelectObject(source_dc, previous);
        DeleteObject(bitmap);
        DeleteDC(source_dc);
    }
};

TEST(GdiHelpers, RenderWithAlphaRecoversBlendedPixels) {
    BlendSource source;
    for (uint32_t i = 0; i < 64; i++) {
        // Alpha climbs from 3 to 255 in steps of 4, and no channel exceeds it, as premultiplied
        // pixels require. For i = 1: a = 7, r = 7 * 1 / 4 = 1, g = 7 * 1 / 2 = 3 and b = 7.
        uint32_t a = i * 4 + 3, r = a * (i % 5) / 4, g = a * (i % 3) / 2, b = i % 2 ? a : 0;
        source.pixels.push_back(a << 24 | r << 16 | g << 8 | b);
    }
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKWindowsRenderWithAlpha(20, 6, BlendSource::draw, &source, bitmap));
    ASSERT_EQ(bitmap->width, 20u);
    ASSERT_EQ(bitmap->height, 6u);
    for (uint32_t y = 0; y < 6; y++)
        for (uint32_t x = 0; x < 20; x++) {
            bool inside = x >= 2 && x < 18 && y >= 1 && y < 5;
            // Undoes the offset of the blend: (2, 1) is source pixel 0 and (17, 4) is 3 * 16 + 15
            // = 63. Pixels that were not drawn on must come back fully clear.
            uint32_t expected = inside ? source.pixels[(y - 1) * 16 + (x - 2)] : 0u;
            ASSERT_EQ(bitmap->pixels[y * 20 + x], expected) << x << "," << y;
        }
    EXPECT_TRUE(bitmap->has_transparency);
    EXPECT_TRUE(bitmap->has_alpha);
    QKImageBitmapDestroy(bitmap);
}

void FillRed(HDC dc, void *) {
    // Covers the whole 4 x 3 drawing, so no backdrop shows anywhere.
    RECT all = {0, 0, 4, 3};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
}

TEST(GdiHelpers, RenderWithAlphaOfAnOpaqueDrawing) {
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKWindowsRenderWithAlpha(4, 3, FillRed, nullptr, bitmap));
    // The brush carries no alpha. The 0xFF is recovered from the drawing being the same over both
    // backdrops.
    for (uint32_t i = 0; i < 12; i++)
        ASSERT_EQ(bitmap->pixels[i], 0xFFFF0000u) << i;
    EXPECT_FALSE(bitmap->has_transparency);
    EXPECT_FALSE(bitmap->has_alpha);
    QKImageBitmapDestroy(bitmap);
    // A side of zero is refused before there is anything to draw.
    EXPECT_FALSE(QKWindowsRenderWithAlpha(0, 3, FillRed, nullptr, bitmap));
}

// The DIB's own pixels and what its mask shows when blitted (set bits black).
std::vector<uint32_t> SectionPixels(HBITMAP bitmap, uint32_t count) {
    DIBSECTION section;
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for another kind of bitmap the
    // size differs and the result is empty.
    if (GetObjectW(bitmap, sizeof section, &section) != int(sizeof section))
        return {};
    // GDI may hold drawing calls back in a batch, so they are flushed before the bits are read
    // directly from memory.
    GdiFlush();
    const uint32_t *p = static_cast<const uint32_t *>(section.dsBm.bmBits);
    return std::vector<uint32_t>(p, p + count);
}

std::vector<uint32_t> MaskShows(HBITMAP mask, int width, int height) {
    // Shows the mask through its colour table by blitting it, so the result holds the colours seen
    // and not the raw bits. The grey start exposes pixels the blit missed.
    TestCanvas out(width, height, 0x00777777u);
    HDC dc = QKWindowsEnsureSharedDC();
    HGDIOBJ previous = SelectObject(dc, mask);
    BitBlt(out.dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, previous);
    std::vector<uint32_t> shown;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            shown.push_back(out.rgb(x, y));
    return shown;
}

TEST(GdiHelpers, BitmapToDIBs) {
    // 3 × 2 with rows of 4 words: opaque red, clear, half-covered; then the padding word.
    const uint32_t pad = 0xDEADBEEFu;
    // The padding has a recognisable value: code that ignored the 16-byte stride would carry it
    // into the second row.
    std::vector<uint32_t> partial = {0xFFFF0000u, 0x00000000u, 0x80400020u, pad,
                                     0x80808080u, 0xFF00FF00u, 0x01010000u, pad};
    QKImageBitmap bitmap = {3, 2, 16, partial.data(), true, true};
    HDC dc = QKWindowsEnsureSharedDC();
    HBITMAP color = nullptr, mask = nullptr;
    ASSERT_TRUE(QKWindowsBitmapToDIBs(dc, bitmap, color, mask));
    ASSERT_NE(mask, nullptr);
    // Over white: each channel + 255 - alpha; clear pixels white.
    EXPECT_EQ(SectionPixels(color, 6), (std::vector<uint32_t>{0xFFFF0000u, 0xFFFFFFFFu, 0xFFBF7F9Fu, 0xFFFFFFFFu,
                                                              0xFF00FF00u, 0xFFFFFEFEu}));
    // Only the pixel with alpha 0 shows white. Any coverage at all, even alpha 1, counts as part
    // of the picture, which is why the colours had to be blended with white beforehand.
    EXPECT_EQ(MaskShows(mask, 3, 2), (std::vector<uint32_t>{kBlack, kWhite, kBlack, kBlack, kBlack, kBlack}));
    DeleteObject(color);
    DeleteObject(mask);

    // Transparency without partial alpha: a mask, the colours as they are.
    std::vector<uint32_t> cutout = {0xFF123456u, 0x00ABCDEFu};
    QKImageBitmap two = {2, 1, 8, cutout.data(), true, false};
    ASSERT_TRUE(QKWindowsBitmapToDIBs(dc, two, color, mask));
    ASSERT_NE(mask, nullptr);
    // With has_alpha false nothing is blended: even the clear pixel keeps its colour bits
    // 0xABCDEF.
    EXPECT_EQ(SectionPixels(color, 2), cutout);
    EXPECT_EQ(MaskShows(mask, 2, 1), (std::vector<uint32_t>{kBlack, kWhite}));
    DeleteObject(color);
    DeleteObject(mask);

    // Opaque: no mask.
    QKImageBitmap opaque = {2, 1, 8, cutout.data(), false, false};
    ASSERT_TRUE(QKWindowsBitmapToDIBs(dc, opaque, color, mask));
    // The pixels are those of the previous case, one of them with alpha 0, so it is the flag that
    // decides. The variable still held the deleted handle, so null shows that the call writes it
    // even when no mask is made.
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(SectionPixels(color, 2), cutout);
    DeleteObject(color);

    // A stride of 8 bytes has room for two pixels, fewer than the width of 3, so the bitmap is
    // refused.
    QKImageBitmap narrow = {3, 2, 8, partial.data(), true, true};
    EXPECT_FALSE(QKWindowsBitmapToDIBs(dc, narrow, color, mask));
}

TEST(GdiHelpers, ImageToDIBsReadsTheImagesTransparency) {
    std::vector<uint32_t> pixels = {0xFF0000FFu, 0x80000080u};
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, 2, 1, 8, pixels.data()};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    HBITMAP color = nullptr, mask = nullptr;
    ASSERT_TRUE(QKWindowsImageToDIBs(QKWindowsEnsureSharedDC(), image, color, mask));
    ASSERT_NE(mask, nullptr);
    // The second pixel has alpha 0x80: 0 + 0x7F = 0x7F for red and green, 0x80 + 0x7F = 0xFF for
    // blue.
    EXPECT_EQ(SectionPixels(color, 2), (std::vector<uint32_t>{0xFF0000FFu, 0xFF7F7FFFu}));
    // Half-covered is not clear, so the mask is made but black throughout.
    EXPECT_EQ(MaskShows(mask, 2, 1), (std::vector<uint32_t>{kBlack, kBlack}));
    DeleteObject(color);
    DeleteObject(mask);
    QKGfxImageRelease(image);
}

// The image's own format and alpha decide: an opaque image has no mask; one whose pixels are
// all clear or opaque has a mask and its colours as they are (nothing is composited).
TEST(GdiHelpers, ImageToDIBsWithoutPartialAlpha) {
    struct Case {
        // The format the raster is declared with, the pixels that must come back unchanged, and
        // what the mask shows when there is one.
        uint32_t format;
        std::vector<uint32_t> pixels;
        bool has_mask;
        std::vector<uint32_t> mask;
    } cases[] = {
        {kQKGfxRasterFormatOpaque, {0xFF112233u, 0xFF445566u}, false, {}},
        {kQKGfxRasterFormatPremultiplied, {0xFF112233u, 0x00000000u}, true, {kBlack, kWhite}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.format);
        QKGfxRaster raster = {c.format, 2, 1, 8, c.pixels.data()};
        QKGfxImageRef image = nullptr;
        ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
        HBITMAP color = nullptr, mask = nullptr;
        ASSERT_TRUE(QKWindowsImageToDIBs(QKWindowsEnsureSharedDC(), image, color, mask));
        EXPECT_EQ(SectionPixels(color, 2), c.pixels);
        EXPECT_EQ(mask != nullptr, c.has_mask);
        if (mask != nullptr) {
            EXPECT_EQ(MaskShows(mask, 2, 1), c.mask);
            DeleteObject(mask);
        }
        DeleteObject(color);
        QKGfxImageRelease(image);
    }
}

// ---------------------------------------------------------------------------------------
// Metafiles.

constexpr int kPictureWidth = 100, kPictureHeight = 80;

// The shapes, in logical units of the picture: a red rectangle and a blue ellipse.
void DrawShapes(HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    // Without a pen the shapes are pure fills, so no third colour appears at their edges.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ brush = SelectObject(dc, red);
    Rectangle(dc, 10, 10, 50, 40);
    SelectObject(dc, blue);
    Ellipse(dc, 55, 20, 95, 70);
    // Both brushes must be out of the context before they are deleted. The value saved is the one
    // from before red was selected, not red itself.
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    DeleteObject(red);
    DeleteObject(blue);
}

std::vector<uint8_t> EnhancedShapes() {
    // The frame, in 0.01 mm of the reference (the screen), is exactly the picture's pixels.
    HDC screen = GetDC(nullptr);
    // Pixels to hundredths of a millimetre. On a screen 508 mm and 1920 pixels wide, 100 * 100 *
    // 508 / 1920 = 2645, or 26.45 mm. Multiplying first keeps the integer division from losing
    // more than the last unit.
    RECT frame = {0, 0, kPictureWidth * 100 * GetDeviceCaps(screen, HORZSIZE) / GetDeviceCaps(screen, HORZRES),
                  kPictureHeight * 100 * GetDeviceCaps(screen, VERTSIZE) / GetDeviceCaps(screen, VERTRES)};
    ReleaseDC(nullptr, screen);
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    DrawShapes(recorder);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    // Called without a buffer, GetEnhMetaFileBits returns the size needed; the second call fills
    // it. The bytes are a copy, so the metafile can then be deleted.
    std::vector<uint8_t> data(GetEnhMetaFileBits(metafile, 0, nullptr));
    GetEnhMetaFileBits(metafile, UINT(data.size()), data.data());
    DeleteEnhMetaFile(metafile);
    return data;
}

void Put16(std::vector<uint8_t> &x_data, size_t at, uint16_t v) {
    // Low byte first, the order of metafile headers. Both at and at + 1 must lie within the data.
    x_data[at] = uint8_t(v);
    x_data[at + 1] = uint8_t(v >> 8);
}

std::vector<uint8_t> PlaceableShapes(uint16_t units_per_inch) {
    HDC recorder = CreateMetaFileW(nullptr);
    SetWindowOrgEx(recorder, 0, 0, nullptr);
    // One logical unit is one pixel of the picture, matching the bounding box written into the
    // header below.
    SetWindowExtEx(recorder, kPictureWidth, kPictureHeight, nullptr);
    DrawShapes(recorder);
    HMETAFILE metafile = CloseMetaFile(recorder);
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    // The placeable header takes 22 bytes in front of the plain metafile bits. It starts as zeros,
    // so the handle, the left and top of the box and the reserved field need no writing.
    std::vector<uint8_t> data(22 + size, 0);
    GetMetaFileBitsEx(metafile, size, data.data() + 22);
    DeleteMetaFile(metafile);
    // The two words make up the key 0x9AC6CDD7 of a placeable metafile, low word first.
    Put16(data, 0, 0xCDD7);
    Put16(data, 2, 0x9AC6);
    Put16(data, 10, kPictureWidth);
    Put16(data, 12, kPictureHeight);
    Put16(data, 14, units_per_inch);
    // The checksum is the XOR of the ten words before it, so it has to be computed after the other
    // fields are set.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= uint16_t(data[i] | data[i + 1] << 8);
    Put16(data, 20, sum);
    return data;
}

// Pixels that differ from the shapes drawn directly at the offset: the picture's mapping may
// round an edge to the next pixel (Wine 8 moves one edge of each shape: 79 pixels), up to
// the rectangle's perimeter. A misplaced or unscaled picture differs in thousands.
constexpr int kEdgeAllowance = 2 * (40 + 30);

void ExpectShapes(const TestCanvas &canvas, int dx, int dy, const char *what) {
    TestCanvas direct(canvas.width(), canvas.height(), 0xFFFFFFFFu);
    // The reference is moved by its viewport origin, without the playing code, so the two pictures
    // come about independently.
    SetViewportOrgEx(direct.dc(), dx, dy, nullptr);
    DrawShapes(direct.dc());
    EXPECT_LE(canvas.differences(direct), kEdgeAllowance) << what;
    // Three probes away from any edge: inside the rectangle, at the centre of the ellipse, and on
    // background left of both shapes. They catch a picture whose difference count stays low by
    // chance.
    EXPECT_EQ(canvas.rgb(dx + 30, dy + 25), kRed) << what;
    EXPECT_EQ(canvas.rgb(dx + 75, dy + 45), kBlue) << what;
    EXPECT_EQ(canvas.rgb(dx + 5, dy + 60), kWhite) << what;
}

TEST(GdiHelpers, MetafilesPlayLikeTheShapesDrawnDirectly) {
    struct Case {
        const char *what;
        std::vector<uint8_t> data;
    } cases[] = {{"enhanced", EnhancedShapes()}, {"placeable", PlaceableShapes(96)}};
    for (const Case &c : cases) {
        // More than 44 bytes, so the cut lengths used for bad data further down really are shorter
        // than the good data.
        ASSERT_GT(c.data.size(), 44u) << c.what;
        // 0 tests the picture at the origin, 20 puts it at (20, 10). The canvas has 40 pixels to
        // spare each way, so nothing is cut off.
        for (int offset : {0, 20}) {
            TestCanvas canvas(kPictureWidth + 40, kPictureHeight + 40, 0xFFFFFFFFu);
            QKRectangle rect = {int16_t(offset), int16_t(offset / 2), kPictureWidth, kPictureHeight};
            ASSERT_TRUE(QKWindowsPlayMetafile(canvas.dc(), nullptr, c.data.data(), c.data.size(), rect)) << c.what;
            ExpectShapes(canvas, offset, offset / 2, c.what);
        }
    }
}

TEST(GdiHelpers, TheMaskPassPlaysEveryShapeInWhite) {
    for (const std::vector<uint8_t> &data : {EnhancedShapes(), PlaceableShapes(96)}) {
        TestCanvas canvas(kPictureWidth, kPictureHeight, 0xFFFFFFFFu), mask(kPictureWidth, kPictureHeight, 0);
        // A drawing mode under which white on black would give black. The shapes come out white
        // only if playing sets a mode of its own, and the last check of this loop needs an unusual
        // value to see it restored.
        SetROP2(mask.dc(), R2_NOTXORPEN);
        ASSERT_TRUE(QKWindowsPlayMetafile(canvas.dc(), mask.dc(), data.data(), data.size(),
                                          {0, 0, kPictureWidth, kPictureHeight}));
        // The mask shows the shapes' pixels (the red and blue of the canvas) and only those.
        int mismatched = 0;
        for (int y = 0; y < kPictureHeight; y++)
            for (int x = 0; x < kPictureWidth; x++) {
                bool shape = canvas.rgb(x, y) != kWhite;
                uint32_t m = mask.rgb(x, y);
                ASSERT_TRUE(m == kWhite || m == kBlack) << x << "," << y << " " << std::hex << m;
                // Counts a pixel that is in the canvas but not in the mask, and the reverse. A few
                // are tolerated along the edges only.
                mismatched += shape != (m == kWhite);
            }
        EXPECT_LE(mismatched, kEdgeAllowance / 2);
        EXPECT_EQ(mask.rgb(30, 25), kWhite);
        EXPECT_EQ(mask.rgb(75, 45), kWhite);
        EXPECT_EQ(mask.rgb(5, 60), kBlack);
        // The mask context's own state comes back.
        EXPECT_EQ(GetROP2(mask.dc()), R2_NOTXORPEN);
    }
}

TEST(GdiHelpers, BadMetafileDataPlaysNothing) {
    std::vector<uint8_t> enhanced = EnhancedShapes(), placeable = PlaceableShapes(96);
    // The header is well formed with a correct checksum; only the scale is missing, and with it
    // the size of the picture.
    std::vector<uint8_t> no_units = PlaceableShapes(0);
    std::vector<uint8_t> neither(200, 0x41);
    struct Case {
        const char *what;
        const std::vector<uint8_t> &data;
        // How many bytes of the data are passed on. 21 is one short of the placeable header, 22 is
        // the header with nothing after it, and 43 is one short of the end of the enhanced
        // signature, which fills bytes 40 to 43.
        size_t size;
    } cases[] = {
        {"placeable, no units per inch", no_units, no_units.size()},
        {"placeable header cut short", placeable, 21},
        {"placeable header without bits", placeable, 22},
        {"enhanced signature cut short", enhanced, 43},
        {"neither kind", neither, neither.size()},
        {"nothing", neither, 0},
    };
    for (const Case &c : cases) {
        // Exactly the bytes the case gives, so that a read past them is seen.
        std::vector<uint8_t> block(c.data.begin(), c.data.begin() + c.size);
        TestCanvas canvas(kPictureWidth, kPictureHeight, 0xFFFFFFFFu), mask(kPictureWidth, kPictureHeight, 0);
        EXPECT_FALSE(QKWindowsPlayMetafile(canvas.dc(), mask.dc(), block.data(), block.size(),
                                           {0, 0, kPictureWidth, kPictureHeight}))
            << c.what;
        // Not just a false result but no trace of a partial drawing: all 8000 pixels of both
        // canvases are as they began.
        EXPECT_EQ(canvas.count(kWhite), kPictureWidth * kPictureHeight) << c.what;
        EXPECT_EQ(mask.count(kBlack), kPictureWidth * kPictureHeight) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Arcs.

struct ArcCanvas : TestCanvas {
    // Black pen and brush on white, so every pixel drawn can be counted. Stock objects need no
    // deletion.
    ArcCanvas() : TestCanvas(100, 80, 0xFFFFFFFFu) {
        SelectObject(dc(), GetStockObject(BLACK_PEN));
        SelectObject(dc(), GetStockObject(BLACK_BRUSH));
    }
    bool black(int x, int y) const { return rgb(x, y) == kBlack; }
};

TEST(GdiHelpers, ArcsOfAWholeTurnAndOfNone) {
    ArcCanvas ellipse, arc, mask, none;
    Ellipse(ellipse.dc(), 10, 10, 90, 70);
    // From 390 to 30 degrees is a difference of 360, a whole turn, with a start beyond 360 at
    // that. It must equal the plain ellipse in the same box, in the mask as well.
    QKWindowsDrawArc(arc.dc(), mask.dc(), true, 10, 10, 90, 70, 390, 30);
    EXPECT_EQ(arc.differences(ellipse), 0);
    EXPECT_EQ(mask.differences(ellipse), 0);
    // Start and end coincide, which is no arc at all and not a whole turn.
    QKWindowsDrawArc(none.dc(), nullptr, true, 10, 10, 90, 70, 45, 45);
    EXPECT_EQ(none.count(kWhite), 100 * 80);
}

TEST(GdiHelpers, AQuarterPieIsTheEllipsesUpperRightQuarter) {
    // Filled, the box grows by a pixel each way: the ellipse to compare is (10, 10, 91, 71),
    // centred at (50, 40).
    ArcCanvas ellipse, pie, mask;
    Ellipse(ellipse.dc(), 10, 10, 91, 71);
    QKWindowsDrawArc(pie.dc(), mask.dc(), true, 10, 10, 90, 70, 0, 90);
    EXPECT_EQ(mask.differences(pie), 0);
    int outside_ellipse = 0, covered = 0, missed = 0;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 100; x++) {
            // The centre lines are at x = 50 and y = 40. The columns 49 to 51 and rows 39 to 41
            // are left out of both tests, as the straight sides of the pie run there and may round
            // either way.
            bool upper_right = x > 51 && y < 39, elsewhere = x < 49 || y > 41;
            outside_ellipse += pie.black(x, y) && !ellipse.black(x, y);
            if (upper_right && ellipse.black(x, y))
                (pie.black(x, y) ? covered : missed)++;
            if (elsewhere) {
                ASSERT_FALSE(pie.black(x, y)) << x << "," << y;
            }
        }
    // Edge pixels of the two outlines may differ; the quarter's inside may not.
    EXPECT_LE(outside_ellipse, 4);
    EXPECT_LE(missed, 4);
    // A quarter of an ellipse with radii 40 and 30 covers about 940 pixels. The bound keeps an
    // empty or thin drawing from passing.
    EXPECT_GT(covered, 800);
}

TEST(GdiHelpers, AnUnfilledArcFollowsTheEllipsesOutline) {
    ArcCanvas outline, arc;
    // Leaves the outline only, to match an arc that is not filled.
    SelectObject(outline.dc(), GetStockObject(NULL_BRUSH));
    Ellipse(outline.dc(), 10, 10, 90, 70);
    // Angles run anticlockwise from the right: 0 to 90 was the upper right quarter, 90 to 180 is
    // the upper left.
    QKWindowsDrawArc(arc.dc(), nullptr, false, 10, 10, 90, 70, 90, 180);
    int on_outline = 0, off_outline = 0;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 100; x++) {
            if (!arc.black(x, y))
                continue;
            // The upper-left quarter only.
            ASSERT_TRUE(x <= 51 && y <= 41) << x << "," << y;
            (outline.black(x, y) ? on_outline : off_outline)++;
        }
    EXPECT_GT(on_outline, 40);
    // The arc is not filled, so its box is not enlarged and it should follow the outline of the
    // same box, apart from a few rounded pixels.
    EXPECT_LE(off_outline, 3);
}

TEST(GdiHelpers, FontPointSize) {
    LOGFONTA description = {};
    // A negative height gives the character height without internal leading, here 20 pixels.
    description.lfHeight = -20;
    strcpy(description.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&description);
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(QKWindowsFontPointSize(256.0, font), 20.0);
    // The result is the character height scaled by the first argument over 256: 20 * 96 / 256 =
    // 7.5.
    EXPECT_DOUBLE_EQ(QKWindowsFontPointSize(96.0, font), 7.5);
    DeleteObject(font);
    // Without a font the size is 0, which a caller can tell from any real size.
    EXPECT_EQ(QKWindowsFontPointSize(256.0, nullptr), 0.0);
}

} // namespace

namespace {

TEST(GdiHelpers, RenderWithAlphaWithoutMemoryForTheBitmap) {
    QKImageBitmap *bitmap = nullptr;
    // Two runs, each with the failure armed at a different count, so that more than one way out is
    // taken.
    for (uint32_t n : {1u, 2u}) {
        QKMemoryArmFailure(n, false);
        bool done = QKWindowsRenderWithAlpha(4, 3, FillRed, nullptr, bitmap);
        bool fired = QKMemoryFailureFired();
        // Disarmed before the checks, so the failure cannot strike in a later allocation. Whether
        // it fired has to be read before that.
        QKMemoryArmFailure(0, false);
        EXPECT_TRUE(fired) << n;
        EXPECT_FALSE(done) << n;
        // The caller is left with no bitmap, so there is nothing to destroy after a failure.
        EXPECT_EQ(bitmap, nullptr) << n;
    }
}

} // namespace
