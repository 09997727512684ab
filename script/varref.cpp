// Variable references: finding the variable, the key path, evaluation and stores, the
// bracketed keys' parse, and the debuggable store of a counting repeat's variable.
#include "script/varref.h"

#include "foundation/array_index.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/number_program.h"
#include "script/parent_script.h"
#include "script/script_state.h"
#include "script/tokenizer.h"
#include "script/variable.h"

#include <cstring>

// The running call's local or parameter container of the index.
static QKContainer *FrameContainer(QKHandler *handler, uint16_t index, bool parameter) {
    // With no handler there is no frame to look in, so the answer is null, and callers treat that
    // as a variable that cannot be found.
    if (handler == nullptr)
        return nullptr;
    return parameter ? handler->getFrameParam(index) : handler->getFrameLocal(index);
}

// The reference is bound to the variable itself, so finding it needs no frame; the keys come later
// through addDimension.
QKVarref::QKVarref(QKVariable *p_variable) : variable(p_variable), dimension(nullptr) {}

// Only the handler and the slot number are kept, not a container: FrameContainer looks the slot up
// again at each evaluation, so the reference follows whichever call is running.
QKVarref::QKVarref(QKHandler *p_handler, uint16_t p_index, bool parameter)
    : handler(p_handler), dimension(nullptr), index(p_index), flags(parameter ? kQKVarrefFlagParameter : 0) {
    flags |= kQKVarrefFlagPlain;
}

// The key expressions belong to the reference and go with it; the variable or handler it points at
// does not. With one key dimension is the expression itself, with two or more dimensions is the
// array of them, so dimension_count must be right before either is read.
QKVarref::~QKVarref() {
    if (dimension_count == 1) {
        delete dimension;
    } else if (dimension_count > 1) {
        for (uint32_t i = 0; i < dimension_count; i++)
            delete dimensions[i];
        QKMemoryDeleteArray(dimensions);
    }
}

// The index must be below dimension_count. With a single key the index is not looked at, and with
// none there is nothing valid to return.
QKExpression *QKVarref::getDimension(uint32_t i) const {
    return dimension_count == 1 ? dimension : dimensions[i];
}

bool QKVarref::prepare(QKExecutionContext &context) {
    return true;
}

bool QKDeferredVarref::prepare(QKExecutionContext &context) {
    // The flag is gone once the initialiser has been run, so later evaluations pass straight
    // through here. The cast below relies on the flag being set only on records made by
    // createDeferred.
    if (variable == nullptr || !variable->hasFlag(kQKVariableFlagDeferred))
        return true;
    if (static_cast<QKDeferredVariable *>(variable)->initialize())
        return true;
    context.status = kQKExecutionStatusError;
    return false;
}

// ---------------------------------------------------------------------------------------
// Finding the variable and its path.

QKVariable *QKVarref::fetchPreparedVariable(QKExecutionContext &context) {
    // Preparation comes first because a deferred variable has no value until its initialiser has
    // run. On failure prepare has already put the status at error.
    if (needs_prepare && !prepare(context))
        return nullptr;
    // A script local reached while a behaviour use is current is taken from that use by index, so
    // the same node can give a different variable from one use to the next. Without a use the
    // reference falls back to its direct variable.
    if ((flags & kQKVarrefFlagScriptLocal) != 0 && context.behaviourUse != nullptr)
        return context.behaviourUse->getScriptLocal(index);
    return fetchDirectVariable();
}

// A growing array of keys; released as a whole on failure.
struct QKVarrefKeyPath {
    // With a room, the first kQKInlineKeyCount keys need no heap memory; without one, the first
    // add allocates. There is no destructor: whoever fills the path must release it or hand its
    // keys to a container, on every way out.
    explicit QKVarrefKeyPath(QKInlineKeys *room) : inline_keys(room != nullptr ? room->keys : nullptr) {
        if (room != nullptr) {
            keys = inline_keys;
            capacity = kQKInlineKeyCount;
        }
    }
    QKNameRef *keys = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    QKNameRef *inline_keys;

