// The dispatcher at the end of the message path (libraries from the last added, back
// scripts, the watcher, the depth check), its stack lists and roles, the root defaults and
// property rows, the mouse grab over window events, the library mapping and drops.
#include "objects/object_test_support.h"

#include "stacks/dispatcher.h"
#include "objects/message_path.h"
#include "objects/object_events.h"
#include "script/property_table.h"
#include "objects/script_lists.h"
#include "script/error_list.h"

#include <set>

namespace {

// Drives the global dispatcher as the last stop for messages that a button and its owners let
// through, then as keeper of stacks, mouse grab, library mappings and drag state. ScriptDouble
// plays the scripts: it returns a chosen status and records calls as object name and message, so a
// test can compare both outcome and order. In these tests 1 means handled, 8 passed on, 10 not
// handled and 0 an error. Much of the state is global, so tests and tear-down reset flags and
// pointers by hand.
class Dispatcher : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        SetScript(button, "button");
        // The button has a script but no handlers, so what is sent to it travels on towards the
        // dispatcher.
        ScriptDouble::define("button", {});
    }
    void TearDown() override {
        for (QKStack *library : libraries) {
            // Taken off the dispatcher's list before the delete, or the list would go on pointing
            // at a freed stack.
            QKdispatcher->removeStackInUse(library);
            delete library;
        }
        QKmessagemessages = false;
        ObjectWorld::TearDown();
    }
    // A stack used as a library, named and with a script of its own.
    QKStack *library(const char *name, std::vector<DoubleHandler> handlers) {
        QKStack *s = new QKStack;
        s->assignNameFromCString(name);
        s->setParent(QKdispatcher);
        SetScript(s, name);
        ScriptDouble::define(name, std::move(handlers));
        EXPECT_TRUE(QKdispatcher->addStackInUse(s));
        libraries.push_back(s);
        return s;
    }
    // Clears the record first, so the calls a test reads belong to this one message, and returns
    // the status as button->message gave it.
    uint32_t send(const char *message) {
        QKNameRef name = Name(message);
        ScriptDouble::calls.clear();
        uint32_t status = button->message(name, nullptr, true, false, false);
        QKValueRelease(name);
        return status;
    }
    std::vector<QKStack *> libraries;
};

TEST_F(Dispatcher, StacksInUseAreAskedFromTheLastAdded) {
    struct Case {
        const char *what;
        uint32_t first, second;
        uint32_t status;
        std::vector<std::string> calls;
    } cases[] = {
        {"both pass", 8, 8, 8, {"L2.m", "L1.m"}},
        {"the last added handles", 8, 1, 1, {"L2.m"}},
        {"the first handles after a pass", 1, 8, 1, {"L2.m", "L1.m"}},
        {"a pass stays a pass", 10, 8, 8, {"L2.m", "L1.m"}},
        {"an error stops", 1, 0, 0, {"L2.m"}},
    };
    QKStack *l1 = library("L1", {});
    QKStack *l2 = library("L2", {});
    for (const Case &c : cases) {
        // The stacks stay in use while their handlers are redefined, so the scripts are parsed
        // again for the new ones to take hold. In the fourth case L2 passes with 8 and L1 gives
        // 10, yet the result is 8: a pass is not lost to a later stack that handles nothing.
        ScriptDouble::define("L1", {On("m", c.first)});
        ScriptDouble::define("L2", {On("m", c.second)});
        l1->parseScript(false, true);
        l2->parseScript(false, true);
        EXPECT_EQ(c.status, send("m")) << c.what;
        EXPECT_EQ(c.calls, ScriptDouble::calls) << c.what;
    }
}

TEST_F(Dispatcher, BackScriptsFollowTheLibrariesSkippingRemovedEntries) {
    // This library has to pass, since a handled message would stop before the back scripts.
    library("L1", {On("m", 8)});
    TestObject back1(kQKObjectTypeButton, "button", "K1"), back2(kQKObjectTypeButton, "button", "K2");
    for (TestObject *b : {&back1, &back2}) {
        b->setParent(card);
        SetScript(b, Text(b->getName()));
        ASSERT_TRUE(QKScriptListAppend(QKbackscripts, b));
    }
    ScriptDouble::define("K1", {On("m", 8)});
    ScriptDouble::define("K2", {On("m")});
    EXPECT_EQ(1u, send("m"));
    // Back scripts run in the order they were appended, K1 before K2, unlike libraries, where the
    // last added comes first.
    EXPECT_EQ((std::vector<std::string>{"L1.m", "K1.m", "K2.m"}), ScriptDouble::calls);
    ASSERT_TRUE(back2.removeFromScriptList(QKbackscripts));
    EXPECT_EQ(8u, send("m"));
    EXPECT_EQ((std::vector<std::string>{"L1.m", "K1.m"}), ScriptDouble::calls);
    // Both are locals about to go out of scope, so they are unlinked from the card first.
    back1.setParent(nullptr);
    back2.setParent(nullptr);
}

