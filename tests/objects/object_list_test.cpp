// The open-stack list, the recent and pushed cards over stacks built in the test; windows
// through a recording enabler.
#include "engine_world.h"

#include <string>
#include <utility>
#include <vector>

#include "objects/object_events.h"
#include "objects/object_list.h"
#include "stacks/group.h"
#include "runtime/screen_lock.h"
#include "runtime/display.h"
#include "script/execution_context.h"

namespace {

// Checks the global lists that order open stacks and remember cards. Stacks opened in numbered
// modes enter QKstacks, which ranks them by mode, enables and disables their windows, and looks up
// accelerators and mnemonics; the tests read the result as a front-first string of names. The
// derived fixture below fills QKrecentcards, a ring of 32 visits with a current entry and a start,
// and QKpushedcards, a stack of cards to return to. These lists and the globals beside them are
// shared state, so tests set what they depend on and reset several of them when done.
class ObjectLists : public EngineWorld {
protected:
    void TearDown() override {
        // Removed first, so that closing stacks in the base TearDown records no calls.
        QKStackSetWindowEnabler(nullptr);
        EngineWorld::TearDown();
    }
    // A main stack opened in the mode. A modal or sheet stack opens as a dialog and then
    // takes its mode: its loop, which would close it here, is not what these tests are for.
    QKStack *opened(const char *name, int32_t mode) {
        QKStack *stack = mainStack(name, "");
        bool modal = mode == 5 || mode == 6;
        // Mode 3 stands in for 5 and 6 here; the other modes are passed on as they are.
        stack->openInMode(stack->getRect(), modal ? 3 : mode, nullptr, 0);
        if (modal) {
            stack->setOpenMode(mode);
            // The stack took its place in the list while its mode was still 3, so it has to be
            // placed again under the new one.
            QKstacks->top(stack);
        }
        return stack;
    }
    // The open stacks' names, front first.
    static std::string order() {
        std::string out;
        // Positions count from 1 and the walk ends at the first null. getNth also answers null for
        // a transient stack, so a list with one would be cut short there.
        for (uint32_t n = 1; QKstacks->getNth(n) != nullptr; n++)
            out += (out.empty() ? "" : ",") + WorldText(QKstacks->getNth(n)->getName());
        return out;
    }
    // A function static outlives the single test, so tests that record clear it before they start.
    static std::vector<std::pair<std::string, bool>> &enables() {
        static std::vector<std::pair<std::string, bool>> s_calls;
        return s_calls;
    }
    // Static because the enabler is installed as a plain function, with no fixture to go with it.
    static void Record(QKStack *stack, bool enable) { enables().emplace_back(WorldText(stack->getName()), enable); }
};

TEST_F(ObjectLists, ToppingKeepsAPaletteInFrontOnlyWhilePalettesAreRaised) {
    // The palette is opened first in both passes, so plain newest-first order would put the
    // document in front. Raising holds the palette there and gives "P,A"; without it the result is
    // "B,Q".
    for (bool raise : {true, false}) {
        QKraisepalettes = raise;
        QKStack *palette = opened(raise ? "P" : "Q", 4);
        QKStack *document = opened(raise ? "A" : "B", 1);
        EXPECT_EQ(raise ? "P,A" : "B,Q", order()) << raise;
        // The document has mode 1 and the palette 4, so QKtopstack is the document even while the
        // palette is in front of it.
        EXPECT_EQ(document, QKtopstack) << "the lowest mode present";
        palette->close();
        document->close();
        EXPECT_TRUE(QKstacks->isEmpty());
        EXPECT_EQ(nullptr, QKtopstack);
    }
}

TEST_F(ObjectLists, ModalRanksAboveSheetAndTheTopLockStopsMoves) {
    QKStack *modal = opened("M", 5);
    QKStack *sheet = opened("S", 6);
    EXPECT_EQ("M,S", order()) << "a sheet does not go in front of a modal stack";
    QKstacks->top(modal);
    EXPECT_EQ("M,S", order());
    // Mode 1 ranks below both dialogs: the new stack lands behind them, yet becomes the top stack.
    QKStack *document = opened("D", 1);
    EXPECT_EQ("M,S,D", order());
    EXPECT_EQ(document, QKtopstack);
    // While the lock is on, opening adds a stack at the back. Releasing it moves nothing by
    // itself; the explicit top() call below brings E past D, but not past the dialogs.
    QKstacks->setTopLock(true);
    QKStack *other = opened("E", 1);
    EXPECT_EQ("M,S,D,E", order()) << "appended, not moved";
    QKstacks->setTopLock(false);
    QKstacks->top(other);
    EXPECT_EQ("M,S,E,D", order());
    EXPECT_EQ(other, QKtopstack);
    EXPECT_EQ(document, QKstacks->getNext(other));
    EXPECT_EQ(nullptr, QKstacks->getNext(document)) << "the back";
    // A stack that is not in the list gives null too, so null alone does not prove that a stack is
    // the last one.
    EXPECT_EQ(nullptr, QKstacks->getNext(mainStack("Closed", "")));
    (void)sheet;
}

TEST_F(ObjectLists, RaisingPalettesBringsVisibleFloatingStacksForwardInTheirOrder) {
    QKraisepalettes = false; // each opened stack goes to the front
    QKStack *a = opened("A", 1);
    opened("P1", 4);
    opened("B", 1);
    opened("P2", 4);
    // Hidden after opening, so it keeps its place in the list but is left out when palettes are
    // raised.
    opened("P3", 7)->setFlag(false, kQKObjectFlagVisible);
    EXPECT_EQ("P3,P2,B,P1,A", order());
    EXPECT_EQ(nullptr, QKstacks->raisePalettes(nullptr));
    EXPECT_EQ("P3,P2,B,P1,A", order()) << "nothing moves while palettes are not raised";
    QKraisepalettes = true;
    // Mode 5 goes in front of P2 with mode 4 but stays behind P3 with mode 7, although P3 is
    // hidden.
    QKStack *modal = opened("C", 5);
    EXPECT_EQ("P3,C,P2,B,P1,A", order()) << "behind the floating stack that ranks above it";
    QKstacks->raisePalettes(modal);
    EXPECT_EQ("P3,C,P2,B,P1,A", order()) << "activating a floating stack raises nothing";
    // Activating an ordinary stack takes the visible floating ones, C, P2 and P1, to the front in
    // the order they already had. The rest, P3, B and A, follow in theirs.
    QKstacks->raisePalettes(a);
    EXPECT_EQ("C,P2,P1,P3,B,A", order()) << "the hidden one stays behind";
}

TEST_F(ObjectLists, AModalStackDisablesTheStacksBehindItUntilTheNextRestackAfterItCloses) {
    QKStackSetWindowEnabler(Record);
    enables().clear();
    QKStack *a = opened("A", 1);
    QKStack *b = opened("B", 1);
    QKStack *modal = opened("M", 5);
    // Works from front to back: M stays enabled, then B and A behind it are disabled in that
    // order.
    QKstacks->restackWindows(nullptr, false);
    using Calls = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ((Calls{{"B", false}, {"A", false}}), enables());
    // The flag remembers that the stack is disabled. The next restack compares against it, which
    // is why an unchanged order makes no second call.
    EXPECT_NE(0u, b->getFlags2() & kQKStackFlag2Restack);
    EXPECT_EQ(0u, modal->getFlags2() & kQKStackFlag2Restack) << "the front stack stays enabled";
    enables().clear();
    QKstacks->restackWindows(nullptr, false);
    EXPECT_TRUE(enables().empty()) << "no change, no call";
    modal->close();
    EXPECT_TRUE(enables().empty()) << "re-enabled at the next restack, not at the close";
    QKstacks->restackWindows(nullptr, false);
    EXPECT_EQ((Calls{{"B", true}, {"A", true}}), enables());
    // Cleared again on enabling, so a later modal stack can disable this one anew.
    EXPECT_EQ(0u, a->getFlags2() & kQKStackFlag2Restack);
}

TEST_F(ObjectLists, ASheetDisablesOnlyItsOwnerChain) {
    QKStackSetWindowEnabler(Record);
    enables().clear();
    QKStack *owner = opened("O", 1);
    QKStack *other = opened("X", 1);
    QKStack *sheet = mainStack("S", "");
    // The owner link decides whom the sheet blocks: O is disabled, while X, which is open as well
    // but not in the chain, gets no call.
    sheet->setOwner(owner);
    sheet->openInMode(sheet->getRect(), 3, nullptr, 0); // a sheet without its loop
    sheet->setOpenMode(6);
    // Unlike a modal stack, which disables both stacks behind it in the test before, the sheet
    // yields a single call.
    QKstacks->restackWindows(nullptr, false);
    using Calls = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ((Calls{{"O", false}}), enables());
    enables().clear();
    QKstacks->restackWindows(sheet->getWindow(), true);
    EXPECT_TRUE(enables().empty()) << "a skipped stack with no window is no window's stack";
    (void)other;
}

TEST_F(ObjectLists, AcceleratorsMatchWithShiftOnlyForLettersAndKeysWithoutCharacters) {
    QKStack *stack = opened("A", 1);
    QKStack *closed = mainStack("Closed", "");
    // Entries are tied to an object by pointer, so a card and two stacks can play the buttons
    // here.
    QKObject *upper = stack->getCurrentCard(), *plain = stack, *digit = closed;
    // Two entries share the letter 'a' and differ in Shift alone, so a match that ignored Shift
    // for letters would not tell them apart.
    QKstacks->addAccelerator(upper, stack, 'a', kQKModifierControl | kQKModifierShift);
    QKstacks->addAccelerator(plain, stack, 'a', kQKModifierControl);
    QKstacks->addAccelerator(digit, closed, '1', kQKModifierControl);
    QKstacks->addAccelerator(plain, stack, '2', kQKModifierControl);
    QKstacks->addAccelerator(plain, stack, 0xFFBE, kQKModifierControl | kQKModifierShift); // F1
    // QKmodifierstate is both input and output: `modifiers` goes in before the key, and `left` is
    // what must remain. A match drops modifiers that played no part in it, such as the 0x80 bit or
    // Shift with '2'; a key without a match leaves the state as it was.
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        bool handled;
        uint16_t left; // the modifier state afterwards
    } cases[] = {
        {'A', kQKModifierControl | kQKModifierShift, true, kQKModifierControl | kQKModifierShift},
        {'a', kQKModifierControl, true, kQKModifierControl},
        {'a', kQKModifierControl | kQKModifierShift | 0x80, true, kQKModifierControl | kQKModifierShift},
        {'a', kQKModifierAlt, false, kQKModifierAlt},
        {'2', kQKModifierControl | kQKModifierShift, true, kQKModifierControl}, // Shift ignored
        {'1', kQKModifierControl, false, kQKModifierControl},                   // its stack is closed
        {0xFFBE, kQKModifierControl, false, kQKModifierControl},
        {0xFFBE, kQKModifierControl | kQKModifierShift, true, kQKModifierControl | kQKModifierShift},
        {0x1000041, kQKModifierControl, false, kQKModifierControl}, // lowered to 0x1000061, no entry
    };
    for (const Case &c : cases) {
        QKmodifierstate = c.modifiers;
        EXPECT_EQ(c.handled, QKstacks->handleAcceleratorKey(c.key)) << std::hex << c.key << " " << c.modifiers;
        EXPECT_EQ(c.left, QKmodifierstate) << std::hex << c.key << " " << c.modifiers;
    }
    // Five entries exist and three belong to this object: 'a', '2' and the function key. The
    // change hits the first of them, so Control with 'a' is gone and Alt with '9' takes its place.
    QKstacks->changeAccelerator(plain, '9', kQKModifierAlt);
    QKmodifierstate = kQKModifierControl;
    EXPECT_FALSE(QKstacks->handleAcceleratorKey('a')) << "the first entry of the button changed";
    QKmodifierstate = kQKModifierAlt;
    EXPECT_TRUE(QKstacks->handleAcceleratorKey('9'));
    // Takes away the three entries of this object at once and leaves those of the card and the
    // closed stack: 5 - 3 = 2.
    QKstacks->removeAccelerator(plain, nullptr);
    EXPECT_EQ(2u, QKstacks->getAcceleratorCount());
    stack->close();
    // The card's entry for this key is still in the table; it no longer matches because its stack
    // is closed.
    QKmodifierstate = kQKModifierControl | kQKModifierShift;
    EXPECT_FALSE(QKstacks->handleAcceleratorKey('a')) << "no stack open";
    QKmodifierstate = 0;
}

