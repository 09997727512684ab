// Bitmap effects: the drop shadow, inner shadow, outer glow, inner glow and colour overlay
// that a control draws around or over its pixels. The control owns one block (null while it
// has none): a flags word whose bit k marks effect kind k present, and one record of four
// words per kind, meaningful only while its bit is set. Kind k is property 650 + k
// ("dropShadow", "innerShadow", "outerGlow", "innerGlow", "colorOverlay") and slot k of the
// graphics context's word record.
//
// The record (bit 0 the least significant):
//
//   colour      0-7 blue, 8-15 green, 16-23 red, 24-31 opacity
//   parameters  0-3 blend mode, 4-6 filter, 7-14 size, 15-22 spread,
//               23-31 angle (shadows) or 23-30 range and 31 source (glows)
//   distance    0-14 distance in pixels (shadows)
//   options     0 knockout
//
// In a stack file the block is one entry of the object's extended data, big-endian:
//
//   u16 length   the whole entry, these four bytes included
//   u16 flags
//   then, when present and in this order (not the flag order):
//   drop shadow  u32 colour, u32 parameters in shadow file form, u16 distance << 1 | knockout
//   outer glow   u32 colour, u32 parameters in glow file form
//   inner shadow as the drop shadow
//   inner glow   as the outer glow
//   overlay      u32 colour, u8 blend mode << 4
//
// Parameters in file form: 28-31 blend mode, 25-27 filter, 17-24 size, 9-16 spread, and
// 0-8 the angle (shadows) or 1-8 the range and 0 the source (glows). Bytes the length
// announces beyond the effects are skipped; flag bits above bit 4 are kept as read and
// written back.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_type_info.h"
#include "util/geometry.h"

#include <cstdint>

class QKExecutionContext;
class QKObjectInputStream;
class QKObjectOutputStream;
struct QKExecValue;
struct QKBitmapEffectWords;

struct QKBitmapEffect {
    uint32_t color;
    uint32_t parameters;
    uint32_t distance;
    uint32_t options;
};

// Kinds index the records in the graphics context's slot order (kQKBitmapEffectDropShadow
// ... kQKBitmapEffectColorOverlay, graphics/graphics_context.h).
constexpr uint32_t kQKBitmapEffectsKindCount = 5;
struct QKBitmapEffects {
    uint32_t flags;
    QKBitmapEffect effects[kQKBitmapEffectsKindCount];
};
static_assert(sizeof(QKBitmapEffect) == 16 && sizeof(QKBitmapEffects) == 84, "flags and five four-word records");

// The five flag bits that name effects.
constexpr uint32_t kQKBitmapEffectsKindMask = 0x1f;
// The first of the five properties; kind = property - this.
constexpr uint32_t kQKBitmapEffectsFirstProperty = 650;

// The keys, in table order (the order of a whole effect's elements).
enum : uint32_t {
    kQKBitmapEffectKeyColor,
    kQKBitmapEffectKeyOpacity,
    kQKBitmapEffectKeyBlendMode,
    kQKBitmapEffectKeyFilter,
    kQKBitmapEffectKeySize,
    kQKBitmapEffectKeySpread,
    kQKBitmapEffectKeyRange,
    kQKBitmapEffectKeyKnockout,
    kQKBitmapEffectKeyDistance,
    kQKBitmapEffectKeyAngle,
    kQKBitmapEffectKeySource,
    kQKBitmapEffectKeyCount,
};

// Execution errors: a key no effect has; a key this effect lacks. The key is the hint.
constexpr uint16_t kQKExecErrorBitmapEffectNoSuchKey = 686;
constexpr uint16_t kQKExecErrorBitmapEffectWrongKind = 687;

// "Interface.BitmapEffectBlendMode", "Interface.BitmapEffectFilter",
// "Interface.BitmapEffectSource".
extern const QKExecEnumTypeInfo kQKBitmapEffectBlendModeTypeInfo;
extern const QKExecEnumTypeInfo kQKBitmapEffectFilterTypeInfo;
extern const QKExecEnumTypeInfo kQKBitmapEffectSourceTypeInfo;

