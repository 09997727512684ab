// The cell rasteriser. Every segment of an outline is walked on the 1/128-pixel grid; each
// piece of it inside one pixel cell adds (fx0 + fx1) x dy to the cell's area and dy to its
// cover (dy downward positive, fx the piece's x fractions at its ends). Cells are appended
// without lookup, sorted once, and summed along each row: a column's value is
// (C x 256 - A) >> 7, with C the covers accumulated from the left and A its own areas, so a
// fully covered pixel is 256.
#include "graphics/legacy/scan_converter.h"

#include "util/process_buffer.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kInitialCells = 8192;
constexpr uint32_t kCellLimit = 0x800000;
constexpr int32_t kOne = 128;
// Positions in 1/128 pixel stay where columns and rows fit a cell's 16 bits, with column
// and row 32767 left to the sentinel.
constexpr int64_t kLowest = -32768 * 128, kHighest = 32767 * 128 - 1;

struct CellBuffer {
    QKRasterCell *cells;
    uint32_t count, capacity;
};

CellBuffer *MakeBuffer() {
    CellBuffer *b = static_cast<CellBuffer *>(std::malloc(sizeof(CellBuffer)));
    if (b == nullptr)
        return nullptr;
    b->cells = static_cast<QKRasterCell *>(std::malloc(kInitialCells * sizeof(QKRasterCell)));
    if (b->cells == nullptr) {
        std::free(b);
        return nullptr;
    }
    b->count = 0, b->capacity = kInitialCells;
    return b;
}

void FreeBuffer(CellBuffer *b) {
    std::free(b->cells);
    std::free(b);
}

QKProcessBuffer<CellBuffer> &Buffer() {
    static QKProcessBuffer<CellBuffer> s_holder(MakeBuffer, FreeBuffer);
    return s_holder;
}

// One rasterisation's walk: the current cell's sums in 32 bits, stored as 16-bit records.
struct Walker {
    CellBuffer *buffer;
    // Rows outside top..bottom and columns from right on never reach the combiner: their
    // cells are not kept.
    int32_t top, bottom, right;
    int32_t ex = 0, ey = 0;
    int32_t area = 0, cover = 0;
    bool failed = false;

    // Room for n more records, growing by doubling within the limit.
    bool reserve(uint64_t n) {
        if (buffer->count + n <= buffer->capacity)
            return true;
        uint64_t old = buffer->capacity, capacity = old;
        while (capacity <= old + n)
            capacity *= 2;
        if (capacity > kCellLimit)
            capacity = kCellLimit;
        if (capacity < buffer->count + n)
            return false;
        void *grown = std::realloc(buffer->cells, size_t(capacity) * sizeof(QKRasterCell));
        if (grown == nullptr)
            return false;
        buffer->cells = static_cast<QKRasterCell *>(grown);
        buffer->capacity = uint32_t(capacity);
        return true;
    }

    void store() {
        if ((area != 0 || cover != 0) && ey >= top && ey < bottom && ex < right)
            buffer->cells[buffer->count++] = {uint16_t(ex + 32768), uint16_t(ey + 32768), int16_t(area),
                                              int16_t(cover)};
        area = cover = 0;
    }
    void cell(int32_t x, int32_t y) {
        if (x != ex || y != ey) {
            store();
            ex = x, ey = y;
        }
    }
    // One piece within the current cell. A piece adds at most 255 x 128 to the area and 128
    // to the cover, so storing first whenever the sum could leave 16 bits keeps every record
    // exact (a cell may have several records; they are summed later).
    void add(int32_t a, int32_t c) {
        int32_t next_area = area + a, next_cover = cover + c;
        if (next_area > 32767 || next_area < -32768 || next_cover > 32767 || next_cover < -32768)
            store();
        area += a, cover += c;
    }

    void scanline(int32_t row, int64_t x1, int32_t y1, int64_t x2, int32_t y2);
    void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
};

// Floor division of p by a positive d: quotient and the remainder in [0, d).
void FloorDivide(int64_t p, int64_t d, int64_t &q, int64_t &r) {
    q = p / d, r = p % d;
    if (r < 0)
        q--, r += d;
}

