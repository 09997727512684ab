// System services whose code-page conversion answers as the Windows layer's does
// (MultiByteToWideChar), through ICU's converters of the same code pages: encodings below
// 1024 give nothing, 1024 is Mac Roman, 0x10000 + N Windows code page N. Everything else
// fails as the test services do.
#pragma once

#include "tests/engine/test_services.h"

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <string>

class QKCodePageTestServices : public QKTestServices {
public:
    bool convertCodePageText(uint32_t encoding, const void *bytes, uint32_t byte_count, void *target,
                             uint32_t target_capacity, uint32_t &r_size) override {
        r_size = 0;
        calls++;
        if (byte_count == 0 || encoding < 1024)
            return true;
        char name[32];
        std::snprintf(name, sizeof name, "windows-%u", unsigned(encoding - 0x10000));
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(encoding < 0x10000 ? "macintosh" : name, &status);
        if (U_FAILURE(status))
            return true;
        std::u16string units(size_t(byte_count) * 2 + 2, u'\0');
        int32_t n = ucnv_toUChars(converter, reinterpret_cast<UChar *>(units.data()), int32_t(units.size()),
                                  static_cast<const char *>(bytes), int32_t(byte_count), &status);
        ucnv_close(converter);
        if (U_FAILURE(status) || n <= 0)
            return true;
        r_size = uint32_t(n) * 2;
        if (target == nullptr || target_capacity < r_size)
            return false;
        std::memcpy(target, units.data(), r_size);
        return true;
    }
    int calls = 0;
};
