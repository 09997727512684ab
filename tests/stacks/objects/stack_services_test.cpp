// Stack services over a stack with a window (the recording window layer): background
// editing (the rings held aside and given back in the editing card's layer order, lookups
// of the real cards and controls meanwhile, the title, leaving it by a card change, a close
// or a second edit), ungrouping with a duplicate id, moving a card, paths from the stack's
// file and the current folder, printer fonts, the second flag word and the save request.
#include "objects/object_test_support.h"
#include "stacks/stack_window_recorder.h"
#include "test_control.h"

#include "objects/selection_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/object_ref.h"
#include "stacks/stack.h"
#include "tests/engine/test_services.h"
#include "tests/stacks/objects/one_monitor_display.h"

#include <string>
#include <vector>

using stack_window_test::StackWindowRecorder;

namespace {

// Keeps the titles in the order they were set, so a test can check how many were pushed as well as
// what the last one said.
class TitleDisplay : public stack_test::OneMonitorDisplay {
public:
    void setWindowTitle(QKWindowRef, QKStringRef title) override { titles.push_back(Text(title)); }
    std::vector<std::string> titles;
};

// The base for tests that need an open stack with a window. It swaps the display, QKnoui and the
// default stack around a small tree: two cards that share group G, two buttons inside G and one
// button outside it.
class StackServices : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        saved_display = QKdisplay;
        // The test display and QKnoui = false are in place before MakeChain, so the chain is built
        // with the interface on and on a display that records its titles.
        QKdisplay = &display;
        saved_noui = QKnoui;
        QKnoui = false;
        MakeChain();
        QKdefaultstack = stack;
        card->assignNameFromCString("C1");
        // Ids come from the stack's own counter throughout the set-up, so no two of these objects
        // share one. The ungrouping test breaks this on purpose.
        card->setId(stack->newId());
        c2 = addCard("C2");
        // G on both cards holds A then B; L is a loose control of card one.
        g = new QKGroup;
        g->assignNameFromCString("G");
        g->setId(stack->newId());
        // A control joins in two steps: appendControl puts it in the stack's ring, and addControl
        // gives a card an entry for it. G is one object in the ring with an entry on each card.
        stack->appendControl(g);
        card->addControl(g);
        c2->addControl(g);
        // A and B go into G's own ring and get no entry on a card, so outside an edit the stack's
        // ring reads G, L.
        a = child("A");
        b = child("B");
        loose = new TestControl(kQKObjectTypeButton, "button", "L");
        loose->setId(stack->newId());
        stack->appendControl(loose);
        card->addControl(loose);
    }
    // The window is destroyed while the test display is still installed, and before the base class
    // takes the world down. Putting QKdisplay back first would have the window closed on a display
    // it was not opened on.
    void TearDown() override {
        QKnoui = saved_noui;
        stack->destroyWindow();
        QKdisplay = saved_display;
        ObjectWorld::TearDown();
    }
    // The card goes to the end of the stack's ring and belongs to the stack from then on. The
    // current card stays as it was.
    QKCard *addCard(const char *name) {
        QKCard *c = new QKCard;
        c->assignNameFromCString(name);
        c->setId(stack->newId());
        stack->addCard(c);
        return c;
    }
    // Appends at the end of G, so the order of the calls is the layer order. G must exist already.
    TestControl *child(const char *name) {
        TestControl *c = new TestControl(kQKObjectTypeButton, "button", name);
        c->setId(stack->newId());
        c->setRect({10, 10, 20, 20});
        g->appendChild(c);
        return c;
    }
    // The rings are circular: the walk has to handle its first node before it can compare, hence
    // the do loop, and a null ring gives an empty list. The order is back to front.
    static std::vector<std::string> names(QKControl *ring) {
        std::vector<std::string> out;
        QKControl *c = ring;
        if (c != nullptr)
            do {
                out.push_back(Text(c->getName()));
                c = static_cast<QKControl *>(c->next());
            } while (c != ring);
        return out;
    }
    // A card holds references to controls, not the controls themselves, so this walks the entries
    // and asks each for its object. An entry without one shows as "?" and fails the comparison
    // instead of crashing the test.
    static std::vector<std::string> entries(QKCard *on) {
        std::vector<std::string> out;
        QKObjectRef *e = on->getObjects();
        if (e != nullptr)
            do {
                QKControl *c = e->getObject();
                out.push_back(c != nullptr ? Text(c->getName()) : "?");
                e = e->nextRef();
            } while (e != on->getObjects());
        return out;
    }
    // Counts by list node, so it serves rings of cards and of controls alike. Null counts as 0.
    static int ringLength(QKListNode *head) {
        int n = 0;
        QKListNode *node = head;
        if (node != nullptr)
            do {
                n++;
                node = node->next();
            } while (node != head);
        return n;
    }

    StackWindowRecorder recorder;
    TitleDisplay display;
    QKDisplay *saved_display = nullptr;
    bool saved_noui = false;
    QKCard *c2 = nullptr;
    QKGroup *g = nullptr;
    TestControl *a = nullptr, *b = nullptr, *loose = nullptr;
};

