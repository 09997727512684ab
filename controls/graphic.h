// The graphic control: a vector shape (rectangle, rounded rectangle, oval or arc, regular
// polygon, or a point list drawn as a polygon, a curve or a line) with optional fill,
// dashes, arrowheads, vertex markers, gradient paint and a text label. The user draws new
// point lists with the mouse; edit modes drag the gradients' points and the polygon's
// points (graphic_edit_tool.h).
//
// graphic.cpp holds the life cycle and the mouse, graphic_geometry.cpp the vertices,
// bounds, resizing and hit test, graphic_drawing.cpp the drawing, graphic_record.cpp the
// record and graphic_properties.cpp the property table.
//
// Points are signed 16-bit card coordinates; (-32768, -32768) separates runs. Counts are
// 16-bit: every list holds at most 65535 points, and a regular polygon at most 65534 sides
// so that its closed vertex list fits.
#pragma once

#include "graphics/gradient_fill.h"
#include "objects/control.h"

class QKGraphicEditTool;

// Style bits 0-2 and the flag bits of the graphic.
constexpr uint32_t kQKGraphicFlagStyle = 0x7;
constexpr uint32_t kQKGraphicFlagFilled = 0x40;
constexpr uint32_t kQKGraphicFlagAlignCenter = 0x200;
constexpr uint32_t kQKGraphicFlagAlignRight = 0x400;
constexpr uint32_t kQKGraphicFlagRoundCaps = 0x4000;
constexpr uint32_t kQKGraphicFlagJoin = 0x18000;
constexpr uint32_t kQKGraphicFlagJoinRound = 0x8000;
constexpr uint32_t kQKGraphicFlagJoinMiter = 0x10000;
constexpr uint32_t kQKGraphicFlagJoinBevel = 0x18000;
constexpr uint32_t kQKGraphicFlagMarkerDrawn = 0x20000;
constexpr uint32_t kQKGraphicFlagMarkerFilled = 0x40000;
constexpr uint32_t kQKGraphicFlagDontResize = 0x80000;
constexpr uint32_t kQKGraphicFlagHasDashes = 0x100000;
constexpr uint32_t kQKGraphicFlagStartArrow = 0x200000;
constexpr uint32_t kQKGraphicFlagEndArrow = 0x400000;
constexpr uint32_t kQKGraphicFlagShowName = 0x800000;
constexpr uint32_t kQKGraphicFlagAntialiased = 0x1000000;
constexpr uint32_t kQKGraphicFlagHasLabel = 0x2000000;
constexpr uint32_t kQKGraphicFlagSquareCaps = 0x4000000;
constexpr uint32_t kQKGraphicFlagFillRule = 0x30000000;
constexpr uint32_t kQKGraphicFlagFillRuleNone = 0x10000000;
constexpr uint32_t kQKGraphicFlagFillRuleNonZero = 0x20000000;
constexpr uint32_t kQKGraphicFlagFillRuleEvenOdd = 0x30000000;

// Run-time state: points of a polygon, curve or line are being drawn with the mouse.
constexpr uint32_t kQKGraphicStateCreatingPoints = 0x2000;

enum : uint32_t {
    kQKGraphicRectangle = 0,
    kQKGraphicRoundRect = 1,
    kQKGraphicPolygon = 2,
    kQKGraphicCurve = 3,
    kQKGraphicOval = 4,
    kQKGraphicRegular = 5,
    kQKGraphicLine = 6,
    kQKGraphicNothing = 7,
    // Script-only styles: stored as rectangle and oval.
    kQKGraphicText = 7,
    kQKGraphicArc = 8,
};

// Cap styles (the drawing context's codes), join styles, fill rules, edit modes.
enum : uint32_t { kQKGraphicCapButt = 1, kQKGraphicCapRound = 2, kQKGraphicCapSquare = 3 };
enum : uint32_t { kQKGraphicJoinRound = 0, kQKGraphicJoinMiter = 1, kQKGraphicJoinBevel = 2 };
enum : uint32_t { kQKGraphicFillNone = 0, kQKGraphicFillNonZero = 1, kQKGraphicFillEvenOdd = 2 };
enum : uint32_t {
    kQKGraphicEditNone = 0,
    kQKGraphicEditFillGradient = 1,
    kQKGraphicEditStrokeGradient = 2,
    kQKGraphicEditPolygon = 3,
};

