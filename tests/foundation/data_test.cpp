// Byte data: creation, the shared constants, copy on write, edits and their clamping.
#include "test_support.h"

#include "foundation/foundation.h"

#include <string>

namespace {

// Built from pointer and count, so zero bytes inside the data survive the comparison.
std::string Bytes(QKDataRef d) {
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(d)), QKDataGetByteCount(d));
}

// Hands the caller one reference to release.
QKDataRef Make(const std::string &bytes) {
    QKDataRef d = nullptr;
    EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), d));
    return d;
}

// Appending to an empty mutable value gives it a buffer of its own, unlike QKDataMutableCopy,
// which would start out indirect over a source.
QKDataRef MakeMutable(const std::string &bytes) {
    QKDataRef d = nullptr;
    EXPECT_TRUE(QKDataCreateMutable(0, d));
    EXPECT_TRUE(QKDataAppendBytes(d, bytes.data(), static_cast<uint32_t>(bytes.size())));
    return d;
}

// Pointers are compared here, not contents. A zero count or a null source gives the shared empty
// value, even when the null comes with a count of 5. In "abcab" the ranges (1, 1) and (4, 7) both
// come down to the single byte 'b' and so give the same object, while a start of 9 lies past the
// end and gives the empty value. Shared results are still released like others.
TEST(Data, EmptyAndSingleByteResultsAreTheSharedValues) {
    QKDataRef a = nullptr, b = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("x", 0, a));
    ASSERT_TRUE(QKDataCreateWithBytes(nullptr, 5, b));
    EXPECT_EQ(kQKEmptyData, a);
    EXPECT_EQ(kQKEmptyData, b);
    QKValueRelease(a);
    QKValueRelease(b);

    QKDataRef text = Make("abcab");
    QKDataRef r1 = nullptr, r2 = nullptr, r3 = nullptr;
    ASSERT_TRUE(QKDataCopyRange(text, 1, 1, r1));
    ASSERT_TRUE(QKDataCopyRange(text, 4, 7, r2)); // clamped to one byte
    ASSERT_TRUE(QKDataCopyRange(text, 9, 1, r3));
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(QKDataGetSingleByte('b'), r1);
    EXPECT_EQ(kQKEmptyData, r3);
    for (QKDataRef d : {text, r1, r2, r3})
        QKValueRelease(d);
}

// The capacity is the length rounded up to a multiple of 64, so 65 takes 128, and a length of 0
// reserves nothing. The byte count equals the requested length from the start.
TEST(Data, CreateMutableReservesInStepsOfSixtyFour) {
    struct Case {
        uint32_t length, capacity;
    } cases[] = {{0, 0}, {1, 64}, {64, 64}, {65, 128}};
    for (const Case &c : cases) {
        QKDataRef d = nullptr;
        ASSERT_TRUE(QKDataCreateMutable(c.length, d));
        EXPECT_EQ(c.length, QKDataGetByteCount(d));
        EXPECT_EQ(c.capacity, d->capacity) << c.length;
        EXPECT_TRUE(QKDataIsMutable(d));
        QKValueRelease(d);
    }
}

// The mutable copy is indirect: it reads the source's bytes until its first edit, which gives it a
// buffer of its own and leaves the source as it was.
TEST(Data, MutableCopyOfAnImmutableValueWritesOnlyItself) {
    QKDataRef source = Make("abc");
    QKDataRef m = nullptr;
    ASSERT_TRUE(QKDataMutableCopy(source, m));
    EXPECT_TRUE(QKDataIsIndirect(m));
    EXPECT_EQ(QKDataGetBytePtr(source), QKDataGetBytePtr(m)); // shared until the edit
    ASSERT_TRUE(QKDataAppendByte(m, 'd'));
    EXPECT_FALSE(QKDataIsIndirect(m));
    EXPECT_EQ("abc", Bytes(source));
    EXPECT_EQ("abcd", Bytes(m));
    QKValueRelease(source);
    QKValueRelease(m);
}

