// The stack, card and group records over memory streams (so the same bytes on both targets):
// a stack with cards, shared and nested groups, custom property sets and every optional
// field saved at each version, read back through the capsule's stream reader and saved
// again to the same bytes; a hand-made file that pins the layout; the version rules; and
// damaged files (every truncation, foreign tags, nesting beyond the limit) that fail with 2
// and leave nothing behind.
#include "stacks/dispatcher.h"

#include "engine_world.h"
#include "objects/object_record.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"
#include "objects/custom_property_set.h"
#include "formats/stream_primitives.h"
#include "stacks/stream_test_support.h"
#include "objects/audio_clip.h"
#include "objects/video_clip.h"

namespace {

// Builds stacks in memory, saves them to byte strings, reads those back through the dispatcher and
// compares both the objects and the bytes of a second save. The fixture's saveFile and readFile
// carry each test: the first sets the global save version and save offset that the records
// consult, and both empty the shared font table afterwards so that no call sees another's entries.
// Stacks a test makes itself are deleted directly, while stacks that were read go back through the
// dispatcher's destroyStack. The later tests feed hand-written or damaged bytes to the same reader
// and check that a failed load leaves no stack registered.
std::string Text(QKValueRef value) {
    return WorldText(value);
}

// Each format's head serves every version from its own number up to the next, so 2400 and 2000
// both get the shell-script head.
std::string HeaderFor(uint32_t version) {
    if (version >= 7000)
        return "SFLN7000";
    if (version >= 5500)
        return "SFLN5500";
    if (version >= 2700)
        return "SFLN2700";
    std::string legacy = "#!/bin/sh\n# Quenlark 2.4 stack\n# The following is not ASCII text,\n"
                         "# so now would be a good time to q out of more\f\nexec qk $0 \"$@\"\n";
    // The old head has a fixed size of 255 bytes, and resize fills the rest with zeros. A longer
    // text would be cut without notice.
    legacy.resize(255, '\0');
    return legacy;
}

class StackRecords : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        QKLogicalFontTableInit();
        // The byte strings in these tests hold numbers high byte first, for example 00 00 03 EA
        // for 1002; swapping makes a little-endian host read and write them that way.
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    void TearDown() override {
        // These globals outlive the fixture, so they are put back here even when a test stopped
        // half way through an ASSERT.
        QKstackfileversion = 7000;
        QKLogicalFontTableFinalize();
        QKStreamTranslateChars = false;
        EngineWorld::TearDown();
    }

    // A whole binary file of the stack at the engine's save version.
    std::string saveFile(QKStack *stack, uint32_t version) {
        // save takes no version argument; the records look at this global, so it has to be set
        // before anything is written and put back to 7000 afterwards.
        QKstackfileversion = version;
        Writer out;
        std::string head = HeaderFor(version) + Bytes("00 02 00 00");
        EXPECT_EQ(kQKStreamOk, QKStreamWriteBytes(head.data(), 1, uint32_t(head.size()), out.get()));
        // Rectangles are written relative to this offset, so a value left by an earlier test would
        // shift every one of them.
        QKsaveoffset = {0, 0};
        uint32_t status = stack->save(out.get(), 0, false);
        // A zero byte closes the list of records in the file; the hand-made files below end with
        // the same byte.
        if (status == kQKStreamOk)
            status = QKStreamWriteUInt8(0, out.get());
        // Saving fills the table and writes indexes into it. Left over entries would change the
        // indexes of the next save and break the byte comparisons.
        QKLogicalFontTableClear();
        QKstackfileversion = 7000;
        // An empty string stands for failure, so callers check for it before they read the bytes
        // back.
        return status == kQKStreamOk ? out.bytes() : std::string();
    }
    // The file through the capsule's reader; null when it fails.
    QKStack *readFile(const std::string &bytes) {
        Reader in(bytes);
        QKStack *stack = nullptr;
        uint32_t status = QKdispatcher->readStackFromStream(in.get(), stack);
        // Cleared on success and on failure alike, so a damaged file can't leave fonts behind for
        // the next load.
        QKLogicalFontTableClear();
        return status == kQKStreamOk ? stack : nullptr;
    }

