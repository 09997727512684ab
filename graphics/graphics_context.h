// The drawing context that draws at once through a graphics-layer context: stack windows,
// tile-cache layers, snapshots, offscreen images and visual effects. Engine coordinates are
// whole pixels: lines and hairlines are drawn through pixel centres, rounded rectangles and
// arcs are built on a doubled integer grid so that they come out the same at every origin,
// and clips always lie on device pixel edges.
#pragma once

#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/path.h"

#include <cstdint>

class QKGraphicsContext : public QKDrawingContext {
public:
    // The context is retained; a device transform that is not whole numbers locks
    // antialiasing on.
    explicit QKGraphicsContext(QKGfxContextRef context);
    ~QKGraphicsContext() override;
    QKGraphicsContext(const QKGraphicsContext &) = delete;
    QKGraphicsContext &operator=(const QKGraphicsContext &) = delete;

    void beginLayer(bool force) override;
    bool beginLayerWithEffects(const QKBitmapEffects *effects, const QKRectangle &shape) override;
    void endLayer() override;
    uint32_t getType() const override { return kQKDrawingContextGraphics; }
    bool changeOpaque(bool) override { return true; }
    void setPrintMode() override {}

    void save() override;
    void restore() override;
    void clipToRect(const QKRectangle &rect) override;
    void setClip(const QKRectangle &rect) override;
    QKRectangle getClip() const override;
    void clearClip() override {}
    void setOrigin(int16_t x, int16_t y) override;
    void clearOrigin() override;

    void setQuality(uint8_t quality) override;
    void setInk(uint8_t ink) override;
    uint8_t getInk() const override { return m_ink; }
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override { return m_opacity; }
    void setForeground(const QKColor &color) override;
    void setBackground(const QKColor &color) override { m_background = color; }
    void setDashes(uint16_t offset, const uint8_t *lengths, uint16_t count) override;
    void setFillStyle(int16_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) override;
    void getFillStyle(int16_t &r_style, QKPattern *&r_pattern, int16_t &r_origin_x,
                      int16_t &r_origin_y) const override;
    void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override;
    void getLineAttributes(uint16_t &r_width, uint16_t &r_style, uint16_t &r_cap, uint16_t &r_join) const override;
    void setMiterLimit(double limit) override;
    double getMiterLimit() const override { return m_miter_limit; }
    void setGradient(const QKGradientFill *gradient) override;

    void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void drawLines(const QKPoint *points, uint16_t count, bool closed) override;
    void drawSegments(const QKSegment *segments, uint16_t count) override;
    void drawText(float x, int16_t y, const QKString *text, QKFont *font, bool image, int32_t rtl,
                  int32_t segmented) override;
    void drawTextRun(float x, int16_t y, const QKString *text, uint32_t start, uint32_t length, QKFont *font,
                     bool image, int32_t rtl, int32_t segmented) override;
    void drawRect(const QKRectangle &rect, bool inside) override;
    void fillRect(const QKRectangle &rect, bool inside) override;
    void fillRects(const QKRectangle *rects, uint16_t count) override;
    void fillPolygon(const QKPoint *points, uint16_t count) override;
    void drawRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) override;
    void fillRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) override;
    void drawArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) override;
    void drawSegment(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) override;
    void fillArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) override;
    void drawPath(const QKPath *path) override;
    void fillPath(const QKPath *path, bool even_odd) override;
    void drawEPS(const void *, uint32_t, bool, uint32_t, const QKRectangle &) override {}
    void reservedA(const uint32_t (&)[21]) override {}
    void drawImage(const QKImageDescriptor &image, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                   int16_t dy) override;
    void drawLink(const QKString *, const QKRectangle &) override {}
    void reservedB(uint32_t, uint32_t, uint32_t) override {}
    bool drawTheme(int32_t type, const QKThemeElement &element) override;

    bool lockGfxContext(QKGfxContextRef &r_context) override;
    void unlockGfxContext(QKGfxContextRef context) override;
    QKRegion *getClipRegion() override { return nullptr; }
    void setClipRegion(QKRegion *) override {}

    uint16_t getDepth() const override { return 32; }
    QKColor getBlack() const override;
    QKColor getWhite() const override;
    QKColor getGray() const override;
    QKColor getBackgroundColor() const override;

    const QKColor &getBackground() const { return m_background; }

private:
    // The inset rectangle of a stroke or fill.
    QKGfxRectangle strokeInset(const QKRectangle &rect, bool inside) const;
    QKGfxRectangle fillInset(const QKRectangle &rect, bool inside) const;
    void applyDashes();
    // Appends the path (nothing when it is null) and strokes or fills it.
    void strokeGfxPath(QKGfxPathRef path);
    void fillGfxPath(QKGfxPathRef path);

    QKGfxContextRef m_context;
    QKColor m_background;
    uint8_t m_ink = kQKInkBlendSrcOver;
    uint8_t m_opacity = 255;
    int32_t m_pattern_x = 0, m_pattern_y = 0;
    QKPattern *m_pattern = nullptr;
    int16_t m_fill_style = kQKFillSolid;
    uint16_t m_line_width = 0;
    uint16_t m_line_style = kQKLineSolid;
    uint16_t m_cap = kQKCapButt;
    uint16_t m_join = kQKJoinBevel;
    double m_miter_limit = 0;
    float m_dash_offset = 0;
    float *m_dash_lengths = nullptr;
    uint32_t m_dash_count = 0;
    bool m_antialias_locked = false;
};

