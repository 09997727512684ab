// Text-chunk marking. A level is worked as (first, count): the 0-based index of the first
// chunk wanted and how many; marking answers start, end and add, the number of chunks
// missing in front of the first one, which a put pads with delimiters.
#include "script/text_chunks.h"

#include "foundation/unicode/unicode.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/tokenizer.h"
#include "script/text_chunk_iterator.h"
#include "util/random_sort.h"

#include <algorithm>
#include <cstdio>

// The one test for spaces between words, shared with the iterator, so that counting and marking
// split a text at the same units.
bool QKTextChunkIsSpace(char16_t unit) {
    return QKUnicodeIsWhitespace(unit);
}

static bool QKTextChunkIsData(QKValueRef text) {
    return QKValueGetTypeCode(text) == kQKValueTypeCodeData;
}

// The chunks a negative number or an ordinal counts from: bytes are the range's length.
static uint32_t QKTextChunkCountFor(QKExecutionContext &ctx, QKChunkType type, QKValueRef text, uint32_t range_start,
                                    uint32_t range_length) {
    // Data is measured in bytes whatever the type says, which also keeps it away from the string
    // cast below. A range of 10 starting at 4 in a 6-byte text counts 2; one that starts at or
    // past the end counts 0.
    if (type == kQKChunkTypeByte || QKTextChunkIsData(text)) {
        uint32_t length = QKTextChunkIsData(text) ? QKDataGetByteCount(static_cast<QKDataRef>(text))
                                                  : QKStringGetLength(static_cast<QKStringRef>(text));
        return range_start >= length ? 0 : std::min(range_length, length - range_start);
    }
    return QKTextChunkCount(ctx, type, static_cast<QKStringRef>(text), range_start, range_length);
}

// Turns 1-based, inclusive bounds into a 0-based first and a count. With x = 2 and y = 4, first is
// 1, last is 4 (exclusive) and count is 3. With x = -2 and y = -1 over 5 chunks, first is 3, last
// is 5 and count is 2.
void QKTextChunkResolveRange(QKExecutionContext &ctx, QKChunkType type, int32_t x, int32_t y, QKValueRef text,
                             uint32_t range_start, uint32_t range_length, uint32_t &r_first, uint32_t &r_count) {
    int64_t n = 0;
    // Counting can mean a scan of the whole range, so it is done just for a bound that is relative
    // to the end.
    if (x < 0 || y < 0)
        n = QKTextChunkCountFor(ctx, type, text, range_start, range_length);
    // The sums are 64-bit because a bound near the int32_t limits, or a large count, would
    // overflow in 32 bits.
    int64_t first = x < 0 ? int64_t(x) + n : int64_t(x) - 1;
    int64_t last = y < 0 ? int64_t(y) + 1 + n : int64_t(y);
    int64_t count = last - first;
    // Chunks asked for in front of the first one are dropped from the count. With x = -7 and y =
    // -1 over 5 chunks, first is -2 and count 7, which becomes first 0 and count 5. An x of 0
    // works the same way: 0 to 3 gives the same chunks as 1 to 3.
    if (first < 0) {
        count += first;
        first = 0;
    }
    r_first = uint32_t(first);
    // Bounds in reverse order give an empty range: x = 4 and y = 2 make the count -1, stored as 0.
    r_count = count < 0 ? 0 : uint32_t(std::min<int64_t>(count, UINT32_MAX));
}

