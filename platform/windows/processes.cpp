#include "platform/windows/processes.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/open_table.h"
#include "platform/services/path_rules.h"
#include "platform/services/system_services.h"
#include "platform/windows/elevated_broker.h"
#include "platform/windows/engine_support.h"
#include "platform/windows/notify.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_file_handle.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/windows_strings.h"

namespace {

constexpr uint32_t kReaderChunk = 16 * 1024;
// A reader thread ends within one of its 100 ms naps once its process has ended; this
// bound only guards against a thread that never does.
constexpr DWORD kReaderStopTimeout = 5000;

// The pipe ends a started process keeps, by mode.
struct ModeEnds {
    uint32_t mode;
    bool keep_write; // the child's input
    bool keep_read;  // the child's output
};
const ModeEnds kModeEnds[] = {
    {.mode = kQKOpenModeAppend, .keep_write = true, .keep_read = false},
    {.mode = kQKOpenModeNeither, .keep_write = false, .keep_read = false},
    {.mode = kQKOpenModeRead, .keep_write = false, .keep_read = true},
    {.mode = kQKOpenModeWrite, .keep_write = true, .keep_read = false},
    {.mode = kQKOpenModeUpdate, .keep_write = true, .keep_read = true},
};

void CloseIfOpen(HANDLE &x_handle) {
    if (x_handle != nullptr && x_handle != INVALID_HANDLE_VALUE)
        CloseHandle(x_handle);
    x_handle = nullptr;
}

// The shell's reader thread works on its own copy of what it needs, so that nothing it
// touches moves when the processes table is reallocated.
struct ReaderContext {
    HANDLE pipe;          // the child's output (the entry's read handle's native handle)
    HANDLE process;       // a duplicate, closed by the thread
    QKFileHandle *output; // the memory stream; the main thread leaves it alone meanwhile
    uintptr_t run;        // the shell run it belongs to
};

// The reader-finished flag and the run it belongs to: a late notice from an earlier
// (aborted) run must not end the next one.
volatile bool s_reader_finished = false;
uintptr_t s_shell_run = 0;

void ReaderFinished(void *context) {
    if (reinterpret_cast<uintptr_t>(context) == s_shell_run)
        s_reader_finished = true;
}

DWORD WINAPI ReaderThread(void *argument) {
    ReaderContext *context = static_cast<ReaderContext *>(argument);
    std::vector<uint8_t> buffer(kReaderChunk);
    // Once the process has ended, what it wrote between the last look at the pipe and its
    // end is still in the pipe: the pipe is emptied before the reader stops.
    bool ended = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(context->pipe, nullptr, 0, nullptr, &available, nullptr))
            break;
        if (available > 0) {
            DWORD got = 0;
            DWORD wanted = available < kReaderChunk ? available : kReaderChunk;
            if (!ReadFile(context->pipe, buffer.data(), wanted, &got, nullptr) || got == 0)
                break;
            if (!context->output->write(buffer.data(), got))
                break;
            continue;
        }
        if (ended)
            break;
        if (WaitForSingleObject(context->process, 0) != WAIT_TIMEOUT) {
            ended = true;
            continue;
        }
        Sleep(100);
    }
    uintptr_t run = context->run;
    CloseHandle(context->process);
    delete context;
    QKNotifyPostSafe(ReaderFinished, reinterpret_cast<void *>(run), false);
    return 0;
}

// Lets a reader thread end by itself (its pipe breaks or its process has ended) and forgets
// it; only one that overstays the bound is terminated.
void StopReader(QKOpenEntry &x_entry) {
    HANDLE thread = static_cast<HANDLE>(x_entry.reader_thread);
    if (thread == nullptr)
        return;
    if (WaitForSingleObject(thread, kReaderStopTimeout) == WAIT_TIMEOUT)
        TerminateThread(thread, 0);
    CloseHandle(thread);
    x_entry.reader_thread = nullptr;
}