    // Takes over the caller's reference to the key, also on failure, when the key is released
    // here. Keys added earlier stay in the path, so a failing caller still has to call release.
    bool add(QKNameRef key) {
        if (count == capacity) {
            // Without a room the capacity goes 0, 4, 8, 16; with one it starts by doubling
            // kQKInlineKeyCount.
            uint32_t grown = capacity == 0 ? 4 : capacity * 2;
            QKNameRef *bigger = nullptr;
            // The null test matters: without a room both pointers are null and compare equal,
            // though there are no inline keys to move.
            bool moved = keys == inline_keys && keys != nullptr;
            // The inline room is not a heap block and must not be reallocated, so a new block is
            // asked for and the keys are copied over. The copy moves the references along with the
            // pointers, so no retain is needed.
            if (!QKMemoryReallocateTyped(moved ? nullptr : keys, grown * sizeof(QKNameRef), bigger)) {
                QKValueRelease(key);
                return false;
            }
            if (moved)
                memcpy(bigger, keys, count * sizeof(QKNameRef));
            keys = bigger;
            capacity = grown;
        }
        keys[count++] = key;
        return true;
    }
    // Releases the keys and frees the block unless it is the caller's room. This ends the path's
    // use: capacity is not reset, so no key may be added afterwards.
    void release() {
        for (uint32_t i = 0; i < count; i++)
            QKValueRelease(keys[i]);
        if (keys != inline_keys)
            QKMemoryDeallocate(keys);
        keys = nullptr;
        count = 0;
    }
};

// The keys one dimension's value designates: a sequence gives its elements in order,
// any other non-empty array nothing (620), any other value its text as one key.
static bool AddKeysOfValue(QKExecutionContext &context, QKValueRef value, QKVarrefKeyPath &x_path) {
    bool is_array = QKValueGetTypeCode(value) == kQKValueTypeCodeArray;
    // An empty array goes the way of plain values, through convertToName, and so gives one key.
    // Only a non-empty array is tested for being a sequence.
    if (!is_array || QKArrayIsEmpty(static_cast<QKArrayRef>(value))) {
        QKNameRef key = nullptr;
        return context.convertToName(value, key) && x_path.add(key);
    }
    QKArrayRef array = static_cast<QKArrayRef>(value);
    if (!QKArrayIsSequence(array))
        return false;
    uint32_t count = QKArrayGetCount(array);
    // Sequence indexes start at 1. A variable k holding the sequence "a", "b" makes t[k] mean
    // t["a"]["b"]: one bracket, two keys. If a later element fails, the earlier keys remain in the
    // path for AddFormedKeys to release.
    for (uint32_t i = 1; i <= count; i++) {
        QKValueRef element = nullptr;
        QKNameRef key = nullptr;
        if (!QKArrayFetchValueAtIndex(array, int32_t(i), element) || !context.convertToName(element, key) ||
            !x_path.add(key))
            return false;
    }
    return true;
}

// Adds the keys of one dimension whose evalAsKey has answered formed (with its key or
// value): a name as it is, a value (or the dimension evaluated now when nothing was formed)
// by its keys. A failure records 620 (or the failed evaluation's error) and releases the
// path.
static bool AddFormedKeys(QKExecutionContext &context, QKExpression *dimension_node, uint32_t formed, QKNameRef key,
                          QKValueRef value, QKVarrefKeyPath &x_path) {
    // The formed key's reference passes to the path, which releases it if it cannot be stored, so
    // there is no release of the key here.
    if (formed == kQKKeyName) {
        if (!x_path.add(key)) {
            context.legacyThrow(kQKExecErrorVariableKey);
            x_path.release();
            return false;
        }
        return true;
    }
    // The conversion to a name was already tried and failed, so the error is recorded at once
    // instead of evaluating the dimension a second time.
    if (formed == kQKKeyNameFailed) {
        context.legacyThrow(kQKExecErrorVariableKey);
        x_path.release();
        return false;
    }
    if (formed == kQKKeyFailed) {
        // As a failed typed evaluation records it.
        if (QKexecutionerrors != nullptr)
            QKexecutionerrors->addCode(kQKExecErrorVariableKey, context.line, context.column);
        context.status = kQKExecutionStatusError;
        x_path.release();
        return false;
    }
    // Only a dimension that formed nothing is evaluated here. evalExprAsValue is given the error
    // code to record, so this branch throws nothing itself; a second throw would add another
    // entry.
    if (formed == kQKKeyNotFormed && !context.evalExprAsValue(dimension_node, kQKExecErrorVariableKey, value)) {
        x_path.release();
        return false;
    }
    // The value is owned here, whether it was formed by evalAsKey or evaluated just above, so it
    // is released before the outcome is looked at.
    bool added = AddKeysOfValue(context, value, x_path);
    QKValueRelease(value);
    if (!added) {
        context.legacyThrow(kQKExecErrorVariableKey);
        x_path.release();
        return false;
    }
    return true;
}