using Names = std::vector<std::string>;

// While a background is edited, getCards and getControls show the temporary rings (the editing
// card, then A and B), and getCardRing and getControlRing still give the real ones. The test reads
// both sides.
TEST_F(StackServices, EditingABackgroundShowsItsChildrenOnALoneCardWithTheCurrentCardsId) {
    stack->startEditingGroup(g);
    ASSERT_TRUE(stack->hasEditGroup());
    EXPECT_EQ(stack->getEditedGroup(), g);
    QKCard *editing = stack->getCurrentCard();
    ASSERT_NE(editing, card);
    EXPECT_EQ(ringLength(stack->getCards()), 1) << "the editing card is the only card";
    // The editing card takes over the id of the card it stands in for, so the two can't be told
    // apart by id. The pointer comparison above does that.
    EXPECT_EQ(editing->getId(), card->getId());
    EXPECT_EQ(Text(editing->getScript()), "This is not the card script, and all changes to this script\n"
                                          "will be discarded when you stop editing this background.");
    EXPECT_EQ(names(stack->getControls()), (Names{"A", "B"}));
    EXPECT_EQ(entries(editing), (Names{"A", "B"}));
    EXPECT_EQ(g->getChildren(), nullptr) << "the children left the group";
    EXPECT_NE(editing->getOpenCount(), 0u);
    EXPECT_EQ(card->getOpenCount(), 0u) << "the real card was closed";
    // The real rings stay findable.
    EXPECT_EQ(ringLength(stack->getCardRing()), 2);
    EXPECT_EQ(names(stack->getControlRing()), (Names{"G", "L"}));
    // L is not in the ring that getControls shows at the moment, yet the lookup by id reaches it
    // through the rings held aside.
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, loose->getId(), false), loose);
    EXPECT_EQ(stack->getCardByIdUncached(c2->getId()), c2);
    EXPECT_EQ(card->findControlById(a->getId(), kQKObjectTypeAnyControl, 0), a)
        << "a child of the edited group is found from the card it was edited from";
    // C2 holds G too, but the edit did not start from it, so the same id gives null there.
    EXPECT_EQ(c2->findControlById(a->getId(), kQKObjectTypeAnyControl, 0), nullptr);
}

