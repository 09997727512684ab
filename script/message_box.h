// The display of the message-box variable ("msg"): every change of it is shown.
#pragma once

#include "foundation/foundation.h"

class QKExecutionContext;

// Shows the value's text as the message box's text.
//
// Minimal form: the form with a user interface (the "Message Box" stack, its mode and its
// first field) comes with the debugger hooks (issue 'Control structures, ...'); until then
// the form without one is used: the value's native text on the engine's standard output,
// followed by a line feed unless it already ends with one.
void QKMessageBoxShow(QKExecutionContext &context, QKValueRef value);
