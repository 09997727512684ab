// The "Ide" exec module: the script editor and the message box.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;
class QKObject;

// Put forms of the message box (the put command's codes).
enum : uint32_t {
    kQKIdePutAfter = 1,
    kQKIdePutBefore = 4,
    kQKIdePutInto = 7,
};

// Sends "editScript" for the object with messages unlocked for the duration; the position
// may be null.
void QKIdeExecEditScriptOfObject(QKExecutionContext &ctx, QKObject *object, QKStringRef position);
// Into, before or after the message box; a failed write (or another form) is error 467.
void QKIdeExecPutIntoMessage(QKExecutionContext &ctx, QKValueRef value, uint32_t form);
// Opens the "Message Box" stack as a palette beside the context object's stack, or closes
// it; nothing when there is no such stack.
void QKIdeExecShowMessageBox(QKExecutionContext &ctx);
void QKIdeExecHideMessageBox(QKExecutionContext &ctx);
