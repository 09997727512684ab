// Button menus: making the menu available (a named stack, a stack built from the menu text,
// the tabs of a tabbed button), opening, tracking, closing and freeing it, delivering the
// pick, the menu history and the selection it implies, and the tabs.
//
// One menu tracks at a time. The engine-wide state below counts the menus open (the depth
// nested cascades climb), names the button being tracked and remembers when and where the
// last menu opened, so that the release of the press that opened a menu can keep it open.
//
// Combo boxes (and option menus under the "Windows 95" look) show a list field as their menu;
// a combo box's label lives in its entry field while it has one.
#include "controls/button.h"

#include "controls/menu_builder.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "objects/theme.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/fonts/font.h"

#include <cstdlib>
#include <new>

// openMenu raises the count and copies it into the button's m_menu_depth; closeMenu lowers it.
// With a pulldown at 1 and its cascade at 2, a release reaching the pulldown sees 2 > 1 and goes
// to the cascade first.
uint8_t QKbuttonmenudepth;
// openMenu sets this when it is null, so a cascade opened from a tracked menu leaves the outer
// button in place. It has to be cleared when tracking ends, or the next menu opened would not be
// recorded.
QKButton *QKbuttontracked;
// True just while the menu stack is asked for its pick, in menuMouseUp and in the Return, Enter
// and Space branch of menuKeyDown.
bool QKbuttonpicking;
// menuMouseDown stamps this from the event time after openMenu returns. Openings by key, or by
// sliding over from a neighbouring pulldown, leave it alone.
uint32_t QKbuttonmenuopentime;
// Written at the end of openMenu; menuMouseUp measures a popup's release against it to tell a
// click in place from a drag to an item.
int16_t QKbuttonmenuopenx, QKbuttonmenuopeny;
// 0xffff stands for no tab, the same value tabUnderPoint gives when the pointer is outside the
// button.
uint16_t QKbuttontabpressed = 0xffff;
uint16_t QKbuttontabhovered = 0xffff;

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;

// The wheel codes form one contiguous range, so menuKeyDown can test them with two comparisons
// after its switch.
constexpr uint32_t kKeySpace = 0x20, kKeyReturn = 0xff0d, kKeyEnter = 0xff8d, kKeyTab = 0xff09,
                   kKeyEscape = 0xff1b, kKeyLeft = 0xff51, kKeyUp = 0xff52, kKeyRight = 0xff53,
                   kKeyDown = 0xff54, kKeyWheelFirst = 0xff1c, kKeyWheelLast = 0xff1f;

// A release this soon after an option menu opened keeps it open.
constexpr uint32_t kOptionReleaseMs = 250;

// Mouse messages carry the button number as text. Numbers above 5 fall back to "0", so 7 gives "0"
// and the table is not read past its end.
QKStringRef ButtonText(uint32_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3", "4", "5"};
    return QKStringMakeConstant(button < 6 ? kTexts[button] : "0");
}

// The entry field shows the text given (the chosen line).
void PutIntoEntryField(QKField *field, QKStringRef text) {
    if (field != nullptr)
        field->setText(0, text, false);
}

// Every change of the menu history is seen by the button's observers.
void ChangeHistory(QKButton *button, uint32_t n) {
    if (button->getMenuHistory() == n)
        return;
    button->setMenuHistoryValue(uint16_t(n));
    button->markChanged(kQKPropertyMenuhistory);
}

// These three statuses mean that no handler kept the message. Any other status, an error included,
// counts as taken, so the mouseUp that callers send as a fallback to menuPick does not follow a
// handler that failed.
bool NotTaken(uint32_t status) {
    return status == kQKExecutionStatusNotHandled || status == kQKExecutionStatusPass ||
           status == kQKExecutionStatusPassToTop;
}

// The option menu's list form depends on the current look as well as the mode, so prepareMenu
// tests that case beside this one.
bool IsListMode(uint8_t mode) {
    return mode == kQKMenuModeComboBox;
}

// Makes the stack give up the keyboard focus (the stack's unfocus works only on a stack that
// believes it has it).
void UnfocusStack(QKStack *stack) {
    if (stack == nullptr)
        return;
    stack->setState(true, kQKObjectStateFocused);
    stack->keyUnfocus();
}

// The type tag is checked before the cast, and null gives null, so a lookup result or a stack's
// parent can be passed in directly.
QKButton *AsButton(QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeButton ? static_cast<QKButton *>(object) : nullptr;
}

// The 1-based number of the button among the buttons of its card layer.
uint32_t ButtonNumber(QKButton *button) {
    QKStack *stack = button->getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    uint16_t count = 0;
    if (card == nullptr || !card->countControls(kQKObjectTypeButton, kQKScopeNone, button, count, false))
        return 0;
    return count;
}

// The pulldown buttons of the button's card, in order, for the menu bar's moves.
QKButton *NextPulldown(QKButton *from, bool forward) {
    QKStack *stack = from->getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card == nullptr)
        return nullptr;
    uint16_t count = 0;
    card->countControls(kQKObjectTypeMenu, kQKScopeNone, nullptr, count, false);
    uint16_t mine = 0;
    // Finds the button's own 1-based number. It stays 0 when the button is not among the card's
    // menu controls, and then there is no place to step from.
    for (uint16_t i = 1; i <= count; i++)
        if (card->getNumberedControl(i, kQKObjectTypeMenu, kQKScopeNone) == from)
            mine = i;
    if (mine == 0 || count < 2)
        return nullptr;
    for (uint16_t step = 1; step < count; step++) {
        // The arithmetic is done from 0 and shifted back to 1. With 4 pulldowns, forward from 4
        // gives (3 + 1) % 4 + 1 = 1; backward from 1 gives (0 + 4 - 1) % 4 + 1 = 4. Adding count
        // before subtracting keeps the value from going negative.
        uint16_t n = forward ? uint16_t((mine - 1 + step) % count + 1) : uint16_t((mine - 1 + count - step) % count + 1);
        QKButton *other = AsButton(card->getNumberedControl(n, kQKObjectTypeMenu, kQKScopeNone));
        if (other == nullptr || other->getMenuMouseButton() != from->getMenuMouseButton() ||
            !other->getFlag(kQKObjectFlagVisible) || other->getFlag(kQKObjectFlagDisabled))
            continue;
        // Asked last because it may build a stack, so buttons that were ruled out above cost
        // nothing. A true answer means that openMenu will find a menu there.
        if (other->prepareMenu())
            return other;
    }
    return nullptr;
}

