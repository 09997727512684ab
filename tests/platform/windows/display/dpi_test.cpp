// DPI awareness and the pixel scale: the looked-up functions through a test seam (missing,
// failing, looked up once), the screen context's fallback, the provider table the
// resolution module reads, and the display's four conversions. The Dpi144 cases need a
// prefix whose LogPixels is 144; elsewhere they skip, unless QK_WINE_LOGPIXELS=144 or
// QK_DPI144=1 says the prefix was made so, where the wrong resolution fails them.
#include "platform/windows/display/dpi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/stack_window_win32.h"
#include "runtime/globals.h"
#include "runtime/resolution.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"

namespace {

// A system whose functions are the test's.
struct FakeSystem {
    static std::map<std::string, FARPROC> functions;
    static std::map<std::string, int> lookups;
    static bool has_screen;
    static int screen_dcs;
    static FARPROC lookup(const char *module, const char *name) {
        std::string key = std::string(module) + "!" + name;
        lookups[key]++;
        auto found = functions.find(key);
        return found != functions.end() ? found->second : nullptr;
    }
    static HDC getScreenDC() {
        if (!has_screen)
            return nullptr;
        screen_dcs++;
        return GetDC(nullptr);
    }
    static void releaseScreenDC(HDC dc) {
        screen_dcs--;
        ReleaseDC(nullptr, dc);
    }
};
std::map<std::string, FARPROC> FakeSystem::functions;
std::map<std::string, int> FakeSystem::lookups;
bool FakeSystem::has_screen = true;
int FakeSystem::screen_dcs = 0;
const QKWindowsDpiSystem kFake = {FakeSystem::lookup, FakeSystem::getScreenDC, FakeSystem::releaseScreenDC};

template <typename F> FARPROC AsFarProc(F function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

int s_set_aware_calls = 0;
BOOL WINAPI FakeSetAware() {
    s_set_aware_calls++;
    return TRUE;
}
BOOL WINAPI FakeIsAwareNo() {
    return FALSE;
}
HRESULT WINAPI FakeDpi120(HMONITOR, int type, UINT *x, UINT *y) {
    if (type != 0)
        return E_INVALIDARG;
    *x = 120;
    *y = 96;
    return S_OK;
}
HRESULT WINAPI FakeDpiFails(HMONITOR, int, UINT *x, UINT *y) {
    *x = *y = 999;
    return E_FAIL;
}

int ScreenLogPixels() {
    HDC dc = GetDC(nullptr);
    int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return x > y ? x : y;
}

HMONITOR PrimaryMonitor() {
    return MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

class Dpi : public testing::Test {
protected:
    void SetUp() override {
        FakeSystem::functions.clear();
        FakeSystem::lookups.clear();
        FakeSystem::has_screen = true;
        FakeSystem::screen_dcs = 0;
        s_set_aware_calls = 0;
    }
    void TearDown() override {
        EXPECT_EQ(FakeSystem::screen_dcs, 0);
        QKWindowsSetDpiSystem(nullptr);
        QKResolutionRefresh(nullptr);
    }
};

TEST_F(Dpi, MissingFunctionsAreNoErrors) {
    QKWindowsSetDpiSystem(&kFake);
    QKWindowsInitializeDpiAwareness();
    EXPECT_FALSE(QKWindowsIsDpiAware());
    // Without GetDpiForMonitor the screen's context answers.
    float scale = 0;
    ASSERT_TRUE(QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale));
    EXPECT_FLOAT_EQ(scale, ScreenLogPixels() / 96.0f);
    // Not aware: pixel scaling stays off and every conversion is the identity.
    QKWindowsInstallPixelScaleProvider();
    EXPECT_FALSE(QKResolutionGetUsePixelScaling());
    EXPECT_FLOAT_EQ(QKWindowsGetSystemPixelScale(), 1.0f);
}

TEST_F(Dpi, EachFunctionIsLookedUpOnceAndKept) {
    FakeSystem::functions["user32.dll!SetProcessDPIAware"] = AsFarProc(FakeSetAware);
    FakeSystem::functions["user32.dll!IsProcessDPIAware"] = AsFarProc(FakeIsAwareNo);
    QKWindowsSetDpiSystem(&kFake);
    for (int i = 0; i < 3; i++) {
        QKWindowsInitializeDpiAwareness();
        EXPECT_FALSE(QKWindowsIsDpiAware());
        float scale;
        QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale);
    }
    EXPECT_EQ(s_set_aware_calls, 3);
    EXPECT_EQ(FakeSystem::lookups["user32.dll!SetProcessDPIAware"], 1);
    EXPECT_EQ(FakeSystem::lookups["user32.dll!IsProcessDPIAware"], 1);
    // A missing function's answer is kept too.
    EXPECT_EQ(FakeSystem::lookups["shcore.dll!GetDpiForMonitor"], 1);
    EXPECT_EQ(FakeSystem::lookups.size(), 3u);
}

TEST_F(Dpi, MonitorScales) {
    float scale = 0;
    FakeSystem::functions["shcore.dll!GetDpiForMonitor"] = AsFarProc(FakeDpi120);
    QKWindowsSetDpiSystem(&kFake);
    ASSERT_TRUE(QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale));
    EXPECT_FLOAT_EQ(scale, 1.25f);
    // The function exists but fails: the screen's context answers.
    FakeSystem::functions["shcore.dll!GetDpiForMonitor"] = AsFarProc(FakeDpiFails);
    QKWindowsSetDpiSystem(&kFake);
    ASSERT_TRUE(QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale));
    EXPECT_FLOAT_EQ(scale, ScreenLogPixels() / 96.0f);
    // Neither: false, the scale untouched.
    FakeSystem::has_screen = false;
    scale = 7;
    EXPECT_FALSE(QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale));
    EXPECT_EQ(scale, 7.0f);
}

