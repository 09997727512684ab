// Converting positions between code units and the units that script text is indexed in:
// code points, graphemes, words and sentences.
//
// Native text and UTF-16 text known to hold no surrogate pairs and no combining marks
// (bits 3 and 5) map code points and graphemes to code units without any walk; the first
// whole-text walk records those facts (bit 4) in the record that holds the characters.
#include "foundation/string.h"

#include "foundation/locale.h"
#include "foundation/string_internal.h"

#include <unicode/uchar.h>

// True when one unit is one code point and one grapheme. Both flags are asked for even when only
// code points matter, so text with combining marks but no pairs is still walked.
static bool QKStringRecordHasSimpleUnits(QKStringRef s) {
    constexpr uint32_t simple = kQKStringFlagNoSurrogates | kQKStringFlagNoCombining;
    return !QKStringRecordIsUnicode(s) || (s->flags & simple) == simple;
}

// Later calls take these flags as true of the whole text, so call this only after a walk that saw
// all of it; a walk that stopped early could miss a pair or a mark further on. It writes to the
// record even though the mapping calls otherwise only read.
static void QKStringRecordFacts(QKStringRef s, bool pairs, bool combining) {
    s->flags |= kQKStringFlagScanned;
    if (pairs)
        s->flags &= ~kQKStringFlagNoSurrogates;
    else
        s->flags |= kQKStringFlagNoSurrogates;
    if (combining)
        s->flags &= ~kQKStringFlagNoCombining;
    else
        s->flags |= kQKStringFlagNoCombining;
}

// The width in units of the code point at a position of UTF-16 text, and the code point.
static uint32_t QKCodepointAt(const char16_t *u, uint32_t length, uint32_t position, uint32_t &r_codepoint) {
    uint32_t c = u[position];
    // Both halves must be present and in order. D83D DE00 reads as U+1F600 with width 2, while a
    // lone half, or a lead at the very end, is passed on as a code point of width 1. The position
    // must be below the length.
    if (c >= 0xD800 && c <= 0xDBFF && position + 1 < length && u[position + 1] >= 0xDC00 && u[position + 1] <= 0xDFFF) {
        r_codepoint = QKUnicodeSurrogatesToCodepoint(u[position], u[position + 1]);
        return 2;
    }
    r_codepoint = c;
    return 1;
}

// Turns a range of code points into a range of units. Take the four units a, D83D, DE00, b: code
// point 1, count 1 adds the width of "a" to the start and the pair's 2 to the count, giving {1,2}.
// A start past the end gives an empty range at the length.
bool QKStringMapCodepointIndices(QKStringRef string, uint32_t start, uint32_t count, QKStringRange &r_range) {
    QKStringRef s = QKStringFollow(string);
    if (QKStringRecordHasSimpleUnits(s)) {
        r_range = QKStringClampRange(s, start, count);
        return true;
    }
    const char16_t *u = s->chars;
    uint32_t length = s->length;
    // Until the text has been scanned the walk goes on past the requested range to the end,
    // because the facts can be recorded only from the whole text. Later walks stop at the range's
    // end.
    bool full = (s->flags & kQKStringFlagScanned) == 0;
    // Kept in 64 bits so that a very large count, meaning "to the end", doesn't wrap to a small
    // number.
    uint64_t end = uint64_t(start) + count;
    uint32_t result_start = 0, result_count = 0;
    bool pairs = false, combining = false;
    uint64_t k = 0;
    for (uint32_t position = 0; position < length; k++) {
        if (!full && k >= end)
            break;
        uint32_t c = 0;
        uint32_t width = QKCodepointAt(u, length, position, c);
        pairs = pairs || width == 2;
        // The ICU lookup is needed only for the facts, so it is skipped on a walk that won't
        // record them and after the first mark found.
        if (full && !combining)
            combining = u_getCombiningClass(static_cast<UChar32>(c)) != 0;
        if (k < start)
            result_start += width;
        else if (k < end)
            result_count += width;
        position += width;
    }
    if (full)
        QKStringRecordFacts(s, pairs, combining);
    r_range = QKStringRange{result_start, result_count};
    return true;
}

