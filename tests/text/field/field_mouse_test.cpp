// The field and the pointer: which presses and releases send messages (an unlocked,
// editable field keeps button 1 to itself; a locked one sends them, a link pressed and let
// go outside sends "mouseRelease"), the mouse selection of a drag, the selected range and
// hilited lines, and the caret blink and auto-scroll on the display's pending messages under
// a test clock (never sleeping).
#include "../model/block_world.h"

#include "objects/engine_utilities.h"
#include "objects/message_path.h"
#include "runtime/event_queue.h"
#include "runtime/pending_messages.h"
#include "runtime/predefined_names.h"
#include "script/parameter.h"
#include "text/field/text_state.h"
#include "text/text_style.h"

#include <string>
#include <vector>

namespace {

// Drives a field with presses, moves, releases and focus changes, then checks the messages it
// sent, its selection and its timers. The fixture swaps the base world's field for one that logs
// each message reaching handle, and setText empties that log so a test sees just what follows.
// Pointer helpers store the position before calling the field's handler, because the handlers for
// presses and releases receive only a button. Time stands still until a test changes s_clock; a
// test then runs the due messages itself through handlePendingMessages.
class LoggingField : public QKField {
public:
    // Logs the name and, when there are parameters, the value copied from the head of the list, as
    // in "mouseDown 1". Answering "not handled" lets the field carry on as if no script took the
    // message.
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string line = Text(name);
        if (parameters != nullptr) {
            QKValueRef value = nullptr;
            QKExecutionContext ctx;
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
    std::vector<std::string> log;
};

// In seconds, while the engine's rates are in milliseconds, hence the division by 1000.0 in the
// tests.
double s_clock = 0;
double TestClock() { return s_clock; }

class FieldMouse : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        platform = QKDisplayGetPlatform();
        // Only the clock is replaced; the rest of the platform stays as copied. The display is
        // given the address of this member, so TearDown has to take it out again before the
        // fixture dies.
        platform.currentTime = TestClock;
        QKDisplaySetPlatform(&platform);
        s_clock = 1000;
        saved_messages = QKmessagemessages;
        QKmessagemessages = true;
        saved_tool = QKtool;
        QKtool = kQKToolBrowse;
        delete field;
        logging = new LoggingField;
        // field and logging are the same object: tests act through field and read the log through
        // logging, and it must be deleted only once.
        field = logging;
        QKStringRef name = Str("Prop");
        field->setFontAttributes(name, 12, 0);
        QKValueRelease(name);
        field->mapFont();
        field->setParent(QKdispatcher);
        field->setBorderWidth(0);
        // With no border and the corner at 0,0, the points 300,300 and 20,150 used below lie
        // outside the field.
        field->setRect(QKRectangle{0, 0, 200, 100});
        field->open();
    }
    void TearDown() override {
        QKmessagemessages = saved_messages;
        QKtool = saved_tool;
        QKmodifierstate = 0;
        // Pending messages and the text state refer to the field by pointer, so both are dropped
        // while it still exists.
        QKdisplay->cancelMessages(field, nullptr);
        QKFieldTextStateForget(field);
        while (field->getOpenCount() != 0)
            field->close();
        field->setParent(nullptr);
        TextModelWorld::TearDown();
        QKDisplaySetPlatform(nullptr);
    }
    void setText(const char *text) {
        QKStringRef s = Str(text);
        field->setText(0, s, false);
        QKValueRelease(s);
        field->resetLayoutAnchors();
        // pointAt reads positions from the layout, so the layout has to be current before a test
        // asks for a point.
        field->relayout(false);
        // Drops whatever setting the text may have logged.
        logging->log.clear();
    }
    // The window point of the character at an offset of the first paragraph, inside its line.
    QKPoint pointAt(int32_t index) {
        int32_t x = 0, y = 0;
        QKParagraph *p = field->getCurrentParagraphs();
        p->getIndexPosition(index, field->getFixedLineHeight(), x, y);
        // One pixel right and three down move the point off the character's corner, so that it
        // falls inside the character and its line and not on a boundary.
        return QKPoint{int16_t(field->getTextOriginX() + x + 1), int16_t(field->getTextOriginY() + field->getTopY() + y + 3)};
    }
    void press(QKPoint at, uint16_t button = 1) {
        field->setLastMouse(at.x, at.y);
        // The position is kept in two places, the field and the global, and both must agree before
        // mouseDown runs.
        QKmouseloc = at;
        field->mouseDown(button);
    }
    void release(QKPoint at, uint16_t button = 1) {
        field->setLastMouse(at.x, at.y);
        QKmouseloc = at;
        field->mouseUp(button);
    }
    // Due times of the field's pending messages of a name.
    std::vector<double> pending(const char *name) {
        std::vector<double> out;
        for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++) {
            const QKPendingMessage *m = QKdisplay->getMessage(i);
            // Matching on the object too keeps other objects' timers out. The size of the result
            // shows whether a timer is armed, and whether it is armed just once.
            if (m->object == field && Text(m->name) == name)
                out.push_back(m->time);
        }
        return out;
    }

    QKDisplayPlatform platform;
    LoggingField *logging = nullptr;
    bool saved_messages = false;
    uint32_t saved_tool = 1;
};

