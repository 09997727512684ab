// Strings: storage forms, creation, copies and indirect strings, growth, substrings,
// concatenation, nativizing, and the codecs and conversions.
#include "string_test_support.h"

#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Storage forms.

TEST(StringStorage, TextStaysNativeWhileEveryUnitHasANativeByte) {
    // Each row is judged by the native code page, where byte 0x80 stands for U+20AC. That leaves
    // U+0080 without a byte of its own, so it forces UTF-16, while U+0081 and U+009D map to the
    // bytes of the same value and stay native.
    struct Case {
        Units units;
        bool native;
        std::string bytes; // native bytes when native
    } cases[] = {
        {u"A\u20AC", true, "A\x80"},
        {u"\u0081", true, "\x81"},
        {u"\u0080", false, ""},
        {u"\u00FF\u0178\u2122", true, "\xFF\x9F\x99"},
        {u"\u4E2D", false, ""},
        {u"\u009D\u00A0", true, "\x9D\xA0"},
    };
    for (const Case &c : cases) {
        // The trace prints the units as raw bytes in host order, two per unit, so a failing row
        // can be identified even when its text is unprintable.
        SCOPED_TRACE(Hex(c.units.data(), uint32_t(c.units.size() * 2)));
        QKStringRef s = FromUnits(c.units);
        EXPECT_EQ(c.native, QKStringIsNative(s));
        EXPECT_EQ(c.units, UnitsOf(s));
        EXPECT_EQ(c.units.size(), QKStringGetLength(s));
        // The native pointer doubles as a storage probe: it gives the bytes for native text and
        // null for UTF-16 text, and it must not convert the string on the way.
        if (c.native)
            EXPECT_EQ(c.bytes, std::string(QKStringGetNativeCharPtr(s), QKStringGetLength(s)));
        else
            EXPECT_EQ(nullptr, QKStringGetNativeCharPtr(s));
        QKValueRelease(s);
    }
}

// One unit without a native byte moves the entire string to UTF-16. Units that do map leave the
// form as it is, even when they arrive as UTF-16 through QKStringAppendChars.
TEST(StringStorage, AppendingWidensOnlyForAUnitWithoutANativeByte) {
    QKStringRef s = Mutable("ab");
    const char16_t e_acute = 0x00E9;
    ASSERT_TRUE(QKStringAppendChars(s, &e_acute, 1));
    EXPECT_TRUE(QKStringIsNative(s));
    const char16_t han = 0x4E2D;
    ASSERT_TRUE(QKStringAppendChars(s, &han, 1));
    EXPECT_FALSE(QKStringIsNative(s));
    EXPECT_FALSE(QKStringCanBeNative(s));
    EXPECT_EQ(Units(u"ab\u00E9\u4E2D"), UnitsOf(s));
    // A native byte appended to UTF-16 storage is decoded, not zero-extended: 0x80 becomes U+20AC
    // at index 4, after a, b, U+00E9 and U+4E2D.
    ASSERT_TRUE(QKStringAppendNativeChar(s, '\x80'));
    EXPECT_EQ(0x20AC, QKStringGetCharAtIndex(s, 4));
    // Reading a single unit as native substitutes '?' when it has no byte, here for U+4E2D, and
    // leaves the storage as UTF-16.
    EXPECT_EQ('?', QKStringGetNativeCharAtIndex(s, 3));
    EXPECT_EQ('\x80', QKStringGetNativeCharAtIndex(s, 4));
    QKValueRelease(s);

    // A UTF-16 string whose units all map keeps the "can be native" fact.
    QKStringRef w = MutableWide(u"ab");
    // Being wide and being unable to go native are separate facts: "ab" sits in UTF-16 storage
    // here, yet both units have native bytes.
    EXPECT_TRUE(QKStringCanBeNative(w));
    ASSERT_TRUE(QKStringAppendChars(w, &han, 1));
    EXPECT_FALSE(QKStringCanBeNative(w));
    QKValueRelease(w);
}

// Capacity counts units without the terminator, so it is one less than a multiple of 64: room for
// 0 + 1 units rounds up to 64 and reports 63.
TEST(StringStorage, GrowthInStepsOfSixtyFourThenGeometric) {
    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, s));
    EXPECT_EQ(0u, QKStringGetLength(s));
    EXPECT_EQ(63u, s->capacity);
    std::string units64(64, 'x');
    // 64 units and a terminator need 65, which rounds up to 128 and reports 127. The next 63 units
    // bring the length to exactly 127, the last length that fits without growing.
    ASSERT_TRUE(QKStringAppendNativeChars(s, units64.data(), 64));
    EXPECT_EQ(127u, s->capacity);
    ASSERT_TRUE(QKStringAppendNativeChars(s, units64.data(), 63));
    EXPECT_EQ(127u, s->capacity); // fits in place
    QKValueRelease(s);

    QKStringRef u = nullptr;
    // A requested capacity is rounded the same way for UTF-16: 100 + 1 becomes 128, reported as
    // 127.
    ASSERT_TRUE(QKStringCreateMutableUnicode(100, u));
    EXPECT_EQ(127u, u->capacity);
    QKValueRelease(u);

    QKStringRef big = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, big));
    // Reallocations are counted through changes of the capacity field, so growth that left the
    // field stale would go unnoticed here.
    uint32_t reallocations = 0, capacity = big->capacity;
    for (uint32_t i = 0; i < 1000000; i++) {
        ASSERT_TRUE(QKStringAppendNativeChar(big, static_cast<char>('a' + i % 26)));
        if (big->capacity != capacity) {
            reallocations++;
            capacity = big->capacity;
        }
    }
    EXPECT_EQ(1000000u, QKStringGetLength(big));
    // 999999 % 26 is 13, so the last character must be 'n'. Together with the terminator check
    // below, this shows that the text reached its end intact across the reallocations.
    EXPECT_EQ('a' + 999999 % 26, QKStringGetNativeCharAtIndex(big, 999999));
    EXPECT_EQ(0, QKStringGetCString(big)[1000000]);
    // Steps of 64 alone would take about 15,600 reallocations for a million characters, so this
    // bound holds only if the step grows with the size.
    EXPECT_LT(reallocations, 120u);
    QKValueRelease(big);
}

