// Custom property sets held by their objects: the chain operations and the set properties'
// accessors, copies (card, group, pasted group) that keep their sets, the stored forms read
// from blocks written by hand (custom_set_blocks.py) including damaged ones, and the index
// helpers of arrays.
#include "custom_set_blocks.inc"

#include "engine_world.h"
#include "foundation/array_index.h"
#include "formats/array_legacy.h"
#include "formats/stream_primitives.h"
#include "objects/array_stream.h"
#include "objects/custom_property_set.h"
#include "objects/object_stream.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/object_pickle.h"
#include "stacks/stack.h"
#include "stacks/stream_test_support.h"

#include <string>
#include <vector>

namespace {

// Compares whole chains of property sets as text. The fixture makes a stack with one card, put
// fills sets, and chain writes an object's sets from the active one on, so a single string shows
// order, names and values together. Stored forms are read from byte arrays through a stream
// reader, and the tests check the resulting chain, the position reached or the status returned.
// References made by the fixture's helpers collect in held and are released in TearDown, so test
// bodies can pass names and strings without tracking them.
std::string Text(QKValueRef value) {
    return WorldText(value);
}

// The length comes from the array's type, so zero bytes inside a block are kept; building the
// string from a bare pointer would stop at the first one.
template <size_t N> std::string Block(const unsigned char (&bytes)[N]) {
    return std::string(reinterpret_cast<const char *>(bytes), N);
}

class CustomPropertySets : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // This is a global, so it holds for the readers that the tests make later and has to be
        // set before a block is read.
        QKStreamSwapBytes = true;
        stack = new QKStack;
        stack->assignNameFromCString("Sets");
        card = new QKCard;
        // The id is drawn from the stack, so the stack comes first. Once added, the card is the
        // stack's to delete.
        card->setId(stack->newId());
        stack->addCard(card);
    }
    void TearDown() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
        // The stack goes while the engine is still up, since the base class takes that down next.
        delete stack;
        EngineWorld::TearDown();
    }

    // The result is borrowed: held owns the reference until TearDown, so callers must not release
    // it.
    QKNameRef name(const char *text) {
        QKNameRef n = nullptr;
        EXPECT_TRUE(QKNameCreateWithNativeChars(text, uint32_t(strlen(text)), n));
        held.push_back(n);
        return n;
    }
    QKStringRef str(const char *text) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(QKStringCreateWithCString(text, s));
        held.push_back(s);
        return s;
    }
    void put(QKObject *object, const char *set, const char *key, const char *value) {
        QKCustomPropertySet *made = nullptr;
        // An existing set is reused, so calling put again with the same set and key replaces the
        // value, and the first call on an object without sets makes the default set too.
        ASSERT_TRUE(object->ensureCustomPropertySet(name(set), false, made));
        ASSERT_TRUE(QKArrayStoreValue(made->array, false, name(key), str(value)));
    }
    // "[name]key=value;..." per set in chain order; keys sorted so that the text does not
    // depend on the array's slot order.
    static std::string chain(QKObject *object) {
        std::string out;
        QKCustomPropertySet *set = nullptr;
        // With true the search yields the active set, the head of the chain, whatever its name. In
        // a chain such as "[uSet][]" the unnamed set stands second, and starting there would lose
        // uSet. With no sets the pointer stays null and the text is empty.
        object->findCustomPropertySet(kQKEmptyName, true, set);
        for (; set != nullptr; set = set->next)
            out += "[" + Text(set->name) + "]" + elements(set->array);
        return out;
    }
    // Works together with elements, each calling the other for nested arrays: an array holding x
    // as the number 5 under n comes out as "n={x=5;};". The %g form drops trailing zeros, so 1.5
    // prints as "1.5" and 5 as "5".
    static std::string valueText(QKValueRef value) {
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeNumber) {
            char buffer[32];
            snprintf(buffer, sizeof buffer, "%g", QKNumberFetchAsReal(static_cast<QKNumberRef>(value)));
            return buffer;
        }
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeArray)
            return "{" + elements(static_cast<QKArrayRef>(value)) + "}";
        return Text(value);
    }
    static std::string elements(QKArrayRef array) {
        std::vector<std::string> items;
        // The iterator keeps its place in this variable, which must start at zero.
        uint32_t position = 0;
        QKNameRef key = nullptr;
        QKValueRef value = nullptr;
        while (QKArrayIterate(array, position, key, value))
            items.push_back(Text(key) + "=" + valueText(value) + ";");
        // Sorting goes by byte value, so an empty key comes first and "A" stands before "a" in the
        // expected texts.
        std::sort(items.begin(), items.end());
        std::string out;
        for (const std::string &item : items)
            out += item;
        return out;
    }
    // Takes over the reference that a getter returned. It must not be given a borrowed string,
    // which would then be released once too often; the items of a string list go through Text
    // instead.
    std::string text(QKStringRef value) {
        held.push_back(value);
        return Text(value);
    }

    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    std::vector<QKValueRef> held;
};

