/* The binary interface between the engine and external plug-in libraries, plain C so that
 * a plug-in written in any language that can call C can include it. Compiled plug-ins
 * depend on every layout here: records, tables and codes never change order or size.
 *
 * Two generations exist. A library of the old one exports "getXtable" and exchanges C
 * strings through a table of 56 callbacks; one of the new one exports
 * "QKExternalDescribe" and works on variable objects through a versioned table of 31
 * functions. Every function type is cdecl, the platform's C default. */
#ifndef QK_EXTERNALS_PLUGIN_ABI_H
#define QK_EXTERNALS_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define QK_EXTERNAL_CALL __cdecl
#else
#define QK_EXTERNAL_CALL
#endif

/* ---- The old generation ---------------------------------------------------------------
 *
 * Handler record, 20 bytes on win32 (five 32-bit words):
 *   0 name      C string; the empty string ends the array
 *   4 type      "C"/"F" command/function with native text, "c"/"f" with UTF-8 text
 *   8 reserved
 *  12 function
 *  16 reserved */
typedef void(QK_EXTERNAL_CALL *QKExternalV0HandlerFunction)(char **argv, int32_t argc, char **r_result,
                                                            int32_t *r_pass, int32_t *r_error);
typedef struct QKExternalV0Handler {
    const char *name;
    const char *type;
    void *reserved1;
    QKExternalV0HandlerFunction function;
    void *reserved2;
} QKExternalV0Handler;

/* Every callback of the 56-slot table has this shape; ret gets 0 success, 1 failure, 2 a
 * script status that is neither normal nor error. */
typedef char *(QK_EXTERNAL_CALL *QKExternalV0Callback)(const void *a1, const void *a2, const void *a3,
                                                        int32_t *ret);
enum { kQKExternalV0CallbackCount = 56 };

/* The table handed to "getXtable": 56 entries (slot 1 null), then a null word. */
typedef struct QKExternalV0CallbackTable {
    QKExternalV0Callback entries[kQKExternalV0CallbackCount];
    void *terminator;
} QKExternalV0CallbackTable;

/* Entries 19, 20, 43-50: text that need not end in a zero byte. */
typedef struct QKExternalString {
    const char *buffer;
    int32_t length;
} QKExternalString;

/* Entries 21, 22, 47-50. */
typedef struct QKExternalArray {
    int32_t count;
    QKExternalString *values;
    char **keys;
} QKExternalArray;

/* The rectangle of entries 26 and 27. */
typedef struct QKExternalRect {
    int32_t x, y, width, height;
} QKExternalRect;

typedef void(QK_EXTERNAL_CALL *QKExternalFreeFunction)(void *pointer);
typedef void(QK_EXTERNAL_CALL *QKExternalIdleFunction)(void);
typedef void(QK_EXTERNAL_CALL *QKExternalRunloopFunction)(void *context);

/* "setExternalInterfaceVersion" (optional, called with 4), "getXtable" (required),
 * "configureSecurity" (optional), "shutdownXtable" (optional, called at finalize). */
typedef void(QK_EXTERNAL_CALL *QKExternalV0SetVersionFunction)(int32_t version);
typedef void(QK_EXTERNAL_CALL *QKExternalV0GetTableFunction)(const QKExternalV0CallbackTable *table,
                                                             QKExternalFreeFunction engine_free,
                                                             const char **r_name,
                                                             const QKExternalV0Handler **r_handlers,
                                                             QKExternalFreeFunction *r_plugin_free);
typedef void(QK_EXTERNAL_CALL *QKExternalV0ShutdownFunction)(void);

/* The security table handed to "configureSecurity": 1 allowed, 0 refused. */
typedef int32_t(QK_EXTERNAL_CALL *QKExternalSecurityCheck)(const char *argument);
typedef struct QKExternalSecurityTable {
    QKExternalSecurityCheck can_access_disk;          /* argument not read */
    QKExternalSecurityCheck can_access_host;          /* host name, native */
    QKExternalSecurityCheck can_access_library;       /* always 1 */
    QKExternalSecurityCheck can_access_disk_utf8;     /* as the first */
    QKExternalSecurityCheck can_access_host_utf8;     /* host name, UTF-8 */
    QKExternalSecurityCheck can_access_library_utf8;  /* always 1 */
} QKExternalSecurityTable;
typedef void(QK_EXTERNAL_CALL *QKExternalV0ConfigureSecurityFunction)(const QKExternalSecurityTable *table);

