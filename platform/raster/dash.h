// The dash effect of strokes: on and off lengths from a phase. A list of odd length is
// repeated once (on and off swap on the second pass), as cairo does.
#pragma once

#include "platform/raster/object.h"

#include <cstdint>

typedef struct _cairo cairo_t;

class QKRasterDashEffect : public QKRasterObject {
public:
    // Copies the lengths. False when count is 0, a length is negative or not finite, all
    // lengths are 0, the phase is not finite, or memory runs out.
    static bool create(const float *lengths, uint32_t count, float phase, QKRasterDashEffect *&r_effect);

    // The lengths as drawn: an odd list doubled.
    uint32_t count() const { return m_count; }
    const double *lengths() const { return m_lengths; }
    double phase() const { return m_phase; }

    void applyToCairo(cairo_t *cr) const;

private:
    QKRasterDashEffect() = default;
    ~QKRasterDashEffect() override;
    double *m_lengths = nullptr;
    uint32_t m_count = 0;
    double m_phase = 0;
};
