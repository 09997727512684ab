// What the stack window (stacks/stack_window.cpp) needs of the window system: a table of
// operations on native windows, device contexts and bitmaps, which the Windows layer
// installs (QKWindowsInstallStackWindowProvider) and tests replace with a recording table.
// Without one a stack makes no window: creation fails and everything else does nothing.
//
// Native objects cross the table as opaque pointers (windows as the display's window
// records). Rectangles of windows are screen pixels; the engine's rectangles stay logical
// pixels and are converted by the display's operations.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/path.h"

struct QKWindowRecord;
class QKStack;
typedef QKWindowRecord *QKWindowRef;

// Window styles and extended styles as the window system numbers them.
constexpr uint32_t kQKWindowStylePopup = 0x80000000u;
constexpr uint32_t kQKWindowStyleCaption = 0x00C00000u;
constexpr uint32_t kQKWindowStyleDialogFrame = 0x00400000u;
constexpr uint32_t kQKWindowStyleSystemMenu = 0x00080000u;
constexpr uint32_t kQKWindowStyleThickFrame = 0x00040000u;
constexpr uint32_t kQKWindowStyleMinimizeBox = 0x00020000u;
constexpr uint32_t kQKWindowStyleMaximizeBox = 0x00010000u;
constexpr uint32_t kQKWindowStyleOverlappedWindow = 0x00CF0000u;
constexpr uint32_t kQKWindowStyleClipChildrenSiblings = 0x06000000u;
constexpr uint32_t kQKWindowExDialogModalFrame = 0x1;
constexpr uint32_t kQKWindowExTopmost = 0x8;
constexpr uint32_t kQKWindowExTransparent = 0x20;
constexpr uint32_t kQKWindowExToolWindow = 0x80;
constexpr uint32_t kQKWindowExWindowEdge = 0x100;
constexpr uint32_t kQKWindowExClientEdge = 0x200;
constexpr uint32_t kQKWindowExAppWindow = 0x40000;
constexpr uint32_t kQKWindowExStaticEdge = 0x20000;
constexpr uint32_t kQKWindowExLayered = 0x80000;

// The stack's decorations word.
constexpr uint16_t kQKDecorationTitle = 0x01;
constexpr uint16_t kQKDecorationMenu = 0x02;
constexpr uint16_t kQKDecorationMinimize = 0x04;
constexpr uint16_t kQKDecorationMaximize = 0x08;
constexpr uint16_t kQKDecorationClose = 0x10;
constexpr uint16_t kQKDecorationCloseOther = 0x20;
constexpr uint16_t kQKDecorationMetal = 0x40;
constexpr uint16_t kQKDecorationNoShadow = 0x80;
constexpr uint16_t kQKDecorationSystem = 0x100;
constexpr uint16_t kQKDecorationForceTaskBar = 0x400;

// What the window style follows from.
struct QKStackStyleInputs {
    uint32_t mode;        // the window mode, 0-14
    uint32_t flags;       // the stack flags (decorations set, resizable)
    uint32_t flags2;      // the second flag word (mouse events pass through)
    uint16_t decorations; // the decorations word
    uint8_t opacity;      // 100 opaque
    bool mask_shape;      // the window is shaped by a mask (a layered window)
};
// The style and extended style of a stack window; pure.
void QKStackComputeWindowStyle(const QKStackStyleInputs &inputs, uint32_t &r_style, uint32_t &r_ex_style);

// The window-shape record: made from the stack's "windowShape" image, owned by the stack.
// A region shape hands its region to the window (which owns it from then on); a mask shape
// keeps the 8-bit mask and, once the first redraw made it, the layered bitmap (a 32-bit
// top-down bitmap of the shape's size) with its pixels.
constexpr uint32_t kQKWindowShapeRegion = 1;
struct QKStackWindowShape {
    uint32_t width;
    uint32_t height;
    uint32_t flags;
    uint32_t stride;       // of the mask
    uint8_t *mask;         // 8-bit coverage, QKMemoryAllocate
    void *handle;          // the region, or the layered bitmap
    void *pixels;          // the layered bitmap's pixels, stride width * 4
};

// The window's size limits, screen pixels: MINMAXINFO's four points.
struct QKStackMinMaxInfo {
    int32_t max_size_x, max_size_y;
    int32_t max_position_x, max_position_y;
    int32_t min_track_x, min_track_y;
    int32_t max_track_x, max_track_y;
};

// The window being made.
struct QKStackWindowCreation {
    const char *class_name;
    bool wide;            // a Unicode window: the title as UTF-16
    QKStringRef title;    // may be null
    uint32_t style;       // WS_CLIPSIBLINGS and WS_CLIPCHILDREN included
    uint32_t ex_style;
    QKGfxIntegerRectangle rect; // x may be kQKWindowDefaultPosition
};
constexpr int32_t kQKWindowDefaultPosition = int32_t(0x80000000u);

