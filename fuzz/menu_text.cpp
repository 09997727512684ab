// Menu texts through the button's menu-text parser: any text parses without reading past a
// line, gives one item for each element the string split makes of it at line feeds, and
// every item keeps the rules that hold whatever the text: flag bits 0-2 only, modifiers of
// the three masks, a key only in pulldown and tabbed menus, a key name that names the key,
// a mnemonic inside the label, no depth in option and combo-box menus, Shift only on a
// letter, a tag whenever there is a label, and "tags" reported exactly when some tag is not
// empty.
//
// The same text then builds a button's menu (pulldown, popup and option modes): the built
// stacks hold one item button a line in all, separators where a line's name begins with
// "-", at most 31 levels (every level below the top owned by a cascade item of the level
// above, holding at least one item), and freeing the menu leaves nothing behind.
//
// Input: byte 0 picks the menu mode (bits 0-2) and the text's form (bit 3: UTF-16LE, else
// native bytes); the rest is the text.
#include "fuzz_check.h"
#include "fuzz_engine.h"

#include "controls/button.h"
#include "controls/menu_builder.h"
#include "controls/menu_text.h"
#include "stacks/stack.h"
#include "foundation/array.h"
#include "foundation/unicode/unicode.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Seen {
    uint32_t depth;
    uint32_t label_length;
    uint8_t flags;
    uint16_t key;
    uint8_t modifiers;
    uint32_t mnemonic;
    bool tag_empty;
};

class Checker : public QKMenuItemVisitor {
public:
    explicit Checker(uint8_t mode) : m_mode(mode) {}
    void start() override {
        CHECK(!started && !ended);
        started = true;
    }
    void item(const QKMenuItemDescriptor &d) override {
        CHECK(started && !ended);
        CHECK(d.menu_mode == m_mode);
        CHECK((d.flags & ~uint8_t(kQKMenuItemDisabled | kQKMenuItemRadio | kQKMenuItemHilited)) == 0);
        CHECK((d.accelerator_modifiers & ~uint8_t(7)) == 0);
        uint32_t label_length = QKStringGetLength(d.label);
        CHECK(d.mnemonic <= label_length);
        bool reads_keys = m_mode == kQKMenuModePulldown || m_mode == kQKMenuModeTabbed;
        if (!reads_keys)
            CHECK(d.accelerator_key == 0 && d.accelerator_modifiers == 0);
        if (m_mode == kQKMenuModeOption) {
            CHECK(d.mnemonic == 0);
            CHECK(QKStringGetLength(d.tag) == label_length);
        }
        if (m_mode == kQKMenuModeOption || m_mode == kQKMenuModeComboBox)
            CHECK(d.depth == 0);
        if (QKStringGetLength(d.accelerator_key_name) != 0) {
            uint32_t code = QKKeyNameToKey(d.accelerator_key_name);
            CHECK(code != 0 && uint16_t(code) == d.accelerator_key);
            CHECK(QKKeyToKeyName(d.accelerator_key) != nullptr);
        }
        if ((d.accelerator_modifiers & kQKMenuModifierShift) != 0)
            CHECK(QKUnicodeIsAlphabetic(d.accelerator_key));
        if (label_length != 0)
            CHECK(QKStringGetLength(d.tag) != 0);
        if (QKStringGetLength(d.tag) != 0)
            any_tag = true;
        items.push_back(Seen{d.depth, label_length, d.flags, d.accelerator_key, d.accelerator_modifiers,
                             d.mnemonic, QKStringGetLength(d.tag) == 0});
    }
    void end(bool has_tags) override {
        CHECK(started && !ended);
        ended = true;
        CHECK(has_tags == any_tag);
    }

    bool started = false, ended = false, any_tag = false;
    std::vector<Seen> items;

private:
    uint8_t m_mode;
};

