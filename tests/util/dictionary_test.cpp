/*
 * Checks a keyed dictionary of byte strings and the block it packs to: a 12-byte header of magic,
 * total length and checksum, then entries of key, length, data and padding. Some tests pack a
 * dictionary and compare the bytes or unpack them again; others build blocks by hand and seal them
 * so that the header agrees with the contents. The fixture sets up the list head before a test and
 * clears the entries after it. Numbers in the block are big-endian.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "foundation/foundation.h"
#include "test_support.h"
#include "util/dictionary.h"

namespace {

void EnsureLibrary() {
    if (kQKEmptyString == nullptr) {
        ASSERT_TRUE(QKFoundationInitialize());
    }
}

struct Packed {
    std::vector<uint8_t> bytes;
};

// The packed block is allocated for the caller, so its bytes are copied into the vector and the
// block is deallocated here.
Packed Pack(const QKDictionary &d) {
    uint8_t *block = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(d.pack(block, size));
    Packed p;
    p.bytes.assign(block, block + size);
    QKMemoryDeallocate(block);
    return p;
}

// Overwrites four bytes that must already exist; the vector is not grown. The value 24 is written
// as 0, 0, 0, 24.
void PutBigEndian(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}

// A block whose header (length and checksum) is right for whatever entries it holds.
std::vector<uint8_t> Seal(std::vector<uint8_t> b) {
    // The checksum covers only what follows the 12-byte header, so the order of these two writes
    // does not matter. The block must hold at least 12 bytes, or the subtraction below wraps to a
    // huge length. The magic is left as the caller wrote it.
    PutBigEndian(b, 4, uint32_t(b.size()));
    PutBigEndian(b, 8, QKDictionaryChecksum(b.data() + 12, uint32_t(b.size() - 12)));
    return b;
}

class DictionaryTest : public testing::Test {
protected:
    void SetUp() override {
        EnsureLibrary();
        // The list head must be initialized before the first set, unpack or clear.
        QKListHeadInit(dict);
    }
    void TearDown() override { dict.clear(); }
    QKDictionary dict;
};

TEST_F(DictionaryTest, EmptyDictionaryPacksToHeaderAlone) {
    Packed p = Pack(dict);
    // With no entries the length is the header's own 12 bytes and the checksum is 1, the Adler-32
    // value of no data.
    EXPECT_EQ(p.bytes, (std::vector<uint8_t>{0x51, 0x44, 0x43, 0x54, 0, 0, 0, 0x0C, 0, 0, 0, 1}));
}

TEST_F(DictionaryTest, OneEntryLayoutAndChecksumMatchAdler32) {
    ASSERT_TRUE(dict.set(kQKDictionaryKeyPrinterName, "abc", 3));
    Packed p = Pack(dict);
    // Four bytes of key, four of length, three of data and one zero that pads the data to four.
    // The stored length is 3, without the padding. With the header that makes 12 + 12 = 24 bytes.
    std::vector<uint8_t> entry = {0x4E, 0x4D, 0x45, 0x41, 0, 0, 0, 3, 'a', 'b', 'c', 0};
    ASSERT_EQ(p.bytes.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin(), p.bytes.begin() + 8),
              (std::vector<uint8_t>{'Q', 'D', 'C', 'T', 0, 0, 0, 24}));
    EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin() + 12, p.bytes.end()), entry);
    // The padding byte is part of the summed range, and the sum starts from 1 as Adler-32
    // requires.
    uint32_t adler = uint32_t(adler32(1, entry.data(), uInt(entry.size())));
    uint32_t stored = uint32_t(p.bytes[8]) << 24 | uint32_t(p.bytes[9]) << 16 | uint32_t(p.bytes[10]) << 8 | p.bytes[11];
    EXPECT_EQ(stored, adler);
}

TEST_F(DictionaryTest, ChecksumIsAdler32ForShortBlocksOnly) {
    std::vector<uint8_t> block(20000);
    for (size_t i = 0; i < block.size(); i++)
        block[i] = uint8_t(i * 7 + 3);
    // Even 3000 bytes of 0xFF would bring the second sum to about 1.15 billion, which fits in 32
    // bits. For 20000 such bytes it reaches about 51 billion, so the two results part there.
    for (uint32_t n : {0u, 1u, 7u, 100u, 3000u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(QKDictionaryChecksum(block.data(), n), uint32_t(adler32(1, block.data(), n)));
    }
    // On a long block the second sum wraps modulo 2^32 before it is reduced; the stored
    // settings carry this value (computed independently of this code).
    std::vector<uint8_t> ones(20000, 0xFF);
    EXPECT_EQ(QKDictionaryChecksum(ones.data(), 20000), 0x95a6d664u);
    EXPECT_NE(QKDictionaryChecksum(ones.data(), 20000), uint32_t(adler32(1, ones.data(), 20000)));
}

TEST_F(DictionaryTest, SetReplacesInPlaceAndNewKeysGoFirst) {
    ASSERT_TRUE(dict.set(1, "one", 3));
    ASSERT_TRUE(dict.set(2, "two", 3));
    // Replacing key 1 with longer data keeps its place behind key 2; if it were removed and added
    // again, it would come first.
    ASSERT_TRUE(dict.set(1, "uno!", 4));
    ASSERT_NE(dict.first, nullptr);
    EXPECT_EQ(dict.first->key, 2u);
    ASSERT_NE(dict.first->next, nullptr);
    EXPECT_EQ(dict.first->next->key, 1u);
    EXPECT_EQ(dict.first->next->next, nullptr);
    const uint8_t *bytes;
    uint32_t length;
    ASSERT_TRUE(dict.find(1, bytes, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), length), "uno!");
    EXPECT_FALSE(dict.find(3, bytes, length));
    EXPECT_EQ(dict.findEntry(3), nullptr);
}

TEST_F(DictionaryTest, PackThenUnpackKeepsEveryEntry) {
    // The lengths lie on both sides of a multiple of four, where the padding changes, and include
    // an empty value that must still be found after unpacking.
    const std::string values[] = {"", "x", "abc", "four", "fiver", std::string(1000, 'z')};
    for (uint32_t i = 0; i < 6; i++)
        ASSERT_TRUE(dict.set(100 + i, values[i].data(), uint32_t(values[i].size())));
    Packed p = Pack(dict);
    QKDictionary other;
    // This dictionary is outside the fixture, so it needs its own initialization here and its own
    // clear at the end.
    QKListHeadInit(other);
    ASSERT_TRUE(other.unpack(p.bytes.data(), uint32_t(p.bytes.size())));
    for (uint32_t i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        const uint8_t *bytes;
        uint32_t length;
        ASSERT_TRUE(other.find(100 + i, bytes, length));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), length), values[i]);
    }
    other.clear();
}

TEST_F(DictionaryTest, UnpackKeepsTheLaterDataOfARepeatedKey) {
    std::vector<uint8_t> b(12, 0);
    std::memcpy(b.data(), "QDCT", 4);
    // Each pass appends a 12-byte entry with key 7 and length 3. The resize fills with zeros,
    // which supplies the padding byte.
    for (const char *v : {"old", "new"}) {
        size_t at = b.size();
        b.resize(at + 12, 0);
        PutBigEndian(b, at, 7);
        PutBigEndian(b, at + 4, 3);
        std::memcpy(b.data() + at + 8, v, 3);
    }
    // Sealing comes last because the length and checksum depend on the entries; the block is then
    // 36 bytes long.
    b = Seal(b);
    ASSERT_TRUE(dict.unpack(b.data(), uint32_t(b.size())));
    const uint8_t *bytes;
    uint32_t length;
    ASSERT_TRUE(dict.find(7, bytes, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), length), "new");
}

TEST_F(DictionaryTest, MalformedBlocksFail) {
    ASSERT_TRUE(dict.set(kQKDictionaryKeyPrinterName, "abc", 3));
    // This block is the base for the edits below: key at offset 12, data length at 16, data at 20
    // and padding at 23, 24 bytes in total.
    std::vector<uint8_t> good = Pack(dict).bytes;
    dict.clear();

    // Any changed byte after the header breaks the checksum.
    for (size_t i = 12; i < good.size(); i++) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> b = good;
        b[i] ^= 0x01;
        EXPECT_FALSE(dict.unpack(b.data(), uint32_t(b.size())));
        // Clearing after a failed unpack keeps one case from affecting the next.
        dict.clear();
    }

    // Edits a fresh copy, so the cases do not build on each other's changes.
    auto with = [&](auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    // Unsealed cases fail on the header, sealed ones on the entry itself. A length of 5 exceeds
    // the 4 bytes left after offset 20. 0xFFFFFFF0 added to 20 in 32 bits would wrap to 4 and look
    // small. A block cut to 18 bytes leaves 6 for an entry header that takes 8.
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
    } cases[] = {
        {"eleven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
        {"wrong magic", with([](std::vector<uint8_t> &b) { b[0] = 'X'; })},
        {"length says more", with([](std::vector<uint8_t> &b) { PutBigEndian(b, 4, 28); })},
        {"length says less", with([](std::vector<uint8_t> &b) { PutBigEndian(b, 4, 12); })},
        // Well sealed, but the entry claims more bytes than the block holds.
        {"entry too long", Seal(with([](std::vector<uint8_t> &b) { PutBigEndian(b, 16, 5); }))},
        {"entry far too long", Seal(with([](std::vector<uint8_t> &b) { PutBigEndian(b, 16, 0xFFFFFFF0u); }))},
        // Three bytes of data would fit, but not their padding.
        {"padding missing", Seal(std::vector<uint8_t>(good.begin(), good.end() - 1))},
        {"header cut short", Seal(with([](std::vector<uint8_t> &b) { b.resize(18); }))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(dict.unpack(c.block.data(), uint32_t(c.block.size())));
        dict.clear();
    }
    // The unedited block must still unpack, which shows that the failures came from the edits.
    ASSERT_TRUE(dict.unpack(good.data(), uint32_t(good.size())));
    const uint8_t *bytes;
    uint32_t length;
    ASSERT_TRUE(dict.find(kQKDictionaryKeyPrinterName, bytes, length));
    EXPECT_EQ(length, 3u);
}

} // namespace