void ForgetProcess(QKOpenEntry &x_entry) {
    HANDLE process = static_cast<HANDLE>(x_entry.process_handle);
    CloseIfOpen(process);
    x_entry.process_handle = nullptr;
    x_entry.process_id = 0;
}

bool PipeHoldsBytes(QKFileHandle *handle) {
    if (handle == nullptr)
        return false;
    DWORD available = 0;
    return PeekNamedPipe(static_cast<HANDLE>(handle->getNative()), nullptr, 0, nullptr, &available, nullptr) &&
           available > 0;
}

// Two anonymous pipes for a child: the output (the engine reads) and the input (the engine
// writes), the engine's ends not inheritable, and an inheritable duplicate of the child's
// output end for its standard error.
struct ChildPipes {
    HANDLE output_read = nullptr;
    HANDLE output_write = nullptr;
    HANDLE input_read = nullptr;
    HANDLE input_write = nullptr;
    HANDLE error_write = nullptr;

    bool create() {
        SECURITY_ATTRIBUTES inherit = {.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr,
                                       .bInheritHandle = TRUE};
        if (!CreatePipe(&output_read, &output_write, &inherit, 0) ||
            !CreatePipe(&input_read, &input_write, &inherit, 0))
            return false;
        SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
        return DuplicateHandle(GetCurrentProcess(), output_write, GetCurrentProcess(), &error_write, 0, TRUE,
                               DUPLICATE_SAME_ACCESS) != 0;
    }
    void closeChildEnds() {
        CloseIfOpen(output_write);
        CloseIfOpen(input_read);
        CloseIfOpen(error_write);
    }
    void closeAll() {
        closeChildEnds();
        CloseIfOpen(output_read);
        CloseIfOpen(input_write);
    }
    void fill(STARTUPINFOW &r_startup) const {
        memset(&r_startup, 0, sizeof(r_startup));
        r_startup.cb = sizeof(r_startup);
        r_startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        r_startup.wShowWindow = QKplatformengine.hide_console_windows ? SW_HIDE : SW_SHOW;
        r_startup.hStdInput = input_read;
        r_startup.hStdOutput = output_write;
        r_startup.hStdError = error_write;
    }
};

bool CreateChild(const std::wstring &command_line, const ChildPipes &pipes, DWORD flags, PROCESS_INFORMATION &r_child) {
    STARTUPINFOW startup;
    pipes.fill(startup);
    std::vector<wchar_t> line(command_line.begin(), command_line.end());
    line.push_back(0);
    memset(&r_child, 0, sizeof(r_child));
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE | flags, nullptr, nullptr,
                        &startup, &r_child)) {
        QKPlatformRecordSystemError();
        return false;
    }
    return true;
}

// The shell command's job: the command interpreter and every program it starts, which join
// the job with it. The engine holds the only handle, and closing it ends every member, so an
// interrupted command leaves nothing of itself running. A command that ends by itself lifts
// that limit first: what it started in the background goes on, as without a job. When no job
// can be had (an older system that does not nest jobs), the command runs without one.
HANDLE s_shell_job = nullptr;
uint32_t s_shell_job_process = 0; // the interpreter's process id

