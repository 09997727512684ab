// Palettes and the mapping of bitmaps onto them.
//
// The median cut works on a histogram of 8-byte entries {red, green, blue, 0, pixel count},
// sorted as 32-bit words (red lowest) and merged. A box is a run of histogram entries; boxes
// wait in a queue by priority (pixel share times volume) and the first is split at its
// widest channel until there are enough. Error diffusion scans rows in serpentine order and
// spreads 7/16, 3/16, 5/16 and 1/16 of each error, every share rounded as (e * w + 8) / 16.
#include "images/palette.h"

#include "runtime/display.h"
#include "util/process_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The stride counts bytes, so the row offset is added to a byte pointer before the cast back to
// pixels.
const uint32_t *Row(const QKImageBitmap *bitmap, uint32_t y) {
    return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) +
                                              size_t(bitmap->stride) * y);
}

// Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and a later shift
// right by 8 gives back exactly the same byte. The distance code relies on that. Arguments must
// lie in 0..255.
void SetEntry(QKColor &r_color, uint32_t red, uint32_t green, uint32_t blue) {
    r_color.pixel = 0xff000000u | red << 16 | green << 8 | blue;
    r_color.red = uint16_t(red * 257);
    r_color.green = uint16_t(green * 257);
    r_color.blue = uint16_t(blue * 257);
    r_color.flags = 0;
}

// Entry a * 256 + b holds (a - b)^2.
uint32_t *MakeSquares() {
    uint32_t *table = nullptr;
    if (!QKMemoryNewArray(65536, sizeof(uint32_t), table))
        return nullptr;
    for (int32_t a = 0; a < 256; a++)
        for (int32_t b = 0; b < 256; b++)
            table[a * 256 + b] = uint32_t((a - b) * (a - b));
    return table;
}
void FreeSquares(uint32_t *table) { QKMemoryDeleteArray(table); }

// One table shared by all calls in the process. It is null when it could not be allocated, and the
// callers differ: QKPaletteFindNearest computes the distances itself, QKImageBitmapMapToPalette
// fails.
const uint32_t *Squares() {
    static QKProcessBuffer<uint32_t> s_holder(MakeSquares, FreeSquares);
    return s_holder.get();
}

// An array of count elements of the size, or false as an exhausted heap when the byte count
// does not fit a size_t.
template <typename T> bool NewCheckedArray(uint64_t count, T *&r_array) {
    // The count arrives in 64 bits so that the callers' products are checked here before being
    // narrowed to size_t.
    if (count > SIZE_MAX / sizeof(T))
        return QKErrorThrow(kQKErrorOutOfMemory);
    return QKMemoryNewArray(size_t(count), sizeof(T), r_array);
}

// The caller's array, or a new one of count entries when the holder is empty.
bool EnsurePalette(QKColor *&x_palette, uint32_t count) {
    return x_palette != nullptr || NewCheckedArray(count, x_palette);
}

// The squared distance is summed one channel at a time, and an entry is dropped as soon as its
// partial sum reaches the best so far. Since equality also drops it, the lowest index wins a tie.
// The three channels must be 0..255, as they select rows of the table. A count of 0 returns 0.
uint32_t NearestRGB(const uint32_t *squares, uint32_t red, uint32_t green, uint32_t blue, const QKColor *palette,
                    uint32_t count) {
    const uint32_t *dr = squares + red * 256, *dg = squares + green * 256, *db = squares + blue * 256;
    uint32_t best = 0, best_distance = UINT32_MAX;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t d = dr[palette[i].red >> 8];
        if (d >= best_distance)
            continue;
        d += dg[palette[i].green >> 8];
        if (d >= best_distance)
            continue;
        d += db[palette[i].blue >> 8];
        if (d >= best_distance)
            continue;
        best = i;
        best_distance = d;
        if (d == 0)
            break;
    }
    return best;
}

// ---------------------------------------------------------------------------------------
// Error diffusion. Two rows of terms, each term[x * channels + c], the current and the next.

