// "Interface.NamedColor": a colour with the text it was given by. The Interface module's
// value type, kept below the object model because the object table's colour rows carry
// it.
#pragma once

#include "script/exec_type_info.h"
#include "script/execution_context.h"
#include "util/color.h"

constexpr uint16_t kQKInterfaceErrorBadColor = 415;

// A colour with the text it was given by, when it was given by name.
//
//   field  width (32-bit build)
//   name   4   string or null
//   pixel  4   filled in by the display when needed
//   red, green, blue  2 each, 0-65535
//   flags  1   7 when the three channels are set
//   pad    1
struct QKInterfaceNamedColor {
    QKStringRef name;
    uint32_t pixel;
    uint16_t red, green, blue;
    uint8_t flags;
    uint8_t pad;
};
static_assert(sizeof(void *) != 4 || sizeof(QKInterfaceNamedColor) == 16, "named colour is 16 bytes");

extern const QKExecCustomTypeInfo kQKInterfaceNamedColorTypeInfo; // "Interface.NamedColor"

// Named colours. Parse: the empty text keeps the channels and takes the empty text as
// name; else the display's colour parser, 415 for a text that is not a colour.
bool QKInterfaceNamedColorParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceNamedColor &x_color);
// The name when there is one, else "r,g,b" of the channels' high bytes.
bool QKInterfaceNamedColorFormat(QKExecutionContext &ctx, const QKInterfaceNamedColor &color, QKStringRef &r_text);
void QKInterfaceNamedColorInit(QKInterfaceNamedColor &r_color);
void QKInterfaceNamedColorFree(QKExecutionContext &ctx, QKInterfaceNamedColor &x_color);
