/* An old-generation plug-in: records in both letter cases, and handlers that reach back
 * through the callback table. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

static const QKExternalV0CallbackTable *s_table;
static QKExternalFreeFunction s_engine_free;
static const QKExternalSecurityTable *s_security;
static int s_version, s_shutdowns;

static char *Copy(const char *text) {
    char *copy = (char *)malloc(strlen(text) + 1);
    strcpy(copy, text);
    return copy;
}

static void QK_EXTERNAL_CALL Echo(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    *r_result = Copy(argc > 0 ? argv[0] : "");
    *r_pass = 0;
    *r_error = 0;
}

static void QK_EXTERNAL_CALL EchoNative(char **argv, int32_t argc, char **r_result, int32_t *r_pass,
                                        int32_t *r_error) {
    *r_result = Copy("native form");
    *r_pass = 0;
    *r_error = 0;
}

static void QK_EXTERNAL_CALL Count(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    char text[16];
    snprintf(text, sizeof text, "%d", (int)argc);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

static void QK_EXTERNAL_CALL Add(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    char text[32];
    snprintf(text, sizeof text, "%ld", argc == 2 ? atol(argv[0]) + atol(argv[1]) : 0L);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

static void QK_EXTERNAL_CALL Pass(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    *r_result = NULL;
    *r_pass = 1;
    *r_error = 0;
}

static void QK_EXTERNAL_CALL Fail(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    *r_result = Copy("bad thing");
    *r_pass = 0;
    *r_error = 1;
}

static void QK_EXTERNAL_CALL FailEmpty(char **argv, int32_t argc, char **r_result, int32_t *r_pass,
                                       int32_t *r_error) {
    *r_result = NULL;
    *r_pass = 0;
    *r_error = 1;
}

/* Sets none of its outputs: the engine's presets answer. */
static void QK_EXTERNAL_CALL Unset(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
}

/* oCall(entry, a1, a2): one callback with text arguments; answers "ret:value". */
static void QK_EXTERNAL_CALL Call(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    int entry = argc > 0 ? atoi(argv[0]) : -1;
    int32_t ret = -1;
    char *value = NULL;
    if (entry >= 0 && entry < kQKExternalV0CallbackCount && s_table->entries[entry] != NULL)
        value = s_table->entries[entry](argc > 1 ? argv[1] : NULL, argc > 2 ? argv[2] : NULL, argc > 3 ? argv[3] : NULL,
                                        &ret);
    size_t size = (value != NULL ? strlen(value) : 0) + 16;
    char *text = (char *)malloc(size);
    snprintf(text, size, "%d:%s", (int)ret, value != NULL ? value : "");
    /* Entries 54 and 55 answer strings of the call's list; the others are the plug-in's. */
    if (value != NULL && entry != 54 && entry != 55)
        s_engine_free(value);
    *r_result = text;
    *r_pass = 0;
    *r_error = 0;
}

/* oArray(name): reads the array variable through entry 21 and answers "count:key=value,...". */
static void QK_EXTERNAL_CALL ReadArray(char **argv, int32_t argc, char **r_result, int32_t *r_pass,
                                       int32_t *r_error) {
    QKExternalArray array = {0, NULL, NULL};
    int32_t ret = -1;
    s_table->entries[21](argv[0], NULL, &array, &ret);
    int32_t total = array.count;
    char *keys[16];
    QKExternalString values[16];
    array.count = total < 16 ? total : 16;
    array.keys = keys;
    array.values = values;
    s_table->entries[21](argv[0], NULL, &array, &ret);
    char *text = (char *)malloc(512);
    int at = snprintf(text, 512, "%d:", (int)total);
    for (int32_t i = 0; i < array.count && at < 480; i++)
        at += snprintf(text + at, (size_t)(512 - at), "%s=%.*s,", keys[i], (int)values[i].length, values[i].buffer);
    *r_result = text;
    *r_pass = 0;
    *r_error = 0;
}