TEST_F(ObjectLists, TheMenuBarHearsMouseDownBeforeItsButtonsAcceleratorIsTaken) {
    QKStack *stack = opened("M", 1);
    // Builds a group with the given script. The groups are all appended to the stack's own
    // controls, and the nesting Bar, Item, Inner lies in the parent passed in.
    auto group = [&](QKObject *parent, const char *name, const char *script) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setId(stack->newId());
        QKStringRef text = nullptr;
        QKStringCreateWithCString(script, text);
        g->setScriptValue(text);
        QKValueRelease(text);
        g->setParent(parent);
        stack->appendControl(g);
        return g;
    };
    QKGroup *bar = group(stack, "Bar", "on mouseDown");
    QKGroup *item = group(bar, "Item", ""), *inner = group(item, "Inner", ""), *elsewhere = group(stack, "Else", "");
    QKstacks->addAccelerator(inner, stack, 'q', kQKModifierControl);
    QKstacks->addAccelerator(elsewhere, stack, 'w', kQKModifierControl);
    // Makes this the bar that hears mouseDown. It is a global pointer to a group of this test, so
    // it is set back to null at the end.
    QKdefaultmenubargroup = bar;
    calls().clear();
    // The extra 0x80 bit does not hinder the match and is gone from the state afterwards.
    QKmodifierstate = kQKModifierControl | 0x80;
    EXPECT_TRUE(QKstacks->handleAcceleratorKey('q'));
    EXPECT_EQ(calls(), std::vector<std::string>({"mouseDown "})) << "a button two groups down is the bar's";
    EXPECT_EQ(QKmodifierstate, kQKModifierControl);
    calls().clear();
    EXPECT_TRUE(QKstacks->handleAcceleratorKey('w')) << "an accelerator outside the bar";
    EXPECT_TRUE(calls().empty()) << "the bar hears nothing of it";
    // Neither accelerator leaves the screen locked.
    EXPECT_FALSE(QKScreenIsLocked());
    QKdefaultmenubargroup = nullptr;
    QKstacks->removeAccelerator(inner, nullptr);
    QKstacks->removeAccelerator(elsewhere, nullptr);
    QKmodifierstate = 0;
}

