// The text-chunk iterator. Scanned types start each chunk at the previous chunk's end plus
// the delimiter that ended it; a chunk exists only while its start lies before the end, so
// a trailing delimiter yields no empty last chunk.
#include "script/text_chunk_iterator.h"

#include "foundation/locale.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/tokenizer.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

QKTextChunkIterator::QKTextChunkIterator(QKChunkType type, QKStringRef text, uint32_t start, uint32_t count)
    : m_type(type), m_text(nullptr), m_base(0), m_end(0) {
    QKStringRange range = QKStringClampRange(text, start, count);
    // The whole string is shared, not copied, when it is immutable.
    bool copied = range.start == 0 && range.count == QKStringGetLength(text)
                      ? QKStringCopy(text, m_text)
                      : QKStringCopySubstring(text, range.start, range.count, m_text);
    if (!copied) {
        m_text = nullptr;
        return;
    }
    m_base = range.start;
    m_end = range.count;
    // Simple text has one char per code unit.
    if (m_type == kQKChunkTypeChar &&
        (QKStringIsNative(text) || (QKStringGetNoSurrogatesFlag(text) && QKStringGetNoCombiningFlag(text))))
        m_type = kQKChunkTypeCodeunit;
    if (m_type == kQKChunkTypeParagraph) {
        m_unit = u'\n';
        m_unit_byte = '\n';
        m_unit_native = true;
    }
    bool ok = true;
    if (m_type == kQKChunkTypeSentence || m_type == kQKChunkTypeTrueword || m_type == kQKChunkTypeChar)
        ok = precompute();
    else if (m_type == kQKChunkTypeToken) {
        m_tokenizer = new (std::nothrow) QKScriptTokenizer;
        ok = m_tokenizer != nullptr && m_tokenizer->initFromScript(m_text);
    }
    if (!ok) {
        QKValueRelease(m_text);
        m_text = nullptr;
    }
}

QKTextChunkIterator::~QKTextChunkIterator() {
    QKValueRelease(m_text);
    QKValueRelease(m_plan_delimiter);
    delete m_tokenizer;
    QKMemoryDeallocate(m_ranges);
}

// Segments of the engine locale's break iterators, kept as {start, count} records.
bool QKTextChunkIterator::precompute() {
    uint32_t kind = m_type == kQKChunkTypeSentence   ? kQKBreakIteratorTypeSentence
                    : m_type == kQKChunkTypeTrueword ? kQKBreakIteratorTypeWord
                                                     : kQKBreakIteratorTypeCharacter;
    if (m_end == 0)
        return true;
    QKBreakIteratorRef iterator = nullptr;
    if (!QKLocaleBreakIteratorCreate(QKLocaleGetBasic(), kind, iterator))
        return false;
    bool ok = QKBreakIteratorSetText(iterator, m_text);
    uint32_t capacity = 0;
    QKStringRange segment{0, 0};
    int32_t previous = 0;
    while (ok) {
        if (m_type == kQKChunkTypeTrueword) {
            if (!QKBreakIteratorNextWordRange(m_text, iterator, segment))
                break;
        } else {
            int32_t b = QKBreakIteratorNext(iterator);
            if (b == kQKBreakIteratorDone || uint32_t(b) > m_end || b <= previous)
                break;
            segment = QKStringRange{uint32_t(previous), uint32_t(b - previous)};
            previous = b;
        }
        if (m_range_count == capacity) {
            uint32_t grown = capacity == 0 ? 16 : capacity * 2;
            void *block = m_ranges;
            if (!QKMemoryReallocate(block, size_t(grown) * sizeof(QKStringRange), block)) {
                ok = false;
                break;
            }
            m_ranges = static_cast<QKStringRange *>(block);
            capacity = grown;
        }
        m_ranges[m_range_count++] = segment;
    }
    QKBreakIteratorDestroy(iterator);
    return ok;
}

