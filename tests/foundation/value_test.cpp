// The value core: memory, errors, retain/release, generic operations, pools, interning and
// the uniquing table, hash helpers, custom types.
#include "test_support.h"

#include "foundation/foundation.h"
#include "foundation/record_classes.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds the result from the byte count and not from the terminator, so a zero inside the text
// would be kept. It frees the converted buffer but leaves the caller's reference to s alone.
std::string Text(QKStringRef s) {
    char *c = nullptr;
    uint32_t n = 0;
    EXPECT_TRUE(QKStringConvertToUTF8(s, c, n));
    std::string r(c, n);
    QKMemoryDeallocate(c);
    return r;
}

// The caller owns the reference that comes back and has to release it or pass it on, for instance
// to QKValueInternAndRelease.
QKStringRef Make(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

// ---------------------------------------------------------------------------------------

TEST(Memory, ZeroByteRequestGivesAUsableBlock) {
    void *b = nullptr;
    ASSERT_TRUE(QKMemoryAllocate(0, b));
    // The block for zero bytes must be real memory with room for at least four bytes, as the write
    // shows.
    std::memset(b, 0xAB, 4);
    QKMemoryDeallocate(b);
    ASSERT_TRUE(QKMemoryNew(0, b));
    // QKMemoryNew clears what it hands out and QKMemoryAllocate does not have to. This block may
    // well be the one just filled with 0xAB, so zeros here do not come by chance.
    EXPECT_EQ(0, std::memcmp(b, "\0\0\0\0", 4));
    QKMemoryDelete(b);
}

TEST(Memory, ResizeArrayZeroFillsNewElementsAndKeepsOldOnes) {
    uint32_t *a = nullptr;
    uint32_t count = 0;
    // The array and its count are both outputs and have to stay together, since the resize below
    // reads the old count to know which elements are new.
    ASSERT_TRUE(QKMemoryNewArrayWithCount(3, sizeof(uint32_t), a, count));
    EXPECT_EQ(3u, count);
    a[0] = 7;
    a[2] = 9;
    ASSERT_TRUE(QKMemoryResizeArray(10, sizeof(uint32_t), a, count));
    EXPECT_EQ(10u, count);
    EXPECT_EQ(7u, a[0]);
    EXPECT_EQ(9u, a[2]);
    // The old count was 3, so elements 3 to 9 are the ones that the resize has to clear.
    for (uint32_t i = 3; i < 10; i++)
        EXPECT_EQ(0u, a[i]) << i;
    QKMemoryDeleteArray(a);
}

TEST(Memory, ImpossibleRequestRecordsErrorOneOnceAndLeavesBlockAlone) {
    // An error stays pending until it is fetched, so one left over from elsewhere would be
    // mistaken for the one provoked below.
    ASSERT_EQ(0u, QKErrorFetch());
    // An address that is never followed. It merely shows that a failed call leaves the output
    // variable as it was.
    void *b = reinterpret_cast<void *>(0x1234);
    // The product of count and element size is too large for size_t. The multiplication must be
    // checked, as a wrapped result could ask for a different amount than the caller meant.
    EXPECT_FALSE(QKMemoryNewArray(SIZE_MAX / 2, 4, b));
    EXPECT_EQ(reinterpret_cast<void *>(0x1234), b);
    EXPECT_TRUE(QKErrorIsPending());
    EXPECT_EQ(kQKErrorOutOfMemory, QKErrorFetch());
    // Fetching also clears the error, so the second fetch finds 0.
    EXPECT_EQ(0u, QKErrorFetch());
    EXPECT_FALSE(QKErrorIsPending());

    uint32_t *a = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QKMemoryNewArrayWithCount(2, sizeof(uint32_t), a, count));
    uint32_t *same = a;
    // A failed resize must keep the old block and the old count, both still valid. The caller goes
    // on owning the block and frees it below.
    EXPECT_FALSE(QKMemoryResizeArray(SIZE_MAX / 2, sizeof(uint32_t), a, count));
    EXPECT_EQ(same, a);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(kQKErrorOutOfMemory, QKErrorFetch());
    QKMemoryDeleteArray(a);
}

// The test-only block limit makes a large request fail as a full heap does: the text keeps
// what it had, the error is 1, and lifting the limit lets the same request through.
TEST(Memory, BlockLimitFailsLargeRequestsAsAFullHeap) {
    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, s));
    std::string chunk(4096, 'x');
    // The first chunk goes in before the limit is set, so the text has contents that a failed
    // append could damage.
    ASSERT_TRUE(QKStringAppendNativeChars(s, chunk.data(), uint32_t(chunk.size())));
    // The limit applies to other allocations too, so until it is lifted the outcomes are just
    // stored in variables. An assertion that returned early in between would leave the limit in
    // force for later tests.
    QKMemorySetBlockLimit(64 * 1024);
    bool failed = false;
    uint32_t before = 0;
    // 64 chunks of 4096 bytes come to 256 KiB, four times the limit, so some append has to need
    // too large a block. The variable before keeps the length from ahead of the latest attempt.
    for (int i = 0; i < 64 && !failed; ++i) {
        before = QKStringGetLength(s);
        failed = !QKStringAppendNativeChars(s, chunk.data(), uint32_t(chunk.size()));
    }
    void *block = nullptr;
    // One byte more than the limit. The same request is repeated at the end, when it must succeed.
    bool large = QKMemoryAllocate(64 * 1024 + 1, block);
    QKMemorySetBlockLimit(0);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(large);
    EXPECT_EQ(kQKErrorOutOfMemory, QKErrorFetch());
    // The append is all or nothing: after the failure the length is what it was before the
    // attempt, with no part of the chunk added.
    EXPECT_EQ(before, QKStringGetLength(s));
    EXPECT_TRUE(QKStringAppendNativeChars(s, chunk.data(), uint32_t(chunk.size())));
    EXPECT_EQ(before + chunk.size(), QKStringGetLength(s));
    ASSERT_TRUE(QKMemoryAllocate(64 * 1024 + 1, block));
    QKMemoryDeallocate(block);
    QKValueRelease(s);
}

