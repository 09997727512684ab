// The graphic's record over memory streams: round trips of every style at 2000, 2700 and
// 7000 (markers, arrows, dashes, labels in both string forms, gradients, miter limit and
// margins in the extension block), antialiasing below 2700, the save offset of scrolled
// groups, a block of a later format passed over, counts larger than the bytes, and records
// cut at every byte (an error status, nothing made).
#include "objects/object_test_support.h"
#include "support/record_io.h"

#include "controls/graphic.h"
#include "controls/graphic_gradient.h"
#include "formats/stream_primitives.h"
#include "objects/object_record.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Saves graphics into byte strings, loads them back at a chosen stack file version, and compares
// the loaded graphic, or the bytes themselves, with what went in. roundTrip joins save and load
// with the same version on both sides. The tests share global state (the file version, save
// offset, byte order and logical font table), which SetUp and TearDown manage between them. A
// graphic that load or clone returns belongs to the test, which deletes it; a failed load gives
// null and leaves the reason in the status.
class GraphicRecords : public ObjectWorld {
protected:
    // The base world comes up first and goes down last, so the font table lives inside it. The
    // byte order has to be set before a save, because later tests search the records for numbers
    // stored high byte first, such as a count of 2 as 00 02.
    void SetUp() override {
        ObjectWorld::SetUp();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    // The version and the save offset are globals that outlive a test, so both go back to their
    // usual values here; otherwise an offset left at {100, -3} could shift the records of the next
    // test.
    void TearDown() override {
        QKstackfileversion = 7000;
        QKsaveoffset = {0, 0};
        QKLogicalFontTableFinalize();
        ObjectWorld::TearDown();
    }
    std::string save(QKControl *control, uint32_t version, QKPoint offset = {0, 0}) {
        return SaveControlRecord(control, version, offset);
    }
    QKGraphic *load(const std::string &bytes, uint32_t version, uint32_t &r_status) {
        QKControl *control = LoadControlRecord(bytes, version, r_status);
        if (control == nullptr)
            return nullptr;
        EXPECT_EQ(control->getType(), kQKObjectTypeGraphic);
        return static_cast<QKGraphic *>(control);
    }
    // A bad status is reported but does not stop the test, so the result can be null and callers
    // assert on it before using it.
    QKGraphic *roundTrip(QKGraphic &g, uint32_t version) {
        std::string bytes = save(&g, version);
        uint32_t status = 0;
        QKGraphic *back = load(bytes, version, status);
        EXPECT_EQ(status, kQKStreamOk);
        return back;
    }
    // The list arrives const, so a copy gives the setter a mutable array and leaves the caller's
    // list as it was.
    static void points(QKGraphic &g, const std::vector<QKPoint> &list) {
        QKExecutionContext ctx;
        std::vector<QKPoint> copy = list;
        EXPECT_TRUE(g.setPointsProperty(ctx, uint32_t(copy.size()), copy.data()));
    }
    // Pairs of ints can be compared and printed by the test library as whole lists. With n at 0
    // the pointer is not read, so a graphic without points gives an empty list.
    static std::vector<std::pair<int, int>> pointsOf(const QKPoint *p, uint32_t n) {
        std::vector<std::pair<int, int>> out;
        for (uint32_t i = 0; i < n; i++)
            out.emplace_back(p[i].x, p[i].y);
        return out;
    }
    // Sets one gradient key from text, for the stroke or the fill. The kind must say string for
    // stringref to be the member that counts. The string and the name are released here after the
    // call. One key, such as a type, is enough to give the graphic a gradient.
    static void gradientKey(QKGraphic &g, bool stroke, const char *key, const char *value) {
        QKExecutionContext ctx;
        QKNameRef name = Name(key);
        QKExecValue v = {};
        v.stringref = Str(value);
        v.kind = kQKExecValueKindString;
        EXPECT_TRUE(g.setGradient(ctx, stroke, name, v)) << key;
        QKValueRelease(v.stringref);
        QKValueRelease(name);
    }
};

// A graphic of the style with every field the style's record carries set away from its
// default.
void Dress(QKGraphic &g, int32_t style) {
    // Every setter runs whatever the style, so a field that comes back at its default shows that
    // the style's record does not store it. The values are chosen apart from those defaults: round
    // radius 9 against 15, arc angle 200 against 360, sides 7 against 4, arrow size 5 against 3,
    // marker line size 2 against 1.
    QKExecutionContext ctx;
    g.setRect({10, 20, 100, 80});
    EXPECT_TRUE(g.setStyleProperty(ctx, style));
    g.setLineSizeProperty(ctx, 3);
    g.setAngleProperty(ctx, 33);
    g.setRoundRadiusProperty(ctx, 9);
    g.setStartAngleProperty(ctx, 45);
    g.setArcAngleProperty(ctx, 200);
    g.setPolySides(ctx, 7);
    g.setArrowSizeProperty(ctx, 5);
    g.setMarkerLineSizeProperty(ctx, 2);
    g.setEndArrow(ctx, true);
    g.setJoinStyleProperty(ctx, 2);
    // The zero in the middle catches code that would treat the dashes as a zero-terminated string.
    int32_t dashes[] = {4, 0, 9};
    EXPECT_TRUE(g.setDashesProperty(ctx, 3, dashes));
    std::vector<QKPoint> marker = {{-2, -2}, {2, -2}, {0, 3}};
    EXPECT_TRUE(g.setMarkerPointsProperty(ctx, 3, marker.data()));
    // The break pair splits the list into two runs and must come back as an entry of its own, so
    // five points are stored, not four.
    std::vector<QKPoint> list = {{10, 20}, {60, 25}, {kQKGraphicBreak, kQKGraphicBreak}, {40, 70}, {90, 95}};
    EXPECT_TRUE(g.setPointsProperty(ctx, uint32_t(list.size()), list.data()));
    QKStringRef label = Str("Label");
    g.setLabelProperty(ctx, label);
    QKValueRelease(label);
}

// Runs 21 round trips, three versions by seven styles. Each expectation has two sides: the dressed
// value where the style stores the field, and the default of a new graphic where it does not.
TEST_F(GraphicRecords, EveryStyleComesBackWithItsFieldsAtEachVersion) {
    for (uint32_t version : {2000u, 2700u, 7000u})
        for (int32_t style : {0, 1, 2, 3, 4, 5, 6}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " style " << style);
            QKGraphic g;
            Dress(g, style);
            QKGraphic *back = roundTrip(g, version);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->getStyle(), uint32_t(style));
            EXPECT_EQ(back->getLineSize(), 3);
            EXPECT_EQ(back->getAngle(), style == 4 ? 0 : 33) << "an oval's angle is its start angle";
            EXPECT_EQ(back->getRoundRadius(), style == 1 ? 9 : 15);
            EXPECT_EQ(back->getStartAngle(), style == 4 ? 45 : 0) << "only an oval stores its start angle";
            EXPECT_EQ(back->getArcAngle(), style == 4 ? 200 : 360);
            EXPECT_EQ(back->getSides(), style == 5 ? 7 : 4);
            // Styles 2, 3 and 6 store a point list and the arrow size; the others come back with
            // no points and arrow size 3. Markers are narrower still and belong to style 2 alone.
            bool list = style == 2 || style == 3 || style == 6;
            EXPECT_EQ(back->getArrowSize(), list ? 5 : 3);
            EXPECT_EQ(back->getPointCount(), list ? g.getPointCount() : 0);
            if (list) {
                EXPECT_EQ(pointsOf(back->getPoints(), back->getPointCount()), pointsOf(g.getPoints(), g.getPointCount()));
            }
            EXPECT_EQ(back->getMarkerCount(), style == 2 ? 3 : 0);
            EXPECT_EQ(back->getMarkerLineSize(), style == 2 ? 2 : 1);
            ASSERT_EQ(back->getDashCount(), 3);
            // The length 3 is given on both sides because the second dash is a zero byte, which
            // would end a plain C string after the first.
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(back->getDashes()), 3), std::string("\x04\x00\x09", 3));
            EXPECT_EQ(Text(back->getLabel()), "Label");
            // Below 2700 the antialiased bit is masked out of the expected flags; from 2700 on the
            // flags must match bit for bit.
            EXPECT_EQ(back->getFlags(), g.getFlags() & (version < 2700 ? ~kQKGraphicFlagAntialiased : ~0u));
            EXPECT_EQ(back->getRect().x, g.getRect().x);
            EXPECT_EQ(back->getRect().width, g.getRect().width);
            delete back;
        }
}

