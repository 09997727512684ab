// Popup menus from menu texts checked item by item through GetMenuItemInfoW, the pick path
// of a choice, and the status icon: its mouse messages sent through the window procedure as
// message 1025, heard by the default stack's card, and the icon's add, change and removal
// through the shell.
#include "platform/windows/display/windows_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_test_support.h"
#include "objects/object_list.h"
#include "objects/deletion_pool.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

namespace {

// Hands the caller a reference to release with QKValueRelease, as the tests here do once the menu
// is parsed or the icon is set. A failed creation is only an EXPECT, because ASSERT needs a
// function that returns void.
QKStringRef Text(const char *text) {
    QKStringRef string = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, string));
    return string;
}

// "label|data|state|id|submenu count", or "-" for a separator.
std::string Describe(HMENU menu, UINT position) {
    wchar_t label[64] = {};
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    // Only the fields named in this mask are filled in, so a new part of the description needs its
    // MIIM flag here as well.
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU | MIIM_STRING;
    item.dwTypeData = label;
    // The size of the label buffer in characters, terminator included; a longer label would come
    // back cut short.
    item.cch = 64;
    // TRUE makes the second argument a position and not an id, so an item can be described before
    // its id is known.
    if (!GetMenuItemInfoW(menu, position, TRUE, &item))
        return "<none>";
    std::string out;
    if (item.fType & MFT_SEPARATOR)
        out = "-";
    else
        for (wchar_t *c = label; *c != 0; c++)
            out += char(*c);
    out += "|";
    // The item data is read as a pointer to zero-ended UTF-16 text, and a null pointer gives an
    // empty field. The narrowing to char keeps ASCII only, which is all these menu texts use.
    for (const char16_t *c = reinterpret_cast<const char16_t *>(item.dwItemData); c != nullptr && *c != 0; c++)
        out += char(*c);
    out += (item.fState & MFS_GRAYED) ? "|grey" : "|on";
    out += "|" + std::to_string(item.wID);
    // The last field appears only for an item with a submenu: "File|File|on|1|1" has one child,
    // while "Deep|d|on|3" ends at its id.
    if (item.hSubMenu != nullptr)
        out += "|" + std::to_string(GetMenuItemCount(item.hSubMenu));
    return out;
}

std::string Pick(HMENU menu, UINT id) {
    QKStringRef path = nullptr;
    if (!QKWindowsMenuPickPath(menu, id, path))
        return "<none>";
    std::string out = TestUtf8(path);
    QKValueRelease(path);
    return out;
}

TEST(WindowsMenus, AMenuTextBecomesItemsWithTheirStatesDataAndSubmenus) {
    // Tabs set the depth, so Deep lies under Save and Save under File. "|" parts the label from
    // the data, and a label without it serves as both. Ids follow the order of the text through
    // all depths, and the separator takes one too: File 1, Save 2, Deep 3, the two Prints 4 and 5,
    // "-" 6, Quit 7.
    QKStringRef text = Text("File\n\tSave|doSave\n\t\tDeep|d\n(Print\n((Print\n-\nQuit");
    HMENU menu = QKWindowsParseMenuText(text);
    QKValueRelease(text);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(Describe(menu, 0), "File|File|on|1|1");
    EXPECT_EQ(Describe(menu, 1), "(Print|(Print|grey|4") << "greyed, its parenthesis shown";
    EXPECT_EQ(Describe(menu, 2), "((Print|((Print|on|5");
    EXPECT_EQ(Describe(menu, 3), "-|-|on|6");
    EXPECT_EQ(Describe(menu, 4), "Quit|Quit|on|7");
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Describe(file, 0), "Save|doSave|on|2|1");
    EXPECT_EQ(Describe(GetSubMenu(file, 0), 0), "Deep|d|on|3");
    EXPECT_EQ(Pick(menu, 7), "Quit");
    EXPECT_EQ(Pick(menu, 3), "d|doSave|File") << "innermost first";
    EXPECT_EQ(Pick(menu, 99), "<none>");
    QKWindowsFreeMenu(menu);
    HMENU empty = QKWindowsParseMenuText(kQKEmptyString);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetMenuItemCount(empty), 0);
    QKWindowsFreeMenu(empty);
}

