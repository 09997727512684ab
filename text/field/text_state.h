// The text state that all fields share: one field has the text focus (or keeps its
// selection after losing it), one holds the caret, one holds found text, one was clicked
// last (the drag source is the event layer's QKdragsource). Keeping it in one record means that a field being closed or deleted forgets
// itself from every role in one place (QKFieldTextStateForget).
#pragma once

#include "util/geometry.h"

#include <cstdint>

class QKBlock;
class QKField;

struct QKFieldTextState {
    // The field last clicked with the browse tool and where (window coordinates).
    QKField *clicked = nullptr;
    QKPoint click_location = {0, 0};
    // Offsets of the character under the last press in a locked field (the link lookup).
    int32_t click_start = 0, click_end = 0;
    // The link under the press: its first and last block and its rectangle.
    QKBlock *link_first = nullptr, *link_last = nullptr;
    QKRectangle link_rect = {0, 0, 0, 0};
    // The field holding found text (its range is kept in the field).
    QKField *found = nullptr;
    // Whether a caret is drawn, and by which field.
    bool caret_shown = false;
    QKField *caret_field = nullptr;
    // The two caret rectangles of the caret position (they differ at a direction change).
    QKRectangle caret_primary = {0, 0, 0, 0}, caret_secondary = {0, 0, 0, 0};
    // The caret's x kept while moving up and down.
    int32_t goal_x = 0;
    // The running mouse selection: by words, by lines, extending.
    bool word_mode = false, line_mode = false, extend_mode = false;
    // Off only while a click in a list toggles its line off.
    bool hilite_mode = true;
};

extern QKFieldTextState QKtextstate;

// The field that has the text focus, or keeps its selection after losing it.
extern QKField *QKactivefield;

// Drops the field from every role of the text state (and as the active field).
void QKFieldTextStateForget(QKField *field);
