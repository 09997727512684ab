// The data filters of the script language: gzip framing over zlib's raw deflate, base64
// with 72-character lines, URL encoding, Mac OS Roman conversion, digests of data, UTF-16
// conversion and random bytes from the system's cryptographic source. The "Filters"
// exec-module operations over them are exec/filters.h.
//
// Every filter returns false and leaves its out-parameter untouched on failure.
#pragma once

#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"

#include <cstdint>

// gzip (RFC 1952) as the engine writes it: ID1 ID2 CM=8 FLG=0 MTIME=0 XFL=0 OS=3, the raw
// deflate stream, then CRC-32 and ISIZE little-endian.
constexpr uint32_t kQKGzipHeaderSize = 10;
constexpr uint32_t kQKGzipTrailerSize = 8;

bool QKGzipCompress(QKDataRef data, QKDataRef &r_data);
// Every member must be whole: header fields inside the data, a finished deflate stream,
// and a trailer whose CRC-32 and size match what was inflated.
bool QKGzipDecompress(QKDataRef data, QKDataRef &r_data);
// At least 10 bytes starting 1F 8B 08 with FLG below 32.
bool QKFiltersIsGzip(QKDataRef data);
bool QKFiltersIsGzipBytes(const uint8_t *bytes, uint32_t count);

bool QKBase64Encode(QKDataRef data, QKStringRef &r_string);
bool QKBase64Decode(QKStringRef string, QKDataRef &r_data);
bool QKUrlEncode(QKStringRef string, bool asUTF8, QKStringRef &r_string);
bool QKUrlDecode(QKStringRef string, bool asUTF8, QKStringRef &r_string);
bool QKNativeToMacRoman(QKDataRef data, QKDataRef &r_data);
bool QKMacRomanToNative(QKDataRef data, QKDataRef &r_data);
bool QKMD5DigestData(QKDataRef data, QKDataRef &r_data);
bool QKSHA1DigestData(QKDataRef data, QKDataRef &r_data);
bool QKRandomBytesFromSystem(uint32_t count, QKDataRef &r_data);

// The names the rest of the engine calls.
bool QKFiltersBase64Encode(QKDataRef data, QKStringRef &r_string);
bool QKFiltersBase64Decode(QKStringRef string, QKDataRef &r_data);
bool QKFiltersUrlEncode(QKStringRef string, bool asUTF8, QKStringRef &r_string);
bool QKFiltersUrlDecode(QKStringRef string, bool asUTF8, QKStringRef &r_string);
bool QKRandomBytes(uint32_t count, QKDataRef &r_data);

extern const char *const QKUrlEncodingTable[256];
extern const uint8_t QKNativeToMacRomanTable[256];
extern const uint8_t QKMacRomanToNativeTable[256];
