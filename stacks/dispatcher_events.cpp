// The dispatcher's window events: keys, the mouse, focus, close and configure go to the
// stack that owns the window, or to the control that grabs the mouse while one does; drags
// and drops go through the engine's drag state; paste takes the clipboard.
#include "stacks/dispatcher.h"

#include "controls/button.h"
#include "images/image.h"
#include "images/image_editable.h"
#include "objects/selection_list.h"
#include "stacks/object_pickle.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/predefined_names.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"
#include "runtime/screen_lock.h"
#include "runtime/transfer_data.h"
#include "text/field/field.h"
#include "text/formats/styled_text.h"
#include "images/image.h"
#include "objects/engine_utilities.h"
#include "objects/selection_list.h"
#include "stacks/object_pickle.h"
#include <new>

#include <algorithm>

// The defaults before any press: copy allowed, nothing accepted, no image and no objects.
// routeMouseDown puts the first four fields back to these values, while the object pointers are
// cleared by ForgetDragObjects.
QKDragState QKdrag = {2, 0, 0, {0, 0}, nullptr, nullptr, nullptr, 0, nullptr, 0};

// A null value is refused rather than taken as a request to clear the type, and false also comes
// back when there is no drag data to store into.
bool QKDragDataStore(uint32_t type, QKValueRef value) {
    return QKdragdata != nullptr && value != nullptr && QKdragdata->store(type, value);
}

// The caller must release the value it gets. Null covers both no drag data at all and a type that
// cannot be fetched.
QKValueRef QKDragDataFetch(uint32_t type) {
    QKValueRef value = nullptr;
    if (QKdragdata == nullptr || !QKdragdata->fetch(type, value))
        return nullptr;
    return value;
}

// The drag data's pull reads the drop pasteboard while a drag is over an engine window.
static bool DragIsOverAWindow() {
    // True from dragEnter until dragLeave or drop clears m_dragging. The dispatcher is tested
    // because the hook is a plain function that holds no object of its own.
    return QKdispatcher != nullptr && QKdispatcher->isDragging();
}

// Keys and the mouse.

// A record made apart for a stack's window (the window procedure's, the display's window
// from an id) stands for the stack's own, which the lookups compare.
static QKWindowRef StackWindowRecord(QKWindowRef window) {
    if (window == nullptr)
        return nullptr;
    // The window id links the two records. When no stack has that id the record is handed on as it
    // came, so the lookup that follows can still compare it.
    QKStack *stack = QKStackFindByWindowId(QKStackGetWindowProvider().windowId(window));
    return stack != nullptr ? stack->getWindow() : window;
}

// The order is grabber, then the window's stack, then menu mnemonics. While something grabs the
// mouse its answer is final, and neither the stack nor the menus see the key.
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
    // Once a mnemonic matches, the key counts as used, even if the object found is not a button
    // and nothing is activated.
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
        // The grabber gets the coordinates as they arrived, in the window's space; a stack gets
        // them converted to its own space below.
        m_mouse_grabber->mouseMove(x, y);
        return;
    }
    if (stack == nullptr)
        return;
    QKPoint point = stack->windowToStackPoint(QKPoint{x, y});
    stack->mouseMove(point.x, point.y);
}

void QKDispatcher::routeMouseMoveInWindow(QKWindowRef window, int16_t x, int16_t y) {
    // The lookup may answer null here. That is harmless, because routeMouseMove tries the grabber
    // before it looks at the stack.
    routeMouseMove(findStackByWindow(StackWindowRecord(window)), x, y);
}

void QKDispatcher::routeMouseDown(QKStack *stack, uint16_t button) {
    if (m_mouse_grabber != nullptr) {
        m_mouse_grabber->mouseDown(button);
        return;
    }
    // While a drag started by the engine runs, a press does not reach the stack. Letting it
    // through would release the source pasteboard that the drag is still using.
    if (stack == nullptr || m_local_drag_active)
        return;
    // A press starts afresh: nothing is offered for a drag until a handler stores it.
    if (QKdragdata != nullptr)
        QKdragdata->releaseSourcePasteboard();
    QKdrag.allowed_actions = 2;
    QKdrag.accepted_action = 0;
    QKdrag.image_id = 0;
    QKdrag.image_offset = QKPoint{0, 0};
    // The press is delivered after the reset, so what its handlers put into the drag state or the
    // drag data survives until beginDrag reads it.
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

// Unlike a single press, this leaves the drag state and any offered drag data alone.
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

// Focus changes go to the window's own stack even while a control grabs the mouse.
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
    // Without a current card there is nobody to ask, so the status stays not handled and the stack
    // closes. A handler that ends normally keeps the window open; one that passes the message lets
    // it close.
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    uint32_t status = card != nullptr ? card->message(QKN_closeStackRequest, nullptr, true, false, false)
                                      : kQKExecutionStatusNotHandled;
    if (stack == nullptr || (status != kQKExecutionStatusNotHandled && status != kQKExecutionStatusPass))
        return;
    stack->keyUnfocus();
    stack->close();
    // This comes last because it may be the end of the stack: nothing here touches the pointer
    // afterwards.
    stack->checkDestroy();
}

