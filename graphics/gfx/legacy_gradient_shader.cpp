/*
 * Adapts the legacy gradient's shading record to the raster kit's shader interface: construction
 * retains the gradient, setUp builds the integer context for the kit's matrix, shadeSpan then
 * fills pixels from it, and destruction releases both.
 */
#include "graphics/gfx/legacy_gradient_shader.h"

QKGfxLegacyGradientShader::QKGfxLegacyGradientShader(QKGfxGradient *gradient, QKGfxRectangle bounds) {
    QKGfxLegacyGradientShadingInitialize(m_shading, gradient, bounds);
}

QKGfxLegacyGradientShader::~QKGfxLegacyGradientShader() {
    QKGfxLegacyGradientShadingFinalize(m_shading);
}

bool QKGfxLegacyGradientShader::setUp(const QKRasterShaderSetUp &setup) {
    QKRasterIRect b = setup.bounds;
    int64_t kit_width = int64_t(b.right) - b.left;
    // An empty or reversed rectangle passes 0, which makes the shading size its rows from the
    // mapped bounds instead.
    uint32_t span_width = kit_width > 0 && kit_width <= int64_t(UINT32_MAX) ? uint32_t(kit_width) : 0;
    if (!QKGfxLegacyGradientShadingSetUp(m_shading, QKGfxAffineTransformFromKitMatrix(setup.matrix), span_width))
        return false;
    return QKRasterShader::setUp(setup);
}

void QKGfxLegacyGradientShader::shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) {
    QKGfxLegacyGradientShadingShadeSpan(m_shading, x, y, span, count);
}

bool QKGfxGradientCreateShader(QKGfxGradient *gradient, QKGfxRectangle bounds, QKRasterShader *&r_shader) {
    QKGfxLegacyGradientShader *shader = new QKGfxLegacyGradientShader(gradient, bounds);
    if (shader == nullptr)
        return false;
    r_shader = shader;
    return true;
}
