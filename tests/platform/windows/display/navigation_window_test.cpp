// Navigation over real windows (the null driver: nothing is drawn, windows keep their state):
// a go in another stack's window takes that window over, closes the stack that owned it and
// sends "resizeStack"; a sheet and a drawer open with their parent stack's window as their
// owner window (the stack's owner, whose window the window layer places them by).
#include "display_test_support.h"

#include "exec/interface_navigation.h"
#include "objects/deletion_pool.h"
#include "objects/object_list.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <string>
#include <vector>

namespace {

// Each resizeStack that reaches a NavigationCard lands here with its numbers. SetUp clears the
// log, so a test counts only the messages of its own stacks.
std::vector<std::string> g_heard;
// Null can mean that the stack had no owner window or that noteOwner never ran; g_owner_noted
// tells the two apart.
HWND g_owner = nullptr;
bool g_owner_noted = false;

// Each parameter adds one space and its text, so 180, 100, 220 and 140 give " 180 100 220 140",
// ready to follow the message name. A parameter that has no value or does not convert leaves no
// trace, so it shows up as a shorter line.
std::string ParameterText(QKParameter *parameters) {
    std::string out;
    for (QKParameter *p = parameters; p != nullptr; p = p->next) {
        QKValueRef value = p->getValue();
        QKExecutionContext context;
        QKStringRef text = nullptr;
        if (value != nullptr && context.convertToString(value, text)) {
            out += " " + TestUtf8(text);
            // The converted string is released on each turn; the value it came from is not
            // released here.
            QKValueRelease(text);
        }
    }
    return out;
}

// Notes "resizeStack" with its numbers; "noteOwner" (sent while a sheet's loop waits)
// notes its stack's owner window and closes the stack, which ends the loop.
class NavigationCard : public QKCard {
public:
    // resizeStack is logged and still goes on to QKCard::handle, so the log changes nothing about
    // its handling. noteOwner ends here: it is answered as handled and the base class does not see
    // it.
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string message = TestUtf8(QKNameGetString(name));
        if (message == "resizeStack")
            g_heard.push_back(message + ParameterText(parameters));
        if (message == "noteOwner") {
            QKStack *stack = getStack();
            QKWindowRef owner = stack->getOwnerWindow();
            // The owner counts only while the stack has a window of its own. This has to be read
            // before the close below, after which the stack's window can no longer be relied on.
            g_owner = stack->getWindow() != nullptr && owner != nullptr ? owner->handle : nullptr;
            g_owner_noted = true;
            stack->close();
            return kQKExecutionStatusNormal;
        }
        return QKCard::handle(kind, name, parameters, pass_up);
    }
};

// Each test runs with its own deletion pool, object lists, display and dispatcher. TearDown takes
// them down in the reverse order of SetUp, so whatever is still using the pool or the lists goes
// before they do.
class NavigationWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        ASSERT_TRUE(QKObjectListsCreate());
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        // QKnoui is a global shared with other tests, so its old value is kept here and put back
        // in TearDown.
        saved_noui = QKnoui;
        QKnoui = false;
        QKlockmessages = false;
        QKdispatcher = new QKDispatcher;
        g_heard.clear();
        g_owner = nullptr;
        g_owner_noted = false;
    }
    void TearDown() override {
        // These globals may still point at this test's stacks. They are cleared before the
        // dispatcher goes, so nothing later follows them to a stack that is no longer in use.
        QKdefaultstack = QKtopstack = QKhomestack = QKmousestack = nullptr;
        delete QKdispatcher;
        QKdispatcher = nullptr;
        QKnoui = saved_noui;
        CloseTestDisplay(display);
        QKObjectListsDestroy();
        QKDeletionPoolDestroyRoot();
    }
    // The stack gets one card and joins the dispatcher, but it is not opened: it has no window
    // until a test opens it or a go, a drawer or a sheet does.
    QKStack *makeStack(const char *name, QKRectangle rect) {
        QKStack *stack = new QKStack;
        stack->assignNameFromCString(name);
        // The qualified call runs QKObject's version itself, past any override in QKStack.
        stack->QKObject::setRect(rect);
        NavigationCard *card = new NavigationCard;
        card->setId(stack->newId());
        stack->addCard(card);
        // These are the same names that NavigationCard::handle compares with; a message added
        // there needs its name here too.
        ListenWithPassingHandlers(card, {"resizeStack", "noteOwner"});
        stack->setFlag(true, kQKObjectFlagVisible);
        QKdispatcher->appendStack(stack);
        return stack;
    }
    static HWND handle(QKStack *stack) {
        return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr;
    }

    QKWindowsDisplay *display = nullptr;
    bool saved_noui = false;
};