// The menu bar's buttons, in the order of their numbers.
void PrepareMenubar(QKGroup *group) {
    QKGroupEachChild(group->getChildren(), [](QKControl *child) {
        if (QKButton *button = AsButton(child))
            button->prepareMenu();
        return true;
    });
}

// The comma expression installs the hook while static objects are initialised; the bool exists to
// carry that assignment and is not read.
[[maybe_unused]] const bool s_menubar_installed = (QKDisplayPrepareMenubar = PrepareMenubar, true);

} // namespace

// ---------------------------------------------------------------------------------------
// Preparing and freeing.

// The engine's template field (template kind 9), or a default field where there are no
// templates.
static QKField *NewFieldFromTemplate() {
    constexpr uint32_t kFieldTemplate = 9;
    // The table starts at the first template kind, not at 0, hence the subtraction.
    QKObject *model = QKtemplates[kFieldTemplate - kQKTemplateKindFirst];
    if (model != nullptr && model->getType() == kQKObjectTypeField) {
        QKControl *copy = static_cast<QKField *>(model)->clone(false, 0, 0);
        return static_cast<QKField *>(copy);
    }
    return new (std::nothrow) QKField;
}

// The list menu of a combo box (and of an option menu under the "Windows 95" look): a stack
// holding one list field of the menu text, as many lines high as the menu shows, with a
// scroll bar when the text has more lines than that.
static void MakeListMenu(QKButton *button) {
    QKStringRef text = button->getMenuText();
    uint32_t length = QKStringGetLength(text);
    // Counting starts at 1 because newlines separate lines: "a\nb\nc" has two newlines and three
    // lines. A newline at the very end adds an empty line.
    uint32_t lines = 1;
    for (uint32_t i = 0; i < length; i++)
        lines += QKStringGetCharAtIndex(text, i) == '\n';
    uint32_t shown = button->getMenuLines();
    // With 5 lines shown, 8 in the text and a text height of 16, the list is 80 high and scrolls.
    // With 3 lines in the text it is 48 high and has no scroll bar.
    bool scroll = shown < lines;
    button->setState(scroll, kQKButtonStateListScrollbar);
    uint16_t text_height = button->lookupEffectiveTextHeight();
    uint32_t height = (scroll ? shown : lines) * uint32_t(text_height);
    // The cap leaves room for the 4 pixels added below: 0xfff0 + 4 still fits the 16-bit height,
    // where a larger value would wrap to a tiny one.
    if (height > 0xfff0)
        height = 0xfff0;
    uint16_t width = button->getRect().width;
    QKField *field = NewFieldFromTemplate();
    if (field == nullptr)
        return;
    field->setupAsMenuList(text, scroll, text_height);
    int16_t inset = QKlookandfeel == kLookMotif ? 2 : 1;
    // The 4 extra pixels of height make room for the inset at top and bottom, which takes 2 + 2
    // under Motif and 1 + 1 elsewhere, so the lines themselves are not cut.
    field->setRect(QKRectangleInset(QKRectangle{0, 0, width, uint16_t(height + 4)}, inset));
    QKStack *stack = nullptr;
    if (!QKModeCreateStack(stack) || stack == nullptr) {
        // No stack has been given the field yet, so it has to be freed here.
        delete field;
        return;
    }
    stack->isButtonMenu = true;
    // deliverPick climbs from a menu to its button through this parent link, and menuMouseMove
    // uses it to recognise a built menu.
    stack->setParent(button);
    if (stack->buildMenuStack(field, width, uint16_t(height + 4)) == nullptr) {
        // The field was already handed to buildMenuStack, so only the stack is deleted on this
        // path.
        delete stack;
        return;
    }
    // DeleteBuiltStack undoes this registration with removeMenuStack before it deletes the stack.
    if (QKdispatcher != nullptr)
        QKdispatcher->appendMenuStack(stack);
    button->setMenuStack(stack);
}

// The list field of a list menu; null for built menus.
static QKField *ListFieldOf(QKStack *menu) {
    QKControl *first = menu != nullptr ? menu->getControls() : nullptr;
    return first != nullptr && first->getType() == kQKObjectTypeField ? static_cast<QKField *>(first) : nullptr;
}

// With no menu name either, empty text marks an item whose submenu was built by its parent;
// freeMenu and deliverPick both rely on that reading.
bool QKButton::isMenuTextEmpty() const {
    return QKStringIsEmpty(m_menu_text);
}

// A menu name wins over the menu text. A stack that already exists is reused, so repeated calls
// are cheap for every mode but tabbed, which splits its text again each time. True means that
// m_menu_stack is set.
bool QKButton::prepareMenu() {
    if (m_menu_name != nullptr) {
        if (m_menu_stack == nullptr) {
            QKStack *own = getStack();
            if (own == nullptr)
                return false;
            // Errors met while the name is looked up are not reported.
            QKerrorsuppression++;
            QKStack *found = own->findStackByNameOrFile(m_menu_name);
            QKerrorsuppression--;
            // A named stack can serve several buttons, so it is kept only once this button is
            // registered with it. freeMenu withdraws the registration and leaves the stack alive.
            if (found != nullptr && found->addMenuButton(this))
                m_menu_stack = found;
        }
        return m_menu_stack != nullptr;
    }
    // This comes before the test for an existing stack, so a cascade item without text gets false
    // even while it holds a submenu. openMenu looks at m_menu_stack before it calls here, which is
    // how such items still open.
    if (!isMenuStyle() || isMenuTextEmpty())
        return false;
    if (m_menu_mode == kQKMenuModeTabbed) {
        splitTabs();
        return m_menu_stack != nullptr;
    }
    if (m_menu_stack != nullptr)
        return true;
    if (IsListMode(m_menu_mode) || (m_menu_mode == kQKMenuModeOption && QKlookandfeel == kLookWindows95)) {
        MakeListMenu(this);
        return m_menu_stack != nullptr;
    }
    uint32_t length = QKStringGetLength(m_menu_text);
    bool check_boxes = false;
    // Looks at the start of each line for "!" or "(!", stopping at the first hit, because the
    // builder must know before its first item whether the menu has check marks. In "Cut\n(!Paste"
    // the second line starts at 4 with "(" followed by "!", so the answer is true.
    for (uint32_t start = 0; start < length && !check_boxes;) {
        char16_t first = QKStringGetCharAtIndex(m_menu_text, start);
        check_boxes = first == '!' ||
                      (first == '(' && start + 1 < length && QKStringGetCharAtIndex(m_menu_text, start + 1) == '!');
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(m_menu_text, end) != '\n')
            end++;
        start = end + 1;
    }
    // A disabled button passes its disabled flag on to the items built from its text.
    uint32_t flags = kQKMenuItemFlagWord | (getFlag(kQKObjectFlagDisabled) ? kQKObjectFlagDisabled : 0);
    {
        // The inner block ends the builder's life before m_menu_stack is tested. The parser's
        // result is not returned here; success shows as the button having a stack.
        QKMenuBuilder builder(this, flags, check_boxes);
        QKButtonParseMenuText(m_menu_text, builder, m_menu_mode);
    }
    clearTabs();
    return m_menu_stack != nullptr;
}

