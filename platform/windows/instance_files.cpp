// Single-instance hand-over: instance files, their search and the hand-over message.
//
// Liveness is the file's own lock: an owner keeps its file open for writing with read
// sharing only, so that nobody can delete it while the owner runs. A search that manages to
// delete a file has found one left behind by an instance that ended without cleaning up.
//
// Paths are built whole from the instance folder; the process's current folder is never
// changed.
#include "platform/windows/instance_files.h"

#include <windows.h>

#include <mmsystem.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/digest.h"

namespace {

constexpr char kInstanceFolderName[] = "\\._Tessarin_.";
constexpr DWORD kProcessRights = SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION;
// An executable path must leave room for its terminator in a 4096-character buffer.
constexpr DWORD kPathCapacity = 4096;

// The registration of this process.
HANDLE s_file = INVALID_HANDLE_VALUE;
std::string s_file_path;
bool s_cleanup_registered = false;

void Digest(const void *bytes, size_t count, uint32_t r_words[4]) {
    uint8_t digest[16];
    QKMD5Digest(bytes, int64_t(count), digest);
    std::memcpy(r_words, digest, sizeof digest);
}

// The key's eight words as 64 hex digits.
std::string KeyText(const QKInstanceRecord &record) {
    char text[8 * 8 + 1];
    const uint32_t *words = record.executable;
    for (int i = 0; i < 4; i++)
        std::snprintf(text + 8 * i, 9, "%08x", unsigned(words[i]));
    words = record.stack_name;
    for (int i = 0; i < 4; i++)
        std::snprintf(text + 32 + 8 * i, 9, "%08x", unsigned(words[i]));
    return text;
}

std::string FileName(const QKInstanceRecord &record, uint32_t process_id) {
    char id[9];
    std::snprintf(id, sizeof id, "%08x", unsigned(process_id));
    return "._" + KeyText(record) + "_" + id + ".pid";
}

bool SameKey(const QKInstanceRecord &a, const QKInstanceRecord &b) {
    return std::memcmp(a.executable, b.executable, sizeof a.executable) == 0 &&
           std::memcmp(a.stack_name, b.stack_name, sizeof a.stack_name) == 0;
}

// The whole file when it is exactly one record; false otherwise.
bool ReadRecord(const std::string &path, QKInstanceRecord &r_record) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0, read = 0;
    DWORD low = GetFileSize(file, &high);
    bool ok = low == sizeof r_record && high == 0 && ReadFile(file, &r_record, sizeof r_record, &read, nullptr) &&
              read == sizeof r_record;
    CloseHandle(file);
    return ok;
}

// A process handle when the process still runs the executable of the key, else null.
HANDLE OpenLiveInstance(const QKInstanceRecord &key, const QKInstanceRecord &found) {
    HANDLE process = OpenProcess(kProcessRights, FALSE, found.process_id);
    if (process == nullptr)
        return nullptr;
    char image[kPathCapacity];
    DWORD size = kPathCapacity;
    uint32_t identity[4];
    bool same = WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
                QueryFullProcessImageNameA(process, 0, image, &size) && size < kPathCapacity;
    if (same) {
        QKInstanceExecutableIdentity(image, identity);
        same = std::memcmp(identity, key.executable, sizeof identity) == 0;
    }
    // The window must be that process's own: the file names it, nothing else vouches for it.
    DWORD owner = 0;
    HWND window = reinterpret_cast<HWND>(uintptr_t(found.window));
    same = same && found.window != 0 && GetWindowThreadProcessId(window, &owner) != 0 && owner == found.process_id;
    if (!same) {
        CloseHandle(process);
        return nullptr;
    }
    return process;
}

bool AppendRecord(QKInstanceRecord *&x_records, uint32_t &x_count, const QKInstanceRecord &record) {
    void *grown;
    if (!QKMemoryReallocate(x_records, size_t(x_count + 1) * sizeof(QKInstanceRecord), grown))
        return false;
    x_records = static_cast<QKInstanceRecord *>(grown);
    x_records[x_count++] = record;
    return true;
}

} // namespace

