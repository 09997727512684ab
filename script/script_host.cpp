// The script core's host (see script_host.h).
#include "script/script_host.h"

const QKScriptHost *QKscripthost = nullptr;
QKScriptHostSendCall QKscripthostsendcall = nullptr;