// Picks the 0-based index an ordinal stands for. First to tenth follow from the enum's order
// without looking at the text, so they can point past its last chunk; the others need the number
// of chunks. Middle rounds up to the later chunk: both 4 and 5 chunks give index 2, the third.
void QKTextChunkMarkOrdinal(QKExecutionContext &ctx, QKChunkType type, int32_t ordinal, QKValueRef text,
                            uint32_t range_start, uint32_t range_length, uint32_t &r_first, bool &r_valid) {
    int64_t first;
    if (ordinal >= kQKChunkOrdinalFirst && ordinal <= kQKChunkOrdinalTenth) {
        first = ordinal - kQKChunkOrdinalFirst;
    } else if (ordinal == kQKChunkOrdinalLast || ordinal == kQKChunkOrdinalMiddle || ordinal == kQKChunkOrdinalAny) {
        int64_t n = QKTextChunkCountFor(ctx, type, text, range_start, range_length);
        if (ordinal == kQKChunkOrdinalLast)
            first = n - 1;
        else if (ordinal == kQKChunkOrdinalMiddle)
            first = n / 2;
        else
            first = QKRandomInteger(int32_t(std::min<int64_t>(n, INT32_MAX)));
    } else {
        std::fputs("QKChunk: ERROR bad extents\n", stderr);
        ctx.legacyThrow(kQKExecErrorChunkBadExtents);
        // Neither output is written here, so a caller has to test the context's status before it
        // uses them.
        return;
    }
    // The last chunk of a text without chunks has index -1. It is reported as invalid with r_first
    // 0, and the callers turn that into a count of 0.
    r_valid = first >= 0;
    r_first = first < 0 ? 0 : uint32_t(first);
}

// ---------------------------------------------------------------------------------------
// Marking, one type at a time. Each works on the clamped range [rs, re) of the text.

struct QKTextChunkSpan {
    // Offsets are from the start of the whole text, not of the range, and end is exclusive. Equal
    // start and end mean an empty chunk at that place.
    uint32_t start, end, add;
};

// Every type but line gets the item delimiter, so this is meaningful for lines and items alone.
static QKStringRef QKTextChunkDelimiter(QKExecutionContext &ctx, QKChunkType type) {
    return type == kQKChunkTypeLine ? ctx.lineDelimiter : ctx.itemDelimiter;
}

// The next match of the delimiter in [from, re); a match of no units counts as none, so
// that no scan can stand still.
static bool QKTextChunkFindDelimiter(QKExecutionContext &ctx, QKStringRef text, QKStringRef delimiter, uint32_t from,
                                     uint32_t re, QKStringRange &r_match) {
    // Tested first because re - from is unsigned and would wrap to a huge length.
    if (from >= re)
        return false;
    if (!QKStringFirstIndexOfStringInRange(text, from, re - from, delimiter, ctx.getStringOptions(), &r_match))
        return false;
    if (r_match.count == 0 || r_match.start >= re)
        return false;
    // A match reaching past the range is cut at re, so a caller that steps over it lands on re at
    // most.
    r_match.count = std::min(r_match.count, re - r_match.start);
    return true;
}

// Skips first delimiters to find the start, then looks for the delimiter that closes the last
// wanted chunk. In "a,b,c" with first 1 and count 1, the skip ends at 2 and the next comma is at
// 3, so the span is [2, 3), the "b".
static QKTextChunkSpan QKTextChunkMarkDelimited(QKExecutionContext &ctx, QKStringRef text, uint32_t rs, uint32_t re,
                                                QKChunkType type, uint32_t first, uint32_t count, bool whole,
                                                bool further) {
    QKStringRef d = QKTextChunkDelimiter(ctx, type);
    QKTextChunkSpan span{0, 0, 0};
    uint32_t position = rs, front = 0; // front: length of the match skipped just before
    QKStringRange match{};
    uint32_t skipped = 0;
    while (skipped < first && QKTextChunkFindDelimiter(ctx, text, d, position, re, match)) {
        position = match.start + match.count;
        front = match.count;
        skipped++;
    }
    // The range ran out of delimiters, so the chunk would lie behind its end. "a,b" with first 4
    // skips one comma and gives add 3; padding then makes "a,b,,," and the fifth item starts at
    // its end.
    if (skipped < first) {
        span.add = first - skipped;
        position = re;
    }
    span.start = position;
    uint32_t closing = 0;
    // Stays in force when no closing delimiter is found: the last chunk runs to the end of the
    // range.
    span.end = re;
    for (uint32_t i = 0; i < count && position < re; i++) {
        if (!QKTextChunkFindDelimiter(ctx, text, d, position, re, match))
            break;
        if (i + 1 == count) {
            span.end = match.start;
            closing = match.count;
        } else {
            position = match.start + match.count;
        }
    }
    // A whole chunk takes one delimiter with it, so that removing it leaves no empty chunk behind.
    // In "a,b,c" the second item becomes "b,". The third has no comma after it and takes the one
    // in front, ",c". With further set the span stays at the bare chunk.
    if (whole && !further) {
        if (span.end < re)
            span.end += closing;
        else if (span.start > 0 && span.add == 0 && front > 0 && skipped > 0)
            span.start -= front;
    }
    return span;
}

