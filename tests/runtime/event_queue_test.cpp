// The event queue's callback records: order, dispatch, flush, and the display's wake-up.
#include "display_test_support.h"
#include "runtime/event_queue.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_log;

// The argument is the record's label.
void Log(void *argument, int dispatched) {
    s_log.push_back(std::string(static_cast<const char *>(argument)) + (dispatched ? " ran" : " cancelled"));
}

// Posts "second" while it runs.
void PostAgain(void *argument, int dispatched) {
    Log(argument, dispatched);
    // Posts only when it is really run. A cancelled call posts nothing, so a flush does not leave
    // a new record behind.
    if (dispatched)
        QKEventPostCallback(Log, const_cast<char *>("second"));
}

class EventQueue : public testing::Test {
protected:
    void SetUp() override { s_log.clear(); }
    // Empties the queue after each test, so a record left there cannot reach the next one.
    void TearDown() override { QKEventQueueFlush(); }
};

// Each call handles one record. "b" posts "second" while it runs, and that record needs a third
// call, so running a callback never dispatches another from inside it.
TEST_F(EventQueue, RecordsAreDispatchedOneAtATimeInPostingOrder) {
    EXPECT_FALSE(QKEventQueueDispatchNext());
    ASSERT_TRUE(QKEventPostCallback(Log, const_cast<char *>("a")));
    ASSERT_TRUE(QKEventPostCallback(PostAgain, const_cast<char *>("b")));
    EXPECT_FALSE(QKEventQueueIsEmpty());
    EXPECT_TRUE(QKEventQueueDispatchNext());
    EXPECT_EQ(s_log, (std::vector<std::string>{"a ran"}));
    EXPECT_TRUE(QKEventQueueDispatchNext());
    EXPECT_TRUE(QKEventQueueDispatchNext()) << "a record posted while another runs waits its turn";
    EXPECT_FALSE(QKEventQueueDispatchNext());
    EXPECT_EQ(s_log, (std::vector<std::string>{"a ran", "b ran", "second ran"}));
    EXPECT_TRUE(QKEventQueueIsEmpty());
}

TEST_F(EventQueue, FlushingTellsEveryCallbackItWillNotRun) {
    QKEventPostCallback(Log, const_cast<char *>("a"));
    QKEventPostCallback(Log, const_cast<char *>("b"));
    QKEventQueueFlush();
    EXPECT_EQ(s_log, (std::vector<std::string>{"a cancelled", "b cancelled"}));
    EXPECT_FALSE(QKEventQueueDispatchNext());
}

