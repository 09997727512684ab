// Styled text leaving a field: the selection as a pickled styled-text holder for the
// clipboard (copy and cut, transfer type 3 "styles") and for drags, and the way back in
// (the paragraphs of such a pickle, the selection of what a paste or a drop put in).
#include "text/field/field.h"

#include "runtime/screen_lock.h"
#include "runtime/transfer_data.h"
#include "objects/undo_list.h"
#include "stacks/object_pickle.h"
#include "stacks/stack.h"
#include "text/formats/styled_text.h"
#include "text/model/paragraph.h"

#include <new>

namespace {

bool IsHilited(const QKParagraph *p) {
    return (p->getStateMarks() & (kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd)) ==
           (kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd);
}

void DeleteRing(QKParagraph *&x_ring) {
    while (x_ring != nullptr) {
        QKParagraph *p = x_ring;
        p->remove(x_ring);
        delete p;
    }
}

// The selection as styles on the clipboard; false when nothing was stored.
bool StoreSelection(QKField &field) {
    QKDataRef data = nullptr;
    if (!field.getSelectionData(data))
        return false;
    bool stored = QKTransferData::beginStore();
    if (stored) {
        stored = QKTransferData::store(kQKTransferTypeStyles, data);
        stored = QKTransferData::endStore() && stored;
    }
    QKValueRelease(data);
    return stored;
}

} // namespace

QKParagraph *QKField::copySelectedParagraphs() {
    if (m_paragraphs == nullptr)
        return nullptr;
    QKParagraph *copies = nullptr;
    if (isList()) {
        QKParagraph *p = m_paragraphs;
        do {
            if (IsHilited(p)) {
                QKParagraph *copy = new (std::nothrow) QKParagraph(*p);
                if (copy == nullptr) {
                    DeleteRing(copies);
                    return nullptr;
                }
                copy->appendTo(copies);
            }
            p = p->nextParagraph();
        } while (p != m_paragraphs);
        return copies;
    }
    int32_t start = 0, end = 0;
    if (!editGetSelection(start, end) || start >= end)
        return nullptr;
    return copyRangeParagraphs(start, end);
}

bool QKField::getSelectionData(QKDataRef &r_data) {
    r_data = nullptr;
    QKParagraph *ring = copySelectedParagraphs();
    if (ring == nullptr)
        return false;
    QKStyledText *holder = new (std::nothrow) QKStyledText;
    if (holder == nullptr) {
        DeleteRing(ring);
        return false;
    }
    // The holder's fonts are the field's where its blocks set none.
    holder->setParent(this);
    holder->setParagraphs(ring);
    bool ok = QKObjectPickleObject(holder, 0, r_data);
    delete holder;
    return ok && r_data != nullptr;
}

QKParagraph *QKField::takeStyledParagraphs(QKValueRef styles) {
    if (styles == nullptr || QKValueGetTypeCode(styles) != kQKValueTypeCodeData)
        return nullptr;
    QKObject *ring = QKObjectUnpickle(static_cast<QKDataRef>(styles), this);
    QKParagraph *paragraphs = nullptr;
    if (ring != nullptr)
        if (QKStyledText *holder = dynamic_cast<QKStyledText *>(ring))
            paragraphs = holder->takeParagraphs(this);
    QKObjectUnpickleFreeRing(ring);
    return paragraphs;
}

bool QKField::selectLastEdit(uint32_t kind) {
    EditRecord *edit = firstEditRecord(kind);
    if (edit == nullptr)
        return false;
    editSelectRange(edit->start, edit->start + edit->length);
    return true;
}

void QKField::cleanUpDrop() {
    setState(false, kQKFieldStateDragOver);
    updateMouseCursor();
    if (QKStack *stack = getStack())
        stack->resetCursor(false);
}

// ---------------------------------------------------------------------------------------
// Copy and cut.

void QKField::copySelection() {
    StoreSelection(*this);
}

// The text goes only once the clipboard holds it.
void QKField::cutSelection() {
    if (editHasSelection() && StoreSelection(*this))
        deleteSelectedText();
}

// The "delete" command without a chunk, and a cut once the clipboard holds the text.
void QKField::deleteSelectedText() {
    if (!editHasSelection())
        return;
    QKScreenLock();
    deleteSelection(true);
    editRelayoutAll();
    layerRedrawAll();
    editPlaceCaret(true);
    setState(true, kQKFieldStateChanged);
    editTextChanged();
    QKScreenUnlock();
}

void QKField::cutRange(uint32_t card_id, int32_t start, int32_t end) {
    if (getOpenCount() == 0 || getCard(card_id) != getCard(0))
        return;
    editSelectRange(start, end);
    cutSelection();
}

void QKField::copyRange(uint32_t card_id, int32_t start, int32_t end) {
    if (getOpenCount() == 0 || getCard(card_id) != getCard(0))
        return;
    editSelectRange(start, end);
    copySelection();
}
