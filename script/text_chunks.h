// Text chunks: the layer a chunk expression calls for each text level. One level turns
// "n", "x to y" or an ordinal word into offsets inside the range the level above left,
// widens a deleted chunk over its delimiter and pads missing lines and items before a put.
//
// Offsets are absolute code-unit offsets into the whole text (byte offsets once a byte
// level has made the text data); every range is half-open. No operation here ever hands
// out an offset outside the text: searches stop at the range end, and the word scanner at
// the end of the whole text.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

// Chunk types: the codes of the chunk nouns in the factor keyword table.
typedef int32_t QKChunkType;
enum : int32_t {
    kQKChunkTypeLine = 59,
    kQKChunkTypeParagraph = 60,
    kQKChunkTypeSentence = 61,
    kQKChunkTypeItem = 62,
    kQKChunkTypeWord = 63,
    kQKChunkTypeTrueword = 64,
    kQKChunkTypeToken = 65,
    kQKChunkTypeChar = 66,
    kQKChunkTypeCodepoint = 67,
    kQKChunkTypeCodeunit = 68,
    kQKChunkTypeByte = 69,
};

// Ordinal codes of the keyword table that a text level accepts; every other one is error 810.
enum : int32_t {
    kQKChunkOrdinalFirst = 11, // to 20, "tenth"
    kQKChunkOrdinalTenth = 20,
    kQKChunkOrdinalLast = 21,
    kQKChunkOrdinalMiddle = 24,
    kQKChunkOrdinalAny = 25,
};

constexpr uint16_t kQKExecErrorChunkBadExtents = 810;

// The range a chunk expression narrows level by level. text is a string, or data once a
// byte level converted it (one reference, owned by the record's user); added counts the
// code units padding inserted during this evaluation.
struct QKTextChunkRange {
    QKValueRef text;
    uint32_t start;
    uint32_t end;
    int32_t added;
};

// x to y of a level (a single number n is x = y = n). force pads missing lines and items,
// whole takes the chunk's delimiter with it (delete), further says a finer level follows.
void QKTextChunkMarkByRange(QKExecutionContext &ctx, QKChunkType type, int32_t x, int32_t y, bool force, bool whole,
                            bool further, QKTextChunkRange &x_range);
void QKTextChunkMarkByOrdinal(QKExecutionContext &ctx, QKChunkType type, int32_t ordinal, bool force, bool whole,
                              bool further, QKTextChunkRange &x_range);

// One pair for each text type from line to codeunit.
#define QK_TEXT_CHUNK_ENTRY_PAIR(Name)                                                                                 \
    void QKTextChunkMark##Name##ByRange(QKExecutionContext &ctx, int32_t x, int32_t y, bool force, bool whole,         \
                                        bool further, QKTextChunkRange &x_range);                                      \
    void QKTextChunkMark##Name##ByOrdinal(QKExecutionContext &ctx, int32_t ordinal, bool force, bool whole,            \
                                          bool further, QKTextChunkRange &x_range);
QK_TEXT_CHUNK_ENTRY_PAIR(Lines)
QK_TEXT_CHUNK_ENTRY_PAIR(Paragraphs)
QK_TEXT_CHUNK_ENTRY_PAIR(Sentences)
QK_TEXT_CHUNK_ENTRY_PAIR(Items)
QK_TEXT_CHUNK_ENTRY_PAIR(Words)
QK_TEXT_CHUNK_ENTRY_PAIR(Truewords)
QK_TEXT_CHUNK_ENTRY_PAIR(Tokens)
QK_TEXT_CHUNK_ENTRY_PAIR(Chars)
QK_TEXT_CHUNK_ENTRY_PAIR(Codepoints)
QK_TEXT_CHUNK_ENTRY_PAIR(Codeunits)
#undef QK_TEXT_CHUNK_ENTRY_PAIR

// Byte levels: the text becomes data (strings through their native form), offsets kept.
void QKTextChunkMarkBytesByRange(QKExecutionContext &ctx, int32_t x, int32_t y, QKTextChunkRange &x_range);
void QKTextChunkMarkBytesByOrdinal(QKExecutionContext &ctx, int32_t ordinal, QKTextChunkRange &x_range);

// x to y as a 0-based first chunk and a count (counting the range's chunks only for
// negative numbers). text is a string or, for bytes, data.
void QKTextChunkResolveRange(QKExecutionContext &ctx, QKChunkType type, int32_t x, int32_t y, QKValueRef text,
                             uint32_t range_start, uint32_t range_length, uint32_t &r_first, uint32_t &r_count);
// An ordinal as a 0-based first chunk; valid is false for the last chunk of nothing. A
// bad ordinal records error 810 and leaves both outputs as they were.
void QKTextChunkMarkOrdinal(QKExecutionContext &ctx, QKChunkType type, int32_t ordinal, QKValueRef text,
                            uint32_t range_start, uint32_t range_length, uint32_t &r_first, bool &r_valid);
// Marks count chunks from first inside the range; add is how many chunks were missing in
// front of the first one. False only when memory runs out (status error).
bool QKTextChunkMark(QKExecutionContext &ctx, QKStringRef text, uint32_t range_start, uint32_t range_length,
                     QKChunkType type, uint32_t first, uint32_t count, bool whole, bool further, uint32_t &r_start,
                     uint32_t &r_end, uint32_t &r_add);

// The number of chunks of a type inside a range, and inside the whole text.
uint32_t QKTextChunkCount(QKExecutionContext &ctx, QKChunkType type, QKStringRef text, uint32_t range_start,
                          uint32_t range_length);
uint32_t QKTextChunkCountAll(QKExecutionContext &ctx, QKChunkType type, QKStringRef text);

// Moves a position over one word (a double-quoted string is one word, ended by its quote
// or the line delimiter) and, with skip_spaces, the White_Space after it.
void QKTextChunkSkipWord(QKExecutionContext &ctx, QKStringRef text, bool skip_spaces, uint32_t &x_position);

// Inserts add line or item delimiters at the range's end (other types pad nothing); false
// when memory runs out, the range then unchanged.
bool QKTextChunkPadDelimiters(QKExecutionContext &ctx, QKChunkType type, uint32_t add, QKTextChunkRange &x_range);

// The marked text as a new string or data value; a failed copy sets the status to error.
bool QKTextChunkCopyText(QKExecutionContext &ctx, QKStringRef text, uint32_t start, uint32_t end,
                         QKStringRef &r_string);
bool QKTextChunkCopyBytes(QKExecutionContext &ctx, QKDataRef data, uint32_t start, uint32_t end, QKDataRef &r_data);

// White_Space, per code unit.
bool QKTextChunkIsSpace(char16_t unit);
