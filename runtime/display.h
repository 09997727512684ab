// The display: the engine's abstract screen, one object per process (QKdisplay, made by
// open). Everything that depends on the window system goes through it. This base class is
// what the engine uses without a user interface ("-u"); the Windows display derives from it.
// Besides windows it keeps the pending-message array (pending_messages.cpp), the moving
// objects (moving_objects.cpp), the colour operations (colors.cpp), the cached monitor list
// (monitors.cpp), the run-loop actions, the debugger's callbacks and the standard colours.
//
// The virtual operations are declared in their table order. Operations without a name of
// their own are the fixed operations fixedNN (NN the slot): both displays give each the
// behaviour noted beside it, and callers rely on nothing more.
#pragma once

#include "foundation/foundation.h"
#include "runtime/event_queue.h"
#include "runtime/pending_messages.h"
#include "util/color.h"
#include "util/geometry.h"

#include <cstdint>
#include <mutex>

class QKObject;
class QKParameter;
class QKPrinter;
class QKStack;
class QKExecutionContext;
struct QKMovingObject;
struct QKImageBitmap;
struct QKColorSpaceInfo;
class QKPasteboard;
class QKScriptEnvironment;

// Opaque platform records. Where the base has no record of its own it answers the
// placeholder 1, which is never dereferenced.
struct QKWindowRecord;
typedef QKWindowRecord *QKWindowRef;
struct QKCursorRecord;
typedef QKCursorRecord *QKCursorRef;
struct QKColorTransformRecord;
typedef QKColorTransformRecord *QKColorTransformRef;

// The engine's colours that the display sets when it is made: pen, brush, the fill colour
// that image painting reads, hilite, accent and selection handles.
extern QKColor QKpencolor, QKbrushcolor, QKimagefillcolor, QKhilitecolor, QKaccentcolor, QKselectionhandlecolor;

// Where the last pointer position and the last click were seen (stack coordinates; the
// stack is none when the pointer is over no stack). QKmousestack is one of the stack roles.
extern QKPoint QKmouseloc;
extern QKStack *QKclickstack;
extern QKPoint QKclickloc;

// The engine's menu bars: the current one (the focused stack's "menubar" group) and the
// default one ("defaultmenubar"), or none; a group that goes clears them.
class QKGroup;
extern QKGroup *QKmenubargroup;
extern QKGroup *QKdefaultmenubargroup;
// Prepares the menus of a menu bar's buttons again (installed by the button menus; none
// before them).
extern void (*QKDisplayPrepareMenubar)(QKGroup *group);

// One record of the debugger's callback list; owned by whoever pushes it.
struct QKDisplayCallback {
    void (*function)(void *argument);
    void *argument;
    QKDisplayCallback *next;
    bool ran;
};

// One registered run-loop action; owned by the display.
struct QKRunloopAction {
    void (*function)(void *argument);
    void *argument;
    QKRunloopAction *next;
};

// One monitor: its index, the whole area and the work area (without task bars), and its
// pixel scale.
struct QKDisplayInfo {
    uint32_t index;
    QKRectangle viewport;
    QKRectangle workarea;
    float scale;
};

// ---------------------------------------------------------------------------------------
// What the display needs of the object model: the objects it glides (their rectangle, the
// move itself, "moveStopped" and their long ids) and the stacks and tools that picking a
// colour reaches. Every program that links the object model has its table
// (objects/object_moves.h); without it nothing moves and no window is known.
struct QKDisplayObjectHost {
    QKRectangle (*getRect)(QKObject *object);
    // Controls through their layer-aware rectangle setter, stacks through setRect.
    void (*setRect)(QKObject *object, const QKRectangle &rect);
    // Sends the message through the message path at once.
    void (*send)(QKObject *object, QKNameRef name);
    // The object's long id, a new reference; false when it cannot be made.
    bool (*getLongId)(QKObject *object, QKStringRef &r_id);
    // The origin of the window rectangle of the stack that has the window; false when no
    // stack has it.
    bool (*stackWindowOrigin)(QKWindowRef window, QKPoint &r_origin);
    // Releases the brush's (or the pen's) pattern before the eyedropper sets its colour.
    void (*releaseToolPattern)(bool brush);
};
// Null puts back the table that knows no object.
void QKDisplaySetObjectHost(const QKDisplayObjectHost *host);
const QKDisplayObjectHost &QKDisplayGetObjectHost();

