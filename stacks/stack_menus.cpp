// Menu stacks (see stack.h): a stack that a button pops up as its menu, built around a ring
// of item controls on one card; the item picked by a release or a key, the anchor under the
// pointer, and the item that owns a keyboard accelerator, through cascading submenus.
//
// Submenus are stacks named by their items, so they may lead back to a stack already being
// searched (a menu that is its own submenu, two menus that name each other): the accelerator
// search visits every stack at most once in a call.
//
// A list menu holds one field: its chosen item is the field's hilited line, read through the
// field.
#include "stacks/stack.h"

#include "objects/object_colors.h"
#include "objects/object_events.h"
#include "objects/theme.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/menu_button_hooks.h"
#include "text/field/field.h"

#include <new>

namespace {

constexpr uint16_t kLookAndFeelMotif = 2;
constexpr uint16_t kLookAndFeelMacintosh = 4;

// The 1-based number of a control among all controls of the card.
uint32_t NumberOnCard(QKCard *card, QKControl *control) {
    uint16_t count = 0;
    return card->countControls(kQKObjectTypeAnyControl, kQKScopeNone, control, count, false) ? count : 0;
}

// The pick of a list menu: the text of the field's hilited line and its number; no pick
// while no line is hilited.
void ListFieldPick(QKField *field, QKStringRef &r_text, uint32_t &r_item) {
    uint32_t *lines = nullptr;
    uint32_t count = 0;
    if (!field->getHilitedLineNumbers(lines, count) || count == 0) {
        QKMemoryDeleteArray(lines);
        return;
    }
    r_item = lines[0];
    QKMemoryDeleteArray(lines);
    if (!field->copySelectedText(r_text)) {
        r_text = nullptr;
        r_item = 0;
    }
}

// The stacks a search has entered, so that none is searched twice.
struct Searched {
    QKStack **stacks = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    ~Searched() { QKMemoryDeallocate(stacks); }
    bool contains(const QKStack *stack) const {
        for (uint32_t i = 0; i < count; i++)
            if (stacks[i] == stack)
                return true;
        return false;
    }
    bool add(QKStack *stack) {
        if (count == capacity) {
            uint32_t grown = capacity == 0 ? 8 : capacity * 2;
            QKStack **larger = nullptr;
            if (!QKMemoryReallocateTyped(stacks, sizeof(QKStack *) * grown, larger))
                return false;
            stacks = larger;
            capacity = grown;
        }
        stacks[count++] = stack;
        return true;
    }
};

// False only when memory runs out; r_text stays null without a match.
bool FindAccelerator(QKStack *stack, uint32_t key_code, Searched &searched, QKStringRef &r_text, bool &r_disabled) {
    if (!searched.add(stack))
        return false;
    QKControl *head = stack->getControls();
    if (head == nullptr)
        return true;
    const QKMenuButtonHooks &buttons = QKMenuButtonGetHooks();
    QKControl *control = head;
    do {
        if (QKMenuButtonIs(control)) {
            if (buttons.getAcceleratorKey(control) == key_code &&
                buttons.getAcceleratorModifiers(control) == uint8_t(QKmodifierstate)) {
                r_disabled = control->getFlag(kQKObjectFlagDisabled);
                return QKStringCopy(QKMenuButtonItemText(control), r_text);
            }
            QKStack *submenu = buttons.getMenuMode(control) == kQKButtonMenuModeCascade ? buttons.getSubmenu(control)
                                                                                         : nullptr;
            if (submenu != nullptr && !searched.contains(submenu)) {
                QKStringRef inner = nullptr;
                if (!FindAccelerator(submenu, key_code, searched, inner, r_disabled))
                    return false;
                if (!QKStringIsEmpty(inner)) {
                    bool made = QKStringFormat(r_text, "%@|%@", QKMenuButtonItemText(control), inner);
                    QKValueRelease(inner);
                    return made;
                }
                QKValueReleaseAny(inner);
            }
        }
        control = static_cast<QKControl *>(control->next());
    } while (control != head);
    return true;
}

} // namespace

namespace {

// Under the Windows theme a menu takes the theme's menu colours where its parent has neither
// a colour nor a pattern of its own in the slot.
void TakeThemeMenuColors(QKStack *stack, QKTheme *theme) {
    static const struct {
        uint32_t slot;
        int32_t color;
    } kSlots[] = {{kQKColorSlotBack, kQKThemeColorMenuBack},
                  {kQKColorSlotBorder, kQKThemeColorButtonShadow},
                  {kQKColorSlotFore, kQKThemeColorMenuText},
                  {kQKColorSlotHilite, kQKThemeColorMenuHilite}};
    QKObject *parent = stack->getParent();
    QKWidgetInfo menu;
    menu.kind = kQKWidgetMenu;
    for (const auto &entry : kSlots) {
        uint16_t index;
        if (parent != nullptr && (parent->getColorIndex(entry.slot, index) || parent->getPatternIndex(entry.slot, index)))
            continue;
        QKStringRef text = nullptr;
        theme->getWidgetColor(menu, entry.color, text);
        QKColor color;
        if (text != nullptr && !QKStringIsEmpty(text) && QKDisplay::lookupColor(text, color))
            stack->setColorSlot(entry.slot, color, text);
        QKValueRelease(text);
    }
}

} // namespace

