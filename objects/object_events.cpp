// The object base's virtual operations that are not the message path's: tables and the
// visitor, focus traversal, the popped-up menu protocol, delete, paste and undo, shapes
// and the effective rectangle (see object.h).
//
// A popped-up menu is a stack shown as a menu for an object (a button): while it is open,
// the object holds the mouse grab (run-time bit 31) and passes pointer moves, presses and
// releases on to the menu stack; the release that ends the click which opened the menu is
// recognised by its distance from the click position and ignored.
#include "objects/object_events.h"

#include "controls/button.h"

#include "objects/event_dispatch.h"

#include "stacks/dispatcher.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "objects/object.h"
#include "objects/control.h"
#include "objects/object_handle.h"
#include "objects/object_visitor.h"
#include "script/property_table.h"
#include "stacks/stack.h"
#include "script/execution_context.h"
#include "script/parent_script.h"

#include <cstdio>
#include <cstdlib>

QKStack *QKshownmenu;
QKObject *QKmenuowner;
uint16_t QKopenmenucount;
bool QKmenurelease;
QKObject *QKdragsource;

// Every program that links the object model dispatches the queue's records to it.
[[maybe_unused]] static const bool s_event_host_installed = (QKEventQueueSetHost(&kQKObjectEventHost), true);

bool QKObject::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    return visitor.onObject(this);
}

void QKObject::keyFocus() {}
void QKObject::keyUnfocus() {}
void QKObject::mouseUnfocus() {}
void QKObject::recompute() {}
void QKObject::freeUndo(QKUndoRecord *record) {}
void QKObject::relayer(QKControl *control, QKControl *before) {}
void QKObject::removeControl(QKControl *control) {}
void QKObject::addControl(QKControl *control, QKControl *before) {}
bool QKObject::mouseDoubleDown(uint16_t button) { return false; }
bool QKObject::mouseDoubleUp(uint16_t button) { return false; }
uint16_t QKObject::getFocusBorderWidth() const { return 0; }
bool QKObject::imageChanged(QKImage *image, bool deleted) { return false; }

void QKObject::setRect(const QKRectangle &rect) { m_rect = rect; }
void QKObject::select() { m_state |= kQKObjectStateSelected; }
void QKObject::deselect() { m_state &= ~kQKObjectStateSelected; }

// Traversal takes an object that is on, not focused already, visible (or invisible objects
// are shown) and enabled.
static bool CanTakeFocus(const QKObject *object) {
    return object->getFlag(kQKObjectFlagTraversalOn) && !object->getStateBits(kQKObjectStateFocused) &&
           (object->getFlag(kQKObjectFlagVisible) || QKshowinvisibles) && !object->getFlag(kQKObjectFlagDisabled);
}

bool QKObject::focusNext(bool flag) { return CanTakeFocus(this); }
bool QKObject::focusPrevious(bool flag) { return CanTakeFocus(this); }

void QKObject::takeMouseFocus(bool flag) {
    if (m_parent != nullptr)
        m_parent->takeMouseFocus(flag);
}

// ---------------------------------------------------------------------------------------
// The popped-up menu.

bool QKObject::openMenu(QKStack *menu_stack) {
    if (QKshownmenu != nullptr)
        return false;
    QKshownmenu = menu_stack;
    if (QKdisplay != nullptr)
        QKdisplay->grabPointer(getStackWindow());
    if (QKdispatcher != nullptr)
        QKdispatcher->setMouseGrabber(this);
    m_state |= kQKObjectStateMenuOpen;
    QKopenmenucount++;
    QKmenuowner = this;
    QKclickloc = QKmouseloc;
    return true;
}

// The pointer position in the menu stack's coordinates.
static QKPoint PointInMenu(QKObject *object, int16_t x, int16_t y) {
    QKPoint point = {x, y};
    QKStack *stack = object->getStack();
    if (stack != nullptr)
        stack->convertPointToStack(QKshownmenu, point);
    return point;
}

bool QKObject::mouseMove(int16_t x, int16_t y) {
    if ((m_state & kQKObjectStateMenuOpen) == 0 || QKshownmenu == nullptr)
        return false;
    QKPoint point = PointInMenu(this, x, y);
    QKshownmenu->mouseMove(point.x, point.y);
    return true;
}

// The cascading button under the pointer on a menu's current card, or none.
static QKButton *CascadeUnderPointer(QKStack *menu) {
    QKCard *card = menu != nullptr ? menu->getCurrentCard() : nullptr;
    QKControl *control = card != nullptr ? card->getMouseControl() : nullptr;
    if (control == nullptr || control->getType() != kQKObjectTypeButton)
        return nullptr;
    QKButton *button = static_cast<QKButton *>(control);
    return button->getMenuMode() == kQKMenuModeCascade ? button : nullptr;
}