// Frees the submenus of every cascade item of the stack, then the stack.
static void DeleteBuiltStack(QKStack *stack) {
    if (stack == nullptr)
        return;
    if (QKControl *head = stack->getControls()) {
        QKControl *control = head;
        // The controls form a ring, so the walk ends on coming back to the head; a test for null
        // would not end it.
        do {
            if (QKButton *item = AsButton(control)) {
                // A cascade item with a menu name refers to a stack that was not built for it, so
                // that one is left alone.
                if (item->getMenuMode() == kQKMenuModeCascade && item->getMenuStack() != nullptr &&
                    item->getMenuName() == nullptr) {
                    QKStack *submenu = item->getMenuStack();
                    // The item lets go of its submenu before the deletion, so it holds no dangling
                    // pointer when it is destroyed along with its own stack.
                    item->setMenuStack(nullptr);
                    DeleteBuiltStack(submenu);
                }
            }
            control = static_cast<QKControl *>(control->next());
        } while (control != head);
    }
    // The order matters: the stack is closed while the dispatcher still knows it, then
    // unregistered, then deleted, so the dispatcher is not left with a pointer to freed memory.
    if (stack->getOpenCount() != 0)
        stack->close();
    if (QKdispatcher != nullptr)
        QKdispatcher->removeMenuStack(stack);
    delete stack;
}

// Does nothing while the menu is open, so callers must close it first. A named stack is only
// detached; a built one is deleted with its submenus. force is needed to free the submenu of an
// item that has no menu text of its own.
void QKButton::freeMenu(bool force) {
    if (getStateBits(kQKButtonStateMenuOpen) || m_menu_stack == nullptr)
        return;
    if (m_menu_name != nullptr) {
        m_menu_stack->removeMenuButton(this);
        m_menu_stack = nullptr;
        return;
    }
    // Cascade items keep the submenu their parent built until they are destroyed.
    if (isMenuTextEmpty() && !force)
        return;
    QKStack *stack = m_menu_stack;
    // The button forgets the stack before the teardown starts, so code reached during it finds no
    // half-freed menu here.
    m_menu_stack = nullptr;
    if (QKstacks != nullptr)
        QKstacks->removeAccelerator(this, nullptr);
    DeleteBuiltStack(stack);
}

// ---------------------------------------------------------------------------------------
// Opening and closing.

void QKButton::openMenu(bool grab) {
    if (getOpenCount() == 0 || QKmousestack == nullptr)
        return;
    if (getFlag(kQKObjectFlagTraversalOn) && !getStateBits(kQKButtonStateFocused) && QKmousestack->getMode() < 7 &&
        getStack() == QKmousestack)
        QKmousestack->focusControl(this);
    if (m_menu_stack == nullptr && !prepareMenu())
        return;
    setState(true, kQKButtonStateArmed | kQKButtonStateMenuOpen);
    chooseIcon();
    if (QKbuttontracked == nullptr)
        QKbuttontracked = this;
    // The button remembers the depth it opened at: the first menu gets 1, a cascade inside it 2.
    // menuMouseUp compares the two to learn whether a deeper menu is still open.
    QKbuttonmenudepth++;
    m_menu_depth = QKbuttonmenudepth;

    // The button's rectangle is transformed and the pointer converted relative to this stack. A
    // popup belongs to where the mouse is, the other modes to the button's own stack.
    QKStack *shown = m_menu_mode == kQKMenuModePopup ? QKmousestack : getStack();
    if (shown == nullptr)
        shown = QKmousestack;
    // A cascade that arms itself opens inside a menu that is already tracking, so it takes no
    // grab. closeMenu repeats this test; without it, closing the submenu would release the grab of
    // the menu around it.
    bool auto_cascade = getFlag(kQKButtonFlagAutoArm) && m_menu_mode == kQKMenuModeCascade;
    if (grab && !auto_cascade) {
        if (QKdisplay != nullptr)
            QKdisplay->grabPointer(shown->getWindow());
        if (QKraisemenus) {
            shown->raise();
            if (QKstacks != nullptr)
                QKstacks->top(shown);
        }
        if (QKdispatcher != nullptr)
            QKdispatcher->setMouseGrabber(this);
    }
    QKRectangle rect = getRect();
    if (m_menu_mode == kQKMenuModeOption) {
        // Widths shrink toward 0, never past it.
        int32_t width = rect.width;
        // Cuts the rectangle down to the part that shows the choice. With width 100, height 20 and
        // a label 30 wide, the usual look gives 100 - 20 - 30 = 50 and moves x by 2 + 30; Motif
        // gives 100 - 24 - 30 = 46 and moves x by 30.
        if (QKlookandfeel == kLookMotif) {
            if (width > 24)
                width -= 24;
        } else if (width > rect.height) {
            width -= rect.height;
            rect.x = int16_t(rect.x + 2);
        }
        rect.x = int16_t(rect.x + m_label_width);
        width -= m_label_width;
        // A width of 20 with a label of 30 gives -10, which would wrap to 65526 in the unsigned
        // field without this clamp.
        rect.width = uint16_t(width < 0 ? 0 : width);
        QKCard *menu_card = m_menu_stack->getCurrentCard();
        QKControl *item = menu_card != nullptr
                              ? menu_card->getNumberedControl(m_menu_history, kQKObjectTypeButton, kQKScopeNone)
                              : nullptr;
        // The anchor names the item of the current history, together with half the button's
        // height. Id 0 is passed when there is no such item, as in a list menu, which holds a
        // field and no buttons.
        m_menu_stack->setMenuAnchor(item != nullptr ? item->getId() : 0, int16_t(rect.height / 2));
    }
    m_menu_stack->openInMode(QKStackTransformRect(shown, rect), m_menu_mode, shown, 0);
    // Feeds the present pointer position to the new menu, so that it reacts to a pointer already
    // over it without waiting for real motion. This must follow openInMode, which gives the stack
    // its place on the screen.
    QKPoint point = QKmouseloc;
    shown->convertPointToStack(m_menu_stack, point);
    m_menu_stack->mouseMove(point.x, point.y);
    m_menu_stack->resetCursor(true);
    if (!getStateBits(kQKButtonStatePressed)) {
        // Opened by the keyboard: the first item takes the focus.
        if (QKCard *card = m_menu_stack->getCurrentCard())
            if (QKControl *first = card->getNumberedControl(1, kQKObjectTypeButton, kQKScopeNone))
                m_menu_stack->focusControl(first);
    }
    layerRedrawAll();
    QKbuttonmenuopenx = QKmouseloc.x;
    QKbuttonmenuopeny = QKmouseloc.y;
}

