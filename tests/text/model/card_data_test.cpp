// Card data: legacy plain text turned into paragraphs, the record of each kind, the card
// filter, copies, and the integer-pair array.
#include "block_world.h"

#include "objects/control.h"
#include "text/model/card_data.h"

namespace {

// A control that reads card data as a button does.
class ButtonOwner : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
};

// Save returns a record with its tag in front, while Load expects the bytes after the tag. That is
// why the tests erase the first byte between the two.
class CardData : public TextModelWorld {
protected:
    // Paragraphs form a ring, so the walk ends on coming back to the head. A null head gives an
    // empty list.
    static std::vector<std::string> Texts(QKParagraph *head) {
        std::vector<std::string> out;
        if (QKParagraph *p = head)
            do {
                out.push_back(Text(p->getText()));
                p = p->nextParagraph();
            } while (p != head);
        return out;
    }
    Bytes Save(QKCardData &record, uint8_t tag, uint32_t filter, uint32_t version = 7000) {
        return Write(version, [&](QKFileHandle *s) { return record.save(s, tag, filter); });
    }
    // Returns load's own status, 0 for success. When left is given it receives the number of bytes
    // not read.
    uint32_t Load(QKCardData &record, const Bytes &bytes, QKObject *owner, uint32_t version, size_t *left = nullptr) {
        return Read(bytes, [&](QKFileHandle *s) { return record.load(s, owner, version); }, left);
    }
};

