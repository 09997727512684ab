// Custom property sets: the set record, the object's chain of sets (the first is the active
// set, the one with the empty name the default set), single custom properties with their
// getProp and setProp messages, the set properties of the object table, and how the sets
// are saved and loaded.

#include "objects/object.h"

#include "foundation/array_index.h"
#include "formats/array_legacy.h"
#include "formats/stream_primitives.h"
#include "objects/array_stream.h"
#include "objects/object_stream.h"
#include "runtime/globals.h"
#include "objects/custom_property_set.h"
#include "objects/message_path.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/parameter.h"
#include "script/script_state.h"
#include "script/variable.h"

#include <algorithm>
#include <new>

// ---------------------------------------------------------------------------------------
// The set record.

bool QKCustomPropertySetCreateWith(QKNameRef name, QKArrayRef array, QKCustomPropertySet *&r_set) {
    QKCustomPropertySet *set = new (std::nothrow) QKCustomPropertySet{nullptr, name, array};
    if (set == nullptr) {
        QKValueRelease(name);
        QKValueRelease(array);
        return false;
    }
    r_set = set;
    return true;
}

bool QKCustomPropertySetCreate(QKNameRef name, QKCustomPropertySet *&r_set) {
    QKArrayRef array = nullptr;
    if (!QKArrayCreateMutable(array))
        return false;
    return QKCustomPropertySetCreateWith(QKValueRetain(name), array, r_set);
}

void QKCustomPropertySet::destroy() {
    QKValueRelease(name);
    QKValueRelease(array);
    delete this;
}

bool QKCustomPropertySet::copyKeys(QKStringRef &r_text) const {
    return QKArrayListKeys(array, '\n', r_text);
}

bool QKCustomPropertySet::clear() {
    QKArrayRef empty = nullptr;
    if (!QKArrayCreateMutable(empty))
        return false;
    QKValueRelease(array);
    array = empty;
    return true;
}

bool QKCustomPropertySet::copyArray(QKArrayRef &r_array) const {
    return QKArrayCopy(array, r_array);
}

bool QKCustomPropertySet::setArray(QKArrayRef given) {
    QKArrayRef copy = nullptr;
    if (!QKArrayMutableCopy(given, copy))
        return false;
    QKValueRelease(array);
    array = copy;
    return true;
}

bool QKCustomPropertySet::setKeys(QKStringRef text) {
    QKStringRange *lines = nullptr;
    uint32_t count = 0;
    QKArrayRef rebuilt = nullptr;
    if (!QKArrayCreateMutable(rebuilt))
        return false;
    bool ok = QKStringSplitByCharIntoRanges(text, '\n', kQKStringOptionExact, lines, count);
    for (uint32_t i = 0; ok && i < count; i++) {
        QKStringRef line = nullptr;
        QKNameRef key = nullptr;
        ok = QKStringCopySubstring(text, lines[i].start, lines[i].count, line) && QKNameCreateAndRelease(line, key);
        if (!ok)
            break;
        QKValueRef value = nullptr;
        if (!QKArrayFetchValue(array, false, key, value))
            value = kQKEmptyString;
        ok = QKArrayStoreValue(rebuilt, true, key, value);
        QKValueRelease(key);
    }
    QKMemoryDeallocate(lines);
    if (!ok) {
        QKValueRelease(rebuilt);
        return false;
    }
    QKValueRelease(array);
    array = rebuilt;
    return true;
}

bool QKCustomPropertySet::fetchValue(QKExecutionContext &ctx, QKNameRef key, QKValueRef &r_value) const {
    return QKArrayFetchValue(array, ctx.caseSensitive, key, r_value);
}

bool QKCustomPropertySet::storeValue(QKExecutionContext &ctx, QKNameRef key, QKValueRef value) {
    return QKArrayStoreValue(array, ctx.caseSensitive, key, value);
}

// ---------------------------------------------------------------------------------------
// The object's chain.

QKNameRef QKObject::getCustomPropertySetName() const {
    return m_props != nullptr ? m_props->name : kQKEmptyName;
}

