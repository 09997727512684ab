// The navigation operations over real stacks without windows, with a recorder in place of
// the stacks' setCard and openInMode: where a go places the window and against which stack,
// the parents of sheets and drawers, the menu modes, the debug context stack's limit and the
// trace flag; the recent-card moves and revert over the real stack calls.

#include "engine_world.h"

#include "exec/engine_execution.h"
#include "exec/interface_navigation.h"
#include "objects/message_path.h"
#include "script/debugger_state.h"
#include "script/execution_context.h"
#include "script/script_state.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack.h"
#include "stacks/stack_file_services.h"
#include "formats/stream_primitives.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Call {
    std::string what; // "setCard" or "open"
    QKStack *stack;
    QKCard *card;
    QKRectangle rect;
    int32_t mode;
    QKObject *parent;
    int32_t position;
    int32_t alignment;
    bool trace;     // the trace flag as the call saw it
    uint16_t depth; // the debug context stack's depth as the call saw it
    QKExecutionContext *innermost; // and its innermost entry
};

QKExecutionContext *Innermost() {
    return QKdebugcontextdepth > 0 ? QKdebugcontexts[QKdebugcontextdepth - 1] : nullptr;
}

std::vector<Call> &Calls() {
    static std::vector<Call> s_calls;
    return s_calls;
}
bool set_card_answer = true;

bool RecordSetCard(QKStack *stack, QKCard *card, bool, bool) {
    Calls().push_back({"setCard", stack, card, {0, 0, 0, 0}, 0, nullptr, 0, 0, QKtraceflag, QKdebugcontextdepth,
                       Innermost()});
    return set_card_answer;
}

bool RecordOpen(QKStack *stack, const QKRectangle &rect, int32_t mode, QKObject *parent, int32_t position,
                int32_t alignment) {
    Calls().push_back({"open", stack, nullptr, rect, mode, parent, position, alignment, QKtraceflag,
                       QKdebugcontextdepth, Innermost()});
    return true;
}

const QKInterfaceNavigationCalls kRecorder = {RecordSetCard, RecordOpen};

std::string Errors() {
    QKStringRef text = nullptr;
    if (QKexecutionerrors == nullptr || !QKexecutionerrors->copyText(text))
        return "";
    std::string out = WorldText(text);
    QKValueRelease(text);
    return out;
}

bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

QKNameRef Name(const char *text) {
    QKNameRef name = nullptr;
    QKNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), name);
    return name;
}

class Navigation : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        QKnoui = true;
        Calls().clear();
        set_card_answer = true;
        home = stack("Home", {0, 0, 50, 50});
        QKhomestack = home;
    }
    void TearDown() override {
        QKInterfaceNavigationSetCalls(nullptr);
        while (QKdebugcontextdepth > 0)
            QKEngineDebugContextPop(true);
        QKtraceflag = false;
        QKtarget = nullptr;
        QKdefaultstack = QKtopstack = QKhomestack = QKmousestack = nullptr;
        EngineWorld::TearDown();
    }

    QKStack *stack(const char *name, const QKRectangle &rect) {
        QKStack *s = mainStack(name, "");
        s->getCurrentCard()->setId(s->newId());
        s->setRect(rect);
        return s;
    }
    // Opened through the stack itself (not the recorder) as a toplevel.
    void open(QKStack *s) { ASSERT_TRUE(s->openInMode(s->getRect(), 1, nullptr, 0)); }
    void record() { QKInterfaceNavigationSetCalls(&kRecorder); }
    const Call *find(const char *what) {
        for (const Call &c : Calls())
            if (c.what == what)
                return &c;
        return nullptr;
    }

    QKStack *home = nullptr;
};

