// The buttons as menus and keys read them (see menu_button_hooks.h).
#include "stacks/menu_button_hooks.h"

#include "controls/button.h"
#include "objects/object.h"

namespace {

QKButton *Button(QKObject *object) {
    return static_cast<QKButton *>(object);
}

QKStringRef ButtonLabel(QKObject *b) {
    QKButton *button = Button(b);
    return button->getFlag(kQKButtonFlagHasLabel) ? button->getLabel() : nullptr;
}
bool ButtonAnswersByName(QKObject *b) { return Button(b)->getMenuUsesTags(); }
uint16_t ButtonKey(QKObject *b) { return Button(b)->getAcceleratorKey(); }
uint8_t ButtonModifiers(QKObject *b) { return Button(b)->getAcceleratorModifiers(); }
uint8_t ButtonMenuMode(QKObject *b) { return Button(b)->getMenuMode(); }
QKStack *ButtonSubmenu(QKObject *b) { return Button(b)->getMenuStack(); }
void ButtonActivate(QKObject *b, bool, uint32_t key_code) { Button(b)->activate(key_code); }

const QKMenuButtonHooks s_buttons = {ButtonLabel, ButtonAnswersByName, ButtonKey, ButtonModifiers,
                                     ButtonMenuMode, ButtonSubmenu, ButtonActivate};
const QKMenuButtonHooks *s_hooks = &s_buttons;

QKStringRef NameOf(QKObject *object) {
    QKNameRef name = object->getName();
    return name != nullptr ? QKNameGetString(name) : kQKEmptyString;
}

} // namespace

const QKMenuButtonHooks &QKMenuButtonGetHooks() {
    return *s_hooks;
}

void QKMenuButtonSetHooks(const QKMenuButtonHooks *hooks) {
    s_hooks = hooks != nullptr ? hooks : &s_buttons;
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