// The size comparison shows that a plain graphic does not pay for the block: the full record must
// be more than 60 bytes longer (4 + 15 + 18 + 15 + 8). Loading both then shows the values
// returning from one and the defaults from the other.
TEST_F(GraphicRecords, TheExtensionBlockCarriesMiterGradientsAndMarginsOnlyWhenNeeded) {
    QKGraphic plain;
    plain.setRect({0, 0, 40, 40});
    std::string without = save(&plain, 7000);
    QKGraphic g;
    g.setRect({0, 0, 100, 100});
    QKExecutionContext ctx;
    g.setMiterLimitProperty(ctx, 4.5);
    // Each line is a stop: offset, red, green, blue and an optional alpha. The middle one, at 0.5
    // with alpha 128, is traced below.
    gradientKey(g, false, "ramp", "0,255,0,0\n0.5,0,255,0,128\n1,0,0,255");
    gradientKey(g, false, "type", "diamond");
    gradientKey(g, true, "type", "spiral");
    gradientKey(g, true, "mirror", "true");
    // Four different values, so two margins swapped between writer and reader would show.
    g.leftMargin = 1, g.topMargin = 2, g.rightMargin = 3, g.bottomMargin = 4;
    std::string with = save(&g, 7000);
    EXPECT_GT(with.size(), without.size() + 4 + 15 + 18 + 15 + 8);
    uint32_t status = 0;
    QKGraphic *back = load(with, 7000, status);
    ASSERT_NE(back, nullptr) << status;
    EXPECT_FLOAT_EQ(back->getMiterLimit(), 4.5f);
    ASSERT_NE(back->getFillGradient(), nullptr);
    ASSERT_NE(back->getStrokeGradient(), nullptr);
    const QKGradientFill &f = *back->getFillGradient();
    EXPECT_EQ(f.kind(), kQKGradientDiamond);
    ASSERT_EQ(f.stop_count, 3);
    // Offsets run to 65535, so 0.5 gives 32767.5, cut to 32767. The color packs alpha 128, red 0,
    // green 255 and blue 0 as 0x8000FF00.
    EXPECT_EQ(f.ramp[1].offset, 32767u);
    EXPECT_EQ(f.ramp[1].color, 0x8000FF00u);
    EXPECT_EQ(f.ramp[1].hw_color, 0x8000FF00u);
    // Stop 0 keeps the reciprocal of the gap to the next stop, scaled by 0xff000000; the gap here
    // is 32767 - 0.
    EXPECT_EQ(f.ramp[0].difference, 0xff000000u / 32767);
    // No key sets the geometry, so it follows from the rectangle: 100 wide from 0 puts the origin
    // at 50.
    EXPECT_EQ(f.origin.x, 50);
    EXPECT_EQ(f.primary.x, 87);
    EXPECT_EQ(back->getStrokeGradient()->kind(), kQKGradientSpiral);
    EXPECT_TRUE(back->getStrokeGradient()->mirror());
    EXPECT_EQ(back->leftMargin, 1);
    EXPECT_EQ(back->topMargin, 2);
    EXPECT_EQ(back->rightMargin, 3);
    EXPECT_EQ(back->bottomMargin, 4);
    delete back;
    QKGraphic *plain_back = load(without, 7000, status);
    ASSERT_NE(plain_back, nullptr);
    EXPECT_FLOAT_EQ(plain_back->getMiterLimit(), 10.0f);
    EXPECT_EQ(plain_back->getFillGradient(), nullptr);
    delete plain_back;
}

