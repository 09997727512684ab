// The "Strings" exec-module operations (see strings.h).
#include "exec/strings.h"

#include "foundation/unicode/unicode.h"
#include "script/text_chunk_iterator.h"
#include "util/regex.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Carries out text work for scripts: case, character codes, search, offsets, formatting,
// filtering, regular expressions and Unicode property lookup. The Eval functions put their result
// in a final reference argument and report failure on the execution context, as a numbered error
// or, when no number is given, by the error status alone. Comparison options, delimiters and the
// Unicode switch come from that context too. Filters run one loop over delimited chunks with a
// wildcard or regex matcher. Formatting threads one state struct through its parsing steps, and
// property lookup goes from a name to a table row to an ICU call.
static void QKStringsFail(QKExecutionContext &ctx, uint16_t error = 0) {
    if (error != 0)
        ctx.legacyThrow(error);
    else
        ctx.status = kQKExecutionStatusError;
}

// ---------------------------------------------------------------------------------------
// Case.

static void QKStringsChangeCase(QKExecutionContext &ctx, QKStringRef input, bool upper, QKStringRef &r_output) {
    // The case functions edit in place, so they get a mutable copy and the input stays as it was.
    // The chain stops at the first failure, and the last step gives the caller a reference of its
    // own, which is why the working copy is released on both paths.
    QKStringRef copy = nullptr;
    r_output = nullptr;
    bool ok = QKStringMutableCopy(input, copy) &&
              (upper ? QKStringUppercase(copy, kQKDefaultLocale) : QKStringLowercase(copy, kQKDefaultLocale)) &&
              QKStringCopy(copy, r_output);
    QKValueRelease(copy);
    if (!ok) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
}

void QKStringsEvalToLower(QKExecutionContext &ctx, QKStringRef input, QKStringRef &r_output) {
    QKStringsChangeCase(ctx, input, false, r_output);
}

void QKStringsEvalToUpper(QKExecutionContext &ctx, QKStringRef input, QKStringRef &r_output) {
    QKStringsChangeCase(ctx, input, true, r_output);
}

// ---------------------------------------------------------------------------------------
// Chars, bytes and numbers.

void QKStringsEvalNumToChar(QKExecutionContext &ctx, uint32_t code, QKValueRef &r_output) {
    bool ok;
    if (ctx.useUnicode) {
        // The code is cut to 16 bits, so 65601 (0x10041) gives the unit 0x0041. The result on this
        // branch is two bytes of data in the machine's byte order, not a string;
        // QKStringsEvalCharToNum reads the same layout back.
        uint16_t unit = uint16_t(code);
        QKDataRef data = nullptr;
        ok = QKDataCreateWithBytes(&unit, 2, data);
        r_output = data;
    } else {
        // The low eight bits alone count: 321 (0x141) becomes the byte 0x41, "A".
        // QKStringsEvalNumToNativeChar answers codes above 255 with a question mark instead.
        char byte = char(code & 0xFF);
        QKStringRef s = nullptr;
        ok = QKStringCreateWithNativeChars(&byte, 1, s);
        r_output = s;
    }
    if (!ok) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
}

// Wraps a double as a number value. r_output is null whenever this returns false, so a caller has
// only the error left to report.
static bool QKStringsNumber(double value, QKValueRef &r_output) {
    QKNumberRef n = nullptr;
    bool ok = QKNumberCreateWithReal(value, n);
    r_output = ok ? n : nullptr;
    return ok;
}

void QKStringsEvalCharToNum(QKExecutionContext &ctx, QKValueRef value, QKValueRef &r_output) {
    QKDataRef data = nullptr;
    r_output = nullptr;
    // Works from the value's bytes, the counterpart of QKStringsEvalNumToChar: the first unit or
    // byte is read and whatever follows it is ignored.
    if (!ctx.convertToData(value, data)) {
        QKStringsFail(ctx);
        return;
    }
    uint32_t count = QKDataGetByteCount(data);
    bool ok;
    // Empty input answers with the empty string and no error, so a caller must not assume that the
    // result is a number.
    if (count == 0) {
        r_output = QKValueRetain(kQKEmptyString);
        ok = true;
    } else if (ctx.useUnicode) {
        uint16_t unit = 0;
        // With useUnicode set a unit needs two bytes; a single byte cannot form one and yields -1.
        // The unit is read with memcpy because the byte pointer need not be aligned for a 16-bit
        // load.
        if (count >= 2)
            std::memcpy(&unit, QKDataGetBytePtr(data), 2);
        ok = QKStringsNumber(count < 2 ? -1.0 : double(unit), r_output);
    } else {
        ok = QKStringsNumber(QKDataGetByteAtIndex(data, 0), r_output);
    }
    QKValueRelease(data);
    if (!ok)
        QKStringsFail(ctx);
}

void QKStringsEvalNumToNativeChar(QKExecutionContext &ctx, uint32_t code, QKStringRef &r_output) {
    // The range test has to come before the narrowing cast, which would turn 321 into "A" instead
    // of "?".
    char byte = code > 255 ? '?' : char(code);
    if (!QKStringCreateWithNativeChars(&byte, 1, r_output)) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
}

void QKStringsEvalNumToCodepoint(QKExecutionContext &ctx, uint32_t code, QKStringRef &r_output) {
    // Two units are the most one code point needs in UTF-16. Values from 0x110000 up lie outside
    // Unicode and become U+FFFD, values below 0x10000 are their own unit, and the rest are split:
    // 0x1F600 becomes 0xD83D 0xDE00 with a count of 2.
    char16_t units[2];
    uint32_t count = 1;
    if (code >= 0x110000)
        units[0] = u'\uFFFD';
    else if (code < 0x10000)
        units[0] = char16_t(code);
    else
        count = QKUnicodeCodepointToSurrogates(code, units);
    if (!QKStringCreateWithChars(units, count, r_output)) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
}

void QKStringsEvalNativeCharToNum(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output) {
    uint32_t length = QKStringGetLength(input);
    // The limit is in UTF-16 units, so a character written as a surrogate pair is refused here as
    // well. r_output is not written in that case.
    if (length > 1) {
        QKStringsFail(ctx);
        return;
    }
    // The uint8_t cast keeps native characters from 128 up positive. Where char is signed, byte
    // 0xE9 would otherwise widen to 4294967273 instead of 233.
    r_output = length == 0 ? 0 : uint8_t(QKUnicodeCharToNativeLossy(QKStringGetCharAtIndex(input, 0)));
}

void QKStringsEvalCodepointToNum(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output) {
    // Empty text gives 0, one unit gives its own value, and two units are accepted only as a valid
    // surrogate pair, so 0xD83D 0xDE00 gives 0x1F600. Two ordinary characters, or anything longer,
    // is an error.
    uint32_t length = QKStringGetLength(input);
    if (length == 0)
        r_output = 0;
    else if (length == 1)
        r_output = QKStringGetCharAtIndex(input, 0);
    else if (length == 2 && QKStringIsValidSurrogatePair(input, 0))
        r_output = QKUnicodeSurrogatesToCodepoint(QKStringGetCharAtIndex(input, 0), QKStringGetCharAtIndex(input, 1));
    else
        QKStringsFail(ctx);
}

void QKStringsEvalNumToByte(QKExecutionContext &ctx, uint32_t code, QKDataRef &r_output) {
    // Codes wrap modulo 256: 300 gives the byte 44.
    uint8_t byte = uint8_t(code);
    if (!QKDataCreateWithBytes(&byte, 1, r_output)) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
}

void QKStringsEvalByteToNum(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output) {
    // Converts as QKStringsEvalNativeCharToNum does, but input of more than one unit raises a
    // numbered error here rather than the bare error status.
    uint32_t length = QKStringGetLength(input);
    if (length > 1) {
        QKStringsFail(ctx, kQKStringsErrorByteToNum);
        return;
    }
    r_output = length == 0 ? 0 : uint8_t(QKUnicodeCharToNativeLossy(QKStringGetCharAtIndex(input, 0)));
}

// ---------------------------------------------------------------------------------------
// Normalisation and length.

void QKStringsEvalNormalizeText(QKExecutionContext &ctx, QKStringRef input, QKStringRef form, QKStringRef &r_output) {
    // Pairs each form name with the function that produces it, so supporting another form takes
    // one more row. Names are compared without regard to case, so "nfc" selects the first row.
    static const struct {
        const char *name;
        bool (*normalize)(QKStringRef, QKStringRef &);
    } forms[] = {{"NFC", QKStringNormalizedToNFC},
                 {"NFD", QKStringNormalizedToNFD},
                 {"NFKC", QKStringNormalizedToNFKC},
                 {"NFKD", QKStringNormalizedToNFKD}};
    r_output = nullptr;
    for (const auto &f : forms) {
        if (!QKStringIsEqualToCString(form, f.name, kQKStringOptionCaseless))
            continue;
        if (!f.normalize(input, r_output)) {
            r_output = nullptr;
            QKStringsFail(ctx);
        }
        // Leaving here, whether or not the normalisation worked, means the error after the loop
        // stands for an unknown form name and nothing else.
        return;
    }
    QKStringsFail(ctx, kQKStringsErrorNormalForm);
}

