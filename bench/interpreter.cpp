// Interpreter speed: compiling a generated 1 MiB script into a handler list against
// tokenizing the same text in the same run; calls of a function handler that returns its
// parameter, made from C++ through a function-call node, as a script's call would be; and
// three scripts (appends, an arithmetic loop, function calls) run in-process, each beside
// the same work in Tcl 8.6 and Lua 5.4 (when installed, timed by themselves) and a C++
// floor, in the same repetition.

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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <iterator>
#include <string>
#include <unordered_map>
#include <sys/resource.h>
#include <unistd.h>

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

// ---------------------------------------------------------------------------------------
// Script rows. Each repetition runs the engine's handler once, then the same work in Tcl and
// Lua (each interpreter times its own loop, so start-up is left out) and the C++ floor;
// the counters give each side's milliseconds and the ratios of the engine to them.

const char kRowsScript[] = "on appendRow\n"
                           "  repeat 1000000\n"
                           "    put \"x\" after s\n"
                           "  end repeat\n"
                           "  return s\n"
                           "end appendRow\n"
                           "on arithmeticRow\n"
                           "  put 0 into tSum\n"
                           "  repeat with i = 1 to 10000000\n"
                           "    put (tSum + i * i) mod 1000003 into tSum\n"
                           "  end repeat\n"
                           "  return tSum\n"
                           "end arithmeticRow\n"
                           "function f x\n"
                           "  return x + 1\n"
                           "end f\n"
                           "on callRow\n"
                           "  put 0 into x\n"
                           "  repeat 1000000\n"
                           "    put f(x) into x\n"
                           "  end repeat\n"
                           "  return x\n"
                           "end callRow\n"
                           "on arrayRow\n"
                           "  repeat with i = 1 to 1000000\n"
                           "    put i into a[\"k\" & i]\n"
                           "  end repeat\n"
                           "  put 0 into tSum\n"
                           "  repeat with i = 1 to 1000000\n"
                           "    put tSum + a[\"k\" & i] into tSum\n"
                           "  end repeat\n"
                           "  return tSum\n"
                           "end arrayRow\n"
                           "on splitRow\n"
                           "  repeat with i = 1 to 1000000\n"
                           "    put i & \",\" after t\n"
                           "  end repeat\n"
                           "  split t by \",\"\n"
                           "  combine t by \",\"\n"
                           "  repeat with i = 1 to 100000\n"
                           "    put i into u[i]\n"
                           "    put i into v[i + 50000]\n"
                           "  end repeat\n"
                           "  put u into w\n"
                           "  union u with v\n"
                           "  intersect w with v\n"
                           "  put 0 into n\n"
                           "  repeat for each key k in u\n"
                           "    add 1 to n\n"
                           "  end repeat\n"
                           "  repeat for each key k in w\n"
                           "    add 1 to n\n"
                           "  end repeat\n"
                           "  return length(t) + n\n"
                           "end splitRow\n";

// Each prints the row's microseconds by its own clock (not used: the process's CPU time is
// taken instead) and its answer.
const char kTclScript[] = "proc appendRow {} {\n"
                          "  set s {}\n"
                          "  for {set i 0} {$i < 1000000} {incr i} { append s x }\n"
                          "  return [string length $s]\n"
                          "}\n"
                          "proc arithmeticRow {} {\n"
                          "  set sum 0\n"
                          "  for {set i 1} {$i <= 10000000} {incr i} { set sum [expr {($sum + $i * $i) % 1000003}] }\n"
                          "  return $sum\n"
                          "}\n"
                          "proc f {x} { return [expr {$x + 1}] }\n"
                          "proc callRow {} {\n"
                          "  set x 0\n"
                          "  for {set i 0} {$i < 1000000} {incr i} { set x [f $x] }\n"
                          "  return $x\n"
                          "}\n"
                          "proc arrayRow {} {\n"
                          "  for {set i 1} {$i <= 1000000} {incr i} { set a(k$i) $i }\n"
                          "  set sum 0\n"
                          "  for {set i 1} {$i <= 1000000} {incr i} { set sum [expr {$sum + $a(k$i)}] }\n"
                          "  return $sum\n"
                          "}\n"
                          "proc startupRow {} { return 0 }\n"
                          "set row [lindex $argv 0]\n"
                          "set t [clock microseconds]\n"
                          "set r [$row]\n"
                          "puts \"[expr {[clock microseconds] - $t}] $r\"\n";

