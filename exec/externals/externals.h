// External plug-ins: the loaded libraries (one QKExternal per library, shared by every
// owner that lists it, kept in an engine-wide list for the run) and the owners' handler
// tables. A table's entries are sorted by the caseless key of their names, compared by
// identity, and no two share a key: the first registration of a name wins.
//
// The stack and the dispatcher sit below this layer; they reach the tables through the
// host table that QKExternalsInstall puts in place (stacks/external_host.h).
#pragma once

#include <cstdint>

#include "exec/externals/plugin_abi.h"
#include "foundation/foundation.h"
#include "stacks/externals_host.h"

class QKObject;
class QKParameter;
class QKExecutionContext;

// Called for each handler of a library in its own order; false stops the listing.
using QKExternalListCallback = bool (*)(void *context, uint32_t kind, const char *name, uint32_t index);

class QKExternal {
public:
    virtual ~QKExternal();
    virtual const char *getName() = 0;
    virtual uint32_t getHandlerType(uint32_t index) = 0;
    virtual bool listHandlers(QKExternalListCallback callback, void *context) = 0;
    virtual uint32_t handle(QKObject *object, uint8_t kind, uint32_t index, QKParameter *parameters) = 0;
    virtual bool prepare() = 0;
    virtual bool initialize() = 0;
    virtual void finalize() = 0;

    // Lowers the count; at 0 finalize runs.
    void release();

    QKExternal *next = nullptr;
    uint32_t references = 0;
    void *module = nullptr;
    uint32_t reserved = 0;
    // Set once prepare succeeded: a library whose prepare failed is prepared again by the
    // next load, and handed out only once that succeeds.
    bool prepared = false;
};

// A referenced external, or null: the library mapping, the path rules, the probe, prepare
// and initialize.
QKExternal *QKExternalLoad(QKStringRef name);
// A code library by the loader's path rules (the mapping, absolute paths as named, other
// paths with a folder beside the engine only, bare names through the platform's restricted
// search); null when it does not load. The old generation's entry 51 loads through it too.
void *QKExternalLoadLibrary(QKStringRef name);
// At engine close: every external leaves the list and is destroyed, newest first, without
// finalize; the libraries stay loaded.
void QKExternalsShutdown();
// From here to the shutdown, a table that lets its last external go calls no finalize.
void QKExternalsBeginShutdown();
// The engine-wide list, newest first (tests).
QKExternal *QKExternalsFirst();

class QKExternalHandlerList {
public:
    ~QKExternalHandlerList();
    void clear();
    bool load(QKStringRef name);
    // 10 when no entry has the name.
    uint32_t handle(QKObject *object, uint8_t kind, QKNameRef name, QKParameter *parameters);
    bool isEmpty() const { return m_handler_count == 0; }
    bool listHandlers(uint32_t kind, QKStringRef &r_list);
    bool listExternals(QKStringRef &r_list);
    // Releases the externals and frees the entries. A table whose handler is running (a
    // handler that deletes its own stack) goes when the outermost call returns.
    static void destroy(QKExternalHandlerList *list);

    uint32_t getExternalCount() const { return m_external_count; }
    uint32_t getHandlerCount() const { return m_handler_count; }

private:
    // First, for the message path's inline test (QKExternalHostMayHandle).
    QKExternalHandlerFilter m_filter;
    struct Entry {
        QKNameRef name;
        uint16_t external;
        uint16_t handler;
    };
    bool search(QKNameRef key, uint32_t &r_index) const;
    static bool Register(void *context, uint32_t kind, const char *name, uint32_t index);
    void removeEntriesOf(uint32_t external);

    QKExternal **m_externals = nullptr;
    uint32_t m_external_count = 0;
    uint32_t m_external_capacity = 0;
    Entry *m_handlers = nullptr;
    uint32_t m_handler_count = 0;
    uint32_t m_handler_capacity = 0;
    uint32_t m_calls = 0;
    bool m_destroy_pending = false;

public:
    static void checkLayout();
};

// The most externals one table holds: the entries' external index is 16 bits.
constexpr uint32_t kQKExternalListLimit = 65535;

// Puts the host table for the stacks and the dispatcher in place (engine open).
void QKExternalsInstall();

// Calls into plug-in code go through this guard: a structured exception raised in the
// plug-in's own code is caught at the boundary (the Windows layer installs a guard; without
// one, calls are direct). False with the exception's code when one was caught.
using QKExternalGuardedCall = void (*)(void *context);
struct QKExternalCallGuard {
    bool (*call)(QKExternalGuardedCall function, void *context, uint32_t &r_code);
    // Around an engine callback inside a guarded call: the exception that callback raises is
    // not the plug-in's.
    void (*enter_engine)();
    void (*leave_engine)();
};
void QKExternalSetCallGuard(const QKExternalCallGuard *guard);
// Runs function(context) under the guard; false with the code when the plug-in raised.
bool QKExternalGuard(QKExternalGuardedCall function, void *context, uint32_t &r_code);
// Around every engine function a plug-in calls: an exception raised there is the engine's,
// not the plug-in's, and the guard lets it pass.
void QKExternalEngineEnter();
void QKExternalEngineLeave();

// An engine function as the plug-in tables hold it: the same arguments and result, run
// between QKExternalEngineEnter and QKExternalEngineLeave.
template <auto F> struct QKExternalEngineSide;
template <typename R, typename... A, R (*F)(A...)> struct QKExternalEngineSide<F> {
    static R QK_EXTERNAL_CALL call(A... arguments) {
        QKExternalEngineEnter();
        R result = F(arguments...);
        QKExternalEngineLeave();
        return result;
    }
};

// Adds error 634 "external <name> raised exception 0x%08X".
void QKExternalThrowException(const char *name, uint32_t code);

// Execution errors of the handler calls.
enum : uint16_t {
    kQKExecErrorExternalFailed = 634,
    kQKExecErrorExternalNotInitialized = 811,
};

// Adds an execution error at line 0, column 0 with the hint.
void QKExternalThrow(uint16_t error, QKValueRef hint);

// The generations.
QKExternal *QKExternalV1Create();
// The reference variable on "the result" goes at engine close.
void QKExternalV1ReleaseRunState();
QKExternal *QKExternalV0Create();