HANDLE CreateKillOnCloseJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    memset(&limits, 0, sizeof(limits));
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Puts the suspended interpreter into a new job, then lets it run, so that nothing it
// starts can escape the job.
bool StartInShellJob(const PROCESS_INFORMATION &child) {
    HANDLE job = CreateKillOnCloseJob();
    if (job != nullptr && !AssignProcessToJobObject(job, child.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    s_shell_job = job;
    s_shell_job_process = child.dwProcessId;
    if (ResumeThread(child.hThread) == DWORD(-1)) {
        QKPlatformRecordSystemError();
        return false;
    }
    return true;
}

void EndShellJob(bool kill) {
    if (s_shell_job != nullptr) {
        if (!kill) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
            memset(&limits, 0, sizeof(limits));
            SetInformationJobObject(s_shell_job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
        }
        CloseHandle(s_shell_job);
    }
    s_shell_job = nullptr;
    s_shell_job_process = 0;
}

// Kills the shell command's job when the entry is its interpreter's.
void EndShellJobOf(const QKOpenEntry &entry) {
    if (entry.process_id != 0 && entry.process_id == s_shell_job_process)
        EndShellJob(true);
}

bool StartDirect(const std::wstring &command_line, HANDLE &r_output_read, HANDLE &r_input_write,
                 uint32_t &r_process_id, HANDLE &r_process) {
    ChildPipes pipes;
    if (!pipes.create()) {
        QKPlatformRecordSystemError();
        pipes.closeAll();
        return false;
    }
    PROCESS_INFORMATION child;
    bool ok = CreateChild(command_line, pipes, 0, child);
    pipes.closeChildEnds();
    if (!ok) {
        pipes.closeAll();
        return false;
    }
    CloseHandle(child.hThread);
    r_output_read = pipes.output_read;
    r_input_write = pipes.input_write;
    r_process_id = child.dwProcessId;
    r_process = child.hProcess;
    return true;
}

bool ExecutablePath(std::wstring &r_path) {
    if (QKplatformengine.executable_path != nullptr) {
        r_path = QKWindowsPathToNative(QKWindowsWideFromString(QKplatformengine.executable_path));
        return true;
    }
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof(buffer) / sizeof(buffer[0])));
    if (n == 0 || n >= sizeof(buffer) / sizeof(buffer[0]))
        return false;
    r_path.assign(buffer, n);
    return true;
}

} // namespace

std::wstring QKWindowsQuoteArgument(const std::wstring &argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

bool QKWindowsStartProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated) {
    QKOpenEntry *entry = QKOpenTableReserve(QKopenprocesses);
    QKNameRef entry_name = nullptr;
    if (entry == nullptr || !QKNameCreate(name, entry_name)) {
        QKPlatformResultSetCString("not opened");
        return false;
    }

    // A document is one argument, however it is spelt: quoted so that it cannot add more.
    std::wstring command_line = QKWindowsWideFromString(name);
    if (document != nullptr && QKStringGetLength(document) != 0)
        command_line += L" " + QKWindowsQuoteArgument(QKWindowsWideFromString(document));

    HANDLE output_read = nullptr, input_write = nullptr, process = nullptr;
    uint32_t process_id = 0;
    bool refused = false, ok;
    if (elevated && QKWindowsGetSystemVersionWord() >= 0x0600) {
        std::wstring executable;
        void *read_end = nullptr, *write_end = nullptr, *child = nullptr;
        // The prompt belongs to the default stack's window, so that it comes up in front of it.
        uintptr_t owner = QKplatformengine.default_stack_window != nullptr ? QKplatformengine.default_stack_window() : 0;
        ok = ExecutablePath(executable) &&
             QKElevatedBrokerStart(executable, command_line, reinterpret_cast<void *>(owner), read_end, write_end,
                                   process_id, child, refused);
        output_read = static_cast<HANDLE>(read_end);
        input_write = static_cast<HANDLE>(write_end);
        process = static_cast<HANDLE>(child);
    } else {
        ok = StartDirect(command_line, output_read, input_write, process_id, process);
    }
    if (!ok) {
        QKValueRelease(entry_name);
        QKPlatformResultSetCString(refused ? "access denied" : "not opened");
        return false;
    }

    bool keep_write = false, keep_read = false;
    for (const ModeEnds &ends : kModeEnds) {
        if (ends.mode == mode) {
            keep_write = ends.keep_write;
            keep_read = ends.keep_read;
        }
    }
    QKFileHandle *read_handle = nullptr, *write_handle = nullptr;
    if (keep_read)
        read_handle = new (std::nothrow) QKWindowsFileHandle(output_read, true);
    if (keep_write)
        write_handle = new (std::nothrow) QKWindowsFileHandle(input_write, true);
    if (read_handle == nullptr)
        CloseIfOpen(output_read);
    if (write_handle == nullptr)
        CloseIfOpen(input_write);

    entry->name = entry_name;
    entry->mode = mode;
    entry->text_mode = 1;
    entry->read_handle = read_handle;
    entry->write_handle = write_handle;
    entry->process_id = process_id;
    entry->process_handle = process;
    entry->reader_thread = nullptr;
    entry->exit_code = 0;
    QKOpenTableCommit(QKopenprocesses);
    QKPlatformResultClear();
    return true;
}

