// Substring comparison, prefix and suffix tests, searching, counting and wildcard matching.
//
// Two native texts are handled over bytes (through the native lower-case table for options
// 2 and 3). When UTF-16 text takes part, a native text first asks whether the UTF-16 text
// can match native text at all (QKStringCannotMatchNative); otherwise the filtered
// operations of the Unicode comparison layer decide. An empty needle is never found.
#include "foundation/string.h"

#include "foundation/bidi.h"
#include "foundation/string_internal.h"
#include "foundation/unicode_compare.h"

#include <cstring>

namespace {
// A run of a record's characters.
struct QKRun {
    // Points into the record's buffer: bytes when native, UTF-16 units otherwise. The run holds no
    // reference, so it is valid only while the record lives and keeps that buffer.
    const void *chars;
    // In units of the run's own form, so one character beyond the 16-bit range counts as 2 in
    // UTF-16.
    uint32_t count;
    bool native;
};

// Picks the buffer pointer by the record's flag, so start is scaled to the unit: a start of 3
// skips 3 bytes of native text but 6 bytes of UTF-16. Nothing is checked here; the range must
// already lie within the record.
QKRun QKRunOf(QKStringRef s, uint32_t start, uint32_t count) {
    bool native = !QKStringRecordIsUnicode(s);
    const void *chars = native ? static_cast<const void *>(s->native + start)
                               : static_cast<const void *>(s->chars + start);
    return QKRun{chars, count, native};
}

QKRun QKRunOf(QKStringRef s) { return QKRunOf(s, 0, s->length); }

// Only these two options go through the lower-case table; under any other, native bytes are
// compared as they stand.
bool QKFolds(QKStringOptions options) {
    return options == kQKStringOptionCaseless || options == kQKStringOptionFolded;
}

// Answers how many leading bytes the two texts share. Callers compare that with the length of the
// sought text to learn whether all of it was met.
uint32_t QKPrefix(const char *a, uint32_t an, const char *b, uint32_t bn, QKStringOptions options) {
    return QKFolds(options) ? QKNativeCharsCommonPrefixCaseless(a, an, b, bn) : QKNativeCharsCommonPrefix(a, an, b, bn);
}

uint32_t QKSuffix(const char *a, uint32_t an, const char *b, uint32_t bn, QKStringOptions options) {
    return QKFolds(options) ? QKNativeCharsCommonSuffixCaseless(a, an, b, bn) : QKNativeCharsCommonSuffix(a, an, b, bn);
}

bool QKNativeBytesEqual(const char *a, uint32_t an, const char *b, uint32_t bn, QKStringOptions options) {
    return QKFolds(options) ? QKNativeCharsEqualCaseless(a, an, b, bn) : QKNativeCharsEqual(a, an, b, bn);
}

// A native text against UTF-16 text that can never match it.
bool QKNativeMeetsUnmatchable(QKStringRef s, QKStringRef other, QKStringOptions options) {
    // The question makes sense one way only: s must be native and other is the text that may hold
    // characters without a native match. True settles the matter without a comparison, while false
    // proves nothing and the comparison must still run.
    return !QKStringRecordIsUnicode(s) && QKStringCannotMatchNative(other, options);
}

// Null is tested before the record is followed, so the searches that ask this first treat a null
// needle like an empty one.
bool QKIsEmptyNeedle(QKStringRef needle) { return needle == nullptr || QKStringFollow(needle)->length == 0; }
} // namespace

// Answers the first index at which the whole needle lies between from and end, counted from text
// and not from from. Not found is reported as end, which no hit can equal, since a hit is at end -
// n at the latest.
uint32_t QKNativeCharsFind(const char *text, uint32_t from, uint32_t end, const char *needle, uint32_t n,
                           bool caseless) {
    // end < n must be tested before end - n is formed: with end 2 and n 3 the unsigned difference
    // would wrap to 4294967295 and the search would leave the text.
    if (n == 0 || end < n || from > end - n)
        return end;
    uint32_t last = end - n; // the last start at which the needle fits
    if (!caseless) {
        for (uint32_t i = from; i <= last;) {
            // memchr jumps to the next byte equal to the needle's first, looking only at starts
            // where the needle still fits. With end 10 and n 3, last is 7, so from i = 4 it scans
            // the 4 bytes at 4 to 7.
            const void *hit = std::memchr(text + i, needle[0], last - i + 1);
            if (hit == nullptr)
                return end;
            i = static_cast<uint32_t>(static_cast<const char *>(hit) - text);
            // The first byte is known to match, so only the rest is compared. As i is at most
            // last, that stays before end.
            if (n == 1 || std::memcmp(text + i + 1, needle + 1, n - 1) == 0)
                return i;
            i++;
        }
        return end;
    }
    // The needle's first byte is folded once, and comparing it with each folded text byte spares
    // most positions the call that compares the whole needle.
    uint8_t first = kQKNativeLowercaseTable[static_cast<uint8_t>(needle[0])];
    for (uint32_t i = from; i <= last; i++)
        if (kQKNativeLowercaseTable[static_cast<uint8_t>(text[i])] == first &&
            QKNativeCharsCommonPrefixCaseless(text + i, n, needle, n) == n)
            return i;
    return end;
}

