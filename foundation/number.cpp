// Numbers: an int32 or a double behind the value header.
#include "foundation/number.h"

#include "foundation/string.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char kQKDecimalDigitPairs[201] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                       "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                       "8081828384858687888990919293949596979899";

// The record is not cleared: the creators set its value (an integer its whole union).
static bool QKNumberCreate(QKNumberRef &r_number) {
    return QKValueCreateUncleared(kQKValueTypeCodeNumber, sizeof(QKNumber), r_number);
}

bool QKNumberCreateWithInteger(int32_t value, QKNumberRef &r_number) {
    QKNumberRef n = nullptr;
    if (!QKNumberCreate(n))
        return false;
    n->real = 0;
    n->integer = value;
    r_number = n;
    return true;
}

bool QKNumberCreateWithReal(double value, QKNumberRef &r_number) {
    QKNumberRef n = nullptr;
    if (!QKNumberCreate(n))
        return false;
    n->flags |= kQKNumberFlagReal;
    n->real = value;
    r_number = n;
    return true;
}

bool QKNumberCreateWithUnsignedInteger(uint32_t value, QKNumberRef &r_number) {
    if (value <= 0x7FFFFFFFu)
        return QKNumberCreateWithInteger(static_cast<int32_t>(value), r_number);
    return QKNumberCreateWithReal(static_cast<double>(value), r_number);
}

// Truncation toward zero into 64 bits, low 32 kept. NaN and values beyond the 64-bit range
// give the processor's "indefinite" integer, whose low 32 bits are 0.
static uint32_t QKNumberTruncateLow32(double v) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

int32_t QKNumberFetchAsInteger(QKNumberRef number) {
    if (QKNumberIsInteger(number))
        return number->integer;
    double v = number->real;
    // NaN fails the comparison below and takes the "add" branch, as zero and above do.
    v = (v < 0.0) ? v - 0.5 : v + 0.5;
    return static_cast<int32_t>(QKNumberTruncateLow32(v));
}

uint32_t QKNumberFetchAsUnsignedInteger(QKNumberRef number) {
    if (QKNumberIsInteger(number))
        return number->integer < 0 ? 0 : static_cast<uint32_t>(number->integer);
    double v = number->real;
    if (!(v >= 0.0))
        return 0;
    return QKNumberTruncateLow32(v + 0.5);
}

