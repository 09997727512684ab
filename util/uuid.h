// RFC 4122 UUIDs: the text form, parsing, the 16-byte network form, and generation of
// random (version 4) and name-based (version 3 with MD5, version 5 with SHA-1) UUIDs.
#pragma once

#include <cstddef>
#include <cstdint>

// The RFC's fields, each in host order.
struct QKUuid {
    uint32_t timeLow;
    uint16_t timeMid;
    uint16_t timeHiAndVersion;
    uint8_t clockSeqHiAndReserved;
    uint8_t clockSeqLow;
    uint8_t node[6];
};

// 36 lower-case characters and a terminator.
constexpr size_t kQKUuidTextSize = 37;

void QKUuidFormat(const QKUuid &uuid, char r_text[kQKUuidTextSize]);
// Exactly 36 characters: hex digits (either case) with '-' at 8, 13, 18 and 23.
bool QKUuidParse(const char *text, QKUuid &r_uuid);
bool QKUuidParseChars(const char *chars, size_t length, QKUuid &r_uuid);

// The network form: timeLow, timeMid and timeHiAndVersion big-endian, then the other ten bytes.
void QKUuidToBytes(const QKUuid &uuid, uint8_t r_bytes[16]);
void QKUuidFromBytes(const uint8_t bytes[16], QKUuid &r_uuid);

// False when the system's random source fails.
bool QKUuidGenerateRandom(QKUuid &r_uuid);
void QKUuidGenerateMD5(const QKUuid &namespaceUuid, const void *name, size_t length, QKUuid &r_uuid);
void QKUuidGenerateSHA1(const QKUuid &namespaceUuid, const void *name, size_t length, QKUuid &r_uuid);
