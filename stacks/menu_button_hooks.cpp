// The buttons as menus and keys read them (see menu_button_hooks.h).
#include "stacks/menu_button_hooks.h"

#include "objects/object.h"

namespace {

QKStringRef NoLabel(QKObject *) { return nullptr; }
bool NotByName(QKObject *) { return false; }
uint16_t NoKey(QKObject *) { return 0; }
uint8_t NoModifiers(QKObject *) { return 0; }
uint8_t NoMenuMode(QKObject *) { return 0; }
QKStack *NoSubmenu(QKObject *) { return nullptr; }
void NoActivation(QKObject *, bool, uint32_t) {}

const QKMenuButtonHooks s_no_buttons = {NoLabel, NotByName, NoKey, NoModifiers, NoMenuMode, NoSubmenu, NoActivation};
const QKMenuButtonHooks *s_hooks = &s_no_buttons;

QKStringRef NameOf(QKObject *object) {
    QKNameRef name = object->getName();
    return name != nullptr ? QKNameGetString(name) : kQKEmptyString;
}

} // namespace

const QKMenuButtonHooks &QKMenuButtonGetHooks() {
    return *s_hooks;
}

void QKMenuButtonSetHooks(const QKMenuButtonHooks *hooks) {
    s_hooks = hooks != nullptr ? hooks : &s_no_buttons;
}

bool QKMenuButtonIs(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeButton;
}

QKStringRef QKMenuButtonEffectiveLabel(QKObject *control) {
    QKStringRef label = QKMenuButtonIs(control) ? s_hooks->getLabel(control) : nullptr;
    return label != nullptr ? label : NameOf(control);
}

QKStringRef QKMenuButtonItemText(QKObject *control) {
    QKStringRef name = NameOf(control);
    if (QKMenuButtonIs(control) && !QKStringIsEmpty(name) && s_hooks->answersByName(control))
        return name;
    return QKMenuButtonEffectiveLabel(control);
}