// The record classes hand out disjoint, 16-byte aligned blocks of each size across
// several chunks; once every block is back, as many again come from the same chunks, one
// chunk after the other; the classes stay apart; and a block fails as the heap would
// under the failure countdown.
TEST(Memory, RecordClassesReuseTheirChunksAndKeepLiveBlocksApart) {
    // Clears the low bits of an address to find the start of its chunk. This works because the
    // chunk size is a power of two and chunks are aligned to their own size; two blocks share a
    // chunk exactly when the results are equal.
    auto chunk_of = [](const void *b) { return reinterpret_cast<uintptr_t>(b) & ~uintptr_t(kQKRecordChunkSize - 1); };
    for (size_t size : {size_t(8), size_t(24), size_t(40), size_t(72), size_t(112), size_t(128)}) {
        // Rounds up to the next multiple of 16, the space a block really takes: for 24 this is 39
        // / 16 = 2, times 16, so 32.
        const size_t bytes = (size + 15) / 16 * 16;
        // Enough blocks to fill three chunks completely. Two chunks cannot hold them, which is why
        // at least three different chunk addresses are expected below.
        const int count = int(3 * kQKRecordChunkSize / bytes); // more than two chunks' worth
        std::vector<unsigned char *> blocks;
        std::set<uintptr_t> chunks;
        for (int i = 0; i < count; i++) {
            void *b = nullptr;
            ASSERT_TRUE(QKRecordClassAllocate(size, b)) << size;
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % 16) << size;
            // Each block is marked with its index. The marks are compared after all the blocks
            // have been handed out, so a block that overlapped an earlier one would have
            // overwritten part of its mark.
            std::memset(b, i & 0xFF, size);
            blocks.push_back(static_cast<unsigned char *>(b));
            chunks.insert(chunk_of(b));
        }
        EXPECT_GE(chunks.size(), 3u) << size;
        for (int i = 0; i < count; i++)
            for (size_t k = 0; k < size; k++)
                ASSERT_EQ(i & 0xFF, blocks[i][k]) << size << " block " << i << " byte " << k;
        // A block of another class never lies in these chunks.
        void *other = nullptr;
        // Adding 16 always lands in the next class: 8 becomes 24, which takes 32 bytes and not 16.
        // From 128 the choice goes back to 8.
        size_t other_size = size == 128 ? 8 : size + 16;
        ASSERT_TRUE(QKRecordClassAllocate(other_size, other));
        EXPECT_EQ(0u, chunks.count(chunk_of(other))) << size;
        // The block goes back with the same size it was asked for, as do the others in these
        // tests.
        QKRecordClassDeallocate(other, other_size);

        for (unsigned char *b : blocks)
            QKRecordClassDeallocate(b, size);
        // The blocks come back chunk by chunk: once the walk leaves a chunk it does not
        // return to it (records of other tests may share the chunks, so no block order
        // within a chunk is asserted).
        std::vector<unsigned char *> again;
        // Collects the chunks that the second walk has moved out of. After blocks from A, A and B
        // it holds A, and a later block from A would fail the check.
        std::set<uintptr_t> left;
        for (int i = 0; i < count; i++) {
            void *b = nullptr;
            ASSERT_TRUE(QKRecordClassAllocate(size, b)) << size;
            again.push_back(static_cast<unsigned char *>(b));
            // Memory that was given back must serve the second round, so a block from an unknown
            // chunk means that the free blocks were not reused.
            EXPECT_EQ(1u, chunks.count(chunk_of(b))) << size << " block " << i;
            if (i > 0 && chunk_of(b) != chunk_of(again[i - 1])) {
                left.insert(chunk_of(again[i - 1]));
                EXPECT_EQ(0u, left.count(chunk_of(b))) << size << " block " << i;
            }
        }
        // A set drops duplicates, so its size equals the count just when no block was handed out
        // twice.
        EXPECT_EQ(count, int(std::set<unsigned char *>(again.begin(), again.end()).size())) << size;
        for (unsigned char *b : again)
            QKRecordClassDeallocate(b, size);
    }

    ASSERT_EQ(0u, QKErrorFetch());
    // With 1, the very next counted allocation fails. The failure has to look like that of the
    // heap: false, the output untouched, and the out-of-memory error pending.
    QKMemoryArmFailure(1, false);
    void *b = reinterpret_cast<void *>(0x1234);
    EXPECT_FALSE(QKRecordClassAllocate(40, b));
    EXPECT_EQ(reinterpret_cast<void *>(0x1234), b);
    EXPECT_EQ(kQKErrorOutOfMemory, QKErrorFetch());
    // Disarmed before the next request, which has to succeed.
    QKMemoryArmFailure(0, false);
    ASSERT_TRUE(QKRecordClassAllocate(40, b));
    QKRecordClassDeallocate(b, 40);
    // Beyond the largest class the heap serves the block.
    ASSERT_TRUE(QKRecordClassAllocate(kQKRecordLargestClass + 1, b));
    std::memset(b, 1, kQKRecordLargestClass + 1);
    QKRecordClassDeallocate(b, kQKRecordLargestClass + 1);
}

