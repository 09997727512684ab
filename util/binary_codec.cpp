// binaryEncode / binaryDecode.
#include "util/binary_codec.h"
#include "util/number_conversion.h"
#include "util/text_encoding_name.h"

#include <unicode/uchar.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// A failure with its error number (0 for none of its own) and the value it is about.
static bool QKBinaryFail(QKBinaryFailure &r_failure, uint32_t error, QKValueRef hint) {
    // The parameter count and format checks below all report through here. An error of 0 with a
    // null hint means that the failure has no number of its own to tell.
    r_failure.error = error;
    // The hint is stored as it is passed, with no retain here; the callers give either null or an
    // entry of the caller's own parameter array.
    r_failure.hint = hint;
    return false;
}

// ---------------------------------------------------------------------------------------
// Directives.

bool QKBinaryNextDirective(QKStringRef format, uint32_t &x_index, char16_t &r_letter, int32_t &r_count,
                           QKStringEncoding &x_encoding) {
    // Reads one letter, then an optional encoding name in braces, then an optional count, in that
    // order. For "u{utf8}12" the letter is u, the name handed on is "utf8", the count is 12 and
    // x_index moves from 0 to 9. The index and the count are written only on success, but the
    // letter may already be set when the call fails. Nothing is skipped between directives, so a
    // space is read as a letter.
    uint32_t length = QKStringGetLength(format);
    uint32_t i = x_index;
    if (i >= length)
        return false;
    r_letter = QKStringGetCharAtIndex(format, i++);
    // A name is accepted after any letter, though only u and U make use of the encoding. Without
    // braces x_encoding keeps what the caller put in it, which is the native encoding for both
    // callers.
    if (i < length && QKStringGetCharAtIndex(format, i) == '{') {
        uint32_t close = i + 1;
        while (close < length && QKStringGetCharAtIndex(format, close) != '}')
            close++;
        if (close >= length)
            return false;
        QKStringRef name;
        if (!QKStringCopySubstring(format, i + 1, close - i - 1, name))
            return false;
        bool known = QKStringsParseTextEncodingName(name, x_encoding);
        QKValueRelease(name);
        if (!known)
            return false;
        i = close + 1;
    }
    // A letter with no count stands for a count of 1.
    int32_t count = 1;
    if (i < length && QKStringGetCharAtIndex(format, i) == '*') {
        // -1 marks "*", and each letter gives it its own sense: the whole value for text letters,
        // a single value for numeric ones.
        count = -1;
        i++;
    } else if (i < length && QKStringGetCharAtIndex(format, i) >= '0' && QKStringGetCharAtIndex(format, i) <= '9') {
        uint64_t value = 0;
        bool overflow = false;
        while (i < length) {
            char16_t u = QKStringGetCharAtIndex(format, i);
            if (u < '0' || u > '9')
                break;
            value = value * 10 + (u - '0');
            // Holding the value at the limit keeps the next multiplication by 10 far inside 64
            // bits however long the run is, while the loop still consumes every digit.
            // "a2147483648" therefore yields a count of 0 with the index past the last digit.
            if (value > 0x7FFFFFFF)
                overflow = true, value = 0x7FFFFFFF;
            i++;
        }
        count = overflow ? 0 : int32_t(value); // a run that does not convert counts as 0
    }
    r_count = count;
    x_index = i;
    return true;
}

// ---------------------------------------------------------------------------------------
// Encoding.

namespace {

// A growable byte buffer over the library's allocator (no exceptions).
struct ByteBuffer {
    // The buffer owns this block. length never exceeds capacity, and both stay within 31 bits.
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;

