// The media-control interface as the players use it: one send call taking the command, its
// flags and a parameter block, and the few window operations of the movie window. The
// command and flag numbers are the window system's own, so that a recording of the calls
// reads as what the device was told. The Windows layer installs its table at display open;
// without one every open fails.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "util/geometry.h"

struct QKWindowRecord;
typedef QKWindowRecord *QKWindowRef;

// Commands.
constexpr uint32_t kQKMciOpen = 0x0803;
constexpr uint32_t kQKMciClose = 0x0804;
constexpr uint32_t kQKMciPlay = 0x0806;
constexpr uint32_t kQKMciSeek = 0x0807;
constexpr uint32_t kQKMciPause = 0x0809;
constexpr uint32_t kQKMciSet = 0x080D;
constexpr uint32_t kQKMciStep = 0x080E;
constexpr uint32_t kQKMciStatus = 0x0814;
constexpr uint32_t kQKMciWindow = 0x0841;
constexpr uint32_t kQKMciPut = 0x0842;
constexpr uint32_t kQKMciWhere = 0x0843;
constexpr uint32_t kQKMciUpdate = 0x0854;
constexpr uint32_t kQKMciResume = 0x0855;
constexpr uint32_t kQKMciSetAudio = 0x0873;

// Flags. The digital-video flags share bits, each meaningful only with its command.
constexpr uint32_t kQKMciNotify = 0x1;
constexpr uint32_t kQKMciFrom = 0x4;
constexpr uint32_t kQKMciTo = 0x8;
constexpr uint32_t kQKMciOpenType = 0x2000;
constexpr uint32_t kQKMciOpenElement = 0x200;
constexpr uint32_t kQKMciStatusItem = 0x100;
constexpr uint32_t kQKMciSetTimeFormat = 0x400;
constexpr uint32_t kQKMciOpenWindowStyle = 0x10000;
constexpr uint32_t kQKMciOpenParent = 0x20000;
constexpr uint32_t kQKMciPlayRepeat = 0x10000;
constexpr uint32_t kQKMciRect = 0x10000;
constexpr uint32_t kQKMciPutDestination = 0x40000;
constexpr uint32_t kQKMciSetSpeed = 0x20000;
constexpr uint32_t kQKMciSetAudioItem = 0x800000;
constexpr uint32_t kQKMciSetAudioValue = 0x1000000;
constexpr uint32_t kQKMciStepReverse = 0x10000;
constexpr uint32_t kQKMciStepFrames = 0x20000;
constexpr uint32_t kQKMciUpdateHdc = 0x20000;
constexpr uint32_t kQKMciUpdatePaint = 0x40000;
constexpr uint32_t kQKMciWhereSource = 0x20000;
constexpr uint32_t kQKMciWindowHwnd = 0x10000;

// Items and values.
constexpr uint32_t kQKMciStatusLength = 1;
constexpr uint32_t kQKMciStatusPosition = 2;
constexpr uint32_t kQKMciStatusMode = 4;
constexpr uint32_t kQKMciSetAudioVolume = 0x4002;
constexpr uint32_t kQKMciFormatMilliseconds = 0;
constexpr uint32_t kQKMciModeStop = 525;
constexpr uint32_t kQKMciModePause = 529;
constexpr uint32_t kQKMciWindowStyleChild = 0x40000000u;

// The parameter block: each command reads and writes only its own fields.
struct QKMciParameters {
    QKWindowRef notify;      // the window that hears MCI_NOTIFY
    uint32_t device;         // open: the device id made
    const char *device_type; // open
    QKStringRef element;     // open: the native path
    uint32_t style;          // open: the window style
    QKWindowRef parent;      // open: the parent window
    uintptr_t window;        // window: the movie window; update: its device context
    QKRectangle rect;        // where (answer) and put
    uint32_t from, to;       // play and seek (to)
    uint32_t item;           // status, set audio
    uint32_t value;          // status (answer), set audio, set speed, time format
};

struct QKMediaControlProvider {
    // Whether the device answered success.
    bool (*send)(uint32_t device, uint32_t command, uint32_t flags, QKMciParameters &params);
    // The movie window: a disabled hidden child of the parent at the rectangle (window pixels).
    bool (*createWindow)(QKWindowRef parent, const QKRectangle &rect, uintptr_t &r_window);
    void (*moveWindow)(uintptr_t window, const QKRectangle &rect);
    void (*showWindow)(uintptr_t window, bool show);
    void (*setParent)(uintptr_t window, QKWindowRef parent);
    void (*destroyWindow)(uintptr_t window);
    uintptr_t (*getDeviceContext)(uintptr_t window);
    void (*releaseDeviceContext)(uintptr_t window, uintptr_t context);
};

// The installed table, or null.
const QKMediaControlProvider *QKMediaControlGetProvider();
void QKMediaControlInstall(const QKMediaControlProvider *provider);
