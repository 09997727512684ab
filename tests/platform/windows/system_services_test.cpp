/*
 * Exercises the system services on a running Windows or Wine system: environment, files, special
 * folders, aliases, text conversion, modules, registry, proxy settings, clock, script languages
 * and DNS servers. Tests call a QKSystem or QKWindows function and compare its answer with a
 * direct Win32 call or a known value. Helper classes create a folder or registry values in their
 * constructors and undo that in their destructors, so clean-up also happens when an ASSERT leaves
 * a test early. The process's current folder, the environment, the shared platform result and the
 * user's proxy settings are common state, so tests set or clear what they depend on first.
 */
#include <windows.h>
#include <shlobj.h>
#include <iphlpapi.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/engine_record.h"
#include "platform/services/path_rules.h"
#include "platform/services/system_services.h"
#include "platform/windows/registry.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/windows_strings.h"
#include "windows_test_support.h"

namespace {

// The swap serves both directions: native paths become engine paths with forward slashes here, and
// the temporary name test uses the same call to get a native path back.
std::wstring Engine(const std::wstring &native) {
    return QKWindowsPathSwapSeparators(native);
}

// A new folder in the temporary folder, made the current folder for the test and removed
// (with everything in it) afterwards.
class ScratchFolder {
public:
    // The previous folder is read before anything changes, as the destructor needs it to leave the
    // scratch folder again.
    ScratchFolder() {
        wchar_t temp[MAX_PATH + 1], previous[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        GetCurrentDirectoryW(MAX_PATH + 1, previous);
        m_previous = previous;
        wchar_t name[MAX_PATH + 1];
        // With 0 as the number, Windows picks an unused name and creates an empty file to claim
        // it. That file has to go before a folder can take the same name.
        GetTempFileNameW(temp, L"qks", 0, name);
        DeleteFileW(name);
        CreateDirectoryW(name, nullptr);
        wchar_t long_name[MAX_PATH + 1];
        // The temporary path can come in short 8.3 form. Tests compare this path with resolved
        // ones, so it is kept in long form.
        GetLongPathNameW(name, long_name, MAX_PATH + 1);
        m_native = long_name;
        SetCurrentDirectoryW(m_native.c_str());
    }
    ~ScratchFolder() {
        // Windows does not remove a folder that is a process's current folder, so the process
        // steps out before the tree is deleted.
        SetCurrentDirectoryW(m_previous.c_str());
        Remove(m_native);
    }
    const std::wstring &native() const { return m_native; }
    std::wstring engine() const { return Engine(m_native); }
    // Writes the bytes unchanged, replacing an existing file, and returns the native path. The
    // name may lead into a subfolder, as in "made\\a.txt", provided that folder exists.
    std::wstring file(const std::wstring &name, const std::string &bytes) const {
        std::wstring path = m_native + L"\\" + name;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(h);
        return path;
    }
    std::wstring folder(const std::wstring &name) const {
        std::wstring path = m_native + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }

private:
    static void Remove(const std::wstring &folder) { QKTestRemoveTree(folder); }

    std::wstring m_native;
    std::wstring m_previous;
};

// Splits at newlines and keeps empty pieces: "a\n\nb" gives three lines and "a\n" gives two, the
// last one empty. Empty text gives no lines at all.
std::vector<std::wstring> Lines(const std::wstring &text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Compares the shared result that the platform calls leave behind. Tests clear it beforehand where
// an older text could otherwise match.
bool ResultIs(const char *text) {
    return QKPlatformResultIsCString(text);
}

// ---------------------------------------------------------------------------------------

TEST(Environment, VariablesAreSetReadAndRemoved) {
    // The value has one accented letter and one Chinese character, so it would not survive a trip
    // through a single-byte code page.
    QKTestString name(L"QK_TEST_VARIABLE"), value(L"value \u00e9\u4e2d"), read;
    ASSERT_TRUE(QKSystemSetEnvironmentVariable(name.get(), value.get()));
    ASSERT_TRUE(QKSystemGetEnvironmentVariable(name.get(), read.out()));
    EXPECT_EQ(value.text(), read.text());
    wchar_t raw[64];
    // With a large enough buffer, Windows returns the length without the closing NUL, which is why
    // it can be compared with size().
    EXPECT_EQ(value.text().size(), GetEnvironmentVariableW(L"QK_TEST_VARIABLE", raw, 64));

    ASSERT_TRUE(QKSystemUnsetEnvironmentVariable(name.get()));
    EXPECT_FALSE(QKSystemGetEnvironmentVariable(name.get(), read.out()));
    QKTestString missing(L"QK_NO_SUCH_VARIABLE_AT_ALL");
    EXPECT_FALSE(QKSystemGetEnvironmentVariable(missing.get(), read.out()));
}

TEST(Environment, AnEmptyVariableExistsWithTheEmptyString) {
    // GetEnvironmentVariableW returns 0 both for an empty variable and for a missing one, and only
    // the last error tells them apart. The variable is therefore set directly and a misleading
    // error planted below.
    ASSERT_TRUE(SetEnvironmentVariableW(L"QK_TEST_EMPTY", L""));
    QKTestString name(L"QK_TEST_EMPTY"), read;
    // After a failed look-up the thread's last error must not decide.
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    ASSERT_TRUE(QKSystemGetEnvironmentVariable(name.get(), read.out()));
    EXPECT_TRUE(QKStringIsEmpty(read.get()));
    // A null value removes the variable from the process, so later tests do not see it.
    SetEnvironmentVariableW(L"QK_TEST_EMPTY", nullptr);
}

TEST(FilesAndFolders, ExistenceTests) {
    ScratchFolder scratch;
    scratch.file(L"plain.txt", "x");
    scratch.folder(L"sub");
    // The second argument of QKSystemPathExists chooses the question: true asks for a file, false
    // for a folder. A trailing slash is accepted even after a file name, and the empty path is
    // neither.
    struct Case {
        std::wstring path;
        bool file;
        bool folder;
    } cases[] = {
        {L"plain.txt", true, false},  {scratch.engine() + L"/plain.txt", true, false},
        {L"plain.txt/", true, false}, {L"sub", false, true},
        {L"sub/", false, true},       {scratch.native() + L"\\sub\\", false, true},
        {L"C:/", false, true},        {L"C:\\", false, true},
        {L"missing", false, false},   {L"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        QKTestString path(c.path);
        EXPECT_EQ(c.file, QKSystemPathExists(path.get(), true));
        EXPECT_EQ(c.folder, QKSystemPathExists(path.get(), false));
    }
}

TEST(FilesAndFolders, CreateRenameAndDelete) {
    ScratchFolder scratch;
    QKTestString folder(L"made"), file(L"made/a.txt"), moved(L"made/b.txt"), taken(L"made/c.txt");
    ASSERT_TRUE(QKSystemCreateFolder(folder.get()));
    // Creating a folder that is already there counts as a failure, not as success.
    EXPECT_FALSE(QKSystemCreateFolder(folder.get()));
    scratch.file(L"made\\a.txt", "A");
    scratch.file(L"made\\c.txt", "C");
    ASSERT_TRUE(QKSystemRename(file.get(), moved.get()));
    EXPECT_FALSE(QKSystemPathExists(file.get(), true));
    EXPECT_TRUE(QKSystemPathExists(moved.get(), true));
    // An existing target is not replaced.
    EXPECT_FALSE(QKSystemRename(moved.get(), taken.get()));
    // After the refused rename the source must still be in place.
    EXPECT_TRUE(QKSystemPathExists(moved.get(), true));
    // Backup and restore are moves too.
    QKTestString backup(L"made/b.txt~");
    ASSERT_TRUE(QKSystemBackupFile(moved.get(), backup.get()));
    EXPECT_FALSE(QKSystemPathExists(moved.get(), true));
    ASSERT_TRUE(QKSystemRestoreBackup(backup.get(), moved.get()));
    EXPECT_TRUE(QKSystemPathExists(moved.get(), true));

    EXPECT_FALSE(QKSystemDeleteFolder(folder.get())); // not empty
    // Both files have to be gone before the folder can be deleted, as the refusal above shows.
    EXPECT_TRUE(QKSystemDeleteFile(moved.get()));
    // This variant takes a plain C string. Its second call fails because the file no longer
    // exists.
    EXPECT_TRUE(QKSystemDeleteFileNamed("made/c.txt"));
    EXPECT_FALSE(QKSystemDeleteFileNamed("made/c.txt"));
    EXPECT_TRUE(QKSystemDeleteFolder(folder.get()));
    EXPECT_FALSE(QKSystemPathExists(folder.get(), false));
}

TEST(FilesAndFolders, LongPathsWork) {
    ScratchFolder scratch;
    // Nested folders beyond MAX_PATH, reached through relative engine paths.
    std::wstring path;
    for (int i = 0; i < 6; i++) {
        // Six names of 50 letters, from a to f, joined by five slashes make 305 characters. The
        // relative path alone is thus longer than MAX_PATH, which is 260.
        path += (i == 0 ? L"" : L"/") + std::wstring(50, wchar_t(L'a' + i));
        QKTestString step(path);
        ASSERT_TRUE(QKSystemCreateFolder(step.get())) << i;
    }
    ASSERT_GT(scratch.engine().size() + path.size(), 300u);
    QKTestString deep(path), resolved;
    EXPECT_TRUE(QKSystemPathExists(deep.get(), false));
    ASSERT_TRUE(QKSystemResolvePath(deep.get(), resolved.out()));
    // The resolved form is a plain absolute engine path: a prefix used to reach long paths must
    // not show in it.
    EXPECT_EQ(scratch.engine() + L"/" + path, resolved.text());
    QKTestString file(path + L"/deep.txt"), text(L"far down");
    ASSERT_TRUE(QKSystemSaveTextFile(file.get(), text.get()));
    EXPECT_TRUE(QKSystemPathExists(file.get(), true));
    QKTestString back;
    ASSERT_TRUE(QKSystemLoadTextFile(file.get(), back.out()));
    EXPECT_EQ(L"far down", back.text());
    EXPECT_TRUE(QKSystemDeleteFile(file.get()));
}

TEST(FilesAndFolders, PermissionsDecideTheReadOnlyAttribute) {
    ScratchFolder scratch;
    scratch.file(L"p.txt", "p");
    QKTestString file(L"p.txt"), folder(L".");
    // Any of the three write bits (0222) makes the file writable. 0022 lacks the owner's bit and
    // still clears the attribute, while 0555 has no write bit and sets it.
    struct Case {
        uint32_t permissions;
        bool read_only;
    } cases[] = {{0444, true}, {0644, false}, {0, true}, {0200, false}, {0555, true}, {0022, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.permissions);
        ASSERT_TRUE(QKSystemSetFilePermissions(file.get(), c.permissions));
        EXPECT_EQ(c.read_only, QKSystemIsReadOnly(file.get()));
        DWORD attributes = GetFileAttributesW((scratch.native() + L"\\p.txt").c_str());
        EXPECT_EQ(c.read_only, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
    }
    EXPECT_TRUE(QKSystemIsReadOnly(folder.get())); // folders count as read-only
    QKTestString missing(L"missing.txt");
    // A missing file is reported as not read-only, so false from this call does not prove that the
    // file exists.
    EXPECT_FALSE(QKSystemIsReadOnly(missing.get()));
    EXPECT_FALSE(QKSystemSetFilePermissions(missing.get(), 0644));
}

TEST(FilesAndFolders, CurrentFolderAndResolvedPaths) {
    ScratchFolder scratch;
    QKTestString current;
    ASSERT_TRUE(QKSystemGetCurrentFolder(current.out()));
    // The current folder comes back with forward slashes and without a trailing one, exactly like
    // engine().
    EXPECT_EQ(scratch.engine(), current.text());
    scratch.folder(L"inner");
    QKTestString inner(L"inner");
    // This moves the whole process into the subfolder. The scratch folder's destructor goes back
    // to the previous folder before it deletes the tree.
    ASSERT_TRUE(QKSystemSetCurrentFolder(inner.get()));
    ASSERT_TRUE(QKSystemGetCurrentFolder(current.out()));
    EXPECT_EQ(scratch.engine() + L"/inner", current.text());

    // The paths need not exist. In "a/./b//c/../d" the dot and the empty step vanish and ".."
    // takes away c, leaving a/b/d. A path that starts with a slash gets the current folder's
    // drive, the first two characters of the scratch path.
    struct Case {
        std::wstring path;
        std::wstring resolved;
    } cases[] = {
        {L"", scratch.engine() + L"/inner"},
        {L"x.txt", scratch.engine() + L"/inner/x.txt"},
        {L"../y.txt", scratch.engine() + L"/y.txt"},
        {L"a/./b//c/../d", scratch.engine() + L"/inner/a/b/d"},
        {L"C:/abs/../file", L"C:/file"},
        {L"/rooted", scratch.engine().substr(0, 2) + L"/rooted"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        QKTestString path(c.path), resolved;
        ASSERT_TRUE(QKSystemResolvePath(path.get(), resolved.out()));
        EXPECT_EQ(c.resolved, resolved.text());
    }
}

std::wstring LongEngineFolder(const std::wstring &native) {
    wchar_t long_path[MAX_PATH + 1];
    DWORD n = GetLongPathNameW(native.c_str(), long_path, MAX_PATH + 1);
    // If Windows finds no long form, for instance because the folder is missing, the path is used
    // as it was given.
    std::wstring path = n != 0 ? std::wstring(long_path, n) : native;
    // GetTempPathW ends its answer with a backslash while the engine's folders have none:
    // "C:\\Temp\\" has to become "C:/Temp".
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return Engine(path);
}

// Gives empty text when the shell cannot name the folder, which is also what the tests expect for
// unknown names.
std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH + 1];
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)))
        return std::wstring();
    return LongEngineFolder(path);
}

TEST(SpecialFolders, NamesNumbersAndUnknownNames) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    wchar_t module[MAX_PATH + 1];
    GetModuleFileNameW(nullptr, module, MAX_PATH + 1);
    std::wstring engine_folder = Engine(module);
    // Cuts the program's path at the last slash, so "C:/x/app.exe" becomes "C:/x".
    engine_folder.resize(engine_folder.rfind(L'/'));

