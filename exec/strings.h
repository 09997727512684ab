// The "Strings" exec-module operations behind the text functions and operators: case,
// char and number conversions, normalisation, length, concatenation, containment, the
// is-among tests and offsets per chunk type, ASCII, replace, direction and text encodings.
// Each takes the context first and writes its result through its last argument; a failure
// sets the status to error (with the named execution error) and leaves the result null.
#pragma once

#include "script/execution_context.h"
#include "syntax/text_chunks.h"

constexpr uint16_t kQKStringsErrorNoMemory = 1;
constexpr uint16_t kQKStringsErrorByteToNum = 667;
constexpr uint16_t kQKStringsErrorDecodeName = 833;
constexpr uint16_t kQKStringsErrorDecode = 834;
constexpr uint16_t kQKStringsErrorEncodeName = 836;
constexpr uint16_t kQKStringsErrorEncode = 837;
constexpr uint16_t kQKStringsErrorNormalForm = 838;

void QKStringsEvalToLower(QKExecutionContext &ctx, QKStringRef input, QKStringRef &r_output);
void QKStringsEvalToUpper(QKExecutionContext &ctx, QKStringRef input, QKStringRef &r_output);

// A string or data value, as the useUnicode flag says.
void QKStringsEvalNumToChar(QKExecutionContext &ctx, uint32_t code, QKValueRef &r_output);
// A number, or the empty string for empty data.
void QKStringsEvalCharToNum(QKExecutionContext &ctx, QKValueRef value, QKValueRef &r_output);
void QKStringsEvalNumToNativeChar(QKExecutionContext &ctx, uint32_t code, QKStringRef &r_output);
void QKStringsEvalNumToCodepoint(QKExecutionContext &ctx, uint32_t code, QKStringRef &r_output);
void QKStringsEvalNativeCharToNum(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output);
void QKStringsEvalCodepointToNum(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output);
void QKStringsEvalNumToByte(QKExecutionContext &ctx, uint32_t code, QKDataRef &r_output);
void QKStringsEvalByteToNum(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output);

void QKStringsEvalNormalizeText(QKExecutionContext &ctx, QKStringRef input, QKStringRef form, QKStringRef &r_output);
// Chars (grapheme clusters).
void QKStringsEvalLength(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output);

void QKStringsEvalConcatenate(QKExecutionContext &ctx, QKStringRef left, QKStringRef right, QKStringRef &r_output);
void QKStringsEvalConcatenateWithSpace(QKExecutionContext &ctx, QKStringRef left, QKStringRef right,
                                       QKStringRef &r_output);
void QKStringsEvalConcatenateWithComma(QKExecutionContext &ctx, QKStringRef left, QKStringRef right,
                                       QKStringRef &r_output);
void QKStringsEvalConcatenateData(QKExecutionContext &ctx, QKDataRef left, QKDataRef right, QKDataRef &r_output);

// Whether a code-unit range starts and ends on char boundaries.
bool QKStringsRangeIsOnCharBoundaries(QKStringRef string, QKStringRange range);
void QKStringsEvalContains(QKExecutionContext &ctx, QKStringRef string, QKStringRef needle, bool &r_output);
void QKStringsEvalDoesNotContain(QKExecutionContext &ctx, QKStringRef string, QKStringRef needle, bool &r_output);
void QKStringsEvalBeginsWith(QKExecutionContext &ctx, QKStringRef string, QKStringRef prefix, bool &r_output);
void QKStringsEvalEndsWith(QKExecutionContext &ctx, QKStringRef string, QKStringRef suffix, bool &r_output);
void QKStringsEvalDataContains(QKExecutionContext &ctx, QKDataRef data, QKDataRef needle, bool &r_output);
void QKStringsEvalDataBeginsWith(QKExecutionContext &ctx, QKDataRef data, QKDataRef prefix, bool &r_output);
void QKStringsEvalDataEndsWith(QKExecutionContext &ctx, QKDataRef data, QKDataRef suffix, bool &r_output);

// Is-among and its negation for a chunk type (no char form); one pair per type below.
void QKStringsEvalIsAmongChunksOf(QKExecutionContext &ctx, QKChunkType type, QKStringRef value, QKStringRef text,
                                  bool &r_output);