// ---------------------------------------------------------------------------------------
// The chain and the set properties.

TEST_F(CustomPropertySets, EnsureMakesTheDefaultSetFirstAndInsertsSecond) {
    EXPECT_FALSE(card->hasCustomPropertySets());
    // The object has no sets yet, so this makes the default set and then b. The next call puts c
    // between the two.
    put(card, "b", "k", "1");
    put(card, "c", "k", "2");
    EXPECT_EQ("[][c]k=2;[b]k=1;", chain(card)) << "each new set goes second; the active set stays";
    QKCustomPropertySet *found = nullptr;
    EXPECT_TRUE(card->findCustomPropertySet(name("B"), false, found)) << "set names are caseless";
    EXPECT_FALSE(card->findCustomPropertySet(name("d"), false, found));
    EXPECT_TRUE(QKNameIsEmpty(card->getCustomPropertySetName()));
}

TEST_F(CustomPropertySets, ActiveSetIsMovedOrMadeInFront) {
    QKExecutionContext ctx(card);
    ASSERT_TRUE(card->setCustomPropertySet(ctx, str("uSet")));
    EXPECT_EQ("[uSet][]", chain(card)) << "an object without sets gets two";
    put(card, "other", "x", "1");
    // Before this call the chain is [uSet][other][], as put inserts second. The caseless match
    // finds "other", moves it to the front and keeps its stored spelling.
    ASSERT_TRUE(card->setCustomPropertySet(ctx, str("OTHER")));
    EXPECT_EQ("[other]x=1;[uSet][]", chain(card)) << "a later set moves to the front";
    // Naming the set that is already active changes nothing.
    ASSERT_TRUE(card->setCustomPropertySet(ctx, str("other")));
    EXPECT_EQ("[other]x=1;[uSet][]", chain(card));
    QKStringRef active = nullptr;
    ASSERT_TRUE(card->getCustomPropertySet(ctx, active));
    EXPECT_EQ("other", text(active));
}

TEST_F(CustomPropertySets, SetListRebuildsTheChainAfterTheDefaultSet) {
    QKExecutionContext ctx(card);
    put(card, "", "keep", "me");
    put(card, "old", "gone", "1");
    put(card, "b", "stays", "2");
    // At this point the chain is [][b][old]. The empty line adds no set, since the default set
    // stays at the head anyway, and "B" finds b, whose name and array are kept.
    QKStringRef lines[] = {str("a"), str(""), str("B")};
    ASSERT_TRUE(card->setCustomPropertySets(ctx, 3, lines));
    EXPECT_EQ("[]keep=me;[a][b]stays=2;", chain(card)) << "listed order, arrays kept, unlisted sets dropped";
    uint32_t count = 0;
    QKStringRef *items = nullptr;
    ASSERT_TRUE(card->getCustomPropertySets(ctx, count, items));
    ASSERT_EQ(2u, count) << "the default set is not listed";
    EXPECT_EQ("a", Text(items[0]));
    EXPECT_EQ("b", Text(items[1]));
    // Frees the strings together with the list, so the items must not be used after this or added
    // to held.
    QKFreeStringList(items, count);

    QKCard *fresh = new QKCard;
    fresh->setId(stack->newId());
    stack->addCard(fresh);
    QKStringRef one[] = {str("x")};
    ASSERT_TRUE(fresh->setCustomPropertySets(ctx, 1, one));
    EXPECT_EQ("[][x]", chain(fresh)) << "a default set is made first";
    // A count of zero may come with a null list; it drops the named sets.
    ASSERT_TRUE(fresh->setCustomPropertySets(ctx, 0, nullptr));
    EXPECT_EQ("[]", chain(fresh)) << "the default set stays";
}

