// Variables through the API: the unset rule, paths, the three modes and the joins of
// modify, appends in place, the plain kinds, ranges, removal, the globals and the
// environment, the message box, deferred variables and the encoded form.

#include "script/variable.h"

#include <vector>

#include "environment_services.h"
#include "exec_test_support.h"
#include "variable_test_support.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_streams.h"
#include "script/container.h"
#include "script/varref.h"
#include "formats/stream_primitives.h"

namespace {

// Keeps the variables a test makes and destroys them at the end. Variables from ensureGlobal
// belong to the global list instead and must not be added to made, or they would be destroyed
// twice.
class VariableTest : public ExecTest {
protected:
    // Stack files are big-endian; engine initialise sets the swap on this host.
    void SetUp() override {
        ExecTest::SetUp();
        QKStreamSwapBytes = true;
    }
    void TearDown() override {
        for (QKVariable *v : made)
            QKVariable::destroy(v);
        QKVariableDestroyGlobals();
    }
    // The result stays owned by the fixture, so tests do not destroy it. EXPECT is used because
    // ASSERT returns without a value, which a function with a result cannot do.
    QKVariable *Make(const char *name) {
        QKVariable *v = nullptr;
        EXPECT_TRUE(QKVariable::createWithCString(name, v));
        made.push_back(v);
        return v;
    }
    std::string Text(QKVariable *v) { return VariableText(context, v); }
    QKExecutionContext context;
    std::vector<QKVariable *> made;
};

// The caller owns the returned number; the tests wrap it in Held, which releases it.
QKValueRef Integer(int32_t v) {
    QKNumberRef n = nullptr;
    EXPECT_TRUE(QKNumberCreateWithInteger(v, n));
    return n;
}

// The length comes from the string, so zero bytes survive if the argument was built with an
// explicit length; a bare literal stops at its first zero.
QKDataRef Data(const std::string &bytes) {
    QKDataRef d = nullptr;
    EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), d));
    return d;
}

// Copies by pointer and count, so zero bytes are kept. The reference to the value stays with the
// caller.
std::string Bytes(QKValueRef v) {
    EXPECT_EQ(kQKValueTypeCodeData, QKValueGetTypeCode(v));
    QKDataRef d = static_cast<QKDataRef>(v);
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(d)), QKDataGetByteCount(d));
}

TEST_F(VariableTest, AnUndeclaredLocalReadsAsItsNameUntilPutInto) {
    // As the handler makes it: its own name as a string, marked unset.
    QKVariable *v = Make("counter");
    ASSERT_TRUE(v->setValue(QKNameGetString(v->getName())));
    v->setFlags(kQKVariableFlagUnset);
    EXPECT_TRUE(v->isUnset());
    EXPECT_EQ("counter", Text(v));

    // A store without the put command's clear leaves the flag: the name is still answered,
    // and evaluating reads what was stored.
    Held<QKValue> seven(Integer(7));
    ASSERT_TRUE(v->set(context, seven.get()));
    EXPECT_EQ("counter", Text(v));
    QKExecValue stored = kQKExecValueNone;
    // Compares the object itself, not just its text: evaluating answers the very number that was
    // stored, while Text() still gives the name. The record is then cleared by the caller.
    ASSERT_TRUE(v->evalElementAtPath(context, nullptr, 0, stored));
    EXPECT_EQ(seven.get(), stored.valueref);
    QKExecValueClear(stored);

    // The put command clears the flag first.
    QKVariable *w = Make("total");
    ASSERT_TRUE(w->setValue(QKNameGetString(w->getName())));
    w->setFlags(kQKVariableFlagUnset);
    w->clearUnsetFlag();
    EXPECT_FALSE(w->isUnset());
    EXPECT_TRUE(w->isEmpty());
    Held<QKValue> one(Integer(1));
    ASSERT_TRUE(w->set(context, one.get()));
    EXPECT_EQ("1", Text(w));
}

TEST_F(VariableTest, ClearingTheUnsetFlagKeepsAnyOtherValue) {
    QKVariable *v = Make("x");
    Held<QKString> other(Str("X")); // its name in another case counts as its name
    ASSERT_TRUE(v->setValue(other.get()));
    v->setFlags(kQKVariableFlagUnset);
    v->clearUnsetFlag();
    EXPECT_TRUE(v->isEmpty());
    Held<QKString> kept(Str("kept"));
    // Any content other than the name survives the clearing; only the flag goes.
    ASSERT_TRUE(v->setValue(kept.get()));
    v->setFlags(kQKVariableFlagUnset);
    v->clearUnsetFlag();
    EXPECT_EQ("kept", Text(v));
}

