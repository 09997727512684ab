// The recording context: a drawing context that keeps every drawing call as a mark of a
// display list, with the stroke, fill and background records and the clip in force. A
// printer context derives from it: once the card is drawn, execute hands each mark the
// device can draw to drawMark and rasterises the others over their bounds, replaying the
// display list into a graphics drawing context over the fallback bitmap.
//
// Marks, records, points, characters, dash data and copied bytes live in an arena of blocks
// of whole 4096-byte pages, freed together with the context. Records are shared by
// consecutive marks until an attribute changes after a mark used them.
#pragma once

#include "graphics/drawing_context.h"

#include <cstddef>
#include <cstdint>

struct QKRecordedStroke {
    int16_t style; // 0 solid, 1 dashed
    int16_t width;
    int16_t cap;
    int16_t join;
    uint8_t *dash_data;
    uint16_t dash_length; // bytes
    uint16_t dash_offset;
    double miter_limit;
    // Whether a call set the limit in force (restore undoes it as on a graphics context);
    // without one a replay draws with the target's default limit.
    uint8_t miter_given;
};

struct QKRecordedFill {
    int16_t fill_style;
    QKColor color;
    QKPattern *pattern; // one reference, or none
    int16_t origin_x, origin_y;
    const QKGradientFill *gradient; // borrowed
    QKRecordedFill *replaced;       // the record this one replaced
};

enum : uint32_t {
    kQKMarkLine = 1,
    kQKMarkPolygon = 2,
    kQKMarkText = 3,
    kQKMarkRectangle = 4,
    kQKMarkRoundRectangle = 5,
    kQKMarkArc = 6,
    kQKMarkImage = 7,
    kQKMarkEPS = 8,
    kQKMarkTheme = 10,
    kQKMarkGroup = 11,
    kQKMarkLink = 12,
    kQKMarkPath = 13,
};

struct QKMark {
    uint32_t kind;
    QKMark *next;
    QKMark *previous;
    QKRectangle clip;
    QKRecordedStroke *stroke;
    QKRecordedFill *fill;
    // The quality in force, replayed so that a fallback draws as the screen does.
    uint8_t quality;
};

struct QKLineMark : QKMark {
    int16_t x1, y1, x2, y2;
};

struct QKPolygonMark : QKMark {
    QKPoint *points;
    uint16_t count;
    uint8_t closed;
};

struct QKTextMark : QKMark {
    QKRecordedFill *background;
    QKFont *font;
    int16_t x, y;
    void *chars;
    uint16_t length; // characters
    uint8_t encoding; // 0 native 8-bit, 1 UTF-16
    // The direction and segmentation flags of the call, replayed as given.
    int32_t rtl;
    int32_t segmented;
};

struct QKRectangleMark : QKMark {
    QKRectangle rect;
    int16_t inset;
};

struct QKRoundRectangleMark : QKMark {
    QKRectangle rect;
    int16_t radius;
    int16_t inset;
};

struct QKArcMark : QKMark {
    QKRectangle rect;
    int16_t start, angle;
    uint8_t flags; // bit 0: closed
    int16_t inset;
};

struct QKImageMark : QKMark {
    // The descriptor with its image retained; encoded bytes riding along are copied into
    // the arena, since the caller lends them only for the call.
    QKImageDescriptor descriptor;
    int16_t sx, sy;
    uint16_t width, height;
    int16_t dx, dy;
    QKImageMark *next_image;
};

struct QKEPSMark : QKMark {
    uint32_t owned;
    const void *data;
    uint32_t length;
    QKRectangle rect;
    uint32_t size;
};

struct QKThemeMark : QKMark {
    int32_t type;
    QKThemeElement element;
};

struct QKGroupMark : QKMark {
    QKMark *first;
    QKMark *last;
    uint8_t opacity;
    uint8_t ink;
    const QKBitmapEffects *effects; // borrowed
    QKRectangle effects_rect;
};

struct QKLinkMark : QKMark {
    char *text;
    QKRectangle rect;
};

struct QKPathMark : QKMark {
    uint32_t command_count; // the end byte included
    uint8_t *commands;
    uint32_t point_count;
    QKPathPoint *points;
    uint8_t even_odd;
};

struct QKMarkGroupEntry {
    QKMarkGroupEntry *previous;
    uint32_t nesting;
    QKGroupMark *group;
};

class QKRecordingContext : public QKDrawingContext {
public:
    explicit QKRecordingContext(const QKRectangle &page);
    ~QKRecordingContext() override;
    QKRecordingContext(const QKRecordingContext &) = delete;
    QKRecordingContext &operator=(const QKRecordingContext &) = delete;

    void beginLayer(bool force) override;
    bool beginLayerWithEffects(const QKBitmapEffects *effects, const QKRectangle &shape) override;
    void endLayer() override;
    uint32_t getType() const override { return kQKDrawingContextPrinting; }
    bool changeOpaque(bool) override { return false; }
    void setPrintMode() override {}

    void save() override;
    void restore() override;
    void clipToRect(const QKRectangle &rect) override;
    void setClip(const QKRectangle &rect) override { m_clip = rect; }
    QKRectangle getClip() const override { return m_clip; }
    void clearClip() override;
    void setOrigin(int16_t, int16_t) override {}
    void clearOrigin() override {}

