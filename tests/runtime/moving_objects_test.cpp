// Moving objects over a recording object host and an explicit clock: the speed from the
// duration or "movespeed", replacing a move, locked moves, time carried across segments,
// "moveStopped" sent or posted, the paths with nowhere to go, handlers that start, stop
// and delete moves while a step walks, objects destroyed while they glide, the pending
// step, and a control through the object model's own host.
#include "display_test_support.h"

#include "objects/control.h"
#include "objects/object_moves.h"
#include "runtime/deferred_actions.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card_hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The object host double: rectangles by object, every move and send recorded.
struct Recorder {
    // All static, because the host table holds plain function pointers that carry no context. The
    // state is therefore shared between tests and reset in SetUp. In the log a position reads "a
    // 45,45" and a message "a moveStopped".
    static inline std::map<QKObject *, QKRectangle> rects;
    static inline std::vector<std::string> log;
    // Runs after the message is logged, so whatever the handler causes appears behind it in the
    // log.
    static inline std::function<void(QKObject *)> on_send;
    static inline std::map<QKObject *, std::string> names;

    static QKRectangle getRect(QKObject *object) { return rects[object]; }
    static void setRect(QKObject *object, const QKRectangle &rect) {
        rects[object] = rect;
        log.push_back(names[object] + " " + std::to_string(rect.x) + "," + std::to_string(rect.y));
    }
    static void send(QKObject *object, QKNameRef name) {
        log.push_back(names[object] + " " + TestText(name));
        if (on_send)
            on_send(object);
    }
    static bool getLongId(QKObject *object, QKStringRef &r_id) {
        return QKStringCreateWithCString(names[object].c_str(), r_id);
    }
    static bool noWindow(QKWindowRef, QKPoint &) { return false; }
    static void noPattern(bool) {}
    static const QKDisplayObjectHost &table() {
        static const QKDisplayObjectHost t = {
            .getRect = getRect,
            .setRect = setRect,
            .send = send,
            .getLongId = getLongId,
            .stackWindowOrigin = noWindow,
            .releaseToolPattern = noPattern,
        };
        return t;
    }
};

class MovingObjects : public testing::Test {
protected:
    void SetUp() override {
        FakeDisplayPlatform::reset();
        QKDisplaySetPlatform(&FakeDisplayPlatform::table());
        QKNamesInitialize();
        saved_host = &QKDisplayGetObjectHost();
        QKDisplaySetObjectHost(&Recorder::table());
        Recorder::rects.clear();
        Recorder::log.clear();
        Recorder::names.clear();
        Recorder::on_send = nullptr;
        // The expected numbers rest on these two: 100 pixels take 0.5 seconds, and a step asks for
        // the next one 20 milliseconds later.
        QKmovespeed = 200;
        QKsyncrate = 20;
        QKlockmessages = false;
        display = new QKDisplay;
        QKdisplay = display;
        // A path point is where the object's centre goes, so a and b end up 5 less than the point
        // on both axes. The empty c has its corner and centre together, and its position equals
        // the path point.
        place(&a, "a", 0, 0, 10, 10);
        place(&b, "b", 0, 0, 10, 10);
        place(&c, "c", 0, 0, 0, 0);
    }
    void TearDown() override {
        // Handlers capture locals of the test body by reference, and those are gone by now, so
        // nothing sent during teardown may reach them.
        Recorder::on_send = nullptr;
        // The global points at the same display, so it is cleared before the delete rather than
        // left dangling.
        QKdisplay = nullptr;
        delete display;
        QKlockmessages = false;
        QKDisplaySetObjectHost(saved_host);
        QKNamesFinalize();
        QKDisplaySetPlatform(nullptr);
    }
    void place(QKObject *object, const char *name, int16_t x, int16_t y, uint16_t w, uint16_t h) {
        Recorder::names[object] = name;
        Recorder::rects[object] = QKRectangle{x, y, w, h};
    }
    // The vector dies when this returns while the move goes on, so the later steps depend on
    // addMove keeping no pointer into it.
    bool move(QKObject *object, std::vector<QKPoint> points, double &duration, bool no_message = false) {
        return display->addMove(object, points.data(), uint16_t(points.size()), duration, no_message);
    }
    // Steps at the time and answers the next step time it asked for.
    double step(double at) {
        // Starts 100 seconds ahead, far beyond any step a move asks for. A result of exactly at +
        // 100 therefore means that no move touched it.
        double next = at + 100.0;
        display->stepMoves(at, next);
        return next;
    }
    QKPoint at(QKObject *object) { return QKPoint{Recorder::rects[object].x, Recorder::rects[object].y}; }
    // Gives the names in list order with a newline between them, or an empty string when nothing
    // moves.
    std::string moving() {
        QKStringRef text = nullptr;
        EXPECT_TRUE(display->listMovingControls(text));
        std::string out = TestText(text);
        QKValueRelease(text);
        return out;
    }

