// The styled formats of a field's text: the card-level exports over the paragraph-level
// ones, and the setters that replace a card's text with an import.
#include "text/field/field.h"

#include "text/model/paragraph.h"

bool QKField::exportCardHTML(uint32_t card_id, int32_t start, int32_t end, bool effective, QKDataRef &r_data) {
    return exportHTML(getParagraphs(card_id), start, end, effective, r_data);
}

bool QKField::exportCardRTF(uint32_t card_id, int32_t start, int32_t end, QKStringRef &r_text) {
    return exportRTF(getParagraphs(card_id), start, end, r_text);
}

bool QKField::exportCardStyledTextArray(uint32_t card_id, int32_t start, int32_t end, bool formatted, bool effective,
                                        QKArrayRef &r_array) {
    return exportStyledTextArray(getParagraphs(card_id), start, end, formatted, effective, r_array);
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