TEST_F(NavigationWindows, AGoInAnotherStacksWindowTakesItOver) {
    QKStack *home = makeStack("Home", QKRectangle{10, 10, 100, 80});
    QKStack *owner = makeStack("Owner", QKRectangle{400, 300, 180, 100});
    QKStack *mover = makeStack("Mover", QKRectangle{50, 60, 220, 140});
    // Only the owner is opened. Home and the mover have no window yet, so the one the mover holds
    // afterwards must come from the go.
    ASSERT_TRUE(owner->openInMode(owner->getRect(), 3, nullptr, 0));
    HWND window = handle(owner);
    ASSERT_NE(window, nullptr);
    QKStringRef name = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("Owner", name));
    // The go runs from Home's card, so the script's stack is neither the one that loses the window
    // nor the one that gains it.
    QKExecutionContext ctx(home->getCurrentCard());
    QKInterfaceExecGoCardInWindow(ctx, mover->getCurrentCard(), name, true, false);
    QKValueRelease(name);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(handle(mover), window) << "the same window, now the mover's";
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(owner->hasWindowHandle());
    EXPECT_EQ(owner->getOpenCount(), 0u) << "the owner is closed";
    EXPECT_EQ(mover->getMode(), 3u) << "in the owner's mode";
    ASSERT_EQ(g_heard.size(), 1u);
    // 180 by 100 is the size the owner was made with, and 220 by 140 is the mover's own.
    EXPECT_EQ(g_heard[0], "resizeStack 180 100 220 140") << "the card's size, then the stack's own";
    mover->close();
}

// The window of a modal dialog or a sheet is not taken: 229, nothing moves, and the screen
// lock count is as it was.
TEST_F(NavigationWindows, AGoInTheWindowOfAModalStackIs229) {
    QKStack *home = makeStack("Home", QKRectangle{10, 10, 100, 80});
    QKStack *owner = makeStack("Owner", QKRectangle{400, 300, 180, 100});
    QKStack *mover = makeStack("Mover", QKRectangle{50, 60, 220, 140});
    ASSERT_TRUE(owner->openInMode(owner->getRect(), 3, nullptr, 0));
    HWND window = handle(owner);
    QKStringRef name = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("Owner", name));
    // The owner is opened once for both modes, so the second round also relies on the first having
    // left its window and open count alone.
    for (int32_t mode : {5, 6}) {
        // The mode as a running dialog's loop would hold it.
        owner->setOpenMode(mode);
        int16_t before = 0, after = 0;
        QKScreenLockSave(before);
        // A fresh context for each mode keeps the error status of the first go out of the second.
        QKExecutionContext ctx(home->getCurrentCard());
        QKInterfaceExecGoCardInWindow(ctx, mover->getCurrentCard(), name, true, false);
        QKScreenLockSave(after);
        EXPECT_EQ(ctx.status, kQKExecutionStatusError) << mode;
        EXPECT_EQ(after, before) << mode;
        EXPECT_EQ(handle(owner), window) << mode;
        EXPECT_EQ(owner->getOpenCount(), 1u) << mode;
        EXPECT_FALSE(mover->hasWindowHandle()) << mode;
        EXPECT_TRUE(g_heard.empty()) << mode;
    }
    QKValueRelease(name);
    // The owner is put back in the mode it was opened in before it is closed, since no dialog loop
    // ever ran for 5 or 6.
    owner->setOpenMode(3);
    owner->close();
}

