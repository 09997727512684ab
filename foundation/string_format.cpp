// The library's formatter: the C library's conversions plus "%@" (append a value as text)
// and "%*@" (append a range of a value's text; the range's pointer comes first).
//
// Every C conversion is parsed in full (flags, width, precision, length modifier, letter)
// so that its argument is taken from the list with its real type: a double is a double, a
// 64-bit integer a 64-bit integer, a pointer a pointer. Each conversion is then formatted
// on its own through QKFormatAllocV with the argument re-passed, integers widened to
// long long (after the truncation that "hh" and "h" ask for) so that one length modifier
// serves every integer form on every run-time library.
#include "foundation/string.h"

#include "foundation/name.h"
#include "foundation/number.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Builds text from a printf-like format and a variable argument list, as a new string or at the
// end of an existing one. QKStringFormatV walks the format: literal runs are copied, "%@" values
// are turned into text by QKFormatValueText, and the rest is split by QKParseConversion and
// printed by QKFormatConversion. All of them draw on one argument list, so each argument must be
// taken in format order and with its true type, or the later ones are misread. Numbers and printed
// C conversions end in QKFormatAllocV, which measures, allocates and prints into a buffer its
// caller must free.
bool QKFormatAllocV(char *&r_buffer, uint32_t &r_length, const char *format, va_list args) {
    // An argument list can be walked only once, so the measuring pass uses a copy and leaves args
    // for the pass that writes.
    va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0)
        return false;
    // With a 32-bit int this refuses just one value, 0x7FFFFFFF: the longest text a string can
    // hold is 0x7FFFFFFE units.
    if (static_cast<unsigned>(n) > 0x7FFFFFFEu)
        return QKErrorThrow(kQKErrorOutOfMemory);
    char *buffer = nullptr;
    if (!QKMemoryAllocate(size_t(n) + 1, buffer))
        return false;
    std::vsnprintf(buffer, size_t(n) + 1, format, args);
    // The results are set only on success. The length leaves out the terminating zero, and the
    // buffer goes back through QKMemoryDeallocate.
    r_buffer = buffer;
    r_length = static_cast<uint32_t>(n);
    return true;
}

static bool QKFormatAlloc(char *&r_buffer, uint32_t &r_length, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = QKFormatAllocV(r_buffer, r_length, format, args);
    va_end(args);
    return ok;
}

// Prints into a temporary buffer and appends that. The arguments must match the types the format
// names, since nothing past the "..." converts them.
static bool QKStringAppendFormatted(QKStringRef string, const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *buffer = nullptr;
    uint32_t length = 0;
    bool ok = QKFormatAllocV(buffer, length, format, args);
    va_end(args);
    if (!ok)
        return false;
    // Passed on by length, not up to a zero byte, so the zero that "%c" prints for 0 is not taken
    // for the end. The buffer is freed whether or not the append works.
    ok = QKStringAppendNativeChars(string, buffer, length);
    QKMemoryDeallocate(buffer);
    return ok;
}

