// The fiber stages and the main-loop step over a fiber double and a display double; the
// loop over real stacks that open and close, and the quit command.
#include "engine_world.h"

#include <functional>
#include <vector>

#include "exec/engine_execution.h"
#include "script/execution_context.h"
#include "script/script_state.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "engine/main_loop.h"
#include "objects/object_list.h"
#include "runtime/predefined_names.h"

namespace {

// Fails every reserve above the limit; switching to a fiber runs what the test says that
// fiber does (by default its entry), switching to the main fiber does nothing.
class FiberDouble : public QKFiberSystem {
public:
    // The largest reserve that create accepts; a test lowers it to make fibers fail.
    uint32_t limit = 0xFFFFFFFFu;
    // Looked at only when body is null. With both off, switching to a fiber returns without
    // running anything.
    bool run_entries = true;
    std::vector<uint32_t> asked;   // every reserve asked for
    std::vector<uint32_t> made;    // the reserves of the fibers made
    uint32_t destroyed = 0;
    void (*body)(FiberDouble &) = nullptr;

    struct Fiber {
        void (*entry)(void *);
        void *argument;
    };

    void *create(uint32_t reserve, void (*entry)(void *), void *argument) override {
        // Recorded before the limit is checked, so asked also holds the refused reserves while
        // made holds only the successful ones.
        asked.push_back(reserve);
        if (reserve > limit)
            return nullptr;
        made.push_back(reserve);
        fibers.push_back(Fiber{entry, argument});
        // The handle is the address of a vector element, so the vector must not grow past its
        // reserved room while handles are in use.
        return &fibers.back();
    }
    void switchTo(void *fiber) override {
        if (fiber == mainFiber())
            return;
        // The fiber's work runs as an ordinary call, so returning from it stands for the switch
        // back to the main fiber.
        if (body != nullptr)
            body(*this);
        else if (run_entries)
            static_cast<Fiber *>(fiber)->entry(static_cast<Fiber *>(fiber)->argument);
    }
    void destroy(void *) override { destroyed++; }
    // Only the address matters, as a value that no made fiber can share.
    void *mainFiber() override { return &main; }

    int main = 0;
    std::vector<Fiber> fibers = std::vector<Fiber>();

    // Room for 64 fibers up front keeps the handles given out by create valid.
    FiberDouble() { fibers.reserve(64); }
};

class MainLoop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKEngineResetGlobals());
        QKNamesInitialize();
    }
    void TearDown() override {
        QKNamesFinalize();
        QKEngineReleaseGlobalStrings();
        // The tests point this at a display on their own stack, which is gone by now, so the
        // pointer must not stay.
        QKdisplay = nullptr;
    }
};

// The loop fiber's work in these tests: quit at once, or change the stack size first.
void Quit(FiberDouble &) {
    QKquitflag = 1;
}

// 4096 is raised to the floor of 65536 before the fiber is asked for. The recursion limit is the
// stack less 65536, which leaves 0.
TEST_F(MainLoop, StackLimitBelowTheFloorGivesTheFloorAndDropsRecursionLimit) {
    FiberDouble fibers;
    fibers.body = Quit;
    QKstacklimit = 4096;
    EXPECT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    ASSERT_EQ(1u, fibers.made.size());
    EXPECT_EQ(65536u, fibers.made[0]);
    EXPECT_EQ(65536u, QKstacklimit);
    EXPECT_EQ(65536u, QKeffectivestacklimit);
    EXPECT_EQ(0u, QKrecursionlimit);
    EXPECT_EQ(1u, fibers.destroyed);
}

TEST_F(MainLoop, RecursionLimitIsLoweredToTheStackLessSixtyFourKilobytesAndNeverRaised) {
    FiberDouble fibers;
    fibers.body = Quit;
    QKrecursionlimit = 400000;
    QKstacklimit = 262144;
    ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    // 262144 less 65536 is 196608, which is below 400000, so the limit drops. The second run would
    // allow far more, yet the value stays where the first run put it.
    EXPECT_EQ(196608u, QKrecursionlimit);
    // The first run left the flag set; without this the second run would start out already
    // quitting.
    QKquitflag = 0;
    QKstacklimit = 4u * 1048576u;
    ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    EXPECT_EQ(4u * 1048576u, QKeffectivestacklimit);
    EXPECT_EQ(196608u, QKrecursionlimit);
}

