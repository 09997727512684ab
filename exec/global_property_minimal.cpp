// Minimal form (printing): the
// global property accessors whose modules are not built fail through the context (see the
// header).

#include "exec/global_property_accessors.h"

// Every printing accessor below forwards to this one function, which marks the execution context
// as failed and does nothing else. Getters leave their out-parameter as the caller passed it, and
// setters neither read nor keep their value. A caller therefore has to look at ctx.status after
// the call, since nothing is returned and an untouched r_value looks like an answer.
void QKGlobalPropertyNotBuilt(QKExecutionContext &ctx) {
    // Only the status changes: no legacyThrow is made, so no error number comes from here. The
    // assignment can be repeated without harm when several properties are asked for in a row.
    ctx.status = kQKExecutionStatusError;
}

// With r_value at 7 before the call, it is still 7 afterwards and only the status tells of the
// failure; an uninitialised variable stays uninitialised.
void QKPrintingGetPrinterFeatures(QKExecutionContext &ctx, uint32_t &r_value) { QKGlobalPropertyNotBuilt(ctx); }
// The untyped pointer is never dereferenced, so the storage behind it keeps its contents and even
// a null pointer is harmless here.
void QKPrintingGetPrinterOutput(QKExecutionContext &ctx, void *r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrinterOutput(QKExecutionContext &ctx, void *value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintPaperOrientation(QKExecutionContext &ctx, int32_t &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintPaperOrientation(QKExecutionContext &ctx, int32_t value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintRanges(QKExecutionContext &ctx, void *r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintRanges(QKExecutionContext &ctx, void *value) { QKGlobalPropertyNotBuilt(ctx); }
// Here r_value is a pointer to the caller's own integers rather than a reference; none of them is
// written.
void QKPrintingGetPrintPaperSize(QKExecutionContext &ctx, int32_t *r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintPaperSize(QKExecutionContext &ctx, int32_t *value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintPaperScale(QKExecutionContext &ctx, double &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintPaperScale(QKExecutionContext &ctx, double value) { QKGlobalPropertyNotBuilt(ctx); }
// No field of the rectangle is set, so the caller cannot take it for an empty one unless it
// cleared it beforehand.
void QKPrintingGetPrintPaperRectangle(QKExecutionContext &ctx, QKRectangle &r_value) { QKGlobalPropertyNotBuilt(ctx); }
// The reference is not set to null on failure, unlike the results of the filter operations. A
// caller that releases the string afterwards must have started it at null.
void QKPrintingGetPrintTitle(QKExecutionContext &ctx, QKStringRef &r_value) { QKGlobalPropertyNotBuilt(ctx); }
// The string is neither retained nor released here, so the caller's reference to it is unchanged
// by the call.
void QKPrintingSetPrintTitle(QKExecutionContext &ctx, QKStringRef value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintCopies(QKExecutionContext &ctx, int32_t &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintCopies(QKExecutionContext &ctx, int32_t value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintCollate(QKExecutionContext &ctx, bool &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintCollate(QKExecutionContext &ctx, bool value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintColors(QKExecutionContext &ctx, bool &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintColors(QKExecutionContext &ctx, bool value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintDuplex(QKExecutionContext &ctx, int32_t &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintDuplex(QKExecutionContext &ctx, int32_t value) { QKGlobalPropertyNotBuilt(ctx); }
// A reference to a pointer: the pointer itself is left alone, so it must hold a known value before
// the call if it is tested or freed later.
void QKPrintingGetPrintPageNumber(QKExecutionContext &ctx, int32_t *&r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintRectangle(QKExecutionContext &ctx, QKRectangle &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrinterSettings(QKExecutionContext &ctx, QKDataRef &r_value) { QKGlobalPropertyNotBuilt(ctx); }
// Settings passed in are dropped, not stored, so a later QKPrintingGetPrinterSettings cannot give
// them back.
void QKPrintingSetPrinterSettings(QKExecutionContext &ctx, QKDataRef value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrinterName(QKExecutionContext &ctx, QKStringRef &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrinterName(QKExecutionContext &ctx, QKStringRef value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintFontTable(QKExecutionContext &ctx, QKStringRef &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintFontTable(QKExecutionContext &ctx, QKStringRef value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintGutters(QKExecutionContext &ctx, int32_t *r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintGutters(QKExecutionContext &ctx, int32_t *value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintMargins(QKExecutionContext &ctx, int32_t *r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintMargins(QKExecutionContext &ctx, int32_t *value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintRowsFirst(QKExecutionContext &ctx, bool &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintRowsFirst(QKExecutionContext &ctx, bool value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintScale(QKExecutionContext &ctx, double &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintScale(QKExecutionContext &ctx, double value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintCommand(QKExecutionContext &ctx, QKStringRef &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintCommand(QKExecutionContext &ctx, QKStringRef value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintRotated(QKExecutionContext &ctx, bool &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintRotated(QKExecutionContext &ctx, bool value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingGetPrintCardBorders(QKExecutionContext &ctx, bool &r_value) { QKGlobalPropertyNotBuilt(ctx); }
void QKPrintingSetPrintCardBorders(QKExecutionContext &ctx, bool value) { QKGlobalPropertyNotBuilt(ctx); }
// Fails like the others instead of answering with an empty list, which keeps "no printers"
// distinct from "cannot be asked".
void QKPrintingGetAvailablePrinters(QKExecutionContext &ctx, QKStringRef &r_value) { QKGlobalPropertyNotBuilt(ctx); }
