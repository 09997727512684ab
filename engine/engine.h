// Engine initialise, open and close.
//
// Initialise runs once on the first engine fiber: it resets the globals, makes the
// predefined names and the system services, reads the command line and calls open, which
// makes the script globals, the environment, the object lists, the dispatcher and the
// display and hands over to the mode's start-up. Close runs on the main fiber after the
// main loop and answers the process exit code.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "runtime/engine_state.h" // QKEngineWriteStandardError

class QKDisplay;

// What the platform layer gives the kernel. The Windows entry point installs its table
// before initialise; a test installs its own.
struct QKEnginePlatform {
    // Makes, initialises and installs the system-services object (QKSystemSetServices).
    bool (*create_services)();
    // Ends the services object at close (after every file and process is closed).
    void (*finalize_services)();
    // The platform's display (not opened yet); null when it cannot be made.
    QKDisplay *(*create_display)();
    // Hands this process's command line to a running instance of the same project (true:
    // it took it, and this process ends); null where there is no such hand-over.
    bool (*relaunch_hand_over)(QKStringRef main_stack_name);
};
// The platform's hand-over, or false where it has none.
bool QKEngineRelaunchHandOver(QKStringRef main_stack_name);
void QKEngineSetPlatform(const QKEnginePlatform *platform);

bool QKEngineInitialize(int32_t argc, QKStringRef *argv, QKStringRef *envp);
bool QKEngineOpen(int32_t argc, QKStringRef *argv, QKStringRef *envp);
int32_t QKEngineClose();

// The pieces of initialise and open that need no platform table, for a tool that runs
// scripts as the engine does but outside a project (the runner): the globals reset, the file
// byte order, the predefined names and the font tables; the basic and the user's locale; and
// open's steps (the script globals, the environment, every template, the object and
// selection lists, the dispatcher, the display, the theme) without the mode's start-up.
// QKEngineClose undoes them.
bool QKEngineInitializeGlobals();
bool QKEngineCreateLocales();
bool QKEngineOpenSteps(int32_t argc, QKStringRef *argv, QKStringRef *envp);

// Makes the next "$n" global with the string and keeps the string in QKarguments.
bool QKEngineAddArgument(QKStringRef argument);
// The environment step of open: QKenvironment and the "$" globals.
bool QKEngineLoadEnvironment(QKStringRef *envp);
bool QKEngineSetEnvironmentVariable(QKStringRef name, QKArrayRef array, QKStringRef value, bool make_global);