// Works like the marking of lines, but with a fixed line feed, so neither the context's delimiters
// nor its string options play a part.
static QKTextChunkSpan QKTextChunkMarkParagraphs(QKStringRef text, uint32_t rs, uint32_t re, uint32_t first,
                                                 uint32_t count, bool whole, bool further) {
    QKTextChunkSpan span{0, 0, 0};
    uint32_t position = rs, index = 0, skipped = 0;
    while (skipped < first && QKStringFirstIndexOfCharInRange(text, u'\n', position, re - position, 0, index)) {
        position = index + 1;
        skipped++;
    }
    // The missing paragraphs are reported here too, although QKTextChunkPadDelimiters adds nothing
    // for this type.
    if (skipped < first) {
        span.add = first - skipped;
        position = re;
    }
    span.start = position;
    span.end = re;
    for (uint32_t i = 0; i < count && position < re; i++) {
        // Both marks default to re, so the smaller of the two is the end even when one or both are
        // absent. The paragraph separator U+2029 can close the last wanted paragraph, while the
        // steps from one paragraph to the next go by line feeds alone.
        uint32_t lf = re, ps = re;
        if (QKStringFirstIndexOfCharInRange(text, u'\n', position, re - position, 0, index))
            lf = index;
        if (i + 1 == count) {
            if (QKStringFirstIndexOfCharInRange(text, u'\u2029', position, re - position, 0, index))
                ps = index;
            span.end = std::min(lf, ps);
        } else if (lf == re) {
            break;
        } else {
            position = lf + 1;
        }
    }
    if (whole && !further) {
        // Either closing mark is a single code unit, so one step includes it.
        if (span.end < re)
            span.end++;
        // Only the line feed that was skipped in front goes with the last paragraph: a
        // unit before the range is no delimiter of this level.
        else if (span.start > rs && span.add == 0 && QKStringGetCharAtIndex(text, span.start - 1) == u'\n')
            span.start--;
    }
    return span;
}

// The limit is the caller's choice: the end of the text while stepping from word to word, the end
// of the range when a span is widened.
static bool QKTextChunkSkipSpaces(QKStringRef text, uint32_t limit, uint32_t &x_position) {
    while (x_position < limit && QKTextChunkIsSpace(QKStringGetCharAtIndex(text, x_position)))
        x_position++;
    return x_position < limit;
}

// Moves the position past one word. A quote counts as an opening one just at the word's first
// unit, and everything up to the closing quote, spaces included, belongs to the word: from 0 in "a
// b" c with its quotes, the position becomes 5. The scan goes by the length of the whole text, so
// a caller working on a range must limit the result itself.
void QKTextChunkSkipWord(QKExecutionContext &ctx, QKStringRef text, bool skip_spaces, uint32_t &x_position) {
    uint32_t length = QKStringGetLength(text);
    uint32_t p = std::min(x_position, length);
    if (p < length && QKStringGetCharAtIndex(text, p) == u'"') {
        uint32_t q = length, l = length, index = 0;
        if (QKStringFirstIndexOfCharInRange(text, u'"', p + 1, length - p - 1, 0, index))
            q = index;
        QKStringRange match{};
        QKStringRef d = ctx.lineDelimiter;
        if (p + 1 < length && QKTextChunkFindDelimiter(ctx, text, d, p + 1, length, match))
            l = match.start;
        // The closing quote wins if it comes no later than the line delimiter. Otherwise an
        // unclosed quote ends with its line, just behind the delimiter, or with the text when
        // there is no further line.
        if (q < length && q <= l)
            p = q + 1;
        else if (l < length)
            p = l + match.count;
        else
            p = length;
    } else {
        // A position already on a space does not move, which is why callers skip spaces before the
        // first word.
        while (p < length && !QKTextChunkIsSpace(QKStringGetCharAtIndex(text, p)))
            p++;
    }
    if (skip_spaces)
        QKTextChunkSkipSpaces(text, length, p);
    x_position = p;
}

