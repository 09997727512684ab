// The scrollbar control: scroll bar, slider ("scale") and progress bar. It keeps a value
// range and a thumb in floating point, maps the pointer to parts of the bar (arrows,
// track, thumb), repeats line and page steps while a button is held, drags the thumb,
// answers the arrow and page keys, and reports every change to scripts with a message
// carrying the new value formatted by its number format. Fields and groups own bars of
// their own ("embedded" bars), which redraw through their parent.
//
// scrollbar.cpp holds the life cycle, geometry and tracking, scrollbar_properties.cpp the
// property table, scrollbar_drawing.cpp the drawing and scrollbar_record.cpp the record.
//
// The value is v in [start, end - thumb size] when start < end, in [end + thumb size,
// start] for a reversed range; scale and progress bars count a thumb size of 0 there.
#pragma once

#include "objects/control.h"
#include "objects/theme.h"

// Stored flags with a scrollbar meaning.
constexpr uint32_t kQKScrollbarFlagOrientation = 0x7; // 0 vertical, 1 horizontal
constexpr uint32_t kQKScrollbarFlagHorizontal = 0x1;
constexpr uint32_t kQKScrollbarFlagSavedThumb = 0x4000; // also "lay out again before use"
constexpr uint32_t kQKScrollbarFlagScale = 0x8000;
constexpr uint32_t kQKScrollbarFlagCustomRange = 0x10000; // start, end and number format saved
constexpr uint32_t kQKScrollbarFlagShowValue = 0x20000;
constexpr uint32_t kQKScrollbarFlagProgress = 0x40000;
// What a new bar adds to the control's flags: traversalOn, horizontal.
constexpr uint32_t kQKScrollbarFlagsNew = 0x2001;

// Run-time state bits.
constexpr uint32_t kQKScrollbarStatePressed = kQKControlStatePressed;
constexpr uint32_t kQKScrollbarStateArmed = 0x2000; // the thumb is being dragged

// Parts of a bar. The tracked part is one of 0-6 (0: none, or the thumb); the hit test
// answers kQKScrollbarPartThumb for the thumb.
enum : uint8_t {
    kQKScrollbarPartNone = 0,
    kQKScrollbarPartBeginning = 1,
    kQKScrollbarPartEnd = 2,
    kQKScrollbarPartLineDec = 3,
    kQKScrollbarPartLineInc = 4,
    kQKScrollbarPartPageDec = 5,
    kQKScrollbarPartPageInc = 6,
    kQKScrollbarPartThumb = 7,
};

// The engine-wide theme as the bar uses it (null: the bar takes its own path for geometry,
// hit test and drawing).
QKTheme *QKScrollbarGetTheme();

// The engine-wide tracking state: one bar tracks the mouse at a time.
extern uint8_t QKscrollbartrackedpart;
extern double QKscrollbardragstart;

class QKScrollbar : public QKControl {
public:
    // 20 by 20, horizontal and traversalOn, range 0..65535 with thumb size and page 8192,
    // line 512.
    QKScrollbar();
    // The four doubles, start and end values and texts, number format and bar thickness;
    // not the hot part, the embedded bit or the owner link.
    QKScrollbar(const QKScrollbar &source);
    // Tells the owner (child deleted) and releases the texts.
    ~QKScrollbar() override;

    uint32_t getType() const override { return kQKObjectTypeScrollbar; }
    const char *getTypeString() const override { return "scrollbar"; }
    const QKPropertyTable *getPropertyTable() const override;
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    void open() override;
    bool keyDown(QKStringRef key_text, uint32_t key_code) override;
    bool mouseMove(int16_t x, int16_t y) override;
    void mouseUnfocus() override;
    bool mouseDown(uint16_t button) override;
    bool mouseUp(uint16_t button) override;
    bool mouseDoubleDown(uint16_t button) override;
    bool mouseDoubleUp(uint16_t button) override;
    void timer(QKNameRef name, QKParameter *parameters) override;
    void setRect(const QKRectangle &rect) override;
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override;
    QKControl *clone(bool attach, int16_t x, int16_t y) override;
    // The widget state bits (see QKWidgetInfo).
    uint32_t getMouseState() override;

    // ---- What fields and groups use.
    // Position, thumb size and page increment, line increment, end; start 0. No message,
    // no redraw.
    void setRange(double position, double size, double line, double end);
    double getThumbPosition() const { return m_thumb; }
    // Stores a changed value and redraws; no message.
    void setThumbPosition(double value);
    // Through the update: clamped, marked changed, redrawn and the message sent with the
    // formatted value.
    void setThumbPosition(double value, QKNameRef message);
    // Start 0, end 65535, texts empty, custom-range flag cleared.
    void resetRange();
    void setEmbedded(bool embedded) { m_embedded = embedded; }
    bool isEmbedded() const { return m_embedded; }
    void setOwnerLink(QKControl *owner) { m_owner = owner; }
    QKControl *getOwnerLink() const { return m_owner; }
    // Grows (shrinks) the rectangle across its short side by twice the change, about its
    // centre.
    void setBorderWidth(uint8_t width);

