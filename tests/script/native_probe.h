// "probe", a command that a native provider of the tests takes: it runs a check of the test
// in the context of the handler that calls it, while that handler's frame is installed.
// Registered for the life of a NativeProbe.
#pragma once

#include "runtime/hooks.h"
#include "script/execution_context.h"
#include "script/handler_call.h"

#include <gtest/gtest.h>

#include <functional>

class NativeProbe {
public:
    NativeProbe() { EXPECT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kOperations)); }
    ~NativeProbe() {
        QKHookUnregister(kQKHookKindNativeHandler, &kOperations);
        check() = nullptr;
    }
    NativeProbe(const NativeProbe &) = delete;
    NativeProbe &operator=(const NativeProbe &) = delete;

    // What the next calls of "probe" run.
    static std::function<void(QKExecutionContext &)> &check() {
        static std::function<void(QKExecutionContext &)> current;
        return current;
    }

private:
    static bool canHandle(QKNameRef name) {
        return QKStringIsEqualToCString(QKNameGetString(name), "probe", kQKStringOptionCaseless);
    }
    static bool handle(QKNameRef, QKParameter *, uint32_t &r_status) {
        if (check())
            check()(*QKcurrentcontext);
        r_status = kQKExecutionStatusNormal;
        return true;
    }
    static constexpr QKNativeHandlerHook kOperations = {canHandle, handle};
};
