#include "script/message_box.h"

#include <cstdio>

#include "kernel/dispatcher.h"
#include "kernel/display.h"
#include "kernel/engine_state.h"
#include "kernel/globals.h"
#include "objects/object_handle.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "script/script_state.h" // the abort flag
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"

// The standard output of the engine, or of the process while the engine has none.
static void WriteOut(const char *bytes, uint32_t count) {
    QKFileHandle *out = QKplatformengine.std_output;
    if (out != nullptr) {
        out->write(bytes, count);
        out->flush();
    } else {
        fwrite(bytes, 1, count, stdout);
        fflush(stdout);
    }
}

static void ShowOnStandardOutput(QKExecutionContext &context, QKValueRef value) {
    QKStringRef text = nullptr;
    char *chars = nullptr;
    uint32_t count = 0;
    if (context.convertToString(value, text) && QKStringConvertToNative(text, chars, count)) {
        bool ends_line = count > 0 && chars[count - 1] == '\n';
        if (!ends_line)
            chars[count++] = '\n'; // the buffer holds one byte beyond the text
        WriteOut(chars, count);
    } else {
        // No memory for the text: the script stops rather than run on with its output lost.
        QKabortflag = true;
    }
    QKMemoryDeallocate(chars);
    QKValueRelease(text);
}

// ---------------------------------------------------------------------------------------
// With a user interface.

static bool RefuseOpen(QKStack *, uint32_t) {
    return false;
}
static bool RefuseText(QKCard *, QKStringRef) {
    return false;
}
static const QKMessageBoxHost kQKMessageBoxDefaultHost = {.openInMode = RefuseOpen, .setFirstFieldText = RefuseText};
static const QKMessageBoxHost *s_host = &kQKMessageBoxDefaultHost;

void QKMessageBoxSetHost(const QKMessageBoxHost *host) {
    s_host = host != nullptr ? host : &kQKMessageBoxDefaultHost;
}

uint32_t QKMessageBoxMode(QKStack *stack) {
    uint32_t style = stack->getStyle();
    return style != 0 ? style + 2 : 3;
}

// Weak, so that a deleted message box is looked up again.
static QKObjectHandle *s_remembered;

static QKStack *FindMessageBox() {
    if (s_remembered != nullptr && s_remembered->exists())
        return static_cast<QKStack *>(s_remembered->getObject());
    if (s_remembered != nullptr) {
        s_remembered->release();
        s_remembered = nullptr;
    }
    QKStringRef name = nullptr;
    if (QKdispatcher == nullptr || !QKStringCreateWithCString("Message Box", name))
        return nullptr;
    QKStack *stack = QKdispatcher->findStackByName(name);
    QKValueRelease(name);
    if (stack != nullptr)
        s_remembered = stack->getHandle();
    return stack;
}

static void ShowInMessageBox(QKExecutionContext &context, QKValueRef value) {
    QKStack *stack = FindMessageBox();
    if (stack == nullptr)
        return;
    uint32_t mode = QKMessageBoxMode(stack);
    if (stack->getMode() != mode) {
        if (!s_host->openInMode(stack, mode))
            return;
    } else if (QKdisplay != nullptr && stack->getWindow() != nullptr) {
        QKdisplay->raiseWindow(stack->getWindow());
    }
    QKCard *card = stack->getCurrentCard();
    QKStringRef text = nullptr;
    if (card != nullptr && context.convertToString(value, text))
        s_host->setFirstFieldText(card, text);
    QKValueRelease(text);
}

void QKMessageBoxShow(QKExecutionContext &context, QKValueRef value) {
    if (QKnoui)
        ShowOnStandardOutput(context, value);
    else
        ShowInMessageBox(context, value);
}
