// The stack's view (see stack.h): how the stack's area (stack coordinates) maps onto its
// window. The view scale S maps stack units to view units; in fullscreen presentation a
// mode transform F then places the stack on its monitor, so the view transform is F after
// S. The view keeps the window's content rectangle (screen coordinates, view units), the
// part of the stack that shows (the visible rectangle), the region of the window still to
// be redrawn, and the tile cache that composites the window when there is one.
#include "stacks/stack.h"

#include "graphics/drawing_context.h"
#include "graphics/graphics_context.h"
#include "graphics/inks.h"
#include "graphics/tile_cache.h"
#include "runtime/display.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/stack_window_provider.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------
// Helpers shared with the drawing.

int16_t QKStackFloatToCoordinate(float value) {
    // NaN is unequal to itself and fails both range tests below, and converting it to an integer
    // is undefined, so it becomes 0 first.
    if (!(value == value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    // The conversion drops the fraction toward zero: 10.9 gives 10, and -0.5 gives 0 rather than
    // -1.
    return int16_t(value);
}

uint16_t QKStackFloatToSize(float value) {
    // The negated test also catches NaN, because a comparison with NaN is false; negative sizes
    // come out as 0 too.
    if (!(value > 0.0f))
        return 0;
    if (value >= 65535.0f)
        return 65535;
    return uint16_t(value);
}

namespace {

// The display's own answer to whether every stack shows fullscreen: never on this platform.
bool DisplayShowsEveryStackFullscreen() {
    return false;
}

QKGfxRectangle ToFloat(const QKRectangle &r) {
    return QKGfxRectangle{float(r.x), float(r.y), float(r.width), float(r.height)};
}

// Takes edges instead of a size, so an area reaching past 16 bits keeps the part that fits: x =
// -40000 with right = 100 gives left -32768 and width 32868. Edges in the wrong order give a size
// of 0.
QKRectangle FromBox(double x, double y, double right, double bottom) {
    auto coordinate = [](double v) { return int16_t(std::min(std::max(v, -32768.0), 32767.0)); };
    int16_t left = coordinate(x), top = coordinate(y);
    double width = std::max(0.0, std::min(right, 32767.0) - left);
    double height = std::max(0.0, std::min(bottom, 32767.0) - top);
    return QKRectangle{left, top, uint16_t(std::min(width, 65535.0)), uint16_t(std::min(height, 65535.0))};
}

// Floor of the origin, ceiling of the far edges.
QKRectangle Bounds(const QKGfxRectangle &r) {
    // The far edge is summed in double so that float rounding cannot shift it before the ceiling.
    // An x of 0.5 with width 10 covers 0 to 11, a width of 11.
    return FromBox(std::floor(r.x), std::floor(r.y), std::ceil(double(r.x) + r.width),
                   std::ceil(double(r.y) + r.height));
}

// The largest integer rectangle inside: ceiling of the origin, floor of the far edges.
QKRectangle Interior(const QKGfxRectangle &r) {
    // Here an x of 0.5 with width 10 shrinks to 1 to 10, a width of 9. An area lying between two
    // whole units comes out empty.
    return FromBox(std::ceil(r.x), std::ceil(r.y), std::floor(double(r.x) + r.width),
                   std::floor(double(r.y) + r.height));
}

bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Exact float equality is enough: the same inputs give the same floats, and a tiny difference
// merely costs computeView a redraw.
bool SameTransform(const QKGfxAffineTransform &a, const QKGfxAffineTransform &b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// A singular transform (a zero view scale) maps nothing back: the identity stands in.
QKGfxAffineTransform Inverse(const QKGfxAffineTransform &t) {
    if (t.a * t.d - t.b * t.c == 0.0f)
        return QKGfxAffineTransformMakeIdentity();
    return QKGfxAffineTransformInvert(t);
}

// Drops the screen origin, giving the view in its own coordinates from (0, 0), as the update
// region and the view transform use them.
QKRectangle ViewArea(const QKRectangle &view) {
    return QKRectangle{0, 0, view.width, view.height};
}

// The monitor's fullscreen rectangle (its viewport here) for an area; false without one.
bool FullscreenMonitor(const QKRectangle &area, QKRectangle &r_monitor) {
    // On a false return r_monitor is left as it was. computeView relies on this: it fills in a
    // rectangle beforehand and keeps it when no monitor is found.
    if (QKdisplay == nullptr)
        return false;
    const QKDisplayInfo *monitor = QKdisplay->findDisplayForRect(area);
    if (monitor == nullptr)
        return false;
    r_monitor = monitor->viewport;
    return true;
}

struct ModeName {
    const char *name;
    int32_t code;
};

// The null name ends the list, and both lookups stop there, so new modes go before it. The empty
// name is the resize mode, which is why an empty or null string selects that mode.
const ModeName kModeNames[] = {
    {"", kQKStackFullscreenResize},          {"exactFit", kQKStackFullscreenExactFit},
    {"letterbox", kQKStackFullscreenLetterbox}, {"noBorder", kQKStackFullscreenNoBorder},
    {"noScale", kQKStackFullscreenNoScale},  {"showAll", kQKStackFullscreenShowAll},
    {nullptr, 0},
};

// The default cache settings of the two ways to ask for one.
constexpr uint32_t kAcceleratedCacheLimit = 0x2000000;
// Taken as byte counts, this is 4 MiB against 32 MiB for accelerated rendering. Both limits apply
// when createTileCache makes a new cache; a cache that already exists keeps its own limit when the
// other way is asked for.
constexpr uint32_t kCompositorCacheLimit = 0x400000;
// Must itself pass isValidCompositorTileSize: a power of two from 16 to 256.
constexpr uint32_t kDefaultTileSize = 32;

} // namespace

// Gives null for a code that is not in the table, so the caller has to test the result. The string
// is static and must not be freed.
const char *QKStackFullscreenModeToString(int32_t code) {
    for (const ModeName *m = kModeNames; m->name != nullptr; m++)
        if (m->code == code)
            return m->name;
    return nullptr;
}

// Names match without regard to case, and a null text is taken as the empty name. When nothing
// matches, r_code is left unchanged.
bool QKStackFullscreenModeFromString(QKStringRef text, int32_t &r_code) {
    for (const ModeName *m = kModeNames; m->name != nullptr; m++)
        if (text == nullptr ? m->name[0] == '\0'
                            : QKStringIsEqualToCString(text, m->name, kQKStringOptionCaseless)) {
            r_code = m->code;
            return true;
        }
    return false;
}

// Maps the stack's size s onto the monitor m, measured from the monitor's top left corner. For a
// 400 by 300 stack on 1920 by 1080, sx is 4.8 and sy is 3.6. Letterbox and showAll take 3.6,
// giving 1440 by 1080 with 240 free at each side; noBorder takes 4.8, giving 1920 by 1440 with 180
// cut off at the top and bottom.
QKGfxAffineTransform QKStackFullscreenTransform(int32_t mode, const QKRectangle &s, const QKRectangle &m) {
    QKGfxAffineTransform t = QKGfxAffineTransformMakeIdentity();
    // An empty stack would divide by zero below.
    if (s.width == 0 || s.height == 0)
        return t;
    float sx = float(m.width) / float(s.width), sy = float(m.height) / float(s.height);
    switch (mode) {
    case kQKStackFullscreenExactFit:
        return QKGfxAffineTransformMakeScale(sx, sy);
    case kQKStackFullscreenLetterbox:
    case kQKStackFullscreenShowAll:
    case kQKStackFullscreenNoBorder: {
        float k = mode == kQKStackFullscreenNoBorder ? std::max(sx, sy) : std::min(sx, sy);
        // The stack's centre is moved to the origin, scaled there, and then moved to the monitor's
        // centre. Scaling before the first move would put the stack off centre.
        t = QKGfxAffineTransformMakeTranslation(-s.width * 0.5f, -s.height * 0.5f);
        t = QKGfxAffineTransformScale(t, k, k);
        return QKGfxAffineTransformTranslate(t, m.width * 0.5f, m.height * 0.5f);
    }
    case kQKStackFullscreenNoScale: {
        // Centres at the stack's own size, then takes off the monitor's origin. On a 1920 by 1080
        // monitor starting at x = 1920, a 400 wide stack is centred at x = 2680, so the shift is
        // 760.
        QKRectangle c = QKRectangleCenterOn(m, QKRectangle{0, 0, s.width, s.height});
        return QKGfxAffineTransformMakeTranslation(float(c.x - m.x), float(c.y - m.y));
    }
    // The resize mode ends here as well: AdjustForFullscreen has already given the view the
    // monitor's rectangle, so nothing is left to scale or move.
    default:
        return t;
    }
}

// ---------------------------------------------------------------------------------------
// The view record.

QKStackView &QKStackView::operator=(const QKStackView &source) {
    // Without this test, assigning a view to itself would destroy its own tile cache, region and
    // snapshot.
    if (this == &source)
        return *this;
    // The owned objects are released and not taken from the source, so two views never free the
    // same cache, region or snapshot.
    release();
    copyPlainState(source);
    return *this;
}

// A new plain field has to be added here by hand, or assignment loses it. Pointers that release
// frees, and the ids that belong to the tile cache, must stay out of this list.
void QKStackView::copyPlainState(const QKStackView &source) {
    fullscreen = source.fullscreen;
    fullscreen_mode = source.fullscreen_mode;
    requested_rect = source.requested_rect;
    stack_rect = source.stack_rect;
    view_rect = source.view_rect;
    visible_rect = source.visible_rect;
    redraw_pending = source.redraw_pending;
    window_change_pending = source.window_change_pending;
    transform = source.transform;
    scale_factor = source.scale_factor;
    device_scale = source.device_scale;
}

QKStackView::~QKStackView() {
    release();
}

// Leaves the owned fields null, so it can run again, as it does when an assigned view is later
// destroyed. The background layer id and the selection sprite are reset with the cache because
// they mean nothing to another one.
void QKStackView::release() {
    if (tile_cache != nullptr)
        QKTileCacheDestroy(tile_cache);
    tile_cache = nullptr;
    background_layer_id = 0;
    selection = QKSelectionSprite{0, 0};
    QKGfxRegionDestroy(update_region);
    update_region = nullptr;
    QKGfxImageRelease(effect_snapshot);
    effect_snapshot = nullptr;
}

// ---------------------------------------------------------------------------------------
// Fullscreen and scale.

bool QKStack::isEffectivelyFullscreen() const {
    return m_view.fullscreen || DisplayShowsEveryStackFullscreen();
}

// Tells setFullscreen whether fonts must be made again. The view scale plays no part here; resize
// and noScale do not count as scaled because their fullscreen transform has no scale in it.
bool QKStack::drawsScaled() const {
    if (getFlag(kQKStackFlagFormatForPrinting))
        return true;
    int32_t mode = m_view.fullscreen_mode;
    return isEffectivelyFullscreen() && mode != kQKStackFullscreenResize && mode != kQKStackFullscreenNoScale;
}

void QKStack::setFullscreen(bool on) {
    // Both answers must be taken before the flag changes, since they are compared with the new
    // ones below.
    bool was_fullscreen = isEffectivelyFullscreen(), was_scaled = drawsScaled();
    m_view.fullscreen = on;
    // Compares the effective state, so setting the flag to the value it has does no window work.
    if (isEffectivelyFullscreen() == was_fullscreen)
        return;
    if (drawsScaled() != was_scaled && getOpenCount() != 0)
        fontsStale = true;
    // Leaving fullscreen goes back to the rectangle kept for it.
    if (!on && !QKRectangleIsEmpty(restoreRect))
        m_view.requested_rect = restoreRect;
    // Re-applying the window recomputes the view and redraws with the fonts marked above.
    if (m_window != nullptr)
        recreateWindow();
    else {
        // The order matters: resizeFromView copies the stack_rect that computeView has just worked
        // out.
        computeView(true);
        resizeFromView(true);
    }
}

// No redraw is requested here, because computeView does so itself when the new mode changes the
// transform or the visible rectangle.
void QKStack::setFullscreenMode(int32_t mode) {
    m_view.fullscreen_mode = mode;
    computeView(false);
}

void QKStack::setViewScale(float scale) {
    if (scale == m_view.scale_factor)
        return;
    m_view.scale_factor = scale;
    // The view is fitted on the monitor because it may have grown: at scale 2 a 400 by 300 stack
    // needs an 800 by 600 window, while its own rectangle stays 400 by 300.
    computeView(true);
    updateWindowShape();
}

// This is the number of window pixels per view unit, separate from the view scale: the transform
// and the stack's rectangle do not change. The flush comes before the new viewport and frame so
// that tiles drawn at the old scale are not shown.
void QKStack::setScaleFactor(float scale) {
    if (scale == m_view.device_scale)
        return;
    m_view.device_scale = scale;
    flushTileCache();
    configureTileCacheViewport();
    renderTileCacheFrame();
    updateWindowShape();
}

QKGfxAffineTransform QKStack::getViewToScreenTransform() const {
    return QKGfxAffineTransformMakeTranslation(float(m_view.view_rect.x), float(m_view.view_rect.y));
}

// ---------------------------------------------------------------------------------------
// The view computation.

namespace {

// Modes "" and "noScale" move (and size) the rectangle to the monitor; the others scale.
QKGfxRectangle AdjustForFullscreen(bool fullscreen, int32_t mode, const QKGfxRectangle &r) {
    QKRectangle m;
    // The monitor is picked by the rectangle's present place. Without a monitor, or outside
    // fullscreen, the rectangle comes back unchanged.
    if (!fullscreen || !FullscreenMonitor(Interior(r), m))
        return r;
    if (mode == kQKStackFullscreenResize)
        return ToFloat(m);
    if (mode == kQKStackFullscreenNoScale)
        return QKGfxRectangle{m.x + m.width * 0.5f - r.width * 0.5f, m.y + m.height * 0.5f - r.height * 0.5f,
                              r.width, r.height};
    return r;
}

} // namespace

// The view scale is not applied here, unlike in computeView, and no view state is changed.
QKRectangle QKStack::adjustFullscreenRect(const QKRectangle &rect) {
    return Interior(AdjustForFullscreen(isEffectivelyFullscreen(), m_view.fullscreen_mode, ToFloat(rect)));
}

// The rectangle passed in is a request; r_rect receives what came of it after the size limits, the
// fullscreen mode and rounding. The stack's own rectangle is not touched until resizeFromView
// runs.
void QKStack::setStackRect(const QKRectangle &rect, QKRectangle &r_rect) {
    m_view.requested_rect = rect;
    computeView(false);
    r_rect = m_view.stack_rect;
}

// Derives the stack rectangle, transform, visible rectangle and view rectangle, in that order,
// from the requested rectangle, the view scale and the fullscreen mode. The requested rectangle is
// read but not written, so repeated calls do not pile up rounding.
void QKStack::computeView(bool fit_on_screen) {
    float scale = m_view.scale_factor;
    QKGfxAffineTransform s = QKGfxAffineTransformMakeScale(scale, scale);
    QKRectangle requested = m_view.requested_rect;
    // The limits cut a local copy, so the full request is still there if the limits are raised
    // later.
    if (getFlag(kQKStackFlagResizable)) {
        requested.width = std::min(requested.width, maxWidth);
        requested.height = std::min(requested.height, maxHeight);
    }
    QKGfxRectangle v = QKGfxRectangleApplyAffineTransform(ToFloat(requested), s);
    bool fullscreen = isEffectivelyFullscreen();
    v = AdjustForFullscreen(fullscreen, m_view.fullscreen_mode, v);

    // Outside fullscreen the stored mode must not shape the transform, so the mode handed on below
    // is a separate value.
    int32_t mode = kQKStackFullscreenNone;
    QKRectangle screen = Interior(v);
    if (fullscreen) {
        mode = m_view.fullscreen_mode;
        FullscreenMonitor(Interior(v), screen);
    }

    // The stack rectangle back in stack units, rounded half up.
    QKGfxRectangle back = QKGfxRectangleApplyAffineTransform(v, Inverse(s));
    // Both edges are rounded, not the width: a left of 10.4 and width of 20.2 give 10 to 31, a
    // width of 21. In resize mode on a 1920 by 1080 monitor at view scale 2, the stack becomes 960
    // by 540.
    double x = std::floor(double(back.x) + 0.5), y = std::floor(double(back.y) + 0.5);
    m_view.stack_rect = FromBox(x, y, std::floor(double(back.x) + back.width + 0.5),
                                std::floor(double(back.y) + back.height + 0.5));

    // The outward rounded bounds are used so that a fraction of a unit at the edge still counts
    // when the stack is fitted to the monitor.
    QKGfxAffineTransform f = QKStackFullscreenTransform(mode, Bounds(v), screen);
    QKGfxAffineTransform t = QKGfxAffineTransformConcat(f, s);
    // What shows is the window's area taken back to stack units, which may reach past the stack.
    // With 400 by 300 on 1920 by 1080 and a factor of 3.6, x runs from about -67 to 467. Letterbox
    // and noScale cut that to 0 to 400; showAll keeps the extra sides.
    QKRectangle visible = QKStackTransformBounds(Inverse(t), ViewArea(screen));
    if (m_view.fullscreen_mode == kQKStackFullscreenLetterbox || m_view.fullscreen_mode == kQKStackFullscreenNoScale)
        visible = QKRectangleIntersect(visible, QKRectangle{0, 0, m_view.stack_rect.width, m_view.stack_rect.height});
    // An unchanged result requests no redraw here, so calling computeView again is cheap.
    if (!SameRect(visible, m_view.visible_rect) || !SameTransform(t, m_view.transform)) {
        m_view.transform = t;
        m_view.visible_rect = visible;
        dirtyWholeView();
    }

    QKRectangle view = screen;
    // Only the window's rectangle is moved inside the monitor; the stack rectangle and the
    // transform stay as computed above.
    if (fit_on_screen) {
        const QKDisplayInfo *monitor = QKdisplay != nullptr ? QKdisplay->findDisplayForRect(view) : nullptr;
        if (monitor != nullptr)
            view = QKRectangleMoveInside(view, monitor->viewport.x, monitor->viewport.y, monitor->viewport.width,
                                         monitor->viewport.height);
        else if (QKdisplay != nullptr)
            view = QKRectangleMoveInside(view, 0, 0, QKdisplay->getWidth(), QKdisplay->getHeight());
    }
    // Comes last so that whatever the window's move sets off finds the new transform and visible
    // rectangle in place.
    setViewRect(view);
}

void QKStack::setViewRect(const QKRectangle &rect) {
    if (SameRect(rect, m_view.view_rect))
        return;
    // Stored before the window moves, so that configureView, comparing the window with it, finds
    // nothing new in a move the engine made itself.
    m_view.view_rect = rect;
    if (m_window != nullptr)
        setWindowRect(rect);
    viewChanged();
}

void QKStack::viewChanged() {
    configureTileCacheViewport();
    if (isEffectivelyFullscreen())
        dirtyWholeView();
}

QKRectangle QKStack::setWindowRect(const QKRectangle &rect) {
    // While the screen is locked or redrawing is held back, an open, visible stack's window stays
    // where it is. Several changes made meanwhile become one move, since applyPendingWindowRect
    // reads the latest view rectangle and not the one passed here.
    if ((QKScreenIsLocked() || !QKRedrawIsAllowed()) && getOpenCount() != 0 && getFlag(kQKObjectFlagVisible)) {
        m_view.window_change_pending = true;
        QKRedrawRequest();
        return rect;
    }
    applyRectToWindow(rect);
    return rect;
}

void QKStack::applyPendingWindowRect() {
    if (!m_view.window_change_pending)
        return;
    if (m_window != nullptr)
        applyRectToWindow(m_view.view_rect);
    m_view.window_change_pending = false;
}

// The stack's own rectangle takes the view's; the current card's size follows it.
void QKStack::resizeFromView(bool force) {
    QKRectangle old = getRect(), now = m_view.stack_rect;
    if (!SameRect(old, now)) {
        QKObject::setRect(now);
        // The card is told its old size, and only when the size changed; a plain move leaves it
        // alone. The vertical scroll is added to the old height: 300 with a scroll of 20 is passed
        // as 320.
        if (getOpenCount() != 0 && m_current_card != nullptr &&
            (old.width != now.width || old.height != now.height))
            updateCardSize(old.width, uint16_t(old.height + m_vscroll));
    }
    if (force)
        dirtyAll();
}

void QKStack::configureView(bool force) {
    // A move still waiting is dropped, because here the window's actual rectangle decides. This is
    // the opposite direction to computeView.
    m_view.window_change_pending = false;
    if (m_window == nullptr) {
        // No window to read: the view is made for the stack's rectangle.
        m_view.requested_rect = getRect();
        computeView(false);
        resizeFromView(force);
        return;
    }
    QKRectangle content = m_view.view_rect;
    getWindowRect(content);
    if (SameRect(content, m_view.view_rect)) {
        resizeFromView(force);
        return;
    }
    QKRectangle old_view = m_view.view_rect;
    m_view.view_rect = content;
    viewChanged();
    // In fullscreen the window's rectangle is not taken as a request: computeView works the view
    // out again from the requested one and may move the window back.
    if (isEffectivelyFullscreen()) {
        computeView(false);
        resizeFromView(true);
        return;
    }
    // The transform is the view scale alone here, so at scale 2 a window of 800 by 600 at (200,
    // 100) gives a stack of 400 by 300 at (100, 50).
    QKRectangle derived = QKStackTransformBounds(Inverse(m_view.transform), content);
    // A move keeps the size: rounding would otherwise drift it a pixel at a time.
    if (content.width == old_view.width && content.height == old_view.height) {
        derived.width = m_view.stack_rect.width;
        derived.height = m_view.stack_rect.height;
    }
    // The request is replaced too; otherwise the next computeView would undo what the user did to
    // the window.
    m_view.stack_rect = m_view.requested_rect = derived;
    m_view.visible_rect = QKRectangle{0, 0, derived.width, derived.height};
    resizeFromView(true);
}

// ---------------------------------------------------------------------------------------
// The update region.

void QKStack::dirtyViewRect(const QKRectangle &rect) {
    // The edges are worked out in 32 bits because x plus width can pass 16 bits: 30000 + 10000 is
    // 40000. A rectangle wholly outside the view requests nothing.
    int32_t x0 = std::max<int32_t>(rect.x, 0), y0 = std::max<int32_t>(rect.y, 0);
    int32_t x1 = std::min<int32_t>(int32_t(rect.x) + rect.width, m_view.view_rect.width);
    int32_t y1 = std::min<int32_t>(int32_t(rect.y) + rect.height, m_view.view_rect.height);
    if (x1 <= x0 || y1 <= y0)
        return;
    if (m_view.update_region == nullptr && !QKGfxRegionCreate(m_view.update_region))
        return;
    QKGfxRegionAddRect(m_view.update_region, QKGfxIntegerRectangle{x0, y0, x1 - x0, y1 - y0});
    // Both are needed: the request gets a redraw going, and applyPendingViewChanges does nothing
    // unless the flag is set.
    m_view.redraw_pending = true;
    QKRedrawRequest();
}

void QKStack::dirtyWholeView() {
    dirtyViewRect(ViewArea(m_view.view_rect));
    dirtyAll();
}

void QKStack::applyPendingViewChanges() {
    if (m_view.window_change_pending) {
        // The window takes its new rectangle before anything is drawn, so the drawing is made for
        // the right size.
        applyPendingWindowRect();
        m_view.redraw_pending = true;
    }
    if (!m_view.redraw_pending)
        return;
    if (m_window != nullptr) {
        // The tiles are brought up to date first, because the window's redraw is composited from
        // them.
        renderTileCacheFrame();
        redrawWindowRegion(m_view.update_region);
    }
    // A stack without a window keeps nothing to redraw: a new window is drawn whole.
    QKGfxRegionSetEmpty(m_view.update_region);
    m_view.redraw_pending = false;
    m_window_updates++;
}

// Unlike applyPendingViewChanges, this neither applies a waiting window move nor renders a tile
// cache frame, and it counts an update even when the region is empty.
void QKStack::redrawPendingRegion() {
    if (m_window != nullptr && !QKGfxRegionIsEmpty(m_view.update_region))
        redrawWindowRegion(m_view.update_region);
    QKGfxRegionSetEmpty(m_view.update_region);
    m_view.redraw_pending = false;
    m_window_updates++;
}

// Redraws at once through a region of its own, leaving the pending update region as it is.
void QKStack::redrawStackRect(const QKRectangle &rect) {
    QKGfxRegionRef region = nullptr;
    if (m_window == nullptr || !QKGfxRegionCreate(region))
        return;
    QKRectangle r = QKStackTransformBounds(m_view.transform, rect);
    QKGfxRegionSetRect(region, QKGfxIntegerRectangle{r.x, r.y, r.width, r.height});
    redrawWindowRegion(region);
    QKGfxRegionDestroy(region);
}

// ---------------------------------------------------------------------------------------
// Rendering and points.

void QKStack::renderView(QKGfxContextRef context, const QKRectangle &view_rect) {
    QKRectangle area = QKStackTransformBounds(Inverse(m_view.transform), view_rect);
    // The saved state must be restored at the end, so nothing may return in between. From here on
    // the drawing is in stack units.
    QKGfxContextSave(context);
    QKGfxContextConcatTransform(context, m_view.transform);
    // Black is filled in when the area drawn reaches past the visible rectangle, as with the bars
    // beside a letterboxed stack; the clip below then keeps the card off them.
    if (isEffectivelyFullscreen() && !QKRectangleContainsRectangle(area, m_view.visible_rect)) {
        QKGfxContextAddRectangle(context, ToFloat(area));
        QKGfxContextSetFillRGBAColor(context, 0, 0, 0, 1.0f);
        QKGfxContextFill(context);
    }
    area = QKRectangleIntersect(area, m_view.visible_rect);
    QKGfxContextClipToRect(context, ToFloat(area));
    if (area.width != 0 && area.height != 0)
        renderCard(context, area);
    QKGfxContextRestore(context);
}

QKPoint QKStack::stackToViewPoint(QKPoint point) const {
    QKGfxPoint p = QKGfxPointApplyAffineTransform(QKGfxPoint{float(point.x), float(point.y)}, m_view.transform);
    return QKPoint{QKStackFloatToCoordinate(p.x), QKStackFloatToCoordinate(p.y)};
}

// Both point conversions drop fractions, so a round trip can lose a unit: at scale 1.5, stack x 3
// maps to 4.5 and becomes 4, which maps back to 2.67 and becomes 2.
QKPoint QKStack::viewToStackPoint(QKPoint point) const {
    QKGfxPoint p =
        QKGfxPointApplyAffineTransform(QKGfxPoint{float(point.x), float(point.y)}, Inverse(m_view.transform));
    return QKPoint{QKStackFloatToCoordinate(p.x), QKStackFloatToCoordinate(p.y)};
}

// ---------------------------------------------------------------------------------------
// The tile cache hookup.

void QKStack::createTileCache(uint32_t limit) {
    // An existing cache is kept and the limit ignored. Creation can fail, so callers test the
    // pointer afterwards.
    if (m_view.tile_cache != nullptr || !QKTileCacheCreate(kDefaultTileSize, limit, m_view.tile_cache))
        return;
    configureTileCacheViewport();
}

void QKStack::destroyTileCache() {
    if (m_view.tile_cache == nullptr)
        return;
    QKTileCacheDestroy(m_view.tile_cache);
    m_view.tile_cache = nullptr;
    m_view.background_layer_id = 0;
}

void QKStack::setAcceleratedRendering(bool on) {
    if (!on) {
        destroyTileCache();
    } else {
        // Works like compositor type 1, but a new cache gets the larger limit.
        createTileCache(kAcceleratedCacheLimit);
        if (m_view.tile_cache != nullptr)
            m_view.tile_cache->setCompositorType(1);
    }
    dirtyWholeView();
}

void QKStack::setCompositorType(uint32_t type) {
    if (type == 0) {
        destroyTileCache();
    } else {
        createTileCache(kCompositorCacheLimit);
        if (m_view.tile_cache != nullptr)
            m_view.tile_cache->setCompositorType(type);
    }
    dirtyWholeView();
}

// Without a cache the value is not remembered: a cache made later starts from the defaults. The
// tile size behaves the same way.
void QKStack::setCompositorCacheLimit(uint32_t bytes) {
    if (m_view.tile_cache == nullptr)
        return;
    m_view.tile_cache->setCacheLimit(bytes);
    dirtyWholeView();
}

void QKStack::setCompositorTileSize(uint32_t size) {
    if (m_view.tile_cache == nullptr)
        return;
    m_view.tile_cache->setTileSize(size);
    dirtyWholeView();
}

bool QKStack::isValidCompositorTileSize(uint32_t size) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32.
    // The caller checks this before setCompositorTileSize, which passes the size straight on.
    return size >= 16 && size <= 256 && (size & (size - 1)) == 0;
}

uint32_t QKStack::getCompositorType() const {
    return m_view.tile_cache != nullptr ? m_view.tile_cache->getCompositorType() : 0;
}

uint32_t QKStack::getCompositorCacheLimit() const {
    return m_view.tile_cache != nullptr ? m_view.tile_cache->getCacheLimit() : 0;
}

uint32_t QKStack::getCompositorTileSize() const {
    return m_view.tile_cache != nullptr ? m_view.tile_cache->getTileSize() : 0;
}

void QKStack::configureTileCacheViewport() {
    if (m_view.tile_cache == nullptr)
        return;
    float scale = m_view.device_scale;
    // The cache works in device pixels: a view of 800 by 600 at device scale 1.5 needs a viewport
    // of 1200 by 900.
    QKGfxRectangle area = {0, 0, m_view.view_rect.width * scale, m_view.view_rect.height * scale};
    QKGfxIntegerRectangle bounds = QKGfxRectangleGetIntegerBounds(area);
    // A grid beyond what the cache can number leaves it not valid: the window draws directly.
    m_view.tile_cache->setViewport(bounds);
}

namespace {

// The view's background scenery: opaque black wherever no layer covers the window.
bool RenderBlackBackground(void *, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds) {
    QKGraphicsContext dc(gfx);
    // Copying at full opacity replaces whatever the tile held instead of blending with it. The
    // 32-bit bounds are clamped because the rectangle type holds 16 bits.
    dc.setInk(kQKInkSrcCopy);
    dc.setOpacity(255);
    QKColor black = {};
    dc.setForeground(black);
    dc.fillRect(QKRectangle{int16_t(std::max(bounds.x, -32768)), int16_t(std::max(bounds.y, -32768)),
                            uint16_t(std::min(bounds.width, 65535)), uint16_t(std::min(bounds.height, 65535))},
                false);
    return true;
}

} // namespace

void QKStack::renderTileCacheFrame() {
    QKTileCache *cache = m_view.tile_cache;
    if (cache == nullptr)
        return;
    if (!cache->isValid()) {
        cache->flush();
        // A deactivated cache lost its compositor: it comes back with the frame.
        if (cache->getCompositorType() != 0 && cache->getCompositor().context == nullptr)
            cache->resetCompositor();
    }
    cache->beginFrame();
    // If the cache is still not valid after the flush and a new frame, no tiles are made.
    if (!cache->isValid())
        return;
    // The order runs from front to back: selection, the card's layers, then the black background.
    // Sent earlier, the opaque background would hide what came after it.
    if (m_current_card != nullptr) {
        QKObject::drawSelection(m_current_card, *cache, m_view.selection);
        m_current_card->renderLayers();
    }
    QKTileCacheLayer background = {m_view.background_layer_id, QKGfxIntegerRectangle{0, 0, 8192, 8192}, true,
                                   QKGfxIntegerRectangle{0, 0, 8192, 8192}, 255, kQKInkBlendSrcOver,
                                   RenderBlackBackground, this};
    background.paints_every_pixel = true;
    cache->renderScenery(background);
    // The id is passed in and read back, so the next frame refers to the same background layer.
    m_view.background_layer_id = background.id;
    // The tiles rendered now leave the handles to the selection's sprite.
    bool aside = QKselectionhandlesinsprite;
    QKselectionhandlesinsprite = true;
    cache->endFrame();
    QKselectionhandlesinsprite = aside;
}

// The cache object stays, and the next renderTileCacheFrame can give it a compositor again.
void QKStack::deactivateTileCache() {
    if (m_view.tile_cache != nullptr)
        m_view.tile_cache->deactivate();
}

void QKStack::flushTileCache() {
    if (m_view.tile_cache != nullptr)
        m_view.tile_cache->flush();
}

bool QKStack::snapshotTileCache(const QKRectangle &rect, QKGfxImage *&r_image) {
    if (m_view.tile_cache == nullptr)
        return false;
    // The rectangle goes from stack to view units, is cut to the window, and is then scaled to
    // device pixels. If nothing is left, there is no snapshot.
    QKRectangle view = QKRectangleIntersect(QKStackTransformBounds(m_view.transform, rect), ViewArea(m_view.view_rect));
    float scale = m_view.device_scale;
    QKRectangle device = QKStackTransformBounds(QKGfxAffineTransformMakeScale(scale, scale), view);
    if (device.width == 0 || device.height == 0)
        return false;
    // The size is packed with the width in the low 16 bits and the height in the high ones: 200 by
    // 100 is 100 * 65536 + 200 = 6553800. Both parts fit because the fields are 16 bits wide.
    return m_view.tile_cache->snapshot(QKGfxIntegerRectangle{device.x, device.y, device.width, device.height},
                                       uint32_t(device.width) | uint32_t(device.height) << 16, r_image);
}
