// The stack's native window (see stack.h): its style, creation and destruction, the
// rectangles between the stack (logical pixels, client area) and the window (screen
// pixels, frame included), size limits, opacity and layered windows, painting and
// redrawing. The window system is reached through the provider table
// (stack_window_provider.h).
#include "stacks/stack.h"

#include "controls/player.h"
#include "graphics/graphics_context.h"
#include "objects/object_list.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/resolution.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_provider.h"
#include "util/geometry.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------
// The provider.

namespace {

// These stubs stand in when there is no window system: they do nothing and report failure or
// emptiness, so the stack can call the provider without testing for one first.
uintptr_t NoWindowId(QKWindowRef window) { return uintptr_t(window); }
QKGfxIntegerRectangle NoAdjust(QKGfxIntegerRectangle client, uint32_t, uint32_t) { return client; }
// A failed creation makes realizeWindow return false, so under these stubs a stack simply stays
// without a window.
bool NoCreate(const QKStackWindowCreation &, QKWindowRef &r_window) {
    r_window = nullptr;
    return false;
}
void NoDestroy(QKWindowRef &x_window) { x_window = nullptr; }
void NoWord(QKWindowRef, uint32_t) {}
void NoWindow(QKWindowRef) {}
void NoRegion(QKWindowRef, void *, int32_t, int32_t) {}
uint32_t NoExStyle(QKWindowRef) { return 0; }
bool NotVisible(QKWindowRef) { return false; }
void NoAlpha(QKWindowRef, uint8_t) {}
void NoPlace(QKWindowRef, QKWindowRef) {}
bool NoRect(QKWindowRef, QKGfxIntegerRectangle &) { return false; }
void NoMove(QKWindowRef, QKGfxIntegerRectangle) {}
void NoEnable(QKWindowRef, bool) {}
uintptr_t NoExtra(QKWindowRef) { return 0; }
void NoSetExtra(QKWindowRef, uintptr_t) {}
bool NoPaint(QKWindowRef, QKGfxRegionRef &r_region, void *&r_paint) {
    r_region = nullptr;
    r_paint = nullptr;
    return false;
}
void NoEndPaint(QKWindowRef, void *) {}
void NoInvalidate(QKWindowRef, QKGfxRegionRef) {}
bool NoBuffer(uint32_t, uint32_t, QKStackPaintBuffer &) { return false; }
void NoFreeBuffer(QKStackPaintBuffer &x_buffer) { x_buffer = QKStackPaintBuffer{}; }
void NoCopy(void *, const QKStackPaintBuffer &, QKGfxIntegerRectangle, QKGfxRegionRef) {}
bool NoLayeredBitmap(QKStackWindowShape &) { return false; }
void NoUpdateLayered(QKWindowRef, const QKStackWindowShape &, int32_t, int32_t, uint8_t) {}
void NoFreeShapeHandle(QKStackWindowShape &x_shape) { x_shape.handle = nullptr; }
bool NoAnsi() { return false; }
uint32_t NoTheme() { return 0; }

// The entries are matched to the table by position, so a new member needs its stub in the same
// place. The last three are null, and the code using drop targets tests its entries before calling
// them.
const QKStackWindowProvider kNoWindows = {
    NoWindowId,   NoAdjust,   NoCreate,     NoDestroy,    NoWord,       NoWindow,     NoRegion,
    NoExStyle,    NoWord,     NotVisible,   NoAlpha,      NoPlace,      NoWindow,     NoRect,
    NoRect,       NoMove,     NoEnable,     NoExtra,      NoSetExtra,   NoPaint,      NoEndPaint,
    NoInvalidate, NoBuffer,   NoFreeBuffer, NoCopy,       NoLayeredBitmap, NoUpdateLayered,
    NoFreeShapeHandle, NoAnsi, NoTheme, nullptr, nullptr, nullptr,
};

// Never null: the setter turns null into the stub table, which lets Provider() dereference it
// unchecked.
const QKStackWindowProvider *s_provider = &kNoWindows;

const QKStackWindowProvider &Provider() {
    return *s_provider;
}

// The engine is shutting down: no window is made, moved or re-read.
bool EngineClosing() {
    return QKquitflag != 0;
}

QKRectangle ToScreen(QKRectangle rect) {
    // Without a display, logical and screen coordinates are taken to be the same.
    return QKdisplay != nullptr ? QKdisplay->logicalToScreenRect(rect) : rect;
}

QKRectangle ToLogical(QKRectangle rect) {
    return QKdisplay != nullptr ? QKdisplay->screenToLogicalRect(rect) : rect;
}

QKGfxIntegerRectangle Box(QKRectangle rect) {
    return QKGfxIntegerRectangle{rect.x, rect.y, rect.width, rect.height};
}

// Screen rectangles beyond 16 bits are clamped to them.
QKRectangle Rect16(QKGfxIntegerRectangle box) {
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); };
    return QKRectangle{int16_t(clamp(box.x, -32768, 32767)), int16_t(clamp(box.y, -32768, 32767)),
                       uint16_t(clamp(box.width, 0, 65535)), uint16_t(clamp(box.height, 0, 65535))};
}

