// The selection and the undo list over a card of controls: who empties the selection,
// deleting with undo and redo, copy and cut to the clipboard (and what a failed clipboard
// leaves), duplicating drags, moves and their undo entries, grouping and its failures, and
// what a destroyed object or stack leaves behind.
#include "objects/object_test_support.h"

#include "images/image.h"
#include "images/image_bitmap.h"
#include "objects/control.h"
#include "objects/engine_utilities.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "support/transfer_double.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/group.h"

#include <algorithm>
#include <cstring>

namespace {

// A control of a kind not built yet: a button that draws nothing and clones itself,
// attached through the control base when asked.
class Part : public QKControl {
public:
    Part() = default;
    // Copies just the base part, which is all the state a Part has, so a clone carries its
    // source's rectangle, flags and script.
    Part(const Part &source) : QKControl(source) {}
    // Counts clones as well as placed controls, which lets a test tell a control that has left its
    // card but is still owned from one that is really gone.
    ~Part() override { destroyed++; }
    uint32_t getType() const override { return kQKObjectTypeButton; }
    void draw(QKDrawingContext &, const QKRectangle &) override {}
    // The parent is set before attach, so an attached copy lands where its source is. Without
    // attach the copy has to be placed by the caller.
    QKControl *clone(bool attach, int16_t kind, int16_t hidden) override {
        Part *copy = new Part(*this);
        if (attach) {
            copy->setParent(getParent());
            copy->attach(uint32_t(kind), hidden != 0);
        }
        return copy;
    }
    static int destroyed;
};
// Shared by the tests of the program, so SetUp puts it back to zero.
int Part::destroyed = 0;

// A group template whose copy cannot be made.
class BrokenTemplate : public QKGroup {
public:
    // Stands in the template table in the last failing case of the grouping test, where the null
    // answer means there is no group to gather the controls into.
    QKControl *clone(bool, int16_t, int16_t) override { return nullptr; }
};

// Gives each test fresh selection and undo lists over the chain's stack "S" and its card. Tests
// place their own controls, and check the messages through the recorded script calls.
class Selection : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKselectionlist = new QKSelectionList;
        QKundolist = new QKUndoList;
        Part::destroyed = 0;
        MakeChain();
        SetScript(stack, "stack watcher");
        // The stack hears both messages, the card below only the selection one. A control without
        // a handler of its own therefore passes undoChanged up to the stack.
        ScriptDouble::define("stack watcher", {On("selectedObjectChanged"), On("undoChanged")});
        SetScript(card, "card watcher");
        ScriptDouble::define("card watcher", {On("selectedObjectChanged")});
        // Cleared last, so that a test counts from an empty record whatever the setup sent.
        ScriptDouble::calls.clear();
    }
    void TearDown() override {
        QKSelectionListDestroy();
        QKTransferDataReset();
        // The push answer and the grid are globals that would otherwise carry over into the next
        // test. This happens before the base takes the world down.
        QKTransferDataSetPushSucceeds(false);
        QKgrid = false;
        ObjectWorld::TearDown();
    }

    // A control on the chain's card, on top of the ones placed before.
    Part *place(const char *name, int16_t x, int16_t y) {
        Part *p = new Part;
        p->assignNameFromCString(name);
        p->setParent(stack);
        p->setId(stack->newId());
        // The qualified call runs the base version and bypasses any override further down, so the
        // rectangle is stored just as given.
        p->QKObject::setRect(QKRectangle{x, y, 40, 20});
        // A control belongs to the stack's list and also has an entry on the card. A test that
        // deletes one by hand has to take it out of both first.
        stack->appendControl(p);
        card->addControl(p);
        return p;
    }
    // Places a real group the way place() does a Part, but without children or a rectangle set.
    QKGroup *placeGroup(const char *name) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setParent(stack);
        g->setId(stack->newId());
        stack->appendControl(g);
        card->addControl(g);
        return g;
    }
    // Finds the layer through the out parameter n. Layers count from 1, so 0 is free to mean that
    // the object is not on the card.
    uint16_t layerOf(QKObject *object) {
        uint16_t n = 0;
        return card->countControls(kQKObjectTypeAnyControl, kQKScopeNone, object, n, false) ? n : 0;
    }
    // Returns the objects in list order, so comparing with a vector checks the order as well as
    // the contents.
    std::vector<QKObject *> selected() {
        std::vector<QKObject *> out;
        // The list is a ring: the walk ends on coming back to the head, not at null. An empty list
        // has a null head, which must be tested before the do loop reads it.
        QKSelectionNode *head = QKselectionlist->getHead(), *node = head;
        if (node != nullptr)
            do {
                out.push_back(node->getObject());
                node = static_cast<QKSelectionNode *>(node->next());
            } while (node != head);
        return out;
    }
    // Recorded calls read "object.message", and the tag is matched at the end.
    // "selectedObjectChanged" thus counts the message for all receivers, "S.selectedObjectChanged"
    // just those the stack handled.
    uint32_t calls(const std::string &tag) {
        uint32_t n = 0;
        for (const std::string &c : ScriptDouble::calls)
            n += c.size() >= tag.size() && c.compare(c.size() - tag.size(), tag.size(), tag) == 0;
        return n;
    }
};

