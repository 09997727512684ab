// The "Scripting" exec module: other scripting languages of the platform, and messages
// between programs. This platform has no application-events service, so the operations on
// other programs and on the current request answer "not supported" in "the result".
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

constexpr uint16_t kQKScriptingErrorEventClass = 529;

// Runs the text in the named language through the system services, which report in "the
// result"; error 697 (status error) while "doalternate" is forbidden.
void QKScriptingExecDoAsAlternateLanguage(QKExecutionContext &ctx, QKStringRef script, QKStringRef language);
// The languages the system services list, one a line; empty while "doalternate" is
// forbidden. A failed listing sets the status to error and hands out null.
void QKScriptingEvalAlternateLanguages(QKExecutionContext &ctx, QKStringRef &r_languages);

// An event class (none for the default) must be 8 characters long (error 529); then error
// 681 while "process" is forbidden.
void QKScriptingExecSendToProgram(QKExecutionContext &ctx, QKStringRef message, QKStringRef program,
                                  QKStringRef event_class, bool wait_for_reply);
void QKScriptingExecReply(QKExecutionContext &ctx, QKStringRef reply, QKStringRef keyword);
void QKScriptingExecReplyError(QKExecutionContext &ctx, QKStringRef reply);
// The answer goes into "it": empty here.
void QKScriptingExecRequestAppleEvent(QKExecutionContext &ctx, int32_t kind, QKStringRef keyword);
void QKScriptingExecRequestFromProgram(QKExecutionContext &ctx, QKStringRef expression, QKStringRef program);