// The part of a segment inside one row: y1 and y2 are fractions of the row (0-128).
void Walker::scanline(int32_t row, int64_t x1, int32_t y1, int64_t x2, int32_t y2) {
    int32_t ex1 = int32_t(x1 >> 7), ex2 = int32_t(x2 >> 7);
    int32_t fx1 = int32_t(x1 & 127), fx2 = int32_t(x2 & 127);
    if (y1 == y2) {
        cell(ex2, row);
        return;
    }
    if (ex1 == ex2) {
        add((fx1 + fx2) * (y2 - y1), y2 - y1);
        return;
    }
    int64_t dx = x2 - x1, p;
    int32_t first, incr;
    if (dx < 0) {
        p = int64_t(fx1) * (y2 - y1), first = 0, incr = -1, dx = -dx;
    } else {
        p = int64_t(kOne - fx1) * (y2 - y1), first = kOne, incr = 1;
    }
    int64_t delta, mod;
    FloorDivide(p, dx, delta, mod);
    add(int32_t((fx1 + first) * delta), int32_t(delta));
    ex1 += incr;
    cell(ex1, row);
    y1 += int32_t(delta);
    if (ex1 != ex2) {
        int64_t lift, rem;
        FloorDivide(int64_t(kOne) * (y2 - y1 + delta), dx, lift, rem);
        mod -= dx;
        while (ex1 != ex2) {
            delta = lift;
            mod += rem;
            if (mod >= 0)
                mod -= dx, delta++;
            add(int32_t(kOne * delta), int32_t(delta));
            y1 += int32_t(delta);
            ex1 += incr;
            cell(ex1, row);
        }
    }
    delta = y2 - y1;
    add(int32_t((fx2 + kOne - first) * delta), int32_t(delta));
}

// A segment in 1/128 pixel, split at every row boundary: the x where it crosses boundary y is
// x1 + floor(|y - y1| x dx / |dy|), the exact stepping of quotient and remainder, computed
// per row so that the rows outside the clip are passed over without a walk.
void Walker::line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    int32_t ey1 = int32_t(y1 >> 7), ey2 = int32_t(y2 >> 7);
    if (y1 == y2) {
        // Horizontal: no cover, no area; only the cell changes.
        cell(int32_t(x2 >> 7), ey2);
        return;
    }
    bool down = y2 > y1;
    int64_t dx = x2 - x1, dy = down ? y2 - y1 : y1 - y2;
    // The rows the clip can see, in walking order.
    int32_t first = down ? std::max(ey1, top) : std::min(ey1, bottom - 1);
    int32_t last = down ? std::min(ey2, bottom - 1) : std::max(ey2, top);
    if (down ? first > last : first < last) {
        cell(int32_t(x2 >> 7), ey2);
        return;
    }
    int64_t span_x = (x1 >> 7) - (x2 >> 7);
    uint64_t rows = uint64_t(down ? int64_t(last) - first : int64_t(first) - last) + 1;
    if (!reserve(2 * uint64_t(span_x < 0 ? -span_x : span_x) + 3 * rows + 3)) {
        failed = true;
        return;
    }
    auto x_at = [&](int64_t y) {
        int64_t q, r;
        FloorDivide((y > y1 ? y - y1 : y1 - y) * dx, dy, q, r);
        return x1 + q;
    };
    for (int32_t row = first;; row += down ? 1 : -1) {
        int64_t top_y = int64_t(row) * kOne, bottom_y = top_y + kOne;
        // The piece of the segment inside this row, from where it enters to where it leaves.
        int64_t ya = down ? std::max(y1, top_y) : std::min(y1, bottom_y);
        int64_t yb = down ? std::min(y2, bottom_y) : std::max(y2, top_y);
        int64_t xa = ya == y1 ? x1 : x_at(ya), xb = yb == y2 ? x2 : x_at(yb);
        cell(int32_t(xa >> 7), row);
        scanline(row, xa, int32_t(ya - top_y), xb, int32_t(yb - top_y));
        if (row == last)
            break;
    }
    if (last != ey2)
        cell(int32_t(x2 >> 7), ey2);
}