TEST_F(ObjectLists, MnemonicsAreFoundForTheOpenStacksFromTheFront) {
    QKStack *back = opened("B", 1);
    QKStack *front = opened("F", 1);
    QKObject *back_button = back->getCurrentCard(), *front_button = front->getCurrentCard();
    // The same key is registered for both stacks, back one first, so the result shows list order
    // at work rather than order of registration.
    QKstacks->addMnemonic(back_button, 'f');
    QKstacks->addMnemonic(front_button, 'f');
    EXPECT_EQ(front_button, QKstacks->findMnemonic('f'));
    QKstacks->removeMnemonic(front_button);
    EXPECT_EQ(back_button, QKstacks->findMnemonic('f'));
    // The entry stays registered, but a closed stack is not searched; the front stack is still
    // open and has none left.
    back->close();
    EXPECT_EQ(nullptr, QKstacks->findMnemonic('f'));
    EXPECT_EQ(nullptr, QKstacks->findMnemonic('g'));
}

TEST_F(ObjectLists, ListStacksSkipsTransientStacksAndGetNthStopsAtTheEnd) {
    opened("A", 1);
    QKStack *tip = opened("Tip", 1);
    // The transient stack sits between B and A. It keeps position 2, where getNth answers null,
    // while listStacks leaves it out.
    ASSERT_TRUE(QKdispatcher->appendTransientStack(tip));
    opened("B", 1);
    QKExecutionContext ctx;
    QKStringRef list = nullptr;
    ASSERT_TRUE(QKstacks->listStacks(ctx, kQKNameFormShortName, list));
    EXPECT_EQ("B\nA", WorldText(list));
    QKValueRelease(list);
    EXPECT_EQ(nullptr, QKstacks->getNth(2)) << "the transient stack";
    // Three stacks are open, so 4 lies past the end; 0 lies before the first position.
    EXPECT_EQ(nullptr, QKstacks->getNth(4));
    EXPECT_EQ(nullptr, QKstacks->getNth(0));
    QKdispatcher->removeTransientStack(tip);
}

