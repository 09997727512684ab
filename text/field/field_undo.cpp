// Undo of field text edits and the offset-level editing that undo, paste and the keys share.
//
// An edit's undo record owns an EditRecord (its `owned`), which owns the paragraphs it
// keeps. Offsets are code units in the field's text: a paragraph counts its length plus one
// for its line break. Each undo reverses its record and turns it into the record of the
// reversal, so that the next undo redoes the edit:
//   6 typed:    the typed range is removed (its copy kept), the replaced text put back;
//   7 moved:    the text is taken from where it was dropped and put back where it was;
//   4 deleted:  the deleted text is put back and the record becomes 5;
//   5 restored: the restored text is deleted again and the record becomes 4.
#include "text/field/field.h"

#include "objects/undo_list.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "stacks/stack.h"
#include "text/model/paragraph.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

void DeleteRing(QKParagraph *&x_head) {
    while (x_head != nullptr) {
        QKParagraph *paragraph = x_head;
        paragraph->remove(x_head);
        delete paragraph;
    }
}

void FreeEdit(void *owned) {
    auto *edit = static_cast<QKField::EditRecord *>(owned);
    DeleteRing(edit->paragraphs);
    delete edit;
}

// The units of a ring: each paragraph's length plus its break, less the last break.
int32_t RingLength(const QKParagraph *head) {
    if (head == nullptr)
        return 0;
    int64_t total = -1;
    const QKParagraph *paragraph = head;
    do {
        total += int64_t(paragraph->getLength()) + 1;
        paragraph = paragraph->nextParagraph();
    } while (paragraph != head);
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

// Both ends of a paragraph's part of the selection, ignoring an unset end.
void SelectedPart(const QKParagraph *paragraph, int32_t &r_start, int32_t &r_end) {
    int32_t a = 0, b = 0;
    paragraph->getSelection(a, b);
    int32_t length = int32_t(paragraph->getLength());
    if (a == kQKParagraphNone)
        a = (paragraph->getStateMarks() & kQKParagraphSelectedFromStart) != 0 ? 0 : length;
    if (b == kQKParagraphNone)
        b = (paragraph->getStateMarks() & kQKParagraphSelectedToEnd) != 0 ? length : 0;
    r_start = std::clamp(std::min(a, b), 0, length);
    r_end = std::clamp(std::max(a, b), 0, length);
    if ((paragraph->getStateMarks() & kQKParagraphSelectedFromStart) != 0)
        r_start = 0;
    if ((paragraph->getStateMarks() & kQKParagraphSelectedToEnd) != 0)
        r_end = length;
}

} // namespace

uint16_t QKField::editParagraphHeight(const QKParagraph *paragraph) const {
    paragraph->ensureLaidOut();
    return paragraph->getHeight(getFlag(kQKFieldFlagFixedLineHeight) ? m_fixed_line_height : 0);
}

// The focus paragraph's offset is kept (see the editing state); any other paragraph's is
// summed from the first paragraph.
int32_t QKField::editParagraphOffset(const QKParagraph *paragraph) const {
    QKParagraph *walk = m_paragraphs;
    if (walk == nullptr)
        return 0;
    bool focus = paragraph != nullptr && paragraph == m_focus_paragraph;
    if (focus && paragraph == m_kept_offset_paragraph && walk == m_kept_offset_ring)
        return m_kept_offset;
    int32_t offset = 0;
    while (walk != paragraph) {
        offset += int32_t(walk->getLength()) + 1;
        walk = walk->nextParagraph();
        if (walk == m_paragraphs) {
            // Not in the ring: nothing is kept.
            return offset;
        }
    }
    if (focus) {
        m_kept_offset_paragraph = paragraph;
        m_kept_offset_ring = m_paragraphs;
        m_kept_offset = offset;
    }
    return offset;
}

int32_t QKField::editCaretOffset() const {
    if (m_focus_paragraph == nullptr)
        return 0;
    int32_t caret = std::clamp(m_focus_paragraph->getCaret(), 0, int32_t(m_focus_paragraph->getLength()));
    return editParagraphOffset(m_focus_paragraph) + caret;
}

int32_t QKField::editParagraphY(const QKParagraph *paragraph) const {
    return getParagraphY(const_cast<QKParagraph *>(paragraph));
}

