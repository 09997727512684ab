// The Windows display: the engine's display over Win32. Its open registers the window
// classes and makes the hidden window "QKdummy" (the owner of the status icon, the target of
// wake-ups, settings changes and a second instance's command line); its wait interleaves
// pending messages, the notification queue, the engine's event queue and the window
// message queue; its window procedure turns window messages into dispatcher calls.
//
// The wait and the window procedure share one record, the event state: whether the step in
// progress may deliver input, and what the window procedure did with the message. Input
// that arrives while the engine waits without dispatching is put aside on the queued-
// message list and replayed, in arrival order, by the next dispatching step.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "runtime/display.h"
#include "runtime/screen_rules.h"

// The owner of the windows shown for a script: the default stack's open window, else the
// top stack's, else none.
HWND QKWindowsDisplayOwnerWindow();

class QKWindowsRoutes;

// The engine's drawable: a native window (kind 0) or an off-screen bitmap; its window id is
// its handle.
struct QKWindowRecord {
    uint32_t kind;
    HWND handle;
};

// A cursor: kind 0 none (showing it hides the pointer), 1 a system cursor (value: its
// identifier), 2 one made from an image (value: the cursor handle, destroyed with the
// record; none when the conversion failed).
constexpr uint32_t kQKCursorKindNone = 0;
constexpr uint32_t kQKCursorKindSystem = 1;
constexpr uint32_t kQKCursorKindImage = 2;
struct QKCursorRecord {
    uint32_t kind;
    uintptr_t value;
};

// A colour transform (QKWindowsColorTransform): the system transform into the display's
// profile, none for a space that needs none (sRGB), and whether it reads CMYK pixels.
struct QKColorTransformRecord {
    HANDLE transform;
    uint8_t is_cmyk;
};
typedef QKColorTransformRecord QKWindowsColorTransform;

// The raster operation of each of the engine's ink functions 0-15; 0 beyond them.
uint32_t QKWindowsRasterOperation(uint32_t function);

// Key transitions of the event state.
constexpr uint32_t kQKKeyTransitionDown = 0;
constexpr uint32_t kQKKeyTransitionUp = 1;
constexpr uint32_t kQKKeyTransitionNone = 2;

// The step in progress. Zero outside any step, so that messages the system sends to a
// window directly (modal loops, sent messages) are put aside, not handled.
struct QKWindowsEventState {
    uint8_t dispatching;       // the step may deliver input to stacks
    uint8_t abort;             // out: the abort key combination was typed
    uint8_t input_delivered;   // out: a key, character or button reached the dispatcher
    uint8_t handled;           // out: the message was an engine event (the step's result)
    uint8_t from_system_queue; // 1 for a message from the window queue, 0 for a replay
    uint32_t key_transition;   // kQKKeyTransition*
    uint32_t translated_key;   // engine key code of the key message, 0 when none
};
extern QKWindowsEventState QKwindowseventstate;

// An input message put aside; a node of the display's circular list.
struct QKWindowsQueuedMessage {
    QKWindowsQueuedMessage *next;
    QKWindowsQueuedMessage *previous;
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    uint16_t modifiers;      // the engine's modifier state when it was put aside
    uint32_t time;           // message time, milliseconds of the system tick
    uint32_t translated_key; // non-zero only for key-downs translated before queuing
    // The key transition of the step that put it aside: a character that stood in for its
    // key-down must route that key-down when it is replayed.
    uint32_t key_transition;
};

// Modifier bits of the engine's modifier state.
constexpr uint16_t kQKModifierShift = 1;
constexpr uint16_t kQKModifierControl = 2;
constexpr uint16_t kQKModifierAlt = 4;
constexpr uint16_t kQKModifierCapsLock = 0x80;

