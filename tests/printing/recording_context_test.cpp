// The recording context: exact display lists for tables of drawing calls, the record and
// arena rules, and replay: a drawing recorded and replayed into a graphics context is
// pixel-equal to the same drawing made directly, at scales 1 and 2.
#include "test_support.h"

#include "display_list_dump.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/image.h"
#include "graphics/graphics_context.h"
#include "objects/recording_context.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every mark is native; drawMark logs its kind.
class ListContext : public QKRecordingContext {
public:
    // The default page is 612 by 792, which is why an unclipped mark in the expected lists ends in
    // "clip 0,0,612,792".
    explicit ListContext(QKRectangle page = {0, 0, 612, 792}) : QKRecordingContext(page) {}
    bool canDrawMarkNatively(const QKMark *) override { return true; }
    void drawMark(const QKMark *mark) override { drawn.push_back(mark->kind); }
    bool beginRasterFallback(const QKRectangle &, QKGfxContextRef &) override { return false; }
    void endRasterFallback(uint32_t) override {}
    std::vector<uint32_t> drawn;
};

// Builds an opaque colour in both forms QKColor carries: the packed 32-bit pixel and the 16-bit
// channels. Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 exactly and
// 0x80 becomes 0x8080.
QKColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return QKColor{0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257),
                   uint16_t(b * 257), 0};
}

