// Variable references: key paths from key expressions (sequences give several keys, other
// arrays record 620), evaluation and stores through the path, handler frames and by-
// reference parameters, sameness, the bracketed keys' parse and the debuggable store.

#include "script/varref.h"

#include <functional>
#include <vector>

#include "exec_test_support.h"
#include "kernel/hooks.h"
#include "script/container.h"
#include "script/handler_call.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/literals.h"
#include "script/tokenizer.h"
#include "script/variable.h"

namespace {

// Builds references with the helpers here, lets them resolve to a container (a variable plus a
// list of key names), and checks that container, the stored value or the recorded errors. The
// fixture's variable is the usual root of the paths, and its context carries status and position,
// so a test that goes on after a failure has to reset both the status and the error list. Handler
// locals need an installed frame, so that test registers a native command, runs a small script
// that calls it, and checks from inside the callback. Key expressions pass to the reference that
// holds them, while containers and fetched values are released by the test.
class VarrefTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        ASSERT_TRUE(QKparseerrors->clear());
        ASSERT_TRUE(QKVariable::createWithCString("v", variable));
        context.line = 12;
        context.column = 3;
    }
    void TearDown() override { QKVariable::destroy(variable); }
    QKExecutionContext context;
    QKVariable *variable = nullptr;
};

// The caller owns the result and hands it to Held. Indexes are written as text, so {"1", "a"},
// {"2", "b"} makes a sequence of two, and an empty list makes an empty array.
QKArrayRef ArrayOf(const std::vector<std::pair<const char *, const char *>> &pairs) {
    QKArrayRef a = nullptr;
    // The checks here are EXPECT and not ASSERT because a fatal check returns without a value,
    // which a function with a result can't do.
    EXPECT_TRUE(QKArrayCreateMutable(a));
    for (const auto &p : pairs) {
        Held<QKName> key(Name(p.first));
        Held<QKString> value(Str(p.second));
        EXPECT_TRUE(QKArrayStoreValue(a, true, key.get(), value.get()));
    }
    return a;
}

// An empty key still shows through its slash, so "/z" means two keys, the first one empty. No keys
// and one empty key both give "", and key_count has to tell those apart.
std::string PathOf(const QKContainer &c) {
    std::string out;
    for (uint32_t i = 0; i < c.key_count; i++)
        out += (i ? "/" : "") + Native(QKNameGetString(c.keys[i]));
    return out;
}

// A reference to the variable with the given key nodes (taken over).
QKVarref *RefWithKeys(QKVariable *v, std::vector<QKExpression *> keys) {
    QKVarref *ref = new QKVarref(v);
    // One key sits directly in dimension, while two or more need the allocated array, so the count
    // set at the end must agree with the shape chosen here. With no keys neither field is touched.
    if (keys.size() == 1) {
        ref->dimension = keys[0];
    } else if (keys.size() > 1) {
        EXPECT_TRUE(QKMemoryAllocate(keys.size() * sizeof(QKExpression *), ref->dimensions));
        for (size_t i = 0; i < keys.size(); i++)
            ref->dimensions[i] = keys[i];
    }
    // The count is narrowed to eight bits, so callers pass at most 255 keys.
    ref->dimension_count = uint8_t(keys.size());
    return ref;
}

TEST_F(VarrefTest, KeyExpressionsMakeThePath) {
    Held<QKArray> sequence(ArrayOf({{"1", "a"}, {"2", "b"}, {"3", "c"}}));
    Held<QKArray> empty(ArrayOf({}));
    const struct {
        QKValueRef key;
        std::string path;
    } cases[] = {
        {sequence.get(), "a/b/c"},
        {empty.get(), ""}, // one key: the empty name
    };
    for (const auto &c : cases) {
        // The plain key after the array shows that expansion doesn't swallow what follows: two
        // expressions give four keys, a/b/c/z, for the sequence, and two keys, "/z", for the empty
        // array.
        QKVarref *ref = RefWithKeys(variable, {ValueNode(c.key), TextNode("z")});
        QKContainer container;
        ASSERT_TRUE(ref->evalPath(context, container));
        EXPECT_EQ(c.path + "/z", PathOf(container));
        EXPECT_EQ(variable, container.variable);
        QKContainer::destroy(container);
        delete ref;
    }
    EXPECT_EQ("", ExecErrors());

    // Stored through the three-key path.
    QKVarref *ref = RefWithKeys(variable, {ValueNode(sequence.get())});
    // One expression is enough for a three-level store, as the sequence supplies a, b and c.
    Held<QKString> x(Str("x"));
    ASSERT_TRUE(ref->set(context, x.get(), kQKVariableSetInto));
    Held<QKName> a(Name("a")), b(Name("b")), c(Name("c"));
    QKNameRef path[3] = {a.get(), b.get(), c.get()};
    // This compares references, not text: the element at the path is the very string that was
    // stored.
    EXPECT_EQ(x.get(), variable->fetchElementAtPath(context, path, 3));
    QKExecValue value = kQKExecValueNone;
    ref->eval(context, value);
    EXPECT_EQ(x.get(), value.valueref);
    // The value that eval fills in belongs to the test, which has to clear it.
    QKExecValueClear(value);
    delete ref;
}

