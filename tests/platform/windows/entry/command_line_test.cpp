// The entry point's vectors from a given command line, module path and environment block.
#include "test_support.h"

#include <string>
#include <vector>

#include "platform/windows/entry/command_line.h"
#include "platform/windows/windows_strings.h"

namespace {

std::wstring Wide(QKStringRef s) {
    return QKWindowsWideFromString(s);
}

TEST(CommandTail, SkipsTheProgramNameAndTheBlanksAfterIt) {
    struct Case {
        const wchar_t *line;
        const wchar_t *tail;
    };
    const Case cases[] = {
        {L"engine.exe a b", L"a b"},
        {L"\"C:/Program Files/engine.exe\" -u  word", L"-u  word"},
        {L"\"C:/Program Files/engine.exe\"", L""},
        {L"\"C:/unterminated quote -u", L""},
        {L"engine.exe", L""},
        {L"engine.exe\t\t  -x", L"-x"},
        // The closing quote is the one delimiter skipped; then only white space would be.
        {L"\"a b\"x y", L"x y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::wstring(c.tail), std::wstring(c.line + QKCommandLineFindTail(c.line))) << c.line;
}

TEST(CommandLineVectors, ModulePathFirstWithForwardSlashesAndArgumentsSlashConverted) {
    QKCommandLineVectors v = {};
    ASSERT_TRUE(QKCommandLineBuildArguments(L"\"C:\\Program Files\\x.exe\" first -u \"C:\\some dir\\f.txt\"",
                                            L"C:\\Apps\\Real/engine.exe", v));
    ASSERT_EQ(4, v.argument_count);
    EXPECT_EQ(L"C:/Apps/Real\\engine.exe", Wide(v.arguments[0]));
    EXPECT_EQ(L"first", Wide(v.arguments[1]));
    EXPECT_EQ(L"-u", Wide(v.arguments[2]));
    EXPECT_EQ(L"C:/some dir/f.txt", Wide(v.arguments[3]));
    EXPECT_EQ(L"first -u \"C:/some dir/f.txt\"", Wide(v.tail));
    for (int i = 0; i < v.argument_count; i++)
        QKValueRelease(v.arguments[i]);
    QKValueRelease(v.tail);
    QKCommandLineFreeArrays(v);
}

TEST(CommandLineVectors, EmptyLineStillGivesTheModulePath) {
    QKCommandLineVectors v = {};
    ASSERT_TRUE(QKCommandLineBuildArguments(L"", L"C:\\e.exe", v));
    ASSERT_EQ(1, v.argument_count);
    EXPECT_EQ(L"C:/e.exe", Wide(v.arguments[0]));
    QKValueRelease(v.arguments[0]);
    QKValueRelease(v.tail);
    QKCommandLineFreeArrays(v);
}

TEST(CommandLineVectors, EnvironmentEntriesAsTheyStandEndedByNull) {
    const wchar_t block[] = L"=C:=C:\\\0Path=C:\\one\0BARE\0\0";
    QKCommandLineVectors v = {};
    ASSERT_TRUE(QKCommandLineBuildEnvironment(block, v));
    std::vector<std::wstring> got;
    for (QKStringRef *e = v.environment; *e != nullptr; e++) {
        got.push_back(Wide(*e));
        QKValueRelease(*e);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"=C:=C:\\", L"Path=C:\\one", L"BARE"}), got);
    QKCommandLineFreeArrays(v);

    const wchar_t empty[] = L"\0";
    ASSERT_TRUE(QKCommandLineBuildEnvironment(empty, v));
    EXPECT_EQ(nullptr, v.environment[0]);
    QKCommandLineFreeArrays(v);
}

} // namespace
