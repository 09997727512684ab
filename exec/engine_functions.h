// The Engine module's functions: what the engine and its host are, the running handler's
// parameters and "the result", "me", the pending messages, and the lists of the language's
// own vocabulary. Each takes the running context first and hands its answer out through the
// trailing argument (one reference for values); a failure sets the context's status to
// error (the value library has recorded what ran out).
#pragma once

#include "foundation/foundation.h"

#include "script/text_chunks.h"

#include <cstdint>

class QKExecutionContext;
class QKExpression;
class QKObject;
struct QKObjectPart;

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
// The operating system's last error code (0 without system services).
void QKEngineEvalSysError(QKExecutionContext &ctx, uint32_t &r_value);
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
// text of a field, else the name. The front and back
// scripts: the long ids of the live entries, one a line, in list order.
void QKEngineEvalTarget(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalTargetContents(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalFrontScripts(QKExecutionContext &ctx, QKStringRef &r_text);
void QKEngineEvalBackScripts(QKExecutionContext &ctx, QKStringRef &r_text);

// The text evaluated as one expression in the running context; empty text gives empty
// without evaluating; a text that does not evaluate is 618 with the text as hint.
constexpr uint16_t kQKExecErrorValue = 618;
void QKEngineEvalValue(QKExecutionContext &ctx, QKStringRef text, QKValueRef &r_value);
// The same in a copy of the running context whose object is the given one (no behaviour);
// the part is not used (no object: the running context's own value). 618 in the running
// context when the copy ends in failure.
void QKEngineEvalValueWithObject(QKExecutionContext &ctx, QKStringRef text, QKObject *object, uint32_t part,
                                 QKValueRef &r_value);
// The object's owner as text: empty for an object without one (a main stack).
void QKEngineEvalOwner(QKExecutionContext &ctx, QKObject *object, uint32_t part, QKStringRef &r_text);

// Object references for the chunk evaluation ({object, part}; 69 where a value names no
// object). The current-object sources (owner, target, templates, menu object, error
// object) are exec/engine_object_refs.h.
constexpr uint16_t kQKExecErrorChunkNeedsExpression = 65;
constexpr uint16_t kQKExecErrorValueNamesNoObject = 69;
constexpr uint16_t kQKExecErrorChunkSourceValue = 96;
// The object the value's whole text names as a chunk expression.
void QKEngineEvalValueAsObject(QKExecutionContext &ctx, QKValueRef value, QKObjectPart &r_found);
// The text of a value parsed (parse errors suppressed) and resolved as a chunk in a fresh
// context with no object, script or handler. r_parsed tells whether it parsed as a chunk;
// with whole set, nothing may follow the chunk. True when an object was found.
bool QKEngineResolveObjectFromText(QKValueRef value, bool whole, QKObjectPart &r_found, bool &r_parsed);
// The whole value of a chunk's source expression as the range to narrow: as data for a
// chunk with a byte level, else as a string (96); no expression is 65. The range holds one
// reference to its text on success.
void QKEngineEvalChunkSource(QKExecutionContext &ctx, QKExpression *source, bool bytes, QKTextChunkRange &r_range);

// The command line recorded at start: the arguments (keys 1, 2, ...; empty when none were
// recorded), one of them (empty when absent), and the command name (empty when none).
void QKEngineEvalCommandArguments(QKExecutionContext &ctx, QKValueRef &r_arguments);
void QKEngineEvalCommandArgumentAtIndex(QKExecutionContext &ctx, int32_t index, QKValueRef &r_argument);
void QKEngineEvalCommandName(QKExecutionContext &ctx, QKStringRef &r_name);