// The window of a go is placed at the reference stack's origin with the card's stack's own
// size: the running script's stack while it is open (or while no stack is on top), else the
// top stack. A sheet or drawer gets that reference stack as its parent; other modes none.
TEST_F(Navigation, GoPlacesTheWindowAgainstTheReferenceStack) {
    QKStack *caller = stack("Caller", {100, 120, 400, 300});
    QKStack *other = stack("Other", {5, 6, 200, 150});
    QKStack *top = stack("Top", {30, 40, 300, 200});
    open(top);
    QKtopstack = top;
    const struct {
        bool caller_open;
        int32_t mode;
        QKStack *reference;
        bool parented;
    } cases[] = {
        {false, 16, top, false}, {false, 6, top, true},     {true, 16, caller, false}, {true, 1, caller, false},
        {true, 4, caller, false}, {true, 6, caller, true}, {true, 13, caller, true},
    };
    for (const auto &c : cases) {
        if (c.caller_open && caller->getOpenCount() == 0)
            open(caller);
        record();
        Calls().clear();
        QKExecutionContext ctx(caller->getCurrentCard());
        QKInterfaceExecGoCardAsMode(ctx, other->getCurrentCard(), c.mode, true, false);
        QKInterfaceNavigationSetCalls(nullptr);
        ASSERT_EQ(Calls().size(), 2u) << c.mode;
        EXPECT_EQ(Calls()[0].what, "setCard");
        EXPECT_EQ(Calls()[0].stack, other);
        EXPECT_EQ(Calls()[0].card, other->getCurrentCard());
        const Call &o = Calls()[1];
        EXPECT_EQ(o.what, "open");
        QKRectangle expected = {c.reference->getRect().x, c.reference->getRect().y, 200, 150};
        EXPECT_TRUE(SameRect(o.rect, expected)) << c.mode << ": " << o.rect.x << "," << o.rect.y << "," << o.rect.width
                                                << "," << o.rect.height;
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(o.parent, c.parented ? static_cast<QKObject *>(c.reference) : nullptr) << c.mode;
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    }
}

// Without a mode, a stack whose style names one opens in it (style s is mode s + 2).
TEST_F(Navigation, GoWithoutAModeTakesTheStackStyle) {
    QKStack *caller = stack("Caller", {0, 0, 100, 100});
    QKStack *palette = stack("Palette", {0, 0, 80, 60});
    palette->setFlag(true, 2);
    record();
    QKExecutionContext ctx(caller->getCurrentCard());
    QKInterfaceExecGoCardAsMode(ctx, palette->getCurrentCard(), 16, true, false);
    const Call *o = find("open");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->mode, 4);
}

// The menu modes need a button that takes the menu tracking: from a card they are 230 and
// nothing opens.
TEST_F(Navigation, MenuModesFromACardAre230) {
    QKStack *caller = stack("Caller", {0, 0, 100, 100});
    QKStack *menu = stack("Menu", {0, 0, 80, 60});
    record();
    for (int32_t mode : {7, 8, 9}) {
        QKexecutionerrors->clear();
        QKExecutionContext ctx(caller->getCurrentCard());
        QKInterfaceExecGoCardAsMode(ctx, menu->getCurrentCard(), mode, true, false);
        EXPECT_EQ(ctx.status, kQKExecutionStatusError) << mode;
        EXPECT_EQ(Errors().substr(0, 4), "230,") << mode;
    }
    EXPECT_TRUE(Calls().empty());
}

// A card change runs with the trace flag cleared and restores it, also when setCard fails
// (the go then fails with no error of its own and nothing opens).
TEST_F(Navigation, TheTraceFlagIsClearedForTheChangeAndRestored) {
    QKStack *caller = stack("Caller", {0, 0, 100, 100});
    QKStack *other = stack("Other", {0, 0, 100, 100});
    record();
    for (bool answer : {true, false}) {
        Calls().clear();
        set_card_answer = answer;
        QKtraceflag = true;
        QKExecutionContext ctx(caller->getCurrentCard());
        QKInterfaceExecGoCardAsMode(ctx, other->getCurrentCard(), 1, true, false);
        EXPECT_TRUE(QKtraceflag) << answer;
        ASSERT_FALSE(Calls().empty());
        for (const Call &c : Calls())
            EXPECT_FALSE(c.trace) << c.what;
        EXPECT_EQ(Calls().size(), answer ? 2u : 1u);
        EXPECT_EQ(ctx.status, answer ? kQKExecutionStatusNormal : kQKExecutionStatusError);
    }
}

