// The stack's events over the recording window layer and a display that logs cursor and
// menu-bar calls: focus with "resumeStack" and "suspendStack", the default keys, arrows and
// mnemonics, the tool and its cursor, the menu bar, the scroll strips of a tall menu and
// their timer, the idle cycle, and a click reaching the card's handler.
#include "objects/object_test_support.h"
#include "stacks/stack_window_recorder.h"
#include "test_control.h"
#include "tests/support/call_log_context.h"

#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/screen_rules.h"
#include "support/transfer_double.h"
#include "script/execution_globals.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/menu_button_hooks.h"
#include "stacks/stack.h"

#include <map>
#include <string>
#include <vector>

using stack_window_test::StackWindowRecorder;

namespace {

// The body's return value becomes the handler's execution status, so a test can make a handler
// fail. The body is copied into the handler, but whatever it captured by reference must still
// exist when the handler runs.
DoubleHandler Runs(const std::string &name, std::function<uint32_t()> body) {
    DoubleHandler h = On(name);
    h.body = [body](QKExecutionContext &, QKParameter *) { return body(); };
    return h;
}

// Distinct records for the cursor table; the display answers their slot.
char g_cursor_records[kQKCursorTableSize];

// Turns a cursor back into its table slot by comparing addresses, since SetUp points each slot at
// its own byte of g_cursor_records. A null cursor, or one from anywhere else, gives -1 and would
// be logged as "cursor -1".
int SlotOf(QKCursorRef cursor) {
    for (uint32_t i = 0; i < kQKCursorTableSize; i++)
        if (cursor == reinterpret_cast<QKCursorRef>(&g_cursor_records[i]))
            return int(i);
    return -1;
}

// Cursor and menu-bar calls go into one list, so a test checks their order as well as their
// number. setCursor only logs, while updateMenubar runs the base version first and then logs.
class LoggingDisplay : public QKDisplay {
public:
    void setCursor(QKWindowRef, QKCursorRef cursor) override { log.push_back("cursor " + std::to_string(SlotOf(cursor))); }
    void updateMenubar() override {
        QKDisplay::updateMenubar();
        log.push_back("menubar");
    }
    std::vector<std::string> log;
};

// The activations the stack asks of buttons.
std::vector<std::string> g_activations;

// Writes the key code in decimal: a 'K' typed for a mnemonic of button "On" is logged as "On
// mnemonic 75", and key 0xff0d as "key 65293".
void LogActivation(QKObject *button, bool from_mnemonic, uint32_t key_code) {
    g_activations.push_back(Text(button->getName()) + (from_mnemonic ? " mnemonic " : " key ") + std::to_string(key_code));
}

// The entries are positional and must follow the field order of QKMenuButtonHooks. Only the last
// one records anything; the others answer null, false or 0.
const QKMenuButtonHooks kLoggingButtons = {
    [](QKObject *) -> QKStringRef { return nullptr; },
    [](QKObject *) { return false; },
    [](QKObject *) -> uint16_t { return 0; },
    [](QKObject *) -> uint8_t { return 0; },
    [](QKObject *) -> uint8_t { return 0; },
    [](QKObject *) -> QKStack * { return nullptr; },
    LogActivation,
};

// An object whose undo is logged.
class Undoable : public TestObject {
public:
    // Counts its undo calls instead of changing anything, and has nothing to release in freeUndo.
    // The test that puts it in the undo list reads the count to recognise an undo.
    Undoable() : TestObject(kQKObjectTypeButton, "button", "U") {}
    void undo(QKUndoRecord *) override { undone++; }
    void freeUndo(QKUndoRecord *) override {}
    int undone = 0;
};

// Replaces the engine's global display, cursor table and lists for each test and puts back or
// deletes them afterwards. Tests also write globals such as QKtool directly and set them back
// themselves at their end, because TearDown does not touch those.
class StackEvents : public ObjectWorld {
protected:
    // The display, the cursor table and the lists are in place before MakeChain, because building
    // and opening the stack already uses the display. The log is cleared last, so each test starts
    // with an empty one.
    void SetUp() override {
        ObjectWorld::SetUp();
        saved_display = QKdisplay;
        QKdisplay = &display;
        saved_noui = QKnoui;
        QKnoui = false;
        // Every slot gets a different address, so SlotOf can tell any two cursors apart. The old
        // entries are kept for TearDown.
        for (uint32_t i = 0; i < kQKCursorTableSize; i++) {
            saved_cursors[i] = QKcursors[i];
            QKcursors[i] = reinterpret_cast<QKCursorRef>(&g_cursor_records[i]);
        }
        QKstacks = new QKStackList;
        QKrecentcards = new QKRecentCardList;
        QKselectionlist = new QKSelectionList;
        QKundolist = new QKUndoList;
        QKMenuButtonSetHooks(&kLoggingButtons);
        g_activations.clear();
        // With no default menu bar left over, the first one a test shows can become the default.
        // The text cursor count is static, so it too would otherwise carry over from the test
        // before.
        QKmenubargroup = QKdefaultmenubargroup = nullptr;
        QKStack::textCursorCount = 0;
        MakeChain();
        QKdefaultstack = QKtopstack = stack;
        card->assignNameFromCString("C1");
        card->setId(stack->newId());
        c2 = addCard("C2");
        c3 = addCard("C3");
        // The open showed the cursor under the pointer; the cases start without one.
        stack->forgetCursor();
        display.log.clear();
    }
    // The window goes first, while the logging display is still installed. The display is a member
    // of the fixture, so the global must stop pointing at it before the fixture is destroyed.
    void TearDown() override {
        if (stack != nullptr)
            stack->destroyWindow();
        QKSelectionListDestroy();
        delete QKundolist;
        QKundolist = nullptr;
        // Deleted only after the undo list, whose entry may still point to it. In tests that never
        // made one it is null, and the delete does nothing.
        delete undoable;
        QKTransferDataReset();
        QKTransferDataSetPushSucceeds(false);
        QKMenuButtonSetHooks(nullptr);
        QKmenubargroup = QKdefaultmenubargroup = nullptr;
        for (uint32_t i = 0; i < kQKCursorTableSize; i++)
            QKcursors[i] = saved_cursors[i];
        QKnoui = saved_noui;
        display.cancelMessages(nullptr, nullptr);
        QKdisplay = saved_display;
        // The recent-card and stack lists stay alive until the base class has taken its objects
        // down, and are deleted only after that.
        ObjectWorld::TearDown();
        delete QKrecentcards;
        QKrecentcards = nullptr;
        delete QKstacks;
        QKstacks = nullptr;
    }
    QKCard *addCard(const char *name) {
        QKCard *c = new QKCard;
        c->assignNameFromCString(name);
        c->setId(stack->newId());
        stack->addCard(c);
        return c;
    }
    // A control of the stack on a card.
    TestControl *place(QKCard *on, uint32_t type, const char *name, QKRectangle rect) {
        // The control is known in two places, the stack's control list and the card's entries. A
        // test that deletes one itself must first remove it from both.
        TestControl *c = new TestControl(type, type == kQKObjectTypeButton ? "button" : "control", name);
        c->setParent(stack);
        c->setId(stack->newId());
        // The qualified call runs QKObject's own setRect and passes by any override, so only the
        // plain rectangle is set.
        c->QKObject::setRect(rect);
        stack->appendControl(c);
        on->addControl(c);
        return c;
    }
    // The handlers are defined under the script text before the object is given that text and
    // parses it, so the parse can find them. Giving an object a second text replaces its handlers,
    // as the focus tests do.
    void script(QKObject *o, const std::string &text, std::vector<DoubleHandler> handlers) {
        ScriptDouble::define(text, std::move(handlers));
        SetScript(o, text);
        o->parseScript(false, true);
    }
    // keyDown takes no modifiers as an argument; it reads them from QKmodifierstate. The global is
    // set just for the call and then returned to 0, so the next event in the test sees no modifier
    // down.
    bool key(uint32_t code, uint16_t modifiers = 0) {
        QKmodifierstate = modifiers;
        QKStringRef text = Str("");
        bool taken = stack->keyDown(text, code);
        QKValueRelease(text);
        QKmodifierstate = 0;
        return taken;
    }
    // The pending messages of an object by name.
    uint32_t pending(QKObject *object, QKNameRef name) {
        // Counts rather than answering yes or no, so a test can tell one scheduled message from a
        // doubled one.
        uint32_t n = 0;
        for (uint32_t i = 0; i < display.getMessageCount(); i++) {
            const QKPendingMessage *m = display.getMessage(i);
            if (m->object == object && QKNameIsEqualTo(m->name, name))
                n++;
        }
        return n;
    }

