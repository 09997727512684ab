// The parse error chains of scripts that do not compile: declarations, command and
// function calls, handler lines and the body, each from the innermost cause outwards.

#include "exec_test_support.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/variable.h"

#include <string>

namespace {

std::string Compile(const char *text) {
    EXPECT_TRUE(QKparseerrors->clear());
    Held<QKString> script(Str(text));
    QKHandlerList list;
    uint32_t result = list.parse(nullptr, script.get());
    QKStringRef errors = nullptr;
    EXPECT_TRUE(QKparseerrors->copyText(errors));
    std::string out = (result == 1 ? "ok:" : "failed:") + Native(errors);
    QKValueRelease(errors);
    QKVariableDestroyGlobals();
    return out;
}

TEST(CompileErrors, Chains) {
    const struct {
        const char *script;
        const char *errors;
    } cases[] = {
        // Declarations at script level, then inside a handler.
        {"constant kName\n", "failed:57,1,1\n172,1,1"},
        {"constant kName =\n", "failed:56,1,10\n172,1,10"},
        {"local tValue =\n", "failed:218,1,7\n172,1,7"},
        {"local tValue = (\n", "ok:"},
        {"local tValue, tValue\n", "failed:220,1,13,tValue\n172,1,13,tValue"},
        {"local the\n", "failed:219,1,1,the\n172,1,1,the"},
        {"local tValue 5\n", "failed:399,1,7,5\n172,1,7,5"},
        {"global line\n", "failed:148,1,1,line\n172,1,1,line"},
        {"local it, it\n", "ok:"},
        {"local tSign = -5, tPlus = +7\n", "ok:"},
        {"on t\n  local tValue\n  constant tValue = 1\nend t\n", "ok:"},
        {"on t\n  constant kValue = 1, kValue = 2\nend t\n",
         "failed:220,2,22,kValue\n166,2,22,kValue\n165,2,22,kValue"},
        // Command calls.
        {"on t\n  foo 1,\nend t\n", "failed:394,2,7\n395,2,7\n166,2,7\n165,2,7"},
        {"on t\n  foo 1 2\nend t\n", "failed:396,2,7,2\n395,2,7,2\n166,2,7,2\n165,2,7,2"},
        {"on t\n  foo (\nend t\n", "failed:116,2,3\n265,2,3\n394,2,3\n395,2,3\n166,2,3\n165,2,3"},
        // Function calls.
        {"on t\n  put f(1\nend t\n", "failed:125,2,8\n143,2,8\n117,2,8\n301,2,8\n166,2,8\n165,2,8"},
        {"on t\n  put f(1 2)\nend t\n",
         "failed:126,2,9,2\n143,2,9,2\n117,2,9,2\n301,2,9,2\n166,2,9,2\n165,2,9,2"},
        {"on t\n  put f(1,)\nend t\n", "ok:"},
        // Handler lines and bodies.
        {"on\n", "failed:175,1,1\n165,1,1"},
        {"on t the\nend t\n", "failed:170,1,4,the\n165,1,4,the"},
        {"on t\n  end\n", "failed:174,2,1\n165,2,1"},
        {"on t\n  else\nend t\n", "failed:176,2,1,else\n165,2,1,else"},
        {"on t\n  \"text\"\nend t\n", "failed:173,2,1,text\n165,2,1,text"},
        {"on t\n  on u\nend t\n", "failed:166,2,1,on\n165,2,1,on"},
        {"getprop p[k] v\nend p\nsetprop q[k\nend q\n", "failed:170,3,10\n165,3,10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.errors, Compile(c.script)) << c.script;
}

} // namespace
