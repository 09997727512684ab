// The custom printer over a recording driver that logs every call with its records and
// answers what the test injects: creation, the call sequences of a job, the page-to-device
// transform, groups, the shape rules, the rasterised kinds, failures and cancelling.
#include "engine_world.h"

#include "exec/custom_printer.h"
#include "graphics/gfx/image.h"
#include "support/fake_platform_fonts.h"
#include "text/fonts/font.h"
#include "script/error_list.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Six significant digits without trailing zeros: 612 gives "612" and 128/255 gives "0.501961". The
// tests compare whole log lines, so a change of format here breaks their expected texts.
std::string N(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.6g", v);
    return t;
}
// Scale and shear come first, then the offset: half size moved by (100, 50) reads
// {0.5,0,0,0.5,100,50}.
std::string T(const QKCustomPrinterTransform &t) {
    return "{" + N(t.xx) + "," + N(t.xy) + "," + N(t.yx) + "," + N(t.yy) + "," + N(t.x0) + "," + N(t.y0) + "}";
}
// Prints the four edges, not a size: {10,30,22,34} is 12 wide and 4 high.
std::string R(const QKCustomPrinterRectangle &r) {
    return "{" + N(r.left) + "," + N(r.top) + "," + N(r.right) + "," + N(r.bottom) + "}";
}
// A solid paint is a leading 1 and its components from 0 to 1, so pure red reads {1,1,0,0}. Other
// kinds show their number alone.
std::string P(const QKCustomPrinterPaint &p) {
    if (p.kind == kQKCustomPrinterPaintSolid)
        return "{1," + N(p.red) + "," + N(p.green) + "," + N(p.blue) + "}";
    return "{" + std::to_string(p.kind) + "}";
}
// Prints the command numbers and then the points they use. The path carries no lengths: the
// commands must end with a 0, which is printed too, and the number of points follows from the
// commands.
std::string Path(const QKCustomPrinterPath &path) {
    std::string c = "[", pts;
    size_t n = 0;
    for (const int32_t *k = path.commands;; ++k) {
        c += std::to_string(*k);
        if (*k == 0)
            break;
        c += ",";
        // Commands 2 and 3 take one point, 4 takes three, 5 takes two and the others none. So
        // [2,3,3,3,1,0] has 4 points, which is 8 coordinates.
        n += *k == 2 || *k == 3 ? 1 : (*k == 4 ? 3 : (*k == 5 ? 2 : 0));
    }
    for (size_t i = 0; i < n; ++i)
        pts += " (" + N(path.coords[2 * i]) + "," + N(path.coords[2 * i + 1]) + ")";
    return c + "]" + pts;
}

// What a test tells the driver to answer and what the driver was asked to do. It is kept outside
// the driver so that it can still be read after the driver has deleted itself.
struct DriverLog {
    std::vector<std::string> calls;
    std::set<std::string> fail;   // operations that answer false
    bool supports_gradient = false;
    bool supports_alpha = true;
    bool reports_failed = false;
    int destroyed = 0;
};
// The create function takes no arguments, so drivers find the log through this pointer. It is null
// outside a test, hence a printer has to be deleted before TearDown.
DriverLog *g_log = nullptr;