// unfocus takes the keyboard focus from the menu stack, unless the button is still pressed; disarm
// also resets the armed look and the hover. The menu stack is closed but not freed, so callers may
// go on reading its items afterwards.
void QKButton::closeMenu(bool unfocus, bool disarm) {
    // The object base's popped-up menu.
    if (getStateBits(kQKObjectStateMenuOpen)) {
        QKObject::closeMenu(unfocus, disarm);
        return;
    }
    if (!getStateBits(kQKButtonStateMenuOpen))
        return;
    if (getOpenCount() == 0)
        prepareMenu();
    bool auto_cascade = getFlag(kQKButtonFlagAutoArm) && m_menu_mode == kQKMenuModeCascade;
    if (!auto_cascade) {
        if (QKdisplay != nullptr)
            QKdisplay->ungrabPointer();
        if (QKdispatcher != nullptr)
            QKdispatcher->clearMouseGrabber();
    }
    if (disarm) {
        setState(false, kQKButtonStateArmed);
        setHover(false);
        chooseIcon();
    }
    layerRedrawAll();
    QKStack *menu = m_menu_stack;
    if (menu != nullptr) {
        if (unfocus && !getStateBits(kQKButtonStatePressed))
            UnfocusStack(menu);
        // An open submenu under the pointer closes the same way.
        QKCard *card = menu->getCurrentCard();
        // This comes before the menu's own close, so submenus go down from the inside out and each
        // lowers the depth by its own one.
        if (QKButton *item = AsButton(card != nullptr ? card->getMouseControl() : nullptr))
            if (item->getStateBits(kQKButtonStateMenuOpen))
                item->closeMenu(unfocus, disarm);
        if (menu->getOpenCount() != 0)
            menu->close();
    }
    // Clearing the stay-open state as well lets the next opening of a pulldown start afresh, with
    // its first release keeping the menu up.
    setState(false, kQKButtonStateMenuOpen | kQKButtonStateStayOpen);
    // The depth is an unsigned byte: lowering it from 0 would give 255 and make every open menu
    // believe a deeper one exists.
    if (QKbuttonmenudepth > 0)
        QKbuttonmenudepth--;
}

// ---------------------------------------------------------------------------------------
// Picks.

void QKButton::deliverPick(QKStringRef pick) {
    if (m_menu_name != nullptr || !isMenuTextEmpty()) {
        if (NotTaken(messageWithString(QKN_menuPick, pick != nullptr ? pick : kQKEmptyString)))
            messageWithString(QKN_mouseUp, ButtonText(m_menu_button));
        return;
    }
    QKButton *above = AsButton(getStack() != nullptr ? getStack()->getParent() : nullptr);
    if (m_menu_mode != kQKMenuModeCascade || above == nullptr) {
        if (NotTaken(messageWithString(QKN_menuPick, kQKEmptyString)))
            messageWithString(QKN_mouseUp, ButtonText(m_menu_button));
        return;
    }
    // A cascade item: the path up to the top menu button, which hears it after the tracking.
    QKStringRef path = nullptr;
    // The names are put in front of the path in place, so it needs a mutable copy; the caller's
    // pick stays unchanged and the copy is released at the end.
    if (!QKStringMutableCopy(pick != nullptr ? pick : kQKEmptyString, path))
        return;
    QKButton *current = this;
    QKButton *top = nullptr;
    // Each round puts the current item's name and a "|" in front, then climbs to the button owning
    // the stack. For a pick "PNG" in the submenu of item "Export" under a pulldown, the path
    // becomes "Export|PNG". The climb ends at the first owner that is not a cascade, and that
    // owner's name is left out.
    while (true) {
        QKStack *stack = current->getStack();
        QKButton *owner = AsButton(stack != nullptr ? stack->getParent() : nullptr);
        if (owner == nullptr)
            break;
        QKStringRef name = current->getMenuUsesTags() && current->getName() != nullptr &&
                                   !QKStringIsEmpty(QKNameGetString(current->getName()))
                               ? QKNameGetString(current->getName())
                               : current->getLabel();
        if (!QKStringPrependChar(path, '|') || !QKStringPrepend(path, name))
            break;
        // Marks every button on the way up, so that FinishPick does not deliver the same pick a
        // second time for them.
        owner->setState(true, kQKButtonStateSubmenuDelivered);
        top = owner;
        current = owner;
        if (owner->getMenuMode() != kQKMenuModeCascade)
            break;
    }
    if (top != nullptr && QKdisplay != nullptr) {
        QKParameter *parameter = nullptr;
        // The message is queued for the top button and not sent from here, since the menus around
        // this item are still being taken down.
        if (QKParameter::createWithValue(path, parameter))
            QKdisplay->addMessage(top, QKN_menuPick, QKDisplayGetPlatform().currentTime(), parameter);
    }
    QKValueRelease(path);
}

// Takes the pick as label (option and combo box) and delivers it, or reports none.
static void FinishPick(QKButton *button, QKStringRef pick) {
    uint8_t mode = button->getMenuMode();
    if (!button->getStateBits(kQKButtonStateSubmenuDelivered)) {
        if (pick != nullptr) {
            // The label changes before the delivery, so a menuPick handler that reads it sees the
            // new choice.
            if (mode == kQKMenuModeOption || mode == kQKMenuModeComboBox) {
                PutIntoEntryField(button->getEntryField(), pick);
                button->setLabelText(pick);
            }
            button->deliverPick(pick);
        } else {
            button->messageWithString(QKN_mouseRelease, ButtonText(button->getMenuMouseButton()));
        }
    }
    button->setState(false, kQKButtonStateSubmenuDelivered);
    if (QKbuttontracked == button)
        QKbuttontracked = nullptr;
}

// ---------------------------------------------------------------------------------------
// The mouse.

