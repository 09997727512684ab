// The Windows display: construction, open and close, and the operations that are plain
// answers. The wait is in event_wait.cpp, the window procedure in window_proc.cpp, key
// translation in key_translation.cpp.
#include "platform/windows/display/windows_display.h"

#include "platform/windows/display/common_dialogs.h"
#include "platform/windows/media/media_control_win32.h"
#include "platform/windows/scripting/script_host.h"

#include <icm.h>
#include <mmsystem.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "network/resolver.h"
#include "objects/object_list.h"
#include "stacks/stack.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "platform/services/engine_record.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/window_routes.h"
#include "platform/windows/display/windows_printer.h"
#include "platform/windows/display/windows_theme.h"
#include "platform/windows/notify.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/windows_services.h"
#include "platform/windows/winsock_provider.h"

QKWindowsEventState QKwindowseventstate;
QKWindowsProcState QKwindowsprocstate;

namespace {

QKWindowsDisplay *s_display = nullptr;

// ---------------------------------------------------------------------------------------
// The display's wait table (the base display's wait, without windows, uses it too).

double WindowsCurrentTime() {
    if (QKSystemServices *services = QKSystemGetServices())
        return services->getCurrentTime();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // 100 ns units since 1601 to seconds since 1970.
    return double(t.QuadPart - 116444736000000000ULL) / 1e7;
}

// The base wait sleeps on the wake-up event, which every post and wakeWait signal. With
// sockets open and no notification window, the sockets' select sleeps instead, in steps short
// enough that a wake-up is not kept waiting (select cannot wait for the event).
bool WindowsPollSleep(double seconds, HANDLE event) {
    constexpr double kStep = 0.01;
    double deadline = WindowsCurrentTime() + seconds;
    for (;;) {
        if (event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
            return true;
        double left = deadline - WindowsCurrentTime();
        if (QKSystemPollSockets(left < kStep ? (left > 0.0 ? left : 0.0) : kStep, -1))
            return true;
        if (!(WindowsCurrentTime() < deadline))
            return false;
    }
}

bool WindowsSleep(double seconds) {
    double milliseconds = std::ceil(seconds * 1000.0);
    DWORD timeout = milliseconds > 0.0 ? (milliseconds < 4294967294.0 ? DWORD(milliseconds) : 4294967294u) : 0;
    HANDLE event = static_cast<HANDLE>(QKNotifyGetWakeEvent());
    if (QKsocketcount > 0 && !QKWindowsSocketsUseWindow())
        return WindowsPollSleep(seconds, event);
    if (event == nullptr) {
        SleepEx(timeout, FALSE);
        return false;
    }
    return WaitForSingleObject(event, timeout) == WAIT_OBJECT_0;
}

// Window messages are stamped with the tick count (GetMessageTime), so the engine's own input
// is too.
uint32_t WindowsEventTime() {
    return uint32_t(GetTickCount());
}

const QKDisplayPlatform kWindowsPlatform = {
    .currentTime = WindowsCurrentTime,
    .sleep = WindowsSleep,
    .notifyInitialize = QKNotifyInitialize,
    .notifyFinalize = QKNotifyFinalize,
    .notifyDispatch = QKNotifyDispatch,
    .wake = QKNotifyWake,
    .eventTime = WindowsEventTime,
};

// The shell command's wait while this display is open: the event wait without dispatching,
// so that the abort key reaches it.
bool EngineWaitWithoutDispatching(double seconds) {
    return s_display != nullptr && s_display->wait(seconds, false, false);
}

// ---------------------------------------------------------------------------------------
// Window classes.

LRESULT CALLBACK DefaultWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

struct WindowClass {
    const char *name;
    UINT style;
    WNDPROC procedure;
};

// Registered with RegisterClassA after "QKWinClassW", in this order. The media-control
// device draws into the movie windows itself, so their procedure is the default one; the
// QuickTime class is never used, QuickTime being absent.
const WindowClass kWindowClasses[] = {
    {"QKWinClass", CS_DBLCLKS, QKWindowsWindowProc},
    {"QKPopupWinClass", CS_DBLCLKS | CS_SAVEBITS, QKWindowsWindowProc},
    {"QKMenuWinClass", CS_DBLCLKS | CS_SAVEBITS, QKWindowsWindowProc},
    {"QKVideoWinClass", CS_HREDRAW | CS_VREDRAW, DefaultWindowProc},
    {"QKQTVideoWinClass", 0, DefaultWindowProc},
    {"QKSnapshotWinClass", CS_CLASSDC | CS_DBLCLKS, QKWindowsSnapshotProc},
    {"QKBackdropWinClass", CS_CLASSDC, QKWindowsBackdropProc},
};

constexpr char kClassMenuName[] = "Tessarin";
constexpr WORD kClassIcon = 111;

bool DropShadowAvailable() {
    HMODULE theme = LoadLibraryA("UxTheme.dll");
    if (theme == nullptr)
        return false;
    FreeLibrary(theme);
    return true;
}

// A class this program registered before (an earlier display of the same process) counts
// as registered: classes live as long as the process.
template <typename Info, typename Existing>
bool RegisterClassOnce(const Info &info, ATOM (*WINAPI register_class)(const Info *),
                       BOOL (*WINAPI class_info)(HINSTANCE, Existing, Info *)) {
    if (register_class(&info) != 0)
        return true;
    Info existing;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS && class_info(info.hInstance, info.lpszClassName, &existing) &&
           existing.lpfnWndProc == info.lpfnWndProc;
}

// ---------------------------------------------------------------------------------------
// Colours.

QKColor Channels(uint16_t red, uint16_t green, uint16_t blue) {
    return QKColor{0, red, green, blue, 0};
}

// A registry colour value ("R G B"): spaces become commas and the text is parsed as a
// colour; an empty or missing value leaves the colour as it was.
void ReadRegistryColor(const char *path, QKColor &x_color) {
    QKStringRef key = nullptr, type = nullptr, error = nullptr;
    QKValueRef value = nullptr;
    if (!QKStringCreateWithCString(path, key))
        return;
    if (QKSystemQueryRegistry(key, value, type, error) && error == nullptr && value != nullptr &&
        QKValueGetTypeCode(value) == kQKValueTypeCodeString && !QKStringIsEmpty(static_cast<QKStringRef>(value))) {
        char *text = nullptr;
        uint32_t count = 0;
        QKStringRef commas = nullptr;
        if (QKStringConvertToNative(static_cast<QKStringRef>(value), text, count)) {
            for (uint32_t i = 0; i < count; i++)
                if (text[i] == ' ')
                    text[i] = ',';
            QKColor parsed;
            if (QKStringCreateWithNativeChars(text, count, commas) && QKDisplay::lookupColor(commas, parsed))
                x_color = Channels(parsed.red, parsed.green, parsed.blue);
            QKValueRelease(commas);
            QKMemoryDeallocate(text);
        }
    }
    QKValueRelease(value);
    QKValueRelease(type);
    QKValueRelease(error);
    QKValueRelease(key);
}

// The first monitor's work area, or the screen when there is no monitor list.
QKRectangle FirstWorkArea(QKDisplay &display) {
    const QKDisplayInfo *displays = nullptr;
    if (display.getDisplays(displays, false) != 0)
        return displays[0].workarea;
    return QKRectangle{0, 0, display.getScreenWidth(), display.getScreenHeight()};
}

} // namespace

QKWindowsDisplay *QKWindowsGetDisplay() {
    return s_display;
}

// A lookup's completion reaches the main thread through the notification queue.
static bool PostCompletion(void (*completion)(void *), void *data) {
    return QKNotifyPostSafe(completion, data, false);
}

void QKWindowsInstallDisplayPlatform() {
    QKDisplaySetPlatform(&kWindowsPlatform);
    QKWorkerSetPost(PostCompletion);
    // Text is measured and drawn through GDI; the graphics layer makes its device contexts
    // when the engine opens.
    QKWindowsInstallGdiTextProvider();
    // The native theme: the engine makes it at open through this factory, and graphics
    // contexts render its elements through GDI.
    QKThemeSetFactory(QKWindowsThemeCreate);
    QKGraphicsContextSetThemeProvider(QKWindowsThemeDrawWidget);
    QKWindowsInstallPrinterTextLayout();
}

QKDisplay *QKWindowsDisplayCreate() {
    QKWindowsInstallDisplayPlatform();
    return new (std::nothrow) QKWindowsDisplay;
}

// ---------------------------------------------------------------------------------------
// Construction and destruction.

QKWindowsDisplay::QKWindowsDisplay() {
    m_queued.next = m_queued.previous = &m_queued;
    // The abort-key check looks at the queue only once the alarm has rung.
    setAbortCheckDue(&QKplatformengine.alarm);
    acceptCrossThreadMessages();
    s_display = this;
}

QKWindowsDisplay::~QKWindowsDisplay() {
    showTaskBar();
    while (m_open_count != 0)
        close(true);
    freeQueued();
    if (s_display == this)
        s_display = nullptr;
}

// ---------------------------------------------------------------------------------------
// Open and close.

bool QKWindowsDisplay::registerClasses() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(kClassIcon));
    WNDCLASSW wide = {};
    wide.style = CS_DBLCLKS;
    wide.lpfnWndProc = QKWindowsWindowProc;
    wide.cbWndExtra = 4;
    wide.hInstance = instance;
    wide.hIcon = icon;
    wide.lpszMenuName = L"Tessarin";
    wide.lpszClassName = L"QKWinClassW";
    if (!RegisterClassOnce(wide, RegisterClassW, GetClassInfoW))
        return false;
    for (const WindowClass &entry : kWindowClasses) {
        WNDCLASSA info = {};
        info.style = entry.style;
        if (entry.procedure == QKWindowsWindowProc && (entry.style & CS_SAVEBITS) &&
            std::strcmp(entry.name, "QKMenuWinClass") == 0 && DropShadowAvailable())
            info.style |= CS_DROPSHADOW;
        info.lpfnWndProc = entry.procedure;
        info.cbWndExtra = 4;
        info.hInstance = instance;
        info.hIcon = icon;
        info.lpszMenuName = kClassMenuName;
        info.lpszClassName = entry.name;
        if (!RegisterClassOnce(info, RegisterClassA, GetClassInfoA))
            return false;
    }
    return true;
}