// ---------------------------------------------------------------------------------------
// What the display's wait needs of the platform: the clock, the sleep, and the cross-thread
// notification queue (its wake-up event, lock and main thread). The Windows layer installs
// its table before the display is made; without one, a portable table stands in (the
// system services' clock, an in-process wake-up event, no notifications).
struct QKDisplayPlatform {
    double (*currentTime)();
    // Sleeps up to the time or until woken (a post, wakeWait, activity on a watched socket);
    // answers whether it was woken. Returns at once for 0.
    bool (*sleep)(double seconds);
    bool (*notifyInitialize)();
    void (*notifyFinalize)();
    // Runs the queued cross-thread requests (the unsafe ones too when asked); whether any ran.
    bool (*notifyDispatch)(bool run_unsafe);
    // Signals the wake-up event; any thread.
    void (*wake)();
    // Now in the base of the event times (QKeventtime): the milliseconds of the tick count
    // that window messages carry. Null: the clock above in milliseconds, wrapping at 32 bits.
    uint32_t (*eventTime)();
};
// Null puts the portable table back. Set it while no display exists.
void QKDisplaySetPlatform(const QKDisplayPlatform *platform);
const QKDisplayPlatform &QKDisplayGetPlatform();
// Now as an event time, for input the engine makes itself (a simulated click) so that it is
// timed against the events the platform delivers.
uint32_t QKDisplayCurrentEventTime();

// Pending-message limits.
constexpr uint32_t kQKPendingMessageLimit = 65536;
// How long another thread waits for the display's lock before its add fails.
constexpr uint32_t kQKDisplayLockTimeoutMs = 1000;

class QKDisplay {
public:
    QKDisplay();
    QKDisplay(const QKDisplay &) = delete;
    QKDisplay &operator=(const QKDisplay &) = delete;

