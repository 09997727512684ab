// System services whose code-page conversion answers as the Windows layer's does: encodings
// below 1024 give nothing, 1024-0xFFFF are code page + 8976 (1024 is Mac Roman, 10000),
// 0x10000 + N is Windows code page N. On Windows it is MultiByteToWideChar itself; elsewhere
// ICU's converters of the same code pages. Everything else fails as the test services do.
#pragma once

#include "tests/engine/test_services.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unicode/ucnv.h>
#endif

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
        uint32_t code_page = encoding < 0x10000 ? encoding + 8976 : encoding - 0x10000;
        std::u16string units(size_t(byte_count) * 2 + 2, u'\0');
        int32_t n = convert(code_page, static_cast<const char *>(bytes), byte_count, units);
        if (n <= 0)
            return true;
        r_size = uint32_t(n) * 2;
        if (target == nullptr || target_capacity < r_size)
            return false;
        std::memcpy(target, units.data(), r_size);
        return true;
    }
    int calls = 0;

private:
    static int32_t convert(uint32_t code_page, const char *bytes, uint32_t count, std::u16string &x_units) {
#ifdef _WIN32
        return MultiByteToWideChar(code_page, MB_PRECOMPOSED, bytes, int(count),
                                   reinterpret_cast<wchar_t *>(x_units.data()), int(x_units.size()));
#else
        char name[32];
        std::snprintf(name, sizeof name, "windows-%u", unsigned(code_page));
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(code_page == 10000 ? "macintosh" : name, &status);
        if (U_FAILURE(status))
            return 0;
        int32_t n = ucnv_toUChars(converter, reinterpret_cast<UChar *>(x_units.data()), int32_t(x_units.size()),
                                  bytes, int32_t(count), &status);
        ucnv_close(converter);
        return U_FAILURE(status) ? 0 : n;
#endif
    }
};
