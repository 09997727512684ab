#include "platform/windows/registry.h"

#include <windows.h>
#include <mmsystem.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "platform/services/engine_record.h"
#include "platform/services/system_services.h"
#include "platform/windows/windows_services.h"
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
    REGSAM view; // 32- or 64-bit view, added to the access of every operation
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

// The view bits are known to systems after Windows 2000 only.
REGSAM ViewOf(const RegistryRootEntry *root) {
    return root != nullptr && QKWindowsGetSystemVersionWord() > 0x0500 ? root->view : 0;
}

// "ROOT\key\value": the key is what stands between the first and the last backslash; it
// does not exist when they are the same backslash.
struct ValuePath {
    bool has_backslash;
    bool has_key;
    std::wstring root;
    std::wstring key;
    std::wstring value;
};

bool SplitValuePath(QKStringRef path, ValuePath &r_path) {
    std::wstring text;
    if (!QKWindowsStringToWide(path, text))
        return false;
    size_t first = text.find(L'\\');
    r_path.has_backslash = first != std::wstring::npos;
    if (!r_path.has_backslash) {
        r_path.root = text;
        r_path.has_key = false;
        return true;
    }
    size_t last = text.rfind(L'\\');
    r_path.root = text.substr(0, first);
    r_path.value = text.substr(last + 1);
    r_path.has_key = last > first;
    if (r_path.has_key)
        r_path.key = text.substr(first + 1, last - first - 1);
    return true;
}

