// Menu stacks: building one around a ring of items, the anchor, the item a release or a key
// picks, and the accelerator search through cascading submenus (three levels, disabled
// items, submenus that lead back to a menu being searched). Buttons are test controls whose
// label, accelerator and submenu come through the button table.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "objects/object_events.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/menu_button_hooks.h"
#include "stacks/stack.h"

#include <map>
#include <string>
#include <vector>

namespace {

// One button's answers to the menu hooks. A default entry means no label, key, modifiers or
// submenu, which is also what the hooks answer for a button missing from the table, so a test
// fills in only the buttons it cares about.
struct ButtonSide {
    std::string label; // empty: none
    // Makes a pick answer with the item's name even when it has a label: the PDF item labelled
    // "Portable" answers "PDF".
    bool by_name = false;
    uint16_t key = 0;
    uint8_t modifiers = 0;
    QKStack *submenu = nullptr;
};

std::map<QKObject *, ButtonSide> g_buttons;
// Label strings made so far, one reference for each button, held until TearDown releases them.
std::map<QKObject *, QKStringRef> g_labels;

// The hooks are given by position, so their order must follow the struct. Each looks the button up
// before it uses operator[], because operator[] on a map would insert an empty entry for an
// unknown button.
const QKMenuButtonHooks kTestButtons = {
    [](QKObject *b) -> QKStringRef {
        auto found = g_buttons.find(b);
        if (found == g_buttons.end() || found->second.label.empty())
            return nullptr;
        // Made at the first request and handed out again afterwards, so a label changed in
        // g_buttons after that is not seen.
        QKStringRef &held = g_labels[b];
        if (held == nullptr)
            held = Str(found->second.label.c_str());
        return held;
    },
    [](QKObject *b) { return g_buttons.count(b) != 0 && g_buttons[b].by_name; },
    [](QKObject *b) -> uint16_t { return g_buttons.count(b) != 0 ? g_buttons[b].key : 0; },
    [](QKObject *b) -> uint8_t { return g_buttons.count(b) != 0 ? g_buttons[b].modifiers : 0; },
    [](QKObject *b) -> uint8_t {
        return g_buttons.count(b) != 0 && g_buttons[b].submenu != nullptr ? kQKButtonMenuModeCascade : 0;
    },
    [](QKObject *b) -> QKStack * { return g_buttons.count(b) != 0 ? g_buttons[b].submenu : nullptr; },
    [](QKObject *, bool, uint32_t) {},
};

class StackMenus : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKMenuButtonSetHooks(&kTestButtons);
        MakeChain();
    }
    // The menus are deleted while the hooks and both tables are still in place. The tables are
    // keyed by address, so they must be emptied here: a control of a later test could get the same
    // address and inherit old answers.
    void TearDown() override {
        for (QKStack *m : menus)
            delete m;
        for (auto &held : g_labels)
            QKValueRelease(held.second);
        g_labels.clear();
        g_buttons.clear();
        QKMenuButtonSetHooks(nullptr);
        ObjectWorld::TearDown();
    }
    // A ring of buttons, 20 high one below the other.
    QKControl *ring(std::vector<std::string> names, uint32_t type = kQKObjectTypeButton) {
        QKControl *head = nullptr;
        int16_t y = 0;
        for (const std::string &n : names) {
            TestControl *c = new TestControl(type, type == kQKObjectTypeButton ? "button" : "field", n.c_str());
            // The qualified call runs the base version directly, so the rectangle is set without
            // any override in a derived class.
            c->QKObject::setRect(QKRectangle{0, y, 100, 20});
            y += 20;
            c->appendTo(head);
            // Keyed by name alone: menus of one test need different item names, or the later item
            // replaces the earlier one here.
            items[n] = c;
        }
        return head;
    }
    QKStack *menu(const char *name, std::vector<std::string> names) {
        QKStack *m = new QKStack;
        m->assignNameFromCString(name);
        // The height matches the 20 that ring gives each item, so three items make a menu 60 high.
        m->buildMenuStack(ring(names), 100, uint16_t(20 * names.size()));
        menus.push_back(m);
        return m;
    }
    // Runs one search with the given modifiers in the global state and puts the state back to 0.
    // The call is expected to return true even without a match; a miss shows as an empty string.
    std::string accelerator(QKStack *m, uint32_t key, uint16_t modifiers, bool &r_disabled) {
        QKmodifierstate = modifiers;
        QKStringRef text = nullptr;
        EXPECT_TRUE(m->findMenuItemByAccelerator(key, text, r_disabled));
        QKmodifierstate = 0;
        std::string out = Text(text);
        QKValueReleaseAny(text);
        return out;
    }

    // Owned by the fixture and deleted in TearDown.
    std::vector<QKStack *> menus;
    std::map<std::string, QKControl *> items;
};