int64_t Grid(int32_t v) {
    int64_t g = (int64_t(v) + 1) >> 1;
    return g < kLowest ? kLowest : g > kHighest ? kHighest : g;
}

uint32_t Key(const QKRasterCell &c) {
    return uint32_t(c.row) << 16 | c.column;
}

void InsertionSort(QKRasterCell *cells, uint32_t count) {
    for (uint32_t i = 1; i < count; i++) {
        QKRasterCell c = cells[i];
        uint32_t k = Key(c), j = i;
        for (; j > 0 && Key(cells[j - 1]) > k; j--)
            cells[j] = cells[j - 1];
        cells[j] = c;
    }
}

uint8_t Coverage(int64_t value, bool even_odd) {
    int64_t v = value < 0 ? -value : value;
    if (!even_odd)
        return v >= 256 ? 255 : uint8_t(v);
    v &= 511;
    if (v > 256)
        v = 512 - v;
    return v == 256 ? 255 : uint8_t(v);
}

// Drives the combiner over the sorted cells (ended by the sentinel). Per row: the covers of
// cells left of the clip accumulate; each column with cells inside gets its own value when
// its area is not 0; the gap after it, up to the next cell or the clip's right edge, takes
// the accumulated cover alone.
void Sweep(QKSpanCombiner *combiner, const QKRectangle &clip, const QKRasterCell *cells, bool even_odd,
           uint8_t *row_bytes) {
    int32_t left = clip.x, right = int32_t(clip.x) + clip.width;
    int32_t top = clip.y, bottom = int32_t(clip.y) + clip.height;
    auto column_of = [](const QKRasterCell *c) { return int32_t(c->column) - 32768; };
    combiner->begin(combiner, top);
    int32_t previous = top;
    const QKRasterCell *c = cells;
    while (c->row != 0xFFFF || c->column != 0xFFFF) {
        uint16_t key = c->row;
        int32_t row = int32_t(key) - 32768;
        if (row >= bottom)
            break;
        if (row < top) {
            while (c->row == key)
                c++;
            continue;
        }
        int64_t C = 0;
        bool had_left = false;
        for (; c->row == key && column_of(c) < left; c++)
            C += c->cover, had_left = true;
        bool more = c->row == key && column_of(c) < right;
        int32_t start = had_left || !more ? left : column_of(c);
        if (!had_left && !more) {
            while (c->row == key)
                c++;
            continue;
        }
        combiner->advance(combiner, row - previous);
        previous = row;
        auto gap = [&](int32_t from, int32_t to, uint8_t byte) {
            if (row_bytes == nullptr)
                combiner->blend_run(combiner, from, to, byte);
            else if (to > from)
                std::memset(row_bytes + (from - left), byte, size_t(to - from));
        };
        if (start < right && (!more || column_of(c) > start))
            gap(start, more ? column_of(c) : right, Coverage(C * 256 >> 7, even_odd));
        while (c->row == key && column_of(c) < right) {
            int32_t column = column_of(c);
            int64_t A = 0;
            for (; c->row == key && column_of(c) == column; c++)
                A += c->area, C += c->cover;
            int32_t from = column;
            if (A != 0) {
                uint8_t byte = Coverage((C * 256 - A) >> 7, even_odd);
                if (row_bytes != nullptr)
                    row_bytes[column - left] = byte;
                else if (byte != 0)
                    combiner->blend_run(combiner, column, column + 1, byte);
                from = column + 1;
            }
            int32_t next = c->row == key && column_of(c) < right ? column_of(c) : right;
            gap(from, next, Coverage(C * 256 >> 7, even_odd));
        }
        while (c->row == key)
            c++;
        if (row_bytes != nullptr && start < right)
            combiner->blend_span(combiner, start, right, row_bytes + (start - left));
    }
    combiner->end(combiner);
}

} // namespace

void QKPathOutlineFree(QKPathOutline &outline) {
    std::free(outline.counts);
    std::free(outline.points);
    outline = {0, nullptr, nullptr};
}