// The bitmap kept for painting: 32-bit, top-down, pixels (0, 0) at the client's origin.
struct QKStackPaintBuffer {
    void *handle;
    void *pixels;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    // Which state of its pixels the buffer holds (see QKStackSurface::getContentGeneration);
    // kept by the window surfaces over it, 0 unknown.
    uint64_t generation = 0;
};

struct QKStackWindowProvider {
    // The display's window id of a record (records made apart for the same window share it).
    uintptr_t (*windowId)(QKWindowRef window);
    // The window rectangle a client rectangle needs (AdjustWindowRectEx, no menu).
    QKGfxIntegerRectangle (*adjustRect)(QKGfxIntegerRectangle client, uint32_t style, uint32_t ex_style);
    // Makes the window and its record; false leaves none.
    bool (*createWindow)(const QKStackWindowCreation &creation, QKWindowRef &r_window);
    // Destroys the window and frees its record; clears the reference.
    void (*destroyWindow)(QKWindowRef &x_window);
    void (*setUserData)(QKWindowRef window, uint32_t value);
    // Greys out the system menu's close item.
    void (*disableClose)(QKWindowRef window);
    // Offsets the region and hands it to the window, which owns it then.
    void (*setWindowRegion)(QKWindowRef window, void *region, int32_t dx, int32_t dy);
    uint32_t (*getExStyle)(QKWindowRef window);
    void (*setExStyle)(QKWindowRef window, uint32_t ex_style);
    bool (*isVisible)(QKWindowRef window);
    void (*setLayeredAlpha)(QKWindowRef window, uint8_t alpha);
    // Puts the window right behind the other in the z-order and shows it (no move, size,
    // redraw or activation).
    void (*placeBehind)(QKWindowRef window, QKWindowRef other);
    // Invalidates the window and its frame and paints it at once.
    void (*redrawAll)(QKWindowRef window);
    // The window rectangle and the client rectangle, both on the screen.
    bool (*getWindowRect)(QKWindowRef window, QKGfxIntegerRectangle &r_rect);
    bool (*getClientRect)(QKWindowRef window, QKGfxIntegerRectangle &r_rect);
    // Moves the window to the rectangle, repainting.
    void (*moveWindow)(QKWindowRef window, QKGfxIntegerRectangle rect);
    void (*enableWindow)(QKWindowRef window, bool enable);
    // The window's 4 extra bytes.
    uintptr_t (*getExtra)(QKWindowRef window);
    void (*setExtra)(QKWindowRef window, uintptr_t value);

    // Painting. Begin answers the update region (a new graphics-layer region, client
    // pixels) and the paint device context; false: nothing to paint (end is not called).
    bool (*beginPaint)(QKWindowRef window, QKGfxRegionRef &r_region, void *&r_paint);
    void (*endPaint)(QKWindowRef window, void *paint);
    // Invalidates the region (client pixels, no erase) and paints it at once.
    void (*invalidateRegion)(QKWindowRef window, QKGfxRegionRef region);
    bool (*createBuffer)(uint32_t width, uint32_t height, QKStackPaintBuffer &r_buffer);
    void (*freeBuffer)(QKStackPaintBuffer &x_buffer);
    // Copies the buffer's area to the paint context at the same place, clipped to the
    // region; the context's clip is restored.
    void (*copyBuffer)(void *paint, const QKStackPaintBuffer &buffer, QKGfxIntegerRectangle area,
                       QKGfxRegionRef clip);
    // The layered bitmap of a mask shape: made on the display's second memory context.
    bool (*createLayeredBitmap)(QKStackWindowShape &x_shape);
    // UpdateLayeredWindow from the shape's bitmap at the screen position, with the alpha.
    void (*updateLayered)(QKWindowRef window, const QKStackWindowShape &shape, int32_t x, int32_t y,
                          uint8_t alpha);
    // Frees a shape's native object (the region, or the layered bitmap).
    void (*freeShapeHandle)(QKStackWindowShape &x_shape);

    // What the engine and the platform say.
    // The ANSI window class replaces the Unicode one (bit 2 of "sflruntimebehaviour").
    bool (*useAnsiClass)();
    // The native theme's kind (6: visual styles); 0 without a theme.
    uint32_t (*themeKind)();

    // Drag and drop: a drop target registered for the window and serving the stack (none
    // when it cannot be made), and its revocation and release. Tables without them make
    // none.
    void *(*registerDropTarget)(QKWindowRef window, QKStack *stack);
    void (*revokeDropTarget)(QKWindowRef window, void *target);
    // A target moved to a window that took over from another.
    void (*moveDropTarget)(QKWindowRef from, QKWindowRef to, void *target);
};

// Null puts back the table that makes no windows.
void QKStackSetWindowProvider(const QKStackWindowProvider *provider);
const QKStackWindowProvider &QKStackGetWindowProvider();
// Whether a provider that makes windows is installed.
bool QKStackHasWindowProvider();
