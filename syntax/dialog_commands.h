// The dialog commands: "answer" and "ask".
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// The node of one of these commands' statement codes, or null for any other code (or when
// memory runs out).
QKStatement *QKNewDialogCommand(uint32_t code);