TEST_F(EventQueue, PostingWakesTheDisplaysWait) {
    FakeDisplayPlatform::reset();
    // The platform is set before the display is built, and the display is deleted before the
    // platform is taken away.
    QKDisplaySetPlatform(&FakeDisplayPlatform::table());
    QKDisplay *display = new QKDisplay;
    QKdisplay = display;
    QKEventPostCallback(Log, const_cast<char *>("a"));
    EXPECT_EQ(FakeDisplayPlatform::wakes, 1);
    // The posted record is still queued and is flushed in TearDown, after the display is gone, so
    // the global must not keep pointing at it.
    QKdisplay = nullptr;
    delete display;
    QKDisplaySetPlatform(nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Every kind over a small engine: stacks and cards whose event operations record what
// reaches them, beside the handlers of the script double. Every time is explicit.

#include "engine_world.h"
#include "script/debugger_state.h"
#include "objects/object_events.h"
#include "objects/object_handle.h"
#include "script/script_state.h"
#include "objects/control.h"
#include "stacks/card.h"

namespace {

std::string Text(QKStringRef text) {
    return WorldText(text);
}

// The operations an event reaches, logged as "<label> <operation> <arguments>" beside the
// handlers' calls; a mouse-up with messages locked says so.
struct EventRecorder {
    std::string label;
    // Lets a test change engine state in the middle of a dispatch, between two operations that
    // come from one record.
    std::function<void()> then; // runs after each logged operation
    void log(const std::string &entry) {
        // Operations and script handlers write to the same list, so the expectations also check
        // their order relative to each other.
        EngineWorld::calls().push_back(label + " " + entry);
        if (then)
            then();
    }
};

// Expanded in four classes with different bases, giving each its own recorder and overrides. The
// operations that return a bool always answer true. Mouse-up is the one that also shows whether
// messages were locked while it ran.
#define QK_RECORDED_EVENT_OPERATIONS                                                                    \
    bool mouseDown(uint16_t b) override { return logged("mouseDown " + std::to_string(b)); }          \
    bool mouseDoubleDown(uint16_t b) override { return logged("mouseDoubleDown " + std::to_string(b)); } \
    bool mouseUp(uint16_t b) override {                                                               \
        return logged("mouseUp " + std::to_string(b) + (QKlockmessages ? " locked" : ""));            \
    }                                                                                                 \
    bool mouseDoubleUp(uint16_t b) override { return logged("mouseDoubleUp " + std::to_string(b)); }  \
    bool mouseMove(int16_t x, int16_t y) override {                                                   \
        return logged("mouseMove " + std::to_string(x) + "," + std::to_string(y));                    \
    }                                                                                                 \
    void mouseUnfocus() override { logged("mouseUnfocus"); }                                          \
    void keyFocus() override { logged("keyFocus"); }                                                  \
    void keyUnfocus() override { logged("keyUnfocus"); }                                              \
    bool keyDown(QKStringRef text, uint32_t code) override { return logged(KeyEntry("keyDown", text, code)); } \
    bool keyUp(QKStringRef text, uint32_t code) override { return logged(KeyEntry("keyUp", text, code)); }     \
    bool logged(const std::string &entry) {                                                           \
        recorder.log(entry);                                                                          \
        return true;                                                                                  \
    }                                                                                                 \
    EventRecorder recorder;

// The macro above uses this function, which works because the macro is first expanded further
// down. The code is printed as upper-case hex without a prefix: 0x61 with the text a gives
// "keyDown 'a' 61", and a key without text gives empty quotes.
std::string KeyEntry(const char *operation, QKStringRef text, uint32_t code) {
    char hex[16];
    snprintf(hex, sizeof hex, "%X", unsigned(code));
    return std::string(operation) + " '" + Text(text) + "' " + hex;
}

// Also logs the numeric parameters of the messages it is sent.
class RecordingStack : public QKStack {
public:
    QK_RECORDED_EVENT_OPERATIONS
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override {
        std::string entry = "sent " + WorldText(name);
        for (QKParameter *p = parameters; p != nullptr; p = p->next)
            if (QKValueGetTypeCode(p->getValue()) == kQKValueTypeCodeNumber)
                entry += " " + std::to_string(QKNumberFetchAsInteger(static_cast<QKNumberRef>(p->getValue())));
        // The log entry is written before the call goes on to the base class, so "sent
        // mouseRelease 2" comes ahead of the handler's own entry. Only numbers are added to it;
        // parameters of other types are left out.
        if (kind == 1 && pass_up == this)
            recorder.log(entry);
        return QKStack::handle(kind, name, parameters, pass_up);
    }
};

class RecordingCard : public QKCard {
public:
    QK_RECORDED_EVENT_OPERATIONS
};

class RecordingGrabber : public QKObject {
public:
    QK_RECORDED_EVENT_OPERATIONS
};

class RecordingControl : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override { return "button"; }
    // No test here copies a control, so null is enough.
    QKControl *clone(bool, int16_t, int16_t) override { return nullptr; }
    QK_RECORDED_EVENT_OPERATIONS
};

// Kept apart from the calls list, so callbacks can be checked without regard to operations and
// handlers.
std::vector<std::string> s_callbacks;
void Note(void *argument, int dispatched) {
    s_callbacks.push_back(std::string(static_cast<const char *>(argument)) + (dispatched ? " ran" : " cancelled"));
}

// The queue as "kind:stack-or-object" entries; pointer records add their point or state.
std::string Describe(const QKEvent &e) {
    std::string s = std::to_string(e.kind);
    switch (e.kind) {
    case kQKEventMouseMove:
        return s + " move " + std::to_string(e.move.x) + "," + std::to_string(e.move.y);
    case kQKEventButton:
        return s + " button " + std::to_string(e.button.state);
    case kQKEventScaleChange: {
        char f[32];
        snprintf(f, sizeof f, "%g", double(e.scale.factor));
        return s + " scale " + f;
    }
    default:
        return s;
    }
}

// Walks the records through their next links without removing any, so a test can look at the queue
// and still dispatch it afterwards.
std::vector<std::string> Queue() {
    std::vector<std::string> out;
    for (const QKEvent *e = QKEventQueueFirst(); e != nullptr; e = e->next)
        out.push_back(Describe(*e));
    return out;
}

// Runs until the queue is empty, which includes records that handlers post along the way.
void DispatchAll() {
    while (QKEventQueueDispatchNext()) {
    }
}

class EventDispatch : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        s_callbacks.clear();
        // All of this is global and would carry over from one test to the next: a leftover release
        // time or click count could turn a first press into a double click.
        QKmousestack = QKclickstack = nullptr;
        QKmouseloc = QKclickloc = QKPoint{0, 0};
        QKlastreleasetime = QKclickcount = 0;
        QKtripleclick = false;
        QKbuttonstate = QKmodifierstate = 0;
        QKeventtime = 0;
        // The times and distances in the button tests are worked out from these two values: 250
        // for the interval and 4 for the distance.
        QKdoubleclickinterval = 250;
        QKdoubleclickdelta = 4;
    }
    void TearDown() override {
        // Flushed first, while the dispatcher and the stacks that the records refer to still
        // exist.
        QKEventQueueFlush();
        // The grabbers are locals of the test bodies, so the dispatcher must not keep one for the
        // next test.
        QKdispatcher->setMouseGrabber(nullptr);
        QKmousestack = QKclickstack = nullptr;
        QKdefaultstack = QKhomestack = nullptr;
        QKquitflag = 0;
        QKabortflag = false;
        QKlockmessages = false;
        EngineWorld::TearDown();
    }
    // A main stack of the dispatcher with a recording card; the labels are the stack's name
    // and the name with " card".
    RecordingStack *stack(const char *name, const char *script = "", bool with_card = true) {
        // The stack is handed to the dispatcher below and the tests do not delete it. Without a
        // card, the stack itself is what receives the wheel keys.
        RecordingStack *s = new RecordingStack;
        s->recorder.label = name;
        s->assignNameFromCString(name);
        QKStringRef text = nullptr;
        QKStringCreateWithCString(script, text);
        s->setScriptValue(text);
        QKValueRelease(text);
        if (with_card) {
            RecordingCard *card = new RecordingCard;
            card->recorder.label = std::string(name) + " card";
            s->addCard(card);
        }
        QKdispatcher->appendStack(s);
        return s;
    }
    RecordingStack *mouseStack(const char *name = "A", const char *script = "") {
        RecordingStack *s = stack(name, script);
        // Moves, buttons and wheel records are ignored for any stack but the mouse stack unless
        // there is a grabber, so most pointer tests start from here.
        QKmousestack = s;
        return s;
    }
    // Posts one button record of any state, releases included, and dispatches it at once so that
    // the next call sees its effect on the click state. The arguments are in a different order
    // from QKEventPostButton, where the modifiers come before the state. Buttons count from 0
    // here, while the operations report them from 1.
    void press(QKStack *s, uint32_t time, uint8_t state = kQKButtonPress, uint8_t button = 0, uint16_t modifiers = 0) {
        ASSERT_TRUE(QKEventPostButton(s, time, modifiers, state, button));
        DispatchAll();
    }
    void moveTo(QKStack *s, uint32_t time, int16_t x, int16_t y) {
        ASSERT_TRUE(QKEventPostMouseMove(s, time, 0, x, y));
        DispatchAll();
    }
};

