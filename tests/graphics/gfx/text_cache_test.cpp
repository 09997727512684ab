// The bounded hash cache and the text-measure cache's key.
#include "graphics/gfx/cache.h"
#include "graphics/gfx/text.h"

#include "foundation/value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A key block as the cache takes it.
void *Key(const std::string &bytes) {
    void *block = nullptr;
    EXPECT_TRUE(QKMemoryAllocateCopy(bytes.data(), bytes.size(), block));
    return block;
}

void Store(QKGfxCacheRef cache, const std::string &key, uint32_t value) {
    QKGfxCacheStore(cache, Key(key), uint32_t(key.size()), &value, 4);
}

// The value stored under the key, or -1.
int64_t Fetch(QKGfxCacheRef cache, const std::string &key) {
    const void *found = QKGfxCacheFetch(cache, key.data(), uint32_t(key.size()));
    if (found == nullptr)
        return -1;
    uint32_t value;
    memcpy(&value, found, 4);
    return value;
}

TEST(GfxCache, CreateComparesTheTableSizeWithTheBudget) {
    struct Case {
        uint32_t slots, entries, budget;
        bool made;
    } cases[] = {
        {65535, 32767, 1000000, false},      // the table alone needs 1,048,584 bytes
        {65535, 32767, 0xFFFF00, true},
        {65535, 32767, 1048584, false},      // equal to the budget is not below it
        {65535, 32767, 1048585, true},
        {0x10000000, 1, 0xFFFFFFFF, false},  // 16 × slots + 24 wraps in 32 bits to 24
        {0xFFFFFFFF, 1, 0xFFFFFFFF, false},
    };
    for (const Case &c : cases) {
        QKGfxCacheRef cache = nullptr;
        EXPECT_EQ(QKGfxCacheCreate(c.slots, c.entries, c.budget, cache), c.made) << c.slots << " " << c.budget;
        if (c.made) {
            EXPECT_EQ(cache->bytes_used, 16u * c.slots + 24);
            EXPECT_EQ(cache->entry_count, 0u);
        }
        QKGfxCacheDestroy(cache);
    }
}

// Bytes used is always the table plus the lengths of the keys held, and the entry count
// the number of slots holding one.
::testing::AssertionResult Consistent(QKGfxCacheRef cache) {
    uint64_t bytes = QKGfxCacheTableSize(cache->slot_count);
    uint32_t entries = 0;
    for (uint32_t i = 0; i < cache->slot_count; i++)
        if (cache->slots[i].key != nullptr) {
            bytes += cache->slots[i].key_length;
            entries++;
        }
    if (bytes != cache->bytes_used || entries != cache->entry_count)
        return ::testing::AssertionFailure() << "bytes " << cache->bytes_used << " counted " << bytes << ", entries "
                                             << cache->entry_count << " counted " << entries;
    return ::testing::AssertionSuccess();
}

TEST(GfxCache, HashIsFnv1a) {
    EXPECT_EQ(QKGfxCacheHash("", 0), 0x811C9DC5u);
    EXPECT_EQ(QKGfxCacheHash("a", 1), 0xE40C292Cu);
    EXPECT_EQ(QKGfxCacheHash("foobar", 6), 0xBF9CF968u);
}

TEST(GfxCache, StoreFetchReplaceRemove) {
    QKGfxCacheRef cache = nullptr;
    ASSERT_TRUE(QKGfxCacheCreate(16, 100, 10000, cache));
    Store(cache, "alpha", 1);
    Store(cache, "beta", 2);
    Store(cache, "alphabet", 3); // shares a prefix: lengths and bytes both compared
    EXPECT_EQ(Fetch(cache, "alpha"), 1);
    EXPECT_EQ(Fetch(cache, "beta"), 2);
    EXPECT_EQ(Fetch(cache, "alphabet"), 3);
    EXPECT_EQ(Fetch(cache, "alph"), -1);
    EXPECT_EQ(Fetch(cache, "gamma"), -1);
    EXPECT_EQ(cache->entry_count, 3u);

    // A key already present: its value replaced, one entry, the new block freed (the
    // sanitizer sees a leak otherwise).
    Store(cache, "beta", 20);
    EXPECT_EQ(Fetch(cache, "beta"), 20);
    EXPECT_EQ(cache->entry_count, 3u);
    EXPECT_EQ(cache->bytes_used, 16u * 16 + 24 + 5 + 4 + 8);
    EXPECT_TRUE(Consistent(cache));

    // Fewer than four value bytes: the rest of the word is 0.
    uint8_t one = 0x7F;
    QKGfxCacheStore(cache, Key("short"), 5, &one, 1);
    EXPECT_EQ(Fetch(cache, "short"), 0x7F);

    for (uint32_t i = 0; i < cache->slot_count; i++)
        if (cache->slots[i].key != nullptr && cache->slots[i].key_length == 4)
            QKGfxCacheRemove(cache, i);
    EXPECT_EQ(Fetch(cache, "beta"), -1);
    EXPECT_EQ(cache->entry_count, 3u);
    QKGfxCacheRemove(cache, 16); // out of range
    EXPECT_TRUE(Consistent(cache));

    QKGfxCacheFlush(cache);
    EXPECT_EQ(cache->entry_count, 0u);
    EXPECT_EQ(cache->bytes_used, 16u * 16 + 24);
    EXPECT_EQ(Fetch(cache, "alpha"), -1);
    Store(cache, "alpha", 5); // usable after a flush
    EXPECT_EQ(Fetch(cache, "alpha"), 5);
    QKGfxCacheDestroy(cache);
}