TEST_F(VariableTest, StoringAtAPathReplacesTextByAnArray) {
    QKVariable *v = Make("v");
    Held<QKString> text(Str("some text"));
    ASSERT_TRUE(v->set(context, text.get()));
    Held<QKName> k1(Name("1")), k2(Name("2"));
    // The path is a list of keys from the outside in, here element 2 of the array held in element
    // 1.
    QKNameRef path[2] = {k1.get(), k2.get()};
    Held<QKValue> one(Integer(1));
    // The old text is lost, not kept under some key: the new outer array has the one key "1",
    // whose value is an inner array.
    ASSERT_TRUE(v->setAtPath(context, one.get(), path, 2, kQKVariableSetInto));
    ASSERT_TRUE(v->isArray());
    QKArrayRef array = static_cast<QKArrayRef>(v->getValueRef());
    EXPECT_EQ(1u, QKArrayGetCount(array));
    QKValueRef element = nullptr;
    ASSERT_TRUE(QKArrayFetchValueOnPath(array, true, path, 2, element));
    EXPECT_EQ(1, QKNumberFetchAsInteger(static_cast<QKNumberRef>(element)));
    // Both lookups answer the same object, and neither result is released here.
    EXPECT_EQ(element, v->fetchElementAtPath(context, path, 2));
    // A missing key, or keys into a non-array element, read as empty.
    Held<QKName> k3(Name("3"));
    // With all three keys the walk reaches the number at [1][2] and cannot go on into it. Starting
    // at missing + 2 leaves the single key "3", which the outer array lacks.
    QKNameRef missing[3] = {k1.get(), k2.get(), k3.get()};
    EXPECT_EQ(kQKEmptyString, v->fetchElementAtPath(context, missing, 3));
    EXPECT_EQ(kQKEmptyString, v->fetchElementAtPath(context, missing + 2, 1));
}

TEST_F(VariableTest, PathLookupsFollowTheContextsCase) {
    QKVariable *v = Make("v");
    Held<QKName> upper(Name("Key")), lower(Name("key"));
    QKNameRef up = upper.get(), low = lower.get();
    Held<QKValue> one(Integer(1));
    ASSERT_TRUE(v->setAtPath(context, one.get(), &up, 1, kQKVariableSetInto));
    EXPECT_EQ(one.get(), v->fetchElementAtPath(context, &low, 1));
    // Case is decided by the context at the moment of the lookup and not when the element is
    // stored: the same array answers "key" before this line and not after it.
    context.caseSensitive = true;
    EXPECT_EQ(kQKEmptyString, v->fetchElementAtPath(context, &low, 1));
}

TEST_F(VariableTest, DataAfterDataJoinsBytes) {
    QKVariable *v = Make("v");
    Held<QKData> first(Data("\x01\x02")), second(Data("\x03\xFF"));
    ASSERT_TRUE(v->set(context, first.get()));
    // The content grows from 01 02 to 01 02 03 FF, and the join before it then gives 03 FF 01 02
    // 03 FF. Bytes such as FF must pass through without any reading as text.
    ASSERT_TRUE(v->set(context, second.get(), kQKVariableSetAfter));
    EXPECT_EQ(std::string("\x01\x02\x03\xFF"), Bytes(v->getValueRef()));
    ASSERT_TRUE(v->set(context, second.get(), kQKVariableSetBefore));
    EXPECT_EQ(std::string("\x03\xFF\x01\x02\x03\xFF"), Bytes(v->getValueRef()));
}

