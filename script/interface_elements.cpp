// The shared-word element lists. Order matters: reading a value gives the first element that
// has it, so each list puts the name a value reads as ahead of its synonyms.

#include "script/interface_elements.h"

// Expands to two initialisers, the element count and then the array, so a type info's count
// follows its table when a row is added. The argument must be a real array: for a pointer the
// division would not give the number of rows.
#define QK_ELEMENTS(array) uint32_t(sizeof array / sizeof array[0]), array

// Flag true: read back when the value is set some other way, refused (855) as input.
static const QKExecEnumTypeElement kTextAlign[] = {
    {"left", 0, false}, {"", 0, false}, {"center", 512, false}, {"right", 1024, false}, {"justify", 1536, false}};
// A namespace-scope const has internal linkage in C++ unless an extern declaration comes first, so
// these infos can be used from other files only while the included header declares them.
const QKExecEnumTypeInfo kQKInterfaceTextAlignTypeInfo = {"Interface.TextAlign", QK_ELEMENTS(kTextAlign)};

// The encoding follows the text; no script names it.
static const QKExecEnumTypeElement kEncoding[] = {{"native", 0, true}, {"unicode", 1, true}, {"mixed", 2, true}};
const QKExecEnumTypeInfo kQKInterfaceEncodingTypeInfo = {"Interface.Encoding", QK_ELEMENTS(kEncoding)};

// Several words share a number: setting "shadow" or "roundrect" stores 4, which reads back as
// "palette", and "dialog" stores 5, which reads back as "modal". Moving a synonym up would change
// what scripts read. "drawer" can be read from 13 but not set.
static const QKExecEnumTypeElement kStackStyle[] = {
    {"modeless", 3, false}, {"palette", 4, false}, {"shadow", 4, false},  {"roundrect", 4, false},
    {"modal", 5, false},    {"dialog", 5, false},  {"movable", 5, false}, {"sheet", 6, false},
    {"drawer", 13, true},   {"toplevel", 1, false}};
const QKExecEnumTypeInfo kQKInterfaceStackStyleTypeInfo = {"Interface.StackStyle", QK_ELEMENTS(kStackStyle)};

static const QKExecEnumTypeElement kFieldStyle[] = {
    {"scrolling", 0, false}, {"rectangle", 1, false}, {"transparent", 2, false}, {"shadow", 3, false}, {"opaque", 4, false}};
const QKExecEnumTypeInfo kQKInterfaceFieldStyleTypeInfo = {"Interface.FieldStyle", QK_ELEMENTS(kFieldStyle)};

static const QKExecEnumTypeElement kScrollbarStyle[] = {{"scrollbar", 0, false}, {"scale", 1, false}, {"progress", 2, false}};
const QKExecEnumTypeInfo kQKInterfaceScrollbarStyleTypeInfo = {"Interface.ScrollbarStyle", QK_ELEMENTS(kScrollbarStyle)};

static const QKExecEnumTypeElement kScrollbarOrientation[] = {{"vertical", 0, false}, {"horizontal", 1, false}};
const QKExecEnumTypeInfo kQKInterfaceScrollbarOrientationTypeInfo = {"Interface.ScrollbarOrientation",
                                                                     QK_ELEMENTS(kScrollbarOrientation)};

static const QKExecEnumTypeElement kGraphicStyle[] = {
    {"rectangle", 0, false}, {"roundrect", 1, false}, {"polygon", 2, false}, {"curve", 3, false}, {"oval", 4, false},
    {"regular", 5, false},   {"line", 6, false},      {"text", 7, false},    {"arc", 8, false}};
const QKExecEnumTypeInfo kQKInterfaceGraphicStyleTypeInfo = {"Interface.GraphicStyle", QK_ELEMENTS(kGraphicStyle)};

// Numbers belong to one table only: "roundrect" is 1 here but 4 among the stack styles. No row has
// 2, so that value has no word.
static const QKExecEnumTypeElement kButtonStyle[] = {
    {"standard", 0, false},    {"", 0, false},         {"menu", 5, false},        {"popup", 8, false},
    {"checkbox", 3, false},    {"radiobutton", 4, false}, {"roundrect", 1, false}, {"rectangle", 7, false},
    {"oval", 6, false},        {"transparent", 9, false}, {"shadow", 10, false},   {"opaque", 11, false}};
const QKExecEnumTypeInfo kQKInterfaceButtonStyleTypeInfo = {"Interface.ButtonStyle", QK_ELEMENTS(kButtonStyle)};

// No number repeats here, so row order does not affect reading; 2 to 6 have no word.
static const QKExecEnumTypeElement kButtonMenuMode[] = {
    {"tabbed", 1, false}, {"pulldown", 7, false}, {"popup", 8, false}, {"option", 9, false},
    {"cascade", 10, false}, {"combobox", 11, false}, {"", 0, false}};
const QKExecEnumTypeInfo kQKInterfaceButtonMenuModeTypeInfo = {"Interface.ButtonMenuMode", QK_ELEMENTS(kButtonMenuMode)};

// Set elements carry no flag. The numbers are not masks to be combined: "shift" is 0, and
// "control" 1 with "command" 4 would equal "option" 5.
static const QKExecSetTypeElement kAcceleratorModifiers[] = {
    {"shift", 0}, {"control", 1}, {"command", 4}, {"alt", 2}, {"option", 5}};
const QKExecSetTypeInfo kQKInterfaceAcceleratorModifiersTypeInfo = {"Interface.AcceleratorModifiers",
                                                                    QK_ELEMENTS(kAcceleratorModifiers)};

// Indexed by position, so order matters: text align's "center", 512, is index 1 here. With fewer
// names than the count, the remaining entries would be null.
const char *const QKParagraphAlignNames[kQKParagraphAlignCount] = {"left", "center", "right", "justify"};