// Words have no single delimiter, so runs of spaces are stepped over and add stays 0: a word past
// the last one is an empty span at the end of the range.
static QKTextChunkSpan QKTextChunkMarkWords(QKExecutionContext &ctx, QKStringRef text, uint32_t rs, uint32_t re,
                                            uint32_t first, uint32_t count, bool whole, bool further) {
    uint32_t length = QKStringGetLength(text);
    uint32_t position = rs;
    QKTextChunkSkipSpaces(text, length, position);
    for (uint32_t i = 0; i < first && position < re; i++)
        QKTextChunkSkipWord(ctx, text, true, position);
    // Skipping may run past re, since a word or the spaces after it can cross the end of the
    // range; both ends of the span are therefore limited to re.
    QKTextChunkSpan span{std::min(position, re), 0, 0};
    // Spaces are skipped between the wanted words but not after the last one, so the span ends
    // with the word itself.
    for (uint32_t i = 0; i < count && position < re; i++)
        QKTextChunkSkipWord(ctx, text, i + 1 < count, position);
    span.end = std::max(span.start, std::min(position, re));
    // A whole word takes the spaces behind it. If that reaches the end of the range, it takes
    // those in front as well. In "ab cd ef" the second word becomes "cd " and the third " ef".
    if (whole && !further) {
        QKTextChunkSkipSpaces(text, re, span.end);
        if (span.end == re)
            while (span.start > 0 && QKTextChunkIsSpace(QKStringGetCharAtIndex(text, span.start - 1)))
                span.start--;
    } else {
        // Trims what a word may have swallowed at its end: an unclosed quote runs through its line
        // delimiter, and a line feed there is a space, not part of the word.
        while (span.end > span.start && QKTextChunkIsSpace(QKStringGetCharAtIndex(text, span.end - 1)))
            span.end--;
    }
    return span;
}

// The range's text as a string of its own: the text itself when the range is all of it.
static bool QKTextChunkCopyRange(QKStringRef text, uint32_t rs, uint32_t re, QKStringRef &r_copy) {
    if (rs == 0 && re == QKStringGetLength(text)) {
        // Retained so that both paths leave the caller with one reference to release.
        r_copy = static_cast<QKStringRef>(QKValueRetain(text));
        return true;
    }
    return QKStringCopySubstring(text, rs, re - rs, r_copy);
}

// Lets the string library find chunks that depend on Unicode rules. It gets the range as a string
// of its own, so its indices count from the range's start and text outside has no influence on the
// boundaries. On failure r_span is left unwritten.
static bool QKTextChunkMarkMapped(QKStringRef text, uint32_t rs, uint32_t re, QKChunkType type, uint32_t first,
                                  uint32_t count, QKTextChunkSpan &r_span) {
    QKStringRef part = nullptr;
    if (!QKTextChunkCopyRange(text, rs, re, part))
        return false;
    QKStringRange mapped{0, 0};
    bool ok;
    switch (type) {
    case kQKChunkTypeSentence:
        ok = QKStringMapSentenceIndices(part, QKLocaleGetBasic(), first, count, mapped);
        break;
    case kQKChunkTypeTrueword:
        ok = QKStringFindWordRange(part, QKLocaleGetBasic(), first, count, mapped);
        break;
    case kQKChunkTypeChar:
        ok = QKStringMapIndices(part, kQKCharUnitGrapheme, first, count, mapped);
        break;
    default:
        ok = QKStringMapIndices(part, kQKCharUnitCodepoint, first, count, mapped);
        break;
    }
    QKValueRelease(part);
    if (!ok)
        return false;
    // The mappings clamp to the string; clamp again so that nothing leaves the range.
    r_span.start = rs + std::min(mapped.start, re - rs);
    // Offsets are moved from the part back to the whole text. With a range [4, 10) and a mapping
    // of start 3 and count 8, the span starts at 7 and its end of 15 is cut to 10. The 64-bit sum
    // keeps a large count from wrapping below re.
    r_span.end = std::min<uint64_t>(uint64_t(r_span.start) + mapped.count, re);
    r_span.add = 0;
    return true;
}

