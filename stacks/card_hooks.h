// What cards and groups need of subsystems that are not built yet, each in the least form
// the card and the group ask of it:
// - the family and the hilite on a card come through a table whose defaults ask the button
//   (tests put in tables of their own);
// - the find command's search of a field comes through a hook whose default is the
//   field's own search (the card walks' tests put in a search of their own);
// - the default-button look, the style and the hilite setter of a button come through a
//   second table whose defaults ask the button.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKCard;
class QKControl;
class QKExecutionContext;
class QKObject;

// The selection and undo lists as cards, groups and the control base reach them; each
// does nothing but the object's own select or deselect while the engine has no lists.
// Removing and adding send no message.
void QKSelectionListRemove(QKObject *object);
void QKSelectionListAdd(QKObject *object);
void QKSelectionListClearSilently();
void QKUndoListFreeAll();
// The engine's tooltip forgets the object as its target (controls/tooltip.cpp).
void QKTooltipForgetObject(QKObject *object);

struct QKButtonHooks {
    uint16_t (*getFamily)(QKControl *button);
    bool (*getHilite)(QKControl *button, uint32_t card_id);
};
// Never null; the defaults ask the button (0 and false for another control).
extern const QKButtonHooks *QKbuttonhooks;

// Searches a field on a card; true when found. The field that holds found text is the
// text state's (text/field/text_state.h).
extern bool (*QKFieldFindTextHook)(QKControl *field, QKExecutionContext &ctx, uint32_t card_id, uint32_t mode,
                                   QKStringRef text, bool continuing);

// What the card's focus and the group's radio family change of buttons.
struct QKButtonStateHooks {
    // The default-button look on or off.
    void (*setHiliteState)(QKControl *button, bool on);
    bool (*isRadioButton)(QKControl *button);
    // Whether the hilite is one for all cards rather than one a card.
    bool (*sharesHilite)(QKControl *button);
    // Sets the hilite on the card (null: the shared hilite), redrawing the button.
    void (*setHilite)(QKControl *button, QKCard *card, bool on);
};
// Never null; the defaults ask the button (nothing and false for another control).
extern const QKButtonStateHooks *QKbuttonstatehooks;