// The first array has keys that aren't indexes, the second has 1 and 3 but no 2, and the third key
// fails while it is evaluated. The three end in the same single entry.
TEST_F(VarrefTest, UnusableKeysRecord620AndStoreNothing) {
    Held<QKArray> map(ArrayOf({{"a", "1"}, {"b", "2"}}));
    Held<QKArray> gapped(ArrayOf({{"1", "1"}, {"3", "2"}}));
    const struct {
        // A node serves one case only, since the reference made for that case takes it over.
        FixedExpression *key;
        const char *errors;
    } cases[] = {
        {ValueNode(map.get()), "620,12,3"},
        {ValueNode(gapped.get()), "620,12,3"},
        {FailingNode(kQKExecutionStatusError), "620,12,3"},
    };
    for (const auto &c : cases) {
        // The case before leaves its entry and an error status behind. Without both resets the
        // next comparison would also see the older "620,12,3".
        ASSERT_TRUE(QKexecutionerrors->clear());
        context.status = kQKExecutionStatusNormal;
        // The usable key comes first, so the failure happens when part of the path is already
        // known.
        QKVarref *ref = RefWithKeys(variable, {TextNode("first"), c.key});
        Held<QKString> x(Str("x"));
        EXPECT_FALSE(ref->set(context, x.get(), kQKVariableSetInto));
        EXPECT_EQ(kQKExecutionStatusError, context.status);
        EXPECT_EQ(c.errors, ExecErrors());
        // Still empty means that not even an element for "first" was made on the way to the bad
        // key.
        EXPECT_TRUE(variable->isEmpty());
        QKExecValue value = kQKExecValueNone;
        // A failed eval leaves the value at none, so there is nothing to clear.
        ref->eval(context, value);
        EXPECT_EQ(kQKExecValueKindNone, value.kind);
        delete ref;
    }
}

TEST_F(VarrefTest, ReferencesWithoutKeysActOnTheVariable) {
    QKVarref *ref = variable->newVarref();
    Held<QKString> hello(Str("hello"));
    ASSERT_TRUE(ref->set(context, hello.get(), kQKVariableSetInto));
    // The second store appends, which turns "hello" into the "hellohello" checked below.
    ASSERT_TRUE(ref->set(context, hello.get(), kQKVariableSetAfter));
    EXPECT_EQ(variable, ref->evalVariable(context));
    QKContainer container;
    ASSERT_TRUE(ref->evalContainer(context, container));
    EXPECT_EQ(variable, container.variable);
    EXPECT_EQ(0u, container.key_count);
    QKValueRef copy = nullptr;
    // The copy comes with a reference of its own, released separately from the container.
    ASSERT_TRUE(container.copyValue(context, copy));
    EXPECT_EQ("hellohello", Native(static_cast<QKStringRef>(copy)));
    QKValueRelease(copy);
    QKContainer::destroy(container);
    // Takes the first five of the ten characters away, so one "hello" remains.
    ASSERT_TRUE(ref->deleteRange(context, 0, 5));
    EXPECT_EQ("hello", Native(static_cast<QKStringRef>(variable->getValueRef())));
    // Disposing through the reference empties the variable but leaves the object in place; it is
    // still queried here and destroyed in TearDown.
    ASSERT_TRUE(ref->dispose(context));
    EXPECT_TRUE(variable->isEmpty());
    delete ref;

    QKVarref *keyed = RefWithKeys(variable, {TextNode("k")});
    // A single element is not a whole variable, so a reference with a key answers null here,
    // although storing and reading through it work.
    EXPECT_EQ(nullptr, keyed->evalVariable(context));
    ASSERT_TRUE(keyed->setReal(context, 2.5));
    QKExecValue value = kQKExecValueNone;
    keyed->eval(context, value);
    EXPECT_EQ(kQKExecValueKindValue, value.kind);
    EXPECT_EQ(2.5, QKNumberFetchAsReal(static_cast<QKNumberRef>(value.valueref)));
    QKExecValueClear(value);
    delete keyed;
}

