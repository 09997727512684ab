// The per-run modes: saved, reset for a run and restored; the reset after a run; and the
// front and back script lists.
#include "object_test_support.h"

#include "script/execution_globals.h"
#include "runtime/screen_lock.h"
#include "objects/script_lists.h"
#include "script/error_list.h"

namespace {

class Modes : public ObjectWorld {};

// Gives each mode a value that differs from what a reset leaves, and the numbers differ from each
// other (2, 3 and 7), so a mode that is lost or mixed up with another shows. Three globals point
// at the object afterwards, so they must be cleared or replaced before it goes.
void SetEveryMode(QKObject *object) {
    QKscreenlockcount = 2;
    QKerrorsuppression = 3;
    QKwatchcursor = true;
    QKlockerrordialogs = true;
    QKlockmessages = true;
    QKdisplay->setLockMoves(true);
    QKlockrecent = true;
    QKinterrupt = true;
    QKdragspeed = 7;
    QKdynamicpath = object;
    QKdynamicpathactive = true;
    QKerrorobject = object;
    QKerrordialogtarget = object;
    QKexittotop = true;
}

TEST_F(Modes, SaveResetAndRestoreRoundTrip) {
    TestObject o(kQKObjectTypeButton, "button");
    SetEveryMode(&o);
    QKExecutionGlobals saved;
    // Saving is not a plain copy: it also hides the busy cursor. The saved value is still the one
    // from before, as the restore turns the cursor back on.
    QKExecutionGlobalsSave(saved);
    EXPECT_FALSE(QKwatchcursor) << "saving hides the busy cursor";
    QKExecutionGlobalsReset(false);
    EXPECT_EQ(QKerrorsuppression, 0u);
    EXPECT_FALSE(QKlockmessages || QKlockerrordialogs || QKlockrecent || QKinterrupt || QKexittotop);
    EXPECT_FALSE(QKdisplay->getLockMoves());
    EXPECT_EQ(QKdynamicpath, nullptr);
    EXPECT_FALSE(QKdynamicpathactive);
    EXPECT_EQ(QKerrordialogtarget, nullptr);
    EXPECT_EQ(QKdragspeed, 0u);
    EXPECT_EQ(QKscreenlockcount, 2) << "only a reset after a run unlocks the screen";
    EXPECT_EQ(QKerrorobject, &o) << "not one of the reset modes";
    // The reset leaves this pointer alone, so it is cleared by hand; otherwise the check after the
    // restore would pass without the restore doing anything.
    QKerrorobject = nullptr;
    QKExecutionGlobalsRestore(saved);
    EXPECT_EQ(QKscreenlockcount, 2);
    EXPECT_EQ(QKerrorsuppression, 3u);
    EXPECT_TRUE(QKwatchcursor && QKlockerrordialogs && QKlockmessages && QKlockrecent && QKinterrupt && QKexittotop);
    EXPECT_TRUE(QKdisplay->getLockMoves());
    EXPECT_EQ(QKdragspeed, 7u);
    EXPECT_EQ(QKdynamicpath, &o);
    EXPECT_EQ(QKerrorobject, &o);
    EXPECT_EQ(QKerrordialogtarget, &o);
    // The restore has pointed the globals at o again, and o lives on this stack frame. This reset
    // drops those pointers except QKerrorobject, which needs its own line.
    QKExecutionGlobalsReset(true);
    QKerrorobject = nullptr;
}

TEST_F(Modes, TheResetAfterARunAlsoUnlocksAndResetsTheCursor) {
    QKscreenlockcount = 1;
    QKlockmenus = true;
    QKwatchcursor = true;
    QKcursorimage = 9;
    QKselectionredrawpending = true;
    // The lock protects only the cursor image: the first reset still turns the busy cursor off but
    // keeps image 9. The second, with the lock off, sets the image to 0.
    QKlockcursor = true;
    QKExecutionGlobalsReset(true);
    EXPECT_EQ(QKscreenlockcount, 0);
    EXPECT_FALSE(QKlockmenus);
    EXPECT_FALSE(QKwatchcursor);
    EXPECT_EQ(QKcursorimage, 9u) << "a locked cursor keeps its image";
    EXPECT_FALSE(QKselectionredrawpending);
    QKlockcursor = false;
    QKcursorimage = 9;
    QKExecutionGlobalsReset(true);
    EXPECT_EQ(QKcursorimage, 0u);
}

// Puts two objects, F1 and F2, in the front scripts in that order. Each one's script has the
// object's own name, so a test picks its handlers with ScriptDouble::define.
class ScriptLists : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        for (const char *name : {"F1", "F2"}) {
            TestObject *f = new TestObject(kQKObjectTypeButton, "button", name);
            f->setParent(card);
            SetScript(f, name);
            // Recorded before the append is asserted, so TearDown deletes the object even if the
            // append fails.
            fronts.push_back(f);
            ASSERT_TRUE(QKScriptListAppend(QKfrontscripts, f));
        }
    }
    void TearDown() override {
        for (TestObject *f : fronts)
            delete f;
        ObjectWorld::TearDown();
    }
    std::vector<TestObject *> fronts;
};

