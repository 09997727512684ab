// What the installer's built-in commands ask of Windows: the processes that have a module
// loaded (the process-status interface and version resources), delete-access probes of
// registry keys and files, and read-only mappings of payload files.

#include "platform/windows/installer_services.h"

#include <windows.h>
#include <psapi.h>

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

} // namespace

void QKWindowsFillInstallerPlatform(QKInstallerPlatform &r_platform) {
    r_platform.list_tasks_with_module = ListTasksWithModule;
    r_platform.can_delete_key = CanDeleteKey;
    r_platform.can_delete_file = CanDeleteFile;
    r_platform.schedule_delete = ScheduleDelete;
    r_platform.image_path = ImagePath;
}
