// The editable representation: the one bitmap an image's paint tools draw into, with the
// tools' state (the paint selection and its floating pixels, the undo bitmap, the rubber
// band's saved copy and the stamp mask).
//
// The bitmap holds premultiplied pixels between operations, so that the graphics layer can
// draw into it in place; lock bitmap frame hands out a straight copy, lock image frame wraps
// the pixels themselves. Coordinates: pointer points are card coordinates, the selection
// and the shape rectangle image coordinates (card minus the position's origin).
//
// image_editable.cpp holds the representation, the presses and drags of the tools and the
// shapes; image_paint_selection.cpp the select tool and the selection operations;
// image_editing.cpp the image's editing operations and the bitmap helpers they use.
#pragma once

#include "graphics/gfx/context.h"
#include "images/image_rep.h"
#include "runtime/image_bitmap.h"
#include "util/color.h"
#include "util/geometry.h"

#include <cstdint>

class QKImage;

// Representation flags.
constexpr uint32_t kQKEditFlagFloating = 0x2000;
constexpr uint32_t kQKEditFlagDragging = 0x8000;
constexpr uint32_t kQKEditFlagAction = 0x20000;
constexpr uint32_t kQKEditFlagSelection = 0x40000;
constexpr uint32_t kQKEditFlagChanged = 0x400000;

// Paint tool codes beyond those of image.h.
constexpr uint16_t kQKImageToolLine = 13;
constexpr uint16_t kQKImageToolOval = 14;
constexpr uint16_t kQKImageToolRectangle = 18;
constexpr uint16_t kQKImageToolRegularPolygon = 19;
constexpr uint16_t kQKImageToolRoundRect = 20;

// Vertices a polygon or curve keeps; the pointer adds at most one fewer.
constexpr uint32_t kQKPaintPointCapacity = 3500;
// The flood fill's first work-list size; the list grows when full.
constexpr uint32_t kQKFloodFillInitialSpans = 4096;

class QKEditableImageRep : public QKImageRep {
public:
    // A copy of the bitmap (premultiplied already); null when memory runs out.
    static QKEditableImageRep *create(QKImage *image, const QKImageBitmap *bitmap);
    ~QKEditableImageRep() override;                                                        // 0
    uint32_t getType() override { return kQKImageRepTypeEditable; }                        // 1
    uint32_t getDataType() override { return 0; }                                          // 2
    uint32_t getFrameCount() override { return 1; }                                        // 3
    bool lockBitmapFrame(uint32_t index, float density, QKImageFrame *&r_frame) override;  // 4
    void unlockBitmapFrame(uint32_t index, QKImageFrame *frame) override;                  // 5
    bool lockImageFrame(uint32_t index, float density, QKImageFrame &r_frame) override;    // 6
    void unlockImageFrame(uint32_t index, QKImageFrame &frame) override;                   // 7
    bool getGeometry(uint32_t &r_width, uint32_t &r_height) override;                      // 8

    // The mouse, from the image (card coordinates come from the image's last mouse point).
    bool mouseDown(uint16_t button);
    bool mouseMove(int16_t x, int16_t y);
    bool mouseUp(uint16_t button);
    bool doubleDown(uint16_t button);
    bool doubleUp(uint16_t button);
    // Ends a pending action (another tool chosen).
    void finishAction();
    void undo();
    void freeUndo();
    void setPosition(const QKRectangle &rect) { m_position = rect; }

    // The paint selection (image_paint_selection.cpp).
    void dropSelection();
    void selectAll();
    // The bitmap (straight) becomes the floating selection; false when it cannot be copied.
    bool paste(const QKImageBitmap *bitmap);
    void clearSelection();
    // Straight pixels, the caller's.
    bool copySelectionBitmap(QKImageBitmap *&r_bitmap);
    void flip(bool horizontal);
    // False (nothing changed) when the turned copy cannot be made.
    bool rotate(int32_t angle);
    // The floating pixels and the marquee, the image's top-left at the origin (device
    // pixels): dashes in the first colour, the gaps in the second.
    void drawFeedback(QKGfxContextRef context, int32_t origin_x, int32_t origin_y, const QKColor &first,
                      const QKColor &second);

