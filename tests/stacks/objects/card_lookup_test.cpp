// A card's control lookups: ordinals, numbers that are names, ids through the stack's cache,
// scopes with and without HyperCard addressing, the chunk modes and the position anywhere.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <string>

namespace {

class CardLookup : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        card->setId(stack->newId());
    }
    TestControl *add(const char *name, uint32_t type = kQKObjectTypeButton, QKCard *on = nullptr) {
        TestControl *c = new TestControl(type, type == kQKObjectTypeField ? "field" : "button", name);
        c->setId(stack->newId());
        stack->appendControl(c);
        (on != nullptr ? on : card)->addControl(c);
        return c;
    }
    QKGroup *group(const char *name, bool background) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setFlag(!background, kQKGroupFlagNotBackground);
        g->setId(stack->newId());
        stack->appendControl(g);
        card->addControl(g);
        return g;
    }
    TestControl *child(QKGroup *g, const char *name, uint32_t type) {
        TestControl *c = new TestControl(type, type == kQKObjectTypeField ? "field" : "button", name);
        c->setId(stack->newId());
        g->appendChild(c);
        return c;
    }
    static std::string N(QKControl *c) { return c == nullptr ? "null" : Text(c->getName()); }
    std::string byName(const char *text, uint32_t type, uint32_t scope = kQKScopeNone) {
        QKNameRef name = Name(text);
        std::string out = N(card->getControlByName(name, type, scope));
        QKValueRelease(name);
        return out;
    }
};