TEST_F(ObjectLists, CloseAllEmptiesTheListEvenOfAStackOpenedTwice) {
    QKStack *twice = opened("T", 1);
    // The qualified call goes around the stack's own open(), so it raises the open count to 2
    // without opening the stack in a mode again.
    twice->QKObject::open(); // a second count, as the resource hold of a main stack gives
    QKStack *once = opened("O", 1);
    // Takes the front stack off the list even when closing it leaves a count, as with T going from
    // 2 to 1. Waiting for the count to reach 0 would never empty the list.
    QKstacks->closeAll();
    EXPECT_TRUE(QKstacks->isEmpty());
    EXPECT_EQ(0u, once->getOpenCount());
    EXPECT_EQ(1u, twice->getOpenCount()) << "closed once, as the front stack";
    EXPECT_TRUE(QKstacks->isChanged());
    // Closes the remaining count of a stack that is no longer in the list, which must stay empty.
    twice->close();
    EXPECT_TRUE(QKstacks->isEmpty());
}

TEST_F(ObjectLists, ResettingIdleReschedulesOneIdleForEachOpenStackAndItsCard) {
    opened("A", 1);
    opened("B", 1);
    // Read after both stacks are open, so messages posted by opening them are not counted.
    uint32_t before = QKdisplay->getMessageCount();
    QKstacks->resetIdle();
    // Two stacks with a current card each make four idle messages.
    EXPECT_EQ(before + 4, QKdisplay->getMessageCount());
    QKstacks->resetIdle();
    EXPECT_EQ(before + 4, QKdisplay->getMessageCount()) << "the pending ones were cancelled first";
}

