// Button menus over a stack built in the test: the menu stacks the builder makes (items,
// separators, families, check marks, accelerators, cascades and the depth limit), the menu
// history by script and its "menuPick", the selection and its chunks, tabs and their
// clicks, and an open menu's release rules, keys and menu-bar moves. Messages are logged by
// handlers of the script double; no text is measured (no platform fonts), so tab widths are
// their padding alone.
#include "objects/object_test_support.h"

#include "controls/button.h"
#include "controls/menu_builder.h"
#include "objects/theme.h"
#include "runtime/engine_state.h"
#include "objects/object_colors.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "runtime/event_queue.h"
#include "stacks/card.h"
#include "text/field/field.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kKeyReturn = 0xff0d, kKeyEscape = 0xff1b, kKeyRight = 0xff53;

std::string Out(QKStringRef text) {
    std::string out = Text(text);
    QKValueReleaseAny(text);
    return out;
}

class ButtonMenus : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        own_stacks = QKstacks == nullptr;
        if (own_stacks)
            QKstacks = new QKStackList;
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        QKmousestack = stack;
        QKbuttonmenudepth = 0;
        QKbuttontracked = nullptr;
    }
    void TearDown() override {
        for (QKButton *b : made)
            if (b->getStateBits(kQKButtonStateMenuOpen))
                b->closeMenu(false, true);
        QKmousestack = nullptr;
        QKlookandfeel = saved_look;
        QKeventtime = 0;
        QKbuttonstate = 0;
        if (own_stacks) {
            delete QKstacks;
            QKstacks = nullptr;
        }
        ObjectWorld::TearDown();
    }
    // A menu-style button of the card with the mode and text, opened.
    QKButton *add(uint8_t mode, const char *text, const char *name = "M", QKRectangle rect = {10, 10, 80, 20}) {
        QKButton *b = new QKButton;
        b->assignNameFromCString(name);
        b->setId(stack->newId());
        b->setParent(stack);
        b->setFlag(false, kQKButtonFlagStyle);
        b->setFlag(true, kQKButtonStyleMenu);
        b->setMenuModeValue(mode);
        QKStringRef menu = Str(text);
        b->setMenuTextRef(menu);
        QKValueRelease(menu);
        b->QKObject::setRect(rect);
        stack->appendControl(b);
        card->addControl(b); // opens it on the open card
        if (b->getOpenCount() == 0)
            b->open();
        made.push_back(b);
        return b;
    }
    // Logs "name p1,p2" for each message a button hears; answers normally.
    void listen(QKButton *b, const std::string &script) {
        std::vector<DoubleHandler> handlers;
        for (const char *name : {"menuPick", "mouseDown", "mouseUp", "mouseRelease"}) {
            DoubleHandler h = On(name);
            std::string n = name, owner = script;
            h.body = [this, n, owner](QKExecutionContext &, QKParameter *) {
                std::string line = owner + " " + n;
                for (size_t i = 0; i < ScriptDouble::last_parameters.size(); i++)
                    line += (i == 0 ? " " : ",") + ScriptDouble::last_parameters[i];
                log.push_back(line);
                return uint32_t(kQKExecutionStatusNormal);
            };
            handlers.push_back(h);
        }
        ScriptDouble::define(script, handlers);
        SetScript(b, script);
    }
    // The item buttons of a menu stack's card, in order.
    static std::vector<QKButton *> items(QKStack *menu) {
        std::vector<QKButton *> out;
        QKControl *head = menu != nullptr ? menu->getControls() : nullptr;
        if (head == nullptr)
            return out;
        QKControl *c = head;
        do {
            out.push_back(static_cast<QKButton *>(c));
            c = static_cast<QKControl *>(c->next());
        } while (c != head);
        return out;
    }
    static std::string names(QKStack *menu) {
        std::string out;
        for (QKButton *item : items(menu))
            out += (out.empty() ? "" : ",") + Text(item->getName());
        return out;
    }

    std::vector<QKButton *> made;
    std::vector<std::string> log;
    uint16_t saved_look = 0;
    bool own_stacks = false;
};

} // namespace

