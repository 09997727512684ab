// The file, process, socket, launch, rename, replace, encrypt, decrypt and filter commands.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// The node of one of these commands' statement codes, or null for any other code (or when
// memory runs out).
QKStatement *QKNewFileCommand(uint32_t code);