// Runs a script tokenizer over the range from its start, since a token can be found just by
// reading those before it.
static bool QKTextChunkMarkTokens(QKStringRef text, uint32_t rs, uint32_t re, uint32_t first, uint32_t count,
                                  QKTextChunkSpan &r_span) {
    QKStringRef part = nullptr;
    if (!QKTextChunkCopyRange(text, rs, re, part))
        return false;
    QKScriptTokenizer tokenizer;
    bool ok = tokenizer.initFromScript(part);
    QKValueRelease(part);
    if (!ok)
        return false;
    // Script errors in the text must not be recorded while it is merely being split. The counter
    // is shared, so no return may come between here and the decrement.
    QKerrorsuppression++;
    int32_t kind = 0;
    // A token past the last one is the empty range at the range end.
    r_span = QKTextChunkSpan{re, re, 0};
    bool found = true;
    // Takes first + 1 steps, because the tokenizer stands before the first token: index 2 needs
    // three steps.
    for (uint32_t i = 0; found && i <= first; i++)
        found = tokenizer.nextSkippingEndOfLines(kind) == kQKParseToken;
    if (found) {
        uint32_t length = re - rs;
        r_span.start = rs + std::min(tokenizer.getTokenOffset(), length);
        uint32_t last_end = tokenizer.getTokenOffset() + tokenizer.getTokenLength();
        // Running out of tokens early is no failure; the span then ends with the last token found.
        for (uint32_t i = 1; i < count && tokenizer.nextSkippingEndOfLines(kind) == kQKParseToken; i++)
            last_end = tokenizer.getTokenOffset() + tokenizer.getTokenLength();
        r_span.end = std::max(r_span.start, rs + std::min(last_end, length));
    }
    QKerrorsuppression--;
    return true;
}

// Limits the range to the text and hands it to the marking of its type. The answers are offsets in
// the whole text, so the result of one level can serve as the range of the next. Tokens and the
// mapped types can fail; the status is then an error and the outputs stay 0.
bool QKTextChunkMark(QKExecutionContext &ctx, QKStringRef text, uint32_t range_start, uint32_t range_length,
                     QKChunkType type, uint32_t first, uint32_t count, bool whole, bool further, uint32_t &r_start,
                     uint32_t &r_end, uint32_t &r_add) {
    r_start = r_end = r_add = 0;
    // An empty request for a char or word still has a position, for instance between two chars, so
    // those two types go on to be marked. The others answer with zeros.
    if (count == 0 && type != kQKChunkTypeChar && type != kQKChunkTypeWord)
        return true;
    uint32_t length = QKStringGetLength(text);
    // Added in 64 bits, since a large range_length would wrap the sum and shorten the range.
    uint32_t re = uint32_t(std::min<uint64_t>(length, uint64_t(range_start) + range_length));
    // Nothing lies before the end of the range, so every chunk in front of the wanted one is
    // missing. Item 3 of an empty text gives add 2.
    if (re == 0) {
        r_add = first;
        return true;
    }
    uint32_t rs = std::min(range_start, re);
    QKTextChunkSpan span{0, 0, 0};
    bool ok = true;
    switch (type) {
    case kQKChunkTypeLine:
    case kQKChunkTypeItem:
        span = QKTextChunkMarkDelimited(ctx, text, rs, re, type, first, count, whole, further);
        break;
    case kQKChunkTypeParagraph:
        span = QKTextChunkMarkParagraphs(text, rs, re, first, count, whole, further);
        break;
    case kQKChunkTypeWord:
        span = QKTextChunkMarkWords(ctx, text, rs, re, first, count, whole, further);
        break;
    case kQKChunkTypeToken:
        ok = QKTextChunkMarkTokens(text, rs, re, first, count, span);
        break;
    case kQKChunkTypeSentence:
    case kQKChunkTypeTrueword:
    case kQKChunkTypeChar:
    case kQKChunkTypeCodepoint:
        ok = QKTextChunkMarkMapped(text, rs, re, type, first, count, span);
        break;
    default: // code units and bytes
        // One chunk is one unit here, so the offsets follow by addition, each cut at the end of
        // the range.
        span.start = uint32_t(std::min<uint64_t>(uint64_t(rs) + first, re));
        span.end = uint32_t(std::min<uint64_t>(uint64_t(span.start) + count, re));
        break;
    }
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    r_start = span.start;
    r_end = span.end;
    r_add = span.add;
    return true;
}