    // Table order, slot numbers in the comments.
    virtual ~QKDisplay();                                                        // 0
    // "internal" or "system" (caseless) becomes the beep sound; anything else fails.
    virtual bool setBeepSound(QKStringRef name);                                 // 1
    // The beep sound, "system" when none was set (one reference).
    virtual bool getBeepSound(QKStringRef &r_sound);                             // 2
    virtual bool hasFeature(uint32_t feature);                                   // 3
    virtual void fixed04(void *argument);                                        // 4
    virtual bool open();                                                         // 5
    virtual bool close(bool force);                                              // 6
    // Borrowed names.
    virtual QKNameRef getDisplayName();                                          // 7
    virtual void resetCursors();                                                 // 8
    virtual void setCursor(QKWindowRef window, QKCursorRef cursor);              // 9
    virtual void grabPointer(QKWindowRef window);                                // 10
    virtual void ungrabPointer();                                                // 11
    virtual uint16_t getWidthMM();                                               // 12
    virtual uint16_t getHeightMM();                                              // 13
    virtual uint16_t getMaxPoints();                                             // 14
    virtual uint16_t getVisualClass();                                           // 15
    virtual uint16_t getDepth();                                                 // 16
    virtual uint32_t fixed17();                                                  // 17: 0
    virtual QKPoint logicalToScreenPoint(QKPoint point);                         // 18
    virtual QKPoint screenToLogicalPoint(QKPoint point);                         // 19
    virtual QKRectangle logicalToScreenRect(QKRectangle rect);                   // 20
    virtual QKRectangle screenToLogicalRect(QKRectangle rect);                   // 21
    virtual bool canCacheDisplays();                                             // 22
    virtual uint16_t getScreenWidth();                                           // 23
    virtual uint16_t getScreenHeight();                                          // 24
    // The monitors in a new array (QKMemoryNewArray; the caller owns it); false: none.
    virtual bool listDisplays(bool effective, QKDisplayInfo *&r_displays, uint32_t &r_count); // 25
    virtual bool getWindowGeometry(QKWindowRef window, QKRectangle &r_rect);     // 26
    virtual void constrainRectToScreen(QKRectangle &x_rect, bool has_title, uint32_t mode); // 27
    virtual void queryMouse(int16_t &r_x, int16_t &r_y);                         // 28
    virtual void setMouse(int16_t x, int16_t y);                                 // 29
    virtual QKStack *getStackAtPoint(int16_t x, int16_t y);                      // 30
    virtual bool fixed31();                                                      // 31: false
    virtual QKRectangle fixed32(const QKRectangle &rect);                        // 32: the rectangle
    virtual void openWindow(QKWindowRef window, bool no_activate);               // 33
    virtual void restackWindows(QKWindowRef window);                             // 34
    virtual void destroyWindow(QKWindowRef &x_window);                           // 35
    virtual void raiseWindow(QKWindowRef window);                                // 36
    virtual void iconifyWindow(QKWindowRef window);                              // 37
    virtual void uniconifyWindow(QKWindowRef window);                            // 38
    virtual void setWindowTitle(QKWindowRef window, QKStringRef title);          // 39
    virtual void fixed40(QKWindowRef window);                                    // 40
    virtual void sync(QKWindowRef window);                                       // 41
    // The message path passes the target stack's window.
    virtual void fixed42(QKWindowRef window);                                    // 42
    virtual void beep();                                                         // 43
    virtual void setInputFocus(QKWindowRef window);                              // 44
    virtual void fixed45(QKWindowRef window, bool flag);                         // 45
    virtual void copyArea(QKWindowRef source, QKWindowRef destination, int16_t source_x, int16_t source_y,
                          uint16_t width, uint16_t height, int16_t destination_x, int16_t destination_y,
                          uint32_t function);                                    // 46
    virtual QKColorTransformRef createColorTransform(const QKColorSpaceInfo &info); // 47
    virtual void freeColorTransform(QKColorTransformRef transform);              // 48
    virtual bool transformImageColors(QKColorTransformRef transform, QKImageBitmap *bitmap); // 49
    virtual QKCursorRef createImageCursor(QKImageBitmap *bitmap, int16_t hot_x, int16_t hot_y); // 50
    virtual void freeCursor(QKCursorRef cursor);                                 // 51
    virtual QKWindowRef windowFromId(uint32_t id);                               // 52
    virtual bool createStandardCursor(uint32_t kind, QKCursorRef &r_cursor);     // 53
    virtual void getBeepProperty(uint32_t property, int32_t &r_value);           // 54
    virtual void setBeepProperty(uint32_t property, int32_t value);              // 55
    virtual QKNameRef getVendorName();                                           // 56
    virtual uint16_t fixed57();                                                  // 57: 32
    virtual QKWindowRef getRootWindow();                                         // 58
    // A new bitmap of the area, or none.
    virtual QKImageBitmap *snapshot(const QKRectangle *area, QKWindowRef window, const QKPoint *size); // 59
    virtual void showBackdrop(uint32_t request);                                 // 60
    virtual void hideBackdrop(uint32_t request);                                 // 61
    virtual void configureBackdrop(const QKColor &color, void *pattern, QKImageBitmap *image); // 62
    virtual void fixed63(void *first, void *second);                             // 63
    virtual void fixed64();                                                      // 64
    virtual void hideTaskBar();                                                  // 65
    virtual void fixed66();                                                      // 66
    virtual void showTaskBar();                                                  // 67
    virtual uint32_t fixed68();                                                  // 68: 0
    virtual void processOneMessage();                                            // 69
    virtual bool checkAbortKey();                                                // 70
    virtual void fixed71(void *argument);                                        // 71
    virtual void fixed72(void *argument);                                        // 72
    virtual void fixed73();                                                      // 73
    virtual uint16_t queryModifiers();                                           // 74
    // Whether the button is down / was clicked; the flag tells whether the user aborted.
    virtual bool getMouseButtonState(uint16_t button, bool &r_aborted);          // 75
    virtual bool getMouseClick(uint16_t button, bool &r_aborted);                // 76
    // Schedules under a new id and answers it; 0 when the message could not be added (the
    // parameters are freed then).
    virtual uint32_t addMessage(QKObject *object, QKNameRef name, double time, QKParameter *parameters); // 77
    // Due now, with none, one or two string parameters (the second only after a first).
    virtual uint32_t postMessage(QKObject *object, QKNameRef name, QKStringRef first, QKStringRef second); // 78
    // Waits up to the duration; answers true when the wait ended because the quit flag is set.
    virtual bool wait(double duration, bool dispatch, bool any_event);           // 79
    // Any thread: wakes a wait that sleeps.
    virtual void wakeWait();                                                     // 80
    virtual void flushEvents(uint16_t kind);                                     // 81
    virtual void updateMenubar();                                                // 82
    virtual bool isTripleClick();                                                // 83
    virtual bool getKeysDown(QKStringRef &r_list);                               // 84
    virtual uint8_t getFontLanguage(QKStringRef font_name);                      // 85
    virtual void cancelComposition(QKWindowRef window);                          // 86
    virtual void fixed87(void *first, void *second);                             // 87
    virtual void fixed88();                                                      // 88
    virtual void activateTextInput(QKWindowRef window, bool on);                 // 89
    virtual void fixed90();                                                      // 90
    virtual void setIcon(uint32_t icon_id);                                      // 91
    virtual void setIconMenu(QKStringRef menu);                                  // 92
    virtual void setStatusIcon(uint32_t image_id, QKStringRef menu, QKStringRef tooltip); // 93
    virtual void setRaiseWindows(bool raise);                                    // 94
    // A new printer device (the caller deletes it), or none when memory runs out.
    virtual QKPrinter *createPrinter();                                          // 95
    virtual bool listPrinters(QKStringRef &r_text);                              // 96
    virtual uint32_t fixed97();                                                  // 97: 0
    virtual void fixed98(void *argument);                                        // 98
    virtual void fixed99(void *first, void *second, void *third, void *fourth);  // 99
    virtual void fixed100();                                                     // 100
    virtual bool ownsSelection();                                                // 101
    virtual bool setSelection(QKPasteboard *pasteboard);                         // 102
    virtual QKPasteboard *getSelection();                                        // 103
    virtual void flushClipboard();                                               // 104
    virtual bool ownsClipboard();                                                // 105
    virtual bool setClipboard(QKPasteboard *pasteboard);                         // 106
    virtual QKPasteboard *getClipboard();                                        // 107
    virtual uint32_t doDragDrop(QKWindowRef window, QKPasteboard *source, uint32_t allowed_actions,
                                QKObject *image, const QKPoint *image_offset);   // 108
    virtual QKScriptEnvironment *createScriptEnvironment(QKStringRef language);  // 109
    virtual void fixed110(void *a, void *b, void *c, void *d, void *e);          // 110
    virtual void fixed111(void *a, void *b, void *c, void *d, void *e, void *f); // 111
    virtual bool loadFontFile(QKStringRef path, bool globally, void *&r_handle); // 112
    virtual bool unloadFontFile(QKStringRef path, bool globally, void *handle);  // 113
    virtual void fixed114(void *first, void *second);                            // 114
    virtual void fixed115(void *first, void *second);                            // 115
    virtual void fixed116();                                                     // 116
    // Reads the hilite and background colours again as the display's open does (the
    // "Macintosh" look asks for it); a display without system colours keeps its own.
    virtual void reloadSystemColors() {}

