// The plug-in interfaces' object chunks: a text read as exactly one chunk expression, parse
// errors suppressed, and the object it names.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKExecutionContext;
class QKObject;

// 0 with the object; 27 when the text is not exactly one chunk expression; 18 when it names
// no object.
uint32_t QKChunkResolveExternalObject(QKExecutionContext &ctx, QKStringRef text, QKObject *&r_object);
