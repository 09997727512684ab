// The "Printing" exec module: the print commands, opening, closing, cancelling and resetting
// printing, and the global printing properties, all over the current printer. That is the
// system printer the display made at start, or a custom printer while printing goes to a
// destination; close, cancel and reset destroy the custom one and give the system printer
// back. The answer printer and answer page setup forms are the Dialog module's file
// (exec/dialog.cpp), which runs its dialog stacks.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_type_info.h"
#include "util/geometry.h"
#include "util/random_sort.h"

#include <cstdint>

class QKCard;
class QKExecutionContext;
class QKPrinter;
class QKStack;

// ---------------------------------------------------------------------------------------
// Typed values.

// "Printer.PrintDeviceOutput": a kQKPrinterOutput kind and, for kind 2, the path.
struct QKPrintDeviceOutput {
    int32_t kind;
    QKStringRef path;
};

// "Printing.PrinterPageRange": count 0 all pages, -1 the current page, -2 the selection,
// n > 0 that many sorted, disjoint, non-adjacent ranges.
struct QKPrinterPageRange {
    int32_t count;
    QKRange *ranges;
};

// "preview", "device" (caseless) or "file:PATH"; anything else is error 438 with the text
// as its hint.
bool QKPrintDeviceOutputParse(QKExecutionContext &ctx, QKStringRef text, QKPrintDeviceOutput &r_output);
// False for a kind with no text (the output record then fails).
bool QKPrintDeviceOutputFormat(QKExecutionContext &ctx, const QKPrintDeviceOutput &output, QKStringRef &r_text);
void QKPrintDeviceOutputFree(QKExecutionContext &ctx, QKPrintDeviceOutput &x_output);

// "all" or empty, "current", "selection" (caseless), else items "n" or "n-m" joined by
// commas, merged into one sorted list; a bound that is no integer from 0 to 2^31 - 1 or any
// other character after an item is error 438.
bool QKPrinterPageRangeParse(QKExecutionContext &ctx, QKStringRef text, QKPrinterPageRange &r_range);
bool QKPrinterPageRangeFormat(QKExecutionContext &ctx, const QKPrinterPageRange &range, QKStringRef &r_text);
void QKPrinterPageRangeFree(QKExecutionContext &ctx, QKPrinterPageRange &x_range);

extern const QKExecCustomTypeInfo kQKPrinterPrintDeviceOutputTypeInfo; // "Printer.PrintDeviceOutput"
extern const QKExecCustomTypeInfo kQKPrintingPrinterPageRangeTypeInfo; // "Printing.PrinterPageRange"

// ---------------------------------------------------------------------------------------
// The current and the system printer.

// The system printer, when a custom printer is current; null while the system printer is.
QKPrinter *QKPrintingGetSystemPrinter();
// Destroys a current custom printer (its job abandoned) and makes the system printer
// current again; nothing when the system printer is current. The engine's close calls it
// before it destroys the printer.
void QKPrintingRestoreSystemPrinter();

// ---------------------------------------------------------------------------------------
// Print commands. A null stack is the default stack, a null card its current card; points
// are card coordinates.

void QKPrintingExecPrintAllCards(QKExecutionContext &ctx, QKStack *stack, bool marked_only);
void QKPrintingExecPrintRectOfAllCards(QKExecutionContext &ctx, QKStack *stack, bool marked_only, QKPoint from,
                                       QKPoint to);
void QKPrintingExecPrintCard(QKExecutionContext &ctx, QKCard *card);
void QKPrintingExecPrintRectOfCard(QKExecutionContext &ctx, QKCard *card, QKPoint from, QKPoint to);
void QKPrintingExecPrintSomeCards(QKExecutionContext &ctx, int32_t count);
void QKPrintingExecPrintRectOfSomeCards(QKExecutionContext &ctx, int32_t count, QKPoint from, QKPoint to);
void QKPrintingExecPrintCardIntoRect(QKExecutionContext &ctx, QKCard *card, QKRectangle destination);
void QKPrintingExecPrintRectOfCardIntoRect(QKExecutionContext &ctx, QKCard *card, QKPoint from, QKPoint to,
                                           QKRectangle destination);
void QKPrintingExecPrintBreak(QKExecutionContext &ctx);
void QKPrintingExecPrintAnchor(QKExecutionContext &ctx, QKStringRef name, QKPoint location);
// Type 0 unspecified, 1 anchor, 2 url.
void QKPrintingExecPrintLink(QKExecutionContext &ctx, int32_t type, QKStringRef target, QKRectangle area);
void QKPrintingExecPrintNativeBookmark(QKExecutionContext &ctx, QKStringRef title, QKPoint location, uint32_t level,
                                       bool closed);
// The title's bytes are UTF-16 in host order.
void QKPrintingExecPrintUnicodeBookmark(QKExecutionContext &ctx, QKDataRef title, QKPoint location, uint32_t level,
                                        bool closed);

// ---------------------------------------------------------------------------------------
// Printing control.

