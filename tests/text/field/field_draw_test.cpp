// The field's drawing and scrolling: backgrounds and frames in exact pixels of an offscreen
// graphics context, ruled lines, grids and the caret through the call-log context, the
// scroll clamps with the "scrollbarDrag" they send (or do not send), the wheel, and the
// embedded scrollbars' geometry.
#include "../model/block_world.h"

#include "support/call_log_context.h"

#include "controls/scrollbar.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/object_colors.h"
#include "runtime/event_queue.h"
#include "objects/message_path.h"
#include "script/parameter.h"
#include "text/field/text_state.h"
#include "text/model/line.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A field that logs the messages it is sent ("name first-parameter").
class LoggingField : public QKField {
public:
    // Logs the message and then reports it as not handled, so it travels on as if this class were
    // not there. Just the first parameter is logged, and numbers lose their fraction: 12.7 is
    // logged as 12.
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string line = Text(name);
        if (parameters != nullptr) {
            QKValueRef value = nullptr;
            QKExecutionContext ctx;
            // copyValue hands over a value that has to be released. If it fails, the message is
            // logged by name alone.
            if (parameters->copyValue(ctx, value)) {
                if (QKValueGetTypeCode(value) == kQKValueTypeCodeNumber)
                    line += " " + std::to_string(int64_t(QKNumberFetchAsReal(static_cast<QKNumberRef>(value))));
                else
                    line += " " + Text(value);
                QKValueRelease(value);
            }
        }
        log.push_back(line);
        return kQKExecutionStatusNotHandled;
    }
    // Kept in the order of sending. show() empties it, so a test sees what it caused itself.
    std::vector<std::string> log;
};

// Takes the lower 24 bits of a pixel and widens each 8-bit channel to 16 bits. Multiplying by 257
// repeats the byte, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080; a shift by 8 would leave full
// white short of the maximum.
QKColor ColorOf(uint32_t pixel) {
    return QKColor{pixel & 0xFFFFFF, uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                   uint16_t((pixel & 0xFF) * 257), 7};
}

// Size of the offscreen picture in pixels, for pixels() and at(). Rectangles for the pixel tests
// have to fit inside it.
constexpr uint32_t W = 160, H = 100;
// Pixels as they stand in the buffer: FF in the highest byte, then red, green and blue. ColorOf
// ignores the highest byte, so the same colours can be given to the field without it.
constexpr uint32_t kWhite = 0xFFFFFFFF, kYellow = 0xFFFFFF00, kRed = 0xFFFF0000;

// Replaces the base world's field by one that logs its messages; field and logging then point to
// the same object. Tests reach a known state through show(), then either read pixels from a real
// offscreen context or read the calls a log context has recorded. The look starts as Windows 95,
// and tests that need another one change it themselves.
class FieldDrawing : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        // These globals outlive the test, so their values are kept before the next lines change
        // them and are put back first thing in TearDown.
        saved_messages = QKmessagemessages;
        saved_look = QKlookandfeel;
        QKmessagemessages = true;
        QKlookandfeel = 5;
        // The base's field goes before its pointer is overwritten, else it would leak. The base
        // class then tears down the logging field through the same pointer.
        delete field;
        logging = new LoggingField;
        field = logging;
        QKStringRef name = Str("Prop");
        field->setFontAttributes(name, 12, 0);
        QKValueRelease(name);
        // Mapped after the font attributes are set, so that the heights and widths the tests read
        // belong to this font.
        field->mapFont();
        field->setParent(QKdispatcher);
    }
    void TearDown() override {
        QKmessagemessages = saved_messages;
        QKlookandfeel = saved_look;
        QKmodifierstate = 0;
        // The caret and selection state is shared by all fields, so it has to drop this field
        // before the field is closed and unlinked.
        QKFieldTextStateForget(field);
        while (field->getOpenCount() != 0)
            field->close();
        field->setParent(nullptr);
        TextModelWorld::TearDown();
    }
    // Opens the field over the text (paragraphs at line feeds) at the rectangle.
    void show(const QKRectangle &rect, const char *text) {
        field->setRect(rect);
        // Some tests call show twice. Opening again would raise the count, so an open field just
        // gets its new rectangle and text.
        if (field->getOpenCount() == 0)
            field->open();
        QKStringRef s = Str(text);
        field->setText(0, s, false);
        QKValueRelease(s);
        // The text has just been replaced, so the anchors, such as the top paragraph and its
        // offset, start again from the new text before it is laid out.
        field->resetLayoutAnchors();
        field->relayout(false);
        // Setting up may send messages too; they are dropped so that tests can compare the log as
        // a whole.
        logging->log.clear();
    }
    std::vector<uint32_t> pixels() {
        // The picture starts white, so any other colour in it was drawn by the field.
        std::vector<uint32_t> out(W * H, kWhite);
        QKGfxContextRef gfx = nullptr;
        // The context draws straight into the vector's memory, with rows of W * 4 bytes. The inner
        // block ends the graphics context before the gfx context under it is released, and both
        // are gone before the pixels are returned.
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, out.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            field->draw(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)});
        }
        QKGfxContextRelease(gfx);
        return out;
    }
    // Rows lie one after the other: (10, 10) is element 10 * 160 + 10 = 1610. There is no range
    // check, so probes must lie within W by H.
    static uint32_t at(const std::vector<uint32_t> &p, int x, int y) { return p[size_t(y) * W + size_t(x)]; }
    std::vector<std::string> lines(const QKCallLogContext &log) {
        std::vector<std::string> out;
        for (const std::string &c : log.calls)
            if (c.rfind("line ", 0) == 0)
                out.push_back(c);
        return out;
    }

    // The same object as field, with its own type so that the log can be reached. It is not
    // deleted through this pointer.
    LoggingField *logging = nullptr;
    bool saved_messages = false;
    uint16_t saved_look = 5;
};

