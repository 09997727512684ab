// The display of the message-box variable ("msg"): every change of it is shown.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

// Shows the value's text as the message box's text. Without a user interface: the native
// text on the engine's standard output, followed by a line feed unless it already ends
// with one. With one: the window form below.
void QKMessageBoxShow(QKExecutionContext &context, QKValueRef value);

// The form with a user interface, which needs stacks, windows and fields: the stacks
// install it (stacks/message_box_stack.h); without it nothing is shown.
void QKMessageBoxSetWindowForm(void (*show)(QKExecutionContext &context, QKValueRef value));