TEST(StringStorage, GrowthLimitsFailWithErrorOneAndKeepTheText) {
    QKStringRef s = Mutable("keep");
    // The requested gap is added to the four units already there, so the limit applies to the sum.
    // The second request, 0x7FFFFFFB, is below the first but still brings the total to 0x7FFFFFFF
    // and must be refused too.
    EXPECT_FALSE(QKStringInsertGap(s, 0, 0x7FFFFFFF));
    EXPECT_EQ(kQKErrorOutOfMemory, QKErrorFetch());
    EXPECT_FALSE(QKStringInsertGap(s, 0, 0x7FFFFFFE - 3));
    EXPECT_EQ(kQKErrorOutOfMemory, QKErrorFetch());
    // A refused growth must leave the string usable with its old text, so the size check has to
    // come before any character is moved.
    EXPECT_EQ("keep", NativeOf(s));
    QKValueRelease(s);
}

// ---------------------------------------------------------------------------------------
// Copies, indirect strings and snapshots.

TEST(StringStorage, SnapshotOfAMutableStringKeepsItsTextAfterLaterEdits) {
    QKStringRef m = Mutable("abc");
    QKStringRef copy = nullptr;
    // Copying a mutable string does not duplicate its characters: the new immutable string
    // receives the buffer and m becomes an indirect string that points at it.
    ASSERT_TRUE(QKStringCopy(m, copy));
    EXPECT_FALSE(QKStringIsMutable(copy));
    EXPECT_EQ(QKStringFollow(m), copy); // the buffer moved into the copy
    // The append has to give m characters of its own first. Writing through the indirection would
    // change the copy as well.
    ASSERT_TRUE(QKStringAppendNativeChar(m, 'd'));
    EXPECT_EQ("abc", NativeOf(copy));
    EXPECT_EQ("abcd", NativeOf(m));
    QKValueRelease(copy);
    QKValueRelease(m);
}

TEST(StringStorage, MutableCopySharesUntilItsFirstChange) {
    QKStringRef s = Native("shared");
    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringMutableCopy(s, m));
    EXPECT_TRUE(QKStringIsMutable(m));
    // QKStringFollow shows the sharing: m has no characters yet and refers to s, holding a
    // reference that keeps s alive.
    EXPECT_EQ(s, QKStringFollow(m));
    EXPECT_EQ("shared", NativeOf(m));
    // The first change breaks the link, so s keeps "shared" while m goes on with its own
    // characters.
    ASSERT_TRUE(QKStringAppendNativeChars(m, "!", 1));
    EXPECT_EQ("shared", NativeOf(s));
    EXPECT_EQ("shared!", NativeOf(m));
    QKValueRelease(m);

    // Held by the copy alone, the target's buffer is taken over rather than copied; a text
    // short enough to live in a record is copied into the copy's own.
    QKValueRelease(s);
    const std::string long_text(100, 'L');
    for (const std::string &text : {std::string("shared"), long_text}) {
        s = Native(text.c_str());
        ASSERT_TRUE(QKStringMutableCopy(s, m));
        // The address is noted while s is still held here. After the release below, m is the only
        // holder of the target, which is the condition for taking its buffer over.
        const char *buffer = s->native;
        QKValueRelease(s);
        ASSERT_TRUE(QKStringResolveIndirect(m));
        // A long text has a separate buffer that can change owner, so the address must match. A
        // short text lies inside the target's record and goes away with it, so its characters must
        // end up in m's own inline_units.
        if (text == long_text)
            EXPECT_EQ(buffer, m->native);
        else
            EXPECT_EQ(static_cast<void *>(m->inline_units), m->buffer);
        EXPECT_EQ(text, NativeOf(m));
        QKValueRelease(m);
    }
}

TEST(StringStorage, CopyAndReleaseFreezesOrSharesAsNeeded) {
    QKStringRef m = Mutable("solo");
    QKStringRef same = m, frozen = nullptr;
    // With a single reference the string is frozen in place: the same pointer comes back,
    // immutable and with capacity 0. The call consumes the caller's reference, so only frozen is
    // released.
    ASSERT_TRUE(QKStringCopyAndRelease(m, frozen));
    EXPECT_EQ(same, frozen);
    EXPECT_FALSE(QKStringIsMutable(frozen));
    EXPECT_EQ(0u, frozen->capacity);
    QKValueRelease(frozen);

    QKStringRef shared = Mutable("two holders");
    // A second reference rules out freezing in place, because the other holder still expects a
    // mutable string.
    QKValueRetain(shared);
    QKStringRef copy = nullptr;
    ASSERT_TRUE(QKStringCopyAndRelease(shared, copy));
    EXPECT_NE(shared, copy);
    // The call used up one of the two references. The remaining holder keeps the mutable string,
    // which now refers to copy for its characters.
    EXPECT_EQ(1, shared->references);
    EXPECT_EQ(copy, QKStringFollow(shared));
    QKValueRelease(shared);
    // copy owns the characters, so they outlive the mutable string they came from.
    EXPECT_EQ("two holders", NativeOf(copy));
    QKValueRelease(copy);

    // An empty mutable string is not frozen as an object of its own; the shared empty constant is
    // returned in its place.
    QKStringRef empty = Mutable("");
    ASSERT_TRUE(QKStringCopyAndRelease(empty, copy));
    EXPECT_EQ(kQKEmptyString, copy);
    QKValueRelease(copy);
}

