// The image's editing operations (see image.h and image_editable.h): conversion to the
// editable representation and back, the selection operations scripts and menus apply,
// crop, the tool images, and the bitmap helpers they use (rotation, alpha, PNG, flips).
//
// Cut stores before it clears: when the clipboard refuses the data, the pixels stay.
#include "images/image.h"

#include "foundation/foundation.h"
#include "images/formats/image_export.h"
#include "images/image_bitmap.h"
#include "images/image_editable.h"
#include "objects/pattern_list.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_rules.h"
#include "runtime/transfer_data.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

// Turns an image into editable pixels and back, and carries the selection, crop, tool image and
// pattern operations built on that. Operations that change the selection go through
// convertToEditable first and do nothing when it refuses; copying, dropping and finishing a shape
// work with whatever representation is there. endEditing takes the opposite path: the pending
// action is finished, the floating selection merged, and a straight copy installed in the image.
// The bitmap helpers work on 32-bit pixels with alpha in the top byte. The three tool image slots
// are shared by all images, filled by QKImageInitToolImages and emptied by
// QKImageFinalizeToolImages.
QKPaintToolImage QKbrushimage = {nullptr, 0, 0};
QKPaintToolImage QKeraserimage = {nullptr, 0, 0};
QKPaintToolImage QKsprayimage = {nullptr, 0, 0};

namespace {

// The stride counts bytes, so the row is found through a byte pointer, and the product is formed
// in size_t rather than 32 bits. The result is writable even for a const bitmap; callers that only
// read must keep it const themselves.
uint32_t *Row(const QKImageBitmap *bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + size_t(y) * bitmap->stride);
}

// The type check is what makes the static cast valid. A null result covers both a missing
// representation and one of another kind.
QKEditableImageRep *Editable(QKImageRep *rep) {
    return rep != nullptr && rep->getType() == kQKImageRepTypeEditable ? static_cast<QKEditableImageRep *>(rep)
                                                                        : nullptr;
}

// Divides by 255 with rounding and no division, for sums up to 255 * 255. For 200 * 100 = 20000, t
// is 20128, t >> 8 is 78, and 20206 >> 8 gives 78, the rounded value of 78.43.
uint32_t Blend8(uint32_t sum) {
    uint32_t t = sum + 0x80;
    return (t + (t >> 8)) >> 8;
}

} // namespace

void QKPaintSetToolImage(QKPaintToolImage &slot, QKGfxImageRef image, int16_t hot_x, int16_t hot_y) {
    // Retain comes before release: when the slot already holds this image, releasing first could
    // drop its last reference.
    QKGfxImageRetain(image);
    QKGfxImageRelease(slot.image);
    slot = {image, hot_x, hot_y};
}

// Both globals are plain pointers without a reference, so an image that is destroyed or leaves
// editing must be taken out of them here.
void QKPaintForgetImage(QKImage *image) {
    if (QKpaintedimage == image)
        QKpaintedimage = nullptr;
    if (QKselectionimage == image)
        QKselectionimage = nullptr;
}

// ---------------------------------------------------------------------------------------
// Bitmap helpers.

void QKImageBitmapSetAlpha(QKImageBitmap *bitmap, uint8_t alpha) {
    // Only the top byte is replaced. The colour channels are not scaled by the new alpha, so the
    // result is meaningful for straight pixels, not premultiplied ones.
    for (uint32_t y = 0; y < bitmap->height; y++) {
        uint32_t *row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; x++)
            row[x] = (row[x] & 0x00ffffffu) | (uint32_t(alpha) << 24);
    }
    // The flags follow from the single alpha value: 255 sets neither, 0 sets only
    // has_transparency, and anything between, such as 128, sets both.
    bitmap->has_transparency = alpha != 255;
    bitmap->has_alpha = alpha != 0 && alpha != 255;
}

bool QKImageBitmapEncodePNGData(const QKImageBitmap *bitmap, QKDataRef &r_data) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    if (stream == nullptr)
        return false;
    uint32_t written = 0;
    // The data object is made from the stream's own buffer, so this has to happen before the
    // stream is closed. A failed export skips it and leaves r_data untouched.
    bool ok = QKImageExport(bitmap, kQKImageExportPNG, false, nullptr, stream, written) &&
              QKDataCreateWithBytes(stream->getNative(), uint32_t(stream->getSize()), r_data);
    QKSystemCloseFile(stream);
    return ok;
}

