// The text-chunk iterator: walks the chunks of one type through a range of a string, for
// counting, "repeat for each", is-among and the offset functions.
//
// The range is cut from the string first, so every scan is bounded by the range's end;
// chunk offsets are reported relative to the whole string. Sentences, truewords and
// complex chars are segmented up front by the engine locale's break iterators; lines,
// items, paragraphs, words, code points, code units and bytes are scanned on demand; tokens
// come from a script tokenizer, each step taken with error recording suppressed.
#pragma once

#include "script/execution_context.h"
#include "script/text_chunks.h"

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
    bool next(QKExecutionContext &ctx) {
        // The common step, inline: a one-unit delimiter already found ahead.
        if (m_queue_head < m_queue_count && delimiterPlanHolds(ctx)) {
            uint32_t position = m_start + m_length + m_delimiter_length, at = m_queue[m_queue_head];
            if (at >= position) {
                m_queue_head++;
                m_start = position;
                m_length = at - position;
                m_delimiter_length = 1;
                m_last = at + 1 >= m_end;
                return true;
            }
        }
        return nextChunk(ctx);
    }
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
    bool nextChunk(QKExecutionContext &ctx);
    QKStringRef delimiter(QKExecutionContext &ctx) const {
        return m_type == kQKChunkTypeLine ? ctx.lineDelimiter : ctx.itemDelimiter;
    }
    bool delimiterPlanHolds(QKExecutionContext &ctx) const {
        return m_type == kQKChunkTypeParagraph || (delimiter(ctx) == m_plan_delimiter &&
                                                   ctx.caseSensitive == m_plan_case && ctx.formSensitive == m_plan_form);
    }
    bool nextDelimited(QKExecutionContext &ctx);
    bool nextWord(QKExecutionContext &ctx);
    bool nextToken();
    bool delimitedIsAmong(QKExecutionContext &ctx, QKStringRef value);
    uint32_t delimitedOffset(QKExecutionContext &ctx, QKStringRef value);
    void planDelimiter(QKExecutionContext &ctx, QKStringRef d);
    uint32_t nextUnitOffset(uint32_t from);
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
    // The delimiter of the last step and the options it was planned for. A delimiter that
    // can match only its own code unit is sought unit by unit (m_unit; -1 when it cannot).
    QKStringRef m_plan_delimiter = nullptr; // one reference, so that its address stays its own
    bool m_plan_case = false;
    bool m_plan_form = false;
    int32_t m_unit = -1;
    char m_unit_byte = 0; // the unit as a native byte, valid when m_unit_native
    bool m_unit_native = false;
    // Offsets of the delimiters found ahead by the last scan of m_unit, and where it stopped.
    static constexpr uint32_t kQKDelimiterQueue = 64;
    uint32_t m_queue[kQKDelimiterQueue];
    uint32_t m_queue_head = 0;
    uint32_t m_queue_count = 0;
    uint32_t m_scan = 0;
};
