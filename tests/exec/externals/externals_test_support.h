// The plug-in tests' world: system services whose module loader opens the test plug-ins
// (and libraries that live inside the test program, for tables no file needs), a display on
// a clock that never sleeps, the dispatcher, and stacks whose scripts are compiled for real.
#pragma once

#include "../exec_test_support.h"
#include "engine/test_services.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "exec/externals/externals.h"
#include "exec/externals/main_thread.h"
#include "exec/secure_mode.h"
#include "foundation/foundation.h"
#include "runtime/display.h"
#include "stacks/stack.h"

#ifndef QK_TEST_PLUGIN_DIR
#define QK_TEST_PLUGIN_DIR "."
#endif

#ifdef _WIN32
#define QK_PLUGIN_SUFFIX ".dll"
#else
#define QK_PLUGIN_SUFFIX ".so"
#endif

inline std::string PluginPath(const char *name) {
    return std::string(QK_TEST_PLUGIN_DIR) + "/" + name + QK_PLUGIN_SUFFIX;
}

// A library inside the test program: its exported symbols by name.
struct VirtualLibrary {
    std::map<std::string, void *> symbols;
};

class PluginServices : public QKTestServices {
public:
    PluginServices() { executable_path = std::string(QK_TEST_PLUGIN_DIR) + "/engine.exe"; }
    void *loadModule(QKStringRef native_path) override;
    void *resolveModuleSymbol(void *module, QKStringRef name) override;
    void unloadModule(void *module) override {}
    bool resolveNativePath(QKStringRef path, QKStringRef &r_native_path) override {
        r_native_path = QKValueRetain(path);
        return true;
    }
    // Paths keep their forward slashes both ways, so that what the engine asks for is what
    // the host's loader opens.
    bool resolvePath(QKStringRef path, QKStringRef &r_path) override {
        r_path = QKValueRetain(path);
        return true;
    }
    bool pathToNative(QKStringRef engine_path, QKStringRef &r_native_path) override;
    bool pathFromNative(QKStringRef native_path, QKStringRef &r_engine_path) override;

    // Every path the engine asked to load, in order.
    std::vector<std::string> requests;
    std::map<std::string, VirtualLibrary> virtuals;
};

std::string Utf8(QKValueRef value);
QKStringRef NewText(const std::string &text);

// Posts from other threads, run from a run-loop action of the engine thread's wait.
class TestThreadProvider {
public:
    static void install();
    static void uninstall();
};

class ExternalsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A main stack with one card, the given script and externals, its externals loaded as
    // its window would.
    QKStack *stack(const char *name, const std::string &script, const std::string &externals);
    // Sends the message to the stack; the result's text afterwards.
    std::string send(QKStack *target, const std::string &message);
    // Whether the execution errors hold a line "code,0,0,hint".
    bool hasError(uint32_t code, const std::string &hint);
    std::string property(QKStack *target, const char *name);

    PluginServices services;
    QKSystemServices *old_services = nullptr;
};
