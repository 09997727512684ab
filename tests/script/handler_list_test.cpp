// Handler lists and handlers through their interface: lookup by caseless name in every
// kind, the frame of a running call as the handler's own code sees it (parameter count and
// values, keys of getprop handlers, recursion), preserved script locals and the names of a
// handler's variables. Script behaviour is tested by the cases in tests/scripts.

#include "script/handler_list.h"

#include "exec_test_support.h"
#include "native_probe.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/handler_call.h"
#include "script/parameter.h"
#include "script/variable.h"

#include <string>
#include <vector>

namespace {

std::string Text(QKExecutionContext &context, QKValueRef value) {
    QKStringRef text = nullptr;
    EXPECT_TRUE(context.convertToString(value, text));
    std::string out = Native(text);
    QKValueRelease(text);
    return out;
}

class HandlerListTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        ASSERT_TRUE(QKparseerrors->clear());
    }
    void TearDown() override {
        QKpreservevariables = false;
        QKVariableDestroyGlobals();
    }
    uint32_t compile(const char *text) {
        Held<QKString> script(Str(text));
        return list.parse(nullptr, script.get());
    }
    QKHandler *find(uint8_t kind, const char *name) {
        Held<QKName> key(Name(name));
        QKHandler *handler = nullptr;
        return list.findHandler(kind, key.get(), handler) == 1 ? handler : nullptr;
    }
    // Runs the handler with text arguments; answers its status.
    uint32_t run(QKHandler *handler, const std::vector<const char *> &arguments) {
        QKParameter *first = nullptr, **tail = &first;
        for (const char *text : arguments) {
            Held<QKString> value(Str(text));
            QKParameter *p = nullptr;
            EXPECT_TRUE(QKParameter::createWithValue(value.get(), p));
            *tail = p;
            tail = &p->next;
        }
        QKExecutionContext running(nullptr, &list, handler);
        uint32_t status = handler->exec(running, first);
        QKParameter::deleteList(first);
        return status;
    }
    std::string param(QKExecutionContext &running, uint32_t index) {
        QKValueRef value = nullptr;
        EXPECT_TRUE(running.handler->getParam(running, index, value));
        std::string out = Text(running, value);
        QKValueRelease(value);
        return out;
    }

    NativeProbe probe;
    QKExecutionContext context;
    QKHandlerList list;
};

TEST_F(HandlerListTest, HandlersAreFoundByCaselessNameInTheirKind) {
    const char *words[] = {"on", "command", "function", "getprop", "setprop", "before", "after"};
    const uint8_t kinds[] = {1, 1, 2, 3, 4, 5, 6};
    std::string script;
    std::vector<std::pair<uint8_t, std::string>> names;
    for (int i = 0; i < 70; i++) {
        std::string name = "h" + std::to_string(i * 7919 % 1000) + "x";
        script += std::string(words[i % 7]) + " " + name + "\nend " + name + "\n";
        names.emplace_back(kinds[i % 7], name);
    }
    script += "private function hidden\nend hidden\n";
    ASSERT_EQ(1u, compile(script.c_str())) << script;
    for (const auto &[kind, name] : names) {
        std::string upper = name;
        for (char &c : upper)
            c = char(std::toupper(c));
        QKHandler *handler = find(kind, upper.c_str());
        ASSERT_NE(nullptr, handler) << name;
        EXPECT_EQ(kind, handler->getKind());
        EXPECT_FALSE(handler->isPrivate());
        EXPECT_EQ(nullptr, find(kind == 2 ? 1 : 2, name.c_str())) << name;
    }
    EXPECT_EQ(20u, list.getHandlerCount(kQKHandlerKindMessage));
    EXPECT_EQ(nullptr, find(kQKHandlerKindMessage, "absent"));
    ASSERT_NE(nullptr, find(kQKHandlerKindFunction, "Hidden"));
    EXPECT_TRUE(find(kQKHandlerKindFunction, "hidden")->isPrivate());
}

