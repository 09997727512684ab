// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A test folder that needs process-wide set-up (the value library, say) registers a
// factory with a static QKTestEnvironmentFactory; main() installs one environment each.
struct QKTestEnvironmentFactory {
    using Make = testing::Environment *(*)();
    explicit QKTestEnvironmentFactory(Make m) : make(m), next(head()) { head() = this; }
    static QKTestEnvironmentFactory *first() { return head(); }
    Make make;
    QKTestEnvironmentFactory *next;

private:
    static QKTestEnvironmentFactory *&head() {
        static QKTestEnvironmentFactory *h = nullptr;
        return h;
    }
};

// Folder of committed fixtures and a scratch folder inside the build tree.
inline std::string QKTestDataPath(const std::string &name) {
    const char *d = std::getenv("QK_TEST_DATA");
    return std::string(d ? d : "tests/data") + "/" + name;
}
// Outside CTest (a test program run by hand) scratch files go to the system's temporary
// folder, never into the working folder.
inline std::string QKTestTempDir() {
    const char *d = std::getenv("QK_TEST_TMP");
    if (d != nullptr)
        return d;
    std::error_code ec;
    std::filesystem::path t = std::filesystem::temp_directory_path(ec);
    return ec ? std::string(".") : t.string();
}

// The test runner's own main is built without the engine's headers; every test program
// sees them.
#if __has_include("foundation/foundation.h")
#include "foundation/foundation.h"

// One string reference, released at the end of the scope. On Windows the text can be given
// and read as wide text (UTF-16 there).
class QKTestString {
public:
    QKTestString() = default;
    explicit QKTestString(const std::u16string &units) {
        QKStringCreateWithChars(units.data(), uint32_t(units.size()), m_string);
    }
#ifdef _WIN32
    explicit QKTestString(const std::wstring &text)
        : QKTestString(std::u16string(reinterpret_cast<const char16_t *>(text.data()), text.size())) {}
    std::wstring text() const {
        std::u16string u = units();
        return std::wstring(reinterpret_cast<const wchar_t *>(u.data()), u.size());
    }
#endif
    ~QKTestString() { QKValueRelease(m_string); }
    QKTestString(const QKTestString &) = delete;
    QKTestString &operator=(const QKTestString &) = delete;
    // Empties the holder and lends its slot as an out-parameter.
    QKStringRef &out() {
        QKValueRelease(m_string);
        m_string = nullptr;
        return m_string;
    }
    QKStringRef get() const { return m_string; }
    std::u16string units() const {
        std::u16string u(m_string != nullptr ? QKStringGetLength(m_string) : 0, u'\0');
        if (!u.empty())
            QKStringGetChars(m_string, 0, uint32_t(u.size()), u.data());
        return u;
    }

private:
    QKStringRef m_string = nullptr;
};
#endif