    // The fixture keeps the reference in held, so callers must not release the result. The same
    // holds for name, which also keeps the string it was made from.
    QKStringRef str(const char *text) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(QKStringCreateWithCString(text, s));
        held.push_back(s);
        return s;
    }
    QKNameRef name(const char *text) {
        QKNameRef n = nullptr;
        EXPECT_TRUE(QKNameCreate(str(text), n));
        held.push_back(n);
        return n;
    }
    // The group gets an id from the stack but is not attached to it. The caller has to append it
    // to the stack or make it the child of another group, or nothing will free it.
    QKGroup *group(QKStack *stack, const char *group_name) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(group_name);
        g->setId(stack->newId());
        return g;
    }
    void addSet(QKObject *object, const char *set, const char *key, const char *value) {
        QKCustomPropertySet *made = nullptr;
        // An ASSERT leaves only this helper, not the calling test, which carries on and shows the
        // missing set in its own checks.
        ASSERT_TRUE(object->ensureCustomPropertySet(name(set), false, made));
        ASSERT_TRUE(QKArrayStoreValue(made->array, false, name(key), str(value)));
    }
    std::string setsOf(QKObject *object) {
        std::string out;
        QKCustomPropertySet *set = nullptr;
        // Starting at the set with the empty name prints it first, even when it holds nothing: a
        // card with only uSet gives "[][uSet]colour=red;".
        object->findCustomPropertySet(kQKEmptyName, true, set);
        for (; set != nullptr; set = set->next) {
            out += "[" + Text(set->name) + "]";
            uint32_t position = 0;
            QKNameRef key = nullptr;
            QKValueRef value = nullptr;
            while (QKArrayIterate(set->array, position, key, value))
                out += Text(key) + "=" + Text(value) + ";";
        }
        return out;
    }

    // Home: cards "one" and "two", both showing the background "bkg"; "one" also shows
    // "frame" (margins, bounding rectangle, clipsToRect, a label) holding "inner" holding
    // "core"; custom property sets on the stack, a card and a group; stack files, a menubar,
    // link colours, decorations with a window shape and size limits; a substack with a card.
    QKStack *makeHome() {
        QKStack *stack = new QKStack;
        stack->assignNameFromCString("Home");
        stack->setScriptValue(str("on openStack\nend openStack"));
        stack->setFlag(true, kQKObjectFlagHasScript);
        stack->setTitle(str("The home"));
        stack->decorations = 0x21;
        stack->windowShape = 1234;
        stack->setFlag(true, kQKStackFlagDecorations | kQKStackFlagResizable);
        stack->minWidth = 32, stack->minHeight = 33, stack->maxWidth = 800, stack->maxHeight = 600;
        stack->setExternals(str("ext.dll"));
        EXPECT_TRUE(stack->setStackFiles(str("Lib,lib.qk\nTools,tools/t.qk")));
        stack->setMenubar(name("Menus"));
        stack->setFlag(true, 1u << 17);
        // Zeroing the struct leaves the names that aren't filled in null, which the round trip
        // relies on when it expects no hilite colour name.
        QKStackLinkAttributes link = {};
        link.color = {0, 1, 2, 3, 0};
        link.color_name = str("navy");
        link.visited_color = {0, 7, 8, 9, 0};
        link.underline_links = 1;
        EXPECT_TRUE(stack->setLinkAttributes(&link));
        addSet(stack, "", "k", "stack default");

        QKCard *one = new QKCard, *two = new QKCard;
        one->assignNameFromCString("one");
        two->assignNameFromCString("two");
        one->setId(stack->newId());
        two->setId(stack->newId());
        stack->addCard(one);
        stack->addCard(two);
        addSet(two, "uSet", "colour", "red");

        QKGroup *bkg = group(stack, "bkg");
        // Cleared so that the group counts as a background; frame keeps whatever a new group
        // starts with.
        bkg->setFlag(false, kQKGroupFlagNotBackground);
        // The group joins the stack before any card refers to it. Cards hold only entries that
        // name a control by id, which is how one group can appear on two cards.
        stack->appendControl(bkg);
        QKGroup *frame = group(stack, "frame");
        frame->leftMargin = 1, frame->rightMargin = 2, frame->topMargin = 3, frame->bottomMargin = 5;
        frame->setFlag(true, kQKGroupFlagMargins | kQKGroupFlagBoundingRect | kQKGroupFlagLabel);
        frame->setContentRect({10, 20, 100, 50});
        frame->setGroupBits(true, kQKGroupBitClipsToRect);
        // The qualified call stores the rectangle through the base class directly, so no
        // group-specific handling can alter the chosen numbers.
        frame->QKObject::setRect({5, 6, 120, 70});
        addSet(frame, "", "deep", "yes");
        QKGroup *inner = group(stack, "inner");
        inner->QKObject::setRect({11, 21, 30, 40});
        QKGroup *core = group(stack, "core");
        core->QKObject::setRect({12, 22, 10, 10});
        // Both directions of the link are set by hand: saving walks down through the children, and
        // the tests check the way up through getParent.
        inner->setChildren(core);
        core->setParent(inner);
        frame->setChildren(inner);
        inner->setParent(frame);
        stack->appendControl(frame);
        one->addControl(bkg);
        one->addControl(frame);
        two->addControl(bkg);

        QKStack *sub = new QKStack;
        sub->assignNameFromCString("Sub");
        QKCard *sub_card = new QKCard;
        sub_card->setId(sub->newId());
        sub->addCard(sub_card);
        stack->addSubstack(sub);
        // Has to come after all the addControl calls, since it judges each group by the cards that
        // show it: bkg is on two and becomes shared, frame is on one and does not.
        stack->markSharedGroups();
        return stack;
    }

    // References owned by the fixture. The test framework runs the destructor after TearDown, so
    // these values outlast every stack a test builds from them.
    std::vector<QKValueRef> held;
    ~StackRecords() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
    }
};

// Looks only at the stack's top-level controls, so nested groups have to be reached through
// getChildren. The cast is unchecked, so the name must belong to a group.
QKGroup *FindGroup(QKStack *stack, const char *name) {
    QKControl *c = stack->getControls();
    // The list is a ring and the loop tests its end only after the first step, so an empty list
    // has to be caught here.
    if (c == nullptr)
        return nullptr;
    do {
        if (Text(c->getName()) == name)
            return static_cast<QKGroup *>(c);
        c = static_cast<QKControl *>(c->next());
    } while (c != stack->getControls());
    return nullptr;
}

// Counts from 0. The cards form a ring, so an index past the last card wraps round: on a stack
// with one card, 1 gives that same card again.
QKCard *NthCard(QKStack *stack, int n) {
    QKCard *card = stack->getCards();
    while (card != nullptr && n-- > 0)
        card = static_cast<QKCard *>(card->next());
    return card;
}