// The caller owns the returned reference and releases it. A failed creation is reported to the
// test and gives nullptr.
QKStringRef Str(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

using Drawing = std::function<void(QKDrawingContext &)>;

// One drawing and the dump lines it must produce, in drawing order. Marks inside a group follow
// the group's own line, indented by two spaces; f and s numbers tell which fill and stroke record
// a mark refers to.
struct ListCase {
    const char *name;
    Drawing draw;
    std::vector<std::string> list;
};

TEST(RecordingContext, DisplayListsOfDrawingCalls) {
    // The clip suffix of a mark drawn while nothing narrows the page.
    const std::string page = " clip 0,0,612,792";
    ListCase cases[] = {
        {"two fills of one colour share a record",
         [](QKDrawingContext &c) {
             c.setForeground(Rgb(255, 0, 0));
             c.fillRect({10, 10, 20, 20}, false);
             // Setting the value the record already holds starts no new one, even though the first
             // fill has used it, so both rectangles say f1.
             c.setForeground(Rgb(255, 0, 0));
             c.fillRect({40, 10, 20, 20}, false);
         },
         {"rect 10,10,20,20 inset 0" + page + " f1", "rect 40,10,20,20 inset 0" + page + " f1"}},
        {"a colour change after use starts a record",
         [](QKDrawingContext &c) {
             c.setForeground(Rgb(255, 0, 0));
             c.fillRect({10, 10, 20, 20}, false);
             // The record of the first fill is in use and the colour really differs, so changing
             // it in place would recolour the first rectangle. The second one gets f2.
             c.setForeground(Rgb(0, 255, 0));
             c.fillRect({40, 10, 20, 20}, false);
         },
         {"rect 10,10,20,20 inset 0" + page + " f1", "rect 40,10,20,20 inset 0" + page + " f2"}},
        {"fillRects records one rectangle each with inset 0",
         [](QKDrawingContext &c) {
             QKRectangle r[3] = {{0, 0, 5, 5}, {10, 0, 5, 5}, {20, 0, 5, 5}};
             // The width of 3 must not leak into the list: fillRects takes no inside flag, so its
             // rectangles keep inset 0.
             c.setLineAttributes(3, 0, 1, 2);
             c.fillRects(r, 3);
         },
         {"rect 0,0,5,5 inset 0" + page + " f1", "rect 10,0,5,5 inset 0" + page + " f1",
          "rect 20,0,5,5 inset 0" + page + " f1"}},
        {"stroked shapes refer to both records; the inset is the width when inside, for fills too",
         [](QKDrawingContext &c) {
             // No width has been set yet and the default is 0, but an inside shape is still inset
             // by 1. As a fill it refers to no stroke record.
             c.fillRect({3, 3, 9, 9}, true);
             // From here an inside shape is inset by 4 and any other by 0. The fill arc at the end
             // shows that the width counts for fills too, though only f1 is listed for it.
             c.setLineAttributes(4, 0, 1, 2);
             c.drawRect({1, 2, 30, 40}, true);
             c.drawRect({1, 2, 30, 40}, false);
             c.drawRoundRect({0, 0, 50, 50}, 8, true);
             c.drawArc({0, 0, 50, 50}, 30, 90, false);
             // A segment is recorded as the same arc mark with the closed flag set; fillArc yields
             // a closed arc as well, but without a stroke record.
             c.drawSegment({0, 0, 50, 50}, 30, 90, false);
             c.fillArc({0, 0, 50, 50}, 0, 45, true);
         },
         {"rect 3,3,9,9 inset 1" + page + " f1", "rect 1,2,30,40 inset 4" + page + " s1 f1",
          "rect 1,2,30,40 inset 0" + page + " s1 f1", "roundrect 0,0,50,50 radius 8 inset 4" + page + " s1 f1",
          "arc 0,0,50,50 30 90 inset 0" + page + " s1 f1", "arc 0,0,50,50 30 90 closed inset 0" + page + " s1 f1",
          "arc 0,0,50,50 0 45 closed inset 4" + page + " f1"}},
        {"lines, segments and polygons",
         [](QKDrawingContext &c) {
             QKPoint p[3] = {{1, 1}, {9, 1}, {5, 7}};
             QKSegment s[2] = {{0, 0, 3, 3}, {4, 4, 8, 8}};
             c.drawLine(0, 0, 10, 10);
             // Each segment becomes a line mark of its own, so two segments give two lines in the
             // list, while the three points below stay together in one polygon mark.
             c.drawSegments(s, 2);
             c.drawLines(p, 3, false);
             c.fillPolygon(p, 3);
         },
         {"line 0,0,10,10" + page + " s1 f1", "line 0,0,3,3" + page + " s1 f1", "line 4,4,8,8" + page + " s1 f1",
          "polygon 1,1 9,1 5,7 open" + page + " s1 f1", "polygon 1,1 9,1 5,7 closed" + page + " f1"}},
        {"clips narrow, save and restore, and a reset clip returns to the layer's",
         [](QKDrawingContext &c) {
             c.save();
             c.clipToRect({100, 100, 50, 50});
             // Clips intersect: x runs from 120 to 150 and y from 100 to 140, which gives
             // 120,100,30,40 in the list. The fill lies wholly outside that clip and is recorded
             // all the same.
             c.clipToRect({120, 90, 50, 50});
             c.fillRect({0, 0, 5, 5}, false);
             c.restore();
             c.fillRect({0, 0, 5, 5}, false);
             // setClip puts a one-pixel clip in place and clearClip drops it again before anything
             // is drawn, so the next fill must show the full page.
             c.setClip({1, 1, 1, 1});
             c.clearClip();
             c.fillRect({0, 0, 5, 5}, false);
             c.restore(); // nothing saved: the clip stays
             c.fillRect({0, 0, 5, 5}, false);
         },
         {"rect 0,0,5,5 inset 0 clip 120,100,30,40 f1", "rect 0,0,5,5 inset 0" + page + " f1",
          "rect 0,0,5,5 inset 0" + page + " f1", "rect 0,0,5,5 inset 0" + page + " f1"}},
        {"a layer that needs no compositing makes no group",
         [](QKDrawingContext &c) {
             // Source-over at full opacity lets a layer go without a group. An image drawn with
             // this ink does get one, as the image test below shows.
             c.setInk(kQKInkBlendSrcOver);
             c.beginLayer(false);
             c.fillRect({0, 0, 5, 5}, false);
             c.endLayer();
             c.fillRect({1, 1, 5, 5}, false);
         },
         {"rect 0,0,5,5 inset 0" + page + " f1", "rect 1,1,5,5 inset 0" + page + " f1"}},
        {"a layer at opacity 128 groups its marks",
         [](QKDrawingContext &c) {
             // The layer takes the opacity in force when it begins. Setting 255 straight after
             // keeps the marks inside from being faded a second time, and is also why the nested
             // layer needs no group.
             c.setOpacity(128);
             c.beginLayer(false);
             c.setOpacity(255);
             c.fillRect({0, 0, 5, 5}, false);
             c.beginLayer(false); // nested, no group of its own
             c.fillRect({2, 2, 5, 5}, false);
             c.endLayer();
             c.endLayer();
             c.fillRect({1, 1, 5, 5}, false);
         },
         {"group opacity 128 ink 3" + page, "  rect 0,0,5,5 inset 0" + page + " f1",
          "  rect 2,2,5,5 inset 0" + page + " f1", "rect 1,1,5,5 inset 0" + page + " f1"}},
        {"text: empty or zero length records nothing, opaque text without a background has none",
         [](QKDrawingContext &c) {
             QKStringRef empty = Str(""), text = Str("hello");
             // Both calls must leave nothing behind: the first has an empty string, the second a
             // run of length 0 within "hello".
             c.drawText(1.75f, 20, empty, nullptr, false, 0, 0);
             c.drawTextRun(1, 20, text, 1, 0, nullptr, false, 0, 0);
             // The x of 1.75 is recorded as 1. The opaque flag is set, but no background colour
             // has been, so the mark has no "back" entry.
             c.drawText(1.75f, 20, text, nullptr, true, 0, 0);
             c.setBackground(Rgb(0, 0, 255));
             // Now that a background is set the opaque run carries it. Start 1 and length 3 pick
             // "ell" out of "hello".
             c.drawTextRun(5, 30, text, 1, 3, nullptr, true, 0, 0);
             // A length past the end is cut to what remains: from index 3 only "lo" is left.
             // Without the opaque flag the background is not used.
             c.drawTextRun(5, 30, text, 3, 99, nullptr, false, 0, 0);
             QKValueRelease(empty);
             QKValueRelease(text);
         },
         {"text 1,20 'hello'" + page + " f1", "text 5,30 'ell' back 2" + page + " f1",
          "text 5,30 'lo'" + page + " f1"}},
        {"links and EPS",
         [](QKDrawingContext &c) {
             QKStringRef target = Str("http://example.com/");
             c.drawLink(target, {5, 6, 7, 8});
             QKValueRelease(target);
             const char eps[] = "%!PS";
             // The boolean shows up as "owned" or "borrowed" in the dump, and the number before
             // the rectangle comes last on the line.
             c.drawEPS(eps, 4, true, 72, {1, 2, 3, 4});
             c.drawEPS(eps, 4, false, 9, {0, 0, 1, 1});
         },
         {"link 'http://example.com/' 5,6,7,8" + page, "eps 4 owned 1,2,3,4 72" + page,
          "eps 4 borrowed 0,0,1,1 9" + page}},
    };
    for (ListCase &c : cases) {
        // Each case gets a fresh context, so its records count from 1 and no clip, opacity or
        // colour carries over from the case before.
        ListContext context;
        c.draw(context);
        EXPECT_EQ(DisplayListDump(context).lines, c.list) << c.name;
        EXPECT_FALSE(context.hasFailed()) << c.name;
    }
}

TEST(RecordingContext, RecordsRestartFromTheirDefaults) {
    ListContext c;
    c.setFillStyle(kQKFillStippled, nullptr, 3, 4);
    // This fill uses the current record, so the colour change below has to start a new one. The
    // new record begins with default fill style and origin instead of inheriting the stippled
    // ones.
    c.fillRect({0, 0, 1, 1}, false);
    int16_t style, x, y;
    QKPattern *pattern;
    c.getFillStyle(style, pattern, x, y);
    EXPECT_EQ(style, kQKFillStippled);
    c.setForeground(Rgb(1, 2, 3));
    c.getFillStyle(style, pattern, x, y);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(x, 0);
    // A tiled fill without a pattern is solid.
    c.setFillStyle(kQKFillTiled, nullptr, 5, 6);
    c.getFillStyle(style, pattern, x, y);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(x, 0);
    uint16_t w, s, cap, join;
    c.getLineAttributes(w, s, cap, join);
    // The stroke defaults, read before any line attribute is set: width 0, cap 1, join 2 and a
    // miter limit of 0.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(cap, 1);
    EXPECT_EQ(join, 2);
    EXPECT_EQ(c.getMiterLimit(), 0.0);
    c.setMiterLimit(4.0);
    EXPECT_EQ(c.getMiterLimit(), 4.0);
    const uint8_t dashes[] = {4, 2};
    c.setDashes(1, dashes, 2);
    c.drawLine(0, 0, 1, 1);
    c.setLineAttributes(2, 1, 1, 2); // used: a new record, its dashes gone
    c.drawLine(0, 0, 1, 1);
    // The root group's first mark is the 1 by 1 rectangle filled at the top, so the two lines are
    // the second and third marks.
    const QKMark *first = c.getRootGroup()->first->next;
    const QKMark *second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->stroke->dash_length, 2);
    EXPECT_EQ(first->stroke->dash_data[0], 4);
    EXPECT_EQ(first->stroke->miter_limit, 4.0);
    // Had both lines shared a record, the later width and missing dashes would also apply to the
    // line already drawn.
    EXPECT_NE(first->stroke, second->stroke);
    EXPECT_EQ(second->stroke->dash_length, 0);
    EXPECT_EQ(second->stroke->width, 2);
}

