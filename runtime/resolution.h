// Pixel scale: whether logical coordinates differ from device pixels, and by which factor.
// The platform answers through a provider table; the portable one (until the Windows layer
// installs its own) says pixel scaling is not in use and cannot change, with the system's
// and the platform's scale 1.
#pragma once

#include <cstdint>

struct QKResolutionProvider {
    // Whether pixel scaling is in use: the system reports it and the mode allows it.
    bool (*usesPixelScaling)();
    // Whether the use of pixel scaling, and the scale, may change.
    bool (*canChangePixelScaling)();
    // The system's pixel scale.
    float (*systemPixelScale)();
    // The platform's own scale, which the user-interface scale divides by.
    float (*platformPixelScale)();
};

extern bool QKusepixelscaling;
// 1 while pixel scaling is off.
extern float QKpixelscale;

// Hands the provider (none: the portable table) to the resolution layer, then reads
// whether pixel scaling is in use and the scale (the system's when in use, else 1).
void QKResolutionRefresh(const QKResolutionProvider *provider);
const QKResolutionProvider &QKResolutionGetProvider();
bool QKResolutionCanChangePixelScaling();
// Nothing when the flag is unchanged or the platform cannot change it.
void QKResolutionSetUsePixelScaling(bool use);
bool QKResolutionGetUsePixelScaling();
float QKResolutionGetPixelScale();
// Stored only while pixel scaling is in use and when it differs.
void QKResolutionSetPixelScale(float scale);
// The pixel scale divided by the platform's own.
float QKResolutionGetUIScale();
// The pixel scale of every monitor in list order, or of the first only; none (count 0)
// without monitors or display. The array comes from QKMemoryNewArray and is the caller's.
bool QKResolutionGetScreenPixelScales(bool all, double *&r_scales, uint32_t &r_count);

// A growable array of doubles (from QKMemoryNewArray).
struct QKNumberArray {
    double *values;
    uint32_t count;
};
// Adds the value last; false (the array as it was) when it cannot grow.
bool QKNumberArrayAppend(QKNumberArray &x_array, double value);