// ---------------------------------------------------------------------------------------
// Substring equality.

bool QKStringSubstringIsEqualTo(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                                QKStringOptions options) {
    // Flags, length and buffer are read from the record QKStringFollow answers, so it has to be
    // called before any of them is used.
    QKStringRef s = QKStringFollow(string), o = QKStringFollow(other);
    // Cuts the range to the text: for 5 units, a start of 3 and a count of 10 leave the 2 units
    // from 3 on.
    QKStringRange r = QKStringClampRange(s, start, count);
    if (!QKStringRecordIsUnicode(s) && !QKStringRecordIsUnicode(o))
        return QKNativeBytesEqual(s->native + r.start, r.count, o->native, o->length, options);
    if (QKNativeMeetsUnmatchable(s, o, options))
        return false;
    QKRun a = QKRunOf(s, r.start, r.count), b = QKRunOf(o);
    // No comparison of lengths stands in front of this, because some options can find texts of
    // different lengths equal, such as an accented letter written as one unit or as two.
    return QKUnicodeCompare(a.chars, a.count, a.native, b.chars, b.count, b.native, options) == 0;
}

bool QKStringSubstringIsEqualToSubstring(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                                         uint32_t other_start, uint32_t other_count, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string), o = QKStringFollow(other);
    QKStringRange r = QKStringClampRange(s, start, count);
    QKStringRange q = QKStringClampRange(o, other_start, other_count);
    if (!QKStringRecordIsUnicode(s) && !QKStringRecordIsUnicode(o))
        return QKNativeBytesEqual(s->native + r.start, r.count, o->native + q.start, q.count, options);
    // QKNativeMeetsUnmatchable is not asked here. It judges the whole of other, while only a part
    // takes part: a text with one foreign letter can't match native text, yet its range "abc" can.
    QKRun a = QKRunOf(s, r.start, r.count), b = QKRunOf(o, q.start, q.count);
    return QKUnicodeCompare(a.chars, a.count, a.native, b.chars, b.count, b.native, options) == 0;
}

// ---------------------------------------------------------------------------------------
// Prefix and suffix.

// Whether the run b begins (backwards: ends) the run a; r_matched: the units of a it took.
static bool QKRunHasAffix(const QKRun &a, const QKRun &b, QKStringOptions options, bool backwards,
                          uint32_t &r_matched) {
    if (a.native && b.native) {
        const char *x = static_cast<const char *>(a.chars), *y = static_cast<const char *>(b.chars);
        // The affix is there when the shared count reaches all of b. For "abd" against "abc" the
        // prefix count is 2 of 3, so the answer is false although r_matched holds 2; it means
        // something only after true.
        uint32_t n = backwards ? QKSuffix(x, a.count, y, b.count, options) : QKPrefix(x, a.count, y, b.count, options);
        r_matched = n;
        return n == b.count;
    }
    // The two counts can differ. If a has an accented letter as one unit and b has it as letter
    // plus mark, a match gives length 1 and other_length 2. The test below needs b's count, the
    // caller a's.
    uint32_t length = 0, other_length = 0;
    bool ok = backwards ? QKUnicodeSharedSuffix(a.chars, a.count, a.native, b.chars, b.count, b.native, options,
                                                length, other_length)
                        : QKUnicodeSharedPrefix(a.chars, a.count, a.native, b.chars, b.count, b.native, options,
                                                length, other_length);
    if (!ok)
        return false;
    r_matched = length;
    return other_length == b.count;
}

