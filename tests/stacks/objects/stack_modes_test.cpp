// Card changes and window modes over the recording window layer and a display with one
// monitor (1600 x 900, a task bar of 40): the close and open message order across
// backgrounds, handlers that go elsewhere or fail, removing and stepping cards, the window
// title of the top-level modes, and the modal open without a user interface.
#include "objects/object_test_support.h"
#include "stacks/stack_window_recorder.h"

#include "objects/engine_utilities.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "images/image_builtin_icon_data.h"
#include "stacks/stack_window_provider.h"
#include "objects/object_list.h"
#include "platform/services/engine_record.h"
#include "runtime/deferred_actions.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "runtime/screen_lock.h"
#include "script/visual_effect.h"
#include "stacks/stack.h"
#include "tests/stacks/objects/one_monitor_display.h"

#include <string>
#include <vector>

using stack_window_test::StackWindowRecorder;

namespace {

// Makes a handler from a body that needs neither the context nor the parameters. What the body
// returns becomes the handler's status, so a body can also make the message fail.
DoubleHandler Runs(const std::string &name, std::function<uint32_t()> body) {
    DoubleHandler h = On(name);
    h.body = [body](QKExecutionContext &, QKParameter *) { return body(); };
    return h;
}

// Logs the window calls the stack makes through the display.
class MonitorDisplay : public stack_test::OneMonitorDisplay {
public:
    // The log records which calls were made and in what order, but not for which window.
    void openWindow(QKWindowRef, bool no_activate) override { log.push_back(no_activate ? "show quietly" : "show"); }
    // Closing a stack and recreating its window both reach the display through this call, so the
    // tests read it as the window being hidden.
    void restackWindows(QKWindowRef) override { log.push_back("hide"); }
    void raiseWindow(QKWindowRef) override { log.push_back("raise"); }
    void setWindowTitle(QKWindowRef, QKStringRef title) override { log.push_back("title " + Text(title)); }
    // The modal loop's wait: logged, and answered as an abort so that the loop ends.
    bool wait(double, bool, bool) override {
        log.push_back("wait");
        return true;
    }
    std::vector<std::string> log;
};

class StackModes : public ObjectWorld {
protected:
    // The display double and the user interface setting must be in place before MakeChain, because
    // the stack opened there makes its window at once. The cards then form the ring C1, C2, C3
    // with C1 current.
    void SetUp() override {
        ObjectWorld::SetUp();
        saved_display = QKdisplay;
        QKdisplay = &display;
        saved_noui = QKnoui;
        QKnoui = false;
        MakeChain();
        QKdefaultstack = stack;
        card->assignNameFromCString("C1");
        c2 = addCard("C2");
        c3 = addCard("C3");
    }
    // The window goes while the test display is still installed; only then is the saved display
    // put back and the base world taken down.
    void TearDown() override {
        QKnoui = saved_noui;
        stack->destroyWindow();
        QKdisplay = saved_display;
        ObjectWorld::TearDown();
    }
    QKCard *addCard(const char *name) {
        QKCard *c = new QKCard;
        c->assignNameFromCString(name);
        // The id comes from the stack the card is about to join, so it differs from those of the
        // other objects there.
        c->setId(stack->newId());
        stack->addCard(c);
        return c;
    }
    // A background group of the stack placed on the card.
    QKGroup *background(const char *name, QKCard *on) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        // Groups count as backgrounds when this flag is off.
        g->setFlag(false, kQKGroupFlagNotBackground);
        g->setId(stack->newId());
        stack->appendControl(g);
        on->addControl(g);
        return g;
    }
    // Registers the handlers under the text, gives the object that text as its script and parses
    // it right away. Calls are logged as object name and message, such as "C1.closeCard".
    void script(QKObject *o, const std::string &text, std::vector<DoubleHandler> handlers) {
        ScriptDouble::define(text, std::move(handlers));
        SetScript(o, text);
        o->parseScript(false, true);
    }
    // A handler that logs its first parameter after its name.
    DoubleHandler withId(const std::string &name) {
        return Runs(name, [this, name]() {
            const std::vector<std::string> &p = ScriptDouble::last_parameters;
            // The parameter arrives as the text of a number, so it is read as a double and cut to
            // a whole number: "1005.0" would be logged as "1005". Without a parameter only the
            // name and a space are logged.
            ids.push_back(name + " " + (p.empty() ? "" : std::to_string(int64_t(std::stod(p[0])))));
            return uint32_t(kQKExecutionStatusNormal);
        });
    }

    StackWindowRecorder recorder;
    MonitorDisplay display;
    QKDisplay *saved_display = nullptr;
    bool saved_noui = false;
    QKCard *c2 = nullptr, *c3 = nullptr;
    // Filled by withId; the resize test keeps the message's parameters here instead.
    std::vector<std::string> ids;
};

using Calls = std::vector<std::string>;

