#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/engine_record.h"
#include "platform/services/path_rules.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_strings.h"
#include "windows_test_support.h"

namespace {

// A new folder in the temporary folder, current for the test and removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH + 1], previous[MAX_PATH + 1], name[MAX_PATH + 1], long_name[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        GetCurrentDirectoryW(MAX_PATH + 1, previous);
        m_previous = previous;
        GetTempFileNameW(temp, L"qkw", 0, name);
        DeleteFileW(name);
        CreateDirectoryW(name, nullptr);
        GetLongPathNameW(name, long_name, MAX_PATH + 1);
        m_native = long_name;
        SetCurrentDirectoryW(m_native.c_str());
    }
    ~ScratchFolder() {
        SetCurrentDirectoryW(m_previous.c_str());
        Remove(m_native);
    }
    std::wstring engine() const { return QKWindowsPathSwapSeparators(m_native); }
    std::wstring path(const std::wstring &name) const { return m_native + L"\\" + name; }
    void file(const std::wstring &name, const std::string &bytes) const {
        HANDLE h =
            CreateFileW(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }
    std::string contents(const std::wstring &name) const {
        HANDLE h = CreateFileW(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::string bytes(4096, '\0');
        DWORD got = 0;
        ReadFile(h, &bytes[0], DWORD(bytes.size()), &got, nullptr);
        CloseHandle(h);
        bytes.resize(got);
        return bytes;
    }
    bool exists(const std::wstring &name) const {
        return GetFileAttributesW(path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    static void Remove(const std::wstring &folder) { QKTestRemoveTree(folder); }

    std::wstring m_native;
    std::wstring m_previous;
};

bool ResultIs(const char *text) {
    return QKPlatformResultIsCString(text);
}

QKDataRef Data(const std::string &bytes) {
    QKDataRef data;
    QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data);
    return data;
}

std::string Bytes(QKDataRef data) {
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
}

// ---------------------------------------------------------------------------------------
// Whole files

TEST(WholeFiles, TextModeWritesCarriageReturns) {
    ScratchFolder scratch;
    QKTestString text_name(L"text.txt"), data_name(L"data.bin"), text(L"x\ny");
    ASSERT_TRUE(QKSystemSaveTextFile(text_name.get(), text.get()));
    EXPECT_EQ(std::string("x\r\ny"), scratch.contents(L"text.txt"));
    QKDataRef data = Data("x\ny");
    ASSERT_TRUE(QKSystemSaveBinaryFile(data_name.get(), data));
    EXPECT_EQ(std::string("x\ny"), scratch.contents(L"data.bin"));
    QKValueRelease(data);

    // Text is written in the native encoding, "?" for what it can't hold.
    QKTestString wide(L"\u20ac\u4e2d\n\n");
    ASSERT_TRUE(QKSystemSaveTextFile(text_name.get(), wide.get()));
    EXPECT_EQ(std::string("\x80?\r\n\r\n"), scratch.contents(L"text.txt"));
}

TEST(WholeFiles, TextLoadsDetectTheByteOrderMark) {
    ScratchFolder scratch;
    struct Case {
        const char *what;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"native with every line ending", "a\r\nb\rc\n\rd\n", L"a\nb\nc\nd\n"},
        {"native high bytes", "\x80\xe9", L"\u20ac\u00e9"},
        {"UTF-8",
         "\xef\xbb\xbf"
         "caf\xc3\xa9\r\n",
         L"caf\u00e9\n"},
        {"UTF-16 mark alone", "\xff\xfe", L""},
        {"UTF-16 little-endian", std::string("\xff\xfeh\0i\0\r\0\n\0", 10), L"hi\n"},
        {"UTF-16 big-endian", std::string("\xfe\xff\0h\0i", 6), L"hi"},
        {"UTF-32 little-endian", std::string("\xff\xfe\0\0A\0\0\0", 8), L"A"},
        {"UTF-32 big-endian", std::string("\0\0\xfe\xff\0\0\0A", 8), L"A"},
        // The line separator is the engine's soft line break (a vertical tab), the paragraph
        // separator a line feed.
        {"line separators", std::string("\xff\xfex\0\x28\x20y\0\x29\x20", 10), L"x\vy\n"},
        {"runs of mixed line endings", "a\r\n\rb\n\r\nc\r\r", L"a\n\nb\n\nc\n\n"},
        {"half a UTF-8 mark", "\xef\xbb", L"\u00ef\u00bb"},
        {"empty", "", L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scratch.file(L"in.txt", c.bytes);
        QKTestString name(L"in.txt"), text;
        QKPlatformResultSetCString("stale");
        ASSERT_TRUE(QKSystemLoadTextFile(name.get(), text.out()));
        EXPECT_EQ(c.text, text.text());
        EXPECT_TRUE(QKPlatformResultHoldsNoValue());
    }
}

TEST(WholeFiles, BinaryLoadsKeepEveryByte) {
    ScratchFolder scratch;
    std::string bytes("\xff\xfe\r\n\0\x01", 6);
    scratch.file(L"in.bin", bytes);
    QKTestString name(L"in.bin");
    QKDataRef data = nullptr;
    QKPlatformResultSetCString("stale");
    ASSERT_TRUE(QKSystemLoadBinaryFile(name.get(), data));
    EXPECT_EQ(bytes, Bytes(data));
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
    QKValueRelease(data);
}

TEST(WholeFiles, FailuresPutTheirTextsIntoTheResult) {
    ScratchFolder scratch;
    CreateDirectoryW(scratch.path(L"folder").c_str(), nullptr);
    QKTestString missing(L"missing.txt"), in_missing_folder(L"no/such/folder.txt"), folder(L"folder"), text(L"t");
    QKDataRef data = Data("d");

    QKStringRef loaded = nullptr;
    QKDataRef loaded_data = nullptr;
    EXPECT_FALSE(QKSystemLoadTextFile(missing.get(), loaded));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemLoadBinaryFile(missing.get(), loaded_data));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemLoadTextFile(folder.get(), loaded));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemSaveTextFile(in_missing_folder.get(), text.get()));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemSaveBinaryFile(folder.get(), data));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKValueRelease(data);
}

