// Bytes as "printersettings" data. A blob the parse takes must have its name and device mode
// inside the input, the mode exactly its own two sizes long; making a blob of what was taken
// and parsing that again gives the same name and mode. Refused data is simply refused.
//
// Input: the first byte's bit 0 asks for the rest to be sealed first (its length and checksum
// written as the dictionary would), so that mutations reach the entries behind the checksum.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "util/dictionary.h"
#include "util/printer_settings.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t data_size) {
    if (data_size == 0 || data_size > 1 << 16)
        return 0;
    bool seal = (data[0] & 1) != 0;
    // An exact-size heap copy, so that a read past the input is caught.
    size_t size = data_size - 1;
    std::vector<uint8_t> copy(data + 1, data + data_size);
    if (seal && size >= 12) {
        uint32_t n = uint32_t(size), sum = QKDictionaryChecksum(copy.data() + 12, n - 12);
        for (int i = 0; i < 4; i++) {
            copy[4 + i] = uint8_t(n >> (24 - 8 * i));
            copy[8 + i] = uint8_t(sum >> (24 - 8 * i));
        }
    }
    const uint8_t *bytes = copy.data();
    QKPrinterSettingsBlob b{};
    if (!QKPrinterSettingsBlobParse(bytes, size, b))
        return 0;
    const auto *name = reinterpret_cast<const uint8_t *>(b.name);
    CHECK(name >= bytes && name + b.name_length <= bytes + size);
    CHECK(b.device_mode >= bytes && b.device_mode + b.device_mode_length <= bytes + size);
    CHECK(b.name_length > 0 && std::memchr(b.name, 0, b.name_length) == nullptr);
    CHECK(b.device_mode_length == QKPrinterDeviceModeTotalSize(b.device_mode));
    CHECK(b.device_mode_length >= kQKPrinterDeviceModeMinimumSize);
    uint8_t *block = nullptr;
    uint32_t block_size = 0;
    CHECK(QKPrinterSettingsBlobMake(b.name, b.name_length, b.device_mode, b.device_mode_length, block, block_size));
    QKPrinterSettingsBlob again{};
    CHECK(QKPrinterSettingsBlobParse(block, block_size, again));
    CHECK(again.name_length == b.name_length && std::memcmp(again.name, b.name, b.name_length) == 0);
    CHECK(again.device_mode_length == b.device_mode_length &&
          std::memcmp(again.device_mode, b.device_mode, b.device_mode_length) == 0);
    QKMemoryDeallocate(block);
    return 0;
}