TEST_F(CardData, LegacyPlainTextBecomesOneParagraphPerLine) {
    // Newlines separate lines but make no empty paragraphs: "\nab\n" gives just "ab". Text with
    // nothing else in it still gives one empty paragraph, so the list is never empty.
    struct Case {
        const char *text;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"a\n\nb", {"a", "b"}},
        {"\n\n", {""}},
        {"", {""}},
        {"\nab\n", {"ab"}},
        {"one\ntwo\nthree", {"one", "two", "three"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKCardData record(7);
        ASSERT_TRUE(record.setPlainText(c.text));
        // The stored id is the plain id with the plain-text mark added, while getId answers
        // without it.
        EXPECT_EQ(record.getStoredId(), 7u | kQKCardDataPlainText);
        record.setId(9);
        EXPECT_EQ(record.getKind(), QKCardData::kPlainText) << "a new id keeps the text plain";
        EXPECT_EQ(record.getId(), 9u);
        // This call does the conversion, so the checks of the plain kind have to come before it
        // and those of the paragraph kind after it.
        EXPECT_EQ(Texts(record.getParagraphs()), c.paragraphs);
        EXPECT_EQ(record.getKind(), QKCardData::kParagraphs);
        EXPECT_EQ(record.getStoredId(), 9u) << "the mark goes with the plain text";
    }
}

TEST_F(CardData, AHiliteIsAValueNeverAList) {
    ButtonOwner button;
    QKCardData record(7);
    record.setHilite(true);
    EXPECT_EQ(record.getParagraphs(), nullptr) << "a hilite is never taken for paragraphs";
    EXPECT_EQ(record.peekParagraphs(), nullptr);
    Bytes bytes = Save(record, kQKCardDataTagButton, 0);
    // The tag, the id in four bytes with the high byte first, then one byte for the hilite.
    EXPECT_EQ(Hex(bytes), "09 00 00 00 07 01");
    bytes.erase(bytes.begin());
    QKCardData read;
    ASSERT_EQ(Load(read, bytes, &button, 7000), 0u);
    EXPECT_EQ(read.getKind(), QKCardData::kHilite);
    EXPECT_TRUE(read.getHilite());
    QKCardData copy(read);
    EXPECT_TRUE(copy.getHilite());
    // The copy is changed and saved under the same id, so its last byte alone differs from the
    // record above.
    copy.setHilite(false);
    EXPECT_EQ(Hex(Save(copy, kQKCardDataTagButton, 0)), "09 00 00 00 07 00");
    QKCardData scroll(3);
    scroll.setValue(1);
    EXPECT_EQ(scroll.getParagraphs(), nullptr) << "nor is a number";
    EXPECT_EQ(QKCardData(scroll).getValue(), 1);
}

TEST_F(CardData, AnEmptyFieldRecordIsItsIdAndLeavesTheNextTagToItsOwner) {
    QKCardData record(5);
    EXPECT_EQ(Hex(Save(record, kQKCardDataTagField, 0)), "0B 00 00 00 05");
    QKCardData read;
    size_t left = 0;
    // After the id, load has to look at one more byte to learn whether a paragraph follows. 0x0F
    // does not start one, so it must still be unread afterwards for the owner to find.
    ASSERT_EQ(Load(read, {0x00, 0x00, 0x00, 0x05, 0x0F}, field, 7000, &left), 0u);
    EXPECT_EQ(left, 1u) << "the scrollbar's tag is pushed back";
    EXPECT_EQ(read.peekParagraphs(), nullptr);
    EXPECT_EQ(read.getId(), 5u);
    // Running out of bytes while looking for a paragraph is a normal end and gives status 0.
    ASSERT_EQ(Load(read, {0x00, 0x00, 0x00, 0x05}, field, 7000, &left), 0u) << "the file may end after it";
}

TEST_F(CardData, ParagraphsRoundTripAndTheFilterSkipsOtherCards) {
    for (uint32_t version : {2000u, 5500u, 6000u, 7000u}) {
        SCOPED_TRACE(version);
        QKCardData record(12);
        QKParagraph *first = new QKParagraph(field);
        QKParagraph *second = new QKParagraph(field);
        // The second text has a letter outside ASCII, so each version must also carry the
        // character through its own encoding.
        QKStringRef a = Str("hello"), b = Str16(u"w\u00f6rld");
        first->setText(a);
        second->setText(b);
        QKValueRelease(a);
        QKValueRelease(b);
        first->append(second);
        record.setParagraphs(first);
        // The record's id is 12, so filter 13 leaves out even the tag and id, while 12 and 0 write
        // the same bytes.
        EXPECT_TRUE(Save(record, kQKCardDataTagField, 13, version).empty()) << "another card's filter writes nothing";
        Bytes bytes = Save(record, kQKCardDataTagField, 12, version);
        EXPECT_EQ(Save(record, kQKCardDataTagField, 0, version), bytes);
        // The tag and id take five bytes, so anything longer shows that paragraphs were written
        // too.
        ASSERT_GT(bytes.size(), 5u);
        bytes.erase(bytes.begin());
        // Stands for the owner's next record. Load must stop in front of it, which leaves exactly
        // one byte.
        bytes.push_back(0x0F);
        QKCardData read;
        size_t left = 0;
        ASSERT_EQ(Load(read, bytes, field, version, &left), 0u);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(Texts(read.peekParagraphs()), (std::vector<std::string>{"hello", "w\u00f6rld"}));
        // The owner comes from the load call and not from the bytes.
        EXPECT_EQ(read.peekParagraphs()->getOwner(), field);
        QKCardData copy(read);
        ASSERT_NE(copy.peekParagraphs(), nullptr);
        EXPECT_NE(copy.peekParagraphs(), read.peekParagraphs()) << "a deep copy";
        EXPECT_EQ(Texts(copy.peekParagraphs()), Texts(read.peekParagraphs()));
    }
}

TEST_F(CardData, PlainTextRecordsRoundTripAndAreCutAt254Characters) {
    QKCardData record(3);
    ASSERT_TRUE(record.setPlainText("ab\ncd"));
    // After the tag, the id 3 carries the mark in its top bit. The length byte 06 counts the five
    // characters and the closing zero.
    EXPECT_EQ(Hex(Save(record, kQKCardDataTagField, 0)), "0B 80 00 00 03 06 61 62 0A 63 64 00");
    Bytes bytes = Save(record, kQKCardDataTagField, 0);
    bytes.erase(bytes.begin());
    QKCardData read;
    ASSERT_EQ(Load(read, bytes, field, 7000), 0u);
    EXPECT_EQ(std::string(read.getPlainText()), "ab\ncd");
    EXPECT_EQ(read.getId(), 3u);
    // The mark is part of the stored id, so a filter for a plain-text record has to include it.
    EXPECT_EQ(Save(record, kQKCardDataTagField, 3 | kQKCardDataPlainText), Save(record, kQKCardDataTagField, 0))
        << "the filter compares the stored id";
    std::string long_text(300, 'x');
    ASSERT_TRUE(record.setPlainText(long_text.c_str()));
    Bytes cut = Save(record, kQKCardDataTagField, 0);
    ASSERT_GE(cut.size(), 6u);
    // The length is one byte and counts the closing zero, so 254 characters give 255, the most it
    // can hold. The whole record is 5 + 1 + 255 = 261 bytes.
    EXPECT_EQ(cut[5], 255);
    EXPECT_EQ(cut.size(), 5u + 1 + 255);
}

TEST_F(CardData, AParagraphThatFailsToReadEndsTheRecordWithItsStatus) {
    // One good paragraph, then one whose text runs past the file.
    QKCardData record(1);
    QKParagraph *good = new QKParagraph(field);
    QKStringRef a = Str("ok");
    good->setText(a);
    QKValueRelease(a);
    record.setParagraphs(good);
    Bytes bytes = Save(record, kQKCardDataTagField, 0);
    bytes.erase(bytes.begin());
    bytes.insert(bytes.end(), {12, 0x7F, 0xFF, 0x61});
    QKCardData read;
    // The status of the failed paragraph comes back through load, but the record is not emptied:
    // the paragraph read before it is still there for the caller.
    EXPECT_EQ(Load(read, bytes, field, 7000), 2u);
    EXPECT_EQ(Texts(read.peekParagraphs()), (std::vector<std::string>{"ok"})) << "what was read stays";
}

TEST_F(CardData, IntegerPairsGrowOneAtATime) {
    // Starts from no storage at all, so the first append has to allocate and the later ones have
    // to keep the pairs already there.
    QKIntPairArray array = {nullptr, 0};
    ASSERT_TRUE(QKIntPairArrayAppend(array, 1, 2));
    ASSERT_TRUE(QKIntPairArrayAppend(array, 3, 4));
    ASSERT_TRUE(QKIntPairArrayAppend(array, -5, 6));
    ASSERT_EQ(array.count, 3u);
    EXPECT_EQ(array.pairs[0].first, 1);
    EXPECT_EQ(array.pairs[1].second, 4);
    EXPECT_EQ(array.pairs[2].first, -5);
    QKIntPairArrayFree(array);
    EXPECT_EQ(array.count, 0u);
}

} // namespace
