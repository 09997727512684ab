// List nodes: the circular doubly linked ring that every object and many engine records
// derive from (the cards of a stack, the controls of a card, the open stacks, the front and
// back scripts, the deletion pools' queues, ...).
//
// There is no sentinel. A list is named by its head, a pointer to the node that counts as
// first, or null when the list is empty; the nodes of a list form one ring and the last node
// is head->prev(). A node that is in no list is a ring of itself (next = prev = the node).
// Operations that name a list take the address of its head.
#pragma once

class QKListNode {
public:
    QKListNode() : m_next(this), m_prev(this) {}
    // A copy is in no list: a ring of itself.
    QKListNode(const QKListNode &) : m_next(this), m_prev(this) {}
    QKListNode &operator=(const QKListNode &) = delete;
    // Unlinks the node as destruct does.
    virtual ~QKListNode();
    // A hook that lists call with one pointer; the base does nothing (buttons forget a
    // reference they hold).
    virtual void listHook(void *argument);

    QKListNode *next() const { return m_next; }
    QKListNode *prev() const { return m_prev; }
    // True while the node is in no list.
    bool isAlone() const { return m_next == this; }

    // Adds this node's whole ring at the end of the list (an empty list gets it as head);
    // the head does not change otherwise.
    void appendTo(QKListNode *&x_head);
    // Adds this node's whole ring at the front: this node becomes the head.
    void insertTo(QKListNode *&x_head);
    // Links the other node's ring directly after this node; answers the other node.
    QKListNode *append(QKListNode *node);
    // Exchanges the prev links of the two nodes and repairs their predecessors: one ring
    // splits in two, two rings join. Answers the other node.
    QKListNode *splitAt(QKListNode *node);
    // Unlinks this node (moving the head on, or emptying the list, when it is the head);
    // the node becomes a ring of itself. Answers this node.
    QKListNode *remove(QKListNode *&x_head);
    // Makes this node the head, moving it to the front when it is not.
    void toTop(QKListNode *&x_head);
    // Links prev and next to each other; the node keeps its own links and must not be used
    // in a list afterwards.
    void destruct();

    // The same for heads typed as a derived class.
    template <typename T> void appendTo(T *&x_head) { Typed(x_head, &QKListNode::appendTo); }
    template <typename T> void insertTo(T *&x_head) { Typed(x_head, &QKListNode::insertTo); }
    template <typename T> void toTop(T *&x_head) { Typed(x_head, &QKListNode::toTop); }
    template <typename T> QKListNode *remove(T *&x_head) {
        QKListNode *head = x_head;
        remove(head);
        x_head = static_cast<T *>(head);
        return this;
    }

private:
    template <typename T> void Typed(T *&x_head, void (QKListNode::*operation)(QKListNode *&)) {
        QKListNode *head = x_head;
        (this->*operation)(head);
        x_head = static_cast<T *>(head);
    }
    // Splices this node's ring in before the node.
    void spliceBefore(QKListNode *node);

    QKListNode *m_next;
    QKListNode *m_prev;
};
