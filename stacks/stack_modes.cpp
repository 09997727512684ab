// Window modes (see stack.h): opening a stack in a mode with its placement, pre-open and
// open messages and the modal loop, closing it, its rectangle and the messages that follow
// the window, iconifying and the window title.
//
// The stack's icon image is in use while the stack is open; the "windowShape" image gives
// the window its mask.
#include "stacks/stack.h"

#include <vector>

#include "controls/tooltip.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "objects/deletion_guard.h"
#include "objects/engine_utilities.h"
#include "objects/object_handle.h"
#include "runtime/deferred_actions.h"
#include "objects/object_list.h"
#include "runtime/display.h"
#include "runtime/engine_state.h"
#include "runtime/event_queue.h"
#include "runtime/mode_hooks.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/execution_globals.h"
#include "stacks/dispatcher.h"
#include "stacks/stack_window_provider.h"
#include "util/cstring.h"

namespace {

// Only the error status counts as a failure. Whatever else a message answers lets the sequence of
// open or close messages go on.
bool Failed(uint32_t status) {
    return status == kQKExecutionStatusError;
}

// Modes 7 to 11 are the candidates for fitMenu. openInMode still leaves out mode 11, and mode 9
// when the look and feel is 5.
bool IsMenuMode(int32_t mode) {
    return mode >= 7 && mode <= 11;
}

// The stack's rectangle placed against R by a horizontal (1-5) and a vertical (6-10) code.
QKRectangle Place(QKRectangle rect, const QKRectangle &r, int h, int v) {
    // Worked out in 32 bits, since a sum of position and size can leave the 16-bit range before it
    // is narrowed at the end. A code outside its range leaves that coordinate as it was.
    int32_t x = rect.x, y = rect.y;
    // 1 and 5 put the rectangle just outside the left and right edge of R, 2 and 4 line it up with
    // those edges from inside, and 3 centres it. With r.x 100, r.width 400 and a rectangle 200
    // wide, code 3 gives x = 100 + (400 - 200) / 2 = 200, and code 5 gives 500.
    switch (h) {
    case 1: x = r.x - rect.width; break;
    case 2: x = r.x; break;
    case 3: x = r.x + (int32_t(r.width) - rect.width) / 2; break;
    case 4: x = r.x + r.width - rect.width; break;
    case 5: x = r.x + r.width; break;
    }
    // The same scheme from top to bottom: 6 above, 7 top edges level, 8 centred, 9 bottom edges
    // level, 10 below.
    switch (v) {
    case 6: y = r.y - rect.height; break;
    case 7: y = r.y; break;
    case 8: y = r.y + (int32_t(r.height) - rect.height) / 2; break;
    case 9: y = r.y + r.height - rect.height; break;
    case 10: y = r.y + r.height; break;
    }
    rect.x = int16_t(x);
    rect.y = int16_t(y);
    return rect;
}

// The monitor is chosen by the one pixel at the centre of R, so a rectangle that straddles two
// monitors belongs to the one that holds its centre. Null without a display; callers then skip
// their fitting.
const QKDisplayInfo *MonitorAt(const QKRectangle &r) {
    if (QKdisplay == nullptr)
        return nullptr;
    QKRectangle centre = {int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2), 1, 1};
    return QKdisplay->findDisplayForRect(centre);
}

// Once a handler quit the engine ("shutDown" has gone), no open message follows it.
bool Quitting() {
    return QKquitflag != 0;
}

// The rest of an open's messages are skipped when a handler went to another card or quit.
bool Skips(QKStack *stack, QKCard *card) {
    // Callers write Skips(...) || step, so true counts as success: leaving the card or quitting
    // drops the remaining steps without making the open fail.
    return stack->getCurrentCard() != card || Quitting();
}

// Whether the pointer (asked from the display, screen coordinates) lies inside the card
// of the stack's window.
bool PointerIn(QKStack *stack, QKCard *card) {
    if (card == nullptr || QKdisplay == nullptr)
        return false;
    int16_t x = 0, y = 0;
    QKdisplay->queryMouse(x, y);
    QKRectangle window = stack->getRect(), r = card->getRect();
    // Screen to card coordinates: the window's origin is taken off, and the scroll is added
    // because the card extends above the visible part. With the window at y 100, a scroll of 20
    // and the pointer at 150, cy is 70. The right and bottom edges lie outside.
    int32_t cx = x - window.x, cy = y - window.y + stack->getScroll();
    return cx >= r.x && cy >= r.y && cx < r.x + r.width && cy < r.y + r.height;
}

// The icon images in use: one entry for each open stack whose icon names an image. Weak
// handles: a stack or image that goes away while open leaves an entry that is skipped.
struct IconUse {
    // Both handles are owned by the entry and released in DropIconUse. They must be asked with
    // exists() before getObject() is used.
    QKObjectHandle *stack;
    QKObjectHandle *image;
};
std::vector<IconUse> s_icon_uses;

// The image handle is copied out first because the erase destroys the entry. The entry leaves the
// list before the image is closed, so nothing that runs during the close can find it there. The
// handle is released last, since the image is reached through it.
void DropIconUse(size_t i) {
    QKObjectHandle *image = s_icon_uses[i].image;
    s_icon_uses[i].stack->release();
    s_icon_uses.erase(s_icon_uses.begin() + std::ptrdiff_t(i));
    if (image->exists())
        static_cast<QKImage *>(image->getObject())->close();
    image->release();
}

void CloseIconImage(QKStack *stack) {
    // Runs from the end because DropIconUse erases by index, which shifts the later entries down.
    // Entries whose stack has gone are swept out on the same pass.
    for (size_t i = s_icon_uses.size(); i-- > 0;)
        if (!s_icon_uses[i].stack->exists() || s_icon_uses[i].stack->getObject() == stack)
            DropIconUse(i);
}

