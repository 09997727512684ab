// The engine path's scan converter: combiner calls, coverage rules, both combiner modes,
// flattening, the cell buffer, and strokes against cairo stroking the same path. Fill
// coverage over many polygons is checked against the exact-area model
// (model/scan_model.py).
#include "graphics/legacy/scan_converter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Records coverage into a clip-sized buffer and every call into a log.
struct Recorder {
    // The callbacks receive a pointer to this member and cast it back to the Recorder, which works
    // only while it sits at offset 0.
    QKSpanCombiner slots;
    QKRectangle clip;
    // The row that put writes to: begin sets it and advance moves it on by a relative count.
    int32_t row = 0;
    // One byte per clip pixel, row after row from the clip's top left corner. Pixels that are
    // never reported keep 0.
    std::vector<uint8_t> bytes;
    std::vector<std::string> log;
    bool began = false, ended = false;
    // Taken inside begin, to show how large the cell buffer is at the moment output starts.
    uint32_t capacity_at_begin = 0;

    Recorder(const QKRectangle &c, bool spans) : clip(c), bytes(size_t(c.width) * c.height, 0) {
        slots.begin = [](QKSpanCombiner *s, int32_t r) {
            Recorder *self = reinterpret_cast<Recorder *>(s);
            EXPECT_FALSE(self->began);
            self->began = true, self->row = r;
            self->capacity_at_begin = QKRasterCellBufferCapacity();
            self->log.push_back("begin " + std::to_string(r));
        };
        slots.advance = [](QKSpanCombiner *s, int32_t n) {
            Recorder *self = reinterpret_cast<Recorder *>(s);
            // While the log holds nothing but begin, an advance of 0 is allowed, since the shape
            // may start on the first row. Later ones must move down by at least one, so a row is
            // not visited twice.
            EXPECT_GE(n, self->log.size() == 1 ? 0 : 1) << "rows come in order";
            self->row += n;
            self->log.push_back("advance " + std::to_string(n));
        };
        slots.blend_run = [](QKSpanCombiner *s, int32_t first, int32_t end, uint8_t coverage) {
            Recorder *self = reinterpret_cast<Recorder *>(s);
            // Runs with coverage 0 are logged as well, because the converter reports the uncovered
            // rest of a row too. The end column is exclusive.
            self->log.push_back("run " + std::to_string(first) + " " + std::to_string(end) + " " +
                                std::to_string(coverage));
            for (int32_t x = first; x < end; x++)
                self->put(x, coverage);
        };
        // Leaving this slot null selects the mode in which coverage arrives as runs of one value.
        slots.blend_span = nullptr;
        if (spans)
            slots.blend_span = [](QKSpanCombiner *s, int32_t first, int32_t end, const uint8_t *coverage) {
                Recorder *self = reinterpret_cast<Recorder *>(s);
                std::string entry = "span " + std::to_string(first) + " " + std::to_string(end);
                for (int32_t x = first; x < end; x++) {
                    // The coverage array starts at the span's first column, so it is indexed by x
                    // - first.
                    self->put(x, coverage[x - first]);
                    entry += " " + std::to_string(coverage[x - first]);
                }
                self->log.push_back(entry);
            };
        slots.end = [](QKSpanCombiner *s) {
            Recorder *self = reinterpret_cast<Recorder *>(s);
            EXPECT_TRUE(self->began);
            self->ended = true;
            self->log.push_back("end");
        };
    }
    void put(int32_t x, uint8_t coverage) {
        // A failed assertion returns from put before the write, so a pixel outside the clip is
        // reported without touching the buffer.
        ASSERT_GE(x, clip.x);
        ASSERT_LT(x, clip.x + clip.width);
        ASSERT_GE(row, clip.y);
        ASSERT_LT(row, clip.y + clip.height);
        uint8_t &b = bytes[size_t(row - clip.y) * clip.width + size_t(x - clip.x)];
        // Catches a second write over a non-zero byte. An earlier coverage of 0 looks the same as
        // an untouched pixel and passes.
        EXPECT_EQ(b, 0) << "a pixel is painted once";
        b = coverage;
    }
    // Takes absolute coordinates, not offsets into the clip. They must lie inside it, as nothing
    // is checked here.
    uint8_t at(int32_t x, int32_t y) const { return bytes[size_t(y - clip.y) * clip.width + size_t(x - clip.x)]; }
    QKSpanCombiner *combiner() { return &slots; }
};
static_assert(offsetof(Recorder, slots) == 0, "the slots come first");