// A locked context covers the clip at the device's scale; one that nothing was drawn into
// leaves no mark, one that was drawn into leaves its bitmap at that scale.
TEST(RecordingContext, LockedContextsAreAtTheDeviceScaleAndEmptyOnesLeaveNoMark) {
    ListContext c({0, 0, 100, 80});
    c.setDeviceScale(2);
    // The locked bitmap covers just this clip. At scale 2 it is 60 by 40 pixels, and its origin at
    // 10,10 moves to the bitmap's corner by a translation of -20,-20.
    c.setClip({10, 10, 30, 20});
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(c.lockGfxContext(gfx));
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(gfx);
    EXPECT_EQ(t.a, 2);
    EXPECT_EQ(t.d, 2);
    EXPECT_EQ(t.tx, -20);
    EXPECT_EQ(t.ty, -20);
    c.unlockGfxContext(gfx);
    // The first lock was released without drawing, so no empty image may be left in the list.
    EXPECT_EQ(c.getRootGroup()->first, nullptr);
    ASSERT_TRUE(c.lockGfxContext(gfx));
    QKGfxContextSetFillRGBAColor(gfx, 1, 0, 0, 1);
    QKGfxContextBeginPath(gfx);
    // The rectangle is given in page coordinates, not bitmap ones: 12,12 is inside the clip that
    // starts at 10,10.
    QKGfxContextAddRectangle(gfx, {12, 12, 4, 4});
    QKGfxContextFill(gfx);
    c.unlockGfxContext(gfx);
    const QKMark *group = c.getRootGroup()->first;
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->kind, kQKMarkGroup); // the bitmap has alpha
    const auto *image = static_cast<const QKImageMark *>(static_cast<const QKGroupMark *>(group)->first);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->kind, kQKMarkImage);
    EXPECT_EQ(QKGfxImageGetWidth(image->descriptor.image), 60u);
    EXPECT_EQ(QKGfxImageGetHeight(image->descriptor.image), 40u);
    // The bitmap has two pixels a unit, so the mark needs this scale to place 60 by 40 pixels into
    // the 30 by 20 page units checked below.
    EXPECT_EQ(image->descriptor.x_scale, 2);
    EXPECT_EQ(image->descriptor.y_scale, 2);
    EXPECT_EQ(image->dx, 10);
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
    EXPECT_EQ(c.getClip().x, 10); // the clip is back
    EXPECT_FALSE(c.hasFailed());
}

