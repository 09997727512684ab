// A stack of the dispatcher over the real compiler, for the tests that send messages to real
// scripts: names, "the result", a display that reports the abort key at a chosen check, the
// dispatcher, the stack base of the recursion check, and the "probe" command.
#pragma once

#include "exec_test_support.h"
#include "native_probe.h"
#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <string>
#include <vector>

inline std::string VariableText(QKExecutionContext &context, QKVariable *variable) {
    if (variable == nullptr)
        return "<none>";
    QKValueRef value = nullptr;
    QKStringRef text = nullptr;
    EXPECT_TRUE(variable->copyValue(value));
    EXPECT_TRUE(context.convertToString(value, text));
    std::string out = Native(text);
    QKValueRelease(text);
    QKValueRelease(value);
    return out;
}

// Reports the abort key at the abort_at-th check (counting from 1), once. Nobody is at the
// screen: a wait ends at once as interrupted, so that a script waiting for something that no
// event brings ends instead of hanging the test.
class AbortKeyDisplay : public QKDisplay {
public:
    AbortKeyDisplay() { setAbortCheckDue(&kQKAbortCheckAlways); }
    bool checkAbortKey() override { return ++checks == abort_at; }
    bool wait(double, bool, bool) override { return true; }
    uint32_t checks = 0;
    uint32_t abort_at = 0;
};

// A stack of the dispatcher, with a card, over the real compiler.
class StackScriptTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        ASSERT_TRUE(QKEngineResetGlobals());
        QKNamesInitialize();
        ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
        QKEngineStateUseResultVariable();
        QKdisplay = &display;
        QKdispatcher = new QKDispatcher;
        QKstacktop = __builtin_frame_address(0);
        QKnoui = true;
    }
    void TearDown() override {
        delete QKdispatcher;
        QKdispatcher = nullptr;
        QKdisplay = nullptr;
        QKstacktop = nullptr;
        QKdefaultstack = nullptr;
        QKEngineStateUseResultSlot();
        QKVariable::destroy(QKresult);
        QKresult = nullptr;
        QKVariableDestroyGlobals();
        QKNamesFinalize();
        QKEngineReleaseGlobalStrings();
    }
    QKStack *stack(const char *script) {
        QKStack *made = new QKStack;
        made->assignNameFromCString("frames");
        Held<QKString> text(Str(script));
        made->setScriptValue(text.get());
        made->addCard(new QKCard);
        QKdispatcher->appendStack(made);
        EXPECT_TRUE(made->parseScript(false, true));
        QKdefaultstack = made;
        return made;
    }
    uint32_t send(QKStack *target, const char *message) {
        Held<QKName> name(Name(message));
        return target->message(name.get(), nullptr, true, true, false);
    }
    std::string global(const char *name) {
        QKVariable *variable = nullptr;
        EXPECT_TRUE(QKVariable::ensureGlobalWithCString(name, variable));
        QKExecutionContext context;
        return VariableText(context, variable);
    }
    // The first field of each line of the execution error list.
    std::vector<std::string> errorCodes() {
        std::vector<std::string> codes;
        std::string all = ExecErrors();
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find('\n', at);
            std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
            codes.push_back(line.substr(0, line.find(',')));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return codes;
    }

    NativeProbe probe; // before any compile: the compile asks the providers
    AbortKeyDisplay display;
};