/* ---- The new generation ---------------------------------------------------------------
 *
 * Descriptor, 16 bytes on win32: two words the engine does not read, the name, the
 * handlers. Handler record, 12 bytes: kind (1 command, 2 function, 0 ends the array),
 * name, function. */
typedef struct QKExternalVariable_ *QKExternalVariableRef;
typedef struct QKExternalObject_ *QKExternalObjectRef;

typedef uint8_t(QK_EXTERNAL_CALL *QKExternalHandlerFunction)(QKExternalVariableRef *argv, uint32_t argc,
                                                             QKExternalVariableRef result);
typedef struct QKExternalHandler {
    int32_t kind;
    const char *name;
    QKExternalHandlerFunction function;
} QKExternalHandler;

typedef struct QKExternalDescriptor {
    uint32_t reserved1;
    uint32_t reserved2;
    const char *name;
    const QKExternalHandler *handlers;
} QKExternalDescriptor;

enum { kQKExternalHandlerEnd = 0, kQKExternalHandlerCommand = 1, kQKExternalHandlerFunction = 2 };

/* Error codes of the interface functions. */
typedef uint32_t QKExternalError;
enum {
    kQKExternalErrorNone = 0,
    kQKExternalErrorOutOfMemory = 1,
    kQKExternalErrorNotImplemented = 2,
    kQKExternalErrorNoVariable = 3,
    kQKExternalErrorNoValue = 4,
    kQKExternalErrorNoIterator = 5,
    kQKExternalErrorBadForm = 8,
    kQKExternalErrorNotABoolean = 9,
    kQKExternalErrorNotANumber = 10,
    kQKExternalErrorNotAnInteger = 11,
    kQKExternalErrorArrayHasNoText = 12,
    kQKExternalErrorZeroByte = 13,
    kQKExternalErrorNotAnArray = 14,
    kQKExternalErrorOutOfRange = 16,
    kQKExternalErrorNoObject = 18,
    kQKExternalErrorBadVariableQuery = 19,
    kQKExternalErrorBadContextQuery = 20,
    kQKExternalErrorNoHandle = 23,
    kQKExternalErrorNoText = 24,
    kQKExternalErrorNoMessage = 25,
    kQKExternalErrorNoArguments = 26,
    kQKExternalErrorNotAChunk = 27,
    kQKExternalErrorObjectGone = 29,
    kQKExternalErrorNoDefaultStack = 30,
    kQKExternalErrorScriptError = 32,
    kQKExternalErrorScriptExit = 33,
    kQKExternalErrorNoPropertyName = 34,
    kQKExternalErrorNoValueVariable = 35,
    kQKExternalErrorBadInterfaceQuery = 36
};

/* The option word: bits 0-7 the form of the plug-in side value; 26-27 number to text
 * (0 context, 1 "%f", 2 "%e", 3 "%0.16g"); 28-29 octal (0 context, 1 yes, 2/3 no); 30-31 key
 * comparison (0 context, 1 case-sensitive, 2/3 caseless). */
enum {
    kQKExternalFormVariable = 0,
    kQKExternalFormBoolean = 1,
    kQKExternalFormInteger = 2,
    kQKExternalFormCardinal = 3,
    kQKExternalFormReal = 4,
    kQKExternalFormNativeChars = 5,
    kQKExternalFormNativeCString = 6,
    kQKExternalFormUTF8Chars = 7,
    kQKExternalFormUTF8CString = 8,
    kQKExternalFormUTF16Chars = 9,
    kQKExternalFormUTF16CString = 10,
    kQKExternalFormNativeChar = 22
};
#define QK_EXTERNAL_NUMBER_FORMAT(bits) ((uint32_t)(bits) << 26)
#define QK_EXTERNAL_OCTAL(bits) ((uint32_t)(bits) << 28)
#define QK_EXTERNAL_CASE(bits) ((uint32_t)(bits) << 30)

