// The native theme over the system's visual-styles library ("UxTheme.dll", loaded by name
// at run time): the engine's standard widgets measured, hit-tested and drawn in the
// system's look. A draw becomes theme elements handed to the drawing context; a graphics
// context renders each through QKWindowsThemeDrawWidget, which draws the element with GDI
// twice (over black and over white) to recover its alpha and draws the bitmap back, one
// bitmap pixel to one device pixel when the transform neither rotates nor skews.
//
// Theme data is opened per widget class on first need and stays open until unload. Any
// missing piece (the library, an entry point, a class, a part) makes the query answer
// false, 0 or an unchanged rectangle, and the caller draws its own look.
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/graphics_context.h"
#include "objects/theme.h"

// The library's entry points, each null when missing. HTHEME and HPAINTBUFFER are handles.
struct QKWindowsThemeEntryPoints {
    HANDLE(WINAPI *open_theme_data)(HWND window, LPCWSTR classes);
    HRESULT(WINAPI *close_theme_data)(HANDLE theme);
    HRESULT(WINAPI *draw_theme_background)(HANDLE theme, HDC dc, int part, int state, const RECT *rect,
                                           const RECT *clip);
    HRESULT(WINAPI *get_theme_background_content_rect)(HANDLE theme, HDC dc, int part, int state,
                                                       const RECT *bounds, RECT *r_content);
    HRESULT(WINAPI *get_theme_part_size)(HANDLE theme, HDC dc, int part, int state, const RECT *rect, int size_kind,
                                         SIZE *r_size);
    HRESULT(WINAPI *get_theme_sys_font)(HANDLE theme, int font, LOGFONTW *r_font);
    HRESULT(WINAPI *get_theme_color)(HANDLE theme, int part, int state, int property, COLORREF *r_color);
    HRESULT(WINAPI *get_theme_background_region)(HANDLE theme, HDC dc, int part, int state, const RECT *rect,
                                                 HRGN *r_region);
    HANDLE(WINAPI *begin_buffered_paint)(HDC target, const RECT *rect, int format, void *params, HDC *r_dc);
    HRESULT(WINAPI *end_buffered_paint)(HANDLE buffer, BOOL update);
    HRESULT(WINAPI *buffered_paint_clear)(HANDLE buffer, const RECT *rect);
    HRESULT(WINAPI *get_buffered_paint_bits)(HANDLE buffer, RGBQUAD **r_bits, int *r_row);
    HRESULT(WINAPI *draw_theme_background_ex)(HANDLE theme, HDC dc, int part, int state, const RECT *rect,
                                              const void *options);
};
// The names looked up, in the table's order.
extern const char *const kQKWindowsThemeEntryNames[13];

// How a theme reaches its library: load fills the table (and answers whether the library is
// there), free lets it go. The system's is the default; tests give tables of their own.
struct QKWindowsThemeLibrary {
    bool (*load)(QKWindowsThemeEntryPoints &r_entries);
    void (*free)();
};
const QKWindowsThemeLibrary &QKWindowsThemeSystemLibrary();

// The widget classes, in the order of the theme's handles.
enum QKWindowsThemeClass : uint32_t {
    kQKThemeClassButton,
    kQKThemeClassEdit,
    kQKThemeClassTooltip,
    kQKThemeClassProgress,
    kQKThemeClassScrollbar,
    kQKThemeClassSpin,
    kQKThemeClassTab,
    kQKThemeClassListview,
    kQKThemeClassCombobox,
    kQKThemeClassTrackbar,
    kQKThemeClassHeader,
    kQKThemeClassSpinParts,
    kQKThemeClassCount,
    kQKThemeClassNone = kQKThemeClassCount,
};
extern const wchar_t *const kQKWindowsThemeClassNames[kQKThemeClassCount];

// A widget kind's class, part and state for the system's drawing; class none when the kind
// has no theme (composites answer their class with part 0).
struct QKWindowsThemePart {
    uint32_t theme_class;
    int32_t part;
    int32_t state;
};
// version: the system's (major << 8 | minor); kinds 6-8 have a class from 0x600 on.
QKWindowsThemePart QKWindowsThemeMapWidget(const QKWidgetInfo &widget, uint16_t version);

