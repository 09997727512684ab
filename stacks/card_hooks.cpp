// The card's and group's neighbours as they stand (see card_hooks.h).
#include "stacks/card_hooks.h"

#include "objects/object.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "text/field/field.h"
#include "util/geometry.h"

void QKSelectionListRemove(QKObject *object) {
    if (QKselectionlist != nullptr)
        QKselectionlist->remove(object, false);
    else
        object->deselect();
}

void QKSelectionListAdd(QKObject *object) {
    if (QKselectionlist != nullptr)
        QKselectionlist->add(object, false);
    else
        object->select();
}

void QKSelectionListClearSilently() {
    if (QKselectionlist != nullptr)
        QKselectionlist->clearSilently();
}

void QKUndoListFreeAll() {
    if (QKundolist != nullptr)
        QKundolist->freeAll();
}

static uint16_t NoFamily(QKControl *button) {
    return 0;
}

static bool NoHilite(QKControl *button, uint32_t card_id) {
    return false;
}

static const QKButtonHooks s_no_buttons = {NoFamily, NoHilite};
const QKButtonHooks *QKbuttonhooks = &s_no_buttons;

static bool FieldFindText(QKControl *field, QKExecutionContext &ctx, uint32_t card_id, uint32_t mode, QKStringRef text,
                          bool continuing) {
    if (field == nullptr || field->getType() != kQKObjectTypeField)
        return false;
    return static_cast<QKField *>(field)->findText(ctx, card_id, mode, text, continuing);
}

bool (*QKFieldFindTextHook)(QKControl *field, QKExecutionContext &ctx, uint32_t card_id, uint32_t mode, QKStringRef text,
                            bool continuing) = FieldFindText;

static void NoHiliteState(QKControl *button, bool on) {}
static bool NotRadio(QKControl *button) {
    return false;
}
static bool NotShared(QKControl *button) {
    return false;
}
static void NoSetHilite(QKControl *button, QKCard *card, bool on) {}

static const QKButtonStateHooks s_no_button_states = {NoHiliteState, NotRadio, NotShared, NoSetHilite};
const QKButtonStateHooks *QKbuttonstatehooks = &s_no_button_states;