TEST_F(ButtonMenus, SeparatorLineMakesASeparatorAndANewRadioFamily) {
    QKButton *b = add(kQKMenuModePulldown, "a\n-\nb");
    ASSERT_TRUE(b->prepareMenu());
    std::vector<QKButton *> rows = items(b->getMenuStack());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->getItemKind(), kQKButtonItemMenuItem);
    EXPECT_EQ(rows[1]->getItemKind(), kQKButtonItemSeparator);
    EXPECT_EQ(rows[2]->getItemKind(), kQKButtonItemMenuItem);
    EXPECT_EQ(rows[1]->getFlags(), kQKMenuSeparatorFlagWord);
    EXPECT_EQ(rows[0]->getFlags(), kQKMenuItemFlagWord | kQKButtonFlagHasLabel);
    EXPECT_EQ(rows[2]->getLabelText() != nullptr ? Text(rows[2]->getLabelText()) : "", "b");
    EXPECT_EQ(b->getMenuStack()->getParent(), b);

    QKButton *radios = add(kQKMenuModePulldown, "!ra\n!rb\n-\n!rc", "R");
    ASSERT_TRUE(radios->prepareMenu());
    rows = items(radios->getMenuStack());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->getStyle(), kQKButtonStyleRadio);
    EXPECT_EQ(rows[0]->getFamily(), 1);
    EXPECT_EQ(rows[1]->getFamily(), 1);
    EXPECT_EQ(rows[3]->getFamily(), 2);
}

TEST_F(ButtonMenus, CheckMarkLineMakesEveryItemACheckBox) {
    QKButton *b = add(kQKMenuModePulldown, "plain\n!cticked\n(gone");
    ASSERT_TRUE(b->prepareMenu());
    std::vector<QKButton *> rows = items(b->getMenuStack());
    ASSERT_EQ(rows.size(), 3u);
    for (QKButton *row : rows)
        EXPECT_EQ(row->getStyle(), kQKButtonStyleCheckBox);
    EXPECT_FALSE(rows[0]->getHilite(0));
    EXPECT_TRUE(rows[1]->getHilite(0));
    EXPECT_TRUE(rows[2]->getFlag(kQKObjectFlagDisabled));
    EXPECT_FALSE(rows[0]->getFlag(kQKObjectFlagDisabled));
}

TEST_F(ButtonMenus, PulldownItemsGetAcceleratorsPopupItemsNone) {
    uint16_t before = QKstacks->getAcceleratorCount();
    QKButton *pulldown = add(kQKMenuModePulldown, "Save/S\nOpen");
    ASSERT_TRUE(pulldown->prepareMenu());
    std::vector<QKButton *> rows = items(pulldown->getMenuStack());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Text(rows[0]->getAcceleratorText()), "Ctrl+S");
    EXPECT_EQ(rows[0]->getAcceleratorKey(), 'S');
    EXPECT_EQ(rows[0]->getAcceleratorModifiers(), kQKMenuModifierControl);
    EXPECT_EQ(Text(rows[1]->getAcceleratorText()), "");
    EXPECT_EQ(QKstacks->getAcceleratorCount(), before + 1);

    uint16_t with_pulldown = QKstacks->getAcceleratorCount();
    QKButton *popup = add(kQKMenuModePopup, "Save/S", "P");
    ASSERT_TRUE(popup->prepareMenu());
    rows = items(popup->getMenuStack());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Text(rows[0]->getAcceleratorText()), "");
    EXPECT_EQ(rows[0]->getAcceleratorKey(), 0);
    EXPECT_EQ(QKstacks->getAcceleratorCount(), with_pulldown);

    // Freeing the built menu takes its accelerators away.
    pulldown->freeMenu(true);
    EXPECT_EQ(pulldown->getMenuStack(), nullptr);
    EXPECT_EQ(QKstacks->getAcceleratorCount(), with_pulldown - 1);
}

TEST_F(ButtonMenus, TabbedLinesOpenCascadesOwnedByTheirItems) {
    QKButton *b = add(kQKMenuModePulldown, "File\n\tOpen\n\t\t\tRecent\n\tSave\nEdit/E|edit");
    ASSERT_TRUE(b->prepareMenu());
    QKStack *top = b->getMenuStack();
    EXPECT_EQ(names(top), "File,edit");
    QKButton *file = items(top)[0];
    EXPECT_EQ(file->getMenuMode(), kQKMenuModeCascade);
    EXPECT_EQ(file->getStyle(), kQKButtonStyleMenu);
    QKStack *sub = file->getMenuStack();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getParent(), file);
    EXPECT_EQ(names(sub), "Open,Save");
    // Three tabs under a one-tab item open one level only.
    QKButton *open = items(sub)[0];
    ASSERT_NE(open->getMenuStack(), nullptr);
    EXPECT_EQ(names(open->getMenuStack()), "Recent");
    EXPECT_TRUE(b->getMenuUsesTags());
    EXPECT_TRUE(items(open->getMenuStack())[0]->getMenuUsesTags());
}

