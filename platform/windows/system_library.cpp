#include "platform/windows/system_library.h"

#include <windows.h>

#include <cwchar>

namespace {

struct LoadedLibrary {
    const wchar_t *name;
    HMODULE module;
};

// A handful of libraries at most; each loads once and stays for the process.
LoadedLibrary s_libraries[8];

HMODULE LoadFromSystemFolder(const wchar_t *library) {
    for (LoadedLibrary &entry : s_libraries) {
        if (entry.name != nullptr && wcscmp(entry.name, library) == 0)
            return entry.module;
    }
    wchar_t path[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n + 1 + wcslen(library) >= MAX_PATH)
        return nullptr;
    path[n] = L'\\';
    wcscpy(path + n + 1, library);
    HMODULE module = LoadLibraryW(path);
    if (module == nullptr)
        return nullptr;
    for (LoadedLibrary &entry : s_libraries) {
        if (entry.name == nullptr) {
            entry.name = library;
            entry.module = module;
            break;
        }
    }
    return module;
}

} // namespace

void *QKWindowsSystemProc(const wchar_t *library, const char *name) {
    HMODULE module = LoadFromSystemFolder(library);
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(module, name));
}