void OpenIconImage(QKStack *stack) {
    // An entry left from an earlier open goes first, which keeps one entry for a stack and its
    // image opens and closes in balance.
    CloseIconImage(stack);
    QKObject *found = stack->icon != 0 ? stack->resolveImageById(stack->icon) : nullptr;
    if (found == nullptr || found->getType() != kQKObjectTypeImage)
        return;
    // The entry needs both handles. When one can't be had, the other is released and the image is
    // not opened, so there is no open without an entry to close it later.
    QKObjectHandle *stack_handle = stack->getHandle(), *image_handle = found->getHandle();
    if (stack_handle == nullptr || image_handle == nullptr) {
        if (stack_handle != nullptr)
            stack_handle->release();
        if (image_handle != nullptr)
            image_handle->release();
        return;
    }
    // Matched by the close in DropIconUse.
    static_cast<QKImage *>(found)->open();
    s_icon_uses.push_back(IconUse{stack_handle, image_handle});
}

} // namespace

void QKStack::showWindowForMode() {
    // True is passed for modes 7 and up, which take in the menu modes and the drawer mode 13.
    showWindow(m_mode >= 7);
}

// The stack's rectangle placed for the mode (step "placement" of an open).
void QKStack::placeForMode(const QKRectangle &r, QKObject *parent) {
    // Modes that are not listed, and modes 1 and 2, return before the rectangle is stored and so
    // keep their own position. The others compute a new one from R and store it at the end.
    QKRectangle rect = getRect();
    switch (m_mode) {
    case 1:
    case 2:
        QKhomestack = this;
        return;
    case 5:
    case 6:
    case 15:
        rect = Place(rect, r, 3, 8);
        break;
    case 9:
        if (QKlookandfeel != 5) {
            // The anchor rectangle is moved so that the point menuAnchor pixels down the menu
            // lands on the vertical middle of R. With r.y 200, a height of 20 and menuAnchor 50,
            // the menu's top is 160 and its anchor point is at 210.
            QKRectangle anchor = r;
            anchor.y = int16_t(r.y + r.height / 2 - menuAnchor);
            rect = Place(rect, anchor, 3, 7);
            break;
        }
        // Under look and feel 5, mode 9 is placed like mode 7: below R, or above it.
        [[fallthrough]];
    case 7:
    case 11:
    case 14: {
        const QKDisplayInfo *monitor = MonitorAt(r);
        bool above = false;
        if (monitor != nullptr) {
            const QKRectangle &w = monitor->workarea;
            // The menu goes above R only when it would run past the bottom margin and also has
            // room above. In a work area from 0 to 1000, with R at y 900, 20 high, and a menu 200
            // high, 1120 > 992 and 700 > 8 both hold, so it opens at y 700. If neither side has
            // room it stays below, and fitMenu deals with the overflow in the modes that call it.
            above = r.y + r.height + rect.height > w.y + w.height - 8 && r.y - rect.height > w.y + 8;
        }
        rect = Place(rect, r, 2, above ? 6 : 10);
        break;
    }
    case 8:
        // With edge 1 the caller's rectangle is taken whole, size included; otherwise the menu
        // keeps its size and goes to the pointer.
        if (drawerEdge == 1)
            rect = r;
        else {
            QKPoint at = {0, 0};
            if (QKmousestack == nullptr && QKdisplay != nullptr)
                QKdisplay->queryMouse(at.x, at.y);
            else if (QKmousestack != nullptr) {
                QKStack *over = nullptr;
                QKdisplay->getMouseLoc(over, at);
                QKRectangle content = QKmousestack->getContentRect();
                at.x = int16_t(at.x + content.x);
                at.y = int16_t(at.y + content.y);
            }
            // A reference of one pixel with codes 2 and 7 puts the menu's top left corner exactly
            // on the pointer.
            rect = Place(rect, QKRectangle{at.x, at.y, 1, 1}, 2, 7);
        }
        break;
    case 10:
        // Placed to the right of R but 4 pixels back and up, so that it overlaps R. With R at
        // (100, 50) and 80 wide, the menu starts at (176, 46).
        rect = Place(rect, QKRectangle{int16_t(r.x - 4), int16_t(r.y - 4), r.width, r.height}, 5, 7);
        break;
    case 13: {
        if (parent == nullptr)
            return;
        QKRectangle p = parent->getRect();
        QKRectangle ref = r;
        int h = 1, v = 8;
        // A drawer may not be longer than the parent side it is attached to: edges 7 and 8 limit
        // its width, the other edges its height.
        if (drawerEdge == 7 || drawerEdge == 8)
            rect.width = std::min(rect.width, p.width);
        else
            rect.height = std::min(rect.height, p.height);
        // The reference rectangle is widened or moved on the drawer's side before placing, which
        // leaves a gap to R: 18 pixels for the left and right, 25 for the top and bottom. Edge 5
        // gives x = r.x + r.width + 18, edge 7 gives y = r.y - 25 - height, edge 8 goes below, and
        // other values go to the left. Along the other axis the drawer is centred.
        if (drawerEdge == 5) {
            ref.width = uint16_t(ref.width + 18);
            h = 5;
        } else if (drawerEdge == 7) {
            ref.y = int16_t(ref.y - 25);
            h = 3, v = 6;
        } else if (drawerEdge == 8) {
            ref.height = uint16_t(ref.height + 25);
            h = 3, v = 10;
        } else
            ref.x = int16_t(ref.x - 18);
        rect = Place(rect, ref, h, v);
        break;
    }
    default:
        return;
    }
    // The base class's setter is used on purpose. QKStack::setRect would set
    // kQKStackStateRectChanged when the position moves, and openInMode tests that bit to decide
    // whether the rectangle is still to be constrained to the screen.
    QKObject::setRect(rect);
}