bool QKField::editGetSelection(int32_t &r_start, int32_t &r_end) const {
    if (m_focus_paragraph == nullptr)
        return false;
    int32_t a = 0, b = 0;
    if (m_selection_first != nullptr && m_selection_last != nullptr && m_selection_first != m_selection_last) {
        int32_t ignored = 0;
        SelectedPart(m_selection_first, a, ignored);
        SelectedPart(m_selection_last, ignored, b);
        r_start = editParagraphOffset(m_selection_first) + a;
        r_end = editParagraphOffset(m_selection_last) + b;
        return true;
    }
    if (m_focus_paragraph->hasSelection()) {
        SelectedPart(m_focus_paragraph, a, b);
    } else {
        a = b = std::clamp(m_focus_paragraph->getCaret(), 0, int32_t(m_focus_paragraph->getLength()));
    }
    int32_t base = editParagraphOffset(m_focus_paragraph);
    r_start = base + a;
    r_end = base + b;
    return true;
}

// The paragraph holding an offset, which is made relative to it.
static QKParagraph *Locate(QKParagraph *head, int32_t &x_offset) {
    int32_t end = x_offset, line = 0;
    return QKField::locateParagraph(head, x_offset, end, line);
}

QKParagraph *QKField::editCopyRange(int32_t start, int32_t end) const {
    if (m_paragraphs == nullptr || start >= end)
        return nullptr;
    return const_cast<QKField *>(this)->copyRangeParagraphs(start, end);
}

// Drops every paragraph's part of the selection (the caret stays).
static void ClearMarks(QKParagraph *head) {
    if (head == nullptr)
        return;
    QKParagraph *walk = head;
    do {
        if (walk->hasSelection())
            walk->clearSelection();
        walk = walk->nextParagraph();
    } while (walk != head);
}

void QKField::editRemoveRange(int32_t start, int32_t end) {
    if (m_paragraphs == nullptr)
        return;
    if (end < start)
        std::swap(start, end);
    bool changed = getStateBits(kQKFieldStateChanged);
    replaceTextRange(0, start, end, nullptr, true);
    setState(changed, kQKFieldStateChanged);
    editSelectRange(start, start);
}

int32_t QKField::editInsertParagraphs(int32_t offset, const QKParagraph *paragraphs) {
    if (m_paragraphs == nullptr || paragraphs == nullptr)
        return 0;
    editSelectRange(offset, offset);
    insertParagraphs(const_cast<QKParagraph *>(paragraphs));
    return RingLength(paragraphs);
}

void QKField::editSelectRange(int32_t start, int32_t end) {
    if (m_paragraphs == nullptr)
        return;
    if (end < start)
        std::swap(start, end);
    ClearMarks(m_paragraphs);
    int32_t a = start, b = end;
    QKParagraph *first = Locate(m_paragraphs, a);
    QKParagraph *last = Locate(m_paragraphs, b);
    if (first == last) {
        first->setSelection(a, b, false, false);
        first->setCaret(b);
        m_selection_first = m_selection_last = nullptr;
    } else {
        first->setSelection(a, int32_t(first->getLength()), false, true);
        for (QKParagraph *walk = first->nextParagraph(); walk != last; walk = walk->nextParagraph())
            walk->setWholeSelected(true);
        last->setSelection(0, b, true, false);
        last->setCaret(b);
        m_selection_first = first;
        m_selection_last = last;
        m_selection_first_y = editParagraphY(first);
    }
    m_focus_paragraph = last;
    m_focus_y = editParagraphY(last);
}

void QKField::editRelayoutAll() {
    relayout(false);
    if (m_focus_paragraph != nullptr)
        m_focus_y = getParagraphY(m_focus_paragraph);
}

bool QKField::editCopyText(QKStringRef &r_text) const {
    if (!QKStringCreateMutableUnicode(0, r_text))
        return false;
    QKParagraph *walk = m_paragraphs;
    if (walk == nullptr)
        return true;
    do {
        if (walk != m_paragraphs)
            QKStringAppendChar(r_text, u'\n');
        QKStringAppend(r_text, walk->getText());
        walk = walk->nextParagraph();
    } while (walk != m_paragraphs);
    return true;
}

void QKField::editPlaceCaret(bool scroll) { placeCaret(scroll, true); }
void QKField::editRemoveCaret() { removeCaret(); }

