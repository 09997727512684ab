// An array property made of keyed elements (a gradient's or an effect's keys): each key's
// value fetched as an exec value and stored under its name; the array is the result only
// when every key made it, and any failure is an execution error.
#pragma once

#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "util/cstring.h"

#include <cstdint>
#include <cstring>

// name(k) gives the key's name, or null to leave the key out; get(k, r_element) fetches it.
template <typename NameOf, typename Get>
bool QKKeyedArrayGet(QKExecutionContext &ctx, uint32_t count, NameOf name_of, Get get, QKExecValue &r_value) {
    QKArrayRef array = nullptr;
    if (!QKArrayCreateMutable(array)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    bool ok = true;
    for (uint32_t k = 0; k < count && ok; k++) {
        const char *text = name_of(k);
        if (text == nullptr)
            continue;
        QKExecValue element = kQKExecValueNone;
        QKValueRef v = nullptr;
        QKNameRef name = nullptr;
        ok = get(k, element) && QKExecValueToValue(ctx, element.kind, &element, v);
        if (ok && !(QKNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), name) &&
                    QKArrayStoreValue(array, ctx.caseSensitive, name, v)))
            ok = false;
        QKValueReleaseAny(v);
        QKValueReleaseAny(name);
    }
    QKArrayRef result = nullptr;
    if (!ok || !QKArrayCopyAndRelease(array, result)) {
        if (!ok)
            QKValueRelease(array);
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    r_value.arrayref = result;
    r_value.kind = kQKExecValueKindArray;
    return true;
}