// Menus fitted into the work area of the monitor under their centre, 8 pixels in.
void QKStack::fitMenu(const QKRectangle &r) {
    const QKDisplayInfo *monitor = MonitorAt(getRect());
    if (monitor == nullptr)
        return;
    const QKRectangle &w = monitor->workarea;
    int32_t top = w.y + 8, bottom = w.y + w.height - 8, left = w.x + 8, right = w.x + w.width - 8;
    QKRectangle rect = getRect();
    // The full height is kept before any shrinking, and only while none is recorded, so a second
    // fitting does not take a shortened height for the real one.
    if ((menuFlags & 1) != 0 && menuHeight == 0)
        menuHeight = rect.height;
    int32_t y = std::max<int32_t>(rect.y, top), height = rect.height;
    // Set whenever the bottom margin is crossed, even if sliding the menu up is enough. A slid
    // menu could cover R, which is why the step further down places it again.
    bool too_tall = false;
    if (y + height > bottom) {
        too_tall = true;
        // Taller than the work area less both margins: the menu is cut to that height and starts
        // at the top margin. Otherwise it keeps its height and slides up until its bottom meets
        // the margin.
        if (height > int32_t(w.height) - 16) {
            height = int32_t(w.height) - 16;
            y = top;
        } else
            y = bottom - height;
    }
    int32_t x = std::max<int32_t>(rect.x, left);
    if (x + rect.width > right)
        x = right - rect.width;
    // R in the upper half of the work area has more room below it, in the lower half more room
    // above it.
    bool upper = r.y < w.y + w.height / 2;
    // Mode 8 is left where the first pass put it, since it opens at a point and has no R to keep
    // uncovered.
    if (too_tall && m_mode != 8) {
        if (upper) {
            // The menu starts just under R and loses what it moved down, so its bottom stays put.
            // In a work area from 0 to 800, with R at y 100, 20 high, a menu 700 high was slid to
            // y 92; moved is 28, and the menu becomes y 120, height 672, still ending at 792.
            int32_t moved = r.y + r.height - y;
            y = r.y + r.height;
            height -= moved;
        } else {
            y = r.y - height;
            if (y < top) {
                y = top;
                height = r.y;
            }
        }
    }
    rect.x = int16_t(x);
    rect.y = int16_t(y);
    // Clamped at 0 because the field is unsigned: a negative height would turn into a huge one.
    rect.height = uint16_t(std::max<int32_t>(height, 0));
    // The limits are pinned to the height in view, while menuHeight still holds the full one.
    if ((menuFlags & 1) != 0)
        minHeight = maxHeight = rect.height;
    QKObject::setRect(rect);
}