    // -----------------------------------------------------------------------------------
    // Helpers.

    // Whether the script core's interrupt check, before every handler call and after every
    // loop round, is to call checkAbortKey: while an abort is pending or the byte the
    // display's check waits for is raised. The base check answers false and waits for a
    // byte never raised; the Windows display's check looks at the queue only when its alarm
    // has rung; a display whose check looks every time points at kQKAbortCheckAlways.
    bool abortCheckIsDue() const { return (QKabortpending | *m_abort_check_due) != 0; }
    void setAbortCheckDue(const volatile uint8_t *flag) { m_abort_check_due = flag; }
    static const volatile uint8_t kQKAbortCheckAlways;

    // Set while the type, click and drag commands feed synthetic input: a display that reads
    // the modifier keys answers the stored state then.
    void setSimulatingInput(bool on) { m_simulating_input = on; }
    bool isSimulatingInput() const { return m_simulating_input; }

    uint16_t getWidth() { return getScreenWidth(); }
    uint16_t getHeight() { return getScreenHeight(); }

    // The pointer and the last click, in stack coordinates with the stack they are over.
    void setMouseLoc(QKStack *stack, QKPoint point);
    void getMouseLoc(QKStack *&r_stack, QKPoint &r_point);
    void setClickLoc(QKStack *stack, QKPoint point);
    void getClickLoc(QKStack *&r_stack, QKPoint &r_point);

    // Run-loop actions: every turn of a wait calls each, newest first.
    bool addRunloopAction(void (*function)(void *), void *argument, QKRunloopAction *&r_action);
    // Nothing when the record is none or not registered.
    void removeRunloopAction(QKRunloopAction *action);
    void runRunloopActions();
    bool hasRunloopActions() const { return m_runloop_actions != nullptr; }

