// Text arriving as paragraphs: a paste at the selection and the drop of a drag, each with
// its undo record.
#include "text/field/field.h"

#include "objects/undo_list.h"
#include "runtime/screen_lock.h"
#include "stacks/stack.h"
#include "text/model/paragraph.h"

#include <algorithm>

static void DeleteRing(QKParagraph *&x_head) {
    while (x_head != nullptr) {
        QKParagraph *paragraph = x_head;
        paragraph->remove(x_head);
        delete paragraph;
    }
}

// Whether text may come in: not locked, the stack modifiable, the field open.
static bool TakesText(QKField *field) {
    if (field->getFlag(kQKFieldFlagLockText) || field->getOpenCount() == 0 || field->getCurrentParagraphs() == nullptr)
        return false;
    QKStack *stack = field->getStack();
    return stack == nullptr || !stack->getCantModify();
}

void QKField::pasteParagraphs(QKParagraph *paragraphs, bool delete_afterwards) {
    if (paragraphs != nullptr && TakesText(this) && m_focus_paragraph != nullptr) {
        QKScreenLock();
        editRemoveCaret();
        if (QKundolist != nullptr)
            QKundolist->freeAll();
        deleteSelection(false);
        EditRecord *deleted = firstEditRecord(4);
        int32_t at = editCaretOffset();
        int32_t length = editInsertParagraphs(at, paragraphs);
        if (deleted != nullptr) {
            QKundolist->getRecord()->kind = 6;
            deleted->start = at;
            deleted->length = length;
        } else {
            EditRecord edit = {at, 0, false, length, nullptr};
            addEditRecord(6, edit, false);
        }
        editRelayoutAll();
        layerRedrawAll();
        editPlaceCaret(true);
        setState(true, kQKFieldStateChanged);
        QKScreenUnlock();
        editTextChanged();
    }
    if (delete_afterwards)
        DeleteRing(paragraphs);
}

void QKField::replaceSelectionWithParagraphs(QKParagraph *paragraphs, int32_t drop_offset) {
    if (paragraphs != nullptr && TakesText(this)) {
        QKScreenLock();
        editRemoveCaret();
        int32_t start = 0, end = 0;
        if (!editGetSelection(start, end))
            start = end = std::max(drop_offset, 0);
        // The drop lands in the text as it is once the selection is gone; a drop inside
        // the selection lands where the selection was.
        if (drop_offset >= end)
            drop_offset -= end - start;
        else if (drop_offset > start)
            drop_offset = start;
        if (QKundolist != nullptr)
            QKundolist->freeAll();
        QKParagraph *removed = editCopyRange(start, end);
        editRemoveRange(start, end);
        if (!getStateBits(kQKObjectStateFocused) && getStack() != nullptr)
            getStack()->focusControl(this);
        int32_t length = editInsertParagraphs(drop_offset, paragraphs);
        editSelectRange(drop_offset, drop_offset + length);
        EditRecord edit = {drop_offset, start, false, length, removed};
        addEditRecord(7, edit, false);
        editRelayoutAll();
        layerRedrawAll();
        editPlaceCaret(true);
        setState(true, kQKFieldStateChanged);
        QKScreenUnlock();
        editTextChanged();
    }
    DeleteRing(paragraphs);
}
