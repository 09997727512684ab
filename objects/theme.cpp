// The theme's base answers and the engine-wide theme.
#include "objects/theme.h"

#include "runtime/globals.h"

namespace {

// Keeps the engine's one active theme and controls its life: a registered factory makes it, it
// must load, and installing it retires the one before. The base class answers every question with
// none, zero or false, so a concrete theme overrides just what it provides. The factory has to be
// set before the theme is opened.
QKTheme *s_theme = nullptr;
QKThemeFactory s_factory = nullptr;

void Free(QKTheme *theme) {
    if (theme == nullptr)
        return;
    // Unload runs while the object is whole; called from the base destructor it would no longer
    // reach the derived class's version.
    theme->unload();
    delete theme;
}

} // namespace

QKTheme::~QKTheme() = default;

bool QKTheme::unload() { return false; }
int32_t QKTheme::getKind() { return kQKThemeKindNone; }
int32_t QKTheme::getLookAndFeel() { return 0; }
int32_t QKTheme::getMetric(int32_t) { return 0; }
bool QKTheme::isSupported(uint32_t) { return false; }
int32_t QKTheme::getWidgetProperty(const QKWidgetInfo &, int32_t) { return 0; }
// The result rectangle is left as the caller set it, which partRect relies on.
void QKTheme::getWidgetRect(const QKWidgetInfo &, int32_t, const QKRectangle &, QKRectangle &) {}
bool QKTheme::drawWidget(QKDrawingContext &, const QKWidgetInfo &, const QKRectangle &) { return false; }
uint32_t QKTheme::hitTest(const QKWidgetInfo &, int16_t, int16_t, const QKRectangle &) { return 0; }
bool QKTheme::hasFeature(int32_t) { return false; }
void QKTheme::getWidgetColor(const QKWidgetInfo &, int32_t, QKStringRef &) {}
uint32_t QKTheme::getElementSize() { return 0; }
bool QKTheme::shapeTooltipWindow(QKWindowRef, const QKRectangle &) { return false; }
bool QKTheme::drawTooltipBackground(QKDrawingContext &, const QKRectangle &) { return false; }
bool QKTheme::setTooltipTextColor(QKDrawingContext &) { return false; }
int32_t QKTheme::getMenuStyle() { return kQKThemeMenuStyleNone; }
bool QKTheme::drawMenuBackground(QKDrawingContext &, const QKRectangle &, const QKRectangle &, bool) { return false; }
bool QKTheme::drawMenuBarBackground(QKDrawingContext &, const QKRectangle &, const QKRectangle &, bool) {
    return false;
}
bool QKTheme::drawMenuBarItem(QKDrawingContext &, const QKRectangle &, const QKThemeMenuItem &) { return false; }
bool QKTheme::drawMenuItem(QKDrawingContext &, const QKRectangle &, const QKThemeMenuItem &) { return false; }
bool QKTheme::drawFocusBorder(QKDrawingContext &, const QKRectangle &, const QKRectangle &) { return false; }
bool QKTheme::drawMetalBackground(QKDrawingContext &, const QKRectangle &, const QKRectangle &, uint32_t) {
    return false;
}

QKRectangle QKTheme::partRect(const QKWidgetInfo &widget, const QKRectangle &rect, uint32_t part) {
    QKWidgetInfo asked = widget;
    asked.part = part;
    // Preset for a theme that gives no answer: an empty rectangle at the widget's corner, so 10,
    // 20, 100, 30 yields 10, 20, 0, 0.
    QKRectangle r = {rect.x, rect.y, 0, 0};
    getWidgetRect(asked, kQKWidgetMetricPartRect, rect, r);
    return r;
}

QKTheme *QKThemeGet() { return s_theme; }

void QKThemeSetFactory(QKThemeFactory factory) { s_factory = factory; }

bool QKThemeOpen() {
    if (s_factory == nullptr)
        return false;
    QKTheme *theme = s_factory();
    if (theme == nullptr)
        return false;
    if (!theme->load()) {
        // A theme that failed to load is deleted without unload and never becomes the active one.
        delete theme;
        return false;
    }
    QKThemeInstall(theme);
    return true;
}

void QKThemeInstall(QKTheme *theme) {
    QKTheme *old = s_theme;
    // The new theme is in place before the old one is freed, so QKThemeGet does not return a dying
    // theme. Installing the current theme again frees nothing. Null removes the theme but leaves
    // QKlookandfeel at its last value.
    s_theme = theme;
    if (old != theme)
        Free(old);
    if (theme != nullptr)
        QKlookandfeel = uint16_t(theme->getLookAndFeel());
}

void QKThemeClose() {
    QKTheme *old = s_theme;
    // The factory stays registered, so the theme can be opened again after a close.
    s_theme = nullptr;
    Free(old);
}
