/*
 * Exercises the stream handles behind one interface: memory streams over the caller's bytes,
 * memory streams that grow as they are written, and streams that forward to a table of callbacks.
 * Each test opens a handle, drives it through read, seek, write or truncate, and checks the
 * position and end flag it leaves. A handle is finished either by close or by a call that closes
 * it and hands its buffer over, so exactly one of the two ends each handle. Buffers handed over
 * belong to the caller, who frees them with QKMemoryDeallocate.
 */
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"

namespace {

// Bytes are appended before the result is looked at, so what a failing read still delivered is
// kept. The loop ends on failure, on an empty read or at the end flag.
std::string ReadAll(QKFileHandle *handle, uint32_t chunk = 64) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        uint32_t n = 0;
        bool ok = handle->read(buffer.data(), chunk, n);
        out.append(buffer.data(), n);
        if (!ok || n == 0 || handle->isAtEnd())
            break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Memory streams

TEST(MemoryFileHandle, ReadStopsAtTheEndAndFlagsAShortRead) {
    const char bytes[] = "abcdef";
    // The length is 6 although the array holds 7 bytes, which keeps the terminating zero out of
    // the stream.
    QKFileHandle *h = QKSystemOpenMemoryFile(bytes, 6);
    char buffer[8];
    uint32_t n = 0;
    ASSERT_TRUE(h->read(buffer, 4, n));
    EXPECT_EQ(4u, n);
    EXPECT_FALSE(h->isAtEnd());
    // Four bytes are asked for and two are left: the read succeeds with a count of 2, and coming
    // up short is what raises the end flag.
    ASSERT_TRUE(h->read(buffer, 4, n));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(0, memcmp(buffer, "ef", 2));
    EXPECT_TRUE(h->isAtEnd());
    // At the end a read still succeeds with nothing.
    ASSERT_TRUE(h->read(buffer, 1, n));
    EXPECT_EQ(0u, n);
    // QKSystemRead reports the same empty read as a result code of its own, where the handle's
    // read answers true with a count of 0.
    EXPECT_EQ(kQKSystemStreamEnd, QKSystemRead(buffer, 1, h, n));
    h->close();
}

// Positions from 0 to the size, 10, are allowed, the end itself included. A refused seek leaves
// the position at 4. The INT64_MAX row would overflow a signed sum with the current position, so
// the range has to be checked without forming that sum.
TEST(MemoryFileHandle, SeeksStayInsideTheStream) {
    struct Case {
        int64_t offset;
        int whence;
        bool ok;
        uint64_t position; // afterwards; the start position is 4
    } cases[] = {
        {10, kQKFileSeekSet, true, 10},    {11, kQKFileSeekSet, false, 4},
        {-1, kQKFileSeekSet, false, 4},    {0, kQKFileSeekEnd, true, 10},
        {1, kQKFileSeekEnd, false, 4},     {-10, kQKFileSeekEnd, true, 0},
        {-4, kQKFileSeekCurrent, true, 0}, {-5, kQKFileSeekCurrent, false, 4},
        {6, kQKFileSeekCurrent, true, 10}, {INT64_MAX, kQKFileSeekCurrent, false, 4},
    };
    const char bytes[] = "0123456789";
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " whence " << c.whence);
        QKFileHandle *h = QKSystemOpenMemoryFile(bytes, 10);
        ASSERT_TRUE(h->seek(4, kQKFileSeekSet));
        EXPECT_EQ(c.ok, h->seek(c.offset, c.whence));
        EXPECT_EQ(c.position, h->tell());
        h->close();
    }
}

TEST(MemoryFileHandle, PutBackStepsBackOverTheLastByte) {
    // At position 0 there is nothing to step back over, so the first call fails. After two reads
    // the position is 2; putting back moves it to 1, and the next read returns "y" again.
    const char bytes[] = "xy";
    QKFileHandle *h = QKSystemOpenMemoryFile(bytes, 2);
    EXPECT_FALSE(h->putBack('x'));
    char c;
    uint32_t n;
    ASSERT_TRUE(h->read(&c, 1, n));
    ASSERT_TRUE(h->read(&c, 1, n));
    ASSERT_TRUE(h->putBack('?'));
    ASSERT_TRUE(h->read(&c, 1, n));
    EXPECT_EQ('y', c); // the stream's own byte, not the one put back
    h->close();
}

