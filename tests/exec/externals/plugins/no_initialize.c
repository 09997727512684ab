/* Describes itself but exports no "QKExternalInitialize": its handlers load, and calling
 * one is error 811. */
#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

static uint8_t QK_EXTERNAL_CALL Never(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    return 1;
}
static const QKExternalHandler kHandlers[] = {{kQKExternalHandlerCommand, "xNoInit", Never}, {0, 0, 0}};
static const QKExternalDescriptor kDescriptor = {0, 0, "qkx_noinit", kHandlers};

QK_PLUGIN_EXPORT const QKExternalDescriptor *QK_EXTERNAL_CALL QKExternalDescribe(void) {
    return &kDescriptor;
}