// Keeps no state of its own. Operations that can fail go through op(), which logs them and looks
// up the injected answer; the questions about support leave no trace in the log.
class LogDriver final : public QKCustomPrinterDriver {
public:
    // The driver ends its own life here, so its owner must not touch it afterwards.
    void destroy() override {
        g_log->destroyed += 1;
        delete this;
    }
    bool supportsPaint(int32_t kind, int32_t subtype) override {
        // Kind 3 is refused unless a test sets supports_gradient; other kinds are accepted.
        return note("supportsPaint " + std::to_string(kind) + "," + std::to_string(subtype),
                    kind == 3 ? g_log->supports_gradient : true);
    }
    // Type 1 is answered false as well, yet ImagesKeepTheirDescriptorScale expects its images to
    // arrive as type 1.
    bool supportsImage(int32_t type) override { return type == 2 || type == 3 ? g_log->supports_alpha : false; }
    bool supportsGroup(int32_t mode, double opacity) override { return mode >= 0 && mode <= 22 && opacity >= 0; }
    bool failed() override { return g_log->reports_failed; }
    bool beginDocument(const QKCustomPrinterDocument &d) override {
        // A missing output file is logged as "-". The job name is printed as it comes, and when it
        // is empty two spaces follow the operation, as in the expected lines below.
        std::string line = std::string("beginDocument ") + d.job_name + " " + (d.output_file ? d.output_file : "-");
        for (uint32_t i = 0; i < d.option_count; ++i)
            line += std::string(" ") + d.option_names[i] + "=" + d.option_texts[i];
        return op("beginDocument", line);
    }
    // Has no answer to give, so it bypasses op() and putting its name in fail has no effect.
    void abortDocument() override { g_log->calls.push_back("abortDocument"); }
    bool endDocument() override { return op("endDocument", "endDocument"); }
    bool beginPage(const QKCustomPrinterPage &p) override {
        return op("beginPage", "beginPage {" + N(p.width) + "," + N(p.height) + "," + N(p.scale) + "}");
    }
    bool endPage() override { return op("endPage", "endPage"); }
    bool beginGroup(const QKCustomPrinterGroup &g) override {
        return op("beginGroup", "beginGroup {" + std::to_string(g.blend_mode) + "," + N(g.opacity) + "} " + R(g.clip));
    }
    bool endGroup() override { return op("endGroup", "endGroup"); }
    bool fillPath(const QKCustomPrinterPath &path, bool even_odd, const QKCustomPrinterPaint &paint,
                  const QKCustomPrinterTransform &t, const QKCustomPrinterRectangle &clip) override {
        return op("fillPath", "fillPath " + Path(path) + " " + (even_odd ? "evenodd" : "nonzero") + " " + P(paint) +
                                  " " + T(t) + " " + R(clip));
    }
    bool strokePath(const QKCustomPrinterPath &path, const QKCustomPrinterStroke &s, const QKCustomPrinterPaint &paint,
                    const QKCustomPrinterTransform &t, const QKCustomPrinterRectangle &clip) override {
        std::string stroke = "{" + N(s.width) + "," + std::to_string(s.cap) + "," + std::to_string(s.join) + "," +
                             std::to_string(s.dash_count) + "," + N(s.miter_limit) + "}";
        return op("strokePath", "strokePath " + Path(path) + " " + stroke + " " + P(paint) + " " + T(t) + " " + R(clip));
    }
    bool drawImage(const QKCustomPrinterImage &image, const QKCustomPrinterTransform &t,
                   const QKCustomPrinterRectangle &clip) override {
        return op("drawImage", "drawImage " + std::to_string(image.type) + " " + std::to_string(image.width) + "x" +
                                   std::to_string(image.height) + " " + T(t) + " " + R(clip));
    }
    // The text is given by pointer and length and need not end with a zero. The clusters have one
    // entry for each byte of text, not for each glyph, so the two loops run over different counts.
    bool drawGlyphs(const QKCustomPrinterGlyph *glyphs, uint32_t count, const char *text, uint32_t length,
                    const uint32_t *clusters, const QKCustomPrinterFont &font, const QKCustomPrinterPaint &paint,
                    const QKCustomPrinterTransform &t, const QKCustomPrinterRectangle &clip) override {
        std::string line = "drawGlyphs " + std::string(text, length) + " size " + N(font.size) + " [";
        for (uint32_t i = 0; i < count; ++i)
            line += (i == 0 ? "" : " ") + std::to_string(glyphs[i].index) + "@" + N(glyphs[i].x) + "," + N(glyphs[i].y);
        line += "] clusters";
        for (uint32_t i = 0; i < length; ++i)
            line += " " + std::to_string(clusters[i]);
        return op("drawGlyphs", line + " " + P(paint) + " " + T(t) + " " + R(clip));
    }
    bool anchor(const QKCustomPrinterPoint &p, const char *name) override {
        return op("anchor", "anchor " + std::string(name) + " " + N(p.x) + "," + N(p.y));
    }
    bool link(const QKCustomPrinterRectangle &r, const char *target, int32_t type) override {
        return op("link", "link " + std::string(target) + " " + R(r) + " " + std::to_string(type));
    }
    bool bookmark(const QKCustomPrinterPoint &p, const char *title, int32_t level, int32_t state) override {
        return op("bookmark", "bookmark " + std::string(title) + " " + N(p.x) + "," + N(p.y) + " " +
                                  std::to_string(level) + " " + std::to_string(state));
    }

private:
    // Drops the text and passes the answer on, which keeps the lists the tests compare free of
    // questions.
    bool note(const std::string &, bool answer) { return answer; }
    // The lookup in fail uses the bare operation name, not the whole line. A refused call is
    // logged all the same, with " -> false" added, so tests can count what was attempted.
    bool op(const std::string &name, const std::string &line) {
        bool ok = g_log->fail.count(name) == 0;
        g_log->calls.push_back(ok ? line : line + " -> false");
        return ok;
    }
};

// Makes a new driver for each printer. Nothing here keeps the pointer; the driver goes away
// through destroy().
QKCustomPrinterDriver *CreateLogDriver() {
    return new LogDriver;
}
// Plays a driver library that is present but makes no driver.
QKCustomPrinterDriver *CreateNothing() {
    return nullptr;
}

// Fills both forms of the colour, the packed one with full alpha and the 16-bit channels. The
// factor 257 spreads a byte over the whole range: 255 * 257 = 65535.
QKColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return QKColor{0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257),
                   uint16_t(b * 257), 0};
}