// A new effect of the kind before any key is set.
QKBitmapEffect QKBitmapEffectDefault(uint32_t kind);

void QKBitmapEffectsInitialize(QKBitmapEffects *&r_effects);
// Null allowed.
void QKBitmapEffectsDestroy(QKBitmapEffects *effects);
void QKBitmapEffectsClear(QKBitmapEffects *&x_effects);
// The block becomes a fresh copy of the source (null for none), the old one freed; false
// when memory runs out, the block then as it was.
bool QKBitmapEffectsCopy(QKBitmapEffects *&x_effects, const QKBitmapEffects *source);
// Whether effect kind k is present.
bool QKBitmapEffectsHas(const QKBitmapEffects *effects, uint32_t kind);

// The property (650-654) whole, as an array of the kind's keys in table order named with
// the context's case sensitivity, or one key; an absent effect reads empty. The out record
// is left as it was on failure.
bool QKBitmapEffectsGetProperty(QKExecutionContext &ctx, const QKBitmapEffects *effects, QKNameRef key,
                                uint32_t property, QKExecValue &r_value);
// An empty key with an empty or non-array value removes the effect (the block freed with
// its last bit); an array sets the kind's keys it holds (caselessly), others ignored; a
// key sets that key. An absent effect starts from the defaults and counts as changed. A
// failure stores nothing.
bool QKBitmapEffectsSetProperty(QKExecutionContext &ctx, QKBitmapEffects *&x_effects, QKNameRef key,
                                uint32_t property, const QKExecValue &value, bool &r_changed);
// Caseless; 686 for a key not in the table, 687 for one the kind does not take.
bool QKBitmapEffectsLookupKey(QKExecutionContext &ctx, uint32_t kind, QKNameRef key, uint32_t &r_key);
// One key's value; a null record gives empty. False only when memory runs out.
bool QKBitmapEffectsGetKey(const QKBitmapEffect *effect, uint32_t key, QKExecValue &r_value);
// Converts the value by the key's type and stores it clamped (the angle modulo 360);
// x_changed is set when the stored bits differ. A failed conversion leaves the key.
bool QKBitmapEffectsSetKey(QKExecutionContext &ctx, QKBitmapEffect &x_effect, uint32_t key, const QKExecValue &value,
                           bool &x_changed);

// A shadow's offset: floor(cos a * d + 0.5), floor(sin a * d + 0.5); positive dy is down.
void QKBitmapEffectsComputeShadowOffset(const QKBitmapEffect &effect, int32_t &r_dx, int32_t &r_dy);
// The rectangle grown to cover the drop shadow and the outer glow (inner effects never
// grow it), computed in 32 bits and held to the 16-bit coordinate range.
QKRectangle QKBitmapEffectsComputeBounds(const QKBitmapEffects *effects, const QKRectangle &rect);
// The part of the layer rectangle needed to draw the effects inside the clip; empty when
// the layer draws nothing there.
QKRectangle QKBitmapEffectsComputeClip(const QKBitmapEffects *effects, const QKRectangle &layer,
                                       const QKRectangle &clip);
// True unless a drop shadow or an outer glow draws outside the control's rectangle.
bool QKBitmapEffectsStayInside(const QKBitmapEffects *effects);

// The entry's byte length (0 for no block).
uint32_t QKBitmapEffectsMeasure(const QKBitmapEffects *effects);
uint32_t QKBitmapEffectsSave(const QKBitmapEffects *effects, QKObjectOutputStream &stream);
// Reads one entry that may take at most limit bytes of the stream. A length below what its
// flags' effects need, or beyond the limit, fails with 2; a read error with the stream's
// status. Only on success does the block become the loaded one (null when no flag is set).
uint32_t QKBitmapEffectsLoad(QKBitmapEffects *&x_effects, QKObjectInputStream &stream, uint64_t limit);

// The words of each effect for the graphics context's layer record; the drop shadow's
// knockout in bit 15 of its distance word.
void QKBitmapEffectsGetWords(const QKBitmapEffects *effects, QKBitmapEffectWords *r_words, uint32_t count);
