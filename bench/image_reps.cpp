// Every draw of an image locks a frame: lockImageFrame and unlockImageFrame of frame 0 of a
// cached three-frame representation of 64 x 64 pixels, 1,000,000 times, against
// QKGfxImageRetain and QKGfxImageRelease of the same frame's image as often. The
// representation's frames are decoded once before timing (each side's first lock is checked
// to hand out that image); the allocations of 1,000,000 locks are counted afterwards.
//
//   build/bench/bench/bench_image_reps [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include "foundation/foundation.h"
#include "images/image_bitmap.h"
#include "images/image_rep.h"

#include "bench/allocation_count.h"

namespace {

constexpr uint32_t kSide = 64, kFrames = 3;
constexpr int64_t kLocksPerUnit = 1000000;

// Three opaque frames made in memory, as a decoder would hand them over.
class MemoryRep : public QKLoadableImageRep {
public:
    uint32_t getType() override { return kQKImageRepTypeResident; }
    uint32_t getDataType() override { return 0; }
    uint32_t getFrameCount() override { return kFrames; }
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override {
        r_width = r_height = kSide;
        return true;
    }
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override {
        QKImageFrame *frames = nullptr;
        if (!QKMemoryNewArray(kFrames, sizeof(QKImageFrame), frames))
            return false;
        for (uint32_t i = 0; i < kFrames; i++) {
            frames[i] = {};
            if (!QKImageBitmapCreate(kSide, kSide, frames[i].bitmap)) {
                QKImageFrameListDestroy(frames, i);
                return false;
            }
            QKImageBitmapFill(frames[i].bitmap, 0xFF000000u | i);
            frames[i].x_scale = frames[i].y_scale = 1.0f;
        }
        r_frames = frames;
        r_count = kFrames;
        r_premultiplied = false;
        return true;
    }
};

void LockAgainstRetain(benchmark::State &state) {
    MemoryRep *rep = new MemoryRep;
    QKImageRepCacheAdd(rep);
    rep->retain();
    QKImageFrame frame;
    if (!rep->lockImageFrame(0, 1.0f, frame)) {
        state.SkipWithError("no frame");
        rep->release();
        return;
    }
    QKGfxImageRef image = QKGfxImageRetain(frame.image);
    rep->unlockImageFrame(0, frame);
    bool same = true;
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n * kLocksPerUnit; k++) {
            QKImageFrame locked;
            same &= rep->lockImageFrame(0, 1.0f, locked);
            benchmark::DoNotOptimize(locked.image);
            rep->unlockImageFrame(0, locked);
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n * kLocksPerUnit; k++) {
            benchmark::DoNotOptimize(QKGfxImageRetain(image));
            QKGfxImageRelease(image);
        }
    };
    QKBenchPair(state,
                {"lock and unlock frame 0 of a cached three-frame representation, 1,000,000 times",
                 "QKGfxImageRetain and QKGfxImageRelease of the frame's image (goal: ratio at most 1.5)",
                 double(kLocksPerUnit)},
                engine, baseline);
    if (!same)
        state.SkipWithError("a lock failed");
    uint64_t before = QKBenchAllocations();
    engine(1);
    state.counters["allocations per lock"] = double(QKBenchAllocations() - before) / double(kLocksPerUnit);
    QKGfxImageRelease(image);
    rep->release();
}
QK_BENCH_ROW(LockAgainstRetain, "ImageReps/image_retain");

bool Initialise() {
    QKImageRepCacheInitialize();
    return QKFoundationInitialize();
}

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
