// What cards and groups need of subsystems that are not built yet, each in the least form
// the card and the group ask of it:
// - Minimal form (buttons): the family and the hilite on a card come through a table of
//   hooks that answer 0 and false until the button is built;
// - Minimal form (find): the find command's search of a field comes through a hook, whose
//   default is the field's own search, until the card walk of the find command is built;
// - Minimal form (buttons): the default-button look, the style and the hilite setter of a
//   button come through a second table of hooks that answer "not a radio button" and
//   change nothing until the button is built;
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
// Never null; the defaults answer 0 and false.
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
// Never null; the defaults do nothing and answer false.
extern const QKButtonStateHooks *QKbuttonstatehooks;