bool QKObject::findCustomPropertySet(QKNameRef name, bool empty_is_active, QKCustomPropertySet *&r_set) const {
    if (empty_is_active && QKNameIsEmpty(name)) {
        r_set = m_props;
        return m_props != nullptr;
    }
    for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
        if (QKNameIsEqualTo(set->name, name)) {
            r_set = set;
            return true;
        }
    return false;
}

bool QKObject::ensureCustomPropertySet(QKNameRef name, bool empty_is_active, QKCustomPropertySet *&r_set) {
    if (m_props == nullptr && !QKCustomPropertySetCreate(kQKEmptyName, m_props))
        return false;
    if (findCustomPropertySet(name, empty_is_active, r_set))
        return true;
    QKCustomPropertySet *set = nullptr;
    if (!QKCustomPropertySetCreate(name, set))
        return false;
    // Second, so that the active set stays.
    set->next = m_props->next;
    m_props->next = set;
    r_set = set;
    return true;
}

void QKObject::deleteCustomPropertySets() {
    while (m_props != nullptr) {
        QKCustomPropertySet *set = m_props;
        m_props = set->next;
        set->destroy();
    }
}

QKCustomPropertySet *QKObject::copyCustomPropertySets() const {
    QKCustomPropertySet *chain = nullptr, **link = &chain;
    for (const QKCustomPropertySet *set = m_props; set != nullptr; set = set->next) {
        QKArrayRef copy = nullptr;
        QKCustomPropertySet *made = nullptr;
        if (!QKArrayMutableCopy(set->array, copy) ||
            !QKCustomPropertySetCreateWith(QKValueRetain(set->name), copy, made))
            continue;
        *link = made;
        link = &made->next;
    }
    return chain;
}

bool QKObject::hasCustomPropertySets() const {
    return m_props != nullptr;
}

// ---------------------------------------------------------------------------------------
// getProp and setProp.

static bool GoesOn(uint32_t status) {
    return status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled;
}

// The message is named after the property (the key empty) or, inside a named set, after
// the set (the key the property). A handler of that name running for this object reaches
// the stored value instead of calling itself. value is null for getProp.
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
    // The debugger sees the caller while the handler runs.
    bool pushed = QKdebugcontextdepth < kQKDebugContextLimit;
    if (pushed)
        QKdebugcontexts[QKdebugcontextdepth++] = &ctx;
    uint32_t status = object->dispatchCall(kind, message, parameters);
    if (pushed)
        QKdebugcontextdepth--;
    QKParameter::deleteList(parameters);
    return status;
}

uint32_t QKObject::sendGetProp(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKValueRef &r_value) {
    r_value = nullptr;
    uint32_t status = SendPropMessage(this, ctx, kQKHandlerKindGetProp, set, name, nullptr);
    if (status == kQKExecutionStatusNormal && (QKresult == nullptr || !QKresult->copyValue(r_value)))
        return kQKExecutionStatusError;
    return status;
}

uint32_t QKObject::sendSetProp(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKValueRef value) {
    return SendPropMessage(this, ctx, kQKHandlerKindSetProp, set, name, value);
}