    // Names match without regard to case, and a number is taken as a CSIDL: "5" is CSIDL_PERSONAL,
    // the same folder as "documents". "System" means the Windows folder here. An unknown name
    // still returns true, with an empty path.
    struct Case {
        std::wstring name;
        std::wstring path;
    } cases[] = {
        {L"temporary", LongEngineFolder(temp)},
        {L"TEMPORARY", LongEngineFolder(temp)},
        {L"desktop", ShellFolder(CSIDL_DESKTOP)},
        {L"documents", ShellFolder(CSIDL_PERSONAL)},
        {L"5", ShellFolder(CSIDL_PERSONAL)},
        {L"fonts", ShellFolder(CSIDL_FONTS)},
        {L"System", ShellFolder(CSIDL_WINDOWS)},
        {L"home", ShellFolder(CSIDL_PROFILE)},
        {L"support", ShellFolder(CSIDL_APPDATA)},
        {L"start", ShellFolder(CSIDL_STARTMENU)},
        {L"engine", engine_folder},
        {L"Engine", engine_folder},
        {L"nonesuch", L""},
        {L"resources", L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        QKTestString name(c.name), path;
        ASSERT_TRUE(QKSystemGetSpecialFolder(name.get(), path.out()));
        EXPECT_EQ(c.path, path.text());
        EXPECT_EQ(std::wstring::npos, path.text().find(L'\\'));
    }
    QKTestString stack_folder;
    // Here too an empty path comes with true, so callers have to look at the text and not just at
    // the return value.
    ASSERT_TRUE(QKSystemGetStackFolder(true, stack_folder.out()));
    EXPECT_TRUE(QKStringIsEmpty(stack_folder.get()));
}

TEST(TemporaryNames, TheFileIsCreatedWhenTheNameIsMade) {
    QKTestString first, second;
    ASSERT_TRUE(QKSystemGetTemporaryFileName(first.out()));
    ASSERT_TRUE(QKSystemGetTemporaryFileName(second.out()));
    ASSERT_FALSE(first.text().empty());
    EXPECT_NE(first.text(), second.text());
    for (const QKTestString *name : {&first, &second}) {
        std::wstring path = name->text();
        EXPECT_EQ(std::wstring::npos, path.find(L'\\'));
        // It exists already, empty, so nobody else can take the name.
        EXPECT_TRUE(QKSystemPathExists(name->get(), true));
        WIN32_FILE_ATTRIBUTE_DATA data;
        // Win32 gets the native form, as the returned name uses forward slashes.
        ASSERT_TRUE(GetFileAttributesExW(QKWindowsPathSwapSeparators(path).c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(0u, data.nFileSizeLow);
        // CREATE_NEW fails when the file exists, so an invalid handle shows that the name is
        // taken.
        HANDLE again = CreateFileW(QKWindowsPathSwapSeparators(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(INVALID_HANDLE_VALUE, again);
        // The folder part is in long form.
        std::wstring folder = path.substr(0, path.rfind(L'/'));
        EXPECT_EQ(LongEngineFolder(QKWindowsPathSwapSeparators(folder)), folder);
        // Asking for the name created a real file in the temporary folder, and the test has to
        // remove it.
        QKSystemDeleteFile(name->get());
    }
}

TEST(Aliases, ALinkLeadsBackToItsTarget) {
    ScratchFolder scratch;
    scratch.file(L"target.txt", "t");
    QKTestString target(L"target.txt"), alias(L"link.lnk"), resolved;
    ASSERT_TRUE(QKSystemCreateAlias(target.get(), alias.get()));
    EXPECT_TRUE(QKSystemPathExists(alias.get(), true));
    ASSERT_TRUE(QKSystemResolveAlias(alias.get(), resolved.out()));
    QKTestString long_form;
    // The comparison uses the long form, so a target that came back in short 8.3 form still
    // matches.
    ASSERT_TRUE(QKSystemGetLongFilePath(resolved.get(), long_form.out()));
    EXPECT_EQ(scratch.engine() + L"/target.txt", long_form.text());

    // Cleared first, so that the text checked below can only come from the failing call.
    QKPlatformResultClear();
    QKTestString not_a_link(L"target.txt");
    EXPECT_FALSE(QKSystemResolveAlias(not_a_link.get(), resolved.out()));
    EXPECT_TRUE(ResultIs("can't get"));
}

TEST(LongAndShortPaths, ShortFormsLeadToTheSameFile) {
    ScratchFolder scratch;
    scratch.file(L"a rather long file name.text", "z");
    QKTestString name(L"a rather long file name.text"), short_form, long_form;
    // The short form itself is not compared, because a volume may have no short names. What counts
    // is that it leads back to the full long path.
    ASSERT_TRUE(QKSystemGetShortFilePath(name.get(), short_form.out()));
    ASSERT_TRUE(QKSystemGetLongFilePath(short_form.get(), long_form.out()));
    EXPECT_EQ(scratch.engine() + L"/a rather long file name.text", long_form.text());
    QKTestString missing(L"no such file"), out;
    EXPECT_FALSE(QKSystemGetLongFilePath(missing.get(), out.out()));
    // The Windows error code of the failed look-up is what QKSystemGetErrno reports afterwards.
    EXPECT_EQ(int32_t(ERROR_FILE_NOT_FOUND), QKSystemGetErrno());
}

TEST(Launching, AMissingDocumentCannotBeOpened) {
    ScratchFolder scratch;
    QKPlatformResultClear();
    // The path is passed in native form, with backslashes, and the file is not created, so there
    // is nothing to open.
    QKTestString path(scratch.native() + L"\\missing document.qkx");
    EXPECT_FALSE(QKSystemLaunchDocument(path.get()));
    EXPECT_TRUE(ResultIs("can't open file"));
}

TEST(TextConversion, CodePagesByEncodingNumber) {
    // 1024 + n names code page 10000 + n; 0x10000 + n names code page n.
    const char euro = char(0x80);
    // Byte 0x80 is the euro sign in code page 1252, and 0x10000 + 65001 is UTF-8, where two bytes
    // make one character. 1024 + 0 means code page 10000, Mac Roman.
    struct Case {
        uint32_t encoding;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {0x10000 + 1252, std::string(1, euro) + "a", L"\u20aca"},
        {0x10000 + 1251, "\xc6", L"\u0416"},
        {0x10000 + 65001, "\xc3\xa9", L"\u00e9"},
        {1024, "\xa5", L"\u2022"}, // Mac Roman: bullet
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        wchar_t out[8];
        uint32_t size = 0;
        ASSERT_TRUE(
            QKSystemConvertCodePageText(c.encoding, c.bytes.data(), uint32_t(c.bytes.size()), out, sizeof(out), size));
        // Sizes are counted in bytes, and a wide character takes two of them here, so the size is
        // halved to get characters.
        EXPECT_EQ(c.text, std::wstring(out, size / 2));
    }
    // Too small a target: the size needed, and false.
    wchar_t one[1];
    uint32_t size = 0;
    // The three letters need 6 bytes as wide text but the target has room for 2. The call reports
    // the 6, so a caller can allocate and try again.
    EXPECT_FALSE(QKSystemConvertCodePageText(0x10000 + 1252, "abc", 3, one, sizeof(one), size));
    EXPECT_EQ(6u, size);
    // No code page, or no bytes: nothing, and true.
    EXPECT_TRUE(QKSystemConvertCodePageText(1023, "abc", 3, one, sizeof(one), size));
    EXPECT_EQ(0u, size);
    EXPECT_TRUE(QKSystemConvertCodePageText(0x10000 + 1252, "abc", 0, one, sizeof(one), size));
    EXPECT_EQ(0u, size);
}

TEST(TextConversion, CharsetsUseTheirLanguagesCodePage) {
    // Russian (7) is code page 1251, Greek (12) 1253.
    const wchar_t zhe[] = L"\u0416";
    char bytes[4] = {0};
    // Lengths are in bytes: the wide letter is 2 going in and 1 coming out. The last argument
    // selects the language in both directions; 17 before it goes with wide input, and 0 with byte
    // input.
    ASSERT_EQ(1u, QKSystemConvertCharsetText(zhe, 2, bytes, sizeof(bytes), 17, 7));
    EXPECT_EQ(char(0xC6), bytes[0]);
    wchar_t back[4] = {0};
    ASSERT_EQ(2u, QKSystemConvertCharsetText("\xc6", 1, back, sizeof(back), 0, 7));
    EXPECT_EQ(L'\u0416', back[0]);
    ASSERT_EQ(2u, QKSystemConvertCharsetText("\xc1", 1, back, sizeof(back), 0, 12));
    EXPECT_EQ(L'\u0391', back[0]); // Greek capital alpha
    // Without a target the size needed.
    EXPECT_EQ(6u, QKSystemConvertCharsetText("abc", 3, nullptr, 0, 0, 0));

    // The keys are Windows language identifiers. Russian, 0x419, gives 7, the number that selects
    // code page 1251 above, and both English (0x409) and German (0x407) give 0.
    struct Case {
        uint16_t language;
        uint32_t charset;
    } cases[] = {{0x409, 0}, {0x411, 2}, {0x419, 7}, {0x804, 13}, {0x41E, 14}, {0x400, 17}, {0x407, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(c.charset, QKCharsetFromLanguage(c.language)) << c.language;
}

TEST(Modules, BareNamesUseTheSystemSearch) {
    QKTestString kernel(L"kernel32.dll"), symbol(L"GetTickCount"), missing_symbol(L"NoSuchExportAnywhere");
    void *module = QKSystemLoadModule(kernel.get());
    ASSERT_NE(nullptr, module);
    // The address must be the one Windows itself gives for this export, so the module returned is
    // the system's own library.
    EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount")),
              QKSystemResolveModuleSymbol(module, symbol.get()));
    EXPECT_EQ(nullptr, QKSystemResolveModuleSymbol(module, missing_symbol.get()));
    QKSystemUnloadModule(module);
    QKTestString nowhere(L"nowhere/none.dll");
    // With a folder in the name there is no search: nothing exists at that place, so the load
    // gives null.
    EXPECT_EQ(nullptr, QKSystemLoadModule(nowhere.get()));
}

TEST(Modules, ALibraryInTheCurrentFolderIsNotFoundByName) {
    // A library put in the current folder under a name of its own: named bare, the search
    // (the application's folder and the system's) does not find it; named by its path it loads.
    ScratchFolder folder;
    const std::wstring planted = folder.native() + L"\\qkplanted.dll";
    ASSERT_TRUE(CopyFileW(QKTestHelperPath(L"qk_test_module.dll").c_str(), planted.c_str(), FALSE));
    QKTestString bare(L"qkplanted.dll"), symbol(L"QKTestModuleAnswer");
    // The bare name has to be tried before the load by path. Once the library is loaded, Windows
    // could match the bare name to the module already in memory.
    EXPECT_EQ(nullptr, QKSystemLoadModule(bare.get()));
    QKTestString path(folder.engine() + L"/qkplanted.dll");
    void *module = QKSystemLoadModule(path.get());
    ASSERT_NE(nullptr, module);
    auto answer = reinterpret_cast<int (*)()>(QKSystemResolveModuleSymbol(module, symbol.get()));
    ASSERT_NE(nullptr, answer);
    // The helper library's function returns 42, so a right answer shows that the symbol belongs to
    // this library and can be called.
    EXPECT_EQ(42, answer());
    // Windows keeps the file of a loaded library from being deleted, so it is unloaded before the
    // scratch folder goes out of scope and removes its tree.
    QKSystemUnloadModule(module);
}

// ---------------------------------------------------------------------------------------
// The registry reads and the proxy settings taken from them.

class RegistryKey {
public:
    // Opens the key or creates it with its missing parents. The destructor closes the handle and
    // deletes the key with everything below it, so use a path that belongs to the test alone.
    explicit RegistryKey(const std::wstring &path) : m_path(path) {
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    }
    ~RegistryKey() {
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    void setDword(const wchar_t *name, DWORD value) {
        RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof(value));
    }
    void setString(const wchar_t *name, const std::wstring &value, DWORD type = REG_SZ) {
        // The size is in bytes and includes the closing NUL: "hello" is stored as (5 + 1) * 2 = 12
        // bytes.
        RegSetValueExW(m_key, name, 0, type, reinterpret_cast<const BYTE *>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    // Stores the bytes exactly as given, so the caller supplies the NULs that a text type needs.
    void setBytes(const wchar_t *name, const void *bytes, DWORD count, DWORD type) {
        RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE *>(bytes), count);
    }

private:
    std::wstring m_path;
    HKEY m_key = nullptr;
};

// The prefix keeps data and text with the same characters apart. A value that is not data is
// treated as a string, and characters beyond ASCII turn into question marks, so use this for ASCII
// text and for messages.
std::string ValueBytes(QKValueRef value) {
    if (value == nullptr)
        return "<none>";
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
        QKDataRef data = static_cast<QKDataRef>(value);
        return "data:" + std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
    }
    std::wstring text = QKWindowsWideFromString(static_cast<QKStringRef>(value));
    std::string out = "text:";
    for (wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

TEST(Registry, QueriesAnswerValuesTypesAndErrors) {
    RegistryKey key(L"Software\\QKPlatformTest");
    key.setDword(L"number", 0x01020304);
    key.setString(L"text", L"hello");
    key.setString(L"expand", L"%PATH%", REG_EXPAND_SZ);
    // Five wide characters, a, NUL, b, NUL, NUL, make 10 bytes. The query drops the final NUL, so
    // four characters are expected back.
    key.setBytes(L"multi", L"a\0b\0\0", 10, REG_MULTI_SZ);
    key.setBytes(L"blob", "\x01\x00\xff", 3, REG_BINARY);
    key.setBytes(L"empty", nullptr, 0, REG_BINARY);
    // A key below the first one, not a value. Declared later, it is destroyed first, while its
    // parent still exists.
    RegistryKey sub(L"Software\\QKPlatformTest\\child");

    // Null for type or error means that the call must leave the string null, not empty. Values
    // that contain NULs are built with an explicit length: "data:" and four bytes make 9
    // characters.
    struct Case {
        const wchar_t *path;
        std::string value;
        const char *type;
        const char *error;
    } cases[] = {
        {L"HKEY_CURRENT_USER\\Software\\QKPlatformTest\\number", std::string("data:\x04\x03\x02\x01", 9), "dword",
         nullptr},
        {L"hkey_current_user\\Software\\QKPlatformTest\\text", "text:hello", "string", nullptr},
        {L"HKEY_CURRENT_USER\\Software\\QKPlatformTest\\expand", "text:%PATH%", "expandsz", nullptr},
        {L"HKEY_CURRENT_USER\\Software\\QKPlatformTest\\multi", std::string("text:a\0b\0", 9), "multisz", nullptr},
        {L"HKEY_CURRENT_USER\\Software\\QKPlatformTest\\blob", std::string("data:\x01\x00\xff", 8), "binary", nullptr},
        {L"HKEY_CURRENT_USER\\Software\\QKPlatformTest\\empty", "<none>", nullptr, nullptr},
        // A last step that names a key rather than a value.
        {L"HKEY_CURRENT_USER\\Software\\QKPlatformTest\\child", "text:", "none", nullptr},
        {L"HKEY_CURRENT_USER\\Software", "text:", "none", nullptr},
        {L"HKEY_CURRENT_USER", "text:", nullptr, "no key"},
        {L"HKEY_NOWHERE\\Software\\x", "<none>", nullptr, "bad key"},
        {L"HKEY_CURRENT_USER\\Software\\QKNoSuchKeyHere\\x", "<none>", nullptr, "bad key"},
        {L"HKEY_CURRENT_USER\\Software\\QKPlatformTest\\missing", "<none>", nullptr, "can't find key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + wcslen(c.path)));
        QKTestString path(c.path), type, error;
        QKValueRef value = nullptr;
        // The call returns true even for a bad key or a missing value; those are reported through
        // the error string.
        ASSERT_TRUE(QKSystemQueryRegistry(path.get(), value, type.out(), error.out()));
        EXPECT_EQ(c.value, ValueBytes(value));
        if (c.type == nullptr)
            EXPECT_EQ(nullptr, type.get());
        else
            EXPECT_TRUE(QKStringIsEqualToCString(type.get(), c.type, kQKStringOptionExact)) << ValueBytes(type.get());
        if (c.error == nullptr)
            EXPECT_EQ(nullptr, error.get());
        else
            EXPECT_TRUE(QKStringIsEqualToCString(error.get(), c.error, kQKStringOptionExact))
                << ValueBytes(error.get());
        // The query hands over a reference to the value, and the caller has to release it in each
        // round.
        QKValueRelease(value);
    }
}

TEST(Registry, TypeNamesBothWays) {
    // Several names can share a number, and the way back gives the first of them: "sz" becomes 1
    // and returns as "string". An unknown name is taken as 1, the plain string type.
    struct Case {
        const char *name;
        uint32_t type;
        const char *first_name;
    } cases[] = {{"binary", 3, "binary"},
                 {"DWORD", 4, "dword"},
                 {"dwordlittleendian", 4, "dword"},
                 {"dwordbigendian", 5, "dwordbigendian"},
                 {"sz", 1, "string"},
                 {"qword", 11, "qword"},
                 {"multisz", 7, "multisz"},
                 {"nonsense", 1, "string"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKTestString name(std::wstring(c.name, c.name + strlen(c.name))), back;
        EXPECT_EQ(c.type, QKRegistryTypeFromName(name.get()));
        ASSERT_TRUE(QKRegistryTypeName(c.type, back.out()));
        EXPECT_TRUE(QKStringIsEqualToCString(back.get(), c.first_name, kQKStringOptionExact));
    }
    QKTestString unknown;
    // A number without a name is a failure and leaves empty text, unlike an unknown name, which
    // falls back to a string.
    EXPECT_FALSE(QKRegistryTypeName(99, unknown.out()));
    EXPECT_TRUE(QKStringIsEmpty(unknown.get()));
}

// Reaches the registry through the wrapper, as the services' own interface does.
class ForwardingExtraServices : public QKSystemExtraServices {
public:
    // Just the registry query is forwarded. The others report failure or do nothing, so proxy code
    // that relied on one of them would not get a usable answer.
    bool mediaControlString(QKStringRef, QKStringRef &r_text, bool &r_error) override { return false; }
    bool queryRegistry(QKStringRef key_path, QKValueRef &r_value, QKStringRef &r_type, QKStringRef &r_error) override {
        return QKSystemQueryRegistry(key_path, r_value, r_type, r_error);
    }
    bool setRegistry(QKStringRef, QKValueRef, uint32_t, QKStringRef &) override { return false; }
    bool deleteRegistryKey(QKStringRef, QKStringRef &) override { return false; }
    bool listRegistryKeys(QKStringRef, QKStringRef &, QKStringRef &) override { return false; }
    void reanchorClock() override {}
};

const wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const wchar_t kBrowserProxy[] = L"Software\\Netscape\\Netscape Navigator\\Proxy Information";

// Puts the current user's proxy settings into a known state. A negative number or a null pointer
// leaves that value out, so -1, null, null, -1 clears everything this function manages.
void SetProxyValues(int enable, const wchar_t *server, const wchar_t *host, int port) {
    HKEY settings;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &settings, nullptr));
    // Old values are removed first. Otherwise a case that leaves a value out would still see the
    // one from the case before.
    RegDeleteValueW(settings, L"ProxyEnable");
    RegDeleteValueW(settings, L"ProxyServer");
    if (enable >= 0) {
        DWORD value = DWORD(enable);
        RegSetValueExW(settings, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4);
    }
    if (server != nullptr)
        RegSetValueExW(settings, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE *>(server),
                       DWORD((wcslen(server) + 1) * 2));
    RegCloseKey(settings);
    RegDeleteTreeW(HKEY_CURRENT_USER, kBrowserProxy);
    // The browser's key is created only when it is to hold something, so the other cases also
    // cover its absence.
    if (host != nullptr || port >= 0) {
        HKEY browser;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserProxy, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &browser, nullptr));
        if (host != nullptr)
            RegSetValueExW(browser, L"HTTP_Proxy", 0, REG_SZ, reinterpret_cast<const BYTE *>(host),
                           DWORD((wcslen(host) + 1) * 2));
        if (port >= 0) {
            DWORD value = DWORD(port);
            RegSetValueExW(browser, L"HTTP_ProxyPort", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4);
        }
        RegCloseKey(browser);
    }
}

TEST(ProxySettings, TheServerCountsOnlyWhileTheProxyIsEnabled) {
    // An enabled proxy decides alone, even when its server text is empty: the browser's entry is
    // then ignored. When it is disabled or unset, the browser's host and port are joined, as in
    // old.example:3128, and an empty host means no proxy.
    struct Case {
        int enable; // -1: no value
        const wchar_t *server;
        const wchar_t *browser_host;
        int browser_port; // -1: no value
        const wchar_t *proxy;
    } cases[] = {
        {-1, nullptr, nullptr, -1, nullptr},
        {1, L"proxy.example:8080", nullptr, -1, L"proxy.example:8080"},
        {0, L"proxy.example:8080", nullptr, -1, nullptr},
        {0, L"proxy.example:8080", L"old.example", 3128, L"old.example:3128"},
        {1, L"", L"old.example", 3128, nullptr},
        {-1, nullptr, L"old.example", 81, L"old.example:81"},
        {-1, nullptr, L"", 81, nullptr},
    };
    ForwardingExtraServices extra;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "enable " << c.enable << " browser " << (c.browser_host != nullptr));
        SetProxyValues(c.enable, c.server, c.browser_host, c.browser_port);
        QKStringRef proxy = nullptr;
        ASSERT_TRUE(QKWindowsReadProxySettings(&extra, proxy));
        if (c.proxy == nullptr)
            EXPECT_EQ(nullptr, proxy) << ValueBytes(proxy);
        else
            EXPECT_EQ(std::wstring(c.proxy), QKWindowsWideFromString(proxy));
        // The string returned by the read belongs to the caller.
        QKValueRelease(proxy);
    }
    // Leaves no proxy behind, since other code in the process may read the same settings.
    SetProxyValues(-1, nullptr, nullptr, -1);
}

TEST(ProxySettings, InitialiseSetsTheEnginesProxy) {
    // Starts from no proxy, so a string left by earlier work cannot be mistaken for one set by the
    // call.
    QKPlatformEngineSetString(QKplatformengine.http_proxy, nullptr);
    SetProxyValues(0, L"off.example:1", nullptr, -1);
    ASSERT_TRUE(QKSystemReinitialize());
    // The server is present in the registry but switched off, so the engine must stay without a
    // proxy.
    EXPECT_EQ(nullptr, QKplatformengine.http_proxy);
    SetProxyValues(1, L"on.example:2", nullptr, -1);
    ASSERT_TRUE(QKSystemReinitialize());
    // Initialising a second time picks up the changed settings, so the proxy is read again on each
    // of these calls.
    EXPECT_EQ(L"on.example:2", QKWindowsWideFromString(QKplatformengine.http_proxy));
    EXPECT_TRUE(QKStringIsEqualToCString(QKplatformengine.shell_command, "cmd.exe", kQKStringOptionExact));
    SetProxyValues(-1, nullptr, nullptr, -1);
    QKPlatformEngineSetString(QKplatformengine.http_proxy, nullptr);
}

// ---------------------------------------------------------------------------------------
// Smaller operations.

TEST(SystemFacts, VersionMachineAndProcess) {
    QKTestString version, machine;
    ASSERT_TRUE(QKSystemGetSystemVersion(version.out()));
    OSVERSIONINFOA info = {};
    // Windows rejects the structure unless its size is filled in before the call.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&info);
#pragma GCC diagnostic pop
    // Major and minor number are joined with a dot, so 6 and 2 give "NT 6.2".
    std::string expected = "NT " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
    EXPECT_EQ(std::wstring(expected.begin(), expected.end()), version.text());
    // The major number goes into the high byte and the minor into the low one: version 6.2 gives
    // 0x0602.
    EXPECT_EQ(uint16_t(info.dwMajorVersion << 8 | info.dwMinorVersion), QKWindowsGetSystemVersionWord());
    ASSERT_TRUE(QKSystemGetMachine(machine.out()));
    EXPECT_EQ(L"x86", machine.text());
    // The processor is the uniqued name "x86", borrowed: the same record each time.
    QKNameRef processor = QKSystemGetProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(QKValueGetTypeCode(processor), kQKValueTypeCodeName);
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(processor), "x86", kQKStringOptionExact));
    QKNameRef x86 = nullptr;
    // Making a name from the same characters must lead to the same record. This call gives a
    // reference of its own to release, whereas the processor's name is borrowed and must not be
    // released.
    ASSERT_TRUE(QKNameCreateWithNativeChars("x86", 3, x86));
    EXPECT_EQ(x86, processor);
    QKValueRelease(x86);
    EXPECT_EQ(QKSystemGetProcessor(), processor);
    EXPECT_EQ(int32_t(GetCurrentProcessId()), QKSystemGetProcessId());
}

TEST(SystemFacts, TheAddressIsHostAndExecutable) {
    QKTestString address, executable;
    ASSERT_TRUE(QKSystemGetAddress(address.out()));
    ASSERT_TRUE(QKSystemGetExecutablePath(executable.out()));
    std::wstring text = address.text();
    // The first colon is the separator. The path after it has a colon of its own, as in
    // host:C:/x/app.exe, so searching from the end would cut in the wrong place.
    size_t colon = text.find(L':');
    ASSERT_NE(std::wstring::npos, colon);
    EXPECT_GT(colon, 0u);
    EXPECT_EQ(executable.text(), text.substr(colon + 1));
    wchar_t module[MAX_PATH + 1];
    GetModuleFileNameW(nullptr, module, MAX_PATH + 1);
    EXPECT_EQ(Engine(module), executable.text());
}

TEST(SystemFacts, TheClockFollowsTheWallClock) {
    // The engine's clock is read on both sides of time(), which also checks that it does not run
    // backwards between the reads.
    double first = QKSystemGetCurrentTime();
    double wall = double(time(nullptr));
    double second = QKSystemGetCurrentTime();
    EXPECT_GE(second, first) << std::to_string(first) << " " << std::to_string(second);
    // time() counts whole seconds and can lag by almost one, so the tolerance is two seconds.
    EXPECT_NEAR(wall, first, 2.0);
    // Anchoring the clock again must not move it away from the wall clock.
    QKSystemReanchorClock();
    EXPECT_NEAR(wall, QKSystemGetCurrentTime(), 2.0);
}

TEST(SystemFacts, ANoBreakSpaceIsNotWhiteSpace) {
    // The answer of isspace depends on the C locale. In a Latin-1 locale 0xA0 can count as white
    // space, so this fails if the process switches to such a locale.
    EXPECT_EQ(0, isspace(0xA0));
    EXPECT_NE(0, isspace(' '));
    EXPECT_NE(0, isspace('\t'));
}

TEST(SystemFacts, ErrorNumbersAndDrives) {
    QKSystemSetErrno(1234);
    EXPECT_EQ(1234, QKSystemGetErrno());
    QKSystemSetErrno(0);
    // The code is read straight after it is set, because other Windows calls in between could
    // replace it.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(uint32_t(ERROR_ACCESS_DENIED), QKSystemGetSystemError());

    QKTestString drives, drivers;
    ASSERT_TRUE(QKSystemListDrives(drives.out()));
    std::vector<std::wstring> lines = Lines(drives.text());
    // Drives are listed one to a line as a letter and a colon, without a slash, which is why the
    // lines below must have two characters.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), L"C:"));
    for (const std::wstring &line : lines)
        EXPECT_EQ(2u, line.size());
    ASSERT_TRUE(QKSystemListDriverNames(drivers.out()));
    // The list of driver names is empty, yet the call succeeds.
    EXPECT_TRUE(QKStringIsEmpty(drivers.get()));
    EXPECT_GT(QKSystemGetFreeDiskSpace(), 0.0);
}

TEST(SystemFacts, ScriptLanguagesAreListedByProgramId) {
    QKTestString languages;
    ASSERT_TRUE(QKSystemListAlternateLanguages(languages.out()));
    std::vector<std::wstring> lines = Lines(languages.text());
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), L"JScript"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), L"VBScript"));
    // A listed language runs; one no engine is registered for is not found.
    QKPlatformResultClear();
    QKTestString script(L"var result = 1 + 1;"), language(L"JScript"), unknown(L"NoSuchScript");
    // The script assigns 2 to result, and that value arrives in the shared platform result as
    // text.
    QKSystemDoAlternateLanguage(script.get(), language.get());
    EXPECT_TRUE(ResultIs("2"));
    QKSystemDoAlternateLanguage(script.get(), unknown.get());
    EXPECT_TRUE(ResultIs("alternate language not found"));
}