TEST_F(ButtonMenus, LevelsStopAtDepthThirty) {
    std::string text;
    for (int i = 0; i < 35; i++)
        text += std::string(size_t(i), '\t') + "i" + std::to_string(i) + "\n";
    QKButton *b = add(kQKMenuModePulldown, text.c_str());
    ASSERT_TRUE(b->prepareMenu());
    QKStack *menu = b->getMenuStack();
    uint32_t levels = 1;
    while (items(menu).size() == 1 && items(menu)[0]->getMenuMode() == kQKMenuModeCascade) {
        menu = items(menu)[0]->getMenuStack();
        levels++;
        ASSERT_LE(levels, 40u);
    }
    // Levels 0..30; the last holds items 30 to 34.
    EXPECT_EQ(levels, 31u);
    EXPECT_EQ(names(menu), "i30,i31,i32,i33,i34");
}

TEST_F(ButtonMenus, MenuHistoryOfAPulldownStopsAtTheLastItemAndSendsItsPath) {
    QKButton *b = add(kQKMenuModePulldown, "a\nb\nc");
    listen(b, "pulldown");
    b->setMenuHistory(5);
    EXPECT_EQ(b->getMenuHistory(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"pulldown menuPick c"}));

    log.clear();
    QKButton *nested = add(kQKMenuModePopup, "File\n\tOpen\n\tSave", "N");
    listen(nested, "nested");
    nested->setMenuHistory(3);
    EXPECT_EQ(nested->getMenuHistory(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"nested menuPick File|Save"}));
}

TEST_F(ButtonMenus, MenuHistoryOfAnOptionMenuFollowsItsLines) {
    QKButton *b = add(kQKMenuModeOption, "one\ntwo\nthree");
    listen(b, "option");
    b->setMenuHistory(2);
    EXPECT_EQ(b->getMenuHistory(), 2);
    EXPECT_EQ(Text(b->getLabel()), "two");
    b->setMenuHistory(2); // unchanged: no message
    b->setMenuHistory(0); // at least 1
    EXPECT_EQ(b->getMenuHistory(), 1);
    b->setMenuHistory(9); // at most the lines
    EXPECT_EQ(b->getMenuHistory(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"option menuPick two,one", "option menuPick one,two",
                                             "option menuPick three,one"}));
    EXPECT_EQ(b->getTabCount(), 0u); // the lines are let go again

    // An empty menu text does nothing.
    QKButton *empty = add(kQKMenuModeOption, "", "E");
    listen(empty, "empty");
    log.clear();
    empty->setMenuHistory(3);
    EXPECT_EQ(empty->getMenuHistory(), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonMenus, RefreshTakesTheChosenLineAsLabel) {
    QKButton *b = add(kQKMenuModeOption, "one\ntwo");
    b->setMenuHistoryValue(2);
    EXPECT_TRUE(b->refreshMenu());
    EXPECT_EQ(Text(b->getLabel()), "two");
    EXPECT_FALSE(b->refreshMenu());
    // A history past the lines goes back to 1 with an empty label.
    b->setMenuHistoryValue(7);
    EXPECT_TRUE(b->refreshMenu());
    EXPECT_EQ(b->getMenuHistory(), 1);
    EXPECT_TRUE(b->getFlag(kQKButtonFlagHasLabel));
    EXPECT_EQ(Text(b->getLabelText()), "");
    // Empty menu text empties the label and clears has-label.
    QKStringRef none = Str("");
    b->setMenuTextRef(none);
    QKValueRelease(none);
    b->refreshMenu();
    EXPECT_FALSE(b->getFlag(kQKButtonFlagHasLabel));
}

TEST_F(ButtonMenus, SelectionIsTheMenuHistoryLine) {
    QKButton *b = add(kQKMenuModeOption, "a\nb");
    b->setMenuHistoryValue(2);
    EXPECT_EQ(Out(b->formatSelectedCharChunk()), "char 3 to 3 of button 1");
    EXPECT_EQ(Out(b->formatSelectedLine()), "line 2 of button 1");
    EXPECT_EQ(Out(b->getSelectedText()), "b");
    b->setMenuHistoryValue(5);
    EXPECT_EQ(Out(b->formatSelectedCharChunk()), "char 1 to 0 of button 1");
    EXPECT_EQ(Out(b->getSelectedText()), "");
    // The number counts the card's buttons.
    QKButton *second = add(kQKMenuModeOption, "x\nyy", "S2");
    second->setMenuHistoryValue(2);
    EXPECT_EQ(Out(second->formatSelectedCharChunk()), "char 3 to 4 of button 2");
}

