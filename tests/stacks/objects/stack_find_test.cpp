// The stack-wide card walks: sorting by a key (types, directions, marked cards, the ring
// order from the current card), finding text through a table-driven field search that
// records its calls, marking by a condition and by finding; and the walks' hold on cards
// and stacks that a key, a condition or a field search deletes or closes on the way.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "exec/sorting.h"
#include "objects/object_handle.h"
#include "script/error_list.h"
#include "script/syntax_node.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/stack.h"
#include "stacks/stack_find.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Evaluates to the name of the default stack's current card, after running the side effect
// (given that name); a failing key sets the status to error and records an error.
class CardNameKey : public QKExpression {
public:
    std::function<void(const std::string &)> effect;
    std::function<QKValueRef(const std::string &)> value; // default: the name
    bool fails = false;
    // One name is pushed per evaluation, before the effect and the failure check, so evaluations
    // that fail are listed too.
    std::vector<std::string> seen;

    // The key finds its card through the default stack and not through the context. It therefore
    // sees the right card only while the walk keeps the sorted stack as default and moves that
    // stack's current card before each evaluation.
    void eval(QKExecutionContext &ctx, QKExecValue &r_value) override {
        QKCard *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
        // The name is copied here because the effect may delete the card or the whole stack;
        // nothing below touches the card again.
        std::string name = card != nullptr ? Text(card->getName()) : "";
        seen.push_back(name);
        if (effect)
            effect(name);
        if (fails) {
            ctx.legacyThrow(42);
            return;
        }
        // This function owns one reference to the answer and gives it back below, so a value
        // function must return a reference of its own. That is why a shared constant such as the
        // empty string has to be retained first.
        QKValueRef answer = value ? value(name) : Str(name.c_str());
        QKExecValueSetValue(r_value, answer);
        QKValueRelease(answer);
    }
};

// A boolean of the current card's name.
class CardTest : public QKExpression {
public:
    std::function<int(const std::string &)> holds; // 1 true, 0 false, -1 fails
    void eval(QKExecutionContext &ctx, QKExecValue &r_value) override {
        // Unlike the sort key, the condition has no fallback for a missing stack or card: it may
        // only be evaluated while both exist.
        QKCard *card = QKdefaultstack->getCurrentCard();
        int answer = holds(Text(card->getName()));
        if (answer < 0) {
            ctx.legacyThrow(42);
            return;
        }
        QKExecValueSetValue(r_value, answer != 0 ? kQKTrue : kQKFalse);
    }
};

// The field search double: the words each field holds on each card; a search with the
// mark flag set starts after the field's found word and a hit becomes the found text, as
// the field does.
struct SearchCall {
    std::string field;
    uint32_t card_id;
    uint32_t mode;
    std::string text;
    bool mark;
    bool from_found; // a field held found text when it was called
};
// The key is the field together with the card id, so one field shown on two cards can hold
// different words on each.
std::map<std::pair<QKControl *, uint32_t>, std::vector<std::string>> s_words;
std::map<QKControl *, std::pair<uint32_t, size_t>> s_found; // field: card id, word index
std::vector<SearchCall> s_calls;
// Runs inside each search while it is set, after the call has been recorded.
std::function<void()> s_search_effect;

