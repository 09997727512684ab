#include "platform/services/socket_provider.h"

#include <cstdlib>

static const QKSocketProvider *s_provider;
static QKSocketPollRoutine s_poll;

QKSocketAddressList *QKSocketAddressListCreate(uint32_t count) {
    if (count == 0)
        return nullptr;
    size_t bytes = offsetof(QKSocketAddressList, addresses) + size_t(count) * sizeof(QKSocketAddress);
    auto *list = static_cast<QKSocketAddressList *>(std::calloc(1, bytes));
    if (list != nullptr)
        list->count = count;
    return list;
}

void QKSocketAddressListFree(QKSocketAddressList *list) {
    std::free(list);
}

void QKSocketProviderInstall(const QKSocketProvider *provider) {
    s_provider = provider;
}

const QKSocketProvider *QKSocketProviderGet() {
    return s_provider;
}

void QKSocketPollInstall(QKSocketPollRoutine routine) {
    s_poll = routine;
}

bool QKSocketPollRun(double seconds, int32_t extra_descriptor) {
    return s_poll != nullptr && s_poll(seconds, extra_descriptor);
}