TEST_F(ButtonMenus, TabsUnderThePointerAndTheirClicks) {
    // No font measures, so each tab is its padding of 12 from x 10 + 2.
    QKButton *b = add(kQKMenuModeTabbed, "one\ntwo\n(three\nfour", "T", {10, 10, 200, 20});
    listen(b, "tabs");
    ASSERT_EQ(b->getTabCount(), 4u);
    struct Case {
        int16_t x;
        uint16_t tab;
    } cases[] = {{12, 0}, {23, 0}, {24, 1}, {47, 2}, {60, 4}, {209, 4}};
    for (const Case &c : cases) {
        b->setLastMouse(c.x, 15);
        EXPECT_EQ(b->tabUnderPoint(12), c.tab) << c.x;
    }
    b->setLastMouse(5, 15);
    EXPECT_EQ(b->tabUnderPoint(12), 0xffff);
    EXPECT_EQ(b->tabbedWidth(), 48);

    bool handled = false;
    b->setLastMouse(25, 15); // "two"
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    EXPECT_EQ(b->getMenuHistory(), 2);
    b->setLastMouse(26, 15); // the current tab: nothing
    b->menuMouseDown(1, handled);
    b->setLastMouse(40, 15); // "(three": nothing
    b->menuMouseDown(1, handled);
    EXPECT_EQ(b->getMenuHistory(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"tabs mouseDown 1", "tabs menuPick two,one", "tabs mouseDown 1",
                                             "tabs mouseDown 1"}));
}

TEST_F(ButtonMenus, OptionReleaseSoonAfterTheOpeningKeepsTheMenu) {
    QKButton *b = add(kQKMenuModeOption, "one\ntwo");
    listen(b, "option");
    QKeventtime = 1000;
    bool handled = false;
    b->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(QKbuttonmenudepth, 1);
    QKeventtime = 1249;
    ASSERT_TRUE(b->menuMouseUp(1, handled));
    EXPECT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    // Later the release takes the pick: none under the pointer, so "mouseRelease".
    QKeventtime = 1250;
    b->menuMouseUp(1, handled);
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(QKbuttonmenudepth, 0);
    EXPECT_EQ(log.back(), "option mouseRelease 1");
}

TEST_F(ButtonMenus, PopupReleaseNearTheOpeningKeepsTheMenu) {
    QKButton *b = add(kQKMenuModePopup, "a\nb", "P");
    bool handled = false;
    QKmouseloc = {40, 40};
    b->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    QKmouseloc = {44, 36}; // 4 pixels both ways: still the opening click
    b->menuMouseUp(1, handled);
    EXPECT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    QKmouseloc = {45, 40};
    b->menuMouseUp(1, handled);
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMenuOpen));
}