    // The debugger's callbacks (caller-owned records).
    void pushCallback(QKDisplayCallback *callback);
    void popCallback();
    void runCallbacks();

    // -----------------------------------------------------------------------------------
    // Colours (colors.cpp). Channels are 16-bit (an 8-bit value v is v * 257); pixel words
    // 0xAARRGGBB.

    // pixel := 0xFF000000 plus the high bytes of red, green and blue at bits 16, 8 and 0.
    static void pixelFromColor(QKColor &x_color);
    // The channels from the pixel's bytes, each byte * 257.
    static void colorFromPixel(QKColor &x_color);
    // Palette entry 0-255 as pixel (0x00RRGGBB) and channels; above 255 black.
    static void colorFromPaletteIndex(uint32_t index, QKColor &r_color);
    // Parses a colour text into the channels. r_name (may be null) is released and cleared
    // first; a text given by name or "#" is kept in it (retained). Numeric texts leave the
    // flags and keep no name. False, the colour unchanged, when the text is not a colour.
    static bool parseColor(QKStringRef text, QKColor &x_color, QKStringRef *r_name);
    static bool lookupColor(QKStringRef text, QKColor &x_color);
    // The "#" and name forms only.
    static bool parseColorName(QKStringRef text, QKColor &x_color);
    // The 552 names in table order, one per line.
    static bool listColorNames(QKStringRef &r_list);
    // The colour of the screen pixel at (x, y), in the window's coordinates when a stack has
    // the window of the id. With an out record it receives the colour (black when the
    // screen cannot be read); without one the colour becomes the brush colour while Control
    // is down, else the pen colour (both kept when the screen cannot be read).
    void pickColorAt(uint32_t window_id, int16_t x, int16_t y, QKColor *r_color);

    // -----------------------------------------------------------------------------------
    // Monitors (monitors.cpp). The list is cached: listDisplays is asked again only when
    // the other form is asked for or the platform does not let the cache be reused.

    // The monitors in list order (borrowed: valid until the list is next read) and their
    // count; 0 and none without monitors.
    uint32_t getDisplays(const QKDisplayInfo *&r_displays, bool effective);
    // Reads the list again; changed tells whether it differs from the cached one.
    void refreshDisplays(bool &r_changed);
    // The monitor that covers most of the rectangle, else the one whose work area's centre
    // is nearest to the rectangle's; ties go to the earlier monitor. None without monitors.
    const QKDisplayInfo *findDisplayForRect(const QKRectangle &rect);
    // The largest pixel scale of all monitors, 1 without monitors; always true.
    bool getMaxPixelScale(float &r_scale);

    // -----------------------------------------------------------------------------------
    // Moving objects (moving_objects.cpp). The object's centre follows a path of points at
    // a constant speed; the pending-message step advances every move.

    // Starts a move of the object along the points (copied), replacing a move it has. A
    // duration of 0 asks for "movespeed" pixels a second and receives the time it takes.
    // A path of fewer than two points, or of length 0, puts the object at its last point
    // and ends at once ("moveStopped" unless no_message). False when memory runs out (the
    // object does not move then).
    bool addMove(QKObject *object, const QKPoint *points, uint16_t count, double &x_duration, bool no_message);
    // Ends the object's move (nothing when it has none); with finish it is put at the end
    // of its path first. No "moveStopped".
    void stopMove(QKObject *object, bool finish);
    // Advances every move to now; unless moves are locked, lowers next to the next step's
    // time (now + "syncrate" / 1000).
    void stepMoves(double now, double &x_next);
    bool getLockMoves() const { return m_lock_moves; }
    // Locking notes the time; unlocking shifts every move by the time spent locked.
    void setLockMoves(bool lock);
    // The long ids of the moving objects, one per line, in list order.
    bool listMovingControls(QKStringRef &r_text);
    bool hasMoves() const { return m_moving_objects != nullptr; }

    const QKColor &getWhite() const { return m_white; }
    const QKColor &getBlack() const { return m_black; }
    const QKColor &getGray() const { return m_gray; }
    const QKColor &getLightGray() const { return m_light_gray; }
    // The lit edge of a raised border: the white.
    const QKColor &getTopColor() const { return m_white; }

