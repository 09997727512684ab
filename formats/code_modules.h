// Code modules (externals and libraries): loaded by name through the dispatcher's library
// mapping and the platform, whose own search serves a name without a folder; a module the
// platform cannot find is looked for beside the engine. Each answers null on failure.
#pragma once

#include "foundation/foundation.h"

// The library mapping ("name:path"): true with the mapped path (borrowed) when the name has
// a non-empty one. The dispatcher installs it; without one a name loads as it is.
using QKModuleMappingLookup = bool (*)(QKStringRef name, QKStringRef &r_path);
void QKModuleSetMappingLookup(QKModuleMappingLookup lookup);

void *QKModuleLoadByName(QKStringRef name);
void *QKModuleLoad(const char *path);
void *QKModuleResolveSymbol(void *module, const char *symbol);
void QKModuleUnload(void *module);
