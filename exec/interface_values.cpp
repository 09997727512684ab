// The "Interface" module's value types.
#include "exec/interface_values.h"

#include <cctype>
#include <cstring>

#include "runtime/colors.h"
#include "runtime/display.h"
#include "util/number_conversion.h"

// ---------------------------------------------------------------------------------------
// Named colours.

static QKStringRef RetainName(QKStringRef name) {
    // Gives the caller a reference of its own to release; null, for a colour given by channels,
    // passes through.
    return name != nullptr ? static_cast<QKStringRef>(QKValueRetain(name)) : nullptr;
}

void QKInterfaceNamedColorCopy(const QKInterfaceNamedColor &color, QKInterfaceNamedColor &r_copy) {
    r_copy = color;
    // The assignment above copied only the pointer; without this retain two records would share
    // one reference and each would release it.
    r_copy.name = RetainName(color.name);
}

bool QKInterfaceNamedColorIsEqual(const QKInterfaceNamedColor &a, const QKInterfaceNamedColor &b) {
    // A name outranks the channels: two named colours compare by name alone, ignoring case, and a
    // named one never equals an unnamed one, even with the same red, green and blue. Pixel and
    // flags play no part.
    if (a.name != nullptr)
        return b.name != nullptr && QKStringIsEqualTo(a.name, b.name, kQKStringOptionCaseless);
    return b.name == nullptr && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void QKInterfaceNamedColorMake(const QKColor &color, QKStringRef name, QKInterfaceNamedColor &r_color) {
    // r_color is overwritten without releasing a name it may hold, so it must not own one on
    // entry.
    r_color = QKInterfaceNamedColor{RetainName(name), color.pixel, color.red, color.green, color.blue, color.flags, 0};
}

void QKInterfaceNamedColorSplit(const QKInterfaceNamedColor &color, QKColor &r_color, QKStringRef &x_name) {
    r_color = QKColor{color.pixel, color.red, color.green, color.blue, color.flags};
    // Unlike r_color, x_name is replaced: on entry it must be null or a reference the caller owns,
    // which is given up here.
    QKValueRelease(x_name);
    x_name = RetainName(color.name);
}

// ---------------------------------------------------------------------------------------
// Backdrops.

void QKInterfaceBackdropInit(QKInterfaceBackdrop &r_backdrop) {
    memset(&r_backdrop, 0, sizeof r_backdrop);
}

bool QKInterfaceBackdropParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceBackdrop &r_backdrop) {
    QKInterfaceBackdropInit(r_backdrop);
    if (QKStringIsEmpty(text) || QKStringIsEqualToCString(text, "none", kQKStringOptionCaseless))
        return true;
    bool converted = false;
    uint32_t id = 0;
    // A false return is a failure of the conversion itself; text that merely isn't a number
    // returns true with converted false and goes on to be tried as a colour.
    if (!ctx.tryConvertToUnsignedInteger(text, converted, id)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    if (converted) {
        // "12" becomes pattern 12, while "0" means the same as "none".
        r_backdrop.kind = id == 0 ? kQKInterfaceBackdropNone : kQKInterfaceBackdropPattern;
        r_backdrop.pattern = id;
        return true;
    }
    if (!QKInterfaceNamedColorParse(ctx, text, r_backdrop.color)) {
        QKInterfaceBackdropFree(ctx, r_backdrop);
        return false;
    }
    // Set only once the colour has parsed, because the kind tells Free and Copy whether color
    // holds a name reference.
    r_backdrop.kind = kQKInterfaceBackdropColor;
    return true;
}

bool QKInterfaceBackdropFormat(QKExecutionContext &ctx, const QKInterfaceBackdrop &backdrop, QKStringRef &r_text) {
    switch (backdrop.kind) {
    case kQKInterfaceBackdropNone:
        return QKStringCreateWithCString("none", r_text);
    case kQKInterfaceBackdropColor:
        return QKInterfaceNamedColorFormat(ctx, backdrop.color, r_text);
    case kQKInterfaceBackdropPattern:
        return QKStringFormat(r_text, "%u", backdrop.pattern);
    default:
        ctx.status = kQKExecutionStatusError;
        return false;
    }
}

void QKInterfaceBackdropFree(QKExecutionContext &ctx, QKInterfaceBackdrop &x_backdrop) {
    // Neither the kind nor the name is reset, so a record must be initialised or assigned anew
    // before it is freed again.
    if (x_backdrop.kind == kQKInterfaceBackdropColor)
        QKInterfaceNamedColorFree(ctx, x_backdrop.color);
}

void QKInterfaceBackdropCopy(const QKInterfaceBackdrop &backdrop, QKInterfaceBackdrop &r_copy) {
    r_copy = backdrop;
    if (backdrop.kind == kQKInterfaceBackdropColor)
        r_copy.color.name = RetainName(backdrop.color.name);
}

bool QKInterfaceBackdropIsEqual(const QKInterfaceBackdrop &a, const QKInterfaceBackdrop &b) {
    if (a.kind != b.kind)
        return false;
    // Only the member the kind selects is compared; two backdrops of kind none are equal whatever
    // else they hold.
    if (a.kind == kQKInterfaceBackdropPattern)
        return a.pattern == b.pattern;
    if (a.kind == kQKInterfaceBackdropColor)
        return QKInterfaceNamedColorIsEqual(a.color, b.color);
    return true;
}

// ---------------------------------------------------------------------------------------
// Stack-file versions.

// One "%d" of the C library, refusing what does not fit an int instead of overflowing.
static bool ScanDecimal(const char *&x_chars, const char *end, bool &r_overflow, int64_t &r_value) {
    // Works on a copy of the position, so x_chars moves only when a number was read; leading
    // spaces and one sign are accepted.
    const char *p = x_chars;
    while (p < end && isspace(static_cast<unsigned char>(*p)))
        p++;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        p++;
    if (p == end || !isdigit(static_cast<unsigned char>(*p)))
        return false;
    int64_t value = 0;
    for (; p < end && isdigit(static_cast<unsigned char>(*p)); p++) {
        value = value * 10 + (*p - '0');
        // Holding the value at 2147483648 keeps any run of digits from overflowing int64_t. That
        // value itself isn't flagged yet, as it is valid after a minus sign; the test after the
        // loop refuses it for positive numbers.
        if (value > int64_t(INT32_MAX) + 1)
            r_overflow = true, value = int64_t(INT32_MAX) + 1;
    }
    if (!negative && value > INT32_MAX)
        r_overflow = true;
    r_value = negative ? -value : value;
    x_chars = p;
    return true;
}

// The numbers of "%d.%d.%d" up to the first that fails; r_overflow for one out of range.
static uint32_t ScanVersion(const char *chars, uint32_t length, int64_t numbers[3], bool &r_overflow) {
    const char *p = chars, *end = chars + length;
    uint32_t read = 0;
    r_overflow = false;
    // Stops at the first thing that isn't a number or a dot: "7.0" reads 2, "7." reads 1, and text
    // after the last number is ignored, so "6.5x" reads 2.
    while (read < 3 && ScanDecimal(p, end, r_overflow, numbers[read])) {
        read++;
        if (read == 3 || p == end || *p != '.')
            break;
        p++;
    }
    return read;
}

bool QKInterfaceStackFileVersionParse(QKExecutionContext &ctx, QKStringRef text, uint32_t &r_version) {
    QKNativeCharsHolder holder;
    if (!holder.assign(text)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKCharSpan span = holder.span();
    int64_t numbers[3] = {0, 0, 0};
    bool overflow = false;
    uint32_t read = ScanVersion(span.chars, span.length, numbers, overflow);
    holder.release();
    // Packs the parts into one number: "5.5" gives 5500 and "6.9.8" gives 6980. The 64-bit sum
    // can't overflow, since each part is held to 32-bit size, even when overflow is set.
    int64_t version = numbers[0] * 1000 + numbers[1] * 100 + numbers[2] * 10;
    // At least major and minor are needed, so "7" alone is refused. "7.0" passes as exactly 7000,
    // but "7.0.1" makes 7010 and fails.
    if (read < 2 || overflow || !((version >= 2400 && version <= 6998) || version == 7000)) {
        ctx.legacyThrow(kQKInterfaceErrorStackFileVersion);
        return false;
    }
    r_version = uint32_t(version);
    return true;
}

bool QKInterfaceStackFileVersionFormat(QKExecutionContext &, uint32_t version, QKStringRef &r_text) {
    // The third part appears only when it matters: 5500 gives "5.5", 6980 gives "6.9.8". The units
    // digit is dropped; parsed versions always have 0 there.
    if (version % 100 != 0)
        return QKStringFormat(r_text, "%u.%u.%u", version / 1000, version % 1000 / 100, version % 100 / 10);
    return QKStringFormat(r_text, "%u.%u", version / 1000, version % 1000 / 100);
}

// ---------------------------------------------------------------------------------------
// Type-info records.

static bool ParseBackdrop(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    // The type record passes untyped pointers, so the storage behind r_value must be a whole
    // QKInterfaceBackdrop, as the record's size states.
    return QKInterfaceBackdropParse(ctx, text, *static_cast<QKInterfaceBackdrop *>(r_value));
}
static bool FormatBackdrop(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceBackdropFormat(ctx, *static_cast<const QKInterfaceBackdrop *>(value), r_text);
}
static void FreeBackdrop(QKExecutionContext &ctx, void *value) {
    QKInterfaceBackdropFree(ctx, *static_cast<QKInterfaceBackdrop *>(value));
}
static bool ParseVersion(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKInterfaceStackFileVersionParse(ctx, text, *static_cast<uint32_t *>(r_value));
}
static bool FormatVersion(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceStackFileVersionFormat(ctx, *static_cast<const uint32_t *>(value), r_text);
}
// A version is a plain number that owns nothing, so there is nothing to release.
static void FreeVersion(QKExecutionContext &, void *) {}

const QKExecCustomTypeInfo kQKInterfaceBackdropTypeInfo = {
    .name = "Interface.Backdrop", .size = sizeof(QKInterfaceBackdrop), .parse = ParseBackdrop, .format = FormatBackdrop,
    .free = FreeBackdrop};
const QKExecCustomTypeInfo kQKInterfaceStackFileVersionTypeInfo = {
    .name = "Interface.StackFileVersion", .size = 4, .parse = ParseVersion, .format = FormatVersion,
    .free = FreeVersion};

// In these tables each row pairs a script word with its number, such as "gif" with 4; the numbers
// need not be consecutive or in order.
static const QKExecEnumTypeElement kLookAndFeel[] = {
    {"Appearance Manager", 1, false}, {"Motif", 2, false}, {"Macintosh", 4, false}, {"Windows 95", 5, false}};
static const QKExecEnumTypeElement kPaintCompression[] = {
    {"png", 7, false}, {"jpeg", 5, false}, {"gif", 4, false}, {"rle", 6, false}};
static const QKExecEnumTypeElement kProcessType[] = {{"background", 0, false}, {"foreground", 1, false}};
static const QKExecEnumTypeElement kSelectionMode[] = {{"surround", 0, false}, {"intersect", 1, false}};

// The count must match the rows of the table it goes with, so adding a row means raising it too.
const QKExecEnumTypeInfo kQKInterfaceLookAndFeelTypeInfo = {"Interface.LookAndFeel", 4, kLookAndFeel};
const QKExecEnumTypeInfo kQKInterfacePaintCompressionTypeInfo = {"Interface.PaintCompression", 4,
                                                                 kPaintCompression};
const QKExecEnumTypeInfo kQKInterfaceProcessTypeTypeInfo = {"Interface.ProcessType", 2, kProcessType};
const QKExecEnumTypeInfo kQKInterfaceSelectionModeTypeInfo = {"Interface.SelectionMode", 2, kSelectionMode};

// ---------------------------------------------------------------------------------------
// Helpers.

bool QKInterfaceAppendUInt(uint32_t *&x_values, uint32_t &x_count, uint32_t value) {
    void *block = x_values;
    uint32_t count = x_count;
    // Resizing goes through local copies, so a failure leaves x_values and x_count unwritten. On
    // success x_count still holds the old count, which is the index of the new last element.
    if (!QKMemoryResizeArray(size_t(count) + 1, sizeof(uint32_t), block, count))
        return false;
    x_values = static_cast<uint32_t *>(block);
    x_values[x_count] = value;
    x_count = count;
    return true;
}

int QKMemoryCompare(const void *a, const void *b, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(a), *q = static_cast<const uint8_t *>(b);
    size_t i = 0;
    // Four bytes at a time only to skip what is equal; memcpy lets p and q be unaligned. On a
    // difference the byte loop resumes at i and decides, because comparing whole words would order
    // by the machine's byte order: 01 02 must come before 02 01, yet a little-endian load makes it
    // the larger.
    for (; i + 4 <= length; i += 4) {
        uint32_t x, y;
        memcpy(&x, p + i, 4);
        memcpy(&y, q + i, 4);
        if (x != y)
            break;
    }
    for (; i < length; i++)
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    return 0;
}

