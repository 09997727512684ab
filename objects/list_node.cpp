// List nodes (see list_node.h).
#include "objects/list_node.h"

QKListNode::~QKListNode() {
    destruct();
}

void QKListNode::listHook(void *) {}

// Ring R = this .. this->prev; node h: h.prev.next := R's first, R's last.next := h, then
// the two prev links are exchanged.
void QKListNode::spliceBefore(QKListNode *node) {
    // Read first, since m_prev is overwritten below.
    QKListNode *last = m_prev;
    node->m_prev->m_next = this;
    last->m_next = node;
    m_prev = node->m_prev;
    node->m_prev = last;
}

void QKListNode::appendTo(QKListNode *&x_head) {
    if (x_head == nullptr)
        x_head = this;
    else
        spliceBefore(x_head);
}

void QKListNode::insertTo(QKListNode *&x_head) {
    if (x_head != nullptr)
        spliceBefore(x_head);
    x_head = this;
}

QKListNode *QKListNode::append(QKListNode *node) {
    node->spliceBefore(m_next);
    return node;
}

QKListNode *QKListNode::splitAt(QKListNode *node) {
    // In the ring A B C D, A.splitAt(C) gives A the prev B and C the prev D, leaving the rings A B
    // and C D.
    QKListNode *mine = m_prev;
    QKListNode *theirs = node->m_prev;
    m_prev = theirs;
    node->m_prev = mine;
    theirs->m_next = this;
    mine->m_next = node;
    return node;
}

QKListNode *QKListNode::remove(QKListNode *&x_head) {
    // The head moves on before the links are reset; a lone head leaves null.
    if (x_head == this)
        x_head = m_next != this ? m_next : nullptr;
    m_prev->m_next = m_next;
    m_next->m_prev = m_prev;
    m_next = m_prev = this;
    return this;
}

void QKListNode::toTop(QKListNode *&x_head) {
    if (x_head == this)
        return;
    // Needed first: insertTo splices the node's whole ring, so the node must be alone.
    remove(x_head);
    insertTo(x_head);
}

void QKListNode::destruct() {
    m_prev->m_next = m_next;
    m_next->m_prev = m_prev;
}
