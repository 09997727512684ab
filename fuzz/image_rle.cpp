// The run-length form on records as a damaged stack file might hold them, and the coders on
// raw bytes. A record is read from the input:
//   u8 mode (even: the coders on the rest; odd: a record)
//   u16le width, u16le height, u8 colour count, u8 has-mask
//   colour count x (red, green, blue)
//   data, mask (when flagged), then one plane per colour for counts 1-8, each a u16le length
//   and that many bytes (cut at the input's end)
// Checks: the coders give back what they coded; a record that decodes is made of opaque
// pixels and fully transparent zeros, and compressing that bitmap again and decoding it gives
// the same pixels.
#include "foundation/foundation.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "images/formats/image_compressed.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t word() {
        uint16_t low = byte();
        return uint16_t(low | byte() << 8);
    }
    std::vector<uint8_t> block() {
        size_t n = word();
        if (n > m_size - m_at)
            n = m_size - m_at;
        std::vector<uint8_t> out(m_data + m_at, m_data + m_at + n);
        m_at += n;
        return out;
    }
    const uint8_t *rest(size_t &r_size) {
        r_size = m_size - m_at;
        return m_data + m_at;
    }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

void Coders(const uint8_t *data, size_t size) {
    if (size == 0)
        return;
    uint8_t *coded = nullptr;
    uint32_t coded_size = 0;
    CHECK(QKImageRLEEncode8(data, uint32_t(size), coded, coded_size));
    CHECK(coded_size <= 2 * size);
    std::vector<uint8_t> back(size + 1, 0xee);
    CHECK(QKImageRLEDecode8(coded, coded_size, back.data(), uint32_t(size)));
    CHECK(memcmp(back.data(), data, size) == 0 && back[size] == 0xee);
    QKMemoryDeallocate(coded);
    size_t count = size / 4;
    if (count == 0)
        return;
    std::vector<uint32_t> pixels(count), again(count + 1, 0xeeeeeeee);
    memcpy(pixels.data(), data, count * 4);
    CHECK(QKImageRLEEncode32(pixels.data(), uint32_t(count * 4), coded, coded_size));
    CHECK(coded_size <= count * 5);
    CHECK(QKImageRLEDecode32(coded, coded_size, again.data(), uint32_t(count * 4)));
    CHECK(memcmp(again.data(), pixels.data(), count * 4) == 0 && again[count] == 0xeeeeeeee);
    // The raw bytes as a stream: decoding them must stay inside the capacity.
    std::vector<uint8_t> small(64 + 1, 0xee);
    QKImageRLEDecode8(data, uint32_t(size), small.data(), 64);
    CHECK(small[64] == 0xee);
    QKMemoryDeallocate(coded);
}

std::vector<uint32_t> PixelsOf(const QKImageBitmap *bitmap) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < bitmap->height; y++)
        for (uint32_t x = 0; x < bitmap->width; x++)
            out.push_back(bitmap->pixels[size_t(bitmap->stride / 4) * y + x]);
    return out;
}

void Record(Reader &in) {
    uint32_t width = in.word(), height = in.word(), count = in.byte();
    bool has_mask = in.byte() & 1;
    // Large areas code no differently from small ones; they only slow the search.
    if (uint64_t(width) * height > (1u << 14))
        return;
    std::vector<QKColor> colors(count);
    for (QKColor &c : colors) {
        uint8_t r = in.byte(), g = in.byte(), b = in.byte();
        c = {uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257), 0};
    }
    std::vector<uint8_t> data = in.block(), mask;
    if (has_mask)
        mask = in.block();
    std::vector<std::vector<uint8_t>> planes;
    std::vector<uint8_t *> plane_pointers;
    std::vector<uint32_t> plane_sizes;
    if (count >= 1 && count <= 8)
        for (uint32_t i = 0; i < count; i++)
            planes.push_back(in.block());
    for (auto &p : planes) {
        plane_pointers.push_back(p.data());
        plane_sizes.push_back(uint32_t(p.size()));
    }
    QKImageCompressed record = {0,
                                data.data(),
                                uint32_t(data.size()),
                                width,
                                height,
                                count == 0 ? 32u : 8u,
                                colors.data(),
                                count,
                                has_mask ? mask.data() : nullptr,
                                uint32_t(mask.size()),
                                planes.empty() ? nullptr : plane_pointers.data(),
                                planes.empty() ? nullptr : plane_sizes.data()};
    // The bitmap, its rows and the coded copies are the record's size; anything else
    // grows with the input.
    size_t streams = data.size() + mask.size();
    for (auto &p : planes)
        streams += p.size();
    QKFuzzBoundAllocations(streams, kQKFuzzAllocationFloor + 8 * size_t(width) * height);
    QKImageFrame frame = {};
    bool decoded = QKImageDecompress(&record, frame);
    if (decoded) {
        std::vector<uint32_t> pixels = PixelsOf(frame.bitmap);
        for (uint32_t p : pixels)
            CHECK(p >> 24 == 255 || p == 0);
        QKImageCompressed *again = nullptr;
        CHECK(QKImageCompress(frame.bitmap, again));
        QKImageFrame second = {};
        CHECK(QKImageDecompress(again, second));
        CHECK(PixelsOf(second.bitmap) == pixels);
        QKImageBitmapDestroy(second.bitmap);
        QKImageCompressedDestroy(again);
        QKImageBitmapDestroy(frame.bitmap);
    }
    QKFuzzLiftAllocationBound();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        __builtin_trap();
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    if ((in.byte() & 1) == 0) {
        size_t rest = 0;
        const uint8_t *bytes = in.rest(rest);
        Coders(bytes, rest);
        return 0;
    }
    Record(in);
    return 0;
}
