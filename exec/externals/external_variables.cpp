// Variable objects and the value functions of the new plug-in interface.
#include "exec/externals/external_variables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "script/execution_context.h"
#include "script/handler_call.h"
#include "script/variable.h"
#include "util/cstring.h"
#include "foundation/array_index.h"

// Implements the variable objects that plug-ins handle through opaque references, and the C
// functions that create, store, fetch, append to and search them. Each object either holds a value
// of its own or forwards to an engine variable, and the interface functions reach both kinds
// through the same virtual methods. Storing turns the plug-in's memory into an engine value
// according to the form in the low bits of the options; fetching goes the other way, through text
// unless the value already has the wanted type. Defaults for number format, octals and case come
// from the execution context that is current at the call. Objects are counted by reference, and
// their memory goes back to free lists shared per object size, which have no locking.
QKExternalVariable_::~QKExternalVariable_() {
    std::free(cached);
}

namespace {

// A handler call makes a variable object per argument, one for its result and one on "it":
// freed objects are kept for the next call (the interface is for the engine thread), so
// that a call in a loop allocates none of them.
// Sanitizer builds free every object, so that a use after the last release is reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kQKRecycledLimit = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test sits in a nested #if because a preprocessor that lacks __has_feature could not parse
// the call in a combined condition.
constexpr uint32_t kQKRecycledLimit = 0;
#else
constexpr uint32_t kQKRecycledLimit = 64;
#endif
#else
// With a limit of 64, the 65th block given back while the list is full goes to the global operator
// delete. With a limit of 0 the list stays empty, so take() goes to the global operator new each
// time.
constexpr uint32_t kQKRecycledLimit = 64;
#endif

// A last-in, first-out list of raw blocks of one size. The link is written into the block itself,
// so a block may be given back only after its object's destructor has run. The list and its count
// belong to the size: every class instantiating the same Size would share them, which works
// because the blocks are interchangeable.
template <size_t Size> struct Recycler {
    struct Block {
        Block *next;
    };
    static_assert(Size >= sizeof(Block), "room for the link");
    static inline Block *s_free = nullptr;
    static inline uint32_t s_count = 0;
    static void *take() {
        // With nothing to reuse, the block comes from the heap and may be null. The callers'
        // operator new is noexcept, so a null result makes the new expression yield null without
        // running the constructor.
        if (s_free == nullptr)
            return ::operator new(Size, std::nothrow);
        Block *block = s_free;
        s_free = block->next;
        s_count--;
        return block;
    }
    static void give(void *pointer) {
        // The count is tested before the block is linked, so s_count stays equal to the length of
        // the list and never passes the limit.
        if (s_count >= kQKRecycledLimit) {
            ::operator delete(pointer);
            return;
        }
        Block *block = static_cast<Block *>(pointer);
        block->next = s_free;
        s_free = block;
        s_count++;
    }
};

// Owns one reference to its value, plus an optional plain double that takes precedence over it.
// While plain is true, value is out of date but still owned. Code that needs the value must
// therefore go through getValue() and not read the field.
class HeldVariable : public QKExternalVariable {
public:
    // A null value is replaced by kQKEmptyString, so value is not null from construction on and
    // the methods can use it without a test.
    HeldVariable(QKValueRef p_value, bool p_created)
        : value(QKValueRetain(p_value != nullptr ? p_value : kQKEmptyString)), created(p_created) {}
    ~HeldVariable() override { QKValueRelease(value); }
    bool isPluginCreated() const override { return created; }
    bool holdsOwnValue() const override { return true; }
    // A plain number becomes a record when its value is asked for.
    QKValueRef getValue() override {
        if (plain) {
            // The record is made before the old value is released. If it can't be made, the method
            // returns null with plain and number unchanged, so a later call can try again. On
            // success the variable keeps the only reference taken here: the caller gets a borrowed
            // one that lasts until the next change, and must retain it to keep it longer.
            QKNumberRef made = nullptr;
            if (!QKNumberCreateWithReal(number, made))
                return nullptr;
            QKValueRelease(value);
            value = made;
            plain = false;
        }
        return value;
    }
    bool setValue(QKValueRef p_value) override {
        // The new value is retained before the old one is released. In the other order, storing
        // the value that is already held could destroy it before it was retained.
        QKValueRef next = QKValueRetain(p_value != nullptr ? p_value : kQKEmptyString);
        QKValueRelease(value);
        value = next;
        plain = false;
        return true;
    }
    // Answers without creating anything: from the plain double, or from a number record already
    // held. For any other type it returns false, and QKExternalVariableFetch then converts the
    // value's text, so false is not an error.
    bool getNumber(double &r_number) override {
        if (plain) {
            r_number = number;
            return true;
        }
        if (QKValueGetTypeCode(value) != kQKValueTypeCodeNumber)
            return false;
        r_number = QKNumberFetchAsReal(static_cast<QKNumberRef>(value));
        return true;
    }
    bool setNumber(double p_number) override {
        // The old value is not released here. It stays owned until getValue() or setValue()
        // replaces it or the object is destroyed, so repeated number stores touch no reference
        // counts.
        number = p_number;
        plain = true;
        return true;
    }
    // One owned reference, never null; it is stale while plain is true.
    QKValueRef value;
    double number = 0;
    bool plain = false;
    // Tells objects made for the plug-in from temporary ones made by the engine side. It only
    // affects what queries 1 and 4 report, not how the value is kept.
    bool created;

    // The size argument is not used: the block is always sizeof(HeldVariable). A class derived
    // from this one with more fields would need its own pair of operators.
    static void *operator new(size_t size, const std::nothrow_t &) noexcept { return Recycler<sizeof(HeldVariable)>::take(); }
    static void operator delete(void *pointer) noexcept { Recycler<sizeof(HeldVariable)>::give(pointer); }
};

// Forwards to an engine variable that it does not own. Once QKExternalReferenceVariableDetach has
// set the pointer to null, reads give null or false and stores give false, which the interface
// functions turn into error codes instead of touching the variable.
class ReferenceVariable : public QKExternalVariable {
public:
    explicit ReferenceVariable(QKVariable *p_variable) : variable(p_variable) {}
    bool isPluginCreated() const override { return false; }
    bool holdsOwnValue() const override { return false; }
    QKValueRef getValue() override { return variable != nullptr ? variable->getValueRef() : nullptr; }
    // A null value is stored as kQKEmptyString, the same rule as in HeldVariable. The result is
    // the engine variable's own answer, so a store can be refused here, while HeldVariable accepts
    // every one.
    bool setValue(QKValueRef value) override {
        return variable != nullptr && variable->setValue(value != nullptr ? value : kQKEmptyString);
    }
    bool getNumber(double &r_number) override {
        // Only a value the engine already keeps as a double is taken directly. An unset variable
        // or any other kind returns false, and the caller goes on with getValue() and the general
        // conversion.
        if (variable == nullptr || variable->isUnset() || variable->getExecValue().kind != kQKExecValueKindDouble)
            return false;
        r_number = variable->getExecValue().double_value;
        return true;
    }
    bool setNumber(double number) override { return variable != nullptr && variable->setReal(number); }
    QKVariable *variable;

