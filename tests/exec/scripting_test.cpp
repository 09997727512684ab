// The Scripting module: other languages through the system services under the
// "doalternate" category, and the application-events operations, which this platform
// does not support (529 and 681 still come first for send to program).
#include "exec/scripting.h"

#include "engine_world.h"
#include "exec/secure_mode.h"
#include "exec_test_support.h"
#include "script/environment_services.h"

namespace {

class LanguageServices : public EnvironmentServices {
public:
    std::vector<std::string> ran;
    bool list_ok = true;
    void doAlternateLanguage(QKStringRef script, QKStringRef language) override {
        ran.push_back(Native(language) + ": " + Native(script));
        QKPlatformResultSetCString("alternate language not found");
    }
    bool listAlternateLanguages(QKStringRef &r_languages) override {
        return list_ok && QKStringCreateWithCString("JScript\nVBScript", r_languages);
    }
};

class Scripting : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        QKerrorsuppression = 0;
        QKPlatformResetForbiddenCategories();
        QKSystemSetServices(&services);
        ctx.line = 3;
        ctx.column = 5;
    }
    void TearDown() override {
        QKSystemSetServices(nullptr);
        QKPlatformResetForbiddenCategories();
        EngineWorld::TearDown();
    }
    LanguageServices services;
    QKExecutionContext ctx;
};

TEST_F(Scripting, AnotherLanguageRunsThroughTheServices) {
    Held<QKString> script(Str("x = 1")), language(Str("VBScript"));
    QKScriptingExecDoAsAlternateLanguage(ctx, script.get(), language.get());
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    ASSERT_EQ(services.ran.size(), 1u);
    EXPECT_EQ(services.ran[0], "VBScript: x = 1");
    EXPECT_EQ(result(), "alternate language not found");

    QKSecureModeForbidCategories(1u << kQKSecureCategoryDoAlternate);
    QKScriptingExecDoAsAlternateLanguage(ctx, script.get(), language.get());
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_EQ(services.ran.size(), 1u);
    EXPECT_EQ(QKTestExecutionErrors(), "697,0,0");
}

TEST_F(Scripting, TheLanguagesList) {
    Held<QKString> languages;
    QKScriptingEvalAlternateLanguages(ctx, languages.out());
    ASSERT_NE(languages.get(), nullptr);
    EXPECT_EQ(Native(languages.get()), "JScript\nVBScript");

    services.list_ok = false;
    QKScriptingEvalAlternateLanguages(ctx, languages.out());
    EXPECT_EQ(languages.get(), nullptr);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);

    // Forbidden: empty, and nothing raised.
    ctx.status = kQKExecutionStatusNormal;
    services.list_ok = true;
    QKSecureModeForbidAll();
    QKScriptingEvalAlternateLanguages(ctx, languages.out());
    ASSERT_NE(languages.get(), nullptr);
    EXPECT_EQ(Native(languages.get()), "");
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(Scripting, SendToProgramChecksTheClassBeforeSecureMode) {
    Held<QKString> message(Str("hello")), program(Str("Other")), seven(Str("aevtodo")), eight(Str("aevtodoc"));
    struct Case {
        QKStringRef event_class;
        uint32_t forbid;
        const char *errors;
        const char *result;
    } cases[] = {
        {seven.get(), 0, "529,3,5", ""},
        {seven.get(), kQKSecureModeAllCategories, "529,3,5", ""},
        {eight.get(), 1u << kQKSecureCategoryProcess, "681,3,5", ""},
        {nullptr, 1u << kQKSecureCategoryProcess, "681,3,5", ""},
        {eight.get(), 0, "", "not supported"},
        {nullptr, 0, "", "not supported"},
    };
    for (const Case &c : cases) {
        QKPlatformResetForbiddenCategories();
        QKSecureModeForbidCategories(c.forbid);
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        ctx.setTheResultToEmpty();
        QKScriptingExecSendToProgram(ctx, message.get(), program.get(), c.event_class, false);
        EXPECT_EQ(QKTestExecutionErrors(), c.errors) << c.errors;
        EXPECT_EQ(result(), c.result) << c.errors;
        EXPECT_EQ(ctx.status, *c.errors != '\0' ? kQKExecutionStatusError : kQKExecutionStatusNormal);
    }
}

TEST_F(Scripting, RepliesAndRequestsAreNotSupported) {
    Held<QKString> text(Str("t")), keyword(Str("----"));
    void (*operations[])(QKExecutionContext &, QKStringRef, QKStringRef) = {
        [](QKExecutionContext &c, QKStringRef t, QKStringRef k) { QKScriptingExecReply(c, t, k); },
        [](QKExecutionContext &c, QKStringRef t, QKStringRef) { QKScriptingExecReplyError(c, t); },
        [](QKExecutionContext &c, QKStringRef, QKStringRef k) { QKScriptingExecRequestAppleEvent(c, 1, k); },
        [](QKExecutionContext &c, QKStringRef t, QKStringRef) { QKScriptingExecRequestFromProgram(c, t, nullptr); },
    };
    for (auto operation : operations) {
        ctx.setTheResultToEmpty();
        operation(ctx, text.get(), keyword.get());
        EXPECT_EQ(result(), "not supported");
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    }
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

} // namespace
