// The "Interface" module's value types, for the typed property store: the named colour,
// the backdrop, the stack-file version and four enumerations, with the small helpers of
// the module that other subsystems call (tab stops, byte comparison, key-code folding).
#pragma once

#include "util/color.h"
#include "script/exec_type_info.h"
#include "script/execution_context.h"
#include "script/interface_named_color.h"

constexpr uint16_t kQKInterfaceErrorStackFileVersion = 632;


constexpr uint32_t kQKInterfaceBackdropNone = 0;
constexpr uint32_t kQKInterfaceBackdropColor = 1;
constexpr uint32_t kQKInterfaceBackdropPattern = 2;

// kind, then a named colour (kind 1) or a pattern image id (kind 2).
struct QKInterfaceBackdrop {
    uint32_t kind;
    union {
        QKInterfaceNamedColor color;
        uint32_t pattern;
    };
};
static_assert(sizeof(void *) != 4 || sizeof(QKInterfaceBackdrop) == 20, "backdrop is 20 bytes");

extern const QKExecCustomTypeInfo kQKInterfaceBackdropTypeInfo;      // "Interface.Backdrop"
extern const QKExecCustomTypeInfo kQKInterfaceStackFileVersionTypeInfo; // "Interface.StackFileVersion"
extern const QKExecEnumTypeInfo kQKInterfaceLookAndFeelTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfacePaintCompressionTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceProcessTypeTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfaceSelectionModeTypeInfo;

// Named colours (the record, its parse, format and free: script/interface_named_color.h).
void QKInterfaceNamedColorCopy(const QKInterfaceNamedColor &color, QKInterfaceNamedColor &r_copy);
// Named colours are equal by name (caselessly); unnamed ones by their channels.
bool QKInterfaceNamedColorIsEqual(const QKInterfaceNamedColor &a, const QKInterfaceNamedColor &b);
void QKInterfaceNamedColorMake(const QKColor &color, QKStringRef name, QKInterfaceNamedColor &r_color);
// The colour out; x_name's old value is released and replaced by the colour's name.
void QKInterfaceNamedColorSplit(const QKInterfaceNamedColor &color, QKColor &r_color, QKStringRef &x_name);

// Backdrops: "none" (or empty), a pattern image id, or a colour.
bool QKInterfaceBackdropParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceBackdrop &r_backdrop);
bool QKInterfaceBackdropFormat(QKExecutionContext &ctx, const QKInterfaceBackdrop &backdrop, QKStringRef &r_text);
void QKInterfaceBackdropInit(QKInterfaceBackdrop &r_backdrop);
void QKInterfaceBackdropFree(QKExecutionContext &ctx, QKInterfaceBackdrop &x_backdrop);
void QKInterfaceBackdropCopy(const QKInterfaceBackdrop &backdrop, QKInterfaceBackdrop &r_copy);
bool QKInterfaceBackdropIsEqual(const QKInterfaceBackdrop &a, const QKInterfaceBackdrop &b);

// "major.minor[.patch]" as major * 1000 + minor * 100 + patch * 10: 2400 to 6998, or
// 7000; anything else (or a number too large for an integer) raises 632.
bool QKInterfaceStackFileVersionParse(QKExecutionContext &ctx, QKStringRef text, uint32_t &r_version);
bool QKInterfaceStackFileVersionFormat(QKExecutionContext &ctx, uint32_t version, QKStringRef &r_text);

// Appends to a growable block of x_count numbers; false when memory is short.
bool QKInterfaceAppendUInt(uint32_t *&x_values, uint32_t &x_count, uint32_t value);
// -1, 0 or 1 by the first differing byte, unsigned; 0 for length 0.
int QKMemoryCompare(const void *a, const void *b, size_t length);