// The classes outside the countdown: an armed countdown neither fails nor is stepped by
// them (the next counted allocation is still the one that fails), and sizes of no class
// are refused rather than served by the heap.
TEST(Values, UncountedRecordsLeaveTheCountdownAlone) {
    ASSERT_EQ(0u, QKErrorFetch());
    // Armed so that the next counted allocation would fail. The three records below must succeed
    // all the same.
    QKMemoryArmFailure(1, false);
    void *blocks[3] = {};
    for (void *&b : blocks) {
        ASSERT_TRUE(QKRecordClassAllocateUncounted(88, b));
        std::memset(b, 0x5A, 88);
    }
    EXPECT_NE(blocks[0], blocks[1]);
    EXPECT_NE(blocks[1], blocks[2]);
    // Shows that the countdown was not set off; the failing request after it shows that it was not
    // stepped forward either.
    EXPECT_FALSE(QKMemoryFailureFired());
    void *counted = nullptr;
    EXPECT_FALSE(QKRecordClassAllocate(40, counted));
    EXPECT_EQ(kQKErrorOutOfMemory, QKErrorFetch());
    QKMemoryArmFailure(0, false);
    for (void *b : blocks)
        QKRecordClassDeallocate(b, 88);
    // Freed records serve the class again.
    void *again = nullptr;
    ASSERT_TRUE(QKRecordClassAllocateUncounted(88, again));
    QKRecordClassDeallocate(again, 88);

    // The two sizes just outside the classes, one at each end.
    for (size_t size : {size_t(0), kQKRecordLargestClass + 1}) {
        void *b = reinterpret_cast<void *>(0x1234);
        EXPECT_FALSE(QKRecordClassAllocateUncounted(size, b)) << size;
        EXPECT_EQ(reinterpret_cast<void *>(0x1234), b) << size;
    }
    // Refusing a size is no shortage of memory, so no error is recorded, unlike the failed
    // allocation above.
    EXPECT_EQ(0u, QKErrorFetch());
}

// Far more values than the pools keep, of every pooled kind, made, partly released and
// made again: every record that comes back serves its new value alone.
TEST(Values, RecordsReusedPastThePoolsKeepEachValue) {
    // Far beyond the 32 records that a pool keeps for strings, so releasing a third of the values
    // returns many more records than the pool can hold.
    constexpr int kCount = 3000;
    std::vector<QKNumberRef> numbers(kCount);
    std::vector<QKNameRef> names(kCount);
    std::vector<QKStringRef> strings(kCount);
    std::vector<QKArrayRef> arrays(kCount);
    // The texts and numbers differ by index and by round. A number i * 7 + 1 of the second round
    // can never equal a j * 7 of the first, so a record that kept its old value is noticed.
    auto make = [&](int i, int round) {
        ASSERT_TRUE(QKNumberCreateWithInteger(i * 7 + round, numbers[i]));
        std::string key = "k" + std::to_string(i) + "." + std::to_string(round);
        ASSERT_TRUE(QKNameCreateWithNativeChars(key.data(), uint32_t(key.size()), names[i]));
        std::string text = "text " + std::to_string(i) + " of round " + std::to_string(round);
        ASSERT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), strings[i]));
        ASSERT_TRUE(QKArrayCreateMutable(arrays[i]));
        ASSERT_TRUE(QKArrayStoreValue(arrays[i], true, names[i], numbers[i]));
    };
    // The array must return the very same number record, not merely an equal one. The count of 1
    // shows that an array built in a used record has none of its former entries.
    auto check = [&](int i, int round) {
        ASSERT_TRUE(QKNumberIsInteger(numbers[i])) << i;
        EXPECT_EQ(i * 7 + round, QKNumberFetchAsInteger(numbers[i])) << i;
        EXPECT_EQ("k" + std::to_string(i) + "." + std::to_string(round), Text(QKNameGetString(names[i])));
        EXPECT_EQ("text " + std::to_string(i) + " of round " + std::to_string(round), Text(strings[i]));
        QKValueRef v = nullptr;
        ASSERT_TRUE(QKArrayFetchValue(arrays[i], true, names[i], v)) << i;
        EXPECT_EQ(static_cast<QKValueRef>(numbers[i]), v);
        EXPECT_EQ(1u, QKArrayGetCount(arrays[i]));
    };
    auto release = [&](int i) {
        QKValueRelease(arrays[i]);
        QKValueRelease(numbers[i]);
        QKValueRelease(names[i]);
        QKValueRelease(strings[i]);
    };
    for (int i = 0; i < kCount; i++)
        make(i, 0);
    // Every third value is released and made again while the other two thirds stay alive. The new
    // values thus take over used records in the midst of live ones, and the final check expects
    // round 1 at exactly those indexes.
    for (int i = 0; i < kCount; i += 3)
        release(i);
    for (int i = 0; i < kCount; i += 3)
        make(i, 1);
    for (int i = 0; i < kCount; i++)
        check(i, i % 3 == 0 ? 1 : 0);
    for (int i = 0; i < kCount; i++)
        release(i);
}

// Kept outside the test because the handler is a plain function that receives nothing but the
// code.
std::vector<uint32_t> s_handled;
void RecordingHandler(uint32_t code) { s_handled.push_back(code); }

TEST(Errors, HandlerSeesTheCodeAndThrowIsAlwaysFalse) {
    s_handled.clear();
    QKErrorSetHandler(RecordingHandler);
    EXPECT_FALSE(QKErrorThrow(kQKErrorOutOfMemory));
    QKStringRef s = nullptr;
    EXPECT_FALSE(QKStringCreateMutable(0x7FFFFFFF, s)); // beyond the growth limits
    QKErrorSetHandler(nullptr);
    // Two entries: one from the direct throw and one from the string that was too large. Both
    // carry the out-of-memory code, which is 1.
    EXPECT_EQ((std::vector<uint32_t>{1, 1}), s_handled);
    // The handler is told about an error but does not use it up; the error still waits to be
    // fetched.
    EXPECT_EQ(1u, QKErrorFetch());
    EXPECT_FALSE(QKErrorThrow(1));
    EXPECT_EQ(2u, s_handled.size()); // removed handler is not called
    // With the handler removed, a throw still records its error.
    EXPECT_EQ(1u, QKErrorFetch());
}

