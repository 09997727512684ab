// A stack-window provider for host tests: windows are records in a table, every call is
// logged by name, and a paint copies the kept buffer into the window's own pixel array, so
// that tests read back what a window would show. Install it for a test's duration with
// StackWindowRecorder (a fixture member or a local).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "graphics/gfx/path.h"
#include "stacks/stack_window_provider.h"

// The host's window record: the id the recorder gave it.
struct QKWindowRecord {
    // Create sets this to 0, and none of the recorder's functions read it.
    uint32_t kind;
    // Key into both Recorder maps. Ids start at 0x100, so 0 is free to mean no window, which is
    // what Id returns for a null reference.
    uintptr_t id;
};

namespace stack_window_test {

// Holds raw region references and has no destructor of its own. Destroy and ~StackWindowRecorder
// release them, so code that erases an entry in another way must destroy both regions first.
struct FakeWindow {
    std::string class_name;
    bool wide = false;
    std::string title;
    uint32_t style = 0, ex_style = 0;
    QKGfxIntegerRectangle frame = {0, 0, 0, 0}; // screen pixels, frame included
    uint32_t user_data = 0;
    bool close_disabled = false;
    bool visible = false;
    bool enabled = true;
    // The provider passes an 8-bit alpha, so -1 can only mean that none was ever set.
    int alpha = -1; // the layered alpha last set
    uintptr_t extra = 0;
    uintptr_t behind = 0; // the window it was placed behind
    bool has_region = false;
    int32_t region_dx = 0, region_dy = 0;
    uint32_t layered_updates = 0;
    int32_t layered_x = 0, layered_y = 0;
    uint8_t layered_alpha = 0;
    // Stays empty until the first Copy, which sizes it from the client rectangle; pixel (x, y) is
    // at y * client width + x.
    std::vector<uint32_t> pixels; // the client area, row after row
    QKGfxRegionRef update = nullptr; // invalid area awaiting paint
    // The endPaint entry only logs, so this area outlives the paint until the next Paint replaces
    // it or the window is destroyed.
    QKGfxRegionRef painting = nullptr; // the paint's area: a paint context draws nowhere else
};

// Windows and records are kept apart because the records are separate heap objects handed out as
// QKWindowRef, while the fake state lives in the map by value.
struct Recorder {
    std::vector<std::string> calls;
    std::map<uintptr_t, FakeWindow> windows;
    std::map<uintptr_t, QKWindowRecord *> records; // made and not destroyed
    uintptr_t next_id = 0x100;
    uint32_t buffers_made = 0;
    // A buffer 10 pixels wide gets a stride of 10 * 4 + 16 = 56 bytes, so code that assumes width
    // * 4 reads the wrong rows.
    uint32_t buffer_stride_pad = 16; // bytes added to each buffer row, so strides differ from widths
    bool fail_create = false;
    bool fail_buffer = false;
    bool ansi = false;
    uint32_t theme = 0;
    // The frame AdjustWindowRectEx adds to a captioned style, and to any other.
    int32_t caption = 20, border = 3;
    // The stack painted when the invalidated region is painted at once.
    void (*paint)(uintptr_t id) = nullptr;

