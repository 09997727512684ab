// The geometry accessors of the object table: rect, width, height, the edges, the corners
// and the location, each plain (the object's own rectangle) and effective (with its
// borders and effects). Every setter ends in changeRectangle.

#include "objects/object.h"

#include "objects/control.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"

namespace {

QKRectangle RectOf(QKObject *object, bool effective) {
    // The flag tells which rectangle a caller works on, and the same flag must later go to
    // changeRectangle. A setter that read the effective rectangle and wrote it back as plain would
    // make the object grow by its borders.
    return effective ? object->getEffectiveRect(true) : object->getRect();
}

// The sum is taken in 32 bits, since a 16-bit position plus a 16-bit width can exceed the range of
// int16_t. The edge is the first column past the rectangle: x 10 with width 100 gives 110.
int32_t Right(const QKRectangle &r) {
    return r.x + int32_t(r.width);
}
int32_t Bottom(const QKRectangle &r) {
    return r.y + int32_t(r.height);
}

// Halves rounded toward minus infinity.
int32_t FloorHalf(int32_t value) {
    // Plain division truncates toward zero, so negative values take the second branch: -31 gives
    // -((31 + 1) / 2) = -16, where -31 / 2 would give -15.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The new width (0 becomes 1); the centre stays unless the location is locked.
QKRectangle Resized(QKObject *object, QKRectangle rect, uint32_t size, bool horizontal) {
    // Zero is replaced before the position is worked out, so the shift below is computed from the
    // width or height that is really stored.
    uint16_t value = uint16_t(size == 0 ? 1 : size);
    bool locked = object->getFlag(kQKObjectFlagLockLocation);
    // Half of the difference goes to the near side. Width 100 at x 40 set to 60 gives
    // FloorHalf(40) = 20, so x becomes 60 and the object still spans evenly around 90. With the
    // location locked, x stays 40 and only the right edge moves.
    if (horizontal) {
        if (!locked)
            rect.x = int16_t(rect.x + FloorHalf(int32_t(rect.width) - int32_t(value)));
        rect.width = value;
    } else {
        if (!locked)
            rect.y = int16_t(rect.y + FloorHalf(int32_t(rect.height) - int32_t(value)));
        rect.height = value;
    }
    return rect;
}

} // namespace

// The plain or the effective rectangle becomes the one given (shifted to the plain one).
bool QKObject::changeRectangle(QKExecutionContext &, bool effective, QKRectangle rect) {
    // The wanted outer rectangle is turned into a plain one by applying the present difference
    // between the two. With plain x 10, width 100 and outer x 5, width 110, a request for x 20,
    // width 60 becomes x 25, width 50. The differences are those of the moment before the change.
    if (effective) {
        QKRectangle plain = m_rect;
        QKRectangle outer = getEffectiveRect(true);
        rect.x = int16_t(rect.x + (plain.x - outer.x));
        rect.y = int16_t(rect.y + (plain.y - outer.y));
        rect.width = uint16_t(rect.width + (int32_t(plain.width) - int32_t(outer.width)));
        rect.height = uint16_t(rect.height + (int32_t(plain.height) - int32_t(outer.height)));
    }
    // The comparison comes after the conversion, so both forms are compared as plain rectangles.
    // An unchanged one succeeds without storing anything or disturbing the pointer state.
    if (SameRect(rect, m_rect))
        return true;
    // Whether the control under a resting pointer may change with the move.
    bool recheck = false;
    // Stays null unless the whole condition below holds. As recheck can only become true inside
    // that block, the mouseMove call at the end has a card whenever it runs.
    QKCard *mouse_card = nullptr;
    if (m_opened != 0 && QKmousestack != nullptr && getStack() == QKmousestack &&
        (mouse_card = QKmousestack->getCurrentCard()) != nullptr) {
        // Both tests must come before the rectangle is stored, because m_rect has to be the old
        // one here. A recheck is due in two cases: the object slides under the pointer without
        // being the mouse control yet, or it slides away while it still is.
        bool was_in = QKRectangleContainsPoint(m_rect, QKmouseloc.x, QKmouseloc.y);
        bool now_in = QKRectangleContainsPoint(rect, QKmouseloc.x, QKmouseloc.y);
        bool under = mouse_card->getMouseControl() == static_cast<QKObject *>(this);
        recheck = (!was_in && now_in && !under) || (was_in && !now_in && under);
    }
    // The type test spares other objects the cast. When the cast yields null, the rectangle is set
    // directly by setRect; a control goes through layerSetRect instead, and then its group is told
    // that its bounds may differ.
    if (QKControl *control = getType() >= kQKObjectTypeGroup ? dynamic_cast<QKControl *>(this) : nullptr) {
        control->layerSetRect(rect);
        signalGroupBoundsChanged();
    } else {
        setRect(rect);
    }
    // The pointer has not moved, so its old position is sent again. This has to follow the store,
    // so that the card judges the position against the new rectangle.
    if (recheck)
        mouse_card->mouseMove(QKmouseloc.x, QKmouseloc.y);
    return true;
}

// ---------------------------------------------------------------------------------------
// Rect, width and height (the setters are virtual).

bool QKObject::getRectProperty(QKExecutionContext &, QKRectangle &r_rect) {
    r_rect = RectOf(this, false);
    return true;
}
bool QKObject::getEffectiveRectProperty(QKExecutionContext &, QKRectangle &r_rect) {
    r_rect = RectOf(this, true);
    return true;
}
// The rectangle is taken as given: unlike the width and height setters, no zero size is replaced
// and the location lock is not consulted.
bool QKObject::setRectProperty(QKExecutionContext &ctx, QKRectangle rect) {
    return changeRectangle(ctx, false, rect);
}
bool QKObject::setEffectiveRectProperty(QKExecutionContext &ctx, QKRectangle rect) {
    return changeRectangle(ctx, true, rect);
}

bool QKObject::getWidthProperty(QKExecutionContext &, uint32_t &r_width) {
    r_width = RectOf(this, false).width;
    return true;
}
bool QKObject::getEffectiveWidthProperty(QKExecutionContext &, uint32_t &r_width) {
    r_width = RectOf(this, true).width;
    return true;
}
bool QKObject::setWidthProperty(QKExecutionContext &ctx, uint32_t width) {
    return changeRectangle(ctx, false, Resized(this, RectOf(this, false), width, true));
}
// The size is worked out on the effective rectangle and changeRectangle takes the borders off
// again. With borders adding 10 in all, an effective width of 60 leaves a plain width of 50.
bool QKObject::setEffectiveWidthProperty(QKExecutionContext &ctx, uint32_t width) {
    return changeRectangle(ctx, true, Resized(this, RectOf(this, true), width, true));
}
bool QKObject::getHeightProperty(QKExecutionContext &, uint32_t &r_height) {
    r_height = RectOf(this, false).height;
    return true;
}
bool QKObject::getEffectiveHeightProperty(QKExecutionContext &, uint32_t &r_height) {
    r_height = RectOf(this, true).height;
    return true;
}
bool QKObject::setHeightProperty(QKExecutionContext &ctx, uint32_t height) {
    return changeRectangle(ctx, false, Resized(this, RectOf(this, false), height, false));
}
bool QKObject::setEffectiveHeightProperty(QKExecutionContext &ctx, uint32_t height) {
    return changeRectangle(ctx, true, Resized(this, RectOf(this, true), height, false));
}

// ---------------------------------------------------------------------------------------
// Edges, corners and location: one reader and one mover each, in both forms.

namespace {

// Edges are numbered 0 left, 1 top, 2 right and 3 bottom; any other number reads as the bottom.
// MoveEdge uses the same numbers, and the two must stay in step.
int32_t EdgeOf(const QKRectangle &r, uint32_t edge) {
    switch (edge) {
    case 0: return r.x;
    case 1: return r.y;
    case 2: return Right(r);
    default: return Bottom(r);
    }
}

// Moves the whole rectangle until the edge lies at the value; the size is never changed. With x 10
// and width 100, setting the right edge to 200 gives x 100 and keeps width 100.
QKRectangle MoveEdge(QKRectangle r, uint32_t edge, int32_t value) {
    switch (edge) {
    case 0: r.x = int16_t(value); break;
    case 1: r.y = int16_t(value); break;
    case 2: r.x = int16_t(value - int32_t(r.width)); break;
    default: r.y = int16_t(value - int32_t(r.height)); break;
    }
    return r;
}

// Corners: 0 top left, 1 top right, 2 bottom left, 3 bottom right, 4 the location.
QKPoint PointOf(const QKRectangle &r, uint32_t corner) {
    switch (corner) {
    case 0: return {r.x, r.y};
    case 1: return {int16_t(Right(r)), r.y};
    case 2: return {r.x, int16_t(Bottom(r))};
    case 3: return {int16_t(Right(r)), int16_t(Bottom(r))};
    // An odd size rounds the half down: width 101 at x 10 gives 10 + 50 = 60. MovePoint subtracts
    // the same rounded half, so a location that is read and set again leaves the rectangle where
    // it was.
    default: return {int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2)};
    }
}

// The inverse of PointOf for each corner: the size stays, and the top left is found by going back
// from the point by the full or the half size.
QKRectangle MovePoint(QKRectangle r, uint32_t corner, QKPoint p) {
    int32_t w = r.width, h = r.height;
    switch (corner) {
    case 0: r.x = p.x; r.y = p.y; break;
    case 1: r.x = int16_t(p.x - w); r.y = p.y; break;
    case 2: r.x = p.x; r.y = int16_t(p.y - h); break;
    case 3: r.x = int16_t(p.x - w); r.y = int16_t(p.y - h); break;
    default: r.x = int16_t(p.x - w / 2); r.y = int16_t(p.y - h / 2); break;
    }
    return r;
}

} // namespace