    double getThumbSize() const { return m_thumb_size; }
    double getPageIncrement() const { return m_page; }
    double getLineIncrement() const { return m_line; }
    double getStartValue() const { return m_start; }
    double getEndValue() const { return m_end; }
    uint16_t getBarThickness() const { return m_bar_thickness; }
    void getNumberFormat(uint16_t &r_width, uint16_t &r_min, uint16_t &r_max) const {
        r_width = m_format_width, r_min = m_format_min, r_max = m_format_max;
    }
    uint8_t getHotPart() const { return m_hot_part; }

    // ---- Geometry and tracking.
    bool isScale() const { return getFlag(kQKScrollbarFlagScale); }
    bool isProgress() const { return getFlag(kQKScrollbarFlagProgress); }
    bool isHorizontal() const { return (getFlags() & kQKScrollbarFlagOrientation) != 0; }
    bool showsValue() const { return getFlag(kQKScrollbarFlagShowValue); }
    // Every change by the user: the value clamped, the message and "scrollbarDrag" sent.
    void update(double value, QKNameRef message);
    // The bar thickness from the rectangle, showValue and the font.
    void layout();
    // The control's rectangle, or with showValue (Motif, or vertical) the bar part of it.
    QKRectangle getBarRect() const;
    // The thumb for a value: the theme's part 10 when the theme draws the bar, else the own
    // geometry.
    QKRectangle getThumbRect(double value);
    // The part of the bar at the point (kQKScrollbarPartNone outside the parts).
    uint8_t hitPart(int16_t x, int16_t y);
    // True when disabled, or outside Motif a "scrollbar"-style bar whose thumb size is the
    // range.
    bool thumbFillsRange() const;
    // 44, 49, 19 or 24 by the style and the rectangle.
    uint32_t getWidgetKind() const;
    // The widget information for the theme; the range points at the shared record, filled
    // from this bar.
    void getThemeWidget(QKWidgetInfo &r_info);
    // Redraws through the parent when embedded, else its own layer.
    void redraw();
    // The position formatted by the number format (one reference).
    bool formatPosition(double value, QKStringRef &r_text) const;
    // The orientation bits from the rectangle: horizontal when the height is less than the
    // width.
    void syncOrientation();

    // ---- The property accessors (scrollbar_properties.cpp).
    bool getStyleProperty(QKExecutionContext &ctx, int32_t &r_style) const;
    bool setStyleProperty(QKExecutionContext &ctx, int32_t style);
    bool getThumbSizeProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setThumbSizeProperty(QKExecutionContext &ctx, double value);
    bool getThumbPositionProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setThumbPositionProperty(QKExecutionContext &ctx, double value);
    bool getLineIncrementProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setLineIncrementProperty(QKExecutionContext &ctx, double value);
    bool getPageIncrementProperty(QKExecutionContext &ctx, double &r_value) const;
    bool setPageIncrementProperty(QKExecutionContext &ctx, double value);
    bool getOrientationProperty(QKExecutionContext &ctx, int32_t &r_orientation) const;
    bool getNumberFormatProperty(QKExecutionContext &ctx, QKStringRef &r_text) const;
    bool setNumberFormatProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getStartValueProperty(QKExecutionContext &ctx, QKStringRef &r_text) const;
    bool setStartValueProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getEndValueProperty(QKExecutionContext &ctx, QKStringRef &r_text) const;
    bool setEndValueProperty(QKExecutionContext &ctx, QKStringRef text);
    bool getShowValueProperty(QKExecutionContext &ctx, bool &r_value) const;
    bool setShowValueProperty(QKExecutionContext &ctx, bool value);

private:
    friend struct QKScrollbarRecord;
    friend struct QKScrollbarPainter;

    // The end of every property setter: the recompute flag, then layout and redraw when open.
    void propertyChanged();
    // The range rule for the start (true) or end value.
    bool setRangeEnd(QKExecutionContext &ctx, bool start, QKStringRef text);
    // Press and release by button, and the repeat step.
    bool pressButtonOne();
    void pressButtonTwo();
    bool release(uint16_t button, bool released_outside);
    void repeatStep(bool first);
    void drag(int16_t x, int16_t y);
    // The own geometry of getThumbRect.
    QKRectangle ownThumbRect(double value) const;
    bool pointerInside() const;
    bool themeDraws();

    double m_thumb = 0;
    double m_thumb_size = 8192;
    double m_line = 512;
    double m_page = 8192;
    uint16_t m_bar_thickness = 20;
    uint16_t m_format_width = 0, m_format_min = 0, m_format_max = 0;
    QKStringRef m_start_text = nullptr; // one reference each; never null
    QKStringRef m_end_text = nullptr;
    double m_start = 0;
    double m_end = 65535;
    uint8_t m_hot_part = 0;
    bool m_embedded = false;
    QKControl *m_owner = nullptr;
};

// The engine's template scrollbar (kind 14): made at engine open, deleted at close.
bool QKScrollbarCreateTemplate();
void QKScrollbarDestroyTemplate();

// The table: ten records, parent the control table.
extern const QKPropertyTable kQKScrollbarPropertyTable;
// Execution error of a start or end value that is not a number.
constexpr uint16_t kQKExecErrorScrollbarValue = 354;
