// The display base: construction and destruction, the base answers of the operations, the
// mouse and click helpers, run-loop actions, the debugger's callbacks, and the portable
// platform table. Pending messages and the wait are in pending_messages.cpp.
#include "runtime/display.h"

#include "platform/services/script_environment.h"
#include "platform/services/socket_provider.h"
#include "platform/services/system_services.h"

#include "runtime/globals.h"
#include "runtime/null_printer.h"
#include "util/cstring.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <new>

QKColor QKpencolor, QKbrushcolor, QKimagefillcolor, QKhilitecolor, QKaccentcolor, QKselectionhandlecolor;
QKPoint QKmouseloc;
QKStack *QKclickstack;
QKPoint QKclickloc;

// ---------------------------------------------------------------------------------------
// The portable platform table: the services' clock (the C++ clock before they exist), and a
// wake-up event of our own, so that a wait without a user interface sleeps and a post or
// wakeWait from any thread ends the sleep at once.

namespace {

struct WakeEvent {
    std::mutex mutex;
    std::condition_variable signal;
    bool set = false; // auto-reset: one sleep consumes it
};

WakeEvent &PortableEvent() {
    static WakeEvent event;
    return event;
}

double PortableCurrentTime() {
    if (QKSystemServices *services = QKSystemGetServices())
        return services->getCurrentTime();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool PortableSleep(double seconds) {
    WakeEvent &e = PortableEvent();
    // With sockets open the sockets' poll sleeps. A provider that can be woken ends it on a
    // wake-up as the event would; for one that cannot, the poll sleeps in short steps.
    const QKSocketProvider *provider = QKSocketProviderGet();
    if (QKsocketcount > 0 && provider != nullptr) {
        constexpr double kStep = 0.01;
        double deadline = PortableCurrentTime() + seconds;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(e.mutex);
                if (e.set) {
                    e.set = false;
                    return true;
                }
            }
            double left = deadline - PortableCurrentTime();
            if (left < 0.0)
                left = 0.0;
            if (QKSocketPollRun(provider->wake != nullptr || left < kStep ? left : kStep, -1))
                return true;
            if (!(PortableCurrentTime() < deadline))
                return false;
        }
    }
    std::unique_lock<std::mutex> hold(e.mutex);
    if (seconds > 0.0 && !e.set)
        e.signal.wait_for(hold, std::chrono::duration<double>(seconds), [&e] { return e.set; });
    bool woken = e.set;
    e.set = false;
    return woken;
}

void PortableWake() {
    WakeEvent &e = PortableEvent();
    {
        std::lock_guard<std::mutex> hold(e.mutex);
        e.set = true;
    }
    e.signal.notify_all();
    if (const QKSocketProvider *provider = QKSocketProviderGet())
        if (provider->wake != nullptr)
            provider->wake();
}

bool PortableNotifyInitialize() {
    return true;
}
void PortableNotifyFinalize() {}
bool PortableNotifyDispatch(bool run_unsafe) {
    return false;
}

const QKDisplayPlatform kPortablePlatform = {
    .currentTime = PortableCurrentTime,
    .sleep = PortableSleep,
    .notifyInitialize = PortableNotifyInitialize,
    .notifyFinalize = PortableNotifyFinalize,
    .notifyDispatch = PortableNotifyDispatch,
    .wake = PortableWake,
    .eventTime = nullptr,
};

const QKDisplayPlatform *s_platform = &kPortablePlatform;

// A colour from 8-bit channels with the given pixel word.
QKColor MakeColor(uint32_t pixel, uint8_t red, uint8_t green, uint8_t blue) {
    return QKColor{pixel, uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257), 0};
}

// A placeholder record that the base answers and nobody dereferences.
template <typename T> T *Placeholder() {
    return reinterpret_cast<T *>(uintptr_t(1));
}

} // namespace

void QKDisplaySetPlatform(const QKDisplayPlatform *platform) {
    s_platform = platform != nullptr ? platform : &kPortablePlatform;
}

const QKDisplayPlatform &QKDisplayGetPlatform() {
    return *s_platform;
}

uint32_t QKDisplayCurrentEventTime() {
    if (s_platform->eventTime != nullptr)
        return s_platform->eventTime();
    double ms = std::floor(s_platform->currentTime() * 1000.0);
    return ms > 0.0 ? uint32_t(uint64_t(std::fmod(ms, 4294967296.0))) : 0u;
}

// ---------------------------------------------------------------------------------------
// Construction and destruction.

const volatile uint8_t QKDisplay::kQKAbortCheckAlways = 1;
const volatile uint8_t QKDisplay::s_abort_check_never = 0;