// ---------------------------------------------------------------------------------------
// Recent and pushed cards.

class RecentCards : public ObjectLists {
protected:
    // A stack of n cards named "c1" ... "cn".
    QKStack *cards(const char *name, int n) {
        // The stack comes with its first card, so that one is named "c1" and the loop adds the
        // others from 2 on.
        QKStack *stack = mainStack(name, "");
        stack->getCards()->assignNameFromCString("c1");
        for (int i = 2; i <= n; i++) {
            QKCard *card = new QKCard;
            card->assignNameFromCString(("c" + std::to_string(i)).c_str());
            stack->addCard(card);
        }
        return stack;
    }
    // Counts from 1: for n = 1 the loop does not run and the first card is returned. Callers keep
    // n within the number of cards they asked for.
    static QKCard *nth(QKStack *stack, int n) {
        QKCard *card = stack->getCards();
        while (--n > 0)
            card = static_cast<QKCard *>(card->next());
        return card;
    }
    // Lists the recorded cards newest first, one per line; a stack limits the list to its own
    // cards, null takes them all.
    static std::string names(QKStack *stack = nullptr) {
        QKExecutionContext ctx;
        QKStringRef list = nullptr;
        EXPECT_TRUE(QKrecentcards->getCards(ctx, list, stack, kQKNameFormShortName));
        std::string out = WorldText(list);
        QKValueRelease(list);
        return out;
    }
};

