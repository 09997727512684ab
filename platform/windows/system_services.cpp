// The Windows system-services object.
//
// Processes and the shell command live in processes.cpp, the elevated broker in
// elevated_broker.cpp and the registry and media-control strings in registry.cpp; the
// operations here forward to them.
//
// Other script languages run through the Active Scripting host of scripting/script_host.cpp,
// whose factory the services install when they are made.

#include <winsock2.h>
#include <windows.h>
#include <comcat.h>
#include <iphlpapi.h>
#include <mmsystem.h>
#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <sys/stat.h>

#include <cctype>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <io.h>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/services/script_environment.h"
#include "platform/services/socket_provider.h"
#include "platform/windows/scripting/script_host.h"
#include "platform/windows/wave_output_win32.h"
#include "platform/windows/winsock_provider.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/path_rules.h"
#include "platform/services/system_services.h"
#include "platform/windows/engine_support.h"
#include "platform/windows/processes.h"
#include "platform/windows/registry.h"
#include "platform/windows/system_library.h"
#include "platform/windows/windows_file_handle.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/windows_strings.h"

namespace {

// ---------------------------------------------------------------------------------------
// Functions of libraries outside the link line.

typedef DWORD(WINAPI *TimeGetTimeProc)();
typedef MMRESULT(WINAPI *TimePeriodProc)(UINT);
typedef MMRESULT(WINAPI *TimeSetEventProc)(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT);
typedef MMRESULT(WINAPI *TimeKillEventProc)(UINT);
typedef int(WINAPI *WSAStartupProc)(WORD, LPWSADATA);
typedef int(WINAPI *GetHostNameProc)(char *, int);
typedef DWORD(WINAPI *GetNetworkParamsProc)(PFIXED_INFO, PULONG);

DWORD TickCount() {
    static TimeGetTimeProc proc = QKWindowsSystemFunction<TimeGetTimeProc>(L"winmm.dll", "timeGetTime");
    return proc != nullptr ? proc() : GetTickCount();
}

// ---------------------------------------------------------------------------------------
// The clock: an anchor on the wall clock plus the multimedia tick count since it.

struct ClockState {
    double anchor_time;   // seconds since 1970 at the anchor
    uint32_t anchor_tick; // tick count at the anchor; 0: no anchor
    bool no_high_resolution;
};
ClockState s_clock = {.anchor_time = 0.0, .anchor_tick = 0, .no_high_resolution = false};

UINT s_alarm_timer = 0;

// FILETIME counts 100 ns units since 1601.
constexpr int64_t kFileTimeAt1970 = 116444736000000000LL;

double WallClockSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int64_t units = (int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    int64_t milliseconds = (units - kFileTimeAt1970) / 10000;
    return double(milliseconds / 1000) + double(milliseconds % 1000) / 1000.0;
}

int64_t FileTimeToSeconds(const FILETIME &time) {
    int64_t units = (int64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (units - kFileTimeAt1970) / 10000000;
}

void CALLBACK AlarmTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    QKplatformengine.alarm = 1;
}

void IgnoreFloatingPointSignal(int) {
    signal(SIGFPE, IgnoreFloatingPointSignal);
}

// ---------------------------------------------------------------------------------------
// Small helpers.

bool SetString(QKStringRef &r_string, const char *text) {
    return QKStringCreateWithCString(text, r_string);
}

bool SetWide(QKStringRef &r_string, const std::wstring &text) {
    return QKWindowsStringCreateWithWide(text, r_string);
}

bool CurrentFolder(std::wstring &r_folder) {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return false;
    std::wstring folder(n, L'\0');
    DWORD m = GetCurrentDirectoryW(n, &folder[0]);
    if (m == 0 || m >= n)
        return false;
    folder.resize(m);
    r_folder = folder;
    return true;
}

bool ResolveNative(const std::wstring &path, std::wstring &r_resolved) {
    std::wstring current;
    if (!CurrentFolder(current))
        return false;
    r_resolved = QKWindowsPathResolveAgainst(path, current);
    return true;
}

// GetLongPathNameW or GetShortPathNameW on a resolved path, with the buffer sized to fit.
bool ConvertPathForm(const std::wstring &path, bool long_form, std::wstring &r_path) {
    std::wstring resolved;
    if (!ResolveNative(path, resolved))
        return false;
    auto convert = long_form ? GetLongPathNameW : GetShortPathNameW;
    DWORD n = convert(resolved.c_str(), nullptr, 0);
    if (n == 0) {
        QKPlatformRecordSystemError();
        return false;
    }
    std::wstring out(n, L'\0');
    DWORD m = convert(resolved.c_str(), &out[0], n);
    if (m == 0 || m >= n) {
        QKPlatformRecordSystemError();
        return false;
    }
    out.resize(m);
    if (long_form && !out.empty() && out.back() == L'\\')
        out.pop_back();
    r_path = out;
    return true;
}

bool EqualsCaseless(const std::wstring &a, const char *b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; i++) {
        if (a[i] > 0x7F || tolower(int(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == 0;
}

// The file-open modes: access and creation.
struct FileModeEntry {
    DWORD access;
    DWORD creation;
};
const FileModeEntry kFileModes[] = {
    {.access = GENERIC_READ, .creation = OPEN_EXISTING},
    {.access = GENERIC_WRITE, .creation = CREATE_ALWAYS},
    {.access = GENERIC_READ | GENERIC_WRITE, .creation = OPEN_ALWAYS},
    {.access = GENERIC_WRITE, .creation = OPEN_ALWAYS},
    {.access = GENERIC_READ | GENERIC_WRITE, .creation = CREATE_ALWAYS},
};
const FileModeEntry kOtherFileMode = {.access = 0, .creation = OPEN_ALWAYS};

// Special-folder names and their shell folders.
struct SpecialFolderEntry {
    const char *name;
    int csidl;
};
const SpecialFolderEntry kSpecialFolders[] = {
    {.name = "desktop", .csidl = CSIDL_DESKTOP},    {.name = "fonts", .csidl = CSIDL_FONTS},
    {.name = "documents", .csidl = CSIDL_PERSONAL}, {.name = "start", .csidl = CSIDL_STARTMENU},
    {.name = "system", .csidl = CSIDL_WINDOWS},     {.name = "home", .csidl = CSIDL_PROFILE},
    {.name = "support", .csidl = CSIDL_APPDATA},
};

// Engine charsets and the languages whose ANSI code page they use.
struct CharsetEntry {
    uint32_t charset;
    uint16_t language;
};
const CharsetEntry kCharsets[] = {
    {.charset = 0, .language = 0x409},  {.charset = 1, .language = 0x409},  {.charset = 2, .language = 0x411},
    {.charset = 3, .language = 0x404},  {.charset = 4, .language = 0x412},  {.charset = 5, .language = 0x401},
    {.charset = 6, .language = 0x40D},  {.charset = 7, .language = 0x419},  {.charset = 8, .language = 0x41F},
    {.charset = 9, .language = 0x402},  {.charset = 10, .language = 0x422}, {.charset = 11, .language = 0x415},
    {.charset = 12, .language = 0x408}, {.charset = 13, .language = 0x804}, {.charset = 14, .language = 0x41E},
    {.charset = 17, .language = 0x400},
};

UINT CodePageOfCharset(uint32_t charset) {
    uint16_t language = 0;
    for (const CharsetEntry &entry : kCharsets) {
        if (entry.charset == charset) {
            language = entry.language;
            break;
        }
    }
    if (language == 0)
        return CP_ACP;
    DWORD code_page = 0;
    if (GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&code_page), sizeof(code_page) / sizeof(wchar_t)) == 0)
        return CP_ACP;
    return code_page;
}

// COM identifiers, spelled out so that no GUID library is needed.
const CLSID kCLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID kCLSID_StdComponentCategoriesMgr = {
    0x0002E005, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIID_ICatInformation = {0x0002E013, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CATID kCATID_ActiveScript = {0xF0B7A1A2, 0x9847, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// A no-break space is not white space for the engine's character tests. The run time's
// class table of a named locale is its own heap copy; only a writable table is touched.
void RemoveNoBreakSpaceFromWhiteSpace() {
    unsigned short *table = const_cast<unsigned short *>(_pctype);
    if (table == nullptr)
        return;
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(table + 0xA0, &info, sizeof(info)) == 0)
        return;
    DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (info.State != MEM_COMMIT || (info.Protect & writable) == 0)
        return;
    table[0xA0] &= static_cast<unsigned short>(~_SPACE);
}

// ---------------------------------------------------------------------------------------
// The object.

class QKWindowsSystemServices : public QKSystemServices, public QKSystemExtraServices {
public:
    // The operation table.
    void *getService(uint32_t id) override;
    bool initialize() override;
    void finalize() override;
    void noOperation(void *argument) override;
    double getCurrentTime() override;
    bool getSystemVersion(QKStringRef &r_version) override;
    bool getMachine(QKStringRef &r_machine) override;
    QKNameRef getProcessor() override;
    bool getAddress(QKStringRef &r_address) override;
    int32_t getProcessId() override;
    void setAlarm(double seconds) override;
    void sleep(double seconds) override;
    bool setEnv(QKStringRef name, QKStringRef value) override;
    bool getEnv(QKStringRef name, QKStringRef &r_value) override;
    bool createFolder(QKStringRef native_path) override;
    bool deleteFolder(QKStringRef native_path) override;
    bool deleteFile(QKStringRef native_path) override;
    bool renameFileOrFolder(QKStringRef from, QKStringRef to) override;
    bool backupFile(QKStringRef file, QKStringRef backup) override;
    bool restoreBackup(QKStringRef backup, QKStringRef file) override;
    bool createAlias(QKStringRef target, QKStringRef alias) override;
    bool resolveAlias(QKStringRef alias, QKStringRef &r_engine_path) override;
    bool getCurrentFolder(QKStringRef &r_native_path) override;
    bool setCurrentFolder(QKStringRef native_path) override;
    bool getSpecialFolder(QKStringRef name, QKStringRef &r_native_path) override;
    double getFreeDiskSpace() override;
    bool listDriverNames(QKStringRef &r_names) override;
    bool listDrives(QKStringRef &r_drives) override;
    bool fileExists(QKStringRef native_path) override;
    bool folderExists(QKStringRef native_path) override;
    bool isReadOnly(QKStringRef native_path) override;
    bool setFilePermissions(QKStringRef native_path, uint32_t permissions) override;
    uint32_t umask(uint32_t mask) override;
    QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) override;
    QKFileHandle *openFileOrDevice(QKStringRef native_path, uint32_t mode, bool map) override;
    QKFileHandle *openStdFile(int32_t which, int32_t ignored) override;
    QKFileHandle *openMappedFile(QKStringRef native_path, uint32_t mode) override;
    bool getTemporaryFileName(QKStringRef &r_engine_path) override;
    void *loadModule(QKStringRef native_path) override;
    void *resolveModuleSymbol(void *module, QKStringRef name) override;
    void unloadModule(void *module) override;
    bool listFolderEntries(QKFolderEntryCallback callback, void *context) override;
    bool getExecutablePath(QKStringRef &r_engine_path) override;
    bool pathToNative(QKStringRef engine_path, QKStringRef &r_native_path) override;
    bool pathFromNative(QKStringRef native_path, QKStringRef &r_engine_path) override;
    bool resolvePath(QKStringRef path, QKStringRef &r_path) override;
    bool longFilePath(QKStringRef native_path, QKStringRef &r_native_path) override;
    bool shortFilePath(QKStringRef native_path, QKStringRef &r_native_path) override;
    bool runShellCommand(QKStringRef command, QKDataRef &r_output, int32_t &r_exit_code) override;
    uint32_t convertCharsetText(const void *source, uint32_t source_bytes, void *target, uint32_t target_capacity,
                                uint32_t direction, uint32_t charset) override;
    bool convertCodePageText(uint32_t encoding, const void *bytes, uint32_t byte_count, void *target,
                             uint32_t target_capacity, uint32_t &r_size) override;
    void checkProcesses() override;
    uint32_t getSystemError() override;
    bool startProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated) override;
    void closeProcess(uint32_t index) override;
    bool killProcess(int32_t process_id, int32_t signal) override;
    void killAllProcesses() override;
    bool pollSockets(double seconds, int32_t extra_descriptor) override;
    bool isInteractiveConsole(int32_t descriptor) override;
    int32_t getErrno() override;
    void setErrno(int32_t value) override;
    bool launchDocument(QKStringRef path_or_url) override;
    bool launchUrl(QKStringRef url) override;
    void doAlternateLanguage(QKStringRef script, QKStringRef language) override;
    bool listAlternateLanguages(QKStringRef &r_languages) override;
    bool getDnsServers(QKStringRef &r_servers) override;
    bool resolveNativePath(QKStringRef path, QKStringRef &r_native_path) override;
    bool replaceFile(QKStringRef from, QKStringRef to) override;
    bool setFileModificationTime(QKFileHandle *file, const QKLocalDateTime &time) override;
    bool isElevated() override;

    // The optional-service interface.
    bool mediaControlString(QKStringRef command, QKStringRef &r_text, bool &r_error) override;
    bool queryRegistry(QKStringRef key_path, QKValueRef &r_value, QKStringRef &r_type, QKStringRef &r_error) override;
    bool setRegistry(QKStringRef key_path, QKValueRef value, uint32_t type, QKStringRef &r_error) override;
    bool deleteRegistryKey(QKStringRef key_path, QKStringRef &r_error) override;
    bool listRegistryKeys(QKStringRef key_path, QKStringRef &r_list, QKStringRef &r_error) override;
    void reanchorClock() override;

private:
    bool specialFolderPath(const std::wstring &name, std::wstring &r_path);
    bool executableEnginePath(QKStringRef &r_path);
};

void *QKWindowsSystemServices::getService(uint32_t id) {
    if (id == kQKSystemServiceExtra)
        return static_cast<QKSystemExtraServices *>(this);
    return nullptr;
}

bool QKWindowsSystemServices::initialize() {
    // Every library loaded by name from now on, by the engine or by the system on its behalf,
    // comes from the application's folder or the system folders, never from the current
    // folder or PATH (an elevated installer must not load a library planted there).
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesProc)(DWORD);
    static SetDefaultDllDirectoriesProc set_directories =
        QKWindowsSystemFunction<SetDefaultDllDirectoriesProc>(L"kernel32.dll", "SetDefaultDllDirectories");
    if (set_directories != nullptr)
        set_directories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);

