// What the installer's built-in commands ask of Windows: the processes that have a module
// loaded (the process-status interface and version resources), delete-access probes of
// registry keys and files, and read-only mappings of payload files.

#include "platform/windows/installer_services.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/windows/windows_strings.h"

namespace {

// Grows the array by 1024 entries until the answer's byte count is smaller than the array.
template <typename T, typename Fill>
bool FillGrowing(std::vector<T> &r_items, Fill fill) {
    for (size_t capacity = 1024;; capacity += 1024) {
        r_items.resize(capacity);
        DWORD needed = 0;
        if (!fill(r_items.data(), DWORD(capacity * sizeof(T)), needed))
            return false;
        if (needed < capacity * sizeof(T)) {
            r_items.resize(needed / sizeof(T));
            return true;
        }
    }
}

// A module's file name in a buffer grown by 256 characters until it fits.
std::wstring ModuleFileName(HANDLE process, HMODULE module) {
    std::wstring name;
    for (DWORD capacity = 256;; capacity += 256) {
        name.resize(capacity);
        DWORD length = GetModuleFileNameExW(process, module, &name[0], capacity);
        if (length == 0)
            return L"";
        if (length < capacity - 1) {
            name.resize(length);
            return name;
        }
    }
}

std::wstring FileDescription(const std::wstring &path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return L"";
    std::vector<char> block(size);
    void *value = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileDescription", &value, &length) ||
        length == 0)
        return L"";
    return std::wstring(static_cast<const wchar_t *>(value), wcsnlen(static_cast<const wchar_t *>(value), length));
}

