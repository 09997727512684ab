// Bitmap effects: the block, its keys, its rectangles and its stack-file entry (see
// bitmap_effects.h).
#include "objects/bitmap_effects.h"
#include "objects/keyed_array.h"

#include "formats/stream_primitives.h"
#include "graphics/graphics_context.h"
#include "objects/object_stream.h"
#include "script/exec_value.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "util/cstring.h"
#include "util/name_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Packs up to five effects into bit fields, edits them by named key, works out the rectangles they
// touch and reads and writes them as one stream entry. The key table drives script access: a
// property number picks the kind, the lookup checks that the kind takes the key, and only then are
// bits read or stored. Edits and loads are built in a local record and reach the control's block
// once they have succeeded, so a failure leaves the block as it was. Each test for an effect goes
// through the flags word, because a record whose bit is clear means nothing.
static_assert(kQKBitmapEffectsKindCount == kQKBitmapEffectCount, "one record per slot of the word record");

namespace {

constexpr uint32_t kDropShadow = kQKBitmapEffectDropShadow, kInnerShadow = kQKBitmapEffectInnerShadow,
                   kOuterGlow = kQKBitmapEffectOuterGlow, kInnerGlow = kQKBitmapEffectInnerGlow,
                   kColorOverlay = kQKBitmapEffectColorOverlay;
// As a mask this is 0x3, kinds 0 and 1. It decides whether the top nine bits of a parameter word
// are one angle, or a range with a source bit above it.
constexpr uint32_t kShadows = 1u << kDropShadow | 1u << kInnerShadow;

// Fields of the parameter word in memory.
constexpr uint32_t kBlendMask = 0xF, kFilterShift = 4, kFilterMask = 0x7u << kFilterShift, kSizeShift = 7,
                   kSizeMask = 0xFFu << kSizeShift, kSpreadShift = 15, kSpreadMask = 0xFFu << kSpreadShift,
                   kTopShift = 23, kRangeMask = 0xFFu << kTopShift, kSourceBit = 1u << 31;
// Fifteen bits, so the distance shifted left by one with the knockout below it still fits the
// file's u16, and bit 15 stays free for the knockout in the drawing words.
constexpr uint32_t kDistanceMask = 0x7FFF, kKnockoutBit = 1;

uint32_t Blend(uint32_t p) { return p & kBlendMask; }
uint32_t Filter(uint32_t p) { return (p & kFilterMask) >> kFilterShift; }
uint32_t Size(uint32_t p) { return (p & kSizeMask) >> kSizeShift; }
uint32_t Spread(uint32_t p) { return (p & kSpreadMask) >> kSpreadShift; }
// No mask is needed: the angle fills bits 23 to 31, and the unsigned shift clears the rest. On a
// glow's word this would mix the source bit into the range.
uint32_t Angle(uint32_t p) { return p >> kTopShift; }
// Masks bit 31 off, since for a glow that bit is the source and not part of the range.
uint32_t Range(uint32_t p) { return (p & kRangeMask) >> kTopShift; }

enum KeyType : uint8_t { kColorKey, kUnsignedKey, kEnumKey, kBooleanKey };

struct Key {
    const char *name;
    // Bit k is set when effect kind k takes the key: 0x03 means the two shadows, 0x0c the two
    // glows, 0x08 the inner glow alone.
    uint8_t kinds;
    KeyType type;
    // Must be set for a kEnumKey row, because the setter dereferences it without a test; null for
    // the other types.
    const QKExecEnumTypeInfo *enumeration;
};

// The numbers are the ones stored in the blend field and in the stack file, and they are not
// consecutive, so they must not be taken from the row's position.
const QKExecEnumTypeElement kBlendModes[] = {{"normal", 0, false}, {"multiply", 1, false}, {"colordodge", 6, false}};
const QKExecEnumTypeElement kFilters[] = {
    {"gaussian", 0, false}, {"box1pass", 1, false}, {"box2pass", 2, false}, {"box3pass", 3, false}};
const QKExecEnumTypeElement kSources[] = {{"edge", 0, false}, {"center", 1, false}};

} // namespace

