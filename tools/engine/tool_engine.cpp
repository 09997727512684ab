#include "tools/engine/tool_engine.h"

#include "foundation/foundation.h"
#include "kernel/dispatcher.h"
#include "kernel/display.h"
#include "kernel/engine_state.h"
#include "kernel/globals.h"
#include "kernel/predefined_names.h"
#include "script/error_list.h"
#include "script/variable.h"

#include <string>

bool QKToolEngineSetUp(const char *program, QKFileHandle *out, QKFileHandle *err) {
    if (!QKEngineResetGlobals())
        return false;
    QKNamesInitialize();
    QKnoui = true;
    QKplatformengine.std_output = out;
    QKplatformengine.std_error = err;
    std::string path = program;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    QKStringRef engine_path = nullptr;
    if (!QKStringCreateWithCString(path.c_str(), engine_path))
        return false;
    QKPlatformEngineSetString(QKenginepath, engine_path);
    QKValueRelease(engine_path);

    if (!QKScriptErrorListsCreate() || !QKVariable::createWithCString("QKresult", QKresult) ||
        !QKVariable::createWithCString("QKurlresult", QKurlresult) ||
        !QKVariable::createWithCString("QKdialogdata", QKdialogdata))
        return false;
    QKEngineStateUseResultVariable();
    QKVariable *msg = nullptr, *each = nullptr;
    if (!QKVariable::ensureGlobalWithCString("msg", msg) || !QKVariable::ensureGlobalWithCString("each", each))
        return false;
    msg->setFlags(kQKVariableFlagMessageBox);
    QKdispatcher = new QKDispatcher;
    QKdisplay = new QKDisplay;
    return QKdispatcher != nullptr && QKdisplay != nullptr;
}

void QKToolEngineTearDown() {
    delete QKdispatcher;
    QKdispatcher = nullptr;
    delete QKdisplay;
    QKdisplay = nullptr;
    QKEngineStateUseResultSlot();
    QKVariable::destroy(QKresult);
    QKVariable::destroy(QKurlresult);
    QKVariable::destroy(QKdialogdata);
    QKresult = QKurlresult = QKdialogdata = nullptr;
    QKVariableDestroyGlobals();
    QKScriptErrorListsDestroy();
    QKplatformengine.std_output = nullptr;
    QKplatformengine.std_error = nullptr;
    QKEngineStateFinalize();
    QKNamesFinalize();
}
