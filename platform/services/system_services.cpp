#include "platform/services/system_services.h"

static QKSystemServices *s_services = nullptr;

void QKSystemSetServices(QKSystemServices *services) {
    s_services = services;
}

QKSystemServices *QKSystemGetServices() {
    return s_services;
}

bool QKSystemSetEnvironmentVariable(QKStringRef name, QKStringRef value) {
    return s_services != nullptr && s_services->setEnv(name, value);
}

bool QKSystemUnsetEnvironmentVariable(QKStringRef name) {
    return s_services != nullptr && s_services->setEnv(name, nullptr);
}

bool QKSystemGetEnvironmentVariable(QKStringRef name, QKStringRef &r_value) {
    return s_services != nullptr && s_services->getEnv(name, r_value);
}
