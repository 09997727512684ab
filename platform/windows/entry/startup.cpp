// The entry point's life after the broker test: vectors, OLE, the fibers, close.
#include "platform/windows/entry/entry.h"
#include "platform/windows/entry/externals_guard.h"

#include <msctf.h>
#include <ole2.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "foundation/foundation.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "formats/image_section.h"
#include "platform/windows/display/balloon.h"
#include "platform/windows/display/dpi.h"
#include "platform/windows/display/relaunch.h"
#include "platform/windows/installer_services.h"
#include "runtime/mode_hooks.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_fonts.h"
#include "platform/windows/entry/command_line.h"
#include "platform/windows/system_library.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/wide_cstring.h"

HINSTANCE QKinstance = nullptr;

namespace {

bool CreateServices() {
    return QKSystemCreateServices();
}

void FinalizeServices() {
    QKSystemFinalize();
}

// Only an engine with a user interface makes the Windows display, and only then do stacks
// get native windows and pixel scaling follow the system's DPI awareness: without one the
// portable answers stay (no scaling). The engine reads the pixel scale again once the
// display is made.
QKDisplay *CreateDisplay() {
    QKWindowsInstallPixelScaleProvider();
    QKWindowsInstallStackWindowProvider();
    return QKWindowsDisplayCreate();
}

const QKEnginePlatform kQKWindowsEnginePlatform = {
    .create_services = CreateServices,
    .finalize_services = FinalizeServices,
    .create_display = CreateDisplay,
    .relaunch_hand_over = QKRelaunchHandOver,
};

// The Text Services Framework's thread manager, only held until exit.
ITfThreadMgr *CreateThreadManager() {
    void *manager = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfThreadMgr, &manager)))
        return nullptr;
    return static_cast<ITfThreadMgr *>(manager);
}

void DefaultBox(const wchar_t *title, const wchar_t *text) {
    MessageBoxW(nullptr, text, title, MB_OK);
}

QKInitFailureBox s_box = DefaultBox;

} // namespace

const QKEnginePlatform *QKWindowsEnginePlatform() {
    return &kQKWindowsEnginePlatform;
}

void QKModeAttachConsole() {
    typedef BOOL(WINAPI * AttachConsoleProc)(DWORD);
    AttachConsoleProc attach = QKWindowsSystemFunction<AttachConsoleProc>(L"kernel32.dll", "AttachConsole");
    if (attach != nullptr)
        attach(ATTACH_PARENT_PROCESS);
}

void QKEngineSetInitFailureBox(QKInitFailureBox box) {
    s_box = box != nullptr ? box : DefaultBox;
}

void QKEngineShowInitFailure() {
    QKStringRef title = nullptr, text = nullptr;
    if (!QKModeInitializationErrorText(title, text))
        return;
    if (QKnoui) {
        QKStringRef line = nullptr;
        char *bytes = nullptr;
        uint32_t count = 0;
        if (QKStringFormat(line, "%@: %@\n", title, text) && QKStringConvertToUTF8(line, bytes, count))
            QKEngineWriteStandardError(bytes, count);
        QKMemoryDeallocate(bytes);
        QKValueRelease(line);
    } else {
        QKWideCString wide_title, wide_text;
        if (wide_title.lock(title) && wide_text.lock(text))
            s_box(wide_title.get(), wide_text.get());
    }
    QKValueRelease(text);
    QKValueRelease(title);
}

void QKEngineReportInitFailure() {
    QKEngineShowInitFailure();
    ExitProcess(UINT(-1));
}

int QKEngineMain(HINSTANCE instance, const wchar_t *command_line) {
    QKModeAttachConsole();
    SetErrorMode(SEM_FAILCRITICALERRORS);
    QKModePreInitialize();
    QKinstance = instance;
    // The capsule and the payload are read from the image as the loader mapped it.
    QKModeSetImageBase(GetModuleHandleW(nullptr));

    wchar_t module[261] = {0};
    GetModuleFileNameW(nullptr, module, 261);
    module[260] = L'\0';
    if (!QKFoundationInitialize())
        return -1;

    QKCommandLineVectors vectors = {};
    wchar_t *block = GetEnvironmentStringsW();
    bool ok = QKCommandLineBuildArguments(command_line, module, vectors) &&
              QKCommandLineBuildEnvironment(block, vectors);
    if (block != nullptr)
        FreeEnvironmentStringsW(block);
    if (!ok)
        return -1; // nothing can run without the vectors
    QKcommandtail = vectors.tail;

    // Before the first window: OLE makes one.
    QKWindowsInitializeDpiAwareness();
    OleInitialize(nullptr);
    ITfThreadMgr *thread_manager = CreateThreadManager();

    QKEngineSetPlatform(QKWindowsEnginePlatform());
    static QKInstallerPlatform s_installer = {};
    QKWindowsFillInstallerPlatform(s_installer);
    s_installer.show_balloon = QKWindowsShowBalloon;
    QKInstallerSetPlatform(&s_installer);
    QKWindowsInstallDisplayPlatform();
    QKWindowsInstallFontProvider();
    QKWindowsInstallExternalsGuard();
    QKWindowsFibers fibers;
    if (!fibers.convertThread())
        return -1;
    QKEngineInitArgs args = {vectors.argument_count, vectors.arguments, vectors.environment, 0};
    QKEngineRunResult run = QKEngineRunInitFiber(fibers, args);
    if (run == kQKEngineRunInitFailed)
        QKEngineReportInitFailure();
    if (run == kQKEngineRunOk)
        run = QKEngineRunMainLoop(fibers);
    if (run != kQKEngineRunOk)
        return -1;

    QKstacktop = __builtin_frame_address(0);
    QKerrnocell = &errno;
    int32_t code = QKEngineClose();
    if (thread_manager != nullptr)
        thread_manager->Release();
    QKValueRelease(QKcommandtail);
    QKcommandtail = nullptr;
    QKFoundationFinalize();
    QKCommandLineFreeArrays(vectors);
    return code;
}
