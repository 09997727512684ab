// The two key tables of field editing, as data.
#include "text/field/field_key_tables.h"

#include "runtime/globals.h"

// Columns: none, control, option, control+option.
const QKFieldKeyBinding kQKFieldStandardKeys[] = {
    {kQKKeyHome, {39, 42, 42, 17}},
    {kQKKeyLeft, {23, 25, 23, 20}},
    {kQKKeyUp, {33, 42, 33, 20}},
    {kQKKeyRight, {28, 30, 28, 19}},
    {kQKKeyDown, {34, 46, 34, 19}},
    {kQKKeyPageUp, {35, 35, 35, 35}},
    {kQKKeyPageDown, {36, 36, 36, 36}},
    {kQKKeySelect, {38, 18, 38, 18}},
    {kQKKeyEnd, {43, 46, 46, 18}},
    {kQKKeyBackspace, {1, 3, 11, 0}},
    {kQKKeyDelete, {4, 5, 11, 0}},
    {kQKKeyInsert, {0, 14, 0, 0}},
    {kQKKeyTab, {16, 16, 16, 16}},
    {kQKKeyReturn, {21, 19, 21, 19}},
    {kQKKeyPadEnter, {21, 19, 21, 19}},
    {'c', {0, 14, 0, 0}},
    {'v', {0, 15, 0, 0}},
    {'x', {0, 12, 0, 0}},
    {'z', {0, 11, 0, 0}},
    {kQKKeyHelp, {10, 10, 10, 10}},
    {kQKKeyCut, {12, 12, 12, 12}},
    {kQKKeyCopy, {14, 14, 14, 14}},
    {kQKKeyPaste, {15, 15, 15, 15}},
    {kQKKeyUndo, {11, 11, 11, 11}},
    {kQKKeyWheelUp, {49, 0, 0, 0}},
    {kQKKeyWheelDown, {50, 0, 0, 0}},
    {kQKKeyWheelLeft, {51, 0, 0, 0}},
    {kQKKeyWheelRight, {52, 0, 0, 0}},
    {0, {0, 0, 0, 0}},
};

// Rows here differ in effect from the standard table for the same key: Control with 'v' pages down
// (36) instead of pasting (15), 'y' pastes, and Delete repeats the Backspace row, so it deletes
// backwards. Control with 'k' maps to 13, which uses the key up without an edit. The row with key
// 0 must stay last.
const QKFieldKeyBinding kQKFieldEmacsKeys[] = {
    {kQKKeyHome, {37, 17, 37, 17}},
    {kQKKeyLeft, {23, 25, 23, 20}},
    {kQKKeyUp, {33, 20, 33, 20}},
    {kQKKeyRight, {28, 30, 28, 19}},
    {kQKKeyDown, {34, 19, 34, 19}},
    {kQKKeyPageUp, {35, 35, 35, 35}},
    {kQKKeyPageDown, {36, 36, 36, 36}},
    {kQKKeySelect, {38, 18, 38, 18}},
    {kQKKeyEnd, {38, 18, 38, 18}},
    {kQKKeyBackspace, {1, 3, 11, 0}},
    {kQKKeyDelete, {1, 3, 11, 0}},
    {kQKKeyInsert, {0, 14, 0, 0}},
    {kQKKeyTab, {16, 16, 16, 16}},
    {kQKKeyPadTab, {16, 16, 16, 16}},
    {kQKKeyReturn, {21, 19, 21, 19}},
    {kQKKeyPadEnter, {21, 19, 21, 19}},
    {'a', {0, 39, 40, 27}},
    {'b', {0, 23, 0, 25}},
    {'d', {0, 4, 5, 0}},
    {'e', {0, 43, 44, 32}},
    {'f', {0, 28, 0, 30}},
    {'h', {0, 1, 0, 3}},
    {'k', {0, 13, 0, 0}},
    {'l', {0, 47, 0, 0}},
    {'n', {0, 34, 0, 34}},
    {'p', {0, 33, 0, 33}},
    {'v', {0, 36, 35, 42}},
    {'y', {0, 15, 0, 0}},
    {'[', {0, 39, 27, 42}},
    {']', {0, 43, 32, 46}},
    {kQKKeyHelp, {10, 10, 10, 10}},
    {kQKKeyCut, {12, 12, 12, 12}},
    {kQKKeyCopy, {14, 14, 14, 14}},
    {kQKKeyPaste, {15, 15, 15, 15}},
    {kQKKeyUndo, {11, 11, 11, 11}},
    {kQKKeyWheelUp, {49, 0, 0, 0}},
    {kQKKeyWheelDown, {50, 0, 0, 0}},
    {kQKKeyWheelLeft, {51, 0, 0, 0}},
    {kQKKeyWheelRight, {52, 0, 0, 0}},
    {0, {0, 0, 0, 0}},
};

// The setting is read on each call, so a change to it takes effect with the next key.
const QKFieldKeyBinding *QKFieldCurrentKeyTable() {
    return QKemacskeybindings ? kQKFieldEmacsKeys : kQKFieldStandardKeys;
}

// The first row with the key wins. In the Emacs table, 'A' with control and option becomes 'a',
// takes column 3 and gives 27, the paragraph start.
uint8_t QKFieldLookupKeyAction(const QKFieldKeyBinding *table, uint32_t key, uint32_t modifiers) {
    // Letter rows are kept lower-case.
    if (key >= 'A' && key <= 'Z')
        key += 'a' - 'A';
    // Two bits form the index, 1 for control and 2 for option, so it stays within 0 to 3 and fits
    // the four actions. Other modifiers are ignored.
    uint32_t column = ((modifiers & kQKModifierControl) != 0 ? 1 : 0) | ((modifiers & kQKModifierAlt) != 0 ? 2 : 0);
    // The scan has no length to stop it, just the closing row with key 0.
    for (const QKFieldKeyBinding *row = table; row->key != 0; row++)
        if (row->key == key)
            return row->actions[column];
    // A missing key and a 0 in a row give the same answer, so a caller can't tell them apart.
    return kQKFieldActionType;
}
