// The button's life cycle, hilites, families, input and activation (see button.h).
//
// The hilite lives in card-data records: one per card id, or the shared record (id 0) while
// sharedHilite is set. The run-time bits 0x40 (hilited) and 0x100000 (mixed) mirror the
// current card's record while the button is open; a record stores mixed as true.
//
// The mouse: a press toggles the hilite at once (the value shown is kept in QKbuttonpressed
// and follows the pointer in and out), except for check boxes and radio buttons of every
// look but Motif, which only remember the press and change their hilite when released
// inside. Menu buttons hand their presses, moves, releases and keys to the menu code.
#include "controls/button.h"

#include "images/image.h"
#include "images/image_builtin_icons.h"

#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "objects/theme.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/object_ref.h"
#include "stacks/stack.h"
#include "stacks/stack_redraw.h"
#include "text/field/field.h"
#include "text/fonts/font.h"

#include <new>

// The menu globals are the menus' (button_menus.cpp).
bool QKbuttonpressed = false;

namespace {

// Look codes as QKlookandfeel holds them; the code below compares that global with these and does
// not ask the native theme for its look.
constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
constexpr uint32_t kToolButton = 4;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kTabWidget = 15;
// X11 keysym values. Space has its character code as its key code, so keyDown compares that one
// with ' ' directly.
constexpr uint32_t kKeyReturn = 0xff0d, kKeyEnter = 0xff8d, kKeyDown = 0xff54, kKeyRight = 0xff53;

// The engine's wait, dispatching nothing.
void DisplayWait(double seconds) {
    // Without a display the wait returns at once, so a flash that uses it has no length.
    if (QKdisplay != nullptr)
        QKdisplay->wait(seconds, false, false);
}

// The right and bottom edges are outside: with x 10 and width 20 the columns 10 to 29 count and 30
// does not. An empty rectangle contains no point.
bool Inside(const QKRectangle &r, int32_t x, int32_t y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The mouse button's number as message text. Numbers above 5 become "0"; the callers here pass the
// result on without releasing it.
QKStringRef ButtonText(uint16_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3", "4", "5"};
    return QKStringMakeConstant(button < 6 ? kTexts[button] : "0");
}

// The stack may have a tool of its own for the object; an object outside any stack falls back to
// the engine-wide QKtool.
uint32_t ToolOf(QKObject *object) {
    QKStack *stack = object->getStack();
    return stack != nullptr ? stack->getTool(object) : QKtool;
}

// Null both for an object outside a stack and for a stack without a current card, so callers test
// the result before they use it.
QKCard *CurrentCard(QKObject *object) {
    QKStack *stack = object->getStack();
    return stack != nullptr ? stack->getCurrentCard() : nullptr;
}

// The Macintosh look without a theme: the native theme reports its own look code, so the
// engine-wide look is the one that counts here.
bool MacLook() {
    return QKlookandfeel == kLookMacintosh;
}

// A press that the menu path owns: the menu is open, or the button has a menu and the
// press comes from its menu mouse button under the browse or help tool.
bool IsFromMenuButton(uint8_t menu_button, uint16_t button) {
    // Just the button number is tested here: menu button 0 takes any button, 3 takes button 3
    // alone. The tests for the open menu and the tool are the callers' part.
    return menu_button == 0 || menu_button == button;
}

// Whether the object is still there after a message.
struct Survives {
    // Make it before sending the message: it takes a handle from the living object, and the handle
    // can still be asked once the object is gone. The handle is owned and released by the
    // destructor, so keep this a local and don't copy it, or the handle would be released twice.
    QKObjectHandle *handle;
    explicit Survives(QKObject *object) : handle(object->getHandle()) {}
    ~Survives() {
        if (handle != nullptr)
            handle->release();
    }
    // An object that gave no handle counts as alive, since there is nothing to ask.
    bool operator()() const { return handle == nullptr || handle->exists(); }
};

// The button that Return presses on the button's card: its current default button, else its
// default button; null when it has neither (or only this one).
QKControl *CardDefaultButton(QKButton *button) {
    QKStack *stack = button->getStack();
    QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card == nullptr)
        return nullptr;
    QKControl *target = card->getCurrentDefaultButton();
    if (target == nullptr)
        target = card->getDefaultButton();
    // When this button is itself the default the answer is null, so that keyDown lets it take
    // Return instead of passing the key on to itself.
    return target != button ? target : nullptr;
}

} // namespace

// activate waits through this pointer between showing the press and taking it back. It is called
// without a null test, so it must always hold a function.
void (*QKButtonFlashWait)(double seconds) = DisplayWait;

// ---------------------------------------------------------------------------------------
// Construction and destruction.

QKButton::QKButton() {
    // The three texts start as retained empty strings and the setters turn null into empty, so
    // they are not null during the button's life and the destructor can release them without a
    // test. The menu name is different: null means there is none.
    setFlag(true, kQKButtonFlagsNew);
    m_label = QKValueRetain(kQKEmptyString);
    m_menu_text = QKValueRetain(kQKEmptyString);
    m_accel_text = QKValueRetain(kQKEmptyString);
}

// Copies what the button is, not what it holds while open. The menu stack, entry field, tab lines
// and accelerator entry are absent from this list because open() makes them for the copy itself.
QKButton::QKButton(const QKButton &source)
    : QKControl(source), m_menu_history(source.m_menu_history), m_menu_lines(source.m_menu_lines),
      m_accel_key(source.m_accel_key), m_label_width(source.m_label_width), m_family(source.m_family),
      m_menu_button(source.m_menu_button), m_menu_mode(source.m_menu_mode), m_accel_mods(source.m_accel_mods),
      m_mnemonic(source.m_mnemonic), m_item_kind(source.m_item_kind), m_menu_uses_tags(source.m_menu_uses_tags) {
    m_label = QKValueRetain(source.m_label);
    m_menu_name = source.m_menu_name != nullptr ? QKValueRetain(source.m_menu_name) : nullptr;
    m_menu_text = QKValueRetain(source.m_menu_text);
    m_accel_text = QKValueRetain(source.m_accel_text);
    if (source.m_icons != nullptr) {
        // Just the ids are copied. The source's shown image is a use that the source opened and
        // will close; the copy gets its own from chooseIcon once it is open.
        m_icons = new (std::nothrow) QKButtonIcons{};
        // Without memory for the slots the copy loses its icons, and the flags must say so too.
        if (m_icons != nullptr)
            for (uint32_t i = 0; i < kQKButtonIconSlotCount; i++)
                m_icons->ids[i] = source.m_icons->ids[i];
        else
            setFlag(false, kQKButtonFlagHasIcons | kQKButtonFlagShowIcon);
    }
    // The records form a ring, so the walk ends on meeting the first one again, not on null. Each
    // is duplicated because both buttons delete their own. If memory runs out the copy keeps the
    // records made so far.
    if (QKCardData *first = source.m_card_hilites) {
        QKCardData *record = first;
        do {
            QKCardData *copy = new (std::nothrow) QKCardData(*record);
            if (copy == nullptr)
                break;
            // Appending keeps the ring in the source's order.
            copy->appendTo(m_card_hilites);
            record = static_cast<QKCardData *>(record->next());
        } while (record != first);
    }
    // A copy is not pressed, armed, in a menu or shown as the default.
    setState(false, kQKButtonStatePressed | kQKButtonStateArmed | kQKButtonStateMenuOpen |
                        kQKButtonStateDefaultLook | kQKButtonStateRedirected | kQKButtonStateStayOpen);
}

