/*
 * Measures every run as zero wide and ignores every request to draw.
 */
#include "text/font.h"

float QKFont::measureTextRange(const QKString *, uint32_t, uint32_t, const QKGfxAffineTransform &) const {
    return 0;
}

void QKFontDrawText(QKGfxContextRef, float, int16_t, const QKString *, uint32_t, uint32_t, QKFont *, bool, bool) {}
