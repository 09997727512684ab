#include "test_support.h"

#include "foundation/foundation.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
QKNameRef Name(const char *text) {
    QKNameRef n = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text, static_cast<uint32_t>(std::char_traits<char>::length(text)), n));
    return n;
}

QKStringRef Text(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

QKArrayRef NewArray() {
    QKArrayRef a = nullptr;
    EXPECT_TRUE(QKArrayCreateMutable(a));
    return a;
}

// Stores a text under a key, releasing the temporaries.
void Store(QKArrayRef a, bool case_sensitive, const char *key, const char *value) {
    QKNameRef k = Name(key);
    QKStringRef v = Text(value);
    EXPECT_TRUE(QKArrayStoreValue(a, case_sensitive, k, v));
    QKValueRelease(k);
    QKValueRelease(v);
}

QKValueRef Fetch(QKArrayRef a, bool case_sensitive, const char *key) {
    QKNameRef k = Name(key);
    QKValueRef v = nullptr;
    bool found = QKArrayFetchValue(a, case_sensitive, k, v);
    QKValueRelease(k);
    return found ? v : nullptr;
}

bool FetchIs(QKArrayRef a, bool case_sensitive, const char *key, const char *text) {
    QKValueRef v = Fetch(a, case_sensitive, key);
    return v != nullptr && QKValueGetTypeCode(v) == kQKValueTypeCodeString &&
           QKStringIsEqualToCString(static_cast<QKStringRef>(v), text, kQKStringOptionExact);
}
} // namespace

TEST(Arrays, TableGrowsThroughTheSizeTable) {
    QKArrayRef a = NewArray();
    EXPECT_EQ(QKArrayGetCapacityIndex(a), 0u);
    Store(a, false, "one", "1");
    EXPECT_EQ(QKArrayGetCapacityIndex(a), 1u);
    EXPECT_EQ(QKArrayGetCapacity(a), 3u);
    Store(a, false, "two", "2");
    Store(a, false, "three", "3");
    EXPECT_EQ(QKArrayGetCapacityIndex(a), 1u);
    Store(a, false, "four", "4");
    EXPECT_EQ(QKArrayGetCapacityIndex(a), 2u);
    EXPECT_EQ(QKArrayGetMaxLoad(a), 6u);
    EXPECT_EQ(QKArrayGetCount(a), 4u);
    for (const char *k : {"one", "two", "three", "four"})
        EXPECT_NE(Fetch(a, true, k), nullptr) << k;
    QKValueRelease(a);
}

TEST(Arrays, CaselessStoreKeepsTheFirstKeyAndCaseSensitiveStoreAddsAnEntry) {
    QKArrayRef a = NewArray();
    Store(a, false, "Name", "first");
    Store(a, false, "NAME", "second");
    ASSERT_EQ(QKArrayGetCount(a), 1u);
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    ASSERT_TRUE(QKArrayIterate(a, position, key, value));
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(key), "Name", kQKStringOptionExact));
    EXPECT_TRUE(QKStringIsEqualToCString(static_cast<QKStringRef>(value), "second", kQKStringOptionExact));
    EXPECT_FALSE(QKArrayIterate(a, position, key, value));

    Store(a, true, "NAME", "third");
    EXPECT_EQ(QKArrayGetCount(a), 2u);
    EXPECT_TRUE(FetchIs(a, true, "Name", "second"));
    EXPECT_TRUE(FetchIs(a, true, "NAME", "third"));
    EXPECT_EQ(Fetch(a, true, "name"), nullptr); // no record of that exact text is a key
    QKValueRef v = Fetch(a, false, "name");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(QKStringIsEqualToCString(static_cast<QKStringRef>(v), "second", kQKStringOptionExact) ||
                QKStringIsEqualToCString(static_cast<QKStringRef>(v), "third", kQKStringOptionExact));
    QKValueRelease(a);
}

TEST(Arrays, IndexKeysAreDecimalNames) {
    QKArrayRef a = NewArray();
    QKStringRef v = Text("three");
    ASSERT_TRUE(QKArrayStoreValueAtIndex(a, 3, v));
    EXPECT_TRUE(FetchIs(a, false, "3", "three"));
    EXPECT_TRUE(FetchIs(a, true, "3", "three"));
    QKValueRef got = nullptr;
    ASSERT_TRUE(QKArrayFetchValueAtIndex(a, 3, got));
    EXPECT_EQ(got, v);
    EXPECT_FALSE(QKArrayFetchValueAtIndex(a, -3, got));
    QKValueRelease(v);
    QKValueRelease(a);
}