// Gives each test an engine, an empty log and a create function that makes LogDrivers.
class CustomPrinter : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        g_log = &log;
        QKCustomPrinter::setCreateFunctionForTesting(CreateLogDriver);
    }
    void TearDown() override {
        // Null brings back the ordinary way of creating a driver, so later tests do not get a
        // LogDriver by accident.
        QKCustomPrinter::setCreateFunctionForTesting(nullptr);
        g_log = nullptr;
        EngineWorld::TearDown();
    }
    // The caller owns the printer and deletes it. The result is null when creation fails, which
    // CreationAnswersOnlyPdfWithADriver relies on.
    QKCustomPrinter *make(const char *name = "pdf") {
        QKStringRef n = nullptr, file = nullptr;
        QKStringCreateWithCString(name, n);
        QKStringCreateWithCString("out.pdf", file);
        // This local is gone once make() returns, while beginDocument logs "author=Tester" later,
        // so create() has to keep the options for itself.
        QKCustomPrinterOptions options = {{"author", "Tester"}};
        QKCustomPrinter *p = QKCustomPrinter::create(n, file, &options);
        QKValueRelease(n);
        QKValueRelease(file);
        return p;
    }
    // One page: the drawing into a card area of the whole page, then the page's end and the
    // document's; answers the device results joined.
    std::string page(QKCustomPrinter *p, void (*draw)(QKDrawingContext &), QKPrinterRectangle dst = {0, 0, 612, 792}) {
        QKPrintJobDevice *device = nullptr;
        // The digits stand for openDevice, beginArea, endArea, endPage and closeDevice in that
        // order. "00000" is a clean page and "00300" one whose endArea failed.
        std::string results = std::to_string(p->openDevice(nullptr, device));
        if (device == nullptr)
            return results;
        QKDrawingContext *context = nullptr;
        results += std::to_string(device->beginArea({0, 0, 612, 792}, dst, context));
        // Without a context there is nothing to draw on and no area to end, so the result is one
        // digit shorter.
        if (context != nullptr) {
            draw(*context);
            results += std::to_string(device->endArea(context));
        }
        results += std::to_string(device->endPage());
        results += std::to_string(p->closeDevice(device));
        return results;
    }
    // The execution errors' text: "709,0,0" for one entry.
    std::string executionErrors() {
        QKStringRef text = nullptr;
        // A missing list and a failed copy both give the empty text.
        if (QKexecutionerrors == nullptr || !QKexecutionerrors->copyText(text))
            return "";
        std::string out = WorldText(text);
        QKValueRelease(text);
        return out;
    }
    DriverLog log;
};

TEST_F(CustomPrinter, CreationAnswersOnlyPdfWithADriver) {
    // The comparison of the name ignores case, but the device name keeps the spelling it was
    // given.
    for (const char *name : {"pdf", "PDF", "Pdf"}) {
        QKCustomPrinter *p = make(name);
        ASSERT_NE(p, nullptr) << name;
        char *device = p->copyDeviceName();
        EXPECT_STREQ(device, name);
        // The name is a copy that belongs to the caller.
        QKMemoryDeallocate(device);
        EXPECT_EQ(p->getDeviceOutputKind(), kQKPrinterOutputFile);
        EXPECT_EQ(p->getDeviceRectangle().width, 612);
        delete p;
    }
    // Deleting each of the three printers destroyed its driver exactly once.
    EXPECT_EQ(log.destroyed, 3);
    // The list is cleared before and after each failing creation, so each check sees only the
    // error of its own step.
    QKexecutionerrors->clear();
    EXPECT_EQ(make("foo"), nullptr);
    EXPECT_EQ(executionErrors().substr(0, 4), "709,") << executionErrors();
    QKexecutionerrors->clear();
    // A create function that answers null has to fail like an unknown name, with the same error.
    QKCustomPrinter::setCreateFunctionForTesting(CreateNothing);
    EXPECT_EQ(make("pdf"), nullptr);
    EXPECT_EQ(executionErrors().substr(0, 4), "709,") << executionErrors();
    QKexecutionerrors->clear();
    // No library beside the test program: the creation fails the same way.
    QKCustomPrinter::setCreateFunctionForTesting(nullptr);
    EXPECT_EQ(make("pdf"), nullptr);
    EXPECT_EQ(executionErrors().substr(0, 4), "709,") << executionErrors();
    QKexecutionerrors->clear();
}

TEST_F(CustomPrinter, ARedRectangleReachesTheDriverAsAPath) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    std::string results = page(p, [](QKDrawingContext &c) {
        c.setForeground(Rgb(255, 0, 0));
        c.fillRect({10, 10, 20, 20}, false);
    });
    EXPECT_EQ(results, "00000");
    // The rectangle is given as position and size, so its far corner is (30,30). Source and
    // destination are both the whole page, which makes the transform the identity and the clip the
    // page itself.
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                             "beginDocument  out.pdf author=Tester",
                             "beginPage {612,792,1}",
                             "fillPath [2,3,3,3,1,0] (10,10) (30,10) (30,30) (10,30) nonzero {1,1,0,0} {1,0,0,1,0,0} "
                             "{0,0,612,792}",
                             "endPage",
                             "endDocument",
                         }));
    delete p;
}

