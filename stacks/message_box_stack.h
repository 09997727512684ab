// The message box with a user interface: the stack named "Message Box" (found once and
// remembered) is opened in its mode, or brought forward when it is open in that mode
// already, and the first field of its current card takes the text; while no such stack
// exists nothing happens. The stacks install it as the script core's window form
// (script/message_box.h).
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKCard;
class QKExecutionContext;
class QKStack;

void QKMessageBoxShowInStack(QKExecutionContext &context, QKValueRef value);

// The mode of the message box: its style code plus 2, 3 for a top-level stack.
uint32_t QKMessageBoxMode(QKStack *stack);

// What the form with a user interface needs of stack windows and fields. Each answers
// success.
struct QKMessageBoxHost {
    bool (*openInMode)(QKStack *stack, uint32_t mode);
    bool (*setFirstFieldText)(QKCard *card, QKStringRef text);
};
// Null puts the default back.
//
// The default opens the stack in the mode (QKStack::openInMode over its own rectangle) and
// sets the text of the card's first field on that card (false without a field).
void QKMessageBoxSetHost(const QKMessageBoxHost *host);