void QKWindowsDisplay::readRegistryColors() {
    QKhilitecolor = Channels(0, 0, 0x8080);
    ReadRegistryColor("HKEY_CURRENT_USER\\Control Panel\\Colors\\Hilight", QKhilitecolor);
    QKDisplay::pixelFromColor(QKhilitecolor);
    QKaccentcolor = QKhilitecolor;

    QKColor background = Channels(0xC0C0, 0xC0C0, 0xC0C0);
    ReadRegistryColor(QKplatformengine.system_version > 0x190 ? "HKEY_CURRENT_USER\\Control Panel\\Colors\\MenuBar"
                                                              : "HKEY_CURRENT_USER\\Control Panel\\Colors\\Menu",
                      background);
    QKDisplay::pixelFromColor(background);
    setLightGray(background);
}

void QKWindowsDisplay::readKeyboardLayout(HKL layout) {
    m_keyboard_layout = layout;
    char text[8] = {0};
    LCID locale = MAKELCID(LOWORD(uintptr_t(layout)), SORT_DEFAULT);
    m_keyboard_code_page = GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, text, sizeof text) != 0
                               ? uint32_t(std::strtoul(text, nullptr, 10))
                               : 0;
    m_ansi_code_page = GetACP();
}

// Restacking disables the windows behind a modal stack; an off-screen drawable has no
// window to change.
static void EnableStackWindow(QKStack *stack, bool enable) {
    QKWindowRef window = stack->getWindow();
    if (window != nullptr && window->kind == 0 && window->handle != nullptr)
        EnableWindow(window->handle, enable ? TRUE : FALSE);
}

