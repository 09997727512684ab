#include "platform/windows/elevated_broker.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/services/engine_record.h"
#include "platform/windows/engine_support.h"
#include "platform/windows/system_library.h"

namespace {

typedef DWORD(WINAPI *GetProcessIdOfThreadProc)(HANDLE);

// Access the broker asks for on the engine's thread and process: synchronise and query
// (thread), synchronise and duplicate handles (process), plus reading the process's image
// name for the same-executable check.
constexpr DWORD kThreadAccess = SYNCHRONIZE | THREAD_QUERY_INFORMATION;
constexpr DWORD kProcessAccess = SYNCHRONIZE | PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION;

// Holds a handle and closes it at the end of the scope.
class Handle {
public:
    Handle() : m_handle(nullptr) {}
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE &slot() { return m_handle; }
    HANDLE get() const { return m_handle; }
    HANDLE take() {
        HANDLE h = m_handle;
        m_handle = nullptr;
        return h;
    }
    void reset() {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};

bool HexValue(char c, uint32_t &r_value) {
    if (c >= '0' && c <= '9')
        r_value = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
        r_value = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        r_value = uint32_t(c - 'A' + 10);
    else
        return false;
    return true;
}

bool ParseThreadId(const char *argument, DWORD &r_thread) {
    if (!QKElevatedBrokerIsArgument(argument))
        return false;
    uint32_t id = 0;
    for (size_t i = sizeof(kQKBrokerArgumentPrefix) - 1; i < kQKBrokerArgumentLength; i++) {
        uint32_t digit;
        if (!HexValue(argument[i], digit))
            return false;
        id = id << 4 | digit;
    }
    r_thread = id;
    return true;
}

DWORD ParentProcessId() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    DWORD self = GetCurrentProcessId(), parent = 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// The long form of a path, for comparing two spellings of one file.
std::wstring LongPath(const wchar_t *path) {
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetLongPathNameW(path, buffer, DWORD(sizeof(buffer) / sizeof(buffer[0])));
    if (n == 0 || n >= sizeof(buffer) / sizeof(buffer[0]))
        return path;
    return std::wstring(buffer, n);
}

bool SameExecutable(HANDLE process) {
    wchar_t own[MAX_PATH * 4], other[MAX_PATH * 4];
    DWORD own_size = GetModuleFileNameW(nullptr, own, DWORD(sizeof(own) / sizeof(own[0])));
    if (own_size == 0 || own_size >= sizeof(own) / sizeof(own[0]))
        return false;
    DWORD other_size = DWORD(sizeof(other) / sizeof(other[0]));
    if (!QueryFullProcessImageNameW(process, 0, other, &other_size))
        return false;
    std::wstring a = LongPath(own), b = LongPath(other);
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

uint64_t CreationTime(HANDLE process) {
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user))
        return UINT64_MAX;
    return uint64_t(creation.dwHighDateTime) << 32 | creation.dwLowDateTime;
}

// The broker acts only for the process that started it: the thread must belong to the
// broker's parent, which must run this same executable and be older than the broker (a
// process id that was reused after the parent ended names someone else).
bool IsOwnParent(HANDLE process, DWORD process_id) {
    if (process_id == 0 || process_id != ParentProcessId())
        return false;
    if (CreationTime(process) > CreationTime(GetCurrentProcess()))
        return false;
    return SameExecutable(process);
}

bool ReadExactly(HANDLE pipe, void *buffer, uint32_t count) {
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    while (count > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, bytes, count, &got, nullptr) || got == 0)
            return false;
        bytes += got;
        count -= got;
    }
    return true;
}

bool WriteAll(HANDLE pipe, const void *bytes, uint32_t count) {
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(pipe, b, count, &written, nullptr) || written == 0)
            return false;
        b += written;
        count -= written;
    }
    return true;
}

// One frame of UTF-16 text, bounded before anything is allocated and checked to end with
// the NULs the receiver relies on.
bool ReadFrame(HANDLE pipe, uint32_t limit, uint32_t final_nuls, std::vector<wchar_t> &r_text) {
    uint8_t prefix[4];
    if (!ReadExactly(pipe, prefix, 4))
        return false;
    uint32_t count = uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8 | uint32_t(prefix[2]) << 16 |
                     uint32_t(prefix[3]) << 24;
    if (count > limit || count % 2 != 0 || count < final_nuls * 2)
        return false;
    r_text.resize(count / 2);
    if (!ReadExactly(pipe, r_text.data(), count))
        return false;
    for (uint32_t i = 1; i <= final_nuls; i++) {
        if (r_text[r_text.size() - i] != 0)
            return false;
    }
    return true;
}

