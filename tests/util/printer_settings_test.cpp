/*
 * Makes printer settings blobs and parses them back. A blob is a packed dictionary that holds a
 * printer name and a device mode. The helpers build numbered mode bytes, pack them with chosen
 * entries and run the parser over an exact heap copy. Good blobs must give back the name and the
 * mode; damaged or shortened ones must be refused. The library has to be initialised before a
 * dictionary is packed, so the tests begin with that step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "test_support.h"
#include "util/dictionary.h"
#include "util/printer_settings.h"

namespace {

// A null empty string is taken as the sign that the foundation has not been initialised, so the
// call is made once whichever test runs first. ASSERT_TRUE in a void helper leaves only the
// helper; the calling test goes on with a recorded failure.
void EnsureLibrary() {
    if (kQKEmptyString == nullptr) {
        ASSERT_TRUE(QKFoundationInitialize());
    }
}

// A device mode of the given public and driver sizes, its bytes numbered so that a copy that
// shifts or cuts them shows.
std::vector<uint8_t> DeviceMode(uint16_t dm_size, uint16_t extra, size_t stored) {
    std::vector<uint8_t> m(stored);
    for (size_t i = 0; i < stored; i++)
        m[i] = uint8_t(i * 7 + 3);
    // Bytes 68 to 71 hold dmSize and dmDriverExtra, low byte first: 220 and 40 are stored as DC 00
    // 28 00. A buffer under 72 bytes has no room for both and keeps its plain numbering.
    if (stored >= 72) {
        m[68] = uint8_t(dm_size), m[69] = uint8_t(dm_size >> 8);
        m[70] = uint8_t(extra), m[71] = uint8_t(extra >> 8);
    }
    return m;
}

// Packs the entries directly, without QKPrinterSettingsBlobMake, so a test can leave an entry out
// or store a mode whose sizes contradict its length. A null pointer leaves the entry out, while an
// empty string still stores one of length 0.
std::vector<uint8_t> Blob(const std::string *name, const std::vector<uint8_t> *mode) {
    QKDictionary d;
    QKListHeadInit(d);
    if (name != nullptr) {
        EXPECT_TRUE(d.set(kQKDictionaryKeyPrinterName, name->data(), uint32_t(name->size())));
    }
    if (mode != nullptr) {
        EXPECT_TRUE(d.set(kQKDictionaryKeyDeviceMode, mode->data(), uint32_t(mode->size())));
    }
    uint8_t *block = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(d.pack(block, size));
    d.clear();
    // The block is copied after the dictionary was cleared, so it does not depend on the
    // dictionary and has to be freed separately.
    std::vector<uint8_t> b(block, block + size);
    QKMemoryDeallocate(block);
    return b;
}

// Each parse runs over a heap copy of exactly the blob's bytes, so that ASan reports any read
// past the entry.
bool Parse(const std::vector<uint8_t> &b, QKPrinterSettingsBlob &r) {
    // An empty blob still gets one byte of storage, but the parser is told its length is 0 and
    // must not read that byte.
    uint8_t *copy = new uint8_t[b.size() == 0 ? 1 : b.size()];
    if (!b.empty())
        std::memcpy(copy, b.data(), b.size());
    bool ok = QKPrinterSettingsBlobParse(copy, b.size(), r);
    if (ok) {
        // Fields must point into the caller's bytes, within them.
        EXPECT_GE(reinterpret_cast<const uint8_t *>(r.name), copy);
        // Equality is allowed, as a mode stored last may finish exactly where the blob does.
        EXPECT_LE(r.device_mode + r.device_mode_length, copy + b.size());
        r.name = nullptr; // the copy goes
        r.device_mode = nullptr;
    }
    delete[] copy;
    return ok;
}

TEST(PrinterSettingsBlob, MadeBlobParsesBackToItsNameAndWholeDeviceMode) {
    EnsureLibrary();
    // 220 + 40 = 260, so the buffer is exactly as long as its own header says and nothing may be
    // trimmed.
    std::vector<uint8_t> mode = DeviceMode(220, 40, 260);
    uint8_t *block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(QKPrinterSettingsBlobMake("Test Printer", 12, mode.data(), uint32_t(mode.size()), block, size));
    QKPrinterSettingsBlob b{};
    ASSERT_TRUE(QKPrinterSettingsBlobParse(block, size, b));
    EXPECT_EQ(std::string(b.name, b.name_length), "Test Printer");
    ASSERT_EQ(b.device_mode_length, 260u);
    EXPECT_EQ(0, std::memcmp(b.device_mode, mode.data(), 260));
    QKMemoryDeallocate(block);
}

TEST(PrinterSettingsBlob, MakeStoresOnlyTheBytesTheDeviceModeSaysItHas) {
    EnsureLibrary();
    // A buffer larger than the mode: the padding beyond dmSize + dmDriverExtra stays out.
    std::vector<uint8_t> mode = DeviceMode(220, 8, 400);
    uint8_t *block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(QKPrinterSettingsBlobMake("P", 1, mode.data(), uint32_t(mode.size()), block, size));
    QKPrinterSettingsBlob b{};
    ASSERT_TRUE(QKPrinterSettingsBlobParse(block, size, b));
    // 220 + 8 = 228 bytes are kept; the other 172 of the 400 are left out.
    EXPECT_EQ(b.device_mode_length, 228u);
    QKMemoryDeallocate(block);
    // A mode claiming more than the buffer holds is refused.
    std::vector<uint8_t> lying = DeviceMode(220, 100, 230);
    // The header asks for 220 + 100 = 320 bytes, but only 230 are there.
    EXPECT_FALSE(QKPrinterSettingsBlobMake("P", 1, lying.data(), uint32_t(lying.size()), block, size));
}

TEST(PrinterSettingsBlob, ANameWithItsNulStillReadsAsTheName) {
    EnsureLibrary();
    // The explicit length keeps the NUL as a seventh character; building from the bare literal
    // would stop before it.
    std::string name("Office\0", 7);
    std::vector<uint8_t> mode = DeviceMode(220, 0, 220);
    QKPrinterSettingsBlob b{};
    std::vector<uint8_t> blob = Blob(&name, &mode);
    ASSERT_TRUE(QKPrinterSettingsBlobParse(blob.data(), blob.size(), b));
    EXPECT_EQ(std::string(b.name, b.name_length), "Office");
}

// The blob is built by a function, so that happens when the loop reaches the case and not while
// the table is set up.
struct DamagedCase {
    const char *what;
    std::function<std::vector<uint8_t>()> make;
};

TEST(PrinterSettingsBlob, DamagedBlobsAreRefused) {
    EnsureLibrary();
    std::string name = "Office";
    std::string empty;
    std::string inner("Off\0ice", 7);
    // Several cases differ only in which size check they reach. A mode of 60 bytes has no size
    // fields at all. One of 100 agrees with its own header and so must fail on a minimum length.
    // 220 + 64 = 284 runs past 250. 0xFFFF + 0xFFFF = 131070 does not fit in 16 bits, so a sum
    // kept that narrow would wrap.
    const DamagedCase cases[] = {
        {"no bytes", [] { return std::vector<uint8_t>(); }},
        {"not a dictionary", [] { return std::vector<uint8_t>(40, 'x'); }},
        {"empty dictionary", [] { return Blob(nullptr, nullptr); }},
        {"no device mode", [&] { return Blob(&name, nullptr); }},
        {"no name", [] { auto m = DeviceMode(220, 0, 220); return Blob(nullptr, &m); }},
        {"empty name", [&] { auto m = DeviceMode(220, 0, 220); return Blob(&empty, &m); }},
        {"NUL inside the name", [&] { auto m = DeviceMode(220, 0, 220); return Blob(&inner, &m); }},
        {"mode shorter than its header", [&] { auto m = DeviceMode(220, 0, 60); return Blob(&name, &m); }},
        {"mode shorter than the fields read", [&] { auto m = DeviceMode(100, 0, 100); return Blob(&name, &m); }},
        {"dmSize past the entry", [&] { auto m = DeviceMode(220, 0, 200); return Blob(&name, &m); }},
        {"dmDriverExtra past the entry", [&] { auto m = DeviceMode(220, 64, 250); return Blob(&name, &m); }},
        {"largest sizes", [&] { auto m = DeviceMode(0xFFFF, 0xFFFF, 220); return Blob(&name, &m); }},
        {"checksum broken", [&] { auto m = DeviceMode(220, 0, 220); auto b = Blob(&name, &m); b.back() ^= 1; return b; }},
        {"cut short", [&] { auto m = DeviceMode(220, 0, 220); auto b = Blob(&name, &m); b.resize(b.size() - 4); return b; }},
    };
    for (const DamagedCase &c : cases) {
        QKPrinterSettingsBlob b{};
        EXPECT_FALSE(Parse(c.make(), b)) << c.what;
    }
}

TEST(PrinterSettingsBlob, EveryPrefixOfAGoodBlobIsRefusedWithoutReadingPastIt) {
    EnsureLibrary();
    std::string name = "Office";
    std::vector<uint8_t> mode = DeviceMode(220, 12, 232);
    std::vector<uint8_t> blob = Blob(&name, &mode);
    QKPrinterSettingsBlob b{};
    // The whole blob must parse first; otherwise the refusals below would prove nothing about the
    // cut.
    ASSERT_TRUE(Parse(blob, b));
    for (size_t n = 0; n < blob.size(); n++)
        EXPECT_FALSE(Parse(std::vector<uint8_t>(blob.begin(), blob.begin() + long(n)), b)) << n;
}

} // namespace