bool TableSearch(QKControl *field, QKExecutionContext &, uint32_t card_id, uint32_t mode, QKStringRef text,
                 bool mark) {
    // The call is recorded before the effect runs, so an effect can tell which search it is in:
    // during the second search the list already holds two entries. Names and text are copied,
    // which keeps the entries readable after their field is deleted.
    s_calls.push_back({Text(field->getName()), card_id, mode, Text(text), mark, QKtextstate.found != nullptr});
    if (s_search_effect) {
        // The effect may delete the field with its stack: then the search still reports a
        // hit (the walk must not believe it) but marks nothing in the field that is gone.
        QKObjectHandle *alive = field->getHandle();
        // The handle was fetched before the effect, since a deleted field could no longer be asked
        // for one. It is released on both paths, before the early return.
        s_search_effect();
        bool exists = alive->exists();
        alive->release();
        if (!exists)
            return true;
    }
    // A field and card with no entry get an empty word list here, which counts as a miss.
    const std::vector<std::string> &words = s_words[{field, card_id}];
    size_t start = 0;
    // The search resumes only if this field still holds the found text and its last hit was on
    // this very card. With words x, x the first hit is index 0, the next search starts at 1 and
    // hits there, and a third starts at 2 and misses, which sends the walk on to another card. Any
    // other search starts at 0.
    if (mark && QKtextstate.found == field && s_found.count(field) != 0 && s_found[field].first == card_id)
        start = s_found[field].second + 1;
    // Entries are compared whole and with case, so an entry "alpha beta" is no hit for "alpha".
    for (size_t i = start; i < words.size(); i++)
        if (words[i] == Text(text)) {
            if (mark) {
                QKtextstate.found = static_cast<QKField *>(field);
                s_found[field] = {card_id, i};
            }
            return true;
        }
    return false;
}

// The fixture swaps process-wide state for its own: the default stack, the field search hook and
// the found text. The walks under test read and change these, so each test starts from known
// values.
class CardWalks : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        // The key and condition doubles look up their card through the default stack, so it must
        // be set before a walk runs.
        QKdefaultstack = stack;
        saved_search = QKFieldFindTextHook;
        QKFieldFindTextHook = TableSearch;
        s_words.clear();
        s_found.clear();
        s_calls.clear();
        s_search_effect = nullptr;
        QKtextstate.found = nullptr;
        // Linked in for the card sort's keys.
        ASSERT_NE(QKcardsorter, nullptr);
    }
    // The search effect captures locals of the test body by reference, so it must not outlive the
    // test. The hook and the found text are put back before the base class takes its objects down.
    void TearDown() override {
        QKFieldFindTextHook = saved_search;
        QKtextstate.found = nullptr;
        s_search_effect = nullptr;
        ObjectWorld::TearDown();
    }
    // Cards after the first ("C"), by name; the first is renamed to the first name.
    void cards(std::vector<const char *> names) {
        // The list needs at least one name, because the chain's own card takes the first.
        card->assignNameFromCString(names[0]);
        for (size_t i = 1; i < names.size(); i++) {
            QKCard *c = new QKCard;
            c->assignNameFromCString(names[i]);
            // Search words and recorded calls are told apart by card id, so every added card gets
            // its own.
            c->setId(stack->newId());
            stack->addCard(c);
        }
    }
    QKCard *named(const char *name) {
        QKStringRef text = Str(name);
        QKCard *found = stack->findCardByNameOrNumber(text);
        QKValueRelease(text);
        return found;
    }
    // The card names in ring order.
    std::string ring() {
        std::string out;
        QKCard *c = stack->getCards();
        if (c == nullptr)
            return out;
        // The cards form a closed ring, so the end is the return to the first card. Testing at the
        // bottom lets that first card be listed before the comparison can stop the loop.
        do {
            out += (out.empty() ? "" : " ") + Text(c->getName());
            c = static_cast<QKCard *>(c->next());
        } while (c != stack->getCards());
        return out;
    }
    // A field on a card holding words.
    QKField *field(QKCard *on, const char *name, std::vector<std::string> words) {
        QKField *f = new QKField;
        f->assignNameFromCString(name);
        f->setId(stack->newId());
        stack->appendControl(f);
        on->addControl(f);
        // The card's id is read now; giving the card another id later would cut it off from these
        // words.
        s_words[{f, on->getId()}] = words;
        return f;
    }
    void addWords(QKField *f, QKCard *on, std::vector<std::string> words) { s_words[{f, on->getId()}] = words; }
    std::string current() { return Text(stack->getCurrentCard()->getName()); }

    bool (*saved_search)(QKControl *, QKExecutionContext &, uint32_t, uint32_t, QKStringRef, bool) = nullptr;
    QKExecutionContext ctx;
};