// A command the test's native provider takes: it runs the check in the context of the
// handler that calls it, while the handler's frame is installed.
std::function<void(QKExecutionContext &)> s_probe;
// The comparison ignores case, as the option says, so the script may spell the command in any
// case.
bool ProbeCanHandle(QKNameRef name) {
    return QKStringIsEqualToCString(QKNameGetString(name), "probe", kQKStringOptionCaseless);
}
// Runs inside a call made by a script, so the current context must be set, and s_probe must hold a
// function before the script starts: calling an empty std::function throws.
bool ProbeHandle(QKNameRef, QKParameter *, uint32_t &r_status) {
    s_probe(*QKcurrentcontext);
    r_status = kQKExecutionStatusNormal;
    return true;
}
const QKNativeHandlerHook kProbe = {ProbeCanHandle, ProbeHandle};

TEST_F(VarrefTest, HandlerLocalsAndByReferenceParameters) {
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kProbe));
    // The @ makes pParam a by-reference parameter, which lets the handler store into the caller's
    // variable.
    Held<QKString> script(Str("on t @pParam\n  probe\nend t\n"));
    QKHandlerList list;
    ASSERT_EQ(1u, list.parse(nullptr, script.get()));
    Held<QKName> t(Name("t"));
    QKHandler *handler = nullptr;
    ASSERT_EQ(1u, list.findHandler(1, t.get(), handler));

    // Outside a call of the handler nothing is found: status error, no entry.
    QKVarref local(handler, 0, false);
    QKExecValue value = kQKExecValueNone;
    local.eval(context, value);
    EXPECT_EQ(kQKExecutionStatusError, context.status);
    EXPECT_EQ("", ExecErrors());

    QKVariable *caller = nullptr;
    ASSERT_TRUE(QKVariable::createWithCString("caller", caller));
    QKContainer *param_container = nullptr;
    QKNameRef *keys = nullptr;
    // The key array and the name in it aren't released by this test. They go to the container,
    // which in turn goes to the argument.
    ASSERT_TRUE(QKMemoryNewArray(1, sizeof(QKNameRef), keys));
    keys[0] = Name("outer");
    ASSERT_TRUE(QKContainer::createWithPath(caller, keys, 1, param_container));
    QKParameter *argument = new QKParameter;
    argument->setContainer(param_container);

    Held<QKString> x(Str("x"));
    // Made without a variable and then turned into a parameter reference by handler and flag.
    // Which variable it means is settled when it is evaluated in a running frame.
    QKVarref *param = RefWithKeys(nullptr, {TextNode("inner")});
    param->handler = handler;
    param->flags = kQKVarrefFlagParameter;
    bool probed = false;
    s_probe = [&](QKExecutionContext &running) {
        probed = true;
        // Local 0 is the handler's "it".
        QKVariable *it = local.fetchVariable(running);
        // A fatal check inside the lambda leaves the lambda only; the handler and the rest of the
        // test still run.
        ASSERT_NE(nullptr, it);
        EXPECT_EQ("it", Native(QKNameGetString(it->getName())));
        ASSERT_TRUE(local.set(running, x.get(), kQKVariableSetInto));
        EXPECT_EQ(x.get(), it->getValueRef());
        // The parameter's keys come first, then its own.
        QKContainer container;
        ASSERT_TRUE(param->evalPath(running, container));
        EXPECT_EQ(caller, container.variable);
        EXPECT_EQ("outer/inner", PathOf(container));
        QKContainer::destroy(container);
        EXPECT_EQ(nullptr, param->evalVariable(running));
        ASSERT_TRUE(param->set(running, x.get(), kQKVariableSetInto));
    };
    QKExecutionContext run(nullptr, &list, handler);
    EXPECT_EQ(kQKExecutionStatusNormal, handler->exec(run, argument));
    // The checks above sit in the callback, so if the command were not reached they would be
    // skipped without a sound. This flag turns that into a failure.
    EXPECT_TRUE(probed);
    // Borrows the name "outer" from the container, so this lookup has to come before the argument
    // is deleted.
    QKNameRef path[2] = {param_container->keys[0], nullptr};
    Held<QKName> inner(Name("inner"));
    path[1] = inner.get();
    EXPECT_EQ(x.get(), caller->fetchElementAtPath(context, path, 2));
    delete param;

    QKHookUnregister(kQKHookKindNativeHandler, &kProbe);
    // The argument's container refers to the caller's variable, so it goes first.
    QKParameter::deleteList(argument);
    QKVariable::destroy(caller);
}

// Sameness compares handlers by identity only.
QKHandler *const kSomeHandler = reinterpret_cast<QKHandler *>(0x1000);

