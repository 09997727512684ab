// The stack table's rules that scripts cannot reach from the runner: a substack dropped by
// the substacks setter while its own handler runs, or while it is open; a deleted stack in
// use leaving the message path; the main-stack moves and their refusals; the link colours'
// pixels when the stack holds its resources; on a stack open with its window (the recording
// window layer), the visible, cantModify and blendLevel setters and the redraw of a card's
// colour. Script-level cases cover the rest (tests/scripts/properties/stack-* and card-*).
#include "objects/object_test_support.h"
#include "stacks/stack.h"
#include "stacks/stack_window_recorder.h"
#include "tests/stacks/objects/one_monitor_display.h"

#include "objects/deletion_pool.h"
#include "objects/object_handle.h"
#include "script/error_list.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"

using stack_window_test::StackWindowRecorder;

namespace {

DoubleHandler Runs(const std::string &name, std::function<uint32_t(QKExecutionContext &ctx)> body) {
    DoubleHandler h = On(name);
    h.body = [body](QKExecutionContext &ctx, QKParameter *) { return body(ctx); };
    return h;
}

class StackProperties : public ObjectWorld {
protected:
    bool set(QKExecutionContext &ctx, QKObject *object, uint32_t id, const char *text) {
        QKExecValue value = kQKExecValueNone;
        value.stringref = Str(text);
        value.kind = kQKExecValueKindString;
        return object->setProperty(ctx, 0, id, nullptr, false, value);
    }
    std::string get(QKObject *object, uint32_t id) {
        QKExecutionContext ctx;
        QKExecValue value = kQKExecValueNone;
        if (!object->getProperty(ctx, 0, id, nullptr, false, value))
            return "<failed>";
        QKValueRef any = nullptr;
        std::string text = QKExecValueToValue(ctx, value.kind, &value, any) ? Text(any) : "<no value>";
        QKValueRelease(any);
        return text;
    }
    QKStack *makeSubstack(const char *name) {
        QKStack *sub = new QKStack;
        sub->assignNameFromCString(name);
        sub->addCard(new QKCard);
        stack->addSubstack(sub);
        return sub;
    }
    static bool nothingQueued() {
        QKDeletionPool *pool = QKDeletionPoolGetCurrent();
        return pool == nullptr || pool->objects == nullptr;
    }
};

// The setter runs from the handler of the substack it drops: the substack is closed and
// queued, a flush while its handler runs keeps it, and the flush after frees it. Freed under
// the handler, the handler's last reads would be reads of freed memory (the sanitizers).
TEST_F(StackProperties, ASubstackDroppedByItsOwnHandlerOutlivesTheHandler) {
    MakeChain();
    QKStack *sub = makeSubstack("Sub");
    sub->open();
    ASSERT_NE(sub->getOpenCount(), 0u);
    QKObjectHandle *handle = sub->getHandle();
    std::string name_after, substacks_after;
    uint32_t open_after = 99;
    SetScript(sub, "sub");
    ScriptDouble::define("sub", {Runs("dropMe", [&](QKExecutionContext &ctx) {
                                                   EXPECT_TRUE(set(ctx, stack, kQKPropertySubstacks, ""));
                                                   QKDeletionPoolFlush(); // as a wait would
                                                   name_after = Text(sub->getName());
                                                   open_after = sub->getOpenCount();
                                                   substacks_after = get(stack, kQKPropertySubstacks);
                                                   return uint32_t(kQKExecutionStatusNormal);
                                               })});
    QKNameRef drop = Name("dropMe");
    EXPECT_EQ(sub->message(drop, nullptr, true, false, false), uint32_t(kQKExecutionStatusNormal));
    QKValueRelease(drop);
    EXPECT_EQ(name_after, "Sub");
    EXPECT_EQ(open_after, 0u) << "closed before it was queued";
    EXPECT_EQ(substacks_after, "");
    EXPECT_EQ(stack->getSubstacks(), nullptr);
    EXPECT_EQ(handle->getObject(), nullptr) << "deleted: its weak handle is cleared";
    EXPECT_FALSE(nothingQueued()) << "kept while its handler ran";
    QKDeletionPoolFlush();
    EXPECT_TRUE(nothingQueued());
    EXPECT_FALSE(stack->getFlags2() & kQKStackFlag2ResourcesHeld);
    handle->release();
}

// A line naming an old substack takes it back (caselessly); the others are dropped, a name
// that gives no stack adds 559 and the rest still apply.
TEST_F(StackProperties, SubstacksLinesTakeBackDropAndReportMissingNames) {
    MakeChain();
    QKStack *a = makeSubstack("A");
    makeSubstack("B");
    stack->holdResources(true);
    QKExecutionContext ctx;
    EXPECT_FALSE(set(ctx, stack, kQKPropertySubstacks, "a\n\nnowhere"));
    EXPECT_NE(executionErrors().find("559"), std::string::npos) << executionErrors();
    EXPECT_EQ(stack->getSubstacks(), a);
    EXPECT_TRUE(a->isAlone());
    EXPECT_EQ(a->getParent(), stack);
    QKDeletionPoolFlush();
    EXPECT_TRUE(nothingQueued());
    EXPECT_EQ(get(stack, kQKPropertySubstacks), "A");
    EXPECT_EQ(get(a, kQKPropertyNum), "1");
    EXPECT_EQ(get(a, kQKPropertyMainstack), "S");
    EXPECT_EQ(get(stack, kQKPropertyMainstack), "S");
}

// The dispatcher asks every stack in use; a deleted one must be gone from that list before
// a message travels again.
TEST_F(StackProperties, ADeletedStackInUseIsNotAskedAgain) {
    MakeChain();
    QKStack *library = new QKStack;
    library->assignNameFromCString("Library");
    library->addCard(new QKCard);
    QKdispatcher->appendStack(library);
    SetScript(library, "library");
    ScriptDouble::define("library", {On("hello")});
    ASSERT_TRUE(QKdispatcher->addStackInUse(library));
    QKNameRef hello = Name("hello");
    EXPECT_EQ(card->message(hello, nullptr, true, false, false), uint32_t(kQKExecutionStatusNormal));
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"Library.hello"});
    ScriptDouble::calls.clear();
    ASSERT_TRUE(library->deleteObject());
    library->scheduleDeletion(false);
    QKDeletionPoolFlush();
    EXPECT_TRUE(nothingQueued());
    EXPECT_EQ(QKdispatcher->getStacksInUse().count, 0u);
    EXPECT_EQ(card->message(hello, nullptr, true, false, false), uint32_t(kQKExecutionStatusNotHandled));
    EXPECT_TRUE(ScriptDouble::calls.empty());
    QKValueRelease(hello);
}