bool QKImageBitmapApplyColorTransform(QKImageBitmap *bitmap, QKColorTransformRef transform) {
    return bitmap != nullptr && QKdisplay != nullptr && QKdisplay->transformImageColors(transform, bitmap);
}

void QKImageBitmapFlipRect(QKImageBitmap *bitmap, const QKRectangle &rect, bool horizontal) {
    // The bitmap's size is capped at the 16-bit range of a rectangle before clipping, since a
    // plain cast would wrap a width of 65536 to 0.
    QKRectangle r = QKRectangleIntersect(
        rect, QKRectangle{0, 0, uint16_t(std::min<uint32_t>(bitmap->width, UINT16_MAX)),
                          uint16_t(std::min<uint32_t>(bitmap->height, UINT16_MAX))});
    if (QKRectangleIsEmpty(r))
        return;
    if (horizontal) {
        for (int32_t y = r.y; y < r.y + r.height; y++)
            std::reverse(Row(bitmap, uint32_t(y)) + r.x, Row(bitmap, uint32_t(y)) + r.x + r.width);
        return;
    }
    // Rows are swapped in pairs from the outside in. With five rows, 0 and 4 then 1 and 3 change
    // places, and the middle one stays.
    for (int32_t top = r.y, bottom = r.y + r.height - 1; top < bottom; top++, bottom--)
        std::swap_ranges(Row(bitmap, uint32_t(top)) + r.x, Row(bitmap, uint32_t(top)) + r.x + r.width,
                         Row(bitmap, uint32_t(bottom)) + r.x);
}

void QKImageBitmapCompositeOver(QKImageBitmap *destination, const QKImageBitmap *source, int32_t x, int32_t y) {
    // Clips to the overlap in 64 bits so that position plus size cannot overflow. With x = -3 the
    // loop starts at destination column 0 and reads source column 3; without an overlap the loops
    // do not run.
    int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
    int64_t x1 = std::min<int64_t>(destination->width, int64_t(x) + source->width);
    int64_t y1 = std::min<int64_t>(destination->height, int64_t(y) + source->height);
    for (int64_t dy = y0; dy < y1; dy++) {
        uint32_t *d = Row(destination, uint32_t(dy));
        const uint32_t *s = Row(source, uint32_t(dy - y));
        for (int64_t dx = x0; dx < x1; dx++) {
            uint32_t sp = s[dx - x], keep = 255 - (sp >> 24), dp = d[dx];
            uint32_t out = 0;
            // Alpha is treated like the colour channels, as premultiplied source-over allows.
            // Source 0x80808080 over opaque white keeps 127 of 255, so each channel becomes 128 +
            // 127 = 255. The cap stops a channel from carrying into its neighbour.
            for (uint32_t shift = 0; shift < 32; shift += 8)
                out |= std::min<uint32_t>(((sp >> shift) & 0xff) + Blend8(((dp >> shift) & 0xff) * keep), 255) << shift;
            d[dx] = out;
        }
    }
    QKImageBitmapCheckTransparency(destination);
}

namespace {

// Exact quarter turns: 1 by 90 degrees, 2 by 180, 3 by 270.
bool QuarterTurn(const QKImageBitmap *bitmap, uint32_t quarters, QKImageBitmap *&r_bitmap) {
    uint32_t w = bitmap->width, h = bitmap->height;
    bool swap = (quarters & 1) != 0;
    if (!QKImageBitmapCreate(swap ? h : w, swap ? w : h, r_bitmap))
        return false;
    for (uint32_t y = 0; y < h; y++) {
        const uint32_t *row = Row(bitmap, y);
        for (uint32_t x = 0; x < w; x++) {
            // Turns run counterclockwise. For a 3 by 2 bitmap and one quarter, the top right pixel
            // (2, 0) lands at (0, 0) and the top left one at (0, 2). Each target pixel is written
            // exactly once, so the new bitmap needs no clearing.
            uint32_t nx, ny;
            if (quarters == 1)
                nx = y, ny = w - 1 - x;
            else if (quarters == 2)
                nx = w - 1 - x, ny = h - 1 - y;
            else
                nx = h - 1 - y, ny = x;
            Row(r_bitmap, ny)[nx] = row[x];
        }
    }
    r_bitmap->has_transparency = bitmap->has_transparency;
    r_bitmap->has_alpha = bitmap->has_alpha;
    return true;
}

} // namespace

