// The Interface module's paint-tool and cursor properties: the brush and pen colours and
// patterns, the brush, eraser and spray images, the polygon sides, the dashes, the tool,
// and the cursor and default cursor.
//
// Ids: patterns are stored as image ids, the classic numbers 1-163 shifted by 136; the
// brush, eraser and spray images likewise by 100. Getters give the classic number back.

#include "exec/global_property_accessors.h"
#include "exec/interface_properties.h"

#include "exec/interface_values.h"
#include "images/image.h"
#include "objects/engine_utilities.h"
#include "objects/object.h"
#include "objects/pattern_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/execution_globals.h"
#include "stacks/stack.h"

namespace {

constexpr uint16_t kErrorDashTooLong = 233;
constexpr uint16_t kErrorNoToolImage = 445;
constexpr uint16_t kErrorNoBrushPattern = 447;
constexpr uint16_t kErrorNoCursor = 451;
constexpr uint16_t kErrorNoPenPattern = 459;

constexpr uint32_t kPatternBase = 136;
constexpr uint32_t kToolImageBase = 100;
constexpr uint32_t kMinPolySides = 3;

// Cursor numbers: the engine's standard cursors 0-28; the script's "arrow" 29 stands for
// standard cursor 1 when no image has that id; busy (6) animates through 16-23.
constexpr uint32_t kLastStandardCursor = 28;
constexpr uint32_t kCursorArrowWord = 29;
constexpr uint32_t kCursorBusy = 6;
constexpr uint32_t kFirstBusyFrame = 16;
constexpr uint32_t kBusyFrames = 8;

// The texts the colours were given by (null for channels).
QKStringRef s_brush_color_name = nullptr;
QKStringRef s_pen_color_name = nullptr;

// The patterns the brush and the pen use are QKbrushpatternobject and QKpenpatternobject
// (objects/pattern_list.h), where the paint tools and the colour picker reach them.

// The dashes' bytes; QKdashes points at them (or is null for none).
uint8_t *s_dashes = nullptr;

uint32_t s_busy_frame = 0;

void ReleasePattern(QKPattern *&x_pattern) {
    if (x_pattern != nullptr && QKpatterns != nullptr)
        QKpatterns->release(x_pattern);
    x_pattern = nullptr;
}

void GetColor(const QKColor &color, QKStringRef name, void *r_value) {
    QKInterfaceNamedColorMake(color, name, *static_cast<QKInterfaceNamedColor *>(r_value));
}

// Stores a tool colour; its pattern goes, as a colour and a pattern are never both in use.
void SetToolColor(const void *value, QKColor &x_color, QKStringRef &x_name, QKPattern *&x_pattern) {
    ReleasePattern(x_pattern);
    QKColor color;
    QKInterfaceNamedColorSplit(*static_cast<const QKInterfaceNamedColor *>(value), color, x_name);
    QKDisplay::pixelFromColor(color);
    x_color = color;
}

uint32_t ClassicPattern(uint32_t id) {
    return id > kPatternBase && id < 300 ? id - kPatternBase : id;
}

void SetPattern(QKExecutionContext &ctx, uint32_t number, uint32_t &x_id, QKPattern *&x_pattern, uint16_t error) {
    if (number < 300)
        number += kPatternBase;
    x_id = number;
    QKPattern *pattern = QKpatterns != nullptr ? QKpatterns->acquire(number, ctx.object) : nullptr;
    if (pattern == nullptr) {
        ctx.legacyThrow(error);
        return;
    }
    ReleasePattern(x_pattern);
    x_pattern = pattern;
}

QKStack *ContextStack(QKExecutionContext &ctx) {
    return ctx.object != nullptr ? ctx.object->getStack() : nullptr;
}

QKObject *ResolveImage(QKExecutionContext &ctx, uint32_t id) {
    return ctx.object != nullptr ? ctx.object->resolveImageById(id) : nullptr;
}

// The image becomes the tool's stamp (property 275 "brush", 280 "eraser", 293 "spray").
void SetToolImage(QKExecutionContext &ctx, uint32_t number, uint32_t &x_id, uint32_t property) {
    if (number < kPatternBase)
        number += kToolImageBase;
    QKObject *object = ResolveImage(ctx, number);
    if (object == nullptr) {
        ctx.legacyThrow(kErrorNoToolImage);
        return;
    }
    x_id = number;
    if (object->getType() == kQKObjectTypeImage)
        static_cast<QKImage *>(object)->useAsToolImage(property);
    if (QKStack *stack = ContextStack(ctx))
        stack->resetCursor(true);
}

uint32_t ClassicToolImage(uint32_t id) {
    return id >= kToolImageBase && id < kPatternBase ? id - kToolImageBase : id;
}

// The cursor number c names: a standard cursor, an image, or the arrow word; false (451)
// for an id that names none of them.
// An image's id makes its cursor the current (true) or default image cursor.
bool ResolveCursor(QKExecutionContext &ctx, uint32_t c, bool current) {
    if (c <= kLastStandardCursor || c == kCursorArrowWord)
        return true;
    QKObject *object = ResolveImage(ctx, c);
    if (object != nullptr) {
        if (object->getType() == kQKObjectTypeImage)
            static_cast<QKImage *>(object)->installAsCursor(current);
        return true;
    }
    ctx.legacyThrow(kErrorNoCursor);
    return false;
}

void ResetCursorOf(QKStack *stack) {
    if (stack == nullptr)
        stack = QKdefaultstack;
    if (stack != nullptr)
        stack->resetCursor(true);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Colours.

// The back colours of the paint tools are not kept.
void QKInterfaceGetFillBack(QKExecutionContext &, QKValueRef &r_value) {
    r_value = QKValueRetain(kQKEmptyString);
}

void QKInterfaceSetFillBack(QKExecutionContext &, QKValueRef) {}

void QKInterfaceGetPenBack(QKExecutionContext &, QKValueRef &r_value) {
    r_value = QKValueRetain(kQKEmptyString);
}

void QKInterfaceSetPenBack(QKExecutionContext &, QKValueRef) {}

void QKInterfaceGetBrushColor(QKExecutionContext &, void *r_value) {
    GetColor(QKbrushcolor, s_brush_color_name, r_value);
}

void QKInterfaceSetBrushColor(QKExecutionContext &, void *value) {
    SetToolColor(value, QKbrushcolor, s_brush_color_name, QKbrushpatternobject);
}

void QKInterfaceGetPenColor(QKExecutionContext &, void *r_value) {
    GetColor(QKpencolor, s_pen_color_name, r_value);
}

void QKInterfaceSetPenColor(QKExecutionContext &, void *value) {
    SetToolColor(value, QKpencolor, s_pen_color_name, QKpenpatternobject);
}

// ---------------------------------------------------------------------------------------
// Patterns and tool images.

void QKInterfaceGetBrushPattern(QKExecutionContext &, uint32_t &r_value) {
    r_value = ClassicPattern(QKbrushpattern);
}

void QKInterfaceSetBrushPattern(QKExecutionContext &ctx, uint32_t value) {
    SetPattern(ctx, value, QKbrushpattern, QKbrushpatternobject, kErrorNoBrushPattern);
}

void QKInterfaceGetPenPattern(QKExecutionContext &, uint32_t &r_value) {
    r_value = ClassicPattern(QKpenpattern);
}

void QKInterfaceSetPenPattern(QKExecutionContext &ctx, uint32_t value) {
    SetPattern(ctx, value, QKpenpattern, QKpenpatternobject, kErrorNoPenPattern);
}

void QKInterfaceGetBrush(QKExecutionContext &, uint32_t &r_value) {
    r_value = ClassicToolImage(QKbrush);
}

void QKInterfaceSetBrush(QKExecutionContext &ctx, uint32_t value) {
    SetToolImage(ctx, value, QKbrush, 275);
}

void QKInterfaceGetEraser(QKExecutionContext &, uint32_t &r_value) {
    r_value = ClassicToolImage(QKeraser);
}

void QKInterfaceSetEraser(QKExecutionContext &ctx, uint32_t value) {
    SetToolImage(ctx, value, QKeraser, 280);
}

void QKInterfaceGetSpray(QKExecutionContext &, uint32_t &r_value) {
    r_value = ClassicToolImage(QKspray);
}

void QKInterfaceSetSpray(QKExecutionContext &ctx, uint32_t value) {
    SetToolImage(ctx, value, QKspray, 293);
}

// ---------------------------------------------------------------------------------------
// Shapes.

void QKInterfaceGetPolySides(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKpolysides;
}

// At most what the display can draw, but never fewer than a triangle: a display whose
// limit is below 3 does not forbid polygons.
void QKInterfaceSetPolySides(QKExecutionContext &, uint32_t value) {
    uint32_t limit = QKdisplay != nullptr ? QKdisplay->getMaxPoints() : 0;
    if (limit >= kMinPolySides && value > limit)
        value = limit;
    QKpolysides = uint16_t(value < kMinPolySides ? kMinPolySides : value);
}

void QKInterfaceGetDashes(QKExecutionContext &ctx, uint32_t &r_count, int32_t *&r_values) {
    r_count = 0;
    r_values = nullptr;
    if (QKdashcount == 0 || QKdashes == nullptr)
        return;
    void *block = nullptr;
    if (!QKMemoryNewArray(QKdashcount, sizeof(int32_t), block)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_values = static_cast<int32_t *>(block);
    for (uint32_t i = 0; i < QKdashcount; i++)
        r_values[i] = QKdashes[i];
    r_count = QKdashcount;
}

// Every length fits a byte or nothing changes; lengths that are all 0 are no dashes.
void QKInterfaceSetDashes(QKExecutionContext &ctx, uint32_t count, int32_t *values) {
    bool any = false;
    for (uint32_t i = 0; i < count; i++) {
        if (values[i] < 0 || values[i] > 255) {
            ctx.legacyThrow(kErrorDashTooLong);
            return;
        }
        any = any || values[i] != 0;
    }
    uint8_t *bytes = nullptr;
    if (any && count <= 0xFFFF) {
        void *block = nullptr;
        if (!QKMemoryNewArray(count, 1, block)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
        bytes = static_cast<uint8_t *>(block);
        for (uint32_t i = 0; i < count; i++)
            bytes[i] = uint8_t(values[i]);
    }
    QKMemoryDeleteArray(s_dashes);
    s_dashes = bytes;
    QKdashes = bytes;
    QKdashcount = bytes != nullptr ? uint16_t(count) : 0;
}

// ---------------------------------------------------------------------------------------
// The tool.

void QKInterfaceGetTool(QKExecutionContext &ctx, QKStringRef &r_value) {
    const char *name = QKtool < kQKToolCount ? QKToolNames[QKtool] : QKToolNames[0];
    if (!QKStringFormat(r_value, "%s tool", name)) {
        r_value = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKInterfaceSetTool(QKExecutionContext &ctx, QKStringRef value) {
    QKChooseToolByIndexOrName(ctx, value, 0);
}

// ---------------------------------------------------------------------------------------
// Cursors.

void QKInterfaceGetDefaultCursor(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKdefaultcursorimage;
}

void QKInterfaceSetDefaultCursor(QKExecutionContext &ctx, uint32_t value) {
    if (!ResolveCursor(ctx, value, false))
        return;
    QKdefaultcursorimage = value;
    ResetCursorOf(QKmousestack);
}

// None until a cursor is set (and again after the run that set it).
void QKInterfaceGetCursor(QKExecutionContext &, uint32_t *&r_value) {
    if (QKcursorimage == 0)
        r_value = nullptr;
    else
        *r_value = QKcursorimage;
}

// Each "busy" shows the next frame of the busy cursor.
void QKInterfaceSetCursor(QKExecutionContext &ctx, uint32_t *value) {
    if (value == nullptr || !ResolveCursor(ctx, *value, true))
        return;
    uint32_t c = *value;
    if (c == kCursorBusy) {
        c = kFirstBusyFrame + s_busy_frame;
        s_busy_frame = (s_busy_frame + 1) % kBusyFrames;
    }
    QKcursorimage = c;
    ResetCursorOf(QKmousestack);
}

// ---------------------------------------------------------------------------------------
// Reset and engine close.

void QKInterfaceReleaseToolPatterns() {
    ReleasePattern(QKbrushpatternobject);
    ReleasePattern(QKpenpatternobject);
}

void QKInterfaceReleaseToolState() {
    QKValueRelease(s_brush_color_name);
    QKValueRelease(s_pen_color_name);
    s_brush_color_name = s_pen_color_name = nullptr;
    ReleasePattern(QKbrushpatternobject);
    ReleasePattern(QKpenpatternobject);
    QKMemoryDeleteArray(s_dashes);
    s_dashes = nullptr;
    QKdashes = nullptr;
    QKdashcount = 0;
}
