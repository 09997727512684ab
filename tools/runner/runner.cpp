// The runner: a console test program that runs one script the way the engine would, without a
// user interface, on a stack whose size the recursion check knows. It opens the engine as the
// engine opens itself in no-UI mode (tools/engine), gives the text of a script file to a
// fresh stack as its script (the
// stack gets its first card as a script-set stack does), sends the stack a message through
// its message path
// ("test" unless told otherwise, with the remaining arguments as its parameters), and
// reports, each on its own: what the script wrote to standard output, "the result", and the
// texts of the execution error list and of the parse error list. The engine's own
// standard-error lines go to standard error. Each --stack adds a further main stack of the
// dispatcher with that name and the script of that file (a dialog stack, for instance),
// before the script's own stack.
//
//     runner [--message NAME] [--explicit-variables] [--stack NAME FILE ...] [--secure-mode]
//            [--system-services] [--fake-clock] [--open-mode MODE]
//            [--stack-file [--card-script FILE]] [--out DIR] SCRIPT [PARAMETER ...]
//
// --secure-mode forbids every secure-mode category before the script runs, as the engine's
// "-f" does.
// --system-services makes the platform's system-services object, so that the script reaches
// real files, processes and the registry; only the Windows build has one, and elsewhere the
// runner answers 77 (skipped) without running the script. Sockets are real either way, over
// the host's sockets or Winsock.
// With --open-mode the script's stack (or the stack file's) is opened in that window mode
// (1 to 16) before the message, with its pre-open and open messages, and closed after it
// with its close messages, whatever the open and the message answered.
// With --fake-clock the display's wait runs on a clock that starts at 1000 seconds and
// never sleeps: a sleep moves it on by what was asked, so timed cases are exact and fast.
//
// With --stack-file SCRIPT is a stack file (binary or script-only): the dispatcher's file
// reader opens it and the message goes to the stack's current card (to the stack when it
// has none, as the plain script stack "sflScript" that a text of no stack becomes). With
// --card-script the text of FILE replaces the script of that card first, so that a case's
// handlers run over a stack that the engine's saver wrote.
// Without --out the reports follow the script's output on standard output, each under a
// line "--- result", "--- execution errors" or "--- parse errors". With --out each goes to
// a file of its own in DIR (stdout, stderr, result, execution-errors, parse-errors, and
// engine-path: the path that the engine's standard-error lines name), as UTF-8 text.
// The exit status is 0 when the script ran, 1 when it failed to compile or its message
// failed, 2 for a usage or set-up error.

#include "foundation/foundation.h"
#include "objects/object_list.h"
#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack.h"
#include "formats/stream_primitives.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "script/variable.h"
#include "tools/engine/tool_engine.h"

#ifdef _WIN32
#include "platform/windows/system_wrappers.h"
#include "platform/windows/winsock_provider.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    const char *message = "test";
    const char *out = nullptr;
    const char *script = nullptr;
    bool explicit_variables = false;
    bool system_services = false;
    bool secure_mode = false;
    bool fake_clock = false;
    bool stack_file = false;
    int32_t open_mode = 0;
    const char *card_script = nullptr;
    std::vector<const char *> parameters;
    std::vector<std::pair<const char *, const char *>> stacks; // name, script file
};

bool ReadOptions(int argc, char **argv, Options &r_options) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (r_options.script == nullptr && std::strcmp(arg, "--message") == 0 && i + 1 < argc) {
            r_options.message = argv[++i];
        } else if (r_options.script == nullptr && std::strcmp(arg, "--out") == 0 && i + 1 < argc) {
            r_options.out = argv[++i];
        } else if (r_options.script == nullptr && std::strcmp(arg, "--stack") == 0 && i + 2 < argc) {
            r_options.stacks.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (r_options.script == nullptr && std::strcmp(arg, "--explicit-variables") == 0) {
            r_options.explicit_variables = true;
        } else if (r_options.script == nullptr && std::strcmp(arg, "--system-services") == 0) {
            r_options.system_services = true;
        } else if (r_options.script == nullptr && std::strcmp(arg, "--secure-mode") == 0) {
            r_options.secure_mode = true;
        } else if (r_options.script == nullptr && std::strcmp(arg, "--fake-clock") == 0) {
            r_options.fake_clock = true;
        } else if (r_options.script == nullptr && std::strcmp(arg, "--open-mode") == 0 && i + 1 < argc) {
            char *end = nullptr;
            long mode = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || mode < 1 || mode > 16)
                return false;
            r_options.open_mode = int32_t(mode);
        } else if (r_options.script == nullptr && std::strcmp(arg, "--stack-file") == 0) {
            r_options.stack_file = true;
        } else if (r_options.script == nullptr && std::strcmp(arg, "--card-script") == 0 && i + 1 < argc) {
            r_options.card_script = argv[++i];
        } else if (r_options.script == nullptr) {
            if (arg[0] == '-' && arg[1] == '-')
                return false;
            r_options.script = arg;
        } else {
            r_options.parameters.push_back(arg);
        }
    }
    return r_options.script != nullptr && (r_options.card_script == nullptr || r_options.stack_file);
}

