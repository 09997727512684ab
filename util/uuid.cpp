#include "util/uuid.h"

#include "platform/primitives/primitives.h"
#include "util/digest.h"
#include "util/number_conversion.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t HexField(const char *p, int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; i++)
        v = (v << 4) | uint32_t(QKCharHexValue(p[i]));
    return v;
}

// Name-based forms: the digest's first 16 bytes in network order, then version and variant.
void SetVersionAndVariant(QKUuid &uuid, uint16_t version) {
    uuid.timeHiAndVersion = uint16_t((uuid.timeHiAndVersion & 0x0FFF) | (version << 12));
    uuid.clockSeqHiAndReserved = uint8_t((uuid.clockSeqHiAndReserved & 0x3F) | 0x80);
}

} // namespace

void QKUuidFormat(const QKUuid &uuid, char r_text[kQKUuidTextSize]) {
    snprintf(r_text, kQKUuidTextSize, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
             static_cast<unsigned long>(uuid.timeLow), unsigned(uuid.timeMid), unsigned(uuid.timeHiAndVersion),
             unsigned(uuid.clockSeqHiAndReserved), unsigned(uuid.clockSeqLow), unsigned(uuid.node[0]),
             unsigned(uuid.node[1]), unsigned(uuid.node[2]), unsigned(uuid.node[3]), unsigned(uuid.node[4]),
             unsigned(uuid.node[5]));
}

bool QKUuidParseChars(const char *chars, size_t length, QKUuid &r_uuid) {
    if (chars == nullptr || length != 36)
        return false;
    for (size_t i = 0; i < 36; i++) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? chars[i] != '-' : QKCharHexValue(chars[i]) < 0)
            return false;
    }
    QKUuid u;
    u.timeLow = HexField(chars, 8);
    u.timeMid = uint16_t(HexField(chars + 9, 4));
    u.timeHiAndVersion = uint16_t(HexField(chars + 14, 4));
    u.clockSeqHiAndReserved = uint8_t(HexField(chars + 19, 2));
    u.clockSeqLow = uint8_t(HexField(chars + 21, 2));
    for (int i = 0; i < 6; i++)
        u.node[i] = uint8_t(HexField(chars + 24 + 2 * i, 2));
    r_uuid = u;
    return true;
}

bool QKUuidParse(const char *text, QKUuid &r_uuid) {
    if (text == nullptr)
        return false;
    return QKUuidParseChars(text, strlen(text), r_uuid);
}

void QKUuidToBytes(const QKUuid &uuid, uint8_t r_bytes[16]) {
    r_bytes[0] = uint8_t(uuid.timeLow >> 24);
    r_bytes[1] = uint8_t(uuid.timeLow >> 16);
    r_bytes[2] = uint8_t(uuid.timeLow >> 8);
    r_bytes[3] = uint8_t(uuid.timeLow);
    r_bytes[4] = uint8_t(uuid.timeMid >> 8);
    r_bytes[5] = uint8_t(uuid.timeMid);
    r_bytes[6] = uint8_t(uuid.timeHiAndVersion >> 8);
    r_bytes[7] = uint8_t(uuid.timeHiAndVersion);
    r_bytes[8] = uuid.clockSeqHiAndReserved;
    r_bytes[9] = uuid.clockSeqLow;
    memcpy(r_bytes + 10, uuid.node, 6);
}

// timeHiAndVersion is read big-endian like the two fields before it, so that bytes to UUID
// to bytes is the identity on either byte order.
void QKUuidFromBytes(const uint8_t bytes[16], QKUuid &r_uuid) {
    r_uuid.timeLow = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    r_uuid.timeMid = uint16_t(bytes[4] << 8 | bytes[5]);
    r_uuid.timeHiAndVersion = uint16_t(bytes[6] << 8 | bytes[7]);
    r_uuid.clockSeqHiAndReserved = bytes[8];
    r_uuid.clockSeqLow = bytes[9];
    memcpy(r_uuid.node, bytes + 10, 6);
}

bool QKUuidGenerateRandom(QKUuid &r_uuid) {
    uint8_t bytes[16];
    if (!QKPlatformRandomBytes(bytes, sizeof bytes))
        return false;
    // Field by field in storage order; the byte order of random bits does not matter.
    QKUuid u;
    memcpy(&u.timeLow, bytes, 4);
    memcpy(&u.timeMid, bytes + 4, 2);
    memcpy(&u.timeHiAndVersion, bytes + 6, 2);
    u.clockSeqHiAndReserved = bytes[8];
    u.clockSeqLow = bytes[9];
    memcpy(u.node, bytes + 10, 6);
    SetVersionAndVariant(u, 4);
    r_uuid = u;
    return true;
}

void QKUuidGenerateMD5(const QKUuid &namespaceUuid, const void *name, size_t length, QKUuid &r_uuid) {
    uint8_t ns[16], digest[16];
    QKUuidToBytes(namespaceUuid, ns);
    QKMD5Context context;
    QKMD5Init(context);
    QKMD5Update(context, ns, 16);
    QKMD5Update(context, name, int64_t(length));
    QKMD5Final(context, digest);
    QKUuidFromBytes(digest, r_uuid);
    SetVersionAndVariant(r_uuid, 3);
}

void QKUuidGenerateSHA1(const QKUuid &namespaceUuid, const void *name, size_t length, QKUuid &r_uuid) {
    uint8_t ns[16], digest[20];
    QKUuidToBytes(namespaceUuid, ns);
    QKSHA1Context context;
    QKSHA1Init(context);
    QKSHA1Update(context, ns, 16);
    QKSHA1Update(context, name, int64_t(length));
    QKSHA1Final(context, digest);
    QKUuidFromBytes(digest, r_uuid);
    SetVersionAndVariant(r_uuid, 5);
}
