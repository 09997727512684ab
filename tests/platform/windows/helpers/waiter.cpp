// A program that a shell command starts, standing in for one that would run on after it.
//   waiter PIPE          connects to the named pipe PIPE, writes its process id there (four
//                        bytes) and blocks reading it: it ends when the test closes its end
//                        of the pipe, or when it is killed
//   waiter PIPE detach   starts another waiter on PIPE, not inheriting any handle, and ends
//                        at once, leaving that one behind
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

int Wait(const wchar_t *pipe_name) {
    HANDLE pipe = CreateFileW(pipe_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return 1;
    DWORD id = GetCurrentProcessId(), count = 0;
    if (!WriteFile(pipe, &id, sizeof(id), &count, nullptr) || count != sizeof(id))
        return 2;
    char byte;
    while (ReadFile(pipe, &byte, 1, &count, nullptr) && count > 0) {
    }
    CloseHandle(pipe);
    return 0;
}

int Detach(const wchar_t *pipe_name) {
    wchar_t self[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2)
        return 3;
    std::wstring line = L"\"" + std::wstring(self, n) + L"\" " + pipe_name;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &child))
        return 4;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return 0;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2)
        return 100;
    if (argc == 2)
        return Wait(argv[1]);
    if (argc == 3 && std::wstring(argv[2]) == L"detach")
        return Detach(argv[1]);
    return 100;
}