TEST_F(VariableTest, DataJoinsTextAsTextOnlyWhenTheTextIsNotNative) {
    // Native text takes data bytes; text outside Windows-1252 makes the join textual.
    QKVariable *native = Make("native");
    // E9 is a letter in Windows-1252, so this text has a native form and the join yields data, not
    // a string.
    Held<QKString> abc(Str("ab\xE9"));
    ASSERT_TRUE(native->set(context, abc.get()));
    Held<QKData> bytes(Data("cd"));
    ASSERT_TRUE(native->set(context, bytes.get(), kQKVariableSetAfter));
    // The literal is split because c and d are hex digits and would otherwise be read as part of
    // the \xE9 escape.
    EXPECT_EQ(std::string("ab\xE9" "cd"), Bytes(native->getValueRef()));

    QKVariable *wide = Make("wide");
    Held<QKString> omega(MakeString(u"\u03A9"));
    ASSERT_TRUE(wide->set(context, omega.get()));
    // Omega has no Windows-1252 byte, so turning the text into bytes would lose it. The data is
    // read as characters instead and the result stays a string.
    ASSERT_TRUE(wide->set(context, bytes.get(), kQKVariableSetAfter));
    ASSERT_EQ(kQKValueTypeCodeString, QKValueGetTypeCode(wide->getValueRef()));
    EXPECT_EQ(u"\u03A9cd", Units(static_cast<QKStringRef>(wide->getValueRef())));

    // Data after a plain number joins bytes of its text.
    QKVariable *number = Make("number");
    // Stored as a plain number without a value object; the join first writes it out as "2.5" and
    // then works on those bytes.
    ASSERT_TRUE(number->setReal(2.5));
    ASSERT_TRUE(number->set(context, bytes.get(), kQKVariableSetAfter));
    EXPECT_EQ("2.5cd", Bytes(number->getValueRef()));
}

TEST_F(VariableTest, TextJoinsAndModes) {
    const struct {
        uint32_t mode;
        const char *result;
    } cases[] = {{kQKVariableSetInto, "new"}, {kQKVariableSetAfter, "oldnew"}, {kQKVariableSetBefore, "newold"}};
    for (const auto &c : cases) {
        // Each round makes a separate variable called "v". Only globals are looked up by name, so
        // equal names do not clash here.
        QKVariable *v = Make("v");
        Held<QKString> old_text(Str("old")), new_text(Str("new"));
        ASSERT_TRUE(v->set(context, old_text.get()));
        ASSERT_TRUE(v->set(context, new_text.get(), c.mode));
        EXPECT_EQ(c.result, Text(v));
    }
    // Empty content, a plain kind and a number value as content.
    QKVariable *empty = Make("empty");
    Held<QKString> x(Str("x"));
    // There is nothing to join to, so after on an empty variable acts as a plain store.
    ASSERT_TRUE(empty->set(context, x.get(), kQKVariableSetAfter));
    EXPECT_EQ("x", Text(empty));
    QKVariable *plain = Make("plain");
    ASSERT_TRUE(plain->setReal(0.5));
    // The number is turned into text before the join, so the variable afterwards holds the string
    // "x0.5".
    ASSERT_TRUE(plain->set(context, x.get(), kQKVariableSetBefore));
    EXPECT_EQ("x0.5", Text(plain));
}

TEST_F(VariableTest, AppendingToAnArrayLeavesTheAppendedText) {
    QKVariable *v = Make("v");
    Held<QKName> key(Name("k"));
    QKNameRef k = key.get();
    Held<QKValue> one(Integer(1));
    ASSERT_TRUE(v->setAtPath(context, one.get(), &k, 1, kQKVariableSetInto));
    ASSERT_TRUE(v->isArray());
    Held<QKString> tail(Str("tail"));
    // An array adds no text of its own to a join, so the result is the tail alone. The array is
    // lost and no error is raised.
    ASSERT_TRUE(v->set(context, tail.get(), kQKVariableSetAfter));
    EXPECT_FALSE(v->isArray());
    EXPECT_EQ("tail", Text(v));
    EXPECT_EQ(kQKExecutionStatusNormal, context.status);
}

TEST_F(VariableTest, AppendsAtAPathJoinTheElement) {
    QKVariable *v = Make("v");
    Held<QKName> key(Name("k"));
    QKNameRef k = key.get();
    Held<QKString> a(Str("a")), b(Str("b"));
    // The first append turns the empty variable into an array and creates the element; the next
    // two join to it, giving "a", "ab" and then "bab".
    ASSERT_TRUE(v->setAtPath(context, a.get(), &k, 1, kQKVariableSetAfter));
    ASSERT_TRUE(v->setAtPath(context, b.get(), &k, 1, kQKVariableSetAfter));
    ASSERT_TRUE(v->setAtPath(context, b.get(), &k, 1, kQKVariableSetBefore));
    EXPECT_EQ("bab", Native(static_cast<QKStringRef>(v->fetchElementAtPath(context, &k, 1))));
}

