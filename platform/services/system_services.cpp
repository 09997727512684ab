#include "platform/services/system_services.h"

static QKSystemServices *s_services = nullptr;

void QKSystemSetServices(QKSystemServices *services) {
    s_services = services;
}

QKSystemServices *QKSystemGetServices() {
    return s_services;
}
