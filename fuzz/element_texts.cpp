// The shared-word element lists through the typed store and fetch: any text, native or
// UTF-16, stored into an enumeration or set record either fails with error 855 (an
// enumeration; a set ignores names it lacks) or gives a value that reads back as a name
// that stores the same value again.
//
// Input: byte 0 picks the list, bit 0 of byte 1 makes the rest UTF-16 (two bytes a unit)
// instead of native text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/foundation.h"
#include "images/image_properties.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/interface_elements.h"
#include "script/property_fetch.h"

// The condition is evaluated in each build, so calls with side effects such as CHECK(Store(...))
// are fine inside it. The trap stops the process at once, which the fuzzer records as a crash for
// that input.
#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

namespace {

// The stored properties have no object behind them: the accessors ignore their object pointer,
// which is null here, and keep the value in these globals. A test therefore sets them to a marker
// before each store.
int32_t g_value;
uint32_t g_mask;
void GetValue(QKExecutionContext &, void *, int32_t &r) { r = g_value; }
void SetValue(QKExecutionContext &, void *, int32_t v) { g_value = v; }
void GetMask(QKExecutionContext &, void *, uint32_t &r) { r = g_mask; }
void SetMask(QKExecutionContext &, void *, uint32_t v) { g_mask = v; }

// The cast drops the accessor's signature, so the compiler can't check it against the record. An
// enumeration record must get the int32_t pair and a set record the uint32_t pair.
template <typename F> QKPropertyAccessor A(F *f) {
    return reinterpret_cast<QKPropertyAccessor>(f);
}

// Byte 0 of the input indexes this list, so adding or reordering entries changes what saved inputs
// test. With eleven entries the pick is taken modulo 12: 0 to 10 are these, 11 is the set, and 12
// wraps to the first.
const QKExecEnumTypeInfo *const kEnumerations[] = {
    &kQKInterfaceTextAlignTypeInfo,   &kQKInterfaceEncodingTypeInfo,       &kQKInterfaceStackStyleTypeInfo,
    &kQKInterfaceFieldStyleTypeInfo,  &kQKInterfaceScrollbarStyleTypeInfo, &kQKInterfaceGraphicStyleTypeInfo,
    &kQKInterfaceButtonStyleTypeInfo, &kQKInterfaceButtonMenuModeTypeInfo,
    &kQKInterfaceScrollbarOrientationTypeInfo, &kQKInterfaceImageResizeQualityTypeInfo,
    &kQKInterfaceImagePaintCompressionTypeInfo,
};
constexpr uint32_t kEnumerationCount = sizeof kEnumerations / sizeof kEnumerations[0];

bool Store(QKExecutionContext &ctx, const QKPropertyInfo &record, QKStringRef text) {
    // The same context serves several stores, so the status of an earlier one must not carry over.
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue value = kQKExecValueNone;
    // The value takes its own reference, which the clear below gives up; the caller still owns
    // text afterwards.
    value.stringref = QKValueRetain(text);
    value.kind = kQKExecValueKindString;
    bool ok = QKExecStoreProperty(ctx, record, nullptr, value);
    QKExecValueClear(value);
    return ok;
}

// The fetched value's text; the fetch of a value that was stored cannot fail.
QKStringRef Fetch(QKExecutionContext &ctx, const QKPropertyInfo &record) {
    ctx.status = kQKExecutionStatusNormal;
    QKExecValue value = kQKExecValueNone;
    CHECK(QKExecFetchProperty(ctx, record, nullptr, value));
    CHECK(value.kind == kQKExecValueKindString);
    // The value is not cleared, so its string reference passes to the caller, who must release it.
    return value.stringref;
}

void FuzzEnumeration(QKExecutionContext &ctx, const QKExecEnumTypeInfo &info, QKStringRef text) {
    const QKPropertyInfo record = {1, false, kQKPropertyTypeEnum, &info, A(GetValue), A(SetValue), false, false, 0};
    // If a store reported success without calling the setter, -1 would stay here and the search
    // below would reject it, unless an element has that value.
    g_value = -1;
    if (!Store(ctx, record, text)) {
        // This relies on the list being emptied at the end of each input; otherwise an old error
        // would satisfy it.
        CHECK(QKexecutionerrors->getCount() > 0);
        return;
    }
    int32_t stored = g_value;
    bool accepted = false;
    // Several elements may share a value, so one that is allowed as input is enough.
    for (uint32_t i = 0; i < info.count; i++)
        accepted = accepted || (info.elements[i].value == stored && !info.elements[i].input_excluded);
    CHECK(accepted);
    QKStringRef name = Fetch(ctx, record);
    // Reset again so that the second store has to write the value itself. The name may differ from
    // the input text; only the value must match.
    g_value = -1;
    CHECK(Store(ctx, record, name));
    CHECK(g_value == stored);
    QKValueRelease(name);
}

void FuzzSet(QKExecutionContext &ctx, const QKExecSetTypeInfo &info, QKStringRef text) {
    const QKPropertyInfo record = {1, false, kQKPropertyTypeSet, &info, A(GetMask), A(SetMask), false, false, 0};
    uint32_t named = 0;
    // Collects the bits that have a name; each bit number must be below 32 for the shift to be
    // defined.
    for (uint32_t i = 0; i < info.count; i++)
        named |= 1u << info.elements[i].bit;
    // Starting from all ones shows that the setter replaces the whole mask: a bit left over that
    // no element names fails the check below.
    g_mask = ~0u;
    CHECK(Store(ctx, record, text));
    uint32_t stored = g_mask;
    CHECK((stored & ~named) == 0);
    QKStringRef names = Fetch(ctx, record);
    g_mask = ~0u;
    CHECK(Store(ctx, record, names));
    CHECK(g_mask == stored);
    QKValueRelease(names);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || !QKEngineResetGlobals())
        abort();
    QKNamesInitialize();
    if (!QKScriptErrorListsCreate())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    // The limit also protects the units array: 4096 bytes leave 4094 of text, or 2047 units, which
    // fit in 2048. A size of 2 gives an empty text.
    if (size < 2 || size > 4096)
        return 0;
    uint32_t pick = bytes[0] % (kEnumerationCount + 1);
    bool wide = (bytes[1] & 1) != 0;
    const uint8_t *rest = bytes + 2;
    size_t count = size - 2;
    QKStringRef text = nullptr;
    if (wide) {
        char16_t units[2048];
        // Units are little-endian and an odd last byte is dropped: 5 bytes give 2 units, matching
        // count / 2 below.
        for (size_t i = 0; i + 1 < count; i += 2)
            units[i / 2] = char16_t(rest[i] | rest[i + 1] << 8);
        CHECK(QKStringCreateWithChars(units, uint32_t(count / 2), text));
    } else {
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(rest), uint32_t(count), text));
    }
    QKExecutionContext ctx;
    if (pick < kEnumerationCount)
        FuzzEnumeration(ctx, *kEnumerations[pick], text);
    else
        FuzzSet(ctx, kQKInterfaceAcceleratorModifiersTypeInfo, text);
    QKValueRelease(text);
    // Empties the list so that the next input's error count starts from zero.
    CHECK(QKexecutionerrors->clear());
    return 0;
}