TEST(SystemFacts, DnsServersAreTheNetworkParameters) {
    typedef DWORD(WINAPI * GetNetworkParamsProc)(PFIXED_INFO, PULONG);
    auto get = reinterpret_cast<GetNetworkParamsProc>(
        reinterpret_cast<void *>(GetProcAddress(LoadLibraryW(L"iphlpapi.dll"), "GetNetworkParams")));
    ASSERT_NE(nullptr, get);
    // GetNetworkParams fails if the buffer is too small for the whole list, so plenty of room is
    // given from the start.
    std::vector<uint8_t> buffer(16384);
    ULONG size = ULONG(buffer.size());
    ASSERT_EQ(DWORD(ERROR_SUCCESS), get(reinterpret_cast<PFIXED_INFO>(buffer.data()), &size));
    std::vector<std::wstring> expected;
    // The first entry is part of the structure itself and exists even without a server. Its
    // address is then empty, which is why empty addresses are skipped.
    for (const IP_ADDR_STRING *s = &reinterpret_cast<PFIXED_INFO>(buffer.data())->DnsServerList; s != nullptr;
         s = s->Next) {
        std::string a = s->IpAddress.String;
        if (!a.empty())
            expected.push_back(std::wstring(a.begin(), a.end()));
    }
    QKTestString servers;
    ASSERT_TRUE(QKSystemGetDnsServers(servers.out()));
    // When the system names no server there is nothing to compare with, so just the success of the
    // call is checked.
    if (!expected.empty()) {
        EXPECT_EQ(expected, Lines(servers.text()));
    }
}