TEST_F(CustomPrinter, TheDestinationScalesAndClipsAreClampedToThePaper) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    // The page's source 612 × 792 lands at half size, offset by (100, 50).
    page(
        p,
        [](QKDrawingContext &c) {
            // Halved and moved, the left edge is -100 * 0.5 + 100 = 50 and the top -100 * 0.5 + 50
            // = 0. The right edge would be 1900 * 0.5 + 100 = 1050 and the bottom 1000, so they
            // are cut to 612 and 792.
            c.setClip({-100, -100, 2000, 2000});
            c.fillRect({10, 10, 20, 20}, false);
        },
        {100, 50, 406, 446});
    ASSERT_GE(log.calls.size(), 3u);
    // The points stay in page units and only the transform carries the scale. The clip is already
    // in paper units, and its left edge of 50 shows that it is held to the paper, not to the
    // destination, which starts at 100.
    EXPECT_EQ(log.calls[2], "fillPath [2,3,3,3,1,0] (10,10) (30,10) (30,30) (10,30) nonzero {1,0,0,0} "
                            "{0.5,0,0,0.5,100,50} {50,0,612,792}");
    delete p;
}

TEST_F(CustomPrinter, GroupsGoToTheDriverOnlyWhenTheyComposite) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    page(p, [](QKDrawingContext &c) {
        c.setInk(kQKInkBlendSrcOver);
        // At full opacity and with the plain ink this layer changes nothing, so its mark has to
        // reach the driver without a group around it.
        c.beginLayer(true);
        c.fillRect({0, 0, 5, 5}, false);
        c.endLayer();
        c.setOpacity(128);
        c.beginLayer(true);
        // The layer has taken the 128 when it began. Going back to 255 keeps the mark inside from
        // being faded a second time.
        c.setOpacity(255);
        c.fillRect({1, 1, 5, 5}, false);
        c.endLayer();
    });
    std::vector<std::string> groups;
    // Each kept line is cut at the first space from index 12 on. That skips the space after the
    // operation's name and keeps its first argument; "endGroup" is shorter than 12 and stays
    // whole.
    for (const std::string &l : log.calls)
        if (l.rfind("beginGroup", 0) == 0 || l.rfind("endGroup", 0) == 0 || l.rfind("fillPath", 0) == 0)
            groups.push_back(l.substr(0, l.find(' ', 12)));
    // The one group has opacity 128/255 = 0.501961 and encloses only the second fill.
    EXPECT_EQ(groups, (std::vector<std::string>{"fillPath [2,3,3,3,1,0]", "beginGroup {2,0.501961}", "fillPath [2,3,3,3,1,0]",
                                                "endGroup"}));
    delete p;
}

TEST_F(CustomPrinter, ShapeRulesForInsetsAndThinRectangles) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    page(p, [](QKDrawingContext &c) {
        c.setLineAttributes(1, 0, kQKCapButt, kQKJoinMiter);
        // Height 1 leaves no room for an outline. The line runs from 10 + 0.5 to 10 + 30 - 0.5 =
        // 39.5.
        c.drawRect({10, 20, 30, 1}, false);
        c.drawRoundRect({0, 0, 11, 11}, 4, false);
        c.drawRect({0, 0, 11, 11}, false);
    });
    std::vector<std::string> strokes;
    // The cut before the first " {" drops stroke, paint, transform and clip, leaving the commands
    // and points.
    for (const std::string &l : log.calls)
        if (l.rfind("strokePath", 0) == 0)
            strokes.push_back(l.substr(0, l.find(" {")));
    ASSERT_EQ(strokes.size(), 3u);
    // A stroked rectangle one high is a horizontal line through the pixel centres.
    EXPECT_EQ(strokes[0], "strokePath [2,3,0] (10.5,20.5) (39.5,20.5)");
    // A round rectangle with inset 0 shrinks by one pixel; a rectangle does not.
    EXPECT_NE(strokes[1].find("(9.5,2.5)"), std::string::npos) << strokes[1];
    // The right edge lies at 11 - 1 - 0.5 = 9.5, so 10.5, where the plain rectangle below ends,
    // must not appear.
    EXPECT_EQ(strokes[1].find("10.5"), std::string::npos) << strokes[1];
    EXPECT_EQ(strokes[2], "strokePath [2,3,3,3,1,0] (0.5,0.5) (10.5,0.5) (10.5,10.5) (0.5,10.5)");
    delete p;
}

