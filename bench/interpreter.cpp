// Interpreter speed: compiling a generated 1 MiB script into a handler list against
// tokenizing the same text in the same run; calls of a function handler that returns its
// parameter, made from C++ through a function-call node, as a script's call would be; and
// the script rows (appends, arithmetic, calls, keyed array sets and gets, split / combine /
// union / intersect, compiling 1 MiB), each run in-process beside the same work in Tcl 8.6
// and Lua 5.4 (when installed, each timing itself) and a C++ floor, in the same
// repetition, the order of the sides turned round from one repetition to the next.

#include "foundation/foundation.h"
#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>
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

// About 1 MiB of UTF-16 units of handlers, declarations, calls and expressions; with
// r_lua, the same handlers, statements and comments in Lua (one Lua function for each
// handler, one Lua statement for each line), the twin that Lua's load compiles.
std::u16string MakeScript(std::string *r_lua = nullptr) {
    std::mt19937 random(1234);
    std::u16string out = u"local sCount = 0, sName\nconstant kLimit = 100\nglobal gShared\n\n";
    std::string lua = "local sCount, sName = 0, nil\nlocal kLimit = 100\ngShared = nil\n\n";
    const char16_t *lines[] = {
        u"  put \"a string literal, with; punctuation\" & pA * 3.25e-2 + 17 into tVar",
        u"  put (pA + pB) / 2 & comma & sName after tVar",
        u"  get helper(pA, \"two\", 3) & the answer",
        u"  someCommand pA, pB & \"x\", tVar",
        u"  put tList[pA][1] before msg",
    };
    // Each line's Lua form, around the digit that ends the engine's line.
    const char *lua_lines[][2] = {
        {"  tVar", " = \"a string literal, with; punctuation\" .. pA * 3.25e-2 + 17"},
        {"  tVar", " = tVar .. (pA + pB) / 2 .. \",\" .. sName"},
        {"  it = helper(pA, \"two\", 3) .. answer", ""},
        {"  someCommand(pA, pB .. \"x\", tVar", ")"},
        {"  msg", " = tList[pA][1] .. msg"},
    };
    int handler = 0;
    while (out.size() < 1024 * 1024 / 2) {
        std::u16string name = u"handler" + std::u16string(1, char16_t(u'a' + handler % 26)) +
                              std::u16string(1, char16_t(u'a' + handler / 26 % 26)) +
                              std::u16string(1, char16_t(u'0' + handler / 676 % 10));
        std::string lua_name(name.begin(), name.end());
        out += u"on " + name + u" pA, @pB\n";
        out += u"  -- a comment line with words and 12 numbers\n";
        out += u"  local tVar1 = 5, tVar2\n";
        lua += "function " + lua_name + "(pA, pB)\n";
        lua += "  -- a comment line with words and 12 numbers\n";
        lua += "  local tVar1, tVar2 = 5, nil\n";
        for (int i = 0; i < 12; i++) {
            uint32_t shape = random() % 5;
            out += lines[shape];
            out += char16_t(u'0' + i % 10);
            out += (i % 3 == 0) ? u" # trailing comment\n" : u"\n";
            lua += lua_lines[shape][0];
            lua += char('0' + i % 10);
            lua += lua_lines[shape][1];
            lua += (i % 3 == 0) ? " -- trailing comment\n" : "\n";
        }
        out += u"  return tVar1\nend " + name + u"\n\n";
        lua += "  return tVar1\nend\n\n";
        handler++;
    }
    if (r_lua != nullptr)
        *r_lua = lua;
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
// Script rows. Each repetition runs the engine's handler once, the same work in Tcl and
// Lua (each interpreter times its own work, so start-up is left out) and the C++ floor;
// the counters give each side's milliseconds and the ratios of the engine to them. The
// sides take turns going first: the order is reversed in every other repetition.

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
                           "  return t & \":\" & n\n"
                           "end splitRow\n";

// Each prints the microseconds of the row by its own clock (not used: the process's CPU
// time is taken instead) and its answer, to the end of the line. The split row answers the
// length of the combined text, its second and its 999,999th item and the count of keys, as
// the engine's answer is summarised (SplitSummary).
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
                          "proc splitRow {} {\n"
                          "  set t {}\n"
                          "  for {set i 1} {$i <= 1000000} {incr i} { append t $i , }\n"
                          "  set n 0\n"
                          "  foreach item [split [string range $t 0 end-1] ,] { incr n; set a($n) $item }\n"
                          "  set out {}\n"
                          "  foreach k [lsort [array names a]] { lappend out $a($k) }\n"
                          "  set t [join $out ,]\n"
                          "  for {set i 1} {$i <= 100000} {incr i} { set u($i) $i; set v([expr {$i + 50000}]) $i }\n"
                          "  array set w [array get u]\n"
                          "  foreach k [array names v] { if {![info exists u($k)]} { set u($k) $v($k) } }\n"
                          "  foreach k [array names w] { if {![info exists v($k)]} { unset w($k) } }\n"
                          "  set items [split $t ,]\n"
                          "  return \"[string length $t] [lindex $items 1] [lindex $items 999998] "
                          "[expr {[array size u] + [array size w]}]\"\n"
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
                          "function splitRow()\n"
                          "  local parts = {}\n"
                          "  for i = 1, 1000000 do parts[i] = i .. ',' end\n"
                          "  local t = table.concat(parts)\n"
                          "  local a, n = {}, 0\n"
                          "  for item in t:gmatch('([^,]*),') do n = n + 1; a[tostring(n)] = item end\n"
                          "  local keys = {}\n"
                          "  for k in pairs(a) do keys[#keys + 1] = k end\n"
                          "  table.sort(keys)\n"
                          "  local out = {}\n"
                          "  for i, k in ipairs(keys) do out[i] = a[k] end\n"
                          "  t = table.concat(out, ',')\n"
                          "  local u, v, w = {}, {}, {}\n"
                          "  for i = 1, 100000 do u[tostring(i)] = i; v[tostring(i + 50000)] = i end\n"
                          "  for k, x in pairs(u) do w[k] = x end\n"
                          "  for k, x in pairs(v) do if u[k] == nil then u[k] = x end end\n"
                          "  for k in pairs(w) do if v[k] == nil then w[k] = nil end end\n"
                          "  local count = 0\n"
                          "  for _ in pairs(u) do count = count + 1 end\n"
                          "  for _ in pairs(w) do count = count + 1 end\n"
                          "  return #t .. ' ' .. out[2] .. ' ' .. out[999999] .. ' ' .. count\n"
                          "end\n"
                          "function compileRow()\n"
                          "  local file = assert(io.open(arg[2], 'rb'))\n"
                          "  local source = file:read('a')\n"
                          "  file:close()\n"
                          "  local start = os.clock()\n"
                          "  local chunk = assert(load(source))\n"
                          "  local seconds = os.clock() - start\n"
                          "  chunk()\n"
                          "  local handlers = 0\n"
                          "  for name, value in pairs(_G) do\n"
                          "    if type(value) == 'function' and name:match('^handler') then handlers = handlers + 1 end\n"
                          "  end\n"
                          "  return handlers, seconds\n"
                          "end\n"
                          "function startupRow() return 0 end\n"
                          "local t = os.clock()\n"
                          "local r, inner = _G[arg[1]]()\n"
                          "if type(r) == 'number' then r = math.floor(r) end\n"
                          "print(math.floor((inner or (os.clock() - t)) * 1e6) .. ' ' .. r)\n";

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

// A script for an interpreter, written once to the temporary folder (and removed at exit).
std::string WriteScript(const char *name, const std::string &text) {
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/qk-bench-" + std::to_string(getpid()) + name;
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        std::abort();
    return path;
}

// Runs one row in an interpreter: the CPU milliseconds of its process, the microseconds it
// reported itself, and its answer (the rest of its line) in r_answer; -1 when the
// interpreter is missing.
double RunInterpreterProcess(const std::string &program, const std::string &command_tail, double &r_reported_ms,
                             std::string &r_answer) {
    if (program.empty())
        return -1;
    std::string command = program + " " + command_tail;
    double before = ChildrenSeconds();
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        std::abort();
    char line[512] = {};
    bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read)
        std::abort();
    double seconds = ChildrenSeconds() - before;
    char *rest = nullptr;
    double micros = std::strtod(line, &rest);
    if (rest == line || *rest != ' ')
        std::abort();
    std::string answer = rest + 1;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    r_answer = answer;
    r_reported_ms = micros / 1000.0;
    return seconds * 1000.0;
}

