// The installed media-control table (see media_control.h).
#include "platform/services/media_control.h"

namespace {
const QKMediaControlProvider *s_provider;
}

const QKMediaControlProvider *QKMediaControlGetProvider() {
    return s_provider;
}

void QKMediaControlInstall(const QKMediaControlProvider *provider) {
    s_provider = provider;
}