    static void *operator new(size_t size, const std::nothrow_t &) noexcept {
        return Recycler<sizeof(ReferenceVariable)>::take();
    }
    static void operator delete(void *pointer) noexcept { Recycler<sizeof(ReferenceVariable)>::give(pointer); }
};

} // namespace

// Returns an object for the engine's side of a call, or null when memory runs out. The object
// takes its own reference to the value, so the caller's reference is unaffected.
QKExternalVariable *QKExternalTemporaryVariableCreate(QKValueRef value) {
    return new (std::nothrow) HeldVariable(value, false);
}
QKExternalVariable *QKExternalCreatedVariableCreate(QKValueRef value) {
    return new (std::nothrow) HeldVariable(value, true);
}
// The object stores the bare pointer. Whoever owns the engine variable must detach the reference
// before that variable goes away, since a plug-in may have retained the object beyond the call.
QKExternalVariable *QKExternalReferenceVariableCreate(QKVariable *variable) {
    return new (std::nothrow) ReferenceVariable(variable);
}
void QKExternalReferenceVariableDetach(QKExternalVariable *reference) {
    // holdsOwnValue() stands in for a type test: ReferenceVariable is the class here that answers
    // false, which is what makes the static_cast valid. A new class that also answers false would
    // break this. Detaching a HeldVariable does nothing.
    if (reference != nullptr && !reference->holdsOwnValue())
        static_cast<ReferenceVariable *>(reference)->variable = nullptr;
}
// Drops one reference and destroys the object at zero. The destructor is virtual, so delete also
// picks the operator delete of the actual class, and the block returns to the free list of the
// right size. The native text cached in the object is freed at the same moment.
void QKExternalVariableReleaseObject(QKExternalVariable *variable) {
    if (variable != nullptr && --variable->references == 0)
        delete variable;
}

// The fallback object serves calls made while no context is current, so the option helpers need no
// null test. The reference should be used at once and not kept, because the current context can
// change between calls.
const QKExecutionContext &QKExternalCallingSettings() {
    static QKExecutionContext s_defaults;
    return QKcurrentcontext != nullptr ? *QKcurrentcontext : s_defaults;
}

// ---------------------------------------------------------------------------------------
// Options.

static uint32_t FormOf(uint32_t options) {
    return options & 0xFF;
}
// Bits 28 and 29: 0 follows the calling context, 1 turns octals on, 2 and 3 turn them off. Options
// 0x10000000 therefore read "010" as 8 whatever the context says.
static bool OctalApplies(uint32_t options) {
    uint32_t bits = (options >> 28) & 3;
    return bits == 0 ? QKExternalCallingSettings().convertOctals : bits == 1;
}
// Bits 30 and 31 follow the same scheme as the octal bits: 0 for the context's setting, 1 for
// case-sensitive keys, 2 and 3 for keys that ignore case.
static bool CaseSensitive(uint32_t options) {
    uint32_t bits = (options >> 30) & 3;
    return bits == 0 ? QKExternalCallingSettings().caseSensitive : bits == 1;
}

// Bits 26 and 27 choose a fixed printf format, or with 0 the engine's own conversion under the
// calling context's settings. That conversion needs a value object, so a temporary number is made
// and released again. On success the caller owns the text.
static bool FormatNumber(double number, uint32_t options, QKStringRef &r_text) {
    const char *format = nullptr;
    switch ((options >> 26) & 3) {
    case 1: format = "%f"; break;
    case 2: format = "%e"; break;
    case 3: format = "%0.16g"; break;
    default: {
        QKExecutionContext ctx(QKExternalCallingSettings());
        QKNumberRef value = nullptr;
        if (!QKNumberCreateWithReal(number, value))
            return false;
        bool made = ctx.convertToString(value, r_text);
        QKValueRelease(value);
        return made;
    }
    }
    // "%f" is the longest case: the largest double has 309 digits before the point, and with the
    // sign, the point, six decimals and the terminator that makes 318 bytes, so 400 hold every
    // result.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, number);
    return QKStringCreateWithCString(buffer, r_text);
}

// The value's text: empty for nothing, "true"/"false", numbers by bits 26-27, a name's
// text, data as native characters; an array has none (12).
static QKExternalError ValueText(QKValueRef value, uint32_t options, QKStringRef &r_text) {
    if (value == nullptr || value == kQKNull) {
        r_text = QKValueRetain(kQKEmptyString);
        return kQKExternalErrorNone;
    }
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeArray:
        return kQKExternalErrorArrayHasNoText;
    case kQKValueTypeCodeNumber:
        return FormatNumber(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)), options, r_text)
                   ? kQKExternalErrorNone
                   : kQKExternalErrorOutOfMemory;
    default: {
        QKExecutionContext ctx(QKExternalCallingSettings());
        return ctx.convertToString(value, r_text) ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
    }
    }
}

// ---------------------------------------------------------------------------------------
// Text to numbers.