// Turns a range of units into a range of code points by counting those that start before and
// inside it. On the walk, a range that reaches past the text is refused.
bool QKStringUnmapCodepointIndices(QKStringRef string, uint32_t start, uint32_t count, QKStringRange &r_range) {
    QKStringRef s = QKStringFollow(string);
    if (QKStringRecordHasSimpleUnits(s)) {
        r_range = QKStringClampRange(s, start, count);
        return true;
    }
    uint32_t length = s->length;
    uint64_t end = uint64_t(start) + count;
    if (end > length)
        return false;
    const char16_t *u = s->chars;
    uint32_t result_start = 0, result_count = 0;
    bool pairs = false, combining = false;
    uint32_t position = 0;
    // A pair counts by where it starts. In a, D83D, DE00, b the range {2,2} begins inside the
    // pair: "a" and the pair count as before and only "b" as inside, giving {2,1}. A range that
    // ends inside a pair counts it as inside.
    while (position < end) {
        uint32_t c = 0;
        uint32_t width = QKCodepointAt(u, length, position, c);
        pairs = pairs || width == 2;
        // Whether the walk will reach the end isn't known yet, so marks are looked for from the
        // first code point on.
        if (!combining)
            combining = u_getCombiningClass(static_cast<UChar32>(c)) != 0;
        if (position < start)
            result_start++;
        else
            result_count++;
        position += width;
    }
    // Only a range that ended at the end of the text has shown all of it.
    if (position >= length)
        QKStringRecordFacts(s, pairs, combining);
    r_range = QKStringRange{result_start, result_count};
    return true;
}

// Moves the iterator start boundaries on from the beginning, then count more from there; the two
// stops are the range's ends. For the sentences of "Hi. Yo.", start 1 and count 1 stop at 4 and 7
// and give {4,3}.
bool QKStringMapBoundaryIndices(QKStringRef string, uint32_t kind, QKLocaleRef locale, uint32_t start,
                                uint32_t count, QKStringRange &r_range) {
    QKBreakIteratorRef iterator = nullptr;
    if (!QKLocaleBreakIteratorCreate(locale, kind, iterator))
        return false;
    if (!QKBreakIteratorSetText(iterator, string)) {
        QKBreakIteratorDestroy(iterator);
        return false;
    }
    uint32_t length = QKStringGetLength(string);
    // ICU counts in signed 32 bits; a larger count reaches past every boundary anyway.
    int32_t b = QKBreakIteratorAdvance(iterator, start > INT32_MAX ? INT32_MAX : static_cast<int32_t>(start));
    // Fewer than start elements: the result is the empty range at the end. Running out during the
    // second move instead cuts the range at the length.
    if (b == kQKBreakIteratorDone) {
        r_range = QKStringRange{length, 0};
    } else {
        int32_t e = QKBreakIteratorAdvance(iterator, count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count));
        uint32_t end = e == kQKBreakIteratorDone ? length : static_cast<uint32_t>(e);
        r_range = QKStringRange{static_cast<uint32_t>(b), end - static_cast<uint32_t>(b)};
    }
    QKBreakIteratorDestroy(iterator);
    return true;
}

bool QKStringUnmapBoundaryIndices(QKStringRef string, uint32_t kind, QKLocaleRef locale, uint32_t start,
                                  uint32_t count, QKStringRange &r_range) {
    uint32_t length = QKStringGetLength(string);
    uint64_t end = uint64_t(start) + count;
    if (end > length)
        return false;
    QKBreakIteratorRef iterator = nullptr;
    if (!QKLocaleBreakIteratorCreate(locale, kind, iterator))
        return false;
    if (!QKBreakIteratorSetText(iterator, string)) {
        QKBreakIteratorDestroy(iterator);
        return false;
    }
    // Boundaries are walked in order rather than tested offset by offset.
    uint32_t before = 0, inside = 0;
    // Each boundary below end is where an element starts, and 0 is the first. In "Hi. Yo." the
    // range {4,3} has 0 before it and 4 inside, giving {1,1}. An element that starts before the
    // range and reaches into it counts as before.
    for (int32_t b = 0; b != kQKBreakIteratorDone && static_cast<uint32_t>(b) < end; b = QKBreakIteratorNext(iterator)) {
        uint32_t offset = static_cast<uint32_t>(b);
        if (offset >= length)
            break;
        if (offset < start)
            before++;
        else
            inside++;
    }
    QKBreakIteratorDestroy(iterator);
    r_range = QKStringRange{before, inside};
    return true;
}

