// The accessors of the global property rows, made from the module operations. The script
// core calls every accessor as (context, target, value arguments...): the value arguments
// are one value, or a count and an array for a list form. A global property has no target,
// so its operation takes the value arguments alone, or, for an array form, the key first.
// Each adapter has exactly the operation's value parameters, so the core's call through the
// record's type reaches the operation unchanged.
#pragma once

#include "script/execution_context.h"
#include "script/property_table.h"

// Local to the file that includes it: the adapters are then plain local functions, not one
// shared section (and unwind entry) each.
namespace {

template <auto F> struct QKGlobalAccessorOf;

template <typename... A, void (*F)(QKExecutionContext &, A...)> struct QKGlobalAccessorOf<F> {
    static void call(QKExecutionContext &ctx, void *, A... args) { F(ctx, args...); }
};

template <auto F> struct QKGlobalKeyedAccessorOf;

// The core passes an array form's key (a name) as the target.
template <typename... A, void (*F)(QKExecutionContext &, QKNameRef, A...)> struct QKGlobalKeyedAccessorOf<F> {
    static void call(QKExecutionContext &ctx, void *target, A... args) { F(ctx, static_cast<QKNameRef>(target), args...); }
};

// The accessor of a plain or list form: the operation without the target.
template <auto F> QKPropertyAccessor QKGlobalAccessor() {
    return reinterpret_cast<QKPropertyAccessor>(&QKGlobalAccessorOf<F>::call);
}

// The accessor of an array form: the operation with the key.
template <auto F> QKPropertyAccessor QKGlobalKeyedAccessor() {
    return reinterpret_cast<QKPropertyAccessor>(&QKGlobalKeyedAccessorOf<F>::call);
}

} // namespace
