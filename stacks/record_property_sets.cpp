// The custom property sets kept beside the objects (see record_property_sets.h).
#include "stacks/record_property_sets.h"

#include "runtime/globals.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "formats/array_legacy.h"
#include "stacks/record_children.h"
#include "formats/stream_primitives.h"

#include <algorithm>
#include <new>

struct QKKeptPropertySet {
    QKObjectHandle *owner;
    QKStringRef name;
    QKArrayRef array;
    QKKeptPropertySet *next;
};

// In the order added, so that an object's sets keep their chain order.
static QKKeptPropertySet *s_sets = nullptr;

static void FreeSet(QKKeptPropertySet *set) {
    set->owner->release();
    QKValueRelease(set->name);
    QKValueRelease(set->array);
    delete set;
}

// Drops the sets of objects that went.
static void Prune() {
    QKKeptPropertySet **link = &s_sets;
    while (*link != nullptr) {
        QKKeptPropertySet *set = *link;
        if (set->owner->exists()) {
            link = &set->next;
            continue;
        }
        *link = set->next;
        FreeSet(set);
    }
}

static QKKeptPropertySet *FindSet(QKObject *object, uint32_t index) {
    for (QKKeptPropertySet *set = s_sets; set != nullptr; set = set->next)
        if (set->owner->getObject() == object && index-- == 0)
            return set;
    return nullptr;
}

static void DropSets(QKObject *object) {
    QKKeptPropertySet **link = &s_sets;
    while (*link != nullptr) {
        QKKeptPropertySet *set = *link;
        if (set->owner->getObject() != object) {
            link = &set->next;
            continue;
        }
        *link = set->next;
        FreeSet(set);
    }
}

bool QKRecordAddPropertySet(QKObject *object, QKStringRef name, QKArrayRef array) {
    Prune();
    QKObjectHandle *owner = object->getHandle();
    if (owner == nullptr)
        return false;
    QKKeptPropertySet *set = new (std::nothrow) QKKeptPropertySet{owner, QKValueRetain(name), QKValueRetain(array), nullptr};
    if (set == nullptr) {
        owner->release();
        QKValueRelease(name);
        QKValueRelease(array);
        return false;
    }
    QKKeptPropertySet **link = &s_sets;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = set;
    return true;
}

uint32_t QKRecordGetPropertySetCount(QKObject *object) {
    uint32_t count = 0;
    while (FindSet(object, count) != nullptr)
        count++;
    return count;
}

bool QKRecordGetPropertySet(QKObject *object, uint32_t index, QKStringRef &r_name, QKArrayRef &r_array) {
    QKKeptPropertySet *set = FindSet(object, index);
    if (set == nullptr)
        return false;
    r_name = set->name;
    r_array = set->array;
    return true;
}

// ---------------------------------------------------------------------------------------

struct QKKeptElement {
    QKNameRef key;
    QKValueRef value;
};

// The elements again in the order of their keys, nested arrays too (the value reader bounds
// their depth): arrays are written in slot order, which follows the order of insertion, so
// a set read in any order is then written back the same way every time.
static bool SortElements(QKArrayRef &x_array) {
    uint32_t count = QKArrayGetCount(x_array), position = 0, n = 0;
    QKKeptElement *elements = new (std::nothrow) QKKeptElement[count == 0 ? 1 : count];
    QKArrayRef sorted = nullptr;
    if (elements == nullptr || !QKArrayCreateMutable(sorted)) {
        delete[] elements;
        return false;
    }
    while (n < count && QKArrayIterate(x_array, position, elements[n].key, elements[n].value))
        n++;
    std::sort(elements, elements + n, [](const QKKeptElement &a, const QKKeptElement &b) {
        return QKStringCompareTo(QKNameGetString(a.key), QKNameGetString(b.key), kQKStringOptionExact) < 0;
    });
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; i++) {
        QKValueRef value = QKValueRetain(elements[i].value);
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray) {
            QKArrayRef nested = static_cast<QKArrayRef>(value);
            ok = SortElements(nested);
            value = nested;
        }
        ok = ok && QKArrayStoreValue(sorted, true, elements[i].key, value);
        QKValueRelease(value);
    }
    delete[] elements;
    QKValueRelease(x_array);
    x_array = sorted;
    return ok;
}

