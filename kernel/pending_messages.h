// Pending messages: the messages that scripts schedule with a delayed send and the engine's
// own timers ("idle", "internal", "internal2", id 0), one array on the display sorted by due
// time. The operations are members of QKDisplay (display.h); this header holds the entry
// and the signal counters.
#pragma once

#include "foundation/name.h"

#include <cstdint>

class QKObject;
class QKParameter;

struct QKPendingMessage {
    QKObject *object;        // the receiver, not owned
    QKNameRef name;          // one reference
    double time;             // due time, seconds on the system clock
    QKParameter *parameters; // owned, may be none
    uint32_t id;             // 0 for the engine's own timers
};

// Pending signal notifications; nothing on this platform raises them.
extern uint16_t QKsignal1count, QKsignal2count;

// Nesting depth of display waits (scripts read it).
extern uint16_t QKwaitdepth;