// A one-unit delimiter matches only its own unit when the options are exact, or when it lies
// below the letter A (no case, nothing to compose with: the string search seeks it exactly
// too). Surrogates and longer or mutable delimiters take the string search. The plan is
// kept while the context's delimiter and options stay the same.
void QKTextChunkIterator::planDelimiter(QKExecutionContext &ctx, QKStringRef d) {
    QKValueRelease(m_plan_delimiter);
    m_plan_delimiter = d != nullptr ? QKValueRetain(d) : nullptr;
    m_plan_case = ctx.caseSensitive;
    m_plan_form = ctx.formSensitive;
    m_unit = -1;
    m_queue_head = m_queue_count = m_scan = 0;
    if (d == nullptr || QKStringIsMutable(d) || QKStringGetLength(d) != 1)
        return;
    char16_t unit = QKStringGetCharAtIndex(d, 0);
    if ((unit >= 0xD800 && unit <= 0xDFFF) || (unit >= 0x41 && ctx.getStringOptions() != kQKStringOptionExact))
        return;
    m_unit = unit;
    m_unit_native = QKUnicodeCharToNative(unit, m_unit_byte);
}

// ---------------------------------------------------------------------------------------
// One-unit delimiters. A step takes the next offset from a queue that one scan fills with
// the delimiters ahead: at least one (or the scan reaches the end), then those within a
// window, so that a walk that stops early reads little beyond its last chunk. Offsets stay
// valid whatever the storage form: the text itself never changes.

namespace {
constexpr uint32_t kQKDelimiterWindow = 2048; // units scanned beyond the first delimiter found

// Appends the offsets of unit in [r_from, end) to out (room entries at most); r_from
// becomes the offset the scan stopped at.
template <typename Unit>
uint32_t QKScanUnits(const Unit *chars, uint32_t &r_from, uint32_t end, Unit unit, uint32_t *out, uint32_t room) {
    const uint32_t from = r_from;
    uint32_t n = 0, i = from;
    auto more = [&] { return n == 0 || i - from < kQKDelimiterWindow; };
#if defined(__SSE2__)
    constexpr uint32_t kBlock = 16 / sizeof(Unit);
    const __m128i key = sizeof(Unit) == 1 ? _mm_set1_epi8(char(unit)) : _mm_set1_epi16(short(unit));
    for (; i + kBlock <= end && n + kBlock <= room && more(); i += kBlock) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        __m128i hits = sizeof(Unit) == 1 ? _mm_cmpeq_epi8(v, key) : _mm_cmpeq_epi16(v, key);
        // One bit a byte: a UTF-16 unit sets two.
        uint32_t mask = uint32_t(_mm_movemask_epi8(hits));
        for (; mask != 0; mask &= mask - 1) {
            out[n++] = i + uint32_t(__builtin_ctz(mask)) / sizeof(Unit);
            if (sizeof(Unit) == 2)
                mask &= mask - 1;
        }
    }
    if (end - i >= kBlock) { // stopped for room or the window: the next scan goes on
        r_from = i;
        return n;
    }
#endif
    for (; i < end && n < room && more(); i++)
        if (chars[i] == unit)
            out[n++] = i;
    r_from = i;
    return n;
}
} // namespace

// The offset of the first delimiter from an offset on; m_end when there is none.
uint32_t QKTextChunkIterator::nextUnitOffset(uint32_t from) {
    while (m_queue_head < m_queue_count && m_queue[m_queue_head] < from)
        m_queue_head++;
    if (m_queue_head < m_queue_count)
        return m_queue[m_queue_head++];
    if (m_scan < from)
        m_scan = from;
    m_queue_head = m_queue_count = 0;
    QKStringRef s = QKStringFollow(m_text);
    // A scan finds a delimiter or reaches the end.
    if (m_scan < m_end) {
        if ((s->flags & kQKStringFlagUnicode) != 0)
            m_queue_count = QKScanUnits(s->chars, m_scan, m_end, char16_t(m_unit), m_queue, kQKDelimiterQueue);
        else if (m_unit_native)
            m_queue_count = QKScanUnits(s->native, m_scan, m_end, m_unit_byte, m_queue, kQKDelimiterQueue);
        else
            m_scan = m_end; // a unit without a native byte is not in native text
    }
    return m_queue_count > 0 ? m_queue[m_queue_head++] : m_end;
}