    const QKDisplayObjectHost *saved_host = nullptr;
    QKDisplay *display = nullptr;
    RecordingObject a{1}, b{2}, c{3};
    // Step times count from here, but a move takes its start from the fake platform's clock. The
    // expected positions hold only while the reset clock reads this same value.
    const double t0 = 1000.0;
};

// A macro rather than a function, so that a failure reports the line of the test. It calls the
// fixture's at(), so it works only inside these tests.
#define EXPECT_AT(object, X, Y)                                                                                        \
    do {                                                                                                               \
        QKPoint p_ = at(object);                                                                                       \
        EXPECT_EQ(p_.x, X);                                                                                            \
        EXPECT_EQ(p_.y, Y);                                                                                            \
    } while (0)

TEST_F(MovingObjects, ADurationFixesTheSpeedWhateverMoveSpeedSays) {
    // At 7 pixels a second the path would take over 14 seconds; the given 2 seconds must win and
    // make it 50 a second.
    QKmovespeed = 7;
    double duration = 2.0;
    ASSERT_TRUE(move(&a, {{50, 50}, {150, 50}}, duration));
    EXPECT_EQ(duration, 2.0);
    EXPECT_AT(&a, 45, 45); // the centre on the first point
    // The next step is asked for one sync interval after the time passed in, not after the
    // platform clock.
    EXPECT_EQ(step(t0 + 1.0), t0 + 1.0 + 0.020);
    EXPECT_AT(&a, 95, 45); // 50 pixels a second
    step(t0 + 1.5);
    EXPECT_AT(&a, 120, 45);
    EXPECT_EQ(moving(), "a");
    step(t0 + 2.0);
    EXPECT_AT(&a, 145, 45);
    EXPECT_EQ(moving(), "");
    EXPECT_EQ(Recorder::log.back(), "a moveStopped");
}

TEST_F(MovingObjects, WithoutADurationMoveSpeedGivesIt) {
    double duration = 0.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    EXPECT_EQ(duration, 0.5); // 100 pixels at 200 a second
    step(t0 + 0.25);
    EXPECT_AT(&a, 50, 0);
    step(t0 + 0.5);
    EXPECT_AT(&a, 100, 0);
    EXPECT_EQ(Recorder::log.back(), "a moveStopped");

    QKmovespeed = 0; // one pixel a second
    duration = 0.0;
    ASSERT_TRUE(move(&c, {{0, 0}, {3, 4}}, duration));
    // The path is the long side of a 3-4-5 triangle, so 5 pixels at one a second.
    EXPECT_EQ(duration, 5.0);
    step(t0 + 1.0);
    EXPECT_EQ(moving(), "c");
}

TEST_F(MovingObjects, ASecondMoveReplacesTheFirstSilently) {
    double duration = 1.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    ASSERT_TRUE(move(&b, {{5, 5}, {105, 5}}, duration));
    ASSERT_TRUE(move(&a, {{5, 5}, {5, 105}}, duration));
    // The first move of a is gone and its replacement went to the end, behind b.
    EXPECT_EQ(moving(), "b\na");
    step(t0 + 0.5);
    // Had the old path survived, x would have changed; half of the new one is 50 pixels down.
    EXPECT_AT(&a, 0, 50);
    for (const std::string &line : Recorder::log)
        EXPECT_EQ(line.find("moveStopped"), std::string::npos) << line;
}

TEST_F(MovingObjects, LockedMovesResumeWithTheirRemainingTime) {
    double duration = 2.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    step(t0 + 0.5);
    EXPECT_AT(&a, 25, 0);
    // Locking reads the platform clock, not the time of the last step, so the clock is brought
    // level with that step first.
    FakeDisplayPlatform::now = t0 + 0.5;
    display->setLockMoves(true);
    EXPECT_TRUE(display->getLockMoves());
    double next = step(t0 + 5.0);
    EXPECT_EQ(next, t0 + 105.0); // nothing steps, the wake-up time stays
    EXPECT_AT(&a, 25, 0);
    FakeDisplayPlatform::now = t0 + 10.0;
    // The lock lasted 9.5 seconds, which shifts the start from t0 to t0 + 9.5. At t0 + 11 the move
    // has then used 1.5 of its 2 seconds, or 75 of 100 pixels.
    display->setLockMoves(false);
    step(t0 + 11.0); // 1.5 seconds travelled of 2
    EXPECT_AT(&a, 75, 0);
    step(t0 + 11.5);
    EXPECT_AT(&a, 100, 0);
    EXPECT_EQ(moving(), "");
}