TEST(Arrays, PathsCreateReplaceAndCopyIntermediateArrays) {
    QKArrayRef a = NewArray();
    Store(a, false, "x", "a string");
    QKNameRef path[] = {Name("x"), Name("y")};
    QKStringRef v = Text("deep");
    // The string under x gives way to an array holding y.
    ASSERT_TRUE(QKArrayStoreValueOnPath(a, false, path, 2, v));
    QKValueRef x = Fetch(a, false, "x");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(QKValueGetTypeCode(x), static_cast<uint32_t>(kQKValueTypeCodeArray));
    QKValueRef got = nullptr;
    ASSERT_TRUE(QKArrayFetchValueOnPath(a, false, path, 2, got));
    EXPECT_EQ(got, v);

    // Share the nested array immutably with another holder, then store through the path.
    QKArrayRef frozen = nullptr;
    ASSERT_TRUE(QKArrayCopy(a, frozen));
    QKValueRef shared_x = nullptr;
    ASSERT_TRUE(QKArrayFetchValue(frozen, false, path[0], shared_x));
    QKStringRef w = Text("changed");
    ASSERT_TRUE(QKArrayStoreValueOnPath(a, false, path, 2, w));
    ASSERT_TRUE(QKArrayFetchValueOnPath(a, false, path, 2, got));
    EXPECT_EQ(got, w);
    ASSERT_TRUE(QKArrayFetchValueOnPath(frozen, false, path, 2, got));
    EXPECT_EQ(got, v); // the other holder's array is unchanged
    EXPECT_FALSE(QKArrayIsMutable(static_cast<QKArrayRef>(shared_x)));

    // Removing along the path removes only the leaf.
    ASSERT_TRUE(QKArrayRemoveValueOnPath(a, false, path, 2));
    EXPECT_FALSE(QKArrayFetchValueOnPath(a, false, path, 2, got));
    EXPECT_NE(Fetch(a, false, "x"), nullptr);
    ASSERT_TRUE(QKArrayFetchValueOnPath(frozen, false, path, 2, got));

    // A path through a value that is not an array is not found.
    QKNameRef through[] = {Name("z"), Name("q")};
    Store(a, false, "z", "flat");
    EXPECT_FALSE(QKArrayFetchValueOnPath(a, false, through, 2, got));
    EXPECT_TRUE(QKArrayRemoveValueOnPath(a, false, through, 2)); // nothing to remove: success
    for (QKNameRef n : path)
        QKValueRelease(n);
    for (QKNameRef n : through)
        QKValueRelease(n);
    QKValueRelease(v);
    QKValueRelease(w);
    QKValueRelease(frozen);
    QKValueRelease(a);
}

TEST(Arrays, RemovalShrinksStraightToTheSmallestFittingSize) {
    QKArrayRef a = NewArray();
    std::vector<std::string> keys;
    for (int i = 0; i < 30; i++) {
        keys.push_back("k" + std::to_string(i));
        Store(a, true, keys.back().c_str(), "v");
    }
    ASSERT_EQ(QKArrayGetCapacityIndex(a), 5u); // 41 slots, max load 32
    int i = 29;
    for (; QKArrayGetCount(a) > 11; i--) {
        QKNameRef k = Name(keys[i].c_str());
        ASSERT_TRUE(QKArrayRemoveValue(a, true, k));
        QKValueRelease(k);
        ASSERT_EQ(QKArrayGetCapacityIndex(a), 5u);
    }
    QKNameRef k = Name(keys[i].c_str());
    ASSERT_TRUE(QKArrayRemoveValue(a, true, k));
    QKValueRelease(k);
    EXPECT_EQ(QKArrayGetCount(a), 10u);
    EXPECT_EQ(QKArrayGetCapacityIndex(a), 3u); // max load 11: the first sized for 10
    for (int j = 0; j < 10; j++)
        EXPECT_NE(Fetch(a, true, keys[j].c_str()), nullptr);
    // Removing a missing key succeeds and removes nothing.
    QKNameRef missing = Name("missing");
    EXPECT_TRUE(QKArrayRemoveValue(a, true, missing));
    EXPECT_EQ(QKArrayGetCount(a), 10u);
    QKValueRelease(missing);
    QKValueRelease(a);
}

TEST(Arrays, EqualityComparesValueRecordsByIdentity) {
    QKArrayRef a = NewArray(), b = NewArray();
    Store(a, true, "k", "same text");
    Store(b, true, "k", "same text");
    EXPECT_FALSE(QKValueIsEqualTo(a, b));
    QKStringRef shared = Text("shared");
    QKNameRef k = Name("k");
    ASSERT_TRUE(QKArrayStoreValue(a, true, k, shared));
    ASSERT_TRUE(QKArrayStoreValue(b, true, k, shared));
    EXPECT_TRUE(QKValueIsEqualTo(a, b));
    EXPECT_EQ(QKValueHash(a), 1u);
    QKStringRef description = nullptr;
    EXPECT_FALSE(QKValueCopyDescription(a, description));
    QKValueRelease(k);
    QKValueRelease(shared);
    QKValueRelease(a);
    QKValueRelease(b);
}

