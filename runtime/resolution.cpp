/*
 * Keeps the pixel scale and its on/off flag in two globals, filled from a provider table.
 * QKResolutionRefresh() installs a table and reads both; switching the flag reads the scale again.
 * The scales of single screens come from the display instead, gathered in a growing array.
 */
#include "runtime/resolution.h"

#include "runtime/display.h"

bool QKusepixelscaling = false;
float QKpixelscale = 1.0f;

namespace {

bool NotInUse() {
    return false;
}
bool CannotChange() {
    return false;
}
float UnitScale() {
    return 1.0f;
}

const QKResolutionProvider kPortableProvider = {
    .usesPixelScaling = NotInUse,
    .canChangePixelScaling = CannotChange,
    .systemPixelScale = UnitScale,
    .platformPixelScale = UnitScale,
};

const QKResolutionProvider *s_provider = &kPortableProvider;

// Depends on the flag, so callers set QKusepixelscaling first.
void ReadScale() {
    QKpixelscale = QKusepixelscaling ? s_provider->systemPixelScale() : 1.0f;
}

} // namespace

void QKResolutionRefresh(const QKResolutionProvider *provider) {
    // Null brings back the portable table, so s_provider can be called unchecked. Only the pointer
    // is kept: the table must outlive its use.
    s_provider = provider != nullptr ? provider : &kPortableProvider;
    QKusepixelscaling = s_provider->usesPixelScaling();
    ReadScale();
}

const QKResolutionProvider &QKResolutionGetProvider() {
    return *s_provider;
}

bool QKResolutionCanChangePixelScaling() {
    return s_provider->canChangePixelScaling();
}

void QKResolutionSetUsePixelScaling(bool use) {
    if (use == QKusepixelscaling || !s_provider->canChangePixelScaling())
        return;
    QKusepixelscaling = use;
    ReadScale();
}

bool QKResolutionGetUsePixelScaling() {
    return QKusepixelscaling;
}

float QKResolutionGetPixelScale() {
    return QKpixelscale;
}

void QKResolutionSetPixelScale(float scale) {
    if (QKusepixelscaling && scale != QKpixelscale)
        QKpixelscale = scale;
}

float QKResolutionGetUIScale() {
    // At pixel scale 3 and platform scale 2 this gives 1.5. The platform scale must not be 0.
    return QKpixelscale / s_provider->platformPixelScale();
}

bool QKResolutionGetScreenPixelScales(bool all, double *&r_scales, uint32_t &r_count) {
    const QKDisplayInfo *displays = nullptr;
    uint32_t count = QKdisplay != nullptr ? QKdisplay->getDisplays(displays, false) : 0;
    if (!all && count > 1)
        count = 1;
    QKNumberArray scales = {nullptr, 0};
    for (uint32_t i = 0; i < count; i++)
        if (!QKNumberArrayAppend(scales, displays[i].scale)) {
            // Drops the part already gathered; the caller's outputs stay untouched.
            QKMemoryDeleteArray(scales.values);
            return false;
        }
    r_scales = scales.values;
    r_count = scales.count;
    return true;
}

bool QKNumberArrayAppend(QKNumberArray &x_array, double value) {
    // Works on copies, so a failed resize leaves x_array as it was. The resize updates count,
    // which makes count - 1 the new slot.
    void *block = x_array.values;
    uint32_t count = x_array.count;
    if (count == UINT32_MAX || !QKMemoryResizeArray(size_t(count) + 1, sizeof(double), block, count))
        return false;
    x_array.values = static_cast<double *>(block);
    x_array.count = count;
    x_array.values[count - 1] = value;
    return true;
}