// On success the container holds the variable and owns the keys; on failure it is left unfilled
// and nothing is held. With inline_keys given, the container's keys may lie in that room, so the
// room must outlive the container.
bool QKVarref::evalPath(QKExecutionContext &context, QKContainer &r_container, QKInlineKeys *inline_keys) {
    bool parameter = (flags & kQKVarrefFlagParameter) != 0;
    // A reference without brackets still needs the longer way when it is a parameter, because the
    // caller's argument may itself be an array element with keys.
    if (dimension_count == 0 && !parameter) {
        QKVariable *v = fetchVariable(context);
        if (v == nullptr)
            return false;
        r_container.variable = v;
        r_container.keys = nullptr;
        r_container.key_count = 0;
        r_container.case_sensitive = 0;
        return true;
    }
    QKVarrefKeyPath path(inline_keys);
    QKVariable *v = nullptr;
    if (parameter) {
        QKContainer *caller = FrameContainer(handler, index, true);
        if (caller == nullptr)
            return false;
        v = caller->variable;
        // The caller's keys come before the reference's own. If the argument passed was t["a"],
        // then p["b"] in the handler gives the path "a", "b" on t. The keys are retained because
        // the slot keeps its own references.
        for (uint32_t i = 0; i < caller->key_count; i++)
            if (!path.add(QKValueRetain(caller->keys[i]))) {
                path.release();
                return false;
            }
    } else {
        v = fetchVariable(context);
    }
    for (uint32_t i = 0; i < dimension_count; i++) {
        QKExpression *dimension_node = getDimension(i);
        QKValueRef value = nullptr;
        QKNameRef key = nullptr;
        uint32_t formed = dimension_node != nullptr ? dimension_node->evalAsKey(context, key, value) : kQKKeyNotFormed;
        if (!AddFormedKeys(context, dimension_node, formed, key, value, path))
            return false;
    }
    // The missing variable is only acted on after the keys were evaluated, so a bad key records
    // its error even when the variable is absent too.
    if (v == nullptr) {
        path.release();
        return false;
    }
    r_container.variable = v;
    // The keys change owner here: the path is dropped without release, and destroying the
    // container is what frees them.
    r_container.keys = path.keys;
    r_container.key_count = path.count;
    r_container.case_sensitive = 0;
    return true;
}

// ---------------------------------------------------------------------------------------
// Evaluation.

bool QKVarref::resolve(QKExecutionContext &context, QKContainer &r_container, QKInlineKeys *inline_keys) {
    // The difference from evalPath is the status: a failure here leaves it at error, so callers
    // only need to return.
    if (evalPath(context, r_container, inline_keys))
        return true;
    // A missing variable fails without an entry of its own; a key failure has set it.
    context.status = kQKExecutionStatusError;
    return false;
}

void QKVarref::eval(QKExecutionContext &context, QKExecValue &r_value) {
    // A plain variable, the common operand: no container and no key path to make.
    if (dimension_count == 0 && (flags & kQKVarrefFlagParameter) == 0) {
        QKVariable *v = fetchVariable(context);
        if (v == nullptr)
            context.status = kQKExecutionStatusError;
        else
            v->copyExecValue(r_value);
        return;
    }
    // A parameter whose slot is a whole variable, the common one: no key path either.
    if (dimension_count == 0) {
        // A missing slot is not handled here but falls through to evalAtPath, where resolve fails
        // and sets the error status.
        QKContainer *slot = FrameContainer(handler, index, true);
        if (slot != nullptr && slot->variable != nullptr && slot->key_count == 0) {
            slot->variable->copyExecValue(r_value);
            return;
        }
    }
    evalAtPath(context, r_value);
}