    void log(const std::string &text) { calls.push_back(text); }
    bool called(const std::string &text) const {
        for (const std::string &call : calls)
            if (call == text)
                return true;
        return false;
    }
    // Reads the id through the record, so the reference must be non-null and not yet destroyed. An
    // id that is missing from the map gets a default FakeWindow.
    FakeWindow &window(QKWindowRef record) { return windows[record->id]; }
};

inline Recorder &TheRecorder() {
    static Recorder recorder;
    return recorder;
}

inline uintptr_t Id(QKWindowRef w) { return w != nullptr ? w->id : 0; }

// Grows a client rectangle into a frame. With both a caption and a thick frame and the default
// sizes, top is 23 and side is 3, so a 100x50 client at (0, 0) becomes a 106x79 frame at (-3,
// -26). The whole caption mask must be present for the caption to count.
inline QKGfxIntegerRectangle Adjust(QKGfxIntegerRectangle c, uint32_t style, uint32_t) {
    Recorder &r = TheRecorder();
    int32_t top = (style & kQKWindowStyleCaption) == kQKWindowStyleCaption ? r.caption + r.border : 0;
    int32_t side = (style & (kQKWindowStyleThickFrame | kQKWindowStyleDialogFrame)) != 0 ? r.border : 0;
    return QKGfxIntegerRectangle{c.x - side, c.y - top - side, c.width + 2 * side, c.height + top + 2 * side};
}

inline std::string Text(QKStringRef s) {
    char *c = nullptr;
    if (s == nullptr || !QKStringConvertToCString(s, c))
        return "";
    // The conversion hands back an allocated string, so the text is copied out before that memory
    // is released. A null or unconvertible string gives an empty title.
    std::string out(c);
    QKMemoryDeallocate(c);
    return out;
}

inline bool Create(const QKStackWindowCreation &c, QKWindowRef &r_window) {
    Recorder &r = TheRecorder();
    // Logged before the failure switch is tested, so a refused creation still shows in the log;
    // r_window is then left as it was.
    r.log("create " + std::string(c.class_name));
    if (r.fail_create)
        return false;
    r_window = new QKWindowRecord{0, r.next_id++};
    r.records[r_window->id] = r_window;
    FakeWindow &w = r.windows[r_window->id];
    w.class_name = c.class_name;
    w.wide = c.wide;
    w.title = Text(c.title);
    w.style = c.style;
    w.ex_style = c.ex_style;
    w.frame = c.rect;
    // Only the default x is replaced, giving the frame a concrete position; y is kept as passed.
    if (w.frame.x == kQKWindowDefaultPosition)
        w.frame.x = 40;
    return true;
}

// Undoes Adjust for the same style: the 106x79 frame at (-3, -26) gives back a 100x50 client at
// (0, 0). This holds only while caption and border keep the values they had when the frame was
// computed.
inline QKGfxIntegerRectangle ClientOf(const FakeWindow &w) {
    Recorder &r = TheRecorder();
    int32_t top = (w.style & kQKWindowStyleCaption) == kQKWindowStyleCaption ? r.caption + r.border : 0;
    int32_t side = (w.style & (kQKWindowStyleThickFrame | kQKWindowStyleDialogFrame)) != 0 ? r.border : 0;
    return QKGfxIntegerRectangle{w.frame.x + side, w.frame.y + top + side, w.frame.width - 2 * side,
                                 w.frame.height - top - 2 * side};
}

inline void Destroy(QKWindowRef &x) {
    Recorder &r = TheRecorder();
    if (x == nullptr)
        return;
    r.log("destroy");
    auto found = r.windows.find(x->id);
    if (found != r.windows.end()) {
        QKGfxRegionDestroy(found->second.update);
        QKGfxRegionDestroy(found->second.painting);
        r.windows.erase(found);
    }
    // The id is read from the record here, so both map entries must go before the record is
    // deleted.
    r.records.erase(x->id);
    delete x;
    x = nullptr;
}

inline bool Paint(QKWindowRef window, QKGfxRegionRef &r_region, void *&r_paint) {
    Recorder &r = TheRecorder();
    FakeWindow &w = r.window(window);
    r.log("beginPaint");
    if (w.update == nullptr)
        return false;
    // Ownership of the invalid region moves to the caller, and clearing update makes a second
    // Paint without a new Invalidate return false.
    r_region = w.update;
    w.update = nullptr;
    QKGfxRegionDestroy(w.painting);
    w.painting = nullptr;
    // The window keeps its own copy, since the caller owns r_region and Copy still needs the area
    // for clipping.
    QKGfxRegionCopy(r_region, w.painting);
    // The paint context is the window reference itself, which Copy casts back.
    r_paint = window;
    return true;
}

inline void Invalidate(QKWindowRef window, QKGfxRegionRef region) {
    Recorder &r = TheRecorder();
    FakeWindow &w = r.window(window);
    r.log("invalidate");
    if (w.update == nullptr)
        QKGfxRegionCreate(w.update);
    // Successive invalidations add up in one region until Paint takes it.
    QKGfxRegionAddRegion(w.update, region);
    // Runs last, so a paint made from inside the hook finds the region already in update. Nothing
    // touches w afterwards, as the hook may change the window table.
    if (r.paint != nullptr)
        r.paint(window->id);
}

inline bool MakeBuffer(uint32_t width, uint32_t height, QKStackPaintBuffer &r_buffer) {
    Recorder &r = TheRecorder();
    r.log("createBuffer " + std::to_string(width) + "x" + std::to_string(height));
    if (r.fail_buffer)
        return false;
    r.buffers_made++;
    uint32_t stride = width * 4 + r.buffer_stride_pad;
    void *pixels = nullptr;
    if (!QKMemoryAllocate(size_t(stride) * height, pixels))
        return false;
    // A nonzero fill makes pixels that were never drawn stand out as 0xEEEEEEEE, where zeros could
    // pass for a real result.
    std::memset(pixels, 0xEE, size_t(stride) * height);
    // The first two fields share one allocation, which FreeBuffer releases once, through pixels.
    r_buffer = QKStackPaintBuffer{pixels, pixels, width, height, stride};
    return true;
}

inline void FreeBuffer(QKStackPaintBuffer &x) {
    QKMemoryDeallocate(x.pixels);
    x = QKStackPaintBuffer{};
}

// Context for CopyRect, borrowed for one iteration; width is the row length of the window's pixel
// array, not of the buffer.
struct CopyPass {
    FakeWindow *window;
    const QKStackPaintBuffer *buffer;
    int32_t width;
};

inline bool CopyRect(void *context, const QKGfxIntegerRectangle &rect) {
    CopyPass &pass = *static_cast<CopyPass *>(context);
    for (int32_t y = rect.y; y < rect.y + rect.height; y++)
        for (int32_t x = rect.x; x < rect.x + rect.width; x++) {
            size_t at = size_t(y) * pass.width + size_t(x);
            // The x test matters apart from the index test: at width 100, point (100, 2) would
            // give index 300, which is really (0, 3). The buffer's own size is not tested, so it
            // must cover every point that passes.
            if (x < 0 || y < 0 || x >= pass.width || at >= pass.window->pixels.size())
                continue;
            // Source rows step by stride, not width. With a stride of 416, point (5, 2) is read
            // from byte 2 * 416 + 5 * 4 = 852.
            const uint8_t *row = static_cast<const uint8_t *>(pass.buffer->pixels) + size_t(y) * pass.buffer->stride;
            std::memcpy(&pass.window->pixels[at], row + size_t(x) * 4, 4);
        }
    return true;
}

// Copies the drawn region's part of the area, as the clipped BitBlt does.
inline void Copy(void *paint, const QKStackPaintBuffer &buffer, QKGfxIntegerRectangle area, QKGfxRegionRef clip) {
    Recorder &r = TheRecorder();
    FakeWindow &w = r.window(static_cast<QKWindowRef>(paint));
    QKGfxIntegerRectangle client = ClientOf(w);
    // A changed pixel count discards the old contents and starts again from zeros.
    if (w.pixels.size() != size_t(client.width) * client.height)
        w.pixels.assign(size_t(client.width) * client.height, 0);
    r.log("copy " + std::to_string(area.x) + "," + std::to_string(area.y) + "," + std::to_string(area.width) + "," +
          std::to_string(area.height));
    QKGfxRegionRef inside = nullptr;
    // Works on a copy, so the caller's clip is not narrowed by the intersections below.
    QKGfxRegionCopy(clip, inside);
    QKGfxRegionIntersectRect(inside, area);
    if (w.painting != nullptr)
        QKGfxRegionIntersectRegion(inside, w.painting);
    CopyPass pass = {&w, &buffer, client.width};
    QKGfxRegionIterateRects(inside, CopyRect, &pass);
    QKGfxRegionDestroy(inside);
}

inline bool LayeredBitmap(QKStackWindowShape &x_shape) {
    TheRecorder().log("createLayeredBitmap");
    void *pixels = nullptr;
    if (!QKMemoryAllocate(size_t(x_shape.width) * x_shape.height * 4, pixels))
        return false;
    std::memset(pixels, 0, size_t(x_shape.width) * x_shape.height * 4);
    // Setting handle equal to pixels marks the memory as allocated here; FreeShapeHandle
    // deallocates only when the two match, but clears both fields either way.
    x_shape.handle = pixels;
    x_shape.pixels = pixels;
    return true;
}

inline void FreeShapeHandle(QKStackWindowShape &x_shape) {
    TheRecorder().log("freeShapeHandle");
    if (x_shape.handle == x_shape.pixels)
        QKMemoryDeallocate(x_shape.pixels);
    x_shape.handle = nullptr;
    x_shape.pixels = nullptr;
}

// The entries are positional, so their order must follow the fields of QKStackWindowProvider. The
// table is static so that the pointer given to QKStackSetWindowProvider stays valid.
inline const QKStackWindowProvider &Provider() {
    static const QKStackWindowProvider provider = {
        [](QKWindowRef w) { return Id(w); },
        Adjust,
        Create,
        Destroy,
        [](QKWindowRef w, uint32_t v) { TheRecorder().window(w).user_data = v; },
        [](QKWindowRef w) { TheRecorder().window(w).close_disabled = true; },
        [](QKWindowRef w, void *region, int32_t dx, int32_t dy) {
            FakeWindow &f = TheRecorder().window(w);
            f.has_region = region != nullptr;
            f.region_dx = dx;
            f.region_dy = dy;
            // The callback takes over the region memory and frees it, keeping only its presence
            // and offset.
            QKMemoryDeallocate(region);
        },
        [](QKWindowRef w) { return TheRecorder().window(w).ex_style; },
        [](QKWindowRef w, uint32_t ex) {
            TheRecorder().log("setExStyle");
            TheRecorder().window(w).ex_style = ex;
        },
        [](QKWindowRef w) { return TheRecorder().window(w).visible; },
        [](QKWindowRef w, uint8_t alpha) { TheRecorder().window(w).alpha = alpha; },
        [](QKWindowRef w, QKWindowRef other) {
            TheRecorder().log("placeBehind");
            FakeWindow &f = TheRecorder().window(w);
            f.behind = Id(other);
            // Placing a window also shows it, and no other entry sets visible.
            f.visible = true;
        },
        [](QKWindowRef w) { TheRecorder().log("redrawAll"); },
        [](QKWindowRef w, QKGfxIntegerRectangle &r) {
            r = TheRecorder().window(w).frame;
            return true;
        },
        [](QKWindowRef w, QKGfxIntegerRectangle &r) {
            r = ClientOf(TheRecorder().window(w));
            return true;
        },
        [](QKWindowRef w, QKGfxIntegerRectangle rect) {
            TheRecorder().log("move");
            // Only the frame changes; the pixel array is resized at the next Copy.
            TheRecorder().window(w).frame = rect;
        },
        [](QKWindowRef w, bool enable) { TheRecorder().window(w).enabled = enable; },
        [](QKWindowRef w) { return TheRecorder().window(w).extra; },
        [](QKWindowRef w, uintptr_t v) { TheRecorder().window(w).extra = v; },
        Paint,
        [](QKWindowRef, void *) { TheRecorder().log("endPaint"); },
        Invalidate,
        MakeBuffer,
        FreeBuffer,
        Copy,
        LayeredBitmap,
        [](QKWindowRef w, const QKStackWindowShape &, int32_t x, int32_t y, uint8_t alpha) {
            FakeWindow &f = TheRecorder().window(w);
            // The shape's pixels are not kept, only the number of updates and the last position
            // and alpha.
            f.layered_updates++;
            f.layered_x = x;
            f.layered_y = y;
            f.layered_alpha = alpha;
        },
        FreeShapeHandle,
        [] { return TheRecorder().ansi; },
        [] { return TheRecorder().theme; },
        // No drop targets: the drag-and-drop objects are the Windows layer's.
        nullptr,
        nullptr,
        nullptr,
    };
    return provider;
}

// Installs the recorder (fresh) for its lifetime.
struct StackWindowRecorder {
    // Resets every setting, so switches such as fail_create must be set after construction. The
    // reset frees no regions or records, so only one instance should exist at a time.
    StackWindowRecorder() {
        TheRecorder() = Recorder{};
        QKStackSetWindowProvider(&Provider());
    }
    ~StackWindowRecorder() {
        QKStackSetWindowProvider(nullptr);
        // Windows of stacks that outlive the test are freed here; those stacks forget them
        // without reading them.
        for (auto &entry : TheRecorder().windows) {
            QKGfxRegionDestroy(entry.second.update);
            QKGfxRegionDestroy(entry.second.painting);
        }
        // Windows already destroyed have left this map, so each record is deleted once.
        for (auto &entry : TheRecorder().records)
            delete entry.second;
        // Drops the entries whose regions and records were just freed, so no dangling pointers
        // remain in the shared recorder.
        TheRecorder() = Recorder{};
    }
    Recorder &operator*() { return TheRecorder(); }
    Recorder *operator->() { return &TheRecorder(); }
};

} // namespace stack_window_test
