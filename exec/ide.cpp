// The Ide module: see ide.h.

#include "exec/ide.h"

#include "exec/server.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "stacks/stack.h"

void QKIdeExecEditScriptOfObject(QKExecutionContext &, QKObject *object, QKStringRef position) {
    if (object == nullptr)
        return;
    bool locked = QKlockmessages;
    QKlockmessages = false;
    object->editScript(position);
    QKlockmessages = locked;
}

void QKIdeExecPutIntoMessage(QKExecutionContext &ctx, QKValueRef value, uint32_t form) {
    uint32_t mode;
    switch (form) {
    case kQKIdePutInto: mode = kQKServerOutputReplace; break;
    case kQKIdePutBefore: mode = kQKServerOutputBefore; break;
    case kQKIdePutAfter: mode = kQKServerOutputAfter; break;
    default: mode = 0; break; // no message-box form: the writer refuses it
    }
    if (!QKServerWriteOutput(ctx, mode, value))
        ctx.legacyThrow(kQKServerErrorOutput);
}

// The "Message Box" stack as seen from the context object's stack, or none.
static QKStack *FindMessageBox(QKExecutionContext &ctx) {
    QKStack *from = ctx.object != nullptr ? ctx.object->getStack() : nullptr;
    if (from == nullptr || QKN_Message_Box == nullptr)
        return nullptr;
    return from->findStackByNameOrFile(QKN_Message_Box);
}

void QKIdeExecShowMessageBox(QKExecutionContext &ctx) {
    QKStack *box = FindMessageBox(ctx);
    if (box == nullptr)
        return;
    // A palette: opened, or raised when it is open already.
    QKStack *from = ctx.object != nullptr ? ctx.object->getStack() : nullptr;
    box->openInMode(from != nullptr ? from->getRect() : box->getRect(), 4, nullptr, 0);
}

void QKIdeExecHideMessageBox(QKExecutionContext &ctx) {
    QKStack *box = FindMessageBox(ctx);
    if (box != nullptr && box->getOpenCount() != 0)
        box->close();
}
