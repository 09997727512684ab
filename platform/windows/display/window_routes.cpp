// The engine's own routes of window events (see window_routes.h for what is not built yet).
#include "platform/windows/display/window_routes.h"

#include "platform/windows/display/windows_display.h"

#include "controls/player.h"
#include "network/socket.h"

#include "objects/object_list.h"
#include "objects/theme.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "script/debugger_state.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"

namespace {

// The application-active flag while the open-stack list does not exist.
bool s_application_active = true;
// Kept apart from the list, so the count holds its value while QKstacks is null and does not
// restart with a new list. It is unsigned and wraps to 0 after its maximum, so two marks can be
// compared for being different but not for which is later.
uint32_t s_change_mark = 0;

QKWindowsRoutes s_engine_routes;
// Never null: it starts at the engine's own routes and the setter turns null back into them, which
// is why the getter dereferences it unchecked.
QKWindowsRoutes *s_routes = &s_engine_routes;

} // namespace

QKWindowsRoutes &QKWindowsGetRoutes() {
    return *s_routes;
}

// Only the pointer is stored, so the caller keeps ownership and the object has to outlive its use
// here. Passing null puts the engine's own routes back, which is the way to detach an object
// before destroying it.
void QKWindowsSetRoutes(QKWindowsRoutes *routes) {
    s_routes = routes != nullptr ? routes : &s_engine_routes;
}

// The stack whose window it is, as the dispatcher knows it (main stacks and their
// substacks, menus, transients).
QKStack *QKWindowsRoutes::findStackByWindow(HWND window) {
    // The window id used for the lookup is the HWND's own value as an integer; a null window skips
    // the lookup and counts as not found.
    QKStack *stack = window != nullptr ? QKStackFindByWindowId(uintptr_t(window)) : nullptr;
    // Without a dispatcher the stack found by id is the answer as it stands. The null test also
    // guards the getWindow call below.
    if (stack == nullptr || QKdispatcher == nullptr)
        return stack;
    // The second lookup goes by the stack's window reference, and its result is what callers get,
    // even where it differs from the stack found by id.
    return QKdispatcher->findStackByWindow(stack->getWindow());
}
QKObject *QKWindowsRoutes::firstMainStack() {
    return QKdispatcher != nullptr ? QKdispatcher->getStacks() : nullptr;
}
// The result is the dispatcher's own answer, and false when there is no dispatcher to ask.
bool QKWindowsRoutes::routeKeyDown(QKWindowRef window, QKStringRef text, uint32_t key) {
    return QKdispatcher != nullptr && QKdispatcher->routeKeyDown(window, text, key);
}
// Unlike the key-down route, true here says only that a dispatcher was there to take the key, not
// that anything handled it.
bool QKWindowsRoutes::routeKeyUp(QKWindowRef window, QKStringRef text, uint32_t key) {
    if (QKdispatcher == nullptr)
        return false;
    QKdispatcher->routeKeyUp(window, text, key);
    return true;
}
// With no dispatcher the event is dropped without a report, so a message may arrive while
// QKdispatcher is null. The other window event routes that return nothing, down to dragStart, keep
// the same rule.
void QKWindowsRoutes::mouseDownInWindow(QKWindowRef window, uint16_t button) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeMouseDownInWindow(window, button);
}
void QKWindowsRoutes::mouseUpInWindow(QKWindowRef window, uint16_t button) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeMouseUpInWindow(window, button);
}
void QKWindowsRoutes::doubleDownInWindow(QKWindowRef window, uint16_t button) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeDoubleDownInWindow(window, button);
}
void QKWindowsRoutes::doubleUpInWindow(QKWindowRef window, uint16_t button) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeDoubleUpInWindow(window, button);
}
void QKWindowsRoutes::routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeMouseMoveInWindow(window, x, y);
}
void QKWindowsRoutes::focusWindow(QKWindowRef window) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeFocusIn(window);
}
void QKWindowsRoutes::unfocusWindow(QKWindowRef window) {
    if (QKdispatcher != nullptr)
        QKdispatcher->routeFocusOut(window);
}
void QKWindowsRoutes::closeWindow(QKWindowRef window) {
    if (QKdispatcher != nullptr)
        QKdispatcher->closeWindowRequest(window);
}
void QKWindowsRoutes::windowMoved(QKWindowRef window) {
    if (QKdispatcher != nullptr)
        QKdispatcher->configureWindow(window);
}
void QKWindowsRoutes::dragStart(QKWindowRef window) {
    if (QKdispatcher != nullptr)
        QKdispatcher->beginDrag(window);
}
bool QKWindowsRoutes::isDragOver() { return QKdispatcher != nullptr && QKdispatcher->isDragging(); }
bool QKWindowsRoutes::hasMouseGrab() { return QKdispatcher != nullptr && QKdispatcher->getMouseGrabber() != nullptr; }