constexpr int16_t kQKGraphicBreak = -32768;
constexpr uint16_t kQKGraphicMaxSides = 65534;
constexpr uint16_t kQKGraphicDefaultMargin = 4;
// Dash entries above 255.
constexpr uint16_t kQKExecErrorGraphicDash = 233;

inline bool QKGraphicIsBreak(const QKPoint &p) {
    return p.x == kQKGraphicBreak;
}

class QKGraphic : public QKControl {
public:
    QKGraphic();
    // Every numeric field, the dash, point and marker lists, the label and both gradients;
    // no computed points, resize snapshot or edit tool.
    QKGraphic(const QKGraphic &source);
    ~QKGraphic() override;

    uint32_t getType() const override { return kQKObjectTypeGraphic; }
    const char *getTypeString() const override { return "graphic"; }
    const QKPropertyTable *getPropertyTable() const override;
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    bool mouseMove(int16_t x, int16_t y) override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    void setRect(const QKRectangle &rect) override;
    bool setForeColorProperty(QKExecutionContext &ctx, void *color) override;
    bool setBackColorProperty(QKExecutionContext &ctx, void *color) override;
    bool setForePatternProperty(QKExecutionContext &ctx, uint32_t *pattern) override;
    bool setBackPatternProperty(QKExecutionContext &ctx, uint32_t *pattern) override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;
    bool hitsRect(const QKRectangle &rect) override;
    void flipHorizontal() override;
    void flipVertical() override;
    QKRectangle getVisibleRect() override;

    // The draw slot with its two switches: isolated draws the graphic alone (no layer,
    // handles or edit tool), sprite leaves opacity and ink to the caller.
    void drawGraphic(QKDrawingContext &context, const QKRectangle &dirty, bool isolated, bool sprite);

    // ---- Geometry (graphic_geometry.cpp).
    uint32_t getStyle() const { return getFlags() & kQKGraphicFlagStyle; }
    bool hasPointList() const {
        uint32_t s = getStyle();
        return s == kQKGraphicPolygon || s == kQKGraphicCurve || s == kQKGraphicLine;
    }
    void computeRectanglePoints(QKPoint r_points[4]) const;
    // Outline points in a new block (QKOvalArcPoints); false when memory runs out.
    bool computeRoundRectPoints(QKPoint *&r_points, int16_t &r_count) const;
    bool computeOvalPoints(QKPoint *&r_points, int16_t &r_count) const;
    // sides + 1 vertices of the regular polygon in the rectangle into the buffer.
    void computeRegularPoints(const QKRectangle &rect, QKPoint *r_points) const;
    // Min and max of the real points; max below min when there is none.
    static void getPointBounds(const QKPoint *points, uint32_t count, QKPoint &r_min, QKPoint &r_max);
    // Sets the rectangle from the points (polygon, curve, line without dontResize).
    void recomputeRect();
    QKRectangle getOuterRect(const QKRectangle &points_rect) const;
    QKRectangle getInnerRect(const QKRectangle &rect) const;
    // Closes every run of a polygon-style list; false when the closed list would not fit
    // 16-bit counts or memory runs out (the list unchanged).
    bool closeSubPolygons(QKPoint *&x_points, uint16_t &x_count);
    void freeComputedPoints();
    // The cached regular vertices, made when missing; null when memory runs out.
    const QKPoint *getRegularPoints(uint16_t &r_count);
    // The outline the effective points give (rectangle, roundrect, oval, regular) or the
    // point list, in a new array; false when memory runs out.
    bool getEffectivePoints(QKPoint *&r_points, uint32_t &r_count);
    void setPoint(uint16_t index, int16_t x, int16_t y, bool redraw);
    void rescaleGradient(QKGradientFill *gradient, const QKRectangle &old_rect, const QKRectangle &new_rect);
    // The arrow length ((arrow size + 8) x line size) / 8 + arrow size + 2, held to 16 bits.
    uint16_t getArrowLength() const;

