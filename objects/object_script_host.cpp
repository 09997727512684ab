/*
 * Fills one constant table of functions through which the script core reaches objects, stacks,
 * cards, handles and the selection. Entries forward to a method of the object, stack or handle
 * they are given; a few add a choice or a fixed argument first. The table keeps no state of its
 * own, and apart from the current card lookup and the selection redraw, entries use their main
 * pointer without testing it, so callers must pass a real one.
 */
#include "objects/object_script_host.h"
#include "objects/selection_list.h"

#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/script_lists.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"

// A null behaviour means the handler runs as the object's own; otherwise the behaviour goes along
// as a third argument.
static uint32_t ExecuteHandler(QKObject *object, QKHandler *handler, QKParameter *parameters,
                               QKParentScriptUse *behaviour) {
    return behaviour != nullptr ? object->executeBehaviorHandler(handler, parameters, behaviour)
                                : object->executeHandler(handler, parameters);
}

// The stack given wins, and the object is consulted only when it is null: (nullptr, button) gives
// the current card of the button's stack. With neither, or an object in no stack, the result is
// null.
static QKCard *GetCurrentCard(QKStack *stack, QKObject *object) {
    if (stack == nullptr && object != nullptr)
        stack = object->getStack();
    return stack != nullptr ? stack->getCurrentCard() : nullptr;
}

// Designated initialisers must keep the declaration order of QKScriptHost's members, so a new
// entry goes in at its matching place.
const QKScriptHost kQKObjectScriptHost = {
    .execute_handler = ExecuteHandler,
    .handle_front_scripts = QKFrontScriptsHandle,
    .handle = [](QKObject *object, uint8_t kind, QKNameRef name, QKParameter *parameters) {
        return object->handle(kind, name, parameters, object);
    },
    .message = [](QKObject *object, QKNameRef name, QKParameter *parameters, bool change_default, bool send,
                  bool force) { return object->message(name, parameters, change_default, send, force); },
    .eval_expression = [](QKObject *object, QKExecutionContext &context, QKStringRef text,
                          QKValueRef &r_value) { object->evalExpression(context, text, r_value); },
    .is_behavior_source = [](QKObject *object) { return object->isBehaviorSource(); },
    .set_behavior_source = [](QKObject *object, bool on) { object->setBehaviorSource(on); },
    .set_holds_behaviors = [](QKObject *stack) { stack->setHoldsBehaviors(true); },
    .get_parent_script_use = [](QKObject *object) { return object->getParentScriptUse(); },
    .get_script_local_count = [](QKObject *object) { return object->getScriptLocalCount(); },
    .get_script_local_declaration = [](QKObject *object, uint32_t index, QKNameRef &r_name,
                                       QKValueRef &r_initial) {
        return object->getScriptLocalDeclaration(index, r_name, r_initial);
    },
    .get_stack = [](QKObject *object) -> QKObject * { return object->getStack(); },
    .get_main_stack = [](QKObject *object) { return object->getMainStack(); },
    .get_long_id = [](QKObject *object, QKStringRef &r_text) {
        return object->getNameProperty(kQKNameFormLongId, r_text);
    },
    .get_stack_window = [](QKObject *object) { return object->getStackWindow(); },
    .get_current_card = GetCurrentCard,
    .get_cant_abort = [](QKStack *stack) { return stack->getFlag(kQKStackFlagCantAbort); },
    .get_handle = [](QKObject *object) { return object->getHandle(); },
    .get_handle_object = [](QKObjectHandle *handle) { return handle->getObject(); },
    .release_handle = [](QKObjectHandle *handle) { handle->release(); },
    .reset_cursor = [](QKStack *stack) { stack->resetCursor(true); },
    .redraw_selection =
        []() {
            // The list pointer may be null, and then there is nothing to redraw.
            if (QKselectionlist != nullptr)
                QKselectionlist->redraw();
        },
};