// Keys whose probes collide still find their own slots, and a table with every slot taken
// gives the home slot's entry up to a new key, or replaces an equal key wherever it is.
// A slot found for a key answers for that key only, and only while it holds it.
TEST(GfxCache, FindAndFetchAtASlot) {
    QKGfxCacheRef cache = nullptr;
    ASSERT_TRUE(QKGfxCacheCreate(8, 100, 10000, cache));
    for (uint32_t i = 0; i < 6; i++)
        Store(cache, "key" + std::to_string(i), 10 + i);
    uint32_t slot = 0, other = 0;
    ASSERT_TRUE(QKGfxCacheFind(cache, "key3", 4, slot));
    ASSERT_TRUE(QKGfxCacheFind(cache, "key4", 4, other));
    EXPECT_NE(slot, other);
    EXPECT_FALSE(QKGfxCacheFind(cache, "key9", 4, other));
    EXPECT_FALSE(QKGfxCacheFind(nullptr, "key3", 4, other));
    struct Case {
        uint32_t slot;
        const char *key;
        int64_t value; // -1: none
    } cases[] = {
        {slot, "key3", 13}, {slot, "key4", -1}, {slot, "key", -1}, {slot, "key33", -1},
        {8, "key3", -1},    {0xFFFFFFFF, "key3", -1},
    };
    for (const Case &c : cases) {
        const void *found = QKGfxCacheFetchAt(cache, c.slot, c.key, uint32_t(strlen(c.key)));
        uint32_t value = 0;
        if (found != nullptr)
            memcpy(&value, found, 4);
        EXPECT_EQ(found == nullptr ? -1 : int64_t(value), c.value) << c.slot << " " << c.key;
        if (found != nullptr) {
            EXPECT_EQ(Fetch(cache, c.key), c.value) << c.key; // what the hashed look-up gives
        }
    }
    // Emptied, or holding another key after a removal moved one back into it.
    QKGfxCacheRemove(cache, slot);
    EXPECT_EQ(QKGfxCacheFetchAt(cache, slot, "key3", 4), nullptr);
    if (cache->slots[slot].key != nullptr) {
        std::string moved(static_cast<const char *>(cache->slots[slot].key), cache->slots[slot].key_length);
        EXPECT_NE(QKGfxCacheFetchAt(cache, slot, moved.data(), uint32_t(moved.size())), nullptr);
    }
    QKGfxCacheFlush(cache);
    EXPECT_EQ(QKGfxCacheFetchAt(cache, other, "key4", 4), nullptr);
    EXPECT_EQ(QKGfxCacheFetchAt(nullptr, 0, "key4", 4), nullptr);
    QKGfxCacheDestroy(cache);
}

// A key given in two pieces is the whole key: every split of keys of 1 to 40 bytes, and a
// key differing in any one byte or in length is not found.
TEST(GfxCache, FetchAtPiecesIsTheWholeKeyAtEverySplit) {
    QKGfxCacheRef cache = nullptr;
    ASSERT_TRUE(QKGfxCacheCreate(101, 100, 100000, cache));
    std::vector<std::string> keys;
    uint32_t state = 7;
    for (uint32_t length = 1; length <= 40; length++) {
        std::string key(length, '\0');
        for (char &c : key) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 16);
        }
        key[0] = char(length); // distinct keys
        keys.push_back(key);
        Store(cache, key, 1000 + length);
    }
    for (const std::string &key : keys) {
        uint32_t slot = 0, n = uint32_t(key.size());
        ASSERT_TRUE(QKGfxCacheFind(cache, key.data(), n, slot));
        const void *whole = QKGfxCacheFetchAt(cache, slot, key.data(), n);
        ASSERT_NE(whole, nullptr);
        for (uint32_t head = 0; head <= n; head++) {
            EXPECT_EQ(QKGfxCacheFetchAtPieces(cache, slot, key.data(), head, key.data() + head, n - head), whole)
                << n << " split at " << head;
            for (uint32_t i = 0; i < n; i++) {
                std::string other = key;
                other[i] = char(other[i] ^ 0x40);
                EXPECT_EQ(QKGfxCacheFetchAtPieces(cache, slot, other.data(), head, other.data() + head, n - head),
                          nullptr)
                    << n << " split at " << head << ", byte " << i << " changed";
            }
        }
        std::string longer = key + "x";
        EXPECT_EQ(QKGfxCacheFetchAtPieces(cache, slot, longer.data(), n, longer.data() + n, 1), nullptr);
        EXPECT_EQ(QKGfxCacheFetchAtPieces(cache, slot, key.data(), n - 1, key.data(), 0), nullptr);
        EXPECT_EQ(QKGfxCacheFetchAtPieces(cache, 101, key.data(), n, key.data(), 0), nullptr);
        EXPECT_EQ(QKGfxCacheFetchAtPieces(nullptr, slot, key.data(), n, key.data(), 0), nullptr);
    }
    QKGfxCacheDestroy(cache);
}

