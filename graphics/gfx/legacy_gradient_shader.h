// The legacy gradient as a raster-kit shader: every gradient fill and stroke of the layer
// paints through one. The kit sets it up once per draw and asks for spans of premultiplied
// pixels; the kit then scales them by the paint's alpha.
#pragma once

#include "graphics/gfx/legacy_gradient.h"
#include "platform/raster/shader.h"

class QKGfxLegacyGradientShader : public QKRasterShader {
public:
    // Retains the gradient; bounds are the user-space rectangle the paint will cover.
    QKGfxLegacyGradientShader(QKGfxGradient *gradient, QKGfxRectangle bounds);

    // The kit's base set-up is asked last, as the gradient's own may already have failed.
    bool setUp(const QKRasterShaderSetUp &setup) override;
    void shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) override;

    const QKGfxLegacyGradientShading &shading() const { return m_shading; }

protected:
    ~QKGfxLegacyGradientShader() override;

private:
    QKGfxLegacyGradientShading m_shading;
};

// A shader over the gradient for a paint covering bounds (user space), with one reference.
bool QKGfxGradientCreateShader(QKGfxGradient *gradient, QKGfxRectangle bounds, QKRasterShader *&r_shader);
