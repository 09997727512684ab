// The Engine module's engine-wide properties kept in engine globals (the error catalogues,
// interrupts, secure mode, the recursion limit, the address, the stacks in use); the
// context's own settings are exec/engine_properties.cpp. Declared for the global property
// table in exec/global_property_accessors.h.
#pragma once

#include "script/execution_context.h"

#include <cstdint>

// The recursion limit a request of value gives while used bytes of stack are in use under
// an effective stack limit: at least three times the use (and 65,536), at most the limit
// less 65,536.
uint32_t QKEngineRecursionLimitFor(uint32_t value, uint32_t used, uint32_t effective_limit);
