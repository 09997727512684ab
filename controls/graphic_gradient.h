// The gradient keys of a graphic's fillGradient and strokeGradient as scripts read and set
// them: "type", "ramp", "from", "to", "via", "quality", "mirror", "repeat", "wrap".
#pragma once

#include "graphics/gradient_fill.h"
#include "script/exec_type_info.h"
#include "script/exec_value.h"
#include "util/geometry.h"

class QKExecutionContext;

constexpr uint16_t kQKExecErrorGradientRamp = 661;
constexpr uint16_t kQKExecErrorGradientKey = 664;

extern const QKExecEnumTypeInfo kQKInterfaceGradientFillKindTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceGradientFillQualityTypeInfo;

// Caseless; 664 with the name for a key not in the table.
bool QKGradientFillLookupKey(QKExecutionContext &ctx, QKNameRef name, uint32_t &r_key);
// An absent gradient reads as empty.
bool QKGradientFillGetKey(QKExecutionContext &ctx, const QKGradientFill *gradient, uint32_t key, QKExecValue &r_value);
// All nine keys under their names; the empty array for an absent gradient.
bool QKGradientFillGetArray(QKExecutionContext &ctx, const QKGradientFill *gradient, QKExecValue &r_value);
// Without a gradient a default one for the rectangle is made, and kept only when the set
// changes something; a failed conversion leaves the key (a point's failure also unsets the
// saved geometry), a malformed ramp is 661.
bool QKGradientFillSetKey(QKExecutionContext &ctx, QKGradientFill *&x_holder, uint32_t key, const QKRectangle &rect,
                          const QKExecValue &value, bool &r_changed);
bool QKGradientFillSetKeyByName(QKExecutionContext &ctx, QKGradientFill *&x_holder, QKNameRef name,
                                const QKRectangle &rect, const QKExecValue &value, bool &r_changed);
// An empty or non-array value (or an empty array) removes the gradient; otherwise the
// array's keys apply in the order wrap, repeat, mirror, quality, via, to, from, ramp, type,
// a failing key leaving its error while the others go on.
bool QKGradientFillSetArray(QKExecutionContext &ctx, QKGradientFill *&x_holder, const QKRectangle &rect,
                            const QKExecValue &value, bool &r_changed);
