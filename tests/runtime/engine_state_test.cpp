/*
 * Fills the global engine state, finalizes it, and checks that strings, result and errors are gone
 * while a flag keeps its value.
 */
#include "test_support.h"

#include "foundation/foundation.h"
#include "runtime/engine_state.h"

namespace {

TEST(EngineState, FinalizeReleasesTheStringsTheResultAndTheErrorsButKeepsTheFlags) {
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("/c/engine.exe", text));
    // One string goes into three fields, so finalizing has to let go of each separately.
    QKPlatformEngineSetString(QKplatformengine.executable_path, text);
    QKPlatformEngineSetString(QKplatformengine.shell_command, text);
    QKPlatformEngineSetString(QKplatformengine.http_proxy, text);
    ASSERT_TRUE(QKPlatformResultSetCString("busy"));
    QKPlatformAddExecutionError(219, text);
    QKplatformengine.hide_console_windows = true;

    QKEngineStateFinalize();
    EXPECT_EQ(nullptr, QKplatformengine.executable_path);
    EXPECT_EQ(nullptr, QKplatformengine.shell_command);
    EXPECT_EQ(nullptr, QKplatformengine.http_proxy);
    EXPECT_TRUE(QKPlatformResultHoldsNoValue());
    EXPECT_EQ(0u, QKPlatformLastExecutionError(nullptr));
    EXPECT_TRUE(QKplatformengine.hide_console_windows);
    // The flag outlives the finalize, so it is put back by hand for later tests.
    QKplatformengine.hide_console_windows = false;
    QKValueRelease(text);
}

} // namespace
