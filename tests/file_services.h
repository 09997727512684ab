// A system-services object for the tests on both targets: files through the C
// library with native (wide on Windows) paths, and nothing else. Every other operation
// answers its failure (false, null or 0); it never pretends to have done anything.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"
#include "platform/services/system_services.h"

// A file of the C library.
class QKTestStdioFileHandle : public QKFileHandle {
public:
    // Takes over an open stream. Nothing but close() closes it, so a handle must end through that
    // call and not through a plain delete.
    explicit QKTestStdioFileHandle(FILE *file) : m_file(file) {}
    // Ends the handle as well as the stream: the object deletes itself, so it has to come from
    // new, as in openFile, and the pointer is dead once this returns.
    void close() override {
        fclose(m_file);
        delete this;
    }
    // The flag is set by a read that runs into the end, not by reaching it. After reading 4 bytes
    // of a 4-byte file this is still false; the next read turns it true.
    bool isAtEnd() override { return feof(m_file) != 0; }
    // A short read is a success: asking for 10 bytes with 4 left answers true with r_count 4.
    // False means a stream error, and because that flag stays set, later reads on the handle
    // answer false too.
    bool read(void *buffer, uint32_t length, uint32_t &r_count) override {
        r_count = uint32_t(fread(buffer, 1, length, m_file));
        return !ferror(m_file);
    }
    // A partly written buffer counts as a failure. A length of 0 succeeds, since fwrite then
    // returns 0.
    bool write(const void *bytes, uint32_t length) override { return fwrite(bytes, 1, length, m_file) == length; }
    bool seek(int64_t offset, int whence) override {
        // A whence that is neither the set nor the current constant is taken as the end of the
        // file.
        int origin = whence == kQKFileSeekSet ? SEEK_SET : whence == kQKFileSeekCurrent ? SEEK_CUR : SEEK_END;
        return fseek(m_file, long(offset), origin) == 0;
    }
    bool truncate() override { return false; }
    // C wants a positioning call between reading and writing on an update stream. Seeking by 0
    // from the current position meets that without moving.
    bool sync() override { return fseek(m_file, 0, SEEK_CUR) == 0; }
    // The error flag is asked as well, so a write that failed earlier is reported here even when
    // this fflush itself succeeds.
    bool flush() override { return fflush(m_file) == 0 && !ferror(m_file); }
    bool putBack(uint8_t) override { return false; }
    uint64_t tell() override { return uint64_t(ftell(m_file)); }
    void *getNative() override { return m_file; }
    // Measures by seeking to the end and back, so the position is kept. The seeks clear the
    // end-of-file flag, so isAtEnd() is false afterwards until another read runs into the end.
    uint64_t getSize() override {
        long here = ftell(m_file);
        fseek(m_file, 0, SEEK_END);
        long size = ftell(m_file);
        fseek(m_file, here, SEEK_SET);
        return uint64_t(size);
    }
    bool takeBuffer(void *&, uint32_t &) override { return false; }

private:
    FILE *m_file;
};

// replaceFile is not overridden here, so the base class's version runs; a derived class can
// override one operation to count or refuse it and inherit the rest.
class QKTestFileServices : public QKSystemServices {
public:
    static std::filesystem::path Path(QKStringRef native_path) {
#ifdef _WIN32
        // wchar_t is 16 bits wide on Windows, so the string's UTF-16 units are copied straight
        // into the buffer, which must already have its full length.
        std::wstring wide(QKStringGetLength(native_path), L'\0');
        QKStringGetChars(native_path, 0, uint32_t(wide.size()), reinterpret_cast<char16_t *>(wide.data()));
        return std::filesystem::path(wide);
#else
        char *utf8 = nullptr;
        // A failed conversion gives an empty path, which names no file, so the callers then answer
        // their own failure.
        if (!QKStringConvertToUTF8String(native_path, utf8))
            return std::filesystem::path();
        std::filesystem::path path(utf8);
        // The converted text belongs to this function; the path has made its own copy by now.
        QKMemoryDeallocate(utf8);
        return path;
#endif
    }

    QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) override {
        // Indexed by the mode number, so the order has to follow the file mode constants. The b in
        // each string keeps line ends untranslated.
        static const char *const kModes[] = {"rb", "wb", "r+b", "ab", "w+b"};
        if (mode >= sizeof(kModes) / sizeof(kModes[0]))
            return nullptr;
        std::filesystem::path path = Path(native_path);
        // "r+b" cannot create a file and "w+b" empties an existing one, so the mode depends on
        // whether the file is there.
        if (mode == kQKFileModeUpdate && !std::filesystem::exists(path))
            mode = kQKFileModeReadWriteNew;
#ifdef _WIN32
        // The mode strings are plain ASCII, so widening them character by character is exact.
        std::string narrow(kModes[mode]);
        FILE *file = _wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
        FILE *file = fopen(path.c_str(), kModes[mode]);
#endif
        // The caller owns the handle and gives it up with close().
        return file != nullptr ? new QKTestStdioFileHandle(file) : nullptr;
    }
    // Devices are not told apart: the name is opened as a file and the flag is ignored.
    QKFileHandle *openFileOrDevice(QKStringRef native_path, uint32_t mode, bool) override {
        return openFile(native_path, mode);
    }
    bool deleteFile(QKStringRef native_path) override {
        std::error_code e;
        std::filesystem::path path = Path(native_path);
        // A folder is refused, and so is a missing file: deleting the same path twice answers
        // true, then false.
        return std::filesystem::is_regular_file(path, e) && std::filesystem::remove(path, e);
    }
    // As the product's services: an existing target is not replaced.
    bool renameFileOrFolder(QKStringRef from, QKStringRef to) override {
        std::error_code e;
        std::filesystem::path target = Path(to);
        // std::filesystem::rename would silently replace an existing file, so the target has to be
        // looked for first.
        if (std::filesystem::exists(target, e))
            return false;
        std::filesystem::rename(Path(from), target, e);
        return !e;
    }
    bool fileExists(QKStringRef native_path) override {
        std::error_code e;
        // A folder of that name answers false here; folderExists is its counterpart.
        return std::filesystem::is_regular_file(Path(native_path), e);
    }
    bool folderExists(QKStringRef native_path) override {
        std::error_code e;
        return std::filesystem::is_directory(Path(native_path), e);
    }

    // The operations from here on leave their out-parameters as the caller set them, so the return
    // value has to be looked at first.
    void* getService(uint32_t) override { return nullptr; }
    bool initialize() override { return false; }
    void finalize() override {}
    void noOperation(void*) override {}
    // This clock stands still and sleep() returns at once, so a loop that waits for time to pass
    // would not end with these services.
    double getCurrentTime() override { return 0; }
    bool getSystemVersion(QKStringRef&) override { return false; }
    bool getMachine(QKStringRef&) override { return false; }
    QKNameRef getProcessor() override { return nullptr; }
    bool getAddress(QKStringRef&) override { return false; }
    int32_t getProcessId() override { return 0; }
    void setAlarm(double) override {}
    void sleep(double) override {}
    bool setEnv(QKStringRef, QKStringRef) override { return false; }
    bool getEnv(QKStringRef, QKStringRef&) override { return false; }
    bool createFolder(QKStringRef) override { return false; }
    bool deleteFolder(QKStringRef) override { return false; }
    bool backupFile(QKStringRef, QKStringRef) override { return false; }
    bool restoreBackup(QKStringRef, QKStringRef) override { return false; }
    bool createAlias(QKStringRef, QKStringRef) override { return false; }
    bool resolveAlias(QKStringRef, QKStringRef&) override { return false; }
    bool getCurrentFolder(QKStringRef&) override { return false; }
    bool setCurrentFolder(QKStringRef) override { return false; }
    bool getSpecialFolder(QKStringRef, QKStringRef&) override { return false; }
    double getFreeDiskSpace() override { return 0; }
    bool listDriverNames(QKStringRef&) override { return false; }
    bool listDrives(QKStringRef&) override { return false; }
    // False means writable here, not that the question failed.
    bool isReadOnly(QKStringRef) override { return false; }
    bool setFilePermissions(QKStringRef, uint32_t) override { return false; }
    uint32_t umask(uint32_t) override { return 0; }
    QKFileHandle* openStdFile(int32_t, int32_t) override { return nullptr; }
    QKFileHandle* openMappedFile(QKStringRef, uint32_t) override { return nullptr; }
    bool getTemporaryFileName(QKStringRef&) override { return false; }
    void* loadModule(QKStringRef) override { return nullptr; }
    void* resolveModuleSymbol(void*, QKStringRef) override { return nullptr; }
    void unloadModule(void*) override {}
    bool listFolderEntries(QKFolderEntryCallback, void*) override { return false; }
    bool getExecutablePath(QKStringRef&) override { return false; }
    bool pathToNative(QKStringRef, QKStringRef&) override { return false; }
    bool pathFromNative(QKStringRef, QKStringRef&) override { return false; }
    bool resolvePath(QKStringRef, QKStringRef&) override { return false; }
    bool longFilePath(QKStringRef, QKStringRef&) override { return false; }
    bool shortFilePath(QKStringRef, QKStringRef&) override { return false; }
    bool runShellCommand(QKStringRef, QKDataRef&, int32_t&) override { return false; }
    uint32_t convertCharsetText(const void*, uint32_t, void*, uint32_t, uint32_t, uint32_t) override { return 0; }
    bool convertCodePageText(uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t&) override { return false; }
    void checkProcesses() override {}
    // Stays 0 even after a failed open or rename; a test that needs a cause overrides it.
    uint32_t getSystemError() override { return 0; }
    bool startProcess(QKStringRef, QKStringRef, uint32_t, bool) override { return false; }
    void closeProcess(uint32_t) override {}
    bool killProcess(int32_t, int32_t) override { return false; }
    void killAllProcesses() override {}
    bool pollSockets(double, int32_t) override { return false; }
    bool isInteractiveConsole(int32_t) override { return false; }
    int32_t getErrno() override { return 0; }
    void setErrno(int32_t) override {}
    bool launchDocument(QKStringRef) override { return false; }
    bool launchUrl(QKStringRef) override { return false; }
    void doAlternateLanguage(QKStringRef, QKStringRef) override {}
    bool listAlternateLanguages(QKStringRef&) override { return false; }
    bool getDnsServers(QKStringRef&) override { return false; }
    bool resolveNativePath(QKStringRef, QKStringRef&) override { return false; }
};
