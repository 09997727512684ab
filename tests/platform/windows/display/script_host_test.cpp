// The Active Scripting host: the host object's IDispatch and the site called directly as a
// script engine would, then real JScript and VBScript environments (Wine ships both)
// created and released in loops, calling host functions and being called.
#include "platform/windows/scripting/script_host.h"

#include <gtest/gtest.h>

#include <activscp.h>
#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "platform/windows/display/windows_display.h"

namespace {

const IID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kISite = {0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID kISiteWindow = {0xD10F6761, 0x83E9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
// Passed as the reserved interface argument of GetIDsOfNames and Invoke, which COM requires to be
// IID_NULL.
const IID kNull = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Every handler call, its arguments in the order the handler saw them.
std::vector<std::vector<std::string>> s_calls;

// The copy comes from malloc and includes the terminator. The handlers keep no pointer to it, so
// it belongs to whoever called them.
char *Copy(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Records its call and answers its arguments joined by "|".
char *Join(const char *const *arguments, uint32_t count) {
    std::vector<std::string> call;
    std::string joined;
    for (uint32_t i = 0; i < count; i++) {
        call.push_back(arguments[i]);
        // The separator goes before every argument but the first: "a", "2" gives "a|2", and no
        // arguments give an empty text, which is not the same as the null that Nothing returns.
        joined += (i == 0 ? "" : "|") + std::string(arguments[i]);
    }
    s_calls.push_back(call);
    return Copy(joined);
}

// Records its call like Join but answers null, which stands for no value.
char *Nothing(const char *const *arguments, uint32_t count) {
    s_calls.push_back(std::vector<std::string>(arguments, arguments + count));
    return nullptr;
}

DISPID IdOf(IDispatch *object, const wchar_t *name, HRESULT &r_status) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // A value that no lookup should give, so an id left unwritten is not mistaken for
    // DISPID_UNKNOWN, which is -1.
    DISPID id = 12345;
    r_status = object->GetIDsOfNames(kNull, names, 1, 0, &id);
    return id;
}

std::string Utf8(BSTR text) {
    // The length comes from the BSTR itself, and SysStringLen gives 0 for a null one. A failed
    // conversion turns into "<null>", so it shows up in the comparison.
    char *bytes = QKWindowsWideToUtf8(text, SysStringLen(text));
    std::string copy = bytes != nullptr ? bytes : "<null>";
    std::free(bytes);
    return copy;
}

// Fixture holding one reference to a host with two functions. Tests must give back every reference
// they take, because TearDown expects its own Release to be the last.
class ScriptHostTest : public testing::Test {
protected:
    void SetUp() override {
        s_calls.clear();
        // Counted before the host is made, so TearDown compares with the state this test found and
        // not with zero.
        alive = QKWindowsScriptObjectsAlive();
        host = QKWindowsScriptHostCreate();
        ASSERT_NE(host, nullptr);
        // The order matters: ids follow the order of definition, so join is 0 and Nothing is 1 in
        // the tests below.
        ASSERT_TRUE(QKWindowsScriptHostDefine(host, "join", Join));
        ASSERT_TRUE(QKWindowsScriptHostDefine(host, "Nothing", Nothing));
    }
    void TearDown() override {
        // A site holds the host, so a test that leaks a site fails here as well.
        EXPECT_EQ(host->Release(), 0u);
        EXPECT_EQ(QKWindowsScriptObjectsAlive(), alive) << "every host and site freed";
    }
    IDispatch *host = nullptr;
    uint32_t alive = 0;
};

TEST_F(ScriptHostTest, NamesAreFoundCaseSensitivelyAndUnknownOnesGetMinusOne) {
    // Besides an unknown spelling by case, a mere beginning of a name ("joi") and the empty name
    // must not match.
    struct Row {
        const wchar_t *name;
        DISPID id;
        HRESULT status;
    } rows[] = {
        {L"join", 0, S_OK},
        {L"Nothing", 1, S_OK},
        {L"Join", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
        {L"nothing", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
        {L"joi", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
        {L"", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
    };
    for (const Row &row : rows) {
        HRESULT status;
        // IdOf fills status, so this line has to come before the one that checks it.
        EXPECT_EQ(IdOf(host, row.name, status), row.id);
        EXPECT_EQ(status, row.status);
    }
    // All names are filled when one is unknown.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"nope"), const_cast<LPOLESTR>(L"Nothing")};
    // 7 is neither expected answer, so both entries are shown to have been written. The known
    // second name still gets its id although the call as a whole fails.
    DISPID ids[2] = {7, 7};
    EXPECT_EQ(host->GetIDsOfNames(kNull, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    EXPECT_EQ(ids[1], 1);
}

TEST_F(ScriptHostTest, InterfacesAndTypeInformation) {
    // Starts as a non-null value so that the check below proves a refused request really writes
    // null.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(host->QueryInterface(kISite, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(host->QueryInterface(kIUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<void *>(host));
    // QueryInterface added a reference; releasing it leaves only the fixture's, hence 1.
    EXPECT_EQ(static_cast<IUnknown *>(object)->Release(), 1u);
    ASSERT_EQ(host->QueryInterface(kIDispatch, &object), S_OK);
    EXPECT_EQ(static_cast<IUnknown *>(object)->Release(), 1u);
    UINT count = 9;
    EXPECT_EQ(host->GetTypeInfoCount(nullptr), E_INVALIDARG);
    EXPECT_EQ(host->GetTypeInfoCount(&count), S_OK);
    // Zero means that no type information is offered, which agrees with GetTypeInfo answering
    // E_NOTIMPL.
    EXPECT_EQ(count, 0u);
    ITypeInfo *info = nullptr;
    EXPECT_EQ(host->GetTypeInfo(0, 0, &info), E_NOTIMPL);
}

TEST_F(ScriptHostTest, InvokeHandsArgumentsInSourceOrderAndReturnsText) {
    // COM order: the last argument first.
    VARIANT arguments[3];
    // A VARIANT on the stack holds arbitrary bytes until VariantInit. Clearing or overwriting one
    // before that could free a pointer that was never set.
    for (VARIANT &v : arguments)
        VariantInit(&v);
    V_VT(&arguments[0]) = VT_BSTR;
    V_BSTR(&arguments[0]) = SysAllocString(L"c\u20AC");
    V_VT(&arguments[1]) = VT_I4;
    V_I4(&arguments[1]) = 2;
    V_VT(&arguments[2]) = VT_BOOL;
    V_BOOL(&arguments[2]) = VARIANT_TRUE; // -1 as text without the alphabetic flag
    DISPPARAMS parameters = {arguments, nullptr, 3, 0};
    VARIANT result;
    VariantInit(&result);
    // The method flag together with the property-get flag is accepted, the form engines use when
    // the result of a call is wanted. The refusal test shows that property-get alone is not.
    ASSERT_EQ(host->Invoke(0, kNull, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &parameters, &result, nullptr,
                           nullptr),
              S_OK);
    // Fatal, because V_BSTR may only be read when the type is VT_BSTR.
    ASSERT_EQ(V_VT(&result), VT_BSTR);
    // arguments[2], the Boolean, is the first in the source, so the handler sees -1, then 2, then
    // the text from arguments[0].
    EXPECT_EQ(Utf8(V_BSTR(&result)), "-1|2|c\u20AC");
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0], (std::vector<std::string>{"-1", "2", "c\u20AC"}));
    // Frees the returned string and sets the variant back to VT_EMPTY, so it can be used for the
    // next call.
    VariantClear(&result);
    // No value leaves the result empty.
    ASSERT_EQ(host->Invoke(1, kNull, 0, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
    for (VARIANT &v : arguments)
        VariantClear(&v);
}

TEST_F(ScriptHostTest, InvokeRefusalsNeverCallTheHandler) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_I4;
    V_I4(&argument) = 1;
    DISPID named = 0;
    DISPPARAMS plain = {&argument, nullptr, 1, 0};
    // The same single argument, but counted as named by the last field, which the host refuses.
    DISPPARAMS with_named = {&argument, &named, 1, 1};
    // Ids 0 and 1 are defined, so 2 is the first one past the end; -1 and the largest id try both
    // extremes of the range.
    struct Row {
        DISPID id;
        WORD flags;
        DISPPARAMS *parameters;
        HRESULT status;
    } rows[] = {
        {0, DISPATCH_PROPERTYGET, &plain, DISP_E_MEMBERNOTFOUND},
        {0, DISPATCH_PROPERTYPUT, &plain, DISP_E_MEMBERNOTFOUND},
        {0, DISPATCH_METHOD, &with_named, DISP_E_NONAMEDARGS},
        {2, DISPATCH_METHOD, &plain, DISP_E_MEMBERNOTFOUND},
        {-1, DISPATCH_METHOD, &plain, DISP_E_MEMBERNOTFOUND},
        {0x7FFFFFFF, DISPATCH_METHOD, &plain, DISP_E_MEMBERNOTFOUND},
    };
    for (const Row &row : rows) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(host->Invoke(row.id, kNull, 0, row.flags, row.parameters, &result, nullptr, nullptr), row.status)
            << "DISPID " << row.id << " flags " << row.flags;
        // A refusal must leave the caller's result alone.
        EXPECT_EQ(V_VT(&result), VT_EMPTY);
    }
    // One check after the loop is enough, since Join and Nothing both record every call.
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(ScriptHostTest, ArgumentThatDoesNotConvertReportsItsComPosition) {
    // An array has no text: the second argument in COM order (the source's second last).
    SAFEARRAYBOUND bound = {2, 0};
    SAFEARRAY *array = SafeArrayCreate(VT_I4, 1, &bound);
    ASSERT_NE(array, nullptr);
    VARIANT arguments[3];
    for (VARIANT &v : arguments)
        VariantInit(&v);
    V_VT(&arguments[0]) = VT_I4;
    V_I4(&arguments[0]) = 5;
    V_VT(&arguments[1]) = VT_ARRAY | VT_I4;
    // The variant now owns the array, and the VariantClear loop at the end destroys it.
    V_ARRAY(&arguments[1]) = array;
    V_VT(&arguments[2]) = VT_I4;
    V_I4(&arguments[2]) = 6;
    DISPPARAMS parameters = {arguments, nullptr, 3, 0};
    // 99 is no valid position for three arguments, so reading 1 back proves that the host wrote
    // it.
    UINT position = 99;
    VARIANT result;
    VariantInit(&result);
    HRESULT status = host->Invoke(0, kNull, 0, DISPATCH_METHOD, &parameters, &result, nullptr, &position);
    // Any failure code will do; the test does not tie the host to a particular one.
    EXPECT_TRUE(FAILED(status));
    EXPECT_EQ(position, 1u);
    // One argument that cannot be converted stops the whole call; the handler never sees a partial
    // list.
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
    for (VARIANT &v : arguments)
        VariantClear(&v);
}

// The installed function takes no parameters, so the window has to reach it through a static.
HWND s_owner = nullptr;
HWND TestOwner() { return s_owner; }

TEST_F(ScriptHostTest, SiteGivesTheNamedItemExactlyAndItsWindow) {
    IUnknown *site_object = QKWindowsScriptSiteCreate(host);
    ASSERT_NE(site_object, nullptr);
    IActiveScriptSite *site = nullptr;
    ASSERT_EQ(site_object->QueryInterface(kISite, reinterpret_cast<void **>(&site)), S_OK);
    // One reference belongs to the fixture, one to the site, and the third is the one just added,
    // which the next line gives back.
    EXPECT_EQ(host->AddRef(), 3u) << "the site holds the host";
    host->Release();

    IUnknown *item = nullptr;
    ITypeInfo *info = reinterpret_cast<ITypeInfo *>(1);
    // Both outputs are requested at once: the item is given and the type information comes back as
    // null, yet the call succeeds.
    ASSERT_EQ(site->GetItemInfo(kQKWindowsScriptHostItem, SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO, &item, &info),
              S_OK);
    // Compared as plain pointers: the item must be the host object itself and not a wrapper around
    // it.
    EXPECT_EQ(static_cast<void *>(item), static_cast<void *>(host));
    EXPECT_EQ(info, nullptr);
    // GetItemInfo handed out a reference of its own, which the caller must release.
    item->Release();
    // In turn: wrong case, a name cut short, the right name with only type information asked for,
    // and an unrelated name.
    struct Row {
        const wchar_t *name;
        DWORD mask;
    } refused[] = {
        {L"__starfallen_host__", SCRIPTINFO_IUNKNOWN},
        {L"__STARFALLEN_HOST", SCRIPTINFO_IUNKNOWN},
        {L"__STARFALLEN_HOST__", SCRIPTINFO_ITYPEINFO},
        {L"other", SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO},
    };
    for (const Row &row : refused) {
        // Set again in every round, so that each row proves its own outputs are written.
        item = reinterpret_cast<IUnknown *>(1);
        info = reinterpret_cast<ITypeInfo *>(1);
        EXPECT_EQ(site->GetItemInfo(row.name, row.mask, &item, &info), TYPE_E_ELEMENTNOTFOUND);
        // Only an output that was asked for has to be set to null, so the mask decides which ones
        // are checked.
        if (row.mask & SCRIPTINFO_IUNKNOWN) {
            EXPECT_EQ(item, nullptr);
        }
        if (row.mask & SCRIPTINFO_ITYPEINFO) {
            EXPECT_EQ(info, nullptr);
        }
    }
    // The right name, but no place to put the item that was asked for.
    EXPECT_EQ(site->GetItemInfo(kQKWindowsScriptHostItem, SCRIPTINFO_IUNKNOWN, nullptr, nullptr), E_INVALIDARG);
    LCID locale;
    BSTR version = nullptr;
    EXPECT_EQ(site->GetLCID(&locale), E_NOTIMPL);
    EXPECT_EQ(site->GetLCID(nullptr), E_POINTER);
    EXPECT_EQ(site->GetDocVersionString(&version), E_NOTIMPL);
    EXPECT_EQ(site->GetDocVersionString(nullptr), E_POINTER);

    IActiveScriptSiteWindow *window = nullptr;
    ASSERT_EQ(site->QueryInterface(kISiteWindow, reinterpret_cast<void **>(&window)), S_OK);
    // A message-only window: it is a real handle to compare with but never appears on the screen.
    s_owner = CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(s_owner, nullptr);
    QKWindowsOwnerWindowInstall(TestOwner);
    HWND got = nullptr;
    EXPECT_EQ(window->GetWindow(&got), S_OK);
    EXPECT_EQ(got, s_owner);
    // Puts the display's own function back, as the setting would otherwise outlast this test. The
    // same window interface then gives a different answer, so the owner is looked up at each call
    // and not remembered.
    QKWindowsOwnerWindowInstall(QKWindowsDisplayOwnerWindow);
    EXPECT_EQ(window->GetWindow(&got), S_OK);
    EXPECT_EQ(got, nullptr) << "no stack is open";
    DestroyWindow(s_owner);
    EXPECT_EQ(window->EnableModeless(TRUE), S_OK);
    // The window interface forwards to the site's count.
    IUnknown *back = nullptr;
    ASSERT_EQ(window->QueryInterface(kIUnknown, reinterpret_cast<void **>(&back)), S_OK);
    // COM identity: asking any interface of an object for IUnknown must give the same pointer.
    EXPECT_EQ(static_cast<void *>(back), static_cast<void *>(site));
    back->Release();
    // Three references are out, through site_object, site and window, so the releases give 2, 1
    // and 0. The last one frees the site and with it the site's hold on the host.
    EXPECT_EQ(window->Release(), 2u);
    EXPECT_EQ(site->Release(), 1u);
    EXPECT_EQ(site_object->Release(), 0u);
}

// ---------------------------------------------------------------------------------------
// Real engines.

QKStringRef Native(const char *text) {
    QKStringRef string = nullptr;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(QKStringCreateWithBytes(text, uint32_t(std::strlen(text)), kQKStringEncodingNative, false, string));
    return string;
}

// Keeps two outcomes apart: "<null>" when runScript returns no string at all, and an empty text
// when it returns an empty one.
std::string RunText(QKScriptEnvironment *environment, const char *script) {
    QKStringRef wrapped = Native(script);
    QKStringRef result = environment->runScript(wrapped);
    QKValueRelease(wrapped);
    if (result == nullptr)
        return "<null>";
    uint32_t length = 0;
    const char *chars = QKStringGetNativeCharsAndLength(result, length);
    // Copied before the release below, because chars points into the string being released.
    std::string text(chars != nullptr ? chars : "", length);
    QKValueRelease(result);
    return text;
}

// The caller owns the environment and must release it. The result is null when the language is not
// available.
QKScriptEnvironment *Make(const char *language) {
    QKStringRef name = Native(language);
    QKScriptEnvironment *environment = QKWindowsCreateScriptEnvironment(name);
    QKValueRelease(name);
    return environment;
}

// The same checks written for each engine. A script leaves its answer in a global named result,
// and RunText reads it back as text.
struct Language {
    const char *name;
    const char *three_arguments; // calls Concat3 with ("a", 2, "é")
    // Runs without error but never assigns result.
    const char *no_result;
    const char *bad;
    // Assigns 1 to result before it fails, so the empty answer expected below shows that a value
    // set before an error is not returned.
    const char *undefined_call;
};

const Language kLanguages[] = {
    {"jscript", "var result = Concat3('a', 2, '\xC3\xA9');", "var x = 1;", "var result = (;",
     "var result = 1; noSuchName();"},
    {"vbscript", "result = Concat3(\"a\", 2, \"\xC3\xA9\")", "Dim x", "result = 1 +", "result = 1 : noSuchName"},
};

TEST(ScriptEnvironment, MadeAndReleasedInALoopLeaveNothingAlive) {
    uint32_t alive = QKWindowsScriptObjectsAlive();
    // Many rounds, so that anything left over from making or releasing an environment shows as a
    // count that does not return to its start.
    for (int round = 0; round < 20; round++)
        for (const Language &language : kLanguages) {
            s_calls.clear();
            QKScriptEnvironment *environment = Make(language.name);
            ASSERT_NE(environment, nullptr) << language.name;
            EXPECT_EQ(QKWindowsScriptObjectsAlive(), alive + 2) << "one host, one site";
            ASSERT_TRUE(environment->defineFunction("Concat3", Join));
            ASSERT_TRUE(environment->defineFunction("unused", Join));
            EXPECT_EQ(RunText(environment, language.three_arguments), "a|2|\xC3\xA9") << language.name;
            ASSERT_EQ(s_calls.size(), 1u) << "the unused function is never called";
            EXPECT_EQ(s_calls[0], (std::vector<std::string>{"a", "2", "\xC3\xA9"}));
            // One extra retain needs one extra release: the first release only undoes the retain,
            // and the second gives up the reference from Make().
            environment->retain();
            environment->release();
            environment->release();
            // Checked directly after the last release, so the host and the site must be gone by
            // then and not at some later time.
            EXPECT_EQ(QKWindowsScriptObjectsAlive(), alive) << language.name << " round " << round;
        }
}

TEST(ScriptEnvironment, ResultsAndErrors) {
    for (const Language &language : kLanguages) {
        QKScriptEnvironment *environment = Make(language.name);
        ASSERT_NE(environment, nullptr) << language.name;
        EXPECT_EQ(RunText(environment, language.no_result), "") << language.name;
        // The counter keeps running across scripts and environments, so each check compares with
        // the value read just before the run.
        uint32_t errors = QKWindowsScriptSiteErrorsSeen();
        EXPECT_EQ(RunText(environment, language.bad), "") << language.name;
        EXPECT_GT(QKWindowsScriptSiteErrorsSeen(), errors) << "the site saw the error";
        errors = QKWindowsScriptSiteErrorsSeen();
        EXPECT_EQ(RunText(environment, language.undefined_call), "") << language.name;
        EXPECT_GT(QKWindowsScriptSiteErrorsSeen(), errors);
        environment->release();
    }
    QKScriptEnvironment *environment = Make("jscript");
    ASSERT_NE(environment, nullptr);
    // A number in result is converted to text.
    EXPECT_EQ(RunText(environment, "var result = 42;"), "42");
    EXPECT_EQ(RunText(environment, "result = result + 1;"), "43") << "globals persist between runs";
    environment->release();
    // No environment was made, so there is nothing to release.
    EXPECT_EQ(Make("no.such.language"), nullptr);
    EXPECT_EQ(Make(""), nullptr);
}

TEST(ScriptEnvironment, CallFunctionPassesArgumentsInOrderAndReturnsText) {
    QKScriptEnvironment *environment = Make("jscript");
    ASSERT_NE(environment, nullptr);
    ASSERT_TRUE(environment->defineFunction("join", Join));
    // Defines four functions for the rows below; function declarations need no separator between
    // them. g calls back into the host while the host is calling it, h throws, and k returns
    // nothing.
    RunText(environment, "function f(a, b, c) { return a + '-' + b + '-' + c + '-' + arguments.length; }"
                     "function g() { return join('x', 'y'); }"
                     "function h() { throw 'no'; }"
                     "function k() { }");
    // One, three and four UTF-8 bytes. The last character needs a surrogate pair in UTF-16, so it
    // checks that both conversions keep the pair together.
    const char *arguments[] = {"1", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    // With a count of 0, f sees its parameters as undefined and arguments.length as 0. A function
    // that returns nothing (k) gives an empty text, while one that throws (h), an unknown name, or
    // a name in the wrong case (F) gives null.
    struct Row {
        const char *name;
        uint32_t count;
        const char *expected; // null: no value
    } rows[] = {
        {"f", 3, "1-\xE2\x82\xAC-\xF0\x9F\x98\x80-3"},
        {"f", 0, "undefined-undefined-undefined-0"},
        {"g", 0, "x|y"},
        {"h", 0, nullptr},
        {"k", 0, ""},
        {"missing", 1, nullptr},
        {"F", 3, nullptr},
    };
    for (const Row &row : rows) {
        char *answer = environment->callFunction(row.name, arguments, row.count);
        if (row.expected == nullptr) {
            EXPECT_EQ(answer, nullptr) << row.name;
        } else if (answer == nullptr) {
            // Reported separately so that a lost answer is named as such and EXPECT_STREQ always
            // gets a real string.
            ADD_FAILURE() << row.name << " gave no value";
        } else {
            EXPECT_STREQ(answer, row.expected) << row.name;
        }
        // The answer is malloc'd and belongs to the caller; free accepts the null of the failing
        // rows too.
        std::free(answer);
    }
    environment->release();
}

} // namespace