// The row's time less that of a row that does nothing (start-up and reading the script);
// a row that times an inner step itself (compiling) gives that time instead.
double RunInterpreter(const std::string &program, const std::string &script, const char *row, bool reported,
                      const std::string &extra, std::string &r_answer) {
    std::string nothing;
    double ignored = 0, reported_ms = 0;
    double startup = RunInterpreterProcess(program, script + " startupRow", ignored, nothing);
    double total = RunInterpreterProcess(program, script + " " + row + extra, reported_ms, r_answer);
    if (total < 0)
        return -1;
    return reported ? reported_ms : total - startup;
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
        std::string lua_source;
        compile_source = MakeScript(&lua_source);
        lua_compile_script = WriteScript("-compile.lua", lua_source);
    }
    ~ScriptRows() {
        std::remove(tcl_script.c_str());
        std::remove(lua_script.c_str());
        std::remove(lua_compile_script.c_str());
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
        char *chars = nullptr;
        if (!QKStringConvertToCString(text, chars))
            std::abort();
        r_result = chars;
        QKMemoryDeallocate(chars);
        QKValueRelease(text);
        QKValueRelease(value);
        return elapsed * 1000.0;
    }

    QKStack *stack = nullptr;
    std::string tcl, lua, tcl_script, lua_script, lua_compile_script;
    std::u16string compile_source;
};

