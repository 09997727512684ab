// The object model's side of the script core's host (script/script_host.h). Installed for
// every program that links the object model (objects/object.cpp).
#pragma once

#include "script/script_host.h"

extern const QKScriptHost kQKObjectScriptHost;