// Copying a mutable value moves its buffer into the new immutable value and leaves the original
// indirect over it. The edit replaces one byte with one byte, so nothing grows, yet it must still
// separate the two because the copy shares those bytes.
TEST(Data, CopyOfAMutableValueKeepsTheOldBytes) {
    QKDataRef m = MakeMutable("hello");
    QKDataRef copy = nullptr;
    ASSERT_TRUE(QKDataCopy(m, copy));
    EXPECT_FALSE(QKDataIsMutable(copy));
    EXPECT_TRUE(QKDataIsIndirect(m));
    EXPECT_EQ(QKDataGetBytePtr(copy), QKDataGetBytePtr(m)); // the buffer moved, not copied
    ASSERT_TRUE(QKDataReplaceBytes(m, 0, 1, "J", 1));
    EXPECT_EQ("hello", Bytes(copy));
    EXPECT_EQ("Jello", Bytes(m));
    QKValueRelease(copy);
    QKValueRelease(m);
}

// Once the copy is released, the indirect value is the last holder of its target, so the edit can
// take the buffer back instead of duplicating it. The unchanged address shows this.
TEST(Data, ResolvingTakesTheBufferOverWhenTheTargetIsNoLongerShared) {
    QKDataRef m = MakeMutable("hello");
    QKDataRef copy = nullptr;
    ASSERT_TRUE(QKDataCopy(m, copy));
    const uint8_t *shared = QKDataGetBytePtr(m);
    QKValueRelease(copy);
    ASSERT_TRUE(QKDataRemove(m, 4, 1)); // no growth: the buffer stays where it was
    EXPECT_EQ(shared, QKDataGetBytePtr(m));
    EXPECT_EQ("hell", Bytes(m));
    QKValueRelease(m);
}

// The call consumes the caller's reference, so m must not be released afterwards. With a single
// reference the value changes in place: the object stays the same and its capacity falls to 0.
// QKDataMutableCopyAndRelease turns it back in the same way.
TEST(Data, CopyAndReleaseFreezesAnUnsharedValueInPlace) {
    QKDataRef m = MakeMutable("abc");
    QKDataRef same = m;
    QKDataRef frozen = nullptr;
    ASSERT_TRUE(QKDataCopyAndRelease(m, frozen));
    EXPECT_EQ(same, frozen);
    EXPECT_FALSE(QKDataIsMutable(frozen));
    EXPECT_EQ(0u, frozen->capacity);
    EXPECT_EQ("abc", Bytes(frozen));

    // Shared: the caller's reference goes, the other holder keeps a mutable value.
    QKDataRef back = nullptr;
    ASSERT_TRUE(QKDataMutableCopyAndRelease(frozen, back));
    EXPECT_EQ(same, back);
    EXPECT_TRUE(QKDataIsMutable(back));
    // A second reference stops the in-place change. The next call has to return a different object
    // and drops one of the two references, so back stays valid with a count of 1.
    QKValueRetain(back);
    QKDataRef shared_copy = nullptr;
    ASSERT_TRUE(QKDataCopyAndRelease(back, shared_copy));
    EXPECT_NE(back, shared_copy);
    EXPECT_TRUE(QKDataIsIndirect(back));
    EXPECT_EQ(1, back->references);
    ASSERT_TRUE(QKDataAppendByte(back, 'd'));
    EXPECT_EQ("abc", Bytes(shared_copy));
    QKValueRelease(back);
    QKValueRelease(shared_copy);
}