TEST_F(Selection, AnotherStackOrACardSelectionEmptiesTheListUnlessLocked) {
    Part *a = place("a", 0, 0);
    Part *b = place("b", 50, 0);
    QKStack *other = new QKStack;
    other->assignNameFromCString("T");
    QKdispatcher->appendStack(other);
    Part *foreign = new Part;
    // The foreign control just names the other stack as its parent and is in neither its control
    // list nor a card, so the test deletes it itself before destroying that stack.
    foreign->setParent(other);
    struct Case {
        const char *what;
        std::vector<QKObject *> first, then, expected;
        bool locked;
    } cases[] = {
        {"a second control of the card", {a}, {b}, {a, b}, false},
        {"a control of another stack", {a, b}, {foreign}, {foreign}, false},
        {"after the card", {card}, {a}, {a}, false},
        {"another stack while locked", {a}, {foreign}, {a, foreign}, true},
    };
    for (const Case &c : cases) {
        // Each case starts unlocked and empty, whatever the one before left.
        QKselectionlist->setLocked(false);
        QKselectionlist->clearSilently();
        for (QKObject *o : c.first)
            QKselectionlist->add(o, false);
        // The lock goes on between the two batches, so it bears on the second alone. Adding
        // foreign to {a} would empty the list first; locked, it gives {a, foreign}.
        QKselectionlist->setLocked(c.locked);
        for (QKObject *o : c.then)
            QKselectionlist->add(o, false);
        EXPECT_EQ(selected(), c.expected) << c.what;
        // The bit is kept on the object apart from the list, so an object pushed out by a change
        // of stack must lose it too. All three controls are checked in each case, selected or not.
        for (QKObject *o : std::vector<QKObject *>{a, b, foreign})
            EXPECT_EQ(o->getStateBits(kQKObjectStateSelected),
                      std::find(c.expected.begin(), c.expected.end(), o) != c.expected.end())
                << c.what << ": the selected bit follows the list";
    }
    QKselectionlist->setLocked(false);
    QKselectionlist->clearSilently();
    delete foreign;
    QKdispatcher->destroyStack(other, true);
}

TEST_F(Selection, ClearAndRemoveSendTheMessageToTheRightObjectAndALockHoldsThem) {
    Part *a = place("a", 0, 0);
    Part *b = place("b", 50, 0);
    SetScript(a, "a watcher");
    SetScript(b, "b watcher");
    ScriptDouble::define("a watcher", {On("selectedObjectChanged")});
    ScriptDouble::define("b watcher", {On("selectedObjectChanged")});
    // The false argument adds without a message, which keeps the record empty for the check after
    // remove.
    QKselectionlist->add(a, false);
    QKselectionlist->add(b, false);
    QKselectionlist->remove(card, true);
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "the card is not selected: nothing happens";
    QKselectionlist->setLocked(true);
    // A locked clear leaves both the objects and the record alone. The single call expected after
    // the next clear proves that this one sent nothing.
    QKselectionlist->clear(true);
    EXPECT_EQ(QKselectionlist->count(), 2u) << "locked";
    QKselectionlist->setLocked(false);
    QKselectionlist->clear(true);
    // Clearing two objects sends one message, not two. It goes to b, whose own handler takes it,
    // so the card and the stack record nothing.
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"b.selectedObjectChanged"}) << "the last one removed";
    EXPECT_FALSE(b->getStateBits(kQKObjectStateSelected));
    ScriptDouble::calls.clear();
    // replace sends a message to a, the silent add of b sends none, and remove sends the second to
    // a, the object that leaves.
    QKselectionlist->replace(a);
    QKselectionlist->add(b, false);
    QKselectionlist->remove(a, true);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"a.selectedObjectChanged", "a.selectedObjectChanged"}));
    EXPECT_EQ(selected(), std::vector<QKObject *>{b});
    EXPECT_FALSE(a->getStateBits(kQKObjectStateSelected));
}