// Takes the ids from the entries themselves, not from the controls, in the card's order. Entries
// 1003 and 1004 give "1003 1004 ", with the trailing space the tests expect.
std::string EntryIds(QKCard *card) {
    std::string out;
    QKObjectRef *e = card->getObjects();
    if (e == nullptr)
        return out;
    do {
        out += std::to_string(e->getId()) + " ";
        e = e->nextRef();
    } while (e != card->getObjects());
    return out;
}

// ---------------------------------------------------------------------------------------
// Round trips.

// Below 7000 nested arrays travel in the record's extended block, numbered by set.
TEST_F(StackRecords, EveryVersionKeepsNestedArraysOfEverySet) {
    for (uint32_t version : {7000u, 5500u, 2700u, 2400u}) {
        SCOPED_TRACE(version);
        QKStack *home = makeHome();
        // One array goes into two sets, so the file must carry it twice, each copy tied to its own
        // set.
        QKArrayRef nested = nullptr;
        ASSERT_TRUE(QKArrayCreateMutable(nested));
        ASSERT_TRUE(QKArrayStoreValue(nested, false, name("leaf"), str("green")));
        // The named set is made before the default one, which gives the check further down that
        // the default set comes first something to prove.
        addSet(home->getCards(), "deep", "plain", "p");
        addSet(home->getCards(), "", "top", "t");
        QKCustomPropertySet *deep = nullptr, *first = nullptr;
        ASSERT_TRUE(home->getCards()->findCustomPropertySet(name("deep"), false, deep));
        ASSERT_TRUE(QKArrayStoreValue(deep->array, false, name("inner"), nested));
        ASSERT_TRUE(home->getCards()->findCustomPropertySet(kQKEmptyName, false, first));
        ASSERT_TRUE(QKArrayStoreValue(first->array, false, name("tree"), nested));
        // Drops only the reference from the creation; the two sets still use the array when the
        // stack is saved.
        QKValueRelease(nested);
        std::string bytes = saveFile(home, version);
        ASSERT_FALSE(bytes.empty());
        // Gone before the load, so what the checks find can only have come from the bytes.
        delete home;
        QKStack *back = readFile(bytes);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ("[]k=stack default;", setsOf(back));
        QKCard *card = back->getCards();
        QKCustomPropertySet *read = nullptr;
        ASSERT_TRUE(card->findCustomPropertySet(name("deep"), false, read));
        QKValueRef value = nullptr;
        ASSERT_TRUE(QKArrayFetchValue(read->array, false, name("plain"), value));
        EXPECT_EQ("p", Text(value));
        ASSERT_TRUE(QKArrayFetchValue(read->array, false, name("inner"), value));
        ASSERT_EQ(kQKValueTypeCodeArray, QKValueGetTypeCode(value));
        QKValueRef leaf = nullptr;
        ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(value), false, name("leaf"), leaf));
        EXPECT_EQ("green", Text(leaf));
        ASSERT_TRUE(card->findCustomPropertySet(kQKEmptyName, true, read));
        EXPECT_TRUE(QKNameIsEmpty(read->name)) << "the default set comes first";
        ASSERT_TRUE(QKArrayFetchValue(read->array, false, name("tree"), value));
        EXPECT_EQ(kQKValueTypeCodeArray, QKValueGetTypeCode(value));
        ASSERT_TRUE(QKArrayFetchValue(read->array, false, name("top"), value));
        EXPECT_EQ("t", Text(value));
        EXPECT_EQ(Hex(bytes), Hex(saveFile(back, version))) << "read sets are written back in one order";
        QKdispatcher->destroyStack(back, true);
        if (version >= 7000)
            continue;
        // The set number before the nested element "inner" (tag 5, its length, the key):
        // one that would make more sets than the file could name fails the load.
        size_t at = bytes.find(std::string("inner") + '\0');
        // The zero byte after the key narrows the search, and the value check below confirms that
        // the right place was found.
        ASSERT_NE(std::string::npos, at);
        ASSERT_GE(at, 13u);
        // The set number takes four bytes and nine more lie between it and the key, hence 13.
        size_t number = at - 13;
        // Sets are numbered from 1 with the default set first, so "deep" is number 2.
        EXPECT_EQ(Bytes("00 00 00 02"), bytes.substr(number, 4));
        std::string damaged = bytes;
        // 0x00100000 asks for 1048576 sets, far more than a file of this size could name.
        damaged.replace(number, 4, Bytes("00 10 00 00"));
        EXPECT_EQ(nullptr, readFile(damaged));
        // The same four bytes are overwritten again, so the earlier damage is gone. Number 3 is
        // one past the two sets the card really has.
        damaged.replace(number, 4, Bytes("00 00 00 03"));
        QKStack *more = readFile(damaged);
        ASSERT_NE(nullptr, more) << "a number the file could name makes an unnamed set";
        EXPECT_EQ("[]k=stack default;", setsOf(more));
        ASSERT_TRUE(more->getCards()->findCustomPropertySet(name("deep"), false, read))
            << "the named block still names the second set";
        ASSERT_NE(nullptr, read->next);
        EXPECT_TRUE(QKNameIsEmpty(read->next->name));
        // The nested array has followed its number: it sits in the new third set and is missing
        // from "deep".
        EXPECT_TRUE(QKArrayFetchValue(read->next->array, false, name("inner"), value));
        EXPECT_FALSE(QKArrayFetchValue(read->array, false, name("inner"), value));
        QKdispatcher->destroyStack(more, true);
    }
}