struct ErrorRows {
    int32_t *current = nullptr, *next = nullptr;
    uint32_t width = 0, channels = 0;
    // Both rows share one zeroed block, so there is a single allocation to check and to free. On
    // failure the pointers stay null and there is nothing to free.
    bool make(uint32_t row_width, uint32_t channel_count) {
        width = row_width;
        channels = channel_count;
        int32_t *block = nullptr;
        if (!NewCheckedArray(uint64_t(width) * channels * 2, block))
            return false;
        memset(block, 0, sizeof(int32_t) * width * channels * 2);
        current = block;
        next = block + size_t(width) * channels;
        return true;
    }
    // The rows trade places on every advance, so the lower of the two pointers is the start of the
    // block.
    void free() { QKMemoryDeleteArray(std::min(current, next)); }
    // Called once after each scanned row: the errors gathered for the row below become current,
    // and the used row is zeroed to gather for the one after it.
    void advance() {
        std::swap(current, next);
        memset(next, 0, sizeof(int32_t) * width * channels);
    }
    // The error e of channel c at column x (scanning in direction step) spread to the
    // neighbours; the row below only when there is one.
    void spread(uint32_t x, int32_t step, uint32_t c, int32_t e, bool below) {
        // Signed 64-bit columns let the neighbour of column 0 come out as -1 and be rejected.
        // Shares that would fall outside the row are dropped, not moved to another neighbour.
        int64_t ahead = int64_t(x) + step, behind = int64_t(x) - step;
        bool has_ahead = ahead >= 0 && ahead < int64_t(width), has_behind = behind >= 0 && behind < int64_t(width);
        // Division truncates toward zero, so signs round differently: an error of 10 sends 78 / 16
        // = 4 ahead, while -10 sends -62 / 16 = -3.
        if (has_ahead)
            current[size_t(ahead) * channels + c] += (e * 7 + 8) / 16;
        if (!below)
            return;
        if (has_behind)
            next[size_t(behind) * channels + c] += (e * 3 + 8) / 16;
        next[size_t(x) * channels + c] += (e * 5 + 8) / 16;
        if (has_ahead)
            next[size_t(ahead) * channels + c] += (e * 1 + 8) / 16;
    }
};

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// ---------------------------------------------------------------------------------------
// Median cut.

struct HistogramEntry {
    uint8_t channel[4]; // red, green, blue, 0
    uint32_t count;
    // Blue is the most significant part, so sorting by this value orders colours by blue, then
    // green, then red.
    uint32_t word() const {
        return uint32_t(channel[0]) | uint32_t(channel[1]) << 8 | uint32_t(channel[2]) << 16;
    }
};
static_assert(sizeof(HistogramEntry) == 8, "histogram entries are 8 bytes");

// A run of the shared histogram array with its measurements. Boxes waiting or final cover disjoint
// runs, which lets a split reorder its own run without disturbing the others.
struct Box {
    uint32_t first, last; // inclusive
    uint64_t count;
    uint32_t minimum[3], maximum[3];
    uint32_t widest, extent;
    uint64_t volume;
};

// Fills in everything but first and last, which the caller sets; the run must hold at least one
// entry. Volume is the product of extent + 1 over the channels, from 1 for a single colour to
// 2^24. When extents tie, the earlier channel is the widest.
void MeasureBox(const HistogramEntry *entries, Box &x_box) {
    x_box.count = 0;
    for (uint32_t c = 0; c < 3; c++) {
        x_box.minimum[c] = 255;
        x_box.maximum[c] = 0;
    }
    for (uint32_t i = x_box.first; i <= x_box.last; i++) {
        x_box.count += entries[i].count;
        for (uint32_t c = 0; c < 3; c++) {
            x_box.minimum[c] = std::min<uint32_t>(x_box.minimum[c], entries[i].channel[c]);
            x_box.maximum[c] = std::max<uint32_t>(x_box.maximum[c], entries[i].channel[c]);
        }
    }
    x_box.widest = 0;
    x_box.extent = 0;
    x_box.volume = 1;
    for (uint32_t c = 0; c < 3; c++) {
        uint32_t extent = x_box.maximum[c] - x_box.minimum[c];
        if (extent > x_box.extent) {
            x_box.extent = extent;
            x_box.widest = c;
        }
        x_box.volume *= extent + 1;
    }
}

