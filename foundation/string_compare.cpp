// String equality, ordering and hashing under the comparison options, and the native byte
// helpers under them.
//
// Under every option a text stands for a sequence of code points: native bytes through the
// Windows-1252 table, UTF-16 units with surrogate pairs combined; options 2 and 3 fold each
// code point (simple case folding), options 1 and 2 put UTF-16 text in NFC (after folding).
// Native text is never normalised. Two texts are equal when their sequences are equal, and
// the hash is FNV-1a over the low 16 bits of each code point, so that a text hashes alike
// in both storage forms. Whenever UTF-16 text takes part under a folding or normalising
// option, the text filters' comparison decides; two native texts compare through the
// native tables.
#include "foundation/string.h"

#include "foundation/string_internal.h"
#include "foundation/unicode_compare.h"

#include <unicode/uchar.h>

#include <cstring>

constexpr uint32_t kQKFNVOffset = 0x811C9DC5u;
constexpr uint32_t kQKFNVPrime = 16777619u;

// Low byte, then high byte. A high byte of 0 leaves the second XOR without effect, so the
// two multiplications fold into one by the square of the prime (modulo 2^32).
static inline uint32_t QKFNVUnit(uint32_t h, uint32_t unit) {
    constexpr uint32_t kQKFNVPrimeSquared = kQKFNVPrime * kQKFNVPrime;
    if ((unit & 0xFF00) == 0)
        return (h ^ (unit & 0xFF)) * kQKFNVPrimeSquared;
    h = (h ^ (unit & 0xFF)) * kQKFNVPrime;
    return (h ^ ((unit >> 8) & 0xFF)) * kQKFNVPrime;
}

static bool QKOptionFolds(QKStringOptions options) {
    return options == kQKStringOptionCaseless || options == kQKStringOptionFolded;
}
static bool QKOptionNormalizes(QKStringOptions options) {
    return options == kQKStringOptionNormalized || options == kQKStringOptionCaseless;
}

// ---------------------------------------------------------------------------------------
// Native byte helpers.

static inline uint8_t QKLower(char c) { return kQKNativeLowercaseTable[static_cast<uint8_t>(c)]; }

int32_t QKNativeCharsCompare(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    uint32_t n = a_length < b_length ? a_length : b_length;
    for (uint32_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return int32_t(static_cast<uint8_t>(a[i])) - int32_t(static_cast<uint8_t>(b[i]));
    return static_cast<int32_t>(a_length - b_length);
}

bool QKNativeCharsEqual(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    if (a_length != b_length)
        return false;
    return a == b || a_length == 0 || std::memcmp(a, b, a_length) == 0;
}

uint32_t QKNativeCharsCommonPrefix(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    uint32_t n = a_length < b_length ? a_length : b_length;
    uint32_t i = 0;
    while (i < n && a[i] == b[i])
        i++;
    return i;
}

uint32_t QKNativeCharsCommonSuffix(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    uint32_t n = a_length < b_length ? a_length : b_length;
    uint32_t i = 0;
    while (i < n && a[a_length - 1 - i] == b[b_length - 1 - i])
        i++;
    return i;
}

int32_t QKNativeCharsCompareCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    uint32_t n = a_length < b_length ? a_length : b_length;
    for (uint32_t i = 0; i < n; i++)
        if (QKLower(a[i]) != QKLower(b[i]))
            return int32_t(QKLower(a[i])) - int32_t(QKLower(b[i]));
    return static_cast<int32_t>(a_length - b_length);
}

bool QKNativeCharsEqualCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    if (a_length != b_length)
        return false;
    if (a == b)
        return true;
    for (uint32_t i = 0; i < a_length; i++)
        if (QKLower(a[i]) != QKLower(b[i]))
            return false;
    return true;
}

uint32_t QKNativeCharsCommonPrefixCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    uint32_t n = a_length < b_length ? a_length : b_length;
    uint32_t i = 0;
    while (i < n && QKLower(a[i]) == QKLower(b[i]))
        i++;
    return i;
}

uint32_t QKNativeCharsCommonSuffixCaseless(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
    uint32_t n = a_length < b_length ? a_length : b_length;
    uint32_t i = 0;
    while (i < n && QKLower(a[a_length - 1 - i]) == QKLower(b[b_length - 1 - i]))
        i++;
    return i;
}

char QKNativeCharFold(char byte) { return static_cast<char>(QKLower(byte)); }

char QKNativeCharUppercase(char byte) {
    return static_cast<char>(kQKNativeUppercaseTable[static_cast<uint8_t>(byte)]);
}

void QKNativeCharsLowercase(char *chars, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        chars[i] = QKNativeCharFold(chars[i]);
}

void QKNativeCharsUppercase(char *chars, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        chars[i] = QKNativeCharUppercase(chars[i]);
}