TEST(StringStorage, MutableCopyAndReleaseChangesAnUnsharedStringInPlace) {
    QKStringRef s = Native("12");
    // An immutable string can carry a number next to its text. The value is attached here and must
    // not survive a change of the text.
    ASSERT_TRUE(QKStringSetNumericValue(s, 12.0));
    double v = 0;
    ASSERT_TRUE(QKStringGetNumericValue(s, v));
    EXPECT_EQ(12.0, v);
    QKStringRef m = nullptr;
    // s has one holder, so it becomes mutable in place and its reference passes to m. Releasing s
    // as well would release the same object twice.
    ASSERT_TRUE(QKStringMutableCopyAndRelease(s, m));
    EXPECT_EQ(s, m);
    EXPECT_TRUE(QKStringIsMutable(m));
    EXPECT_FALSE(QKStringSetNumericValue(m, 3.0)); // mutable with its own characters
    ASSERT_TRUE(QKStringAppendNativeChar(m, '3'));
    // The text is now "123", so the 12 stored earlier would be wrong. A reader has to be told that
    // there is no value.
    EXPECT_FALSE(QKStringGetNumericValue(m, v));
    EXPECT_EQ("123", NativeOf(m));
    QKValueRelease(m);
}

// An indirect string accepts a numeric value although it is mutable, because the value is stored
// on the immutable target. A mutable string with its own characters refuses it.
TEST(StringStorage, NumericValueOfAnIndirectStringLivesOnItsTarget) {
    QKStringRef s = Native("5");
    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringMutableCopy(s, m));
    ASSERT_TRUE(QKStringSetNumericValue(m, 5.0));
    double v = 0;
    // The value set through m is read back from s, and any other holder of s would see it too.
    EXPECT_TRUE(QKStringGetNumericValue(s, v));
    EXPECT_EQ(5.0, v);
    QKValueRelease(m);
    QKValueRelease(s);
}

// s and other are the same object, so a change of storage form is visible to both holders. The
// form may change under a holder; the text may not.
TEST(StringStorage, StorageChangesOnASharedStringKeepItsText) {
    QKStringRef s = Native("caf\xE9");
    QKStringRef other = QKValueRetain(s);
    // Asking for a UTF-16 pointer widens a native string in place. units is compared before the
    // string is nativized again, since that change replaces the storage it points to.
    const char16_t *units = QKStringGetCharPtr(s);
    ASSERT_NE(nullptr, units);
    EXPECT_FALSE(QKStringIsNative(other));
    EXPECT_EQ(Units(u"caf\u00E9"), Units(units, 4));
    EXPECT_TRUE(QKStringCanBeNative(other));
    // Every unit of the text has a native byte, so narrowing loses nothing and gives back the four
    // original bytes, E9 included.
    EXPECT_EQ(4u, QKStringNativize(s));
    EXPECT_TRUE(QKStringIsNative(other));
    EXPECT_EQ("caf\xE9", std::string(QKStringGetCString(other)));
    QKValueRelease(other);
    QKValueRelease(s);
}

