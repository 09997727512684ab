// The single-instance step (see platform/windows/instance_files.h for the files and the
// hand-over message): the sending side over the display's hidden window and the process's
// command line, and the receiving side, which the window procedure runs for WM_COPYDATA.
#include "platform/windows/display/relaunch.h"

#include <string>

#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/object.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/window_routes.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/instance_files.h"
#include "script/parameter.h"

bool QKRelaunchHandOver(QKStringRef main_stack_name) {
    QKWindowsDisplay *display = QKWindowsGetDisplay();
    uint32_t window = display != nullptr ? uint32_t(uintptr_t(display->getHiddenWindow())) : 0;
    char16_t *line = nullptr;
    uint32_t length = 0;
    if (QKcommandtail != nullptr && !QKStringConvertToChars(QKcommandtail, line, length))
        return false;
    bool taken = QKInstanceRelaunch(main_stack_name, window, line, length);
    QKMemoryDeallocate(line);
    return taken;
}

namespace {

bool IsSpace(char16_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

// Whether the hand-over's data is what a second instance sends: its kind, a whole number of
// UTF-16 units, a pointer for them, no longer than a command line can be.
bool IsHandOver(const COPYDATASTRUCT *data) {
    return data != nullptr && data->dwData == kQKInstanceCopyDataKind && (data->cbData & 1) == 0 &&
           (data->cbData == 0 || data->lpData != nullptr) && data->cbData <= 2 * kQKInstanceMaxCommandUnits;
}

bool ResultIsBackground() {
    QKValueRef result = QKPlatformResultGet();
    if (result == nullptr)
        return false;
    QKStringRef text = nullptr;
    if (QKValueGetTypeCode(result) == kQKValueTypeCodeString)
        text = static_cast<QKStringRef>(result);
    else if (QKValueGetTypeCode(result) == kQKValueTypeCodeName)
        text = QKNameGetString(static_cast<QKNameRef>(result));
    return text != nullptr && QKStringIsEqualToCString(text, "background", kQKStringOptionCaseless);
}

} // namespace

LRESULT QKWindowsReceiveHandOver(const COPYDATASTRUCT *data) {
    QKWindowsRoutes &routes = QKWindowsGetRoutes();
    QKObject *target = routes.firstMainStack();
    if (!IsHandOver(data) || target == nullptr || QKN_relaunch == nullptr)
        return 0;
    QKPlatformResultClear();
    QKParameter *parameters = nullptr;
    if (!QKWindowsSplitCommandLine(static_cast<const char16_t *>(data->lpData), data->cbData / 2, parameters))
        return 0;
    uint32_t status = target->message(QKN_relaunch, parameters, false, true, false);
    LRESULT answer = 0;
    if (status == kQKExecutionStatusNormal) {
        if (ResultIsBackground()) {
            answer = 1;
        } else {
            HWND window = routes.getDefaultStackWindow();
            answer = window != nullptr ? LRESULT(window) : 1;
        }
    }
    QKParameter::deleteList(parameters);
    QKPlatformResultClear();
    return answer;
}

bool QKWindowsSplitCommandLine(const char16_t *units, uint32_t count, QKParameter *&r_parameters) {
    r_parameters = nullptr;
    QKParameter **tail = &r_parameters;
    for (uint32_t i = 0; i < count;) {
        if (IsSpace(units[i])) {
            i++;
            continue;
        }
        uint32_t start, end;
        if (units[i] == '"') {
            start = ++i;
            while (i < count && units[i] != '"')
                i++;
            end = i;
            if (i < count)
                i++; // the closing quote
            if (end == start)
                continue; // an empty pair gives no argument
        } else {
            start = i;
            while (i < count && !IsSpace(units[i]))
                i++;
            end = i;
        }
        // Backslashes become slashes, as in the engine's own arguments.
        std::u16string argument(units + start, end - start);
        for (char16_t &unit : argument)
            if (unit == '\\')
                unit = '/';
        QKStringRef text = nullptr;
        if (!QKStringCreateWithChars(argument.data(), uint32_t(argument.size()), text) ||
            !QKParameter::createWithValueAndRelease(text, *tail)) {
            QKParameter::deleteList(r_parameters);
            r_parameters = nullptr;
            return false;
        }
        tail = &(*tail)->next;
    }
    return true;
}