bool QKButton::menuMouseDown(uint16_t button, bool &r_handled) {
    r_handled = true;
    if (getStateBits(kQKButtonStateMenuOpen) && (m_menu_button == 0 || button == m_menu_button)) {
        // The right strip of a scrolling list is its scroll bar: the press goes to the list.
        QKField *list = ListFieldOf(m_menu_stack);
        QKRectangle rect = getRect();
        // With the button at x 10, 100 wide, and a scroll bar of 16, presses from x 94 on go to
        // the list. The redirected state makes menuMouseUp send the matching release there too,
        // instead of taking it as a pick.
        if (list != nullptr && getStateBits(kQKButtonStateListScrollbar) &&
            getLastMouseX() >= int32_t(rect.x) + int32_t(rect.width) - int32_t(list->getScrollbarWidth())) {
            setState(true, kQKButtonStateRedirected);
            r_handled = m_menu_stack->mouseDown(button);
            return true;
        }
        UnfocusStack(m_menu_stack);
        r_handled = mouseMove(QKmouseloc.x, QKmouseloc.y);
        return true;
    }
    // Sent before the menu is prepared and opened, so a handler runs while the menu is still down.
    messageWithString(QKN_mouseDown, ButtonText(button));
    if (m_menu_mode == kQKMenuModeTabbed) {
        if (isMenuTextEmpty())
            return true;
        if (m_tab_count == 0)
            splitTabs();
        uint16_t tab = tabUnderPoint(int16_t(getRect().x + 2));
        QKbuttontabpressed = tab;
        // Under this look the press just records the tab and redraws; the history is left as it is
        // here.
        if (QKlookandfeel == kLookMacintosh) {
            layerRedrawAll();
            return true;
        }
        // Both answers that name no tab, the tab count and 0xffff, fail the range test. Tabs count
        // from 0 and the history from 1, so tab 2 is compared as 3. A tab whose text starts with
        // "(" is disabled and cannot be chosen.
        if (tab < m_tab_count && uint32_t(tab) + 1 != m_menu_history &&
            QKStringGetCharAtIndex(m_tabs[tab], 0) != '(') {
            QKStringRef old = m_menu_history >= 1 && m_menu_history <= m_tab_count ? m_tabs[m_menu_history - 1]
                                                                                    : kQKEmptyString;
            // The old text is retained because the handlers run by the message may cause the tabs
            // to be split again, which could free it while it is still needed.
            QKStringRef old_label = static_cast<QKStringRef>(QKValueRetain(old));
            ChangeHistory(this, uint16_t(tab + 1));
            layerRedrawAll();
            messageWithTwoStrings(QKN_menuPick, m_tabs[tab], old_label);
            QKValueRelease(old_label);
        }
        return true;
    }
    if (prepareMenu()) {
        openMenu(true);
        QKbuttonmenuopentime = QKeventtime;
    }
    return true;
}

// False means that no menu is open here. Otherwise the menu stack gets the move first, and the
// cases below deal with a pointer the menu did not want; those that break out of the switch end in
// a mouseMove message.
bool QKButton::menuMouseMove(int16_t x, int16_t y, bool &r_handled) {
    r_handled = true;
    if (!getStateBits(kQKButtonStateMenuOpen) || m_menu_stack == nullptr)
        return false;
    // The button's own last position too: the release asks whether the pointer is still over
    // the button, and a stale answer would take a release on an item for one on the button.
    QKmouseloc = {x, y};
    setLastMouse(x, y);
    // The point is in the coordinates of the stack holding the button: the enclosing menu for a
    // cascade item, the stack under the mouse otherwise.
    QKStack *holder = m_menu_mode == kQKMenuModeCascade ? getStack() : QKmousestack;
    QKPoint point = {x, y};
    if (holder != nullptr)
        holder->convertPointToStack(m_menu_stack, point);
    if (m_menu_stack->mouseMove(point.x, point.y))
        return true;
    QKRectangle rect = getRect();
    switch (m_menu_mode) {
    case kQKMenuModePulldown: {
        QKRectangle menu_rect = m_menu_stack->getRect();
        QKPoint screen = {x, y};
        if (QKStack *stack = getStack()) {
            // The menu's rectangle and the button's point lie in different coordinates, so the
            // point travels through the transform as a rectangle of 1 by 1.
            QKRectangle mine = QKStackTransformRect(stack, QKRectangle{x, y, 1, 1});
            screen = {mine.x, mine.y};
        }
        if (QKRectangleContainsPoint(menu_rect, screen.x, screen.y))
            return true;
        if (QKRectangleContainsPoint(rect, x, y))
            break;
        QKStack *stack = getStack();
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        if (card == nullptr || !QKRectangleContainsPoint(card->getRect(), x, y))
            break;
        uint16_t count = 0;
        card->countControls(kQKObjectTypeMenu, kQKScopeNone, nullptr, count, false);
        for (uint16_t i = 1; i <= count; i++) {
            QKButton *other = AsButton(card->getNumberedControl(i, kQKObjectTypeMenu, kQKScopeNone));
            // A neighbour must share this button's parent and mouse button, be visible and
            // enabled, and lie under the pointer. prepareMenu is asked last, as it may build a
            // stack.
            if (other == nullptr || other == this || other->getParent() != getParent() ||
                other->getMenuMouseButton() != m_menu_button || !other->getFlag(kQKObjectFlagVisible) ||
                other->getFlag(kQKObjectFlagDisabled) || !QKRectangleContainsPoint(other->getRect(), x, y) ||
                !other->prepareMenu())
                continue;
            // This menu closes and the neighbour's opens in its place.
            setState(false, kQKButtonStateArmed | kQKButtonStateMenuOpen | kQKButtonStatePressed);
            setHover(false);
            chooseIcon();
            layerRedrawAll();
            UnfocusStack(m_menu_stack);
            if (m_menu_stack->getOpenCount() != 0)
                m_menu_stack->close();
            if (QKbuttonmenudepth > 0)
                QKbuttonmenudepth--;
            // The tracking moves over before the neighbour opens, since openMenu records a button
            // only when none is being tracked.
            if (QKbuttontracked == this)
                QKbuttontracked = other;
            if (QKdispatcher != nullptr)
                QKdispatcher->setMouseGrabber(other);
            QKScreenLock();
            other->setState(true, kQKButtonStatePressed);
            other->messageWithString(QKN_mouseDown, ButtonText(m_menu_button));
            QKScreenUnlock();
            // The mouseDown handler has just run and may have changed the menu, so it is prepared
            // again before opening.
            if (other->prepareMenu())
                other->openMenu(false);
            return true;
        }
        break;
    }
    case kQKMenuModeComboBox:
    case kQKMenuModeOption: {
        // Dragging from the button off it scrolls the list a line at a time.
        QKField *list = ListFieldOf(m_menu_stack);
        if (list == nullptr || m_menu_name != nullptr || !getStateBits(kQKButtonStatePressed))
            break;
        int32_t line = lookupEffectiveTextHeight();
        // The list moves by one line up while the pointer is above the button's lower edge, and
        // one line down once it is below. With a text height of 16 that is -16 or 16 for each move
        // event.
        list->vScroll(y < rect.y + int32_t(rect.height) ? -line : line, true);
        list->resetScrollbars(false);
        break;
    }
    case kQKMenuModeCascade: {
        // In a built menu only the height of the item's row counts, so the pointer can leave it
        // sideways on the way to the submenu. In any other stack the pointer must be inside the
        // button itself.
        bool built = getStack() != nullptr && getStack()->getParent() != nullptr &&
                     getStack()->getParent()->getType() == kQKObjectTypeButton;
        if ((built && y >= rect.y && y < rect.y + rect.height) || QKRectangleContainsPoint(rect, x, y))
            return true;
        if (getFlag(kQKButtonFlagAutoArm) && getStack() != nullptr && getStack()->getCurrentCard() != nullptr &&
            QKRectangleContainsPoint(getStack()->getCurrentCard()->getRect(), x, y)) {
            // The pointer went to another place on the same card, so the submenu closes. r_handled
            // is false so that the caller can still use the move for whatever lies there now.
            closeMenu(false, true);
            r_handled = false;
            return true;
        }
        break;
    }
    default:
        break;
    }
    messageWithTwoNumbers(QKN_mouseMove, x, y);
    return true;
}

