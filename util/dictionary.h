// A small store of byte blocks under 32-bit keys with a self-checking serialised form.
// The printer settings travel in it, so the packed layout is fixed byte for byte:
//
//   offset 0   'Q' 'D' 'C' 'T'
//          4   total length of the block, header included   (big-endian uint32)
//          8   checksum of bytes 12 ... total - 1             (big-endian uint32)
//         12   entries in list order (newest first), each:
//                key (uint32), length L (uint32), L bytes, zero padding to a multiple of 4
//
// An empty dictionary packs to the 12-byte header alone (checksum of no bytes = 1).
#pragma once

#include <cstdint>

struct QKDictionaryEntry {
    QKDictionaryEntry *next;
    uint32_t key;
    uint8_t *data; // owned copy
    uint32_t length;
};

struct QKDictionary {
    QKDictionaryEntry *first;

    // Replaces the bytes of an existing key in place, else adds an entry at the head.
    // False only when memory runs out (the dictionary is then unchanged).
    bool set(uint32_t key, const void *bytes, uint32_t length);
    // The stored bytes (borrowed) and their length; false when the key is absent.
    bool find(uint32_t key, const uint8_t *&r_bytes, uint32_t &r_length) const;
    QKDictionaryEntry *findEntry(uint32_t key) const;
    void clear();
    // The serialised form in a block from the library's allocator (QKMemoryDeallocate
    // frees it).
    bool pack(uint8_t *&r_block, uint32_t &r_size) const;
    // Checks the block and adds its entries; never reads outside it. Entries added before
    // a malformation is found stay in the dictionary.
    bool unpack(const void *block, uint32_t size);
};

// first := null.
void QKListHeadInit(QKDictionary &dictionary);

// Adler-style checksum: equal to Adler-32 while the second sum does not wrap (blocks up to
// a few thousand bytes); longer blocks let it wrap modulo 2^32 before it is reduced.
uint32_t QKDictionaryChecksum(const void *bytes, uint32_t count);

// Keys the Windows printing layer stores ('NMEA' the printer name, 'W32A' the device mode).
constexpr uint32_t kQKDictionaryKeyPrinterName = 0x4E4D4541;
constexpr uint32_t kQKDictionaryKeyDeviceMode = 0x57333241;