TEST(Arrays, ImmutableCopyFreezesValuesAndSharesTheTable) {
    QKArrayRef a = NewArray();
    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, m));
    ASSERT_TRUE(QKStringAppendNativeChars(m, "mut", 3));
    QKNameRef k = Name("k");
    ASSERT_TRUE(QKArrayStoreValue(a, true, k, m));
    QKValueRelease(m);
    QKArrayRef copy = nullptr;
    ASSERT_TRUE(QKArrayCopy(a, copy));
    EXPECT_FALSE(QKArrayIsMutable(copy));
    EXPECT_TRUE(QKArrayIsIndirect(a));
    QKValueRef in_copy = nullptr, in_a = nullptr;
    ASSERT_TRUE(QKArrayFetchValue(copy, true, k, in_copy));
    ASSERT_TRUE(QKArrayFetchValue(a, true, k, in_a));
    EXPECT_FALSE(QKStringIsMutable(static_cast<QKStringRef>(in_copy)));
    EXPECT_EQ(in_a, in_copy);
    // The next change resolves the mutable array; the copy keeps its entries.
    Store(a, true, "other", "x");
    EXPECT_FALSE(QKArrayIsIndirect(a));
    EXPECT_EQ(QKArrayGetCount(copy), 1u);
    EXPECT_EQ(QKArrayGetCount(a), 2u);
    // Copying an immutable array shares it.
    QKArrayRef again = nullptr;
    ASSERT_TRUE(QKArrayCopy(copy, again));
    EXPECT_EQ(again, copy);
    QKValueRelease(again);
    QKValueRelease(k);
    QKValueRelease(copy);
    QKValueRelease(a);
}

TEST(Arrays, MutableCopySharesUntilItsFirstChange) {
    QKArrayRef a = NewArray();
    Store(a, true, "k", "v");
    QKArrayRef frozen = nullptr;
    ASSERT_TRUE(QKArrayCopyAndRelease(a, frozen)); // the only holder: frozen in place
    EXPECT_EQ(frozen, a);
    EXPECT_FALSE(QKArrayIsMutable(frozen));
    QKArrayRef m = nullptr;
    ASSERT_TRUE(QKArrayMutableCopy(frozen, m));
    EXPECT_TRUE(QKArrayIsIndirect(m));
    EXPECT_TRUE(FetchIs(m, true, "k", "v"));
    Store(m, true, "k", "w");
    EXPECT_TRUE(FetchIs(m, true, "k", "w"));
    EXPECT_TRUE(FetchIs(frozen, true, "k", "v"));
    QKArrayRef back = nullptr;
    ASSERT_TRUE(QKArrayMutableCopyAndRelease(m, back));
    EXPECT_EQ(back, m);
    QKValueRelease(back);
    QKValueRelease(frozen);
}

TEST(Arrays, IterationAndApplyVisitEveryEntryOnce) {
    QKArrayRef a = NewArray();
    Store(a, true, "a", "1");
    Store(a, true, "b", "2");
    Store(a, true, "c", "3");
    uint32_t position = 0, seen = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(a, position, key, value))
        seen++;
    EXPECT_EQ(seen, 3u);
    uint32_t applied = 0;
    EXPECT_TRUE(QKArrayApply(
        a, [](void *c, QKArrayRef, QKNameRef, QKValueRef) { return ++*static_cast<uint32_t *>(c) > 0; }, &applied));
    EXPECT_EQ(applied, 3u);
    applied = 0;
    EXPECT_FALSE(QKArrayApply(
        a, [](void *c, QKArrayRef, QKNameRef, QKValueRef) { return ++*static_cast<uint32_t *>(c) < 2; }, &applied));
    EXPECT_EQ(applied, 2u);
    QKValueRelease(a);
}

TEST(Arrays, CreateWithKeysAndValues) {
    QKArrayRef empty = nullptr;
    ASSERT_TRUE(QKArrayCreateWithKeysAndValues(true, nullptr, nullptr, 0, empty));
    EXPECT_EQ(empty, kQKEmptyArray);
    QKValueRelease(empty);
    QKNameRef keys[] = {Name("p"), Name("P")};
    QKValueRef values[] = {kQKTrue, kQKFalse};
    QKArrayRef cs = nullptr, ci = nullptr;
    ASSERT_TRUE(QKArrayCreateWithKeysAndValues(true, keys, values, 2, cs));
    ASSERT_TRUE(QKArrayCreateWithKeysAndValues(false, keys, values, 2, ci));
    EXPECT_EQ(QKArrayGetCount(cs), 2u);
    EXPECT_EQ(QKArrayGetCount(ci), 1u);
    EXPECT_TRUE(QKArrayIsMutable(cs));
    QKValueRelease(cs);
    QKValueRelease(ci);
    for (QKNameRef k : keys)
        QKValueRelease(k);
}