// The watcher reports a message nobody took, from its target.
TEST_F(Dispatcher, TheWatcherReportsWhatNobodyHandled) {
    SetScript(card, "card");
    ScriptDouble::define("card", {On("messageNotHandled")});
    card->parseScript(false, true);
    QKmessagemessages = true;
    // The card handles the report, yet the sender still gets 10, as the message itself found no
    // handler.
    EXPECT_EQ(10u, send("nothing"));
    QKmessagemessages = false;
    EXPECT_EQ((std::vector<std::string>{"C.messageNotHandled"}), ScriptDouble::calls);
    EXPECT_EQ((std::vector<std::string>{"message", "nothing"}), ScriptDouble::last_parameters);
}

TEST_F(Dispatcher, TheDepthCheckStopsAtTheRoot) {
    QKNameRef m = Name("m");
    // Puts the supposed top of the stack a million bytes above this frame, so the depth is over
    // the limit of 1000 without any real recursion.
    QKstacktop = static_cast<char *>(__builtin_frame_address(0)) + 1000000;
    uint32_t limit = QKrecursionlimit;
    QKrecursionlimit = 1000;
    QKexecutionerrors->clear();
    QKerrorobject = nullptr;
    EXPECT_EQ(0u, QKdispatcher->handle(kQKHandlerKindMessage, m, nullptr, nullptr));
    EXPECT_EQ("2,0,0", executionErrors());
    EXPECT_EQ(stack, QKerrorobject);
    // The same call with the check off gets through and finds no handler, which shows the 0 above
    // came from the depth check.
    QKcheckrecursion = false;
    EXPECT_EQ(10u, QKdispatcher->handle(kQKHandlerKindMessage, m, nullptr, nullptr));
    QKcheckrecursion = true;
    QKrecursionlimit = limit;
    QKValueRelease(m);
}

// A control that records the events that reach it.
class Recorder : public TestObject {
public:
    Recorder() : TestObject(kQKObjectTypeButton, "button", "grab") {}
    // The comma expression logs first and then returns true, so the recorder claims the event.
    bool keyDown(QKStringRef, uint32_t code) override { return log("keyDown", code), true; }
    bool keyUp(QKStringRef, uint32_t code) override { return log("keyUp", code), true; }
    // Packs both coordinates into one number: 3, 4 becomes 3004.
    bool mouseMove(int16_t x, int16_t y) override { return log("mouseMove", uint32_t(x * 1000 + y)), true; }
    bool mouseDown(uint16_t b) override { return log("mouseDown", b), true; }
    bool mouseUp(uint16_t b) override { return log("mouseUp", b), true; }
    bool mouseDoubleDown(uint16_t b) override { return log("doubleDown", b), true; }
    bool mouseDoubleUp(uint16_t b) override { return log("doubleUp", b), true; }
    void log(const char *what, uint32_t value) { events.push_back(std::string(what) + " " + std::to_string(value)); }
    std::vector<std::string> events;
};

TEST_F(Dispatcher, TheGrabberHearsEveryWindow) {
    Recorder grabber;
    QKdispatcher->setMouseGrabber(&grabber);
    // The second handle is only a non-null address with no window behind it, so the grab must be
    // consulted before the window is used.
    QKWindowRef windows[] = {nullptr, reinterpret_cast<QKWindowRef>(&grabber)};
    for (QKWindowRef w : windows) {
        EXPECT_TRUE(QKdispatcher->routeKeyDown(w, kQKEmptyString, 65));
        QKdispatcher->routeKeyUp(w, kQKEmptyString, 66);
        QKdispatcher->routeMouseMoveInWindow(w, 3, 4);
        QKdispatcher->routeMouseDownInWindow(w, 1);
        QKdispatcher->routeMouseUpInWindow(w, 1);
        QKdispatcher->routeDoubleDownInWindow(w, 2);
        QKdispatcher->routeDoubleUpInWindow(w, 3);
    }
    std::vector<std::string> once = {"keyDown 65",  "keyUp 66",     "mouseMove 3004", "mouseDown 1",
                                     "mouseUp 1",   "doubleDown 2", "doubleUp 3"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, grabber.events);
    QKdispatcher->clearMouseGrabber();
    EXPECT_FALSE(QKdispatcher->routeKeyDown(nullptr, kQKEmptyString, 65)) << "no window, no grab: nobody";
    EXPECT_EQ(twice.size(), grabber.events.size());
}

