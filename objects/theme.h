// The native theme: the object through which controls draw, measure and hit-test the
// standard widgets (buttons, check boxes, scroll bars, progress bars, scales, tab items, tool
// tips, menus ...) in the platform's own look. Controls never call the platform: they
// describe a widget (kind, state flags, attributes, part, range) and ask the engine-wide
// theme. The base class answers "not supported" (false, 0 or nothing) to every operation, so
// a platform theme overrides what it can do and every caller falls back to the engine's own
// drawing when an operation answers false.
//
// The engine holds at most one theme: made and loaded when the engine opens (a theme whose
// load fails is deleted), replaced when a script asks for the native look again, unloaded
// and freed at close. A platform that has a theme installs its factory before the engine
// opens; without one (the host build) there is never a theme.
#pragma once

#include <cstdint>

#include "runtime/display.h"
#include "util/geometry.h"

class QKDrawingContext;

// Widget kinds (the ones the engine names; a platform theme maps these to its own classes).
constexpr uint32_t kQKWidgetCheckBox = 2;
constexpr uint32_t kQKWidgetPushButton = 3;
constexpr uint32_t kQKWidgetBevelButton = 4;
constexpr uint32_t kQKWidgetRadioButton = 5;
constexpr uint32_t kQKWidgetOptionMenu = 6;
constexpr uint32_t kQKWidgetComboButtonRight = 7;
constexpr uint32_t kQKWidgetComboFace = 8;
constexpr uint32_t kQKWidgetComboBox = 9;
constexpr uint32_t kQKWidgetComboButton = 10;
constexpr uint32_t kQKWidgetTextField = 11;
constexpr uint32_t kQKWidgetTextFieldFrame = 12;
constexpr uint32_t kQKWidgetPulldownFrame = 13;
constexpr uint32_t kQKWidgetTabPane = 14;
constexpr uint32_t kQKWidgetTabItem = 15;
constexpr uint32_t kQKWidgetListField = 16;
constexpr uint32_t kQKWidgetTextFieldClipped = 17;
constexpr uint32_t kQKWidgetTextFieldContent = 18;
constexpr uint32_t kQKWidgetSmallScrollbar = 19;
constexpr uint32_t kQKWidgetSpinUp = 20;
constexpr uint32_t kQKWidgetSpinDown = 21;
constexpr uint32_t kQKWidgetSpinDownHorizontal = 22;
constexpr uint32_t kQKWidgetSpinUpHorizontal = 23;
constexpr uint32_t kQKWidgetScrollbar = 24;
constexpr uint32_t kQKWidgetTrackVertical = 25;
constexpr uint32_t kQKWidgetTrackHorizontal = 26;
constexpr uint32_t kQKWidgetArrowUp = 27;
constexpr uint32_t kQKWidgetArrowDown = 28;
constexpr uint32_t kQKWidgetArrowLeft = 29;
constexpr uint32_t kQKWidgetArrowRight = 30;
constexpr uint32_t kQKWidgetThumbVertical = 31;
constexpr uint32_t kQKWidgetThumbHorizontal = 32;
constexpr uint32_t kQKWidgetGripperVertical = 33;
constexpr uint32_t kQKWidgetGripperHorizontal = 34;
constexpr uint32_t kQKWidgetHeaderItem = 35;
constexpr uint32_t kQKWidgetHeaderPart = 36;
constexpr uint32_t kQKWidgetListItem = 37;
constexpr uint32_t kQKWidgetListItemOther = 41;
constexpr uint32_t kQKWidgetProgressBar = 44;
constexpr uint32_t kQKWidgetProgressHorizontal = 45;
constexpr uint32_t kQKWidgetProgressVertical = 46;
constexpr uint32_t kQKWidgetProgressChunkHorizontal = 47;
constexpr uint32_t kQKWidgetProgressChunkVertical = 48;
constexpr uint32_t kQKWidgetScale = 49;
constexpr uint32_t kQKWidgetScaleTrackVertical = 50;
constexpr uint32_t kQKWidgetScaleTrackHorizontal = 51;
constexpr uint32_t kQKWidgetScaleThumbBottom = 52;
constexpr uint32_t kQKWidgetScaleThumbRight = 53;
constexpr uint32_t kQKWidgetTooltip = 54;
constexpr uint32_t kQKWidgetGroupBox = 56;
constexpr uint32_t kQKWidgetGroupBoxLast = 59;
constexpr uint32_t kQKWidgetMenu = 60;
constexpr uint32_t kQKWidgetSpinPart = 61;