bool HasModule(HANDLE process, const std::wstring &path) {
    std::vector<HMODULE> modules;
    if (!FillGrowing(modules, [&](HMODULE *items, DWORD bytes, DWORD &needed) {
            return EnumProcessModules(process, items, bytes, &needed) != 0;
        }))
        return false;
    for (HMODULE module : modules)
        if (CompareStringOrdinal(ModuleFileName(process, module).c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

bool ListTasksWithModule(QKStringRef module_path, QKStringRef &r_list) {
    std::wstring path;
    if (!QKWindowsStringToWide(module_path, path))
        return false;
    std::vector<DWORD> ids;
    if (!FillGrowing(ids, [](DWORD *items, DWORD bytes, DWORD &needed) { return EnumProcesses(items, bytes, &needed) != 0; }))
        return false;
    std::wstring list;
    for (DWORD id : ids) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
        if (process == nullptr)
            continue;
        if (HasModule(process, path)) {
            std::wstring program = ModuleFileName(process, nullptr);
            if (!list.empty())
                list += L'\n';
            list += program + L"," + FileDescription(program);
        }
        CloseHandle(process);
    }
    return QKWindowsStringCreateWithWide(list, r_list);
}

bool CanDeleteKey(QKStringRef key_path) {
    std::wstring path;
    if (!QKWindowsStringToWide(key_path, path) || path.size() < 5)
        return false;
    static const struct {
        const wchar_t *prefix;
        HKEY root;
    } kRoots[] = {{L"HKCU\\", HKEY_CURRENT_USER}, {L"HKCR\\", HKEY_CLASSES_ROOT}, {L"HKLM\\", HKEY_LOCAL_MACHINE}};
    for (const auto &root : kRoots) {
        if (CompareStringOrdinal(path.c_str(), 5, root.prefix, 5, TRUE) != CSTR_EQUAL)
            continue;
        HKEY key = nullptr;
        LONG status = RegOpenKeyExW(root.root, path.c_str() + 5, 0, DELETE, &key);
        if (status == ERROR_SUCCESS) {
            RegCloseKey(key);
            return true;
        }
        return status == ERROR_FILE_NOT_FOUND;
    }
    return false;
}

bool CanDeleteFile(QKStringRef file_path) {
    std::wstring path;
    if (!QKWindowsStringToWide(file_path, path))
        return false;
    HANDLE file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool ScheduleDelete(QKStringRef native_path) {
    // The system would take any name: only what is there is marked.
    std::wstring path;
    return QKWindowsStringToWide(native_path, path) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
           MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool ImagePath(QKStringRef &r_native_path) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return false;
        if (n < path.size())
            return QKStringCreateWithChars(reinterpret_cast<const char16_t *>(path.data()), n, r_native_path);
        path.resize(path.size() * 2);
    }
}


// The relay between an uninstaller and its copy in the temporary folder: the copy finds in
// its environment the pipe to hand its status to, the original's process and path, and
// whether its own file could be given a delete-on-close handle.
constexpr wchar_t kRelayVariable[] = L"QK_RELAY";

struct RelayInfo {
    HANDLE pipe = nullptr;
    HANDLE process = nullptr;
    bool marked = false;
    std::wstring original;
};

bool ReadRelay(RelayInfo &r_info) {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(kRelayVariable, buffer, 1024);
    if (n == 0 || n >= 1024)
        return false;
    // "<pipe>,<process>,<marked>,<original path>", the handles in hexadecimal.
    wchar_t *at = buffer, *end = nullptr;
    unsigned long long fields[3];
    for (unsigned long long &field : fields) {
        field = wcstoull(at, &end, 16);
        if (end == at || *end != L',')
            return false;
        at = end + 1;
    }
    r_info.pipe = reinterpret_cast<HANDLE>(uintptr_t(fields[0]));
    r_info.process = reinterpret_cast<HANDLE>(uintptr_t(fields[1]));
    r_info.marked = fields[2] != 0;
    r_info.original = at;
    return true;
}

bool CopyOwnImage(const std::wstring &from, const std::wstring &to) {
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

bool Relaunch(bool &r_relayed, int32_t &r_status, QKStringRef &r_original, bool &r_marked) {
    r_relayed = false;
    r_marked = false;
    RelayInfo relay;
    if (ReadRelay(relay)) {
        r_relayed = true;
        r_marked = relay.marked;
        return QKStringCreateWithChars(reinterpret_cast<const char16_t *>(relay.original.data()),
                                       uint32_t(relay.original.size()), r_original);
    }
    std::vector<wchar_t> self(MAX_PATH);
    DWORD n = 0;
    while ((n = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()))) >= self.size())
        self.resize(self.size() * 2);
    wchar_t temp[MAX_PATH + 1];
    if (n == 0 || GetTempPathW(MAX_PATH + 1, temp) == 0)
        return false;
    std::wstring own(self.data(), n);
    size_t slash = own.find_last_of(L"\\/");
    std::wstring copy = std::wstring(temp) + L"~qk" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        own.substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (!CopyOwnImage(own, copy))
        return false;
    // The copy's file goes when the last handle to it closes: this one, which the copy
    // inherits and holds until it ends.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE doomed = CreateFileW(copy.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    bool marked = false;
    if (doomed == INVALID_HANDLE_VALUE) {
        doomed = nullptr;
        marked = MoveFileExW(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
    }
    HANDLE read_end = nullptr, write_end = nullptr, me = nullptr;
    bool ok = CreatePipe(&read_end, &write_end, &inherit, 0) &&
              SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) &&
              DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &me, SYNCHRONIZE, TRUE, 0);
    std::wstring value;
    if (ok) {
        wchar_t head[64];
        swprintf(head, 64, L"%lx,%lx,%d,", (unsigned long)uintptr_t(write_end), (unsigned long)uintptr_t(me),
                 marked ? 1 : 0);
        value = std::wstring(head) + own;
    }
    // The arguments as the program got them, after its own name.
    const wchar_t *line = GetCommandLineW(), *rest = line;
    if (*rest == L'"') {
        for (rest++; *rest != 0 && *rest != L'"'; rest++) {
        }
        if (*rest == L'"')
            rest++;
    } else {
        while (*rest != 0 && *rest != L' ' && *rest != L'\t')
            rest++;
    }
    std::wstring command = L"\"" + copy + L"\"" + rest;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ok = ok && SetEnvironmentVariableW(kRelayVariable, value.c_str()) &&
         CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kRelayVariable, nullptr);
    if (write_end != nullptr)
        CloseHandle(write_end);
    if (me != nullptr)
        CloseHandle(me);
    if (doomed != nullptr)
        CloseHandle(doomed);
    if (!ok) {
        if (read_end != nullptr)
            CloseHandle(read_end);
        DeleteFileW(copy.c_str());
        return false;
    }
    CloseHandle(process.hThread);
    // The status comes through the pipe; a copy that ends without one gives its exit code.
    int32_t status = 0;
    DWORD got = 0;
    if (!ReadFile(read_end, &status, sizeof status, &got, nullptr) || got != sizeof status) {
        DWORD code = 1;
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
        status = int32_t(code);
    }
    CloseHandle(read_end);
    CloseHandle(process.hProcess);
    r_status = status;
    return QKStringCreateWithChars(reinterpret_cast<const char16_t *>(own.data()), uint32_t(own.size()), r_original);
}

bool RelaunchDone(int32_t status, uint32_t timeout_ms) {
    RelayInfo relay;
    if (!ReadRelay(relay))
        return false;
    DWORD put = 0;
    WriteFile(relay.pipe, &status, sizeof status, &put, nullptr);
    CloseHandle(relay.pipe);
    bool ended = WaitForSingleObject(relay.process, timeout_ms) == WAIT_OBJECT_0;
    CloseHandle(relay.process);
    SetEnvironmentVariableW(kRelayVariable, nullptr);
    return ended;
}

} // namespace

void QKWindowsFillInstallerPlatform(QKInstallerPlatform &r_platform) {
    r_platform.list_tasks_with_module = ListTasksWithModule;
    r_platform.can_delete_key = CanDeleteKey;
    r_platform.can_delete_file = CanDeleteFile;
    r_platform.schedule_delete = ScheduleDelete;
    r_platform.image_path = ImagePath;
    r_platform.relaunch = Relaunch;
    r_platform.relaunch_done = RelaunchDone;
}
