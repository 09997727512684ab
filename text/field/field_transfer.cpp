// Styled text leaving a field: the selection as a pickled styled-text holder for the
// clipboard (copy and cut, transfer type 3 "styles") and for drags, and the way back in
// (the paragraphs of such a pickle, the selection of what a paste or a drop put in).
#include "text/field/field.h"

#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "runtime/transfer_data.h"
#include "objects/undo_list.h"
#include "stacks/object_pickle.h"
#include "stacks/stack.h"
#include "text/formats/styled_text.h"
#include "text/model/paragraph.h"

#include <new>

namespace {

// Both marks must be set. A paragraph where a text selection only begins or ends carries one of
// them and doesn't count, so the masked value is compared with the full mask, not with zero.
bool IsHilited(const QKParagraph *p) {
    return (p->getStateMarks() & (kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd)) ==
           (kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd);
}

// Deletes the whole ring and leaves the caller's pointer null. remove() must come before the
// delete: it unlinks the paragraph and moves the head on, which is what ends the loop. A null ring
// is fine.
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
    // The pickle is made before the store is begun, so an empty selection leaves the clipboard
    // untouched.
    if (QKclipboarddata == nullptr || !field.getSelectionData(data))
        return false;
    bool stored = QKclipboarddata->beginStore();
    if (stored) {
        stored = QKclipboarddata->store(kQKTransferTypeStyles, data);
        // endStore() stands first in the condition so that it runs even after a failed store().
        // The other way round, the short circuit would leave the begun store open.
        stored = QKclipboarddata->endStore() && stored;
    }
    QKValueRelease(data);
    return stored;
}

// ---------------------------------------------------------------------------------------
// The transfer conversions, all over the template field: imports build paragraphs owned by
// it and pickle them in a holder; exports unpickle a holder's paragraphs into it and export
// them whole.

// The template kinds number fields 9.
constexpr uint32_t kTemplateField = 9;

// QKtemplates starts at the first template kind, not at zero, hence the subtraction. The type is
// checked before the cast, and a null result makes the calling conversion fail.
QKField *TemplateField() {
    QKObject *model = QKtemplates[kTemplateField - kQKTemplateKindFirst];
    return model != nullptr && model->getType() == kQKObjectTypeField ? static_cast<QKField *>(model) : nullptr;
}

// Takes over the ring whatever the result, so callers must not touch it afterwards. r_styles is
// written only on success, and the caller then releases it. A null ring counts as failure, not as
// empty text.
bool PickleRing(QKField &field, QKParagraph *ring, QKDataRef &r_styles) {
    if (ring == nullptr)
        return false;
    QKStyledText *holder = new (std::nothrow) QKStyledText;
    if (holder == nullptr) {
        DeleteRing(ring);
        return false;
    }
    holder->setParent(&field);
    holder->setParagraphs(ring);
    QKDataRef data = nullptr;
    bool ok = QKObjectPickleObject(holder, 0, data) && data != nullptr;
    delete holder;
    if (ok)
        r_styles = data;
    return ok;
}

// The data is UTF-16, but the span is counted in bytes: three letters of one code unit each give a
// length of 6.
bool UnicodeToStyles(QKDataRef unicode, QKDataRef &r_styles) {
    QKField *field = TemplateField();
    if (field == nullptr)
        return false;
    QKCharSpan span = {reinterpret_cast<const char *>(QKDataGetBytePtr(unicode)), QKDataGetByteCount(unicode)};
    return PickleRing(*field, field->importText(span, true), r_styles);
}

bool TextToStyles(QKStringRef text, QKDataRef &r_styles) {
    QKDataRef unicode = nullptr;
    // Going through UTF-16 lets strings and raw Unicode data share one import path. The encoded
    // copy is needed only for that call and is released whether or not it succeeds.
    if (!QKStringEncode(text, kQKStringEncodingUTF16, false, unicode))
        return false;
    bool ok = UnicodeToStyles(unicode, r_styles);
    QKValueRelease(unicode);
    return ok;
}

using Importer = bool (QKField::*)(QKValueRef, QKParagraph *&);

// The shared body of the RTF, HTML and styled text array imports, which differ only in the field
// method that fills the ring.
bool ImportToStyles(Importer import, QKValueRef value, QKDataRef &r_styles) {
    QKField *field = TemplateField();
    QKParagraph *ring = nullptr;
    if (field == nullptr || !(field->*import)(value, ring))
        return false;
    // An import may succeed without making a paragraph. One empty paragraph is added then, because
    // PickleRing would reject the null ring and turn empty content into a failed conversion.
    if (ring == nullptr && field->appendNewParagraph(ring, nullptr) == nullptr)
        return false;
    return PickleRing(*field, ring, r_styles);
}

bool RTFToStyles(QKStringRef rtf, QKDataRef &r_styles) {
    return ImportToStyles(&QKField::importRTF, rtf, r_styles);
}

bool HTMLToStyles(QKValueRef html, QKDataRef &r_styles) {
    return ImportToStyles(&QKField::importHTML, html, r_styles);
}

bool StyledTextToStyles(QKValueRef array, QKDataRef &r_styles) {
    return ImportToStyles(&QKField::importStyledTextArray, array, r_styles);
}

// The holder's paragraphs in the template field, handed to the export and deleted after.
template <typename T, typename F> bool ExportStyles(QKDataRef styles, T &r_out, F export_ring) {
    QKField *field = TemplateField();
    if (field == nullptr)
        return false;
    // Null when the data doesn't unpickle to a styled text holder; the conversion then fails
    // before any export runs.
    QKParagraph *ring = field->takeStyledParagraphs(styles);
    if (ring == nullptr)
        return false;
    bool ok = export_ring(*field, ring, r_out);
    DeleteRing(ring);
    return ok;
}