// The go is listed in the debug context stack while it runs, but only below the limit of
// 100: the 101st nested go still runs, unlisted, and leaves the 100 entries as they were.
TEST_F(Navigation, TheContextStackListsAtMostOneHundred) {
    QKStack *caller = stack("Caller", {0, 0, 100, 100});
    QKStack *other = stack("Other", {0, 0, 100, 100});
    record();
    std::vector<QKExecutionContext> outer(kQKNavigationContextLimit);
    for (uint16_t i = 0; i + 1 < kQKNavigationContextLimit; i++)
        ASSERT_TRUE(QKEngineDebugContextPush(outer[i]));
    QKExecutionContext ctx(caller->getCurrentCard());
    QKInterfaceExecGoCardAsMode(ctx, other->getCurrentCard(), 1, true, false);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].depth, kQKNavigationContextLimit);
    EXPECT_EQ(Calls()[0].innermost, &ctx);
    EXPECT_EQ(QKdebugcontextdepth, kQKNavigationContextLimit - 1) << "popped again";

    ASSERT_TRUE(QKEngineDebugContextPush(outer.back()));
    Calls().clear();
    QKInterfaceExecGoCardAsMode(ctx, other->getCurrentCard(), 1, true, false);
    ASSERT_EQ(Calls().size(), 2u) << "the 101st go still runs";
    EXPECT_EQ(Calls()[1].depth, kQKNavigationContextLimit);
    EXPECT_EQ(Calls()[1].innermost, &outer.back()) << "not listed";
    EXPECT_EQ(QKdebugcontextdepth, kQKNavigationContextLimit);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// No card: "No such card", written only into an empty result; the status stays normal.
TEST_F(Navigation, NoCardIsAResultTextOnlyWhenTheResultIsEmpty) {
    QKExecutionContext ctx(home->getCurrentCard());
    record();
    QKInterfaceExecGoCardAsMode(ctx, nullptr, 16, true, false);
    EXPECT_EQ(result(), "No such card");
    ctx.setTheResultToCString("earlier");
    QKInterfaceExecGoCardAsMode(ctx, nullptr, 16, true, false);
    QKNameRef nope = Name("nope");
    QKInterfaceExecOpenStackByName(ctx, nope, 1);
    QKValueRelease(nope);
    EXPECT_EQ(result(), "earlier");
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_TRUE(Calls().empty());
}

// Sheets and drawers open against their parent: the stack named (582 when none is found or
// it is closed), the default stack with in_default, else the default or top stack. The
// drawer's position and alignment go through unchanged; a sheet's are 0 and 3.
TEST_F(Navigation, SheetsAndDrawersOpenAgainstTheirParent) {
    QKStack *parent = stack("Parent", {40, 50, 300, 200});
    QKStack *closed = stack("Closed", {0, 0, 300, 200});
    QKStack *drawer = stack("Drawer", {0, 0, 100, 80});
    open(parent);
    ASSERT_EQ(closed->getOpenCount(), 0u);
    QKdefaultstack = parent;
    record();
    QKNameRef parent_name = Name("Parent"), closed_name = Name("Closed"), nope = Name("nope");
    const struct {
        bool sheet;
        QKNameRef name;
        bool in_default;
        uint16_t error;
    } cases[] = {
        {false, parent_name, false, 0}, {true, parent_name, false, 0}, {false, nullptr, true, 0},
        {false, nullptr, false, 0},     {false, nope, false, 582},     {true, closed_name, false, 582},
    };
    for (const auto &c : cases) {
        Calls().clear();
        QKexecutionerrors->clear();
        QKExecutionContext ctx(home->getCurrentCard());
        if (c.sheet)
            QKInterfaceExecSheetStack(ctx, drawer, c.name, c.in_default);
        else
            QKInterfaceExecDrawerStack(ctx, drawer, c.name, c.in_default, 6, 10);
        if (c.error != 0) {
            EXPECT_EQ(ctx.status, kQKExecutionStatusError);
            EXPECT_EQ(Errors().substr(0, 4), std::to_string(c.error) + ",");
            EXPECT_TRUE(Calls().empty());
            continue;
        }
        const Call *o = find("open");
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->stack, drawer);
        EXPECT_EQ(o->parent, parent);
        EXPECT_TRUE(SameRect(o->rect, parent->getRect()));
        EXPECT_EQ(o->mode, c.sheet ? 6 : 13);
        EXPECT_EQ(o->position, c.sheet ? 0 : 6);
        EXPECT_EQ(o->alignment, c.sheet ? 3 : 10);
        EXPECT_EQ(QKdefaultstack, parent) << "a sheet or drawer leaves the default stack";
    }
    QKValueRelease(parent_name);
    QKValueRelease(closed_name);
    QKValueRelease(nope);
}

