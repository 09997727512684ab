// The Server module on a desktop engine: the writer's modes on the message box, tag text,
// the server's put forms failing with 467, include and require, and the properties that
// keep their answers whatever they are set to.
#include "exec/server.h"

#include "engine_world.h"
#include "exec/ide.h"
#include "exec_test_support.h"
#include "script/script_state.h"

namespace {

class Server : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // Globals outlive a test, so this one and QKabortflag below are set here rather than taken
        // as the previous test left them.
        QKerrorsuppression = 0;
        // The variable belongs to the table of globals and msg just points at it. After
        // QKVariableDestroyGlobals a test must not call setBox or box.
        ASSERT_TRUE(QKVariable::ensureGlobalWithCString("msg", msg));
        msg->setFlags(kQKVariableFlagMessageBox);
        output = new QKMemoryFileHandle;
        QKplatformengine.std_output = output;
        ctx.line = 4;
        ctx.column = 2;
        QKabortflag = false;
    }
    void TearDown() override {
        // The engine's pointer is cleared before the handle is closed, so the base class tears
        // down with no closed handle installed as standard output.
        QKplatformengine.std_output = nullptr;
        output->close();
        // The test of unwritable tag text leaves this flag raised, and it would carry over into
        // whatever runs next.
        QKabortflag = false;
        EngineWorld::TearDown();
    }
    // Sets the variable directly instead of going through the writer, so the starting text does
    // not depend on the code being tested.
    void setBox(const char *text) {
        Held<QKString> s(Str(text));
        msg->setValue(s.get());
    }
    std::string box() { return WorldText(msg->getValueRef()); }
    // Takes the bytes by size, not up to a terminator. Nothing here empties the handle, so this is
    // all the output since SetUp.
    std::string shown() {
        return std::string(static_cast<const char *>(output->getNative()), size_t(output->getSize()));
    }

    QKVariable *msg = nullptr;
    QKFileHandle *output = nullptr;
    // One context serves a whole test and its status stays as the last call left it, which is why
    // loops set it back to normal before each case.
    QKExecutionContext ctx;
};

// Modes 1 and 4 both replace the text, 2 puts the value after it and 3 before it: from "old" and
// "new" they give "new", "oldnew" and "newold". Mode 0 and modes 5 to 10 answer false and must
// leave "old" in place.
TEST_F(Server, TheWriterKnowsOnlyTheMessageBoxModes) {
    struct Case {
        uint32_t mode;
        bool ok;
        const char *box;
    } cases[] = {
        {1, true, "new"}, {4, true, "new"},  {2, true, "oldnew"}, {3, true, "newold"}, {0, false, "old"},
        {5, false, "old"}, {6, false, "old"}, {7, false, "old"},  {8, false, "old"},   {9, false, "old"},
        {10, false, "old"},
    };
    Held<QKString> value(Str("new"));
    for (const Case &c : cases) {
        // An accepted mode changes the box, so every case needs its own starting text.
        setBox("old");
        EXPECT_EQ(QKServerWriteOutput(ctx, c.mode, value.get()), c.ok) << c.mode;
        EXPECT_EQ(box(), c.box) << c.mode;
    }
    // A refused mode is told by the return value alone. The numbered error comes from callers,
    // such as the put in PutIntoTheMessageBox.
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// The mode passed is a valid one, so the false answer can come only from the missing variable.
TEST_F(Server, WithoutTheMessageBoxVariableTheWriterFails) {
    QKVariableDestroyGlobals();
    Held<QKString> value(Str("x"));
    EXPECT_FALSE(QKServerWriteOutput(ctx, kQKServerOutputReplace, value.get()));
    // Tag text that cannot be written stops the script.
    QKServerExecEcho(ctx, value.get());
    // SetUp lowered the flag, so the echo must have raised it. The echo returns nothing, which
    // leaves the flag as the sign of failure checked here.
    EXPECT_TRUE(QKabortflag);
}

TEST_F(Server, TagTextReplacesTheMessageBoxAndShowsOnTheOutput) {
    setBox("before");
    Held<QKString> text(Str("<p>tag text</p>"));
    QKServerExecEcho(ctx, text.get());
    EXPECT_EQ(box(), "<p>tag text</p>");
    EXPECT_FALSE(QKabortflag);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    // Without a user interface the message box is the standard output.
    EXPECT_NE(shown().find("<p>tag text</p>\n"), std::string::npos) << shown();
}

TEST_F(Server, EveryServerOutputFormFailsWith467) {
    Held<QKString> text(Str("X: 1"));
    // The array also holds a terminating zero unit. The length of 2 passed below takes just the
    // two bytes of the letter.
    const char16_t units[] = u"c";
    QKDataRef raw = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(units, 2, raw));
    Held<QKData> utf16(raw);
    // The put functions differ in their parameters. Lambdas without captures convert to plain
    // function pointers, so each entry brings its function to one common shape and ignores the
    // argument it does not need.
    struct Case {
        const char *form;
        void (*put)(QKExecutionContext &, QKStringRef, QKDataRef);
    } cases[] = {
        {"header", [](QKExecutionContext &c, QKStringRef t, QKDataRef) { QKServerExecPutHeader(c, t, false); }},
        {"new header", [](QKExecutionContext &c, QKStringRef t, QKDataRef) { QKServerExecPutHeader(c, t, true); }},
        {"content", [](QKExecutionContext &c, QKStringRef t, QKDataRef) { QKServerExecPutContent(c, t); }},
        {"unicode content", [](QKExecutionContext &c, QKStringRef, QKDataRef d) { QKServerExecPutUnicodeContent(c, d); }},
        {"markup", [](QKExecutionContext &c, QKStringRef t, QKDataRef) { QKServerExecPutMarkup(c, t); }},
        {"unicode markup", [](QKExecutionContext &c, QKStringRef, QKDataRef d) { QKServerExecPutUnicodeMarkup(c, d); }},
        {"binary", [](QKExecutionContext &c, QKStringRef, QKDataRef d) { QKServerExecPutBinaryOutput(c, d); }},
    };
    for (const Case &c : cases) {
        setBox("kept");
        // Recorded errors add up until cleared, so without this the second form would be compared
        // with two entries.
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        c.put(ctx, text.get(), utf16.get());
        EXPECT_EQ(ctx.status, kQKExecutionStatusError) << c.form;
        EXPECT_EQ(QKTestExecutionErrors(), "467,4,2") << c.form;
        // A failing form must not fall back to writing its text into the message box.
        EXPECT_EQ(box(), "kept") << c.form;
    }
}

