// The engine's language (script) encodings: their names, their Windows character sets, the
// encoding a UTF-16 unit most likely belongs to, and conversions between an encoding and
// UTF-16. UTF-8 goes through the value library's codec; the system's multi-byte encodings
// go through a converter that the platform layer installs.
#pragma once

#include "foundation/data.h"
#include "foundation/name.h"

#include <cstdint>

constexpr uint32_t kQKTextEncodingAnsi = 0;
constexpr uint32_t kQKTextEncodingUnicode = 17; // UTF-16 in host order
constexpr uint32_t kQKTextEncodingUTF8 = 18;

struct QKTextEncodingEntry {
    const char *name;
    uint32_t code;
};
// In search order; the first row with a code gives that code's name.
constexpr uint32_t kQKTextEncodingTableCount = 22;
extern const QKTextEncodingEntry QKTextEncodingTable[kQKTextEncodingTableCount];

struct QKCharsetEntry {
    uint32_t code;
    uint32_t charset;
};
constexpr uint32_t kQKCharsetTableCount = 14;
extern const QKCharsetEntry QKCharsetTable[kQKCharsetTableCount];

// Makes the table's names; called by the utility library's initialise (and on first use
// when that has not run). False only when memory runs out.
bool QKTextEncodingInitialize();

// The name of the first row with the code (borrowed); the empty name when none has it.
QKNameRef QKTextEncodingName(uint32_t code);
// Caseless; 0 for a name no row has (and for null).
uint32_t QKTextEncodingFromName(QKNameRef name);
// 0 for a character set no row has.
uint32_t QKTextEncodingFromCharset(uint32_t charset);
// 0 (the ANSI character set) for a code no row has.
uint32_t QKTextEncodingToCharset(uint32_t code);
uint32_t QKTextEncodingOfChar(char16_t unit);

// The platform's converter between a multi-byte encoding and UTF-16. toUtf16 answers the
// UTF-16 units written (capacity in units), fromUtf16 the bytes written (capacity in
// bytes); with a null output both answer the size needed; 0 means failure or nothing.
struct QKTextEncodingConverter {
    uint32_t (*toUtf16)(const char *bytes, uint32_t count, char16_t *units, uint32_t capacity, uint32_t code);
    uint32_t (*fromUtf16)(const char16_t *units, uint32_t count, char *bytes, uint32_t capacity, uint32_t code);
};
// Null removes it; without one every multi-byte conversion answers 0.
void QKTextEncodingSetConverter(const QKTextEncodingConverter *converter);
const QKTextEncodingConverter *QKTextEncodingGetConverter();

// count bytes in the code's encoding to UTF-16; answers the units written (capacity in
// units), or with a null output the units needed.
uint32_t QKTextDecodeToUtf16(const char *bytes, uint32_t count, char16_t *units, uint32_t capacity, uint32_t code);
// count UTF-16 units to the code's encoding; answers the bytes written (capacity in bytes),
// or with a null output the bytes needed.
uint32_t QKTextEncodeFromUtf16(const char16_t *units, uint32_t count, char *bytes, uint32_t capacity, uint32_t code);

// The same over data values: measured, converted into a buffer of that size, made data.
// Text that cannot be converted gives empty data; false only when memory runs out.
bool QKDataConvertToUtf16(QKDataRef data, uint32_t code, QKDataRef &r_data);
bool QKDataConvertFromUtf16(QKDataRef data, uint32_t code, QKDataRef &r_data);
