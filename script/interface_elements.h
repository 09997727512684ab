// The element lists of the Interface types whose names are words the vocabulary shares
// (the same word, such as "shadow" or "rectangle", serves several lists), and the words of
// a paragraph's alignment. Constant data: the global table and the class tables of the
// objects and controls point at these descriptors.
#pragma once

#include "script/exec_type_info.h"

extern const QKExecEnumTypeInfo kQKInterfaceTextAlignTypeInfo;        // "Interface.TextAlign"
extern const QKExecEnumTypeInfo kQKInterfaceEncodingTypeInfo;         // "Interface.Encoding"
extern const QKExecEnumTypeInfo kQKInterfaceStackStyleTypeInfo;       // "Interface.StackStyle"
extern const QKExecEnumTypeInfo kQKInterfaceFieldStyleTypeInfo;       // "Interface.FieldStyle"
extern const QKExecEnumTypeInfo kQKInterfaceScrollbarStyleTypeInfo;   // "Interface.ScrollbarStyle"
extern const QKExecEnumTypeInfo kQKInterfaceScrollbarOrientationTypeInfo; // "Interface.ScrollbarOrientation"
extern const QKExecEnumTypeInfo kQKInterfaceGraphicStyleTypeInfo;     // "Interface.GraphicStyle"
extern const QKExecEnumTypeInfo kQKInterfaceButtonStyleTypeInfo;      // "Interface.ButtonStyle"
extern const QKExecEnumTypeInfo kQKInterfaceButtonMenuModeTypeInfo;   // "Interface.ButtonMenuMode"
extern const QKExecSetTypeInfo kQKInterfaceAcceleratorModifiersTypeInfo; // "Interface.AcceleratorModifiers"

// The word of a paragraph's two alignment bits (0 left, 1 center, 2 right, 3 justify), as the
// field's HTML export writes it.
constexpr uint32_t kQKParagraphAlignCount = 4;
extern const char *const QKParagraphAlignNames[kQKParagraphAlignCount];