// ---------------------------------------------------------------------------------------

TEST(Values, RetainReturnsTheSameValueAndReleaseOfNullIsHarmless) {
    QKStringRef s = Make("x");
    // Retain returns its argument, so it can be used inside an expression. The two releases below
    // answer the creation and this retain.
    EXPECT_EQ(s, QKValueRetain(s));
    EXPECT_EQ(2, s->references);
    QKValueRelease(s);
    QKValueRelease(s);
    QKValueRelease(nullptr);
}

TEST(Values, CreateZeroesTheRecordAndSetsTypeAndCount) {
    QKNumberRef n = nullptr;
    ASSERT_TRUE(QKNumberCreateWithReal(3.5, n));
    QKValueRelease(n); // into the pool, with its bytes
    QKNumberRef m = nullptr;
    // Created directly, without a number constructor that would fill in the fields. The record may
    // be the one just released with 3.5 in it, so its bytes have to be cleared.
    ASSERT_TRUE(QKValueCreate(kQKValueTypeCodeNumber, sizeof(QKNumber), m));
    EXPECT_EQ(1, m->references);
    // The type code sits in the top four bits of the flags, and a new record has no other flag
    // set.
    EXPECT_EQ(kQKValueTypeCodeNumber << 28, m->flags);
    EXPECT_EQ(0, m->integer);
    EXPECT_EQ(kQKValueTypeCodeNumber, QKValueGetTypeCode(m));
    QKValueRelease(m);
}

TEST(Values, SharedConstants) {
    EXPECT_EQ(kQKValueTypeCodeNull, QKValueGetTypeCode(kQKNull));
    EXPECT_EQ(kQKValueTypeCodeBoolean, QKValueGetTypeCode(kQKTrue));
    // The flags of the two booleans are the same, so they cannot tell true from false; the hashes
    // and the equality test below can.
    EXPECT_EQ(kQKTrue->flags, kQKFalse->flags);
    EXPECT_EQ(0xDEADBEEFu, QKValueHash(kQKNull));
    EXPECT_EQ(0xFEEDBEEFu, QKValueHash(kQKTrue));
    EXPECT_EQ(0xDEADFEEDu, QKValueHash(kQKFalse));
    EXPECT_FALSE(QKValueIsEqualTo(kQKTrue, kQKFalse));
    EXPECT_TRUE(QKValueIsEqualTo(kQKFalse, kQKFalse));
}

TEST(Values, DescriptionsByType) {
    QKStringRef abc = Make("abc");
    QKNumberRef one = nullptr, real = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(1, one));
    ASSERT_TRUE(QKNumberCreateWithReal(1.5, real));
    char16_t units[] = {u'a', 0x4E2D};
    QKStringRef wide = nullptr;
    ASSERT_TRUE(QKStringCreateWithChars(units, 2, wide));
    struct Case {
        QKValueRef value;
        const char *text;
    } cases[] = {
        {kQKNull, "<null>"}, {kQKTrue, "<true>"}, {kQKFalse, "<false>"}, {abc, "\"abc\""},
        {one, "1"},          {real, "1.500000"},  {wide, "\"a\xE4\xB8\xAD\""},
    };
    // A string is described in quotes and a real with six decimals, which is how 1.5 is told from
    // an integer. Text turns the description into UTF-8, so 0x4E2D appears as the three bytes E4
    // B8 AD.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKStringRef d = nullptr;
        ASSERT_TRUE(QKValueCopyDescription(c.value, d));
        EXPECT_EQ(c.text, Text(d));
        QKValueRelease(d);
    }
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("ab", 2, data));
    QKStringRef none = nullptr;
    // Data has no description. The call says so by returning false with the output left null and
    // no error pending, so false alone must not be taken for a failure.
    EXPECT_FALSE(QKValueCopyDescription(data, none));
    EXPECT_EQ(nullptr, none);
    EXPECT_FALSE(QKErrorIsPending());
    QKValueRelease(data);
    QKValueRelease(abc);
    QKValueRelease(one);
    QKValueRelease(real);
    QKValueRelease(wide);
}

TEST(Values, EqualityAndHashAcrossTypes) {
    QKNumberRef one = nullptr, one_real = nullptr, two = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(1, one));
    ASSERT_TRUE(QKNumberCreateWithReal(1.0, one_real));
    ASSERT_TRUE(QKNumberCreateWithInteger(2, two));
    QKStringRef s1 = Make("1"), s1b = Make("1");
    QKDataRef d1 = nullptr, d1b = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("1", 1, d1));
    // The length is 1, so the x is not part of the value, and the two data values are equal.
    ASSERT_TRUE(QKDataCreateWithBytes("1x", 1, d1b));
    // An integer and a real of the same value are equal, and so they must also hash alike.
    // Otherwise interning, which finds values by hash, would miss one when given the other.
    EXPECT_TRUE(QKValueIsEqualTo(one, one_real));
    EXPECT_EQ(QKValueHash(one), QKValueHash(one_real));
    EXPECT_FALSE(QKValueIsEqualTo(one, two));
    // Values of different types are unequal even when they look the same, such as the number 1 and
    // the text "1".
    EXPECT_FALSE(QKValueIsEqualTo(one, s1));
    EXPECT_FALSE(QKValueIsEqualTo(s1, d1));
    EXPECT_TRUE(QKValueIsEqualTo(s1, s1b));
    EXPECT_EQ(QKValueHash(s1), QKValueHash(s1b));
    EXPECT_TRUE(QKValueIsEqualTo(d1, d1b)); // the single-byte values are separate records here
    EXPECT_EQ(QKValueHash(d1), QKValueHash(d1b));
    // The elements are cast to one common type because an initialiser list in a loop needs all its
    // elements to be alike.
    for (QKValueRef v : {static_cast<QKValueRef>(one), static_cast<QKValueRef>(one_real),
                         static_cast<QKValueRef>(two), static_cast<QKValueRef>(s1), static_cast<QKValueRef>(s1b),
                         static_cast<QKValueRef>(d1), static_cast<QKValueRef>(d1b)})
        QKValueRelease(v);
}