void QKStringsEvalLength(QKExecutionContext &ctx, QKStringRef input, uint32_t &r_output) {
    // Length is counted in graphemes, not units: the range of the whole string in units is mapped
    // to graphemes and the count of that range is the answer. "e" followed by U+0301 is two units
    // but has length 1.
    QKStringRange chars{0, 0};
    if (!QKStringUnmapIndices(input, kQKCharUnitGrapheme, 0, QKStringGetLength(input), chars)) {
        QKStringsFail(ctx);
        return;
    }
    r_output = chars.count;
}

// ---------------------------------------------------------------------------------------
// Concatenation: a result that cannot be built is error 1.

static void QKStringsJoin(QKExecutionContext &ctx, QKStringRef left, QKStringRef right, char16_t separator,
                          QKStringRef &r_output) {
    // A separator of 0 stands for no separator, which is how the plain concatenation shares this
    // function; a NUL can therefore not be asked for as a separator.
    bool ok = separator == 0 ? QKStringCreateByConcatenating(r_output, left, right)
                             : QKStringCreateByConcatenatingWithSeparator(r_output, separator, left, right);
    if (!ok) {
        r_output = nullptr;
        QKStringsFail(ctx, kQKStringsErrorNoMemory);
    }
}

void QKStringsEvalConcatenate(QKExecutionContext &ctx, QKStringRef left, QKStringRef right, QKStringRef &r_output) {
    QKStringsJoin(ctx, left, right, 0, r_output);
}

void QKStringsEvalConcatenateWithSpace(QKExecutionContext &ctx, QKStringRef left, QKStringRef right,
                                       QKStringRef &r_output) {
    QKStringsJoin(ctx, left, right, u' ', r_output);
}

void QKStringsEvalConcatenateWithComma(QKExecutionContext &ctx, QKStringRef left, QKStringRef right,
                                       QKStringRef &r_output) {
    QKStringsJoin(ctx, left, right, u',', r_output);
}

void QKStringsEvalConcatenateData(QKExecutionContext &ctx, QKDataRef left, QKDataRef right, QKDataRef &r_output) {
    if (!QKDataCreateByConcatenating(r_output, left, right)) {
        r_output = nullptr;
        QKStringsFail(ctx, kQKStringsErrorNoMemory);
    }
}

// ---------------------------------------------------------------------------------------
// Containment and prefixes.

bool QKStringsRangeIsOnCharBoundaries(QKStringRef string, QKStringRange range) {
    // Maps the range to graphemes and back again. The way back ends on grapheme boundaries, so a
    // range that cuts a cluster cannot return unchanged: in "e" plus U+0301 the range {0, 1} falls
    // in a cluster that spans {0, 2}, and the comparison fails. A mapping that fails counts as not
    // on a boundary.
    QKStringRange chars{0, 0}, back{0, 0};
    if (!QKStringUnmapIndices(string, kQKCharUnitGrapheme, range.start, range.count, chars) ||
        !QKStringMapIndices(string, kQKCharUnitGrapheme, chars.start, chars.count, back))
        return false;
    return back.start == range.start && back.count == range.count;
}

void QKStringsEvalContains(QKExecutionContext &ctx, QKStringRef string, QKStringRef needle, bool &r_output) {
    QKStringRange match{0, 0};
    // An empty needle is contained in nothing, and testing it first keeps it away from the search.
    // The match found is then checked against grapheme boundaries, so a plain "e" is not reported
    // inside "e" plus U+0301.
    r_output = !QKStringIsEmpty(needle) &&
               QKStringFirstIndexOfStringInRange(string, 0, QKStringGetLength(string), needle, ctx.getStringOptions(),
                                                 &match) &&
               QKStringsRangeIsOnCharBoundaries(string, match);
}

void QKStringsEvalDoesNotContain(QKExecutionContext &ctx, QKStringRef string, QKStringRef needle, bool &r_output) {
    QKStringsEvalContains(ctx, string, needle, r_output);
    r_output = !r_output;
}

void QKStringsEvalBeginsWith(QKExecutionContext &ctx, QKStringRef string, QKStringRef prefix, bool &r_output) {
    // Receives the number of units the match covers in the string itself. That can differ from the
    // length of the prefix when the options let different spellings compare equal, so the boundary
    // check must use this value and not the prefix length.
    uint32_t matched = 0;
    r_output = QKStringSubstringBeginsWith(string, 0, QKStringGetLength(string), prefix, ctx.getStringOptions(),
                                           matched) &&
               QKStringsRangeIsOnCharBoundaries(string, QKStringRange{0, matched});
}

void QKStringsEvalEndsWith(QKExecutionContext &ctx, QKStringRef string, QKStringRef suffix, bool &r_output) {
    // The matched part is placed by counting back from the end of the string, and the std::min
    // keeps that unsigned subtraction from wrapping below zero.
    uint32_t matched = 0, length = QKStringGetLength(string);
    r_output = QKStringSubstringEndsWith(string, 0, length, suffix, ctx.getStringOptions(), matched) &&
               QKStringsRangeIsOnCharBoundaries(string, QKStringRange{length - std::min(matched, length), matched});
}

void QKStringsEvalDataContains(QKExecutionContext &ctx, QKDataRef data, QKDataRef needle, bool &r_output) {
    uint32_t n = QKDataGetByteCount(needle), length = QKDataGetByteCount(data);
    // Settles two cases without a search: an empty needle gives true and one longer than the data
    // gives false. The text form, QKStringsEvalContains, answers false for an empty needle.
    if (n == 0 || n > length) {
        r_output = n == 0;
        return;
    }
    const uint8_t *bytes = QKDataGetBytePtr(data), *pattern = QKDataGetBytePtr(needle);
    r_output = std::search(bytes, bytes + length, pattern, pattern + n) != bytes + length;
}

void QKStringsEvalDataBeginsWith(QKExecutionContext &ctx, QKDataRef data, QKDataRef prefix, bool &r_output) {
    uint32_t n = QKDataGetByteCount(prefix);
    // Comparing the sizes first keeps memcmp from reading past the end of shorter data. This is an
    // exact byte comparison that takes no notice of the context's options, and an empty prefix
    // gives true.
    r_output = n <= QKDataGetByteCount(data) && std::memcmp(QKDataGetBytePtr(data), QKDataGetBytePtr(prefix), n) == 0;
}

void QKStringsEvalDataEndsWith(QKExecutionContext &ctx, QKDataRef data, QKDataRef suffix, bool &r_output) {
    uint32_t n = QKDataGetByteCount(suffix), length = QKDataGetByteCount(data);
    // The size test must stay on the left: it makes sure that length - n, the offset where the
    // suffix would start, cannot wrap.
    r_output = n <= length && std::memcmp(QKDataGetBytePtr(data) + length - n, QKDataGetBytePtr(suffix), n) == 0;
}

// ---------------------------------------------------------------------------------------
// Is-among and offsets, through the chunk iterator.

void QKStringsEvalIsAmongChunksOf(QKExecutionContext &ctx, QKChunkType type, QKStringRef value, QKStringRef text,
                                  bool &r_output) {
    // The iterator does the splitting for the chunk type and the comparison with the value. A
    // constructor cannot return a failure, so isValid has to be asked before the iterator is used.
    QKTextChunkIterator iterator(type, text);
    if (!iterator.isValid()) {
        QKStringsFail(ctx);
        return;
    }
    r_output = iterator.isAmong(ctx, value);
}

// Defines a function and its negation for one chunk type. Name is pasted into both function names,
// so it has to match the declarations, and code is the chunk type handed on to
// QKStringsEvalIsAmongChunksOf.
#define QK_STRINGS_AMONG_PAIR(Name, code)                                                                              \
    void QKStringsEvalIsAmongThe##Name##Of(QKExecutionContext &ctx, QKStringRef value, QKStringRef text,               \
                                           bool &r_output) {                                                           \
        QKStringsEvalIsAmongChunksOf(ctx, code, value, text, r_output);                                                \
    }                                                                                                                  \
    void QKStringsEvalIsNotAmongThe##Name##Of(QKExecutionContext &ctx, QKStringRef value, QKStringRef text,            \
                                              bool &r_output) {                                                        \
        QKStringsEvalIsAmongChunksOf(ctx, code, value, text, r_output);                                                \
        r_output = !r_output;                                                                                          \
    }
// The nine uses below define eighteen functions. A search for one of their full names finds no
// definition in this source, since the names exist only after the macro is expanded.
QK_STRINGS_AMONG_PAIR(Lines, kQKChunkTypeLine)
QK_STRINGS_AMONG_PAIR(Paragraphs, kQKChunkTypeParagraph)
QK_STRINGS_AMONG_PAIR(Sentences, kQKChunkTypeSentence)
QK_STRINGS_AMONG_PAIR(Items, kQKChunkTypeItem)
QK_STRINGS_AMONG_PAIR(Words, kQKChunkTypeWord)
QK_STRINGS_AMONG_PAIR(TrueWords, kQKChunkTypeTrueword)
QK_STRINGS_AMONG_PAIR(Tokens, kQKChunkTypeToken)
QK_STRINGS_AMONG_PAIR(Codepoints, kQKChunkTypeCodepoint)
QK_STRINGS_AMONG_PAIR(Codeunits, kQKChunkTypeCodeunit)
#undef QK_STRINGS_AMONG_PAIR

