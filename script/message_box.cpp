#include "script/message_box.h"

#include <cstdio>

#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "script/script_state.h" // the abort flag
#include "script/execution_context.h"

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

static void ShowNothing(QKExecutionContext &, QKValueRef) {}
static void (*s_window_form)(QKExecutionContext &, QKValueRef) = ShowNothing;

void QKMessageBoxSetWindowForm(void (*show)(QKExecutionContext &context, QKValueRef value)) {
    s_window_form = show != nullptr ? show : ShowNothing;
}

void QKMessageBoxShow(QKExecutionContext &context, QKValueRef value) {
    if (QKnoui)
        ShowOnStandardOutput(context, value);
    else
        s_window_form(context, value);
}