TEST_F(CustomPrinter, UnsupportedMarksAreRasterisedAtFourTimesTheirBounds) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    page(p, [](QKDrawingContext &c) {
        c.save();
        c.clipToRect({100, 200, 30, 20});
        // The driver has no call for EPS, so the printer has to make an image of it. Bounds of 30
        // by 20 give 120 by 80 pixels, and the factor 0.25 in the transform brings them back to
        // size at (100,200).
        c.drawEPS("%!", 2, true, 1, {100, 200, 30, 20});
        c.restore();
    });
    ASSERT_GE(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[2], "drawImage 3 120x80 {0.25,0,0,0.25,100,200} {100,200,130,220}");
    delete p;
}

// A descriptor's scale factors are image pixels per unit: an image of 24 × 16 at 2 covers
// 12 × 8 units, on the printer as on the screen.
TEST_F(CustomPrinter, ImagesKeepTheirDescriptorScale) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    std::vector<uint32_t> px(24 * 16, 0xFF204060u);
    // The fourth value is the length of a row in bytes: 24 pixels of 4 bytes.
    QKGfxRaster r{kQKGfxRasterFormatOpaque, 24, 16, 24 * 4, px.data()};
    // Static because page() takes a plain function pointer, so the lambda below cannot capture
    // anything.
    static QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(r, image));
    page(p, [](QKDrawingContext &c) {
        QKImageDescriptor d{};
        d.image = image;
        // Different factors for x and y would show a mix-up of the axes. 24 / 2 = 12 and 16 / 4 =
        // 4 units give the factors 0.5 and 0.25 and the clip {10,30,22,34}.
        d.x_scale = 2;
        d.y_scale = 4;
        c.drawImage(d, 0, 0, 12, 4, 10, 30);
        d.x_scale = d.y_scale = 1;
        c.drawImage(d, 0, 0, 24, 16, 50, 60);
    });
    std::vector<std::string> images;
    for (const std::string &l : log.calls)
        if (l.rfind("drawImage", 0) == 0)
            images.push_back(l);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0], "drawImage 1 24x16 {0.5,0,0,0.25,10,30} {10,30,22,34}");
    EXPECT_EQ(images[1], "drawImage 1 24x16 {1,0,0,1,50,60} {50,60,74,76}");
    QKGfxImageRelease(image);
    delete p;
}

TEST_F(CustomPrinter, AFallbackTooLargeToMakeFailsThePage) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    QKPrintJobDevice *device = nullptr;
    // Drives the device by hand instead of through page(), because a second area has to follow the
    // failed one.
    ASSERT_EQ(p->openDevice(nullptr, device), 0);
    // 3000 × 3000 at four times is 144 million pixels: over the bound, never allocated.
    QKDrawingContext *context = nullptr;
    ASSERT_EQ(device->beginArea({0, 0, 3000, 3000}, {0, 0, 612, 792}, context), 0);
    context->drawEPS("%!", 2, true, 1, {0, 0, 3000, 3000});
    context->fillRect({0, 0, 5, 5}, false);
    // The drawing calls return nothing, so the failed fallback shows only here, as 3.
    EXPECT_EQ(device->endArea(context), 3);
    for (const std::string &l : log.calls)
        EXPECT_EQ(l.rfind("drawImage", 0), std::string::npos) << l;
    // The flag is the page's: the next page prints.
    ASSERT_EQ(device->beginArea({0, 0, 10, 10}, {0, 0, 10, 10}, context), 0);
    context->fillRect({0, 0, 5, 5}, false);
    EXPECT_EQ(device->endArea(context), 0);
    // Answers 0 although the first area failed: that failure was reported by its own endArea and
    // does not stick to the job.
    EXPECT_EQ(p->closeDevice(device), 0);
    delete p;
}

TEST_F(CustomPrinter, TextWithoutAPlatformFontIsRasterised) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    page(p, [](QKDrawingContext &c) {
        QKStringRef s = nullptr;
        QKStringCreateWithCString("hi", s);
        c.setClip({0, 0, 40, 20});
        // With a null font there is nothing to lay out, so the clip sets the size of the raster:
        // 40 by 20 at four times is 160 by 80.
        c.drawText(2, 15, s, nullptr, false, 0, 0);
        QKValueRelease(s);
    });
    ASSERT_GE(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[2], "drawImage 3 160x80 {0.25,0,0,0.25,0,0} {0,0,40,20}");
    delete p;
}

// A platform layout that answers two runs for any text: the first two characters in one font,
// the rest in another, glyphs 10 apart in the units of the size; or fails when told to, at
// once or after its first run.
struct FakeLayout {
    int began = 0, ended = 0;
    bool fail = false, fail_after_first = false;
    std::vector<std::u16string> texts;
    void *font = nullptr;             // the font the last text was laid out in
    std::vector<std::string> asked;   // the fonts asked of the layout itself
};
// The layout's functions are plain function pointers, so they find the test's data here. Null
// outside CustomPrinterText.
FakeLayout *g_layout = nullptr;