static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result for a character that is no digit, 99, is larger than any base used, so the single
// test "less than base" in ReadCardinal ends the number both at a letter and at a digit too high
// for the base.
static int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// The unsigned magnitude after an optional sign; r_negative tells the sign.
static QKExternalError ReadCardinal(const char *text, uint32_t length, bool octal, bool &r_negative,
                                    bool &r_had_sign, uint32_t &r_value) {
    uint32_t i = 0;
    while (i < length && IsSpace(text[i]))
        i++;
    if (i == length)
        return kQKExternalErrorNotANumber;
    r_negative = text[i] == '-';
    r_had_sign = text[i] == '-' || text[i] == '+';
    if (r_had_sign && ++i == length)
        return kQKExternalErrorNotANumber;
    uint64_t value = 0;
    bool fraction = false;
    uint32_t base = 10;
    // At least three characters are required so that a digit can follow the prefix. A bare "0x" is
    // read as the decimal 0 followed by a stray "x" and is refused as not a number.
    if (length - i >= 3 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (octal && text[i] == '0') {
        // The leading 0 is consumed as the prefix, so "0" alone leaves no digits and gives 0,
        // "017" gives 15, and "08" stops at the 8 and is refused as not a number.
        base = 8;
        i++;
    }
    uint32_t digits_start = i;
    while (i < length && DigitValue(text[i]) < int(base)) {
        value = value * base + uint64_t(DigitValue(text[i]));
        // Checking after each digit keeps value below 2 to the 32nd power before the next step, so
        // the 64-bit product can't overflow however long the text is.
        if (value > 0xFFFFFFFFull)
            return kQKExternalErrorOutOfRange;
        i++;
    }
    // A decimal text may have a fraction as long as it consists of zeros: "12.00" gives 12, while
    // "12.50" sets fraction and ends in NotAnInteger. The last condition refuses a text that is
    // nothing but a point.
    if (base == 10 && i < length && text[i] == '.' && !(i == digits_start && i + 1 == length)) {
        i++;
        while (i < length && text[i] >= '0' && text[i] <= '9') {
            fraction = fraction || text[i] != '0';
            i++;
        }
    } else if (base == 16 && i == digits_start) {
        return kQKExternalErrorNotANumber;
    }
    if (base == 10 && i == digits_start)
        return kQKExternalErrorNotANumber;
    while (i < length && IsSpace(text[i]))
        i++;
    if (i != length)
        return kQKExternalErrorNotANumber;
    // This is tested after the check for leftover characters, so "1.5x" is reported as not a
    // number and not as a number that isn't whole.
    if (fraction)
        return kQKExternalErrorNotAnInteger;
    r_value = uint32_t(value);
    return kQKExternalErrorNone;
}

// Converts text to 32 bits, signed or unsigned. The signed result is returned as its two's
// complement bit pattern, so one output type serves both, and r_bits is written only on success.
QKExternalError QKExternalTextToInteger(const char *text, uint32_t length, bool octal, bool is_signed,
                                        uint32_t &r_bits) {
    bool negative = false, had_sign = false;
    uint32_t magnitude = 0;
    QKExternalError error = ReadCardinal(text, length, octal, negative, had_sign, magnitude);
    if (error != kQKExternalErrorNone)
        return error;
    if (!is_signed) {
        if (negative)
            return kQKExternalErrorOutOfRange;
        r_bits = magnitude;
        return kQKExternalErrorNone;
    }
    // The negative range reaches one further than the positive one: "-2147483648" has magnitude
    // 0x80000000 and is accepted, while "2147483648" is out of range.
    if (negative ? magnitude > 0x80000000u : magnitude > 0x7FFFFFFFu)
        return kQKExternalErrorOutOfRange;
    // Subtracting from zero in unsigned arithmetic is defined for every magnitude, including
    // 0x80000000, which has no positive int32_t. For "-1" this gives 0xFFFFFFFF.
    r_bits = negative ? uint32_t(0) - magnitude : magnitude;
    return kQKExternalErrorNone;
}

// Digits with at most one point and at most 15 digits in all, then only spaces: the digits
// as a whole number are exact in a double, and so is 10 to the power of the fraction's
// length, so their quotient is the correctly rounded value strtod gives. Anything else (an
// exponent, more digits, "inf") is left to strtod.
static bool ReadPlainDecimal(const char *text, uint32_t length, double &r_value) {
    static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t whole = 0;
    uint32_t digits = 0, fraction = 0, i = 0;
    bool point = false;
    // The length limit matches that of the strtod path in QKExternalTextToReal, so a text too long
    // for that path, even one padded with spaces, isn't accepted here.
    if (length > 383)
        return false;
    for (; i < length; i++) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            // Leading zeros count towards the 15 digits as well. Since fraction can't exceed
            // digits, it also stays within the 16 entries of kPowers.
            if (++digits > 15)
                return false;
            whole = whole * 10 + uint64_t(c - '0');
            fraction += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    while (i < length && IsSpace(text[i]))
        i++;
    if (i != length)
        return false;
    // For "12.50 " the loop leaves whole at 1250 and fraction at 2, and the result is 1250 / 100 =
    // 12.5.
    r_value = fraction == 0 ? double(whole) : double(whole) / kPowers[fraction];
    return true;
}

// Tries three readers in turn: ReadCardinal for octal and hexadecimal, ReadPlainDecimal for common
// decimals, and strtod for the rest. The sign is taken off first and applied to the result at the
// end. r_value is written only on success.
QKExternalError QKExternalTextToReal(const char *text, uint32_t length, bool octal, double &r_value) {
    uint32_t i = 0;
    while (i < length && IsSpace(text[i]))
        i++;
    if (i == length)
        return kQKExternalErrorNotANumber;
    bool negative = text[i] == '-';
    if ((text[i] == '-' || text[i] == '+') && ++i == length)
        return kQKExternalErrorNotANumber;
    if (octal || (length - i >= 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))) {
        bool inner_negative = false, inner_sign = false;
        uint32_t value = 0;
        QKExternalError error = ReadCardinal(text + i, length - i, octal, inner_negative, inner_sign, value);
        if (error != kQKExternalErrorNone)
            return error;
        // The sign was already consumed above, so another one found by ReadCardinal means a text
        // such as "+-0x10", which is refused.
        if (inner_sign)
            return kQKExternalErrorNotANumber;
        r_value = negative ? -double(value) : double(value);
        return kQKExternalErrorNone;
    }
    double quick = 0;
    if (ReadPlainDecimal(text + i, length - i, quick)) {
        r_value = negative ? -quick : quick;
        return kQKExternalErrorNone;
    }
    // At most 383 characters are read, in the C locale's form.
    char buffer[384];
    // The text is copied because strtod needs a terminator, which the counted input may not have.
    // One byte of the buffer is kept for it.
    uint32_t count = length - i < 383 ? length - i : 383;
    std::memcpy(buffer, text + i, count);
    buffer[count] = 0;
    // strtod would take a zero byte inside the text for its end, so such a text is refused before
    // it is read.
    if (std::memchr(buffer, 0, count) != nullptr)
        return kQKExternalErrorNotANumber;
    char *end = nullptr;
    double value = std::strtod(buffer, &end);
    if (end == buffer)
        return kQKExternalErrorNotANumber;
    uint32_t used = uint32_t(end - buffer);
    while (used < count && IsSpace(buffer[used]))
        used++;
    // Two conditions are checked: nothing but spaces may follow the number, and the text must not
    // have been cut at 383 characters. A longer text is refused, not read in part.
    if (used != count || count != length - i)
        return kQKExternalErrorNotANumber;
    r_value = negative ? -value : value;
    return kQKExternalErrorNone;
}

// Checks the whole text before it is handed to the string functions. Each round decodes one
// character from its lead byte and refuses overlong forms, surrogates, codes above 0x10FFFF and
// sequences cut off by the end. An empty text passes.
bool QKExternalIsUTF8(const char *text, size_t n) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        // The lead byte gives the number of bytes that follow. The value 9 marks a byte that can't
        // start a character, such as a stray continuation byte.
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || n - i <= extra)
            return false;
        // The shift leaves the lead byte's payload bits: 0x1F for one following byte, 0x0F for
        // two, 0x07 for three. E2 82 AC thus starts with 2, becomes 0x82 after the second byte and
        // 0x20AC after the third.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; k++) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // kMinimum is indexed by the number of following bytes and holds the smallest code that
        // needs that length. C0 80 decodes to 0, which is below 0x80, and is refused.
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Plug-in side values to engine values.