// The order is traced through the edit: the card starts with A, B; moving B to layer 1 gives B, A;
// the new button N lands on top. Stopping collects the entries in that order, so G gets B, A, N.
TEST_F(StackServices, StoppingGivesTheGroupItsChildrenInTheEditingCardsLayerOrder) {
    stack->startEditingGroup(g);
    QKCard *editing = stack->getCurrentCard();
    ASSERT_TRUE(editing->setLayer(b, 1));
    TestControl *made = new TestControl(kQKObjectTypeButton, "button", "N");
    made->setId(stack->newId());
    // The same two steps as in the set-up, but during the edit they act on the temporary ring and
    // card. That is why N ends up inside G and the real ring still reads G, L.
    stack->appendControl(made);
    editing->addControl(made);
    stack->stopEditingGroup();
    EXPECT_FALSE(stack->hasEditGroup());
    EXPECT_EQ(stack->getCurrentCard(), card);
    EXPECT_NE(card->getOpenCount(), 0u);
    EXPECT_EQ(ringLength(stack->getCards()), 2);
    EXPECT_EQ(names(stack->getControls()), (Names{"G", "L"}));
    EXPECT_EQ(names(g->getChildren()), (Names{"B", "A", "N"}));
    for (QKControl *c : {static_cast<QKControl *>(a), static_cast<QKControl *>(b), static_cast<QKControl *>(made)})
        EXPECT_EQ(c->getParent(), g);
    EXPECT_EQ(entries(card), (Names{"G", "L"}));
    // With true as the last argument the lookup goes into groups, which N needs now that it is a
    // child of G.
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, made->getId(), true), made);
}

TEST_F(StackServices, TheWindowTitleNamesTheEditedBackground) {
    // Flushes what the set-up left pending and drops its titles, so that the count below covers
    // the edit alone.
    stack->applyPendingChanges();
    display.titles.clear();
    stack->startEditingGroup(g);
    stack->applyPendingChanges();
    stack->stopEditingGroup();
    stack->applyPendingChanges();
    // One title for the start and one for the stop. More would mean that a single change pushes
    // the title twice.
    ASSERT_EQ(display.titles.size(), 2u);
    EXPECT_EQ(display.titles[0], "S (background \"G\")");
    EXPECT_NE(display.titles[1].find("S"), std::string::npos);
    EXPECT_EQ(display.titles[1].find("background"), std::string::npos);
}

// H has no children, so this also covers editing an empty group. The edit passes from G to H, ends
// with the card change, starts again on G and ends with the close.
TEST_F(StackServices, EditingEndsBeforeAnotherBackgroundACardChangeAndAClose) {
    QKGroup *h = new QKGroup;
    h->assignNameFromCString("H");
    h->setId(stack->newId());
    stack->appendControl(h);
    card->addControl(h);
    stack->startEditingGroup(g);
    stack->startEditingGroup(h);
    EXPECT_EQ(stack->getEditedGroup(), h);
    EXPECT_EQ(names(g->getChildren()), (Names{"A", "B"})) << "the first edit was stopped";
    // Two real cards are still held aside. Had the second edit started before the first was
    // undone, it would have put away the editing card in their place.
    EXPECT_EQ(ringLength(stack->getCardRing()), 2);
    // The target is a real card that is not in the visible ring at this moment. The change must
    // give the rings back first and then go there.
    EXPECT_TRUE(stack->setCard(c2, false, false));
    EXPECT_FALSE(stack->hasEditGroup());
    EXPECT_EQ(stack->getCurrentCard(), c2);
    stack->startEditingGroup(g);
    stack->close();
    EXPECT_FALSE(stack->hasEditGroup());
    EXPECT_EQ(names(g->getChildren()), (Names{"A", "B"}));
    stack->startEditingGroup(g);
    EXPECT_FALSE(stack->hasEditGroup()) << "a closed stack edits nothing";
}