TEST_F(GraphicRecords, BelowTwentySevenHundredAntialiasingIsWrittenOffAndKept) {
    QKGraphic g;
    // The test depends on a new graphic being antialiased; without that the false flags below
    // would prove nothing.
    ASSERT_TRUE(g.getFlag(kQKGraphicFlagAntialiased));
    std::string old = save(&g, 2000);
    EXPECT_TRUE(g.getFlag(kQKGraphicFlagAntialiased)) << "the graphic in memory stays antialiased";
    uint32_t status = 0;
    QKGraphic *back = load(old, 2000, status);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->getFlag(kQKGraphicFlagAntialiased));
    delete back;
    // A new file that says antialiased, read as an old one, is read without it.
    back = load(save(&g, 7000), 2600, status);
    ASSERT_NE(back, nullptr) << status;
    EXPECT_FALSE(back->getFlag(kQKGraphicFlagAntialiased));
    delete back;
}

// The offset {100, -3} turns {5, 5} into {105, 2} and {20, 30} into {120, 27}. The break must keep
// its exact value, since a shifted one would read as an ordinary point and join the two runs.
TEST_F(GraphicRecords, TheSaveOffsetMovesPointsAndLeavesBreaks) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, kQKGraphicLine);
    points(g, {{5, 5}, {kQKGraphicBreak, kQKGraphicBreak}, {20, 30}});
    std::string bytes = save(&g, 7000, {100, -3});
    uint32_t status = 0;
    QKGraphic *back = load(bytes, 7000, status);
    ASSERT_NE(back, nullptr);
    std::vector<std::pair<int, int>> expected = {{105, 2}, {kQKGraphicBreak, kQKGraphicBreak}, {120, 27}};
    EXPECT_EQ(pointsOf(back->getPoints(), back->getPointCount()), expected);
    EXPECT_EQ(back->getRect().x, g.getRect().x + 100) << "the rectangle moves with them";
    delete back;
}

