// Plug-in calls: 100,000 "get xAdd(i, 1)" through the new generation and through an old
// "f" record, each against a function handler of the stack's own script returning a + b in
// the same loop; and a message that nobody handles sent to a stack whose table holds 1,000
// plug-in handlers, against the same stack without one. The libraries live in the program
// (the loader's module lookups answer them), so that the rows time the calls themselves.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/engine_execution.h"
#include "exec/externals/externals.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/script_state.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "tests/engine/test_services.h"
#include "util/random_sort.h"

namespace {

// One pointer serves both libraries that have the new entry points: bench_new and bench_many
// register the same InitializeNew, which stores the table here. Add reads it on each call, so an
// initialisation has to come before the first xAdd.
const QKExternalInterface *s_table;

// The two status conventions are opposite: a table function answers 0 for success, while the
// handler itself returns 1 for success and 0 for failure. With a wrong argument count or a value
// that can't be fetched as a real, it leaves before touching result.
uint8_t QK_EXTERNAL_CALL Add(QKExternalVariableRef *argv, uint32_t argc, QKExternalVariableRef result) {
    double a = 0, b = 0;
    if (argc != 2 || s_table->variable_fetch(argv[0], kQKExternalFormReal, &a) != 0 ||
        s_table->variable_fetch(argv[1], kQKExternalFormReal, &b) != 0)
        return 0;
    a += b;
    s_table->variable_store(result, kQKExternalFormReal, &a);
    return 1;
}

// The entry with a zero kind and null pointers marks the end of the list; s_many gets the same
// last entry in World.
const QKExternalHandler kNewHandlers[] = {{kQKExternalHandlerFunction, "xAdd", Add}, {0, nullptr, nullptr}};
const QKExternalDescriptor kNewDescriptor = {0, 0, "bench_new", kNewHandlers};
const QKExternalDescriptor *QK_EXTERNAL_CALL DescribeNew() {
    return &kNewDescriptor;
}
uint8_t QK_EXTERNAL_CALL InitializeNew(const QKExternalInterface *table) {
    s_table = table;
    return 1;
}

// Arguments and result are text here, so each call parses two decimals and prints their sum:
// "100000" and "1" give "100001". Any count but two gives "0". The result is a strdup copy because
// text is gone once the handler returns.
void QK_EXTERNAL_CALL OldAdd(char **argv, int32_t argc, char **r_result, int32_t *r_pass, int32_t *r_error) {
    // A 64-bit long prints in at most 20 characters with its sign, so 32 also holds the
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%ld", argc == 2 ? std::atol(argv[0]) + std::atol(argv[1]) : 0L);
    *r_result = strdup(text);
    *r_pass = 0;
    *r_error = 0;
}
const QKExternalV0Handler kOldHandlers[] = {{"oAdd", "f", nullptr, OldAdd, nullptr}, {"", "", nullptr, nullptr, nullptr}};
// The release function that belongs to OldAdd's results: strdup allocates with malloc, so they
// have to go back through free of the same C library.
void QK_EXTERNAL_CALL PluginFree(void *pointer) {
    std::free(pointer);
}
void QK_EXTERNAL_CALL GetTable(const QKExternalV0CallbackTable *, QKExternalFreeFunction, const char **r_name,
                               const QKExternalV0Handler **r_handlers, QKExternalFreeFunction *r_free) {
    *r_name = "bench_old";
    *r_handlers = kOldHandlers;
    *r_free = PluginFree;
}

// A thousand commands for the unhandled-message row.
std::vector<std::string> s_many_names;
// A chain of borrowed pointers: each entry points at the characters of a string in s_many_names,
// and s_many_descriptor points at this vector's storage. Once World has linked them, neither
// vector may grow or be changed.
std::vector<QKExternalHandler> s_many;
// Empty until World's constructor fills it, which has to happen before DescribeMany hands it out.
QKExternalDescriptor s_many_descriptor;
uint8_t QK_EXTERNAL_CALL Nothing(QKExternalVariableRef *, uint32_t, QKExternalVariableRef) {
    return 1;
}
const QKExternalDescriptor *QK_EXTERNAL_CALL DescribeMany() {
    return &s_many_descriptor;
}

// A pretend module. The address of the element itself serves as the module handle.
struct Library {
    const char *name;
    std::vector<std::pair<const char *, void *>> symbols;
};

class BenchServices : public QKTestServices {
public:
    // Handles given out by loadModule point into this vector, so it is filled once, before the
    // stacks are made, and left alone afterwards.
    std::vector<Library> libraries;
    void *loadModule(QKStringRef path) override {
        for (Library &library : libraries)
            if (QKStringIsEqualToCString(path, library.name, kQKStringOptionExact))
                return &library;
        return nullptr;
    }
    // The module must be a pointer that loadModule returned, as the cast is unchecked. A missing
    // symbol gives null: bench_old lists only getXtable, so asking it for QKExternalDescribe finds
    // nothing.
    void *resolveModuleSymbol(void *module, QKStringRef name) override {
        for (auto &symbol : static_cast<Library *>(module)->symbols)
            if (QKStringIsEqualToCString(name, symbol.first, kQKStringOptionExact))
                return symbol.second;
        return nullptr;
    }
};

// The three loops differ only in the function they call, so the difference between two runs is the
// cost of the call. Each returns the last sum, 100000 + 1 = 100001, which is the number World::run
// insists on.
const char *kScript = "on runNew\n"
                      "  repeat with i = 1 to 100000\n    get xAdd(i, 1)\n  end repeat\n  return it\n"
                      "end runNew\n"
                      "on runOld\n"
                      "  repeat with i = 1 to 100000\n    get oAdd(i, 1)\n  end repeat\n  return it\n"
                      "end runOld\n"
                      "on runScript\n"
                      "  repeat with i = 1 to 100000\n    get sumOf(i, 1)\n  end repeat\n  return it\n"
                      "end runScript\n"
                      "function sumOf a, b\n  return a + b\nend sumOf\n";

// Prints the execution errors and then the parse errors, as far as those lists exist, and ends the
// process, so callers need no way back.
[[noreturn]] void Fail(const char *what, const char *handler) {
    QKStringRef errors = nullptr;
    char *text = nullptr;
    if (QKexecutionerrors != nullptr && QKexecutionerrors->copyText(errors))
        QKStringConvertToCString(errors, text);
    std::fprintf(stderr, "%s: %s\n%s\n", handler, what, text != nullptr ? text : "");
    if (QKparseerrors != nullptr && QKparseerrors->copyText(errors) && QKStringConvertToCString(errors, text))
        std::fprintf(stderr, "parse: %s\n", text);
    std::abort();
}

// The engine is given the address of services, so a World must stay where it was built; TheWorld
// keeps the single one in static storage.
struct World {
    BenchServices services;
    QKStack *calls = nullptr, *many = nullptr, *plain = nullptr;