TEST(Values, CopyOfImmutableValuesRetainsAndCopyAndReleasePassesOn) {
    QKNumberRef n = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(4, n));
    QKNumberRef c = nullptr;
    // A value that cannot change needs no second record: the copy is the same pointer with one
    // more reference, which makes two.
    ASSERT_TRUE(QKValueCopy(n, c));
    EXPECT_EQ(n, c);
    EXPECT_EQ(2, n->references);
    // Hands over the reference that it was given instead of adding one, so the count stays 2.
    // Input and output may be the same variable.
    ASSERT_TRUE(QKValueCopyAndRelease(c, c));
    EXPECT_EQ(2, n->references);
    QKValueRelease(n);
    QKValueRelease(c);

    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, m));
    ASSERT_TRUE(QKStringAppendNativeChars(m, "ab", 2));
    QKStringRef frozen = nullptr;
    // A mutable string must give a separate, immutable value, because later changes to m must not
    // show in the copy. The original stays mutable.
    ASSERT_TRUE(QKValueCopy(m, frozen));
    EXPECT_FALSE(QKStringIsMutable(frozen));
    EXPECT_TRUE(QKStringIsMutable(m));
    EXPECT_EQ("ab", Text(frozen));
    QKValueRelease(frozen);
    QKValueRelease(m);
}

TEST(Values, PoolKeepsAtMostThirtyTwoRecordsOfAType) {
    // All 40 strings are kept alive together. If each were released at once, the next one would
    // take the same record again and the pool would never fill up.
    std::vector<QKStringRef> strings;
    for (int i = 0; i < 40; i++)
        strings.push_back(Make("pooled"));
    for (QKStringRef s : strings)
        QKValueRelease(s);
    // 40 records are released but 32 stay in the pool. Making one more string takes a record out,
    // which leaves 31, and releasing it puts the record back.
    EXPECT_EQ(32u, QKValuePoolGetCount(kQKValueTypeCodeString));
    QKStringRef one = Make("again");
    EXPECT_EQ(31u, QKValuePoolGetCount(kQKValueTypeCodeString));
    QKValueRelease(one);
    EXPECT_EQ(32u, QKValuePoolGetCount(kQKValueTypeCodeString));
}

