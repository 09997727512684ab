// The engine's state that the platform layer reads and writes: run-state flags, the
// standard streams, the system settings, the engine's path and secure mode's mask.
// The record is the seam between the kernel, which owns these values (runtime/engine_state.h:
// it resets and releases them, and the command line and scripts set them), and the platform
// layer, which reads them and fills in what it learns from the system (streams, version,
// infinity, the alarm, the settings' system defaults). It lives here, below both, so that
// the platform layer never reaches up into the kernel.
//
// The record holds the few of the engine's globals that the system layer needs, with their
// start values; the engine owns those fields and reads them through this record.
#pragma once

#include "foundation/foundation.h"

class QKFileHandle;

struct QKPlatformEngineState {
    // Run state.
    bool low_memory;                 // raised when a script value can't be allocated; reads refuse
    bool memory_mapping;             // on by default; "-m"/"-mmap" turn it off
    bool no_user_interface;          // "-u"/"-ui"
    volatile uint8_t alarm;          // raised by the alarm timer from its own thread
    int *errno_cell;                 // the run time's error-number cell; null: this thread's errno
    double infinity;                 // positive infinity once the services are created
    uint16_t system_version;         // major version << 8 | minor version

    // Standard streams, made by the services' initialise.
    QKFileHandle *std_input;
    QKFileHandle *std_output;
    QKFileHandle *std_error;

    // System settings ("shellcommand", "hideconsolewindows", "serialcontrolstring", the
    // HTTP proxy of the network module, the default font).
    QKStringRef shell_command;
    bool hide_console_windows;
    QKStringRef serial_control_string; // null: "baud=9600 parity=N data=8 stop=1"
    QKStringRef http_proxy;
    QKStringRef default_font_name;
    uint16_t default_text_size;

    // The executable's path in engine form (set by engine initialise), and the reader of the
    // default stack's file path, or of its owning stack's when it has none (the stacks
    // install it; borrowed, null without a default stack).
    QKStringRef executable_path;
    QKStringRef (*default_stack_file)();
    // The id (on Windows the handle) of the default stack's window while the stack is open
    // and not iconic, else 0; the owner of the prompts the layer shows (the stacks install
    // it).
    uintptr_t (*default_stack_window)();

    // The display's wait without dispatching, as the shell command uses it: waits up to the
    // time (running the safe notifications) and answers true when the user aborted. The
    // platform layer installs its own when the services are made (a provider of its own).
    bool (*wait_without_dispatching)(double seconds);
};

extern QKPlatformEngineState QKplatformengine;

// Replaces a held string: retains the new one (may be null), releases the old one.
void QKPlatformEngineSetString(QKStringRef &x_slot, QKStringRef value);

// The error-number cell that the services read and write.
int *QKPlatformErrnoCell();

// Secure mode's forbidden-categories mask: bit n set when category n is forbidden
// (exec/secure_mode.h names the ten categories and is the way scripts and the engine reach
// it). It lives here so that the platform layer's own disk check reads the same word. While
// the engine runs the mask only gains bits; it may be read from any thread.
uint32_t QKPlatformGetForbiddenCategories();
// Adds the bits; none is ever taken away.
void QKPlatformForbidCategories(uint32_t bits);
// Every category allowed: the state a run starts in (engine start-up and the tests only).
void QKPlatformResetForbiddenCategories();
// False when the disk category (bit 0) is forbidden.
bool QKPlatformCanAccessDisk();

// The execution error list and "the result" as the platform layer reaches them: it sits
// below the script core, so the engine installs the script core's records here (the
// execution error list and the "QKresult" variable) once it has made them, and takes them
// away at close.
//
// Without them (the platform layer on its own, in its tests, and before engine open) the
// record keeps the last error added and a result slot.
struct QKPlatformScriptHooks {
    void (*result_set)(QKValueRef value); // retains; null empties the result
    QKValueRef (*result_get)();           // borrowed; null when it holds no value
    void (*add_execution_error)(uint32_t code, QKStringRef hint);
};
// Null takes the hooks away.
void QKPlatformSetScriptHooks(const QKPlatformScriptHooks *hooks);

// Appends {code, hint}; the platform has no running handler, so its errors carry line 0 and
// column 0.
void QKPlatformAddExecutionError(uint32_t code, QKStringRef hint);
// The last error added (code 0 when none; the hint is borrowed), and forgetting it.
uint32_t QKPlatformLastExecutionError(QKStringRef *r_hint);
void QKPlatformClearExecutionErrors();

void QKPlatformResultClear();
bool QKPlatformResultSetCString(const char *text);
void QKPlatformResultSetValue(QKValueRef value);
// Takes over the caller's reference.
void QKPlatformResultSetValueAndRelease(QKValueRef value);
// Borrowed; null when the result holds no value.
QKValueRef QKPlatformResultGet();
bool QKPlatformResultHoldsNoValue();
// True when the result is a string equal to the text (exactly).
bool QKPlatformResultIsCString(const char *text);
