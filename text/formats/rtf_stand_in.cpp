// Minimal form (styledtext): the RTF writer and reader are not built. Each answers false with
// nothing made, so the properties over them set the status to error (no error number) and
// change nothing.
#include "text/field/field.h"

#include "text/model/paragraph.h"

bool QKField::exportRTF(QKParagraph *, int32_t, int32_t, QKStringRef &r_text) {
    r_text = nullptr;
    return false;
}

bool QKField::importRTF(QKValueRef, QKParagraph *&r_paragraphs) {
    r_paragraphs = nullptr;
    return false;
}
