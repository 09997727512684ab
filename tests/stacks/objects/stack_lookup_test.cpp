// The stack's lookups: cards by chunk part with the marked and background filters, clips by
// id, number and name across the family, backgrounds, counting, stacks by alt id.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "objects/audio_clip.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <string>

namespace {

class StackLookup : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        // The chain's own card needs an id too, as lookups by card id are tested on it and its
        // neighbours.
        card->setId(stack->newId());
    }
    // n cards in all, named C1.. (the chain's card is C1).
    void cards(int n) {
        card->assignNameFromCString("C1");
        for (int i = 2; i <= n; i++) {
            QKCard *c = new QKCard;
            c->setId(stack->newId());
            c->assignNameFromCString(("C" + std::to_string(i)).c_str());
            stack->addCard(c);
        }
    }
    // Counts from 1 and follows the ring without a bound, so a number past the last card wraps
    // round: nth(5) of four cards is the first.
    QKCard *nth(int n) {
        QKCard *c = stack->getCards();
        while (--n > 0)
            c = static_cast<QKCard *>(c->next());
        return c;
    }
    // A missing card is reported as the text "null", so that hits and misses can be compared in
    // one table; no card in these tests may carry that name.
    std::string child(uint32_t kind, const char *text = nullptr) {
        QKStringRef s = text != nullptr ? Str(text) : nullptr;
        QKCard *c = stack->getChild(kind, s, kQKObjectTypeCard);
        QKValueRelease(s);
        return c == nullptr ? "null" : Text(c->getName());
    }
    // No id is set here; a test reads the clip's id back after the append or assigns its own.
    QKObject *clip(QKStack *in, const char *name) {
        QKAudioClip *a = new QKAudioClip;
        a->assignNameFromCString(name);
        in->appendAudioClip(a);
        return a;
    }
    QKObject *byName(QKStack *in, uint32_t type, const char *text) {
        QKNameRef name = Name(text);
        QKObject *found = in->findObjectByName(type, name);
        QKValueRelease(name);
        return found;
    }
};

