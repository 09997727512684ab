// Styled text on the move: the holder's record in pickles at 7000, 5500 and through the
// legacy writer; a selection copied and pasted (or cut, dragged and dropped) keeps its runs
// and paragraph attributes; the plain-text import and the import sink's two records; the
// setters that replace a card's text and the styled formats' clean failure.
#include "text/formats/styled_text.h"
#include "text/formats/text_import.h"

#include "../field/field_keys_world.h"

#include "support/transfer_double.h"
#include "script/variable.h"
#include "stacks/dispatcher.h"
#include "stacks/object_pickle.h"
#include "stacks/record_children.h"
#include "text/field/text_state.h"
#include "text/text_style.h"
#include "util/color.h"
#include "util/cstring.h"

#include <functional>

namespace {

// Printed in decimal by Describe, so a bold run reads style=87 in the expected strings.
constexpr uint16_t kBold = 0x57;

std::string Units(QKStringRef text) {
    std::string out;
    for (uint32_t i = 0; i < QKStringGetLength(text); i++) {
        char16_t c = QKStringGetCharAtIndex(text, i);
        char buffer[12];
        // Printable ASCII stands as it is and any other unit becomes its hex code in brackets: a
        // line feed gives <A>, U+263A gives <263A>. A "<" in the text is not escaped.
        if (c >= 32 && c < 127)
            out += char(c);
        else {
            std::snprintf(buffer, sizeof buffer, "<%X>", unsigned(c));
            out += buffer;
        }
    }
    return out;
}

// Every paragraph: its text, its attributes as the formats see them, and each block's range
// and own attributes.
std::string Describe(QKParagraph *ring) {
    std::string out;
    char buffer[160];
    // Paragraphs form a ring, so the walk ends when it is back at the start. A null ring gives an
    // empty string.
    if (QKParagraph *p = ring)
        do {
            QKParagraphStyleRecord style;
            QKParagraphExportParagraphStyle(*p, style);
            // At most 159 characters fit and snprintf cuts the rest, attributes included, so test
            // paragraphs must stay short. Presence and packed bits are in hex, the first indent is
            // in decimal.
            std::snprintf(buffer, sizeof buffer, "[%s|p%x k%x i%d bg%06x", Units(p->getText()).c_str(),
                          unsigned(style.presence), unsigned(style.packed), int(style.first_indent),
                          unsigned(style.background_pixel));
            out += buffer;
            if (!QKStringIsEmpty(style.metadata))
                out += " m=" + Units(style.metadata);
            out += "]";
            QKBlock *b = p->getBlocks();
            if (b != nullptr)
                do {
                    QKRunStyleRecord run;
                    b->exportStyle(run);
                    // Empty blocks with nothing of their own are left out, so splits that leave
                    // one behind do not change the description. In a do loop continue jumps to the
                    // condition, so b has to move on first, or the walk would end early or stay on
                    // the same block.
                    if (b->getLength() == 0 && run.presence == 0) {
                        b = b->nextBlock();
                        continue;
                    }
                    std::snprintf(buffer, sizeof buffer, "(%d+%d", int(b->getIndex()), int(b->getLength()));
                    out += buffer;
                    // A value is printed just when its presence bit is set, so what a run takes
                    // over from the field does not show up as its own.
                    if (run.presence & kQKRunStyleTextStyle)
                        out += " style=" + std::to_string(run.text_style);
                    if (run.presence & kQKRunStyleTextSize)
                        out += " size=" + std::to_string(run.text_size);
                    if (run.presence & kQKRunStyleTextFont)
                        out += " font=" + Units(QKNameGetString(run.text_font));
                    if (run.presence & kQKRunStyleForeColor) {
                        std::snprintf(buffer, sizeof buffer, " fore=%06x", unsigned(run.fore_pixel));
                        out += buffer;
                    }
                    if (run.presence & kQKRunStyleBackColor) {
                        std::snprintf(buffer, sizeof buffer, " back=%06x", unsigned(run.back_pixel));
                        out += buffer;
                    }
                    if (run.presence & kQKRunStyleTextShift)
                        out += " shift=" + std::to_string(run.text_shift);
                    if (run.presence & kQKRunStyleLinkText)
                        out += " link=" + Units(run.link_text);
                    if (run.presence & kQKRunStyleMetadata)
                        out += " meta=" + Units(run.metadata);
                    out += ")";
                    b = b->nextBlock();
                } while (b != p->getBlocks());
            p = p->nextParagraph();
        } while (p != ring);
    return out;
}

std::string DataBytes(QKDataRef data) {
    // The byte count is passed on, so zero bytes inside the data survive; UTF-16 and pickles have
    // them.
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
}

// Fixture for tests that move styled text between fields, holders, the clipboard and drags. The
// transfer and drag state is global, so it is reset around each test, and fields made by
// OtherField are closed and deleted here.
class StyledText : public FieldKeysWorld {
protected:
    void SetUp() override {
        FieldKeysWorld::SetUp();
        QKLogicalFontTableInit();
        QKTransferDataReset();
        // Pushing to the clipboard fails unless a test turns it on, so a test that copies and then
        // reads the store must set this to true first.
        QKTransferDataSetPushSucceeds(false);
    }
    void TearDown() override {
        QKTransferDataReset();
        QKTransferDataSetPushSucceeds(false);
        QKactivefield = nullptr;
        // These globals point at fields that are deleted further down, so they are cleared before
        // that.
        QKdrag.source = QKdrag.target = QKdrag.drop_field = nullptr;
        QKdrag.accepted_action = 0;
        if (QKdragdata != nullptr)
            QKdragdata->releaseSourcePasteboard();
        QKdragsource = nullptr;
        // The undo records of the other fields go before the fields.
        QKundolist->freeAll();
        // Each field is closed while it still exists, because closing uses it to detach its
        // paragraphs; the deletes follow in a second loop.
        for (QKField *f : others)
            CloseField(f);
        for (QKField *f : others)
            delete f;
        QKLogicalFontTableFinalize();
        FieldKeysWorld::TearDown();
    }
    static void CloseField(QKField *f) {
        // The ring is taken off the field and the layout anchors are reset before the paragraphs
        // are deleted, so the field holds no pointer to freed ones. The open count then goes down
        // to 0 one step at a time.
        QKParagraph *ring = f->getCurrentParagraphs();
        f->setCurrentParagraphs(nullptr);
        f->resetLayoutAnchors();
        DeleteRing(ring);
        while (f->getOpenCount() != 0)
            f->adjustOpenCount(-1);
    }
    // The block over [start, end) of the paragraph, split out of the one holding it.
    static QKBlock *Run(QKParagraph *p, int32_t start, int32_t end) {
        // split returns the block that starts at the given offset and leaves the front part in
        // place, hence the first result is kept and the second dropped. On "plain bold", Run(p, 6,
        // 10) splits at 6, and the end already matches. The range must lie inside one block.
        QKBlock *b = p->blockAt(start);
        if (b->getIndex() != start)
            b = b->split(start);
        if (b->getEnd() != end)
            b->split(end);
        return b;
    }
    // "plain bold" with "bold" bold and red, and "second line" centred, a decimal list item
    // with a first indent, a background and metadata: the field's open text.
    void OpenStyled() {
        // The break counts as one character: the first line is 0 to 9, the break 10, and the
        // second line starts at 11 and ends before 24. The offsets in the tests below build on
        // this. The method returns void because ASSERT macros need that.
        Open(u"plain bold\nsecond \u263A line", 0);
        QKParagraph *first = field->getCurrentParagraphs();
        QKBlock *bold = Run(first, 6, 10);
        QKColor red = {0xff0000, 0xffff, 0, 0, 0};
        ASSERT_TRUE(bold->setTextStyle(kBold) && bold->setForeColor(&red));
        QKStringRef link = Str("here");
        ASSERT_TRUE(bold->setLinkText(link));
        QKValueRelease(link);
        QKParagraph *second = first->nextParagraph();
        // The font and size cover "second" alone; the space after it starts the next, plain run.
        QKBlock *mono = Run(second, 0, 6);
        QKNameRef font = Name("Mono");
        ASSERT_TRUE(mono->setTextFont(font) && mono->setTextSize(20));
        QKValueRelease(font);
        QKStringRef meta = Str("note");
        // Describe shows these together as p10107 k11 i-12 bg102030 m=note, the string that copies
        // of this paragraph are compared with.
        ASSERT_TRUE(QKParagraphSetTextAlign(*second, true, kQKTextAlignCenter) &&
                    QKParagraphSetListStyle(*second, kQKListStyleDecimal) &&
                    QKParagraphSetFirstIndent(*second, true, -12) &&
                    QKParagraphSetBackgroundColor(*second, true, 0x102030) && QKParagraphSetMetadata(*second, meta));
        QKValueRelease(meta);
        // The setters above worked on blocks and paragraphs directly, so the lines are laid out
        // anew before a test selects or hit-tests.
        field->editRelayoutAll();
    }
    // Another open field over a text, owned by the test.
    QKField *OtherField(const std::u16string &text) {
        QKField *f = new QKField;
        // Put on the list at once, so that TearDown closes and deletes the field whatever the test
        // does next.
        others.push_back(f);
        QKStringRef name = Str("Prop");
        f->setFontAttributes(name, 12, 0);
        QKValueRelease(name);
        // The font is mapped after its name and size are set and before the paragraph is opened
        // with it.
        f->mapFont();
        QKParagraph *p = new QKParagraph(f);
        QKStringRef s = Str16(text);
        p->setText(s);
        QKValueRelease(s);
        p->open(f->getFont());
        QKParagraph *ring = nullptr;
        p->appendTo(ring);
        f->setCurrentParagraphs(ring);
        f->resetLayoutAnchors();
        // Counts the field as open, as a card on screen would; CloseField takes the count back to
        // 0.
        f->adjustOpenCount(1);
        f->editRelayoutAll();
        f->editSelectRange(0, 0);
        return f;
    }
    // A holder with copies of the field's current paragraphs, the field its parent.
    QKStyledText *Holder() {
        QKStyledText *holder = new QKStyledText;
        holder->setParent(field);
        // The paragraphs are copied one by one, so the holder and the field can be changed or
        // deleted separately. The loop needs an open field with at least one paragraph. The caller
        // deletes the holder.
        QKParagraph *copies = nullptr;
        QKParagraph *p = field->getCurrentParagraphs();
        do {
            (new QKParagraph(*p))->appendTo(copies);
            p = p->nextParagraph();
        } while (p != field->getCurrentParagraphs());
        holder->setParagraphs(copies);
        return holder;
    }
    // A one-record pickle written at a version by hand, as the readers take it.
    std::string PickleAt(const char *magic, uint32_t version, QKObject *object) {
        // The body is a zero byte, the font table, the object and a closing zero byte. Each step
        // runs only while the status is 0, and a failed font collection is reported as 2.
        Bytes body = Write(version, [&](QKFileHandle *s) {
            uint32_t status = QKStreamWriteUInt8(0, s);
            if (status == 0 && !QKLogicalFontTableCollect(object, 0))
                status = 2;
            if (status == 0)
                status = QKLogicalFontTableWrite(s, version);
            if (status == 0)
                status = object->save(s, 0, false);
            if (status == 0)
                status = QKStreamWriteUInt8(0, s);
            return status;
        });
        // The table is shared, so it is emptied before another pickle collects its own fonts.
        QKLogicalFontTableClear();
        std::string out(magic);
        uint32_t n = uint32_t(body.size());
        // The body length follows the magic as four bytes, highest first: a body of 300 bytes
        // gives 00 00 01 2C.
        out += char(n >> 24), out += char(n >> 16), out += char(n >> 8), out += char(n);
        out.append(body.begin(), body.end());
        return out;
    }
    QKObject *Unpickle(const std::string &bytes) {
        QKDataRef data = nullptr;
        EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
        // The field is passed as the parent. The ring belongs to the caller, who ends it with
        // QKObjectUnpickleFreeRing.
        QKObject *ring = QKObjectUnpickle(data, field);
        QKValueRelease(data);
        return ring;
    }
    std::string Current() { return Describe(field->getCurrentParagraphs()); }

