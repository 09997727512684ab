/*
 * Adapts patterns and fonts to the table of functions through which the graphics context draws.
 * Patterns are retained, locked for a device transform, unlocked and released; text is measured
 * and drawn through a font. Each function forwards to the pattern, font or effect code and keeps
 * no state.
 */
#include "objects/graphics_host.h"

#include "objects/control.h"

#include "objects/pattern_list.h"
#include "text/fonts/font.h"

static QKPattern *RetainPattern(QKPattern *pattern) { return QKPatternRetain(pattern); }

static void ReleasePattern(QKPattern *pattern) { QKPatternRelease(pattern); }

static bool LockPattern(QKPattern *pattern, const QKGfxAffineTransform &device, QKGfxImageRef &r_image,
                        QKGfxAffineTransform &r_transform, uint32_t &r_filter, bool &r_locked) {
    QKPatternTransform drawing = {device.a, device.b, device.c, device.d, device.tx, device.ty};
    QKPatternTransform t;
    // On failure r_transform and r_filter are left unset, so the caller may use them only after
    // true.
    if (!QKPatternLock(pattern, drawing, r_image, t, r_locked))
        return false;
    r_transform = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    r_filter = QKPatternGetFilter(pattern);
    return true;
}

static void UnlockPattern(bool locked, QKGfxImageRef image) { QKPatternUnlock(locked, image); }

static void MeasureText(QKFont *font, const QKString *text, uint32_t start, uint32_t length,
                        const QKGfxAffineTransform &transform, float &r_width, int32_t &r_ascent,
                        int32_t &r_descent) {
    r_width = font->measureTextRange(text, start, length, transform);
    // Ascent and descent belong to the font, not to the measured range.
    r_ascent = font->getAscent();
    r_descent = font->getDescent();
}

static void EffectWords(const QKBitmapEffects *effects, QKBitmapEffectWords (&r_words)[kQKBitmapEffectCount]) {
    QKBitmapEffectsGetWords(effects, r_words, kQKBitmapEffectCount);
}

// Filled by position, so the order must follow the struct's.
const QKGraphicsContextHost kQKObjectGraphicsHost = {RetainPattern,  ReleasePattern, LockPattern, UnlockPattern,
                                                     MeasureText,    QKFontDrawText, EffectWords};