// The held string changes in place while the variable is its only owner, and is copied
// as soon as someone else holds it.
TEST_F(VariableTest, AppendsWorkInPlaceOnlyForTheOnlyOwner) {
    QKVariable *v = Make("v");
    Held<QKString> c(Str("c"));
    // Appending to an empty variable gives it a string that is not c itself, which is what lets
    // the loop below change it in place.
    ASSERT_TRUE(v->set(context, c.get(), kQKVariableSetAfter));
    // Kept for comparing identity only, without taking a reference; an extra reference would make
    // the variable a shared owner and force a copy.
    QKValueRef held = v->getExecValue().valueref;
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(v->modify(context, c.get(), nullptr, 0, kQKVariableSetAfter));
    EXPECT_EQ(held, v->getExecValue().valueref);
    // One append before the loop and 100 in it make 101 units.
    EXPECT_EQ(101u, QKStringGetLength(static_cast<QKStringRef>(v->getValueRef())));

    QKValueRef snapshot = nullptr;
    // The copy shares the string, so there are now two owners. The next append has to build a new
    // string: the snapshot stays at 101 units and the variable goes on to 102.
    ASSERT_TRUE(v->copyValue(snapshot));
    ASSERT_TRUE(v->modify(context, c.get(), nullptr, 0, kQKVariableSetAfter));
    EXPECT_NE(snapshot, v->getExecValue().valueref);
    EXPECT_EQ(101u, QKStringGetLength(static_cast<QKStringRef>(snapshot)));
    EXPECT_EQ(102u, QKStringGetLength(static_cast<QKStringRef>(v->getValueRef())));
    QKValueRelease(snapshot);

    // A string given by set is the caller's: it is never changed.
    QKVariable *w = Make("w");
    Held<QKString> mine;
    // Mutable on purpose: what protects the caller's string is that it is shared, not that it is
    // fixed.
    ASSERT_TRUE(QKStringCreateMutable(0, mine.out()));
    ASSERT_TRUE(QKStringAppendNativeChars(mine.get(), "ab", 2));
    ASSERT_TRUE(w->set(context, mine.get()));
    ASSERT_TRUE(w->set(context, c.get(), kQKVariableSetAfter));
    EXPECT_EQ("ab", Native(mine.get()));
    EXPECT_EQ("abc", Text(w));
}

TEST_F(VariableTest, GivingKeepsPlainKindsPlain) {
    QKVariable *v = Make("v");
    QKExecValue record = kQKExecValueNone;
    QKExecValueSetDouble(record, 1.25);
    // Giving moves the content out: the record comes back as none, so the caller has nothing to
    // clear and may fill it again, as the next steps do.
    ASSERT_TRUE(v->giveExecValue(context, record, nullptr, 0, kQKVariableSetInto));
    EXPECT_EQ(kQKExecValueKindNone, record.kind);
    // The double stays a double inside the variable instead of becoming a number object.
    EXPECT_EQ(kQKExecValueKindDouble, v->getExecValue().kind);
    EXPECT_EQ("1.25", Text(v));
    // At a path the record becomes a value.
    Held<QKName> key(Name("k"));
    QKNameRef k = key.get();
    QKExecValueSetDouble(record, 3);
    // Array elements are values, so the double 3 is wrapped in a number object. The 1.25 held
    // until now is replaced by the array.
    ASSERT_TRUE(v->giveExecValue(context, record, &k, 1, kQKVariableSetInto));
    QKValueRef element = v->fetchElementAtPath(context, &k, 1);
    EXPECT_EQ(kQKValueTypeCodeNumber, QKValueGetTypeCode(element));
    // After: the record's text is appended.
    QKExecValueSetBool(record, true);
    ASSERT_TRUE(v->giveExecValue(context, record, &k, 1, kQKVariableSetAfter));
    // The number 3 is written as "3" and the boolean as "true", so the element becomes a string.
    EXPECT_EQ("3true", Native(static_cast<QKStringRef>(v->fetchElementAtPath(context, &k, 1))));
}