static bool TextFromUTF16(const char16_t *units, uint32_t count, QKValueRef &r_value) {
    QKStringRef text = nullptr;
    if (!QKStringCreateWithChars(units, count, text))
        return false;
    r_value = text;
    return true;
}

// The value that form and pointer describe (one reference); 8 for an unknown form, 1 when
// it cannot be made.
static QKExternalError MakeValue(uint32_t form, const void *p, QKValueRef &r_value) {
    r_value = nullptr;
    QKStringRef text = nullptr;
    QKNumberRef number = nullptr;
    switch (form) {
    case kQKExternalFormVariable: {
        QKExternalVariable *other = static_cast<QKExternalVariable *>(const_cast<void *>(p));
        QKValueRef value = other->getValue();
        if (value == nullptr)
            return kQKExternalErrorNoValue;
        // getValue() returns a borrowed reference, so one is added here. All forms then hand over
        // exactly one reference, and the caller can release without knowing the form.
        r_value = QKValueRetain(value);
        return kQKExternalErrorNone;
    }
    case kQKExternalFormBoolean:
        r_value = QKValueRetain(*static_cast<const uint8_t *>(p) != 0 ? kQKTrue : kQKFalse);
        return kQKExternalErrorNone;
    case kQKExternalFormInteger:
        if (!QKNumberCreateWithInteger(*static_cast<const int32_t *>(p), number))
            return kQKExternalErrorOutOfMemory;
        r_value = number;
        return kQKExternalErrorNone;
    case kQKExternalFormCardinal:
        if (!QKNumberCreateWithUnsignedInteger(*static_cast<const uint32_t *>(p), number))
            return kQKExternalErrorOutOfMemory;
        r_value = number;
        return kQKExternalErrorNone;
    case kQKExternalFormReal:
        if (!QKNumberCreateWithReal(*static_cast<const double *>(p), number))
            return kQKExternalErrorOutOfMemory;
        r_value = number;
        return kQKExternalErrorNone;
    case kQKExternalFormNativeChars: {
        const QKExternalChars *chars = static_cast<const QKExternalChars *>(p);
        // A null buffer is allowed only with length 0. The test comes first so that the string
        // function isn't given a length without characters to go with it.
        if ((chars->buffer == nullptr && chars->length != 0) ||
            !QKStringCreateWithNativeChars(static_cast<const char *>(chars->buffer), chars->length, text))
            return kQKExternalErrorOutOfMemory;
        break;
    }
    case kQKExternalFormNativeCString: {
        const char *chars = *static_cast<const char *const *>(p);
        // A null C string counts as empty text, not as an error, and the UTF-8 form below treats
        // it the same way.
        if (!QKStringCreateWithCString(chars != nullptr ? chars : "", text))
            return kQKExternalErrorOutOfMemory;
        break;
    }
    case kQKExternalFormUTF8Chars: {
        const QKExternalChars *chars = static_cast<const QKExternalChars *>(p);
        if ((chars->buffer == nullptr && chars->length != 0) ||
            (chars->length != 0 && !QKExternalIsUTF8(static_cast<const char *>(chars->buffer), chars->length)) ||
            !QKStringCreateWithBytes(chars->buffer, chars->length, kQKStringEncodingUTF8, false, text))
            return kQKExternalErrorOutOfMemory;
        break;
    }
    case kQKExternalFormUTF8CString: {
        const char *chars = *static_cast<const char *const *>(p);
        if (chars == nullptr)
            chars = "";
        size_t length = std::strlen(chars);
        if (length > UINT32_MAX || !QKExternalIsUTF8(chars, length) ||
            !QKStringCreateWithBytes(chars, uint32_t(length), kQKStringEncodingUTF8, false, text))
            return kQKExternalErrorOutOfMemory;
        break;
    }
    case kQKExternalFormUTF16Chars: {
        const QKExternalChars *chars = static_cast<const QKExternalChars *>(p);
        if ((chars->buffer == nullptr && chars->length != 0) || !TextFromUTF16(static_cast<const char16_t *>(chars->buffer), chars->length, r_value))
            return kQKExternalErrorOutOfMemory;
        return kQKExternalErrorNone;
    }
    case kQKExternalFormUTF16CString: {
        const char16_t *units = *static_cast<const char16_t *const *>(p);
        uint32_t count = 0;
        // A null pointer leaves count at 0, so it is passed on as an empty text like the other
        // terminated forms.
        while (units != nullptr && units[count] != 0)
            count++;
        if (!TextFromUTF16(units, count, r_value))
            return kQKExternalErrorOutOfMemory;
        return kQKExternalErrorNone;
    }
    case kQKExternalFormNativeChar:
        if (!QKStringCreateWithNativeChars(static_cast<const char *>(p), 1, text))
            return kQKExternalErrorOutOfMemory;
        break;
    default:
        return kQKExternalErrorBadForm;
    }
    r_value = text;
    return kQKExternalErrorNone;
}

// ---------------------------------------------------------------------------------------
// Engine values to plug-in side values.

static bool IsWhole(double value, double &r_whole) {
    double magnitude = std::fabs(value), whole = std::floor(magnitude), fraction = magnitude - whole;
    const double tolerance = 2.220446e-15;
    if (fraction <= tolerance)
        r_whole = whole;
    else if (1.0 - fraction <= tolerance)
        r_whole = whole + 1.0;
    else
        return false;
    if (value < 0)
        r_whole = -r_whole;
    return true;
}

static QKExternalError NativeText(QKStringRef text, char *&r_chars, uint32_t &r_length) {
    return QKStringNormalizeAndConvertToNative(text, r_chars, r_length) ? kQKExternalErrorNone
                                                                       : kQKExternalErrorOutOfMemory;
}

static QKExternalError ReadNumber(const char *chars, uint32_t length, uint32_t options, uint32_t form, void *p) {
    if (form == kQKExternalFormReal) {
        double real = 0;
        QKExternalError error = QKExternalTextToReal(chars, length, OctalApplies(options), real);
        if (error == kQKExternalErrorNone)
            *static_cast<double *>(p) = real;
        return error;
    }
    // One 32-bit pattern serves both integer forms; the flag passed below decides which range is
    // enforced. The caller's memory is left alone when the text is not accepted.
    uint32_t bits = 0;
    QKExternalError error =
        QKExternalTextToInteger(chars, length, OctalApplies(options), form == kQKExternalFormInteger, bits);
    if (error == kQKExternalErrorNone)
        *static_cast<uint32_t *>(p) = bits;
    return error;
}

