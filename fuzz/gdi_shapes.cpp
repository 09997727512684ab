// Window shapes and picture data: metafile headers and extents, the region-data collection
// of visible pixels, and masks and cleared rectangles on rasters, at sizes, strides and
// origins read from the input. Every buffer is exactly as long as its rows need (the last
// row no longer than its pixels), so that a read or write past it trips the sanitizer.
// Checks: a metafile's bits lie inside the data; the collected rectangles, batch by batch,
// cover exactly the visible pixels once each within their bounds; a masked raster is
// premultiplied with the mask's alpha inside and 0 outside; a cleared rectangle is 0 and
// nothing else changed.
#include "fuzz_check.h"
#include "graphics/alpha_region.h"
#include "graphics/compositing/raster_pixels.h"
#include "graphics/metafile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    size_t left() const { return m_size - m_at; }
    const uint8_t *take(size_t count) {
        const uint8_t *at = m_data + m_at;
        m_at += count;
        return at;
    }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

size_t Span(size_t stride, uint32_t height, size_t row) {
    return height == 0 ? 0 : stride * (height - 1) + row;
}

void Fill(Reader &in, uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; i++)
        bytes[i] = in.byte();
}

void Metafile(Reader &in) {
    size_t size = in.word() % 600;
    if (size > in.left())
        size = in.left();
    // A block of its own, exactly the size.
    const uint8_t *start = in.take(size);
    std::vector<uint8_t> block(start, start + size);
    const uint8_t *data = block.empty() ? nullptr : block.data();
    QKMetafileInfo info = QKMetafileRead(data, block.size());
    if (info.kind == kQKMetafileNone)
        return;
    CHECK(info.bits >= data && info.bits + info.bits_size <= data + block.size() && info.bits_size > 0);
    if (info.kind == kQKMetafileEnhanced) {
        CHECK(info.bits == data && block.size() >= 44);
        return;
    }
    CHECK(block.size() > kQKPlaceableMetafileHeaderSize && info.units_per_inch != 0);
    CHECK(info.bits == data + kQKPlaceableMetafileHeaderSize);
    // The extents grow with the box.
    for (int32_t length : {int32_t(info.right) - info.left, int32_t(info.bottom) - info.top}) {
        int32_t extent = QKMetafileExtent(length, info.units_per_inch);
        CHECK(QKMetafileExtent(length - 1, info.units_per_inch) <= extent);
        CHECK(QKMetafileExtent(length + 1, info.units_per_inch) >= extent);
    }
    CHECK(info.x_extent == QKMetafileExtent(int32_t(info.right) - info.left, info.units_per_inch));
}

struct Coverage {
    uint32_t width, height;
    std::vector<uint8_t> hits;
    uint32_t batches = 0;
};

bool Cover(void *context, const QKRegionDataHeader *data, size_t bytes) {
    Coverage &coverage = *static_cast<Coverage *>(context);
    coverage.batches++;
    CHECK(data->size == 32 && data->kind == 1 && data->count <= kQKRegionDataBatch);
    CHECK(data->rect_bytes == data->count * 16 && bytes == 32 + size_t(data->rect_bytes));
    const QKRegionDataRect *rects = reinterpret_cast<const QKRegionDataRect *>(data + 1);
    const QKRegionDataRect &bounds = data->bounds;
    for (uint32_t i = 0; i < data->count; i++) {
        const QKRegionDataRect &r = rects[i];
        CHECK(r.left >= 0 && r.left < r.right && uint32_t(r.right) <= coverage.width);
        CHECK(r.top >= 0 && r.bottom == r.top + 1 && uint32_t(r.top) < coverage.height);
        CHECK(r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom);
        for (int32_t x = r.left; x < r.right; x++)
            coverage.hits[size_t(r.top) * coverage.width + x]++;
    }
    return true;
}

