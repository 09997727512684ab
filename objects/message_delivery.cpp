/*
 * Gives the display's pending messages what they need from the object model. A message is
 * delivered through the object's timer between a save and a restore of the per-run modes, so it
 * starts with them cleared and leaves the interrupted run's as they were. Other functions build
 * parameter lists, describe a waiting entry and send a signal to the current card.
 */
#include "objects/message_delivery.h"

#include "objects/deletion_pool.h"
#include "script/execution_globals.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/stack.h"
#include "stacks/card.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "util/number_conversion.h"

static void Deliver(QKObject *object, QKNameRef name, QKParameter *parameters) {
    QKExecutionGlobals modes;
    QKExecutionGlobalsSave(modes);
    QKExecutionGlobalsReset(false);
    object->timer(name, parameters);
    QKExecutionGlobalsRestore(modes);
}

static bool MakeParameters(QKStringRef first, QKStringRef second, QKParameter *&r_parameters) {
    QKParameter *parameters = nullptr;
    if (!QKParameter::createWithValue(first, parameters))
        return false;
    // A null second string gives a list of one. If the second parameter fails, the first is freed
    // and r_parameters stays untouched.
    if (second != nullptr && !QKParameter::createWithValue(second, parameters->next)) {
        QKParameter::deleteList(parameters);
        return false;
    }
    r_parameters = parameters;
    return true;
}

static bool Describe(QKExecutionContext *context, const QKPendingMessage &entry, QKStringRef &r_time,
                     QKStringRef &r_long_id) {
    // The time is written first, so r_time may be set even when the answer is false.
    return (context != nullptr ? context->formatReal(entry.time, r_time) : QKRealFormat(entry.time, 8, 6, 0, r_time)) &&
           entry.object->getNameProperty(kQKNameFormLongId, r_long_id);
}

static void Signal(uint32_t which) {
    QKStack *stack = QKdefaultstack;
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    // With no card to receive it, the signal is dropped.
    if (card == nullptr)
        return;
    QKStringRef text = nullptr;
    QKParameter *parameters = nullptr;
    if (!QKStringFormat(text, "%u", which) || !QKParameter::createWithValue(text, parameters)) {
        QKValueRelease(text);
        return;
    }
    // The parameter holds its own reference.
    QKValueRelease(text);
    card->message(QKN_signal, parameters, true, false, false);
    QKParameter::deleteList(parameters);
}

const QKPendingMessageHost kQKObjectMessageHost = {
    .deliver = Deliver,
    .free_parameters = QKParameter::deleteList,
    .make_parameters = MakeParameters,
    .describe = Describe,
    .push_pool = QKDeletionPoolPush,
    .pop_pool = QKDeletionPoolPop,
    .signal = Signal,
};