QKDisplay::QKDisplay() {
    s_platform->notifyInitialize();
    m_white = MakeColor(0x00FFFFFF, 0xFF, 0xFF, 0xFF);
    m_black = MakeColor(0, 0, 0, 0);
    m_gray = MakeColor(0xFF808080, 0x80, 0x80, 0x80);
    m_light_gray = MakeColor(0xFFC0C0C0, 0xC0, 0xC0, 0xC0);

    QKpencolor = QKselectionhandlecolor = MakeColor(0xFF000000, 0, 0, 0);
    QKbrushcolor = MakeColor(0xFFFFFFFF, 0xFF, 0xFF, 0xFF);
    QKimagefillcolor = MakeColor(0x00FFFFFF, 0xFF, 0xFF, 0xFF);
    QKhilitecolor = QKaccentcolor = MakeColor(0xFF000080, 0, 0, 0x80);
}

QKDisplay::~QKDisplay() {
    for (uint32_t i = 0; i < m_message_count; i++) {
        QKPendingMessagesGetHost().free_parameters(m_messages[i].parameters);
        QKValueRelease(m_messages[i].name);
    }
    QKMemoryDeallocate(m_messages);
    m_messages = nullptr;
    m_message_count = m_message_capacity = 0;
    while (m_runloop_actions != nullptr) {
        QKRunloopAction *next = m_runloop_actions->next;
        QKMemoryDelete(m_runloop_actions);
        m_runloop_actions = next;
    }
    delete m_message_lock;
    freeMoves();
    freeDisplays();
    s_platform->notifyFinalize();
}

// ---------------------------------------------------------------------------------------
// Base answers: what the engine sees without a user interface.

bool QKDisplay::setBeepSound(QKStringRef name) {
    if (QKStringIsEqualToCString(name, "internal", kQKStringOptionCaseless))
        m_beep_sound = "internal";
    else if (QKStringIsEqualToCString(name, "system", kQKStringOptionCaseless))
        m_beep_sound = "system";
    else
        return false;
    return true;
}

bool QKDisplay::getBeepSound(QKStringRef &r_sound) {
    return QKStringCreateWithCString(m_beep_sound != nullptr ? m_beep_sound : "system", r_sound);
}

bool QKDisplay::hasFeature(uint32_t feature) { return false; }
void QKDisplay::fixed04(void *argument) {}
bool QKDisplay::open() { return true; }
bool QKDisplay::close(bool force) { return true; }
QKNameRef QKDisplay::getDisplayName() { return kQKEmptyName; }
void QKDisplay::resetCursors() {}
void QKDisplay::setCursor(QKWindowRef window, QKCursorRef cursor) {}
void QKDisplay::grabPointer(QKWindowRef window) {}
void QKDisplay::ungrabPointer() {}
uint16_t QKDisplay::getWidthMM() { return 1; }
uint16_t QKDisplay::getHeightMM() { return 1; }
uint16_t QKDisplay::getMaxPoints() { return 1; }
uint16_t QKDisplay::getVisualClass() { return 1; }
uint16_t QKDisplay::getDepth() { return 0; }
uint32_t QKDisplay::fixed17() { return 0; }
QKPoint QKDisplay::logicalToScreenPoint(QKPoint point) { return point; }
QKPoint QKDisplay::screenToLogicalPoint(QKPoint point) { return point; }
QKRectangle QKDisplay::logicalToScreenRect(QKRectangle rect) { return rect; }
QKRectangle QKDisplay::screenToLogicalRect(QKRectangle rect) { return rect; }
bool QKDisplay::canCacheDisplays() { return false; }
uint16_t QKDisplay::getScreenWidth() { return 1; }
uint16_t QKDisplay::getScreenHeight() { return 1; }

bool QKDisplay::listDisplays(bool effective, QKDisplayInfo *&r_displays, uint32_t &r_count) {
    return false;
}

bool QKDisplay::getWindowGeometry(QKWindowRef window, QKRectangle &r_rect) {
    r_rect = QKRectangle{0, 0, 32, 32};
    return true;
}

void QKDisplay::constrainRectToScreen(QKRectangle &x_rect, bool has_title, uint32_t mode) {}

void QKDisplay::queryMouse(int16_t &r_x, int16_t &r_y) {
    r_x = 0;
    r_y = 0;
}

