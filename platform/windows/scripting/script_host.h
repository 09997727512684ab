// The Active Scripting host: the environment of a foreign language (JScript, VBScript, any
// installed engine found by its ProgID), the site object the engine calls back, and the
// host object, the named item "__STARFALLEN_HOST__" through which a script calls the
// functions the engine defines (their DISPID is their index in the host's table).
//
// Every COM object here starts at reference count 0; the creator adds the first reference.
// Main thread only, COM initialised (the engine's start-up does so).
#pragma once

#include "platform/services/script_environment.h"

#include <windows.h>
#include <oaidl.h>

// The named item's name, exactly (GetItemInfo compares it case-sensitively).
extern const wchar_t kQKWindowsScriptHostItem[];

// The host object with one reference.
IDispatch *QKWindowsScriptHostCreate();
// Appends {name, handler} to a host made above; false when memory runs out.
bool QKWindowsScriptHostDefine(IDispatch *host, const char *name, QKScriptFunctionHandler handler);

// The site (IActiveScriptSite and IActiveScriptSiteWindow as one object) with one
// reference; it holds a reference on the host.
IUnknown *QKWindowsScriptSiteCreate(IDispatch *host);
// How many script errors the sites have been told of since start (OnScriptError), and how
// many host objects and sites are alive now (so that a leak of either shows).
uint32_t QKWindowsScriptSiteErrorsSeen();
uint32_t QKWindowsScriptObjectsAlive();

// The window a script's own prompts are owned by: the installed routine's (the display
// installs the default stack's window, else the top stack's), else the default stack's from
// the engine record, else none. Also the owner of the common dialogs.
typedef HWND (*QKWindowsOwnerWindowRoutine)();
void QKWindowsOwnerWindowInstall(QKWindowsOwnerWindowRoutine routine);
HWND QKWindowsOwnerWindow();

// An environment for the language (UTF-16 ProgID) with one reference, or null.
QKScriptEnvironment *QKWindowsScriptEnvironmentCreate(const wchar_t *prog_id);
// The factory the services install: the language name's UTF-8 decoded into the ProgID.
QKScriptEnvironment *QKWindowsCreateScriptEnvironment(QKStringRef language);

// UTF-8 and UTF-16 through the system's code page 65001; false on bad input or memory.
bool QKWindowsUtf8ToWide(const char *bytes, size_t count, wchar_t *&r_wide);
char *QKWindowsWideToUtf8(const wchar_t *wide, size_t count);