TEST(RecordingContext, ArenaBlocksAreWholePagesForTheRequest) {
    ListContext c;
    size_t blocks = c.getBlockCount();
    size_t left = c.getNewestBlockRemaining();
    // Keeps left - 56 from wrapping round, as both are unsigned.
    ASSERT_GT(left, 60u);
    // Leaves exactly 56 bytes in the block, too few for the 100 that follow, which must therefore
    // open a new block.
    ASSERT_NE(c.allocate(left - 56), nullptr);
    EXPECT_EQ(c.getNewestBlockRemaining(), 56u);
    ASSERT_NE(c.allocate(100), nullptr);
    EXPECT_EQ(c.getBlockCount(), blocks + 1);
    // The 100 bytes take 104 after rounding up to 8. What else is missing from the 4096-byte page
    // is the block's own header, measured here so that the test does not fix its size.
    size_t header = 4096 - 104 - c.getNewestBlockRemaining();
    EXPECT_LE(header, 32u);
    // Uses the block up to its last byte, so the next request cannot be served from it.
    ASSERT_NE(c.allocate(c.getNewestBlockRemaining()), nullptr);
    // (5000 + 4107) rounded down to 4096 is 8192.
    ASSERT_NE(c.allocate(5000), nullptr);
    // 5000 is already a multiple of 8, so nothing is added to it by rounding.
    EXPECT_EQ(c.getNewestBlockRemaining(), 8192 - header - 5000);
    // Sizes round up to 8, so that records of doubles and pointers stay aligned.
    size_t before = c.getNewestBlockRemaining();
    ASSERT_NE(c.allocate(5), nullptr);
    EXPECT_EQ(before - c.getNewestBlockRemaining(), 8u);
    // Rounding this size up to 8 would overflow to 0 and look like a tiny request. It has to fail
    // instead.
    EXPECT_EQ(c.allocate(SIZE_MAX - 2), nullptr);
}

