// Text-encoding names given by scripts: any value, read as a name by the execution context's
// conversion.
#pragma once

#include "script/execution_context.h"
#include "util/text_encoding.h"

// The code of the table row the value names (caselessly); 0 when it names none.
uint32_t QKTextEncodingFromValue(QKExecutionContext &context, QKValueRef value);