// From here on the routes take a stack and call it directly, without the dispatcher. Each accepts
// null and does nothing or returns an empty value, so the result of findStackByWindow can be
// passed on unchecked.
void QKWindowsRoutes::configureView(QKStack *stack, bool user) {
    if (stack != nullptr)
        stack->configureView(user);
}
bool QKWindowsRoutes::isIconic(QKStack *stack) { return stack != nullptr && stack->isIconic(); }
void QKWindowsRoutes::iconify(QKStack *stack) {
    if (stack != nullptr)
        stack->iconify();
}
void QKWindowsRoutes::uniconify(QKStack *stack) {
    if (stack != nullptr)
        stack->uniconify();
}
void QKWindowsRoutes::paintWindow(QKStack *stack) {
    if (stack != nullptr)
        stack->paintWindow();
}
// Works in both directions: the values already in info are handed to the stack as starting limits,
// then all four points are written back. A limit the stack leaves alone therefore returns
// unchanged.
void QKWindowsRoutes::getMinMaxInfo(QKStack *stack, MINMAXINFO *info) {
    if (stack == nullptr || info == nullptr)
        return;
    // These values are matched by position, x before y in each pair, so they depend on the order
    // in which QKStackMinMaxInfo declares its members. Reordering that struct means reordering
    // this list.
    QKStackMinMaxInfo limits = {info->ptMaxSize.x,      info->ptMaxSize.y,      info->ptMaxPosition.x,
                                info->ptMaxPosition.y,  info->ptMinTrackSize.x, info->ptMinTrackSize.y,
                                info->ptMaxTrackSize.x, info->ptMaxTrackSize.y};
    stack->getMinMaxInfo(limits);
    info->ptMaxSize = POINT{limits.max_size_x, limits.max_size_y};
    info->ptMaxPosition = POINT{limits.max_position_x, limits.max_position_y};
    info->ptMinTrackSize = POINT{limits.min_track_x, limits.min_track_y};
    info->ptMaxTrackSize = POINT{limits.max_track_x, limits.max_track_y};
}
void QKWindowsRoutes::dirtyAll(QKStack *stack) {
    if (stack != nullptr)
        stack->dirtyAll();
}
void QKWindowsRoutes::mouseLeave(QKStack *stack) {
    if (stack != nullptr)
        stack->mouseUnfocus();
}
void QKWindowsRoutes::mouseEnter(QKStack *stack) {
    if (stack != nullptr)
        stack->mouseEnter();
}
void QKWindowsRoutes::resetCursor(QKStack *stack) {
    if (stack != nullptr)
        stack->resetCursor(true);
}
void QKWindowsRoutes::stackMouseUp(QKStack *stack, uint16_t button) {
    if (stack != nullptr)
        stack->mouseUp(button);
}
void QKWindowsRoutes::stackKeyDown(QKStack *stack, QKStringRef text, uint32_t key) {
    if (stack != nullptr)
        stack->keyDown(text, key);
}
void QKWindowsRoutes::stackKeyUp(QKStack *stack, QKStringRef text, uint32_t key) {
    if (stack != nullptr)
        stack->keyUp(text, key);
}
uint32_t QKWindowsRoutes::getMode(QKStack *stack) { return stack != nullptr ? stack->getMode() : 0; }
// The decorations field counts only while its flag is set; otherwise the result is 0, whatever the
// field still holds.
uint32_t QKWindowsRoutes::getDecorations(QKStack *stack) {
    return stack != nullptr && stack->getFlag(kQKStackFlagDecorations) ? stack->decorations : 0;
}
QKRectangle QKWindowsRoutes::getViewRect(QKStack *stack) {
    QKRectangle rect = {0, 0, 0, 0};
    if (stack != nullptr)
        stack->getWindowRect(rect);
    return rect;
}
// Gives a handle only for a stack that is open, not iconic and has a window. An iconic stack
// yields null even if its window exists, so null does not mean that there is no window.
HWND QKWindowsRoutes::getWindow(QKStack *stack) {
    if (stack == nullptr || stack->getOpenCount() == 0 || stack->isIconic() || stack->getWindow() == nullptr)
        return nullptr;
    return stack->getWindow()->handle;
}
// The target is the control the current card reports for the mouse, or the card itself when there
// is none. It is null only without a stack or a current card.
QKObject *QKWindowsRoutes::getWheelTarget(QKStack *stack) {
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card == nullptr)
        return nullptr;
    QKControl *control = card->getMouseControl();
    // The cast gives both branches a common type, since the control and card pointers do not
    // convert to each other; the card then converts to its base.
    return control != nullptr ? static_cast<QKObject *>(control) : card;
}
void QKWindowsRoutes::objectKeyDown(QKObject *object, QKStringRef text, uint32_t key) {
    if (object != nullptr)
        object->keyDown(text, key);
}