TEST_F(MovingObjects, AMoveStartedWhileLockedCountsFromTheLock) {
    FakeDisplayPlatform::now = t0;
    display->setLockMoves(true);
    display->setLockMoves(true); // unchanged: the lock time stays
    FakeDisplayPlatform::now = t0 + 1.0;
    double duration = 2.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    FakeDisplayPlatform::now = t0 + 3.0;
    display->setLockMoves(false);
    // The start counts as t0, the lock time, although the move was added a second later. Shifted
    // by 3 seconds it is t0 + 3, so one of two seconds has passed here and the object is halfway.
    step(t0 + 4.0); // started at the lock, shifted by the three seconds locked
    EXPECT_AT(&a, 50, 0);
}

TEST_F(MovingObjects, TimePastACornerIsTravelledOnTheNextSegments) {
    double duration = 0.0;
    QKmovespeed = 100;
    ASSERT_TRUE(move(&c, {{0, 0}, {100, 0}, {100, 100}, {200, 100}}, duration));
    EXPECT_EQ(duration, 3.0);
    // The corner was due at t0 + 1. A step that passes it stops the object on the corner and keeps
    // the extra half second, so the next step finds 0.75 seconds spent on the second segment: 75
    // pixels down.
    step(t0 + 1.5);
    EXPECT_AT(&c, 100, 0); // the corner
    step(t0 + 1.75);
    EXPECT_AT(&c, 100, 75); // at the same speed along the second segment
    step(t0 + 2.0);
    EXPECT_AT(&c, 100, 100);
    step(t0 + 2.5);
    EXPECT_AT(&c, 150, 100);
    step(t0 + 3.0);
    EXPECT_AT(&c, 200, 100);
    EXPECT_EQ(moving(), "");

    // Over two corners at once.
    ASSERT_TRUE(move(&c, {{0, 0}, {100, 0}, {100, 100}, {200, 100}}, duration));
    // The duration still holds 3.0 from the first call, so now it is a given one, and 300 pixels
    // in 3 seconds make the same speed. Both corners, due at 1 and 2 seconds, are past, yet the
    // object stops on the first.
    step(t0 + 2.5);
    EXPECT_AT(&c, 100, 0);
    // The second segment is used up entirely by the carried time, and 0.75 seconds are left for
    // the third: 100 + 75 = 175.
    step(t0 + 2.75);
    EXPECT_AT(&c, 175, 100);
    step(t0 + 3.0);
    EXPECT_AT(&c, 200, 100);
    EXPECT_EQ(moving(), "");
}

TEST_F(MovingObjects, ZeroLengthSegmentsTakeNoTime) {
    double duration = 0.0;
    QKmovespeed = 100;
    // The middle segment has no length, so it adds nothing to the duration and must not be divided
    // by. Time carried past the corner goes straight to the last segment, as the 175 below shows.
    ASSERT_TRUE(move(&c, {{0, 0}, {100, 0}, {100, 0}, {200, 0}}, duration));
    EXPECT_EQ(duration, 2.0);
    step(t0 + 1.5);
    EXPECT_AT(&c, 100, 0);
    step(t0 + 1.75);
    EXPECT_AT(&c, 175, 0);
    step(t0 + 2.0);
    EXPECT_AT(&c, 200, 0);
}

TEST_F(MovingObjects, PathsWithNowhereToGoEndAtOnce) {
    // The last log entry tells the cases apart: with the no-message flag it is the position
    // itself, otherwise the message. An empty path leaves the object where it was and still
    // reports the stop.
    struct Case {
        std::vector<QKPoint> points;
        bool no_message;
        int16_t x, y;
        const char *last;
    } cases[] = {
        {{{40, 60}}, false, 35, 55, "a moveStopped"},
        {{{40, 60}, {40, 60}}, false, 35, 55, "a moveStopped"},
        {{{40, 60}, {40, 60}, {40, 60}}, true, 35, 55, "a 35,55"},
        {{}, false, 0, 0, "a moveStopped"},
    };
    for (const Case &k : cases) {
        Recorder::rects[&a] = QKRectangle{0, 0, 10, 10};
        Recorder::log.clear();
        double duration = 0.0;
        EXPECT_TRUE(display->addMove(&a, k.points.data(), uint16_t(k.points.size()), duration, k.no_message));
        EXPECT_EQ(duration, 0.0);
        EXPECT_AT(&a, k.x, k.y);
        ASSERT_FALSE(Recorder::log.empty());
        EXPECT_EQ(Recorder::log.back(), k.last);
        EXPECT_EQ(moving(), "");
    }
    // A duration the caller gave stays as it was.
    double duration = 3.0;
    EXPECT_TRUE(move(&a, {{1, 1}}, duration));
    EXPECT_EQ(duration, 3.0);
}