TEST_F(StackProperties, MainStackMovesAStackAndRefusesWhatCannotMove) {
    MakeChain();
    QKStack *other = new QKStack;
    other->assignNameFromCString("Other");
    QKdispatcher->appendStack(other);
    other->setParent(stack);
    SetScript(other, "other");
    std::string heard;
    ScriptDouble::define("other", {Runs("mainStackChanged", [&](QKExecutionContext &) {
                                                     heard += ScriptDouble::last_parameters.size() == 2
                                                                  ? ScriptDouble::last_parameters[0] + ">" +
                                                                        ScriptDouble::last_parameters[1] + " "
                                                                  : std::string("? ");
                                                     return uint32_t(kQKExecutionStatusNormal);
                                                 })});
    struct Refusal {
        QKObject *object;
        const char *target;
        const char *error;
    } refusals[] = {
        {stack, "S", "560"},      // the first main stack stays
        {other, "nowhere", "565"}, // no such stack
    };
    for (const Refusal &r : refusals) {
        QKexecutionerrors->clear();
        QKExecutionContext ctx;
        EXPECT_FALSE(set(ctx, r.object, kQKPropertyMainstack, r.target)) << r.target;
        EXPECT_EQ(executionErrors().substr(0, 3), r.error) << r.target;
    }
    QKExecutionContext ctx;
    EXPECT_TRUE(set(ctx, other, kQKPropertyMainstack, "S"));
    EXPECT_EQ(stack->getSubstacks(), other);
    EXPECT_FALSE(QKdispatcher->isMainStack(other));
    EXPECT_TRUE(stack->getFlags2() & kQKStackFlag2ResourcesHeld) << "the first substack holds them";
    EXPECT_EQ(get(other, kQKPropertyMainstack), "S");
    // A substack is no target; a stack with substacks cannot go under another.
    QKStack *third = new QKStack;
    third->assignNameFromCString("Third");
    QKdispatcher->appendStack(third);
    third->setParent(stack);
    QKexecutionerrors->clear();
    EXPECT_FALSE(set(ctx, third, kQKPropertyMainstack, "Other"));
    EXPECT_EQ(executionErrors().substr(0, 3), "566");
    ctx.status = kQKExecutionStatusNormal;
    QKexecutionerrors->clear();
    EXPECT_FALSE(set(ctx, stack, kQKPropertyMainstack, "Third"));
    EXPECT_EQ(executionErrors().substr(0, 3), "560");
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_TRUE(set(ctx, other, kQKPropertyMainstack, "Other"));
    EXPECT_TRUE(QKdispatcher->isMainStack(other));
    EXPECT_EQ(other->getParent(), stack) << "a main stack's parent is the first main stack";
    EXPECT_EQ(stack->getSubstacks(), nullptr);
    EXPECT_FALSE(stack->getFlags2() & kQKStackFlag2ResourcesHeld);
    EXPECT_EQ(heard, "Other>S S>Other ") << "old main stack > new, each time";
}