// A button is closed before it goes (its card removes it, or its stack closes); one that is
// destroyed open (its stack torn down around it) may have lost its parent already, so only
// what the button itself holds is let go here, and the engine-wide tables forget it.
QKButton::~QKButton() {
    // An open menu is counted in QKbuttonmenudepth, so a button that goes with its menu open takes
    // its count back. The test for zero keeps the counter from going below it.
    if (getStateBits(kQKButtonStateMenuOpen) && QKbuttonmenudepth != 0)
        QKbuttonmenudepth--;
    if (QKstacks != nullptr)
        QKstacks->removeMnemonic(this);
    if (m_icons != nullptr) {
        // A shown image is still there (one that goes first forgets the button): a button
        // destroyed open gives its use back.
        if (m_icons->shown != nullptr)
            m_icons->shown->close();
        delete m_icons;
        m_icons = nullptr;
    }
    freeMenu(true);
    // With a menu name set, the stack is merely forgotten here; nothing is deleted through this
    // pointer.
    if (m_menu_stack != nullptr && m_menu_name != nullptr)
        m_menu_stack = nullptr;
    deleteEntryField();
    clearTabs();
    // Null is passed for the stack, where removeAccelerators passes getStack(): the parent may be
    // gone by now, so the stack can't be asked for.
    if (m_accel_installed && QKstacks != nullptr)
        QKstacks->removeAccelerator(this, nullptr);
    m_accel_installed = false;
    // The engine-wide pointer must not outlive the button it points at.
    if (QKbuttontracked == this)
        QKbuttontracked = nullptr;
    QKCardDataFreeAll(m_card_hilites);
    QKValueRelease(m_label);
    QKValueReleaseAny(m_menu_name);
    QKValueRelease(m_menu_text);
    QKValueRelease(m_accel_text);
}

// The argument is compared as an address and never followed, so it need not point to a usable
// object. A match drops the button's pointer to that menu stack.
void QKButton::listHook(void *argument) {
    if (argument != nullptr && argument == static_cast<void *>(m_menu_stack))
        m_menu_stack = nullptr;
}

const char *QKButton::getTypeString() const {
    return QKObjectTypeWords[kQKObjectTypeButton];
}

const QKPropertyTable *QKButton::getPropertyTable() const {
    return &kQKButtonPropertyTable;
}

// The style and part id are not used: a button has no parts to walk into, and the visitor's answer
// is passed straight back.
bool QKButton::visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) {
    return visitor.onButton(this);
}

// Null when memory runs out. For the attach, x is widened without its sign (-1 arrives as 65535)
// and y counts just as zero or not zero.
QKControl *QKButton::clone(bool attach, int16_t x, int16_t y) {
    QKButton *copy = new (std::nothrow) QKButton(*this);
    if (copy != nullptr && attach)
        copy->attach(uint32_t(uint16_t(x)), y != 0);
    return copy;
}

// ---------------------------------------------------------------------------------------
// Plain field access.

void QKButton::setLabelText(QKStringRef label) {
    // The flag follows the text: an empty or null label clears kQKButtonFlagHasLabel, and getLabel
    // then answers the button's name.
    QKValueReplace(m_label, label != nullptr ? label : kQKEmptyString);
    setFlag(!QKStringIsEmpty(m_label), kQKButtonFlagHasLabel);
    // A label beyond native text goes to older files as UTF-16 (the font entry says so).
    if (!QKStringCanBeNative(m_label))
        setUnicodeText(true);
}

// A null or empty name is stored as null, which is what the tests for "has a menu name" elsewhere
// rely on. The new name is retained before the old one is released, so passing the button's own
// m_menu_name is fine.
void QKButton::setMenuNameRef(QKNameRef name) {
    QKNameRef kept = name != nullptr && !QKNameIsEmpty(name) ? QKValueRetain(name) : nullptr;
    QKValueReleaseAny(m_menu_name);
    m_menu_name = kept;
}

// Stores the text and its flag. The tab lines are a separate copy and follow the new text when
// splitTabs runs again.
void QKButton::setMenuTextRef(QKStringRef text) {
    QKValueReplace(m_menu_text, text != nullptr ? text : kQKEmptyString);
    setFlag(!QKStringIsEmpty(m_menu_text), kQKButtonFlagHasMenuText);
    if (!QKStringCanBeNative(m_menu_text))
        setUnicodeText(true);
}

void QKButton::setAcceleratorTextRef(QKStringRef text) {
    QKValueReplace(m_accel_text, text != nullptr ? text : kQKEmptyString);
}

// Uses the last position stored for the control (mouseMove stores it), not the pointer's place at
// this moment.
bool QKButton::pointerInside() const {
    return Inside(getRect(), getLastMouseX(), getLastMouseY());
}

// Keeps one rule: m_icons exists only while at least one slot has an id other than 0. Setting id 0
// clears a slot, and clearing the last one frees the whole block and both icon flags. With slots
// {5, 0, ...}, setting slot 0 to 0 leaves no id and the block goes.
void QKButton::setIconId(uint32_t slot, uint32_t id) {
    if (slot >= kQKButtonIconSlotCount)
        return;
    if (m_icons == nullptr) {
        // Clearing a slot that was never set must not allocate a block just to free it again.
        if (id == 0)
            return;
        m_icons = new (std::nothrow) QKButtonIcons{};
        if (m_icons == nullptr)
            return;
    }
    m_icons->ids[slot] = id;
    bool any = false;
    for (uint32_t i = 0; i < kQKButtonIconSlotCount; i++)
        any = any || m_icons->ids[i] != 0;
    if (any) {
        setFlag(true, kQKButtonFlagShowIcon | kQKButtonFlagHasIcons);
        chooseIcon();
        return;
    }
    // The shown image was opened for this button, so that use is given back before the block that
    // remembers it is deleted.
    if (m_icons->shown != nullptr)
        m_icons->shown->close();
    delete m_icons;
    m_icons = nullptr;
    setFlag(false, kQKButtonFlagShowIcon | kQKButtonFlagHasIcons);
}

// The icon slot for the state (step 1-3 of the choice); the image itself is looked up by id.
void QKButton::chooseIcon() {
    // A closed button holds no image open; open() calls this again once the count is up.
    if (getOpenCount() == 0 || m_icons == nullptr)
        return;
    bool hovering = m_hover != 0 && pointerInside();
    const uint32_t *ids = m_icons->ids;
    // The order of the tests is the priority: disabled, armed, hilited, hover, visited, then the
    // plain icon. A disabled button that is also hilited shows its disabled icon.
    uint32_t slot = kQKButtonIconIcon;
    if (getFlag(kQKObjectFlagDisabled))
        slot = kQKButtonIconDisabled;
    else if (getStateBits(kQKButtonStateArmed)) {
        // An armed button shows its hilite icon as long as a mouse button is down; otherwise a
        // hover icon, if it has one, goes before the armed icon.
        if (QKbuttonstate != 0)
            slot = kQKButtonIconHilite;
        else if (hovering && ids[kQKButtonIconHover] != 0)
            slot = kQKButtonIconHover;
        else
            slot = kQKButtonIconArmed;
    } else if (getStateBits(kQKButtonStateHilited))
        slot = kQKButtonIconHilite;
    else if (hovering && ids[kQKButtonIconHover] != 0)
        slot = kQKButtonIconHover;
    else if (getStateBits(kQKButtonStateVisited))
        slot = kQKButtonIconVisited;
    // An empty slot falls back to the plain icon: with the plain icon 10 and no hilite icon, a
    // hilited button still shows 10. When both are 0 no image is shown.
    uint32_t id = ids[slot] != 0 ? ids[slot] : ids[kQKButtonIconIcon];
    QKImage *shown = m_icons->shown;
    // The same image stays open as it is, which spares a close and a reopen at each change of
    // state that doesn't change the picture.
    if (shown != nullptr && shown->getId() == id)
        return;
    // The pointer is cleared before the close, so an imageChanged call made during it finds no
    // match here.
    m_icons->shown = nullptr;
    if (shown != nullptr)
        shown->close();
    // The id may belong to nothing or to an object that is not an image; the button then goes
    // without a picture.
    QKObject *found = id != 0 ? resolveImageById(id) : nullptr;
    if (found == nullptr || found->getType() != kQKObjectTypeImage)
        return;
    QKImage *image = static_cast<QKImage *>(found);
    // This open is matched by one close: at the next change of image, in setIconId, in close() or
    // in the destructor.
    image->open();
    image->touchUser(this);
    m_icons->shown = image;
}

// Answers whether the button shows this image. A deleted image is forgotten without a close, since
// the object is going away, and the button redraws in either case.
bool QKButton::imageChanged(QKImage *image, bool deleted) {
    if (m_icons == nullptr || image == nullptr || m_icons->shown != image)
        return false;
    if (deleted)
        m_icons->shown = nullptr;
    layerRedrawAll();
    return true;
}

