// The depth guard on the engine's own fiber: a pending message whose handler sends itself
// again, delivered by the main loop on a loop fiber of the default reserve, stops with
// execution error 2 at the default recursion limit instead of overflowing the stack.
#include "object_test_support.h"

#ifdef _WIN32

#include "platform/windows/entry/entry.h"
#include "script/error_list.h"

namespace {

class EngineFiber : public ObjectWorld {};

TEST_F(EngineFiber, RecursiveSendsStopWithError2AtTheDefaultLimit) {
    MakeChain();
    int depth = 0, deepest = 0;
    std::string errors;
    uint32_t inner_status = 1;
    QKNameRef recurse = Name("recurse");
    DoubleHandler h = On("recurse");
    h.body = [&](QKExecutionContext &ctx, QKParameter *) {
        deepest = ++depth > deepest ? depth : deepest;
        uint32_t status = ctx.object->message(recurse, nullptr, true, true, false);
        if (--depth == 0) {
            inner_status = status;
            errors = executionErrors();
            QKquitflag = 1;
        }
        return status;
    };
    ScriptDouble::define("button", {h});
    SetScript(button, "button");
    QKnoui = true;
    QKquitflag = 0;
    ASSERT_EQ(QKstacklimit, kQKDefaultStackLimit);
    ASSERT_EQ(QKrecursionlimit, 400000u);
    QKdisplay->addMessage(button, recurse, 0.0, nullptr);

    QKWindowsFibers fibers;
    ASSERT_TRUE(fibers.convertThread());
    EXPECT_EQ(QKEngineRunMainLoop(fibers), kQKEngineRunOk);
    ConvertFiberToThread();

    EXPECT_EQ(inner_status, 0u);
    EXPECT_EQ(errors.substr(0, 6), "2,0,0\n");
    EXPECT_GT(deepest, 10);
    EXPECT_EQ(button->getRunningHandlerDepth(), 0u);
    QKValueRelease(recurse);
}

} // namespace

#endif
