// The execution context record: its defaults and copies, error recording into the execution
// error list, the thrown-value lock, comparison options, secure-mode guards, the variable
// lookup without a script, and statement lists.

#include "script/execution_context.h"

#include "exec_test_support.h"
#include "script/script_state.h"
#include "platform/services/engine_record.h"
#include "exec/secure_mode.h"
#include "script/variable.h"

#include <cstdlib>
#include <cstring>

namespace {

using ContextTest = ExecTest;

// Works in reference counts relative to a baseline, since the delimiter constants are shared
// strings whose absolute counts depend on who else holds them. Each delimiter field of a context
// owns one reference, and the test follows the counts through construction, copy, assignment and
// destruction.
TEST_F(ContextTest, FreshContextHasTheDefaults) {
    int32_t comma = kQKCommaString->references, newline = kQKNewlineString->references;
    {
        QKExecutionContext context;
        EXPECT_EQ(context.status, kQKExecutionStatusNormal);
        EXPECT_EQ(context.object, nullptr);
        EXPECT_EQ(context.behaviourUse, nullptr);
        EXPECT_EQ(context.handlerList, nullptr);
        EXPECT_EQ(context.handler, nullptr);
        EXPECT_EQ(context.numberFormatWidth, 8);
        EXPECT_EQ(context.numberFormatMaxFraction, 6);
        EXPECT_EQ(context.numberFormatMinFraction, 0);
        EXPECT_EQ(context.centuryCutoff, 35);
        EXPECT_EQ(context.line, 0);
        EXPECT_EQ(context.column, 0);
        EXPECT_FALSE(context.convertOctals || context.caseSensitive || context.formSensitive ||
                     context.wholeMatches || context.useSystemDate || context.useUnicode ||
                     context.numericEvaluation);
        EXPECT_EQ(context.itemDelimiter, kQKCommaString);
        EXPECT_EQ(context.columnDelimiter, kQKTabString);
        EXPECT_EQ(context.lineDelimiter, kQKNewlineString);
        EXPECT_EQ(context.rowDelimiter, kQKNewlineString);
        EXPECT_EQ(kQKCommaString->references, comma + 1);
        // Two newline references for one context, because lineDelimiter and rowDelimiter each
        // retain the same string.
        EXPECT_EQ(kQKNewlineString->references, newline + 2);

        // A copy retains the delimiters again, and so does an assignment.
        QKExecutionContext copy(context);
        EXPECT_EQ(kQKCommaString->references, comma + 2);
        QKExecutionContext assigned;
        Held<QKString> semicolon(Str(";"));
        // The field owns the comma it got by default, so that reference is given back before the
        // pointer is overwritten; otherwise the comma count would end one too high.
        QKValueRelease(assigned.itemDelimiter);
        assigned.itemDelimiter = QKValueRetain(semicolon.get());
        // Read after the retain, so it counts the reference of the field as well as that of the
        // Held. The assignment must drop exactly the field's one.
        int32_t held = semicolon.get()->references;
        assigned = copy;
        EXPECT_EQ(semicolon.get()->references, held - 1);
        EXPECT_EQ(assigned.itemDelimiter, kQKCommaString);
        // One reference each for context, copy and assigned: the assignment took back the comma
        // that was released by hand above.
        EXPECT_EQ(kQKCommaString->references, comma + 3);
    }
    // The inner scope has ended and destroyed all three contexts, so both counts must be back at
    // their baselines.
    EXPECT_EQ(kQKCommaString->references, comma);
    EXPECT_EQ(kQKNewlineString->references, newline);
}

// Each recorded error becomes one line of code, line, column and, if given, a hint.
TEST_F(ContextTest, ErrorsAreRecordedAtTheContextsPosition) {
    QKExecutionContext context;
    context.line = 12;
    context.column = 3;
    Held<QKString> hint(Str("some hint"));
    context.legacyThrow(100, hint.get());
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    // Set back to normal so that the next check proves the second throw sets the status itself.
    context.status = kQKExecutionStatusNormal;
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so it would come out negative
    // if the number were handled as signed.
    context.legacyThrowWithNumber(101, 4000000000u);
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    context.legacyThrow(102);
    EXPECT_EQ(ExecErrors(), "100,12,3,some hint\n101,12,3,4000000000\n102,12,3");
}

// A thrown value replaces what the list held, here error 5, and later errors are not added. Error
// 7 leaves the text at "my error" but still sets the status, so execution stops as for any other
// error.
TEST_F(ContextTest, ThrownValueLocksTheList) {
    QKExecutionContext context;
    context.legacyThrow(5);
    Held<QKString> thrown(Str("my error"));
    context.status = kQKExecutionStatusNormal;
    context.userThrow(thrown.get());
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    EXPECT_EQ(ExecErrors(), "my error");
    context.status = kQKExecutionStatusNormal;
    context.legacyThrow(7);
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    EXPECT_EQ(ExecErrors(), "my error");
}

TEST_F(ContextTest, ComparisonOptionsOfTheFlags) {
    QKExecutionContext context;
    struct Case {
        bool case_sensitive, form_sensitive;
        // The results are not two independent bits: with case sensitivity off, form sensitivity
        // gives 3 and its absence 2, while with case sensitivity on the order is reversed, 0 and
        // 1.
        QKStringOptions options;
    } cases[] = {{true, true, 0}, {true, false, 1}, {false, false, 2}, {false, true, 3}};
    for (const Case &c : cases) {
        context.caseSensitive = c.case_sensitive;
        context.formSensitive = c.form_sensitive;
        EXPECT_EQ(context.getStringOptions(), c.options);
    }
}

TEST_F(ContextTest, DeniedDiskAccessRecords679AtLineZero) {
    QKExecutionContext context;
    // A non-zero position, so that the zeros in the recorded errors can only come from the guard
    // and not from an unset context.
    context.line = 40;
    context.column = 2;
    EXPECT_TRUE(context.ensureDiskAccessIsAllowed());
    EXPECT_EQ(ExecErrors(), "");
    // The mask holds one bit per category, with the category constant as the bit's index.
    QKSecureModeForbidCategories(1u << kQKSecureCategoryDisk);
    EXPECT_FALSE(context.ensureDiskAccessIsAllowed());
    EXPECT_EQ(context.status, kQKExecutionStatusError);
    uint32_t status = kQKExecutionStatusNormal;
    // The form without a context reports through the status pointer and records the same error,
    // hence two identical lines below.
    EXPECT_FALSE(QKExecEnsureDiskAccessIsAllowed(&status));
    EXPECT_EQ(status, kQKExecutionStatusError);
    // The mask lives outside the context, so it has to be cleared here or it would go on denying
    // disk access after this test.
    QKPlatformResetForbiddenCategories();
    EXPECT_EQ(ExecErrors(), "679,0,0\n679,0,0");

    // With the mask empty again every guard allows.
    context.status = kQKExecutionStatusNormal;
    EXPECT_TRUE(context.ensureNetworkIsAllowed() && context.ensureProcessIsAllowed() &&
                context.ensurePrintingIsAllowed() && context.ensurePrivacyIsAllowed());
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
}

TEST_F(ContextTest, LookupWithoutHandlerOrScriptFails) {
    QKExecutionContext context;
    Held<QKName> name(Name("x"));
    // Starts as a non-null address that is never dereferenced, so that finding null afterwards
    // proves the failed lookup wrote the output.
    QKVarref *found = reinterpret_cast<QKVarref *>(&context);
    EXPECT_FALSE(context.findVar(name.get(), found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(context.getItVarref(), nullptr);
    // "It" without a handler changes nothing and releases what it was given.
    Held<QKString> s(Str("v"));
    // Taken before the record is filled, so an equal count afterwards means that giveItExecValue
    // released the reference the record carried.
    int32_t before = s.get()->references;
    QKExecValue record = kQKExecValueNone;
    QKExecValueSetValue(record, s.get());
    context.giveItExecValue(record);
    EXPECT_EQ(s.get()->references, before);
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
}

// The text of "the result", or "<none>".
std::string ResultText() {
    QKValueRef result = QKPlatformResultGet();
    if (result == nullptr)
        return "<none>";
    // The type is checked first because the static_cast below checks nothing.
    if (QKValueGetTypeCode(result) != kQKValueTypeCodeString)
        return "<not a string>";
    return Native(static_cast<QKStringRef>(result));
}

// Reads every result back through the platform's slot, which the helpers write only while the
// QKresult variable does not exist.
TEST_F(ContextTest, ResultHelpers) {
    QKExecutionContext context;
    ASSERT_TRUE(context.setTheResultToCString("done"));
    EXPECT_EQ(ResultText(), "done");
    context.setTheResultToEmpty();
    EXPECT_EQ(ResultText(), "<none>");

    // A boolean is stored as its text, not as the boolean value.
    ASSERT_TRUE(context.setTheResultToBoolean(false));
    EXPECT_EQ(ResultText(), "false");
    EXPECT_TRUE(QKStringIsNative(static_cast<QKStringRef>(QKPlatformResultGet())));

    ASSERT_TRUE(context.setTheResultToReal(2.5));
    QKValueRef result = QKPlatformResultGet();
    ASSERT_EQ(QKValueGetTypeCode(result), kQKValueTypeCodeNumber);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(QKNumberFetchAsReal(static_cast<QKNumberRef>(result)), 2.5);

    // A copy of the value: a later change of the original does not reach the result.
    Held<QKString> text;
    ASSERT_TRUE(QKStringMutableCopy(Held<QKString>(Str("abc")).get(), text.out()));
    ASSERT_TRUE(context.setTheResultToValue(text.get()));
    ASSERT_TRUE(QKStringAppendNativeChars(text.get(), "def", 3));
    EXPECT_EQ(ResultText(), "abc");

    // The owned C string is taken over and freed (the leak checker watches it).
    char *owned = static_cast<char *>(std::malloc(4));
    // Four bytes: the three letters and the terminating zero.
    std::memcpy(owned, "own", 4);
    ASSERT_TRUE(context.setTheResultToOwnedCString(owned));
    EXPECT_EQ(ResultText(), "own");
    ASSERT_TRUE(context.assignTheResultCString(""));
    EXPECT_EQ(ResultText(), "");
    context.setTheResultToEmpty();
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
    EXPECT_EQ(ExecErrors(), "");
}

TEST_F(ContextTest, ResultHelpersWriteTheResultVariableOnceItExists) {
    // Creation overwrites this pointer, and the test needs to start from the state in which no
    // result variable exists.
    ASSERT_EQ(QKresult, nullptr);
    ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
    QKExecutionContext context;
    ASSERT_TRUE(context.setTheResultToCString("in the variable"));
    ASSERT_FALSE(QKresult->isEmpty());
    EXPECT_EQ(Native(static_cast<QKStringRef>(QKresult->getValueRef())), "in the variable");
    EXPECT_EQ(QKPlatformResultGet(), nullptr); // the record's own slot is not written
    ASSERT_TRUE(context.setTheResultToReal(0.5));
    // The variable keeps the real as a plain double, yet getValueRef still hands out a number
    // object for it.
    EXPECT_EQ(QKresult->getExecValue().kind, kQKExecValueKindDouble);
    EXPECT_EQ(QKNumberFetchAsReal(static_cast<QKNumberRef>(QKresult->getValueRef())), 0.5);
    context.setTheResultToEmpty();
    EXPECT_TRUE(QKresult->isEmpty());
    QKVariable::destroy(QKresult);
    // Cleared after the destroy, because the helpers choose their target by this global and would
    // otherwise write through a dangling pointer.
    QKresult = nullptr;
}

// Makes deletion observable by adding one to an outside counter from its destructor. The counter
// is not owned and must outlive the statement.
class CountedStatement : public QKStatement {
public:
    explicit CountedStatement(int *counter) : m_counter(counter) {}
    ~CountedStatement() override { (*m_counter)++; }

private:
    int *m_counter;
};

TEST_F(ContextTest, StatementListDestroyDeletesEveryStatement) {
    int deleted = 0;
    QKStatement *first = nullptr;
    for (int i = 0; i < 5; i++) {
        QKStatement *s = new CountedStatement(&deleted);
        ASSERT_NE(s, nullptr);
        // Each statement is put in front, so first ends up at the one created last and the chain
        // reaches all five through next.
        s->next = first;
        first = s;
    }
    QKStatementListDestroy(first);
    EXPECT_EQ(deleted, 5);
    // A null head is an empty list and must be accepted.
    QKStatementListDestroy(nullptr);
}

TEST_F(ContextTest, ScriptStateStartsClear) {
    // Both depths get non-zero values first, so that the zeros below show the reset at work and
    // not merely the initial state.
    QKtrydepth = 3;
    QKdebugcontextdepth = 2;
    QKScriptStateReset();
    EXPECT_EQ(QKtrydepth, 0u);
    EXPECT_EQ(QKdebugcontextdepth, 0);
    EXPECT_FALSE(QKabortflag || QKevaluatingtext || QKmessagepassed || QKDebuggerIsActive());
}

} // namespace