bool QKTextChunkIterator::nextDelimited(QKExecutionContext &ctx) {
    uint32_t position = m_first ? 0 : m_start + m_length + m_delimiter_length;
    if (position >= m_end)
        return false;
    m_start = position;
    if (!delimiterPlanHolds(ctx))
        planDelimiter(ctx, delimiter(ctx));
    if (m_unit >= 0) {
        uint32_t at = nextUnitOffset(position);
        m_length = at - position;
        m_delimiter_length = at < m_end ? 1 : 0;
        m_last = at + 1 >= m_end;
        return true;
    }
    QKStringRange match{};
    if (QKStringFirstIndexOfStringInRange(m_text, position, m_end - position, delimiter(ctx), ctx.getStringOptions(),
                                          &match) &&
        match.count > 0) {
        m_length = match.start - position;
        m_delimiter_length = std::min(match.count, m_end - match.start);
        m_last = match.start + m_delimiter_length >= m_end;
    } else {
        m_length = m_end - position;
        m_delimiter_length = 0;
        m_last = true;
    }
    return true;
}

bool QKTextChunkIterator::nextWord(QKExecutionContext &ctx) {
    uint32_t position = m_first ? 0 : m_start + m_length;
    while (position < m_end && QKTextChunkIsSpace(QKStringGetCharAtIndex(m_text, position)))
        position++;
    if (position >= m_end)
        return false;
    uint32_t end = position;
    QKTextChunkSkipWord(ctx, m_text, false, end);
    m_start = position;
    m_length = end - position;
    uint32_t after = end;
    while (after < m_end && QKTextChunkIsSpace(QKStringGetCharAtIndex(m_text, after)))
        after++;
    m_last = after >= m_end;
    return true;
}

bool QKTextChunkIterator::nextToken() {
    int32_t kind = 0;
    QKerrorsuppression++;
    int result = m_tokenizer->nextSkippingEndOfLines(kind);
    QKerrorsuppression--;
    if (result != kQKParseToken)
        return false;
    m_start = std::min(m_tokenizer->getTokenOffset(), m_end);
    m_length = std::min(m_tokenizer->getTokenLength(), m_end - m_start);
    m_last = false;
    return true;
}

bool QKTextChunkIterator::nextChunk(QKExecutionContext &ctx) {
    if (m_text == nullptr || m_done)
        return false;
    bool found;
    switch (m_type) {
    case kQKChunkTypeLine:
    case kQKChunkTypeItem:
    case kQKChunkTypeParagraph:
        found = nextDelimited(ctx);
        break;
    case kQKChunkTypeWord:
        found = nextWord(ctx);
        break;
    case kQKChunkTypeToken:
        found = nextToken();
        break;
    case kQKChunkTypeSentence:
    case kQKChunkTypeTrueword:
    case kQKChunkTypeChar:
        found = m_range_index < m_range_count;
        if (found) {
            m_start = m_ranges[m_range_index].start;
            m_length = m_ranges[m_range_index].count;
            m_range_index++;
            m_last = m_range_index == m_range_count;
        }
        break;
    default: { // code points, code units, bytes
        uint32_t position = m_first ? 0 : m_start + m_length;
        found = position < m_end;
        if (found) {
            m_start = position;
            m_length = m_type == kQKChunkTypeCodepoint && QKStringIsValidSurrogatePair(m_text, position) ? 2 : 1;
            m_length = std::min(m_length, m_end - position);
            m_last = position + m_length >= m_end;
        }
        break;
    }
    }
    m_first = false;
    if (!found) {
        m_done = true;
        m_queue_head = m_queue_count = 0;
    }
    return found;
}

uint32_t QKTextChunkIterator::countChunks(QKExecutionContext &ctx) {
    uint32_t count = 0;
    while (next(ctx))
        count++;
    return count;
}

bool QKTextChunkIterator::copyCurrent(QKStringRef &r_string) const {
    if (m_text == nullptr)
        return false;
    return QKStringCopySubstring(m_text, m_start, m_length, r_string);
}

// ---------------------------------------------------------------------------------------
// Is-among and offsets.

static bool QKTextChunkIsDelimitedType(QKChunkType type) {
    return type == kQKChunkTypeLine || type == kQKChunkTypeItem || type == kQKChunkTypeParagraph;
}