// Index keys are the decimal text of the index, whatever its size or sign; texts that read
// as the same number ("1", "1.0", "01", "+1") are keys of their own, and the index finds
// only the plain decimal one.
TEST(Arrays, IndexKeysAndLookalikeTextKeysStayApart) {
    QKArrayRef a = NewArray();
    struct Case {
        int32_t index;
        const char *text;
    } cases[] = {{0, "0"},      {1, "1"},          {9, "9"},           {10, "10"},
                 {-1, "-1"},    {100000, "100000"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const Case &c : cases) {
        QKStringRef v = Text(c.text);
        ASSERT_TRUE(QKArrayStoreValueAtIndex(a, c.index, v)) << c.text;
        QKValueRelease(v);
    }
    for (const char *lookalike : {"1.0", "01", "+1", "1 ", "00", "-0"})
        Store(a, true, lookalike, (std::string("text ") + lookalike).c_str());
    EXPECT_EQ(QKArrayGetCount(a), 14u);
    for (const Case &c : cases) {
        EXPECT_TRUE(FetchIs(a, true, c.text, c.text)) << c.text;
        QKValueRef got = nullptr;
        ASSERT_TRUE(QKArrayFetchValueAtIndex(a, c.index, got)) << c.text;
        EXPECT_TRUE(QKStringIsEqualToCString(static_cast<QKStringRef>(got), c.text, kQKStringOptionExact));
    }
    for (const char *lookalike : {"1.0", "01", "+1", "1 ", "00", "-0"})
        EXPECT_TRUE(FetchIs(a, false, lookalike, (std::string("text ") + lookalike).c_str())) << lookalike;
    // Replacing through the index replaces the decimal key only.
    QKStringRef again = Text("one again");
    ASSERT_TRUE(QKArrayStoreValueAtIndex(a, 1, again));
    QKValueRelease(again);
    EXPECT_EQ(QKArrayGetCount(a), 14u);
    EXPECT_TRUE(FetchIs(a, true, "1", "one again"));
    EXPECT_TRUE(FetchIs(a, true, "01", "text 01"));
    QKValueRelease(a);
}

namespace {
// The table as the probing rules place it: open addressing from hash mod size, linear,
// deleted marks kept until a rehash, growth and shrinking through the size table. Keys
// are the pointers of case-sensitive names; a slot is {key, live}.
struct ModelTable {
    struct Slot {
        QKNameRef key = nullptr;
        bool deleted = false;
    };
    std::vector<Slot> slots;
    uint32_t index = 0, count = 0;

    int32_t Lookup(QKNameRef key, bool &r_found) const {
        r_found = false;
        uint32_t c = static_cast<uint32_t>(slots.size());
        if (c == 0)
            return -1;
        int32_t deleted = -1;
        uint32_t i = QKNameHash(key) % c;
        for (uint32_t n = 0; n < c; n++, i = (i + 1) % c) {
            if (slots[i].key == nullptr && !slots[i].deleted)
                return static_cast<int32_t>(i);
            if (slots[i].deleted) {
                if (deleted < 0)
                    deleted = static_cast<int32_t>(i);
            } else if (slots[i].key == key) {
                r_found = true;
                return static_cast<int32_t>(i);
            }
        }
        return deleted;
    }
    void Rehash(uint32_t wanted) {
        index = 0;
        while (wanted > kQKHashTableMaxLoads[index])
            index++;
        std::vector<Slot> old = std::move(slots);
        slots.assign(kQKHashTableSizes[index], Slot{});
        for (const Slot &s : old) {
            if (s.key == nullptr)
                continue;
            bool found = false;
            slots[Lookup(s.key, found)].key = s.key;
        }
    }
    void Store(QKNameRef key) {
        bool found = false;
        int32_t slot = Lookup(key, found);
        if (!found && (slot < 0 || count >= (index == 0 ? 0 : kQKHashTableMaxLoads[index]))) {
            Rehash(count + 1);
            slot = Lookup(key, found);
        }
        if (!found) {
            slots[slot] = Slot{key, false};
            count++;
        }
    }
    void Remove(QKNameRef key) {
        bool found = false;
        int32_t slot = Lookup(key, found);
        if (!found)
            return;
        slots[slot] = Slot{nullptr, true};
        count--;
        if (index > 2 && count < kQKHashTableMaxLoads[index - 2])
            Rehash(count);
    }
};

// The keys in slot order, as "the keys" of the array would list them.
std::vector<QKNameRef> SlotOrder(QKArrayRef a) {
    std::vector<QKNameRef> order;
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(a, position, key, value))
        order.push_back(key);
    return order;
}

std::vector<QKNameRef> SlotOrder(const ModelTable &m) {
    std::vector<QKNameRef> order;
    for (const ModelTable::Slot &s : m.slots)
        if (s.key != nullptr)
            order.push_back(s.key);
    return order;
}
} // namespace

