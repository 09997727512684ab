#include "tools/engine/tool_engine.h"

#include "exec/interface_object_commands.h"
#include "formats/stream_primitives.h"
#include "foundation/foundation.h"
#include "objects/deletion_pool.h"
#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/message_path.h"
#include "objects/object_list.h"
#include "objects/theme.h"
#include "objects/undo_list.h"
#include "script/error_list.h"
#include "script/variable.h"

#ifdef _WIN32
#include "graphics/graphics_context.h"
#include "platform/windows/display/windows_theme.h"
#endif

#include <pthread.h>

#include <string>

// The base of the running tool thread's stack; null outside QKToolEngineRun.
static void *s_stack_base = nullptr;

// The stack's base and size as the main loop sets them for its fiber: handlers may use the
// stack less the last 64 KiB.
static void QKToolEngineUseStack() {
    if (s_stack_base == nullptr)
        return;
    QKstacktop = s_stack_base;
    QKeffectivestacklimit = kQKDefaultStackLimit;
    uint32_t cap = QKeffectivestacklimit - kQKStackFloor;
    if (QKrecursionlimit > cap)
        QKrecursionlimit = cap;
}

namespace {
struct ToolThread {
    int (*body)(void *);
    void *argument;
    int answer;
};
} // namespace

static void *QKToolThreadMain(void *record) {
    ToolThread *thread = static_cast<ToolThread *>(record);
    s_stack_base = __builtin_frame_address(0);
    QKToolEngineUseStack();
    thread->answer = thread->body(thread->argument);
    QKstacktop = nullptr;
    s_stack_base = nullptr;
    return nullptr;
}

int QKToolEngineRun(int (*body)(void *), void *argument) {
    ToolThread record = {body, argument, -1};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return -1;
    pthread_t thread;
    bool made = pthread_attr_setstacksize(&attributes, size_t(kQKDefaultStackLimit) * kQKStackDepthScale) == 0 &&
                pthread_create(&thread, &attributes, QKToolThreadMain, &record) == 0;
    pthread_attr_destroy(&attributes);
    if (!made || pthread_join(thread, nullptr) != 0)
        return -1;
    return record.answer;
}

bool QKToolEngineSetUp(const char *program, QKFileHandle *out, QKFileHandle *err) {
    if (!QKEngineResetGlobals())
        return false;
    QKToolEngineUseStack();
    // Stack files and object records are big-endian, as the engine's initialise sets them:
    // without it a stack that a script saves is written in host order and reads back as
    // corrupted.
    QKStreamSwapBytes = true;
    QKStreamTranslateChars = false;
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
    // Objects that scripts delete wait in the root pool; scripts make objects from the
    // templates.
    if (!QKDeletionPoolCreateRoot() || !QKInterfaceTemplatesCreate())
        return false;
    QKdispatcher = new QKDispatcher;
    QKdisplay = new QKDisplay;
    // The open-stack, recent-card and pushed-card lists and the undo list, as the engine's
    // open makes them.
    QKundolist = new QKUndoList;
    if (QKdispatcher == nullptr || QKdisplay == nullptr || !QKObjectListsCreate())
        return false;
#ifdef _WIN32
    // The native theme, as the engine's open loads it with or without a user interface: it
    // sets the look ("Appearance Manager" where visual styles are on), and its elements draw
    // through the graphics contexts.
    QKThemeSetFactory(QKWindowsThemeCreate);
    QKGraphicsContextSetThemeProvider(QKWindowsThemeDrawWidget);
#endif
    QKThemeOpen();
    return true;
}

void QKToolEngineTearDown() {
    QKThemeClose();
    delete QKundolist;
    QKundolist = nullptr;
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKInterfaceTemplatesDestroy();
    QKObjectListsDestroy();
    QKDeletionPoolDestroyRoot();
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
