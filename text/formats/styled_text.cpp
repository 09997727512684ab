// The styled-text holder (see styled_text.h).
#include "text/formats/styled_text.h"

#include "formats/stream_primitives.h"
#include "objects/object_visitor.h"
#include "stacks/record_children.h"
#include "text/field/field.h"
#include "text/model/paragraph.h"

#include <new>

namespace {

// Relies on remove to move x_ring on to another paragraph, or to null with the last one; that is
// what ends the loop. Unlinking comes before the delete, so the ring never points at freed memory.
void DeleteRing(QKParagraph *&x_ring) {
    while (x_ring != nullptr) {
        QKParagraph *p = x_ring;
        p->remove(x_ring);
        delete p;
    }
}

} // namespace

QKStyledText::QKStyledText() = default;

QKStyledText::~QKStyledText() {
    DeleteRing(m_paragraphs);
}

bool QKStyledText::visit(uint32_t style, uint32_t, QKObjectVisitor &visitor) {
    if (style == 1 && !visitor.onStyledText(this))
        return false;
    if (QKParagraph *p = m_paragraphs) {
        do {
            if (!p->visit(&visitor, style == 1 ? kQKVisitParagraphFirst : kQKVisitParagraphLast))
                return false;
            p = p->nextParagraph();
        } while (p != m_paragraphs);
    }
    return style == 1 || visitor.onStyledText(this);
}

uint32_t QKStyledText::save(QKFileHandle *stream, uint32_t part, bool) {
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagStyledText, stream);
    if (QKParagraph *p = m_paragraphs) {
        do {
            // After a failure the loop still walks round the ring but writes nothing more, so the
            // first failing status is the one returned.
            if (status == kQKStreamOk)
                status = p->save(stream, part);
            p = p->nextParagraph();
        } while (p != m_paragraphs);
    }
    return status;
}

uint32_t QKStyledText::load(QKFileHandle *stream, uint32_t version) {
    // The old paragraphs go before anything is read, so a failed load leaves the holder empty
    // instead of with its former text.
    DeleteRing(m_paragraphs);
    // The paragraphs get an owner only when the holder's parent is a field; elsewhere field is
    // null.
    QKObject *owner = getParent();
    QKField *field = owner != nullptr && owner->getType() == kQKObjectTypeField ? static_cast<QKField *>(owner)
                                                                                 : nullptr;
    QKParagraph *ring = nullptr;
    uint32_t status = QKParagraph::loadRing(stream, version, field, ring);
    // A failed holder keeps nothing of what it read.
    if (status != kQKStreamOk)
        DeleteRing(ring);
    m_paragraphs = ring;
    return status;
}

void QKStyledText::setParagraphs(QKParagraph *paragraphs) {
    // Without this test, setting the ring already held would delete it and then keep the dead
    // pointer.
    if (paragraphs == m_paragraphs)
        return;
    DeleteRing(m_paragraphs);
    m_paragraphs = paragraphs;
}

QKParagraph *QKStyledText::takeParagraphs(QKField *field) {
    QKParagraph *ring = m_paragraphs;
    // Cleared first, so the destructor cannot delete a ring that now belongs to the caller.
    m_paragraphs = nullptr;
    if (QKParagraph *p = ring) {
        do {
            p->setOwner(field);
            p = p->nextParagraph();
        } while (p != ring);
    }
    return ring;
}
