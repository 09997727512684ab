// The field's stack-file record: the records field_records.py writes (sound and damaged) read
// as its manifest says; fields built here survive a save and a load at 2000, 5500 and 7000
// with their per-card text, tab lists, direction, alignments and scrollbars.
#include "../model/block_world.h"

#include "controls/scrollbar.h"
#include "stacks/record_children.h"
#include "text/model/card_data.h"

#include <fstream>
#include <sstream>

namespace {

// An empty item between two separators is kept but one at the very end is lost: "a,,b" gives three
// items and "a," gives one. Callers that index the result by column have to pad it first.
std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, separator))
        out.push_back(item);
    return out;
}

// The fixture owns the one field that was read last. Load puts it in loaded, the helpers below
// turn its parts into strings that can be compared with the manifest, and Save produces the bytes
// for another Load.
class FieldRecords : public TextModelWorld {
protected:
    void TearDown() override {
        // The field goes first, while the world that the base fixture set up is still there.
        delete loaded;
        loaded = nullptr;
        TextModelWorld::TearDown();
    }
    // Reads one field record (tag first); the status and the bytes left after it.
    uint32_t Load(const Bytes &bytes, uint32_t version, size_t &r_left) {
        // Each call destroys the field of the call before, so pointers into it don't outlive the
        // next Load.
        delete loaded;
        loaded = nullptr;
        return Read(
            bytes,
            [&](QKFileHandle *s) -> uint32_t {
                uint8_t tag = 0;
                // The tag is consumed here because the loader takes it as an argument. A wrong tag
                // ends with 2, the status the tests expect of a failed record, and loaded stays
                // null.
                if (QKStreamReadUInt8(tag, s) != 0 || tag != kQKRecordTagField)
                    return 2;
                QKControl *control = nullptr;
                uint32_t status = QKRecordLoadControl(tag, nullptr, s, version, control);
                // The cast is unchecked, which the tag test above allows. It also runs after a
                // failure, when a null control simply gives a null field.
                loaded = static_cast<QKField *>(control);
                return status;
            },
            &r_left);
    }
    // "id=text|text;..." of a field's card records, in ring order.
    static std::string Cards(QKField *f) {
        std::string out;
        QKCardData *ring = f->cardDataRing();
        // The records form a ring with no null at its end, so the walk stops on coming back to the
        // first one. A field without records gives an empty string.
        if (QKCardData *r = ring)
            do {
                if (!out.empty())
                    out += ";";
                out += std::to_string(r->getId()) + "=";
                QKParagraph *head = r->getParagraphs();
                QKParagraph *p = head;
                // Paragraphs form a ring too. p moves on before it is compared with head, so "|"
                // is written only between two paragraphs and never after the last. A record needs
                // at least one paragraph here.
                do {
                    out += Text(p->getText());
                    p = p->nextParagraph();
                    if (p != head)
                        out += "|";
                } while (p != head);
                r = static_cast<QKCardData *>(r->next());
            } while (r != ring);
        return out;
    }
    static std::string Rect(const QKObject *o) {
        const QKRectangle &r = o->getRect();
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
    static std::string Tabs(const QKField *f) {
        std::string out;
        const uint16_t *stops;
        uint16_t count;
        bool grid;
        f->getTabStops(stops, count, grid);
        // getTabStops hands out a default stop when the field has none of its own. Asking for the
        // field's own count as well keeps that default out, so an empty string means no stops were
        // set.
        for (uint16_t i = 0; f->getTabStopCount() != 0 && i < count; i++)
            out += (i == 0 ? "" : ",") + std::to_string(stops[i]);
        return out;
    }
    static int Bars(const QKField *f) { return (f->getVScrollbar() != nullptr) + (f->getHScrollbar() != nullptr); }

    Bytes Save(QKField *f, uint32_t version) {
        // Card 0 singles out no card, so the records of all cards are written; the last test
        // passes 1002 to get just one.
        return Write(version, [&](QKFileHandle *s) { return QKRecordSaveControl(f, s, 0, false); });
    }

    QKField *loaded = nullptr;
};

TEST_F(FieldRecords, EachFileReadsAsItsManifestSaysAndSoundOnesSurviveASave) {
    // The low three bits of a file's first byte pick the entry, so the table needs exactly eight:
    // a first byte of 2 reads the record as version 5500.
    static const uint32_t kVersions[] = {1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000};
    std::ifstream manifest(QKTestDataPath("field_records/manifest.txt"));
    ASSERT_TRUE(manifest.good());
    std::string line;
    int cases = 0;
    while (std::getline(manifest, line)) {
        std::vector<std::string> c = Split(line, '\t');
        // Split drops an empty last column and a "fail" line needs only two, so missing ones are
        // filled with empty strings. Columns 4 to 7 of a sound record must still hold numbers, as
        // the conversions throw on empty text.
        c.resize(9);
        SCOPED_TRACE(c[0]);
        std::ifstream in(QKTestDataPath("field_records/" + c[0] + ".rec"), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 2u);
        uint32_t version = kVersions[bytes[0] & 7];
        // The version byte belongs to the test file and not to the record, and Load expects the
        // tag first.
        bytes.erase(bytes.begin());
        cases++;
        size_t left = 0;
        uint32_t status = Load(bytes, version, left);
        if (c[1] == "fail") {
            EXPECT_EQ(status, 2u);
            EXPECT_EQ(loaded, nullptr) << "nothing of a failed record is kept";
            continue;
        }
        ASSERT_EQ(status, 0u);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(left, 1u) << "the next record's tag is given back";
        EXPECT_EQ(Rect(loaded), c[2]);
        EXPECT_EQ(Tabs(loaded), c[3]);
        EXPECT_EQ(loaded->getTextDirection(), std::stoi(c[4]));
        EXPECT_EQ(loaded->getTabAlignmentCount(), std::stoi(c[5]));
        EXPECT_EQ(Bars(loaded), std::stoi(c[6]));
        EXPECT_EQ(loaded->getFlags(), std::stoul(c[7], nullptr, 16));
        EXPECT_EQ(Cards(loaded), c[8]);
        if (loaded->getVScrollbar() != nullptr) {
            EXPECT_TRUE(loaded->getVScrollbar()->isEmbedded());
            EXPECT_EQ(loaded->getScrollbarWidth(), loaded->getVScrollbar()->getRect().width);
        }
        // Saved at the version it was read at and read again: the same field.
        std::string cards = Cards(loaded), rect = Rect(loaded), tabs = Tabs(loaded);
        // These values are copied out before the second Load, which deletes the field they come
        // from.
        int direction = loaded->getTextDirection(), alignments = loaded->getTabAlignmentCount();
        int bars = Bars(loaded);
        Bytes again = Save(loaded, version);
        // Save writes the field's record alone. The added byte plays the next record's tag, and
        // one byte left over shows that the load stopped right before it.
        again.push_back(0x2A);
        ASSERT_EQ(Load(again, version, left), 0u) << Hex(again);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(Cards(loaded), cards);
        EXPECT_EQ(Rect(loaded), rect);
        EXPECT_EQ(Tabs(loaded), tabs);
        EXPECT_EQ(Bars(loaded), bars);
        // Of the versions in the table, 1300 and 2000 skip this comparison.
        if (version >= 2700) {
            EXPECT_EQ(loaded->getTextDirection(), direction);
            EXPECT_EQ(loaded->getTabAlignmentCount(), alignments);
        }
    }
    // With an empty manifest the loop would check nothing and the test would still pass.
    EXPECT_GT(cases, 0) << "the manifest lists the files";
}

// A field made here, saved and read back at each version threshold.
TEST_F(FieldRecords, RoundTripsAtEachVersion) {
    for (uint32_t version : {2000u, 5500u, 7000u}) {
        SCOPED_TRACE(version);
        QKField made;
        made.setRect({20, 30, 120, 80});
        made.setFlag(true, kQKFieldFlagVScrollbar | kQKFieldFlagDontWrap);
        const uint16_t stops[] = {15, 45};
        ASSERT_TRUE(made.setTabStops(stops, 2));
        const int32_t alignments[] = {1, 2};
        ASSERT_TRUE(made.setTabAlignments(alignments, 2));
        made.setTextDirection(1);
        // A new field has a left margin of 8, so 3 shows that the value came from the file. The
        // negative indent checks that the sign survives.
        made.leftMargin = 3;
        made.setFirstIndent(-4);
        QKStringRef one = Str("card one\nsecond line"), two = Str("zwei");
        made.setText(1001, one, false);
        made.setText(1002, two, false);
        // The test gives up its own references before Save reads the text, so the field has to
        // keep the strings alive itself.
        QKValueRelease(one);
        QKValueRelease(two);
        Bytes bytes = Save(&made, version);
        bytes.push_back(0x2A);
        size_t left = 0;
        ASSERT_EQ(Load(bytes, version, left), 0u) << Hex(bytes);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(Rect(loaded), "20,30,120,80");
        EXPECT_EQ(Tabs(loaded), "15,45");
        EXPECT_EQ(Cards(loaded), "1001=card one|second line;1002=zwei");
        EXPECT_EQ(loaded->leftMargin, 3);
        EXPECT_EQ(loaded->getFirstIndent(), -4);
        EXPECT_TRUE(loaded->getFlag(kQKFieldFlagDontWrap));
        EXPECT_FALSE(loaded->getFlag(kQKFieldFlagTabStops)) << "a file-only bit";
        // The extended block came with 2700: older files keep neither.
        EXPECT_EQ(loaded->getTextDirection(), version >= 2700 ? 1 : -1);
        // At 2000 the loaded field has no alignments, and its direction is -1 as in a new field.
        EXPECT_EQ(loaded->getTabAlignmentCount(), version >= 2700 ? 2 : 0);
    }
}

// A sharedText field writes only its record of card 0; a part names the card to keep.
TEST_F(FieldRecords, SharedTextAndOneCardsPartWriteOnlyTheirRecords) {
    QKField made;
    QKStringRef a = Str("a"), b = Str("b");
    made.setText(1001, a, false);
    made.setText(1002, b, false);
    // This save carries the text of both cards and is used only for its size, which the shared
    // save further down must stay below.
    Bytes part = Save(&made, 7000);
    size_t left = 0;
    Bytes one = Write(7000, [&](QKFileHandle *s) { return QKRecordSaveControl(&made, s, 1002, false); });
    ASSERT_EQ(Load(one, 7000, left), 0u);
    EXPECT_EQ(Cards(loaded), "0=b") << "travelling as card 0's, for the card it lands on";
    // Binding hands the card 0 record to the card the field now sits on, so "0=b" becomes "2002=b"
    // with its text unchanged.
    loaded->bindCardData(2002);
    EXPECT_EQ(Cards(loaded), "2002=b");
    // Cards 1001 and 1002 were filled before the flag went on, so reading back "0=a" alone shows
    // that their texts stay out of the file.
    made.setFlag(true, kQKFieldFlagSharedText);
    made.setText(0, a, false);
    Bytes shared = Save(&made, 7000);
    ASSERT_EQ(Load(shared, 7000, left), 0u);
    EXPECT_EQ(Cards(loaded), "0=a");
    EXPECT_LT(shared.size(), part.size());
    QKValueRelease(a);
    QKValueRelease(b);
}

} // namespace
