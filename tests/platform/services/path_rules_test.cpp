/*
 * Checks the rules that turn paths with forward slashes into Windows form and back, resolve them
 * against a current folder, trim them for existence tests and recognise devices. The functions
 * work on the text alone, so the paths need not exist.
 */
#include <string>

#include "test_support.h"

#include "platform/services/path_rules.h"

namespace {

// The swap goes both ways, so a backslash in the engine's form becomes a slash and converting back
// restores it. With the 290-character tail a path is long enough for the "\\?\" prefix; for a
// share, "UNC\" takes the place of the two leading separators.
TEST(PathRules, ToNativeSwapsSeparatorsAndPrefixesLongPaths) {
    const std::wstring long_tail(290, L'a');
    struct Case {
        std::wstring engine;
        std::wstring native;
    } cases[] = {
        {L"", L""},
        {L"C:/dir/file.txt", L"C:\\dir\\file.txt"},
        {L"odd\\name/x", L"odd/name\\x"},
        {L"C:/" + long_tail, L"\\\\?\\C:\\" + long_tail},
        {L"//server/share/" + long_tail, L"\\\\?\\UNC\\server\\share\\" + long_tail},
        // Already prefixed (or a device): left alone.
        {L"//?/C:/" + long_tail, L"\\\\?\\C:\\" + long_tail},
        {L"//./" + long_tail, L"\\\\.\\" + long_tail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.engine.size() << " characters");
        EXPECT_EQ(c.native, QKWindowsPathToNative(c.engine));
    }
}

TEST(PathRules, LongPathsComeBackUnchanged) {
    // 300 characters of a local drive get "\\?\" and lose it again on the way back.
    const std::wstring local = L"C:/" + std::wstring(297, L'x');
    ASSERT_EQ(300u, local.size());
    std::wstring native = QKWindowsPathToNative(local);
    EXPECT_EQ(L"\\\\?\\", native.substr(0, 4));
    EXPECT_EQ(local, QKWindowsPathFromNative(native));

    const std::wstring unc = L"//server/share/" + std::wstring(290, L'y');
    native = QKWindowsPathToNative(unc);
    // The 14 characters are 4 for "\\?\", 4 for "UNC\" and 6 for "server".
    EXPECT_EQ(L"\\\\?\\UNC\\server", native.substr(0, 14));
    EXPECT_EQ(unc, QKWindowsPathFromNative(native));

    // Exactly 258 characters stay short.
    const std::wstring edge = L"C:/" + std::wstring(255, L'z');
    // 3 + 255 = 258 characters get no prefix, so the result equals the bare separator swap.
    EXPECT_EQ(QKWindowsPathSwapSeparators(edge), QKWindowsPathToNative(edge));
}

// A path with a leading separator takes only the drive or the "\\server\share" part of the current
// folder. A drive with a relative path, "E:relative", comes back as it is, because the current
// folder given belongs to another drive. Nothing is normalised: ".." stays, and so do forward
// slashes.
TEST(PathRules, ResolvingAgainstTheCurrentFolder) {
    struct Case {
        std::wstring path;
        std::wstring current;
        std::wstring resolved;
    } cases[] = {
        {L"", L"C:\\work", L"C:\\work"},
        {L"file.txt", L"C:\\work", L"C:\\work\\file.txt"},
        {L"file.txt", L"C:\\", L"C:\\file.txt"},
        {L"\\top\\file", L"D:\\work\\deep", L"D:\\top\\file"},
        {L"/top/file", L"D:\\work", L"D:/top/file"},
        {L"\\top", L"\\\\server\\share\\dir", L"\\\\server\\share\\top"},
        {L"\\\\server\\share\\x", L"C:\\work", L"\\\\server\\share\\x"},
        {L"//server/share", L"C:\\work", L"//server/share"},
        {L"E:\\other", L"C:\\work", L"E:\\other"},
        {L"E:relative", L"C:\\work", L"E:relative"},
        {L"..\\up", L"C:\\work", L"C:\\work\\..\\up"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(c.resolved, QKWindowsPathResolveAgainst(c.path, c.current));
    }
}

// Exactly one trailing separator is removed, so a doubled one leaves one behind. A drive root
// keeps its own, since "C:" alone means the current folder of that drive.
TEST(PathRules, ExistenceTestsLookWithoutATrailingSeparator) {
    struct Case {
        std::wstring path;
        std::wstring tested;
    } cases[] = {
        {L"C:\\dir\\", L"C:\\dir"}, {L"C:/dir/", L"C:/dir"},    {L"C:\\", L"C:\\"}, {L"C:/", L"C:/"},
        {L"dir", L"dir"},           {L"C:\\a\\\\", L"C:\\a\\"}, {L"", L""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.tested, QKWindowsPathForExistenceTest(c.path));
}

// The prefix needs its closing separator, so "//.x" is no device. A port is COM in either case,
// then digits, then a colon, and all three parts are required.
TEST(PathRules, DevicePathsAreRecognised) {
    struct Case {
        std::wstring path;
        bool device;
    } cases[] = {
        {L"//./pipe/name", true},   {L"\\\\.\\COM1", true}, {L"//?/C:/x", true}, {L"COM1:", true},
        {L"com12:", true},          {L"COM:", false},       {L"COMA:", false},   {L"COM1", false},
        {L"//server/share", false}, {L"C:/x", false},       {L"./x", false},     {L"//.x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.device, QKWindowsPathIsDevice(c.path)) << std::string(c.path.begin(), c.path.end());
}

} // namespace