using Calls = std::vector<std::string>;

// -- posting rules ---------------------------------------------------------------------

TEST_F(EventDispatch, PointerMovesCollapseOnlyWhileTheStacksLastPointerRecordIsAMove) {
    RecordingStack *a = stack("A"), *b = stack("B");
    for (int16_t i = 0; i < 10; i++)
        ASSERT_TRUE(QKEventPostMouseMove(a, 1000 + i, 0, i, i));
    EXPECT_EQ(Calls{"10 move 9,9"}, Queue()) << "ten moves leave the last one";
    QKEventQueueFlush();

    // A press takes its click position from the last move before it. If the later move replaced
    // the earlier one across the press, the click would land at 2,2 instead of 1,1.
    QKEventPostMouseMove(a, 1, 0, 1, 1);
    QKEventPostButton(a, 2, 0, kQKButtonPress, 0);
    QKEventPostMouseMove(a, 3, 0, 2, 2);
    EXPECT_EQ((Calls{"10 move 1,1", "8 button 1", "10 move 2,2"}), Queue()) << "never across a press";
    QKEventQueueFlush();

    // Another stack's records and non-pointer records do not stand between.
    QKEventPostMouseMove(a, 1, 0, 1, 1);
    QKEventPostButton(b, 2, 0, kQKButtonPress, 0);
    QKEventPostCallback(Note, const_cast<char *>("c"));
    QKEventPostMouseMove(b, 3, 0, 5, 5);
    // The older move of A is removed and the new one goes to the tail, behind B's move, instead of
    // being updated in place.
    QKEventPostMouseMove(a, 4, 0, 2, 2);
    EXPECT_EQ((Calls{"8 button 1", "0", "10 move 5,5", "10 move 2,2"}), Queue());
    QKEventQueueFlush();

    // Nor do enter, leave and wheel records let moves collapse across them.
    QKEventPostMouseMove(a, 1, 0, 1, 1);
    QKEventPostEnterLeave(a, 0, true);
    QKEventPostMouseMove(a, 2, 0, 2, 2);
    QKEventPostWheel(a, 3, 0, 0, 1);
    QKEventPostMouseMove(a, 4, 0, 3, 3);
    EXPECT_EQ((Calls{"10 move 1,1", "7", "10 move 2,2", "9", "10 move 3,3"}), Queue());
}

TEST_F(EventDispatch, AtMostOneScaleChangeIsPendingPerStack) {
    RecordingStack *a = stack("A"), *b = stack("B");
    QKEventPostScaleChange(a, 1.5f);
    QKEventPostScaleChange(b, 2.0f);
    QKEventPostMouseMove(a, 1, 0, 0, 0);
    // Replaces A's first change and takes a new place at the tail, after the move. B's pending
    // change is left alone, so each stack ends with its own last factor.
    QKEventPostScaleChange(a, 3.0f);
    EXPECT_EQ((Calls{"6 scale 2", "10 move 0,0", "6 scale 3"}), Queue());
    DispatchAll();
    EXPECT_EQ(3.0f, a->getScaleFactor());
    EXPECT_EQ(2.0f, b->getScaleFactor());
}

TEST_F(EventDispatch, PostingWakesTheWaitForEveryKind) {
    // The fixture's display is replaced by one built over the fake platform, whose wake function
    // counts its calls.
    delete QKdisplay;
    FakeDisplayPlatform::reset();
    QKDisplaySetPlatform(&FakeDisplayPlatform::table());
    QKdisplay = new QKDisplay;
    RecordingStack *a = stack("A");
    char16_t text[] = u"ab";
    QKEvent *appended = nullptr;
    EXPECT_TRUE(QKEventPostQuitRequest());
    EXPECT_TRUE(QKEventPostSuspend());
    EXPECT_TRUE(QKEventPostResume());
    EXPECT_TRUE(QKEventPostScaleChange(a, 2));
    EXPECT_TRUE(QKEventPostEnterLeave(a, 0, true));
    EXPECT_TRUE(QKEventPostButton(a, 1, 0, kQKButtonPress, 0));
    EXPECT_TRUE(QKEventPostWheel(a, 1, 0, 1, 0));
    EXPECT_TRUE(QKEventPostMouseMove(a, 1, 0, 1, 1));
    EXPECT_TRUE(QKEventPostFocus(a, true));
    EXPECT_TRUE(QKEventPostKey(a, 0, 65, 0));
    EXPECT_TRUE(QKEventPostTextInput(a, true, 1, text, 2));
    // The low-level append wakes the wait as well, which makes twelve wakes for twelve records.
    EXPECT_TRUE(QKEventQueueAppend(kQKEventSuspend, appended));
    EXPECT_EQ(12, FakeDisplayPlatform::wakes);
    ASSERT_NE(nullptr, appended);
    EXPECT_EQ(nullptr, appended->next) << "appended at the tail";
    QKEventQueueFlush();
    delete QKdisplay;
    QKDisplaySetPlatform(nullptr);
    // Leaves an ordinary display behind in place of the one deleted at the start.
    QKdisplay = new QKDisplay;
}

