// The paint tools on a 1024 x 1024 image, each against an in-run baseline on the same pixels:
// (a) a brush stroke of 1,000 moves with a 16 x 16 brush through the image's mouse slots,
//     against the same stamps accumulated into an 8-bit mask by plain C and one pixman
//     composite of the brush colour through it;
// (b) the bucket on a maze, against a plain C span fill of the same region;
// (c) a 512 x 512 smooth rotation by 30 degrees, against pixman's bilinear transformed
//     composite of the same pixels.
// The bucket's mask is checked to equal the baseline's.
//
//   build/bench/bench/bench_paint_tools [--benchmark_repetitions=N]
#include "bench/bench_support.h"
#include "bench/open_stack.h"

#include "graphics/gfx/gfx.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "images/image_editable.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <pixman.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Times three paint operations by handing QKBenchPair two lambdas a row, one running the engine's
// code and one a baseline, both repeating their work n times. The stroke row drives an image on
// the shared stack's card and steers it through globals (the tool, the scripted-drag flag, the
// brush image), which it resets when done. The bucket and rotation rows need no stack: they work
// on bare bitmaps which they create and destroy themselves. The random pictures come from fixed
// seeds, so runs are comparable.
constexpr uint32_t kSide = 1024, kBrush = 16, kMoves = 1000, kTurnSide = 512;

// The argument asks for the image rep cache as well, since the stroke row draws on an image.
struct World : QKBenchOpenStack {
    World() : QKBenchOpenStack(true) {}
};

// Built on the first call, from inside a row, and not during static initialisation: the base
// class's constructor sets up engine globals but does not start the foundation itself, so that has
// to be running by then.
World &TheWorld() {
    static World world;
    return world;
}

// The stroke's pointer points: a zigzag across the image.
std::vector<QKPoint> StrokePoints() {
    std::vector<QKPoint> points;
    // The bound is inclusive: 1,001 points, one for the press and 1,000 moves. Both coordinates
    // stay in 20 to 999 and wrap separately, so some moves are long: x is 993 at i = 139 and back
    // at 20 at i = 140.
    for (uint32_t i = 0; i <= kMoves; i++)
        points.push_back({int16_t(20 + (i * 7) % 980), int16_t(20 + (i * 13) % 980)});
    return points;
}

