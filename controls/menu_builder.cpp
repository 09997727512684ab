// The menu builder and the layout of its levels (see menu_builder.h).
#include "controls/menu_builder.h"

#include "controls/button.h"
#include "objects/theme.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "objects/object_list.h"
#include "runtime/mode_hooks.h"
#include "text/fonts/font.h"

#include <algorithm>
#include <new>

namespace {

// Layout sums run in 64 bits and are narrowed only here, so an oversized value sticks at the limit
// instead of wrapping: 70000 gives 65535, and -5 gives 0.
uint16_t Clamp16(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, 65535));
}

int16_t ClampSigned16(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

// The rows from y 3, separators indented past the icon column.
void LayOutModern(int64_t w, QKMenuLayoutItem *x_items, uint32_t count, uint16_t &r_width, uint16_t &r_height) {
    // 49 is the left margin 32 plus the right margin 17 given to each item below. With a label of
    // 100 and an accelerator of 40, w arrives as 152 and becomes 201.
    w += 49;
    int64_t y = 3;
    for (uint32_t i = 0; i < count; i++) {
        QKMenuLayoutItem &item = x_items[i];
        if (item.separator) {
            // Starts 28 further right than an item and is 28 narrower, so both end at the same x:
            // with w 201, 31 + 173 and 3 + 201 are both 204. The advance of 10 is 1 above, 6 for
            // the row and 3 below.
            item.rect = {31, ClampSigned16(y + 1), Clamp16(w - 28), 6};
            y += 10;
            continue;
        }
        // Height and margins are changed in place, so a row must go through the layout only once;
        // a second pass would add the 2 again. A height of 18 becomes 20.
        item.height = Clamp16(int64_t(item.height) + 2);
        item.top_margin = ClampSigned16(int64_t(item.top_margin) + 2);
        item.bottom_margin = ClampSigned16(int64_t(item.bottom_margin) + 2);
        item.left_margin = 32;
        item.right_margin = 17;
        item.rect = {3, ClampSigned16(y), Clamp16(w), item.height};
        y += item.height;
    }
    r_width = Clamp16(w + 6);
    r_height = Clamp16(y + 3);
}

} // namespace

void QKMenuLayoutLevel(const QKMenuLayoutParams &params, QKMenuLayoutItem *x_items, uint32_t count,
                       uint16_t &r_width, uint16_t &r_height) {
    int64_t w = int64_t(params.widest_label) + int64_t(params.widest_accelerator) + 12;
    if (params.layout == kQKMenuLayoutModernTheme) {
        LayOutModern(w, x_items, count, r_width, r_height);
        return;
    }
    const bool themed = params.layout == kQKMenuLayoutClassicTheme;
    const uint16_t separator_height = themed ? 1 : 2;
    const int64_t spacing = themed ? 4 : 2;
    const int64_t left_pad = themed ? 17 : params.button_left_margin;
    const int64_t right_pad = themed ? 17 : params.button_right_margin;
    const int64_t edge = themed ? 3 : params.macintosh ? 1 : 2;
    w += left_pad + right_pad;
    if (!themed) {
        bool marks = false;
        // Separators are skipped, and one marked item is enough to widen the whole column, since
        // all rows share the width w.
        for (uint32_t i = 0; i < count; i++)
            marks = marks || (!x_items[i].separator && x_items[i].check_or_radio);
        if (marks)
            w += int64_t(params.button_left_margin) + 13;
        // Keeps the column of an option menu from being narrower than its button allows: a button
        // 120 wide and 22 high gives a minimum of 86. The pads and the mark space are already in w
        // when the two are compared.
        if (params.macintosh && params.option_menu)
            w = std::max<int64_t>(w, int64_t(params.button_width) - int64_t(params.button_height) - 12);
    }
    int64_t y = edge;
    for (uint32_t i = 0; i < count; i++) {
        QKMenuLayoutItem &item = x_items[i];
        int64_t gap = 0;
        if (item.separator) {
            item.height = separator_height;
            gap = spacing;
        } else if (themed) {
            // A marked item without a submenu gets only what is left of the 17 pad after the
            // button's left margin and 11 more: a margin of 4 leaves 2, and one of 6 or more
            // leaves 0. Cascade items keep the full 17.
            item.left_margin = item.check_or_radio && !item.cascade
                                   ? ClampSigned16(std::max<int64_t>(17 - int64_t(params.button_left_margin) - 11, 0))
                                   : 17;
        }
        // The gap lies above and below a separator, hence once in the position and twice in the
        // advance. Without a theme, a separator met at y 2 is placed at 4 and the next row starts
        // at 8.
        item.rect = {ClampSigned16(edge), ClampSigned16(y + gap), Clamp16(w), item.height};
        y += int64_t(item.height) + 2 * gap;
    }
    r_width = Clamp16(edge + edge + w);
    r_height = Clamp16(y + edge);
}