TEST_F(Dispatcher, RootDefaults) {
    EXPECT_EQ("black", Text(QKDispatcher::getDefaultColor(kQKPropertyForeColor)));
    EXPECT_EQ("black", Text(QKDispatcher::getDefaultColor(kQKPropertyFocusColor)));
    EXPECT_EQ("white", Text(QKDispatcher::getDefaultColor(kQKPropertyBackColor)));
    EXPECT_EQ("white", Text(QKDispatcher::getDefaultColor(kQKPropertyHiliteColor)));
    EXPECT_EQ("", Text(QKDispatcher::getDefaultColor(kQKPropertyForePattern)));
    EXPECT_EQ("", Text(QKDispatcher::getDefaultColor(296)));

    const QKPropertyTable *table = QKdispatcher->getPropertyTable();
    ASSERT_EQ(&kQKDispatcherPropertyTable, table);
    EXPECT_EQ(&kQKObjectPropertyTable, table->parent);
    ASSERT_EQ(29u, table->count);
    std::set<uint32_t> ids;
    QKExecutionContext ctx;
    QKObjectPartRef ref = {QKdispatcher, 0};
    for (uint32_t i = 0; i < table->count; i++) {
        const QKPropertyInfo &row = table->records[i];
        // insert reports false for an id already seen, which catches a property listed twice.
        EXPECT_TRUE(ids.insert(row.property).second) << row.property;
        EXPECT_EQ(nullptr, row.setter) << row.property;
        ASSERT_NE(nullptr, row.getter);
        // Only string rows are called, because the cast below fits a string getter; another type
        // would be called with the wrong signature.
        if (row.type == kQKPropertyTypeString) {
            QKStringRef value = nullptr;
            reinterpret_cast<void (*)(QKExecutionContext &, QKObjectPartRef &, QKStringRef &)>(row.getter)(ctx, ref, value);
            std::string text = Text(value);
            QKValueRelease(value);
            EXPECT_TRUE(text == "Helvetica" || text == "black" || text == "white") << row.property << " " << text;
        }
    }
    EXPECT_TRUE(ids.count(296) && ids.count(655) && ids.count(232) && ids.count(253));
}

TEST_F(Dispatcher, DestroyingAStackMovesTheRoles) {
    QKStack *other = new QKStack;
    other->assignNameFromCString("T");
    QKdispatcher->appendStack(other);
    QKhomestack = other;
    QKdefaultstack = other;
    QKStringRef names = nullptr;
    ASSERT_TRUE(QKdispatcher->getMainStackNames(names));
    EXPECT_EQ("S\nT", Text(names));
    QKValueRelease(names);

    // other holds both roles and is the second main stack, so the roles have to move to the one
    // left. After this line the pointer serves only as an address to look for.
    QKdispatcher->destroyStack(other, true);
    EXPECT_EQ(stack, QKhomestack) << "the home stack becomes the first main stack";
    EXPECT_EQ(stack, QKdefaultstack) << "and the default stack the home stack";
    EXPECT_FALSE(QKdispatcher->isMainStack(other));
    EXPECT_TRUE(QKdispatcher->forEachStack([](QKStack *, void *) { return true; }, nullptr));
    // A callback that returns false makes the whole walk return false.
    EXPECT_FALSE(QKdispatcher->forEachStack([](QKStack *, void *) { return false; }, nullptr));
}

TEST_F(Dispatcher, LibraryMapping) {
    // A mapping is split at its first colon, so the one in C:/ stays in the path.
    QKStringRef mapping = Str("Crypto:C:/libs/crypto.dll"), empty = Str("Nothing:"), bad = Str("no colon");
    EXPECT_TRUE(QKdispatcher->addLibraryMapping(mapping));
    EXPECT_TRUE(QKdispatcher->addLibraryMapping(empty));
    EXPECT_FALSE(QKdispatcher->addLibraryMapping(bad));
    QKStringRef path = nullptr, crypto = Str("CRYPTO"), nothing = Str("nothing");
    // Lookup ignores case: CRYPTO finds the entry added as Crypto.
    ASSERT_TRUE(QKdispatcher->lookupLibraryMapping(crypto, path));
    EXPECT_EQ("C:/libs/crypto.dll", Text(path));
    EXPECT_FALSE(QKdispatcher->lookupLibraryMapping(nothing, path)) << "an empty path maps nothing";
    for (QKStringRef s : {mapping, empty, bad, crypto, nothing})
        QKValueRelease(s);
}

// A drop: the target hears "dragDrop", then the source "dragEnd"; a drag that ends with no
// target tells only the source.
TEST_F(Dispatcher, DropsTellTargetAndSource) {
    SetScript(card, "card");
    ScriptDouble::define("card", {On("dragDrop"), On("dragEnd")});
    ScriptDouble::define("button", {On("dragEnd")});
    card->parseScript(false, true);
    button->parseScript(false, true);
    QKdrag.source = button;
    QKdrag.target = card;
    // The accepted action is what drop returns, here 2.
    QKdrag.accepted_action = 2;
    ScriptDouble::calls.clear();
    EXPECT_EQ(2u, QKdispatcher->drop(nullptr));
    EXPECT_EQ((std::vector<std::string>{"C.dragDrop", "B.dragEnd"}), ScriptDouble::calls);

    QKdrag.accepted_action = 0;
    QKdispatcher->performDrop(true);
    ScriptDouble::calls.clear();
    QKdrag.target = nullptr;
    QKdispatcher->beginDrag(nullptr);
    EXPECT_EQ(nullptr, QKdrag.source) << "the drag state is emptied";
    // beginDrag emptied the source, so it is set again for a drag that ends without a target.
    QKdrag.source = button;
    QKdispatcher->performDrop(false);
    EXPECT_EQ((std::vector<std::string>{"B.dragEnd"}), ScriptDouble::calls);
    // The drag state is global and would otherwise keep pointing at the button after tear-down.
    QKdrag.source = nullptr;
}

} // namespace