TEST(WholeFiles, ForbiddenDiskAccessOpensNothing) {
    ScratchFolder scratch;
    scratch.file(L"there.txt", "here");
    QKTestString there(L"there.txt"), made(L"made.txt"), text(L"t");
    QKDataRef data = Data("d");
    QKPlatformForbidCategories(1u); // the disk category
    QKStringRef loaded = nullptr;
    QKDataRef loaded_data = nullptr;
    EXPECT_FALSE(QKSystemLoadTextFile(there.get(), loaded));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemLoadBinaryFile(there.get(), loaded_data));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemSaveTextFile(made.get(), text.get()));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemSaveBinaryFile(made.get(), data));
    EXPECT_TRUE(ResultIs("can't open file"));
    QKPlatformResetForbiddenCategories();
    EXPECT_FALSE(scratch.exists(L"made.txt"));
    QKValueRelease(data);
}

TEST(WholeFiles, AFileBeyondTheLengthLimitIsNotReadInPart) {
    ScratchFolder scratch;
    // 4 GiB and three bytes, sparse: its low 32 bits would say 3.
    HANDLE h = CreateFileW(scratch.path(L"huge.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER size;
    size.QuadPart = (int64_t(1) << 32) + 3;
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);

    QKTestString name(L"huge.bin");
    QKDataRef data = nullptr;
    QKStringRef text = nullptr;
    EXPECT_FALSE(QKSystemLoadBinaryFile(name.get(), data));
    EXPECT_TRUE(ResultIs("error reading file"));
    EXPECT_EQ(nullptr, data);
    QKPlatformResultClear();
    EXPECT_FALSE(QKSystemLoadTextFile(name.get(), text));
    EXPECT_TRUE(ResultIs("error reading file"));
}

TEST(WholeFiles, AWriteThatFailsIsReported) {
    // The save goes to a pipe whose reader leaves as soon as the writer arrives: the write,
    // far larger than the pipe's buffer, can't complete.
    for (bool as_text : {true, false}) {
        SCOPED_TRACE(as_text ? "text" : "data");
        std::wstring name =
            L"\\\\.\\pipe\\qk-save-" + std::to_wstring(GetCurrentProcessId()) + (as_text ? L"-t" : L"-d");
        HANDLE server =
            CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, server);
        std::thread reader([server] {
            ConnectNamedPipe(server, nullptr);
            CloseHandle(server);
        });
        QKTestString path(QKWindowsPathSwapSeparators(name));
        QKPlatformResultClear();
        if (as_text) {
            QKTestString text(std::wstring(4 << 20, L'x'));
            EXPECT_FALSE(QKSystemSaveTextFile(path.get(), text.get()));
        } else {
            std::string bytes(4 << 20, 'x');
            QKDataRef data = Data(bytes);
            EXPECT_FALSE(QKSystemSaveBinaryFile(path.get(), data));
            QKValueRelease(data);
        }
        EXPECT_TRUE(ResultIs("error writing file"));
        reader.join();
    }
}