TEST_F(StackRecords, RoundTripsEverything) {
    for (uint32_t version : {7000u, 5500u, 2700u, 2400u}) {
        SCOPED_TRACE(version);
        QKStack *home = makeHome();
        // Kept for the whole iteration, because the save of the loaded stack is compared with it
        // at the end.
        std::string first = saveFile(home, version);
        ASSERT_FALSE(first.empty());
        delete home;

        QKStack *back = readFile(first);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ("Home", Text(back->getName()));
        EXPECT_EQ("The home", Text(back->getTitle()));
        EXPECT_EQ(0x21, back->decorations);
        EXPECT_EQ(1234u, back->windowShape);
        EXPECT_EQ(800, back->maxWidth);
        EXPECT_EQ(33, back->minHeight);
        EXPECT_EQ("ext.dll", Text(back->getExternals()));
        QKStringRef files = nullptr;
        ASSERT_TRUE(back->getStackFiles(files));
        EXPECT_EQ("Lib,lib.qk\nTools,tools/t.qk", Text(files));
        QKValueRelease(files);
        EXPECT_EQ("Menus", Text(back->getMenubar()));
        ASSERT_NE(nullptr, back->getLinkAttributes());
        EXPECT_EQ(3, back->getLinkAttributes()->color.blue);
        EXPECT_EQ("navy", Text(back->getLinkAttributes()->color_name));
        EXPECT_EQ(nullptr, back->getLinkAttributes()->hilite_color_name) << "empty names are dropped";
        EXPECT_EQ(1, back->getLinkAttributes()->underline_links);
        EXPECT_EQ("[]k=stack default;", setsOf(back));

        QKCard *one = NthCard(back, 0), *two = NthCard(back, 1);
        ASSERT_NE(nullptr, two);
        // The first card becomes the current one on loading, without any card having been opened.
        EXPECT_EQ(one, back->getCurrentCard());
        EXPECT_EQ("two", Text(two->getName()));
        EXPECT_EQ("[][uSet]colour=red;", setsOf(two));
        QKGroup *bkg = FindGroup(back, "bkg"), *frame = FindGroup(back, "frame");
        ASSERT_NE(nullptr, bkg);
        ASSERT_NE(nullptr, frame);
        // The entries must come back in the order of the addControl calls, bkg before frame.
        EXPECT_EQ(std::to_string(bkg->getId()) + " " + std::to_string(frame->getId()) + " ", EntryIds(one));
        EXPECT_EQ(std::to_string(bkg->getId()) + " ", EntryIds(two));
        EXPECT_TRUE(bkg->getFlag(kQKGroupFlagSharedBehavior));
        EXPECT_EQ(2, frame->rightMargin);
        EXPECT_EQ(5, frame->bottomMargin);
        EXPECT_EQ(100, frame->getContentRect().width);
        // The extended data that holds clipsToRect is written from 2700 on.
        EXPECT_EQ(version >= 2700, (frame->getGroupBits() & kQKGroupBitClipsToRect) != 0);
        EXPECT_EQ("[]deep=yes;", setsOf(frame));
        // FindGroup doesn't see nested groups, so inner and core are reached level by level, which
        // checks the nesting as well.
        QKGroup *inner = static_cast<QKGroup *>(frame->getChildren());
        ASSERT_NE(nullptr, inner);
        EXPECT_EQ("inner", Text(inner->getName()));
        EXPECT_EQ(frame, inner->getParent());
        EXPECT_EQ(21, inner->getRect().y);
        ASSERT_NE(nullptr, inner->getChildren());
        EXPECT_EQ("core", Text(inner->getChildren()->getName()));
        ASSERT_NE(nullptr, back->getSubstacks());
        EXPECT_NE(nullptr, back->getSubstacks()->getCards());

        EXPECT_EQ(Hex(first), Hex(saveFile(back, version))) << "saved again, the same bytes";
        // A loaded stack is known to the dispatcher, so it is destroyed there; this also keeps the
        // next version's load from meeting it.
        QKdispatcher->destroyStack(back, true);
    }
}

// Fonts set on groups at any depth go into the font table and come back by index.
TEST_F(StackRecords, FontsOfNestedGroupsRoundTrip) {
    for (uint32_t version : {7000u, 2700u, 2400u}) {
        SCOPED_TRACE(version);
        QKStack *stack = new QKStack;
        QKCard *card = new QKCard;
        card->setId(stack->newId());
        stack->addCard(card);
        // Three owners with different settings: the card sets a font name, outer only a size, and
        // inner a name, a size and a style.
        ASSERT_TRUE(card->setFontAttribute(kQKFontFlagFont, name("Arial"), 0));
        QKGroup *outer = group(stack, "outer"), *inner = group(stack, "inner");
        ASSERT_TRUE(outer->setFontAttribute(kQKFontFlagSize, nullptr, 18));
        ASSERT_TRUE(inner->setFontAttribute(kQKFontFlagFont, name("Courier"), 0));
        ASSERT_TRUE(inner->setFontAttribute(kQKFontFlagSize, nullptr, 9));
        ASSERT_TRUE(inner->setFontAttribute(kQKFontFlagStyle, nullptr, 0x1234));
        outer->setChildren(inner);
        inner->setParent(outer);
        stack->appendControl(outer);
        card->addControl(outer);
        // saveFile empties the font table before it returns, so the load has to rebuild the fonts
        // from the bytes alone.
        std::string bytes = saveFile(stack, version);
        ASSERT_FALSE(bytes.empty());
        delete stack;

        QKStack *back = readFile(bytes);
        ASSERT_NE(nullptr, back);
        const QKObjectFontAttributes *c = back->getCards()->getFontAttributes();
        ASSERT_NE(nullptr, c);
        EXPECT_EQ("Arial", Text(c->name));
        QKGroup *o = FindGroup(back, "outer");
        ASSERT_NE(nullptr, o);
        ASSERT_NE(nullptr, o->getFontAttributes());
        EXPECT_EQ(18, o->getFontAttributes()->size);
        // Size must remain the only font setting outer owns. A load that took over the whole table
        // entry as outer's own would fail here, even with the size right.
        EXPECT_EQ(kQKFontFlagSize, o->getFontFlags() & kQKFontFlagsOwn);
        QKGroup *i = static_cast<QKGroup *>(o->getChildren());
        ASSERT_NE(nullptr, i);
        const QKObjectFontAttributes *f = i->getFontAttributes();
        ASSERT_NE(nullptr, f);
        EXPECT_EQ("Courier", Text(f->name));
        EXPECT_EQ(9, f->size);
        EXPECT_EQ(0x1234, f->style);
        EXPECT_EQ(Hex(bytes), Hex(saveFile(back, version)));
        QKdispatcher->destroyStack(back, true);
    }
}