TEST_F(MainLoop, ReserveThatCannotBeMadeBacksOffInMegabyteSteps) {
    FiberDouble fibers;
    fibers.body = Quit;
    // The first three reserves, 3149824, 2101248 and 1052672 bytes, are all above this limit, so
    // each is refused and a megabyte is taken off. The floor of 65536 is the first that fits.
    fibers.limit = 1048576;
    QKstacklimit = 3u * 1048576u + 4096;
    ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    // The last step stops at the floor rather than at 4096 bytes.
    std::vector<uint32_t> expected = {3u * 1048576u + 4096, 2u * 1048576u + 4096, 1048576u + 4096, 65536};
    EXPECT_EQ(expected, fibers.asked);
    EXPECT_EQ(65536u, QKstacklimit);
    EXPECT_EQ(65536u, QKeffectivestacklimit);
}

TEST_F(MainLoop, ReserveBelowOneMegabyteThatCannotBeMadeEndsTheProcess) {
    FiberDouble fibers;
    fibers.body = Quit;
    // One byte under the floor, so no reserve the engine may ask for can succeed. Below a megabyte
    // there is no further step, so the run gives up after a single request.
    fibers.limit = 65535;
    QKstacklimit = 524288;
    EXPECT_EQ(kQKEngineRunNoFiber, QKEngineRunMainLoop(fibers));
    EXPECT_EQ(std::vector<uint32_t>{524288}, fibers.asked);
    // A lowered limit stays lowered; here nothing was lowered.
    EXPECT_EQ(524288u, QKstacklimit);
}

TEST_F(MainLoop, ExactlyOneMegabyteThatFailsTriesTheFloorOnce) {
    FiberDouble fibers;
    fibers.body = Quit;
    fibers.limit = 1000;
    QKstacklimit = 1048576;
    EXPECT_EQ(kQKEngineRunNoFiber, QKEngineRunMainLoop(fibers));
    // Taking a megabyte off 1048576 leaves 0, which is raised to the floor. That is refused too,
    // and being below a megabyte it ends the attempts.
    EXPECT_EQ((std::vector<uint32_t>{1048576, 65536}), fibers.asked);
}

// Changes "stacklimit" the first time, quits the second.
void ChangeSizeThenQuit(FiberDouble &fibers) {
    // create adds to made before the switch, so a size of 1 means that the first fiber is running.
    if (fibers.made.size() == 1)
        QKstacklimit = 2u * 1048576u;
    else
        QKquitflag = 1;
}

TEST_F(MainLoop, ChangedStackLimitMakesTheNextFiberWithTheNewReserve) {
    FiberDouble fibers;
    fibers.body = ChangeSizeThenQuit;
    // The first fiber comes back without the quit flag but with a changed limit, so it is
    // destroyed and a second one is made with the new reserve.
    ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    EXPECT_EQ((std::vector<uint32_t>{1048576, 2u * 1048576u}), fibers.made);
    EXPECT_EQ(2u, fibers.destroyed);
}

TEST_F(MainLoop, InitFiberRunsInitialiseWithTheStartReserve) {
    FiberDouble fibers;
    fibers.run_entries = false;
    QKEngineInitArgs args = {0, nullptr, nullptr, 1};
    // The fiber never ran initialise, so the succeeded byte stays 0.
    EXPECT_EQ(kQKEngineRunInitFailed, QKEngineRunInitFiber(fibers, args));
    EXPECT_EQ(std::vector<uint32_t>{1048576}, fibers.made);
    // Now every reserve above 0 is refused, which must be reported differently from an initialise
    // that ran without success.
    fibers.limit = 0;
    EXPECT_EQ(kQKEngineRunNoFiber, QKEngineRunInitFiber(fibers, args));
}

// A display whose wait counts and, on its second call, closes what kept the loop alive.
class WaitDouble : public QKDisplay {
public:
    int waits = 0;
    double duration = 0.0;
    bool wait(double seconds, bool dispatch, bool any_event) override {
        waits++;
        duration = seconds;
        // Waiting for the second call shows that the loop comes round again before the reasons to
        // keep running are removed.
        if (waits == 2) {
            QKiconicstackcount = 0;
            QKsocketcount = 0;
            cancelMessages(nullptr, nullptr);
        }
        return false;
    }
};