TEST(WholeFiles, ASuccessfulSaveClearsAStaleResult) {
    ScratchFolder scratch;
    QKTestString name(L"fine.txt"), text(L"fine");
    QKPlatformResultSetCString("can't open file");
    EXPECT_TRUE(QKSystemSaveTextFile(name.get(), text.get()));
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
}

// ---------------------------------------------------------------------------------------
// Stream helpers

TEST(StreamHelpers, EncodingDetectionKeepsThePosition) {
    struct Case {
        std::string bytes;
        uint32_t encoding;
    } cases[] = {
        {std::string("\xff\xfe\0\0", 4), kQKFileEncodingUTF32LE},
        {std::string("\xff\xfe\0\0xyz", 7), kQKFileEncodingUTF32LE},
        {std::string("\0\0\xfe\xff", 4), kQKFileEncodingUTF32BE},
        {std::string("\xff\xfe\0a", 4), kQKFileEncodingUTF16LE},
        {"\xff\xfe", kQKFileEncodingUTF16LE},
        {"\xfe\xff", kQKFileEncodingUTF16BE},
        {"\xef\xbb\xbf", kQKFileEncodingUTF8},
        {"\xef\xbb\xbfrest", kQKFileEncodingUTF8},
        {"\xef\xbb", kQKFileEncodingNone},
        {"\xff", kQKFileEncodingNone},
        {"", kQKFileEncodingNone},
        {"plain text", kQKFileEncodingNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, expecting " << c.encoding);
        QKFileHandle *h = QKSystemOpenMemoryFile(c.bytes.data(), uint32_t(c.bytes.size()));
        uint64_t position = c.bytes.empty() ? 0 : 1;
        ASSERT_EQ(kQKSystemStreamOk, QKSystemSeekSet(h, int64_t(position)));
        EXPECT_EQ(c.encoding, QKSystemDetectTextEncoding(h));
        EXPECT_EQ(position, QKSystemTell(h));
        EXPECT_EQ(c.encoding, QKSystemDetectTextEncodingOfBytes(c.bytes.data(), c.bytes.size()));
        QKSystemCloseFile(h);
    }
}

TEST(StreamHelpers, TheLowMemoryFlagStopsReadsBeforeTheStream) {
    const char bytes[] = "abcdef";
    QKFileHandle *h = QKSystemOpenMemoryFile(bytes, 6);
    char buffer[4];
    uint32_t n = 99;
    QKplatformengine.low_memory = true;
    EXPECT_EQ(kQKSystemStreamError, QKSystemRead(buffer, 4, h, n));
    EXPECT_EQ(kQKSystemStreamError, QKSystemReadExactly(buffer, 4, h));
    EXPECT_EQ(0u, QKSystemTell(h));
    QKplatformengine.low_memory = false;
    EXPECT_EQ(kQKSystemStreamOk, QKSystemReadExactly(buffer, 4, h));
    EXPECT_EQ(kQKSystemStreamError, QKSystemReadExactly(buffer, 4, h)); // only two left
    EXPECT_EQ(kQKSystemStreamError, QKSystemRead(nullptr, 4, h, n));
    EXPECT_EQ(kQKSystemStreamError, QKSystemRead(buffer, 4, nullptr, n));
    QKSystemCloseFile(h);
}

TEST(StreamHelpers, WritesAndWritesAtAPosition) {
    QKFileHandle *h = QKSystemOpenWritableMemoryFile();
    EXPECT_EQ(kQKSystemStreamOk, QKSystemWrite("abcdef", 2, 3, h));
    EXPECT_EQ(6u, QKSystemTell(h));
    EXPECT_EQ(kQKSystemStreamOk, QKSystemWriteAt("XY", 2, 1, h));
    EXPECT_EQ(6u, QKSystemTell(h));
    // Beyond the end the seek fails and nothing moves.
    EXPECT_EQ(kQKSystemStreamError, QKSystemWriteAt("Z", 1, 7, h));
    EXPECT_EQ(6u, QKSystemTell(h));
    EXPECT_TRUE(QKSystemIsAtEndOfFile(h));
    EXPECT_EQ(kQKSystemStreamOk, QKSystemSeekEnd(h, -6));
    EXPECT_FALSE(QKSystemIsAtEndOfFile(h));
    EXPECT_EQ(kQKSystemStreamOk, QKSystemSeekCurrent(h, 3));
    EXPECT_EQ(kQKSystemStreamOk, QKSystemPutBackChar('?', h));
    EXPECT_EQ(2u, QKSystemTell(h));
    EXPECT_EQ(kQKSystemStreamOk, QKSystemTruncateFile(h));
    EXPECT_EQ(kQKSystemStreamOk, QKSystemFlushFile(h));
    EXPECT_EQ(kQKSystemStreamOk, QKSystemSyncFile(h));
    void *bytes = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(kQKSystemStreamOk, QKSystemCloseMemoryFileTakingBuffer(h, bytes, count));
    EXPECT_EQ("aX", std::string(static_cast<char *>(bytes), count));
    QKMemoryDeallocate(bytes);

    EXPECT_EQ(kQKSystemStreamError, QKSystemWrite("a", 1, 1, nullptr));
    // The engine's standard input takes writes and discards them.
    if (QKplatformengine.std_input != nullptr) {
        EXPECT_EQ(kQKSystemStreamOk, QKSystemWrite("a", 1, 1, QKplatformengine.std_input));
    }
    const char fixed[] = "ro";
    h = QKSystemOpenMemoryFile(fixed, 2);
    EXPECT_EQ(kQKSystemStreamError, QKSystemWrite("a", 1, 1, h));
    EXPECT_EQ(kQKSystemStreamError, QKSystemCloseMemoryFileTakingBuffer(h, bytes, count));
}

TEST(StreamHelpers, TextConversions) {
    struct Case {
        bool (*convert)(const void *, uint32_t, void *&, uint32_t &);
        std::string in;
        std::string out;
    } cases[] = {
        {QKSystemNativeToUTF16,
         "\x80"
         "a",
         std::string("\xac\x20\x61\0", 4)},
        {QKSystemUTF16ToNative, std::string("\xac\x20\x61\0", 4),
         "\x80"
         "a"},
        {QKSystemNativeToUTF8, "\xe9!", "\xc3\xa9!"},
        {QKSystemUTF8ToNative, "\xc3\xa9!", "\xe9!"},
        {QKSystemUTF8ToNative, "\xe4\xb8\xad", "?"},
    };
    for (const Case &c : cases) {
        void *bytes = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(c.convert(c.in.data(), uint32_t(c.in.size()), bytes, count));
        EXPECT_EQ(c.out, std::string(static_cast<char *>(bytes), count));
        QKMemoryDeallocate(bytes);
    }
}

// ---------------------------------------------------------------------------------------
// Folder listings

int64_t Seconds(const FILETIME &time) {
    int64_t units = (int64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (units - 116444736000000000LL) / 10000000;
}

std::wstring DetailOf(const ScratchFolder &scratch, const std::wstring &name, const std::wstring &encoded,
                      const char *permissions) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExW(scratch.path(name).c_str(), GetFileExInfoStandard, &data);
    uint64_t size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    std::string fields = "," + std::to_string(size) + ",," + std::to_string(Seconds(data.ftCreationTime)) + "," +
                         std::to_string(Seconds(data.ftLastWriteTime)) + "," +
                         std::to_string(Seconds(data.ftLastAccessTime)) + ",,,," + permissions + ",";
    return encoded + std::wstring(fields.begin(), fields.end());
}

std::vector<std::wstring> Lines(const std::wstring &text) {
    std::vector<std::wstring> lines;
    if (text.empty())
        return lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(FolderListings, PlainAndDetailedLines) {
    ScratchFolder scratch;
    scratch.file(L"a.txt", "abc");
    scratch.file(L"read only.txt", "");
    SetFileAttributesW(scratch.path(L"read only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::wstring decomposed = L"e\u0301.txt";
    scratch.file(decomposed, "12345");
    CreateDirectoryW(scratch.path(L"sub").c_str(), nullptr);
    CreateDirectoryW(scratch.path(L"sub two").c_str(), nullptr);

    QKTestString list;
    ASSERT_TRUE(QKSystemListFolderEntries(true, false, list.out()));
    EXPECT_EQ(Sorted({L"a.txt", L"read only.txt", decomposed}), Sorted(Lines(list.text())));

    ASSERT_TRUE(QKSystemListFolderEntries(false, false, list.out()));
    std::vector<std::wstring> folders = Lines(list.text());
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(L"..", folders[0]);
    EXPECT_EQ(Sorted({L"..", L"sub", L"sub two"}), Sorted(folders));

    // Names in NFC and URL-encoded as UTF-8; read-only entries 555.
    ASSERT_TRUE(QKSystemListFolderEntries(true, true, list.out()));
    EXPECT_EQ(Sorted({DetailOf(scratch, L"a.txt", L"a.txt", "777"),
                      DetailOf(scratch, L"read only.txt", L"read+only.txt", "555"),
                      DetailOf(scratch, decomposed, L"%C3%A9.txt", "777")}),
              Sorted(Lines(list.text())));

    ASSERT_TRUE(QKSystemListFolderEntries(false, true, list.out()));
    folders = Lines(list.text());
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(L"..", folders[0]); // stays plain
    EXPECT_EQ(
        Sorted({L"..", DetailOf(scratch, L"sub", L"sub", "777"), DetailOf(scratch, L"sub two", L"sub+two", "777")}),
        Sorted(folders));
}

TEST(FolderListings, AnEmptyFolderListsOnlyItsParent) {
    ScratchFolder scratch;
    QKTestString list;
    ASSERT_TRUE(QKSystemListFolderEntries(true, false, list.out()));
    EXPECT_TRUE(QKStringIsEmpty(list.get()));
    ASSERT_TRUE(QKSystemListFolderEntries(false, true, list.out()));
    EXPECT_EQ(L"..", list.text());
}

// ---------------------------------------------------------------------------------------
// Smaller wrappers

TEST(StackFolder, TheFolderOfTheDefaultStacksFile) {
    struct Case {
        const wchar_t *stack_path;
        std::wstring folder;
    } cases[] = {{L"C:/apps/my stack.qk", L"C:/apps"}, {L"plain", L"plain"}, {nullptr, L""}};
    for (const Case &c : cases) {
        QKTestString path(c.stack_path != nullptr ? c.stack_path : L""), folder;
        QKPlatformEngineSetString(QKplatformengine.default_stack_path, c.stack_path != nullptr ? path.get() : nullptr);
        ASSERT_TRUE(QKSystemGetStackFolder(false, folder.out()));
        EXPECT_EQ(c.folder, folder.text());
    }
    QKPlatformEngineSetString(QKplatformengine.default_stack_path, nullptr);
}

TEST(MissingServices, ResourcesAndApplicationEventsAreNotSupported) {
    QKTestString source(L"x"), error, type;
    QKValueRef value = nullptr;
    ASSERT_TRUE(QKSystemGetResource(source.get(), source.get(), source.get(), value, error.out()));
    EXPECT_TRUE(QKStringIsEqualToCString(error.get(), "not supported", kQKStringOptionExact));
    EXPECT_EQ(nullptr, value);
    QKPlatformResultClear();
    ASSERT_TRUE(QKSystemSetProcessType(source.get()));
    EXPECT_TRUE(ResultIs("not supported"));
    QKPlatformResultClear();
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKSystemLoadResourceFile(source.get(), data));
    EXPECT_TRUE(ResultIs("not supported"));
    EXPECT_TRUE(QKDataIsEmpty(data));
    QKValueRelease(data);
}

} // namespace