    // Sockets go through Winsock, sound through waveOut.
    QKSocketProviderInstall(QKWindowsSocketProvider());
    QKWaveOutInstall(QKWindowsWaveOutProvider());

    QKplatformengine.std_input = openStdFile(-10, 0);
    QKplatformengine.std_output = openStdFile(-11, 0);
    QKplatformengine.std_error = openStdFile(-12, 0);

    setlocale(LC_CTYPE, "");
    setlocale(LC_COLLATE, "");
    RemoveNoBreakSpaceFromWhiteSpace();

    QKplatformengine.infinity = std::numeric_limits<double>::infinity();

    getCurrentTime();
    static TimePeriodProc begin_period = QKWindowsSystemFunction<TimePeriodProc>(L"winmm.dll", "timeBeginPeriod");
    if (begin_period != nullptr && begin_period(1) == TIMERR_NOERROR)
        reanchorClock();
    else
        s_clock.no_high_resolution = true;

    QKStringRef proxy = nullptr;
    if (QKWindowsReadProxySettings(this, proxy) && proxy != nullptr) {
        QKPlatformEngineSetString(QKplatformengine.http_proxy, proxy);
        QKValueRelease(proxy);
    }

    QKPlatformEngineSetString(QKplatformengine.shell_command, QKStringMakeConstant("cmd.exe"));