// -- quit, suspend, resume, menus ---------------------------------------------------------

TEST_F(EventDispatch, AQuitRequestQuitsOnlyWhenShutDownRequestIsNotTaken) {
    // In these scripts a plain "on" line takes the message, while one ending in "passes" lets it
    // go on. The first form therefore stops the quit and the second allows it.
    QKStack *main = stack("Main", "on shutDownRequest\non shutDown\n");
    QKdefaultstack = main;
    QKEventPostQuitRequest();
    DispatchAll();
    EXPECT_EQ(Calls{"shutDownRequest"}, calls());
    EXPECT_EQ(0u, QKquitflag) << "a handler that takes the request keeps the engine running";

    calls().clear();
    QKStack *passing = stack("Passing", "on shutDownRequest passes\non shutDown\n");
    QKdefaultstack = passing;
    // Set to values the quit has to undo, since otherwise the checks on the trace state below
    // would prove nothing.
    QKtraceflag = true;
    QKtraceuntil = 3;
    QKEventPostQuitRequest();
    DispatchAll();
    EXPECT_EQ((Calls{"shutDownRequest", "shutDown"}), calls());
    EXPECT_EQ(1u, QKquitflag);
    EXPECT_TRUE(QKabortflag);
    EXPECT_FALSE(QKtraceflag);
    EXPECT_EQ(kQKTraceUntilNone, QKtraceuntil);
}

TEST_F(EventDispatch, SuspendAndResumeGoToTheDefaultStacksCurrentCard) {
    // No mouse stack is set, as these two messages depend on the default stack alone.
    QKdefaultstack = stack("Main", "on suspend\non resume\n");
    QKEventPostSuspend();
    QKEventPostResume();
    DispatchAll();
    EXPECT_EQ((Calls{"suspend", "resume"}), calls());
}

TEST_F(EventDispatch, MenuRecordsSendToTheirObjectWhileItExists) {
    QKStack *menu = stack("Menu", "on mouseDown\non menuPick\n");
    QKObjectHandle *handle = menu->getCurrentCard()->getHandle();
    ASSERT_NE(nullptr, handle);
    QKTestString pick(u"Open");
    QKEventPostMenuMouseDown(handle);
    QKEventPostMenuPick(handle, pick.get());
    // The test holds one reference and the two queued records one each, which makes 3. After the
    // dispatch only the test's own is left.
    EXPECT_EQ(3u, handle->getReferenceCount()) << "each record holds one reference";
    DispatchAll();
    EXPECT_EQ((Calls{"mouseDown ", "menuPick Open"}), calls()) << "mouseDown with one empty parameter";
    EXPECT_EQ(1u, handle->getReferenceCount()) << "dispatched records let theirs go";
    handle->release();

    // An object gone before its record runs gets nothing.
    calls().clear();
    RecordingGrabber *gone = new RecordingGrabber;
    QKObjectHandle *weak = gone->getHandle();
    QKEventPostMenuPick(weak, pick.get());
    QKEventPostMenuMouseDown(weak);
    // The test lets go of its reference first, so the two queued records alone keep the handle
    // alive once the object is deleted.
    weak->release();
    delete gone;
    DispatchAll();
    EXPECT_TRUE(calls().empty());
}

// -- enter, leave, moves ------------------------------------------------------------------

TEST_F(EventDispatch, EnteringMakesTheMouseStackAndMovesToTheRecordedPositionLeavingUnfocuses) {
    RecordingStack *a = stack("A"), *b = stack("B");
    // An enter record carries no position of its own, so the move it causes uses the last known
    // mouse position.
    QKmouseloc = QKPoint{12, 34};
    QKEventPostEnterLeave(a, 99, true);
    DispatchAll();
    EXPECT_EQ(a, QKmousestack);
    EXPECT_EQ(Calls{"A mouseMove 12,34"}, calls());

    calls().clear();
    QKEventPostEnterLeave(b, 0, false);
    DispatchAll();
    EXPECT_EQ(a, QKmousestack) << "leaving a stack that is not the mouse stack changes nothing";
    EXPECT_TRUE(calls().empty());

    RecordingGrabber grabber;
    grabber.recorder.label = "grabber";
    QKdispatcher->setMouseGrabber(&grabber);
    // The grabber takes the move, but B still becomes the mouse stack.
    QKEventPostEnterLeave(b, 0, true);
    DispatchAll();
    EXPECT_EQ(b, QKmousestack);
    EXPECT_EQ(Calls{"grabber mouseMove 12,34"}, calls()) << "the grabber gets the move";
    QKdispatcher->setMouseGrabber(nullptr);

    calls().clear();
    // This time B is the mouse stack, so leaving clears it and unfocuses it. No stack is under the
    // pointer afterwards.
    QKEventPostEnterLeave(b, 0, false);
    DispatchAll();
    EXPECT_EQ(nullptr, QKmousestack);
    EXPECT_EQ(Calls{"B mouseUnfocus"}, calls());
}