// Widget state flags.
constexpr uint32_t kQKWidgetStateDisabled = 1;
constexpr uint32_t kQKWidgetStatePressed = 2;
constexpr uint32_t kQKWidgetStateHilited = 4; // ticked, selected
constexpr uint32_t kQKWidgetStateDefault = 8; // the default button
constexpr uint32_t kQKWidgetStateInside = 0x10;
constexpr uint32_t kQKWidgetStateFocused = 0x20;
constexpr uint32_t kQKWidgetStatePartHot = 0x40; // pointer over the part; on edit fields: read-only
constexpr uint32_t kQKWidgetStateReadOnly = 0x40;

// Widget attributes. 0x2000, 0x4000 and 0x8000 also give a tab item's position.
constexpr uint32_t kQKWidgetAttributeShowValue = 0x2000;
constexpr uint32_t kQKWidgetAttributeVertical = 0x4000;
constexpr uint32_t kQKWidgetAttributeTabLeft = 0x2000;
constexpr uint32_t kQKWidgetAttributeTabRight = 0x4000;
constexpr uint32_t kQKWidgetAttributeTabFirst = 0x8000;

// Part codes of scroll bars, scales and progress bars, then of combo boxes and edit fields.
constexpr uint32_t kQKWidgetPartNone = 0;
constexpr uint32_t kQKWidgetPartStartArrow = 2; // up or left
constexpr uint32_t kQKWidgetPartEndArrow = 3;   // down or right
constexpr uint32_t kQKWidgetPartTrackBefore = 4;
constexpr uint32_t kQKWidgetPartTrackAfter = 5;
constexpr uint32_t kQKWidgetPartThumb = 6;
constexpr uint32_t kQKWidgetPartDropDown = 7;
constexpr uint32_t kQKWidgetPartTextArea = 8;

// Range kinds: 1 a record of doubles (start, thumb position or value, end, thumb size, and
// whatever the caller keeps after them); 4 (group boxes) a rectangle to clip to.
constexpr uint32_t kQKWidgetRangeNone = 0;
constexpr uint32_t kQKWidgetRangeScroll = 1;
constexpr uint32_t kQKWidgetRangeClip = 4;

// What a control hands the theme: one widget.
struct QKWidgetInfo {
    uint32_t kind = 0;
    uint32_t state = 0;
    uint32_t part = 0;
    uint32_t attributes = 0;
    // Range kind 1: at least four doubles.
    const double *range = nullptr;
    uint32_t range_kind = kQKWidgetRangeNone;
    // Range kind 4.
    const QKRectangle *clip = nullptr;
};

// The widget-rectangle metrics (getWidgetRect).
constexpr int32_t kQKWidgetMetricTrueSize = 7;
constexpr int32_t kQKWidgetMetricDrawSize = 8;
constexpr int32_t kQKWidgetMetricContentRect = 9;
constexpr int32_t kQKWidgetMetricPartRect = 10;

// Theme kinds (getKind): 0 none; 6 the Windows visual-styles theme. The engine also asks
// about two kinds no theme built here answers: 4 takes the Macintosh look's larger arrows and
// duplicate key, 7 insets focus borders and keeps "proportionalthumbs" as it is.
constexpr int32_t kQKThemeKindNone = 0;
constexpr int32_t kQKThemeKindMacintoshLook = 4;
constexpr int32_t kQKThemeKindWindows = 6;
constexpr int32_t kQKThemeKindInsetFocus = 7;

// Menu styles (getMenuStyle).
constexpr int32_t kQKThemeMenuStyleNone = 0;
constexpr int32_t kQKThemeMenuStyleFlat = 2;
constexpr int32_t kQKThemeMenuStyleThemed = 3;

// The standard colours (getWidgetColor on kind 60).
constexpr int32_t kQKThemeColorMenuText = 0;
constexpr int32_t kQKThemeColorMenuHilite = 1;
constexpr int32_t kQKThemeColorMenuBack = 2;
constexpr int32_t kQKThemeColorButtonShadow = 3;

// A menu or menu-bar item as the theme draws it.
constexpr uint32_t kQKThemeMenuItemSeparator = 1;
constexpr uint32_t kQKThemeMenuItemPressed = 2;
constexpr uint32_t kQKThemeMenuItemDisabled = 4;
constexpr uint32_t kQKThemeMenuItemInside = 8;
constexpr uint32_t kQKThemeMenuItemCheckBox = 0x10; // a check-box style item
constexpr uint32_t kQKThemeMenuItemRadio = 0x20;    // a radio style item
constexpr uint32_t kQKThemeMenuItemHilited = 0x40;  // ticked
constexpr uint32_t kQKThemeMenuItemCascading = 0x80;
struct QKThemeMenuItem {
    uint32_t flags = 0;
};

