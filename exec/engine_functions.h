// The Engine module's functions: what the engine and its host are, the running handler's
// parameters and "the result", "me", the pending messages, and the lists of the language's
// own vocabulary. Each takes the running context first and hands its answer out through the
// trailing argument (one reference for values); a failure sets the context's status to
// error (the value library has recorded what ran out).
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

// The engine version and build.
constexpr const char *kQKEngineVersion = "7.1.4";
constexpr int32_t kQKEngineBuildNumber = 10057;

void QKEngineEvalVersion(QKExecutionContext &ctx, QKNameRef &r_value);
void QKEngineEvalBuildNumber(QKExecutionContext &ctx, int32_t &r_value);
void QKEngineEvalPlatform(QKExecutionContext &ctx, QKNameRef &r_value);
// The mode's environment name ("installer").
void QKEngineEvalEnvironment(QKExecutionContext &ctx, QKNameRef &r_value);
// From the system services.
void QKEngineEvalMachine(QKExecutionContext &ctx, QKStringRef &r_value);
void QKEngineEvalProcessor(QKExecutionContext &ctx, QKNameRef &r_value);
void QKEngineEvalSystemVersion(QKExecutionContext &ctx, QKStringRef &r_value);
// The abort key was seen while aborting was not allowed.
void QKEngineEvalInterrupt(QKExecutionContext &ctx, bool &r_value);

// The running handler's parameter (0 its name); empty past the passed ones and outside a
// handler.
void QKEngineEvalParam(QKExecutionContext &ctx, int32_t index, QKValueRef &r_value);
// The handler's name, then "(" for a function handler or one space, then each passed
// parameter quoted, separated by commas, then ")" for a function handler; empty outside.
void QKEngineEvalParams(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalParamCount(QKExecutionContext &ctx, int32_t &r_count);
// A copy of "the result".
void QKEngineEvalResult(QKExecutionContext &ctx, QKValueRef &r_value);
void QKEngineEvalMe(QKExecutionContext &ctx, QKStringRef &r_text);
// One line "id,due time,name,long id" per pending script message.
void QKEngineEvalPendingMessages(QKExecutionContext &ctx, QKStringRef &r_text);

// The vocabulary, one word a line in table order: the command words, the 48 constants, the
// function and the property words of the factor table.
void QKEngineEvalCommandNames(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalConstantNames(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalFunctionNames(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalPropertyNames(QKExecutionContext &ctx, QKStringRef &r_text);
// The globals that hold a value, comma-separated, in the globals' list order.
void QKEngineEvalGlobalNames(QKExecutionContext &ctx, QKStringRef &r_text);
// Inside a handler its variable-name lines (with the globals line for the variable names);
// outside the script's locals (and the script's declared globals on a second line).
void QKEngineEvalLocalNames(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalVariableNames(QKExecutionContext &ctx, QKStringRef &r_text);

// UUIDs as 36 lower-case characters. Random ones are version 4 from 16 random bytes (789
// when there are none); name-based ones hash the namespace's 16 bytes in network order and
// the name's native characters, MD5 for version 3 and SHA-1 for version 5 (787 when the
// namespace is no UUID text).
constexpr uint16_t kQKExecErrorUuidNamespace = 787;
constexpr uint16_t kQKExecErrorUuidRandom = 789;
void QKEngineEvalRandomUuid(QKExecutionContext &ctx, QKStringRef &r_uuid);
void QKEngineEvalMD5Uuid(QKExecutionContext &ctx, QKStringRef namespace_text, QKStringRef name, QKStringRef &r_uuid);
void QKEngineEvalSHA1Uuid(QKExecutionContext &ctx, QKStringRef namespace_text, QKStringRef name, QKStringRef &r_uuid);

// The message path. "the target": its name, empty when there is none; its contents form the
// text of a field (Minimal form: no fields yet, so always the name). The front and back
// scripts: the long ids of the live entries, one a line, in list order.
void QKEngineEvalTarget(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalTargetContents(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalFrontScripts(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalBackScripts(QKExecutionContext &ctx, QKStringRef &r_text);

// The text evaluated as one expression in the running context; empty text gives empty
// without evaluating; a text that does not evaluate is 618 with the text as hint.
constexpr uint16_t kQKExecErrorValue = 618;
void QKEngineEvalValue(QKExecutionContext &ctx, QKStringRef text, QKValueRef &r_value);

// The command line recorded at start: the arguments (keys 1, 2, ...; empty when none were
// recorded), one of them (empty when absent), and the command name (empty when none).
void QKEngineEvalCommandArguments(QKExecutionContext &ctx, QKValueRef &r_arguments);
void QKEngineEvalCommandArgumentAtIndex(QKExecutionContext &ctx, int32_t index, QKValueRef &r_argument);
void QKEngineEvalCommandName(QKExecutionContext &ctx, QKStringRef &r_name);