// The two orders differ. The stack's ring was G, T and the children take G's place: A, B, T. The
// card's entries were also G, T, but the new entries for A and B go after T: T, A, B.
TEST_F(StackServices, UngroupingPutsTheChildrenInTheGroupsPlaceAndRepairsADuplicateId) {
    TestControl *twin = new TestControl(kQKObjectTypeButton, "button", "T");
    twin->setId(a->getId());
    // L has to leave both the stack's ring and the card's entries before it is deleted, or both
    // would point at freed memory.
    stack->removeControl(loose);
    card->removeControl(loose, true);
    stack->appendControl(twin); // a control of the stack that already has A's id
    card->addControl(twin);
    delete loose;
    loose = nullptr;
    // Kept before the call, because ungrouping changes the id of A and the error text names the
    // old one.
    uint32_t old_id = a->getId();
    stack->ungroup(g);
    EXPECT_EQ(names(stack->getControls()), (Names{"A", "B", "T"}));
    EXPECT_EQ(entries(card), (Names{"T", "A", "B"}));
    EXPECT_EQ(g->getChildren(), nullptr);
    EXPECT_EQ(g->getParent(), stack);
    // The emptied group is not deleted. It still has the stack as its parent and waits in the ring
    // of emptied groups.
    EXPECT_EQ(QKemptiedgroups, g);
    // The child coming out of the group gives up the id, since T already has it in the stack's
    // ring.
    EXPECT_NE(a->getId(), old_id);
    EXPECT_EQ(standardError(), "ERROR: found duplicate id " + std::to_string(old_id) + "\n");
    EXPECT_EQ(a->getParent(), card);
    // The group is taken out of the global ring and cut from its parent before the delete, so
    // neither can reach it afterwards.
    g->remove(QKemptiedgroups);
    g->setParent(nullptr);
    delete g;
}

// Positions count from 1, with 0 also meaning the front and a number past the end meaning the last
// place. The cases build on each other: C1, C2, C3 becomes C3, C1, C2 after the first, and the
// second starts from there.
TEST_F(StackServices, MovingACardToAPosition) {
    QKCard *c3 = addCard("C3");
    struct Case {
        QKCard *moved;
        uint32_t position;
        Names order;
    } cases[] = {
        {c3, 0, {"C3", "C1", "C2"}}, {c2, 1, {"C2", "C3", "C1"}}, {c2, 2, {"C3", "C2", "C1"}},
        {c3, 3, {"C2", "C1", "C3"}}, {card, 99, {"C2", "C3", "C1"}},
    };
    for (const Case &c : cases) {
        stack->moveCardToPosition(c.moved, c.position);
        Names order;
        // The names helper takes a ring of controls, so the cards are walked here in the same way.
        QKCard *k = stack->getCards();
        do {
            order.push_back(Text(k->getName()));
            k = static_cast<QKCard *>(k->next());
        } while (k != stack->getCards());
        EXPECT_EQ(order, c.order) << Text(c.moved->getName()) << " to " << c.position;
        EXPECT_TRUE(stack->getStateBits(kQKStackStateTitleChanged));
    }
}

// The folder is what stands before the last slash of the stack's file name, and a leading "./" or
// ".\" of the path is dropped: "C:/apps/main.qk" with "./x.qk" gives "C:/apps/x.qk". An empty
// path, a file name without a folder and a missing file name are refused.
TEST_F(StackServices, RelativePathsResolveFromTheStacksFolder) {
    struct Case {
        const char *file; // the stack's file name; null for none
        const char *path;
        bool ok;
        const char *resolved;
    } cases[] = {
        {"C:/apps/main.qk", "lib/x.qk", true, "C:/apps/lib/x.qk"},
        {"C:/apps/main.qk", "./x.qk", true, "C:/apps/x.qk"},
        {"C:/apps/main.qk", ".\\x.qk", true, "C:/apps/x.qk"},
        {"C:/apps/main.qk", "", false, ""},
        {"main.qk", "x.qk", false, ""},
        {nullptr, "x.qk", false, ""},
    };
    for (const Case &c : cases) {
        QKStringRef file = Str(c.file != nullptr ? c.file : ""), path = Str(c.path), resolved = nullptr;
        // Null clears the name left by the case before. Without it the last case would be tried
        // with "main.qk".
        stack->setFileName(c.file != nullptr ? file : nullptr);
        EXPECT_EQ(stack->resolveRelativePath(path, resolved), c.ok) << c.path;
        EXPECT_EQ(Text(resolved), c.resolved) << c.path;
        QKValueRelease(resolved);
        resolved = nullptr;
        // This call succeeds even where the one above refused, such as for the empty path, and
        // then hands back the path it was given.
        EXPECT_TRUE(stack->resolveFilePath(path, resolved));
        EXPECT_EQ(Text(resolved), c.path) << "no such file: the path unchanged";
        QKValueRelease(resolved);
        QKValueRelease(file);
        QKValueRelease(path);
    }
}

