/*
 * Checks a list of dash lengths, stores it as doubles with an even count, and hands it with its
 * phase to a cairo context for stroking.
 */
#include "platform/raster/dash.h"

#include "foundation/value.h"

#include <cairo.h>
#include <cmath>

QKRasterDashEffect::~QKRasterDashEffect() { QKMemoryDeleteArray(m_lengths); }

bool QKRasterDashEffect::create(const float *lengths, uint32_t count, float phase, QKRasterDashEffect *&r_effect) {
    if (count == 0 || lengths == nullptr || !std::isfinite(phase))
        return false;
    double total = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (!std::isfinite(lengths[i]) || lengths[i] < 0)
            return false;
        total += lengths[i];
    }
    // cairo treats a negative length or an all-zero list as an error of the context, so such lists
    // are refused here, before any drawing.
    if (!(total > 0) || !std::isfinite(total))
        return false;
    // An odd list runs twice, so that every length serves once as on and once as off.
    uint64_t drawn = count % 2 == 1 ? uint64_t(count) * 2 : count;
    if (drawn > UINT32_MAX)
        return false;
    QKRasterDashEffect *effect = new QKRasterDashEffect;
    if (effect == nullptr)
        return false;
    if (!QKMemoryNewArray(size_t(drawn), sizeof(double), effect->m_lengths)) {
        effect->release();
        return false;
    }
    // The index wraps at count: 3, 1, 2 is stored as 3, 1, 2, 3, 1, 2, while an even list is
    // copied once.
    for (uint64_t i = 0; i < drawn; i++)
        effect->m_lengths[i] = lengths[i % count];
    effect->m_count = uint32_t(drawn);
    effect->m_phase = phase;
    r_effect = effect;
    return true;
}

void QKRasterDashEffect::applyToCairo(cairo_t *cr) const { cairo_set_dash(cr, m_lengths, int(m_count), m_phase); }