QKStack *QKWindowsRoutes::firstOpenStack() { return QKstacks != nullptr ? QKstacks->getFront() : nullptr; }
QKStack *QKWindowsRoutes::nextOpenStack(QKStack *stack) { return QKstacks != nullptr ? QKstacks->getNext(stack) : nullptr; }
void QKWindowsRoutes::topStack(QKStack *stack) {
    if (QKstacks != nullptr)
        QKstacks->top(stack);
}
void QKWindowsRoutes::raisePalettes(QKStack *stack) {
    if (QKstacks != nullptr)
        QKstacks->raisePalettes(stack);
}
// The list's changed flag is taken here (nothing else reads it): each change seen moves the
// mark on.
uint32_t QKWindowsRoutes::getStackListChangeMark() {
    // Changes between two calls count as one. With the mark at 4 and the flag set, this call
    // clears the flag and returns 5; a second call with no new change returns 5 again.
    if (QKstacks != nullptr && QKstacks->isChanged()) {
        QKstacks->clearChanged();
        s_change_mark++;
    }
    return s_change_mark;
}
// Without the list (the engine not open) the routes keep the flag themselves.
bool QKWindowsRoutes::getApplicationActive() { return QKstacks != nullptr ? QKstacks->isActive() : s_application_active; }
void QKWindowsRoutes::setApplicationActive(bool active) {
    if (QKstacks != nullptr)
        QKstacks->setActive(active);
    // Stored even when the list has taken the value, so the last state set here is still known
    // once QKstacks is null.
    s_application_active = active;
}

QKObject *QKWindowsRoutes::getDefaultCard() {
    return QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
}
// Relies on getWindow for the null check, so the result is also null while the default stack is
// closed or iconic.
HWND QKWindowsRoutes::getDefaultStackWindow() { return getWindow(QKdefaultstack); }
bool QKWindowsRoutes::getDefaultStackCantAbort() {
    return QKdefaultstack != nullptr && QKdefaultstack->getFlag(kQKStackFlagCantAbort);
}
QKStack *QKWindowsRoutes::getTraceStack() { return QKtracestack; }
HWND QKWindowsRoutes::getDebuggerWindow() { return QKpausedwindow != nullptr ? QKpausedwindow->handle : nullptr; }

// The field routes: each reaches the focused field, the composition's owner.
#include "text/field/field.h"

// The focused field is looked up afresh in each of these routes and never kept. If focus moves
// during a composition, later calls reach the newly focused field, and with no focused field they
// do nothing.
bool QKWindowsRoutes::hasFocusedField() { return QKField::editFocusedField() != nullptr; }
void QKWindowsRoutes::fieldSetCompositionCursor(uint32_t offset) {
    if (QKField *field = QKField::editFocusedField())
        field->setCompositionCursor(int32_t(offset));
}
void QKWindowsRoutes::fieldStartComposition() {
    if (QKField *field = QKField::editFocusedField())
        field->startComposition();
}
// The composition ends with its text removed: the result string is typed after it.
void QKWindowsRoutes::fieldStopComposition() {
    if (QKField *field = QKField::editFocusedField())
        field->stopComposition(true, false);
}
void QKWindowsRoutes::fieldTypeText(QKStringRef text) {
    if (QKField *field = QKField::editFocusedField())
        field->typeText(text, 0);
}
QKRectangle QKWindowsRoutes::fieldGetCompositionRect() {
    QKRectangle rect = {0, 0, 0, 0};
    if (QKField *field = QKField::editFocusedField())
        field->getCompositionRect(rect, -1);
    return rect;
}
bool QKWindowsRoutes::playerNotify(uint32_t device) { return QKPlayerNotifyDevice(device); }
void QKWindowsRoutes::socketNotify(uintptr_t socket, uint16_t event, uint16_t error) {
    // A wake-up shares the message; it names no socket.
    if (socket != 0)
        QKSocketsNotify(QKSocketHandle(socket), event, error);
}
// With no theme the kind is reported as 0.
uint32_t QKWindowsRoutes::getThemeKind() {
    QKTheme *theme = QKThemeGet();
    return theme != nullptr ? uint32_t(theme->getKind()) : 0;
}
// The system's theme changed: the engine's theme lets its handles go and opens them anew
// (its rendered elements go with them).
void QKWindowsRoutes::reloadTheme() {
    if (QKTheme *theme = QKThemeGet()) {
        // Unloading has to come first: the other way round, the handles just opened would be the
        // ones released. Nothing is repainted here; redrawAllStacks is a separate call.
        theme->unload();
        theme->load();
    }
}
void QKWindowsRoutes::redrawAllStacks() {
    // With no list, or an empty one, the first stack is null and the loop body never runs. The
    // next stack is looked up from the current one after dirtyAll returns, so that call must leave
    // the stack in the list.
    for (QKStack *stack = firstOpenStack(); stack != nullptr; stack = nextOpenStack(stack))
        stack->dirtyAll();
}