// The order of the entries follows from the keys' hashes and the table's history alone:
// stores, removals that leave deleted marks to be reused, growth and shrinking, a copy
// shared and then changed. Checked against the rules played on a model table.
TEST(Arrays, SlotOrderFollowsTheProbingRules) {
    std::vector<QKNameRef> names;
    for (int i = 0; i < 3000; i++) {
        std::string text = (i % 3 == 0 ? "k" : i % 3 == 1 ? "" : "Key ") + std::to_string(i * 7919 % 3001);
        names.push_back(Name(text.c_str()));
    }
    QKArrayRef a = NewArray();
    ModelTable model;
    auto store = [&](size_t i) {
        ASSERT_TRUE(QKArrayStoreValue(a, true, names[i], kQKTrue));
        model.Store(names[i]);
    };
    auto remove = [&](size_t i) {
        ASSERT_TRUE(QKArrayRemoveValue(a, true, names[i]));
        model.Remove(names[i]);
    };
    for (size_t i = 0; i < names.size(); i++)
        store(i);
    ASSERT_EQ(SlotOrder(a), SlotOrder(model));
    // Every third key goes, then half of them come back into the marks they left.
    for (size_t i = 0; i < names.size(); i += 3)
        remove(i);
    for (size_t i = 0; i < names.size(); i += 6)
        store(i);
    ASSERT_EQ(SlotOrder(a), SlotOrder(model));
    // A shared copy changed: the table is copied slot for slot before the change.
    QKArrayRef frozen = nullptr;
    ASSERT_TRUE(QKArrayCopy(a, frozen));
    for (size_t i = 1; i < names.size(); i += 2)
        remove(i);
    ASSERT_EQ(SlotOrder(a), SlotOrder(model));
    EXPECT_EQ(QKArrayGetCapacityIndex(a), model.index);
    // Down to a few entries: the table shrinks, then grows again.
    for (size_t i = 0; i < names.size(); i++)
        if (i % 97 != 0)
            remove(i);
    for (size_t i = 0; i < names.size(); i += 5)
        store(i);
    EXPECT_EQ(SlotOrder(a), SlotOrder(model));
    EXPECT_EQ(QKArrayGetCapacityIndex(a), model.index);
    for (size_t i = 0; i < names.size(); i++) {
        QKValueRef v = nullptr;
        bool found = false;
        model.Lookup(names[i], found);
        EXPECT_EQ(QKArrayFetchValue(a, true, names[i], v), found) << i;
    }
    QKValueRelease(frozen);
    QKValueRelease(a);
    for (QKNameRef n : names)
        QKValueRelease(n);
}

// Releasing an array gives up exactly one reference to each live key and value, deleted
// slots and the table's last slots included: what the caller still holds survives with its
// own reference, and names no one else holds leave the name table.
TEST(Arrays, ReleaseDropsOneReferenceOfEachLiveKeyAndValue) {
    QKNameRef inner = Name("inner"); // the nested arrays' key, outside the count
    int32_t groups_before = QKNameTableGetGroupCount();
    QKArrayRef a = NewArray();
    std::vector<QKNameRef> held_keys;
    std::vector<QKValueRef> held_values;
    for (int i = 0; i < 300; i++) {
        QKNameRef k = Name(("release-" + std::to_string(i)).c_str());
        QKValueRef v = nullptr;
        if (i % 7 == 0) {
            QKArrayRef nested = NewArray();
            Store(nested, true, "inner", "x");
            v = nested;
        } else {
            v = Text(std::to_string(i).c_str());
        }
        ASSERT_TRUE(QKArrayStoreValue(a, true, k, v));
        if (i % 3 == 0)
            held_keys.push_back(QKValueRetain(k));
        if (i % 5 == 0)
            held_values.push_back(QKValueRetain(v));
        QKValueRelease(k);
        QKValueRelease(v);
    }
    // Deleted marks among the live slots. A removed key lives on only if held.
    int32_t names_alive = 300;
    for (int i = 1; i < 300; i += 11) {
        QKNameRef k = Name(("release-" + std::to_string(i)).c_str());
        ASSERT_TRUE(QKArrayRemoveValue(a, true, k));
        QKValueRelease(k);
        names_alive -= i % 3 != 0;
    }
    ASSERT_GT(QKArrayGetCapacity(a), QKArrayGetCount(a));
    EXPECT_EQ(QKNameTableGetGroupCount(), groups_before + names_alive);
    QKValueRelease(a);
    for (QKNameRef k : held_keys)
        EXPECT_EQ(k->references, 1);
    for (QKValueRef v : held_values)
        EXPECT_EQ(v->references, 1);
    EXPECT_EQ(QKNameTableGetGroupCount(), groups_before + int32_t(held_keys.size()));
    for (QKNameRef k : held_keys)
        QKValueRelease(k);
    for (QKValueRef v : held_values)
        QKValueRelease(v);
    EXPECT_EQ(QKNameTableGetGroupCount(), groups_before);
    QKValueRelease(inner);
}