void QKPrintingExecOpenPrinting(QKExecutionContext &ctx);
void QKPrintingExecOpenPrintingWithDialog(QKExecutionContext &ctx, bool sheet);
// Options: an array of texts by key, or null.
void QKPrintingExecOpenPrintingToDestination(QKExecutionContext &ctx, QKStringRef destination, QKStringRef path,
                                             QKArrayRef options);
void QKPrintingExecClosePrinting(QKExecutionContext &ctx);
void QKPrintingExecCancelPrinting(QKExecutionContext &ctx);
void QKPrintingExecResetPrinting(QKExecutionContext &ctx);

// ---------------------------------------------------------------------------------------
// Global properties (the rows of vocabulary/global_property_table.cpp).

void QKPrintingGetAvailablePrinters(QKExecutionContext &ctx, QKStringRef &r_value);
void QKPrintingGetPrinterFeatures(QKExecutionContext &ctx, uint32_t &r_value);
void QKPrintingGetPrinterOutput(QKExecutionContext &ctx, void *r_value);
void QKPrintingSetPrinterOutput(QKExecutionContext &ctx, void *value);
void QKPrintingGetPrinterName(QKExecutionContext &ctx, QKStringRef &r_value);
void QKPrintingSetPrinterName(QKExecutionContext &ctx, QKStringRef value);
void QKPrintingGetPrinterSettings(QKExecutionContext &ctx, QKDataRef &r_value);
void QKPrintingSetPrinterSettings(QKExecutionContext &ctx, QKDataRef value);
void QKPrintingGetPrintRectangle(QKExecutionContext &ctx, QKRectangle &r_value);
void QKPrintingGetPrintPaperRectangle(QKExecutionContext &ctx, QKRectangle &r_value);
void QKPrintingGetPrintPaperSize(QKExecutionContext &ctx, int32_t *r_value);
void QKPrintingSetPrintPaperSize(QKExecutionContext &ctx, int32_t *value);
void QKPrintingGetPrintPaperOrientation(QKExecutionContext &ctx, int32_t &r_value);
void QKPrintingSetPrintPaperOrientation(QKExecutionContext &ctx, int32_t value);
void QKPrintingGetPrintRotated(QKExecutionContext &ctx, bool &r_value);
void QKPrintingSetPrintRotated(QKExecutionContext &ctx, bool value);
void QKPrintingGetPrintPaperScale(QKExecutionContext &ctx, double &r_value);
void QKPrintingSetPrintPaperScale(QKExecutionContext &ctx, double value);
void QKPrintingGetPrintTitle(QKExecutionContext &ctx, QKStringRef &r_value);
void QKPrintingSetPrintTitle(QKExecutionContext &ctx, QKStringRef value);
void QKPrintingGetPrintCopies(QKExecutionContext &ctx, int32_t &r_value);
void QKPrintingSetPrintCopies(QKExecutionContext &ctx, int32_t value);
void QKPrintingGetPrintCollate(QKExecutionContext &ctx, bool &r_value);
void QKPrintingSetPrintCollate(QKExecutionContext &ctx, bool value);
void QKPrintingGetPrintColors(QKExecutionContext &ctx, bool &r_value);
void QKPrintingSetPrintColors(QKExecutionContext &ctx, bool value);
void QKPrintingGetPrintDuplex(QKExecutionContext &ctx, int32_t &r_value);
void QKPrintingSetPrintDuplex(QKExecutionContext &ctx, int32_t value);
void QKPrintingGetPrintRanges(QKExecutionContext &ctx, void *r_value);
void QKPrintingSetPrintRanges(QKExecutionContext &ctx, void *value);
// Null (empty) when no job prints.
void QKPrintingGetPrintPageNumber(QKExecutionContext &ctx, int32_t *&r_value);
void QKPrintingGetPrintCardBorders(QKExecutionContext &ctx, bool &r_value);
void QKPrintingSetPrintCardBorders(QKExecutionContext &ctx, bool value);
void QKPrintingGetPrintGutters(QKExecutionContext &ctx, int32_t *r_value);
void QKPrintingSetPrintGutters(QKExecutionContext &ctx, int32_t *value);
void QKPrintingGetPrintMargins(QKExecutionContext &ctx, int32_t *r_value);
void QKPrintingSetPrintMargins(QKExecutionContext &ctx, int32_t *value);
void QKPrintingGetPrintRowsFirst(QKExecutionContext &ctx, bool &r_value);
void QKPrintingSetPrintRowsFirst(QKExecutionContext &ctx, bool value);
void QKPrintingGetPrintScale(QKExecutionContext &ctx, double &r_value);
void QKPrintingSetPrintScale(QKExecutionContext &ctx, double value);
void QKPrintingGetPrintCommand(QKExecutionContext &ctx, QKStringRef &r_value);
void QKPrintingSetPrintCommand(QKExecutionContext &ctx, QKStringRef value);
void QKPrintingGetPrintFontTable(QKExecutionContext &ctx, QKStringRef &r_value);
void QKPrintingSetPrintFontTable(QKExecutionContext &ctx, QKStringRef value);
