// The "Strings" exec-module operations behind the text functions and operators: case,
// char and number conversions, normalisation, length, concatenation, containment, the
// is-among tests and offsets per chunk type, ASCII, replace, direction and text encodings.
// Each takes the context first and writes its result through its last argument; a failure
// sets the status to error (with the named execution error) and leaves the result null.
#pragma once

#include "script/execution_context.h"
#include "script/text_chunks.h"
#include "util/text_encoding_name.h"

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

// Byte chunks are single bytes: only a one-byte value can be among them.
void QKStringsEvalIsAmongTheBytesOf(QKExecutionContext &ctx, QKDataRef value, QKDataRef data, bool &r_output);
void QKStringsEvalIsNotAmongTheBytesOf(QKExecutionContext &ctx, QKDataRef value, QKDataRef data, bool &r_output);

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

void QKStringsEvalTextDecode(QKExecutionContext &ctx, QKStringRef encoding, QKDataRef data, QKStringRef &r_output);
void QKStringsEvalTextEncode(QKExecutionContext &ctx, QKStringRef encoding, QKStringRef text, QKDataRef &r_output);

constexpr uint16_t kQKStringsErrorFormat = 218;
// Widths and precisions above this are refused (error 218): a script cannot make the
// engine allocate or write without bound.
constexpr uint32_t kQKStringsFormatMaxWidth = 65535;

// printf-like formatting of the arguments (values, in script order).
void QKStringsEvalFormat(QKExecutionContext &ctx, QKStringRef format, QKValueRef const *arguments, uint32_t count,
                         QKStringRef &r_output);

// "[[expression]]" and "<?statements?>" blocks replaced by their values (a statement block
// gives "the result", which is then emptied), each run on a copy of the context with
// errors suppressed; a block that fails or is not closed stays as it is. False only when
// the result cannot be built.
bool QKStringsMergeText(QKExecutionContext &ctx, QKStringRef text, QKStringRef &r_output);
void QKStringsEvalMerge(QKExecutionContext &ctx, QKStringRef text, QKStringRef &r_output);

constexpr uint16_t kQKStringsErrorPattern = 301;
constexpr uint16_t kQKStringsErrorReplacePattern = 501;

// A pattern matcher over code-unit ranges of one subject text.
class QKStringsMatcher {
public:
    QKStringsMatcher(QKStringRef pattern, QKStringRef subject, QKStringOptions options);
    virtual ~QKStringsMatcher();
    // False with an error text (a new reference) when the pattern is unusable.
    virtual bool prepare(QKStringRef &r_error) = 0;
    virtual bool match(uint32_t start, uint32_t length) = 0;

protected:
    QKStringRef m_pattern;
    QKStringRef m_subject;
    QKStringOptions m_options;
};

// "*" any run, "?" one character, "[...]" a set with ranges ("!" first negates); native
// text and pattern are matched byte by byte.
class QKStringsWildcardMatcher : public QKStringsMatcher {
public:
    using QKStringsMatcher::QKStringsMatcher;
    bool prepare(QKStringRef &r_error) override;
    bool match(uint32_t start, uint32_t length) override;
};

// The pattern in NFC, caseless for options 2 and 3; for options 1 and 2 the range is put
// into NFC before it is matched.
class QKStringsRegexMatcher : public QKStringsMatcher {
public:
    QKStringsRegexMatcher(QKStringRef pattern, QKStringRef subject, QKStringOptions options);
    bool prepare(QKStringRef &r_error) override;
    bool match(uint32_t start, uint32_t length) override;
};

// The byte matcher of native texts; caseless folds ASCII letters only.
bool QKStringsMatchNativeWildcard(const char *pattern, uint32_t pattern_length, const char *text, uint32_t length,
                                  bool caseless);
// Keeps the lines (or items) for which the matcher's answer differs from without.
void QKStringsFilterChunks(QKExecutionContext &ctx, QKStringRef text, QKStringsMatcher &matcher, bool without,
                           bool lines, QKStringRef &r_output);
void QKStringsExecFilterWildcard(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                                 bool lines, QKStringRef &r_output);
void QKStringsExecFilterRegex(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                              bool lines, QKStringRef &r_output);
void QKStringsExecFilterWildcardIntoIt(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                                       bool lines);
void QKStringsExecFilterRegexIntoIt(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                                    bool lines);

// Whether the pattern matches; r_captures[i] (count slots, new references) receives group
// i + 1's text (the numbering wraps to 0 after 49), or the empty string.
void QKStringsEvalMatchText(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, uint32_t count,
                            QKStringRef *r_captures, bool &r_matched);
// The same, the slots in pairs: start + 1 and end offsets of each group as text.
void QKStringsEvalMatchChunk(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, uint32_t count,
                             QKStringRef *r_captures, bool &r_matched);
void QKStringsEvalReplaceText(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, QKStringRef replacement,
                              QKStringRef &r_output);

constexpr uint16_t kQKStringsErrorNotOneCodepoint = 840;
constexpr uint16_t kQKStringsErrorPropertyName = 841;

// The table entry of a property name (underscores as spaces, caselessly); -1 when unknown.
int32_t QKStringsParseCodepointPropertyName(QKStringRef name);
// A boolean, a number, or a string, by the property's kind.
void QKStringsEvalCodepointProperty(QKExecutionContext &ctx, QKStringRef codepoint, QKStringRef property,
                                    QKValueRef &r_output);