TEST_F(MainLoop, NothingOpenEndsTheLoopAtTheFirstStep) {
    WaitDouble display;
    QKdisplay = &display;
    FiberDouble fibers;
    QKeffectivestacklimit = QKstacklimit;
    ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    EXPECT_EQ(1u, QKquitflag);
    // The check for something left to do comes before the wait, so an idle engine quits without
    // sleeping once.
    EXPECT_EQ(0, display.waits);
    EXPECT_EQ(1u, fibers.made.size());
}

TEST_F(MainLoop, IconicStackPendingMessageOrSocketKeepsTheLoopRunning) {
    enum Keep { kIconic, kPending, kSocket };
    for (Keep keep : {kIconic, kPending, kSocket}) {
        // Each pass starts from fresh globals, above all a cleared quit flag, so that only the one
        // reason under test keeps the loop alive.
        QKEngineReleaseGlobalStrings();
        ASSERT_TRUE(QKEngineResetGlobals());
        WaitDouble display;
        QKdisplay = &display;
        if (keep == kIconic)
            QKiconicstackcount = 1;
        if (keep == kSocket)
            QKsocketcount = 1;
        if (keep == kPending)
            display.delayMessage(nullptr, QKN_idle, 200); // an engine-internal timer, id 0
        FiberDouble fibers;
        ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
        EXPECT_EQ(2, display.waits) << keep;
        EXPECT_EQ(60.0, display.duration) << keep;
        EXPECT_EQ(1u, QKquitflag) << keep;
        // The display ends with this pass, and the next pass resets the globals before it has a
        // new one.
        QKdisplay = nullptr;
    }
}

TEST_F(MainLoop, StepResetsTheDefaultStackClearsMemoryFlagAndDisarmsNothingWithoutServices) {
    WaitDouble display;
    QKdisplay = &display;
    display.delayMessage(nullptr, QKN_idle, 200); // something pending: the step runs
    QKmemoryexhausted = true;
    // Not a real stack, only a non-null address that must never be followed. The step has to
    // replace it with the home stack, which is null here.
    QKdefaultstack = reinterpret_cast<QKStack *>(&display);
    QKhomestack = nullptr;
    QKEngineMainLoopIteration();
    EXPECT_EQ(1, display.waits);
    EXPECT_FALSE(QKmemoryexhausted);
    EXPECT_EQ(nullptr, QKdefaultstack);
    EXPECT_EQ(0u, QKquitflag);
}

// A display whose wait counts its rounds and runs what the test gives it.
class RoundDisplay : public QKDisplay {
public:
    int waits = 0;
    std::function<void(int)> round;
    bool wait(double, bool, bool) override {
        // Counted before round is called, so the callback gets 1 for the first wait.
        waits++;
        if (round)
            round(waits);
        return false;
    }
};

class MainLoopStacks : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // Replaces the display made by the base fixture, which has to be deleted first or it would
        // be lost. The typed pointer reaches the same object for its counter and callback.
        delete QKdisplay;
        QKdisplay = display = new RoundDisplay;
        QKmaxwait = 0;
    }
    // The main stack "Main", home and default, whose handlers record what reaches it.
    QKStack *project() {
        QKStack *stack = mainStack("Main", "on shutDownRequest passes\non shutDown\n");
        QKhomestack = QKdefaultstack = stack;
        return stack;
    }
    RoundDisplay *display = nullptr;
};

TEST_F(MainLoopStacks, AnOpenStackKeepsTheLoopRunningUntilItClosesThenShutDownReachesTheDefaultCard) {
    QKStack *stack = project();
    stack->open();
    EXPECT_EQ(1u, QKstacks->getCount());
    // A second open of the same stack only raises it.
    stack->open();
    EXPECT_EQ(1u, QKstacks->getCount());
    display->round = [&](int n) {
        EXPECT_TRUE(calls().empty()) << "nothing sent while the stack is open";
        // A guard against an endless loop: if the close in round 3 has no effect, the fourth wait
        // reports a failure and forces the quit.
        if (n > 3) {
            ADD_FAILURE() << "the close did not end the loop";
            QKquitflag = 1;
        }
        if (n == 3) {
            stack->close();
            EXPECT_FALSE(QKstacks->contains(stack)) << "one close: the second open only raised it";
            // Closing a stack that is already closed must do no harm.
            stack->close();
        }
    };
    FiberDouble fibers;
    ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    // Rounds 1 to 3 wait; the step after the close finds no open stack, sends shutDown and quits
    // without a fourth wait.
    EXPECT_EQ(3, display->waits);
    EXPECT_TRUE(QKstacks->isEmpty());
    EXPECT_EQ(1u, QKquitflag);
    EXPECT_EQ(std::vector<std::string>{"shutDown"}, calls());
    EXPECT_EQ(1u, fibers.made.size());
}