TEST(MemoryFileHandle, ReadOnlyStreamRefusesChanges) {
    const char bytes[] = "abc";
    QKFileHandle *h = QKSystemOpenMemoryFile(bytes, 3);
    EXPECT_FALSE(h->write("z", 1));
    EXPECT_FALSE(h->truncate());
    void *taken = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(h->takeBuffer(taken, length));
    // The native pointer is the caller's own array, so the stream works on those bytes directly
    // and they must outlive it.
    EXPECT_EQ(bytes, h->getNative());
    EXPECT_EQ(3u, h->getSize());
    h->close();
}

// The string big mirrors what the stream should hold, and each change to the stream is repeated on
// it. The varying letters make a misplaced block visible, which a single repeated letter would
// hide.
TEST(MemoryFileHandle, WritableStreamGrowsOverwritesAndTruncates) {
    QKFileHandle *h = QKSystemOpenWritableMemoryFile();
    EXPECT_FALSE(h->truncate()); // nothing to cut yet
    std::string big(10000, 'a');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char('a' + i % 26);
    ASSERT_TRUE(h->write(big.data(), uint32_t(big.size())));
    EXPECT_EQ(10000u, h->tell());
    EXPECT_EQ(10000u, h->getSize());
    // Overwriting inside keeps the length.
    ASSERT_TRUE(h->seek(2, kQKFileSeekSet));
    ASSERT_TRUE(h->write("XY", 2));
    EXPECT_EQ(10000u, h->getSize());
    big[2] = 'X';
    big[3] = 'Y';
    ASSERT_TRUE(h->seek(0, kQKFileSeekSet));
    // Chunks of 4096 take three reads, 4096 + 4096 + 1808, so the position has to carry over
    // between calls.
    EXPECT_EQ(big, ReadAll(h, 4096));
    // Truncation cuts at the current position, hence the seek to 5000 first.
    ASSERT_TRUE(h->seek(5000, kQKFileSeekSet));
    ASSERT_TRUE(h->truncate());
    EXPECT_EQ(5000u, h->getSize());

    void *bytes = nullptr;
    uint32_t count = 0;
    // This call also closes the stream, so h must not be used or closed afterwards; only the bytes
    // remain to be freed.
    ASSERT_EQ(kQKSystemStreamOk, QKSystemCloseMemoryFileTakingBuffer(h, bytes, count));
    ASSERT_EQ(5000u, count);
    EXPECT_EQ(0, memcmp(bytes, big.data(), 5000));
    QKMemoryDeallocate(bytes);
}

TEST(MemoryFileHandle, TakingTheBufferLeavesTheStreamEmpty) {
    QKFileHandle *h = QKSystemOpenWritableMemoryFile();
    ASSERT_TRUE(h->write("hello", 5));
    void *bytes = nullptr;
    uint32_t count = 0;
    // Unlike the closing variant, takeBuffer leaves the handle open, so it still needs its own
    // close at the end.
    ASSERT_TRUE(h->takeBuffer(bytes, count));
    EXPECT_EQ(5u, count);
    EXPECT_EQ(0, memcmp(bytes, "hello", 5));
    QKMemoryDeallocate(bytes);
    EXPECT_EQ(0u, h->tell());
    EXPECT_EQ(0u, h->getSize());
    EXPECT_FALSE(h->truncate()); // capacity 0 again
    char c;
    // The count starts at 1 so that the 0 checked below must have been written by the read.
    uint32_t n = 1;
    ASSERT_TRUE(h->read(&c, 1, n));
    EXPECT_EQ(0u, n);
    // It is writable again from scratch.
    ASSERT_TRUE(h->write("z", 1));
    EXPECT_EQ(1u, h->getSize());
    h->close();
}

TEST(MemoryFileHandle, AStreamWithNothingWrittenHandsOverNoBytes) {
    // The count starts at 99 to show that it is overwritten. Even with nothing written the bytes
    // pointer is not null, so the caller can free it the same way as a filled buffer.
    QKSystemMemoryFileBuffer record = {.handle = QKSystemOpenWritableMemoryFile(), .bytes = nullptr, .count = 99};
    ASSERT_EQ(kQKSystemStreamOk, QKSystemCloseMemoryFileTakingBufferRecord(record));
    EXPECT_EQ(0u, record.count);
    EXPECT_NE(nullptr, record.bytes);
    QKMemoryDeallocate(record.bytes);
}

// ---------------------------------------------------------------------------------------
// Callback streams

