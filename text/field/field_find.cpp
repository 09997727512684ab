// Finding text in a field and the found range: the search of one card's text by the find
// command's modes, the found box, and scrolling it into view.
//
// Modes: 1 "normal" (a match at a word start, widened to the end of the word), 2 "whole"
// and 3 "word" (a match with a separator or the paragraph's edge on both sides), 4
// "characters" and 5 "string" (any match). A separator is a white-space or punctuation
// code point. A rejected match lets the search go on one code point later; the search
// never wraps to the beginning.
#include "text/field/field.h"

#include "script/execution_context.h"
#include "text/field/text_state.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsSeparator(const QKParagraph *paragraph, int32_t index) {
    uint32_t c = paragraph->codePointAt(index);
    return QKTextIsWhiteSpace(c) || QKTextIsPunctuation(c);
}

// The end of the word a match starts: the first separator from the match's second code
// point, or the paragraph's end.
int32_t WordEndFrom(const QKParagraph *paragraph, int32_t start) {
    int32_t length = int32_t(paragraph->getLength());
    for (int32_t i = paragraph->nextIndex(start); i < length; i = paragraph->nextIndex(i))
        if (IsSeparator(paragraph, i))
            return i;
    return length;
}

// Whether a match passes the mode; r_end is where the found range ends.
bool Accept(const QKParagraph *paragraph, uint32_t mode, int32_t start, int32_t end, int32_t &r_end) {
    r_end = end;
    int32_t length = int32_t(paragraph->getLength());
    bool before = start == 0 || IsSeparator(paragraph, paragraph->previousIndex(start));
    switch (mode) {
    case 1:
        if (!before)
            return false;
        r_end = WordEndFrom(paragraph, start);
        return true;
    case 2:
    case 3: return before && (end >= length || IsSeparator(paragraph, end));
    default: return true;
    }
}

// A needle of native units sought unit for unit in native paragraphs, as the string library
// seeks it without case folding, in one pass over each paragraph's bytes: a place is tried
// only where both the needle's first and last units stand (sixteen places a step where the
// processor compares bytes in blocks).
struct NativeNeedle {
    const unsigned char *units = nullptr;
    uint32_t length = 0;
};

// False when the library must search: a UTF-16 needle, or options that fold case.
bool MakeNativeNeedle(QKStringRef text, QKStringOptions options, NativeNeedle &r_needle) {
    if (options == kQKStringOptionCaseless || options == kQKStringOptionFolded || !QKStringIsNative(text))
        return false;
    const char *units = QKStringGetNativeCharPtr(text);
    uint32_t length = QKStringGetLength(text);
    if (units == nullptr || length == 0)
        return false;
    r_needle.units = reinterpret_cast<const unsigned char *>(units);
    r_needle.length = length;
    return true;
}

// The first occurrence in [from, end) of the units (the leftmost, as the library answers),
// or end.
uint32_t FindNative(const NativeNeedle &needle, const unsigned char *units, uint32_t from, uint32_t end) {
    uint32_t m = needle.length;
    if (from >= end || end - from < m)
        return end;
    if (m == 1) {
        const void *hit = std::memchr(units + from, needle.units[0], end - from);
        return hit == nullptr ? end : uint32_t(static_cast<const unsigned char *>(hit) - units);
    }
    unsigned char head = needle.units[0], tail = needle.units[m - 1];
    uint32_t i = from;
#if defined(__SSE2__)
    const __m128i heads = _mm_set1_epi8(char(head)), tails = _mm_set1_epi8(char(tail));
    for (; end - i >= m - 1 + 16; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i + m - 1));
        uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, heads), _mm_cmpeq_epi8(b, tails))));
        while (mask != 0) {
            uint32_t at = i + uint32_t(__builtin_ctz(mask));
            if (std::memcmp(units + at + 1, needle.units + 1, m - 2) == 0)
                return at;
            mask &= mask - 1;
        }
    }
#endif
    while (end - i >= m) {
        const void *hit = std::memchr(units + i, head, end - i - m + 1);
        if (hit == nullptr)
            return end;
        uint32_t at = uint32_t(static_cast<const unsigned char *>(hit) - units);
        if (units[at + m - 1] == tail && std::memcmp(units + at + 1, needle.units + 1, m - 2) == 0)
            return at;
        i = at + 1;
    }
    return end;
}

// The first match at or after from: through the pass over the bytes when both are native, else
// through the string library.
bool NextMatch(const QKParagraph *paragraph, const NativeNeedle *needle, QKStringRef text, QKStringOptions options,
               int32_t from, int32_t length, QKStringRange &r_range) {
    QKStringRef units = paragraph->getText();
    if (needle != nullptr && QKStringIsNative(units)) {
        const char *bytes = QKStringGetNativeCharPtr(units);
        if (bytes != nullptr) {
            uint32_t at = FindNative(*needle, reinterpret_cast<const unsigned char *>(bytes), uint32_t(from),
                                     uint32_t(length));
            if (at == uint32_t(length))
                return false;
            r_range = QKStringRange{at, needle->length};
            return true;
        }
    }
    return QKStringFirstIndexOfStringInRange(units, uint32_t(from), uint32_t(length - from), text, options, &r_range);
}