TEST(Data, SelfEditsUseTheBytesAsTheyWereBefore) {
    QKDataRef m = MakeMutable("ab");
    ASSERT_TRUE(QKDataAppend(m, m));
    EXPECT_EQ("abab", Bytes(m));
    // The two middle bytes of "abab" give way to the whole old value: a + abab + b.
    ASSERT_TRUE(QKDataReplace(m, 1, 2, m));
    EXPECT_EQ("aababb", Bytes(m));
    ASSERT_TRUE(QKDataPrepend(m, m));
    EXPECT_EQ("aababbaababb", Bytes(m));
    // A source inside the value's own buffer.
    ASSERT_TRUE(QKDataInsertBytes(m, 0, QKDataGetBytePtr(m) + 10, 2));
    EXPECT_EQ("bbaababbaababb", Bytes(m));

    // A value indirect over the same target as the source.
    QKDataRef copy = nullptr, other = nullptr;
    // The copy takes over m's buffer, so m and other are now both indirect over it. Appending must
    // give m its own bytes without disturbing the ones it is reading from.
    ASSERT_TRUE(QKDataCopy(m, copy));
    ASSERT_TRUE(QKDataMutableCopy(copy, other));
    ASSERT_TRUE(QKDataAppend(m, other));
    EXPECT_EQ("bbaababbaababbbbaababbaababb", Bytes(m));
    EXPECT_EQ("bbaababbaababb", Bytes(other));
    for (QKDataRef d : {m, copy, other})
        QKValueRelease(d);
}

// Positions past the end act as the end, and counts are cut to the bytes that remain. For "remove
// to the end", 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so the count has to be limited to the 2 bytes
// left rather than added to the start. In "replace saturating" the huge count covers just the C.
TEST(Data, EditsAndClamping) {
    struct Case {
        const char *name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        bool (*edit)(QKDataRef);
        const char *result;
    } cases[] = {
        {"insert inside", [](QKDataRef d) { return QKDataInsertBytes(d, 2, "XY", 2); }, "ABXYC"},
        {"insert past the end", [](QKDataRef d) { return QKDataInsertBytes(d, 99, "XY", 2); }, "ABCXY"},
        {"prepend", [](QKDataRef d) { return QKDataPrependByte(d, 'Z'); }, "ZABC"},
        {"repeat", [](QKDataRef d) { return QKDataAppendRepeatedByte(d, '-', 3); }, "ABC---"},
        {"remove from past the end", [](QKDataRef d) { return QKDataRemove(d, 5, 2); }, "ABC"},
        {"remove to the end", [](QKDataRef d) { return QKDataRemove(d, 1, 0xFFFFFFFFu); }, "A"},
        {"remove all", [](QKDataRef d) { return QKDataRemove(d, 0, 3); }, ""},
        {"replace shrinking", [](QKDataRef d) { return QKDataReplaceBytes(d, 0, 2, "x", 1); }, "xC"},
        {"replace growing", [](QKDataRef d) { return QKDataReplaceBytes(d, 1, 1, "wxyz", 4); }, "AwxyzC"},
        {"replace saturating", [](QKDataRef d) { return QKDataReplaceBytes(d, 2, 0xFFFFFFF0u, "!", 1); }, "AB!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKDataRef d = MakeMutable("ABC");
        ASSERT_TRUE(c.edit(d));
        EXPECT_EQ(c.result, Bytes(d));
        QKValueRelease(d);
    }
    // Editing an indirect value first gives it bytes of its own.
    QKDataRef source = Make("ABC");
    QKDataRef m = nullptr;
    ASSERT_TRUE(QKDataMutableCopy(source, m));
    ASSERT_TRUE(QKDataRemove(m, 0, 1));
    EXPECT_EQ("BC", Bytes(m));
    EXPECT_EQ("ABC", Bytes(source));
    QKValueRelease(m);
    QKValueRelease(source);
}

// Bytes compare as unsigned, so 0x80 sorts after 0x7F. The first difference decides before length
// does: 02 sorts after 01 FF, while a mere prefix sorts first. The order is checked as exactly -1,
// 0 or 1.
TEST(Data, CompareEqualityAndHash) {
    struct Case {
        std::string a, b;
        int32_t order;
    } cases[] = {
        {std::string("\x01\x02", 2), std::string("\x01\x02\x03", 3), -1},
        {"\x02", std::string("\x01\xFF", 2), 1},
        {"same", "same", 0},
        {"", "", 0},
        {"\x80", "\x7F", 1},
    };
    for (const Case &c : cases) {
        QKDataRef a = Make(c.a), b = Make(c.b);
        EXPECT_EQ(c.order, QKDataCompareTo(a, b));
        EXPECT_EQ(c.order == 0, QKDataIsEqualTo(a, b));
        EXPECT_EQ(c.order == 0, QKValueIsEqualTo(a, b));
        // Hashes are compared for equal values alone, since different data may share a hash.
        if (c.order == 0) {
            EXPECT_EQ(QKDataHash(a), QKDataHash(b));
        }
        QKValueRelease(a);
        QKValueRelease(b);
    }
    QKDataRef h = Make("hello world");
    EXPECT_EQ(QKHashBytes("hello world", 11), QKValueHash(h));
    QKValueRelease(h);
}

// The concatenation is immutable although one of its sources is mutable. In the native form each
// of the three units becomes one byte: the euro sign turns into 0x80 and the Chinese character,
// which has no native byte, into '?'.
TEST(Data, ConcatenationAndNativeStrings) {
    QKDataRef a = Make("ab"), b = MakeMutable("cd"), c = nullptr;
    ASSERT_TRUE(QKDataCreateByConcatenating(c, a, b));
    EXPECT_EQ("abcd", Bytes(c));
    EXPECT_FALSE(QKDataIsMutable(c));
    QKValueRelease(c);

    const char16_t units[] = {u'x', 0x20AC, 0x4E2D};
    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateWithChars(units, 3, s));
    QKDataRef d = nullptr;
    ASSERT_TRUE(QKDataCreateWithNativeString(s, d));
    EXPECT_EQ("x\x80?", Bytes(d));
    EXPECT_FALSE(QKStringIsNative(s)); // the source keeps its storage
    QKValueRelease(d);
    QKValueRelease(s);

    QKStringRef n = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("plain", n));
    ASSERT_TRUE(QKDataCreateWithNativeString(n, d));
    EXPECT_EQ("plain", Bytes(d));
    EXPECT_EQ("plain", std::string(QKStringGetCString(n)));
    QKValueRelease(d);
    QKValueRelease(n);
    QKValueRelease(a);
    QKValueRelease(b);
}

