// The Graphics module: angle normalisation, the within test's edges, the type tests, the
// image operations over an image that logs its editing operations, preparing a file under
// secure mode, the paint settings and the image cache's size.
#include "exec/graphics.h"
#include "images/image_rep.h"

#include "engine_world.h"
#include "exec/secure_mode.h"
#include "exec_test_support.h"
#include "runtime/display.h"
#include "script/environment_services.h"

#include <climits>

namespace {

// Records what the module asks of it; selecting for editing makes it the edited image
// under the select tool, as the control does.
class ImageDouble : public QKImage {
public:
    // A double built with true carries the file name flag. Such doubles are refused for rotating,
    // cropping and flipping the selection in the tests below.
    explicit ImageDouble(bool referenced = false) : referenced(referenced) {
        setFlag(referenced, kQKImageFlagHasFileName);
    }
    // Test bodies keep their doubles as locals, which die before TearDown runs. Clearing the
    // global here, and only when it points at this object, keeps it from dangling in between
    // without disturbing another double.
    ~ImageDouble() override {
        if (QKeditingimage == this)
            QKeditingimage = nullptr;
    }
    void flip(bool horizontal) override { log.push_back(horizontal ? "flip h" : "flip v"); }
    // The tool is logged as it stands during the call, so a test can tell which tool was in force
    // for the flip even if it is changed back afterwards.
    void flipSelection(bool horizontal) override {
        log.push_back(std::string(horizontal ? "flip selection h" : "flip selection v") + " tool " +
                      std::to_string(QKtool));
    }
    void rotateSelection(int32_t angle) override { log.push_back("rotate " + std::to_string(angle)); }
    void crop(const QKRectangle &r) override {
        log.push_back("crop " + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
                      "," + std::to_string(r.height));
    }
    void prepare() override { log.push_back("prepare"); }
    void selectAllForEditing() override {
        QKtool = 24;
        QKeditingimage = this;
        log.push_back("select all");
    }
    // Only logs: QKtool and QKeditingimage stay as selectAllForEditing set them, so a tool found
    // restored after an operation was not restored by the double.
    void dropSelection() override { log.push_back("drop"); }