// ---------------------------------------------------------------------------------------
// Counting.

uint32_t QKTextChunkCount(QKExecutionContext &ctx, QKChunkType type, QKStringRef text, uint32_t range_start,
                          uint32_t range_length) {
    uint32_t length = QKStringGetLength(text);
    // The early return also guards the subtraction below, which would wrap for a start past the
    // end.
    if (range_length == 0 || range_start >= length)
        return 0;
    uint32_t units = std::min(range_length, length - range_start);
    if (type == kQKChunkTypeCodeunit || type == kQKChunkTypeByte)
        return units;
    // Text without surrogates and combining marks has one char per code unit, so its length
    // answers without a scan. The iterator's constructor makes the same test for chars.
    if ((type == kQKChunkTypeChar || type == kQKChunkTypeCodepoint) &&
        (QKStringIsNative(text) || (QKStringGetNoSurrogatesFlag(text) && QKStringGetNoCombiningFlag(text))))
        return units;
    // The other types are counted by walking them. An iterator that could not be set up yields no
    // chunks, and the count is then 0.
    QKTextChunkIterator iterator(type, text, range_start, units);
    return iterator.countChunks(ctx);
}

uint32_t QKTextChunkCountAll(QKExecutionContext &ctx, QKChunkType type, QKStringRef text) {
    return QKTextChunkCount(ctx, type, text, 0, QKStringGetLength(text));
}

// ---------------------------------------------------------------------------------------
// Padding and copying.

bool QKTextChunkPadDelimiters(QKExecutionContext &ctx, QKChunkType type, uint32_t add, QKTextChunkRange &x_range) {
    // Chunks other than lines and items have no delimiter a put could add, so for them a missing
    // chunk leaves the text as it is.
    if (add == 0 || (type != kQKChunkTypeLine && type != kQKChunkTypeItem) || QKTextChunkIsData(x_range.text))
        return true;
    QKStringRef d = QKTextChunkDelimiter(ctx, type);
    uint32_t d_length = QKStringGetLength(d);
    QKStringRef text = static_cast<QKStringRef>(x_range.text);
    // Computed in 64 bits before anything is built. Passing this test also means that add *
    // d_length fits the 32-bit uses below, including the signed added field.
    if (uint64_t(add) * d_length + QKStringGetLength(text) > INT32_MAX) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The delimiters are gathered first so that the text's tail moves once.
    QKStringRef padding = nullptr, copy = nullptr, result = nullptr;
    bool ok = QKStringCreateMutable(add * d_length, padding);
    for (uint32_t i = 0; ok && i < add; i++)
        ok = QKStringAppend(padding, d);
    ok = ok && QKStringMutableCopy(text, copy);
    // The delimiters go in at the range's end, which for a missing chunk is where the existing
    // chunks stop.
    uint32_t at = std::min(x_range.end, QKStringGetLength(text));
    ok = ok && QKStringInsert(copy, at, padding) && QKStringCopy(copy, result);
    QKValueRelease(padding);
    QKValueRelease(copy);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The old text is let go once the new one exists, so a failure above leaves the range as it
    // was.
    QKValueRelease(x_range.text);
    x_range.text = result;
    uint32_t grown = add * d_length;
    // The range moves behind the inserted delimiters. For "a,b" with add 3 and an empty range at
    // 3, the text becomes "a,b,,," and the range an empty one at 6, with added raised by 3.
    x_range.start += grown;
    x_range.end += grown;
    x_range.added += int32_t(grown);
    return true;
}