TEST_F(VariableTest, RangesReplaceUnitsOrBytes) {
    QKVariable *text = Make("text");
    Held<QKString> hello(Str("hello world")), there(Str("there"));
    ASSERT_TRUE(text->set(context, hello.get()));
    // Ranges are a start counted from zero and a length, not an end: 6 and 5 cover "world".
    ASSERT_TRUE(text->replaceRange(context, there.get(), 6, 5, nullptr, 0));
    EXPECT_EQ("hello there", Text(text));
    ASSERT_TRUE(text->deleteRange(context, 0, 6, nullptr, 0));
    EXPECT_EQ("there", Text(text));
    // A length past the end is cut to what is there, so only the last two letters of "there" go.
    ASSERT_TRUE(text->deleteRange(context, 3, 100, nullptr, 0));
    EXPECT_EQ("the", Text(text));

    QKVariable *data = Make("data");
    // The explicit length 4 is needed because the first byte is zero.
    Held<QKData> bytes(Data(std::string("\x00\x01\x02\x03", 4))), mid(Data("\xAA"));
    ASSERT_TRUE(data->set(context, bytes.get()));
    // Data is counted in bytes: 01 and 02 are replaced by the single AA, and the bytes around them
    // stay.
    ASSERT_TRUE(data->replaceRange(context, mid.get(), 1, 2, nullptr, 0));
    EXPECT_EQ(std::string("\x00\xAA\x03", 3), Bytes(data->getValueRef()));
    ASSERT_TRUE(data->deleteRange(context, 0, 1, nullptr, 0));
    EXPECT_EQ(std::string("\xAA\x03"), Bytes(data->getValueRef()));
    // A start beyond the end is moved back to the end. With two bytes held, start 9 has nothing to
    // replace and the new byte is simply added.
    ASSERT_TRUE(data->replaceRange(context, mid.get(), 9, 1, nullptr, 0));
    EXPECT_EQ(std::string("\xAA\x03\xAA"), Bytes(data->getValueRef()));
}

TEST_F(VariableTest, RemoveEmptiesOrDeletesAnElement) {
    QKVariable *v = Make("v");
    Held<QKName> a(Name("a")), b(Name("b"));
    QKNameRef ka = a.get(), kb = b.get();
    Held<QKValue> one(Integer(1));
    ASSERT_TRUE(v->setAtPath(context, one.get(), &ka, 1, kQKVariableSetInto));
    ASSERT_TRUE(v->setAtPath(context, one.get(), &kb, 1, kQKVariableSetInto));
    // The context ignores case by default, so "A" removes the element stored under "a" and leaves
    // "b".
    Held<QKName> upper(Name("A"));
    QKNameRef kA = upper.get();
    ASSERT_TRUE(v->remove(context, &kA, 1));
    EXPECT_EQ(1u, QKArrayGetCount(static_cast<QKArrayRef>(v->getValueRef())));
    // Without a path the whole variable is emptied, and its value then reads as the null object
    // rather than an empty string.
    ASSERT_TRUE(v->remove(context, nullptr, 0));
    EXPECT_TRUE(v->isEmpty());
    EXPECT_EQ(kQKNull, v->getValueRef());
}

TEST_F(VariableTest, GlobalsAreFoundIgnoringCaseNewestFirst) {
    QKVariable *a = nullptr, *b = nullptr, *again = nullptr;
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("alpha", a));
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("beta", b));
    // Ensuring a name that exists in another case answers the existing global and adds none, so
    // the list still runs from beta to alpha.
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("ALPHA", again));
    EXPECT_EQ(a, again);
    // New globals go to the head of the list.
    EXPECT_EQ(b, QKglobals);
    EXPECT_EQ(a, QKglobals->getNext());
    EXPECT_TRUE(a->hasFlag(kQKVariableFlagGlobal));
    EXPECT_EQ(b, QKVariable::findGlobalWithCString("Beta"));
    // Finding does not create: an unknown name gives null.
    EXPECT_EQ(nullptr, QKVariable::findGlobalWithCString("gamma"));
    // The reference object is the caller's to delete; deleting it leaves the variable alone.
    QKVarref *ref = a->newVarref();
    ASSERT_NE(nullptr, ref);
    EXPECT_EQ(a, ref->variable);
    EXPECT_EQ(kQKVarrefFlagPlain, ref->flags);
    delete ref;
}

