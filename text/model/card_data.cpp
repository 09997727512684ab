// Per-card data records.
#include "text/model/card_data.h"

#include "formats/stream_primitives.h"
#include "foundation/foundation.h"
#include "objects/object.h"
#include "text/field/field.h"
#include "text/model/paragraph.h"
#include "util/cstring.h"

#include <cstring>
#include <new>

// Deletes every paragraph of a ring.
static void DeleteParagraphs(QKParagraph *&x_head) {
    while (x_head != nullptr) {
        QKParagraph *paragraph = x_head;
        // Unlinking must come before the delete: it also moves x_head on, and the loop ends only
        // when x_head becomes null.
        paragraph->remove(x_head);
        delete paragraph;
    }
}

// The mark is stripped because a new record starts with the paragraph kind, and only plain text
// carries it.
QKCardData::QKCardData(uint32_t card_id) : m_id(card_id & ~kQKCardDataPlainText), m_paragraphs(nullptr) {}

QKCardData::QKCardData(const QKCardData &source)
    : QKListNode(source), m_id(source.m_id), m_kind(source.m_kind), m_paragraphs(nullptr) {
    switch (source.m_kind) {
    case kPlainText:
        m_text = QKCStringClone(source.m_text);
        // Without its text the copy turns into an empty paragraph record, so that no plain-text
        // record is left with a null m_text.
        if (m_text == nullptr) {
            m_kind = kParagraphs;
            m_id &= ~kQKCardDataPlainText;
        }
        break;
    case kHilite:
    case kValue: m_value = source.m_value; break;
    case kParagraphs:
        if (QKParagraph *first = source.m_paragraphs) {
            const QKParagraph *p = first;
            do {
                QKParagraph *copy = new (std::nothrow) QKParagraph(*p);
                // The break leaves the do loop, not just the switch case, and the copies appended
                // so far stay in the ring.
                if (copy == nullptr)
                    break;
                copy->appendTo(m_paragraphs);
                p = p->nextParagraph();
            } while (p != first);
        }
        break;
    }
}

QKCardData::~QKCardData() { clearContent(); }

void QKCardData::clearContent() {
    // The members of the union share storage, so m_kind alone tells which pointer to free; a
    // hilite or a number owns nothing.
    if (m_kind == kPlainText)
        delete[] m_text;
    else if (m_kind == kParagraphs)
        DeleteParagraphs(m_paragraphs);
    m_kind = kParagraphs;
    m_paragraphs = nullptr;
    m_id &= ~kQKCardDataPlainText;
}

// A new paragraph over native text; null when memory runs out.
static QKParagraph *ParagraphOfNative(const char *chars, uint32_t count) {
    QKStringRef text = nullptr;
    if (!QKStringCreateWithNativeChars(chars, count, text))
        return nullptr;
    QKParagraph *paragraph = new (std::nothrow) QKParagraph(nullptr);
    if (paragraph != nullptr)
        paragraph->setText(text);
    // Drops the reference made here, whether or not a paragraph was created.
    QKValueRelease(text);
    return paragraph;
}

QKParagraph *QKCardData::getParagraphs() {
    if (m_kind == kHilite || m_kind == kValue)
        return nullptr;
    // The new ring is built in a local head while m_text stays valid. For example, "a\n\nb\n"
    // gives two paragraphs, "a" and "b"; the empty line and the trailing feed give none.
    if (m_kind == kPlainText) {
        // Line feeds separate the paragraphs; runs of them count as one.
        QKParagraph *head = nullptr;
        const char *text = m_text;
        size_t length = std::strlen(text);
        size_t start = 0;
        bool failed = false;
        while (start < length && !failed) {
            while (start < length && text[start] == '\n')
                start++;
            size_t end = start;
            while (end < length && text[end] != '\n')
                end++;
            if (end > start) {
                QKParagraph *paragraph = ParagraphOfNative(text + start, uint32_t(end - start));
                if (paragraph == nullptr)
                    failed = true;
                else
                    paragraph->appendTo(head);
            }
            start = end;
        }
        // The record still has its text and kind here, so a later call can try the conversion
        // again.
        if (failed) {
            DeleteParagraphs(head);
            return nullptr;
        }
        // The text must be freed before m_paragraphs is assigned, which overwrites the same
        // storage.
        delete[] m_text;
        m_kind = kParagraphs;
        m_paragraphs = head;
        m_id &= ~kQKCardDataPlainText;
    }
    // Reached with no paragraphs after takeParagraphs(), for a new record, or when the text was
    // empty or held only line feeds.
    if (m_paragraphs == nullptr)
        m_paragraphs = ParagraphOfNative("", 0);
    return m_paragraphs;
}

