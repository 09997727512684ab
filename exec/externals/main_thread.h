// Work that plug-in threads hand to the engine thread, and the chunk resolver of the object
// functions: both come from layers that this one cannot include, through small providers.
#pragma once

#include <cstdint>

#include "exec/externals/plugin_abi.h"
#include "foundation/foundation.h"

class QKExecutionContext;
class QKObject;

// Posts callback(context) to the engine thread: waiting for it to have run when wait is
// set, on the immediate queue when immediate is set. False when it cannot be posted.
struct QKExternalThreadProvider {
    bool (*post)(void (*callback)(void *), void *context, bool wait, bool immediate);
};
void QKExternalSetThreadProvider(const QKExternalThreadProvider *provider);

extern "C" QKExternalError QK_EXTERNAL_CALL QKExternalRunOnMainThread(QKExternalThreadCallback callback,
                                                                       void *context, uint32_t flags);

// Text parsed as exactly one object chunk, errors suppressed, resolved in the context: 0
// with the object, 27 when it is not one chunk, 18 when it names no object.
using QKExternalChunkResolver = uint32_t (*)(QKExecutionContext &ctx, QKStringRef text, QKObject *&r_object);
void QKExternalSetChunkResolver(QKExternalChunkResolver resolver);
uint32_t QKExternalResolveChunk(QKExecutionContext &ctx, QKStringRef text, QKObject *&r_object);

const QKExternalInterface *QKExternalInterfaceTable();