TEST_F(StackModes, GoingBetweenBackgroundsSendsTheCloseThenTheOpenMessagesInOrder) {
    ASSERT_TRUE(stack->hasWindowHandle()) << "the open made the window";
    QKGroup *g1 = background("G1", card);
    QKGroup *g2 = background("G2", c2);
    script(g1, "G1", {On("closeControl")});
    script(g2, "G2", {On("preOpenControl"), On("openControl")});
    // The background messages are handled by the cards, with the group's id as parameter, while
    // the groups themselves get the control messages.
    script(card, "C1", {On("closeCard"), withId("closeBackground")});
    script(c2, "C2", {withId("preOpenBackground"), On("preOpenCard"), withId("openBackground"), On("openCard")});
    ScriptDouble::calls.clear();
    EXPECT_TRUE(stack->setCard(c2, true, false));
    // The old card's messages all come before the first one of the new card. The new card then
    // gets two rounds, the pre-open messages and the open messages, each running from background
    // to control to card.
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.closeCard", "G1.closeControl", "C1.closeBackground",
                                          "C2.preOpenBackground", "G2.preOpenControl", "C2.preOpenCard",
                                          "C2.openBackground", "G2.openControl", "C2.openCard"}));
    std::string g1_id = std::to_string(g1->getId()), g2_id = std::to_string(g2->getId());
    EXPECT_EQ(ids, (Calls{"closeBackground " + g1_id, "preOpenBackground " + g2_id, "openBackground " + g2_id}));
    EXPECT_EQ(stack->getCurrentCard(), c2);
    EXPECT_EQ(card->getOpenCount(), 0u) << "the old card closed";
    EXPECT_NE(c2->getOpenCount(), 0u);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(stack->setCard(c2, true, false));
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "going to the current card sends nothing";
}

// A queued effect of the visual command's kind (dissolve), owned by the queue.
static void QueueDissolve() {
    QKVisualEffect *effect = nullptr;
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(QKMemoryNew(sizeof(QKVisualEffect), effect));
    effect->kind = 17;
    effect->speed = 32;
    effect->image = 38;
    QKVisualEffectQueueAppend(effect);
}

TEST_F(StackModes, ACardChangeUnderAnOuterLockDropsTheQueuedEffectsAndSendsTheOpenMessages) {
    script(c2, "C2", {On("openCard")});
    QueueDissolve();
    // Held around the whole change, so the change runs inside a lock it did not take itself.
    QKScreenLock();
    ScriptDouble::calls.clear();
    EXPECT_TRUE(stack->setCard(c2, true, false));
    QKScreenUnlock();
    // Dropped means removed from the queue, not kept for the next card change.
    EXPECT_EQ(QKvisualeffectqueue, nullptr) << "no effect plays under an outer lock";
    EXPECT_EQ(stack->getEffectSnapshot(), nullptr) << "nor is a picture taken for one";
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C2.openCard"}));
}

TEST_F(StackModes, AQueuedEffectMakesTheCardChangeTakeThePictureItStartsFrom) {
    ASSERT_TRUE(stack->hasWindowHandle());
    QueueDissolve();
    // This display's waits answer an interruption: the effect stops at its first wait, and
    // the change reports it while the new card is current.
    EXPECT_FALSE(stack->setCard(c2, true, false));
    EXPECT_EQ(stack->getCurrentCard(), c2);
    EXPECT_EQ(QKvisualeffectqueue, nullptr);
    // The picture outlives the interrupted change; it stays with the stack until the pending
    // changes are applied below.
    EXPECT_NE(stack->getEffectSnapshot(), nullptr) << "the old card's picture";
    QKVisualEffectQueueClear();
    stack->applyPendingChanges();
    EXPECT_EQ(stack->getEffectSnapshot(), nullptr) << "freed with the pending changes";
}

TEST_F(StackModes, ACloseCardHandlerThatGoesElsewhereEndsTheChangeQuietly) {
    bool gone = false; // the handler's own go closes card 1 again
    // The outer change to card 2 sends closeCard, whose handler starts a change to card 3. That
    // inner change sends closeCard to card 1 again, and the flag keeps the handler from starting a
    // third change. The inner one completes, and the outer one then ends with true because the
    // script has already moved on.
    script(card, "C1", {Runs("closeCard", [&]() {
                            if (!gone) {
                                gone = true;
                                EXPECT_TRUE(stack->setCard(c3, true, false));
                            }
                            return uint32_t(kQKExecutionStatusNormal);
                        })});
    script(c2, "C2", {On("preOpenCard"), On("openCard")});
    script(c3, "C3", {On("openCard")});
    ScriptDouble::calls.clear();
    EXPECT_TRUE(stack->setCard(c2, true, false));
    EXPECT_EQ(stack->getCurrentCard(), c3);
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.closeCard", "C1.closeCard", "C3.openCard"}))
        << "card 2 gets no open message";
}

TEST_F(StackModes, AFailingPreOpenCardLeavesTheNewCardCurrentWithoutOpenCard) {
    script(c2, "C2", {On("preOpenCard", kQKExecutionStatusError), On("openCard")});
    ScriptDouble::calls.clear();
    // The change reports failure but is not undone: card 2 stays current, without its openCard
    // message.
    EXPECT_FALSE(stack->setCard(c2, true, false));
    EXPECT_EQ(stack->getCurrentCard(), c2);
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C2.preOpenCard"}));
}

TEST_F(StackModes, WithoutAWindowACardChangeSendsNothing) {
    stack->destroyWindow();
    script(card, "C1", {On("closeCard")});
    script(c2, "C2", {On("preOpenCard"), On("openCard")});
    ScriptDouble::calls.clear();
    EXPECT_TRUE(stack->setCard(c2, true, false));
    EXPECT_EQ(stack->getCurrentCard(), c2);
    // The open counts move from the old card to the new one as usual; only the messages depend on
    // the window.
    EXPECT_EQ(card->getOpenCount(), 0u);
    EXPECT_NE(c2->getOpenCount(), 0u);
    EXPECT_TRUE(ScriptDouble::calls.empty());
}

