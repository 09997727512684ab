/* A new-generation plug-in: command "xHello", functions "xAdd" and "xEcho", lifecycle
 * counters, and handlers that call back into the engine. */
#include <stdlib.h>
#include <string.h>

#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

static const QKExternalInterface *s_table;
static int s_describes, s_initializes, s_finalizes;
static QKExternalVariableRef s_kept;

static void SetText(QKExternalVariableRef var, const char *text) {
    s_table->variable_store(var, kQKExternalFormUTF8CString, &text);
}

static void SetCode(QKExternalVariableRef var, uint32_t code) {
    s_table->variable_store(var, kQKExternalFormCardinal, &code);
}

static uint8_t QK_EXTERNAL_CALL Hello(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    SetText(result, "hello from the plug-in");
    return 1;
}

static uint8_t QK_EXTERNAL_CALL Add(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    double a = 0, b = 0;
    if (argc != 2 || s_table->variable_fetch(argv[0], kQKExternalFormReal, &a) != 0 ||
        s_table->variable_fetch(argv[1], kQKExternalFormReal, &b) != 0) {
        SetText(result, "xAdd needs two numbers");
        return 0;
    }
    a += b;
    s_table->variable_store(result, kQKExternalFormReal, &a);
    return 1;
}

static uint8_t QK_EXTERNAL_CALL Echo(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    if (argc > 0)
        s_table->variable_store(result, kQKExternalFormVariable, argv[0]);
    return 1;
}

/* Stores its second argument into the first, which arrives by reference when the caller
 * passed a variable. */
static uint8_t QK_EXTERNAL_CALL Assign(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    if (argc == 2)
        s_table->variable_store(argv[0], kQKExternalFormVariable, argv[1]);
    return 1;
}

/* Keeps "it" of the calling handler beyond the call. */
static uint8_t QK_EXTERNAL_CALL KeepIt(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    QKExternalVariableRef it = NULL;
    if (s_table->context_query(4, 0, &it) != 0)
        return 0;
    s_table->variable_retain(it);
    if (s_kept != NULL)
        s_table->variable_release(s_kept);
    s_kept = it;
    SetText(it, "set through it");
    return 1;
}

/* The code that fetching the kept "it" answers now. */
static uint8_t QK_EXTERNAL_CALL UseKept(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    const char *text = NULL;
    SetCode(result, s_table->variable_fetch(s_kept, kQKExternalFormUTF8CString, &text));
    if (text != NULL)
        free((void *)text);
    return 1;
}

static uint8_t QK_EXTERNAL_CALL Eval(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    char *text = NULL;
    if (argc != 1 || s_table->variable_fetch(argv[0], kQKExternalFormUTF8CString, &text) != 0)
        return 0;
    uint32_t code = s_table->context_evaluate(text, 0, 0, 0, result);
    free(text);
    if (code != 0)
        SetCode(result, code);
    return code == 0;
}

static uint8_t QK_EXTERNAL_CALL Run(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    char *text = NULL;
    if (argc != 1 || s_table->variable_fetch(argv[0], kQKExternalFormUTF8CString, &text) != 0)
        return 0;
    SetCode(result, s_table->context_execute(text));
    free(text);
    return 1;
}

/* Sends its argument as a command to "me" and answers the dispatch status. */
static uint8_t QK_EXTERNAL_CALL Dispatch(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    char *text = NULL;
    QKExternalObjectRef me = NULL;
    uint32_t status = 99;
    if (argc < 1 || s_table->variable_fetch(argv[0], kQKExternalFormUTF8CString, &text) != 0 ||
        s_table->context_query(1, 0, &me) != 0)
        return 0;
    uint32_t code = s_table->object_dispatch(me, 0, text, argv + 1, argc - 1, &status);
    s_table->object_release(me);
    free(text);
    char answer[32];
    answer[0] = (char)('0' + code / 10 % 10);
    answer[1] = (char)('0' + code % 10);
    answer[2] = ',';
    answer[3] = (char)('0' + status % 10);
    answer[4] = 0;
    SetText(result, answer);
    return 1;
}

/* Reads or sets a property of "me": xProp(name) or xProp(name, value). */
static uint8_t QK_EXTERNAL_CALL Prop(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    char *name = NULL;
    QKExternalObjectRef me = NULL;
    if (argc < 1 || s_table->variable_fetch(argv[0], kQKExternalFormUTF8CString, &name) != 0 ||
        s_table->context_query(1, 0, &me) != 0)
        return 0;
    uint32_t code = argc > 1 ? s_table->object_set(me, 0, name, NULL, argv[1])
                             : s_table->object_get(me, 0, name, NULL, result);
    s_table->object_release(me);
    free(name);
    if (code != 0)
        SetCode(result, code);
    return code == 0;
}

/* xUpdate(chunk) redraws the object the chunk names; xUpdate(chunk, left, top, right,
 * bottom) that rectangle of it. Answers the interface's code. */
