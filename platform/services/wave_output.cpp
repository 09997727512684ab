// The installed wave output (see wave_output.h).
#include "platform/services/wave_output.h"

namespace {
const QKWaveOutProvider *s_provider;
}

const QKWaveOutProvider *QKWaveOutGetProvider() {
    return s_provider;
}

void QKWaveOutInstall(const QKWaveOutProvider *provider) {
    s_provider = provider;
}