// Whether a is to be taken before b: each pixel count is scaled to 0..255 against the larger
// of the two and weighted by the volume; both products fit 32 bits.
bool HigherPriority(const Box &a, const Box &b) {
    uint64_t m = std::max(a.count, b.count);
    uint32_t pa = uint32_t((a.count * 255 / m) * a.volume / 256);
    uint32_t pb = uint32_t((b.count * 255 / m) * b.volume / 256);
    return pa > pb;
}

struct MedianCut {
    HistogramEntry *entries;
    Box *boxes;      // every box made, by index
    uint32_t *queue; // indexes into boxes, highest priority first
    uint32_t *done;  // indexes of final boxes in the order they became final
    uint32_t box_count = 0, queued = 0, done_count = 0;

    // Stores the box and files its index. Histogram colours are distinct, so a volume of 1 means a
    // single entry that cannot be split: it goes to the final list and never enters the queue.
    void place(const Box &box) {
        uint32_t index = box_count++;
        boxes[index] = box;
        if (box.volume == 1) {
            done[done_count++] = index;
            return;
        }
        // Before the first box whose priority is not higher: the newer first among equals.
        uint32_t at = 0;
        while (at < queued && HigherPriority(boxes[queue[at]], box))
            at++;
        memmove(queue + at + 1, queue + at, sizeof(uint32_t) * (queued - at));
        queue[at] = index;
        queued++;
    }

    // Divides a box in two at a threshold on its widest channel. It must come from the queue: a
    // volume above 1 ensures two different values on that channel, without which the upper half
    // would be empty.
    void split(const Box &box) {
        uint32_t c = box.widest;
        HistogramEntry *begin = entries + box.first, *end = entries + box.last + 1;
        std::sort(begin, end, [c](const HistogramEntry &a, const HistogramEntry &b) {
            return a.channel[c] < b.channel[c];
        });
        // Weighted median: entries are stepped over by pixel count, so a frequent colour weighs
        // more. With counts 1, 1 and 4 the rank is 2 and the third entry is the median.
        uint64_t rank = (box.count - 1) / 2, seen = 0;
        const HistogramEntry *median = begin;
        while (seen + median->count <= rank) {
            seen += median->count;
            median++;
        }
        uint32_t v = median->channel[c], low = box.minimum[c], high = box.maximum[c];
        // The cut lies midway between the median and the farther end of the range. For low 10,
        // median 40 and high 200 it is 120. It is at least low and below high, so both halves get
        // an entry and the scan below stops inside the box.
        uint32_t threshold = high - v < v - low ? (v + low) / 2 : (v + high) / 2;
        // Sorted along the channel, the entries not above the threshold come first.
        uint32_t cut = box.first;
        while (entries[cut].channel[c] <= threshold)
            cut++;
        Box lower = {}, upper = {};
        lower.first = box.first;
        lower.last = cut - 1;
        upper.first = cut;
        upper.last = box.last;
        MeasureBox(entries, lower);
        MeasureBox(entries, upper);
        place(lower);
        place(upper);
    }
};

// The sorted, merged histogram of the colours of pixels whose alpha is not 0.
bool MakeHistogram(const QKImageBitmap *bitmap, HistogramEntry *&r_entries, uint32_t &r_count) {
    HistogramEntry *entries = nullptr;
    if (!NewCheckedArray(uint64_t(bitmap->width) * bitmap->height, entries))
        return false;
    uint32_t n = 0;
    for (uint32_t y = 0; y < bitmap->height; y++) {
        const uint32_t *row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; x++) {
            uint32_t p = row[x];
            if ((p >> 24) == 0)
                continue;
            entries[n++] = {{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 0}, 1};
        }
    }
    std::sort(entries, entries + n,
              [](const HistogramEntry &a, const HistogramEntry &b) { return a.word() < b.word(); });
    // The write position never passes the read position, so entries still to be read are not
    // overwritten.
    uint32_t merged = 0;
    for (uint32_t i = 0; i < n; i++) {
        if (merged != 0 && entries[merged - 1].word() == entries[i].word())
            entries[merged - 1].count++;
        else
            entries[merged++] = entries[i];
    }
    r_entries = entries;
    r_count = merged;
    return true;
}