    QKplatformengine.system_version = QKWindowsGetSystemVersionWord();
    if (QKplatformengine.system_version > 0x04FF) {
        QKplatformengine.default_text_size = 11;
        QKPlatformEngineSetString(QKplatformengine.default_font_name, QKStringMakeConstant("Tahoma"));
    }

    OleInitialize(nullptr);
    signal(SIGFPE, IgnoreFloatingPointSignal);
    return true;
}

void QKWindowsSystemServices::finalize() {
    OleUninitialize();
}

void QKWindowsSystemServices::noOperation(void *argument) {}

double QKWindowsSystemServices::getCurrentTime() {
    if (s_clock.anchor_tick != 0) {
        uint32_t tick = TickCount();
        if (tick >= s_clock.anchor_tick) {
            // Rounded to a double before it leaves: the x87 unit would otherwise hand back
            // an extended value that compares above a later, rounded reading.
            volatile double now = s_clock.anchor_time + double(tick - s_clock.anchor_tick) / 1000.0;
            return now;
        }
        // The 32-bit tick count wrapped: anchor again on the wall clock.
        s_clock.anchor_tick = tick;
    }
    volatile double now = WallClockSeconds();
    s_clock.anchor_time = now;
    return now;
}

bool QKWindowsSystemServices::getSystemVersion(QKStringRef &r_version) {
    uint16_t word = QKWindowsGetSystemVersionWord();
    char text[32];
    snprintf(text, sizeof(text), "NT %d.%d", word >> 8, word & 0xFF);
    return SetString(r_version, text);
}

bool QKWindowsSystemServices::getMachine(QKStringRef &r_machine) {
    return SetString(r_machine, "x86");
}

QKNameRef QKWindowsSystemServices::getProcessor() {
    return QKNameMakeConstant("x86");
}

bool QKWindowsSystemServices::executableEnginePath(QKStringRef &r_path) {
    if (QKplatformengine.executable_path != nullptr) {
        r_path = QKValueRetain(QKplatformengine.executable_path);
        return true;
    }
    return getExecutablePath(r_path);
}

bool QKWindowsSystemServices::getAddress(QKStringRef &r_address) {
    static GetHostNameProc get_host_name = QKWindowsSystemFunction<GetHostNameProc>(L"ws2_32.dll", "gethostname");
    char host[65];
    QKStringHolder path;
    if (QKWindowsSocketsInitialize() && get_host_name != nullptr && get_host_name(host, sizeof(host)) == 0 &&
        executableEnginePath(path.slot())) {
        host[64] = 0;
        std::wstring address;
        for (const char *c = host; *c != 0; c++)
            address += wchar_t(static_cast<unsigned char>(*c));
        address += L':';
        address += QKWindowsWideFromString(path.get());
        return SetWide(r_address, address);
    }
    return SetString(r_address, "unknown");
}

int32_t QKWindowsSystemServices::getProcessId() {
    return int32_t(GetCurrentProcessId());
}

void QKWindowsSystemServices::setAlarm(double seconds) {
    if (QKplatformengine.no_user_interface)
        return;
    static TimeKillEventProc kill_event = QKWindowsSystemFunction<TimeKillEventProc>(L"winmm.dll", "timeKillEvent");
    static TimeSetEventProc set_event = QKWindowsSystemFunction<TimeSetEventProc>(L"winmm.dll", "timeSetEvent");
    if (seconds == 0.0) {
        if (s_alarm_timer != 0 && kill_event != nullptr)
            kill_event(s_alarm_timer);
        s_alarm_timer = 0;
        return;
    }
    if (s_alarm_timer != 0 || set_event == nullptr)
        return;
    double milliseconds = seconds * 1000.0;
    UINT period = milliseconds >= 1.0 && milliseconds < 4294967295.0 ? UINT(milliseconds) : 1;
    s_alarm_timer = set_event(period, 100, AlarmTick, 0, TIME_PERIODIC);
}

void QKWindowsSystemServices::sleep(double seconds) {
    double milliseconds = seconds * 1000.0;
    DWORD duration = milliseconds > 0.0 && milliseconds < 4294967295.0 ? DWORD(milliseconds) : 0;
    SleepEx(duration, FALSE);
}

bool QKWindowsSystemServices::setEnv(QKStringRef name, QKStringRef value) {
    std::wstring n = QKWindowsWideFromString(name);
    if (value == nullptr)
        return SetEnvironmentVariableW(n.c_str(), nullptr) != 0;
    std::wstring v = QKWindowsWideFromString(value);
    return SetEnvironmentVariableW(n.c_str(), v.c_str()) != 0;
}

