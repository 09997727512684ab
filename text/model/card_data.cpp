// Per-card data records.
#include "text/model/card_data.h"

#include "foundation/foundation.h"
#include "util/cstring.h"

#include <new>

QKCardData::QKCardData(uint32_t card_id) : m_id(card_id & ~kQKCardDataPlainText), m_paragraphs(nullptr) {}

QKCardData::QKCardData(const QKCardData &source)
    : QKListNode(source), m_id(source.m_id), m_kind(source.m_kind), m_paragraphs(nullptr) {
    switch (source.m_kind) {
    case kPlainText: m_text = QKCStringClone(source.m_text); break;
    case kHilite:
    case kValue: m_value = source.m_value; break;
    case kParagraphs: break;
    }
}

QKCardData::~QKCardData() { clearContent(); }

void QKCardData::clearContent() {
    if (m_kind == kPlainText)
        delete[] m_text;
    m_kind = kParagraphs;
    m_paragraphs = nullptr;
}

void QKCardData::setHilite(bool on) {
    clearContent();
    m_kind = kHilite;
    m_value = on ? 1 : 0;
}

void QKCardData::setValue(int32_t value) {
    clearContent();
    m_kind = kValue;
    m_value = value;
}

void QKCardDataFreeAll(QKCardData *&x_head) {
    while (x_head != nullptr) {
        QKCardData *record = x_head;
        record->remove(x_head);
        delete record;
    }
}

bool QKIntPairArrayAppend(QKIntPairArray &x_array, int32_t first, int32_t second) {
    QKIntPair *pairs = x_array.pairs;
    uint32_t count = x_array.count;
    if (!QKMemoryResizeArray(size_t(count) + 1, sizeof(QKIntPair), pairs, count))
        return false;
    x_array.pairs = pairs;
    x_array.count = count;
    x_array.pairs[count - 1] = QKIntPair{first, second};
    return true;
}

void QKIntPairArrayFree(QKIntPairArray &x_array) {
    QKMemoryDeleteArray(x_array.pairs);
    x_array.pairs = nullptr;
    x_array.count = 0;
}
