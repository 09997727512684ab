// The dispatcher's window events: keys, the mouse, focus, close and configure go to the
// stack that owns the window, or to the control that grabs the mouse while one does; drags
// and drops go through the engine's drag state; paste takes the clipboard.
#include "stacks/dispatcher.h"

#include "controls/button.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/predefined_names.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"

QKDragState QKdrag = {false, 2, 0, 0, {0, 0}, nullptr, nullptr, nullptr, nullptr, 0};

// The field state of a shown drop caret.
constexpr uint32_t kQKFieldStateDropCaret = 0x100000;

// Keys and the mouse.

// A record made apart for a stack's window (the window procedure's, the display's window
// from an id) stands for the stack's own, which the lookups compare.
static QKWindowRef StackWindowRecord(QKWindowRef window) {
    if (window == nullptr)
        return nullptr;
    QKStack *stack = QKStackFindByWindowId(QKStackGetWindowProvider().windowId(window));
    return stack != nullptr ? stack->getWindow() : window;
}

bool QKDispatcher::routeKeyDown(QKWindowRef window, QKStringRef key, uint32_t keysym) {
    if (m_mouse_grabber != nullptr)
        return m_mouse_grabber->keyDown(key, keysym);
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (stack == nullptr)
        return false;
    if (stack->keyDown(key, keysym))
        return true;
    // Alt with a menu-bar button's mnemonic opens that menu.
    if ((QKmodifierstate & kQKModifierAlt) == 0 || QKstacks == nullptr)
        return false;
    QKObject *button = QKstacks->findMnemonic(keysym);
    if (button == nullptr)
        return false;
    if (QKButton *b = QKButtonFrom(button))
        b->activate(keysym);
    return true;
}

void QKDispatcher::routeKeyUp(QKWindowRef window, QKStringRef key, uint32_t keysym) {
    if (m_mouse_grabber != nullptr) {
        m_mouse_grabber->keyUp(key, keysym);
        return;
    }
    if (QKStack *stack = findStackByWindow(StackWindowRecord(window)))
        stack->keyUp(key, keysym);
}

void QKDispatcher::routeMouseMove(QKStack *stack, int16_t x, int16_t y) {
    if (m_mouse_grabber != nullptr) {
        m_mouse_grabber->mouseMove(x, y);
        return;
    }
    if (stack == nullptr)
        return;
    QKPoint point = stack->windowToStackPoint(QKPoint{x, y});
    stack->mouseMove(point.x, point.y);
}

void QKDispatcher::routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y) {
    routeMouseMove(findStackByWindow(StackWindowRecord(window)), x, y);
}

void QKDispatcher::routeMouseDown(QKStack *stack, uint16_t button) {
    if (m_mouse_grabber != nullptr) {
        m_mouse_grabber->mouseDown(button);
        return;
    }
    if (stack == nullptr || m_local_drag_active)
        return;
    QKdrag.board_has_data = false;
    QKdrag.allowed_actions = 2;
    QKdrag.accepted_action = 0;
    QKdrag.image_id = 0;
    QKdrag.image_offset = QKPoint{0, 0};
    stack->mouseDown(button);
}

void QKDispatcher::routeMouseDownInWindow(QKWindowRef window, uint16_t button) {
    routeMouseDown(findStackByWindow(StackWindowRecord(window)), button);
}

void QKDispatcher::routeMouseUp(QKStack *stack, uint16_t button) {
    if (m_mouse_grabber != nullptr)
        m_mouse_grabber->mouseUp(button);
    else if (stack != nullptr)
        stack->mouseUp(button);
}

void QKDispatcher::routeMouseUpInWindow(QKWindowRef window, uint16_t button) {
    routeMouseUp(findStackByWindow(StackWindowRecord(window)), button);
}

void QKDispatcher::routeDoubleDownInWindow(QKWindowRef window, uint16_t button) {
    if (m_mouse_grabber != nullptr)
        m_mouse_grabber->mouseDoubleDown(button);
    else if (QKStack *stack = findStackByWindow(StackWindowRecord(window)))
        stack->mouseDoubleDown(button);
}

void QKDispatcher::routeDoubleUpInWindow(QKWindowRef window, uint16_t button) {
    if (m_mouse_grabber != nullptr)
        m_mouse_grabber->mouseDoubleUp(button);
    else if (QKStack *stack = findStackByWindow(StackWindowRecord(window)))
        stack->mouseDoubleUp(button);
}

void QKDispatcher::routeFocusIn(QKWindowRef window) {
    if (QKStack *stack = findStackByWindow(StackWindowRecord(window)))
        stack->keyFocus();
}

void QKDispatcher::routeFocusOut(QKWindowRef window) {
    if (QKStack *stack = findStackByWindow(StackWindowRecord(window)))
        stack->keyUnfocus();
}

