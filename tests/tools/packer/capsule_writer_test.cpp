/*
 * Builds capsules in memory with the packer's writer and checks what comes out, mostly by running
 * the bytes through the engine's reader. A test adds sections, calls finish and hands the bytes to
 * ReadBack, whose reader reports each section to Record, which copies it into a vector of Seen.
 * The end section is reported as well, so a capsule reads back as one entry more than was added.
 */
#include "tools/packer/capsule_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "formats/capsule.h"
#include "util/digest.h"

namespace {

struct Seen {
    uint32_t type;
    std::string data;
    std::string digest;
};

bool Record(void *context, const uint8_t digest[16], uint32_t type, uint32_t length, QKFileHandle *stream) {
    std::string data(length, '\0');
    uint32_t got = 0;
    // A short read fails the section, and an empty one is recorded without touching the stream.
    if (length != 0 && (!stream->read(&data[0], length, got) || got != length))
        return false;
    static_cast<std::vector<Seen> *>(context)->push_back({type, data, std::string(reinterpret_cast<const char *>(digest), 16)});
    return true;
}

// Reads a capsule back with the engine's own reader, complete input in one piece.
bool ReadBack(const std::string &capsule, std::vector<Seen> &r_seen) {
    QKCapsule *reader = nullptr;
    if (!QKCapsuleCreate(Record, &r_seen, reader))
        return false;
    bool ok = QKCapsuleFillFromMemory(reader, capsule.data(), uint32_t(capsule.size()), true) &&
              QKCapsuleProcess(reader);
    QKCapsuleDestroy(reader);
    return ok;
}

class CapsuleWriter : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};

TEST_F(CapsuleWriter, SectionsComeBackThroughTheReaderWithTheirDigest) {
    QKCapsuleWriter writer;
    const uint8_t prologue = 0;
    std::string stack = "SFLN7000 a stack of odd length";
    std::string script = "on startUp\nend startUp\n";
    script.push_back('\0');
    ASSERT_TRUE(writer.addSection(1, &prologue, 1));
    ASSERT_TRUE(writer.addSection(3, stack.data(), uint32_t(stack.size())));
    ASSERT_TRUE(writer.addSection(8, script.data(), uint32_t(script.size())));
    // Every inflated byte so far, the padding included, is what the digest covers.
    uint64_t before_digest = writer.inflatedLength();
    // With a 4-byte header for each section and data padded to 4, this is (4+4) + (4+32) + (4+24)
    // = 72.
    EXPECT_EQ(before_digest % 4, 0u);
    ASSERT_TRUE(writer.addDigest());
    ASSERT_TRUE(writer.finish());
    const std::string &capsule = writer.bytes();
    EXPECT_EQ(capsule.size() % 4, 0u);
    EXPECT_EQ(capsule.substr(capsule.size() - 4), std::string(4, '\0'));

    std::vector<Seen> seen;
    ASSERT_TRUE(ReadBack(capsule, seen));
    // Three sections, the digest and the end section of type 0.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].type, 1u);
    EXPECT_EQ(seen[1].type, 3u);
    EXPECT_EQ(seen[1].data, stack);
    EXPECT_EQ(seen[2].data, script);
    EXPECT_EQ(seen[3].type, 2u);
    // The digest section holds the running digest that the reader had before it.
    EXPECT_EQ(seen[3].data, seen[3].digest);
    EXPECT_EQ(seen[4].type, 0u);
    // Nothing comes before the first section, so the digest reported with it is still sixteen zero
    // bytes.
    EXPECT_EQ(seen[0].digest, std::string(16, '\0'));
}

TEST_F(CapsuleWriter, TypesAndLengthsBeyondThePlainHeaderUseTheExtendedOne) {
    struct Case {
        uint32_t type;
        uint32_t length;
    } cases[] = {{0x7F, 3}, {0x80, 5}, {0x1234, 0}, {6, 0x1000000 + 7}};
    for (const Case &c : cases) {
        QKCapsuleWriter writer;
        std::string data(c.length, '\0');
        for (uint32_t i = 0; i < c.length; i++)
            data[i] = char(i * 7);
        ASSERT_TRUE(writer.addSection(c.type, data.data(), c.length));
        // The header is 4 bytes while the type fits 7 bits and the length 24, else 8. Type 0x7F
        // with 3 bytes gives 4 + 4 = 8, type 0x80 with 5 gives 8 + 8 = 16, type 0x1234 with none
        // gives 8, and the last case needs the long header for its length alone.
        uint64_t expected = (c.type < 0x80 && c.length < 0x1000000 ? 4 : 8) + (c.length + 3) / 4 * 4;
        EXPECT_EQ(writer.inflatedLength(), expected) << c.type;
        ASSERT_TRUE(writer.finish());
        std::vector<Seen> seen;
        ASSERT_TRUE(ReadBack(writer.bytes(), seen)) << c.type;
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].type, c.type);
        // Compared inside EXPECT_TRUE so that a mismatch does not print 16 MB of data.
        EXPECT_TRUE(seen[0].data == data) << c.type;
    }
}

TEST_F(CapsuleWriter, NothingIsAddedAfterTheEndAndTypesAreBoundedBy31Bits) {
    QKCapsuleWriter writer;
    EXPECT_FALSE(writer.addSection(0x80000000u, nullptr, 0));
    // The refused type leaves the writer usable, so finish still succeeds.
    ASSERT_TRUE(writer.finish());
    size_t length = writer.bytes().size();
    EXPECT_FALSE(writer.addSection(3, "x", 1));
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(writer.bytes().size(), length);
}

} // namespace
