// System services for a fuzz target that runs scripts which write files: the C library's
// files, folders and listings, all inside one root folder that is the current folder at the
// start. Native paths have "\\" separators, as on Windows, engine paths "/"; either form is
// taken, and a relative path is taken from the current folder. Strict, a write, a delete, a
// rename or a new folder whose path, made canonical, lies outside the root stops the
// process: the fuzzer gave the engine paths inside it only, so nothing the engine does with
// them may reach beyond. Otherwise (scripts whose text is the input) such a change fails as
// a refused one. Reads outside the root always fail quietly.
#pragma once

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/foundation.h"
#include "tests/file_services.h"

class QKSandboxServices : public QKTestFileServices {
public:
    // The program's file is the root's "<leaf>".
    QKSandboxServices(const std::string &root, const std::string &leaf, bool strict)
        : m_root(root), m_current(root), m_program(root + "/" + leaf), m_strict(strict) {}

    // The lexically canonical absolute form of an engine path (relative: to the current
    // folder).
    std::string absolute(QKStringRef path) const {
        std::string text = Path(path).string();
        for (char &c : text)
            if (c == '\\')
                c = '/';
        std::filesystem::path p(text);
        if (p.is_relative())
            p = std::filesystem::path(m_current) / p;
        return p.lexically_normal().generic_string();
    }
    bool inside(const std::string &absolute_path) const {
        return absolute_path == m_root || absolute_path.compare(0, m_root.size() + 1, m_root + "/") == 0;
    }
    // A change at the path: outside the root, the engine let a path escape (strict), or the
    // path is refused (the empty path, which no operation takes).
    std::string changed(QKStringRef path) const {
        std::string at = absolute(path);
        if (!inside(at) && !m_strict)
            return std::string();
        if (!inside(at)) {
            std::fprintf(stderr, "sandbox: the engine changes \"%s\", outside \"%s\"\n", at.c_str(), m_root.c_str());
            __builtin_trap();
        }
        return at;
    }

    bool initialize() override { return true; }
    double getCurrentTime() override { return m_time += 0.001; }
    uint32_t getSystemError() override { return uint32_t(errno); }
    int32_t getErrno() override { return m_errno; }
    void setErrno(int32_t value) override { m_errno = value; }
    bool getExecutablePath(QKStringRef &r_path) override {
        return Make(m_program, r_path);
    }
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override { return Swap(path, '/', '\\', r_native); }
    bool pathFromNative(QKStringRef native, QKStringRef &r_path) override { return Swap(native, '\\', '/', r_path); }
    bool resolvePath(QKStringRef path, QKStringRef &r_path) override { return Make(absolute(path), r_path); }
    bool resolveNativePath(QKStringRef path, QKStringRef &r_path) override { return resolvePath(path, r_path); }
    bool getCurrentFolder(QKStringRef &r_path) override {
        QKStringRef engine = nullptr;
        bool ok = Make(m_current, engine) && pathToNative(engine, r_path);
        QKValueRelease(engine);
        return ok;
    }
    bool setCurrentFolder(QKStringRef path) override {
        std::string at = absolute(path);
        std::error_code e;
        if (!inside(at) || !std::filesystem::is_directory(at, e))
            return false;
        m_current = at;
        return true;
    }
    bool getTemporaryFileName(QKStringRef &r_path) override {
        return Make(m_root + "/tmp" + std::to_string(++m_temporaries), r_path);
    }

    QKFileHandle *openFile(QKStringRef path, uint32_t mode) override {
        std::string at = mode == kQKFileModeRead ? absolute(path) : changed(path);
        if (at.empty() || !inside(at))
            return nullptr;
        QKStringRef local = nullptr;
        QKFileHandle *file = Make(at, local) ? QKTestFileServices::openFile(local, mode) : nullptr;
        QKValueRelease(local);
        return file;
    }
    QKFileHandle *openFileOrDevice(QKStringRef path, uint32_t mode, bool) override { return openFile(path, mode); }
    bool fileExists(QKStringRef path) override {
        std::error_code e;
        return std::filesystem::is_regular_file(absolute(path), e);
    }
    bool folderExists(QKStringRef path) override {
        std::error_code e;
        return std::filesystem::is_directory(absolute(path), e);
    }
    bool deleteFile(QKStringRef path) override {
        std::error_code e;
        std::string at = changed(path);
        return !at.empty() && std::filesystem::is_regular_file(at, e) && std::filesystem::remove(at, e);
    }
    bool renameFileOrFolder(QKStringRef from, QKStringRef to) override {
        std::error_code e;
        std::string source = changed(from), target = changed(to);
        if (source.empty() || target.empty() || std::filesystem::exists(target, e))
            return false;
        std::filesystem::rename(source, target, e);
        return !e;
    }
    bool createFolder(QKStringRef path) override {
        std::error_code e;
        std::string at = changed(path);
        return !at.empty() && std::filesystem::create_directory(at, e);
    }
    bool deleteFolder(QKStringRef path) override {
        std::error_code e;
        std::string at = changed(path);
        return !at.empty() && at != m_root && std::filesystem::is_directory(at, e) && std::filesystem::remove(at, e);
    }
    bool listFolderEntries(QKFolderEntryCallback callback, void *context) override {
        std::error_code e;
        for (const auto &entry : std::filesystem::directory_iterator(m_current, e)) {
            QKFolderEntry item = {};
            if (!Make(entry.path().filename().generic_string(), item.name))
                return false;
            item.is_folder = entry.is_directory(e);
            item.size = item.is_folder ? 0 : uint64_t(entry.file_size(e));
            item.permissions = 0777;
            bool more = callback(context, item);
            QKValueRelease(item.name);
            if (!more)
                break;
        }
        return true;
    }

private:
    static bool Swap(QKStringRef from, char separator, char other, QKStringRef &r_to) {
        std::string text = Path(from).string();
        for (char &c : text)
            if (c == separator)
                c = other;
        return Make(text, r_to);
    }
    static bool Make(const std::string &utf8, QKStringRef &r_string) {
        return QKStringCreateWithBytes(utf8.data(), uint32_t(utf8.size()), kQKStringEncodingUTF8, false, r_string);
    }

    std::string m_root, m_current, m_program;
    double m_time = 1000.0;
    int32_t m_errno = 0;
    uint32_t m_temporaries = 0;
    bool m_strict;
};
