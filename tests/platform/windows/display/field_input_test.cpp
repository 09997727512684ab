// Input to a field through a real stack window (the null driver) and the engine's own
// routes: WM_CHAR, WM_KEYDOWN, clicks and WM_MOUSEWHEEL sent to the window's procedure
// reach the focused field, which edits its text and logs every message that reaches its
// handlers; the input-method composition reaches it through the routes.
#include "display_test_support.h"

#include "objects/deletion_pool.h"
#include "objects/undo_list.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/window_routes.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The messages that reached the field, in order of arrival. It outlives a single test, so
// focusAtEnd clears it, as do tests that check only their later steps.
Calls g_heard;

std::string NameOf(QKNameRef name) {
    char *text = nullptr;
    uint32_t length = 0;
    std::string out;
    // The conversion hands over a buffer with a length, which is copied before it is freed. A
    // failed conversion gives an empty string.
    if (QKStringConvertToUTF8(QKNameGetString(name), text, length))
        out.assign(text, length);
    QKMemoryDeallocate(text);
    return out;
}

class HearingField : public QKField {
public:
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string message = NameOf(name);
        // Messages left out of the log, so that the expected lists name only what the tests are
        // about.
        if (message != "rawKeyUp" && message != "keyUp" && message != "mouseMove" && message != "undoChanged")
            g_heard.push_back(message);
        return QKField::handle(kind, name, parameters, pass_up);
    }
};

std::string Utf8(QKStringRef text) {
    char *bytes = nullptr;
    uint32_t length = 0;
    std::string out;
    if (QKStringConvertToUTF8(text, bytes, length))
        out.assign(bytes, length);
    QKMemoryDeallocate(bytes);
    return out;
}