// Deletes a key and everything below it, opening each key in the view.
LONG DeleteTreeInView(HKEY parent, const std::wstring &key, REGSAM view) {
    HKEY handle = nullptr;
    LONG status = RegOpenKeyExW(parent, key.c_str(), 0, KEY_READ | DELETE | view, &handle);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<std::wstring> children;
    wchar_t name[256];
    for (DWORD index = 0;; index++) {
        DWORD size = 256;
        if (RegEnumKeyExW(handle, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, size);
    }
    for (const std::wstring &child : children) {
        status = DeleteTreeInView(handle, child, view);
        if (status != ERROR_SUCCESS) {
            RegCloseKey(handle);
            return status;
        }
    }
    RegCloseKey(handle);
    return RegDeleteKeyExW(parent, key.c_str(), view, 0);
}

// "ROOT\key": everything after the first backslash is the key (possibly empty).
bool SplitKeyPath(QKStringRef path, std::wstring &r_root, std::wstring &r_key) {
    std::wstring text;
    if (!QKWindowsStringToWide(path, text))
        return false;
    size_t first = text.find(L'\\');
    r_root = text.substr(0, first);
    r_key = first == std::wstring::npos ? std::wstring() : text.substr(first + 1);
    return true;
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

    ValuePath split;
    if (!SplitValuePath(path, split))
        return false;
    if (!split.has_backslash) {
        QKStringRef empty;
        if (!QKStringCreateWithCString("", empty))
            return false;
        r_value = empty;
        return SetText(r_error, "no key");
    }
    const std::wstring &root_name = split.root, &value_name = split.value, &key = split.key;

    const RegistryRootEntry *root = FindRoot(root_name);
    REGSAM access = KEY_READ | ViewOf(root);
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

bool QKWindowsRegistrySet(QKStringRef path, QKValueRef value, uint32_t type, QKStringRef &r_error) {
    r_error = nullptr;
    ValuePath split;
    if (!SplitValuePath(path, split))
        return false;
    const RegistryRootEntry *root = FindRoot(split.root);
    if (root == nullptr)
        return SetText(r_error, "bad key");
    if (!split.has_key)
        return SetText(r_error, "bad key specified");

    HKEY handle = nullptr;
    LONG status = RegCreateKeyExW(root->key, split.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS | ViewOf(root), nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS) {
        *QKPlatformErrnoCell() = int(status);
        return SetText(r_error, "can't create key");
    }

    bool empty = value == nullptr ||
                 (QKValueGetTypeCode(value) == kQKValueTypeCodeString &&
                  QKStringGetLength(static_cast<QKStringRef>(value)) == 0) ||
                 (QKValueGetTypeCode(value) == kQKValueTypeCodeData &&
                  QKDataGetByteCount(static_cast<QKDataRef>(value)) == 0);
    if (empty) {
        status = RegDeleteValueW(handle, split.value.c_str());
        RegCloseKey(handle);
        *QKPlatformErrnoCell() = int(status);
        if (status != ERROR_SUCCESS)
            return SetText(r_error, "can't delete value");
        return true;
    }

    bool is_data = QKValueGetTypeCode(value) == kQKValueTypeCodeData;
    bool is_string = QKValueGetTypeCode(value) == kQKValueTypeCodeString;
    if (type == REG_NONE) {
        status = RegSetValueExW(handle, split.value.c_str(), 0, REG_NONE, nullptr, 0);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_LINK || type == REG_MULTI_SZ) {
        if (!is_string) {
            RegCloseKey(handle);
            return false;
        }
        std::wstring text = QKWindowsWideFromString(static_cast<QKStringRef>(value));
        status = RegSetValueExW(handle, split.value.c_str(), 0, type, reinterpret_cast<const BYTE *>(text.c_str()),
                                DWORD(text.size() * 2 + 2));
    } else {
        if (!is_data) {
            RegCloseKey(handle);
            return false;
        }
        QKDataRef data = static_cast<QKDataRef>(value);
        status = RegSetValueExW(handle, split.value.c_str(), 0, type, QKDataGetBytePtr(data),
                                QKDataGetByteCount(data));
    }
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) {
        *QKPlatformErrnoCell() = int(status);
        return SetText(r_error, "can't set value");
    }
    return true;
}

bool QKWindowsRegistryDelete(QKStringRef path, QKStringRef &r_error) {
    r_error = nullptr;
    std::wstring root_name, key;
    if (!SplitKeyPath(path, root_name, key))
        return false;
    if (key.empty())
        return SetText(r_error, "no key");
    const RegistryRootEntry *root = FindRoot(root_name);
    if (root == nullptr)
        return SetText(r_error, "bad key");

    // A view must be named at every open on the way down, so such a tree is deleted here.
    REGSAM view = ViewOf(root);
    LONG status = view != 0 ? DeleteTreeInView(root->key, key, view) : SHDeleteKeyW(root->key, key.c_str());
    if (status != ERROR_SUCCESS)
        return SetText(r_error, "could not delete key");
    QKPlatformResultClear();
    return true;
}

bool QKWindowsRegistryList(QKStringRef path, QKStringRef &r_list, QKStringRef &r_error) {
    r_list = nullptr;
    r_error = nullptr;
    std::wstring root_name, key;
    if (!SplitKeyPath(path, root_name, key))
        return false;
    const RegistryRootEntry *root = FindRoot(root_name);
    HKEY handle = nullptr;
    if (root == nullptr ||
        RegOpenKeyExW(root->key, key.empty() ? nullptr : key.c_str(), 0, KEY_READ | ViewOf(root), &handle) !=
            ERROR_SUCCESS)
        return SetText(r_error, "bad key");

    DWORD longest = 0;
    RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    // Subkey names are at most 255 characters; the extra room covers a key that grows a
    // longer subkey while it is listed.
    std::vector<wchar_t> name(longest + 257);
    std::wstring list;
    bool ok = true;
    for (DWORD index = 0;; index++) {
        DWORD size = DWORD(name.size());
        LONG status = RegEnumKeyExW(handle, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS) {
            ok = false;
            break;
        }
        if (index != 0)
            list += L'\n';
        list.append(name.data(), size);
    }
    RegCloseKey(handle);
    if (!ok)
        return false;
    return QKWindowsStringCreateWithWide(list, r_list);
}

bool QKWindowsMediaControlString(QKStringRef command, QKStringRef &r_text, bool &r_error) {
    std::wstring text = QKWindowsWideFromString(command);
    wchar_t reply[256];
    reply[0] = 0;
    MCIERROR code = mciSendStringW(text.c_str(), reply, 255, nullptr);
    reply[255] = 0;
    r_error = code != 0;
    if (r_error) {
        reply[0] = 0;
        if (!mciGetErrorStringW(code, reply, 256))
            reply[0] = 0;
        reply[255] = 0;
    }
    return QKWindowsStringCreateWithWide(reply, wcslen(reply), r_text);
}
