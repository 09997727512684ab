#include "platform/services/dialog_provider.h"

static const QKDialogProvider *s_provider = nullptr;

void QKDialogProviderInstall(const QKDialogProvider *provider) { s_provider = provider; }

const QKDialogProvider *QKDialogProviderGet() { return s_provider; }