void QKDispatcher::configureWindow(QKWindowRef window) {
    if (QKStack *stack = findStackByWindow(StackWindowRecord(window)))
        stack->configureView(true);
}

// ---------------------------------------------------------------------------------------
// Drag and drop.

static bool DragDataOffered() {
    // A source pasteboard exists once something has been stored for dragging, and routeMouseDown
    // releases the old one, so this tells whether the current press has produced data.
    return QKdragdata != nullptr && QKdragdata->getSourcePasteboard() != nullptr;
}

// Ends what a drag borrowed: both pasteboards and the object pointers, which must not outlive it.
// The accepted action and the target stack are left as they are.
static void ForgetDragObjects() {
    if (QKdragdata != nullptr) {
        QKdragdata->releaseSourcePasteboard();
        QKdragdata->clearDropPasteboard();
    }
    QKdrag.source = nullptr;
    QKdrag.target = nullptr;
    QKdrag.drop_field = nullptr;
    QKdragsource = nullptr;
}

// The stack's mouseDrag runs first and gives scripts the chance to offer data. The platform drag
// starts only if there is then both a source pasteboard and a source object; otherwise the
// leftovers are cleared and the current accepted action is returned.
uint32_t QKDispatcher::beginDrag(QKWindowRef window) {
    if (!QKModeMakeLocalWindows() || m_local_drag_active)
        return QKdrag.accepted_action;
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (stack != nullptr)
        stack->mouseDrag();
    QKTransferSetDragOverHook(DragIsOverAWindow);
    if (DragDataOffered() && QKdragsource != nullptr) {
        // Set before the platform drag begins, since dragEnter reads it to choose the pasteboard
        // and a second beginDrag is turned away by it. Clearing m_drag_ended allows one "dragEnd"
        // from performDrop for this drag.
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
        // The image shown under the pointer is the image control the script named, if any.
        QKObject *image = QKdrag.image_id != 0 ? findObjectInStacks(kQKObjectTypeImage, QKdrag.image_id) : nullptr;
        if (QKdisplay != nullptr)
            QKdrag.accepted_action = QKdisplay->doDragDrop(window, QKdragdata->getSourcePasteboard(),
                                                           QKdrag.allowed_actions, image, &QKdrag.image_offset);
        // Catches the drag that ended without a drop. If performDrop has already sent "dragEnd"
        // during the drag, m_drag_ended stops a second one here.
        performDrop(true);
    }
    uint32_t accepted = QKdrag.accepted_action;
    ForgetDragObjects();
    m_local_drag_active = 0;
    return accepted;
}

void QKDispatcher::dragEnter(QKWindowRef window, QKPasteboard *data) {
    m_dragging = 1;
    QKTransferSetDragOverHook(DragIsOverAWindow);
    // A drag the engine started reads its own source pasteboard, not the system's copy.
    if (QKdragdata != nullptr)
        QKdragdata->setDropPasteboard(m_local_drag_active ? QKdragdata->getSourcePasteboard() : data);
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    // Moving straight from one stack's window to another's takes the mouse focus from the first,
    // even if no dragLeave came for it.
    if (QKdrag.target_stack != nullptr && QKdrag.target_stack != stack)
        QKdrag.target_stack->mouseUnfocus();
    QKdrag.target_stack = stack;
}

uint32_t QKDispatcher::dragMove(QKWindowRef window, int16_t x, int16_t y) {
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    if (stack == nullptr)
        return QKdrag.accepted_action;
    QKPoint point = stack->windowToStackPoint(QKPoint{x, y});
    // Repeated reports of an unchanged position are dropped. For example, a second report at 40,30
    // sends nothing, but pressing a modifier key there does, so handlers can change the accepted
    // action.
    if (point.x != QKmouseloc.x || point.y != QKmouseloc.y || QKmodifierstate != QKdrag.modifiers) {
        QKdrag.modifiers = QKmodifierstate;
        QKmouseloc = point;
        stack->mouseMove(point.x, point.y);
    }
    // Read after mouseMove, so an action chosen by a handler during this very move is what the
    // platform hears.
    return QKdrag.accepted_action;
}

void QKDispatcher::dragLeave(QKWindowRef window) {
    QKStack *stack = findStackByWindow(StackWindowRecord(window));
    // A leave for a window that is no longer the target does not disturb the stack the drag has
    // since entered.
    if (QKdrag.target_stack != nullptr && QKdrag.target_stack == stack) {
        stack->mouseUnfocus();
        QKdrag.target_stack = nullptr;
    }
    if (QKdragdata != nullptr)
        QKdragdata->clearDropPasteboard();
    m_dragging = 0;
}