// Hands its runs to the callback and answers whether the layout itself worked. The arrays live
// only during this call, so the callback must be done with them when it returns.
bool FakeLayOut(const char16_t *text, uint32_t length, void *font, uint16_t size, QKCustomPrinterTextRunCallback callback,
                void *data) {
    // Text and font are noted before any failure, so a test can see that a failing layout was
    // asked.
    g_layout->texts.emplace_back(text, length);
    g_layout->font = font;
    if (g_layout->fail)
        return false;
    std::vector<QKCustomPrinterGlyph> glyphs;
    std::vector<uint16_t> clusters;
    for (uint32_t i = 0; i < length; ++i) {
        // The glyph's index is the character's code, which makes the log readable: 97 is 'a'. Only
        // the first glyph is raised by 1, to show that vertical offsets are kept.
        glyphs.push_back({uint32_t(text[i]), 10.0 * i, i == 0 ? -1.0 : 0.0});
        // Clusters count from the start of their own run, so "abcd" gives 0 1 and again 0 1.
        clusters.push_back(uint16_t(i < 2 ? i : i - 2));
    }
    uint32_t first = length < 2 ? length : 2;
    QKCustomPrinterTextRun a = {text, clusters.data(), first, glyphs.data(), first, font};
    // A callback that answers false stops the layout, but that is no failure of the layout, so the
    // answer is still true.
    if (!callback(data, a))
        return true;
    if (g_layout->fail_after_first)
        return false;
    // Positions are not restarted for the second run: its glyphs stand at 20 and 30 from the start
    // of the whole text. Its font is a made-up address that only has to differ from the first.
    QKCustomPrinterTextRun b = {text + first, clusters.data() + first, length - first, glyphs.data() + first,
                                length - first, reinterpret_cast<void *>(0x1234)};
    // A text of one or two characters has a single run, and no empty second one is reported.
    if (length > first)
        callback(data, b);
    return true;
}
void FakeBegan() { g_layout->began++; }
void FakeEnded() { g_layout->ended++; }
// The null in the last place means that this layout makes no fonts of its own.
const QKCustomPrinterTextLayout kFakeLayout = {FakeLayOut, FakeBegan, FakeEnded, nullptr};
// An address used only for comparing, never for reading.
void *kOwnFont = reinterpret_cast<void *>(0x5678);
// Notes each request as face, size and style, such as "Absent 14 256", with " printer" added when
// that flag is set, and always answers the same font.
void *FakeFontFor(QKNameRef name, uint16_t size, uint16_t style, bool printer) {
    char *text = nullptr;
    std::string face = QKStringConvertToUTF8String(QKNameGetString(name), text) ? text : "";
    // Freed only after face has taken its copy of the characters.
    QKMemoryDeallocate(text);
    g_layout->asked.push_back(face + " " + std::to_string(size) + " " +
                              std::to_string(style) + (printer ? " printer" : ""));
    return kOwnFont;
}
const QKCustomPrinterTextLayout kLayoutWithFonts = {FakeLayOut, FakeBegan, FakeEnded, FakeFontFor};

class CustomPrinterText : public CustomPrinter {
protected:
    void SetUp() override {
        CustomPrinter::SetUp();
        g_layout = &layout;
        // Installed before a test makes its printer.
        QKCustomPrinterSetTextLayout(&kFakeLayout);
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Helvetica", QKGfxTestFace::proportional(12));
        QKNameRef face = nullptr;
        ASSERT_TRUE(QKNameCreateWithNativeChars("Helvetica", 9, face));
        ASSERT_TRUE(QKFontCreate(face, 0, 12, s_font));
        QKValueRelease(face);
        // The text tests need a font with a handle. Without one the printer would go down the path
        // for fonts the engine has not realised.
        ASSERT_NE(QKFontGetHandle(s_font), nullptr);
    }
    // Undoes SetUp in reverse: the font goes while the platform fonts still exist, the layout is
    // removed before g_layout turns null, and the engine goes last.
    void TearDown() override {
        QKFont::release(s_font);
        s_font = nullptr;
        fonts.reset();
        QKCustomPrinterSetTextLayout(nullptr);
        g_layout = nullptr;
        CustomPrinter::TearDown();
    }
    // Static, like the font it uses, so that it can be passed to page() as a plain function. Its
    // clip of 100 by 40 is why the tests look for an image of 400 by 160 when the text is
    // rasterised.
    static void DrawText(QKDrawingContext &c) {
        QKStringRef s = nullptr;
        QKStringCreateWithCString("abcd", s);
        c.setClip({0, 0, 100, 40});
        c.setForeground(Rgb(0, 0, 255));
        c.drawText(20, 30, s, s_font, false, 0, 0);
        QKValueRelease(s);
    }
    static QKFont *s_font;
    FakeLayout layout;
    std::unique_ptr<FakePlatformFonts> fonts;
};
QKFont *CustomPrinterText::s_font = nullptr;

