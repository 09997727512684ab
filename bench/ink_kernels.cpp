// The ink combiners on 256×256 tiles of premultiplied pixels (random content with runs of
// transparent and opaque pixels) against pixman_image_composite32 with the same operator on
// the same buffers, a solid 8-bit mask standing for an opacity of 128, in both combiner
// tables. Where the formulas agree the two destinations are checked equal before timing (the
// opaque-destination entries that are a formula of their own are timed only). Inks without a
// pixman operator get rows against the source-over combiner. Each side composites onto its
// own copy of the destination, restored outside the timed part.
//
//   build/bench/bench/bench_ink_kernels [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include "graphics/compositing/ink_kernels.h"

#include <pixman.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Times each ink combiner of both tables on one pair of random tiles. RegisterRows gives an ink
// listed in kPeers a row against pixman (PeerRow) and any other ink a row against the source-over
// combiner (OverRow). Both kinds of row read the same constant source from TheTiles and write to
// two Side buffers, one for each contender. Compositing changes its destination, so a Side is
// reset before every timed pass, with the clock stopped.
constexpr uint32_t kSize = 256, kWords = kSize * kSize;

struct Tiles {
    std::vector<uint32_t> source, destination;
    Tiles() : source(kWords), destination(kWords) {
        std::mt19937 random(47);
        auto premultiplied = [&](uint32_t kind) {
            // Kind 0 is transparent, 1 opaque, 2 any alpha. The remainder by a + 1 keeps each
            // colour channel within 0 to a, as premultiplied pixels require: with an alpha of 128
            // a channel is at most 128.
            uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xff, w = a << 24;
            for (int i = 0; i < 3; i++)
                w |= (a == 0 ? 0 : uint32_t(random() % (a + 1))) << (8 * i);
            return w;
        };
        // Runs of 1-32 pixels of one kind: transparent, opaque or any alpha.
        for (uint32_t *words : {source.data(), destination.data()})
            for (uint32_t i = 0; i < kWords;) {
                // Runs ignore row ends and are cut only at the end of the tile. Source and
                // destination draw theirs one after the other from the same generator, so their
                // runs do not line up and the kinds meet in varied pairs.
                uint32_t kind = random() % 3, run = 1 + random() % 32;
                for (; run > 0 && i < kWords; run--)
                    words[i++] = premultiplied(kind);
            }
    }
};

const Tiles &TheTiles() {
    static const Tiles tiles;
    return tiles;
}

struct Side {
    std::vector<uint32_t> destination = TheTiles().destination;
    // Copies into the existing storage and leaves the vector's address alone, because a Pixman
    // image may hold a pointer to it.
    void reset() { std::memcpy(destination.data(), TheTiles().destination.data(), 4 * kWords); }
};

void Ours(QKSurfaceCombiner combine, uint32_t opacity, std::vector<uint32_t> &destination) {
    combine(destination.data(), int32_t(4 * kSize), TheTiles().source.data(), 4 * kSize, kSize, kSize, opacity);
}

// Wraps the shared source and the caller's destination as pixman images without copying either, so
// the destination vector must outlive this object and must not reallocate.
struct Pixman {
    pixman_image_t *src, *dst, *mask = nullptr;
    Pixman(std::vector<uint32_t> &destination, uint32_t opacity) {
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, const_cast<uint32_t *>(TheTiles().source.data()),
                                       4 * kSize);
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, destination.data(), 4 * kSize);
        if (opacity != 255) {
            // Multiplying by 257 widens 8 bits to pixman's 16 exactly: 128 becomes 0x8080 and 255
            // would become 0xffff. Full opacity needs no mask at all.
            pixman_color_t colour = {0, 0, 0, uint16_t(opacity * 257)};
            mask = pixman_image_create_solid_fill(&colour);
        }
    }
    ~Pixman() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
        if (mask != nullptr)
            pixman_image_unref(mask);
    }
    void run(pixman_op_t op) { pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kSize, kSize); }
};

struct Peer {
    uint32_t ink;
    pixman_op_t op;
    const char *name;
};
const Peer kPeers[] = {
    {kQKInkBlendSrcOver, PIXMAN_OP_OVER, "SrcOver"},     {kQKInkSrcCopy, PIXMAN_OP_OVER, "SrcCopy"},
    {kQKInkBlendClear, PIXMAN_OP_CLEAR, "Clear"},        {kQKInkBlendSrc, PIXMAN_OP_SRC, "Src"},
    {kQKInkBlendDst, PIXMAN_OP_DST, "Dst"},              {kQKInkBlendDstOver, PIXMAN_OP_OVER_REVERSE, "DstOver"},
    {kQKInkBlendSrcIn, PIXMAN_OP_IN, "SrcIn"},           {kQKInkBlendDstIn, PIXMAN_OP_IN_REVERSE, "DstIn"},
    {kQKInkBlendSrcOut, PIXMAN_OP_OUT, "SrcOut"},        {kQKInkBlendDstOut, PIXMAN_OP_OUT_REVERSE, "DstOut"},
    {kQKInkBlendSrcAtop, PIXMAN_OP_ATOP, "SrcAtop"},     {kQKInkBlendDstAtop, PIXMAN_OP_ATOP_REVERSE, "DstAtop"},
    {kQKInkBlendXor, PIXMAN_OP_XOR, "Xor"},              {kQKInkBlendPlus, PIXMAN_OP_ADD, "Plus"},
};