// Rectangles inside a group are stored unscrolled, at every depth; without scrollbars to
// rebuild it from, a scroll is not kept, so the contents read back where they were before
// the scrolling.
TEST_F(StackRecords, ScrolledGroupsAreSavedUnscrolled) {
    const QKRectangle inner_rect = {20, 30, 60, 40}, leaf_rect = {25, 35, 10, 10}, bounds = {0, 0, 300, 200};
    QKStack *stack = new QKStack;
    QKCard *card = new QKCard;
    card->setId(stack->newId());
    stack->addCard(card);
    QKGroup *outer = group(stack, "outer"), *inner = group(stack, "inner"), *leaf = group(stack, "leaf");
    outer->QKObject::setRect({0, 0, 100, 100});
    outer->setFlag(true, kQKGroupFlagBoundingRect);
    outer->setContentRect(bounds);
    inner->QKObject::setRect(inner_rect);
    leaf->QKObject::setRect(leaf_rect);
    inner->setChildren(leaf);
    leaf->setParent(inner);
    outer->setChildren(inner);
    inner->setParent(outer);
    // Set before the first save, so that the two files can differ by nothing but the scroll.
    for (QKGroup *g : {outer, inner})
        g->setFlag(true, kQKGroupFlagUnboundedHScroll | kQKGroupFlagUnboundedVScroll);
    stack->appendControl(outer);
    card->addControl(outer);
    // The reference file, taken before any scrolling.
    std::string unscrolled = saveFile(stack, 7000);
    // inner moves its leaf by 2 and 3, then outer moves both by 5 and 7. The leaf's y goes from 35
    // to 35 - 3 - 7 = 25, so a correct save has to add up the offsets of both levels.
    ASSERT_TRUE(inner->hScroll(2, false) && inner->vScroll(3, false));
    ASSERT_TRUE(outer->hScroll(5, false) && outer->vScroll(7, false));
    ASSERT_EQ(inner_rect.x - 5, inner->getRect().x);
    ASSERT_EQ(leaf_rect.y - 10, leaf->getRect().y) << "both scrolls moved the leaf";
    std::string scrolled = saveFile(stack, 7000);
    // The OR is zero only when both parts are zero.
    EXPECT_EQ(0, QKsaveoffset.x | QKsaveoffset.y) << "the offset is put back";
    delete stack;
    EXPECT_EQ(Hex(unscrolled), Hex(scrolled));

    QKStack *back = readFile(scrolled);
    ASSERT_NE(nullptr, back);
    QKGroup *o = FindGroup(back, "outer");
    ASSERT_NE(nullptr, o);
    QKGroup *i = static_cast<QKGroup *>(o->getChildren());
    ASSERT_NE(nullptr, i);
    QKControl *l = i->getChildren();
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(0, o->getHScroll() + o->getVScroll() + i->getHScroll() + i->getVScroll());
    EXPECT_EQ(inner_rect.x, i->getRect().x);
    EXPECT_EQ(inner_rect.y, i->getRect().y);
    EXPECT_EQ(leaf_rect.x, l->getRect().x);
    EXPECT_EQ(leaf_rect.y, l->getRect().y);
    EXPECT_EQ(bounds.x, o->getContentRect().x);
    EXPECT_EQ(bounds.y, o->getContentRect().y);
    QKdispatcher->destroyStack(back, true);
}

// Without default sets (which older records keep inside the object record), every older
// version reads back as it was written.
TEST_F(StackRecords, OlderVersionsRoundTripNamedSets) {
    for (uint32_t version : {5500u, 2700u, 2400u}) {
        SCOPED_TRACE(version);
        QKStack *stack = new QKStack;
        stack->assignNameFromCString("Old");
        QKCard *card = new QKCard;
        card->setId(stack->newId());
        stack->addCard(card);
        addSet(card, "uSet", "a", "b");
        QKGroup *g = group(stack, "g");
        stack->appendControl(g);
        card->addControl(g);
        std::string first = saveFile(stack, version);
        ASSERT_FALSE(first.empty());
        // Checked on the card that was just saved, since saving may change flags for the older
        // formats and must not leave the object altered.
        EXPECT_EQ(0x40u, card->getFlags() & 0x40) << "remembered flags put back; below 2700 opaque was set";
        delete stack;
        QKStack *back = readFile(first);
        ASSERT_NE(nullptr, back);
        QKCard *read_card = back->getCards();
        EXPECT_EQ("[][uSet]a=b;", setsOf(read_card));
        if (version < 2700) {
            EXPECT_TRUE(read_card->getFlag(0x40));
            EXPECT_EQ(3, read_card->getInk());
        }
        EXPECT_EQ(Hex(first), Hex(saveFile(back, version)));
        QKdispatcher->destroyStack(back, true);
    }
}

