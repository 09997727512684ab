// The stack's event operations (see stack.h): keyboard focus with "resumeStack" and
// "suspendStack", the engine's default keys, the pointer with the cursor of the tool and the
// scroll strips of a menu taller than its window, the "internal" and "idle" timers, the
// cursor operations and the menu bar.
//
// A stack is *live* while its open count is above 0 and it is not closing; closed and
// closing stacks take no events. A *scrolled menu* is a scrolling menu (menuFlags bit 0)
// with a menuHeight whose height differs from it or whose menuScroll is not 0: the strips,
// 16 pixels at the top and bottom of the window, scroll it while the pointer is over them.
// The deletes, cuts and copies take a shown paint selection before the selected objects.
#include "stacks/stack.h"

#include "graphics/drawing_context.h"
#include "images/image.h"
#include "images/image_editable.h"
#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "objects/object_handle.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "objects/theme.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_rules.h"
#include "script/execution_globals.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/menu_button_hooks.h"

uint16_t QKStack::textCursorCount;

namespace {

// Key symbols of the default keys.
constexpr uint32_t kKeyBackSpace = 0xff08;
constexpr uint32_t kKeyReturn = 0xff0d;
constexpr uint32_t kKeyLeft = 0xff51;
constexpr uint32_t kKeyUp = 0xff52;
constexpr uint32_t kKeyRight = 0xff53;
constexpr uint32_t kKeyDown = 0xff54;
constexpr uint32_t kKeyInsert = 0xff63;
constexpr uint32_t kKeyEnter = 0xff8d;
constexpr uint32_t kKeyDelete = 0xffff;
constexpr uint32_t kKeyCopy = 0x1004ff02;
constexpr uint32_t kKeyCut = 0x1004ff03;
constexpr uint32_t kKeyPaste = 0x1004ff04;
constexpr uint32_t kKeyUndo = 0x1004ff65;

constexpr uint16_t kLookAndFeelMotif = 2;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kFirstMenuMode = 7;
constexpr uint32_t kPaletteMode = 4;

// The arrow strips of a scrolled menu, and the pointer position that is over no control.
constexpr int32_t kStripHeight = 16;
constexpr int16_t kOffEveryControl = -32767;
// A control whose bit is set keeps the pointer while it lies right of the menu (a scrollbar
// of the menu's own).
constexpr uint32_t kControlStateKeepsPointer = 0x4000;

// menuScrollState.
constexpr uint8_t kScrollIdle = 0;
constexpr uint8_t kScrollUpSlowly = 3;
constexpr uint8_t kScrollDownSlowly = 4;
constexpr uint8_t kScrollUpFast = 5;
constexpr uint8_t kScrollDownFast = 6;

// Cursor table slots.
constexpr uint32_t kCursorArrow = 1;
constexpr uint32_t kCursorBrowse = 8;
constexpr uint32_t kCursorText = 9;
constexpr uint32_t kCursorCross = 13;
constexpr uint32_t kCursorWatch = 14;

// The engine's focused stack, held weakly: a stack may go while it has the focus.
QKObjectHandle *s_focused = nullptr;

QKStack *FocusedStack() {
    return s_focused != nullptr ? static_cast<QKStack *>(s_focused->getObject()) : nullptr;
}

void SetFocusedStack(QKStack *stack) {
    if (s_focused != nullptr && s_focused->getObject() == stack)
        return;
    if (s_focused != nullptr)
        s_focused->release();
    s_focused = stack != nullptr ? stack->getHandle() : nullptr;
}

bool IsDown(uint16_t modifier) {
    return (QKmodifierstate & modifier) != 0;
}

bool Undo() {
    if (QKundolist != nullptr)
        QKundolist->undo();
    return true;
}

bool DeleteSelection() {
    if (QKImage *image = QKselectionimage) {
        image->deleteSelection();
        return true;
    }
    return QKselectionlist != nullptr && QKselectionlist->deleteObjects();
}

bool CutSelection() {
    if (QKImage *image = QKselectionimage)
        return image->cutSelection();
    return QKselectionlist != nullptr && QKselectionlist->cut();
}

bool CopySelection() {
    if (QKImage *image = QKselectionimage)
        return image->copySelection();
    return QKselectionlist != nullptr && QKselectionlist->copy();
}

bool Paste() {
    if (QKtopstack != nullptr)
        QKdefaultstack = QKtopstack;
    QKObject *pasted = nullptr;
    if (QKdispatcher != nullptr)
        QKdispatcher->paste(pasted, false);
    return true;
}

// The script's "cursor": a table number (29 is the arrow), or none.
QKCursorRef ScriptCursor() {
    uint32_t number = QKcursorimage == 29 ? kCursorArrow : QKcursorimage;
    if (number >= kQKCursorTableSize && QKimagecursor != nullptr)
        return QKimagecursor;
    return number != 0 && number < kQKCursorTableSize ? QKcursors[number] : nullptr;
}

// The "defaultcursor"'s cursor (29 is the arrow), or none while no default cursor is set.
QKCursorRef DefaultCursor() {
    uint32_t number = QKdefaultcursorimage == 29 ? kCursorArrow : QKdefaultcursorimage;
    if (number >= kQKCursorTableSize && QKdefaultimagecursor != nullptr)
        return QKdefaultimagecursor;
    return number != 0 && number < kQKCursorTableSize ? QKcursors[number] : nullptr;
}

QKCursorRef TableCursor(uint32_t slot) {
    return slot < kQKCursorTableSize ? QKcursors[slot] : nullptr;
}

// The slot of a tool other than browse; 0 for browse and anything unknown.
uint32_t ToolCursorSlot(uint32_t tool) {
    switch (tool) {
    case 2: return 2;
    case 3: return 5;
    case 6: return 12;
    case 7: return 4;
    case 10: return 15;
    case 15: return 11;
    case 16: return kCursorArrow;
    case 25: return 3;
    case 23: return 0;
    default: return tool >= 2 && tool <= 26 ? kCursorCross : 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Focus.

bool QKStack::isLive() const {
    return getOpenCount() != 0 && !getStateBits(kQKStackStateClosing);
}

QKStack *QKStack::getFocusedStack() {
    return FocusedStack();
}

void QKStack::keyFocus() {
    if (!isLive())
        return;
    if (QKstacks != nullptr)
        QKstacks->top(this);
    SetFocusedStack(this);
    if ((m_mode == 1 || m_mode == 2) && !hasEditGroup() && QKrecentcards != nullptr && m_current_card != nullptr)
        QKrecentcards->addCard(m_current_card);
    if (getStateBits(kQKStackStateResume)) {
        if (m_current_card != nullptr)
            m_current_card->message(QKN_resumeStack, nullptr, true, false, false);
        if (FocusedStack() != this)
            return;
        setState(false, kQKStackStateResume);
    }
    if (getStateBits(kQKStackStateKeyFocus))
        return;
    setState(true, kQKStackStateKeyFocus);
    if (getTool() == kQKToolBrowse && m_current_card != nullptr)
        m_current_card->keyFocus();
    updateMenubar();
    scheduleIdle();
}

void QKStack::keyUnfocus() {
    if (!getStateBits(kQKStackStateKeyFocus))
        return;
    if (FocusedStack() == this)
        SetFocusedStack(nullptr);
    setState(false, kQKStackStateKeyFocus);
    if (getOpenCount() == 0 || m_current_card == nullptr)
        return;
    m_current_card->message(QKN_suspendStack, nullptr, true, false, false);
    if (FocusedStack() == this)
        return;
    setState(true, kQKStackStateResume);
    if (m_current_card != nullptr)
        m_current_card->keyUnfocus();
}

void QKStack::scheduleIdle() {
    if (QKdisplay == nullptr)
        return;
    if ((getHandledMessages() & kQKHandlesIdle) != 0)
        QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
    if (m_current_card != nullptr && (m_current_card->getHandledMessages() & kQKHandlesIdle) != 0)
        QKdisplay->delayMessage(m_current_card, QKN_idle, QKidlerate);
}

bool QKStack::focusNext(bool from_start) {
    if (!isLive() || getCantModify() || getTool() != kQKToolBrowse || m_current_card == nullptr)
        return false;
    bool taken = m_current_card->focusNext(from_start);
    followFocusInMenu();
    return taken;
}

bool QKStack::focusPrevious(bool from_end) {
    if (!isLive() || getCantModify() || getTool() != kQKToolBrowse || m_current_card == nullptr)
        return false;
    bool taken = m_current_card->focusPrevious(from_end);
    followFocusInMenu();
    return taken;
}

void QKStack::followFocusInMenu() {
    if (isScrolledMenu())
        scrollMenuToFocus();
}

// ---------------------------------------------------------------------------------------
// Keys.

bool QKStack::keyDown(QKStringRef key_text, uint32_t key_code) {
    if (!isLive() || m_current_card == nullptr)
        return false;
    if (m_current_card->keyDown(key_text, key_code))
        return true;
    return runDefaultKey(key_code);
}

bool QKStack::keyUp(QKStringRef key_text, uint32_t key_code) {
    if (!isLive() || m_current_card == nullptr)
        return false;
    bool taken = m_current_card->keyUp(key_text, key_code);
    followFocusInMenu();
    return taken;
}

bool QKStack::runDefaultKey(uint32_t key_code) {
    bool control = IsDown(kQKModifierControl), alt = IsDown(kQKModifierAlt), shift = IsDown(kQKModifierShift);
    switch (key_code) {
    case kKeyBackSpace:
        return alt ? Undo() : DeleteSelection();
    case kKeyDelete:
        if (alt)
            return Undo();
        return shift ? CutSelection() : DeleteSelection();
    case kKeyInsert:
        if (shift)
            return Paste();
        return CopySelection();
    case kKeyReturn:
    case kKeyEnter:
        if (!control && !alt && activateDefaultButton(key_code))
            return true;
        break;
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
        return navigateByArrow(key_code, control);
    case kKeyCopy:
        return CopySelection();
    case kKeyCut:
        return CutSelection();
    case kKeyPaste:
        return Paste();
    case kKeyUndo:
        return Undo();
    default:
        break;
    }
    if (control && QKlookandfeel != kLookAndFeelMotif) {
        switch (key_code) {
        case 'C': case 'c': return CopySelection();
        case 'V': case 'v': return Paste();
        case 'X': case 'x': return CutSelection();
        case 'Z': case 'z': return Undo();
        default: break;
        }
    }
    return activateMnemonic(key_code);
}

bool QKStack::activateDefaultButton(uint32_t key_code) {
    QKControl *button = m_current_card->getCurrentDefaultButton();
    if (button == nullptr)
        button = m_current_card->getDefaultButton();
    if (button == nullptr)
        return false;
    QKMenuButtonGetHooks().activate(button, false, key_code);
    return true;
}

bool QKStack::navigateByArrow(uint32_t key_code, bool control) {
    if (getMode() >= kFirstMenuMode || !QKnavigationarrows)
        return false;
    if (key_code == kKeyUp || key_code == kKeyDown) {
        if (QKrecentcards == nullptr)
            return true;
        if (control)
            QKrecentcards->goEnd(key_code == kKeyUp);
        else
            QKrecentcards->goRelative(key_code == kKeyUp ? -1 : 1);
        return true;
    }
    uint32_t part;
    if (key_code == kKeyLeft)
        part = control ? kQKChunkPartFirst : kQKChunkPartPrevious;
    else
        part = control ? kQKChunkPartLast : kQKChunkPartNext;
    QKCard *card = getChild(part, nullptr, kQKObjectTypeCard);
    if (card != nullptr)
        setCard(card, true, false);
    return true;
}

bool QKStack::activateMnemonic(uint32_t key_code) {
    uint32_t key = key_code >= 'A' && key_code <= 'Z' ? key_code + ('a' - 'A') : key_code;
    for (uint16_t i = 0; i < m_mnemonic_count; i++) {
        QKObject *control = m_mnemonics[i].control;
        if (m_mnemonics[i].key_code != key || control == nullptr || !control->isVisibleThroughGroups() ||
            control->getFlag(kQKObjectFlagDisabled))
            continue;
        QKMenuButtonGetHooks().activate(control, true, key_code);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The pointer.

bool QKStack::mouseMove(int16_t x, int16_t y) {
    if (!isLive())
        return false;
    if (!cursorHeld)
        setCursor(getCursorForTool(), false);
    if (m_current_card == nullptr)
        return false;
    if (isScrolledMenu()) {
        QKControl *under = m_current_card->getMouseControl();
        if (x < getRect().width || under == nullptr || !under->getStateBits(kControlStateKeepsPointer))
            trackMenuStrips(x, y);
    }
    return m_current_card->mouseMove(x, y);
}

void QKStack::trackMenuStrips(int16_t &x_x, int16_t &x_y) {
    int32_t height = getRect().height;
    uint8_t was = menuScrollState;
    if (menuScroll < 0 && x_y < 8)
        menuScrollState = x_y < 0 ? kScrollUpFast : kScrollUpSlowly;
    else if (int32_t(menuHeight) + menuScroll > height && x_y > height - kStripHeight)
        menuScrollState = x_y > height ? kScrollDownFast : kScrollDownSlowly;
    else {
        // The step is scheduled for the stack; the card's pending steps go too.
        if (was != kScrollIdle && QKdisplay != nullptr) {
            QKdisplay->cancelMessages(this, QKN_internal);
            QKdisplay->cancelMessages(m_current_card, QKN_internal);
        }
        menuScrollState = kScrollIdle;
        return;
    }
    if (was == kScrollIdle)
        timer(QKN_internal, nullptr);
    x_x = x_y = kOffEveryControl;
}

void QKStack::takeMouseFocus(bool flag) {
    if (isLive() && m_current_card != nullptr)
        m_current_card->takeMouseFocus(flag);
}

void QKStack::mouseUnfocus() {
    if (QKmousestack == this)
        QKmousestack = nullptr;
    if (m_current_card == nullptr)
        return;
    if (QKtool != kQKToolSelect)
        m_current_card->mouseUnfocus();
    if (textCursorCount != 0 && !m_current_card->isButtonHeld())
        textCursorCount = 0;
}

void QKStack::mouseDrag() {
    if (isLive() && m_current_card != nullptr)
        m_current_card->mouseDrag();
}

bool QKStack::mouseDown(uint16_t button) {
    if (!isLive() || m_current_card == nullptr)
        return false;
    return m_current_card->mouseDown(button);
}

bool QKStack::mouseUp(uint16_t button) {
    if (!isLive() || m_current_card == nullptr)
        return false;
    bool taken = m_current_card->mouseUp(button);
    if (isLive() && getMode() < kFirstMenuMode && QKmousestack == this && m_current_card != nullptr)
        m_current_card->mouseMove(QKmouseloc.x, QKmouseloc.y);
    return taken;
}

bool QKStack::mouseDoubleDown(uint16_t button) {
    return isLive() && m_current_card != nullptr && m_current_card->mouseDoubleDown(button);
}

bool QKStack::mouseDoubleUp(uint16_t button) {
    return isLive() && m_current_card != nullptr && m_current_card->mouseDoubleUp(button);
}

// ---------------------------------------------------------------------------------------
// Timers.

void QKStack::timer(QKNameRef name, QKParameter *parameters) {
    if (QKNameIsEqualTo(name, QKN_internal))
        stepMenuScroll();
    else if (QKNameIsEqualTo(name, QKN_idle))
        runIdle(parameters);
    else
        QKObject::timer(name, parameters);
}

void QKStack::stepMenuScroll() {
    int32_t height = getRect().height;
    int32_t item = m_controls != nullptr ? m_controls->getRect().height : 0;
    int32_t step = 0;
    switch (menuScrollState) {
    case kScrollUpSlowly:
    case kScrollUpFast:
        step = item < -int32_t(menuScroll) ? item : -int32_t(menuScroll);
        if (step == -int32_t(menuScroll))
            menuScrollState = kScrollIdle;
        break;
    case kScrollDownSlowly:
    case kScrollDownFast: {
        int32_t bottom = height - menuScroll - int32_t(menuHeight);
        step = -item > bottom ? -item : bottom;
        if (step == bottom)
            menuScrollState = kScrollIdle;
        break;
    }
    default:
        menuScrollState = kScrollIdle;
        return;
    }
    // A menu without a first item to measure cannot move.
    if (item == 0)
        menuScrollState = kScrollIdle;
    if (step != 0)
        scrollMenu(step, true);
    if (QKdisplay == nullptr)
        return;
    if (menuScrollState == kScrollUpSlowly || menuScrollState == kScrollDownSlowly)
        QKdisplay->delayMessage(this, QKN_internal, QKrepeatrate);
    else if (menuScrollState == kScrollUpFast || menuScrollState == kScrollDownFast)
        QKdisplay->delayMessage(this, QKN_internal, QKsyncrate);
}

void QKStack::runIdle(QKParameter *parameters) {
    if (getOpenCount() == 0 || (getHandledMessages() & kQKHandlesIdle) == 0 ||
        !getStateBits(kQKStackStateKeyFocus) || getTool(this) != kQKToolBrowse)
        return;
    if (idleCallback != nullptr)
        idleCallback(this);
    if (message(QKN_idle, parameters, true, true, false) == kQKExecutionStatusError) {
        reportScriptError();
        return;
    }
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
}

// ---------------------------------------------------------------------------------------
// Tools and cursors.

uint32_t QKStack::getTool(const QKObject *asking) const {
    if (QKtool == kToolHelp)
        return kToolHelp;
    if (getMode() != 1)
        return kQKToolBrowse;
    if (QKtool == kQKToolPointer && !(asking != nullptr ? asking : this)->isSelectable(false))
        return kQKToolBrowse;
    return QKtool;
}

QKCursorRef QKStack::getCursorForTool() const {
    bool magnifier = m_controls != nullptr && m_controls->getType() == kQKObjectTypeMagnifier;
    uint32_t slot = ToolCursorSlot(magnifier ? QKtool : getTool(this));
    if (slot != 0)
        return TableCursor(slot);
    if (textCursorCount != 0)
        return TableCursor(kCursorText);
    QKCursorRef chosen = DefaultCursor();
    return chosen != nullptr ? chosen : TableCursor(kCursorBrowse);
}

void QKStack::setCursor(QKCursorRef cursor, bool force) {
    if (m_window == nullptr)
        return;
    QKCursorRef shown = QKwatchcursor ? TableCursor(kCursorWatch) : nullptr;
    if (shown == nullptr)
        shown = ScriptCursor();
    if (shown == nullptr)
        shown = cursor;
    if (!force && shown == m_cursor)
        return;
    m_cursor = shown;
    if (QKdisplay != nullptr)
        QKdisplay->setCursor(m_window, shown);
}

void QKStack::resetCursor(bool force) {
    setCursor(getCursorForTool(), force);
}

void QKStack::updateToolCursor() {
    resetCursor(false);
}

void QKStack::holdCursor() {
    if (getOpenCount() == 0)
        return;
    textCursorCount++;
    resetCursor(true);
}

void QKStack::releaseCursor() {
    if (textCursorCount > 0)
        textCursorCount--;
    resetCursor(true);
}

void QKStack::forgetCursor() {
    for (uint32_t i = 0; i < kQKCursorTableSize; i++)
        if (m_cursor != nullptr && m_cursor == QKcursors[i])
            m_cursor = nullptr;
}

// ---------------------------------------------------------------------------------------
// The menu bar.

void QKStack::updateMenubar() {
    if (getOpenCount() == 0 || !getStateBits(kQKStackStateKeyFocus) || QKlockmenus)
        return;
    QKGroup *group = nullptr;
    bool editing = getStateBits(kQKStackStateEditMenus) && getMode() != kPaletteMode;
    if (m_menubar != nullptr && !QKNameIsEmpty(m_menubar) && !editing &&
        (QKtool == kQKToolBrowse || QKdefaultmenubargroup == nullptr))
        group = findBackgroundByName(QKNameGetString(m_menubar));
    QKmenubargroup = group;
    if (QKdisplay != nullptr)
        QKdisplay->updateMenubar();
}

// ---------------------------------------------------------------------------------------
// Menu scrolling.

bool QKStack::isScrolledMenu() const {
    return (menuFlags & 1) != 0 && menuHeight != 0 && (getRect().height != menuHeight || menuScroll != 0);
}

bool QKStack::showsMenuScrollArrows() const {
    return (menuFlags & 1) != 0 && (getRect().height < menuHeight || menuScroll != 0);
}

void QKStack::scrollMenu(int32_t amount, bool redraw) {
    if (m_controls != nullptr) {
        QKControl *control = m_controls;
        do {
            QKRectangle rect = control->getRect();
            rect.y = QKClampToInt16(double(rect.y) + amount);
            control->setRect(rect);
            control = static_cast<QKControl *>(control->next());
        } while (control != m_controls);
    }
    menuScroll = QKClampToInt16(double(menuScroll) + amount);
    if (redraw)
        dirtyAll();
}

void QKStack::scrollMenuToFocus() {
    QKControl *focus = m_current_card != nullptr ? m_current_card->getFocusedControl() : nullptr;
    if (focus == nullptr)
        return;
    int32_t height = getRect().height;
    QKRectangle rect = focus->getRect();
    int32_t top = rect.y, bottom = int32_t(rect.y) + rect.height;
    if (menuScroll + int32_t(menuHeight) > height && bottom > height - kStripHeight) {
        int32_t by_focus = height - bottom - kStripHeight;
        int32_t by_end = height - menuScroll - int32_t(menuHeight);
        scrollMenu(by_focus > by_end ? by_focus : by_end, true);
    }
    // A focus above the top strip, measured where it was before the first scroll.
    if (menuScroll < 0 && top < kStripHeight) {
        int32_t by_focus = kStripHeight - top;
        int32_t by_start = -int32_t(menuScroll);
        scrollMenu(by_focus < by_start ? by_focus : by_start, true);
    }
}

// Under the Windows theme the menu's own background frames it: no 3-D border, and strips
// one pixel in.
void QKStack::drawMenuScrollArrows(QKDrawingContext *context, QKRectangle &x_dirty) {
    int32_t width = getRect().width, height = getRect().height;
    QKRectangle window = {0, 0, getRect().width, getRect().height};
    QKTheme *theme = QKThemeGet();
    bool native = theme != nullptr && theme->getKind() == kQKThemeKindWindows;
    int16_t inset = native ? 1 : 2;
    uint16_t strip_width = uint16_t(width > 2 * inset ? width - 2 * inset : 0);
    if (context != nullptr && !native) {
        QKRectangle card = m_current_card != nullptr ? m_current_card->getRect() : window;
        draw3DBorder(*context, card, 0, getBorderWidth());
        x_dirty = QKRectangleIntersect(x_dirty, QKRectangleInset(window, 2));
    }
    int16_t middle = int16_t(width / 2);
    if (menuScroll < 0 && !QKRectangleIsEmpty(x_dirty) && x_dirty.y < kStripHeight) {
        int32_t end = int32_t(x_dirty.y) + x_dirty.height;
        if (end <= kStripHeight)
            x_dirty.height = 0;
        else
            x_dirty = QKRectangle{x_dirty.x, int16_t(kStripHeight), x_dirty.width, uint16_t(end - kStripHeight)};
        if (context != nullptr) {
            QKPoint arrow[3] = {{middle, 4}, {int16_t(middle + 5), 9}, {int16_t(middle - 5), 9}};
            drawMenuStrip(*context, QKRectangle{inset, inset, strip_width, 14}, arrow);
        }
    }
    if (height < menuScroll + int32_t(menuHeight) && !QKRectangleIsEmpty(x_dirty) &&
        int32_t(x_dirty.y) + x_dirty.height > height - kStripHeight) {
        if (x_dirty.y >= height - kStripHeight)
            x_dirty.height = 0;
        else
            x_dirty.height = uint16_t(height - kStripHeight - x_dirty.y);
        if (context != nullptr) {
            int16_t h = int16_t(height);
            QKPoint arrow[3] = {{middle, int16_t(h - 4)}, {int16_t(middle + 5), int16_t(h - 9)},
                                {int16_t(middle - 5), int16_t(h - 9)}};
            drawMenuStrip(*context, QKRectangle{inset, int16_t(h - kStripHeight), strip_width, 14}, arrow);
        }
    }
}

void QKStack::drawMenuStrip(QKDrawingContext &context, const QKRectangle &strip, const QKPoint (&arrow)[3]) {
    QKTheme *theme = QKThemeGet();
    QKRectangle size = {0, 0, getRect().width, getRect().height};
    if (theme == nullptr || !theme->drawMenuBackground(context, size, strip, false)) {
        setDrawingColor(context, kQKColorSlotBack, false, false);
        context.fillRect(strip, false);
    }
    setDrawingColor(context, kQKColorSlotFore, false, false);
    context.fillPolygon(arrow, 3);
}
