// Pending messages: order and stability, cancelling, delaying, ids and "the result", the
// limit, the list text, one delivery per call with the per-run modes restored, the wait
// without dispatch, the base wait on a fake clock, and a second thread scheduling while the
// engine thread delivers and cancels.
#include "display_test_support.h"

#include "runtime/globals.h"
#include "runtime/pending_messages.h"
#include "runtime/predefined_names.h"
#include "platform/services/engine_record.h"
#include "script/error_list.h"
#include "script/parameter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The fixture gives each test a new display on the fake platform, so due times are judged against
// FakeDisplayPlatform::now, and sleeps, wakes and dispatches are recorded there. Tests queue
// entries through addMessage, addMessageAt, delayMessage, sendMessageLater or postMessage. They
// then drive delivery with handlePendingMessages directly or through wait, and read the outcome
// from target.received and from the entries left in the queue. Engine globals outlive a test, so
// whatever SetUp does not reset must be put back by the test that changes it.
class PendingMessages : public testing::Test {
protected:
    void SetUp() override {
        FakeDisplayPlatform::reset();
        QKDisplaySetPlatform(&FakeDisplayPlatform::table());
        QKNamesInitialize();
        // 200 is what makes a postponed "idle" entry come back at now + 0.2 in the dispatch test
        // below.
        QKidlerate = 200;
        QKquitflag = 0;
        display = new QKDisplay;
        QKdisplay = display;
        a = TestName("alpha");
        b = TestName("beta");
    }
    // Undoes SetUp: the global is cleared before the display it points to is deleted, and both
    // names are released before the name table is finalised. The target is a member, so it is
    // destroyed only after this, when QKdisplay is already null.
    void TearDown() override {
        QKdisplay = nullptr;
        delete display;
        QKValueRelease(a);
        QKValueRelease(b);
        QKNamesFinalize();
        QKDisplaySetPlatform(nullptr);
    }

    // Delivers until nothing more is due now; answers how many calls delivered.
    int deliverAll(bool dispatch = true) {
        int n = 0;
        // The clock is read once, so an entry due later than this moment stays queued and ends the
        // loop. The value left in next is not used here.
        double now = FakeDisplayPlatform::now, next = now + 100;
        while (display->handlePendingMessages(now, next, dispatch))
            n++;
        return n;
    }
    // Ids in queue order, which is the order of due times; an engine timer shows up as 0.
    std::vector<uint32_t> ids() {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < display->getMessageCount(); i++)
            out.push_back(display->getMessage(i)->id);
        return out;
    }

    QKDisplay *display = nullptr;
    QKNameRef a = nullptr, b = nullptr;
    RecordingObject target{7};
};

TEST_F(PendingMessages, EqualTimesKeepTheOrderOfScheduling) {
    struct Case {
        std::vector<double> delays;
        // For delays 5, 3, 5, 1, 3 the ids are 1 to 5 in that order. Sorted by time that gives 4
        // (1), then 2 and 5 (both 3), then 1 and 3 (both 5).
        std::vector<uint32_t> order; // ids in array order
    } cases[] = {
        {{5, 3, 5, 1, 3}, {4, 2, 5, 1, 3}},
        {{1, 1, 1}, {1, 2, 3}},
        {{3, 2, 1}, {3, 2, 1}},
        {{0, 2, 0, 2, 0}, {1, 3, 5, 2, 4}},
    };
    for (const Case &c : cases) {
        // A display of its own for each case, because ids count up from 1 per display.
        QKDisplay d;
        for (double delay : c.delays)
            d.addMessage(&target, a, FakeDisplayPlatform::now + delay, nullptr);
        std::vector<uint32_t> got;
        for (uint32_t i = 0; i < d.getMessageCount(); i++)
            got.push_back(d.getMessage(i)->id);
        EXPECT_EQ(got, c.order);
        // A null name cancels whatever the object has queued, so d is empty when it is destroyed.
        d.cancelMessages(&target, nullptr);
    }
}

TEST_F(PendingMessages, OneDeliveryPerCallInDueOrder) {
    double now = FakeDisplayPlatform::now;
    display->addMessage(&target, b, now, nullptr);
    // Added second but due earlier, so it must be delivered before "beta".
    display->addMessage(&target, a, now - 1, nullptr);
    display->addMessage(&target, a, now + 0.5, nullptr); // not yet due
    double next = now + 60;
    EXPECT_TRUE(display->handlePendingMessages(now, next, true));
    EXPECT_EQ(target.received, std::vector<std::string>({"alpha"}));
    EXPECT_TRUE(display->handlePendingMessages(now, next, true));
    // A message due exactly now is delivered; a later one stops the scan.
    EXPECT_EQ(target.received, std::vector<std::string>({"alpha", "beta"}));
    // Set again because a call may change next; the third call has to bring it down from now + 60
    // to the remaining entry's time.
    next = now + 60;
    EXPECT_FALSE(display->handlePendingMessages(now, next, true));
    EXPECT_EQ(display->getMessageCount(), 1u);
    EXPECT_DOUBLE_EQ(next, now + 0.5);
}