    World() {
        for (int i = 0; i < 1000; i++)
            s_many_names.push_back("externalCommand" + std::to_string(i));
        // A second loop on purpose: while s_many_names still grows, its strings may move and
        // pointers from c_str would dangle.
        for (const std::string &name : s_many_names)
            s_many.push_back({kQKExternalHandlerCommand, name.c_str(), Nothing});
        s_many.push_back({0, nullptr, nullptr});
        s_many_descriptor = {0, 0, "bench_many", s_many.data()};
        services.libraries = {
            {"bench_new", {{"QKExternalDescribe", reinterpret_cast<void *>(DescribeNew)},
                           {"QKExternalInitialize", reinterpret_cast<void *>(InitializeNew)}}},
            {"bench_old", {{"getXtable", reinterpret_cast<void *>(GetTable)}}},
            {"bench_many", {{"QKExternalDescribe", reinterpret_cast<void *>(DescribeMany)},
                            {"QKExternalInitialize", reinterpret_cast<void *>(InitializeNew)}}},
        };
        // Installed ahead of the stacks, because the library names they are given below can be
        // found only through this object.
        QKSystemSetServices(&services);
        QKUtilityInitialize();
        QKEngineResetGlobals();
        QKNamesInitialize();
        QKScriptErrorListsCreate();
        QKVariable::createWithCString("QKresult", QKresult);
        QKEngineStateUseResultVariable();
        QKDeletionPoolCreateRoot();
        QKdisplay = new QKDisplay;
        QKdispatcher = new QKDispatcher;
        QKScriptStateReset();
        QKnoui = true;
        QKExternalsInstall();
        QKstacktop = __builtin_frame_address(0);
        QKrecursionlimit = 0x7FFFFFFF;
        calls = make("calls", kScript, "bench_new\nbench_old");
        many = make("many", "", "bench_many");
        plain = make("plain", "", "");
        // Without this check a failed load would go unnoticed in the unhandled-message row, which
        // would then compare two stacks without plug-ins. The plain stack is left out because it
        // names no libraries.
        if (calls->getExternalHandlers() == nullptr || many->getExternalHandlers() == nullptr)
            Fail("no externals", "the world");
        if (!calls->parseScript(false, true))
            Fail("the script does not compile", "the world");
    }