uint32_t QKDispatcher::drop(QKWindowRef window) {
    // Kept before performDrop, whose handlers may change the shared value. The drop pasteboard is
    // cleared after it, because the paste reads the dropped text from there.
    uint32_t accepted = QKdrag.accepted_action;
    if (accepted != 0)
        performDrop(false);
    QKdrag.target_stack = nullptr;
    if (QKdragdata != nullptr)
        QKdragdata->clearDropPasteboard();
    m_dragging = 0;
    return accepted;
}

static QKField *FieldWithState(QKObject *object, uint32_t state) {
    return object != nullptr && object->getType() == kQKObjectTypeField && object->getStateBits(state)
               ? static_cast<QKField *>(object)
               : nullptr;
}

// A passed message counts as unhandled, so the engine's own drop behaviour still follows it.
static bool Handled(uint32_t status) {
    return status == kQKExecutionStatusNormal;
}

// A drag that ends without a drop, or with its target deciding alone: the source hears
// "dragEnd"; a field the text came from is cleaned up.
void QKDispatcher::performDrop(bool end_only) {
    QKObject *source = QKdrag.source;
    QKObject *target = QKdrag.target;
    // With an accepted action of 0, or no target, the drag has failed for the source. A drag from
    // outside the engine has no source and goes on past this test.
    if (!m_drag_ended && source != nullptr && (target == nullptr || QKdrag.accepted_action == 0)) {
        m_drag_ended = 1;
        source->message(QKN_dragEnd, nullptr, true, false, false);
        if (source->getType() == kQKObjectTypeField)
            static_cast<QKField *>(source)->cleanUpDrop();
        return;
    }
    if (end_only)
        return;
    QKField *drop_field = FieldWithState(target, kQKFieldStateDragOver);
    QKdrag.drop_field = drop_field;
    int32_t drop_at = 0, ignored = 0;
    if (drop_field != nullptr)
        drop_field->locateMouseChar(false, false, false, false, false, drop_at, ignored);
    // Stored before "dragDrop" is sent, so it is current when the handlers run; it is 0 when there
    // is no drop field.
    QKdrag.drop_index = drop_at;
    QKField *text_source = FieldWithState(source, kQKFieldStateInSelection);
    if (text_source != nullptr && text_source == drop_field) {
        dropIntoSource(text_source, drop_at);
        return;
    }
    // The dragged range is taken now, before messages and edits can move the selection; the
    // deletion at the end depends on it.
    int32_t from = 0, to = 0;
    if (text_source != nullptr)
        text_source->getSelectedRange(false, from, to, true, false);
    bool unhandled = true;
    if (target != nullptr)
        unhandled = !Handled(target->message(QKN_dragDrop, nullptr, true, false, false));
    QKParagraph *dropped = drop_field != nullptr && unhandled && QKdragdata != nullptr
                               ? QKdragdata->fetchParagraphs(drop_field)
                               : nullptr;
    if (dropped != nullptr) {
        // pasteParagraphs sends "textChanged" itself, once the screen is unlocked.
        QKScreenLock();
        // An empty range at the drop position makes the paste an insertion there, so no existing
        // text is replaced.
        drop_field->editSelectRange(drop_at, drop_at);
        drop_field->pasteParagraphs(dropped, true);
        drop_field->selectLastEdit(6);
        drop_field->cleanUpDrop();
        QKScreenUnlock();
    } else if (drop_field != nullptr) {
        drop_field->cleanUpDrop();
    }
    uint32_t ended = kQKExecutionStatusNotHandled;
    if (source != nullptr) {
        m_drag_ended = 1;
        ended = source->message(QKN_dragEnd, nullptr, true, false, false);
    }
    // A move out of a field takes the text away from where it was.
    if (text_source != nullptr && !Handled(ended) && QKdrag.accepted_action == 1 && from < to) {
        QKScreenLock();
        text_source->deleteRangeWithUndo(from, to);
        QKScreenUnlock();
        text_source->sendTextChanged();
    }
}

