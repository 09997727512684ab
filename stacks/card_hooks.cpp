// The card's and group's neighbours as they stand (see card_hooks.h).
#include "stacks/card_hooks.h"

#include "controls/button.h"
#include "objects/object.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "stacks/card.h"
#include "text/field/field.h"
#include "util/geometry.h"

// Exactly one branch runs, so callers need not test for the list themselves.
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

// Without a list there is no object to name, so unlike removing and adding this has nothing to
// fall back on.
void QKSelectionListClearSilently() {
    if (QKselectionlist != nullptr)
        QKselectionlist->clearSilently();
}

void QKUndoListFreeAll() {
    if (QKundolist != nullptr)
        QKundolist->freeAll();
}

// The button's own answers; a control of another type answers 0 and false.
static QKButton *AsButton(QKControl *control) {
    // The answers below take a null result to mean that the control is no button, so each one
    // tests it before asking anything.
    return QKButtonFrom(control);
}

static uint16_t ButtonFamily(QKControl *control) {
    QKButton *button = AsButton(control);
    return button != nullptr ? button->getFamily() : 0;
}

static bool ButtonHilite(QKControl *control, uint32_t card_id) {
    QKButton *button = AsButton(control);
    return button != nullptr && button->getHilite(card_id);
}

// The entries are matched by position: the family first, then the hilite, as the struct declares
// them.
static const QKButtonHooks s_buttons = {ButtonFamily, ButtonHilite};
const QKButtonHooks *QKbuttonhooks = &s_buttons;

static bool FieldFindText(QKControl *field, QKExecutionContext &ctx, uint32_t card_id, uint32_t mode, QKStringRef text,
                          bool continuing) {
    // The type is tested first because the static_cast below checks nothing itself.
    if (field == nullptr || field->getType() != kQKObjectTypeField)
        return false;
    return static_cast<QKField *>(field)->findText(ctx, card_id, mode, text, continuing);
}

bool (*QKFieldFindTextHook)(QKControl *field, QKExecutionContext &ctx, uint32_t card_id, uint32_t mode, QKStringRef text,
                            bool continuing) = FieldFindText;

static void ButtonDefaultLook(QKControl *control, bool on) {
    if (QKButton *button = AsButton(control))
        button->setDefaultLook(on);
}
static bool ButtonIsRadio(QKControl *control) {
    QKButton *button = AsButton(control);
    return button != nullptr && button->getStyle() == kQKButtonStyleRadio;
}
static bool ButtonSharesHilite(QKControl *control) {
    QKButton *button = AsButton(control);
    return button != nullptr && button->getFlag(kQKButtonFlagSharedHilite);
}
// A null card becomes id 0, which stands for the shared hilite.
static void ButtonSetHilite(QKControl *control, QKCard *card, bool on) {
    if (QKButton *button = AsButton(control))
        button->setHiliteAndRedraw(card != nullptr ? card->getId() : 0, on ? 1 : 0);
}

// The order must follow the struct. The radio and shared-hilite entries have the same signature,
// so swapping them would still compile and quietly exchange their answers.
static const QKButtonStateHooks s_button_states = {ButtonDefaultLook, ButtonIsRadio, ButtonSharesHilite,
                                                   ButtonSetHilite};
// The table is constant but the pointer is not, so another table can be put in at run time.
const QKButtonStateHooks *QKbuttonstatehooks = &s_button_states;