// Answers a borrowed pointer to the variable's own record, good only until that variable changes.
// Null means the reference has to be evaluated in full, not that it failed: the status is not set
// here.
const QKExecValue *QKVarref::heldExecValue(QKExecutionContext &context) {
    // Keys would need evaluating, and a prepare step could run an initialiser or fail. Refusing
    // both lets callers try this first and still evaluate normally afterwards without doing
    // anything twice.
    if (dimension_count != 0 || needs_prepare)
        return nullptr;
    if ((flags & kQKVarrefFlagParameter) == 0) {
        QKVariable *v = fetchVariable(context);
        return v != nullptr ? &v->getExecValue() : nullptr;
    }
    QKContainer *slot = FrameContainer(handler, index, true);
    if (slot != nullptr && slot->variable != nullptr && slot->key_count == 0)
        return &slot->variable->getExecValue();
    return nullptr;
}

// A number's key is its text under the numberFormat, any other value's as convertToName
// makes it; an array (a path of keys, or an error) and every other record are evaluated as
// before.
uint32_t QKVarref::evalAsKey(QKExecutionContext &context, QKNameRef &r_key, QKValueRef &) {
    const QKExecValue *held = heldExecValue(context);
    if (held == nullptr)
        return kQKKeyNotFormed;
    if (held->kind == kQKExecValueKindDouble) {
        char buffer[kQKKeyTextLimit];
        uint32_t length = 0;
        // nameOfKeyText answers one of the kQKKey codes itself, so it is returned as it is. If the
        // number's text cannot be appended, the key counts as not formed and the caller evaluates
        // the reference instead.
        return context.appendKeyText(*held, buffer, length) ? context.nameOfKeyText(buffer, length, r_key)
                                                             : kQKKeyNotFormed;
    }
    if (!QKExecValueIsValueKind(held->kind) || held->valueref == nullptr ||
        QKValueGetTypeCode(held->valueref) == kQKValueTypeCodeArray)
        return kQKKeyNotFormed;
    // A failed conversion is reported as kQKKeyNameFailed and not as not formed, so that
    // AddFormedKeys records the error without trying again.
    return context.convertToName(held->valueref, r_key) ? kQKKeyName : kQKKeyNameFailed;
}

// False means no more than that no text is at hand; the caller then forms the key through
// evalOneKey. The callers here pass a buffer of kQKKeyTextLimit characters and a length of 0.
bool QKVarref::evalKeyText(QKExecutionContext &context, char *x_buffer, uint32_t &x_length) {
    const QKExecValue *held = heldExecValue(context);
    if (held == nullptr)
        return false;
    if (held->kind == kQKExecValueKindDouble)
        return context.appendKeyText(*held, x_buffer, x_length);
    // A text is its own key; other values keep evalAsKey's conversion.
    if (!QKExecValueIsValueKind(held->kind) || held->valueref == nullptr)
        return false;
    uint32_t type = QKValueGetTypeCode(held->valueref);
    return (type == kQKValueTypeCodeString || type == kQKValueTypeCodeName) &&
           context.appendKeyText(*held, x_buffer, x_length);
}

// The variable and the keys of a reference with one bracketed key that is no parameter's
// path, as evalPath finds them (the variable first, then the key), without a container:
// the keyed read's and keyed store's common case. False: the status is at error and
// nothing is held.
bool QKVarref::evalOneKey(QKExecutionContext &context, QKVariable *&r_variable, QKNameRef &r_key,
                          QKVarrefKeyPath &x_path) {
    // Success has two shapes. Either r_key is set, the path is empty and the caller releases the
    // key, or r_key is null and the keys are in x_path, which the caller releases. A key value
    // that is a sequence, which may give several keys, takes the second shape.
    QKVariable *v = fetchVariable(context);
    QKValueRef value = nullptr;
    QKNameRef key = nullptr;
    uint32_t formed = dimension != nullptr ? dimension->evalAsKey(context, key, value) : kQKKeyNotFormed;
    if (formed == kQKKeyName) {
        // The key was formed before the variable was found missing, so its reference must be
        // dropped here.
        if (v == nullptr) {
            QKValueRelease(key);
            context.status = kQKExecutionStatusError;
            return false;
        }
        r_variable = v;
        r_key = key;
        return true;
    }
    // AddFormedKeys has released the path already, so only the status is left to set.
    if (!AddFormedKeys(context, dimension, formed, key, value, x_path)) {
        context.status = kQKExecutionStatusError;
        return false;
    }
    if (v == nullptr) {
        x_path.release();
        context.status = kQKExecutionStatusError;
        return false;
    }
    r_variable = v;
    r_key = nullptr;
    return true;
}