// The same drawing for an object's snapshot; only the type differs.
class QKSnapshotGraphicsContext : public QKGraphicsContext {
public:
    explicit QKSnapshotGraphicsContext(QKGfxContextRef context) : QKGraphicsContext(context) {}
    uint32_t getType() const override { return kQKDrawingContextSnapshot; }
};

// The graphics-layer blend mode an ink draws with; inks above the table draw source over.
uint32_t QKGraphicsContextInkToBlendMode(uint32_t ink);
// The graphics-layer blend mode of a layer effect's mode (its low 4 bits).
uint32_t QKGraphicsContextEffectBlendMode(uint32_t mode);

// One effect as the objects keep it: a colour word, a packed word (blend mode bits 0-3, size
// 7-14, spread 15-22, angle 23-31; bit 31 the inner glow's source) and the shadows' distance
// word (low 15 bits), present or not.
struct QKBitmapEffectWords {
    bool present;
    uint32_t color;
    uint32_t packed;
    uint32_t distance;
};
// Slots of the five effects.
enum : uint32_t {
    kQKBitmapEffectDropShadow,
    kQKBitmapEffectInnerShadow,
    kQKBitmapEffectOuterGlow,
    kQKBitmapEffectInnerGlow,
    kQKBitmapEffectColorOverlay,
    kQKBitmapEffectCount,
};
// The drop shadow's knockout bit in its distance word.
constexpr uint32_t kQKBitmapEffectKnockoutBit = 1u << 15;
// The graphics layer's record of the effects present.
QKGfxLayerEffects QKGraphicsContextMakeLayerEffects(const QKBitmapEffectWords (&words)[kQKBitmapEffectCount]);

// The outlines the context hands to the graphics layer, built into a mutable path from an
// already inset rectangle. A rounded rectangle of radius r; an arc of the inscribed oval from
// start through angle degrees (nothing when the rectangle or the angle is empty), as a pie
// slice when asked. False when nothing was added.
bool QKGraphicsContextAddRoundRect(QKGfxPathRef path, QKGfxRectangle rect, uint16_t radius);
bool QKGraphicsContextAddArc(QKGfxPathRef path, QKGfxRectangle rect, uint16_t start, uint16_t angle, bool pie);
// The engine path as a graphics-layer path, command by command up to its end byte (other
// command bytes are skipped). False when the path cannot be made.
bool QKGraphicsContextConvertPath(const QKPath &path, QKGfxPathRef &r_path);

// What the graphics context needs of the object model above it, installed by the object
// model (objects/graphics_host.h): fill patterns locked for drawing, and text measured and
// drawn. Without a host a tiled fill has no pattern to paint and text draws nothing.
struct QKGraphicsContextHost {
    QKPattern *(*retain_pattern)(QKPattern *pattern);
    void (*release_pattern)(QKPattern *pattern);
    // The image, its transform (mapping pattern space onto user space) and filter to paint
    // the pattern under the device transform; r_locked says whether unlock is owed.
    bool (*lock_pattern)(QKPattern *pattern, const QKGfxAffineTransform &device, QKGfxImageRef &r_image,
                         QKGfxAffineTransform &r_transform, uint32_t &r_filter, bool &r_locked);
    void (*unlock_pattern)(bool locked, QKGfxImageRef image);
    // The run's width under the transform, and the font's ascent and descent.
    void (*measure_text)(QKFont *font, const QKString *text, uint32_t start, uint32_t length,
                         const QKGfxAffineTransform &transform, float &r_width, int32_t &r_ascent,
                         int32_t &r_descent);
    void (*draw_text)(QKGfxContextRef context, float x, int16_t y, const QKString *text, uint32_t start,
                      uint32_t length, QKFont *font, bool rtl, bool segmented);
    // The words of each effect the object's record holds (absent ones not present).
    void (*effect_words)(const QKBitmapEffects *effects, QKBitmapEffectWords (&r_words)[kQKBitmapEffectCount]);
};
void QKGraphicsContextSetHost(const QKGraphicsContextHost *host);

// What draws native widgets (QKWindowsThemeDrawWidget), installed by the Windows layer;
// without one drawTheme answers false.
typedef bool (*QKThemeDrawWidgetProvider)(QKGfxContextRef context, int32_t type, const QKThemeElement &element);
void QKGraphicsContextSetThemeProvider(QKThemeDrawWidgetProvider provider);
