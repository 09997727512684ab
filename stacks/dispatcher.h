// The dispatcher: the root of the object tree. Every main stack has it as its parent, so
// it ends every message path and gives the defaults that inherited properties fall back to.
// It owns the main stacks (the open stack files), knows the menu and transient stacks, the
// control that grabs the mouse, the loaded externals and the library mapping, and is where
// the platform delivers window events, drags and drops. Reading, finding and saving stack
// files are its too.
//
// Where the methods live: construction, the message path's end, the root defaults, the main
// stacks and the stacks in use, lookups, the mouse grab, fonts and cursors, externals, the
// library mapping and the start-up folders in dispatcher.cpp; window events, drag and drop
// and paste in dispatcher_events.cpp; reading, finding and saving stack files in
// dispatcher_files.cpp.
#pragma once

struct QKPlatformFontInfo;
struct QKPlatformFontProvider;

#include <cstdint>

#include "foundation/foundation.h"
#include "runtime/display.h"
#include "objects/object.h"

class QKField;
class QKStack;
class QKFileHandle;
class QKPasteboard;
struct QKPropertyTable;

// The dispatcher's externals: a handler table reached through the externals host.
class QKExternalHandlerList;

// A list of stacks the dispatcher knows but does not own (menus, transients, libraries).
struct QKDispatcherStackArray {
    QKStack **stacks = nullptr;
    uint32_t count = 0;

    bool add(QKStack *stack);
    bool remove(QKStack *stack);
    bool contains(const QKStack *stack) const;
    void clear();
};

// The engine's drag and drop: what the scripts and the platform drag put here. The data
// itself is the drag data (QKdragdata): what the engine offers as a source, and the drop
// pasteboard while a drag is over one of its windows.
struct QKDragState {
    uint32_t allowed_actions; // 2 copy by default
    uint32_t accepted_action; // 1 move, 2 copy, 0 none
    uint32_t image_id;
    QKPoint image_offset;
    QKObject *source;      // the object the drag started from
    QKObject *target;      // the object under the drop
    QKObject *drop_field;
    int32_t drop_index;    // the drop position in the drop field
    QKStack *target_stack; // the stack the drag is over
    uint16_t modifiers;    // at the last drag move
};
extern QKDragState QKdrag;

// Drag actions: the accepted one is one of them (0 none), the allowed ones a set of bits.
constexpr uint32_t kQKDragActionMove = 1;
constexpr uint32_t kQKDragActionCopy = 2;
constexpr uint32_t kQKDragActionLink = 4;

// The drag data of a drag about to start: the value replaces what the engine offered.
bool QKDragDataStore(uint32_t type, QKValueRef value);
// A new reference to the drag data as the type (converted as fetches are); none when it
// holds nothing of it.
QKValueRef QKDragDataFetch(uint32_t type);

// Property ids of the root defaults.
constexpr uint32_t kQKPropertyForeColor = 237;
constexpr uint32_t kQKPropertyBackColor = 238;
constexpr uint32_t kQKPropertyHiliteColor = 239;
constexpr uint32_t kQKPropertyBorderColor = 240;
constexpr uint32_t kQKPropertyTopColor = 241;
constexpr uint32_t kQKPropertyBottomColor = 242;
constexpr uint32_t kQKPropertyShadowColor = 243;
constexpr uint32_t kQKPropertyFocusColor = 244;
constexpr uint32_t kQKPropertyForePattern = 246;
constexpr uint32_t kQKPropertyFocusPattern = 253;

constexpr uint32_t kQKDispatcherPropertyCount = 29;
extern const QKPropertyTable kQKDispatcherPropertyTable;

class QKDispatcher : public QKObject {
public:
    QKDispatcher();
    ~QKDispatcher() override;

    const QKPropertyTable *getPropertyTable() const override;
    // The end of every message path: the depth check, the stacks in use (the last added
    // first), the back scripts, the externals, the message watcher.
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override;
    // True with the flag, without a user interface, or with object flag 0x4000.
    virtual bool runsWithoutWindows(bool flag);

