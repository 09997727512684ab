// The "QDCT" key/value dictionary: see dictionary.h for the packed layout.
#include "util/dictionary.h"

#include <cstring>

#include "foundation/value.h"

// Keeps keyed byte strings in a singly linked list and converts the list to and from one
// checksummed block. Each entry owns a private copy of its bytes, made by set and freed on
// replacement or by clear. Packing measures the list, writes the entries and then the checksum
// over them; unpacking checks the header before feeding each entry to set. Numbers in the block
// are big-endian, so it reads the same on any machine.
static inline uint32_t ReadBigEndian32(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

static inline void WriteBigEndian32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

static inline uint64_t PaddedLength(uint64_t length) {
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. In 64 bits, lengths near the
    // 32-bit limit cannot wrap to a small number.
    return (length + 3) & ~uint64_t(3);
}

void QKListHeadInit(QKDictionary &dictionary) {
    // Frees nothing, so it is for a new dictionary; clear empties one in use.
    dictionary.first = nullptr;
}

uint32_t QKDictionaryChecksum(const void *bytes, uint32_t count) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    // An empty block gives 1; the single byte 65 makes both sums 66 and gives 0x00420042.
    uint32_t a = 1, b = 0;
    for (uint32_t i = 0; i < count; i++) {
        a += p[i];
        b += a;
        // The reductions are lazy: only near the top of the 32-bit range. B can still
        // wrap first on long blocks; stored settings depend on exactly this arithmetic.
        if (a > 0xFFFFFF00u)
            a %= 65521;
        if (b > 0xFFFFFF00u)
            b %= 65521;
    }
    return (a % 65521) + ((b % 65521) << 16);
}

QKDictionaryEntry *QKDictionary::findEntry(uint32_t key) const {
    for (QKDictionaryEntry *e = first; e != nullptr; e = e->next)
        if (e->key == key)
            return e;
    return nullptr;
}

bool QKDictionary::find(uint32_t key, const uint8_t *&r_bytes, uint32_t &r_length) const {
    QKDictionaryEntry *e = findEntry(key);
    if (e == nullptr)
        return false;
    // The pointer is to the entry's own storage and holds only until that key is set again or the
    // dictionary is cleared.
    r_bytes = e->data;
    r_length = e->length;
    return true;
}

bool QKDictionary::set(uint32_t key, const void *bytes, uint32_t length) {
    // The copy is made before the old data is freed, so running out of memory leaves the entry as
    // it was, and bytes may point into that old data.
    uint8_t *copy;
    if (!QKMemoryAllocate(length, copy))
        return false;
    if (length != 0)
        std::memcpy(copy, bytes, length);
    QKDictionaryEntry *e = findEntry(key);
    if (e != nullptr) {
        QKMemoryDeallocate(e->data);
        e->data = copy;
        e->length = length;
        return true;
    }
    if (!QKMemoryAllocate(sizeof(QKDictionaryEntry), e)) {
        QKMemoryDeallocate(copy);
        return false;
    }
    e->key = key;
    e->data = copy;
    e->length = length;
    // New keys go to the front, so pack writes the newest first, and unpacking that block reverses
    // the order.
    e->next = first;
    first = e;
    return true;
}

void QKDictionary::clear() {
    QKDictionaryEntry *e = first;
    while (e != nullptr) {
        QKDictionaryEntry *next = e->next;
        QKMemoryDeallocate(e->data);
        QKMemoryDeallocate(e);
        e = next;
    }
    first = nullptr;
}

bool QKDictionary::pack(uint8_t *&r_block, uint32_t &r_size) const {
    uint64_t size = 12;
    for (const QKDictionaryEntry *e = first; e != nullptr; e = e->next)
        size += 8 + PaddedLength(e->length);
    if (size > 0xFFFFFFFFu)
        return false; // the length field could not say it

    uint8_t *block;
    if (!QKMemoryAllocate(size_t(size), block))
        return false;
    std::memcpy(block, "QDCT", 4);
    WriteBigEndian32(block + 4, uint32_t(size));
    uint8_t *p = block + 12;
    for (const QKDictionaryEntry *e = first; e != nullptr; e = e->next) {
        WriteBigEndian32(p, e->key);
        WriteBigEndian32(p + 4, e->length);
        if (e->length != 0)
            std::memcpy(p + 8, e->data, e->length);
        uint32_t padded = uint32_t(PaddedLength(e->length));
        // The padding is covered by the checksum, so it must have fixed contents.
        std::memset(p + 8 + e->length, 0, padded - e->length);
        p += 8 + padded;
    }
    WriteBigEndian32(block + 8, QKDictionaryChecksum(block + 12, uint32_t(size - 12)));
    r_block = block;
    r_size = uint32_t(size);
    return true;
}

bool QKDictionary::unpack(const void *block, uint32_t size) {
    const uint8_t *p = static_cast<const uint8_t *>(block);
    // At least 12 bytes are needed for the header, and size - 12 below would wrap without this.
    if (size <= 11 || p == nullptr)
        return false;
    if (std::memcmp(p, "QDCT", 4) != 0)
        return false;
    if (ReadBigEndian32(p + 4) != size)
        return false;
    if (ReadBigEndian32(p + 8) != QKDictionaryChecksum(p + 12, size - 12))
        return false;
    if (size == 12)
        return true;

    const uint8_t *entry = p + 12;
    uint32_t remaining = size - 12;
    for (;;) {
        if (remaining < 8)
            return false;
        uint32_t key = ReadBigEndian32(entry);
        uint32_t length = ReadBigEndian32(entry + 4);
        // Subtracting from remaining, already known to be at least 8, avoids the overflow that
        // length + 8 could have.
        if (length > remaining - 8)
            return false;
        uint64_t padded = 8 + PaddedLength(length);
        // The padding must be present too: with 13 bytes left, a length of 5 passes the test above
        // but needs 16.
        if (padded > remaining)
            return false;
        // Goes through set, so a repeated key keeps its last value and keys already in the
        // dictionary are replaced.
        if (!set(key, entry + 8, length))
            return false;
        if (padded == remaining)
            return true;
        entry += padded;
        remaining -= uint32_t(padded);
    }
}
