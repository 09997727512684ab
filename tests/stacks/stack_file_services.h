// A system-services object over real files for the stack-file tests, on both targets: the
// kernel tests' file double, with native paths in the Windows form (backslashes) made real
// here, a current folder of the test's own, permissions through the C++ library (on Windows
// the read-only attribute), a mask the test sets, environment variables from a table, and
// writes that can be made to fail from the n-th one on.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_services.h"

// Answers file calls by turning each native path into a real one through Real, then using the C++
// filesystem library or stdio. openFile hands out FailingFile handles that keep their write count
// in the services object, so that object must outlive its handles and one failure point covers all
// of them. The mask, environment, present modules and elevated answer are plain fields a test
// fills in beforehand; the permissions set and modules asked for are kept for it to inspect
// afterwards.
class StackFileServices : public QKTestFileServices {
public:
    std::string current;           // engine form
    uint32_t mask = 022;           // the file-creation mask umask answers
    std::map<std::string, std::string> environment;
    uint32_t fail_write_at = 0;    // 0: writes never fail
    std::vector<uint32_t> permissions_set;
    std::vector<std::string> modules_asked;
    std::vector<std::string> modules_present;
    bool elevated = false;         // what isElevated answers
    bool isElevated() override { return elevated; }

    static std::string Utf8(QKStringRef s) {
        char *bytes = nullptr;
        uint32_t n = 0;
        // A string that can't be converted comes back empty, the same as an empty string.
        if (!QKStringConvertToUTF8(s, bytes, n))
            return std::string();
        std::string out(bytes, n);
        QKMemoryDeallocate(bytes);
        return out;
    }
    static bool Make(const std::string &utf8, QKStringRef &r_string) {
        return QKStringCreateWithBytes(utf8.data(), uint32_t(utf8.size()), kQKStringEncodingUTF8, false, r_string);
    }
    // Works byte by byte, which UTF-8 allows: the bytes of a multi-byte character are all 0x80 or
    // above and never match a slash.
    static std::string Swap(std::string s, char from, char to) {
        for (char &c : s)
            if (c == from)
                c = to;
        return s;
    }
    // The real path of a native (backslash) path.
    static std::filesystem::path Real(QKStringRef native) {
#ifdef _WIN32
        return Path(native);
#else
        return std::filesystem::path(Swap(Utf8(native), '\\', '/'));
#endif
    }
    static bool Absolute(const std::string &native) {
        // Drive paths count whatever follows the colon, so "C:a" is absolute too.
        return (!native.empty() && native[0] == '\\') || (native.size() >= 2 && native[1] == ':');
    }

    // A handle whose writes fail from the chosen one on.
    class FailingFile : public QKTestStdioFileHandle {
    public:
        FailingFile(FILE *file, StackFileServices *owner) : QKTestStdioFileHandle(file), m_owner(owner) {}
        bool write(const void *bytes, uint32_t length) override {
            // Counting starts only once fail_write_at is set. With 3, two writes pass, and the
            // third and all later ones fail, because the count keeps growing.
            if (m_owner->fail_write_at != 0 && ++m_owner->writes_seen >= m_owner->fail_write_at)
                return false;
            return QKTestStdioFileHandle::write(bytes, length);
        }

    private:
        StackFileServices *m_owner;
    };
    // Shared by all handles and not reset by openFile; a test that arms a second failure has to
    // zero it.
    uint32_t writes_seen = 0;

    QKFileHandle *openFile(QKStringRef native_path, uint32_t mode) override {
        std::filesystem::path path = Real(native_path);
        static const char *const kModes[] = {"rb", "wb", "r+b", "ab", "w+b"};
        if (mode > 4)
            return nullptr;
        std::error_code e;
        // On POSIX systems fopen can open a folder for reading, so folders are refused first.
        if (std::filesystem::is_directory(path, e))
            return nullptr;
#ifdef _WIN32
        std::string narrow(kModes[mode]);
        FILE *file = _wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
        FILE *file = fopen(path.c_str(), kModes[mode]);
#endif
        if (file == nullptr)
            return nullptr;
        return new FailingFile(file, this);
    }
    bool deleteFile(QKStringRef native) override {
        std::error_code e;
        // The regular-file test keeps remove from deleting an empty folder.
        return std::filesystem::is_regular_file(Real(native), e) && std::filesystem::remove(Real(native), e);
    }
    bool renameFileOrFolder(QKStringRef from, QKStringRef to) override {
        std::error_code e;
        // POSIX rename silently replaces an existing file, so an existing target is refused here.
        if (std::filesystem::exists(Real(to), e))
            return false;
        std::filesystem::rename(Real(from), Real(to), e);
        return !e;
    }
    bool fileExists(QKStringRef native) override {
        std::error_code e;
        return std::filesystem::is_regular_file(Real(native), e);
    }
    bool folderExists(QKStringRef native) override {
        std::error_code e;
        return std::filesystem::is_directory(Real(native), e);
    }
    bool isReadOnly(QKStringRef native) override {
        std::error_code e;
        std::filesystem::path path = Real(native);
        // Folders always answer true. A missing path answers false, since its status carries no
        // cleared owner-write bit to find.
        if (std::filesystem::is_directory(path, e))
            return true;
        std::filesystem::file_status status = std::filesystem::status(path, e);
        return !e && (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    }
    bool setFilePermissions(QKStringRef native, uint32_t permissions) override {
        // Recorded before the mask and before the attempt, so a test sees the full value even when
        // the change fails.
        permissions_set.push_back(permissions);
        std::error_code e;
        std::filesystem::permissions(Real(native), std::filesystem::perms(permissions & 0777), e);
        return !e;
    }
    // Only swaps the stored number; the process's own mask, which governs files created by
    // openFile, stays as it is.
    uint32_t umask(uint32_t new_mask) override {
        uint32_t old = mask;
        mask = new_mask;
        return old;
    }
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override {
        return Make(Swap(Utf8(path), '/', '\\'), r_native);
    }
    bool pathFromNative(QKStringRef native, QKStringRef &r_path) override {
        return Make(Swap(Utf8(native), '\\', '/'), r_path);
    }
    bool resolvePath(QKStringRef native, QKStringRef &r_native) override {
        std::string text = Utf8(native);
        // With current "/tmp/x", "a.qk" becomes "\tmp\x\a.qk". Dot segments are left in place.
        if (!Absolute(text))
            text = Swap(current, '/', '\\') + "\\" + text;
        return Make(text, r_native);
    }
    bool getEnv(QKStringRef name, QKStringRef &r_value) override {
        auto found = environment.find(Utf8(name));
        return found != environment.end() && Make(found->second, r_value);
    }
    void *loadModule(QKStringRef native) override {
        std::string name = Utf8(native);
        modules_asked.push_back(name);
        for (const std::string &present : modules_present)
            if (present == name)
                return reinterpret_cast<void *>(modules_asked.size());
        return nullptr;
    }
};