TEST_F(Dpi, NoScreenContextMeansScaleOne) {
    FakeSystem::functions["user32.dll!IsProcessDPIAware"] = AsFarProc(IsProcessDPIAware);
    FakeSystem::has_screen = false;
    QKWindowsSetDpiSystem(&kFake);
    QKWindowsInstallPixelScaleProvider();
    EXPECT_TRUE(QKResolutionGetUsePixelScaling());
    EXPECT_FLOAT_EQ(QKWindowsGetSystemPixelScale(), 1.0f);
    EXPECT_FLOAT_EQ(QKResolutionGetPixelScale(), 1.0f);
}

TEST_F(Dpi, TheSystemsAnswers) {
    // Wine counts every process as DPI aware, before SetProcessDPIAware too.
    EXPECT_TRUE(QKWindowsIsDpiAware());
    QKWindowsInitializeDpiAwareness();
    EXPECT_TRUE(QKWindowsIsDpiAware());
    QKWindowsInstallPixelScaleProvider();
    EXPECT_TRUE(QKResolutionGetUsePixelScaling());
    EXPECT_FALSE(QKResolutionCanChangePixelScaling());
    EXPECT_FLOAT_EQ(QKResolutionGetPixelScale(), ScreenLogPixels() / 96.0f);
    EXPECT_FLOAT_EQ(QKResolutionGetUIScale(), ScreenLogPixels() / 96.0f);
    EXPECT_FALSE(QKWindowsPixelScaleCanChange());
    EXPECT_FALSE(QKWindowsPixelScaleCanBeSet());
    EXPECT_EQ(QKWindowsGetDefaultPixelScale(), 1.0f);
    EXPECT_EQ(QKWindowsGetPlatformPixelScale(), 1.0f);
    // The module's function once the process has loaded it.
    ASSERT_NE(LoadLibraryA("shcore.dll"), nullptr);
    QKWindowsSetDpiSystem(nullptr);
    float scale = 0;
    ASSERT_TRUE(QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale));
    EXPECT_FLOAT_EQ(scale, ScreenLogPixels() / 96.0f);
}

bool Same(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The display's conversions while pixel scaling is off.
TEST_F(Dpi, WithScalingOffTheConversionsAreTheIdentity) {
    QKResolutionRefresh(nullptr);
    QKWindowsDisplay *display = static_cast<QKWindowsDisplay *>(QKWindowsDisplayCreate());
    ASSERT_NE(display, nullptr);
    QKRectangle rect = {10, -10, 101, 65535};
    EXPECT_TRUE(Same(display->logicalToScreenRect(rect), rect));
    EXPECT_TRUE(Same(display->screenToLogicalRect(rect), rect));
    QKPoint p = display->logicalToScreenPoint({-32768, 32767}), q = display->screenToLogicalPoint({3, -3});
    EXPECT_EQ(p.x, -32768);
    EXPECT_EQ(p.y, 32767);
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, -3);
    delete display;
    QKDisplaySetPlatform(nullptr);
}

// ---------------------------------------------------------------------------------------
// At 144 dots per inch.