// The caller receives the reference. Used as a key's value, it is released by the key's
// evaluation.
QKValueRef Number(double value) {
    QKNumberRef number = nullptr;
    EXPECT_TRUE(QKNumberCreateWithReal(value, number));
    return number;
}

// ---------------------------------------------------------------------------------------
// Sorting.

TEST_F(CardWalks, SortOrdersTheRingByTypeAndDirectionAndGoesToTheFirstCard) {
    // As text, 10 comes before 100 and 100 before 9, because characters are compared from the
    // left. Without case a comes before B; with case B comes first, as capitals have lower codes.
    // In the numeric rows B and a tie, and they stay in the order B, a in both directions:
    // descending does not reverse ties.
    const struct {
        uint32_t direction, type;
        bool case_sensitive;
        const char *order;
    } cases[] = {
        {kQKSortAscending, kQKSortText, false, "10 100 9 a B"},
        {kQKSortAscending, kQKSortText, true, "10 100 9 B a"},
        {kQKSortDescending, kQKSortText, false, "B a 9 100 10"},
        // Names that are no numbers sort as the lowest key, in entry order.
        {kQKSortAscending, kQKSortNumeric, false, "B a 9 10 100"},
        {kQKSortDescending, kQKSortNumeric, false, "100 10 9 B a"},
    };
    cards({"B", "10", "9", "100", "a"});
    for (const auto &c : cases) {
        // The same start every time: entries begin at the current card.
        while (ring().rfind("B ", 0) != 0)
            stack->moveCardToPosition(stack->getCards(), 99);
        // Starting at B puts it ahead of a among the entries, which is what fixes the order of
        // these two when they tie in the numeric cases.
        stack->setCurrentCard(named("B"));
        ctx.caseSensitive = c.case_sensitive;
        CardNameKey key;
        stack->setState(false, kQKStackStateTitleChanged);
        EXPECT_TRUE(stack->sortCards(ctx, c.direction, c.type, &key, false));
        EXPECT_EQ(ring(), c.order) << c.direction << " " << c.type;
        // The expected current card is the first word of the expected order, for example 10 out of
        // "10 100 9 a B".
        EXPECT_EQ(current(), std::string(c.order).substr(0, std::string(c.order).find(' ')));
        EXPECT_EQ(key.seen.size(), 5u) << "one key per card";
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
        EXPECT_EQ(QKdefaultstack, stack);
    }
}

TEST_F(CardWalks, SortEntriesStartAtTheCurrentCard) {
    cards({"A", "B", "C", "D"});
    stack->setCurrentCard(named("C"));
    CardNameKey key;
    // With all keys equal, the sorted order shows nothing but the order in which entries were
    // made.
    key.value = [](const std::string &) { return QKValueRetain(kQKEmptyString); };
    ASSERT_TRUE(stack->sortCards(ctx, kQKSortAscending, kQKSortText, &key, false));
    EXPECT_EQ(key.seen, (std::vector<std::string>{"C", "D", "A", "B"}));
    EXPECT_EQ(ring(), "C D A B") << "equal keys keep the entry order";
    EXPECT_EQ(current(), "C");
}