/* {pointer, length} forms 5, 7 and 9. */
typedef struct QKExternalChars {
    const void *buffer;
    uint32_t length;
} QKExternalChars;

typedef struct QKExternalObjectRect {
    int32_t left, top, right, bottom;
} QKExternalObjectRect;

typedef void(QK_EXTERNAL_CALL *QKExternalThreadCallback)(void *context, uint32_t flags);

typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalRunOnMainThreadFunction)(QKExternalThreadCallback callback,
                                                                             void *context, uint32_t flags);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalContextQueryLegacyFunction)(uint32_t tag, void *r_value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableCreateFunction)(QKExternalVariableRef *r_var);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableRetainFunction)(QKExternalVariableRef var);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableReleaseFunction)(QKExternalVariableRef var);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableQueryFunction)(QKExternalVariableRef var,
                                                                           uint32_t query, void *r_value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableClearFunction)(QKExternalVariableRef var);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableExchangeFunction)(QKExternalVariableRef a,
                                                                              QKExternalVariableRef b);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableStoreFunction)(QKExternalVariableRef var,
                                                                           uint32_t options, const void *value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableFetchFunction)(QKExternalVariableRef var,
                                                                           uint32_t options, void *r_value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableAppendFunction)(QKExternalVariableRef var,
                                                                            uint32_t options, const void *value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalReservedFunction)(void);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableCountKeysFunction)(QKExternalVariableRef var,
                                                                               uint32_t *r_count);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableIterateKeysFunction)(QKExternalVariableRef var,
                                                                                 uint32_t *x_iterator,
                                                                                 uint32_t options, void *r_key,
                                                                                 QKExternalVariableRef *r_element);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableRemoveKeyFunction)(QKExternalVariableRef var,
                                                                               uint32_t options, const void *key);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalVariableLookupKeyFunction)(QKExternalVariableRef var,
                                                                               uint32_t options, const void *key,
                                                                               uint8_t create,
                                                                               QKExternalVariableRef *r_element);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectResolveFunction)(const char *chunk,
                                                                           QKExternalObjectRef *r_object);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectExistsFunction)(QKExternalObjectRef object,
                                                                          uint8_t *r_exists);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectRetainFunction)(QKExternalObjectRef object);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectReleaseFunction)(QKExternalObjectRef object);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectDispatchFunction)(QKExternalObjectRef object,
                                                                            uint8_t is_function,
                                                                            const char *message,
                                                                            QKExternalVariableRef *argv,
                                                                            uint32_t argc, uint32_t *r_status);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalWaitFunction)(uint32_t reserved, uint32_t options);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalWaitBreakFunction)(void);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectGetFunction)(QKExternalObjectRef object,
                                                                       uint32_t options, const char *property,
                                                                       const char *key,
                                                                       QKExternalVariableRef value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectSetFunction)(QKExternalObjectRef object,
                                                                       uint32_t options, const char *property,
                                                                       const char *key,
                                                                       QKExternalVariableRef value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalInterfaceQueryFunction)(uint32_t query, double *r_value);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalObjectUpdateFunction)(QKExternalObjectRef object,
                                                                          uint32_t options,
                                                                          const QKExternalObjectRect *rect);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalContextEvaluateFunction)(const char *expression,
                                                                             uint32_t reserved1,
                                                                             uint32_t reserved2,
                                                                             uint32_t reserved3,
                                                                             QKExternalVariableRef result);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalContextExecuteFunction)(const char *statements);
typedef QKExternalError(QK_EXTERNAL_CALL *QKExternalContextQueryFunction)(uint32_t tag, uint32_t options,
                                                                          void *r_value);

enum { kQKExternalInterfaceVersion = 6 };