TEST_F(StackMenus, BuildingPutsTheItemsOnOneCardWithNewIds) {
    QKStack *m = menu("M", {"One", "Two", "Three"});
    EXPECT_EQ(m->menuFlags & 1, 1);
    EXPECT_FALSE(m->getFlag(kQKStackFlagResizable));
    EXPECT_EQ(m->getRect().width, 100);
    EXPECT_EQ(m->getRect().height, 60);
    EXPECT_EQ(m->minWidth, 100);
    EXPECT_EQ(m->maxWidth, 100);
    EXPECT_EQ(m->minHeight, 60);
    EXPECT_EQ(m->maxHeight, 60);
    QKCard *card = m->getCurrentCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(m->getCards(), card);
    EXPECT_EQ(card->next(), card) << "the only card";
    EXPECT_TRUE(card->getFlag(kQKCardFlagShowBorder));
    EXPECT_EQ(card->getRect().width, 100);
    EXPECT_EQ(card->getRect().height, 60);
    uint32_t card_id = card->getId();
    std::vector<uint32_t> ids;
    for (const char *n : {"One", "Two", "Three"}) {
        EXPECT_NE(card->findEntry(items[n]), nullptr) << n;
        ids.push_back(items[n]->getId());
    }
    // The items are numbered directly after the card: with card id N, One gets N + 1, Two N + 2
    // and Three N + 3.
    EXPECT_EQ(ids, (std::vector<uint32_t>{card_id + 1, card_id + 2, card_id + 3})) << "in ring order";
    EXPECT_EQ(m->getControls(), items["One"]);
    EXPECT_FALSE(card->getStateBits(kQKObjectStateNoMessages));
    EXPECT_FALSE(m->getStateBits(kQKObjectStateNoMessages));
}

TEST_F(StackMenus, AFieldMenuOutsideMotifAndAnyMenuUnderMacintoshHaveAFlatBorderOfOne) {
    // An untouched card supplies the expected values for the rows that are not flat, so the test
    // does not depend on what the defaults are.
    QKCard plain;
    struct Row {
        uint16_t look;
        uint32_t type;
        bool flat;
    } rows[] = {
        {5, kQKObjectTypeField, true},
        {2, kQKObjectTypeField, false},
        {4, kQKObjectTypeButton, true},
        {5, kQKObjectTypeButton, false},
        {2, kQKObjectTypeButton, false},
    };
    for (const Row &r : rows) {
        QKlookandfeel = r.look;
        QKStack *m = new QKStack;
        // Handed to the fixture before the assertion below, which leaves the test on failure; the
        // stack is deleted either way.
        menus.push_back(m);
        QKCard *card = m->buildMenuStack(ring({"A"}, r.type), 50, 20);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->getBorderWidth(), r.flat ? 1 : plain.getBorderWidth()) << "look " << r.look << " type " << r.type;
        EXPECT_EQ(card->getFlag(kQKCardFlagThreeD), r.flat ? false : plain.getFlag(kQKCardFlagThreeD))
            << "look " << r.look << " type " << r.type;
    }
    // The last row leaves the global look at 2, which would otherwise carry over into later tests.
    QKlookandfeel = 5;
}

TEST_F(StackMenus, TheAnchorIsTheButtonsMiddleOrTheDefault) {
    QKStack *m = menu("M", {"One", "Two"});
    // An odd height shows the rounding: 20 + 15 / 2 is 27 in whole numbers.
    items["Two"]->QKObject::setRect(QKRectangle{0, 20, 100, 15});
    m->setMenuAnchor(items["Two"]->getId(), 99);
    EXPECT_EQ(m->menuAnchor, 27);
    // No item has this id, so the default given as the second argument is taken.
    m->setMenuAnchor(4242, 99);
    EXPECT_EQ(m->menuAnchor, 99);
}

TEST_F(StackMenus, AnAcceleratorTwoSubmenusDownAnswersThePathOfItems) {
    QKStack *top = menu("Top", {"File", "Edit"});
    QKStack *middle = menu("Middle", {"Recent", "Export"});
    QKStack *bottom = menu("Bottom", {"PDF", "Text"});
    g_buttons[items["Edit"]] = {"Edit", false, 0, 0, middle};
    g_buttons[items["Export"]] = {"Export as", false, 0, 0, bottom};
    g_buttons[items["Text"]] = {"Plain text", false, 't', kQKModifierControl, nullptr};
    g_buttons[items["PDF"]] = {"Portable", true, 'p', kQKModifierControl, nullptr};
    // Starts as true so that the check for false below proves that the search writes it.
    bool disabled = true;
    EXPECT_EQ(accelerator(top, 't', kQKModifierControl, disabled), "Edit|Export as|Plain text");
    EXPECT_FALSE(disabled);
    EXPECT_EQ(accelerator(top, 'p', kQKModifierControl, disabled), "Edit|Export as|PDF") << "answers by name";
    EXPECT_EQ(accelerator(middle, 't', kQKModifierControl, disabled), "Export as|Plain text");
    EXPECT_EQ(accelerator(top, 't', kQKModifierControl | kQKModifierShift, disabled), "")
        << "the modifiers must match exactly";
    EXPECT_EQ(accelerator(top, 'q', kQKModifierControl, disabled), "");
    EXPECT_EQ(accelerator(top, 0, 0, disabled), "") << "items without an accelerator hold no key";

    // Being disabled does not hide an item from the search: the path is the same as before and
    // only the flag differs.
    items["Text"]->setFlag(true, kQKObjectFlagDisabled);
    EXPECT_EQ(accelerator(top, 't', kQKModifierControl, disabled), "Edit|Export as|Plain text");
    EXPECT_TRUE(disabled) << "a disabled item is found, with its flag";
}