// A path of pixel-unit polygons (one contour each), in 1/256 pixel.
QKPath *Polygons(const std::vector<std::vector<std::pair<double, double>>> &contours, bool close = true) {
    std::vector<uint8_t> commands;
    std::vector<QKPathPoint> points;
    for (const auto &c : contours) {
        for (size_t i = 0; i < c.size(); i++) {
            commands.push_back(i == 0 ? kQKPathMove : kQKPathLine);
            // Rounds to the nearest 1/256: 0.75 pixel becomes 192. The offset is thus exact for
            // halves and quarters.
            points.push_back({int32_t(std::lround(c[i].first * 256)), int32_t(std::lround(c[i].second * 256))});
        }
        if (close)
            commands.push_back(kQKPathClose);
    }
    commands.push_back(kQKPathEnd);
    // The command count includes the closing end mark. The caller owns the path and gives it back
    // with release().
    return QKPathCreate(commands.data(), uint32_t(commands.size()), points.data(), uint32_t(points.size()));
}

std::vector<std::pair<double, double>> Square(double x, double y, double size) {
    // Runs right, down, then left. A contour listed the other way round winds against it, which
    // the cancelling case relies on.
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

TEST(ScanConverter, RectangleInBothModes) {
    QKPath *path = Polygons({Square(0, 0, 10)});
    QKRectangle clip = {0, 0, 16, 12};
    Recorder spans(clip, true), runs(clip, false);
    ASSERT_TRUE(QKPathFill(path, spans.combiner(), clip, false));
    ASSERT_TRUE(QKPathFill(path, runs.combiner(), clip, false));
    std::string row_span = "span 0 16";
    for (int x = 0; x < 16; x++)
        row_span += x < 10 ? " 255" : " 0";
    // One begin, ten rows of advance and span, and one end. The two clip rows below the square
    // produce no calls.
    ASSERT_EQ(spans.log.size(), 22u);
    EXPECT_EQ(spans.log[0], "begin 0");
    EXPECT_EQ(spans.log[1], "advance 0");
    EXPECT_EQ(spans.log[2], row_span);
    EXPECT_EQ(spans.log[3], "advance 1");
    EXPECT_EQ(spans.log[21], "end");
    std::vector<std::string> want = {"begin 0"};
    for (int y = 0; y < 10; y++) {
        want.push_back(y == 0 ? "advance 0" : "advance 1");
        // A row splits where coverage changes: ten full pixels, then the six empty ones up to the
        // clip's edge.
        want.push_back("run 0 10 255");
        want.push_back("run 10 16 0");
    }
    want.push_back("end");
    EXPECT_EQ(runs.log, want);
    // The call logs differ between the modes, but the painted bytes must not.
    EXPECT_EQ(spans.bytes, runs.bytes);
    path->release();
}

// Edges at fractions of a pixel, overlaps under both rules, a discarded two-point contour.
TEST(ScanConverter, CoverageRules) {
    struct Case {
        const char *name;
        std::vector<std::vector<std::pair<double, double>>> contours;
        // Pixel 3,3 lies in both overlapping squares and has a winding of 2: filled under the
        // non-zero rule, empty under even-odd. Three equal squares give 3, which is odd and filled
        // again, while opposite turns sum to 0 and stay empty.
        bool even_odd;
        // The pixel to probe and its coverage. An edge at x = 0.5 covers half of pixel 0, giving
        // 128; an edge at y = 0.75 leaves a quarter of the row, giving 64.
        int x, y, want;
    } cases[] = {
        {"half column", {{{0.5, 0}, {4, 0}, {4, 4}, {0.5, 4}}}, false, 0, 1, 128},
        {"quarter row", {{{0, 0.75}, {4, 0.75}, {4, 4}, {0, 4}}}, false, 1, 0, 64},
        {"overlap non-zero", {Square(0, 0, 4), Square(2, 2, 4)}, false, 3, 3, 255},
        {"overlap even-odd", {Square(0, 0, 4), Square(2, 2, 4)}, true, 3, 3, 0},
        {"single even-odd", {Square(0, 0, 4), Square(2, 2, 4)}, true, 1, 1, 255},
        {"two points", {{{0, 0}, {4, 4}}}, false, 1, 1, 0},
        {"opposite turns cancel", {Square(0, 0, 4), {{0, 0}, {0, 4}, {4, 4}, {4, 0}}}, false, 1, 1, 0},
        {"triple even-odd", {Square(0, 0, 4), Square(0, 0, 4), Square(0, 0, 4)}, true, 1, 1, 255},
    };
    for (const Case &c : cases) {
        QKPath *path = Polygons(c.contours);
        // Starting at -2 also tests a negative clip origin, and the clip contains every probed
        // pixel.
        QKRectangle clip = {-2, -2, 12, 12};
        for (bool spans : {true, false}) {
            Recorder r(clip, spans);
            ASSERT_TRUE(QKPathFill(path, r.combiner(), clip, c.even_odd));
            EXPECT_EQ(r.at(c.x, c.y), c.want) << c.name << (spans ? " (spans)" : " (runs)");
            EXPECT_TRUE(r.ended);
        }
        path->release();
    }
}

TEST(ScanConverter, PathOutsideTheClipGetsBeginAndEndOnly) {
    QKPath *above = Polygons({Square(0, -30, 10)}), *below = Polygons({Square(0, 30, 10)});
    QKPath *right = Polygons({Square(40, 0, 10)});
    for (QKPath *path : {above, below, right}) {
        QKRectangle clip = {0, 0, 20, 20};
        Recorder r(clip, true);
        ASSERT_TRUE(QKPathFill(path, r.combiner(), clip, false));
        // Even with nothing to paint, begin and end come as a pair, with no advance between them.
        EXPECT_EQ(r.log, (std::vector<std::string>{"begin 0", "end"}));
        path->release();
    }
    // Left of the clip, the covers still reach into it.
    QKPath *left = Polygons({{{-30, 0}, {5, 0}, {5, 2}, {-30, 2}}});
    QKRectangle clip = {0, 0, 8, 4};
    Recorder r(clip, false);
    ASSERT_TRUE(QKPathFill(left, r.combiner(), clip, false));
    EXPECT_EQ(r.at(0, 0), 255);
    EXPECT_EQ(r.at(4, 1), 255);
    EXPECT_EQ(r.at(5, 1), 0);
    left->release();
}

// Random polygons, several contours, both rules: the two modes paint the same bytes.
TEST(ScanConverter, BothModesPaintTheSameBytes) {
    std::mt19937 rng(81);
    // The range extends past the clip on all four sides at each of its positions, so polygons are
    // cut by every edge.
    std::uniform_real_distribution<double> coord(-8, 40);
    for (int trial = 0; trial < 60; trial++) {
        std::vector<std::vector<std::pair<double, double>>> contours(1 + trial % 3);
        for (auto &c : contours)
            for (int i = 0, n = 3 + int(rng() % 8); i < n; i++)
                c.push_back({coord(rng), coord(rng)});
        QKPath *path = Polygons(contours);
        QKRectangle clip = {int16_t(trial % 5), int16_t(trial % 7), 30, 26};
        Recorder spans(clip, true), runs(clip, false);
        // Odd trials use the even-odd rule, and both modes of a trial must be given the same one.
        ASSERT_TRUE(QKPathFill(path, spans.combiner(), clip, trial % 2 != 0));
        ASSERT_TRUE(QKPathFill(path, runs.combiner(), clip, trial % 2 != 0));
        EXPECT_EQ(spans.bytes, runs.bytes) << "trial " << trial;
        path->release();
    }
}

TEST(ScanConverter, FlatCubicIsOneSegment) {
    // Control points 10/256 pixel off the chord: flat. 40/256 off: halved.
    for (int offset : {10, 40}) {
        uint8_t commands[] = {kQKPathMove, kQKPathCubic, kQKPathLine, kQKPathEnd};
        QKPathPoint points[] = {{0, 0}, {2560, offset}, {5120, offset}, {7680, 0}, {0, 2560}};
        QKPathOutline outline;
        ASSERT_TRUE(QKPathFlattenForFill(commands, points, outline));
        ASSERT_EQ(outline.contour_count, 1u);
        if (offset == 10)
            EXPECT_EQ(outline.counts[0], 4) << "start, cubic end, line, back to start";
        else
            EXPECT_GT(outline.counts[0], 4);
        // The path has no close command, yet the outline returns to its start, because a fill
        // treats contours as closed.
        EXPECT_EQ(outline.points[0].x, outline.points[outline.counts[0] - 1].x);
        QKPathOutlineFree(outline);
    }
    // A wild cubic is halved only while 16 pieces are pending.
    uint8_t commands[] = {kQKPathMove, kQKPathCubic, kQKPathEnd};
    QKPathPoint points[] = {{0, 0}, {1 << 28, -(1 << 28)}, {-(1 << 28), -(1 << 28)}, {256, 0}};
    QKPathOutline outline;
    ASSERT_TRUE(QKPathFlattenForFill(commands, points, outline));
    ASSERT_EQ(outline.contour_count, 1u);
    // The limit on pending pieces also bounds the output, whatever the size of the curve: control
    // points here are 1048576 pixels out.
    EXPECT_LE(outline.counts[0], 1 << 16);
    QKPathOutlineFree(outline);
}

QKPathStrokeStyle Style(uint16_t width, uint16_t cap, uint16_t join, double limit = 10) {
    // Width is in 1/256 pixel, so 512 is two pixels. The style starts undashed, with no dash
    // array.
    return {0, width, cap, join, limit, 0, nullptr};
}

TEST(ScanConverter, BadStrokesDrawNothing) {
    QKPath *path = Polygons({{{2, 2}, {10, 2}, {10, 10}}}, false);
    QKRectangle clip = {0, 0, 16, 16};
    // The first has a cap of 0, the second a join of 3; the values drawn elsewhere in these tests
    // are caps 1 to 3 and joins 0 to 2.
    const QKPathStrokeStyle bad[] = {Style(512, 0, kQKPathJoinRound), Style(512, kQKPathCapRound, 3)};
    for (const QKPathStrokeStyle &style : bad) {
        Recorder r(clip, true);
        EXPECT_FALSE(QKPathStroke(path, r.combiner(), clip, style));
        // A refused stroke returns before begin, so the combiner sees no call. A stroke of zero
        // width differs: it succeeds and sends begin and end.
        EXPECT_TRUE(r.log.empty());
    }
    Recorder zero(clip, true);
    EXPECT_TRUE(QKPathStroke(path, zero.combiner(), clip, Style(0, kQKPathCapRound, kQKPathJoinRound)));
    EXPECT_EQ(zero.log, (std::vector<std::string>{"begin 0", "end"}));
    // A pattern of zeros never advances: the stroke is drawn undashed.
    uint8_t zeros[] = {0, 0, 0};
    QKPathStrokeStyle dashed = Style(512, kQKPathCapButt, kQKPathJoinMiter);
    dashed.style = 1, dashed.dash_count = 3, dashed.dashes = zeros;
    Recorder a(clip, true), b(clip, true);
    ASSERT_TRUE(QKPathStroke(path, a.combiner(), clip, dashed));
    ASSERT_TRUE(QKPathStroke(path, b.combiner(), clip, Style(512, kQKPathCapButt, kQKPathJoinMiter)));
    EXPECT_EQ(a.bytes, b.bytes);
    // The line at y = 2 is two pixels wide and covers rows 1 and 2 fully. Without this check, two
    // blank buffers would count as equal.
    EXPECT_EQ(a.at(6, 2), 255);
    path->release();
}

TEST(ScanConverter, CellBufferGrowsAndShrinksBack) {
    // A long zigzag crosses tens of thousands of cells.
    std::vector<std::pair<double, double>> zigzag;
    // Neighbouring points are 300 rows apart, so about 400 edges crossing 300 rows need some
    // 120000 cells, well over the 65536 checked below.
    for (int i = 0; i < 400; i++)
        zigzag.push_back({i * 0.5, i % 2 == 0 ? 0.0 : 300.0});
    zigzag.push_back({200, 320});
    zigzag.push_back({0, 320});
    QKPath *path = Polygons({zigzag});
    QKRectangle clip = {0, 0, 256, 330};
    Recorder r(clip, true);
    ASSERT_TRUE(QKPathFill(path, r.combiner(), clip, false));
    EXPECT_TRUE(r.ended);
    EXPECT_GT(r.capacity_at_begin, 8192u * 8) << "the buffer grew while the path was walked";
    // Once the fill is done the buffer is back at its base size, so one large path does not hold
    // on to the memory.
    EXPECT_EQ(QKRasterCellBufferCapacity(), 8192u);
    // The last two points add a solid band between y = 300 and 320, which makes this pixel fully
    // covered whatever the zigzag does above it.
    EXPECT_EQ(r.at(100, 310), 255);
    path->release();
}

// Coordinates far outside the cell range are clamped, not wrapped.
TEST(ScanConverter, HugeCoordinatesClamp) {
    uint8_t commands[] = {kQKPathMove, kQKPathLine, kQKPathLine, kQKPathLine, kQKPathEnd};
    QKPathPoint points[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    QKPath *path = QKPathCreate(commands, 5, points, 4);
    QKRectangle clip = {-3, -3, 6, 6};
    Recorder r(clip, false);
    // The path covers the whole coordinate range, so all 36 pixels of the small clip must come out
    // full. A wrapped coordinate would move an edge and leave gaps.
    ASSERT_TRUE(QKPathFill(path, r.combiner(), clip, false));
    for (uint8_t b : r.bytes)
        EXPECT_EQ(b, 255);
    path->release();
}

TEST(ScanConverter, SortOrdersRowsThenColumns) {
    std::mt19937 rng(5);
    for (uint32_t n : {0u, 1u, 9u, 10u, 11u, 200u, 5000u}) {
        std::vector<QKRasterCell> cells(n);
        for (QKRasterCell &c : cells)
            c = {uint16_t(rng() % (n % 7 == 0 ? 3 : 70000)), uint16_t(rng() % 40), int16_t(rng()), 0};
        std::vector<QKRasterCell> want = cells;
        // The row goes into the upper 16 bits, so comparing one number orders by row first and
        // column second: row 2, column 5 gives 131077.
        auto key = [](const QKRasterCell &c) { return uint32_t(c.row) << 16 | c.column; };
        std::stable_sort(want.begin(), want.end(), [&](auto &a, auto &b) { return key(a) < key(b); });
        QKRasterCellsSort(cells.data(), n);
        // Compares positions alone, so cells that share a row and column may come out in either
        // order.
        for (uint32_t i = 0; i < n; i++)
            ASSERT_EQ(key(cells[i]), key(want[i])) << n;
    }
}

// Strokes against cairo stroking the same path into an 8-bit alpha surface. Cairo samples
// its own way and draws true arcs, so bytes may differ a little at the edges.
struct StrokeCase {
    const char *name;
    std::vector<std::pair<double, double>> points;
    bool closed;
    double width;
    // Numbers shared with the engine's style: caps count from 1 and joins from 0, and CairoStroke
    // uses them as table indexes.
    uint16_t cap, join;
    double limit;
    std::vector<uint8_t> dashes;
};

std::vector<uint8_t> CairoStroke(const StrokeCase &c, int size) {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    cairo_t *cr = cairo_create(surface);
    for (size_t i = 0; i < c.points.size(); i++) {
        // Rounds to the same 1/256 grid as the engine's path, so that differences come from
        // stroking and not from the input.
        double x = std::lround(c.points[i].first * 256) / 256.0, y = std::lround(c.points[i].second * 256) / 256.0;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    if (c.closed)
        cairo_close_path(cr);
    cairo_set_line_width(cr, c.width);
    // Entry 0 is a filler because caps start at 1. The order of both tables has to follow the
    // engine's numbering.
    cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_cap(cr, caps[c.cap]);
    cairo_set_line_join(cr, joins[c.join]);
    cairo_set_miter_limit(cr, c.limit);
    std::vector<double> dashes(c.dashes.begin(), c.dashes.end());
    if (!dashes.empty())
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
    cairo_stroke(cr);
    // Cairo may hold back drawing, so the surface is flushed before its pixels are read directly.
    cairo_surface_flush(surface);
    std::vector<uint8_t> out(size_t(size) * size);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; y++)
        std::copy(data + y * stride, data + y * stride + size, out.begin() + y * size);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

TEST(ScanConverter, StrokesAgreeWithCairo) {
    const std::vector<std::pair<double, double>> zigzag = {{6, 40}, {20, 8}, {34, 44}, {52, 12}, {58, 30}};
    const std::vector<std::pair<double, double>> sharp = {{6, 10}, {58, 20}, {6, 30}, {58, 40}};
    const std::vector<std::pair<double, double>> box = {{12, 12}, {50, 14.5}, {47.25, 50}, {10, 44}};
    std::vector<StrokeCase> cases;
    const char *cap_names[] = {"", "butt", "round", "square"}, *join_names[] = {"round", "miter", "bevel"};
    for (uint16_t cap = 1; cap <= 3; cap++)
        for (uint16_t join = 0; join <= 2; join++) {
            cases.push_back({"zigzag", zigzag, false, 5, cap, join, 10, {}});
            cases.push_back({"box", box, true, 3.5, cap, join, 10, {}});
        }
    // The corners of this path have a miter ratio of about 5.3 (52.95 / 10), so a limit of 20
    // keeps the points and the four smaller ones cut them off.
    for (double limit : {1.0, 1.5, 2.5, 4.0, 20.0})
        cases.push_back({"sharp", sharp, false, 4, kQKPathCapButt, kQKPathJoinMiter, limit, {}});
    cases.push_back({"dashed zigzag", zigzag, false, 3, kQKPathCapButt, kQKPathJoinBevel, 10, {6, 3}});
    cases.push_back({"dashed box", box, true, 2, kQKPathCapSquare, kQKPathJoinMiter, 10, {5, 2, 1, 2}});
    // An odd number of dashes swaps on and off with every pass: 8 on, 5 off, 3 on, then 8 off, 5
    // on, 3 off.
    cases.push_back({"dashed round", sharp, false, 3, kQKPathCapRound, kQKPathJoinRound, 10, {8, 5, 3}});
    cases.push_back({"hairline", zigzag, false, 1, kQKPathCapButt, kQKPathJoinRound, 10, {}});
    const int size = 64;
    for (const StrokeCase &c : cases) {
        std::vector<uint8_t> commands;
        std::vector<QKPathPoint> points;
        for (size_t i = 0; i < c.points.size(); i++) {
            commands.push_back(i == 0 ? kQKPathMove : kQKPathLine);
            points.push_back({int32_t(std::lround(c.points[i].first * 256)), int32_t(std::lround(c.points[i].second * 256))});
        }
        if (c.closed)
            commands.push_back(kQKPathClose);
        commands.push_back(kQKPathEnd);
        QKPath *path = QKPathCreate(commands.data(), uint32_t(commands.size()), points.data(), uint32_t(points.size()));
        QKPathStrokeStyle style = Style(uint16_t(c.width * 256), c.cap, c.join, c.limit);
        // The style points into the case's own dash vector, which outlives the stroke call.
        if (!c.dashes.empty())
            style.style = 1, style.dash_count = uint16_t(c.dashes.size()), style.dashes = c.dashes.data();
        QKRectangle clip = {0, 0, size, size};
        Recorder r(clip, true);
        ASSERT_TRUE(QKPathStroke(path, r.combiner(), clip, style));
        std::vector<uint8_t> want = CairoStroke(c, size);
        // The worst pixel, the mean difference over the pixels either touches, and the
        // whole area. A missing cap, join or miter moves whole pixels by 255.
        int worst = 0, total = 0, covered = 0;
        int64_t area = 0, want_area = 0;
        for (size_t i = 0; i < want.size(); i++) {
            int d = std::abs(int(r.bytes[i]) - int(want[i]));
            worst = std::max(worst, d);
            total += d;
            // Counts pixels that either side touched, so the empty background does not water down
            // the mean.
            covered += want[i] != 0 || r.bytes[i] != 0;
            area += r.bytes[i], want_area += want[i];
        }
        std::string name = std::string(c.name) + " " + cap_names[c.cap] + " " + join_names[c.join] + " limit " +
                           std::to_string(c.limit);
        if (getenv("QK_DUMP_STROKES") != nullptr) {
            std::printf("%s worst %d mean %.2f area %.4f\n", name.c_str(), worst, double(total) / std::max(covered, 1),
                        double(area) / double(want_area));
            for (int y = 0; y < size; y++) {
                for (int x = 0; x < size; x++) {
                    // Positive where the engine paints more than cairo. Plus and minus mark
                    // differences over 20, p and m those over 4; elsewhere a hash is a pixel more
                    // than half covered.
                    int d = int(r.bytes[y * size + x]) - int(want[y * size + x]);
                    std::printf("%c", d > 20 ? '+' : d < -20 ? '-' : d > 4 ? 'p' : d < -4 ? 'm' : want[y * size + x] > 128 ? '#' : '.');
                }
                std::printf("\n");
            }
        }
        // Rules out agreement between two nearly blank pictures, and keeps the mean below from
        // dividing by zero.
        ASSERT_GT(covered, 40) << name;
        // Two dashes meeting inside one pixel and hairlines are where cairo's sampling
        // strays furthest from the exact area.
        EXPECT_LE(worst, 72) << name;
        EXPECT_LE(double(total) / covered, 6.0) << name;
        // Signed errors cancel in the sums, so edge noise drops out and a stroke that is slightly
        // too wide or too narrow throughout shows up.
        EXPECT_NEAR(double(area) / double(want_area), 1.0, 0.015) << name;
        path->release();
    }
}

} // namespace