// A number in form 2, 3 or 4.
static QKExternalError DeliverNumber(double number, uint32_t form, void *p) {
    if (form == kQKExternalFormReal) {
        *static_cast<double *>(p) = number;
        return kQKExternalErrorNone;
    }
    double whole = 0;
    if (!IsWhole(number, whole))
        return kQKExternalErrorNotAnInteger;
    if (form == kQKExternalFormInteger) {
        // The range is tested on the double before the cast, because converting a double that
        // doesn't fit into an integer type is undefined.
        if (whole < -2147483648.0 || whole > 2147483647.0)
            return kQKExternalErrorOutOfRange;
        *static_cast<int32_t *>(p) = int32_t(whole);
    } else {
        if (whole < 0 || whole > 4294967295.0)
            return kQKExternalErrorOutOfRange;
        *static_cast<uint32_t *>(p) = uint32_t(whole);
    }
    return kQKExternalErrorNone;
}

static bool IsNumberForm(uint32_t form) {
    return form == kQKExternalFormInteger || form == kQKExternalFormCardinal || form == kQKExternalFormReal;
}

// Tries the cheapest source first: a number record is delivered directly, native text is parsed in
// place, and everything else is turned into text, converted to native characters and then parsed.
// An array fails in the last step, because ValueText has no text for it.
static QKExternalError FetchNumber(QKValueRef value, uint32_t options, uint32_t form, void *p) {
    if (value != nullptr && value != kQKNull && QKValueGetTypeCode(value) == kQKValueTypeCodeNumber)
        return DeliverNumber(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)), form, p);
    // A string (or a name's string) held as native characters is read in place: its text is
    // its native form.
    QKStringRef string = nullptr;
    if (value != nullptr && value != kQKNull) {
        uint32_t type = QKValueGetTypeCode(value);
        string = type == kQKValueTypeCodeString ? static_cast<QKStringRef>(value)
                 : type == kQKValueTypeCodeName ? QKNameGetString(static_cast<QKNameRef>(value))
                                                : nullptr;
    }
    if (string != nullptr && QKStringIsNative(string)) {
        uint32_t length = 0;
        const char *chars = QKStringGetNativeCharsAndLength(string, length);
        if (chars != nullptr)
            return ReadNumber(chars, length, options, form, p);
    }
    QKStringRef text = nullptr;
    QKExternalError error = ValueText(value, options, text);
    if (error != kQKExternalErrorNone)
        return error;
    char *chars = nullptr;
    uint32_t length = 0;
    error = NativeText(text, chars, length);
    // The text is released as soon as its native copy has been made. From here on only chars is
    // needed, and it is freed below on success and failure alike.
    QKValueRelease(text);
    if (error == kQKExternalErrorNone)
        error = ReadNumber(chars, length, options, form, p);
    std::free(chars);
    return error;
}

// The text as a counted form ({pointer, length}) or as the bare pointer of a terminated one.
template <typename Unit> static void Deliver(bool counted, Unit *units, uint32_t count, void *p) {
    if (counted)
        *static_cast<QKExternalChars *>(p) = {units, count};
    else
        *static_cast<Unit **>(p) = units;
}

// Text forms 5-10 and 22 of a string; 5 and 6 go into the variable's cached buffer.
static QKExternalError FetchText(QKExternalVariable *var, QKStringRef text, uint32_t form, void *p) {
    switch (form) {
    case kQKExternalFormNativeChars:
    case kQKExternalFormNativeCString: {
        char *chars = nullptr;
        uint32_t length = 0;
        // A pointer delivered by an earlier native fetch from this variable becomes invalid here,
        // even if the new fetch fails. The field is set to null at once so that a failed
        // conversion doesn't leave the destructor a freed pointer.
        std::free(var->cached);
        var->cached = nullptr;
        if (!QKStringNormalizeAndConvertToNative(text, chars, length))
            return kQKExternalErrorOutOfMemory;
        // A terminated string can't show where a text with a zero byte inside really ends, so that
        // form refuses it. The counted form delivers the same text together with its length.
        if (form == kQKExternalFormNativeCString && std::memchr(chars, 0, length) != nullptr) {
            std::free(chars);
            return kQKExternalErrorZeroByte;
        }
        var->cached = chars;
        Deliver(form == kQKExternalFormNativeChars, chars, length, p);
        return kQKExternalErrorNone;
    }
    case kQKExternalFormUTF8Chars:
    case kQKExternalFormUTF8CString: {
        char *chars = nullptr;
        uint32_t length = 0;
        if (!QKStringConvertToUTF8(text, chars, length))
            return kQKExternalErrorOutOfMemory;
        Deliver(form == kQKExternalFormUTF8Chars, chars, length, p);
        return kQKExternalErrorNone;
    }
    case kQKExternalFormUTF16Chars:
    case kQKExternalFormUTF16CString: {
        char16_t *units = nullptr;
        uint32_t count = 0;
        if (!QKStringConvertToChars(text, units, count))
            return kQKExternalErrorOutOfMemory;
        Deliver(form == kQKExternalFormUTF16Chars, units, count, p);
        return kQKExternalErrorNone;
    }
    case kQKExternalFormNativeChar: {
        char *chars = nullptr;
        uint32_t length = 0;
        if (!QKStringNormalizeAndConvertToNative(text, chars, length))
            return kQKExternalErrorOutOfMemory;
        *static_cast<char *>(p) = length > 0 ? chars[0] : 0;
        std::free(chars);
        return kQKExternalErrorNone;
    }
    default:
        return kQKExternalErrorBadForm;
    }
}

// Dispatches a value to the form's writer. var is used only for its cached buffer; the value is
// passed separately so that the key iteration can send a key's text through the same conversions.
static QKExternalError FetchValue(QKExternalVariable *var, QKValueRef value, uint32_t options, void *p) {
    uint32_t form = FormOf(options);
    switch (form) {
    case kQKExternalFormVariable: {
        QKExternalVariable *target = static_cast<QKExternalVariable *>(p);
        // The value is handed over as it is, without passing through text, so an array stays an
        // array here, while the text forms refuse it.
        return target->setValue(value) ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
    }
    case kQKExternalFormBoolean: {
        // The two boolean constants are recognised by identity. Other values go through their
        // text, so "TRUE" gives 1, while an empty value is neither word and gives NotABoolean.
        if (value == kQKTrue || value == kQKFalse) {
            *static_cast<uint8_t *>(p) = value == kQKTrue ? 1 : 0;
            return kQKExternalErrorNone;
        }
        QKStringRef text = nullptr;
        QKExternalError error = ValueText(value, options, text);
        if (error != kQKExternalErrorNone)
            return error;
        bool is_true = QKStringIsEqualToCString(text, "true", kQKStringOptionCaseless);
        bool is_false = QKStringIsEqualToCString(text, "false", kQKStringOptionCaseless);
        QKValueRelease(text);
        if (!is_true && !is_false)
            return kQKExternalErrorNotABoolean;
        *static_cast<uint8_t *>(p) = is_true ? 1 : 0;
        return kQKExternalErrorNone;
    }
    case kQKExternalFormInteger:
    case kQKExternalFormCardinal:
    case kQKExternalFormReal:
        return FetchNumber(value, options, form, p);
    case kQKExternalFormNativeChars:
    case kQKExternalFormNativeCString:
    case kQKExternalFormUTF8Chars:
    case kQKExternalFormUTF8CString:
    case kQKExternalFormUTF16Chars:
    case kQKExternalFormUTF16CString:
    case kQKExternalFormNativeChar: {
        QKStringRef text = nullptr;
        QKExternalError error = ValueText(value, options, text);
        if (error != kQKExternalErrorNone)
            return error;
        // FetchText makes its own copy in the wanted encoding, so the text can be released whether
        // it succeeded or not.
        error = FetchText(var, text, form, p);
        QKValueRelease(text);
        return error;
    }
    default:
        return kQKExternalErrorBadForm;
    }
}