// Gives the system layer a substitute environment held in a map, so the tests neither read nor
// change that of the real process.
class EnvironmentTest : public VariableTest {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        // Filled before the global is ensured, because the test expects the value to be there as
        // soon as the variable exists.
        services.environment["QKTEST_HOME"] = "/home/q";
        QKSystemSetServices(&services);
    }
    void TearDown() override {
        // The globals are destroyed first, while the services are still installed. The pointer is
        // then withdrawn, because services is a member and ends with the fixture.
        VariableTest::TearDown();
        QKSystemSetServices(nullptr);
    }
    EnvironmentServices services;
};

TEST_F(EnvironmentTest, DollarGlobalsMirrorTheEnvironment) {
    QKVariable *home = nullptr, *fresh = nullptr, *arg = nullptr, *count = nullptr;
    // The dollar sign belongs to the variable's name only; the environment is asked for
    // QKTEST_HOME.
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("$QKTEST_HOME", home));
    EXPECT_TRUE(home->hasFlag(kQKVariableFlagEnvironment));
    EXPECT_EQ("/home/q", Text(home));
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("$QKTEST_NEW", fresh));
    // A name the environment lacks still gives a global, and it starts empty.
    EXPECT_TRUE(fresh->isEmpty());

    Held<QKString> path(Str("/opt"));
    ASSERT_TRUE(home->set(context, path.get()));
    EXPECT_EQ("/opt", services.environment["QKTEST_HOME"]);
    Held<QKString> more(Str("/bin"));
    ASSERT_TRUE(home->set(context, more.get(), kQKVariableSetAfter));
    // After an append the whole joined value is written out, not just the added part.
    EXPECT_EQ("/opt/bin", services.environment["QKTEST_HOME"]);

    // The argument globals never reach the environment.
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("$1", arg));
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("$#", count));
    ASSERT_TRUE(arg->set(context, path.get()));
    ASSERT_TRUE(count->set(context, path.get()));
    // Looked up without the dollar sign, the form in which a mirrored variable would have been
    // stored.
    EXPECT_EQ(0u, services.environment.count("1"));
    EXPECT_EQ(0u, services.environment.count("#"));

    // Deleting the global removes the variable from the environment.
    ASSERT_TRUE(home->remove(context, nullptr, 0));
    EXPECT_EQ(0u, services.environment.count("QKTEST_HOME"));
    // Removal also succeeds for an argument global, which has no counterpart in the environment.
    ASSERT_TRUE(arg->remove(context, nullptr, 0));
}

// Sends standard output to a memory file so that tests can read what the message box shows when
// there is no user interface.
class MessageBoxTest : public VariableTest {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        QKplatformengine.no_user_interface = true; // the form without a user interface
        // Saved before it is replaced, so that TearDown can put the same handle back.
        saved = QKplatformengine.std_output;
        out = QKSystemOpenWritableMemoryFile();
        QKplatformengine.std_output = out;
    }
    void TearDown() override {
        // The old output is restored before the memory file is closed, so the engine is not left
        // with a closed handle.
        QKplatformengine.std_output = saved;
        QKplatformengine.no_user_interface = false;
        QKSystemCloseFile(out);
        VariableTest::TearDown();
    }
    // Gives everything written since SetUp, so each expectation repeats the earlier lines. The
    // size is used because the buffer need not end in a zero.
    std::string Shown() {
        return std::string(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    }
    QKFileHandle *saved = nullptr;
    QKFileHandle *out = nullptr;
};

TEST_F(MessageBoxTest, EveryChangeIsShown) {
    QKVariable *msg = nullptr;
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("msg", msg));
    // The name "msg" alone is not relied on: the flag is set by hand to make this global the
    // message box.
    msg->setFlags(kQKVariableFlagMessageBox);
    Held<QKString> hi(Str("hi")), line(Str("done\n"));
    ASSERT_TRUE(msg->set(context, hi.get()));
    // Storing the same text again shows it again; there is no comparison with the old content.
    ASSERT_TRUE(msg->set(context, hi.get()));
    // An append shows the whole new content, "hihi", on a line of its own.
    ASSERT_TRUE(msg->set(context, hi.get(), kQKVariableSetAfter));
    // The text already ends in a line break and no second one is added, whereas "hi" gets one.
    ASSERT_TRUE(msg->set(context, line.get()));
    EXPECT_EQ("hi\nhi\nhihi\ndone\n", Shown());
    // The plain setters and removal show nothing.
    ASSERT_TRUE(msg->setValue(hi.get()));
    ASSERT_TRUE(msg->remove(context, nullptr, 0));
    EXPECT_EQ("hi\nhi\nhihi\ndone\n", Shown());
    QKVarref *ref = msg->newVarref();
    // An ordinary global gives a reference marked plain. The message box must not, so code that
    // handles plain references specially can tell it apart.
    EXPECT_EQ(0, ref->flags & kQKVarrefFlagPlain);
    delete ref;
}