#define QK_STRINGS_AMONG_PAIR(Name)                                                                                    \
    void QKStringsEvalIsAmongThe##Name##Of(QKExecutionContext &ctx, QKStringRef value, QKStringRef text,               \
                                           bool &r_output);                                                            \
    void QKStringsEvalIsNotAmongThe##Name##Of(QKExecutionContext &ctx, QKStringRef value, QKStringRef text,            \
                                              bool &r_output);
QK_STRINGS_AMONG_PAIR(Lines)
QK_STRINGS_AMONG_PAIR(Paragraphs)
QK_STRINGS_AMONG_PAIR(Sentences)
QK_STRINGS_AMONG_PAIR(Items)
QK_STRINGS_AMONG_PAIR(Words)
QK_STRINGS_AMONG_PAIR(TrueWords)
QK_STRINGS_AMONG_PAIR(Tokens)
QK_STRINGS_AMONG_PAIR(Codepoints)
QK_STRINGS_AMONG_PAIR(Codeunits)
#undef QK_STRINGS_AMONG_PAIR

// The offsets: needle, haystack, chunks to skip.
void QKStringsEvalChunkOffset(QKExecutionContext &ctx, QKChunkType type, QKStringRef needle, QKStringRef haystack,
                              uint32_t skip, uint32_t &r_output);
#define QK_STRINGS_OFFSET(Name)                                                                                        \
    void QKStringsEval##Name##Offset(QKExecutionContext &ctx, QKStringRef needle, QKStringRef haystack, uint32_t skip, \
                                     uint32_t &r_output);
QK_STRINGS_OFFSET(Line)
QK_STRINGS_OFFSET(Paragraph)
QK_STRINGS_OFFSET(Sentence)
QK_STRINGS_OFFSET(Item)
QK_STRINGS_OFFSET(Word)
QK_STRINGS_OFFSET(TrueWord)
QK_STRINGS_OFFSET(Token)
QK_STRINGS_OFFSET(Codepoint)
QK_STRINGS_OFFSET(Codeunit)
#undef QK_STRINGS_OFFSET
void QKStringsEvalByteOffset(QKExecutionContext &ctx, QKDataRef needle, QKDataRef haystack, uint32_t skip,
                             uint32_t &r_output);
// Chars.
void QKStringsEvalOffset(QKExecutionContext &ctx, QKStringRef needle, QKStringRef haystack, uint32_t skip,
                         uint32_t &r_output);

void QKStringsEvalIsAscii(QKExecutionContext &ctx, QKValueRef value, bool &r_output);
void QKStringsEvalIsNotAscii(QKExecutionContext &ctx, QKValueRef value, bool &r_output);
// Every occurrence, in place in the mutable text.
void QKStringsExecReplace(QKExecutionContext &ctx, QKStringRef x_text, QKStringRef pattern, QKStringRef replacement);
// "ltr" or "rtl".
void QKStringsEvalBidiDirection(QKExecutionContext &ctx, QKStringRef input, QKStringRef &r_output);

// The name reduced to lowercased ASCII letters and digits (a "0" kept only after another
// kept digit 1-9) and looked up in the twelve-name table; false when unknown.
bool QKStringsParseTextEncodingName(QKStringRef name, QKStringEncoding &r_encoding);
void QKStringsEvalTextDecode(QKExecutionContext &ctx, QKStringRef encoding, QKDataRef data, QKStringRef &r_output);
void QKStringsEvalTextEncode(QKExecutionContext &ctx, QKStringRef encoding, QKStringRef text, QKDataRef &r_output);

constexpr uint16_t kQKStringsErrorFormat = 218;
// Widths and precisions above this are refused (error 218): a script cannot make the
// engine allocate or write without bound.
constexpr uint32_t kQKStringsFormatMaxWidth = 65535;

// printf-like formatting of the arguments (values, in script order).
void QKStringsEvalFormat(QKExecutionContext &ctx, QKStringRef format, QKValueRef const *arguments, uint32_t count,
                         QKStringRef &r_output);