TEST_F(FieldDrawing, OpaqueAndTransparentBackgroundsWithoutABorderInPixels) {
    struct Case {
        bool opaque;
        uint32_t inside;
    } cases[] = {{true, kYellow}, {false, kWhite}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opaque ? "opaque" : "transparent");
        // The rectangle covers x 10 to 109 and y 10 to 59, which is why (109, 59) is probed as
        // inside and (110, 60) as outside.
        field->setRect(QKRectangle{10, 10, 100, 50});
        field->setBorderWidth(2);
        field->setFlag(false, kQKObjectFlagShowBorder | kQKObjectFlagThreeD | kQKObjectFlagShadow);
        field->setFlag(c.opaque, kQKObjectFlagOpaque);
        field->setColorSlot(kQKColorSlotBack, ColorOf(0xFFFF00), nullptr);
        // The border is off but its colour is red all the same, so a frame drawn by mistake shows
        // up in the count of red pixels.
        field->setColorSlot(kQKColorSlotBorder, ColorOf(0xFF0000), nullptr);
        std::vector<uint32_t> p = pixels();
        // Without showBorder the inside covers 2 more pixels on every side: the whole rect.
        EXPECT_EQ(at(p, 10, 10), c.inside);
        EXPECT_EQ(at(p, 109, 59), c.inside);
        EXPECT_EQ(at(p, 12, 12), c.inside);
        EXPECT_EQ(at(p, 9, 9), kWhite);
        EXPECT_EQ(at(p, 110, 60), kWhite);
        EXPECT_EQ(std::count(p.begin(), p.end(), kRed), 0) << "no frame";
    }
}

TEST_F(FieldDrawing, APlainFrameOfTheBorderWidthAroundTheFilledTextRectangle) {
    field->setRect(QKRectangle{10, 10, 100, 50});
    field->setBorderWidth(2);
    field->setFlag(true, kQKObjectFlagShowBorder | kQKObjectFlagOpaque);
    field->setFlag(false, kQKObjectFlagThreeD | kQKObjectFlagShadow);
    field->setColorSlot(kQKColorSlotBack, ColorOf(0xFFFF00), nullptr);
    field->setColorSlot(kQKColorSlotBorder, ColorOf(0xFF0000), nullptr);
    std::vector<uint32_t> p = pixels();
    // With a border of 2 the frame takes x 10, 11 and 108, 109 and y 10, 11 and 58, 59. The fill
    // runs from (12, 12) to (107, 57), so the probes sit on both sides of each change of colour.
    const struct {
        int x, y;
        uint32_t pixel;
    } probes[] = {{11, 10, kRed},    {11, 11, kRed},    {109, 59, kRed},  {108, 58, kRed},  {60, 10, kRed},
                  {60, 11, kRed},    {12, 12, kYellow}, {107, 57, kYellow}, {60, 12, kYellow}, {9, 9, kWhite},
                  {110, 60, kWhite}, {110, 30, kWhite}};
    for (const auto &probe : probes)
        EXPECT_EQ(at(p, probe.x, probe.y), probe.pixel) << probe.x << "," << probe.y << std::hex << " " << at(p, probe.x, probe.y);
}

