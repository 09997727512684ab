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
