#include "platform/services/path_rules.h"

// Paths longer than this get the long-path prefix in native form.
constexpr size_t kShortPathLimit = 258;

static bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

static bool IsAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

static bool BeginsWith(const std::wstring &text, const wchar_t *prefix) {
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

std::wstring QKWindowsPathSwapSeparators(const std::wstring &path) {
    std::wstring swapped(path);
    for (wchar_t &c : swapped) {
        if (c == L'/')
            c = L'\\';
        else if (c == L'\\')
            c = L'/';
    }
    return swapped;
}

std::wstring QKWindowsPathToNative(const std::wstring &engine_path) {
    std::wstring native = QKWindowsPathSwapSeparators(engine_path);
    if (native.size() <= kShortPathLimit)
        return native;
    if (!BeginsWith(native, L"\\\\"))
        return L"\\\\?\\" + native;
    if (native.size() > 2 && native[2] != L'?' && native[2] != L'.')
        return L"\\\\?\\UNC\\" + native.substr(2);
    return native;
}

std::wstring QKWindowsPathFromNative(const std::wstring &native_path) {
    if (BeginsWith(native_path, L"\\\\?\\UNC\\"))
        return QKWindowsPathSwapSeparators(L"\\\\" + native_path.substr(8));
    if (BeginsWith(native_path, L"\\\\?\\"))
        return QKWindowsPathSwapSeparators(native_path.substr(4));
    return QKWindowsPathSwapSeparators(native_path);
}

// "\\server\share" of a UNC folder, or the whole text when it has fewer parts.
static std::wstring ShareRoot(const std::wstring &folder) {
    size_t server_end = 2;
    while (server_end < folder.size() && !IsSeparator(folder[server_end]))
        server_end++;
    size_t share_end = server_end + 1;
    while (share_end < folder.size() && !IsSeparator(folder[share_end]))
        share_end++;
    return folder.substr(0, share_end);
}

std::wstring QKWindowsPathResolveAgainst(const std::wstring &path, const std::wstring &current) {
    if (path.empty())
        return current;
    if (path.size() >= 2 && IsSeparator(path[0]) && path[1] == path[0])
        return path;
    if (IsSeparator(path[0])) {
        if (current.size() >= 2 && current[1] == L':')
            return current.substr(0, 2) + path;
        if (current.size() >= 2 && IsSeparator(current[0]) && IsSeparator(current[1]))
            return ShareRoot(current) + path;
        return path;
    }
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == L':')
        return path;
    if (!current.empty() && IsSeparator(current.back()))
        return current + path;
    return current + L"\\" + path;
}

bool QKWindowsPathIsDevice(const std::wstring &path) {
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'.' || path[2] == L'?') &&
        IsSeparator(path[3]))
        return true;
    if (path.size() < 5 || path.back() != L':' || (path[0] | 0x20) != L'c' || (path[1] | 0x20) != L'o' ||
        (path[2] | 0x20) != L'm')
        return false;
    for (size_t i = 3; i + 1 < path.size(); i++) {
        if (path[i] < L'0' || path[i] > L'9')
            return false;
    }
    return true;
}

std::wstring QKWindowsPathForExistenceTest(const std::wstring &path) {
    if (path.empty() || !IsSeparator(path.back()))
        return path;
    if (path.size() == 3 && IsAsciiLetter(path[0]) && path[1] == L':')
        return path;
    return path.substr(0, path.size() - 1);
}
