// The text-chunk iterator: walks the chunks of one type through a range of a string, for
// counting, "repeat for each", is-among and the offset functions.
//
// The range is cut from the string first, so every scan is bounded by the range's end;
// chunk offsets are reported relative to the whole string. Sentences, truewords and
// complex chars are segmented up front by the engine locale's break iterators; lines,
// items, paragraphs, words, code points, code units and bytes are scanned on demand; tokens
// come from a script tokenizer, each step taken with error recording suppressed.
#pragma once

#include "syntax/text_chunks.h"

class QKScriptTokenizer;

class QKTextChunkIterator {
public:
    // count UINT32_MAX runs to the end of the string.
    QKTextChunkIterator(QKChunkType type, QKStringRef text, uint32_t start = 0, uint32_t count = UINT32_MAX);
    ~QKTextChunkIterator();
    QKTextChunkIterator(const QKTextChunkIterator &) = delete;
    QKTextChunkIterator &operator=(const QKTextChunkIterator &) = delete;

    // False when construction ran out of memory (the iterator then yields nothing).
    bool isValid() const { return m_text != nullptr; }

    // Steps to the next chunk; false when none is left.
    bool next(QKExecutionContext &ctx);
    // The chunks next would still produce (the position moves to the end).
    uint32_t countChunks(QKExecutionContext &ctx);
    // The current chunk: its absolute start, length and whether it is the final one.
    uint32_t getStart() const { return m_base + m_start; }
    uint32_t getLength() const { return m_length; }
    bool isLast() const { return m_last; }
    bool copyCurrent(QKStringRef &r_string) const;

    // Whether the value equals one of the chunks, under the context's options.
    bool isAmong(QKExecutionContext &ctx, QKStringRef value);
    // The 1-based number, counted after skip chunks, of the first chunk equal to the value
    // (containing it, for the non-delimited types without whole matches); 0 when none.
    uint32_t chunkOffset(QKExecutionContext &ctx, QKStringRef value, uint32_t skip);

private:
    bool precompute();
    bool nextDelimited(QKExecutionContext &ctx);
    bool nextWord(QKExecutionContext &ctx);
    bool nextToken();
    bool delimitedIsAmong(QKExecutionContext &ctx, QKStringRef value);
    uint32_t delimitedOffset(QKExecutionContext &ctx, QKStringRef value);
    QKStringRef delimiter(QKExecutionContext &ctx) const;
    bool matchIsBounded(QKExecutionContext &ctx, uint32_t offset, uint32_t length);

    QKChunkType m_type;
    QKStringRef m_text; // the range's text; positions below are relative to it
    uint32_t m_base;    // the range's start in the whole string
    uint32_t m_end;     // the length of m_text
    uint32_t m_start = 0;
    uint32_t m_length = 0;
    uint32_t m_delimiter_length = 0; // of the delimiter that ended the current chunk
    bool m_last = false;
    bool m_first = true;
    bool m_done = false;
    QKScriptTokenizer *m_tokenizer = nullptr;
    QKStringRange *m_ranges = nullptr;
    uint32_t m_range_count = 0;
    uint32_t m_range_index = 0;
};