void QKField::editTextChanged() { sendTextChanged(); }

bool QKField::addEditRecord(uint32_t kind, const EditRecord &edit, bool keep) {
    QKParagraph *paragraphs = edit.paragraphs;
    QKUndoFreeParagraphsHook = FreeEdit;
    if (QKundolist == nullptr) {
        DeleteRing(paragraphs);
        return false;
    }
    if (!keep)
        QKundolist->freeAll();
    EditRecord *owned = new (std::nothrow) EditRecord(edit);
    if (owned == nullptr) {
        DeleteRing(paragraphs);
        return false;
    }
    QKUndoRecord record = {};
    record.kind = kind;
    record.owned = owned;
    if (!QKundolist->addFirst(this, record)) {
        FreeEdit(owned);
        return false;
    }
    return true;
}

QKField::EditRecord *QKField::firstEditRecord(uint32_t kind) const {
    if (QKundolist == nullptr || QKundolist->getObject() != this)
        return nullptr;
    QKUndoRecord *record = QKundolist->getRecord();
    if (record == nullptr || record->kind != kind)
        return nullptr;
    return static_cast<EditRecord *>(record->owned);
}

// A ring of two empty paragraphs: one line break, as paragraphs.
static QKParagraph *LineBreak(QKField *field) {
    QKParagraph *ring = nullptr;
    (new QKParagraph(field))->appendTo(ring);
    (new QKParagraph(field))->appendTo(ring);
    return ring;
}

void QKField::undo(QKUndoRecord *record) {
    if (record->kind < kQKUndoTextFirst || record->kind > kQKUndoTextLast) {
        QKControl::undo(record);
        return;
    }
    auto *edit = static_cast<EditRecord *>(record->owned);
    if (getOpenCount() == 0 || m_paragraphs == nullptr || edit == nullptr)
        return;
    QKScreenLock();
    QKStack *stack = getStack();
    if (!getStateBits(kQKObjectStateFocused) && stack != nullptr)
        stack->focusControl(this);
    editRemoveCaret();
    switch (record->kind) {
    case 6: {
        // The typing goes; what it replaced comes back, selected.
        int32_t end = edit->start + edit->length;
        QKParagraph *typed = editCopyRange(edit->start, end);
        editRemoveRange(edit->start, end);
        int32_t restored = editInsertParagraphs(edit->start, edit->paragraphs);
        DeleteRing(edit->paragraphs);
        edit->paragraphs = typed;
        edit->length = restored;
        editSelectRange(edit->start, edit->start + restored);
        break;
    }
    case 7: {
        QKParagraph *moved = editCopyRange(edit->start, edit->start + edit->length);
        editRemoveRange(edit->start, edit->start + edit->length);
        int32_t back = editInsertParagraphs(edit->second, edit->paragraphs);
        editSelectRange(edit->second, edit->second + back);
        std::swap(edit->start, edit->second);
        DeleteRing(edit->paragraphs);
        edit->paragraphs = moved;
        edit->length = back;
        break;
    }
    case 4: {
        // A deleted line break comes back as a break of two empty paragraphs, so that the
        // record can toggle like any other deletion.
        if (edit->paragraphs == nullptr && edit->line_break)
            edit->paragraphs = LineBreak(this);
        int32_t back = editInsertParagraphs(edit->start, edit->paragraphs);
        if (edit->paragraphs == nullptr)
            editSelectRange(edit->start, edit->start);
        else
            editSelectRange(edit->start, edit->start + back);
        if (edit->line_break)
            setState(true, kQKFieldStateChanged);
        record->kind = 5;
        break;
    }
    case 5: {
        int32_t length = RingLength(edit->paragraphs);
        editRemoveRange(edit->start, edit->start + length);
        record->kind = 4;
        break;
    }
    default:
        break;
    }
    editRelayoutAll();
    layerRedrawAll();
    editPlaceCaret(true);
    QKScreenUnlock();
    editTextChanged();
}

void QKField::deleteRangeWithUndo(int32_t start, int32_t end) {
    if (m_paragraphs == nullptr)
        return;
    if (end < start)
        std::swap(start, end);
    EditRecord edit = {start, 0, false, 0, editCopyRange(start, end)};
    addEditRecord(4, edit, true);
    editRemoveRange(start, end);
    editRelayoutAll();
    layerRedrawAll();
}
