// The script execution and message commands: do, debugdo, domenu, send, call, dispatch,
// cancel, insert, include, require, echo, assert, wait and their neighbours.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// The node of one of these commands' statement codes, or null for any other code (or when
// memory runs out).
QKStatement *QKNewScriptCommand(uint32_t code);
