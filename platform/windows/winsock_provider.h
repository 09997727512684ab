// The socket provider over Windows Sockets, and its notification window.
#pragma once

#include "platform/services/socket_provider.h"

const QKSocketProvider *QKWindowsSocketProvider();
// Whether readiness arrives as window messages (the engine has a user interface and the
// hidden window "QKsocket" was made); otherwise the services' wait polls.
bool QKWindowsSocketsUseWindow();
void QKWindowsSocketsCloseWindow();