// Whether a match of the range's text has a delimiter (or an end of the text) on each side.
bool QKTextChunkIterator::matchIsBounded(QKExecutionContext &ctx, uint32_t offset, uint32_t length) {
    uint32_t matched = 0;
    QKStringOptions options = ctx.getStringOptions();
    if (m_type == kQKChunkTypeParagraph) {
        bool before = offset == 0 || QKStringGetCharAtIndex(m_text, offset - 1) == u'\n';
        bool after = offset + length >= m_end || QKStringGetCharAtIndex(m_text, offset + length) == u'\n';
        return before && after;
    }
    QKStringRef d = delimiter(ctx);
    bool before = offset == 0 || QKStringSubstringEndsWith(m_text, 0, offset, d, options, matched);
    bool after = offset + length >= m_end ||
                 QKStringSubstringBeginsWith(m_text, offset + length, m_end - offset - length, d, options, matched);
    return before && after;
}

bool QKTextChunkIterator::delimitedIsAmong(QKExecutionContext &ctx, QKStringRef value) {
    QKStringRange match{};
    for (uint32_t from = 0; from < m_end; from = match.start + 1) {
        if (!QKStringFirstIndexOfStringInRange(m_text, from, m_end - from, value, ctx.getStringOptions(), &match))
            return false;
        if (matchIsBounded(ctx, match.start, match.count))
            return true;
    }
    return false;
}

bool QKTextChunkIterator::isAmong(QKExecutionContext &ctx, QKStringRef value) {
    if (m_text == nullptr)
        return false;
    bool empty = QKStringIsEmpty(value);
    if (QKTextChunkIsDelimitedType(m_type)) {
        if (!empty)
            return delimitedIsAmong(ctx, value);
        if (m_end > 0) {
            if (m_type == kQKChunkTypeParagraph ? QKStringGetCharAtIndex(m_text, m_end - 1) == u'\n'
                                                : QKStringEndsWith(m_text, delimiter(ctx), ctx.getStringOptions()))
                return true;
        }
        while (next(ctx))
            if (m_length == 0)
                return true;
        return false;
    }
    if (empty)
        return false;
    while (next(ctx))
        if (QKStringSubstringIsEqualTo(m_text, m_start, m_length, value, ctx.getStringOptions()))
            return true;
    return false;
}

// The delimiters between the position after the skipped chunks and the first match.
uint32_t QKTextChunkIterator::delimitedOffset(QKExecutionContext &ctx, QKStringRef value) {
    uint32_t position = m_first ? 0 : m_start + m_length + m_delimiter_length;
    QKStringOptions options = ctx.getStringOptions();
    QKStringRange match{};
    for (uint32_t from = position; from < m_end; from = match.start + 1) {
        if (!QKStringFirstIndexOfStringInRange(m_text, from, m_end - from, value, options, &match))
            return 0;
        if (ctx.wholeMatches && !matchIsBounded(ctx, match.start, match.count))
            continue;
        uint32_t span = match.start - position;
        uint32_t delimiters = m_type == kQKChunkTypeParagraph
                                  ? QKStringCountCharInRange(m_text, position, span, u'\n', 0)
                                  : QKStringCountInRangeOfString(m_text, position, span, delimiter(ctx), options);
        return delimiters + 1;
    }
    return 0;
}

uint32_t QKTextChunkIterator::chunkOffset(QKExecutionContext &ctx, QKStringRef value, uint32_t skip) {
    if (m_text == nullptr)
        return 0;
    for (uint32_t i = 0; i < skip; i++)
        if (!next(ctx))
            return 0;
    if (QKTextChunkIsDelimitedType(m_type) && !QKStringIsEmpty(value))
        return delimitedOffset(ctx, value);
    QKStringOptions options = ctx.getStringOptions();
    for (uint32_t number = 1; next(ctx); number++) {
        bool hit = ctx.wholeMatches ? QKStringSubstringIsEqualTo(m_text, m_start, m_length, value, options)
                                    : QKStringSubstringContains(m_text, m_start, m_length, value, options);
        if (hit)
            return number;
    }
    return 0;
}