ScriptRows &Rows() {
    static ScriptRows rows;
    return rows;
}

// How a row is run on each side, and how its answers are compared.
struct ScriptRow {
    const char *name = nullptr;
    // The engine's side: its milliseconds and its answer (default: the row's handler).
    std::function<double(std::string &)> engine;
    // The floor: its answer (its time is taken around it).
    std::function<std::string()> floor;
    // The engine's answer as the interpreters give it (default: the same text).
    std::function<std::string(const std::string &)> summary;
    bool tcl = true;
    // The interpreters report the time of an inner step themselves (compiling).
    bool reported = false;
    std::string lua_extra;
};

ScriptRow MakeRow(const char *name, std::function<std::string()> floor,
                  std::function<std::string(const std::string &)> summary = nullptr) {
    ScriptRow row;
    row.name = name;
    row.floor = std::move(floor);
    row.summary = std::move(summary);
    return row;
}

// One repetition of a row: the engine (the benchmark's time), the interpreters and the
// floor, in an order reversed every other repetition; every answer must agree.
void RunScriptRow(benchmark::State &state, const ScriptRow &row) {
    ScriptRows &rows = Rows();
    static std::unordered_map<std::string, int> turns;
    bool reverse = turns[row.name]++ % 2 == 1;
    double engine = 0, tcl = -1, lua = -1, floor_ms = 0;
    for (auto _ : state) {
        std::string answer, tcl_answer, lua_answer, floor_answer;
        auto run_engine = [&] {
            engine = row.engine ? row.engine(answer) : rows.run(row.name, answer);
            state.SetIterationTime(engine / 1000.0);
        };
        auto run_tcl = [&] {
            tcl = row.tcl ? RunInterpreter(rows.tcl, rows.tcl_script, row.name, row.reported, "", tcl_answer) : -1;
        };
        auto run_lua = [&] {
            lua = RunInterpreter(rows.lua, rows.lua_script, row.name, row.reported, row.lua_extra, lua_answer);
        };
        auto run_floor = [&] {
            double start = ThreadSeconds();
            floor_answer = row.floor();
            floor_ms = (ThreadSeconds() - start) * 1000.0;
        };
        std::function<void()> sides[] = {run_engine, run_tcl, run_lua, run_floor};
        if (reverse)
            std::reverse(std::begin(sides), std::end(sides));
        for (auto &side : sides)
            side();
        std::string summary = row.summary ? row.summary(answer) : answer;
        if (floor_answer != answer && floor_answer != summary) {
            state.SkipWithError(("the engine and the floor differ: " + summary.substr(0, 80)).c_str());
            return;
        }
        if ((tcl >= 0 && tcl_answer != summary) || (lua >= 0 && lua_answer != summary)) {
            state.SkipWithError(("an interpreter answered otherwise than " + summary.substr(0, 80) + ": " +
                                 tcl_answer.substr(0, 80) + " / " + lua_answer.substr(0, 80))
                                    .c_str());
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

// The same arithmetic on doubles, as the engine computes it (fmod: the interpreters take
// the remainder of integers, which is quicker; the floor measures the engine's method).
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

// The engine's answer of the split row (the combined text, a colon, the count of keys) as
// the interpreters give it: the length of the text, its second and 999,999th items, and
// the count.
std::string SplitSummary(const std::string &answer) {
    size_t colon = answer.rfind(':');
    if (colon == std::string::npos)
        return answer;
    std::string text = answer.substr(0, colon);
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (items.size() < 999999)
        return answer.substr(0, 80);
    return std::to_string(text.size()) + " " + items[1] + " " + items[999998] + " " + answer.substr(colon + 1);
}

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

// The text of 1,000,000 items split into a map under decimal keys and joined again in the
// order of the keys as text (as combine orders them), then the union and the intersection
// of two maps of 100,000 keys overlapping by half; the answer is the engine's, the whole
// combined text included.
std::string SplitFloor() {
    std::string t;
    for (int i = 1; i <= 1000000; i++) {
        t.append(std::to_string(i));
        t.push_back(',');
    }
    std::unordered_map<std::string, std::string> items;
    size_t start = 0, index = 1;
    while (start < t.size()) {
        size_t comma = t.find(',', start);
        items[std::to_string(index++)] = t.substr(start, comma - start);
        start = comma + 1;
    }
    std::vector<const std::pair<const std::string, std::string> *> order;
    order.reserve(items.size());
    for (const auto &entry : items)
        order.push_back(&entry);
    std::sort(order.begin(), order.end(), [](auto *x, auto *y) { return x->first < y->first; });
    std::string joined;
    for (size_t i = 0; i < order.size(); i++) {
        if (i > 0)
            joined.push_back(',');
        joined += order[i]->second;
    }
    std::unordered_map<std::string, double> u, v;
    for (int i = 1; i <= 100000; i++) {
        u[std::to_string(i)] = i;
        v[std::to_string(i + 50000)] = i;
    }
    std::unordered_map<std::string, double> w = u;
    for (const auto &entry : v)
        u.emplace(entry.first, entry.second);
    for (auto it = w.begin(); it != w.end();)
        it = v.count(it->first) != 0 ? std::next(it) : w.erase(it);
    return joined + ":" + std::to_string(u.size() + w.size());
}

void BM_ScriptAppends(benchmark::State &state) {
    RunScriptRow(state, MakeRow("appendRow", AppendFloor, [](const std::string &a) { return std::to_string(a.size()); }));
}
BENCHMARK(BM_ScriptAppends)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptArithmetic(benchmark::State &state) {
    RunScriptRow(state, MakeRow("arithmeticRow", ArithmeticFloor));
}
BENCHMARK(BM_ScriptArithmetic)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptCalls(benchmark::State &state) { RunScriptRow(state, MakeRow("callRow", CallFloor)); }
BENCHMARK(BM_ScriptCalls)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptArrays(benchmark::State &state) { RunScriptRow(state, MakeRow("arrayRow", ArrayFloor)); }
BENCHMARK(BM_ScriptArrays)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptSplitCombine(benchmark::State &state) {
    RunScriptRow(state, MakeRow("splitRow", SplitFloor, SplitSummary));
}
BENCHMARK(BM_ScriptSplitCombine)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Compiling the generated 1 MiB script into a handler list against Lua's load of its twin
// (the same handlers and statements; Tcl compiles a procedure at its first call, so it has
// no twin here). The floor is the tokenizer alone over the same text (a progress measure:
// it does less than compiling). The answer is the number of handlers.
double CompileEngine(std::string &r_answer) {
    ScriptRows &rows = Rows();
    QKStringRef script = nullptr;
    if (!QKStringCreateWithChars(rows.compile_source.data(), uint32_t(rows.compile_source.size()), script))
        std::abort();
    QKHandlerList *list = new QKHandlerList;
    double start = ThreadSeconds();
    if (list->parse(nullptr, script) != 1)
        std::abort();
    double elapsed = ThreadSeconds() - start;
    r_answer = std::to_string(list->getHandlerCount(kQKHandlerKindMessage));
    delete list;
    std::free(std::malloc(1 << 20));
    QKValueRelease(script);
    return elapsed * 1000.0;
}

std::string CompileFloor() {
    ScriptRows &rows = Rows();
    QKStringRef script = nullptr;
    if (!QKStringCreateWithChars(rows.compile_source.data(), uint32_t(rows.compile_source.size()), script))
        std::abort();
    QKScriptTokenizer tokenizer;
    if (!tokenizer.initForScript(nullptr, nullptr, script))
        std::abort();
    // "on" appears in this script only where a handler starts.
    int64_t handlers = 0;
    int32_t kind;
    while (tokenizer.nextSkippingEndOfLines(kind) == kQKParseToken)
        if (tokenizer.getTokenLength() == 2 && tokenizer.tokenIs("on"))
            handlers++;
    QKValueRelease(script);
    return std::to_string(handlers);
}

void BM_ScriptCompile(benchmark::State &state) {
    ScriptRow row = MakeRow("compileRow", CompileFloor);
    row.engine = CompileEngine;
    row.tcl = false;
    row.reported = true;
    row.lua_extra = " " + Rows().lua_compile_script;
    RunScriptRow(state, row);
}
BENCHMARK(BM_ScriptCompile)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