// A label beyond native text on a graphic with no font of its own: below 7000 it goes as
// UTF-16, and the font index the record gains names a Unicode entry that tells the reader
// so. The stack writer enters the fonts in the table first; so does this test.
TEST_F(GraphicRecords, AUnicodeLabelSurvivesBothStringForms) {
    static const char16_t kText[] = u"Gr\u00fc\u00dfe \u4e16";
    // The seven units high byte first. The explicit 14 is needed because the first byte is already
    // zero.
    const std::string utf16("\0G\0r\0\xfc\0\xdf\0e\0 \x4e\x16", 14);
    for (uint32_t version : {2000u, 2400u, 2700u, 5500u, 7000u}) {
        QKGraphic g;
        QKStringRef label = nullptr;
        ASSERT_TRUE(QKStringCreateWithChars(kText, 7, label));
        QKExecutionContext ctx;
        g.setLabelProperty(ctx, label);
        ASSERT_TRUE(QKLogicalFontTableCollect(&g, 0));
        std::string bytes = save(&g, version);
        // Finding these bytes below 7000, and not finding them at 7000, shows which of the two
        // string forms was written.
        EXPECT_EQ(bytes.find(utf16) != std::string::npos, version < 7000) << version;
        uint32_t status = 0;
        QKGraphic *back = load(bytes, version, status);
        ASSERT_NE(back, nullptr) << version << ": " << status;
        EXPECT_TRUE(QKStringIsEqualTo(back->getLabel(), label, kQKStringOptionExact)) << version;
        EXPECT_TRUE(back->getFlag(kQKGraphicFlagHasLabel));
        // Read again, the label's encoding is the graphic's, so it saves the same again.
        ASSERT_TRUE(QKLogicalFontTableCollect(back, 0));
        EXPECT_EQ(save(back, version), bytes) << version;
        QKValueRelease(label);
        delete back;
    }
    // A label made native again is written as native text with a native font entry.
    {
        // The Unicode label is set first and then replaced, so a leftover Unicode state would show
        // in the bytes or in the text read back.
        QKGraphic g;
        QKExecutionContext ctx;
        QKStringRef wide = nullptr, plain = Str("plain");
        ASSERT_TRUE(QKStringCreateWithChars(kText, 7, wide));
        g.setLabelProperty(ctx, wide);
        g.setLabelProperty(ctx, plain);
        ASSERT_TRUE(QKLogicalFontTableCollect(&g, 0));
        std::string bytes = save(&g, 2400);
        // The length 6 takes in the terminating zero, so the match needs single-byte text with its
        // end, not just the letters.
        EXPECT_NE(bytes.find(std::string("plain\0", 6)), std::string::npos);
        uint32_t status = 0;
        QKGraphic *back = load(bytes, 2400, status);
        ASSERT_NE(back, nullptr) << status;
        EXPECT_EQ(Text(back->getLabel()), "plain");
        QKValueRelease(wide);
        QKValueRelease(plain);
        delete back;
    }
    // An emptied label writes no label and clears the flag.
    QKGraphic g;
    QKExecutionContext ctx;
    QKStringRef text = Str("x");
    g.setLabelProperty(ctx, text);
    QKValueRelease(text);
    g.setLabelProperty(ctx, kQKEmptyString);
    QKGraphic *back = roundTrip(g, 2000);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->getFlag(kQKGraphicFlagHasLabel));
    delete back;
}