namespace {
// The family of type the value is taken as. The width within the integer families comes from
// QKLength.
enum class QKArgKind { kNone, kSigned, kUnsigned, kDouble, kLongDouble, kChar, kWideChar, kString, kPointer, kCount };
// The modifier as read. kLongLong also covers "q" and "I64", kInt32 is "I32", and a bare "I"
// counts as kSize.
enum class QKLength { kNone, kChar, kShort, kLong, kLongLong, kIntMax, kSize, kPtrDiff, kLongDouble, kInt32 };

struct QKConversion {
    // The digit loops stop at 32 characters at the latest; "ll", the letter and the zero then make
    // 36, so the 48 are never exceeded.
    char spec[48];         // the canonical conversion handed to the C library
    int stars;             // '*' arguments before the value (0-2)
    QKArgKind kind;
    QKLength length;
    // Counts the '%' and the letter too: 6 for "%-5.2f".
    size_t consumed;       // characters of the format it covers
};

// Reads the conversion at format[0] == '%'. Answers false for one it does not know (the
// text is then copied as it stands).
bool QKParseConversion(const char *format, QKConversion &r) {
    const char *p = format + 1;
    size_t k = 0;
    r.spec[k++] = '%';
    r.stars = 0;
    // The test for zero must come first: strchr also finds the terminator, so the end of the
    // format would pass for a flag and p would run past it. Since k starts at 1, up to seven flags
    // are kept.
    while (*p != 0 && std::strchr("-+ #0'", *p) != nullptr && k < 8)
        r.spec[k++] = *p++;
    // A star is only copied and counted here; its int stays in the argument list until
    // QKFormatConversion takes it.
    if (*p == '*') {
        r.spec[k++] = *p++;
        r.stars++;
    } else {
        while (*p >= '0' && *p <= '9' && k < 20)
            r.spec[k++] = *p++;
    }
    if (*p == '.') {
        r.spec[k++] = *p++;
        if (*p == '*') {
            r.spec[k++] = *p++;
            r.stars++;
        } else {
            while (*p >= '0' && *p <= '9' && k < 32)
                r.spec[k++] = *p++;
        }
    }
    if ((*p >= '0' && *p <= '9') || *p == '.')
        return false; // an absurdly long width or precision
    r.length = QKLength::kNone;
    switch (*p) {
    case 'h':
        p++;
        r.length = QKLength::kShort;
        if (*p == 'h') {
            p++;
            r.length = QKLength::kChar;
        }
        break;
    case 'l':
        p++;
        r.length = QKLength::kLong;
        if (*p == 'l') {
            p++;
            r.length = QKLength::kLongLong;
        }
        break;
    case 'q':
        p++;
        r.length = QKLength::kLongLong;
        break;
    case 'L':
        p++;
        r.length = QKLength::kLongDouble;
        break;
    case 'j':
        p++;
        r.length = QKLength::kIntMax;
        break;
    case 'z':
        p++;
        r.length = QKLength::kSize;
        break;
    case 't':
        p++;
        r.length = QKLength::kPtrDiff;
        break;
    case 'I':
        // The longer forms are tried before the bare "I": "%I64d" takes a long long, "%Id" a
        // ptrdiff_t. Each && stops at a mismatch, so nothing after the terminator is read.
        if (p[1] == '6' && p[2] == '4') {
            p += 3;
            r.length = QKLength::kLongLong;
        } else if (p[1] == '3' && p[2] == '2') {
            p += 3;
            r.length = QKLength::kInt32;
        } else {
            p++;
            r.length = QKLength::kSize;
        }
        break;
    default:
        break;
    }
    // The zero that ends the format is an unknown letter as well, so a conversion cut short, such
    // as "%5", is refused below.
    char letter = *p;
    switch (letter) {
    case 'd':
    case 'i':
        r.kind = QKArgKind::kSigned;
        break;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        r.kind = QKArgKind::kUnsigned;
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // Only "L" changes how a floating value is taken. The "l" of "%lf" makes no difference, as
        // a float reaches a variable argument list as a double anyway.
        r.kind = r.length == QKLength::kLongDouble ? QKArgKind::kLongDouble : QKArgKind::kDouble;
        break;
    case 'c':
        r.kind = r.length == QKLength::kLong ? QKArgKind::kWideChar : QKArgKind::kChar;
        break;
    case 's':
        if (r.length == QKLength::kLong)
            return false; // wide strings are not the formatter's business
        r.kind = QKArgKind::kString;
        break;
    case 'p':
        r.kind = QKArgKind::kPointer;
        break;
    case 'n':
        r.kind = QKArgKind::kCount;
        break;
    default:
        return false;
    }
    // Integers are re-passed as long long; a wide character goes out as '?' or its byte.
    if (r.kind == QKArgKind::kSigned || r.kind == QKArgKind::kUnsigned) {
        // The modifier that was read lives on only in r.length. "%hd" becomes "%lld" and "%zu"
        // becomes "%llu", which fits the long long types that QKTakeSigned and QKTakeUnsigned
        // return.
        r.spec[k++] = 'l';
        r.spec[k++] = 'l';
    }
    r.spec[k++] = r.kind == QKArgKind::kWideChar ? 'c' : letter;
    r.spec[k] = 0;
    r.consumed = size_t(p + 1 - format);
    return true;
}

// Takes one argument of the type the modifier promises and widens it with its sign. The list comes
// by reference, so the caller goes on at the next argument.
long long QKTakeSigned(QKLength length, va_list &args) {
    switch (length) {
    case QKLength::kChar:
        // A char or short is promoted to int on its way through "...", so an int is taken and then
        // cut: with "%hhd", 300 gives 44 and 200 gives -56.
        return static_cast<signed char>(va_arg(args, int));
    case QKLength::kShort:
        return static_cast<short>(va_arg(args, int));
    case QKLength::kLong:
        return va_arg(args, long);
    case QKLength::kLongLong:
        return va_arg(args, long long);
    case QKLength::kIntMax:
        return static_cast<long long>(va_arg(args, intmax_t));
    case QKLength::kSize:
        return static_cast<long long>(va_arg(args, ptrdiff_t));
    case QKLength::kPtrDiff:
        return static_cast<long long>(va_arg(args, ptrdiff_t));
    case QKLength::kInt32:
        return va_arg(args, int32_t);
    default:
        return va_arg(args, int);
    }
}

// Each value is cut to its own width before it is widened: -1 gives 255 for "%hhu" and 4294967295
// for "%u", not a 64-bit number.
unsigned long long QKTakeUnsigned(QKLength length, va_list &args) {
    switch (length) {
    case QKLength::kChar:
        return static_cast<unsigned char>(va_arg(args, unsigned));
    case QKLength::kShort:
        return static_cast<unsigned short>(va_arg(args, unsigned));
    case QKLength::kLong:
        return va_arg(args, unsigned long);
    case QKLength::kLongLong:
        return va_arg(args, unsigned long long);
    case QKLength::kIntMax:
        return static_cast<unsigned long long>(va_arg(args, uintmax_t));
    case QKLength::kSize:
        return static_cast<unsigned long long>(va_arg(args, size_t));
    case QKLength::kPtrDiff:
        return static_cast<unsigned long long>(va_arg(args, ptrdiff_t));
    case QKLength::kInt32:
        return va_arg(args, uint32_t);
    default:
        return va_arg(args, unsigned);
    }
}

// Formats one value with 0, 1 or 2 star arguments before it.
template <typename T> bool QKFormatValue(QKStringRef out, const QKConversion &c, const int *stars, T value) {
    // The call must pass as many ints as spec has stars; a spare one would be printed in place of
    // the value.
    switch (c.stars) {
    case 0:
        return QKStringAppendFormatted(out, c.spec, value);
    case 1:
        return QKStringAppendFormatted(out, c.spec, stars[0], value);
    default:
        return QKStringAppendFormatted(out, c.spec, stars[0], stars[1], value);
    }
}

bool QKFormatConversion(QKStringRef out, const QKConversion &c, va_list &args) {
    int stars[2] = {0, 0};
    // Stars precede the value in the list, width before precision: "%*.*f" with 8, 2 and 3.14159
    // takes the 8 and the 2 first and prints 3.14 after four spaces.
    for (int i = 0; i < c.stars; i++)
        stars[i] = va_arg(args, int);
    switch (c.kind) {
    case QKArgKind::kSigned:
        return QKFormatValue(out, c, stars, QKTakeSigned(c.length, args));
    case QKArgKind::kUnsigned:
        return QKFormatValue(out, c, stars, QKTakeUnsigned(c.length, args));
    case QKArgKind::kDouble:
        return QKFormatValue(out, c, stars, va_arg(args, double));
    case QKArgKind::kLongDouble:
        // Formatted at double precision: not every run-time library prints long double.
        return QKFormatValue(out, c, stars, static_cast<double>(va_arg(args, long double)));
    case QKArgKind::kChar:
        return QKFormatValue(out, c, stars, va_arg(args, int));
    case QKArgKind::kWideChar: {
        char16_t unit = static_cast<char16_t>(va_arg(args, unsigned));
        return QKFormatValue(out, c, stars, static_cast<int>(static_cast<uint8_t>(QKUnicodeCharToNativeLossy(unit))));
    }
    case QKArgKind::kString: {
        const char *s = va_arg(args, const char *);
        // Handing null to "%s" is undefined in the C library, so a text stands in for it. A
        // precision still cuts it: "%.3s" prints "(nu".
        return QKFormatValue(out, c, stars, s != nullptr ? s : "(null)");
    }
    case QKArgKind::kPointer:
        return QKFormatValue(out, c, stars, va_arg(args, void *));
    case QKArgKind::kCount:
        // "%n" would write through an argument: it is consumed and nothing is written.
        (void)va_arg(args, void *);
        return true;
    default:
        return false;
    }
}

// The text of a "%@" value: strings, names and numbers only.
bool QKFormatValueText(QKValueRef value, QKStringRef &r_text, bool &r_release) {
    // Tells the caller whether it must release r_text. The text of a string or a name is borrowed;
    // only a number's text is newly made.
    r_release = false;
    if (value == nullptr)
        return false;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeString:
        r_text = static_cast<QKStringRef>(value);
        return true;
    case kQKValueTypeCodeName:
        r_text = QKNameGetString(static_cast<QKNameRef>(value));
        return true;
    case kQKValueTypeCodeNumber: {
        QKNumberRef n = static_cast<QKNumberRef>(value);
        char *buffer = nullptr;
        uint32_t length = 0;
        // An integer prints without a fraction, any other number with the six digits of "%f": 3
        // gives "3" and 2.5 gives "2.500000".
        bool ok = QKNumberIsInteger(n) ? QKFormatAlloc(buffer, length, "%d", static_cast<int>(n->integer))
                                       : QKFormatAlloc(buffer, length, "%f", n->real);
        if (!ok)
            return false;
        // On success the new string takes over the buffer, so it is freed here only on failure.
        if (!QKStringCreateWithNativeCharsBuffer(buffer, length, length + 1, r_text)) {
            QKMemoryDeallocate(buffer);
            return false;
        }
        r_release = true;
        return true;
    }
    default:
        return false;
    }
}
} // namespace

