// The parse errors of the control structures, one row per cause: each handler below fails to
// compile with the structure's own error first, then the handler's and the script's. What
// the structures do when they run is tested by the cases in tests/scripts.

#include "script/control_structures.h"

#include "exec_test_support.h"
#include "native_probe.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/handler_list.h"

#include <string>

namespace {

// The codes of the parse error list, joined by spaces.
std::string ParseErrorCodes() {
    QKStringRef text = nullptr;
    EXPECT_TRUE(QKparseerrors->copyText(text));
    std::string all = Native(text), codes;
    QKValueRelease(text);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        codes += (codes.empty() ? "" : " ") + line.substr(0, line.find(','));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return codes;
}

uint32_t Compile(const std::string &body) {
    std::string script = "on t\n" + body + "\nend t\n";
    Held<QKString> text(Str(script.c_str()));
    QKHandlerList list;
    return list.parse(nullptr, text.get());
}

class ControlStructuresTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        ASSERT_TRUE(QKparseerrors->clear());
    }
};

TEST_F(ControlStructuresTest, EachMalformedStructureReportsItsOwnError) {
    struct Case {
        const char *body;
        const char *codes;
    } cases[] = {
        // if
        {"if", "114 184 166 165"},
        {"if true put 1", "189 166 165"},
        {"if true then (1)", "188 166 165"},
        {"if true then break then break", "166 165"},
        {"if true then\n  put 1\nend repeat", "190 166 165"},
        {"if true then\ncase 1", "190 166 165"},
        {"if true then put", "114 301 186 166 165"},
        // repeat
        {"repeat until\nend repeat", "114 320 166 165"},
        {"repeat for each\nend repeat", "320 166 165"},
        {"repeat for each word\nend repeat", "320 166 165"},
        {"repeat for each word empty in x\nend repeat", "330 166 165"},
        {"repeat for each word w of x\nend repeat", "333 166 165"},
        {"repeat with\nend repeat", "338 166 165"},
        {"repeat with true = 1 to 2\nend repeat", "330 166 165"},
        {"repeat with i\nend repeat", "332 166 165"},
        {"repeat with i to 2\nend repeat", "335 166 165"},
        {"repeat with i = 1\nend repeat", "337 166 165"},
        {"repeat with i = 1 through 2\nend repeat", "336 166 165"},
        {"repeat with i = 1 down 2\nend repeat", "331 166 165"},
        {"repeat with i = 1 to\nend repeat", "114 327 166 165"},
        {"repeat with i = 1 to 2 step\nend repeat", "114 328 166 165"},
        {"repeat 2\n  put\nend repeat", "114 301 319 166 165"},
        {"repeat 2\n  (1)\nend repeat", "334 166 165"},
        {"repeat 2\n  then\nend repeat", "325 166 165"},
        {"repeat 2\nend if", "339 166 165"},
        // switch
        {"switch (\nend switch", "116 410 166 165"},
        {"switch\n  case\nend switch", "114 409 166 165"},
        {"switch\n  then\nend switch", "409 166 165"},
        {"switch\n  put\nend switch", "114 301 411 166 165"},
        {"switch\n  (1)\nend switch", "413 166 165"},
        {"switch\nend repeat", "414 166 165"},
        // try
        {"try\n  put\nend try", "114 301 425 166 165"},
        {"try\n  (1)\nend try", "427 166 165"},
        {"try\ncatch\nend try", "219 166 165"},
        {"try\ncatch e\ncatch f\nend try", "219 166 165"},
        {"try\nfinally\ncatch e\nend try", "425 166 165"},
        {"try\ncase 1\nend try", "425 166 165"},
        {"try\nend repeat", "428 166 165"},
        // exit, next, pass, throw
        {"exit", "97 166 165"},
        {"exit to", "98 166 165"},
        {"exit to repeat", "97 166 165"},
        {"exit other", "97 166 165"},
        {"next", "255 166 165"},
        {"next switch", "256 166 165"},
        {"pass", "269 166 165"},
        {"pass other", "269 166 165"},
        {"pass t to", "269 166 165"},
        {"throw", "114 419 166 165"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        EXPECT_EQ(0u, Compile(c.body)) << c.body;
        EXPECT_EQ(c.codes, ParseErrorCodes()) << c.body;
    }
}

TEST_F(ControlStructuresTest, WellFormedStructuresCompile) {
    const char *bodies[] = {
        "if true then put 1 else put 2",
        "if true then\nelse\nend if",
        "if true\nthen put 1\nelse put 2",
        "repeat\nend repeat",
        "repeat forever\nend repeat",
        "repeat for 3 times\nend repeat",
        "repeat for each key k in x\nend repeat",
        "repeat with i = 1 rel 3 step 2\nend repeat",
        "switch\ncase true\ndefault\nend switch",
        "try\ncatch e\nfinally\nend try",
        "exit t",
        "exit to quenlark",
        "exit top",
        "exit switch",
        "pass t to top",
        "throw \"x\"",
        "break",
    };
    for (const char *body : bodies) {
        ASSERT_TRUE(QKparseerrors->clear());
        EXPECT_EQ(1u, Compile(body)) << body;
        EXPECT_EQ("", ParseErrorCodes()) << body;
    }
}

// Structures nested beyond the tokenizer's limit fail to compile instead of recursing on.
TEST_F(ControlStructuresTest, NestingBeyondTheLimitFails) {
    std::string body;
    for (uint32_t i = 0; i <= kQKScriptNestingLimit; i++)
        body += "if true then\n";
    EXPECT_EQ(0u, Compile(body));
    EXPECT_EQ("117", ParseErrorCodes().substr(0, 3));
}

// A private handler cannot pass its message.
TEST_F(ControlStructuresTest, APrivateHandlerCannotPass) {
    Held<QKString> text(Str("private command t\n  pass t\nend t\n"));
    QKHandlerList list;
    EXPECT_EQ(0u, list.parse(nullptr, text.get()));
    EXPECT_EQ("472", ParseErrorCodes().substr(0, 3));
}

// A switch compares its cases under the running context's options: caselessly by default,
// exactly once the context is case-sensitive.
TEST_F(ControlStructuresTest, SwitchComparesWithTheContextsOptions) {
    Held<QKString> text(Str("on t\n"
                            "  switch \"ABC\"\n"
                            "  case \"abc\"\n"
                            "    put \"caseless\" into tWhich\n"
                            "    break\n"
                            "  case \"ABC\"\n"
                            "    put \"exact\" into tWhich\n"
                            "  end switch\n"
                            "  probe\n"
                            "end t\n"));
    NativeProbe probe; // before the compile, which asks the providers
    QKHandlerList list;
    ASSERT_EQ(1u, list.parse(nullptr, text.get()));
    Held<QKName> name(Name("t"));
    QKHandler *handler = nullptr;
    ASSERT_EQ(1, list.findHandler(kQKHandlerKindMessage, name.get(), handler));
    std::string which;
    NativeProbe::check() = [&](QKExecutionContext &running) {
        Held<QKString> variable(Str("tWhich"));
        Held<QKValue> value;
        ASSERT_TRUE(running.evalExprText(variable.get(), value.out()));
        Held<QKString> string;
        ASSERT_TRUE(running.convertToString(value.get(), string.out()));
        which = Native(string.get());
    };
    for (bool case_sensitive : {false, true}) {
        QKExecutionContext context(nullptr, &list, handler);
        context.caseSensitive = case_sensitive;
        EXPECT_EQ(kQKExecutionStatusNormal, handler->exec(context, nullptr)) << ExecErrors();
        EXPECT_EQ(case_sensitive ? "exact" : "caseless", which);
    }
}

} // namespace
