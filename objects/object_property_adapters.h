// Table accessors made from member accessors of the object classes, and the row helpers of
// the class tables.
//
// The typed fetch and store call a record's getter or setter as (ctx, target, value
// arguments...), where the target is the QKObjectPartRef (QKObjectIndexRef for an indexed
// record) that QKObject::getProperty or setProperty built, and the value arguments are the
// G or S columns of script/property_fetch.h for the record's value type. A member accessor
// takes the same value arguments after the context:
//
//   getter   bool C::getX(QKExecutionContext &ctx, G...)       e.g. (ctx, QKRectangle &r_rect)
//   setter   bool C::setX(QKExecutionContext &ctx, S...)       e.g. (ctx, QKRectangle rect)
//   per card                (ctx, uint32_t part_id, G... / S...)
//   indexed                 (ctx, QKNameRef index, G... / S...)
//   both                    (ctx, uint32_t part_id, QKNameRef index, G... / S...)
//
// It answers false with the context's status set on failure; a false answer that leaves
// the status normal is turned into error status here. C is QKObject or the class whose
// table holds the row (the target object is cast to it unchecked, so a row of a subclass
// table may only name that class's members). Getters may be const. A virtual member is
// called through the pointer, so a subclass's override runs. &C::getX must name one
// function: an overloaded name cannot be an adapter's argument.
//
//   QKObjectGetter<&QKObject::getRectangle>()      QKObjectSetter<&QKObject::setRectangle>()
//   QKObjectCardGetter<...>() / QKObjectCardSetter<...>()
//   QKObjectIndexGetter<...>() / QKObjectIndexSetter<...>()
//   QKObjectCardIndexGetter<...>() / QKObjectCardIndexSetter<...>()
//
// Rows: QKObjectRow (a property with one form), QKObjectPlainRow and QKObjectEffectiveRow
// (the two records of a property with a plain and an effective form), QKObjectIndexRow
// (the indexed form); each takes (id, value type, descriptor or null, getter, setter or
// null), chunk kind 0.
#pragma once

#include "script/execution_context.h"
#include "script/property_table.h"

// Local to the file that includes it, like the global accessors: the adapters are plain
// local functions.
namespace {

inline void QKObjectAccessorFinish(QKExecutionContext &ctx, bool ok) {
    if (!ok && !QKExecutionStatusIsFailure(ctx.status))
        ctx.status = kQKExecutionStatusError;
}

template <typename C> C *QKObjectAccessorTarget(void *target) {
    return static_cast<C *>(static_cast<QKObjectPartRef *>(target)->object);
}

// Plain: (ctx, values...).
template <auto M> struct QKObjectPlainAccessorOf;
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, A...)> struct QKObjectPlainAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, args...));
    }
};
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, A...) const>
struct QKObjectPlainAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, args...));
    }
};

// Per card: (ctx, part id, values...).
template <auto M> struct QKObjectCardAccessorOf;
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, uint32_t, A...)>
struct QKObjectCardAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        uint32_t part = static_cast<QKObjectPartRef *>(target)->part_id;
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, part, args...));
    }
};
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, uint32_t, A...) const>
struct QKObjectCardAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        uint32_t part = static_cast<QKObjectPartRef *>(target)->part_id;
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, part, args...));
    }
};

// Indexed: (ctx, index, values...).
template <auto M> struct QKObjectIndexAccessorOf;
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, QKNameRef, A...)>
struct QKObjectIndexAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKNameRef index = static_cast<QKObjectIndexRef *>(target)->index;
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, index, args...));
    }
};
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, QKNameRef, A...) const>
struct QKObjectIndexAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKNameRef index = static_cast<QKObjectIndexRef *>(target)->index;
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, index, args...));
    }
};

// Per card and indexed: (ctx, part id, index, values...).
template <auto M> struct QKObjectCardIndexAccessorOf;
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, uint32_t, QKNameRef, A...)>
struct QKObjectCardIndexAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKObjectIndexRef &ref = *static_cast<QKObjectIndexRef *>(target);
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, ref.part.part_id, ref.index, args...));
    }
};
template <typename C, typename... A, bool (C::*M)(QKExecutionContext &, uint32_t, QKNameRef, A...) const>
struct QKObjectCardIndexAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKObjectIndexRef &ref = *static_cast<QKObjectIndexRef *>(target);
        QKObjectAccessorFinish(ctx, (QKObjectAccessorTarget<C>(target)->*M)(ctx, ref.part.part_id, ref.index, args...));
    }
};

template <auto M> QKPropertyAccessor QKObjectGetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectPlainAccessorOf<M>::call);
}
template <auto M> QKPropertyAccessor QKObjectSetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectPlainAccessorOf<M>::call);
}
template <auto M> QKPropertyAccessor QKObjectCardGetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectCardAccessorOf<M>::call);
}
template <auto M> QKPropertyAccessor QKObjectCardSetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectCardAccessorOf<M>::call);
}
template <auto M> QKPropertyAccessor QKObjectIndexGetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectIndexAccessorOf<M>::call);
}
template <auto M> QKPropertyAccessor QKObjectIndexSetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectIndexAccessorOf<M>::call);
}
template <auto M> QKPropertyAccessor QKObjectCardIndexGetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectCardIndexAccessorOf<M>::call);
}
template <auto M> QKPropertyAccessor QKObjectCardIndexSetter() {
    return reinterpret_cast<QKPropertyAccessor>(&QKObjectCardIndexAccessorOf<M>::call);
}

inline QKPropertyInfo QKObjectRow(uint32_t id, uint32_t type, const void *type_info, QKPropertyAccessor getter,
                                  QKPropertyAccessor setter) {
    return {.property = id, .effective = false, .type = type, .type_info = type_info, .getter = getter,
            .setter = setter, .has_effective = false, .is_array = false, .chunk_kind = kQKPropertyChunkObject};
}
inline QKPropertyInfo QKObjectPlainRow(uint32_t id, uint32_t type, const void *type_info, QKPropertyAccessor getter,
                                       QKPropertyAccessor setter) {
    QKPropertyInfo row = QKObjectRow(id, type, type_info, getter, setter);
    row.has_effective = true;
    return row;
}
inline QKPropertyInfo QKObjectEffectiveRow(uint32_t id, uint32_t type, const void *type_info,
                                           QKPropertyAccessor getter, QKPropertyAccessor setter) {
    QKPropertyInfo row = QKObjectPlainRow(id, type, type_info, getter, setter);
    row.effective = true;
    return row;
}
inline QKPropertyInfo QKObjectIndexRow(uint32_t id, uint32_t type, const void *type_info, QKPropertyAccessor getter,
                                       QKPropertyAccessor setter) {
    QKPropertyInfo row = QKObjectRow(id, type, type_info, getter, setter);
    row.is_array = true;
    return row;
}

} // namespace