bool QKStringFormatV(QKStringRef &r_string, const char *format, va_list args) {
    QKStringRef out = nullptr;
    if (!QKStringCreateMutable(63, out))
        return false;
    // The copy is more than a precaution: where va_list is an array type, the parameter has
    // decayed to a pointer and could not be passed as the va_list reference the helpers take.
    va_list list;
    va_copy(list, args);
    bool ok = true;
    const char *p = format;
    while (ok && *p != 0) {
        if (*p != '%') {
            // A literal run is appended in one call: for "Total: %d" that is 7 characters, after
            // which p stands on the '%'.
            const char *q = std::strchr(p, '%');
            size_t n = q != nullptr ? size_t(q - p) : std::strlen(p);
            ok = QKStringAppendNativeChars(out, p, static_cast<uint32_t>(n));
            p += n;
            continue;
        }
        if (p[1] == '%') {
            ok = QKStringAppendNativeChar(out, '%');
            p += 2;
        } else if (p[1] == '@' || (p[1] == '*' && p[2] == '@')) {
            const QKStringRange *range = nullptr;
            if (p[1] == '*')
                range = va_arg(list, const QKStringRange *);
            QKStringRef text = nullptr;
            bool release = false;
            // A null value, or one that is neither string, name nor number, fails the whole
            // format, while an unknown C conversion is merely copied.
            ok = QKFormatValueText(va_arg(list, QKValueRef), text, release);
            if (ok)
                ok = range != nullptr ? QKStringAppendSubstring(out, text, range->start, range->count)
                                      : QKStringAppend(out, text);
            // Stands outside the test of ok so that a number's text is also released when the
            // append fails.
            if (release)
                QKValueRelease(text);
            p += range != nullptr ? 3 : 2;
        } else {
            QKConversion c;
            if (QKParseConversion(p, c)) {
                ok = QKFormatConversion(out, c, list);
                p += c.consumed;
            } else {
                // Only the '%' is copied and no argument is taken; the rest follows as literal
                // text on the next turn, so "%y" comes out as "%y".
                ok = QKStringAppendNativeChar(out, '%');
                p++;
            }
        }
    }
    va_end(list);
    // r_string is filled only when every piece succeeded; otherwise the partly built text is
    // released here.
    if (ok && QKStringCopyAndRelease(out, r_string))
        return true;
    QKValueRelease(out);
    return false;
}

bool QKStringFormat(QKStringRef &r_string, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = QKStringFormatV(r_string, format, args);
    va_end(args);
    return ok;
}

bool QKStringAppendFormatV(QKStringRef string, const char *format, va_list args) {
    QKStringRef text = nullptr;
    // The text is finished before the target is touched. A failing format therefore leaves string
    // as it was, and string may itself be one of the "%@" arguments.
    if (!QKStringFormatV(text, format, args))
        return false;
    bool ok = QKStringAppend(string, text);
    QKValueRelease(text);
    return ok;
}

bool QKStringAppendFormat(QKStringRef string, const char *format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = QKStringAppendFormatV(string, format, args);
    va_end(args);
    return ok;
}

bool QKStringDescribe(QKStringRef string, QKStringRef &r_string) {
    // Puts the text between double quotes and escapes nothing inside it. A null string makes "%@"
    // fail, so the answer is false.
    return QKStringFormat(r_string, "\"%@\"", string);
}