void BrushStroke(benchmark::State &state) {
    World &world = TheWorld();
    std::vector<uint32_t> brush_words(kBrush * kBrush, 0xFF000000u);
    QKGfxRaster brush_raster = {kQKGfxRasterFormatPremultiplied, kBrush, kBrush, kBrush * 4, brush_words.data()};
    QKGfxImageRef brush = nullptr;
    QKGfxImageCreateWithRaster(brush_raster, brush);
    QKPaintSetToolImage(QKbrushimage, brush, 8, 8);
    QKGfxImageRelease(brush);
    QKImage *image = new QKImage;
    image->setParent(world.card);
    // The qualified call runs QKObject's own setRect, even where a derived class overrides it.
    image->QKObject::setRect({0, 0, uint16_t(kSide), uint16_t(kSide)});
    if (!image->convertToEditable()) {
        state.SkipWithError("no editable image");
        return;
    }
    // An opaque picture, as the baseline's.
    QKImageBitmap *bitmap = image->getEditableRep()->getBitmap();
    QKImageBitmapFill(bitmap, 0xFFFFFFFFu);
    QKImageBitmapCheckTransparency(bitmap);
    QKtool = kQKImageToolBrush;
    QKscripteddrag = true; // no undo copy: the stroke alone is measured
    std::vector<QKPoint> points = StrokePoints();
    std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0xFFFFFFFFu);
    std::vector<uint8_t> mask(size_t(kSide) * kSide);
    QKBenchPair(
        state,
        {"a brush stroke of 1,000 moves, 16 x 16 brush, 1024 x 1024",
         "the stamps into an 8-bit mask in C and one pixman composite through it (goal: at most 1.3)"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // mouseDown is given no position, so the start has to come from this move. Without
                // it, the last position sent before a repeated stroke's press would be the
                // previous stroke's end, (160, 280), and not (20, 20).
                image->mouseMove(points[0].x, points[0].y);
                image->mouseDown(1);
                for (size_t i = 1; i < points.size(); i++)
                    image->mouseMove(points[i].x, points[i].y);
                image->mouseUp(1);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // Cleared for each stroke, inside the timing. The pixels are not reset: the colour
                // is opaque, so painting the same mask again gives the same picture.
                std::memset(mask.data(), 0, mask.size());
                for (size_t i = 1; i < points.size(); i++)
                    QKPaintStampWalk(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y,
                                     [&](int32_t x, int32_t y) {
                                         for (int32_t dy = 0; dy < int32_t(kBrush); dy++) {
                                             // A stamp covers 7 pixels before its position to 8
                                             // after, 16 in all: y = 20 fills rows 13 to 28.
                                             // Positions between the stroke's points keep within
                                             // 13 to 1007, so the bounds checks matter only if the
                                             // points move nearer the edges.
                                             int32_t my = y - 7 + dy;
                                             if (my < 0 || my >= int32_t(kSide))
                                                 continue;
                                             for (int32_t dx = 0; dx < int32_t(kBrush); dx++) {
                                                 int32_t mx = x - 7 + dx;
                                                 if (mx >= 0 && mx < int32_t(kSide))
                                                     mask[size_t(my) * kSide + size_t(mx)] = 255;
                                             }
                                         }
                                     });
                // The mask's rows are kSide bytes apart; pixman wants a stride that is a multiple
                // of 4, which 1024 is. Both images wrap the vectors' memory without copying it, so
                // the vectors must outlive them.
                pixman_image_t *m = pixman_image_create_bits(PIXMAN_a8, kSide, kSide,
                                                             reinterpret_cast<uint32_t *>(mask.data()), kSide);
                pixman_image_t *to =
                    pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
                // Pixman's colours have 16 bits a channel, so the byte 0x20 is written 0x2020.
                // Full alpha means the premultiplied and plain values are the same.
                pixman_color_t colour = {0x2020, 0x4040, 0x8080, 0xFFFF};
                pixman_image_t *solid = pixman_image_create_solid_fill(&colour);
                pixman_image_composite32(PIXMAN_OP_OVER, solid, m, to, 0, 0, 0, 0, 0, 0, kSide, kSide);
                pixman_image_unref(solid);
                pixman_image_unref(to);
                pixman_image_unref(m);
            }
        });
    // These globals outlast the row, so they are put back before anything else in the process runs
    // with them.
    QKscripteddrag = false;
    QKtool = kQKImageToolBrowse;
    delete image;
    QKImageFinalizeToolImages();
}
QK_BENCH_ROW(BrushStroke, "PaintTools/brush_stroke");

// A maze of random walls, a tenth of the cells: the open region reaches across it.
QKImageBitmap *Maze() {
    QKImageBitmap *bitmap = nullptr;
    QKImageBitmapCreate(kSide, kSide, bitmap);
    std::mt19937 random(20261230);
    for (uint32_t i = 0; i < kSide * kSide; i++)
        bitmap->pixels[i] = random() % 10 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
    // Both fills start at pixel 0. Had the generator put a wall there, the region would be just
    // the few wall pixels joined to it.
    bitmap->pixels[0] = 0xFFFFFFFFu;
    return bitmap;
}

// The baseline: a stack of seed points, each filling its run and pushing the runs above and
// below.
void PlainSpanFill(const QKImageBitmap *b, uint8_t *mask, std::vector<uint32_t> &stack) {
    // Fills the region joined to pixel 0 through its four sides, not diagonally. The mask must be
    // zero on entry, because a set byte counts as already filled: with mask[0] set, nothing would
    // be done. The caller passes the stack in so that its memory is reused, as clear() keeps the
    // capacity.
    const uint32_t seed = b->pixels[0];
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
        uint32_t at = stack.back();
        stack.pop_back();
        uint32_t y = at / kSide, x = at % kSide;
        // A point can be pushed from the row above and again from the row below, or be covered by
        // another run while it waits, so it is tested again when popped.
        if (mask[at] != 0 || b->pixels[at] != seed)
            continue;
        uint32_t left = x, right = x;
        while (left > 0 && mask[y * kSide + left - 1] == 0 && b->pixels[y * kSide + left - 1] == seed)
            left--;
        while (right + 1 < kSide && mask[y * kSide + right + 1] == 0 && b->pixels[y * kSide + right + 1] == seed)
            right++;
        std::memset(mask + y * kSide + left, 255, right - left + 1);
        for (int dy = -1; dy <= 1; dy += 2) {
            // Signed, so that the row above row 0 is -1 and is skipped rather than wrapping to a
            // huge number.
            int64_t row = int64_t(y) + dy;
            if (row < 0 || row >= int64_t(kSide))
                continue;
            for (uint32_t cx = left; cx <= right; cx++) {
                uint32_t p = uint32_t(row) * kSide + cx;
                // Pushes one point for each open run under the span, since a popped point widens
                // itself both ways. For a span from 3 to 9 with a wall at 6 in the next row, it
                // pushes 3 and 7. Testing cx == left first also keeps p - 1 from being read at
                // column 0, where it would lie in another row.
                if (mask[p] == 0 && b->pixels[p] == seed && (cx == left || b->pixels[p - 1] != seed))
                    stack.push_back(p);
            }
        }
    }
}