TEST_F(PendingMessages, CancelByNameIsCaselessAndPerObject) {
    RecordingObject other{8};
    // A separate name that differs only in case, so cancelling by "alpha" has to compare text
    // without case and not just the reference.
    QKNameRef upper = TestName("ALPHA");
    display->addMessage(&target, a, 1, nullptr);
    display->addMessage(&target, upper, 2, nullptr);
    display->addMessage(&other, a, 3, nullptr);
    display->addMessage(&target, b, 4, nullptr);
    display->cancelMessages(&target, a);
    EXPECT_EQ(ids(), std::vector<uint32_t>({3, 4}));
    // Takes id 4 whatever its name; id 3 stays because it belongs to the other object.
    display->cancelMessages(&target, nullptr);
    EXPECT_EQ(ids(), std::vector<uint32_t>({3}));
    QKValueRelease(upper);
}

TEST_F(PendingMessages, CancelByIdRemovesTheFirstWithThatId) {
    display->addMessage(&target, a, 1, nullptr);
    display->addMessage(&target, b, 2, nullptr);
    display->cancelMessageById(1);
    // No entry has id 99, so this must leave the queue as it is.
    display->cancelMessageById(99);
    EXPECT_EQ(ids(), std::vector<uint32_t>({2}));
}

TEST_F(PendingMessages, DelayReplacesThePendingTimer) {
    display->delayMessage(&target, a, 5000);
    display->addMessage(&target, b, FakeDisplayPlatform::now + 1, nullptr);
    // Takes the place of the first timer for the same object and name: two entries remain, not
    // three, and the new one moves ahead of "beta".
    display->delayMessage(&target, a, 0);
    ASSERT_EQ(display->getMessageCount(), 2u);
    const QKPendingMessage *first = display->getMessage(0);
    EXPECT_EQ(first->id, 0u);
    EXPECT_EQ(first->name, a);
    EXPECT_DOUBLE_EQ(first->time, FakeDisplayPlatform::now);
}

TEST_F(PendingMessages, SendLaterPutsTheNewIdInTheResult) {
    ASSERT_TRUE(display->sendMessageLater(&target, a, 5, nullptr));
    EXPECT_TRUE(QKPlatformResultIsCString("1"));
    ASSERT_TRUE(display->sendMessageLater(&target, a, 5, nullptr));
    EXPECT_TRUE(QKPlatformResultIsCString("2"));
    // Engine timers take no ids.
    display->delayMessage(&target, b, 10);
    // Gets 3, not 4, although a timer was queued since the last send.
    ASSERT_TRUE(display->sendMessageLater(&target, a, 5, nullptr));
    EXPECT_TRUE(QKPlatformResultIsCString("3"));
}

TEST_F(PendingMessages, LimitRefusesScriptsButNotTheEngine) {
    for (uint32_t i = 0; i < kQKPendingMessageLimit; i++)
        ASSERT_NE(display->addMessage(&target, a, double(i), nullptr), 0u);
    // A marker: a refused send must leave the result as it was, so a script cannot mistake a stale
    // value for a new id.
    QKPlatformResultSetCString("before");
    EXPECT_FALSE(display->sendMessageLater(&target, a, 1, nullptr));
    EXPECT_TRUE(QKPlatformResultIsCString("before"));
    display->delayMessage(&target, b, 0);
    EXPECT_EQ(display->getMessageCount(), kQKPendingMessageLimit + 1);
    // Dropping one script message and the engine timer leaves the queue one below the limit, so
    // the next send fits.
    display->cancelMessageById(1);
    display->cancelMessages(&target, b);
    EXPECT_TRUE(display->sendMessageLater(&target, a, 1, nullptr));
}

TEST_F(PendingMessages, PostMakesStringParameters) {
    QKStringRef one = nullptr, two = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("one", one));
    ASSERT_TRUE(QKStringCreateWithCString("two", two));
    // With no first parameter the second is dropped, so this arrives as plain "alpha".
    display->postMessage(&target, a, nullptr, two); // the second needs a first
    display->postMessage(&target, a, one, nullptr);
    display->postMessage(&target, a, one, two);
    EXPECT_EQ(deliverAll(), 3);
    EXPECT_EQ(target.received, std::vector<std::string>({"alpha", "alpha(one)", "alpha(one,two)"}));
    QKValueRelease(one);
    QKValueRelease(two);
}

