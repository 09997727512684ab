// arrayDecode over arbitrary bytes: it fails cleanly (status error, no array) or gives an
// array that encodes again in both forms; the stream-value form decodes back to an equal
// array. None may crash or leak.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "exec/arrays.h"
#include "foundation/foundation.h"
#include "script/error_list.h"
#include "formats/stream_primitives.h"

// Each input is decoded into an array, and a successful decode is encoded twice, once with version
// "6.0" and once with none. Only the second encoding is decoded again and compared with the first
// array, by SameArray and SameValue calling each other down through nested arrays. CHECK traps on
// a broken expectation, so the fuzzer sees a crash at the failing line.
#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        abort();
    QKStreamSwapBytes = true;
    return 0;
}

static bool SameValue(QKValueRef a, QKValueRef b);

static bool SameArray(QKArrayRef x, QKArrayRef y) {
    // With equal counts, finding each key of x in y is enough, and no walk over y is needed.
    // Without this test, x with keys a and b would match y with a, b and c.
    if (QKArrayGetCount(x) != QKArrayGetCount(y))
        return false;
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(x, position, key, value)) {
        QKValueRef other = nullptr;
        if (!QKArrayFetchValue(y, true, key, other) || !SameValue(value, other))
            return false;
    }
    return true;
}

static bool SameValue(QKValueRef a, QKValueRef b) {
    uint32_t type = QKValueGetTypeCode(a);
    if (type != QKValueGetTypeCode(b))
        return false;
    if (type == kQKValueTypeCodeNumber) {
        double u = QKNumberFetchAsReal(static_cast<QKNumberRef>(a)), v = QKNumberFetchAsReal(static_cast<QKNumberRef>(b));
        // Comparing bits lets a NaN match an identical NaN, which == would reject, and tells 0.0
        // from -0.0, which == would accept.
        return memcmp(&u, &v, sizeof u) == 0;
    }
    if (type == kQKValueTypeCodeArray)
        return SameArray(static_cast<QKArrayRef>(a), static_cast<QKArrayRef>(b));
    return QKValueIsEqualTo(a, b);
}

static QKDataRef Encode(QKExecutionContext &ctx, QKArrayRef array, const char *version) {
    QKStringRef text = version != nullptr ? QKStringMakeConstant(version) : nullptr;
    QKDataRef data = nullptr;
    QKArraysEvalArrayEncode(ctx, array, text, data);
    // A failed encode traps here, so callers use the result without a null test; they must release
    // it.
    CHECK(data != nullptr && ctx.status == kQKExecutionStatusNormal);
    return data;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    // The length is narrowed to 32 bits below, and a larger size would be cut short.
    if (size > UINT32_MAX)
        return 0;
    QKDataRef data = nullptr;
    CHECK(QKDataCreateWithBytes(bytes, uint32_t(size), data));
    QKExecutionContext ctx;
    QKArrayRef array = nullptr;
    QKArraysEvalArrayDecode(ctx, data, array);
    // Released before the outcome is examined, so the early return has nothing left to free.
    QKValueRelease(data);
    if (array == nullptr) {
        CHECK(ctx.status == kQKExecutionStatusError);
        return 0;
    }
    CHECK(ctx.status == kQKExecutionStatusNormal);

    QKValueRelease(Encode(ctx, array, "6.0")); // the typed form stores every decoded value
    QKDataRef encoded = Encode(ctx, array, nullptr);
    QKArrayRef again = nullptr;
    QKArraysEvalArrayDecode(ctx, encoded, again);
    CHECK(again != nullptr && SameArray(array, again));
    QKValueRelease(again);
    QKValueRelease(encoded);
    QKValueRelease(array);
    return 0;
}