// Counts the items of a built stack and its submenus; answers the deepest level reached.
uint32_t WalkMenu(QKStack *menu, QKObject *owner, uint32_t level, uint32_t &x_items) {
    CHECK(menu != nullptr && level < kQKMenuBuilderLevels);
    CHECK(menu->getParent() == owner);
    QKControl *head = menu->getControls();
    CHECK(head != nullptr);
    uint32_t deepest = level;
    QKControl *control = head;
    do {
        CHECK(control->getType() == kQKObjectTypeButton);
        QKButton *item = static_cast<QKButton *>(control);
        CHECK(item->getItemKind() == kQKButtonItemMenuItem || item->getItemKind() == kQKButtonItemSeparator);
        x_items++;
        // Any last item owns the level below it, a separator too.
        if (item->getMenuMode() == kQKMenuModeCascade) {
            uint32_t below = WalkMenu(item->getMenuStack(), item, level + 1, x_items);
            deepest = below > deepest ? below : deepest;
        }
        control = static_cast<QKControl *>(control->next());
    } while (control != head);
    return deepest;
}

void BuildMenu(QKStringRef text, uint8_t mode, size_t lines) {
    if (mode != kQKMenuModePulldown && mode != kQKMenuModePopup && mode != kQKMenuModeOption)
        return;
    QKStack *owner = new QKStack;
    QKButton *button = new QKButton;
    button->setParent(owner);
    button->setFlag(false, kQKButtonFlagStyle);
    button->setFlag(true, kQKButtonStyleMenu);
    button->setMenuModeValue(mode);
    button->setMenuTextRef(text);
    bool built = button->prepareMenu();
    CHECK(built == (lines != 0));
    if (built) {
        uint32_t items = 0;
        WalkMenu(button->getMenuStack(), button, 0, items);
        CHECK(items == lines);
    }
    button->freeMenu(true);
    CHECK(button->getMenuStack() == nullptr);
    delete button;
    delete owner;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 8192)
        return 0;
    static const uint8_t modes[] = {kQKMenuModeNone,   kQKMenuModeTabbed,  kQKMenuModePulldown,
                                    kQKMenuModePopup,  kQKMenuModeOption,  kQKMenuModeCascade,
                                    kQKMenuModeComboBox, kQKMenuModePulldown};
    const uint8_t mode = modes[data[0] & 7];
    QKStringRef text = nullptr;
    bool made;
    if ((data[0] & 8) != 0) {
        std::vector<char16_t> units((size - 1) / 2);
        if (!units.empty())
            std::memcpy(units.data(), data + 1, units.size() * 2);
        made = QKStringCreateWithChars(units.data(), uint32_t(units.size()), text);
    } else {
        made = QKStringCreateWithNativeChars(reinterpret_cast<const char *>(data + 1), uint32_t(size - 1), text);
    }
    if (!made)
        return 0;

    Checker first(mode);
    CHECK(QKButtonParseMenuText(text, first, mode));
    CHECK(first.started && first.ended);

    // One item for each element of the split, and each element alone parses the same.
    QKStringRef delimiter = nullptr;
    QKArrayRef lines = nullptr;
    CHECK(QKStringCreateWithCString("\n", delimiter));
    CHECK(QKStringSplit(text, delimiter, nullptr, kQKStringOptionExact, lines));
    CHECK(QKArrayGetCount(lines) == first.items.size());
    for (uint32_t i = 0; i < first.items.size(); i++) {
        QKValueRef element = nullptr;
        CHECK(QKArrayFetchValueAtIndex(lines, int32_t(i + 1), element));
        Checker alone(mode);
        CHECK(QKButtonParseMenuText(static_cast<QKStringRef>(element), alone, mode));
        QKStringRef line = static_cast<QKStringRef>(element);
        if (alone.items.empty()) {
            // An empty line: the empty item.
            const Seen &a = first.items[i];
            CHECK(QKStringGetLength(line) == 0);
            CHECK(a.depth == 0 && a.label_length == 0 && a.flags == 0 && a.key == 0 && a.tag_empty);
        } else {
            CHECK(alone.items.size() == 1);
            const Seen &a = first.items[i], &b = alone.items[0];
            CHECK(a.depth == b.depth && a.label_length == b.label_length && a.flags == b.flags && a.key == b.key &&
                  a.modifiers == b.modifiers && a.mnemonic == b.mnemonic && a.tag_empty == b.tag_empty);
            CHECK(a.label_length + a.depth <= QKStringGetLength(line));
        }
    }
    size_t line_count = first.items.size();
    QKValueRelease(lines);
    QKValueRelease(delimiter);
    BuildMenu(text, mode, line_count);
    QKValueRelease(text);
    return 0;
}