void QKStringsEvalChunkOffset(QKExecutionContext &ctx, QKChunkType type, QKStringRef needle, QKStringRef haystack,
                              uint32_t skip, uint32_t &r_output) {
    // Offsets by chunk follow the same path as the is-among test: build the iterator, check it,
    // then let it count. Needle, skip and context go through unchanged, so the iterator alone
    // decides how a chunk is compared and counted.
    QKTextChunkIterator iterator(type, haystack);
    if (!iterator.isValid()) {
        QKStringsFail(ctx);
        return;
    }
    r_output = iterator.chunkOffset(ctx, needle, skip);
}

// Defines one offset function for a chunk type as a thin call to QKStringsEvalChunkOffset; Name
// again becomes part of the function name.
#define QK_STRINGS_OFFSET(Name, code)                                                                                  \
    void QKStringsEval##Name##Offset(QKExecutionContext &ctx, QKStringRef needle, QKStringRef haystack, uint32_t skip, \
                                     uint32_t &r_output) {                                                             \
        QKStringsEvalChunkOffset(ctx, code, needle, haystack, skip, r_output);                                         \
    }
QK_STRINGS_OFFSET(Line, kQKChunkTypeLine)
QK_STRINGS_OFFSET(Paragraph, kQKChunkTypeParagraph)
QK_STRINGS_OFFSET(Sentence, kQKChunkTypeSentence)
QK_STRINGS_OFFSET(Item, kQKChunkTypeItem)
QK_STRINGS_OFFSET(Word, kQKChunkTypeWord)
QK_STRINGS_OFFSET(TrueWord, kQKChunkTypeTrueword)
QK_STRINGS_OFFSET(Token, kQKChunkTypeToken)
QK_STRINGS_OFFSET(Codepoint, kQKChunkTypeCodepoint)
QK_STRINGS_OFFSET(Codeunit, kQKChunkTypeCodeunit)
#undef QK_STRINGS_OFFSET

void QKStringsEvalByteOffset(QKExecutionContext &ctx, QKDataRef needle, QKDataRef haystack, uint32_t skip,
                             uint32_t &r_output) {
    uint32_t n = QKDataGetByteCount(needle), length = QKDataGetByteCount(haystack);
    r_output = 0;
    // The order of these tests matters: skip >= length is ruled out before length - skip is
    // computed, which would wrap otherwise. Each of the three cases leaves the result at 0, the
    // answer for "not found".
    if (n == 0 || skip >= length || n > length - skip)
        return;
    const uint8_t *bytes = QKDataGetBytePtr(haystack), *pattern = QKDataGetBytePtr(needle);
    const uint8_t *hit = std::search(bytes + skip, bytes + length, pattern, pattern + n);
    // The offset is 1-based and counted from the end of the skipped part. For the bytes 01 02 03
    // 02, the needle 02 and a skip of 2, the hit is at index 3 and the result is 3 - 2 + 1 = 2.
    if (hit != bytes + length)
        r_output = uint32_t(hit - bytes) - skip + 1;
}

void QKStringsEvalOffset(QKExecutionContext &ctx, QKStringRef needle, QKStringRef haystack, uint32_t skip,
                         uint32_t &r_output) {
    r_output = 0;
    // An empty needle leaves the result at 0, the same answer as for a needle that is not found.
    if (QKStringIsEmpty(needle))
        return;
    uint32_t length = QKStringGetLength(haystack);
    QKStringRange skipped{0, 0}, match{0, 0}, before{0, 0};
    // The skip is given in graphemes while the search works in units, so it is converted first.
    if (!QKStringMapIndices(haystack, kQKCharUnitGrapheme, 0, skip, skipped)) {
        QKStringsFail(ctx);
        return;
    }
    // Holding the start at the length keeps length - from from wrapping, so a skip beyond the text
    // searches an empty tail and gives 0.
    uint32_t from = std::min(skipped.start + skipped.count, length);
    if (!QKStringFirstIndexOfStringInRange(haystack, from, length - from, needle, ctx.getStringOptions(), &match))
        return;
    // Turns the units before the match back into a grapheme count. For "b" in "abcb" with a skip
    // of 2, the search starts at 2 and matches at 3; three graphemes lie before it, so the result
    // is 3 - 2 + 1 = 2, the second character after the skipped ones.
    if (!QKStringUnmapIndices(haystack, kQKCharUnitGrapheme, 0, match.start, before)) {
        QKStringsFail(ctx);
        return;
    }
    r_output = before.count - std::min(before.count, skip) + 1;
}

// ---------------------------------------------------------------------------------------
// ASCII, replace, direction.

void QKStringsEvalIsAscii(QKExecutionContext &ctx, QKValueRef value, bool &r_output) {
    r_output = false;
    // An array answers false without an error, which is why it is turned away before the
    // conversion to a string is tried.
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray)
        return;
    QKStringRef text = nullptr;
    if (!ctx.convertToString(value, text)) {
        QKStringsFail(ctx);
        return;
    }
    uint32_t length = QKStringGetLength(text);
    // Starting from length > 0 makes empty text count as not ASCII. The same flag ends the loop at
    // the first unit that fails.
    bool ascii = length > 0;
    for (uint32_t i = 0; ascii && i < length; i++) {
        char16_t unit = QKStringGetCharAtIndex(text, i);
        ascii = unit != 0 && unit < 128; // a NUL would end the C string early
    }
    QKValueRelease(text);
    r_output = ascii;
}

void QKStringsEvalIsNotAscii(QKExecutionContext &ctx, QKValueRef value, bool &r_output) {
    QKStringsEvalIsAscii(ctx, value, r_output);
    r_output = !r_output;
}

void QKStringsExecReplace(QKExecutionContext &ctx, QKStringRef x_text, QKStringRef pattern, QKStringRef replacement) {
    // The text is edited in place and there is no separate result, so the caller has to pass a
    // mutable string. The context's options decide what counts as an occurrence.
    if (!QKStringFindAndReplace(x_text, pattern, replacement, ctx.getStringOptions()))
        QKStringsFail(ctx);
}

void QKStringsEvalBidiDirection(QKExecutionContext &ctx, QKStringRef input, QKStringRef &r_output) {
    // A native string is taken as left to right without looking at its characters; only other
    // strings are asked for their direction.
    bool rtl = !QKStringIsNative(input) && !QKStringIsLeftToRight(input);
    if (!QKStringCreateWithCString(rtl ? "rtl" : "ltr", r_output)) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
}

// ---------------------------------------------------------------------------------------
// Text encodings.

void QKStringsEvalTextDecode(QKExecutionContext &ctx, QKStringRef encoding, QKDataRef data, QKStringRef &r_output) {
    QKStringEncoding code = 0;
    r_output = nullptr;
    // The name is settled before the bytes are touched, and the two failures carry different error
    // numbers, so a script can tell an unknown encoding name from data that does not decode.
    if (!QKStringsParseTextEncodingName(encoding, code)) {
        QKStringsFail(ctx, kQKStringsErrorDecodeName);
        return;
    }
    if (!QKStringCreateWithBytes(QKDataGetBytePtr(data), QKDataGetByteCount(data), code, false, r_output)) {
        r_output = nullptr;
        QKStringsFail(ctx, kQKStringsErrorDecode);
    }
}

void QKStringsEvalTextEncode(QKExecutionContext &ctx, QKStringRef encoding, QKStringRef text, QKDataRef &r_output) {
    QKStringEncoding code = 0;
    r_output = nullptr;
    // Follows the same two steps as decoding, with an error number of its own for the name and
    // another for text that cannot be encoded.
    if (!QKStringsParseTextEncodingName(encoding, code)) {
        QKStringsFail(ctx, kQKStringsErrorEncodeName);
        return;
    }
    if (!QKStringEncode(text, code, false, r_output)) {
        r_output = nullptr;
        QKStringsFail(ctx, kQKStringsErrorEncode);
    }
}

// ---------------------------------------------------------------------------------------
// Format. Every conversion but s goes to the C library, measured first and written into a
// buffer of that size.

struct QKStringsFormatState {
    // The context, the format and the arguments are borrowed and not retained by this struct, so
    // it must not outlive the QKStringsEvalFormat call that fills it.
    QKExecutionContext &ctx;
    QKStringRef format;
    // Both count UTF-16 units of the format; position is the next unit not yet read.
    uint32_t length, position;
    QKValueRef const *arguments;
    // next is the index of the first unused argument. It moves on only after an argument has been
    // converted, so a refusal can still point at the one that failed.
    uint32_t count, next;
    // The mutable string that the conversions append to. QKStringsEvalFormat creates it and
    // releases it.
    QKStringRef output;
};

static char16_t QKStringsFormatPeek(const QKStringsFormatState &s, uint32_t ahead = 0) {
    // Answers 0 past the end of the format. The parsing loops rely on this to stop without bounds
    // checks of their own, since 0 is none of the characters they look for.
    return s.position + ahead < s.length ? QKStringGetCharAtIndex(s.format, s.position + ahead) : 0;
}

static int QKStringsHexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // Minus one keeps "not a hex digit" apart from the digit 0, so callers test for >= 0.
    return -1;
}

