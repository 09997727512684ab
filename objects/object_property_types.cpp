// The object table's own value types.

#include "objects/object_property_types.h"

#include <array>
#include <utility>

#include "graphics/drawing_context.h"
#include "script/execution_context.h"
#include "util/number_conversion.h"

// ---------------------------------------------------------------------------------------
// Layer.

bool QKInterfaceLayerParse(QKExecutionContext &ctx, QKStringRef text, uint32_t &r_layer) {
    // The two words are tried before the number, and r_layer is written only when one of the three
    // forms matches. "-5" and "0" both give 1, while 40000 stays 40000, as nothing limits a number
    // to the 32767 of "top".
    int32_t number = 0;
    if (QKStringIsEqualToCString(text, "top", kQKStringOptionCaseless))
        r_layer = 32767;
    else if (QKStringIsEqualToCString(text, "bottom", kQKStringOptionCaseless))
        r_layer = 1;
    else if (QKStringToInteger(text, number))
        r_layer = number < 1 ? 1 : uint32_t(number); // a place before the first is the first
    else {
        ctx.legacyThrow(kQKExecErrorObjectLayerText);
        return false;
    }
    return true;
}

// Always writes digits, so a layer set as "top" reads back as 32767 and not as the word.
bool QKInterfaceLayerFormat(QKExecutionContext &, uint32_t layer, QKStringRef &r_text) {
    return QKStringFormat(r_text, "%d", int32_t(layer));
}

// The type table passes values as void pointers; this and the adapter below cast them back, so the
// pointer must lead to a uint32_t, the 4 bytes that the table states.
static bool ParseLayer(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKInterfaceLayerParse(ctx, text, *static_cast<uint32_t *>(r_value));
}
static bool FormatLayer(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceLayerFormat(ctx, *static_cast<const uint32_t *>(value), r_text);
}
// A layer is a plain number that owns nothing, but the table's free entry still gets a function.
static void FreeNothing(QKExecutionContext &, void *) {}

const QKExecCustomTypeInfo kQKInterfaceLayerTypeInfo = {
    .name = "Interface.Layer", .size = 4, .parse = ParseLayer, .format = FormatLayer, .free = FreeNothing};

// ---------------------------------------------------------------------------------------
// Shadow.

bool QKInterfaceShadowParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceShadow &r_shadow) {
    // The boolean is tried first, and only then the number: "true" gives {1, 1}, "7" gives {0, 7}.
    // The first member is what tells Format which form to write back.
    bool flag = false;
    int16_t number = 0;
    if (QKStringToBoolean(text, flag))
        r_shadow = {1, int16_t(flag ? 1 : 0)};
    else if (QKStringToInt16(text, number))
        r_shadow = {0, number};
    else {
        ctx.legacyThrow(kQKExecErrorObjectShadowText);
        return false;
    }
    return true;
}

// A numeric shadow makes a new string, a boolean one retains a shared constant; either way the
// caller gets a reference of its own to release.
bool QKInterfaceShadowFormat(QKExecutionContext &, const QKInterfaceShadow &shadow, QKStringRef &r_text) {
    if (shadow.is_boolean == 0)
        return QKStringFormat(r_text, "%d", int32_t(shadow.value));
    // Only the low byte decides: a value of 256 has a low byte of 0 and gives false.
    r_text = QKValueRetain((shadow.value & 0xff) != 0 ? kQKTrueString : kQKFalseString);
    return true;
}

void QKInterfaceShadowFree(QKExecutionContext &, QKInterfaceShadow &) {}

static bool ParseShadow(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKInterfaceShadowParse(ctx, text, *static_cast<QKInterfaceShadow *>(r_value));
}
static bool FormatShadow(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceShadowFormat(ctx, *static_cast<const QKInterfaceShadow *>(value), r_text);
}
static void FreeShadow(QKExecutionContext &ctx, void *value) {
    QKInterfaceShadowFree(ctx, *static_cast<QKInterfaceShadow *>(value));
}

// The size counts the padding byte between the uint8_t and the int16_t: 1 + 1 + 2 = 4.
const QKExecCustomTypeInfo kQKInterfaceShadowTypeInfo = {
    .name = "Interface.Shadow", .size = 4, .parse = ParseShadow, .format = FormatShadow, .free = FreeShadow};

// ---------------------------------------------------------------------------------------
// Three states.

bool QKInterfaceTriStateParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceTriState &r_state) {
    // "mixed" is stored as {0, 2}, true as {1, 1} and false as {1, 0}. A text that is none of
    // these raises the same error as a bad shadow and leaves r_state alone.
    bool flag = false;
    if (QKStringIsEqualToCString(text, "mixed", kQKStringOptionCaseless))
        r_state = {0, 2};
    else if (QKStringToBoolean(text, flag))
        r_state = {1, uint16_t(flag ? 1 : 0)};
    else {
        ctx.legacyThrow(kQKExecErrorObjectShadowText);
        return false;
    }
    return true;
}

// is_boolean alone selects "mixed"; value is not looked at in that case.
bool QKInterfaceTriStateFormat(QKExecutionContext &, const QKInterfaceTriState &state, QKStringRef &r_text) {
    // Made once, on the first call, and kept; each result retains it, so a caller's release cannot
    // end the constant.
    static QKStringRef s_mixed = QKStringMakeConstant("mixed");
    if (state.is_boolean == 0)
        r_text = QKValueRetain(s_mixed);
    else
        r_text = QKValueRetain(state.value != 0 ? kQKTrueString : kQKFalseString);
    return true;
}

void QKInterfaceTriStateFree(QKExecutionContext &, QKInterfaceTriState &) {}

static bool ParseTriState(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKInterfaceTriStateParse(ctx, text, *static_cast<QKInterfaceTriState *>(r_value));
}
static bool FormatTriState(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceTriStateFormat(ctx, *static_cast<const QKInterfaceTriState *>(value), r_text);
}
static void FreeTriState(QKExecutionContext &ctx, void *value) {
    QKInterfaceTriStateFree(ctx, *static_cast<QKInterfaceTriState *>(value));
}

// The size is 4 + 2 bytes of members and 2 of tail padding, as uint32_t aligns the record to 4.
const QKExecCustomTypeInfo kQKInterfaceTriStateTypeInfo = {
    .name = "Interface.TriState", .size = 8, .parse = ParseTriState, .format = FormatTriState, .free = FreeTriState};

// ---------------------------------------------------------------------------------------
// Inks.

// The drawing context's names, by ink number.
template <size_t... I>
static constexpr std::array<QKExecEnumTypeElement, sizeof...(I)> InkElements(std::index_sequence<I...>) {
    // The pack expands to one element per index, so position and value are equal: element 3 is
    // {kQKInkNames[3], 3, false}.
    return {{{kQKInkNames[I], int32_t(I), false}...}};
}
// Built at compile time with static storage, which keeps the pointer taken by the type info below
// valid for the whole run.
static constexpr std::array<QKExecEnumTypeElement, kQKInkCount> kInkArray =
    InkElements(std::make_index_sequence<kQKInkCount>());

const QKExecEnumTypeInfo kQKInterfaceInkNamesTypeInfo = {"Interface.InkNames", kQKInkCount, kInkArray.data()};
