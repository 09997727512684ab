// Input-method composition: the Windows layer starts a composition on the focused field,
// types the composed text into it again and again (each time replacing the last), moves
// its cursor, asks where to place its windows, and stops it. While it lasts typing leaves
// no undo record and sends no "textChanged"; the committed text arrives as ordinary typing.
#include "text/field/field.h"

#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/text_state.h"
#include "text/model/paragraph.h"

#include <algorithm>

QKField::Composition &QKField::composition() {
    static Composition state = {false, 0, 0, 0};
    return state;
}

QKField *QKField::editFocusedField() {
    QKField *field = QKactivefield;
    if (field == nullptr || field->getOpenCount() == 0 || !field->getStateBits(kQKObjectStateFocused))
        return nullptr;
    return field;
}

void QKField::startComposition() {
    Composition &state = composition();
    if (state.composing)
        return;
    state.composing = true;
    state.start = editCaretOffset();
    state.length = 0;
    state.cursor = 0;
}

void QKField::setCompositionCursor(int32_t offset) {
    Composition &state = composition();
    state.cursor = offset;
    if (!state.composing || state.length == 0 || m_paragraphs == nullptr)
        return;
    int32_t at = state.start + std::clamp(offset, 0, state.length);
    editSelectRange(at, at);
    editPlaceCaret(false);
}

bool QKField::getCompositionRect(QKRectangle &r_rect, int32_t offset) {
    Composition &state = composition();
    if (!state.composing || m_focus_paragraph == nullptr)
        return false;
    if (offset < 0)
        offset = state.cursor;
    if (offset > state.length)
        return false;
    uint16_t fixed = getFlag(kQKFieldFlagFixedLineHeight) ? m_fixed_line_height : 0;
    QKParagraph *paragraph = m_focus_paragraph;
    int32_t index = paragraph->getCaret();
    if (state.length != 0) {
        // The paragraph holding the offset, walked from the first one.
        int32_t at = state.start + offset;
        paragraph = m_paragraphs;
        while (at > int32_t(paragraph->getLength()) && paragraph->nextParagraph() != m_paragraphs) {
            at -= int32_t(paragraph->getLength()) + 1;
            paragraph = paragraph->nextParagraph();
        }
        index = std::min(at, int32_t(paragraph->getLength()));
    }
    paragraph->ensureLaidOut();
    QKRectangle caret = paragraph->getCaretRect(index, fixed, false);
    int32_t x = getTextOriginX() + caret.x;
    int32_t y = getTextOriginY() + editParagraphY(paragraph) + caret.y;
    r_rect = QKRectangle{int16_t(std::clamp(x, -32768, 32767)), int16_t(std::clamp(y, -32768, 32767)), caret.width,
                         caret.height};
    return true;
}

void QKField::removeCompositionText() {
    Composition &state = composition();
    if (!state.composing || state.length == 0)
        return;
    editRemoveRange(state.start, state.start + state.length);
    state.length = 0;
    editRelayoutAll();
    layerRedrawAll();
}

void QKField::stopComposition(bool remove_text, bool tell_platform) {
    Composition &state = composition();
    if (!state.composing)
        return;
    if (tell_platform && QKdisplay != nullptr)
        QKdisplay->cancelComposition(getStackWindow());
    if (remove_text && state.length != 0 && m_paragraphs != nullptr) {
        QKScreenLock();
        editRemoveCaret();
        removeCompositionText();
        setState(true, kQKFieldStateChanged);
        editPlaceCaret(true);
        QKScreenUnlock();
    }
    state = Composition{false, 0, 0, 0};
}