// ---------------------------------------------------------------------------------------
// The interface functions.

static QKExternalVariable *Var(QKExternalVariableRef ref) {
    return static_cast<QKExternalVariable *>(ref);
}

extern "C" {

// The new variable starts with kQKEmptyString, and the caller gets a reference to give back with
// QKExternalVariableRelease. When memory runs out, the output is set to null along with the error.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableCreate(QKExternalVariableRef *r_var) {
    if (r_var == nullptr)
        return kQKExternalErrorNoVariable;
    *r_var = QKExternalCreatedVariableCreate(kQKEmptyString);
    return *r_var != nullptr ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
}

QKExternalError QK_EXTERNAL_CALL QKExternalVariableRetain(QKExternalVariableRef var) {
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    Var(var)->references++;
    return kQKExternalErrorNone;
}

// The handle and any native text fetched from it may no longer be used once the last reference is
// gone. Each retain needs one matching release.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableRelease(QKExternalVariableRef var) {
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    QKExternalVariableReleaseObject(Var(var));
    return kQKExternalErrorNone;
}

// Answers seven questions about a variable. Unlike the fetch and store functions, it treats a
// variable without a value, such as a detached reference, as null and therefore empty, and reports
// no error.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableQuery(QKExternalVariableRef ref, uint32_t query, void *r_value) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    if (query < 1 || query > 7)
        return kQKExternalErrorBadVariableQuery;
    if (r_value == nullptr)
        return kQKExternalErrorNoValue;
    // Asking for the value turns a plain number into a record, so the type read next is the
    // current one and not that of the stale value.
    QKValueRef value = var->getValue();
    uint32_t type = value == nullptr ? kQKValueTypeCodeNull : QKValueGetTypeCode(value);
    bool empty = value == nullptr || value == kQKNull ||
                 (type == kQKValueTypeCodeString && QKStringIsEmpty(static_cast<QKStringRef>(value)));
    switch (query) {
    case 1: *static_cast<uint8_t *>(r_value) = var->isPluginCreated(); break;
    case 2: *static_cast<uint8_t *>(r_value) = var->holdsOwnValue(); break;
    case 3: {
        // The answer is a small code for the natural form: 2 for a number, 4 for an array, 1 for
        // what is read as text or is null, 0 for other types.
        uint32_t forms = 0;
        switch (type) {
        case kQKValueTypeCodeNumber: forms = 2; break;
        case kQKValueTypeCodeArray: forms = 4; break;
        case kQKValueTypeCodeNull:
        case kQKValueTypeCodeBoolean:
        case kQKValueTypeCodeName:
        case kQKValueTypeCodeString:
        case kQKValueTypeCodeData: forms = 1; break;
        default: forms = 0; break;
        }
        *static_cast<uint32_t *>(r_value) = forms;
        break;
    }
    // The count is reported only for variables created for plug-ins; for temporary and reference
    // variables the answer is 0, whatever their real count.
    case 4: *static_cast<uint32_t *>(r_value) = var->isPluginCreated() ? var->references : 0; break;
    // Queries 5 to 7 are graded: 5 accepts any array or an empty value, 6 only a sequence array or
    // an empty value, and 7 only an empty value. An empty value can thus pass as an array without
    // keys, in line with the key functions.
    case 5: *static_cast<uint8_t *>(r_value) = empty || type == kQKValueTypeCodeArray; break;
    case 6:
        *static_cast<uint8_t *>(r_value) =
            empty || (type == kQKValueTypeCodeArray && QKArrayIsSequence(static_cast<QKArrayRef>(value)));
        break;
    case 7: *static_cast<uint8_t *>(r_value) = empty; break;
    }
    return kQKExternalErrorNone;
}

QKExternalError QK_EXTERNAL_CALL QKExternalVariableClear(QKExternalVariableRef var) {
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    return Var(var)->setValue(kQKEmptyString) ? kQKExternalErrorNone : kQKExternalErrorNoValue;
}

// Swaps the values and not the objects, so other holders of the two handles see the change as
// well.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableExchange(QKExternalVariableRef a, QKExternalVariableRef b) {
    if (a == nullptr || b == nullptr)
        return kQKExternalErrorNoVariable;
    QKValueRef first = Var(a)->getValue(), second = Var(b)->getValue();
    if (first == nullptr || second == nullptr)
        return kQKExternalErrorNoValue;
    // Both values are only borrowed, and the first setValue drops the old value of a. Without the
    // extra references, first could be destroyed before it is stored in b.
    first = QKValueRetain(first);
    second = QKValueRetain(second);
    bool ok = Var(a)->setValue(second) && Var(b)->setValue(first);
    QKValueRelease(first);
    QKValueRelease(second);
    return ok ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
}

QKExternalError QK_EXTERNAL_CALL QKExternalVariableStore(QKExternalVariableRef ref, uint32_t options,
                                                         const void *p) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    if (p == nullptr)
        return kQKExternalErrorNoValue;
    // Reals skip MakeValue: setNumber keeps the bare double, so number-heavy calls create no
    // number record unless the value is later asked for as such.
    if (FormOf(options) == kQKExternalFormReal)
        return var->setNumber(*static_cast<const double *>(p)) ? kQKExternalErrorNone : kQKExternalErrorNoValue;
    QKValueRef value = nullptr;
    QKExternalError error = MakeValue(FormOf(options), p, value);
    if (error != kQKExternalErrorNone)
        return error;
    bool stored = var->setValue(value);
    // setValue takes its own reference where it needs one, so the reference from MakeValue is
    // released whether the store worked or not.
    QKValueRelease(value);
    return stored ? kQKExternalErrorNone : kQKExternalErrorNoValue;
}