const QKExecEnumTypeInfo kQKBitmapEffectBlendModeTypeInfo = {"Interface.BitmapEffectBlendMode",
                                                             uint32_t(std::size(kBlendModes)), kBlendModes};
const QKExecEnumTypeInfo kQKBitmapEffectFilterTypeInfo = {"Interface.BitmapEffectFilter", uint32_t(std::size(kFilters)),
                                                          kFilters};
const QKExecEnumTypeInfo kQKBitmapEffectSourceTypeInfo = {"Interface.BitmapEffectSource", uint32_t(std::size(kSources)),
                                                          kSources};

namespace {

// A row's position is its key number: the lookup returns the index, and the switches that get and
// set keys use it as a kQKBitmapEffectKey constant. Rows and enumeration must therefore stay in
// the same order.
const Key kKeys[kQKBitmapEffectKeyCount] = {
    {"color", 0x3f, kColorKey, nullptr},
    {"opacity", 0x3f, kUnsignedKey, nullptr},
    {"blendmode", 0x3f, kEnumKey, &kQKBitmapEffectBlendModeTypeInfo},
    {"filter", 0x0f, kEnumKey, &kQKBitmapEffectFilterTypeInfo},
    {"size", 0x0f, kUnsignedKey, nullptr},
    {"spread", 0x0f, kUnsignedKey, nullptr},
    {"range", 0x0c, kUnsignedKey, nullptr},
    {"knockout", 0x01, kBooleanKey, nullptr},
    {"distance", 0x03, kUnsignedKey, nullptr},
    {"angle", 0x03, kUnsignedKey, nullptr},
    {"source", 0x08, kEnumKey, &kQKBitmapEffectSourceTypeInfo},
};

bool KindTakes(uint32_t kind, uint32_t key) { return (kKeys[key].kinds & (1u << kind)) != 0; }

bool KindOf(uint32_t property, uint32_t &r_kind) {
    // Written even when the answer is false. Property 652 gives kind 2; 649 wraps to a huge
    // unsigned number and is refused by the comparisons below.
    r_kind = property - kQKBitmapEffectsFirstProperty;
    return property >= kQKBitmapEffectsFirstProperty && r_kind < kQKBitmapEffectCount;
}

// On success the caller owns the new name and has to release it.
bool NewName(const char *text, QKNameRef &r_name) {
    return QKNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), r_name);
}

// Converts a copy of the value (the caller keeps its own).
bool Convert(QKExecutionContext &ctx, const QKExecValue &value, uint32_t kind, void *r_payload) {
    QKExecValue copy;
    QKExecValueCopy(value, copy);
    return ctx.convertExecValue(copy.kind, &copy, kind, r_payload);
}

// A number or another non-value kind is not empty here, yet without a key it still removes the
// effect, because it is no array either.
bool IsEmpty(const QKExecValue &value) {
    if (value.kind == kQKExecValueKindNone)
        return true;
    return QKExecValueIsValueKind(value.kind) && (value.valueref == nullptr || QKValueIsEmpty(value.valueref));
}

// The array is borrowed from the value: nothing is retained, so the caller must not release it or
// keep it longer than the value.
QKArrayRef ArrayOf(const QKExecValue &value) {
    if (!QKExecValueIsValueKind(value.kind) || value.valueref == nullptr ||
        QKValueGetTypeCode(value.valueref) != kQKValueTypeCodeArray)
        return nullptr;
    return static_cast<QKArrayRef>(value.valueref);
}

// Replaces the bits of the mask by the value's; x_changed when they differ.
void Store(uint32_t &x_word, uint32_t mask, uint32_t bits, bool &x_changed) {
    uint32_t word = (x_word & ~mask) | (bits & mask);
    // The flag is only ever raised, so one flag can gather the changes of a whole run of keys; a
    // later key that stores equal bits does not reset it.
    x_changed = x_changed || word != x_word;
    x_word = word;
}

// ---- Rectangles in 32 bits: edges, right and bottom exclusive.
struct Box {
    int32_t left, top, right, bottom;
};

bool IsEmptyBox(const Box &b) { return b.right <= b.left || b.bottom <= b.top; }