// ---------------------------------------------------------------------------------------
// The line array.

void QKButton::clearTabs() {
    // Releases the lines and leaves null and 0, the state that splitTabs starts from and returns
    // to on failure.
    for (uint32_t i = 0; i < m_tab_count; i++)
        QKValueRelease(m_tabs[i]);
    QKMemoryDeallocate(m_tabs);
    m_tabs = nullptr;
    m_tab_count = 0;
}

// The lines of the menu text, as the string split makes them (no line after a final line
// feed, none for empty text).
bool QKButton::splitTabs() {
    // The old lines go first, so a failure leaves the button with no tabs, or with the new lines
    // made so far, but not with a mix of old and new. Empty text succeeds with no tabs.
    clearTabs();
    QKStringRange *ranges = nullptr;
    uint32_t count = 0;
    if (QKStringIsEmpty(m_menu_text))
        return true;
    if (!QKStringSplitByCharIntoRanges(m_menu_text, u'\n', kQKStringOptionExact, ranges, count))
        return false;
    // Text that ends in a line feed yields an empty last range, which is no tab: "A\nB\n" gives
    // two tabs. Just one is dropped, so "A\n\nB" keeps its empty middle tab and "A\n\n" has two.
    if (count != 0 && ranges[count - 1].count == 0)
        count--;
    QKStringRef *tabs = nullptr;
    if (count != 0 && !QKMemoryAllocate(count * sizeof(QKStringRef), tabs)) {
        QKMemoryDeallocate(ranges);
        return false;
    }
    // Counts the strings really made. If a copy fails, this count is stored, so clearTabs releases
    // those and doesn't touch the unset rest.
    uint32_t made = 0;
    for (; made < count; made++)
        if (!QKStringCopySubstring(m_menu_text, ranges[made].start, ranges[made].count, tabs[made]))
            break;
    QKMemoryDeallocate(ranges);
    m_tabs = tabs;
    m_tab_count = made;
    return made == count;
}

// ---------------------------------------------------------------------------------------
// Hilites.

uint32_t QKButton::currentCardId() const {
    // The cast is there because CurrentCard takes a plain pointer. Without a current card the
    // answer is 0, the same id as the shared record's.
    QKCard *card = CurrentCard(const_cast<QKButton *>(this));
    return card != nullptr ? card->getId() : 0;
}

// Finds a card's record and moves it to the head of the ring, so repeated questions about one card
// end at the first step. The order of the ring therefore changes on a mere lookup: don't call this
// while walking the ring. Null means not found, or no memory when create is set.
QKCardData *QKButton::findCardRecord(uint32_t card_id, bool create) {
    if (QKCardData *first = m_card_hilites) {
        QKCardData *record = first;
        do {
            if (record->getId() == card_id) {
                record->toTop(m_card_hilites);
                return record;
            }
            record = static_cast<QKCardData *>(record->next());
        } while (record != first);
    }
    if (!create)
        return nullptr;
    QKCardData *record = new (std::nothrow) QKCardData(card_id);
    if (record == nullptr)
        return nullptr;
    // A card without a record counts as not hilited, so a new record starts that way and making it
    // changes nothing that shows.
    record->setHilite(false);
    record->insertTo(m_card_hilites);
    return record;
}

// Card id 0 asks for the current card, and a shared hilite overrides any id. The read can add a
// record for a card that had none, which is why the method is not const; a failed allocation reads
// as false.
bool QKButton::getHilite(uint32_t card_id) {
    if (getFlag(kQKButtonFlagSharedHilite))
        card_id = 0;
    else if (card_id == 0)
        card_id = currentCardId();
    QKCardData *record = findCardRecord(card_id, true);
    return record != nullptr && record->getHilite();
}

// Writes value 0 (off), 1 (on) or 2 (mixed) to the record, and to the run-time bits when the
// record is the one being shown. The result says whether the state bits changed, not whether the
// record did: with card 5 shown, hiliting card 7 updates record 7 and answers false, so no redraw
// follows.
bool QKButton::setHilite(uint32_t card_id, uint8_t value) {
    bool current;
    if (getFlag(kQKButtonFlagSharedHilite)) {
        card_id = 0;
        current = true;
    } else {
        uint32_t shown = currentCardId();
        if (card_id == 0)
            card_id = shown;
        current = card_id == shown;
    }
    QKCardData *record = findCardRecord(card_id, true);
    bool before = record != nullptr && record->getHilite();
    if (record != nullptr)
        record->setHilite(value != 0);
    uint32_t old_state = getState();
    // The bits belong to the card on show. A closed button leaves them alone, as open() reads the
    // record again.
    if (getOpenCount() != 0 && current) {
        setState(value == 1, kQKButtonStateHilited);
        setState(value == 2, kQKButtonStateMixed);
    }
    // The record can't tell mixed from true, so going from true to mixed would look like no
    // change; mixed is therefore marked as a change each time.
    if (value == 2 || (value != 0) != before)
        markChanged(kQKPropertyHighlight);
    return getState() != old_state;
}

// The icon is chosen before the redraw, so that the drawing finds the right image.
void QKButton::setHiliteAndRedraw(uint32_t card_id, uint8_t value) {
    if (setHilite(card_id, value)) {
        chooseIcon();
        layerRedrawAll();
    }
}

void QKButton::readHiliteIntoState() {
    bool on = getHilite(0);
    bool mixed = getStateBits(kQKButtonStateMixed);
    // A stored mixed reads as true: the record keeps no third value, so an open shows it
    // hilited.
    (void)mixed;
    setState(on, kQKButtonStateHilited);
    setState(false, kQKButtonStateMixed);
}

void QKButton::redrawBorder() {
    uint16_t width = getFocusBorderWidth();
    layerRedrawBorder(width);
}

void QKButton::setDefaultLook(bool on) {
    // Nothing is redrawn when the look is as asked, so callers needn't test it first.
    if (getStateBits(kQKButtonStateDefaultLook) == on)
        return;
    setState(on, kQKButtonStateDefaultLook);
    // The width is given outright because getFocusBorderWidth would leave the default border out
    // once the bit is cleared, and the old border would stay on the screen. The numbers must match
    // the ones used there.
    layerRedrawBorder(uint16_t(QKlookandfeel == kLookWindows95 ? 1 : 4));
}

// The other buttons of the same layer (the card's controls, or the group's children when
// the button is in a group), parent and family are set false on the current card.
void QKButton::unhiliteFamily() {
    // Family 0 means no family; such buttons don't affect each other.
    if (m_family == 0)
        return;
    QKObject *parent = getParent();
    // A button counts only with the same parent and the same family number, so family 1 on the
    // card and family 1 inside a group are separate. Controls that are not buttons are passed
    // over.
    auto unhilite = [&](QKControl *control) {
        QKButton *other = control != this ? QKButtonFrom(control) : nullptr;
        if (other == nullptr || control->getParent() != parent || other->m_family != m_family)
            return;
        other->setHiliteAndRedraw(0, 0);
    };
    if (parent != nullptr && parent->getType() == kQKObjectTypeGroup) {
        QKGroupEachChild(static_cast<QKGroup *>(parent)->getChildren(), [&](QKControl *child) {
            unhilite(child);
            return true;
        });
        return;
    }
    QKCard *card = CurrentCard(this);
    QKObjectRef *first = card != nullptr ? card->getObjects() : nullptr;
    if (first == nullptr)
        return;
    // The card's objects form a ring; the walk stops on coming back to the first entry and skips
    // entries without an object.
    QKObjectRef *entry = first;
    do {
        if (QKControl *control = entry->getObject())
            unhilite(control);
        entry = entry->nextRef();
    } while (entry != first);
}

// The end of a change by the mouse or a key that hilited a family member: the group's radio
// behaviour, then the family.
static void AfterHilited(QKButton *button) {
    // Does nothing for a button that ended up not hilited: switching one off must not change the
    // others. A radio button in a group goes through the group's own rule first, then through the
    // family.
    if (!button->getStateBits(kQKButtonStateHilited))
        return;
    QKObject *parent = button->getParent();
    if (parent != nullptr && parent->getType() == kQKObjectTypeGroup && button->getStyle() == kQKButtonStyleRadio)
        static_cast<QKGroup *>(parent)->radioClicked(CurrentCard(button), button);
    button->unhiliteFamily();
}