    std::vector<QKField *> others;
};

// ---------------------------------------------------------------------------------------
// The holder's record.

TEST_F(StyledText, HolderPicklesReadBackEqualAtEachVersion) {
    OpenStyled();
    QKStyledText *holder = Holder();
    std::string before = Describe(holder->getParagraphs());
    // Makes sure the holder has a bold run at all; otherwise equal descriptions would prove little
    // about styles.
    ASSERT_NE(before.find("style=87"), std::string::npos) << before;
    struct Case {
        const char *name;
        std::string bytes;
    };
    std::string legacy;
    {
        // The argument true picks the legacy writer. All three pickles come from the same holder,
        // so they can be held against one description.
        QKObjectPickle *writer = QKObjectPickleBegin(true);
        QKObjectPickleWrite(writer, holder, 0);
        QKDataRef data = nullptr;
        ASSERT_TRUE(QKObjectPickleFinish(writer, data));
        legacy = DataBytes(data);
        QKValueRelease(data);
    }
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKObjectPickleObject(holder, 0, data));
    // The bytes are copied into strings here, which is why data can be released before the loop
    // runs.
    const Case cases[] = {
        {"7000", DataBytes(data)},
        {"5500", PickleAt("SFLN5500", 5500, holder)},
        {"legacy", legacy},
    };
    QKValueRelease(data);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The record: the tag, then the paragraphs (26: with attributes).
        EXPECT_NE(c.bytes.find("\x19\x0c"), std::string::npos);
        QKObject *ring = Unpickle(c.bytes);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->next(), ring) << "one object";
        QKStyledText *read = dynamic_cast<QKStyledText *>(ring);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Describe(read->getParagraphs()), before);
        // The paragraphs belong to the field given as parent and not to the holder that carries
        // them.
        EXPECT_EQ(read->getParagraphs()->getOwner(), field) << "the owner's field";
        QKObjectUnpickleFreeRing(ring);
    }
    delete holder;
}

