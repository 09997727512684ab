// The scrollbar's record over memory streams: round trips at 7000 and 2000 (texts in both
// string forms, the old versions' insets), default and custom ranges, number formats, a
// reversed range (its values keep their magnitudes and signs), the 65535 scaling, records cut
// at every byte (status 2 or 3, nothing made), and a group's embedded bars.
#include "objects/object_test_support.h"
#include "support/record_io.h"

#include "controls/scrollbar.h"
#include "formats/stream_primitives.h"
#include "objects/object_record.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"

#include <cmath>
#include <string>

namespace {

// Records depend on global state: the byte order, the file version and the logical font table.
// SetUp fixes all three, and TearDown puts 7000 back before the table goes, in case a test ended
// while another version was set.
class ScrollbarRecords : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    void TearDown() override {
        QKstackfileversion = 7000;
        QKLogicalFontTableFinalize();
        ObjectWorld::TearDown();
    }
    // The record and the tag that ends a list of records (its reader looks at the next
    // tag to learn that the property sets ended).
    std::string save(QKControl *control, uint32_t version) { return SaveControlRecord(control, version); }
    // The record read back (the tag first); null with the status when it fails.
    QKControl *load(const std::string &bytes, uint32_t version, uint32_t &r_status) {
        return LoadControlRecord(bytes, version, r_status);
    }
    // Saves and loads in one step. The caller owns the bar returned and deletes it; null means the
    // load failed, and r_bytes is then left as it was.
    QKScrollbar *roundTrip(QKScrollbar &bar, uint32_t version, std::string *r_bytes = nullptr) {
        std::string bytes = save(&bar, version);
        uint32_t status = 0;
        QKControl *control = load(bytes, version, status);
        EXPECT_EQ(status, kQKStreamOk);
        if (control == nullptr)
            return nullptr;
        EXPECT_EQ(control->getType(), kQKObjectTypeScrollbar);
        if (r_bytes != nullptr)
            *r_bytes = bytes;
        return static_cast<QKScrollbar *>(control);
    }
    // The property is passed as a pointer to a member function, so one helper serves the start,
    // end and format texts. Its string reference is released after the call.
    void text(QKScrollbar &bar, bool (QKScrollbar::*setter)(QKExecutionContext &, QKStringRef), const char *value) {
        QKExecutionContext ctx;
        QKStringRef s = Str(value);
        EXPECT_TRUE((bar.*setter)(ctx, s)) << value;
        QKValueRelease(s);
    }
    // The getter hands over a reference in s, which is released once its characters are copied
    // out.
    std::string textOf(QKScrollbar &bar, bool (QKScrollbar::*getter)(QKExecutionContext &, QKStringRef &) const) {
        QKExecutionContext ctx;
        QKStringRef s = nullptr;
        EXPECT_TRUE((bar.*getter)(ctx, s));
        std::string out = Text(s);
        QKValueRelease(s);
        return out;
    }
};