// Opens the stack, or brings it forward when it is already open in the wanted mode. The order
// matters: the window is made ready, the open is counted, the rectangle is placed, the pre-open
// messages run under a locked screen, and only then is the window moved and shown and the open
// messages sent. Modes 5 and 6 stay in here until their loop ends. False means that a handler
// failed while its card was still the current one, or that the modal loop closed the stack itself.
bool QKStack::openInMode(const QKRectangle &r, int32_t mode, QKObject *parent, int32_t edge) {
    // A handler that opens the stack again while it is being opened or closed lands here and gets
    // true, with nothing done twice.
    if (getStateBits(kQKStackStateOpening | kQKStackStateClosing | kQKStackStateBeingDestroyed))
        return true;
    // A stack that is wanted again must not stay on the list of stacks to destroy.
    if (QKstackstodestroy != nullptr)
        QKstackstodestroy->remove(this);
    // 16 asks the stack to choose: an open one keeps its mode, a closed one goes by its style.
    // Style 0 gives mode 1, and any other style gives style + 2, so style 3 opens in mode 5.
    if (mode == 16)
        mode = getOpenCount() != 0 ? m_mode : (getStyle() == 0 ? 1 : int32_t(getStyle()) + 2);
    if (mode == 1 && getCantModify())
        mode = 2;
    bool lock_messages = QKlockmessages;
    bool locked_here = false;
    if (getOpenCount() != 0) {
        // Already open in this mode and given no new parent: no messages are sent and the open
        // count does not change. The window is only uniconified, or raised and perhaps focused,
        // and the stack moves to the top.
        if (mode == m_mode && parent == nullptr) {
            if (isIconic()) {
                if (m_window != nullptr && QKdisplay != nullptr)
                    QKdisplay->uniconifyWindow(m_window);
                setIconicState(false);
            } else if (getStateBits(kQKStackStateDeferWindow) || QKScreenIsLocked()) {
                // The window can't be raised now, so the wish is left in the state bits and a
                // redraw is requested to carry it out.
                setState(true, kQKStackStateReopen);
                QKRedrawRequest();
            } else if (m_window != nullptr && QKdisplay != nullptr) {
                QKdisplay->raiseWindow(m_window);
                // Mode 4 and modes 7 and up are raised without being given the input focus.
                if (m_mode < 7 && m_mode != 4 && getFlag(kQKObjectFlagVisible) &&
                    !getStateBits(kQKStackStateKeyFocus | kQKStackStateDeferWindow | kQKStackStateOpening |
                                  kQKStackStateIconic | kQKStackStateClosing))
                    QKdisplay->setInputFocus(m_window);
            }
            if (QKstacks != nullptr)
                QKstacks->top(this);
            if (getFlag(kQKStackFlagDynamicPaths))
                QKdynamicpath = m_current_card;
            return true;
        }
        // A change of mode or parent closes the stack first. The message lock is held from here to
        // the end of the reopening, and both later exits put the caller's value back, but only
        // when it was changed here.
        QKlockmessages = true;
        locked_here = true;
        close();
    }
    // Window preparation.
    if ((mode != m_mode || parent != nullptr) && m_window != nullptr) {
        // The shown title is forgotten along with the window; otherwise updateWindowTitle would
        // find the text unchanged and never give it to the new window.
        destroyWindow();
        clearShownTitle();
    }
    m_mode = mode;
    drawerEdge = edge;
    // Without a parent the present owner is used for placing. A parent that is a stack becomes the
    // owner; another kind of object serves only as the place to open against.
    if (parent == nullptr)
        parent = getOwner();
    else if (parent->getType() == kQKObjectTypeStack)
        setOwner(static_cast<QKStack *>(parent));
    configureView(false);
    if (m_window == nullptr && !QKnoui)
        realizeWindow();
    // The open count.
    if (m_substacks != nullptr)
        adjustOpenCount(1);
    else
        QKObject::open();
    // Taken on the first open only, to match close(), which gives the image back when the count is
    // about to leave 1.
    if (getOpenCount() == 1)
        OpenIconImage(this);
    realizeLinkColors();
    countOpen();
    placeForMode(r, parent);
    if (m_cards == nullptr)
        makeTemplateCard();
    if (m_current_card == nullptr)
        m_current_card = m_cards;
    QKCard *c = m_current_card;
    // Held until the rectangle has gone to the window, so the state between the pre-open messages
    // is not drawn.
    QKScreenLock();
    storeDefaultStackWindow();
    if (QKstacks != nullptr)
        QKstacks->top(this);
    c->open();
    // The card is taller than the window by the part scrolled away: a window 300 high with
    // m_vscroll 40 has a card 340 high.
    c->setSize(getRect().width, uint16_t(getRect().height + m_vscroll));
    // The per-execution globals: saved for every mode, reset for the dialog modes and up.
    int16_t locks = 0;
    // This open's own lock is lifted while the globals are saved, then the count is put back. It
    // is restored once more after the reset below, so the screen is still locked for the pre-open
    // messages whatever the reset does to the count.
    QKScreenLockSave(locks);
    QKScreenUnlock();
    QKExecutionGlobals saved;
    QKExecutionGlobalsSave(saved);
    QKScreenLockRestore(locks);
    if (mode >= 3) {
        QKExecutionGlobalsReset(false);
        QKScreenLockRestore(locks);
    }
    // A stack whose position was set by setRect or by a move of its window has the bit and keeps
    // its place; others are brought onto the screen.
    if (!getFlag(kQKStackFlagFormatForPrinting) && !getStateBits(kQKStackStateRectChanged) && QKdisplay != nullptr) {
        QKRectangle rect = getRect();
        bool titled = !getFlag(kQKStackFlagDecorations) || (decorations & 1) != 0;
        QKdisplay->constrainRectToScreen(rect, titled, uint32_t(mode));
        QKObject::setRect(rect);
    }
    // Set before the first handler can run, so that an open from inside one returns at the top of
    // this method.
    setState(true, kQKStackStateOpening);
    if (getFlag(kQKStackFlagDynamicPaths))
        QKdynamicpath = c;
    // A pre-open handler may delete the card: the open messages then go to no freed card.
    QKObjectHandle *held = c->getHandle();
    // Pre-open messages.
    bool ok = Quitting() || !Failed(c->message(QKN_preOpenStack, nullptr, true, false, false));
    // Each step runs only if those before it succeeded, and the card is checked again before it
    // because any handler may have changed it.
    ok = ok && (Skips(this, c) || c->openBackgrounds(true, nullptr));
    ok = ok && (Skips(this, c) || !Failed(c->message(QKN_preOpenCard, nullptr, true, false, false)));
    ok = ok && (Skips(this, c) || c->openGroups(true));
    // A failure on the card still current gives up the rest of the open but does not close the
    // stack: it stays counted as open, its window is shown, and false is answered. A failure after
    // a change of card does not end the open here.
    if (!ok && m_current_card == c) {
        if (held != nullptr)
            held->release();
        syncRectFromWindow();
        setState(false, kQKStackStateKeyFocus | kQKStackStateDeferWindow | kQKStackStateOpening);
        dirtyAll();
        QKScreenUnlock();
        showWindowForMode();
        if (locked_here)
            QKlockmessages = lock_messages;
        return false;
    }
    // Fitted only now, because a pre-open handler may have changed the menu's size.
    if (IsMenuMode(mode) && (mode != 9 || QKlookandfeel != 5) && mode != 11)
        fitMenu(r);
    // The placed rectangle goes to the window.
    setState(true, kQKStackStateMovedByEngine);
    if (m_window != nullptr)
        applyRectToWindow(getRect());
    setState(false, kQKStackStateMovedByEngine);
    QKScreenUnlock();
    // A card that a pre-open handler has left is not entered among the recent cards.
    if (m_current_card == c) {
        if ((mode == 1 || mode == 2) && QKrecentcards != nullptr)
            QKrecentcards->addCard(c);
        dirtyAll();
        invalidateTitle();
    }
    bool answer = true;
    // Asked after the pre-open messages, since a handler may have closed or hidden the stack.
    // Without it the window is not shown and the modal loop is not entered, but the open messages
    // still go.
    bool shown = getOpenCount() != 0 && getFlag(kQKObjectFlagVisible);
    if (shown) {
        dirtyAll();
        showWindowForMode();
        if (getStateBits(kQKStackStateRectChanged))
            syncRectFromWindow();
        if (mode <= 6)
            configureView(m_window == nullptr);
    }
    // The handle tells whether the card was deleted since the pre-open messages began. If so, the
    // open messages are skipped and the open counts as a success.
    bool gone = held != nullptr && !held->exists();
    if (held != nullptr)
        held->release();
    answer = gone || sendOpenMessages(c);
    setState(false, kQKStackStateOpening);
    if (answer && shown && PointerIn(this, m_current_card))
        resetCursor(true);
    // Blocks until the dialog is done. The caller's globals, restored just below, therefore come
    // back only after it has closed.
    if (answer && shown && (mode == 5 || mode == 6))
        answer = runModalLoop();
    // The saved lock count still contains this open's own lock, so one unlock after the restore
    // brings it back to what it was on entry.
    if (mode >= 3) {
        QKExecutionGlobalsRestore(saved);
        QKScreenLockRestore(locks);
        QKScreenUnlock();
    }
    if (locked_here)
        QKlockmessages = lock_messages;
    return answer;
}

// "openStack", the backgrounds' and the card's open messages and the groups'; false when
// one fails while C is still current.
bool QKStack::sendOpenMessages(QKCard *c) {
    // The same chain as for the pre-open messages, with the same rule: true also when a handler
    // left the card or quit, since the rest are then skipped and not failed.
    bool ok = Quitting() || !Failed(c->message(QKN_openStack, nullptr, true, false, false));
    ok = ok && (Skips(this, c) || c->openBackgrounds(false, nullptr));
    ok = ok && (Skips(this, c) || !Failed(c->message(QKN_openCard, nullptr, true, false, false)));
    ok = ok && (Skips(this, c) || c->openGroups(false));
    if (!ok && m_current_card == c) {
        setState(false, kQKStackStateOpening);
        return false;
    }
    return true;
}

