// Node storage: the nodes of a compile share chunks that live as long as their last node,
// every node counts one step of the allocation-failure countdown, and a freed node stays
// unreadable under the sanitizers. (A chunk freed too early is a use after free, one never
// freed a leak: the sanitizers of the host build report both.) Outside a compile, freed
// small nodes are kept on bounded free lists that any thread takes from.

#include "script/node_memory.h"
#include "script/syntax_node.h"

#include "script_test_support.h"

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(NodeMemory, NodesOutliveTheirScopeAndTheNestedOnes) {
    std::vector<QKStatement *> nodes;
    QKStatement *inner_node = nullptr;
    {
        QKNodeArenaScope scope;
        for (uint16_t i = 0; i < 300; i++) {
            nodes.push_back(new QKStatement);
            ASSERT_NE(nodes.back(), nullptr);
            nodes.back()->line = i;
            if (i == 150) {
                QKNodeArenaScope inner;
                inner_node = new QKStatement;
                ASSERT_NE(inner_node, nullptr);
                inner_node->line = 1000;
            }
        }
        // Nodes 8-aligned, one after the other within a chunk.
        for (QKStatement *node : nodes)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 8, 0u);
        EXPECT_LT(reinterpret_cast<char *>(nodes[1]) - reinterpret_cast<char *>(nodes[0]), 64);
        // Freed while the scope lives, but for three in different chunks.
        for (uint16_t i = 0; i < 300; i++)
            if (i != 0 && i != 151 && i != 299) {
                delete nodes[i];
                nodes[i] = nullptr;
            }
    }
    EXPECT_EQ(inner_node->line, 1000);
    delete inner_node;
    for (uint16_t i : {0, 151, 299}) {
        EXPECT_EQ(nodes[i]->line, i);
        nodes[i]->line = 7;
        delete nodes[i];
    }
    // Outside a scope a node is a block of its own.
    auto *alone = new QKStatement;
    ASSERT_NE(alone, nullptr);
    alone->line = 3;
    delete alone;
}

TEST(NodeMemory, EveryNodeIsOneStepOfTheFailureCountdown) {
    QKNodeArenaScope scope;
    // Past the first chunk, so that a step that makes a chunk is counted too.
    for (uint32_t n = 1; n <= 70; n += 23) {
        SCOPED_TRACE(n);
        std::vector<QKStatement *> nodes;
        QKMemoryArmFailure(n, false);
        for (int i = 0; i < 70; i++)
            nodes.push_back(new QKStatement);
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        EXPECT_TRUE(fired);
        for (uint32_t i = 0; i < nodes.size(); i++)
            EXPECT_EQ(nodes[i] == nullptr, i + 1 == n) << i;
        for (QKStatement *node : nodes)
            delete node;
        EXPECT_EQ(QKErrorFetch(), kQKErrorOutOfMemory);
    }
}

// Nodes of n bytes made outside a compile, each filled with its index.
std::vector<void *> MakeOwnNodes(size_t count, size_t n) {
    std::vector<void *> nodes;
    for (size_t i = 0; i < count; i++) {
        nodes.push_back(QKNodeAllocate(n, kQKNodeKindOwned));
        EXPECT_NE(nodes.back(), nullptr);
        if (nodes.back() != nullptr)
            std::memset(nodes.back(), int(i & 0xFF), n);
    }
    return nodes;
}

void FreeNodes(const std::vector<void *> &nodes) {
    for (void *node : nodes)
        QKNodeFree(node);
}

TEST(NodeMemory, AFreedNodeOutsideACompileIsTakenByTheNextOfItsSize) {
    // Sizes that round to the same class share blocks; another class does not take them.
    struct Case {
        size_t freed, next;
        bool shared;
    };
    const Case cases[] = {{40, 40, true}, {33, 48, true}, {48, 33, true}, {1, 16, true},
                          {256, 250, true}, {40, 64, false}, {64, 40, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.freed << " then " << c.next);
        void *freed = QKNodeAllocate(c.freed, kQKNodeKindOwned);
        ASSERT_NE(freed, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(freed) % 8, 0u);
        QKNodeFree(freed);
        void *next = QKNodeAllocate(c.next, kQKNodeKindOwned);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next == freed, c.shared);
        // The whole size is usable (the sanitizers check the bytes past it).
        std::memset(next, 0x5A, c.next);
        QKNodeFree(next);
    }
    // A large node goes back to the heap.
    void *large = QKNodeAllocate(4000, kQKNodeKindOwned);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 4000);
    QKNodeFree(large);
}