TEST_F(ButtonMenus, KeysPickCloseAndMoveAlongTheMenuBar) {
    QKButton *file = add(kQKMenuModePulldown, "New\nQuit", "File", {0, 0, 40, 20});
    QKButton *edit = add(kQKMenuModePulldown, "Copy", "Edit", {40, 0, 40, 20});
    listen(file, "file");
    listen(edit, "edit");
    bool handled = false;
    // Return picks the item under the pointer: the second.
    file->openMenu(true);
    ASSERT_TRUE(file->getStateBits(kQKButtonStateMenuOpen));
    QKButton *quit = items(file->getMenuStack())[1];
    file->getMenuStack()->mouseMove(int16_t(quit->getRect().x + 2), int16_t(quit->getRect().y + 2));
    QKStringRef key = Str("\r");
    ASSERT_TRUE(file->menuKeyDown(key, kKeyReturn, handled));
    QKValueRelease(key);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(file->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(file->getMenuHistory(), 2);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "file menuPick Quit");

    // Escape closes without a pick.
    log.clear();
    file->openMenu(true);
    file->menuKeyDown(nullptr, kKeyEscape, handled);
    EXPECT_FALSE(file->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(QKbuttonmenudepth, 0);
    EXPECT_TRUE(log.empty());

    // Right moves to the next pulldown of the card, which hears "mouseDown".
    file->openMenu(true);
    file->menuKeyDown(nullptr, kKeyRight, handled);
    EXPECT_FALSE(file->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_TRUE(edit->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(log, (std::vector<std::string>{"edit mouseDown 1"}));
    // And wraps around.
    edit->menuKeyDown(nullptr, kKeyRight, handled);
    EXPECT_TRUE(file->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_FALSE(edit->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(QKbuttonmenudepth, 1);
}

TEST_F(ButtonMenus, MovingAcrossTheMenuBarOpensTheNeighbour) {
    QKButton *file = add(kQKMenuModePulldown, "New", "File", {0, 0, 40, 20});
    QKButton *edit = add(kQKMenuModePulldown, "Copy", "Edit", {40, 0, 40, 20});
    listen(edit, "edit");
    bool handled = false;
    QKmouseloc = {5, 5};
    file->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(file->menuMouseDown(1, handled));
    ASSERT_TRUE(file->getStateBits(kQKButtonStateMenuOpen));
    file->menuMouseMove(50, 5, handled);
    EXPECT_FALSE(file->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_TRUE(edit->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_TRUE(edit->getStateBits(kQKButtonStatePressed));
    EXPECT_EQ(log, (std::vector<std::string>{"edit mouseDown 1"}));
    EXPECT_EQ(QKbuttonmenudepth, 1);
}

TEST_F(ButtonMenus, SubmenuPickReachesTheTopButtonAfterTheRelease) {
    QKButton *top = add(kQKMenuModePulldown, "File\n\tOpen\n\tSave\nQuit", "Top");
    listen(top, "top");
    top->openMenu(true);
    ASSERT_TRUE(top->getStateBits(kQKButtonStateMenuOpen));
    QKButton *file = items(top->getMenuStack())[0];
    ASSERT_EQ(file->getMenuMode(), kQKMenuModeCascade);
    ASSERT_NE(file->getOpenCount(), 0u);
    file->openMenu(true);
    ASSERT_TRUE(file->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(QKbuttonmenudepth, 2);
    QKStack *submenu = file->getMenuStack();
    QKButton *save = items(submenu)[1];
    submenu->mouseMove(int16_t(save->getRect().x + 2), int16_t(save->getRect().y + 2));
    bool handled = false;
    ASSERT_TRUE(file->menuMouseUp(1, handled));
    EXPECT_FALSE(file->getStateBits(kQKButtonStateMenuOpen));
    // Not yet: the top button hears the pick once the tracking is over.
    for (const std::string &line : log)
        EXPECT_EQ(line.find("menuPick"), std::string::npos) << line;
    log.clear();
    EXPECT_TRUE(top->getStateBits(kQKButtonStateSubmenuDelivered));
    double now = QKDisplayGetPlatform().currentTime() + 1, next = 1e9;
    while (QKdisplay->handlePendingMessages(now, next, true)) {
    }
    EXPECT_EQ(log, (std::vector<std::string>{"top menuPick File|Save"}));
}

namespace {

// The Windows theme as far as menus ask: its kind and its tab metrics.
class MenuTheme : public QKTheme {
public:
    bool load() override { return true; }
    int32_t getKind() override { return kQKThemeKindWindows; }
    int32_t getMetric(int32_t code) override { return code == 0 ? -1 : code == 1 ? 12 : code == 2 ? 11 : 0; }
    // A menu background colour only.
    void getWidgetColor(const QKWidgetInfo &widget, int32_t color, QKStringRef &r_color) override {
        r_color = widget.kind == kQKWidgetMenu && color == kQKThemeColorMenuBack ? Str("10,20,30") : nullptr;
    }
};

class ThemedButtonMenus : public ButtonMenus {
protected:
    void SetUp() override {
        ButtonMenus::SetUp();
        saved_version = QKplatformengine.system_version;
        QKThemeInstall(new MenuTheme);
    }
    void TearDown() override {
        QKThemeInstall(nullptr);
        QKplatformengine.system_version = saved_version;
        ButtonMenus::TearDown();
    }
    uint16_t saved_version = 0;
};

} // namespace

TEST_F(ThemedButtonMenus, SeparatorsAndRowsFollowTheSystemVersion) {
    QKplatformengine.system_version = 0x501;
    QKButton *classic = add(kQKMenuModePopup, "a\n-\nb", "C");
    ASSERT_TRUE(classic->prepareMenu());
    std::vector<QKButton *> rows = items(classic->getMenuStack());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->getFlags(), kQKMenuThemedSeparatorFlagWord);
    EXPECT_EQ(rows[1]->getRect().height, 1);
    EXPECT_EQ(rows[0]->getRect().x, 3);
    EXPECT_EQ(rows[0]->leftMargin, 17);
    // Separator 4 below the first row and 4 above the next.
    EXPECT_EQ(rows[1]->getRect().y, rows[0]->getRect().y + rows[0]->getRect().height + 4);
    EXPECT_EQ(rows[2]->getRect().y, rows[1]->getRect().y + 1 + 4);

    QKplatformengine.system_version = 0x600;
    QKButton *modern = add(kQKMenuModePopup, "a\n-\nb", "V");
    ASSERT_TRUE(modern->prepareMenu());
    rows = items(modern->getMenuStack());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->getRect().x, 31);
    EXPECT_EQ(rows[1]->getRect().height, 6);
    EXPECT_EQ(rows[0]->leftMargin, 32);
    EXPECT_EQ(rows[0]->rightMargin, 17);
    EXPECT_EQ(rows[0]->getRect().y, 3);
    EXPECT_EQ(rows[2]->getRect().y, rows[0]->getRect().y + rows[0]->getRect().height + 10);
    // The stack is 3 below its last row.
    QKStack *menu = modern->getMenuStack();
    EXPECT_EQ(menu->getRect().height, rows[2]->getRect().y + rows[2]->getRect().height + 3);
    // The theme's look: a flat one-pixel border and the menu background colour alone.
    EXPECT_EQ(menu->getCurrentCard()->getBorderWidth(), 1);
    EXPECT_FALSE(menu->getCurrentCard()->getFlag(kQKCardFlagThreeD));
    uint16_t index = 0;
    EXPECT_TRUE(menu->getColorIndex(kQKColorSlotBack, index));
    EXPECT_FALSE(menu->getColorIndex(kQKColorSlotFore, index));
    EXPECT_EQ(menu->getColorValue(kQKColorSlotBack) & 0xffffff, 0x0a141eu);
}

TEST_F(ThemedButtonMenus, TabsTakeTheThemeMetrics) {
    // Each tab: label 0 + 12 + 11 - (-1) = 24; the whole adds metrics 0 and 1 once.
    QKButton *b = add(kQKMenuModeTabbed, "one\ntwo\nthree", "T", {10, 10, 200, 20});
    ASSERT_EQ(b->getTabCount(), 3u);
    EXPECT_EQ(b->tabbedWidth(), 3 * 24 + 11);
    b->setLastMouse(12 + 24, 15);
    EXPECT_EQ(b->tabUnderPoint(12), 1);
}

TEST_F(ButtonMenus, NamedMenuStacksAreAttachedAndDetachedNotBuilt) {
    QKStack *other = new QKStack;
    other->assignNameFromCString("Choices");
    QKdispatcher->appendStack(other);
    QKButton *b = add(kQKMenuModePulldown, "", "Named");
    QKNameRef name = Name("Choices");
    b->setMenuNameRef(name);
    QKValueRelease(name);
    ASSERT_TRUE(b->prepareMenu());
    EXPECT_EQ(b->getMenuStack(), other);
    EXPECT_EQ(other->getMenuButtonCount(), 1);
    b->freeMenu(true);
    EXPECT_EQ(b->getMenuStack(), nullptr);
    EXPECT_EQ(other->getMenuButtonCount(), 0);

    QKButton *missing = add(kQKMenuModePulldown, "", "Missing");
    name = Name("Nowhere");
    missing->setMenuNameRef(name);
    QKValueRelease(name);
    EXPECT_FALSE(missing->prepareMenu());
    EXPECT_EQ(executionErrors(), "");
}

TEST_F(ButtonMenus, AnOpenMenuIsNotFreed) {
    QKButton *b = add(kQKMenuModePopup, "a\nb", "P");
    b->openMenu(true);
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    QKStack *menu = b->getMenuStack();
    b->freeMenu(true);
    EXPECT_EQ(b->getMenuStack(), menu);
    b->closeMenu(false, true);
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMenuOpen | kQKButtonStateArmed));
    EXPECT_EQ(QKbuttonmenudepth, 0);
    b->freeMenu(true);
    EXPECT_EQ(b->getMenuStack(), nullptr);
}

TEST_F(ButtonMenus, AnOptionLabelWiderThanTheButtonLeavesTheMenuAtTheButton) {
    // Motif: the width shrinks by 24, then by the label width; past 0 it stops there, so the
    // menu is centred on the point just right of the label, not some 32000 pixels away.
    QKlookandfeel = 2;
    QKButton *b = add(kQKMenuModeOption, "one\ntwo", "O", {10, 10, 40, 20});
    b->setLabelWidthValue(100);
    b->openMenu(true);
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    QKRectangle menu = b->getMenuStack()->getRect();
    QKRectangle anchor = QKStackTransformRect(stack, QKRectangle{110, 10, 0, 20});
    EXPECT_EQ(menu.x, anchor.x - menu.width / 2);
}

TEST_F(ButtonMenus, APulldownReleasedOnItsButtonStaysOpenUntilTheNextRelease) {
    QKButton *b = add(kQKMenuModePulldown, "New\nQuit", "File", {0, 0, 40, 20});
    listen(b, "file");
    bool handled = false;
    b->setLastMouse(5, 5);
    b->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    EXPECT_EQ(QKbuttontracked, b);
    b->menuMouseUp(1, handled);
    EXPECT_TRUE(b->getStateBits(kQKButtonStateMenuOpen | kQKButtonStateStayOpen));
    b->menuMouseUp(1, handled);
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_TRUE(b->getStateBits(kQKButtonStateVisited));
    EXPECT_EQ(QKbuttontracked, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"file mouseDown 1", "file mouseUp 1"}));
}

// The second click of a pulldown that stayed open lands on an item below the button: the
// moves on the way are the button's last position, so the release picks the item instead
// of closing the menu as a release on the button would.
TEST_F(ButtonMenus, APulldownsItemClickedAfterTheMenuStayedOpenIsPicked) {
    QKButton *b = add(kQKMenuModePulldown, "New\nQuit", "File", {0, 0, 40, 20});
    listen(b, "file");
    bool handled = false;
    b->setLastMouse(5, 5);
    QKmouseloc = {5, 5};
    b->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    b->menuMouseUp(1, handled);
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen | kQKButtonStateStayOpen));
    QKStack *menu = b->getMenuStack();
    ASSERT_NE(menu, nullptr);
    QKButton *quit = items(menu)[1];
    // The item's centre in the coordinates of the button's stack.
    QKPoint at = {int16_t(quit->getRect().x + quit->getRect().width / 2),
                  int16_t(quit->getRect().y + quit->getRect().height / 2)};
    menu->convertPointToStack(stack, at);
    ASSERT_FALSE(QKRectangleContainsPoint(b->getRect(), at.x, at.y)) << "the item lies off the button";
    b->mouseMove(at.x, at.y);
    EXPECT_TRUE(quit->getStateBits(kQKButtonStateArmed)) << "the item under the pointer is armed";
    QKbuttonstate = 1;
    b->mouseDown(1);
    QKbuttonstate = 0;
    b->mouseUp(1);
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(b->getMenuHistory(), 2);
    // The item's own "mouseUp" comes up through the menu stack to its owner before the pick.
    EXPECT_EQ(log, (std::vector<std::string>{"file mouseDown 1", "file mouseUp 1", "file menuPick Quit"}));
}