bool QKWindowsSystemServices::getEnv(QKStringRef name, QKStringRef &r_value) {
    std::wstring n = QKWindowsWideFromString(name);
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return false;
        return SetString(r_value, "");
    }
    std::wstring value(size, L'\0');
    SetLastError(ERROR_SUCCESS);
    DWORD got = GetEnvironmentVariableW(n.c_str(), &value[0], size);
    // An empty value reads as 0 characters; a variable removed meanwhile as not found.
    if (got >= size || (got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND))
        return false;
    value.resize(got);
    return SetWide(r_value, value);
}

bool QKWindowsSystemServices::createFolder(QKStringRef native_path) {
    return CreateDirectoryW(QKWindowsWideFromString(native_path).c_str(), nullptr) != 0;
}

bool QKWindowsSystemServices::deleteFolder(QKStringRef native_path) {
    return RemoveDirectoryW(QKWindowsWideFromString(native_path).c_str()) != 0;
}

bool QKWindowsSystemServices::deleteFile(QKStringRef native_path) {
    return DeleteFileW(QKWindowsWideFromString(native_path).c_str()) != 0;
}

// An existing target is not replaced.
bool QKWindowsSystemServices::renameFileOrFolder(QKStringRef from, QKStringRef to) {
    return MoveFileExW(QKWindowsWideFromString(from).c_str(), QKWindowsWideFromString(to).c_str(),
                       MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != 0;
}

bool QKWindowsSystemServices::backupFile(QKStringRef file, QKStringRef backup) {
    return renameFileOrFolder(file, backup);
}

// Both paths arrive resolved and native already: resolving them once more would turn the
// separators of a long "\\?\" path into slashes, which such paths do not accept.
bool QKWindowsSystemServices::restoreBackup(QKStringRef backup, QKStringRef file) {
    return renameFileOrFolder(backup, file);
}

bool QKWindowsSystemServices::createAlias(QKStringRef target, QKStringRef alias) {
    std::wstring target_path = QKWindowsWideFromString(target);
    std::wstring alias_path = QKWindowsWideFromString(alias);
    IShellLinkW *link = nullptr;
    if (FAILED(CoCreateInstance(kCLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, kIID_IShellLinkW,
                                reinterpret_cast<void **>(&link))))
        return false;
    bool ok = SUCCEEDED(link->SetPath(target_path.c_str()));
    size_t slash = target_path.rfind(L'\\');
    if (ok && slash != std::wstring::npos)
        ok = SUCCEEDED(link->SetWorkingDirectory(target_path.substr(0, slash).c_str()));
    IPersistFile *file = nullptr;
    if (ok)
        ok = SUCCEEDED(link->QueryInterface(kIID_IPersistFile, reinterpret_cast<void **>(&file)));
    if (ok) {
        ok = SUCCEEDED(file->Save(alias_path.c_str(), TRUE));
        file->Release();
    }
    link->Release();
    return ok;
}

bool QKWindowsSystemServices::resolveAlias(QKStringRef alias, QKStringRef &r_engine_path) {
    std::wstring path;
    bool ok = ResolveNative(QKWindowsWideFromString(alias), path);
    IShellLinkW *link = nullptr;
    IPersistFile *file = nullptr;
    wchar_t target[MAX_PATH + 1] = {0};
    ok = ok && SUCCEEDED(CoCreateInstance(kCLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, kIID_IShellLinkW,
                                          reinterpret_cast<void **>(&link)));
    ok = ok && SUCCEEDED(link->QueryInterface(kIID_IPersistFile, reinterpret_cast<void **>(&file)));
    ok = ok && SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    ok = ok && SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | SLR_UPDATE));
    ok = ok && SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_SHORTPATH)) && target[0] != 0;
    if (file != nullptr)
        file->Release();
    if (link != nullptr)
        link->Release();
    if (ok) {
        QKStringHolder native;
        ok = SetWide(native.slot(), target) && pathFromNative(native.get(), r_engine_path);
    }
    if (!ok) {
        QKPlatformRecordSystemError();
        QKPlatformResultSetCString("can't get");
    }
    return ok;
}

bool QKWindowsSystemServices::getCurrentFolder(QKStringRef &r_native_path) {
    std::wstring folder;
    if (!CurrentFolder(folder))
        return false;
    return SetWide(r_native_path, folder);
}

bool QKWindowsSystemServices::setCurrentFolder(QKStringRef native_path) {
    return SetCurrentDirectoryW(QKWindowsWideFromString(native_path).c_str()) != 0;
}

