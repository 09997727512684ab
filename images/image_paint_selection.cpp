// The paint selection of an editable representation (see image_editable.h): the marquee,
// moving or copying the selected pixels, the floating selection that stays above the
// bitmap until it is dropped, and the operations on it.
//
// Every operation that needs a new bitmap makes it first and changes nothing when it
// cannot: a rotation clears its source only once the turned copy exists.
#include "images/image_editable.h"

#include "foundation/foundation.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "objects/object_events.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "stacks/stack.h"

#include <algorithm>

namespace {

// Saturates rather than wraps: 40000 becomes 32767. Callers do their sums in 64 bits first, so
// nothing overflows before this point.
int16_t Clamp16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// Negative sizes become 0 and sizes above 65535 become 65535.
uint16_t Size16(int64_t v) {
    return uint16_t(std::clamp<int64_t>(v, 0, UINT16_MAX));
}

QKRectangle WholeOf(const QKImageBitmap *bitmap) {
    return {0, 0, Size16(bitmap->width), Size16(bitmap->height)};
}

// The rectangle moved (not shrunk) inside the bitmap, then cut to it.
QKRectangle KeptInside(QKRectangle r, const QKImageBitmap *bitmap) {
    // A rectangle 10 wide at x 95 in a bitmap 100 wide comes back to 90. The inner max keeps the
    // upper bound from going below 0 when the rectangle is wider than the bitmap, since std::clamp
    // needs ordered bounds; the intersection then does the cutting.
    int64_t x = std::clamp<int64_t>(r.x, 0, std::max<int64_t>(0, int64_t(bitmap->width) - r.width));
    int64_t y = std::clamp<int64_t>(r.y, 0, std::max<int64_t>(0, int64_t(bitmap->height) - r.height));
    r.x = Clamp16(x), r.y = Clamp16(y);
    return QKRectangleIntersect(r, WholeOf(bitmap));
}

// Cleared pixels can take the last partly transparent ones away: the flags are recomputed.
void ClearRect(QKImageBitmap *bitmap, const QKRectangle &rect) {
    QKImageBitmapClearRect(bitmap, rect);
    QKImageBitmapCheckTransparency(bitmap);
}

// Choosing the current tool again leaves QKoldtool alone; otherwise the tool before it would be
// lost.
void SetTool(uint32_t tool) {
    if (QKtool != tool) {
        QKoldtool = QKtool;
        QKtool = tool;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Press, drag and release of the select tool.

void QKEditableImageRep::selectionPress() {
    QKPoint p = snapped(QKPoint{m_current_x, m_current_y});
    bool shown = hasFlag(kQKEditFlagSelection);
    // A press inside the marquee starts a drag. The test uses bitmap coordinates, while
    // m_previous_x and m_previous_y keep the snapped point unconverted.
    if (shown && QKRectangleContainsPoint(m_selection, imageX(p.x), imageY(p.y))) {
        m_previous_x = p.x, m_previous_y = p.y;
        m_flags |= kQKEditFlagDragging;
        bool copy = (QKmodifierstate & kQKModifierControl) != 0;
        // The first drag lifts the pixels out of the bitmap. If they already float, Control stamps
        // them where they are and the same floating bitmap moves on, so each such press leaves one
        // more copy behind.
        if (!hasFlag(kQKEditFlagFloating))
            lift(copy);
        else if (copy && m_floating != nullptr)
            QKImageBitmapCompositeOver(m_bitmap, m_floating, m_selection.x, m_selection.y);
        return;
    }
    if (shown) {
        // Read before dropSelection, which sets the remembered tool to 0.
        uint32_t remembered = QKpaintrememberedtool;
        dropSelection();
        // A remembered tool means that selectAll or paste switched to the select tool. The press
        // outside then only drops the selection and goes back to that tool; no new marquee starts.
        if (remembered != 0) {
            SetTool(remembered);
            QKpaintrememberedtool = 0;
            return;
        }
    }
    // This point is the fixed corner that selectionDrag measures from. The marquee starts as one
    // pixel, moved inside the bitmap if the press was beyond its edge.
    m_previous_x = p.x, m_previous_y = p.y;
    m_selection = KeptInside(QKRectangle{imageX(p.x), imageY(p.y), 1, 1}, m_bitmap);
    m_flags |= kQKEditFlagSelection | kQKEditFlagAction;
    QKselectionimage = m_image;
}

// Moves the selection or stretches the marquee, and returns the area to repaint rather than
// redrawing it itself.
QKRectangle QKEditableImageRep::selectionDrag() {
    QKRectangle old = m_selection;
    QKPoint p = snapped(QKPoint{m_current_x, m_current_y});
    if (hasFlag(kQKEditFlagDragging)) {
        QKRectangle moved = m_selection;
        moved.x = Clamp16(int64_t(moved.x) + p.x - m_previous_x);
        moved.y = Clamp16(int64_t(moved.y) + p.y - m_previous_y);
        // The selection stops at the edges without shrinking: one 20 wide in a bitmap 100 wide
        // gets no further than x 80.
        moved.x = Clamp16(std::clamp<int64_t>(moved.x, 0, std::max<int64_t>(0, int64_t(m_bitmap->width) - moved.width)));
        moved.y = Clamp16(std::clamp<int64_t>(moved.y, 0, std::max<int64_t>(0, int64_t(m_bitmap->height) - moved.height)));
        // The anchor advances by the distance really moved, not by the pointer's. With x 75, width
        // 20 and a bitmap 100 wide, a pull from 80 to 90 moves the selection to 80 and the anchor
        // to 85, so the pointer must come back past 85 before the selection follows. This needs
        // the old m_selection, so it comes before the assignment.
        m_previous_x = Clamp16(int64_t(m_previous_x) + moved.x - m_selection.x);
        m_previous_y = Clamp16(int64_t(m_previous_y) + moved.y - m_selection.y);
        m_selection = moved;
    } else {
        int64_t sx = imageX(m_previous_x), sy = imageY(m_previous_y);
        int64_t ex = imageX(p.x), ey = imageY(p.y);
        // Shift makes a square of the shorter distance and keeps each direction: from (10, 10) to
        // (30, 5) the side is 5 and the end becomes (15, 5).
        if ((QKmodifierstate & kQKModifierShift) != 0) {
            int64_t side = std::min(std::abs(ex - sx), std::abs(ey - sy));
            ex = sx + (ex < sx ? -side : side);
            ey = sy + (ey < sy ? -side : side);
        }
        // The start is mirrored through itself: 10 to 14 becomes 6 to 14. Done after the Shift
        // step, so that a square stays square about its centre.
        if (QKcentered)
            sx = 2 * sx - ex, sy = 2 * sy - ey;
        // Both end pixels belong to the marquee, hence the + 1: a start and end on the same pixel
        // give a width of 1.
        int64_t left = std::min(sx, ex), top = std::min(sy, ey);
        QKRectangle r = {Clamp16(left), Clamp16(top), Size16(std::max(sx, ex) - left + 1),
                         Size16(std::max(sy, ey) - top + 1)};
        m_selection = QKRectangleIntersect(r, WholeOf(m_bitmap));
    }
    // Old and new places are joined so that the marquee left behind is repainted too. An empty old
    // rectangle has nothing to add.
    QKRectangle changed = QKRectangleIsEmpty(old) ? m_selection : QKRectangleUnion(old, m_selection);
    // The marquee's pixels lie just outside the rectangle's edge.
    return {Clamp16(int64_t(changed.x) - 1), Clamp16(int64_t(changed.y) - 1), Size16(int64_t(changed.width) + 2),
            Size16(int64_t(changed.height) + 2)};
}

void QKEditableImageRep::lift(bool copy) {
    QKImageBitmap *floating = nullptr;
    // If the copy fails, the floating flag stays unset and the bitmap whole; the drag then moves
    // the marquee alone.
    if (!QKImageBitmapCopySubBitmap(m_bitmap, m_selection, floating))
        return;
    QKImageBitmapDestroy(m_floating);
    m_floating = floating;
    // The clearing must follow the copy, which reads the same pixels.
    if (!copy)
        ClearRect(m_bitmap, m_selection);
    m_flags |= kQKEditFlagFloating;
}

void QKEditableImageRep::selectionRelease() {
    // Taken before the flags are cleared, as it decides whether this release ends a move or a new
    // marquee.
    bool dragging = hasFlag(kQKEditFlagDragging);
    m_flags &= ~(kQKEditFlagDragging | kQKEditFlagAction);
    if (!dragging) {
        // A new marquee holds no floating pixels of an earlier one.
        if (m_floating != nullptr) {
            QKImageBitmapDestroy(m_floating);
            m_floating = nullptr;
            m_flags &= ~kQKEditFlagFloating;
        }
        // Less than 3 pixels either way counts as no selection: 2 x 50 is dropped, 3 x 3 stays.
        // Moved selections skip this test, so a tiny pasted one survives its drag.
        if (m_selection.width < 3 || m_selection.height < 3) {
            dropSelection();
            return;
        }
    }
    redraw(m_selection);
}

// ---------------------------------------------------------------------------------------
// The operations.

void QKEditableImageRep::dropSelection() {
    QKRectangle area = m_selection;
    // Floating pixels are merged at the selection's present place. Without them the bitmap is
    // untouched and the changed flag is not set here.
    if (m_floating != nullptr) {
        QKImageBitmapCompositeOver(m_bitmap, m_floating, m_selection.x, m_selection.y);
        QKImageBitmapDestroy(m_floating);
        m_floating = nullptr;
        m_flags |= kQKEditFlagChanged;
    }
    bool shown = hasFlag(kQKEditFlagSelection);
    m_flags &= ~(kQKEditFlagSelection | kQKEditFlagFloating);
    // Cleared only if it names this image, so another image's selection stays registered.
    if (QKselectionimage == m_image)
        QKselectionimage = nullptr;
    // Callers that still need the remembered tool save it before the call: selectionPress switches
    // to it, selectAll and paste write it back.
    QKpaintrememberedtool = 0;
    if (shown)
        redraw({Clamp16(int64_t(area.x) - 1), Clamp16(int64_t(area.y) - 1), Size16(int64_t(area.width) + 2),
                Size16(int64_t(area.height) + 2)});
}

void QKEditableImageRep::selectAll() {
    // The tool is remembered only when it really changes, so selecting all twice still leads back
    // to the first tool.
    if (QKtool != kQKImageToolSelect) {
        QKpaintrememberedtool = QKtool;
        SetTool(kQKImageToolSelect);
    }
    uint32_t remembered = QKpaintrememberedtool;
    if (hasFlag(kQKEditFlagSelection))
        dropSelection();
    QKpaintrememberedtool = remembered;
    m_selection = WholeOf(m_bitmap);
    m_flags |= kQKEditFlagSelection | kQKEditFlagChanged;
    QKselectionimage = m_image;
    QKpaintedimage = m_image;
    if (QKundolist != nullptr) {
        // The earlier undo records go, and a single paint record for this image takes their place.
        QKundolist->freeAll();
        QKUndoRecord record = {};
        record.kind = kQKUndoKindPaint;
        QKundolist->add(m_image, record);
    }
    QKImageBitmap *undo = nullptr;
    // Taken after dropSelection, so the copy includes any floating pixels just merged. If it
    // fails, the earlier undo bitmap is kept.
    if (QKImageBitmapCopy(m_bitmap, undo)) {
        QKImageBitmapDestroy(m_undo);
        m_undo = undo;
    }
    redraw(WholeOf(m_bitmap));
}

bool QKEditableImageRep::paste(const QKImageBitmap *bitmap) {
    QKImageBitmap *floating = nullptr;
    if (!QKImageBitmapCopy(bitmap, floating))
        return false;
    // Floating pixels are held premultiplied, as drawFeedback hands them to the raster;
    // copySelectionBitmap turns its result back to straight.
    QKImageBitmapPremultiply(floating);
    uint32_t remembered = QKtool != kQKImageToolSelect ? QKtool : QKpaintrememberedtool;
    SetTool(kQKImageToolSelect);
    int64_t cx, cy;
    // The pasted bitmap is centred on the current selection, or on the bitmap when there is none.
    // The old selection is dropped before m_floating is replaced, so that its pixels are merged
    // first.
    if (hasFlag(kQKEditFlagSelection)) {
        cx = int64_t(m_selection.x) + m_selection.width / 2;
        cy = int64_t(m_selection.y) + m_selection.height / 2;
        dropSelection();
    } else {
        cx = int64_t(m_bitmap->width) / 2;
        cy = int64_t(m_bitmap->height) / 2;
    }
    QKpaintrememberedtool = remembered;
    // The place is not cut to the bitmap: 30 pixels pasted into 100 start at 35, but 120 start at
    // -10.
    m_selection = {Clamp16(cx - int64_t(bitmap->width) / 2), Clamp16(cy - int64_t(bitmap->height) / 2),
                   Size16(bitmap->width), Size16(bitmap->height)};
    m_floating = floating;
    m_flags |= kQKEditFlagSelection | kQKEditFlagFloating | kQKEditFlagChanged;
    QKselectionimage = m_image;
    redraw(WholeOf(m_bitmap));
    return true;
}

void QKEditableImageRep::clearSelection() {
    // With floating pixels only those are cleared; the bitmap beneath keeps its contents. The
    // selection itself stays in both cases.
    if (m_floating != nullptr) {
        QKImageBitmapClear(m_floating);
        m_floating->has_alpha = false;
    } else {
        ClearRect(m_bitmap, m_selection);
    }
    m_flags |= kQKEditFlagChanged;
    redraw(m_selection);
}

bool QKEditableImageRep::copySelectionBitmap(QKImageBitmap *&r_bitmap) {
    bool ok;
    // The floating bitmap comes first because lifted pixels are no longer in m_bitmap. The caller
    // receives a copy of its own to destroy.
    if (m_floating != nullptr)
        ok = QKImageBitmapCopy(m_floating, r_bitmap);
    else if (hasFlag(kQKEditFlagSelection))
        ok = QKImageBitmapCopySubBitmap(m_bitmap, m_selection, r_bitmap);
    else
        ok = QKImageBitmapCopy(m_bitmap, r_bitmap);
    if (ok)
        QKImageBitmapUnpremultiply(r_bitmap);
    return ok;
}

void QKEditableImageRep::flip(bool horizontal) {
    // Flipping keeps the size, so it works in place and m_selection needs no change.
    if (m_floating != nullptr)
        QKImageBitmapFlipRect(m_floating, WholeOf(m_floating), horizontal);
    else
        QKImageBitmapFlipRect(m_bitmap, hasFlag(kQKEditFlagSelection) ? m_selection : WholeOf(m_bitmap), horizontal);
    m_flags |= kQKEditFlagChanged;
    redraw(WholeOf(m_bitmap));
}

bool QKEditableImageRep::rotate(int32_t angle) {
    bool whole = !hasFlag(kQKEditFlagSelection);
    // 1-2: the pixels to turn, copied before anything is cleared.
    QKImageBitmap *source = nullptr;
    bool ok = whole ? QKImageBitmapCopy(m_bitmap, source)
                    : m_floating != nullptr ? QKImageBitmapCopy(m_floating, source)
                                            : QKImageBitmapCopySubBitmap(m_bitmap, m_selection, source);
    if (!ok)
        return false;
    // 3: turned on premultiplied pixels, then back to straight.
    QKImageBitmap *turned = nullptr;
    ok = QKImageBitmapRotate(source, angle, m_image->getResizeQuality() != kQKImageQualityNormal, 0, turned);
    QKImageBitmapDestroy(source);
    if (!ok)
        return false;
    QKImageBitmapUnpremultiply(turned);
    // 4: the bounds of the pixels that show.
    int64_t left = turned->width, top = turned->height, right = -1, bottom = -1;
    for (uint32_t y = 0; y < turned->height; y++) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(turned->pixels) +
                                                                 size_t(y) * turned->stride);
        for (uint32_t x = 0; x < turned->width; x++)
            if ((row[x] >> 24) != 0) {
                left = std::min<int64_t>(left, x), right = std::max<int64_t>(right, x);
                top = std::min<int64_t>(top, y), bottom = std::max<int64_t>(bottom, y);
            }
    }
    QKImageBitmapPremultiply(turned);
    // A whole-image rotation ends with everything selected. m_selection is set here because the
    // clearing and the centring below both read it.
    if (whole) {
        m_selection = WholeOf(m_bitmap);
        m_flags |= kQKEditFlagSelection;
        QKselectionimage = m_image;
    }
    if (right < 0) {
        // Nothing shows: the turned pixels are gone.
        QKImageBitmapDestroy(turned);
        if (m_floating != nullptr)
            QKImageBitmapClear(m_floating);
        else
            ClearRect(m_bitmap, m_selection);
        m_flags |= kQKEditFlagChanged;
        redraw(WholeOf(m_bitmap));
        return true;
    }
    int64_t bw = right - left + 1, bh = bottom - top + 1;
    QKRectangle old_rect = m_image->getRect();
    // A locked image, or a turned selection, keeps the bitmap's size; otherwise the bitmap takes
    // the size of the visible bounds.
    bool keep_place = m_image->getFlag(kQKImageFlagLockLocation) || !whole;
    QKImageBitmap *new_bitmap = nullptr;
    QKImageBitmap *new_floating = nullptr;
    QKRectangle selection;
    int64_t from_x = left, from_y = top;
    if (keep_place) {
        // What does not fit is cropped evenly about the middle. A 100 x 40 selection turned
        // upright in a bitmap 60 high has bh 100 and h 60, so from_y moves on by 20 and the middle
        // 60 rows are kept. As w and h never exceed the bitmap, the clamps below have valid
        // bounds.
        int64_t w = std::min<int64_t>(bw, m_bitmap->width), h = std::min<int64_t>(bh, m_bitmap->height);
        int64_t cx = int64_t(m_selection.x) + m_selection.width / 2, cy = int64_t(m_selection.y) + m_selection.height / 2;
        int64_t x = std::clamp<int64_t>(cx - w / 2, 0, int64_t(m_bitmap->width) - w);
        int64_t y = std::clamp<int64_t>(cy - h / 2, 0, int64_t(m_bitmap->height) - h);
        selection = {Clamp16(x), Clamp16(y), Size16(w), Size16(h)};
        from_x += (bw - w) / 2, from_y += (bh - h) / 2;
    } else {
        selection = {0, 0, Size16(bw), Size16(bh)};
        if (uint32_t(bw) != m_bitmap->width || uint32_t(bh) != m_bitmap->height) {
            if (!QKImageBitmapCreate(uint32_t(bw), uint32_t(bh), new_bitmap)) {
                QKImageBitmapDestroy(turned);
                return false;
            }
            QKImageBitmapClear(new_bitmap);
        }
    }
    // 6: a floating bitmap of the selection's size, cleared.
    bool floats = !whole || m_floating != nullptr;
    if (floats) {
        if (!QKImageBitmapCreate(selection.width, selection.height, new_floating)) {
            QKImageBitmapDestroy(turned);
            QKImageBitmapDestroy(new_bitmap);
            return false;
        }
        QKImageBitmapClear(new_floating);
    }
    // Everything is made: from here on nothing fails. The source is cleared now.
    if (!whole && m_floating == nullptr)
        ClearRect(m_bitmap, m_selection);
    else if (whole && new_bitmap == nullptr)
        ClearRect(m_bitmap, WholeOf(m_bitmap));
    if (new_bitmap != nullptr) {
        QKImageBitmapDestroy(m_bitmap);
        m_bitmap = new_bitmap;
        freeUndo();
    }
    // Replaced only now, since the clearing above needed the old rectangle.
    m_selection = selection;
    if (new_floating != nullptr) {
        QKImageBitmapDestroy(m_floating);
        m_floating = new_floating;
        // The source offset skips the transparent border and any cropped part. The floating bitmap
        // begins at the selection's corner, so the target is 0, 0; the other branch writes at the
        // selection's place in m_bitmap.
        QKImageBitmapCopyRect(turned, m_floating, int32_t(from_x), int32_t(from_y), 0, 0, selection.width,
                              selection.height);
        m_flags |= kQKEditFlagFloating;
    } else {
        QKImageBitmapCopyRect(turned, m_bitmap, int32_t(from_x), int32_t(from_y), selection.x, selection.y,
                              selection.width, selection.height);
        QKImageBitmapCheckTransparency(m_bitmap);
    }
    QKImageBitmapDestroy(turned);
    m_flags |= kQKEditFlagChanged;
    if (new_bitmap != nullptr) {
        if (QKundolist != nullptr) {
            QKundolist->freeAll();
            QKUndoRecord record = {};
            record.kind = kQKUndoKindPaint;
            QKundolist->add(m_image, record);
        }
        // Copied after the resize, so that the undo bitmap has the same dimensions as m_bitmap.
        QKImageBitmapCopy(m_bitmap, m_undo);
        QKRectangle r = old_rect;
        // The control keeps its centre: 100 x 40 at (20, 20) turned to 40 x 100 goes to (50, -10).
        r.x = Clamp16(int64_t(old_rect.x) + (int64_t(old_rect.width) - bw) / 2);
        r.y = Clamp16(int64_t(old_rect.y) + (int64_t(old_rect.height) - bh) / 2);
        r.width = Size16(bw), r.height = Size16(bh);
        m_position = r;
        // The qualified call runs the base setter itself, not an override; layerChangeRect is then
        // given the old rectangle.
        m_image->QKObject::setRect(r);
        m_image->layerChangeRect(old_rect, false);
    }
    redraw(WholeOf(m_bitmap));
    return true;
}

// ---------------------------------------------------------------------------------------
// Feedback: the floating pixels, then the marching marquee.

void QKEditableImageRep::drawFeedback(QKGfxContextRef context, int32_t origin_x, int32_t origin_y,
                                      const QKColor &first, const QKColor &second) {
    if (!hasFlag(kQKEditFlagSelection))
        return;
    if (m_floating != nullptr) {
        // The raster points at the floating bitmap's own pixels, so nothing is copied here.
        QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, m_floating->width, m_floating->height,
                              m_floating->stride, m_floating->pixels};
        QKGfxContextDrawPixels(context,
                               raster,
                               {float(origin_x + m_selection.x), float(origin_y + m_selection.y),
                                float(m_floating->width), float(m_floating->height)},
                               kQKGfxFilterNone);
    }
    // During a scripted drag the floating pixels show without a marquee.
    if (QKscripteddrag)
        return;
    QKGfxContextSave(context);
    // The half pixel centres the one-pixel stroke on pixels: x 10 and width 5 give a path from
    // 10.5 to 14.5. On whole coordinates each line would straddle two columns.
    QKGfxRectangle r = {float(origin_x + m_selection.x) + 0.5f, float(origin_y + m_selection.y) + 0.5f,
                        float(m_selection.width) - 1, float(m_selection.height) - 1};
    const QKColor colors[2] = {first, second};
    QKGfxContextSetStrokeWidth(context, 1);
    // The second colour is stroked first, then the first. Both phases come from QKdashphase, so
    // changing it moves the two sets of dashes together.
    for (int pass = 1; pass >= 0; pass--) {
        const QKColor &c = colors[pass];
        QKGfxContextSetStrokeRGBAColor(context, c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f, 1);
        float dashes[2] = {4, 4};
        // The second colour fills the gaps: the same dashes four pixels on.
        QKGfxContextSetStrokeDashes(context, float(QKdashphase + (pass == 1 ? 4 : 0)), dashes, 2);
        QKGfxContextBeginPath(context);
        QKGfxContextAddRectangle(context, r);
        QKGfxContextStroke(context);
    }
    QKGfxContextRestore(context);
}
