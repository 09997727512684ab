// The typed fetch and store seen as text, for the property tests.
#pragma once

#include "exec_test_support.h"

#include "script/property_fetch.h"

#include <string>

// The fetched value's text, "<fail>" when the fetch fails (the status is reset first).
inline std::string FetchText(QKExecutionContext &ctx, const QKPropertyInfo &info) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue v = kQKExecValueNone;
    if (!QKExecFetchProperty(ctx, info, nullptr, v))
        return "<fail>";
    QKValueRef value = nullptr;
    EXPECT_TRUE(QKExecValueToValue(ctx, v.kind, &v, value));
    QKStringRef text = nullptr;
    EXPECT_TRUE(ctx.convertToString(value, text));
    std::string out = Native(text);
    QKValueRelease(text);
    QKValueRelease(value);
    return out;
}

// Stores the text as a string record, or with as_value as a value record (kind 1).
inline bool StoreText(QKExecutionContext &ctx, const QKPropertyInfo &info, const char *text, bool as_value = false) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue v = kQKExecValueNone;
    v.stringref = Str(text);
    v.kind = as_value ? kQKExecValueKindValue : kQKExecValueKindString;
    bool ok = QKExecStoreProperty(ctx, info, nullptr, v);
    QKExecValueClear(v);
    return ok;
}