// The other order: the arrays hold the last references of their keys, caseless group
// members among them, short names (one block with their text) and long ones, and a copy
// shares the table; the keys' creators let go first, the mutable array next, its copy
// last. Each key's text stays readable through the copy until the end, and every group is
// gone afterwards (under AddressSanitizer a freed key or text would be reported).
TEST(Arrays, ArraysHoldingTheLastReferencesOfTheirKeysReleaseThemInEitherOrder) {
    int32_t groups_before = QKNameTableGetGroupCount();
    const std::string long_tail(40, 'w');
    std::vector<std::string> texts;
    for (int i = 0; i < 200; i++) {
        std::string base = (i % 2 == 0 ? "key" : "Key" + long_tail) + std::to_string(i / 3);
        // Three spellings of one caseless text per three keys: a group and two members.
        if (i % 3 == 1)
            for (char &c : base)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (i % 3 == 2)
            base[0] = 'k', base[1] = 'E';
        texts.push_back(base);
    }
    for (bool copy_first : {false, true}) {
        QKArrayRef a = NewArray();
        for (const std::string &t : texts) {
            QKNameRef k = Name(t.c_str());
            QKStringRef v = Text(t.c_str());
            ASSERT_TRUE(QKArrayStoreValue(a, true, k, v));
            QKValueRelease(k);
            QKValueRelease(v);
        }
        QKArrayRef copy = nullptr;
        ASSERT_TRUE(QKArrayCopy(a, copy));
        if (copy_first)
            std::swap(a, copy); // the immutable copy goes first, the original last
        QKValueRelease(a);
        uint32_t position = 0, seen = 0;
        QKNameRef key = nullptr;
        QKValueRef value = nullptr;
        while (QKArrayIterate(copy, position, key, value)) {
            ASSERT_EQ(QKValueGetTypeCode(value), kQKValueTypeCodeString);
            EXPECT_TRUE(QKStringIsEqualTo(QKNameGetString(key), static_cast<QKStringRef>(value),
                                          kQKStringOptionExact));
            seen++;
        }
        EXPECT_EQ(seen, texts.size());
        QKValueRelease(copy);
        EXPECT_EQ(QKNameTableGetGroupCount(), groups_before);
    }
}

// Names made while an array's release is under way: the destroy of a custom value that
// makes a name of a new group and keeps it.
std::vector<QKNameRef> g_made_during_release;
void MakeNameOnDestroy(QKValueRef value) {
    char text[40];
    std::snprintf(text, sizeof text, "made while released %u", *static_cast<uint32_t *>(QKValueGetCustomBytes(value)));
    g_made_during_release.push_back(Name(text));
}

// Names of "bulk-<i>" for i in [first, end), with a second member of each tenth group
// ("BULK-<i>").
std::vector<QKNameRef> BulkNames(int first, int end) {
    std::vector<QKNameRef> names;
    char text[32];
    for (int i = first; i < end; i++) {
        std::snprintf(text, sizeof text, "bulk-%d", i);
        names.push_back(Name(text));
        if (i % 10 == 0) {
            std::snprintf(text, sizeof text, "BULK-%d", i);
            names.push_back(Name(text));
        }
    }
    return names;
}