TEST(NodeMemory, TheFreeListOfAClassIsBounded) {
    // Empties the list that earlier tests may have filled, then refills it past its bound.
    FreeNodes(MakeOwnNodes(200, 72));
    std::vector<void *> freed = MakeOwnNodes(200, 72);
    std::set<void *> freed_set(freed.begin(), freed.end());
    FreeNodes(freed);
    std::vector<void *> again = MakeOwnNodes(200, 72);
    size_t reused = 0;
    for (void *node : again)
        reused += freed_set.count(node);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' heap holds freed blocks back, so only the list hands them out again.
    EXPECT_EQ(reused, 64u);
#else
    EXPECT_GE(reused, 64u);
#endif
    FreeNodes(again);
}

TEST(NodeMemory, ANodeFromTheFreeListIsOneStepOfTheFailureCountdown) {
    void *first = QKNodeAllocate(40, kQKNodeKindOwned);
    ASSERT_NE(first, nullptr);
    QKNodeFree(first);
    QKMemoryArmFailure(1, false);
    void *failed = QKNodeAllocate(40, kQKNodeKindOwned);
    bool fired = QKMemoryFailureFired();
    QKMemoryArmFailure(0, false);
    EXPECT_TRUE(fired);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(QKErrorFetch(), kQKErrorOutOfMemory);
    // The block stayed on its list.
    void *next = QKNodeAllocate(40, kQKNodeKindOwned);
    EXPECT_EQ(next, first);
    QKNodeFree(next);
}

TEST(NodeMemory, ThreadsShareTheFreeListsWithoutSharingANode) {
    // Each thread fills its nodes with its own byte and checks them before freeing: a block
    // handed to two threads at once shows the other's byte.
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t, &clashes] {
            void *held[8];
            for (int round = 0; round < 5000; round++) {
                for (void *&node : held) {
                    node = QKNodeAllocate(48, kQKNodeKindOwned);
                    if (node != nullptr)
                        std::memset(node, 0x10 + t, 48);
                }
                for (void *node : held) {
                    if (node == nullptr) {
                        clashes++;
                        continue;
                    }
                    auto *bytes = static_cast<unsigned char *>(node);
                    for (int i = 0; i < 48; i++)
                        if (bytes[i] != 0x10 + t) {
                            clashes++;
                            break;
                        }
                    QKNodeFree(node);
                }
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(NodeMemoryDeathTest, AFreedNodeOnAFreeListIsUnreadableAndCannotBeFreedAgain) {
    void *freed = QKNodeAllocate(40, kQKNodeKindOwned);
    ASSERT_NE(freed, nullptr);
    QKNodeFree(freed);
    EXPECT_DEATH(
        {
            volatile char byte = *static_cast<char *>(freed);
            (void)byte;
        },
        "use-after-poison");
    EXPECT_DEATH(QKNodeFree(freed), "node freed twice");
    // Past a node's own size within its class, as past a heap block's end.
    void *small = QKNodeAllocate(20, kQKNodeKindOwned);
    ASSERT_NE(small, nullptr);
    EXPECT_DEATH(
        {
            volatile char byte = static_cast<char *>(small)[24];
            (void)byte;
        },
        "use-after-poison");
    QKNodeFree(small);
}

TEST(NodeMemoryDeathTest, AFreedNodeOfALiveChunkIsUnreadable) {
    QKNodeArenaScope scope;
    auto *kept = new QKStatement;
    auto *freed = new QKStatement;
    ASSERT_NE(freed, nullptr);
    delete freed;
    EXPECT_DEATH(
        {
            volatile uint16_t line = freed->line;
            (void)line;
        },
        "use-after-poison");
    delete kept;
}
#endif

} // namespace