// Placing gives the layers a 1, kept 2, b 3 and c 4. Selecting c, a, b makes sure that restoring
// does not depend on the order of selection, and kept shows that the gaps are filled correctly.
TEST_F(Selection, DeletingThreeControlsRecordsThreeEntriesAndUndoRedoesIt) {
    Part *a = place("a", 0, 0);
    Part *kept = place("kept", 0, 30);
    Part *b = place("b", 0, 60);
    Part *c = place("c", 0, 90);
    // Selected out of layer order.
    QKselectionlist->add(c, false);
    QKselectionlist->add(a, false);
    QKselectionlist->add(b, false);
    ASSERT_TRUE(QKselectionlist->deleteObjects());
    // Three deletions end in one message. It cannot go to a deleted control, and the next check
    // shows that the stack gets it.
    EXPECT_EQ(calls("selectedObjectChanged"), 1u);
    EXPECT_EQ(calls("S.selectedObjectChanged"), 1u) << "to the stack";
    EXPECT_EQ(QKselectionlist->count(), 0u);
    ASSERT_EQ(QKundolist->count(), 3u);
    QKUndoEntry *e = QKundolist->getHead();
    for (int i = 0; i < 3; i++, e = static_cast<QKUndoEntry *>(e->next()))
        EXPECT_EQ(e->getRecord()->kind, kQKUndoDeleted);
    EXPECT_EQ(card->findEntry(a), nullptr);
    EXPECT_EQ(card->findEntry(b), nullptr);
    EXPECT_EQ(card->findEntry(c), nullptr);
    // With a gone from below it, kept drops from layer 2 to layer 1.
    EXPECT_EQ(layerOf(kept), 1u);
    EXPECT_EQ(Part::destroyed, 0) << "the entries own the deleted controls";

    // undo works as a toggle: the entries stay in the list, the first call restores the controls,
    // the next deletes them again, and so on.
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(layerOf(a), 1u);
    EXPECT_EQ(layerOf(kept), 2u);
    EXPECT_EQ(layerOf(b), 3u);
    EXPECT_EQ(layerOf(c), 4u);
    // Restored controls come back selected, in place of whatever was selected before.
    EXPECT_EQ(QKselectionlist->count(), 3u);
    for (Part *p : {a, b, c})
        EXPECT_TRUE(p->getStateBits(kQKObjectStateSelected));
    EXPECT_FALSE(kept->getStateBits(kQKObjectStateSelected));

    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(card->findEntry(a), nullptr);
    EXPECT_EQ(card->findEntry(b), nullptr);
    EXPECT_EQ(card->findEntry(c), nullptr);
    EXPECT_EQ(QKselectionlist->count(), 0u) << "deleted controls leave the selection";
    // Deleting again through undo reuses the three entries and adds none.
    EXPECT_EQ(QKundolist->count(), 3u);

    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(layerOf(b), 3u) << "a second restore puts them back as the first";
    // Leaves the controls deleted at the end. Were they back on the card, the entries would not
    // own them and freeing the entries would not destroy them.
    ASSERT_TRUE(QKundolist->undo());
    QKdisplay->cancelMessages(nullptr, nullptr);
    // A new edit frees the entries, and with them the deleted controls for good.
    QKselectionlist->clearSilently();
    // Three, since kept is still on its card.
    EXPECT_EQ(Part::destroyed, 3);
    EXPECT_FALSE(QKundolist->undo()) << "nothing recorded";
}

// A control whose handler is running cannot be deleted. The test shows that this stops neither the
// rest of the selection from being deleted nor the refused control from being deselected.
TEST_F(Selection, DeletingThroughTheSelectionFromTheControlsOwnHandlerFailsWith347) {
    Part *a = place("a", 0, 0);
    Part *b = place("b", 0, 30);
    bool answered = true;
    SetScript(a, "a deletes");
    DoubleHandler handler = On("mouseUp");
    // Captures the test's locals by reference, which holds because message() runs the handler
    // before the test function goes on.
    handler.body = [&](QKExecutionContext &, QKParameter *) {
        answered = QKselectionlist->deleteObjects();
        return uint32_t(kQKExecutionStatusNormal);
    };
    ScriptDouble::define("a deletes", {handler});
    QKselectionlist->add(a, false);
    QKselectionlist->add(b, false);
    a->message(QKN_mouseUp, nullptr, true, false, false);
    // The answer is true although a was refused: the refusal shows in the execution errors, not in
    // the return value.
    EXPECT_TRUE(answered);
    EXPECT_NE(executionErrors().find("347"), std::string::npos) << executionErrors();
    EXPECT_NE(card->findEntry(a), nullptr) << "the running control stays";
    EXPECT_FALSE(a->getStateBits(kQKObjectStateSelected));
    EXPECT_EQ(card->findEntry(b), nullptr);
    // One entry, for b. The control that stayed has nothing to undo.
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(QKundolist->getObject(), b);
}