    // The defaults at the root: "Helvetica", 14, plain, height 18, left, no patterns.
    static QKNameRef getDefaultTextFont();
    static uint16_t getDefaultTextSize() { return 14; }
    static uint16_t getDefaultTextStyle() { return 0x55; }
    static uint16_t getDefaultTextHeight() { return 18; }
    static uint16_t getDefaultTextAlign() { return 0; }
    static uint32_t getDefaultPattern() { return 0; }
    // "black" or "white" for the colour properties, empty for any other id (borrowed).
    static QKStringRef getDefaultColor(uint32_t property_id);

    // The main stacks, in order; the dispatcher owns them.
    void appendStack(QKStack *stack);
    void removeStack(QKStack *stack);
    // Unlinks (with the flag), moves the home and default roles on, then deletes the stack
    // with messages locked.
    void destroyStack(QKStack *stack, bool unlink);
    QKStack *getStacks() const { return m_main_stacks; }
    bool isMainStack(const QKStack *stack) const;
    // False as soon as one stack's visit answers false.
    bool forEachStack(bool (*visit)(QKStack *stack, void *argument), void *argument);
    // Each main stack's short name, one per line.
    bool getMainStackNames(QKStringRef &r_names);

    bool appendMenuStack(QKStack *stack) { return m_menu_stacks.add(stack); }
    void removeMenuStack(QKStack *stack) { m_menu_stacks.remove(stack); }
    bool appendTransientStack(QKStack *stack) { return m_transient_stacks.add(stack); }
    void removeTransientStack(QKStack *stack) { m_transient_stacks.remove(stack); }
    bool isTransientStack(const QKStack *stack) const { return m_transient_stacks.contains(stack); }
    // The stacks in use as libraries, asked from the last added to the first.
    bool addStackInUse(QKStack *stack);
    void removeStackInUse(QKStack *stack);
    const QKDispatcherStackArray &getStacksInUse() const { return m_stacks_in_use; }

    // Lookups.
    QKStack *findStackByWindow(QKWindowRef window);
    QKObject *findObjectInStacks(uint32_t type, uint32_t id);
    QKStack *findStackByAltId(uint16_t alt_id);
    QKObject *findControlByName(uint32_t type, QKNameRef name);

    // The mouse grab: all mouse and key input goes to the grabber while it is set.
    QKObject *getMouseGrabber() const { return m_mouse_grabber; }
    void setMouseGrabber(QKObject *control);
    void clearMouseGrabber() { m_mouse_grabber = nullptr; }
    void closeGrabberMenu();

    // Platform fonts: the record of the list's font for the face, size (0: any cached size
    // of the face), style word and printer flag, realised on first use through the platform's
    // provider (stacks/platform_fonts.h); null without a provider. Records stay valid until
    // flushFonts, which deletes the whole list.
    QKPlatformFontInfo *loadFont(QKNameRef name, uint16_t size, uint16_t style, bool printer);
    void flushFonts();
    // Before the display makes its standard cursors again: cursors that are one of them go.
    void forgetStandardCursors();

    // The dispatcher's own text font (from the system at open).
    void setTextFont(const char *name, uint16_t size, uint16_t style);
    QKNameRef getTextFont() const { return m_font_name; }
    uint16_t getTextSize() const { return m_font_size; }
    uint16_t getTextStyle() const { return m_font_style; }

    // Externals and the library mapping ("name:path", names caseless).
    void loadExternal(QKStringRef name);
    QKExternalHandlerList *getExternals() const { return m_externals; }
    bool addLibraryMapping(QKStringRef mapping);
    // True with the mapped path when the name has a non-empty one (borrowed).
    bool lookupLibraryMapping(QKStringRef name, QKStringRef &r_path);

    // The start-up folders: the current folder at start-up (none when empty) and the
    // program's folder, NUL-terminated native texts (copied).
    void setStartFolder(const char *folder);
    void setEngineFolder(const char *folder);
    const char *getStartFolder() const { return m_start_folder; }
    const char *getEngineFolder() const { return m_engine_folder; }