    // -----------------------------------------------------------------------------------
    // Pending messages (pending_messages.cpp). Entries are sorted by due time; equal times
    // keep the order in which they were added.

    // Inserts under the given id; answers the id, or 0 when the array cannot grow (the
    // array is left as it was and the parameters are freed).
    uint32_t addMessageAt(QKObject *object, QKNameRef name, double time, uint32_t id, QKParameter *parameters);
    // The delayed send: false when 65,536 or more are pending (the caller reports 807) or
    // the add failed; else "the result" holds the new id.
    bool sendMessageLater(QKObject *object, QKNameRef name, double time, QKParameter *parameters);
    // Every entry of the object, or those whose name matches caselessly.
    void cancelMessages(QKObject *object, QKNameRef name);
    // Re-arms an engine-internal timer: cancels the object's entries of the name and adds one
    // (id 0) due after the milliseconds.
    void delayMessage(QKObject *object, QKNameRef name, uint32_t milliseconds);
    void cancelMessageById(uint32_t id);
    // One line "id,time,name,long id" per script message (id not 0), in array order.
    bool listPendingMessages(QKExecutionContext *context, QKStringRef &r_text);
    // Delivers at most one due entry and lowers next to the next wake-up time.
    bool handlePendingMessages(double &x_now, double &x_next, bool dispatch);
    void deliverSignals();

    uint32_t getMessageCount() const { return m_message_count; }
    // The due time of the first entry, or the given time when none is pending; safe while
    // other threads add.
    double getNextMessageTime(double otherwise);
    // Borrowed; valid until the array next changes.
    const QKPendingMessage *getMessage(uint32_t index) const { return &m_messages[index]; }

    // Lets other threads schedule through addMessage: from then on every operation on the
    // array takes the display's lock, and another thread's add waits for it at most
    // kQKDisplayLockTimeoutMs (failing when it times out). The engine thread's identity is
    // the calling thread's.
    void acceptCrossThreadMessages();

protected:
    // The display with windows reads the system's background colour at open.
    void setLightGray(const QKColor &color) { m_light_gray = color; }

    // The base add: a new id and an insert, under the lock when cross-thread adds are on.
    uint32_t addMessageLocked(QKObject *object, QKNameRef name, double time, QKParameter *parameters);

private:
    class ArrayLock;
    friend class ArrayLock;

    uint32_t insertMessage(QKObject *object, QKNameRef name, double time, uint32_t id, QKParameter *parameters);
    void removeMessage(uint32_t index);
    bool repositionMessage(uint32_t index, double time);

    // Pending messages.
    QKPendingMessage *m_messages = nullptr;
    uint32_t m_message_count = 0;
    uint32_t m_message_capacity = 0;
    uint32_t m_message_id = 0;
    // Held only once cross-thread adds are accepted.
    std::recursive_timed_mutex *m_message_lock = nullptr;

    // Moving objects: the head of the ring (none when empty), and the counter that marks
    // the nodes a step has visited.
    QKMovingObject *m_moving_objects = nullptr;
    bool m_lock_moves = false;
    double m_lock_time = 0.0;
    uint64_t m_move_pass = 0;

    QKMovingObject *findMove(QKObject *object) const;
    void unlinkMove(QKMovingObject *node);
    void freeMove(QKMovingObject *node);
    void moveObjectTo(QKObject *object, int16_t left, int16_t top);
    void moveEnded(QKObject *object, bool no_message);
    void freeMoves();

    // The monitor cache.
    QKDisplayInfo *m_displays = nullptr;
    uint32_t m_display_count = 0;
    bool m_displays_cached = false;
    bool m_displays_effective = false;
    void freeDisplays();

    // Pixel layout: shift and width of each channel.
    uint16_t m_red_shift = 16, m_green_shift = 8, m_blue_shift = 0;
    uint16_t m_red_bits = 8, m_green_bits = 8, m_blue_bits = 8;

    const char *m_beep_sound = nullptr;
    QKDisplayCallback *m_callbacks = nullptr;
    QKRunloopAction *m_runloop_actions = nullptr;
    const volatile uint8_t *m_abort_check_due = &s_abort_check_never;
    bool m_simulating_input = false;
    static const volatile uint8_t s_abort_check_never;

    QKColor m_white, m_black, m_gray, m_light_gray;
};

// The display of the process; none before open and after close.
extern QKDisplay *QKdisplay;
