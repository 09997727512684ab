// The gradient keys as scripts see them: one key of a graphic's fillGradient or
// strokeGradient, or the whole gradient as an array of its nine keys (see graphic.h and
// graphics/gradient_fill.h).
#include "controls/graphic.h"
#include "controls/graphic_gradient.h"
#include "objects/keyed_array.h"

#include "script/exec_value.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "util/name_services.h"

#include <cstring>
#include <iterator>

namespace {

// Translates between script values and the fields of a QKGradientFill, one key at a time or as a
// whole array. A key name becomes a Key index by its place in kKeyNames, and that index picks the
// case in QKGradientFillGetKey or SetOne. Both setters end in SetOne, which edits the gradient in
// place and reports separately whether it succeeded and whether anything changed. The setters take
// the holder by reference, because they may put a new gradient in it or, for an empty array,
// destroy the old one.
enum Key : uint32_t { kType, kRamp, kFrom, kTo, kVia, kQuality, kMirror, kRepeat, kWrap, kKeyCount };

// Indexed by Key, so the names must stay in the enum's order.
const char *const kKeyNames[kKeyCount] = {"type", "ramp", "from", "to", "via", "quality", "mirror", "repeat", "wrap"};

// The numbers are the values kept in the kind bits, not positions in the table; 1 and 2 have no
// name.
const QKExecEnumTypeElement kKinds[] = {{"none", 0, false},    {"linear", 3, false}, {"radial", 4, false},
                                        {"conical", 5, false}, {"diamond", 6, false}, {"spiral", 7, false},
                                        {"xy", 8, false},      {"sqrtxy", 9, false}};
const QKExecEnumTypeElement kQualities[] = {{"normal", 0, false}, {"good", 1, false}};

// The conversion is handed a copy, so the caller's value, which in the array set is an element the
// array still holds, is not the one worked on.
bool Convert(QKExecutionContext &ctx, const QKExecValue &value, uint32_t kind, void *r_payload) {
    QKExecValue copy;
    QKExecValueCopy(value, copy);
    return ctx.convertExecValue(copy.kind, &copy, kind, r_payload);
}

bool NewName(const char *text, QKNameRef &r_name) {
    return QKNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), r_name);
}

// A plain number or boolean is not empty here, but ArrayOf then gives null for it, so the array
// set treats both alike.
bool IsEmpty(const QKExecValue &value) {
    if (value.kind == kQKExecValueKindNone)
        return true;
    return QKExecValueIsValueKind(value.kind) && (value.valueref == nullptr || QKValueIsEmpty(value.valueref));
}

// The result is borrowed from the value: nothing is retained, so callers must not release it.
QKArrayRef ArrayOf(const QKExecValue &value) {
    if (value.kind == kQKExecValueKindArray)
        return value.arrayref;
    if (!QKExecValueIsValueKind(value.kind) || value.valueref == nullptr ||
        QKValueGetTypeCode(value.valueref) != kQKValueTypeCodeArray)
        return nullptr;
    return static_cast<QKArrayRef>(value.valueref);
}

// Replaces only the bits under the mask: flags 0x35 with mask 0x0F and bits 0x07 give 0x37.
// x_changed is only ever raised, so one flag can gather the outcome of several keys.
void Store(uint32_t &x_flags, uint32_t mask, uint32_t bits, bool &x_changed) {
    uint32_t flags = (x_flags & ~mask) | (bits & mask);
    x_changed = x_changed || flags != x_flags;
    x_flags = flags;
}

// The kind's name; a kind outside the table reads as "none".
int32_t KindValue(const QKGradientFill &g) {
    uint32_t k = g.kind();
    return k >= kQKGradientLinear && k <= kQKGradientSqrtXY ? int32_t(k) : 0;
}

