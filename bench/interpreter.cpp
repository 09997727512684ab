// Interpreter speed: compiling a generated 1 MiB script into a handler list against
// tokenizing the same text in the same run, and calls of a function handler that returns
// its parameter, made from C++ through a function-call node, as a script's call would be.

#include "foundation/foundation.h"
#include "kernel/dispatcher.h"
#include "kernel/display.h"
#include "kernel/globals.h"
#include "kernel/predefined_names.h"
#include "stacks/stack.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_call.h"
#include "script/handler_list.h"
#include "script/literals.h"
#include "script/parameter.h"
#include "script/tokenizer.h"
#include "script/variable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>

// Every heap allocation of the process goes through these, so that the call loop can count
// its own (there must be none). The benchmarks run on one thread.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}
static uint64_t s_allocations = 0;
extern "C" void *malloc(size_t size) {
    s_allocations++;
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size) {
    s_allocations++;
    return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, size_t size) {
    s_allocations++;
    return __libc_realloc(block, size);
}

namespace {

struct Engine {
    Engine() {
        // Memory freed stays with the process, large blocks (the tokenizers' copies of the
        // text) included, so that repeated runs of both measure the work and not the kernel
        // mapping pages afresh.
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 26);
        if (!QKFoundationInitialize() || !QKEngineResetGlobals())
            std::abort();
        QKNamesInitialize();
        if (!QKScriptErrorListsCreate() || !QKVariable::createWithCString("QKresult", QKresult))
            std::abort();
        QKdispatcher = new QKDispatcher;
        QKdisplay = new QKDisplay;
    }
};

void EnsureEngine() { static Engine engine; }

// About 1 MiB of UTF-16 units of handlers, declarations, calls and expressions.
std::u16string MakeScript() {
    std::mt19937 random(1234);
    std::u16string out = u"local sCount = 0, sName\nconstant kLimit = 100\nglobal gShared\n\n";
    const char16_t *lines[] = {
        u"  put \"a string literal, with; punctuation\" & pA * 3.25e-2 + 17 into tVar",
        u"  put (pA + pB) / 2 & comma & sName after tVar",
        u"  get helper(pA, \"two\", 3) & the answer",
        u"  someCommand pA, pB & \"x\", tVar",
        u"  put tList[pA][1] before msg",
    };
    int handler = 0;
    while (out.size() < 1024 * 1024 / 2) {
        std::u16string name = u"handler" + std::u16string(1, char16_t(u'a' + handler % 26)) +
                              std::u16string(1, char16_t(u'a' + handler / 26 % 26)) +
                              std::u16string(1, char16_t(u'0' + handler / 676 % 10));
        out += u"on " + name + u" pA, @pB\n";
        out += u"  -- a comment line with words and 12 numbers\n";
        out += u"  local tVar1 = 5, tVar2\n";
        for (int i = 0; i < 12; i++) {
            out += lines[random() % 5];
            out += char16_t(u'0' + i % 10);
            out += (i % 3 == 0) ? u" # trailing comment\n" : u"\n";
        }
        out += u"  return tVar1\nend " + name + u"\n\n";
        handler++;
    }
    return out;
}

QKStringRef MakeScriptString() {
    std::u16string source = MakeScript();
    QKStringRef script;
    if (!QKStringCreateWithChars(source.data(), uint32_t(source.size()), script))
        std::abort();
    return script;
}

void BM_TokenizeScript(benchmark::State &state) {
    EnsureEngine();
    QKStringRef script = MakeScriptString();
    for (auto _ : state) {
        QKScriptTokenizer tokenizer;
        if (!tokenizer.initForScript(nullptr, nullptr, script))
            std::abort();
        int64_t count = 0;
        int32_t kind;
        while (tokenizer.nextSkippingEndOfLines(kind) == kQKParseToken)
            count++;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(QKStringGetLength(script)) * 2);
    QKValueRelease(script);
}
BENCHMARK(BM_TokenizeScript)->Unit(benchmark::kMillisecond);

void BM_CompileScript(benchmark::State &state) {
    EnsureEngine();
    QKStringRef script = MakeScriptString();
    uint32_t handlers = 0;
    for (auto _ : state) {
        QKHandlerList *list = new QKHandlerList;
        if (list->parse(nullptr, script) != 1)
            std::abort();
        handlers = list->getHandlerCount(kQKHandlerKindMessage);
        benchmark::DoNotOptimize(handlers);
        // Freeing the list is not compiling, nor is the allocator's coalescing of what was
        // freed, which glibc would otherwise leave to the next compile's first allocations
        // (a large request makes it coalesce now; the memory stays mapped, see Engine).
        state.PauseTiming();
        delete list;
        std::free(std::malloc(1 << 20));
        state.ResumeTiming();
    }
    state.counters["handlers"] = double(handlers);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(QKStringGetLength(script)) * 2);
    QKValueRelease(script);
    QKVariableDestroyGlobals();
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);

// A stack whose script has the function, and a call node "identity(<number>)" made as the
// parser makes it, evaluated in a context of the stack's script.
void BM_FunctionCall(benchmark::State &state) {
    EnsureEngine();
    QKStack *stack = new QKStack;
    stack->setParent(QKdispatcher);
    QKStringRef script = nullptr;
    if (!QKStringCreateWithCString("function identity pValue\n  return pValue\nend identity\n", script))
        std::abort();
    stack->setScriptValue(script);
    QKValueRelease(script);
    if (!stack->parseScript(false, true))
        std::abort();

    QKNameRef name = nullptr, text = nullptr;
    if (!QKNameCreateWithNativeChars("identity", 8, name) || !QKNameCreateWithNativeChars("42", 2, text))
        std::abort();
    QKFunctionCall *call = new QKFunctionCall(name);
    call->parameters = new QKParameter;
    call->parameters->expression = new QKNumberLiteral(text, 42.0);
    QKValueRelease(name);
    QKValueRelease(text);

    QKExecutionContext context(stack, stack->getHandlerList(), nullptr);
    uint64_t before = s_allocations;
    for (auto _ : state) {
        QKExecValue value = kQKExecValueNone;
        call->eval(context, value);
        if (context.status != kQKExecutionStatusNormal)
            std::abort();
        QKExecValueClear(value);
    }
    state.counters["allocations"] = double(s_allocations - before);
    state.SetItemsProcessed(int64_t(state.iterations()));
    delete call;
    delete stack;
}
BENCHMARK(BM_FunctionCall)->Iterations(1000000)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