// The unit a backslash escape stands for; position is on the backslash.
static char16_t QKStringsFormatEscape(QKStringsFormatState &s) {
    // The two arrays run in parallel: the letter at index i stands for the control character at
    // index i. A new escape has to be added at the same place in both.
    static const char letters[] = "abfnrtv", codes[] = "\a\b\f\n\r\t\v";
    char16_t c = QKStringsFormatPeek(s, 1);
    // Steps over the backslash and the character after it in one go, so the numeric escapes below
    // read on from the first character behind those two.
    s.position += 2;
    if (c == u'"' || c == u'\'' || c == u'?' || c == u'\\')
        return c;
    for (int i = 0; letters[i] != 0; i++)
        if (c == char16_t(letters[i]))
            return char16_t(codes[i]);
    // Reads one or two hex digits: "\x41" gives 4 * 16 + 1 = 65, "A". A third digit is left in the
    // format and printed as ordinary text.
    if (c == u'x' && QKStringsHexDigit(QKStringsFormatPeek(s)) >= 0) {
        int value = 0;
        for (int i = 0; i < 2 && QKStringsHexDigit(QKStringsFormatPeek(s)) >= 0; i++, s.position++)
            value = value * 16 + QKStringsHexDigit(QKStringsFormatPeek(s));
        return char16_t(value);
    }
    if (c >= u'0' && c <= u'9') {
        // The first digit is already in c and consumed, so the loop takes at most two more in base
        // 8. "\101" goes 1, 8, 65 and gives "A". Three digits can exceed a byte, and the mask
        // below cuts them: "\777" is 511 and becomes 255.
        int value = c - u'0';
        for (int i = 1; i < 3 && QKStringsFormatPeek(s) >= u'0' && QKStringsFormatPeek(s) <= u'9'; i++, s.position++)
            value = value * 8 + (QKStringsFormatPeek(s) - u'0');
        return char16_t(value & 0xFF);
    }
    return 0;
}

static QKValueRef QKStringsFormatHint(const QKStringsFormatState &s) {
    // Null means that the arguments have run out, so the error then carries no offending value.
    return s.next < s.count ? s.arguments[s.next] : nullptr;
}

static bool QKStringsFormatRefuse(QKStringsFormatState &s) {
    // Returning false lets the parsing steps end with a return of this call. The hint is the
    // argument at next, so next must still be on the refused argument at this point.
    s.ctx.legacyThrow(kQKStringsErrorFormat, QKStringsFormatHint(s));
    return false;
}

static bool QKStringsFormatInteger(QKStringsFormatState &s, int32_t &r_value) {
    // A missing argument and one that is not an integer are refused alike. The bounds test comes
    // first, so the array is not read past its end.
    if (s.next >= s.count || !s.ctx.convertToInteger(s.arguments[s.next], r_value))
        return QKStringsFormatRefuse(s);
    s.next++;
    return true;
}

// Digits or "*" (the next argument); false after recording 218.
static bool QKStringsFormatNumber(QKStringsFormatState &s, int64_t &r_value, bool &r_given) {
    r_given = false;
    r_value = 0;
    if (QKStringsFormatPeek(s) == u'*') {
        s.position++;
        int32_t n = 0;
        if (!QKStringsFormatInteger(s, n))
            return false;
        // The value is widened to 64 bits before it is negated, because -2147483648 has no
        // positive counterpart in 32 bits.
        r_value = n < 0 ? -int64_t(n) : n; // a negative width is a width (and a minus flag in C)
        r_given = true;
        if (r_value > kQKStringsFormatMaxWidth) {
            s.next--; // the refused argument is the hint
            return QKStringsFormatRefuse(s);
        }
    } else {
        while (QKStringsFormatPeek(s) >= u'0' && QKStringsFormatPeek(s) <= u'9') {
            // Capping at INT32_MAX after each digit keeps a long run of digits from overflowing
            // the 64-bit value; the test on the last line then compares the capped number with the
            // limit.
            r_value = std::min<int64_t>(r_value * 10 + (QKStringsFormatPeek(s) - u'0'), INT32_MAX);
            s.position++;
            r_given = true;
        }
    }
    return r_value <= kQKStringsFormatMaxWidth || QKStringsFormatRefuse(s);
}

static bool QKStringsFormatAppendC(QKStringsFormatState &s, const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *buffer = nullptr;
    uint32_t length = 0;
    // QKFormatAllocV allocates the buffer, and it is freed below whether or not the append worked.
    // As with printf, the argument passed must have the type the format asks for; the callers here
    // pass an int or a double.
    bool ok = QKFormatAllocV(buffer, length, format, args);
    va_end(args);
    ok = ok && QKStringAppendNativeChars(s.output, buffer, length);
    QKMemoryDeallocate(buffer);
    return ok;
}

// Padded to the width in chars: on the left, with zeros under the zero flag; with the minus
// flag on the right with spaces, as C left-justifies.
static bool QKStringsFormatString(QKStringsFormatState &s, bool zero, bool left, bool has_width, int64_t width) {
    if (s.next >= s.count)
        return QKStringsFormatRefuse(s);
    QKStringRef text = nullptr;
    if (!s.ctx.convertToString(s.arguments[s.next], text))
        return QKStringsFormatRefuse(s);
    s.next++;
    QKStringRange chars{0, 0};
    // The width counts graphemes, so "e" plus U+0301 takes one place and not two. For "ab" and a
    // width of 5 the padding is 3: "%5s" gives three spaces and "ab", "%05s" gives "000ab", and
    // "%-5s" gives "ab" and three spaces. Text wider than the width makes the padding negative;
    // the loop is then skipped and the text stays whole.
    bool ok = QKStringUnmapIndices(text, kQKCharUnitGrapheme, 0, QKStringGetLength(text), chars);
    int64_t pad = ok && has_width ? width - int64_t(chars.count) : 0;
    if (left)
        ok = ok && QKStringAppend(s.output, text);
    for (; ok && pad > 0; pad--)
        ok = QKStringAppendChar(s.output, zero && !left ? u'0' : u' ');
    if (!left)
        ok = ok && QKStringAppend(s.output, text);
    QKValueRelease(text);
    return ok;
}

// One conversion; position is on the percent sign.
static bool QKStringsFormatConversion(QKStringsFormatState &s) {
    // Keeps the first eight flag characters for the C format. Later ones are read and dropped,
    // though zero and left still take note of them.
    char flags[8];
    size_t flag_count = 0;
    s.position++;
    bool zero = false, left = false;
    for (char16_t c = QKStringsFormatPeek(s); c == u'0' || c == u' ' || c == u'#' || c == u'+' || c == u'-';
         c = QKStringsFormatPeek(s)) {
        zero = zero || c == u'0';
        left = left || c == u'-';
        if (flag_count < sizeof flags)
            flags[flag_count++] = char(c);
        s.position++;
    }
    int64_t width = 0, precision = 0;
    bool has_width = false, has_precision = false;
    // A width given as "*" uses up an argument here, before the precision and the value, so the
    // arguments must come in that order: "%*d" with 5 and 42 prints 42 in five places.
    if (!QKStringsFormatNumber(s, width, has_width))
        return false;
    if (QKStringsFormatPeek(s) == u'.') {
        s.position++;
        if (!QKStringsFormatNumber(s, precision, has_precision))
            return false;
        // Set even when no digits follow the period, because a bare period means precision 0 in C:
        // "%.f" prints 2.7 as "3".
        has_precision = true;
    }
    bool half = false;
    // Takes at most one length letter. An "l" is read but not passed on: the value handed to the C
    // library is an int, and with "l" it would be read as a long.
    if (QKStringsFormatPeek(s) == u'h' || QKStringsFormatPeek(s) == u'l') {
        half = QKStringsFormatPeek(s) == u'h';
        s.position++;
    }
    // At the end of the format the letter is 0, so an unfinished conversion such as "%5" goes on
    // to the refusal below.
    char16_t letter = QKStringsFormatPeek(s);
    s.position++;
    // Strings leave here, before the C format is built: they are appended as string values and
    // padded by grapheme, while the C route yields native characters only.
    if (letter == u's')
        return QKStringsFormatString(s, zero, left, has_width, width);
    // Both lookups need their guards. strchr also finds the closing NUL, so a letter of 0 would
    // count as known, and without the limit of 128 the cast to char could turn a wider unit into a
    // letter: U+0164 would be cut to 0x64, "d".
    const char *integers = "dioxXuc", *reals = "eEfgG";
    bool integer = letter != 0 && letter < 128 && std::strchr(integers, char(letter)) != nullptr;
    bool real = letter != 0 && letter < 128 && std::strchr(reals, char(letter)) != nullptr;
    if (!integer && !real)
        return QKStringsFormatRefuse(s);
    int32_t integer_value = 0;
    double real_value = 0;
    if (integer && !QKStringsFormatInteger(s, integer_value))
        return false;
    if (real) {
        if (s.next >= s.count || !s.ctx.convertToReal(s.arguments[s.next], real_value))
            return QKStringsFormatRefuse(s);
        s.next++;
    }
    // Both targets print what C says, where the Windows C library differs: a space or plus
    // sign concerns signed conversions only, and "#o" prints one zero for zero at
    // precision 0.
    bool is_unsigned = letter == u'o' || letter == u'u' || letter == u'x' || letter == u'X' || letter == u'c';
    // The C format is put together anew from the parsed parts. "%+5lu" becomes "%5u", since the
    // plus does not apply to an unsigned conversion and the "l" is dropped, and "%-5i" becomes
    // "%-5d".
    char spec[32] = "%";
    size_t n = 1;
    for (size_t i = 0; i < flag_count; i++)
        if (!is_unsigned || (flags[i] != ' ' && flags[i] != '+'))
            spec[n++] = flags[i];
    bool alternate = std::memchr(flags, '#', flag_count) != nullptr;
    if (letter == u'o' && alternate && has_precision && precision == 0 && integer_value == 0)
        precision = 1;
    if (has_width)
        n += std::snprintf(spec + n, sizeof spec - n, "%d", int(width));
    if (has_precision)
        n += std::snprintf(spec + n, sizeof spec - n, ".%d", int(precision));
    if (half && letter != u'c')
        spec[n++] = 'h';
    spec[n++] = char(letter == u'i' ? u'd' : letter);
    spec[n] = '\0';
    // Variable arguments carry no type of their own, so the branch and the cast must agree with
    // the letter in spec: int for the integer letters and for c, double for the others.
    return integer ? QKStringsFormatAppendC(s, spec, int(integer_value)) : QKStringsFormatAppendC(s, spec, real_value);
}

