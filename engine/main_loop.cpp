#include "engine/main_loop.h"

#include <cerrno>

#include "controls/tooltip.h"
#include "runtime/deferred_actions.h"
#include "runtime/display.h"
#include "engine/engine.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_globals.h"
#include "objects/object.h"
#include "objects/object_list.h"
#include "objects/script_lists.h"
#include "platform/services/system_services.h"
#include "stacks/stack.h"

// The fiber system of the running process; set by the two run functions.
static QKFiberSystem *s_fibers = nullptr;

void QKEngineInitFiberProc(void *init_args) {
    QKEngineInitArgs *args = static_cast<QKEngineInitArgs *>(init_args);
    QKerrnocell = &errno;
    args->succeeded = QKEngineInitialize(args->argument_count, args->arguments, args->environment) ? 1 : 0;
    s_fibers->switchTo(s_fibers->mainFiber());
}

// Repeats the step until quitting, or until a script changed "stacklimit" (tested after
// each step), then hands control back to the main fiber, which deletes this one.
void QKEngineLoopFiberProc(void *) {
    QKstacktop = __builtin_frame_address(0);
    QKerrnocell = &errno;
    while (QKquitflag == 0) {
        QKEngineMainLoopIteration();
        if (QKstacklimit != QKeffectivestacklimit)
            break;
    }
    s_fibers->switchTo(s_fibers->mainFiber());
}

QKEngineRunResult QKEngineRunInitFiber(QKFiberSystem &fibers, QKEngineInitArgs &x_args) {
    s_fibers = &fibers;
    x_args.succeeded = 0;
    void *fiber = fibers.create(QKeffectivestacklimit, QKEngineInitFiberProc, &x_args);
    if (fiber == nullptr)
        return kQKEngineRunNoFiber;
    fibers.switchTo(fiber);
    fibers.destroy(fiber);
    return x_args.succeeded != 0 ? kQKEngineRunOk : kQKEngineRunInitFailed;
}

// A fiber with the asked reserve, else with 1 MiB less while the reserve is at least 1 MiB.
// The reserve never falls below the 64 KiB floor: a 0-byte reserve would make the system
// take the executable's default, and the recursion cap below would wrap.
static void *CreateLoopFiber(QKFiberSystem &fibers) {
    if (QKstacklimit < kQKStackFloor)
        QKstacklimit = kQKStackFloor;
    void *fiber = fibers.create(QKstacklimit, QKEngineLoopFiberProc, nullptr);
    while (fiber == nullptr && QKstacklimit >= kQKStackBackoff) {
        QKstacklimit -= kQKStackBackoff;
        if (QKstacklimit < kQKStackFloor)
            QKstacklimit = kQKStackFloor;
        fiber = fibers.create(QKstacklimit, QKEngineLoopFiberProc, nullptr);
    }
    return fiber;
}

QKEngineRunResult QKEngineRunMainLoop(QKFiberSystem &fibers) {
    s_fibers = &fibers;
    while (QKquitflag == 0) {
        void *fiber = CreateLoopFiber(fibers);
        if (fiber == nullptr)
            return kQKEngineRunNoFiber;
        QKeffectivestacklimit = QKstacklimit;
        // Handlers may use the stack less the last 64 KiB; the limit is never raised here.
        uint32_t cap = QKeffectivestacklimit - kQKStackFloor;
        if (QKrecursionlimit > cap)
            QKrecursionlimit = cap;
        fibers.switchTo(fiber);
        fibers.destroy(fiber);
    }
    return kQKEngineRunOk;
}

// Step 2: nothing iconified, pending, open or connected.
static bool NothingLeftToDo() {
    return QKiconicstackcount == 0 && (QKdisplay == nullptr || QKdisplay->getMessageCount() == 0) &&
           (QKstacks == nullptr || QKstacks->isEmpty()) && QKsocketcount == 0;
}

static QKObject *DefaultCard() {
    return QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
}

static void SendToDefaultCard(QKNameRef message) {
    QKObject *card = DefaultCard();
    if (card != nullptr)
        card->message(message, nullptr, false, true, false);
}

// The per-run modes after script runs, the display first.
static void ResetModes() {
    QKExecutionGlobalsReset(true);
    QKlockmessages = false;
}

void QKEngineMainLoopIteration() {
    QKstacktop = __builtin_frame_address(0);
    if (NothingLeftToDo()) {
        SendToDefaultCard(QKN_shutDown);
        QKquitflag = 1;
        return;
    }
    QKdisplay->wait(QKmaxwait, true, true);
    ResetModes();
    if ((QKdeferredactions & 1) != 0)
        QKRunDeferredActions(1);
    // Objects that handlers deleted are freed here, where no handler runs.
    if ((QKdeferredactions & kQKDeferredDeletions) != 0)
        QKRunDeferredActions(kQKDeferredDeletions);
    QKmemoryexhausted = false;
    if (QKtracedoneobject != nullptr) {
        QKObject *target = QKtracedoneobject;
        QKtracedoneobject = nullptr;
        target->message(QKN_traceDone, nullptr, false, true, false);
    }
    // The tip may stand over a stack that goes.
    if (QKstackstodestroy != nullptr && !QKstackstodestroy->isEmpty()) {
        QKTooltipCloseTip();
        QKstackstodestroy->destroyPending();
    }
    QKScriptListsPurge();
    QKdisplay->deliverSignals();
    QKdefaultstack = QKhomestack;
    if (QKSystemGetServices() != nullptr)
        QKSystemGetServices()->setAlarm(0.0);
}