// Answers false only when memory runs out; an unknown or unlocatable folder is "".
bool QKWindowsSystemServices::specialFolderPath(const std::wstring &name, std::wstring &r_path) {
    r_path.clear();
    if (EqualsCaseless(name, "temporary")) {
        wchar_t buffer[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
        if (n == 0 || n > MAX_PATH)
            return true;
        r_path.assign(buffer, n);
    } else {
        int csidl = -1;
        QKStringHolder text;
        QKNumberRef number = nullptr;
        if (!SetWide(text.slot(), name))
            return false;
        if (QKNumberParse(text.get(), number)) {
            csidl = QKNumberFetchAsInteger(number);
            QKValueRelease(number);
        } else {
            for (const SpecialFolderEntry &entry : kSpecialFolders) {
                if (EqualsCaseless(name, entry.name)) {
                    csidl = entry.csidl;
                    break;
                }
            }
        }
        if (csidl < 0)
            return true;
        LPITEMIDLIST list = nullptr;
        if (FAILED(SHGetFolderLocation(nullptr, csidl, nullptr, 0, &list)) || list == nullptr)
            return true;
        wchar_t buffer[MAX_PATH + 1] = {0};
        bool found = SHGetPathFromIDListW(list, buffer) != 0;
        CoTaskMemFree(list);
        if (!found || wcsnlen(buffer, MAX_PATH) >= MAX_PATH)
            return true;
        r_path = buffer;
    }
    std::wstring long_path;
    if (ConvertPathForm(r_path, true, long_path))
        r_path = long_path;
    return true;
}

bool QKWindowsSystemServices::getSpecialFolder(QKStringRef name, QKStringRef &r_native_path) {
    std::wstring folder_name = QKWindowsWideFromString(name);
    if (EqualsCaseless(folder_name, "engine")) {
        // Answered in native form like every other folder, so that the wrapper's
        // conversion gives back the engine form.
        QKStringHolder path;
        if (!executableEnginePath(path.slot()))
            return false;
        std::wstring engine = QKWindowsWideFromString(path.get());
        size_t slash = engine.rfind(L'/');
        if (slash != std::wstring::npos)
            engine.resize(slash);
        return SetWide(r_native_path, QKWindowsPathSwapSeparators(engine));
    }
    std::wstring path;
    if (!specialFolderPath(folder_name, path))
        return false;
    return SetWide(r_native_path, path);
}

// The space free to this user on the volume of the current folder (a volume mounted in a
// folder of a drive has space of its own), not on the current drive's root.
double QKWindowsSystemServices::getFreeDiskSpace() {
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(length != 0 ? length : 1, L'\0');
    length = length != 0 ? GetCurrentDirectoryW(length, &folder[0]) : 0;
    ULARGE_INTEGER available{};
    if (length == 0 || !GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return 0.0;
    return double(available.QuadPart);
}

bool QKWindowsSystemServices::listDriverNames(QKStringRef &r_names) {
    return SetString(r_names, "");
}

bool QKWindowsSystemServices::listDrives(QKStringRef &r_drives) {
    DWORD n = GetLogicalDriveStringsW(0, nullptr);
    std::wstring roots(n + 1, L'\0');
    DWORD m = n != 0 ? GetLogicalDriveStringsW(n + 1, &roots[0]) : 0;
    std::wstring lines;
    for (size_t i = 0; i < m && roots[i] != 0;) {
        std::wstring root(&roots[i]);
        i += root.size() + 1;
        if (!root.empty() && root.back() == L'\\')
            root.pop_back();
        if (!lines.empty())
            lines += L'\n';
        lines += root;
    }
    return SetWide(r_drives, lines);
}

bool QKWindowsSystemServices::fileExists(QKStringRef native_path) {
    std::wstring path = QKWindowsPathForExistenceTest(QKWindowsWideFromString(native_path));
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool QKWindowsSystemServices::folderExists(QKStringRef native_path) {
    std::wstring path = QKWindowsPathForExistenceTest(QKWindowsWideFromString(native_path));
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool QKWindowsSystemServices::isReadOnly(QKStringRef native_path) {
    DWORD attributes = GetFileAttributesW(QKWindowsWideFromString(native_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// Only the write bits (octal 222) count: none of them makes the file read-only.
bool QKWindowsSystemServices::setFilePermissions(QKStringRef native_path, uint32_t permissions) {
    std::wstring path = QKWindowsWideFromString(native_path);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    DWORD changed;
    if ((permissions & 0222) == 0) {
        changed = (attributes | FILE_ATTRIBUTE_READONLY) & ~DWORD(FILE_ATTRIBUTE_NORMAL);
    } else if (attributes == 0 || attributes == FILE_ATTRIBUTE_READONLY) {
        changed = FILE_ATTRIBUTE_NORMAL;
    } else {
        changed = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    }
    return SetFileAttributesW(path.c_str(), changed) != 0;
}

uint32_t QKWindowsSystemServices::umask(uint32_t mask) {
    return uint32_t(_umask(int(mask)));
}

QKFileHandle *QKWindowsSystemServices::openFile(QKStringRef native_path, uint32_t mode) {
    return openFileOrDevice(native_path, mode, false);
}

QKFileHandle *QKWindowsSystemServices::openMappedFile(QKStringRef native_path, uint32_t mode) {
    return openFileOrDevice(native_path, mode, true);
}

QKFileHandle *QKWindowsSystemServices::openFileOrDevice(QKStringRef native_path, uint32_t mode, bool map) {
    std::wstring path = QKWindowsWideFromString(native_path);

    // "COM1:" names the device of the first serial port.
    if (path.size() > 3 && path.back() == L':' && EqualsCaseless(path.substr(0, 3), "COM"))
        path = L"\\\\.\\" + path.substr(0, path.size() - 1);
    bool is_device = path.compare(0, 4, L"\\\\.\\") == 0;
    bool is_serial = is_device && path.size() >= 7 && EqualsCaseless(path.substr(4, 3), "COM");

    const FileModeEntry &file_mode =
        mode < sizeof(kFileModes) / sizeof(kFileModes[0]) ? kFileModes[mode] : kOtherFileMode;
    // A reader lets the file be deleted meanwhile: an uninstaller's copy in the temporary
    // folder reads its own file while the handle that deletes it when it ends is open.
    DWORD share = is_device ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | (mode == kQKFileModeRead ? FILE_SHARE_DELETE : 0);
    DWORD creation = is_device ? OPEN_EXISTING : file_mode.creation;
    HANDLE handle =
        CreateFileW(path.c_str(), file_mode.access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;

    if (is_serial) {
        DCB settings;
        memset(&settings, 0, sizeof(settings));
        settings.DCBlength = sizeof(settings);
        std::wstring control = QKplatformengine.serial_control_string != nullptr
                                   ? QKWindowsWideFromString(QKplatformengine.serial_control_string)
                                   : std::wstring(L"baud=9600 parity=N data=8 stop=1");
        if (!GetCommState(handle, &settings) || !BuildCommDCBW(control.c_str(), &settings) ||
            !SetCommState(handle, &settings)) {
            QKPlatformRecordSystemError();
            CloseHandle(handle);
            QKPlatformResultSetCString("SetCommState error");
            return nullptr;
        }
        // Reads return at once with what has arrived.
        COMMTIMEOUTS timeouts;
        memset(&timeouts, 0, sizeof(timeouts));
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.WriteTotalTimeoutConstant = 2000;
        if (!SetCommTimeouts(handle, &timeouts)) {
            QKPlatformRecordSystemError();
            CloseHandle(handle);
            QKPlatformResultSetCString("SetCommTimeouts error");
            return nullptr;
        }
    }

    if (map && file_mode.access == GENERIC_READ && !is_device) {
        // A view is only made of files with a size that the 32-bit length can hold; empty
        // files can't be mapped at all. Anything else falls back to a plain handle.
        LARGE_INTEGER size;
        if (GetFileSizeEx(handle, &size) && size.QuadPart > 0 && size.QuadPart <= 0x7FFFFFFF) {
            HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
            void *view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
            QKFileHandle *mapped = view != nullptr ? new (std::nothrow)
                                                         QKMappedFileHandle(view, uint32_t(size.QuadPart), mapping)
                                                   : nullptr;
            if (mapped != nullptr) {
                CloseHandle(handle);
                return mapped;
            }
            if (view != nullptr)
                UnmapViewOfFile(view);
            if (mapping != nullptr)
                CloseHandle(mapping);
        }
    }

    QKFileHandle *file = new (std::nothrow) QKWindowsFileHandle(handle, false);
    if (file == nullptr)
        CloseHandle(handle);
    return file;
}

QKFileHandle *QKWindowsSystemServices::openStdFile(int32_t which, int32_t ignored) {
    HANDLE handle = GetStdHandle(DWORD(which));
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return new (std::nothrow) QKWindowsFileHandle(handle, true);
}

// The file is created when its name is made (exclusively), so that no other program can
// take the name between the answer and the caller's open.
bool QKWindowsSystemServices::getTemporaryFileName(QKStringRef &r_engine_path) {
    std::wstring folder;
    wchar_t buffer[MAX_PATH + 1];
    // The folder named by TMP, else the system's temporary folder.
    DWORD n = GetEnvironmentVariableW(L"TMP", buffer, MAX_PATH + 1);
    DWORD attributes = n != 0 && n <= MAX_PATH ? GetFileAttributesW(buffer) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        folder.assign(buffer, n);
    if (folder.empty()) {
        n = GetTempPathW(MAX_PATH + 1, buffer);
        if (n != 0 && n <= MAX_PATH)
            folder.assign(buffer, n);
    }
    wchar_t name[MAX_PATH + 1];
    if (folder.empty() || GetTempFileNameW(folder.c_str(), L"tmp", 0, name) == 0)
        return SetString(r_engine_path, "");

    std::wstring full(name);
    size_t slash = full.rfind(L'\\');
    if (slash == std::wstring::npos)
        return SetWide(r_engine_path, QKWindowsPathFromNative(full));
    std::wstring folder_part = full.substr(0, slash);
    std::wstring long_folder;
    if (ConvertPathForm(folder_part, true, long_folder))
        folder_part = long_folder;
    return SetWide(r_engine_path, QKWindowsPathFromNative(folder_part) + L"/" + full.substr(slash + 1));
}

// A name without a folder is looked for in the application's folder and the system folder
// only, never in the current folder or along PATH, where anyone may have put a library of
// that name. A path is loaded as named, its own folder searched for what it needs.
void *QKWindowsSystemServices::loadModule(QKStringRef native_path) {
    std::wstring path = QKWindowsWideFromString(native_path);
    bool bare = path.find_first_of(L"\\/:") == std::wstring::npos;
    DWORD flags = bare ? LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(path.c_str(), nullptr, flags);
}

bool QKWindowsSystemServices::replaceFile(QKStringRef from, QKStringRef to) {
    return MoveFileExW(QKWindowsWideFromString(from).c_str(), QKWindowsWideFromString(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}

bool QKWindowsSystemServices::setFileModificationTime(QKFileHandle *file, const QKLocalDateTime &time) {
    SYSTEMTIME local = {time.year, time.month, 0, time.day, time.hour, time.minute, time.second, 0};
    SYSTEMTIME universal;
    FILETIME written;
    HANDLE handle = file != nullptr ? static_cast<HANDLE>(file->getNative()) : nullptr;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) &&
           SystemTimeToFileTime(&universal, &written) && SetFileTime(handle, nullptr, nullptr, &written);
}

bool QKWindowsSystemServices::isElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                    elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

void *QKWindowsSystemServices::resolveModuleSymbol(void *module, QKStringRef name) {
    char *symbol = nullptr;
    if (module == nullptr || !QKStringConvertToCString(name, symbol))
        return nullptr;
    void *address = reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), symbol));
    QKMemoryDeallocate(symbol);
    return address;
}

void QKWindowsSystemServices::unloadModule(void *module) {
    if (module != nullptr)
        FreeLibrary(static_cast<HMODULE>(module));
}

bool QKWindowsSystemServices::listFolderEntries(QKFolderEntryCallback callback, void *context) {
    std::wstring pattern;
    if (!CurrentFolder(pattern))
        return false;
    pattern += !pattern.empty() && pattern.back() == L'\\' ? L"*" : L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    do {
        if (wcscmp(found.cFileName, L".") == 0)
            continue;
        QKStringHolder name;
        if (!SetWide(name.slot(), found.cFileName))
            name.slot() = QKValueRetain(kQKEmptyString);
        QKFolderEntry entry;
        memset(&entry, 0, sizeof(entry));
        entry.name = name.get();
        entry.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.creation_time = FileTimeToSeconds(found.ftCreationTime);
        entry.modification_time = FileTimeToSeconds(found.ftLastWriteTime);
        entry.access_time = FileTimeToSeconds(found.ftLastAccessTime);
        entry.permissions = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0555 : 0777;
        entry.is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!callback(context, entry))
            break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool QKWindowsSystemServices::getExecutablePath(QKStringRef &r_engine_path) {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return false;
    return SetWide(r_engine_path, QKWindowsPathFromNative(std::wstring(buffer, n)));
}

bool QKWindowsSystemServices::pathToNative(QKStringRef engine_path, QKStringRef &r_native_path) {
    return SetWide(r_native_path, QKWindowsPathToNative(QKWindowsWideFromString(engine_path)));
}

bool QKWindowsSystemServices::pathFromNative(QKStringRef native_path, QKStringRef &r_engine_path) {
    return SetWide(r_engine_path, QKWindowsPathFromNative(QKWindowsWideFromString(native_path)));
}

bool QKWindowsSystemServices::resolvePath(QKStringRef path, QKStringRef &r_path) {
    return resolveNativePath(path, r_path);
}

bool QKWindowsSystemServices::longFilePath(QKStringRef native_path, QKStringRef &r_native_path) {
    std::wstring path;
    if (!ConvertPathForm(QKWindowsWideFromString(native_path), true, path))
        return false;
    return SetWide(r_native_path, path);
}

bool QKWindowsSystemServices::shortFilePath(QKStringRef native_path, QKStringRef &r_native_path) {
    std::wstring path;
    if (!ConvertPathForm(QKWindowsWideFromString(native_path), false, path))
        return false;
    return SetWide(r_native_path, path);
}

bool QKWindowsSystemServices::runShellCommand(QKStringRef command, QKDataRef &r_output, int32_t &r_exit_code) {
    return QKWindowsRunShellCommand(command, r_output, r_exit_code);
}

uint32_t QKWindowsSystemServices::convertCharsetText(const void *source, uint32_t source_bytes, void *target,
                                                     uint32_t target_capacity, uint32_t direction, uint32_t charset) {
    UINT code_page = CodePageOfCharset(charset);
    if (source_bytes == 0)
        return 0;
    if (direction == 17) {
        int n = WideCharToMultiByte(code_page, 0, static_cast<const wchar_t *>(source), int(source_bytes / 2),
                                    static_cast<char *>(target), target != nullptr ? int(target_capacity) : 0, nullptr,
                                    nullptr);
        return n > 0 ? uint32_t(n) : 0;
    }
    int n = MultiByteToWideChar(code_page, 0, static_cast<const char *>(source), int(source_bytes),
                                static_cast<wchar_t *>(target), target != nullptr ? int(target_capacity / 2) : 0);
    return n > 0 ? uint32_t(n) * 2 : 0;
}

bool QKWindowsSystemServices::convertCodePageText(uint32_t encoding, const void *bytes, uint32_t byte_count,
                                                  void *target, uint32_t target_capacity, uint32_t &r_size) {
    r_size = 0;
    if (byte_count == 0)
        return true;
    // Encodings below 1024 have no code page; 1024-0xFFFF are code page + 8976 (1024 is
    // code page 10000); from 0x10000 on, code page + 0x10000.
    if (encoding < 1024)
        return true;
    UINT code_page = encoding < 0x10000 ? encoding + 8976 : encoding - 0x10000;
    DWORD flags = code_page == CP_UTF8 ? 0 : MB_PRECOMPOSED;
    int needed = MultiByteToWideChar(code_page, flags, static_cast<const char *>(bytes), int(byte_count), nullptr, 0);
    if (needed <= 0)
        return true;
    if (target == nullptr || target_capacity / 2 < uint32_t(needed)) {
        r_size = uint32_t(needed) * 2;
        return false;
    }
    int n = MultiByteToWideChar(code_page, flags, static_cast<const char *>(bytes), int(byte_count),
                                static_cast<wchar_t *>(target), needed);
    r_size = n > 0 ? uint32_t(n) * 2 : 0;
    return true;
}

void QKWindowsSystemServices::checkProcesses() {
    QKWindowsCheckProcesses();
}

uint32_t QKWindowsSystemServices::getSystemError() {
    return GetLastError();
}

bool QKWindowsSystemServices::startProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated) {
    return QKWindowsStartProcess(name, document, mode, elevated);
}

void QKWindowsSystemServices::closeProcess(uint32_t index) {
    QKWindowsCloseProcess(index);
}

bool QKWindowsSystemServices::killProcess(int32_t process_id, int32_t signal) {
    return QKWindowsKillProcess(process_id, signal);
}

void QKWindowsSystemServices::killAllProcesses() {
    QKWindowsKillAllProcesses();
}

// The socket layer's poll (it walks the sockets and fills the select sets).
bool QKWindowsSystemServices::pollSockets(double seconds, int32_t extra_descriptor) {
    return QKSocketPollRun(seconds, extra_descriptor);
}

bool QKWindowsSystemServices::isInteractiveConsole(int32_t descriptor) {
    return _isatty(descriptor) != 0;
}

int32_t QKWindowsSystemServices::getErrno() {
    return *QKPlatformErrnoCell();
}

void QKWindowsSystemServices::setErrno(int32_t value) {
    *QKPlatformErrnoCell() = value;
}

bool QKWindowsSystemServices::launchDocument(QKStringRef path_or_url) {
    std::wstring target = QKWindowsWideFromString(path_or_url);
    INT_PTR code =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 31) {
        QKPlatformResultClear();
        return true;
    }
    switch (code) {
    case 0:
    case SE_ERR_OOM:
        QKPlatformResultSetCString("no memory");
        break;
    case SE_ERR_FNF:
    case SE_ERR_PNF:
    case SE_ERR_ACCESSDENIED:
    case ERROR_BAD_FORMAT:
    case SE_ERR_SHARE:
        QKPlatformResultSetCString("can't open file");
        break;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        QKPlatformResultSetCString("no association");
        break;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        QKPlatformResultSetCString("request failed");
        break;
    default:
        break;
    }
    return false;
}

bool QKWindowsSystemServices::launchUrl(QKStringRef url) {
    return launchDocument(url);
}

// The script goes to the environment as UTF-8 bytes and its "result" comes back as UTF-8.
void QKWindowsSystemServices::doAlternateLanguage(QKStringRef script, QKStringRef language) {
    QKScriptEnvironment *environment = QKScriptEnvironmentCreate(language);
    if (environment == nullptr) {
        QKPlatformResultSetCString("alternate language not found");
        return;
    }
    char *bytes = nullptr;
    uint32_t length = 0;
    QKStringRef wrapped = nullptr;
    QKStringRef result = nullptr;
    if (QKStringConvertToUTF8(script != nullptr ? script : kQKEmptyString, bytes, length)) {
        if (QKStringCreateWithBytes(bytes, length, kQKStringEncodingNative, false, wrapped))
            result = environment->runScript(wrapped);
        free(bytes);
    }
    QKValueRelease(wrapped);
    environment->release();
    QKStringRef text = nullptr;
    uint32_t count = 0;
    const char *chars = result != nullptr ? QKStringGetNativeCharsAndLength(result, count) : nullptr;
    if (chars != nullptr && QKStringCreateWithBytes(chars, count, kQKStringEncodingUTF8, false, text))
        QKPlatformResultSetValueAndRelease(text);
    else
        QKPlatformResultSetCString("execution error");
    QKValueRelease(result);
}

bool QKWindowsSystemServices::listAlternateLanguages(QKStringRef &r_languages) {
    ICatInformation *categories = nullptr;
    if (FAILED(CoCreateInstance(kCLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, kIID_ICatInformation,
                                reinterpret_cast<void **>(&categories))))
        return false;
    std::wstring lines;
    IEnumCLSID *classes = nullptr;
    CATID wanted = kCATID_ActiveScript;
    if (SUCCEEDED(categories->EnumClassesOfCategories(1, &wanted, 0, nullptr, &classes)) && classes != nullptr) {
        CLSID id;
        ULONG fetched = 0;
        while (classes->Next(1, &id, &fetched) == S_OK && fetched == 1) {
            LPOLESTR program = nullptr;
            if (SUCCEEDED(ProgIDFromCLSID(id, &program)) && program != nullptr) {
                if (!lines.empty())
                    lines += L'\n';
                lines += program;
                CoTaskMemFree(program);
            }
        }
        classes->Release();
    }
    categories->Release();
    return SetWide(r_languages, lines);
}

bool DnsServersFromRegistry(QKStringRef &r_servers);

bool QKWindowsSystemServices::getDnsServers(QKStringRef &r_servers) {
    static GetNetworkParamsProc get_network_params =
        QKWindowsSystemFunction<GetNetworkParamsProc>(L"iphlpapi.dll", "GetNetworkParams");
    std::wstring lines;
    bool listed = false;
    if (get_network_params != nullptr) {
        ULONG size = 0;
        DWORD status = get_network_params(nullptr, &size);
        if (status == ERROR_NO_DATA)
            return SetString(r_servers, "");
        std::vector<uint8_t> buffer(size != 0 ? size : sizeof(FIXED_INFO));
        size = ULONG(buffer.size());
        if (get_network_params(reinterpret_cast<PFIXED_INFO>(buffer.data()), &size) == ERROR_SUCCESS) {
            const FIXED_INFO *info = reinterpret_cast<const FIXED_INFO *>(buffer.data());
            for (const IP_ADDR_STRING *server = &info->DnsServerList; server != nullptr; server = server->Next) {
                if (server->IpAddress.String[0] == 0)
                    continue;
                if (listed)
                    lines += L'\n';
                for (const char *c = server->IpAddress.String; *c != 0; c++)
                    lines += wchar_t(static_cast<unsigned char>(*c));
                listed = true;
            }
        }
    }
    if (listed)
        return SetWide(r_servers, lines);
    return DnsServersFromRegistry(r_servers);
}

// No servers from the network parameters: the TCP/IP service's own setting.
bool DnsServersFromRegistry(QKStringRef &r_servers) {
    QKStringHolder key;
    if (!SetString(key.slot(),
                   "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\NameServer"))
        return false;
    QKValueRef value = nullptr;
    QKStringHolder type, error;
    if (!QKWindowsRegistryQuery(key.get(), value, type.slot(), error.slot()))
        return false;
    bool ok;
    if (value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeString) {
        std::wstring text = QKWindowsWideFromString(static_cast<QKStringRef>(value));
        for (wchar_t &c : text) {
            if (c == L' ' || c == L',')
                c = L'\n';
        }
        ok = SetWide(r_servers, text);
    } else {
        ok = SetString(r_servers, "");
    }
    QKValueRelease(value);
    return ok;
}

bool QKWindowsSystemServices::resolveNativePath(QKStringRef path, QKStringRef &r_native_path) {
    std::wstring resolved;
    if (!ResolveNative(QKWindowsWideFromString(path), resolved))
        return false;
    return SetWide(r_native_path, resolved);
}

// ---------------------------------------------------------------------------------------
// The optional-service interface.

bool QKWindowsSystemServices::mediaControlString(QKStringRef command, QKStringRef &r_text, bool &r_error) {
    return QKWindowsMediaControlString(command, r_text, r_error);
}

bool QKWindowsSystemServices::queryRegistry(QKStringRef key_path, QKValueRef &r_value, QKStringRef &r_type,
                                            QKStringRef &r_error) {
    return QKWindowsRegistryQuery(key_path, r_value, r_type, r_error);
}

bool QKWindowsSystemServices::setRegistry(QKStringRef key_path, QKValueRef value, uint32_t type, QKStringRef &r_error) {
    return QKWindowsRegistrySet(key_path, value, type, r_error);
}

bool QKWindowsSystemServices::deleteRegistryKey(QKStringRef key_path, QKStringRef &r_error) {
    return QKWindowsRegistryDelete(key_path, r_error);
}

bool QKWindowsSystemServices::listRegistryKeys(QKStringRef key_path, QKStringRef &r_list, QKStringRef &r_error) {
    return QKWindowsRegistryList(key_path, r_list, r_error);
}

void QKWindowsSystemServices::reanchorClock() {
    if (s_clock.no_high_resolution)
        return;
    s_clock.anchor_tick = 0;
    getCurrentTime();
    s_clock.anchor_tick = TickCount();
}

// True for a number that is not zero: four (or any number of) bytes with one of them set,
// or a text other than zeros.
bool IsNonZeroSetting(QKValueRef value) {
    if (value == nullptr)
        return false;
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
        QKDataRef data = static_cast<QKDataRef>(value);
        for (uint32_t i = 0; i < QKDataGetByteCount(data); i++) {
            if (QKDataGetByteAtIndex(data, i) != 0)
                return true;
        }
        return false;
    }
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeString) {
        std::wstring text = QKWindowsWideFromString(static_cast<QKStringRef>(value));
        return text.find_first_not_of(L'0') != std::wstring::npos;
    }
    return false;
}

// A registry value's text: strings as they are, four-byte numbers in decimal.
std::wstring SettingText(QKValueRef value) {
    if (value == nullptr)
        return std::wstring();
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeString)
        return QKWindowsWideFromString(static_cast<QKStringRef>(value));
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
        QKDataRef data = static_cast<QKDataRef>(value);
        uint32_t n = QKDataGetByteCount(data);
        uint64_t number = 0;
        for (uint32_t i = n < 8 ? n : 8; i > 0; i--)
            number = number << 8 | QKDataGetByteAtIndex(data, i - 1);
        return std::to_wstring(number);
    }
    return std::wstring();
}

bool QuerySetting(QKSystemExtraServices *extra, const char *path, QKValueRef &r_value) {
    r_value = nullptr;
    QKStringHolder key, type, error;
    if (!SetString(key.slot(), path))
        return false;
    return extra->queryRegistry(key.get(), r_value, type.slot(), error.slot());
}

} // namespace

