// Plug-ins are code of other compilers: an exception they raise (a structured exception,
// as their C++ throws and faults are) must not unwind through the engine's frames, which
// know nothing of it. Each call into a plug-in sets a jump buffer; a vectored handler,
// which sees every exception first, jumps back to it when the exception began in the
// plug-in's own code, that is while no engine function the plug-in called is running.
// The thread's handler chain (the TEB's list of SEH frames) is put back as it was at the
// call, since the frames the plug-in registered died with the jump.
//
// Posts to the engine thread go through the notification queue.
#include "platform/windows/entry/externals_guard.h"

#include <windows.h>

#include <csetjmp>

#include "exec/externals/externals.h"
#include "exec/externals/main_thread.h"
#include "platform/windows/notify.h"

namespace {

// One guarded call; calls nest (a plug-in's handler runs script that calls a plug-in).
struct Frame {
    std::jmp_buf jump;
    Frame *outer;
    void *handler_chain;
    uint32_t engine_depth; // engine functions running inside this call
    DWORD code;
};

thread_local Frame *t_frame = nullptr;

// The GCC C++ exception code, the debugger's string and thread-name notices, and
// breakpoints go on to their own handlers.
bool IsOthers(DWORD code) {
    return code == 0x20474343u || code == 0x40010006u || code == 0x4001000Au || code == 0x406D1388u ||
           code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP || code == 0xE06D7363u;
}

LONG CALLBACK Vectored(EXCEPTION_POINTERS *info) {
    Frame *frame = t_frame;
    if (frame == nullptr || frame->engine_depth != 0)
        return EXCEPTION_CONTINUE_SEARCH;
    DWORD code = info->ExceptionRecord->ExceptionCode;
    if (IsOthers(code))
        return EXCEPTION_CONTINUE_SEARCH;
    frame->code = code;
    std::longjmp(frame->jump, 1);
}

// The head of the SEH frame list is the first word of the TEB, at fs:0 on x86.
void *HandlerChain() {
    void *chain = nullptr;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(chain));
    return chain;
}

void SetHandlerChain(void *chain) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(chain) : "memory");
}

// Out of line, so that the jump buffer's frame is this function's and no local of the
// caller lives in a register across the jump.
__attribute__((noinline)) bool Call(QKExternalGuardedCall function, void *context, uint32_t &r_code) {
    Frame frame;
    frame.outer = t_frame;
    frame.handler_chain = HandlerChain();
    frame.engine_depth = 0;
    frame.code = 0;
    // The engine functions running in the outer call stay counted there.
    t_frame = &frame;
    if (setjmp(frame.jump) == 0) {
        function(context);
        t_frame = frame.outer;
        r_code = 0;
        return true;
    }
    SetHandlerChain(frame.handler_chain);
    t_frame = frame.outer;
    r_code = frame.code;
    return false;
}

void EnterEngine() {
    if (t_frame != nullptr)
        t_frame->engine_depth++;
}

void LeaveEngine() {
    if (t_frame != nullptr && t_frame->engine_depth != 0)
        t_frame->engine_depth--;
}

const QKExternalCallGuard kGuard = {Call, EnterEngine, LeaveEngine};

bool Post(void (*callback)(void *), void *context, bool wait, bool immediate) {
    return QKNotifyPost(reinterpret_cast<void *>(callback), context, wait, immediate, false);
}

const QKExternalThreadProvider kProvider = {Post};

} // namespace

void QKWindowsInstallExternalsGuard() {
    static PVOID s_handler = AddVectoredExceptionHandler(1, Vectored);
    (void)s_handler;
    QKExternalSetCallGuard(&kGuard);
    QKExternalSetThreadProvider(&kProvider);
}