    // Frees the bytes on every way out of the encoder, the early failures included.
    ~ByteBuffer() { QKMemoryDeallocate(bytes); }
    // Makes room for extra bytes beyond length without changing length. Capacity starts at 64 and
    // doubles: with 60 bytes held and 100 more asked for, 160 are needed and the size goes 64,
    // 128, 256.
    bool reserve(uint64_t extra) {
        uint64_t needed = uint64_t(length) + extra;
        if (needed > 0x7FFFFFFF)
            return false;
        if (needed <= capacity)
            return true;
        uint64_t size = capacity < 64 ? 64 : capacity;
        while (size < needed)
            size *= 2;
        // Doubling can step over the 31-bit limit although the need itself is within it, so the
        // exact need is taken instead.
        if (size > 0x7FFFFFFF)
            size = needed;
        uint8_t *grown;
        // The new address goes to a separate variable, so that a failed call does not overwrite
        // the pointer that the destructor frees.
        if (!QKMemoryReallocateTyped(bytes, size_t(size), grown))
            return false;
        bytes = grown;
        capacity = uint32_t(size);
        return true;
    }
    bool append(const void *data, uint32_t n) {
        if (!reserve(n))
            return false;
        // An empty append may come with a null source or before anything is allocated, and memcpy
        // must not be given null even for no bytes.
        if (n != 0)
            std::memcpy(bytes + length, data, n);
        length += n;
        return true;
    }
    bool appendRepeated(uint8_t byte, uint32_t n) {
        if (!reserve(n))
            return false;
        std::memset(bytes + length, byte, n);
        length += n;
        return true;
    }
    // Appends n zero bytes and answers where they start.
    uint8_t *appendZeros(uint32_t n) {
        // The answer points into the buffer, so it holds only until the next append, which may
        // move the block. Callers fill the field at once.
        if (!appendRepeated(0, n))
            return nullptr;
        return bytes + length - n;
    }
};

// Holds a string's native bytes for the text letters.
struct NativeText {
    char *chars = nullptr;
    uint32_t count = 0;
    ~NativeText() { QKMemoryDeallocate(chars); }
};

// The encoder and the decoder both take field widths from here, which keeps them in step. The
// default covers i, I, N, M and f; letters that are not numeric must not be passed, as they would
// also get 4.
uint32_t NumericSize(char16_t letter) {
    switch (letter) {
    case 'c': case 'C': return 1;
    case 's': case 'S': case 'n': case 'm': return 2;
    case 'd': return 8;
    default: return 4;
    }
}

// The low 32 bits of the value truncated toward zero.
uint32_t TruncateToLow32(double value) {
    // NaN and the infinities have no low bits to take and become 0.
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the range of uint32_t directly is undefined in C++, so the value
    // is first reduced modulo 2^32. fmod keeps the sign: -1 stays -1 and becomes 4294967295 after
    // the addition below, while 4294967297 gives 1.
    double t = std::trunc(value);
    double r = std::fmod(t, 4294967296.0);
    if (r < 0)
        r += 4294967296.0;
    return uint32_t(r);
}

// Shifts place each byte, so the output does not depend on the host's byte order. s, S, i, I, f
// and d put the low byte first; n, m, N and M put the high byte first: 0x1234 is 34 12 under s and
// 12 34 under n. Upper and lower case, or n and m, differ only when decoding. Values too wide are
// cut: 300 under c is stored as 44. out must have room for NumericSize(letter) bytes.
void WriteNumber(char16_t letter, double value, uint8_t *out) {
    uint32_t v = TruncateToLow32(value);
    switch (letter) {
    case 'c': case 'C':
        out[0] = uint8_t(v);
        break;
    case 's': case 'S':
        out[0] = uint8_t(v), out[1] = uint8_t(v >> 8);
        break;
    case 'n': case 'm':
        out[0] = uint8_t(v >> 8), out[1] = uint8_t(v);
        break;
    case 'i': case 'I':
        for (int k = 0; k < 4; k++)
            out[k] = uint8_t(v >> (8 * k));
        break;
    case 'N': case 'M':
        for (int k = 0; k < 4; k++)
            out[k] = uint8_t(v >> (24 - 8 * k));
        break;
    case 'f': {
        // Works from the double itself, since v has already lost the fraction. memcpy takes the
        // bits without breaking the aliasing rules.
        float f = float(value);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int k = 0; k < 4; k++)
            out[k] = uint8_t(bits >> (8 * k));
        break;
    }
    case 'd': {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        for (int k = 0; k < 8; k++)
            out[k] = uint8_t(bits >> (8 * k));
        break;
    }
    }
}

