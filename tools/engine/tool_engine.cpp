#include "tools/engine/tool_engine.h"

#include "engine/engine.h"
#include "foundation/foundation.h"
#include "objects/message_path.h"
#include "objects/theme.h"
#include "platform/services/engine_record.h"
#include "runtime/globals.h"

#ifdef _WIN32
#include "graphics/graphics_context.h"
#include "platform/windows/display/windows_printer.h"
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
    if (!QKEngineInitializeGlobals())
        return false;
    QKToolEngineUseStack();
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
    if (!QKEngineCreateLocales())
        return false;
#ifdef _WIN32
    // The native theme, which the engine's open loads with or without a user interface: it
    // sets the look ("Appearance Manager" where visual styles are on), and its elements draw
    // through the graphics contexts.
    QKThemeSetFactory(QKWindowsThemeCreate);
    QKGraphicsContextSetThemeProvider(QKWindowsThemeDrawWidget);
    // Text printed to "pdf" goes as glyph runs, in fonts the layout makes for the job.
    QKWindowsInstallPrinterTextLayout();
#endif
    // Without a command line or an environment, and without the mode's start-up: the tool
    // adds its own stacks afterwards.
    return QKEngineOpenSteps(0, nullptr, nullptr);
}

void QKToolEngineTearDown() {
    QKEngineClose();
    QKplatformengine.std_output = nullptr;
    QKplatformengine.std_error = nullptr;
}
