/*
 * Turns the visible pixels of a 32-bit bitmap into one-pixel-high rectangles and hands them to a
 * callback in batches. The scan passes each run to add(), which makes room, appends, widens the
 * bounds and flushes at the batch size; finish() sends the remainder. One buffer, allocated on
 * first use and kept between batches, carries header and rectangles through all of this.
 */
#include "graphics/alpha_region.h"

#include "foundation/foundation.h"

namespace {

constexpr int32_t kEmptyLow = INT32_MAX;
constexpr int32_t kEmptyHigh = INT32_MIN;

void ResetBatch(QKRegionDataHeader &x_header) {
    x_header.size = sizeof(QKRegionDataHeader);
    x_header.kind = 1;
    x_header.count = 0;
    x_header.rect_bytes = 0;
    // Bounds that any rectangle replaces; an empty batch reports (0, 0, 0, 0).
    x_header.bounds = {kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh};
}

QKRegionDataRect *Rects(QKRegionDataHeader *data) {
    return reinterpret_cast<QKRegionDataRect *>(data + 1);
}

} // namespace

QKRegionDataCollector::~QKRegionDataCollector() {
    QKMemoryDeallocate(m_data);
}

bool QKRegionDataCollector::reserve() {
    if (m_data != nullptr && m_data->count < m_capacity)
        return true;
    uint32_t capacity = m_data == nullptr ? kQKRegionDataFirstCapacity : m_capacity + kQKRegionDataGrowth;
    size_t bytes = sizeof(QKRegionDataHeader) + size_t(capacity) * sizeof(QKRegionDataRect);
    QKRegionDataHeader *data = nullptr;
    if (!QKMemoryReallocateTyped(m_data, bytes, data))
        return false;
    // Only a first allocation needs a fresh header; a reset on growth would drop the count and
    // bounds gathered so far.
    if (m_data == nullptr)
        ResetBatch(*data);
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool QKRegionDataCollector::add(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right <= left || bottom <= top)
        return true;
    if (!reserve())
        return false;
    // Taken after reserve(), which may move the buffer.
    QKRegionDataHeader &header = *m_data;
    Rects(m_data)[header.count] = {left, top, right, bottom};
    header.count++;
    header.rect_bytes = header.count * uint32_t(sizeof(QKRegionDataRect));
    QKRegionDataRect &bounds = header.bounds;
    if (left < bounds.left)
        bounds.left = left;
    if (top < bounds.top)
        bounds.top = top;
    if (right > bounds.right)
        bounds.right = right;
    if (bottom > bounds.bottom)
        bounds.bottom = bottom;
    return header.count < kQKRegionDataBatch || flush();
}

// Needs an allocated buffer, so callers reserve first. The header is reset even if the callback
// fails, and the capacity stays for the next batch.
bool QKRegionDataCollector::flush() {
    QKRegionDataHeader &header = *m_data;
    if (header.count == 0)
        header.bounds = {0, 0, 0, 0};
    bool done = m_flush(m_context, m_data, sizeof(QKRegionDataHeader) + size_t(header.rect_bytes));
    ResetBatch(header);
    return done;
}

// With nothing added, reserve() creates the header that flush() reads.
bool QKRegionDataCollector::finish() {
    return reserve() && flush();
}

bool QKRegionDataCollectAlphaRuns(const uint32_t *pixels, uint32_t width, uint32_t height, uint32_t stride,
                                  QKRegionDataCollector &x_collector) {
    // Rectangles hold signed 32-bit edges.
    if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX) || uint64_t(stride) < uint64_t(width) * 4)
        return false;
    if (width == 0 || height == 0)
        return x_collector.finish();
    // The alpha byte is a pixel's last in memory; bytes, so that any stride reads safely.
    const uint8_t *row = reinterpret_cast<const uint8_t *>(pixels);
    for (uint32_t y = 0; y < height; y++, row += stride) {
        uint32_t x = 0;
        while (x < width) {
            // Runs are half-open: alphas 0, 5, 9, 0 in row 2 give start 1 and end 3, hence (1, 2,
            // 3, 3).
            while (x < width && row[4 * size_t(x) + 3] == 0)
                x++;
            uint32_t start = x;
            while (x < width && row[4 * size_t(x) + 3] != 0)
                x++;
            // Transparent pixels at the row's end leave x equal to start, so nothing is added.
            if (x > start && !x_collector.add(int32_t(start), int32_t(y), int32_t(x), int32_t(y) + 1))
                return false;
        }
    }
    return x_collector.finish();
}