    StackWindowRecorder recorder;
    LoggingDisplay display;
    QKDisplay *saved_display = nullptr;
    bool saved_noui = false;
    QKCursorRef saved_cursors[kQKCursorTableSize] = {};
    QKCard *c2 = nullptr, *c3 = nullptr;
    Undoable *undoable = nullptr;
};

using Calls = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// Focus.

TEST_F(StackEvents, LosingTheFocusSendsSuspendStackAndRegainingItResumeStack) {
    script(card, "C1", {On("suspendStack"), On("resumeStack")});
    ScriptDouble::calls.clear();
    stack->keyFocus();
    EXPECT_EQ(QKStack::getFocusedStack(), stack);
    EXPECT_TRUE(stack->getStateBits(kQKStackStateKeyFocus));
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "a first focus resumes nothing";
    stack->keyUnfocus();
    EXPECT_EQ(QKStack::getFocusedStack(), nullptr);
    EXPECT_FALSE(stack->getStateBits(kQKStackStateKeyFocus));
    // The stack has already lost the focus here, so this second call sends nothing: the list below
    // holds a single suspendStack.
    stack->keyUnfocus();
    stack->keyFocus();
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.suspendStack", "C1.resumeStack"}))
        << "one suspend for the focus lost, one resume at the next focus";
    ScriptDouble::calls.clear();
    stack->keyFocus();
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "a stack with the focus is not focused again";
}

// The handler takes the focus back while keyUnfocus is still running, so keyUnfocus is entered
// with the focus and returns with the stack focused again.
TEST_F(StackEvents, ASuspendStackHandlerThatRefocusesTheStackGetsNoResumeStack) {
    script(card, "C1", {Runs("suspendStack",
                             [this]() {
                                 stack->keyFocus();
                                 return uint32_t(kQKExecutionStatusNormal);
                             }),
                        On("resumeStack")});
    stack->keyFocus();
    ScriptDouble::calls.clear();
    stack->keyUnfocus();
    EXPECT_EQ(QKStack::getFocusedStack(), stack);
    // The refocusing handler is still installed, so it runs once more here. Only afterwards is the
    // script replaced by plain handlers, which would log a resumeStack if the next keyFocus sent
    // one.
    stack->keyUnfocus();
    ScriptDouble::calls.clear();
    script(card, "C1 plain", {On("suspendStack"), On("resumeStack")});
    stack->keyFocus();
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "no resume after a suspend that gave the focus back";
}

TEST_F(StackEvents, AClosedStackTakesNoEvents) {
    // The handlers exist so that an event which did get through would show in the calls; without
    // them the empty list would prove nothing.
    script(card, "C1", {On("mouseDown"), On("keyDown")});
    stack->close();
    ScriptDouble::calls.clear();
    stack->keyFocus();
    EXPECT_EQ(QKStack::getFocusedStack(), nullptr);
    EXPECT_FALSE(stack->mouseDown(1));
    EXPECT_FALSE(key('a'));
    EXPECT_FALSE(stack->mouseMove(3, 4));
    EXPECT_TRUE(ScriptDouble::calls.empty());
}

// ---------------------------------------------------------------------------------------
// Keys.

enum class Outcome { None, Delete, Cut, Copy, Paste, Undo, Mnemonic };

const char *OutcomeName(Outcome o) {
    static const char *const names[] = {"none", "delete", "cut", "copy", "paste", "undo", "mnemonic"};
    return names[int(o)];
}

// Each row presses one key and works out from the side effects which action ran. The rows depend
// on the look: 'z' with control undoes at look 5 but goes to the mnemonic at look 2. Letters count
// in either case, as 'V' and 'Z' show, and a key that nothing uses, such as 'q', must be answered
// with false.
TEST_F(StackEvents, TheDefaultKeysActOnTheSelectionTheUndoListAndTheMnemonics) {
    constexpr uint16_t shift = kQKModifierShift, control = kQKModifierControl, alt = kQKModifierAlt;
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        uint16_t look;
        Outcome outcome;
    } cases[] = {
        {0xff08, 0, 5, Outcome::Delete},      {0xff08, alt, 5, Outcome::Undo},
        {0xffff, 0, 5, Outcome::Delete},      {0xffff, shift, 5, Outcome::Cut},
        {0xffff, alt, 5, Outcome::Undo},      {0xff63, shift, 5, Outcome::Paste},
        {0xff63, control, 5, Outcome::Copy},  {0xff63, 0, 5, Outcome::Copy},
        {0x1004ff02, 0, 5, Outcome::Copy},    {0x1004ff03, 0, 5, Outcome::Cut},
        {0x1004ff04, 0, 5, Outcome::Paste},   {0x1004ff65, 0, 5, Outcome::Undo},
        {'c', control, 5, Outcome::Copy},     {'V', control, 5, Outcome::Paste},
        {'x', control, 4, Outcome::Cut},      {'Z', control, 5, Outcome::Undo},
        {'z', control, 2, Outcome::Mnemonic}, {'z', 0, 5, Outcome::Mnemonic},
        {'q', control, 5, Outcome::None},     {'q', 0, 5, Outcome::None},
    };
    QKObject *other = new QKStack;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " modifiers " << c.modifiers << " look "
                                        << std::dec << c.look << " " << OutcomeName(c.outcome));
        // A fresh selected control, an undo entry to undo, a clipboard that takes objects.
        QKselectionlist->clearSilently();
        // Empties the undo list before the old Undoable is deleted further down, so no entry is
        // left pointing at freed memory.
        QKundolist->freeAll();
        TestControl *part = place(card, kQKObjectTypeButton, "P", QKRectangle{0, 0, 20, 20});
        QKselectionlist->add(part, false);
        delete undoable;
        undoable = new Undoable;
        ASSERT_TRUE(QKundolist->add(undoable, QKUndoRecord{}));
        // The button outlives the round, so its mnemonic from the round before is taken out first;
        // it would otherwise be registered for 'z' twice.
        stack->removeMnemonic(button);
        ASSERT_TRUE(stack->addMnemonic(button, 'z'));
        g_activations.clear();
        QKTransferDataReset();
        QKTransferDataSetPushSucceeds(true);
        // A paste is recognised by the default stack changing to the stack under test, so each
        // round starts with a different one.
        QKdefaultstack = static_cast<QKStack *>(other);
        QKlookandfeel = c.look;

        bool taken = key(c.key, c.modifiers);

        bool on_card = card->findEntry(part) != nullptr;
        bool stored = QKTransferDataStored(kQKTransferTypeObjects) != nullptr;
        // The effects are tested from the most specific to the least. A cut and a delete both take
        // the part off the card and differ only in whether objects were stored; a copy stores them
        // and leaves the part in place. With no effect at all the outcome stays None.
        Outcome seen = Outcome::None;
        if (undoable->undone != 0)
            seen = Outcome::Undo;
        else if (!g_activations.empty())
            seen = Outcome::Mnemonic;
        else if (QKdefaultstack == stack)
            seen = Outcome::Paste;
        else if (!on_card && stored)
            seen = Outcome::Cut;
        else if (!on_card)
            seen = Outcome::Delete;
        else if (stored)
            seen = Outcome::Copy;
        EXPECT_STREQ(OutcomeName(seen), OutcomeName(c.outcome));
        EXPECT_EQ(taken, c.outcome != Outcome::None);
        // The button is told the code that was pressed, for example "B mnemonic 122" for 'z'.
        if (c.outcome == Outcome::Mnemonic) {
            EXPECT_EQ(g_activations, (Calls{"B mnemonic " + std::to_string(c.key)}));
        }
        // A part that is still on the card belongs to this round, so it leaves the selection, the
        // card and the stack before it is deleted. One that was cut or deleted is not touched,
        // because the key press has already dealt with it.
        if (on_card) {
            QKselectionlist->clearSilently();
            card->removeControl(part, true);
            stack->removeControl(part);
            delete part;
        }
    }
    // The global still points at the other stack after the last rounds, so it is moved back before
    // that stack is deleted.
    QKdefaultstack = stack;
    delete other;
}