// A record from the pool keeps nothing of the value it was: released strings that had
// spare room, a cached number and UTF-16 text come back as strings of their own text only.
TEST(Values, PooledStringRecordsComeBackClear) {
    const std::string long_text(60, 'q');
    // In the second round the strings being made can themselves get records that went through the
    // first round.
    for (int round = 0; round < 2; round++) {
        std::vector<QKStringRef> released;
        for (int i = 0; i < 40; i++) {
            QKStringRef m = nullptr;
            // Three things that a record could wrongly keep are set up here and just below: spare
            // room for 200 units, UTF-16 text and a cached number.
            ASSERT_TRUE(QKStringCreateMutableUnicode(200, m));
            ASSERT_TRUE(QKStringAppendChars(m, u"\u0416\u0416", 2));
            released.push_back(m);
            QKStringRef n = Make("12");
            ASSERT_TRUE(QKStringSetNumericValue(n, 12.0));
            released.push_back(n);
        }
        for (QKStringRef s : released)
            QKValueRelease(s);
        ASSERT_EQ(32u, QKValuePoolGetCount(kQKValueTypeCodeString));
        for (int i = 0; i < 32; i++) {
            QKStringRef s = Make(i % 2 == 0 ? "ab" : long_text.c_str());
            const std::string text = i % 2 == 0 ? "ab" : long_text;
            EXPECT_TRUE(QKStringIsNative(s));
            EXPECT_FALSE(QKStringIsMutable(s));
            double v = 0;
            // The strings released above had cached the number 12, which must not be taken for the
            // number of this text.
            EXPECT_FALSE(QKStringGetNumericValue(s, v));
            QKStringRef m = nullptr;
            ASSERT_TRUE(QKStringMutableCopyAndRelease(s, m));
            // Appending depends on how much room the record says it has, so a size left over from
            // its earlier life would show up here.
            ASSERT_TRUE(QKStringAppendNativeChar(m, '!'));
            EXPECT_EQ(text + "!", Text(m));
            QKValueRelease(m);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Interning.

TEST(Interning, AlwaysUniqueValuesComeBackWithOneMoreReference) {
    for (QKValueRef v : {kQKNull, kQKTrue, kQKFalse}) {
        // These values are shared with the whole program, so their counts are compared with what
        // they were before and not with fixed numbers.
        int32_t before = v->references;
        QKValueRef u = nullptr;
        ASSERT_TRUE(QKValueIntern(v, u));
        EXPECT_EQ(v, u);
        EXPECT_EQ(before + 1, v->references);
        // Passes the reference on instead of adding one, so the count stays one above its starting
        // value.
        ASSERT_TRUE(QKValueInternAndRelease(u, u));
        EXPECT_EQ(before + 1, v->references);
        QKValueRelease(u);
        EXPECT_TRUE(QKValueIsUnique(v));
    }
}

TEST(Interning, MutableTextGivesAnImmutableSharedCopyUntilTheLastReferenceGoes) {
    // Other tests may have left entries in the table, so the counts below are taken relative to
    // this one.
    uint32_t used = QKUniqueTableGetUsedCount();
    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, m));
    ASSERT_TRUE(QKStringAppendNativeChars(m, "interned text", 13));
    QKStringRef u = nullptr;
    ASSERT_TRUE(QKValueIntern(m, u));
    // Text that can still change must not be in the table, since its hash would no longer fit. The
    // table gets an immutable value, and m stays mutable and is not unique.
    EXPECT_NE(m, u);
    EXPECT_FALSE(QKStringIsMutable(u));
    EXPECT_TRUE(QKValueIsUnique(u));
    EXPECT_FALSE(QKValueIsUnique(m));
    EXPECT_EQ(used + 1, QKUniqueTableGetUsedCount());

    // Equal text, mutable or not, finds the same instance.
    QKStringRef plain = Make("interned text");
    QKStringRef u2 = nullptr, u3 = nullptr;
    ASSERT_TRUE(QKValueIntern(plain, u2));
    ASSERT_TRUE(QKValueIntern(m, u3));
    EXPECT_EQ(u, u2);
    EXPECT_EQ(u, u3);
    // An interned value interns to itself without a lookup.
    QKStringRef u4 = nullptr;
    ASSERT_TRUE(QKValueIntern(u, u4));
    EXPECT_EQ(u, u4);
    EXPECT_EQ(used + 1, QKUniqueTableGetUsedCount());

    QKValueRelease(m); // m shared u's characters: it holds a reference too
    // The first four are references to one and the same instance. Once they and m's are gone the
    // entry disappears, so the table itself does not keep a value alive.
    for (QKStringRef s : {u, u2, u3, u4, plain})
        QKValueRelease(s);
    EXPECT_EQ(used, QKUniqueTableGetUsedCount());

    // The slot is a deleted mark now; the next intern stores a new copy.
    QKStringRef again = Make("interned text");
    QKStringRef ua = nullptr;
    ASSERT_TRUE(QKValueInternAndRelease(again, ua));
    EXPECT_EQ(used + 1, QKUniqueTableGetUsedCount());
    EXPECT_EQ("interned text", Text(ua));
    // The count of 1 is the caller's own reference. The table's entry is not counted.
    EXPECT_EQ(1, ua->references);
    QKValueRelease(ua);
    EXPECT_EQ(used, QKUniqueTableGetUsedCount());
}

TEST(Interning, NumbersAndDataInternByValue) {
    QKNumberRef a = nullptr, b = nullptr, ua = nullptr, ub = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(7, a));
    ASSERT_TRUE(QKNumberCreateWithReal(7.0, b));
    // The order matters: the integer goes in first, so the equal real 7.0 is answered with that
    // integer record, as the check for an integer below confirms.
    ASSERT_TRUE(QKValueInternAndRelease(a, ua));
    ASSERT_TRUE(QKValueInternAndRelease(b, ub));
    EXPECT_EQ(ua, ub);
    EXPECT_TRUE(QKNumberIsInteger(ub));
    QKValueRelease(ua);
    QKValueRelease(ub);

    QKDataRef m = nullptr, d = nullptr, ud = nullptr, um = nullptr;
    ASSERT_TRUE(QKDataCreateMutable(0, m));
    ASSERT_TRUE(QKDataAppendBytes(m, "xyz", 3));
    ASSERT_TRUE(QKDataCreateWithBytes("xyz", 3, d));
    // The mutable data goes in first, yet what comes back is immutable and also serves the equal
    // immutable data.
    ASSERT_TRUE(QKValueIntern(m, um));
    ASSERT_TRUE(QKValueIntern(d, ud));
    EXPECT_EQ(um, ud);
    EXPECT_FALSE(QKDataIsMutable(um));
    for (QKDataRef v : {m, d, ud, um})
        QKValueRelease(v);
}

// The table grows only when a lookup finds it full of live entries, then to the first size
// sized for one more entry than it holds. Filling from whatever the table holds now: with a
// fresh table (3 slots) the fourth live entry gives 7 slots, and the fifth fits.
TEST(Interning, TableGrowsWhenFullToTheFirstSizeForOneMore) {
    // The interned values have to be held, because an entry leaves the table with its last
    // reference and the table would never fill.
    std::vector<QKValueRef> held;
    int serial = 0;
    // Each call interns a number not used before in this test, so it needs a new entry instead of
    // finding an old one.
    auto intern_new = [&]() {
        QKNumberRef n = nullptr;
        EXPECT_TRUE(QKNumberCreateWithInteger(1000000 + serial++, n));
        QKValueRef u = nullptr;
        EXPECT_TRUE(QKValueInternAndRelease(n, u));
        held.push_back(u);
    };
    // Fill up the current size (deleted marks are reused on the way).
    uint32_t slots = QKUniqueTableGetSlotCount();
    // Runs until there is a live entry in every slot. The size must not change on the way, as the
    // table does not grow ahead of need.
    while (QKUniqueTableGetUsedCount() < slots) {
        intern_new();
        ASSERT_EQ(slots, QKUniqueTableGetSlotCount());
    }
    uint32_t used = QKUniqueTableGetUsedCount();
    intern_new();
    uint32_t expected = 0;
    // Repeats the table's own choice: the first size whose permitted load holds one entry more.
    // With 3 slots and 3 entries a load of 4 is needed; row 2 permits 6, so the size is 7.
    for (uint32_t i = 0; i < kQKHashTableSizeCount; i++)
        if (kQKHashTableMaxLoads[i] >= used + 1) {
            expected = kQKHashTableSizes[i];
            break;
        }
    EXPECT_EQ(expected, QKUniqueTableGetSlotCount());
    EXPECT_EQ(used + 1, QKUniqueTableGetUsedCount());
    // Applies just when the table was still at its first size; otherwise the numbers depend on
    // what other tests have interned.
    if (slots == 3) {
        EXPECT_EQ(7u, expected);
    }
    // The entries survived the move: each interns to itself by value.
    for (QKValueRef v : held) {
        // A new number of equal value must lead back to the held record. An entry put into the
        // wrong slot during the move would not be found, and the probe would be stored as a second
        // one.
        QKNumberRef probe = nullptr;
        ASSERT_TRUE(QKNumberCreateWithInteger(static_cast<QKNumberRef>(v)->integer, probe));
        QKValueRef u = nullptr;
        ASSERT_TRUE(QKValueInternAndRelease(probe, u));
        EXPECT_EQ(v, u);
        QKValueRelease(u);
    }
    intern_new(); // one more fits without growing
    EXPECT_EQ(expected, QKUniqueTableGetSlotCount());
    for (QKValueRef v : held)
        QKValueRelease(v);
}

