// Shapes as pixels. Two objects intersect by their rectangles, then by their shapes' bounds,
// then, unless a threshold of 0 asked for the rectangles only, pixel by pixel: each shape
// becomes a bitmap over the whole device pixels of the bounds' intersection (a mask is its
// own bitmap; anything else is drawn for the occasion) and the bitmaps' rows are compared as
// bit rows, sampled at device pixel centres. A snapshot draws the object into a new
// premultiplied bitmap through a drawing context of the snapshot type.
//
// Coordinates: each object's are its stack's; "device" space is where every stack's
// stack-to-device transform leads, so that objects of different stacks compare there. The
// transforms are axis-aligned (translations and scales of stack views).
#include "objects/object_shapes.h"

#include "controls/player.h"

#include "controls/graphic.h"

#include "graphics/graphics_context.h"
#include "objects/control.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Helpers.

// NaN gives 0, as the graphics layer's conversions do.
static int16_t ClampCoordinate(double v) {
    return !(v == v) ? int16_t(0) : v < -32768.0 ? int16_t(-32768) : v > 32767.0 ? int16_t(32767) : int16_t(v);
}

static uint16_t ClampExtent(double v) {
    return !(v > 0.0) ? uint16_t(0) : v > 65535.0 ? uint16_t(65535) : uint16_t(v);
}

static QKRectangle WholeRectangle(double x0, double y0, double x1, double y1) {
    QKRectangle r;
    r.x = ClampCoordinate(x0);
    r.y = ClampCoordinate(y0);
    r.width = ClampExtent(x1 - double(r.x));
    r.height = ClampExtent(y1 - double(r.y));
    return r;
}

QKGfxRectangle QKRectangleToFloat(const QKRectangle &rect) {
    return QKGfxRectangle{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
}

QKRectangle QKFloatRectangleInterior(const QKGfxRectangle &rect) {
    double x0 = std::ceil(double(rect.x)), y0 = std::ceil(double(rect.y));
    double x1 = std::floor(double(rect.x) + double(rect.width)), y1 = std::floor(double(rect.y) + double(rect.height));
    if (!(x1 > x0) || !(y1 > y0))
        return WholeRectangle(x0, y0, x0, y0);
    return WholeRectangle(x0, y0, x1, y1);
}

QKRectangle QKFloatRectangleBounds(const QKGfxRectangle &rect) {
    double x0 = std::floor(double(rect.x)), y0 = std::floor(double(rect.y));
    double x1 = std::ceil(double(rect.x) + double(rect.width)), y1 = std::ceil(double(rect.y) + double(rect.height));
    if (!(x1 > x0) || !(y1 > y0))
        return WholeRectangle(x0, y0, x0, y0);
    return WholeRectangle(x0, y0, x1, y1);
}

QKGfxRectangle QKFloatRectangleScale(const QKGfxRectangle &rect, float sx, float sy) {
    return QKGfxRectangle{rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy};
}

float QKCeilFloat(float value) {
    return std::ceil(value);
}

void QKImageAlphaToMaskRow(uint32_t threshold, const QKImageBitmap *bitmap, int32_t row, double first_x, double step,
                           uint32_t count, uint8_t *r_bits) {
    std::memset(r_bits, 0, (size_t(count) + 7) / 8);
    if (bitmap == nullptr || bitmap->pixels == nullptr || row < 0 || uint32_t(row) >= bitmap->height)
        return;
    const uint32_t *pixels = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) +
                                                                size_t(row) * bitmap->stride);
    for (uint32_t i = 0; i < count; i++) {
        double x = std::floor(first_x + double(i) * step);
        if (!(x >= 0.0) || x >= double(bitmap->width))
            continue;
        if ((pixels[uint32_t(x)] >> 24) >= threshold)
            r_bits[i >> 3] = uint8_t(r_bits[i >> 3] | (0x80u >> (i & 7)));
    }
}

void QKShapeBitmapRelease(QKShapeBitmap &x_bitmap) {
    if (x_bitmap.owned)
        QKImageBitmapDestroy(x_bitmap.bitmap);
    x_bitmap.bitmap = nullptr;
    x_bitmap.owned = false;
}