// Rectangles are compared as text so that a failure prints all four numbers.
std::string Show(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

TEST_F(ScrollbarRecords, CustomRangesAndFormatsComeBackAtBothVersions) {
    for (uint32_t version : {7000u, 2000u}) {
        QKScrollbar bar;
        bar.assignNameFromCString("range");
        bar.setRect({10, 20, 200, 24});
        text(bar, &QKScrollbar::setStartValueProperty, "-5");
        text(bar, &QKScrollbar::setEndValueProperty, "250.5");
        text(bar, &QKScrollbar::setNumberFormatProperty, "0.00");
        QKExecutionContext ctx;
        // The size setter moves the page increment too, which is why 20 is expected for it below
        // without being set. It also changes the line increment, so that one is set afterwards.
        bar.setThumbSizeProperty(ctx, 20);
        bar.setThumbPositionProperty(ctx, 100);
        bar.setLineIncrementProperty(ctx, 3);
        std::string first;
        QKScrollbar *back = roundTrip(bar, version, &first);
        ASSERT_NE(back, nullptr) << version;
        // The stored numbers are 16-bit shares of the range, so one step is (250.5 - -5) / 65535,
        // about 0.0039. The start and end travel as texts and come back exact.
        double unit = 255.5 / 65535;
        EXPECT_EQ(back->getStartValue(), -5);
        EXPECT_EQ(back->getEndValue(), 250.5);
        EXPECT_NEAR(back->getThumbPosition(), 100, unit) << version;
        EXPECT_NEAR(back->getThumbSize(), 20, unit);
        EXPECT_NEAR(back->getPageIncrement(), 20, unit);
        EXPECT_NEAR(back->getLineIncrement(), 3, unit);
        EXPECT_EQ(textOf(*back, &QKScrollbar::getStartValueProperty), "-5");
        EXPECT_EQ(textOf(*back, &QKScrollbar::getEndValueProperty), "250.5");
        EXPECT_EQ(textOf(*back, &QKScrollbar::getNumberFormatProperty), textOf(bar, &QKScrollbar::getNumberFormatProperty));
        EXPECT_EQ(Show(back->getRect()), "10,20,200,24") << "the old versions' inset is put back: " << version;
        EXPECT_EQ(Text(back->getName()), "range");
        // Numbers already cut to a step must be written as the same step again, whatever the
        // version.
        EXPECT_EQ(save(back, version), first) << "saved again to the same bytes at " << version;
        delete back;
    }
}

TEST_F(ScrollbarRecords, OldVersionsKeepTheFocusBorderAndTheValueMarginInTheRectangle) {
    // The inset adds up from two parts: 2 for the focus border when traversal is on, and 4 for the
    // value margin when a horizontal bar shows its value. Both give 6; the upright 24 x 200 bar
    // has no value margin.
    struct Case {
        bool traversal, show_value;
        uint16_t width, height;
        int inset;
    } cases[] = {{true, false, 200, 24, 2}, {false, false, 200, 24, 0}, {true, true, 200, 40, 6},
                 {false, true, 200, 40, 4}, {false, true, 24, 200, 0}};
    for (const Case &c : cases) {
        QKScrollbar bar;
        bar.setFlag(c.traversal, kQKObjectFlagTraversalOn);
        QKExecutionContext ctx;
        bar.setStyleProperty(ctx, 1);
        bar.setShowValueProperty(ctx, c.show_value);
        bar.setRect({50, 50, c.width, c.height});
        // Written now, read as a file of 2000: the reader takes the margins off.
        std::string bytes = save(&bar, 7000);
        uint32_t status = 0;
        QKControl *back = load(bytes, 2000, status);
        ASSERT_NE(back, nullptr) << status;
        // With an inset of 2 the rectangle 50,50,200,24 comes back as 52,52,196,20.
        QKRectangle want = QKRectangleInset(bar.getRect(), int16_t(c.inset));
        EXPECT_EQ(Show(back->getRect()), Show(want)) << c.traversal << c.show_value;
        delete back;
    }
}

TEST_F(ScrollbarRecords, TheDefaultRangeKeepsTheNumbersAsTheyAre) {
    QKScrollbar bar;
    QKExecutionContext ctx;
    bar.setThumbSizeProperty(ctx, 1000);
    bar.setThumbPositionProperty(ctx, 12345.75);
    // Scaling applies to a custom range only. On the default 0..65535 a number is its own 16-bit
    // step, so only the fraction is lost.
    ASSERT_FALSE(bar.getFlag(kQKScrollbarFlagCustomRange));
    QKScrollbar *back = roundTrip(bar, 7000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getThumbPosition(), 12345) << "16-bit values, truncated";
    EXPECT_EQ(back->getThumbSize(), 1000);
    EXPECT_EQ(back->getPageIncrement(), 1000);
    EXPECT_EQ(back->getLineIncrement(), 62) << "62.5 truncated";
    delete back;
    // A bar whose thumb values were never set saves none and reads the defaults.
    QKScrollbar fresh;
    QKScrollbar *plain = roundTrip(fresh, 7000);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->getFlag(kQKScrollbarFlagSavedThumb));
    EXPECT_EQ(plain->getThumbSize(), 8192);
    // An untouched bar has a sixteenth of its thumb size as line increment: 8192 / 16 = 512, as
    // 1000 / 16 gave 62.5 above.
    EXPECT_EQ(plain->getLineIncrement(), 512);
    delete plain;
}

