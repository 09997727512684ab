// What menu stacks and the stack's default keys read of buttons: the label, the answer by
// name, the accelerator, the menu mode and submenu, and the keyboard activation. The
// default table asks the button (QKButton); tests put in tables of their own. The button's
// name and its disabled flag are the object's own and need no hook. Every hook is called
// for objects of the button type only.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKObject;
class QKStack;

// Menu mode of a cascading item, whose submenu is a stack.
constexpr uint8_t kQKButtonMenuModeCascade = 10;

struct QKMenuButtonHooks {
    // The label (borrowed), or null without one.
    QKStringRef (*getLabel)(QKObject *button);
    // The item answers with its name rather than its label.
    bool (*answersByName)(QKObject *button);
    uint16_t (*getAcceleratorKey)(QKObject *button);
    uint8_t (*getAcceleratorModifiers)(QKObject *button);
    uint8_t (*getMenuMode)(QKObject *button);
    QKStack *(*getSubmenu)(QKObject *button);
    // As from the keyboard: menu, hilite, click messages.
    void (*activate)(QKObject *button, bool from_mnemonic, uint32_t key_code);
};

// Never null; null puts the button's own table back.
const QKMenuButtonHooks &QKMenuButtonGetHooks();
void QKMenuButtonSetHooks(const QKMenuButtonHooks *hooks);

bool QKMenuButtonIs(const QKObject *object);
// A button's label, or its name without one; another control's name (borrowed, never null).
QKStringRef QKMenuButtonEffectiveLabel(QKObject *control);
// What an item answers with: its name when it is a button that answers by name and has a
// non-empty name, else its effective label (borrowed).
QKStringRef QKMenuButtonItemText(QKObject *control);