// Makes a test image whose pixels differ from one another, so that a shifted or wrongly cropped
// copy shows up. With alpha, every third pixel is half transparent and stored premultiplied; the
// rest stay opaque. The caller releases the image.
QKGfxImageRef MakeImage(uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t i = 0; i < px.size(); ++i)
        px[i] = (alpha && i % 3 == 0) ? 0x80400000u : 0xFF000000u | (i * 0x0B1D2Fu & 0xFFFFFFu);
    QKGfxRaster r{alpha ? kQKGfxRasterFormatPremultiplied : kQKGfxRasterFormatOpaque, w, h, w * 4, px.data()};
    QKGfxImageRef image = nullptr;
    EXPECT_TRUE(QKGfxImageCreateWithRaster(r, image));
    return image;
}

TEST(RecordingContext, ImagesNeedingCompositingAreGroupedWithinTheirDestination) {
    // The first row is the plain case without a group. Each other row changes one thing, the
    // image's alpha, the opacity or the ink, and each alone is enough to need a group. Group and
    // image are both clipped to the destination, 8 by 8 at 50,60.
    struct Case {
        bool alpha;
        uint8_t opacity;
        uint8_t ink;
        std::vector<std::string> list;
    } cases[] = {
        {false, 255, kQKInkSrcCopy, {"image 1,1,8,8 at 50,60 clip 50,60,8,8"}},
        {true, 255, kQKInkSrcCopy, {"group opacity 255 ink 3 clip 50,60,8,8", "  image 1,1,8,8 at 50,60 clip 50,60,8,8"}},
        {false, 200, kQKInkSrcCopy, {"group opacity 200 ink 3 clip 50,60,8,8", "  image 1,1,8,8 at 50,60 clip 50,60,8,8"}},
        {false, 255, kQKInkBlendSrcOver,
         {"group opacity 255 ink 29 clip 50,60,8,8", "  image 1,1,8,8 at 50,60 clip 50,60,8,8"}},
    };
    for (Case &k : cases) {
        QKGfxImageRef image = MakeImage(10, 10, k.alpha);
        ListContext c;
        c.setOpacity(k.opacity);
        c.setInk(k.ink);
        QKImageDescriptor d{};
        d.image = image;
        const char bytes[] = "PNGDATA";
        d.data = bytes;
        // Seven bytes: the array's terminating zero is not part of the data.
        d.data_size = 7;
        d.data_type = kQKImageDescriptorDataPNG;
        c.drawImage(d, 1, 1, 8, 8, 50, 60);
        QKGfxImageRelease(image); // the mark holds its own reference
        EXPECT_EQ(DisplayListDump(c).lines, k.list);
        EXPECT_EQ(c.getClip().width, 612); // the clip is back
        const QKMark *m = c.getRootGroup()->first;
        // Steps into the group where there is one, so that the same checks reach the image mark in
        // all four cases.
        if (m->kind == kQKMarkGroup)
            m = static_cast<const QKGroupMark *>(m)->first;
        auto *im = static_cast<const QKImageMark *>(m);
        // The encoded bytes were copied: the caller's buffer is only lent for the call.
        ASSERT_NE(im->descriptor.data, nullptr);
        EXPECT_NE(im->descriptor.data, static_cast<const void *>(bytes));
        EXPECT_EQ(std::memcmp(im->descriptor.data, "PNGDATA", 7), 0);
    }
}

