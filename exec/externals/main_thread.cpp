#include "exec/externals/main_thread.h"

#include <new>

static const QKExternalThreadProvider *s_provider = nullptr;
static QKExternalChunkResolver s_resolver = nullptr;

void QKExternalSetThreadProvider(const QKExternalThreadProvider *provider) {
    s_provider = provider;
}

void QKExternalSetChunkResolver(QKExternalChunkResolver resolver) {
    s_resolver = resolver;
}

uint32_t QKExternalResolveChunk(QKExecutionContext &ctx, QKStringRef text, QKObject *&r_object) {
    r_object = nullptr;
    if (s_resolver == nullptr)
        return kQKExternalErrorNotAChunk;
    return s_resolver(ctx, text, r_object);
}

namespace {
// What a posted call carries. A waiting post keeps it on the caller's stack; one that does
// not wait owns a heap copy that the engine thread frees after the call.
struct Posted {
    QKExternalThreadCallback callback;
    void *context;
    uint32_t flags;
    bool owned;
};

void RunPosted(void *argument) {
    Posted *posted = static_cast<Posted *>(argument);
    posted->callback(posted->context, (posted->flags & kQKExternalRunNoFlags) != 0 ? 0 : posted->flags);
    if (posted->owned)
        delete posted;
}
} // namespace

extern "C" QKExternalError QK_EXTERNAL_CALL QKExternalRunOnMainThread(QKExternalThreadCallback callback,
                                                                       void *context, uint32_t flags) {
    if ((flags & kQKExternalRunHere) == kQKExternalRunHere) {
        if ((flags & ~uint32_t(kQKExternalRunHere)) != 0)
            return kQKExternalErrorNotImplemented;
        callback(context, flags);
        return kQKExternalErrorNone;
    }
    if ((flags & (kQKExternalRunNoWait | kQKExternalRunImmediate)) == 0 || callback == nullptr)
        return kQKExternalErrorNotImplemented;
    if (s_provider == nullptr || s_provider->post == nullptr)
        return kQKExternalErrorOutOfMemory;
    bool wait = (flags & kQKExternalRunNoWait) == 0;
    bool immediate = (flags & kQKExternalRunImmediate) != 0;
    if (wait) {
        Posted posted = {callback, context, flags, false};
        return s_provider->post(RunPosted, &posted, true, immediate) ? kQKExternalErrorNone
                                                                     : kQKExternalErrorOutOfMemory;
    }
    Posted *posted = new (std::nothrow) Posted{callback, context, flags, true};
    if (posted == nullptr)
        return kQKExternalErrorOutOfMemory;
    if (s_provider->post(RunPosted, posted, false, immediate))
        return kQKExternalErrorNone;
    delete posted;
    return kQKExternalErrorOutOfMemory;
}
