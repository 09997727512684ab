/* A second new-generation library: "xhello" clashes with the first library's "xHello"
 * (names are caseless); "xOther" is its own. */
#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

/* Both handlers store a fixed text into the result variable through the table kept by
   initialization, so QKExternalInitialize must run before either is called. */
static const QKExternalInterface *s_table;

static uint8_t QK_EXTERNAL_CALL Hello(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    const char *text = "hello from the second library";
    /* The store receives the address of the local pointer, not the text itself, which is why the
       literal needs a variable. */
    s_table->variable_store(result, kQKExternalFormUTF8CString, &text);
    return 1;
}

static uint8_t QK_EXTERNAL_CALL Other(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    const char *text = "other";
    s_table->variable_store(result, kQKExternalFormUTF8CString, &text);
    return 1;
}

/* The record of kind kQKExternalHandlerEnd closes the list and has neither name nor function. */
static const QKExternalHandler kHandlers[] = {
    {kQKExternalHandlerCommand, "xhello", Hello},
    {kQKExternalHandlerFunction, "xOther", Other},
    {kQKExternalHandlerEnd, 0, 0},
};
static const QKExternalDescriptor kDescriptor = {0, 0, "qkx_second", kHandlers};

QK_PLUGIN_EXPORT const QKExternalDescriptor *QK_EXTERNAL_CALL QKExternalDescribe(void) {
    return &kDescriptor;
}
QK_PLUGIN_EXPORT uint8_t QK_EXTERNAL_CALL QKExternalInitialize(const QKExternalInterface *table) {
    s_table = table;
    return 1;
}
