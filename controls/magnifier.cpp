// The magnifier control (see magnifier.h): the view itself is the image's
// (images/image_magnify.cpp).
#include "controls/magnifier.h"

#include "formats/stream_primitives.h"
#include "images/image.h"
#include "stacks/record_children.h"
#include "stacks/stack.h"

#include <new>

// Hands pointer events and drawing to the global QKmagnifiedimage, and keeps the global
// QKmagnifier pointing at the magnifier that opened last. The mouse handlers and draw look the
// image up anew on each call, so it can appear or go away between events. open registers the
// control; close and the destructor clear the pointer only while it still holds this object, so
// another magnifier opened later stays registered.
QKMagnifier::~QKMagnifier() {
    if (QKmagnifier == this)
        QKmagnifier = nullptr;
}

uint32_t QKMagnifier::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagMagnifier, stream);
    return status == kQKStreamOk ? QKObject::save(stream, part, force_extended) : status;
}

uint32_t QKMagnifier::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return saveDefaultExtendedData(stream, part);
}

// Reads no tag byte, although save writes one: the stream must already stand just past it.
uint32_t QKMagnifier::load(QKFileHandle *stream, uint32_t version) {
    return QKObject::load(stream, version);
}

uint32_t QKMagnifier::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    return loadDefaultExtendedData(stream, version, length);
}

void QKMagnifier::open() {
    QKControl::open();
    QKmagnifier = this;
    m_cursor_taken = false;
}

void QKMagnifier::close() {
    QKControl::close();
    if (QKmagnifiedimage != nullptr)
        QKmagnifiedimage->closeMagnifiedView(false);
    if (QKmagnifier == this)
        QKmagnifier = nullptr;
}

bool QKMagnifier::mouseMove(int16_t x, int16_t y) {
    QKImage *image = QKmagnifiedimage;
    if (image == nullptr)
        return false;
    if (!m_cursor_taken) {
        // The pointer came in: the palette shows the cursor of the tool painting the image.
        if (QKStack *stack = getStack())
            stack->resetCursor(true);
        // Set even when no stack was found. A move without an image returns earlier and leaves the
        // flag alone, so the first move after an image appears still resets the cursor.
        m_cursor_taken = true;
    }
    return image->magnifyMouseMove(x, y);
}

bool QKMagnifier::mouseDown(uint16_t button) {
    return QKmagnifiedimage != nullptr && QKmagnifiedimage->magnifyMouseDown(button);
}

bool QKMagnifier::mouseUp(uint16_t button) {
    return QKmagnifiedimage != nullptr && QKmagnifiedimage->magnifyMouseUp(button);
}

bool QKMagnifier::mouseDoubleDown(uint16_t button) {
    return QKmagnifiedimage != nullptr && QKmagnifiedimage->magnifyDoubleDown(button);
}

bool QKMagnifier::mouseDoubleUp(uint16_t button) {
    return QKmagnifiedimage != nullptr && QKmagnifiedimage->magnifyDoubleUp(button);
}

void QKMagnifier::draw(QKDrawingContext &context, const QKRectangle &dirty) {
    if (QKmagnifiedimage != nullptr)
        QKmagnifiedimage->drawMagnified(context, dirty);
}

QKControl *QKMagnifier::clone(bool attach, int16_t x, int16_t y) {
    QKMagnifier *copy = new (std::nothrow) QKMagnifier(*this);
    // x and y are not a position here: x is passed on as an unsigned 16-bit value (-1 becomes
    // 65535) and y only as zero or not zero.
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}