    QKGradientFill *getFillGradient() const { return m_fill_gradient; }
    QKGradientFill *getStrokeGradient() const { return m_stroke_gradient; }
    QKGradientFill *&fillGradientHolder() { return m_fill_gradient; }
    QKGradientFill *&strokeGradientHolder() { return m_stroke_gradient; }
    uint16_t getPointCount() const { return m_npoints; }
    QKPoint *getPoints() const { return m_points; }
    uint16_t getMarkerCount() const { return m_nmarkers; }
    const QKPoint *getMarkerPoints() const { return m_markers; }
    uint16_t getDashCount() const { return m_ndashes; }
    const uint8_t *getDashes() const { return m_dashes; }
    uint16_t getComputedCount() const { return m_ncomputed; }
    bool hasResizeSnapshot() const { return m_snapshot != nullptr; }
    QKStringRef getLabel() const { return m_label; }
    // The label, or the name when it is empty (one reference).
    QKStringRef getLabelText() const;
    QKGraphicEditTool *getEditTool() const { return m_edit_tool; }
    uint16_t getLineSize() const { return m_line_size; }
    uint16_t getAngle() const { return m_angle; }
    uint16_t getStartAngle() const { return m_start_angle; }
    uint16_t getArcAngle() const { return m_arc_angle; }
    uint16_t getRoundRadius() const { return m_round_radius; }
    uint16_t getArrowSize() const { return m_arrow_size; }
    uint16_t getSides() const { return m_sides; }
    uint16_t getMarkerLineSize() const { return m_marker_line_size; }
    float getMiterLimit() const { return m_miter_limit; }

    uint32_t getCapStyle() const;
    void setCapStyle(uint32_t cap);
    uint32_t getJoinStyle() const;
    void setJoinStyle(uint32_t join);
    uint32_t getFillRule() const;
    void setFillRule(uint32_t rule);

    // Replaces the point list (the graphic takes the block; null for none); drops the
    // snapshot, closes the runs when filled and updates the bounds.
    void takePoints(QKPoint *points, uint16_t count);

    // ---- Property accessors (graphic_properties.cpp).
    bool getAntialiased(QKExecutionContext &ctx, bool &r_value) const;
    bool setAntialiased(QKExecutionContext &ctx, bool value);
    bool getFillRuleProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setFillRuleProperty(QKExecutionContext &ctx, int32_t value);
    bool getEditMode(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setEditMode(QKExecutionContext &ctx, int32_t value);
    bool getCapStyleProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setCapStyleProperty(QKExecutionContext &ctx, int32_t value);
    bool getJoinStyleProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setJoinStyleProperty(QKExecutionContext &ctx, int32_t value);
    bool getMiterLimitProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setMiterLimitProperty(QKExecutionContext &ctx, double value);
    bool getLineSizeProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setLineSizeProperty(QKExecutionContext &ctx, int32_t value);
    bool getPolySides(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setPolySides(QKExecutionContext &ctx, int32_t value);
    bool getAngleProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setAngleProperty(QKExecutionContext &ctx, int32_t value);
    bool getStartAngleProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setStartAngleProperty(QKExecutionContext &ctx, int32_t value);
    bool getArcAngleProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setArcAngleProperty(QKExecutionContext &ctx, int32_t value);
    bool getRoundRadiusProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setRoundRadiusProperty(QKExecutionContext &ctx, int32_t value);
    bool getArrowSizeProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setArrowSizeProperty(QKExecutionContext &ctx, int32_t value);
    bool getMarkerLineSizeProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setMarkerLineSizeProperty(QKExecutionContext &ctx, int32_t value);
    bool getStartArrow(QKExecutionContext &ctx, bool &r_value) const;
    bool setStartArrow(QKExecutionContext &ctx, bool value);
    bool getEndArrow(QKExecutionContext &ctx, bool &r_value) const;
    bool setEndArrow(QKExecutionContext &ctx, bool value);
    bool getMarkerDrawn(QKExecutionContext &ctx, bool &r_value) const;
    bool setMarkerDrawn(QKExecutionContext &ctx, bool value);
    bool getMarkerFilled(QKExecutionContext &ctx, bool &r_value) const;
    bool setMarkerFilled(QKExecutionContext &ctx, bool value);
    bool getRoundEnds(QKExecutionContext &ctx, bool &r_value) const;
    bool setRoundEnds(QKExecutionContext &ctx, bool value);
    bool getDontResize(QKExecutionContext &ctx, bool &r_value) const;
    bool setDontResize(QKExecutionContext &ctx, bool value);
    bool getStyleProperty(QKExecutionContext &ctx, int32_t &r_value) const;
    bool setStyleProperty(QKExecutionContext &ctx, int32_t value);
    bool getShowName(QKExecutionContext &ctx, bool &r_value) const;
    bool setShowName(QKExecutionContext &ctx, bool value);
    bool getLabelProperty(QKExecutionContext &ctx, QKStringRef &r_value) const;
    bool getEffectiveLabelProperty(QKExecutionContext &ctx, QKStringRef &r_value) const;
    bool setLabelProperty(QKExecutionContext &ctx, QKStringRef value);
    bool getUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef &r_value) const;
    bool getEffectiveUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef &r_value) const;
    bool setUnicodeLabelProperty(QKExecutionContext &ctx, QKDataRef value);
    bool getFilled(QKExecutionContext &ctx, bool &r_value) const;
    bool setFilled(QKExecutionContext &ctx, bool value);
    bool setOpaqueProperty(QKExecutionContext &ctx, bool value) override;
    bool getGradient(QKExecutionContext &ctx, bool stroke, QKNameRef key, QKExecValue &r_value) const;
    bool setGradient(QKExecutionContext &ctx, bool stroke, QKNameRef key, const QKExecValue &value);
    bool getMarkerPointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) const;
    bool setMarkerPointsProperty(QKExecutionContext &ctx, uint32_t count, QKPoint *points);
    bool getDashesProperty(QKExecutionContext &ctx, uint32_t &r_count, int32_t *&r_items) const;
    bool setDashesProperty(QKExecutionContext &ctx, uint32_t count, int32_t *items);
    bool getPointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) const;
    bool setPointsProperty(QKExecutionContext &ctx, uint32_t count, QKPoint *points);
    bool getRelativePointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points) const;
    bool setRelativePointsProperty(QKExecutionContext &ctx, uint32_t count, QKPoint *points);
    bool getEffectivePointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points);
    bool getEffectiveRelativePointsProperty(QKExecutionContext &ctx, uint32_t &r_count, QKPoint *&r_points);

    // A change that may alter what shows: the old and new areas redrawn.
    void redrawChange(const QKRectangle &old_visible);