TEST_F(EventDispatch, MovesSetTheMousePositionTimeAndModifiersAndGoToTheGrabberOrTheMouseStack) {
    RecordingStack *a = mouseStack(), *b = stack("B");
    QKEventPostMouseMove(a, 5000, kQKModifierShift, 7, 8);
    DispatchAll();
    EXPECT_EQ(Calls{"A mouseMove 7,8"}, calls());
    EXPECT_EQ(7, QKmouseloc.x);
    EXPECT_EQ(8, QKmouseloc.y);
    EXPECT_EQ(5000u, QKeventtime);
    EXPECT_EQ(kQKModifierShift, QKmodifierstate);

    calls().clear();
    // The mouse stack is A, so this record is dropped whole: the time stays 5000 as well.
    QKEventPostMouseMove(b, 5001, 0, 1, 1);
    DispatchAll();
    EXPECT_TRUE(calls().empty()) << "another stack's move without a grabber is ignored";
    EXPECT_EQ(5000u, QKeventtime);

    RecordingGrabber grabber;
    grabber.recorder.label = "grabber";
    QKdispatcher->setMouseGrabber(&grabber);
    // A grabber makes a record for B count although A is still the mouse stack, and the mouse
    // position follows it.
    QKEventPostMouseMove(b, 5002, 0, 3, 4);
    DispatchAll();
    EXPECT_EQ(Calls{"grabber mouseMove 3,4"}, calls());
    EXPECT_EQ(3, QKmouseloc.x);
    QKdispatcher->setMouseGrabber(nullptr);
}

// -- buttons ------------------------------------------------------------------------------

