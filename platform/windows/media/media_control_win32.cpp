// The media-control table over mciSendCommandW: each command gets the parameter block its
// flags name, filled from the engine's block, and answers back into it. The device's
// notifications go to the stack's window as MM_MCINOTIFY (the window routes take them).
#include "platform/windows/media/media_control_win32.h"

#include <mmsystem.h>
#include <digitalv.h>

#include "platform/windows/wide_cstring.h"

static_assert(kQKMciOpen == MCI_OPEN && kQKMciClose == MCI_CLOSE && kQKMciPlay == MCI_PLAY && kQKMciSeek == MCI_SEEK &&
              kQKMciPause == MCI_PAUSE && kQKMciSet == MCI_SET && kQKMciStep == MCI_STEP && kQKMciStatus == MCI_STATUS &&
              kQKMciWindow == MCI_WINDOW && kQKMciPut == MCI_PUT && kQKMciWhere == MCI_WHERE &&
              kQKMciUpdate == MCI_UPDATE && kQKMciResume == MCI_RESUME && kQKMciSetAudio == MCI_SETAUDIO);
static_assert(kQKMciNotify == MCI_NOTIFY && kQKMciFrom == MCI_FROM && kQKMciTo == MCI_TO &&
              kQKMciOpenElement == MCI_OPEN_ELEMENT && kQKMciOpenType == MCI_OPEN_TYPE && kQKMciStatusItem == MCI_STATUS_ITEM &&
              kQKMciSetTimeFormat == MCI_SET_TIME_FORMAT && kQKMciOpenWindowStyle == MCI_DGV_OPEN_WS &&
              kQKMciOpenParent == MCI_DGV_OPEN_PARENT && kQKMciPlayRepeat == MCI_DGV_PLAY_REPEAT &&
              kQKMciRect == MCI_DGV_RECT && kQKMciPutDestination == MCI_DGV_PUT_DESTINATION &&
              kQKMciSetSpeed == MCI_DGV_SET_SPEED && kQKMciSetAudioItem == MCI_DGV_SETAUDIO_ITEM &&
              kQKMciSetAudioValue == MCI_DGV_SETAUDIO_VALUE && kQKMciStepReverse == MCI_DGV_STEP_REVERSE &&
              kQKMciStepFrames == MCI_DGV_STEP_FRAMES && kQKMciUpdateHdc == MCI_DGV_UPDATE_HDC &&
              kQKMciUpdatePaint == MCI_DGV_UPDATE_PAINT && kQKMciWhereSource == MCI_DGV_WHERE_SOURCE &&
              kQKMciWindowHwnd == MCI_DGV_WINDOW_HWND);
static_assert(kQKMciStatusLength == MCI_STATUS_LENGTH && kQKMciStatusPosition == MCI_STATUS_POSITION &&
              kQKMciStatusMode == MCI_STATUS_MODE && kQKMciSetAudioVolume == MCI_DGV_SETAUDIO_VOLUME &&
              kQKMciFormatMilliseconds == MCI_FORMAT_MILLISECONDS && kQKMciModeStop == MCI_MODE_STOP &&
              kQKMciModePause == MCI_MODE_PAUSE && kQKMciWindowStyleChild == WS_CHILD);

