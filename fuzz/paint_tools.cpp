// The paint tools over byte-chosen steps on a small image: each step is one byte naming an
// operation, and the bytes after it its arguments (tool choices, paint settings, presses,
// moves, releases, double clicks, undos and the selection operations). After every step the
// edited bitmap has the image's size and its transparency flags are true to its pixels.
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "images/image_editable.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"

namespace {

// Case 0 of the step loop indexes this table with a byte modulo its length, 14 entries, so byte 15
// picks the bucket. Adding or reordering entries changes what saved inputs do.
const uint16_t kTools[] = {kQKImageToolBrush,     kQKImageToolBucket,    kQKImageToolCurve,
                           kQKImageToolEraser,    kQKImageToolLine,      kQKImageToolOval,
                           kQKImageToolPencil,    kQKImageToolPolygon,   kQKImageToolRectangle,
                           kQKImageToolRegularPolygon, kQKImageToolRoundRect, kQKImageToolSelect,
                           kQKImageToolSpray,     kQKImageToolBrowse};

struct Reader {
    const uint8_t *data;
    size_t size, at = 0;
    // Past the end every read gives 0, so a step cut short still runs, with zeros for its missing
    // arguments; only more() ends the loop.
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool more() const { return at < size; }
};

// An image without an editable rep has nothing to compare and passes.
void CheckBitmap(QKImage &image) {
    QKEditableImageRep *rep = image.getEditableRep();
    if (rep == nullptr)
        return;
    const QKImageBitmap *b = rep->getBitmap();
    CHECK(b != nullptr && b->pixels != nullptr);
    // An image side of 0 may have a bitmap side of 0 or 1; any other side must match exactly.
    CHECK(b->width == std::max<uint32_t>(image.getRect().width, 1) || b->width == image.getRect().width);
    CHECK(b->height == std::max<uint32_t>(image.getRect().height, 1) || b->height == image.getRect().height);
    bool transparent = false, partial = false;
    for (uint32_t y = 0; y < b->height; y++)
        for (uint32_t x = 0; x < b->width; x++) {
            uint32_t alpha = QKImageBitmapGetPixel(b, int32_t(x), int32_t(y)) >> 24;
            // Alpha 0 counts as transparent but not partial; alpha 128 counts as both.
            transparent |= alpha != 255;
            partial |= alpha != 0 && alpha != 255;
        }
    // Equality catches both errors: a flag missing after a clear pixel appears, and one left set
    // after the last is painted over.
    CHECK(b->has_transparency == transparent);
    CHECK(b->has_alpha == partial);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzEngineInitialize(__builtin_frame_address(0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in{data, size};
    QKundolist = new QKUndoList;
    QKGfxImageRef stamp = nullptr;
    {
        uint32_t words[9];
        for (uint32_t &w : words)
            w = 0xff000000u;
        words[0] = 0x80000000u;
        // Rows are 12 bytes: three pixels of four bytes each.
        QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, 3, 3, 12, words};
        QKGfxImageCreateWithRaster(raster, stamp);
    }
    QKPaintSetToolImage(QKbrushimage, stamp, 2, 2);
    QKPaintSetToolImage(QKeraserimage, stamp, 1, 1);
    QKPaintSetToolImage(QKsprayimage, stamp, 0, 0);
    QKGfxImageRelease(stamp);
    // These settings are globals that the steps change, so they are put back for each input;
    // otherwise one input's choices would carry into the next.
    QKgrid = false, QKfilled = QKcentered = QKroundends = false;
    QKlinesize = 1, QKpolysides = 4, QKslices = 16, QKmodifierstate = 0;
    {
        QKImage image;
        // Sides run from 0 to 23, so empty images are covered too.
        uint8_t w = uint8_t(in.next() % 24), h = uint8_t(in.next() % 24);
        image.QKObject::setRect(QKRectangle{int16_t(in.next() % 8), int16_t(in.next() % 8), w, h});
        QKtool = kQKImageToolPencil;
        uint16_t pressed = 0;
        // The cap of 400 steps bounds the time a long input can take.
        for (uint32_t steps = 0; in.more() && steps < 400; steps++) {
            uint8_t op = in.next();
            // Both bytes are read for every operation, even those that ignore them. They are
            // signed: 0xF0 gives -16, so points can fall outside the image.
            int16_t x = int16_t(int8_t(in.next())), y = int16_t(int8_t(in.next()));
            switch (op % 16) {
            case 0: QKtool = kTools[in.next() % (sizeof kTools / sizeof *kTools)]; break;
            case 1: QKfilled = (in.next() & 1) != 0, QKcentered = (in.next() & 1) != 0; break;
            case 2: QKlinesize = uint16_t(in.next() % 9), QKpolysides = uint16_t(3 + in.next() % 10); break;
            case 3: QKmodifierstate = uint16_t(in.next() & 7); break;
            case 4:
            case 5: image.mouseMove(x, y); break;
            case 6:
                pressed = (in.next() & 1) ? 3 : 1;
                image.mouseMove(x, y);
                image.mouseDown(pressed);
                break;
            // pressed keeps its value after a release, so a release can come twice, or with no
            // press before it, as button 1.
            case 7: image.mouseUp(pressed != 0 ? pressed : 1); break;
            case 8:
                image.mouseDoubleDown(1);
                image.mouseDoubleUp(1);
                break;
            case 9: QKundolist->undo(); break;
            case 10: image.selectAllForEditing(); break;
            case 11: image.flipSelection((in.next() & 1) != 0); break;
            // The angle argument runs from -200 (byte 0) to 565 (byte 255).
            case 12: image.rotateSelection(int32_t(in.next()) * 3 - 200); break;
            case 13: image.deleteSelection(); break;
            case 14: image.dropSelection(); break;
            case 15: {
                QKImageBitmap *patch = nullptr;
                if (QKImageBitmapCreate(uint32_t(1 + in.next() % 9), uint32_t(1 + in.next() % 9), patch)) {
                    // The fill has alpha 0x80, so the patch's flags are recomputed before it is
                    // pasted.
                    QKImageBitmapFill(patch, 0x80ff0000u | in.next());
                    QKImageBitmapCheckTransparency(patch);
                    image.pasteBitmap(patch);
                    QKImageBitmapDestroy(patch);
                }
                break;
            }
            }
            // The grid size comes from the operation byte's upper four bits: 0x32 is operation 2
            // and gives size 4.
            if (op % 16 == 2)
                QKgridsize = uint16_t(1 + (op >> 4));
            CheckBitmap(image);
        }
        // The bytes may run out in the middle of a shape, so it is finished and checked while the
        // undo list still exists.
        image.finishPendingShape();
        CheckBitmap(image);
        delete QKundolist;
        // The image is destroyed at the end of this block, after the list, and its destructor
        // finds this pointer null.
        QKundolist = nullptr;
    }
    QKImageFinalizeToolImages();
    QKtool = kQKImageToolBrowse;
    return 0;
}
