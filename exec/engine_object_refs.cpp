// Object references of the Engine module.

#include "exec/engine_object_refs.h"

#include "exec/interface_objects.h"
#include "controls/button.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "objects/message_path.h"
#include "objects/object.h"
#include "objects/object_events.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "stacks/stack.h"

static void Answer(QKExecutionContext &ctx, QKObject *object, uint32_t part, QKObjectPart &r_found) {
    if (object == nullptr) {
        r_found = {nullptr, 0};
        ctx.legacyThrow(kQKExecErrorObjectNone);
        return;
    }
    r_found = {object, part};
}

void QKEngineEvalOwnerAsObject(QKExecutionContext &ctx, QKObjectPart object, QKObjectPart &r_found) {
    QKObject *owner = object.object != nullptr ? object.object->getParent() : nullptr;
    bool main_stack = object.object != nullptr && object.object->getType() == kQKObjectTypeStack &&
                      (owner == nullptr || owner->getType() != kQKObjectTypeStack ||
                       (QKdispatcher != nullptr && QKdispatcher->isMainStack(static_cast<QKStack *>(object.object))));
    Answer(ctx, main_stack ? nullptr : owner, object.part, r_found);
}

// Another kind, or a template the engine has not made, is no object.
void QKEngineEvalTemplateAsObject(QKExecutionContext &ctx, uint32_t kind, QKObjectPart &r_found) {
    bool known = kind >= kQKTemplateKindFirst && kind <= kQKTemplateKindLast;
    Answer(ctx, known ? QKtemplates[kind - kQKTemplateKindFirst] : nullptr, 0, r_found);
}

// A button's own menu does not go through the popped-up menu of an object, so it is not the
// menu owner: the tracked button comes first.
QKObject *QKEngineMenuObject() {
    return QKbuttontracked != nullptr ? static_cast<QKObject *>(QKbuttontracked) : QKmenuowner;
}

void QKEngineEvalMenuObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Answer(ctx, QKEngineMenuObject(), 0, r_found);
}

void QKEngineEvalTargetAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Answer(ctx, QKtarget, 0, r_found);
}

void QKEngineEvalErrorObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Answer(ctx, QKerrorobject, 0, r_found);
}
