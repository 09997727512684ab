// The control-id cache: the hash, sizes, growth, tombstones and the in-cache bit.
#include "objects/object_test_support.h"
#include "stacks/control_id_cache.h"
#include "stacks/stack.h"

namespace {

// Exercises a stack's hash table from control id to control through cacheControl,
// findCachedControl and uncacheControlId. An id's hash modulo the capacity gives its home slot,
// and a taken slot sends the entry on to another. A removed entry leaves a marker so that later
// searches go on past it, and a bit in the control's bookkeeping must agree with its presence in
// the table. Further tests swap the slot allocator for a failing one and check that table and bit
// stay as they were.
class IdCache : public ObjectWorld {};

TEST_F(IdCache, HashAndHomeSlots) {
    struct {
        uint32_t id, hash;
    } cases[] = {{1002, 979}, {1003, 978}, {0, 0}};
    for (auto &c : cases)
        EXPECT_EQ(QKControlIdHash(c.id), c.hash) << c.id;
    // Size class 1 has 3 slots, and 979 = 326 * 3 + 1, so id 1002 belongs in slot 1.
    EXPECT_EQ(979u % QKControlIdCacheCapacity(1), 1u);
    // Every class holds its threshold: growth never picks a table smaller than its entries.
    for (uint32_t k = 0; k < kQKControlIdCacheClasses; k++)
        EXPECT_LE(QKControlIdCacheThreshold(k), QKControlIdCacheCapacity(k)) << k;
}

// Controls of one stack; they go before it, leaving its cache as they do.
struct Controls {
    QKStack *stack;
    // Held through unique_ptr so the pointers given out by make stay good when the vector grows.
    std::vector<std::unique_ptr<TestObject>> list;
    TestObject *make(uint32_t id) {
        list.push_back(std::make_unique<TestObject>(kQKObjectTypeButton, "button"));
        list.back()->setParent(stack);
        list.back()->setId(id);
        return list.back().get();
    }
};

TEST_F(IdCache, GrowsOnlyWhenAnInsertionFindsNoSlot) {
    QKStack s;
    Controls c{&s, {}};
    s.cacheControl(c.make(1002));
    ASSERT_NE(s.getIdCache(), nullptr);
    EXPECT_EQ(QKControlIdCacheCapacity(s.getIdCache()->size_class), 3u);
    EXPECT_EQ(s.getIdCache()->slots[1], c.list[0].get()) << "1002's home slot of 3";
    s.cacheControl(c.make(1003));
    s.cacheControl(c.make(1004));
    EXPECT_EQ(s.getIdCache()->size_class, 1u) << "full, but no insertion has failed yet";
    // The fourth entry finds the 3 slots taken and forces the move to 7. Entries have to be placed
    // anew then: 1002's home goes from 979 % 3 = 1 to 979 % 7 = 6, which the lookups at the end
    // put to the test.
    s.cacheControl(c.make(1005));
    EXPECT_EQ(s.getIdCache()->size_class, 2u);
    EXPECT_EQ(QKControlIdCacheCapacity(2), 7u);
    EXPECT_EQ(s.getIdCache()->count, 4u);
    for (auto &o : c.list)
        EXPECT_EQ(s.findCachedControl(o->getId()), o.get());
}

TEST_F(IdCache, RemovalLeavesATombstoneThatTheNextInsertionTakes) {
    QKStack s;
    Controls c{&s, {}};
    TestObject *a = c.make(1002), *b = c.make(1007); // both home at slot 1 of 3
    ASSERT_EQ(QKControlIdHash(1007) % 3, 1u);
    s.cacheControl(a);
    s.cacheControl(b);
    // The result is the index of the slot given up, or -1 if the control was not in the table.
    int32_t slot = s.uncacheControlId(a);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(s.getIdCache()->slots[1], QKControlIdCacheTombstone());
    EXPECT_FALSE(a->getBookkeepingA() & kQKBookkeepingInIdCache);
    EXPECT_EQ(s.findCachedControl(1007), b) << "the probe skips the tombstone";
    EXPECT_EQ(s.uncacheControlId(a), -1) << "not cached any more";
    TestObject *d = c.make(1010);
    ASSERT_EQ(QKControlIdHash(1010) % 3, 1u);
    s.cacheControl(d);
    EXPECT_EQ(s.getIdCache()->slots[1], d);
    EXPECT_EQ(s.getIdCache()->count, 2u);
}

TEST_F(IdCache, AControlIsCachedOnce) {
    QKStack s;
    Controls c{&s, {}};
    TestObject *a = c.make(1002);
    s.cacheControl(a);
    s.cacheControl(a);
    EXPECT_EQ(s.getIdCache()->count, 1u);
    EXPECT_TRUE(a->getBookkeepingA() & kQKBookkeepingInIdCache);
}

TEST_F(IdCache, ASecondControlOfTheSameIdReplacesTheFirst) {
    QKStack s;
    Controls c{&s, {}};
    TestObject *a = c.make(1002), *b = c.make(1002);
    s.cacheControl(a);
    s.cacheControl(b);
    EXPECT_EQ(s.findCachedControl(1002), b);
    EXPECT_EQ(s.getIdCache()->count, 1u);
    EXPECT_FALSE(a->getBookkeepingA() & kQKBookkeepingInIdCache) << "out of the table, so its bit goes";
    // A removal that went by id alone would take out b here.
    EXPECT_EQ(s.uncacheControlId(a), -1) << "and removing it leaves b alone";
    EXPECT_EQ(s.findCachedControl(1002), b);
}

TEST_F(IdCache, ManyControlsAndRemovals) {
    QKStack s;
    Controls c{&s, {}};
    for (uint32_t id = 1; id <= 2000; id++)
        s.cacheControl(c.make(id * 7));
    // Index i holds id (i + 1) * 7, so the even indexes drop 7, 21, 35 and so on, and the searches
    // below have to cross the slots they leave.
    for (uint32_t i = 0; i < 2000; i += 2)
        ASSERT_GE(s.uncacheControlId(c.list[i].get()), 0);
    for (uint32_t i = 0; i < 2000; i++)
        ASSERT_EQ(s.findCachedControl(c.list[i]->getId()), i % 2 == 0 ? nullptr : c.list[i].get()) << i;
    EXPECT_EQ(s.getIdCache()->count, 1000u);
    // list[1] was not removed above, so its bit stays set until the whole table goes.
    s.destroyIdCache();
    EXPECT_FALSE(c.list[1]->getBookkeepingA() & kQKBookkeepingInIdCache);
}

} // namespace