// A failed type, quality, mirror, wrap or repeat leaves the gradient as it was. A malformed ramp
// or a failed point does alter it and raises x_changed, so callers must look at both results.
bool SetOne(QKExecutionContext &ctx, QKGradientFill &g, uint32_t key, const QKExecValue &value, bool &x_changed) {
    switch (key) {
    case kType:
    case kQuality: {
        int32_t e = 0;
        if (!ctx.parseEnum(key == kType ? kQKInterfaceGradientFillKindTypeInfo : kQKInterfaceGradientFillQualityTypeInfo,
                           value, e))
            return false;
        // Quality sits four bits above the kind, so "good", 1, is shifted to 16 before masking.
        if (key == kType)
            Store(g.flags, kQKGradientFlagKind, uint32_t(e), x_changed);
        else
            Store(g.flags, kQKGradientFlagQuality, uint32_t(e) << 4, x_changed);
        return true;
    }
    case kRamp: {
        QKStringRef text = nullptr;
        if (!Convert(ctx, value, kQKExecValueKindString, &text))
            return false;
        QKGradientStop *stops = nullptr;
        uint8_t count = 0;
        bool out_of_memory = false;
        bool well_formed = QKGradientFillParseRamp(text, stops, count, out_of_memory);
        QKValueRelease(text);
        // Tested before the old ramp is freed, so running out of memory keeps the former stops.
        if (out_of_memory) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        // The gradient takes over the parsed stops even when the text was malformed; the error is
        // thrown only after they are in place.
        QKMemoryDeleteArray(g.ramp);
        g.ramp = stops, g.stop_count = count;
        x_changed = true;
        if (!well_formed) {
            ctx.legacyThrow(kQKExecErrorGradientRamp);
            return false;
        }
        return true;
    }
    case kFrom:
    case kTo:
    case kVia: {
        QKPoint p = {0, 0};
        // Raised before the conversion because the failure path changes the gradient too.
        x_changed = true;
        if (!Convert(ctx, value, kQKExecValueKindPoint, &p)) {
            QKGradientFillUnsetGeometry(g);
            return false;
        }
        (key == kFrom ? g.origin : key == kTo ? g.primary : g.secondary) = {p.x, p.y};
        return true;
    }
    case kMirror:
    case kWrap: {
        bool b = false;
        if (!Convert(ctx, value, kQKExecValueKindBool, &b))
            return false;
        uint32_t bit = key == kMirror ? kQKGradientFlagMirror : kQKGradientFlagWrap;
        Store(g.flags, bit, b ? bit : 0, x_changed);
        return true;
    }
    default: {
        uint32_t n = 0;
        if (!Convert(ctx, value, kQKExecValueKindUnsignedInteger, &n))
            return false;
        // The count lives in a byte and is at least 1: 0 becomes 1 and 300 becomes 255.
        uint8_t repeat = uint8_t(n == 0 ? 1 : n > 255 ? 255 : n);
        x_changed = x_changed || repeat != g.repeat;
        g.repeat = repeat;
        return true;
    }
    }
}

} // namespace

const QKExecEnumTypeInfo kQKInterfaceGradientFillKindTypeInfo = {"Interface.GradientFillKind",
                                                                  uint32_t(std::size(kKinds)), kKinds};
const QKExecEnumTypeInfo kQKInterfaceGradientFillQualityTypeInfo = {"Interface.GradientFillQuality",
                                                                     uint32_t(std::size(kQualities)), kQualities};

// r_key is written only on a match.
bool QKGradientFillLookupKey(QKExecutionContext &ctx, QKNameRef name, uint32_t &r_key) {
    for (uint32_t k = 0; k < kKeyCount; k++)
        if (QKStringIsEqualToCString(QKNameGetString(name), kKeyNames[k], kQKStringOptionCaseless)) {
            r_key = k;
            return true;
        }
    ctx.legacyThrow(kQKExecErrorGradientKey, name);
    return false;
}