// All three controls are registered for 'k' in the order hidden, disabled, shown. The search must
// pass over the first two and not stop at the first match.
TEST_F(StackEvents, TheMnemonicIsTheFirstVisibleEnabledControlOfTheKey) {
    TestControl *hidden = place(card, kQKObjectTypeButton, "Hidden", {0, 0, 10, 10});
    TestControl *disabled = place(card, kQKObjectTypeButton, "Off", {0, 0, 10, 10});
    TestControl *shown = place(card, kQKObjectTypeButton, "On", {0, 0, 10, 10});
    hidden->setFlag(false, kQKObjectFlagVisible);
    disabled->setFlag(true, kQKObjectFlagDisabled);
    for (TestControl *c : {hidden, disabled, shown})
        ASSERT_TRUE(stack->addMnemonic(c, 'k'));
    EXPECT_TRUE(key('K')) << "the key is lower-cased";
    // The match is made in lower case, but the button still receives the code as typed: 75 is 'K',
    // not 107 for 'k'.
    EXPECT_EQ(g_activations, (Calls{"On mnemonic 75"}));
    // The hidden and the disabled control remain registered for 'k', yet neither may take the key,
    // so it is answered with false.
    stack->removeMnemonic(shown);
    g_activations.clear();
    EXPECT_FALSE(key('k'));
    EXPECT_TRUE(g_activations.empty());
}