// Out of line, so that the plain operand's path above keeps a small frame.
void QKVarref::evalAtPath(QKExecutionContext &context, QKExecValue &r_value) {
    // A parameter is kept out because its slot may carry keys that must come before this one;
    // evalPath joins them.
    if (dimension_count == 1 && (flags & kQKVarrefFlagParameter) == 0) {
        // A key whose text is at hand is looked up by its text: no name is made or found.
        QKVariable *held = fetchVariable(context);
        char text[kQKKeyTextLimit];
        uint32_t length = 0;
        // A missing variable also skips this branch; evalOneKey then evaluates the key and sets
        // the error status.
        if (held != nullptr && dimension != nullptr && dimension->evalKeyText(context, text, length)) {
            QKExecValueSetValue(r_value, held->fetchElementWithKeyText(context, text, length));
            return;
        }
        QKInlineKeys room;
        QKVarrefKeyPath path(&room);
        QKVariable *v = nullptr;
        QKNameRef key = nullptr;
        if (!evalOneKey(context, v, key, path))
            return;
        if (key != nullptr) {
            // The name serves only for the lookup, so its reference is released as soon as the
            // element has been set.
            QKExecValueSetValue(r_value, v->fetchElementAtPath(context, &key, 1));
            QKValueRelease(key);
            return;
        }
        v->evalElementAtPath(context, path.keys, path.count, r_value);
        path.release();
        return;
    }
    QKContainer container;
    QKInlineKeys room;
    if (!resolve(context, container, &room))
        return;
    container.variable->evalElementAtPath(context, container.keys, container.key_count, r_value);
    // The room is passed along because the keys may still lie in it and not in a heap block.
    QKContainer::destroy(container, room);
}

// A reference that reads its variable without keys and without a step of its own first,
// where eval would find it: its variable, else the frame's local or parameter.
bool QKVarref::addNumberSteps(QKNumberProgramBuilder &builder, bool) {
    // A script local is refused since its variable depends on the context's behaviour use at run
    // time, and a deferred variable since it must be prepared first. False means that no step was
    // added here.
    if (dimension_count != 0 || needs_prepare || (flags & kQKVarrefFlagScriptLocal) != 0)
        return false;
    if ((flags & kQKVarrefFlagParameter) != 0)
        return handler != nullptr && builder.pushVariable(this, kQKNumberOperandParameter);
    if (variable != nullptr)
        return builder.pushVariable(this, kQKNumberOperandVariable);
    return handler != nullptr && builder.pushVariable(this, kQKNumberOperandLocal);
}

// Without a room the keys are in heap memory, so the container can outlive this call; its owner
// ends it with the destroy that takes no room.
bool QKVarref::evalContainer(QKExecutionContext &context, QKContainer &r_container) {
    return resolve(context, r_container);
}

bool QKVarref::evalContainer(QKExecutionContext &context, QKContainer &r_container, QKInlineKeys &inline_keys) {
    return resolve(context, r_container, &inline_keys);
}


// ---------------------------------------------------------------------------------------
// Stores.

bool QKVarref::set(QKExecutionContext &context, QKValueRef value, uint32_t mode) {
    // The room is on this stack frame, which is enough since the container is destroyed before
    // returning.
    QKContainer container;
    QKInlineKeys room;
    if (!resolve(context, container, &room))
        return false;
    bool ok = container.set(context, value, mode);
    QKContainer::destroy(container, room);
    return ok;
}

