// Generic property access of the object base: the search of the class chain and the extra
// table, the typed fetch or store of the record found, and the typed wrappers.

#include "objects/object.h"

#include "objects/object_property_types.h"
#include "script/error_list.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"

#include <cstdint>
#include <typeinfo>

namespace {

// getPropertyTable answers per class: the indexes of its answer and of the tables it
// inherits (up to three levels, as far as each has an index) are kept by the object's
// dynamic type, so that the common access makes no virtual call (a small direct-mapped
// cache; the engine fiber alone accesses properties). A type not held is asked, and held
// from then on when its table has an index. A class table that hides or adds a few records
// in front of its parent's is then as quick as the parent's own.
constexpr uint32_t kHeldLevels = 3;
struct alignas(64) ClassTable {
    const std::type_info *type;
    uint32_t levels;
    const QKPropertyTableIndex *index[kHeldLevels];
    const QKPropertyInfo *records[kHeldLevels];
};
constexpr uint32_t kClassTableSlots = 8;
ClassTable s_class_tables[kClassTableSlots];

[[gnu::always_inline]] inline ClassTable &ClassTableSlot(const std::type_info *type) {
    return s_class_tables[(uintptr_t(type) >> 4) & (kClassTableSlots - 1)];
}

const QKPropertyTable *ClassTableOf(const QKObject *object) {
    const QKPropertyTable *table = object->getPropertyTable();
    ClassTable held = {&typeid(*object), 0, {}, {}};
    for (const QKPropertyTable *level = table; level != nullptr && held.levels < kHeldLevels; level = level->parent) {
        if (level->count == 0)
            continue;
        const QKPropertyTableIndex *index = QKPropertyTableGetIndex(level);
        if (index == nullptr)
            break;
        held.index[held.levels] = index;
        held.records[held.levels] = level->records;
        held.levels++;
    }
    // Held only when the class's own table is the first level held.
    if (held.levels != 0 && held.records[0] == table->records)
        ClassTableSlot(held.type) = held;
    return table;
}

// The common access: a record of the class's own table or of the tables it inherits that
// are held, found through their indexes, inline. Null when the class is not held or none of
// its held tables has a record for the key: the out-of-line access answers (the tables
// beyond, then the extra table).
[[gnu::always_inline]] inline const QKPropertyInfo *FindCommon(const QKObject *object, uint32_t which, bool effective,
                                                               bool is_array) {
    if (which >= kQKPropertyIndexedIds)
        return nullptr;
    const std::type_info *type = &typeid(*object);
    const ClassTable &held = ClassTableSlot(type);
    if (held.type != type)
        return nullptr;
    uint32_t form = (effective ? 2u : 0u) | (is_array ? 1u : 0u);
    // The class's own table first, straight; its ancestors' after.
    uint32_t level = 0;
    uint32_t slot = held.index[0]->first[which][form];
    while (slot == 0) {
        if (++level >= held.levels)
            return nullptr;
        slot = held.index[level]->first[which][form];
    }
    const QKPropertyInfo *info = held.records[level] + (slot - 1);
    // Never null; said so that the caller's test of the record goes.
    if (info == nullptr)
        __builtin_unreachable();
    return info;
}

// The class chain first, then the extra table; a record of the chain hides one of the
// extra table with the same key.
const QKPropertyInfo *FindRecord(const QKObject *object, uint32_t which, bool effective, bool is_array) {
    const QKPropertyInfo *info =
        QKPropertyTableFind(ClassTableOf(object), kQKPropertyChunkObject, which, effective, is_array);
    if (info == nullptr)
        info = QKPropertyTableFind(object->getExtraPropertyTable(), kQKPropertyChunkObject, which, effective, is_array);
    return info;
}

// The property has no record here: a plain code without position; the caller decides.
void AddAccessError(uint16_t code) {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->add(code, 0, 0, nullptr);
}

// The index of an indexed access: an empty name is no index.
[[gnu::always_inline]] inline QKNameRef IndexKey(QKNameRef key) {
    return QKNameIsEmpty(key) ? nullptr : key;
}

// The whole access, for what the common one does not answer.
[[gnu::noinline]] bool GetProperty(QKObject *object, QKExecutionContext &ctx, uint32_t part, uint32_t which,
                                   QKNameRef key, bool effective, QKExecValue &r_value) {
    r_value = kQKExecValueNone;
    QKNameRef index = IndexKey(key);
    bool is_array = index != nullptr;
    const QKPropertyInfo *info = FindRecord(object, which, effective, is_array);
    if (info == nullptr || info->getter == nullptr) {
        AddAccessError(kQKExecErrorPropertyNotReadable);
        return false;
    }
    QKObjectIndexRef ref = {{object, part}, index};
    QKExecFetchProperty(ctx, *info, &ref, r_value);
    return !QKExecutionStatusIsFailure(ctx.status);
}

[[gnu::noinline]] bool SetProperty(QKObject *object, QKExecutionContext &ctx, uint32_t part, uint32_t which,
                                   QKNameRef key, bool effective, QKExecValue &x_value) {
    QKNameRef index = IndexKey(key);
    bool is_array = index != nullptr;
    const QKPropertyInfo *info = FindRecord(object, which, effective, is_array);
    if (info == nullptr || info->setter == nullptr) {
        QKExecValueClear(x_value);
        AddAccessError(kQKExecErrorPropertyNotWritable);
        return false;
    }
    QKObjectIndexRef ref = {{object, part}, index};
    QKExecStoreProperty(ctx, *info, &ref, x_value);
    QKExecValueClear(x_value);
    return !QKExecutionStatusIsFailure(ctx.status);
}

} // namespace