TEST_F(CustomPropertySets, KeysAndArraysOfTheActiveAndOfNamedSets) {
    QKExecutionContext ctx(card);
    put(card, "", "a", "1");
    put(card, "", "b", "2");
    // One key to a line, and the newline at the end adds no empty key. From a=1 and b=2 this drops
    // a, keeps b with its 2 and makes c.
    ASSERT_TRUE(card->setCustomKeys(ctx, str("b\nc\n")));
    EXPECT_EQ("[]b=2;c=;", chain(card)) << "unlisted keys go, new ones are empty";
    QKStringRef keys = nullptr;
    ASSERT_TRUE(card->getCustomKeys(ctx, keys));
    std::string listed = text(keys);
    // Keys are listed in the array's own order, which isn't fixed, so both orders pass.
    EXPECT_TRUE(listed == "b\nc" || listed == "c\nb") << listed;

    ASSERT_TRUE(card->setCustomKeysOfSet(ctx, name("named"), str("q")));
    EXPECT_EQ("[]b=2;c=;[named]q=;", chain(card)) << "a missing named set is made second";
    // Asking for a missing set succeeds with an empty text and makes no set, as the next chain
    // shows.
    ASSERT_TRUE(card->getCustomKeysOfSet(ctx, name("missing"), keys));
    EXPECT_EQ("", text(keys));

    QKValueRef array = nullptr;
    ASSERT_TRUE(card->getCustomPropertiesOfSet(ctx, name("named"), array));
    held.push_back(array);
    ASSERT_EQ(kQKValueTypeCodeArray, QKValueGetTypeCode(array));
    EXPECT_FALSE(QKArrayIsMutable(static_cast<QKArrayRef>(array))) << "a copy, not the set's own";
    // Replaces the whole content and merges nothing: b and c go, and q comes from the array.
    ASSERT_TRUE(card->setCustomProperties(ctx, array));
    EXPECT_EQ("[]q=;[named]q=;", chain(card));
    ASSERT_TRUE(card->setCustomProperties(ctx, kQKEmptyString));
    EXPECT_EQ("[][named]q=;", chain(card)) << "empty empties the active set and keeps it";
    ASSERT_TRUE(card->setCustomPropertiesOfSet(ctx, name("none"), kQKEmptyString));
    EXPECT_EQ("[][named]q=;", chain(card)) << "a non-array makes no set";

    QKCard *bare = new QKCard;
    bare->setId(stack->newId());
    stack->addCard(bare);
    ASSERT_TRUE(bare->setCustomKeys(ctx, kQKEmptyString));
    EXPECT_FALSE(bare->hasCustomPropertySets()) << "emptying makes nothing";
    // Without sets the getter still gives an array, an empty one, so callers need not handle null.
    ASSERT_TRUE(bare->getCustomProperties(ctx, array));
    held.push_back(array);
    EXPECT_EQ(kQKValueTypeCodeArray, QKValueGetTypeCode(array));
    EXPECT_TRUE(QKArrayIsEmpty(static_cast<QKArrayRef>(array)));
}

// ---------------------------------------------------------------------------------------
// Copies.

TEST_F(CustomPropertySets, CopiesKeepTheirSetsApart) {
    put(card, "", "k", "v");
    put(card, "uSet", "colour", "red");
    QKCard *copy = card->clone(false, false);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("[]k=v;[uSet]colour=red;", chain(copy));
    // Writing to the copy and then looking at the original shows whether the two share an array. A
    // shared one would turn the card's red into blue.
    put(copy, "uSet", "colour", "blue");
    EXPECT_EQ("[]k=v;[uSet]colour=red;", chain(card)) << "the arrays are copies";
    // The clone was not added to the stack, so the test deletes it.
    delete copy;

    QKGroup *group = new QKGroup;
    group->setId(stack->newId());
    stack->appendControl(group);
    card->addControl(group);
    put(group, "g", "deep", "1");
    QKGroup twin(*group, false);
    // The group had no sets before put, so its default set was made along with g, and the copy
    // carries both.
    EXPECT_EQ("[][g]deep=1;", chain(&twin));

    QKDataRef pickle = nullptr;
    ASSERT_TRUE(QKObjectPickleObject(group, card->getId(), pickle));
    QKObject *pasted = QKObjectUnpickle(pickle, card);
    // The pickle can go right away, because the pasted object doesn't need it once it is built.
    QKValueRelease(pickle);
    ASSERT_NE(nullptr, pasted);
    EXPECT_EQ("[][g]deep=1;", chain(pasted));
    // Unpickling gives a ring of objects, which has its own function for freeing and is not
    // deleted like a single card.
    QKObjectUnpickleFreeRing(pasted);
}