QKExternalError QK_EXTERNAL_CALL QKExternalVariableFetch(QKExternalVariableRef ref, uint32_t options, void *p) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    if (p == nullptr)
        return kQKExternalErrorNoValue;
    double number = 0;
    // Numbers are tried before getValue(), since that call would turn a plain double into a
    // record. If getNumber returns false, the general path below converts the value.
    if (IsNumberForm(FormOf(options)) && var->getNumber(number))
        return DeliverNumber(number, FormOf(options), p);
    QKValueRef value = var->getValue();
    if (value == nullptr)
        return kQKExternalErrorNoValue;
    // The extra reference keeps the value alive during the conversion. With the Variable form the
    // target may be this very variable, whose setValue releases the value being copied.
    QKValueRetain(value);
    QKExternalError error = FetchValue(var, value, options, p);
    QKValueRelease(value);
    return error;
}

// Joins the variable's text and the text of the described value, and stores the result as a new
// string. Appending the Integer 7 to "ab" gives "ab7". Number bits in the options also apply to
// the variable's present value if that is a number.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableAppend(QKExternalVariableRef ref, uint32_t options,
                                                          const void *p) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    if (p == nullptr)
        return kQKExternalErrorNoValue;
    QKValueRef current = var->getValue();
    if (current == nullptr)
        return kQKExternalErrorNoValue;
    QKStringRef head = nullptr, tail = nullptr;
    // The head is made before the other operand is read and holds its own reference, so a variable
    // can be appended to itself.
    QKExternalError error = ValueText(current, options, head);
    if (error != kQKExternalErrorNone)
        return error;
    uint32_t form = FormOf(options);
    // The longest integer text is "-2147483648", 11 characters and a terminator, which fits. Reals
    // don't use this buffer but go through FormatNumber, which obeys the format bits.
    char buffer[32];
    switch (form) {
    case kQKExternalFormVariable: {
        QKValueRef other = static_cast<const QKExternalVariable *>(p)->references != 0
                               ? const_cast<QKExternalVariable *>(static_cast<const QKExternalVariable *>(p))->getValue()
                               : nullptr;
        error = other == nullptr ? QKExternalError(kQKExternalErrorNoValue) : ValueText(other, options, tail);
        break;
    }
    case kQKExternalFormBoolean:
        error = QKStringCreateWithCString(*static_cast<const uint8_t *>(p) ? "true" : "false", tail)
                    ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
        break;
    case kQKExternalFormInteger:
        std::snprintf(buffer, sizeof buffer, "%d", int(*static_cast<const int32_t *>(p)));
        error = QKStringCreateWithCString(buffer, tail) ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
        break;
    case kQKExternalFormCardinal:
        std::snprintf(buffer, sizeof buffer, "%u", unsigned(*static_cast<const uint32_t *>(p)));
        error = QKStringCreateWithCString(buffer, tail) ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
        break;
    case kQKExternalFormReal:
        error = FormatNumber(*static_cast<const double *>(p), options, tail) ? kQKExternalErrorNone
                                                                             : kQKExternalErrorOutOfMemory;
        break;
    default: {
        QKValueRef made = nullptr;
        error = MakeValue(form, p, made);
        if (error == kQKExternalErrorNone)
            tail = static_cast<QKStringRef>(made);
        break;
    }
    }
    QKStringRef joined = nullptr;
    if (error == kQKExternalErrorNone)
        error = QKStringCreateByConcatenating(joined, head, tail) && var->setValue(joined)
                    ? kQKExternalErrorNone
                    : kQKExternalErrorOutOfMemory;
    // After an error tail and joined may still be null, so all three go through the release
    // function used in this code for references that may not have been set.
    QKValueReleaseAny(head);
    QKValueReleaseAny(tail);
    QKValueReleaseAny(joined);
    return error;
}

// An empty value counts as an array with no keys and gives 0. Any other value that isn't an array
// is an error, not a count of 1.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableCountKeys(QKExternalVariableRef ref, uint32_t *r_count) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    QKValueRef value = var->getValue();
    if (value == nullptr || r_count == nullptr)
        return kQKExternalErrorNoValue;
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray) {
        *r_count = QKArrayGetCount(static_cast<QKArrayRef>(value));
        return kQKExternalErrorNone;
    }
    if (value == kQKNull || (QKValueGetTypeCode(value) == kQKValueTypeCodeString &&
                             QKStringIsEmpty(static_cast<QKStringRef>(value)))) {
        *r_count = 0;
        return kQKExternalErrorNone;
    }
    return kQKExternalErrorNotAnArray;
}

// The argument must not be null, because its type code is read; the callers test for that first.
// kQKNull and an empty string count as empty.
static bool IsEmptyValue(QKValueRef value) {
    return value == kQKNull ||
           (QKValueGetTypeCode(value) == kQKValueTypeCodeString && QKStringIsEmpty(static_cast<QKStringRef>(value)));
}

// A key's name from its text: form 6 native, form 8 UTF-8.
static QKExternalError KeyName(uint32_t form, const void *key, QKNameRef &r_name) {
    const char *text = key != nullptr ? *static_cast<const char *const *>(key) : nullptr;
    if (form != kQKExternalFormNativeCString && form != kQKExternalFormUTF8CString)
        return kQKExternalErrorBadForm;
    if (text == nullptr)
        return kQKExternalErrorNoText;
    QKStringRef string = nullptr;
    size_t length = std::strlen(text);
    bool made = form == kQKExternalFormNativeCString
                    ? QKStringCreateWithCString(text, string)
                    : length <= UINT32_MAX && QKExternalIsUTF8(text, length) &&
                          QKStringCreateWithBytes(text, uint32_t(length), kQKStringEncodingUTF8, false, string);
    // QKNameCreateAndRelease takes over the reference to string, which is why string is not
    // released here.
    if (!made || !QKNameCreateAndRelease(string, r_name))
        return kQKExternalErrorOutOfMemory;
    return kQKExternalErrorNone;
}

