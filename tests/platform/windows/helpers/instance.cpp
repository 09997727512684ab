// A program that stands in for an engine whose main stack handles "relaunch", for the
// single-instance tests: it makes a hidden window that takes hand-overs, then runs the
// start-up's single-instance step in a given instance folder.
//   instance FOLDER NAME ANSWER [ARGUMENTS...]
// The step hands " ".join(ARGUMENTS) to a running instance of this program for the main
// stack NAME; when one took it the program prints "handed over" and ends with 0. Otherwise
// it has registered itself: it prints "registered" and answers every hand-over it receives
// with ANSWER (a number), printing "received TEXT" for each, until it is killed.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/foundation.h"
#include "platform/windows/instance_files.h"

namespace {

LRESULT s_answer = 0;

void PrintLine(const std::string &line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_COPYDATA)
        return DefWindowProcW(window, message, wparam, lparam);
    const COPYDATASTRUCT *data = reinterpret_cast<const COPYDATASTRUCT *>(lparam);
    std::wstring text(static_cast<const wchar_t *>(data->lpData), data->cbData / 2);
    char utf8[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8, sizeof utf8, nullptr, nullptr);
    PrintLine("received " + std::string(utf8, n > 0 ? size_t(n) : 0));
    return s_answer;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 4 || !QKFoundationInitialize())
        return 2;
    char folder[MAX_PATH * 2], name[256];
    WideCharToMultiByte(CP_ACP, 0, argv[1], -1, folder, sizeof folder, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, 0, argv[2], -1, name, sizeof name, nullptr, nullptr);
    s_answer = LRESULT(std::wcstol(argv[3], nullptr, 10));
    std::u16string line;
    for (int i = 4; i < argc; i++) {
        if (i > 4)
            line += u' ';
        line += reinterpret_cast<const char16_t *>(argv[i]);
    }

    WNDCLASSW info = {};
    info.lpfnWndProc = Procedure;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = L"QKTestInstance";
    RegisterClassW(&info);
    // A message-only window: it needs no display, and takes sent messages all the same.
    HWND window = CreateWindowExW(0, L"QKTestInstance", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  info.hInstance, nullptr);
    if (window == nullptr)
        return 3;

    QKStringRef stack = nullptr;
    if (!QKStringCreateWithCString(name, stack))
        return 4;
    bool taken = QKInstanceRelaunchIn(folder, stack, uint32_t(uintptr_t(window)), line.data(), uint32_t(line.size()));
    QKValueRelease(stack);
    if (taken) {
        PrintLine("handed over");
        return 0;
    }
    PrintLine("registered");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