TEST_F(StackRecords, SharedGroupsAreThoseNotOnExactlyOneCard) {
    QKStack *stack = new QKStack;
    stack->assignNameFromCString("S");
    QKCard *a = new QKCard, *b = new QKCard;
    a->setId(stack->newId());
    b->setId(stack->newId());
    stack->addCard(a);
    stack->addCard(b);
    // On two cards, on one and on none, which covers both sides of the rule: only a count of
    // exactly one leaves a group unshared.
    QKGroup *both = group(stack, "both"), *single = group(stack, "single"), *none = group(stack, "none");
    for (QKGroup *g : {both, single, none})
        stack->appendControl(g);
    a->addControl(both);
    b->addControl(both);
    a->addControl(single);
    stack->markSharedGroups();
    EXPECT_TRUE(both->getFlag(kQKGroupFlagSharedBehavior));
    EXPECT_FALSE(single->getFlag(kQKGroupFlagSharedBehavior));
    EXPECT_TRUE(none->getFlag(kQKGroupFlagSharedBehavior));
    std::string bytes = saveFile(stack, 7000);
    delete stack;
    // Bit 30 is cleared on save; the reader marks again.
    QKStack *back = readFile(bytes);
    ASSERT_NE(nullptr, back);
    // Called here directly, so the result rests on the entries that were read and not on a stored
    // flag.
    back->markSharedGroups();
    EXPECT_TRUE(FindGroup(back, "both")->getFlag(kQKGroupFlagSharedBehavior));
    EXPECT_FALSE(FindGroup(back, "single")->getFlag(kQKGroupFlagSharedBehavior));
    QKdispatcher->destroyStack(back, true);
}

TEST_F(StackRecords, DefaultMarginsAreNotWrittenBack) {
    QKStack *stack = new QKStack;
    stack->addCard(new QKCard);
    QKGroup *g = group(stack, "g");
    // The flag is set while the margins keep their default values, so the first file carries them
    // although they say nothing new.
    g->setFlag(true, kQKGroupFlagMargins);
    stack->appendControl(g);
    std::string bytes = saveFile(stack, 7000);
    delete stack;
    QKStack *back = readFile(bytes);
    ASSERT_NE(nullptr, back);
    EXPECT_FALSE(FindGroup(back, "g")->getFlag(kQKGroupFlagMargins));
    // Four margins of two bytes each make the 8. The load drops the flag because the values are
    // the defaults, and the second save then leaves them out.
    EXPECT_EQ(bytes.size() - 8, saveFile(back, 7000).size()) << "the four margins are gone";
    QKdispatcher->destroyStack(back, true);
}

// Clips keep their ids, names, data and order through a file at each version, and a copy
// of the stack carries copies of both kinds.
TEST_F(StackRecords, ClipsRoundTripAndCopyWithTheirStack) {
    // 2000 lies below the 2700 threshold, so this version travels behind the shell-script head.
    for (uint32_t version : {7000u, 2000u}) {
        SCOPED_TRACE(version);
        QKStack *stack = new QKStack;
        stack->addCard(new QKCard);
        const char *names[] = {"beep", "boop"};
        for (const char *name : names) {
            QKAudioClip *clip = new QKAudioClip;
            std::string raw = std::string(name) + "-samples";
            ASSERT_TRUE(clip->importFromBytes(nullptr, reinterpret_cast<const uint8_t *>(raw.data()), raw.size()));
            clip->assignNameFromCString(name);
            stack->appendAudioClip(clip);
        }
        QKVideoClip *movie = new QKVideoClip;
        movie->assignNameFromCString("intro.avi");
        void *block = nullptr;
        // The clip takes over the block through adoptData, so the test must not free it. Eight
        // bytes are the text without its closing zero.
        ASSERT_TRUE(QKMemoryAllocateCopy("RIFFAVI ", 8, block));
        movie->adoptData(static_cast<uint8_t *>(block), 8);
        stack->appendVideoClip(movie);
        std::string bytes = saveFile(stack, version);
        ASSERT_FALSE(bytes.empty());
        delete stack;
        QKStack *back = readFile(bytes);
        ASSERT_NE(nullptr, back);
        QKObject *clip = back->getAudioClips();
        for (const char *name : names) {
            ASSERT_NE(nullptr, clip);
            EXPECT_EQ(name, Text(clip->getName()));
            EXPECT_EQ(kQKObjectTypeAudioClip, clip->getType());
            // "-samples" adds 8 bytes to the name, so each clip holds 4 + 8 = 12.
            EXPECT_EQ(std::string(name).size() + 8, static_cast<QKAudioClip *>(clip)->getSize());
            EXPECT_EQ(back, clip->getStack());
            // Following next from the first clip also proves that the clips kept their order.
            clip = static_cast<QKObject *>(clip->next());
        }
        ASSERT_NE(nullptr, back->getVideoClips());
        QKVideoClip *video = static_cast<QKVideoClip *>(back->getVideoClips());
        EXPECT_EQ("intro.avi", Text(video->getName()));
        EXPECT_EQ("RIFFAVI ", std::string(reinterpret_cast<const char *>(video->getData()), video->getSize()));
        EXPECT_EQ(bytes, saveFile(back, version));
        // The copy is made from the loaded stack and has to hold clips of its own; it keeps the
        // video clip's id.
        QKStack *copy = new QKStack(*back);
        ASSERT_NE(nullptr, copy->getVideoClips());
        EXPECT_EQ(video->getId(), copy->getVideoClips()->getId());
        EXPECT_EQ(8u, static_cast<QKVideoClip *>(copy->getVideoClips())->getSize());
        EXPECT_EQ(12u, static_cast<QKAudioClip *>(copy->getAudioClips())->getSize()); // "beep-samples"
        // Made with new and not by a load, so it is deleted directly while its source goes through
        // the dispatcher.
        delete copy;
        QKdispatcher->destroyStack(back, true);
    }
}