uint32_t QKRasterCellBufferCapacity() {
    CellBuffer *b = Buffer().peek();
    return b == nullptr ? 0 : b->capacity;
}

// Quicksort with the middle element moved to the front and a median of three among the
// first, second and last; the larger part waits on an explicit stack, so its depth stays
// logarithmic. Short ranges are finished by insertion sort.
void QKRasterCellsSort(QKRasterCell *cells, uint32_t count) {
    struct Range {
        uint32_t lo, hi; // hi exclusive
    } stack[64];
    uint32_t depth = 0;
    uint32_t lo = 0, hi = count;
    for (;;) {
        while (hi - lo >= 10) {
            uint32_t mid = lo + (hi - lo) / 2;
            std::swap(cells[lo], cells[mid]);
            QKRasterCell *a = &cells[lo], *b = &cells[lo + 1], *z = &cells[hi - 1];
            // Order b <= a <= z, so that a is the median and b and z bound the scans.
            if (Key(*b) > Key(*z))
                std::swap(*b, *z);
            if (Key(*a) > Key(*z))
                std::swap(*a, *z);
            if (Key(*b) > Key(*a))
                std::swap(*a, *b);
            uint32_t pivot = Key(*a);
            uint32_t i = lo + 1, j = hi - 1;
            for (;;) {
                do
                    i++;
                while (Key(cells[i]) < pivot);
                do
                    j--;
                while (Key(cells[j]) > pivot);
                if (i > j)
                    break;
                std::swap(cells[i], cells[j]);
            }
            std::swap(cells[lo], cells[j]);
            // [lo, j) and [j + 1, hi): keep the larger for later.
            if (j - lo > hi - (j + 1)) {
                stack[depth++] = {lo, j};
                lo = j + 1;
            } else {
                stack[depth++] = {j + 1, hi};
                hi = j;
            }
        }
        InsertionSort(cells + lo, hi - lo);
        if (depth == 0)
            return;
        depth--;
        lo = stack[depth].lo, hi = stack[depth].hi;
    }
}

void QKPathRasterise(QKSpanCombiner *combiner, const QKRectangle &clip, const QKPathOutline &outline, bool even_odd) {
    QKProcessBuffer<CellBuffer> &holder = Buffer();
    CellBuffer *buffer = holder.get();
    if (buffer == nullptr || combiner == nullptr)
        return;
    buffer->count = 0;
    Walker w{buffer, clip.y, int32_t(clip.y) + clip.height, int32_t(clip.x) + clip.width};
    bool started = false;
    const QKPathPoint *p = outline.points;
    for (uint32_t k = 0; k < outline.contour_count && !w.failed; k++) {
        int32_t n = outline.counts[k];
        for (int32_t i = 0; i + 1 < n && !w.failed; i++) {
            int64_t x1 = Grid(p[i].x), y1 = Grid(p[i].y), x2 = Grid(p[i + 1].x), y2 = Grid(p[i + 1].y);
            if (!started)
                w.ex = int32_t(x1 >> 7), w.ey = int32_t(y1 >> 7), started = true;
            w.line(x1, y1, x2, y2);
        }
        p += n > 0 ? n : 0;
    }
    uint8_t *row_bytes = nullptr;
    if (!w.failed && w.reserve(2)) {
        w.store();
        buffer->cells[buffer->count++] = {0xFFFF, 0xFFFF, 0, 0};
        QKRasterCellsSort(buffer->cells, buffer->count);
        bool spans = combiner->blend_span != nullptr;
        if (spans && clip.width != 0)
            row_bytes = static_cast<uint8_t *>(std::malloc(clip.width));
        if (!spans || clip.width == 0 || row_bytes != nullptr)
            Sweep(combiner, clip, buffer->cells, even_odd, spans && clip.width != 0 ? row_bytes : nullptr);
    }
    std::free(row_bytes);
    if (buffer->capacity > kInitialCells) {
        void *shrunk = std::realloc(buffer->cells, kInitialCells * sizeof(QKRasterCell));
        if (shrunk != nullptr)
            buffer->cells = static_cast<QKRasterCell *>(shrunk), buffer->capacity = kInitialCells;
    }
    buffer->count = 0;
}