bool QKWindowsRunShellCommand(QKStringRef command, QKDataRef &r_output, int32_t &r_exit_code) {
    r_output = nullptr;
    r_exit_code = 0;
    QKOpenProcessesSweep();

    std::wstring line = QKWindowsWideFromString(QKplatformengine.shell_command);
    if (line.empty())
        line = L"cmd.exe";
    line += L" /C \"" + QKWindowsWideFromString(command) + L"\"";
    QKStringHolder hint;
    QKWindowsStringCreateWithWide(line, hint.slot());

    ChildPipes pipes;
    QKOpenEntry *entry = QKOpenTableReserve(QKopenprocesses);
    QKFileHandle *output = QKSystemOpenWritableMemoryFile();
    QKFileHandle *read_handle = nullptr;
    PROCESS_INFORMATION child;
    memset(&child, 0, sizeof(child));
    bool started = entry != nullptr && output != nullptr && pipes.create() &&
                   CreateChild(line, pipes, CREATE_SUSPENDED, child) && StartInShellJob(child);
    if (started)
        read_handle = new (std::nothrow) QKWindowsFileHandle(pipes.output_read, true);
    uint32_t index = QKopenprocesses.count;
    HANDLE thread = nullptr;
    ReaderContext *context = nullptr;
    if (started && read_handle != nullptr) {
        pipes.output_read = nullptr; // now the read handle's
        entry->name = QKNameMakeConstant("shell");
        if (entry->name != nullptr)
            QKValueRetain(entry->name);
        entry->mode = kQKOpenModeNeither;
        entry->text_mode = 1;
        entry->read_handle = read_handle;
        entry->write_handle = output;
        entry->process_id = child.dwProcessId;
        entry->process_handle = child.hProcess;
        QKOpenTableCommit(QKopenprocesses);

        HANDLE process_copy = nullptr;
        context = new (std::nothrow) ReaderContext;
        if (context != nullptr && DuplicateHandle(GetCurrentProcess(), child.hProcess, GetCurrentProcess(),
                                                  &process_copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            context->pipe = static_cast<HANDLE>(read_handle->getNative());
            context->process = process_copy;
            context->output = output;
            context->run = ++s_shell_run;
            thread = CreateThread(nullptr, 0, ReaderThread, context, 0, nullptr);
            if (thread == nullptr)
                CloseHandle(process_copy);
        }
        if (thread != nullptr)
            SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
        else
            delete context;
        entry->reader_thread = thread;
    }
    // The child sees the end of its input at once.
    pipes.closeChildEnds();
    CloseIfOpen(pipes.input_write);

    if (thread == nullptr) {
        EndShellJob(true);
        if (index < QKopenprocesses.count && QKopenprocesses.entries[index].write_handle == output) {
            // Registered but without its reader: the child runs unwatched, so it goes.
            QKOpenEntry &registered = QKopenprocesses.entries[index];
            TerminateProcess(static_cast<HANDLE>(registered.process_handle), 0);
            ForgetProcess(registered);
            QKSystemCloseFile(registered.read_handle);
            registered.read_handle = nullptr;
            QKOpenProcessesSweep();
        } else {
            QKSystemCloseFile(output);
            QKSystemCloseFile(read_handle);
            CloseIfOpen(pipes.output_read);
            if (child.hProcess != nullptr) {
                TerminateProcess(child.hProcess, 0);
                CloseHandle(child.hProcess);
            }
        }
        if (child.hThread != nullptr)
            CloseHandle(child.hThread);
        Sleep(0);
        QKPlatformAddExecutionError(kQKErrorShellCantStart, hint.get());
        return false;
    }
    CloseHandle(child.hThread);

    // No script runs while the command does, so the entry stays where it is.
    s_reader_finished = false;
    for (;;) {
        bool aborted = QKplatformengine.wait_without_dispatching != nullptr &&
                       QKplatformengine.wait_without_dispatching(0.25);
        QKOpenEntry &running = QKopenprocesses.entries[index];
        if (aborted) {
            QKPlatformAddExecutionError(kQKErrorShellAborted, hint.get());
            EndShellJob(true);
            if (running.process_id != 0)
                TerminateProcess(static_cast<HANDLE>(running.process_handle), 0);
            ForgetProcess(running);
            StopReader(running);
            QKSystemCloseFile(running.read_handle);
            running.read_handle = nullptr;
            QKOpenProcessesSweep();
            return false;
        }
        if (!s_reader_finished && WaitForSingleObject(static_cast<HANDLE>(running.reader_thread), 0) == WAIT_TIMEOUT)
            continue;
        QKWindowsCheckProcesses();
        // The output can end before the process does: wait for its exit code too.
        if (QKopenprocesses.entries[index].process_id == 0)
            break;
    }
    EndShellJob(false);

    QKOpenEntry &done = QKopenprocesses.entries[index];
    StopReader(done);
    r_exit_code = done.exit_code;
    void *bytes = nullptr;
    uint32_t count = 0;
    bool taken = QKSystemCloseMemoryFileTakingBuffer(done.write_handle, bytes, count) == kQKSystemStreamOk;
    done.write_handle = nullptr;
    QKOpenProcessesSweep();
    if (!taken)
        return false;
    if (!QKDataCreateWithBytesAndRelease(bytes, count, r_output)) {
        QKMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

void QKWindowsCheckProcesses() {
    for (uint32_t i = 0; i < QKopenprocesses.count; i++) {
        QKOpenEntry &entry = QKopenprocesses.entries[i];
        HANDLE process = static_cast<HANDLE>(entry.process_handle);
        if (process == nullptr || WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            continue;
        // Output still waiting to be read keeps this and the later entries as they are.
        if (entry.reader_thread == nullptr && PipeHoldsBytes(entry.read_handle))
            return;
        DWORD code = 0;
        if (GetExitCodeProcess(process, &code))
            entry.exit_code = int32_t(code);
        ForgetProcess(entry);
        Sleep(0);
        StopReader(entry);
    }
}

void QKWindowsCloseProcess(uint32_t index) {
    if (index >= QKopenprocesses.count)
        return;
    QKOpenEntry &entry = QKopenprocesses.entries[index];
    StopReader(entry);
    QKSystemCloseFile(entry.read_handle);
    QKSystemCloseFile(entry.write_handle);
    entry.read_handle = nullptr;
    entry.write_handle = nullptr;
    entry.mode = kQKOpenModeNeither;
}

bool QKWindowsKillProcess(int32_t process_id, int32_t signal) {
    for (uint32_t i = 0; i < QKopenprocesses.count; i++) {
        QKOpenEntry &entry = QKopenprocesses.entries[i];
        if (entry.process_id == 0 || entry.process_id != uint32_t(process_id))
            continue;
        EndShellJobOf(entry);
        bool killed = TerminateProcess(static_cast<HANDLE>(entry.process_handle), 0) != 0;
        StopReader(entry);
        ForgetProcess(entry);
        return killed;
    }
    return false;
}

void QKWindowsKillAllProcesses() {
    for (uint32_t i = 0; i < QKopenprocesses.count; i++) {
        QKOpenEntry &entry = QKopenprocesses.entries[i];
        if ((entry.read_handle != nullptr || entry.write_handle != nullptr) && entry.process_handle != nullptr) {
            EndShellJobOf(entry);
            TerminateProcess(static_cast<HANDLE>(entry.process_handle), 0);
        }
        StopReader(entry);
        ForgetProcess(entry);
    }
}
