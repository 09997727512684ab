// The message box with a user interface (stacks/message_box_stack.cpp), in the object
// world: the stack "Message Box" of the dispatcher, with a host double in place of stack
// windows and fields. (The form without a user interface is tested with the variables.)

#include "objects/object_test_support.h"

#include "runtime/engine_state.h"
#include "script/message_box.h"
#include "stacks/message_box_stack.h"

namespace {

// Shows texts in the message box and checks which stack was opened in which mode and which card
// received the text. The fixture puts a box on the dispatcher, and show() passes a string to
// QKMessageBoxShow, which opens the box through the host if needed and then hands over the text.
// The host is a table of plain functions with no context argument, so the calls are collected in
// one static log that SetUp empties for each test.
struct HostLog {
    std::vector<std::pair<std::string, uint32_t>> opens;
    std::vector<std::pair<QKCard *, std::string>> texts;
    bool open_succeeds = true;
};
HostLog s_log;

// Setting the open mode on success matters beyond the log: the next show finds the box in its mode
// and does not ask for it to be opened again. On failure the stack is left as it was.
bool RecordOpen(QKStack *stack, uint32_t mode) {
    s_log.opens.push_back({Text(stack->getName()), mode});
    if (s_log.open_succeeds)
        stack->setOpenMode(int32_t(mode));
    return s_log.open_succeeds;
}
bool RecordText(QKCard *card, QKStringRef text) {
    s_log.texts.push_back({card, Text(text)});
    return true;
}
const QKMessageBoxHost kRecordingHost = {.openInMode = RecordOpen, .setFirstFieldText = RecordText};

class MessageBoxTest : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        s_log = HostLog{};
        QKMessageBoxSetHost(&kRecordingHost);
        // Selects the form with a user interface, the one that goes through the host.
        QKnoui = false;
    }
    void TearDown() override {
        // Null brings back the default host, so the recording one does not stay installed for
        // later tests.
        QKMessageBoxSetHost(nullptr);
        ObjectWorld::TearDown();
    }
    QKStack *makeMessageBox(uint32_t style) {
        QKStack *box = new QKStack;
        box->assignNameFromCString("Message Box");
        box->setFlag(true, style & kQKStackFlagStyleMask);
        box->addCard(new QKCard);
        // The box is looked up among the dispatcher's stacks, so it counts as existing from here
        // on.
        QKdispatcher->appendStack(box);
        return box;
    }
    void show(const char *text) {
        QKStringRef value = Str(text);
        QKExecutionContext context;
        QKMessageBoxShow(context, value);
        QKValueRelease(value);
    }
};

TEST_F(MessageBoxTest, NothingHappensWhileNoMessageBoxExists) {
    MakeChain();
    show("hello");
    EXPECT_TRUE(s_log.opens.empty());
    EXPECT_TRUE(s_log.texts.empty());
}

TEST_F(MessageBoxTest, TheBoxOpensInItsStyleModeAndItsFirstFieldTakesTheText) {
    struct Case {
        uint32_t style;
        // Styles 0 and 1 share mode 3; from there on the mode is the style plus 2, so style 4
        // gives 6.
        uint32_t mode;
    } cases[] = {{0, 3}, {1, 3}, {2, 4}, {3, 5}, {4, 6}};
    for (const Case &c : cases) {
        s_log = HostLog{};
        QKStack *box = makeMessageBox(c.style);
        EXPECT_EQ(c.mode, QKMessageBoxMode(box)) << c.style;
        show("hello");
        EXPECT_EQ((std::vector<std::pair<std::string, uint32_t>>{{"Message Box", c.mode}}), s_log.opens) << c.style;
        EXPECT_EQ((std::vector<std::pair<QKCard *, std::string>>{{box->getCurrentCard(), "hello"}}), s_log.texts);
        // The box goes at the end of each round, so the next round's box is the sole stack of that
        // name.
        QKdispatcher->destroyStack(box, true);
    }
}

TEST_F(MessageBoxTest, ABoxOpenInItsModeIsNotOpenedAgain) {
    QKStack *box = makeMessageBox(0);
    // A plain open does not put the box in mode 3, so the first show still asks the host; the
    // second finds it open in its mode and just sets the text.
    box->open();
    show("one");
    show("two");
    EXPECT_EQ(1u, s_log.opens.size());
    ASSERT_EQ(2u, s_log.texts.size());
    EXPECT_EQ("two", s_log.texts[1].second);
    box->close();
}

TEST_F(MessageBoxTest, ABoxThatCannotOpenShowsNothing) {
    makeMessageBox(0);
    s_log.open_succeeds = false;
    show("text");
    // The open is tried once, and its failure ends the call before any text is handed over.
    EXPECT_EQ(1u, s_log.opens.size());
    EXPECT_TRUE(s_log.texts.empty());
}

TEST_F(MessageBoxTest, ADeletedBoxIsForgotten) {
    QKStack *box = makeMessageBox(0);
    show("first");
    QKdispatcher->destroyStack(box, true);
    show("second");
    // The text "second" reached no card: the deleted box must not be used again, and a new one has
    // to be found afresh for "third".
    EXPECT_EQ(1u, s_log.texts.size());
    QKStack *again = makeMessageBox(2);
    show("third");
    ASSERT_EQ(2u, s_log.texts.size());
    EXPECT_EQ(again->getCurrentCard(), s_log.texts[1].first);
}

TEST_F(MessageBoxTest, TheDefaultHostOpensTheBoxInItsModeWithItsOpenMessages) {
    QKMessageBoxSetHost(nullptr);
    QKStack *box = makeMessageBox(2);
    QKCard *card = box->getCurrentCard();
    card->assignNameFromCString("MB");
    ScriptDouble::define("MB", {On("preOpenStack"), On("openStack")});
    SetScript(card, "MB");
    card->parseScript(false, true);
    // The log is emptied after the script is set up, so that it holds just the messages the show
    // sends.
    ScriptDouble::calls.clear();
    show("hello");
    EXPECT_EQ(box->getOpenCount(), 1u);
    EXPECT_EQ(box->getMode(), 4u) << "a palette's mode";
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"MB.preOpenStack", "MB.openStack"}));
    ScriptDouble::calls.clear();
    show("again");
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "open in its mode: not opened again";
    box->close();
}

} // namespace