// The TCP/IP service's setting in the test's Wine prefix, seeded for one test and put back as
// it was afterwards.
class SeededNameServer {
public:
    SeededNameServer() {
        // Writing below the local machine root needs the rights for it. The test asks opened()
        // first and stops if they are missing.
        m_opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0,
                                   nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr) == ERROR_SUCCESS;
        DWORD size = 0;
        // A first query without a buffer gives type and size; the second one below fetches the
        // bytes. A missing value leaves m_had false and the saved bytes empty.
        m_had = m_opened && RegQueryValueExW(m_key, L"NameServer", nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS;
        m_saved.resize(size);
        // If the bytes cannot be read after all, the object counts as not opened. The test then
        // stops, and the destructor does not write back a value it never had.
        if (m_had && RegQueryValueExW(m_key, L"NameServer", nullptr, &m_type, m_saved.data(), &size) != ERROR_SUCCESS)
            m_opened = false;
    }
    ~SeededNameServer() {
        if (!m_opened)
            return;
        // A value that was there returns with its old type and bytes; one that was not is deleted,
        // so the test's last setting does not stay.
        if (m_had)
            RegSetValueExW(m_key, L"NameServer", 0, m_type, m_saved.data(), DWORD(m_saved.size()));
        else
            RegDeleteValueW(m_key, L"NameServer");
        RegCloseKey(m_key);
    }
    bool opened() const { return m_opened; }
    // Null removes the value.
    bool set(const wchar_t *text) {
        if (text == nullptr) {
            LSTATUS status = RegDeleteValueW(m_key, L"NameServer");
            // Removing a value that is not there counts as success, as the result is the same. The
            // first case relies on this when the system has no such value.
            return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
        }
        // The stored size includes the closing NUL, so empty text is 2 bytes and still a value,
        // unlike null.
        return RegSetValueExW(m_key, L"NameServer", 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                              DWORD((wcslen(text) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    HKEY m_key = nullptr;
    bool m_opened = false;
    bool m_had = false;
    // Type and bytes are kept as they were found, without interpreting them, so a value of another
    // type is restored as well.
    DWORD m_type = 0;
    std::vector<BYTE> m_saved;
};

TEST(SystemFacts, DnsServersFallBackToTheTcpIpSetting) {
    SeededNameServer seeded;
    ASSERT_TRUE(seeded.opened());
    // Spaces and commas both separate servers. A missing value and an empty one give the same
    // answer, empty text.
    struct Case {
        const wchar_t *value; // null: no value
        const wchar_t *servers;
    } cases[] = {
        {nullptr, L""},
        {L"", L""},
        {L"192.0.2.1", L"192.0.2.1"},
        {L"192.0.2.1 192.0.2.2,192.0.2.3", L"192.0.2.1\n192.0.2.2\n192.0.2.3"},
        // Each separator ends a piece, so two in a row leave an empty line.
        {L"192.0.2.1, 192.0.2.2", L"192.0.2.1\n\n192.0.2.2"},
    };
    for (const Case &c : cases) {
        // Subtracting the start of the array from the element's address gives the index of the
        // case.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ASSERT_TRUE(seeded.set(c.value));
        QKTestString servers;
        // The read succeeds even when the value does not exist; the empty list is the answer then.
        ASSERT_TRUE(QKWindowsReadDnsServersFromRegistry(servers.out()));
        EXPECT_EQ(std::wstring(c.servers), servers.text());
    }
}

TEST(SystemFacts, TheUmaskReadsWithoutChanging) {
    uint32_t previous = QKSystemSetUmask(022);
    // The C runtime can read the mask only by setting another one. Reading twice shows that the
    // getter puts the old mask back: without that, the second read would differ.
    EXPECT_EQ(022, QKSystemGetUmask());
    EXPECT_EQ(022, QKSystemGetUmask());
    // The mask applies to the whole process, so the earlier one is restored for the tests that
    // follow.
    QKSystemSetUmask(previous);
}

} // namespace