QKStringRef QKButton::getLabel() {
    // Called before the label is tested, as it may change the label when there is an entry field.
    // The result is borrowed: the caller must not release it.
    takeLabelFromEntryField();
    if (getFlag(kQKButtonFlagHasLabel))
        return m_label;
    return QKNameGetString(getName());
}

// ---------------------------------------------------------------------------------------
// Per-card data.

// Detaching a record that is not there gives nothing: a new false record handed on would
// take the place of the card's own hilite where it lands (a pasted button's).
QKCardData *QKButton::getCardData(uint32_t card_id, bool detach) {
    // The caller owns whatever comes back: the detached record, a copy of it, or a fresh false
    // record when there was none. The shared record is never detached, only copied, because the
    // button's other cards still use it.
    bool shared = getFlag(kQKButtonFlagSharedHilite);
    QKCardData *record = findCardRecord(shared ? 0 : card_id, false);
    if (record == nullptr && detach && !shared)
        return nullptr;
    if (record == nullptr) {
        QKCardData *made = new (std::nothrow) QKCardData(card_id);
        if (made != nullptr)
            made->setHilite(false);
        return made;
    }
    if (detach && !shared) {
        record->remove(m_card_hilites);
        return record;
    }
    return new (std::nothrow) QKCardData(*record);
}

// Takes over the list: its first record joins the button's ring under the given card's id, or
// under 0 when the hilite is shared, and the rest is deleted. The caller must not use the list
// afterwards.
void QKButton::setCardData(QKCardData *list, uint32_t card_id) {
    if (list == nullptr)
        return;
    QKCardData *record = list;
    // Only the first record counts; the others of the list go.
    while (list->next() != list) {
        QKCardData *extra = static_cast<QKCardData *>(list->next());
        extra->remove(record);
        delete extra;
    }
    uint32_t id = getFlag(kQKButtonFlagSharedHilite) ? 0 : card_id;
    record->setId(id);
    // An old record with the same id goes first. Two records for one card would make the answer
    // depend on their order in the ring.
    if (QKCardData *own = findCardRecord(id, false)) {
        own->remove(m_card_hilites);
        delete own;
    }
    record->insertTo(m_card_hilites);
    if (getOpenCount() != 0) {
        // Id 0 is the shared record, which concerns whichever card is shown. The mixed bit goes
        // because the incoming record stores just true or false.
        if (id == 0 || id == currentCardId()) {
            setState(record->getHilite(), kQKButtonStateHilited);
            setState(false, kQKButtonStateMixed);
        }
        chooseIcon();
        layerRedrawAll();
    }
}

// The outermost object below the stack that holds the button: the card holds that one.
static QKControl *Outermost(QKButton *button) {
    // For a button in group A inside group B this gives B; a button in no group gives itself.
    QKControl *control = button;
    QKObject *parent = button->getParent();
    while (parent != nullptr && parent->getType() == kQKObjectTypeGroup) {
        control = static_cast<QKControl *>(parent);
        parent = parent->getParent();
    }
    return control;
}

// Drops the records nobody can reach any more. With a shared hilite, record 0 alone stays;
// otherwise a record stays when its card is still in the stack and still holds the button or the
// group around it.
void QKButton::purgeCardData(QKStack *stack) {
    if (m_card_hilites == nullptr)
        return;
    bool shared = getFlag(kQKButtonFlagSharedHilite);
    uint32_t holder_id = Outermost(this)->getId();
    QKCardData *record = m_card_hilites;
    QKCardData *keep = nullptr;
    // One pass over a ring that shrinks: take each record off and put back the kept ones.
    while (m_card_hilites != nullptr) {
        // remove() updates the head it is given, and taking off the last record must leave it
        // null, which ends the loop.
        record = m_card_hilites;
        record->remove(m_card_hilites);
        bool kept;
        if (shared)
            kept = record->getId() == 0;
        else {
            // Without a stack no card can be found, so all records of an unshared hilite are
            // deleted.
            QKCard *card = stack != nullptr ? stack->getCardById(record->getId()) : nullptr;
            kept = card != nullptr && card->hasControlId(holder_id);
        }
        // The kept records collect in a second ring in their old order; it becomes the button's
        // ring after the loop.
        if (kept)
            record->appendTo(keep);
        else
            delete record;
    }
    m_card_hilites = keep;
}

void QKButton::resetCardData(uint32_t card_id) {
    if (QKCardData *first = m_card_hilites) {
        // Reduces the ring to its head, which after any lookup is the record findCardRecord found
        // last.
        while (first->next() != first) {
            QKCardData *extra = static_cast<QKCardData *>(first->next());
            extra->remove(m_card_hilites);
            delete extra;
        }
        if (!getFlag(kQKButtonFlagShowHilite))
            first->setId(card_id);
    }
    QKControl::resetCardData(card_id);
}

// ---------------------------------------------------------------------------------------
// Open and close.

void QKButton::open() {
    // Read before QKControl::open raises the count. A nested open reads the hilite again, since
    // the card may have changed, but the set-up further down belongs to the first open alone.
    bool first = getOpenCount() == 0;
    uint32_t old_state = getState();
    QKControl::open();
    // Comes after the base class's open, because chooseIcon below does nothing while the count is
    // 0.
    readHiliteIntoState();
    if (first || getState() != old_state)
        chooseIcon();
    if (!first)
        return;
    if (getFlag(kQKButtonFlagDefault)) {
        QKCard *card = CurrentCard(this);
        if (card != nullptr && card->getOpenCount() > 0 && !card->isOpeningControls()) {
            // Opening into a card that is open already (a copy, a clone, a copied or placed
            // group): the card took its default button when it opened, so this one is adopted
            // as a default flagged while the card is open is, or the next focus move loses it.
            card->adoptDefaultButton(this);
            // The card may keep another button as its current default, so the look follows what
            // the card decided.
            setState(card->getCurrentDefaultButton() == this, kQKButtonStateDefaultLook);
        } else {
            if (card != nullptr)
                card->setCurrentDefaultButton(this);
            setState(true, kQKButtonStateDefaultLook);
        }
    }
    registerMnemonic();
    if (isMenuStyle()) {
        // Tabs need their lines and a combo box its field before the first drawing. Popup, option
        // and cascade menus wait: the key and mouse code calls prepareMenu when they are about to
        // open. Other modes build their menu now.
        switch (m_menu_mode) {
        case kQKMenuModeTabbed: splitTabs(); break;
        case kQKMenuModeComboBox: createEntryField(); break;
        case kQKMenuModePopup: case kQKMenuModeOption: case kQKMenuModeCascade: break;
        default: prepareMenu(); break;
        }
    } else if (m_menu_name != nullptr)
        prepareMenu();
    installAccelerators(nullptr);
}

void QKButton::close() {
    if (getOpenCount() == 0)
        return;
    // Read before the base class lowers the count. Everything after it undoes the first open, so
    // it must wait for the last close.
    bool last = getOpenCount() == 1;
    QKControl::close();
    if (!last)
        return;
    if (m_icons != nullptr && m_icons->shown != nullptr) {
        QKImage *shown = m_icons->shown;
        m_icons->shown = nullptr;
        shown->close();
    }
    setState(false, kQKButtonStateDefaultLook);
    if (QKCard *card = CurrentCard(this))
        card->forgetDefaultButton(this);
    unregisterMnemonic();
    clearTabs();
    // An open menu is closed while its stack is still there; freeMenu comes after it.
    if (getStateBits(kQKButtonStateMenuOpen))
        closeMenu(false, true);
    freeMenu(false);
    if (m_entry_field != nullptr) {
        // The text is taken over before the field is deleted, or what the user typed would be
        // lost.
        takeLabelFromEntryField();
        deleteEntryField();
    }
    removeAccelerators(nullptr);
    m_hover = 0;
}

// ---------------------------------------------------------------------------------------
// Accelerators.