// A world with one open stack, one card and one field holding "hello". Keys and clicks go through
// the window procedure, and the tests read back the field's text, its caret and the logged
// messages.
class FieldInput : public testing::Test {
protected:
    void SetUp() override {
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        // The tool is global, so the one in force is kept for TearDown.
        saved_tool = QKtool;
        QKtool = 1;
        // Must exist before the first edit, since typing records its undo steps in it.
        QKundolist = new QKUndoList;
        stack = new QKStack;
        stack->assignNameFromCString("Typing");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{100, 80, 240, 160});
        card = new QKCard;
        card->setSize(240, 160);
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        field = new HearingField;
        field->assignNameFromCString("F");
        field->setId(stack->newId());
        field->QKObject::setRect(QKRectangle{20, 20, 200, 100});
        field->setParent(stack);
        stack->appendControl(field);
        // The stack owns the numbering and the card the placement, so the field is handed to both.
        // This happens before the stack opens, and the field is opened along with it.
        card->addControl(field);
        ListenWithPassingHandlers(field, {"rawKeyDown", "keyDown", "returnInField", "textChanged", "selectionChanged",
                                          "mouseDown", "mouseUp", "focusIn", "openField", "commandKeyDown", "undoKey"});
        stack->open();
        QKStringRef text = nullptr;
        ASSERT_TRUE(QKStringCreateWithCString("hello", text));
        // Five characters: the offsets 5 and 3 in the tests count within this text.
        field->setText(0, text, false);
        QKValueRelease(text);
        display->setSimulatingInput(true);
        // Input state is global as well, so each test starts from the same values with no key,
        // button or modifier held.
        QKwindowsprocstate = QKWindowsProcState{};
        QKwindowseventstate = QKWindowsEventState{1, 0, 0, 0, 0, kQKKeyTransitionNone, 0};
        QKmodifierstate = QKbuttonstate = 0;
        QKeventtime = 0;
        QKlockmessages = false;
        QKtextarrows = true;
    }
    void TearDown() override {
        QKwindowseventstate = QKWindowsEventState{};
        // These globals can still point at the stack and the field, which go when the world is
        // closed below.
        QKmousestack = nullptr;
        QKenteredcontrol = nullptr;
        QKmodifierstate = 0;
        QKtool = saved_tool;
        // The undo steps are dropped while the field they belong to still exists.
        QKundolist->freeAll();
        // The dispatcher's list holds the stack: it goes with the dispatcher.
        delete QKundolist;
        QKundolist = nullptr;
        CloseGdiTextWorld(display);
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    // SendMessageW returns only after the window procedure has run, so the effect can be checked
    // on the next line.
    void send(UINT message, WPARAM wparam, LPARAM lparam) { SendMessageW(handle(), message, wparam, lparam); }
    // A character as the step dispatches it in place of its key-down.
    void typeCharacter(wchar_t character, uint32_t key) {
        QKwindowseventstate.key_transition = kQKKeyTransitionDown;
        QKwindowseventstate.translated_key = key;
        send(WM_CHAR, character, 1);
        // Put back at once, or the next message sent would be taken for the same key-down.
        QKwindowseventstate.key_transition = kQKKeyTransitionNone;
        QKwindowseventstate.translated_key = 0;
    }
    std::string text() {
        QKStringRef t = nullptr;
        EXPECT_TRUE(field->editCopyText(t));
        // Copied before the release, as the test owns the value it was given.
        std::string out = Utf8(t);
        QKValueRelease(t);
        return out;
    }
    void focusAtEnd() {
        card->focusControl(field);
        // An empty selection at 5 is a caret after the "o". The log is cleared afterwards, so
        // messages caused by taking the focus are not in a test's list.
        field->editSelectRange(5, 5);
        g_heard.clear();
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    HearingField *field = nullptr;
    uint32_t saved_tool = 1;
};

TEST_F(FieldInput, CharactersReturnBackspaceAndControlZThroughTheWindow) {
    ASSERT_NE(handle(), nullptr);
    ASSERT_EQ(field->getOpenCount(), 1u);
    focusAtEnd();
    ASSERT_TRUE(field->getStateBits(kQKObjectStateFocused));
    typeCharacter(L'!', '!');
    typeCharacter(L'?', '?');
    EXPECT_EQ(text(), "hello!?");
    // Each character gives the same three messages, with textChanged last, once the text has been
    // edited.
    EXPECT_EQ(g_heard, (Calls{"rawKeyDown", "keyDown", "textChanged", "rawKeyDown", "keyDown", "textChanged"}));
    g_heard.clear();
    send(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(text(), "hello!?\n");
    // Return sends returnInField where a character sends keyDown.
    EXPECT_EQ(g_heard, (Calls{"rawKeyDown", "returnInField", "textChanged"}));
    send(WM_KEYDOWN, VK_BACK, 1);
    EXPECT_EQ(text(), "hello!?") << "Backspace at the line's start joins it to the one before";
    send(WM_KEYDOWN, VK_BACK, 1);
    EXPECT_EQ(text(), "hello!");
    g_heard.clear();
    // The modifier is read from the global state, so no message for the Control key itself is
    // needed.
    QKmodifierstate = kQKModifierControl;
    send(WM_KEYDOWN, 'Z', 1);
    QKmodifierstate = 0;
    // One undo brings back the question mark only. The newline removed by the earlier Backspace
    // stays away, so each Backspace is a step of its own.
    EXPECT_EQ(text(), "hello!?") << "Control+Z undoes the Backspace";
    EXPECT_EQ(g_heard, (Calls{"rawKeyDown", "commandKeyDown", "undoKey", "textChanged"}));
}

TEST_F(FieldInput, EscapeAndUnboundControlKeysGoOnToTheCard) {
    focusAtEnd();
    send(WM_KEYDOWN, VK_ESCAPE, 1);
    QKmodifierstate = kQKModifierControl;
    send(WM_KEYDOWN, 'Q', 1);
    QKmodifierstate = 0;
    EXPECT_EQ(text(), "hello");
    // The unchanged text alone would not show an edit that was made and reverted; an empty undo
    // list does.
    EXPECT_TRUE(QKundolist->isEmpty());
}

TEST_F(FieldInput, ArrowsMoveTheCaretAndShiftSelects) {
    focusAtEnd();
    send(WM_KEYDOWN, VK_LEFT, 1);
    send(WM_KEYDOWN, VK_LEFT, 1);
    EXPECT_EQ(field->editCaretOffset(), 3);
    QKmodifierstate = kQKModifierShift;
    // The caret stands at 3 after two steps left, so Shift+Home selects from 0 to 3, "hel". The J
    // typed next replaces it and leaves "Jlo".
    send(WM_KEYDOWN, VK_HOME, 1);
    QKmodifierstate = 0;
    int32_t start = -1, end = -1;
    ASSERT_TRUE(field->editGetSelection(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    typeCharacter(L'J', 'J');
    EXPECT_EQ(text(), "Jlo");
}

TEST_F(FieldInput, AClickPlacesTheCaretAndTheWheelNeedsAScrollbar) {
    QKmousestack = stack;
    card->focusControl(field);
    g_heard.clear();
    // Far right of the first line: the caret goes after its last character.
    send(WM_MOUSEMOVE, 0, MAKELPARAM(200, 30));
    // Client coordinates: the field spans x 20 to 220 and y 20 to 120, so (200, 30) is inside it
    // but well past the end of "hello".
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 30));
    send(WM_LBUTTONUP, 0, MAKELPARAM(200, 30));
    EXPECT_EQ(field->editCaretOffset(), 5);
    for (const std::string &line : g_heard)
        EXPECT_TRUE(line != "mouseDown" && line != "mouseUp") << "an editable field keeps the click";
    typeCharacter(L'X', 'X');
    EXPECT_EQ(text(), "helloX");
    g_heard.clear();
    // WM_MOUSEWHEEL carries screen coordinates, unlike the clicks above. With the stack at (100,
    // 80), the point (300, 130) is (200, 50) in the window, inside the field. -120 in the high
    // word is one notch down.
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(300, 130));
    ASSERT_FALSE(g_heard.empty()) << "the wheel reaches the field under the pointer";
    // The field hears a wheel notch as a key message.
    EXPECT_EQ(g_heard.front(), "rawKeyDown");
    EXPECT_EQ(field->getVScroll(), 0) << "no vertical scrollbar: the wheel does nothing";
    EXPECT_EQ(text(), "helloX");
}

TEST_F(FieldInput, CompositionThroughTheRoutes) {
    QKWindowsRoutes &routes = QKWindowsGetRoutes();
    // Opening the stack gives no field the focus; the routes find one only after focusAtEnd.
    EXPECT_FALSE(routes.hasFocusedField());
    focusAtEnd();
    ASSERT_TRUE(routes.hasFocusedField());
    routes.fieldStartComposition();
    QKStringRef composed = nullptr, committed = nullptr;
    ASSERT_TRUE(QKStringCreateWithChars(u"\u304b\u306a", 2, composed));
    ASSERT_TRUE(QKStringCreateWithChars(u"\u4eee", 1, committed));
    routes.fieldTypeText(composed);
    // The cursor counts characters, not bytes: 2 is after both, although they take six bytes in
    // UTF-8.
    routes.fieldSetCompositionCursor(2);
    EXPECT_EQ(text(), "hello\xe3\x81\x8b\xe3\x81\xaa");
    QKRectangle rect = routes.fieldGetCompositionRect();
    EXPECT_GT(rect.height, 0);
    EXPECT_GT(rect.x, field->getRect().x) << "the cursor's caret, in window coordinates";
    // Provisional text changes what the field shows but leaves neither an undo step nor a message.
    EXPECT_TRUE(QKundolist->isEmpty());
    EXPECT_EQ(g_heard, Calls{}) << "no textChanged while composing";
    // Stopping comes before the final text is typed. Only then does the edit count: the
    // provisional characters are gone, and one undo step and one textChanged stand for the whole
    // input.
    routes.fieldStopComposition();
    routes.fieldTypeText(committed);
    EXPECT_EQ(text(), "hello\xe4\xbb\xae");
    EXPECT_EQ(g_heard, (Calls{"textChanged"}));
    EXPECT_EQ(QKundolist->count(), 1u);
    QKValueRelease(composed);
    QKValueRelease(committed);
}

} // namespace