// The call leaves no trace in any of the four places checked: the status, the error list, the
// message box and the standard output.
TEST_F(Server, ACookieDoesNothing) {
    setBox("kept");
    Held<QKString> name(Str("a")), value(Str("b")), empty(Str(""));
    QKServerExecPutCookie(ctx, name.get(), value.get(), 0, empty.get(), empty.get(), true, true);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
    EXPECT_EQ(box(), "kept");
    EXPECT_EQ(shown(), "");
}

TEST_F(Server, IncludeAndRequireFail) {
    Held<QKString> file(Str("lib.txt"));
    QKServerExecInclude(ctx, file.get(), false);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    // Without this reset the second check would pass on the status left by the first call.
    ctx.status = kQKExecutionStatusNormal;
    QKServerExecInclude(ctx, file.get(), true);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    // The flag chooses the number: false gives 732 and true gives 735. The list is not cleared in
    // between, so both show in call order, one to a line.
    EXPECT_EQ(QKTestExecutionErrors(), "732,4,2\n735,4,2");
}

// The name an enumeration shows for a value.
std::string NameOf(const QKExecEnumTypeInfo &info, int32_t value) {
    for (uint32_t i = 0; i < info.count; i++)
        if (info.elements[i].value == value)
            return info.elements[i].name;
    return "<none>";
}

// Turns a name into its number by the route of a script value: the text is wrapped in a
// QKExecValue and given to the context's parseEnum. A refused name answers -1.
int32_t Parse(QKExecutionContext &ctx, const QKExecEnumTypeInfo &info, const char *name) {
    Held<QKString> text(Str(name));
    QKExecValue value = kQKExecValueNone;
    QKExecValueSetValue(value, text.get());
    int32_t out = -1;
    // Setting -1 again makes the answer independent of what a failed parse leaves in out. There is
    // no early return, so the value is cleared on both paths.
    if (!ctx.parseEnum(info, value, out))
        out = -1;
    QKExecValueClear(value);
    return out;
}

