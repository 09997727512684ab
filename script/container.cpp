/*
 * Makes, recycles and frees records that tie a borrowed variable to an owned key path, and hands
 * each operation on to that variable. Freed records go onto a small stack from which creation
 * takes first. The plain setters choose by the path: without keys they use the variable's own
 * setter, with keys they go through setValue to the element.
 */
#include "script/container.h"

#include <new>

#include "script/execution_context.h"
#include "script/variable.h"

// Freed records wait here for the next one made: a call with a variable argument makes a
// record and frees it again on every call. Scripts run on the engine fiber only.
static constexpr uint32_t kQKContainerSpareLimit = 32;
static QKContainer *s_spare_containers[kQKContainerSpareLimit];
// Entries below this count are free records without keys; whatever lies above it is stale.
static uint32_t s_spare_container_count = 0;

bool QKContainer::create(QKVariable *variable, QKContainer *&r_container) {
    return createWithPath(variable, nullptr, 0, r_container);
}

bool QKContainer::createWithPath(QKVariable *variable, QKNameRef *keys, uint32_t count, QKContainer *&r_container) {
    // A reused record does not run its member initializers again, so every field is assigned
    // below, case_sensitive included; otherwise it would carry over values from its last use.
    QKContainer *c = s_spare_container_count != 0 ? s_spare_containers[--s_spare_container_count]
                                                   : new (std::nothrow) QKContainer;
    if (c == nullptr) {
        // The keys belong to this function from the call on, so the caller must not release them
        // after a failure either.
        for (uint32_t i = 0; i < count; i++)
            QKValueRelease(keys[i]);
        QKMemoryDeleteArray(keys);
        return QKErrorThrow(kQKErrorOutOfMemory);
    }
    c->variable = variable;
    c->keys = keys;
    c->key_count = count;
    c->case_sensitive = 0;
    r_container = c;
    return true;
}

void QKContainer::destroy(QKContainer &x_container) {
    for (uint32_t i = 0; i < x_container.key_count; i++)
        QKValueRelease(x_container.keys[i]);
    QKMemoryDeleteArray(x_container.keys);
    // Leaves the record without a path, so destroying it again releases no name twice.
    x_container.keys = nullptr;
    x_container.key_count = 0;
}

void QKContainer::destroy(QKContainer &x_container, const QKInlineKeys &inline_keys) {
    // Tells the inline room by its address. The names in it are owned and must be released, but
    // the array lies in the caller's frame and must not be freed.
    if (x_container.keys == inline_keys.keys) {
        for (uint32_t i = 0; i < x_container.key_count; i++)
            QKValueRelease(x_container.keys[i]);
        x_container.keys = nullptr;
        x_container.key_count = 0;
        return;
    }
    destroy(x_container);
}

void QKContainer::free(QKContainer *&x_container) {
    if (x_container == nullptr)
        return;
    // Comes before the record is put aside, so a spare holds no names while it waits.
    destroy(*x_container);
    // At most 32 records are kept; one freed while the stack is full is deleted.
    if (s_spare_container_count < kQKContainerSpareLimit)
        s_spare_containers[s_spare_container_count++] = x_container;
    else
        delete x_container;
    x_container = nullptr;
}

bool QKContainer::copyValue(QKExecutionContext &context, QKValueRef &r_value) {
    return variable->copyElementAtPath(context, keys, key_count, r_value);
}

bool QKContainer::evalExecValue(QKExecutionContext &context, QKExecValue &r_value) {
    return variable->evalElementAtPath(context, keys, key_count, r_value);
}

// The one forwarder that passes case_sensitive on, so the flag also affects the setters that store
// through it.
bool QKContainer::setValue(QKValueRef value) {
    return variable->setElementAtPath(keys, key_count, case_sensitive != 0, value);
}

bool QKContainer::set(QKExecutionContext &context, QKValueRef value, uint32_t mode) {
    return variable->setAtPath(context, value, keys, key_count, mode);
}

bool QKContainer::giveExecValue(QKExecutionContext &context, QKExecValue &x_value, uint32_t mode) {
    return variable->giveExecValue(context, x_value, keys, key_count, mode);
}

bool QKContainer::remove(QKExecutionContext &context) {
    return variable->remove(context, keys, key_count);
}

bool QKContainer::replaceRange(QKExecutionContext &context, QKValueRef value, uint32_t start, uint32_t count) {
    return variable->replaceRange(context, value, start, count, keys, key_count);
}

bool QKContainer::deleteRange(QKExecutionContext &context, uint32_t start, uint32_t count) {
    return variable->deleteRange(context, start, count, keys, key_count);
}

bool QKContainer::clear() {
    // Without a path the whole variable is cleared; with one, only the element is set, to
    // kQKEmptyString.
    if (key_count == 0) {
        variable->clear();
        return true;
    }
    return setValue(kQKEmptyString);
}

bool QKContainer::setNativeString(QKCharSpan text) {
    if (key_count == 0)
        return variable->setNativeString(text);
    QKStringRef string = nullptr;
    if (!QKStringCreateWithNativeChars(text.chars, text.length, string))
        return false;
    // The result is kept so that the temporary string is released whether or not the store
    // succeeded.
    bool ok = setValue(string);
    QKValueRelease(string);
    return ok;
}

bool QKContainer::setEmpty() {
    return key_count == 0 ? variable->setValue(kQKEmptyString) : setValue(kQKEmptyString);
}

bool QKContainer::setReal(double value) {
    // Without a path the double goes straight to the variable and no number object is made.
    if (key_count == 0)
        return variable->setReal(value);
    QKNumberRef number = nullptr;
    if (!QKNumberCreateWithReal(value, number))
        return false;
    bool ok = setValue(number);
    QKValueRelease(number);
    return ok;
}