// Sub has no file name of its own, so the folder comes from the main stack: "/data/stacks/main.qk"
// gives "/data/stacks/".
TEST_F(StackServices, ASubstackResolvesFromItsMainStacksFile) {
    QKStack *sub = new QKStack;
    sub->assignNameFromCString("Sub");
    stack->addSubstack(sub);
    QKStringRef file = Str("/data/stacks/main.qk"), path = Str("x.qk"), resolved = nullptr;
    stack->setFileName(file);
    EXPECT_TRUE(sub->resolveRelativePath(path, resolved));
    EXPECT_EQ(Text(resolved), "/data/stacks/x.qk");
    QKValueRelease(resolved);
    QKValueRelease(file);
    QKValueRelease(path);
}

// The double slash becomes one and "tools/.." cancels out. Code that compares file names relies on
// this single spelling.
TEST_F(StackServices, TheFileNameIsStoredCanonical) {
    QKStringRef file = Str("C:/apps//tools/../main.qk");
    stack->setFileName(file);
    EXPECT_EQ(Text(stack->getFileName()), "C:/apps/main.qk");
    QKValueRelease(file);
}

// There are two separate reasons for printer fonts: the printing flag, and a fullscreen view whose
// mode scales the content. The flag is cleared before the modes are tried, so a true in the loop
// can come from the mode alone.
TEST_F(StackServices, PrinterFontsForPrintingAndForScalingFullscreenModes) {
    EXPECT_FALSE(stack->usesPrinterFonts());
    stack->setFlag(true, kQKStackFlagFormatForPrinting);
    EXPECT_TRUE(stack->usesPrinterFonts());
    stack->setFlag(false, kQKStackFlagFormatForPrinting);
    stack->getView().fullscreen = true;
    const struct {
        int32_t mode;
        bool printer;
    } modes[] = {{kQKStackFullscreenResize, false}, {kQKStackFullscreenNoScale, false},
                 {kQKStackFullscreenExactFit, true}, {kQKStackFullscreenShowAll, true}};
    for (auto m : modes) {
        stack->getView().fullscreen_mode = m.mode;
        EXPECT_EQ(stack->usesPrinterFonts(), m.printer) << m.mode;
    }
    // Leaves fullscreen before TearDown destroys the window.
    stack->getView().fullscreen = false;
}

// The answer is whether the word changed, not what the bit is now: set gives true, set again
// false, clear true.
TEST_F(StackServices, TheSecondFlagWordAnswersWhetherItChanged) {
    EXPECT_TRUE(stack->setFlags2Bits(true, kQKStackFlag2ModifiedMark));
    EXPECT_FALSE(stack->setFlags2Bits(true, kQKStackFlag2ModifiedMark));
    EXPECT_TRUE(stack->getFlags2() & kQKStackFlag2ModifiedMark);
    EXPECT_TRUE(stack->setFlags2Bits(false, kQKStackFlag2ModifiedMark));
    // A mask may name several bits. Both are clear already, so clearing them changes nothing.
    EXPECT_FALSE(stack->setFlags2Bits(false, kQKStackFlag2ModifiedMark | kQKStackFlag2IgnoreMouseEvents));
}

TEST_F(StackServices, TheIdleCallbackIsCalledOnceSet) {
    // Static so that the lambda can count without capturing anything, and reset on the next line
    // in case the test runs more than once in a process.
    static int calls = 0;
    calls = 0;
    // With no callback set, the call must simply return.
    stack->callIdleCallback();
    stack->setIdleCallback([](QKStack *) { calls++; });
    // Setting the callback also marks the stack as handling idle, though no script of it has an
    // idle handler.
    EXPECT_TRUE(stack->getHandledMessages() & kQKHandlesIdle);
    stack->callIdleCallback();
    EXPECT_EQ(calls, 1);
}

