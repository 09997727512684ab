#include "tools/packer/pe_sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/image_section.h"

#ifdef _WIN32
#include <windows.h>
#include <imagehlp.h>

#include <filesystem>
#include <fstream>

#include "tests/test_support.h"
#endif

namespace {

void Put16(std::string &b, size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
void Put32(std::string &b, size_t at, uint32_t v) {
    Put16(b, at, uint16_t(v));
    Put16(b, at + 2, uint16_t(v >> 16));
}
uint32_t Get32(const std::string &b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// A small PE32 image: headers of 0x400 bytes, one ".text" section of 0x200 raw bytes at
// 0x1000; file alignment 0x200, section alignment 0x1000.
constexpr size_t kPe = 0x80, kOptional = kPe + 24, kTable = kOptional + 224;
std::string SmallImage() {
    std::string image(0x600, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 60, kPe);
    std::memcpy(&image[kPe], "PE\0\0", 4);
    Put16(image, kPe + 4, 0x14C);
    Put16(image, kPe + 6, 1);
    Put16(image, kPe + 20, 224);
    Put16(image, kOptional, 0x10B);
    Put32(image, kOptional + 32, 0x1000);
    Put32(image, kOptional + 36, 0x200);
    Put32(image, kOptional + 56, 0x2000);
    Put32(image, kOptional + 60, 0x400);
    Put32(image, kOptional + 92, 16);
    std::memcpy(&image[kTable], ".text", 5);
    Put32(image, kTable + 8, 0x1F0);
    Put32(image, kTable + 12, 0x1000);
    Put32(image, kTable + 16, 0x200);
    Put32(image, kTable + 20, 0x400);
    for (size_t i = 0x400; i < 0x5F0; i++)
        image[i] = char(0xC3);
    return image;
}

// The planned image with the sections' data in place.
std::string Assemble(const std::string &headers, const std::vector<QKPeNewSection> &sections,
                     const std::vector<std::string> &data) {
    std::string out = headers;
    for (size_t i = 0; i < sections.size(); i++) {
        out.resize(sections[i].offset, '\0');
        out += data[i];
        out.resize(size_t(sections[i].offset) + sections[i].raw_length, '\0');
    }
    return out;
}

TEST(PeSections, NewSectionsReadBackAndTheImageFieldsFollow) {
    std::string image = SmallImage();
    std::vector<std::string> data = {std::string("\x15\0\0\0project data", 16), std::string(0x1234, 'p')};
    std::vector<QKPeNewSection> sections{{".project", uint32_t(data[0].size())}, {".payload", uint32_t(data[1].size())}};
    std::string headers, error;
    ASSERT_TRUE(QKPePlanSections(image, sections, headers, error)) << error;
    // Each new section's data starts on a page of the file, its length on the file alignment.
    EXPECT_EQ(sections[0].offset, 0x1000u);
    EXPECT_EQ(sections[0].raw_length, 0x200u);
    EXPECT_EQ(sections[1].offset, 0x2000u);
    EXPECT_EQ(sections[1].raw_length, 0x1400u);
    std::string packed = Assemble(headers, sections, data);
    EXPECT_EQ(uint8_t(packed[kPe + 6]), 3);
    // Virtual addresses follow the last section on the section alignment; the image size
    // covers the new ones.
    EXPECT_EQ(Get32(packed, kTable + 40 + 12), 0x2000u);
    EXPECT_EQ(Get32(packed, kTable + 80 + 12), 0x3000u);
    EXPECT_EQ(Get32(packed, kOptional + 56), 0x5000u);
    EXPECT_EQ(Get32(packed, kTable + 80 + 36), 0x40000040u);
    for (size_t i = 0; i < 2; i++) {
        std::string read;
        ASSERT_TRUE(QKPeReadSection(packed, sections[i].name.c_str(), read));
        EXPECT_TRUE(read == data[i]) << i;
    }
    // The loader's view: the engine's own lookup over a mapping of the packed file.
    std::string mapped(0x5000, '\0');
    for (size_t s = 0; s < 3; s++) {
        size_t header = kTable + s * 40;
        uint32_t address = Get32(packed, header + 12), raw = Get32(packed, header + 16), at = Get32(packed, header + 20);
        mapped.replace(address, raw, packed, at, raw);
    }
    mapped.replace(0, 0x400, packed, 0, 0x400);
    const char *payload = static_cast<const char *>(QKImageFindSection(mapped.data(), ".payload"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(std::string(payload, data[1].size()), data[1]);
}

// A section the program reads from its file maps only its first bytes: the loader's image
// ends after that page, while the file keeps all the data (and the next section's address
// follows the mapped part).
TEST(PeSections, ASectionCanMapOnlyItsFirstBytes) {
    std::string image = SmallImage();
    std::vector<std::string> data = {std::string(0x3456, 'q'), std::string("\x14\0\0\0sixteen bytes!!", 20)};
    std::vector<QKPeNewSection> sections{{".payload", uint32_t(data[0].size()), 4}, {".project", 20}};
    std::string headers, error;
    ASSERT_TRUE(QKPePlanSections(image, sections, headers, error)) << error;
    EXPECT_EQ(sections[0].raw_length, 0x3600u);
    std::string packed = Assemble(headers, sections, data);
    EXPECT_EQ(Get32(packed, kTable + 40 + 8), 4u);
    EXPECT_EQ(Get32(packed, kTable + 40 + 16), 0x3600u);
    EXPECT_EQ(Get32(packed, kTable + 80 + 12), 0x3000u);
    EXPECT_EQ(Get32(packed, kOptional + 56), 0x4000u);
    std::string read;
    ASSERT_TRUE(QKPeReadSection(packed, ".payload", read));
    EXPECT_EQ(read, data[0].substr(0, 4));
    ASSERT_TRUE(QKPeReadRawSection(packed, ".payload", read));
    EXPECT_EQ(read.substr(0, data[0].size()), data[0]);
    EXPECT_EQ(read.size(), 0x3600u);
    std::string mapped(0x4000, '\0');
    mapped.replace(0, 0x400, packed, 0, 0x400);
    uint32_t size = 0;
    ASSERT_NE(QKImageFindSection(mapped.data(), ".payload", &size), nullptr);
    EXPECT_EQ(size, 4u);

    std::vector<QKPeNewSection> too_much{{".payload", 8, 9}};
    EXPECT_FALSE(QKPePlanSections(image, too_much, headers, error));
    EXPECT_NE(error.find("cannot map more"), std::string::npos) << error;
}

TEST(PeSections, BadEnginesAreRefusedWithAReason) {
    struct Case {
        const char *what;
        void (*damage)(std::string &);
        const char *reason;
    } cases[] = {
        {"no MZ", [](std::string &b) { b[0] = 'X'; }, "not a PE32 image"},
        {"no PE signature", [](std::string &b) { b[kPe] = 'Q'; }, "not a PE32 image"},
        {"PE32+", [](std::string &b) { Put16(b, kOptional, 0x20B); }, "not a PE32 image"},
        {"header offset past the end", [](std::string &b) { Put32(b, 60, 0x7FFFFFF0); }, "not a PE32 image"},
        {"signed", [](std::string &b) { Put32(b, kOptional + 96 + 32 + 4, 0x100); }, "signed"},
        {"no room", [](std::string &b) { Put32(b, kOptional + 60, uint32_t(kTable + 40 + 40)); }, "no room"},
        {"packed already", [](std::string &b) { std::memcpy(&b[kTable], ".payload", 8); }, "already holds"},
    };
    for (const Case &c : cases) {
        std::string image = SmallImage();
        c.damage(image);
        std::vector<QKPeNewSection> sections{{".project", 8}, {".payload", 8}};
        std::string headers, error;
        EXPECT_FALSE(QKPePlanSections(image, sections, headers, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string headers, error;
    std::vector<QKPeNewSection> none;
    EXPECT_FALSE(QKPePlanSections("MZ", none, headers, error));
}

#ifdef _WIN32
// The checksum against the system's own, and the packed program loaded by the system's
// loader, which must map the new sections.
TEST(PeSections, ThePackedProgramLoadsAndItsChecksumIsTheSystems) {
    wchar_t self[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::ifstream in(self, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    std::vector<std::string> data = {std::string("\x14\0\0\0sixteen bytes!!", 20), std::string(70000, 'z')};
    // The payload as the packer writes it: only its first page mapped.
    std::vector<QKPeNewSection> sections{{".project", uint32_t(data[0].size())},
                                         {".payload", uint32_t(data[1].size()), 4}};
    std::string headers, error;
    ASSERT_TRUE(QKPePlanSections(image, sections, headers, error)) << error;
    std::string packed = Assemble(headers, sections, data);
    uint32_t field = 0;
    ASSERT_TRUE(QKPeChecksumOffset(packed, field));
    QKPeChecksum checksum(field);
    checksum.update(packed.data(), packed.size() / 2);
    checksum.update(packed.data() + packed.size() / 2, packed.size() - packed.size() / 2);
    uint32_t ours = checksum.finish();
    DWORD header_sum = 0, system_sum = 0;
    ASSERT_NE(CheckSumMappedFile(&packed[0], DWORD(packed.size()), &header_sum, &system_sum), nullptr);
    EXPECT_EQ(ours, system_sum);

    std::filesystem::path path = std::filesystem::path(QKTestTempDir()) / "packed_self.exe";
    std::ofstream(path, std::ios::binary).write(packed.data(), std::streamsize(packed.size()));
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    uint32_t mapped = 0;
    const char *payload = static_cast<const char *>(QKImageFindSection(module, ".payload", &mapped));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(mapped, 4u);
    EXPECT_EQ(std::string(payload, 4), data[1].substr(0, 4));
    const char *project = static_cast<const char *>(QKImageFindSection(module, ".project"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(std::string(project, data[0].size()), data[0]);
    FreeLibrary(module);
    std::filesystem::remove(path);
}
#endif

} // namespace