TEST_F(NavigationWindows, AGoInTheWindowOfTheCardsOwnStackIsAPlainGo) {
    QKStack *owner = makeStack("Owner", QKRectangle{400, 300, 180, 100});
    // Modeless, the mode of a go in a window: the window stays.
    ASSERT_TRUE(owner->openInMode(owner->getRect(), 3, nullptr, 0));
    HWND window = handle(owner);
    QKStringRef name = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("Owner", name));
    // The running card, the target card and the named window all belong to the same stack here.
    QKExecutionContext ctx(owner->getCurrentCard());
    QKInterfaceExecGoCardInWindow(ctx, owner->getCurrentCard(), name, true, false);
    QKValueRelease(name);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(handle(owner), window);
    EXPECT_TRUE(g_heard.empty()) << "no take-over, no resizeStack";
    owner->close();
}

TEST_F(NavigationWindows, ADrawerOpensWithItsParentsWindowAsOwner) {
    QKStack *parent = makeStack("Parent", QKRectangle{200, 150, 300, 200});
    QKStack *drawer = makeStack("Drawer", QKRectangle{0, 0, 120, 90});
    ASSERT_TRUE(parent->openInMode(parent->getRect(), 1, nullptr, 0));
    QKNameRef parent_name = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("Parent", 6, parent_name));
    QKExecutionContext ctx(parent->getCurrentCard());
    // Unlike the sheet below, this call returns with the drawer still open, so its owner can be
    // read directly afterwards.
    QKInterfaceExecDrawerStack(ctx, drawer, parent_name, false, kQKDrawerPositionLeft, kQKDrawerAlignCenter);
    QKValueRelease(parent_name);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    ASSERT_NE(handle(drawer), nullptr);
    EXPECT_EQ(drawer->getMode(), 13u);
    QKWindowRef owner = drawer->getOwnerWindow();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->handle, handle(parent));
    // The drawer is closed first, while the window that owns it still exists.
    drawer->close();
    parent->close();
}

TEST_F(NavigationWindows, ASheetOpensWithItsParentsWindowAsOwner) {
    QKStack *parent = makeStack("Parent", QKRectangle{200, 150, 300, 200});
    QKStack *sheet = makeStack("Sheet", QKRectangle{0, 0, 120, 90});
    ASSERT_TRUE(parent->openInMode(parent->getRect(), 1, nullptr, 0));
    // The sheet call below is given no parent name. The default stack is set to the parent
    // beforehand, and the end of the test checks that the sheet left it so.
    QKdefaultstack = parent;
    // The sheet's loop waits for its close: a pending message notes the owner and closes it.
    QKNameRef note = nullptr;
    // The length is given by hand and must match the text: 9 characters here, 6 for "Parent" in
    // the drawer test.
    ASSERT_TRUE(QKNameCreateWithNativeChars("noteOwner", 9, note));
    // This must be queued before the sheet opens: the call below returns only once the sheet is
    // closed, and this message is what closes it.
    QKdisplay->delayMessage(sheet->getCurrentCard(), note, 0);
    QKValueRelease(note);
    QKExecutionContext ctx(parent->getCurrentCard());
    QKInterfaceExecSheetStack(ctx, sheet, nullptr, true);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    // Checked first, so that a message that never arrived is not reported as a wrong owner.
    ASSERT_TRUE(g_owner_noted);
    EXPECT_EQ(g_owner, handle(parent));
    EXPECT_EQ(sheet->getOpenCount(), 0u);
    EXPECT_EQ(QKdefaultstack, parent);
    parent->close();
}

} // namespace