const char kLuaScript[] = "function appendRow()\n"
                          "  local t = {}\n"
                          "  for i = 1, 1000000 do t[i] = 'x' end\n"
                          "  return #table.concat(t)\n"
                          "end\n"
                          "function arithmeticRow()\n"
                          "  local sum = 0\n"
                          "  for i = 1, 10000000 do sum = (sum + i * i) % 1000003 end\n"
                          "  return sum\n"
                          "end\n"
                          "function f(x) return x + 1 end\n"
                          "function callRow()\n"
                          "  local x = 0\n"
                          "  for i = 1, 1000000 do x = f(x) end\n"
                          "  return x\n"
                          "end\n"
                          "function arrayRow()\n"
                          "  local a = {}\n"
                          "  for i = 1, 1000000 do a['k' .. i] = i end\n"
                          "  local sum = 0\n"
                          "  for i = 1, 1000000 do sum = sum + a['k' .. i] end\n"
                          "  return sum\n"
                          "end\n"
                          "function startupRow() return 0 end\n"
                          "local t = os.clock()\n"
                          "local r = _G[arg[1]]()\n"
                          "print(math.floor((os.clock() - t) * 1e6) .. ' ' .. math.floor(r))\n";

// CPU time, so that a loaded machine slows every side alike: the engine's and the floor's
// of this thread, an interpreter's of its whole process less its start-up.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ChildrenSeconds() {
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The path of an interpreter on PATH, or empty.
std::string FindProgram(const char *name) {
    const char *path = std::getenv("PATH");
    std::string all = path != nullptr ? path : "";
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(':', start);
        std::string candidate = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        candidate += std::string("/") + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "";
}

// The script of one interpreter, written once to the temporary folder.
std::string WriteScript(const char *name, const char *text) {
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/qk-bench-" + std::to_string(getpid()) + name;
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fputs(text, f) < 0 || std::fclose(f) != 0)
        std::abort();
    return path;
}

// Runs one row in an interpreter: the CPU milliseconds of its process, and its answer in
// r_answer; -1 when the interpreter is missing.
double RunInterpreterProcess(const std::string &program, const std::string &script, const char *row,
                             std::string &r_answer) {
    if (program.empty())
        return -1;
    std::string command = program + " " + script + " " + row;
    double before = ChildrenSeconds();
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        std::abort();
    char line[256] = {};
    bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read)
        std::abort();
    double seconds = ChildrenSeconds() - before;
    double micros = 0;
    char answer[128] = {};
    if (std::sscanf(line, "%lf %127s", &micros, answer) != 2)
        std::abort();
    r_answer = answer;
    return seconds * 1000.0;
}

// The row's time less that of a row that does nothing (start-up and reading the script).
double RunInterpreter(const std::string &program, const std::string &script, const char *row,
                      std::string &r_answer) {
    std::string nothing;
    double startup = RunInterpreterProcess(program, script, "startupRow", nothing);
    double total = RunInterpreterProcess(program, script, row, r_answer);
    return total < 0 ? -1 : total - startup;
}