// Meant for a reference with one key that is no parameter. The record is consumed in every case:
// by the store, or by the clear when no variable or key can be found.
bool QKVarref::putExecValueAtKey(QKExecutionContext &context, QKExecValue &x_value) {
    QKVariable *held = fetchVariable(context);
    char text[kQKKeyTextLimit];
    uint32_t length = 0;
    if (held != nullptr && dimension != nullptr && dimension->evalKeyText(context, text, length)) {
        // The unset flag goes only after the key's text was taken. With x never given a value, a
        // store into x[x] can still read the name "x" as its key; cleared earlier, the key would
        // be read from an emptied variable.
        held->clearUnsetFlag();
        // The store consumes the record even when it fails, so it is not cleared again here.
        if (held->putExecValueAtKeyText(context, x_value, text, length))
            return true;
        context.status = kQKExecutionStatusError;
        return false;
    }
    QKInlineKeys room;
    QKVarrefKeyPath path(&room);
    QKVariable *v = nullptr;
    QKNameRef key = nullptr;
    if (!evalOneKey(context, v, key, path)) {
        QKExecValueClear(x_value);
        return false;
    }
    // Reached only with a variable and its keys found, so a failing key leaves an unset variable
    // unset. Without this step the variable's own name would still stand as its content.
    v->clearUnsetFlag();
    bool ok;
    if (key != nullptr) {
        ok = v->giveExecValue(context, x_value, &key, 1, kQKVariableSetInto);
        QKValueRelease(key);
    } else {
        ok = v->giveExecValue(context, x_value, path.keys, path.count, kQKVariableSetInto);
        path.release();
    }
    if (!ok)
        context.status = kQKExecutionStatusError;
    return ok;
}

bool QKVarref::giveExecValue(QKExecutionContext &context, QKExecValue &x_value, uint32_t mode) {
    QKContainer container;
    QKInlineKeys room;
    // The store never got the record, so it is cleared here to keep the promise that giveExecValue
    // consumes it.
    if (!resolve(context, container, &room)) {
        QKExecValueClear(x_value);
        return false;
    }
    bool ok = container.giveExecValue(context, x_value, mode);
    QKContainer::destroy(container, room);
    return ok;
}

bool QKVarref::dispose(QKExecutionContext &context) {
    QKContainer container;
    // This and the remaining operations give resolve no room, so the keys are on the heap and the
    // plain destroy frees them. The result is kept in ok because the container must be destroyed
    // after a failed operation too.
    if (!resolve(context, container))
        return false;
    bool ok = container.remove(context);
    QKContainer::destroy(container);
    return ok;
}

bool QKVarref::replaceRange(QKExecutionContext &context, QKValueRef value, uint32_t start, uint32_t count) {
    QKContainer container;
    if (!resolve(context, container))
        return false;
    bool ok = container.replaceRange(context, value, start, count);
    QKContainer::destroy(container);
    return ok;
}

bool QKVarref::deleteRange(QKExecutionContext &context, uint32_t start, uint32_t count) {
    QKContainer container;
    if (!resolve(context, container))
        return false;
    bool ok = container.deleteRange(context, start, count);
    QKContainer::destroy(container);
    return ok;
}

bool QKVarref::clear(QKExecutionContext &context) {
    QKContainer container;
    if (!resolve(context, container))
        return false;
    bool ok = container.clear();
    QKContainer::destroy(container);
    return ok;
}

bool QKVarref::setNativeString(QKExecutionContext &context, QKCharSpan text) {
    QKContainer container;
    if (!resolve(context, container))
        return false;
    bool ok = container.setNativeString(text);
    QKContainer::destroy(container);
    return ok;
}

bool QKVarref::setEmpty(QKExecutionContext &context) {
    QKContainer container;
    if (!resolve(context, container))
        return false;
    bool ok = container.setEmpty();
    QKContainer::destroy(container);
    return ok;
}

bool QKVarref::setReal(QKExecutionContext &context, double value) {
    QKContainer container;
    if (!resolve(context, container))
        return false;
    bool ok = container.setReal(value);
    QKContainer::destroy(container);
    return ok;
}

