// The gradient paint record: immutable once made, shared by reference between drawing
// states (a plain count: it lives on the engine thread). The legacy gradient shader
// (graphics/gfx/legacy_gradient.h) interprets it.
#pragma once

#include "graphics/gfx/geometry.h"

#include <cstdint>

// Function numbers.
constexpr int32_t kQKGfxGradientLinear = 0;
constexpr int32_t kQKGfxGradientRadial = 1;
constexpr int32_t kQKGfxGradientConical = 2;
constexpr int32_t kQKGfxGradientDiamond = 3;
constexpr int32_t kQKGfxGradientSpiral = 4;
constexpr int32_t kQKGfxGradientXY = 5;
constexpr int32_t kQKGfxGradientSqrtXY = 6;

struct QKGfxGradient {
    int32_t function;
    QKGfxColor *colors;   // unpremultiplied
    float *offsets;       // 0.0 to 1.0, ascending
    uint32_t count;
    uint8_t mirror;
    uint8_t wrap;
    uint32_t repeats;
    QKGfxAffineTransform transform; // gradient space to user space
    int32_t filter;
    uint32_t references;
};
typedef QKGfxGradient *QKGfxGradientRef;

// Copies both arrays; count 1.
bool QKGfxGradientCreate(int32_t function, const float *offsets, const QKGfxColor *colors, uint32_t count,
                         bool mirror, bool wrap, uint32_t repeats, QKGfxAffineTransform transform, int32_t filter,
                         QKGfxGradientRef &r_gradient);
// Null is accepted by both.
QKGfxGradientRef QKGfxGradientRetain(QKGfxGradientRef gradient);
void QKGfxGradientRelease(QKGfxGradientRef gradient);