    // Window events (dispatcher_events.cpp), by the display's window records.
    bool routeKeyDown(QKWindowRef window, QKStringRef key, uint32_t keysym);
    void routeKeyUp(QKWindowRef window, QKStringRef key, uint32_t keysym);
    void routeMouseMove(QKStack *stack, int16_t x, int16_t y);
    void routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y);
    void routeMouseDown(QKStack *stack, uint16_t button);
    void routeMouseDownInWindow(QKWindowRef window, uint16_t button);
    void routeMouseUp(QKStack *stack, uint16_t button);
    void routeMouseUpInWindow(QKWindowRef window, uint16_t button);
    void routeDoubleDownInWindow(QKWindowRef window, uint16_t button);
    void routeDoubleUpInWindow(QKWindowRef window, uint16_t button);
    void routeFocusIn(QKWindowRef window);
    void routeFocusOut(QKWindowRef window);
    // Sends "closeStackRequest"; closes the stack when nobody handled it.
    void closeWindowRequest(QKWindowRef window);
    void configureWindow(QKWindowRef window);

    // Drag and drop; the answers are the accepted action.
    uint32_t beginDrag(QKWindowRef window);
    void dragEnter(QKWindowRef window, QKPasteboard *data);
    uint32_t dragMove(QKWindowRef window, int16_t x, int16_t y);
    void dragLeave(QKWindowRef window);
    uint32_t drop(QKWindowRef window);
    void performDrop(bool end_only);
    bool isDragging() const { return m_dragging != 0; }
    bool isLocalDragActive() const { return m_local_drag_active != 0; }
    // Pastes the clipboard; false when nothing was pasted. The object operation of the same
    // name stays visible beside it.
    using QKObject::paste;
    bool paste(QKObject *&r_pasted, bool force);

    // Stack files (dispatcher_files.cpp). Each answers 0, or 2 with the reason in
    // "QKresult".
    uint32_t checkStackFileHeader(QKFileHandle *stream, uint32_t &r_version);
    uint32_t readStackFromStream(QKFileHandle *stream, QKStack *&r_stack);
    // 0 with no stack when a "reloadStack" handler closed the stack of that name.
    uint32_t readFile(QKStringRef path, QKStringRef name, QKFileHandle *stream, QKStack *&r_stack);
    uint32_t loadFile(QKStringRef path, QKStringRef name, QKFileHandle *stream, QKStack *&r_stack);
    // Converts a stack file of the older card-stack format and registers the new stack.
    uint32_t importOlderStack(QKStringRef path, QKFileHandle *stream, QKStack *&r_stack);
    uint32_t openStackFile(QKStringRef name, QKStack *&r_stack);
    QKStack *findStackByName(QKStringRef name);
    uint32_t saveStack(QKStack *stack, QKStringRef path);
    uint32_t saveStackFile(QKStack *stack, QKStringRef path);
    uint32_t saveScriptOnlyStack(QKStack *stack, QKStringRef path);

private:
    QKStack *findMainStackByName(QKNameRef name);
    QKObject *findUrlImage(QKNameRef name);
    QKStack *findWindowStack(QKWindowRef window);
    uint32_t readBinaryStack(QKFileHandle *stream, uint32_t version, QKObject *parent, QKStringRef path,
                             QKStack *&r_stack);
    uint32_t readTextStack(QKStringRef path, QKFileHandle *stream, QKStack *&r_stack);
    uint32_t registerStack(QKStack *stack, QKStringRef path, QKStack *&r_stack);
    // The drop of text back into the field it was dragged out of (dispatcher_events.cpp).
    void dropIntoSource(QKField *field, int32_t drop_at);

    QKStack *m_main_stacks = nullptr;
    void *m_font_list = nullptr;
    const QKPlatformFontProvider *m_font_provider = nullptr; // the provider that began the list
    QKObject *m_mouse_grabber = nullptr;
    QKDispatcherStackArray m_menu_stacks;
    char *m_start_folder = nullptr;
    char *m_engine_folder = nullptr;
    uint8_t m_local_drag_active = 0;
    uint8_t m_dragging = 0;
    uint8_t m_drag_ended = 0;
    QKExternalHandlerList *m_externals = nullptr;
    QKDispatcherStackArray m_transient_stacks;
    QKArrayRef m_library_mapping = nullptr;
    QKDispatcherStackArray m_stacks_in_use;
    QKObject *m_url_images = nullptr; // the images read from the URLs of their names
    QKNameRef m_font_name = nullptr;
    uint16_t m_font_size = 0;
    uint16_t m_font_style = 0;
};

// The dispatcher's text font by the Windows version word: "Segoe UI" 12 from Vista (0x600)
// on, "Tahoma" 11 before; style 0x55 (weight index 5, width index 5) either way.
void QKDispatcherSetDefaultFont(QKDispatcher *dispatcher, uint16_t version_word);