TEST_F(CustomPrinterText, TextMarksReachTheDriverAsGlyphRunsAtTheirBaseline) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(page(p, DrawText), "00000");
    EXPECT_EQ(layout.began, 1);
    EXPECT_EQ(layout.ended, 1) << "the layout's caches are cleared at the job's end";
    // The text is laid out once and whole; both glyph calls come from that single layout.
    ASSERT_EQ(layout.texts.size(), 1u);
    EXPECT_EQ(layout.texts[0], u"abcd");
    std::vector<std::string> glyph_calls;
    for (const std::string &c : log.calls)
        if (c.rfind("drawGlyphs", 0) == 0)
            glyph_calls.push_back(c);
    ASSERT_EQ(glyph_calls.size(), 2u);
    // Positions from the pen start, moved to the mark's baseline point.
    EXPECT_EQ(glyph_calls[0], "drawGlyphs ab size 12 [97@20,29 98@30,30] clusters 0 1 {1,0,0,1} "
                              "{1,0,0,1,0,0} {0,0,100,40}");
    EXPECT_EQ(glyph_calls[1], "drawGlyphs cd size 12 [99@40,30 100@50,30] clusters 0 1 {1,0,0,1} "
                              "{1,0,0,1,0,0} {0,0,100,40}");
    for (const std::string &c : log.calls)
        EXPECT_EQ(c.rfind("drawImage", 0), std::string::npos) << "text rasterised: " << c;
    delete p;
}

TEST_F(CustomPrinterText, ADriverRefusingGlyphRunsGetsTheTextAsPixels) {
    log.fail.insert("drawGlyphs");
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    // Unlike a refused fillPath, refused glyphs do not fail the page, because the text can still
    // be drawn as an image.
    EXPECT_EQ(page(p, DrawText), "00000");
    bool image = false;
    for (const std::string &c : log.calls)
        image = image || c.rfind("drawImage 3 400x160", 0) == 0;
    EXPECT_TRUE(image) << "the refused text did not come as pixels";
    delete p;
}

// A font the engine has not realised (an engine without a user interface realises none) is
// asked of the layout, whose own font the runs are laid out in; a layout without fonts of its
// own leaves such text to the raster.
TEST_F(CustomPrinterText, TextInAFontWithoutAHandleIsLaidOutInTheLayoutsOwnFont) {
    QKNameRef face = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("Absent", 6, face));
    QKFont *absent = nullptr;
    // The result is kept and checked only after the name has been released. Creating a font
    // succeeds even for a face that was never added; only its handle is missing.
    bool made = QKFontCreate(face, 0x100, 14, absent);
    QKValueRelease(face);
    ASSERT_TRUE(made);
    ASSERT_TRUE(QKFontGetHandle(absent) == nullptr || QKFontGetHandle(absent)->handle == nullptr);
    // The draw function cannot capture, so it reaches the font through this static.
    static QKFont *s_absent;
    s_absent = absent;
    auto draw = [](QKDrawingContext &c) {
        QKStringRef s = nullptr;
        QKStringCreateWithCString("abcd", s);
        c.setClip({0, 0, 100, 40});
        c.drawText(20, 30, s, s_absent, false, 0, 0);
        QKValueRelease(s);
    };
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "the layout makes fonts" : "the layout makes none");
        // Assigned in place, so g_layout goes on pointing at the same object while its counters
        // and lists start afresh.
        layout = FakeLayout{};
        log.calls.clear();
        QKCustomPrinterSetTextLayout(own ? &kLayoutWithFonts : &kFakeLayout);
        QKCustomPrinter *p = make();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(page(p, draw), "00000");
        size_t glyph_calls = 0;
        for (const std::string &c : log.calls)
            glyph_calls += c.rfind("drawGlyphs", 0) == 0;
        // With fonts of its own the layout is asked by name, size and style, where 0x100 is logged
        // as 256, and both runs arrive. Without them it must not be given the text at all.
        if (own) {
            // The platform keeps what it made for the job, so asking again is cheap.
            ASSERT_FALSE(layout.asked.empty());
            for (const std::string &a : layout.asked)
                EXPECT_EQ(a, "Absent 14 256");
            EXPECT_EQ(layout.font, kOwnFont);
            EXPECT_EQ(glyph_calls, 2u);
        } else {
            EXPECT_TRUE(layout.texts.empty());
            EXPECT_EQ(glyph_calls, 0u);
        }
        delete p;
    }
    QKFont::release(absent);
}

