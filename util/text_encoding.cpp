/*
 * Maps encoding codes to names and character sets by searching two small tables, and converts text
 * between an encoding and UTF-16. The buffer functions handle UTF-16 directly, pass UTF-8 to the
 * value library's codec and give every other code to the installed converter. The data functions
 * call them twice, first with a null output to measure and then to convert. The name slots and the
 * converter pointer are shared by all callers without a lock.
 */
#include "util/text_encoding.h"

#include "util/byte_buffer.h"

#include <cstring>

// Row order matters where codes repeat: 0 gives "ansi" although "english" and "*" share it, and 17
// gives "unicode" rather than "w". All of these names are still accepted when searching by name.
const QKTextEncodingEntry QKTextEncodingTable[kQKTextEncodingTableCount] = {
    {.name = "ansi", .code = 0},          {.name = "arabic", .code = 5},      {.name = "bulgarian", .code = 9},
    {.name = "chinese", .code = 3},       {.name = "english", .code = 0},     {.name = "greek", .code = 12},
    {.name = "hebrew", .code = 6},        {.name = "japanese", .code = 2},    {.name = "korean", .code = 4},
    {.name = "lithuanian", .code = 16},   {.name = "polish", .code = 11},     {.name = "roman", .code = 1},
    {.name = "russian", .code = 7},       {.name = "simpleChinese", .code = 13}, {.name = "thai", .code = 14},
    {.name = "turkish", .code = 8},       {.name = "ukrainian", .code = 10},  {.name = "unicode", .code = 17},
    {.name = "utf8", .code = 18},         {.name = "vietnamese", .code = 15}, {.name = "w", .code = 17},
    {.name = "*", .code = 0},
};

// Several character sets may share a code, and the first row wins on the way back: 179 maps to
// code 5, but code 5 maps to 178.
const QKCharsetEntry QKCharsetTable[kQKCharsetTableCount] = {
    {.code = 0, .charset = 0},    {.code = 0, .charset = 1},    {.code = 2, .charset = 128},
    {.code = 3, .charset = 136},  {.code = 5, .charset = 178},  {.code = 5, .charset = 179},
    {.code = 5, .charset = 180},  {.code = 6, .charset = 177},  {.code = 6, .charset = 181},
    {.code = 12, .charset = 161}, {.code = 4, .charset = 129},  {.code = 14, .charset = 222},
    {.code = 7, .charset = 204},  {.code = 13, .charset = 134},
};

namespace {

// The table's names, one per row. They are constants of the name table, so they live as
// long as the value library; initialise makes them again after a restart of it.
QKNameRef s_names[kQKTextEncodingTableCount] = {};

// Borrowed: only the pointer is kept, so the installed structure must outlive its use here.
const QKTextEncodingConverter *s_converter = nullptr;

// The slots are filled in order, so a name in the last one shows that the whole table was made.
bool EnsureNames() {
    return s_names[kQKTextEncodingTableCount - 1] != nullptr || QKTextEncodingInitialize();
}

} // namespace

// Each call remakes all the names. After a restart of the value library it has to be called
// explicitly, since EnsureNames would still find the old pointer in the last slot.
bool QKTextEncodingInitialize() {
    for (uint32_t i = 0; i < kQKTextEncodingTableCount; i++) {
        s_names[i] = QKNameMakeConstant(QKTextEncodingTable[i].name);
        if (s_names[i] == nullptr) {
            // The last slot doubles as the "made" mark; leave it empty so the next use retries.
            s_names[kQKTextEncodingTableCount - 1] = nullptr;
            return false;
        }
    }
    return true;
}

QKNameRef QKTextEncodingName(uint32_t code) {
    if (EnsureNames()) {
        for (uint32_t i = 0; i < kQKTextEncodingTableCount; i++)
            if (QKTextEncodingTable[i].code == code)
                return s_names[i];
    }
    return kQKEmptyName;
}

// A result of 0 does not tell an unknown name from "ansi", "english" or "*", which have that code
// too.
uint32_t QKTextEncodingFromName(QKNameRef name) {
    if (name == nullptr || !EnsureNames())
        return 0;
    for (uint32_t i = 0; i < kQKTextEncodingTableCount; i++)
        if (QKNameIsEqualTo(s_names[i], name))
            return QKTextEncodingTable[i].code;
    return 0;
}

uint32_t QKTextEncodingFromCharset(uint32_t charset) {
    for (const QKCharsetEntry &entry : QKCharsetTable)
        if (entry.charset == charset)
            return entry.code;
    return 0;
}

uint32_t QKTextEncodingToCharset(uint32_t code) {
    for (const QKCharsetEntry &entry : QKCharsetTable)
        if (entry.code == code)
            return entry.charset;
    return 0;
}

