// What the window procedure asks of the engine: the dispatcher's routing of window events
// and the stack, card, control, field and player operations that it calls directly. The
// window procedure reaches the engine only through this object; the engine's own routes are
// the default, and tests put a recording double in their place.
//
// A second instance's command line goes to the dispatcher's first main stack.
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/foundation.h"
#include "util/geometry.h"

class QKObject;
class QKStack;
struct QKWindowRecord;
typedef QKWindowRecord *QKWindowRef;

class QKWindowsRoutes {
public:
    virtual ~QKWindowsRoutes() = default;

    // The dispatcher.

    // The stack that owns the native window (main stacks, then menus, then transients).
    virtual QKStack *findStackByWindow(HWND window);
    // The first main stack, which hears "relaunch".
    virtual QKObject *firstMainStack();
    // The control holding the mouse grab gets these, else the window's stack.
    virtual bool routeKeyDown(QKWindowRef window, QKStringRef text, uint32_t key);
    virtual bool routeKeyUp(QKWindowRef window, QKStringRef text, uint32_t key);
    virtual void mouseDownInWindow(QKWindowRef window, uint16_t button);
    virtual void mouseUpInWindow(QKWindowRef window, uint16_t button);
    virtual void doubleDownInWindow(QKWindowRef window, uint16_t button);
    virtual void doubleUpInWindow(QKWindowRef window, uint16_t button);
    virtual void routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y);
    virtual void focusWindow(QKWindowRef window);
    virtual void unfocusWindow(QKWindowRef window);
    // "closeStackRequest" to the stack's card, then close unless handled.
    virtual void closeWindow(QKWindowRef window);
    virtual void windowMoved(QKWindowRef window);
    virtual void dragStart(QKWindowRef window);
    // Whether a control holds the mouse grab.
    virtual bool hasMouseGrab();
    // Whether a drag is over one of the engine's windows (its positions come from the drop
    // target then, not from the window's own mouse moves).
    virtual bool isDragOver();

    // Stacks.

    virtual void configureView(QKStack *stack, bool user);
    virtual bool isIconic(QKStack *stack);
    virtual void iconify(QKStack *stack);
    virtual void uniconify(QKStack *stack);
    virtual void paintWindow(QKStack *stack);
    virtual void getMinMaxInfo(QKStack *stack, MINMAXINFO *info);
    virtual void dirtyAll(QKStack *stack);
    // The mouse-leave operation, and the stack's mouse enter ("mouseEnter" to its card).
    virtual void mouseLeave(QKStack *stack);
    virtual void mouseEnter(QKStack *stack);
    // Recomputes and sets the stack's cursor.
    virtual void resetCursor(QKStack *stack);
    // The object operations of the stack itself (the capture-lost clean-up).
    virtual void stackMouseUp(QKStack *stack, uint16_t button);
    virtual void stackKeyDown(QKStack *stack, QKStringRef text, uint32_t key);
    virtual void stackKeyUp(QKStack *stack, QKStringRef text, uint32_t key);
    // 0-14; 4 is a palette.
    virtual uint32_t getMode(QKStack *stack);
    virtual uint32_t getDecorations(QKStack *stack);
    virtual QKRectangle getViewRect(QKStack *stack);
    // The stack's window when it is open and not iconic, else none.
    virtual HWND getWindow(QKStack *stack);
    // The control under the mouse on the stack's current card, else that card.
    virtual QKObject *getWheelTarget(QKStack *stack);
    // Object operation keyDown (the wheel codes).
    virtual void objectKeyDown(QKObject *object, QKStringRef text, uint32_t key);

    // The open-stack list, front to back.
    virtual QKStack *firstOpenStack();
    virtual QKStack *nextOpenStack(QKStack *stack);
    // Moves the stack to the front (behind the palettes and modal stacks that stay above).
    virtual void topStack(QKStack *stack);
    virtual void raisePalettes(QKStack *stack);
    // Changes whenever the list changes.
    virtual uint32_t getStackListChangeMark();
    virtual bool getApplicationActive();
    virtual void setApplicationActive(bool active);

    // The engine's stacks and roles.

    virtual QKObject *getDefaultCard();
    // The default stack's window, or none.
    virtual HWND getDefaultStackWindow();
    // The default stack's "cantAbort".
    virtual bool getDefaultStackCantAbort();
    virtual QKStack *getTraceStack();
    // The window of the debugger's stop, while it waits in a handler; else none.
    virtual HWND getDebuggerWindow();

    // Fields, players, sockets, the theme.

    // Whether a field has the keyboard focus (the input-method composition goes to it).
    virtual bool hasFocusedField();
    virtual void fieldSetCompositionCursor(uint32_t offset);
    virtual void fieldStartComposition();
    virtual void fieldStopComposition();
    virtual void fieldTypeText(QKStringRef text);
    virtual QKRectangle fieldGetCompositionRect();
    // A media-control notification for the player with that device; whether one was found.
    virtual bool playerNotify(uint32_t device);
    // A socket notification (the socket layer's hidden window).
    virtual void socketNotify(uintptr_t socket, uint16_t event, uint16_t error);
    // The engine's theme's kind (6 the Windows visual-styles theme; 0 none).
    virtual uint32_t getThemeKind();
    // Unloads and loads the engine's theme again (the system's theme changed).
    virtual void reloadTheme();
    // Every open stack redraws whole.
    virtual void redrawAllStacks();
};

// The routes in use (never none); null puts the engine's own back.
QKWindowsRoutes &QKWindowsGetRoutes();
void QKWindowsSetRoutes(QKWindowsRoutes *routes);
