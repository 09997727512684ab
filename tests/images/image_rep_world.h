// The representation tests' world: an empty representation list with the default limit, no
// host, and file services over a scratch folder of the test's own (made empty) as the current
// folder. At the end every representation must be gone and nothing charged.
#pragma once

#include "images/image_rep.h"
#include "platform/services/file_streams.h"
#include "stacks/stack_file_services.h"
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <string>

inline std::string RepWorldText(QKStringRef s) {
    return s != nullptr ? StackFileServices::Utf8(s) : std::string("<null>");
}

// The bytes a stream gives from its start.
inline std::string ReadAll(QKFileHandle *stream) {
    std::string out;
    char buffer[256];
    uint32_t count = 0;
    for (;;) {
        uint32_t result = QKSystemRead(buffer, sizeof buffer, stream, count);
        out.append(buffer, result == kQKSystemStreamError ? 0 : count);
        if (result != kQKSystemStreamOk || count == 0)
            break;
    }
    return out;
}

// The stack tests' file services, but a string that cannot be converted fails the call
// instead of reading as the empty path, so that a failing allocation is never taken for a
// file that is not there. (Test paths are ASCII, read unit by unit without allocating.)
class RepServices : public StackFileServices {
public:
    static std::string Ascii(QKStringRef s) {
        std::u16string units(QKStringGetLength(s), u'\0');
        if (!units.empty())
            QKStringGetChars(s, 0, uint32_t(units.size()), units.data());
        return std::string(units.begin(), units.end());
    }
    bool fileExists(QKStringRef native) override {
        std::error_code e;
        return std::filesystem::is_regular_file(std::filesystem::path(Swap(Ascii(native), '\\', '/')), e);
    }
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override { return Swapped(path, '/', '\\', r_native); }
    bool pathFromNative(QKStringRef native, QKStringRef &r_path) override { return Swapped(native, '\\', '/', r_path); }
    bool resolvePath(QKStringRef native, QKStringRef &r_native) override {
        std::string text = Ascii(native);
        return Make(Absolute(text) ? text : Swap(current, '/', '\\') + "\\" + text, r_native);
    }

private:
    static bool Swapped(QKStringRef s, char from, char to, QKStringRef &r_swapped) {
        return Make(Swap(Ascii(s), from, to), r_swapped);
    }
};

class RepWorld : public testing::Test {
protected:
    void SetUp() override {
        QKImageRepCacheInitialize();
        QKImageRepSetHost(nullptr);
        m_previous = QKSystemGetServices();
        folder = std::filesystem::path(QKTestTempDir()) /
                 ("reps-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = Engine(folder.string());
        QKSystemSetServices(&services);
    }
    void TearDown() override {
        EXPECT_EQ(nullptr, QKImageRepCacheGetHead()) << "a representation outlived the test";
        EXPECT_EQ(0u, QKImageRepCacheGetUsage());
        QKImageRepSetHost(nullptr);
        QKSystemSetServices(m_previous);
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
    // Engine form of a real path: "/" separators (on Windows the drive stays).
    static std::string Engine(std::string path) {
        for (char &c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    std::string Write(const std::string &name, const std::string &bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return Engine((folder / name).string());
    }
    std::string Path(const std::string &name) const { return Engine((folder / name).string()); }

    RepServices services;
    std::filesystem::path folder;

private:
    QKSystemServices *m_previous = nullptr;
};

// A string value for the test's scope.
class Str {
public:
    explicit Str(const std::string &utf8) { StackFileServices::Make(utf8, m_string); }
    ~Str() { QKValueRelease(m_string); }
    Str(const Str &) = delete;
    Str &operator=(const Str &) = delete;
    operator QKStringRef() const { return m_string; }

private:
    QKStringRef m_string = nullptr;
};