// Past the few handlers that a linear scan checks, and past the lookup table's growth, the
// first definition of a kind and caseless name is still the one kept; the same name of
// another kind is its own handler.
TEST_F(HandlerListTest, FirstDefinitionWinsAmongManyHandlers) {
    std::string script;
    uint32_t line = 1;
    std::vector<uint32_t> first_lines;
    auto add = [&](const char *word, const std::string &name) {
        script += std::string(word) + " " + name + "\nend " + name + "\n";
        line += 2;
    };
    for (int i = 0; i < 100; i++) {
        first_lines.push_back(line);
        add("on", "h" + std::to_string(i));
        if (i == 20 || i == 40 || i == 99)
            add("command", "H" + std::to_string(i / 2)); // a later, caseless duplicate
    }
    for (int i = 0; i < 100; i += 3)
        add("function", "h" + std::to_string(i));
    add("on", "h0");
    add("private function", "H3");
    ASSERT_EQ(1u, compile(script.c_str())) << script;
    EXPECT_EQ(100u, list.getHandlerCount(kQKHandlerKindMessage));
    EXPECT_EQ(34u, list.getHandlerCount(kQKHandlerKindFunction));
    for (int i = 0; i < 100; i++) {
        std::string name = "h" + std::to_string(i);
        QKHandler *handler = find(kQKHandlerKindMessage, name.c_str());
        ASSERT_NE(nullptr, handler) << name;
        EXPECT_EQ(first_lines[i], handler->getFirstLine()) << name;
        EXPECT_EQ(i % 3 == 0, find(kQKHandlerKindFunction, name.c_str()) != nullptr) << name;
    }
    EXPECT_FALSE(find(kQKHandlerKindFunction, "h3")->isPrivate());
}

// A handler declaring one parameter and called with three sees all three.
TEST_F(HandlerListTest, ParametersOfTheRunningCall) {
    ASSERT_EQ(1u, compile("on t pOne\n  probe\nend t\n"));
    QKHandler *t = find(kQKHandlerKindMessage, "t");
    ASSERT_NE(nullptr, t);
    bool probed = false;
    NativeProbe::check() = [&](QKExecutionContext &running) {
        probed = true;
        EXPECT_EQ(3u, running.handler->getParamCount());
        EXPECT_EQ("t", param(running, 0));
        EXPECT_EQ("a", param(running, 1));
        EXPECT_EQ("c", param(running, 3));
        EXPECT_EQ("", param(running, 4));
    };
    EXPECT_EQ(kQKExecutionStatusNormal, run(t, {"a", "b", "c"}));
    EXPECT_TRUE(probed);
    EXPECT_EQ(1u, t->getDeclaredParamCount());
    EXPECT_EQ(0u, t->getCallDepth());
}

// A getprop handler that declares a key receives it as its first parameter; one that does
// not never sees it, though it counts among the passed parameters.
TEST_F(HandlerListTest, GetpropKeys) {
    ASSERT_EQ(1u, compile("getprop withKey[pKey] pValue\n  probe\nend withKey\n"
                          "getprop withoutKey pValue\n  probe\nend withoutKey\n"));
    std::vector<std::string> seen;
    NativeProbe::check() = [&](QKExecutionContext &running) {
        seen.push_back(std::to_string(running.handler->getParamCount()) + ":" + param(running, 1) + "," +
                       param(running, 2));
    };
    EXPECT_EQ(kQKExecutionStatusNormal, run(find(kQKHandlerKindGetProp, "withKey"), {"key", "value"}));
    EXPECT_EQ(kQKExecutionStatusNormal, run(find(kQKHandlerKindGetProp, "withoutKey"), {"key", "value"}));
    EXPECT_EQ((std::vector<std::string>{"2:key,value", "2:value,"}), seen);
}