// Messages the engine posts to itself and receives from a second instance.
constexpr UINT kQKWakeMessage = WM_USER;             // wake-ups; also socket notifications
constexpr UINT kQKStatusIconMessage = WM_USER + 1;
// The status icon's balloon was clicked (the second parameter of its message).
constexpr UINT kQKStatusIconBalloonClick = WM_USER + 5;
constexpr UINT kQKPointerLeaveMessage = WM_APP;
constexpr UINT kQKMediaNotifyMessage = 0x3B9;        // MM_MCINOTIFY

class QKWindowsDisplay : public QKDisplay {
public:
    QKWindowsDisplay();
    ~QKWindowsDisplay() override;

    bool hasFeature(uint32_t feature) override;                                  // 3
    // False when a window class cannot be registered.
    bool open() override;                                                        // 5
    bool close(bool force) override;                                             // 6
    QKNameRef getDisplayName() override;                                         // 7
    void resetCursors() override;                                                // 8 (windows_cursors.cpp)
    void setCursor(QKWindowRef window, QKCursorRef cursor) override;             // 9
    void grabPointer(QKWindowRef window) override;                               // 10 (windows_screens.cpp)
    void ungrabPointer() override;                                               // 11
    uint16_t getWidthMM() override;                                              // 12
    uint16_t getHeightMM() override;                                             // 13
    uint16_t getMaxPoints() override { return 3500; }                            // 14
    uint16_t getVisualClass() override { return 5; }                             // 15
    uint16_t getDepth() override { return 32; }                                  // 16
    QKPoint logicalToScreenPoint(QKPoint point) override;                        // 18 (dpi.cpp)
    QKPoint screenToLogicalPoint(QKPoint point) override;                        // 19
    QKRectangle logicalToScreenRect(QKRectangle rect) override;                  // 20
    QKRectangle screenToLogicalRect(QKRectangle rect) override;                  // 21
    bool canCacheDisplays() override { return true; }                            // 22
    uint16_t getScreenWidth() override;                                          // 23 (windows_screens.cpp)
    uint16_t getScreenHeight() override;                                         // 24
    bool listDisplays(bool effective, QKDisplayInfo *&r_displays, uint32_t &r_count) override; // 25
    bool getWindowGeometry(QKWindowRef window, QKRectangle &r_rect) override;    // 26
    void constrainRectToScreen(QKRectangle &x_rect, bool has_title, uint32_t mode) override; // 27
    void queryMouse(int16_t &r_x, int16_t &r_y) override;                        // 28
    void setMouse(int16_t x, int16_t y) override;                                // 29
    QKStack *getStackAtPoint(int16_t x, int16_t y) override;                     // 30
    void openWindow(QKWindowRef window, bool no_activate) override;              // 33 (windows_window_ops.cpp)
    // The close: the window goes out of the way (slot 34).
    void restackWindows(QKWindowRef window) override;                            // 34
    void destroyWindow(QKWindowRef &x_window) override;                          // 35
    void raiseWindow(QKWindowRef window) override;                               // 36
    void iconifyWindow(QKWindowRef window) override;                             // 37
    void uniconifyWindow(QKWindowRef window) override;                           // 38
    void setWindowTitle(QKWindowRef window, QKStringRef title) override;         // 39
    void sync(QKWindowRef window) override;                                      // 41
    void beep() override;                                                        // 43
    void setInputFocus(QKWindowRef window) override;                             // 44
    void fixed45(QKWindowRef window, bool flag) override { m_scroll_invalidate = flag; } // 45
    void copyArea(QKWindowRef source, QKWindowRef destination, int16_t source_x, int16_t source_y, uint16_t width,
                  uint16_t height, int16_t destination_x, int16_t destination_y, uint32_t function) override; // 46
    // None when the space cannot be converted (or the display has no profile); pixels keep
    // their alpha through a transform, and a CMYK transform leaves them opaque.
    QKColorTransformRef createColorTransform(const QKColorSpaceInfo &info) override; // 47 (windows_color.cpp)
    void freeColorTransform(QKColorTransformRef transform) override;              // 48
    bool transformImageColors(QKColorTransformRef transform, QKImageBitmap *bitmap) override; // 49
    // A kind-2 record of the bitmap (premultiplied) as a cursor with the hot spot; its handle
    // is none when the conversion failed (windows_icons.h).
    QKCursorRef createImageCursor(QKImageBitmap *bitmap, int16_t hot_x, int16_t hot_y) override; // 50
    void freeCursor(QKCursorRef cursor) override;                                // 51
    // A new record of the native window whose handle is the id.
    QKWindowRef windowFromId(uint32_t id) override;                              // 52
    void getBeepProperty(uint32_t property, int32_t &r_value) override;          // 54
    void setBeepProperty(uint32_t property, int32_t value) override;             // 55
    QKNameRef getVendorName() override;                                          // 56
    QKWindowRef getRootWindow() override;                                        // 58
    QKImageBitmap *snapshot(const QKRectangle *area, QKWindowRef window, const QKPoint *size) override; // 59
    void showBackdrop(uint32_t request) override;                                // 60 (windows_backdrop.cpp)
    void hideBackdrop(uint32_t request) override;                                // 61
    void configureBackdrop(const QKColor &color, void *pattern, QKImageBitmap *image) override; // 62
    void hideTaskBar() override;                                                 // 65
    void showTaskBar() override;                                                 // 67
    // Removes and dispatches every paint message in the queue.
    void processOneMessage() override;                                           // 69
    bool checkAbortKey() override;                                               // 70
    uint16_t queryModifiers() override;                                          // 74
    bool getMouseButtonState(uint16_t button, bool &r_aborted) override;         // 75
    bool getMouseClick(uint16_t button, bool &r_aborted) override;               // 76
    // Any thread: schedules under the display's mutex and wakes the wait.
    uint32_t addMessage(QKObject *object, QKNameRef name, double time, QKParameter *parameters) override; // 77
    bool wait(double duration, bool dispatch, bool any_event) override;          // 79
    void flushEvents(uint16_t kind) override;                                    // 81
    bool isTripleClick() override;                                               // 83
    bool getKeysDown(QKStringRef &r_list) override;                              // 84
    uint8_t getFontLanguage(QKStringRef font_name) override;                     // 85 (windows_screens.cpp)
    void cancelComposition(QKWindowRef window) override;                         // 86
    // A drag out of the source pasteboard with the image, if any; the performed action
    // (windows_drag_drop.cpp).
    uint32_t doDragDrop(QKWindowRef window, QKPasteboard *source, uint32_t allowed_actions, QKObject *image,
                        const QKPoint *image_offset) override;                   // 108
    // Shows, changes or removes the status icon (windows_menus.cpp).
    void setStatusIcon(uint32_t image_id, QKStringRef menu, QKStringRef tooltip) override; // 93
    QKPrinter *createPrinter() override;                                         // 95
    bool listPrinters(QKStringRef &r_text) override;                             // 96
    QKScriptEnvironment *createScriptEnvironment(QKStringRef language) override;  // 109 (windows_script_environment.cpp)
    // The clipboard over OLE (windows_clipboard.cpp): a set keeps its data object until
    // another program takes the clipboard, the next set or a flush.
    void flushClipboard() override;                                              // 104
    bool ownsClipboard() override;                                               // 105
    bool setClipboard(QKPasteboard *pasteboard) override;                        // 106
    QKPasteboard *getClipboard() override;                                       // 107
    bool loadFontFile(QKStringRef path, bool globally, void *&r_handle) override; // 112 (windows_fonts.cpp)
    bool unloadFontFile(QKStringRef path, bool globally, void *handle) override;  // 113
    // The region of the bitmap's pixels whose alpha is not 0, one rectangle a run; the caller
    // deletes it. None when memory runs out or the bitmap cannot be read.
    HRGN createRegionFromAlpha(const QKImageBitmap *bitmap);                     // 117 (windows_screens.cpp)