// Texts of every length around the room a record keeps for short text of its own, native
// and UTF-16, through each change that moves, shares, widens or hands over the characters.
// Under the sanitizers a buffer left pointing into a freed record fails here.
TEST(StringStorage, TextAroundTheRecordsOwnRoomSurvivesEveryStorageChange) {
    struct Form {
        const char *name;
        char16_t wide; // a unit that forces UTF-16 storage, or 0 for native text
    };
    const Form forms[] = {{"native", 0}, {"UTF-16", u'\u0416'}};
    // 14 UTF-16 units take the same 28 bytes as 28 native ones, so the two clusters of lengths
    // reach the same byte sizes in both forms. Length 64 lies well beyond them.
    const uint32_t lengths[] = {1, 6, 12, 13, 14, 26, 27, 28, 29, 64};
    for (const Form &form : forms) {
        for (uint32_t n : lengths) {
            SCOPED_TRACE(std::string(form.name) + " length " + std::to_string(n));
            Units text;
            // Even positions get upper-case and odd ones lower-case letters, giving "AbCdEf". In
            // the UTF-16 form positions 2, 7, 12 and so on hold the wide unit instead. Position 0
            // is 'A' in both forms, which the folding and replacing steps below rely on.
            for (uint32_t i = 0; i < n; i++)
                text += (form.wide != 0 && i % 5 == 2) ? form.wide : char16_t((i % 2 != 0 ? u'a' : u'A') + i % 26);
            // This is the expected result of replacing "A" with "AA". At length 64 the native text
            // has 'A' at 0, 26 and 52 and grows to 67 units; in the UTF-16 form position 52 holds
            // the wide unit, so it grows to 66.
            Units doubled;
            for (char16_t c : text)
                doubled += c == u'A' ? Units(u"AA") : Units(1, c);
            const Units tail(40, u'x');
            // The form is taken from the text, not from the row: at length 1 the "UTF-16" row has
            // no wide unit yet, as the first one comes at position 2, and is stored natively.
            const bool native = text.find(u'\u0416') == Units::npos;

            // Made, read, hashed and compared like the same text made elsewhere.
            QKStringRef s = FromUnits(text);
            EXPECT_EQ(text, UnitsOf(s));
            EXPECT_EQ(native, QKStringIsNative(s));
            // MutableWide forces UTF-16 storage, so for native text the equality and hash checks
            // compare across the two forms. Equal text must give equal hashes whatever its
            // storage.
            QKStringRef same = MutableWide(text);
            EXPECT_TRUE(QKStringIsEqualTo(s, same, kQKStringOptionExact));
            EXPECT_EQ(QKStringHash(same, kQKStringOptionCaseless), QKStringHash(s, kQKStringOptionCaseless));
            QKValueRelease(same);

            // Unshared: made mutable in place, then grown far beyond its first size.
            QKStringRef m = nullptr;
            // s has one holder and is consumed here. The 40 units appended next push every length
            // in the table past the room it started with.
            ASSERT_TRUE(QKStringMutableCopyAndRelease(s, m));
            ASSERT_TRUE(QKStringAppendChars(m, tail.data(), uint32_t(tail.size())));
            EXPECT_EQ(text + tail, UnitsOf(m));
            QKStringRef frozen = nullptr;
            ASSERT_TRUE(QKStringCopyAndRelease(m, frozen));
            EXPECT_EQ(text + tail, UnitsOf(frozen));
            QKValueRelease(frozen);

            // Shared: a mutable copy's change leaves the original alone and outlives it.
            s = FromUnits(text);
            ASSERT_TRUE(QKStringMutableCopy(s, m));
            ASSERT_TRUE(QKStringAppendChar(m, u'!'));
            EXPECT_EQ(text, UnitsOf(s));
            // m already has characters of its own after the append, so releasing the original must
            // not affect the text checked next.
            QKValueRelease(s);
            EXPECT_EQ(text + u"!", UnitsOf(m));
            QKValueRelease(m);

            // The only holder of the target takes its text over; a snapshot taken then
            // keeps its text through later edits and after the mutable string is gone.
            s = FromUnits(text);
            ASSERT_TRUE(QKStringMutableCopy(s, m));
            // This release leaves m as the sole holder of the target, so the append below goes
            // through the takeover path and not the copying path.
            QKValueRelease(s);
            ASSERT_TRUE(QKStringAppendChar(m, u'!'));
            QKStringRef snapshot = nullptr;
            // The snapshot takes m's characters and leaves m indirect. The removal that follows
            // must detach m first, or the snapshot would lose its first unit.
            ASSERT_TRUE(QKStringCopy(m, snapshot));
            ASSERT_TRUE(QKStringRemove(m, 0, 1));
            ASSERT_TRUE(QKStringAppendChars(m, tail.data(), uint32_t(tail.size())));
            EXPECT_EQ(text.substr(1) + u"!" + tail, UnitsOf(m));
            // m goes before the snapshot is read, so a snapshot still pointing into m's record
            // would be caught.
            QKValueRelease(m);
            EXPECT_EQ(text + u"!", UnitsOf(snapshot));
            QKValueRelease(snapshot);

            // Widened and narrowed while another holder reads it.
            s = FromUnits(text);
            QKStringRef other = QKValueRetain(s);
            // The call is made for its side effect of widening the shared string; other must then
            // read the same text from the new storage.
            ASSERT_NE(nullptr, QKStringGetCharPtr(s));
            EXPECT_FALSE(QKStringIsNative(other));
            EXPECT_EQ(text, UnitsOf(other));
            // Only text whose units all map can be narrowed without loss. U+0416 would turn into
            // '?', so wide texts skip this step.
            if (native) {
                EXPECT_EQ(n, QKStringNativize(s));
                EXPECT_TRUE(QKStringIsNative(other));
                EXPECT_EQ(text, UnitsOf(other));
            }
            QKValueRelease(other);
            QKValueRelease(s);

            // Handed over as bytes.
            s = FromUnits(text);
            QKData *data = nullptr;
            // The call consumes s and passes its characters on as data, so data is all that
            // remains to be released.
            ASSERT_TRUE(QKStringEncodeAndRelease(s, native ? kQKStringEncodingNative : kQKStringEncodingUTF16,
                                                 false, data));
            ASSERT_EQ(n * (native ? 1u : 2u), QKDataGetByteCount(data));
            Units decoded;
            // UTF-16 bytes are joined low byte first, so the check expects a little-endian host.
            // 'A' arrives as 41 00.
            for (uint32_t i = 0; i < n; i++)
                decoded += native ? char16_t(QKDataGetBytePtr(data)[i])
                                  : char16_t(QKDataGetBytePtr(data)[2 * i] | (QKDataGetBytePtr(data)[2 * i + 1] << 8));
            EXPECT_EQ(text, decoded);
            QKValueRelease(data);

            // Edits that build new characters and hand them to the string.
            // (the same fold as of the text in a buffer of its own)
            QKStringRef grown = nullptr;
            ASSERT_TRUE(QKStringCreateMutable(0, grown));
            ASSERT_TRUE(QKStringAppendChars(grown, text.data(), n));
            ASSERT_TRUE(QKStringFoldCase(grown, kQKStringOptionCaseless));
            // The string made by FromUnits is consumed by the call, so there is no separate
            // reference to release. It has one holder, so the fold runs on a string made mutable
            // in place.
            ASSERT_TRUE(QKStringMutableCopyAndRelease(FromUnits(text), m));
            ASSERT_TRUE(QKStringFoldCase(m, kQKStringOptionCaseless));
            EXPECT_EQ(UnitsOf(grown), UnitsOf(m));
            // Every text starts with 'A', which the fold must change. This rules out a fold that
            // did nothing in both strings, which the comparison above would accept.
            EXPECT_NE(text, UnitsOf(m));
            QKValueRelease(grown);
            QKValueRelease(m);
            ASSERT_TRUE(QKStringMutableCopyAndRelease(FromUnits(text), m));
            QKStringRef pattern = Native("A"), replacement = Native("AA");
            ASSERT_TRUE(QKStringFindAndReplace(m, pattern, replacement, kQKStringOptionExact));
            EXPECT_EQ(doubled, UnitsOf(m));
            QKValueRelease(pattern);
            QKValueRelease(replacement);
            QKValueRelease(m);

            // Joined with another short text into one.
            QKStringRef a = FromUnits(text), b = FromUnits(text), joined = nullptr;
            // Concatenation leaves both operands with their owner, which is why a and b serve
            // again for the separator variant and are released afterwards.
            ASSERT_TRUE(QKStringCreateByConcatenating(joined, a, b));
            EXPECT_EQ(text + text, UnitsOf(joined));
            QKValueRelease(joined);
            ASSERT_TRUE(QKStringCreateByConcatenatingWithSeparator(joined, u'\u2014', a, b));
            EXPECT_EQ(text + u"\u2014" + text, UnitsOf(joined));
            QKValueRelease(joined);
            QKValueRelease(a);
            QKValueRelease(b);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Ranges and substrings.

TEST(StringStorage, RangesAreClampedNeverWrapped) {
    QKStringRef s = Native("abcdef");
    struct Case {
        uint32_t start, count, out_start, out_count;
    } cases[] = {
        {0, 6, 0, 6},           {2, 2, 2, 2},          {4, 100, 4, 2},        {6, 1, 6, 0},
        {9, 3, 6, 0},           {1, 0xFFFFFFFF, 1, 5}, {0xFFFFFFFF, 5, 6, 0}, {3, 0xFFFFFFFE, 3, 3},
    };
    // Start is limited to the length 6 first, then count to what is left. For start 1 and count
    // 0xFFFFFFFF a 32-bit sum would wrap to 0; comparing with the 5 remaining units gives the
    // right count.
    for (const Case &c : cases) {
        QKStringRange r = QKStringClampRange(s, c.start, c.count);
        EXPECT_EQ(c.out_start, r.start) << c.start << "," << c.count;
        EXPECT_EQ(c.out_count, r.count) << c.start << "," << c.count;
    }
    QKValueRelease(s);
}

TEST(StringStorage, Substrings) {
    QKStringRef s = Native("hello");
    QKStringRef sub = nullptr;
    // A count beyond the end at start 0 returns s itself with another reference, so sub still
    // needs its release. A count of exactly the length makes a new string with equal text.
    ASSERT_TRUE(QKStringCopySubstring(s, 0, 6, sub));
    EXPECT_EQ(s, sub);
    QKValueRelease(sub);
    ASSERT_TRUE(QKStringCopySubstring(s, 0, 5, sub));
    EXPECT_NE(s, sub);
    EXPECT_EQ("hello", NativeOf(sub));
    QKValueRelease(sub);
    // A start past the end is not an error: the range clamps to nothing and the empty constant
    // comes back.
    ASSERT_TRUE(QKStringCopySubstring(s, 10, 3, sub));
    EXPECT_EQ(kQKEmptyString, sub);
    QKValueRelease(sub);
    ASSERT_TRUE(QKStringMutableCopySubstring(s, 1, 3, sub));
    EXPECT_TRUE(QKStringIsMutable(sub));
    EXPECT_EQ("ell", NativeOf(sub));
    QKValueRelease(sub);
    QKValueRelease(s);

    QKStringRef w = FromUnits(u"\u4E2Dab\u20AC");
    ASSERT_TRUE(QKStringCopySubstring(w, 1, 3, sub));
    EXPECT_TRUE(QKStringIsNative(sub)); // every unit of the range maps
    EXPECT_EQ("ab\x80", NativeOf(sub));
    QKValueRelease(sub);
    ASSERT_TRUE(QKStringMutableCopySubstring(w, 1, 2, sub));
    EXPECT_FALSE(QKStringIsNative(sub)); // the source's storage form
    EXPECT_EQ(Units(u"ab"), UnitsOf(sub));
    QKValueRelease(sub);
    // This variant consumes w, so w has no release of its own at the end of the test.
    ASSERT_TRUE(QKStringCopySubstringAndRelease(w, 0, 1, sub));
    EXPECT_EQ(Units(u"\u4E2D"), UnitsOf(sub));
    QKValueRelease(sub);
}

TEST(StringStorage, CodepointsAndSurrogatePairs) {
    // The text is four units, a D83D DE00 b, but three code points.
    QKStringRef s = FromUnits(u"a\U0001F600b");
    EXPECT_EQ(4u, QKStringGetLength(s));
    EXPECT_EQ(uint32_t('a'), QKStringGetCodepointAtIndex(s, 0));
    EXPECT_EQ(0x1F600u, QKStringGetCodepointAtIndex(s, 1));
    // QKStringGetCodepointAtIndex counts code points, so index 2 is 'b' although 'b' is unit 3.
    // The surrogate checks below count units: only unit 1 starts a pair, since 2 is its low half
    // and 3 is 'b'.
    EXPECT_EQ(uint32_t('b'), QKStringGetCodepointAtIndex(s, 2));
    EXPECT_TRUE(QKStringIsValidSurrogatePair(s, 1));
    EXPECT_FALSE(QKStringIsValidSurrogatePair(s, 2));
    EXPECT_FALSE(QKStringIsValidSurrogatePair(s, 3));
    char16_t pair[2] = {};
    EXPECT_EQ(2u, QKUnicodeCodepointToSurrogates(0x1F600, pair));
    EXPECT_EQ(0x1F600u, QKUnicodeSurrogatesToCodepoint(pair[0], pair[1]));
    // A value above 0x10FFFF has no surrogate form, so a single U+FFFD is written and the count is
    // 1, not 2.
    EXPECT_EQ(1u, QKUnicodeCodepointToSurrogates(0x110000, pair));
    EXPECT_EQ(0xFFFD, pair[0]);
    QKValueRelease(s);
}

// ---------------------------------------------------------------------------------------
// Concatenation.

TEST(StringStorage, Concatenation) {
    QKStringRef a = Native("ab"), b = Mutable("cd"), w = FromUnits(u"\u4E2D");
    struct Case {
        QKStringRef first, second;
        // A flag of its own says whether a separator is used, so that the unit 0 in the other rows
        // is not mistaken for one.
        bool separator;
        char16_t unit;
        Units result;
        bool native;
    } cases[] = {
        {a, b, false, 0, u"abcd", true},
        {a, b, true, u',', u"ab,cd", true},
        {a, b, true, 0x4E2D, u"ab\u4E2Dcd", false},
        {a, w, false, 0, u"ab\u4E2D", false},
        {w, a, true, 0x20AC, u"\u4E2D\u20ACab", false},
    };
    // The result is native only if both operands and the separator are. In the third row the
    // separator alone forces UTF-16. A mutable operand, b, still gives an immutable result.
    for (const Case &c : cases) {
        QKStringRef r = nullptr;
        ASSERT_TRUE(c.separator ? QKStringCreateByConcatenatingWithSeparator(r, c.unit, c.first, c.second)
                                : QKStringCreateByConcatenating(r, c.first, c.second));
        EXPECT_EQ(c.result, UnitsOf(r));
        EXPECT_EQ(c.native, QKStringIsNative(r));
        EXPECT_FALSE(QKStringIsMutable(r));
        QKValueRelease(r);
    }
    QKStringRef r = nullptr;
    ASSERT_TRUE(QKStringCreateByConcatenating(r, kQKEmptyString, kQKEmptyString));
    EXPECT_EQ(kQKEmptyString, r);
    QKValueRelease(r);
    QKValueRelease(a);
    QKValueRelease(b);
    QKValueRelease(w);
}

TEST(StringStorage, AppendingAStringToItselfDoublesIt) {
    QKStringRef s = Mutable("ab");
    // The source characters lie in the buffer being extended, so the append must cope with the
    // source moving or growing while it is read.
    ASSERT_TRUE(QKStringAppend(s, s));
    EXPECT_EQ("abab", NativeOf(s));
    QKStringRef copy = nullptr;
    ASSERT_TRUE(QKStringCopy(s, copy)); // now s shares copy's characters
    ASSERT_TRUE(QKStringPrepend(s, copy));
    EXPECT_EQ("abababab", NativeOf(s));
    // The source pointer leads into s's own buffer. Units 6 and 7 are "ab", and opening the gap at
    // 1 shifts them to 8 and 9, so the insert must still pick up the original two: a + ab +
    // bababab gives "aabbababab".
    ASSERT_TRUE(QKStringInsertNativeChars(s, 1, QKStringGetNativeCharPtr(s) + 6, 2));
    EXPECT_EQ("aabbababab", NativeOf(s));
    QKValueRelease(copy);

    QKStringRef w = MutableWide(u"\u4E2Dx");
    ASSERT_TRUE(QKStringAppend(w, w));
    EXPECT_EQ(Units(u"\u4E2Dx\u4E2Dx"), UnitsOf(w));
    // Native characters inserted into UTF-16 storage are widened one by one. The gap opens after
    // the first unit, and s is unchanged.
    ASSERT_TRUE(QKStringInsert(w, 1, s));
    EXPECT_EQ(Units(u"\u4E2Daabbabababx\u4E2Dx"), UnitsOf(w));
    QKValueRelease(w);
    QKValueRelease(s);
}

// ---------------------------------------------------------------------------------------
// Nativizing.

TEST(StringStorage, NativizingWalksGraphemesOfTheNFCForm) {
    // Each grapheme of the composed text yields its native bytes or a single '?'. e with U+0301
    // composes to U+00E9 and gives E9; x with U+0301 has no composed form, so two units shrink to
    // one '?'. CR LF is one grapheme but keeps both bytes.
    struct Case {
        Units units;
        std::string bytes;
    } cases[] = {
        {u"e\u0301\u4E2D", "\xE9?"},
        {u"\r\n\u4E2D", "\r\n?"},
        {u"x\u0301", "?"}, // one grapheme, no native form
        {u"a\U0001F600b", "a?b"},
        {u"\u20AC\u0080", "\x80?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Hex(c.bytes.data(), uint32_t(c.bytes.size())));
        QKStringRef s = MutableWide(c.units);
        // The return value is the new length, which can be smaller than before: e, U+0301 and
        // U+4E2D are three units and become two bytes.
        EXPECT_EQ(c.bytes.size(), QKStringNativize(s));
        EXPECT_TRUE(QKStringIsNative(s));
        EXPECT_EQ(c.bytes, NativeOf(s));
        // A mutable string keeps room for its capacity after the change of form.
        ASSERT_TRUE(QKStringAppendNativeChars(s, "0123456789", 10));
        EXPECT_EQ(c.bytes + "0123456789", NativeOf(s));
        QKValueRelease(s);
    }
}

TEST(StringStorage, CopyAsNativeLeavesTheSourceAlone) {
    QKStringRef w = FromUnits(u"a\u4E2D");
    QKStringRef n = nullptr;
    // Unlike QKStringNativize, which changes the string in place, this puts the lossy text in a
    // new string, so w keeps its U+4E2D.
    ASSERT_TRUE(QKStringCopyAsNative(w, n));
    EXPECT_TRUE(QKStringIsNative(n));
    EXPECT_FALSE(QKStringIsMutable(n));
    EXPECT_EQ("a?", NativeOf(n));
    EXPECT_FALSE(QKStringIsNative(w));
    QKValueRelease(n);
    QKValueRelease(w);
}

TEST(StringOps, NativizeWalksGraphemesOfTheNFCForm) {
    QKStringRef s = MutableWide(u"e\u0301\u4E2D\r\n");
    // Five units become four bytes: the accent merges into E9, U+4E2D becomes '?', and the line
    // ending stays as two.
    EXPECT_EQ(QKStringNativize(s), 4u);
    char bytes[5] = {};
    QKStringGetNativeChars(s, 0, 4, bytes);
    EXPECT_EQ(std::string(bytes, 4), std::string("\xE9?\r\n"));
    QKValueRelease(s);
}

// ---------------------------------------------------------------------------------------
// Decoding and encoding.

struct DecodeCase {
    const char *name;
    // Rows with zero bytes build this string with an explicit length, because a plain literal
    // would end at the first zero.
    std::string bytes;
    QKStringEncoding encoding;
    Units units;
};

TEST(StringStorage, DecodeBytes) {
    // Malformed UTF-8 is dropped and decoding resumes at the byte that broke it: C3 28 gives "(".
    // A complete sequence above U+10FFFF gives one U+FFFD instead. Leftover bytes too few for a
    // UTF-16 or UTF-32 unit are ignored, so six bytes of UTF-32 give one character.
    const DecodeCase cases[] = {
        {"utf8 broken lead", "\xC3\x28", kQKStringEncodingUTF8, u"("},
        {"utf8 four bytes", "\xF0\x9F\x98\x80", kQKStringEncodingUTF8, u"\U0001F600"},
        {"utf8 two bytes", "\xC3\xA9", kQKStringEncodingUTF8, u"\u00E9"},
        {"utf8 three bytes", "\xE4\xB8\xAD", kQKStringEncodingUTF8, u"\u4E2D"},
        {"utf8 cut short", "a\xE4\xB8", kQKStringEncodingUTF8, u"a"},
        {"utf8 stray continuation", "\x80z", kQKStringEncodingUTF8, u"z"},
        {"utf8 above U+10FFFF", "\xF4\x90\x80\x80", kQKStringEncodingUTF8, u"\uFFFD"},
        {"utf8 largest lead", "\xF7\xBF\xBF\xBFx", kQKStringEncodingUTF8, u"\uFFFDx"},
        {"utf8 U+10FFFF", "\xF4\x8F\xBF\xBF", kQKStringEncodingUTF8, u"\U0010FFFF"},
        {"utf8 invalid lead", "\xF8\x41", kQKStringEncodingUTF8, u"A"},
        {"utf16be odd byte", std::string("\x00\x41\x00", 3), kQKStringEncodingUTF16BE, u"A"},
        {"utf16le", std::string("\x41\x00\x2D\x4E", 4), kQKStringEncodingUTF16LE, u"A\u4E2D"},
        {"utf16 host", std::string("\xAC\x20", 2), kQKStringEncodingUTF16, u"\u20AC"},
        {"utf32le six bytes", std::string("\x41\x00\x00\x00\x42\x00", 6), kQKStringEncodingUTF32LE, u"A"},
        {"utf32be pair", std::string("\x00\x01\xF6\x00", 4), kQKStringEncodingUTF32BE, u"\U0001F600"},
        {"utf32 above U+10FFFF", std::string("\x00\x00\x11\x00", 4), kQKStringEncodingUTF32, u"\uFFFD"},
        {"utf32 huge", std::string("\xFF\xFF\xFF\xFF", 4), kQKStringEncodingUTF32LE, u"\uFFFD"},
        {"native", "\x80\xE9", kQKStringEncodingNative, u"\u20AC\u00E9"},
        {"ascii keeps every byte", "\xE9", kQKStringEncodingASCII, u"\u00E9"},
        {"empty with any code", "", 2, u""},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        QKStringRef s = nullptr;
        ASSERT_TRUE(QKStringCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), c.encoding, false, s));
        EXPECT_EQ(c.units, UnitsOf(s));
        QKValueRelease(s);
    }
    // The same code 2 that is accepted for empty input is refused once there is a byte to decode.
    // The refusal is a plain false: s stays null and no error is left pending.
    for (QKStringEncoding unknown : {2u, 3u, 11u}) {
        QKStringRef s = nullptr;
        EXPECT_FALSE(QKStringCreateWithBytes("x", 1, unknown, false, s));
        EXPECT_EQ(nullptr, s);
    }
    EXPECT_FALSE(QKErrorIsPending());
}

struct EncodeCase {
    const char *name;
    // A function makes the string when its row runs, so each string is created and released inside
    // the loop and the table holds no references.
    QKStringRef (*make)();
    QKStringEncoding encoding;
    std::string hex;
};

TEST(StringStorage, EncodeBytes) {
    // A character the target encoding lacks becomes '?', byte 3F: U+00E9 in ASCII and U+4E2D in
    // native. The UTF-32 row expects the host order to be little-endian, AC 20 00 00.
    const EncodeCase cases[] = {
        {"native e acute as ascii", [] { return Native("\xE9"); }, kQKStringEncodingASCII, "3F"},
        {"native e acute as utf8", [] { return Native("\xE9"); }, kQKStringEncodingUTF8, "C3 A9"},
        {"unmapped as native", [] { return FromUnits(u"a\u4E2D"); }, kQKStringEncodingNative, "61 3F"},
        {"euro as utf16be", [] { return Native("\x80"); }, kQKStringEncodingUTF16BE, "20 AC"},
        {"euro as utf16le", [] { return Native("\x80"); }, kQKStringEncodingUTF16LE, "AC 20"},
        {"native 0x80 as utf32", [] { return Native("\x80"); }, kQKStringEncodingUTF32, "AC 20 00 00"},
        {"pair as utf32be", [] { return FromUnits(u"\U0001F600"); }, kQKStringEncodingUTF32BE, "00 01 F6 00"},
        {"han as utf8", [] { return FromUnits(u"\u4E2D"); }, kQKStringEncodingUTF8, "E4 B8 AD"},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        QKStringRef s = c.make();
        QKDataRef d = nullptr;
        ASSERT_TRUE(QKStringEncode(s, c.encoding, false, d));
        EXPECT_EQ(c.hex, Hex(QKDataGetBytePtr(d), QKDataGetByteCount(d)));
        // And back again where the encoding is lossless for the text.
        if (c.encoding >= kQKStringEncodingUTF8) {
            QKStringRef back = nullptr;
            ASSERT_TRUE(QKStringDecode(d, c.encoding, false, back));
            EXPECT_TRUE(QKStringIsEqualTo(s, back, kQKStringOptionExact));
            QKValueRelease(back);
        }
        QKValueRelease(d);
        QKValueRelease(s);
    }
    QKStringRef s = Native("x");
    QKDataRef d = nullptr;
    // Encodings that cannot be written make the call return false, and d is not released because
    // no data was produced.
    EXPECT_FALSE(QKStringEncode(s, kQKStringEncodingMacRoman, false, d));
    EXPECT_FALSE(QKStringEncode(s, 11, false, d));
    QKValueRelease(s);
}

// A high surrogate at the very end passes through as its own code point, but one followed by an
// ordinary unit fails the conversion. A low surrogate without a high one before it is let through.
TEST(StringStorage, UTF32OfBrokenPairsFailsExceptAtTheEnd) {
    QKStringRef ok = MutableWide(u"a\xD83D");
    uint32_t *cps = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(QKStringConvertToUTF32(ok, cps, n));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(0xD83Du, cps[1]);
    // The array has a zero after its n values, so cps[2] is readable although n is 2.
    EXPECT_EQ(0u, cps[2]);
    QKMemoryDeallocate(cps);
    QKValueRelease(ok);
    QKStringRef broken = MutableWide(u"\xD83Dz");
    EXPECT_FALSE(QKStringConvertToUTF32(broken, cps, n));
    // The failure is reported by the return value alone, so a caller that checks only for a
    // pending error would miss it.
    EXPECT_FALSE(QKErrorIsPending());
    QKValueRelease(broken);
    QKStringRef lone_low = MutableWide(u"\xDE00z");
    ASSERT_TRUE(QKStringConvertToUTF32(lone_low, cps, n));
    EXPECT_EQ(2u, n);
    QKMemoryDeallocate(cps);
    QKValueRelease(lone_low);
}

TEST(StringStorage, ConversionsToBuffersAreTerminated) {
    QKStringRef s = FromUnits(u"\u20ACa\u4E2D\u00E9");
    char *bytes = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(QKStringConvertToNative(s, bytes, n));
    // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ("\x80" "a?\xE9", std::string(bytes, n));
    EXPECT_EQ(0, bytes[n]);
    QKMemoryDeallocate(bytes);
    // ASCII replaces U+20AC and U+00E9 too, although both have native bytes; only 'a' survives.
    ASSERT_TRUE(QKStringConvertToASCII(s, bytes, n));
    EXPECT_EQ("?a??", std::string(bytes, n));
    QKMemoryDeallocate(bytes);
    // This form returns no length, so the caller depends on the terminator to find the end.
    ASSERT_TRUE(QKStringConvertToUTF8String(s, bytes));
    EXPECT_EQ("\xE2\x82\xAC" "a\xE4\xB8\xAD\xC3\xA9", std::string(bytes));
    QKMemoryDeallocate(bytes);
    char16_t *units = nullptr;
    ASSERT_TRUE(QKStringConvertToChars(s, units, n));
    EXPECT_EQ(Units(u"\u20ACa\u4E2D\u00E9"), Units(units, n));
    EXPECT_EQ(0, units[n]);
    QKMemoryDeallocate(units);
    ASSERT_TRUE(QKStringNormalizeAndConvertToCString(s, bytes));
    EXPECT_EQ("\x80" "a?\xE9", std::string(bytes));
    QKMemoryDeallocate(bytes);
    QKValueRelease(s);

    QKStringRef decomposed = FromUnits(u"e\u0301");
    // Composition comes before the conversion, so e and U+0301 become the single byte E9 and n is
    // 1.
    ASSERT_TRUE(QKStringNormalizeAndConvertToNative(decomposed, bytes, n));
    EXPECT_EQ("\xE9", std::string(bytes, n));
    QKMemoryDeallocate(bytes);
    QKValueRelease(decomposed);
}

TEST(StringStorage, ConsoleTextOfPlainLetters) {
    QKStringRef s = Native("abc");
    char *bytes = nullptr;
    uint32_t n = 0;
    // The conversion works from UTF-16 and leaves s in that form. Its text is unchanged, but
    // native pointers taken from s beforehand would no longer serve.
    ASSERT_TRUE(QKStringConvertToConsoleChars(s, bytes, n));
    EXPECT_EQ("abc", std::string(bytes, n));
    EXPECT_EQ(0, bytes[n]);
    EXPECT_FALSE(QKStringIsNative(s)); // widened in place
    QKMemoryDeallocate(bytes);
    QKValueRelease(s);
}

TEST(StringStorage, CreationFromOtherSources) {
    QKDataRef d = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("\x80\xFF", 2, d));
    QKStringRef latin = nullptr;
    // Latin-1 maps byte 0x80 to U+0080, not to U+20AC as the native codec does. U+0080 has no
    // native byte, so the string has to be UTF-16.
    ASSERT_TRUE(QKStringCreateWithDataAsLatin1(d, false, latin));
    EXPECT_FALSE(QKStringIsNative(latin));
    EXPECT_EQ(Units(u"\u0080\u00FF"), UnitsOf(latin));
    QKValueRelease(latin);
    QKValueRelease(d);

    char *small = nullptr;
    ASSERT_TRUE(QKMemoryAllocateCopy("abc", 3, small)); // no room for the terminator
    QKStringRef taken = nullptr;
    // The string takes the buffer over, so small is not freed here. Length and capacity are both
    // 3, so room for the terminator must be found before the C string can be read.
    ASSERT_TRUE(QKStringCreateWithNativeCharsBuffer(small, 3, 3, taken));
    EXPECT_EQ("abc", std::string(QKStringGetCString(taken)));
    QKValueRelease(taken);

    char *unused = nullptr;
    ASSERT_TRUE(QKMemoryAllocate(10, unused));
    // The buffer is handed over even when the length is 0. The result is the empty constant, which
    // has no use for it, so the call has to dispose of the buffer.
    ASSERT_TRUE(QKStringCreateWithNativeCharsBuffer(unused, 0, 10, taken));
    EXPECT_EQ(kQKEmptyString, taken);
    QKValueRelease(taken);

    const char16_t w[] = {u'h', 0x4E2D, 0};
    ASSERT_TRUE(QKStringCreateWithWString(w, taken));
    EXPECT_EQ(Units(u"h\u4E2D"), UnitsOf(taken));
    QKValueRelease(taken);
    // A null C string counts as empty text and not as a failure.
    ASSERT_TRUE(QKStringCreateWithCString(nullptr, taken));
    EXPECT_EQ(kQKEmptyString, taken);
    QKValueRelease(taken);
}

TEST(StringStorage, ConstantsAndMadeConstants) {
    struct Case {
        QKStringRef s;
        const char *text;
    } cases[] = {{kQKTrueString, "true"}, {kQKFalseString, "false"}, {kQKMixedString, "mixed"},
                 {kQKCommaString, ","},   {kQKNewlineString, "\n"},  {kQKTabString, "\t"},
                 {kQKEmptyString, ""}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.text, NativeOf(c.s));
        EXPECT_FALSE(QKStringIsMutable(c.s));
    }
    QKStringRef a = QKStringMakeConstant("a constant");
    QKStringRef b = QKStringMakeConstant("a constant");
    ASSERT_NE(nullptr, a);
    // Making a constant twice from equal text gives the same object, so such constants can be
    // compared by pointer.
    EXPECT_EQ(a, b);
    int32_t references = a->references;
    QKStringRef probe = Native("a constant"), u = nullptr;
    // Interning consumes probe and returns the existing constant with the same text, so u is a,
    // not the string just made.
    ASSERT_TRUE(QKValueInternAndRelease(probe, u));
    EXPECT_EQ(a, u);
    QKValueRelease(u);
    // Interning followed by a release must leave the constant's reference count where it was, or
    // repeated lookups would make it drift.
    EXPECT_EQ(references, a->references);
}

} // namespace