void QKDisplay::setMouse(int16_t x, int16_t y) {}
QKStack *QKDisplay::getStackAtPoint(int16_t x, int16_t y) { return nullptr; }
bool QKDisplay::fixed31() { return false; }
QKRectangle QKDisplay::fixed32(const QKRectangle &rect) { return rect; }
void QKDisplay::openWindow(QKWindowRef window, bool no_activate) {}
void QKDisplay::restackWindows(QKWindowRef window) {}
void QKDisplay::destroyWindow(QKWindowRef &x_window) {}
void QKDisplay::raiseWindow(QKWindowRef window) {}
void QKDisplay::iconifyWindow(QKWindowRef window) {}
void QKDisplay::uniconifyWindow(QKWindowRef window) {}
void QKDisplay::setWindowTitle(QKWindowRef window, QKStringRef title) {}
void QKDisplay::fixed40(QKWindowRef window) {}
void QKDisplay::sync(QKWindowRef window) {}
void QKDisplay::fixed42(QKWindowRef window) {}
void QKDisplay::beep() {}
void QKDisplay::setInputFocus(QKWindowRef window) {}
void QKDisplay::fixed45(QKWindowRef window, bool flag) {}
void QKDisplay::copyArea(QKWindowRef source, QKWindowRef destination, int16_t source_x, int16_t source_y,
                         uint16_t width, uint16_t height, int16_t destination_x, int16_t destination_y,
                         uint32_t function) {}
QKColorTransformRef QKDisplay::createColorTransform(const QKColorSpaceInfo &info) { return nullptr; }
void QKDisplay::freeColorTransform(QKColorTransformRef transform) {}
bool QKDisplay::transformImageColors(QKColorTransformRef transform, QKImageBitmap *bitmap) { return false; }
QKCursorRef QKDisplay::createImageCursor(QKImageBitmap *bitmap, int16_t hot_x, int16_t hot_y) { return nullptr; }
void QKDisplay::freeCursor(QKCursorRef cursor) {}
QKWindowRef QKDisplay::windowFromId(uint32_t id) { return Placeholder<QKWindowRecord>(); }

bool QKDisplay::createStandardCursor(uint32_t kind, QKCursorRef &r_cursor) {
    r_cursor = Placeholder<QKCursorRecord>();
    return true;
}

void QKDisplay::getBeepProperty(uint32_t property, int32_t &r_value) { r_value = 0; }
void QKDisplay::setBeepProperty(uint32_t property, int32_t value) {}
QKNameRef QKDisplay::getVendorName() { return kQKEmptyName; }
uint16_t QKDisplay::fixed57() { return 32; }
QKWindowRef QKDisplay::getRootWindow() { return Placeholder<QKWindowRecord>(); }
QKImageBitmap *QKDisplay::snapshot(const QKRectangle *area, QKWindowRef window, const QKPoint *size) { return nullptr; }
void QKDisplay::showBackdrop(uint32_t request) {}
void QKDisplay::hideBackdrop(uint32_t request) {}
void QKDisplay::configureBackdrop(const QKColor &color, void *pattern, QKImageBitmap *image) {}
void QKDisplay::fixed63(void *first, void *second) {}
void QKDisplay::fixed64() {}
void QKDisplay::hideTaskBar() {}
void QKDisplay::fixed66() {}
void QKDisplay::showTaskBar() {}
uint32_t QKDisplay::fixed68() { return 0; }
void QKDisplay::processOneMessage() {}
bool QKDisplay::checkAbortKey() { return false; }
void QKDisplay::fixed71(void *argument) {}
void QKDisplay::fixed72(void *argument) {}
void QKDisplay::fixed73() {}
uint16_t QKDisplay::queryModifiers() { return 0; }

bool QKDisplay::getMouseButtonState(uint16_t button, bool &r_aborted) {
    r_aborted = false;
    return false;
}

bool QKDisplay::getMouseClick(uint16_t button, bool &r_aborted) {
    r_aborted = false;
    return false;
}

void QKDisplay::wakeWait() { s_platform->wake(); }
void QKDisplay::flushEvents(uint16_t kind) {}

QKGroup *QKmenubargroup;
QKGroup *QKdefaultmenubargroup;

void (*QKDisplayPrepareMenubar)(QKGroup *group);

// The first menu bar shown becomes the default one; the buttons of the bar shown (the
// default one without a current bar) prepare their menus again.
void QKDisplay::updateMenubar() {
    if (QKdefaultmenubargroup == nullptr)
        QKdefaultmenubargroup = QKmenubargroup;
    QKGroup *bar = QKmenubargroup != nullptr ? QKmenubargroup : QKdefaultmenubargroup;
    if (bar != nullptr && QKDisplayPrepareMenubar != nullptr)
        QKDisplayPrepareMenubar(bar);
}

bool QKDisplay::isTripleClick() { return false; }

bool QKDisplay::getKeysDown(QKStringRef &r_list) {
    return QKStringCopy(kQKEmptyString, r_list);
}