// The loop of a modal or sheet open. Without a user interface (or a window a user could
// close) nothing but a pending message, a moving object or a socket could close the stack:
// with none left the stack is closed and the open answers false, so that a forgotten dialog
// never hangs.
bool QKStack::runModalLoop() {
    // Ends when the stack is closed, when its mode is changed, or when the engine quits.
    while (getOpenCount() != 0 && (m_mode == 5 || m_mode == 6) && QKquitflag == 0) {
        if ((QKnoui || m_window == nullptr) && QKdisplay != nullptr && QKdisplay->getMessageCount() == 0 && QKsocketcount == 0 &&
            !QKdisplay->hasMoves()) {
            close();
            return false;
        }
        // Done on each pass, so that what one event's handlers leave in the per-execution globals
        // does not reach the next.
        QKExecutionGlobalsReset(false);
        if ((QKdeferredactions & kQKDeferredStackUpdate) != 0)
            QKRunDeferredActions(kQKDeferredStackUpdate);
        if (QKdisplay == nullptr)
            break;
        QKdisplay->deliverSignals();
        // Sleeps for at most 10 seconds before the conditions are looked at again; a true answer
        // ends the loop.
        if (QKdisplay->wait(10.0, true, true))
            break;
    }
    if (QKquitflag != 0)
        QKabortpending = 0;
    // With the mode at 0, the next open finds a different one and makes a new window in place of
    // the one left over.
    m_mode = 0;
    return true;
}

void QKStack::open() {
    // 16 lets openInMode choose between the present mode and the one for the style.
    openInMode(getRect(), 16, nullptr, 0);
}

// The messages go first, while the card and the window still exist, and the open count is lowered
// near the end, so a close handler still finds the stack open. References to the stack in globals
// are cleared before the window may go.
void QKStack::close() {
    if (getOpenCount() == 0)
        return;
    QKScreenLock();
    if (getStateBits(kQKStackStateClosing)) {
        setState(false, kQKStackStateClosing);
        QKScreenUnlock();
        return;
    }
    stopEditingGroup();
    setState(true, kQKStackStateClosing);
    QKCard *c = m_current_card;
    if (c != nullptr) {
        // A close cannot be refused: each message goes whatever the one before answered.
        // The card the messages go to stays until the last of them is sent.
        QKDeletionGuard closing(c);
        c->closeGroups();
        c->message(QKN_closeCard, nullptr, true, false, false);
        c->closeBackgrounds(nullptr);
        c->message(QKN_closeStack, nullptr, true, false, false);
        setState(false, kQKStackStateResume);
        // The current card is closed, not the one that got the messages, because a handler may
        // have moved to another card.
        if (m_current_card != nullptr)
            m_current_card->close();
    }
    // These globals would otherwise go on pointing at a closed stack.
    if (QKaudioclipnotifystack == this)
        QKaudioclipnotifystack = nullptr;
    if (isIconic())
        setIconicState(false);
    if (QKmousestack == this)
        QKmousestack = nullptr;
    if (QKclickstack == this)
        QKclickstack = nullptr;
    if (m_window != nullptr) {
        if (QKdisplay != nullptr && QKModeMakeLocalWindows())
            QKdisplay->restackWindows(m_window); // the display's hide
        // The dispatcher's first stack keeps its window even when its flag asks for the window to
        // be destroyed.
        bool first = QKdispatcher != nullptr && QKdispatcher->getStacks() == this;
        if (getFlag(kQKStackFlagDestroyWindow) && !first) {
            dropWindow();
            // Forgotten with the window, so the next open constrains the rectangle to the screen
            // again.
            setState(false, kQKStackStateRectChanged);
        }
    }
    // The count still includes the open being ended, so 1 means this is the last one.
    if (getOpenCount() == 1)
        CloseIconImage(this);
    if (m_substacks == nullptr)
        QKObject::close();
    else
        adjustOpenCount(-1);
    countOpen();
    setState(false, kQKStackStateKeyFocus | kQKStackStateClosing | kQKStackStateMovedByEngine);
    QKScreenUnlock();
}

void QKStack::setRect(const QKRectangle &requested) {
    QKRectangle old = getRect();
    QKRectangle rect = adjustFullscreenRect(requested);
    // Only a change of position sets the bit. A stack that was merely resized is still constrained
    // to the screen when it opens.
    if (rect.x != old.x || rect.y != old.y)
        setState(true, kQKStackStateRectChanged);
    QKObject::setRect(rect);
    restoreRect = rect;
    menuScroll = 0;
    if (getOpenCount() != 0 && m_window != nullptr) {
        // An open menu in mode 7 or 9 takes the new size but stays where it was placed, and its
        // height limits follow the new height.
        if ((menuFlags & 1) != 0 && (m_mode == 7 || m_mode == 9)) {
            QKRectangle kept = rect;
            kept.x = old.x;
            kept.y = old.y;
            QKObject::setRect(kept);
            minHeight = maxHeight = menuHeight = rect.height;
        }
        // With the screen locked the window is left alone; the reopen bit and the requested redraw
        // bring it into line later.
        if (QKScreenIsLocked()) {
            setState(true, kQKStackStateReopen);
            QKRedrawRequest();
        } else
            applyRectToWindow(getRect());
    } else
        configureView(false);
    // Comes last, when the new rectangle is in place, because updateCardSize reads it to size the
    // card; the old size is handed on for the message.
    if (m_current_card != nullptr)
        updateCardSize(old.width, old.height);
}

void QKStack::updateCardSize(uint16_t old_width, uint16_t old_height) {
    QKScreenLock();
    QKCard *c = m_current_card;
    uint16_t width = getRect().width, height = uint16_t(getRect().height + m_vscroll);
    // The message goes only when the card's size really differs, so a plain move sends none. It
    // carries the new width and height, then the old ones, and the screen stays locked while its
    // handler runs.
    if (c != nullptr && (c->getRect().width != width || c->getRect().height != height)) {
        c->setSize(width, height);
        int32_t numbers[] = {width, height, old_width, old_height};
        c->messageWithFourNumbers(QKN_resizeStack, numbers[0], numbers[1], numbers[2], numbers[3]);
    }
    QKScreenUnlock();
}