// The pixels follow the channels when the stack holds its resources (and when it opens).
TEST_F(StackProperties, LinkColoursGetTheirPixelsWithTheResources) {
    QKStack s;
    QKStackLinkAttributes a = {};
    a.color = QKColor{0, 0xFFFF, 0x8080, 0x0000, 7};
    a.hilite_color = QKColor{0, 0x0000, 0x0000, 0xFFFF, 7};
    a.visited_color = QKColor{0, 0x1212, 0x3434, 0x5656, 7};
    ASSERT_TRUE(s.setLinkAttributes(&a));
    s.holdResources(true);
    const QKStackLinkAttributes *held = s.getLinkAttributes();
    EXPECT_EQ(held->color.pixel, 0xFFFF8000u);
    EXPECT_EQ(held->hilite_color.pixel, 0xFF0000FFu);
    EXPECT_EQ(held->visited_color.pixel, 0xFF123456u);
    s.releaseResources(true);
}

// A card's number moves it within the ring; a card that is in no stack stays put.
TEST_F(StackProperties, CardNumbersReorderTheRing) {
    QKStack s;
    QKCard *cards[5];
    for (int i = 0; i < 5; i++) {
        cards[i] = new QKCard;
        cards[i]->setId(s.newId());
        s.addCard(cards[i]);
    }
    auto order = [&]() {
        std::string out;
        QKCard *c = s.getCards();
        do {
            out += std::to_string(c->getId() - 1001);
            c = static_cast<QKCard *>(c->next());
        } while (c != s.getCards());
        return out;
    };
    struct Move {
        int card;
        const char *number;
        const char *order;
    } moves[] = {
        {2, "1", "31245"}, {2, "0", "31245"}, {2, "99", "12453"}, {2, "3", "12345"},
        {0, "top", "23451"}, {0, "bottom", "12345"}, {4, "2", "15234"},
    };
    for (const Move &m : moves) {
        QKExecutionContext ctx;
        EXPECT_TRUE(set(ctx, cards[m.card], kQKPropertyNum, m.number));
        EXPECT_EQ(order(), m.order) << "card " << m.card + 1 << " to " << m.number;
    }
    EXPECT_EQ(get(cards[4], kQKPropertyLayer), "2");
    QKCard loose;
    QKExecutionContext ctx;
    EXPECT_TRUE(set(ctx, &loose, kQKPropertyNum, "3"));
    EXPECT_EQ(get(&loose, kQKPropertyNum), "0");
}

// Logs the display's window calls.
class WindowDisplay : public stack_test::OneMonitorDisplay {
public:
    void openWindow(QKWindowRef, bool no_activate) override { log.push_back(no_activate ? "show quietly" : "show"); }
    void restackWindows(QKWindowRef) override { log.push_back("hide"); }
    void sync(QKWindowRef) override { log.push_back("sync"); }
    std::vector<std::string> log;
};

class OpenStackProperties : public StackProperties {
protected:
    void SetUp() override {
        StackProperties::SetUp();
        saved_display = QKdisplay;
        QKdisplay = &display;
        saved_noui = QKnoui;
        QKnoui = false;
        MakeChain();
        stack->close();
        ASSERT_TRUE(stack->openInMode(stack->getRect(), 1, nullptr, 0));
        ASSERT_TRUE(stack->hasWindowHandle());
        display.log.clear();
    }
    void TearDown() override {
        while (stack->getOpenCount() != 0)
            stack->close();
        stack->destroyWindow();
        QKnoui = saved_noui;
        QKdisplay = saved_display;
        StackProperties::TearDown();
    }
    StackWindowRecorder recorder;
    WindowDisplay display;
    QKDisplay *saved_display = nullptr;
    bool saved_noui = false;
};