// The property expression names no set with the empty name: that is the active set.
bool QKObject::getCustomPropertyValue(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKExecValue &r_value) {
    r_value = kQKExecValueNone;
    if (QKNameIsEmpty(set))
        set = getCustomPropertySetName();
    QKValueRef value = nullptr;
    uint32_t status = sendGetProp(ctx, set, name, value);
    if (status == kQKExecutionStatusNormal) {
        QKExecValueFromValue(r_value, value);
        return true;
    }
    if (!GoesOn(status)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKCustomPropertySet *found = nullptr;
    if (!findCustomPropertySet(set, false, found) || !found->fetchValue(ctx, name, value))
        value = kQKEmptyString;
    QKExecValueFromValue(r_value, QKValueRetain(value));
    return true;
}

bool QKObject::setCustomPropertyValue(QKExecutionContext &ctx, QKNameRef set, QKNameRef name, QKExecValue &x_value) {
    if (QKNameIsEmpty(set))
        set = getCustomPropertySetName();
    QKValueRef value = nullptr;
    if (!QKExecValueToValue(ctx, x_value.kind, &x_value, value)) {
        x_value = kQKExecValueNone;
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    x_value = kQKExecValueNone;
    uint32_t status = sendSetProp(ctx, set, name, value);
    bool ok = status == kQKExecutionStatusNormal;
    if (GoesOn(status)) {
        QKCustomPropertySet *target = nullptr;
        ok = ensureCustomPropertySet(set, false, target) && target->storeValue(ctx, name, value);
    }
    QKValueRelease(value);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

// ---------------------------------------------------------------------------------------
// The set properties.

static bool Fail(QKExecutionContext &ctx) {
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKObject::getCustomPropertySet(QKExecutionContext &ctx, QKStringRef &r_value) {
    r_value = QKValueRetain(QKNameGetString(getCustomPropertySetName()));
    return true;
}

bool QKObject::setCustomPropertySet(QKExecutionContext &ctx, QKStringRef value) {
    QKNameRef name = nullptr;
    if (!QKNameCreate(value, name))
        return Fail(ctx);
    bool ok = makeCustomPropertySetActive(name);
    QKValueRelease(name);
    return ok || Fail(ctx);
}

bool QKObject::makeCustomPropertySetActive(QKNameRef name) {
    if (m_props == nullptr && !QKCustomPropertySetCreate(kQKEmptyName, m_props))
        return false;
    if (QKNameIsEqualTo(m_props->name, name))
        return true;
    QKCustomPropertySet *previous = m_props;
    while (previous->next != nullptr && !QKNameIsEqualTo(previous->next->name, name))
        previous = previous->next;
    QKCustomPropertySet *set = previous->next;
    if (set != nullptr)
        previous->next = set->next;
    else if (!QKCustomPropertySetCreate(name, set))
        return false;
    set->next = m_props;
    m_props = set;
    return true;
}

bool QKObject::getCustomPropertySets(QKExecutionContext &ctx, uint32_t &r_count, QKStringRef *&r_items) {
    uint32_t count = 0;
    for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
        count += QKNameIsEmpty(set->name) ? 0 : 1;
    r_count = 0;
    r_items = nullptr;
    if (count == 0)
        return true;
    QKStringRef *items = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKStringRef), items))
        return Fail(ctx);
    uint32_t n = 0;
    for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
        if (!QKNameIsEmpty(set->name))
            items[n++] = QKValueRetain(QKNameGetString(set->name));
    r_count = n;
    r_items = items;
    return true;
}

// Empty lines are skipped: the default set is not listed, and it comes first anyway.
bool QKObject::setCustomPropertySets(QKExecutionContext &ctx, uint32_t count, QKStringRef *items) {
    uint32_t old_count = 0;
    for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
        old_count++;
    // Everything that can fail happens before the chain is touched: the names, the old sets
    // in an array, and a slot per line (a taken-over set or a new one).
    QKNameRef *names = nullptr;
    QKCustomPropertySet **old_sets = nullptr, **slots = nullptr;
    QKCustomPropertySet *default_set = nullptr;
    bool ok = QKMemoryNewArray(count + 1, sizeof(QKNameRef), names) &&
              QKMemoryNewArray(old_count + 1, sizeof(QKCustomPropertySet *), old_sets) &&
              QKMemoryNewArray(count + 1, sizeof(QKCustomPropertySet *), slots);
    uint32_t n = 0;
    for (uint32_t i = 0; ok && i < count; i++) {
        if (QKStringIsEmpty(items[i]))
            continue;
        ok = QKNameCreate(items[i], names[n]);
        n += ok ? 1 : 0;
    }
    if (ok) {
        uint32_t k = 0;
        for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
            old_sets[k++] = set;
    }
    for (uint32_t i = 0; ok && i < n; i++) {
        for (uint32_t k = 0; k < old_count && slots[i] == nullptr; k++)
            if (old_sets[k] != nullptr && QKNameIsEqualTo(old_sets[k]->name, names[i])) {
                slots[i] = old_sets[k];
                old_sets[k] = nullptr;
            }
        if (slots[i] == nullptr)
            ok = QKCustomPropertySetCreate(names[i], slots[i]);
    }
    bool keeps_default = false;
    for (uint32_t k = 0; ok && k < old_count; k++)
        keeps_default = keeps_default || (old_sets[k] != nullptr && QKNameIsEmpty(old_sets[k]->name));
    if (ok && n != 0 && !keeps_default)
        ok = QKCustomPropertySetCreate(kQKEmptyName, default_set);
    if (ok) {
        // The kept default sets first, then the listed ones; the rest go.
        QKCustomPropertySet *chain = nullptr, **tail = &chain;
        if (default_set != nullptr) {
            *tail = default_set;
            tail = &default_set->next;
        }
        for (uint32_t k = 0; k < old_count; k++) {
            QKCustomPropertySet *set = old_sets[k];
            if (set == nullptr)
                continue;
            if (QKNameIsEmpty(set->name)) {
                *tail = set;
                tail = &set->next;
            } else {
                set->destroy();
            }
        }
        for (uint32_t i = 0; i < n; i++) {
            *tail = slots[i];
            tail = &slots[i]->next;
        }
        *tail = nullptr;
        m_props = chain;
    } else {
        // Only the sets made here go; the old chain is as it was.
        for (uint32_t i = 0; slots != nullptr && i < n; i++) {
            bool taken = false;
            for (QKCustomPropertySet *set = m_props; set != nullptr && !taken; set = set->next)
                taken = set == slots[i];
            if (slots[i] != nullptr && !taken)
                slots[i]->destroy();
        }
    }
    for (uint32_t i = 0; names != nullptr && i < n; i++)
        QKValueRelease(names[i]);
    QKMemoryDeallocate(names);
    QKMemoryDeallocate(old_sets);
    QKMemoryDeallocate(slots);
    return ok || Fail(ctx);
}

// customProperties: a copy of the set's array, empty when there is no such set.
static bool CopySetArray(QKObject *object, QKNameRef name, bool empty_is_active, QKValueRef &r_value) {
    QKCustomPropertySet *set = nullptr;
    if (!object->findCustomPropertySet(name, empty_is_active, set)) {
        r_value = QKValueRetain(kQKEmptyArray);
        return true;
    }
    QKArrayRef copy = nullptr;
    if (!set->copyArray(copy))
        return false;
    r_value = copy;
    return true;
}

// An array fills the set (made when missing); anything else empties a set there is.
static bool StoreSetArray(QKObject *object, QKNameRef name, bool empty_is_active, QKValueRef value) {
    QKCustomPropertySet *set = nullptr;
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray)
        return object->ensureCustomPropertySet(name, empty_is_active, set) &&
               set->setArray(static_cast<QKArrayRef>(value));
    return !object->findCustomPropertySet(name, empty_is_active, set) || set->clear();
}