bool StylesToText(QKDataRef styles, QKStringRef &r_text) {
    return ExportStyles(styles, r_text, [](QKField &field, QKParagraph *ring, QKStringRef &r) {
        return field.exportParagraphsAsPlainText(ring, 0, kQKFieldTextEnd, r);
    });
}

bool StylesToUnicode(QKDataRef styles, QKDataRef &r_unicode) {
    QKStringRef text = nullptr;
    if (!StylesToText(styles, text))
        return false;
    // Encoding also gives up the reference to the text, so no release follows.
    return QKStringEncodeAndRelease(text, kQKStringEncodingUTF16, false, r_unicode);
}

bool StylesToStyledText(QKDataRef styles, QKArrayRef &r_array) {
    return ExportStyles(styles, r_array, [](QKField &field, QKParagraph *ring, QKArrayRef &r) {
        return field.exportStyledTextArray(ring, 0, kQKFieldTextEnd, false, false, r);
    });
}

bool StylesToRTF(QKDataRef styles, QKDataRef &r_rtf) {
    return ExportStyles(styles, r_rtf, [](QKField &field, QKParagraph *ring, QKDataRef &r) {
        return field.exportRTFData(ring, 0, kQKFieldTextEnd, r);
    });
}

bool StylesToHTML(QKDataRef styles, QKDataRef &r_html) {
    return ExportStyles(styles, r_html, [](QKField &field, QKParagraph *ring, QKDataRef &r) {
        return field.exportHTML(ring, 0, kQKFieldTextEnd, false, r);
    });
}

// Unlike the conversions above, this one works in the field it is given, not in the template
// field, and returns live paragraphs that the caller must take over.
QKParagraph *StylesToParagraphs(QKField *field, QKDataRef styles) {
    return field->takeStyledParagraphs(styles);
}

QKParagraph *UnicodeToParagraphs(QKField *field, QKDataRef unicode) {
    QKCharSpan span = {reinterpret_cast<const char *>(QKDataGetBytePtr(unicode)), QKDataGetByteCount(unicode)};
    return field->importText(span, true);
}

const QKTransferConversions kConversions = {
    .text_to_styles = TextToStyles,
    .unicode_to_styles = UnicodeToStyles,
    .rtf_to_styles = RTFToStyles,
    .html_to_styles = HTMLToStyles,
    .styled_text_to_styles = StyledTextToStyles,
    .styles_to_text = StylesToText,
    .styles_to_unicode = StylesToUnicode,
    .styles_to_styled_text = StylesToStyledText,
    .styles_to_rtf = StylesToRTF,
    .styles_to_html = StylesToHTML,
    .styles_to_paragraphs = StylesToParagraphs,
    .unicode_to_paragraphs = UnicodeToParagraphs,
};

} // namespace

// Only the table's address is handed over, which is why the table is a constant with static
// lifetime.
void QKFieldInstallTransferConversions() {
    QKTransferSetConversions(&kConversions);
}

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
                    // A partial result is dropped, so a caller never takes part of the selection
                    // for all of it.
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
    // A bare caret has start equal to end and counts as no selection.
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
    // The ring went to the holder with setParagraphs(), so it isn't deleted separately here.
    delete holder;
    return ok && r_data != nullptr;
}

QKParagraph *QKField::takeStyledParagraphs(QKValueRef styles) {
    // Any value may be passed in, so its type is checked before the cast to data below.
    if (styles == nullptr || QKValueGetTypeCode(styles) != kQKValueTypeCodeData)
        return nullptr;
    QKObject *ring = QKObjectUnpickle(static_cast<QKDataRef>(styles), this);
    QKParagraph *paragraphs = nullptr;
    // A pickle can hold other kinds of object, hence the dynamic cast. The paragraphs are taken
    // out of the holder before the unpickled ring is freed; otherwise they would go with it.
    if (ring != nullptr)
        if (QKStyledText *holder = dynamic_cast<QKStyledText *>(ring))
            paragraphs = holder->takeParagraphs(this);
    QKObjectUnpickleFreeRing(ring);
    return paragraphs;
}

// Works from the newest undo record, so it must run before another edit adds one. A record with
// start 10 and length 5 selects 10 to 15. If that record is of another kind or belongs to another
// object, the selection stays as it is and the result is false.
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
    // The screen stays locked until the text, layout and caret agree again. The order matters: the
    // layout is redone after the deletion, and the caret is placed once the new layout is known.
    QKScreenLock();
    deleteSelection(true);
    editRelayoutAll();
    layerRedrawAll();
    editPlaceCaret(true);
    setState(true, kQKFieldStateChanged);
    editTextChanged();
    QKScreenUnlock();
}

// Cuts by way of the selection, so the field's previous selection is lost. Nothing happens unless
// the field is open and card_id resolves to the same card as 0. Offsets count one unit for each
// line break: with paragraphs "abc" and "de", 2 to 5 covers "c", the break and "d".
void QKField::cutRange(uint32_t card_id, int32_t start, int32_t end) {
    if (getOpenCount() == 0 || getCard(card_id) != getCard(0))
        return;
    editSelectRange(start, end);
    cutSelection();
}

// Has the same conditions as cutRange, and leaves the copied range selected.
void QKField::copyRange(uint32_t card_id, int32_t start, int32_t end) {
    if (getOpenCount() == 0 || getCard(card_id) != getCard(0))
        return;
    editSelectRange(start, end);
    copySelection();
}