TEST_F(ScrollbarRecords, APositionOfASmallRangeComesBackWithinOneStep) {
    QKScrollbar bar;
    text(bar, &QKScrollbar::setEndValueProperty, "10");
    QKExecutionContext ctx;
    bar.setThumbSizeProperty(ctx, 1);
    // A step is 10 / 65535: 3.3 becomes 21626.55 steps, is stored as 21626 and reads back as about
    // 3.29992.
    bar.setThumbPositionProperty(ctx, 3.3);
    QKScrollbar *back = roundTrip(bar, 7000);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->getThumbPosition(), 3.3, 10.0 / 65535);
    EXPECT_LE(back->getThumbPosition(), 3.3) << "rounded toward zero";
    delete back;
}

// With start 100 and end 0 the scale factor is negative: the record holds magnitudes, and
// the thumb size comes back positive, the increments with the range's sign.
TEST_F(ScrollbarRecords, AReversedRangeKeepsItsValues) {
    QKScrollbar bar;
    text(bar, &QKScrollbar::setStartValueProperty, "100");
    text(bar, &QKScrollbar::setEndValueProperty, "0");
    QKExecutionContext ctx;
    // The size comes first because its setter also rewrites the increments.
    bar.setThumbSizeProperty(ctx, 10);
    bar.setThumbPositionProperty(ctx, 50);
    bar.setLineIncrementProperty(ctx, 5);
    bar.setPageIncrementProperty(ctx, 20);
    // The increment was given as 5; it takes the sign of end - start.
    ASSERT_EQ(bar.getLineIncrement(), -5);
    QKScrollbar *back = roundTrip(bar, 7000);
    ASSERT_NE(back, nullptr);
    double unit = 100.0 / 65535;
    EXPECT_NEAR(back->getThumbPosition(), 50, unit);
    EXPECT_NEAR(back->getThumbSize(), 10, unit);
    EXPECT_GT(back->getThumbSize(), 0);
    EXPECT_NEAR(back->getLineIncrement(), -5, unit);
    EXPECT_NEAR(back->getPageIncrement(), -20, unit);
    delete back;
}

// x = (end - start) / 65535 times k = 65535 / (end - start) is rarely exactly 1: a number
// read must be written back as itself, or each save would lose a step.
TEST_F(ScrollbarRecords, SavingWhatWasReadKeepsTheBytes) {
    const char *ranges[][2] = {{"0", "3"}, {"100", "0"}, {"-5", "250.5"}, {"0", "0.1"}, {"7", "1e6"}};
    for (auto &range : ranges)
        for (double share : {0.0, 0.1, 0.37, 0.5, 0.93}) {
            QKScrollbar bar;
            text(bar, &QKScrollbar::setStartValueProperty, range[0]);
            text(bar, &QKScrollbar::setEndValueProperty, range[1]);
            QKExecutionContext ctx;
            double start = bar.getStartValue(), end = bar.getEndValue();
            // Sizes are magnitudes, so a reversed range needs the absolute value: 100..0 gives 100
            // / 7, about 14.3. The position runs from the start in the range's own direction.
            bar.setThumbSizeProperty(ctx, std::fabs(end - start) / 7);
            bar.setThumbPositionProperty(ctx, start + (end - start) * share);
            bar.setLineIncrementProperty(ctx, std::fabs(end - start) / 13);
            std::string first = save(&bar, 7000);
            uint32_t status = 0;
            QKControl *once = load(first, 7000, status);
            ASSERT_NE(once, nullptr);
            std::string second = save(once, 7000);
            QKControl *twice = load(second, 7000, status);
            ASSERT_NE(twice, nullptr);
            // Both sides were written from bars that came out of a record, so no number is being
            // cut to a step for the first time here.
            EXPECT_EQ(Hex(save(twice, 7000)), Hex(second)) << range[0] << ".." << range[1] << " at " << share;
            delete once;
            delete twice;
        }
}