// Both codes activate the button: 0xff0d is logged as 65293 and 0xff8d as 65421. The two refused
// presses add nothing to the log.
TEST_F(StackEvents, ReturnActivatesTheCurrentDefaultButtonUnlessControlOrAltIsDown) {
    TestControl *ok = place(card, kQKObjectTypeButton, "OK", {0, 0, 10, 10});
    EXPECT_FALSE(key(0xff0d)) << "no default button";
    card->setCurrentDefaultButton(ok);
    EXPECT_TRUE(key(0xff0d));
    EXPECT_TRUE(key(0xff8d));
    EXPECT_FALSE(key(0xff0d, kQKModifierControl));
    EXPECT_FALSE(key(0xff8d, kQKModifierAlt));
    EXPECT_EQ(g_activations, (Calls{"OK key 65293", "OK key 65421"}));
    card->setCurrentDefaultButton(nullptr);
}

// Each row starts on C2, the middle card, so a move either way is visible. 0xff51 goes to C1 and
// 0xff53 to C3, with or without control. The key is refused, and the card stays, when navigation
// arrows are off or the open mode is 7 or 10.
TEST_F(StackEvents, ArrowsGoBetweenCardsOnlyWithNavigationArrowsAndNotInMenus) {
    struct Row {
        uint32_t key;
        uint16_t modifiers;
        bool arrows;
        int32_t mode;
        const char *goes_to;
        bool taken;
    } rows[] = {
        {0xff51, 0, true, 1, "C1", true},
        {0xff51, kQKModifierControl, true, 1, "C1", true},
        {0xff53, 0, true, 1, "C3", true},
        {0xff53, kQKModifierControl, true, 2, "C3", true},
        {0xff51, 0, false, 1, "C2", false},
        {0xff53, 0, true, 7, "C2", false},
        {0xff51, 0, true, 10, "C2", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.key << std::dec << " mode " << r.mode);
        stack->setCurrentCard(c2);
        stack->setOpenMode(r.mode);
        QKnavigationarrows = r.arrows;
        EXPECT_EQ(key(r.key, r.modifiers), r.taken);
        EXPECT_EQ(Text(stack->getCurrentCard()->getName()), r.goes_to);
    }
    stack->setOpenMode(1);
}

// The cards are recorded oldest first, so C3 is both the newest entry and the current card. Two
// ups walk from C3 over C2 to C1, and one down returns to C2.
TEST_F(StackEvents, UpAndDownGoBackAndForthInTheRecentCards) {
    stack->setOpenMode(1);
    QKnavigationarrows = true;
    for (QKCard *c : {card, c2, c3})
        QKrecentcards->addCard(c);
    stack->setCurrentCard(c3);
    EXPECT_TRUE(key(0xff52));
    EXPECT_EQ(stack->getCurrentCard(), c2) << "up goes back";
    EXPECT_TRUE(key(0xff52));
    EXPECT_EQ(stack->getCurrentCard(), card);
    EXPECT_TRUE(key(0xff54));
    EXPECT_EQ(stack->getCurrentCard(), c2) << "down goes forward";
    QKnavigationarrows = false;
    // C3 still lies ahead in the list, so the refusal comes from the arrows setting alone.
    EXPECT_FALSE(key(0xff54));
    EXPECT_EQ(stack->getCurrentCard(), c2);
    QKnavigationarrows = true;
}

// ---------------------------------------------------------------------------------------
// Tools and cursors.