bool WriteFrame(HANDLE pipe, const void *bytes, uint32_t count) {
    uint8_t prefix[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    return WriteAll(pipe, prefix, 4) && WriteAll(pipe, bytes, count);
}

bool MakePipe(Handle &r_read, Handle &r_write) {
    SECURITY_ATTRIBUTES inherit = {.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr,
                                   .bInheritHandle = TRUE};
    return CreatePipe(&r_read.slot(), &r_write.slot(), &inherit, 0) != 0;
}

bool DuplicateInto(HANDLE process, HANDLE handle, bool close_source, HANDLE &r_handle) {
    DWORD options = DUPLICATE_SAME_ACCESS | (close_source ? DUPLICATE_CLOSE_SOURCE : 0);
    return DuplicateHandle(GetCurrentProcess(), handle, process, &r_handle, 0, FALSE, options) != 0;
}

// The broker's work once the argument is parsed.
void Broker(DWORD engine_thread_id) {
    Handle thread, process;
    thread.slot() = OpenThread(kThreadAccess, FALSE, engine_thread_id);
    if (thread.get() == nullptr)
        return;
    static GetProcessIdOfThreadProc process_id_of_thread =
        QKWindowsSystemFunction<GetProcessIdOfThreadProc>(L"kernel32.dll", "GetProcessIdOfThread");
    DWORD engine_process_id = process_id_of_thread != nullptr ? process_id_of_thread(thread.get()) : DWORD(-1);
    if (engine_process_id == DWORD(-1) || engine_process_id == 0)
        return;
    process.slot() = OpenProcess(kProcessAccess, FALSE, engine_process_id);
    if (process.get() == nullptr || !IsOwnParent(process.get(), engine_process_id))
        return;

    Handle input_read, input_write, output_read, output_write, error_write;
    if (!MakePipe(input_read, input_write) || !MakePipe(output_read, output_write))
        return;
    if (!DuplicateHandle(GetCurrentProcess(), output_write.get(), GetCurrentProcess(), &error_write.slot(), 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return;
    SetHandleInformation(input_write.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_read.get(), HANDLE_FLAG_INHERIT, 0);

    // The engine's ends move into the engine. The broker reads the frames from the input's
    // read end, which it then hands to the child.
    HANDLE engine_output_read = nullptr, engine_input_write = nullptr;
    if (!DuplicateInto(process.get(), output_read.take(), true, engine_output_read))
        return;
    if (!DuplicateInto(process.get(), input_write.take(), true, engine_input_write))
        return;
    if (!PostThreadMessageW(engine_thread_id, kQKBrokerMessage, WPARAM(engine_output_read),
                            LPARAM(engine_input_write)))
        return;

    std::vector<wchar_t> command_line, environment;
    if (!ReadFrame(input_read.get(), kQKBrokerMaxCommandBytes, 1, command_line) ||
        !ReadFrame(input_read.get(), kQKBrokerMaxEnvironmentBytes, 2, environment))
        return;

    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = input_read.get();
    startup.hStdOutput = output_write.get();
    startup.hStdError = error_write.get();
    PROCESS_INFORMATION child;
    memset(&child, 0, sizeof(child));
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                        &startup, &child))
        return;
    Handle child_process, child_thread;
    child_process.slot() = child.hProcess;
    child_thread.slot() = child.hThread;

    HANDLE engine_child = nullptr;
    if (!DuplicateInto(process.get(), child.hProcess, false, engine_child) ||
        !PostThreadMessageW(engine_thread_id, kQKBrokerMessage, WPARAM(child.dwProcessId), LPARAM(engine_child))) {
        TerminateProcess(child.hProcess, 0);
        return;
    }
    ResumeThread(child.hThread);
}

// Takes the next thread message 1034 from the calling thread's queue, waiting for it or
// for the broker to end. A message posted just before the broker ended still counts.
bool WaitForBrokerMessage(HANDLE broker, MSG &r_message) {
    for (;;) {
        if (PeekMessageW(&r_message, reinterpret_cast<HWND>(-1), kQKBrokerMessage, kQKBrokerMessage, PM_REMOVE))
            return true;
        DWORD woken = MsgWaitForMultipleObjects(1, &broker, FALSE, INFINITE, QS_POSTMESSAGE);
        if (woken == WAIT_OBJECT_0)
            return PeekMessageW(&r_message, reinterpret_cast<HWND>(-1), kQKBrokerMessage, kQKBrokerMessage,
                                PM_REMOVE) != 0;
        if (woken != WAIT_OBJECT_0 + 1)
            return false;
    }
}

} // namespace