// ---------------------------------------------------------------------------------------
// Hand-made blocks.

TEST_F(CustomPropertySets, OlderBlocksNameTheSetsAfterTheDefaultSet) {
    Reader in(Block(kLegacyNamedSets));
    // The card must start without sets, or the default set seen below might not be the loader's
    // work.
    ASSERT_FALSE(card->hasCustomPropertySets());
    ASSERT_EQ(kQKStreamOk, card->loadLegacyCustomPropertySets(in.get()));
    EXPECT_EQ("[][uSet]A=x;a=y;[second]big=abc;", chain(card))
        << "a default set is made first; the keys A and a are two";
    // The block ends with one byte of the following record. The loader has to read it to learn
    // that the sets are over, then step back, hence the size less one.
    EXPECT_EQ(sizeof(kLegacyNamedSets) - 1, in.position()) << "the next record's tag is given back";
}

TEST_F(CustomPropertySets, CurrentBlocksAddSetsInOrder) {
    Reader in(Block(kCurrentSets));
    ASSERT_EQ(kQKStreamOk, card->loadCustomPropertySets(in.get()));
    // The sets stand in the order of the block, not second-place first as they would after a
    // series of put calls.
    EXPECT_EQ("[]k=v;[Tree]n={x=5;};", chain(card));
    EXPECT_EQ(sizeof(kCurrentSets) - 1, in.position());
    QKCustomPropertySet *tree = nullptr;
    ASSERT_TRUE(card->findCustomPropertySet(name("tree"), false, tree));
    // Later stores write straight into the set's array, so a loaded one has to be mutable as well.
    EXPECT_TRUE(QKArrayIsMutable(tree->array));
}

TEST_F(CustomPropertySets, TypedArrayAndNumberedNestedArrays) {
    {
        std::string bytes = Block(kTypedArray);
        Reader in(bytes);
        // The stream gets the block's length as its own bound, apart from the reader's end.
        QKObjectInputStream stream(in.get(), uint32_t(bytes.size()), false);
        QKArrayRef array = nullptr;
        // The read fills an array that already exists, so it has to be a mutable one.
        ASSERT_TRUE(QKArrayCreateMutable(array));
        held.push_back(array);
        ASSERT_EQ(kQKStreamOk, QKArrayRead(array, stream));
        EXPECT_EQ("=1.5;n={e=;};s=hi;", elements(array));
    }
    std::string bytes = Block(kLegacyPropertyData);
    Reader in(bytes);
    QKObjectInputStream stream(in.get(), uint32_t(bytes.size()), false);
    // The second argument is the number of bytes that follow the block. It limits which set
    // numbers are believable, and 100 is ample for set 3.
    ASSERT_EQ(kQKStreamOk, card->loadLegacyPropertyData(stream, 100));
    EXPECT_EQ("[][][]t={x=y;};", chain(card)) << "set 3 made after two unnamed ones";
}