TEST_F(RecentCards, FortyVisitsKeepTheThirtyTwoNewestAndTheRingWraps) {
    QKStack *stack = cards("S", 40);
    for (int i = 1; i <= 40; i++)
        QKrecentcards->addCard(nth(stack, i));
    // 40 visits less 32 places drop the eight oldest, c1 to c8, so the list runs from c40 down to
    // c9.
    EXPECT_EQ(32u, QKrecentcards->getCount());
    std::string listed = names();
    EXPECT_EQ(0u, listed.find("c40\nc39\n"));
    // The last line break followed by "c9" takes three characters, so finding it at size - 3 means
    // that the list ends with c9.
    EXPECT_EQ(listed.size() - 3, listed.rfind("\nc9"));
    EXPECT_EQ(nth(stack, 33), QKrecentcards->getStart()) << "dropped when c33 was added: it moved there";
    // Offsets are relative to the current entry, which is c40: -1 is the one visited before it.
    EXPECT_EQ(nth(stack, 39), QKrecentcards->getNth(-1));
    EXPECT_EQ(nth(stack, 9), QKrecentcards->getNth(1)) << "newer than the newest wraps to the oldest";
    // 32 steps back through a ring of 32 lead once around to c40. Each step shows its card, so
    // stack, current card and default stack follow.
    for (int i = 0; i < 32; i++)
        QKrecentcards->goRelative(-1);
    EXPECT_EQ(nth(stack, 40), QKrecentcards->getNth(0));
    EXPECT_EQ(nth(stack, 40), stack->getCurrentCard());
    EXPECT_EQ(stack, QKdefaultstack);
    EXPECT_NE(0u, stack->getOpenCount()) << "shown: opened";
}

TEST_F(RecentCards, TheSameCardTwiceInARowAndLockRecentRecordNothingNew) {
    QKStack *stack = cards("S", 3);
    QKrecentcards->addCard(nth(stack, 1));
    QKrecentcards->addCard(nth(stack, 1));
    EXPECT_EQ(1u, QKrecentcards->getCount());
    QKlockrecent = true;
    QKrecentcards->addCard(nth(stack, 2));
    QKlockrecent = false;
    EXPECT_EQ("c1", names());
    // Only a repeat directly after itself is dropped. With c2 in between, c1 is recorded a second
    // time.
    QKrecentcards->addCard(nth(stack, 2));
    QKrecentcards->addCard(nth(stack, 1));
    EXPECT_EQ("c1\nc2\nc1", names());
}

TEST_F(RecentCards, CardsAndStacksThatGoLeaveTheListWithHeadStartAndCountKept) {
    QKStack *one = cards("One", 3);
    QKStack *two = cards("Two", 2);
    // Newest first this gives One c1, Two c2, One c2, Two c1, One c1, so the card removed below is
    // both the current entry and the start.
    for (QKCard *card : {nth(one, 1), nth(two, 1), nth(one, 2), nth(two, 2), nth(one, 1)})
        QKrecentcards->addCard(card);
    EXPECT_EQ("c2\nc1", names(two));
    // Removes both entries of the card, 5 - 2 = 3, and the current position passes to the newest
    // one left.
    QKrecentcards->removeCard(nth(one, 1));
    EXPECT_EQ(3u, QKrecentcards->getCount());
    EXPECT_EQ(nth(two, 2), QKrecentcards->getNth(0));
    EXPECT_EQ(nth(two, 2), QKrecentcards->getStart()) << "the dropped start moved to the current entry";
    QKrecentcards->goEnd(true);
    EXPECT_EQ(nth(two, 2), two->getCurrentCard());
    // A card deleted with its stack takes its entries along.
    QKdispatcher->destroyStack(two, true);
    EXPECT_EQ("c2", names());
    EXPECT_EQ(1u, QKrecentcards->getCount());
    QKrecentcards->removeStack(one);
    EXPECT_EQ(0u, QKrecentcards->getCount());
    // With the list empty an offset has nothing to wrap around, and the answer is null.
    EXPECT_EQ(nullptr, QKrecentcards->getNth(3));
    EXPECT_EQ("", names());
}