TEST_F(CardLookup, OrdinalsCountTheControlsOfTheType) {
    EXPECT_EQ(N(card->getControlByOrdinal(kQKChunkPartLast, kQKObjectTypeButton, kQKScopeNone)), "null")
        << "last button of a card without buttons";
    const char *names[] = {"A", "B", "C", "D", "E"};
    for (const char *n : names)
        add(n);
    add("F1", kQKObjectTypeField);
    struct Case {
        uint32_t ordinal;
        const char *answer;
    } cases[] = {
        {kQKChunkPartFirst, "A"}, {kQKChunkPartFirst + 4, "E"}, {kQKChunkPartTenth, "null"},
        {kQKChunkPartLast, "E"},  {kQKChunkPartMiddle, "C"},    {kQKChunkPartNext, "null"},
        {kQKChunkPartThis, "null"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(N(card->getControlByOrdinal(c.ordinal, kQKObjectTypeButton, kQKScopeNone)), c.answer) << c.ordinal;
    for (int i = 0; i < 20; i++) {
        std::string any = N(card->getControlByOrdinal(kQKChunkPartAny, kQKObjectTypeButton, kQKScopeNone));
        EXPECT_TRUE(any.size() == 1 && any[0] >= 'A' && any[0] <= 'E') << any;
    }
    // Four buttons: the middle is still the third.
    card->removeControl(card->getControlByOrdinal(kQKChunkPartLast, kQKObjectTypeButton, kQKScopeNone), true);
    EXPECT_EQ(N(card->getControlByOrdinal(kQKChunkPartMiddle, kQKObjectTypeButton, kQKScopeNone)), "C");
    EXPECT_EQ(N(card->getControlByOrdinal(kQKChunkPartLast, kQKObjectTypeAnyControl, kQKScopeNone)), "F1");
}

TEST_F(CardLookup, HyperCardAddressingScopesButtonsToTheCardAndFieldsToTheBackground) {
    QKGroup *bg = group("BG", true);
    child(bg, "BGB", kQKObjectTypeButton);
    child(bg, "BGF", kQKObjectTypeField);
    QKGroup *cg = group("CG", false);
    child(cg, "CGB", kQKObjectTypeButton);
    add("CB");
    add("CF", kQKObjectTypeField);
    EXPECT_EQ(N(card->getNumberedControl(1, kQKObjectTypeButton, kQKScopeNone)), "BGB");
    EXPECT_EQ(N(card->getNumberedControl(1, kQKObjectTypeField, kQKScopeNone)), "BGF");
    stack->setHCAddressing(true);
    EXPECT_EQ(N(card->getNumberedControl(1, kQKObjectTypeButton, kQKScopeNone)), "CGB") << "first card button";
    EXPECT_EQ(N(card->getNumberedControl(1, kQKObjectTypeField, kQKScopeNone)), "BGF") << "first background field";
    EXPECT_EQ(N(card->getControlByOrdinal(kQKChunkPartFirst + 1, kQKObjectTypeButton, kQKScopeCard)), "CB")
        << "card button 2: buttons outside backgrounds";
    EXPECT_EQ(N(card->getNumberedControl(2, kQKObjectTypeGroup, kQKScopeBackground)), "CG")
        << "groups in background scope count every top-level group";
    EXPECT_EQ(N(card->getNumberedControl(1, kQKObjectTypeAnyControl, kQKScopeNone)), "BG") << "controls keep no scope";
}

TEST_F(CardLookup, ANameThatIsANumberIsTheControlWithThatNumber) {
    add("one", kQKObjectTypeField);
    add("two", kQKObjectTypeField);
    add("3", kQKObjectTypeButton);
    add("three", kQKObjectTypeField);
    EXPECT_EQ(byName("3", kQKObjectTypeField), "three");
    EXPECT_EQ(byName("0", kQKObjectTypeField), "null");
    EXPECT_EQ(byName("3", kQKObjectTypeButton), "null") << "a button named 3 is not button 3";
    EXPECT_EQ(byName("TWO", kQKObjectTypeField), "two");
    EXPECT_EQ(byName("field \"two\"", kQKObjectTypeField), "two");
    EXPECT_EQ(byName("two", kQKObjectTypeButton), "null");
    EXPECT_EQ(byName("two", kQKObjectTypeCard), "null") << "a card type names no control";
}

TEST_F(CardLookup, IdsGoThroughTheStacksCacheAndStayOnThisCard) {
    QKGroup *bg = group("BG", true);
    TestControl *inner = child(bg, "inner", kQKObjectTypeButton);
    TestControl *b = add("B");
    QKCard *other = new QKCard;
    other->setId(stack->newId());
    stack->addCard(other);
    TestControl *elsewhere = add("E", kQKObjectTypeButton, other);

    EXPECT_EQ(card->findControlById(inner->getId(), kQKObjectTypeButton, kQKScopeNone), inner);
    EXPECT_EQ(stack->findCachedControl(inner->getId()), inner) << "the linear hit is cached";
    EXPECT_EQ(card->findControlById(inner->getId(), kQKObjectTypeButton, kQKScopeNone), inner) << "from the cache";
    EXPECT_EQ(card->findControlById(inner->getId(), kQKObjectTypeButton, kQKScopeCard), nullptr) << "scope";
    EXPECT_EQ(card->findControlById(inner->getId(), kQKObjectTypeField, kQKScopeNone), nullptr) << "type";
    EXPECT_EQ(card->findControlById(b->getId(), kQKObjectTypeAnyControl, kQKScopeNone), b);
    ASSERT_TRUE(stack->cacheControlId(elsewhere));
    EXPECT_EQ(card->findControlById(elsewhere->getId(), kQKObjectTypeButton, kQKScopeNone), nullptr)
        << "cached, but on another card";
    b->setAltId(77);
    EXPECT_EQ(card->findControlById(77, kQKObjectTypeButton, kQKScopeNone), b) << "alt ids accepted";
}

TEST_F(CardLookup, ChunkModesAndPositionsAnywhere) {
    QKGroup *bg = group("BG", true);
    child(bg, "X", kQKObjectTypeButton);
    TestControl *b = add("B");
    QKStringRef id = nullptr;
    ASSERT_TRUE(QKStringFormat(id, "%u", unsigned(b->getId())));
    EXPECT_EQ(card->getChild(kQKChunkPartById, id, kQKObjectTypeButton, kQKScopeNone), b);
    QKValueRelease(id);
    QKStringRef word = Str("12abc");
    EXPECT_EQ(card->getChild(kQKChunkPartById, word, kQKObjectTypeButton, kQKScopeNone), nullptr);
    QKValueRelease(word);
    QKStringRef two = Str("2");
    EXPECT_EQ(card->getChild(kQKChunkPartByExpression, two, kQKObjectTypeButton, kQKScopeNone), b);
    QKValueRelease(two);
    EXPECT_EQ(N(card->getChild(kQKChunkPartLast, nullptr, kQKObjectTypeButton, kQKScopeNone)), "B");
    EXPECT_EQ(N(card->findControlByNumberAnywhere(1)), "BG");
    EXPECT_EQ(N(card->findControlByNumberAnywhere(2)), "X") << "a group's children count after it";
    EXPECT_EQ(N(card->findControlByNumberAnywhere(3)), "B");
    EXPECT_EQ(card->findControlByNumberAnywhere(0), nullptr);
    EXPECT_EQ(card->findControlByNumberAnywhere(4), nullptr);
    EXPECT_EQ(card->findControlByNumberAnywhere(65536), nullptr);
}

} // namespace
