// The styled-text holder: an object that owns a detached ring of paragraphs, so that styled
// text can travel where objects travel (the clipboard, drag and drop, object pickles).
//
// In a stack file or a pickle (big-endian):
//
//   u8 25                 the holder's tag
//   paragraph records     tag 12, or 26 with attributes (text/model/paragraph.h), in order
//
// The reader takes paragraph records while the next byte opens one and moves back over the
// byte that does not, so that the caller reads it again.
#pragma once

#include "objects/object.h"
#include "runtime/transfer_data.h"

#include <cstdint>

class QKField;
class QKParagraph;

// Installs the transfer data's conversions through styles (text/field/field_transfer.cpp),
// which run over the template field; engine open calls it.
void QKFieldInstallTransferConversions();

class QKStyledText : public QKObject {
public:
    QKStyledText();
    QKStyledText(const QKStyledText &) = delete;
    QKStyledText &operator=(const QKStyledText &) = delete;
    // Deletes every paragraph held.
    ~QKStyledText() override;

    // The holder before its paragraphs when style is 1, after them otherwise; false as soon
    // as the visitor stops.
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    // The tag and every paragraph at the version being written.
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    // The tag was read. The first failing paragraph's status; then the holder keeps none.
    uint32_t load(QKFileHandle *stream, uint32_t version) override;

    // Takes the ring (the paragraphs held before are deleted).
    void setParagraphs(QKParagraph *paragraphs);
    // Still the holder's.
    QKParagraph *getParagraphs() const { return m_paragraphs; }
    // Hands the ring over, each paragraph now owned by the field; the holder is left empty.
    QKParagraph *takeParagraphs(QKField *field);

private:
    QKParagraph *m_paragraphs = nullptr;
};
