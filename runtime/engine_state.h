// The kernel's globals that the platform layer reads: they live in the engine record
// (platform/services/engine_record.h), below both, and the kernel names them as its own
// globals through the references here. The kernel owns the values: initialise resets them,
// the command line and scripts set them, close releases the strings. The record's result
// and error operations reach "QKresult" and the execution-error list through the script
// core (script/error_list.h).
#pragma once

#include "platform/services/engine_record.h"

inline bool &QKmemoryexhausted = QKplatformengine.low_memory; // reads refuse while set
inline bool &QKmemorymapfiles = QKplatformengine.memory_mapping; // "-m" clears it
inline bool &QKnoui = QKplatformengine.no_user_interface;       // "-u"
inline int *&QKerrnocell = QKplatformengine.errno_cell;
inline QKStringRef &QKenginepath = QKplatformengine.executable_path;
inline QKStringRef &QKshellcommand = QKplatformengine.shell_command;
inline bool &QKhideconsolewindows = QKplatformengine.hide_console_windows;
inline QKStringRef &QKserialcontrolstring = QKplatformengine.serial_control_string;
inline QKStringRef &QKhttpproxy = QKplatformengine.http_proxy;

// The record's part of the global defaults: the flags and the cell as at start (secure mode
// allowing every category), the string settings empty (one reference to the empty string
// each).
void QKEngineStateReset();
// Releases the record's strings (settings and paths) and empties the record's result and
// error slots; the flags keep their values. Engine close calls it last.
void QKEngineStateFinalize();

// Writes text to the standard error stream (the services' stream once they exist).
void QKEngineWriteStandardError(const char *text, uint32_t length);