TEST_F(FieldDrawing, RuledLinesEveryFixedLineAndOnlyWithFixedLineHeight) {
    field->setBorderWidth(0);
    field->setFlag(true, kQKFieldFlagShowLines | kQKFieldFlagFixedLineHeight);
    show(QKRectangle{0, 0, 120, 60}, "a\nb");
    uint16_t step = field->getFixedLineHeight();
    ASSERT_GT(step, 0);
    // The first rule lies on the first line's baseline: the top of the text plus the fixed ascent.
    // The others follow a fixed line height apart.
    int32_t first = field->getTextOriginY() + field->getTopY() + field->getFixedAscent();
    QKCallLogContext log;
    log.setClip(QKRectangle{0, 0, 120, 60});
    field->drawText(log, QKRectangle{0, 0, 120, 60});
    // Other line calls may be in the log. The rules are picked out by their start at the text's
    // left origin, matched as " x," so that a longer number does not pass.
    std::vector<std::string> ruled;
    for (const std::string &l : lines(log))
        if (l.find(" " + std::to_string(field->getTextOriginX()) + ",") != std::string::npos)
            ruled.push_back(l);
    // Every position inside the working rectangle (which reaches 2 past the rect), none below.
    size_t expected = 0;
    // Counts the positions from -2 up to but not including 62, the rectangle's 0 to 60 widened by
    // 2. With a first rule at 20 and a step of 16, say, that is 20, 36 and 52, so three.
    for (int32_t y = first; y < 62; y += step)
        if (y >= -2)
            expected++;
    EXPECT_EQ(ruled.size(), expected);
    ASSERT_FALSE(ruled.empty());
    EXPECT_NE(ruled[0].find("," + std::to_string(first) + " "), std::string::npos) << ruled[0];
    EXPECT_TRUE(std::any_of(log.calls.begin(), log.calls.end(),
                            [](const std::string &c) { return c.rfind("dashes", 0) == 0; }))
        << "dotted";

    field->setFlag(false, kQKFieldFlagFixedLineHeight);
    // Laid out again because the line heights may differ once they are no longer fixed.
    field->relayout(false);
    QKCallLogContext plain;
    plain.setClip(QKRectangle{0, 0, 120, 60});
    field->drawText(plain, QKRectangle{0, 0, 120, 60});
    EXPECT_TRUE(std::none_of(plain.calls.begin(), plain.calls.end(),
                             [](const std::string &c) { return c.rfind("dashes", 0) == 0; }))
        << "showLines draws nothing without fixedLineHeight";
}

TEST_F(FieldDrawing, VerticalGridLinesAtTheTabStopsBelowTheText) {
    field->setBorderWidth(0);
    field->setFlag(true, kQKFieldFlagVGrid);
    const uint16_t stops[] = {30, 50};
    ASSERT_TRUE(field->setTabStops(stops, 2));
    // A colour of its own lets the grid lines be told from other line calls in the log.
    field->setColorSlot(kQKColorSlotBorder, ColorOf(0x00FF00), nullptr);
    show(QKRectangle{0, 0, 120, 200}, "a");
    QKCallLogContext log;
    log.setClip(QKRectangle{0, 0, 120, 200});
    field->drawText(log, QKRectangle{0, 0, 120, 200});
    // The field's own lines cross the whole clip; the paragraph draws those of its band.
    std::vector<int> xs;
    for (const std::string &l : lines(log))
        if (l.rfind("line #00ff00", 0) == 0) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // The coordinates follow the width entry: "line #00ff00" and its space take 13
            // characters, and the next space comes after the width. Vertical lines from 0 to 199,
            // the full clip, are kept, which leaves out the shorter pieces drawn by the paragraph.
            if (std::sscanf(l.c_str() + l.find(' ', 13) + 1, "%d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && x1 == x2 &&
                y1 == 0 && y2 == 199)
                xs.push_back(x1);
        }
    // x = rect left + left margin + border - hScroll - 3 + stop, the last interval (20) repeating.
    std::vector<int> want;
    // With a margin of 8 and neither border nor scroll, the stops at 30 and 50 give 35 and 55. The
    // interval of 20 then repeats to 75, 95 and 115; 135 lies past the limit of 122.
    for (int x = 8 - 3 + 30; x < 122; x += 20)
        want.push_back(x);
    EXPECT_EQ(xs, want);
}