struct ScriptRows {
    ScriptRows() {
        EnsureEngine();
        stack = new QKStack;
        stack->setParent(QKdispatcher);
        QKStringRef script = nullptr;
        if (!QKStringCreateWithCString(kRowsScript, script))
            std::abort();
        stack->setScriptValue(script);
        QKValueRelease(script);
        if (!stack->parseScript(false, true))
            std::abort();
        tcl = FindProgram("tclsh8.6");
        lua = FindProgram("lua5.4");
        tcl_script = WriteScript(".tcl", kTclScript);
        lua_script = WriteScript(".lua", kLuaScript);
    }
    ~ScriptRows() {
        std::remove(tcl_script.c_str());
        std::remove(lua_script.c_str());
    }
    // Runs the message handler of the row; its milliseconds, and "the result" as text.
    double run(const char *row, std::string &r_result) {
        QKNameRef name = nullptr;
        if (!QKNameCreateWithNativeChars(row, uint32_t(std::strlen(row)), name))
            std::abort();
        QKHandler *handler = nullptr;
        if (stack->getHandlerList()->findHandler(kQKHandlerKindMessage, name, handler) != 1)
            std::abort();
        QKValueRelease(name);
        QKExecutionContext context(stack, stack->getHandlerList(), handler);
        double start = ThreadSeconds();
        uint32_t status = handler->exec(context, nullptr);
        double elapsed = ThreadSeconds() - start;
        if (status != kQKExecutionStatusNormal)
            std::abort();
        QKValueRef value = nullptr;
        QKStringRef text = nullptr;
        if (!QKresult->copyValue(value) || !context.convertToString(value, text))
            std::abort();
        r_result = QKStringGetLength(text) > 64 ? std::to_string(QKStringGetLength(text)) : "";
        if (r_result.empty()) {
            char *chars = nullptr;
            if (!QKStringConvertToCString(text, chars))
                std::abort();
            r_result = chars;
            QKMemoryDeallocate(chars);
        }
        QKValueRelease(text);
        QKValueRelease(value);
        return elapsed * 1000.0;
    }

    QKStack *stack = nullptr;
    std::string tcl, lua, tcl_script, lua_script;
};

ScriptRows &Rows() {
    static ScriptRows rows;
    return rows;
}

// One repetition of a row: the engine (the benchmark's time), the interpreters and the
// floor, whose answers must all agree.
template <typename Floor>
void RunScriptRow(benchmark::State &state, const char *row, const char *expected, Floor floor,
                  bool interpreters = true) {
    ScriptRows &rows = Rows();
    double engine = 0, tcl = -1, lua = -1, floor_ms = 0;
    for (auto _ : state) {
        std::string answer;
        engine = rows.run(row, answer);
        state.SetIterationTime(engine / 1000.0);
        if (answer != expected) {
            state.SkipWithError(("the engine answered " + answer).c_str());
            return;
        }
        std::string tcl_answer, lua_answer;
        tcl = interpreters ? RunInterpreter(rows.tcl, rows.tcl_script, row, tcl_answer) : -1;
        lua = interpreters ? RunInterpreter(rows.lua, rows.lua_script, row, lua_answer) : -1;
        if ((tcl >= 0 && tcl_answer != expected) || (lua >= 0 && lua_answer != expected)) {
            state.SkipWithError("an interpreter answered otherwise");
            return;
        }
        double start = ThreadSeconds();
        std::string floor_answer = floor();
        floor_ms = (ThreadSeconds() - start) * 1000.0;
        if (floor_answer != expected) {
            state.SkipWithError(("the floor answered " + floor_answer).c_str());
            return;
        }
    }
    state.counters["engine_ms"] = engine;
    state.counters["floor_ms"] = floor_ms;
    state.counters["vs_floor"] = engine / floor_ms;
    // A missing interpreter shows as -1 and no ratio.
    state.counters["tcl_ms"] = tcl;
    state.counters["lua_ms"] = lua;
    if (tcl > 0)
        state.counters["vs_tcl"] = engine / tcl;
    if (lua > 0)
        state.counters["vs_lua"] = engine / lua;
}

// The value library's append, one character at a time.
std::string AppendFloor() {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        std::abort();
    for (int i = 0; i < 1000000; i++)
        if (!QKStringAppendNativeChar(text, 'x'))
            std::abort();
    std::string answer = std::to_string(QKStringGetLength(text));
    QKValueRelease(text);
    return answer;
}