TEST_F(StackMenus, SubmenusThatLeadBackAreSearchedOnce) {
    QKStack *a = menu("A", {"ToB", "Self"});
    QKStack *b = menu("B", {"ToA", "Leaf"});
    // With an empty label the hook answers null, and the path then shows the item's name.
    g_buttons[items["ToB"]] = {"", false, 0, 0, b};
    g_buttons[items["Self"]] = {"", false, 0, 0, a};
    g_buttons[items["ToA"]] = {"", false, 0, 0, a};
    g_buttons[items["Leaf"]] = {"", false, 'l', 0, nullptr};
    bool disabled = false;
    EXPECT_EQ(accelerator(a, 'x', 0, disabled), "") << "no match, and no endless search";
    EXPECT_EQ(accelerator(a, 'l', 0, disabled), "ToB|Leaf");
    // Leaf is answered directly, not by the round trip ToA, ToB, Leaf.
    EXPECT_EQ(accelerator(b, 'l', 0, disabled), "Leaf");
}

TEST_F(StackMenus, AReleasePicksTheFocusedOrPointedItemAndPassesTheReleaseOn) {
    QKStack *m = menu("M", {"One", "Two", "Sub"});
    g_buttons[items["Two"]] = {"Second", false, 0, 0, nullptr};
    // The submenu is the menu itself; for this test it only has to be non-null, which makes the
    // button a cascade.
    g_buttons[items["Sub"]] = {"More", false, 0, 0, m};
    QKCard *card = m->getCurrentCard();
    // The focused item wins over the pointed one (One over Two), the number is the item's place
    // counted from 1, and a cascade item gives neither text nor number.
    struct Row {
        const char *focused;
        const char *pointed;
        const char *text; // null: none
        uint32_t number;
    } rows[] = {
        {nullptr, "Two", "Second", 2}, {"One", "Two", "One", 1}, {nullptr, "Sub", nullptr, 0},
        {nullptr, nullptr, nullptr, 0},
    };
    for (const Row &r : rows) {
        card->setKeyFocusEntry(r.focused != nullptr ? card->findEntry(items[r.focused]) : nullptr);
        card->setMouseEntry(r.pointed != nullptr ? card->findEntry(items[r.pointed]) : nullptr);
        QKStringRef text = nullptr;
        // Starts at a value no row expects, so a 0 afterwards was written by the call.
        uint32_t number = 99;
        m->getMenuItemText(1, text, number);
        // Null needs its own branch, since a std::string must not be compared with a null char
        // pointer.
        if (r.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            EXPECT_EQ(Text(text), r.text);
        }
        EXPECT_EQ(number, r.number) << (r.pointed != nullptr ? r.pointed : "none");
        QKValueReleaseAny(text);
    }
    card->setKeyFocusEntry(nullptr);
    card->setMouseEntry(nullptr);
}

TEST_F(StackMenus, AKeyInAMenuReportsThePointedItemAndOtherStacksPassItOn) {
    QKStack *m = menu("M", {"One", "Two"});
    g_buttons[items["Two"]] = {"Second", true, 0, 0, nullptr};
    QKCard *card = m->getCurrentCard();
    // Pointer and focus are on different items on purpose: a key takes the pointed one, while a
    // release takes the focused one.
    card->setMouseEntry(card->findEntry(items["Two"]));
    card->setKeyFocusEntry(card->findEntry(items["One"]));
    QKStringRef key = Str("x");
    QKStringRef picked = nullptr;
    uint32_t number = 0;
    m->menuKeyDown(key, 'x', picked, number);
    EXPECT_EQ(Text(picked), "Two") << "answers by name";
    EXPECT_EQ(number, 2u);
    QKValueReleaseAny(picked);

    // Another stack's card takes the key unchanged and nothing is picked.
    SetScript(card, "keys");
    ScriptDouble::define("keys", {On("keyDown")});
    // The local card is the menu's and hides the fixture's card of the same name, which belongs to
    // the ordinary stack.
    SetScript(this->card, "chain keys");
    ScriptDouble::define("chain keys", {On("keyDown")});
    ScriptDouble::calls.clear();
    // number still holds 2 from the first call, so the 0 expected below shows that it is reset
    // when nothing is picked.
    stack->menuKeyDown(key, 'x', picked, number);
    EXPECT_EQ(picked, nullptr);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.keyDown"}));
    EXPECT_EQ(ScriptDouble::last_parameters, (std::vector<std::string>{"x"}));
    QKValueRelease(key);
    card->setMouseEntry(nullptr);
}

} // namespace
