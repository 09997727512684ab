// What cards and groups need of subsystems that are not built yet, each in the least form
// the card and the group ask of it:
// - Minimal form (buttons): the tooltip forgets nothing;
// - Minimal form (buttons): the family and the hilite on a card come through a table of
//   hooks that answer 0 and false until the button is built;
// - Minimal form (find, fields): the find command's search of a field comes through a hook
//   that finds nothing, and the engine's current find field is kept here;
// - Minimal form (cards, buttons): the mouse-within control and the native theme: none.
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
void QKTooltipForgetObject(QKObject *object);

struct QKButtonHooks {
    uint16_t (*getFamily)(QKControl *button);
    bool (*getHilite)(QKControl *button, uint32_t card_id);
};
// Never null; the defaults answer 0 and false.
extern const QKButtonHooks *QKbuttonhooks;

// Searches a field on a card; true when found.
extern bool (*QKFieldFindTextHook)(QKControl *field, QKExecutionContext &ctx, uint32_t card_id, uint32_t mode,
                                   QKStringRef text, bool continuing);
extern QKControl *QKfoundfield;

extern QKControl *QKmousewithincontrol;
