// Card-data records written by card_data_records.py (sound, foreign and damaged, of every
// record kind): each reads as its manifest says, sound ones with blocks that tile their text
// and the same texts after a save at version 7000.
#include "block_world.h"

#include "objects/control.h"
#include "text/model/card_data.h"

#include <fstream>
#include <sstream>

namespace {

class ButtonOwner : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
};

// ReadAll fills the record list, Texts walks it, and the test empties it before each further read,
// because ReadAll appends and never clears.
class CardDataRecords : public TextModelWorld {
protected:
    // A failed ASSERT leaves the test midway, with records still held and character translation
    // perhaps on, so both are undone here. The records go before the base teardown because they
    // were loaded with the base world's field as owner.
    void TearDown() override {
        for (QKCardData *r : records)
            delete r;
        QKStreamTranslateChars = false;
        TextModelWorld::TearDown();
    }
    // Reads records of the tag until another byte; false when one failed.
    bool ReadAll(const Bytes &bytes, QKObject *owner, uint8_t tag, uint32_t version) {
        return Read(bytes, [&](QKFileHandle *s) -> uint32_t {
                   while (QKStreamGetBytesLeft(s) != 0) {
                       uint8_t next = 0;
                       // The tag is consumed here because load starts at the record's id. A
                       // different byte ends the loop with status 0, so it counts as the end of
                       // the records and not as a failure.
                       if (QKStreamReadUInt8(next, s) != 0 || next != tag)
                           break;
                       QKCardData *record = new QKCardData;
                       uint32_t status = record->load(s, owner, version);
                       if (status != 0) {
                           // The failed record is not in the list yet, so it has to be deleted
                           // here. Those read before it stay listed.
                           delete record;
                           return status;
                       }
                       records.push_back(record);
                   }
                   return 0;
               }) == 0;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (QKCardData *r : records) {
            // getParagraphs turns plain text into paragraphs and changes the record's kind, so
            // after this call a plain-text record saves as paragraphs. Other kinds are only peeked
            // at.
            QKParagraph *head = r->getKind() == QKCardData::kPlainText ? r->getParagraphs() : r->peekParagraphs();
            if (QKParagraph *p = head)
                do {
                    out.push_back(Text(p->getText()));
                    QKBlock *b = p->getBlocks();
                    EXPECT_NE(b, nullptr);
                    // The first block must start at 0, each next one where the last ended, and the
                    // final end must equal the length: [0,3) and [3,5) tile a text of 5.
                    int32_t at = 0;
                    if (b != nullptr)
                        do {
                            EXPECT_EQ(b->getIndex(), at) << "blocks tile the text";
                            at = b->getEnd();
                            b = b->nextBlock();
                        } while (b != p->getBlocks());
                    EXPECT_EQ(uint32_t(at), p->getLength());
                    p = p->nextParagraph();
                } while (p != head);
        }
        return out;
    }
    std::vector<QKCardData *> records;
};

// An empty item between separators is kept, but one at the end is lost: "a||b" gives three items,
// "a|" gives one and "" gives none.
std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator))
        out.push_back(item);
    return out;
}

TEST_F(CardDataRecords, EachFileReadsAsItsManifestSays) {
    static const uint32_t kVersions[] = {1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000};
    std::ifstream manifest(QKTestDataPath("text_records/manifest.txt"));
    ASSERT_TRUE(manifest.good());
    ButtonOwner button;
    std::string line;
    int cases = 0;
    while (std::getline(manifest, line)) {
        std::vector<std::string> columns = Split(line, '\t');
        ASSERT_GE(columns.size(), 4u) << line;
        SCOPED_TRACE(columns[0]);
        std::ifstream in(QKTestDataPath("text_records/" + columns[0] + ".rec"), std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        // The first byte of a file is the test's own and not part of a record: bits 0 to 2 pick
        // the version, bit 3 the translation and bit 4 the owner. So 0x1B reads at version 6000,
        // translated, as a button.
        uint8_t selector = bytes[0];
        bytes.erase(bytes.begin());
        uint32_t version = kVersions[selector & 7];
        bool is_button = (selector & 0x10) != 0;
        QKStreamTranslateChars = (selector & 0x8) != 0;
        for (QKCardData *r : records)
            delete r;
        records.clear();
        bool ok = ReadAll(bytes, is_button ? static_cast<QKObject *>(&button) : field,
                          is_button ? kQKCardDataTagButton : kQKCardDataTagField, version);
        QKStreamTranslateChars = false;
        cases++;
        EXPECT_EQ(ok, columns[1] == "ok");
        if (!ok)
            continue;
        EXPECT_EQ(records.size(), size_t(std::stoul(columns[2])));
        std::vector<std::string> want =
            std::stoul(columns[3]) == 0 ? std::vector<std::string>{}
                                        : (columns.size() > 4 ? Split(columns[4], '|') : std::vector<std::string>{});
        // Split gives nothing for an empty column, so the count in column 3 is what tells one
        // empty text from no text at all.
        if (std::stoul(columns[3]) == 1 && want.empty())
            want.push_back("");
        std::vector<std::string> texts = Texts();
        EXPECT_EQ(texts, want);
        if (is_button) {
            ASSERT_EQ(records.size(), 2u);
            EXPECT_TRUE(records[0]->getHilite());
            EXPECT_FALSE(records[1]->getHilite());
            continue;
        }
        // The texts survive a save at 7000.
        Bytes unicode = Write(7000, [&](QKFileHandle *s) {
            // Filter 0 writes every record whatever its id, and the first nonzero status ends the
            // save.
            for (QKCardData *r : records)
                if (uint32_t status = r->save(s, kQKCardDataTagField, 0))
                    return status;
            return 0u;
        });
        // A stack file always holds the owner's next record after them.
        unicode.push_back(0x0F);
        for (QKCardData *r : records)
            delete r;
        records.clear();
        ASSERT_TRUE(ReadAll(unicode, field, kQKCardDataTagField, 7000)) << Hex(unicode);
        EXPECT_EQ(Texts(), texts);
    }
    // Without this an empty manifest would pass with nothing checked.
    EXPECT_GT(cases, 0) << "the manifest lists the files";
}

} // namespace