TEST_F(CustomPropertySets, DamagedBlocksFailWithTwo) {
    struct Case {
        const char *what;
        std::string bytes;
        // Chooses the loader, as the older and the current form are read by different methods.
        bool legacy;
    } cases[] = {
        {"an element count beyond the file", Block(kLegacyHugeCount), true},
        {"an older name beyond the file", Block(kLegacyLongName), true},
        {"a value beyond the file", Block(kLegacyLongValue), true},
        {"a name beyond the file", Block(kCurrentLongName), false},
        {"a value that is no array", Block(kCurrentNotArray), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new card for each case keeps sets loaded before the damage was met out of the next
        // case. It belongs to no stack and is deleted here.
        QKCard *target = new QKCard;
        Reader in(c.bytes);
        uint32_t status = c.legacy ? target->loadLegacyCustomPropertySets(in.get())
                                   : target->loadCustomPropertySets(in.get());
        EXPECT_EQ(kQKStreamError, status);
        delete target;
    }
}

TEST_F(CustomPropertySets, SetNumbersBeyondWhatTheFileCouldNameFail) {
    std::string bytes = Block(kLegacyHugeSetNumber);
    // The second value is the greatest the type can hold, so the number is refused however many
    // bytes are said to follow.
    for (uint64_t after : {uint64_t(1000), UINT64_MAX}) {
        SCOPED_TRACE(after);
        QKCard *target = new QKCard;
        Reader in(bytes);
        QKObjectInputStream stream(in.get(), uint32_t(bytes.size()), false);
        EXPECT_EQ(kQKStreamError, target->loadLegacyPropertyData(stream, after));
        // The number has to be checked before sets are made up to it; a check made afterwards
        // would leave some behind.
        EXPECT_FALSE(target->hasCustomPropertySets()) << "nothing was made";
        delete target;
    }
    // Set 3 needs two more sets, each named by at least 7 bytes after the block.
    std::string three = Block(kLegacyPropertyData);
    // Two sets at 7 bytes make 14, so 13 is the last value that fails and 14 the first that
    // passes.
    for (uint64_t after : {uint64_t(13), uint64_t(14)}) {
        QKCard *target = new QKCard;
        Reader in(three);
        QKObjectInputStream stream(in.get(), uint32_t(three.size()), false);
        EXPECT_EQ(after >= 14 ? kQKStreamOk : kQKStreamError, target->loadLegacyPropertyData(stream, after)) << after;
        delete target;
    }
    std::string text = Block(kTypedLongText);
    Reader in(text);
    QKObjectInputStream stream(in.get(), uint32_t(text.size()), false);
    QKArrayRef array = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(array));
    held.push_back(array);
    EXPECT_EQ(kQKStreamError, QKArrayRead(array, stream)) << "a text longer than its array";
}

// ---------------------------------------------------------------------------------------
// Array helpers.

TEST_F(CustomPropertySets, ArrayIndexKeysNestingAndKeyLists) {
    // A key is an index only in the form in which the number itself would be written: "007" and
    // "1.5" are not, "-4" is. The range is that of int32_t, so 2147483648 is one too many while
    // -2147483648 just fits.
    struct {
        const char *key;
        bool index;
        int32_t value;
    } keys[] = {{"0", true, 0},     {"-4", true, -4},       {"007", false, 0}, {"12", true, 12},
                {"1.5", false, 0},  {"x", false, 0},        {"", false, 0},    {"2147483648", false, 0},
                {"-2147483648", true, INT32_MIN}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        // No case expects 99, so a call that reports success without writing the index is caught.
        int32_t index = 99;
        ASSERT_EQ(k.index, QKNameGetArrayIndex(name(k.key), index));
        if (k.index) {
            EXPECT_EQ(k.value, index);
        }
    }
    // A number cached in the key's string answers without a parse.
    QKNameRef cached = name("31");
    double number = 0;
    int32_t index = 0;
    ASSERT_TRUE(QKNameGetArrayIndex(cached, index));
    ASSERT_TRUE(QKStringGetNumericValue(QKNameGetString(cached), number));
    EXPECT_EQ(31.0, number);

    QKArrayRef array = nullptr, inner = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(array));
    ASSERT_TRUE(QKArrayCreateMutable(inner));
    held.push_back(array);
    held.push_back(inner);
    ASSERT_TRUE(QKArrayStoreValue(array, false, name("a"), str("1")));
    EXPECT_FALSE(QKArrayHasNestedArray(array));
    QKStringRef listed = nullptr;
    ASSERT_TRUE(QKArrayListKeys(array, '\n', listed));
    // The separator goes between keys, so a single key has none after it.
    EXPECT_EQ("a", text(listed));
    // The inner array is empty and counts as nested all the same; what matters is the value's
    // type, not its content.
    ASSERT_TRUE(QKArrayStoreValue(array, false, name("b"), inner));
    EXPECT_TRUE(QKArrayHasNestedArray(array));
    ASSERT_TRUE(QKArrayListKeys(array, ',', listed));
    std::string both = text(listed);
    EXPECT_TRUE(both == "a,b" || both == "b,a") << both;
    // The shared empty array gives an empty text and success, not an error.
    ASSERT_TRUE(QKArrayListKeys(kQKEmptyArray, ',', listed));
    EXPECT_EQ("", text(listed));
}

} // namespace