bool QKObject::getCustomProperties(QKExecutionContext &ctx, QKValueRef &r_value) {
    return CopySetArray(this, kQKEmptyName, true, r_value) || Fail(ctx);
}

bool QKObject::setCustomProperties(QKExecutionContext &ctx, QKValueRef value) {
    return StoreSetArray(this, kQKEmptyName, true, value) || Fail(ctx);
}

bool QKObject::getCustomPropertiesOfSet(QKExecutionContext &ctx, QKNameRef index, QKValueRef &r_value) {
    return CopySetArray(this, index, false, r_value) || Fail(ctx);
}

bool QKObject::setCustomPropertiesOfSet(QKExecutionContext &ctx, QKNameRef index, QKValueRef value) {
    return StoreSetArray(this, index, false, value) || Fail(ctx);
}

static bool CopySetKeys(QKObject *object, QKNameRef name, bool empty_is_active, QKStringRef &r_value) {
    QKCustomPropertySet *set = nullptr;
    if (!object->findCustomPropertySet(name, empty_is_active, set)) {
        r_value = QKValueRetain(kQKEmptyString);
        return true;
    }
    return set->copyKeys(r_value);
}

// An empty text empties a set there is; any other rebuilds the set (made when missing).
static bool StoreSetKeys(QKObject *object, QKNameRef name, bool empty_is_active, QKStringRef text) {
    QKCustomPropertySet *set = nullptr;
    if (QKStringIsEmpty(text))
        return !object->findCustomPropertySet(name, empty_is_active, set) || set->clear();
    return object->ensureCustomPropertySet(name, empty_is_active, set) && set->setKeys(text);
}