TEST_F(ScrollbarRecords, ValuesBeyondTheRangeAreHeldTo65535AndATextThatIsNoNumberReadsZero) {
    QKScrollbar bar;
    text(bar, &QKScrollbar::setEndValueProperty, "1");
    QKExecutionContext ctx;
    bar.setPageIncrementProperty(ctx, 5); // 5 * 65535 has no 16-bit form
    // 0.5 x 65535 is 32767.5, stored as 32767, so it reads back a little under 0.5.
    bar.setLineIncrementProperty(ctx, 0.5);
    QKScrollbar *back = roundTrip(bar, 7000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPageIncrement(), 1) << "held to 65535 steps";
    EXPECT_NEAR(back->getLineIncrement(), 0.5, 1.0 / 65535);
    delete back;
    // A file whose end text is no number: 0, so the range is 0..0.
    QKScrollbar odd;
    text(odd, &QKScrollbar::setEndValueProperty, "12");
    std::string bytes = save(&odd, 7000);
    // The last 12 in the bytes is taken as the end text. Overwriting one character keeps every
    // length and offset in the record, so the load succeeds and only the number is broken.
    size_t at = bytes.rfind("12");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'x';
    uint32_t status = 0;
    QKControl *control = load(bytes, 7000, status);
    ASSERT_NE(control, nullptr) << status;
    // With the start at 0 too, the loader has to survive an empty range, where 65535 / (end -
    // start) has no value.
    EXPECT_EQ(static_cast<QKScrollbar *>(control)->getEndValue(), 0);
    delete control;
}

TEST_F(ScrollbarRecords, ARecordCutAnywhereFailsAndMakesNothing) {
    QKScrollbar bar;
    bar.assignNameFromCString("cut");
    text(bar, &QKScrollbar::setStartValueProperty, "1");
    text(bar, &QKScrollbar::setEndValueProperty, "99");
    text(bar, &QKScrollbar::setNumberFormatProperty, "0.0");
    QKExecutionContext ctx;
    bar.setThumbPositionProperty(ctx, 42);
    // A custom property set puts more data after the bar's own fields, so the cuts fall there too.
    QKNameRef set_name = Name("uSet");
    QKCustomPropertySet *set = nullptr;
    ASSERT_TRUE(bar.ensureCustomPropertySet(set_name, false, set));
    QKValueRelease(set_name);
    std::string whole = save(&bar, 7000);
    uint32_t status = 0;
    // The whole record must load first; otherwise the failures below would prove nothing about the
    // cuts.
    QKControl *full = load(whole, 7000, status);
    ASSERT_NE(full, nullptr);
    delete full;
    // Every length from one byte up to all but the last, which leaves out just the end tag.
    for (size_t n = 1; n < whole.size(); n++) {
        QKControl *control = load(whole.substr(0, n), 7000, status);
        EXPECT_EQ(control, nullptr) << "cut at " << n << " of " << whole.size();
        EXPECT_TRUE(status == kQKStreamError || status == kQKStreamEnd) << "cut at " << n << ": " << status;
        delete control;
    }
}

TEST_F(ScrollbarRecords, AGroupsEmbeddedBarsAreRealBarsAfterALoad) {
    // The group takes its id from the stack, so the chain must exist first.
    MakeChain();
    QKGroup *g = new QKGroup;
    g->assignNameFromCString("G");
    g->setId(stack->newId());
    g->setFlag(true, kQKControlFlagLockLocation);
    g->setRect({0, 0, 100, 80});
    g->setScrollbars(true, true);
    ASSERT_NE(g->getVScrollbar(), nullptr);
    g->getVScrollbar()->setRange(7, 80, 8, 300);
    // A bar without this flag saves no thumb values and would read back the defaults instead of 7,
    // 80 and 8.
    g->getVScrollbar()->setFlag(true, kQKScrollbarFlagSavedThumb);
    std::string bytes = save(g, 7000);
    uint32_t status = 0;
    QKControl *control = load(bytes, 7000, status);
    ASSERT_NE(control, nullptr) << status;
    QKGroup *back = static_cast<QKGroup *>(control);
    ASSERT_NE(back->getHScrollbar(), nullptr);
    ASSERT_NE(back->getVScrollbar(), nullptr);
    EXPECT_TRUE(back->getVScrollbar()->isEmbedded());
    EXPECT_EQ(back->getVScrollbar()->getParent(), back);
    EXPECT_EQ(back->getChildren(), nullptr) << "the bars fill their slots, not the child list";
    EXPECT_EQ(back->getVScrollbar()->getThumbPosition(), 7);
    EXPECT_EQ(back->getVScrollbar()->getThumbSize(), 80);
    EXPECT_EQ(back->getVScrollbar()->getLineIncrement(), 8);
    EXPECT_EQ(save(back, 7000), bytes);
    // Neither group was put on the card or the stack's list, so the test deletes both.
    delete back;
    delete g;
}

} // namespace
