// The system-services object: everything the engine asks of the operating system that is
// not a window. One object exists, made by the platform layer during engine initialise
// (QKSystemCreateServices of platform/windows/system_wrappers.h) and installed here; the
// rest of the engine reaches it through the QKSystem... wrappers or QKSystemGetServices.
//
// Strings are borrowed on the way in; out strings and values are new references. A native
// path is the backslash form of pathToNative, an engine path the forward-slash form.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKFileHandle;

// File-open modes.
constexpr uint32_t kQKFileModeRead = 0;
constexpr uint32_t kQKFileModeWrite = 1;  // create always (truncates)
constexpr uint32_t kQKFileModeUpdate = 2; // read and write, open always
constexpr uint32_t kQKFileModeAppend = 3; // write, open always; the wrapper seeks to the end
constexpr uint32_t kQKFileModeReadWriteNew = 4;

// A local calendar date and time, as a ZIP entry records its modification time.
struct QKLocalDateTime {
    uint16_t year;   // 1980 or later
    uint16_t month;  // 1 to 12
    uint16_t day;    // 1 to 31
    uint16_t hour, minute, second;
};

// Service ids of getService.
constexpr uint32_t kQKSystemServiceResources = 0;
constexpr uint32_t kQKSystemServiceExtra = 1;

// One entry of a folder listing. Times are seconds since 1970.
struct QKFolderEntry {
    QKStringRef name; // borrowed for the duration of the callback
    uint64_t size;
    uint64_t resource_size;
    int64_t creation_time;
    int64_t modification_time;
    int64_t access_time;
    int64_t backup_time;
    uint32_t owner;
    uint32_t group;
    uint32_t permissions; // octal 555 when read-only, else 777
    uint32_t reserved[2];
    bool is_folder;
};
// Answers false to stop the listing.
typedef bool (*QKFolderEntryCallback)(void *context, const QKFolderEntry &entry);

// The optional interface of the registry, media-control strings and clock re-anchoring
// (service 1). Registry failures a script should see come back as error texts with the
// answer true; false means an internal failure (memory).
class QKSystemExtraServices {
public:
    virtual bool mediaControlString(QKStringRef command, QKStringRef &r_text, bool &r_error) = 0;
    // The value is a string or data; zero-byte values leave value and type null.
    virtual bool queryRegistry(QKStringRef key_path, QKValueRef &r_value, QKStringRef &r_type,
                               QKStringRef &r_error) = 0;
    virtual bool setRegistry(QKStringRef key_path, QKValueRef value, uint32_t type, QKStringRef &r_error) = 0;
    virtual bool deleteRegistryKey(QKStringRef key_path, QKStringRef &r_error) = 0;
    virtual bool listRegistryKeys(QKStringRef key_path, QKStringRef &r_list, QKStringRef &r_error) = 0;
    virtual void reanchorClock() = 0;

protected:
    virtual ~QKSystemExtraServices() {}
};

