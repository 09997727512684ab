/*
 * Checks the registry calls against the live registry: values are written, queried, listed and
 * deleted through the QKSystem functions, and two tests also read the stored value with
 * RegGetValueW, so a matching mistake in writing and reading would show. The fixture prepares a
 * key path that carries the process id and clears it before and after a test. Its helpers wrap
 * text in engine strings, expect the call itself to return true, and pass on the error text, where
 * empty text means success. A last test covers the media control command call.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/engine_record.h"
#include "platform/windows/registry.h"
#include "platform/windows/system_wrappers.h"
#include "windows_test_support.h"

namespace {

// A null value or one of another kind gives a marker text, so a comparison fails with a readable
// message and the cast below is reached for strings alone.
std::wstring Text(QKValueRef value) {
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeString)
        return L"<not a string>";
    return QKWindowsWideFromString(static_cast<QKStringRef>(value));
}

std::vector<uint8_t> Bytes(QKValueRef value) {
    // Three 0xEE bytes stand for "no data"; they differ from the bytes the tests expect, so a
    // missing value cannot pass as a match.
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeData)
        return {0xEE, 0xEE, 0xEE};
    QKDataRef data = static_cast<QKDataRef>(value);
    const uint8_t *p = QKDataGetBytePtr(data);
    return std::vector<uint8_t>(p, p + QKDataGetByteCount(data));
}

// The caller owns the returned data and must release it with QKValueRelease once the call under
// test is done.
QKDataRef Data(const std::vector<uint8_t> &bytes) {
    QKDataRef data = nullptr;
    QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data);
    return data;
}

// A key of its own under the current user's Software key, removed with everything in it.
class RegistryKeys : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test runs that overlap in time from deleting each other's keys.
        m_key = L"Software\\QKPlatformTest" + std::to_wstring(GetCurrentProcessId());
        m_path = L"HKEY_CURRENT_USER\\" + m_key;
        // A run that ended before TearDown may have left keys under the same process id, so the
        // test starts by clearing them.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        // ViewRootsApplyToEveryOperation writes under the local machine root, so that root gets
        // the same call.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_key.c_str());
    }

    // Owns the queried value and releases it when it goes out of scope. Do not copy an Answer:
    // both copies would release the same value.
    struct Answer {
        std::wstring error; // "" for none
        QKValueRef value = nullptr;
        std::wstring type;
        ~Answer() { QKValueRelease(value); }
    };
    // Fills a parameter because ASSERT_TRUE returns from the function on failure, which works only
    // where the return type is void.
    void query(const std::wstring &path, Answer &r_answer) {
        QKTestString p(path), type, error;
        ASSERT_TRUE(QKSystemQueryRegistry(p.get(), r_answer.value, type.out(), error.out()));
        r_answer.type = type.text();
        r_answer.error = error.text();
    }
    std::wstring set(const std::wstring &path, QKValueRef value, uint32_t type) {
        QKTestString p(path), error;
        EXPECT_TRUE(QKSystemSetRegistry(p.get(), value, type, error.out()));
        return error.text();
    }
    std::wstring setText(const std::wstring &path, const std::wstring &text, uint32_t type) {
        QKTestString value(text);
        return set(path, value.get(), type);
    }
    std::wstring remove(const std::wstring &path) {
        QKTestString p(path), error;
        EXPECT_TRUE(QKSystemDeleteRegistry(p.get(), error.out()));
        return error.text();
    }
    std::wstring list(const std::wstring &path, std::vector<std::wstring> &r_names) {
        QKTestString p(path), names, error;
        EXPECT_TRUE(QKSystemListRegistry(p.get(), names.out(), error.out()));
        r_names.clear();
        std::wstring text = names.text();
        // Splits at newlines. For "one\nb" (5 characters) start goes 0, 4, 6 and the loop ends
        // with two names. Empty text gives no names rather than one empty name.
        for (size_t start = 0; !text.empty() && start <= text.size();) {
            size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos)
                end = text.size();
            r_names.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // Sorting frees the expected lists from the order in which the registry enumerates keys.
        std::sort(r_names.begin(), r_names.end());
        return error.text();
    }

    std::wstring m_key, m_path;
};

TEST_F(RegistryKeys, ADwordKeepsItsBytesAndType) {
    QKDataRef data = Data({0x04, 0x03, 0x02, 0x01});
    EXPECT_EQ(L"", set(m_path + L"\\number", data, REG_DWORD));
    QKValueRelease(data);
    Answer answer;
    query(m_path + L"\\number", answer);
    EXPECT_EQ(L"", answer.error);
    EXPECT_EQ(L"dword", answer.type);
    EXPECT_EQ((std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}), Bytes(answer.value));
    // The real registry holds the number, least significant byte first.
    DWORD number = 0, size = sizeof(number), type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), L"number", RRF_RT_ANY, &type, &number,
                                          &size));
    EXPECT_EQ(DWORD(REG_DWORD), type);
    EXPECT_EQ(0x01020304u, number);
}

TEST_F(RegistryKeys, TextTypesRoundTrip) {
    struct Case {
        uint32_t type;
        std::wstring value;
        const wchar_t *type_name;
    } cases[] = {
        {REG_SZ, L"caf\u00e9 \u20ac", L"string"},
        {REG_EXPAND_SZ, L"%PATH%\\x", L"expandsz"}, // not expanded
        {REG_MULTI_SZ, std::wstring(L"a\0b\0", 4), L"multisz"},
    };
    // The cases reuse one value name, so after the loop the multi-string from the last case is
    // what remains for the size check below.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type_name);
        EXPECT_EQ(L"", setText(m_path + L"\\text", c.value, c.type));
        Answer answer;
        query(m_path + L"\\text", answer);
        EXPECT_EQ(c.type_name, answer.type);
        EXPECT_EQ(c.value, Text(answer.value));
    }
    // Strings are stored with their NUL.
    DWORD size = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), L"text", RRF_RT_ANY | RRF_NOEXPAND,
                                          nullptr, nullptr, &size));
    // The last case holds four wide characters, a, NUL, b, NUL, which is 8 bytes; the closing NUL
    // adds 2, so 10 bytes are stored.
    EXPECT_EQ(DWORD(4 * 2 + 2), size);
}

TEST_F(RegistryKeys, AValueOfTheWrongKindIsRefusedWithoutAnError) {
    QKTestString text(L"12"), p(m_path + L"\\v"), error;
    EXPECT_FALSE(QKSystemSetRegistry(p.get(), text.get(), REG_DWORD, error.out()));
    // False with a null error means the value did not fit the type. Registry failures look
    // different: the call returns true and fills in the error text.
    EXPECT_EQ(nullptr, error.get());
    QKDataRef data = Data({1, 2});
    EXPECT_FALSE(QKSystemSetRegistry(p.get(), data, REG_SZ, error.out()));
    EXPECT_EQ(nullptr, error.get());
    QKValueRelease(data);
}

TEST_F(RegistryKeys, AnEmptyValueDeletesTheValue) {
    EXPECT_EQ(L"", setText(m_path + L"\\gone", L"here", REG_SZ));
    // Setting empty text removes the value instead of storing an empty string, so the query below
    // no longer finds it and a second removal reports an error.
    EXPECT_EQ(L"", setText(m_path + L"\\gone", L"", REG_SZ));
    Answer answer;
    query(m_path + L"\\gone", answer);
    EXPECT_EQ(L"can't find key", answer.error);
    EXPECT_EQ(L"can't delete value", setText(m_path + L"\\gone", L"", REG_SZ));
}

TEST_F(RegistryKeys, ErrorTexts) {
    // The wording depends on the operation as well as the mistake: a missing key is "could not
    // delete key" for delete but "bad key" for list, and a root without a key is "bad key
    // specified" for set but "no key" for delete.
    struct Case {
        const char *operation;
        std::wstring path;
        const wchar_t *error;
    } cases[] = {
        {"query", L"HKEY_NOPE\\a\\b", L"bad key"},
        {"set", L"HKEY_NOPE\\a\\b", L"bad key"},
        {"set", L"HKEY_CURRENT_USER\\value", L"bad key specified"},
        {"delete", L"HKEY_CURRENT_USER", L"no key"},
        {"delete", L"HKEY_NOPE\\a", L"bad key"},
        {"delete", m_path + L"\\missing", L"could not delete key"},
        {"list", L"HKEY_NOPE\\a", L"bad key"},
        {"list", m_path + L"\\missing", L"bad key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << " " << std::string(c.path.begin(), c.path.end()));
        std::wstring error;
        std::vector<std::wstring> names;
        if (std::string(c.operation) == "query") {
            Answer answer;
            query(c.path, answer);
            error = answer.error;
        } else if (std::string(c.operation) == "set") {
            error = setText(c.path, L"x", REG_SZ);
        } else if (std::string(c.operation) == "delete") {
            error = remove(c.path);
        } else {
            error = list(c.path, names);
        }
        EXPECT_EQ(c.error, error);
    }
}

TEST_F(RegistryKeys, ListingKeepsNonAsciiNamesAndDeletingTakesTheTree) {
    // Writing a value creates the missing keys on the way to it, here both one and deep.
    EXPECT_EQ(L"", setText(m_path + L"\\one\\deep\\v", L"x", REG_SZ));
    EXPECT_EQ(L"", setText(m_path + L"\\\u00dcn\u00efc\u00f8d\u00e9\u20ac\\v", L"x", REG_SZ));
    std::vector<std::wstring> names;
    EXPECT_EQ(L"", list(m_path, names));
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"\u00dcn\u00efc\u00f8d\u00e9\u20ac"}), names);

    // A leftover result is planted first, so the check after the delete shows that the call
    // cleared it.
    QKPlatformResultSetCString("stale");
    EXPECT_EQ(L"", remove(m_path + L"\\one"));
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
    EXPECT_EQ(L"", list(m_path, names));
    EXPECT_EQ((std::vector<std::wstring>{L"\u00dcn\u00efc\u00f8d\u00e9\u20ac"}), names);

    // A root lists its own keys.
    EXPECT_EQ(L"", list(L"HKEY_CURRENT_USER", names));
    EXPECT_TRUE(std::find(names.begin(), names.end(), L"Software") != names.end());
}

TEST_F(RegistryKeys, ViewRootsApplyToEveryOperation) {
    // The two spellings differ in case as well as in view, so root names must match without regard
    // to case.
    const wchar_t *roots[] = {L"hkey_local_machine_64", L"HKEY_LOCAL_MACHINE_32"};
    for (const wchar_t *root : roots) {
        SCOPED_TRACE(testing::Message() << std::wstring(root).size());
        std::wstring path = std::wstring(root) + L"\\" + m_key;
        EXPECT_EQ(L"", setText(path + L"\\sub\\v", L"in the view", REG_SZ));
        Answer answer;
        query(path + L"\\sub\\v", answer);
        EXPECT_EQ(L"in the view", Text(answer.value));
        std::vector<std::wstring> names;
        EXPECT_EQ(L"", list(path, names));
        EXPECT_EQ(std::vector<std::wstring>{L"sub"}, names);
        EXPECT_EQ(L"", remove(path));
        // The delete took the key named by the path itself, not just its contents, so listing it
        // now fails.
        EXPECT_EQ(L"bad key", list(path, names));
    }
}

TEST(MediaControl, AnUnknownDeviceIsAnErrorWithTheSystemsText) {
    QKTestString command(L"open qk-no-such-device-here alias nothing"), text;
    bool error = false;
    // The call returns true although the command fails; the failure is told by the flag, and the
    // text then holds the message.
    ASSERT_TRUE(QKSystemMediaControlString(command.get(), text.out(), error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(text.text().empty());
}

} // namespace