TEST_F(StackModes, APreOpenStackThatGoesToAnotherCardSkipsTheFirstCardsPreOpenCard) {
    // MakeChain left the stack open, and the open messages are sent only when a closed stack is
    // opened.
    stack->close();
    script(card, "C1", {Runs("preOpenStack",
                             [&]() {
                                 EXPECT_TRUE(stack->setCard(c2, true, false));
                                 return uint32_t(kQKExecutionStatusNormal);
                             }),
                        On("preOpenCard")});
    // The openStack handler is here to prove a negative: it would be logged if the message
    // followed the change to card 2.
    script(c2, "C2", {On("preOpenCard"), On("openStack"), On("openCard")});
    ScriptDouble::calls.clear();
    EXPECT_TRUE(stack->openInMode(stack->getRect(), 1, nullptr, 0));
    EXPECT_EQ(stack->getCurrentCard(), c2);
    EXPECT_NE(stack->getOpenCount(), 0u);
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.preOpenStack", "C2.preOpenCard", "C2.openCard"}))
        << "card 1 gets no preOpenCard, and the stack's open messages go to card 1 only";
}

TEST_F(StackModes, RemovingTheOnlyCardLeavesAFreshCard) {
    stack->removeCard(c2);
    stack->removeCard(c3);
    // removeCard only takes the card out of the stack; the caller still has to delete it.
    delete c2;
    delete c3;
    QKCard *only = stack->getCurrentCard();
    ASSERT_EQ(only, card);
    // Taking out the last card makes the stack create a new one at once, so it is never left
    // without a current card.
    stack->removeCard(card);
    QKCard *fresh = stack->getCurrentCard();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, card);
    EXPECT_EQ(stack->getCards(), fresh);
    EXPECT_EQ(fresh->next(), fresh) << "the only card";
    EXPECT_EQ(fresh->getParent(), stack);
    delete card;
    // The fixture must not keep a pointer to the deleted card.
    card = nullptr;
}

TEST_F(StackModes, SteppingNoCardsOrUnmarkedCardsChangesNothing) {
    stack->stepCards(0);
    EXPECT_EQ(stack->getCurrentCard(), card);
    // With the filter on and no card marked there is no target, so the step has to end without
    // moving or circling the ring forever.
    stack->setMarkedFilter();
    stack->stepCards(2);
    EXPECT_EQ(stack->getCurrentCard(), card) << "no card is marked";
    EXPECT_TRUE(stack->getStateBits(kQKStackStateMarkedFilter)) << "the filter comes back";
    c3->setMark(true);
    // Card 2 is next in the ring but unmarked, so a single step goes from card 1 to card 3.
    stack->stepCards(1);
    EXPECT_EQ(stack->getCurrentCard(), c3) << "the next marked card";
    stack->clearMarkedFilter();
    stack->stepCards(2);
    EXPECT_EQ(stack->getCurrentCard(), c2) << "round the ring: card 1, then card 2";
}

TEST_F(StackModes, TheTitleOfTheTopLevelModes) {
    // The rows with one card come last, because card 2 is deleted at the first of them and not
    // made again.
    struct Case {
        int32_t mode;
        bool one_card;
        const char *title;
    } cases[] = {
        {1, false, "S (2) *"},
        {2, false, "S (2)"},
        {1, true, "S *"},
        {2, true, "S"},
    };
    // Card 3 goes first, which leaves the two cards that the first rows need.
    stack->close();
    stack->removeCard(c3);
    delete c3;
    c3 = nullptr;
    for (const Case &c : cases) {
        stack->close();
        // Only the first row with one card gets in here; for the next one c2 is already null.
        if (c.one_card && c2 != nullptr) {
            stack->removeCard(c2);
            delete c2;
            c2 = nullptr;
        }
        stack->setCurrentCard(c2 != nullptr ? c2 : card);
        ASSERT_TRUE(stack->openInMode(stack->getRect(), c.mode, nullptr, 0));
        // Opening logs calls of its own. The title is not among what the test needs from them: it
        // is given to the window when the pending changes are applied.
        display.log.clear();
        stack->applyPendingChanges();
        EXPECT_EQ(display.log, (Calls{std::string("title ") + c.title})) << "mode " << c.mode;
        display.log.clear();
        stack->applyPendingChanges();
        EXPECT_TRUE(display.log.empty()) << "an unchanged title is not given again";
    }
}

TEST_F(StackModes, OpeningAnOpenStackInItsModeRaisesItWithoutMessages) {
    script(card, "C1", {On("preOpenStack"), On("openStack"), On("openCard")});
    ScriptDouble::calls.clear();
    display.log.clear();
    EXPECT_TRUE(stack->openInMode(stack->getRect(), 1, nullptr, 0));
    EXPECT_TRUE(ScriptDouble::calls.empty());
    // The open count stays at 1, so a single close still closes the stack.
    EXPECT_EQ(display.log, (Calls{"raise"}));
    EXPECT_EQ(stack->getOpenCount(), 1u);
}