TEST_F(StyledText, HolderLoadStopsAtTheCallersByteAndKeepsNothingOnFailure) {
    OpenStyled();
    QKStyledText *holder = Holder();
    Bytes record = Write(7000, [&](QKFileHandle *s) { return holder->save(s, 0, false); });
    delete holder;
    ASSERT_EQ(record[0], kQKRecordTagStyledText);
    // The tag is cut off because load starts after it: the caller has already read that byte to
    // choose the object.
    Bytes body(record.begin() + 1, record.end());
    struct Case {
        const char *name;
        Bytes bytes;
        uint32_t status;
        uint32_t paragraphs;
        size_t left;
    };
    Bytes next = body;
    next.push_back(0x0a); // a field record follows
    Bytes cut(body.begin(), body.end() - 3);
    Bytes bad_second = body;
    // Two good paragraphs come before the damaged bytes. The case still wants no paragraphs, so
    // those already read must be dropped as well.
    bad_second.insert(bad_second.end(), {0x0c, 0x00});
    // The last number is how many bytes load leaves unread. A byte that starts no paragraph ends
    // the list with success and stays for the caller, so the single zero byte gives 0 paragraphs
    // and 1 byte left.
    const Case cases[] = {
        {"followed by another record", next, 0, 2, 1},
        {"at the end of the stream", body, 0, 2, 0},
        {"nothing at all", Bytes{0x00}, 0, 0, 1},
        {"truncated in its last paragraph", cut, 2, 0, 0},
        {"a damaged paragraph after good ones", bad_second, 2, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKStyledText read;
        read.setParent(field);
        // No case expects 99, so a count that was not filled in would show up.
        size_t left = 99;
        uint32_t status = Read(c.bytes, [&](QKFileHandle *s) { return read.load(s, 7000); }, &left);
        // Any status other than 0 counts as 2: the test pins down failure, not its exact number.
        EXPECT_EQ(status == 0 ? 0u : 2u, c.status);
        uint32_t count = 0;
        if (QKParagraph *p = read.getParagraphs())
            do {
                count++;
                p = p->nextParagraph();
            } while (p != read.getParagraphs());
        EXPECT_EQ(count, c.paragraphs);
        // After a failure the position in the stream has no meaning for the caller and is not
        // checked.
        if (c.status == 0) {
            EXPECT_EQ(left, c.left);
        }
    }
}

// A pickle whose paragraph holds an empty block with a colour and metadata between two
// plain runs (the writer never writes such a block): read, it pickles to bytes that read
// and pickle to the same bytes again.
TEST_F(StyledText, AnEmptyBlockReadFromAPickleIsDropped) {
    const unsigned char fixture[] = {
        0x53, 0x46, 0x4c, 0x4e, 0x37, 0x30, 0x30, 0x30, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00, 0x19,
        0x1a, 0x00, 0x0b, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x20, 0x77, 0x6f, 0x72, 0x6c, 0x64, 0x00, 0x0c,
        0x00, 0x20, 0x00, 0x04, 0x00, 0x02, 0x00, 0x04, 0x70, 0x61, 0x72, 0x61, 0x0d, 0x27, 0x00, 0x00,
        0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x1b, 0x00, 0x11, 0x27, 0x00, 0xc0, 0x08, 0x00, 0x00,
        0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x6d, 0xee, 0xee, 0x00, 0x0a, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x64, 0x0d, 0x27, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x0c, 0x00,
    };
    // The size is given explicitly because the bytes contain zeros, which would end a C string
    // early.
    QKObject *ring = Unpickle(std::string(reinterpret_cast<const char *>(fixture), sizeof fixture));
    ASSERT_NE(ring, nullptr);
    QKStyledText *holder = dynamic_cast<QKStyledText *>(ring);
    ASSERT_NE(holder, nullptr);
    QKBlock *b = holder->getParagraphs()->getBlocks();
    do {
        EXPECT_NE(b->getLength(), 0) << "at " << b->getIndex();
        b = b->nextBlock();
    } while (b != holder->getParagraphs()->getBlocks());
    std::string pickles[2];
    QKObject *current = ring;
    // The first turn pickles the ring read from the fixture, frees it and reads the new bytes
    // back; the second turn does the same with that result. The two pickles are compared with each
    // other and not with the fixture, which still holds the dropped block.
    for (std::string &bytes : pickles) {
        QKDataRef data = nullptr;
        ASSERT_TRUE(QKObjectPickleObject(current, 0, data));
        bytes = DataBytes(data);
        QKValueRelease(data);
        QKObjectUnpickleFreeRing(current);
        current = Unpickle(bytes);
        ASSERT_NE(current, nullptr);
    }
    QKObjectUnpickleFreeRing(current);
    EXPECT_EQ(Hex(Bytes(pickles[0].begin(), pickles[0].end())), Hex(Bytes(pickles[1].begin(), pickles[1].end())));
}

TEST_F(StyledText, TakeParagraphsHandsTheRingToTheField) {
    OpenStyled();
    QKStyledText *holder = Holder();
    QKField *other = OtherField(u"x");
    // Ownership moves twice here: the ring leaves the holder, so deleting the holder does not
    // touch it, and each paragraph's owner changes from field to other. The test then deletes the
    // ring itself.
    QKParagraph *ring = holder->takeParagraphs(other);
    EXPECT_EQ(holder->getParagraphs(), nullptr);
    ASSERT_NE(ring, nullptr);
    QKParagraph *p = ring;
    do {
        EXPECT_EQ(p->getOwner(), other);
        p = p->nextParagraph();
    } while (p != ring);
    delete holder;
    DeleteRing(ring);
}

// ---------------------------------------------------------------------------------------
// Copy, cut, paste, drag and drop.

TEST_F(StyledText, ACopiedSelectionPastesWithItsRunsAndParagraphAttributes) {
    OpenStyled();
    QKTransferDataSetPushSucceeds(true);
    // The range ends before offset 17, which is the space after "second", so that space is not
    // copied.
    field->editSelectRange(3, 17); // "in bold", the break, "second "
    field->copySelection();
    QKValueRef styles = QKTransferDataStored(kQKTransferTypeStyles);
    ASSERT_NE(styles, nullptr);
    // One entry is stored, the styles; other text types are made from it when they are fetched, as
    // the conversion tests below show.
    EXPECT_EQ(QKTransferDataStoredCount(), 1u);
    Open(u"<>", 1);
    // The ring made from the stored styles is handed on to the field, so the test does not delete
    // it.
    field->pasteParagraphs(field->takeStyledParagraphs(styles), true);
    // The first pasted paragraph joins the "<" before the caret, which moves the bold run from 6
    // to 4: 6 less the selection start 3, plus 1. That line keeps the attributes of the paragraph
    // it was pasted into.
    EXPECT_EQ(TextOf(), u"<in bold\nsecond>");
    // The bold red link run and the second paragraph's attributes came along; the text
    // after the caret joined the last pasted paragraph.
    EXPECT_EQ(Current(), "[<in bold|p0 k0 i0 bg000000](0+4)(4+4 style=87 fore=ff0000 link=here)"
                         "[second>|p10107 k11 i-12 bg102030 m=note](0+6 size=20 font=Mono)(6+1)");
    EXPECT_EQ(QKundolist->getRecord()->kind, 6u);
}

TEST_F(StyledText, AListFieldCopiesItsHilitedLinesWhole) {
    OpenStyled();
    field->setFlag(true, kQKFieldFlagListBehavior);
    QKParagraph *second = field->getCurrentParagraphs()->nextParagraph();
    // In a list field the hilite on the paragraph decides what is copied, so no character range is
    // selected here. The copies belong to the caller.
    second->setWholeSelected(true);
    QKParagraph *copies = field->copySelectedParagraphs();
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(Describe(copies), "[second <263A> line|p10107 k11 i-12 bg102030 m=note](0+6 size=20 font=Mono)(6+7)");
    DeleteRing(copies);
    second->setWholeSelected(false);
    EXPECT_EQ(field->copySelectedParagraphs(), nullptr) << "no hilited line";
}

// A cut deletes only what the clipboard took.
TEST_F(StyledText, CutDeletesOnlyOnceTheClipboardHoldsTheText) {
    struct Case {
        bool push_succeeds;
        std::u16string after;
        uint32_t records;
    };
    // The selection from 4 to 20 spans the break. What stays is "plai" before it and "line" from
    // offset 20 on, joined into one paragraph, with a single undo record for the whole cut.
    const Case cases[] = {
        {false, u"plain bold\nsecond \u263A line", 0},
        {true, u"plailine", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.push_succeeds);
        OpenStyled();
        QKTransferDataReset();
        QKTransferDataSetPushSucceeds(c.push_succeeds);
        field->editSelectRange(4, 20);
        field->cutSelection();
        EXPECT_EQ(TextOf(), c.after);
        EXPECT_EQ(QKundolist->count(), c.records);
        // A cut that the clipboard refused must not mark the field as changed either.
        EXPECT_EQ(field->getStateBits(kQKFieldStateChanged), c.push_succeeds);
    }
    // Nothing selected: nothing stored, nothing deleted.
    OpenStyled();
    QKTransferDataReset();
    field->cutSelection();
    field->copySelection();
    EXPECT_EQ(QKTransferDataStoredCount(), 0u);
    EXPECT_EQ(TextOf(), u"plain bold\nsecond \u263A line");
}

TEST_F(StyledText, CopyRangeAndCutRangeSelectFirst) {
    OpenStyled();
    QKTransferDataSetPushSucceeds(true);
    field->copyRange(0, 6, 10);
    // The range was selected by copyRange itself, and the copy starts with the bold run at 0,
    // since offsets in a copied ring count from its own first character.
    QKParagraph *copied = field->takeStyledParagraphs(QKTransferDataStored(kQKTransferTypeStyles));
    EXPECT_EQ(Describe(copied), "[bold|p0 k0 i0 bg000000](0+4 style=87 fore=ff0000 link=here)");
    DeleteRing(copied);
    field->cutRange(0, 0, 6);
    EXPECT_EQ(TextOf(), u"bold\nsecond \u263A line");
    // A closed field does neither.
    QKTransferDataReset();
    // This field has not been opened and has no paragraphs. The store was just emptied, so a count
    // of 0 shows that the call stored nothing.
    QKField closed;
    closed.copyRange(0, 0, 2);
    EXPECT_EQ(QKTransferDataStoredCount(), 0u);
}

TEST_F(StyledText, PasteGoesToTheFocusedFieldFromTheStoredStyles) {
    OpenStyled();
    QKTransferDataSetPushSucceeds(true);
    field->copyRange(0, 0, 5);
    QKObject *pasted = nullptr;
    QKactivefield = nullptr;
    EXPECT_FALSE(QKdispatcher->paste(pasted, false)) << "no focused field";
    QKactivefield = field;
    // Offset 10 is the end of the first line, so "plain" lands before the break.
    field->editSelectRange(10, 10);
    EXPECT_TRUE(QKdispatcher->paste(pasted, false));
    // Text goes straight into the field; pasted would be set for objects, and it stays null.
    EXPECT_EQ(pasted, nullptr);
    EXPECT_EQ(TextOf(), u"plain boldplain\nsecond \u263A line");
}

TEST_F(StyledText, ADragFromTheSelectionCarriesItsStyles) {
    OpenStyled();
    field->editSelectRange(6, 10);
    // mouseDrag starts from this state, which marks a press inside the selection. The tests set it
    // directly in place of a mouse press.
    field->setState(true, kQKFieldStateInSelection);
    // Set to copy alone so that the check below can tell that mouseDrag put in both actions
    // itself.
    QKdrag.allowed_actions = kQKDragActionCopy;
    field->mouseDrag();
    EXPECT_EQ(QKdragsource, field);
    EXPECT_EQ(QKdrag.allowed_actions, kQKDragActionMove | kQKDragActionCopy);
    // A fetched value has to be released, unlike the one read with QKTransferDataStored in the
    // copy tests.
    QKValueRef styles = QKDragDataFetch(kQKTransferTypeStyles);
    ASSERT_NE(styles, nullptr);
    QKParagraph *carried = field->takeStyledParagraphs(styles);
    QKValueRelease(styles);
    EXPECT_EQ(Describe(carried), "[bold|p0 k0 i0 bg000000](0+4 style=87 fore=ff0000 link=here)");
    DeleteRing(carried);
}

// The drop of a local drag: into the field the text came from (moved or copied there), or
// into another field (copied, and taken from the source on a move).
TEST_F(StyledText, DropsInsertTheDraggedStyles) {
    struct Case {
        const char *name;
        bool same_field;
        uint32_t action;
        std::u16string source_after;
        std::u16string target_after;
    };
    // Dropping at offset 0 within the field puts "bold" before "plain "; a move also takes the old
    // "bold" away, a copy leaves it. For these two rows target_after is not read. With two fields
    // the drop makes "boldxy", and the source loses the word on a move alone.
    const Case cases[] = {
        {"move within", true, kQKDragActionMove, u"boldplain \nsecond \u263A line", u""},
        {"copy within", true, kQKDragActionCopy, u"boldplain bold\nsecond \u263A line", u""},
        {"copy to another", false, kQKDragActionCopy, u"plain bold\nsecond \u263A line", u"boldxy"},
        {"move to another", false, kQKDragActionMove, u"plain \nsecond \u263A line", u"boldxy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenStyled();
        field->editSelectRange(6, 10);
        field->setState(true, kQKFieldStateInSelection);
        field->mouseDrag();
        QKField *target = c.same_field ? field : OtherField(u"xy");
        target->setState(true, kQKFieldStateDragOver);
        target->setLastMouse(-30000, -30000); // before the text: offset 0
        QKdrag.source = field;
        QKdrag.target = target;
        QKdrag.accepted_action = c.action;
        QKdispatcher->performDrop(false);
        // TextOf reads field, the source of the drag in each row; another target is read with
        // editCopyText.
        EXPECT_EQ(TextOf(), c.source_after);
        if (!c.same_field) {
            QKStringRef text = nullptr;
            ASSERT_TRUE(target->editCopyText(text));
            EXPECT_EQ(Units(text), Units(Text16(c.target_after)));
            QKValueRelease(text);
            QKParagraph *p = target->getCurrentParagraphs();
            EXPECT_NE(Describe(p).find("(0+4 style=87 fore=ff0000 link=here)"), std::string::npos) << Describe(p);
        }
        EXPECT_FALSE(target->getStateBits(kQKFieldStateDragOver)) << "the drop caret goes";
        field->setState(false, kQKFieldStateInSelection);
        // The drag's data is given up before the next row starts a drag of its own.
        QKdragdata->releaseSourcePasteboard();
    }
}

// Dropped back inside its own selection the text stays where it is.
TEST_F(StyledText, ADropInsideTheDraggedSelectionChangesNothing) {
    OpenStyled();
    field->editSelectRange(4, 10); // "n bold"
    field->setState(true, kQKFieldStateInSelection);
    field->mouseDrag();
    // A point over a character inside the selection, found through the field's own hit testing.
    int16_t at_x = 0, at_y = 0;
    int32_t start = -1, end = -1;
    bool found = false;
    // Scans a grid of points until one hits a character from 5 to 9. Offset 4 is left out because
    // it is the edge of the selection. Searching keeps the test free of fixed font widths.
    for (int16_t y = 0; y < 100 && !found; y += 2)
        for (int16_t x = -100; x < 400 && !found; x++)
            if (field->locateCharAtPoint(x, y, false, false, false, false, start, end) && start > 4 && start < 10)
                found = true, at_x = x, at_y = y;
    ASSERT_TRUE(found);
    field->setLastMouse(at_x, at_y);
    field->setState(true, kQKFieldStateDragOver);
    QKdrag.source = QKdrag.target = field;
    QKdrag.accepted_action = kQKDragActionMove;
    QKdispatcher->performDrop(false);
    EXPECT_EQ(TextOf(), u"plain bold\nsecond \u263A line");
    // The text alone could also match after a delete and an insert at the same spot; the empty
    // undo list shows that no edit took place.
    EXPECT_EQ(QKundolist->count(), 0u) << "no edit";
    EXPECT_FALSE(field->getStateBits(kQKFieldStateDragOver));
}

// ---------------------------------------------------------------------------------------
// Imports.

std::vector<std::string> Texts(QKParagraph *ring) {
    std::vector<std::string> out;
    // A null ring gives an empty vector, which differs from a ring with one empty paragraph, {""}.
    if (QKParagraph *p = ring)
        do {
            out.push_back(Units(p->getText()));
            p = p->nextParagraph();
        } while (p != ring);
    return out;
}

TEST_F(StyledText, ImportTextCutsAtLineFeedsOnly) {
    struct Case {
        std::string input;
        std::vector<std::string> paragraphs;
    };
    // The number of paragraphs is the number of line feeds plus one, so empty input gives one and
    // "\n\n" gives three. A carriage return is kept as text and shows as <D>.
    const Case cases[] = {
        {"a\r\nb", {"a<D>", "b"}},
        {"", {""}},
        {"a\n", {"a", ""}},
        {"\n\n", {"", "", ""}},
        {"one\rtwo", {"one<D>two"}},
        {"x\ny\nz", {"x", "y", "z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        QKCharSpan native;
        native.chars = c.input.data();
        native.length = uint32_t(c.input.size());
        QKParagraph *ring = field->importText(native, false);
        EXPECT_EQ(Texts(ring), c.paragraphs);
        EXPECT_EQ(ring->getOwner(), field);
        DeleteRing(ring);
        std::u16string wide(c.input.begin(), c.input.end());
        QKCharSpan unicode;
        unicode.chars = reinterpret_cast<const char *>(wide.data());
        // The length counts bytes, so it is twice the number of UTF-16 units: "a\r\nb" has 4 units
        // and 8 bytes.
        unicode.length = uint32_t(wide.size() * 2);
        ring = field->importText(unicode, true);
        EXPECT_EQ(Texts(ring), c.paragraphs) << "as UTF-16";
        DeleteRing(ring);
    }
    // UTF-16 beyond the native range stays what it was; a line feed's unit is 10 only.
    std::u16string wide = u"\u263A\u0a0a\nz";
    QKCharSpan unicode;
    unicode.chars = reinterpret_cast<const char *>(wide.data());
    unicode.length = uint32_t(wide.size() * 2);
    QKParagraph *ring = field->importText(unicode, true);
    // U+0A0A consists of two bytes of value 10. A search by bytes would cut there; a search by
    // units does not.
    EXPECT_EQ(Texts(ring), (std::vector<std::string>{"<263A><A0A>", "z"}));
    DeleteRing(ring);
}

TEST_F(StyledText, TheSinkAppliesBothRecordsInTheirOwnColourOrders) {
    QKCharSpan nothing;
    // Empty input gives a ring with one empty paragraph, to which the sink then adds.
    QKParagraph *ring = field->importText(nothing, false);
    QKStringRef meta = Str("m");
    QKImportParagraphStyle paragraph = {};
    paragraph.text_align = 2;
    paragraph.list_style = kQKListStyleDecimal;
    paragraph.list_depth = 2;
    paragraph.first_indent = -10;
    paragraph.space_above = 4;
    paragraph.back_color = 0x112233;   // a pixel, as it is
    // Zero is a colour like any other, so a colour that is not given needs this value; leaving the
    // zero from the initialiser would set one.
    paragraph.border_color = kQKImportColorNone;
    paragraph.metadata = meta;
    EXPECT_TRUE(QKTextImportSink(&ring, &paragraph, nullptr));
    QKNameRef link = Name("go");
    QKImportRunStyle run = {};
    run.fore_color = 0x336699;         // red 0x99, green 0x66, blue 0x33
    run.back_color = 0x0000ff;         // red
    run.font_name = "Mono";
    run.text_size = 20;
    run.text_style = kBold;
    run.shift = 3;
    run.link_text = link;
    run.metadata = meta;
    run.native = true;
    run.text = "hi";
    run.length = 2;
    // With a run and no paragraph record, the text goes to the end of the last paragraph in the
    // ring.
    EXPECT_TRUE(QKTextImportSink(&ring, nullptr, &run));
    const char16_t wide[] = u"\u263A!";
    QKImportRunStyle plain = {};
    plain.fore_color = plain.back_color = kQKImportColorNone;
    plain.font_name = "";
    plain.text = wide;
    // The record is not marked native, so the text is UTF-16, and the length counts units and not
    // bytes: U+263A and "!" make 2.
    plain.length = 2;
    EXPECT_TRUE(QKTextImportSink(&ring, nullptr, &plain));
    QKImportRunStyle empty = plain;
    empty.length = 0;
    EXPECT_TRUE(QKTextImportSink(&ring, nullptr, &empty)) << "adds nothing";
    EXPECT_EQ(Describe(ring), "[|p0 k0 i0 bg000000]"
                              "[hi<263A>!|p10127 k52 i-10 bg112233 m=m]"
                              "(0+2 style=87 size=20 font=Mono fore=996633 back=ff0000 shift=3 link=go meta=m)(2+2)");
    // The ring still starts at the empty paragraph, so the one the sink added is next.
    QKBlock *first = ring->nextParagraph()->getBlocks();
    QKColor fore;
    ASSERT_TRUE(first->getForeColor(fore));
    // An 8-bit component is widened by 257, which repeats the byte: 0x99 becomes 0x9999.
    EXPECT_EQ(fore.red, 0x99 * 257);
    EXPECT_EQ(fore.blue, 0x33 * 257);
    EXPECT_EQ(ring->nextParagraph()->getListDepth(), 1) << "depth 2 is stored less one";
    // A record that sets nothing gives a paragraph without attributes.
    QKImportParagraphStyle none = {};
    none.back_color = none.border_color = kQKImportColorNone;
    QKTextImportSink(&ring, &none, nullptr);
    // The ring's previous paragraph is its last, the one just added. A null pointer means that no
    // attributes were made for it at all.
    EXPECT_EQ(ring->prevParagraph()->getAttributes(), nullptr);
    QKValueRelease(meta);
    QKValueRelease(link);
    DeleteRing(ring);
}

TEST_F(StyledText, AppendNewParagraphStartsAnEmptyRing) {
    QKParagraph *ring = nullptr;
    QKImportParagraphStyle style = {};
    style.text_align = 1;
    style.back_color = style.border_color = kQKImportColorNone;
    // With a null ring the new paragraph becomes the head; the next one goes behind it and the
    // head stays. Without a style record the paragraph gets no attributes.
    QKParagraph *p = field->appendNewParagraph(ring, &style);
    ASSERT_EQ(p, ring);
    EXPECT_EQ(p->getOwner(), field);
    EXPECT_EQ(p->getTextAlign(), 1);
    QKParagraph *q = field->appendNewParagraph(ring, nullptr);
    EXPECT_EQ(ring->nextParagraph(), q);
    EXPECT_EQ(q->getAttributes(), nullptr);
    DeleteRing(ring);
}

// ---------------------------------------------------------------------------------------
// Replacing a card's text.

TEST_F(StyledText, SetPlainTextReplacesTheTextAndEndsTheImport) {
    OpenStyled();
    QKCharSpan bytes;
    bytes.assignCString("new\r\ntext");
    EXPECT_TRUE(field->setPlainText(0, bytes, false));
    // The carriage return stays at the end of the first paragraph and the line feed makes the
    // second, hence two paragraphs.
    EXPECT_EQ(TextOf(), u"new\r\ntext");
    EXPECT_EQ(Paragraphs(), 2u);
    EXPECT_FALSE(field->getStateBits(kQKFieldStateImporting));
}

// An import that fails (here for want of memory; the readers take any text) fails cleanly:
// status error with no error number, the text as it was, the import state ended;
// setHTMLText refuses while another import runs.
TEST_F(StyledText, TheStyledFormatsFailCleanly) {
    OpenStyled();
    std::string before = Current();
    QKStringRef value = Str("<p>x</p>");
    struct Case {
        const char *name;
        bool importing;
        std::function<bool(QKExecutionContext &)> set;
        uint32_t status;
        const char *result;
    };
    const Case cases[] = {
        {"htmlText while importing", true,
         [&](QKExecutionContext &ctx) { return field->setHTMLText(ctx, 0, value); }, kQKExecutionStatusNormal,
         "can't set HTMLtext while images are loading"},
        {"rtfText without memory", false,
         [&](QKExecutionContext &ctx) {
             // The failure is armed just around the call and switched off before returning, so the
             // strings built by the checks below are not hit by it.
             QKMemoryArmFailure(1, true);
             bool set = field->setRTFText(ctx, 0, value);
             QKMemoryArmFailure(0, false);
             return set;
         },
         kQKExecutionStatusError, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKExecutionContext ctx;
        // Clears what an earlier case left, so the text read at the end comes from this call or is
        // empty.
        ctx.setTheResultToEmpty();
        field->setState(c.importing, kQKFieldStateImporting);
        EXPECT_FALSE(c.set(ctx));
        EXPECT_EQ(ctx.status, c.status);
        EXPECT_EQ(executionErrors(), "") << "no error number";
        // The state must be as the case set it: a refused call may not end the import that is
        // running, and a failed one must end its own.
        EXPECT_EQ(field->getStateBits(kQKFieldStateImporting), c.importing);
        EXPECT_EQ(Current(), before);
        QKValueRef result = QKresult->getValueRef();
        bool text = result != nullptr && QKValueGetTypeCode(result) == kQKValueTypeCodeString;
        EXPECT_EQ(text ? Text(result) : "", c.result);
    }
    field->setState(false, kQKFieldStateImporting);
    QKValueRelease(value);
}

// ---------------------------------------------------------------------------------------
// The transfer conversions, over the template field: what a fetch gives in each type is what
// the field's own exporter makes of the same paragraphs.

class TransferConversions : public StyledText {
protected:
    void SetUp() override {
        StyledText::SetUp();
        // The field takes a slot in the template table, which is indexed from
        // kQKTemplateKindFirst, so that the clipboard's conversions run over it.
        QKtemplates[9 - kQKTemplateKindFirst] = field;
        QKTransferDataSetPushSucceeds(true);
    }
    void TearDown() override {
        // The slot is cleared before the base class closes the field, so the table does not point
        // at a field on its way out.
        QKtemplates[9 - kQKTemplateKindFirst] = nullptr;
        StyledText::TearDown();
    }
    std::string Fetch(uint32_t type) {
        QKValueRef value = nullptr;
        // Data comes back as raw bytes, strings with "str:" in front, and other types as their
        // code, so a wrong kind of value cannot pass for the right text.
        if (!QKclipboarddata->fetch(type, value))
            return "<fails>";
        std::string out;
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeData)
            out = DataBytes(static_cast<QKDataRef>(value));
        else if (QKValueGetTypeCode(value) == kQKValueTypeCodeString)
            out = "str:" + Units(static_cast<QKStringRef>(value));
        else
            out = "<kind " + std::to_string(QKValueGetTypeCode(value)) + ">";
        QKValueRelease(value);
        return out;
    }
    // The exports of the field's own paragraphs.
    std::string OwnRTF() {
        QKStringRef rtf = nullptr;
        EXPECT_TRUE(field->exportRTF(field->getCurrentParagraphs(), 0, kQKFieldTextEnd, rtf));
        QKDataRef bytes = nullptr;
        // The encoding call also releases the string, so just the bytes are left to release here.
        EXPECT_TRUE(QKStringEncodeAndRelease(rtf, kQKStringEncodingNative, false, bytes));
        std::string out = DataBytes(bytes);
        QKValueRelease(bytes);
        return out;
    }
    std::string OwnHTML() {
        QKDataRef html = nullptr;
        EXPECT_TRUE(field->exportHTML(field->getCurrentParagraphs(), 0, kQKFieldTextEnd, false, html));
        std::string out = DataBytes(html);
        QKValueRelease(html);
        return out;
    }
};

TEST_F(TransferConversions, CopiedStylesReadInEveryTextTypeAsTheFieldExportsThem) {
    OpenStyled();
    // 24 is the whole text: 10 characters, the break and 13 more. The exports below cover the same
    // paragraphs, so the two can be compared byte for byte.
    field->editSelectRange(0, 24);
    field->copySelection();
    ASSERT_EQ(QKTransferDataStoredCount(), 1u);
    std::string rtf = OwnRTF(), html = OwnHTML();
    // Guards the comparison: two exports that both lost the bold run would otherwise match.
    ASSERT_NE(rtf.find("\\b"), std::string::npos) << "the bold run is in the field's own RTF";
    EXPECT_EQ(Fetch(kQKTransferTypeRTF), rtf);
    EXPECT_EQ(Fetch(kQKTransferTypeHTML), html);
    // Plain text: no list label before the numbered second line.
    EXPECT_EQ(Fetch(kQKTransferTypeText), "str:plain bold<A>second <263A> line");
    // 24 units make 48 bytes, low byte first. The length is given because the literal contains
    // zeros; U+263A is the pair ":&".
    EXPECT_EQ(Fetch(kQKTransferTypeUnicode), std::string("p\0l\0a\0i\0n\0 \0b\0o\0l\0d\0\n\0s\0e\0c\0o\0n\0d\0 \0:& \0l\0i\0n\0e\0", 48));
    EXPECT_EQ(Fetch(kQKTransferTypeStyledText), "<kind 6>");
    EXPECT_EQ(Fetch(kQKTransferTypeImage), "<fails>");
    EXPECT_EQ(Fetch(kQKTransferTypeObjects), "<fails>");
}

// Plain text stored reads back as UTF-16 and as the RTF the field makes of that text; rtf
// then html leave one styles entry, the html's.
TEST_F(TransferConversions, StoredTextAndStyledFormsNormalise) {
    Open(u"a\nb", 0);
    // The expected RTF is made by the field from the same two lines before the plain text is
    // stored.
    std::string rtf = OwnRTF();
    QKStringRef text = Str("a\nb");
    ASSERT_TRUE(QKclipboarddata->store(kQKTransferTypeText, text));
    QKValueRelease(text);
    EXPECT_EQ(Fetch(kQKTransferTypeUnicode), std::string("a\0\n\0b\0", 6));
    EXPECT_EQ(Fetch(kQKTransferTypeText), "str:a<A>b");
    EXPECT_EQ(Fetch(kQKTransferTypeRTF), rtf);

    // Both forms are stored between beginStore and endStore, as one set of data. The RTF says "a"
    // and "b", the HTML "first" and "second", so the text fetched afterwards tells which of them
    // was kept.
    ASSERT_TRUE(QKclipboarddata->beginStore());
    QKDataRef rtf_bytes = nullptr, html = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(rtf.data(), uint32_t(rtf.size()), rtf_bytes));
    ASSERT_TRUE(QKclipboarddata->store(kQKTransferTypeRTF, rtf_bytes));
    const char page[] = "<p>first</p><p><b>second</b></p>";
    // One less than the array's size leaves out the zero that ends the literal.
    ASSERT_TRUE(QKDataCreateWithBytes(page, sizeof page - 1, html));
    ASSERT_TRUE(QKclipboarddata->store(kQKTransferTypeHTML, html));
    ASSERT_TRUE(QKclipboarddata->endStore());
    EXPECT_EQ(QKTransferDataStoredCount(), 1u);
    EXPECT_EQ(Fetch(kQKTransferTypeText), "str:first<A>second");
    // The paragraphs are made for the given field and belong to the caller, who deletes the ring.
    QKParagraph *pasted = QKclipboarddata->fetchParagraphs(field);
    EXPECT_NE(Describe(pasted).find("[second|"), std::string::npos) << Describe(pasted);
    EXPECT_NE(Describe(pasted).find("style="), std::string::npos) << "the bold run came along";
    DeleteRing(pasted);
    QKValueRelease(rtf_bytes);
    QKValueRelease(html);
}

} // namespace