// A stack that is closing already (its close handlers run) is not asked again.
void QKDispatcher::closeWindowRequest(QKWindowRef window) {
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (stack != nullptr && stack->getStateBits(kQKStackStateClosing))
        return;
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    uint32_t status = card != nullptr ? card->message(QKN_closeStackRequest, nullptr, true, false, false)
                                      : kQKExecutionStatusNotHandled;
    if (stack == nullptr || (status != kQKExecutionStatusNotHandled && status != kQKExecutionStatusPass))
        return;
    stack->keyUnfocus();
    stack->close();
    stack->checkDestroy();
}

void QKDispatcher::configureWindow(QKWindowRef window) {
    if (QKStack *stack = findStackByWindow(StackWindowRecord(window)))
        stack->configureView(true);
}

// ---------------------------------------------------------------------------------------
// Drag and drop.

static void ForgetDragObjects() {
    QKdrag.board_has_data = false;
    QKdrag.source = nullptr;
    QKdrag.target = nullptr;
    QKdrag.drop_field = nullptr;
    QKdragsource = nullptr;
}

uint32_t QKDispatcher::beginDrag(QKWindowRef window) {
    if (!QKModeMakeLocalWindows() || m_local_drag_active)
        return QKdrag.accepted_action;
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (stack != nullptr)
        stack->mouseDrag();
    if (QKdrag.board_has_data && QKdragsource != nullptr) {
        m_local_drag_active = 1;
        m_drag_ended = 0;
        QKdrag.source = QKdragsource;
        QKStack *source_stack = QKdrag.source->getStack();
        if (QKdrag.source->getType() > kQKObjectTypeCard)
            QKdrag.source->mouseUnfocus();
        if (source_stack != nullptr) {
            source_stack->resetCursor(true);
            source_stack->mouseUnfocus();
        }
        // Minimal form (images): images are not built, so the drag has no image.
        if (QKdisplay != nullptr)
            QKdrag.accepted_action = QKdisplay->doDragDrop(window, nullptr, QKdrag.allowed_actions, nullptr,
                                                           &QKdrag.image_offset);
        performDrop(true);
    }
    uint32_t accepted = QKdrag.accepted_action;
    ForgetDragObjects();
    m_local_drag_active = 0;
    return accepted;
}

void QKDispatcher::dragEnter(QKWindowRef window, QKTransferData *data) {
    m_dragging = 1;
    // Minimal form (pasteboard): the offered data is not kept (no transfer data yet); a
    // local drag keeps its own board.
    if (!m_local_drag_active)
        QKdrag.board_has_data = data != nullptr;
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (QKdrag.target_stack != nullptr && QKdrag.target_stack != stack)
        QKdrag.target_stack->mouseUnfocus();
    QKdrag.target_stack = stack;
}

uint32_t QKDispatcher::dragMove(QKWindowRef window, int16_t x, int16_t y) {
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (stack == nullptr)
        return QKdrag.accepted_action;
    QKPoint point = stack->windowToStackPoint(QKPoint{x, y});
    if (point.x != QKmouseloc.x || point.y != QKmouseloc.y || QKmodifierstate != QKdrag.modifiers) {
        QKdrag.modifiers = QKmodifierstate;
        QKmouseloc = point;
        stack->mouseMove(point.x, point.y);
    }
    return QKdrag.accepted_action;
}

void QKDispatcher::dragLeave(QKWindowRef window) {
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (QKdrag.target_stack != nullptr && QKdrag.target_stack == stack) {
        stack->mouseUnfocus();
        QKdrag.target_stack = nullptr;
    }
    QKdrag.board_has_data = false;
    m_dragging = 0;
}

uint32_t QKDispatcher::drop(QKWindowRef window) {
    uint32_t accepted = QKdrag.accepted_action;
    if (accepted != 0)
        performDrop(false);
    QKdrag.target_stack = nullptr;
    QKdrag.board_has_data = false;
    m_dragging = 0;
    return accepted;
}

static bool IsFieldWithState(QKObject *object, uint32_t state) {
    return object != nullptr && object->getType() == kQKObjectTypeField && object->getStateBits(state);
}

// Minimal form (pasteboard): the drag carries no transfer data yet, so a field showing
// the drop caret is noted but the drop never inserts or moves text itself (the field's
// replaceSelectionWithParagraphs takes the dropped paragraphs once the data exists).
void QKDispatcher::performDrop(bool end_only) {
    QKObject *source = QKdrag.source;
    QKObject *target = QKdrag.target;
    if (!m_drag_ended && source != nullptr && (target == nullptr || QKdrag.accepted_action == 0)) {
        m_drag_ended = 1;
        source->message(QKN_dragEnd, nullptr, true, false, false);
        return;
    }
    if (end_only)
        return;
    QKdrag.drop_field = IsFieldWithState(target, kQKFieldStateDropCaret) ? target : nullptr;
    if (target != nullptr)
        target->message(QKN_dragDrop, nullptr, true, false, false);
    if (source != nullptr) {
        m_drag_ended = 1;
        source->message(QKN_dragEnd, nullptr, true, false, false);
    }
}

// Minimal form (pasteboard, images): without paint images and transfer data the clipboard
// gives nothing to paste (a field takes styled paragraphs through its pasteParagraphs).
bool QKDispatcher::paste(QKObject *&r_pasted, bool force) {
    r_pasted = nullptr;
    return false;
}