TEST_F(CardWalks, SortingMarkedCardsPutsTheUnmarkedOnesLast) {
    cards({"u1", "m3", "u2", "m1", "m2"});
    for (const char *name : {"m1", "m2", "m3"})
        named(name)->setMark(true);
    CardNameKey key;
    // The digit after the m is the key, so m3 gives 3 and m1 gives 1. The huge negative number
    // would put an unmarked card first if its key were ever evaluated, so the order checked below
    // would expose that.
    key.value = [](const std::string &name) { return Number(name[0] == 'm' ? name[1] - '0' : -1e300); };
    ASSERT_TRUE(stack->sortCards(ctx, kQKSortAscending, kQKSortNumeric, &key, true));
    EXPECT_EQ(ring(), "m1 m2 m3 u1 u2");
    EXPECT_EQ(key.seen, (std::vector<std::string>{"m3", "m1", "m2"})) << "no key for an unmarked card";
    key.seen.clear();
    // The same cards change sides with the sort type: in the numeric sort unmarked cards came
    // after 1, 2 and 3, while here their key is empty and sorts before any text.
    ASSERT_TRUE(stack->sortCards(ctx, kQKSortAscending, kQKSortText, &key, true));
    EXPECT_EQ(ring(), "u1 u2 m1 m2 m3") << "the empty text is the text fallback";
}

TEST_F(CardWalks, SortingOneCardStillGoesToItAndRefreshesTheTitle) {
    // The flag is cleared first, so finding it set afterwards shows that the sort set it even with
    // nothing to reorder.
    stack->setState(false, kQKStackStateTitleChanged);
    CardNameKey key;
    EXPECT_TRUE(stack->sortCards(ctx, kQKSortAscending, kQKSortText, &key, false));
    EXPECT_EQ(ring(), "C");
    EXPECT_EQ(stack->getCurrentCard(), card);
    EXPECT_TRUE(stack->getStateBits(kQKStackStateTitleChanged));
    EXPECT_FALSE(stack->sortCards(ctx, kQKSortAscending, kQKSortText, nullptr, false)) << "no key";
}

TEST_F(CardWalks, FailingKeysRecordNothingAndSortAsTheirFallback) {
    cards({"b", "x", "a"});
    CardNameKey key;
    // The effect runs before the key looks at its failure flag, so the flag can be switched per
    // card: x fails, while b and a answer normally.
    key.effect = [&](const std::string &name) { key.fails = name == "x"; };
    ASSERT_TRUE(stack->sortCards(ctx, kQKSortAscending, kQKSortText, &key, false));
    // The failed key counts as empty text, which places x before a and b.
    EXPECT_EQ(ring(), "x a b");
    EXPECT_EQ(executionErrors(), "");
    // The suppression count has to be back at zero, or errors raised after the sort would be
    // silenced as well.
    EXPECT_EQ(QKerrorsuppression, 0u);
}

TEST_F(CardWalks, SortKeepsOnlyCardsStillInTheStack) {
    cards({"d", "c", "b", "a"});
    CardNameKey key;
    key.effect = [&](const std::string &name) {
        if (name == "c") {
            // A handler of the key deletes a card that already has its entry.
            QKCard *gone = named("d");
            // Entries are made in the order d, c, b, a, so d already has one when c is evaluated.
            // The card leaves the ring before it is deleted; the sort must then drop its entry, or
            // relinking would follow a pointer to freed memory.
            stack->removeCard(gone);
            delete gone;
        }
    };
    ASSERT_TRUE(stack->sortCards(ctx, kQKSortAscending, kQKSortText, &key, false));
    EXPECT_EQ(ring(), "a b c");
    EXPECT_EQ(current(), "a");
}

TEST_F(CardWalks, SortOfAStackClosedOrDeletedOnTheWayFails) {
    cards({"b", "a", "c"});
    CardNameKey closing;
    closing.effect = [&](const std::string &name) {
        if (name == "a")
            stack->close();
    };
    EXPECT_FALSE(stack->sortCards(ctx, kQKSortAscending, kQKSortText, &closing, false));
    EXPECT_EQ(ring(), "b a c") << "not relinked";
    // The walk had reached a when the stack closed, yet the card current before the sort must be
    // the one left in place.
    EXPECT_EQ(stack->getCurrentCard(), card) << "the real current card";

    QKStack *other = new QKStack;
    other->assignNameFromCString("Other");
    QKdispatcher->appendStack(other);
    // The default stack is now a different one from the stack being sorted, so it survives the
    // deletion and the test can see whether the sort restores it.
    QKdefaultstack = other;
    delete button;
    button = nullptr;
    CardNameKey deleting;
    deleting.effect = [&](const std::string &name) {
        if (name == "a")
            QKdispatcher->destroyStack(stack, true);
    };
    QKStack *doomed = stack;
    EXPECT_FALSE(doomed->sortCards(ctx, kQKSortAscending, kQKSortText, &deleting, false));
    // The pointer is cleared only after the sort, because the effect reads it to know which stack
    // to destroy.
    stack = nullptr;
    EXPECT_EQ(QKdefaultstack, other) << "the default stack that still exists comes back";
    EXPECT_EQ(deleting.seen, (std::vector<std::string>{"b", "a"})) << "the walk ended with the stack";
}