private:
    friend struct QKGraphicRecord;
    friend struct QKGraphicPainter;

    bool hitsShape(int32_t px, int32_t py);
    // The growth t of the outer rectangle (line size, miter, square caps) in 64 bits.
    int64_t strokeAllowance() const;
    void dropSnapshot();
    bool setPointList(QKExecutionContext &ctx, uint32_t count, const QKPoint *points, int16_t dx, int16_t dy);
    void boundsUpdate();
    // The creating moves.
    void startPoints();
    void movePoints(int16_t x, int16_t y);
    void endPolygon(bool drop_last);

    uint16_t m_line_size = 1;
    uint16_t m_angle = 0;
    uint16_t m_start_angle = 0;
    uint16_t m_arc_angle = 360;
    uint16_t m_round_radius = 15;
    uint16_t m_arrow_size = 3;
    uint16_t m_sides = 4;
    uint16_t m_ndashes = 0;
    uint16_t m_ncomputed = 0;
    uint16_t m_npoints = 0;
    uint16_t m_nmarkers = 0;
    uint16_t m_marker_line_size = 1;
    uint8_t *m_dashes = nullptr;
    QKPoint *m_computed = nullptr;
    QKPoint *m_points = nullptr;
    QKPoint *m_markers = nullptr;
    // The resize snapshot: points relative to the inner rectangle at the first resize.
    QKPoint *m_snapshot = nullptr;
    QKRectangle m_snapshot_rect = {0, 0, 0, 0};
    QKStringRef m_label = nullptr;
    QKGradientFill *m_fill_gradient = nullptr;
    QKGradientFill *m_stroke_gradient = nullptr;
    QKGraphicEditTool *m_edit_tool = nullptr;
    float m_miter_limit = 10.0f;
    // The room of the point buffer (larger than the count only while points are being
    // created) and the Shift anchor.
    uint16_t m_point_room = 0;
    QKPoint m_anchor = {0, 0};
};

// The graphic whose polygon is being drawn with the mouse (null when none): a click's
// finish ends it as a double-click release does.
extern QKGraphic *QKcreatinggraphic;

// The engine's template graphic (kind 12): made at engine open, deleted at close.
bool QKGraphicCreateTemplate();
void QKGraphicDestroyTemplate();

// The table: 44 records, parent the control table. "Interface.GraphicStyle" is the script
// core's (script/interface_elements.h).
extern const QKPropertyTable kQKGraphicPropertyTable;
extern const QKExecEnumTypeInfo kQKInterfaceGraphicFillRuleTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceGraphicEditModeTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceGraphicCapStyleTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceGraphicJoinStyleTypeInfo;
