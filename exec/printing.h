// The "Printing" exec module, as far as the commands built so far call it.
#pragma once

class QKExecutionContext;

// Cancels the print job in progress.
void QKPrintingExecCancelPrinting(QKExecutionContext &ctx);