// The ranges do not overlap, so only the fallback has to come last. 0x416 gives 7, while a unit
// outside them all, such as 0x20AC, gives 2.
uint32_t QKTextEncodingOfChar(char16_t unit) {
    if (unit <= 0xFF)
        return 0;
    if ((unit >= 0x100 && unit <= 0x24F) || (unit >= 0x370 && unit <= 0x3FF) || (unit >= 0x1F00 && unit <= 0x1FFF))
        return 12;
    if (unit >= 0x600 && unit <= 0x6FF)
        return 5;
    if (unit >= 0x400 && unit <= 0x4FF)
        return 7;
    if (unit >= 0x590 && unit <= 0x5FF)
        return 6;
    if (unit >= 0xE00 && unit <= 0xE7F)
        return 14;
    if (unit >= 0xAC00 && unit <= 0xD7A3)
        return 4;
    return 2;
}

void QKTextEncodingSetConverter(const QKTextEncodingConverter *converter) {
    s_converter = converter;
}

const QKTextEncodingConverter *QKTextEncodingGetConverter() {
    return s_converter;
}

// A null output asks for the size and ignores the capacity; a real output with capacity 0 gets
// nothing.
uint32_t QKTextDecodeToUtf16(const char *bytes, uint32_t count, char16_t *units, uint32_t capacity, uint32_t code) {
    if (count == 0 || (units != nullptr && capacity == 0))
        return 0;
    if (code == kQKTextEncodingUTF8)
        return QKUTF8DecodeToChars(bytes, count, units, capacity);
    if (code == kQKTextEncodingUnicode) {
        // Already UTF-16: the whole units, a trailing odd byte dropped.
        uint32_t n = count / 2;
        if (units == nullptr)
            return n;
        if (n > capacity)
            n = capacity;
        // Copying as bytes avoids any alignment demand on the source.
        memcpy(units, bytes, size_t(n) * 2);
        return n;
    }
    if (s_converter == nullptr || s_converter->toUtf16 == nullptr)
        return 0;
    return s_converter->toUtf16(bytes, count, units, units != nullptr ? capacity : 0, code);
}

uint32_t QKTextEncodeFromUtf16(const char16_t *units, uint32_t count, char *bytes, uint32_t capacity, uint32_t code) {
    if (count == 0 || (bytes != nullptr && capacity == 0))
        return 0;
    if (code == kQKTextEncodingUTF8)
        return QKUTF8EncodeChars(units, count, bytes, capacity);
    if (code == kQKTextEncodingUnicode) {
        // The cap keeps the doubled count within 32 bits.
        if (count > 0x7FFFFFFFu)
            count = 0x7FFFFFFFu;
        uint32_t n = count * 2;
        if (bytes == nullptr)
            return n;
        if (n > capacity)
            n = capacity & ~1u;
        memcpy(bytes, units, n);
        return n;
    }
    if (s_converter == nullptr || s_converter->fromUtf16 == nullptr)
        return 0;
    return s_converter->fromUtf16(units, count, bytes, bytes != nullptr ? capacity : 0, code);
}

bool QKDataConvertToUtf16(QKDataRef data, uint32_t code, QKDataRef &r_data) {
    const char *bytes = reinterpret_cast<const char *>(QKDataGetBytePtr(data));
    uint32_t count = QKDataGetByteCount(data);
    uint32_t needed = QKTextDecodeToUtf16(bytes, count, nullptr, 0, code);
    // Above this limit needed * 2 would wrap and the buffer would be too small, so the call fails
    // here as well as on lack of memory.
    if (needed > 0x7FFFFFFFu)
        return false;
    QKByteBuffer out;
    if (!out.setLength(needed * 2))
        return false;
    // A measure of 0 covers both empty input and text that cannot be converted; the second pass is
    // skipped and the result is made from an empty buffer.
    if (needed != 0) {
        uint32_t written = QKTextDecodeToUtf16(bytes, count, reinterpret_cast<char16_t *>(out.bytes), needed, code);
        // A converter that writes less than it measured leaves no stale zero units behind.
        out.length = (written < needed ? written : needed) * 2;
    }
    return out.toData(r_data);
}

bool QKDataConvertFromUtf16(QKDataRef data, uint32_t code, QKDataRef &r_data) {
    const uint8_t *bytes = QKDataGetBytePtr(data);
    // Halving drops a trailing odd byte.
    uint32_t count = QKDataGetByteCount(data) / 2;
    // The units are read as char16_t: a data value's bytes need not be aligned for that.
    QKByteBuffer aligned;
    // Only an odd address needs the copy. The buffer is declared outside this block because the
    // units are read from it in both passes below.
    if (count != 0 && (reinterpret_cast<uintptr_t>(bytes) & 1) != 0) {
        if (!aligned.append(bytes, count * 2))
            return false;
        bytes = aligned.bytes;
    }
    const char16_t *units = reinterpret_cast<const char16_t *>(bytes);
    uint32_t needed = QKTextEncodeFromUtf16(units, count, nullptr, 0, code);
    QKByteBuffer out;
    if (!out.setLength(needed))
        return false;
    if (needed != 0) {
        uint32_t written = QKTextEncodeFromUtf16(units, count, reinterpret_cast<char *>(out.bytes), needed, code);
        // The smaller of the two sizes is kept, so the length stays within the measured buffer and
        // excludes bytes the second pass did not report as written.
        out.length = written < needed ? written : needed;
    }
    return out.toData(r_data);
}