// Average weighted by pixel count; adding half the count before dividing rounds to the nearest
// value.
void BoxMean(const HistogramEntry *entries, const Box &box, QKColor &r_color) {
    uint64_t sums[3] = {0, 0, 0};
    for (uint32_t i = box.first; i <= box.last; i++)
        for (uint32_t c = 0; c < 3; c++)
            sums[c] += uint64_t(entries[i].count) * entries[i].channel[c];
    uint32_t mean[3];
    for (uint32_t c = 0; c < 3; c++)
        mean[c] = uint32_t((sums[c] + box.count / 2) / box.count);
    SetEntry(r_color, mean[0], mean[1], mean[2]);
}

// At most k boxes over the n distinct colours, their means into the palette, last-finalised
// first.
bool CutBoxes(HistogramEntry *entries, uint32_t n, uint32_t k, QKColor *palette) {
    // Each split keeps its box and adds two.
    uint32_t capacity = 2 * std::min(k, n) + 1;
    // The queue and the final list hold indexes, so moving a box in either order does not copy its
    // measurements.
    MedianCut cut = {entries, nullptr, nullptr, nullptr};
    void *block = nullptr;
    // One block holds the boxes followed by the two index arrays. The boxes go first because their
    // 64-bit fields need the stricter alignment.
    size_t box_bytes = sizeof(Box) * capacity, index_bytes = sizeof(uint32_t) * capacity;
    if (!QKMemoryAllocate(box_bytes + index_bytes * 2, block))
        return false;
    cut.boxes = static_cast<Box *>(block);
    cut.queue = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(block) + box_bytes);
    cut.done = cut.queue + capacity;
    Box all = {};
    all.first = 0;
    all.last = n - 1;
    MeasureBox(entries, all);
    cut.place(all);
    uint32_t total = 1;
    // A split replaces one box with two, so total counts the boxes both queued and final. The loop
    // ends at k boxes, or earlier if no remaining box can be split.
    while (cut.queued != 0 && total < k) {
        Box box = cut.boxes[cut.queue[0]];
        cut.queued--;
        memmove(cut.queue, cut.queue + 1, sizeof(uint32_t) * cut.queued);
        cut.split(box);
        total++;
    }
    // Boxes still waiting become final in priority order. The palette is then filled backwards, so
    // its first entry comes from the waiting box of lowest priority, if there is one.
    for (uint32_t i = 0; i < cut.queued; i++)
        cut.done[cut.done_count++] = cut.queue[i];
    for (uint32_t i = 0; i < cut.done_count; i++)
        BoxMean(entries, cut.boxes[cut.done[cut.done_count - 1 - i]], palette[i]);
    QKMemoryDeallocate(block);
    return true;
}

} // namespace

// Six levels per channel give 216 entries, so pure red (255, 0, 0) is at 0 * 36 + 5 * 6 + 5 = 35.
// A caller's own array must have room for all of them. The loop counters are signed because each
// passes below 0 to end its loop.
bool QKPaletteCreateWeb(QKColor *&x_palette, uint32_t &r_count) {
    if (!EnsurePalette(x_palette, kQKPaletteWebCount))
        return false;
    uint32_t i = 0;
    for (int32_t red = 255; red >= 0; red -= 51)
        for (int32_t green = 255; green >= 0; green -= 51)
            for (int32_t blue = 255; blue >= 0; blue -= 51)
                SetEntry(x_palette[i++], uint32_t(red), uint32_t(green), uint32_t(blue));
    r_count = kQKPaletteWebCount;
    return true;
}