// The way back from setRect: the window's own rectangle is taken into the stack. It is stored
// through the base class's setter, since QKStack::setRect would push it to the window again.
// Nothing is read while the screen is locked.
void QKStack::readWindowGeometry(bool send_move) {
    if (QKScreenIsLocked() || m_window == nullptr || getOpenCount() == 0)
        return;
    // Starts out equal to the stack's rectangle, so a read that fills nothing in looks like no
    // change.
    QKRectangle now = getRect(), window = now;
    getWindowRect(window);
    bool changed = false;
    // A width or height of 0 is not taken as a size.
    if (window.width != 0 && window.height != 0 && (window.width != now.width || window.height != now.height)) {
        QKRectangle sized = getRect();
        sized.width = window.width;
        sized.height = window.height;
        QKObject::setRect(sized);
        changed = true;
        updateCardSize(now.width, uint16_t(now.height + m_vscroll));
    }
    // The pair (-1, -1) is taken as no position. A window at (-1, 5) still counts as moved.
    if (!(window.x == -1 && window.y == -1) && (window.x != now.x || window.y != now.y)) {
        QKRectangle moved = getRect();
        moved.x = window.x;
        moved.y = window.y;
        QKObject::setRect(moved);
        changed = true;
        // Without send_move the position is stored quietly: no message, and the bit that exempts
        // the stack from constraining is not set.
        if (send_move && m_current_card != nullptr) {
            setState(true, kQKStackStateRectChanged);
            m_current_card->messageWithTwoNumbers(QKN_moveStack, window.x, window.y);
        }
    }
    if (changed)
        forEachOwnedStack(
            [](QKStack *owned, void *) {
                // Each owned stack does the same for its own, so a move goes down the whole chain
                // of owners.
                owned->readWindowGeometry(true);
                return true;
            },
            nullptr);
}

void QKStack::setIconicState(bool iconic) {
    // The counter moves only on a real change of state. Setting the same state twice would
    // otherwise count one stack twice.
    if (iconic == isIconic())
        return;
    setState(iconic, kQKStackStateIconic);
    if (iconic)
        QKiconicstackcount++;
    else if (QKiconicstackcount != 0)
        QKiconicstackcount--;
}

void QKStack::iconify() {
    if (isIconic())
        return;
    QKTooltipCloseTip();
    // The state is set before the message goes, so the handler already finds the stack iconic.
    setIconicState(true);
    if (QKstacks != nullptr)
        QKstacks->top(nullptr);
    if (m_current_card != nullptr)
        m_current_card->message(QKN_iconifyStack, nullptr, true, false, false);
}

void QKStack::uniconify() {
    if (!isIconic())
        return;
    // As in iconify, the state changes before the message. The view, cursor and title are brought
    // up to date after the handler has run.
    setIconicState(false);
    if (QKstacks != nullptr)
        QKstacks->top(this);
    if (m_current_card != nullptr)
        m_current_card->message(QKN_uniconifyStack, nullptr, true, false, false);
    configureView(true);
    resetCursor(false);
    invalidateTitle();
}

void QKStack::clearShownTitle() {
    QKValueReleaseAny(m_shown_title);
    // Null means that nothing is known to be shown, so the next updateWindowTitle sends the title
    // whatever it is.
    m_shown_title = nullptr;
}

// The number of the current card among the cards that pass the filters.
uint16_t QKStack::currentCardNumber() {
    uint16_t n = 0;
    countObjects(kQKObjectTypeCard, 0, m_current_card, n);
    return n;
}

// A stack called Notes with no title, on the third of its cards, reads "Notes (3) *" in mode 1 and
// "Notes (3)" in mode 2; with a single card it is "Notes *" and "Notes". A title of its own stands
// without number or star. While a group is edited, its name is added in every mode. On success the
// caller owns r_title and must release it.
bool QKStack::formatWindowTitle(QKStringRef &r_title) {
    QKStringRef base = !QKStringIsEmpty(m_title) ? m_title : QKNameGetString(getName());
    // The cards form a ring, so a lone card is its own next.
    bool one_card = m_cards != nullptr && m_cards->next() == m_cards;
    if (m_edited_group != nullptr) {
        QKStringRef group = QKNameGetString(m_edited_group->getName());
        return QKStringFormat(r_title, "%@ (%s \"%@\")", base, "background", group);
    }
    if (QKStringIsEmpty(m_title) && m_mode == 1)
        return one_card ? QKStringFormat(r_title, "%@ *", base)
                        : QKStringFormat(r_title, "%@ (%d) *", base, int(currentCardNumber()));
    if (QKStringIsEmpty(m_title) && m_mode == 2 && !one_card)
        return QKStringFormat(r_title, "%@ (%d)", base, int(currentCardNumber()));
    r_title = QKValueRetain(base);
    return true;
}

void QKStack::updateWindowTitle() {
    // These returns leave kQKStackStateTitleChanged set, so the title is tried again with the next
    // pending changes.
    if (getOpenCount() == 0 || QKNameIsEmpty(getName()) || m_window == nullptr)
        return;
    QKStringRef title = nullptr;
    if (!formatWindowTitle(title))
        return;
    // The window is spoken to only when the text differs exactly from the last one sent. The stack
    // keeps its own reference to it, apart from the one released below.
    if (m_shown_title == nullptr || !QKStringIsEqualTo(title, m_shown_title, kQKStringOptionExact)) {
        QKValueReleaseAny(m_shown_title);
        m_shown_title = QKValueRetain(title);
        if (QKdisplay != nullptr)
            QKdisplay->setWindowTitle(m_window, title);
    }
    QKValueRelease(title);
    setState(false, kQKStackStateTitleChanged);
}

void QKStack::invalidateTitle() {
    setState(true, kQKStackStateTitleChanged);
    // Dropping the remembered text forces the next update through even when the title comes out
    // the same.
    clearShownTitle();
    QKRedrawRequest();
}

void QKStack::applyPendingChanges() {
    releaseEffectSnapshot();
    if (getStateBits(kQKStackStateTitleChanged))
        updateWindowTitle();
    applyPendingViewChanges();
    uint8_t level = getBlendLevel();
    // Without a window the level is not recorded as applied, so it stays due until there is one.
    if (m_window != nullptr && level != appliedBlendLevel) {
        appliedBlendLevel = level;
        // From 0-100 to 0-255, rounded down: 50 gives 127 and 100 gives 255. The product is made
        // in 32 bits, as it does not fit in 8.
        setWindowOpacity(uint8_t(uint32_t(level) * 255 / 100));
    }
}

QKWindowRef QKStack::getOpenWindow() {
    // A closed or iconic stack answers null even though it may still have a window.
    return getOpenCount() != 0 && !isIconic() ? m_window : nullptr;
}

