// The script core's host: what the core asks of the object model. The core holds objects,
// stacks and cards only as opaque pointers and never calls their members or looks inside
// them; running a handler in an object, sending a call along the message path, the
// behaviours' bookkeeping and what the debugger shows of an object all go through the
// table that the object model installs for every program that links it
// (objects/object_script_host.h). Without the object model there is no table, and no
// object to ask about either.
#pragma once

#include "foundation/foundation.h"
#include "runtime/display.h"

#include <cstdint>

class QKCard;
class QKExecutionContext;
class QKHandler;
class QKObject;
class QKObjectHandle;
class QKParameter;
class QKParentScriptUse;
class QKStack;

struct QKScriptHost {
    // Handler calls.
    // Runs a handler of the object's script; with a behaviour use, in that behaviour's scope.
    uint32_t (*execute_handler)(QKObject *object, QKHandler *handler, QKParameter *parameters,
                                QKParentScriptUse *behaviour);
    // A call that no private handler takes goes to the front scripts (the first answer other
    // than pass and not handled, else pass when any passed, else not handled), then along
    // the message path of the object.
    uint32_t (*handle_front_scripts)(uint8_t kind, QKNameRef name, QKParameter *parameters);
    uint32_t (*handle)(QKObject *object, uint8_t kind, QKNameRef name, QKParameter *parameters);
    // A message sent to the object by the engine (QKObject::message).
    uint32_t (*message)(QKObject *object, QKNameRef name, QKParameter *parameters, bool change_default, bool send,
                        bool force);
    // The value (one reference) of an expression of the object's script.
    void (*eval_expression)(QKObject *object, QKExecutionContext &context, QKStringRef text, QKValueRef &r_value);

    // Behaviours.
    bool (*is_behavior_source)(QKObject *object);
    void (*set_behavior_source)(QKObject *object, bool on);
    // Marks a stack as holding objects used as behaviours.
    void (*set_holds_behaviors)(QKObject *stack);
    // The object's use of its own behaviour, or null.
    QKParentScriptUse *(*get_parent_script_use)(QKObject *object);
    // The script-local declarations of the object's script (QKObject::getScriptLocalCount).
    uint32_t (*get_script_local_count)(QKObject *object);
    bool (*get_script_local_declaration)(QKObject *object, uint32_t index, QKNameRef &r_name,
                                         QKValueRef &r_initial);
    // The object's stack and main stack, or null.
    QKObject *(*get_stack)(QKObject *object);
    QKObject *(*get_main_stack)(QKObject *object);

    // What the debugger and the interrupt check need.
    // The object's long id (one reference); false when it cannot be made.
    bool (*get_long_id)(QKObject *object, QKStringRef &r_text);
    QKWindowRef (*get_stack_window)(QKObject *object);
    // The current card of the stack, or (stack null) of the object's stack; null when none.
    QKCard *(*get_current_card)(QKStack *stack, QKObject *object);
    // The stack's "cantAbort".
    bool (*get_cant_abort)(QKStack *stack);
    // The object's weak handle with one more reference (null when it cannot be made), the
    // object it still points to (null once the object is gone), and its release.
    QKObjectHandle *(*get_handle)(QKObject *object);
    QKObject *(*get_handle_object)(QKObjectHandle *handle);
    void (*release_handle)(QKObjectHandle *handle);
    // Puts the stack's cursor back after a run.
    void (*reset_cursor)(QKStack *stack);
    // Redraws the selected objects (their handles) after a run.
    void (*redraw_selection)();
};

// Set by the object model at start-up; null in a program without it.
extern const QKScriptHost *QKscripthost;

// What a call node keeps of the handler that its last call found in the calling object's own
// script: the object, the serial of that object's handler list at the time, and the
// handler. It stands only while the object is the same and its list still has that serial
// (QKHandlerList::getSerial); anything else takes the path in full.
struct QKOwnHandlerCache {
    QKObject *object;
    uint64_t serial;
    QKHandler *handler;
    uint8_t link; // what the object model noted of the object's link when it kept the handler
};

// The object model's send of a call from a call node: the front scripts, then the message
// path of the object, as handle_front_scripts and handle above do one after the other. When
// nothing on the path comes before the object's own script and the node's cache stands,
// the cached handler runs without the lookup; when the lookup finds the handler in the own
// script, the cache is filled. Set by the object model at start-up (objects/message_path.cpp);
// null in a program without it.
typedef uint32_t (*QKScriptHostSendCall)(QKObject *object, uint8_t kind, QKNameRef name, QKParameter *parameters,
                                         QKOwnHandlerCache &x_cache);
extern QKScriptHostSendCall QKscripthostsendcall;
