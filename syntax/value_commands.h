// The value commands: "put", "get", "set", "return" and "quit".
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// The node of a value command's statement code, or null for any other code (or when memory
// runs out).
QKStatement *QKNewValueCommand(uint32_t code);