TEST_F(StackModes, AModalOpenWithoutAUserInterfaceClosesTheStackAndFails) {
    stack->close();
    // Without the old window, the open would have to make a new one, which the missing user
    // interface rules out.
    stack->destroyWindow();
    QKnoui = true;
    script(card, "C1", {On("openStack"), On("closeStack")});
    ScriptDouble::calls.clear();
    // The rectangle is the monitor without its task bar: 900 - 40 gives the height of 860.
    EXPECT_FALSE(stack->openInMode(QKRectangle{0, 0, 1600, 860}, 5, nullptr, 0));
    EXPECT_EQ(stack->getOpenCount(), 0u);
    EXPECT_FALSE(stack->hasWindowHandle()) << "no window without a user interface";
    // The stack had already been told of its opening when the open failed, so the matching
    // closeStack is sent too.
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.openStack", "C1.closeStack"}));
    // The middle of the reference is 1600 / 2 = 800, less half the stack's width. The placement is
    // done although the open fails.
    EXPECT_EQ(stack->getRect().x, 800 - stack->getRect().width / 2) << "centred on the reference";
}

TEST_F(StackModes, APulldownThatDoesNotFitBelowItsButtonOpensAboveIt) {
    stack->close();
    stack->destroyWindow();
    stack->QKObject::setRect(QKRectangle{0, 0, 100, 200});
    // The button ends at 700 + 20 = 720, and a menu 200 high would reach 920, past the monitor's
    // 900. It goes above instead, at 700 - 200 = 500.
    QKRectangle button = {300, 700, 80, 20};
    EXPECT_TRUE(stack->openInMode(button, 7, nullptr, 0));
    EXPECT_EQ(stack->getRect().x, 300);
    EXPECT_EQ(stack->getRect().y, 500) << "above the button";
    stack->close();
    stack->destroyWindow();
    // Here the button ends at 120 and the menu at 320, so there is room below.
    EXPECT_TRUE(stack->openInMode(QKRectangle{300, 100, 80, 20}, 7, nullptr, 0));
    EXPECT_EQ(stack->getRect().y, 120) << "below it where it fits";
}

TEST_F(StackModes, ANewRectangleMovesTheWindowAndResizesTheCardWithResizeStack) {
    // The qualified call stores the starting rectangle without the stack's own setRect, which
    // would resize the card and send resizeStack. The card is then given the same size by hand.
    stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
    card->setSize(200, 120);
    script(card, "C1", {Runs("resizeStack", [&]() {
                            // The parameters are the new width and height followed by the old
                            // ones: 300, 200, 200, 120.
                            ids = ScriptDouble::last_parameters;
                            return uint32_t(kQKExecutionStatusNormal);
                        })});
    ScriptDouble::calls.clear();
    stack->setRect(QKRectangle{150, 90, 300, 200});
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.resizeStack"}));
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(std::stod(ids[0]), 300);
    EXPECT_EQ(std::stod(ids[1]), 200);
    EXPECT_EQ(std::stod(ids[2]), 200) << "the old width";
    EXPECT_EQ(std::stod(ids[3]), 120);
    EXPECT_EQ(card->getRect().width, 300);
    EXPECT_EQ(card->getRect().height, 200);
    QKRectangle window = {0, 0, 0, 0};
    stack->getWindowRect(window);
    EXPECT_EQ(window.x, 150) << "the window follows";
    EXPECT_EQ(window.width, 300);
    ScriptDouble::calls.clear();
    // Only the position differs from the last rectangle, 300 x 200 being unchanged, and
    // resizeStack depends on the size.
    stack->setRect(QKRectangle{10, 10, 300, 200});
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "a move alone resizes nothing";
}

TEST_F(StackModes, AStackClosedFromItsOwnCloseStackHandlerClosesOnce) {
    script(card, "C1", {On("closeCard"), Runs("closeStack", [&]() {
                            // A close inside the running close sends no second closeStack and
                            // hides nothing again, so the handler does not recurse.
                            stack->close();
                            return uint32_t(kQKExecutionStatusNormal);
                        })});
    ScriptDouble::calls.clear();
    display.log.clear();
    stack->close();
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.closeCard", "C1.closeStack"}));
    EXPECT_EQ(stack->getOpenCount(), 0u);
    EXPECT_EQ(display.log, (Calls{"hide"}));
    // The state must be off again after the close, or a later close would look like one still
    // running.
    EXPECT_FALSE(stack->getStateBits(kQKStackStateClosing));
    EXPECT_EQ(card->getOpenCount(), 0u);
}

TEST_F(StackModes, IconifyingCountsTheStackAndTellsItsCard) {
    script(card, "C1", {On("iconifyStack"), On("uniconifyStack")});
    // Compared with the count before, so icons left by anything else do not matter.
    uint32_t before = QKiconicstackcount;
    ScriptDouble::calls.clear();
    // Both calls are doubled: the second iconify and the second uniconify must neither change the
    // count again nor send another message.
    stack->iconify();
    stack->iconify();
    EXPECT_EQ(stack->getMode(), 12u);
    EXPECT_EQ(QKiconicstackcount, before + 1);
    EXPECT_EQ(stack->getOpenWindow(), nullptr) << "no window while iconic";
    stack->uniconify();
    stack->uniconify();
    EXPECT_EQ(QKiconicstackcount, before);
    // The mode the stack had before it was iconified comes back.
    EXPECT_EQ(stack->getMode(), 1u);
    EXPECT_NE(stack->getOpenWindow(), nullptr);
    // The title is marked to be given to the window again after the return from the icon.
    EXPECT_TRUE(stack->getStateBits(kQKStackStateTitleChanged));
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.iconifyStack", "C1.uniconifyStack"}));
}