// Text the layout cannot lay out comes as pixels; once a run has gone to the driver a failing
// layout fails the page rather than print part of the text.
TEST_F(CustomPrinterText, ALayoutThatFailsGivesPixelsOrFailsThePageButNeverLosesTheText) {
    // In the first row nothing has been sent yet, so an image can still replace the text. In the
    // second "ab" is already with the driver; an image would print it twice, so endArea answers 3
    // instead.
    struct Case {
        bool fail, fail_after_first;
        const char *results;
        bool pixels;
    } cases[] = {{true, false, "00000", true}, {false, true, "00300", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.results);
        layout = FakeLayout{};
        layout.fail = c.fail;
        layout.fail_after_first = c.fail_after_first;
        log.calls.clear();
        QKCustomPrinter *p = make();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(page(p, DrawText), c.results);
        // The end of the job is told to the layout even when laying out failed.
        EXPECT_EQ(layout.ended, 1);
        bool image = false;
        for (const std::string &call : log.calls)
            image = image || call.rfind("drawImage 3 400x160", 0) == 0;
        EXPECT_EQ(image, c.pixels);
        delete p;
    }
}

TEST_F(CustomPrinter, AFailingDriverCallFailsThePageAndStopsItsMarks) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    log.fail = {"fillPath"};
    std::string results = page(p, [](QKDrawingContext &c) {
        c.fillRect({0, 0, 5, 5}, false);
        c.fillRect({1, 1, 5, 5}, false);
    });
    EXPECT_EQ(results, "00300");
    size_t fills = 0;
    for (const std::string &l : log.calls)
        fills += l.rfind("fillPath", 0) == 0;
    // The one logged call is the refused one; the second rectangle is never offered to the driver.
    EXPECT_EQ(fills, 1u);
    log.fail.clear();
    // Now each call would succeed, but the driver reports itself as failed.
    log.reports_failed = true;
    log.calls.clear();
    results = page(p, [](QKDrawingContext &c) { c.fillRect({0, 0, 5, 5}, false); });
    // The digits are for openDevice, beginArea, endPage and closeDevice. beginArea fails and gives
    // no context, so nothing is drawn and the digit of endArea is missing.
    EXPECT_EQ(results, "03" "33");
    delete p;
}

TEST_F(CustomPrinter, CancellingAnswersTwoAndSendsNoEndDocument) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    QKPrintJobDevice *device = nullptr;
    ASSERT_EQ(p->openDevice(nullptr, device), 0);
    // Cancelling answers 2, not the 3 of a failure, and the job keeps that answer: areas, anchors
    // and the closing all give 2 from here on.
    EXPECT_EQ(device->abort(), 2);
    QKDrawingContext *context = nullptr;
    EXPECT_EQ(device->beginArea({0, 0, 1, 1}, {0, 0, 1, 1}, context), 2);
    EXPECT_EQ(device->anchor("a", 1, 1), 2);
    EXPECT_EQ(p->closeDevice(device), 2);
    // The driver hears of the cancelling once. No page had begun, so none is ended.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"beginDocument  out.pdf author=Tester", "abortDocument"}));
    delete p;
}

TEST_F(CustomPrinter, EmptyPagesLinksAnchorsAndLandscape) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    // Orientation 2 swaps the sides of the paper: 612 by 792 becomes 792 by 612.
    p->setPageOrientation(2);
    QKPrintJobDevice *device = nullptr;
    ASSERT_EQ(p->openDevice(nullptr, device), 0);
    // Ending a page on which nothing was begun still sends an empty page to the driver.
    EXPECT_EQ(device->endPage(), 0);
    // There is no open page at this point, so the anchor begins the second one; the link and the
    // bookmark join it.
    EXPECT_EQ(device->anchor("top", 3, 4), 0);
    EXPECT_EQ(device->link("#top", {1, 2, 3, 4}, 1), 0);
    EXPECT_EQ(device->bookmark("Intro", 5, 6, 1, true), 0);
    // Closing the device ends the page that is still open before it ends the document.
    EXPECT_EQ(p->closeDevice(device), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"beginDocument  out.pdf author=Tester", "beginPage {792,612,1}",
                                                   "endPage", "beginPage {792,612,1}", "anchor top 3,4",
                                                   "link #top {1,2,3,4} 1", "bookmark Intro 5,6 1 1", "endPage",
                                                   "endDocument"}));
    delete p;
}

TEST_F(CustomPrinter, APrinterJobThroughThePrinterBaseReportsFailure) {
    QKCustomPrinter *p = make();
    ASSERT_NE(p, nullptr);
    log.fail = {"beginDocument"};
    // This path returns no codes; the failure is read from the engine's result.
    p->openJob();
    EXPECT_EQ(result(), "printing failed");
    // Closing the job that never began must report the failure again, not hide it, and must leave
    // no device behind.
    p->closeJob();
    EXPECT_EQ(result(), "printing failed");
    EXPECT_EQ(p->getJobDevice(), nullptr);
    delete p;
}

} // namespace