TEST_F(MainLoopStacks, QuitWhileTheStackIsOpenEndsTheLoopAfterShutDown) {
    QKStack *stack = project();
    stack->open();
    display->round = [](int n) {
        QKExecutionContext ctx;
        // Runs inside the wait, the way a script's quit would arrive while events are handled,
        // with 3 as the exit code.
        QKEngineExecQuit(ctx, 3);
        if (n > 1) {
            ADD_FAILURE() << "the quit did not end the loop";
            QKquitflag = 1;
        }
    };
    FiberDouble fibers;
    ASSERT_EQ(kQKEngineRunOk, QKEngineRunMainLoop(fibers));
    EXPECT_EQ(1, display->waits);
    EXPECT_EQ(1u, QKquitflag);
    EXPECT_EQ(3, QKexitcode);
    // The quit command sent both; the loop sent no second "shutDown".
    EXPECT_EQ((std::vector<std::string>{"shutDownRequest", "shutDown"}), calls());
    EXPECT_TRUE(QKstacks->contains(stack)) << "the stack is still open: close closes it";
    // Put back by hand so that the flag does not carry over into the next test.
    QKabortflag = false;
}

TEST_F(MainLoopStacks, DeletedOpenStacksLeaveTheList) {
    QKStack *first = project();
    QKStack *other = mainStack("Other", "");
    first->open();
    other->open();
    EXPECT_EQ(2u, QKstacks->getCount());
    ASSERT_TRUE(other->deleteObject());
    EXPECT_EQ(1u, QKstacks->getCount()) << "deleting closes";
    // deleteObject takes the stack out of the lists but does not free it, so the memory is
    // released separately.
    delete other;
    QKStack *sub = new QKStack;
    first->addSubstack(sub);
    sub->open();
    EXPECT_EQ(2u, QKstacks->getCount());
    QKdispatcher->destroyStack(first, true);
    EXPECT_TRUE(QKstacks->isEmpty()) << "the stack and its substack were destroyed open";
    // The lists go while a stack is open: its close later touches none.
    QKStack *late = mainStack("Late", "");
    late->open();
    QKObjectListsDestroy();
    late->close();
    // The lists are made again, since the rest of the test and the fixture's clean-up expect them
    // to exist.
    ASSERT_TRUE(QKObjectListsCreate());
    EXPECT_TRUE(QKstacks->isEmpty());
}

TEST_F(MainLoopStacks, StepWithAStackOpenWaitsAndAfterTheCloseSendsShutDownAndQuits) {
    QKStack *stack = project();
    stack->open();
    // Calls the step directly, without fibers, so the state can be checked between one step and
    // the next.
    QKEngineMainLoopIteration();
    EXPECT_EQ(0u, QKquitflag);
    EXPECT_EQ(1, display->waits);
    EXPECT_TRUE(calls().empty());
    stack->close();
    QKEngineMainLoopIteration();
    EXPECT_EQ(1u, QKquitflag);
    EXPECT_EQ(1, display->waits) << "no wait once nothing is left";
    EXPECT_EQ(std::vector<std::string>{"shutDown"}, calls());
}

TEST_F(MainLoopStacks, StepDestroysTheStacksWaitingForDestruction) {
    QKStack *stack = project();
    QKStack *doomed = mainStack("Doomed", "on deleteStack\n");
    stack->open();
    // The open main stack is what keeps this step from quitting, so the check of the quit flag
    // shows that destroying a queued stack does not end the loop.
    QKstackstodestroy->add(doomed);
    QKEngineMainLoopIteration();
    EXPECT_TRUE(QKstackstodestroy->isEmpty());
    // After the step only the address of this stack may be used; here it is merely looked up.
    EXPECT_FALSE(QKdispatcher->isMainStack(doomed)) << "unlinked and deleted";
    EXPECT_EQ(0u, QKquitflag);
}

} // namespace