bool QKPaletteCreateOptimised(const QKImageBitmap *bitmap, uint32_t max_colors, QKColor *&x_palette) {
    if (max_colors == 0)
        return false;
    HistogramEntry *entries = nullptr;
    uint32_t n = 0;
    if (!MakeHistogram(bitmap, entries, n))
        return false;
    // Noted before the array is made, so that a later failure frees only an array allocated here;
    // a caller's array is kept, though already overwritten with black.
    bool owned = x_palette == nullptr;
    if (!EnsurePalette(x_palette, max_colors)) {
        QKMemoryDeleteArray(entries);
        return false;
    }
    for (uint32_t i = 0; i < max_colors; i++)
        SetEntry(x_palette[i], 0, 0, 0);
    bool done = true;
    // With few enough colours the palette is exact, in histogram order, and no cut is needed.
    if (n <= max_colors) {
        for (uint32_t i = 0; i < n; i++)
            SetEntry(x_palette[i], entries[i].channel[0], entries[i].channel[1], entries[i].channel[2]);
    } else {
        done = CutBoxes(entries, n, max_colors, x_palette);
    }
    QKMemoryDeleteArray(entries);
    if (!done && owned) {
        QKMemoryDeleteArray(x_palette);
        x_palette = nullptr;
    }
    return done;
}

// Counts the lines first, to reject too many before allocating, then parses them one by one.
// "red\nblue\n" has length 9, so end is 8 and there are 2 lines. The outputs are set only once
// every line has parsed.
bool QKPaletteParseColorList(QKStringRef text, uint32_t &r_count, QKColor *&r_palette) {
    uint32_t length = QKStringGetLength(text);
    if (length == 0)
        return false;
    // A final line feed ends the last line rather than opening an empty one.
    uint32_t end = length;
    if (QKStringGetCharAtIndex(text, length - 1) == '\n')
        end--;
    uint32_t lines = 1 + QKStringCountCharInRange(text, 0, end, '\n', kQKStringOptionExact);
    if (lines > kQKImageIndexedColorCount)
        return false;
    QKColor *palette = nullptr;
    if (!QKMemoryNewArray(lines, sizeof(QKColor), palette))
        return false;
    uint32_t start = 0;
    for (uint32_t i = 0; i < lines; i++) {
        uint32_t stop = end;
        // The last line has no line feed before end, so it runs up to end.
        if (!QKStringFirstIndexOfCharInRange(text, '\n', start, end - start, kQKStringOptionExact, stop))
            stop = end;
        QKStringRef line = nullptr;
        bool parsed = stop > start && QKStringCopySubstring(text, start, stop - start, line);
        if (parsed) {
            palette[i] = {};
            parsed = QKDisplay::parseColor(line, palette[i], nullptr);
            QKValueRelease(line);
        }
        if (!parsed) {
            QKMemoryDeleteArray(palette);
            return false;
        }
        // Reduces each parsed channel to its high byte, so 0x1234 becomes 0x1212 and the entry
        // matches those of the other palettes. The arguments are evaluated before the entry is
        // overwritten.
        SetEntry(palette[i], palette[i].red >> 8, palette[i].green >> 8, palette[i].blue >> 8);
        start = stop + 1;
    }
    r_count = lines;
    r_palette = palette;
    return true;
}