// Packs a text letter's field; false (error 49) for a character the letter cannot take.
bool EncodeTextLetter(char16_t letter, int32_t count, const NativeText &text, ByteBuffer &out, bool &r_memory) {
    // Two outcomes are kept apart: the return value says whether the text suits the letter, and
    // r_memory whether the buffer could grow. A failed append thus returns true with r_memory
    // false.
    r_memory = true;
    uint32_t n = text.count;
    // The width of the field in the letter's own unit: bytes, bits or hex digits. With "*" it is
    // the length of the text.
    uint32_t wanted = count < 0 ? n : uint32_t(count);
    switch (letter) {
    case 'a':
    case 'A': {
        uint32_t used = n < wanted ? n : wanted;
        // Longer text is cut and shorter text padded: "ab" under a4 gives 61 62 00 00, and under
        // A4 gives 61 62 20 20.
        r_memory = out.append(text.chars, used) && out.appendRepeated(letter == 'a' ? 0 : ' ', wanted - used);
        return true;
    }
    case 'x':
        // The content of the text is ignored, but under "*" its length decides how many zero bytes
        // are written.
        r_memory = out.appendRepeated(0, wanted);
        return true;
    case 'b':
    case 'B': {
        uint32_t used = n < wanted ? n : wanted;
        // All the characters that will be used are checked before the buffer grows; those beyond
        // the count are not looked at.
        for (uint32_t i = 0; i < used; i++)
            if (text.chars[i] != '0' && text.chars[i] != '1')
                return false;
        // Bits are rounded up to whole bytes, so 10 bits take 2. The field starts as zeros, which
        // lets the loop below set only the 1 bits and leaves the padding at 0. "1011" becomes 0x0D
        // under b, lowest bit first, and 0xB0 under B, highest bit first.
        uint8_t *field = out.appendZeros(uint32_t((uint64_t(wanted) + 7) / 8));
        if (field == nullptr)
            return r_memory = false, true;
        for (uint32_t i = 0; i < used; i++)
            if (text.chars[i] == '1')
                field[i / 8] |= uint8_t(letter == 'b' ? 1u << (i % 8) : 0x80u >> (i % 8));
        return true;
    }
    case 'h':
    case 'H': {
        uint32_t used = n < wanted ? n : wanted;
        for (uint32_t i = 0; i < used; i++)
            if (QKCharHexValue(text.chars[i]) < 0)
                return false;
        // Two digits share a byte, and an odd count leaves one half at zero.
        uint8_t *field = out.appendZeros(uint32_t((uint64_t(wanted) + 1) / 2));
        if (field == nullptr)
            return r_memory = false, true;
        for (uint32_t i = 0; i < used; i++) {
            uint8_t digit = uint8_t(QKCharHexValue(text.chars[i]));
            // H puts the even-numbered digits in the high half and h in the low half: "abc" with a
            // count of 3 gives AB C0 under H and BA 0C under h.
            bool high = (letter == 'H') == (i % 2 == 0);
            field[i / 2] |= high ? uint8_t(digit << 4) : digit;
        }
        return true;
    }
    }
    return false;
}

// Encodes a string in an encoding; false when the encoding cannot be produced.
bool EncodeString(QKStringRef string, QKStringEncoding encoding, void *&r_bytes, uint32_t &r_count) {
    return QKStringConvertToBytes(string, encoding, false, r_bytes, r_count);
}