// The successful cut stands last in the table because it takes a and b off the card, and the other
// cases need them there.
TEST_F(Selection, CopyAndCutStoreAPickleOnlyWhenTheClipboardTakesIt) {
    QKGroup *a = placeGroup("a");
    QKGroup *b = placeGroup("b");
    struct Case {
        bool cut, push_succeeds, answer;
        const char *result;
    } cases[] = {
        {false, false, false, "can't write to clipboard"},
        {true, false, false, "can't write to clipboard"},
        {false, true, true, ""},
        {true, true, true, ""},
    };
    for (const Case &c : cases) {
        QKselectionlist->clearSilently();
        QKselectionlist->add(a, false);
        QKselectionlist->add(b, false);
        // Drops what the case before stored, so the pickle found below comes from this call.
        QKTransferDataReset();
        QKTransferDataSetPushSucceeds(c.push_succeeds);
        setTheResult("");
        ScriptDouble::calls.clear();
        EXPECT_EQ(c.cut ? QKselectionlist->cut() : QKselectionlist->copy(), c.answer) << c.cut << c.push_succeeds;
        // The result is emptied before the call, so "" after a success means that copy and cut
        // leave it untouched or empty.
        EXPECT_EQ(theResult(), c.result);
        QKValueRef objects = QKTransferDataStored(kQKTransferTypeObjects);
        // Storing and pushing are separate steps. With a failing push the pickle is still in the
        // store, while the call answers false and sets the result.
        ASSERT_NE(objects, nullptr) << "the store itself worked";
        QKDataRef data = static_cast<QKDataRef>(objects);
        // The length is asserted before the compare, which reads eight bytes.
        ASSERT_GE(QKDataGetByteCount(data), 8u);
        EXPECT_EQ(std::memcmp(QKDataGetBytePtr(data), "SFLN2700", 8), 0) << "the legacy pickle";
        // A cut deletes only after the clipboard has taken the objects. A failed one must leave
        // the controls, the selection and the messages as they were, or the objects would be lost.
        bool deleted = c.cut && c.answer;
        EXPECT_EQ(card->findEntry(a) == nullptr, deleted);
        EXPECT_EQ(card->findEntry(b) == nullptr, deleted);
        EXPECT_EQ(QKselectionlist->count(), deleted ? 0u : 2u);
        EXPECT_EQ(calls("S.selectedObjectChanged"), deleted ? 1u : 0u);
        EXPECT_EQ(QKundolist->count(), 0u) << "a cut is not undone";
    }
    // The last case was a successful cut, so the selection is already empty here.
    EXPECT_FALSE(QKselectionlist->copy()) << "nothing selected";
}

// One selected image also goes to the clipboard as its picture; with another object beside
// it only the pickle goes.
TEST_F(Selection, CopyingOneImageAlsoStoresItsPicture) {
    QKImage *image = new QKImage;
    image->assignNameFromCString("pic");
    image->setParent(stack);
    image->setId(stack->newId());
    image->QKObject::setRect(QKRectangle{0, 0, 3, 2});
    stack->appendControl(image);
    card->addControl(image);
    // Six pixels make 3 columns by 2 rows. The 12 passed below is the bytes in one row: 3 pixels
    // of 4 bytes.
    uint32_t pixels[6] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF000000u};
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKImageBitmapCreateWithPixels(pixels, 12, 3, 2, bitmap));
    ASSERT_TRUE(image->setBitmap(bitmap, 1.0f, false));
    QKImageBitmapDestroy(bitmap);
    QKGroup *other = placeGroup("other");
    // The same image is copied twice, first by itself and then with a group beside it. The pickle
    // is expected both times, the picture the first time.
    for (bool alone : {true, false}) {
        QKselectionlist->clearSilently();
        QKselectionlist->add(image, false);
        if (!alone)
            QKselectionlist->add(other, false);
        QKTransferDataReset();
        QKTransferDataSetPushSucceeds(true);
        EXPECT_TRUE(QKselectionlist->copy());
        EXPECT_NE(QKTransferDataStored(kQKTransferTypeObjects), nullptr);
        QKValueRef picture = QKTransferDataStored(kQKTransferTypeImage);
        EXPECT_EQ(picture != nullptr, alone);
        if (picture == nullptr)
            continue;
        QKDataRef data = static_cast<QKDataRef>(picture);
        ASSERT_GE(QKDataGetByteCount(data), 8u);
        EXPECT_EQ(std::memcmp(QKDataGetBytePtr(data), "\x89PNG", 4), 0) << "a run-length image goes as PNG";
    }
    QKselectionlist->clearSilently();
}