// An array that holds the last references of its keys ends their groups as it is destroyed:
// the name table must end with the bucket count that releasing the same names one by one
// gives (here two halvings, 8192 to 2048 buckets, made at once), and every name left, key
// or member of its group, must still be found where it is. A name made by a value's destroy
// midway meets the table its ends have left so far and stays found.
TEST(Arrays, ReleasingAnArrayOfManyKeysShrinksTheNameTableAsReleasingThemOneByOne) {
    int32_t base = QKNameTableGetGroupCount();
    ASSERT_LT(base, 600);
    // 1,100 groups left: fewer than 1,280 (5 in 16 of 4,096 buckets), at least 640.
    const int kKept = 1100 - base, kAll = 6000;
    uint32_t one_by_one = 0;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "one by one" : "through an array");
        std::vector<QKNameRef> kept = BulkNames(0, kKept), released = BulkNames(kKept, kAll);
        ASSERT_EQ(QKNameTableGetBucketCount(), 8192u);
        if (round == 0) {
            for (QKNameRef n : released)
                QKValueRelease(n);
            one_by_one = QKNameTableGetBucketCount();
            EXPECT_EQ(one_by_one, 2048u);
        } else {
            static const QKValueCustomCallbacks kCallbacks = {
                .flags = 0, .destroy = MakeNameOnDestroy, .copy = nullptr, .equal = nullptr, .hash = nullptr, .describe = nullptr};
            QKArrayRef a = NewArray();
            uint32_t serial = 0;
            for (QKNameRef n : released) {
                QKValueRef value = nullptr;
                if (serial % 1000 == 999) {
                    ASSERT_TRUE(QKValueCreateCustom(&kCallbacks, sizeof(uint32_t), value));
                    *static_cast<uint32_t *>(QKValueGetCustomBytes(value)) = serial;
                } else {
                    QKNumberRef number = nullptr;
                    ASSERT_TRUE(QKNumberCreateWithInteger(int32_t(serial), number));
                    value = number;
                }
                serial++;
                ASSERT_TRUE(QKArrayStoreValue(a, true, n, value));
                QKValueRelease(value);
                QKValueRelease(n);
            }
            QKValueRelease(a);
            EXPECT_EQ(QKNameTableGetBucketCount(), one_by_one);
            EXPECT_EQ(QKNameTableGetGroupCount(), base + kKept + int32_t(g_made_during_release.size()));
            EXPECT_EQ(g_made_during_release.size(), released.size() / 1000);
            for (QKNameRef n : g_made_during_release) {
                EXPECT_EQ(QKNameLookupCaseless(QKNameGetString(n)), n);
                QKValueRelease(n);
            }
            g_made_during_release.clear();
        }
        for (QKNameRef n : kept) {
            QKNameRef again = nullptr;
            QKStringRef text = QKNameGetString(n);
            ASSERT_TRUE(QKNameCreate(text, again));
            EXPECT_EQ(again, n);
            EXPECT_TRUE(QKNameIsEqualTo(QKNameLookupCaseless(text), n));
            QKValueRelease(again);
        }
        for (QKNameRef n : kept)
            QKValueRelease(n);
        EXPECT_EQ(QKNameTableGetGroupCount(), base);
    }
}

namespace {
// A key given by text: its bytes and caseless hash, as the keyed path passes them.
struct TextKey {
    std::string text;
    uint32_t Hash() const {
        return QKNativeCharsHash(text.data(), uint32_t(text.size()), kQKStringOptionCaseless);
    }
};

// The slots of a table as (key record, value record), empty and deleted marks told apart.
std::vector<std::pair<const void *, const void *>> Slots(QKArrayRef a) {
    std::vector<std::pair<const void *, const void *>> slots;
    if (QKArrayIsIndirect(a))
        a = a->target;
    for (uint32_t i = 0; a->slots != nullptr && i < QKArrayGetCapacity(a); i++)
        slots.emplace_back(a->slots[i].key, a->slots[i].value);
    return slots;
}

// Two distinct texts of one caseless hash, found by search, so that a probe meets a slot of
// its hash whose key is another text.
std::pair<std::string, std::string> CollidingTexts() {
    std::unordered_map<uint32_t, std::string> seen;
    for (int i = 0; i < 2000000; i++) {
        std::string t = "c" + std::to_string(i);
        uint32_t h = QKNativeCharsHash(t.data(), uint32_t(t.size()), kQKStringOptionCaseless);
        auto [it, added] = seen.emplace(h, t);
        if (!added)
            return {it->second, t};
    }
    return {};
}
} // namespace