// ---------------------------------------------------------------------------------------
// Finding.

std::vector<std::string> Split(const char16_t *text, uint32_t mode) {
    QKStringRef string = nullptr;
    // Wide text lets the tests pass separators outside ASCII.
    EXPECT_TRUE(QKStringCreateWithWString(text, string));
    QKStringRef *strings = nullptr;
    uint32_t count = 0;
    std::vector<std::string> out;
    if (QKStack::splitFindText(string, mode, strings, count))
        for (uint32_t i = 0; i < count; i++) {
            out.push_back(Text(strings[i]));
            QKValueRelease(strings[i]);
        }
    // The array is a separate allocation from the strings in it, whose references the loop has
    // already released one by one.
    QKMemoryDeallocate(strings);
    QKValueRelease(string);
    return out;
}

TEST(SplitFindText, WordsForNormalWordsAndCharactersElseTheWholeText) {
    using V = std::vector<std::string>;
    // A run of mixed blanks and tabs separates once, and blanks at either end produce no empty
    // strings.
    EXPECT_EQ(Split(u"  two \t words ", 1), (V{"two", "words"}));
    EXPECT_EQ(Split(u"two words", 3), (V{"two", "words"}));
    EXPECT_EQ(Split(u"two words", 4), (V{"two", "words"}));
    EXPECT_EQ(Split(u"two words", 2), (V{"two words"}));
    EXPECT_EQ(Split(u"two words", 5), (V{"two words"}));
    EXPECT_EQ(Split(u"   ", 1), (V{"   "})) << "no word: the whole text";
    // U+3000 and U+00A0 are Unicode white space; U+200B is not.
    EXPECT_EQ(Split(u"a\u3000b\u00a0c\u200bd", 1), (V{"a", "b", "c\u200bd"}));
}

TEST_F(CardWalks, FindInNormalModeNeedsEveryWordOnOneCard) {
    cards({"one", "two", "three"});
    // The three cards separate the modes. Card one has alpha but no beta, card two has both as
    // separate entries, and card three has a single entry that equals neither word but does equal
    // the whole text. Word by word only two qualifies; as one string only three does.
    field(named("one"), "F", {"alpha"});
    QKField *f2 = field(named("two"), "F2", {"beta", "alpha"});
    (void)f2;
    field(named("three"), "F3", {"alpha beta"});
    QKStringRef text = Str("alpha beta");
    // A leftover result is planted so that an empty one afterwards proves the successful find
    // cleared it.
    setTheResult("x");
    stack->find(ctx, 1, text, nullptr);
    EXPECT_EQ(current(), "two");
    EXPECT_EQ(theResult(), "");
    // Without this check the loop below would also pass if no search had been made.
    ASSERT_FALSE(s_calls.empty());
    // Only the first string marks what it finds.
    for (const SearchCall &call : s_calls)
        EXPECT_EQ(call.mark, call.text == "alpha") << call.field << " " << call.text;
    stack->setCurrentCard(named("one"));
    // The found text of the first search is dropped, so the second one does not continue from it.
    QKtextstate.found = nullptr;
    s_calls.clear();
    stack->find(ctx, 5, text, nullptr);
    EXPECT_EQ(current(), "three") << "string mode: the whole text";
    for (const SearchCall &call : s_calls)
        EXPECT_TRUE(call.mode == 5 && call.text == "alpha beta");
    QKValueRelease(text);
}