TEST_F(GraphicRecords, ARecordCutAnywhereFailsAndMakesNothing) {
    QKGraphic g;
    Dress(g, kQKGraphicPolygon);
    gradientKey(g, false, "type", "linear");
    std::string whole = save(&g, 7000);
    uint32_t status = 0;
    // The whole record must load first; otherwise the failures in the loop could have a cause
    // other than the cut.
    QKGraphic *full = load(whole, 7000, status);
    ASSERT_NE(full, nullptr);
    delete full;
    // Tries the lengths from 1 to the size less 2. Writing n + 1 on the left avoids the wrap that
    // size() - 1 would give for an empty string.
    for (size_t n = 1; n + 1 < whole.size(); n++) {
        QKGraphic *cut = load(whole.substr(0, n), 7000, status);
        EXPECT_EQ(cut, nullptr) << "cut at " << n << " of " << whole.size();
        EXPECT_TRUE(status == kQKStreamError || status == kQKStreamEnd) << "cut at " << n << ": " << status;
        // Deleting null does nothing, so this frees only a graphic that was made against
        // expectation.
        delete cut;
    }
}

// The point count of a line record is the u16 after angle, line size and arrow size; a count
// far beyond the bytes is refused before anything is allocated.
TEST_F(GraphicRecords, ACountBeyondTheBytesFailsWithoutAllocating) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, kQKGraphicLine);
    points(g, {{1, 2}, {3, 4}});
    std::string bytes = save(&g, 7000);
    // The point count sits just before the eight bytes of the two points.
    std::string needle("\x00\x02\x00\x01\x00\x02\x00\x03\x00\x04", 10);
    size_t at = bytes.find(needle);
    ASSERT_NE(at, std::string::npos);
    // The count becomes 65535, which would need 262140 bytes at four a point, while the two real
    // points fill eight.
    bytes[at] = '\xff', bytes[at + 1] = '\xff';
    uint32_t status = 0;
    QKGraphic *back = load(bytes, 7000, status);
    EXPECT_EQ(back, nullptr);
    EXPECT_NE(status, kQKStreamOk);
    delete back;
}