// A recursive call has a frame of its own; the outer one is back when it returns. A local
// declared while the handler runs is forgotten afterwards.
TEST_F(HandlerListTest, RecursionRestoresTheOuterFrame) {
    ASSERT_EQ(1u, compile("on t pValue\n  probe\nend t\n"));
    QKHandler *t = find(kQKHandlerKindMessage, "t");
    std::vector<std::string> seen;
    NativeProbe::check() = [&](QKExecutionContext &running) {
        std::string value = param(running, 1);
        seen.push_back(value + "@" + std::to_string(running.handler->getCallDepth()));
        if (value == "outer") {
            Held<QKName> name(Name("tLate"));
            QKExpression *node = nullptr;
            ASSERT_TRUE(running.handler->newVar(name.get(), nullptr, node));
            delete node;
            EXPECT_EQ(kQKExecutionStatusNormal, run(t, {"inner"}));
            seen.push_back(param(running, 1) + "@" + std::to_string(running.handler->getCallDepth()));
        }
    };
    uint16_t locals = t->getLocalCount();
    EXPECT_EQ(kQKExecutionStatusNormal, run(t, {"outer"}));
    EXPECT_EQ((std::vector<std::string>{"outer@1", "inner@2", "outer@1"}), seen);
    EXPECT_EQ(locals, t->getLocalCount());
    // The frame kept for the next call is as good as a new one.
    seen.clear();
    EXPECT_EQ(kQKExecutionStatusNormal, run(t, {"again"}));
    EXPECT_EQ((std::vector<std::string>{"again@1"}), seen);
}

TEST_F(HandlerListTest, PreservedScriptLocals) {
    ASSERT_EQ(1u, compile("local sAlpha\nlocal sBeta = 2\n"));
    ASSERT_TRUE(list.getScriptLocal(0)->setNativeString("kept"));
    ASSERT_TRUE(list.getScriptLocal(1)->setNativeString("changed"));
    auto locals = [&]() {
        std::string out;
        for (uint32_t i = 0; i < list.getScriptLocalCount(); i++) {
            QKVariable *v = list.getScriptLocal(i);
            out += Native(QKNameGetString(v->getName())) + "=" + Text(context, v->getValueRef()) + ";";
        }
        return out;
    };
    // Declarations without "=" keep their values; one with "=" takes its new value; one no
    // longer declared is gone.
    QKpreservevariables = true;
    ASSERT_EQ(1u, compile("local sBeta = 3\nlocal sAlpha, sGamma\n"));
    EXPECT_EQ("sBeta=3;sAlpha=kept;sGamma=;", locals());
    QKNameRef name = nullptr;
    QKValueRef initial = nullptr;
    list.getScriptLocalDeclaration(0, name, initial);
    EXPECT_EQ("3", Text(context, initial));
    list.getScriptLocalDeclaration(1, name, initial);
    EXPECT_EQ(nullptr, initial);
    ASSERT_EQ(1u, compile("local sGamma\n"));
    EXPECT_EQ("sGamma=;", locals());

    QKpreservevariables = false;
    ASSERT_TRUE(list.getScriptLocal(0)->setNativeString("lost"));
    ASSERT_EQ(1u, compile("local sGamma\n"));
    EXPECT_EQ("sGamma=;", locals());
}

TEST_F(HandlerListTest, VariableNames) {
    ASSERT_EQ(1u, compile("local s1, s2\nglobal gShared, gScript\n"
                          "on t pA, @pB\n  local tX\n  global gShared, gOwn\nend t\n"));
    QKStringRef names = nullptr;
    ASSERT_TRUE(find(kQKHandlerKindMessage, "t")->getVariableNames(true, names));
    EXPECT_EQ("pA,pB\nit,tX\ns1,s2\ngShared,gOwn,gScript", Native(names));
    QKValueRelease(names);
    ASSERT_TRUE(list.getVariableNames(names));
    EXPECT_EQ("s1,s2", Native(names));
    QKValueRelease(names);
    ASSERT_TRUE(list.getGlobalNames(names));
    EXPECT_EQ("gShared,gScript", Native(names));
    QKValueRelease(names);
}

} // namespace