bool QKWindowsDisplay::open() {
    // The dialogs and the script engines' own prompts are owned by the stacks' windows.
    QKWindowsInstallDialogProvider();
    QKWindowsOwnerWindowInstall(QKWindowsDisplayOwnerWindow);
    if (!registerClasses())
        return false;
    // The players' movie windows are children of the stacks' windows.
    QKMediaControlInstall(QKWindowsMediaControlProvider(
        [](QKWindowRef window) { return window != nullptr ? window->handle : HWND(nullptr); }));
    m_source_dc = CreateCompatibleDC(nullptr);
    m_destination_dc = CreateCompatibleDC(nullptr);
    if (m_color_masks == nullptr && QKMemoryNew(3 * sizeof(uint32_t), m_color_masks)) {
        m_color_masks[0] = 0xFF0000;
        m_color_masks[1] = 0xFF00;
        m_color_masks[2] = 0xFF;
    }
    // The base made the white, black and grey records; the registry decides the hilite and
    // background colours.
    QKpencolor = QKselectionhandlecolor = Channels(0, 0, 0);
    QKbrushcolor = Channels(0xFFFF, 0xFFFF, 0xFFFF);
    for (QKColor *color : {&QKpencolor, &QKselectionhandlecolor, &QKbrushcolor})
        QKDisplay::pixelFromColor(*color);
    QKimagefillcolor = QKbrushcolor;
    readRegistryColors();
    for (HDC dc : {m_source_dc, m_destination_dc}) {
        if (dc == nullptr)
            continue;
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, RGB(255, 255, 255));
    }
    m_pointer_grabbed = 0;
    QKcursors[0] = nullptr;
    m_hidden_window = CreateWindowExA(0, "QKWinClass", "QKdummy", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    QKblinkrate = GetCaretBlinkTime();
    QKdoubleclickinterval = uint16_t(GetDoubleClickTime());
    m_open_count++;
    QKStackSetWindowEnabler(EnableStackWindow);
    QKwindowboundingrect = FirstWorkArea(*this);
    readKeyboardLayout(GetKeyboardLayout(0));
    int drag_x = GetSystemMetrics(SM_CXDRAG), drag_y = GetSystemMetrics(SM_CYDRAG);
    QKdragdelta = uint16_t(drag_x > drag_y ? drag_x : drag_y);

    char profile_name[] = "sRGB Color Space Profile.icm";
    PROFILE profile = {PROFILE_FILENAME, profile_name, sizeof profile_name};
    m_color_profile = OpenColorProfileA(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);

    if (QKplatformengine.wait_without_dispatching != EngineWaitWithoutDispatching) {
        m_previous_engine_wait = QKplatformengine.wait_without_dispatching;
        QKplatformengine.wait_without_dispatching = EngineWaitWithoutDispatching;
    }
    return true;
}