// The copies are made at the first dragTo with a nonzero offset. They take the place of their
// sources in the selection, and the drag goes on with them.
TEST_F(Selection, ADuplicatingDragCopiesOnlyOnItsFirstMovement) {
    QKgrid = false;
    Part *a = place("a", 10, 10);
    Part *b = place("b", 60, 10);
    // a is given a locked location and the pressed and moving states, to show what a copy of the
    // focus object does with each: the lock is dropped, the states pass over.
    a->setFlag(true, kQKObjectFlagLockLocation);
    a->setState(true, kQKControlStatePressed | kQKControlStateMoving);
    QKselectionlist->add(a, false);
    QKselectionlist->add(b, false);
    QKselectionlist->setDragOrigin(100, 100, true);
    // The pointer is still at the origin, so the offset is (0, 0) and the wish to duplicate stays
    // pending.
    QKselectionlist->dragTo(100, 100);
    EXPECT_EQ(selected(), (std::vector<QKObject *>{a, b})) << "no movement, no copies";
    EXPECT_TRUE(QKselectionlist->getDuplicateOnDrag());

    // The offset is 107 - 100 = 7 across and 103 - 100 = 3 down. The copy of a goes from (10, 10)
    // to (17, 13), that of b from x 60 to 67.
    QKselectionlist->dragTo(107, 103);
    std::vector<QKObject *> now = selected();
    ASSERT_EQ(now.size(), 2u);
    // The copies keep the order of the selection, so the first belongs to a.
    QKObject *copy_a = now[0], *copy_b = now[1];
    EXPECT_NE(copy_a, a);
    EXPECT_NE(copy_b, b);
    // Turned off once the copies exist, or each further movement would make another set.
    EXPECT_FALSE(QKselectionlist->getDuplicateOnDrag());
    EXPECT_EQ(copy_a->getRect().x, 17);
    EXPECT_EQ(copy_a->getRect().y, 13);
    EXPECT_EQ(copy_b->getRect().x, 67);
    EXPECT_FALSE(copy_a->getFlag(kQKObjectFlagLockLocation)) << "the focus copy moves";
    EXPECT_EQ(a->getRect().x, 10) << "the sources stay";
    EXPECT_EQ(b->getRect().x, 60);
    EXPECT_FALSE(a->getStateBits(kQKObjectStateSelected));
    // The mouse is now held on the copy, so the source must let go of its states, or it would stay
    // drawn as pressed and moving.
    EXPECT_FALSE(a->getStateBits(kQKControlStatePressed | kQKControlStateMoving));
    EXPECT_TRUE(copy_a->getStateBits(kQKControlStatePressed));
    EXPECT_TRUE(copy_a->getStateBits(kQKControlStateMoving));
    EXPECT_NE(card->findEntry(static_cast<QKControl *>(copy_b)), nullptr) << "attached in place";
    EXPECT_EQ(calls("selectedObjectChanged"), 1u) << "once, to the focus object's copy";
}

TEST_F(Selection, MovesSnapByTheFirstObjectAndAMoveBackRecordsNothing) {
    Part *a = place("a", 12, 10);
    Part *b = place("b", 60, 31);
    QKgrid = true;
    QKgridsize = 8;
    QKselectionlist->add(a, false);
    QKselectionlist->add(b, false);
    QKselectionlist->setDragOrigin(100, 100, false);
    QKselectionlist->dragTo(105, 103);
    // a: 12 + 5 = 17 snaps to 16, 10 + 3 = 13 snaps to 16; b follows by (4, 6).
    EXPECT_EQ(a->getRect().x, 16);
    EXPECT_EQ(a->getRect().y, 16);
    // 60 + 4 = 64 and 31 + 6 = 37. As 37 is no multiple of 8, b is not snapped itself, and the
    // distance between the two objects is kept.
    EXPECT_EQ(b->getRect().x, 64);
    EXPECT_EQ(b->getRect().y, 37);
    QKgrid = false;
    // Offsets are measured from the drag origin and the starting rectangles, not from the last
    // position. Going back to (100, 100) therefore restores both exactly, even after a snapped
    // step.
    QKselectionlist->dragTo(100, 100);
    EXPECT_EQ(a->getRect().x, 12);
    EXPECT_EQ(a->getRect().y, 10);
    EXPECT_EQ(b->getRect().y, 31);
    // An unrelated entry, there to show whether recordMove clears the list before it knows that
    // there is a move to record.
    QKundolist->add(card, QKUndoRecord{kQKUndoResize, 0, 0, {}, 0, nullptr});
    EXPECT_FALSE(QKselectionlist->recordMove()) << "back at its start";
    EXPECT_EQ(QKundolist->count(), 1u) << "and the list is left alone";

    // The offset is (10, -5), which takes a to x 22 and b to y 26.
    QKselectionlist->dragTo(110, 95);
    ScriptDouble::calls.clear();
    ASSERT_TRUE(QKselectionlist->recordMove());
    // Two entries, one for each moved object. The resize entry of before is gone, so recording a
    // move starts the list anew.
    ASSERT_EQ(QKundolist->count(), 2u);
    EXPECT_EQ(calls("undoChanged"), 2u);
    QKUndoRecord *r = QKundolist->getRecord();
    EXPECT_EQ(r->kind, kQKUndoMove);
    EXPECT_EQ(r->dx, 10);
    EXPECT_EQ(r->dy, -5);
    // Takes the recorded offset back: a from 22 to 12, b from 26 to 31.
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(a->getRect().x, 12);
    EXPECT_EQ(b->getRect().y, 31);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(a->getRect().x, 22) << "undone twice: where the move put it";
    EXPECT_EQ(b->getRect().y, 26);
}