    bool referenced;
    std::vector<std::string> log;
};

// Each overridden call counts itself and then, through the comma operator, reports failure. A
// count above zero shows the services were asked, though no file is ever found.
class CountingServices : public EnvironmentServices {
public:
    int calls = 0;
    bool resolvePath(QKStringRef, QKStringRef &) override { return calls++, false; }
    QKFileHandle *openFile(QKStringRef, uint32_t) override { return calls++, nullptr; }
    bool fileExists(QKStringRef) override { return calls++, false; }
};

class Graphics : public EngineWorld {
protected:
    // The line and column set here are the tail of the expected error texts: error 514 at 6,1
    // reads "514,6,1". Forbidden categories outlive a single test, so they are reset both here and
    // in TearDown.
    void SetUp() override {
        EngineWorld::SetUp();
        QKerrorsuppression = 0;
        QKPlatformResetForbiddenCategories();
        ctx.line = 6;
        ctx.column = 1;
    }
    void TearDown() override {
        QKeditingimage = QKshapeimage = nullptr;
        QKPlatformResetForbiddenCategories();
        EngineWorld::TearDown();
    }
    QKExecutionContext ctx;
};

// The remainder takes the sign of the dividend in C++, so negative angles need a further turn:
// -721 leaves -1, which becomes 359, and INT32_MIN leaves -128, which becomes 232. Negating
// INT32_MIN first would overflow.
TEST_F(Graphics, AnglesNormaliseIntoOneTurn) {
    struct Case {
        int32_t angle, normal;
    } cases[] = {
        {-90, 270}, {720, 0}, {370, 10}, {0, 0}, {359, 359}, {360, 0}, {-1, 359}, {-360, 0}, {-721, 359},
        {INT32_MIN, 232}, {INT32_MAX, 127},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKGraphicsNormalizeAngle(c.angle), c.normal) << c.angle;
}

TEST_F(Graphics, RotatingTheSelectionUsesTheNormalAngle) {
    QKGraphicsExecRotateSelection(ctx, 90); // nothing is edited: nothing happens
    ImageDouble image;
    QKeditingimage = &image;
    for (int32_t angle : {-90, 720, 370})
        QKGraphicsExecRotateSelection(ctx, angle);
    // Three calls leave two entries: 720 normalises to 0, and a rotation by 0 never reaches the
    // image.
    EXPECT_EQ(image.log, (std::vector<std::string>{"rotate 270", "rotate 10"}));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(Graphics, RotatingAnImage) {
    ImageDouble image, referenced(true);
    // A null image is passed over without an error, as the empty error text below confirms.
    QKGraphicsExecRotateImage(ctx, nullptr, 90);
    QKGraphicsExecRotateImage(ctx, &image, -90);
    QKGraphicsExecRotateImage(ctx, &image, 720);
    EXPECT_EQ(image.log, (std::vector<std::string>{"rotate 270"}));
    EXPECT_EQ(QKTestExecutionErrors(), "");
    // A referenced image is refused even for a whole turn.
    QKGraphicsExecRotateImage(ctx, &referenced, 360);
    EXPECT_EQ(QKTestExecutionErrors(), "514,6,1");
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_TRUE(referenced.log.empty());
}

// A point is inside when left <= x < left + width, and likewise for y: with left 10 and width 30,
// x 39 is in and 40 is out. An empty rectangle therefore holds no point, not even its own corner.
// In the wide case 32760 + 100 is 32860, which 16 bits would turn negative.
TEST_F(Graphics, WithinLeavesTheRightAndBottomEdgesOutside) {
    struct Case {
        QKPoint point;
        QKRectangle rect;
        bool within;
    } cases[] = {
        {{10, 20}, {10, 20, 30, 40}, true},   {{39, 59}, {10, 20, 30, 40}, true},
        {{40, 20}, {10, 20, 30, 40}, false},  {{10, 60}, {10, 20, 30, 40}, false},
        {{9, 20}, {10, 20, 30, 40}, false},   {{10, 19}, {10, 20, 30, 40}, false},
        {{5, 5}, {5, 5, 0, 0}, false},        {{-5, -5}, {-10, -10, 6, 6}, true},
        // The far edge is beyond 16 bits: no wrap-around.
        {{32767, 5}, {32760, 0, 100, 10}, true}, {{-32768, 0}, {-32768, 0, 65535, 1}, true},
    };
    for (const Case &c : cases) {
        // Both results start as the wrong answer, so an evaluator that leaves its output untouched
        // fails the case.
        bool within = !c.within, outside = c.within;
        QKGraphicsEvalIsWithin(ctx, c.point, c.rect, within);
        QKGraphicsEvalIsNotWithin(ctx, c.point, c.rect, outside);
        EXPECT_EQ(within, c.within) << c.point.x << "," << c.point.y;
        EXPECT_EQ(outside, !c.within) << c.point.x << "," << c.point.y;
    }
}

TEST_F(Graphics, TypeTests) {
    using Test = void (*)(QKExecutionContext &, QKValueRef, bool &);
    // Each row pairs a test with its negation, and the two must give opposite answers for the same
    // text.
    struct Case {
        const char *text;
        Test is, is_not;
        bool answer;
    } cases[] = {
        {"1,2,3", QKGraphicsEvalIsAColor, QKGraphicsEvalIsNotAColor, true},
        {"1,2", QKGraphicsEvalIsAColor, QKGraphicsEvalIsNotAColor, false},
        {"1,2", QKGraphicsEvalIsAPoint, QKGraphicsEvalIsNotAPoint, true},
        {"1,2,3", QKGraphicsEvalIsAPoint, QKGraphicsEvalIsNotAPoint, false},
        {"a,b", QKGraphicsEvalIsAPoint, QKGraphicsEvalIsNotAPoint, false},
        {"1,2,30,40", QKGraphicsEvalIsARectangle, QKGraphicsEvalIsNotARectangle, true},
        {"1,2,3", QKGraphicsEvalIsARectangle, QKGraphicsEvalIsNotARectangle, false},
    };
    for (const Case &c : cases) {
        Held<QKString> value(Str(c.text));
        bool is = !c.answer, is_not = c.answer;
        c.is(ctx, value.get(), is);
        c.is_not(ctx, value.get(), is_not);
        EXPECT_EQ(is, c.answer) << c.text;
        EXPECT_EQ(is_not, !c.answer) << c.text;
    }
    // Text that does not parse as the type is an ordinary false, not an execution error.
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(Graphics, FlippingTheSelection) {
    QKGraphicsExecFlipSelection(ctx, true); // nothing is edited
    ImageDouble image, referenced(true);
    QKeditingimage = &image;
    QKGraphicsExecFlipSelection(ctx, false);
    // The log holds the tool during the flip and the expected text the tool after it, so a tool
    // switched for the flip and then put back would show up as a mismatch.
    EXPECT_EQ(image.log, (std::vector<std::string>{"flip selection v tool " + std::to_string(QKtool)}));
    QKeditingimage = &referenced;
    QKGraphicsExecFlipSelection(ctx, true);
    EXPECT_EQ(QKTestExecutionErrors(), "211,6,1");
    EXPECT_TRUE(referenced.log.empty());
}

TEST_F(Graphics, FlippingAnImage) {
    // The two tools start out different so that the later check on QKoldtool can see it
    // overwritten with the current tool.
    QKtool = 13;
    QKoldtool = 2;
    ImageDouble referenced(true);
    QKGraphicsExecFlipImage(ctx, &referenced, true);
    // Unlike rotating or cropping, flipping a referenced image is allowed: it goes straight to
    // flip, with no selection made.
    EXPECT_EQ(referenced.log, (std::vector<std::string>{"flip h"}));
    EXPECT_EQ(QKoldtool, 13u);

    // Flipped as a selection of the whole image under the select tool, then dropped back
    // with the tool it had before.
    ImageDouble image;
    QKGraphicsExecFlipImage(ctx, &image, false);
    EXPECT_EQ(image.log, (std::vector<std::string>{"select all", "flip selection v tool 24", "drop"}));
    EXPECT_EQ(QKtool, 13u);
    EXPECT_EQ(QKTestExecutionErrors(), "");
    QKGraphicsExecFlipImage(ctx, nullptr, true);
}

TEST_F(Graphics, CroppingAndPreparing) {
    QKGraphicsExecCropImage(ctx, nullptr, {0, 0, 5, 5});
    QKGraphicsExecPrepareImage(ctx, nullptr);
    ImageDouble image, referenced(true);
    // The rectangle reaches the image as given, negative left edge included; the module does not
    // clip it.
    QKGraphicsExecCropImage(ctx, &image, {-3, 4, 50, 60});
    QKGraphicsExecPrepareImage(ctx, &image);
    EXPECT_EQ(image.log, (std::vector<std::string>{"crop -3,4,50,60", "prepare"}));
    EXPECT_EQ(QKTestExecutionErrors(), "");
    QKGraphicsExecCropImage(ctx, &referenced, {0, 0, 5, 5});
    EXPECT_EQ(QKTestExecutionErrors(), "136,6,1");
    EXPECT_TRUE(referenced.log.empty());
}

TEST_F(Graphics, PreparingAFileStaysOffAForbiddenDisk) {
    CountingServices services;
    QKSystemSetServices(&services);
    Held<QKString> path(Str("pictures/a.png"));
    QKGraphicsExecPrepareImageFile(ctx, path.get());
    EXPECT_GT(services.calls, 0); // allowed: the path is resolved through the services

    // Zeroed so that the count below covers only the call made with the disk forbidden.
    services.calls = 0;
    QKSecureModeForbidCategories(1u << kQKSecureCategoryDisk);
    QKGraphicsExecPrepareImageFile(ctx, path.get());
    EXPECT_EQ(services.calls, 0);
    // Silent, as the operation's other failures are.
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
    EXPECT_EQ(result(), "");
    // The services are a local of this test, so the global pointer must be dropped before they
    // die. The checks above are EXPECT, which carry on after a failure; an ASSERT would return
    // early and skip this line.
    QKSystemSetServices(nullptr);
}

TEST_F(Graphics, ResetPaintSetsTheDefaults) {
    // Every setting is first moved off its default, so a value the reset forgets keeps its odd
    // setting and fails below.
    QKgridsize = 3;
    QKmultispace = 9;
    QKcentered = QKfilled = QKgrid = QKmultiple = QKroundends = true;
    QKlinesize = 7;
    QKbrush = QKspray = QKeraser = 120;
    QKpolysides = 9;
    QKslices = 3;
    QKmagnification = 2;
    QKpencolor = QKColor{.pixel = 1, .red = 5, .green = 5, .blue = 5, .flags = 0};
    QKbrushcolor = QKpencolor;
    ImageDouble shape;
    QKshapeimage = &shape;

    QKGraphicsExecResetPaint(ctx);
    EXPECT_EQ(QKgridsize, 8);
    EXPECT_EQ(QKmultispace, 1);
    EXPECT_FALSE(QKcentered || QKfilled || QKgrid || QKmultiple || QKroundends);
    EXPECT_EQ(QKlinesize, 1);
    // The properties read tool image ids less 100: brush 8, spray 31, eraser 2.
    EXPECT_EQ(QKbrush, 108u);
    EXPECT_EQ(QKspray, 131u);
    EXPECT_EQ(QKeraser, 102u);
    EXPECT_EQ(QKpolysides, 4);
    EXPECT_EQ(QKslices, 16);
    EXPECT_EQ(QKmagnification, 8);
    // The OR is 0 only if all three components are 0. For the brush colour the AND does the
    // opposite job: one component short of 65535 clears a bit. The pixel checks mask off
    // everything above the low 24 bits.
    EXPECT_EQ(QKpencolor.red | QKpencolor.green | QKpencolor.blue, 0);
    EXPECT_EQ(QKpencolor.pixel & 0xFFFFFF, 0u);
    EXPECT_EQ(QKbrushcolor.red & QKbrushcolor.green & QKbrushcolor.blue, 65535);
    EXPECT_EQ(QKbrushcolor.pixel & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(QKshapeimage, nullptr);
    EXPECT_TRUE(shape.log.empty()); // forgotten, not finished
}

TEST_F(Graphics, TheImageCacheLimitIsStoredUnchanged) {
    // The limit is shared by the whole process, so it is saved here and put back after the loop
    // for later tests.
    uint32_t saved = uint32_t(QKImageRepCacheGetLimit()), value = 0;
    // Zero and the largest 32-bit value are included to show that neither is clamped or treated as
    // a special case.
    for (uint32_t limit : {0u, 1u, 268435456u, 0xFFFFFFFFu}) {
        QKGraphicsSetImageCacheLimit(ctx, limit);
        QKGraphicsGetImageCacheLimit(ctx, value);
        EXPECT_EQ(value, limit);
    }
    QKGraphicsSetImageCacheLimit(ctx, saved);
    QKGraphicsGetImageCacheUsage(ctx, value);
    EXPECT_EQ(value, uint32_t(QKImageRepCacheGetUsage()));
}

// Uses no fixture and initialises the cache itself, so the result does not depend on limits set by
// earlier tests. 256 * 1024 * 1024 is 268435456.
TEST(GraphicsStart, TheImageCacheLimitStartsAt256MiB) {
    QKImageRepCacheInitialize();
    EXPECT_EQ(QKImageRepCacheGetLimit(), 268435456u);
}

} // namespace
