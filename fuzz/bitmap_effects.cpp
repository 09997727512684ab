// Bitmap-effects entries over arbitrary bytes: the whole input is the room the entry may
// take. A load that fails leaves the block it would replace as it was; one that loads saves
// its own length, reads back equal and saves the same bytes again. The rectangles of what
// loaded stay inside the 16-bit range and cover the control's rectangle.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "graphics/graphics_context.h"
#include "objects/bitmap_effects.h"
#include "objects/object_stream.h"
#include "platform/services/file_streams.h"

namespace {

bool Same(const QKBitmapEffects *a, const QKBitmapEffects *b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::memcmp(a, b, sizeof *a) == 0;
}

std::string Save(const QKBitmapEffects *effects) {
    QKFileHandle *file = QKSystemOpenWritableMemoryFile();
    CHECK(file != nullptr);
    {
        QKObjectOutputStream out(file);
        CHECK(QKBitmapEffectsSave(effects, out) == 0);
        CHECK(out.flush() == 0);
    }
    std::string bytes(static_cast<const char *>(file->getNative()), size_t(file->getSize()));
    QKSystemCloseFile(file);
    return bytes;
}

uint32_t Load(const void *bytes, size_t size, QKBitmapEffects *&x_effects) {
    QKFileHandle *file = QKSystemOpenMemoryFile(static_cast<const char *>(bytes), uint32_t(size));
    CHECK(file != nullptr);
    uint32_t status;
    {
        QKObjectInputStream in(file, uint32_t(size), false);
        status = QKBitmapEffectsLoad(x_effects, in, size);
    }
    QKSystemCloseFile(file);
    return status;
}

bool Covers(const QKRectangle &outer, const QKRectangle &inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

void CheckRectangles(const QKBitmapEffects *effects) {
    const QKRectangle rects[] = {{10, 20, 100, 40}, {-32768, -32768, 200, 200}, {32600, 32600, 167, 167}, {0, 0, 0, 0}};
    for (const QKRectangle &r : rects) {
        QKRectangle bounds = QKBitmapEffectsComputeBounds(effects, r);
        CHECK(int32_t(bounds.x) + bounds.width <= 32767 && int32_t(bounds.y) + bounds.height <= 32767);
        if (r.width != 0)
            CHECK(Covers(bounds, r));
        QKRectangle clip = QKBitmapEffectsComputeClip(effects, r, rects[0]);
        CHECK(int32_t(clip.x) + clip.width <= 32767 && int32_t(clip.y) + clip.height <= 32767);
    }
    QKBitmapEffectWords words[kQKBitmapEffectCount];
    QKBitmapEffectsGetWords(effects, words, kQKBitmapEffectCount);
    for (uint32_t k = 0; k < kQKBitmapEffectCount; k++)
        CHECK(words[k].present == QKBitmapEffectsHas(effects, k));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A block already in place, so that a failed load shows whether it was kept.
    QKBitmapEffects before = {1u << kQKBitmapEffectOuterGlow, {}};
    before.effects[kQKBitmapEffectOuterGlow] = QKBitmapEffectDefault(kQKBitmapEffectOuterGlow);
    QKBitmapEffects *effects = nullptr;
    CHECK(QKBitmapEffectsCopy(effects, &before));
    if (Load(data, size, effects) != 0) {
        CHECK(Same(effects, &before));
        QKBitmapEffectsDestroy(effects);
        return 0;
    }
    CheckRectangles(effects);
    std::string first = Save(effects);
    CHECK(first.size() == QKBitmapEffectsMeasure(effects));
    QKBitmapEffects *again = nullptr;
    if (!first.empty()) {
        CHECK(Load(first.data(), first.size(), again) == 0);
        CHECK(Same(again, effects));
        CHECK(Save(again) == first);
    } else {
        CHECK(effects == nullptr);
    }
    QKBitmapEffectsDestroy(again);
    QKBitmapEffectsDestroy(effects);
    return 0;
}