bool QKStringMapSentenceIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                QKStringRange &r_range) {
    return QKStringMapBoundaryIndices(string, kQKBreakIteratorTypeSentence, locale, start, count, r_range);
}

bool QKStringUnmapSentenceIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                  QKStringRange &r_range) {
    return QKStringUnmapBoundaryIndices(string, kQKBreakIteratorTypeSentence, locale, start, count, r_range);
}

// Records the facts with a whole-text walk when they are not known yet.
static void QKStringScan(QKStringRef string) {
    QKStringRef s = QKStringFollow(string);
    if (QKStringRecordIsUnicode(s) && (s->flags & kQKStringFlagScanned) == 0) {
        // The range is thrown away; the call is made for the flags it leaves in the record. It
        // walks the text to the end because the scanned flag is clear.
        QKStringRange ignored{};
        QKStringMapCodepointIndices(s, 0, s->length, ignored);
    }
}

bool QKStringMapGraphemeIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                QKStringRange &r_range) {
    // The scan comes first because a record not yet scanned may lack the simple flags even though
    // its text is simple, and would then pay for a break iterator. The locale matters only when
    // the iterator is used.
    QKStringScan(string);
    QKStringRef s = QKStringFollow(string);
    if (!QKStringRecordHasSimpleUnits(s))
        return QKStringMapBoundaryIndices(string, kQKBreakIteratorTypeCharacter, locale, start, count, r_range);
    r_range = QKStringClampRange(s, start, count);
    return true;
}

bool QKStringUnmapGraphemeIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                                  QKStringRange &r_range) {
    // As in the mapping, the facts must be known before the test below. Simple text has its range
    // clamped, while the iterator path refuses one that passes the end.
    QKStringScan(string);
    QKStringRef s = QKStringFollow(string);
    if (!QKStringRecordHasSimpleUnits(s))
        return QKStringUnmapBoundaryIndices(string, kQKBreakIteratorTypeCharacter, locale, start, count, r_range);
    r_range = QKStringClampRange(s, start, count);
    return true;
}

// Graphemes are those of the engine's "en_US" locale.
static QKLocaleRef QKStringBasicLocale() { return QKLocaleGetBasic(); }

bool QKStringMapIndices(QKStringRef string, QKCharUnit unit, uint32_t start, uint32_t count,
                        QKStringRange &r_range) {
    switch (unit) {
    // Code units are the target already, so the range is passed through without being checked
    // against the length.
    case kQKCharUnitCodeunit:
        r_range = QKStringRange{start, count};
        return true;
    case kQKCharUnitCodepoint:
        return QKStringMapCodepointIndices(string, start, count, r_range);
    case kQKCharUnitGrapheme:
        return QKStringMapGraphemeIndices(string, QKStringBasicLocale(), start, count, r_range);
    // Words and sentences are not handled here but have functions of their own; r_range is left
    // untouched.
    default:
        return false;
    }
}

bool QKStringUnmapIndices(QKStringRef string, QKCharUnit unit, uint32_t start, uint32_t count,
                          QKStringRange &r_range) {
    switch (unit) {
    case kQKCharUnitCodeunit:
        r_range = QKStringRange{start, count};
        return true;
    case kQKCharUnitCodepoint:
        return QKStringUnmapCodepointIndices(string, start, count, r_range);
    case kQKCharUnitGrapheme:
        return QKStringUnmapGraphemeIndices(string, QKStringBasicLocale(), start, count, r_range);
    default:
        return false;
    }
}