inline bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Without break rules (ICU built without its data): a code point with the marks and
// joiners that follow it, and CR LF as one.
uint32_t SimpleGraphemeEnd(const char16_t *units, uint32_t count, uint32_t begin) {
    // Answers the index after the code point at the given place. A surrogate without its partner
    // counts as a code point of one unit, so the walk always moves forward.
    auto next_code_point = [&](uint32_t at, UChar32 &r_cp) {
        if (IsHigh(units[at]) && at + 1 < count && IsLow(units[at + 1])) {
            r_cp = UChar32(QKUnicodeSurrogatesToCodepoint(units[at], units[at + 1]));
            return at + 2;
        }
        r_cp = units[at];
        return at + 1;
    };
    UChar32 cp;
    uint32_t end = next_code_point(begin, cp);
    if (cp == '\r' && end < count && units[end] == '\n')
        return end + 1;
    // Each mark, joiner (0x200D) or variation selector extends the cluster: an e followed by
    // U+0301 and an x ends after two units. The code point after a joiner is tested like any other
    // and is not drawn in by the joiner.
    while (end < count) {
        UChar32 next;
        uint32_t after = next_code_point(end, next);
        int8_t type = u_charType(next);
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK && type != U_COMBINING_SPACING_MARK &&
            next != 0x200D && !(next >= 0xFE00 && next <= 0xFE0F))
            break;
        end = after;
    }
    return end;
}

// u and U with a count: whole graphemes while they fit, then the padding.
bool EncodeUnicodeField(char16_t letter, QKStringRef text, QKStringEncoding encoding, uint32_t count,
                        ByteBuffer &out, bool &r_memory) {
    // As with the text letters, the return value and r_memory are separate: false means that the
    // text could not be encoded, true with r_memory false that some other step failed.
    r_memory = true;
    // The field's size is measured from here, as earlier directives have already put bytes in the
    // buffer.
    uint32_t start_length = out.length;
    char16_t *units;
    uint32_t unit_count;
    if (!QKStringConvertToChars(text, units, unit_count))
        return r_memory = false, true;
    bool ok = true;
    // The default locale's shared character iterator; nothing below sets its text again
    // before the walk ends. When ICU has no break rules the plain walk stands in.
    QKBreakIteratorRef breaker = nullptr;
    if (unit_count != 0) {
        bool made = QKLocaleBreakIteratorCreate(kQKDefaultLocale, kQKBreakIteratorTypeCharacter, breaker);
        if (made && !QKBreakIteratorSetText(breaker, text)) {
            QKBreakIteratorDestroy(breaker);
            made = false;
        }
        if (!made) {
            breaker = nullptr;
            // A missing iterator is tolerated only when no error is pending; with one pending the
            // field fails instead of using the plain walk.
            if (QKErrorIsPending()) {
                QKMemoryDeallocate(units);
                return r_memory = false, true;
            }
        }
    }
    uint32_t begin = 0;
    while (ok && begin < unit_count) {
        uint32_t end;
        if (breaker != nullptr) {
            // Asks for the first boundary after begin. No answer, or one past the text, takes all
            // that is left as the last cluster.
            int32_t next = QKBreakIteratorFollowing(breaker, int32_t(begin));
            end = next == kQKBreakIteratorDone || uint32_t(next) > unit_count ? unit_count : uint32_t(next);
        } else
            end = SimpleGraphemeEnd(units, unit_count, begin);
        QKStringRef grapheme;
        void *bytes = nullptr;
        uint32_t size = 0;
        if (!QKStringCreateWithChars(units + begin, end - begin, grapheme)) {
            r_memory = false;
            break;
        }
        // Clusters are encoded one at a time because their size in bytes is known only afterwards,
        // and a field must not end in the middle of one.
        ok = EncodeString(grapheme, encoding, bytes, size);
        QKValueRelease(grapheme);
        if (!ok)
            break;
        // With a count of 4 in UTF-8, "aéé" takes 1 and then 2 bytes; the second é would make 5,
        // so the field stops at 3 and one byte is padded. The walk ends at the first cluster that
        // does not fit, even if a later one would.
        bool fits = uint64_t(out.length - start_length) + size <= count;
        if (fits && !out.append(bytes, size))
            r_memory = false;
        QKMemoryDeallocate(bytes);
        if (!fits || !r_memory)
            break;
        begin = end;
    }
    QKBreakIteratorDestroy(breaker);
    QKMemoryDeallocate(units);
    if (!ok || !r_memory)
        return ok;

    uint32_t used = out.length - start_length;
    if (letter == 'U') {
        void *space;
        uint32_t space_size;
        QKStringRef blank;
        if (!QKStringCreateWithCString(" ", blank))
            return r_memory = false, true;
        // The space is encoded in the field's own encoding, as it may take more than one byte
        // there.
        bool encoded = EncodeString(blank, encoding, space, space_size);
        QKValueRelease(blank);
        if (!encoded)
            return false;
        // A space of no bytes would make this loop endless, hence the first test.
        while (space_size != 0 && used + space_size <= count) {
            if (!out.append(space, space_size)) {
                r_memory = false;
                break;
            }
            used += space_size;
        }
        QKMemoryDeallocate(space);
        if (!r_memory)
            return true;
    }
    // Fills the whole remainder for u, and for U what is too short for another space: with
    // two-byte units and a count of 5, a text of 2 bytes gets one space and then one zero byte.
    r_memory = out.appendRepeated(0, count - used);
    return true;
}

} // namespace