TEST_F(OpenStackProperties, VisibilityHidesAndShowsTheWindowThenSyncs) {
    QKExecutionContext ctx;
    EXPECT_TRUE(set(ctx, stack, kQKPropertyVis, "false"));
    EXPECT_EQ(display.log, (std::vector<std::string>{"hide", "sync"}));
    display.log.clear();
    EXPECT_TRUE(set(ctx, stack, kQKPropertyHidden, "false"));
    ASSERT_FALSE(display.log.empty());
    EXPECT_EQ(display.log.back(), "sync");
    EXPECT_NE(std::find(display.log.begin(), display.log.end(), "show"), display.log.end()) << "mode 1 activates";
    EXPECT_TRUE(stack->getFlag(kQKObjectFlagVisible));
}

// In modes 1 and 2 cantModify picks the mode: 2 while set, 1 when cleared.
TEST_F(OpenStackProperties, CantModifySwitchesBetweenModesOneAndTwo) {
    QKExecutionContext ctx;
    EXPECT_TRUE(set(ctx, stack, kQKPropertyCantmodify, "true"));
    EXPECT_EQ(stack->getMode(), 2u);
    EXPECT_TRUE(set(ctx, stack, kQKPropertyCantmodify, "false"));
    EXPECT_EQ(stack->getMode(), 1u);
}

// The window's applied level starts again from the object's opacity before the change.
TEST_F(OpenStackProperties, BlendLevelResetsTheAppliedLevelAndRedraws) {
    QKExecutionContext ctx;
    stack->appliedBlendLevel = 7;
    stack->updateWindow();
    EXPECT_TRUE(set(ctx, stack, kQKPropertyBlendlevel, "40"));
    EXPECT_EQ(stack->appliedBlendLevel, 100) << "the opacity before the change";
    EXPECT_EQ(get(stack, kQKPropertyBlendlevel), "40");
    EXPECT_EQ(stack_test::R(stack->getDirtyRect()), stack_test::R(QKRectangle{0, 0, stack->getRect().width,
                                                                                stack->getRect().height}));
}

// A card's colours, patterns and text attributes show on the whole card: the view is
// dirtied whole, not the card's controls alone.
TEST_F(OpenStackProperties, ACardColourRedrawsTheWholeView) {
    QKExecutionContext ctx;
    const QKRectangle whole = {0, 0, stack->getRect().width, stack->getRect().height};
    for (uint32_t id : {uint32_t(kQKPropertyFirstColor + kQKColorSlotBack), uint32_t(kQKPropertyTextfont)}) {
        stack->updateWindow();
        ASSERT_EQ(stack_test::R(stack->getDirtyRect()), "0,0,0,0");
        EXPECT_TRUE(set(ctx, card, id, id == kQKPropertyTextfont ? "Courier" : "red")) << id;
        EXPECT_EQ(stack_test::R(stack->getDirtyRect()), stack_test::R(whole)) << id;
    }
}

// Text is laid out with printer metrics while formatForPrinting is on: a change of that
// answer lays the open stack out again and redraws it whole; an unchanged answer does not.
TEST_F(OpenStackProperties, FormatForPrintingRedrawsOnlyWhenThePrintMetricsChange) {
    QKExecutionContext ctx;
    const std::string whole = stack_test::R(QKRectangle{0, 0, stack->getRect().width, stack->getRect().height});
    struct Step {
        const char *value;
        bool redrawn;
    } steps[] = {{"true", true}, {"true", false}, {"false", true}, {"false", false}};
    for (const Step &step : steps) {
        stack->updateWindow();
        EXPECT_TRUE(set(ctx, stack, kQKPropertyFormatforprinting, step.value));
        EXPECT_EQ(stack->usesPrintMetrics(), std::string(step.value) == "true");
        EXPECT_EQ(stack_test::R(stack->getDirtyRect()), step.redrawn ? whole : "0,0,0,0") << step.value;
    }
}

} // namespace