TEST_F(PendingMessages, ListShowsScriptMessagesOnly) {
    display->addMessage(&target, a, 12.5, nullptr);
    display->delayMessage(&target, b, 0);
    display->addMessage(&target, b, 2000.25, nullptr);
    QKStringRef text = nullptr;
    // Each line is id, absolute due time, name and object, with no newline after the last. The
    // engine timer for "beta" is left out and used no id, so the second script message is 2.
    ASSERT_TRUE(display->listPendingMessages(nullptr, text));
    // The target has no owner: its long id is the template form of the object base.
    EXPECT_EQ(TestText(text), "1,12.5,alpha,the templateControl\n2,2000.25,beta,the templateControl");
    // The caller owns the text it was given.
    QKValueRelease(text);
}

TEST_F(PendingMessages, DeliveryRunsWithFreshModesAndRestoresThem) {
    QKerrorsuppression = 2;
    display->setLockMoves(true);
    // Both start at values the checks reject, so a handler that never ran would fail the test.
    uint16_t seen_suppression = 99;
    bool seen_lock = true;
    target.on_timer = [&](QKNameRef) {
        seen_suppression = QKerrorsuppression;
        seen_lock = display->getLockMoves();
        // The handler leaves its own values behind; afterwards the 2 and the lock set before
        // delivery must be back, not these.
        QKerrorsuppression = 5;
        display->setLockMoves(false);
    };
    // Time 0 lies before the fake clock's present, so the message is due at once.
    display->addMessage(&target, a, 0, nullptr);
    EXPECT_EQ(deliverAll(), 1);
    EXPECT_EQ(seen_suppression, 0);
    EXPECT_FALSE(seen_lock);
    EXPECT_EQ(QKerrorsuppression, 2);
    EXPECT_TRUE(display->getLockMoves());
    // SetUp does not reset this global, so it must not leak into the next test.
    QKerrorsuppression = 0;
}

TEST_F(PendingMessages, WithoutDispatchOnlyEngineTimersRun) {
    double now = FakeDisplayPlatform::now;
    display->addMessage(&target, a, now - 2, nullptr); // a script's message
    display->addMessageAt(&target, QKN_idle, now - 1, 0, nullptr);
    display->addMessageAt(&target, QKN_internal, now - 1, 0, nullptr);
    display->addMessageAt(&target, b, now + 0.1, 0, nullptr);
    // The script's message is passed over and stays at the head, "idle" is put off without being
    // sent, and only "internal" is delivered.
    EXPECT_EQ(deliverAll(false), 1);
    EXPECT_EQ(target.received, std::vector<std::string>({"internal"}));
    // "idle" went back by one idle period, behind the entry due before then.
    ASSERT_EQ(display->getMessageCount(), 3u);
    EXPECT_EQ(display->getMessage(0)->id, 1u);
    EXPECT_EQ(display->getMessage(1)->name, b);
    EXPECT_EQ(display->getMessage(2)->name, QKN_idle);
    EXPECT_DOUBLE_EQ(display->getMessage(2)->time, now + 0.2);
    // With dispatch the script's message is next.
    EXPECT_EQ(deliverAll(true), 1);
    EXPECT_EQ(target.received.back(), "alpha");
}

TEST_F(PendingMessages, NextWakeUpIsTheHeadUnlessItWaitsForDispatch) {
    double now = FakeDisplayPlatform::now;
    display->addMessage(&target, a, now + 3, nullptr);
    display->addMessageAt(&target, b, now + 5, 0, nullptr);
    double next = now + 60;
    // The head is a script's message that cannot run without dispatch, so next is not lowered, not
    // even to now + 5 for the entry behind it.
    display->handlePendingMessages(now, next, false);
    EXPECT_DOUBLE_EQ(next, now + 60);
    display->handlePendingMessages(now, next, true);
    EXPECT_DOUBLE_EQ(next, now + 3);
}

TEST_F(PendingMessages, DestroyedObjectLeavesNoEntry) {
    {
        RecordingObject doomed{9};
        display->addMessage(&doomed, a, 1, nullptr);
        // Id 0, so the message for target below still gets id 2. Both entries of the doomed object
        // go when the scope closes.
        display->delayMessage(&doomed, b, 10);
        display->addMessage(&target, a, 2, nullptr);
    }
    EXPECT_EQ(ids(), std::vector<uint32_t>({2}));
}

// ---------------------------------------------------------------------------------------
// The base wait on the fake clock.

