/* Refuses every interface table but version 7, which the engine does not offer. */
#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

/* Keeps no table: initialization answers 1 only for a non-null table of version 7, and the one
   handler just answers 1. */
static uint8_t QK_EXTERNAL_CALL Never(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    return 1;
}
static const QKExternalHandler kHandlers[] = {{kQKExternalHandlerCommand, "xSeven", Never}, {0, 0, 0}};
static const QKExternalDescriptor kDescriptor = {0, 0, "qkx_v7", kHandlers};

QK_PLUGIN_EXPORT const QKExternalDescriptor *QK_EXTERNAL_CALL QKExternalDescribe(void) {
    return &kDescriptor;
}
QK_PLUGIN_EXPORT uint8_t QK_EXTERNAL_CALL QKExternalInitialize(const QKExternalInterface *table) {
    /* The null test must come first, because the version is read through the pointer. */
    return table != 0 && table->version == 7;
}