TEST_F(StackEvents, TheToolDependsOnTheModeAndWhetherTheObjectCanBeSelected) {
    TestControl *locked = place(card, kQKObjectTypeButton, "L", {0, 0, 10, 10});
    locked->setExtraFlag(true, kQKExtraFlagCantSelect);
    // In mode 1, tool 16 turns into tool 1 for an object that can't be selected, while tools 8 and
    // 10 are kept for the same object. Modes 2 and 7 answer 1 whatever tool is set; mode 5 keeps
    // tool 10.
    struct Row {
        int32_t mode;
        uint32_t tool;
        bool ask_locked;
        uint32_t answer;
    } rows[] = {
        {1, 16, false, 16}, {1, 16, true, 1}, {1, 8, true, 8},  {2, 16, false, 1},
        {2, 8, false, 1},   {5, 10, false, 10}, {1, 10, true, 10}, {7, 4, false, 1},
    };
    for (const Row &r : rows) {
        stack->setOpenMode(r.mode);
        QKtool = r.tool;
        EXPECT_EQ(stack->getTool(r.ask_locked ? locked : nullptr), r.answer)
            << "mode " << r.mode << " tool " << r.tool << " locked " << r.ask_locked;
    }
    stack->close();
    QKtool = 16;
    EXPECT_EQ(stack->getTool(), 1u) << "a closed stack browses";
    QKtool = 1;
}

TEST_F(StackEvents, EachToolShowsItsCursor) {
    stack->setOpenMode(1);
    // The browse cursor is the default cursor when one is set ("defaultcursor"; 29 the
    // arrow), the text cursor over it while held.
    struct Row {
        uint32_t tool;
        uint16_t text_cursors;
        int slot;
        // Rows with three values leave this at 0, meaning no default cursor is set.
        uint32_t default_cursor = 0;
    } rows[] = {
        {1, 0, 8},  {1, 2, 9},   {2, 0, 2},   {3, 0, 5},   {6, 0, 12}, {7, 0, 4},   {10, 0, 15},
        {15, 0, 11}, {16, 0, 1}, {25, 0, 3},  {23, 0, 8},  {23, 1, 9}, {13, 0, 13}, {26, 0, 13},
        {8, 0, 13},  {27, 0, 8},  {1, 0, 5, 5}, {1, 1, 9, 5}, {23, 0, 1, 29}, {2, 0, 2, 5}, {1, 0, 8, 1000},
    };
    // In the rows with a default, tool 1 with default 5 shows slot 5, but slot 9 once a text
    // cursor is held. Tool 23 with default 29 shows slot 1. Tool 2 ignores the default and keeps
    // slot 2, and a default of 1000 is ignored too, leaving slot 8.
    for (const Row &r : rows) {
        QKtool = r.tool;
        QKStack::textCursorCount = r.text_cursors;
        QKdefaultcursorimage = r.default_cursor;
        EXPECT_EQ(SlotOf(stack->getCursorForTool()), r.slot) << "tool " << r.tool << " default " << r.default_cursor;
    }
    QKdefaultcursorimage = 0;
    QKStack::textCursorCount = 0;
    QKtool = 1;
}

TEST_F(StackEvents, TheWatchCursorShowsOnEveryUpdateForcedOrNot) {
    stack->resetCursor(false);
    stack->resetCursor(false);
    EXPECT_EQ(display.log, (Calls{"cursor 8"})) << "an unchanged cursor is not handed over again";
    stack->resetCursor(true);
    QKwatchcursor = true;
    stack->resetCursor(false);
    // Asking for slot 13 while the watch is on never shows slot 13. The three updates made under
    // the watch add two "cursor 14" entries to the log.
    stack->setCursor(QKcursors[13], false);
    stack->setCursor(QKcursors[13], true);
    QKwatchcursor = false;
    // A script cursor of 29 gives slot 1, the same slot that 29 gives as a default cursor.
    QKcursorimage = 29;
    stack->resetCursor(false);
    QKcursorimage = 0;
    stack->resetCursor(false);
    EXPECT_EQ(display.log, (Calls{"cursor 8", "cursor 8", "cursor 14", "cursor 14", "cursor 1", "cursor 8"}))
        << "watch first, then the script's cursor, then the tool's";
    EXPECT_EQ(SlotOf(stack->getCursor()), 8);
}

TEST_F(StackEvents, HoldingTheCursorShowsTheTextCursorAndAStackWithoutWindowShowsNone) {
    stack->holdCursor();
    EXPECT_EQ(QKStack::textCursorCount, 1u);
    stack->releaseCursor();
    // The count is already 0 here and must not wrap round, being unsigned. The cursor is still
    // handed over again, which is the second "cursor 8" in the log.
    stack->releaseCursor();
    EXPECT_EQ(QKStack::textCursorCount, 0u) << "never below 0";
    EXPECT_EQ(display.log, (Calls{"cursor 9", "cursor 8", "cursor 8"}));
    stack->forgetCursor();
    EXPECT_EQ(stack->getCursor(), nullptr) << "a table cursor is forgotten";
    // Even the forced reset below must not reach the display once the window is gone. TearDown
    // will call destroyWindow on this stack a second time.
    stack->destroyWindow();
    display.log.clear();
    stack->resetCursor(true);
    EXPECT_TRUE(display.log.empty());
}