/* oWriteArray(name, v1, v2, ...): entry 22 with null keys. */
static void QK_EXTERNAL_CALL WriteArray(char **argv, int32_t argc, char **r_result, int32_t *r_pass,
                                        int32_t *r_error) {
    QKExternalString values[16];
    int32_t count = argc - 1 < 16 ? argc - 1 : 16;
    for (int32_t i = 0; i < count; i++) {
        values[i].buffer = argv[i + 1];
        values[i].length = (int32_t)strlen(argv[i + 1]);
    }
    QKExternalArray array = {count, values, NULL};
    int32_t ret = -1;
    s_table->entries[22](argv[0], NULL, &array, &ret);
    char text[16];
    snprintf(text, sizeof text, "%d", (int)ret);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

/* oSecurity(): the six answers of the security table. */
static void QK_EXTERNAL_CALL Security(char **argv, int32_t argc, char **r_result, int32_t *r_pass,
                                      int32_t *r_error) {
    char text[32];
    snprintf(text, sizeof text, "%d%d%d%d%d%d,%d", s_security->can_access_disk(""),
             s_security->can_access_host("example.org"), s_security->can_access_library(""),
             s_security->can_access_disk_utf8(""), s_security->can_access_host_utf8("example.org"),
             s_security->can_access_library_utf8(""), s_version);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

/* oRecurse(): runs "oRecurse" as script again through entry 3. */
static void QK_EXTERNAL_CALL Recurse(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    int32_t ret = -1;
    s_table->entries[3]("oRecurse", NULL, NULL, &ret);
    char text[16];
    snprintf(text, sizeof text, "%d", (int)ret);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = ret != 0;
}

/* oIdleRate(n): entry 2 with the rate as its first word. */
static void QK_EXTERNAL_CALL IdleRate(char **argv, int32_t argc, char **r_result, int32_t *r_pass,
                                      int32_t *r_error) {
    intptr_t rate = argc > 0 ? (intptr_t)atol(argv[0]) : 0;
    s_table->entries[2]((const void *)rate, NULL, NULL, NULL);
    *r_result = NULL;
    *r_pass = 0;
    *r_error = 0;
}

static const QKExternalV0Handler kHandlers[] = {
    {"oIdleRate", "c", NULL, IdleRate, NULL},
    {"oEcho", "F", NULL, EchoNative, NULL}, {"oEcho", "f", NULL, Echo, NULL},
    {"oNative", "F", NULL, Echo, NULL},     {"oCount", "c", NULL, Count, NULL},
    {"oAdd", "f", NULL, Add, NULL},         {"oPass", "c", NULL, Pass, NULL},
    {"oFail", "C", NULL, Fail, NULL},       {"oFailEmpty", "c", NULL, FailEmpty, NULL},
    {"oUnset", "c", NULL, Unset, NULL},     {"oCall", "f", NULL, Call, NULL},
    {"oArray", "f", NULL, ReadArray, NULL}, {"oWriteArray", "f", NULL, WriteArray, NULL},
    {"oSecurity", "f", NULL, Security, NULL}, {"oRecurse", "c", NULL, Recurse, NULL},
    {"", "", NULL, NULL, NULL},
};

static void QK_EXTERNAL_CALL PluginFree(void *pointer) {
    free(pointer);
}

QK_PLUGIN_EXPORT void QK_EXTERNAL_CALL setExternalInterfaceVersion(int32_t version) {
    s_version = version;
}

QK_PLUGIN_EXPORT void QK_EXTERNAL_CALL getXtable(const QKExternalV0CallbackTable *table, QKExternalFreeFunction engine_free,
                                                 const char **r_name, const QKExternalV0Handler **r_handlers,
                                                 QKExternalFreeFunction *r_plugin_free) {
    s_table = table;
    s_engine_free = engine_free;
    *r_name = "qkx_old";
    *r_handlers = kHandlers;
    *r_plugin_free = PluginFree;
}

QK_PLUGIN_EXPORT void QK_EXTERNAL_CALL configureSecurity(const QKExternalSecurityTable *table) {
    s_security = table;
}

QK_PLUGIN_EXPORT void QK_EXTERNAL_CALL shutdownXtable(void) {
    s_shutdowns++;
}

QK_PLUGIN_EXPORT int QK_EXTERNAL_CALL qkx_old_shutdowns(void) {
    return s_shutdowns;
}