QKCard *QKStack::buildMenuStack(QKControl *controls, uint16_t width, uint16_t height) {
    menuFlags |= 1;
    setFlag(false, kQKStackFlagResizable);
    minWidth = maxWidth = width;
    minHeight = maxHeight = height;
    QKRectangle rect = getRect();
    rect.width = width;
    rect.height = height;
    QKObject::setRect(rect);
    m_controls = controls;
    setMessagesSuppressed(true);
    QKCard *card = makeTemplateCard();
    if (card == nullptr)
        return nullptr;
    m_current_card = card;
    card->setMessagesSuppressed(true);
    card->setFlag(true, kQKCardFlagShowBorder);
    for (uint32_t slot = 0; slot < kQKColorSlotCount; slot++) {
        uint16_t index;
        if (getColorIndex(slot, index))
            removeColorEntry(slot, index);
    }
    bool field = controls != nullptr && controls->getType() == kQKObjectTypeField;
    QKTheme *theme = QKThemeGet();
    bool native = theme != nullptr && theme->getKind() == kQKThemeKindWindows;
    bool macintosh = QKlookandfeel == kLookAndFeelMacintosh ||
                     (theme != nullptr && theme->getLookAndFeel() == kLookAndFeelMacintosh);
    if ((field && QKlookandfeel != kLookAndFeelMotif) || macintosh || native) {
        card->setBorderWidth(1);
        if (macintosh || field || native)
            card->setFlag(false, kQKCardFlagThreeD);
    }
    if (!field && native)
        TakeThemeMenuColors(this, theme);
    card->setRect(QKRectangle{0, 0, width, height});
    if (controls != nullptr) {
        QKControl *control = controls;
        do {
            QKControl *following = static_cast<QKControl *>(control->next());
            control->setId(newId());
            control->setParent(this);
            control->setMessagesSuppressed(true);
            card->addControl(control);
            control = following;
        } while (control != controls);
    }
    return card;
}

void QKStack::setMenuAnchor(uint32_t button_id, int16_t fallback) {
    QKControl *button = m_current_card != nullptr
                            ? m_current_card->findControlById(button_id, kQKObjectTypeButton, kQKScopeNone)
                            : nullptr;
    if (button == nullptr) {
        menuAnchor = fallback;
        return;
    }
    QKRectangle rect = button->getRect();
    menuAnchor = int16_t(rect.y + rect.height / 2);
}

bool QKStack::getMenuItemText(uint16_t button, QKStringRef &r_text, uint32_t &r_item) {
    r_text = nullptr;
    r_item = 0;
    QKCard *card = m_current_card;
    if (card == nullptr)
        return false;
    QKControl *item = card->getFocusedControl();
    if (item == nullptr)
        item = card->getMouseControl();
    if (item != nullptr && item->getType() == kQKObjectTypeField) {
        ListFieldPick(static_cast<QKField *>(item), r_text, r_item);
    } else if (QKMenuButtonIs(item) &&
               QKMenuButtonGetHooks().getMenuMode(item) != kQKButtonMenuModeCascade) {
        QKStringCopy(QKMenuButtonItemText(item), r_text);
        r_item = NumberOnCard(card, item);
    }
    return card->mouseUp(button);
}

void QKStack::menuKeyDown(QKStringRef key_text, uint32_t key_code, QKStringRef &r_picked, uint32_t &r_item) {
    r_picked = nullptr;
    r_item = 0;
    QKCard *card = m_current_card;
    if (card == nullptr)
        return;
    if ((menuFlags & 1) == 0) {
        card->keyDown(key_text, key_code);
        return;
    }
    QKControl *item = card->getMouseControl();
    if (item == nullptr)
        item = card->getFocusedControl();
    // A list menu's one field takes the keys wherever the pointer is.
    if (item == nullptr && m_controls != nullptr && m_controls->getType() == kQKObjectTypeField)
        item = m_controls;
    if (item != nullptr && item->getType() == kQKObjectTypeField) {
        // The list takes the key without holding the focus (a move changes its hilited
        // line) before the pick is read.
        item->keyDown(key_text, key_code);
        ListFieldPick(static_cast<QKField *>(item), r_picked, r_item);
        return;
    }
    if (item != nullptr) {
        QKStringCopy(QKMenuButtonItemText(item), r_picked);
        r_item = NumberOnCard(card, item);
    }
    card->keyDown(key_text, key_code);
    if (m_current_card != nullptr)
        m_current_card->keyUnfocus();
}

bool QKStack::findMenuItemByAccelerator(uint32_t key_code, QKStringRef &r_text, bool &r_disabled) {
    r_text = nullptr;
    r_disabled = false;
    Searched searched;
    QKStringRef found = nullptr;
    // Key 0 is no key: items without an accelerator hold it.
    if (key_code != 0 && !FindAccelerator(this, key_code, searched, found, r_disabled)) {
        r_disabled = false;
        return false;
    }
    if (found != nullptr) {
        r_text = found;
        return true;
    }
    r_disabled = false;
    return QKStringCopy(kQKEmptyString, r_text);
}
