/* A hostile new-generation library: it raises an exception of the platform's own kind
 * (on Windows a structured exception, as code of other compilers throws), writes through a
 * null pointer, runs script text that calls its own handler again, and deletes its own
 * stack. */
#include <stdlib.h>

#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

#ifdef _WIN32
#include <windows.h>
#endif

static const QKExternalInterface *s_table;
static int s_finalizes;

static uint8_t QK_EXTERNAL_CALL Raise(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
#ifdef _WIN32
    RaiseException(0xE0514B01u, 0, 0, NULL);
#endif
    return 1;
}

static uint8_t QK_EXTERNAL_CALL NullWrite(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
#ifdef _WIN32
    volatile int *volatile nowhere = NULL;
    *nowhere = 1;
#endif
    return 1;
}

static uint8_t QK_EXTERNAL_CALL Fine(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    const char *text = "still here";
    s_table->variable_store(result, kQKExternalFormUTF8CString, &text);
    return 1;
}

/* Runs "hRecurse" again through the engine: only the engine's depth limit stops it. */
static int s_depth, s_deepest;

static uint8_t QK_EXTERNAL_CALL Recurse(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    if (++s_depth > s_deepest)
        s_deepest = s_depth;
    uint32_t code = s_table->context_execute("hRecurse");
    s_depth--;
    s_table->variable_store(result, kQKExternalFormCardinal, &code);
    return code == 0;
}

/* Deletes the stack it was called for, then reads its own argument. */
static uint8_t QK_EXTERNAL_CALL DeleteStack(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    uint32_t code = s_table->context_execute("delete this stack");
    char *text = NULL;
    if (argc > 0 && s_table->variable_fetch(argv[0], kQKExternalFormUTF8CString, &text) == 0)
        free(text);
    s_table->variable_store(result, kQKExternalFormCardinal, &code);
    return 1;
}

static const QKExternalHandler kHandlers[] = {
    {kQKExternalHandlerCommand, "hRaise", Raise},
    {kQKExternalHandlerCommand, "hNullWrite", NullWrite},
    {kQKExternalHandlerFunction, "hFine", Fine},
    {kQKExternalHandlerCommand, "hRecurse", Recurse},
    {kQKExternalHandlerCommand, "hDeleteStack", DeleteStack},
    {kQKExternalHandlerEnd, 0, 0},
};
static const QKExternalDescriptor kDescriptor = {0, 0, "qkx_hostile", kHandlers};

QK_PLUGIN_EXPORT const QKExternalDescriptor *QK_EXTERNAL_CALL QKExternalDescribe(void) {
    return &kDescriptor;
}
QK_PLUGIN_EXPORT uint8_t QK_EXTERNAL_CALL QKExternalInitialize(const QKExternalInterface *table) {
    s_table = table;
    return 1;
}
QK_PLUGIN_EXPORT void QK_EXTERNAL_CALL QKExternalFinalize(void) {
    s_finalizes++;
}
QK_PLUGIN_EXPORT int QK_EXTERNAL_CALL qkx_hostile_deepest(void) {
    return s_deepest;
}
QK_PLUGIN_EXPORT int QK_EXTERNAL_CALL qkx_hostile_finalizes(void) {
    return s_finalizes;
}