// Each use defines four methods, a getter and a setter in both forms. The edge number is the only
// thing that tells them apart, so it must match the cases of EdgeOf and MoveEdge.
#define QK_EDGE(NAME, EDGE)                                                                          \
    bool QKObject::get##NAME##Property(QKExecutionContext &, int32_t &r_value) {                      \
        r_value = EdgeOf(RectOf(this, false), EDGE);                                                 \
        return true;                                                                                 \
    }                                                                                                \
    bool QKObject::getEffective##NAME##Property(QKExecutionContext &, int32_t &r_value) {             \
        r_value = EdgeOf(RectOf(this, true), EDGE);                                                  \
        return true;                                                                                 \
    }                                                                                                \
    bool QKObject::set##NAME##Property(QKExecutionContext &ctx, int32_t value) {                      \
        return changeRectangle(ctx, false, MoveEdge(RectOf(this, false), EDGE, value));             \
    }                                                                                                \
    bool QKObject::setEffective##NAME##Property(QKExecutionContext &ctx, int32_t value) {             \
        return changeRectangle(ctx, true, MoveEdge(RectOf(this, true), EDGE, value));               \
    }

// The same four methods for a point, with the numbers of PointOf and MovePoint.
#define QK_CORNER(NAME, CORNER)                                                                      \
    bool QKObject::get##NAME##Property(QKExecutionContext &, QKPoint &r_point) {                      \
        r_point = PointOf(RectOf(this, false), CORNER);                                              \
        return true;                                                                                 \
    }                                                                                                \
    bool QKObject::getEffective##NAME##Property(QKExecutionContext &, QKPoint &r_point) {             \
        r_point = PointOf(RectOf(this, true), CORNER);                                               \
        return true;                                                                                 \
    }                                                                                                \
    bool QKObject::set##NAME##Property(QKExecutionContext &ctx, QKPoint point) {                      \
        return changeRectangle(ctx, false, MovePoint(RectOf(this, false), CORNER, point));          \
    }                                                                                                \
    bool QKObject::setEffective##NAME##Property(QKExecutionContext &ctx, QKPoint point) {             \
        return changeRectangle(ctx, true, MovePoint(RectOf(this, true), CORNER, point));            \
    }

// The names are pasted into the method names, so each must match declarations in QKObject: Left
// yields getLeftProperty, getEffectiveLeftProperty and their setters.
QK_EDGE(Left, 0)
QK_EDGE(Top, 1)
QK_EDGE(Right, 2)
QK_EDGE(Bottom, 3)
QK_CORNER(TopLeft, 0)
QK_CORNER(TopRight, 1)
QK_CORNER(BottomLeft, 2)
QK_CORNER(BottomRight, 3)
QK_CORNER(Location, 4)

#undef QK_EDGE
#undef QK_CORNER