bool QKWindowsDisplay::close(bool force) {
    if (m_color_profile != nullptr)
        CloseColorProfile(m_color_profile);
    m_color_profile = nullptr;
    removeStatusIcon();
    hideBackdrop(1);
    hideBackdrop(0);
    if (m_hidden_window != nullptr)
        DestroyWindow(m_hidden_window);
    m_hidden_window = nullptr;
    for (HDC *dc : {&m_source_dc, &m_destination_dc}) {
        if (*dc != nullptr)
            DeleteDC(*dc);
        *dc = nullptr;
    }
    QKMemoryDelete(m_color_masks);
    m_color_masks = nullptr;
    bool was_open = m_open_count != 0;
    m_open_count = 0;
    stopPointerLeaveTimer();
    // The system services began the 1 ms period at start-up; end it once.
    if (was_open)
        timeEndPeriod(1);
    if (QKplatformengine.wait_without_dispatching == EngineWaitWithoutDispatching) {
        QKplatformengine.wait_without_dispatching = m_previous_engine_wait;
        m_previous_engine_wait = nullptr;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Plain answers.

bool QKWindowsDisplay::hasFeature(uint32_t feature) {
    switch (feature) {
    case 0: // layered windows
        return QKplatformengine.system_version > 0x4FF;
    case 1: // system file, colour and print selectors
    case 2:
    case 3:
        return true;
    default:
        return false;
    }
}

QKNameRef QKWindowsDisplay::getDisplayName() {
    return QKN_local_Win32 != nullptr ? QKN_local_Win32 : kQKEmptyName;
}

QKNameRef QKWindowsDisplay::getVendorName() {
    return QKN_Win32 != nullptr ? QKN_Win32 : kQKEmptyName;
}

bool QKWindowsDisplay::isTripleClick() {
    return QKwindowsprocstate.triple_click;
}

void QKWindowsDisplay::settingsChanged(bool notify) {
    bool changed = false;
    refreshDisplays(changed);
    if (!changed)
        return;
    QKRectangle area = FirstWorkArea(*this);
    QKwindowboundingrect = area;
    if (isBackdropShown() && m_backdrop_window != nullptr) {
        QKRectangle screen = logicalToScreenRect(area);
        SetWindowPos(m_backdrop_window, nullptr, screen.x, screen.y, screen.width, screen.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (notify && QKN_desktopChanged != nullptr)
        if (QKObject *card = QKWindowsGetRoutes().getDefaultCard())
            postMessage(card, QKN_desktopChanged, nullptr, nullptr);
}
