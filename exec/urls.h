// Reading and writing URLs. "file:", "binfile:" and "resfile:" are the engine's own: the
// rest of the text is a file read or written as text, as binary data or as a resource
// fork. Any other scheme goes to the scripts as "getURL" (the URL) or "putURL" (the value,
// the URL), sent to the context's object with messages unlocked; when no handler takes it
// the built-in defaults run. A text without a scheme sets the result to "invalid URL: %@".
#pragma once

#include "foundation/foundation.h"

class QKExecutionContext;

// The value read (one reference): the file's content or the url result variable's value;
// the empty string when nothing was read.
void QKNetworkEvalUrl(QKExecutionContext &ctx, QKStringRef url, QKValueRef &r_value);
void QKNetworkExecPutUrl(QKExecutionContext &ctx, QKStringRef url, QKValueRef value);