// The same arithmetic on doubles, as the engine computes it.
std::string ArithmeticFloor() {
    double sum = 0;
    for (int i = 1; i <= 10000000; i++) {
        double d = double(i);
        sum = std::fmod(sum + d * d, 1000003.0);
        benchmark::DoNotOptimize(sum);
    }
    return std::to_string(int64_t(sum));
}

__attribute__((noinline)) double CallFloorStep(double x) {
    benchmark::DoNotOptimize(x);
    return x + 1;
}

std::string CallFloor() {
    double x = 0;
    for (int i = 0; i < 1000000; i++)
        x = CallFloorStep(x);
    return std::to_string(int64_t(x));
}

void BM_ScriptAppends(benchmark::State &state) {
    RunScriptRow(state, "appendRow", "1000000", AppendFloor);
}
BENCHMARK(BM_ScriptAppends)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptArithmetic(benchmark::State &state) {
    static const std::string expected = ArithmeticFloor();
    RunScriptRow(state, "arithmeticRow", expected.c_str(), ArithmeticFloor);
}
BENCHMARK(BM_ScriptArithmetic)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptCalls(benchmark::State &state) {
    RunScriptRow(state, "callRow", "1000000", CallFloor);
}
BENCHMARK(BM_ScriptCalls)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same sets and gets in a hash map of UTF-16 keys.
std::string ArrayFloor() {
    std::unordered_map<std::u16string, double> a;
    auto key = [](int i) {
        std::u16string k(1, u'k');
        for (char c : std::to_string(i))
            k.push_back(char16_t(c));
        return k;
    };
    for (int i = 1; i <= 1000000; i++)
        a[key(i)] = i;
    double sum = 0;
    for (int i = 1; i <= 1000000; i++)
        sum += a[key(i)];
    return std::to_string(int64_t(sum));
}

// The text of 1,000,000 items split into a map and joined again, then the union and the
// intersection of two maps of 100,000 keys overlapping by half.
std::string SplitFloor() {
    std::string t;
    for (int i = 1; i <= 1000000; i++) {
        t.append(std::to_string(i));
        t.push_back(',');
    }
    std::unordered_map<std::u16string, std::u16string> items;
    size_t start = 0, index = 1;
    while (start < t.size()) {
        size_t comma = t.find(',', start);
        std::string item = t.substr(start, comma - start);
        std::string k = std::to_string(index++);
        items[std::u16string(k.begin(), k.end())] = std::u16string(item.begin(), item.end());
        start = comma + 1;
    }
    std::u16string joined;
    for (size_t i = 1; i < index; i++) {
        std::string k = std::to_string(i);
        joined += items[std::u16string(k.begin(), k.end())];
        if (i + 1 < index)
            joined.push_back(u',');
    }
    std::unordered_map<std::u16string, double> u, v;
    for (int i = 1; i <= 100000; i++) {
        std::string k = std::to_string(i), l = std::to_string(i + 50000);
        u[std::u16string(k.begin(), k.end())] = i;
        v[std::u16string(l.begin(), l.end())] = i;
    }
    std::unordered_map<std::u16string, double> w = u;
    for (const auto &entry : v)
        u.emplace(entry.first, entry.second);
    for (auto it = w.begin(); it != w.end();)
        it = v.count(it->first) != 0 ? std::next(it) : w.erase(it);
    return std::to_string(joined.size() + u.size() + w.size());
}

void BM_ScriptArrays(benchmark::State &state) {
    RunScriptRow(state, "arrayRow", "500000500000", ArrayFloor);
}
BENCHMARK(BM_ScriptArrays)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptSplitCombine(benchmark::State &state) {
    static const std::string expected = SplitFloor();
    RunScriptRow(state, "splitRow", expected.c_str(), SplitFloor, false);
}
BENCHMARK(BM_ScriptSplitCombine)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
