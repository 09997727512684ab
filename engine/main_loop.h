// The engine's fibers and its main loop.
//
// The main thread's own fiber only creates, switches to and deletes engine fibers; all
// script execution happens on an engine fiber. The first engine fiber runs initialise;
// after it, one loop fiber at a time repeats the main-loop step until the quit flag is set
// or a script asked for a different stack size, and the main fiber then makes the next one
// with the new reserve. The fiber primitives come from the platform through QKFiberSystem,
// so that the size rules can be run over a test double.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKFiberSystem {
public:
    // A new fiber with the stack reserve (commit kQKStackCommitSize) that runs entry with
    // the argument; null when the system cannot make it. Entry never returns on a real
    // fiber: it switches back to the main fiber and is deleted there.
    virtual void *create(uint32_t reserve, void (*entry)(void *), void *argument) = 0;
    virtual void switchTo(void *fiber) = 0;
    virtual void destroy(void *fiber) = 0;
    virtual void *mainFiber() = 0;

protected:
    virtual ~QKFiberSystem() {}
};

// The record handed to the first engine fiber.
struct QKEngineInitArgs {
    int32_t argument_count;
    QKStringRef *arguments;   // the module path first
    QKStringRef *environment; // null-terminated; "NAME=value" each
    uint8_t succeeded;        // 1 once initialise has run and succeeded
};

// How the fiber stages end.
enum QKEngineRunResult {
    kQKEngineRunOk,          // carry on (after the loop: run close)
    kQKEngineRunNoFiber,     // no engine fiber could be made: exit code -1
    kQKEngineRunInitFailed,  // initialise failed: the failure report, exit code -1
};

// Step 10 of the entry: the first engine fiber runs initialise.
QKEngineRunResult QKEngineRunInitFiber(QKFiberSystem &fibers, QKEngineInitArgs &x_args);
// Step 11: loop fibers until the quit flag is set.
QKEngineRunResult QKEngineRunMainLoop(QKFiberSystem &fibers);

// The fibers' entries (exposed for tests with a fiber double).
void QKEngineInitFiberProc(void *init_args);
void QKEngineLoopFiberProc(void *ignored);

// One turn of the main loop.
void QKEngineMainLoopIteration();