TEST_F(FieldMouse, AnUnlockedEditableFieldKeepsButtonOneToItself) {
    setText("hello world");
    // The focus is set by hand because keyFocus would also send "openField" and start the caret's
    // blink.
    field->setState(true, kQKObjectStateFocused);
    QKactivefield = field;
    press(pointAt(2));
    release(pointAt(2));
    for (const std::string &m : logging->log)
        EXPECT_TRUE(m.rfind("mouseDown", 0) != 0 && m.rfind("mouseUp", 0) != 0) << m;
    EXPECT_EQ(std::count(logging->log.begin(), logging->log.end(), "selectionChanged"), 1);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    EXPECT_EQ(start, end) << "a click leaves a caret";

    // Locked, the same click is a button's: "mouseDown" and "mouseUp" with the button.
    logging->log.clear();
    field->setFlag(true, kQKFieldFlagLockText);
    press(pointAt(2));
    release(pointAt(2));
    // Comparing the whole log checks the order as well, and that nothing else was sent.
    EXPECT_EQ(logging->log, (std::vector<std::string>{"mouseDown 1", "selectionChanged", "mouseUp 1"}));
    // Released outside: "mouseRelease".
    logging->log.clear();
    press(pointAt(2));
    release(QKPoint{300, 300});
    EXPECT_EQ(logging->log.back(), "mouseRelease 1");
    // Button 3 always reports.
    logging->log.clear();
    field->setFlag(false, kQKFieldFlagLockText);
    press(pointAt(2), 3);
    release(pointAt(2), 3);
    EXPECT_EQ(logging->log, (std::vector<std::string>{"mouseDown 3", "mouseUp 3"}));
}

TEST_F(FieldMouse, ALinkPressedAndReleasedOutsideSendsMouseRelease) {
    setText("here\nplain");
    field->setFlag(true, kQKFieldFlagLockText);
    QKParagraph *p = field->getCurrentParagraphs();
    QKBlock *link = p->getBlocks();
    ASSERT_TRUE(link->setTextStyle(kQKTextStyleLink));
    // The style changed after setText made its layout, so the text is laid out again before
    // pointAt measures it.
    field->relayout(false);
    press(pointAt(1));
    // Unlike a press on plain locked text, a press on a link sends no "selectionChanged".
    EXPECT_EQ(logging->log, (std::vector<std::string>{"mouseDown 1"}));
    EXPECT_TRUE(link->getFlag(kQKBlockFlagLinkHilite)) << "the link shows pressed";
    EXPECT_EQ(QKtextstate.click_start, 0);
    // The range covers the four characters of "here", with the end exclusive and the line break
    // left out.
    EXPECT_EQ(QKtextstate.click_end, 4);
    release(QKPoint{300, 300});
    EXPECT_EQ(logging->log, (std::vector<std::string>{"mouseDown 1", "mouseRelease 1"}));
    EXPECT_FALSE(link->getFlag(kQKBlockFlagLinkHilite));
    EXPECT_FALSE(link->getFlag(kQKBlockFlagVisited)) << "not visited when let go outside";

    // Released on the link: visited, and "linkClicked" with the link's text.
    logging->log.clear();
    press(pointAt(1));
    release(pointAt(1));
    // The link's message goes out before "mouseUp".
    EXPECT_EQ(logging->log, (std::vector<std::string>{"mouseDown 1", "linkClicked here", "mouseUp 1"}));
    EXPECT_TRUE(link->getFlag(kQKBlockFlagVisited));
}