namespace {

QKGfxAffineTransform StackToDevice(QKObject *object) {
    QKStack *stack = object->getStack();
    return stack != nullptr ? stack->getStackToDeviceTransform() : QKGfxAffineTransformMakeIdentity();
}

// A mapped rectangle with its extent made positive (a mirroring scale leaves it negative).
QKGfxRectangle Map(QKGfxRectangle r, QKGfxAffineTransform t) {
    r = QKGfxRectangleApplyAffineTransform(r, t);
    if (r.width < 0)
        r.x += r.width, r.width = -r.width;
    if (r.height < 0)
        r.y += r.height, r.height = -r.height;
    return r;
}

float MaskScale(float scale) {
    return scale == 0 ? 1.0f : scale;
}

// The shape's bounds in its stack's coordinates; false for an empty shape.
bool ShapeBounds(const QKObjectShape &shape, QKGfxRectangle &r_bounds) {
    switch (shape.kind) {
    case kQKShapeRectangle:
        r_bounds = QKRectangleToFloat(shape.rect);
        return true;
    case kQKShapeTransformedArea:
        r_bounds = Map(QKRectangleToFloat(shape.rect), shape.transform);
        return true;
    case kQKShapeMask: {
        if (shape.bitmap == nullptr)
            return false;
        float scale = MaskScale(shape.scale);
        r_bounds = QKGfxRectangle{float(shape.origin.x), float(shape.origin.y),
                                  QKCeilFloat(float(shape.bitmap->width) / scale),
                                  QKCeilFloat(float(shape.bitmap->height) / scale)};
        return true;
    }
    default:
        return false;
    }
}

// A card draws itself; a control by its draw operation, isolated and not as a sprite; a
// stack by its current card.
void DrawIsolated(QKObject *object, QKDrawingContext &context, const QKRectangle &dirty) {
    uint32_t type = object->getType();
    if (type == kQKObjectTypeStack) {
        QKCard *card = static_cast<QKStack *>(object)->getCurrentCard();
        if (card != nullptr)
            card->draw(context, dirty);
    } else if (type == kQKObjectTypeCard) {
        static_cast<QKCard *>(object)->draw(context, dirty);
    } else if (type == kQKObjectTypeGraphic) {
        static_cast<QKGraphic *>(object)->drawGraphic(context, dirty, true, false);
    } else if (QKControl *control = dynamic_cast<QKControl *>(object)) {
        control->draw(context, dirty);
    }
}

// The drawing context of snapshots: the graphics context that says it draws a snapshot.
class QKSnapshotContext : public QKGraphicsContext {
public:
    explicit QKSnapshotContext(QKGfxContextRef context) : QKGraphicsContext(context) {}
    uint32_t getType() const override { return kQKDrawingContextSnapshot; }
};

// The raster kit draws into nothing wider or taller than this, so larger bitmaps are never
// allocated.
constexpr uint32_t kMaxCanvasSide = 32767;

// A new cleared bitmap with a graphics-layer context over its pixels; false (nothing made)
// when either cannot be made.
bool MakeCanvas(uint32_t width, uint32_t height, QKImageBitmap *&r_bitmap, QKGfxContextRef &r_context) {
    QKImageBitmap *bitmap = nullptr;
    if (width == 0 || height == 0 || width > kMaxCanvasSide || height > kMaxCanvasSide ||
        !QKImageBitmapCreate(width, height, bitmap))
        return false;
    QKImageBitmapClear(bitmap);
    bitmap->has_alpha = true;
    QKGfxContextRef context = nullptr;
    if (!QKGfxContextCreateWithPixels(width, height, bitmap->stride, bitmap->pixels, true, context)) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    r_bitmap = bitmap;
    r_context = context;
    return true;
}

// Whether any pixel of the bitmap inside the rectangle (stack coordinates) has alpha.
bool AnyPixelInside(const QKShapeBitmap &shape, const QKRectangle &rect) {
    const QKImageBitmap *bitmap = shape.bitmap;
    float scale = MaskScale(shape.scale);
    QKRectangle area = QKFloatRectangleBounds(QKFloatRectangleScale(
        QKGfxRectangle{float(rect.x - shape.origin.x), float(rect.y - shape.origin.y), float(rect.width),
                       float(rect.height)},
        scale, scale));
    int64_t x0 = area.x < 0 ? 0 : area.x, y0 = area.y < 0 ? 0 : area.y;
    int64_t x1 = std::min<int64_t>(int64_t(area.x) + area.width, bitmap->width);
    int64_t y1 = std::min<int64_t>(int64_t(area.y) + area.height, bitmap->height);
    for (int64_t y = y0; y < y1; y++) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) +
                                                                 size_t(y) * bitmap->stride);
        for (int64_t x = x0; x < x1; x++)
            if ((row[x] >> 24) != 0)
                return true;
    }
    return false;
}

