// List nodes: every ring operation, checked against the ring invariant and the expected
// order from the head.
#include "test_support.h"

#include "objects/list_node.h"

#include <string>
#include <vector>

namespace {

struct Node : QKListNode {
    explicit Node(char c) : id(c) {}
    char id;
};

// The ring from the head, one letter a node; "" for an empty list. Fails the test when a
// link is broken.
std::string Ring(QKListNode *head) {
    std::string out;
    if (head == nullptr)
        return out;
    QKListNode *n = head;
    do {
        EXPECT_EQ(n->next()->prev(), n);
        EXPECT_EQ(n->prev()->next(), n);
        out += static_cast<Node *>(n)->id;
        n = n->next();
        if (out.size() > 64)
            return out + "...";
    } while (n != head);
    return out;
}

class ListNodes : public testing::Test {
protected:
    Node a{'a'}, b{'b'}, c{'c'}, d{'d'}, e{'e'};
    QKListNode *head = nullptr;

    void list(std::vector<Node *> nodes) {
        for (Node *n : nodes)
            n->appendTo(head);
    }
    void TearDown() override {
        // Unlink everything before the nodes go, whatever ring they ended in.
        for (Node *n : {&a, &b, &c, &d, &e}) {
            QKListNode *h = n;
            n->remove(h);
        }
    }
};

TEST_F(ListNodes, ANewNodeIsARingOfItself) {
    EXPECT_TRUE(a.isAlone());
    EXPECT_EQ(Ring(&a), "a");
}

TEST_F(ListNodes, AppendToAndInsertTo) {
    a.appendTo(head);
    EXPECT_EQ(head, &a);
    b.appendTo(head);
    c.insertTo(head);
    EXPECT_EQ(head, &c);
    EXPECT_EQ(Ring(head), "cab");
    EXPECT_EQ(head->prev(), &b) << "the last node is head.prev";
}

TEST_F(ListNodes, AppendToOfTheHeadOfATwoNodeRingAddsBothInOrder) {
    list({&a, &b});
    QKListNode *other = nullptr;
    c.appendTo(other);
    d.appendTo(other);
    c.appendTo(head);
    EXPECT_EQ(head, &a);
    EXPECT_EQ(Ring(head), "abcd");
}

TEST_F(ListNodes, RemoveMovesTheHeadOrEmptiesTheList) {
    struct Case {
        std::vector<char> build;
        char removed;
        std::string ring;
    } cases[] = {
        {{'a'}, 'a', ""},        // the only node: the head becomes null
        {{'a', 'b', 'c'}, 'a', "bc"}, // the head: the second node becomes the head
        {{'a', 'b', 'c'}, 'b', "ac"}, // a middle node: the head stays
        {{'a', 'b', 'c'}, 'c', "ab"},
    };
    for (const Case &k : cases) {
        head = nullptr;
        Node *nodes[] = {&a, &b, &c};
        for (char id : k.build)
            nodes[id - 'a']->appendTo(head);
        Node *gone = nodes[k.removed - 'a'];
        EXPECT_EQ(gone->remove(head), gone);
        EXPECT_EQ(Ring(head), k.ring) << "removing " << k.removed;
        EXPECT_TRUE(gone->isAlone());
        TearDown();
    }
}

TEST_F(ListNodes, ToTop) {
    list({&a, &b, &c});
    a.toTop(head);
    EXPECT_EQ(Ring(head), "abc") << "the head already is";
    c.toTop(head);
    EXPECT_EQ(Ring(head), "cab");
    QKListNode *empty = nullptr;
    d.toTop(empty);
    EXPECT_EQ(empty, &d);
    EXPECT_EQ(Ring(empty), "d");
}

TEST_F(ListNodes, AppendLinksTheOtherRingAfterThisNode) {
    list({&a, &b});
    QKListNode *other = nullptr;
    c.appendTo(other);
    d.appendTo(other);
    EXPECT_EQ(a.append(&c), &c);
    EXPECT_EQ(Ring(head), "acdb");
}

TEST_F(ListNodes, SplitAtSplitsOneRingAndJoinsTwo) {
    list({&a, &b, &c, &d});
    EXPECT_EQ(a.splitAt(&c), &c);
    EXPECT_EQ(Ring(&a), "ab");
    EXPECT_EQ(Ring(&c), "cd");
    a.splitAt(&c);
    EXPECT_EQ(Ring(&a), "abcd") << "splitting two rings joins them";
    a.splitAt(&a);
    EXPECT_EQ(Ring(&a), "abcd") << "with itself nothing changes";
}

TEST_F(ListNodes, DestructLinksTheNeighboursAndKeepsItsOwnLinks) {
    // A destructed node must not be used again, not even by its destructor: it lives in
    // storage that is never destroyed.
    alignas(Node) unsigned char storage[sizeof(Node)];
    Node *x = new (storage) Node('x');
    list({&a});
    x->appendTo(head);
    c.appendTo(head);
    x->destruct();
    EXPECT_EQ(Ring(head), "ac");
    EXPECT_EQ(x->next(), &c);
    EXPECT_EQ(x->prev(), &a);
}

TEST_F(ListNodes, DestructorUnlinksFromTheRing) {
    list({&a, &b});
    {
        Node x('x');
        x.appendTo(head);
        EXPECT_EQ(Ring(head), "abx");
    }
    EXPECT_EQ(Ring(head), "ab");
}

TEST_F(ListNodes, TypedHeads) {
    Node *typed = nullptr;
    a.appendTo(typed);
    b.insertTo(typed);
    EXPECT_EQ(typed, &b);
    b.remove(typed);
    EXPECT_EQ(typed, &a);
    a.remove(typed);
    EXPECT_EQ(typed, nullptr);
}

} // namespace