// Unlike clearContent(), this overwrites an existing paragraph ring without deleting it, so the
// same ring can be put back under a changed head.
void QKCardData::setParagraphs(QKParagraph *head) {
    if (m_kind == kPlainText)
        delete[] m_text;
    m_kind = kParagraphs;
    m_paragraphs = head;
    m_id &= ~kQKCardDataPlainText;
}

QKParagraph *QKCardData::takeParagraphs() {
    // Plain text is not converted here; a caller that wants it as paragraphs calls getParagraphs()
    // first.
    if (m_kind != kParagraphs)
        return nullptr;
    QKParagraph *head = m_paragraphs;
    m_paragraphs = nullptr;
    return head;
}

bool QKCardData::setPlainText(const char *text) {
    // Cloning before clearing keeps the old content when memory runs out, and lets text point into
    // this record's own plain text. Null counts as the empty string.
    char *copy = QKCStringClone(text != nullptr ? text : "");
    if (copy == nullptr)
        return false;
    clearContent();
    m_kind = kPlainText;
    m_text = copy;
    m_id |= kQKCardDataPlainText;
    return true;
}

void QKCardData::setHilite(bool on) {
    // Must precede the write to m_value, which would overwrite a pointer still to be freed.
    clearContent();
    m_kind = kHilite;
    m_value = on ? 1 : 0;
}

void QKCardData::setValue(int32_t value) {
    clearContent();
    m_kind = kValue;
    m_value = value;
}

uint32_t QKCardData::load(QKFileHandle *stream, QKObject *owner, uint32_t version) {
    // Clearing first means that a read that fails later leaves an empty paragraph record.
    clearContent();
    uint32_t id = 0;
    uint32_t status = QKStreamReadUInt32(id, stream);
    if (status != kQKStreamOk)
        return status;
    m_id = id;
    // The owner's type is tested before the id's mark, so a button's record is read as a hilite
    // whatever the mark says.
    if (owner != nullptr && owner->getType() == kQKObjectTypeButton) {
        uint8_t hilite = 0;
        status = QKStreamReadUInt8(hilite, stream);
        if (status != kQKStreamOk)
            return status;
        m_kind = kHilite;
        m_value = hilite != 0 ? 1 : 0;
        return kQKStreamOk;
    }
    if ((id & kQKCardDataPlainText) != 0) {
        char *bytes = nullptr;
        uint32_t length = 0;
        status = QKStreamReadCStringOfWidth(bytes, length, stream, 1, true, true);
        if (status != kQKStreamOk)
            return status;
        // The text is cloned again because the record frees m_text with delete[], while the
        // stream's buffer goes back through QKMemoryDeallocate.
        char *text = QKCStringCloneWithLength(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
        QKMemoryDeallocate(bytes);
        if (text == nullptr)
            return kQKStreamError;
        m_kind = kPlainText;
        m_text = text;
        return kQKStreamOk;
    }
    QKField *field = owner != nullptr && owner->getType() == kQKObjectTypeField ? static_cast<QKField *>(owner)
                                                                                 : nullptr;
    // The paragraphs run until a byte that opens none; it is the owner's next tag.
    QKParagraph *head = nullptr;
    status = QKParagraph::loadRing(stream, version, field, head);
    // The ring is stored even when the status is an error, so that the record owns whatever was
    // loaded and frees it.
    m_kind = kParagraphs;
    m_paragraphs = head;
    return status;
}

uint32_t QKCardData::save(QKFileHandle *stream, uint8_t tag, uint32_t card_filter) {
    // The comparison includes the mark: plain text for card 5 matches the filter 0x80000005, not
    // 5.
    if (card_filter != 0 && card_filter != m_id)
        return kQKStreamOk;
    uint32_t status = QKStreamWriteUInt8(tag, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(m_id, stream);
    if (status != kQKStreamOk)
        return status;
    // The tag, not the kind, selects this form; a record of another kind writes 0.
    if (tag == kQKCardDataTagButton)
        return QKStreamWriteUInt8(getHilite() ? 1 : 0, stream);
    if (m_kind == kPlainText) {
        QKCharSpan span;
        span.assignCString(m_text);
        return QKStreamWriteCStringOfWidth(span, stream, 1, true);
    }
    // Peeking keeps saving from creating an empty paragraph: a record without paragraphs writes
    // just its tag and id.
    if (QKParagraph *first = peekParagraphs()) {
        QKParagraph *p = first;
        do {
            status = p->save(stream, getId());
            if (status != kQKStreamOk)
                return status;
            p = p->nextParagraph();
        } while (p != first);
    }
    return kQKStreamOk;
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
    // The resize works on local copies, so a failure leaves x_array as it was. On success count is
    // the new count: with 3 pairs it becomes 4 and the new pair goes to index 3.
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