TEST(GfxCache, FullTableOverwritesTheHomeSlot) {
    QKGfxCacheRef cache = nullptr;
    ASSERT_TRUE(QKGfxCacheCreate(3, 100, 10000, cache));
    Store(cache, "one", 1);
    Store(cache, "two", 2);
    Store(cache, "three", 3);
    EXPECT_EQ(cache->entry_count, 3u);
    EXPECT_EQ(Fetch(cache, "one"), 1);
    EXPECT_EQ(Fetch(cache, "two"), 2);
    EXPECT_EQ(Fetch(cache, "three"), 3);
    Store(cache, "two", 22);
    EXPECT_EQ(Fetch(cache, "two"), 22);
    EXPECT_EQ(cache->entry_count, 3u);

    std::string four = "four";
    uint32_t home = QKGfxCacheHash(four.data(), 4) % 3;
    Store(cache, four, 4);
    EXPECT_EQ(Fetch(cache, four), 4);
    EXPECT_EQ(cache->entry_count, 3u);
    EXPECT_EQ(cache->slots[home].key_length, 4u);
    EXPECT_TRUE(Consistent(cache));
    QKGfxCacheDestroy(cache);
}

TEST(GfxCache, EvictionKeepsWithinTheBudgetAndTheEntryLimit) {
    struct Case {
        uint32_t slots, entries, key_bytes;
    } cases[] = {
        {64, 1000, 100}, // bounded by bytes: about ten keys of ten bytes
        {64, 8, 100000}, // bounded by entries
        {8, 8, 100000},  // every slot taken at the limit
    };
    for (const Case &c : cases) {
        QKGfxCacheRef cache = nullptr;
        uint32_t budget = uint32_t(QKGfxCacheTableSize(c.slots)) + c.key_bytes;
        ASSERT_TRUE(QKGfxCacheCreate(c.slots, c.entries, budget, cache));
        for (uint32_t i = 0; i < 300; i++) {
            char key[11];
            snprintf(key, sizeof key, "key%07u", i);
            Store(cache, key, i);
            ASSERT_EQ(Fetch(cache, key), int64_t(i)) << i; // the newest is always there
            ASSERT_LE(cache->entry_count, c.entries);
            // Eviction runs before storing, so at most the newest key lies over the budget.
            ASSERT_LT(cache->bytes_used, budget + 10);
            ASSERT_TRUE(Consistent(cache));
        }
        // Whatever survived still answers its own value.
        uint32_t found = 0;
        for (uint32_t i = 0; i < 300; i++) {
            char key[11];
            snprintf(key, sizeof key, "key%07u", i);
            int64_t value = Fetch(cache, key);
            if (value >= 0) {
                EXPECT_EQ(value, int64_t(i));
                found++;
            }
        }
        EXPECT_EQ(found, cache->entry_count);
        QKGfxCacheDestroy(cache);
    }
}

// The slot an eviction starts from is drawn from the whole table, also where the C run
// time's generator stops at 32767: in a table of 65535 slots mostly full, about half the
// evicted entries lie in its upper half.
TEST(GfxCache, EvictionReachesTheWholeTable) {
    QKGfxCacheRef cache = nullptr;
    ASSERT_TRUE(QKGfxCacheCreate(65535, 60000, 0xFFFF00, cache));
    for (uint32_t i = 0; i < 60000; i++) {
        char key[9];
        snprintf(key, sizeof key, "%08u", i);
        Store(cache, key, i);
    }
    ASSERT_EQ(cache->entry_count, 60000u);
    // Where each entry sits before the evictions.
    std::vector<uint32_t> position(60000);
    for (uint32_t i = 0; i < 65535; i++)
        if (cache->slots[i].key != nullptr)
            position[cache->slots[i].value] = i;
    for (uint32_t i = 0; i < 200; i++) {
        char key[9];
        snprintf(key, sizeof key, "n%07u", i);
        Store(cache, key, i);
    }
    uint32_t lower = 0, upper = 0;
    for (uint32_t i = 0; i < 60000; i++) {
        char key[9];
        snprintf(key, sizeof key, "%08u", i);
        if (Fetch(cache, key) < 0)
            (position[i] < 32768 ? lower : upper)++;
    }
    // Now and then an eviction takes one of the new keys instead.
    EXPECT_LE(lower + upper, 200u);
    EXPECT_GE(lower + upper, 190u);
    EXPECT_GT(upper, 50u) << lower << " " << upper;
    EXPECT_GT(lower, 50u) << lower << " " << upper;
    QKGfxCacheDestroy(cache);
}

} // namespace