TEST_F(MovingObjects, MoveStoppedIsPostedWhileMessagesAreLocked) {
    double duration = 1.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    QKlockmessages = true;
    step(t0 + 1.0);
    // The position is the last entry, so the message was not sent; it waits in the display's queue
    // instead.
    EXPECT_EQ(Recorder::log.back(), "a 100,0");
    ASSERT_EQ(display->getMessageCount(), 1u);
    EXPECT_EQ(display->getMessage(0)->object, &a);
    EXPECT_EQ(TestText(display->getMessage(0)->name), "moveStopped");
    EXPECT_EQ(display->getMessage(0)->parameters, nullptr);

    // The no-message flag sends nothing either way.
    ASSERT_TRUE(move(&b, {{5, 5}, {105, 5}}, duration, true));
    // Unlocked before the step, so the silence that follows comes from the flag given with b and
    // not from the lock. The count of 1 is still a's posted message, which a step does not
    // deliver.
    QKlockmessages = false;
    step(t0 + 2.0);
    EXPECT_EQ(display->getMessageCount(), 1u);
    EXPECT_EQ(Recorder::log.back(), "b 100,0");
}

TEST_F(MovingObjects, StopMoveFinishesOrLeavesTheObjectWithoutAMessage) {
    double duration = 1.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}, {105, 55}}, duration));
    ASSERT_TRUE(move(&b, {{5, 5}, {105, 5}}, duration));
    step(t0 + 0.25);
    // Finishing goes to the end of the whole path, not of the current segment: the last point
    // 105,55 puts the corner at 100,50.
    display->stopMove(&a, true);
    EXPECT_AT(&a, 100, 50);
    // Without finishing, b keeps the place of the last step, a quarter of 100 pixels along.
    display->stopMove(&b, false);
    EXPECT_AT(&b, 25, 0);
    display->stopMove(&b, false); // none: nothing
    EXPECT_EQ(moving(), "");
    for (const std::string &line : Recorder::log)
        EXPECT_EQ(line.find("moveStopped"), std::string::npos) << line;
}

// A "moveStopped" handler that stops the next move, deletes a moving object and starts a
// new move: the walk goes on over what is left, and the new move waits for the next step.
// Under the sanitizers a walk that kept a stale node would fail here.
TEST_F(MovingObjects, HandlersChangeTheListWhileAStepWalks) {
    // On the heap because the handler deletes it in the middle of the step.
    auto *doomed = new RecordingObject(9);
    place(doomed, "d", 0, 0, 0, 0);
    RecordingObject e{5};
    place(&e, "e", 0, 0, 0, 0);
    double duration = 1.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    ASSERT_TRUE(move(&b, {{5, 5}, {105, 5}}, duration));
    ASSERT_TRUE(move(doomed, {{0, 0}, {100, 0}}, duration));
    ASSERT_TRUE(move(&c, {{0, 0}, {10, 0}}, duration));
    // Messages for c and e arrive here too. Without the test for a, the second one would delete
    // the doomed object again.
    Recorder::on_send = [&](QKObject *object) {
        if (object != &a)
            return;
        display->stopMove(&b, false);
        delete doomed;
        double again = 1.0;
        EXPECT_TRUE(move(&e, {{0, 0}, {0, 100}}, again));
    };
    Recorder::log.clear();
    step(t0 + 1.0);
    // The stopped b and the deleted d, both due in this step, leave no trace, and c behind them is
    // still reached. Adding e logged no position, since it already stood on its first point.
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"a 100,0", "a moveStopped", "c 10,0", "c moveStopped"}));
    EXPECT_EQ(moving(), "e");
    // The fake clock still reads t0, so e began at t0 and is already due at the same step time.
    step(t0 + 1.0);
    EXPECT_AT(&e, 0, 100);
    EXPECT_EQ(Recorder::log.back(), "e moveStopped");
}

