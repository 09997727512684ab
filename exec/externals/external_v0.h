// What the old generation keeps beyond a handler call.
#pragma once

#include "exec/externals/plugin_abi.h"

class QKStack;

// The strings handed out outside any handler call (engine close).
void QKExternalV0ReleaseRunStrings();
const QKExternalV0CallbackTable *QKExternalV0Callbacks();