// The same for a (clamped) range of a record and the whole of another.
static bool QKStringRecordHasAffix(QKStringRef s, QKStringRange r, QKStringRef p, QKStringOptions options,
                                   bool backwards, uint32_t &r_matched) {
    QKRun a = QKRunOf(s, r.start, r.count), b = QKRunOf(p);
    // Two native texts skip the question and go straight to the byte comparison. When the answer
    // is false here, r_matched has not been written.
    if (!(a.native && b.native) && QKNativeMeetsUnmatchable(s, p, options))
        return false;
    return QKRunHasAffix(a, b, options, backwards, r_matched);
}

bool QKStringBeginsWith(QKStringRef string, QKStringRef other, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    // The matched length is required by the shared helper and dropped here.
    uint32_t matched;
    return QKStringRecordHasAffix(s, QKStringRange{0, s->length}, QKStringFollow(other), options, false, matched);
}

bool QKStringEndsWith(QKStringRef string, QKStringRef other, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    uint32_t matched;
    return QKStringRecordHasAffix(s, QKStringRange{0, s->length}, QKStringFollow(other), options, true, matched);
}

bool QKStringBeginsWithCString(QKStringRef string, const char *cstring, QKStringOptions options) {
    // A null C string counts as a text of length 0, so strlen never sees the null.
    uint32_t n = cstring != nullptr ? static_cast<uint32_t>(std::strlen(cstring)) : 0;
    uint32_t matched;
    // The bytes are taken as native text and go directly to the run test: QKNativeMeetsUnmatchable
    // asks a record, and a C string has none.
    return QKRunHasAffix(QKRunOf(QKStringFollow(string)), QKRun{cstring, n, true}, options, false, matched);
}

bool QKStringEndsWithCString(QKStringRef string, const char *cstring, QKStringOptions options) {
    uint32_t n = cstring != nullptr ? static_cast<uint32_t>(std::strlen(cstring)) : 0;
    uint32_t matched;
    return QKRunHasAffix(QKRunOf(QKStringFollow(string)), QKRun{cstring, n, true}, options, true, matched);
}

bool QKStringSubstringBeginsWith(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                                 QKStringOptions options, uint32_t &r_matched) {
    QKStringRef s = QKStringFollow(string);
    // r_matched tells the caller how many units of string the prefix took, which may differ from
    // the length of other and is what has to be skipped to get past it.
    return QKStringRecordHasAffix(s, QKStringClampRange(s, start, count), QKStringFollow(other), options, false,
                                  r_matched);
}

bool QKStringSubstringEndsWith(QKStringRef string, uint32_t start, uint32_t count, QKStringRef other,
                               QKStringOptions options, uint32_t &r_matched) {
    QKStringRef s = QKStringFollow(string);
    // The suffix must end where the clamped range ends, not where the string does: in "abcdef"
    // with start 1 and count 3, "cd" is a suffix and "ef" is not.
    return QKStringRecordHasAffix(s, QKStringClampRange(s, start, count), QKStringFollow(other), options, true,
                                  r_matched);
}

// ---------------------------------------------------------------------------------------
// Containment and first index.

// The first occurrence of the needle within [start, start + count) of the record, with the
// units it matched. The range is clamped already.
static bool QKStringRecordFind(QKStringRef s, uint32_t start, uint32_t count, QKStringRef n, QKStringOptions options,
                               QKStringRange &r_found) {
    if (n->length == 0 || count == 0)
        return false;
    if (!QKStringRecordIsUnicode(s) && !QKStringRecordIsUnicode(n)) {
        uint32_t end = start + count;
        // Native searching runs over the whole buffer with absolute bounds, so the index needs no
        // correction and end stands for not found.
        uint32_t i = QKNativeCharsFind(s->native, start, end, n->native, n->length, QKFolds(options));
        if (i == end)
            return false;
        r_found = QKStringRange{i, n->length};
        return true;
    }
    // Asked once before the search, so a needle that no native text can match costs no scan.
    if (QKNativeMeetsUnmatchable(s, n, options))
        return false;
    QKRun a = QKRunOf(s, start, count), b = QKRunOf(n);
    QKStringRange found{};
    if (!QKUnicodeFind(a.chars, a.count, a.native, b.chars, b.count, b.native, options, found))
        return false;
    // The run began at start, so the position found is relative to it and is moved back. The count
    // is what the match took in the text, not the needle's length.
    r_found = QKStringRange{start + found.start, found.count};
    return true;
}

