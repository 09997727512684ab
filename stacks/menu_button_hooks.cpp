// The buttons as menus and keys read them (see menu_button_hooks.h).
#include "stacks/menu_button_hooks.h"

#include "controls/button.h"
#include "objects/object.h"

namespace {

// The flag decides, not the text: without it the answer is null, and QKMenuButtonEffectiveLabel
// falls back to the name.
QKStringRef ButtonLabel(QKObject *object) {
    QKButton *button = QKButtonFrom(object);
    return button != nullptr && button->getFlag(kQKButtonFlagHasLabel) ? button->getLabel() : nullptr;
}
bool ButtonAnswersByName(QKObject *object) {
    QKButton *button = QKButtonFrom(object);
    return button != nullptr && button->getMenuUsesTags();
}
uint16_t ButtonKey(QKObject *object) {
    QKButton *button = QKButtonFrom(object);
    return button != nullptr ? button->getAcceleratorKey() : 0;
}
uint8_t ButtonModifiers(QKObject *object) {
    QKButton *button = QKButtonFrom(object);
    return button != nullptr ? button->getAcceleratorModifiers() : 0;
}
uint8_t ButtonMenuMode(QKObject *object) {
    QKButton *button = QKButtonFrom(object);
    return button != nullptr ? button->getMenuMode() : 0;
}
QKStack *ButtonSubmenu(QKObject *object) {
    QKButton *button = QKButtonFrom(object);
    return button != nullptr ? button->getMenuStack() : nullptr;
}
// The mnemonic flag is dropped here; only the key code reaches the button.
void ButtonActivate(QKObject *object, bool, uint32_t key_code) {
    if (QKButton *button = QKButtonFrom(object))
        button->activate(key_code);
}

// Filled by position, so the order must follow the members of QKMenuButtonHooks. The modifiers and
// menu mode hooks have the same signature: swapping them would still compile.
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

// Keeps the pointer, not a copy, so a table must live as long as it is installed.
void QKMenuButtonSetHooks(const QKMenuButtonHooks *hooks) {
    s_hooks = hooks != nullptr ? hooks : &s_buttons;
}

bool QKMenuButtonIs(const QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeButton;
}

// The control must not be null: the type test accepts null, but NameOf reads through the pointer.
QKStringRef QKMenuButtonEffectiveLabel(QKObject *control) {
    QKStringRef label = QKMenuButtonIs(control) ? s_hooks->getLabel(control) : nullptr;
    return label != nullptr ? label : NameOf(control);
}

QKStringRef QKMenuButtonItemText(QKObject *control) {
    QKStringRef name = NameOf(control);
    // The type test comes first because hooks take buttons only. A button named "open" and
    // labelled "Open File" gives "open" if it answers by name, else "Open File".
    if (QKMenuButtonIs(control) && !QKStringIsEmpty(name) && s_hooks->answersByName(control))
        return name;
    return QKMenuButtonEffectiveLabel(control);
}