TEST_F(StackRecords, CopiedCardCarriesItsControls) {
    QKStack *stack = new QKStack;
    QKCard *card = new QKCard;
    stack->addCard(card);
    QKGroup *g = group(stack, "g");
    QKGroup *child = group(stack, "child");
    g->setChildren(child);
    child->setParent(g);
    stack->appendControl(g);
    card->addControl(g);
    Writer out;
    ASSERT_EQ(kQKStreamOk, card->save(out.get(), 0, false));
    // A card's own record holds only entries with ids. saveControls appends the full records of
    // the controls, so the bytes can be read without the stack.
    ASSERT_EQ(kQKStreamOk, card->saveControls(out.get(), 0));
    std::string bytes = out.bytes();
    delete stack;

    Reader in(bytes);
    uint8_t tag = 0;
    // load expects the tag to have been consumed already, so the caller reads it first; 4 marks a
    // card.
    ASSERT_EQ(kQKStreamOk, QKStreamReadUInt8(tag, in.get()));
    ASSERT_EQ(4, tag);
    QKCard copy;
    ASSERT_EQ(kQKStreamOk, copy.load(in.get(), 7000));
    ASSERT_EQ(kQKStreamOk, copy.loadControls(in.get(), 7000));
    // Nothing may be left over: the controls end exactly where the bytes do.
    EXPECT_TRUE(in.atEnd());
    ASSERT_NE(nullptr, copy.getObjects());
    // The card belongs to no stack, so the control can't be looked up by id and has to be attached
    // to the entry itself.
    QKControl *read = copy.getObjects()->getCachedObject();
    ASSERT_NE(nullptr, read);
    EXPECT_EQ("g", Text(read->getName()));
    EXPECT_EQ("child", Text(static_cast<QKGroup *>(read)->getChildren()->getName()));

    // Any tag but a control's fails the copy.
    Reader card_only(bytes.substr(1));
    QKCard other;
    ASSERT_EQ(kQKStreamOk, other.load(card_only.get(), 7000));
    // position counts from after the tag that was cut off, so 1 is added to reach the first
    // control's record.
    std::string rest = bytes.substr(1 + size_t(card_only.position()));
    // Only the tag changes; the record behind it stays whole, so the failure comes from the tag
    // alone.
    rest[0] = char(kQKRecordTagAudioClip);
    Reader clip(rest);
    EXPECT_EQ(kQKStreamError, other.loadControls(clip.get(), 7000));
}

// ---------------------------------------------------------------------------------------
// A hand-made file pins the layout.

TEST_F(StackRecords, AHandMadeFileReads) {
    // 30 bytes long, which is the 001E before it in the file. Whoever edits the script has to
    // change that length and the total size below.
    std::string script = "on hello\n  put \"hi\"\nend hello\n";
    // Names and the script follow a two-byte length and have no closing zero: 0004 comes before
    // "Demo". The decorations 021F are 2 * 256 + 31 = 543.
    std::string file = "SFLN7000" + Bytes("00 02 0000") +
                       // stack: tag, id 1002, "Demo", flags, script
                       Bytes("03 000003EA 0004") + "Demo" + Bytes("01200850") + Bytes("001E") + script +
                       // no colours or patterns, no optional fields, rectangle, check byte
                       Bytes("0000 0000 0000 0000 0000 0100 0100 00") +
                       // four bytes, icon, decorations 543, size limits, externals, fonts
                       Bytes("00000000 00000000 021F 0020 0020 FFFF FFFF 0000 0000") +
                       // card "one"
                       Bytes("04 000003EB 0003") + "one" + Bytes("00000000 0000 0000 0000 0000 0000 0100 0100 00") +
                       Bytes("00");
    // Catches a miscounted byte in the literals before the reader reports it as a plain failure.
    ASSERT_EQ(126u, file.size());
    QKStack *stack = readFile(file);
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ("Demo", Text(stack->getName()));
    EXPECT_EQ(1002u, stack->getId());
    EXPECT_EQ(543, stack->decorations);
    EXPECT_EQ(script, Text(stack->getScript()));
    ASSERT_NE(nullptr, stack->getCurrentCard());
    EXPECT_EQ("one", Text(stack->getCurrentCard()->getName()));
    // In a ring of one card, the card is its own successor.
    EXPECT_EQ(stack->getCurrentCard(), stack->getCards()->next()) << "one card";
    EXPECT_EQ(256, stack->restoreRect.width);
    // Emptied so that the comparison below sees only what the message causes, which shows that the
    // script read from the file really runs.
    calls().clear();
    stack->getCurrentCard()->message(name("hello"), nullptr, true, true, false);
    EXPECT_EQ(std::vector<std::string>{"hello"}, calls());
}