void BucketMaze(benchmark::State &state) {
    QKImageBitmap *maze = Maze();
    QKGfxRaster ours = {};
    QKBitmapCreate8(kSide, kSide, ours);
    std::vector<uint8_t> theirs(size_t(kSide) * kSide, 0);
    std::vector<uint32_t> stack;
    QKPaintFloodFillMask(maze, 0, 0, ours);
    PlainSpanFill(maze, theirs.data(), stack);
    // This comparison, like the clearing below, takes the mask as one block of kSide * kSide
    // bytes, so the raster's rows must be exactly kSide bytes apart.
    bool same = std::memcmp(ours.pixels, theirs.data(), theirs.size()) == 0;
    QKBenchPair(
        state, {"the bucket's region on a 1024 x 1024 maze", "a plain C span fill (goal: at most 1.2)"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // Part of the timing on both sides. Without it, repeated fills would find the
                // region already marked.
                std::memset(ours.pixels, 0, theirs.size());
                QKPaintFloodFillMask(maze, 0, 0, ours);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                std::memset(theirs.data(), 0, theirs.size());
                PlainSpanFill(maze, theirs.data(), stack);
            }
        });
    // Reported after the timing and without returning, so the bitmaps below are still destroyed.
    if (!same)
        state.SkipWithError("the bucket's mask differs from the plain fill's");
    QKBitmapDestroy8(ours);
    QKImageBitmapDestroy(maze);
}
QK_BENCH_ROW(BucketMaze, "PaintTools/bucket_maze");

void SmoothRotation(benchmark::State &state) {
    QKImageBitmap *source = nullptr;
    QKImageBitmapCreate(kTurnSide, kTurnSide, source);
    std::mt19937 random(7);
    for (uint32_t i = 0; i < kTurnSide * kTurnSide; i++)
        source->pixels[i] = 0xFF000000u | (random() & 0xFFFFFFu);
    double r = 30 * std::numbers::pi / 180;
    // The side of the square that bounds the turned picture: 512 * (0.866 + 0.5) = 699.4, rounded
    // up to 700.
    uint32_t W = uint32_t(std::ceil(kTurnSide * (std::cos(r) + std::sin(r))));
    std::vector<uint32_t> out(size_t(W) * W, 0);
    pixman_image_t *from =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kTurnSide, kTurnSide, source->pixels, kTurnSide * 4);
    pixman_image_t *to = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, W, out.data(), W * 4);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    // Pixman's transform takes destination points to source points, and each call here adds a step
    // after the earlier ones. The destination's centre (350, 350) moves to the origin, stays there
    // through the rotation, and lands on the source's centre (256, 256). In another order the
    // picture would turn about a different point.
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-double(W) / 2), pixman_double_to_fixed(-double(W) / 2));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(r)), pixman_double_to_fixed(std::sin(r)));
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(kTurnSide / 2.0),
                               pixman_double_to_fixed(kTurnSide / 2.0));
    pixman_image_set_transform(from, &t);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    QKBenchPair(
        state,
        {"a 512 x 512 smooth rotation by 30 degrees", "pixman's bilinear transformed composite (goal: at most 1.5)"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                QKImageBitmap *turned = nullptr;
                // The result is a new bitmap on each pass, so its allocation and release count in
                // the engine's time, while the baseline writes into one buffer.
                QKImageBitmapRotate(source, 30, true, 0, turned);
                QKImageBitmapDestroy(turned);
            }
        },
        [&](int64_t n) {
            // SRC replaces the whole destination, so it needs no clearing between passes; points
            // that fall outside the source come out transparent.
            for (int64_t k = 0; k < n; k++)
                pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, W, W);
        });
    pixman_image_unref(from);
    pixman_image_unref(to);
    // Comes after the composites because pixman's image borrowed these pixels without copying
    // them.
    QKImageBitmapDestroy(source);
}
QK_BENCH_ROW(SmoothRotation, "PaintTools/rotate_smooth");

bool Initialise() {
    return QKFoundationInitialize();
}

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