// The operation table, in slot order.
class QKSystemServices {
public:
    virtual void *getService(uint32_t id) = 0;                                        // 0
    virtual bool initialize() = 0;                                                    // 1
    virtual void finalize() = 0;                                                      // 2
    virtual void noOperation(void *argument) = 0;                                     // 3
    virtual double getCurrentTime() = 0;                                              // 4
    virtual bool getSystemVersion(QKStringRef &r_version) = 0;                        // 5
    virtual bool getMachine(QKStringRef &r_machine) = 0;                              // 6
    // A borrowed name, alive for the whole run.
    virtual QKNameRef getProcessor() = 0;                                             // 7
    virtual bool getAddress(QKStringRef &r_address) = 0;                              // 8
    virtual int32_t getProcessId() = 0;                                               // 9
    virtual void setAlarm(double seconds) = 0;                                        // 10
    virtual void sleep(double seconds) = 0;                                           // 11
    virtual bool setEnv(QKStringRef name, QKStringRef value) = 0;                     // 12
    virtual bool getEnv(QKStringRef name, QKStringRef &r_value) = 0;                  // 13
    virtual bool createFolder(QKStringRef native_path) = 0;                           // 14
    virtual bool deleteFolder(QKStringRef native_path) = 0;                           // 15
    virtual bool deleteFile(QKStringRef native_path) = 0;                             // 16
    virtual bool renameFileOrFolder(QKStringRef from, QKStringRef to) = 0;            // 17
    virtual bool backupFile(QKStringRef file, QKStringRef backup) = 0;                // 18
    virtual bool restoreBackup(QKStringRef backup, QKStringRef file) = 0;             // 19
    virtual bool createAlias(QKStringRef target, QKStringRef alias) = 0;              // 20
    virtual bool resolveAlias(QKStringRef alias, QKStringRef &r_engine_path) = 0;     // 21
    virtual bool getCurrentFolder(QKStringRef &r_native_path) = 0;                    // 22
    virtual bool setCurrentFolder(QKStringRef native_path) = 0;                       // 23
    virtual bool getSpecialFolder(QKStringRef name, QKStringRef &r_native_path) = 0;  // 24
    virtual double getFreeDiskSpace() = 0;                                            // 25
    virtual bool listDriverNames(QKStringRef &r_names) = 0;                           // 26
    virtual bool listDrives(QKStringRef &r_drives) = 0;                               // 27
    virtual bool fileExists(QKStringRef native_path) = 0;                             // 28
    virtual bool folderExists(QKStringRef native_path) = 0;                           // 29
    virtual bool isReadOnly(QKStringRef native_path) = 0;                             // 30
    virtual bool setFilePermissions(QKStringRef native_path, uint32_t permissions) = 0; // 31
    virtual uint32_t umask(uint32_t mask) = 0;                                        // 32
    virtual QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) = 0;       // 33
    virtual QKFileHandle *openFileOrDevice(QKStringRef native_path, uint32_t mode, bool map) = 0; // 34
    virtual QKFileHandle *openStdFile(int32_t which, int32_t ignored) = 0;            // 35
    virtual QKFileHandle *openMappedFile(QKStringRef native_path, uint32_t mode) = 0; // 36
    virtual bool getTemporaryFileName(QKStringRef &r_engine_path) = 0;                // 37
    virtual void *loadModule(QKStringRef native_path) = 0;                            // 38
    virtual void *resolveModuleSymbol(void *module, QKStringRef name) = 0;            // 39
    virtual void unloadModule(void *module) = 0;                                      // 40
    virtual bool listFolderEntries(QKFolderEntryCallback callback, void *context) = 0; // 41
    virtual bool getExecutablePath(QKStringRef &r_engine_path) = 0;                   // 42
    virtual bool pathToNative(QKStringRef engine_path, QKStringRef &r_native_path) = 0; // 43
    virtual bool pathFromNative(QKStringRef native_path, QKStringRef &r_engine_path) = 0; // 44
    virtual bool resolvePath(QKStringRef path, QKStringRef &r_path) = 0;              // 45
    virtual bool longFilePath(QKStringRef native_path, QKStringRef &r_native_path) = 0; // 46
    virtual bool shortFilePath(QKStringRef native_path, QKStringRef &r_native_path) = 0; // 47
    virtual bool runShellCommand(QKStringRef command, QKDataRef &r_output, int32_t &r_exit_code) = 0; // 48
    virtual uint32_t convertCharsetText(const void *source, uint32_t source_bytes, void *target,
                                        uint32_t target_capacity, uint32_t direction, uint32_t charset) = 0; // 49
    virtual bool convertCodePageText(uint32_t encoding, const void *bytes, uint32_t byte_count, void *target,
                                     uint32_t target_capacity, uint32_t &r_size) = 0; // 50
    virtual void checkProcesses() = 0;                                                // 51
    virtual uint32_t getSystemError() = 0;                                            // 52
    virtual bool startProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated) = 0; // 53
    virtual void closeProcess(uint32_t index) = 0;                                    // 54
    virtual bool killProcess(int32_t process_id, int32_t signal) = 0;                 // 55
    virtual void killAllProcesses() = 0;                                              // 56
    virtual bool pollSockets(double seconds, int32_t extra_descriptor) = 0;           // 57
    virtual bool isInteractiveConsole(int32_t descriptor) = 0;                        // 58
    virtual int32_t getErrno() = 0;                                                   // 59
    virtual void setErrno(int32_t value) = 0;                                         // 60
    virtual bool launchDocument(QKStringRef path_or_url) = 0;                         // 61
    virtual bool launchUrl(QKStringRef url) = 0;                                      // 62
    virtual void doAlternateLanguage(QKStringRef script, QKStringRef language) = 0;   // 63
    virtual bool listAlternateLanguages(QKStringRef &r_languages) = 0;                // 64
    virtual bool getDnsServers(QKStringRef &r_servers) = 0;                           // 65
    virtual bool resolveNativePath(QKStringRef path, QKStringRef &r_native_path) = 0; // 66

    // Beyond the numbered table, with the forms a platform without them gets.

    // Puts the file at from in the place of to in one step, replacing a file there; false
    // leaves both as they were. The form here renames an existing destination aside
    // ("<to>.~0.old", a stale one of that name deleted first), renames from to it and
    // deletes the old file, or renames it back when from cannot take its place.
    virtual bool replaceFile(QKStringRef from, QKStringRef to);
    // The last-write time of an open file, from a local date and time; false when it
    // cannot be set.
    virtual bool setFileModificationTime(QKFileHandle *file, const QKLocalDateTime &time) { return false; }
    // Whether the process runs with an administrator's rights (an elevated token).
    virtual bool isElevated() { return false; }

protected:
    virtual ~QKSystemServices() {}
};

// The one services object: the platform layer makes it and installs it here when the engine
// starts (QKSystemCreateServices); null before that.
void QKSystemSetServices(QKSystemServices *services);
QKSystemServices *QKSystemGetServices();

// The process environment through the services object; each fails when none is installed.
bool QKSystemSetEnvironmentVariable(QKStringRef name, QKStringRef value);
bool QKSystemUnsetEnvironmentVariable(QKStringRef name);
// False when there is no such variable.
bool QKSystemGetEnvironmentVariable(QKStringRef name, QKStringRef &r_value);