TEST_F(FieldMouse, ADragSelectsFromThePressToThePointer) {
    setText("abcdef\nghijkl");
    field->setState(true, kQKObjectStateFocused);
    QKactivefield = field;
    press(pointAt(1));
    EXPECT_TRUE(field->getStateBits(kQKFieldStateSelecting));
    // The press itself arms the auto-scroll timer, before the pointer has moved.
    ASSERT_EQ(pending("internal2").size(), 1u);
    EXPECT_EQ(pending("internal2")[0], 1000 + QKautoscrollrate / 1000.0);
    QKPoint to = pointAt(4);
    field->mouseMove(to.x, to.y);
    release(to);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    // Offsets are exclusive at the end: 1 to 4 in "abcdef" is "bcd".
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 4));
    EXPECT_TRUE(pending("internal2").empty()) << "the auto-scroll ends with the selection";
    QKStringRef text = nullptr;
    ASSERT_TRUE(field->copySelectedText(text));
    EXPECT_EQ(Text(text), "bcd");
    QKValueRelease(text);
}

TEST_F(FieldMouse, ADoubleClickSelectsAWord) {
    setText("hello world again");
    field->setState(true, kQKObjectStateFocused);
    QKactivefield = field;
    press(pointAt(7));
    release(pointAt(7));
    logging->log.clear();
    QKPoint at = pointAt(7);
    // The position is stored by hand because press would call mouseDown, and this second click has
    // to arrive as mouseDoubleDown.
    field->setLastMouse(at.x, at.y);
    EXPECT_TRUE(field->mouseDoubleDown(1));
    EXPECT_TRUE(QKtextstate.word_mode);
    field->mouseDoubleUp(1);
    EXPECT_FALSE(QKtextstate.word_mode) << "the selection ended";
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    // Offset 7 is the "o" of "world", which runs from 6 up to 11; the spaces at 5 and 11 stay out.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(6, 11));
    EXPECT_EQ(logging->log.front(), "selectionChanged");
}

TEST_F(FieldMouse, SelectedRangesInUnitsCharactersAndLines) {
    setText("one\ntwo\nthree\nfour");
    field->setState(true, kQKObjectStateFocused);
    field->setSelectedRange(5, 11, false, false);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 11));
    ASSERT_TRUE(field->getSelectedRange(true, start, end, false, false));
    // The range 5 to 11 touches "two", starting at 4, and "three", whose break is at 13, so whole
    // lines run from 4 up to 14.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 14)) << "whole lines with the last break";
    QKStringRef text = nullptr;
    ASSERT_TRUE(field->copySelectedText(text));
    EXPECT_EQ(Text(text), "wo\nthr");
    QKValueRelease(text);
    // Another field is not asked unless any field is.
    QKactivefield = nullptr;
    EXPECT_FALSE(field->getSelectedRange(false, start, end, false, false));
    // The fourth argument makes the field answer even when it is not the active one.
    EXPECT_TRUE(field->getSelectedRange(false, start, end, true, false));
    // clearSelection collapses to the caret and, unfocusing, forgets the active field.
    QKactivefield = field;
    field->clearSelection(true, false);
    EXPECT_EQ(QKactivefield, nullptr);
    // Asks with the fourth argument true, since clearSelection has just left no active field.
    ASSERT_TRUE(field->getSelectedRange(false, start, end, true, false));
    EXPECT_EQ(start, end);
}

TEST_F(FieldMouse, AListsHilitedLines) {
    setText("a\nb\nc\nd");
    field->setFlag(true, kQKFieldFlagListBehavior | kQKFieldFlagMultipleHilites);
    // Line numbers count from 1, so these are "b" and "c".
    const uint32_t lines[] = {2, 3};
    field->setHilitedLines(lines, 2, false);
    EXPECT_EQ(field->firstHilitedLine(), 2u);
    uint32_t *numbers = nullptr, count = 0;
    ASSERT_TRUE(field->getHilitedLineNumbers(numbers, count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(numbers[0], 2u);
    EXPECT_EQ(numbers[1], 3u);
    // The array belongs to the caller, who frees it with the engine's own call.
    QKMemoryDeleteArray(numbers);
    QKStringRef text = nullptr;
    ASSERT_TRUE(field->copySelectedText(text));
    EXPECT_EQ(Text(text), "b\nc");
    QKValueRelease(text);
    // The range is asked for below with the fourth argument false, which is answered only for the
    // active field.
    QKactivefield = field;
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    // "b" is at 2 and "c" at 4, so the run ends at 5, before the break that follows "c".
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 5)) << "the run without its last break";
    field->setHilitedLines(nullptr, 0, false);
    EXPECT_EQ(field->firstHilitedLine(), 4u) << "none hilited: the number of lines";
}