TEST(Interning, SizeTablesMatchTheirPublishedEnds) {
    EXPECT_EQ(0u, kQKHashTableSizes[0]);
    EXPECT_EQ(3u, kQKHashTableSizes[1]);
    EXPECT_EQ(7u, kQKHashTableSizes[2]);
    EXPECT_EQ(6u, kQKHashTableMaxLoads[2]);
    EXPECT_EQ(472907251u, kQKHashTableSizes[39]);
    EXPECT_EQ(292272755u, kQKHashTableMaxLoads[39]);
    // Growing takes the first size that is large enough, so the sizes must rise strictly. A load
    // above the size would promise more entries than there are slots.
    for (uint32_t i = 1; i < kQKHashTableSizeCount; i++) {
        EXPECT_LT(kQKHashTableSizes[i - 1], kQKHashTableSizes[i]);
        EXPECT_LE(kQKHashTableMaxLoads[i], kQKHashTableSizes[i]);
    }
}

TEST(Interning, MakingAnInternedStringMutableTakesItOutOfTheTable) {
    uint32_t used = QKUniqueTableGetUsedCount();
    QKStringRef s = Make("soon mutable"), u = nullptr;
    ASSERT_TRUE(QKValueInternAndRelease(s, u));
    EXPECT_EQ(used + 1, QKUniqueTableGetUsedCount());
    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringMutableCopyAndRelease(u, m));
    // The string had a single reference, so the record itself is made mutable and no copy is
    // needed. It must leave the table first, or the entry would point to text that changes
    // afterwards.
    EXPECT_EQ(u, m);
    EXPECT_EQ(used, QKUniqueTableGetUsedCount());
    ASSERT_TRUE(QKStringAppendNativeChars(m, "!", 1));
    QKStringRef probe = Make("soon mutable"), found = nullptr;
    ASSERT_TRUE(QKValueInternAndRelease(probe, found));
    // The old text must be found as a new value. Getting m here would mean that the table still
    // led to the changed string.
    EXPECT_NE(m, found);
    EXPECT_EQ("soon mutable", Text(found));
    QKValueRelease(found);
    QKValueRelease(m);
}

TEST(Interning, AMutableCopyTakingAnInternedBufferOverLeavesNoStaleEntry) {
    uint32_t used = QKUniqueTableGetUsedCount();
    QKStringRef s = Make("taken over"), u = nullptr;
    ASSERT_TRUE(QKValueInternAndRelease(s, u));
    QKStringRef m = nullptr;
    // Unlike the test above, u still has its own reference here, so the mutable copy is a second
    // record that shares the interned characters.
    ASSERT_TRUE(QKStringMutableCopy(u, m));
    QKValueRelease(u); // m now holds the interned string's only reference
    ASSERT_TRUE(QKStringAppendNativeChars(m, "!", 1)); // takes its buffer over
    // Taking the buffer over ends the interned string, although the test did not release it
    // directly. Its entry has to go at that moment, or the next lookup would read a dead record.
    EXPECT_EQ(used, QKUniqueTableGetUsedCount());
    QKStringRef probe = Make("taken over"), found = nullptr;
    ASSERT_TRUE(QKValueInternAndRelease(probe, found));
    EXPECT_EQ("taken over", Text(found));
    EXPECT_EQ("taken over!", Text(m));
    QKValueRelease(found);
    QKValueRelease(m);
    EXPECT_EQ(used, QKUniqueTableGetUsedCount());
}

// ---------------------------------------------------------------------------------------
// Hash helpers.

TEST(Hash, IntegersAndIntegralRealsHashAlikeWhateverTheSign) {
    uint32_t h = QKHashInteger(5);
    EXPECT_EQ(0x17156075u, h); // 5 x 0x9E3779B1 mod 2^32
    // The sign is dropped before the multiplication, so 5 and -5 collide on purpose; equality
    // still tells them apart.
    EXPECT_EQ(h, QKHashInteger(-5));
    EXPECT_EQ(h, QKHashReal(5.0));
    EXPECT_EQ(h, QKHashReal(-5.0));
    // The magnitude of INT_MIN does not fit an int, so it has to be formed as unsigned. The
    // multiplier is odd, so the product keeps just the top bit: 0x80000000.
    EXPECT_EQ(QKHashInteger(INT_MIN), 0x80000000u * 0x9E3779B1u);
    EXPECT_EQ(0u, QKHashReal(0.0));
    // The fraction has to take part in the hash; cutting 5.25 down to 5 would make the two the
    // same.
    EXPECT_NE(QKHashReal(5.25), QKHashReal(5.0));
    // Values without an integer form hash without trapping.
    (void)QKHashReal(NAN);
    (void)QKHashReal(INFINITY);
    (void)QKHashReal(1e300);
}