// Another main stack with one card, open in mode 1 (with its window).
QKStack *OpenMainStack(const char *name, QKCard *&r_card) {
    QKStack *other = new QKStack;
    other->assignNameFromCString(name);
    QKdispatcher->appendStack(other);
    r_card = new QKCard;
    // The card is called after the stack with a C added, so for "T" its messages are logged under
    // "TC".
    r_card->assignNameFromCString((std::string(name) + "C").c_str());
    other->addCard(r_card);
    other->openInMode(other->getRect(), 1, nullptr, 0);
    return other;
}

TEST_F(StackModes, TakingAnotherStacksWindowMovesTheWindowItsModeAndItsOwnedStacks) {
    QKCard *tc = nullptr;
    QKStack *other = OpenMainStack("T", tc);
    ASSERT_TRUE(other->hasWindowHandle());
    QKWindowRef window = other->getWindow();
    // Kept apart from the stack, so the window can still be looked up by id after it has changed
    // hands.
    uintptr_t id = stack_window_test::Id(window);
    QKStack *owned = new QKStack;
    owned->assignNameFromCString("Owned");
    QKdispatcher->appendStack(owned);
    owned->setOwner(other);
    script(tc, "TC", {On("closeCard"), On("closeStack")});
    // Rectangle and decorations get values that the taking stack does not have, which shows below
    // that they moved with the window.
    other->QKObject::setRect(QKRectangle{40, 50, 320, 240});
    other->decorations = 7;
    // The taking stack is closed first, so the only close messages logged afterwards are those of
    // the other stack.
    stack->close();
    ScriptDouble::calls.clear();
    EXPECT_TRUE(stack->takeWindow(other));
    EXPECT_EQ(ScriptDouble::calls, (Calls{"TC.closeCard", "TC.closeStack"}));
    EXPECT_EQ(stack->getWindow(), window) << "the same window, not a new one";
    EXPECT_FALSE(other->hasWindowHandle());
    EXPECT_EQ(QKStackFindByWindowId(id), stack) << "the window's events reach the new stack";
    // The recorder still has its record of the id, so the window was handed over and not destroyed
    // and made again.
    EXPECT_EQ(stack_window_test::TheRecorder().records.count(id), 1u) << "not destroyed";
    EXPECT_EQ(other->getMode(), 0u);
    EXPECT_EQ(stack->getRect().x, 40);
    EXPECT_EQ(stack->getRect().width, 320);
    EXPECT_EQ(stack->decorations, 7);
    EXPECT_EQ(owned->getOwner(), stack);
    other->close();
    // Taken off the dispatcher's list before it is deleted, so the list keeps no dangling entry.
    QKdispatcher->removeStack(owned);
    delete owned;
}

TEST_F(StackModes, AFailingCloseMessageKeepsTheWindowWhereItIs) {
    QKCard *tc = nullptr;
    QKStack *other = OpenMainStack("T", tc);
    QKWindowRef window = other->getWindow();
    QKWindowRef own = stack->getWindow();
    script(tc, "TC", {On("closeCard"), On("closeStack", kQKExecutionStatusError)});
    // The close messages are sent before anything is moved. When one fails, both stacks keep their
    // own windows and the other stack keeps its mode.
    EXPECT_FALSE(stack->takeWindow(other));
    EXPECT_EQ(other->getWindow(), window);
    EXPECT_EQ(stack->getWindow(), own);
    EXPECT_EQ(other->getMode(), 1u);
    other->close();
}

TEST_F(StackModes, RecreatingTheWindowHidesItMakesANewOneInTheStylesModeAndShowsIt) {
    uintptr_t before = stack_window_test::Id(stack->getWindow());
    // Gives the window its title first; without that, the later check for no shown title would
    // prove nothing.
    stack->applyPendingChanges();
    ASSERT_NE(stack->getShownTitle(), nullptr);
    stack->setFlag(true, 3); // style code 3: mode 5
    // Set by hand so that the check for false below shows that recreating the window clears it.
    stack->fontsStale = true;
    display.log.clear();
    stack_window_test::TheRecorder().calls.clear();
    stack->recreateWindow();
    ASSERT_TRUE(stack->hasWindowHandle());
    EXPECT_NE(stack_window_test::Id(stack->getWindow()), before);
    EXPECT_TRUE(stack_window_test::TheRecorder().called("destroy"));
    EXPECT_EQ(stack->getMode(), 5u);
    // The old window is hidden before it is destroyed, and the new one is shown at the end.
    EXPECT_EQ(display.log, (Calls{"hide", "show"}));
    EXPECT_EQ(stack->getShownTitle(), nullptr) << "the title is given to the new window again";
    EXPECT_TRUE(stack->getStateBits(kQKStackStateTitleChanged));
    EXPECT_FALSE(stack->fontsStale);
    // 7 is 1 + 2 + 4, so this clears both bits of the style code 3 set above.
    stack->setFlag(false, 7);
    stack->destroyWindow();
    display.log.clear();
    stack->recreateWindow();
    EXPECT_TRUE(display.log.empty()) << "nothing without a window";
    EXPECT_FALSE(stack->hasWindowHandle());
}

TEST_F(StackModes, ClosingForgetsTheStackAsClickAndAudioStack) {
    // Both globals are plain pointers to a stack; one that closes must not stay behind in them.
    QKclickstack = stack;
    QKaudioclipnotifystack = stack;
    stack->close();
    EXPECT_EQ(QKclickstack, nullptr);
    EXPECT_EQ(QKaudioclipnotifystack, nullptr);
}