bool QKTextChunkCopyText(QKExecutionContext &ctx, QKStringRef text, uint32_t start, uint32_t end,
                         QKStringRef &r_string) {
    uint32_t length = QKStringGetLength(text);
    // End is limited before start, so start <= end <= length holds and the subtraction cannot
    // wrap. A start past the end copies an empty string.
    end = std::min(end, length);
    start = std::min(start, end);
    if (!QKStringCopySubstring(text, start, end - start, r_string)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return true;
}

bool QKTextChunkCopyBytes(QKExecutionContext &ctx, QKDataRef data, uint32_t start, uint32_t end, QKDataRef &r_data) {
    uint32_t length = QKDataGetByteCount(data);
    // Same order of limits as for text: end first, then start against it.
    end = std::min(end, length);
    start = std::min(start, end);
    if (!QKDataCopyRange(data, start, end - start, r_data)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Entry points.

static uint32_t QKTextChunkRangeLength(const QKTextChunkRange &range) {
    // A range whose end lies before its start counts as empty instead of wrapping.
    return range.end > range.start ? range.end - range.start : 0;
}

// Narrows the range to the marked chunk in place, ready for a nested level. If marking fails, the
// range keeps its old offsets and the error is in the status.
static void QKTextChunkStore(QKExecutionContext &ctx, QKChunkType type, uint32_t first, uint32_t count, bool force,
                             bool whole, bool further, QKTextChunkRange &x_range) {
    QKStringRef text = static_cast<QKStringRef>(x_range.text);
    uint32_t start = 0, end = 0, add = 0;
    uint32_t range_length = QKTextChunkRangeLength(x_range);
    if (!QKTextChunkMark(ctx, text, x_range.start, range_length, type, first, count, whole, further, start, end, add))
        return;
    // Stored before the padding, which reads end as its place of insertion and then shifts both
    // offsets. Without force the number of missing chunks is dropped and the range stays an empty
    // one.
    x_range.start = start;
    x_range.end = end;
    if (force)
        QKTextChunkPadDelimiters(ctx, type, add, x_range);
}

void QKTextChunkMarkByRange(QKExecutionContext &ctx, QKChunkType type, int32_t x, int32_t y, bool force, bool whole,
                            bool further, QKTextChunkRange &x_range) {
    // Bytes go their own way because the text has to be turned into data before any index is
    // worked out.
    if (type == kQKChunkTypeByte) {
        QKTextChunkMarkBytesByRange(ctx, x, y, x_range);
        return;
    }
    uint32_t first = 0, count = 0;
    uint32_t range_length = QKTextChunkRangeLength(x_range);
    // Negative bounds count chunks inside the current range, not in the whole text, so nested
    // levels resolve against the chunk marked before them.
    QKTextChunkResolveRange(ctx, type, x, y, x_range.text, x_range.start, range_length, first, count);
    QKTextChunkStore(ctx, type, first, count, force, whole, further, x_range);
}

void QKTextChunkMarkByOrdinal(QKExecutionContext &ctx, QKChunkType type, int32_t ordinal, bool force, bool whole,
                              bool further, QKTextChunkRange &x_range) {
    if (type == kQKChunkTypeByte) {
        QKTextChunkMarkBytesByOrdinal(ctx, ordinal, x_range);
        return;
    }
    uint32_t first = 0;
    bool valid = false;
    uint32_t range_length = QKTextChunkRangeLength(x_range);
    QKTextChunkMarkOrdinal(ctx, type, ordinal, x_range.text, x_range.start, range_length, first, valid);
    // A bad ordinal leaves first and valid at their initial values; marking with those would hide
    // the error behind an empty range.
    if (QKExecutionStatusIsFailure(ctx.status))
        return;
    // An invalid ordinal, such as the last line of an empty text, asks for 0 chunks from index 0,
    // so no delimiters are padded.
    QKTextChunkStore(ctx, type, first, valid ? 1 : 0, force, whole, further, x_range);
}

// Each use defines a pair of functions that fix the type and forward to the general ones. Bytes
// are not among them: their pair is written out below and takes no force, whole or further.
#define QK_TEXT_CHUNK_ENTRY_PAIR(Name, code)                                                                           \
    void QKTextChunkMark##Name##ByRange(QKExecutionContext &ctx, int32_t x, int32_t y, bool force, bool whole,         \
                                        bool further, QKTextChunkRange &x_range) {                                     \
        QKTextChunkMarkByRange(ctx, code, x, y, force, whole, further, x_range);                                       \
    }                                                                                                                  \
    void QKTextChunkMark##Name##ByOrdinal(QKExecutionContext &ctx, int32_t ordinal, bool force, bool whole,            \
                                          bool further, QKTextChunkRange &x_range) {                                   \
        QKTextChunkMarkByOrdinal(ctx, code, ordinal, force, whole, further, x_range);                                  \
    }
QK_TEXT_CHUNK_ENTRY_PAIR(Lines, kQKChunkTypeLine)
QK_TEXT_CHUNK_ENTRY_PAIR(Paragraphs, kQKChunkTypeParagraph)
QK_TEXT_CHUNK_ENTRY_PAIR(Sentences, kQKChunkTypeSentence)
QK_TEXT_CHUNK_ENTRY_PAIR(Items, kQKChunkTypeItem)
QK_TEXT_CHUNK_ENTRY_PAIR(Words, kQKChunkTypeWord)
QK_TEXT_CHUNK_ENTRY_PAIR(Truewords, kQKChunkTypeTrueword)
QK_TEXT_CHUNK_ENTRY_PAIR(Tokens, kQKChunkTypeToken)
QK_TEXT_CHUNK_ENTRY_PAIR(Chars, kQKChunkTypeChar)
QK_TEXT_CHUNK_ENTRY_PAIR(Codepoints, kQKChunkTypeCodepoint)
QK_TEXT_CHUNK_ENTRY_PAIR(Codeunits, kQKChunkTypeCodeunit)
#undef QK_TEXT_CHUNK_ENTRY_PAIR

// The text becomes data once; later byte levels of the same evaluation find data already.
// The offsets are kept, but limited to the bytes: the native form can be shorter than the
// UTF-16 text (a surrogate pair becomes one byte), and a level that fails after this (a
// bad ordinal) must not leave a range past the end of the data.
static bool QKTextChunkEnsureData(QKExecutionContext &ctx, QKTextChunkRange &x_range) {
    if (QKTextChunkIsData(x_range.text))
        return true;
    QKDataRef data = nullptr;
    if (!ctx.convertToData(x_range.text, data)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The range owns its text, so the old string is released and the new data takes its place once
    // the conversion has succeeded.
    QKValueRelease(x_range.text);
    x_range.text = data;
    uint32_t length = QKDataGetByteCount(data);
    // End comes first so that start can be held to it. A range [3, 4) over data of 3 bytes becomes
    // the empty [3, 3).
    x_range.end = std::min(x_range.end, length);
    x_range.start = std::min(x_range.start, x_range.end);
    return true;
}

// Applies first and count inside the current range. For [10, 20), first 3 and count 4 give [13,
// 17), while a count of 50 stops at 20. A first past the end gives an empty range there, and
// nothing is padded.
static void QKTextChunkStoreBytes(uint32_t first, uint32_t count, QKTextChunkRange &x_range) {
    uint32_t length = QKDataGetByteCount(static_cast<QKDataRef>(x_range.text));
    uint32_t re = std::min(x_range.end, length);
    uint32_t rs = std::min(x_range.start, re);
    x_range.start = uint32_t(std::min<uint64_t>(uint64_t(rs) + first, re));
    x_range.end = uint32_t(std::min<uint64_t>(uint64_t(x_range.start) + count, re));
}

// Conversion has to come first: a negative bound is then resolved against the number of bytes, and
// the stored offsets are byte offsets.
void QKTextChunkMarkBytesByRange(QKExecutionContext &ctx, int32_t x, int32_t y, QKTextChunkRange &x_range) {
    if (!QKTextChunkEnsureData(ctx, x_range))
        return;
    uint32_t first = 0, count = 0;
    uint32_t range_length = QKTextChunkRangeLength(x_range);
    QKTextChunkResolveRange(ctx, kQKChunkTypeByte, x, y, x_range.text, x_range.start, range_length, first, count);
    QKTextChunkStoreBytes(first, count, x_range);
}

void QKTextChunkMarkBytesByOrdinal(QKExecutionContext &ctx, int32_t ordinal, QKTextChunkRange &x_range) {
    if (!QKTextChunkEnsureData(ctx, x_range))
        return;
    uint32_t first = 0;
    bool valid = false;
    uint32_t range_length = QKTextChunkRangeLength(x_range);
    QKTextChunkMarkOrdinal(ctx, kQKChunkTypeByte, ordinal, x_range.text, x_range.start, range_length, first, valid);
    // The text is already data at this point even if the ordinal was bad; its range was limited by
    // the conversion, so it can be left as it is.
    if (QKExecutionStatusIsFailure(ctx.status))
        return;
    QKTextChunkStoreBytes(first, valid ? 1 : 0, x_range);
}