// Passed to the initialiser as its argument: it counts the calls and chooses the answer to return.
struct InitializerLog {
    int calls = 0;
    bool succeed = true;
};

bool Initialize(void *argument, QKVariable *variable) {
    InitializerLog *log = static_cast<InitializerLog *>(argument);
    log->calls++;
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString("ready", s));
    // The variable keeps its own reference, since the local one is released right after.
    variable->setValue(s);
    QKValueRelease(s);
    // The value has been stored even when the answer is false, so the failing case shows that the
    // answer decides and not the content.
    return log->succeed;
}

TEST_F(VariableTest, DeferredVariablesInitialiseOnceOnFirstUse) {
    InitializerLog log;
    Held<QKName> name(Name("lazy"));
    QKVariable *v = nullptr;
    ASSERT_TRUE(QKVariable::createDeferred(name.get(), Initialize, &log, v));
    made.push_back(v);
    EXPECT_TRUE(v->hasFlag(kQKVariableFlagDeferred));
    QKVarref *ref = v->newVarref();
    // A deferred variable hands out its own kind of reference. Making one does not run the
    // initialiser, as the count of 0 confirms.
    ASSERT_NE(nullptr, dynamic_cast<QKDeferredVarref *>(ref));
    EXPECT_EQ(0, log.calls);
    for (int i = 0; i < 3; i++) {
        QKExecValue value = kQKExecValueNone;
        // The first round runs the initialiser and drops the deferred flag. Later rounds go
        // through the same reference object and must find the value without a second call, so the
        // count ends at 1.
        ref->eval(context, value);
        EXPECT_EQ("ready", Native(static_cast<QKStringRef>(value.valueref)));
        QKExecValueClear(value);
    }
    EXPECT_EQ(1, log.calls);
    EXPECT_FALSE(v->hasFlag(kQKVariableFlagDeferred));
    delete ref;

    InitializerLog failing;
    failing.succeed = false;
    QKVariable *w = nullptr;
    ASSERT_TRUE(QKVariable::createDeferred(name.get(), Initialize, &failing, w));
    made.push_back(w);
    ref = w->newVarref();
    QKExecValue value = kQKExecValueNone;
    ref->eval(context, value);
    EXPECT_EQ(kQKExecutionStatusError, context.status);
    // No value comes out although the initialiser stored "ready". The status alone tells of the
    // failure, and no entry is added to the error list.
    EXPECT_EQ(kQKExecValueKindNone, value.kind);
    EXPECT_EQ("", ExecErrors());
    delete ref;
}

// ---------------------------------------------------------------------------------------
// The encoded form.

std::string Encoded(QKVariable *v) {
    // Encode hands over a buffer that the caller must free with QKMemoryDeallocate. It is copied
    // by count because encodings contain zero bytes.
    void *bytes = nullptr;
    uint32_t count = 0;
    EXPECT_TRUE(v->encode(bytes, count));
    std::string out(static_cast<const char *>(bytes), count);
    QKMemoryDeallocate(bytes);
    return out;
}