TEST_F(EventDispatch, AQuickSecondPressNearTheFirstIsADoubleClickOneFourPixelsAwayIsNot) {
    struct Case {
        int16_t movement;
        const char *second;
    } cases[] = {{3, "A mouseDoubleDown 1"}, {4, "A mouseDown 1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.movement);
        calls().clear();
        // The second round starts again at 9990, earlier than the first round's release at 10100,
        // so the click history is cleared.
        QKlastreleasetime = QKclickcount = 0;
        RecordingStack *a = mouseStack();
        moveTo(a, 9990, 10, 10);
        press(a, 10000);
        press(a, 10100, kQKButtonRelease);
        // The second press is compared with the place of the first, at x 10. A pointer at 13 is
        // within the distance of 4, while one at 14 has reached it and gives a plain press.
        moveTo(a, 10150, int16_t(10 + c.movement), 10);
        press(a, 10200);
        EXPECT_EQ((Calls{"A mouseMove 10,10", "A mouseDown 1", "A mouseUp 1",
                         "A mouseMove " + std::to_string(10 + c.movement) + ",10", c.second}),
                  calls());
    }
}

TEST_F(EventDispatch, TheIntervalIsMeasuredFromTheLastReleaseAndTheReleaseAfterADoubleDownIsDoubleUp) {
    RecordingStack *a = mouseStack();
    press(a, 10000);
    press(a, 10010, kQKButtonRelease);
    // The limit is exclusive: 10260 less the release at 10010 is exactly 250, so this is a plain
    // press. The next comes 249 after the release at 10270. Measured from the previous press it
    // would be 259 and not a double click, which shows that the release is what counts.
    press(a, 10260); // 250 after the release: not below the interval
    press(a, 10270, kQKButtonRelease);
    press(a, 10519); // 249 after
    press(a, 10530, kQKButtonRelease);
    EXPECT_EQ((Calls{"A mouseDown 1", "A mouseUp 1", "A mouseDown 1", "A mouseUp 1", "A mouseDoubleDown 1",
                     "A mouseDoubleUp 1"}),
              calls());
}

TEST_F(EventDispatch, TheThirdQuickPressSetsTheTripleClickFlagTheFourthClearsIt) {
    RecordingStack *a = mouseStack();
    std::vector<bool> triple;
    // Presses come at 20000, 20100, 20200 and 20300, each released 50 later, so every gap is 50
    // and well inside the interval.
    for (uint32_t i = 0; i < 4; i++) {
        press(a, 20000 + i * 100);
        // Read while the button is still down. The third press arrives as an ordinary mouseDown,
        // so this flag is what tells it from a first press.
        triple.push_back(QKtripleclick);
        press(a, 20000 + i * 100 + 50, kQKButtonRelease);
    }
    EXPECT_EQ((Calls{"A mouseDown 1", "A mouseUp 1", "A mouseDoubleDown 1", "A mouseDoubleUp 1", "A mouseDown 1",
                     "A mouseUp 1", "A mouseDown 1", "A mouseUp 1"}),
              calls());
    EXPECT_EQ((std::vector<bool>{false, false, true, false}), triple);
    EXPECT_EQ(3u, QKclickcount) << "the counter has no upper bound";
    // The last release was at 20350, so this press is 150 later and continues the same series.
    press(a, 20500);
    EXPECT_EQ(4u, QKclickcount);
}

TEST_F(EventDispatch, APressKeepsTheButtonsTimeModifiersAndClickPosition) {
    RecordingStack *a = mouseStack();
    QKmouseloc = QKPoint{40, 50};
    press(a, 30000, kQKButtonPress, 2, kQKModifierControl);
    EXPECT_EQ(Calls{"A mouseDown 3"}, calls()) << "buttons are numbered from 1 for the operations";
    // Each button has its own bit, counted from 0: button 2 gives 0x4, adding button 0 gives 0x5,
    // and releasing button 2 leaves 0x1.
    EXPECT_EQ(0x4, QKbuttonstate);
    EXPECT_EQ(30000u, QKeventtime);
    EXPECT_EQ(kQKModifierControl, QKmodifierstate);
    EXPECT_EQ(a, QKclickstack);
    EXPECT_EQ(40, QKclickloc.x);
    EXPECT_EQ(50, QKclickloc.y);
    press(a, 30100, kQKButtonPress, 0);
    EXPECT_EQ(0x5, QKbuttonstate);
    press(a, 30200, kQKButtonRelease, 2);
    EXPECT_EQ(0x1, QKbuttonstate);
    EXPECT_EQ(30200u, QKlastreleasetime);
}

TEST_F(EventDispatch, ButtonsOfAnotherStackGoOnlyToAGrabber) {
    mouseStack();
    RecordingStack *b = stack("B");
    // The mouse stack is A, so without a grabber the press is dropped before any state is changed.
    press(b, 40000);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(0, QKbuttonstate) << "an ignored record changes nothing";
    EXPECT_EQ(0u, QKeventtime);

    RecordingGrabber grabber;
    grabber.recorder.label = "grabber";
    QKdispatcher->setMouseGrabber(&grabber);
    press(b, 40100);
    EXPECT_EQ(Calls{"grabber mouseDown 1"}, calls());
    QKdispatcher->setMouseGrabber(nullptr);
}

TEST_F(EventDispatch, AReleaseOutsideSendsMouseUpWithMessagesLockedThenMouseRelease) {
    RecordingStack *a = mouseStack("A", "on mouseRelease\n");
    press(a, 50000);
    press(a, 50010, kQKButtonRelease);
    // Only 90 after the release at 50010. The mouse button is then released outside, and the log
    // shows mouseUp, not mouseDoubleUp, even though a double down came before.
    press(a, 50100); // a double down
    // A second press does not set this flag, so it is set by hand to show that the release outside
    // clears it.
    QKtripleclick = true;
    press(a, 50200, kQKButtonReleaseOutside, 1);
    EXPECT_EQ((Calls{"A mouseDown 1", "A mouseUp 1", "A mouseDoubleDown 1", "A mouseUp 2 locked",
                     "A sent mouseRelease 2", "mouseRelease "}),
              calls());
    EXPECT_FALSE(QKlockmessages) << "the lock is restored";
    EXPECT_FALSE(QKtripleclick);
    EXPECT_EQ(0u, QKclickcount);
    EXPECT_EQ(50200u, QKlastreleasetime);

    // Locked before, it stays locked, and the release message is not delivered.
    calls().clear();
    QKlockmessages = true;
    // The earlier lock has to be put back as it was found. Unlocking at the end regardless would
    // let messages through that the caller had shut off.
    press(a, 50300, kQKButtonReleaseOutside, 0);
    EXPECT_EQ(Calls{"A mouseUp 1 locked"}, calls());
    EXPECT_TRUE(QKlockmessages);
}

// -- wheel, focus, keys, text input -------------------------------------------------------

TEST_F(EventDispatch, AWheelRecordWithBothDeltasGivesTwoKeysVerticalFirst) {
    RecordingStack *a = mouseStack();
    // The last argument is the vertical delta: positive gives FF1D and negative FF1C. The one
    // before it is horizontal: negative gives FF1E and positive FF1F. The size does not matter, as
    // 120 and 1 both give one key.
    QKEventPostWheel(a, 60000, kQKModifierAlt, -120, 120);
    QKEventPostWheel(a, 60001, 0, 120, -120);
    // With both deltas at zero no key is sent, but the record still sets the time and the
    // modifiers.
    QKEventPostWheel(a, 60002, 0, 0, 0);
    DispatchAll();
    EXPECT_EQ((Calls{"A card keyDown '' FF1D", "A card keyDown '' FF1E", "A card keyDown '' FF1C",
                     "A card keyDown '' FF1F"}),
              calls())
        << "the card under the pointer takes them";
    EXPECT_EQ(60002u, QKeventtime);
    EXPECT_EQ(0, QKmodifierstate);

    calls().clear();
    RecordingStack *bare = stack("Bare", "", false);
    // From here A is no longer the mouse stack, so its record posted below is ignored.
    QKmousestack = bare;
    QKEventPostWheel(bare, 60003, 0, 0, 1);
    QKEventPostWheel(a, 60004, 0, 0, 1);
    DispatchAll();
    EXPECT_EQ(Calls{"Bare keyDown '' FF1D"}, calls()) << "a stack without a card takes it; another stack's is ignored";
}

TEST_F(EventDispatch, TheWheelGoesToTheCardsControlUnderThePointerLookedUpForEachKey) {
    RecordingStack *a = mouseStack();
    QKCard *card = a->getCurrentCard();
    RecordingControl *control = new RecordingControl;
    control->recorder.label = "control";
    // The control gets its id from the stack and is then added to both the stack and the card. The
    // card must hold it before findEntry can give the entry that marks it as under the pointer.
    control->setId(a->newId());
    a->appendControl(control);
    card->addControl(control);
    card->setMouseEntry(card->findEntry(control));
    // The first key's handler takes the pointer off the control.
    control->recorder.then = [card] { card->setMouseEntry(nullptr); };
    QKEventPostWheel(a, 1, 0, 1, 1);
    DispatchAll();
    EXPECT_EQ((Calls{"control keyDown '' FF1D", "A card keyDown '' FF1F"}), calls());
}

TEST_F(EventDispatch, FocusRecordsFocusAndUnfocusTheirObject) {
    RecordingStack *a = stack("A");
    // The target here is a card and the next one a stack, so a focus record can name either.
    QKEventPostFocus(a->getCurrentCard(), true);
    QKEventPostFocus(a, false);
    DispatchAll();
    EXPECT_EQ((Calls{"A card keyFocus", "A keyUnfocus"}), calls());
}

TEST_F(EventDispatch, KeyRecordsGiveKeyDownThenKeyUpToTheGrabberOrTheirObject) {
    RecordingStack *a = stack("A");
    // The last argument is the character. Zero stands for a key without text, which reaches the
    // operations as an empty string.
    QKEventPostKey(a, kQKModifierShift, 0xFF0D, 0);
    QKEventPostKey(a, 0, 0x61, u'a');
    QKEventPostKey(a, 0, 0x20AC, u'\u20AC');
    DispatchAll();
    EXPECT_EQ((Calls{"A keyDown '' FF0D", "A keyUp '' FF0D", "A keyDown 'a' 61", "A keyUp 'a' 61",
                     "A keyDown '\u20AC' 20AC", "A keyUp '\u20AC' 20AC"}),
              calls());
    // The modifiers are those of the last record, so the Shift of the first is gone.
    EXPECT_EQ(0, QKmodifierstate);

    calls().clear();
    RecordingGrabber grabber;
    grabber.recorder.label = "grabber";
    QKdispatcher->setMouseGrabber(&grabber);
    QKEventPostKey(a, kQKModifierControl, 0x62, u'b');
    DispatchAll();
    EXPECT_EQ((Calls{"grabber keyDown 'b' 62", "grabber keyUp 'b' 62"}), calls());
    EXPECT_EQ(kQKModifierControl, QKmodifierstate);
    QKdispatcher->setMouseGrabber(nullptr);
}

TEST_F(EventDispatch, TextInputWithoutAFocusedFieldIsDroppedAndItsCopyFreed) {
    RecordingStack *a = mouseStack();
    char16_t characters[] = u"\u3042\u3044";
    ASSERT_TRUE(QKEventPostTextInput(a, true, 1, characters, 2));
    // Changed after posting, so the check below fails if the record only points at the caller's
    // buffer.
    characters[0] = u'x';
    const QKEvent *record = QKEventQueueFirst();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(u'\u3042', record->text_input.characters[0]) << "the characters are copied";
    EXPECT_EQ(2u, record->text_input.count);
    DispatchAll();
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(QKEventQueueIsEmpty());
}

// -- purge, filter, click scan, flush -----------------------------------------------------

TEST_F(EventDispatch, PurgingAStackRemovesItsRecordsButNotMenuRecordsOrCallbacks) {
    RecordingStack *a = stack("A", "on menuPick\n"), *b = stack("B");
    // The menu record refers to the card through this handle, not to the stack, so it outlives the
    // purge and is still delivered.
    QKObjectHandle *handle = a->getCurrentCard()->getHandle();
    QKTestString pick(u"Item");
    char16_t characters[] = u"k";
    QKEventPostMouseMove(a, 1, 0, 1, 1);
    QKEventPostButton(a, 2, 0, kQKButtonPress, 0);
    QKEventPostMenuPick(handle, pick.get());
    QKEventPostCallback(Note, const_cast<char *>("c"));
    QKEventPostScaleChange(a, 2);
    QKEventPostWheel(a, 3, 0, 0, 1);
    QKEventPostEnterLeave(a, 0, true);
    QKEventPostMouseMove(b, 4, 0, 2, 2);
    QKEventPostKey(a, 0, 65, 0);
    QKEventPostFocus(a, true);
    QKEventPostTextInput(a, false, 0, characters, 1);
    // Of ten records three are left: the menu pick, the callback and the move for B. The callback
    // has been neither run nor cancelled.
    QKEventQueuePurgeObject(a);
    EXPECT_EQ((Calls{"5", "0", "10 move 2,2"}), Queue());
    EXPECT_TRUE(s_callbacks.empty());
    DispatchAll();
    EXPECT_EQ(Calls{"menuPick Item"}, calls());
    handle->release();
}

TEST_F(EventDispatch, DestroyingAnObjectPurgesTheRecordsAimedAtIt) {
    // Never given to the dispatcher, so the test deletes it itself.
    QKStack *loose = new QKStack;
    QKEventPostMouseMove(loose, 1, 0, 1, 1);
    QKEventPostButton(loose, 2, 0, kQKButtonPress, 0);
    QKEventPostKey(loose, 0, 65, 0);
    QKEventPostCallback(Note, const_cast<char *>("c"));
    delete loose;
    EXPECT_EQ(Calls{"0"}, Queue()) << "no record is left to reach the freed stack";
}

TEST_F(EventDispatch, FilterKeepsTheAnsweredRecordsInOrderAndTellsDroppedCallbacks) {
    RecordingStack *a = stack("A");
    QKEventPostCallback(Note, const_cast<char *>("first"));
    QKEventPostMouseMove(a, 1, 0, 1, 1);
    QKEventPostCallback(Note, const_cast<char *>("second"));
    QKEventPostButton(a, 2, 0, kQKButtonPress, 0);
    QKEventPostSuspend();
    int asked = 0;
    // The lambda captures nothing and counts through the data pointer. It keeps the callback
    // "first", the move and the suspend. The press is dropped silently, while the callback
    // "second" is told that it will not run.
    QKEventQueueFilter(
        [](void *data, const QKEvent &e) {
            ++*static_cast<int *>(data);
            return e.kind == kQKEventMouseMove || e.kind == kQKEventSuspend ||
                   (e.kind == kQKEventCallback && std::string(static_cast<const char *>(e.callback.argument)) == "first");
        },
        &asked);
    EXPECT_EQ(5, asked) << "one walk";
    EXPECT_EQ((Calls{"0", "10 move 1,1", "2"}), Queue());
    EXPECT_EQ(Calls{"second cancelled"}, s_callbacks);
    // The tail is right after a filter that dropped the last record.
    QKEventQueueFilter([](void *, const QKEvent &e) { return e.kind != kQKEventSuspend; }, nullptr);
    // The suspend just dropped was the tail. The new record must be linked after the move, so a
    // tail still pointing at the removed record would lose it.
    QKEventPostResume();
    EXPECT_EQ((Calls{"0", "10 move 1,1", "3"}), Queue());
}

// Button 1 here is button 0 in the records. Its press at time 2 is not ended by the other button's
// press at 4 or by the plain release at 5, but by the second press at 6. Every pointer record up
// to that one is removed, B's move included, while the key and the later move stay.
TEST_F(EventDispatch, TakeClickRemovesThePointerRecordsUpToTheRecordThatEndsThePress) {
    RecordingStack *a = mouseStack(), *b = stack("B");
    QKEventPostMouseMove(b, 1, 0, 5, 6);
    QKEventPostKey(a, 0, 65, 0);
    QKEventPostButton(a, 2, kQKModifierShift, kQKButtonPress, 0);
    QKEventPostMouseMove(a, 3, 0, 7, 8);
    QKEventPostButton(a, 4, 0, kQKButtonPress, 1); // another button
    QKEventPostButton(a, 5, 0, kQKButtonRelease, 0);
    QKEventPostButton(a, 6, kQKModifierAlt, kQKButtonPress, 0);
    QKEventPostMouseMove(a, 7, 0, 9, 9);
    ASSERT_TRUE(QKEventQueueTakeClick(1));
    EXPECT_EQ((Calls{"12", "10 move 9,9"}), Queue());
    EXPECT_EQ(kQKModifierAlt, QKmodifierstate) << "the ending record's modifiers";
    // The stack comes from the press, although the position comes from a move over B.
    EXPECT_EQ(a, QKclickstack);
    EXPECT_EQ(5, QKclickloc.x) << "the last move before the press";
    EXPECT_EQ(6, QKclickloc.y);
    EXPECT_TRUE(calls().empty()) << "nothing is dispatched";
}

TEST_F(EventDispatch, TakeClickChangesNothingWithoutAPressThatSomethingButAPlainReleaseEnds) {
    RecordingStack *a = mouseStack();
    QKEventPostButton(a, 1, kQKModifierShift, kQKButtonPress, 1);
    QKEventPostButton(a, 2, kQKModifierShift, kQKButtonReleaseOutside, 1);
    QKEventPostButton(a, 3, kQKModifierShift, kQKButtonPress, 0);
    QKEventPostButton(a, 4, kQKModifierShift, kQKButtonRelease, 0);
    // Cleared so that a failed search can be shown to leave it alone, since every record here
    // carries Shift.
    QKmodifierstate = 0;
    EXPECT_FALSE(QKEventQueueTakeClick(1)) << "button 1's press ends with a plain release";
    EXPECT_EQ(4u, Queue().size());
    EXPECT_EQ(0, QKmodifierstate);
    EXPECT_EQ(nullptr, QKclickstack);

    // Button 2's press, ended by its release outside; no move before it: the click is where
    // the pointer was last seen.
    QKmouseloc = QKPoint{21, 22};
    // Takes the records at times 1 and 2, the press and its release outside. Button 1's press and
    // plain release stay queued, which is why the next search still fails.
    ASSERT_TRUE(QKEventQueueTakeClick(2));
    EXPECT_EQ((Calls{"8 button 1", "8 button 0"}), Queue());
    EXPECT_EQ(21, QKclickloc.x);
    EXPECT_EQ(kQKModifierShift, QKmodifierstate);
    // Any button: the first press, button 1 again, still has no ending record.
    EXPECT_FALSE(QKEventQueueTakeClick(0));
}

TEST_F(EventDispatch, FlushTellsCallbacksAndFreesEveryRecordsBelongings) {
    RecordingStack *a = stack("A", "on menuPick\n");
    QKObjectHandle *handle = a->getCurrentCard()->getHandle();
    QKTestString pick(u"Item");
    char16_t characters[] = u"xyz";
    QKEventPostCallback(Note, const_cast<char *>("a"));
    QKEventPostMenuPick(handle, pick.get());
    QKEventPostMenuMouseDown(handle);
    QKEventPostTextInput(a, true, 0, characters, 3);
    QKEventPostCallback(Note, const_cast<char *>("b"));
    QKEventQueueFlush();
    EXPECT_EQ((Calls{"a cancelled", "b cancelled"}), s_callbacks);
    // Back to the test's own reference, so both menu records gave theirs up although neither was
    // delivered.
    EXPECT_EQ(1u, handle->getReferenceCount());
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(QKEventQueueIsEmpty());
    handle->release();
}

} // namespace