bool QKImageBitmapRotate(const QKImageBitmap *bitmap, int32_t angle, bool smooth, uint32_t background,
                         QKImageBitmap *&r_bitmap) {
    // The remainder keeps the sign of the angle, so -30 first stays -30 and then becomes 330.
    angle %= 360;
    if (angle < 0)
        angle += 360;
    // Takes the nearest quarter turn exactly and leaves a small rest for resampling: 100 becomes
    // one quarter plus 10, and 60 one quarter minus 30. Angles above 315 count as no quarter and
    // keep their value, which sine and cosine handle equally well.
    uint32_t quarters = angle > 45 && angle <= 135 ? 1 : angle > 135 && angle <= 225 ? 2 : angle > 225 && angle <= 315 ? 3 : 0;
    angle -= int32_t(quarters) * 90;
    QKImageBitmap *turned = nullptr;
    // Even without a quarter turn a copy is made, so the result is a separate bitmap the caller
    // can destroy independently of the source.
    if (quarters != 0 ? !QuarterTurn(bitmap, quarters, turned) : !QKImageBitmapCopy(bitmap, turned))
        return false;
    if (angle == 0) {
        r_bitmap = turned;
        return true;
    }
    double radians = angle * std::numbers::pi / 180.0;
    double sn = std::sin(radians), cs = std::cos(radians);
    int32_t width = int32_t(turned->width), height = int32_t(turned->height);
    // The size is the bounding box of the turned picture: 100 by 50 at 30 degrees gives 86.6 + 25,
    // rounded up to 112, by 50 + 43.3, rounded up to 94.
    uint32_t W = uint16_t(uint32_t(std::ceil(width * std::fabs(cs) + height * std::fabs(sn))));
    uint32_t H = uint16_t(uint32_t(std::ceil(width * std::fabs(sn) + height * std::fabs(cs))));
    QKImageBitmap *out = nullptr;
    if (W == 0 || H == 0 || !QKImageBitmapCreate(W, H, out)) {
        QKImageBitmapDestroy(turned);
        return false;
    }
    // Inverse mapping in 8.8 fixed point, 64-bit so that large sizes cannot overflow.
    int64_t s = int64_t(sn * 256), c = int64_t(cs * 256);
    // The start is chosen so that the output's centre (W / 2, H / 2) maps to the source's centre;
    // width * 128 is half the width in 8.8. One step right adds (c, s) to the source position, one
    // step down adds (-s, c).
    int64_t x0 = s * (H / 2) + int64_t(width) * 128 - c * (W / 2);
    int64_t y0 = int64_t(height) * 128 - s * (W / 2) - c * (H / 2);
    auto source = [&](int64_t sx, int64_t sy) -> uint32_t {
        if (sx < 0 || sy < 0 || sx >= width || sy >= height)
            return background;
        return Row(turned, uint32_t(sy))[sx];
    };
    for (uint32_t oy = 0; oy < H; oy++) {
        uint32_t *row = Row(out, oy);
        int64_t x = x0, y = y0;
        for (uint32_t ox = 0; ox < W; ox++, x += c, y += s) {
            // The shift rounds towards minus infinity, so a position just left of the picture
            // gives -1 and not 0, and the fraction taken with & 0xff stays correct for negative
            // positions.
            int64_t ix = x >> 8, iy = y >> 8;
            if (!smooth) {
                row[ox] = source(ix, iy);
                continue;
            }
            // A position one pixel outside still has neighbours inside, so it is blended with the
            // background and the edge comes out soft. Further out all four samples would be
            // background, and the blend is skipped.
            if (ix < -1 || iy < -1 || ix > width || iy > height) {
                row[ox] = background;
                continue;
            }
            uint32_t fx = uint32_t(x & 0xff), fy = uint32_t(y & 0xff);
            uint32_t p00 = source(ix, iy), p10 = source(ix + 1, iy), p01 = source(ix, iy + 1),
                     p11 = source(ix + 1, iy + 1);
            uint32_t pixel = 0;
            // The weights 255 - fx and fx add up to 255, which matches the division in Blend8.
            // Channels are mixed independently, so the background must be in the same pixel format
            // as the bitmap.
            for (uint32_t shift = 0; shift < 32; shift += 8) {
                uint32_t top = Blend8(((p00 >> shift) & 0xff) * (255 - fx) + ((p10 >> shift) & 0xff) * fx);
                uint32_t bottom = Blend8(((p01 >> shift) & 0xff) * (255 - fx) + ((p11 >> shift) & 0xff) * fx);
                pixel |= Blend8(top * (255 - fy) + bottom * fy) << shift;
            }
            row[ox] = pixel;
        }
        x0 -= s;
        y0 += c;
    }
    // Set without looking at the pixels: corners and blended edges may be transparent, depending
    // on the background.
    out->has_transparency = out->has_alpha = true;
    QKImageBitmapDestroy(turned);
    r_bitmap = out;
    return true;
}