// The value adopts the allocation itself, as the equal pointers show, so the test must not free
// the bytes. Releasing the value does that.
TEST(Data, TakingABufferOver) {
    uint8_t *bytes = nullptr;
    ASSERT_TRUE(QKMemoryAllocateCopy("xyz", 3, bytes));
    QKDataRef d = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytesAndRelease(bytes, 3, d));
    EXPECT_EQ(bytes, QKDataGetBytePtr(d));
    EXPECT_EQ("xyz", Bytes(d));
    QKValueRelease(d);

    uint8_t *empty = nullptr;
    ASSERT_TRUE(QKMemoryAllocate(8, empty));
    ASSERT_TRUE(QKDataCreateWithBytesAndRelease(empty, 0, d)); // freed: the shared empty value
    EXPECT_EQ(kQKEmptyData, d);
    QKValueRelease(d);
}

// Growing by 64 bytes throughout would take 15,625 reallocations for a million bytes. Growth by
// half from 4096 needs about 14 more after the first 64, roughly 78 in all, which leaves room
// below the limit of 120.
TEST(Data, AppendsGrowGeometricallyBeyondTheThreshold) {
    QKDataRef d = nullptr;
    ASSERT_TRUE(QKDataCreateMutable(0, d));
    uint32_t reallocations = 0;
    uint32_t capacity = 0;
    for (uint32_t i = 0; i < 1000000; i++) {
        ASSERT_TRUE(QKDataAppendByte(d, static_cast<uint8_t>(i)));
        // A changed capacity is counted as a reallocation. The counter starts from 0, the capacity
        // of a value created with length 0, so the first allocation counts too.
        if (d->capacity != capacity) {
            reallocations++;
            capacity = d->capacity;
        }
    }
    EXPECT_EQ(1000000u, QKDataGetByteCount(d));
    // Bytes keep the low eight bits of the index: 999999 leaves 63.
    EXPECT_EQ(static_cast<uint8_t>(999999), QKDataGetByteAtIndex(d, 999999));
    // 64 steps up to 4096 bytes, then growth by half: a few dozen in all.
    EXPECT_LT(reallocations, 120u);
    QKValueRelease(d);
}

} // namespace
