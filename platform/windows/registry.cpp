#include "platform/windows/registry.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/engine_state.h"
#include "platform/windows/system_services.h"
#include "platform/windows/windows_strings.h"

namespace {

struct RegistryTypeEntry {
    const char *name;
    uint32_t type;
};

// Both directions: to a name, the first row with the number wins.
const RegistryTypeEntry kRegistryTypes[] = {
    {.name = "binary", .type = REG_BINARY},
    {.name = "dword", .type = REG_DWORD},
    {.name = "dwordlittleendian", .type = REG_DWORD_LITTLE_ENDIAN},
    {.name = "dwordbigendian", .type = REG_DWORD_BIG_ENDIAN},
    {.name = "expandsz", .type = REG_EXPAND_SZ},
    {.name = "link", .type = REG_LINK},
    {.name = "multisz", .type = REG_MULTI_SZ},
    {.name = "none", .type = REG_NONE},
    {.name = "resourcelist", .type = REG_RESOURCE_LIST},
    {.name = "string", .type = REG_SZ},
    {.name = "sz", .type = REG_SZ},
    {.name = "qword", .type = REG_QWORD},
    {.name = "qwordlittleendian", .type = REG_QWORD_LITTLE_ENDIAN},
};

struct RegistryRootEntry {
    const wchar_t *name;
    HKEY key;
    REGSAM view; // added to the access of queries only
};

const RegistryRootEntry kRegistryRoots[] = {
    {.name = L"HKEY_CLASSES_ROOT", .key = HKEY_CLASSES_ROOT, .view = 0},
    {.name = L"HKEY_CURRENT_USER", .key = HKEY_CURRENT_USER, .view = 0},
    {.name = L"HKEY_LOCAL_MACHINE", .key = HKEY_LOCAL_MACHINE, .view = 0},
    {.name = L"HKEY_LOCAL_MACHINE_32", .key = HKEY_LOCAL_MACHINE, .view = KEY_WOW64_32KEY},
    {.name = L"HKEY_LOCAL_MACHINE_64", .key = HKEY_LOCAL_MACHINE, .view = KEY_WOW64_64KEY},
    {.name = L"HKEY_USERS", .key = HKEY_USERS, .view = 0},
    {.name = L"HKEY_PERFORMANCE_DATA", .key = HKEY_PERFORMANCE_DATA, .view = 0},
    {.name = L"HKEY_CURRENT_CONFIG", .key = HKEY_CURRENT_CONFIG, .view = 0},
    {.name = L"HKEY_DYN_DATA", .key = HKEY_DYN_DATA, .view = 0},
};

bool EqualCaseless(const std::wstring &a, const wchar_t *b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; i++) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z')
            x = wchar_t(x - 32);
        if (y >= L'a' && y <= L'z')
            y = wchar_t(y - 32);
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}

const RegistryRootEntry *FindRoot(const std::wstring &name) {
    for (const RegistryRootEntry &root : kRegistryRoots) {
        if (EqualCaseless(name, root.name))
            return &root;
    }
    return nullptr;
}

bool SetText(QKStringRef &r_string, const char *text) {
    return QKStringCreateWithCString(text, r_string);
}

} // namespace

uint32_t QKRegistryTypeFromName(QKStringRef name) {
    if (name == nullptr)
        return REG_SZ;
    for (const RegistryTypeEntry &entry : kRegistryTypes) {
        if (QKStringIsEqualToCString(name, entry.name, kQKStringOptionCaseless))
            return entry.type;
    }
    return REG_SZ;
}

bool QKRegistryTypeName(uint32_t type, QKStringRef &r_name) {
    for (const RegistryTypeEntry &entry : kRegistryTypes) {
        if (entry.type == type)
            return QKStringCreateWithCString(entry.name, r_name);
    }
    QKStringCreateWithCString("", r_name);
    return false;
}

bool QKWindowsRegistryQuery(QKStringRef path, QKValueRef &r_value, QKStringRef &r_type, QKStringRef &r_error) {
    r_value = nullptr;
    r_type = nullptr;
    r_error = nullptr;

    // ROOT\key\value: the key is what stands between the first and the last backslash.
    std::wstring text;
    if (!QKWindowsStringToWide(path, text))
        return false;
    size_t first = text.find(L'\\');
    if (first == std::wstring::npos) {
        QKStringRef empty;
        if (!QKStringCreateWithCString("", empty))
            return false;
        r_value = empty;
        return SetText(r_error, "no key");
    }
    size_t last = text.rfind(L'\\');
    std::wstring root_name = text.substr(0, first);
    std::wstring value_name = text.substr(last + 1);
    std::wstring key = last > first ? text.substr(first + 1, last - first - 1) : std::wstring();

    const RegistryRootEntry *root = FindRoot(root_name);
    REGSAM access = KEY_READ;
    if (root != nullptr && QKWindowsGetSystemVersionWord() > 0x0500)
        access |= root->view;
    HKEY handle = nullptr;
    if (root == nullptr || RegOpenKeyExW(root->key, key.c_str(), 0, access, &handle) != ERROR_SUCCESS)
        return SetText(r_error, "bad key");

    DWORD type = 0, size = 0;
    LONG status = RegQueryValueExW(handle, value_name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        // The last step may name a key rather than a value.
        std::wstring as_key = key.empty() ? value_name : key + L"\\" + value_name;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(root->key, as_key.c_str(), 0, access, &sub) == ERROR_SUCCESS) {
            RegCloseKey(sub);
            RegCloseKey(handle);
            QKStringRef empty;
            if (!QKStringCreateWithCString("", empty))
                return false;
            r_value = empty;
            return QKStringCreateWithCString("none", r_type);
        }
    }
    std::vector<uint8_t> bytes;
    if (status == ERROR_SUCCESS && size != 0) {
        bytes.resize(size + sizeof(wchar_t));
        DWORD read_size = size;
        status = RegQueryValueExW(handle, value_name.c_str(), nullptr, &type, bytes.data(), &read_size);
        size = read_size;
    }
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) {
        *QKPlatformErrnoCell() = int(status);
        return SetText(r_error, "can't find key");
    }
    if (size == 0)
        return true;

    QKStringRef type_name;
    QKRegistryTypeName(type, type_name);
    r_type = type_name;

    const wchar_t *chars = reinterpret_cast<const wchar_t *>(bytes.data());
    size_t count = size / 2;
    switch (type) {
    case REG_NONE: {
        QKStringRef empty;
        if (!QKStringCreateWithCString("", empty))
            return false;
        r_value = empty;
        return true;
    }
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
        size_t kept = count;
        while (kept > 0 && chars[kept - 1] == 0)
            kept--;
        // The strings of a multi-string stay separated by NUL and end with one.
        if (type == REG_MULTI_SZ && kept < count)
            kept++;
        QKStringRef s;
        if (!QKWindowsStringCreateWithWide(chars, kept, s))
            return false;
        r_value = s;
        return true;
    }
    case REG_LINK: {
        QKStringRef s;
        if (!QKWindowsStringCreateWithWide(chars, count, s))
            return false;
        r_value = s;
        return true;
    }
    default: {
        QKDataRef data;
        if (!QKDataCreateWithBytes(bytes.data(), size, data))
            return false;
        r_value = data;
        return true;
    }
    }
}
