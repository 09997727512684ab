/*
 * Encodes text for the console through WideCharToMultiByte and tells a console from a pipe or
 * file. The code page is read afresh on each call, so a measured size holds for the write only
 * while the code page stays the same.
 */
#include "platform/primitives/console.h"

#include <windows.h>

bool QKPlatformConsoleEncode(const char16_t *wstring, char *buffer, uint32_t capacity, uint32_t &r_size) {
    UINT code_page = GetConsoleOutputCP();
    const wchar_t *text = reinterpret_cast<const wchar_t *>(wstring);
    // Capacity 0 makes the conversion return the size needed instead of writing.
    int out_capacity = buffer == nullptr ? 0 : static_cast<int>(capacity);
    DWORD flags = WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK;
    int n = WideCharToMultiByte(code_page, flags, text, -1, buffer, out_capacity, nullptr, nullptr);
    // UTF-8, UTF-7 and the stateful code pages take no flags: they are asked again
    // without them rather than fail.
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS)
        n = WideCharToMultiByte(code_page, 0, text, -1, buffer, out_capacity, nullptr, nullptr);
    if (n <= 0)
        return false;
    r_size = static_cast<uint32_t>(n);
    return true;
}

bool QKPlatformStandardStreamIsConsole(int which) {
    HANDLE handle = GetStdHandle(which == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Other character devices, such as NUL, also have this file type; GetConsoleMode succeeds only
    // for a console.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}