// The table is searched with the typed key lower-cased, so the key goes in lower-cased: a
// key set as "K" is typed as "k" with the modifiers (Shift being one of them when wanted).
void QKButton::installAccelerators(QKCard *card) {
    // Key 0 means no accelerator. The card argument isn't used.
    if (m_accel_key == 0 || QKstacks == nullptr)
        return;
    uint32_t key = QKKeysymToLower(m_accel_key);
    // A button has one entry in the table: an installed one is changed in place, as adding again
    // would leave the old key behind.
    if (m_accel_installed)
        QKstacks->changeAccelerator(this, key, m_accel_mods);
    else
        QKstacks->addAccelerator(this, getStack(), key, m_accel_mods);
    m_accel_installed = true;
}

void QKButton::removeAccelerators(QKCard *card) {
    // The flag makes a second call harmless, and close() can call this for a button that never had
    // an accelerator.
    if (!m_accel_installed || QKstacks == nullptr)
        return;
    QKstacks->removeAccelerator(this, getStack());
    m_accel_installed = false;
}

// A closed button just keeps the values, and open() installs them. On an open one the table
// follows at once, with key 0 taking the entry out.
void QKButton::setAccelerator(uint16_t key, uint8_t modifiers) {
    m_accel_key = key;
    m_accel_mods = modifiers;
    if (getOpenCount() == 0)
        return;
    if (key == 0)
        removeAccelerators(nullptr);
    else
        installAccelerators(nullptr);
}

// ---------------------------------------------------------------------------------------
// Find and count: kinds 48 and 49 find every button, kind 50 the pulldown menu buttons.

static bool MatchesKind(const QKButton *button, uint32_t type) {
    // The menu kind takes pulldown buttons alone, so a number or name given for a menu doesn't
    // land on an ordinary button.
    if (type == kQKObjectTypeMenu)
        return button->isPulldown();
    return type == kQKObjectTypeAnyControl || type == kQKObjectTypeButton;
}

// The countdown starts from 0 and is shared by the controls asked in turn. With 2, the first match
// lowers it to 1, the second to 0, and the third is the answer.
QKControl *QKButton::findByNumber(uint32_t type, uint32_t &x_countdown) {
    if (!MatchesKind(this, type))
        return nullptr;
    if (x_countdown == 0)
        return this;
    x_countdown--;
    return nullptr;
}

QKControl *QKButton::findByName(uint32_t type, QKNameRef name) {
    if (!MatchesKind(this, type) || name == nullptr)
        return nullptr;
    return QKObjectNameMatches(QKNameGetString(name), kQKObjectTypeButton, getName()) ? this : nullptr;
}

bool QKButton::count(uint32_t type, QKObject *stop, uint32_t &x_counter) {
    // Counts before it compares, so the stop object is included in the total when it matches the
    // kind.
    if (MatchesKind(this, type))
        x_counter++;
    return stop == this;
}

bool QKButton::hitsRect(const QKRectangle &rect) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    // Apart from the pointer tool, a tabbed button is hit in its row of tabs only, so that clicks
    // below reach the controls lying on the panel. With an ascent of 12 the row is 20 high; a
    // button just 15 high keeps its own height.
    if (isMenuStyle() && m_menu_mode == kQKMenuModeTabbed && ToolOf(this) != kQKToolPointer) {
        QKRectangle row = getRect();
        QKFont *font = getFont();
        int32_t ascent = font != nullptr ? font->getAscent() : 0;
        uint32_t height = uint32_t(ascent > 0 ? ascent : 0) + 8;
        if (height < row.height)
            row.height = uint16_t(height);
        // Empty rectangles are refused by their own tests: the overlap comparison alone would
        // accept one of zero width lying inside the row.
        return row.width != 0 && row.height != 0 && rect.width != 0 && rect.height != 0 &&
               rect.x < row.x + row.width && row.x < rect.x + rect.width && rect.y < row.y + row.height &&
               row.y < rect.y + rect.height;
    }
    return QKControl::hitsRect(rect);
}

// ---------------------------------------------------------------------------------------
// Geometry.