// The unit each native byte hashes as under a folding option: the simple case folding that
// UTF-16 text gets, so that equal texts hash alike in both storage forms. The native tables
// keep the micro sign (0xB5) as itself; its folding, U+03BC, has no native byte.
static const uint16_t *QKNativeFoldedUnits() {
    static const struct Table {
        uint16_t units[256];
        Table() {
            for (uint32_t b = 0; b < 256; b++)
                units[b] = b == 0xB5 ? uint16_t(0x03BC) : kQKNativeToUnicodeTable[kQKNativeLowercaseTable[b]];
        }
    } table;
    return table.units;
}

uint32_t QKNativeCharsHash(const char *chars, uint32_t count, QKStringOptions options) {
    uint32_t h = kQKFNVOffset;
    const uint16_t *units = kQKNativeToUnicodeTable;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(chars);
    if (QKOptionFolds(options)) {
        const uint16_t *folded = QKNativeFoldedUnits();
        for (uint32_t i = 0; i < count; i++)
            h = QKFNVUnit(h, folded[bytes[i]]);
    } else {
        for (uint32_t i = 0; i < count; i++)
            h = QKFNVUnit(h, units[bytes[i]]);
    }
    return h;
}

// ---------------------------------------------------------------------------------------
// Code point sequences of a text under an option.

namespace {
struct QKTextRun {
    const void *chars = nullptr;
    uint32_t count = 0;
    bool native = false;
};

// Reads the code points of a run as they are stored (option 0).
struct QKCodepointReader {
    QKTextRun run;
    uint32_t position = 0;
    bool HasData() const { return position < run.count; }
    uint32_t Next() {
        if (run.native)
            return QKNativeCharToUnicode(static_cast<const char *>(run.chars)[position++]);
        const char16_t *u = static_cast<const char16_t *>(run.chars);
        uint32_t c = u[position++];
        if (c >= 0xD800 && c <= 0xDBFF && position < run.count && u[position] >= 0xDC00 && u[position] <= 0xDFFF)
            c = QKUnicodeSurrogatesToCodepoint(static_cast<char16_t>(c), u[position++]);
        return c;
    }
};
} // namespace

// The number of equal units at the start of two buffers: equal blocks are skipped with
// memcmp, the block holding the first difference unit by unit.
template <typename Unit> static uint32_t QKEqualPrefixLength(const Unit *x, const Unit *y, uint32_t n) {
    constexpr uint32_t kBlock = 64 / sizeof(Unit);
    uint32_t start = 0;
    while (n - start >= kBlock && std::memcmp(x + start, y + start, sizeof(Unit) * kBlock) == 0)
        start += kBlock;
    while (start < n && x[start] == y[start])
        start++;
    return start;
}

// The filtered comparison: at the first unequal code points the first's minus the other's;
// when one text ends first, 1 if the first still has data, -1 if the other has, else 0.
static int32_t QKTextCompare(const QKTextRun &a, const QKTextRun &b, QKStringOptions options) {
    bool exact = options == kQKStringOptionExact || (options == kQKStringOptionNormalized && a.native && b.native);
    if (!exact)
        return QKUnicodeCompare(a.chars, a.count, a.native, b.chars, b.count, b.native, options);
    // Without folding or normalisation the filters would hand out the stored code points:
    // skip the equal units at once, then walk code points from the start of the one
    // holding the first difference (which begins one unit earlier when a surrogate pair
    // straddles it).
    uint32_t start = 0;
    if (a.native == b.native) {
        uint32_t n = a.count < b.count ? a.count : b.count;
        if (a.native) {
            start = QKEqualPrefixLength(static_cast<const char *>(a.chars), static_cast<const char *>(b.chars), n);
        } else {
            const char16_t *x = static_cast<const char16_t *>(a.chars);
            start = QKEqualPrefixLength(x, static_cast<const char16_t *>(b.chars), n);
            if (start > 0 && x[start - 1] >= 0xD800 && x[start - 1] <= 0xDBFF)
                start--;
        }
    }
    QKCodepointReader ra{a, start}, rb{b, start};
    while (ra.HasData() && rb.HasData()) {
        uint32_t x = ra.Next(), y = rb.Next();
        if (x != y)
            return static_cast<int32_t>(x - y);
    }
    return ra.HasData() ? 1 : (rb.HasData() ? -1 : 0);
}

static QKTextRun QKStringRun(QKStringRef s) {
    return QKTextRun{s->buffer, s->length, !QKStringRecordIsUnicode(s)};
}

// ---------------------------------------------------------------------------------------
// Strings.