namespace {

HWND (*s_window_handle)(QKWindowRef);

HWND Handle(QKWindowRef window) {
    return window != nullptr && s_window_handle != nullptr ? s_window_handle(window) : nullptr;
}

HWND Movie(uintptr_t window) {
    return reinterpret_cast<HWND>(window);
}

// The engine's rectangles are (x, y, width, height); MCI's keep the width and height in
// right and bottom.
RECT ToMci(const QKRectangle &r) {
    return RECT{r.x, r.y, LONG(r.width), LONG(r.height)};
}

bool Send(uint32_t device, UINT command, DWORD flags, void *block) {
    return mciSendCommandW(MCIDEVICEID(device), command, flags, reinterpret_cast<DWORD_PTR>(block)) == 0;
}

bool Open(QKMciParameters &p, DWORD flags) {
    QKWideCString element;
    if (p.element == nullptr || !element.lock(p.element))
        return false;
    wchar_t type[] = L"AVIVideo";
    MCI_DGV_OPEN_PARMSW block = {};
    block.lpstrDeviceType = type;
    block.lpstrElementName = const_cast<wchar_t *>(element.get());
    block.dwStyle = p.style;
    block.hWndParent = Handle(p.parent);
    if (!Send(0, MCI_OPEN, flags, &block))
        return false;
    p.device = block.wDeviceID;
    return true;
}

bool SendCommand(uint32_t device, uint32_t command, uint32_t flags, QKMciParameters &p) {
    DWORD_PTR callback = reinterpret_cast<DWORD_PTR>(Handle(p.notify));
    switch (command) {
    case kQKMciOpen: return Open(p, flags);
    case kQKMciPlay: {
        MCI_PLAY_PARMS block = {callback, p.from, p.to};
        return Send(device, MCI_PLAY, flags, &block);
    }
    case kQKMciSeek: {
        MCI_SEEK_PARMS block = {callback, p.to};
        return Send(device, MCI_SEEK, flags, &block);
    }
    case kQKMciStatus: {
        MCI_DGV_STATUS_PARMSW block = {};
        block.dwItem = p.item;
        if (!Send(device, MCI_STATUS, flags, &block))
            return false;
        // A mode comes back as a resource pair (the same number in both halves).
        p.value = p.item == MCI_STATUS_MODE ? LOWORD(block.dwReturn) : uint32_t(block.dwReturn);
        return true;
    }
    case kQKMciSet: {
        MCI_DGV_SET_PARMS block = {};
        block.dwCallback = callback;
        block.dwTimeFormat = p.value;
        block.dwSpeed = p.value;
        return Send(device, MCI_SET, flags, &block);
    }
    case kQKMciSetAudio: {
        MCI_DGV_SETAUDIO_PARMSW block = {};
        block.dwItem = p.item;
        block.dwValue = p.value;
        return Send(device, MCI_SETAUDIO, flags, &block);
    }
    case kQKMciStep: {
        MCI_DGV_STEP_PARMS block = {callback, p.value};
        return Send(device, MCI_STEP, flags, &block);
    }
    case kQKMciWhere: {
        MCI_DGV_RECT_PARMS block = {};
        if (!Send(device, MCI_WHERE, flags, &block))
            return false;
        auto clamp = [](LONG v) { return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v); };
        p.rect = QKRectangle{0, 0, clamp(block.rc.right), clamp(block.rc.bottom)};
        return true;
    }
    case kQKMciPut: {
        MCI_DGV_RECT_PARMS block = {};
        block.rc = ToMci(p.rect);
        return Send(device, MCI_PUT, flags, &block);
    }
    case kQKMciWindow: {
        MCI_DGV_WINDOW_PARMSW block = {};
        block.hWnd = Movie(p.window);
        return Send(device, MCI_WINDOW, flags, &block);
    }
    case kQKMciUpdate: {
        MCI_DGV_UPDATE_PARMS block = {};
        block.hDC = reinterpret_cast<HDC>(p.window);
        return Send(device, MCI_UPDATE, flags, &block);
    }
    case kQKMciPause:
    case kQKMciResume:
    case kQKMciClose: {
        MCI_GENERIC_PARMS block = {callback};
        return Send(device, command, flags, &block);
    }
    default: return false;
    }
}

bool CreateMovieWindow(QKWindowRef parent, const QKRectangle &r, uintptr_t &r_window) {
    HWND window = CreateWindowExA(0, "QKVideoWinClass", "", WS_CHILD | WS_DISABLED, r.x, r.y, r.width, r.height,
                                  Handle(parent), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr)
        return false;
    r_window = reinterpret_cast<uintptr_t>(window);
    return true;
}

void MoveMovieWindow(uintptr_t window, const QKRectangle &r) {
    MoveWindow(Movie(window), r.x, r.y, r.width, r.height, TRUE);
}

void ShowMovieWindow(uintptr_t window, bool show) {
    ShowWindow(Movie(window), show ? SW_SHOWNA : SW_HIDE);
}

void SetMovieParent(uintptr_t window, QKWindowRef parent) {
    SetParent(Movie(window), Handle(parent));
}

void DestroyMovieWindow(uintptr_t window) {
    DestroyWindow(Movie(window));
}

uintptr_t GetContext(uintptr_t window) {
    return reinterpret_cast<uintptr_t>(GetDC(Movie(window)));
}

void ReleaseContext(uintptr_t window, uintptr_t context) {
    if (context != 0)
        ReleaseDC(Movie(window), reinterpret_cast<HDC>(context));
}

const QKMediaControlProvider kProvider = {SendCommand,    CreateMovieWindow, MoveMovieWindow, ShowMovieWindow,
                                          SetMovieParent, DestroyMovieWindow, GetContext,     ReleaseContext};

} // namespace

const QKMediaControlProvider *QKWindowsMediaControlProvider(HWND (*window_handle)(QKWindowRef window)) {
    s_window_handle = window_handle;
    return &kProvider;
}