// Decides whether a release keeps the menu up or picks from it. The tests run in order: the list's
// scroll bar, a deeper menu, a quick release, a click on the pulldown itself, a popup's click in
// place, and at last the pick. Button number 0 matches any menu button.
bool QKButton::menuMouseUp(uint16_t button, bool &r_handled) {
    r_handled = true;
    if (!getStateBits(kQKButtonStateMenuOpen) || (button != m_menu_button && button != 0))
        return false;
    setState(false, kQKButtonStatePressed);
    if (getStateBits(kQKButtonStateRedirected)) {
        // A press on the list's scroll bar is released there; the menu stays open.
        setState(false, kQKButtonStateRedirected);
        if (m_menu_stack != nullptr)
            m_menu_stack->mouseUp(button);
        return true;
    }
    // The deepest menu gets the release first. If the depth has not come down to this menu's own
    // afterwards, a submenu is still open and this one stays too. Otherwise the submenu is
    // finished and this menu closes below.
    if (QKbuttonmenudepth > m_menu_depth && m_menu_stack != nullptr) {
        m_menu_stack->mouseUp(button);
        if (QKbuttonmenudepth > m_menu_depth)
            return true;
    }
    bool inside = pointerInside();
    // Opened at 1000 and released at 1200, the difference of 200 is under 250 and the menu stays;
    // at 1300 the release counts as a pick.
    if ((m_menu_mode == kQKMenuModeOption || m_menu_mode == kQKMenuModeComboBox) &&
        QKeventtime - QKbuttonmenuopentime < kOptionReleaseMs)
        return true;
    if (m_menu_mode == kQKMenuModePulldown && inside && getStack() == QKmousestack) {
        // The first release on the pulldown leaves its menu up, with the first item focused. The
        // second finds the state set, closes the menu and sends mouseUp without any pick.
        if (!getStateBits(kQKButtonStateStayOpen)) {
            if (QKCard *card = m_menu_stack->getCurrentCard())
                if (QKControl *first = card->getNumberedControl(1, kQKObjectTypeButton, kQKScopeNone))
                    m_menu_stack->focusControl(first);
            setState(true, kQKButtonStateStayOpen);
            return true;
        }
        // The menu is closed, so it is tracked no more (else the menu object would stay).
        closeMenu(true, true);
        if (QKbuttontracked == this)
            QKbuttontracked = nullptr;
        setState(true, kQKButtonStateVisited);
        messageWithString(QKN_mouseUp, ButtonText(button));
        return true;
    }
    // Both distances must be within the limit. With a limit of 4 and a menu opened at 100, 100, a
    // release at 103, 98 keeps it open, while one at 105, 100 goes on to the pick.
    if (m_menu_mode == kQKMenuModePopup && std::abs(QKmouseloc.x - QKbuttonmenuopenx) <= int(QKdoubleclickdelta) &&
        std::abs(QKmouseloc.y - QKbuttonmenuopeny) <= int(QKdoubleclickdelta))
        return true;
    QKStringRef pick = nullptr;
    uint32_t number = 0;
    QKbuttonpicking = true;
    if (m_menu_stack != nullptr)
        m_menu_stack->getMenuItemText(button, pick, number);
    QKbuttonpicking = false;
    if (number != 0)
        ChangeHistory(this, uint16_t(number));
    closeMenu(true, true);
    FinishPick(this, pick);
    QKValueReleaseAny(pick);
    layerRedrawAll();
    // The handlers run by FinishPick may have closed the button, for instance by leaving the card.
    // The menu is then freed now, as it is no longer in use.
    if (getOpenCount() == 0)
        freeMenu(false);
    return true;
}

// ---------------------------------------------------------------------------------------
// Keys.

