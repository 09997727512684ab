// The whole-image checksum and the file check of the installer's start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/image_section.h"
#include "platform/services/file_handle.h"

namespace {

// The sum as the format states it, one word at a time with end-around carry.
uint32_t Reference(const std::string &file, size_t field) {
    uint32_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        auto byte = [&](size_t k) -> uint32_t {
            return k >= file.size() || (k >= field && k < field + 4) ? 0 : uint8_t(file[k]);
        };
        sum += byte(i) | byte(i + 1) << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + uint32_t(file.size());
}

std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char &c : out) {
        seed = seed * 1103515245 + 12345;
        c = char(seed >> 16);
    }
    return out;
}

void Put32(std::string &s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        s[at + i] = char(v >> (8 * i));
}

// A PE file: headers with one section whose raw data fill the rest, and its checksum.
struct Image {
    std::string bytes;
    size_t field = 0;
    explicit Image(size_t size) : bytes(Noise(size, 7)) {
        const size_t pe = 0x80, table = pe + 24 + 224;
        std::memset(&bytes[0], 0, table + 40);
        bytes[0] = 'M', bytes[1] = 'Z';
        Put32(bytes, 60, pe);
        std::memcpy(&bytes[pe], "PE\0\0", 4);
        bytes[pe + 6] = 1;       // one section
        bytes[pe + 20] = char(224);  // optional-header size
        std::memcpy(&bytes[table], ".payload", 8);
        Put32(bytes, table + 16, uint32_t(size - 0x400));  // raw size
        Put32(bytes, table + 20, 0x400);                   // raw offset
        field = pe + 24 + 64;
        Put32(bytes, field, Reference(bytes, field));
    }
};

bool Verify(const std::string &bytes) {
    QKMemoryFileHandle *file = new QKMemoryFileHandle(bytes.data(), uint32_t(bytes.size()));
    bool ok = QKImageVerifyFile(*file);
    file->close();
    return ok;
}

} // namespace

TEST(ImageChecksum, EqualsTheWordSumInAnyPieces) {
    for (size_t size : {size_t(0), size_t(1), size_t(7), size_t(4096), size_t(100001)}) {
        for (size_t field : {size_t(0), size_t(3), size_t(216), size_t(99999)}) {
            const std::string file = Noise(size, uint32_t(size + field));
            for (size_t piece : {size_t(1), size_t(3), size_t(4096), size_t(1) << 20}) {
                QKImageChecksum checksum(field);
                for (size_t at = 0; at < file.size(); at += piece)
                    checksum.update(file.data() + at, std::min(piece, file.size() - at));
                EXPECT_EQ(checksum.finish(), Reference(file, field)) << size << " " << field << " " << piece;
            }
        }
    }
}

TEST(ImageChecksum, AWholeImageVerifiesAndADamagedOneDoesNot) {
    Image image(3 * 1024 * 1024 + 17);  // more than one read block, odd length
    ASSERT_TRUE(Verify(image.bytes));
    const size_t n = image.bytes.size();
    // A flipped bit in the headers, the field, the first block's end, the next block, the last byte.
    for (size_t at : {size_t(2), image.field + 1, size_t(1024 * 1024 - 1), size_t(1024 * 1024), n / 2, n - 1}) {
        for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
            std::string damaged = image.bytes;
            damaged[at] = char(damaged[at] ^ bit);
            EXPECT_FALSE(Verify(damaged)) << "flip at " << at;
        }
    }
    // Cut inside the headers, inside the section, one byte short; or grown by a byte.
    for (size_t length : {size_t(100), size_t(0x400), n / 2, n - 1})
        EXPECT_FALSE(Verify(image.bytes.substr(0, length))) << "cut at " << length;
    EXPECT_FALSE(Verify(image.bytes + '\0'));
    // No checksum written: not a packed installer.
    std::string unchecked = image.bytes;
    Put32(unchecked, image.field, 0);
    EXPECT_FALSE(Verify(unchecked));
    EXPECT_FALSE(Verify(std::string(5000, 'x')));
}