uint8_t QKDisplay::getFontLanguage(QKStringRef font_name) { return 0; }
void QKDisplay::cancelComposition(QKWindowRef window) {}
void QKDisplay::fixed87(void *first, void *second) {}
void QKDisplay::fixed88() {}
void QKDisplay::activateTextInput(QKWindowRef window, bool on) {}
void QKDisplay::fixed90() {}
void QKDisplay::setIcon(uint32_t icon_id) {}
void QKDisplay::setIconMenu(QKStringRef menu) {}
void QKDisplay::setStatusIcon(uint32_t image_id, QKStringRef menu, QKStringRef tooltip) {}
void QKDisplay::setRaiseWindows(bool raise) {}

QKPrinter *QKDisplay::createPrinter() {
    return new (std::nothrow) QKNullPrinter;
}

bool QKDisplay::listPrinters(QKStringRef &r_text) {
    return QKStringCopy(kQKEmptyString, r_text);
}

uint32_t QKDisplay::fixed97() { return 0; }
void QKDisplay::fixed98(void *argument) {}
void QKDisplay::fixed99(void *first, void *second, void *third, void *fourth) {}
void QKDisplay::fixed100() {}
bool QKDisplay::ownsSelection() { return false; }
bool QKDisplay::setSelection(QKPasteboard *pasteboard) { return false; }
QKPasteboard *QKDisplay::getSelection() { return nullptr; }
void QKDisplay::flushClipboard() {}
bool QKDisplay::ownsClipboard() { return false; }
bool QKDisplay::setClipboard(QKPasteboard *pasteboard) { return false; }
QKPasteboard *QKDisplay::getClipboard() { return nullptr; }

uint32_t QKDisplay::doDragDrop(QKWindowRef window, QKPasteboard *source, uint32_t allowed_actions, QKObject *image,
                               const QKPoint *image_offset) {
    return 0;
}

// Without windows the platform's script engines are still there (the services install
// their factory); host builds have none.
QKScriptEnvironment *QKDisplay::createScriptEnvironment(QKStringRef language) {
    return QKScriptEnvironmentCreate(language);
}
void QKDisplay::fixed110(void *a, void *b, void *c, void *d, void *e) {}
void QKDisplay::fixed111(void *a, void *b, void *c, void *d, void *e, void *f) {}
bool QKDisplay::loadFontFile(QKStringRef path, bool globally, void *&r_handle) { return false; }
bool QKDisplay::unloadFontFile(QKStringRef path, bool globally, void *handle) { return false; }
void QKDisplay::fixed114(void *first, void *second) {}
void QKDisplay::fixed115(void *first, void *second) {}
void QKDisplay::fixed116() {}

// ---------------------------------------------------------------------------------------
// Mouse and click locations (stack coordinates: the events convert them on the way in).

void QKDisplay::setMouseLoc(QKStack *stack, QKPoint point) {
    QKmousestack = stack;
    QKmouseloc = point;
}

void QKDisplay::getMouseLoc(QKStack *&r_stack, QKPoint &r_point) {
    r_stack = QKmousestack;
    r_point = QKmouseloc;
}

void QKDisplay::setClickLoc(QKStack *stack, QKPoint point) {
    QKclickstack = stack;
    QKclickloc = point;
}

void QKDisplay::getClickLoc(QKStack *&r_stack, QKPoint &r_point) {
    r_stack = QKclickstack;
    r_point = QKclickloc;
}

// ---------------------------------------------------------------------------------------
// Run-loop actions and callbacks.

bool QKDisplay::addRunloopAction(void (*function)(void *), void *argument, QKRunloopAction *&r_action) {
    QKRunloopAction *action;
    if (!QKMemoryNew(sizeof(QKRunloopAction), action))
        return false;
    action->function = function;
    action->argument = argument;
    action->next = m_runloop_actions;
    m_runloop_actions = action;
    r_action = action;
    return true;
}

void QKDisplay::removeRunloopAction(QKRunloopAction *action) {
    for (QKRunloopAction **link = &m_runloop_actions; *link != nullptr; link = &(*link)->next)
        if (*link == action) {
            *link = action->next;
            QKMemoryDelete(action);
            return;
        }
}

void QKDisplay::runRunloopActions() {
    // The next link is read first: an action may remove itself.
    for (QKRunloopAction *action = m_runloop_actions, *next; action != nullptr; action = next) {
        next = action->next;
        action->function(action->argument);
    }
}

void QKDisplay::pushCallback(QKDisplayCallback *callback) {
    callback->ran = false;
    callback->next = m_callbacks;
    m_callbacks = callback;
}

void QKDisplay::popCallback() {
    if (m_callbacks != nullptr)
        m_callbacks = m_callbacks->next;
}

void QKDisplay::runCallbacks() {
    for (QKDisplayCallback *callback = m_callbacks; callback != nullptr; callback = callback->next) {
        callback->function(callback->argument);
        callback->ran = true;
    }
}