// A control that forgets the found field when it closes, as a card change does.
class ForgetsFoundOnClose : public TestControl {
public:
    ForgetsFoundOnClose() : TestControl(kQKObjectTypeButton, "button", "Q") {}
    void close() override {
        // The found field is forgotten during the card change, which comes after the search has
        // already set it.
        QKtextstate.found = nullptr;
        TestControl::close();
    }
};

TEST_F(CardWalks, TheFoundFieldOutlivesTheChangeToItsCard) {
    cards({"one", "two"});
    ForgetsFoundOnClose *closing = new ForgetsFoundOnClose;
    closing->setId(stack->newId());
    stack->appendControl(closing);
    named("one")->addControl(closing);
    // The control is opened by hand so that leaving card one has something to close.
    closing->open();
    QKField *f = field(named("two"), "F", {"x"});
    QKStringRef text = Str("x");
    stack->find(ctx, 1, text, nullptr);
    EXPECT_EQ(current(), "two");
    EXPECT_EQ(QKtextstate.found, f) << "held aside while card one closed";
    QKValueRelease(text);
}

TEST_F(CardWalks, FindWithoutSuccessStaysAndSaysNotFound) {
    cards({"one", "two"});
    field(named("one"), "F", {"a"});
    field(named("two"), "F", {"b"});
    // Starting on the second card makes the wrap visible: the search goes to two, then round to
    // one, and stops after trying each card once.
    stack->setCurrentCard(named("two"));
    QKStringRef text = Str("zz");
    stack->find(ctx, 1, text, nullptr);
    EXPECT_EQ(current(), "two");
    EXPECT_EQ(theResult(), "not found");
    std::vector<uint32_t> order;
    for (const SearchCall &call : s_calls)
        order.push_back(call.card_id);
    EXPECT_EQ(order, (std::vector<uint32_t>{named("two")->getId(), named("one")->getId()})) << "from the current card";
    QKValueRelease(text);
}

TEST_F(CardWalks, FindContinuesAfterThePreviousMatch) {
    cards({"one", "two"});
    QKField *f = field(named("one"), "F", {"x", "x"});
    // One field shown on both cards, with a text on each.
    addWords(f, named("two"), {"x"});
    // The field is already in the stack's control list, so it only has to be placed on the second
    // card.
    named("two")->addControl(f);
    QKStringRef text = Str("x");
    std::vector<std::pair<std::string, size_t>> steps;
    for (int i = 0; i < 4; i++) {
        stack->find(ctx, 1, text, nullptr);
        ASSERT_EQ(QKtextstate.found, f) << i;
        steps.push_back({current(), s_found[f].second});
    }
    // The third find starts at index 2 on card one, runs out of words and moves to card two, where
    // it begins at 0. The fourth finds no second word there and wraps to card one, again at 0
    // because the last hit was on the other card.
    EXPECT_EQ(steps, (std::vector<std::pair<std::string, size_t>>{{"one", 0}, {"one", 1}, {"two", 0}, {"one", 0}}));
    QKValueRelease(text);
}

TEST_F(CardWalks, FindEndsWithNotFoundWhenTheSearchDeletesTheStack) {
    cards({"one", "two", "three"});
    // Card one's field is empty, so the first search misses and the walk goes on to card two.
    field(named("one"), "F", {});
    field(named("two"), "F", {"x"});
    field(named("three"), "F", {"x"});
    delete button;
    button = nullptr;
    QKStack *doomed = stack;
    // The search of card two deletes the stack, and then finds the text.
    s_search_effect = [&]() {
        if (s_calls.size() == 2)
            QKdispatcher->destroyStack(doomed, true);
    };
    // The effect uses its own copy of the pointer, so the fixture's can be cleared beforehand and
    // never refers to the deleted stack.
    stack = nullptr;
    QKStringRef text = Str("x");
    doomed->find(ctx, 1, text, nullptr);
    EXPECT_EQ(theResult(), "not found");
    // Card three would also match, but the walk must not reach for it once its stack is gone.
    EXPECT_EQ(s_calls.size(), 2u);
    QKValueRelease(text);
}

