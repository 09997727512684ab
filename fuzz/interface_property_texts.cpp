// The Interface module's engine-wide properties (and "fontfilesinuse") set from any text,
// native or UTF-16: a set either succeeds or fails with the status error and the stored
// value reads back as before (the patterns excepted: their id is stored before the lookup
// that fails); every property reads back after any set, and nothing crashes.
//
// Input: byte 0 picks the property (kIds), bit 0 of byte 1 makes the rest UTF-16 (two bytes
// a unit) instead of native text.
#include <cstdint>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "objects/object.h"
#include "script/execution_context.h"
#include "script/global_properties.h"
#include "script/property_fetch.h"

namespace {

// The property ids of the rows, as the global table numbers them.
constexpr uint32_t kIds[] = {
    214, 127, 128, 133, 132, 140, 189, 119, 142, 196, 197, 199, 198, 194, 278, 289, 276, 287, 277, 288,
    281, 291, 284, 150, 151, 521, 519, 520, 294, 527, 25,  162, 239, 165, 173, 174, 175, 176, 169, 468,
    158, 161, 26,  22,  21,  46,  47,  49,  51,  52,  53,  365, 64,  66,  69,  166, 71,  72,  73,  193,
    191, 56,  75,  76,  129, 171, 172, 163, 282, 283, 292, 37,  38,  39,  40,  146, 275, 280, 293, 23,
};
constexpr uint32_t kIdCount = sizeof kIds / sizeof kIds[0];
constexpr uint32_t kBrushPattern = 277, kPenPattern = 288;

QKObject *g_object;

// The property's text; reading never fails.
QKStringRef Get(QKExecutionContext &ctx, const QKPropertyInfo &info) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue value = kQKExecValueNone;
    CHECK(QKExecFetchProperty(ctx, info, nullptr, value));
    QKValueRef any = nullptr;
    QKStringRef text = nullptr;
    CHECK(QKExecValueToValue(ctx, value.kind, &value, any) && ctx.convertToString(any, text));
    QKValueRelease(any);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    g_object = new QKObject;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    uint32_t id = kIds[bytes[0] % kIdCount];
    bool wide = (bytes[1] & 1) != 0;
    const uint8_t *rest = bytes + 2;
    size_t count = size - 2;
    QKStringRef text = nullptr;
    if (wide) {
        char16_t units[2048];
        for (size_t i = 0; i + 1 < count; i += 2)
            units[i / 2] = char16_t(rest[i] | rest[i + 1] << 8);
        CHECK(QKStringCreateWithChars(units, uint32_t(count / 2), text));
    } else {
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(rest), uint32_t(count), text));
    }
    const QKPropertyInfo *info = QKGlobalPropertyFind(id, false, false);
    CHECK(info != nullptr);
    QKExecutionContext ctx(g_object);
    QKStringRef before = Get(ctx, *info);
    if (info->setter != nullptr) {
        ctx.status = kQKExecutionStatusNormal;
        QKExecValue value = kQKExecValueNone;
        value.stringref = QKValueRetain(text);
        value.kind = kQKExecValueKindString;
        bool stored = QKExecStoreProperty(ctx, *info, nullptr, value);
        QKExecValueClear(value);
        CHECK(stored || ctx.status == kQKExecutionStatusError);
        QKStringRef after = Get(ctx, *info);
        if (!stored && id != kBrushPattern && id != kPenPattern)
            CHECK(QKStringIsEqualTo(after, before, kQKStringOptionExact));
        QKValueRelease(after);
    }
    QKValueRelease(before);
    QKValueRelease(text);
    CHECK(QKexecutionerrors->clear());
    return 0;
}