TEST_F(StackEvents, RebuildingTheCursorTableMakesEveryStackForgetItsCursor) {
    QKStack *sub = new QKStack;
    sub->assignNameFromCString("Sub");
    stack->addSubstack(sub);
    stack->resetCursor(true);
    ASSERT_NE(stack->getCursor(), nullptr);
    QKdispatcher->forgetStandardCursors();
    EXPECT_EQ(stack->getCursor(), nullptr);
    display.log.clear();
    // An unforced update skips a cursor equal to the one the stack remembers. It reaches the
    // display here only because the stack has forgotten its cursor; otherwise the window would
    // keep a cursor from the old table.
    stack->resetCursor(false);
    EXPECT_EQ(display.log, (Calls{"cursor 8"})) << "the next update hands the new cursor over";
}

// The tool changes between the first and second move. The move made while the cursor is held logs
// nothing, so the new tool's cursor appears only with the third.
TEST_F(StackEvents, MovingThePointerSetsTheToolsCursorUnlessTheCursorIsHeld) {
    stack->mouseMove(5, 5);
    QKtool = 16;
    stack->cursorHeld = true;
    stack->mouseMove(6, 5);
    stack->cursorHeld = false;
    stack->mouseMove(7, 5);
    EXPECT_EQ(display.log, (Calls{"cursor 8", "cursor 1"}));
    QKtool = 1;
}

// ---------------------------------------------------------------------------------------
// The menu bar.

TEST_F(StackEvents, TheMenubarGroupBecomesTheMenuBarWhileTheStackHasTheFocus) {
    QKGroup *bar = new QKGroup;
    bar->assignNameFromCString("Bar");
    bar->setId(stack->newId());
    bar->setFlag(false, kQKGroupFlagNotBackground);
    stack->appendControl(bar);
    card->addControl(bar);
    // The caller keeps its own reference to the name and releases it once the stack has been given
    // it.
    QKNameRef name = Name("Bar");
    stack->setMenubar(name);
    QKValueRelease(name);

    stack->updateMenubar();
    EXPECT_TRUE(display.log.empty()) << "not focused";
    stack->keyFocus();
    EXPECT_EQ(QKmenubargroup, bar);
    EXPECT_EQ(QKdefaultmenubargroup, bar) << "the first menu bar becomes the default";
    EXPECT_EQ(display.log, (Calls{"menubar"}));

    // Without a lock the bar shows with the browse tool. With tool 16 it shows only if no default
    // bar is set, and while menus are being edited it does not show. Locked menus leave the
    // current bar as it was and skip the display call.
    struct Row {
        bool lock_menus, edit_menus;
        uint32_t tool;
        bool default_set;
        bool shown;
    } rows[] = {
        {false, false, 1, true, true},  {false, false, 16, true, false}, {false, false, 16, false, true},
        {false, true, 1, true, false},  {true, false, 1, true, true},
    };
    for (const Row &r : rows) {
        // An unlocked row starts with no menu bar, so finding the bar afterwards means
        // updateMenubar put it there. The locked row starts with the bar, to show that it is left
        // in place.
        QKmenubargroup = r.lock_menus ? bar : nullptr;
        QKdefaultmenubargroup = r.default_set ? bar : nullptr;
        QKlockmenus = r.lock_menus;
        stack->setState(r.edit_menus, kQKStackStateEditMenus);
        QKtool = r.tool;
        display.log.clear();
        stack->updateMenubar();
        EXPECT_EQ(QKmenubargroup == bar, r.shown) << r.lock_menus << r.edit_menus << r.tool << r.default_set;
        EXPECT_EQ(display.log.size(), r.lock_menus ? 0u : 1u);
    }
    QKlockmenus = false;
    QKtool = 1;
    stack->setState(false, kQKStackStateEditMenus);
}

// ---------------------------------------------------------------------------------------
// Scrolling menus.

class ScrollingMenu : public StackEvents {
protected:
    // Five items of 20 make a menu 100 high in a window of 50, so menuScroll runs from 0 at the
    // top to -50 at the end.
    void SetUp() override {
        StackEvents::SetUp();
        stack->QKObject::setRect(QKRectangle{0, 0, 80, 50});
        stack->menuFlags = 1;
        stack->menuHeight = 100;
        for (int16_t i = 0; i < 5; i++) {
            std::string name = "I" + std::to_string(i + 1);
            items.push_back(place(card, kQKObjectTypeButton, name.c_str(), QKRectangle{0, int16_t(i * 20), 80, 20}));
        }
    }
    std::vector<int16_t> tops() {
        std::vector<int16_t> out;
        for (TestControl *c : items)
            out.push_back(c->getRect().y);
        return out;
    }
    // What delivering the pending step does: it leaves the queue, then runs.
    void step() {
        // The queued message is cancelled first, so one that is counted after the step was
        // scheduled by that step.
        display.cancelMessages(stack, QKN_internal);
        stack->timer(QKN_internal, nullptr);
    }
    std::vector<TestControl *> items;
};

