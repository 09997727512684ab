// DPI awareness and the pixel scale.
#include "platform/windows/display/dpi.h"

#include "graphics/screen_scale.h"
#include "platform/windows/display/windows_display.h"
#include "runtime/resolution.h"

namespace {

// GetModuleHandleA takes no reference on the module, so nothing has to be freed after the look-up.
FARPROC SystemLookup(const char *module, const char *name) {
    HMODULE handle = GetModuleHandleA(module);
    return handle != nullptr ? GetProcAddress(handle, name) : nullptr;
}

HDC SystemScreenDC() {
    return GetDC(nullptr);
}

// A device context from GetDC goes back through ReleaseDC, not DeleteDC, so the two functions of
// the table must be replaced as a pair.
void SystemReleaseScreenDC(HDC dc) {
    ReleaseDC(nullptr, dc);
}

const QKWindowsDpiSystem kSystem = {
    .lookup = SystemLookup,
    .getScreenDC = SystemScreenDC,
    .releaseScreenDC = SystemReleaseScreenDC,
};
// Never null, since QKWindowsSetDpiSystem turns null into kSystem. Only the pointer is kept: a
// table set there must stay alive while it is in use.
const QKWindowsDpiSystem *s_system = &kSystem;

// A function looked up at its first use; the answer, none included, is kept.
struct LookedUp {
    const char *module;
    const char *name;
    // Tells "not asked yet" from "asked and missing". A null address alone would repeat the
    // look-up at each call on a system without the function.
    bool pending;
    FARPROC address;
};

LookedUp s_set_aware = {"user32.dll", "SetProcessDPIAware", true, nullptr};
LookedUp s_is_aware = {"user32.dll", "IsProcessDPIAware", true, nullptr};
LookedUp s_dpi_for_monitor = {"shcore.dll", "GetDpiForMonitor", true, nullptr};

// Nothing checks that Function matches the entry, so each caller must pair the two itself. The
// result may be null and has to be tested before the call.
template <typename Function> Function Resolve(LookedUp &x_function) {
    if (x_function.pending) {
        x_function.address = s_system->lookup(x_function.module, x_function.name);
        x_function.pending = false;
    }
    // Through the type that matches every function type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(x_function.address));
}

typedef BOOL(WINAPI *SetProcessDPIAwareFunction)();
typedef BOOL(WINAPI *IsProcessDPIAwareFunction)();
// MONITOR_DPI_TYPE 0 is the effective DPI.
typedef HRESULT(WINAPI *GetDpiForMonitorFunction)(HMONITOR monitor, int type, UINT *x, UINT *y);
constexpr int kEffectiveDpi = 0;

// The larger of the screen's two resolutions over 96; false without its device context.
bool ScreenScale(float &r_scale) {
    HDC dc = s_system->getScreenDC();
    if (dc == nullptr)
        return false;
    int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    // Released before the arithmetic, so the one path that got a device context also gives it
    // back. When there was none, r_scale is left as it was.
    s_system->releaseScreenDC(dc);
    // With 144 by 144 dots per inch the scale is 1.5; with 120 by 96 the larger one counts and
    // gives 1.25.
    r_scale = float(x > y ? x : y) / 96.0f;
    return true;
}

const QKResolutionProvider kWindowsProvider = {
    .usesPixelScaling = QKWindowsIsDpiAware,
    .canChangePixelScaling = QKWindowsPixelScaleCanChange,
    .systemPixelScale = QKWindowsGetSystemPixelScale,
    .platformPixelScale = QKWindowsGetPlatformPixelScale,
};

} // namespace

void QKWindowsSetDpiSystem(const QKWindowsDpiSystem *system) {
    s_system = system != nullptr ? system : &kSystem;
    // Addresses found through the previous table are forgotten, otherwise its functions would
    // still be called after the switch.
    for (LookedUp *function : {&s_set_aware, &s_is_aware, &s_dpi_for_monitor}) {
        function->pending = true;
        function->address = nullptr;
    }
}

void QKWindowsInitializeDpiAwareness() {
    // The engine always makes its own windows in this build.
    if (auto set_aware = Resolve<SetProcessDPIAwareFunction>(s_set_aware))
        set_aware();
}

// Only the address is kept, not the answer: the system is asked each time, so a SetProcessDPIAware
// call that had no effect shows here.
bool QKWindowsIsDpiAware() {
    auto is_aware = Resolve<IsProcessDPIAwareFunction>(s_is_aware);
    return is_aware != nullptr && is_aware() != FALSE;
}

bool QKWindowsPixelScaleCanChange() {
    return false;
}

bool QKWindowsPixelScaleCanBeSet() {
    return false;
}

float QKWindowsGetDefaultPixelScale() {
    return 1.0f;
}

float QKWindowsGetPlatformPixelScale() {
    return 1.0f;
}

float QKWindowsGetSystemPixelScale() {
    float scale = 1.0f;
    // While pixel scaling is off, the screen is not asked at all. While it is on, each call takes
    // and releases a screen device context, and so does each of the coordinate conversions below.
    if (QKResolutionGetUsePixelScaling() && !ScreenScale(scale))
        scale = 1.0f;
    return scale;
}

// Unlike the system scale, this one does not depend on whether pixel scaling is in use.
bool QKWindowsGetMonitorPixelScale(HMONITOR monitor, float &r_scale) {
    UINT x = 0, y = 0;
    auto dpi_for_monitor = Resolve<GetDpiForMonitorFunction>(s_dpi_for_monitor);
    if (dpi_for_monitor != nullptr && dpi_for_monitor(monitor, kEffectiveDpi, &x, &y) == S_OK) {
        r_scale = float(x > y ? x : y) / 96.0f;
        return true;
    }
    return ScreenScale(r_scale);
}

void QKWindowsInstallPixelScaleProvider() {
    QKResolutionRefresh(&kWindowsProvider);
}

// ---------------------------------------------------------------------------------------
// Display operations 18-21: at scale 1 (always while pixel scaling is off) the identity.

QKPoint QKWindowsDisplay::logicalToScreenPoint(QKPoint point) {
    // The exact comparison is sound because 96 / 96.0f is exactly 1, so an unscaled screen skips
    // the conversion and its rounding.
    float scale = QKWindowsGetSystemPixelScale();
    return scale == 1.0f ? point : QKScaleLogicalToScreenPoint(point, scale);
}

QKPoint QKWindowsDisplay::screenToLogicalPoint(QKPoint point) {
    float scale = QKWindowsGetSystemPixelScale();
    return scale == 1.0f ? point : QKScaleScreenToLogicalPoint(point, scale);
}

QKRectangle QKWindowsDisplay::logicalToScreenRect(QKRectangle rect) {
    float scale = QKWindowsGetSystemPixelScale();
    return scale == 1.0f ? rect : QKScaleLogicalToScreenRect(rect, scale);
}

QKRectangle QKWindowsDisplay::screenToLogicalRect(QKRectangle rect) {
    float scale = QKWindowsGetSystemPixelScale();
    return scale == 1.0f ? rect : QKScaleScreenToLogicalRect(rect, scale);
}