    // Read by the image and the tests.
    QKImageBitmap *getBitmap() const { return m_bitmap; }
    QKImageBitmap *getFloating() const { return m_floating; }
    const QKRectangle &getSelection() const { return m_selection; }
    uint32_t getFlags() const { return m_flags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    bool hasUndo() const { return m_undo != nullptr; }
    // A straight copy of the painted pixels (the floating selection not composited).
    bool copyStraight(QKImageBitmap *&r_bitmap) const;
    // The floating selection composited and dropped; the bitmap taken by the caller as a
    // straight copy.
    bool finishForSaving(QKImageBitmap *&r_bitmap);

private:
    friend struct QKPaintSelection;
    QKEditableImageRep(QKImage *image, QKImageBitmap *bitmap);

    // The tools.
    void press();
    void dragStep();
    void endAction();
    void shapeStart();
    QKRectangle constrainShape(bool angle_snap);
    QKRectangle drawShape(uint16_t tool);
    QKRectangle drawLineShape();
    QKRectangle drawRegularPolygon();
    QKRectangle pencilSegment();
    QKRectangle stamp(uint16_t tool, bool line);
    QKRectangle floodFill();
    void strokeAndFillPoints();
    bool appendPoint(int16_t x, int16_t y);
    void restoreSaved(const QKRectangle &rect);
    // The selection's press, drag and lift (image_paint_selection.cpp).
    void selectionPress();
    QKRectangle selectionDrag();
    void lift(bool copy);
    void selectionRelease();

    // Draws the changed area (image coordinates) through the image.
    void redraw(const QKRectangle &rect);
    bool openContext(QKGfxContextRef &r_context);
    void closeContext(QKGfxContextRef context);
    int16_t imageX(int16_t card_x) const { return int16_t(card_x - m_position.x); }
    int16_t imageY(int16_t card_y) const { return int16_t(card_y - m_position.y); }
    uint16_t currentTool() const;
    QKPoint snapped(QKPoint p) const;

    QKImage *m_image;
    QKImageBitmap *m_bitmap;
    QKImageBitmap *m_floating = nullptr;
    QKImageBitmap *m_undo = nullptr;
    QKImageBitmap *m_saved = nullptr;
    QKGfxRaster m_mask = {};
    QKImageBitmap *m_locked_copy = nullptr;
    QKGfxImageRef m_locked_image = nullptr;
    QKRectangle m_position;
    QKRectangle m_selection = {0, 0, 0, 0};
    uint32_t m_flags = 0;
    int16_t m_current_x = 0, m_current_y = 0;
    int16_t m_previous_x = 0, m_previous_y = 0;
    uint16_t m_action_tool = 0;
    uint16_t m_action_button = 0;
};

// Engine-wide paint state.
extern QKImage *QKpaintedimage;   // last pressed with a paint tool
extern QKImage *QKselectionimage; // the one whose selection is shown
extern bool QKpainterase;         // the action began with button 3
extern uint32_t QKpaintrememberedtool;

// Frees the polygon and curve point list (engine close).
void QKPaintFreePoints();
// Forgets an image that goes away (its destructor).
void QKPaintForgetImage(QKImage *image);

// The tool images (image_editing.cpp): the shapes brush, eraser and spray stamp. Each holds
// one reference; none when missing.
struct QKPaintToolImage {
    QKGfxImageRef image;
    int16_t hot_x, hot_y;
};
extern QKPaintToolImage QKbrushimage, QKeraserimage, QKsprayimage;
// Replaces one (the image is retained; none empties it).
void QKPaintSetToolImage(QKPaintToolImage &slot, QKGfxImageRef image, int16_t hot_x, int16_t hot_y);

// Bitmap helpers of the editing operations (image_editing.cpp).
//
// Quarter turns exactly, the rest by inverse mapping in 8.8 fixed point, nearest or
// bilinear; a new bitmap, the caller's. False when the result's size overflows or memory
// runs out.
bool QKImageBitmapRotate(const QKImageBitmap *bitmap, int32_t angle, bool smooth, uint32_t background,
                         QKImageBitmap *&r_bitmap);
void QKImageBitmapSetAlpha(QKImageBitmap *bitmap, uint8_t alpha);
bool QKImageBitmapEncodePNGData(const QKImageBitmap *bitmap, QKDataRef &r_data);
// The display's colour transform applied in place; false without a display or when it fails.
bool QKImageBitmapApplyColorTransform(QKImageBitmap *bitmap, struct QKColorTransformRecord *transform);
// Columns (horizontal) or rows reversed over the rectangle, clipped to the bitmap.
void QKImageBitmapFlipRect(QKImageBitmap *bitmap, const QKRectangle &rect, bool horizontal);
// Source-over of premultiplied pixels at (x, y).
void QKImageBitmapCompositeOver(QKImageBitmap *destination, const QKImageBitmap *source, int32_t x, int32_t y);

// The 4-connected region of pixels equal to the one at (x, y) set to 255 in the mask (of the
// bitmap's size, zero on entry). False when the work list could not grow; the mask is then
// partly set and the caller paints nothing.
bool QKPaintFloodFillMask(const QKImageBitmap *bitmap, uint32_t x, uint32_t y, QKGfxRaster &x_mask);

// The stamp points of a brush or eraser stroke: a Bresenham walk from the leftmost end, one
// point per step along the longer axis, both ends included.
template <typename Visit> void QKPaintStampWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit) {
    if (x2 < x1 || (x2 == x1 && y2 < y1)) {
        int32_t tx = x1, ty = y1;
        x1 = x2, y1 = y2, x2 = tx, y2 = ty;
    }
    int32_t dx = x2 - x1, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    int32_t sy = y2 > y1 ? 1 : -1;
    bool steep = dy > dx;
    int32_t longer = steep ? dy : dx, shorter = steep ? dx : dy;
    int32_t error = 2 * shorter - longer;
    int32_t x = x1, y = y1;
    for (int32_t i = 0; i <= longer; i++) {
        visit(x, y);
        if (error > 0) {
            if (steep)
                x++;
            else
                y += sy;
            error += 2 * (shorter - longer);
        } else {
            error += 2 * shorter;
        }
        if (steep)
            y += sy;
        else
            x++;
    }
}