QKWindowRef QKStack::getOwnerWindow() {
    QKStack *owner = getOwner();
    return owner != nullptr ? owner->getOpenWindow() : nullptr;
}

// ---------------------------------------------------------------------------------------
// The window's re-creation, hand-over and shape; the destruction of unused stacks.

void QKStack::dropWindow() {
    destroyWindow();
    m_cursor = nullptr;
    clearShownTitle();
}

void QKStack::recreateWindow() {
    if (m_window == nullptr)
        return;
    // Read before the window is destroyed, then used both to hide the old window and to show the
    // new one.
    bool visible = getFlag(kQKObjectFlagVisible);
    if (visible && QKdisplay != nullptr && QKModeMakeLocalWindows())
        QKdisplay->restackWindows(m_window);
    destroyWindow();
    clearShownTitle();
    // The style may have changed since the open. Style 4 gives mode 6, while style 0 names no mode
    // and keeps the present one.
    if (getStyle() != 0)
        m_mode = int32_t(getStyle()) + 2;
    configureView(false);
    if (fontsStale) {
        QKObject *parent = getParent();
        recomputeFonts(parent != nullptr && parent->getType() == kQKObjectTypeStack ? parent->getFont() : nullptr);
        recompute();
        dirtyAll();
        fontsStale = false;
    }
    QKScreenLock();
    realizeWindow();
    storeDefaultStackWindow();
    readWindowGeometry(true);
    QKScreenUnlock();
    invalidateTitle();
    if (visible)
        showWindowForMode();
}

namespace {

// The window handed from one stack to another is neither destroyed nor made: the letting
// go and the taking run the stack's own window code over a provider that keeps the window
// and answers it.
QKWindowRef s_handed_window = nullptr;

void KeepWindow(QKWindowRef &x_window) {
    // Only the stack's reference is cleared; the window itself lives on for the stack that takes
    // it.
    x_window = nullptr;
}

bool AnswerHandedWindow(const QKStackWindowCreation &, QKWindowRef &r_window) {
    r_window = s_handed_window;
    // False when no window is being handed over, so the creation fails and no new window is made.
    return r_window != nullptr;
}

// A copy of the provider in force with two entries replaced, installed for the lifetime of the
// object. The provider points at the table inside it, so the object must stay in place until its
// destructor puts the old one back.
struct ProviderOverride {
    const QKStackWindowProvider *saved;
    QKStackWindowProvider table;
    bool installed;
    ProviderOverride() : saved(&QKStackGetWindowProvider()), table(*saved), installed(QKStackHasWindowProvider()) {
        table.destroyWindow = KeepWindow;
        table.createWindow = AnswerHandedWindow;
        QKStackSetWindowProvider(&table);
    }
    // If no provider had been set, null is put back, not the address of the one that was answered
    // in its place.
    ~ProviderOverride() { QKStackSetWindowProvider(installed ? saved : nullptr); }
};

struct OwnerChange {
    QKStack *from;
    QKStack *to;
};

bool ChangeOwner(QKStack *stack, void *data) {
    OwnerChange *change = static_cast<OwnerChange *>(data);
    // The taking stack is passed over, or it would become its own owner.
    if (stack != change->to && stack->getOwner() == change->from)
        stack->setOwner(change->to);
    return true;
}

bool ChangeOwnerInFamily(QKStack *stack, void *data) {
    ChangeOwner(stack, data);
    // Substacks can be owned as well, so each of the dispatcher's stacks is handled together with
    // its substacks.
    stack->forEachSubstack(ChangeOwner, data);
    return true;
}

// The stored-flag bits a stack takes with another's window: the style, visible,
// alwaysBuffer, cantModify, decorations in effect and resizable.
constexpr uint32_t kWindowFlagBits = kQKStackFlagStyleMask | kQKObjectFlagVisible | (1u << 15) | (1u << 18) |
                                     (1u << 21) | (1u << 24);
// These tell what is being done to a stack right now. They stay with that stack and do not travel
// with the window.
constexpr uint32_t kKeptStateBits = kQKStackStateOpening | kQKStackStateClosing | kQKStackStateBeingDestroyed;

} // namespace

// Makes this stack the holder of the other's window, owned stacks, state, geometry and mode. The
// other's closing messages come first and, unlike in close(), a failing one refuses the whole
// exchange before anything has moved. After that point there is no way back and the answer is
// true.
bool QKStack::takeWindow(QKStack *other) {
    if (other == nullptr || other == this)
        return false;
    QKCard *c = other->m_current_card;
    if (c != nullptr) {
        QKDeletionGuard closing(c);
        bool ok = c->closeGroups();
        ok = ok && !Failed(c->message(QKN_closeCard, nullptr, true, false, false));
        ok = ok && c->closeBackgrounds(nullptr);
        ok = ok && !Failed(c->message(QKN_closeStack, nullptr, true, false, false));
        if (!ok)
            return false;
    }
    if (m_window != nullptr)
        dropWindow();
    other->clearShownTitle();
    // Copied before the other lets go, because KeepWindow clears the reference it is stored in.
    QKWindowRef window = other->m_window;
    icon = other->icon;
    if (window != nullptr) {
        // The scope ends right after the letting go, so the real provider is back for the code
        // that follows.
        ProviderOverride keep;
        other->destroyWindow();
    }
    other->m_cursor = nullptr;
    OwnerChange change = {other, this};
    if (QKdispatcher != nullptr)
        QKdispatcher->forEachStack(ChangeOwnerInFamily, &change);
    // The state, the window's flags and the geometry.
    uint32_t state = (getState() & kKeptStateBits) | (other->getState() & ~kKeptStateBits);
    // Everything is cleared and then set from the merged value: this stack's own kept bits and the
    // rest from the other. The merge is computed first because it reads the state being cleared.
    setState(false, ~0u);
    setState(true, state);
    uint32_t flags = other->getFlags() & kWindowFlagBits;
    setFlag(false, kWindowFlagBits);
    setFlag(true, flags);
    decorations = other->decorations;
    // The base class's setter again: the window already has this rectangle, and the changed bit
    // was just copied from the other stack.
    QKObject::setRect(other->getRect());
    minWidth = other->minWidth;
    minHeight = other->minHeight;
    maxWidth = other->maxWidth;
    maxHeight = other->maxHeight;
    m_mode = other->m_mode;
    other->m_mode = 0;
    takeSnapshotFrom(other);
    // The view's plain state; each stack keeps its own cache and region.
    m_view.copyPlainState(other->m_view);
    if (QKmousestack == other)
        QKmousestack = this;
    if (window != nullptr) {
        bool taken;
        {
            // Set only around realizeWindow, so that a window created later can't be answered with
            // this one.
            s_handed_window = window;
            ProviderOverride answer;
            taken = realizeWindow();
            s_handed_window = nullptr;
        }
        // The override has ended with the block above, so this reaches the real provider and truly
        // destroys the window, which no stack holds any more.
        if (!taken) // the engine is closing: the window goes
            QKStackGetWindowProvider().destroyWindow(window);
    }
    return true;
}