static bool QKStringsFormatRun(QKStringsFormatState &s) {
    while (s.position < s.length) {
        char16_t c = QKStringsFormatPeek(s);
        bool ok;
        // A backslash needs a character after it to be an escape; as the last unit of the format
        // it is copied like ordinary text.
        if (c == u'\\' && s.position + 1 < s.length) {
            ok = QKStringAppendChar(s.output, QKStringsFormatEscape(s));
        } else if (c == u'%' && QKStringsFormatPeek(s, 1) == u'%') {
            // A doubled percent sign has to be caught before the general case, where the second
            // sign would be taken for an unknown conversion letter and refused.
            s.position += 2;
            ok = QKStringAppendChar(s.output, u'%');
        } else if (c == u'%') {
            if (!QKStringsFormatConversion(s))
                return false;
            ok = true;
        } else {
            s.position++;
            ok = QKStringAppendChar(s.output, c);
        }
        if (!ok) {
            s.ctx.status = kQKExecutionStatusError;
            return false;
        }
    }
    return true;
}

void QKStringsEvalFormat(QKExecutionContext &ctx, QKStringRef format, QKValueRef const *arguments, uint32_t count,
                         QKStringRef &r_output) {
    // The values follow the order of the struct's fields, so a change to that order has to be
    // repeated here.
    QKStringsFormatState s{ctx, format, QKStringGetLength(format), 0, arguments, count, 0, nullptr};
    r_output = nullptr;
    if (!QKStringCreateMutableUnicode(0, s.output)) {
        QKStringsFail(ctx);
        return;
    }
    // The result is copied only after the whole format has run. When a conversion is refused, the
    // text built so far is dropped and r_output stays null.
    if (QKStringsFormatRun(s) && !QKStringCopy(s.output, r_output)) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
    QKValueRelease(s.output);
}

// ---------------------------------------------------------------------------------------
// Matchers.

QKStringsMatcher::QKStringsMatcher(QKStringRef pattern, QKStringRef subject, QKStringOptions options)
    : m_pattern(static_cast<QKStringRef>(QKValueRetain(pattern))),
      m_subject(static_cast<QKStringRef>(QKValueRetain(subject))), m_options(options) {}

QKStringsMatcher::~QKStringsMatcher() {
    // Gives back the two references taken in the constructor. A derived class that puts another
    // pattern in m_pattern must therefore store a reference it owns, as QKStringsRegexMatcher
    // does.
    QKValueRelease(m_pattern);
    QKValueRelease(m_subject);
}

