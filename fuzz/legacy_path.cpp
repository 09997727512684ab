// The engine path's scan converter over arbitrary bytes: commands (any byte, mostly the
// real ones), points (often on the pixel grid, at times any 32-bit value), a stroke style
// (any cap, join, width and dash list; dashes only up to 8 pixels wide on paths within 1024
// pixels) and a clip. The path is filled by both rules and stroked, each through a combiner
// that checks the calls: begin once, rows in order within the clip, columns within it, end
// once; and the span and run modes paint the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "graphics/legacy/scan_converter.h"

namespace {

struct Reader {
    const uint8_t *p;
    size_t n;
    uint8_t byte() { return n == 0 ? 0 : (n--, *p++); }
    uint32_t word() { return uint32_t(byte()) << 24 | uint32_t(byte()) << 16 | uint32_t(byte()) << 8 | byte(); }
};

struct Canvas {
    QKSpanCombiner slots;
    QKRectangle clip;
    int32_t row = 0;
    int32_t last_end = 0;
    bool began = false, ended = false, any_row = false;
    std::vector<uint8_t> bytes;

    void paint(int32_t first, int32_t end) {
        CHECK(began && !ended && any_row);
        CHECK(first <= end && first >= clip.x && end <= int32_t(clip.x) + clip.width);
        CHECK(first >= last_end);
        last_end = end;
    }
};

Canvas *Self(QKSpanCombiner *s) {
    return reinterpret_cast<Canvas *>(s);
}

void Prepare(Canvas &c, const QKRectangle &clip, bool spans) {
    c.clip = clip;
    c.bytes.assign(size_t(clip.width) * clip.height, 0);
    c.slots.begin = [](QKSpanCombiner *s, int32_t row) {
        CHECK(!Self(s)->began && row == Self(s)->clip.y);
        Self(s)->began = true, Self(s)->row = row;
    };
    c.slots.advance = [](QKSpanCombiner *s, int32_t rows) {
        Canvas *self = Self(s);
        CHECK(self->began && !self->ended);
        CHECK(rows >= (self->any_row ? 1 : 0));
        self->row += rows, self->any_row = true, self->last_end = self->clip.x;
        CHECK(self->row < int32_t(self->clip.y) + self->clip.height);
    };
    c.slots.blend_run = [](QKSpanCombiner *s, int32_t first, int32_t end, uint8_t coverage) {
        Canvas *self = Self(s);
        self->paint(first, end);
        for (int32_t x = first; x < end; x++)
            self->bytes[size_t(self->row - self->clip.y) * self->clip.width + size_t(x - self->clip.x)] = coverage;
    };
    c.slots.blend_span = nullptr;
    if (spans)
        c.slots.blend_span = [](QKSpanCombiner *s, int32_t first, int32_t end, const uint8_t *coverage) {
            Canvas *self = Self(s);
            self->paint(first, end);
            if (end > first)
                std::memcpy(&self->bytes[size_t(self->row - self->clip.y) * self->clip.width +
                                         size_t(first - self->clip.x)],
                            coverage, size_t(end - first));
        };
    c.slots.end = [](QKSpanCombiner *s) {
        CHECK(Self(s)->began && !Self(s)->ended);
        Self(s)->ended = true;
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in{data, size};
    uint32_t command_count = in.byte() % 64, point_count = in.byte() % 96;
    std::vector<uint8_t> commands(command_count);
    for (uint8_t &c : commands) {
        uint8_t b = in.byte();
        c = b & 0x80 ? b : uint8_t(1 + b % 5);
    }
    std::vector<QKPathPoint> points(point_count);
    for (QKPathPoint &p : points) {
        uint8_t kind = in.byte();
        if (kind & 1)
            p = {int32_t(in.word()), int32_t(in.word())};
        else
            p = {(int32_t(in.byte()) - 64) * 64 + in.byte(), (int32_t(in.byte()) - 64) * 64 + in.byte()};
    }
    QKRectangle clip = {int16_t(int8_t(in.byte())), int16_t(int8_t(in.byte())), uint16_t(in.byte() % 96),
                        uint16_t(in.byte() % 96)};
    uint8_t dashes[8];
    QKPathStrokeStyle style;
    style.style = int16_t(in.byte() % 3);
    style.width = uint16_t(in.byte() << 4 | in.byte() >> 4);
    style.cap_flags = uint16_t(in.byte() % 16);
    style.join = uint16_t(in.byte() % 4);
    style.miter_limit = double(in.byte()) / 16;
    style.dash_count = uint16_t(in.byte() % 9);
    for (uint8_t &d : dashes)
        d = in.byte() % 24;
    style.dashes = dashes;
    // Dashing a path of many thousand pixels (or a curve flattened into thousands of pieces)
    // in dashes of a pixel, each capped 8 pixels or more wide, makes millions of cells:
    // legitimate work, but no use to the fuzzer. Such paths are stroked whole.
    // A sub-path without a move starts at the origin, so the origin counts.
    int64_t lo = 0, hi = 0;
    for (const QKPathPoint &p : points)
        lo = std::min<int64_t>({lo, p.x, p.y}), hi = std::max<int64_t>({hi, p.x, p.y});
    if (hi - lo > (int64_t(1024) << 8) || style.width > 8 * 256)
        style.style = 0;
    QKPath *path = QKPathCreate(commands.data(), command_count, points.data(), point_count);
    if (path == nullptr)
        return 0;
    for (int pass = 0; pass < 3; pass++) {
        Canvas spans, runs;
        Prepare(spans, clip, true);
        Prepare(runs, clip, false);
        bool a, b;
        if (pass < 2) {
            a = QKPathFill(path, &spans.slots, clip, pass == 1);
            b = QKPathFill(path, &runs.slots, clip, pass == 1);
            CHECK(a && b);
        } else {
            a = QKPathStroke(path, &spans.slots, clip, style);
            b = QKPathStroke(path, &runs.slots, clip, style);
            CHECK(a == b);
            CHECK(a == ((style.cap_flags & 3) != 0 && style.join <= 2));
        }
        CHECK(spans.ended == a && runs.ended == b);
        CHECK(spans.bytes == runs.bytes);
    }
    path->release();
    return 0;
}
