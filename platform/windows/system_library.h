// Functions of system libraries that the engine's link line does not name, looked up at
// run time. Libraries load only from the system folder, never from the search path.
#pragma once

// The export, or null when the library or the function is missing.
void *QKWindowsSystemProc(const wchar_t *library, const char *name);

// A typed form: QKWindowsSystemFunction<DWORD (WINAPI *)()>(L"winmm.dll", "timeGetTime").
template <typename F> inline F QKWindowsSystemFunction(const wchar_t *library, const char *name) {
    return reinterpret_cast<F>(QKWindowsSystemProc(library, name));
}