void QKInstanceExecutableIdentity(const char *path, uint32_t r_identity[4]) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info)) {
        r_identity[0] = info.dwVolumeSerialNumber;
        r_identity[1] = info.nFileIndexHigh;
        r_identity[2] = info.nFileIndexLow;
        r_identity[3] = 0;
    } else {
        Digest(path, std::strlen(path), r_identity);
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

bool QKInstanceMakeRecordFor(QKInstanceRecord &r_record, const char *executable_path, QKStringRef main_stack_name,
                             uint32_t window) {
    char *name = nullptr;
    uint32_t length = 0;
    if (!QKStringConvertToNative(main_stack_name, name, length))
        return false;
    QKInstanceRecord record;
    std::memset(&record, 0, sizeof record);
    QKInstanceExecutableIdentity(executable_path, record.executable);
    Digest(name, length, record.stack_name);
    QKMemoryDeallocate(name);
    record.ticks = timeGetTime();
    record.process_id = GetCurrentProcessId();
    record.window = window;
    r_record = record;
    return true;
}

bool QKInstanceMakeRecord(QKInstanceRecord &r_record, QKStringRef main_stack_name, uint32_t window) {
    char path[kPathCapacity];
    DWORD length = GetModuleFileNameA(nullptr, path, kPathCapacity);
    if (length == 0 || length >= kPathCapacity)
        return false;
    return QKInstanceMakeRecordFor(r_record, path, main_stack_name, window);
}

bool QKInstanceFolder(std::string &r_folder) {
    char path[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK &&
        SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return false;
    r_folder = std::string(path) + kInstanceFolderName;
    return true;
}

bool QKCreateFolderPath(const char *path) {
    std::string whole(path);
    // Roots ("C:\", "\\server\share\") are never created, only what follows them.
    const char *rest = PathSkipRootA(path);
    size_t start = rest != nullptr ? size_t(rest - path) : 0;
    for (size_t end = start; end <= whole.size(); end++) {
        if (end < whole.size() && whole[end] != '\\')
            continue;
        if (end == start) {
            start = end + 1;
            continue;
        }
        std::string prefix = whole.substr(0, end);
        DWORD attributes = GetFileAttributesA(prefix.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (!CreateDirectoryA(prefix.c_str(), nullptr))
            return false;
    }
    return true;
}

bool QKInstanceFind(const char *folder, const QKInstanceRecord &record, QKInstanceRecord *&r_records,
                    uint32_t &r_count) {
    r_records = nullptr;
    r_count = 0;
    DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    std::string pattern = std::string(folder) + "\\._" + KeyText(record) + "_????????.pid";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool ok = true;
    do {
        std::string path = std::string(folder) + "\\" + found.cFileName;
        QKInstanceRecord entry;
        bool readable = ReadRecord(path, entry);
        // A running owner holds its file open against deletion.
        if (DeleteFileA(path.c_str()) || !readable || !SameKey(entry, record) ||
            FileName(entry, entry.process_id) != found.cFileName)
            continue;
        HANDLE process = OpenLiveInstance(record, entry);
        if (process == nullptr)
            continue;
        entry.process = uint32_t(uintptr_t(process));
        if (!AppendRecord(r_records, r_count, entry)) {
            CloseHandle(process);
            ok = false;
        }
    } while (ok && FindNextFileA(search, &found));
    FindClose(search);
    if (!ok) {
        QKInstanceFreeRecords(r_records, r_count);
        r_records = nullptr;
        r_count = 0;
    }
    return ok;
}

void QKInstanceFreeRecords(QKInstanceRecord *records, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (records[i].process != 0)
            CloseHandle(reinterpret_cast<HANDLE>(uintptr_t(records[i].process)));
    QKMemoryDeallocate(records);
}

bool QKInstanceRegister(const char *folder, const QKInstanceRecord &record) {
    if (s_file != INVALID_HANDLE_VALUE)
        return false;
    std::string path = std::string(folder) + "\\" + FileName(record, record.process_id);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    QKInstanceRecord stored = record;
    stored.process = 0;
    DWORD written = 0;
    if (!WriteFile(file, &stored, sizeof stored, &written, nullptr) || written != sizeof stored) {
        CloseHandle(file);
        return false;
    }
    s_file = file;
    s_file_path = path;
    if (!s_cleanup_registered)
        s_cleanup_registered = std::atexit(QKInstanceUnregister) == 0;
    return true;
}

void QKInstanceUnregister() {
    if (s_file == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(s_file);
    s_file = INVALID_HANDLE_VALUE;
    DeleteFileA(s_file_path.c_str());
    s_file_path.clear();
}

bool QKInstanceHandOver(const QKInstanceRecord *records, uint32_t count, uint32_t own_window, const char16_t *line,
                        uint32_t length) {
    COPYDATASTRUCT data;
    data.dwData = kQKInstanceCopyDataKind;
    data.cbData = DWORD(length) * 2;
    data.lpData = const_cast<char16_t *>(line);
    for (uint32_t i = 0; i < count; i++) {
        HWND target = reinterpret_cast<HWND>(uintptr_t(records[i].window));
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(target, WM_COPYDATA, WPARAM(uintptr_t(own_window)), LPARAM(&data), SMTO_BLOCK,
                                 kQKInstanceSendTimeout, &answer) ||
            answer == 0)
            continue;
        HWND shown = reinterpret_cast<HWND>(answer);
        if (answer != 1 && IsWindowVisible(shown))
            SetForegroundWindow(shown);
        return true;
    }
    return false;
}

bool QKInstanceRelaunchIn(const char *folder, QKStringRef main_stack_name, uint32_t own_window, const char16_t *line,
                          uint32_t length) {
    QKInstanceRecord record;
    QKInstanceRecord *found = nullptr;
    uint32_t count = 0;
    if (!QKCreateFolderPath(folder) || !QKInstanceMakeRecord(record, main_stack_name, own_window) ||
        !QKInstanceFind(folder, record, found, count))
        return false;
    bool taken = QKInstanceHandOver(found, count, own_window, line, length);
    if (!taken)
        QKInstanceRegister(folder, record);
    QKInstanceFreeRecords(found, count);
    return taken;
}

bool QKInstanceRelaunch(QKStringRef main_stack_name, uint32_t own_window, const char16_t *line, uint32_t length) {
    std::string folder;
    return QKInstanceFolder(folder) && QKInstanceRelaunchIn(folder.c_str(), main_stack_name, own_window, line, length);
}
