// The control base's input, selection, deletion, paste, attach and undo (see control.h).
#include "objects/control.h"

#include "objects/deletion_guard.h"
#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/transfer_data.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "objects/object_events.h"
#include "script/handler_list.h"
#include "stacks/stack.h"
#include "text/field/field.h"

namespace {

// These are the key codes that keyDown turns into a click. A key with another code goes back to
// the caller once the base class has declined it.
constexpr uint32_t kKeySpace = 0x20;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyKeypadEnter = 0xFF8D;
constexpr uint16_t kLookMotif = 2;

bool Failed(uint32_t status) {
    return status == kQKExecutionStatusError;
}

// A control with no stack to ask falls back on the global tool, so callers get an answer for a
// detached control too.
uint32_t ToolOf(QKControl *control) {
    QKStack *stack = control->getStack();
    return stack != nullptr ? stack->getTool() : QKtool;
}

// Button, field, graphic, image, pointer, scrollbar and player.
bool IsControlTool(uint32_t tool) {
    return tool == 4 || tool == 8 || tool == 9 || tool == 11 || tool == 16 || tool == 21 || tool == 22;
}

// The paint, shape and help tools.
bool IsPaintTool(uint32_t tool) {
    // Together with the numbers in IsControlTool this covers 2 to 22 without overlap. A new tool
    // number has to go into one of the two sets, or mouseDoubleDown returns false for it on button
    // 1.
    return tool == 2 || tool == 3 || tool == 5 || tool == 6 || tool == 7 || tool == 10 || (tool >= 12 && tool <= 15) ||
           (tool >= 17 && tool <= 20);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: with x 10 and
// width 5, columns 10 to 14 are inside. A zero width or height holds no point.
bool Inside(const QKRectangle &r, int16_t x, int16_t y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The engine's own drag has a source; a drag from another program or engine has only the
// dispatcher's mark, set while it is over a stack window.
bool DragInProgress() {
    return QKdrag.source != nullptr || (QKdispatcher != nullptr && QKdispatcher->isDragging());
}

QKCard *CardOf(QKControl *control) {
    QKObject *parent = control->getParent();
    if (parent != nullptr && parent->getType() == kQKObjectTypeCard)
        return static_cast<QKCard *>(parent);
    QKStack *stack = control->getStack();
    return stack != nullptr ? stack->getCurrentCard() : nullptr;
}

// A parent that is neither a card nor a stack counts as a group. attach and deleteObject use the
// answer to choose between the parent's own list and the pair of stack and card.
bool ParentIsGroup(QKControl *control) {
    QKObject *parent = control->getParent();
    return parent != nullptr && parent->getType() != kQKObjectTypeCard && parent->getType() != kQKObjectTypeStack;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Keyboard.

uint16_t QKControl::getFocusBorderWidth() const {
    if (getStateBits(kQKObjectStateFocused) && QKlookandfeel == kLookMotif && (getExtraFlags() & 0x4) == 0)
        return kQKControlFocusBorderWidth;
    return 0;
}

// Focus is refused silently when traversal is off. Otherwise the bit is set before the redraw and
// before focusIn, so that the drawing and the handler both find a focused control.
void QKControl::keyFocus() {
    if (!getFlag(kQKObjectFlagTraversalOn))
        return;
    setState(true, kQKObjectStateFocused);
    redrawAll();
    message(QKN_focusIn, nullptr, true, false, false);
}

void QKControl::keyUnfocus() {
    if (!getStateBits(kQKObjectStateFocused))
        return;
    setState(false, kQKObjectStateFocused);
    redrawAll();
    message(QKN_focusOut, nullptr, true, false, false);
}

// The base class has first claim on the key. If it declines, space, Return and keypad Enter become
// a mouseUp with button "1", and the key then counts as taken whatever the handler did.
bool QKControl::keyDown(QKStringRef key_text, uint32_t key_code) {
    if (QKObject::keyDown(key_text, key_code))
        return true;
    if (key_code != kKeySpace && key_code != kKeyReturn && key_code != kKeyKeypadEnter)
        return false;
    messageWithString(QKN_mouseUp, QKStringMakeConstant("1"));
    return true;
}

// ---------------------------------------------------------------------------------------
// Double clicks.

bool QKControl::mouseDoubleDown(uint16_t button) {
    if (button == 2 || button == 3) {
        messageWithNumber(QKN_mouseDoubleDown, button);
        return true;
    }
    if (button != 1)
        return true;
    uint32_t tool = ToolOf(this);
    if (tool == kQKToolBrowse || IsControlTool(tool)) {
        messageWithString(QKN_mouseDoubleDown, QKStringMakeConstant("1"));
        return true;
    }
    return IsPaintTool(tool);
}

bool QKControl::mouseDoubleUp(uint16_t button) {
    if (button == 2 || button == 3) {
        messageWithNumber(QKN_mouseDoubleUp, button);
        return true;
    }
    if (button != 1)
        return true;
    uint32_t tool = ToolOf(this);
    if (tool == kQKToolBrowse || IsControlTool(tool)) {
        // With an edit tool a gesture may be under way, so it is ended before the message. send_up
        // is false because mouseDoubleUp goes out below in place of mouseUp.
        if (tool != kQKToolBrowse)
            endEditGesture(false, false);
        messageWithString(QKN_mouseDoubleUp, QKStringMakeConstant("1"));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The idle timer.

// A tracked send: x_sent is set when a handler got it; false when it ended in an error
// (reported).
bool QKControl::sendTracked(uint8_t bit, QKNameRef name, bool &x_sent) {
    uint32_t status = conditionalMessage(bit, name);
    if (Failed(status)) {
        reportScriptError();
        return false;
    }
    // The send compiled the script: a handler in the chain means it took place.
    if (hasMessageHandlerInChain(name))
        x_sent = true;
    // True means that no error occurred, not that a handler ran. x_sent is left as it was when
    // there is no handler, so timer can pass one flag through several sends.
    return true;
}

void QKControl::timer(QKNameRef name, QKParameter *parameters) {
    if (!QKNameIsEqualTo(name, QKN_idle)) {
        QKObject::timer(name, parameters);
        return;
    }
    // A closed control, or one whose tool is no longer browse, lets the chain of ticks lapse,
    // since nothing is booked on this path. mouseEnter can start it again.
    if (getOpenCount() == 0 || ToolOf(this) != kQKToolBrowse)
        return;
    bool sent = false, ok = true;
    if (hitsRect({m_mouse_x, m_mouse_y, 1, 1}))
        ok = sendTracked(kQKHandlesMouseWithin, QKN_mouseWithin, sent) && ok;
    // The call stands before "&& ok" so that it is made even after an earlier failure. The other
    // way round, an error in mouseWithin would suppress mouseStillDown.
    if (getStateBits(kQKControlStatePressed))
        ok = sendTracked(kQKHandlesMouseStillDown, QKN_mouseStillDown, sent) && ok;
    if (hasHandler(kQKHandlerKindMessage, QKN_idle)) {
        uint32_t status = message(QKN_idle, nullptr, true, false, false);
        if (Failed(status)) {
            reportScriptError();
            ok = false;
        } else
            sent = true;
    }
    // The next tick is booked only if something was sent and nothing failed. A control without
    // these handlers thus stops ticking, and a handler that ends in an error is not run again by
    // this chain.
    if (sent && ok && QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
}

// ---------------------------------------------------------------------------------------
// Mouse movement, entering and leaving.

void QKControl::signalMoved() {
    if ((getBookkeepingA() & kQKBookkeepingObserved) != 0) {
        setBookkeepingA(true, kQKBookkeepingChanged);
        QKobjectschanged = true;
    }
}

bool QKControl::mouseMove(int16_t x, int16_t y) {
    // Outside its rectangle a control that holds nothing of the pointer (no menu, grab,
    // move, resize, press or selection handles) takes no move and sends nothing in any
    // tool, since hitsRect never reaches past the rectangle: it only notes the point. This
    // is the answer the steps below give, without finding the tool through the parents
    // (the pointer passes over most of a group's children).
    if (!getStateBits(kQKObjectStateMenuOpen | kQKObjectStateGrabbed | kQKControlStateMoving | kQKControlStateResizing |
                      kQKObjectStateSelected | kQKControlStatePressed) &&
        !Inside(getRect(), x, y)) {
        if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
            return false;
        // A disabled control falls through instead: whether it notes the point depends on the
        // tool, which is looked up below.
        if (!getFlag(kQKObjectFlagDisabled)) {
            m_mouse_x = x, m_mouse_y = y;
            return false;
        }
    }
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseMove(x, y);
    uint32_t tool = ToolOf(this);
    if ((!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles) ||
        (getFlag(kQKObjectFlagDisabled) && tool == kQKToolBrowse))
        return false;
    if (getStateBits(kQKObjectStateGrabbed)) {
        m_mouse_x = x, m_mouse_y = y;
        QKRectangle r = getRect();
        // The offsets come from startGrab and keep the pointer at the same spot on the control:
        // with QKgrabx 20, a move to x 150 puts the left edge at 130.
        int16_t nx = int16_t(x - QKgrabx), ny = int16_t(y - QKgraby);
        if (nx != r.x || ny != r.y) {
            r.x = nx, r.y = ny;
            layerSetRect(r);
        }
        messageWithTwoNumbers(QKN_mouseMove, x, y);
        return true;
    }
    if (getStateBits(kQKControlStateMoving)) {
        m_mouse_x = x, m_mouse_y = y;
        dragSelectionTo(x, y);
        signalMoved();
        messageWithTwoNumbers(QKN_mouseMove, x, y);
        return true;
    }
    if (getStateBits(kQKControlStateResizing)) {
        // The point is not noted here because resizeByHandle does it through setLastMouse.
        resizeByHandle(x, y);
        signalMoved();
        messageWithTwoNumbers(QKN_mouseMove, x, y);
        return true;
    }
    // A selected control also takes points on its handles where hitsRect says no.
    // hitSelectionHandle overwrites the grab offsets, so it must be reached only after the grab,
    // move and resize branches, which still need them, have returned.
    bool hit = hitsRect({x, y, 1, 1}) ||
               (getStateBits(kQKObjectStateSelected) && Inside(getRect(), x, y) && hitSelectionHandle() != 0);
    bool pressed = getStateBits(kQKControlStatePressed);
    m_mouse_x = x, m_mouse_y = y;
    if ((hit || pressed) && (QKenteredcontrol == this || tool == kQKToolPointer))
        messageWithTwoNumbers(DragInProgress() ? QKN_dragMove : QKN_mouseMove, x, y);
    if (tool == kQKToolBrowse || tool == 10 || tool == kQKToolPointer)
        return pressed || hit;
    if (IsControlTool(tool))
        return pressed || (hit && getStateBits(kQKObjectStateSelected));
    return false;
}

void QKControl::takeMouseFocus(bool flag) {
    QKObject *parent = getParent();
    if (parent != nullptr && parent->getType() == kQKObjectTypeCard)
        static_cast<QKCard *>(parent)->takeMouseFocus(this);
    else
        QKObject::takeMouseFocus(flag);
}

void QKControl::mouseEnter() {
    // The control entered before is left first, so its leave message comes ahead of this control's
    // enter message. QKenteredcontrol takes the new value only at the end of the method.
    if (QKenteredcontrol != nullptr && QKenteredcontrol != this)
        QKenteredcontrol->mouseLeave();
    if (DragInProgress()) {
        QKdrag.accepted_action = 0;
        QKdrag.target = this;
        uint32_t status = message(QKN_dragEnter, nullptr, true, false, false);
        // A field open to typing takes dropped text unless a handler decided.
        bool unhandled = status == kQKExecutionStatusNotHandled || status == kQKExecutionStatusPass;
        QKField *field = getType() == kQKObjectTypeField ? static_cast<QKField *>(this) : nullptr;
        if (unhandled && field != nullptr && !field->getFlag(kQKFieldFlagLockText) && QKdragdata != nullptr &&
            QKdragdata->hasText()) {
            field->setState(true, kQKFieldStateDragOver);
            QKdrag.accepted_action = kQKDragActionCopy;
            field->showDropCaret();
            if (QKdisplay != nullptr)
                QKdisplay->delayMessage(this, QKN_internal2, QKsyncrate);
        }
    } else
        message(QKN_mouseEnter, nullptr, true, false, false);
    // This starts the chain that timer keeps going. mouseWithin is looked for along the whole
    // message chain, but idle in this object alone, and an object with its own idle handler gets
    // no tick from here.
    if (parseScript(true, false) && hasMessageHandlerInChain(QKN_mouseWithin) && !hasHandler(kQKHandlerKindMessage, QKN_idle) &&
        QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
    if (ToolOf(this) == kQKToolBrowse)
        QKTooltipSetTip(getTooltip());
    QKenteredcontrol = this;
}

// The control to leave comes from QKenteredcontrol, not from this object, so a call made on
// another control still sends the message to the one that was entered.
void QKControl::mouseLeave() {
    QKControl *entered = QKenteredcontrol;
    if (entered == nullptr)
        return;
    if (DragInProgress()) {
        entered->setState(false, kQKControlStateDropCaret | 0x10000);
        entered->message(QKN_dragLeave, nullptr, true, false, false);
        QKdrag.accepted_action = 0;
        QKdrag.target = nullptr;
    } else
        entered->message(QKN_mouseLeave, nullptr, true, false, false);
    QKenteredcontrol = nullptr;
}

void QKControl::mouseUnfocus() {
    if (QKenteredcontrol == this) {
        // A pressed control gets one last move at its noted point, then loses the press and the
        // grab before mouseRelease is sent, so the handler finds it released.
        if (getStateBits(kQKControlStatePressed)) {
            mouseMove(m_mouse_x, m_mouse_y);
            setState(false, kQKControlStatePressed | kQKObjectStateGrabbed);
            message(QKN_mouseRelease, nullptr, true, false, false);
        } else
            mouseLeave();
    }
    const QKRectangle &r = getRect();
    // The noted point goes one pixel up and left of the rectangle: for a control at 50,40 it
    // becomes 49,39. A later idle tick then finds no hit and sends no mouseWithin.
    m_mouse_x = int16_t(r.x - 1), m_mouse_y = int16_t(r.y - 1);
}

// ---------------------------------------------------------------------------------------
// Grab.

void QKControl::startGrab() {
    if (!getStateBits(kQKControlStatePressed))
        return;
    setState(true, kQKObjectStateGrabbed);
    QKgrabx = int16_t(m_mouse_x - getRect().x);
    QKgraby = int16_t(m_mouse_y - getRect().y);
}

void QKControl::endGrab(uint16_t button) {
    setState(false, kQKObjectStateGrabbed);
    redrawAll();
    messageWithNumber(QKN_mouseUp, button);
}

// ---------------------------------------------------------------------------------------
// Paste and attach.

void QKControl::paste() {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr || stack->getOpenCount() == 0 || stack->getMode() != 1)
        return;
    QKCard *card = stack->getCurrentCard();
    if (card == nullptr)
        return;
    setParent(card);
    // The zero makes attach ask the stack for a new id; otherwise the control would keep the one
    // it came with.
    setId(0);
    QKRectangle r = getRect();
    const QKRectangle &c = card->getRect();
    // The middle of the control decides: if it lies on the card, the position is kept even when
    // the edges stick out. Otherwise the control is centred, so a width of 100 on a card 400 wide
    // at x 0 gives x 150.
    if (!Inside(c, int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2))) {
        r.x = int16_t(c.x + (int32_t(c.width) - r.width) / 2);
        r.y = int16_t(c.y + (int32_t(c.height) - r.height) / 2);
        setRect(r);
    }
    attach(0, false);
    if (ToolOf(this) == kQKToolPointer && getOpenCount() != 0) {
        QKSelectionListClearSilently();
        setState(true, kQKObjectStateSelected);
        QKSelectionListAdd(this);
        message(QKN_selectedObjectChanged, nullptr, true, false, false);
        redrawAll();
    }
}

// Ids for the children of a group that have none, at any depth.
static void GiveChildIds(QKObject *group, QKStack *stack);

// The parent must be set before this is called. Position, id, visibility and the owners' lists are
// settled first and the new message goes last, so its handler finds the control in place.
void QKControl::attach(uint32_t kind, bool hidden) {
    QKStack *stack = getStack();
    QKRectangle r = getRect();
    // In a new control the position -1,-1 stands for "none given" and asks for the centre of the
    // card.
    if (kind == kQKAttachNew && r.x == -1 && r.y == -1) {
        QKCard *card = CardOf(this);
        if (card != nullptr) {
            const QKRectangle &c = card->getRect();
            r.x = int16_t(c.x + (int32_t(c.width) - r.width) / 2);
            r.y = int16_t(c.y + (int32_t(c.height) - r.height) / 2);
            setRect(r);
        }
    } else if (kind == kQKAttachDuplicate) {
        r.x = int16_t(r.x + kQKControlPasteOffset);
        r.y = int16_t(r.y + kQKControlPasteOffset);
        setRect(r);
    }
    // An id that is already there is kept. The walk through a group's children starts only when
    // the group itself had no id.
    if (getId() == 0 && stack != nullptr) {
        setId(stack->newId());
        if (getType() == kQKObjectTypeGroup)
            GiveChildIds(this, stack);
    }
    if (hidden)
        setFlag(false, kQKObjectFlagVisible);
    if (ParentIsGroup(this)) {
        getParent()->addControl(this, nullptr);
    } else {
        QKCard *card = CardOf(this);
        if (stack != nullptr)
            stack->appendControl(this);
        if (card != nullptr)
            card->addControl(this);
    }
    // A group placed here hears "newBackground" from its clone, not again from here.
    sendNewMessage(false);
}

// The parameters are not a position here: x is passed on as the kind of attach, and a y other than
// zero hides the copy. True with a null r_copy means that the copy was attached but did not
// outlive the handlers.
bool QKControl::cloneAttached(int16_t x, int16_t y, QKControl *&r_copy) {
    r_copy = nullptr;
    QKControl *copy = clone(false, 0, 0);
    if (copy == nullptr)
        return false;
    // The handle outlives the copy. attach sends messages whose handlers may delete the copy, so
    // exists() is asked before each later use of it. Without a handle the copy has no owner yet
    // and is deleted at once.
    QKObjectHandle *handle = copy->getHandle();
    if (handle == nullptr) {
        delete copy;
        return false;
    }
    copy->attach(uint32_t(uint16_t(x)), y != 0);
    if (handle->exists() && copy->getType() == kQKObjectTypeGroup) {
        QKStack *stack = getStack();
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        if (card != nullptr)
            card->message(QKN_newBackground, nullptr, true, false, false);
    }
    if (handle->exists())
        r_copy = copy;
    handle->release();
    return true;
}

// ---------------------------------------------------------------------------------------
// Selection, deletion, undo.

void QKControl::select() {
    setState(true, kQKObjectStateSelected);
    keyUnfocus();
    setLayerChanged();
    redrawAll();
}

void QKControl::deselect() {
    if (!getStateBits(kQKObjectStateSelected))
        return;
    setLayerChanged();
    // The gesture bits go with the selection, so a drag or resize under way stops at the next
    // mouseMove, without the messages that endEditGesture would send.
    setState(false, kQKControlStateCreating | kQKObjectStateSelected | kQKControlStateMoving | kQKControlStateResizing);
    redrawAll();
}

static QKNameRef DeleteMessageOf(uint32_t type) {
    switch (type) {
    case kQKObjectTypeButton:
        return QKN_deleteButton;
    case kQKObjectTypeScrollbar:
        return QKN_deleteScrollbar;
    case kQKObjectTypePlayer:
        return QKN_deletePlayer;
    case kQKObjectTypeImage:
        return QKN_deleteImage;
    case kQKObjectTypeGraphic:
        return QKN_deleteGraphic;
    case kQKObjectTypeEPS:
        return QKN_deleteEPS;
    case kQKObjectTypeField:
        return QKN_deleteField;
    default:
        return nullptr;
    }
}

static bool RefuseDelete() {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(kQKExecErrorControlCantDelete, 0, 0);
    return false;
}

// The delete messages; false when a handler took the control away meanwhile (then it must
// not be touched).
static bool SendDeleteMessages(QKControl *control) {
    QKObjectHandle *self = control->getHandle();
    if (self == nullptr)
        return false;
    {
        // The guard lasts for this block alone. A handler that tries to delete the same control
        // meanwhile is refused through holdsDeleting.
        QKDeletionGuard deleting(control);
        if (control->getType() == kQKObjectTypeGroup) {
            control->message(QKN_deleteGroup, nullptr, true, false, false);
            if (self->exists())
                control->message(QKN_deleteBackground, nullptr, true, false, false);
        } else if (QKNameRef name = DeleteMessageOf(control->getType()); name != nullptr)
            control->message(name, nullptr, true, false, false);
    }
    // A handler may have deleted the control or taken it out of its parent. exists() is asked
    // first because getParent reads the control.
    bool here = self->exists() && control->getParent() != nullptr;
    self->release();
    return here;
}

// A control whose delete is under way, or that holds one, is not deleted again.
bool QKControl::deleteObject() {
    QKStack *stack = getStack();
    if (getParent() == nullptr || getRunningHandlerDepth() != 0 || (stack != nullptr && stack->getCantModify()) ||
        QKDeletionGuard::holdsDeleting(this))
        return RefuseDelete();
    if (!SendDeleteMessages(this))
        return false;
    // Read again, because the handlers may have moved the control to another stack.
    stack = getStack();
    if (ParentIsGroup(this))
        getParent()->removeControl(this);
    else {
        QKCard *card = CardOf(this);
        // findEntry is asked first so that a control not on that card is still taken out of the
        // stack. If the card refuses the removal, the delete ends before the stack is touched.
        if (card != nullptr && card->findEntry(this) != nullptr && !card->removeControl(this, true))
            return false;
        if (stack != nullptr)
            stack->removeControl(this);
    }
    // The drag globals must not go on pointing to this control once it is deleted.
    if (QKdrag.target == this) {
        QKdrag.target = nullptr;
        QKdrag.drop_field = nullptr;
    }
    if (QKdrag.source == this)
        QKdrag.source = nullptr;
    if (QKdragsource == this)
        QKdragsource = nullptr;
    return QKObject::deleteObject();
}

// The move, resize and delete cases rewrite the record for the opposite step, so a second call
// with the same record redoes the change.
void QKControl::undo(QKUndoRecord *record) {
    switch (record->kind) {
    case kQKUndoMove:
        if (!getFlag(kQKObjectFlagLockLocation)) {
            QKRectangle r = getRect();
            // A move by dx 10 is undone by going 10 to the left. The record then holds -10, so the
            // next call goes 10 to the right again.
            r.x = int16_t(r.x - record->dx);
            r.y = int16_t(r.y - record->dy);
            record->dx = int16_t(-record->dx);
            record->dy = int16_t(-record->dy);
            layerSetRect(r);
            signalGroupBoundsChanged();
        }
        break;
    case kQKUndoResize: {
        QKRectangle r = getRect();
        layerSetRect(record->rect);
        record->rect = r;
        break;
    }
    case kQKUndoDeleted: {
        QKStack *stack = getStack();
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        if (stack != nullptr)
            stack->appendControl(this);
        if (card != nullptr) {
            card->addControl(this);
            // The old value is put back rather than false, so a caller that had already set the
            // flag keeps it.
            bool old_relayer = QKrelayergroupedcontrols;
            QKrelayergroupedcontrols = true;
            card->setLayer(this, record->layer);
            QKrelayergroupedcontrols = old_relayer;
        }
        // Messages are locked while the control joins the selection, and selectedObjectChanged is
        // posted through the display afterwards instead of being sent in the middle of the undo.
        bool old_lock = QKlockmessages;
        QKlockmessages = true;
        QKSelectionListAdd(this);
        QKlockmessages = old_lock;
        if (QKdisplay != nullptr)
            QKdisplay->postMessage(this, QKN_selectedObjectChanged, nullptr, nullptr);
        record->kind = kQKUndoRestored;
        break;
    }
    case kQKUndoRestored:
        // A deleted control stays out of the selection: deleting the selection again would
        // otherwise record a second entry owning it.
        QKSelectionListRemove(this);
        deleteObject();
        record->kind = kQKUndoDeleted;
        break;
    default:
        QKObject::undo(record);
        break;
    }
}

// The children form a ring, so the walk ends on return to the head and not at a null. Subgroups
// are entered even when they have an id, since their children may lack one.
static void GiveChildIds(QKObject *group, QKStack *stack) {
    QKControl *head = static_cast<QKGroup *>(group)->getChildren();
    QKControl *child = head;
    if (child == nullptr)
        return;
    do {
        if (child->getId() == 0)
            child->setId(stack->newId());
        if (child->getType() == kQKObjectTypeGroup)
            GiveChildIds(child, stack);
        child = static_cast<QKControl *>(child->next());
    } while (child != head);
}