bool QKObject::getCustomKeys(QKExecutionContext &ctx, QKStringRef &r_value) {
    return CopySetKeys(this, kQKEmptyName, true, r_value) || Fail(ctx);
}

bool QKObject::setCustomKeys(QKExecutionContext &ctx, QKStringRef value) {
    return StoreSetKeys(this, kQKEmptyName, true, value) || Fail(ctx);
}

bool QKObject::getCustomKeysOfSet(QKExecutionContext &ctx, QKNameRef index, QKStringRef &r_value) {
    return CopySetKeys(this, index, false, r_value) || Fail(ctx);
}

bool QKObject::setCustomKeysOfSet(QKExecutionContext &ctx, QKNameRef index, QKStringRef value) {
    return StoreSetKeys(this, index, false, value) || Fail(ctx);
}

// ---------------------------------------------------------------------------------------
// Saving and loading.

constexpr uint8_t kSetTag = 24;
// The least a set block after a record of the older form takes: the tag, an empty name's
// 2-byte length and an empty array's 4-byte header.
constexpr uint64_t kLegacySetBlockMinimum = 7;
// When a stream cannot tell its size, how many sets the nested-array data may make.
constexpr uint32_t kUnboundedSetLimit = 65536;

struct QKSetElement {
    QKNameRef key;
    QKValueRef value;
};

// A mutable array of the elements again in the order of their keys, nested arrays too (the
// readers bound their depth). Arrays are written in slot order, which follows the order of
// insertion, so that a set read in any order is written back the same way every time. The
// array given is released. The older forms write an empty array as empty text: with
// empty_as_text one read from them is that text at once, so that it is written back so.
static bool SortElements(QKArrayRef &x_array, bool empty_as_text) {
    uint32_t count = QKArrayGetCount(x_array), position = 0, n = 0;
    QKSetElement *elements = new (std::nothrow) QKSetElement[count == 0 ? 1 : count];
    QKArrayRef sorted = nullptr;
    if (elements == nullptr || !QKArrayCreateMutable(sorted)) {
        delete[] elements;
        return false;
    }
    while (n < count && QKArrayIterate(x_array, position, elements[n].key, elements[n].value))
        n++;
    std::sort(elements, elements + n, [](const QKSetElement &a, const QKSetElement &b) {
        return QKStringCompareTo(QKNameGetString(a.key), QKNameGetString(b.key), kQKStringOptionExact) < 0;
    });
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; i++) {
        QKValueRef value = QKValueRetain(elements[i].value);
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray && empty_as_text &&
            QKArrayIsEmpty(static_cast<QKArrayRef>(value))) {
            QKValueRelease(value);
            value = QKValueRetain(kQKEmptyString);
        } else if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray) {
            QKArrayRef nested = static_cast<QKArrayRef>(value);
            ok = SortElements(nested, empty_as_text);
            value = nested;
        }
        ok = ok && QKArrayStoreValue(sorted, true, elements[i].key, value);
        QKValueReleaseAny(value);
    }
    delete[] elements;
    QKValueRelease(x_array);
    x_array = sorted;
    return ok;
}

// The set's array sorted after a load step of the older forms.
static uint32_t SortSet(QKCustomPropertySet *set, uint32_t status) {
    if (status == kQKStreamOk && !SortElements(set->array, true))
        status = kQKStreamError;
    return status;
}

// The set's array in place of an immutable one read from a file.
static bool TakeArray(QKValueRef value, QKArrayRef &r_array) {
    if (QKValueGetTypeCode(value) != kQKValueTypeCodeArray) {
        QKValueReleaseAny(value);
        return false;
    }
    QKArrayRef array = static_cast<QKArrayRef>(value);
    if (!SortElements(array, false)) {
        QKValueReleaseAny(array);
        return false;
    }
    r_array = array;
    return true;
}