void Collect(Reader &in) {
    const uint32_t width = in.word() % 300, height = in.byte() % 40, extra = in.byte() % 11;
    const uint32_t density = in.byte();
    const size_t stride = size_t(width) * 4 + extra;
    std::vector<uint8_t> bytes(Span(stride, height, size_t(width) * 4));
    // Alpha bytes from the input, or long runs at a density when it runs short.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = in.more() ? in.byte() : uint8_t((i / 4 * 2654435761u >> 24) < density ? 255 : 0);
    Coverage coverage = {width, height, std::vector<uint8_t>(size_t(width) * height), 0};
    QKRegionDataCollector collector(Cover, &coverage);
    const uint32_t *pixels = bytes.empty() ? nullptr : reinterpret_cast<const uint32_t *>(bytes.data());
    CHECK(QKRegionDataCollectAlphaRuns(pixels, width, height, uint32_t(stride), collector));
    CHECK(coverage.batches >= 1);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            CHECK(coverage.hits[size_t(y) * width + x] == (bytes[y * stride + 4 * size_t(x) + 3] != 0));
}

void Mask(Reader &in) {
    const uint32_t width = in.byte() % 50, height = in.byte() % 20, extra = in.byte() % 6;
    const uint32_t mask_width = in.byte() % 60, mask_height = in.byte() % 25, mask_extra = in.byte() % 5;
    const int32_t origin_x = int32_t(in.byte() % 120) - 60, origin_y = int32_t(in.byte() % 50) - 25;
    const uint32_t stride = 4 * width + extra, mask_stride = mask_width + mask_extra;
    // Words for alignment; the raster's span in bytes is what the rows need.
    const size_t span = Span(stride, height, 4 * size_t(width));
    std::vector<uint32_t> words((span + 3) / 4);
    Fill(in, reinterpret_cast<uint8_t *>(words.data()), span);
    std::vector<uint8_t> mask_bytes(Span(mask_stride, mask_height, mask_width));
    Fill(in, mask_bytes.data(), mask_bytes.size());
    const std::vector<uint32_t> before = words;
    QKGfxRaster raster = {kQKGfxRasterFormatOpaque, width, height, stride, words.empty() ? nullptr : words.data()};
    QKGfxRaster mask = {kQKGfxRasterFormatAlpha, mask_width, mask_height, mask_stride,
                        mask_bytes.empty() ? nullptr : mask_bytes.data()};
    if (!QKRasterApplyMask(raster, mask, origin_x, origin_y)) {
        // Refused only for a raster it cannot walk; nothing changed then.
        CHECK(stride % 4 != 0 || raster.pixels == nullptr);
        CHECK(words == before);
    } else {
        CHECK(raster.format == kQKGfxRasterFormatPremultiplied);
        const uint8_t *row = reinterpret_cast<const uint8_t *>(words.data());
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++) {
                uint32_t p;
                memcpy(&p, row + size_t(y) * stride + 4 * size_t(x), 4);
                int64_t mx = int64_t(x) - origin_x, my = int64_t(y) - origin_y;
                if (mx < 0 || my < 0 || mx >= mask_width || my >= mask_height) {
                    CHECK(p == 0);
                    continue;
                }
                uint32_t a = mask_bytes[size_t(my) * mask_stride + size_t(mx)];
                CHECK(p >> 24 == a && ((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a);
            }
    }
    // A rectangle cleared: inside 0, the rest as it was.
    const QKGfxIntegerRectangle rect = {int32_t(in.byte() % 80) - 20, int32_t(in.byte() % 40) - 10,
                                        int32_t(in.byte() % 90) - 5, int32_t(in.byte() % 45) - 5};
    const std::vector<uint32_t> masked = words;
    QKRasterClearRect(raster, rect);
    const uint8_t *now = reinterpret_cast<const uint8_t *>(words.data());
    const uint8_t *was = reinterpret_cast<const uint8_t *>(masked.data());
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            size_t at = size_t(y) * stride + 4 * size_t(x);
            bool inside = int64_t(x) >= rect.x && int64_t(x) < int64_t(rect.x) + rect.width && int64_t(y) >= rect.y &&
                          int64_t(y) < int64_t(rect.y) + rect.height;
            uint32_t p, q;
            memcpy(&p, now + at, 4);
            memcpy(&q, was + at, 4);
            CHECK(inside ? p == 0 : p == q);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    while (in.more()) {
        switch (in.byte() % 3) {
        case 0:
            Metafile(in);
            break;
        case 1:
            Collect(in);
            break;
        default:
            Mask(in);
            break;
        }
    }
    return 0;
}