// The handler pointer is a made-up address and must not be followed. p0 differs from l0 in the
// parameter flag alone and l1 in the index alone, so a failed check names the field that was
// ignored.
TEST_F(VarrefTest, Sameness) {
    QKVariable *other = nullptr;
    ASSERT_TRUE(QKVariable::createWithCString("other", other));
    QKVarref a(variable), b(variable), c(other);
    QKVarref l0(kSomeHandler, 0, false), l0again(kSomeHandler, 0, false), p0(kSomeHandler, 0, true),
        l1(kSomeHandler, 1, false);
    EXPECT_TRUE(a.isSameAs(&a));
    EXPECT_TRUE(a.isSameAs(&b));
    EXPECT_FALSE(a.isSameAs(&c));
    EXPECT_FALSE(l0.isSameAs(&a));
    EXPECT_TRUE(l0.isSameAs(&l0again));
    EXPECT_FALSE(l0.isSameAs(&p0));
    EXPECT_FALSE(l0.isSameAs(&l1));
    QKVariable::destroy(other);
}

// Gives the whole list as text, one entry to a line: number, line, column and the token at fault.
std::string ParseErrors() {
    QKStringRef text = nullptr;
    EXPECT_TRUE(QKparseerrors->copyText(text));
    std::string out = Native(text);
    QKValueRelease(text);
    return out;
}

TEST_F(VarrefTest, BracketedKeys) {
    std::string many;
    // 256 keys are one more than a reference can count.
    for (int i = 0; i < 256; i++)
        many += "[1]";
    const struct {
        std::string script;
        // 1 is success, which includes finding no bracket at all; 0 is an error. A key that fails
        // isn't counted, but those before it stay, hence 255 for the long script. A null error
        // text means that just the first number, 442, is compared.
        int result;
        uint32_t dimensions;
        const char *errors;
    } cases[] = {
        {"[1][\"two\"] rest", 1, 2, ""},
        {"rest", 1, 0, ""},
        {"", 1, 0, ""},
        {"[1 x", 0, 0, "443,1,2,x"},
        {"[]", 0, 0, "117,1,1,]\n442,1,1,]"},
        {many, 0, 255, nullptr},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        Held<QKString> text(Str(c.script.c_str()));
        QKScriptTokenizer tokenizer;
        ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
        QKVarref ref(variable);
        EXPECT_EQ(c.result, ref.parseDimensions(tokenizer)) << c.script;
        EXPECT_EQ(c.dimensions, ref.dimension_count) << c.script;
        if (c.errors != nullptr) {
            EXPECT_EQ(c.errors, ParseErrors()) << c.script;
        } else {
            EXPECT_EQ("442", ParseErrors().substr(0, 3));
        }
        // Picks the scripts with text after the keys. The parse must stop in front of that text,
        // so the next token is still "rest".
        if (c.result == 1 && !c.script.empty() && c.script.back() != ']') {
            int32_t kind = 0;
            ASSERT_EQ(1, tokenizer.next(kind));
            EXPECT_TRUE(tokenizer.tokenIs("rest"));
        }
    }
    // The two keys evaluate to their texts.
    Held<QKString> text(Str("[1][\"two\"]"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, text.get()));
    QKVarref ref(variable);
    ASSERT_EQ(1, ref.parseDimensions(tokenizer));
    QKContainer container;
    ASSERT_TRUE(ref.evalPath(context, container));
    EXPECT_EQ("1/two", PathOf(container));
    QKContainer::destroy(container);
}

TEST_F(VarrefTest, DebuggableStoreOfACountingRepeat) {
    QKVarref *ref = variable->newVarref();
    QKExecValue value = kQKExecValueNone;
    QKExecValueSetDouble(value, 4);
    ASSERT_TRUE(context.evalAndGiveDebuggable(ref, 1, 1, 900, value));
    // A successful store moves the value into the variable, where it stays a plain double, and
    // leaves the caller's copy at none.
    EXPECT_EQ(kQKExecValueKindNone, value.kind);
    EXPECT_EQ(kQKExecValueKindDouble, variable->getExecValue().kind);
    delete ref;

    // A reference that finds no variable (a local of a handler that is not running) fails
    // once, with the caller's number.
    QKHandler idle(kQKHandlerKindMessage, false);
    QKVarref lost(&idle, 0, false);
    Held<QKString> s(Str("s"));
    QKExecValueSetValue(value, s.get());
    EXPECT_FALSE(context.evalAndGiveDebuggable(&lost, 1, 1, 900, value));
    // The value is used up on failure as well, so the caller has nothing to clear in either case.
    EXPECT_EQ(kQKExecValueKindNone, value.kind);
    // The number is the 900 passed in, but the position is the context's 12,3 and not the 1, 1 of
    // the call.
    EXPECT_EQ("900,12,3", ExecErrors());
    EXPECT_EQ(kQKExecutionStatusError, context.status);
}

} // namespace