TEST_F(Server, TheEnumeratedPropertiesKeepTheirAnswers) {
    int32_t value = -1;
    // "lf" is a name of the enumeration, yet setting it changes nothing.
    int32_t lf = Parse(ctx, kQKServerOutputLineEndingsTypeInfo, "lf");
    EXPECT_EQ(lf, 0);
    QKServerSetOutputLineEndings(ctx, lf);
    QKServerGetOutputLineEndings(ctx, value);
    EXPECT_EQ(NameOf(kQKServerOutputLineEndingsTypeInfo, value), "crlf");

    // "utf8" is set, yet the getter still answers 1. That value also belongs to "native" in the
    // next test; NameOf shows "windows-1252" because it finds that element first.
    QKServerSetOutputTextEncoding(ctx, Parse(ctx, kQKServerOutputTextEncodingTypeInfo, "utf8"));
    QKServerGetOutputTextEncoding(ctx, value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(NameOf(kQKServerOutputTextEncodingTypeInfo, value), "windows-1252");

    QKServerSetErrorMode(ctx, Parse(ctx, kQKServerErrorModeTypeInfo, "inline"));
    QKServerGetErrorMode(ctx, value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(NameOf(kQKServerErrorModeTypeInfo, value), "");
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

// Names are matched without regard to case: "CRLF" gives 2, though the element itself is spelled
// "crlf". A name outside the enumeration gives the -1 of Parse.
TEST_F(Server, EnumerationNamesAndTheirValues) {
    struct Case {
        const QKExecEnumTypeInfo *info;
        const char *name;
        int32_t value; // -1: not accepted
    } cases[] = {
        {&kQKServerErrorModeTypeInfo, "quiet", 1},          {&kQKServerErrorModeTypeInfo, "stderr", 3},
        {&kQKServerErrorModeTypeInfo, "debugger", -1},      {&kQKServerOutputTextEncodingTypeInfo, "native", 1},
        {&kQKServerOutputTextEncodingTypeInfo, "MacRoman", 2}, {&kQKServerOutputTextEncodingTypeInfo, "linux", 3},
        {&kQKServerOutputTextEncodingTypeInfo, "utf-8", 4}, {&kQKServerOutputTextEncodingTypeInfo, "ascii", -1},
        {&kQKServerOutputLineEndingsTypeInfo, "cr", 1},     {&kQKServerOutputLineEndingsTypeInfo, "CRLF", 2},
    };
    for (const Case &c : cases) {
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        EXPECT_EQ(Parse(ctx, *c.info, c.name), c.value) << c.name;
    }
    EXPECT_STREQ(kQKServerErrorModeTypeInfo.name, "Server.ErrorMode");
    EXPECT_STREQ(kQKServerOutputTextEncodingTypeInfo.name, "Server.OutputTextEncoding");
    EXPECT_STREQ(kQKServerOutputLineEndingsTypeInfo.name, "Server.OutputLineEndings");
}

TEST_F(Server, SessionSettingsAreAcceptedAndForgotten) {
    Held<QKString> set(Str("abc123"));
    struct Case {
        const char *property;
        void (*set)(QKExecutionContext &, QKStringRef);
        void (*get)(QKExecutionContext &, QKStringRef &);
    } cases[] = {
        {"sessionid", QKServerSetSessionId, QKServerGetSessionId},
        {"sessionsavepath", QKServerSetSessionSavePath, QKServerGetSessionSavePath},
        {"sessioncookiename", QKServerSetSessionCookieName, QKServerGetSessionCookieName},
    };
    for (const Case &c : cases) {
        c.set(ctx, set.get());
        Held<QKString> read;
        c.get(ctx, read.out());
        // The getter must hand out an empty string and not null; stopping here also keeps a null
        // from reaching Native.
        ASSERT_NE(read.get(), nullptr) << c.property;
        EXPECT_EQ(Native(read.get()), "") << c.property;
    }
    // Neither 7 nor the 3600 set below is 0, so a 0 can only be the getter's own answer.
    uint32_t lifetime = 7;
    QKServerSetSessionLifetime(ctx, 3600);
    QKServerGetSessionLifetime(ctx, lifetime);
    EXPECT_EQ(lifetime, 0u);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// The Ide module's put into the message box goes through the same writer.
TEST_F(Server, PutIntoTheMessageBox) {
    // The form chooses where the value goes. Form 0 is none of the three, so the box keeps "old"
    // and, unlike a refused mode of the bare writer, error 467 is recorded.
    struct Case {
        uint32_t form;
        const char *box;
        const char *errors;
    } cases[] = {
        {kQKIdePutInto, "new", ""},
        {kQKIdePutBefore, "newold", ""},
        {kQKIdePutAfter, "oldnew", ""},
        {0, "old", "467,4,2"},
    };
    Held<QKString> value(Str("new"));
    for (const Case &c : cases) {
        setBox("old");
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        QKIdeExecPutIntoMessage(ctx, value.get(), c.form);
        EXPECT_EQ(box(), c.box) << c.form;
        EXPECT_EQ(QKTestExecutionErrors(), c.errors) << c.form;
    }
    QKTestClearExecutionErrors();
    QKVariableDestroyGlobals();
    // With the variable gone a valid form fails with the same 467. The box is not read here
    // because msg no longer points at a live variable.
    QKIdeExecPutIntoMessage(ctx, value.get(), kQKIdePutInto);
    EXPECT_EQ(QKTestExecutionErrors(), "467,4,2");
}

} // namespace