// The common access (a record of the class's own table, through that table's index)
// is a straight path; everything else, errors included, goes to the whole access.
bool QKObject::getProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, QKNameRef key, bool effective,
                           QKExecValue &r_value) {
    QKNameRef index = IndexKey(key);
    bool is_array = index != nullptr;
    const QKPropertyInfo *info = FindCommon(this, which, effective, is_array);
    if (info == nullptr || info->getter == nullptr) [[unlikely]]
        return GetProperty(this, ctx, part, which, key, effective, r_value);
    r_value = kQKExecValueNone;
    QKObjectIndexRef ref = {{this, part}, index};
    QKExecFetchProperty(ctx, *info, &ref, r_value);
    return !QKExecutionStatusIsFailure(ctx.status);
}

bool QKObject::setProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, QKNameRef key, bool effective,
                           QKExecValue &x_value) {
    QKNameRef index = IndexKey(key);
    bool is_array = index != nullptr;
    const QKPropertyInfo *info = FindCommon(this, which, effective, is_array);
    if (info == nullptr || info->setter == nullptr) [[unlikely]]
        return SetProperty(this, ctx, part, which, key, effective, x_value);
    QKObjectIndexRef ref = {{this, part}, index};
    QKExecStoreProperty(ctx, *info, &ref, x_value);
    QKExecValueClear(x_value);
    return !QKExecutionStatusIsFailure(ctx.status);
}

// ---------------------------------------------------------------------------------------
// Typed wrappers.

// Reads the property and converts it to the kind into the payload.
static bool GetAs(QKObject *object, QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                  QKExecValueKind kind, void *r_payload) {
    QKExecValue value = kQKExecValueNone;
    if (!object->getProperty(ctx, part, which, nullptr, effective, value)) {
        QKExecValueClear(value);
        return false;
    }
    if (value.kind == kQKExecValueKindNone) {
        // A getter that gave nothing (an unset optional value) reads as empty.
        value.stringref = QKValueRetain(kQKEmptyString);
        value.kind = kQKExecValueKindString;
    }
    QKExecValueKind from = value.kind;
    if (!ctx.convertExecValue(from, &value, kind, r_payload)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return true;
}

// Sets the property from the record (consumed); a failure ends in error status.
static bool SetFrom(QKObject *object, QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                    QKExecValue value) {
    if (object->setProperty(ctx, part, which, nullptr, effective, value))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

bool QKObject::getBooleanProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                  bool &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindBool, &r_value);
}
bool QKObject::setBooleanProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                  bool value) {
    QKExecValue v = kQKExecValueNone;
    QKExecValueSetBool(v, value);
    return SetFrom(this, ctx, part, which, effective, v);
}
bool QKObject::getIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                              int32_t &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindInteger, &r_value);
}
bool QKObject::setIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                              int32_t value) {
    QKExecValue v = kQKExecValueNone;
    v.int_value = value;
    v.kind = kQKExecValueKindInteger;
    return SetFrom(this, ctx, part, which, effective, v);
}
bool QKObject::getUIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                               uint32_t &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindUnsignedInteger, &r_value);
}
bool QKObject::setUIntProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                               uint32_t value) {
    QKExecValue v = kQKExecValueNone;
    v.uint_value = value;
    v.kind = kQKExecValueKindUnsignedInteger;
    return SetFrom(this, ctx, part, which, effective, v);
}
bool QKObject::getDoubleProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                 double &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindDouble, &r_value);
}
bool QKObject::getNumberProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                 QKNumberRef &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindNumber, &r_value);
}
bool QKObject::getStringProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                 QKStringRef &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindString, &r_value);
}
bool QKObject::setStringProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                 QKStringRef value) {
    QKExecValue v = kQKExecValueNone;
    v.stringref = QKValueRetain(value);
    v.kind = kQKExecValueKindString;
    return SetFrom(this, ctx, part, which, effective, v);
}
bool QKObject::getArrayProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                QKArrayRef &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindArray, &r_value);
}
bool QKObject::getValueProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                QKValueRef &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindValue, &r_value);
}
bool QKObject::setValueProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                QKValueRef value) {
    QKExecValue v = kQKExecValueNone;
    QKExecValueSetValue(v, value);
    return SetFrom(this, ctx, part, which, effective, v);
}
bool QKObject::setDataProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                               QKDataRef value) {
    QKExecValue v = kQKExecValueNone;
    v.dataref = QKValueRetain(value);
    v.kind = kQKExecValueKindData;
    return SetFrom(this, ctx, part, which, effective, v);
}
bool QKObject::getPointProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                QKPoint &r_value) {
    return GetAs(this, ctx, part, which, effective, kQKExecValueKindPoint, &r_value);
}
bool QKObject::setPointProperty(QKExecutionContext &ctx, uint32_t part, uint32_t which, bool effective,
                                QKPoint value) {
    QKExecValue v = kQKExecValueNone;
    v.point_value = value;
    v.kind = kQKExecValueKindPoint;
    return SetFrom(this, ctx, part, which, effective, v);
}
