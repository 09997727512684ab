// "Interface.NamedColor" (see interface_named_color.h).
#include "script/interface_named_color.h"

#include <cstring>

#include "runtime/colors.h"
#include "runtime/display.h"

// Converts script text to a colour record and back, and looks after the one counted reference the
// record holds, its name. A record must be zeroed before its first parse, because parsing releases
// whatever name is already there. Formatting gives back a stored name and falls back to the
// channels without one. The static wrappers only cast untyped pointers, so the type descriptor can
// reach these functions.
void QKInterfaceNamedColorInit(QKInterfaceNamedColor &r_color) {
    memset(&r_color, 0, sizeof r_color);
}

bool QKInterfaceNamedColorParse(QKExecutionContext &ctx, QKStringRef text, QKInterfaceNamedColor &x_color) {
    if (QKStringIsEmpty(text)) {
        QKValueRelease(x_color.name);
        x_color.name = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
        return true;
    }
    // Parsing works on a copy, so a rejected text leaves the caller's name and channels as they
    // were.
    QKColor color = {x_color.pixel, x_color.red, x_color.green, x_color.blue, x_color.flags};
    QKStringRef name = nullptr;
    if (!QKDisplay::parseColor(text, color, &name)) {
        ctx.legacyThrow(kQKInterfaceErrorBadColor);
        return false;
    }
    QKValueRelease(x_color.name);
    // The record takes over the parser's reference without another retain; a name left null makes
    // formatting use the channels.
    x_color.name = name;
    x_color.red = color.red, x_color.green = color.green, x_color.blue = color.blue;
    x_color.flags = kQKColorFlagsAllChannels;
    return true;
}

bool QKInterfaceNamedColorFormat(QKExecutionContext &ctx, const QKInterfaceNamedColor &color, QKStringRef &r_text) {
    // Tests for null, not emptiness: a colour parsed from empty text formats as empty text, even
    // with channels set.
    if (color.name != nullptr) {
        r_text = static_cast<QKStringRef>(QKValueRetain(color.name));
        return true;
    }
    QKColor channels = {color.pixel, color.red, color.green, color.blue, color.flags};
    if (ctx.formatColor(channels, r_text))
        return true;
    ctx.status = kQKExecutionStatusError;
    return false;
}

void QKInterfaceNamedColorFree(QKExecutionContext &, QKInterfaceNamedColor &x_color) {
    QKValueRelease(x_color.name);
    // Cleared so that a later parse or free cannot release the same reference twice.
    x_color.name = nullptr;
}

static bool ParseNamedColor(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKInterfaceNamedColorParse(ctx, text, *static_cast<QKInterfaceNamedColor *>(r_value));
}
static bool FormatNamedColor(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKInterfaceNamedColorFormat(ctx, *static_cast<const QKInterfaceNamedColor *>(value), r_text);
}
static void FreeNamedColor(QKExecutionContext &ctx, void *value) {
    QKInterfaceNamedColorFree(ctx, *static_cast<QKInterfaceNamedColor *>(value));
}

// 16 bytes in the product.
const QKExecCustomTypeInfo kQKInterfaceNamedColorTypeInfo = {
    .name = "Interface.NamedColor", .size = sizeof(QKInterfaceNamedColor), .parse = ParseNamedColor, .format = FormatNamedColor,
    .free = FreeNamedColor};