uint16_t QKButton::getFocusBorderWidth() const {
    // The extra room around the rectangle that a redraw must cover: 4 for the default look (1 in
    // the Windows 95 look) plus the focus border in Motif. A focused default button in Motif gets
    // both.
    uint16_t width = 0;
    if (getStateBits(kQKButtonStateDefaultLook))
        width = QKlookandfeel == kLookWindows95 ? 1 : 4;
    if (QKlookandfeel == kLookMotif && getStateBits(kQKButtonStateFocused) &&
        (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0 &&
        !(getFlag(kQKButtonFlagAutoArm) && !getFlag(kQKObjectFlagShowBorder)) &&
        !(isMenuStyle() && m_menu_mode == kQKMenuModeTabbed))
        width = uint16_t(width + kQKControlFocusBorderWidth);
    return width;
}

void QKButton::setRect(const QKRectangle &rect) {
    QKObject::setRect(rect);
    if (m_entry_field != nullptr) {
        // The field takes the rectangle less the border and the arrow box (the theme's
        // text area when a theme draws combo boxes).
        int16_t border = int16_t(getBorderWidth());
        // With a rectangle of 100 by 24 and a border of 2, the inside is 96 by 20. The arrow box
        // is as wide as the inside is high, which leaves the field 76, or 71 in the Macintosh look
        // with its extra 5. A button too narrow for that gives width 0, not a negative number
        // wrapped round.
        QKRectangle inner = QKRectangleInset(rect, border);
        int32_t shrink = int32_t(inner.height) + (MacLook() ? 5 : 0);
        inner.width = uint16_t(int32_t(inner.width) > shrink ? int32_t(inner.width) - shrink : 0);
        m_entry_field->setRect(inner);
    }
    // A menu stack the button made from its own text is thrown away and built again after a change
    // of rectangle; one found by name is left alone. An open menu is not touched, as it would
    // vanish under the pointer.
    if (m_menu_stack != nullptr && m_menu_name == nullptr && !getStateBits(kQKButtonStateMenuOpen)) {
        freeMenu(false);
        if (getOpenCount() != 0)
            prepareMenu();
    }
}

// ---------------------------------------------------------------------------------------
// Keyboard focus.

void QKButton::keyFocus() {
    if (getStateBits(kQKButtonStateFocused) || !getFlag(kQKObjectFlagTraversalOn))
        return;
    if (MacLook() && !getStateBits(kQKButtonStateDefaultLook) && !getFlag(kQKButtonFlagAutoArm) &&
        m_entry_field == nullptr)
        return;
    // Armed goes with focused, and that is what lets keyDown take Return for this button.
    setState(true, kQKButtonStateFocused | kQKButtonStateArmed);
    chooseIcon();
    if (m_entry_field != nullptr)
        m_entry_field->keyFocus();
    QKCard *card = CurrentCard(this);
    // Focus makes a plain, bordered, opaque button without a shadow the card's current default, so
    // Return goes to it. It takes the default look only if the card has a default button of its
    // own to take it from.
    if (card != nullptr && getStyle() == kQKButtonStylePlain && getFlag(kQKObjectFlagShowBorder) &&
        getFlag(kQKObjectFlagOpaque) && !getFlag(kQKObjectFlagShadow)) {
        if (card->getDefaultButton() != nullptr)
            setDefaultLook(true);
        card->setCurrentDefaultButton(this);
    }
    if (!(isMenuStyle() && m_menu_mode == kQKMenuModeTabbed))
        redrawBorder();
    // Sent last: a handler may delete the button, and nothing here uses it afterwards.
    message(QKN_focusIn, nullptr, true, false, false);
}

// Visible (or shown while invisible), enabled, traversalOn and not focused; the Macintosh
// look only for default, autoArm and entry-field buttons.
static bool MayTakeFocus(QKButton *button) {
    if (!button->getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    if (button->getFlag(kQKObjectFlagDisabled) || !button->getFlag(kQKObjectFlagTraversalOn) ||
        button->getStateBits(kQKButtonStateFocused))
        return false;
    if (MacLook())
        return button->getFlag(kQKButtonFlagDefault) || button->getFlag(kQKButtonFlagAutoArm) ||
               button->getEntryField() != nullptr;
    return true;
}

bool QKButton::focusNext(bool flag) {
    return MayTakeFocus(this);
}

bool QKButton::focusPrevious(bool flag) {
    return MayTakeFocus(this);
}

void QKButton::keyUnfocus() {
    // Done before the focus test, so an open cascade closes even when the button itself hasn't the
    // focus.
    if (isMenuStyle() && m_menu_mode == kQKMenuModeCascade && getStateBits(kQKButtonStateMenuOpen))
        closeMenu(false, true);
    if (!getStateBits(kQKButtonStateFocused))
        return;
    // Read before the next line clears the bit. An armed autoArm button also gives up its press,
    // except while its menu is open.
    bool was_armed = getStateBits(kQKButtonStateArmed);
    setState(false, kQKButtonStateFocused | kQKButtonStateArmed);
    if (was_armed && getFlag(kQKButtonFlagAutoArm) && !getStateBits(kQKButtonStateMenuOpen))
        setState(false, kQKButtonStatePressed);
    chooseIcon();
    if (m_entry_field != nullptr) {
        m_entry_field->keyFocus();
        m_entry_field->keyUnfocus();
    }
    bool tabbed = isMenuStyle() && m_menu_mode == kQKMenuModeTabbed;
    QKCard *card = CurrentCard(this);
    // The card's own default button keeps its look without the focus; a button that had borrowed
    // the look gives it back.
    if (!tabbed && !(card != nullptr && card->getDefaultButton() == this))
        setDefaultLook(false);
    redrawBorder();
    message(QKN_focusOut, nullptr, true, false, false);
}

// ---------------------------------------------------------------------------------------
// Keys.

bool QKButton::keyDown(QKStringRef key_text, uint32_t key_code) {
    // The order decides who gets the key: the open menu, then the entry field, then the scripts,
    // and only then the button's own opening and activation. menuKeyDown returns true when it has
    // settled the matter, with the answer in handled.
    if (getStateBits(kQKButtonStateMenuOpen)) {
        bool handled = false;
        if (menuKeyDown(key_text, key_code, handled))
            return handled;
    }
    if (m_entry_field != nullptr)
        return m_entry_field->keyDown(key_text, key_code);
    if (!getStateBits(kQKObjectStateNoMessages) && QKObject::keyDown(key_text, key_code))
        return true;
    bool focused = getStateBits(kQKButtonStateFocused);
    bool cascade = isMenuStyle() && m_menu_mode == kQKMenuModeCascade;
    bool option = isMenuStyle() && m_menu_mode == kQKMenuModeOption;
    if (focused && hasMenu()) {
        // Down opens a focused button's menu except in a cascade. Cascade and option menus also
        // open with Right, Space, Return and Enter.
        bool opens = (key_code == kKeyDown && !cascade) ||
                     ((cascade || option) && (key_code == kKeyRight || key_code == ' ' || key_code == kKeyReturn ||
                                              key_code == kKeyEnter));
        if (opens) {
            // The key counts as used even when the menu can't be prepared, so it doesn't go on to
            // activate the button.
            if (prepareMenu())
                openMenu(true);
            return true;
        }
    }
    bool return_key = key_code == kKeyReturn || key_code == kKeyEnter;
    // A check box or radio button is armed while it has the focus, but Return and Enter are
    // the default button's: a box just ticked must not be toggled back by the key that was
    // meant to go on. Without a default button the box takes them as before.
    if (return_key && isCheckOrRadio() && CardDefaultButton(this) != nullptr)
        return false;
    // Space activates any button that gets here; Return and Enter need an armed one or one with
    // the default look. With Alt down none of them does.
    bool activates = key_code == ' ' ||
                     (return_key && (getStateBits(kQKButtonStateArmed) || getStateBits(kQKButtonStateDefaultLook)));
    if (activates && (QKmodifierstate & kQKModifierAlt) == 0) {
        activate(key_code);
        return true;
    }
    return false;
}

bool QKButton::keyUp(QKStringRef key_text, uint32_t key_code) {
    // The release goes where keyDown sent the press, so the field sees both halves of the key.
    if (m_entry_field != nullptr)
        return m_entry_field->keyUp(key_text, key_code);
    if (QKObject::keyUp(key_text, key_code))
        return true;
    if (getStateBits(kQKButtonStateMenuOpen) && m_menu_stack != nullptr)
        return m_menu_stack->keyUp(key_text, key_code);
    return false;
}

// ---------------------------------------------------------------------------------------
// Activation.

void QKButton::activate(uint32_t key) {
    if (getFlag(kQKObjectFlagDisabled))
        return;
    // The messages, the menu and the wait below can run code that deletes the button, so alive()
    // is asked before the button is used again.
    Survives alive(this);
    if (hasMenu() && m_menu_mode != kQKMenuModeTabbed) {
        if (prepareMenu() && m_menu_stack != nullptr) {
            QKStringRef picked = nullptr;
            bool disabled = false;
            // The key may belong to an item of the menu, which is then picked without opening it.
            // The picked text is owned here and released on both ways out.
            if (m_menu_stack->findMenuItemByAccelerator(key, picked, disabled) && !QKStringIsEmpty(picked) &&
                !disabled) {
                messageWithString(QKN_menuPick, picked);
                QKValueRelease(picked);
                return;
            }
            QKValueReleaseAny(picked);
        }
        // keyDown doesn't activate with Alt down, so this serves other callers. Scripts get
        // mouseDown first, as with a real press, and may fill the menu; it is therefore prepared
        // again before it opens.
        if ((QKmodifierstate & kQKModifierAlt) != 0) {
            messageWithString(QKN_mouseDown, ButtonText(m_menu_button));
            if (alive() && prepareMenu())
                openMenu(true);
        }
        return;
    }
    if (getFlag(kQKButtonFlagAutoHilite)) {
        if (getStyle() == kQKButtonStyleRadio) {
            // A radio button is set, not toggled: activating it again leaves it on, and the others
            // of its family go off.
            setHiliteAndRedraw(0, 1);
            AfterHilited(this);
        } else {
            // The bits are changed directly, so the card's record stays untouched during the
            // flash. Only a check box stores its new value; any other style goes back to !now. A
            // button that was off is shown on for the moment and then off again.
            bool now = !getStateBits(kQKButtonStateHilited);
            setState(now, kQKButtonStateHilited);
            setState(false, kQKButtonStateMixed);
            setState(true, kQKButtonStatePressed);
            chooseIcon();
            layerRedrawAll();
            if (getStyle() == kQKButtonStyleCheckBox) {
                setHilite(0, now ? 1 : 0);
            } else {
                // The flash: shown pressed for a moment, then back as it was.
                QKUpdateStackWindows();
                QKButtonFlashWait(kQKButtonFlashSeconds);
                // The wait may let the button go, so nothing of it is touched before this test.
                if (!alive())
                    return;
                setState(!now, kQKButtonStateHilited);
            }
            setState(false, kQKButtonStatePressed);
        }
        setState(true, kQKButtonStateVisited);
        chooseIcon();
        layerRedrawAll();
    }
    // A key activation reaches scripts as a click with button 1, whether or not the button hilites
    // by itself.
    messageWithString(QKN_mouseUp, ButtonText(1));
    if (!alive())
        return;
    if (QKdispatcher != nullptr)
        if (QKObject *grabber = QKdispatcher->getMouseGrabber())
            grabber->closeMenu(false, true);
}

// ---------------------------------------------------------------------------------------
// Mouse.

// Whether the native theme draws the pointer's hovering (a look of its own for it).
static bool ThemeHovers() {
    QKTheme *theme = QKThemeGet();
    return theme != nullptr && theme->tracksHover();
}

// Check boxes and radio buttons of every look but Motif that change only at the release.
static bool ChangesAtRelease(const QKButton *button) {
    return button->isCheckOrRadio() && !button->getFlag(kQKButtonFlagShowIcon) && QKlookandfeel != kLookMotif;
}

bool QKButton::mouseDown(uint16_t button) {
    if (getStateBits(kQKObjectStateMenuPressed) && QKshownmenu != nullptr && QKmenuowner == this)
        return QKObject::mouseDown(button);
    // Already pressed, as an autoArm button is once the pointer has entered it (mouseMove sets the
    // bit). There the hilite is not toggled again; an autoArm button sends its message and that is
    // all.
    if (getStateBits(kQKButtonStatePressed)) {
        chooseIcon();
        if (needsHoverRedraw())
            layerRedrawAll();
        if (getFlag(kQKButtonFlagAutoArm))
            messageWithString(QKN_mouseDown, ButtonText(button));
        return false;
    }
    setState(true, kQKButtonStatePressed);
    uint32_t tool = ToolOf(this);
    // In a combo box the text part belongs to the field and the rest to the menu, so a press in
    // the field must not open the menu.
    bool in_field = m_entry_field != nullptr && Inside(m_entry_field->getRect(), getLastMouseX(), getLastMouseY());
    bool menu_like = m_menu_name != nullptr || m_menu_stack != nullptr || isMenuStyle();
    if (getStateBits(kQKButtonStateMenuOpen) ||
        (menu_like && !in_field && IsFromMenuButton(m_menu_button, button) &&
         (tool == kQKToolBrowse || tool == kToolHelp))) {
        bool handled = false;
        if (menuMouseDown(button, handled))
            return handled;
    }
    // Other mouse buttons just send the message; the hilite and the focus are for button 1.
    if (button != 1) {
        messageWithString(QKN_mouseDown, ButtonText(button));
        return true;
    }
    if (tool == kToolButton || tool == kQKToolPointer) {
        startEditGesture(true);
        return true;
    }
    if (tool == kToolHelp)
        return true;
    if (tool != kQKToolBrowse)
        return false;
    Survives alive(this);
    if (in_field) {
        // Remembered so that mouseUp gives the release to the field too, even if the pointer has
        // left it by then.
        setState(true, kQKButtonStateRedirected);
        m_entry_field->mouseDown(button);
        return true;
    }
    if (getFlag(kQKButtonFlagAutoHilite) || m_family != 0) {
        if (ChangesAtRelease(this)) {
            QKbuttonpressed = true;
            layerRedrawAll();
        } else {
            // QKbuttonpressed keeps the value shown while the pointer is inside, and mouseMove
            // shows its opposite outside. A button that was off shows on and keeps true; one that
            // was on shows off and keeps false. A radio button already on stays on and keeps
            // false, which mouseMove takes as the sign to leave it alone.
            bool radio_on = getStyle() == kQKButtonStyleRadio && getStateBits(kQKButtonStateHilited);
            bool shown = radio_on ? true : !getStateBits(kQKButtonStateHilited);
            QKbuttonpressed = radio_on ? false : shown;
            setHilite(0, shown ? 1 : 0);
            chooseIcon();
            layerRedrawAll();
        }
    }
    if (getFlag(kQKObjectFlagTraversalOn) && !getStateBits(kQKButtonStateFocused) &&
        (!MacLook() || m_entry_field != nullptr))
        if (QKCard *card = CurrentCard(this))
            card->focusControl(this);
    // Moving the focus sends focusIn and focusOut, and a handler may have deleted the button.
    if (!alive())
        return true;
    messageWithString(QKN_mouseDown, ButtonText(1));
    return true;
}

bool QKButton::mouseMove(int16_t x, int16_t y) {
    if (!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles)
        return false;
    uint32_t tool = ToolOf(this);
    if (getFlag(kQKObjectFlagDisabled) && tool == kQKToolBrowse)
        return false;
    if (tool != kQKToolBrowse && tool != kToolHelp)
        return QKControl::mouseMove(x, y);
    if (getStateBits(kQKButtonStateMenuOpen)) {
        bool handled = false;
        if (menuMouseMove(x, y, handled))
            return handled;
    }
    // Stored before anything asks pointerInside(), which chooseIcon uses for the hover icon.
    setLastMouse(x, y);
    if (m_entry_field != nullptr && m_entry_field->mouseMove(x, y))
        return true;
    bool tabbed = isMenuStyle() && m_menu_mode == kQKMenuModeTabbed;
    if (tabbed && MacLook() && getStateBits(kQKButtonStatePressed))
        layerRedrawAll();
    bool inside = Inside(getRect(), x, y);
    if (getFlag(kQKButtonFlagAutoArm)) {
        QKCard *card = CurrentCard(this);
        bool on_card = card != nullptr && card->getObjects() != nullptr;
        if (inside && on_card) {
            // Already armed: the pointer is moving within the button, so scripts get the move and
            // nothing else changes.
            if (getStateBits(kQKButtonStateArmed)) {
                messageWithTwoNumbers(QKN_mouseMove, x, y);
                return true;
            }
            Survives alive(this);
            // Entering a cascade button acts as a press of its menu button, which opens the menu
            // without a click.
            if (isMenuStyle() && m_menu_mode == kQKMenuModeCascade && prepareMenu()) {
                mouseDown(m_menu_button);
                if (!alive())
                    return true;
            }
            setState(true, kQKButtonStateArmed | kQKButtonStatePressed);
            chooseIcon();
            card->focusControl(this);
            if (!alive())
                return true;
            layerRedrawAll();
            messageWithTwoNumbers(QKN_mouseMove, x, y);
            return true;
        }
        if (getStateBits(kQKButtonStateArmed)) {
            // On leaving, the focus bit goes before the card is told. A keyUnfocus that follows
            // then finds the button unfocused and returns before it sends focusOut.
            setState(false, kQKButtonStateArmed | kQKButtonStatePressed | kQKButtonStateFocused);
            m_hover = 0;
            chooseIcon();
            if (card != nullptr)
                card->focusControl(nullptr);
            redrawBorder();
        }
        return false;
    }
    // Dragging with the mouse button held: the look changes back as the pointer leaves and returns
    // as it comes in again. A selected button is being edited, so it is left out.
    if (QKbuttonstate != 0 && getStateBits(kQKButtonStatePressed) && !getStateBits(kQKObjectStateSelected) &&
        getFlag(kQKButtonFlagAutoHilite) && !tabbed) {
        if (ChangesAtRelease(this)) {
            // The look follows whether a release here would take.
            if (QKbuttonpressed != inside) {
                QKbuttonpressed = inside;
                layerRedrawAll();
            }
        } else {
            // For a button that was off, QKbuttonpressed is true: inside shows on, outside shows
            // off. For one that was on it is false, and the two are the other way round.
            bool shown = inside ? QKbuttonpressed : !QKbuttonpressed;
            // Without this exception a radio button that was already on would go off as soon as
            // the pointer moved inside it.
            bool radio_kept = getStyle() == kQKButtonStyleRadio && !QKbuttonpressed &&
                              getStateBits(kQKButtonStateHilited);
            if (!radio_kept && getStateBits(kQKButtonStateHilited) != shown) {
                setHilite(0, shown ? 1 : 0);
                chooseIcon();
                layerRedrawAll();
            }
        }
    } else if (QKbuttonstate == 0) {
        bool hover_look = (m_icons != nullptr && m_icons->ids[kQKButtonIconHover] != 0) || ThemeHovers();
        // m_hover limits this to the first move inside; a tabbed button repeats it because the
        // pointer may have gone to another tab.
        if (hover_look && (m_hover == 0 || tabbed) && inside) {
            m_hover = 1;
            chooseIcon();
            if (needsHoverRedraw())
                layerRedrawAll();
        }
        QKTheme *theme = QKThemeGet();
        if (tabbed && theme != nullptr && theme->isSupported(kTabWidget)) {
            uint16_t tab = tabUnderPoint(int16_t(getRect().x + 2));
            if (tab != QKbuttontabhovered) {
                QKbuttontabhovered = tab;
                layerRedrawAll();
            }
        }
    }
    return QKControl::mouseMove(x, y);
}

void QKButton::mouseUnfocus() {
    if (m_entry_field != nullptr)
        m_entry_field->mouseUnfocus();
    // An open menu keeps the button armed after the pointer leaves, since the pointer has probably
    // gone into the menu.
    if (getStateBits(kQKButtonStateArmed) && getFlag(kQKButtonFlagAutoArm) &&
        !getStateBits(kQKButtonStateMenuOpen)) {
        setState(false, kQKButtonStateArmed);
        m_hover = 0;
        chooseIcon();
        layerRedrawAll();
    } else if (m_hover != 0) {
        m_hover = 0;
        chooseIcon();
        QKbuttontabhovered = 0xffff;
        if (needsHoverRedraw())
            layerRedrawAll();
    }
    // Buttons that change at the release have written nothing yet, so there is no shown press to
    // take back.
    if (getStateBits(kQKButtonStatePressed) && getFlag(kQKButtonFlagAutoHilite) && !ChangesAtRelease(this) &&
        !getStateBits(kQKButtonStateMenuOpen)) {
        setHiliteAndRedraw(0, 0);
        QKbuttonpressed = false;
    }
    QKControl::mouseUnfocus();
}

// Step 4 of the release with button 1 and the browse tool: the hilite by style, then the
// family.
bool QKButton::releaseInside(uint16_t button) {
    bool inside = pointerInside();
    bool auto_arm = getFlag(kQKButtonFlagAutoArm), auto_hilite = getFlag(kQKButtonFlagAutoHilite);
    // These styles have just remembered the press, so the change is made here, and only for a
    // release inside. A check box turns over; a radio button is set even if it was on already.
    if (isCheckOrRadio() && auto_hilite && !auto_arm && !getFlag(kQKButtonFlagShowIcon) &&
        QKlookandfeel != kLookMotif) {
        if (inside) {
            if (getStyle() == kQKButtonStyleCheckBox)
                setHilite(0, getStateBits(kQKButtonStateHilited) ? 0 : 1);
            else
                setHilite(0, 1);
        }
        QKbuttonpressed = false;
        chooseIcon();
        layerRedrawAll();
    } else if ((getStateBits(kQKButtonStateHilited) && (auto_hilite || m_family != 0)) ||
               (getStateBits(kQKButtonStateArmed) && auto_arm)) {
        bool armed = getStateBits(kQKButtonStateArmed);
        uint32_t style = getStyle();
        // Here the press has usually changed the hilite already, so the value is kept, not turned
        // over. An autoArm check box is the exception: its press returned early in mouseDown, so
        // it turns over now. Other styles always go off.
        bool value;
        if (style == kQKButtonStyleCheckBox)
            value = armed && auto_arm && auto_hilite ? !getStateBits(kQKButtonStateHilited)
                                                     : getStateBits(kQKButtonStateHilited);
        else if (style == kQKButtonStyleRadio)
            value = auto_arm && auto_hilite ? armed : getStateBits(kQKButtonStateHilited);
        else
            value = false;
        // A radio button hilited by its press stays so; any other style shows its press
        // only while the button is down.
        setHilite(0, value ? 1 : 0);
        setState(false, kQKButtonStateArmed);
        chooseIcon();
        layerRedrawAll();
    }
    // Runs after either branch and reads the final state, so the family is cleared only when this
    // button ended hilited.
    if (getStateBits(kQKButtonStateHilited))
        AfterHilited(this);
    return inside;
}

bool QKButton::mouseUp(uint16_t button) {
    if (getStateBits(kQKObjectStateMenuPressed) && QKshownmenu != nullptr && QKmenuowner == this)
        return QKObject::mouseUp(button);
    if (getStateBits(kQKButtonStateMenuOpen) && (IsFromMenuButton(m_menu_button, button) || button == 0)) {
        bool handled = false;
        if (menuMouseUp(button, handled))
            return handled;
    }
    Survives alive(this);
    // The press was not made on this button. Without QKbuttonpicking the release just clears an
    // automatic hilite; with it, a button that isn't armed also sends mouseUp. Both answer false.
    if (!getStateBits(kQKButtonStatePressed)) {
        if (!QKbuttonpicking) {
            if (getFlag(kQKButtonFlagAutoHilite))
                setHiliteAndRedraw(0, 0);
            return false;
        }
        if (!getStateBits(kQKButtonStateArmed)) {
            if (getFlag(kQKButtonFlagAutoHilite))
                setHiliteAndRedraw(0, 0);
            messageWithString(QKN_mouseUp, ButtonText(button));
        }
        return false;
    }
    // The pressed bit falls when no mouse button is left down. A release with number 0 ends the
    // press regardless of that and turns an automatic hilite over once more.
    if (QKbuttonstate == 0 || button == 0) {
        setState(false, kQKButtonStatePressed);
        if (button == 0 && getFlag(kQKButtonFlagAutoHilite))
            setHilite(0, getStateBits(kQKButtonStateHilited) ? 0 : 1);
        chooseIcon();
        layerRedrawAll();
    }
    if (getStateBits(kQKObjectStateGrabbed)) {
        // The press turned into a drag, so the hilite goes back to what it was before: a kept
        // value of true means the button was off and gives 0, false means it was on and gives 1.
        setHilite(0, QKbuttonpressed ? 0 : 1);
        endGrab(button);
        return true;
    }
    uint32_t tool = ToolOf(this);
    if (button == 1 && tool == kQKToolBrowse) {
        // The press went to the entry field, so its release does too, wherever the pointer is now.
        if (getStateBits(kQKButtonStateRedirected) && m_entry_field != nullptr) {
            setState(false, kQKButtonStateRedirected);
            return m_entry_field->mouseUp(button);
        }
        if (isMenuStyle() && m_menu_mode == kQKMenuModeTabbed && MacLook()) {
            bool handled = false;
            menuMouseUp(button, handled);
        } else
            releaseInside(button);
        if (!alive())
            return true;
    } else if (button == 1 && (tool == kToolButton || tool == kQKToolPointer)) {
        endEditGesture(true, !pointerInside());
        return true;
    } else if (button == 1 && tool == kToolHelp) {
        help();
        return true;
    } else if (button == 1)
        return false;
    // Scripts learn where the release fell: mouseUp inside, mouseRelease outside. Only a release
    // inside marks the button as visited. Buttons 2 and up come straight here, with no change of
    // hilite.
    if (pointerInside()) {
        setState(true, kQKButtonStateVisited);
        messageWithString(QKN_mouseUp, ButtonText(button == 1 ? 1 : button));
    } else
        messageWithString(QKN_mouseRelease, ButtonText(button == 1 ? 1 : button));
    if (!alive())
        return true;
    if (getStateBits(kQKButtonStateArmed)) {
        setState(false, kQKButtonStateArmed);
        chooseIcon();
        layerRedrawAll();
    }
    // An autoArm button's pressed bit is not cleared here; it goes with the arming, when the
    // pointer or the focus leaves.
    if (!getFlag(kQKButtonFlagAutoArm))
        setState(false, kQKButtonStatePressed);
    return true;
}

bool QKButton::mouseDoubleDown(uint16_t button) {
    if (ToolOf(this) == kQKToolBrowse) {
        if (m_entry_field != nullptr && Inside(m_entry_field->getRect(), getLastMouseX(), getLastMouseY())) {
            // The bit tells mouseDoubleUp that the field or the menu stack got the first half, so
            // that it sends the second half to the same place.
            setState(true, kQKButtonStateRedirected);
            return m_entry_field->mouseDoubleDown(button);
        }
        if (getStateBits(kQKButtonStateMenuOpen) && m_menu_stack != nullptr &&
            Inside(m_menu_stack->getRect(), getLastMouseX(), getLastMouseY())) {
            setState(true, kQKButtonStateRedirected);
            return m_menu_stack->mouseDoubleDown(button);
        }
    }
    return QKControl::mouseDoubleDown(button);
}

bool QKButton::mouseDoubleUp(uint16_t button) {
    if (getStateBits(kQKButtonStateRedirected)) {
        // Cleared before the release is handed on, so that the next one starts fresh. The entry
        // field goes first here, as it does in mouseDoubleDown.
        setState(false, kQKButtonStateRedirected);
        if (m_entry_field != nullptr)
            return m_entry_field->mouseDoubleUp(button);
        if (m_menu_stack != nullptr)
            return m_menu_stack->mouseDoubleUp(button);
    }
    return QKControl::mouseDoubleUp(button);
}

void QKButtonCreateBuiltinIcons() {
    QKImageCreateBuiltinIcons();
}
