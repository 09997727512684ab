/* An old-generation plug-in: records in both letter cases, and handlers that reach back
 * through the callback table. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

/* Hands the engine a handler list and a free function, and takes its callback table and free
   function in return. Handlers get text arguments and answer through three outputs: a result
   string, a pass flag and an error flag. Many of them call a table entry by number and put its
   return code into the result. getXtable must therefore run before any handler that uses the
   table, and configureSecurity before oSecurity. */
static const QKExternalV0CallbackTable *s_table;
static QKExternalFreeFunction s_engine_free;
static const QKExternalSecurityTable *s_security;
static int s_version, s_shutdowns;

/* Result strings must be heap blocks from this library's malloc, since PluginFree releases them
   with the matching free. A literal such as "native form" is copied for that reason. */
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
    /* An int32_t needs at most 11 characters and a terminator, so 16 bytes are enough. */
    snprintf(text, sizeof text, "%d", (int)argc);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

static void QK_EXTERNAL_CALL Add(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    char text[32];
    /* Only exactly two arguments are added: "3" and "4" give "7", while one or three arguments
       give "0". atol reads text that is no number as 0. */
    snprintf(text, sizeof text, "%ld", argc == 2 ? atol(argv[0]) + atol(argv[1]) : 0L);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

/* The one handler that sets the pass flag; it has no result string to release. */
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

/* An error with a null result, where Fail gives an error with text. */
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
    /* Without arguments the entry is -1, which the range check below rejects, so the answer is
       "-1:". Text that is no number becomes entry 0. */
    int entry = argc > 0 ? atoi(argv[0]) : -1;
    int32_t ret = -1;
    char *value = NULL;
    if (entry >= 0 && entry < kQKExternalV0CallbackCount && s_table->entries[entry] != NULL)
        value = s_table->entries[entry](argc > 1 ? argv[1] : NULL, argc > 2 ? argv[2] : NULL, argc > 3 ? argv[3] : NULL,
                                        &ret);
    /* The extra 16 bytes hold the code (up to 11 characters), the colon and the terminator. */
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
    /* The entry is called twice with the same structure. The first call has null keys and values
       and serves to learn the count; the second has buffers to fill. */
    QKExternalArray array = {0, NULL, NULL};
    int32_t ret = -1;
    s_table->entries[21](argv[0], NULL, &array, &ret);
    int32_t total = array.count;
    char *keys[16];
    QKExternalString values[16];
    /* The capacity is capped at the 16 slots, but total keeps the full count: 20 elements answer
       "20:" followed by at most 16 pairs. */
    array.count = total < 16 ? total : 16;
    array.keys = keys;
    array.values = values;
    s_table->entries[21](argv[0], NULL, &array, &ret);
    char *text = (char *)malloc(512);
    int at = snprintf(text, 512, "%d:", (int)total);
    /* Values are printed by their length, not up to a terminator. snprintf returns the length it
       wanted, so a long value can push the offset past 512; the 480 test then ends the loop before
       the remaining size could turn negative. */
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
    /* The first argument is the array's name, so the values are one fewer than the arguments;
       those after the sixteenth are left out. */
    int32_t count = argc - 1 < 16 ? argc - 1 : 16;
    for (int32_t i = 0; i < count; i++) {
        values[i].buffer = argv[i + 1];
        values[i].length = (int32_t)strlen(argv[i + 1]);
    }
    /* The strings point straight into argv, so no value is copied here and nothing needs freeing
       afterwards. */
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
    /* Nothing here limits the depth: the nesting ends once entry 3 returns without running the
       handler again. A nonzero code then becomes this level's error flag. */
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
    /* The number itself travels as the pointer argument, not the address of a variable, so
       intptr_t widens it to pointer size first. */
    intptr_t rate = argc > 0 ? (intptr_t)atol(argv[0]) : 0;
    s_table->entries[2]((const void *)rate, NULL, NULL, NULL);
    *r_result = NULL;
    *r_pass = 0;
    *r_error = 0;
}

/* oRunloop(op): entries 23-25 with an action that counts its runs. "add" registers it,
 * "remove" takes it away, "wait" waits for an event; each answers "ret:runs". */
static int s_runs;
/* Filled through its address by "add" and passed by value to "remove", so it has to outlive the
   single call. */
static void *s_action;

/* The context is the address of s_runs, which is static because the action stays registered after
   the "add" call returns. */
static void QK_EXTERNAL_CALL CountRun(void *context) {
    (*(int *)context)++;
}

