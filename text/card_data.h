// Per-card data: the content a control keeps for one card (a field's text, a button's
// hilite), carried in a ring by a card that is not in a stack.
//
// Minimal form (textmodel): fields and buttons (issues 'Fields ...' and 'Controls ...')
// bring the content; until then a record is its card id and a word of content, copied as a
// whole.
#pragma once

#include "objects/list_node.h"

#include <cstdint>

class QKCardData : public QKListNode {
public:
    explicit QKCardData(uint32_t card_id = 0) : m_id(card_id) {}
    QKCardData(const QKCardData &source) : QKListNode(source), m_id(source.m_id), content(source.content) {}
    uint32_t getId() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }

private:
    uint32_t m_id;

public:
    uint32_t content = 0;
};

// Frees every record of a ring; the head becomes null.
inline void QKCardDataFreeAll(QKCardData *&x_head) {
    while (x_head != nullptr) {
        QKCardData *record = x_head;
        record->remove(x_head);
        delete record;
    }
}