TEST_F(StackServices, AHandledSaveRequestSavesNothing) {
    ScriptDouble::calls.clear();
    // The script text "C1" is the key under which the double's handlers are found. The log uses
    // the object's name instead, which happens to be "C1" as well here.
    ScriptDouble::define("C1", {On("saveStackRequest")});
    SetScript(card, "C1");
    card->parseScript(false, true);
    QKStringRef path = Str("/nowhere/never.qk");
    stack->saveRequest(path);
    // One entry and no more: the card's handler took the request, so nothing further was sent on
    // the way to a save.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C1.saveStackRequest"}));
    QKValueRelease(path);
}

// B has no entry on the card, so the focus goes to the entry of G, the group that holds it. L has
// its own entry and gets the focus directly.
TEST_F(StackServices, FocusingAGroupedControlFocusesTheEntryThatHoldsIt) {
    stack->focusControl(b);
    ASSERT_NE(card->getKeyFocusEntry(), nullptr);
    EXPECT_EQ(card->getKeyFocusEntry()->getObject(), g);
    stack->focusControl(loose);
    EXPECT_EQ(card->getKeyFocusEntry()->getObject(), loose);
    stack->close();
    // Read after the close, because closing may itself change the focus. The comparison is then
    // about focusControl alone.
    QKObjectRef *before = card->getKeyFocusEntry();
    stack->focusControl(b);
    EXPECT_EQ(card->getKeyFocusEntry(), before) << "a closed stack focuses nothing";
}

// Both calls work on the real cards, so each has to end the edit first. Otherwise the purge or the
// copy would see the lone editing card.
TEST_F(StackServices, PurgingCardDataAndCopyingLeaveBackgroundEditing) {
    stack->startEditingGroup(g);
    stack->purgeCardData();
    EXPECT_FALSE(stack->hasEditGroup());
    EXPECT_EQ(names(g->getChildren()), (Names{"A", "B"}));
    stack->startEditingGroup(g);
    QKStack *copy = stack->createCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(stack->hasEditGroup());
    EXPECT_EQ(ringLength(copy->getCards()), 2) << "the copy has the real cards";
    // createCopy adds the copy to the main stacks, so it is destroyed through the dispatcher and
    // not with a plain delete.
    QKdispatcher->destroyStack(copy, true);
}

TEST_F(StackServices, RecomputingFontsReachesTheCurrentCardOnceWithSubstacks) {
    QKStack *sub = new QKStack;
    sub->assignNameFromCString("Sub");
    // The substack has no card. With it among the stacks to refresh, the current card must still
    // end up with the main stack's font.
    stack->addSubstack(sub);
    EXPECT_TRUE(stack->recomputeFonts(QKdispatcher->getFont()));
    EXPECT_EQ(card->getFont(), stack->getFont()) << "the card takes the stack's font";
    stack->refreshFonts();
    EXPECT_EQ(card->getFont(), stack->getFont());
}

// A current folder, and files that exist where their native path names "present".
class FolderServices : public QKTestServices {
public:
    // The folder comes in native form, with a backslash, so the caller has to convert it with
    // pathFromNative before joining a path to it.
    bool getCurrentFolder(QKStringRef &r_native_path) override {
        return QKStringCreateWithCString("C:\\work", r_native_path);
    }
    bool pathFromNative(QKStringRef native_path, QKStringRef &r_engine_path) override {
        std::string text = Text(native_path);
        for (char &c : text)
            c = c == '\\' ? '/' : c;
        return QKStringCreateWithCString(text.c_str(), r_engine_path);
    }
    // Hands back the same string with one more reference, which the caller releases like a new
    // one. No links are followed.
    bool resolvePath(QKStringRef path, QKStringRef &r_resolved) override {
        r_resolved = QKValueRetain(path);
        return true;
    }
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override {
        r_native = QKValueRetain(path);
        return true;
    }
    // Looks for "present" anywhere in the whole path, the folder included. "C:/apps/present.qk"
    // exists by this rule and "C:/apps/absent.qk" does not.
    bool fileExists(QKStringRef native_path) override { return Text(native_path).find("present") != std::string::npos; }
};