// A handler that waits steps again inside the step: every move is stepped once.
TEST_F(MovingObjects, AStepInsideAHandlerStepsEachMoveOnce) {
    double duration = 1.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    ASSERT_TRUE(move(&b, {{5, 5}, {105, 5}}, duration));
    ASSERT_TRUE(move(&c, {{0, 0}, {10, 0}}, duration));
    // The inner step finishes b and c, and the outer one must then find nothing left to do. It
    // also needs a to be out of the walk before its message goes out, or the inner step would
    // finish a again and send once more without end.
    Recorder::on_send = [&](QKObject *object) {
        if (object == &a)
            step(t0 + 1.0);
    };
    Recorder::log.clear();
    step(t0 + 1.0);
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"a 100,0", "a moveStopped", "b 100,0", "b moveStopped",
                                                       "c 10,0", "c moveStopped"}));
    EXPECT_EQ(moving(), "");
}

TEST_F(MovingObjects, AnObjectDestroyedWhileItGlidesLeavesTheList) {
    auto *object = new RecordingObject(4);
    place(object, "o", 0, 0, 0, 0);
    double duration = 1.0;
    ASSERT_TRUE(move(object, {{0, 0}, {100, 0}}, duration));
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    delete object;
    EXPECT_EQ(moving(), "a");
    // With the deleted object's move still listed, this step would set the position of freed
    // memory.
    step(t0 + 2.0);
    EXPECT_EQ(moving(), "");
}

TEST_F(MovingObjects, AStepThatMovedRunsTheDeferredWindowUpdate) {
    // Static because the handlers are plain function pointers, and a lambda that converts to one
    // cannot capture a local. It is zeroed on each run for the same reason: the value survives a
    // repeated test.
    static int updates;
    updates = 0;
    static const QKDeferredActionHandlers handlers = {.flushDeletionPool = [] {}, .updateStackWindows = [] { updates++; }};
    QKDeferredActionsSetHandlers(&handlers);
    double duration = 1.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    QKdeferredactions = kQKDeferredStackUpdate;
    step(t0 + 0.5);
    EXPECT_EQ(updates, 1);
    // Marked pending again, so that a count staying at 1 can only mean that a step without
    // movement skips the update.
    QKdeferredactions = kQKDeferredStackUpdate;
    step(t0 + 0.5); // nothing moved
    EXPECT_EQ(updates, 1);
    // Both are global, so the pending flag and the handler table are taken back before the next
    // test.
    QKdeferredactions = 0;
    QKDeferredActionsSetHandlers(nullptr);
}

TEST_F(MovingObjects, ThePendingStepAdvancesMovesAndLowersTheWakeUp) {
    double duration = 1.0;
    ASSERT_TRUE(move(&a, {{5, 5}, {105, 5}}, duration));
    double now = t0 + 0.5, next = t0 + 60.0;
    display->handlePendingMessages(now, next, true);
    EXPECT_AT(&a, 50, 0);
    // The wake-up drops from 60 seconds ahead to one sync interval of 20 milliseconds after now.
    // The comparison allows for rounding, because the sum is formed differently here.
    EXPECT_DOUBLE_EQ(next, t0 + 0.52);
    // With an interval of a whole second the move asks for t0 + 1.5, later than the t0 + 0.6
    // already set, so the earlier time must stand.
    QKsyncrate = 1000;
    next = t0 + 0.6;
    display->handlePendingMessages(now, next, true);
    EXPECT_EQ(next, t0 + 0.6); // a later step does not put the wake-up off
}

// The object model's host: a control moves through its layer-aware setter.
TEST_F(MovingObjects, AControlMovesThroughTheObjectModel) {
    // Replaces the recorder, so positions are now read from and written to the control itself and
    // nothing reaches the log.
    QKDisplaySetObjectHost(&kQKObjectDisplayHost);
    QKControl control;
    control.setRect(QKRectangle{0, 0, 20, 10});
    double duration = 1.0;
    // The first point is the centre of the 20 by 10 control, so adding the move leaves it at x 0.
    // Half of the 100 pixels then gives 50, with the size unchanged.
    QKPoint points[] = {{10, 5}, {110, 5}};
    ASSERT_TRUE(display->addMove(&control, points, 2, duration, true));
    EXPECT_EQ(control.getRect().x, 0);
    step(t0 + 0.5);
    EXPECT_EQ(control.getRect().x, 50);
    EXPECT_EQ(control.getRect().width, 20);
    QKDisplaySetObjectHost(&Recorder::table());
}

} // namespace
