#include "exec/printing.h"

// Minimal form (printing): the Printing module (issue 'Printing ...') is not built; no
// print job can be open, so there is nothing to cancel.
void QKPrintingExecCancelPrinting(QKExecutionContext &) {}