QKSystemServices *QKWindowsSystemServicesCreate() {
    return new (std::nothrow) QKWindowsSystemServices();
}

uint32_t QKCharsetFromLanguage(uint16_t language) {
    for (const CharsetEntry &entry : kCharsets) {
        if (entry.language == language)
            return entry.charset;
    }
    return 0;
}

uint16_t QKWindowsGetSystemVersionWord() {
    if (QKplatformengine.system_version != 0)
        return QKplatformengine.system_version;
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info))
        return 0;
#pragma GCC diagnostic pop
    return uint16_t((info.dwMajorVersion & 0xFF) << 8 | (info.dwMinorVersion & 0xFF));
}

bool QKWindowsReadDnsServersFromRegistry(QKStringRef &r_servers) {
    return DnsServersFromRegistry(r_servers);
}

bool QKWindowsReadProxySettings(QKSystemExtraServices *extra, QKStringRef &r_proxy) {
    r_proxy = nullptr;
    if (extra == nullptr)
        return true;
    static const char kInternetSettings[] =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\";
    static const char kBrowserProxy[] =
        "HKEY_CURRENT_USER\\Software\\Netscape\\Netscape Navigator\\Proxy Information\\";

    // ProxyEnable 0 means the user switched the proxy off: the server stays unused.
    QKValueRef enable = nullptr;
    if (!QuerySetting(extra, (std::string(kInternetSettings) + "ProxyEnable").c_str(), enable))
        return false;
    bool enabled = IsNonZeroSetting(enable);
    QKValueRelease(enable);

    bool ok = true;
    if (enabled) {
        QKValueRef server = nullptr;
        ok = QuerySetting(extra, (std::string(kInternetSettings) + "ProxyServer").c_str(), server);
        std::wstring text = SettingText(server);
        QKValueRelease(server);
        if (ok && !text.empty())
            ok = SetWide(r_proxy, text);
        return ok;
    }
    QKValueRef host = nullptr;
    if (!QuerySetting(extra, (std::string(kBrowserProxy) + "HTTP_Proxy").c_str(), host))
        return false;
    std::wstring host_text = SettingText(host);
    QKValueRelease(host);
    if (host_text.empty())
        return true;
    QKValueRef port = nullptr;
    if (!QuerySetting(extra, (std::string(kBrowserProxy) + "HTTP_ProxyPort").c_str(), port))
        return false;
    std::wstring port_text = SettingText(port);
    QKValueRelease(port);
    return SetWide(r_proxy, host_text + L":" + port_text);
}

bool QKWindowsSocketsInitialize() {
    static bool started = false;
    if (!started) {
        static WSAStartupProc startup = QKWindowsSystemFunction<WSAStartupProc>(L"ws2_32.dll", "WSAStartup");
        WSADATA data;
        if (startup != nullptr && startup(0x0101, &data) == 0) {
            started = true;
            QKPlatformResultClear();
        } else {
            QKPlatformResultSetCString("can't find a usable winsock.dll");
        }
    }
    *QKPlatformErrnoCell() = 0;
    return started;
}