bool SameRect(QKRectangle a, QKRectangle b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

void QKStackSetWindowProvider(const QKStackWindowProvider *provider) {
    // The pointer is kept and the table is not copied, so the caller's table has to outlive its
    // use.
    s_provider = provider != nullptr ? provider : &kNoWindows;
}

const QKStackWindowProvider &QKStackGetWindowProvider() {
    return *s_provider;
}

bool QKStackHasWindowProvider() {
    return s_provider != &kNoWindows;
}

// ---------------------------------------------------------------------------------------
// The style.

void QKStackComputeWindowStyle(const QKStackStyleInputs &in, uint32_t &r_style, uint32_t &r_ex_style) {
    // The result depends on the inputs alone and is built in steps whose order counts:
    // decorations, then the mode, then the system decoration, then shape, opacity and mouse
    // handling. A later step may replace what an earlier one set.
    uint32_t style = 0, ex = 0;
    bool decorated = (in.flags & kQKStackFlagDecorations) != 0;
    bool resizable = (in.flags & kQKStackFlagResizable) != 0;
    bool titled = (in.decorations & kQKDecorationTitle) != 0;
    bool by_mode = true;
    if (decorated) {
        if (titled)
            style |= kQKWindowStyleCaption;
        if (in.decorations & kQKDecorationMenu)
            style |= kQKWindowStyleSystemMenu;
        // On Windows the minimize and maximize boxes appear only together with the system menu, so
        // each brings it along.
        if (in.decorations & kQKDecorationMinimize)
            style |= kQKWindowStyleMinimizeBox | kQKWindowStyleSystemMenu;
        if (in.decorations & kQKDecorationMaximize)
            style |= kQKWindowStyleMaximizeBox | kQKWindowStyleSystemMenu;
        if (in.decorations & kQKDecorationSystem)
            ex |= kQKWindowExTopmost;
        if (in.decorations & kQKDecorationForceTaskBar)
            ex |= kQKWindowExAppWindow;
        // Decorations were asked for, but none that gives a title, menu or box. The window becomes
        // a bare popup, and the mode is skipped so that it cannot add a frame again.
        if (style == 0) {
            style = kQKWindowStylePopup;
            ex |= kQKWindowExToolWindow;
            by_mode = false;
        }
    } else {
        style = kQKWindowStyleCaption | kQKWindowStyleSystemMenu | kQKWindowStyleMinimizeBox;
    }
    // A window that cannot be resized loses the maximize box along with the thick frame, since
    // maximizing is a change of size.
    const uint32_t frame_and_zoom = kQKWindowStyleThickFrame | kQKWindowStyleMaximizeBox;
    if (by_mode) {
        switch (in.mode) {
        case 1:
        case 2:
            // The overlapped style brings a thick frame and a maximize box of its own, so the
            // resizable test has to follow it to take them away.
            if (!decorated)
                style |= kQKWindowStyleOverlappedWindow;
            if (resizable)
                style |= kQKWindowStyleThickFrame;
            else
                style &= ~frame_and_zoom;
            break;
        case 3:
            style |= 0x80400800u;
            if (resizable)
                style |= kQKWindowStyleThickFrame;
            else
                style &= ~frame_and_zoom;
            ex = kQKWindowExToolWindow;
            break;
        case 4:
        case 13:
            if (!decorated || titled)
                ex |= kQKWindowExToolWindow;
            if (resizable)
                style |= kQKWindowStyleThickFrame;
            break;
        case 5:
        case 6:
            // The style is assigned afresh, dropping the decoration bits set above; a caption
            // comes back below for an undecorated or titled stack.
            style = 0x880;
            ex = kQKWindowExDialogModalFrame;
            if (resizable)
                style |= kQKWindowStyleThickFrame;
            if (!decorated || titled) {
                style |= kQKWindowStylePopup | kQKWindowStyleCaption;
                ex |= kQKWindowExToolWindow;
            }
            break;
        // Modes without a case of their own, 0 and the menu modes among them, become topmost
        // popups with no frame.
        default:
            style = kQKWindowStylePopup;
            ex = kQKWindowExTopmost | kQKWindowExToolWindow;
            break;
        }
    }
    // Modes 3, 5 and 6 assigned the extended style afresh and so lost the topmost bit set with the
    // decorations; it is put back here.
    if (decorated && (in.decorations & kQKDecorationSystem)) {
        ex |= kQKWindowExTopmost;
        if (resizable)
            style |= kQKWindowStyleThickFrame;
    }
    // A mask shape supplies the window's whole picture, so frame and edge styles are removed.
    // Without a mask, the layered bit is needed only when the opacity is below 100 percent.
    if (in.mask_shape) {
        style &= ~kQKWindowStyleOverlappedWindow;
        ex &= ~(kQKWindowExDialogModalFrame | kQKWindowExWindowEdge | kQKWindowExClientEdge | kQKWindowExStaticEdge);
        style |= kQKWindowStylePopup;
        ex |= kQKWindowExLayered;
    } else if (in.opacity < 100) {
        ex |= kQKWindowExLayered;
    }
    // Layered and transparent together make Windows pass mouse events through to whatever lies
    // below.
    if (in.flags2 & kQKStackFlag2IgnoreMouseEvents)
        ex |= kQKWindowExLayered | kQKWindowExTransparent;
    r_style = style;
    r_ex_style = ex;
}

void QKStack::getWindowStyle(uint32_t &r_style, uint32_t &r_ex_style) const {
    // Creation, moving and the size limits all get the style here, so their frame calculations
    // agree with each other. The opacity passed is the blend level in percent.
    QKStackStyleInputs inputs = {uint32_t(m_mode), getFlags(), m_flags2, decorations, appliedBlendLevel,
                                 hasMaskShape()};
    QKStackComputeWindowStyle(inputs, r_style, r_ex_style);
}

// ---------------------------------------------------------------------------------------
// The windows that stacks have, by window id (the routes find a window's stack here).

namespace {

// The list does not own the stacks, and its order means nothing. A stack has to leave it before it
// is deleted, which destroyWindow sees to.
QKStack **s_windowed = nullptr;
uint32_t s_windowed_count = 0;
uint32_t s_windowed_capacity = 0;

void Register(QKStack *stack) {
    if (s_windowed_count == s_windowed_capacity) {
        // The capacity goes 8, 16, 32 and so on. If memory runs out, the list stays as it was and
        // the stack is not added.
        uint32_t capacity = s_windowed_capacity == 0 ? 8 : s_windowed_capacity * 2;
        void *block = nullptr;
        if (!QKMemoryReallocate(s_windowed, capacity * sizeof(QKStack *), block))
            return;
        s_windowed = static_cast<QKStack **>(block);
        s_windowed_capacity = capacity;
    }
    s_windowed[s_windowed_count++] = stack;
}

void Unregister(QKStack *stack) {
    for (uint32_t i = 0; i < s_windowed_count; i++)
        if (s_windowed[i] == stack) {
            // The last entry fills the gap: removing A from A, B, C leaves C, B.
            s_windowed[i] = s_windowed[--s_windowed_count];
            break;
        }
    // The block is freed with the last window, and the capacity goes back to 0 so that Register
    // starts again at 8.
    if (s_windowed_count == 0) {
        QKMemoryDeallocate(s_windowed);
        s_windowed = nullptr;
        s_windowed_capacity = 0;
    }
}

} // namespace

QKStack *QKStackFindByWindowId(uintptr_t id) {
    // The id is asked of the stack's present window at each lookup instead of being stored, so
    // recreateLayeredWindow can swap the window without touching the list.
    for (uint32_t i = 0; i < s_windowed_count; i++)
        if (s_windowed[i]->getWindow() != nullptr && Provider().windowId(s_windowed[i]->getWindow()) == id)
            return s_windowed[i];
    return nullptr;
}

QKStack *QKStack::findStackForWindow(QKWindowRef window) {
    if (window == nullptr)
        return nullptr;
    uintptr_t id = Provider().windowId(window);
    // Windows are compared by id, not by reference. The search covers this stack and its direct
    // substacks.
    auto owns = [id](QKStack *stack) {
        return stack->m_window != nullptr && Provider().windowId(stack->m_window) == id;
    };
    if (owns(this))
        return this;
    QKStack *sub = m_substacks;
    if (sub == nullptr)
        return nullptr;
    // The substacks form a ring, so the loop tests at the end: the first one is checked before the
    // walk can recognise it as the stopping point.
    do {
        if (owns(sub))
            return sub;
        sub = static_cast<QKStack *>(sub->next());
    } while (sub != m_substacks);
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Realize and destroy.

// The view's rectangle; before the view was computed, the stack's.
QKRectangle QKStack::getContentRect() const {
    const QKRectangle &view = m_view.view_rect;
    return view.width != 0 && view.height != 0 ? view : getRect();
}

namespace {

const char kUnicodeClass[] = "QKWinClassW";
const char kAnsiClass[] = "QKWinClass";
const char kPopupClass[] = "QKPopupWinClass";
const char kMenuClass[] = "QKMenuWinClass";
constexpr uint32_t kVisualStylesTheme = 6;

bool IsMenuMode(uint32_t mode) {
    return mode == 7 || mode == 8 || mode == 10 || mode == 14;
}

} // namespace

// What a newly made window of the stack takes: its mode, a greyed close box when the
// decorations leave it out, and the shape's region (which the window then owns).
void QKStack::prepareNativeWindow(QKWindowRef window, uint32_t mode, const QKRectangle &screen,
                                  const QKGfxIntegerRectangle &frame) {
    Provider().setUserData(window, mode);
    // The close box is greyed only when both close decorations are missing and the stack sets its
    // own decorations.
    if (getFlag(kQKStackFlagDecorations) && (decorations & (kQKDecorationClose | kQKDecorationCloseOther)) == 0)
        Provider().disableClose(window);
    if (m_window_shape != nullptr && (m_window_shape->flags & kQKWindowShapeRegion) != 0 &&
        m_window_shape->handle != nullptr) {
        // The region is measured from the frame's corner, the shape from the client area. With the
        // client at (100, 100) and the frame at (92, 70), the shape is shifted by (8, 30).
        Provider().setWindowRegion(window, m_window_shape->handle, screen.x - frame.x, screen.y - frame.y);
        // Cleared so that freeWindowShape does not free a region that now belongs to the window.
        m_window_shape->handle = nullptr;
    }
}

bool QKStack::realizeWindow() {
    // Calling this for a stack that has a window is harmless and runs no hooks a second time.
    if (m_window != nullptr)
        return true;
    if (EngineClosing())
        return false;
    // The shape is loaded before the style is computed, because a mask shape changes the style.
    updateWindowShape();
    uint32_t style = 0, ex = 0;
    getWindowStyle(style, ex);
    QKRectangle screen = ToScreen(getContentRect());
    QKGfxIntegerRectangle frame = Provider().adjustRect(Box(screen), style, ex);
    // The default position goes into a copy. The frame keeps its real origin, which
    // prepareNativeWindow needs for the region's offset.
    QKGfxIntegerRectangle placed = frame;
    // The window system picks the place only as long as the stack's rectangle has not been
    // changed.
    if (getFlag(kQKStackFlagWindowManagerPlace) && !getStateBits(kQKStackStateRectChanged))
        placed.x = kQKWindowDefaultPosition;

    uint32_t mode = uint32_t(m_mode);
    // Modes below 7 take the normal class and the rest the popup class. Menu modes take the menu
    // class under a matching theme, unless their decorations rule out the shadow.
    const char *class_name = mode < 7 ? kUnicodeClass : kPopupClass;
    if (IsMenuMode(mode) && Provider().themeKind() == kVisualStylesTheme && (decorations & kQKDecorationNoShadow) == 0)
        class_name = kMenuClass;
    // The class names are compared by address, which works because class_name points at one of the
    // arrays above. The ANSI class replaces the normal one only, and the Unicode flag below
    // follows from the same comparison.
    if (class_name == kUnicodeClass && Provider().useAnsiClass())
        class_name = kAnsiClass;
    QKStackWindowCreation creation = {class_name, class_name == kUnicodeClass, QKNameGetString(getName()),
                                      style | kQKWindowStyleClipChildrenSiblings, ex, placed};
    QKWindowRef window = nullptr;
    // The window is stored and registered only after this test, so a failure leaves the stack
    // without a window and a later call can try again.
    if (!Provider().createWindow(creation, window) || window == nullptr)
        return false;
    m_window = window;
    Register(this);
    prepareNativeWindow(m_window, mode, screen, frame);
    // A mask shape is left out because its opacity goes with the bitmap in updateLayeredWindow. A
    // blend level of 50 gives 50 * 255 / 100 = 127.
    if (!hasMaskShape() && appliedBlendLevel != 100)
        setWindowOpacity(uint8_t(uint32_t(std::min<uint8_t>(appliedBlendLevel, 100)) * 255 / 100));
    // The window's pixels per logical pixel: the display's conversions scale by it.
    setScaleFactor(QKResolutionGetPixelScale());
    // The hooks run once the window is stored, registered and scaled, so they can already use it.
    runOpenHooks();
    windowCreated();
    // Drops on the window reach the dispatcher through its drop target.
    if (Provider().registerDropTarget != nullptr && m_drop_target == nullptr)
        m_drop_target = Provider().registerDropTarget(m_window, this);
    return true;
}

void QKStack::destroyWindow() {
    // Messages are held back while the players close and the close hooks run; the former setting
    // is put back afterwards, not simply cleared, in case the caller had locked them.
    bool locked = QKlockmessages;
    QKlockmessages = true;
    QKPlayerCloseStackPlayers(this);
    freeWindowShape();
    // The hooks heard of the window's making: only a window that was made is closed.
    if (m_window != nullptr)
        runCloseHooks();
    QKlockmessages = locked;
    if (m_paint_buffer != nullptr) {
        // The provider frees what the buffer holds before the record around it is deleted.
        Provider().freeBuffer(*m_paint_buffer);
        QKMemoryDelete(m_paint_buffer);
        m_paint_buffer = nullptr;
    }
    if (m_window != nullptr) {
        // The drop target is revoked while its window still exists, and the stack leaves the
        // window list before the window is destroyed, so lookups do not reach a dying window.
        if (m_drop_target != nullptr && Provider().revokeDropTarget != nullptr)
            Provider().revokeDropTarget(m_window, m_drop_target);
        m_drop_target = nullptr;
        Unregister(this);
        Provider().destroyWindow(m_window);
        m_window = nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Rectangles and size limits.

QKRectangle QKStack::applyRectToWindow(QKRectangle rect) {
    // Returns the rectangle the window had before the move, not the new one; without a window, the
    // one passed in.
    QKRectangle current = rect;
    if (m_window == nullptr)
        return current;
    uint32_t style = 0, ex = 0;
    getWindowStyle(style, ex);
    QKGfxIntegerRectangle frame = Provider().adjustRect(Box(ToScreen(rect)), style, ex);
    getWindowRect(current);
    // The comparison is made on the logical content rectangle. When it already matches, the window
    // system is not called.
    if (!SameRect(current, rect)) {
        // The state bit is set just for the length of the move, so that code called during it can
        // tell the engine's move from the user's.
        setState(true, kQKStackStateMovedByEngine);
        Provider().moveWindow(m_window, frame);
        setState(false, kQKStackStateMovedByEngine);
    }
    return current;
}

void QKStack::getWindowRect(QKRectangle &r_rect) {
    // Starts from the client area in screen pixels and gives logical ones. Without a window, or if
    // the provider cannot tell, the stack's own rectangle is used.
    QKGfxIntegerRectangle client;
    if (m_window != nullptr && Provider().getClientRect(m_window, client))
        r_rect = ToLogical(Rect16(client));
    else
        r_rect = getRect();
}

// The user moved or sized the window: the view takes the window's rectangle, and the stack
// the view's.
void QKStack::syncRectFromWindow() {
    // Window changes do not reach a closed stack or an engine that is shutting down.
    if (EngineClosing() || getOpenCount() == 0)
        return;
    setState(false, kQKStackStateReopen);
    if (m_window == nullptr) {
        dirtyAll();
        return;
    }
    // Passes false, so the redraw is left to configureView, which forces one when the rectangle
    // really changed.
    configureView(false);
}

void QKStack::getMinMaxInfo(QKStackMinMaxInfo &x_info) {
    uint32_t style = 0, ex = 0;
    getWindowStyle(style, ex);
    QKRectangle screen = ToScreen(getRect());
    QKGfxIntegerRectangle frame = Provider().adjustRect(Box(screen), style, ex);
    // What the frame adds around the client area. A 400 by 300 client in a 416 by 339 frame gives
    // 16 and 39. The stack's limits are for its content, so these are added to them below.
    int32_t fw = frame.width - screen.width, fh = frame.height - screen.height;
    if (m_mode >= 1 && m_mode <= 4 && QKdisplay != nullptr) {
        const QKDisplayInfo *monitor = QKdisplay->findDisplayForRect(getRect());
        if (monitor != nullptr) {
            QKRectangle work = monitor->workarea;
            QKRectangle usable = work;
            if (QKRectangleContainsPoint(work, QKwindowboundingrect.x, QKwindowboundingrect.y))
                usable = QKRectangleIntersect(work, QKwindowboundingrect);
            QKGfxIntegerRectangle area = Box(usable);
            if (!SameRect(usable, work)) {
                area.x -= fw / 2;
                area.y -= fw / 2;
                area.width += fw / 2 * 2;
                area.height += fw / 2 * 2;
            }
            QKRectangle usable_screen = ToScreen(Rect16(area));
            QKRectangle viewport = ToScreen(monitor->viewport);
            x_info.max_size_x = std::min<int32_t>(usable_screen.width, fw + maxWidth);
            x_info.max_size_y = std::min<int32_t>(usable_screen.height, fh + maxHeight);
            // The maximized position is counted from the monitor's corner, not the desktop's: a
            // work area at x = 1920 on a monitor starting at 1920 gives 0.
            x_info.max_position_x = usable_screen.x - viewport.x;
            x_info.max_position_y = usable_screen.y - viewport.y;
        }
    }
    x_info.min_track_x = fw + minWidth;
    x_info.min_track_y = fh + minHeight;
    // The stack's maximum plus the frame can exceed what 16-bit signed coordinates hold, so it
    // stops at 32767.
    x_info.max_track_x = std::min<int32_t>(fw + maxWidth, 0x7FFF);
    x_info.max_track_y = std::min<int32_t>(fh + maxHeight, 0x7FFF);
}

// ---------------------------------------------------------------------------------------
// Opacity and layered windows.

bool QKStack::hasMaskShape() const {
    // There are two kinds of shape: a region, which the window system cuts the window to, and a
    // mask, drawn through a layered bitmap. Just the second one changes how the window is styled
    // and painted.
    return m_window_shape != nullptr && (m_window_shape->flags & kQKWindowShapeRegion) == 0;
}

// Makes a second window with the layered bit as wanted and lets it take over from the present one.
// The old window is not destroyed here: the caller must have kept its reference. On failure the
// stack keeps its window and nothing has moved.
bool QKStack::recreateLayeredWindow(uint32_t wanted_ex) {
    uint32_t style = 0, ex = 0;
    getWindowStyle(style, ex);
    // Only the layered bit is taken from the wanted style; the rest is computed again.
    ex = (ex & ~kQKWindowExLayered) | (wanted_ex & kQKWindowExLayered);
    QKRectangle screen = ToScreen(getContentRect());
    QKGfxIntegerRectangle frame = Provider().adjustRect(Box(screen), style, ex);
    uint32_t mode = uint32_t(m_mode);
    const char *class_name = kUnicodeClass;
    if ((mode == 7 || mode == 8 || mode == 10) && Provider().themeKind() == kVisualStylesTheme)
        class_name = kMenuClass;
    else if (mode > 6)
        class_name = kPopupClass;
    QKStackWindowCreation creation = {class_name, class_name == kUnicodeClass, QKNameGetString(getName()),
                                      style | kQKWindowStyleClipChildrenSiblings, ex, frame};
    QKWindowRef window = nullptr;
    if (!Provider().createWindow(creation, window) || window == nullptr)
        return false;
    prepareNativeWindow(window, mode, screen, frame);
    if (QKdisplay != nullptr)
        QKdisplay->setWindowTitle(window, QKStackGetTitleString(this));
    // The drop target goes with the window that takes over.
    if (m_drop_target != nullptr && Provider().moveDropTarget != nullptr)
        Provider().moveDropTarget(m_window, window, m_drop_target);
    // The drop target, stacking place and players are handed over while m_window is still the old
    // window, so m_window is switched last.
    Provider().placeBehind(window, m_window);
    QKPlayerMoveStackPlayers(this, window);
    m_window = window;
    return true;
}

void QKStack::setWindowOpacity(uint8_t alpha) {
    if (!QKModeMakeLocalWindows() || QKplatformengine.system_version <= 0x4FF)
        return;
    if (hasMaskShape()) {
        updateLayeredWindow();
        return;
    }
    if (m_window == nullptr)
        return;
    uint32_t ex = Provider().getExStyle(m_window);
    // Full opacity does not need a layered window, so alpha 255 removes the bit and a lower value
    // sets it.
    uint32_t wanted = alpha == 255 ? ex & ~kQKWindowExLayered : ex | kQKWindowExLayered;
    QKWindowRef old = nullptr;
    if (wanted != ex) {
        QKWindowRef previous = m_window;
        // A visible window that needs the layered bit is replaced by a new one. Otherwise, or if
        // that fails, the style is changed in place.
        if (Provider().isVisible(m_window) && (wanted & kQKWindowExLayered) != 0 && recreateLayeredWindow(wanted))
            old = previous;
        else
            Provider().setExStyle(m_window, wanted);
    }
    // By now m_window may be the new window, which has to be given the alpha as well.
    if (alpha < 255)
        Provider().setLayeredAlpha(m_window, alpha);
    // The new window was placed behind the old one and is drawn before the old one goes, so the
    // stack does not vanish in between.
    if (old != nullptr) {
        Provider().redrawAll(m_window);
        Provider().destroyWindow(old);
    }
}

void QKStack::updateLayeredWindow() {
    // Without a bitmap handle there is nothing to show yet; redrawWindowRegion calls this again
    // after drawing.
    if (!hasMaskShape() || m_window == nullptr || m_window_shape->handle == nullptr)
        return;
    QKRectangle screen = ToScreen(getContentRect());
    // The percentage is capped at 100 before scaling, so 100 or more gives 255, and a larger level
    // cannot wrap around in 8 bits.
    uint8_t alpha = uint8_t(uint32_t(std::min<uint8_t>(appliedBlendLevel, 100)) * 255 / 100);
    Provider().updateLayered(m_window, *m_window_shape, screen.x, screen.y, alpha);
}

// ---------------------------------------------------------------------------------------
// Painting and redrawing.

// The stack's paint path over the surface (device pixels of the window).
bool QKStack::renderToSurface(QKStackSurface &surface, QKGfxRegion *region) {
    // False means that nothing was drawn, either for lack of a region or because the stack has no
    // current card.
    if (region == nullptr || m_current_card == nullptr)
        return false;
    updateWindow(surface, region);
    return true;
}

void QKStack::paintWindow() {
    if (m_window == nullptr)
        return;
    QKGfxRegionRef region = nullptr;
    void *paint = nullptr;
    // After beginPaint succeeds, endPaint must be reached, so the steps below are skipped by
    // conditions and not by returning.
    if (!Provider().beginPaint(m_window, region, paint))
        return;
    // The buffer record is kept between paints and freed in destroyWindow. If it cannot be
    // allocated, the paint is ended without drawing.
    if (m_paint_buffer == nullptr && QKMemoryNew(sizeof(QKStackPaintBuffer), m_paint_buffer))
        *m_paint_buffer = QKStackPaintBuffer{};
    QKGfxIntegerRectangle client = {0, 0, 0, 0};
    // Only the client area's size is wanted: the surface counts from the window's own corner.
    if (Provider().getClientRect(m_window, client))
        client.x = client.y = 0;
    if (m_paint_buffer != nullptr && region != nullptr) {
        QKStackWindowSurface surface(region, paint, *m_paint_buffer, client);
        if (m_window_shape != nullptr && hasMaskShape() && m_window_shape->mask != nullptr)
            surface.setShape(m_window_shape);
        if (surface.lock()) {
            // A compositor, when set, draws in place of the stack's own path and gets the same
            // surface and region.
            if (m_compositor != nullptr)
                m_compositor(m_compositor_data, surface, region);
            else
                renderToSurface(surface, region);
            surface.unlock();
        }
    }
    Provider().endPaint(m_window, paint);
    QKGfxRegionDestroy(region);
}

void QKStack::redrawWindowRegion(QKGfxRegion *region) {
    if (m_window == nullptr || region == nullptr)
        return;
    QKGfxRegionRef scaled = nullptr;
    // The region arrives in view units and is scaled to device pixels. A scale that is not
    // positive counts as 1, which would otherwise leave an empty or mirrored region.
    float scale = m_view.device_scale > 0 ? m_view.device_scale : 1.0f;
    QKGfxAffineTransform transform = QKGfxAffineTransformMakeScale(scale, scale);
    if (!QKGfxAffineTransformIsIdentity(transform)) {
        if (!QKGfxRegionCopyWithTransform(region, transform, scaled))
            return;
        // From here on region may be the scaled copy. The caller's region is not changed or freed;
        // only the copy is destroyed at the end.
        region = scaled;
    }
    if (!hasMaskShape()) {
        // An ordinary window just has the region passed on to the provider, while a masked window
        // is drawn right here into its bitmap.
        Provider().invalidateRegion(m_window, region);
    } else {
        QKGfxIntegerRectangle shape_rect = {0, 0, int32_t(m_window_shape->width), int32_t(m_window_shape->height)};
        // Drawing is cut to the shape's own size, since its bitmap has no pixels beyond that.
        QKGfxIntegerRectangle area = QKGfxIntegerRectangleIntersect(QKGfxRegionGetBounds(region), shape_rect);
        // The bitmap is created at the first redraw that needs it, and its pixels are tested again
        // afterwards before anything is drawn into them.
        if (area.width > 0 && area.height > 0 &&
            (m_window_shape->pixels != nullptr || Provider().createLayeredBitmap(*m_window_shape)) &&
            m_window_shape->pixels != nullptr) {
            QKStackLayeredSurface surface(*m_window_shape, area);
            if (surface.lock()) {
                if (m_compositor != nullptr)
                    m_compositor(m_compositor_data, surface, region);
                else
                    renderToSurface(surface, region);
                surface.unlock();
            }
            updateLayeredWindow();
        }
    }
    QKGfxRegionDestroy(scaled);
}

void QKStack::redrawWindowRegionWith(QKGfxRegion *region, QKStackCompositor compositor, void *data) {
    // The compositor is replaced for this one redraw. The former one is put back, not cleared, so
    // that calls can nest.
    QKStackCompositor saved = m_compositor;
    void *saved_data = m_compositor_data;
    m_compositor = compositor;
    m_compositor_data = data;
    redrawWindowRegion(region);
    m_compositor = saved;
    m_compositor_data = saved_data;
}

// ---------------------------------------------------------------------------------------
// Small operations.

void QKStack::refreshExtendedStyle() {
    if (m_window == nullptr)
        return;
    uint32_t style = 0, ex = 0;
    getWindowStyle(style, ex);
    // Only the extended style is applied; the plain style computed with it is not used here.
    Provider().setExStyle(m_window, ex);
}

void QKStack::enableWindow(bool enable) {
    if (m_window != nullptr)
        Provider().enableWindow(m_window, enable);
}

void QKStack::showWindow(bool no_activate) {
    if (QKModeMakeLocalWindows() && m_window != nullptr && QKdisplay != nullptr)
        QKdisplay->openWindow(m_window, no_activate);
}

void QKStack::storeDefaultStackWindow() {
    // A value already stored is kept, so the owner is recorded once in the window's life.
    if (m_window == nullptr || EngineClosing() || Provider().getExtra(m_window) != 0)
        return;
    // A stack does not become its own owner: the default stack falls back to the top stack. An
    // owner without a window leaves nothing to record.
    QKStack *owner = QKdefaultstack != this ? QKdefaultstack : QKtopstack;
    if (owner == nullptr || owner->m_window == nullptr)
        return;
    Provider().setExtra(m_window, Provider().windowId(owner->m_window));
}

void QKStack::setWindowShape(QKStackWindowShape *shape) {
    // The stack takes ownership of the shape. Without this test, passing in the shape it already
    // has would free it and then keep the dead pointer.
    if (shape == m_window_shape)
        return;
    freeWindowShape();
    m_window_shape = shape;
}

void QKStack::freeWindowShape() {
    if (m_window_shape == nullptr)
        return;
    // The handle is null when the window took over the region, so it is not freed twice. The mask
    // is a separate block and goes before the record that points to it.
    if (m_window_shape->handle != nullptr)
        Provider().freeShapeHandle(*m_window_shape);
    QKMemoryDeallocate(m_window_shape->mask);
    QKMemoryDelete(m_window_shape);
    m_window_shape = nullptr;
}

// The shape follows the "windowShape" image (stack_modes.cpp).
void QKStack::updateWindowShape() {
    loadWindowShape();
}

// ---------------------------------------------------------------------------------------
// The window's hooks.

bool QKStack::addWindowHook(QKStackWindowHook hook, void *data) {
    // A hook is known by function and data together: the same pair is kept once and reported as
    // added, while the same function with other data is a second hook.
    for (uint32_t i = 0; i < m_window_hook_count; i++)
        if (m_window_hooks[i].hook == hook && m_window_hooks[i].data == data)
            return true;
    void *block = nullptr;
    // On failure the list and its count are unchanged.
    if (!QKMemoryReallocate(m_window_hooks, (m_window_hook_count + 1) * sizeof(QKStackWindowHookEntry), block))
        return false;
    m_window_hooks = static_cast<QKStackWindowHookEntry *>(block);
    m_window_hooks[m_window_hook_count++] = QKStackWindowHookEntry{hook, data};
    return true;
}

void QKStack::removeWindowHook(QKStackWindowHook hook, void *data) {
    for (uint32_t i = 0; i < m_window_hook_count; i++)
        if (m_window_hooks[i].hook == hook && m_window_hooks[i].data == data) {
            // The later entries move down one by one, so the hooks keep the order in which they
            // were added, which runWindowHooks depends on.
            for (uint32_t j = i + 1; j < m_window_hook_count; j++)
                m_window_hooks[j - 1] = m_window_hooks[j];
            if (--m_window_hook_count == 0) {
                QKMemoryDeallocate(m_window_hooks);
                m_window_hooks = nullptr;
            }
            return;
        }
}

// A hook may remove itself (or another) while the hooks run: each call re-reads the list.
void QKStack::runWindowHooks(uint32_t event) {
    for (uint32_t i = 0; i < m_window_hook_count; i++) {
        // The entry is copied because the hook may change or free the list while it runs.
        QKStackWindowHookEntry entry = m_window_hooks[i];
        entry.hook(this, event, entry.data);
        // If another entry now sits in this slot, the hook was removed and the next one moved
        // down. Stepping back runs that one too: with A and B, when A removes itself, B lands in
        // slot 0 and is called next. At slot 0 the unsigned index wraps, and the loop's increment
        // brings it back to 0.
        if (i < m_window_hook_count && (m_window_hooks[i].hook != entry.hook || m_window_hooks[i].data != entry.data))
            i--;
    }
}

void QKStack::runOpenHooks() {
    runWindowHooks(kQKStackWindowOpened);
}

void QKStack::runCloseHooks() {
    // Called from destroyWindow before the window is destroyed, so the hooks can still reach it.
    runWindowHooks(kQKStackWindowClosed);
}