TEST_F(StackRecords, AnEntryWithoutItsControlGoesAtTheFirstOpen) {
    QKStack *stack = new QKStack;
    QKCard *card = new QKCard;
    card->setId(stack->newId());
    stack->addCard(card);
    QKGroup *g = group(stack, "g");
    stack->appendControl(g);
    card->addControl(g);
    std::string bytes = saveFile(stack, 7000);
    delete stack;
    // The entry names id 1003 (the group's); a file whose stack lacks it: the group's id
    // changed in the group record only.
    size_t at = bytes.rfind(Bytes("05 000003EB"));
    ASSERT_NE(std::string::npos, at);
    // The same number of bytes goes in as comes out, so nothing behind the id shifts.
    bytes.replace(at, 5, Bytes("05 00000999"));
    QKStack *back = readFile(bytes);
    ASSERT_NE(nullptr, back);
    QKCard *read_card = back->getCards();
    ASSERT_NE(nullptr, read_card->getObjects()) << "loaded without a lookup";
    EXPECT_EQ(1003u, read_card->getObjects()->getId());
    // Opening the card is the step that looks up each entry's control; this one finds none and is
    // removed.
    read_card->open();
    EXPECT_EQ(nullptr, read_card->getObjects()) << "dropped at the first open";
    read_card->close();
    QKdispatcher->destroyStack(back, true);
}

TEST_F(StackRecords, OldMaximumBecomesUnlimited) {
    // Two widths with the same height of 1024: 1280 is turned into 65535, while 1281, one more,
    // stays as stored.
    for (auto [stored, expected] : {std::pair<uint16_t, uint16_t>{1280, 65535}, {1281, 1281}}) {
        QKStack *stack = new QKStack;
        stack->setFlag(true, kQKStackFlagResizable);
        stack->maxWidth = stored;
        stack->maxHeight = 1024;
        std::string bytes = saveFile(stack, 7000);
        delete stack;
        QKStack *back = readFile(bytes);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(expected, back->maxWidth);
        QKdispatcher->destroyStack(back, true);
    }
}

// ---------------------------------------------------------------------------------------
// Damaged files.

TEST_F(StackRecords, EveryTruncationFailsAndLeavesNothing) {
    QKStack *home = makeHome();
    std::string bytes = saveFile(home, 7000);
    delete home;
    ASSERT_FALSE(bytes.empty());
    // The full length is left out, since that file loads. A file short of just its closing byte
    // must fail too.
    for (size_t n = 0; n < bytes.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(nullptr, readFile(bytes.substr(0, n)));
        // A load that fails late has already built cards and groups. This shows that the
        // half-built stack is not left with the dispatcher; home was never registered and is
        // deleted above.
        EXPECT_EQ(nullptr, QKdispatcher->getStacks());
    }
}

// A group record nested n deep inside the stack's only control.
std::string NestedGroups(uint32_t depth) {
    // One group opened and not closed: the tag 05, the id 16, no name, no flags and a rectangle of
    // 16 by 16. All levels share the id, which the reader accepts.
    std::string group = Bytes("05 00000010 0000 00000000 0000 0000 0000 0000 0000 0010 0010 00");
    std::string out;
    for (uint32_t i = 0; i < depth; i++)
        out += group;
    // The closing bytes come after all the openings, so a depth of 2 gives group, group, 06, 06.
    for (uint32_t i = 0; i < depth; i++)
        out += Bytes("06");
    return out;
}

TEST_F(StackRecords, HostileRecordsFail) {
    // A minimal stack, without name or script, that loads when followed by the closing zero; a
    // failing case therefore fails through its body.
    std::string head = "SFLN7000" + Bytes("00 02 0000") +
                       Bytes("03 000003EA 0000 00000000 0000 0000 0000 0000 0000 0100 0100 00") +
                       Bytes("00000000 00000000 0000 0000");
    struct Case {
        const char *what;
        std::string body;
        bool reads;
    } cases[] = {
        {"groups nested 200 deep", NestedGroups(200), true},
        {"groups nested beyond the limit", NestedGroups(300), false},
        {"a button, whose record is not built", Bytes("08"), false},
        {"an audio clip", Bytes("14"), false},
        {"a property set that is no array", Bytes("18 0001") + "x" + Bytes("08 0001") + "y", false},
        {"a card whose entry id is cut", Bytes("04 000003EB 0000 00000000 0000 0000 0000 0000 0000 0100 0100 00 07 0000"),
         false},
        {"a group without its end byte", Bytes("05 00000010 0000 00000000 0000 0000 0000 0000 0000 0010 0010 00"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The closing zero plays a part in two cases. After the cut entry it is only the third of
        // four id bytes, so the input runs out; after the unclosed group it stands where 06 would
        // be, and the stack still loads.
        QKStack *stack = readFile(head + c.body + Bytes("00"));
        EXPECT_EQ(c.reads, stack != nullptr);
        if (stack != nullptr)
            QKdispatcher->destroyStack(stack, true);
        // Holds for both outcomes: a stack that loaded has just been destroyed, and one that
        // failed must not have stayed.
        EXPECT_EQ(nullptr, QKdispatcher->getStacks());
    }
}

TEST_F(StackRecords, ASaveOffsetIsRestoredAfterAFailedGroup) {
    QKStack *stack = new QKStack;
    // A child with no record fails the group's save part way.
    QKGroup *holder = group(stack, "holder");
    // A bare control can't be written as a record, so the error arises inside the group, after the
    // group has begun its own save.
    QKControl *plain = new QKControl;
    holder->setChildren(plain);
    plain->setParent(holder);
    stack->appendControl(holder);
    // Nonzero on purpose: an offset merely cleared on failure would pass a test that started from
    // zero.
    QKsaveoffset = {7, 9};
    Writer out;
    EXPECT_EQ(kQKStreamError, holder->save(out.get(), 0, false));
    EXPECT_EQ(7, QKsaveoffset.x);
    EXPECT_EQ(9, QKsaveoffset.y);
    // The offset is global, so it is returned to zero for the tests that follow.
    QKsaveoffset = {0, 0};
    delete stack;
}

} // namespace