bool QKElevatedBrokerIsArgument(const char *argument) {
    return argument != nullptr && strncmp(argument, kQKBrokerArgumentPrefix, sizeof(kQKBrokerArgumentPrefix) - 1) == 0 &&
           strlen(argument) == kQKBrokerArgumentLength;
}

int QKElevatedBrokerMain(const char *argument) {
    DWORD engine_thread_id;
    if (ParseThreadId(argument, engine_thread_id))
        Broker(engine_thread_id);
    return 0;
}

bool QKElevatedBrokerStart(const std::wstring &executable, const std::wstring &command_line, void *owner_window,
                           void *&r_output_read, void *&r_input_write, uint32_t &r_process_id,
                           void *&r_process_handle, bool &r_refused) {
    r_output_read = r_input_write = r_process_handle = nullptr;
    r_process_id = 0;
    r_refused = false;
    if (command_line.size() + 1 > kQKBrokerMaxCommandBytes / 2) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        QKPlatformRecordSystemError();
        return false;
    }

    // The broker posts to this thread: make sure it has a message queue.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);

    wchar_t parameters[32];
    swprintf(parameters, sizeof(parameters) / sizeof(parameters[0]), L"-elevated-slave%08x",
             unsigned(GetCurrentThreadId()));
    SHELLEXECUTEINFOW info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NO_CONSOLE;
    info.hwnd = static_cast<HWND>(owner_window);
    info.lpVerb = L"runas";
    info.lpFile = executable.c_str();
    info.lpParameters = parameters;
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info) || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32 || info.hProcess == nullptr) {
        r_refused = reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_ACCESSDENIED;
        QKPlatformRecordSystemError();
        if (info.hProcess != nullptr)
            CloseHandle(info.hProcess);
        return false;
    }
    Handle broker;
    broker.slot() = info.hProcess;

    // First message: the pipe ends. A handle that is not a pipe is no broker's: it is left
    // alone, since closing it could close an unrelated handle of the engine.
    if (!WaitForBrokerMessage(broker.get(), message)) {
        SetLastError(ERROR_PROCESS_ABORTED);
        QKPlatformRecordSystemError();
        return false;
    }
    HANDLE output_read = reinterpret_cast<HANDLE>(message.wParam);
    HANDLE input_write = reinterpret_cast<HANDLE>(message.lParam);
    if (GetFileType(output_read) != FILE_TYPE_PIPE || GetFileType(input_write) != FILE_TYPE_PIPE) {
        SetLastError(ERROR_INVALID_HANDLE);
        QKPlatformRecordSystemError();
        return false;
    }
    Handle output, input;
    output.slot() = output_read;
    input.slot() = input_write;

    // The frames: the command line with its NUL, then the environment block with its two
    // final NULs.
    bool ok = WriteFrame(input.get(), command_line.c_str(), uint32_t(command_line.size() + 1) * 2);
    if (ok) {
        wchar_t *block = GetEnvironmentStringsW();
        std::vector<wchar_t> environment;
        if (block != nullptr) {
            const wchar_t *p = block;
            while (*p != 0)
                p += wcslen(p) + 1;
            environment.assign(static_cast<const wchar_t *>(block), p);
            FreeEnvironmentStringsW(block);
        }
        environment.push_back(0);
        if (environment.size() < 2)
            environment.push_back(0);
        ok = environment.size() * 2 <= kQKBrokerMaxEnvironmentBytes &&
             WriteFrame(input.get(), environment.data(), uint32_t(environment.size() * 2));
    }
    if (!ok) {
        QKPlatformRecordSystemError();
        return false;
    }

    // Second message: the child's process id and handle.
    if (!WaitForBrokerMessage(broker.get(), message) || message.lParam == 0) {
        SetLastError(ERROR_PROCESS_ABORTED);
        QKPlatformRecordSystemError();
        return false;
    }
    HANDLE child = reinterpret_cast<HANDLE>(message.lParam);
    if (GetProcessId(child) != DWORD(message.wParam)) {
        SetLastError(ERROR_INVALID_HANDLE);
        QKPlatformRecordSystemError();
        return false;
    }
    r_output_read = output.take();
    r_input_write = input.take();
    r_process_id = uint32_t(message.wParam);
    r_process_handle = child;
    return true;
}