    // One message: a put-aside one first when dispatching, else one from the window queue,
    // sleeping up to the time for one. Answers the handled flag.
    bool handleOneEvent(double sleep, bool dispatch, bool any_event, bool &r_abort, bool &r_input_delivered);

    // The engine key code of a virtual key (lParam as the key flags); runs the AltGr machine.
    uint32_t translateKey(uint32_t virtual_key, uint32_t key_flags);

    // Puts a message aside with the current modifier state and event time.
    void queueMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, uint32_t key);
    QKWindowsQueuedMessage *firstQueued() const;
    QKWindowsQueuedMessage *nextQueued(QKWindowsQueuedMessage *node) const;
    uint32_t queuedCount() const;
    void removeQueued(QKWindowsQueuedMessage *node);

    // The monitor list changed (or may have): with notify, the default card hears
    // "desktopChanged".
    void settingsChanged(bool notify);
    // Status-icon notifications (windows_menus.cpp): clicks, double clicks and the popup
    // menu's pick go to the default stack's current card.
    void handleStatusIconMessage(HWND window, WPARAM wparam, LPARAM lparam);
    // The icon and its menu go (display close).
    void removeStatusIcon();
    HMENU getStatusIconMenu() const { return m_status_icon_menu; }
    bool isStatusIconShown() const { return m_status_icon_shown != 0; }
    // Starts the one-shot pointer-leave timer unless one is pending.
    void startPointerLeaveTimer();
    void stopPointerLeaveTimer();
    bool pointerLeaveTimerPending() const;

    // The task bar and the Start button shown or hidden; the backdrop follows a changed
    // monitor list.
    void setTaskBarVisible(bool visible);
    // Makes the backdrop window over the first monitor's work area (its viewport while the
    // task bar is hidden); false when it cannot be made.
    bool createBackdropWindow();
    // Fills the backdrop window's client area with its pattern or colour.
    void paintBackdrop();
    const QKColor &getBackdropColor() const { return m_backdrop_color; }
    const QKRectangle &getBackdropRect() const { return m_backdrop_rect; }

    HWND getHiddenWindow() const { return m_hidden_window; }
    bool isPointerGrabbed() const { return m_pointer_grabbed != 0; }
    void setPointerGrabbed(bool grabbed) { m_pointer_grabbed = grabbed ? 1 : 0; }
    bool isTaskBarHidden() const { return m_task_bar_hidden != 0; }
    void setTaskBarHidden(bool hidden) { m_task_bar_hidden = hidden ? 1 : 0; }
    bool isBackdropShown() const { return m_backdrop_requests[0] != 0 || m_backdrop_requests[1] != 0; }
    HWND getBackdropWindow() const { return m_backdrop_window; }
    uint32_t getKeyboardCodePage() const { return m_keyboard_code_page; }
    // The keyboard layout and its language's default ANSI code page; the ANSI code page.
    void readKeyboardLayout(HKL layout);
    uint16_t getOpenCount() const { return m_open_count; }
    HANDLE getColorProfile() const { return m_color_profile; }

    // The display's two memory device contexts (A and B), made at open: fonts are realised
    // and measured in the first.
    HDC getSourceDC() const { return m_source_dc; }
    HDC getDestinationDC() const { return m_destination_dc; }