// A popup of the target's own stack is 582; a target that is no button pops up nothing.
TEST_F(Navigation, PopupsNeedAnotherStackAndAButton) {
    QKStack *caller = stack("Caller", {0, 0, 100, 100});
    QKStack *menu = stack("Menu", {0, 0, 80, 60});
    record();
    QKExecutionContext ctx(caller->getCurrentCard());
    QKtarget = menu->getCurrentCard();
    QKPoint at = {3, 4};
    QKInterfaceExecPopupStack(ctx, menu, &at, 8);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    QKExecutionContext again(caller->getCurrentCard());
    QKtarget = caller->getCurrentCard();
    QKInterfaceExecPopupStack(again, menu, &at, 8);
    EXPECT_EQ(again.status, kQKExecutionStatusNormal);
    EXPECT_TRUE(Calls().empty());
}

// Back and forth move through the recent cards by the amount truncated toward zero.
TEST_F(Navigation, RelativeMovesTruncateTheAmount) {
    QKStack *s = stack("Cards", {0, 0, 100, 100});
    std::vector<QKCard *> cards = {s->getCurrentCard()};
    for (int i = 0; i < 4; i++) {
        QKCard *card = new QKCard;
        card->setId(s->newId());
        s->addCard(card);
        cards.push_back(card);
    }
    open(s);
    QKrecentcards->clear();
    for (QKCard *card : cards)
        QKrecentcards->addCard(card);
    ASSERT_TRUE(s->setCard(cards[4], false, false));
    QKExecutionContext ctx(cards[0]);
    QKInterfaceExecGoCardRelative(ctx, false, 3);
    EXPECT_EQ(s->getCurrentCard(), cards[1]) << "back 3";
    QKInterfaceExecGoCardRelative(ctx, true, 2.9);
    EXPECT_EQ(s->getCurrentCard(), cards[3]) << "forth 2.9 is forth 2";
    QKInterfaceExecGoCardRelative(ctx, false, 0.7);
    EXPECT_EQ(s->getCurrentCard(), cards[3]) << "back 0.7 stays";
    QKInterfaceExecGoCardRelative(ctx, false, std::nan(""));
    EXPECT_EQ(s->getCurrentCard(), cards[3]) << "back NaN stays";
    QKInterfaceExecGoRecentCard(ctx);
    EXPECT_EQ(s->getCurrentCard(), cards[2]);
    QKInterfaceExecGoCardEnd(ctx, true);
    EXPECT_EQ(s->getCurrentCard(), cards[0]) << "start: the first entry";
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// Editing a group as the background: refused with 569 while the stack cannot be modified;
// stopping through the group or the default stack ends it.
TEST_F(Navigation, EditingAGroupNeedsAModifiableStack) {
    QKStack *s = stack("Edited", {0, 0, 100, 100});
    QKGroup *group = new QKGroup;
    group->setId(s->newId());
    s->appendControl(group);
    s->getCurrentCard()->addControl(group);
    open(s);
    QKExecutionContext ctx(s->getCurrentCard());
    s->setFlag(true, kQKStackFlagCantModify);
    QKInterfaceExecStartEditingGroup(ctx, group);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_EQ(Errors().substr(0, 4), "569,");
    EXPECT_EQ(s->getEditedGroup(), nullptr);
    s->setFlag(false, kQKStackFlagCantModify);
    QKExecutionContext again(s->getCurrentCard());
    QKInterfaceExecStartEditingGroup(again, group);
    EXPECT_EQ(again.status, kQKExecutionStatusNormal);
    EXPECT_EQ(s->getEditedGroup(), group);
    QKInterfaceExecStopEditingGroup(again, group);
    EXPECT_EQ(s->getEditedGroup(), nullptr);
    QKInterfaceExecStartEditingGroup(again, group);
    QKdefaultstack = s;
    QKInterfaceExecStopEditingDefaultStack(again);
    EXPECT_EQ(s->getEditedGroup(), nullptr);
}

// Revert deletes the stack only once its file has been read: without a file name, with a
// missing file or one that does not load, the stack stays with its changes and the result
// says why; a file that loads replaces the stack, opened in its mode and rectangle.
class Revert : public Navigation {
protected:
    void SetUp() override {
        Navigation::SetUp();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        folder = std::filesystem::path(QKTestTempDir()) / "revert" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
        target = stack("Target", {10, 20, 120, 90});
        target->getCurrentCard()->assignNameFromCString("saved");
        open(target);
        QKtopstack = target;
    }
    void TearDown() override {
        QKSystemSetServices(nullptr);
        QKLogicalFontTableFinalize();
        Navigation::TearDown();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
    QKStringRef path(const char *leaf) {
        QKStringRef p = nullptr;
        EXPECT_TRUE(StackFileServices::Make(services.current + "/" + leaf, p));
        return p;
    }
    QKStack *mainStackNamed(const char *name) {
        QKNameRef key = Name(name);
        QKStack *found = nullptr;
        QKListNode *first = QKdispatcher->getStacks(), *node = first;
        do {
            if (static_cast<QKStack *>(node)->hasName(key))
                found = static_cast<QKStack *>(node);
            node = node->next();
        } while (node != first);
        QKValueRelease(key);
        return found;
    }

    StackFileServices services;
    std::filesystem::path folder;
    QKStack *target = nullptr;
};

TEST_F(Revert, AStackWhoseFileDoesNotLoadIsKept) {
    {
        std::ofstream out(folder / "garbage.qk", std::ios::binary);
        out << "SFLN7000 this is no stack";
    }
    const char *files[] = {nullptr, "missing.qk", "garbage.qk"};
    for (const char *file : files) {
        QKStringRef p = file != nullptr ? path(file) : nullptr;
        target->setFileName(p != nullptr ? p : kQKEmptyString);
        QKValueReleaseAny(p);
        target->getCurrentCard()->assignNameFromCString("unsaved change");
        QKExecutionContext ctx(home->getCurrentCard());
        QKInterfaceExecRevert(ctx);
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal) << (file ? file : "no file");
        EXPECT_EQ(mainStackNamed("Target"), target) << (file ? file : "no file");
        EXPECT_TRUE(QKdispatcher->isMainStack(target));
        EXPECT_EQ(target->getOpenCount(), 1u);
        EXPECT_EQ(WorldText(target->getCurrentCard()->getName()), "unsaved change");
        EXPECT_EQ(result().rfind("can't revert stack", 0), 0u) << result();
    }
}

TEST_F(Revert, AStackWhoseFileLoadsIsReplacedByIt) {
    QKStringRef file = path("target.qk");
    ASSERT_EQ(0u, QKdispatcher->saveStack(target, file));
    target->getCurrentCard()->assignNameFromCString("unsaved change");
    record();
    QKExecutionContext ctx(home->getCurrentCard());
    QKInterfaceExecRevert(ctx);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    QKStack *copy = mainStackNamed("Target");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, target);
    EXPECT_EQ(WorldText(copy->getCurrentCard()->getName()), "saved");
    const Call *o = find("open");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->stack, copy);
    EXPECT_EQ(o->mode, 1);
    EXPECT_TRUE(SameRect(o->rect, {10, 20, 120, 90}));
    QKValueRelease(file);
}

TEST_F(Revert, TheHomeStackIs512) {
    QKtopstack = home;
    open(home);
    QKExecutionContext ctx(home->getCurrentCard());
    QKInterfaceExecRevert(ctx);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_EQ(Errors().substr(0, 4), "512,");
    EXPECT_TRUE(QKdispatcher->isMainStack(home));
}

} // namespace