// ---------------------------------------------------------------------------------------
// Editing the image.

bool QKImage::isEditing() const {
    return Editable(m_rep) != nullptr;
}

QKEditableImageRep *QKImage::getEditableRep() const {
    return Editable(m_rep);
}

bool QKImage::convertToEditable() {
    // The file name is tested first, so an image that has one is refused even if its
    // representation is already editable.
    if (hasFileName())
        return false;
    if (isEditing())
        return true;
    QKImageBitmap *bitmap = nullptr;
    bool locked = false;
    if (m_rep != nullptr) {
        locked = lockBitmap(bitmap, true);
        if (!locked)
            return false;
    } else {
        // Without a representation, editing starts on a transparent bitmap of the object's size,
        // at least 1 by 1 for an empty rectangle.
        if (!QKImageBitmapCreate(std::max<uint32_t>(getRect().width, 1), std::max<uint32_t>(getRect().height, 1), bitmap))
            return false;
        QKImageBitmapClear(bitmap);
    }
    QKEditableImageRep *rep = QKEditableImageRep::create(this, bitmap);
    // The new representation has its own copy by now, so the source goes back whether or not
    // creation worked, a locked bitmap by unlocking and a created one by destroying.
    if (locked)
        unlockBitmap(bitmap);
    else
        QKImageBitmapDestroy(bitmap);
    if (rep == nullptr)
        return false;
    // Our own reference keeps the representation alive while setRep exchanges it, and is given up
    // afterwards.
    rep->retain();
    setRep(rep);
    rep->release();
    // The editable pixels start upright, whatever angle or transform the image had before.
    m_angle = 0;
    m_has_transform = false;
    return true;
}

void QKImage::endEditing() {
    QKEditableImageRep *rep = Editable(m_rep);
    if (getOpenCount() == 0 || rep == nullptr)
        return;
    // The pending action must end before the pixels are taken, so that the installed bitmap
    // includes what it draws. The rep pointer is not used after installEditedBitmap, which may
    // replace the representation.
    rep->finishAction();
    QKImageBitmap *bitmap = nullptr;
    if (rep->finishForSaving(bitmap)) {
        installEditedBitmap(bitmap);
        QKImageBitmapDestroy(bitmap);
    }
    QKPaintForgetImage(this);
    setState(false, kQKImageStateCropping);
    setFlag(false, kQKImageFlagLegacyPalette);
}

// The order matters: copyStraight leaves floating pixels out, so they must be merged into the
// bitmap by dropping the selection first.
bool QKEditableImageRep::finishForSaving(QKImageBitmap *&r_bitmap) {
    dropSelection();
    return copyStraight(r_bitmap);
}

void QKImage::selectAllForEditing() {
    if (!convertToEditable())
        return;
    Editable(m_rep)->selectAll();
}

void QKImage::deleteSelection() {
    if (!convertToEditable())
        return;
    Editable(m_rep)->clearSelection();
}

bool QKImage::copySelection() {
    QKDataRef data = nullptr;
    bool ok;
    // An editable image supplies only its selection, encoded as PNG; any other supplies the whole
    // picture as compressed data.
    if (QKEditableImageRep *rep = Editable(m_rep)) {
        QKImageBitmap *bitmap = nullptr;
        ok = rep->copySelectionBitmap(bitmap) && QKImageBitmapEncodePNGData(bitmap, data);
        QKImageBitmapDestroy(bitmap);
    } else {
        ok = copyAsCompressedData(data);
    }
    if (!ok)
        return false;
    bool stored = QKclipboarddata != nullptr && QKclipboarddata->beginStore();
    if (stored) {
        stored = QKclipboarddata->store(kQKTransferTypeImage, data);
        // endStore stands on the left of && so that it runs even when store failed; every
        // successful beginStore gets its matching end.
        stored = QKclipboarddata->endStore() && stored;
    }
    QKValueRelease(data);
    return stored;
}

