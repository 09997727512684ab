// The control structures: "if", "repeat", "switch", "try", "exit", "next", "pass", "break"
// and "throw", with the statement list that runs them.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// The node of a control-structure or declaration statement code, or null for any other
// code (or when memory runs out).
QKStatement *QKNewControlStatement(uint32_t code);