TEST_F(Selection, GroupingGathersOneParentsControlsInLayerOrder) {
    Part *a = place("a", 0, 0);
    Part *kept = place("kept", 0, 30);
    Part *b = place("b", 0, 60);
    // Selected top-most first, so the child order checked below must come from the layers and not
    // from the selection.
    QKselectionlist->add(b, false);
    QKselectionlist->add(a, false);
    QKundolist->add(kept, QKUndoRecord{kQKUndoMove, 1, 1, {}, 0, nullptr});
    // Drops the undoChanged sent by the add above.
    ScriptDouble::calls.clear();
    ASSERT_TRUE(QKselectionlist->group(3, 4));
    std::vector<QKObject *> now = selected();
    ASSERT_EQ(now.size(), 1u);
    // Asserted before the cast below, which does no check of its own.
    ASSERT_EQ(now[0]->getType(), kQKObjectTypeGroup);
    QKGroup *group = static_cast<QKGroup *>(now[0]);
    EXPECT_TRUE(group->getStateBits(kQKObjectStateSelected));
    EXPECT_EQ(a->getParent(), group);
    EXPECT_EQ(b->getParent(), group);
    EXPECT_EQ(group->getChildren(), a) << "bottom-most first";
    EXPECT_EQ(group->getChildren()->next(), b);
    EXPECT_FALSE(a->getStateBits(kQKObjectStateSelected));
    // Grouped controls give up their own entries on the card, and the group has one in their
    // place.
    EXPECT_EQ(card->findEntry(a), nullptr);
    EXPECT_NE(card->findEntry(group), nullptr);
    EXPECT_NE(group->getId(), 0u);
    EXPECT_EQ(calls("selectedObjectChanged"), 1u);
    // kept was at layer 2 and is now the lowest: a has left from below it, and the new group lies
    // above.
    EXPECT_EQ(layerOf(kept), 1u);
}

// When the common parent is a group and not the card, the new group becomes a child of that
// parent.
TEST_F(Selection, GroupingInsideAGroupKeepsTheNewGroupThere) {
    QKGroup *outer = placeGroup("outer");
    Part *x = new Part, *y = new Part, *z = new Part;
    int16_t left = 10;
    // The children start at x 10, 40 and 70, each 20 wide. Grouping x and z must span 10 to 70 +
    // 20 = 90, the bounds checked below.
    for (Part *p : {x, y, z}) {
        p->QKObject::setRect(QKRectangle{left, 10, 20, 20});
        left = int16_t(left + 30);
        outer->appendChild(p);
    }
    // Again against the layer order, and leaving out the middle child.
    QKselectionlist->add(z, false);
    QKselectionlist->add(x, false);
    ASSERT_TRUE(QKselectionlist->group(1, 1));
    QKObject *made = QKselectionlist->getFirst();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->getType(), kQKObjectTypeGroup);
    QKGroup *inner = static_cast<QKGroup *>(made);
    EXPECT_EQ(inner->getParent(), outer);
    EXPECT_EQ(x->getParent(), inner);
    EXPECT_EQ(z->getParent(), inner);
    EXPECT_EQ(y->getParent(), outer);
    EXPECT_EQ(inner->getChildren(), x);
    const QKRectangle &r = inner->getRect();
    EXPECT_LE(r.x, 10) << "the group's rectangle holds its children";
    EXPECT_GE(r.x + r.width, 90);
    EXPECT_LE(r.y, 10);
    uint32_t in_outer = 0;
    // Children form a ring too, so the count stops on meeting the first child again. The ring
    // cannot be empty here, as y is still in it.
    QKControl *c = outer->getChildren();
    do {
        in_outer++;
        c = static_cast<QKControl *>(c->next());
    } while (c != outer->getChildren());
    EXPECT_EQ(in_outer, 2u) << "y and the new group";
    EXPECT_NE(inner->getId(), 0u);
}