bool QKObject::mouseDown(uint16_t button) {
    if ((m_state & kQKObjectStateMenuOpen) == 0)
        return false;
    QKCard *card = QKshownmenu != nullptr ? QKshownmenu->getCurrentCard() : nullptr;
    if (card != nullptr) {
        QKPoint point = PointInMenu(this, QKmouseloc.x, QKmouseloc.y);
        if (QKRectangleContainsPoint(card->getRect(), point.x, point.y)) {
            m_state |= kQKObjectStateMenuPressed;
            QKshownmenu->mouseDown(button);
            return true;
        }
    }
    // The cascading submenus open below the menu, each under the pointer of the one above;
    // the walk is bounded so that menus naming each other cannot hold it.
    QKStack *level = QKshownmenu;
    for (uint32_t depth = 0; depth < 32; depth++) {
        QKButton *cascade = CascadeUnderPointer(level);
        QKStack *submenu = cascade != nullptr ? cascade->getMenuStack() : nullptr;
        QKCard *sub_card = submenu != nullptr ? submenu->getCurrentCard() : nullptr;
        if (sub_card == nullptr)
            break;
        QKPoint point = {QKmouseloc.x, QKmouseloc.y};
        if (QKStack *stack = getStack())
            stack->convertPointToStack(submenu, point);
        if (QKRectangleContainsPoint(sub_card->getRect(), point.x, point.y)) {
            m_state |= kQKObjectStateMenuPressed;
            return true;
        }
        level = submenu;
    }
    closeMenu(false, true);
    m_state &= ~kQKObjectStateMenuPressed;
    return false;
}

bool QKObject::mouseUp(uint16_t button) {
    if ((m_state & kQKObjectStateMenuOpen) == 0)
        return false;
    if (std::abs(QKmouseloc.x - QKclickloc.x) < QKdragdelta && std::abs(QKmouseloc.y - QKclickloc.y) < QKdragdelta)
        return true;
    m_state &= ~kQKObjectStateMenuPressed;
    QKStack *menu = QKshownmenu;
    if (QKButton *cascade = CascadeUnderPointer(menu)) {
        cascade->mouseUp(button);
        closeMenu(true, true);
        return true;
    }
    closeMenu(true, true);
    if (menu != nullptr) {
        bool saved = QKmenurelease;
        QKmenurelease = true;
        QKStringRef text = nullptr;
        uint32_t item = 0;
        if (menu->getMenuItemText(button, text, item))
            QKValueRelease(text);
        QKmenurelease = saved;
    }
    return true;
}

void QKObject::closeMenu(bool unfocus, bool cascade_flag) {
    if ((m_state & kQKObjectStateMenuOpen) == 0)
        return;
    if (QKdisplay != nullptr)
        QKdisplay->ungrabPointer();
    m_state &= ~kQKObjectStateMenuOpen;
    if (QKdispatcher != nullptr)
        QKdispatcher->clearMouseGrabber();
    if (getType() >= kQKObjectTypeGroup)
        if (QKControl *control = dynamic_cast<QKControl *>(this))
            control->layerRedrawAll();
    QKStack *menu = QKshownmenu;
    if (menu != nullptr) {
        if (unfocus && (m_state & kQKObjectStateMenuPressed) == 0) {
            menu->setState(true, kQKObjectStateFocused);
            menu->keyUnfocus();
        }
        if (QKButton *cascade = CascadeUnderPointer(menu))
            cascade->closeMenu(unfocus, cascade_flag);
        menu->close();
    }
    if (QKopenmenucount > 0)
        QKopenmenucount--;
    QKshownmenu = nullptr;
    if (QKmenuowner == this)
        QKmenuowner = nullptr;
}

// ---------------------------------------------------------------------------------------
// Delete, paste and undo.

bool QKObject::deleteObject() {
    if (isBehaviorSource())
        QKParentScriptClearObject(this);
    if (m_weak_handle != nullptr) {
        m_weak_handle->clear();
        m_weak_handle = nullptr;
    }
    if ((m_bookkeeping_a & kQKBookkeepingInIdCache) != 0) {
        QKStack *stack = getStack();
        if (stack != nullptr)
            stack->uncacheControlId(this);
    }
    return true;
}

// "Object: ERROR tried to <what> <name>" on the standard error stream.
static void WriteObjectError(const char *what, const QKObject *object) {
    char *name = object->getNameAsCString();
    char line[512];
    int n = std::snprintf(line, sizeof line, "Object: ERROR tried to %s %s\n", what, name != nullptr ? name : "");
    QKMemoryDeallocate(name);
    if (n > 0)
        QKEngineWriteStandardError(line, n < int(sizeof line) ? uint32_t(n) : uint32_t(sizeof line - 1));
}

void QKObject::paste() { WriteObjectError("paste", this); }
void QKObject::undo(QKUndoRecord *record) { WriteObjectError("undo", this); }

// ---------------------------------------------------------------------------------------
// Shapes and rectangles.

bool QKObject::lockShape(QKObjectShape &r_shape) {
    r_shape.kind = kQKShapeRectangle;
    r_shape.rect = m_rect;
    return true;
}

void QKObject::unlockShape(QKObjectShape &x_shape) {}

QKRectangle QKObject::getEffectiveRect(bool include_focus_border) {
    if (!include_focus_border)
        return m_rect;
    return QKRectangleInset(m_rect, int16_t(-int32_t(getFocusBorderWidth())));
}

