// Reading and writing URLs. "file:", "binfile:" and "resfile:" are the engine's own: the
// rest of the text is a file read or written as text, as binary data or as a resource
// fork. Any other scheme goes to the scripts as "getURL" (the URL) or "putURL" (the value,
// the URL), sent to the context's object with messages unlocked; when no handler takes it
// nothing more happens: http, ftp and the rest are served by script libraries over the
// sockets. A text without a scheme sets the result to "invalid URL: %@".
#pragma once

#include "foundation/foundation.h"

class QKExecutionContext;

// The value read (one reference): the file's content or the url result variable's value;
// the empty string when nothing was read.
void QKNetworkEvalUrl(QKExecutionContext &ctx, QKStringRef url, QKValueRef &r_value);
void QKNetworkExecPutUrl(QKExecutionContext &ctx, QKStringRef url, QKValueRef value);

// Load, unload and post: "loadURL" (the URL, the message), "unloadURL" (the URL) and
// "postURL" (the data, the URL) go to the context's object; a send that ends in error
// sets the status to error. Post needs a scheme and a colon ("invalid URL: %@") and puts
// the url result into "it".
// Without a handler nothing more happens.
void QKNetworkExecLoadUrl(QKExecutionContext &ctx, QKStringRef url, QKNameRef message);
void QKNetworkExecUnloadUrl(QKExecutionContext &ctx, QKStringRef url);
void QKNetworkExecPostToUrl(QKExecutionContext &ctx, QKValueRef data, QKStringRef url);

// Delete: "file:" and "binfile:" delete the file (the disk check first; "can't delete that
// file" when it cannot be), "resfile:" asks the resource service ("not supported" without
// one), any other scheme sends "deleteURL" (the URL) with messages unlocked: an error
// fails the command. A text without a scheme and a colon sets the result to "invalid
// URL: %@". An unhandled "deleteURL" does nothing more.
void QKNetworkExecDeleteUrl(QKExecutionContext &ctx, QKStringRef url);