static void QK_EXTERNAL_CALL Runloop(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    const char *op = argc > 0 ? argv[0] : "";
    /* An unknown or absent operation calls no entry and leaves -1, giving "-1:0" before any run. */
    int32_t ret = -1;
    if (strcmp(op, "add") == 0)
        s_table->entries[23]((const void *)CountRun, &s_runs, &s_action, &ret);
    else if (strcmp(op, "remove") == 0)
        s_table->entries[24](s_action, NULL, NULL, &ret);
    else if (strcmp(op, "wait") == 0)
        s_table->entries[25](NULL, NULL, NULL, &ret);
    char text[32];
    snprintf(text, sizeof text, "%d:%d", (int)ret, s_runs);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

/* oRect(entry, window, x, y, width, height): entry 26 or 27 on the window whose handle is
 * given as a number; answers "ret:x,y,width,height". */
static void QK_EXTERNAL_CALL Rect(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    QKExternalRect rect = {0, 0, 0, 0};
    int32_t ret = -1;
    if (argc == 6) {
        /* Base 0 accepts decimal as well as 0x notation, and the 64-bit parse keeps a handle wider
           than int whole. */
        void *window = (void *)(uintptr_t)strtoull(argv[1], NULL, 0);
        rect.x = atoi(argv[2]);
        rect.y = atoi(argv[3]);
        rect.width = atoi(argv[4]);
        rect.height = atoi(argv[5]);
        /* Any number other than 27 selects entry 26. The rectangle is passed by address and
           printed afterwards, so changes made by the entry show in the answer. */
        s_table->entries[atoi(argv[0]) == 27 ? 27 : 26](window, &rect, NULL, &ret);
    }
    char text[80];
    snprintf(text, sizeof text, "%d:%d,%d,%d,%d", (int)ret, (int)rect.x, (int)rect.y, (int)rect.width,
             (int)rect.height);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

/* Declared ahead of its definition because Library compares a resolved address with it. */
QK_PLUGIN_EXPORT int QK_EXTERNAL_CALL qkx_old_shutdowns(void);

/* oLibrary(path, symbol): entries 51, 53 and 52 in turn; answers "ret51:ret53:found:ret52",
 * found 2 when the symbol is this library's own "qkx_old_shutdowns", 1 for another, 0 for
 * none. */
static void QK_EXTERNAL_CALL Library(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    void *module = NULL, *address = NULL;
    int32_t loaded = -1, resolved = -1, unloaded = -1;
    s_table->entries[51](argc > 0 ? argv[0] : NULL, &module, NULL, &loaded);
    if (module != NULL) {
        s_table->entries[53](module, argc > 1 ? argv[1] : NULL, &address, &resolved);
        /* Unloading comes last because resolving needs the module. The address is afterwards only
           compared, never called. If loading yields no module, both later codes stay -1 and found
           is 0. */
        s_table->entries[52](module, NULL, NULL, &unloaded);
    }
    int found = address == NULL ? 0 : address == (void *)qkx_old_shutdowns ? 2 : 1;
    char text[64];
    snprintf(text, sizeof text, "%d:%d:%d:%d", (int)loaded, (int)resolved, found, (int)unloaded);
    *r_result = Copy(text);
    *r_pass = 0;
    *r_error = 0;
}

/* "oEcho" is listed under both "F" and "f" with different functions: EchoNative ignores its
   arguments, so the answer shows which record was chosen. The record with empty strings ends the
   list. */
static const QKExternalV0Handler kHandlers[] = {
    {"oIdleRate", "c", NULL, IdleRate, NULL},
    {"oEcho", "F", NULL, EchoNative, NULL}, {"oEcho", "f", NULL, Echo, NULL},
    {"oNative", "F", NULL, Echo, NULL},     {"oCount", "c", NULL, Count, NULL},
    {"oAdd", "f", NULL, Add, NULL},         {"oPass", "c", NULL, Pass, NULL},
    {"oFail", "C", NULL, Fail, NULL},       {"oFailEmpty", "c", NULL, FailEmpty, NULL},
    {"oUnset", "c", NULL, Unset, NULL},     {"oCall", "f", NULL, Call, NULL},
    {"oArray", "f", NULL, ReadArray, NULL}, {"oWriteArray", "f", NULL, WriteArray, NULL},
    {"oSecurity", "f", NULL, Security, NULL}, {"oRecurse", "c", NULL, Recurse, NULL},
    {"oCallN", "F", NULL, Call, NULL},      {"oRunloop", "f", NULL, Runloop, NULL},
    {"oRect", "f", NULL, Rect, NULL},       {"oLibrary", "f", NULL, Library, NULL},
    {"", "", NULL, NULL, NULL},
};

static void QK_EXTERNAL_CALL PluginFree(void *pointer) {
    free(pointer);
}

QK_PLUGIN_EXPORT void QK_EXTERNAL_CALL setExternalInterfaceVersion(int32_t version) {
    s_version = version;
}

/* The table and the engine's free function are kept for later handler calls; the outputs point to
   static data, so they stay valid after the return. */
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