TEST(Hash, BytesUseTheELFHash) {
    struct Case {
        const char *bytes;
        size_t count;
        uint32_t hash;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 0x6783},
        {"hello world", 11, 0x0114AC14},
    };
    // Each step shifts the hash left by four bits and adds a byte. For "abc" it goes from 0x61 to
    // 0x610 + 0x62 = 0x672, and then to 0x6720 + 0x63 = 0x6783. Longer input also folds the top
    // four bits back in.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.hash, QKHashBytes(c.bytes, c.count));
    }
    // Covers all byte values. Those above 0x7F must be added as unsigned numbers, since adding
    // them as negative ones would give another hash.
    uint8_t all[256];
    for (int i = 0; i < 256; i++)
        all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(0x0C431B1Fu, QKHashBytes(all, 256));
}

// ---------------------------------------------------------------------------------------
// Custom types.

struct CustomCounters {
    int destroyed = 0;
};
// Lives outside the test because the callbacks receive the value and no other context. A test that
// counts must reset it first.
CustomCounters s_custom;

// Stored inside the value's own record, in the bytes that QKValueGetCustomBytes returns. It owns
// nothing, so there is nothing for the destroy callback to free.
struct CustomPayload {
    int key;
};

void CustomDestroy(QKValueRef) { s_custom.destroyed++; }
// Either way the caller ends up with one reference to the result: with release set, the one it
// gave is passed on, otherwise a new one is added. No second record is made, which the count of
// destroyed values relies on.
bool CustomCopy(QKValueRef v, bool release, QKValueRef &r) {
    r = release ? v : QKValueRetain(v);
    return true;
}
bool CustomEqual(QKValueRef a, QKValueRef b) {
    return static_cast<CustomPayload *>(QKValueGetCustomBytes(a))->key ==
           static_cast<CustomPayload *>(QKValueGetCustomBytes(b))->key;
}
// Uses the key that CustomEqual compares, so equal values have equal hashes, as interning needs.
uint32_t CustomHash(QKValueRef v) { return static_cast<uint32_t>(static_cast<CustomPayload *>(QKValueGetCustomBytes(v))->key); }
bool CustomDescribe(QKValueRef, QKStringRef &r) { return QKStringCreateWithCString("custom", r); }

// Values refer to this record by its address, and two values with different callback records are
// unequal whatever their contents. The record therefore has to outlive the values made with it.
const QKValueCustomCallbacks kByValue = {0, CustomDestroy, CustomCopy, CustomEqual, CustomHash, CustomDescribe};
// The same callbacks, but the flag makes each value unique by itself, so it is not matched with
// others by key.
const QKValueCustomCallbacks kByIdentity = {kQKValueCustomFlagUniqueByIdentity, CustomDestroy, CustomCopy,
                                            CustomEqual, CustomHash, CustomDescribe};

QKValueRef MakeCustom(const QKValueCustomCallbacks *cb, int key) {
    QKValueRef v = nullptr;
    EXPECT_TRUE(QKValueCreateCustom(cb, sizeof(CustomPayload), v));
    EXPECT_EQ(kQKValueTypeCodeCustom, QKValueGetTypeCode(v));
    // The payload must start out as zeros; the key is written after that check.
    EXPECT_EQ(0, static_cast<CustomPayload *>(QKValueGetCustomBytes(v))->key);
    static_cast<CustomPayload *>(QKValueGetCustomBytes(v))->key = key;
    return v;
}

TEST(CustomValues, DispatchThroughTheirCallbacks) {
    s_custom.destroyed = 0;
    QKValueRef a = MakeCustom(&kByValue, 5), b = MakeCustom(&kByValue, 5), c = MakeCustom(&kByIdentity, 5);
    EXPECT_TRUE(QKValueIsEqualTo(a, b));
    EXPECT_FALSE(QKValueIsEqualTo(a, c)); // different callback records
    EXPECT_EQ(5u, QKValueHash(a));
    QKStringRef d = nullptr;
    ASSERT_TRUE(QKValueCopyDescription(a, d));
    EXPECT_EQ("custom", Text(d));
    QKValueRelease(d);

    // A value of the first kind becomes unique by being interned. One with the identity flag is
    // unique from the start, so interning c gives c back.
    EXPECT_FALSE(QKValueIsUnique(a));
    EXPECT_TRUE(QKValueIsUnique(c));
    QKValueRef u = nullptr;
    ASSERT_TRUE(QKValueIntern(c, u));
    EXPECT_EQ(c, u);
    QKValueRelease(u);

    QKValueRef ua = nullptr, ub = nullptr;
    ASSERT_TRUE(QKValueIntern(a, ua));
    ASSERT_TRUE(QKValueIntern(b, ub));
    // The keys are equal, so interning b finds the instance that was stored for a, by way of the
    // hash and equality callbacks.
    EXPECT_EQ(ua, ub);
    QKValueRelease(ua);
    QKValueRelease(ub);

    QKValueRelease(a);
    QKValueRelease(b);
    QKValueRelease(c);
    // Three values were made and each is destroyed once, after its last reference has gone. A
    // higher number would mean a value destroyed twice or an extra copy, a lower one a lost
    // reference.
    EXPECT_EQ(3, s_custom.destroyed);
}

} // namespace
