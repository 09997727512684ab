// The Engine group of the global properties that this engine keeps: the settings of the
// running execution context (matching, dates, delimiters, number format), the variable
// checks and the stack reserves of the engine, and the stack-file version of saves.

#include "exec/global_property_accessors.h"
#include "exec/interface_values.h"
#include "runtime/globals.h"
#include "script/global_properties.h"
#include "util/number_conversion.h"

#define QK_CONTEXT_FLAG(op, field)                                                              \
    void QKEngineGet##op(QKExecutionContext &ctx, bool &r_value) { r_value = ctx.field; }       \
    void QKEngineSet##op(QKExecutionContext &ctx, bool value) { ctx.field = value; }

QK_CONTEXT_FLAG(CaseSensitive, caseSensitive)
QK_CONTEXT_FLAG(FormSensitive, formSensitive)
QK_CONTEXT_FLAG(ConvertOctals, convertOctals)
QK_CONTEXT_FLAG(WholeMatches, wholeMatches)
QK_CONTEXT_FLAG(UseSystemDate, useSystemDate)
QK_CONTEXT_FLAG(UseUnicode, useUnicode)

// The delimiters are owned by the context; the getter hands out a new reference.
#define QK_CONTEXT_DELIMITER(op, field)                                                         \
    void QKEngineGet##op(QKExecutionContext &ctx, QKStringRef &r_value) {                      \
        r_value = QKValueRetain(ctx.field);                                                     \
    }                                                                                           \
    void QKEngineSet##op(QKExecutionContext &ctx, QKStringRef value) {                         \
        QKStringRef old = ctx.field;                                                            \
        ctx.field = QKValueRetain(value);                                                       \
        QKValueRelease(old);                                                                    \
    }

QK_CONTEXT_DELIMITER(ItemDelimiter, itemDelimiter)
QK_CONTEXT_DELIMITER(ColumnDelimiter, columnDelimiter)
QK_CONTEXT_DELIMITER(RowDelimiter, rowDelimiter)
QK_CONTEXT_DELIMITER(LineDelimiter, lineDelimiter)

// The store has checked the 16-bit range; the context keeps the cut-off unsigned, so a
// negative one is 0 (no two-digit year is 20xx) rather than a wrapped 65535 (every one).
void QKEngineGetCenturyCutOff(QKExecutionContext &ctx, int32_t &r_value) {
    r_value = ctx.centuryCutoff;
}
void QKEngineSetCenturyCutOff(QKExecutionContext &ctx, int32_t value) {
    ctx.centuryCutoff = uint16_t(value < 0 ? 0 : value);
}

void QKEngineGetNumberFormat(QKExecutionContext &ctx, void *r_value) {
    *static_cast<QKNumberFormat *>(r_value) = {ctx.numberFormatWidth, ctx.numberFormatMaxFraction,
                                               ctx.numberFormatMinFraction};
}
void QKEngineSetNumberFormat(QKExecutionContext &ctx, void *value) {
    const QKNumberFormat *format = static_cast<const QKNumberFormat *>(value);
    ctx.numberFormatWidth = format->width;
    ctx.numberFormatMaxFraction = format->maxFraction;
    ctx.numberFormatMinFraction = format->minFraction;
}

void QKEngineGetExplicitVariables(QKExecutionContext &, bool &r_value) {
    r_value = QKexplicitvariables;
}
void QKEngineSetExplicitVariables(QKExecutionContext &, bool value) {
    QKexplicitvariables = value;
}
void QKEngineGetPreserveVariables(QKExecutionContext &, bool &r_value) {
    r_value = QKpreservevariables;
}
void QKEngineSetPreserveVariables(QKExecutionContext &, bool value) {
    QKpreservevariables = value;
}
void QKEngineGetStackLimit(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKstacklimit;
}
void QKEngineSetStackLimit(QKExecutionContext &, uint32_t value) {
    QKstacklimit = value;
}
void QKEngineGetEffectiveStackLimit(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKeffectivestacklimit;
}

// The record is the version number; the type's parse (error 632) and format are the
// Interface module's dotted forms.
void QKInterfaceGetStackFileVersion(QKExecutionContext &, void *r_value) {
    *static_cast<uint32_t *>(r_value) = QKstackfileversion;
}
void QKInterfaceSetStackFileVersion(QKExecutionContext &, void *value) {
    QKstackfileversion = *static_cast<const uint32_t *>(value);
}

// "Engine.NumberFormat": the record is {width, most fraction digits, fewest}, the text the
// picture of zeros, "#" and a point ("0.######").
static bool ParseNumberFormat(QKExecutionContext &, QKStringRef text, void *r_value) {
    QKNumberFormat *format = static_cast<QKNumberFormat *>(r_value);
    return QKNumberFormatParse(text, format->width, format->maxFraction, format->minFraction);
}
static bool FormatNumberFormat(QKExecutionContext &, const void *value, QKStringRef &r_text) {
    const QKNumberFormat *format = static_cast<const QKNumberFormat *>(value);
    return QKNumberFormatMake(format->width, format->maxFraction, format->minFraction, r_text);
}
static void FreeNumberFormat(QKExecutionContext &, void *) {}

static_assert(sizeof(QKNumberFormat) == 6, "the number format record is 6 bytes");
const QKExecCustomTypeInfo kQKEngineNumberFormatTypeInfo = {"Engine.NumberFormat", sizeof(QKNumberFormat),
                                                            ParseNumberFormat, FormatNumberFormat, FreeNumberFormat};