// Shared by the cards of all the tests, so SetUp empties it before each one.
std::vector<std::string> g_heard;

// Notes each message before handing it on unchanged, so recording does not alter how the message
// is handled.
class ListeningCard : public QKCard {
public:
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string heard = TestUtf8(QKNameGetString(name));
        // Each value that evaluates and converts to text is added after a space, which turns a
        // click with parameter 1 into "statusIconClick 1". One that fails is left out, and a
        // context of its own keeps its error from the next parameter.
        for (QKParameter *p = parameters; p != nullptr; p = p->next) {
            QKExecutionContext context;
            QKValueRef value = nullptr;
            QKStringRef text = nullptr;
            if (p->eval(context, value) && context.convertToString(value, text))
                heard += " " + TestUtf8(text);
            QKValueRelease(text);
            QKValueRelease(value);
        }
        g_heard.push_back(heard);
        return QKCard::handle(kind, name, parameters, pass_up);
    }
};

// The pool and the object lists are made before the display, dispatcher and stack, and TearDown
// takes things down in the reverse order.
class StatusIcon : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        ASSERT_TRUE(QKObjectListsCreate());
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        QKlockmessages = false;
        QKdispatcher = new QKDispatcher;
        stack = new QKStack;
        stack->assignNameFromCString("icons");
        ListeningCard *card = new ListeningCard;
        card->setId(stack->newId());
        stack->addCard(card);
        ListenWithPassingHandlers(card, {"statusIconClick", "statusIconDoubleClick", "statusIconMenuOpening",
                                         "statusIconMenuPick"});
        QKdispatcher->appendStack(stack);
        QKdefaultstack = stack;
        g_heard.clear();
    }
    void TearDown() override {
        // Cleared before the dispatcher goes, so the global does not point at a stack that is
        // being torn down.
        QKdefaultstack = nullptr;
        delete QKdispatcher;
        QKdispatcher = nullptr;
        CloseTestDisplay(display);
        QKObjectListsDestroy();
        QKDeletionPoolDestroyRoot();
    }
    // Calls the window procedure directly instead of posting, so g_heard can be read as soon as
    // this returns. The mouse message travels in lParam, as the shell sends it.
    void notify(UINT mouse) {
        QKWindowsWindowProc(display->getHiddenWindow(), kQKStatusIconMessage, 1, LPARAM(mouse));
    }
    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
};

// A double click sends its message once and no click for the release that ends it.
TEST_F(StatusIcon, ClicksAndDoubleClicksReachTheDefaultCard) {
    EXPECT_EQ(kQKStatusIconMessage, 1025u);
    // Left, right and middle give 1, 2 and 3. The left release sends click 1, the left double
    // click sends its own message and swallows the next release, and the middle pair does the same
    // with 3. The last click 3 comes from the balloon; the press and the move send nothing.
    for (UINT mouse : {UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP), UINT(WM_LBUTTONDBLCLK), UINT(WM_LBUTTONUP),
                       UINT(WM_RBUTTONUP), UINT(WM_MBUTTONDBLCLK), UINT(WM_MBUTTONUP), UINT(kQKStatusIconBalloonClick),
                       UINT(WM_MOUSEMOVE)})
        notify(mouse);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"statusIconClick 1", "statusIconDoubleClick 1", "statusIconClick 2",
                                                 "statusIconDoubleClick 3", "statusIconClick 3"}));
    // Without a menu a right press opens nothing.
    g_heard.clear();
    notify(WM_RBUTTONDOWN);
    EXPECT_TRUE(g_heard.empty());
    // No default stack: nothing is sent.
    QKdefaultstack = nullptr;
    notify(WM_LBUTTONUP);
    EXPECT_TRUE(g_heard.empty());
}

// Image id 0 removes the icon, and the menu with it.
TEST_F(StatusIcon, NoImageRemovesTheIconAndItsMenu) {
    // The text has two proper items, so the null menu below comes from the image id of 0 and not
    // from the text.
    QKStringRef menu = Text("One\nTwo");
    display->setStatusIcon(0, menu, nullptr);
    QKValueRelease(menu);
    EXPECT_FALSE(display->isStatusIconShown());
    EXPECT_EQ(display->getStatusIconMenu(), nullptr);
}

} // namespace
