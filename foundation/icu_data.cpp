// ICU's common data on Windows: the programs carry it deflated (tools/pack_icu_data.py) and
// inflate it once, before ICU's first use, into memory that lives as long as the process.
#ifdef _WIN32

#include "foundation/icu_data.h"

#include <libdeflate.h>
#include <unicode/udata.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
extern const uint8_t binary_icudata_z_start[];
extern const uint8_t binary_icudata_z_end[];

// The data library's entry point, which ICU's code names: an empty package. ICU reaches it
// only when no common data was set, and the packed data is set before ICU's first use.
struct QKEmptyIcuPackage {
    uint16_t header_size;
    uint8_t magic1, magic2;
    uint16_t info_size, reserved_word;
    uint8_t big_endian, charset_family, sizeof_uchar, reserved_byte;
    uint8_t data_format[4], format_version[4], data_version[4];
    uint8_t padding[8];
    uint32_t count;
    uint32_t spare;
};
extern const QKEmptyIcuPackage icudt72_dat;
alignas(16) const QKEmptyIcuPackage icudt72_dat = {
    32, 0xda, 0x27, 20, 0, 0, 0, 2, 0, {'C', 'm', 'n', 'D'}, {1, 0, 0, 0}, {0, 0, 0, 0}, {}, 0, 0};
}

namespace {
uint8_t *s_icu_data = nullptr;
}

bool QKIcuDataSetUp() {
    if (s_icu_data != nullptr)
        return true;
    size_t packed = size_t(binary_icudata_z_end - binary_icudata_z_start);
    if (packed < 4)
        return false;
    uint32_t size = 0;
    memcpy(&size, binary_icudata_z_start, 4);
    // ICU reads its tables in place: 16-byte alignment is what its data format asks.
    uint8_t *data = static_cast<uint8_t *>(_aligned_malloc(size, 16));
    struct libdeflate_decompressor *inflater = libdeflate_alloc_decompressor();
    size_t got = 0;
    bool ok = data != nullptr && inflater != nullptr &&
              libdeflate_deflate_decompress(inflater, binary_icudata_z_start + 4, packed - 4, data, size, &got) ==
                  LIBDEFLATE_SUCCESS &&
              got == size;
    libdeflate_free_decompressor(inflater);
    UErrorCode status = U_ZERO_ERROR;
    if (ok)
        udata_setCommonData(data, &status);
    if (!ok || U_FAILURE(status)) {
        _aligned_free(data);
        return false;
    }
    s_icu_data = data;
    return true;
}

#endif
