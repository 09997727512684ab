// The hook list: native providers that the script machinery asks before its own lookup. A
// provider of kind 0 may claim a handler name when a call is parsed and then runs the call
// in place of any script handler. Entries are kept newest first; nothing in the engine
// registers one itself.
#pragma once

#include "foundation/name.h"

#include <cstdint>

class QKParameter;

constexpr int32_t kQKHookKindNativeHandler = 0;
// Five operations (four of two arguments, an optional fifth of four); nobody consults them.
constexpr int32_t kQKHookKindOther = 1;

// The operations table of a native handler provider.
struct QKNativeHandlerHook {
    bool (*canHandle)(QKNameRef name);
    // True when the provider ran the call; its status is then the call's.
    bool (*handle)(QKNameRef name, QKParameter *parameters, uint32_t &r_status);
};

struct QKHook {
    QKHook *next;
    int32_t kind;
    const void *operations;
};

// Head of the list, newest first; empty at start.
extern QKHook *QKhooks;

// Answers true to stop the walk.
typedef bool (*QKHookCaller)(void *data, const void *operations);

// Adds an entry at the head; false when it cannot be allocated.
bool QKHookRegister(int32_t kind, const void *operations);
// Removes the first (most recent) entry with that kind and table; nothing when none.
void QKHookUnregister(int32_t kind, const void *operations);
// Calls the caller on each entry of the kind, newest first, until one answers true.
bool QKHooksCall(int32_t kind, QKHookCaller caller, void *data);

// Whether a provider claims the handler name (asked when a call is parsed).
bool QKHooksCallFirst(QKNameRef name);
// Runs a claimed call through the providers; false when none handled it.
bool QKHooksHandle(QKNameRef name, QKParameter *parameters, uint32_t &r_status);
// The status of a call that was claimed at parse time: only the providers are tried, and
// a call that none of them handles is not handled (10) whatever script handlers exist.
uint32_t QKHooksRunNativeCall(QKNameRef name, QKParameter *parameters);
