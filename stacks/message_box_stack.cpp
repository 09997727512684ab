/*
 * Shows a value to the user by finding the message box stack, bringing its window up and then
 * filling its field. Opening the window and setting the text go through a replaceable host table,
 * while finding and raising do not. The stack found is kept in a handle between calls, so the
 * search by name runs again only when that handle no longer leads to a stack.
 */
#include "stacks/message_box_stack.h"

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "objects/object_handle.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/field.h"

static bool OpenInMode(QKStack *stack, uint32_t mode) {
    return stack->openInMode(stack->getRect(), int32_t(mode), nullptr, 0);
}
// The first field of the card takes the text as its text on that card.
static bool SetFirstFieldText(QKCard *card, QKStringRef text) {
    QKControl *control = card->getNumberedControl(1, kQKObjectTypeField, kQKScopeNone);
    if (control == nullptr || control->getType() != kQKObjectTypeField)
        return false;
    return static_cast<QKField *>(control)->setText(card->getId(), text, false);
}
static const QKMessageBoxHost kQKMessageBoxDefaultHost = {.openInMode = OpenInMode,
                                                          .setFirstFieldText = SetFirstFieldText};
static const QKMessageBoxHost *s_host = &kQKMessageBoxDefaultHost;

void QKMessageBoxSetHost(const QKMessageBoxHost *host) {
    s_host = host != nullptr ? host : &kQKMessageBoxDefaultHost;
}

// Styles 0 and 1 both give mode 3; style 2 gives 4.
uint32_t QKMessageBoxMode(QKStack *stack) {
    uint32_t style = stack->getStyle();
    return style != 0 ? style + 2 : 3;
}

// Weak, so that a deleted message box is looked up again.
static QKObjectHandle *s_remembered;

static QKStack *FindMessageBox() {
    if (s_remembered != nullptr && s_remembered->exists())
        return static_cast<QKStack *>(s_remembered->getObject());
    // The remembered stack is gone: its handle is released before the new search, which may find
    // nothing.
    if (s_remembered != nullptr) {
        s_remembered->release();
        s_remembered = nullptr;
    }
    QKStringRef name = nullptr;
    if (QKdispatcher == nullptr || !QKStringCreateWithCString("Message Box", name))
        return nullptr;
    QKStack *stack = QKdispatcher->findStackByName(name);
    QKValueRelease(name);
    // Only a hit is remembered, so after a miss the next call searches again.
    if (stack != nullptr)
        s_remembered = stack->getHandle();
    return stack;
}

void QKMessageBoxShowInStack(QKExecutionContext &context, QKValueRef value) {
    QKStack *stack = FindMessageBox();
    if (stack == nullptr)
        return;
    uint32_t mode = QKMessageBoxMode(stack);
    // A different mode means the stack has to be opened in the right one; if that fails, the text
    // is not set.
    if (stack->getMode() != mode) {
        if (!s_host->openInMode(stack, mode))
            return;
    } else if (QKdisplay != nullptr && stack->getWindow() != nullptr) {
        QKdisplay->raiseWindow(stack->getWindow());
    }
    QKCard *card = stack->getCurrentCard();
    QKStringRef text = nullptr;
    // A value that does not convert leaves the field as it was, though the window has already come
    // up.
    if (card != nullptr && context.convertToString(value, text))
        s_host->setFirstFieldText(card, text);
    QKValueRelease(text);
}