bool QKButton::menuKeyDown(QKStringRef key_text, uint32_t key_code, bool &r_handled) {
    r_handled = true;
    if (!getStateBits(kQKButtonStateMenuOpen) || m_menu_stack == nullptr)
        return false;
    QKStack *menu = m_menu_stack;
    switch (key_code) {
    case kKeySpace:
    case kKeyReturn:
    case kKeyEnter: {
        // A list's hilited line is read while the list is open; a built menu's items answer
        // after the menu closed.
        bool list = ListFieldOf(menu) != nullptr;
        if (!list)
            closeMenu(false, true);
        QKStringRef pick = nullptr;
        uint32_t number = 0;
        QKbuttonpicking = true;
        menu->menuKeyDown(key_text, key_code, pick, number);
        QKbuttonpicking = false;
        if (list)
            closeMenu(false, true);
        if (number != 0)
            ChangeHistory(this, uint16_t(number));
        FinishPick(this, pick);
        QKValueReleaseAny(pick);
        layerRedrawAll();
        return true;
    }
    case kKeyTab:
    case kKeyLeft:
    case kKeyRight: {
        QKStringRef ignored = nullptr;
        uint32_t number = 0;
        menu->menuKeyDown(key_text, key_code, ignored, number);
        QKValueReleaseAny(ignored);
        // Left closes just the submenu, keeps its item armed and counts as handled. Right and Tab
        // disarm the item too and leave the key unhandled, so an enclosing menu can act on it.
        if (m_menu_mode == kQKMenuModeCascade) {
            closeMenu(false, key_code != kKeyLeft);
            r_handled = key_code == kKeyLeft;
            return true;
        }
        if (m_menu_mode != kQKMenuModePulldown) {
            r_handled = false;
            return true;
        }
        // The neighbour is found before anything closes, so this menu stays open when there is
        // nowhere to go.
        QKButton *next = NextPulldown(this, key_code != kKeyLeft);
        if (next != nullptr) {
            closeMenu(false, true);
            next->messageWithString(QKN_mouseDown, ButtonText(next->getMenuMouseButton()));
            next->openMenu(true);
        }
        return true;
    }
    case kKeyEscape:
        // No pick is read and no message sent; the history and the label stay as they were.
        closeMenu(true, true);
        if (QKbuttontracked == this)
            QKbuttontracked = nullptr;
        return true;
    case kKeyUp:
    case kKeyDown: {
        QKStringRef ignored = nullptr;
        uint32_t number = 0;
        menu->menuKeyDown(key_text, key_code, ignored, number);
        QKValueReleaseAny(ignored);
        return true;
    }
    default:
        break;
    }
    // Wheel codes scroll a list menu; in a built menu they are swallowed without effect.
    if (key_code >= kKeyWheelFirst && key_code <= kKeyWheelLast) {
        if (QKField *list = ListFieldOf(menu))
            list->keyDown(key_text, key_code);
        return true;
    }
    // A mnemonic of the menu's items.
    uint32_t lower = key_code < 128 && key_code >= 'A' && key_code <= 'Z' ? key_code + 32 : key_code;
    QKButton *item = AsButton(menu->findMnemonic(lower));
    if (item != nullptr) {
        // Items of a named stack are activated themselves. For a built menu it is the menu button
        // that records the history and sends menuPick.
        if (m_menu_name != nullptr) {
            closeMenu(true, true);
            item->activate(key_code);
            return true;
        }
        closeMenu(true, true);
        // closeMenu leaves the stack alive, so the item and its card can still be read here. The
        // item's position among the buttons of the card becomes the history.
        QKCard *card = menu->getCurrentCard();
        uint16_t number = 0;
        if (card != nullptr && card->countControls(kQKObjectTypeButton, kQKScopeNone, item, number, false))
            ChangeHistory(this, number);
        QKStringRef name = m_menu_uses_tags && item->getName() != nullptr &&
                                   !QKStringIsEmpty(QKNameGetString(item->getName()))
                               ? QKNameGetString(item->getName())
                               : item->getLabel();
        if (NotTaken(messageWithString(QKN_menuPick, name)))
            messageWithString(QKN_mouseUp, ButtonText(m_menu_button));
        if (QKbuttontracked == this)
            QKbuttontracked = nullptr;
        return true;
    }
    // With Alt held and no match in the open menu, the key may belong to another menu button. The
    // lookup covers the open stacks, and this menu closes before that one opens.
    if ((QKmodifierstate & kQKModifierAlt) != 0 && QKstacks != nullptr) {
        QKButton *bar = AsButton(QKstacks->findMnemonic(lower));
        if (bar != nullptr && bar != this && bar->getFlag(kQKObjectFlagVisible) &&
            !bar->getFlag(kQKObjectFlagDisabled)) {
            closeMenu(true, true);
            bar->messageWithString(QKN_mouseDown, ButtonText(bar->getMenuMouseButton()));
            if (bar->prepareMenu())
                bar->openMenu(true);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Menu history and selection.

void QKButton::setMenuHistory(uint16_t n) {
    if (isMenuTextEmpty())
        return;
    if (m_menu_mode == kQKMenuModePulldown || m_menu_mode == kQKMenuModePopup || m_menu_mode == kQKMenuModeCascade) {
        QKStringRef path = nullptr;
        uint32_t walked = 0;
        // The number is turned into the path of an item, such as a name inside a submenu. If none
        // is found the history stays. The number the walk arrived at is stored, not the one asked
        // for.
        if (!QKMenuTextFindItemPath(m_menu_text, m_menu_mode, n, path, walked))
            return;
        ChangeHistory(this, uint16_t(walked));
        messageWithString(QKN_menuPick, path);
        QKValueRelease(path);
        refreshMenu();
        return;
    }
    // An open tabbed button needs its split lines for drawing and keeps them. In other cases they
    // are made for this call and cleared at the end.
    bool tabs_open = m_menu_mode == kQKMenuModeTabbed && getOpenCount() != 0;
    if (!tabs_open || m_tab_count == 0)
        splitTabs();
    uint32_t lines = m_tab_count;
    uint16_t old = m_menu_history;
    uint32_t chosen = n;
    // The order of the two limits matters: with 4 lines, 9 becomes 4 and 0 becomes 1, and with no
    // lines at all the value first drops to 0 and then ends at 1.
    if (chosen > lines)
        chosen = lines;
    if (chosen < 1)
        chosen = 1;
    ChangeHistory(this, uint16_t(chosen));
    // The message goes out only for a real change made while the button is not pressed. The test
    // of lines guards the m_tabs lookup, since the history is 1 even when there are no lines.
    if (m_menu_name == nullptr && m_menu_history != old && !getStateBits(kQKButtonStatePressed) && lines != 0) {
        QKStringRef old_line = old >= 1 && old <= lines ? m_tabs[old - 1] : kQKEmptyString;
        messageWithTwoStrings(QKN_menuPick, m_tabs[m_menu_history - 1], old_line);
    }
    refreshMenu();
    if (!tabs_open)
        clearTabs();
    if (m_menu_history != old)
        layerRedrawAll();
}

// Brings the label and the entry field of an option or combo box in line with the history. True
// means that the label text or its presence changed; for the other modes the answer is false.
bool QKButton::refreshMenu() {
    if (m_menu_mode == kQKMenuModeTabbed) {
        splitTabs();
        return false;
    }
    if (m_menu_mode != kQKMenuModeOption && m_menu_mode != kQKMenuModeComboBox)
        return false;
    // Retained because setLabelText replaces the label, and the old text is needed for the
    // comparison at the end.
    QKStringRef before = static_cast<QKStringRef>(QKValueRetain(m_label));
    bool had_label = getFlag(kQKButtonFlagHasLabel);
    if (isMenuTextEmpty()) {
        PutIntoEntryField(m_entry_field, kQKEmptyString);
        setLabelText(kQKEmptyString);
        setFlag(false, kQKButtonFlagHasLabel);
    } else {
        uint32_t start = 0, length = 0;
        QKMenuTextFindLine(m_menu_text, m_menu_history, start, length);
        QKStringRef line = nullptr;
        // A line of no length sends the history back to 1 and leaves the label empty, though the
        // button still counts as having a label.
        if (length == 0) {
            ChangeHistory(this, 1);
            line = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
        } else if (!QKStringCopySubstring(m_menu_text, start, length, line)) {
            QKValueRelease(before);
            return false;
        }
        PutIntoEntryField(m_entry_field, line);
        setLabelText(line);
        setFlag(true, kQKButtonFlagHasLabel);
        QKValueRelease(line);
    }
    // The comparison is exact, so a change from "red" to "Red" counts as a change.
    bool changed = had_label != getFlag(kQKButtonFlagHasLabel) ||
                   !QKStringIsEqualTo(before, m_label, kQKStringOptionExact);
    QKValueRelease(before);
    return changed;
}

// The caller owns the returned text. With an entry field, what the user typed is taken over as the
// label first, so the answer may be text that is no line of the menu. Null means that the copy
// failed.
QKStringRef QKButton::getSelectedText() {
    if (m_entry_field != nullptr) {
        takeLabelFromEntryField();
        return static_cast<QKStringRef>(QKValueRetain(m_label));
    }
    uint32_t start = 0, length = 0;
    QKMenuTextFindLine(m_menu_text, m_menu_history, start, length);
    QKStringRef line = nullptr;
    if (!QKStringCopySubstring(m_menu_text, start, length, line))
        return nullptr;
    return line;
}

QKStringRef QKButton::formatSelectedLine() {
    QKStringRef text = nullptr;
    if (!QKStringFormat(text, "line %d of button %d", int(m_menu_history), int(ButtonNumber(this))))
        return nullptr;
    return text;
}

QKStringRef QKButton::formatSelectedCharChunk() {
    uint32_t start = 0, length = 0;
    QKMenuTextFindLine(m_menu_text, m_menu_history, start, length);
    QKStringRef text = nullptr;
    // The menu text counts from 0 and the chunk from 1 with both ends included: a line starting at
    // 4 with 5 characters gives "char 5 to 9".
    if (!QKStringFormat(text, "char %d to %d of button %d", int(start + 1), int(start + length),
                        int(ButtonNumber(this))))
        return nullptr;
    return text;
}

// ---------------------------------------------------------------------------------------
// Tabs.

namespace {

// The theme's tab metrics: 0 the overlap of neighbouring tabs, 1 and 2 the padding.
constexpr int32_t kTabMetric0 = 0, kTabMetric1 = 1, kTabMetric2 = 2;

// One tab's width: its label (without a leading "(" when asked) and the look's padding.
int32_t TabWidth(QKButton *button, QKStringRef label, bool skip_paren) {
    QKStringRef measured = label;
    QKStringRef cut = nullptr;
    // If the copy without "(" cannot be made, the whole label is measured instead of failing.
    uint32_t length = QKStringGetLength(label);
    if (skip_paren && length != 0 && QKStringGetCharAtIndex(label, 0) == '(' &&
        QKStringCopySubstring(label, 1, length - 1, cut))
        measured = cut;
    QKRectangle bounds = button->getTextBounds(measured);
    QKValueReleaseAny(cut);
    int32_t width = bounds.width;
    QKTheme *theme = QKThemeGet();
    if (theme != nullptr) {
        // The overlap is taken off every tab, so widths can be summed to find where each begins.
        // Without a theme, a label of 40 gives 52; under the Macintosh look with an ascent of 11
        // it gives 40 + 21 * 2 / 3 + 7 = 61.
        width += theme->getMetric(kTabMetric1) + theme->getMetric(kTabMetric2) - theme->getMetric(kTabMetric0);
    } else if (QKlookandfeel == kLookMacintosh) {
        QKFont *font = button->getFont();
        int32_t ascent = font != nullptr ? font->getAscent() : 0;
        width += (ascent + 10) * 2 / 3 + 7;
    } else {
        width += 12;
    }
    return width;
}

} // namespace

// Adds up the widths from x0 until the right edge passes the pointer. With x0 12 and widths 50 and
// 60 the edges are 62 and 122, so x 70 is in tab 1. Past the last tab the result is the tab count,
// and outside the button it is 0xffff.
uint16_t QKButton::tabUnderPoint(int16_t x0) {
    if (!pointerInside())
        return 0xffff;
    int32_t right = x0;
    for (uint32_t i = 0; i < m_tab_count; i++) {
        right += TabWidth(this, m_tabs[i], true);
        if (right > getLastMouseX())
            return uint16_t(i);
    }
    return uint16_t(m_tab_count);
}

int32_t QKButton::tabbedWidth() {
    int32_t width = 0;
    for (uint32_t i = 0; i < m_tab_count; i++)
        width += TabWidth(this, m_tabs[i], false);
    QKTheme *theme = QKThemeGet();
    // Each width has the overlap taken off, but the last tab has no neighbour to share it with, so
    // it is added back once, along with one more padding. No tabs give 0.
    if (theme != nullptr && m_tab_count != 0)
        width += theme->getMetric(kTabMetric0) + theme->getMetric(kTabMetric1);
    return width;
}

// ---------------------------------------------------------------------------------------
// The combo-box entry field.

void QKButton::createEntryField() {
    if (m_entry_field == nullptr) {
        QKField *field = NewFieldFromTemplate();
        if (field == nullptr)
            return;
        field->setExtraFlag((getExtraFlags() & kQKExtraFlagCantSelect) != 0, kQKExtraFlagCantSelect);
        // The label is held for the length of the setup, so that it survives even if the button's
        // label is replaced meanwhile.
        QKStringRef label = static_cast<QKStringRef>(QKValueRetain(getLabel()));
        field->setupFromButton(this, label);
        QKValueRelease(label);
        m_entry_field = field;
    }
    if (getOpenCount() != 0 && m_entry_field->getOpenCount() == 0)
        m_entry_field->open();
    // The button's set-rectangle places the field.
    setRect(getRect());
}

void QKButton::deleteEntryField() {
    QKField *field = m_entry_field;
    if (field == nullptr)
        return;
    // The button forgets the field before closing it, so code reached while it closes no longer
    // finds it through the button.
    m_entry_field = nullptr;
    // Opens are counted, so the field is closed until the count is 0 and only then deleted.
    while (field->getOpenCount() != 0)
        field->close();
    delete field;
}

// The field's text becomes the button's label. If the export fails, or there is no field, the old
// label stays.
void QKButton::takeLabelFromEntryField() {
    if (m_entry_field == nullptr)
        return;
    QKStringRef text = nullptr;
    if (!m_entry_field->exportPlainText(0, 0, kQKFieldTextEnd, text))
        return;
    setLabelText(text);
    QKValueRelease(text);
}