// Replay: the same drawing made directly and recorded then replayed.
std::vector<uint32_t> Pixels(QKGfxContextRef gfx) {
    QKGfxImageRef image = nullptr;
    EXPECT_TRUE(QKGfxContextCopyImage(gfx, image));
    QKGfxRaster r{};
    // Filled row by row because the stride, given in bytes, may be wider than the row. The result
    // is packed and two of them can be compared index by index. It stays empty if the image or its
    // raster cannot be had.
    std::vector<uint32_t> out;
    if (image != nullptr && QKGfxImageGetRaster(image, r))
        for (uint32_t y = 0; y < r.height; ++y)
            for (uint32_t x = 0; x < r.width; ++x)
                out.push_back(static_cast<const uint32_t *>(r.pixels)[size_t(y) * (r.stride / 4) + x]);
    QKGfxImageRelease(image);
    return out;
}

// The reference result. The bitmap has w by h units at the given scale, and the context is scaled
// to match, so a drawing uses the same coordinates at each scale.
std::vector<uint32_t> DrawDirect(const Drawing &draw, float scale, uint32_t w, uint32_t h) {
    QKGfxContextRef gfx = nullptr;
    EXPECT_TRUE(QKGfxContextCreate(uint32_t(w * scale), uint32_t(h * scale), true, gfx));
    QKGfxContextScale(gfx, scale, scale);
    {
        // The inner scope ends the drawing context before the pixels are read and the graphics
        // context under it is released.
        QKGraphicsContext dc(gfx);
        draw(dc);
    }
    std::vector<uint32_t> px = Pixels(gfx);
    QKGfxContextRelease(gfx);
    return px;
}

// Records the drawing, then replays it into a context set up just as in DrawDirect. The dump is
// appended to r_list, so that a failing comparison can print the marks behind it.
std::vector<uint32_t> DrawReplayed(const Drawing &draw, float scale, uint32_t w, uint32_t h, std::string &r_list) {
    ListContext recording({0, 0, uint16_t(w), uint16_t(h)});
    // Has to come before the drawing: a locked context takes its bitmap's resolution from this
    // scale, and at scale 2 a bitmap made for scale 1 would be too coarse to match.
    recording.setDeviceScale(scale);
    draw(recording);
    for (const std::string &l : DisplayListDump(recording).lines)
        r_list += l + "\n";
    QKGfxContextRef gfx = nullptr;
    EXPECT_TRUE(QKGfxContextCreate(uint32_t(w * scale), uint32_t(h * scale), true, gfx));
    QKGfxContextScale(gfx, scale, scale);
    {
        QKGraphicsContext dc(gfx);
        // In page units, as the context is already scaled.
        QKRectangle all = {0, 0, uint16_t(w), uint16_t(h)};
        // Only the root's marks are walked, in the order they were drawn, since later ones paint
        // over earlier ones. A group's children are not visited here.
        for (const QKMark *m = recording.getRootGroup()->first; m != nullptr; m = m->next)
            QKRecordingContext::replayMark(dc, m, nullptr, all);
    }
    std::vector<uint32_t> px = Pixels(gfx);
    QKGfxContextRelease(gfx);
    return px;
}