    void setQuality(uint8_t quality) override { m_quality = quality; }
    void setInk(uint8_t ink) override { m_ink = ink; }
    uint8_t getInk() const override { return m_ink; }
    void setOpacity(uint8_t opacity) override { m_opacity = opacity; }
    uint8_t getOpacity() const override { return m_opacity; }
    void setForeground(const QKColor &color) override;
    void setBackground(const QKColor &color) override;
    void setDashes(uint16_t offset, const uint8_t *lengths, uint16_t count) override;
    void setFillStyle(int16_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) override;
    void getFillStyle(int16_t &r_style, QKPattern *&r_pattern, int16_t &r_origin_x, int16_t &r_origin_y) const override;
    void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override;
    void getLineAttributes(uint16_t &r_width, uint16_t &r_style, uint16_t &r_cap, uint16_t &r_join) const override;
    void setMiterLimit(double limit) override;
    double getMiterLimit() const override;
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
    void drawEPS(const void *data, uint32_t length, bool copy, uint32_t size, const QKRectangle &rect) override;
    void reservedA(const uint32_t (&)[21]) override {}
    void drawImage(const QKImageDescriptor &image, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                   int16_t dy) override;
    void drawLink(const QKString *target, const QKRectangle &rect) override;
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

    // The printer context's part.
    virtual bool canDrawMarkNatively(const QKMark *mark) = 0;
    virtual void drawMark(const QKMark *mark) = 0;
    virtual bool beginRasterFallback(const QKRectangle &rect, QKGfxContextRef &r_context) = 0;
    virtual void endRasterFallback(uint32_t value) = 0;

    // Renders the marks of the current group (the root group once drawing is balanced).
    void execute();
    void render(const QKGroupMark *group);
    // Replays the mark (a group with its children) into the target, within the clip; true
    // when the stop mark was reached.
    static bool replayMark(QKDrawingContext &target, const QKMark *mark, const QKMark *stop, const QKRectangle &clip);
    // From the arena: the size rounded up to 8; null when a block cannot be had.
    void *allocate(size_t size);

    // A mark could not be recorded (memory ran out, or a size did not fit): the page must
    // not be reported as printed.
    bool hasFailed() const { return m_record_failed; }
    // Device pixels per page unit, at which the bitmaps of lockGfxContext are made, so that
    // what a caller draws into one replays as it would draw on the device (1 by default).
    void setDeviceScale(float scale) { m_device_scale = scale >= 1 && scale <= 16 ? scale : 1; }
    float getDeviceScale() const { return m_device_scale; }
    const QKGroupMark *getRootGroup() const { return m_root; }
    size_t getBlockCount() const;
    size_t getNewestBlockRemaining() const;

protected:
    uint8_t m_printer_byte = 0;
    uint32_t m_printer_word = 0;

private:
    template <typename T> T *appendMark(uint32_t kind, bool stroke, bool fill);
    // The current record, made when absent; writable: a fresh one when a mark used it.
    bool ensureStroke(bool writable);
    bool ensureFill(bool writable, const QKColor *color = nullptr);
    bool ensureBackground(bool writable);
    int16_t markInset(bool stroke, bool inside) const;
    void drawRectangleMark(const QKRectangle &rect, bool stroke, bool inside);
    void drawRoundMark(const QKRectangle &rect, uint16_t radius, bool stroke, bool inside);
    void drawArcMark(const QKRectangle &rect, uint16_t start, uint16_t angle, uint8_t flags, bool stroke, bool inside);
    void drawPolygonMark(const QKPoint *points, uint16_t count, bool closed, bool stroke);
    void drawPathMark(const QKPath *path, bool stroke, bool even_odd);
    bool beginGroup(const QKBitmapEffects *effects, const QKRectangle *effects_rect);

public:
    struct Block;

private:

    uint8_t m_ink = kQKInkSrcCopy;
    uint8_t m_quality = kQKQualityNormal;
    uint8_t m_opacity = 255;
    QKRectangle m_clip;
    QKRecordedStroke *m_stroke = nullptr;
    QKRecordedFill *m_fill = nullptr;
    QKRecordedFill *m_background = nullptr;
    QKImageMark *m_images = nullptr;
    bool m_stroke_used = false;
    bool m_fill_used = false;
    bool m_background_used = false;
    QKMarkGroupEntry *m_groups = nullptr;
    QKMarkGroupEntry *m_free_entries = nullptr;
    // The clip and the miter limit in force, saved together (a graphics context's save
    // keeps its limit too).
    struct Saved;
    Saved *m_clips = nullptr;
    double m_miter = 10.0;
    bool m_miter_given = false;
    uint32_t m_clip_capacity = 0;
    uint32_t m_clip_count = 0;
    Block *m_arena = nullptr;
    QKGroupMark *m_root = nullptr;
    QKRectangle m_locked_clip = {0, 0, 0, 0};
    float m_device_scale = 1;
    float m_locked_scale = 1;
    bool m_record_failed = false;
    // Every fill and background record made, newest first, so their patterns are released.
    QKRecordedFill *m_fills_made = nullptr;
};