// Text dropped back into the field it was dragged out of: a drop inside the selection does
// nothing; otherwise the text moves (accepted action 1) or a copy goes in.
void QKDispatcher::dropIntoSource(QKField *field, int32_t drop_at) {
    int32_t start = 0, end = 0;
    field->getSelectedRange(false, start, end, true, false);
    // The end is exclusive: for a selection from 5 to 9, drops at 5 to 8 change nothing, while a
    // drop at 9 counts as outside. Both messages are still sent.
    if (start <= drop_at && drop_at < end) {
        field->message(QKN_dragDrop, nullptr, true, false, false);
        field->message(QKN_dragEnd, nullptr, true, false, false);
        field->cleanUpDrop();
        return;
    }
    if (Handled(field->message(QKN_dragDrop, nullptr, true, false, false))) {
        field->cleanUpDrop();
        return;
    }
    // Both field operations send "textChanged" themselves after unlocking.
    QKParagraph *paragraphs = QKdragdata != nullptr ? QKdragdata->fetchParagraphs(field) : nullptr;
    QKScreenLock();
    if (QKdrag.accepted_action == 1) {
        // The drop position is passed as measured with the dragged text still in place.
        field->replaceSelectionWithParagraphs(paragraphs, drop_at);
        field->selectLastEdit(7);
    } else {
        field->editSelectRange(drop_at, drop_at);
        field->pasteParagraphs(paragraphs, true);
        field->selectLastEdit(6);
    }
    QKScreenUnlock();
    field->cleanUpDrop();
}

// A new image of the clipboard's picture, sized to it; null when the clipboard holds none.
static QKImage *ImageOfClipboard() {
    QKValueRef value = nullptr;
    QKImage *image = nullptr;
    if (QKclipboarddata != nullptr && QKclipboarddata->fetch(kQKTransferTypeImage, value) &&
        QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
        image = new (std::nothrow) QKImage;
        if (image != nullptr && !image->importFromData(static_cast<QKDataRef>(value))) {
            delete image;
            image = nullptr;
        }
    }
    // Reached on success and failure alike. The image has been built from the data by now, and the
    // value is null if nothing was fetched.
    QKValueRelease(value);
    if (image != nullptr) {
        uint32_t w = 0, h = 0;
        image->naturalSize(w, h);
        // Sizes are held in 16 bits, so a picture 70000 wide is capped at 65535 instead of
        // wrapping to 4464. The qualified call uses the base class's setRect, not an override in
        // the image class.
        image->QKObject::setRect(QKRectangle{0, 0, uint16_t(std::min<uint32_t>(w, UINT16_MAX)),
                                             uint16_t(std::min<uint32_t>(h, UINT16_MAX))});
    }
    return image;
}

// The clipboard's objects unpickled into the default stack, else its picture as a new image
// object; null when it holds neither.
static QKObject *PasteboardObjects() {
    QKValueRef value = nullptr;
    QKObject *ring = nullptr;
    // The clipboard is not tested here: paste has already made sure that it and the default stack
    // exist.
    if (QKclipboarddata->fetch(kQKTransferTypeObjects, value) && QKValueGetTypeCode(value) == kQKValueTypeCodeData)
        ring = QKObjectUnpickle(static_cast<QKDataRef>(value), QKdefaultstack);
    QKValueRelease(value);
    // A picture becomes a ring of one object, so paste can treat both kinds of content the same
    // way.
    if (ring == nullptr)
        if (QKImage *image = ImageOfClipboard())
            image->appendTo(ring);
    return ring;
}

bool QKDispatcher::paste(QKObject *&r_pasted, bool force) {
    r_pasted = nullptr;
    if (QKField *field = QKField::editFocusedField()) {
        QKParagraph *paragraphs = QKclipboarddata != nullptr ? QKclipboarddata->fetchParagraphs(field) : nullptr;
        field->pasteParagraphs(paragraphs, true);
        return true;
    }
    // The image being painted takes a pasted picture as a floating selection.
    QKImage *painted = QKpaintedimage;
    // Without a picture on the clipboard this falls through, and objects may still be pasted
    // below.
    if (painted != nullptr && painted->isEditing()) {
        if (QKImage *source = ImageOfClipboard()) {
            painted->pasteSelection(source);
            // The source image belongs to this function and is needed only while its picture is
            // handed over.
            delete source;
            return true;
        }
    }
    // Objects go in only under the pointer tool unless force is set; the field and image cases
    // above ignore both.
    if (QKdefaultstack == nullptr || QKclipboarddata == nullptr || (!force && QKtool != kQKToolPointer))
        return false;
    QKObject *ring = PasteboardObjects();
    if (ring == nullptr)
        return false;
    // The selection is cleared once there is surely something to paste, so a failed paste leaves
    // it alone.
    if (QKselectionlist != nullptr)
        QKselectionlist->clear(true);
    while (ring != nullptr) {
        QKObject *object = ring;
        // Unlinking the object moves ring on, which ends the loop when the last one is out, and
        // frees the object to join its new parent.
        object->remove(ring);
        object->paste();
        object->resolveBehaviour();
        // A parent after paste means the object found a place and is owned there; without one it
        // is deleted here. If the second of three finds no parent, it is deleted, the others stay
        // and r_pasted is the first.
        if (object->getParent() != nullptr && r_pasted == nullptr)
            r_pasted = object;
        else if (object->getParent() == nullptr)
            delete object;
    }
    return true;
}
