// A system-services object for the engine's tests: an executable path, an environment of
// its own and the error number; every other operation answers its failure.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/foundation.h"
#include "platform/services/system_services.h"

// Answers the engine's system calls from plain public fields, so a test decides what the engine
// sees and reads back what it asked for. The executable path, environment, clock, alarm and error
// number have working answers. The rest return false, null or zero, or do nothing, which sends the
// calling code down its failure path without touching the real machine. A test fills the fields
// before running the engine code, and changes between calls take effect at once because nothing is
// cached.
class QKTestServices : public QKSystemServices {
public:
    // Handed out exactly as written, with forward slashes. The path conversions further down fail,
    // so code that needs a native form of it gets none.
    std::string executable_path = "C:/Program Files/Test/engine.exe";
    // Searched from the front, so of two entries with the same name the first one counts.
    std::vector<std::pair<std::string, std::string>> environment;
    // Starts at -1 so that a test can tell "no alarm was set" from an alarm of 0 seconds. Only the
    // latest request is kept.
    double last_alarm = -1.0;
    // Changes only through setErrno or the test itself. The failing operations below leave it
    // alone, so a value put here survives them.
    int32_t error_number = 0;
    // True between initialize and finalize. No operation looks at it, so the others also answer
    // before initialize is called.
    bool initialized = false;

    bool initialize() override {
        initialized = true;
        return true;
    }
    void finalize() override { initialized = false; }
    // The clock stands still: two readings differ by 0, so a loop that waits for this time to
    // advance would not end.
    double getCurrentTime() override { return 1000.0; }
    bool getExecutablePath(QKStringRef &r_engine_path) override {
        return QKStringCreateWithCString(executable_path.c_str(), r_engine_path);
    }
    bool getEnv(QKStringRef name, QKStringRef &r_value) override {
        // Names are compared exactly. An entry with an empty value is still found and answers
        // true, unlike a name that is not listed.
        for (const auto &entry : environment)
            if (QKStringIsEqualToCString(name, entry.first.c_str(), kQKStringOptionExact))
                return QKStringCreateWithCString(entry.second.c_str(), r_value);
        // r_value is left as the caller had it, so only the return value tells that the name is
        // unknown.
        return false;
    }
    // Records the request and nothing more; no alarm goes off later.
    void setAlarm(double seconds) override { last_alarm = seconds; }
    int32_t getErrno() override { return error_number; }
    void setErrno(int32_t value) override { error_number = value; }

    void *getService(uint32_t id) override { return nullptr; }
    void noOperation(void *argument) override {}
    bool getSystemVersion(QKStringRef &r_version) override { return false; }
    bool getMachine(QKStringRef &r_machine) override { return false; }
    QKNameRef getProcessor() override { return nullptr; }
    bool getAddress(QKStringRef &r_address) override { return false; }
    int32_t getProcessId() override { return 0; }
    void sleep(double seconds) override {}
    // Fails without adding to the environment above, so a later getEnv does not see the value.
    // Tests add entries to the vector directly.
    bool setEnv(QKStringRef name, QKStringRef value) override { return false; }
    bool createFolder(QKStringRef native_path) override { return false; }
    bool deleteFolder(QKStringRef native_path) override { return false; }
    bool deleteFile(QKStringRef native_path) override { return false; }
    bool renameFileOrFolder(QKStringRef from, QKStringRef to) override { return false; }
    bool backupFile(QKStringRef file, QKStringRef backup) override { return false; }
    bool restoreBackup(QKStringRef backup, QKStringRef file) override { return false; }
    bool createAlias(QKStringRef target, QKStringRef alias) override { return false; }
    bool resolveAlias(QKStringRef alias, QKStringRef &r_engine_path) override { return false; }
    bool getCurrentFolder(QKStringRef &r_native_path) override { return false; }
    bool setCurrentFolder(QKStringRef native_path) override { return false; }
    bool getSpecialFolder(QKStringRef name, QKStringRef &r_native_path) override { return false; }
    double getFreeDiskSpace() override { return 0.0; }
    bool listDriverNames(QKStringRef &r_names) override { return false; }
    bool listDrives(QKStringRef &r_drives) override { return false; }
    bool fileExists(QKStringRef native_path) override { return false; }
    bool folderExists(QKStringRef native_path) override { return false; }
    bool isReadOnly(QKStringRef native_path) override { return false; }
    bool setFilePermissions(QKStringRef native_path, uint32_t permissions) override { return false; }
    uint32_t umask(uint32_t mask) override { return 0; }
    QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) override { return nullptr; }
    QKFileHandle *openFileOrDevice(QKStringRef native_path, uint32_t mode, bool map) override { return nullptr; }
    QKFileHandle *openStdFile(int32_t which, int32_t ignored) override { return nullptr; }
    QKFileHandle *openMappedFile(QKStringRef native_path, uint32_t mode) override { return nullptr; }
    bool getTemporaryFileName(QKStringRef &r_engine_path) override { return false; }
    void *loadModule(QKStringRef native_path) override { return nullptr; }
    void *resolveModuleSymbol(void *module, QKStringRef name) override { return nullptr; }
    void unloadModule(void *module) override {}
    // Fails without calling the callback, so the context stays as the caller prepared it.
    bool listFolderEntries(QKFolderEntryCallback callback, void *context) override { return false; }
    bool pathToNative(QKStringRef engine_path, QKStringRef &r_native_path) override { return false; }
    bool pathFromNative(QKStringRef native_path, QKStringRef &r_engine_path) override { return false; }
    bool resolvePath(QKStringRef path, QKStringRef &r_path) override { return false; }
    bool longFilePath(QKStringRef native_path, QKStringRef &r_native_path) override { return false; }
    bool shortFilePath(QKStringRef native_path, QKStringRef &r_native_path) override { return false; }
    // Neither the output nor the exit code is written, so they mean nothing after this false.
    bool runShellCommand(QKStringRef command, QKDataRef &r_output, int32_t &r_exit_code) override { return false; }
    // Answers a count of 0 and writes nothing to the target.
    uint32_t convertCharsetText(const void *source, uint32_t source_bytes, void *target, uint32_t target_capacity, uint32_t direction, uint32_t charset) override { return 0; }
    bool convertCodePageText(uint32_t encoding, const void *bytes, uint32_t byte_count, void *target, uint32_t target_capacity, uint32_t &r_size) override { return false; }
    void checkProcesses() override {}
    // Answers 0 even right after one of the failures above, and is independent of error_number.
    uint32_t getSystemError() override { return 0; }
    bool startProcess(QKStringRef name, QKStringRef document, uint32_t mode, bool elevated) override { return false; }
    void closeProcess(uint32_t index) override {}
    bool killProcess(int32_t process_id, int32_t signal) override { return false; }
    void killAllProcesses() override {}
    // Returns at once whatever the number of seconds, so it does not pace a loop that relies on it
    // for waiting.
    bool pollSockets(double seconds, int32_t extra_descriptor) override { return false; }
    bool isInteractiveConsole(int32_t descriptor) override { return false; }
    bool launchDocument(QKStringRef path_or_url) override { return false; }
    bool launchUrl(QKStringRef url) override { return false; }
    void doAlternateLanguage(QKStringRef script, QKStringRef language) override {}
    bool listAlternateLanguages(QKStringRef &r_languages) override { return false; }
    bool getDnsServers(QKStringRef &r_servers) override { return false; }
    bool resolveNativePath(QKStringRef path, QKStringRef &r_native_path) override { return false; }};
