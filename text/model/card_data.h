// Per-card data: the content a control keeps for one card, in a ring the control (or a card
// that is not in a stack) holds. A field's record holds the card's paragraphs, or the plain
// text of a very old file that becomes paragraphs on first use; a button's record holds its
// hilite; a field's scroll memory holds a number. The record knows which of these it holds,
// so a hilite or a number is never taken for a paragraph list, freed or followed.
//
// In a stack file (inside the owner's record):
//   u8 tag (11 field, 9 button), u32 id (top bit: plain text), then
//   tag 9: u8 hilite; plain text: a C string of width 1 with terminator (at most 254
//   characters); otherwise paragraph records (tags 12 and 26) until the first other byte,
//   which is pushed back for the owner's reader.
#pragma once

#include "objects/list_node.h"
#include "platform/services/file_handle.h"

#include <cstdint>

class QKObject;
class QKParagraph;

constexpr uint8_t kQKCardDataTagField = 11;
constexpr uint8_t kQKCardDataTagButton = 9;
// The id's mark of legacy plain-text content.
constexpr uint32_t kQKCardDataPlainText = 0x80000000;

class QKCardData : public QKListNode {
public:
    enum Kind : uint8_t { kParagraphs, kPlainText, kHilite, kValue };

    // An empty paragraph record (a button's owner sets the hilite).
    explicit QKCardData(uint32_t card_id = 0);
    // The id with its mark; plain text cloned; paragraphs copied in order; a hilite or a
    // number as it is. A copy that runs out of memory holds what it could copy.
    QKCardData(const QKCardData &source);
    // Frees the plain text or deletes the paragraphs; then unlinks.
    ~QKCardData() override;

    Kind getKind() const { return m_kind; }
    uint32_t getId() const { return m_id & ~kQKCardDataPlainText; }
    // The raw id with the plain-text mark.
    uint32_t getStoredId() const { return m_id; }
    // Keeps the plain-text mark.
    void setId(uint32_t id) { m_id = (m_id & kQKCardDataPlainText) | (id & ~kQKCardDataPlainText); }

    // The paragraphs: plain text is turned into paragraphs first; a record left without one
    // gets one empty paragraph. Null for a hilite or a number record, or when memory runs out.
    QKParagraph *getParagraphs();
    // The paragraphs as they are (no conversion); null for other kinds.
    QKParagraph *peekParagraphs() const { return m_kind == kParagraphs ? m_paragraphs : nullptr; }
    // Takes the list (the caller dealt with the old content); the plain-text mark cleared.
    void setParagraphs(QKParagraph *head);
    // Hands the list over to the caller; the record keeps none.
    QKParagraph *takeParagraphs();
    // The plain text (borrowed) of a legacy record, else null.
    const char *getPlainText() const { return m_kind == kPlainText ? m_text : nullptr; }
    // Takes a native text as the record's plain text (a clone is kept).
    bool setPlainText(const char *text);

    bool getHilite() const { return m_kind == kHilite && m_value != 0; }
    void setHilite(bool on);
    // A number kept per card (the scroll memory of a field).
    int32_t getValue() const { return m_kind == kValue ? m_value : 0; }
    void setValue(int32_t value);

    // The owner's type decides the form: a button (49) reads a hilite. Paragraphs get the
    // owner (a field) as theirs.
    uint32_t load(QKFileHandle *stream, QKObject *owner, uint32_t version);
    // Nothing (and 0) when the filter is not 0 and differs from the stored id. At the
    // version being written (QKstackfileversion).
    uint32_t save(QKFileHandle *stream, uint8_t tag, uint32_t card_filter);

private:
    // Frees whatever the record holds; an empty paragraph record remains.
    void clearContent();

    uint32_t m_id;
    Kind m_kind = kParagraphs;
    union {
        QKParagraph *m_paragraphs;
        char *m_text;
        int32_t m_value;
    };
};

// Frees every record of a ring; the head becomes null.
void QKCardDataFreeAll(QKCardData *&x_head);

// A growable array of integer pairs.
struct QKIntPair {
    int32_t first, second;
};
struct QKIntPairArray {
    QKIntPair *pairs;
    uint32_t count;
};
// False, the array unchanged, when it cannot grow.
bool QKIntPairArrayAppend(QKIntPairArray &x_array, int32_t first, int32_t second);
void QKIntPairArrayFree(QKIntPairArray &x_array);
