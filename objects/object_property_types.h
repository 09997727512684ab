// The value types of the object table's own typed rows: the layer, the shadow and the
// three-state hilite as custom types, the ink names as an enumeration; and the execution
// errors of the identity, appearance and geometry accessors.
#pragma once

#include "script/exec_type_info.h"

#include <cstdint>

// "Interface.Layer": a layer number; "top" is 32767, "bottom" 1.
extern const QKExecCustomTypeInfo kQKInterfaceLayerTypeInfo;
bool QKInterfaceLayerParse(QKExecutionContext &ctx, QKStringRef text, uint32_t &r_layer);
bool QKInterfaceLayerFormat(QKExecutionContext &ctx, uint32_t layer, QKStringRef &r_text);

// "Interface.Shadow": a boolean (only value's low byte counts) or an offset.
struct QKInterfaceShadow {
    uint8_t is_boolean;
    int16_t value;
};
static_assert(sizeof(QKInterfaceShadow) == 4, "the record size of the type");
extern const QKExecCustomTypeInfo kQKInterfaceShadowTypeInfo;
bool QKInterfaceShadowParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceShadow &r_shadow);
bool QKInterfaceShadowFormat(QKExecutionContext &ctx, const QKInterfaceShadow &shadow, QKStringRef &r_text);
void QKInterfaceShadowFree(QKExecutionContext &ctx, QKInterfaceShadow &x_shadow);

// "Interface.TriState": true, false, or mixed (is_boolean 0, value 2).
struct QKInterfaceTriState {
    uint32_t is_boolean;
    uint16_t value;
};
static_assert(sizeof(QKInterfaceTriState) == 8, "the record size of the type");
extern const QKExecCustomTypeInfo kQKInterfaceTriStateTypeInfo;
bool QKInterfaceTriStateParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceTriState &r_state);
bool QKInterfaceTriStateFormat(QKExecutionContext &ctx, const QKInterfaceTriState &state, QKStringRef &r_text);
void QKInterfaceTriStateFree(QKExecutionContext &ctx, QKInterfaceTriState &x_state);

// "Interface.InkNames": the 50 inks by index (3 srcCopy the default).
extern const QKExecEnumTypeInfo kQKInterfaceInkNamesTypeInfo;

// Execution errors of the object table's accessors.
constexpr uint16_t kQKExecErrorObjectNoSuchCard = 88;       // the layer's card is not in the stack
constexpr uint16_t kQKExecErrorObjectIdTaken = 257;         // the id is used (hint: the id)
constexpr uint16_t kQKExecErrorObjectLayer = 345;           // the card refused the layer
constexpr uint16_t kQKExecErrorObjectLayerText = 349;       // not "top", "bottom" or an integer
constexpr uint16_t kQKExecErrorObjectShadowText = 352;      // not a boolean or number (or "mixed")
constexpr uint16_t kQKExecErrorObjectScriptRunning = 360;   // the object's handler is running
constexpr uint16_t kQKExecErrorObjectBehavior = 673;        // not a button or stack reference
constexpr uint16_t kQKExecErrorObjectBehaviorCycle = 678;   // the behaviour leads back
constexpr uint16_t kQKExecErrorObjectIdEditingBackground = 710; // a background is being edited
constexpr uint16_t kQKExecErrorPropertyNotReadable = 348;
constexpr uint16_t kQKExecErrorPropertyNotWritable = 361;