// On success the caller owns r_text and must release it; on failure it is null. The text can be
// empty on success, when no modifier is set and the key gives no character.
bool QKMenuFormatAcceleratorText(uint32_t key, QKStringRef key_name, uint8_t modifiers, QKStringRef &r_text) {
    r_text = nullptr;
    if (!QKStringCreateMutable(0, r_text))
        return false;
    bool ok = true;
    if ((modifiers & kQKMenuModifierControl) != 0)
        ok = QKStringAppendNativeChars(r_text, "Ctrl+", 5);
    if (ok && (modifiers & kQKMenuModifierAlt) != 0)
        ok = QKStringAppendNativeChars(r_text, "Alt+", 4);
    if (ok && (modifiers & kQKMenuModifierShift) != 0)
        ok = QKStringAppendNativeChars(r_text, "Shift+", 6);
    if (ok && !QKStringIsEmpty(key_name)) {
        ok = QKStringAppend(r_text, key_name);
    } else if (ok) {
        uint32_t code = key;
        // For example 0x1000061 becomes 0x61, the letter a, while 0xff0d lies outside the accepted
        // range and becomes 0, which appends nothing.
        if (code > 126)
            code = code >= 0x1000000 && code <= 0x1ffffff ? (code & 0x1fffff) : 0;
        if (code > 0xffff) {
            // A code point above 0xffff takes two UTF-16 units. 0x1f600 less 0x10000 is 0xf600,
            // which splits into 0xd83d and 0xde00.
            code -= 0x10000;
            char16_t pair[2] = {char16_t(0xd800 + (code >> 10)), char16_t(0xdc00 + (code & 0x3ff))};
            ok = QKStringAppendChars(r_text, pair, 2);
        } else if (code != 0) {
            ok = QKStringAppendChar(r_text, char16_t(code));
        }
    }
    // Each append runs only if the ones before it worked, so one failure ends up here and the
    // partial text is dropped.
    if (!ok) {
        QKValueRelease(r_text);
        r_text = nullptr;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------
// The builder.

namespace {

constexpr uint16_t kLookMacintosh = 4;

// The layout of the engine's look: the Windows theme's when there is one, its newer form
// from system version 6.0 on.
uint8_t CurrentLayout() {
    QKTheme *theme = QKThemeGet();
    if (theme == nullptr || theme->getKind() != kQKThemeKindWindows)
        return kQKMenuLayoutNoTheme;
    return QKplatformengine.system_version >= 0x600 ? kQKMenuLayoutModernTheme : kQKMenuLayoutClassicTheme;
}

// Covers ASCII and the Latin-1 capitals, where the small letter lies 0x20 higher: 0xc9 becomes
// 0xe9. 0xd7 is the multiplication sign, not a letter, and is left alone.
uint32_t LowerKey(uint32_t key) {
    if ((key >= 'A' && key <= 'Z') || (key >= 0xc0 && key <= 0xde && key != 0xd7))
        return key + 0x20;
    return key;
}

// Tabs of a label become spaces.
bool LabelWithoutTabs(QKStringRef label, QKStringRef &r_label) {
    if (!QKStringMutableCopy(label, r_label))
        return false;
    // One character replaces one character, so the length read here stays right through the loop.
    uint32_t length = QKStringGetLength(r_label);
    for (uint32_t i = 0; i < length; i++)
        if (QKStringGetCharAtIndex(r_label, i) == '\t') {
            char16_t space = ' ';
            if (!QKStringReplaceWithChars(r_label, i, 1, &space, 1))
                return false;
        }
    return true;
}

// Copies the menu-uses-tags bit to every item of the stack and of its cascade submenus.
void CopyTagsBit(QKStack *stack, bool on, uint32_t depth) {
    if (stack == nullptr || depth > kQKMenuBuilderLevels)
        return;
    QKControl *head = stack->getControls();
    if (head == nullptr)
        return;
    QKControl *control = head;
    do {
        if (control->getType() == kQKObjectTypeButton) {
            QKButton *item = static_cast<QKButton *>(control);
            item->setMenuUsesTags(on);
            if (item->getMenuMode() == kQKMenuModeCascade)
                CopyTagsBit(item->getMenuStack(), on, depth + 1);
        }
        control = static_cast<QKControl *>(control->next());
    } while (control != head);
}

} // namespace

// The text height, the layout and the font are taken from the button and the engine once, so every
// level of the menu is measured and laid out alike. openLevel writes to the level at m_depth,
// which the initializer list has already set to 0.
QKMenuBuilder::QKMenuBuilder(QKButton *button, uint32_t item_flags, bool all_check_boxes)
    : m_button(button), m_item_flags(item_flags), m_all_check_boxes(all_check_boxes), m_font(nullptr),
      m_text_height(button->lookupEffectiveTextHeight()), m_layout(CurrentLayout()), m_depth(0), m_ok(true),
      m_levels{} {
    QKFontCreate(button->lookupEffectiveTextFont(), button->lookupEffectiveTextStyle(),
                 button->lookupEffectiveTextSize(), m_font);
    openLevel(button);
    m_depth = 0;
}

QKMenuBuilder::~QKMenuBuilder() {
    // Items of levels never closed (a builder that saw no end) are deleted.
    for (uint32_t i = 0; i < kQKMenuBuilderLevels; i++) {
        while (m_levels[i].items != nullptr) {
            QKButton *item = m_levels[i].items;
            // remove gets the list head itself, so the head moves on with each item and the loop
            // ends when it is null. Rings handed to a stack are not reached here, as closeLevel
            // clears the head first.
            item->remove(m_levels[i].items);
            delete item;
        }
    }
    QKFont::release(m_font);
}

// m_depth must already name the new level. The slot is overwritten whole, so counts and widths
// left from an earlier submenu at the same depth do not carry over.
void QKMenuBuilder::openLevel(QKButton *owner) {
    Level &level = m_levels[m_depth];
    level = Level{};
    level.owner = owner;
    level.family = 1;
}

// Without a font all widths count as 0, so the menu is still built, only with narrower columns.
uint32_t QKMenuBuilder::measure(QKStringRef text) const {
    if (m_font == nullptr || QKStringIsEmpty(text))
        return 0;
    int32_t width = m_font->measureTextWidth(text, QKGfxAffineTransform{1, 0, 0, 1, 0, 0});
    return width > 0 ? uint32_t(width) : 0;
}

// Nothing to do: the constructor has already opened level 0.
void QKMenuBuilder::start() {}

void QKMenuBuilder::item(const QKMenuItemDescriptor &descriptor) {
    if (!m_ok)
        return;
    // Goes down one level at most, however far the depth jumps: an item of depth 3 after one of
    // depth 0 lands in level 1. A level without items has no item to own a submenu, so an indented
    // first line stays in level 0.
    if (descriptor.depth > m_depth && m_depth < kQKMenuBuilderLevels - 1 && m_levels[m_depth].count != 0) {
        // The items form a ring, so the one before the head is the last one added.
        QKButton *owner = static_cast<QKButton *>(m_levels[m_depth].items->prev());
        m_depth++;
        openLevel(owner);
    }
    while (descriptor.depth < m_depth)
        closeLevel();
    Level &level = m_levels[m_depth];
    QKButton *item = new (std::nothrow) QKButton;
    if (item == nullptr) {
        m_ok = false;
        return;
    }
    // Put in the ring before anything else can fail, so that on an early return the level still
    // holds the item and the destructor can delete it.
    item->appendTo(level.items);
    level.count++;
    QKNameRef name = nullptr;
    if (!QKNameCreate(descriptor.tag, name)) {
        m_ok = false;
        return;
    }
    item->assignName(name);
    QKValueRelease(name);
    item->setMenuMouseButton(m_button->getMenuMouseButton());
    item->setItemKind(kQKButtonItemMenuItem);
    QKRectangle rect = item->getRect();
    const bool themed = m_layout != kQKMenuLayoutNoTheme;
    // The tag decides, not the label, and only its first character counts. The flag word is
    // cleared first, so that the item ends up with exactly the separator's bits.
    if (QKStringGetLength(descriptor.tag) != 0 && QKStringGetCharAtIndex(descriptor.tag, 0) == '-') {
        item->setFlag(false, 0xffffffff);
        item->setFlag(true, themed ? kQKMenuThemedSeparatorFlagWord : kQKMenuSeparatorFlagWord);
        rect.height = themed ? 1 : 2;
        item->QKObject::setRect(rect);
        item->setItemKind(kQKButtonItemSeparator);
        // Radio items after a separator form a new group: two radio items, a separator and two
        // more get the families 1, 1, 2 and 2.
        level.family++;
        return;
    }
    uint32_t flags = m_item_flags;
    if ((descriptor.flags & kQKMenuItemDisabled) != 0)
        flags |= kQKObjectFlagDisabled;
    // An item's own radio mark wins over the check boxes asked for all items. The style bits are
    // masked out first, as the two styles would otherwise mix.
    if ((descriptor.flags & kQKMenuItemRadio) != 0)
        flags = (flags & ~kQKButtonFlagStyle) | kQKButtonStyleRadio;
    else if (m_all_check_boxes)
        flags = (flags & ~kQKButtonFlagStyle) | kQKButtonStyleCheckBox;
    item->setFlag(false, 0xffffffff);
    item->setFlag(true, flags);
    if ((descriptor.flags & kQKMenuItemRadio) != 0)
        item->setFamily(level.family);
    if (item->isCheckOrRadio())
        level.check_or_radio = true;
    if ((descriptor.flags & kQKMenuItemHilited) != 0)
        item->setHilite(0, 1);
    // closeLevel passes this height to the layout: a text height of 14 gives 18, which the modern
    // theme raises to 20.
    rect.height = uint16_t(m_text_height + 4);
    item->QKObject::setRect(rect);
    const uint8_t mode = m_button->getMenuMode();
    if (mode != kQKMenuModeOption)
        item->setMnemonicValue(uint8_t(descriptor.mnemonic > 255 ? 0 : descriptor.mnemonic));
    // Only pulldown menus have accelerators, and a plain or shifted character is not enough: the
    // key needs Ctrl, Alt or a name of its own.
    if (mode == kQKMenuModePulldown && descriptor.accelerator_key != 0 &&
        ((descriptor.accelerator_modifiers & (kQKMenuModifierControl | kQKMenuModifierAlt)) != 0 ||
         !QKStringIsEmpty(descriptor.accelerator_key_name))) {
        // The stacks list gets the small letter, while the item keeps the key as written: Ctrl and
        // A are registered with 97, but the item holds 65.
        if (QKstacks != nullptr)
            QKstacks->addAccelerator(m_button, m_button->getStack(), LowerKey(descriptor.accelerator_key),
                                     descriptor.accelerator_modifiers);
        item->setAccelerator(descriptor.accelerator_key, descriptor.accelerator_modifiers);
        QKStringRef text = nullptr;
        if (QKMenuFormatAcceleratorText(descriptor.accelerator_key, descriptor.accelerator_key_name,
                                        descriptor.accelerator_modifiers, text)) {
            item->setAcceleratorTextRef(text);
            level.widest_accelerator = std::max(level.widest_accelerator, measure(text));
            QKValueRelease(text);
        }
    }
    QKStringRef label = nullptr;
    if (!LabelWithoutTabs(descriptor.label, label)) {
        m_ok = false;
        return;
    }
    item->setLabelText(label);
    item->setFlag(true, kQKButtonFlagHasLabel);
    level.widest_label = std::max(level.widest_label, measure(label));
    QKValueRelease(label);
}

// Works from the deepest level outwards: a submenu must be closed before its parent, because
// closing it changes the owner's mode, margin and width, which the parent's layout reads. After a
// failure no stack is made, yet the depth still drops, so the loops in item and end finish.
void QKMenuBuilder::closeLevel() {
    Level &level = m_levels[m_depth];
    QKMenuLayoutItem rows[64];
    // Up to 64 rows need no allocation; only a longer level takes memory, which is given back once
    // the results are copied to the items.
    QKMenuLayoutItem *items = level.count <= 64 ? rows : nullptr;
    if (items == nullptr && !QKMemoryAllocate(sizeof(QKMenuLayoutItem) * level.count, items))
        m_ok = false;
    uint16_t width = 0, height = 0;
    if (items != nullptr) {
        QKButton *item = level.items;
        for (uint32_t i = 0; i < level.count; i++, item = static_cast<QKButton *>(item->next())) {
            QKMenuLayoutItem &row = items[i];
            row = QKMenuLayoutItem{};
            row.separator = item->getItemKind() == kQKButtonItemSeparator;
            row.check_or_radio = item->isCheckOrRadio();
            row.cascade = item->getMenuMode() == kQKMenuModeCascade;
            row.height = item->getRect().height;
            row.left_margin = item->leftMargin;
            row.right_margin = item->rightMargin;
            row.top_margin = item->topMargin;
            row.bottom_margin = item->bottomMargin;
        }
        QKMenuLayoutParams params = {};
        params.layout = m_layout;
        params.macintosh = QKlookandfeel == kLookMacintosh;
        params.option_menu = m_button->getMenuMode() == kQKMenuModeOption;
        params.button_left_margin = m_button->leftMargin;
        params.button_right_margin = m_button->rightMargin;
        params.button_width = m_button->getRect().width;
        params.button_height = m_button->getRect().height;
        params.widest_label = level.widest_label;
        params.widest_accelerator = level.widest_accelerator;
        QKMenuLayoutLevel(params, items, level.count, width, height);
        item = level.items;
        for (uint32_t i = 0; i < level.count; i++, item = static_cast<QKButton *>(item->next())) {
            item->QKObject::setRect(items[i].rect);
            item->leftMargin = items[i].left_margin;
            item->rightMargin = items[i].right_margin;
            item->topMargin = items[i].top_margin;
            item->bottomMargin = items[i].bottom_margin;
        }
        if (items != rows)
            QKMemoryDeallocate(items);
    }
    QKStack *stack = nullptr;
    if (m_ok && level.items != nullptr && QKModeCreateStack(stack)) {
        stack->isButtonMenu = true;
        stack->setParent(level.owner);
        QKButton *ring = level.items;
        // The ring now goes to the stack, so the builder must forget it, or its destructor would
        // delete items that the menu uses.
        level.items = nullptr;
        if (stack->buildMenuStack(ring, width, height) == nullptr) {
            delete stack;
            stack = nullptr;
            m_ok = false;
        } else if (QKdispatcher != nullptr) {
            QKdispatcher->appendMenuStack(stack);
        }
    }
    if (stack != nullptr && m_depth == 0) {
        m_button->setMenuStack(stack);
    } else if (stack != nullptr) {
        QKButton *owner = level.owner;
        // Read before the style is replaced below, which would lose the answer.
        bool marked = owner->isCheckOrRadio();
        owner->setMenuStack(stack);
        // The cascade mode is what makes the parent's layout treat this row as a submenu owner,
        // and what lets CopyTagsBit go down into it.
        owner->setMenuModeValue(kQKMenuModeCascade);
        owner->setFlag(false, kQKButtonFlagStyle);
        owner->setFlag(true, kQKButtonStyleMenu);
        // Makes up for the mark space the item loses with its style. The change lasts only without
        // a theme; the themed layouts set the left margin to 17 or 32 when the parent closes.
        if (marked)
            owner->leftMargin = int16_t(owner->leftMargin + m_button->leftMargin + 13);
    }
    if (m_depth != 0) {
        // The owner's row in the parent needs room for its name and the submenu arrow.
        Level &parent = m_levels[m_depth - 1];
        // The parent is still open, so its width can grow: a name 80 wide asks for 96.
        parent.widest_label = std::max(parent.widest_label, measure(level.owner->getLabelText()) + 16);
        m_depth--;
    }
}

void QKMenuBuilder::end(bool has_tags) {
    m_button->setMenuUsesTags(has_tags);
    while (m_depth != 0)
        closeLevel();
    // With no items at all, no stack is made and the button's menu stack is left as it was.
    if (m_levels[0].items != nullptr)
        closeLevel();
    // Must follow the closing of all levels, since the submenus can be reached from the button
    // only once their stacks are set.
    CopyTagsBit(m_button->getMenuStack(), has_tags, 0);
    QKFont::release(m_font);
    // Cleared so that the destructor does not release the same font again.
    m_font = nullptr;
}
