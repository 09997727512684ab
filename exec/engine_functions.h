// Engine module functions: the value of a text, the recorded command line, and the UUIDs: random (version 4) and
// name-based (version 3 with MD5, version 5 with SHA-1), each as 36 lower-case characters.
#pragma once

#include "script/execution_context.h"

constexpr uint16_t kQKEngineErrorValue = 618;
constexpr uint16_t kQKEngineErrorUuidNamespace = 787;
constexpr uint16_t kQKEngineErrorUuidRandom = 789;

void QKEngineEvalRandomUuid(QKExecutionContext &ctx, QKStringRef &r_uuid);
// The namespace must be a UUID text (787); the name counts as its native characters.
void QKEngineEvalMD5Uuid(QKExecutionContext &ctx, QKStringRef namespace_id, QKStringRef name, QKStringRef &r_uuid);
void QKEngineEvalSHA1Uuid(QKExecutionContext &ctx, QKStringRef namespace_id, QKStringRef name, QKStringRef &r_uuid);

// The text evaluated as one expression in the context (empty for an empty text); 618 with
// the text as hint when it fails.
void QKEngineEvalValue(QKExecutionContext &ctx, QKStringRef text, QKValueRef &r_value);

// The command line recorded at start: the arguments (keys 1, 2, ...; empty when none were
// recorded), one of them (empty when absent), and the command name (empty when none).
void QKEngineEvalCommandArguments(QKExecutionContext &ctx, QKValueRef &r_arguments);
void QKEngineEvalCommandArgumentAtIndex(QKExecutionContext &ctx, int32_t index, QKValueRef &r_argument);
void QKEngineEvalCommandName(QKExecutionContext &ctx, QKStringRef &r_name);