TEST_F(GraphicRecords, ACopyKeepsTheListsAndGradientsButNoCaches) {
    QKGraphic g;
    Dress(g, kQKGraphicPolygon);
    gradientKey(g, false, "type", "radial");
    QKExecutionContext ctx;
    g.setEditMode(ctx, kQKGraphicEditPolygon);
    // Resizing after the edit mode is set leaves a snapshot in g, asserted next, so that its
    // absence in the copy means something.
    g.setRect({0, 0, 300, 300});
    ASSERT_TRUE(g.hasResizeSnapshot());
    QKGraphic *copy = static_cast<QKGraphic *>(g.clone(false, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pointsOf(copy->getPoints(), copy->getPointCount()), pointsOf(g.getPoints(), g.getPointCount()));
    ASSERT_NE(copy->getFillGradient(), nullptr);
    // The copy has a gradient object of its own, equal in kind, whose saved geometry starts out
    // unset.
    EXPECT_NE(copy->getFillGradient(), g.getFillGradient());
    EXPECT_EQ(copy->getFillGradient()->kind(), kQKGradientRadial);
    EXPECT_EQ(copy->getFillGradient()->saved.old_origin.x, kQKGradientUnset);
    EXPECT_FALSE(copy->hasResizeSnapshot());
    EXPECT_EQ(copy->getEditTool(), nullptr);
    EXPECT_EQ(copy->getComputedCount(), 0);
    delete copy;
}

// One old record and what it must read as. The length travels with the bytes because they may hold
// zeros. The dash flag is kept apart from the dash list, so the two are checked separately, and
// rewrites marks the records that must save back to identical bytes.
struct OldRecord {
    const char *name;
    uint32_t version;
    const char *bytes;
    size_t length;
    uint32_t style, arrow;
    std::vector<std::pair<int, int>> points;
    std::vector<int> dashes;
    bool has_dashes;
    const char *label;
    bool rewrites;
};

#include "graphic_old_records.inc"

// The font table the old records name: entry 0 a Unicode font, entry 1 the same font native.
void EnterOldRecordFonts() {
    // SetUp leaves a fresh table, so the first font gets index 0 and the second 1. The order
    // matters: swapped, the indexes in the records would name the wrong encoding for their labels.
    QKNameRef arial = Name("Arial");
    EXPECT_EQ(QKLogicalFontTableFind(arial, 0x55, 12, true, true), 0);
    EXPECT_EQ(QKLogicalFontTableFind(arial, 0x55, 12, false, true), 1);
    QKValueRelease(arial);
}

// Records of the 1300 and 1400 formats written by graphic_old_records.py from the layout,
// read whole, and cut at every byte.
TEST_F(GraphicRecords, OldFormatsReadAsTheirVersionsSay) {
    EnterOldRecordFonts();
    for (const OldRecord &r : kOldRecords) {
        std::string bytes(r.bytes, r.length);
        uint32_t status = 0;
        QKGraphic *g = load(bytes, r.version, status);
        ASSERT_NE(g, nullptr) << r.name << ": " << status;
        EXPECT_EQ(g->getStyle(), r.style) << r.name;
        EXPECT_EQ(g->getArrowSize(), r.arrow) << r.name;
        EXPECT_EQ(pointsOf(g->getPoints(), g->getPointCount()), r.points) << r.name;
        // Widened to int, the dashes compare directly with the expected list and print as numbers
        // rather than characters.
        std::vector<int> dashes(g->getDashes(), g->getDashes() + g->getDashCount());
        EXPECT_EQ(dashes, r.dashes) << r.name;
        EXPECT_EQ(g->getFlag(kQKGraphicFlagHasDashes), r.has_dashes) << r.name;
        EXPECT_FALSE(g->getFlag(kQKGraphicFlagAntialiased)) << r.name;
        EXPECT_EQ(Text(g->getLabel()), r.label) << r.name;
        if (r.rewrites) {
            EXPECT_EQ(save(g, r.version), bytes) << r.name << ": written back as read";
        }
        delete g;
        // The same range of lengths as for the new format, but here only the missing graphic is
        // checked, not the status.
        for (size_t n = 1; n + 1 < bytes.size(); n++) {
            QKGraphic *cut = load(bytes.substr(0, n), r.version, status);
            EXPECT_EQ(cut, nullptr) << r.name << " cut at " << n;
            delete cut;
        }
    }
}

} // namespace
