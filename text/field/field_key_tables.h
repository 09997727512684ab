// The field's key bindings: the engine key numbers that editing names, and the two tables
// (the standard one and the Emacs one, chosen by "emacskeybindings") that turn a key and
// its control and option modifiers into an editing action.
//
// A table is a run of rows {key, four actions} ended by key 0. The action column is chosen
// by the modifiers: 0 neither, 1 control, 2 option, 3 both. Shift is not a column (moves
// extend the selection with it). A letter row holds for both cases of the letter.
#pragma once

#include "objects/object_events.h"

#include <cstdint>

// Engine key numbers (characters travel as their code).
enum : uint32_t {
    kQKKeyBackspace = 0xff08,
    kQKKeyTab = 0xff09,
    kQKKeyReturn = 0xff0d,
    kQKKeyEscape = 0xff1b,
    kQKKeyWheelDown = 0xff1c,
    kQKKeyWheelUp = 0xff1d,
    kQKKeyWheelLeft = 0xff1e,
    kQKKeyWheelRight = 0xff1f,
    kQKKeyHome = 0xff50,
    kQKKeyLeft = 0xff51,
    kQKKeyUp = 0xff52,
    kQKKeyRight = 0xff53,
    kQKKeyDown = 0xff54,
    kQKKeyPageUp = 0xff55,
    kQKKeyPageDown = 0xff56,
    kQKKeyEnd = 0xff57,
    kQKKeySelect = 0xff60,
    kQKKeyInsert = 0xff63,
    kQKKeyPadTab = 0xff89,
    kQKKeyPadEnter = 0xff8d,
    kQKKeyDelete = 0xffff,
    kQKKeyCopy = 0x1004ff02,
    kQKKeyCut = 0x1004ff03,
    kQKKeyPaste = 0x1004ff04,
    kQKKeyUndo = 0x1004ff65,
    kQKKeyHelp = 0x1004ff6a,
};

// The modifier bits are the engine's (objects/object_events.h): shift, control, alt (option).

// Editing actions (the caret moves share their codes with the paragraph's, the deletions
// theirs).
enum : uint8_t {
    kQKFieldActionType = 0,
    kQKFieldActionDeleteBackChar = 1,
    kQKFieldActionDeleteBackWord = 3,
    kQKFieldActionDeleteForwardChar = 4,
    kQKFieldActionDeleteForwardWord = 5,
    kQKFieldActionHelp = 10,
    kQKFieldActionUndo = 11,
    kQKFieldActionCut = 12,
    kQKFieldActionNothing = 13,
    kQKFieldActionCopy = 14,
    kQKFieldActionPaste = 15,
    kQKFieldActionTab = 16,
    kQKFieldActionFocusFirst = 17,
    kQKFieldActionFocusLast = 18,
    kQKFieldActionFocusNext = 19,
    kQKFieldActionFocusPrevious = 20,
    kQKFieldActionReturn = 21,
    kQKFieldActionReturnAndLeft = 22,
    kQKFieldActionLeftChar = 23,
    kQKFieldActionLeftWord = 25,
    kQKFieldActionParagraphStart = 27,
    kQKFieldActionRightChar = 28,
    kQKFieldActionRightWord = 30,
    kQKFieldActionParagraphEnd = 32,
    kQKFieldActionUp = 33,
    kQKFieldActionDown = 34,
    kQKFieldActionPageUp = 35,
    kQKFieldActionPageDown = 36,
    kQKFieldActionListTop = 37,
    kQKFieldActionListBottom = 38,
    kQKFieldActionLineStart = 39,
    kQKFieldActionBackSentence = 40,
    kQKFieldActionTextStart = 42,
    kQKFieldActionLineEnd = 43,
    kQKFieldActionForwardSentence = 44,
    kQKFieldActionTextEnd = 46,
    kQKFieldActionCentre = 47,
    kQKFieldActionScrollFirst = 49,
    kQKFieldActionScrollLast = 56,
};

struct QKFieldKeyBinding {
    uint32_t key;
    uint8_t actions[4];
};

extern const QKFieldKeyBinding kQKFieldStandardKeys[];
extern const QKFieldKeyBinding kQKFieldEmacsKeys[];

// The table of the current binding ("emacskeybindings").
const QKFieldKeyBinding *QKFieldCurrentKeyTable();
// The action of a key under the modifiers in a table; 0 (type) for a key not in it.
uint8_t QKFieldLookupKeyAction(const QKFieldKeyBinding *table, uint32_t key, uint32_t modifiers);