// Gives one range from the start of word number first, counted from 0, to the end of the last word
// taken, with whatever lies between them. If the first two words are {0,3} and {5,3}, a count of 2
// gives {0,8}. A count of 0 takes all the words that remain.
bool QKStringFindWordRange(QKStringRef string, QKLocaleRef locale, uint32_t first, uint32_t count,
                           QKStringRange &r_range) {
    QKBreakIteratorRef iterator = nullptr;
    if (!QKLocaleBreakIteratorCreate(locale, kQKBreakIteratorTypeWord, iterator))
        return false;
    if (!QKBreakIteratorSetText(iterator, string)) {
        QKBreakIteratorDestroy(iterator);
        return false;
    }
    uint32_t length = QKStringGetLength(string);
    QKStringRange word{0, 0};
    bool found = true;
    // Reads first + 1 words. The counter has 64 bits because a 32-bit one could never pass a first
    // of UINT32_MAX.
    for (uint64_t i = 0; found && i <= first; i++)
        found = QKBreakIteratorNextWordRange(string, iterator, word);
    if (!found) {
        r_range = QKStringRange{length, 0};
    } else {
        uint32_t begin = word.start;
        // Starts at 1 because the first word is already held. Running out of words isn't a
        // failure: the range ends with the last one read.
        for (uint32_t taken = 1; count == 0 || taken < count; taken++) {
            // Read into a copy, so that a failed read can't disturb the last good word.
            QKStringRange next = word;
            if (!QKBreakIteratorNextWordRange(string, iterator, next))
                break;
            word = next;
        }
        r_range = QKStringRange{begin, word.start + word.count - begin};
    }
    QKBreakIteratorDestroy(iterator);
    return true;
}

// Counts words by where they end, unlike the boundary version, which goes by where elements start.
// In "one two three" the range {5,2} lies within "two", which ends at 7: "one" is before and "two"
// inside, giving {1,1}.
bool QKStringUnmapWordIndices(QKStringRef string, QKLocaleRef locale, uint32_t start, uint32_t count,
                              QKStringRange &r_range) {
    uint32_t length = QKStringGetLength(string);
    uint64_t end = uint64_t(start) + count;
    if (end > length)
        return false;
    QKBreakIteratorRef iterator = nullptr;
    if (!QKLocaleBreakIteratorCreate(locale, kQKBreakIteratorTypeWord, iterator))
        return false;
    if (!QKBreakIteratorSetText(iterator, string)) {
        QKBreakIteratorDestroy(iterator);
        return false;
    }
    const char16_t *u = QKStringGetCharPtr(string); // UTF-16 now: the iterator widened it
    uint32_t before = 0, inside = 0;
    int32_t previous = 0;
    for (int32_t b = QKBreakIteratorNext(iterator); b != kQKBreakIteratorDone && u != nullptr;
         previous = b, b = QKBreakIteratorNext(iterator)) {
        uint32_t segment_end = static_cast<uint32_t>(b);
        // A word that ends after the range isn't counted: {5,1} in the same text ends at 6, stops
        // at "two" and gives {1,0}.
        if (segment_end > end)
            break;
        bool word = false;
        // The iterator also returns the spaces and punctuation between words, so a segment counts
        // only if it holds a letter or digit. The first one found settles it.
        for (uint32_t i = static_cast<uint32_t>(previous); i < segment_end && !word;) {
            uint32_t c = 0;
            i += QKCodepointAt(u, length, i, c);
            word = QKUnicodeIsLetterOrDigit(c);
        }
        // The loop head still moves previous on after this, so the next segment starts where the
        // skipped one ended.
        if (!word)
            continue;
        if (segment_end <= start)
            before++;
        else
            inside++;
    }
    QKBreakIteratorDestroy(iterator);
    r_range = QKStringRange{before, inside};
    return true;
}
