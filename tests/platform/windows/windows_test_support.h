// Small helpers shared by the Windows layer's tests.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/foundation.h"
#include "platform/windows/windows_strings.h"
#include "test_support.h"

// The folder of the running test program, where the helper programs are built.
inline std::wstring QKTestProgramFolder() {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring folder(path, n);
    return folder.substr(0, folder.rfind(L'\\'));
}

inline std::wstring QKTestHelperPath(const wchar_t *name) {
    return QKTestProgramFolder() + L"\\" + name;
}

// Runs a function on a thread of its own and answers whether it finished within the time.
// The thread is left running when it does not (the test has failed by then).
template <typename F> bool QKTestRunBounded(F &function, DWORD milliseconds) {
    struct Thunk {
        static DWORD WINAPI run(void *f) {
            (*static_cast<F *>(f))();
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, Thunk::run, &function, 0, nullptr);
    if (thread == nullptr)
        return false;
    bool finished = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return finished;
}

// Removes a folder and everything in it, read-only files included.
inline void QKTestRemoveTree(const std::wstring &folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                QKTestRemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}