TEST_F(StackServices, PathsFromTheCurrentFolderAndFilesThatExist) {
    FolderServices services;
    // The services are a process-wide pointer. The old ones must be back before the local object
    // goes out of scope at the end of the test.
    QKSystemServices *saved = QKSystemGetServices();
    QKSystemSetServices(&services);
    struct {
        const char *path;
        bool ok;
        const char *absolute;
    } cases[] = {{"x.qk", true, "C:/work/x.qk"}, {"./x.qk", true, "C:/work/x.qk"}, {".\\x.qk", true, "C:/work/x.qk"},
                 {"", false, ""}};
    for (auto &c : cases) {
        QKStringRef path = Str(c.path), absolute = nullptr;
        EXPECT_EQ(stack->absolutePathFromCurrentFolder(path, absolute), c.ok) << c.path;
        // A refused call may leave absolute at null, so its text is read just in the cases that
        // succeed.
        if (c.ok) {
            EXPECT_EQ(Text(absolute), c.absolute) << c.path;
        }
        QKValueReleaseAny(absolute);
        QKValueRelease(path);
    }
    QKStringRef file = Str("C:/apps/main.qk"), present = Str("present.qk"), absent = Str("absent.qk"), r = nullptr;
    stack->setFileName(file);
    EXPECT_TRUE(stack->resolveFilePath(present, r));
    EXPECT_EQ(Text(r), "C:/apps/present.qk") << "a file there: the resolved path";
    // Each call overwrites r, so the string from the one before is released first or it would
    // leak.
    QKValueRelease(r);
    EXPECT_TRUE(stack->resolveFilePath(absent, r));
    EXPECT_EQ(Text(r), "absent.qk") << "none there: the path as given";
    QKValueRelease(r);
    QKSystemSetServices(saved);
    for (QKStringRef v : {file, present, absent})
        QKValueRelease(v);
}

// A script-only stack's script is kept as read (no line feed added), even when it does not
// compile; the stack is marked script-only and its first card comes from the card template.
TEST_F(StackServices, ScriptTextMarksTheStackAndGivesItATemplateCard) {
    QKCard *model = new QKCard;
    model->assignNameFromCString("Template card");
    // The table is indexed by the kind less the first kind. Holding the slot by reference lets the
    // same element be put back below.
    QKObject *&slot = QKtemplates[8 - kQKTemplateKindFirst];
    QKObject *saved = slot;
    slot = model;
    QKStack *lone = new QKStack;
    lone->assignNameFromCString("Lone");
    QKStringRef text = Str("on mouseUp\nend mouseUp");
    EXPECT_TRUE(lone->setScriptText(text)) << "a script that does not compile is kept";
    EXPECT_EQ(Text(lone->getScript()), "on mouseUp\nend mouseUp");
    EXPECT_TRUE(lone->isScriptOnly());
    EXPECT_TRUE(lone->menuFlags & kQKStackMenuFlagScriptText);
    ASSERT_NE(lone->getCurrentCard(), nullptr);
    EXPECT_EQ(Text(lone->getCurrentCard()->getName()), "Template card");
    EXPECT_EQ(ringLength(lone->getCards()), 1);
    EXPECT_TRUE(lone->setScriptText(text));
    EXPECT_EQ(ringLength(lone->getCards()), 1) << "a stack with cards gets none";
    // The slot is put back before the model is deleted, so the table is not left pointing at a
    // freed card.
    slot = saved;
    delete lone;
    // The stack's first card bears the model's name but is a card of its own. The stack deletes
    // that one, and the model stays the test's to delete.
    delete model;
    QKValueRelease(text);
}

} // namespace
