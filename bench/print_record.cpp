// Recording a printed card: 2,000 drawing calls (fills, strokes, text runs, images and
// layers at opacity) recorded on a recording context and executed into a counting printer
// context, against a baseline that appends the same calls as plain structs to a
// preallocated array and walks it. The engine's side must stay within 1.5 times the baseline
// and allocate no heap block per mark: its arena takes whole 4096-byte pages (checked before
// timing: fewer than one allocation per 20 marks).
//
//   build/bench/bench/bench_print_record [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <cstring>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/string.h"
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/image.h"
#include "objects/recording_context.h"

#include "bench/allocation_count.h"

namespace {

// Both sides step by eight up to this bound, so a pass is 250 rounds.
constexpr int kCalls = 2000;

// Draws every mark natively, counting them by kind.
class CountingContext : public QKRecordingContext {
public:
    CountingContext() : QKRecordingContext({0, 0, 612, 792}) {}
    bool canDrawMarkNatively(const QKMark *) override { return true; }
    void drawMark(const QKMark *mark) override {
        // The mask keeps the index inside the 16 counters; kinds equal in their low four bits
        // would share one. A group is counted before render takes it, so a layer adds one mark of
        // its own to whatever is drawn for its contents.
        counts[mark->kind & 15] += 1;
        if (mark->kind == kQKMarkGroup)
            render(static_cast<const QKGroupMark *>(mark));
    }
    bool beginRasterFallback(const QKRectangle &, QKGfxContextRef &) override { return false; }
    void endRasterFallback(uint32_t) override {}
    uint64_t counts[16] = {};
};

// The payload is borrowed from the Card, which outlives the array. The width field also carries a
// layer's opacity of 200.
struct PlainMark {
    uint32_t kind;
    QKRectangle rect;
    QKColor color;
    uint16_t width;
    const void *payload;
    uint16_t length;
};

// The products wrap modulo 256, so neighbouring rounds differ in colour: i = 8 gives 296 - 256 =
// 40, 88 and 40, the word 0xFF285828. Multiplying by 257 widens a byte to 16 bits exactly, 255
// becoming 65535.
QKColor Rgb(int i) {
    uint8_t r = uint8_t(i * 37), g = uint8_t(i * 11), b = uint8_t(i * 5);
    return QKColor{0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257),
                   uint16_t(b * 257), 0};
}

struct Card {
    QKStringRef text = nullptr;
    QKGfxImageRef image = nullptr;
    Card() {
        QKStringCreateWithCString("The quick brown fox", text);
        std::vector<uint32_t> px(16 * 16, 0xFF336699u);
        QKGfxRaster r{kQKGfxRasterFormatOpaque, 16, 16, 64, px.data()};
        QKGfxImageCreateWithRaster(r, image);
    }
    ~Card() {
        QKValueRelease(text);
        QKGfxImageRelease(image);
    }
    // The card's calls: one in eight a layer round its neighbours.
    void draw(QKDrawingContext &c) const {
        QKImageDescriptor d{};
        d.image = image;
        d.x_scale = d.y_scale = 1;
        for (int i = 0; i < kCalls; i += 8) {
            // Positions stay within the 612 x 792 page: x reaches at most 496 and y 498, so the 40
            // x 20 boxes end by 536 and 518. At i = 504 x has wrapped to 4 while y is 126.
            int16_t x = int16_t(i % 500), y = int16_t(i / 4 % 700);
            c.setForeground(Rgb(i));
            c.fillRect({x, y, 40, 20}, false);
            c.setLineAttributes(uint16_t(1 + i % 3), 0, kQKCapButt, kQKJoinMiter);
            c.drawRect({x, y, 40, 20}, true);
            c.drawLine(x, y, int16_t(x + 30), int16_t(y + 10));
            c.drawTextRun(float(x), int16_t(y + 15), text, 0, 10, nullptr, false, 0, 0);
            // The order matters: 200 is in force when the layer opens, and 255 is set before the
            // image so that the image is not faded a second time inside it.
            c.setOpacity(200);
            c.beginLayer(false);
            c.setOpacity(255);
            c.drawImage(d, 0, 0, 16, 16, x, y);
            c.endLayer();
        }
    }
};

void Record(benchmark::State &state) {
    Card card;
    uint64_t before = QKBenchAllocations();
    uint64_t marks = 0;
    {
        CountingContext c;
        card.draw(c);
        c.execute();
        for (uint64_t n : c.counts)
            marks += n;
    }
    // Read after the context is gone, so its whole life is counted, while the Card's string and
    // image were made before the first reading. With 1,500 marks, 75 allocations pass and 76 fail.
    uint64_t allocations = QKBenchAllocations() - before;
    if (marks < uint64_t(kCalls) / 2 || allocations * 20 > marks) {
        state.SkipWithError("allocations per mark above the bound, or marks missing");
        return;
    }
    // Sized before timing, so the baseline pays for no allocation. A round stores six records,
    // 1,500 of the 4,000 slots; the index is unchecked, so a round may grow to 16 records at most.
    std::vector<PlainMark> plain(size_t(kCalls) * 2);
    uint64_t sink = 0;
    QKBenchPair(
        state, {"record 2000 drawing calls of a card and execute them", "plain structs appended and walked", kCalls},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                // A fresh context on each pass puts its set-up and tear-down inside the measured
                // time.
                CountingContext c;
                card.draw(c);
                c.execute();
                sink += c.counts[kQKMarkRectangle];
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                size_t used = 0;
                for (int i = 0; i < kCalls; i += 8) {
                    int16_t x = int16_t(i % 500), y = int16_t(i / 4 % 700);
                    QKColor color = Rgb(i);
                    plain[used++] = {kQKMarkRectangle, {x, y, 40, 20}, color, 0, nullptr, 0};
                    plain[used++] = {kQKMarkRectangle, {x, y, 40, 20}, color, uint16_t(1 + i % 3), nullptr, 0};
                    plain[used++] = {kQKMarkLine, {x, y, 30, 10}, color, 1, nullptr, 0};
                    plain[used++] = {kQKMarkText, {x, y, 0, 0}, color, 0, card.text, 10};
                    plain[used++] = {kQKMarkGroup, {x, y, 16, 16}, color, 200, nullptr, 0};
                    plain[used++] = {kQKMarkImage, {x, y, 16, 16}, color, 0, card.image, 0};
                }
                // Adding the width makes the walk read a second field of each record, not the kind
                // alone.
                uint64_t counts[16] = {};
                for (size_t i = 0; i < used; ++i)
                    counts[plain[i].kind & 15] += 1 + plain[i].width;
                sink += counts[kQKMarkRectangle];
            }
            benchmark::DoNotOptimize(plain.data());
        });
    benchmark::DoNotOptimize(sink);
}

QK_BENCH_ROW(Record, "print_record/plain_structs");

bool Initialise() {
    // Blend modes are set up only once the foundation has started; main passes their finaliser as
    // the matching last step.
    if (!QKFoundationInitialize())
        return false;
    QKGfxBlendModesInitialize();
    return true;
}

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, QKGfxBlendModesFinalize); }