class Dpi144 : public Dpi {
protected:
    void SetUp() override {
        Dpi::SetUp();
        int dpi = ScreenLogPixels();
        if (dpi != 144) {
            // The registered run in the 144-dpi prefix says so; there a skip would hide a
            // prefix made wrong.
            const char *asked = std::getenv("QK_WINE_LOGPIXELS"), *run = std::getenv("QK_DPI144");
            if ((asked != nullptr && strcmp(asked, "144") == 0) || (run != nullptr && strcmp(run, "1") == 0))
                FAIL() << "the prefix was made for 144 dpi but the screen has " << dpi;
            GTEST_SKIP() << "the screen has " << dpi << " dpi, not 144";
        }
        display = static_cast<QKWindowsDisplay *>(QKWindowsDisplayCreate());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        delete display;
        QKDisplaySetPlatform(nullptr);
        Dpi::TearDown();
    }
    QKWindowsDisplay *display = nullptr;
};

TEST_F(Dpi144, ScalesAreOneAndAHalf) {
    QKWindowsInstallPixelScaleProvider();
    ASSERT_TRUE(QKResolutionGetUsePixelScaling());
    EXPECT_FLOAT_EQ(QKWindowsGetSystemPixelScale(), 1.5f);
    EXPECT_FLOAT_EQ(QKResolutionGetPixelScale(), 1.5f);
    float scale = 0;
    ASSERT_TRUE(QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale));
    EXPECT_FLOAT_EQ(scale, 1.5f);
    // GetDpiForMonitor follows LogPixels.
    ASSERT_NE(LoadLibraryA("shcore.dll"), nullptr);
    QKWindowsSetDpiSystem(nullptr);
    ASSERT_TRUE(QKWindowsGetMonitorPixelScale(PrimaryMonitor(), scale));
    EXPECT_FLOAT_EQ(scale, 1.5f);
}

TEST_F(Dpi144, TheDisplaysConversions) {
    QKWindowsInstallPixelScaleProvider();
    ASSERT_TRUE(QKResolutionGetUsePixelScaling());
    QKRectangle screen = display->logicalToScreenRect({10, 10, 101, 101});
    EXPECT_TRUE(Same(screen, {15, 15, 151, 151}));
    EXPECT_TRUE(Same(display->screenToLogicalRect(screen), {10, 10, 101, 101}));
    QKPoint p = display->logicalToScreenPoint({101, -101}), q = display->screenToLogicalPoint({151, -151});
    EXPECT_EQ(p.x, 151);
    EXPECT_EQ(p.y, -151);
    EXPECT_EQ(q.x, 100);
    EXPECT_EQ(q.y, -100);
    // Far values clamp.
    EXPECT_TRUE(Same(display->logicalToScreenRect({30000, -30000, 50000, 0}), {32767, -32768, 65535, 0}));
    // Scaling off (the portable provider): the identity, at 144 dpi too.
    QKResolutionRefresh(nullptr);
    EXPECT_TRUE(Same(display->logicalToScreenRect({10, 10, 101, 101}), {10, 10, 101, 101}));
    EXPECT_TRUE(Same(display->screenToLogicalRect({15, 15, 151, 151}), {15, 15, 151, 151}));
    QKPoint same = display->logicalToScreenPoint({101, 7});
    EXPECT_EQ(same.x, 101);
    EXPECT_EQ(same.y, 7);
}

TEST_F(Dpi144, AStackWindowsClientAreaIsItsRectangleScaledByTheFloorRule) {
    QKWindowsInstallPixelScaleProvider();
    ASSERT_TRUE(QKResolutionGetUsePixelScaling());
    QKdisplay = display;
    ASSERT_TRUE(display->open());
    QKWindowsInstallStackWindowProvider();
    QKStack *stack = new QKStack;
    stack->assignNameFromCString("Scaled");
    stack->setOpenMode(1);
    stack->QKObject::setRect(QKRectangle{10, 10, 301, 201});
    QKCard *card = new QKCard;
    card->setSize(301, 201);
    stack->addCard(card);
    stack->open();
    // The window looked at is made at the rectangle given, not where the open placed it.
    stack->destroyWindow();
    stack->QKObject::setRect(QKRectangle{10, 10, 301, 201});
    stack->configureView(false); // the window shows the view, made for the rectangle
    ASSERT_TRUE(stack->realizeWindow());
    HWND h = stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr;
    ASSERT_NE(h, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(h, &client));
    POINT origin = {0, 0};
    ASSERT_TRUE(ClientToScreen(h, &origin));
    // 10 * 1.5, and 301 * 1.5 = 451.5 and 201 * 1.5 = 301.5 floored (wide enough for the
    // system's least captioned window).
    EXPECT_EQ(origin.x, 15);
    EXPECT_EQ(origin.y, 15);
    EXPECT_EQ(client.right, 451);
    EXPECT_EQ(client.bottom, 301);
    delete stack;
    QKStackSetWindowProvider(nullptr);
    QKdisplay = nullptr;
    display->close(true);
}

} // namespace