static char QKStringsFoldASCII(char c, bool caseless) {
    // Folds A to Z alone, which lie 32 below their small letters in ASCII. Bytes above 127 are
    // compared as they are, whatever the caseless flag says.
    return caseless && c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Whether c is in the set starting just after "["; r_end is the offset after "]". No
// closing bracket: false, and the "[" is an ordinary character.
static bool QKStringsMatchSet(const char *p, uint32_t n, uint32_t at, char c, bool caseless, bool &r_in,
                              uint32_t &r_end) {
    uint32_t i = at;
    bool negate = i < n && p[i] == '!';
    if (negate)
        i++;
    bool in = false;
    // Members are compared as unsigned bytes, so characters above 127 sort after ASCII in a range
    // even where char is signed. Both range ends are folded like c, so with caseless set "[A-Z]"
    // also takes "q".
    uint8_t u = uint8_t(QKStringsFoldASCII(c, caseless));
    // The first member may be a closing bracket without ending the set: "[]a]" holds "]" and "a",
    // and the same goes for the place after a leading "!".
    for (bool first = true; i < n && (first || p[i] != ']'); first = false) {
        uint8_t lo = uint8_t(QKStringsFoldASCII(p[i], caseless)), hi = lo;
        // A hyphen makes a range only with a member on either side. In "[a-]" the character after
        // it closes the set, so "a" and "-" are both plain members. The bound on i + 2 keeps the
        // look ahead inside the pattern.
        if (i + 2 < n && p[i + 1] == '-' && p[i + 2] != ']') {
            hi = uint8_t(QKStringsFoldASCII(p[i + 2], caseless));
            i += 3;
        } else {
            i++;
        }
        in = in || (u >= lo && u <= hi);
    }
    // The pattern ran out before a closing bracket. r_in and r_end are left unset, so the caller
    // may use them only when this returns true.
    if (i >= n)
        return false;
    r_in = in != negate;
    r_end = i + 1;
    return true;
}

// Greedy with one backtrack point: the last "*" retries one character further.
bool QKStringsMatchNativeWildcard(const char *p, uint32_t n, const char *t, uint32_t length, bool caseless) {
    // pi and ti walk the pattern and the text. For "a*b" on "aXbYb", "a" matches and the star
    // records pattern place 2 and text place 1. "X" fails, so the star takes it in. The first "b"
    // matches and uses up the pattern, but text remains, so the star is stretched over that "b"
    // and then over "Y". The last "b" ends pattern and text together.
    uint32_t pi = 0, ti = 0, star = UINT32_MAX, resume = 0;
    while (ti < length) {
        bool step = false;
        uint32_t next = pi + 1;
        if (pi < n && p[pi] == '*') {
            // A run of stars counts as one. star keeps the pattern place after the run and resume
            // the text place up to which the star reaches; a later star overwrites both, so
            // earlier ones are not tried again.
            while (pi < n && p[pi] == '*')
                pi++;
            star = pi;
            resume = ti;
            continue;
        }
        if (pi < n && p[pi] == '?') {
            step = true;
        } else if (pi < n && p[pi] == '[') {
            bool in = false;
            uint32_t end = 0;
            if (QKStringsMatchSet(p, n, pi + 1, t[ti], caseless, in, end)) {
                step = in;
                next = end;
            } else {
                // The bracket is not closed, so it stands for itself, and next still points at the
                // character right after it.
                step = t[ti] == '[';
            }
        } else if (pi < n) {
            step = QKStringsFoldASCII(p[pi], caseless) == QKStringsFoldASCII(t[ti], caseless);
        }
        if (step) {
            pi = next;
            ti++;
        } else if (star != UINT32_MAX) {
            // Goes back to just behind the last star and lets it take in one more character.
            // resume grows by one on each retry, so the loop comes to an end.
            pi = star;
            ti = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, but stars left at the end of the pattern can still match nothing: "ab*"
    // matches "ab". Anything else left over means no match.
    while (pi < n && p[pi] == '*')
        pi++;
    return pi == n;
}

bool QKStringsWildcardMatcher::prepare(QKStringRef &r_error) {
    // A wildcard pattern needs no compiling, so there is nothing here that could fail.
    r_error = nullptr;
    return true;
}

bool QKStringsWildcardMatcher::match(uint32_t start, uint32_t length) {
    // The byte matcher can be used only when pattern and subject are both native. Otherwise the
    // string library's own wildcard match does the work under the same options.
    if (QKStringIsNative(m_subject) && QKStringIsNative(m_pattern)) {
        uint32_t pn = 0, tn = 0;
        const char *p = QKStringGetNativeCharsAndLength(m_pattern, pn);
        const char *t = QKStringGetNativeCharsAndLength(m_subject, tn);
        // The range is clamped to the subject before it is turned into a pointer, so a start or
        // length that is too large cannot lead past its characters.
        QKStringRange r = QKStringClampRange(m_subject, start, length);
        // The comparison depends on the numeric order of the option codes: those from
        // kQKStringOptionCaseless up fold case. A change to their order would change what matches
        // here.
        return QKStringsMatchNativeWildcard(p, pn, t + r.start, r.count, m_options >= kQKStringOptionCaseless);
    }
    return QKStringMatchesWildcardInRange(m_subject, start, length, m_pattern, m_options);
}

QKStringsRegexMatcher::QKStringsRegexMatcher(QKStringRef pattern, QKStringRef subject, QKStringOptions options)
    : QKStringsMatcher(pattern, subject, options) {
    QKStringRef nfc = nullptr;
    // On success the reference the base class took is released and the normalised string takes its
    // place, so the destructor still releases exactly one pattern. If normalising fails, the
    // pattern stays as it was given.
    if (QKStringNormalizedToNFC(m_pattern, nfc)) {
        QKValueRelease(m_pattern);
        m_pattern = nfc;
    }
}

bool QKStringsRegexMatcher::prepare(QKStringRef &r_error) {
    r_error = nullptr;
    // match works out the same flag in the same way. The two have to agree, or prepare would check
    // a different compiled form from the one that match runs.
    bool caseless = m_options == kQKStringOptionCaseless || m_options == kQKStringOptionFolded;
    // The compiled regex is not kept in the matcher; match asks the cache for it again by pattern
    // and case flag.
    if (QKRegexCompileCached(m_pattern, !caseless) != nullptr)
        return true;
    QKRegexLastError(r_error);
    return false;
}

bool QKStringsRegexMatcher::match(uint32_t start, uint32_t length) {
    bool caseless = m_options == kQKStringOptionCaseless || m_options == kQKStringOptionFolded;
    QKRegex *regex = QKRegexCompileCached(m_pattern, !caseless);
    if (regex == nullptr)
        return false;
    QKStringRange r = QKStringClampRange(m_subject, start, length);
    // Under the remaining options the regex runs directly on the range in the subject, with no
    // copy made.
    if (m_options != kQKStringOptionNormalized && m_options != kQKStringOptionCaseless)
        return QKRegexExecute(regex, m_subject, r.start, r.count);
    // The pattern is in NFC, so the chunk is brought to NFC as well; "e" plus U+0301 in the text
    // can then meet a composed letter in the pattern. Positions in this copy need not fit the
    // subject, which does no harm because only a yes or no is returned.
    QKStringRef part = nullptr, nfc = nullptr;
    bool matched = QKStringCopySubstring(m_subject, r.start, r.count, part) && QKStringNormalizedToNFC(part, nfc) &&
                   QKRegexExecute(regex, nfc, 0, QKStringGetLength(nfc));
    QKValueRelease(part);
    QKValueRelease(nfc);
    return matched;
}

// ---------------------------------------------------------------------------------------
// Filters.

void QKStringsFilterChunks(QKExecutionContext &ctx, QKStringRef text, QKStringsMatcher &matcher, bool without,
                           bool lines, QKStringRef &r_output) {
    // One delimiter serves both ends: it splits the text and is handed to the list that builds the
    // result. Filtering "b" out of "a,b,c" by items gives "a,c".
    QKStringRef d = lines ? ctx.lineDelimiter : ctx.itemDelimiter;
    QKTextListRef list = nullptr;
    r_output = nullptr;
    bool ok = QKTextListCreateMutableWithDelimiter(d, list);
    uint32_t length = QKStringGetLength(text), from = 0;
    while (ok) {
        QKStringRange match{length, 0};
        // A match of length zero is treated as not found, since from would not move on and the
        // loop would not end. With an empty delimiter the whole text is one chunk.
        bool found = !QKStringIsEmpty(d) &&
                     QKStringFirstIndexOfStringInRange(text, from, length - from, d, ctx.getStringOptions(), &match) &&
                     match.count > 0;
        uint32_t end = found ? match.start : length;
        // Keeps the matching chunks when without is false and the others when it is true.
        if (matcher.match(from, end - from) != without)
            ok = QKTextListAppendSubstring(list, text, QKStringRange{from, end - from});
        // The exit comes after the last chunk has been tested, so what follows the final delimiter
        // is a chunk even when it is empty: "a," is tested as "a" and then as empty text.
        if (!found)
            break;
        // Moves on by the length found in the text, not by that of the delimiter, as the two can
        // differ under the comparison options.
        from = match.start + match.count;
    }
    ok = ok && QKTextListCopyAsString(list, r_output);
    QKValueRelease(list);
    if (!ok) {
        // After a failure the caller gets an empty string to release, along with the error, and
        // not a null result.
        r_output = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
        ctx.legacyThrow(kQKStringsErrorNoMemory);
    }
}

void QKStringsExecFilterWildcard(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                                 bool lines, QKStringRef &r_output) {
    // The matcher holds the same text that is passed to the filter loop. It has to, because the
    // loop hands over offsets only and the matcher applies them to its own subject.
    QKStringsWildcardMatcher matcher(pattern, text, ctx.getStringOptions());
    QKStringsFilterChunks(ctx, text, matcher, without, lines, r_output);
}

void QKStringsExecFilterRegex(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                              bool lines, QKStringRef &r_output) {
    QKStringsRegexMatcher matcher(pattern, text, ctx.getStringOptions());
    QKStringRef error = nullptr;
    r_output = nullptr;
    // A bad pattern is reported once here, with the regex library's message as the hint, before
    // any chunk is tried. Without this step match would just answer false for each chunk. r_output
    // stays null.
    if (!matcher.prepare(error)) {
        ctx.legacyThrow(kQKStringsErrorPattern, error);
        QKValueRelease(error);
        return;
    }
    QKStringsFilterChunks(ctx, text, matcher, without, lines, r_output);
}

static void QKStringsGiveIt(QKExecutionContext &ctx, QKStringRef result) {
    // Takes over the caller's reference and releases it once the variable has been set. Null is
    // what a filter with a bad pattern leaves behind, and the variable is then cleared.
    if (result != nullptr)
        ctx.setIt(result);
    else
        ctx.clearIt();
    QKValueRelease(result);
}

void QKStringsExecFilterWildcardIntoIt(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                                       bool lines) {
    QKStringRef result = nullptr;
    QKStringsExecFilterWildcard(ctx, text, pattern, without, lines, result);
    QKStringsGiveIt(ctx, result);
}

void QKStringsExecFilterRegexIntoIt(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, bool without,
                                    bool lines) {
    QKStringRef result = nullptr;
    QKStringsExecFilterRegex(ctx, text, pattern, without, lines, result);
    QKStringsGiveIt(ctx, result);
}

// ---------------------------------------------------------------------------------------
// matchText, matchChunk, replaceText.

static QKRegex *QKStringsCompile(QKExecutionContext &ctx, QKStringRef pattern, uint16_t error) {
    // The second argument is what QKStringsRegexMatcher fills with !caseless, so the true here
    // compiles for matching with case, whatever the context's options are.
    QKRegex *regex = QKRegexCompileCached(pattern, true);
    if (regex == nullptr) {
        QKStringRef text = nullptr;
        QKRegexLastError(text);
        ctx.legacyThrow(error, text);
        QKValueRelease(text);
    }
    return regex;
}

static void QKStringsReleaseCaptures(QKStringRef *captures, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        QKValueRelease(captures[i]);
        // Clearing each entry keeps the caller from releasing the same value a second time.
        captures[i] = nullptr;
    }
}

static void QKStringsMatch(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, uint32_t count,
                           QKStringRef *r_captures, bool chunk, bool &r_matched) {
    // All entries are cleared before anything can fail, so the clean-up after a partly filled
    // array meets only values stored by this call, or null.
    for (uint32_t i = 0; i < count; i++)
        r_captures[i] = nullptr;
    QKRegex *regex = QKStringsCompile(ctx, pattern, kQKStringsErrorPattern);
    if (regex == nullptr)
        return;
    r_matched = QKRegexExecute(regex, text, 0, QKStringGetLength(text));
    bool ok = true;
    uint32_t group = 1;
    // Captures start at group 1, as group 0 is the whole match. The remainder keeps the index
    // inside the matches array when the caller asks for more captures than there are groups; it
    // then goes on with group 0.
    for (uint32_t i = 0; ok && i < count; group = (group + 1) % kQKRegexPairCount) {
        const QKRegexPair &pair = regex->matches[group];
        // A group that took no part in the match has a negative start and yields an empty string.
        // So does each capture when nothing matched, because the stored positions then do not
        // belong to this text.
        bool took_part = r_matched && pair.start >= 0 && pair.end >= pair.start;
        if (!chunk) {
            ok = took_part ? QKStringCopySubstring(text, uint32_t(pair.start), uint32_t(pair.end - pair.start),
                                                   r_captures[i])
                           : QKStringCopy(kQKEmptyString, r_captures[i]);
            i++;
            continue;
        }
        // In chunk form a group fills two entries with a 1-based start and an inclusive end. For
        // "(wor)" in "hello world" the pair is 6 and 9, which gives "7" and "9": the start goes up
        // by one, while the exclusive end already equals the inclusive 1-based one.
        ok = took_part ? QKStringFormat(r_captures[i], "%d", pair.start + 1) : QKStringCopy(kQKEmptyString, r_captures[i]);
        // With an odd count the last group has room for its start only.
        if (ok && i + 1 < count)
            ok = took_part ? QKStringFormat(r_captures[i + 1], "%d", pair.end)
                           : QKStringCopy(kQKEmptyString, r_captures[i + 1]);
        i += 2;
    }
    if (!ok) {
        // Either the whole array is filled or none of it is, so a caller never holds half a set of
        // captures after a failure.
        QKStringsReleaseCaptures(r_captures, count);
        ctx.status = kQKExecutionStatusError;
    }
}

void QKStringsEvalMatchText(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, uint32_t count,
                            QKStringRef *r_captures, bool &r_matched) {
    QKStringsMatch(ctx, text, pattern, count, r_captures, false, r_matched);
}

void QKStringsEvalMatchChunk(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, uint32_t count,
                             QKStringRef *r_captures, bool &r_matched) {
    QKStringsMatch(ctx, text, pattern, count, r_captures, true, r_matched);
}

void QKStringsEvalReplaceText(QKExecutionContext &ctx, QKStringRef text, QKStringRef pattern, QKStringRef replacement,
                              QKStringRef &r_output) {
    r_output = nullptr;
    QKRegex *regex = QKStringsCompile(ctx, pattern, kQKStringsErrorReplacePattern);
    if (regex == nullptr)
        return;
    // A pattern that begins with "^" gets one replacement at most, so the anchor is not tried
    // again where a later search begins.
    bool once = QKStringGetLength(pattern) > 0 && QKStringGetCharAtIndex(pattern, 0) == u'^';
    uint32_t length = QKStringGetLength(text), position = 0;
    QKStringRef out = nullptr;
    bool ok = QKStringCreateMutableUnicode(0, out);
    while (ok && position < length && QKRegexExecute(regex, text, position, length - position)) {
        // The positions are used as offsets from where the search began, not from the start of the
        // text. For "xaya" with "a" replaced by "b", the first search gives 1 and 2: "xb" is
        // written and position becomes 2. The second search gives 1 and 2 again: "yb" is written
        // and position becomes 4, for "xbyb" in all.
        QKRegexPair m = regex->matches[0];
        // An empty match would leave position where it is and the loop would not end. Replacing
        // stops here and the rest of the text is copied unchanged.
        if (m.end <= m.start)
            break;
        ok = QKStringAppendSubstring(out, text, position, uint32_t(m.start)) && QKStringAppend(out, replacement);
        position += uint32_t(m.end);
        if (once)
            break;
    }
    // Adds what follows the last match, which is the whole text when nothing matched.
    ok = ok && QKStringAppendSubstring(out, text, position, length - position) && QKStringCopy(out, r_output);
    QKValueRelease(out);
    if (!ok) {
        r_output = nullptr;
        QKStringsFail(ctx);
    }
}

// ---------------------------------------------------------------------------------------
// Code-point properties: 94 names with their codes (binary 0-56, 17 absent; enumerated
// 57-79; numeric value 80; code-point mappings 81-86; string properties 87-94) and the
// ICU property each one queries.

struct QKStringsPropertyEntry {
    // Spelled with spaces; the lookup turns underscores in the caller's name into spaces before it
    // compares.
    const char *name;
    // Decides how the value is produced: QKStringsPropertyValue tests this number against the
    // ranges, so a row with a code from the wrong range would be sent to the wrong ICU call.
    int32_t code;
    int32_t property; // UProperty, or the string property it stands for
};

// A row is addressed by its place in this table and not by its code. The two differ from code 18
// on, because 17 is absent: "IDS Binary Operator" has code 18 and index 17.
static const QKStringsPropertyEntry kQKStringsProperties[] = {
    {"Alphabetic", 0, UCHAR_ALPHABETIC}, {"ASCII Hex Digit", 1, UCHAR_ASCII_HEX_DIGIT},
    {"Bidi Control", 2, UCHAR_BIDI_CONTROL}, {"Bidi Mirrored", 3, UCHAR_BIDI_MIRRORED}, {"Dash", 4, UCHAR_DASH},
    {"Default Ignorable Codepoint", 5, UCHAR_DEFAULT_IGNORABLE_CODE_POINT}, {"Deprecated", 6, UCHAR_DEPRECATED},
    {"Diacritic", 7, UCHAR_DIACRITIC}, {"Extender", 8, UCHAR_EXTENDER},
    {"Full Composition Exclusion", 9, UCHAR_FULL_COMPOSITION_EXCLUSION}, {"Grapheme Base", 10, UCHAR_GRAPHEME_BASE},
    {"Grapheme Extend", 11, UCHAR_GRAPHEME_EXTEND}, {"Grapheme Link", 12, UCHAR_GRAPHEME_LINK},
    {"Hex Digit", 13, UCHAR_HEX_DIGIT}, {"Hyphen", 14, UCHAR_HYPHEN}, {"ID Continue", 15, UCHAR_ID_CONTINUE},
    {"ID Start", 16, UCHAR_ID_START}, {"IDS Binary Operator", 18, UCHAR_IDS_BINARY_OPERATOR},
    {"IDS Trinary Operator", 19, UCHAR_IDS_TRINARY_OPERATOR}, {"Join Control", 20, UCHAR_JOIN_CONTROL},
    {"Logical Order Exception", 21, UCHAR_LOGICAL_ORDER_EXCEPTION}, {"Lowercase", 22, UCHAR_LOWERCASE},
    {"Math", 23, UCHAR_MATH}, {"Noncharacter Codepoint", 24, UCHAR_NONCHARACTER_CODE_POINT},
    {"Quotation Mark", 25, UCHAR_QUOTATION_MARK}, {"Radical", 26, UCHAR_RADICAL},
    {"Soft Dotted", 27, UCHAR_SOFT_DOTTED}, {"Terminal Punctuation", 28, UCHAR_TERMINAL_PUNCTUATION},
    {"Unified Ideograph", 29, UCHAR_UNIFIED_IDEOGRAPH}, {"Uppercase", 30, UCHAR_UPPERCASE},
    {"White Space", 31, UCHAR_WHITE_SPACE}, {"XID Continue", 32, UCHAR_XID_CONTINUE},
    {"XID Start", 33, UCHAR_XID_START}, {"CASE SENSITIVE", 34, UCHAR_CASE_SENSITIVE}, {"STerm", 35, UCHAR_S_TERM},
    {"Variation Selector", 36, UCHAR_VARIATION_SELECTOR}, {"NFD INERT", 37, UCHAR_NFD_INERT},
    {"NFKD INERT", 38, UCHAR_NFKD_INERT}, {"NFC INERT", 39, UCHAR_NFC_INERT}, {"NFKC INERT", 40, UCHAR_NFKC_INERT},
    {"SEGMENT STARTER", 41, UCHAR_SEGMENT_STARTER}, {"Pattern Syntax", 42, UCHAR_PATTERN_SYNTAX},
    {"Pattern White Space", 43, UCHAR_PATTERN_WHITE_SPACE}, {"POSIX ALNUM", 44, UCHAR_POSIX_ALNUM},
    {"POSIX BLANK", 45, UCHAR_POSIX_BLANK}, {"POSIX GRAPH", 46, UCHAR_POSIX_GRAPH},
    {"POSIX PRINT", 47, UCHAR_POSIX_PRINT}, {"POSIX HEX DIGIT", 48, UCHAR_POSIX_XDIGIT}, {"Cased", 49, UCHAR_CASED},
    {"Case Ignorable", 50, UCHAR_CASE_IGNORABLE}, {"Changes When Lowercased", 51, UCHAR_CHANGES_WHEN_LOWERCASED},
    {"Changes When Uppercased", 52, UCHAR_CHANGES_WHEN_UPPERCASED},
    {"Changes When Titlecased", 53, UCHAR_CHANGES_WHEN_TITLECASED},
    {"Changes When Casefolded", 54, UCHAR_CHANGES_WHEN_CASEFOLDED},
    {"Changes When Casemapped", 55, UCHAR_CHANGES_WHEN_CASEMAPPED},
    {"Changes When NFKC Casefolded", 56, UCHAR_CHANGES_WHEN_NFKC_CASEFOLDED},
    {"Bidi Class", 57, UCHAR_BIDI_CLASS}, {"Block", 58, UCHAR_BLOCK},
    {"Canonical Combining Class", 59, UCHAR_CANONICAL_COMBINING_CLASS},
    {"Decomposition Type", 60, UCHAR_DECOMPOSITION_TYPE}, {"East Asian Width", 61, UCHAR_EAST_ASIAN_WIDTH},
    {"General Category", 62, UCHAR_GENERAL_CATEGORY}, {"Joining Group", 63, UCHAR_JOINING_GROUP},
    {"Joining Type", 64, UCHAR_JOINING_TYPE}, {"Line Break", 65, UCHAR_LINE_BREAK},
    {"Numeric Type", 66, UCHAR_NUMERIC_TYPE}, {"Script", 67, UCHAR_SCRIPT},
    {"Hangul Syllable Type", 68, UCHAR_HANGUL_SYLLABLE_TYPE}, {"NFD Quick Check", 69, UCHAR_NFD_QUICK_CHECK},
    {"NFKD Quick Check", 70, UCHAR_NFKD_QUICK_CHECK}, {"NFC Quick Check", 71, UCHAR_NFC_QUICK_CHECK},
    {"NFKC Quick Check", 72, UCHAR_NFKC_QUICK_CHECK},
    {"LEAD CANONICAL COMBINING CLASS", 73, UCHAR_LEAD_CANONICAL_COMBINING_CLASS},
    {"TRAIL CANONICAL COMBINING CLASS", 74, UCHAR_TRAIL_CANONICAL_COMBINING_CLASS},
    {"Grapheme Cluster Break", 75, UCHAR_GRAPHEME_CLUSTER_BREAK}, {"Sentence Break", 76, UCHAR_SENTENCE_BREAK},
    {"Word Break", 77, UCHAR_WORD_BREAK}, {"Bidi Paired Bracket Type", 78, UCHAR_BIDI_PAIRED_BRACKET_TYPE},
    {"GENERAL CATEGORY MASK", 79, UCHAR_GENERAL_CATEGORY_MASK}, {"Numeric Value", 80, UCHAR_NUMERIC_VALUE},
    {"Bidi Mirroring Glyph", 81, UCHAR_BIDI_MIRRORING_GLYPH}, {"Simple Case Folding", 82, UCHAR_SIMPLE_CASE_FOLDING},
    {"Simple Lowercase Mapping", 83, UCHAR_SIMPLE_LOWERCASE_MAPPING},
    {"Simple Titlecase Mapping", 84, UCHAR_SIMPLE_TITLECASE_MAPPING},
    {"Simple Uppercase Mapping", 85, UCHAR_SIMPLE_UPPERCASE_MAPPING},
    {"Bidi Paired Bracket", 86, UCHAR_BIDI_PAIRED_BRACKET}, {"Age", 87, UCHAR_AGE},
    {"Case Folding", 88, UCHAR_CASE_FOLDING}, {"ISO Comment", 89, UCHAR_ISO_COMMENT},
    {"Lowercase Mapping", 90, UCHAR_LOWERCASE_MAPPING}, {"Name", 91, UCHAR_NAME},
    {"Titlecase Mapping", 92, UCHAR_TITLECASE_MAPPING}, {"Unicode 1 Name", 93, UCHAR_UNICODE_1_NAME},
    {"Uppercase Mapping", 94, UCHAR_UPPERCASE_MAPPING},
};
static_assert(sizeof kQKStringsProperties / sizeof kQKStringsProperties[0] == 94, "94 property names");

// Returns the index of the row in the table, or -1. Names match without regard to case and with
// underscores for spaces, so "bidi_mirrored" finds "Bidi Mirrored". The replacement is made in a
// copy, which leaves the caller's string alone.
int32_t QKStringsParseCodepointPropertyName(QKStringRef name) {
    QKStringRef spaced = nullptr;
    if (!QKStringMutableCopy(name, spaced))
        return -1;
    int32_t found = -1;
    if (QKStringFindAndReplaceChar(spaced, u'_', u' ', kQKStringOptionExact))
        for (size_t i = 0; found < 0 && i < sizeof kQKStringsProperties / sizeof kQKStringsProperties[0]; i++)
            if (QKStringIsEqualToCString(spaced, kQKStringsProperties[i].name, kQKStringOptionCaseless))
                found = int32_t(i);
    QKValueRelease(spaced);
    return found;
}

// A full case mapping of one code point, as UTF-16.
static int32_t QKStringsMapFull(UChar32 c, int32_t property, UChar *out, int32_t capacity) {
    // ICU's string functions take UTF-16, so the code point is first written as one or two units;
    // the macro moves n on to the number used. A full mapping can be longer than its input, as
    // U+00DF becomes "SS" in upper case, so the result needs a buffer and not a single code point.
    UChar in[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(in, n, c);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length;
    if (property == UCHAR_CASE_FOLDING)
        length = u_strFoldCase(out, capacity, in, n, U_FOLD_CASE_DEFAULT, &status);
    else if (property == UCHAR_LOWERCASE_MAPPING)
        length = u_strToLower(out, capacity, in, n, "", &status);
    else if (property == UCHAR_UPPERCASE_MAPPING)
        length = u_strToUpper(out, capacity, in, n, "", &status);
    else
        length = u_strToTitle(out, capacity, in, n, nullptr, "", &status);
    // An error from ICU, such as a result that does not fit the capacity, is turned into length 0,
    // so the property reads as empty text.
    return U_SUCCESS(status) ? length : 0;
}

static bool QKStringsPropertyText(UChar32 c, int32_t property, QKValueRef &r_output) {
    char name[256] = "";
    UChar units[32];
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    QKStringRef text = nullptr;
    bool ok;
    // The age is the Unicode version in which the character was added, written out as text with
    // dots between the numbers.
    if (property == UCHAR_AGE) {
        UVersionInfo age;
        u_charAge(c, age);
        u_versionToString(age, name);
        ok = QKStringCreateWithCString(name, text);
    } else if (property == UCHAR_NAME || property == UCHAR_UNICODE_1_NAME) {
        u_charName(c, property == UCHAR_NAME ? U_UNICODE_CHAR_NAME : U_UNICODE_10_CHAR_NAME, name, sizeof name,
                   &status);
        // When ICU reports an error, the name read is replaced by empty text, so the property
        // still has a value and the script sees no error.
        ok = QKStringCreateWithCString(U_SUCCESS(status) ? name : "", text);
    } else if (property == UCHAR_ISO_COMMENT) {
        ok = QKStringCreateWithCString("", text); // no longer carried by the Unicode data
    } else {
        n = QKStringsMapFull(c, property, units, 32);
        // The cast is needed because ICU can be built with a UChar that is a different 16-bit type
        // from char16_t.
        ok = QKStringCreateWithChars(reinterpret_cast<const char16_t *>(units), uint32_t(n), text);
    }
    r_output = ok ? text : nullptr;
    return ok;
}

static UChar32 QKStringsPropertyMapping(UChar32 c, int32_t property) {
    // Simple mappings turn one code point into one other, unlike those of QKStringsMapFull. Only
    // rows with codes 81 to 86 come here, so the default case stands for the paired bracket.
    switch (property) {
    case UCHAR_BIDI_MIRRORING_GLYPH:
        return u_charMirror(c);
    case UCHAR_SIMPLE_CASE_FOLDING:
        return u_foldCase(c, U_FOLD_CASE_DEFAULT);
    case UCHAR_SIMPLE_LOWERCASE_MAPPING:
        return u_tolower(c);
    case UCHAR_SIMPLE_TITLECASE_MAPPING:
        return u_totitle(c);
    case UCHAR_SIMPLE_UPPERCASE_MAPPING:
        return u_toupper(c);
    default:
        return u_getBidiPairedBracket(c);
    }
}

static bool QKStringsPropertyValue(UChar32 c, const QKStringsPropertyEntry &entry, QKValueRef &r_output) {
    // The ranges are tested in rising order and each test leans on those before it: the next one,
    // at 79, means 57 to 79 only because smaller codes have already returned.
    if (entry.code <= 56) {
        r_output = QKValueRetain(u_hasBinaryProperty(c, UProperty(entry.property)) ? kQKTrueString : kQKFalseString);
        return true;
    }
    if (entry.code <= 79) {
        int32_t value = u_getIntPropertyValue(c, UProperty(entry.property));
        // Enumerated values are given by their long ICU name where there is one, so the general
        // category of "A" reads "Uppercase_Letter". Code 79 skips the name and comes out as a
        // number, as does a value for which ICU has no name.
        const char *name = entry.code == 79 ? nullptr
                                            : u_getPropertyValueName(UProperty(entry.property), value,
                                                                     U_LONG_PROPERTY_NAME);
        if (name != nullptr) {
            QKStringRef text = nullptr;
            bool ok = QKStringCreateWithCString(name, text);
            r_output = ok ? text : nullptr;
            return ok;
        }
        return QKStringsNumber(value, r_output);
    }
    // The value goes through as a double because it can be a fraction: U+00BD gives 0.5.
    if (entry.code == 80)
        return QKStringsNumber(u_getNumericValue(c), r_output);
    if (entry.code <= 86) {
        char16_t units[2];
        // The mapped code point may lie beyond 0xFFFF, so it is written as one or two units and n
        // says how many of them to use.
        uint32_t n = QKUnicodeCodepointToSurrogates(uint32_t(QKStringsPropertyMapping(c, entry.property)), units);
        QKStringRef text = nullptr;
        bool ok = QKStringCreateWithChars(units, n, text);
        r_output = ok ? text : nullptr;
        return ok;
    }
    return QKStringsPropertyText(c, entry.property, r_output);
}

void QKStringsEvalCodepointProperty(QKExecutionContext &ctx, QKStringRef codepoint, QKStringRef property,
                                    QKValueRef &r_output) {
    r_output = nullptr;
    uint32_t length = QKStringGetLength(codepoint);
    // Accepts one unit or one valid surrogate pair. A base letter followed by a combining mark is
    // one character to a reader but two code points, and it is refused.
    if (length != 1 && !(length == 2 && QKStringIsValidSurrogatePair(codepoint, 0))) {
        QKStringsFail(ctx, kQKStringsErrorNotOneCodepoint);
        return;
    }
    // The result is an index into the property table, used as such below; a negative one means
    // that the name is unknown.
    int32_t index = QKStringsParseCodepointPropertyName(property);
    if (index < 0) {
        QKStringsFail(ctx, kQKStringsErrorPropertyName);
        return;
    }
    UChar32 c = QKStringGetCodepointAtIndex(codepoint, 0);
    if (!QKStringsPropertyValue(c, kQKStringsProperties[index], r_output))
        QKStringsFail(ctx);
}
