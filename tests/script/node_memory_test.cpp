// Node storage: the nodes of a compile share chunks that live as long as their last node,
// every node counts one step of the allocation-failure countdown, and a freed node stays
// unreadable under the sanitizers. (A chunk freed too early is a use after free, one never
// freed a leak: the sanitizers of the host build report both.)

#include "script/node_memory.h"
#include "script/syntax_node.h"

#include "script_test_support.h"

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

#if defined(__SANITIZE_ADDRESS__)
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