// The conditions have to be tested before any control is moved: after each failure the selection,
// the parents and the card entries must be the same as before, and no message sent.
TEST_F(Selection, AGroupingThatFailsChangesNothing) {
    Part *a = place("a", 0, 0);
    Part *b = place("b", 0, 30);
    QKGroup *shared = new QKGroup;
    shared->setParent(stack);
    shared->setId(stack->newId());
    shared->setFlag(true, kQKGroupFlagSharedBehavior);
    stack->appendControl(shared);
    card->addControl(shared);
    QKGroup *holder = new QKGroup;
    holder->setParent(stack);
    holder->setId(stack->newId());
    stack->appendControl(holder);
    card->addControl(holder);
    // Its parent is the holder while a hangs elsewhere, which makes the pair one of two parents.
    Part *inside = new Part;
    inside->QKObject::setRect(QKRectangle{100, 100, 10, 10});
    holder->appendChild(inside);
    BrokenTemplate broken;
    // Taken as found after placing, to be compared after each case.
    QKObject *parent = a->getParent();
    struct Case {
        const char *what;
        std::vector<QKObject *> selection;
        bool broken_template;
        const char *error;
    } cases[] = {
        {"a shared group", {a, shared}, false, "723,5,6"},
        {"two parents", {a, inside}, false, "782,5,6"},
        {"no group to be had", {a, b}, true, nullptr},
    };
    for (const Case &c : cases) {
        QKselectionlist->clearSilently();
        QKexecutionerrors->clear();
        for (QKObject *o : c.selection)
            QKselectionlist->add(o, false);
        // The slot is emptied again right after the call, so the table never keeps a pointer to
        // the local template past a case.
        QKtemplates[10 - kQKTemplateKindFirst] = c.broken_template ? &broken : nullptr;
        ScriptDouble::calls.clear();
        EXPECT_FALSE(QKselectionlist->group(5, 6)) << c.what;
        QKtemplates[10 - kQKTemplateKindFirst] = nullptr;
        if (c.error != nullptr) {
            // The last two numbers are the arguments of group(5, 6), passed on as the position of
            // the error.
            EXPECT_EQ(executionErrors(), c.error) << c.what;
        }
        EXPECT_EQ(selected(), c.selection) << c.what;
        EXPECT_EQ(a->getParent(), parent) << c.what;
        EXPECT_NE(card->findEntry(a), nullptr) << c.what;
        EXPECT_EQ(inside->getParent(), holder) << c.what;
        EXPECT_EQ(calls("selectedObjectChanged"), 0u) << c.what;
    }
    QKselectionlist->clearSilently();
    QKselectionlist->add(card, false);
    EXPECT_TRUE(QKselectionlist->group(1, 1)) << "a card selection is no grouping and no failure";
    EXPECT_EQ(selected(), std::vector<QKObject *>{card});
}

TEST_F(Selection, ADestroyedStackTakesTheUndoEntriesOfItsControlsFirst) {
    QKStack *other = new QKStack;
    other->assignNameFromCString("T");
    QKdispatcher->appendStack(other);
    QKCard *other_card = new QKCard;
    other->addCard(other_card);
    other->open();
    other_card->open();
    // gone will be deleted with undo and so be owned by its entry, while moved stays on the card
    // and is owned by the stack. Destroying the stack has to free both, each once.
    Part *gone = new Part;
    gone->setParent(other);
    gone->setId(other->newId());
    other->appendControl(gone);
    other_card->addControl(gone);
    Part *moved = new Part;
    moved->setParent(other);
    moved->setId(other->newId());
    other->appendControl(moved);
    other_card->addControl(moved);
    Part *here = place("here", 0, 0);
    QKselectionlist->add(gone, false);
    ASSERT_TRUE(QKselectionlist->deleteObjects());
    // Adding keeps the entries already there: the deletion and the two moves make three.
    QKundolist->add(moved, QKUndoRecord{kQKUndoMove, 3, 3, {}, 0, nullptr});
    QKundolist->add(here, QKUndoRecord{kQKUndoMove, 3, 3, {}, 0, nullptr});
    QKselectionlist->add(moved, false);
    ASSERT_EQ(QKundolist->count(), 3u);
    // The entry for gone holds a control whose parent is this stack, so it must go before the
    // stack does. Of the three entries the one for here remains, as its control is in another
    // stack.
    QKdispatcher->destroyStack(other, true);
    EXPECT_EQ(Part::destroyed, 2) << "the deleted control with its entry, the other with its stack";
    EXPECT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(QKundolist->getObject(), here);
    EXPECT_EQ(QKselectionlist->count(), 0u) << "a destroyed object leaves the selection";
}