uint32_t QKObject::saveCustomPropertySets(QKFileHandle *stream) {
    uint32_t status = kQKStreamOk;
    for (QKCustomPropertySet *set = m_props; set != nullptr && status == kQKStreamOk; set = set->next) {
        status = QKStreamWriteUInt8(kSetTag, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteNameValue(set->name, stream, true, 2);
        if (status == kQKStreamOk)
            status = QKStreamWriteValue(set->array, stream);
    }
    return status;
}

uint32_t QKObject::loadCustomPropertySets(QKFileHandle *stream) {
    // The first set read becomes the first set, or follows the object's first one.
    QKCustomPropertySet *previous = m_props;
    for (;;) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag != kSetTag)
            return QKSystemSeekCurrent(stream, -1);
        QKNameRef name = nullptr;
        QKValueRef value = nullptr;
        status = QKStreamReadNameValue(name, stream, true, 2);
        if (status == kQKStreamOk)
            status = QKStreamReadValue(value, stream);
        if (status != kQKStreamOk) {
            QKValueReleaseAny(name);
            return status;
        }
        QKArrayRef array = nullptr;
        QKCustomPropertySet *set = nullptr;
        if (!TakeArray(value, array) || !QKCustomPropertySetCreateWith(name, array, set)) {
            if (array == nullptr)
                QKValueRelease(name);
            return kQKStreamError;
        }
        if (previous == nullptr) {
            m_props = set;
        } else {
            set->next = previous->next;
            previous->next = set;
        }
        previous = set;
    }
}

uint32_t QKObject::saveLegacyCustomPropertySets(QKFileHandle *stream) {
    uint32_t status = kQKStreamOk;
    for (QKCustomPropertySet *set = m_props; set != nullptr && status == kQKStreamOk; set = set->next) {
        if (QKNameIsEmpty(set->name))
            continue;
        status = QKStreamWriteUInt8(kSetTag, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteNameValue(set->name, stream, false, 2);
        if (status == kQKStreamOk)
            status = QKArrayWriteLegacy(set->array, stream);
    }
    return status;
}

// Each block names the next set of the chain after the default set, which exists already
// when the record carried custom properties and is made here when it did not.
uint32_t QKObject::loadLegacyCustomPropertySets(QKFileHandle *stream) {
    QKCustomPropertySet *previous = m_props;
    for (;;) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag != kSetTag)
            return QKSystemSeekCurrent(stream, -1);
        if (previous == nullptr) {
            if (!QKCustomPropertySetCreate(kQKEmptyName, m_props))
                return kQKStreamError;
            previous = m_props;
        }
        QKNameRef name = nullptr;
        status = QKStreamReadNameValue(name, stream, false, 2);
        if (status != kQKStreamOk)
            return status;
        QKCustomPropertySet *set = previous->next;
        if (set == nullptr) {
            if (!QKCustomPropertySetCreate(name, set)) {
                QKValueRelease(name);
                return kQKStreamError;
            }
            previous->next = set;
            QKValueRelease(name);
        } else {
            QKValueRelease(set->name);
            set->name = name;
        }
        status = SortSet(set, QKArrayReadLegacy(set->array, stream));
        if (status != kQKStreamOk)
            return status;
        previous = set;
    }
}

uint32_t QKObject::saveDefaultCustomProperties(QKFileHandle *stream) {
    QKCustomPropertySet *set = nullptr;
    if (findCustomPropertySet(kQKEmptyName, false, set))
        return QKArrayWriteLegacy(set->array, stream);
    return QKArrayWriteLegacy(kQKEmptyArray, stream);
}

uint32_t QKObject::loadDefaultCustomProperties(QKFileHandle *stream) {
    if (m_props == nullptr && !QKCustomPropertySetCreate(kQKEmptyName, m_props))
        return kQKStreamError;
    return SortSet(m_props, QKArrayReadLegacy(m_props->array, stream));
}