bool QKStringContains(QKStringRef string, QKStringRef needle, QKStringOptions options) {
    if (QKIsEmptyNeedle(needle))
        return false;
    QKStringRef s = QKStringFollow(string);
    QKStringRange found{};
    return QKStringRecordFind(s, 0, s->length, QKStringFollow(needle), options, found);
}

bool QKStringSubstringContains(QKStringRef string, uint32_t start, uint32_t count, QKStringRef needle,
                               QKStringOptions options) {
    if (QKIsEmptyNeedle(needle))
        return false;
    QKStringRef s = QKStringFollow(string);
    QKStringRange r = QKStringClampRange(s, start, count);
    QKStringRange found{};
    // The needle must lie wholly within the range: in "abcdef", the range of 3 units from 0 does
    // not contain "cd".
    return QKStringRecordFind(s, r.start, r.count, QKStringFollow(needle), options, found);
}

bool QKStringFirstIndexOf(QKStringRef string, QKStringRef needle, uint32_t from, QKStringOptions options,
                          uint32_t &r_index) {
    QKStringRef s = QKStringFollow(string);
    // from is checked before s->length - from is formed, which would wrap for a from past the end.
    // A from equal to the length leaves an empty range, where nothing is found.
    if (from > s->length || QKIsEmptyNeedle(needle))
        return false;
    QKStringRange found{};
    if (!QKStringRecordFind(s, from, s->length - from, QKStringFollow(needle), options, found))
        return false;
    // Counted from the start of the string, not from from: "b" in "abcb" sought from 2 gives 3.
    r_index = found.start;
    return true;
}

bool QKStringFirstIndexOfStringInRange(QKStringRef string, uint32_t start, uint32_t count, QKStringRef needle,
                                       QKStringOptions options, QKStringRange *r_range) {
    if (QKIsEmptyNeedle(needle))
        return false;
    QKStringRef s = QKStringFollow(string), n = QKStringFollow(needle);
    QKStringRange r = QKStringClampRange(s, start, count);
    // A one-unit needle below the letter A has no case and no marks to compose with a
    // following character in the needle: it is sought exactly.
    if (n->length == 1 && (QKStringRecordIsUnicode(n) ? n->chars[0] : QKNativeCharToUnicode(n->native[0])) < 0x41)
        options = kQKStringOptionExact;
    QKStringRange found{};
    if (!QKStringRecordFind(s, r.start, r.count, n, options, found))
        return false;
    // The caller may pass null when only the answer matters.
    if (r_range != nullptr)
        *r_range = found;
    return true;
}

bool QKStringFirstIndexOfNativeInRange(QKStringRef string, QKStringRef needle, uint32_t start, uint32_t count,
                                       QKStringOptions options, QKStringRange *r_range) {
    QKStringRef s = QKStringFollow(string), n = QKStringFollow(needle);
    QKStringRange r = QKStringClampRange(s, start, count);
    // Works for two native texts only. With UTF-16 text on either side the answer is false even if
    // the needle is there, so false means absent only when the caller knows both are native.
    if (n->length == 0 || QKStringRecordIsUnicode(s) || QKStringRecordIsUnicode(n))
        return false;
    uint32_t end = r.start + r.count;
    uint32_t i = QKNativeCharsFind(s->native, r.start, end, n->native, n->length, QKFolds(options));
    if (i == end)
        return false;
    if (r_range != nullptr)
        *r_range = QKStringRange{i, n->length};
    return true;
}

// ---------------------------------------------------------------------------------------
// Last index.

bool QKStringLastIndexOf(QKStringRef string, QKStringRef needle, uint32_t before, QKStringOptions options,
                         uint32_t &r_index) {
    if (QKIsEmptyNeedle(needle))
        return false;
    QKStringRef s = QKStringFollow(string), p = QKStringFollow(needle);
    // A before past the end means the whole text, so UINT32_MAX serves to search from the end.
    uint32_t n = before < s->length ? before : s->length;
    if (!QKStringRecordIsUnicode(s) && !QKStringRecordIsUnicode(p)) {
        for (uint32_t i = n; i-- > 0;) {
            if (QKPrefix(s->native + i, s->length - i, p->native, p->length, options) == p->length) {
                r_index = i;
                return true;
            }
        }
        return false;
    }
    if (QKNativeMeetsUnmatchable(s, p, options))
        return false;
    QKRun a = QKRunOf(s, 0, n), b = QKRunOf(p);
    return QKUnicodeLastIndexOf(a.chars, a.count, a.native, b.chars, b.count, b.native, options, r_index);
}