TEST_F(StackModes, TheModalLoopRunsAPendingRedrawBeforeItWaits) {
    stack->close();
    std::vector<std::string> &log = display.log;
    // The handlers are lambdas without captures, which cannot reach a local variable but can use a
    // static one.
    static std::vector<std::string> *s_log;
    s_log = &log;
    const QKDeferredActionHandlers handlers = {[]() {}, []() { s_log->push_back("update"); }};
    QKDeferredActionsSetHandlers(&handlers);
    script(card, "C1", {Runs("openStack", []() {
                            // Asks for the update from inside the open, so it is already pending
                            // when the modal loop starts.
                            QKdeferredactions |= kQKDeferredStackUpdate;
                            return uint32_t(kQKExecutionStatusNormal);
                        })});
    log.clear();
    // Returns because the display's wait answers an abort; with a real wait the loop would go on.
    EXPECT_TRUE(stack->openInMode(QKRectangle{0, 0, 1600, 860}, 5, nullptr, 0));
    // Taken out before the assertions, because the handler writes to the log of this test's
    // display and must not be called after it.
    QKDeferredActionsSetHandlers(nullptr);
    ASSERT_GE(log.size(), 2u);
    // Only the last two entries count; what the open itself logged comes before them.
    EXPECT_EQ(Calls(log.end() - 2, log.end()), (Calls{"update", "wait"}));
    EXPECT_EQ(stack->getMode(), 0u) << "a modal open leaves its mode when it returns";
}

// The situation of a main stack and its substack, and whether the main stack should then be on the
// list. The name becomes the suffix of the test's name.
struct DestroyCase {
    const char *name;
    bool destroy_stack, open, substack_open, transient;
    bool listed;
};

class CheckDestroy : public StackModes, public ::testing::WithParamInterface<DestroyCase> {};

// The engine's list of stacks to destroy, for one test.
struct PendingDestroys {
    // Puts an empty list in place of the engine's and restores the old pointer in the destructor,
    // so that also happens when an assertion leaves the test early.
    PendingDestroys() : saved(QKstackstodestroy) { QKstackstodestroy = &list; }
    ~PendingDestroys() { QKstackstodestroy = saved; }
    QKStackList list;
    QKStackList *saved;
};

TEST_P(CheckDestroy, AClosedStackWithDestroyStackWaitsToBeDestroyed) {
    const DestroyCase &c = GetParam();
    PendingDestroys pending;
    QKCard *tc = nullptr;
    QKStack *other = OpenMainStack("T", tc);
    QKStack *sub = new QKStack;
    sub->assignNameFromCString("Sub");
    other->addSubstack(sub);
    sub->addCard(new QKCard);
    other->setFlag(c.destroy_stack, kQKStackFlagDestroyStack);
    if (!c.open)
        other->close();
    if (c.substack_open)
        sub->openInMode(sub->getRect(), 3, nullptr, 0);
    if (c.transient)
        QKdispatcher->appendTransientStack(sub);
    // Asked of the substack, but the decision is about the main stack it belongs to: that one
    // needs the destroy flag, must be closed with no open substack, and the substack must not be
    // transient.
    sub->checkDestroy();
    EXPECT_EQ(QKstackstodestroy->contains(other), c.listed);
    EXPECT_FALSE(QKstackstodestroy->contains(sub)) << "the main stack is the one destroyed";
    // Both stacks are still used below, so the list gives up its entry first.
    QKstackstodestroy->remove(other);
    if (c.transient)
        QKdispatcher->removeTransientStack(sub);
    // Run in each case, also where the stack is closed already.
    sub->close();
    other->close();
}

// The first case meets all the conditions. Each of the others changes exactly one of them, so a
// failure points to the condition that is not checked.
INSTANTIATE_TEST_SUITE_P(Cases, CheckDestroy,
                         ::testing::Values(DestroyCase{"Listed", true, false, false, false, true},
                                           DestroyCase{"WithoutDestroyStack", false, false, false, false, false},
                                           DestroyCase{"StillOpen", true, true, false, false, false},
                                           DestroyCase{"SubstackOpen", true, false, true, false, false},
                                           DestroyCase{"Transient", true, false, false, true, false}),
                         [](const ::testing::TestParamInfo<DestroyCase> &info) { return info.param.name; });

TEST_F(StackModes, TheFirstMainStackIsNeverDestroyed) {
    PendingDestroys pending;
    // The flag is set and the stack is closed, the same conditions that put the other stack on the
    // list above.
    stack->setFlag(true, kQKStackFlagDestroyStack);
    stack->close();
    stack->checkDestroy();
    EXPECT_FALSE(QKstackstodestroy->contains(stack));
}

TEST_F(StackModes, AShapeMaskIsKeptAndAShapeSettingWithoutItsImageDropsIt) {
    auto shape = []() {
        QKStackWindowShape *s = nullptr;
        EXPECT_TRUE(QKMemoryNew(sizeof(QKStackWindowShape), s));
        s->width = s->height = 4;
        return s;
    };
    QKStackWindowShape *first = shape();
    // The stack keeps the very pointer it is given, not a copy, and owns it from here on; the test
    // does not free it.
    stack->setWindowShapeMask(first);
    EXPECT_EQ(stack->getWindowShape(), first);
    // A setting of 0 means that no image is named, so loading leaves a mask that was set directly
    // alone.
    stack->windowShape = 0;
    stack->loadWindowShape();
    EXPECT_EQ(stack->getWindowShape(), first) << "nothing while the setting is 0";
    // A setting that names a missing image is different from 0: the old mask is dropped, not kept.
    stack->windowShape = 1234;
    stack->loadWindowShape();
    EXPECT_EQ(stack->getWindowShape(), nullptr) << "no image of that id: no mask";
}