bool QKStringCannotMatchNative(QKStringRef string, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    if (!QKStringRecordIsUnicode(s) || (s->flags & kQKStringFlagCanBeNative) != 0 || options > 3)
        return false;
    if (options == kQKStringOptionExact || options == kQKStringOptionFolded)
        return true;
    uint32_t f = s->flags;
    return (f & kQKStringFlagScanned) != 0 &&
           ((f & kQKStringFlagNoCombining) != 0 || (f & kQKStringFlagNoSurrogates) == 0);
}

// Exact equality of two runs, at least one of them UTF-16: equal unit sequences are equal
// code point sequences (the pairing of surrogates reads one way only).
static bool QKTextEqualExact(const QKTextRun &a, const QKTextRun &b) {
    if (a.count != b.count)
        return false;
    if (!a.native && !b.native)
        return std::memcmp(a.chars, b.chars, size_t(a.count) * sizeof(char16_t)) == 0;
    const QKTextRun &n = a.native ? a : b;
    const QKTextRun &u = a.native ? b : a;
    const char *bytes = static_cast<const char *>(n.chars);
    const char16_t *units = static_cast<const char16_t *>(u.chars);
    for (uint32_t i = 0; i < a.count; i++)
        if (QKNativeCharToUnicode(bytes[i]) != units[i])
            return false;
    return true;
}

static bool QKStringRecordsEqual(QKStringRef a, QKStringRef b, QKStringOptions options) {
    if (a == b)
        return true;
    if (a->length == 0 || b->length == 0)
        return a->length == b->length;
    bool a_native = !QKStringRecordIsUnicode(a), b_native = !QKStringRecordIsUnicode(b);
    // Exact equality compares units at once (unequal lengths end it before any unit), which
    // is as quick as the native-match test and needs no trust in the character facts.
    if ((!a_native || !b_native) && (options == kQKStringOptionExact || options > 3))
        return QKTextEqualExact(QKStringRun(a), QKStringRun(b));
    if ((a_native && QKStringCannotMatchNative(b, options)) || (b_native && QKStringCannotMatchNative(a, options)))
        return false;
    if (!a_native || !b_native) {
        return QKTextCompare(QKStringRun(a), QKStringRun(b), options) == 0;
    }
    if (QKOptionFolds(options))
        return QKNativeCharsEqualCaseless(a->native, a->length, b->native, b->length);
    return QKNativeCharsEqual(a->native, a->length, b->native, b->length);
}

bool QKStringIsEqualTo(QKStringRef string, QKStringRef other, QKStringOptions options) {
    return QKStringRecordsEqual(QKStringFollow(string), QKStringFollow(other), options);
}

bool QKStringIsEqualToNativeChars(QKStringRef string, const char *chars, uint32_t count, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    if (QKStringRecordIsUnicode(s)) {
        QKTextRun native{chars, count, true};
        if (options == kQKStringOptionExact || options > 3)
            return QKTextEqualExact(QKStringRun(s), native);
        if (QKStringCannotMatchNative(s, options))
            return false;
        if (s->length == 0 || count == 0)
            return s->length == count;
        return QKTextCompare(QKStringRun(s), native, options) == 0;
    }
    if (QKOptionFolds(options))
        return QKNativeCharsEqualCaseless(s->native, s->length, chars, count);
    return QKNativeCharsEqual(s->native, s->length, chars, count);
}

bool QKStringIsEqualToCString(QKStringRef string, const char *cstring, QKStringOptions options) {
    size_t n = cstring == nullptr ? 0 : std::strlen(cstring);
    return QKStringIsEqualToNativeChars(string, cstring, static_cast<uint32_t>(n), options);
}

bool QKStringValueIsEqual(QKStringRef string, QKStringRef other) {
    return QKStringIsEqualTo(string, other, kQKStringOptionExact);
}

int32_t QKStringCompareTo(QKStringRef string, QKStringRef other, QKStringOptions options) {
    return QKTextCompare(QKStringRun(QKStringFollow(string)), QKStringRun(QKStringFollow(other)), options);
}

uint32_t QKStringHash(QKStringRef string, QKStringOptions options) {
    QKStringRef s = QKStringFollow(string);
    if (!QKStringRecordIsUnicode(s))
        return QKNativeCharsHash(s->native, s->length, options);
    if (QKOptionNormalizes(options))
        return QKUnicodeHash(s->chars, s->length, options);
    // Options 0 and 3 see the stored code points, folded for 3: no chain is needed.
    bool fold = QKOptionFolds(options);
    uint32_t h = kQKFNVOffset;
    const char16_t *u = s->chars;
    uint32_t n = s->length;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF)
            c = QKUnicodeSurrogatesToCodepoint(static_cast<char16_t>(c), u[++i]);
        if (fold)
            c = static_cast<uint32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
        h = QKFNVUnit(h, c);
    }
    return h;
}

uint32_t QKStringValueHash(QKStringRef string) { return QKStringHash(string, kQKStringOptionExact); }