class QKWindowsTheme : public QKTheme {
public:
    // The system's library and version unless given.
    QKWindowsTheme();
    QKWindowsTheme(const QKWindowsThemeLibrary &library, uint16_t version);
    ~QKWindowsTheme() override;

    bool load() override;
    bool unload() override;
    int32_t getKind() override;
    int32_t getLookAndFeel() override;
    int32_t getMetric(int32_t code) override;
    bool isSupported(uint32_t kind) override;
    int32_t getWidgetProperty(const QKWidgetInfo &widget, int32_t code) override;
    void getWidgetRect(const QKWidgetInfo &widget, int32_t metric, const QKRectangle &rect,
                       QKRectangle &r_rect) override;
    bool drawWidget(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect) override;
    uint32_t hitTest(const QKWidgetInfo &widget, int16_t x, int16_t y, const QKRectangle &rect) override;
    bool hasFeature(int32_t feature) override;
    void getWidgetColor(const QKWidgetInfo &widget, int32_t color, QKStringRef &r_color) override;
    uint32_t getElementSize() override;
    bool shapeTooltipWindow(QKWindowRef window, const QKRectangle &size) override;
    bool drawTooltipBackground(QKDrawingContext &context, const QKRectangle &rect) override;
    bool setTooltipTextColor(QKDrawingContext &context) override;
    int32_t getMenuStyle() override;
    bool drawMenuBackground(QKDrawingContext &context, const QKRectangle &size, const QKRectangle &rect,
                            bool gutter) override;
    bool drawMenuBarBackground(QKDrawingContext &context, const QKRectangle &size, const QKRectangle &rect,
                               bool active) override;
    bool drawMenuBarItem(QKDrawingContext &context, const QKRectangle &rect, const QKThemeMenuItem &item) override;
    bool drawMenuItem(QKDrawingContext &context, const QKRectangle &rect, const QKThemeMenuItem &item) override;

    // The class's theme data, opened on first need; none when it cannot be opened.
    HANDLE getThemeData(uint32_t theme_class);
    HANDLE getMenuData() const { return m_menu; }
    const QKWindowsThemeEntryPoints &getEntryPoints() const { return m_entries; }
    bool isLoaded() const { return m_loaded; }
    // The theme's minimum thumb length along a bar (the thumb part's true size).
    int32_t getMinimumThumb(bool vertical);

private:
    bool hasVista() const { return m_version >= 0x600; }
    bool element(QKDrawingContext &context, int32_t type, HANDLE data, int32_t part, int32_t state,
                 const QKRectangle &rect);
    bool drawPart(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect);
    bool drawScrollbar(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect);
    bool drawScale(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect);
    bool drawProgress(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect);
    bool drawTabItem(QKDrawingContext &context, const QKWidgetInfo &widget, const QKRectangle &rect);
    bool partSize(uint32_t kind, uint32_t state, int size_kind, SIZE &r_size);
    bool menuElement(QKDrawingContext &context, int32_t part, int32_t state, const QKRectangle &rect);

    const QKWindowsThemeLibrary *m_library;
    uint16_t m_version;
    bool m_loaded = false;
    QKWindowsThemeEntryPoints m_entries = {};
    HANDLE m_data[kQKThemeClassCount] = {};
    HANDLE m_menu = nullptr;
    // The standard colours as "r,g,b" (kQKThemeColor...), none until read.
    QKStringRef m_colors[4] = {};
};

// Makes the engine's theme (the factory the display installs).
QKTheme *QKWindowsThemeCreate();

// The graphics context's theme-element renderer (installed as its provider). True when the
// element was drawn.
bool QKWindowsThemeDrawWidget(QKGfxContextRef context, int32_t type, const QKThemeElement &element);

// The renderer's cache of rendered elements (unclipped ones, keyed by theme data, part,
// state and device size), bounded; emptied when a theme unloads.
void QKWindowsThemeCacheClear();
uint32_t QKWindowsThemeCacheCount();