bool QKGradientFillGetKey(QKExecutionContext &ctx, const QKGradientFill *g, uint32_t key, QKExecValue &r_value) {
    if (g == nullptr) {
        // Retained because r_value carries its own reference to the shared constant.
        r_value.stringref = QKValueRetain(kQKEmptyString);
        r_value.kind = kQKExecValueKindString;
        return true;
    }
    switch (key) {
    case kType: return QKExecFormatEnum(kQKInterfaceGradientFillKindTypeInfo, KindValue(*g), r_value);
    // The mask keeps the value at 0 or 1, the two numbers kQualities can name.
    case kQuality: return QKExecFormatEnum(kQKInterfaceGradientFillQualityTypeInfo, int32_t(g->quality() & 1), r_value);
    case kRamp: {
        QKStringRef text = nullptr;
        if (!QKGradientFillFormatRamp(g->ramp, g->stop_count, text)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        // The new string passes to r_value, so it is not released here.
        r_value.stringref = text;
        r_value.kind = kQKExecValueKindString;
        return true;
    }
    case kFrom:
    case kTo:
    case kVia: {
        const QKGradientPoint &p = key == kFrom ? g->origin : key == kTo ? g->primary : g->secondary;
        r_value.point_value = {p.x, p.y};
        r_value.kind = kQKExecValueKindPoint;
        return true;
    }
    case kMirror: QKExecValueSetBool(r_value, g->mirror()); return true;
    case kWrap: QKExecValueSetBool(r_value, g->wrap()); return true;
    default:
        r_value.uint_value = g->repeat;
        r_value.kind = kQKExecValueKindUnsignedInteger;
        return true;
    }
}

bool QKGradientFillGetArray(QKExecutionContext &ctx, const QKGradientFill *g, QKExecValue &r_value) {
    // No fill is an empty array.
    return QKKeyedArrayGet(
        ctx, g != nullptr ? uint32_t(kKeyCount) : 0, [](uint32_t k) { return kKeyNames[k]; },
        [&](uint32_t k, QKExecValue &r_element) { return QKGradientFillGetKey(ctx, g, k, r_element); }, r_value);
}

bool QKGradientFillSetKey(QKExecutionContext &ctx, QKGradientFill *&x_holder, uint32_t key, const QKRectangle &rect,
                          const QKExecValue &value, bool &r_changed) {
    r_changed = false;
    QKGradientFill *made = nullptr;
    if (x_holder == nullptr) {
        if (!QKGradientFillCreateDefault(made, rect.x, rect.y, rect.width, rect.height)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        // Making the gradient already counts as a change. For a new one, success alone therefore
        // decides whether it is kept, even if the value equals the default.
        r_changed = true;
    }
    QKGradientFill &g = made != nullptr ? *made : *x_holder;
    bool changed = r_changed;
    bool ok = SetOne(ctx, g, key, value, changed);
    if (made != nullptr) {
        // A new gradient is kept only when the set took; a malformed ramp discards it.
        if (ok && changed)
            x_holder = made;
        else
            QKGradientFillDestroy(made);
    }
    // A malformed ramp on an existing gradient returns false yet reports a change, so the caller
    // still redraws. The same failure on a new gradient reports none, as that gradient is gone.
    r_changed = changed && (ok || made == nullptr);
    return ok;
}

bool QKGradientFillSetKeyByName(QKExecutionContext &ctx, QKGradientFill *&x_holder, QKNameRef name,
                                const QKRectangle &rect, const QKExecValue &value, bool &r_changed) {
    // Cleared here as well, since an unknown name returns before QKGradientFillSetKey can do it.
    r_changed = false;
    uint32_t key = 0;
    return QKGradientFillLookupKey(ctx, name, key) && QKGradientFillSetKey(ctx, x_holder, key, rect, value, r_changed);
}

bool QKGradientFillSetArray(QKExecutionContext &ctx, QKGradientFill *&x_holder, const QKRectangle &rect,
                            const QKExecValue &value, bool &r_changed) {
    r_changed = false;
    QKArrayRef array = IsEmpty(value) ? nullptr : ArrayOf(value);
    if (array == nullptr || QKArrayGetCount(array) == 0) {
        QKGradientFillDestroy(x_holder);
        x_holder = nullptr;
        // Reported even when there was no gradient to remove.
        r_changed = true;
        return true;
    }
    // An existing gradient is edited directly, so keys already applied stay when a later one
    // fails.
    QKGradientFill *work = x_holder;
    bool made = false;
    if (work == nullptr) {
        if (!QKGradientFillCreateDefault(work, rect.x, rect.y, rect.width, rect.height)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        made = true;
    }
    // The keys run in this order whatever the array's own order is. It matters for points: a
    // failing "from" unsets the geometry after "via" and "to" were stored, a failing "via" before
    // them.
    static const uint32_t kOrder[] = {kWrap, kRepeat, kMirror, kQuality, kVia, kTo, kFrom, kRamp, kType};
    bool changed = false;
    for (uint32_t key : kOrder) {
        QKNameRef name = nullptr;
        if (!NewName(kKeyNames[key], name)) {
            ctx.status = kQKExecutionStatusError;
            break;
        }
        QKValueRef element = nullptr;
        bool found = QKArrayFetchValue(array, false, name, element);
        QKValueRelease(name);
        // A key the array lacks keeps its present value, or the default in a new gradient.
        if (!found)
            continue;
        QKExecValue borrowed = {{element}, kQKExecValueKindValue};
        // A key that fails leaves its error in the list; the others still apply.
        if (!SetOne(ctx, *work, key, borrowed, changed))
            ctx.status = kQKExecutionStatusNormal;
    }
    // Here changed started as false, unlike in QKGradientFillSetKey: an array with none of the
    // nine keys makes no gradient.
    if (made) {
        if (changed)
            x_holder = work;
        else
            QKGradientFillDestroy(work);
    }
    r_changed = changed;
    return true;
}