TEST_F(VariableTest, EncodedForms) {
    QKVariable *v = Make("v");
    // An empty variable is the tag byte alone.
    EXPECT_EQ(std::string("\x02", 1), Encoded(v));
    ASSERT_TRUE(v->setReal(0.5));
    // Tag 4 and the eight bytes of the double with the lowest first: 0.5 is 3FE0000000000000 in
    // hex, so E0 3F comes last.
    EXPECT_EQ(std::string("\x04\x00\x00\x00\x00\x00\x00\xE0\x3F", 9), Encoded(v));
    ASSERT_TRUE(v->setInteger(-1));
    // Integers have no tag of their own and are written as doubles: -1 is BFF0000000000000.
    EXPECT_EQ(std::string("\x04\x00\x00\x00\x00\x00\x00\xF0\xBF", 9), Encoded(v));
    Held<QKString> hi(Str("hi"));
    ASSERT_TRUE(v->setValue(hi.get()));
    // The length is four bytes with the highest first and counts the closing zero: two letters and
    // the zero make 3.
    EXPECT_EQ(std::string("\x03\x00\x00\x00\x03hi\x00", 8), Encoded(v));
    Held<QKData> bytes(Data(std::string("\xFF\x00", 2)));
    ASSERT_TRUE(v->setValue(bytes.get()));
    // Data uses the same tag and closing zero as text, so the encoding does not record which of
    // the two it was.
    EXPECT_EQ(std::string("\x03\x00\x00\x00\x03\xFF\x00\x00", 8), Encoded(v));
    Held<QKName> key(Name("k"));
    QKNameRef k = key.get();
    ASSERT_TRUE(v->setElementAtPath(&k, 1, false, hi.get()));
    // Tag 5 and a four-byte element count of 1, then the key with a one-byte length that counts
    // its closing zero, then the element with a two-byte length and no closing zero.
    EXPECT_EQ(std::string("\x05\x00\x00\x00\x01\x02k\x00\x00\x02hi", 12), Encoded(v));
}

TEST_F(VariableTest, DecodingRestoresTheValue) {
    QKVariable *source = Make("source");
    QKVariable *target = Make("target");
    // An array, then data (which comes back as text), then a number.
    Held<QKName> key(Name("k"));
    QKNameRef k = key.get();
    Held<QKString> value(Str("v"));
    ASSERT_TRUE(source->setElementAtPath(&k, 1, false, value.get()));
    std::string bytes = Encoded(source);
    // The same target is decoded into three times, so each decode must also replace whatever the
    // one before it left.
    ASSERT_TRUE(target->decode(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(target->isArray());
    EXPECT_EQ("v", Native(static_cast<QKStringRef>(target->fetchElementAtPath(context, &k, 1))));

    Held<QKData> data(Data("\xE9z"));
    ASSERT_TRUE(source->setValue(data.get()));
    bytes = Encoded(source);
    ASSERT_TRUE(target->decode(bytes.data(), uint32_t(bytes.size())));
    // The type is lost on the way: data comes back as a string, its bytes read as native
    // characters, so E9 becomes U+00E9.
    ASSERT_EQ(kQKValueTypeCodeString, QKValueGetTypeCode(target->getValueRef()));
    EXPECT_EQ(u"\u00E9z", Units(static_cast<QKStringRef>(target->getValueRef())));

    ASSERT_TRUE(source->setReal(-2.75));
    bytes = Encoded(source);
    ASSERT_TRUE(target->decode(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ("-2.75", Text(target));
}

TEST_F(VariableTest, DamagedEncodingsFailAndLeaveTheVariable) {
    QKVariable *v = Make("v");
    Held<QKString> kept(Str("kept"));
    ASSERT_TRUE(v->setValue(kept.get()));
    // Explicit lengths keep the zero bytes, and the split before "ab" stops the hex escape from
    // taking in those letters. The first case lacks even a tag. The last promises two elements but
    // holds one, so it fails only after a good element has been read.
    const std::string cases[] = {
        std::string(""),
        std::string("\x01", 1),                              // no such tag
        std::string("\x06", 1),
        std::string("\x03\xFF\xFF\xFF\xFF" "ab", 7),         // a text longer than the bytes
        std::string("\x04\x00\x00", 3),                      // a short double
        std::string("\x05\x3F\xFF\xFF\xFF\x02k\x00", 8),     // an element count the bytes cannot hold
        std::string("\x05\x00\x00\x00\x02\x02k\x00\x00\x01v", 11),
    };
    for (const std::string &c : cases) {
        // The size printed on failure tells which case it was, except that the two one-byte cases
        // both print 1.
        EXPECT_FALSE(v->decode(c.data(), uint32_t(c.size()))) << c.size();
        // A failed decode must leave the old content, even when part of the input could be read,
        // so nothing may be stored before the whole input has proved good.
        EXPECT_EQ("kept", Text(v));
    }
}

} // namespace
