// Minimal form (styledtext): the HTML writer and reader and the styled-text array writer and
// reader are not built. Each answers false with nothing made, so the properties over them set
// the status to error (no error number) and change nothing.
#include "text/field/field.h"

#include "text/model/paragraph.h"

bool QKField::exportHTML(QKParagraph *, int32_t, int32_t, bool, QKDataRef &r_data) {
    r_data = nullptr;
    return false;
}

bool QKField::exportStyledTextArray(QKParagraph *, int32_t, int32_t, bool, bool, QKArrayRef &r_array) {
    r_array = nullptr;
    return false;
}

bool QKField::importHTML(QKValueRef, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    return false;
}

bool QKField::importStyledTextArray(QKValueRef, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    return false;
}