TEST(RecordingContext, ReplayIsPixelEqualToDrawingDirectly) {
    QKGfxImageRef image = MakeImage(12, 12, true);
    struct Case {
        const char *name;
        Drawing draw;
    } cases[] = {
        {"fills and strokes",
         [](QKDrawingContext &c) {
             c.setForeground(Rgb(200, 30, 30));
             c.fillRect({4, 4, 30, 20}, false);
             c.setForeground(Rgb(0, 0, 160));
             c.setLineAttributes(3, 0, kQKCapRound, kQKJoinRound);
             c.drawRect({10, 10, 40, 30}, true);
             c.drawLine(0, 60, 63, 40);
             c.drawRoundRect({20, 30, 40, 30}, 10, false);
         }},
        {"dashes, arcs and polygons",
         [](QKDrawingContext &c) {
             const uint8_t dash[] = {5, 3};
             c.setForeground(Rgb(0, 120, 0));
             // Dashes and line attributes are both set before the first stroke. Once a stroke had
             // used the record, changing the line attributes would start a new one without dashes.
             c.setDashes(2, dash, 2);
             c.setLineAttributes(2, kQKLineOnOffDash, kQKCapButt, kQKJoinMiter);
             c.drawArc({5, 5, 50, 40}, 10, 200, false);
             // Back to a solid line, so that the polygon outlined at the end of this case is not
             // dashed.
             c.setLineAttributes(1, kQKLineSolid, kQKCapButt, kQKJoinMiter);
             c.setForeground(Rgb(90, 0, 90));
             c.fillArc({30, 30, 30, 30}, 45, 135, false);
             QKPoint p[4] = {{2, 60}, {30, 35}, {60, 62}, {20, 50}};
             c.fillPolygon(p, 4);
             c.setForeground(Rgb(0, 0, 0));
             c.drawLines(p, 4, true);
         }},
        {"clips and a layer at half opacity",
         [](QKDrawingContext &c) {
             c.setForeground(Rgb(10, 100, 200));
             c.fillRect({0, 0, 64, 64}, false);
             c.save();
             c.clipToRect({8, 8, 30, 30});
             // The two fills overlap inside the layer. Composited as a group, red fully hides
             // yellow where they meet and the result is then blended once over the blue; fading
             // each fill by itself would let yellow show through the red.
             c.setOpacity(128);
             c.beginLayer(false);
             c.setOpacity(255);
             c.setForeground(Rgb(250, 250, 0));
             c.fillRect({0, 0, 50, 50}, false);
             c.setForeground(Rgb(250, 0, 0));
             c.fillRect({20, 20, 40, 40}, false);
             c.endLayer();
             c.restore();
             c.setForeground(Rgb(0, 0, 0));
             // Lies outside the clip of 8,8 to 38,38, so it appears only if restore brought the
             // full page back.
             c.fillRect({50, 50, 10, 10}, false);
         }},
        {"images, opaque and with alpha",
         [image](QKDrawingContext &c) {
             QKImageDescriptor d{};
             d.image = image;
             // A white ground gives the half-transparent pixels something to blend with.
             c.setForeground(Rgb(255, 255, 255));
             c.fillRect({0, 0, 64, 64}, false);
             c.drawImage(d, 0, 0, 12, 12, 5, 5);
             // Draws part of the image, 8 by 6 pixels from 2,3, so an ignored source offset would
             // change the pixels.
             c.drawImage(d, 2, 3, 8, 6, 30, 40);
             c.setOpacity(100);
             c.drawImage(d, 0, 0, 12, 12, 40, 10);
         }},
        {"fills inside their border, and a miter limit",
         [](QKDrawingContext &c) {
             c.setForeground(Rgb(240, 240, 240));
             c.fillRect({0, 0, 64, 64}, false);
             c.setLineAttributes(3, kQKLineSolid, kQKCapButt, kQKJoinMiter);
             c.setForeground(Rgb(200, 120, 0));
             c.fillRect({6, 6, 30, 24}, true);
             c.fillRoundRect({30, 30, 30, 30}, 8, true);
             c.fillArc({4, 34, 26, 26}, 0, 270, true);
             c.setForeground(Rgb(0, 0, 0));
             c.setMiterLimit(10.0);
             c.drawRect({6, 6, 30, 24}, true);
             // The corner at 62,14 is sharp, with a miter about 2.4 times the line width. That is
             // within the limit of 10 set above.
             QKPoint p[3] = {{40, 4}, {62, 14}, {40, 24}};
             c.drawLines(p, 3, false);
         }},
        {"drawn through a locked graphics-layer context, over earlier marks",
         [](QKDrawingContext &c) {
             c.setForeground(Rgb(20, 20, 120));
             c.fillRect({0, 0, 64, 32}, false);
             c.clipToRect({4, 4, 50, 50});
             QKGfxContextRef gfx = nullptr;
             if (c.lockGfxContext(gfx)) {
                 // Without antialiasing there are no partly covered edge pixels, which could round
                 // differently when the recorded bitmap is composited later than when the shape is
                 // drawn straight onto the page.
                 QKGfxContextSetShouldAntialias(gfx, false);
                 QKGfxContextSetFillRGBAColor(gfx, 1, 0.5f, 0, 1);
                 QKGfxContextBeginPath(gfx);
                 QKGfxContextAddEllipse(gfx, {30.25f, 28.5f}, {40.5f, 30});
                 QKGfxContextFill(gfx);
                 c.unlockGfxContext(gfx);
             }
             c.setForeground(Rgb(0, 160, 0));
             // Overlaps the area drawn through the locked context, so the bitmap must keep its
             // place in the order: over the blue fill and under this one.
             c.fillRect({20, 20, 10, 10}, false);
         }},
        {"paths",
         [](QKDrawingContext &c) {
             QKPoint p[5] = {{5, 5}, {55, 10}, {40, 58}, {8, 30}, {30, 20}};
             QKPath *poly = QKPathCreatePolygon(p, 5, false);
             QKPath *line = QKPathCreateLine(2, 62, 62, 2, true);
             c.setForeground(Rgb(30, 160, 90));
             c.fillPath(poly, true);
             c.setLineAttributes(2, 0, kQKCapButt, kQKJoinBevel);
             c.setForeground(Rgb(0, 0, 0));
             c.drawPath(line);
             // The drawing gives up its own references here, while replay happens only after it
             // has returned. A recorded path mark therefore cannot rely on the caller to keep the
             // path alive.
             poly->release();
             line->release();
         }},
    };
    for (Case &k : cases)
        for (float scale : {1.0f, 2.0f}) {
            std::string list;
            std::vector<uint32_t> direct = DrawDirect(k.draw, scale, 64, 64);
            std::vector<uint32_t> replayed = DrawReplayed(k.draw, scale, 64, 64, list);
            // Must stop the test on a mismatch, as the loop below indexes both vectors by the size
            // of the first.
            ASSERT_EQ(direct.size(), replayed.size());
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < direct.size(); ++i)
                if (direct[i] != replayed[i] && differ++ == 0)
                    first = i;
            // Turns the index of the first differing pixel back into device coordinates. At scale
            // 2 a row has 128 pixels, so index 300 is reported as 44,2.
            if (differ != 0)
                list += "first at " + std::to_string(first % size_t(64 * scale)) + "," +
                        std::to_string(first / size_t(64 * scale)) + " direct " + std::to_string(direct[first]) +
                        " replayed " + std::to_string(replayed[first]) + "\n";
            EXPECT_EQ(differ, 0u) << k.name << " at scale " << scale << "\n" << list;
            // Two blank bitmaps would compare equal, so the direct drawing must also have left at
            // least one pixel that is not zero.
            bool drew = false;
            for (uint32_t v : direct)
                drew = drew || v != 0;
            EXPECT_TRUE(drew) << k.name;
        }
    // The image case captured just the reference, so it can be released only after all cases have
    // run at both scales.
    QKGfxImageRelease(image);
}

} // namespace