// Alpha is ignored. Both paths keep the first of equally near entries, so the result does not
// depend on whether the table exists. An empty palette returns 0, which is then not a valid index.
uint32_t QKPaletteFindNearest(uint32_t pixel, const QKColor *palette, uint32_t count) {
    const uint32_t *squares = Squares();
    uint32_t red = (pixel >> 16) & 255, green = (pixel >> 8) & 255, blue = pixel & 255;
    if (squares != nullptr)
        return NearestRGB(squares, red, green, blue, palette, count);
    // Without the table the same distances are computed directly.
    uint32_t best = 0, best_distance = UINT32_MAX;
    for (uint32_t i = 0; i < count && best_distance != 0; i++) {
        int32_t dr = int32_t(red) - (palette[i].red >> 8), dg = int32_t(green) - (palette[i].green >> 8),
                db = int32_t(blue) - (palette[i].blue >> 8);
        uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

bool QKImageBitmapMapToPalette(const QKImageBitmap *bitmap, const QKColor *palette, uint32_t count, bool dither,
                               bool transparency, QKImageIndexedBitmap *&r_indexed) {
    // The indexed bitmap's table holds 256 entries.
    if (count == 0 || count > kQKImageIndexedColorCount)
        return false;
    const uint32_t *squares = Squares();
    if (squares == nullptr)
        return false;
    QKImageIndexedBitmap *indexed = nullptr;
    if (!QKImageIndexedBitmapCreate(bitmap->width, bitmap->height, indexed))
        return false;
    memcpy(indexed->colors, palette, sizeof(QKColor) * count);
    indexed->colors_used = count;
    ErrorRows errors;
    if (dither && !errors.make(bitmap->width, 3)) {
        QKImageIndexedBitmapDestroy(indexed);
        return false;
    }
    bool failed = false;
    // Maps one pixel and, when dithering, passes its error on. It reads errors left by pixels
    // already visited, so the pixels have to be taken in scan order.
    auto map = [&](uint32_t x, uint32_t y, int32_t step) {
        uint32_t p = Row(bitmap, y)[x];
        uint8_t &out = indexed->pixels[size_t(y) * indexed->stride + x];
        // A transparent pixel neither uses the error waiting at its column nor passes any on, so
        // hidden colours do not affect their neighbours.
        if (transparency && (p >> 24) == 0) {
            if (!QKImageIndexedBitmapAddTransparentIndex(indexed))
                failed = true;
            out = uint8_t(indexed->transparent_index);
            return;
        }
        int32_t rgb[3] = {int32_t((p >> 16) & 255), int32_t((p >> 8) & 255), int32_t(p & 255)};
        if (!dither) {
            out = uint8_t(NearestRGB(squares, uint32_t(rgb[0]), uint32_t(rgb[1]), uint32_t(rgb[2]), palette, count));
            return;
        }
        // Clamping before the search keeps the table row in range and also bounds the error passed
        // on to -255..255, so it cannot build up where the palette lacks a close colour.
        for (uint32_t c = 0; c < 3; c++)
            rgb[c] = Clamp255(rgb[c] + errors.current[size_t(x) * 3 + c]);
        // The search covers the caller's entries rather than the indexed bitmap's table, so adding
        // a transparent index does not change which colours match.
        uint32_t index = NearestRGB(squares, uint32_t(rgb[0]), uint32_t(rgb[1]), uint32_t(rgb[2]), palette, count);
        out = uint8_t(index);
        const QKColor &entry = palette[index];
        int32_t chosen[3] = {entry.red >> 8, entry.green >> 8, entry.blue >> 8};
        for (uint32_t c = 0; c < 3; c++)
            errors.spread(x, step, c, rgb[c] - chosen[c], y + 1 < bitmap->height);
    };
    // Even rows run left to right, odd rows right to left.
    for (uint32_t y = 0; y < bitmap->height && !failed; y++) {
        bool forwards = (y & 1) == 0;
        for (uint32_t i = 0; i < bitmap->width; i++)
            map(forwards ? i : bitmap->width - 1 - i, y, forwards ? 1 : -1);
        if (dither)
            errors.advance();
    }
    if (dither)
        errors.free();
    if (failed) {
        QKImageIndexedBitmapDestroy(indexed);
        return false;
    }
    r_indexed = indexed;
    return true;
}

// Works in place on one error channel, in the same serpentine order as the palette mapping. The
// only failure is allocating the error rows, which happens before any pixel is changed.
bool QKImageBitmapDitherAlpha(QKImageBitmap *bitmap) {
    ErrorRows errors;
    if (!errors.make(bitmap->width, 1))
        return false;
    for (uint32_t y = 0; y < bitmap->height; y++) {
        uint32_t *row = const_cast<uint32_t *>(Row(bitmap, y));
        bool forwards = (y & 1) == 0;
        for (uint32_t i = 0; i < bitmap->width; i++) {
            uint32_t x = forwards ? i : bitmap->width - 1 - i;
            // Two neighbouring pixels of alpha 100 show the effect: the first becomes 0 and sends
            // (700 + 8) / 16 = 44 ahead, so the second reaches 144 and becomes 255, passing on an
            // error of -111.
            int32_t e = int32_t(row[x] >> 24) + errors.current[x];
            uint32_t alpha = e > 127 ? 255 : 0;
            row[x] = (row[x] & 0x00ffffffu) | alpha << 24;
            errors.spread(x, forwards ? 1 : -1, 0, e - int32_t(alpha), y + 1 < bitmap->height);
        }
        errors.advance();
    }
    errors.free();
    bitmap->has_alpha = false;
    return true;
}