TEST_F(ScriptLists, FrontScriptsAnswerTheFirstDecisiveStatusElsePassedOrNotHandled) {
    // Statuses 8 and 10 let the walk go on; another status ends it and is the answer. So 1 from F1
    // means F2 is never called, and 10 then 0 answers 0. If no script decides, the answer is 8
    // when one of them passed, as in 8 then 10, and 10 otherwise.
    struct Case {
        uint32_t first, second, status;
        std::vector<std::string> calls;
    } cases[] = {
        {8, 8, 8, {"F1.m", "F2.m"}},   // both pass
        {10, 0, 0, {"F1.m", "F2.m"}},  // the second fails
        {1, 8, 1, {"F1.m"}},           // the first takes it
        {10, 10, 10, {"F1.m", "F2.m"}},
        {8, 10, 8, {"F1.m", "F2.m"}},
    };
    QKNameRef m = Name("m");
    for (const Case &c : cases) {
        ScriptDouble::define("F1", {On("m", c.first)});
        ScriptDouble::define("F2", {On("m", c.second)});
        // The scripts are defined anew for each row, so the objects must parse them again or they
        // would keep the handlers of the row before.
        for (TestObject *f : fronts)
            f->parseScript(false, true);
        ScriptDouble::calls.clear();
        EXPECT_EQ(QKFrontScriptsHandle(kQKHandlerKindMessage, m, nullptr), c.status) << c.first << "," << c.second;
        EXPECT_EQ(ScriptDouble::calls, c.calls);
    }
    QKValueRelease(m);
}

TEST_F(ScriptLists, AnEmptyListAnswersNotHandled) {
    QKScriptListEntry *empty = nullptr;
    // Swaps the list out instead of emptying it, so the entries for F1 and F2 are back in place
    // for the teardown.
    std::swap(empty, QKfrontscripts);
    EXPECT_EQ(QKFrontScriptsHandle(kQKHandlerKindMessage, QKN_mouseUp, nullptr), 10u);
    std::swap(empty, QKfrontscripts);
}

TEST_F(ScriptLists, TheDynamicPathSwitchIsSetForEachCallAndRestored) {
    bool seen = false;
    DoubleHandler h = On("m");
    h.body = [&](QKExecutionContext &, QKParameter *) {
        seen = QKdynamicpathactive;
        return kQKExecutionStatusNotHandled;
    };
    ScriptDouble::define("F1", {h});
    ScriptDouble::define("F2", {});
    QKdynamicpath = card;
    // Starts as false, so a true seen inside the handler must have been set for the call, and the
    // false afterwards shows it was put back.
    QKdynamicpathactive = false;
    QKNameRef m = Name("m");
    QKFrontScriptsHandle(kQKHandlerKindMessage, m, nullptr);
    QKValueRelease(m);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QKdynamicpathactive);
    QKdynamicpath = nullptr;
}

TEST_F(ScriptLists, RemovingMarksAndThePurgeDeletes) {
    // Nothing is marked yet, so there is nothing to remove and the answer is false.
    EXPECT_FALSE(QKScriptListRemoveFirstMarked(QKfrontscripts));
    // Removing only marks the entry, which stays linked until the purge. A second removal finds no
    // unmarked entry and answers false.
    EXPECT_TRUE(fronts[1]->removeFromScriptList(QKfrontscripts));
    EXPECT_FALSE(fronts[1]->removeFromScriptList(QKfrontscripts)) << "its one entry is marked already";
    EXPECT_FALSE(button->removeFromScriptList(QKfrontscripts)) << "not in the list";
    // The only entry of the back list, so that the purge has to empty a list and set its head to
    // null.
    ASSERT_TRUE(QKScriptListAppend(QKbackscripts, button));
    EXPECT_TRUE(button->removeFromScriptList(QKbackscripts));
    // One call purges both lists: F1 is left alone at the front, and the back list is empty.
    QKScriptListsPurge();
    ASSERT_NE(QKfrontscripts, nullptr);
    EXPECT_EQ(QKfrontscripts->object, fronts[0]);
    EXPECT_TRUE(QKfrontscripts->isAlone());
    EXPECT_EQ(QKbackscripts, nullptr);
}

} // namespace
