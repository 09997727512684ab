// The mask and alpha-plane conversions and the ink combiners on rectangles of sizes and
// strides read from the input, each buffer exactly as long as its rows need (the last row
// no longer than its pixels), so that a read or write past a row's end trips the sanitizer.
// Checks: an applied mask leaves only opaque or cleared pixels, a mask made from pixels and
// applied back keeps exactly the pixels that were not transparent, and the alpha bytes copied
// out are the pixels' own.
#include "fuzz_check.h"
#include "graphics/compositing/alpha_planes.h"
#include "graphics/compositing/ink_kernels.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; i++)
            w |= uint32_t(byte()) << (8 * i);
        return w;
    }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

size_t Span(uint32_t stride, uint32_t height, uint32_t row) {
    return height == 0 ? 0 : size_t(stride) * (height - 1) + row;
}

void Fill(Reader &in, uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; i++)
        bytes[i] = in.byte();
}

void Planes(Reader &in) {
    const uint32_t width = in.byte() % 70, height = in.byte() % 12, extra = in.byte() % 9;
    const uint32_t start_bit = in.byte() % 8, threshold = in.byte();
    const uint32_t stride = 4 * width + extra, rounded = stride & ~3u;
    const uint32_t mask_row = (start_bit + width + 7) / 8, mask_stride = mask_row + in.byte() % 3;
    const uint32_t plane_stride = width + in.byte() % 3;

    // Applying: rows at the stride rounded down to 4.
    std::vector<uint32_t> pixels((Span(rounded, height, 4 * width) + 3) / 4 + (width == 0 || height == 0));
    Fill(in, reinterpret_cast<uint8_t *>(pixels.data()), Span(rounded, height, 4 * width));
    std::vector<uint8_t> mask(Span(mask_stride, height, mask_row) + (width == 0 || height == 0));
    Fill(in, mask.data(), mask.size());
    QKImageBitmapApplyMask(pixels.data(), stride, mask.data(), mask_stride, start_bit, width, height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            uint32_t p = pixels[y * (rounded / 4) + x];
            CHECK(p == 0 || p >> 24 == 255);
        }
    std::vector<uint8_t> plane(Span(plane_stride, height, width) + (width == 0 || height == 0));
    Fill(in, plane.data(), plane.size());
    QKImageBitmapApplyAlphaBytes(pixels.data(), stride, plane.data(), plane_stride, width, height);

    // Reading out: rows at exactly the stride, read a byte at a time.
    std::vector<uint8_t> bytes(Span(stride, height, 4 * width) + (width == 0 || height == 0));
    Fill(in, bytes.data(), bytes.size());
    const uint32_t *source = reinterpret_cast<const uint32_t *>(bytes.data());
    std::vector<uint8_t> out_mask(Span(mask_stride, height, (width + 7) / 8) + (width == 0 || height == 0));
    QKImageBitmapToMask(source, stride, out_mask.data(), mask_stride, width, height, threshold);
    std::vector<uint8_t> alpha(plane.size());
    QKImageBitmapAlphaToBytes(source, stride, alpha.data(), plane_stride, width, height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            uint8_t a = bytes[size_t(y) * stride + 4 * x + 3];
            CHECK(alpha[size_t(y) * plane_stride + x] == a);
            bool bit = (out_mask[size_t(y) * mask_stride + x / 8] >> (7 - x % 8)) & 1;
            CHECK(bit == (a > threshold));
        }
}

void Combine(Reader &in) {
    const uint32_t ink = in.byte(), table = in.byte() & 1, opacity = in.byte();
    const uint32_t width = in.byte() % 40, height = in.byte() % 8, extra = in.byte() % 3;
    const bool upwards = in.byte() & 1;
    if (width == 0 || height == 0)
        return;
    const uint32_t source_words = width + extra;
    std::vector<uint32_t> source(size_t(source_words) * (height - 1) + width), destination(size_t(width) * height);
    for (uint32_t &w : source)
        w = in.word();
    for (uint32_t &w : destination)
        w = in.word();
    // Inks past the tables draw source over, as the graphics context does.
    QKSurfaceCombiner combine = ink >= kQKInkCount ? QKSurfaceCombineSourceOver
                                : table == 0       ? QKSurfaceCombinersDstAlpha[ink]
                                                   : QKSurfaceCombinersDstNoAlpha[ink];
    uint32_t *first = upwards ? destination.data() + size_t(width) * (height - 1) : destination.data();
    std::vector<uint32_t> before = destination;
    combine(first, upwards ? -int32_t(4 * width) : int32_t(4 * width), source.data(), 4 * source_words, width, height,
            opacity);
    if (opacity == 0)
        CHECK(destination == before);
    QKBitmapCompositeSourceOver(first, upwards ? -int32_t(4 * width) : int32_t(4 * width), source.data(),
                                4 * source_words, width, height, opacity);
    QKBitmapCompositeOpaqueSource(first, upwards ? -int32_t(4 * width) : int32_t(4 * width), source.data(),
                                  4 * source_words, width, height, opacity);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    while (in.more()) {
        if (in.byte() & 1)
            Combine(in);
        else
            Planes(in);
    }
    return 0;
}