TEST_F(FieldDrawing, HorizontalGridLinesFillTheAreaBelowTheText) {
    field->setBorderWidth(0);
    field->setFlag(true, kQKFieldFlagHGrid);
    // Without a fixed line height, the grid takes its step from the height of the last paragraph.
    field->setFlag(false, kQKFieldFlagFixedLineHeight);
    field->setColorSlot(kQKColorSlotBorder, ColorOf(0x0000FF), nullptr);
    show(QKRectangle{0, 0, 120, 100}, "a");
    QKParagraph *p = field->getCurrentParagraphs();
    // The 0 says that no fixed line height applies, in keeping with the flag turned off above.
    int32_t step = p->getHeight(0);
    int32_t bottom = field->getTextOriginY() + field->getTopY() + step;
    QKCallLogContext log;
    log.setClip(QKRectangle{0, 0, 120, 100});
    field->drawText(log, QKRectangle{0, 0, 120, 100});
    std::vector<int> ys;
    for (const std::string &l : lines(log))
        if (l.rfind("line #0000ff", 0) == 0) {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // Keeps horizontal lines across the full width, 0 to 119. As in the vertical grid
            // test, the coordinates start after the colour and the width.
            if (std::sscanf(l.c_str() + l.find(' ', 13) + 1, "%d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && y1 == y2 &&
                x1 == 0 && x2 == 119)
                ys.push_back(y1);
        }
    // One step below the last paragraph's bottom, then a step apart, across the working
    // rectangle clipped to the dirty one, above the clip's bottom.
    std::vector<int> want;
    // If the text ended at 20 with a step of 16, the lines would be at 36, 52, 68 and 84. The one
    // at 100 would lie below the clip.
    for (int y = bottom + step; y < 100; y += step)
        want.push_back(y);
    // An empty list would equal an empty log and the test would prove nothing.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(ys, want);
}

TEST_F(FieldDrawing, TheFocusedFieldsCompositionIsMarkedAndHoldsTheCaret) {
    field->setBorderWidth(0);
    show(QKRectangle{0, 0, 200, 60}, "abcdef");
    field->setState(true, kQKObjectStateFocused);
    field->setSelectedRange(3, 3, false, false);
    // Draws into a fresh log each time, so the two counts do not add up.
    auto count_grey = [&]() {
        QKCallLogContext log;
        log.setClip(QKRectangle{0, 0, 200, 60});
        field->drawText(log, QKRectangle{0, 0, 200, 60});
        size_t n = 0;
        for (const std::string &l : lines(log))
            if (l.rfind("line #808080", 0) == 0)
                n++;
        return n;
    };
    EXPECT_EQ(count_grey(), 0u) << "no composition, no mark";
    // The composition is one value shared by all fields and returned by reference, so it is saved
    // here and put back at the end.
    QKField::Composition saved = QKField::composition();
    // The composition starts at offset 1 and its cursor is 2 further on, which gives the offset 3
    // expected of the caret.
    QKField::composition() = QKField::Composition{true, 1, 2, 2};
    EXPECT_GT(count_grey(), 0u) << "the composed text is underlined in the third standard colour";
    // The caret goes to the composition cursor (offset 3), not the paragraph's caret.
    field->getFocusParagraph()->setCaret(0);
    field->placeCaret(false, false);
    int32_t x = 0, y = 0;
    // Gives the place within the paragraph, so the text origin is added before it is compared with
    // the caret's window position.
    field->getFocusParagraph()->getIndexPosition(3, field->getFixedLineHeight(), x, y);
    EXPECT_EQ(QKtextstate.caret_primary.x, field->getTextOriginX() + x);
    QKField::composition() = saved;
    // The global must not go on pointing to this test's field after TearDown.
    QKactivefield = nullptr;
}

TEST_F(FieldDrawing, AListsFocusFrameIsADottedXorRectangleUnderWindows95) {
    field->setBorderWidth(0);
    field->setFlag(true, kQKFieldFlagListBehavior);
    show(QKRectangle{0, 0, 120, 100}, "one\ntwo");
    field->setState(true, kQKObjectStateFocused);
    // Lines are counted from 1, so this is "two".
    const uint32_t line = 2;
    field->setHilitedLines(&line, 1, false);
    ASSERT_TRUE(field->drawsCaret());
    // For a list, the shared caret rectangle holds the focus frame. It is 2 in on both sides,
    // which makes it 4 narrower than the text rectangle.
    QKRectangle frame = QKtextstate.caret_primary;
    QKRectangle text = field->getTextRect();
    EXPECT_EQ(frame.x, text.x + 2) << "2 in from the left under Windows 95";
    EXPECT_EQ(frame.width, text.width - 4);
    QKCallLogContext log;
    field->drawCaret(log, field->getRect());
    auto has = [&](const std::string &prefix) {
        return std::any_of(log.calls.begin(), log.calls.end(),
                           [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("dashes"));
    EXPECT_TRUE(has("ink " + std::to_string(kQKInkSrcXor)));
    EXPECT_TRUE(has("rect " + std::to_string(frame.x) + " " + std::to_string(frame.y)));
    // The loop overwrites it each time, so it ends as the last ink set. Were that still Xor,
    // whatever is drawn next in this context would be inverted.
    std::string last_ink;
    for (const std::string &c : log.calls)
        if (c.rfind("ink ", 0) == 0)
            last_ink = c;
    EXPECT_EQ(last_ink, "ink " + std::to_string(kQKInkSrcCopy)) << "the ink is set back afterwards";
    // Under the Macintosh look there is no focus frame.
    QKlookandfeel = 4;
    // A second log, so that the calls made under the first look do not count. The field and its
    // caret are left as they were; the look alone has changed.
    QKCallLogContext mac;
    field->drawCaret(mac, field->getRect());
    EXPECT_TRUE(mac.drawing().empty());
}

TEST_F(FieldDrawing, OnlyTheParagraphsMeetingTheDirtyAreaAreDrawnFromTheTopParagraph) {
    field->setBorderWidth(0);
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "line " + std::to_string(i) + "\n";
    show(QKRectangle{0, 0, 200, 100}, text.c_str());
    QKParagraph *first = field->getCurrentParagraphs();
    // The lines are all in one font and none wraps, so one height serves for the whole text.
    uint16_t line = first->getHeight(field->getFixedLineHeight());
    ASSERT_GT(line, 0);
    // Scrolls by 150 and a half lines. Of the 300, the first 150 are wholly above the view and the
    // next is half visible, so the top paragraph is 150 steps from the first.
    field->vScroll(150 * line + line / 2, false);
    // The top paragraph follows the scroll: the first one still partly visible.
    QKParagraph *top = field->getTopParagraph();
    ASSERT_NE(top, first);
    // The top paragraph starts at or above the edge and ends below it. If either failed, drawing
    // would start too late and leave a gap, or too early and do needless work.
    EXPECT_LE(field->getTopY(), 0);
    EXPECT_GT(field->getTopY() + line, 0);
    int32_t top_offset = 0;
    for (QKParagraph *p = first; p != top; p = p->nextParagraph())
        top_offset++;
    EXPECT_EQ(top_offset, 150);
    // A dirty band one line high draws one or two paragraphs' text.
    QKRectangle band = {0, 40, 200, uint16_t(line)};
    QKCallLogContext log;
    log.setClip(band);
    field->drawText(log, band);
    size_t runs = 0;
    for (const std::string &c : log.calls)
        if (c.rfind("text", 0) == 0)
            runs++;
    EXPECT_GE(runs, 1u);
    // A band as high as one line can touch two lines at most. Drawing from the first paragraph on
    // would give far more runs.
    EXPECT_LE(runs, 2u);
    // Scrolling back moves the top paragraph back to the first.
    field->vScroll(-field->getVScroll(), false);
    EXPECT_EQ(field->getTopParagraph(), first);
    EXPECT_EQ(field->getTopY(), field->topMargin);
}

TEST_F(FieldDrawing, ScrollingClampsAndReportsOnlyChanges) {
    field->setBorderWidth(2);
    field->setFlag(true, kQKObjectFlagShowBorder);
    // Fits: one short line in a tall field.
    show(QKRectangle{0, 0, 200, 120}, "short");
    // The result tells whether a message failed, not whether the text moved, so a scroll that does
    // nothing is still true.
    EXPECT_TRUE(field->vScroll(50, true)) << "nothing changed";
    EXPECT_EQ(field->getVScroll(), 0);
    EXPECT_TRUE(logging->log.empty()) << "no scrollbarDrag";

    // Taller than the field: the range ends 12 pixels before margins plus text height.
    std::string text;
    for (int i = 0; i < 30; i++)
        text += "line\n";
    show(QKRectangle{0, 0, 200, 120}, text.c_str());
    int32_t visible = field->getScrollArea(true).height;
    // With margins of 8 and 8, a text height of 480 and 116 visible, say, the largest offset is 8
    // + 8 + 480 - 12 - 116 = 368.
    int32_t largest = field->topMargin + field->bottomMargin + field->getTextHeight() - 12 - visible;
    ASSERT_GT(largest, 0);
    // Taken before the scroll, so that the shift of the focus anchor can be compared with the
    // offset.
    int32_t focus_y = field->getFocusY();
    // A scroll reports false only when its "scrollbarDrag" ended in an error.
    EXPECT_TRUE(field->vScroll(100000, true));
    EXPECT_EQ(field->getVScroll(), largest);
    EXPECT_EQ(field->getFocusY(), focus_y - largest) << "the anchors move with the offset";
    EXPECT_EQ(logging->log, (std::vector<std::string>{"scrollbarDrag " + std::to_string(largest)}));
    logging->log.clear();
    // Already at the end: the offset is clamped to the value it has, so no message is sent.
    EXPECT_TRUE(field->vScroll(10, true));
    EXPECT_TRUE(logging->log.empty());
    EXPECT_TRUE(field->vScroll(-100000, true));
    EXPECT_EQ(field->getVScroll(), 0);
    EXPECT_EQ(logging->log, (std::vector<std::string>{"scrollbarDrag 0"}));
}

TEST_F(FieldDrawing, HorizontalScrollEndsFourPixelsBeforeMarginsAndWidth) {
    field->setBorderWidth(2);
    // Without wrapping, the long line makes the text wider than the field, which gives the
    // horizontal scroll a range at all.
    field->setFlag(true, kQKObjectFlagShowBorder | kQKFieldFlagDontWrap);
    show(QKRectangle{0, 0, 100, 60}, "a very long line that does not wrap in a narrow field at all");
    int32_t visible = field->getScrollArea(false).width;
    // The same sum as for the vertical range, with widths and with 4 in place of 12. The false
    // given to getScrollArea asks for the horizontal axis.
    int32_t largest = field->leftMargin + field->rightMargin + field->getFormattedWidth() - 4 - visible;
    ASSERT_GT(largest, 0);
    EXPECT_TRUE(field->hScroll(100000, true));
    EXPECT_EQ(field->getHScroll(), largest);
    EXPECT_EQ(logging->log, (std::vector<std::string>{"scrollbarDrag " + std::to_string(largest)}));
    // The argument is a distance and not a position: from the largest offset it goes back by 5.
    EXPECT_TRUE(field->hScroll(-5, true));
    EXPECT_EQ(field->getHScroll(), largest - 5);
    EXPECT_TRUE(field->hScroll(-100000, true));
    EXPECT_EQ(field->getHScroll(), 0) << "never negative";
}

TEST_F(FieldDrawing, ScrollToFoundCentresFoundTextThatWasOutOfView) {
    field->setBorderWidth(0);
    std::string text;
    for (int i = 0; i < 100; i++)
        text += (i == 80 ? "needle " : "hay ") + std::to_string(i) + "\n";
    show(QKRectangle{0, 0, 200, 100}, text.c_str());
    QKExecutionContext ctx;
    QKStringRef needle = Str("needle");
    ASSERT_TRUE(field->findText(ctx, 0, 5, needle, true));
    QKValueRelease(needle);
    // Finding marks the text but does not scroll; that is left to scrollToFound.
    EXPECT_EQ(field->getVScroll(), 0);
    field->scrollToFound();
    EXPECT_GT(field->getVScroll(), 0);
    // The found line's window y now lies inside the text rectangle, near its middle.
    int32_t offset = field->getFoundStart(), end = offset, line = 0;
    QKParagraph *p = QKField::locateParagraph(field->getCurrentParagraphs(), offset, end, line);
    EXPECT_EQ(line, 81);
    int32_t y = field->getTextOriginY() + field->getParagraphY(p);
    QKRectangle r = field->getTextRect();
    EXPECT_GE(y, r.y);
    EXPECT_LT(y, r.y + r.height);
    // One line height is allowed either way, since centring a line of text need not meet the
    // middle to the pixel.
    EXPECT_LE(std::abs(y - (r.y + r.height / 2)), int(p->getHeight(field->getFixedLineHeight())));
    EXPECT_EQ(field->getFocusParagraph(), p) << "the caret goes into the found text";
    // "needle" starts its paragraph and is 6 characters long, so 3 is halfway into it.
    EXPECT_EQ(p->getCaret(), 3);
    field->clearFound();
}

TEST_F(FieldDrawing, TheWheelScrollsOnlyAFieldWithAVerticalScrollbar) {
    std::string text;
    for (int i = 0; i < 40; i++)
        text += "line\n";
    show(QKRectangle{0, 0, 200, 120}, text.c_str());
    // The argument names the kind of wheel step. In this test 50 goes down by a step, 53 to the
    // top and 55 to the bottom, while 51 is horizontal.
    field->scrollAction(50);
    EXPECT_EQ(field->getVScroll(), 0);
    EXPECT_TRUE(logging->log.empty()) << "ignored for want of a scrollbar: nothing sent";

    field->setEmbeddedScrollbars(false, true);
    ASSERT_NE(field->getVScrollbar(), nullptr);
    // Adding the scrollbar may itself send messages, which must not be taken for those of the
    // wheel.
    logging->log.clear();
    field->scrollAction(50);
    // 15 percent of the content height in whole pixels, rounded down: 650 would give 97.
    int32_t step = field->getContentHeight() * 15 / 100;
    EXPECT_EQ(field->getVScroll(), step);
    // Checked first because back() on an empty vector is undefined.
    ASSERT_FALSE(logging->log.empty());
    EXPECT_EQ(logging->log.back(), "scrollbarDrag " + std::to_string(step));
    EXPECT_EQ(field->getVScrollbar()->getThumbPosition(), step) << "the thumb follows";
    field->scrollAction(53);
    EXPECT_EQ(field->getVScroll(), 0) << "to the top";
    field->scrollAction(55);
    EXPECT_GT(field->getVScroll(), 0) << "to the bottom";
    // A horizontal wheel without a horizontal bar is ignored.
    logging->log.clear();
    field->scrollAction(51);
    EXPECT_TRUE(logging->log.empty());
}

TEST_F(FieldDrawing, EmbeddedScrollbarGeometryInExactPixels) {
    field->setBorderWidth(2);
    field->setFlag(true, kQKObjectFlagShowBorder);
    // Without a shadow, the border is all that has to be allowed for in the numbers below.
    field->setFlag(false, kQKObjectFlagShadow);
    show(QKRectangle{0, 0, 200, 100}, "x");
    field->setEmbeddedScrollbars(true, true);
    ASSERT_NE(field->getHScrollbar(), nullptr);
    ASSERT_NE(field->getVScrollbar(), nullptr);
    auto show_rect = [](const QKRectangle &r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    };
    // A new bar is 16 thick, so the field's width of 20 becomes 16. The rect inset by border
    // - 1; each bar as thick as the scrollbar width, shortened by width - 1 where the other
    // bar sits.
    EXPECT_EQ(field->getScrollbarWidth(), 16);
    // Inset by 1, the field's 200 by 100 leaves 198 by 98 at (1, 1). The horizontal bar starts at
    // y = 1 + 98 - 16 = 83 and is 198 - 15 = 183 wide; the vertical one starts at x = 1 + 198 - 16
    // = 183 and is 98 - 15 = 83 high.
    EXPECT_EQ(show_rect(field->getHScrollbar()->getRect()), "1,83 183x16");
    EXPECT_EQ(show_rect(field->getVScrollbar()->getRect()), "183,1 16x83");
    // The text rectangle gives the bars their share less one overlapping pixel.
    EXPECT_EQ(show_rect(field->getTextRect()), "2,2 181x81");
}

TEST_F(FieldDrawing, TheCaretIsTwoLinesOfItsRectangleInTheFirstStandardColour) {
    field->setBorderWidth(0);
    show(QKRectangle{0, 0, 200, 60}, "abc");
    field->setState(true, kQKObjectStateFocused);
    // Start and end are equal, so this is an insertion point after "abc" and not a selection.
    field->setSelectedRange(3, 3, false, false);
    field->placeCaret(false, true);
    ASSERT_TRUE(field->drawsCaret());
    QKRectangle caret = QKtextstate.caret_primary;
    EXPECT_GT(caret.height, 0);
    QKCallLogContext log;
    field->drawCaret(log, field->getRect());
    // Runs down the left edge of the caret's rectangle. A line includes both its end points, so it
    // ends at y + height - 1. The log must hold this line call and no other.
    std::string want = "line #000000 w0 " + std::to_string(caret.x) + "," + std::to_string(caret.y) + " " +
                       std::to_string(caret.x) + "," + std::to_string(caret.y + caret.height - 1);
    EXPECT_EQ(lines(log), (std::vector<std::string>{want}));
    // After the third character: the caret's x lies right of the text origin by the text's
    // width.
    EXPECT_GT(caret.x, field->getTextOriginX());
    field->removeCaret();
    EXPECT_FALSE(field->drawsCaret());
    // The focus is taken away before the caret is placed again, so placing it must have no effect.
    field->setState(false, kQKObjectStateFocused);
    field->placeCaret(false, false);
    EXPECT_FALSE(field->drawsCaret()) << "no caret without the focus";
}

} // namespace

// A find draws a box around the found text of its line, in the field's text colour, and
// clearing the found text takes the box away again.
TEST_F(FieldDrawing, TheFoundTextIsFramedUntilItIsCleared) {
    field->setBorderWidth(0);
    show(QKRectangle{0, 0, 200, 60}, "hay needle hay");
    QKExecutionContext ctx;
    QKStringRef needle = Str("needle");
    ASSERT_TRUE(field->findText(ctx, 0, 5, needle, true));
    QKValueRelease(needle);
    // "hay " takes offsets 0 to 3, so "needle" starts at 4 and ends at 4 + 6 = 10, the two indexes
    // used for the box below.
    ASSERT_EQ(field->getFoundStart(), 4);
    ASSERT_EQ(field->getFoundLength(), 6);
    // Draws afresh at each call and keeps the rectangles logged as "outside", so the same function
    // shows the box before the clearing and its absence after.
    auto boxes = [&]() {
        QKCallLogContext log;
        log.setClip(QKRectangle{0, 0, 200, 60});
        field->drawText(log, QKRectangle{0, 0, 200, 60});
        std::vector<std::string> out;
        for (const std::string &c : log.calls)
            if (c.rfind("rect ", 0) == 0 && c.find(" outside") != std::string::npos)
                out.push_back(c);
        return out;
    };
    QKParagraph *p = field->getCurrentParagraphs();
    QKLine *line = p->getLines();
    // Text positions are fractions of a pixel. The left side is rounded down and the right side
    // up, so that the box takes in the whole word: 24.3 to 61.2 would become 24 to 62.
    int32_t left = field->getTextOriginX() + p->getLineX(line) + int32_t(std::floor(line->xOfIndex(4, false)));
    int32_t right = field->getTextOriginX() + p->getLineX(line) + int32_t(std::ceil(line->xOfIndex(10, true)));
    int32_t top = field->getTextOriginY() + field->getParagraphY(p) + p->yOfLine(line, field->getFixedLineHeight());
    std::vector<std::string> found = boxes();
    ASSERT_EQ(found.size(), 1u);
    // rfind with position 0 tests for a prefix, so left, top and width must match while the height
    // stays open.
    EXPECT_EQ(found[0].rfind("rect " + std::to_string(left) + " " + std::to_string(top) + " " +
                                 std::to_string(right - left) + " ",
                             0),
              0u)
        << found[0];
    field->clearFound();
    EXPECT_TRUE(boxes().empty());
}