class QKTheme {
public:
    virtual ~QKTheme();

    // 0: prepares the platform's theme support; true when it can be used. Every theme
    // supplies it.
    virtual bool load() = 0;
    // 1: releases the platform's theme support.
    virtual bool unload();
    // 2: the theme's kind (kQKThemeKind...).
    virtual int32_t getKind();
    // 3: the look-and-feel code the engine adopts while this theme is loaded.
    virtual int32_t getLookAndFeel();
    // 4: a size or flag of the theme's widgets by metric code.
    virtual int32_t getMetric(int32_t code);
    // 5: whether the theme draws widgets of the kind.
    virtual bool isSupported(uint32_t kind);
    // 6: a widget property by code (none here).
    virtual int32_t getWidgetProperty(const QKWidgetInfo &widget, int32_t code);
    // 7: a rectangle of the widget by metric (kQKWidgetMetric...), written to r_rect; left
    // unchanged when the theme cannot tell.
    virtual void getWidgetRect(const QKWidgetInfo &widget, int32_t metric, const QKRectangle &rect,
                               QKRectangle &r_rect);
    // 8: draws the widget over the rectangle; true when something was drawn.
    virtual bool drawWidget(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect);
    // 9: the part code under the point (kQKWidgetPart...; 0 none).
    virtual uint32_t hitTest(const QKWidgetInfo &widget, int16_t x, int16_t y, const QKRectangle &rect);
    // 10: whether the theme has the feature (0: it tracks the pointer over widget parts).
    virtual bool hasFeature(int32_t feature);
    // 11: a standard colour of the widget as "r,g,b" (empty when the theme has none).
    virtual void getWidgetColor(const QKWidgetInfo &widget, int32_t color, QKStringRef &r_color);
    // 12: the bytes one theme element takes in a recorded display list.
    virtual uint32_t getElementSize();
    // 13-15: the tool tip window's shape, background and text colour.
    virtual bool shapeTooltipWindow(QKWindowRef window, const QKRectangle &size);
    virtual bool drawTooltipBackground(QKDrawingContext &context, const QKRectangle &rect);
    virtual bool setTooltipTextColor(QKDrawingContext &context);
    // 16: kQKThemeMenuStyle...
    virtual int32_t getMenuStyle();
    // 17-20: menus and menu bars.
    virtual bool drawMenuBackground(QKDrawingContext &context, const QKRectangle &size, const QKRectangle &rect,
                                    bool gutter);
    virtual bool drawMenuBarBackground(QKDrawingContext &context, const QKRectangle &size,
                                       const QKRectangle &rect, bool active);
    virtual bool drawMenuBarItem(QKDrawingContext &context, const QKRectangle &rect, const QKThemeMenuItem &item);
    virtual bool drawMenuItem(QKDrawingContext &context, const QKRectangle &rect, const QKThemeMenuItem &item);
    // 21: a control's focus border; false lets the engine draw it.
    virtual bool drawFocusBorder(QKDrawingContext &context, const QKRectangle &rect, const QKRectangle &dirty);
    // 22: spare.
    virtual bool drawMetalBackground(QKDrawingContext &context, const QKRectangle &dirty, const QKRectangle &rect,
                                     uint32_t kind);

    // What controls use: the part rectangle (metric 10) of a widget part.
    QKRectangle partRect(const QKWidgetInfo &widget, const QKRectangle &rect, uint32_t part);
    // Whether the theme redraws parts under the pointer (feature 0).
    bool tracksHover() { return hasFeature(0); }
};

// The engine-wide theme; null when there is none.
QKTheme *QKThemeGet();
// The platform's theme maker (installed before the engine opens; null: no theme).
typedef QKTheme *(*QKThemeFactory)();
void QKThemeSetFactory(QKThemeFactory factory);
// Makes and loads a theme through the factory; when it loads it becomes the engine's theme
// (the one held before is unloaded and freed) and QKlookandfeel takes its look; else it is
// deleted and the theme held stays. True when a new theme was installed.
bool QKThemeOpen();
// Unloads and frees the engine's theme.
void QKThemeClose();
// Installs the given theme as the engine's (tests; the one held before is unloaded and
// freed); null leaves none.
void QKThemeInstall(QKTheme *theme);