static uint32_t ReadArray(QKArrayRef &r_array, QKFileHandle *stream, bool legacy) {
    if (legacy) {
        if (!QKArrayCreateMutable(r_array))
            return kQKStreamError;
        uint32_t status = QKArrayReadLegacy(r_array, stream);
        if (status == kQKStreamOk && !SortElements(r_array))
            status = kQKStreamError;
        return status;
    }
    QKValueRef value = nullptr;
    uint32_t status = QKStreamReadValue(value, stream);
    if (status == kQKStreamOk && QKValueGetTypeCode(value) != kQKValueTypeCodeArray)
        status = kQKStreamError;
    if (status != kQKStreamOk) {
        QKValueReleaseAny(value);
        return status;
    }
    r_array = static_cast<QKArrayRef>(value);
    return SortElements(r_array) ? kQKStreamOk : kQKStreamError;
}

static uint32_t ReadOneSet(QKObject *object, QKFileHandle *stream, bool legacy) {
    QKStringRef name = nullptr;
    QKArrayRef array = nullptr;
    uint32_t status = QKStreamReadStringValue(name, stream, !legacy, 2);
    if (status == kQKStreamOk)
        status = ReadArray(array, stream, legacy);
    if (status == kQKStreamOk && !QKRecordAddPropertySet(object, name, array))
        status = kQKStreamError;
    QKValueReleaseAny(name);
    QKValueReleaseAny(array);
    return status;
}

uint32_t QKRecordReadPropertySets(QKObject *object, QKFileHandle *stream, uint32_t version) {
    DropSets(object);
    for (;;) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag != kQKRecordTagPropertySet)
            return QKSystemSeekCurrent(stream, -1);
        status = ReadOneSet(object, stream, version < 7000);
        if (status != kQKStreamOk)
            return status;
    }
}

static bool HoldsArrays(void *, QKArrayRef, QKNameRef, QKValueRef value) {
    return QKValueGetTypeCode(value) != kQKValueTypeCodeArray;
}

static uint32_t WriteOneSet(const QKKeptPropertySet *set, QKFileHandle *stream, bool legacy) {
    if (legacy && !QKArrayApply(set->array, HoldsArrays, nullptr))
        return kQKStreamError;
    uint32_t status = QKStreamWriteUInt8(kQKRecordTagPropertySet, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteStringValue(set->name, stream, !legacy, 2);
    if (status == kQKStreamOk)
        status = legacy ? QKArrayWriteLegacy(set->array, stream) : QKStreamWriteValue(set->array, stream);
    return status;
}

uint32_t QKRecordWritePropertySets(QKObject *object, QKFileHandle *stream) {
    bool legacy = QKstackfileversion < 7000;
    uint32_t status = kQKStreamOk;
    for (QKKeptPropertySet *set = s_sets; set != nullptr && status == kQKStreamOk; set = set->next) {
        if (set->owner->getObject() != object)
            continue;
        status = WriteOneSet(set, stream, legacy);
    }
    return status;
}

// ---------------------------------------------------------------------------------------
// Single custom properties.

static QKKeptPropertySet *FindSetNamed(QKObject *object, QKNameRef name) {
    for (QKKeptPropertySet *set = s_sets; set != nullptr; set = set->next)
        if (set->owner->getObject() == object &&
            QKStringIsEqualTo(set->name, QKNameGetString(name), kQKStringOptionCaseless))
            return set;
    return nullptr;
}

bool QKRecordFetchCustomProperty(QKObject *object, QKNameRef set_name, QKNameRef key, QKValueRef &r_value) {
    r_value = nullptr;
    QKKeptPropertySet *set = FindSetNamed(object, set_name);
    return set != nullptr && set->array != nullptr && QKArrayFetchValue(set->array, false, key, r_value);
}

bool QKRecordStoreCustomProperty(QKObject *object, QKNameRef set_name, QKNameRef key, QKValueRef value) {
    QKKeptPropertySet *set = FindSetNamed(object, set_name);
    if (set == nullptr) {
        QKArrayRef array = nullptr;
        if (!QKArrayCreateMutable(array))
            return false;
        bool added = QKRecordAddPropertySet(object, QKNameGetString(set_name), array);
        QKValueRelease(array);
        if (!added || (set = FindSetNamed(object, set_name)) == nullptr)
            return false;
    }
    if (set->array == nullptr || !QKArrayIsMutable(set->array)) {
        QKArrayRef mutable_copy = nullptr;
        if (set->array == nullptr ? !QKArrayCreateMutable(mutable_copy) : !QKArrayMutableCopy(set->array, mutable_copy))
            return false;
        QKValueRelease(set->array);
        set->array = mutable_copy;
    }
    return QKArrayStoreValue(set->array, false, key, value);
}