// ---------------------------------------------------------------------------------------
// Marking.

TEST_F(CardWalks, MarkWhereSetsTheMarkOfTheCardsWhereTheConditionHolds) {
    cards({"a1", "b1", "a2", "b2"});
    named("b2")->setMark(true);
    stack->setCurrentCard(named("b1"));
    CardTest test;
    test.holds = [](const std::string &name) { return name[0] == 'a' ? 1 : 0; };
    stack->markCardsWhere(ctx, &test, true);
    std::string marked;
    for (const char *name : {"a1", "b1", "a2", "b2"})
        marked += named(name)->getMark() ? "1" : "0";
    // The b2 mark set beforehand survives: a card where the condition is false keeps its mark and
    // is not switched to the opposite.
    EXPECT_EQ(marked, "1011");
    EXPECT_EQ(current(), "b1");
    test.holds = [](const std::string &name) { return name == "a2" || name == "b2" ? 1 : 0; };
    // Now a2 and b2 satisfy the condition and lose their marks, which leaves only a1.
    stack->markCardsWhere(ctx, &test, false);
    marked.clear();
    for (const char *name : {"a1", "b1", "a2", "b2"})
        marked += named(name)->getMark() ? "1" : "0";
    EXPECT_EQ(marked, "1000");
    // With no condition every card is marked.
    stack->markCardsWhere(ctx, nullptr, true);
    EXPECT_TRUE(named("b1")->getMark() && named("b2")->getMark());
}

TEST_F(CardWalks, AFailingConditionMarksNoneAndReportsNothing) {
    cards({"a", "b"});
    CardTest test;
    test.holds = [](const std::string &) { return -1; };
    stack->markCardsWhere(ctx, &test, true);
    // A condition that fails counts as one that does not hold.
    EXPECT_FALSE(named("a")->getMark() || named("b")->getMark());
    EXPECT_EQ(executionErrors(), "");
    // The error status set by the failing condition must not stay in the context.
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(CardWalks, MarkWhereSurvivesAConditionThatDeletesACard) {
    cards({"a", "b", "c"});
    CardTest test;
    test.holds = [&](const std::string &name) {
        if (name == "a") {
            // The card deleted is the one the walk would visit next, so a bare pointer to the next
            // card kept across the evaluation would dangle. The walk still has to reach c.
            QKCard *gone = named("b");
            stack->removeCard(gone);
            delete gone;
        }
        return 1;
    };
    stack->markCardsWhere(ctx, &test, true);
    EXPECT_EQ(ring(), "a c");
    EXPECT_TRUE(named("a")->getMark() && named("c")->getMark());
}

TEST_F(CardWalks, MarkByFindingMarksTheCardsHoldingTheTextAndLeavesNoFoundText) {
    cards({"one", "two", "three"});
    field(named("one"), "F", {"x"});
    field(named("two"), "F", {"y"});
    field(named("three"), "F", {"y", "x"});
    QKStringRef text = Str("x");
    stack->markCardsFinding(ctx, 1, text, nullptr, true);
    EXPECT_TRUE(named("one")->getMark());
    EXPECT_FALSE(named("two")->getMark());
    EXPECT_TRUE(named("three")->getMark());
    // A found text left behind would make a later find continue from it instead of starting
    // afresh.
    EXPECT_EQ(QKtextstate.found, nullptr);
    EXPECT_EQ(current(), "one");
    QKValueRelease(text);
}

} // namespace