TEST_F(StackLookup, OrdinalsAndNumbersOfCards) {
    cards(3);
    // The middle is half the count, rounded down, plus one: the second of three cards and, after
    // another is added, the third of four.
    EXPECT_EQ(child(kQKChunkPartMiddle), "C2");
    EXPECT_EQ(child(kQKChunkPartLast), "C3");
    QKCard *fourth = new QKCard;
    fourth->assignNameFromCString("C4");
    stack->addCard(fourth);
    // The four cards are C1 to C4 with C1 current. Offset 4 from the first asks for a fifth card
    // and gets none, as do the numbers 0 and 5, which lie outside 1 to 4. Names match without
    // regard to case, and previous from C1 wraps round to C4.
    struct Case {
        uint32_t kind;
        const char *text, *answer;
    } cases[] = {
        {kQKChunkPartMiddle, nullptr, "C3"}, {kQKChunkPartFirst, nullptr, "C1"}, {kQKChunkPartFirst + 4, nullptr, "null"},
        {kQKChunkPartByExpression, "0", "null"}, {kQKChunkPartByExpression, "5", "null"},
        {kQKChunkPartByExpression, "4", "C4"}, {kQKChunkPartByExpression, "c2", "C2"},
        {kQKChunkPartByExpression, "window", "C1"}, {kQKChunkPartThis, nullptr, "C1"},
        {kQKChunkPartNext, nullptr, "C2"}, {kQKChunkPartPrevious, nullptr, "C4"}, {26, nullptr, "null"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(child(c.kind, c.text), c.answer) << c.kind << " " << (c.text ? c.text : "");
    // This gives the text "3" two candidates: the second card by name and the third by position.
    nth(2)->assignNameFromCString("3");
    EXPECT_EQ(child(kQKChunkPartByExpression, "3"), "C3") << "a text that is a number is a number";
}

TEST_F(StackLookup, TheMarkedFilterLimitsWalksButNotTheCurrentCardsId) {
    cards(4);
    nth(2)->setMark(true);
    nth(4)->setMark(true);
    // C4 is current and marked, as is C2, so next has to pass over the unmarked C1 after wrapping.
    stack->setCurrentCard(nth(4));
    stack->setMarkedFilter();
    EXPECT_EQ(child(kQKChunkPartNext), "C2") << "next from the last that passes wraps";
    EXPECT_EQ(child(kQKChunkPartFirst), "C2");
    EXPECT_EQ(child(kQKChunkPartByExpression, "C3"), "null") << "an unmarked card by name";
    uint16_t count = 0;
    EXPECT_TRUE(stack->countObjects(kQKObjectTypeCard, 0, nullptr, count));
    EXPECT_EQ(count, 2u);
    // The current card now fails the filter itself, which sets up the one exception: asked for by
    // id, it is still found.
    nth(4)->setMark(false);
    nth(4)->setAltId(500);
    EXPECT_EQ(child(kQKChunkPartById, "500"), "C4") << "the current card's alt id, though it fails the filter";
    QKStringRef id = nullptr;
    // The lookup takes ids as text, so the number is formatted first.
    ASSERT_TRUE(QKStringFormat(id, "%u", unsigned(nth(3)->getId())));
    EXPECT_EQ(stack->getChild(kQKChunkPartById, id, kQKObjectTypeCard), nullptr) << "an unmarked card by id";
    QKValueRelease(id);
    // Now no card is marked, and the search for the next one must end after one round of the ring
    // instead of circling for ever.
    nth(2)->setMark(false);
    EXPECT_EQ(child(kQKChunkPartNext), "null") << "no other card passes";
    stack->clearMarkedFilter();
    EXPECT_EQ(child(kQKChunkPartNext), "C1");
}

TEST_F(StackLookup, TheBackgroundFilterKeepsTheCardsThatHoldTheGroup) {
    cards(3);
    QKGroup *bg = new QKGroup;
    bg->assignNameFromCString("BG");
    bg->setId(stack->newId());
    stack->appendControl(bg);
    nth(2)->addControl(bg);
    // The parent is set by hand to the card that holds the group.
    bg->setParent(nth(2));
    stack->setBackgroundFilter(bg);
    EXPECT_EQ(child(kQKChunkPartFirst), "C2");
    // Under the filter, ordinals count only the cards that pass, so there is no second card
    // although the stack has three.
    EXPECT_EQ(child(kQKChunkPartFirst + 1), "null");
    stack->clearBackgroundFilter();
    // The same group is now shared by C2 and C3.
    nth(3)->addControl(bg);
    uint32_t held = 0;
    EXPECT_TRUE(bg->count(kQKObjectTypeCard, nth(3), held));
    EXPECT_EQ(held, 2u) << "a group counts the cards that hold it";
    // With a filter left on, only C2 and C3 would pass and a third card would not exist; finding
    // C3 in third place shows that counting left none.
    EXPECT_EQ(child(kQKChunkPartFirst + 2), "C3") << "and leaves no filter behind";
    // Only C2 holds the group from here on. The current card C1 does not, so the unknown id below
    // is answered with false.
    nth(3)->removeControl(bg, true);
    EXPECT_TRUE(stack->cardContainsControl(nth(2)->getId(), bg));
    EXPECT_FALSE(stack->cardContainsControl(nth(3)->getId(), bg));
    EXPECT_FALSE(stack->cardContainsControl(999999, bg)) << "the current card answers for an unknown id";
}

TEST_F(StackLookup, BackgroundsAreTheGroupsOfTheControlList) {
    QKGroup *groups[2];
    const char *names[] = {"one", "two"};
    for (int i = 0; i < 2; i++) {
        groups[i] = new QKGroup;
        groups[i]->assignNameFromCString(names[i]);
        // Groups are numbered in the order they are appended, so "one" is background 1 and "two"
        // is background 2.
        groups[i]->setId(stack->newId());
        stack->appendControl(groups[i]);
        card->addControl(groups[i]);
    }
    QKStringRef two = Str("2"), name = Str("ONE"), zero = Str("0");
    EXPECT_EQ(stack->getBackgroundChild(kQKChunkPartByExpression, two, kQKObjectTypeGroup), groups[1]);
    EXPECT_EQ(stack->getBackgroundChild(kQKChunkPartByExpression, name, kQKObjectTypeGroup), groups[0]);
    EXPECT_EQ(stack->getBackgroundChild(kQKChunkPartByExpression, zero, kQKObjectTypeGroup), nullptr);
    // The type has to be a group: the same text finds nothing when a card is asked for.
    EXPECT_EQ(stack->getBackgroundChild(kQKChunkPartByExpression, two, kQKObjectTypeCard), nullptr);
    QKValueRelease(two), QKValueRelease(name), QKValueRelease(zero);
    EXPECT_EQ(stack->findBackgroundById(groups[1]->getId()), groups[1]);
    // The first group on the card is the current background, and next and previous are taken from
    // there.
    EXPECT_EQ(stack->getBackground(kQKChunkPartThis), groups[0]);
    EXPECT_EQ(stack->getBackground(kQKChunkPartNext), groups[1]);
    EXPECT_EQ(stack->getBackground(kQKChunkPartPrevious), groups[1]) << "two groups: both ways lead to the other";
    EXPECT_EQ(stack->getBackground(kQKChunkPartLast), groups[1]);
    EXPECT_EQ(stack->getBackground(kQKChunkPartFirst), nullptr) << "ordinal forms only";
    uint16_t count = 0;
    stack->countObjects(kQKObjectTypeBackground, 0, nullptr, count);
    EXPECT_EQ(count, 2u);
}

TEST_F(StackLookup, ClipsByIdNumberAndName) {
    QKObject *a = clip(stack, "alpha");
    // The name is a number larger than the count of clips, so it can only be read as a position
    // that does not exist.
    QKObject *b = clip(stack, "12");
    EXPECT_EQ(stack->getClip(kQKChunkPartFirst + 1, nullptr, kQKObjectTypeAudioClip), b);
    QKStringRef two = Str("2"), zero = Str("0"), twelve = Str("12"), alpha = Str("ALPHA");
    EXPECT_EQ(stack->getClip(kQKChunkPartByExpression, two, kQKObjectTypeAudioClip), b);
    EXPECT_EQ(stack->getClip(kQKChunkPartByExpression, zero, kQKObjectTypeAudioClip), nullptr);
    EXPECT_EQ(stack->getClip(kQKChunkPartByExpression, twelve, kQKObjectTypeAudioClip), nullptr)
        << "a clip whose name is a number is never found by it";
    EXPECT_EQ(stack->getClip(kQKChunkPartByExpression, alpha, kQKObjectTypeAudioClip), a);
    // Clips have no current one, so this form finds nothing.
    EXPECT_EQ(stack->getClip(kQKChunkPartThis, nullptr, kQKObjectTypeAudioClip), nullptr);
    // The name exists, but on an audio clip; the type must match too.
    EXPECT_EQ(stack->getClip(kQKChunkPartByExpression, alpha, kQKObjectTypeVideoClip), nullptr);
    QKValueRelease(two), QKValueRelease(zero), QKValueRelease(twelve), QKValueRelease(alpha);
    EXPECT_EQ(stack->findClipById(kQKObjectTypeAudioClip, b->getId()), b);
    uint16_t count = 0;
    stack->countObjects(kQKObjectTypeAudioClip, 0, nullptr, count);
    EXPECT_EQ(count, 2u);
}

TEST_F(StackLookup, AudioClip2ByNameIsTheClipWithId2WhenOneExists) {
    QKObject *first = clip(stack, "first");
    QKObject *second = clip(stack, "second");
    // The clip is second in the list, so the text falls back to its position.
    EXPECT_EQ(byName(stack, kQKObjectTypeAudioClip, "2"), second) << "no clip has id 2";
    EXPECT_EQ(byName(stack, kQKObjectTypeAudioClip, "0"), nullptr);
    // The id takes precedence over the position: "2" now means the first clip, although the other
    // is still second in the list.
    first->setId(2);
    EXPECT_EQ(byName(stack, kQKObjectTypeAudioClip, "2"), first);
}

TEST_F(StackLookup, TheFamilyIsSearchedFromAnyOfItsStacks) {
    QKStack *sub1 = new QKStack, *sub2 = new QKStack;
    sub1->assignNameFromCString("sub1");
    sub2->assignNameFromCString("sub2");
    stack->addSubstack(sub1);
    stack->addSubstack(sub2);
    // The clip belongs to one substack and is looked up below from its sibling and from the main
    // stack.
    QKObject *boom = clip(sub1, "boom");
    EXPECT_EQ(byName(sub2, kQKObjectTypeAudioClip, "boom"), boom);
    EXPECT_EQ(byName(stack, kQKObjectTypeAudioClip, "boom"), boom);
    EXPECT_EQ(sub2->findObjectById(kQKObjectTypeAudioClip, boom->getId()), boom);
    EXPECT_EQ(sub2->findObjectById(kQKObjectTypeAudioClip, 0), nullptr);
    sub1->setAltId(7);
    EXPECT_EQ(sub2->findStackByAltIdAll(7), sub1) << "a sibling substack by alt id";
    // Zero is never accepted as an alt id to search for.
    EXPECT_EQ(sub2->findStackByAltIdAll(0), nullptr);
    EXPECT_EQ(sub2->getMainStack(), stack);
    uint16_t count = 0;
    // Counting stops at sub1, the first substack, so sub2 behind it is left out.
    stack->countObjects(kQKObjectTypeStack, 0, sub1, count);
    EXPECT_EQ(count, 1u) << "up to and including the stop substack";
}

TEST_F(StackLookup, AStackWithoutCardsGetsOne) {
    QKStack empty;
    // Asking for the card list creates nothing; the card first comes into being with the lookup
    // below.
    EXPECT_EQ(empty.getCards(), nullptr);
    QKCard *c = empty.getChild(kQKChunkPartThis, nullptr, kQKObjectTypeCard);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(empty.getCurrentCard(), c);
    EXPECT_EQ(c->getParent(), &empty);
    // This lookup by id must come before the cache check, since it is what puts the card into the
    // cache.
    EXPECT_EQ(empty.getCardById(c->getId()), c);
    EXPECT_EQ(empty.findCachedControl(c->getId()), c) << "a card found by id is cached";
}

} // namespace