// The first accepted match at or after from; r_start and r_end bound the found range.
bool SearchParagraph(const QKParagraph *paragraph, uint32_t mode, QKStringRef text, QKStringOptions options,
                     const NativeNeedle *needle, int32_t from, int32_t &r_start, int32_t &r_end) {
    int32_t length = int32_t(paragraph->getLength());
    while (from < length) {
        QKStringRange range;
        if (!NextMatch(paragraph, needle, text, options, from, length, range))
            return false;
        int32_t start = int32_t(range.start), end = int32_t(range.start + range.count);
        if (Accept(paragraph, mode, start, end, r_end)) {
            r_start = start;
            return true;
        }
        from = paragraph->nextIndex(start);
    }
    return false;
}

} // namespace

bool QKField::findText(QKExecutionContext &ctx, uint32_t card_id, uint32_t mode, QKStringRef text, bool mark) {
    if (getFlag(kQKFieldFlagDontSearch) || m_card_data == nullptr || QKStringIsEmpty(text))
        return false;
    QKParagraph *paragraphs = nullptr;
    bool shared = getFlag(kQKFieldFlagSharedText);
    if (getOpenCount() != 0 && m_paragraphs != nullptr && (shared || card_id == 0 || card_id == m_card_data->getId()))
        paragraphs = m_paragraphs;
    else {
        QKCardData *record = getCardDataRecord(m_card_data, card_id, false);
        paragraphs = record != nullptr ? record->getParagraphs() : nullptr;
    }
    if (paragraphs == nullptr)
        return false;
    int32_t from = 0;
    if (mark && QKtextstate.found == this && m_found_length != 0)
        from = m_found_start + m_found_length;
    QKStringOptions options = ctx.getStringOptions();
    NativeNeedle native;
    const NativeNeedle *needle = MakeNativeNeedle(text, options, native) ? &native : nullptr;
    int32_t offset = 0;
    QKParagraph *paragraph = paragraphs;
    do {
        int32_t length = int32_t(paragraph->getLength());
        if (from <= offset + length) {
            int32_t start = 0, end = 0;
            int32_t inside = from > offset ? from - offset : 0;
            if (SearchParagraph(paragraph, mode, text, options, needle, inside, start, end)) {
                if (mark) {
                    if (QKtextstate.found != nullptr && QKtextstate.found != this)
                        QKtextstate.found->clearFound();
                    m_found_start = offset + start;
                    m_found_length = end - start;
                    QKtextstate.found = this;
                    if (getOpenCount() != 0)
                        redrawAll();
                }
                return true;
            }
        }
        offset += length + 1;
        paragraph = paragraph->nextParagraph();
    } while (paragraph != paragraphs);
    return false;
}

void QKField::clearFound() {
    if (m_found_length == 0 && QKtextstate.found != this)
        return;
    m_found_start = 0;
    m_found_length = 0;
    if (QKtextstate.found == this)
        QKtextstate.found = nullptr;
    if (getOpenCount() != 0)
        redrawAll();
}

bool QKField::getFoundRange(bool whole_line, bool with_break, int32_t &r_start, int32_t &r_end) {
    if (m_found_length == 0 || m_paragraphs == nullptr)
        return false;
    r_start = m_found_start;
    r_end = m_found_start + m_found_length;
    if (!whole_line)
        return true;
    int32_t inside = m_found_start;
    QKParagraph *paragraph = paragraphAtOffset(inside);
    r_start = m_found_start - inside;
    r_end = r_start + int32_t(paragraph->getLength());
    if (with_break && paragraph->nextParagraph() != m_paragraphs)
        r_end += 1;
    return true;
}

void QKField::scrollToFound() {
    if (m_found_length == 0 || m_paragraphs == nullptr || getOpenCount() == 0)
        return;
    int32_t inside = m_found_start;
    QKParagraph *paragraph = paragraphAtOffset(inside);
    int32_t x = 0, y = 0;
    paragraph->getIndexPosition(inside, m_fixed_line_height, x, y);
    QKRectangle text_rect = getTextRect();
    int32_t top = getTextOriginY() + getParagraphY(paragraph) + y;
    int32_t bottom = top + paragraph->getLineHeightAt(inside, m_fixed_line_height);
    if (top < text_rect.y || bottom > int32_t(text_rect.y) + text_rect.height)
        vScroll(top - (int32_t(text_rect.y) + text_rect.height / 2), false);
    int32_t left = getTextOriginX() + x;
    if (left < text_rect.x || left > int32_t(text_rect.x) + text_rect.width)
        hScroll(left - (int32_t(text_rect.x) + text_rect.width / 2), false);
    // The caret goes to the middle of the found text.
    int32_t middle = inside + m_found_length / 2;
    if (middle > int32_t(paragraph->getLength()))
        middle = int32_t(paragraph->getLength());
    if (m_focus_paragraph != nullptr && m_focus_paragraph != paragraph)
        m_focus_paragraph->clearSelection();
    m_focus_paragraph = paragraph;
    m_focus_y = getParagraphY(paragraph);
    paragraph->setCaret(middle);
    resetScrollbars(true);
    redrawAll();
    placeCaret(false, false);
}