TEST_F(ScrollingMenu, ThePointerOverTheBottomStripScrollsDownUntilTheEnd) {
    ASSERT_EQ(stack->getControls(), items[0]) << "the first item measures a step";
    // The strips are 16 high, so the bottom one covers 34 to 50 and y 40 lies inside it. A step is
    // one item, 20: the scroll goes to -20, then -40, and then to -50 instead of -60.
    stack->mouseMove(10, 40);
    EXPECT_EQ(stack->menuScrollState, 4) << "slowly, inside the strip";
    EXPECT_EQ(stack->menuScroll, -20) << "the first step runs at once";
    EXPECT_EQ(tops(), (std::vector<int16_t>{-20, 0, 20, 40, 60}));
    EXPECT_EQ(pending(stack, QKN_internal), 1u);
    step();
    EXPECT_EQ(stack->menuScroll, -40);
    step();
    EXPECT_EQ(stack->menuScroll, -50) << "the last step stops at the end";
    EXPECT_EQ(stack->menuScrollState, 0);
    EXPECT_EQ(pending(stack, QKN_internal), 0u) << "it stops scheduling itself";
    EXPECT_EQ(tops(), (std::vector<int16_t>{-50, -30, -10, 10, 30}));

    // A fast step is also 20 here: from -50 to -30 at once, then -10, then 0 instead of 10.
    stack->mouseMove(10, -3);
    EXPECT_EQ(stack->menuScrollState, 5) << "fast, above the window";
    EXPECT_EQ(stack->menuScroll, -30);
    step();
    step();
    EXPECT_EQ(stack->menuScroll, 0) << "scrolled to the top";
    EXPECT_EQ(stack->menuScrollState, 0);
    EXPECT_EQ(pending(stack, QKN_internal), 0u);
}

TEST_F(ScrollingMenu, LeavingTheStripsCancelsTheScroll) {
    stack->mouseMove(10, 45);
    ASSERT_EQ(stack->menuScrollState, 4);
    ASSERT_EQ(pending(stack, QKN_internal), 1u);
    // At y 25 the pointer is between the strips, which leave 16 to 34 free, so the scroll started
    // at y 45 ends and its message is withdrawn.
    stack->mouseMove(10, 25);
    EXPECT_EQ(stack->menuScrollState, 0);
    EXPECT_EQ(pending(stack, QKN_internal), 0u);
}

TEST_F(ScrollingMenu, TheFocusedItemIsScrolledClearOfTheStrips) {
    card->setKeyFocusEntry(card->findEntry(items[2])); // 40..60
    // The item's bottom at 60 has to move up to 34, where the bottom strip starts: 34 - 60 = -26.
    stack->scrollMenuToFocus();
    EXPECT_EQ(stack->menuScroll, -26) << "its bottom 16 above the window's";
    card->setKeyFocusEntry(card->findEntry(items[0])); // now -26..-6
    // Putting the item's top at 16 would need a scroll of 16, beyond the start, so it is held at
    // 0.
    stack->scrollMenuToFocus();
    EXPECT_EQ(stack->menuScroll, 0) << "its top below the top strip, but no further than the start";
    EXPECT_EQ(items[0]->getRect().y, 0);
    card->setKeyFocusEntry(nullptr);
}

TEST_F(ScrollingMenu, TheArrowStripsAreCutOffTheDirtyRectangle) {
    struct Row {
        int16_t scroll;
        QKRectangle dirty, left;
    } rows[] = {
        {0, {0, 0, 80, 50}, {0, 0, 80, 34}},     // at the top: only the bottom strip
        {-20, {0, 0, 80, 50}, {0, 16, 80, 18}},  // both strips
        {-50, {0, 0, 80, 50}, {0, 16, 80, 34}},  // at the end: only the top strip
        {-20, {10, 2, 20, 10}, {10, 2, 20, 0}},  // all inside the top strip
        {-20, {10, 20, 20, 10}, {10, 20, 20, 10}}, // between the strips
        {-20, {10, 40, 20, 10}, {10, 40, 20, 0}},  // all inside the bottom strip
    };
    for (const Row &r : rows) {
        stack->menuScroll = r.scroll;
        // The call cuts the rectangle in place, so it works on a copy and the row stays as
        // written. With both strips showing, 50 loses 16 at the top and 16 at the bottom, leaving
        // 18 from y 16. A rectangle wholly inside a strip ends with height 0.
        QKRectangle dirty = r.dirty;
        stack->drawMenuScrollArrows(nullptr, dirty);
        EXPECT_EQ(dirty.y, r.left.y) << r.scroll << " " << r.dirty.y;
        EXPECT_EQ(dirty.height, r.left.height) << r.scroll << " " << r.dirty.y;
        EXPECT_EQ(dirty.x, r.left.x);
        EXPECT_EQ(dirty.width, r.left.width);
    }
    stack->menuScroll = 0;
    EXPECT_TRUE(stack->showsMenuScrollArrows());
    // The two questions differ: isScrolledMenu is false only when the window height matches the
    // 100 of the items, whereas the arrows also need something to scroll to and menuFlags set.
    stack->QKObject::setRect(QKRectangle{0, 0, 80, 100});
    EXPECT_FALSE(stack->isScrolledMenu()) << "a menu that fits and is not scrolled";
    EXPECT_FALSE(stack->showsMenuScrollArrows());
    stack->QKObject::setRect(QKRectangle{0, 0, 80, 120});
    EXPECT_TRUE(stack->isScrolledMenu()) << "taller than its items: the focus is followed";
    EXPECT_FALSE(stack->showsMenuScrollArrows()) << "but there is nothing to scroll to";
    stack->menuFlags = 0;
    stack->menuScroll = -10;
    EXPECT_FALSE(stack->showsMenuScrollArrows()) << "not a scrolling menu";
}