// A shape the size of the window from the image's current frame, sampled nearest from the
// image's own size: its alpha as the 8-bit mask. An opaque image (or one that cannot be
// locked) gives none. A picture with only fully transparent pixels is a mask too: the
// window is layered either way, and the stack's window table makes no regions.
static QKStackWindowShape *ShapeFromImage(QKImage *image, uint32_t width, uint32_t height) {
    if (image == nullptr || width == 0 || height == 0)
        return nullptr;
    QKImageBitmap *bitmap = nullptr;
    if (!image->lockBitmap(bitmap, false))
        return nullptr;
    QKStackWindowShape *shape = nullptr;
    // Rows of the mask are padded to a multiple of 4 bytes: a width of 10 gives a stride of 12. It
    // is 64 bits wide so that neither the rounding nor the product with the height wraps.
    uint64_t stride = (uint64_t(width) + 3) & ~uint64_t(3);
    // The pixels are read as 32-bit values, so a row must hold at least 4 bytes for each. The mask
    // is limited to what a signed 32-bit size can hold.
    bool usable = bitmap->pixels != nullptr && bitmap->width != 0 && bitmap->height != 0 &&
                  uint64_t(bitmap->stride) >= uint64_t(bitmap->width) * 4 && QKImageBitmapHasTransparency(bitmap) &&
                  stride * height <= 0x7FFFFFFFu;
    if (usable && QKMemoryNew(sizeof(QKStackWindowShape), shape)) {
        *shape = QKStackWindowShape{width, height, 0, uint32_t(stride), nullptr, nullptr, nullptr};
        if (QKMemoryAllocate(size_t(stride * height), shape->mask)) {
            const uint8_t *base = static_cast<const uint8_t *>(static_cast<const void *>(bitmap->pixels));
            for (uint32_t y = 0; y < height; y++) {
                // Each row takes the source row at the same proportion. From an image 100 high to
                // a mask 200 high, row 150 reads 150 * 100 / 200 = 75. The result stays below the
                // image's height because y is below the mask's; columns work the same way.
                uint64_t sy = uint64_t(y) * bitmap->height / height;
                const uint32_t *row = reinterpret_cast<const uint32_t *>(base + sy * bitmap->stride);
                uint8_t *out = shape->mask + uint64_t(y) * stride;
                for (uint32_t x = 0; x < width; x++)
                    out[x] = uint8_t(row[uint64_t(x) * bitmap->width / width] >> 24);
            }
        } else {
            // A shape without its mask is of no use, so it is given up and null is answered.
            QKMemoryDelete(shape);
            shape = nullptr;
        }
    }
    // Reached with or without a shape, so a successful lock is undone on every path.
    image->unlockBitmap(bitmap);
    return shape;
}

void QKStack::loadWindowShape() {
    if (windowShape == 0)
        return;
    // The old shape goes first, so a missing image or an opaque one leaves the window without a
    // shape.
    setWindowShape(nullptr);
    QKObject *found = findImage(windowShape, nullptr);
    if (found == nullptr || found->getType() != kQKObjectTypeImage)
        return;
    QKImage *image = static_cast<QKImage *>(found);
    image->setFlag(true, kQKImageFlagAlwaysBuffer);
    image->open();
    double scale = double(getScaleFactor()) * double(getViewScale());
    // Written as a negated test so that a scale that is not a number is caught too. An image of
    // 100 by 50 at scale 2 gives a mask of 200 by 100.
    if (!(scale > 0) || scale > 64)
        scale = 1;
    const QKRectangle &own = image->getRect();
    QKStackWindowShape *shape = ShapeFromImage(image, uint32_t(own.width * scale),
                                                            uint32_t(own.height * scale));
    image->close();
    if (shape != nullptr)
        setWindowShapeMask(shape);
}

void QKStack::setWindowShapeMask(QKStackWindowShape *shape) {
    setWindowShape(shape);
    dirtyAll();
}

void QKStack::checkDestroy() {
    QKStack *main = this;
    // Climbs to the main stack, which is its own main stack. One transient stack on the way is
    // enough to leave everything alone.
    for (QKStack *stack = this;;) {
        if (QKdispatcher != nullptr && QKdispatcher->isTransientStack(stack))
            return;
        QKStack *up = stack->getMainStack();
        if (up == stack) {
            main = stack;
            break;
        }
        stack = up;
    }
    if (main->getOpenCount() != 0 || QKstackstodestroy == nullptr || !main->getFlag(kQKStackFlagDestroyStack))
        return;
    // The dispatcher's first stack is never put on the list.
    if (QKdispatcher != nullptr && QKdispatcher->getStacks() == main)
        return;
    // The walk answers false once a substack is found open, and one open substack keeps the whole
    // family.
    bool open_substack = !main->forEachSubstack([](QKStack *s, void *) { return s->getOpenCount() == 0; }, nullptr);
    if (open_substack)
        return;
    // Removed before it is added, so repeated calls leave a single entry. openInMode takes a stack
    // off the list if it is opened again.
    QKstackstodestroy->remove(main);
    QKstackstodestroy->add(main);
}

uintptr_t QKStackGetDefaultStackWindowId() {
    QKWindowRef window = QKdefaultstack != nullptr ? QKdefaultstack->getOpenWindow() : nullptr;
    // 0 stands for no window: no default stack, or one that is closed, iconic or without a window.
    return window != nullptr ? QKStackGetWindowProvider().windowId(window) : 0;
}