TEST_F(StackModes, GoingThroughTheRecentCardsChangesCardsWithMessagesAndOpensAClosedStack) {
    QKRecentCardList recent;
    QKRecentCardList *saved = QKrecentcards;
    // The list is local to this test, so the global has to be pointed back at the saved one before
    // the test ends.
    QKrecentcards = &recent;
    // Added with the current card last, so that one step through the history leads to card 2.
    recent.addCard(c2);
    recent.addCard(card);
    script(card, "C1", {On("closeCard"), On("openStack")});
    script(c2, "C2", {On("openCard"), On("openStack")});
    ScriptDouble::calls.clear();
    recent.goRelative(1);
    EXPECT_EQ(stack->getCurrentCard(), c2);
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.closeCard", "C2.openCard"})) << "an open stack only changes cards";
    EXPECT_EQ(recent.getCount(), 2u) << "the history is not added to";
    stack->close();
    ScriptDouble::calls.clear();
    // The history has two entries, so the second step of 1 comes round to card 1 again.
    recent.goRelative(1);
    EXPECT_EQ(stack->getCurrentCard(), card);
    EXPECT_EQ(stack->getOpenCount(), 1u);
    EXPECT_EQ(ScriptDouble::calls, (Calls{"C1.openStack"})) << "a closed stack opens on the card";
    EXPECT_EQ(QKdefaultstack, stack);
    QKrecentcards = saved;
}

TEST_F(StackModes, ThePromptOwnerIsTheDefaultStacksOpenWindow) {
    ASSERT_EQ(QKplatformengine.default_stack_window, QKStackGetDefaultStackWindowId) << "installed for the platform";
    // The function looks at the default stack at each call, so the changes of state below show up
    // without installing it again. 0 stands for no window.
    QKdefaultstack = stack;
    EXPECT_EQ(QKplatformengine.default_stack_window(), stack_window_test::Id(stack->getWindow()));
    EXPECT_NE(QKplatformengine.default_stack_window(), 0u);
    stack->iconify();
    EXPECT_EQ(QKplatformengine.default_stack_window(), 0u) << "not while iconic";
    stack->uniconify();
    stack->close();
    EXPECT_EQ(QKplatformengine.default_stack_window(), 0u) << "not while closed";
    // Having no default stack at all must be handled too.
    QKdefaultstack = nullptr;
    EXPECT_EQ(QKplatformengine.default_stack_window(), 0u);
}

TEST_F(StackModes, NoOpenMessageFollowsAQuit) {
    struct Case {
        const char *quits_in;
        Calls calls;
    } cases[] = {
        {"preOpenStack", {"C1.preOpenStack"}},
        {"preOpenCard", {"C1.preOpenStack", "C1.preOpenCard"}},
        {"openStack", {"C1.preOpenStack", "C1.preOpenCard", "C1.openStack"}},
    };
    for (const Case &c : cases) {
        stack->close();
        std::vector<DoubleHandler> handlers;
        // All four messages get a handler, and the one named by the case also sets the quit flag.
        // The log therefore shows both where the quit came and that nothing followed it.
        for (const char *name : {"preOpenStack", "preOpenCard", "openStack", "openCard"})
            handlers.push_back(std::string(name) == c.quits_in ? Runs(name, []() {
                QKquitflag = 1;
                return uint32_t(kQKExecutionStatusNormal);
            })
                                                                : On(name));
        script(card, "C1", handlers);
        ScriptDouble::calls.clear();
        // A quit is not a failure: the handler's status is normal and the open still returns true.
        EXPECT_TRUE(stack->openInMode(stack->getRect(), 1, nullptr, 0)) << c.quits_in;
        // Cleared before the next round, whose close and open would otherwise run under the quit.
        QKquitflag = 0;
        EXPECT_EQ(ScriptDouble::calls, c.calls) << c.quits_in;
        // The opening state is taken off even when the messages are cut short.
        EXPECT_FALSE(stack->getStateBits(kQKStackStateOpening));
    }
}

TEST_F(StackModes, DeletingAnOpenStackClosesItWithItsMessagesAndAPastedStackOpens) {
    QKCard *tc = nullptr;
    QKStack *other = OpenMainStack("T", tc);
    ASSERT_TRUE(other->hasWindowHandle());
    script(tc, "TC", {On("closeCard"), On("closeStack"), On("deleteStack")});
    ScriptDouble::calls.clear();
    // Closes the stack, sends deleteStack last and destroys the window, but the object remains;
    // the test deletes it below.
    EXPECT_TRUE(other->deleteObject());
    EXPECT_EQ(ScriptDouble::calls, (Calls{"TC.closeCard", "TC.closeStack", "TC.deleteStack"}));
    EXPECT_EQ(other->getOpenCount(), 0u);
    EXPECT_FALSE(other->hasWindowHandle()) << "a deleted stack's window goes";
    delete other;

    QKStack *pasted = new QKStack;
    pasted->assignNameFromCString("P");
    QKCard *pc = new QKCard;
    pc->assignNameFromCString("PC");
    pasted->addCard(pc);
    script(pc, "PC", {On("preOpenStack"), On("openStack")});
    ScriptDouble::calls.clear();
    // The new stack was never opened, so the paste itself has to open it and make its window.
    pasted->paste();
    EXPECT_EQ(ScriptDouble::calls, (Calls{"PC.preOpenStack", "PC.openStack"}));
    EXPECT_EQ(pasted->getMode(), 1u) << "the default mode";
    EXPECT_TRUE(pasted->hasWindowHandle());
    pasted->close();
    // Closing only hides the window, so it is destroyed separately.
    pasted->destroyWindow();
}

