// Engine state that the object base's event operations keep: the popped-up menu, the
// modifier keys and the object a drag started from.
#pragma once

#include <cstdint>

#include "runtime/event_queue.h"

class QKObject;
class QKStack;

// The menu stack shown as a popped-up menu, the object that opened it, how many menus are
// open, and whether a release is being passed to a menu's card.
extern QKStack *QKshownmenu;
extern QKObject *QKmenuowner;
extern uint16_t QKopenmenucount;
extern bool QKmenurelease;

// The object that last received "dragStart".
extern QKObject *QKdragsource;

// Modifier keys that are down (QKmodifierstate, kept with the event queue's input state):
// bit 0 Shift, bit 1 Control, bit 2 Alt.
constexpr uint16_t kQKModifierShift = 0x1;
constexpr uint16_t kQKModifierControl = 0x2;
constexpr uint16_t kQKModifierAlt = 0x4;
