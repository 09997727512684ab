// The engine's own routes of window events (see window_routes.h for what is not built yet).
#include "platform/windows/display/window_routes.h"

#include "objects/object_list.h"
#include "stacks/dispatcher.h"
#include "runtime/globals.h"
#include "stacks/stack.h"

namespace {

// The application-active flag while the open-stack list does not exist.
bool s_application_active = true;

QKWindowsRoutes s_engine_routes;
QKWindowsRoutes *s_routes = &s_engine_routes;

} // namespace

QKWindowsRoutes &QKWindowsGetRoutes() {
    return *s_routes;
}

void QKWindowsSetRoutes(QKWindowsRoutes *routes) {
    s_routes = routes != nullptr ? routes : &s_engine_routes;
}

QKStack *QKWindowsRoutes::findStackByWindow(HWND window) { return nullptr; }
QKObject *QKWindowsRoutes::firstMainStack() {
    return QKdispatcher != nullptr ? QKdispatcher->getStacks() : nullptr;
}
bool QKWindowsRoutes::routeKeyDown(QKWindowRef window, QKStringRef text, uint32_t key) { return false; }
bool QKWindowsRoutes::routeKeyUp(QKWindowRef window, QKStringRef text, uint32_t key) { return false; }
void QKWindowsRoutes::mouseDownInWindow(QKWindowRef window, uint16_t button) {}
void QKWindowsRoutes::mouseUpInWindow(QKWindowRef window, uint16_t button) {}
void QKWindowsRoutes::doubleDownInWindow(QKWindowRef window, uint16_t button) {}
void QKWindowsRoutes::doubleUpInWindow(QKWindowRef window, uint16_t button) {}
void QKWindowsRoutes::routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y) {}
void QKWindowsRoutes::focusWindow(QKWindowRef window) {}
void QKWindowsRoutes::unfocusWindow(QKWindowRef window) {}
void QKWindowsRoutes::closeWindow(QKWindowRef window) {}
void QKWindowsRoutes::windowMoved(QKWindowRef window) {}
void QKWindowsRoutes::dragStart(QKWindowRef window) {}
bool QKWindowsRoutes::hasMouseGrab() { return false; }

void QKWindowsRoutes::configureView(QKStack *stack, bool user) {}
bool QKWindowsRoutes::isIconic(QKStack *stack) { return false; }
void QKWindowsRoutes::iconify(QKStack *stack) {}
void QKWindowsRoutes::uniconify(QKStack *stack) {}
void QKWindowsRoutes::paintWindow(QKStack *stack) {}
void QKWindowsRoutes::getMinMaxInfo(QKStack *stack, MINMAXINFO *info) {}
void QKWindowsRoutes::dirtyAll(QKStack *stack) {}
void QKWindowsRoutes::mouseLeave(QKStack *stack) {}
void QKWindowsRoutes::mouseEnter(QKStack *stack) {}
void QKWindowsRoutes::resetCursor(QKStack *stack) {}
void QKWindowsRoutes::stackMouseUp(QKStack *stack, uint16_t button) {}
void QKWindowsRoutes::stackKeyDown(QKStack *stack, QKStringRef text, uint32_t key) {}
void QKWindowsRoutes::stackKeyUp(QKStack *stack, QKStringRef text, uint32_t key) {}
uint32_t QKWindowsRoutes::getMode(QKStack *stack) { return 0; }
uint32_t QKWindowsRoutes::getDecorations(QKStack *stack) { return 0; }
QKRectangle QKWindowsRoutes::getViewRect(QKStack *stack) { return QKRectangle{0, 0, 0, 0}; }
HWND QKWindowsRoutes::getWindow(QKStack *stack) { return nullptr; }
QKObject *QKWindowsRoutes::getWheelTarget(QKStack *stack) { return nullptr; }
void QKWindowsRoutes::objectKeyDown(QKObject *object, QKStringRef text, uint32_t key) {}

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
// Minimal form (windowmodes): the window order's change mark comes with the stack windows.
uint32_t QKWindowsRoutes::getStackListChangeMark() { return 0; }
// Without the list (the engine not open) the routes keep the flag themselves.
bool QKWindowsRoutes::getApplicationActive() { return QKstacks != nullptr ? QKstacks->isActive() : s_application_active; }
void QKWindowsRoutes::setApplicationActive(bool active) {
    if (QKstacks != nullptr)
        QKstacks->setActive(active);
    s_application_active = active;
}

QKObject *QKWindowsRoutes::getDefaultCard() { return nullptr; }
HWND QKWindowsRoutes::getDefaultStackWindow() { return nullptr; }
bool QKWindowsRoutes::getDefaultStackCantAbort() { return false; }
QKStack *QKWindowsRoutes::getTraceStack() { return nullptr; }
HWND QKWindowsRoutes::getDebuggerWindow() { return nullptr; }

bool QKWindowsRoutes::hasFocusedField() { return false; }
void QKWindowsRoutes::fieldSetCompositionCursor(uint32_t offset) {}
void QKWindowsRoutes::fieldStartComposition() {}
void QKWindowsRoutes::fieldStopComposition() {}
void QKWindowsRoutes::fieldTypeText(QKStringRef text) {}
QKRectangle QKWindowsRoutes::fieldGetCompositionRect() { return QKRectangle{0, 0, 0, 0}; }
bool QKWindowsRoutes::playerNotify(uint32_t device) { return false; }
void QKWindowsRoutes::socketNotify(uintptr_t socket, uint16_t event, uint16_t error) {}
uint32_t QKWindowsRoutes::getThemeKind() { return 0; }
void QKWindowsRoutes::reloadTheme() {}
void QKWindowsRoutes::redrawAllStacks() {}
