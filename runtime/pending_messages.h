// Pending messages: the messages that scripts schedule with a delayed send and the engine's
// own timers ("idle", "internal", "internal2", id 0), one array on the display sorted by due
// time. The operations are members of QKDisplay (display.h); this header holds the entry
// and the signal counters.
#pragma once

#include "foundation/name.h"

#include <cstdint>

class QKExecutionContext;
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

// What the display needs of the object model to deliver, list and free its messages (the
// parameters stay an opaque list to it). The object model installs its table
// (objects/message_delivery.h); until then nothing is delivered or listed.
struct QKPendingMessageHost {
    // Runs a due message on its receiver, the per-run modes reset around the call.
    void (*deliver)(QKObject *object, QKNameRef name, QKParameter *parameters);
    // Frees a message's parameter list (none is allowed).
    void (*free_parameters)(QKParameter *parameters);
    // A list of the one or two values (the second may be none); false when memory is short.
    bool (*make_parameters)(QKStringRef first, QKStringRef second, QKParameter *&r_parameters);
    // An entry's due time, in the context's number format (a new context's without one),
    // and its receiver's long id; new references.
    bool (*describe)(QKExecutionContext *context, const QKPendingMessage &entry, QKStringRef &r_time,
                     QKStringRef &r_long_id);
    // The deletion pool of a wait that dispatches.
    void (*push_pool)(bool dispatch);
    void (*pop_pool)(bool dispatch);
    // Sends "signal" with the parameter which (1 or 2) to the default stack's current card;
    // none: signals are counted down unsent.
    void (*signal)(uint32_t which);
};
// Null puts back the table that delivers nothing.
void QKPendingMessagesSetHost(const QKPendingMessageHost *host);
const QKPendingMessageHost &QKPendingMessagesGetHost();