// A store or fetch by text is a store or fetch by the name of the text: mixed with stores
// and removals by name (deleted marks, growth, shrinking), under both case rules, over keys
// of every kind (numbers, decimals, texts with "&", the empty text, case variants and two
// texts of one hash), the table given the text's way holds the very key and value records
// in the very slots of the one given the names' way, and both ways answer alike.
TEST(Arrays, StoresAndFetchesByTextMatchThoseByName) {
    auto [collide_a, collide_b] = CollidingTexts();
    ASSERT_FALSE(collide_a.empty());
    std::vector<TextKey> keys = {{""},    {"1"},     {"2"},     {"10"},    {"-1"},   {"1.5"},  {"0.25"},
                                 {"01"},  {"x & y"}, {"&"},     {"a&b&c"}, {"Key"},  {"KEY"},  {"key"},
                                 {"kEy"}, {"Name1"}, {"name1"}, {collide_a}, {collide_b}};
    for (int i = 0; i < 300; i++)
        keys.push_back({(i % 2 ? "k" : "K") + std::to_string(i)});
    std::vector<QKNameRef> names;
    for (const TextKey &k : keys)
        names.push_back(Name(k.text.c_str()));
    std::vector<QKValueRef> values;
    for (int i = 0; i < 64; i++) {
        QKNumberRef n = nullptr;
        ASSERT_TRUE(QKNumberCreateWithInteger(i, n));
        values.push_back(n);
    }
    QKArrayRef by_text = NewArray(), by_name = NewArray();
    QKArrayRef frozen = nullptr;
    std::mt19937 random(75);
    for (int step = 0; step < 6000; step++) {
        size_t k = random() % keys.size();
        bool case_sensitive = random() % 3 == 0;
        QKValueRef v = values[random() % values.size()];
        const TextKey &key = keys[k];
        uint32_t op = random() % 10;
        if (step == 3000) {
            // A shared table: the store by text copies it first and leaves the copy alone.
            ASSERT_TRUE(QKArrayCopy(by_text, frozen));
            QKValueRelease(by_name);
            ASSERT_TRUE(QKArrayMutableCopy(frozen, by_name));
        }
        if (op < 6 || step < 400) {
            ASSERT_TRUE(QKArrayStoreValueWithNativeChars(by_text, case_sensitive, key.text.data(),
                                                         uint32_t(key.text.size()), key.Hash(), v));
            ASSERT_TRUE(QKArrayStoreValue(by_name, case_sensitive, names[k], v));
        } else {
            // Removals by name leave deleted marks (and shrink the tables now and then).
            ASSERT_TRUE(QKArrayRemoveValue(by_text, case_sensitive, names[k]));
            ASSERT_TRUE(QKArrayRemoveValue(by_name, case_sensitive, names[k]));
        }
        ASSERT_EQ(QKArrayGetCapacityIndex(by_text), QKArrayGetCapacityIndex(by_name)) << step;
        ASSERT_EQ(QKArrayGetCount(by_text), QKArrayGetCount(by_name)) << step;
        ASSERT_EQ(Slots(by_text), Slots(by_name)) << step;
        size_t probe = random() % keys.size();
        for (bool cs : {false, true}) {
            QKValueRef got_text = nullptr, got_name = nullptr;
            bool found_text = QKArrayFetchValueWithNativeChars(by_text, cs, keys[probe].text.data(),
                                                               uint32_t(keys[probe].text.size()),
                                                               keys[probe].Hash(), got_text);
            bool found_name = QKArrayFetchValue(by_text, cs, names[probe], got_name);
            ASSERT_EQ(found_text, found_name) << step << " " << keys[probe].text;
            if (found_name) {
                ASSERT_EQ(got_text, got_name) << step << " " << keys[probe].text;
            }
        }
    }
    // The frozen table kept what it had at the copy.
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(QKArrayIsMutable(frozen));
    QKValueRelease(frozen);
    QKValueRelease(by_text);
    QKValueRelease(by_name);
    for (QKValueRef v : values)
        QKValueRelease(v);
    for (QKNameRef n : names)
        QKValueRelease(n);
}

// A key the array does not hold is made as the name of its text: the same record a name of
// the text is, held once by the array, and gone from the name table with the array.
TEST(Arrays, AStoreByTextMakesTheKeysNameOnce) {
    const char *text = "fresh key 75 & more";
    uint32_t hash = QKNativeCharsHash(text, uint32_t(std::strlen(text)), kQKStringOptionCaseless);
    QKArrayRef a = NewArray();
    int32_t groups = QKNameTableGetGroupCount();
    ASSERT_TRUE(QKArrayStoreValueWithNativeChars(a, false, text, uint32_t(std::strlen(text)), hash, kQKTrue));
    ASSERT_TRUE(QKArrayStoreValueWithNativeChars(a, false, "FRESH KEY 75 & MORE", uint32_t(std::strlen(text)),
                                                 hash, kQKFalse));
    EXPECT_EQ(QKNameTableGetGroupCount(), groups + 1);
    EXPECT_EQ(QKArrayGetCount(a), 1u);
    QKNameRef name = Name(text);
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    uint32_t position = 0;
    ASSERT_TRUE(QKArrayIterate(a, position, key, value));
    EXPECT_EQ(key, name);
    EXPECT_EQ(value, kQKFalse);
    EXPECT_EQ(name->references, 2);
    QKValueRelease(a);
    EXPECT_EQ(name->references, 1);
    QKValueRelease(name);
    EXPECT_EQ(QKNameTableGetGroupCount(), groups);
}