private:
    bool registerClasses();
    void readRegistryColors();
    void reloadSystemColors() override { readRegistryColors(); }
    void dispatchStep(MSG &x_message);
    void replayStep();
    bool takeAbortKeys();
    void stepWithoutDispatching(bool &r_abort);
    void freeQueued();

    HDC m_source_dc = nullptr;
    HDC m_destination_dc = nullptr;
    QKWindowsQueuedMessage m_queued; // list head (a sentinel)
    uint32_t *m_color_masks = nullptr; // red, green and blue masks, made at open
    // The beep's pitch and duration (milliseconds), for the beep operations.
    QKBeepSettings m_beep;
    uint8_t m_pointer_grabbed = 0;
    uint8_t m_scroll_invalidate = 0;
    HWND m_hidden_window = nullptr;
    uint8_t m_backdrop_requests[2] = {0, 0};
    HWND m_backdrop_window = nullptr;
    QKColor m_backdrop_color = {0, 0, 0, 0, 0};
    QKRectangle m_backdrop_rect = {0, 0, 0, 0};
    void *m_backdrop_pattern = nullptr;
    QKImageBitmap *m_backdrop_image = nullptr;
    HANDLE m_color_profile = nullptr;
    uint16_t m_open_count = 0;
    uint8_t m_status_icon_shown = 0;
    uint8_t m_status_icon_double_click = 0;
    HMENU m_status_icon_menu = nullptr;
    struct IDataObject *m_clipboard_object = nullptr;
    uint32_t m_ansi_code_page = 0;
    uint32_t m_keyboard_code_page = 0;
    HKL m_keyboard_layout = nullptr;
    uint8_t m_task_bar_hidden = 0;

    bool (*m_previous_engine_wait)(double) = nullptr;
    double m_last_button_query = 0.0;
};