// Keys are not compared: x and x[1] count as the same, as both lead to the same variable.
bool QKVarref::isSameAs(const QKVarref *other) const {
    if (other == this)
        return true;
    if (other->variable != nullptr)
        return variable == other->variable;
    return handler == other->handler && index == other->index &&
           (flags & kQKVarrefFlagParameter) == (other->flags & kQKVarrefFlagParameter);
}

// ---------------------------------------------------------------------------------------
// Parsing the keys.

bool QKVarref::addDimension(QKExpression *expression) {
    if (dimension_count == 0) {
        dimension = expression;
    } else {
        QKExpression **grown = nullptr;
        // Going from one key to two changes the form of storage: the single pointer is copied into
        // a new array before dimensions is set. From the third key on, the array is grown by one
        // each time.
        if (dimension_count == 1) {
            if (!QKMemoryAllocate(2 * sizeof(QKExpression *), grown))
                return false;
            grown[0] = dimension;
        } else if (!QKMemoryReallocateTyped(dimensions, (dimension_count + 1) * sizeof(QKExpression *), grown)) {
            return false;
        }
        grown[dimension_count] = expression;
        dimensions = grown;
    }
    // The count is raised last, so a failed allocation leaves the reference as it was and fit to
    // be destroyed.
    dimension_count++;
    return true;
}

// Answers 1 when the keys end and 0 on an error. For "[1][2] into" it adds two keys, reads the
// next token, finds no bracket and puts it back for the caller.
int QKVarref::parseDimensions(QKScriptTokenizer &tokenizer) {
    for (;;) {
        int32_t kind = 0;
        int read = tokenizer.next(kind);
        if (read == 0)
            return 0;
        if (read != 1 || kind != kQKTokenKindOpenBracket) {
            // Only a token that was really read is put back; at the end of the input there is
            // none.
            if (read == 1)
                tokenizer.backup();
            return 1;
        }
        QKExpression *key = nullptr;
        // The limit is tested first, so a bracket past kQKVarrefMaxDimensions is reported as a key
        // error without its expression being parsed.
        if (dimension_count >= kQKVarrefMaxDimensions || tokenizer.parseExpression(false, true, key) != 1) {
            delete key;
            if (QKparseerrors != nullptr)
                QKparseerrors->addAtToken(kQKParseErrorVariableKey, tokenizer);
            return 0;
        }
        read = tokenizer.next(kind);
        if (read != 1 || kind != kQKTokenKindCloseBracket) {
            delete key;
            if (QKparseerrors != nullptr)
                QKparseerrors->addAtToken(kQKParseErrorVariableKeyClose, tokenizer);
            return 0;
        }
        if (!addDimension(key)) {
            delete key;
            return 0;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The counting repeat's store: a failure is offered to the debugger, which may ask for
// another attempt; the caller's error is recorded once.

bool QKExecutionContext::evalAndGiveDebuggable(QKVarref *varref, uint16_t p_line, uint16_t p_column, uint16_t error,
                                              QKExecValue &x_value) {
    for (;;) {
        QKExecValue attempt = kQKExecValueNone;
        // giveExecValue consumes what it is given even when it fails, so each attempt gets a copy
        // and x_value is kept for a retry.
        QKExecValueCopy(x_value, attempt);
        // Both tests are needed: a store may answer true and still leave the status at a failure.
        if (varref->giveExecValue(*this, attempt, kQKVariableSetInto) && !QKExecutionStatusIsFailure(status)) {
            QKExecValueClear(x_value);
            return true;
        }
        // The debugger is not asked when it is inactive, inside a try, or while text is being
        // evaluated; the error is then recorded straight away.
        if (!QKDebuggerIsActive() || QKtrydepth != 0 || QKevaluatingtext)
            break;
        bool retry = QKDebuggerError(*this, p_line, p_column, error);
        // The status must be normal again before another attempt, or the failure left by the last
        // one would make a successful store look failed.
        status = kQKExecutionStatusNormal;
        if (!retry)
            break;
    }
    QKExecValueClear(x_value);
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(error, line, column);
    status = kQKExecutionStatusError;
    return false;
}