    // Takes the library names as one text, one per line. The local references to both strings are
    // released after the stack has been given them, and the stack gets a current card before it is
    // opened.
    QKStack *make(const char *name, const char *script, const char *externals) {
        QKStack *s = new QKStack;
        s->assignNameFromCString(name);
        QKStringRef text = nullptr, lines = nullptr;
        QKStringCreateWithCString(script, text);
        QKStringCreateWithCString(externals, lines);
        s->setScriptValue(text);
        s->setExternals(lines);
        QKValueRelease(text);
        QKValueRelease(lines);
        QKCard *card = new QKCard;
        s->addCard(card);
        s->setCurrentCard(card);
        QKdispatcher->appendStack(s);
        s->windowCreated();
        // Open, as a stack with its window is: a closed one with externals is realised first.
        s->open();
        card->open();
        return s;
    }

    // Sends the message to the stack, whose handler runs the loop; aborts unless it answers
    // 100001.
    void run(const char *message) {
        QKStringRef text = nullptr;
        QKStringCreateWithCString(message, text);
        QKExecutionContext ctx(calls);
        QKEngineExecSend(ctx, text, calls);
        QKValueRelease(text);
        double answer = 0;
        QKValueRef value = QKresult->getValueRef();
        // The conversion has a context of its own, so ctx.status speaks only of the send.
        QKExecutionContext convert;
        // The order matters: the result is converted only after a normal send, and compared only
        // after a successful conversion. 100001 is exact in a double, so plain inequality is
        // enough.
        if (ctx.status != kQKExecutionStatusNormal || !convert.convertToReal(value, answer) || answer != 100001)
            Fail("a wrong answer", message);
    }
};

// Built by whichever row runs first. A World at namespace scope would be constructed before main,
// and so before the value library is started.
World &TheWorld() {
    static World world;
    return world;
}

// One unit of n is a whole script run of 100,000 calls. The send and the check of the answer
// happen once per run on both sides, so they hardly weigh on the ratio.
void BM_NewGeneration(benchmark::State &state) {
    World &w = TheWorld();
    QKBenchPair(
        state, {"100,000 get xAdd(i, 1), new generation", "the script's function sumOf", 100000},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                w.run("runNew");
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                w.run("runScript");
        });
}

// The baseline is the same runScript as in the row above, which lets the two generations be
// compared with each other.
void BM_OldGeneration(benchmark::State &state) {
    World &w = TheWorld();
    QKBenchPair(
        state, {"100,000 get oAdd(i, 1), old \"f\" record", "the script's function sumOf", 100000},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                w.run("runOld");
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                w.run("runScript");
        });
}

// Calls handle directly, without the script loop or the answer check of run. The name is made
// once, outside the timed sides, and released when both are done.
void BM_UnhandledMessage(benchmark::State &state) {
    World &w = TheWorld();
    QKNameRef name = nullptr;
    QKNameCreateWithNativeChars("nobodyHandlesThis", 17, name);
    QKBenchPair(
        state, {"an unhandled message, 1,000 plug-in handlers", "the same stack without plug-ins"},
        QK_BENCH_SIDE(w.many->handle(1, name, nullptr, w.many)), QK_BENCH_SIDE(w.plain->handle(1, name, nullptr, w.plain)));
    QKValueRelease(name);
}

QK_BENCH_ROW(BM_NewGeneration, "external_calls/new_generation");
QK_BENCH_ROW(BM_OldGeneration, "external_calls/old_generation");
QK_BENCH_ROW(BM_UnhandledMessage, "external_calls/unhandled_message");

} // namespace

// The start function brings up the value library alone; the rest of the engine follows in World's
// constructor. No finishing function is passed, so the stacks last until the process ends.
int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, [] { return QKFoundationInitialize(); }, nullptr);
}