bool QKImage::cutSelection() {
    if (!copySelection())
        return false;
    deleteSelection();
    return true;
}

bool QKImage::pasteSelection(QKImage *source) {
    // Conversion comes before the lock because the source may be this very image, whose
    // representation would otherwise be replaced while its bitmap is locked.
    if (source == nullptr || !convertToEditable())
        return false;
    QKImageBitmap *bitmap = nullptr;
    if (!source->lockBitmap(bitmap, false))
        return false;
    bool ok = Editable(m_rep)->paste(bitmap);
    source->unlockBitmap(bitmap);
    return ok;
}

bool QKImage::pasteBitmap(const QKImageBitmap *bitmap) {
    return convertToEditable() && Editable(m_rep)->paste(bitmap);
}

void QKImage::flipSelection(bool horizontal) {
    if (convertToEditable())
        Editable(m_rep)->flip(horizontal);
}

void QKImage::rotateSelection(int32_t angle) {
    if (convertToEditable())
        Editable(m_rep)->rotate(angle);
}

// Does not convert, unlike the operations above: only an editable representation has a paint
// selection, so for any other there is nothing to drop.
void QKImage::dropSelection() {
    if (QKEditableImageRep *rep = Editable(m_rep))
        rep->dropSelection();
}

void QKImage::finishPendingShape() {
    if (QKEditableImageRep *rep = Editable(m_rep))
        rep->finishAction();
}

void QKImage::crop(const QKRectangle &rect_in) {
    QKRectangle rect = rect_in;
    rect.width = std::max<uint16_t>(rect.width, 1), rect.height = std::max<uint16_t>(rect.height, 1);
    QKRectangle old = getRect();
    // With no pixels to cut, or with vector content, only the size changes; the object keeps its
    // old position.
    if (m_rep == nullptr || m_rep->getType() == kQKImageRepTypeVector) {
        QKRectangle r = old;
        r.width = rect.width, r.height = rect.height;
        QKObject::setRect(r);
        return;
    }
    // Offsets in 32 bits: rectangles far apart cannot wrap.
    int32_t sx = std::max<int32_t>(0, int32_t(rect.x) - old.x), sy = std::max<int32_t>(0, int32_t(rect.y) - old.y);
    int32_t dx = std::max<int32_t>(0, int32_t(old.x) - rect.x), dy = std::max<int32_t>(0, int32_t(old.y) - rect.y);
    QKImageBitmap *bitmap = nullptr;
    if (!lockBitmap(bitmap, false, false))
        return;
    QKImageBitmap *cropped = nullptr;
    if (!QKImageBitmapCreate(rect.width, rect.height, cropped)) {
        unlockBitmap(bitmap);
        return;
    }
    // What lies beyond the old picture is transparent.
    QKImageBitmapClear(cropped);
    QKImageBitmapCopyRect(bitmap, cropped, sx, sy, dx, dy, rect.width, rect.height);
    unlockBitmap(bitmap);
    QKImageBitmapCheckTransparency(cropped);
    // The new size is set at the old origin before the bitmap goes in; the object moves to the
    // crop's own origin only after setBitmap has succeeded.
    QKObject::setRect(QKRectangle{old.x, old.y, rect.width, rect.height});
    bool ok = setBitmap(cropped, 1.0f, false);
    QKImageBitmapDestroy(cropped);
    if (!ok)
        return;
    QKObject::setRect(rect);
    layerChangeRect(old, false);
}