TEST_F(StackModes, ReopeningInAnotherModeClosesWithMessagesLocked) {
    // Going from mode 1 to 2 sends nothing at all, while going from 1 to 3 sends the open
    // messages. In neither case are the close messages of the old mode sent.
    struct Case {
        int32_t mode;
        Calls calls;
    } cases[] = {
        {2, {}},
        {3, {"C1.preOpenStack", "C1.openStack"}},
    };
    for (const Case &c : cases) {
        stack->close();
        ASSERT_TRUE(stack->openInMode(stack->getRect(), 1, nullptr, 0));
        script(card, "C1", {On("closeCard"), On("closeStack"), On("preOpenStack"), On("openStack")});
        ScriptDouble::calls.clear();
        // Starts unlocked, so the check at the end shows that the lock taken for the close was
        // undone.
        QKlockmessages = false;
        EXPECT_TRUE(stack->openInMode(stack->getRect(), c.mode, nullptr, 0));
        EXPECT_EQ(ScriptDouble::calls, c.calls) << "mode " << c.mode;
        EXPECT_EQ(stack->getMode(), uint32_t(c.mode));
        EXPECT_FALSE(QKlockmessages) << "put back after the open";
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// The images of the window: the stack's icon and its shape.

namespace {

// A 16 x 16 GIF image on a card that is not open: its open count is the stack's doing.
QKImage *ImageOn(QKStack *stack, QKCard *on) {
    QKImage *image = new QKImage;
    image->setId(stack->newId());
    // The image belongs to the card but is also in the stack's list of controls. It joins that
    // list before the card gets its entry for it.
    image->setParent(on);
    stack->appendControl(image);
    on->addControl(image);
    image->QKObject::setRect({0, 0, 16, 16});
    EXPECT_TRUE(image->setResidentData(kQKBuiltinIconDataRadioOn, sizeof kQKBuiltinIconDataRadioOn));
    return image;
}

} // namespace

TEST_F(StackModes, TheIconImageIsInUseWhileTheStackIsOpen) {
    // Closes as often as the open count asks, so the test starts from a fully closed stack.
    while (stack->getOpenCount() != 0)
        stack->close();
    // Card 2 is not the current card, so opening the stack does not open the image by way of its
    // card. A count of 1 below can only come from the icon.
    QKImage *image = ImageOn(stack, c2);
    ASSERT_EQ(image->getOpenCount(), 0u);
    stack->icon = image->getId();
    stack->open();
    ASSERT_NE(stack->getOpenCount(), 0u);
    EXPECT_EQ(image->getOpenCount(), 1u);
    // Opening again (raising) takes no second use.
    stack->open();
    EXPECT_EQ(image->getOpenCount(), 1u);
    stack->close();
    EXPECT_EQ(image->getOpenCount(), 0u);
    // An icon deleted while the stack is open is not closed again at the stack's close.
    stack->open();
    // The image leaves the card and the stack's list before it is deleted. The close that follows
    // must then do without it, since closing it would touch freed memory.
    c2->removeControl(image);
    stack->removeControl(image);
    delete image;
    stack->close();
    stack->icon = 0;
}

// The mask is the image's alpha at its size; the image is opened for it (alwaysBuffer set)
// and closed again.
TEST_F(StackModes, AWindowShapeImageGivesItsAlphaAsTheMask) {
    QKImage *image = ImageOn(stack, c2);
    stack->windowShape = image->getId();
    // Finds the image by the id in the setting and builds the mask from it.
    stack->loadWindowShape();
    const QKStackWindowShape *shape = stack->getWindowShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->width, 16u);
    EXPECT_EQ(shape->height, 16u);
    EXPECT_EQ(shape->flags & kQKWindowShapeRegion, 0u);
    // A row may be longer than the image is wide, so the mask is indexed by stride and not by
    // width.
    ASSERT_GE(shape->stride, 16u);
    // The corner of the round icon is transparent and its middle, at column 8 of row 8, is opaque.
    EXPECT_EQ(shape->mask[0], 0);
    EXPECT_EQ(shape->mask[8 * shape->stride + 8], 0xFF);
    EXPECT_TRUE(image->getFlag(kQKImageFlagAlwaysBuffer));
    EXPECT_EQ(image->getOpenCount(), 0u);
    // Every mask byte is the bitmap's alpha.
    QKImageBitmap *bitmap = nullptr;
    // Loading the shape closed the image again, so it is opened here for its bitmap to be locked.
    image->open();
    ASSERT_TRUE(image->lockBitmap(bitmap, false));
    // Counts the differing bytes, which gives one expectation for all 256 pixels. The bitmap's
    // stride is in bytes and its pixels are 32 bits wide, hence the division by 4; the alpha is
    // the top byte, hence the shift by 24.
    uint32_t differ = 0;
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 16; x++)
            differ += shape->mask[y * shape->stride + x] != (bitmap->pixels[y * (bitmap->stride / 4) + x] >> 24);
    // The lock is given back before the image is closed.
    image->unlockBitmap(bitmap);
    image->close();
    EXPECT_EQ(differ, 0u);
    // Clears the setting and the mask made from it, so the stack goes into TearDown without a
    // shape.
    stack->windowShape = 0;
    stack->setWindowShape(nullptr);
}
