/*
 * Checks the file handles against real Windows files and anonymous pipes: the put-back byte, the
 * end flag, 64-bit positions, and the choice between a mapped and a plain handle. The handle tests
 * wrap a raw HANDLE in QKWindowsFileHandle, whose second argument is true for a pipe, while the
 * opening tests go through QKSystemOpenFile with a path. A test that needs a file makes its own
 * ScratchFile, declared before the handle so that it is destroyed after the handle has been
 * closed. Handles are given up with close(), not with delete.
 */
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_file_handle.h"
#include "platform/windows/windows_strings.h"

namespace {

// A fresh file in the temporary folder, deleted at the end.
class ScratchFile {
public:
    ScratchFile() {
        wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, folder);
        // With 0 as its number this call picks a unique name and also creates the empty file,
        // which is why open() can ask for OPEN_EXISTING.
        GetTempFileNameW(folder, L"qfh", 0, name);
        m_path = name;
    }
    ~ScratchFile() { DeleteFileW(m_path.c_str()); }
    const std::wstring &path() const { return m_path; }
    // Gives a new handle at each call, starting at position 0. Deleting is not among the shared
    // rights, so the destructor's DeleteFileW works only once these handles are closed.
    HANDLE open() const {
        return CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

private:
    std::wstring m_path;
};

// Reads pieces of chunk bytes until a read fails, brings nothing or leaves the handle at its end.
// An empty read stops it too, so on a pipe it would stop at the first pause of the writer.
std::string ReadAll(QKFileHandle *handle, uint32_t chunk = 64) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        uint32_t n = 0;
        bool ok = handle->read(buffer.data(), chunk, n);
        // Appended before the result is looked at, because the read that reaches the end can also
        // bring the last bytes.
        out.append(buffer.data(), n);
        if (!ok || n == 0 || handle->isAtEnd())
            break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Windows files

TEST(WindowsFileHandle, PutBackByteOfAnyValueComesBackFirst) {
    ScratchFile file;
    // 0x00 and 0xFF would expose a handle that uses a byte value to mean "nothing put back", and
    // 0x80 and 0xFF one that passes the byte through a signed char.
    for (int value : {0x00, 0x41, 0x7F, 0x80, 0xFF}) {
        SCOPED_TRACE(value);
        QKFileHandle *h = new QKWindowsFileHandle(file.open(), false);
        // The file is opened anew at position 0 in each round, so the same two bytes are
        // overwritten and it holds "bc" every time.
        ASSERT_TRUE(h->write("bc", 2));
        ASSERT_TRUE(h->seek(0, kQKFileSeekSet));
        ASSERT_TRUE(h->putBack(uint8_t(value)));
        EXPECT_FALSE(h->putBack('x')); // one at a time
        uint8_t buffer[3] = {0, 0, 0};
        uint32_t n = 0;
        EXPECT_TRUE(h->read(buffer, 3, n));
        ASSERT_EQ(3u, n);
        EXPECT_EQ(value, buffer[0]);
        EXPECT_EQ('b', buffer[1]);
        EXPECT_EQ('c', buffer[2]);
        h->close();
    }
}

TEST(WindowsFileHandle, PutBackBeforeTheEndMakesAShortReadAnEnd) {
    ScratchFile file;
    QKFileHandle *h = new QKWindowsFileHandle(file.open(), false);
    ASSERT_TRUE(h->write("b", 1));
    ASSERT_TRUE(h->seek(0, kQKFileSeekSet));
    ASSERT_TRUE(h->putBack('a'));
    char buffer[4];
    uint32_t n = 0;
    // Of the 4 bytes asked for, 2 come: the put-back 'a' and the file's 'b'. The status is already
    // the end although data was delivered, so a caller has to look at n as well.
    EXPECT_EQ(kQKSystemStreamEnd, QKSystemRead(buffer, 4, h, n));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(0, memcmp(buffer, "ab", 2));
    h->close();
}

TEST(WindowsFileHandle, SeekingDropsAPutBackByte) {
    ScratchFile file;
    QKFileHandle *h = new QKWindowsFileHandle(file.open(), false);
    ASSERT_TRUE(h->write("abc", 3));
    ASSERT_TRUE(h->putBack('z'));
    // Had the byte survived the seek, the read below would give 'z' instead of the 'b' at offset
    // 1.
    ASSERT_TRUE(h->seek(1, kQKFileSeekSet));
    char c = 0;
    uint32_t n = 0;
    ASSERT_TRUE(h->read(&c, 1, n));
    EXPECT_EQ('b', c);
    h->close();
}

TEST(WindowsFileHandle, ReadingAtTheEndSetsTheFlag) {
    ScratchFile file;
    QKFileHandle *h = new QKWindowsFileHandle(file.open(), false);
    ASSERT_TRUE(h->write("hello", 5));
    ASSERT_TRUE(h->seek(-2, kQKFileSeekEnd));
    char buffer[8];
    uint32_t n = 0;
    // Only "lo" is left for a request of 8. The short read still succeeds, and it is what sets the
    // end flag.
    EXPECT_TRUE(h->read(buffer, 8, n));
    EXPECT_EQ(2u, n);
    EXPECT_TRUE(h->isAtEnd());
    EXPECT_EQ(kQKSystemStreamEnd, QKSystemRead(buffer, 8, h, n));
    EXPECT_EQ(0u, n);
    ASSERT_TRUE(h->seek(0, kQKFileSeekSet));
    // The seek has cleared the flag. Reading exactly the 5 bytes there are fills the request, so
    // the end stays unnoticed until a further read.
    EXPECT_EQ(kQKSystemStreamOk, QKSystemRead(buffer, 5, h, n));
    EXPECT_EQ(5u, n);
    EXPECT_FALSE(h->isAtEnd());
    h->close();
}

TEST(WindowsFileHandle, SeeksTruncateAndSizesAre64Bit) {
    ScratchFile file;
    QKFileHandle *h = new QKWindowsFileHandle(file.open(), false);
    // Beyond 4 GiB (the file stays sparse).
    const int64_t beyond = (int64_t(5) << 30) + 3;
    // The position is 5368709123; cut to 32 bits it would be 1073741827, which tell() and
    // getSize() would show.
    ASSERT_TRUE(h->seek(beyond, kQKFileSeekSet));
    EXPECT_EQ(uint64_t(beyond), h->tell());
    ASSERT_TRUE(h->write("!", 1));
    EXPECT_EQ(uint64_t(beyond) + 1, h->getSize());
    ASSERT_TRUE(h->seek(-1, kQKFileSeekCurrent));
    char c = 0;
    uint32_t n = 0;
    ASSERT_TRUE(h->read(&c, 1, n));
    EXPECT_EQ('!', c);
    ASSERT_TRUE(h->seek(10, kQKFileSeekSet));
    // Cuts the file at the current position, so the seek to 10 decides the new size.
    ASSERT_TRUE(h->truncate());
    EXPECT_EQ(10u, h->getSize());
    // From 10 this would lead to -1. The refused seek must leave the position alone, as tell()
    // confirms below.
    EXPECT_FALSE(h->seek(-11, kQKFileSeekCurrent));
    EXPECT_TRUE(h->sync());
    EXPECT_EQ(10u, h->tell());
    EXPECT_TRUE(h->flush());
    h->close();
}

TEST(WindowsFileHandle, WithoutAHandleReadsFail) {
    QKFileHandle *h = new QKWindowsFileHandle(nullptr, false);
    char c;
    // Starts at 7 to show that a failed read also sets the count to 0.
    uint32_t n = 7;
    EXPECT_FALSE(h->read(&c, 1, n));
    EXPECT_EQ(0u, n);
    h->close();
}

// ---------------------------------------------------------------------------------------
// Pipes

TEST(WindowsPipeHandle, ReadsNeverWaitAndEndWhenTheWriterCloses) {
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    // The read end now belongs to the handle; the test closes only the write end itself.
    QKFileHandle *h = new QKWindowsFileHandle(read_end, true);
    char buffer[16];
    uint32_t n = 99;

    // Nothing there yet: a successful read of nothing.
    EXPECT_TRUE(h->read(buffer, sizeof(buffer), n));
    EXPECT_EQ(0u, n);
    EXPECT_FALSE(h->isAtEnd());

    DWORD written;
    ASSERT_TRUE(WriteFile(write_end, "abcdef", 6, &written, nullptr));
    ASSERT_TRUE(h->read(buffer, 4, n));
    EXPECT_EQ(4u, n);
    EXPECT_EQ(0, memcmp(buffer, "abcd", 4));

    // A put-back byte counts as available and comes first.
    ASSERT_TRUE(h->putBack('Z'));
    // The 'Z' and the two bytes left in the pipe, "ef", make 3 of the 16 asked for.
    ASSERT_TRUE(h->read(buffer, sizeof(buffer), n));
    ASSERT_EQ(3u, n);
    EXPECT_EQ(0, memcmp(buffer, "Zef", 3));

    // Closed and drained: false with the end flag.
    CloseHandle(write_end);
    EXPECT_FALSE(h->read(buffer, sizeof(buffer), n));
    EXPECT_EQ(0u, n);
    EXPECT_TRUE(h->isAtEnd());
    // A failed read with the end flag set becomes the end status, not an error.
    EXPECT_EQ(kQKSystemStreamEnd, QKSystemRead(buffer, sizeof(buffer), h, n));
    h->close();
}

TEST(WindowsPipeHandle, DataLeftInAClosedPipeIsStillRead) {
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    DWORD written;
    ASSERT_TRUE(WriteFile(write_end, "xyz", 3, &written, nullptr));
    CloseHandle(write_end);
    QKFileHandle *h = new QKWindowsFileHandle(read_end, true);
    char buffer[8];
    uint32_t n = 0;
    // The writer is already gone here, but the end may be reported only after its 3 buffered bytes
    // have been read.
    ASSERT_TRUE(h->read(buffer, sizeof(buffer), n));
    EXPECT_EQ(3u, n);
    EXPECT_FALSE(h->read(buffer, sizeof(buffer), n));
    EXPECT_TRUE(h->isAtEnd());
    h->close();
}

// ---------------------------------------------------------------------------------------
// Opening files: mapped or not

TEST(OpenFile, MappingFollowsTheFlagsAndTheEngineOption) {
    ScratchFile file;
    HANDLE raw = file.open();
    DWORD written;
    WriteFile(raw, "mapped bytes", 12, &written, nullptr);
    CloseHandle(raw);
    QKStringRef path;
    ASSERT_TRUE(QKWindowsStringCreateWithWide(file.path(), path));

    // The rows follow one rule: a file is mapped when map_always is set, or when may_map and the
    // engine's option both are. In the last row map_always wins over the cleared option.
    struct Case {
        bool may_map;
        bool map_always;
        bool engine_maps; // the "-m" option clears it
        bool mapped;
    } cases[] = {
        {false, false, true, false},
        {true, false, true, true},
        {true, false, false, false},
        {false, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.may_map << c.map_always << c.engine_maps);
        QKplatformengine.memory_mapping = c.engine_maps;
        QKFileHandle *h = QKSystemOpenFile(path, kQKFileModeRead, c.may_map, c.map_always, 0);
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(c.mapped, dynamic_cast<QKMappedFileHandle *>(h) != nullptr);
        EXPECT_EQ(12u, QKSystemGetFileSize(h));
        EXPECT_EQ("mapped bytes", ReadAll(h));
        EXPECT_FALSE(h->write("x", 1)); // opened for reading
        h->close();
    }
    // The last row leaves this engine-wide option false, which would otherwise turn mapping off
    // for tests that run later.
    QKplatformengine.memory_mapping = true;
    QKValueRelease(path);
}

TEST(OpenFile, AnEmptyFileCannotBeMappedAndOpensPlain) {
    ScratchFile file;
    QKStringRef path;
    ASSERT_TRUE(QKWindowsStringCreateWithWide(file.path(), path));
    // Windows makes no mapping of a file of length 0, so even with both flags set the opening has
    // to fall back to the plain handle.
    QKFileHandle *h = QKSystemOpenFile(path, kQKFileModeRead, true, true, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_NE(nullptr, dynamic_cast<QKWindowsFileHandle *>(h));
    EXPECT_EQ(0u, h->getSize());
    h->close();
    QKValueRelease(path);
}

TEST(OpenFile, AppendSeeksToTheEndAndOffsetsToTheirPlace) {
    ScratchFile file;
    HANDLE raw = file.open();
    DWORD written;
    WriteFile(raw, "0123456789", 10, &written, nullptr);
    CloseHandle(raw);
    QKStringRef path;
    ASSERT_TRUE(QKWindowsStringCreateWithWide(file.path(), path));

    // Append mode ignores the offset 4 and starts at the end, position 10.
    QKFileHandle *h = QKSystemOpenFile(path, kQKFileModeAppend, false, false, 4);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(10u, h->tell());
    ASSERT_TRUE(h->write("AB", 2));
    h->close();

    // The file now holds "0123456789AB", and update mode keeps it. Offset 4 leaves the 8 bytes
    // "456789AB" to read.
    h = QKSystemOpenFile(path, kQKFileModeUpdate, false, false, 4);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(4u, h->tell());
    EXPECT_EQ("456789AB", ReadAll(h));
    h->close();

    h = QKSystemOpenFile(path, kQKFileModeWrite, false, false, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0u, h->getSize()); // write mode truncates
    h->close();
    QKValueRelease(path);
}

} // namespace