TEST_F(RecentCards, ShowingACardOfAnotherStackClosesAnImportedDefaultStackFirst) {
    QKStack *imported = cards("HC", 1);
    QKStack *other = cards("Other", 2);
    imported->setFlag(true, kQKStackFlagHCStack);
    imported->open();
    // Without this the imported card would already be in the list, as its oldest entry and its
    // start.
    QKrecentcards->clear(); // opening in mode 1 recorded the imported card
    // The rule looks at the default stack, so the imported one has to be it when the card of the
    // other stack is shown.
    QKdefaultstack = imported;
    QKrecentcards->addCard(nth(other, 2));
    QKrecentcards->addCard(nth(other, 1));
    QKrecentcards->addCard(nth(imported, 1));
    // One step back from the imported card reaches c1 of the other stack. The imported stack is
    // open, flagged and the default, so it is closed before that card is shown.
    QKrecentcards->goRelative(-1);
    EXPECT_EQ(0u, imported->getOpenCount());
    EXPECT_EQ(other, QKdefaultstack);
    EXPECT_EQ(nth(other, 1), other->getCurrentCard());
    EXPECT_NE(0u, other->getOpenCount());
    // false goes to the newest entry and true to the start, here c2 of the other stack, the first
    // card recorded after the clear.
    QKrecentcards->goEnd(false);
    EXPECT_EQ(nth(imported, 1), QKrecentcards->getNth(0)) << "the entry after the start: the newest";
    EXPECT_EQ(imported, QKdefaultstack);
    EXPECT_NE(0u, other->getOpenCount()) << "only an imported default stack is closed";
    QKrecentcards->goEnd(true);
    EXPECT_EQ(nth(other, 2), other->getCurrentCard());
    EXPECT_EQ(other, QKdefaultstack);
}

TEST_F(RecentCards, PushedCardsPopNewestFirstThenTheHomeStacksCurrentCard) {
    QKStack *home = cards("Home", 2);
    QKStack *other = cards("Other", 2);
    QKhomestack = home;
    // The second card, so the pops below can tell the home stack's current card from its first.
    home->setCurrentCard(nth(home, 2));
    // A null card is ignored; otherwise the third pop would return it instead of the home card.
    QKpushedcards->push(nullptr);
    QKpushedcards->push(nth(other, 1));
    QKpushedcards->push(nth(other, 2));
    EXPECT_EQ(nth(other, 2), QKpushedcards->pop());
    EXPECT_EQ(nth(other, 1), QKpushedcards->pop());
    EXPECT_EQ(nth(home, 2), QKpushedcards->pop());
    // The home card is a fallback and not an entry, so popping the empty list repeats it.
    EXPECT_EQ(nth(home, 2), QKpushedcards->pop());
    QKpushedcards->push(nth(other, 1));
    QKdispatcher->destroyStack(other, true);
    EXPECT_TRUE(QKpushedcards->isEmpty()) << "a stack that goes takes its pushed cards";
    // Without pushed cards and without a home stack there is nothing left to return to, and pop
    // gives null.
    QKhomestack = nullptr;
    EXPECT_EQ(nullptr, QKpushedcards->pop());
}

} // namespace
