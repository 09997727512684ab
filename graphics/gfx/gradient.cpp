/*
 * Builds gradient paint records that own private copies of their colours and offsets, then hands
 * them out by a plain reference count whose last release frees both arrays and the record.
 */
#include "graphics/gfx/gradient.h"

#include "foundation/value.h"

#include <cstring>

bool QKGfxGradientCreate(int32_t function, const float *offsets, const QKGfxColor *colors, uint32_t count,
                         bool mirror, bool wrap, uint32_t repeats, QKGfxAffineTransform transform, int32_t filter,
                         QKGfxGradientRef &r_gradient) {
    QKGfxGradient *g = nullptr;
    if (!QKMemoryNew(sizeof(QKGfxGradient), g))
        return false;
    // Release can clean up after either allocation fails only because the count and any unset
    // array pointer still read as zero here.
    if (!QKMemoryNewArray(count, sizeof(QKGfxColor), g->colors) || !QKMemoryNewArray(count, sizeof(float), g->offsets)) {
        QKGfxGradientRelease(g);
        return false;
    }
    if (count != 0) {
        memcpy(g->colors, colors, count * sizeof(QKGfxColor));
        memcpy(g->offsets, offsets, count * sizeof(float));
    }
    g->function = function;
    g->count = count;
    g->mirror = mirror ? 1 : 0;
    g->wrap = wrap ? 1 : 0;
    g->repeats = repeats;
    g->transform = transform;
    g->filter = filter;
    g->references = 1;
    r_gradient = g;
    return true;
}

QKGfxGradientRef QKGfxGradientRetain(QKGfxGradientRef gradient) {
    if (gradient != nullptr)
        gradient->references++;
    return gradient;
}

// A record that failed half-made has count 0 and goes at once.
void QKGfxGradientRelease(QKGfxGradientRef gradient) {
    // Zero is tested before the decrement: a half-made record's count of 0 would otherwise wrap to
    // 4294967295 and the record would stay allocated.
    if (gradient == nullptr || (gradient->references != 0 && --gradient->references != 0))
        return;
    QKMemoryDeleteArray(gradient->colors);
    QKMemoryDeleteArray(gradient->offsets);
    QKMemoryDelete(gradient);
}