bool ReadFile(const char *path, std::string &r_bytes) {
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        r_bytes.append(buffer, n);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

std::string UTF8(QKStringRef text) {
    char *chars = nullptr;
    uint32_t count = 0;
    if (text == nullptr || !QKStringConvertToUTF8(text, chars, count))
        return "";
    std::string out(chars, count);
    QKMemoryDeallocate(chars);
    return out;
}

// What an engine stream received: native text, as UTF-8.
std::string StreamText(QKFileHandle *handle) {
    void *bytes = nullptr;
    uint32_t length = 0;
    if (!handle->takeBuffer(bytes, length))
        return "";
    QKStringRef text = nullptr;
    std::string out;
    if (QKStringCreateWithNativeChars(static_cast<const char *>(bytes), length, text))
        out = UTF8(text);
    QKValueRelease(text);
    QKMemoryDeallocate(bytes);
    return out;
}

std::string ListText(QKScriptErrorList *list) {
    QKStringRef text = nullptr;
    if (list == nullptr || !list->copyText(text))
        return "";
    std::string out = UTF8(text);
    QKValueRelease(text);
    return out;
}

std::string ResultText() {
    if (QKresult == nullptr || QKresult->isEmpty())
        return "";
    QKExecutionContext context;
    QKStringRef text = nullptr;
    if (!context.convertToString(QKresult->getValueRef(), text))
        return "";
    std::string out = UTF8(text);
    QKValueRelease(text);
    return out;
}

// The fake clock of --fake-clock; the rest of the platform table is the portable one.
double fake_now = 1000.0;
double FakeCurrentTime() {
    return fake_now;
}
bool FakeSleep(double seconds) {
    fake_now += seconds;
    return false;
}
void UseFakeClock() {
    static QKDisplayPlatform table;
    table = QKDisplayGetPlatform();
    table.currentTime = FakeCurrentTime;
    table.sleep = FakeSleep;
    QKDisplaySetPlatform(&table);
}

struct Reports {
    std::string stdout_text, stderr_text, result, execution_errors, parse_errors, engine_path;
};

// The UTF-8 text of a script file; false, said on standard error, when it cannot be read.
bool ReadScript(const char *path, QKStringRef &r_script) {
    std::string bytes;
    if (ReadFile(path, bytes) &&
        QKStringCreateWithBytes(bytes.data(), uint32_t(bytes.size()), kQKStringEncodingUTF8, false, r_script))
        return true;
    std::fprintf(stderr, "runner: cannot read %s\n", path);
    return false;
}

// The further stacks, each with a card, its name and its script; false when a file cannot
// be read.
bool AddStacks(const Options &options) {
    for (const auto &[name, path] : options.stacks) {
        QKStringRef script = nullptr;
        if (!ReadScript(path, script))
            return false;
        QKStack *stack = new QKStack;
        stack->assignNameFromCString(name);
        stack->setScriptValue(script);
        QKValueRelease(script);
        stack->addCard(new QKCard);
        QKdispatcher->appendStack(stack);
    }
    return true;
}

// Sends the message with the parameters; false when it ends in an error.
bool Send(const Options &options, QKObject *target) {
    QKParameter *parameters = nullptr, **tail = &parameters;
    for (const char *text : options.parameters) {
        QKStringRef value = nullptr;
        QKParameter *parameter = nullptr;
        if (!QKStringCreateWithBytes(text, uint32_t(std::strlen(text)), kQKStringEncodingUTF8, false, value) ||
            !QKParameter::createWithValueAndRelease(value, parameter))
            break;
        *tail = parameter;
        tail = &parameter->next;
    }
    bool ok = true;
    QKNameRef name = nullptr;
    if (QKNameCreateWithNativeChars(options.message, uint32_t(std::strlen(options.message)), name)) {
        uint32_t status = target->message(name, parameters, true, true, false);
        ok = status != kQKExecutionStatusError;
    }
    QKValueRelease(name);
    QKParameter::deleteList(parameters);
    return ok;
}

// The stacks that the script opened (a stack it made, a substack it went to) close before
// the runner destroys their stack, as the engine's close closes every open stack first;
// the case's message has ended and its reports are taken, so the closes send nothing.
void CloseOpenStacks() {
    if (QKstacks == nullptr)
        return;
    bool locked = QKlockmessages;
    QKlockmessages = true;
    QKstacks->closeAll();
    QKlockmessages = locked;
}

// Compiles the script as a fresh stack's and sends it the message; false when the script
// does not compile or the message ends in an error.
bool Run(const Options &options, QKStringRef script, Reports &r_reports) {
    if (!AddStacks(options))
        return false;
    QKStack *stack = new QKStack;
    if (stack == nullptr)
        return false;
    // A main stack, as the engine's own main stack is: its long name and id, and references
    // to it by name, are a main stack's.
    stack->assignNameFromCString("runner");
    QKdispatcher->appendStack(stack);

    stack->setScriptValue(script);

    // The compile comes first, so that its errors are seen before any report empties them.
    // Then the stack gets its first card, as a stack that a script sets up does, so that what
    // the engine sends to the default stack's card (shutDown) has somewhere to go.
    bool ok = stack->parseScript(false, true);
    if (ok) {
        QKCard *card = new QKCard;
        card->setId(stack->newId());
        stack->addCard(card);
    }
    r_reports.parse_errors = ListText(QKparseerrors);
    if (ok && options.open_mode != 0)
        ok = stack->openInMode(stack->getRect(), options.open_mode, nullptr, 0);
    if (ok || stack->getOpenCount() != 0)
        ok = Send(options, stack) && ok;
    if (stack->getOpenCount() != 0 && options.open_mode != 0)
        stack->close();
    r_reports.result = ResultText();
    r_reports.execution_errors = ListText(QKexecutionerrors);
    CloseOpenStacks();
    if (QKdispatcher->isMainStack(stack))
        QKdispatcher->removeStack(stack);
    delete stack;
    return ok;
}

// Gives the object the text of the file as its script and compiles it; false when the file
// cannot be read or the script does not compile.
bool SetScript(QKObject *object, const char *file) {
    QKStringRef script = nullptr;
    if (!ReadScript(file, script))
        return false;
    object->setScriptValue(script);
    QKValueRelease(script);
    return object->parseScript(false, true);
}

// Reads the stack file as the engine opens one and sends the message to its current card;
// false when it is no stack or the message ends in an error.
bool RunStackFile(const Options &options, const std::string &bytes, Reports &r_reports) {
    QKStreamSwapBytes = true; // stack files are big-endian
    QKLogicalFontTableInit();
    QKFileHandle *file = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKStringRef path = nullptr;
    QKStack *stack = nullptr;
    bool ok = file != nullptr &&
              QKStringCreateWithBytes(options.script, uint32_t(std::strlen(options.script)), kQKStringEncodingUTF8,
                                      false, path) &&
              QKdispatcher->readFile(path, kQKEmptyString, file, stack) == 0 && stack != nullptr;
    if (file != nullptr)
        QKSystemCloseFile(file);
    QKValueRelease(path);
    // A plain script ("sflScript") makes a stack without cards.
    QKObject *target = nullptr;
    if (ok)
        target = stack->getCurrentCard() != nullptr ? static_cast<QKObject *>(stack->getCurrentCard()) : stack;
    if (ok && options.card_script != nullptr)
        ok = SetScript(target, options.card_script);
    r_reports.parse_errors = ListText(QKparseerrors);
    if (ok && options.open_mode != 0)
        ok = stack->openInMode(stack->getRect(), options.open_mode, nullptr, 0);
    if (ok || (stack != nullptr && stack->getOpenCount() != 0))
        ok = Send(options, target) && ok;
    if (stack != nullptr && stack->getOpenCount() != 0 && options.open_mode != 0)
        stack->close();
    r_reports.result = ResultText();
    r_reports.execution_errors = ListText(QKexecutionerrors);
    CloseOpenStacks();
    if (stack != nullptr)
        QKdispatcher->destroyStack(stack, true);
    QKLogicalFontTableFinalize();
    return ok;
}

bool Report(const Options &options, Reports &reports) {
    if (options.out == nullptr) {
        std::fwrite(reports.stdout_text.data(), 1, reports.stdout_text.size(), stdout);
        std::printf("--- result\n%s\n--- execution errors\n%s\n--- parse errors\n%s\n", reports.result.c_str(),
                    reports.execution_errors.c_str(), reports.parse_errors.c_str());
        std::fwrite(reports.stderr_text.data(), 1, reports.stderr_text.size(), stderr);
        return true;
    }
    std::string dir = options.out;
    return WriteFile(dir + "/stdout", reports.stdout_text) && WriteFile(dir + "/stderr", reports.stderr_text) &&
           WriteFile(dir + "/result", reports.result) &&
           WriteFile(dir + "/execution-errors", reports.execution_errors) &&
           WriteFile(dir + "/parse-errors", reports.parse_errors) &&
           WriteFile(dir + "/engine-path", reports.engine_path);
}

#ifdef _WIN32
// Winsock's table as the portable wait can poll it: Winsock's poll cannot be woken from
// another thread (a name lookup's end), so each poll lasts at most 20 ms and the wait looks
// again; the wake, which the portable wait asks for before it polls, has nothing to do.
const QKSocketProvider &RunnerWinsock() {
    static const QKSocketProvider &winsock = *QKWindowsSocketProvider();
    return winsock;
}

int32_t RunnerPoll(QKSocketPollEntry *entries, uint32_t count, double seconds) {
    return RunnerWinsock().poll(entries, count, seconds < 0.02 ? seconds : 0.02);
}

void RunnerWake() {}

const QKSocketProvider *RunnerSocketProvider() {
    static QKSocketProvider provider = [] {
        QKSocketProvider copy = RunnerWinsock();
        copy.poll = RunnerPoll;
        copy.wake = RunnerWake;
        return copy;
    }();
    return &provider;
}
#endif

// The runner's work after its options, on the tool engine's script thread.
struct Work {
    Options options;
    std::string bytes;
    const char *program;
};

int RunOnScriptStack(void *record) {
    Work &work = *static_cast<Work *>(record);
    const Options &options = work.options;
    if (!QKFoundationInitialize()) {
        std::fputs("runner: the value library does not start\n", stderr);
        return 2;
    }
    QKMemoryFileHandle *out = new QKMemoryFileHandle;
    QKMemoryFileHandle *err = new QKMemoryFileHandle;
    QKStringRef script = nullptr;
    int status = 2;
    bool services = true;
#ifdef _WIN32
    services = !options.system_services || QKSystemCreateServices();
    // Sockets are real without the services too, as on the host: Winsock, polled in the wait.
    if (!options.system_services)
        QKSocketProviderInstall(RunnerSocketProvider());
#endif
    if (options.fake_clock)
        UseFakeClock();
    if (services && QKToolEngineSetUp(work.program, out, err) &&
        QKStringCreateWithBytes(work.bytes.data(), uint32_t(work.bytes.size()), kQKStringEncodingUTF8, false,
                                script)) {
        QKexplicitvariables = options.explicit_variables;
        if (options.secure_mode)
            QKPlatformForbidCategories(0x3FF);
        Reports reports;
        reports.engine_path = UTF8(QKenginepath);
        bool ran = options.stack_file ? RunStackFile(options, work.bytes, reports) : Run(options, script, reports);
        reports.stdout_text = StreamText(out);
        reports.stderr_text = StreamText(err);
        status = !Report(options, reports) ? 2 : ran ? 0 : 1;
    } else {
        std::fputs("runner: the engine does not start\n", stderr);
    }
    QKValueRelease(script);
    QKToolEngineTearDown();
#ifdef _WIN32
    if (options.system_services)
        QKSystemFinalize();
#endif
    out->close();
    err->close();
    QKFoundationFinalize();
    return status;
}

} // namespace

int main(int argc, char **argv) {
    Work work;
    Options &options = work.options;
    if (!ReadOptions(argc, argv, options)) {
        std::fputs("usage: runner [--message NAME] [--explicit-variables] [--stack NAME FILE ...] [--secure-mode] "
                   "[--system-services] [--fake-clock] [--open-mode MODE] [--stack-file [--card-script FILE]] [--out DIR] SCRIPT "
                   "[PARAMETER ...]\n",
                   stderr);
        return 2;
    }
#ifndef _WIN32
    if (options.system_services) {
        std::fputs("runner: no system-services object on this platform: skipped\n", stderr);
        return 77;
    }
#endif
    if (!ReadFile(options.script, work.bytes)) {
        std::fprintf(stderr, "runner: cannot read %s\n", options.script);
        return 2;
    }
    work.program = argv[0];
    // Scripts run as the engine runs them: on a stack whose size the recursion check knows.
    int status = QKToolEngineRun(RunOnScriptStack, &work);
    if (status < 0) {
        std::fputs("runner: no script thread\n", stderr);
        return 2;
    }
    return status;
}
