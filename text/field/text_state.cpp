/*
 * Defines the text state and active-field pointer that fields share, and clears whichever of those
 * pointers refer to a field being forgotten.
 */
#include "text/field/text_state.h"

#include "text/field/field.h"

QKFieldTextState QKtextstate;
QKField *QKactivefield = nullptr;

void QKFieldTextStateForget(QKField *field) {
    if (field == nullptr)
        return;
    if (QKactivefield == field)
        QKactivefield = nullptr;
    QKFieldTextState &s = QKtextstate;
    if (s.clicked == field)
        s.clicked = nullptr;
    if (s.found == field)
        s.found = nullptr;
    // A caret drawn by another field stays marked as shown.
    if (s.caret_field == field) {
        s.caret_field = nullptr;
        s.caret_shown = false;
    }
}