TEST_F(PendingMessages, WaitSleepsToTheNextDueTimeAndTheDeadline) {
    double start = FakeDisplayPlatform::now;
    display->addMessage(&target, a, start + 0.5, nullptr);
    // The arguments are the seconds to wait, whether to dispatch, and whether any event ends the
    // wait. False means the quit flag did not end it.
    EXPECT_FALSE(display->wait(2.0, true, false));
    EXPECT_EQ(target.received, std::vector<std::string>({"alpha"}));
    // Sleep to the message, a look after delivering it, then the rest of the wait.
    EXPECT_EQ(FakeDisplayPlatform::sleeps, std::vector<double>({0.5, 0.0, 1.5}));
    EXPECT_DOUBLE_EQ(FakeDisplayPlatform::now, start + 2.0);
    EXPECT_EQ(QKwaitdepth, 0);
}

TEST_F(PendingMessages, WaitForAnyEventEndsAtADeliveryOrAWake) {
    double start = FakeDisplayPlatform::now;
    display->addMessage(&target, a, start + 0.5, nullptr);
    EXPECT_FALSE(display->wait(2.0, true, true));
    EXPECT_DOUBLE_EQ(FakeDisplayPlatform::now, start + 0.5);

    FakeDisplayPlatform::sleeps.clear();
    FakeDisplayPlatform::wake_after = 0.25;
    // Nothing is queued now, so only the wake can end this: 0.5 + 0.25 = 0.75.
    EXPECT_FALSE(display->wait(2.0, true, true));
    EXPECT_DOUBLE_EQ(FakeDisplayPlatform::now, start + 0.75);
    // Without any event a wake only makes it look again.
    FakeDisplayPlatform::wake_after = 0.25;
    EXPECT_FALSE(display->wait(2.0, true, false));
    EXPECT_DOUBLE_EQ(FakeDisplayPlatform::now, start + 2.75);
}

TEST_F(PendingMessages, WaitEndsWhenTheQuitFlagIsSet) {
    target.on_timer = [](QKNameRef) { QKquitflag = 1; };
    display->addMessage(&target, a, FakeDisplayPlatform::now + 1, nullptr);
    // True reports the quit; the clock stops at 1001, right after the delivery, not at 1010.
    EXPECT_TRUE(display->wait(10.0, true, false));
    EXPECT_DOUBLE_EQ(FakeDisplayPlatform::now, 1001.0);
    QKquitflag = 0;
}

TEST_F(PendingMessages, WaitRunsTheRunloopActionsEveryTurn) {
    struct Seen {
        int turns = 0;
        uint16_t depth = 0;
    } seen;
    QKRunloopAction *action = nullptr;
    // The action receives the address of the local seen, so it must be removed before this test
    // returns.
    ASSERT_TRUE(display->addRunloopAction(
        [](void *p) {
            auto s = static_cast<Seen *>(p);
            s->turns++;
            s->depth = QKwaitdepth;
        },
        &seen, action));
    display->addMessage(&target, a, FakeDisplayPlatform::now + 1, nullptr);
    display->wait(3.0, true, false);
    EXPECT_EQ(seen.turns, 3); // before the message, after it, after the rest
    EXPECT_EQ(seen.depth, 1);
    EXPECT_EQ(FakeDisplayPlatform::dispatches, 3);
    display->removeRunloopAction(action);
}

// ---------------------------------------------------------------------------------------
// A second thread schedules while the engine thread delivers and cancels.

TEST_F(PendingMessages, ASecondThreadSchedulesWhileTheEngineDeliversAndCancels) {
    // Called before the second thread starts, since that thread adds messages from outside the
    // engine thread.
    display->acceptCrossThreadMessages();
    RecordingObject kept{1}, cancelled{2};
    constexpr int kAdds = 2000;
    std::atomic<bool> done{false};
    // Written only by the second thread and read only after join, so it needs no lock.
    std::vector<uint32_t> given;
    std::thread other([&] {
        // Even i goes to kept and odd to cancelled, 1000 each, all due at once.
        for (int i = 0; i < kAdds; i++)
            given.push_back(display->addMessage(i % 2 ? &cancelled : &kept, a, 0, nullptr));
        done = true;
    });
    while (!done) {
        double now = FakeDisplayPlatform::now, next = now + 1;
        display->handlePendingMessages(now, next, true);
        // An entry for cancelled may be delivered before this reaches it, so its received count is
        // not checked.
        display->cancelMessages(&cancelled, a);
    }
    other.join();
    // Catches entries added after the loop's last cancel; the deliveries that follow then empty
    // the queue.
    display->cancelMessages(&cancelled, a);
    deliverAll();

    ASSERT_EQ(given.size(), size_t(kAdds));
    for (int i = 0; i < kAdds; i++)
        ASSERT_EQ(given[i], uint32_t(i + 1)); // unique, in order, none failed
    EXPECT_EQ(kept.received.size(), size_t(kAdds / 2));
    EXPECT_EQ(display->getMessageCount(), 0u);
    EXPECT_EQ(FakeDisplayPlatform::wakes, kAdds); // every add woke the loop
}

} // namespace
