// The edit-tool gestures of controls, the selection handles, the routing of the mouse to the
// embedded scrollbars and two drawing helpers (see control.h).
//
// A gesture lives in the run-time state: a press with an edit tool sets the moving bit, or
// the edge bits of the handle it hit; each mouse move then drags the selection or resizes
// by the dragged edges; the release clears the bits and sends the end message. The grab
// offsets keep the pointer's distance from the dragged edges, so that an edge follows the
// pointer without jumping to it.
#include "objects/control.h"

#include "controls/scrollbar.h"
#include "graphics/drawing_context.h"
#include "objects/engine_utilities.h"
#include "objects/object_colors.h"
#include "objects/object_events.h"
#include "objects/selection_list.h"
#include "objects/theme.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/script_state.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "util/geometry.h"

#include <algorithm>
#include <new>

namespace {

// There is one bit for each edge, and a corner handle sets two, such as kTop and kLeft. Left and
// right exclude each other, as do top and bottom.
constexpr uint32_t kLeft = 0x100, kRight = 0x200, kTop = 0x400, kBottom = 0x800;
// Each bit is set from the press on an embedded bar to its release, and sends the moves in between
// to that bar.
constexpr uint32_t kHBarHolds = 0x4000, kVBarHolds = 0x8000;
constexpr uint32_t kGestureBits = kQKControlStateCreating | kQKControlStateMoving | kQKControlStateResizing;
constexpr uint32_t kPropertyHScrollbar = 560, kPropertyVScrollbar = 561;
constexpr uint32_t kFlagHScrollbar = 0x400000, kFlagVScrollbar = 0x800000;
constexpr uint32_t kTemplateScrollbar = 14;
// Bookkeeping byte A: a resize of an observed control began, ended.
constexpr uint8_t kBookkeepingResizeBegun = 0x4, kBookkeepingResizeEnded = 0x8;
constexpr uint16_t kLookMotif = 2, kLookMacintosh = 4, kLookWindows95 = 5;

// The Macintosh look, or a theme that takes its arrows and duplicate key.
bool MacintoshLike() {
    QKTheme *theme = QKThemeGet();
    return QKlookandfeel == kLookMacintosh || (theme != nullptr && theme->getKind() == kQKThemeKindMacintoshLook);
}

// The sums are made in 32 bits, so a rectangle that ends past 32767 still compares correctly: x
// 32000 with width 1000 ends at 33000.
bool Inside(const QKRectangle &r, int32_t x, int32_t y) {
    return x >= r.x && x < r.x + int32_t(r.width) && y >= r.y && y < r.y + int32_t(r.height);
}

// A value out of range is held at the limit instead of wrapping: 40000 becomes 32767, where a bare
// cast would give -25536.
int16_t Clamp16(int32_t v) {
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

// A negative extent becomes 0; cast directly, -1 would turn into a width of 65535.
uint16_t Extent(int32_t v) {
    return uint16_t(std::clamp<int32_t>(v, 0, 65535));
}

uint32_t ToolOf(QKControl *control) {
    QKStack *stack = control->getStack();
    return stack != nullptr ? stack->getTool() : QKtool;
}

void RaiseBookkeeping(QKControl *control, uint8_t bit) {
    if ((control->getBookkeepingA() & kQKBookkeepingObserved) != 0) {
        control->setBookkeepingA(true, bit);
        QKobjectschanged = true;
    }
}

// The stack's keyboard focus goes to no control.
void FocusNoControl(QKControl *control) {
    QKStack *stack = control->getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card == nullptr)
        return;
    QKControl *focused = card->getFocusedControl();
    // The control itself is passed over because startEditGesture calls its keyUnfocus next.
    // Another control has to lose its focus state here, before the card drops its focus entry.
    if (focused != nullptr && focused != control)
        focused->keyUnfocus();
    card->setKeyFocusEntry(nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Selection handles.

void QKControl::getSelectionHandleRects(QKRectangle r_rects[8]) const {
    const QKRectangle &r = getRect();
    int32_t s = QKhandlesize;
    // Handles shrink on a small control so that three fit along its short side, but not below 3
    // pixels. With QKhandlesize 8, a control of 60 by 15 gets handles of 5, and one of 60 by 6
    // gets 3, where a third would be 2.
    int32_t third = std::min<int32_t>(r.width, r.height) / 3;
    if (third < s)
        s = std::max<int32_t>(third, 3);
    int32_t columns[3] = {r.x, r.x + (int32_t(r.width) - s) / 2, r.x + int32_t(r.width) - s};
    int32_t rows[3] = {r.y, r.y + (int32_t(r.height) - s) / 2, r.y + int32_t(r.height) - s};
    // hitSelectionHandle depends on this order: row by row from the top left without the centre,
    // so 0 to 2 are the top row, 3 and 4 the left and right middles, and 5 to 7 the bottom row.
    int n = 0;
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            if (row != 1 || column != 1)
                r_rects[n++] = QKRectangle{Clamp16(columns[column]), Clamp16(rows[row]), uint16_t(s), uint16_t(s)};
}

bool QKscripteddrag = false;

void QKControl::drawSelectionHandles(QKDrawingContext &context) {
    if (QKscripteddrag || QKselectionhandlesinsprite)
        return;
    context.setOpacity(255);
    context.setInk(kQKInkSrcCopy);
    QKRectangle rects[8];
    getSelectionHandleRects(rects);
    bool locked = getFlag(kQKObjectFlagLockLocation);
    // Stippled handles mark a control whose location is locked, for which hitSelectionHandle
    // returns 0. The solid style is put back after the loop so that later drawing in this context
    // is not stippled.
    if (locked)
        context.setFillStyle(kQKFillStippled, nullptr, 0, 0);
    context.setForeground(QKselectionhandlecolor);
    for (const QKRectangle &r : rects)
        context.fillRect(r, false);
    if (locked)
        context.setFillStyle(kQKFillSolid, nullptr, 0, 0);
}

// Returns the edge bits of the handle under the last noted point, or 0. As a side effect it stores
// the pointer's distance from those edges for resizeByHandle; for a middle handle the offset of
// the other axis keeps its old value.
uint16_t QKControl::hitSelectionHandle() {
    if (getFlag(kQKObjectFlagLockLocation))
        return 0;
    QKRectangle rects[8];
    getSelectionHandleRects(rects);
    const QKRectangle &r = getRect();
    int16_t mx = getLastMouseX(), my = getLastMouseY();
    // Counting down lets the bottom right handle win where handles overlap on a small control.
    // startCreate relies on this to begin with the right and bottom edges in hand.
    for (int i = 7; i >= 0; i--) {
        if (!Inside(rects[i], mx, my))
            continue;
        uint16_t bits = 0;
        if (i <= 2) {
            bits |= kTop;
            QKgraby = Clamp16(int32_t(my) - r.y);
        } else if (i >= 5) {
            bits |= kBottom;
            // The distance is measured inward from the edge: with the bottom at 200 and the
            // pointer at 197 it is 3, which resizeByHandle adds back.
            QKgraby = Clamp16(r.y + int32_t(r.height) - my);
        }
        if (i == 0 || i == 3 || i == 5) {
            bits |= kLeft;
            QKgrabx = Clamp16(int32_t(mx) - r.x);
        } else if (i == 2 || i == 4 || i == 7) {
            bits |= kRight;
            QKgrabx = Clamp16(r.x + int32_t(r.width) - mx);
        }
        return bits;
    }
    return 0;
}

void QKControl::dragSelectionTo(int16_t x, int16_t y) {
    if (QKselectionlist != nullptr)
        QKselectionlist->dragTo(x, y);
}

bool QKControl::canMove() const {
    return !getFlag(kQKObjectFlagLockLocation);
}

// ---------------------------------------------------------------------------------------
// Press, creation, resize and release.

void QKControl::startEditGesture(bool record_undo) {
    uint32_t status = messageWithString(QKN_mouseDown, QKStringMakeConstant("1"));
    // A mouseDown handler that completes normally keeps the gesture from starting, unless the
    // abort flag is up.
    if (status == kQKExecutionStatusNormal && !QKabortflag)
        return;
    QKabortflag = false;
    FocusNoControl(this);
    keyUnfocus();
    // The result serves directly as the state bits to set. Zero means that the press was on the
    // body, which leads to a move rather than a resize.
    uint16_t handles = hitSelectionHandle();
    setState(true, handles);
    bool shift = (QKmodifierstate & kQKModifierShift) != 0;
    if (QKselectionlist != nullptr) {
        if (!getStateBits(kQKObjectStateSelected)) {
            // Shift adds an unselected control to the selection and, on the body of a selected
            // one, takes it out again. On a handle shift does not deselect, since resizeByHandle
            // uses it to keep the proportions.
            if (shift)
                QKselectionlist->add(this, true);
            else
                QKselectionlist->replace(this);
        } else if (shift && handles == 0)
            QKselectionlist->remove(this, true);
        else
            QKselectionlist->moveToTop(this);
    }
    // The button may have come up while the handlers ran. The gesture bits are then cleared here,
    // or later moves would go on dragging or resizing with no button down.
    if (QKbuttonstate == 0) {
        setState(false, kGestureBits);
        return;
    }
    if (record_undo) {
        if (handles != 0) {
            // A copy: "undoChanged" runs handlers.
            QKRectangle r = getRect();
            if (QKundolist != nullptr) {
                // The list is emptied first, so this resize does not stack on earlier entries. The
                // record holds the rectangle from before the drag, which QKControl::undo later
                // swaps with the current one.
                QKundolist->freeAll();
                QKUndoRecord record = {};
                record.kind = kQKUndoResize;
                record.rect = r;
                QKundolist->add(this, record);
            }
            // Height over width at the start of the drag: 200 by 100 gives 0.5. The fallback of
            // 1.0 avoids a division by a zero width.
            QKresizeratio = r.width != 0 ? double(r.height) / double(r.width) : 1.0;
        } else {
            setState(true, kQKControlStateMoving);
            uint16_t modifiers = QKmodifierstate & (kQKModifierShift | kQKModifierControl | kQKModifierAlt);
            // The key is compared for equality below, so the duplicate key held together with
            // another of the three modifiers does not count.
            uint16_t duplicate = MacintoshLike() ? kQKModifierAlt : kQKModifierControl;
            if (QKselectionlist != nullptr)
                QKselectionlist->setDragOrigin(getLastMouseX(), getLastMouseY(), modifiers == duplicate);
        }
    }
    if (handles != 0)
        RaiseBookkeeping(this, kBookkeepingResizeBegun);
}

void QKControl::startCreate(int16_t x, int16_t y) {
    x = QKSnapToGrid(x);
    y = QKSnapToGrid(y);
    setRect(QKRectangle{x, y, kQKControlMinimumSize, kQKControlMinimumSize});
    // The noted point goes to the last pixel at the bottom right of the new control.
    // hitSelectionHandle finds handle 7 there, so startEditGesture sets the right and bottom edge
    // bits with offsets of 1, and the creation runs as a resize.
    setLastMouse(Clamp16(x + kQKControlMinimumSize - 1), Clamp16(y + kQKControlMinimumSize - 1));
    setState(true, kQKControlStateCreating | kQKControlStatePressed);
    startEditGesture(false);
    mouseMove(x, y);
}

// Past the opposite edge the gesture turns round: the dragged bit moves to the other edge
// and the control, at its width, steps over by the minimum size to the pointer's side.
static bool FlipAxis(int32_t &lo, int32_t &hi, int32_t pointer, uint32_t &x_state, uint32_t lo_bit, uint32_t hi_bit) {
    const int32_t minimum = kQKControlMinimumSize;
    // Were the minimum 8, a right edge dragged left would stop with the control at 100 to 108. A
    // pointer at 95 then turns the high bit into the low one and gives 92 to 100, so the edge at
    // 100 stays fixed from now on.
    if ((x_state & hi_bit) != 0 && pointer < lo) {
        x_state = (x_state & ~hi_bit) | lo_bit;
        lo -= minimum, hi -= minimum;
        return true;
    }
    if ((x_state & lo_bit) != 0 && pointer > hi) {
        x_state = (x_state & ~lo_bit) | hi_bit;
        lo += minimum, hi += minimum;
        return true;
    }
    return false;
}

// "centered": the edge opposite the dragged one moves the other way by as much, at least
// the minimum size apart.
static void CenterAxis(int32_t &lo, int32_t &hi, int32_t old_lo, int32_t old_hi, uint32_t state, uint32_t lo_bit,
                       uint32_t hi_bit) {
    // From 100 to 200 with the low edge dragged to 90, the high edge becomes 200 - (90 - 100) =
    // 210.
    if ((state & lo_bit) != 0)
        hi = old_hi - (lo - old_lo);
    else if ((state & hi_bit) != 0)
        lo = old_lo - (hi - old_hi);
    else
        return;
    // Dragged past the middle, the edges would cross: from 100 to 200 with the low edge at 160,
    // the high one falls to 140. The axis then takes the minimum size around the old centre, 150.
    if (hi - lo < kQKControlMinimumSize) {
        int32_t centre = (old_lo + old_hi) / 2;
        lo = centre - kQKControlMinimumSize / 2;
        hi = lo + kQKControlMinimumSize;
    }
}

void QKControl::resizeByHandle(int16_t x, int16_t y) {
    const QKRectangle &old = getRect();
    int32_t old_left = old.x, old_top = old.y;
    int32_t old_right = old.x + int32_t(old.width), old_bottom = old.y + int32_t(old.height);
    int32_t left = old_left, top = old_top, right = old_right, bottom = old_bottom;
    uint32_t state = getState();
    const int32_t minimum = kQKControlMinimumSize;
    // The dragged edge goes to the pointer corrected by the grab offset, then to the grid, and
    // stops at the minimum size from the opposite edge. With QKgrabx 3 on the left edge, a pointer
    // at 120 asks for 117.
    if ((state & kLeft) != 0)
        left = std::min<int32_t>(QKSnapToGrid(Clamp16(int32_t(x) - QKgrabx)), right - minimum);
    else if ((state & kRight) != 0)
        right = std::max<int32_t>(QKSnapToGrid(Clamp16(int32_t(x) + QKgrabx)), left + minimum);
    if ((state & kTop) != 0)
        top = std::min<int32_t>(QKSnapToGrid(Clamp16(int32_t(y) - QKgraby)), bottom - minimum);
    else if ((state & kBottom) != 0)
        bottom = std::max<int32_t>(QKSnapToGrid(Clamp16(int32_t(y) + QKgraby)), top + minimum);

    bool shift = (QKmodifierstate & kQKModifierShift) != 0;
    bool square = !shift && (QKmodifierstate & kQKModifierAlt) != 0;
    int32_t width = right - left, height = bottom - top;
    if (shift && width > 0 && QKresizeratio > 0) {
        // The dragged box is cut down to the starting proportions, not enlarged. With a ratio of
        // 0.5, a drag to 300 by 200 gives 300 by 150, and one to 300 by 120 gives 240 by 120.
        if (double(height) / double(width) > QKresizeratio)
            height = int32_t(width * QKresizeratio);
        else
            width = int32_t(height / QKresizeratio);
    } else if (square)
        width = height = std::min(width, height);
    if (shift || square) {
        // The correction is taken from the dragged side, so the opposite edge stays put.
        if ((state & kLeft) != 0)
            left = right - width;
        else
            right = left + width;
        if ((state & kTop) != 0)
            top = bottom - height;
        else
            bottom = top + height;
    }
    setLastMouse(x, y);

    if (FlipAxis(left, right, x, state, kLeft, kRight))
        flipHorizontal();
    if (FlipAxis(top, bottom, y, state, kTop, kBottom))
        flipVertical();
    // FlipAxis changed only the local copy, so the old edge bits are cleared and the new ones
    // written back for the next move. The mask keeps the copy's other bits from being set again.
    setState(false, kQKControlStateResizing);
    setState(true, state & kQKControlStateResizing);

    if (QKcentered) {
        CenterAxis(left, right, old_left, old_right, state, kLeft, kRight);
        CenterAxis(top, bottom, old_top, old_bottom, state, kTop, kBottom);
    }
    layerSetRect(QKRectangle{Clamp16(left), Clamp16(top), Extent(right - left), Extent(bottom - top)}, true);
    signalGroupBoundsChanged();
}

void QKControl::sendNewMessage(bool with_background) {
    // The type's word from the table: the classes not built yet answer "control" as their
    // type string.
    char text[64] = "new";
    const char *type = getType() < kQKObjectTypeWordCount ? QKObjectTypeWords[getType()] : "";
    if (*type == '\0')
        type = getTypeString();
    size_t n = 3;
    // The loop leaves one byte over, so the name has at most 63 characters and the array,
    // zero-filled by its initializer, still ends in a zero.
    for (; type != nullptr && *type != '\0' && n + 1 < sizeof text; type++)
        text[n++] = *type;
    QKNameRef name = nullptr;
    if (QKNameCreateWithNativeChars(text, uint32_t(n), name)) {
        message(name, nullptr, true, false, false);
        // The name was created here, so it is released here once the message has been sent.
        QKValueRelease(name);
    }
    if (with_background && getType() == kQKObjectTypeGroup)
        message(QKN_newBackground, nullptr, true, false, false);
}

void QKControl::endEditGesture(bool send_up, bool released_outside) {
    // This copy is taken before the bits are cleared because the rest of the method decides by it.
    // The handlers below already find the gesture over.
    uint32_t state = getState();
    setState(false, kGestureBits);
    if ((state & kQKControlStateMoving) != 0) {
        if (QKselectionlist != nullptr && QKselectionlist->recordMove())
            message(QKN_moveControl, nullptr, true, false, false);
    }
    // A control in creation has edge bits as well, since startCreate works through a resize.
    // Testing creation first gives it the new message and no resizeControl.
    if ((state & kQKControlStateCreating) != 0)
        sendNewMessage();
    else if ((state & kQKControlStateResizing) != 0)
        message(QKN_resizeControl, nullptr, true, false, false);
    redrawAll();
    if (send_up)
        messageWithString(released_outside ? QKN_mouseRelease : QKN_mouseUp, QKStringMakeConstant("1"));
    if ((state & kQKControlStateResizing) != 0)
        RaiseBookkeeping(this, kBookkeepingResizeEnded);
}

// ---------------------------------------------------------------------------------------
// Embedded scrollbars.

static bool BarShown(QKControl *control, QKScrollbar *bar, uint32_t flag) {
    return bar != nullptr && control->getFlag(flag);
}

bool QKControl::scrollbarMouseDown(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button) {
    int16_t mx = getLastMouseX(), my = getLastMouseY();
    QKScrollbar *bars[2] = {hbar, vbar};
    const uint32_t flags[2] = {kFlagHScrollbar, kFlagVScrollbar}, holds[2] = {kHBarHolds, kVBarHolds};
    for (int i = 0; i < 2; i++) {
        if (!BarShown(this, bars[i], flags[i]) || !Inside(bars[i]->getRect(), mx, my))
            continue;
        // This bit ties the rest of the press to the bar. scrollbarMouseMove and ReleaseBar go by
        // it and not by the pointer's position, so a drag that slides off the bar continues and
        // its release still arrives.
        setState(true, holds[i]);
        bars[i]->mouseMove(mx, my);
        bars[i]->mouseDown(button);
        readScrollbars();
        return true;
    }
    return false;
}

bool QKControl::scrollbarDoubleDown(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button) {
    int16_t mx = getLastMouseX(), my = getLastMouseY();
    QKScrollbar *bars[2] = {hbar, vbar};
    const uint32_t flags[2] = {kFlagHScrollbar, kFlagVScrollbar}, holds[2] = {kHBarHolds, kVBarHolds};
    for (int i = 0; i < 2; i++) {
        if (!BarShown(this, bars[i], flags[i]) || !Inside(bars[i]->getRect(), mx, my))
            continue;
        // Set again, because the release of the first press cleared it.
        setState(true, holds[i]);
        bars[i]->mouseDoubleDown(button);
        readScrollbars();
        return true;
    }
    return false;
}

// The release of a press that a bar took: the bar hears it (a plain or a double release),
// its hold bit clears and the control reads the bars.
static bool ReleaseBar(QKControl *control, QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button, bool twice) {
    QKScrollbar *bars[2] = {hbar, vbar};
    const uint32_t holds[2] = {kHBarHolds, kVBarHolds};
    for (int i = 0; i < 2; i++) {
        if (!control->getStateBits(holds[i]) || bars[i] == nullptr)
            continue;
        if (twice)
            bars[i]->mouseDoubleUp(button);
        else
            bars[i]->mouseUp(button);
        control->setState(false, holds[i]);
        control->readScrollbars();
        return true;
    }
    return false;
}

bool QKControl::scrollbarMouseUp(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button) {
    return ReleaseBar(this, hbar, vbar, button, false);
}

bool QKControl::scrollbarDoubleUp(QKScrollbar *hbar, QKScrollbar *vbar, uint16_t button) {
    return ReleaseBar(this, hbar, vbar, button, true);
}

bool QKControl::scrollbarMouseMove(QKScrollbar *hbar, QKScrollbar *vbar, int16_t x, int16_t y) {
    QKScrollbar *bars[2] = {hbar, vbar};
    const uint32_t flags[2] = {kFlagHScrollbar, kFlagVScrollbar}, holds[2] = {kHBarHolds, kVBarHolds};
    for (int i = 0; i < 2; i++) {
        if (!getStateBits(holds[i]) || bars[i] == nullptr)
            continue;
        bars[i]->mouseMove(x, y);
        readScrollbars();
        QKStack *stack = getStack();
        if (QKdisplay != nullptr && stack != nullptr)
            QKdisplay->sync(stack->getWindow());
        setLastMouse(x, y);
        messageWithTwoNumbers(QKN_mouseMove, x, y);
        return true;
    }
    bool group = getType() == kQKObjectTypeGroup;
    // When no bar holds a press, a bar under the pointer takes the move only if the control is not
    // selected and the tool is browse; a group does so in other tools too.
    if (!getStateBits(kQKObjectStateSelected) && (ToolOf(this) == kQKToolBrowse || group)) {
        for (int i = 0; i < 2; i++) {
            if (!BarShown(this, bars[i], flags[i]) || !Inside(bars[i]->getRect(), x, y))
                continue;
            // A theme that draws the part under the pointer differently is told of it.
            QKTheme *theme = QKThemeGet();
            if (theme != nullptr && theme->tracksHover())
                bars[i]->mouseMove(x, y);
            QKNameRef name = QKdrag.source != nullptr ? QKN_dragMove : QKN_mouseMove;
            QKObject *target = this;
            if (group) {
                QKStack *stack = getStack();
                QKObject *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
                if (card != nullptr)
                    target = card;
            }
            target->messageWithTwoNumbers(name, x, y);
            return true;
        }
    }
    // No bar took the move, so both are told that the pointer is elsewhere, which ends any
    // hovering that an earlier mouseMove began.
    for (QKScrollbar *bar : bars)
        if (bar != nullptr)
            bar->mouseUnfocus();
    return false;
}

// A copy of the engine's template scrollbar (a plain one while there is none), the
// control's own.
static QKScrollbar *MakeEmbeddedScrollbar(QKControl *control) {
    // The table starts at kQKTemplateKindFirst, hence the subtraction. The type is checked before
    // the cast, so an object of another type in that slot leads to a plain scrollbar.
    QKObject *model = QKtemplates[kTemplateScrollbar - kQKTemplateKindFirst];
    QKScrollbar *bar = model != nullptr && model->getType() == kQKObjectTypeScrollbar
                           ? new (std::nothrow) QKScrollbar(*static_cast<QKScrollbar *>(model))
                           : new (std::nothrow) QKScrollbar;
    if (bar == nullptr)
        return nullptr;
    bar->setParent(control);
    bar->setEmbedded(true);
    bar->setFlag(false, kQKObjectFlagTraversalOn);
    bar->setFlag(control->getFlag(kQKObjectFlagDisabled), kQKObjectFlagDisabled);
    bar->setFlag(control->getFlag(kQKObjectFlagThreeD), kQKObjectFlagThreeD);
    return bar;
}

// Brings the bar into line with the control's flag: it makes a missing bar, deletes one no longer
// wanted and keeps one that already fits. r_extent is written only when a bar is made for an open
// control; otherwise the caller's value stands.
static void ApplyScrollbarFlag(QKControl *control, bool horizontal, QKScrollbar *&x_bar, uint16_t &r_extent) {
    bool open = control->getOpenCount() != 0;
    if (control->getFlag(horizontal ? kFlagHScrollbar : kFlagVScrollbar)) {
        if (x_bar == nullptr) {
            x_bar = MakeEmbeddedScrollbar(control);
            if (x_bar != nullptr && open) {
                if (horizontal)
                    control->hScroll(0, true);
                else
                    control->vScroll(0, true);
                x_bar->open();
                QKRectangle r = x_bar->getRect();
                r_extent = horizontal ? r.height : r.width;
                if (horizontal) {
                    // The bar is made one pixel wider than tall, so it already lies the wide way
                    // when setScrollbarGeometry is called.
                    r.width = uint16_t(r.height + 1);
                    x_bar->setRect(r);
                }
                control->setScrollbarGeometry();
            }
            if (x_bar != nullptr)
                x_bar->setState(true, kQKObjectStateNoMessages);
        }
    } else if (x_bar != nullptr) {
        delete x_bar;
        // x_bar refers to the caller's own pointer, so the null leaves nothing dangling there. The
        // hold bit goes too, or a bar created later would seem to hold a press it never received.
        x_bar = nullptr;
        control->setState(false, horizontal ? kHBarHolds : kVBarHolds);
        if (open)
            control->setScrollbarGeometry();
    }
    control->setLayerChanged();
}

void QKControl::createHScrollbar(QKScrollbar *&x_bar, uint16_t &r_extent) {
    ApplyScrollbarFlag(this, true, x_bar, r_extent);
}

void QKControl::createVScrollbar(QKScrollbar *&x_bar, uint16_t &r_extent) {
    ApplyScrollbarFlag(this, false, x_bar, r_extent);
}

void QKControl::setScrollbarProperty(uint32_t property, bool on, uint16_t &r_extent, QKScrollbar *&x_hbar,
                                     QKScrollbar *&x_vbar, bool &r_changed) {
    r_changed = false;
    if (property != kPropertyHScrollbar && property != kPropertyVScrollbar)
        return;
    bool horizontal = property == kPropertyHScrollbar;
    uint32_t flag = horizontal ? kFlagHScrollbar : kFlagVScrollbar;
    r_changed = getFlag(flag) != on;
    if (!r_changed)
        return;
    // The flag must be set before the create call, because ApplyScrollbarFlag reads it to choose
    // between making and deleting the bar.
    setFlag(on, flag);
    if (horizontal)
        createHScrollbar(x_hbar, r_extent);
    else
        createVScrollbar(x_vbar, r_extent);
}

// ---------------------------------------------------------------------------------------
// Drawing helpers.

void QKControl::drawFocusBorder(QKDrawingContext &context, const QKRectangle &rect) {
    if (QKlookandfeel == kLookWindows95 || (getExtraFlags() & kQKExtraFlagHideFocusBorder) != 0)
        return;
    QKTheme *theme = QKThemeGet();
    if (theme != nullptr && theme->drawFocusBorder(context, rect, rect))
        return;
    QKRectangle r = rect;
    if ((QKlookandfeel == kLookMacintosh && theme == nullptr) ||
        (theme != nullptr && theme->getKind() == kQKThemeKindInsetFocus))
        r = QKRectangleInset(r, 1);
    int32_t w = kQKControlFocusBorderWidth;
    int32_t x = r.x, y = r.y, width = r.width, height = r.height;
    setDrawingColor(context, kQKColorSlotFocus, false, false);
    // The top and bottom strips span the full outer width and fill the corners, so the side strips
    // need only the inner height. Were the border 2 wide around a rectangle at 10,10 of 50 by 20,
    // the top strip would start at 8,8 and be 54 wide.
    context.fillRect(QKRectangle{Clamp16(x - w), Clamp16(y - w), Extent(width + 2 * w), Extent(w)}, false);
    context.fillRect(QKRectangle{Clamp16(x - w), Clamp16(y), Extent(w), Extent(height)}, false);
    context.fillRect(QKRectangle{Clamp16(x + width), Clamp16(y), Extent(w), Extent(height)}, false);
    context.fillRect(QKRectangle{Clamp16(x - w), Clamp16(y + height), Extent(width + 2 * w), Extent(w)}, false);
}

void QKControl::drawArrow(QKDrawingContext &context, int16_t x, int16_t y, uint16_t size, uint32_t direction,
                          bool background, bool sunken) {
    // The triangle points below show the directions: 0 up, 1 down, 2 left, 3 right. A higher value
    // would run past the four-entry tables.
    if (direction > 3)
        return;
    // The extra pixels fall to the right and below, since x and y stay as given.
    if (MacintoshLike())
        size = uint16_t(size + 2);
    QKRectangle square = {x, y, size, size};
    if (background) {
        setDrawingColor(context, kQKColorSlotBack, false, false);
        context.fillRect(square, false);
        if (QKlookandfeel == kLookWindows95)
            drawBorder(context, square, 1);
        else
            draw3DBorder(context, square, sunken ? 2 : 0, 1);
    }
    // A quarter of the size stays free on each side: with x 0 and size 16, the arrow spans 4 to 12
    // and its middle is at 8.
    int32_t inset = size / 4;
    int32_t l = x + inset, t = y + inset, r = x + int32_t(size) - inset, b = y + int32_t(size) - inset;
    int32_t cx = x + int32_t(size) / 2, cy = y + int32_t(size) / 2;
    auto P = [](int32_t px, int32_t py) { return QKPoint{Clamp16(px), Clamp16(py)}; };
    if (QKlookandfeel == kLookMotif) {
        // The lit edges in the top colour, the others in the bottom colour; swapped when
        // sunken.
        static const uint16_t lit_count[4] = {2, 3, 2, 3}, dark_count[4] = {3, 2, 3, 2};
        // For each direction the lit and dark lines together close the triangle: two points draw
        // one edge and three draw two. The third point of a short row is only zero-filled, which
        // is why the counts go along with the tables.
        QKPoint lit[4][3] = {{P(l, b), P(cx, t)}, {P(cx, b), P(l, t), P(r, t)}, {P(r, t), P(l, cy)},
                             {P(l, b), P(l, t), P(r, cy)}};
        QKPoint dark[4][3] = {{P(cx, t), P(r, b), P(l, b)}, {P(r, t), P(cx, b)}, {P(l, cy), P(r, b), P(r, t)},
                              {P(r, cy), P(l, b)}};
        setDrawingColor(context, sunken ? kQKColorSlotBottom : kQKColorSlotTop, false, false);
        context.drawLines(lit[direction], lit_count[direction], false);
        setDrawingColor(context, sunken ? kQKColorSlotTop : kQKColorSlotBottom, false, false);
        context.drawLines(dark[direction], dark_count[direction], false);
        return;
    }
    // The right and bottom edges move out by a pixel, while cx and cy, worked out before, stay
    // where they are.
    if (sunken)
        r++, b++;
    QKPoint triangle[4][3] = {{P(cx, t), P(r, b), P(l, b)}, {P(l, t), P(r, t), P(cx, b)},
                              {P(r, t), P(r, b), P(l, cy)}, {P(l, t), P(r, cy), P(l, b)}};
    setDrawingColor(context, getFlag(kQKObjectFlagDisabled) ? kQKColorSlotShadow : kQKColorSlotFore, false, false);
    context.fillPolygon(triangle[direction], 3);
}