bool QKBinaryEncodeValues(const QKBinaryOperandReader &reader, QKStringRef format, QKValueRef const *parameters,
                          uint32_t parameter_count, QKDataRef &r_data, QKBinaryFailure &r_failure) {
    // Everything is gathered here and r_data is made only after the last directive, so a failure
    // part of the way leaves no partial result.
    ByteBuffer out;
    uint32_t parameter = 0;
    uint32_t index = 0, length = QKStringGetLength(format);
    while (index < length) {
        char16_t letter;
        int32_t count;
        QKStringEncoding encoding = kQKStringEncodingNative;
        if (!QKBinaryNextDirective(format, index, letter, count, encoding)) {
            return QKBinaryFail(r_failure, 0, nullptr);
        }
        // A count of 0 writes nothing but still uses up a parameter, so the directives that follow
        // keep to their own values.
        if (count == 0 && letter != '@') {
            parameter++;
            continue;
        }
        if (parameter >= parameter_count) {
            return QKBinaryFail(r_failure, kQKBinaryErrorEncodeNoParameter, nullptr);
        }
        QKValueRef value = parameters[parameter];
        // Cleared by a case when the buffer cannot grow, and tested once after the switch.
        bool memory = true;
        switch (letter) {
        case 'a': case 'A': case 'b': case 'B': case 'h': case 'H': case 'x': {
            QKStringRef string;
            if (!reader.to_string(reader.context, value, string)) {
                return QKBinaryFail(r_failure, 0, nullptr);
            }
            NativeText text;
            bool converted = QKStringConvertToNative(string, text.chars, text.count);
            QKValueRelease(string);
            if (!converted) {
                return QKBinaryFail(r_failure, 0, nullptr);
            }
            if (!EncodeTextLetter(letter, count, text, out, memory)) {
                return QKBinaryFail(r_failure, kQKBinaryErrorEncodeBadValue, value);
            }
            parameter++;
            break;
        }
        case 'c': case 'C': case 's': case 'S': case 'n': case 'm':
        case 'i': case 'I': case 'N': case 'M': case 'f': case 'd': {
            // Each number takes a parameter of its own: i3 consumes three, and "*" means one. The
            // check above covers only the first, so the loop repeats it for each.
            uint32_t k = count < 0 ? 1 : uint32_t(count);
            for (uint32_t j = 0; j < k && memory; j++) {
                if (parameter >= parameter_count) {
                    return QKBinaryFail(r_failure, kQKBinaryErrorEncodeNoParameter, nullptr);
                }
                double real;
                if (!reader.to_real(reader.context, parameters[parameter], real)) {
                    return QKBinaryFail(r_failure, kQKBinaryErrorEncodeBadValue, parameters[parameter]);
                }
                uint8_t *field = out.appendZeros(NumericSize(letter));
                if (field == nullptr)
                    memory = false;
                else
                    WriteNumber(letter, real, field);
                parameter++;
            }
            break;
        }
        case 'u': case 'U': {
            QKStringRef string;
            if (!reader.to_string(reader.context, value, string)) {
                return QKBinaryFail(r_failure, 0, nullptr);
            }
            bool ok;
            // With "*" the string is encoded whole, with no cluster walk and no padding.
            if (count < 0) {
                void *bytes;
                uint32_t size;
                ok = EncodeString(string, encoding, bytes, size);
                if (ok) {
                    memory = out.append(bytes, size);
                    QKMemoryDeallocate(bytes);
                }
            } else
                ok = EncodeUnicodeField(letter, string, encoding, uint32_t(count), out, memory);
            QKValueRelease(string);
            if (!ok) {
                return QKBinaryFail(r_failure, 0, nullptr);
            }
            parameter++;
            break;
        }
        default:
            return QKBinaryFail(r_failure, kQKBinaryErrorEncodeBadValue, nullptr);
        }
        if (!memory) {
            return QKBinaryFail(r_failure, 0, nullptr);
        }
    }
    if (!QKDataCreateWithBytes(out.bytes, out.length, r_data)) {
        return QKBinaryFail(r_failure, 0, nullptr);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Decoding.

static void StoreSlot(QKValueRef *slots, uint32_t slot, QKValueRef value) {
    // The slot takes over the value's reference and gives up the one it held, so slots must hold
    // null or an owned value from the start. A null value empties the slot.
    if (slots[slot] != nullptr)
        QKValueRelease(slots[slot]);
    slots[slot] = value;
}

// Reads the byte orders that WriteNumber writes. The caller must have checked that
// NumericSize(letter) bytes are there.
static bool DecodeNumber(char16_t letter, const uint8_t *p, QKValueRef &r_value) {
    QKNumberRef number;
    bool ok;
    switch (letter) {
    // The narrow casts decide the sign: the byte FF is -1 under c and 255 under C, and FE FF is -2
    // under s and 65534 under S.
    case 'c': ok = QKNumberCreateWithInteger(int8_t(p[0]), number); break;
    case 'C': ok = QKNumberCreateWithInteger(p[0], number); break;
    case 's': ok = QKNumberCreateWithInteger(int16_t(p[0] | (p[1] << 8)), number); break;
    case 'S': ok = QKNumberCreateWithInteger(uint16_t(p[0] | (p[1] << 8)), number); break;
    case 'n': ok = QKNumberCreateWithInteger(int16_t((p[0] << 8) | p[1]), number); break;
    case 'm': ok = QKNumberCreateWithInteger(uint16_t((p[0] << 8) | p[1]), number); break;
    case 'i':
    case 'I':
    case 'N':
    case 'M': {
        bool little = letter == 'i' || letter == 'I';
        uint32_t v = little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                            : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
        if (letter == 'i' || letter == 'N')
            ok = QKNumberCreateWithInteger(int32_t(v), number);
        else
            ok = QKNumberCreateWithUnsignedInteger(v, number);
        break;
    }
    case 'f': {
        uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        ok = QKNumberCreateWithReal(double(f), number);
        break;
    }
    default: {
        uint64_t bits = 0;
        // Starts at the last byte so that p[0] ends up lowest, as the encoder wrote it.
        for (int k = 7; k >= 0; k--)
            bits = (bits << 8) | p[k];
        double d;
        std::memcpy(&d, &bits, 8);
        ok = QKNumberCreateWithReal(d, number);
        break;
    }
    }
    if (ok)
        r_value = number;
    return ok;
}

// a A b B h H over `size` bytes (bits or digits for the bit and hex letters).
static bool DecodeTextLetter(char16_t letter, const uint8_t *p, uint32_t size, uint32_t units, QKValueRef &r_value) {
    // size counts bytes to read and units the characters to produce for the bit and hex letters;
    // the caller keeps size large enough for units.
    QKStringRef string;
    if (letter == 'a' || letter == 'A') {
        uint32_t n = size;
        // A drops trailing zeros and spaces in any mixture, while a keeps every byte.
        if (letter == 'A')
            while (n > 0 && (p[n - 1] == 0 || p[n - 1] == ' '))
                n--;
        if (!QKStringCreateWithNativeChars(reinterpret_cast<const char *>(p), n, string))
            return false;
        r_value = string;
        return true;
    }
    char *text;
    if (!QKMemoryAllocate(size_t(units) + 1, text))
        return false;
    static const char kDigits[] = "0123456789abcdef";
    // Mirrors the bit and digit order of EncodeTextLetter: 0x0D with 4 units under b reads back as
    // "1011". Hex digits come out in lower case.
    for (uint32_t i = 0; i < units; i++) {
        if (letter == 'b')
            text[i] = char('0' + ((p[i / 8] >> (i % 8)) & 1));
        else if (letter == 'B')
            text[i] = char('0' + ((p[i / 8] >> (7 - i % 8)) & 1));
        else {
            bool high = (letter == 'H') == (i % 2 == 0);
            text[i] = kDigits[high ? p[i / 2] >> 4 : p[i / 2] & 0x0F];
        }
    }
    text[units] = '\0';
    // On success the string takes the buffer over; on failure it is still this function's to free.
    if (!QKStringCreateWithNativeCharsAndRelease(text, units, string)) {
        QKMemoryDeallocate(text);
        return false;
    }
    r_value = string;
    return true;
}

bool QKBinaryDecodeValues(QKStringRef format, QKDataRef data, QKValueRef *slots, uint32_t slot_count,
                          uint32_t &r_filled, QKBinaryFailure &r_failure) {
    // Counts stores as they happen, so after a failure it still tells how many were made before
    // it.
    r_filled = 0;
    if (data == nullptr) {
        return QKBinaryFail(r_failure, kQKBinaryErrorDecodeNoData, nullptr);
    }
    const uint8_t *bytes = QKDataGetBytePtr(data);
    uint32_t data_length = QKDataGetByteCount(data);
    uint32_t offset = 0, slot = 0;
    uint32_t index = 0, length = QKStringGetLength(format);
    // Decoding also ends, with success, when the data is used up; the slots of the remaining
    // directives are left as they were.
    while (index < length && offset < data_length) {
        char16_t letter;
        int32_t count;
        QKStringEncoding encoding = kQKStringEncodingNative;
        if (!QKBinaryNextDirective(format, index, letter, count, encoding)) {
            return QKBinaryFail(r_failure, 0, nullptr);
        }
        // Unlike in encoding, a count of 0 takes no place here: "a0a1" puts its one character in
        // the first slot.
        if (count == 0 && letter != '@')
            continue;
        if (letter != 'x' && slot >= slot_count) {
            return QKBinaryFail(r_failure, kQKBinaryErrorDecodeNoSlot, nullptr);
        }
        uint32_t remaining = data_length - offset;
        switch (letter) {
        case 'a': case 'A': case 'b': case 'B': case 'h': case 'H': {
            uint32_t size, units;
            if (count < 0) {
                // Everything that remains: 8 bits or 2 digits a byte (kept within a string).
                size = remaining;
                if (letter == 'b' || letter == 'B') {
                    // Limits the bytes so that the number of characters fits in 31 bits. offset
                    // then moves by the limited size, and a later directive carries on from there.
                    if (size > 0x7FFFFFFF / 8)
                        size = 0x7FFFFFFF / 8;
                    units = size * 8;
                } else if (letter == 'h' || letter == 'H') {
                    if (size > 0x7FFFFFFF / 2)
                        size = 0x7FFFFFFF / 2;
                    units = size * 2;
                } else
                    units = size;
            } else if (letter == 'b' || letter == 'B')
                size = uint32_t((uint64_t(count) + 7) / 8), units = uint32_t(count);
            else if (letter == 'h' || letter == 'H')
                size = uint32_t((uint64_t(count) + 1) / 2), units = uint32_t(count);
            else
                size = units = uint32_t(count);
            if (size > remaining)
                break; // not enough bytes: nothing stored or consumed, the slot passed over
            QKValueRef value;
            if (!DecodeTextLetter(letter, bytes + offset, size, units, value)) {
                return QKBinaryFail(r_failure, 0, nullptr);
            }
            StoreSlot(slots, slot, value);
            r_filled++;
            offset += size;
            break;
        }
        case 'c': case 'C': case 's': case 'S': case 'n': case 'm':
        case 'i': case 'I': case 'N': case 'M': case 'f': case 'd': {
            uint32_t k = count < 0 ? 1 : uint32_t(count);
            uint32_t size = NumericSize(letter);
            for (uint32_t j = 0; j < k; j++) {
                if (slot >= slot_count) {
                    return QKBinaryFail(r_failure, kQKBinaryErrorDecodeNoData, nullptr);
                }
                // Subtracting avoids any overflow of offset + size. With 5 bytes and s3, two
                // values are stored, one byte is left, and the call succeeds with those two.
                if (size > data_length - offset)
                    return true; // the value would run past the data: decoding ends here
                QKValueRef value;
                if (!DecodeNumber(letter, bytes + offset, value)) {
                    return QKBinaryFail(r_failure, 0, nullptr);
                }
                StoreSlot(slots, slot, value);
                r_filled++;
                slot++;
                offset += size;
            }
            continue; // the slots have moved on already
        }
        case 'u': case 'U': {
            uint32_t size = count < 0 ? remaining : uint32_t(count);
            // A field longer than the data is passed over like the text letters' fields,
            // so nothing is ever read beyond the bytes.
            if (size > remaining)
                break;
            if (letter == 'U') {
                void *space;
                uint32_t space_size;
                QKStringRef blank;
                if (!QKStringCreateWithCString(" ", blank)) {
                    return QKBinaryFail(r_failure, 0, nullptr);
                }
                bool encoded = QKStringConvertToBytes(blank, encoding, false, space, space_size);
                QKValueRelease(blank);
                if (!encoded) {
                    return QKBinaryFail(r_failure, 0, nullptr);
                }
                // Removes whole encoded spaces from the end: in a two-byte encoding a letter and
                // two spaces shrink from 6 bytes to 4 to 2. The size test comes before the
                // comparison, so that it cannot reach in front of the field.
                while (space_size != 0 && size >= space_size &&
                       std::memcmp(bytes + offset + size - space_size, space, space_size) == 0)
                    size -= space_size;
                QKMemoryDeallocate(space);
            }
            QKStringRef string;
            if (!QKStringCreateWithBytes(bytes + offset, size, encoding, false, string)) {
                return QKBinaryFail(r_failure, 0, nullptr);
            }
            StoreSlot(slots, slot, string);
            r_filled++;
            // size may have been shortened by the trimming, so the move uses the full width of the
            // field; otherwise the next directive would start inside the padding.
            offset += count < 0 ? remaining : uint32_t(count);
            break;
        }
        case 'x': {
            // A skip longer than the data stops at its end, whereas the other letters with a count
            // pass over a field that does not fit.
            uint32_t skip = count < 0 || uint32_t(count) > remaining ? remaining : uint32_t(count);
            offset += skip;
            // The skipped field empties its slot if there is one and counts as filled. Without a
            // slot the skip still takes place, which is why the check before the switch lets x
            // through.
            if (slot < slot_count) {
                StoreSlot(slots, slot, nullptr);
                r_filled++;
            }
            break;
        }
        default:
            return QKBinaryFail(r_failure, kQKBinaryErrorDecodeBadLetter, nullptr);
        }
        // Reached also when a field was too long for the data, so that later directives keep their
        // own slots.
        slot++;
    }
    return true;
}