bool QKImage::useAsToolImage(uint32_t property) {
    // 275 picks the brush and 280 the eraser; any other property falls to the spray, so callers
    // must pass only tool properties.
    QKPaintToolImage &slot = property == 275 ? QKbrushimage : property == 280 ? QKeraserimage : QKsprayimage;
    QKGfxImageRef image = nullptr;
    if (m_rep != nullptr && m_rep->getType() != kQKImageRepTypeVector) {
        openRep();
        QKImageFrame frame;
        if (m_rep->lockImageFrame(0, 1.0f, frame)) {
            // The graphics layer's copy: an editable image's frame wraps pixels that change.
            QKGfxRaster raster;
            if (QKGfxImageGetRaster(frame.image, raster))
                QKGfxImageCreateWithRaster(raster, image);
            m_rep->unlockImageFrame(0, frame);
        }
        closeRep();
    }
    // The slot is replaced even when no image could be made, so a failure empties it. It takes its
    // own reference, and the local one is released next; the later test only compares the pointer.
    QKPaintSetToolImage(slot, image, getHotX(), getHotY());
    QKGfxImageRelease(image);
    if (image == nullptr)
        return false;
    // The tool's cursor follows its image.
    uint32_t cursor_slot = property == 275 ? 2 : property == 280 ? 4 : 3;
    if (QKdisplay != nullptr) {
        QKCursorRef cursor = createCursor();
        // The old cursor is freed only once a new one exists, so a failure leaves the tool with
        // the cursor it had.
        if (cursor != nullptr) {
            QKdisplay->freeCursor(QKcursors[cursor_slot]);
            QKcursors[cursor_slot] = cursor;
        }
    }
    return true;
}

namespace {

struct ToolImageSearch {
    uint32_t id;
    QKImage *found;
};

// Visited once per stack. Stacks that are not main stacks are passed over, and returning false
// after a hit ends the search. The type is checked before the cast because the lookup returns a
// plain object.
bool FindInMainStack(QKStack *stack, void *argument) {
    auto *search = static_cast<ToolImageSearch *>(argument);
    if (QKdispatcher == nullptr || !QKdispatcher->isMainStack(stack))
        return true;
    QKObject *object = stack->resolveImageById(search->id);
    if (object != nullptr && object->getType() == kQKObjectTypeImage) {
        search->found = static_cast<QKImage *>(object);
        return false;
    }
    return true;
}

} // namespace

void QKImageInitToolImages() {
    static const struct {
        uint32_t id, property;
    } kTools[] = {{108, 275}, {102, 280}, {134, 293}};
    QKImage *fallback = static_cast<QKImage *>(QKtemplates[11 - kQKTemplateKindFirst]);
    for (const auto &tool : kTools) {
        ToolImageSearch search = {tool.id, nullptr};
        if (QKdispatcher != nullptr)
            QKdispatcher->forEachStack(FindInMainStack, &search);
        // An image found by id wins over the image template. When neither exists, the tool's slot
        // is left as it is.
        QKImage *image = search.found != nullptr ? search.found : fallback;
        if (image != nullptr)
            image->useAsToolImage(tool.property);
    }
}

void QKImageFinalizeToolImages() {
    QKPaintFreePoints();
    QKPaintSetToolImage(QKbrushimage, nullptr, 0, 0);
    QKPaintSetToolImage(QKeraserimage, nullptr, 0, 0);
    QKPaintSetToolImage(QKsprayimage, nullptr, 0, 0);
}

bool QKImage::createPattern(QKPattern *&r_pattern) {
    r_pattern = nullptr;
    uint32_t filter = uint32_t(QKImageFilterForQuality(m_resize_quality));
    openRep();
    bool ok;
    if (m_rep != nullptr) {
        // The transform is brought up to date before it is read; an image without one passes the
        // identity, so the pattern gets valid values either way.
        recomputeTransform();
        QKGfxAffineTransform t = m_has_transform ? m_transform : QKGfxAffineTransform{1, 0, 0, 1, 0, 0};
        ok = QKPattern::createWithRep(m_rep, QKPatternTransform{t.a, t.b, t.c, t.d, t.tx, t.ty}, filter, r_pattern);
    } else {
        // An image without a representation gives a fully transparent pattern of its own size, at
        // least 1 by 1. The temporary bitmap is destroyed here whether or not the pattern was
        // made.
        QKImageBitmap *cleared = nullptr;
        ok = QKImageBitmapCreate(std::max<uint32_t>(getRect().width, 1), std::max<uint32_t>(getRect().height, 1),
                                 cleared);
        if (ok) {
            QKImageBitmapClear(cleared);
            ok = QKPattern::create(*cleared, 1.0f, filter, r_pattern);
            QKImageBitmapDestroy(cleared);
        }
    }
    closeRep();
    return ok;
}