// Gives one key, and on request its element, per call. The position is kept by the plug-in in
// x_iterator between calls, so the variable stores no iteration state. The element comes back in a
// new variable that the plug-in must release.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableIterateKeys(QKExternalVariableRef ref, uint32_t *x_iterator,
                                                               uint32_t options, void *r_key,
                                                               QKExternalVariableRef *r_element) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    if (x_iterator == nullptr)
        return kQKExternalErrorNoIterator;
    QKValueRef value = var->getValue();
    if (value == nullptr)
        return kQKExternalErrorNoValue;
    if (QKValueGetTypeCode(value) != kQKValueTypeCodeArray) {
        *x_iterator = 0;
        return IsEmptyValue(value) ? kQKExternalErrorNone : kQKExternalErrorNotAnArray;
    }
    if (r_key == nullptr)
        return r_element != nullptr ? kQKExternalErrorNoVariable : kQKExternalErrorNone;
    // The work is done on a copy of the position, which is written back as the last step. A call
    // that fails on the key's form or on memory therefore leaves the iterator where it was.
    uint32_t position = *x_iterator;
    QKNameRef key = nullptr;
    QKValueRef element = nullptr;
    if (!QKArrayIterate(static_cast<QKArrayRef>(value), position, key, element))
        return kQKExternalErrorNone;
    uint32_t form = FormOf(options);
    QKStringRef key_text = QKNameGetString(key);
    QKExternalError error = kQKExternalErrorNone;
    switch (form) {
    case kQKExternalFormVariable:
        error = static_cast<QKExternalVariable *>(r_key)->setValue(key_text) ? kQKExternalErrorNone
                                                                             : kQKExternalErrorOutOfMemory;
        break;
    case kQKExternalFormBoolean:
    case kQKExternalFormInteger:
    case kQKExternalFormCardinal:
    case kQKExternalFormReal:
        // The key's text goes through the same parser as a fetched value, so a key "12" can be
        // received as the Integer 12, while a key "ab" gives NotANumber.
        error = FetchValue(var, key_text, options, r_key);
        break;
    // Key text goes straight to the caller and not into the variable's cached buffer, so native
    // text fetched from the variable earlier stays valid during the iteration.
    case kQKExternalFormNativeChars: {
        char *chars = nullptr;
        uint32_t length = 0;
        error = NativeText(key_text, chars, length);
        if (error == kQKExternalErrorNone)
            *static_cast<QKExternalChars *>(r_key) = {chars, length};
        break;
    }
    case kQKExternalFormNativeCString: {
        char *chars = nullptr;
        error = QKStringNormalizeAndConvertToCString(key_text, chars) ? kQKExternalErrorNone
                                                                      : kQKExternalErrorOutOfMemory;
        if (error == kQKExternalErrorNone)
            *static_cast<char **>(r_key) = chars;
        break;
    }
    case kQKExternalFormUTF8CString: {
        char *chars = nullptr;
        error = QKStringConvertToUTF8String(key_text, chars) ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
        if (error == kQKExternalErrorNone)
            *static_cast<char **>(r_key) = chars;
        break;
    }
    default:
        return kQKExternalErrorBadForm;
    }
    if (error != kQKExternalErrorNone)
        return error;
    if (r_element != nullptr) {
        *r_element = QKExternalCreatedVariableCreate(element);
        if (*r_element == nullptr)
            return kQKExternalErrorOutOfMemory;
    }
    *x_iterator = position;
    return kQKExternalErrorNone;
}

// Removes a key by changing a copy of the array and storing that copy back. Only the two
// terminated text forms are accepted for the key.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableRemoveKey(QKExternalVariableRef ref, uint32_t options,
                                                             const void *key) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    QKValueRef value = var->getValue();
    if (value == nullptr)
        return kQKExternalErrorNoValue;
    if (QKValueGetTypeCode(value) != kQKValueTypeCodeArray)
        return kQKExternalErrorNotAnArray;
    QKNameRef name = nullptr;
    QKExternalError error = KeyName(FormOf(options), key, name);
    if (error != kQKExternalErrorNone)
        return error;
    QKArrayRef copy = nullptr;
    bool case_sensitive = CaseSensitive(options);
    QKValueRef found = nullptr;
    // The lookup uses the same case rule as the removal below, and comes before the copy, so a
    // missing key is reported as ScriptError without duplicating the array.
    if (!QKArrayFetchValue(static_cast<QKArrayRef>(value), case_sensitive, name, found)) {
        QKValueRelease(name);
        return kQKExternalErrorScriptError;
    }
    // The array itself may be shared with other holders of the same value, so it isn't changed in
    // place. If the copy or the removal fails, setValue isn't reached and the variable keeps its
    // old array.
    bool ok = QKArrayMutableCopy(static_cast<QKArrayRef>(value), copy) &&
              QKArrayRemoveValue(copy, case_sensitive, name) && var->setValue(copy);
    QKValueRelease(name);
    QKValueReleaseAny(copy);
    return ok ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
}

// Finds a key's element or, if create is set, adds the key with an empty value. The element is
// returned in a variable of its own that holds the value, so a later store into that variable
// changes only it and not the array. The caller must release it.
QKExternalError QK_EXTERNAL_CALL QKExternalVariableLookupKey(QKExternalVariableRef ref, uint32_t options,
                                                             const void *key, uint8_t create,
                                                             QKExternalVariableRef *r_element) {
    QKExternalVariable *var = Var(ref);
    if (var == nullptr)
        return kQKExternalErrorNoVariable;
    QKValueRef value = var->getValue();
    if (value == nullptr)
        return kQKExternalErrorNoValue;
    bool is_array = QKValueGetTypeCode(value) == kQKValueTypeCodeArray;
    if (!is_array && !IsEmptyValue(value))
        return kQKExternalErrorNotAnArray;
    if (r_element == nullptr)
        return kQKExternalErrorNoVariable;
    QKNameRef name = nullptr;
    QKExternalError error = KeyName(FormOf(options), key, name);
    if (error != kQKExternalErrorNone)
        return error;
    bool case_sensitive = CaseSensitive(options);
    QKValueRef found = nullptr;
    // An empty value that isn't an array skips the lookup and is treated as an array without the
    // key.
    if (is_array && QKArrayFetchValue(static_cast<QKArrayRef>(value), case_sensitive, name, found)) {
        QKValueRelease(name);
        *r_element = QKExternalCreatedVariableCreate(found);
        return *r_element != nullptr ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
    }
    // A missing key isn't an error when create is 0: the result is success with a null element, so
    // the caller must test the element and not only the error code.
    if (!create) {
        QKValueRelease(name);
        *r_element = nullptr;
        return kQKExternalErrorNone;
    }
    QKArrayRef array = nullptr;
    // An existing array is copied, and an empty value is replaced by a new array. The variable
    // gets the result only after the key has been stored in it, so a failure on the way leaves its
    // old value in place.
    bool ok = (is_array ? QKArrayMutableCopy(static_cast<QKArrayRef>(value), array) : QKArrayCreateMutable(array)) &&
              QKArrayStoreValue(array, case_sensitive, name, kQKEmptyString) && var->setValue(array);
    QKValueRelease(name);
    QKValueReleaseAny(array);
    if (!ok)
        return kQKExternalErrorOutOfMemory;
    *r_element = QKExternalCreatedVariableCreate(kQKEmptyString);
    return *r_element != nullptr ? kQKExternalErrorNone : kQKExternalErrorOutOfMemory;
}

} // extern "C"
