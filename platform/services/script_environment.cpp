#include "platform/services/script_environment.h"

static QKScriptEnvironmentFactory s_factory = nullptr;

void QKScriptEnvironmentInstallFactory(QKScriptEnvironmentFactory factory) { s_factory = factory; }

QKScriptEnvironment *QKScriptEnvironmentCreate(QKStringRef language) {
    return s_factory != nullptr ? s_factory(language) : nullptr;
}