// A combo box gets its entry field when it opens, showing the label; its menu is a stack
// holding one list field of the menu text, and a release over the list takes the hilited
// line as the pick, the label and the entry field's text.
TEST_F(ButtonMenus, AComboBoxHasAnEntryFieldAndAListMenu) {
    QKButton *b = add(kQKMenuModeComboBox, "one\ntwo\nthree", "C", {10, 10, 80, 20});
    listen(b, "combo");
    QKField *entry = b->getEntryField();
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->getOpenCount(), 0u);
    EXPECT_EQ(entry->getParent(), b);
    EXPECT_EQ(entry->getId(), b->getId());
    // Inside the border, less the arrow box (the height) on the right.
    QKRectangle r = entry->getRect();
    EXPECT_EQ(r.x, b->getRect().x + int16_t(b->getBorderWidth()));
    EXPECT_LT(r.width, b->getRect().width);

    b->setLastMouse(20, 15);
    QKeventtime = 1000;
    bool handled = false;
    b->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    QKStack *menu = b->getMenuStack();
    ASSERT_NE(menu, nullptr);
    QKControl *first = menu->getControls();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getType(), kQKObjectTypeField);
    QKField *list = static_cast<QKField *>(first);
    EXPECT_TRUE(list->getStateBits(kQKFieldStateMenuList));
    EXPECT_FALSE(b->getStateBits(kQKButtonStateListScrollbar)) << "three lines fit in five";
    EXPECT_EQ(menu->getRect().width, b->getRect().width);
    EXPECT_EQ(menu->getRect().height, 3 * b->lookupEffectiveTextHeight() + 4);

    // The pointer over the second line hilites it.
    int16_t line = int16_t(b->lookupEffectiveTextHeight());
    menu->mouseMove(int16_t(list->getRect().x + 10), int16_t(list->getRect().y + line + line / 2));
    uint32_t *hilited = nullptr, count = 0;
    ASSERT_TRUE(list->getHilitedLineNumbers(hilited, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(hilited[0], 2u);
    QKMemoryDeleteArray(hilited);
    QKeventtime = 1300;
    b->menuMouseUp(1, handled);
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(b->getMenuHistory(), 2);
    EXPECT_EQ(Text(b->getLabel()), "two");
    QKStringRef shown = nullptr;
    ASSERT_TRUE(entry->exportPlainText(0, 0, kQKFieldTextEnd, shown));
    EXPECT_EQ(Text(shown), "two");
    QKValueRelease(shown);
    EXPECT_EQ(log.back(), "combo menuPick two");
}

// More lines than the menu shows: the list gets a scroll bar and the menu's height is the
// menu lines'.
TEST_F(ButtonMenus, AComboBoxListLongerThanItsMenuLinesScrolls) {
    QKButton *b = add(kQKMenuModeComboBox, "1\n2\n3\n4\n5\n6\n7", "C", {10, 10, 80, 20});
    ASSERT_TRUE(b->prepareMenu());
    EXPECT_TRUE(b->getStateBits(kQKButtonStateListScrollbar));
    ASSERT_NE(b->getMenuStack(), nullptr);
    EXPECT_EQ(b->getMenuStack()->getRect().height, 5 * b->lookupEffectiveTextHeight() + 4);
    QKField *list = static_cast<QKField *>(b->getMenuStack()->getControls());
    EXPECT_TRUE(list->getFlag(kQKFieldFlagVScrollbar));
}

// The entry field's text is the label: typing into it changes what the button reports, and
// an option menu under "Windows 95" gets a list menu too, while Motif builds items.
TEST_F(ButtonMenus, TheEntryFieldsTextIsTheLabelAndOptionMenusFollowTheLook) {
    QKButton *b = add(kQKMenuModeComboBox, "one\ntwo", "C", {10, 10, 80, 20});
    ASSERT_NE(b->getEntryField(), nullptr);
    QKStringRef typed = Str("typed");
    b->getEntryField()->setText(0, typed, false);
    QKValueRelease(typed);
    EXPECT_EQ(Text(b->getLabel()), "typed");
    QKStringRef selected = b->getSelectedText();
    EXPECT_EQ(Text(selected), "typed");
    QKValueRelease(selected);

    QKlookandfeel = 5;
    QKButton *win = add(kQKMenuModeOption, "a\nb", "W");
    ASSERT_TRUE(win->prepareMenu());
    EXPECT_EQ(win->getMenuStack()->getControls()->getType(), kQKObjectTypeField);
    QKlookandfeel = 2;
    QKButton *motif = add(kQKMenuModeOption, "a\nb", "M2");
    ASSERT_TRUE(motif->prepareMenu());
    EXPECT_EQ(motif->getMenuStack()->getControls()->getType(), kQKObjectTypeButton);
}

// With the list open, a press on the right strip (the list's scroll bar) goes to the list and
// its release leaves the menu open; a press elsewhere is a move and its release picks.
TEST_F(ButtonMenus, APressOnAScrollingListsStripGoesToTheList) {
    QKButton *b = add(kQKMenuModeComboBox, "1\n2\n3\n4\n5\n6\n7", "C", {10, 10, 80, 20});
    listen(b, "combo");
    bool handled = false;
    b->setLastMouse(20, 15);
    QKeventtime = 1000;
    b->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    ASSERT_TRUE(b->getStateBits(kQKButtonStateListScrollbar));
    QKeventtime = 2000;
    b->menuMouseUp(1, handled);
    ASSERT_FALSE(b->getStateBits(kQKButtonStateMenuOpen)) << "a late release without a line closes the menu";

    b->setLastMouse(20, 15);
    QKeventtime = 3000;
    b->setState(true, kQKButtonStatePressed);
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    b->setLastMouse(85, 40); // the last 20 pixels of the button's width, below it
    ASSERT_TRUE(b->menuMouseDown(1, handled));
    EXPECT_TRUE(b->getStateBits(kQKButtonStateRedirected));
    QKeventtime = 4000;
    b->menuMouseUp(1, handled);
    EXPECT_FALSE(b->getStateBits(kQKButtonStateRedirected));
    EXPECT_TRUE(b->getStateBits(kQKButtonStateMenuOpen)) << "releasing the scroll bar keeps the list open";
}

// Keys reach an open list menu's field: Down moves the hilited line, Return picks it.
TEST_F(ButtonMenus, KeysMoveAndPickInAListMenu) {
    QKButton *b = add(kQKMenuModeComboBox, "one\ntwo\nthree", "C", {10, 10, 80, 20});
    listen(b, "combo");
    b->openMenu(false);
    ASSERT_TRUE(b->getStateBits(kQKButtonStateMenuOpen));
    QKField *list = static_cast<QKField *>(b->getMenuStack()->getControls());
    uint32_t one = 1;
    list->setHilitedLines(&one, 1, false);
    bool handled = false;
    b->menuKeyDown(kQKEmptyString, 0xff54, handled); // Down
    b->menuKeyDown(kQKEmptyString, 0xff54, handled);
    uint32_t *hilited = nullptr, count = 0;
    ASSERT_TRUE(list->getHilitedLineNumbers(hilited, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(hilited[0], 3u);
    QKMemoryDeleteArray(hilited);
    b->menuKeyDown(kQKEmptyString, 0xff0d, handled); // Return
    EXPECT_FALSE(b->getStateBits(kQKButtonStateMenuOpen));
    EXPECT_EQ(b->getMenuHistory(), 3);
    EXPECT_EQ(Text(b->getLabel()), "three");
    EXPECT_EQ(log.back(), "combo menuPick three");
}