static uint8_t QK_EXTERNAL_CALL Update(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    char *chunk = NULL;
    QKExternalObjectRef object = NULL;
    QKExternalObjectRect rect = {0, 0, 0, 0};
    int32_t *sides[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    if (argc < 1 || s_table->variable_fetch(argv[0], kQKExternalFormUTF8CString, &chunk) != 0)
        return 0;
    uint32_t code = s_table->object_resolve(chunk, &object);
    free(chunk);
    for (uint32_t i = 0; code == 0 && argc == 5 && i < 4; i++)
        code = s_table->variable_fetch(argv[i + 1], kQKExternalFormInteger, sides[i]);
    if (code == 0)
        code = s_table->object_update(object, argc == 5 ? 1 : 0, argc == 5 ? &rect : NULL);
    if (object != NULL)
        s_table->object_release(object);
    SetCode(result, code);
    return 1;
}

/* The main-thread post from a thread of the plug-in's own. */
struct ThreadRun {
    uint32_t flags;
    uint32_t answer;
    int ran;
    int done;
};
static struct ThreadRun s_run;

static void QK_EXTERNAL_CALL OnMain(void *context, uint32_t flags) {
    __atomic_add_fetch(&((struct ThreadRun *)context)->ran, 1, __ATOMIC_SEQ_CST);
}

#ifdef _WIN32
static DWORD WINAPI PostFromThread(LPVOID argument) {
#else
static void *PostFromThread(void *argument) {
#endif
    struct ThreadRun *run = (struct ThreadRun *)argument;
    run->answer = s_table->run_on_main_thread(OnMain, run, run->flags);
    __atomic_store_n(&run->done, 1, __ATOMIC_SEQ_CST);
    s_table->wait_break();
    return 0;
}

/* xPost(flags): starts the thread and answers "answer,ran" once it has posted. The engine
 * thread waits for events meanwhile, so that a waiting post can run. */
static uint8_t QK_EXTERNAL_CALL Post(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    uint32_t flags = 0;
    if (argc != 1 || s_table->variable_fetch(argv[0], kQKExternalFormCardinal, &flags) != 0)
        return 0;
    s_run.flags = flags;
    s_run.answer = 77;
    s_run.ran = 0;
    s_run.done = 0;
#ifdef _WIN32
    HANDLE thread = CreateThread(NULL, 0, PostFromThread, &s_run, 0, NULL);
#else
    pthread_t thread;
    pthread_create(&thread, NULL, PostFromThread, &s_run);
#endif
    while (!__atomic_load_n(&s_run.done, __ATOMIC_SEQ_CST))
        s_table->wait(0, 1);
#ifdef _WIN32
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_join(thread, NULL);
#endif
    char answer[16];
    answer[0] = (char)('0' + s_run.answer % 10);
    answer[1] = ',';
    answer[2] = (char)('0' + __atomic_load_n(&s_run.ran, __ATOMIC_SEQ_CST) % 10);
    answer[3] = 0;
    SetText(result, answer);
    return 1;
}

static uint8_t QK_EXTERNAL_CALL Ran(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    SetCode(result, (uint32_t)__atomic_load_n(&s_run.ran, __ATOMIC_SEQ_CST));
    return 1;
}

static uint8_t QK_EXTERNAL_CALL Fail(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    SetText(result, "the plug-in refused");
    return 0;
}

static const QKExternalHandler kHandlers[] = {
    {kQKExternalHandlerCommand, "xHello", Hello},   {kQKExternalHandlerFunction, "xAdd", Add},
    {kQKExternalHandlerFunction, "xEcho", Echo},    {kQKExternalHandlerCommand, "xAssign", Assign},
    {kQKExternalHandlerCommand, "xKeepIt", KeepIt}, {kQKExternalHandlerFunction, "xUseKept", UseKept},
    {kQKExternalHandlerFunction, "xEval", Eval},    {kQKExternalHandlerFunction, "xRun", Run},
    {kQKExternalHandlerFunction, "xDispatch", Dispatch}, {kQKExternalHandlerFunction, "xProp", Prop},
    {kQKExternalHandlerFunction, "xPost", Post},    {kQKExternalHandlerFunction, "xRan", Ran},
    {kQKExternalHandlerCommand, "xFail", Fail},     {kQKExternalHandlerFunction, "xUpdate", Update},
    {kQKExternalHandlerEnd, NULL, NULL},
};

static const QKExternalDescriptor kDescriptor = {0, 0, "qkx_new", kHandlers};

QK_PLUGIN_EXPORT const QKExternalDescriptor *QK_EXTERNAL_CALL QKExternalDescribe(void) {
    s_describes++;
    return &kDescriptor;
}

QK_PLUGIN_EXPORT uint8_t QK_EXTERNAL_CALL QKExternalInitialize(const QKExternalInterface *table) {
    if (table == NULL || table->version != kQKExternalInterfaceVersion)
        return 0;
    s_table = table;
    s_initializes++;
    return 1;
}

QK_PLUGIN_EXPORT void QK_EXTERNAL_CALL QKExternalFinalize(void) {
    s_finalizes++;
}

/* For the tests: 0 describes, 1 initializes, 2 finalizes. */
QK_PLUGIN_EXPORT int QK_EXTERNAL_CALL qkx_new_count(int which) {
    return which == 0 ? s_describes : which == 1 ? s_initializes : s_finalizes;
}