// The older form names the default set and the named sets: a second set with the empty name
// has no number.
static bool HasLegacyNumber(const QKCustomPropertySet *set, const QKCustomPropertySet *default_set) {
    return set == default_set || !QKNameIsEmpty(set->name);
}

bool QKObject::hasNestedCustomProperties() const {
    QKCustomPropertySet *default_set = nullptr;
    findCustomPropertySet(kQKEmptyName, false, default_set);
    for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
        if (HasLegacyNumber(set, default_set) && QKArrayHasNestedArray(set->array))
            return true;
    return false;
}

// Empty arrays among the array-valued elements, at any depth: each measures one byte more
// than the empty text it is written as.
static uint32_t CountEmptyArrays(QKArrayRef array) {
    uint32_t count = 0, position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(array, position, key, value)) {
        if (QKValueGetTypeCode(value) != kQKValueTypeCodeArray)
            continue;
        QKArrayRef nested = static_cast<QKArrayRef>(value);
        count += QKArrayIsEmpty(nested) ? 1 : CountEmptyArrays(nested);
    }
    return count;
}

// The bytes saveLegacyPropertyData writes before its end number: the block's length has to
// be what it holds, so an empty nested array counts as the empty text it is written as.
uint32_t QKObject::measureLegacyPropertyData() const {
    QKCustomPropertySet *default_set = nullptr;
    findCustomPropertySet(kQKEmptyName, false, default_set);
    uint32_t size = 0;
    for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
        if (HasLegacyNumber(set, default_set) && QKArrayHasNestedArray(set->array))
            size += QKArrayMeasure(set->array, true) - CountEmptyArrays(set->array) + 4;
    return size;
}

// The default set is number 1 wherever it is in the chain, the named sets 2, 3, ... in chain
// order: the order in which the loader meets them.
uint32_t QKObject::saveLegacyPropertyData(QKObjectOutputStream &stream) {
    uint32_t status = kQKStreamOk;
    QKCustomPropertySet *default_set = nullptr;
    findCustomPropertySet(kQKEmptyName, false, default_set);
    uint32_t number = 1;
    for (QKCustomPropertySet *set = m_props; set != nullptr && status == kQKStreamOk; set = set->next) {
        if (!HasLegacyNumber(set, default_set))
            continue;
        uint32_t this_number = set == default_set ? 1 : ++number;
        if (!QKArrayHasNestedArray(set->array))
            continue;
        status = stream.writeUInt32(this_number);
        if (status == kQKStreamOk)
            status = QKArrayWrite(set->array, true, stream);
    }
    if (status == kQKStreamOk)
        status = stream.writeUInt32(0);
    return status;
}

uint32_t QKObject::loadLegacyPropertyData(QKObjectInputStream &stream, uint64_t bytes_after) {
    uint32_t count = 0;
    for (QKCustomPropertySet *set = m_props; set != nullptr; set = set->next)
        count++;
    for (;;) {
        uint32_t number = 0;
        uint32_t status = stream.readUInt32(number);
        if (status != kQKStreamOk || number == 0)
            return status;
        // Every set made here but the default set has to be named by a block after the
        // record; a number beyond what the rest of the file could name is damage, not a set.
        uint32_t have = count == 0 ? 1 : count;
        if (number > have) {
            uint64_t needed = uint64_t(number - have) * kLegacySetBlockMinimum;
            if (bytes_after == UINT64_MAX ? number > kUnboundedSetLimit : needed > bytes_after)
                return kQKStreamError;
        }
        if (m_props == nullptr) {
            if (!QKCustomPropertySetCreate(kQKEmptyName, m_props))
                return kQKStreamError;
            count = 1;
        }
        QKCustomPropertySet *set = m_props;
        for (uint32_t i = 1; i < number; i++) {
            if (set->next == nullptr) {
                if (!QKCustomPropertySetCreate(kQKEmptyName, set->next))
                    return kQKStreamError;
                count++;
            }
            set = set->next;
        }
        status = SortSet(set, QKArrayRead(set->array, stream));
        if (status != kQKStreamOk)
            return status;
    }
}