// The Windows display of the process (made and not yet destroyed), or none; the window
// procedure's display.
QKWindowsDisplay *QKWindowsGetDisplay();

// The window procedure of the engine's window classes; the wait also calls it directly to
// replay put-aside messages.
LRESULT CALLBACK QKWindowsWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The snapshot's selection window and the backdrop window.
LRESULT CALLBACK QKWindowsSnapshotProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK QKWindowsBackdropProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The window procedure's own state, process-wide.
struct QKWindowsProcState {
    HWND capture_window = nullptr; // the window that holds the pointer capture
    uint16_t capture_button = 0;   // and the button that took it
    uint32_t last_key = 0;         // for the key-up's text
    uint32_t last_char = 0;        // code point of the last character typed, 0 none
    bool dead_key_pending = false;
    bool alt_code_entry = false;   // the system's Alt+keypad entry has the keys
    bool double_press = false;     // a double-click press is in progress
    bool double_released = false;  // the last release ended a double click
    uint32_t double_release_time = 0;
    bool triple_click = false;
    bool drag_started = false;
    uint8_t altgr = 0;             // the key translation's AltGr machine, 0-3
    bool application_active = true;
};
extern QKWindowsProcState QKwindowsprocstate;

// The engine key code of a virtual key through the key tables alone (codes above 222 pass
// unchanged); the shifted table with shift or caps lock.
uint32_t QKWindowsKeyFromTables(uint32_t virtual_key, bool shifted);

// Converts a message's tick time to engine time. The base (all bits set at first) is moved
// to now whenever a message time lies before it; a difference negative as a signed 32-bit
// number is taken as later (the tick counter wrapped).
struct QKWindowsTickBase {
    uint32_t tick = 0xFFFFFFFFu;
    double time = 0.0;
};
double QKWindowsMessageTime(QKWindowsTickBase &x_base, uint32_t message_tick, uint32_t current_tick, double now);

// How the step sleeps on the wake-up event and the message queue together: the default
// waits in MsgWaitForMultipleObjects; answers true when something arrived. Tests put a fake
// clock's sleep in its place (null puts the default back).
typedef bool (*QKWindowsInputWait)(HANDLE wake_event, uint32_t milliseconds);
void QKWindowsSetInputWait(QKWindowsInputWait wait);

// Installs the Windows table of the display's wait: the system clock, the sleep on the
// notification queue's wake-up event, and the queue itself. Call it before a display is
// made (the display's constructor starts the queue), whether or not it has windows.
void QKWindowsInstallDisplayPlatform();

// The Windows display, not yet opened; null when memory runs out.
QKDisplay *QKWindowsDisplayCreate();