// The sum needs more than 16 bits: x 32767 with width 65535 ends at 98302.
Box ToBox(const QKRectangle &r) { return {r.x, r.y, int32_t(r.x) + r.width, int32_t(r.y) + r.height}; }

Box Grow(const Box &b, int32_t n) { return {b.left - n, b.top - n, b.right + n, b.bottom + n}; }

Box Offset(const Box &b, int32_t dx, int32_t dy) { return {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy}; }

Box Unite(const Box &a, const Box &b) {
    // An empty box is dropped rather than united, or its corner would stretch the result towards a
    // place where nothing is drawn.
    if (IsEmptyBox(a))
        return b;
    if (IsEmptyBox(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Box Intersect(const Box &a, const Box &b) {
    Box r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    // Boxes that miss each other would give negative extents. Spans 0 to 10 and 20 to 30 give left
    // 20 and right 10, which collapses to 20, 20, so the box has size zero.
    return IsEmptyBox(r) ? Box{r.left, r.top, r.left, r.top} : r;
}

int32_t Hold(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// Every edge held to the 16-bit coordinate range, so that a far shadow never wraps.
QKRectangle ToRectangle(const Box &b) {
    int32_t left = Hold(b.left), top = Hold(b.top);
    // Right and bottom never fall below left and top, so the unsigned width cannot wrap. A box
    // from 40000 to 40100 has both edges held to 32767 and gets width 0; the widest span, -32768
    // to 32767, is 65535 and just fits.
    int32_t right = std::max(left, Hold(b.right)), bottom = std::max(top, Hold(b.bottom));
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

// ---- The stack-file entry.

// The entry's bytes for each kind, and the file's order of the kinds.
constexpr uint32_t kEntryBytes[kQKBitmapEffectCount] = {10, 10, 8, 8, 5};
constexpr uint32_t kFileOrder[kQKBitmapEffectCount] = {kDropShadow, kOuterGlow, kInnerShadow, kInnerGlow,
                                                       kColorOverlay};
constexpr uint32_t kEntryHeader = 4;

// Counts the five known kinds only, so higher flag bits add no bytes. A drop shadow with a colour
// overlay takes 4 + 10 + 5 = 19.
uint32_t MeasureFlags(uint32_t flags) {
    uint32_t length = kEntryHeader;
    for (uint32_t k = 0; k < kQKBitmapEffectCount; k++)
        if ((flags & (1u << k)) != 0)
            length += kEntryBytes[k];
    return length;
}

bool IsShadow(uint32_t kind) { return (kShadows & (1u << kind)) != 0; }

// Moves each field from its place in memory to its place in the file; the bits cannot be copied as
// one word. The default shadow (filter 3, size 5, angle 60) is 0x1E0002B0 in memory and 0x060A003C
// in the file.
uint32_t ToFileForm(uint32_t kind, uint32_t p) {
    // A glow swaps the two parts: its source moves from bit 31 to bit 0, with the range above it.
    // Range 255 with source 0 gives 0x1FE.
    uint32_t low = IsShadow(kind) ? Angle(p) : Range(p) << 1 | p >> 31;
    return Blend(p) << 28 | Filter(p) << 25 | Size(p) << 17 | Spread(p) << 9 | low;
}

// The exact inverse of ToFileForm for the same kind. The kind must be right, since the low nine
// bits do not tell an angle from a range and source.
uint32_t FromFileForm(uint32_t kind, uint32_t f) {
    uint32_t p = (f >> 28) | ((f >> 25) & 7) << kFilterShift | ((f >> 17) & 0xFF) << kSizeShift |
                 ((f >> 9) & 0xFF) << kSpreadShift;
    if (IsShadow(kind))
        return p | (f & 0x1FF) << kTopShift;
    return p | ((f >> 1) & 0xFF) << kTopShift | (f & 1) << 31;
}

// The bytes written must add up to kEntryBytes for the kind (4 + 4 + 2 for a shadow, 4 + 4 for a
// glow, 4 + 1 for the overlay), because the entry's length is computed from that table before
// anything is written.
uint32_t SaveEffect(uint32_t kind, const QKBitmapEffect &e, QKObjectOutputStream &out) {
    uint32_t status = out.writeUInt32(e.color);
    if (kind == kColorOverlay)
        return status == kQKStreamOk ? out.writeUInt8(uint8_t(Blend(e.parameters) << 4)) : status;
    if (status == kQKStreamOk)
        status = out.writeUInt32(ToFileForm(kind, e.parameters));
    if (status == kQKStreamOk && IsShadow(kind))
        status = out.writeUInt16(uint16_t((e.distance & kDistanceMask) << 1 | (e.options & kKnockoutBit)));
    return status;
}

uint32_t LoadEffect(uint32_t kind, QKBitmapEffect &r_effect, QKObjectInputStream &in) {
    // Clears the fields that the kind does not store, such as a glow's distance and options.
    r_effect = {};
    uint32_t status = in.readUInt32(r_effect.color);
    if (status != kQKStreamOk)
        return status;
    if (kind == kColorOverlay) {
        uint8_t mode = 0;
        status = in.readUInt8(mode);
        // Only the high half of the byte carries the blend mode; the low four bits are dropped.
        r_effect.parameters = mode >> 4;
        return status;
    }
    uint32_t file_form = 0;
    status = in.readUInt32(file_form);
    r_effect.parameters = FromFileForm(kind, file_form);
    if (status == kQKStreamOk && IsShadow(kind)) {
        uint16_t distance = 0;
        status = in.readUInt16(distance);
        // Undoes the shift of the save: 11 gives distance 5 here and knockout 1 on the next line.
        r_effect.distance = distance >> 1;
        r_effect.options = distance & kKnockoutBit;
    }
    return status;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The block.

QKBitmapEffect QKBitmapEffectDefault(uint32_t kind) {
    // Black at opacity 191, blend mode normal; shadows and glows box3pass, size 5.
    QKBitmapEffect e = {0xBF000000u, 0, 0, 0};
    // The overlay uses only its colour, opacity and blend mode, so its other words stay zero.
    if (kind == kColorOverlay)
        return e;
    e.parameters = 3u << kFilterShift | 5u << kSizeShift;
    if (IsShadow(kind)) {
        e.parameters |= 60u << kTopShift;
        e.distance = 5;
        // Set for both shadows and saved for both, though only the drop shadow takes the knockout
        // key and passes the bit on for drawing.
        e.options = kKnockoutBit;
    } else {
        // Range 255 fills bits 23 to 30 and leaves bit 31 clear, so an inner glow starts with
        // source "edge".
        e.parameters |= 255u << kTopShift;
    }
    return e;
}

void QKBitmapEffectsInitialize(QKBitmapEffects *&r_effects) { r_effects = nullptr; }

void QKBitmapEffectsDestroy(QKBitmapEffects *effects) { QKMemoryDelete(effects); }

void QKBitmapEffectsClear(QKBitmapEffects *&x_effects) {
    QKBitmapEffectsDestroy(x_effects);
    x_effects = nullptr;
}

// The new block is filled before the old one is freed. That keeps the old one when allocation
// fails, and makes it harmless for the source to be the block being replaced.
bool QKBitmapEffectsCopy(QKBitmapEffects *&x_effects, const QKBitmapEffects *source) {
    QKBitmapEffects *copy = nullptr;
    if (source != nullptr) {
        void *block = nullptr;
        if (!QKMemoryNew(sizeof(QKBitmapEffects), block))
            return false;
        copy = static_cast<QKBitmapEffects *>(block);
        *copy = *source;
    }
    QKBitmapEffectsDestroy(x_effects);
    x_effects = copy;
    return true;
}

bool QKBitmapEffectsHas(const QKBitmapEffects *effects, uint32_t kind) {
    // The range test comes before the shift, so callers may pass a kind beyond the last one and
    // get false.
    return effects != nullptr && kind < kQKBitmapEffectCount && (effects->flags & (1u << kind)) != 0;
}

// ---------------------------------------------------------------------------------------
// Keys.

bool QKBitmapEffectsLookupKey(QKExecutionContext &ctx, uint32_t kind, QKNameRef key, uint32_t &r_key) {
    for (uint32_t k = 0; k < kQKBitmapEffectKeyCount; k++) {
        if (!QKStringIsEqualToCString(QKNameGetString(key), kKeys[k].name, kQKStringOptionCaseless))
            continue;
        // The name has matched, so the search ends here with the wrong-kind error rather than
        // going on to report an unknown key.
        if (!KindTakes(kind, k)) {
            ctx.legacyThrow(kQKExecErrorBitmapEffectWrongKind, key);
            return false;
        }
        r_key = k;
        return true;
    }
    ctx.legacyThrow(kQKExecErrorBitmapEffectNoSuchKey, key);
    return false;
}

bool QKBitmapEffectsGetKey(const QKBitmapEffect *effect, uint32_t key, QKExecValue &r_value) {
    // An absent effect reads as the empty string for any key, and the result holds its own
    // reference to it.
    if (effect == nullptr || key >= kQKBitmapEffectKeyCount) {
        r_value.stringref = QKValueRetain(kQKEmptyString);
        r_value.kind = kQKExecValueKindString;
        return true;
    }
    const uint32_t p = effect->parameters;
    auto number = [&](uint32_t n) {
        r_value.uint_value = n;
        r_value.kind = kQKExecValueKindUnsignedInteger;
        return true;
    };
    switch (key) {
    case kQKBitmapEffectKeyColor: {
        // Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 0x80 becomes
        // 0x8080 and 0xFF becomes 0xFFFF. The setter takes the high byte back, so a colour read
        // and set again does not change.
        uint16_t red = uint16_t((effect->color >> 16 & 0xFF) * 257), green = uint16_t((effect->color >> 8 & 0xFF) * 257),
                 blue = uint16_t((effect->color & 0xFF) * 257);
        r_value.color_value = QKColor{effect->color & 0xFFFFFF, red, green, blue, 0};
        r_value.kind = kQKExecValueKindColor;
        return true;
    }
    case kQKBitmapEffectKeyOpacity: return number(effect->color >> 24);
    case kQKBitmapEffectKeyBlendMode: return QKExecFormatEnum(kQKBitmapEffectBlendModeTypeInfo, int32_t(Blend(p)), r_value);
    case kQKBitmapEffectKeyFilter: return QKExecFormatEnum(kQKBitmapEffectFilterTypeInfo, int32_t(Filter(p)), r_value);
    case kQKBitmapEffectKeySize: return number(Size(p));
    case kQKBitmapEffectKeySpread: return number(Spread(p));
    case kQKBitmapEffectKeyRange: return number(Range(p));
    case kQKBitmapEffectKeyKnockout: QKExecValueSetBool(r_value, (effect->options & kKnockoutBit) != 0); return true;
    case kQKBitmapEffectKeyDistance: return number(effect->distance & kDistanceMask);
    case kQKBitmapEffectKeyAngle: return number(Angle(p));
    // The source is the one key left for this branch, as the range of the key was tested above.
    default: return QKExecFormatEnum(kQKBitmapEffectSourceTypeInfo, int32_t(p >> 31), r_value);
    }
}

// Does not know the effect's kind, so the caller must first have checked that the kind takes the
// key. Setting an angle on a glow would overwrite both its range and its source.
bool QKBitmapEffectsSetKey(QKExecutionContext &ctx, QKBitmapEffect &x_effect, uint32_t key, const QKExecValue &value,
                           bool &x_changed) {
    if (key >= kQKBitmapEffectKeyCount) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    const Key &info = kKeys[key];
    uint32_t n = 0;
    int32_t e = 0;
    bool b = false;
    QKColor c = {};
    bool ok = false;
    switch (info.type) {
    case kColorKey: ok = Convert(ctx, value, kQKExecValueKindColor, &c); break;
    case kUnsignedKey: ok = Convert(ctx, value, kQKExecValueKindUnsignedInteger, &n); break;
    case kEnumKey: ok = ctx.parseEnum(*info.enumeration, value, e); break;
    case kBooleanKey: ok = Convert(ctx, value, kQKExecValueKindBool, &b); break;
    }
    // Conversion is finished before any bit is stored, so a value that does not convert leaves the
    // record untouched.
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // Keeps a large number from losing its high bits in the mask: opacity 300 is stored as 255,
    // where masking alone would leave 44.
    auto clamp = [&](uint32_t max) { return n > max ? max : n; };
    uint32_t &p = x_effect.parameters;
    switch (key) {
    case kQKBitmapEffectKeyColor:
        Store(x_effect.color, 0xFFFFFF, uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8),
              x_changed);
        break;
    case kQKBitmapEffectKeyOpacity: Store(x_effect.color, 0xFF000000u, clamp(255) << 24, x_changed); break;
    case kQKBitmapEffectKeyBlendMode: Store(p, kBlendMask, uint32_t(e), x_changed); break;
    case kQKBitmapEffectKeyFilter: Store(p, kFilterMask, uint32_t(e) << kFilterShift, x_changed); break;
    case kQKBitmapEffectKeySize: Store(p, kSizeMask, clamp(255) << kSizeShift, x_changed); break;
    case kQKBitmapEffectKeySpread: Store(p, kSpreadMask, clamp(255) << kSpreadShift, x_changed); break;
    case kQKBitmapEffectKeyRange: Store(p, kRangeMask, clamp(255) << kTopShift, x_changed); break;
    case kQKBitmapEffectKeyKnockout: Store(x_effect.options, kKnockoutBit, b ? kKnockoutBit : 0, x_changed); break;
    case kQKBitmapEffectKeyDistance: Store(x_effect.distance, kDistanceMask, clamp(kDistanceMask), x_changed); break;
    // The mask covers all nine top bits, and the remainder, at most 359, fits them. An angle of
    // 400 is stored as 40.
    case kQKBitmapEffectKeyAngle: Store(p, ~0u << kTopShift, (n % 360) << kTopShift, x_changed); break;
    default: Store(p, kSourceBit, uint32_t(e) << 31, x_changed); break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The properties.

bool QKBitmapEffectsGetProperty(QKExecutionContext &ctx, const QKBitmapEffects *effects, QKNameRef key,
                                uint32_t property, QKExecValue &r_value) {
    uint32_t kind = 0;
    if (!KindOf(property, kind)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    const QKBitmapEffect *effect = QKBitmapEffectsHas(effects, kind) ? &effects->effects[kind] : nullptr;
    if (key != nullptr && !QKNameIsEmpty(key)) {
        uint32_t id = 0;
        // The key is checked even when the effect is absent, so a wrong key raises its error
        // instead of reading as empty.
        return QKBitmapEffectsLookupKey(ctx, kind, key, id) && QKBitmapEffectsGetKey(effect, id, r_value);
    }
    if (effect == nullptr)
        return QKBitmapEffectsGetKey(nullptr, 0, r_value);
    return QKKeyedArrayGet(
        ctx, kQKBitmapEffectKeyCount,
        [&](uint32_t k) { return KindTakes(kind, k) ? kKeys[k].name : nullptr; },
        [&](uint32_t k, QKExecValue &r_element) { return QKBitmapEffectsGetKey(effect, k, r_element); }, r_value);
}

bool QKBitmapEffectsSetProperty(QKExecutionContext &ctx, QKBitmapEffects *&x_effects, QKNameRef key,
                                uint32_t property, const QKExecValue &value, bool &r_changed) {
    r_changed = false;
    uint32_t kind = 0;
    if (!KindOf(property, kind)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    const uint32_t bit = 1u << kind;
    const bool present = QKBitmapEffectsHas(x_effects, kind);
    const bool keyed = key != nullptr && !QKNameIsEmpty(key);
    QKArrayRef array = keyed || IsEmpty(value) ? nullptr : ArrayOf(value);
    if (!keyed && array == nullptr) {
        // Removing an effect that is not there succeeds and reports no change.
        if (present) {
            x_effects->flags &= ~bit;
            // Flag bits above the five kinds, kept from a loaded file, also count here, so the
            // block stays while one of them is set.
            if (x_effects->flags == 0)
                QKBitmapEffectsClear(x_effects);
            r_changed = true;
        }
        return true;
    }

    // All edits go to this copy. If the third key of an array fails to convert, the two before it
    // are dropped with it.
    QKBitmapEffect work = present ? x_effects->effects[kind] : QKBitmapEffectDefault(kind);
    // Starts true for an absent effect, so even an array without a single matching key creates the
    // effect from its defaults.
    bool changed = !present;
    if (keyed) {
        uint32_t id = 0;
        if (!QKBitmapEffectsLookupKey(ctx, kind, key, id) || !QKBitmapEffectsSetKey(ctx, work, id, value, changed))
            return false;
    } else {
        // Walks the table and not the array, so the keys are applied in table order and unknown
        // elements are never looked at.
        for (uint32_t k = 0; k < kQKBitmapEffectKeyCount; k++) {
            if (!KindTakes(kind, k))
                continue;
            QKNameRef name = nullptr;
            if (!NewName(kKeys[k].name, name)) {
                ctx.status = kQKExecutionStatusError;
                return false;
            }
            QKValueRef element = nullptr;
            bool found = QKArrayFetchValue(array, false, name, element);
            // The name served only for the fetch and is released before the result is tested, so
            // that both paths free it.
            QKValueRelease(name);
            if (!found)
                continue;
            // Wraps the array's element without retaining it; the array still owns it.
            QKExecValue borrowed = {{element}, kQKExecValueKindValue};
            if (!QKBitmapEffectsSetKey(ctx, work, k, borrowed, changed))
                return false;
        }
    }
    if (!changed)
        return true;
    if (x_effects == nullptr) {
        void *block = nullptr;
        if (!QKMemoryNew(sizeof(QKBitmapEffects), block)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        x_effects = static_cast<QKBitmapEffects *>(block);
    }
    // The bit is added to whatever the block holds, so a newly allocated block has to start
    // zeroed.
    x_effects->flags |= bit;
    x_effects->effects[kind] = work;
    r_changed = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Rectangles.

void QKBitmapEffectsComputeShadowOffset(const QKBitmapEffect &effect, int32_t &r_dx, int32_t &r_dy) {
    const double pi = 3.14159265358979323846;
    double a = double(Angle(effect.parameters)) * pi / 180, d = double(effect.distance & kDistanceMask);
    // Adding a half before the floor rounds to the nearest pixel, with halves going up also below
    // zero: 4.33 gives 4, and -2.5 gives -2. A plain cast would cut towards zero.
    r_dx = int32_t(std::floor(std::cos(a) * d + 0.5));
    r_dy = int32_t(std::floor(std::sin(a) * d + 0.5));
}

QKRectangle QKBitmapEffectsComputeBounds(const QKBitmapEffects *effects, const QKRectangle &rect) {
    if (QKBitmapEffectsStayInside(effects))
        return rect;
    const Box r = ToBox(rect);
    Box out = r;
    if (QKBitmapEffectsHas(effects, kDropShadow)) {
        const QKBitmapEffect &e = effects->effects[kDropShadow];
        int32_t dx = 0, dy = 0;
        QKBitmapEffectsComputeShadowOffset(e, dx, dy);
        // The shadow is the rectangle moved by its offset and then widened on all sides by its
        // size. With offset 3 and size 5, a span of 0 to 100 casts -2 to 108, and the union with
        // the control is -2 to 108.
        out = Unite(out, Grow(Offset(r, dx, dy), int32_t(Size(e.parameters))));
    }
    if (QKBitmapEffectsHas(effects, kOuterGlow))
        out = Unite(out, Grow(r, int32_t(Size(effects->effects[kOuterGlow].parameters))));
    return ToRectangle(out);
}

QKRectangle QKBitmapEffectsComputeClip(const QKBitmapEffects *effects, const QKRectangle &layer,
                                       const QKRectangle &clip) {
    const Box r = ToBox(layer), c = ToBox(clip);
    const Box inside = Intersect(r, c);
    Box out = inside;
    // Stops before the colour overlay, which has neither offset nor size. This relies on the
    // overlay being the last kind.
    for (uint32_t kind = 0; kind < kColorOverlay; kind++) {
        if (!QKBitmapEffectsHas(effects, kind))
            continue;
        const QKBitmapEffect &e = effects->effects[kind];
        Box needed = inside;
        if (IsShadow(kind)) {
            int32_t dx = 0, dy = 0;
            QKBitmapEffectsComputeShadowOffset(e, dx, dy);
            // Moves the clip back by the offset to find the layer pixels whose shadow falls in it.
            // For layer 0 to 100, clip 50 to 60, offset 4 and size 5, that is 46 to 56, grown to
            // 41 to 61, which is also the union with the clipped part.
            needed = Intersect(r, Offset(c, -dx, -dy));
        }
        // What no pixel of the layer reaches adds nothing.
        if (!IsEmptyBox(needed))
            out = Unite(out, Grow(needed, int32_t(Size(e.parameters))));
    }
    return ToRectangle(out);
}

bool QKBitmapEffectsStayInside(const QKBitmapEffects *effects) {
    return !QKBitmapEffectsHas(effects, kDropShadow) && !QKBitmapEffectsHas(effects, kOuterGlow);
}

// ---------------------------------------------------------------------------------------
// The stack-file entry.

uint32_t QKBitmapEffectsMeasure(const QKBitmapEffects *effects) {
    return effects == nullptr ? 0 : MeasureFlags(effects->flags);
}

uint32_t QKBitmapEffectsSave(const QKBitmapEffects *effects, QKObjectOutputStream &stream) {
    if (effects == nullptr)
        return kQKStreamOk;
    // The length goes first and is known without writing the effects. With all five present it is
    // 45, far inside the u16.
    uint32_t status = stream.writeUInt16(uint16_t(QKBitmapEffectsMeasure(effects)));
    if (status == kQKStreamOk)
        status = stream.writeUInt16(uint16_t(effects->flags));
    for (uint32_t i = 0; i < kQKBitmapEffectCount && status == kQKStreamOk; i++) {
        uint32_t kind = kFileOrder[i];
        if (QKBitmapEffectsHas(effects, kind))
            status = SaveEffect(kind, effects->effects[kind], stream);
    }
    return status;
}

uint32_t QKBitmapEffectsLoad(QKBitmapEffects *&x_effects, QKObjectInputStream &stream, uint64_t limit) {
    // Makes sure that the two header fields themselves fit the limit before they are read.
    if (limit < kEntryHeader)
        return kQKStreamError;
    uint16_t length = 0, flags = 0;
    uint32_t status = stream.readUInt16(length);
    if (status == kQKStreamOk)
        status = stream.readUInt16(flags);
    if (status != kQKStreamOk)
        return status;
    // The length must hold what the flags announce and stay inside what holds the entry:
    // otherwise the next field would be read as effects.
    uint32_t needed = MeasureFlags(flags);
    if (length < needed || length > limit)
        return kQKStreamError;
    QKBitmapEffects loaded = {};
    // The flags are kept whole, with bits that name no effect, so a later save writes them back.
    loaded.flags = flags;
    for (uint32_t i = 0; i < kQKBitmapEffectCount && status == kQKStreamOk; i++) {
        uint32_t kind = kFileOrder[i];
        if (QKBitmapEffectsHas(&loaded, kind))
            status = LoadEffect(kind, loaded.effects[kind], stream);
    }
    if (status == kQKStreamOk && length > needed)
        status = stream.read(nullptr, length - needed);
    if (status != kQKStreamOk)
        return status;
    // The caller's block is replaced only here, after the whole entry was read; flags of zero
    // leave it null.
    if (!QKBitmapEffectsCopy(x_effects, flags != 0 ? &loaded : nullptr))
        return kQKStreamError;
    return kQKStreamOk;
}

// ---------------------------------------------------------------------------------------
// Drawing.

void QKBitmapEffectsGetWords(const QKBitmapEffects *effects, QKBitmapEffectWords *r_words, uint32_t count) {
    for (uint32_t kind = 0; kind < count; kind++) {
        // Slots without an effect are cleared, including those past the last kind when count is
        // larger, so nothing old stays in the caller's array.
        if (!QKBitmapEffectsHas(effects, kind)) {
            r_words[kind] = QKBitmapEffectWords{};
            continue;
        }
        const QKBitmapEffect &e = effects->effects[kind];
        uint32_t distance = e.distance & kDistanceMask;
        if (kind == kDropShadow && (e.options & kKnockoutBit) != 0)
            distance |= kQKBitmapEffectKnockoutBit;
        r_words[kind] = {true, e.color, e.parameters, distance};
    }
}
