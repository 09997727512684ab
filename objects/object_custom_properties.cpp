// Custom property values of an object: a getProp or setProp message first, then the set
// kept for the object (stacks/record_property_sets.h). The empty set name is the default
// set, which is the active one while sets cannot be switched.

#include "objects/object.h"

#include "runtime/globals.h"
#include "objects/message_path.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/variable.h"
#include "stacks/record_property_sets.h"

// The message is named after the property (the key empty) or, inside a named set, after
// the set (the key the property). A handler of that name running for this object reaches
// the stored value instead of calling itself.
static uint32_t SendPropMessage(QKObject *object, QKExecutionContext &ctx, uint8_t kind, QKNameRef set,
                                QKNameRef name, QKValueRef value) {
    bool named_set = !QKNameIsEmpty(set);
    QKNameRef message = named_set ? set : name;
    QKNameRef key = named_set ? name : kQKEmptyName;
    if (QKlockmessages ||
        (ctx.object == object && ctx.handler != nullptr && QKNameIsEqualTo(ctx.handler->getName(), message)))
        return kQKExecutionStatusNotHandled;
    QKParameter *parameters = nullptr;
    if (!QKParameter::createWithValue(QKNameGetString(key), parameters))
        return kQKExecutionStatusError;
    if (value != nullptr) {
        QKParameter *second = nullptr;
        if (!QKParameter::createWithValue(value, second)) {
            QKParameter::deleteList(parameters);
            return kQKExecutionStatusError;
        }
        parameters->next = second;
    }
    uint32_t status = object->dispatchCall(kind, message, parameters);
    QKParameter::deleteList(parameters);
    return status;
}

static bool GoesOn(uint32_t status) {
    return status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled;
}

bool QKObject::getCustomPropertyValue(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKExecValue &r_value) {
    r_value = kQKExecValueNone;
    uint32_t status = SendPropMessage(this, ctx, kQKHandlerKindGetProp, set, name, nullptr);
    QKValueRef value = nullptr;
    if (status == kQKExecutionStatusNormal) {
        if (QKresult == nullptr || !QKresult->copyValue(value)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        QKExecValueFromValue(r_value, value);
        return true;
    }
    if (!GoesOn(status)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    if (!QKRecordFetchCustomProperty(this, set, name, value))
        value = kQKEmptyString;
    QKExecValueFromValue(r_value, QKValueRetain(value));
    return true;
}

bool QKObject::setCustomPropertyValue(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKExecValue &x_value) {
    QKValueRef value = nullptr;
    if (!QKExecValueToValue(ctx, x_value.kind, &x_value, value)) {
        x_value = kQKExecValueNone;
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    x_value = kQKExecValueNone;
    uint32_t status = SendPropMessage(this, ctx, kQKHandlerKindSetProp, set, name, value);
    bool ok = status == kQKExecutionStatusNormal ||
              (GoesOn(status) && QKRecordStoreCustomProperty(this, set, name, value));
    QKValueRelease(value);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}