// ---------------------------------------------------------------------------------------
// Character search.

bool QKStringFirstIndexOfCharInRange(QKStringRef string, char16_t unit, uint32_t start, uint32_t count,
                                     QKStringOptions options, uint32_t &r_index) {
    QKStringRef s = QKStringFollow(string);
    QKStringRange r = QKStringClampRange(s, start, count);
    if (QKStringRecordIsUnicode(s)) {
        // The offset is counted from the start of the range and gets r.start added, while the
        // native branch below searches with absolute bounds.
        uint32_t offset = 0;
        if (!QKUnicodeFirstIndexOfChar(s->chars + r.start, r.count, unit, options, offset))
            return false;
        r_index = r.start + offset;
        return true;
    }
    char byte = 0;
    // A unit without a native byte is reported as not found, and the text is not scanned.
    if (!QKUnicodeCharToNative(unit, byte))
        return false;
    uint32_t end = r.start + r.count;
    // The byte acts as a needle of length 1, so the substring finder also does the case folding.
    uint32_t i = QKNativeCharsFind(s->native, r.start, end, &byte, 1, QKFolds(options));
    if (i == end)
        return false;
    r_index = i;
    return true;
}

bool QKStringFirstIndexOfChar(QKStringRef string, char16_t unit, uint32_t from, QKStringOptions options,
                              uint32_t &r_index) {
    // The largest count asks for everything from from on; clamping cuts it to the end of the text.
    return QKStringFirstIndexOfCharInRange(string, unit, from, UINT32_MAX, options, r_index);
}

