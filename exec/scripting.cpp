// The Scripting module: see scripting.h.

#include "exec/scripting.h"

#include "exec/secure_mode.h"
#include "platform/services/system_services.h"
#include "script/execution_context.h"

// The check records the error itself, so only the status is left to set here. Without system
// services the command does nothing and leaves "the result" as it was.
void QKScriptingExecDoAsAlternateLanguage(QKExecutionContext &ctx, QKStringRef script, QKStringRef language) {
    if (!QKSecureModeCheckDoAlternate(0, 0)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKSystemServices *services = QKSystemGetServices();
    if (services != nullptr)
        services->doAlternateLanguage(script, language);
}

// Asks the query, not the check, so a script that lists the languages while they are forbidden
// gets an empty text and runs on without an error.
void QKScriptingEvalAlternateLanguages(QKExecutionContext &ctx, QKStringRef &r_languages) {
    r_languages = nullptr;
    if (!QKSecureModeCanDoAlternate()) {
        r_languages = QKValueRetain(kQKEmptyString);
        return;
    }
    QKSystemServices *services = QKSystemGetServices();
    if (services == nullptr || !services->listAlternateLanguages(r_languages)) {
        r_languages = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

// What every operation of the application-events service comes to on this platform.
static void NoApplicationEvents(QKExecutionContext &ctx) {
    ctx.setTheResultToCString("not supported");
}

void QKScriptingExecSendToProgram(QKExecutionContext &ctx, QKStringRef, QKStringRef, QKStringRef event_class,
                                  bool) {
    // The class is tested before the permission, so a malformed one gives 529 even while "process"
    // is forbidden. Null passes as the default; "aevtodoc" has 8 characters and passes, "aevt" has
    // 4 and throws.
    if (event_class != nullptr && QKStringGetLength(event_class) != 8) {
        ctx.legacyThrow(kQKScriptingErrorEventClass);
        return;
    }
    if (!QKSecureModeAllows(kQKSecureCategoryProcess)) {
        ctx.legacyThrow(kQKSecureModeErrorProcess);
        return;
    }
    NoApplicationEvents(ctx);
}

void QKScriptingExecReply(QKExecutionContext &ctx, QKStringRef, QKStringRef) {
    NoApplicationEvents(ctx);
}

void QKScriptingExecReplyError(QKExecutionContext &ctx, QKStringRef) {
    NoApplicationEvents(ctx);
}

void QKScriptingExecRequestAppleEvent(QKExecutionContext &ctx, int32_t, QKStringRef) {
    NoApplicationEvents(ctx);
    // Emptied so that a script reading "it" after the request can't take an older value for the
    // answer.
    ctx.clearIt();
}

void QKScriptingExecRequestFromProgram(QKExecutionContext &ctx, QKStringRef, QKStringRef) {
    NoApplicationEvents(ctx);
    ctx.clearIt();
}