namespace {

class IdCacheMemory : public ObjectWorld {
protected:
    void TearDown() override {
        // The allocator is a global pointer, so it is put back here even when an assertion ends
        // the test early.
        QKControlIdCacheAllocateSlots = s_saved;
        ObjectWorld::TearDown();
    }
    static bool Fail(uint32_t capacity, QKObject **&r_slots) { return false; }
    void failAllocations() { QKControlIdCacheAllocateSlots = Fail; }
    void allowAllocations() { QKControlIdCacheAllocateSlots = s_saved; }
    // Read when the fixture is constructed, before a test can swap the pointer; despite its prefix
    // it is a plain member.
    bool (*s_saved)(uint32_t, QKObject **&) = QKControlIdCacheAllocateSlots;
};

TEST_F(IdCacheMemory, AFailedFirstTableLeavesTheStackWithoutACache) {
    QKStack s;
    Controls c{&s, {}};
    TestObject *a = c.make(1002);
    failAllocations();
    s.cacheControl(a);
    EXPECT_EQ(s.getIdCache(), nullptr);
    EXPECT_FALSE(a->getBookkeepingA() & kQKBookkeepingInIdCache);
    allowAllocations();
    s.cacheControl(a);
    EXPECT_EQ(s.findCachedControl(1002), a) << "a later insertion makes it";
}

TEST_F(IdCacheMemory, AFailedGrowthLeavesTheControlUncachedAndTheTableAsItWas) {
    QKStack s;
    Controls c{&s, {}};
    for (uint32_t id = 1002; id <= 1004; id++)
        s.cacheControl(c.make(id));
    const QKControlIdCache *cache = s.getIdCache();
    ASSERT_EQ(cache->size_class, 1u);
    // Slot contents and array address are both kept, to tell an untouched table from one rebuilt
    // with the same entries.
    QKObject *before[3] = {cache->slots[0], cache->slots[1], cache->slots[2]};
    QKObject **slots = cache->slots;
    TestObject *fourth = c.make(1005);
    failAllocations();
    s.cacheControl(fourth);
    EXPECT_FALSE(fourth->getBookkeepingA() & kQKBookkeepingInIdCache);
    EXPECT_EQ(cache->size_class, 1u);
    EXPECT_EQ(cache->count, 3u);
    EXPECT_EQ(cache->slots, slots);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(cache->slots[i], before[i]) << i;
    EXPECT_EQ(s.findCachedControl(1005), nullptr);
    allowAllocations();
    s.cacheControl(fourth);
    EXPECT_EQ(s.findCachedControl(1005), fourth);
    EXPECT_EQ(s.getIdCache()->size_class, 2u);
}

TEST_F(IdCache, AControlWhoseIdChangedWhileCachedStillLeavesItsSlot) {
    QKStack s;
    Controls c{&s, {}};
    TestObject *a = c.make(1002);
    s.cacheControl(a);
    a->setId(1003); // its key no longer leads to slot 1
    // 1003 has home slot 978 % 3 = 0, which is empty, so a search by id would miss; the entry has
    // to be found by the control itself.
    EXPECT_EQ(s.uncacheControlId(a), 1);
    EXPECT_FALSE(a->getBookkeepingA() & kQKBookkeepingInIdCache);
    EXPECT_EQ(s.getIdCache()->count, 0u);
    EXPECT_EQ(s.getIdCache()->slots[1], QKControlIdCacheTombstone());
}

} // namespace