bool QKStringLastIndexOfChar(QKStringRef string, char16_t unit, uint32_t before, QKStringOptions options,
                             uint32_t &r_index) {
    QKStringRef s = QKStringFollow(string);
    // before itself is excluded: the search begins at the unit in front of it, or at the last unit
    // when before lies past the end.
    uint32_t n = before < s->length ? before : s->length;
    if (QKStringRecordIsUnicode(s))
        return QKUnicodeLastIndexOfChar(s->chars, n, unit, options, r_index);
    char byte = 0;
    if (!QKUnicodeCharToNative(unit, byte))
        return false;
    bool fold = QKFolds(options);
    // The sought byte is folded once here, so the loop folds only the text's bytes.
    uint8_t sought = fold ? kQKNativeLowercaseTable[static_cast<uint8_t>(byte)] : static_cast<uint8_t>(byte);
    // The test decrements i after comparing it, so the body sees n - 1 down to 0. Counting down
    // with i >= 0 would never end, as i is unsigned, and n = 0 runs no turn.
    for (uint32_t i = n; i-- > 0;) {
        uint8_t c = static_cast<uint8_t>(s->native[i]);
        if ((fold ? kQKNativeLowercaseTable[c] : c) == sought) {
            r_index = i;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Counting.

uint32_t QKStringCountNativeInRange(QKStringRef string, uint32_t start, uint32_t count, const char *needle,
                                    uint32_t needle_length, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    // UTF-16 text answers 0 whatever the needle, so a caller has to look at the text's form first,
    // as QKStringCountInRangeOfString and QKStringCountCharInRange do.
    if (needle_length == 0 || QKStringRecordIsUnicode(s))
        return 0;
    QKStringRange r = QKStringClampRange(s, start, count);
    uint32_t end = r.start + r.count;
    uint32_t found = 0;
    for (uint32_t i = r.start;;) {
        i = QKNativeCharsFind(s->native, i, end, needle, needle_length, QKFolds(options));
        if (i == end)
            return found;
        found++;
        // Goes on after the whole hit, so hits never overlap: "aa" is counted twice in "aaaa" and
        // once in "aaa". A hit is at end - needle_length at the latest, so i can reach end but not
        // pass it, and the finder then answers end.
        i += needle_length;
    }
}

uint32_t QKStringCountInRange(QKStringRef string, uint32_t start, uint32_t count, const void *needle,
                              uint32_t needle_length, bool needle_native, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    if (needle_length == 0)
        return 0;
    QKStringRange r = QKStringClampRange(s, start, count);
    uint32_t end = r.start + r.count;
    // One UTF-16 unit that is no surrogate, sought exactly, is a unit comparison.
    if (options == kQKStringOptionExact && needle_length == 1 && QKStringRecordIsUnicode(s)) {
        // A native needle is widened to its UTF-16 unit, so both forms of needle can use the fast
        // loop.
        uint32_t unit = needle_native ? QKNativeCharToUnicode(*static_cast<const char *>(needle))
                                      : *static_cast<const char16_t *>(needle);
        // A surrogate is half of a character: 0xD83D as a bare unit would also equal the first
        // half of complete pairs. Such a needle goes to the general loop, where the comparison
        // layer decides.
        if (unit < 0xD800 || unit > 0xDFFF) {
            uint32_t found = 0;
            for (uint32_t i = r.start; i < end; i++)
                found += s->chars[i] == unit;
            return found;
        }
    }
    uint32_t found = 0;
    for (uint32_t i = r.start; i < end;) {
        // The run is formed anew from i to the end of the range, so a match can't reach beyond the
        // range. The needle is tried at every position, which makes this much slower than the two
        // special cases.
        QKRun a = QKRunOf(s, i, end - i);
        uint32_t length = 0, other_length = 0;
        if (QKUnicodeSharedPrefix(a.chars, a.count, a.native, needle, needle_length, needle_native, options, length,
                                  other_length) &&
            other_length == needle_length) {
            found++;
            // Steps by what the match took in the text, which can differ from the needle's length,
            // so hits do not overlap. If the match took no units, the step is 1; without that i
            // would stand still and the loop never end.
            i += length != 0 ? length : 1;
        } else {
            i++;
        }
    }
    return found;
}

uint32_t QKStringCountInRangeOfString(QKStringRef string, uint32_t start, uint32_t count, QKStringRef needle,
                                      QKStringOptions options) {
    if (QKIsEmptyNeedle(needle))
        return 0;
    QKStringRef s = QKStringFollow(string), n = QKStringFollow(needle);
    // Two native texts take the byte search, which skips quickly between candidates instead of
    // comparing at each position.
    if (!QKStringRecordIsUnicode(s) && !QKStringRecordIsUnicode(n))
        return QKStringCountNativeInRange(s, start, count, n->native, n->length, options);
    // One question here spares a fruitless comparison at every position of the range.
    if (QKNativeMeetsUnmatchable(s, n, options))
        return 0;
    QKRun b = QKRunOf(n);
    return QKStringCountInRange(s, start, count, b.chars, b.count, b.native, options);
}

uint32_t QKStringCountCharInRange(QKStringRef string, uint32_t start, uint32_t count, char16_t unit,
                                  QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    if (QKStringRecordIsUnicode(s))
        return QKStringCountInRange(s, start, count, &unit, 1, false, options);
    char byte = 0;
    // As in the character searches, a unit without a native byte is not looked for in native text,
    // and the count is 0.
    if (!QKUnicodeCharToNative(unit, byte))
        return 0;
    return QKStringCountNativeInRange(s, start, count, &byte, 1, options);
}

// ---------------------------------------------------------------------------------------
// Wildcards and direction.

bool QKStringMatchesWildcardInRange(QKStringRef string, uint32_t start, uint32_t count, QKStringRef pattern,
                                    QKStringOptions options) {
    QKStringRef s = QKStringFollow(string), p = QKStringFollow(pattern);
    // Clamped like every other range: a range past the end must not read past the text.
    QKStringRange r = QKStringClampRange(s, start, count);
    QKRun a = QKRunOf(s, r.start, r.count), b = QKRunOf(p);
    // Two native texts have no byte version here as they have in the searches: the two native
    // marks tell the Unicode layer how to read each run.
    return QKUnicodeWildcardMatch(a.chars, a.count, a.native, b.chars, b.count, b.native, options);
}

bool QKStringIsLeftToRight(QKStringRef string) {
    QKStringRef s = QKStringFollow(string);
    // Native text, and UTF-16 text marked as able to be native, is answered without looking at a
    // single character.
    if (!QKStringRecordIsUnicode(s) || (s->flags & kQKStringFlagCanBeNative) != 0)
        return true;
    // Only a result of 1 counts as right to left; every other result answers true.
    return QKStringResolveDirection(s, 0) != 1;
}