/* Version 6, then the 31 functions in this order. */
typedef struct QKExternalInterface {
    uint32_t version;
    QKExternalRunOnMainThreadFunction run_on_main_thread;          /* 1 */
    QKExternalContextQueryLegacyFunction context_query_legacy;     /* 2 */
    QKExternalVariableCreateFunction variable_create;              /* 3 */
    QKExternalVariableRetainFunction variable_retain;              /* 4 */
    QKExternalVariableReleaseFunction variable_release;            /* 5 */
    QKExternalVariableQueryFunction variable_query;                /* 6 */
    QKExternalVariableClearFunction variable_clear;                /* 7 */
    QKExternalVariableExchangeFunction variable_exchange;          /* 8 */
    QKExternalVariableStoreFunction variable_store;                /* 9 */
    QKExternalVariableFetchFunction variable_fetch;                /* 10 */
    QKExternalVariableAppendFunction variable_append;              /* 11 */
    QKExternalReservedFunction reserved12;                         /* 12 */
    QKExternalReservedFunction reserved13;                         /* 13 */
    QKExternalVariableCountKeysFunction variable_count_keys;       /* 14 */
    QKExternalVariableIterateKeysFunction variable_iterate_keys;   /* 15 */
    QKExternalVariableRemoveKeyFunction variable_remove_key;       /* 16 */
    QKExternalVariableLookupKeyFunction variable_lookup_key;       /* 17 */
    QKExternalObjectResolveFunction object_resolve;                /* 18 */
    QKExternalObjectExistsFunction object_exists;                  /* 19 */
    QKExternalObjectRetainFunction object_retain;                  /* 20 */
    QKExternalObjectReleaseFunction object_release;                /* 21 */
    QKExternalObjectDispatchFunction object_dispatch;              /* 22 */
    QKExternalWaitFunction wait;                                   /* 23 */
    QKExternalWaitBreakFunction wait_break;                        /* 24 */
    QKExternalObjectGetFunction object_get;                        /* 25 */
    QKExternalObjectSetFunction object_set;                        /* 26 */
    QKExternalInterfaceQueryFunction interface_query;              /* 27 */
    QKExternalObjectUpdateFunction object_update;                  /* 28 */
    QKExternalContextEvaluateFunction context_evaluate;            /* 29 */
    QKExternalContextExecuteFunction context_execute;              /* 30 */
    QKExternalContextQueryFunction context_query;                  /* 31 */
} QKExternalInterface;

typedef const QKExternalDescriptor *(QK_EXTERNAL_CALL *QKExternalDescribeFunction)(void);
typedef uint8_t(QK_EXTERNAL_CALL *QKExternalInitializeFunction)(const QKExternalInterface *table);
typedef void(QK_EXTERNAL_CALL *QKExternalFinalizeFunction)(void);

/* Flags of run_on_main_thread: bit 0 do not wait, bit 1 callback gets 0 as flags, bit 2 the
 * immediate queue; bits 4 and 5 together run at once on the calling thread. */
enum {
    kQKExternalRunNoWait = 0x1,
    kQKExternalRunNoFlags = 0x2,
    kQKExternalRunImmediate = 0x4,
    kQKExternalRunHere = 0x30
};

#if defined(_WIN32) && !defined(_WIN64)
#ifdef __cplusplus
#define QK_EXTERNAL_ASSERT static_assert
#else
#define QK_EXTERNAL_ASSERT _Static_assert
#endif
QK_EXTERNAL_ASSERT(sizeof(QKExternalV0Handler) == 20, "old handler record");
QK_EXTERNAL_ASSERT(sizeof(QKExternalHandler) == 12, "new handler record");
QK_EXTERNAL_ASSERT(sizeof(QKExternalDescriptor) == 16, "descriptor");
QK_EXTERNAL_ASSERT(sizeof(QKExternalV0CallbackTable) == 57 * 4, "callback table");
QK_EXTERNAL_ASSERT(sizeof(QKExternalInterface) == 32 * 4, "interface table");
QK_EXTERNAL_ASSERT(sizeof(QKExternalString) == 8, "string");
QK_EXTERNAL_ASSERT(sizeof(QKExternalArray) == 12, "array");
#endif

#ifdef __cplusplus
}
#endif

#endif