TEST_F(Selection, UndoEntriesFollowTheirObjects) {
    // An empty list answers false or null rather than failing.
    EXPECT_FALSE(QKundolist->undo());
    EXPECT_EQ(QKundolist->getObject(), nullptr);
    EXPECT_EQ(QKundolist->getRecord(), nullptr);
    Part *a = place("a", 0, 0);
    Part *b = place("b", 0, 30);
    SetScript(a, "a undo");
    ScriptDouble::define("a undo", {On("undoChanged")});
    ASSERT_TRUE(QKundolist->add(a, QKUndoRecord{kQKUndoMove, 1, 2, {}, 0, nullptr}));
    ASSERT_TRUE(QKundolist->add(b, QKUndoRecord{kQKUndoMove, 3, 4, {}, 0, nullptr}));
    // a handles its message itself. b has no script, so its message passes up to the stack.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"a.undoChanged", "S.undoChanged"}));
    // The list answers with its oldest entry: a, until that is removed, and then b.
    EXPECT_EQ(QKundolist->getObject(), a);
    EXPECT_EQ(QKundolist->getRecord()->dy, 2);
    EXPECT_TRUE(QKundolist->remove(a));
    EXPECT_FALSE(QKundolist->remove(a));
    EXPECT_EQ(QKundolist->getObject(), b);
    // Taken off the card and the stack first, so that neither still refers to b when it is
    // deleted.
    card->removeControl(b, true);
    stack->removeControl(b);
    delete b;
    EXPECT_EQ(QKundolist->count(), 0u) << "a destroyed object's entry goes with it";
    QKselectionlist->add(a, false);
    ASSERT_TRUE(QKundolist->add(a, QKUndoRecord{kQKUndoMove, 1, 2, {}, 0, nullptr}));
    QKExecutionContext ctx(card);
    // Starts from the pointer, so that choosing the browse tool is a real change of tool.
    QKtool = kQKToolPointer;
    QKChooseToolByIndexOrName(ctx, nullptr, kQKToolBrowse);
    EXPECT_EQ(QKundolist->count(), 0u) << "choosing a tool starts a new edit";
    EXPECT_EQ(QKselectionlist->count(), 0u) << "and only the pointer keeps the selection";
}

TEST_F(Selection, LongIdsOneALineAndRedrawOfCardsAndControls) {
    Part *a = place("a", 0, 0);
    Part *b = place("b", 0, 30);
    QKStringRef ids = nullptr;
    ASSERT_TRUE(QKselectionlist->getLongIds(ids));
    // An empty selection gives success and an empty string, which has to be released like any
    // other.
    EXPECT_EQ(Text(ids), "");
    QKValueRelease(ids);
    QKselectionlist->add(b, false);
    QKselectionlist->add(a, false);
    ASSERT_TRUE(QKselectionlist->getLongIds(ids));
    // The ids come in selection order, b before a, with a line break between them and none at the
    // end.
    EXPECT_EQ(Text(ids), NameForm(b, kQKNameFormLongId) + "\n" + NameForm(a, kQKNameFormLongId));
    QKValueRelease(ids);
    EXPECT_NE(NameForm(a, kQKNameFormLongId), NameForm(b, kQKNameFormLongId));
    // Turns the order of selection, b then a, into that of the layers, bottom-most first.
    QKselectionlist->sortByLayer();
    EXPECT_EQ(selected(), (std::vector<QKObject *>{a, b}));
    // The top here is the head of the list, the object getFirst returns. The layers on the card
    // are not asked about.
    QKselectionlist->moveToTop(b);
    EXPECT_EQ(QKselectionlist->getFirst(), b);
}

// Stores nest by counting levels. Items gather in one pasteboard until the outermost endStore
// pushes them together and returns the push's answer.
TEST_F(Selection, TheClipboardPushesOnlyWhenItsLastLevelCloses) {
    QKTestClipboardData *clipboard = QKTransferDataReset();
    QKStringRef first = Str("one"), second = Str("two");
    EXPECT_FALSE(QKclipboarddata->endStore()) << "no level open";
    clipboard->succeeds = true;
    ASSERT_TRUE(QKclipboarddata->beginStore());
    ASSERT_TRUE(QKclipboarddata->store(kQKTransferTypeObjects, first));
    ASSERT_TRUE(QKclipboarddata->beginStore());
    // Replaces the item of the same type stored at the outer level, which is why "two" is read
    // back at the end.
    ASSERT_TRUE(QKclipboarddata->store(kQKTransferTypeObjects, second));
    ASSERT_TRUE(QKclipboarddata->store(kQKTransferTypeImage, first));
    EXPECT_TRUE(QKclipboarddata->endStore());
    EXPECT_EQ(clipboard->pushes, 0u) << "inner levels push nothing";
    // Switched to failing between the two endStore calls: the inner one succeeds without a push,
    // the outer one reports the failure.
    clipboard->succeeds = false;
    EXPECT_FALSE(QKclipboarddata->endStore()) << "the closing push";
    EXPECT_EQ(clipboard->pushes, 1u);
    // Objects and image, from three stores. The failed push has not dropped them.
    EXPECT_EQ(QKTransferDataStoredCount(), 2u) << "one item a type";
    EXPECT_EQ(Text(QKTransferDataStored(kQKTransferTypeObjects)), "two");
    // A store outside any level is a level of its own: a new pasteboard, pushed at once.
    clipboard->succeeds = true;
    EXPECT_TRUE(QKclipboarddata->store(kQKTransferTypePrivate, second));
    // One push from the closed levels and one from the single store.
    EXPECT_EQ(clipboard->pushes, 2u);
    EXPECT_EQ(QKTransferDataStoredCount(), 1u) << "a new store drops the old items";
    QKValueRelease(first);
    QKValueRelease(second);
}

} // namespace
