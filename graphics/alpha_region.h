// Rectangles collected in the region-data layout that the Windows region builder takes, and
// the runs of visible pixels of a 32-bit bitmap collected so. The collector keeps a buffer
// of one 32-byte header and 16-byte rectangles:
//
//   offset  size  field
//        0     4  header size (32)
//        4     4  kind (1: rectangles)
//        8     4  rectangle count
//       12     4  bytes of rectangles (count × 16)
//       16    16  bounds: left, top, right, bottom (signed 32-bit each)
//       32  16×n  rectangles: left, top, right, bottom
//
// It starts with room for 100 rectangles and grows by 100. Every 2,000 rectangles the batch
// goes to the flush callback, which makes a region of it and unites it with the region so
// far; collection then starts again with empty bounds. Plain data: no system calls.
#pragma once

#include <cstddef>
#include <cstdint>

struct QKRegionDataRect {
    int32_t left, top, right, bottom;
};

struct QKRegionDataHeader {
    uint32_t size;
    uint32_t kind;
    uint32_t count;
    uint32_t rect_bytes;
    QKRegionDataRect bounds;
};
static_assert(sizeof(QKRegionDataHeader) == 32, "region-data header is 32 bytes");
static_assert(sizeof(QKRegionDataRect) == 16, "region-data rectangle is 16 bytes");

constexpr uint32_t kQKRegionDataFirstCapacity = 100;
constexpr uint32_t kQKRegionDataGrowth = 100;
constexpr uint32_t kQKRegionDataBatch = 2000;

// The batch: header + count rectangles, 32 + 16 × count bytes. False stops the collection.
typedef bool (*QKRegionDataFlush)(void *context, const QKRegionDataHeader *data, size_t bytes);

class QKRegionDataCollector {
public:
    QKRegionDataCollector(QKRegionDataFlush flush, void *context) : m_flush(flush), m_context(context) {}
    ~QKRegionDataCollector();
    QKRegionDataCollector(const QKRegionDataCollector &) = delete;
    QKRegionDataCollector &operator=(const QKRegionDataCollector &) = delete;

    // Adds the rectangle (right > left and bottom > top; others are skipped), flushing a
    // full batch. False when the buffer cannot grow or a flush fails.
    bool add(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Flushes what is left, also an empty batch, so that the callback always sees the end.
    bool finish();

private:
    bool reserve();
    bool flush();

    QKRegionDataFlush m_flush;
    void *m_context;
    QKRegionDataHeader *m_data = nullptr;
    uint32_t m_capacity = 0;
};

// Every run of pixels whose alpha byte is not 0 becomes a rectangle of height 1, row by row;
// rows start stride bytes apart (at least width × 4). Ends with finish(). False when the
// collection fails or the stride is too small.
bool QKRegionDataCollectAlphaRuns(const uint32_t *pixels, uint32_t width, uint32_t height, uint32_t stride,
                                  QKRegionDataCollector &x_collector);