TEST_F(ScrollingMenu, TheArrowStripsAreDrawnInTheStacksColoursInsideTheBorder) {
    // Colour channels have 16 bits and are logged with 8, so 0x1010, 0x2020, 0x3030 reads #102030.
    ASSERT_TRUE(stack->setColorSlot(kQKColorSlotBack, QKColor{0, 0x1010, 0x2020, 0x3030, 0}, nullptr));
    ASSERT_TRUE(stack->setColorSlot(kQKColorSlotFore, QKColor{0, 0xa0a0, 0xb0b0, 0xc0c0, 0}, nullptr));
    stack->menuScroll = -20;
    QKCallLogContext log;
    QKRectangle dirty = {0, 0, 80, 50};
    stack->drawMenuScrollArrows(&log, dirty);
    std::vector<std::string> drawn = log.drawing();
    // Only the last four drawing calls are compared, so whatever is drawn before them does not
    // matter. The check on the size keeps end() - 4 inside the vector.
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(drawn.end() - 4, drawn.end()),
              (Calls{"fillRect 2 2 76 14 #102030", "polygon #a0b0c0 40,4 45,9 35,9", "fillRect 2 34 76 14 #102030",
                     "polygon #a0b0c0 40,46 45,41 35,41"}));
    // The border takes 2 from each side, so the width is 80 - 4 = 76 and each filled strip is 16 -
    // 2 = 14 high. Between the strips 18 remain, as in the case without a context, where x and
    // width were not cut.
    EXPECT_EQ(dirty.x, 2) << "the border is not the card's to draw";
    EXPECT_EQ(dirty.y, 16);
    EXPECT_EQ(dirty.width, 76);
    EXPECT_EQ(dirty.height, 18);
}

// ---------------------------------------------------------------------------------------
// Idle and clicks.

TEST_F(StackEvents, TheIdleCycleRunsWhileTheStackHasTheFocusAndStopsAtAnError) {
    int idles = 0;
    bool fail = false;
    // The handler holds references to two locals of this test, so it must not run after the test
    // body has ended.
    script(stack, "S idle", {Runs("idle", [&]() {
                                 idles++;
                                 return uint32_t(fail ? kQKExecutionStatusError : kQKExecutionStatusNormal);
                             })});
    ASSERT_NE(stack->getHandledMessages() & kQKHandlesIdle, 0);
    stack->setOpenMode(1);
    stack->timer(QKN_idle, nullptr);
    EXPECT_EQ(idles, 0) << "no focus, no idle";
    stack->keyFocus();
    EXPECT_EQ(pending(stack, QKN_idle), 1u) << "the focus schedules it";
    // timer is called directly, so the message scheduled by the focus is still queued at this
    // point. A count of 1 afterwards shows that the repeat does not pile up a second one.
    stack->timer(QKN_idle, nullptr);
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(pending(stack, QKN_idle), 1u) << "scheduled again, once";
    QKtool = 16;
    display.cancelMessages(stack, QKN_idle);
    stack->timer(QKN_idle, nullptr);
    EXPECT_EQ(idles, 1) << "only with the browse tool";
    QKtool = 1;
    fail = true;
    stack->timer(QKN_idle, nullptr);
    EXPECT_EQ(idles, 2);
    EXPECT_EQ(pending(stack, QKN_idle), 0u) << "an error stops the cycle";
}

TEST_F(StackEvents, AClickOnTheCardReachesItsMouseDownAndMouseUpHandlers) {
    script(card, "C1", {On("mouseDown"), On("mouseUp")});
    card->setSize(100, 100);
    // mouseDown and mouseUp are given only a button number, so the pointer has to be moved onto
    // the card first.
    stack->mouseMove(5, 5);
    ScriptDouble::calls.clear();
    // The held buttons are bits counted from button 1: button 3 is bit 2 and button 1 is bit 0.
    // The state is set before the press and cleared before the release.
    QKbuttonstate = 1u << 2;
    EXPECT_FALSE(stack->mouseDown(3)) << "a right click on the empty card answers false";
    EXPECT_EQ(ScriptDouble::last_parameters, (std::vector<std::string>{"3.000000"})) << "the number itself";
    QKbuttonstate = 0;
    EXPECT_TRUE(stack->mouseUp(3));
    // The release hands the button over as "3", whereas the press gave "3.000000", so the two
    // handlers see it in different forms.
    EXPECT_EQ(ScriptDouble::last_parameters, (std::vector<std::string>{"3"}));
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.mouseDown", "C1.mouseUp"}));
    QKtool = 16;
    ScriptDouble::calls.clear();
    stack->setOpenMode(1);
    QKbuttonstate = 1;
    EXPECT_TRUE(stack->mouseDown(1));
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.mouseDown"})) << "the pointer tool tells the card first";
    EXPECT_EQ(card->getState() & kQKCardStateRubberBand, 0u) << "a handled press starts no rubber band";
    QKbuttonstate = 0;
    QKtool = 1;
}

// The count drops from 3 straight to 0, unlike releaseCursor, which takes off one at a time.
// Otherwise holds that were never released would leave the text cursor showing after the pointer
// has gone.
TEST_F(StackEvents, TheMouseLeavingTheStackEndsItsTextCursor) {
    QKmousestack = stack;
    QKStack::textCursorCount = 3;
    stack->mouseUnfocus();
    EXPECT_EQ(QKmousestack, nullptr);
    EXPECT_EQ(QKStack::textCursorCount, 0u);
}

} // namespace