TEST_F(FieldMouse, TheCaretBlinksOnThePendingMessagesAtTheBlinkRate) {
    setText("abc");
    field->keyFocus();
    EXPECT_EQ(logging->log, (std::vector<std::string>{"openField"}));
    // Exactly one timer, due one blink period after the focus arrived.
    ASSERT_EQ(pending("internal"), (std::vector<double>{1000 + QKcaretblinkrate / 1000.0}));
    EXPECT_TRUE(field->drawsCaret());
    // At a rate of 600 the timer is due at 1000.6, so the clock is moved right to it. The tick
    // arms the next for 1001.2, where the clock goes below.
    s_clock = 1000.6;
    double now = s_clock, next = 1e9;
    ASSERT_TRUE(QKdisplay->handlePendingMessages(now, next, true));
    EXPECT_FALSE(field->drawsCaret()) << "the tick hides a shown caret";
    ASSERT_EQ(pending("internal"), (std::vector<double>{1000.6 + QKcaretblinkrate / 1000.0}));
    s_clock = 1001.2;
    now = s_clock;
    ASSERT_TRUE(QKdisplay->handlePendingMessages(now, next, true));
    EXPECT_TRUE(field->drawsCaret()) << "and shows it again";
    // Every blink rate is honoured.
    QKcaretblinkrate = 250;
    field->timer(QKN_internal, nullptr);
    // timer is called directly, ahead of the message the last tick had armed. A single entry at
    // the new rate shows that the old one was replaced, not added to.
    EXPECT_EQ(pending("internal"), (std::vector<double>{1001.2 + 0.25}));
    // The rate is a global and would otherwise stay at 250 for later tests.
    QKcaretblinkrate = 600;
    // Focus out ends the blink and sends "exitField" (nothing was typed).
    logging->log.clear();
    field->keyUnfocus();
    EXPECT_TRUE(pending("internal").empty());
    EXPECT_FALSE(field->drawsCaret());
    EXPECT_EQ(logging->log, (std::vector<std::string>{"exitField"}));
    // With the text changed by editing: "closeField".
    field->keyFocus();
    // Setting the state bit stands in for typing; it alone decides between "closeField" and
    // "exitField" here.
    field->setState(true, kQKFieldStateChanged);
    logging->log.clear();
    field->keyUnfocus();
    EXPECT_EQ(logging->log, (std::vector<std::string>{"closeField"}));
    // Leaving the field clears the bit, so the next visit starts as unchanged.
    EXPECT_FALSE(field->getStateBits(kQKFieldStateChanged));
}

TEST_F(FieldMouse, AutoScrollTicksExtendTowardThePointerOutsideTheText) {
    std::string text;
    // Thirty lines overfill a field 100 pixels high, which leaves room for two scroll steps.
    for (int i = 0; i < 30; i++)
        text += "line " + std::to_string(i) + "\n";
    setText(text.c_str());
    field->setState(true, kQKObjectStateFocused);
    QKactivefield = field;
    press(pointAt(0));
    ASSERT_TRUE(field->getStateBits(kQKFieldStateSelecting));
    // The pointer below the field: each tick scrolls toward it and selects further.
    QKmouseloc = QKPoint{20, 150};
    // mouseMove is not called, so the scrolling checked below can come only from the timer's
    // ticks.
    field->setLastMouse(20, 150);
    s_clock += QKautoscrollrate / 1000.0;
    double now = s_clock, next = 1e9;
    ASSERT_TRUE(QKdisplay->handlePendingMessages(now, next, true));
    EXPECT_GT(field->getVScroll(), 0);
    int32_t first = field->getVScroll();
    // One entry and not two: a tick replaces its timer and does not pile up another.
    EXPECT_EQ(pending("internal2").size(), 1u) << "re-armed while the selection runs";
    s_clock += QKautoscrollrate / 1000.0;
    now = s_clock;
    ASSERT_TRUE(QKdisplay->handlePendingMessages(now, next, true));
    EXPECT_GT(field->getVScroll(), first);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    // The end where the press landed stays fixed while the other follows the scroll.
    EXPECT_EQ(start, 0);
    EXPECT_GT(end, 0);
    release(QKPoint{20, 150});
    // Letting go ends the timer even when the pointer is outside the field.
    EXPECT_TRUE(pending("internal2").empty());
}

} // namespace
