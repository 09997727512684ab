// The styled formats of a field's text: HTML, styled-text arrays and RTF, each an export
// over the export walker and an import building a ring of paragraphs, and the setters that
// replace a card's text with an import.
//
// Minimal form (styledtext): the HTML writer and reader, the styled-text array writer and
// reader and the RTF writer and reader are not built. Every export and import below answers
// false with nothing made, so the properties over them set the status to error (no error
// number) and change nothing; the import-running state and setHTMLText's refusal while an
// import runs are real.
#include "text/field/field.h"

#include "text/model/paragraph.h"

// ---------------------------------------------------------------------------------------
// Exports.

bool QKField::exportHTML(QKParagraph *, int32_t, int32_t, bool, QKDataRef &r_data) {
    r_data = nullptr;
    return false;
}

bool QKField::exportCardHTML(uint32_t card_id, int32_t start, int32_t end, bool effective, QKDataRef &r_data) {
    return exportHTML(getParagraphs(card_id), start, end, effective, r_data);
}

bool QKField::exportRTF(QKParagraph *, int32_t, int32_t, QKStringRef &r_text) {
    r_text = nullptr;
    return false;
}

bool QKField::exportCardRTF(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text) {
    return exportRTF(getParagraphs(card_id), start, end, r_text);
}

bool QKField::exportStyledTextArray(QKParagraph *, int32_t, int32_t, bool, bool, QKArrayRef &r_array) {
    r_array = nullptr;
    return false;
}

bool QKField::exportCardStyledTextArray(uint32_t card_id, int32_t start, int32_t end, bool formatted, bool effective,
                                        QKArrayRef &r_array) {
    return exportStyledTextArray(getParagraphs(card_id), start, end, formatted, effective, r_array);
}

// ---------------------------------------------------------------------------------------
// Imports.

bool QKField::importHTML(QKValueRef, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    return false;
}

bool QKField::importRTF(QKValueRef, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    return false;
}

bool QKField::importStyledTextArray(QKValueRef, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    return false;
}

// ---------------------------------------------------------------------------------------
// Replacing a card's text. The import-running state covers building and installing.

static void FailImport(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
}

bool QKField::setHTMLText(QKExecutionContext &ctx, uint32_t card_id, QKValueRef value) {
    if (getStateBits(kQKFieldStateImporting)) {
        ctx.setTheResultToCString("can't set HTMLtext while images are loading");
        return false;
    }
    setState(true, kQKFieldStateImporting);
    QKParagraph *paragraphs = nullptr;
    bool ok = importHTML(value, paragraphs) && paragraphs != nullptr;
    if (ok)
        setParagraphs(paragraphs, card_id, false);
    setState(false, kQKFieldStateImporting);
    if (!ok)
        FailImport(ctx);
    return ok;
}

bool QKField::setRTFText(QKExecutionContext &ctx, uint32_t card_id, QKStringRef text) {
    setState(true, kQKFieldStateImporting);
    QKParagraph *paragraphs = nullptr;
    bool ok = importRTF(text, paragraphs) && paragraphs != nullptr;
    if (ok)
        setParagraphs(paragraphs, card_id, false);
    setState(false, kQKFieldStateImporting);
    if (!ok)
        FailImport(ctx);
    return ok;
}

bool QKField::setStyledTextArray(QKExecutionContext &ctx, uint32_t card_id, QKValueRef array) {
    setState(true, kQKFieldStateImporting);
    QKParagraph *paragraphs = nullptr;
    bool ok = importStyledTextArray(array, paragraphs);
    // An array that cannot be imported empties the text, as a plain-text set of nothing.
    if (ok && paragraphs == nullptr) {
        QKCharSpan nothing;
        paragraphs = importText(nothing, false);
        ok = paragraphs != nullptr;
        if (ok)
            setParagraphs(paragraphs, card_id, true);
    } else if (ok) {
        setParagraphs(paragraphs, card_id, false);
    }
    setState(false, kQKFieldStateImporting);
    if (!ok)
        FailImport(ctx);
    return ok;
}