int32_t QKNumberCompareTo(QKNumberRef number, QKNumberRef other) {
    if (QKNumberIsInteger(number) && QKNumberIsInteger(other))
        return static_cast<int32_t>(static_cast<uint32_t>(number->integer) - static_cast<uint32_t>(other->integer));
    double a = QKNumberFetchAsReal(number);
    double b = QKNumberFetchAsReal(other);
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

bool QKNumberIsEqualTo(QKNumberRef number, QKNumberRef other) { return QKNumberCompareTo(number, other) == 0; }

uint32_t QKNumberHash(QKNumberRef number) {
    return QKNumberIsInteger(number) ? QKHashInteger(number->integer) : QKHashReal(number->real);
}

bool QKNumberCopyDescription(QKNumberRef number, QKStringRef &r_description) {
    if (QKNumberIsInteger(number))
        return QKStringFormat(r_description, "%d", static_cast<int>(number->integer));
    return QKStringFormat(r_description, "%lf", number->real);
}

// ---------------------------------------------------------------------------------------
// Scanning.

static bool QKNumberIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool QKNumberIsDigitInBase(char c, int base) {
    if (c >= '0' && c <= '9')
        return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// The C library's unsigned-long conversion with a 32-bit unsigned long, as on the product:
// leading white space, an optional sign (a minus negates modulo 2^32), digits of the base;
// a magnitude beyond 32 bits is a range error. Answers the end of the scan (the start when
// nothing converted).
static const char *QKNumberScanUnsigned32(const char *text, int base, uint32_t &r_value, bool &r_range_error) {
    r_range_error = false;
    r_value = 0;
    const char *p = text;
    while (QKNumberIsSpace(*p))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    if (!QKNumberIsDigitInBase(*p, base))
        return text;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(p, &end, base);
    if (errno == ERANGE || v > 0xFFFFFFFFull) {
        r_range_error = true;
        r_value = 0xFFFFFFFFu;
        return end;
    }
    uint32_t u = static_cast<uint32_t>(v);
    r_value = negative ? 0u - u : u;
    return end;
}

static bool QKNumberAccept(const char *start, const char *end, uint32_t count, bool whole_string) {
    uint32_t consumed = static_cast<uint32_t>(end - start);
    return whole_string ? consumed == count : consumed > 0;
}

// The scan over a zero-terminated copy of the range: the C conversions read up to a
// terminator, and the range must not be read past.
static bool QKNumberScanTerminated(const char *text, uint32_t count, bool whole_string, uint32_t &r_consumed,
                                   QKNumberRef &r_number) {
    int base = 10;
    const char *start = text;
    if (count > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = text + 2;
    }
    uint32_t scan_count = count - static_cast<uint32_t>(start - text);

    uint32_t value = 0;
    bool range_error = false;
    const char *end = QKNumberScanUnsigned32(start, base, value, range_error);
    if (!range_error && QKNumberAccept(start, end, scan_count, whole_string)) {
        if (!QKNumberCreateWithUnsignedInteger(value, r_number))
            return false;
        r_consumed = static_cast<uint32_t>(end - text);
        return true;
    }
    if (base == 16)
        return false;

    char *dend = nullptr;
    errno = 0;
    double real = std::strtod(text, &dend);
    if (errno == ERANGE)
        return false;
    if (!QKNumberAccept(text, dend, count, whole_string))
        return false;
    if (!QKNumberCreateWithReal(real, r_number))
        return false;
    r_consumed = static_cast<uint32_t>(dend - text);
    return true;
}

bool QKNumberParseNativeChars(const char *chars, uint32_t count, bool whole_string, uint32_t &r_consumed,
                              QKNumberRef &r_number) {
    char small[128];
    char *text = small;
    if (count >= sizeof small && !QKMemoryAllocate(static_cast<size_t>(count) + 1, text))
        return false;
    if (count != 0)
        std::memcpy(text, chars, count);
    text[count] = '\0';
    // A zero byte inside the range ends the C scan early; whole-string mode then fails, as
    // it would on the product.
    bool ok = QKNumberScanTerminated(text, count, whole_string, r_consumed, r_number);
    if (text != small)
        QKMemoryDeallocate(text);
    return ok;
}

bool QKNumberParseChars(const char16_t *chars, uint32_t count, QKNumberRef &r_number) {
    char *text = nullptr;
    if (!QKMemoryNew(static_cast<size_t>(count) + 1, text))
        return false;
    for (uint32_t i = 0; i < count; i++)
        text[i] = QKUnicodeCharToNativeLossy(chars[i]);
    uint32_t consumed = 0;
    bool ok = QKNumberParseNativeChars(text, count, true, consumed, r_number);
    QKMemoryDeallocate(text);
    return ok;
}

bool QKNumberParseSubstring(QKStringRef string, uint32_t start, uint32_t count, QKNumberRef &r_number) {
    QKStringRef s = QKStringFollow(string);
    uint32_t length = s->length;
    if (start > length)
        start = length;
    if (count > length - start)
        count = length - start;
    if ((s->flags & kQKStringFlagUnicode) == 0) {
        uint32_t consumed = 0;
        return QKNumberParseNativeChars(s->native + start, count, true, consumed, r_number);
    }
    return QKNumberParseChars(s->chars + start, count, r_number);
}

bool QKNumberParse(QKStringRef string, QKNumberRef &r_number) {
    return QKNumberParseSubstring(string, 0, UINT32_MAX, r_number);
}

// ---------------------------------------------------------------------------------------
// Generic value operations.

static uint32_t QKNumberValueHash(QKValueRef value) { return QKNumberHash(static_cast<QKNumberRef>(value)); }

static bool QKNumberValueIsEqual(QKValueRef value, QKValueRef other) {
    return QKNumberIsEqualTo(static_cast<QKNumberRef>(value), static_cast<QKNumberRef>(other));
}

static bool QKNumberValueDescribe(QKValueRef value, QKStringRef &r_description) {
    return QKNumberCopyDescription(static_cast<QKNumberRef>(value), r_description);
}

const QKValueTypeOperations kQKNumberTypeOperations = {
    .destroy = nullptr,
    .hash = QKNumberValueHash,
    .is_equal = QKNumberValueIsEqual,
    .copy = nullptr,
    .describe = QKNumberValueDescribe,
};