struct CallbackLog {
    // The test chooses read_result before opening the stream; the other fields record what the
    // callbacks received.
    uint32_t read_result;
    int64_t last_set;
    int64_t last_current;
    int seeks;
};

uint32_t LogRead(void *context, void *buffer, uint32_t length, uint32_t &r_count) {
    CallbackLog *log = static_cast<CallbackLog *>(context);
    // Result 2 stands for an error and delivers nothing. Results 0 and 3 both fill the whole
    // buffer, so the end is signalled by the result and not by a short count.
    r_count = log->read_result == 2 ? 0 : length;
    memset(buffer, 'k', r_count);
    return log->read_result;
}
uint64_t LogTell(void *context) {
    return 1234;
}
int LogSeekSet(void *context, int64_t offset) {
    CallbackLog *log = static_cast<CallbackLog *>(context);
    log->last_set = offset;
    log->seeks++;
    // Zero means success for the seek callbacks, the reverse of the handle's own bool. The offset
    // is recorded even when the seek is refused.
    return offset >= 0 ? 0 : 1;
}
int LogSeekCurrent(void *context, int64_t offset) {
    CallbackLog *log = static_cast<CallbackLog *>(context);
    log->last_current = offset;
    log->seeks++;
    return 0;
}

TEST(CallbackFileHandle, ReadResultsBecomeTheAnswerAndTheEndFlag) {
    // The handle is given the address of this table, and static storage keeps it valid for as long
    // as any handle here is open.
    static const QKFileHandleCallbacks callbacks = {
        .read = LogRead, .tell = LogTell, .seek_set = LogSeekSet, .seek_current = LogSeekCurrent};
    struct Case {
        uint32_t result;
        bool ok;
        bool at_end;
        uint32_t stream_result;
    } cases[] = {{0, true, false, kQKSystemStreamOk},
                 {2, false, false, kQKSystemStreamError},
                 {3, false, true, kQKSystemStreamEnd}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        CallbackLog log = {.read_result = c.result, .last_set = 0, .last_current = 0, .seeks = 0};
        QKFileHandle *h = QKSystemOpenCallbackFile(&callbacks, &log);
        char buffer[4];
        uint32_t n;
        EXPECT_EQ(c.ok, h->read(buffer, 4, n));
        EXPECT_EQ(c.at_end, h->isAtEnd());
        // A second read goes through QKSystemRead, which tells an error from the end where the
        // handle's read answers false to both.
        EXPECT_EQ(c.stream_result, QKSystemRead(buffer, 4, h, n));
        h->close();
    }
}

TEST(CallbackFileHandle, SeeksGoToTheMatchingCallback) {
    static const QKFileHandleCallbacks callbacks = {
        .read = LogRead, .tell = LogTell, .seek_set = LogSeekSet, .seek_current = LogSeekCurrent};
    CallbackLog log = {.read_result = 0, .last_set = 0, .last_current = 0, .seeks = 0};
    QKFileHandle *h = QKSystemOpenCallbackFile(&callbacks, &log);
    // An offset of 2 to the 33rd does not fit in 32 bits, so it arrives intact only if the full 64
    // bits are passed on.
    EXPECT_TRUE(h->seek(int64_t(1) << 33, kQKFileSeekSet));
    EXPECT_EQ(int64_t(1) << 33, log.last_set);
    EXPECT_TRUE(h->seek(-7, kQKFileSeekCurrent));
    EXPECT_EQ(-7, log.last_current);
    EXPECT_FALSE(h->seek(-1, kQKFileSeekSet)); // the callback's failure
    EXPECT_FALSE(h->seek(0, kQKFileSeekEnd));  // no callback for it
    // Three seeks reached a callback: two that succeeded and the refused -1. The seek from the end
    // failed without calling one.
    EXPECT_EQ(3, log.seeks);
    EXPECT_EQ(1234u, h->tell());
    EXPECT_FALSE(h->write("a", 1));
    EXPECT_FALSE(h->putBack('a'));
    h->close();

    // With every callback null the handle still opens: reading fails, and the position is reported
    // as 0.
    static const QKFileHandleCallbacks no_read = {
        .read = nullptr, .tell = nullptr, .seek_set = nullptr, .seek_current = nullptr};
    h = QKSystemOpenCallbackFile(&no_read, &log);
    char c;
    uint32_t n;
    EXPECT_FALSE(h->read(&c, 1, n));
    EXPECT_EQ(0u, h->tell());
    h->close();
}

} // namespace