// Whether the entry is pixman's formula bit for bit: atop, its reverse and xor round once
// where pixman rounds twice, and the opaque-destination table's own formulas differ.
bool Agrees(const QKSurfaceCombiner *table, const Peer &peer) {
    if (peer.ink == kQKInkBlendSrcAtop || peer.ink == kQKInkBlendDstAtop || peer.ink == kQKInkBlendXor)
        return false;
    // Compares function pointers. It always holds for the alpha table itself; for the other table
    // it holds only where both share one combiner.
    return table[peer.ink] == QKSurfaceCombinersDstAlpha[peer.ink];
}

void PeerRow(benchmark::State &state, const QKSurfaceCombiner *table, Peer peer, uint32_t opacity) {
    Side ours, theirs;
    // Declared after theirs, so it is destroyed first and its images never outlive the buffer they
    // point to.
    Pixman pixman(theirs.destination, opacity);
    if (Agrees(table, peer)) {
        Ours(table[peer.ink], opacity, ours.destination);
        pixman.run(peer.op);
        if (ours.destination != theirs.destination) {
            state.SkipWithError("the combiner and pixman disagree");
            return;
        }
    }
    QKBenchRowInfo info = {"", "", 1, 4.0 * kWords};
    QKBenchPair(
        state, info,
        [&](int64_t n, QKBenchClock &clock) {
            for (int64_t k = 0; k < n; k++) {
                // Without the reset each pass would composite onto the last result. Under
                // PIXMAN_OP_ADD, for one, 100 plus 100 gives 200, the next pass saturates at 255,
                // and later passes would time different content.
                ours.reset();
                clock.start();
                Ours(table[peer.ink], opacity, ours.destination);
                clock.stop();
            }
        },
        [&](int64_t n, QKBenchClock &clock) {
            for (int64_t k = 0; k < n; k++) {
                theirs.reset();
                clock.start();
                pixman.run(peer.op);
                clock.stop();
            }
        });
}

void OverRow(benchmark::State &state, const QKSurfaceCombiner *table, uint32_t ink, uint32_t opacity) {
    Side ours, over;
    QKBenchRowInfo info = {"", "", 1, 4.0 * kWords};
    auto side = [](QKSurfaceCombiner combine, uint32_t o, Side &s) {
        // The combiner and opacity are captured by value, since they are parameters of a call that
        // has returned by the time this runs; the Side is a reference to a local of OverRow, alive
        // until QKBenchPair returns.
        return [combine, o, &s](int64_t n, QKBenchClock &clock) {
            for (int64_t k = 0; k < n; k++) {
                s.reset();
                clock.start();
                Ours(combine, o, s.destination);
                clock.stop();
            }
        };
    };
    QKBenchPair(state, info, side(table[ink], opacity, ours), side(QKSurfaceCombineSourceOver, opacity, over));
}

// Indexed by ink number, so the order must follow the ink constants. A swapped name would only
// mislabel a row, but a missing one would leave a null pointer at the end, which the name building
// in RegisterRows cannot take.
const char *const kInkNames[kQKInkCount] = {
    "clear", "srcAnd", "srcAndReverse", "srcCopy", "notSrcAnd", "noop", "srcXor", "srcOr", "notSrcAndReverse",
    "notSrcXor", "reverse", "srcOrReverse", "notSrcCopy", "notSrcOr", "notSrcOrReverse", "set", "srcBic",
    "notSrcBic", "blend", "addpin", "addOver", "subPin", "transparent", "addMax", "subOver", "adMin",
    "blendClear", "blendSrc", "blendDst", "blendSrcOver", "blendDstOver", "blendSrcIn", "blendDstIn",
    "blendSrcOut", "blendDstOut", "blendSrcAtop", "blendDstAtop", "blendXor", "blendPlus", "blendMultiply",
    "blendScreen", "blendOverlay", "blendDarken", "blendLighten", "blendDodge", "blendBurn", "blendHardLight",
    "blendSoftLight", "blendDifference", "blendExclusion"};

void RegisterRows() {
    const struct {
        const char *name;
        const QKSurfaceCombiner *table;
    } tables[] = {{"DstAlpha", QKSurfaceCombinersDstAlpha}, {"DstNoAlpha", QKSurfaceCombinersDstNoAlpha}};
    for (const auto &t : tables)
        for (const Peer &peer : kPeers)
            for (uint32_t opacity : {255u, 128u}) {
                // Leaves SrcOver and SrcCopy as the only peers timed at 128: 14 rows at full
                // opacity and 2 at 128 for each table.
                if (opacity != 255 && peer.op != PIXMAN_OP_OVER)
                    continue;
                std::string name = std::string(t.name) + peer.name + "@" + std::to_string(opacity) + "/Pixman";
                // Captures copies, because tables is a local array, gone by the time the benchmark
                // runs.
                benchmark::RegisterBenchmark(name.c_str(), [t, peer, opacity](benchmark::State &state) {
                    PeerRow(state, t.table, peer, opacity);
                })->Unit(benchmark::kMicrosecond);
            }
    for (const auto &t : tables)
        for (uint32_t ink = 0; ink < kQKInkCount; ink++) {
            bool peered = false;
            for (const Peer &peer : kPeers)
                peered = peered || peer.ink == ink;
            // Skips inks the first pass has already registered against pixman, so no ink gets both
            // kinds of row.
            if (peered)
                continue;
            for (uint32_t opacity : {255u, 128u}) {
                std::string name =
                    std::string(t.name) + "_" + kInkNames[ink] + "@" + std::to_string(opacity) + "/SourceOverCombiner";
                benchmark::RegisterBenchmark(name.c_str(), [t, ink, opacity](benchmark::State &state) {
                    OverRow(state, t.table, ink, opacity);
                })->Unit(benchmark::kMicrosecond);
            }
        }
}

} // namespace

int main(int argc, char **argv) {
    // The rows must be registered before QKBenchMain, as nothing here registers them during static
    // initialisation.
    RegisterRows();
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