// One object's part in the pixel comparison.
struct Side {
    QKObject *object;
    QKObjectShape shape;
    bool locked;
    QKGfxAffineTransform to_device;
    QKShapeBitmap pixels;
};

// A stack area against a shape of another kind: the other shape is rendered over the whole
// pixels of the intersection in its own stack, and the two meet when any pixel of it there
// has a non-zero alpha (the area covers all of its rectangle, so any coverage at all meets
// it; the threshold is not asked).
bool AreaMeetsShape(Side &other, const QKGfxRectangle &device_intersection) {
    QKRectangle rect =
        QKFloatRectangleInterior(Map(device_intersection, QKGfxAffineTransformInvert(other.to_device)));
    if (QKRectangleIsEmpty(rect) || !QKObject::renderShapeBitmap(other.shape, other.object, other.pixels, rect))
        return false;
    return AnyPixelInside(other.pixels, rect);
}

// Both shapes as bit rows over the device interior, compared row by row.
bool PixelsMeet(Side (&sides)[2], const QKRectangle &device, uint32_t threshold) {
    QKGfxAffineTransform from_device[2];
    for (int k = 0; k < 2; k++) {
        from_device[k] = QKGfxAffineTransformInvert(sides[k].to_device);
        // The whole pixels of the object's stack that cover the device interior.
        QKRectangle rect = QKFloatRectangleBounds(Map(QKRectangleToFloat(device), from_device[k]));
        Side &side = sides[k];
        if (QKRectangleIsEmpty(rect) || !QKObject::renderShapeBitmap(side.shape, side.object, side.pixels, rect))
            return false;
    }
    size_t row_bytes = (size_t(device.width) + 7) / 8;
    uint8_t *bits = nullptr;
    if (!QKMemoryAllocate(row_bytes * 2, bits))
        return false;
    bool meet = false;
    for (uint32_t j = 0; j < device.height && !meet; j++) {
        for (int k = 0; k < 2; k++) {
            const QKShapeBitmap &p = sides[k].pixels;
            const QKGfxAffineTransform &t = from_device[k];
            double scale = MaskScale(p.scale);
            // The centre of the row's first device pixel in the object's stack.
            double dx = double(device.x) + 0.5, dy = double(device.y) + double(j) + 0.5;
            double sx = double(t.a) * dx + double(t.c) * dy + double(t.tx);
            double sy = double(t.b) * dx + double(t.d) * dy + double(t.ty);
            double row = std::floor((sy - double(p.origin.y)) * scale);
            int32_t bitmap_row = row < 0.0 || row >= double(p.bitmap->height) ? -1 : int32_t(row);
            QKImageAlphaToMaskRow(threshold, p.bitmap, bitmap_row, (sx - double(p.origin.x)) * scale,
                                  double(t.a) * scale, device.width, bits + row_bytes * size_t(k));
        }
        for (size_t b = 0; b < row_bytes && !meet; b++)
            meet = (bits[b] & bits[row_bytes + b]) != 0;
    }
    QKMemoryDeallocate(bits);
    return meet;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Shape bitmaps.

bool QKObject::renderShapeBitmap(const QKObjectShape &shape, QKObject *object, QKShapeBitmap &r_bitmap,
                                 const QKRectangle &rect) {
    if (shape.kind == kQKShapeMask) {
        if (shape.bitmap == nullptr)
            return false;
        r_bitmap = QKShapeBitmap{shape.bitmap, MaskScale(shape.scale), shape.origin, false};
        return true;
    }
    QKImageBitmap *bitmap = nullptr;
    QKGfxContextRef gfx = nullptr;
    if (!MakeCanvas(rect.width, rect.height, bitmap, gfx))
        return false;
    QKGfxContextTranslate(gfx, -float(rect.x), -float(rect.y));
    {
        QKGraphicsContext context(gfx);
        context.clipToRect(rect);
        bool opened = object->getOpenCount() == 0;
        if (opened)
            object->open();
        DrawIsolated(object, context, rect);
        if (opened)
            object->close();
    }
    // A drawing step that ran out of memory leaves the context invalid and the pixels short
    // of what the object covers.
    bool drawn = QKGfxContextIsValid(gfx);
    QKGfxContextRelease(gfx);
    if (!drawn) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    r_bitmap = QKShapeBitmap{bitmap, 1.0f, QKPoint{rect.x, rect.y}, true};
    return true;
}

// ---------------------------------------------------------------------------------------
// Intersection.

bool QKObject::intersects(QKObject *other, uint32_t threshold) {
    if (threshold >= kQKIntersectNever || other == nullptr)
        return false;
    QKStack *own_stack = getStack(), *other_stack = other->getStack();
    QKRectangle a = own_stack != nullptr ? own_stack->stackToDeviceRect(getRect()) : getRect();
    QKRectangle b = other_stack != nullptr ? other_stack->stackToDeviceRect(other->getRect()) : other->getRect();
    QKRectangle overlap = QKRectangleIntersect(a, b);
    if (overlap.width == 0 || overlap.height == 0)
        return false;
    if (threshold == kQKIntersectBounds)
        return true;

    Side sides[2] = {{this, QKObjectShape{}, false, StackToDevice(this), {}},
                     {other, QKObjectShape{}, false, StackToDevice(other), {}}};
    bool meet = false;
    sides[0].locked = lockShape(sides[0].shape);
    sides[1].locked = sides[0].locked && other->lockShape(sides[1].shape);
    QKGfxRectangle bounds[2];
    if (sides[1].locked && ShapeBounds(sides[0].shape, bounds[0]) && ShapeBounds(sides[1].shape, bounds[1])) {
        QKGfxRectangle device =
            QKGfxRectangleIntersect(Map(bounds[0], sides[0].to_device), Map(bounds[1], sides[1].to_device));
        bool area0 = sides[0].shape.kind == kQKShapeTransformedArea;
        bool area1 = sides[1].shape.kind == kQKShapeTransformedArea;
        if (device.width > 0 && device.height > 0) {
            if (area0 && area1) {
                meet = true;
            } else if (area0 || area1) {
                meet = AreaMeetsShape(sides[area0 ? 1 : 0], device);
            } else {
                QKRectangle interior = QKFloatRectangleInterior(device);
                meet = !QKRectangleIsEmpty(interior) && PixelsMeet(sides, interior, threshold);
            }
        }
    }
    for (Side &side : sides) {
        QKShapeBitmapRelease(side.pixels);
        if (side.locked)
            side.object->unlockShape(side.shape);
    }
    return meet;
}

// ---------------------------------------------------------------------------------------
// Snapshots.

namespace {

// What a snapshot opens and attaches for its drawing, undone in reverse.
class SnapshotOpening {
public:
    explicit SnapshotOpening(QKObject *object) : m_object(object) {
        if (object->getParent() == nullptr && object->getType() != kQKObjectTypeCard && QKdefaultstack != nullptr &&
            QKdefaultstack->getCurrentCard() != nullptr) {
            // A detached control is drawn as a control of the default stack's current card
            // would be; the card's list is not changed, so nothing else ever sees it there.
            object->setParent(QKdefaultstack->getCurrentCard());
            m_attached = true;
        }
        // The closed owners, outermost first, opened as objects only.
        for (QKObject *owner = object->getParent(); owner != nullptr; owner = owner->getParent())
            if (owner->getOpenCount() == 0)
                m_owner_count++;
        if (m_owner_count != 0 && !QKMemoryAllocate(sizeof(QKObject *) * m_owner_count, m_owners))
            m_owner_count = 0;
        uint32_t n = m_owner_count;
        for (QKObject *owner = object->getParent(); owner != nullptr && n != 0; owner = owner->getParent())
            if (owner->getOpenCount() == 0)
                m_owners[--n] = owner;
        for (uint32_t i = 0; i < m_owner_count; i++)
            m_owners[i]->QKObject::open();
        if (object->getOpenCount() == 0) {
            object->open();
            m_opened = true;
        }
    }
    ~SnapshotOpening() {
        if (m_opened)
            m_object->close();
        for (uint32_t i = m_owner_count; i-- > 0;)
            m_owners[i]->QKObject::close();
        QKMemoryDeallocate(m_owners);
        if (m_attached)
            m_object->setParent(nullptr);
    }
    SnapshotOpening(const SnapshotOpening &) = delete;
    SnapshotOpening &operator=(const SnapshotOpening &) = delete;

private:
    QKObject *m_object;
    QKObject **m_owners = nullptr;
    uint32_t m_owner_count = 0;
    bool m_opened = false;
    bool m_attached = false;
};

// The bitmap's side for an output side at the scale; 0 when it would be empty or too large
// for the engine bitmap.
uint32_t ScaledSide(uint32_t side, float scale) {
    double v = std::ceil(double(side) * double(scale));
    return v >= 1.0 && v <= double(0x3FFFFFFF) ? uint32_t(v) : 0;
}

} // namespace

QKImageBitmap *QKObject::snapshot(const QKRectangle *rect, const QKPoint *size, float scale, bool include_effects) {
    uint32_t type = getType();
    if (type == kQKObjectTypeStack)
        return nullptr;
    QKControl *control = type != kQKObjectTypeCard ? dynamic_cast<QKControl *>(this) : nullptr;
    QKRectangle area = getRect();
    if (type != kQKObjectTypeCard) {
        area = QKRectangleInset(area, int16_t(-int32_t(getFocusBorderWidth())));
        if (include_effects && control != nullptr)
            area = QKRectangleUnion(area, QKBitmapEffectsComputeBounds(control->getBitmapEffects(), getRect()));
    }
    if (rect != nullptr)
        area = QKRectangleIntersect(area, *rect);
    if (area.width == 0 || area.height == 0)
        return nullptr;

    uint32_t out_width = size != nullptr ? uint32_t(size->x > 0 ? size->x : 0) : area.width;
    uint32_t out_height = size != nullptr ? uint32_t(size->y > 0 ? size->y : 0) : area.height;
    if (!std::isfinite(scale) || !(scale > 0))
        return nullptr;
    uint32_t width = ScaledSide(out_width, scale), height = ScaledSide(out_height, scale);
    QKImageBitmap *bitmap = nullptr;
    QKGfxContextRef gfx = nullptr;
    if (!MakeCanvas(width, height, bitmap, gfx))
        return nullptr;
    QKGfxContextScale(gfx, scale, scale);
    if (size != nullptr)
        QKGfxContextScale(gfx, float(out_width) / float(area.width), float(out_height) / float(area.height));
    QKGfxContextTranslate(gfx, -float(area.x), -float(area.y));
    {
        SnapshotOpening opening(this);
        QKSnapshotContext context(gfx);
        context.clipToRect(area);
        if (type == kQKObjectTypeCard) {
            static_cast<QKCard *>(this)->draw(context, area);
        } else {
            context.setOpacity(uint8_t(uint32_t(getBlendLevel()) * 255 / 100));
            context.setInk(kQKInkBlendSrcOver);
            // The open players learn that a snapshot is drawn (one that draws through its own
            // window could then draw into a buffer), and that it has been drawn.
            QKPlayerSnapshotDrawing(&context);
            bool layered = include_effects && control != nullptr && control->getBitmapEffects() != nullptr &&
                           context.beginLayerWithEffects(control->getBitmapEffects(), getRect());
            DrawIsolated(this, context, area);
            if (layered)
                context.endLayer();
            QKPlayerSnapshotDrawing(nullptr);
        }
    }
    bool drawn = QKGfxContextIsValid(gfx);
    QKGfxContextRelease(gfx);
    if (!drawn) {
        QKImageBitmapDestroy(bitmap);
        return nullptr;
    }
    return bitmap;
}
