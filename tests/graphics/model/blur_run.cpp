// Runs blur requests, single passes and spreads for the model comparison (blur_model.py):
// reads cases from the file named by its argument, one line each (floats as the hex of
// their 32-bit patterns, source bytes as one hex string of row bytes x height bytes):
//   blur LEFT TOP RIGHT BOTTOM ROWBYTES XSIZE YSIZE XSPREAD YSPREAD (HEX | -)
//   box RIGHT LEFT WIDTH HEIGHT ROWBYTES TRANSPOSE HEX
//   interp WEIGHT RADIUS WIDTH HEIGHT ROWBYTES TRANSPOSE HEX
//   spread XRADIUS YRADIUS WIDTH HEIGHT ROWBYTES HEX
// and answers a line a case: "fail", or "ok", the result's numbers (blur: the bounds and row
// bytes; passes: the output width; spread: width and height) and its bytes in hex ("-" for
// a blur without image).
#include "graphics/gfx/blur.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static FILE *in;

static bool ReadBytes(std::vector<uint8_t> &r_bytes) {
    static char buffer[1 << 22];
    if (fscanf(in, "%4194303s", buffer) != 1)
        return false;
    r_bytes.clear();
    if (std::strcmp(buffer, "-") == 0)
        return true;
    size_t n = std::strlen(buffer);
    for (size_t i = 0; i + 1 < n; i += 2) {
        unsigned v = 0;
        if (sscanf(buffer + i, "%2x", &v) != 1)
            return false;
        r_bytes.push_back(uint8_t(v));
    }
    return true;
}

static void PrintBytes(const uint8_t *bytes, size_t n) {
    std::string s(2 * n, '0');
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; i++) {
        s[2 * i] = digits[bytes[i] >> 4];
        s[2 * i + 1] = digits[bytes[i] & 15];
    }
    printf(" %s\n", n == 0 ? "-" : s.c_str());
}

static float FloatFromBits(unsigned bits) {
    float f;
    uint32_t b = bits;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

int main(int argc, char **argv) {
    in = argc == 2 ? fopen(argv[1], "r") : nullptr;
    if (in == nullptr)
        return 2;
    char kind[16];
    std::vector<uint8_t> source;
    while (fscanf(in, "%15s", kind) == 1) {
        if (std::strcmp(kind, "blur") == 0) {
            int l, t, r, b;
            unsigned row_bytes, bits[4];
            if (fscanf(in, "%d %d %d %d %u %x %x %x %x", &l, &t, &r, &b, &row_bytes, &bits[0], &bits[1], &bits[2],
                       &bits[3]) != 9 ||
                !ReadBytes(source))
                return 2;
            QKRasterMask mask = {source.empty() ? nullptr : source.data(), {l, t, r, b}, row_bytes};
            QKRasterMask result = {reinterpret_cast<uint8_t *>(&mask), {1, 2, 3, 4}, 5};
            QKGfxBlurRequest request = {&mask,          FloatFromBits(bits[0]), FloatFromBits(bits[1]),
                                        FloatFromBits(bits[2]), FloatFromBits(bits[3]), &result};
            if (!QKGfxBlurMaskWithSpread(request)) {
                printf(result.image == nullptr ? "fail\n" : "fail-with-image\n");
                continue;
            }
            printf("ok %d %d %d %d %u", result.bounds.left, result.bounds.top, result.bounds.right,
                   result.bounds.bottom, result.rowBytes);
            size_t n = size_t(result.rowBytes) * size_t(int64_t(result.bounds.bottom) - result.bounds.top);
            PrintBytes(result.image, result.image == nullptr ? 0 : n);
            QKRasterMaskRelease(result);
        } else if (std::strcmp(kind, "box") == 0 || std::strcmp(kind, "interp") == 0) {
            unsigned a, radius, width, height, row_bytes, transpose;
            if (fscanf(in, "%u %u %u %u %u %u", &a, &radius, &width, &height, &row_bytes, &transpose) != 6 ||
                !ReadBytes(source))
                return 2;
            bool box = kind[0] == 'b';
            size_t widest = size_t(width) + 2 * (box ? (a > radius ? a : radius) : radius);
            // A guard byte after the output shows a pass writing past its size.
            std::vector<uint8_t> out(widest * height + 1, 0xA5);
            uint32_t w = box ? QKGfxBoxBlurPass(a, radius, source.data(), row_bytes, out.data(), width, height,
                                                transpose != 0)
                             : QKGfxBoxBlurInterpolatedPass(uint8_t(a), radius, source.data(), row_bytes,
                                                            out.data(), width, height, transpose != 0);
            printf("ok %u", w);
            PrintBytes(out.data(), out.size());
        } else if (std::strcmp(kind, "spread") == 0) {
            unsigned sx, sy, width, height, row_bytes;
            if (fscanf(in, "%u %u %u %u %u", &sx, &sy, &width, &height, &row_bytes) != 5 || !ReadBytes(source))
                return 2;
            std::vector<uint8_t> out((size_t(width) + 2 * sx) * (size_t(height) + 2 * sy) + 1, 0xA5);
            uint32_t w = 0, h = 0;
            if (!QKGfxMaskSpread(source.data(), row_bytes, out.data(), sx, sy, width, height, w, h)) {
                printf("fail\n");
                continue;
            }
            printf("ok %u %u", w, h);
            PrintBytes(out.data(), out.size());
        } else {
            return 2;
        }
    }
    return 0;
}
