// The button's record over memory streams: a button with every field round trips at 7000
// and at 5500 (the older string form) and saves again to the same bytes; the record's own
// cases (menu modes written one lower, a mode byte naming no mode, the menu history only
// where it is kept, margins of 4 left out, the family's four bits, the old versions' menu
// buttons and insets); the accelerator key of a Mac Roman file; card-hilite records that
// give the next byte back; and records cut at every byte.
#include "objects/object_test_support.h"
#include "stacks/stream_test_support.h"

#include "controls/button.h"
#include "formats/stream_primitives.h"
#include "objects/object_record.h"
#include "stacks/logical_font_table.h"
#include "stacks/object_pickle.h"
#include "stacks/record_children.h"
#include "util/filters.h"

#include <string>

namespace {

// Fixture for saving and loading over memory streams. The stream version and character translation
// are globals, so tests and helpers that change them put them back, and TearDown resets them again
// in case a test stopped early.
class ButtonRecords : public ObjectWorld {
protected:
    // The stream globals get known values after the base set-up: swapped bytes, version 7000 and
    // no character translation. The tests compare byte counts and whole records, so a value left
    // over from another test would change their results.
    void SetUp() override {
        ObjectWorld::SetUp();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
        QKStreamTranslateChars = false;
    }
    // The font table is finalized before the base class tears its world down, the reverse of the
    // order in SetUp.
    void TearDown() override {
        QKstackfileversion = 7000;
        QKStreamTranslateChars = false;
        QKLogicalFontTableFinalize();
        ObjectWorld::TearDown();
    }
    // The record, then the end tag (the readers of the record's open lists stop at it).
    std::string save(QKControl *control, uint32_t version, uint32_t part = 0) {
        // The writer takes its version from this global, while load() passes the version as an
        // argument. It goes back to 7000 before returning, so a save at 2000 or 5500 does not leak
        // into the next step.
        QKstackfileversion = version;
        Writer out;
        // Cleared for each save, so that two saves of the same button start from the same offset
        // and can be compared byte for byte.
        QKsaveoffset = {0, 0};
        EXPECT_EQ(QKRecordSaveControl(control, out.get(), part, false), kQKStreamOk);
        EXPECT_EQ(QKStreamWriteUInt8(kQKRecordTagEnd, out.get()), kQKStreamOk);
        QKstackfileversion = 7000;
        return out.bytes();
    }
    // The button read back; r_next is the byte the reader left for the caller (-1: none).
    QKButton *load(const std::string &bytes, uint32_t version, uint32_t &r_status, int *r_next = nullptr) {
        // QKRecordLoadControl expects the caller to have read the tag, so the first byte is taken
        // off here. On empty input that read fails, and the function returns null with r_next
        // untouched.
        Reader in(bytes);
        uint8_t tag = 0;
        r_status = QKStreamReadUInt8(tag, in.get());
        if (r_status != kQKStreamOk)
            return nullptr;
        QKControl *control = nullptr;
        r_status = QKRecordLoadControl(tag, nullptr, in.get(), version, control);
        // Reads one byte past the record, whether or not the load succeeded. This shows where the
        // reader left the stream: a reader that swallowed the following tag would make this byte
        // wrong or give -1.
        if (r_next != nullptr) {
            uint8_t next = 0;
            *r_next = QKStreamReadUInt8(next, in.get()) == kQKStreamOk ? next : -1;
        }
        if (r_status != kQKStreamOk)
            return nullptr;
        EXPECT_EQ(control->getType(), kQKObjectTypeButton);
        return static_cast<QKButton *>(control);
    }
    // Saves and loads at the same version. The button returned belongs to the caller, who deletes
    // it. It is null when the load failed, so callers assert on it before use.
    QKButton *roundTrip(QKButton &b, uint32_t version, std::string *r_bytes = nullptr) {
        std::string bytes = save(&b, version);
        uint32_t status = 0;
        QKButton *back = load(bytes, version, status);
        EXPECT_EQ(status, kQKStreamOk) << version;
        if (r_bytes != nullptr)
            *r_bytes = bytes;
        return back;
    }
    // Takes the setter as a member pointer, so that label, menu text and accelerator text share
    // one path. The local reference is dropped right after the call, so the button has to hold its
    // own for later reads.
    void setText(QKButton &b, void (QKButton::*setter)(QKStringRef), const char *text) {
        QKStringRef s = Str(text);
        (b.*setter)(s);
        QKValueRelease(s);
    }
    // A button with something in every field of the record.
    void fill(QKButton &b) {
        b.assignNameFromCString("Every");
        b.setId(1234);
        // The qualified call runs QKObject's own setRect and passes by any override, so the
        // rectangle is stored just as given.
        b.QKObject::setRect({10, 20, 120, 24});
        // The style is a field of several bits, so it is cleared before the menu style is set;
        // otherwise bits of the old style could remain. Clearing the shared hilite makes the two
        // hilites at the end separate card records.
        b.setFlag(false, kQKButtonFlagStyle | kQKButtonFlagSharedHilite);
        b.setFlag(true, kQKButtonStyleMenu);
        // The space after \xe9 ends the hex escape. The accented character lands at index 3, which
        // the round-trip test reads back by position.
        setText(b, &QKButton::setLabelText, "Caf\xe9 label");
        b.setLabelWidthValue(60);
        b.setFlag(true, kQKButtonFlagHasLabelWidth);
        // Four different values, none of them 4, so that margins read back in the wrong order or
        // left out of the record show up.
        b.leftMargin = 6, b.rightMargin = 7, b.topMargin = 2, b.bottomMargin = 3;
        QKNameRef menu = Name("Menu stack");
        b.setMenuNameRef(menu);
        QKValueRelease(menu);
        setText(b, &QKButton::setMenuTextRef, "One\nTwo\nThree");
        // Fits in the four bits that the record keeps (0 to 15), so it comes back unchanged.
        b.setFamily(9);
        b.setMenuMouseButton(3);
        b.setMenuModeValue(kQKMenuModeOption);
        // A history other than 1 survives only because the mode above is option and the button has
        // a menu; with a pulldown mode it would load as 1.
        b.setMenuHistoryValue(2);
        b.setMenuLinesValue(7);
        b.setFlag(true, kQKButtonFlagHasMenuLines);
        setText(b, &QKButton::setAcceleratorTextRef, "Ctrl+O");
        b.setAccelerator('o', 2);
        b.setMnemonicValue(2);
        // Each slot gets its own id (100, 101 and so on), so an icon loaded into the wrong slot is
        // noticed.
        for (uint32_t slot = 0; slot < kQKButtonIconSlotCount; slot++)
            b.setIconId(slot, 100 + slot);
        b.setIconGravity(9);
        // These two card hilites end the record at 6 bytes each.
        // RecordsCutAtEveryByteFailOrEndWhereARecordMayEnd counts back 6 and 12 bytes from the
        // end, so adding or removing a hilite here means changing its boundaries too.
        b.setHilite(501, 1);
        b.setHilite(502, 0);
    }
};

// Turns a rectangle into "x,y,width,height", so that one comparison covers all four numbers and a
// failure prints them.
std::string Show(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

TEST_F(ButtonRecords, EveryFieldComesBackAndSavesAgainToTheSameBytes) {
    // Both versions run through the same checks, as the strings are stored in a different form at
    // 5500 than at 7000.
    for (uint32_t version : {7000u, 5500u}) {
        QKButton b;
        fill(b);
        std::string first;
        QKButton *back = roundTrip(b, version, &first);
        ASSERT_NE(back, nullptr) << version;
        EXPECT_EQ(Text(back->getName()), "Every");
        EXPECT_EQ(back->getFlags(), b.getFlags()) << version;
        EXPECT_EQ(Show(back->getRect()), "10,20,120,24");
        EXPECT_EQ(Text(back->getLabelText()), Text(b.getLabelText())) << version;
        EXPECT_EQ(QKStringGetCharAtIndex(back->getLabelText(), 3), u'\u00e9') << "a native character in both forms";
        EXPECT_EQ(back->getLabelWidth(), 60);
        EXPECT_EQ(back->leftMargin, 6);
        EXPECT_EQ(back->rightMargin, 7);
        EXPECT_EQ(back->topMargin, 2);
        EXPECT_EQ(back->bottomMargin, 3);
        ASSERT_NE(back->getMenuName(), nullptr);
        EXPECT_EQ(Text(back->getMenuName()), "Menu stack");
        EXPECT_EQ(Text(back->getMenuText()), "One\nTwo\nThree");
        EXPECT_EQ(back->getFamily(), 9);
        EXPECT_EQ(back->getMenuMouseButton(), 3) << "a menu mouse button of 3 survives";
        EXPECT_EQ(back->getMenuMode(), kQKMenuModeOption);
        EXPECT_EQ(back->getMenuHistory(), 2);
        EXPECT_EQ(back->getMenuLines(), 7);
        EXPECT_EQ(Text(back->getAcceleratorText()), "Ctrl+O");
        EXPECT_EQ(back->getAcceleratorKey(), 'o');
        EXPECT_EQ(back->getAcceleratorModifiers(), 2);
        EXPECT_EQ(back->getMnemonic(), 2);
        for (uint32_t slot = 0; slot < kQKButtonIconSlotCount; slot++)
            EXPECT_EQ(back->getIconId(slot), 100 + slot) << "slot " << slot << " at " << version;
        EXPECT_EQ(back->getIconGravity(), 9);
        EXPECT_TRUE(back->getHilite(501));
        EXPECT_FALSE(back->getHilite(502));
        // Saving the loaded button again catches what the getters above do not read: a field
        // dropped or altered by the load changes the bytes. Hex makes the difference readable in a
        // failure.
        EXPECT_EQ(Hex(save(back, version)), Hex(first)) << "saved again at " << version;
        delete back;
    }
}

// The byte of the record that holds the menu mode: the two records differ only there.
size_t ModeOffset(const std::string &a, const std::string &b) {
    // Compares only up to the shorter record, so two records of unequal length are never read past
    // their end.
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i])
            return i;
    // Reached when the common length holds no difference, as with equal records; the caller
    // asserts against it before using the offset as an index.
    return std::string::npos;
}

TEST_F(ButtonRecords, MenuModesAboveFiveAreWrittenOneLowerAndAByteNamingNoModeLoadsAsNone) {
    // Two new buttons that get nothing but a mode, so the first differing byte of their records is
    // the mode byte.
    QKButton tabbed, pulldown;
    tabbed.setMenuModeValue(kQKMenuModeTabbed);
    pulldown.setMenuModeValue(kQKMenuModePulldown);
    std::string with_tabbed = save(&tabbed, 7000), with_pulldown = save(&pulldown, 7000);
    size_t at = ModeOffset(with_tabbed, with_pulldown);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(uint8_t(with_tabbed[at]), 1);
    EXPECT_EQ(uint8_t(with_pulldown[at]), 6) << "mode 7 is written as 6";
    struct Case {
        uint8_t byte;
        // Bytes 0 and 1 load as themselves, and 6 to 10 load one higher, undoing the shift of the
        // save: 6 gives 7 and 10 gives 11. The other bytes tried (2, 5, 11, 255) fall back to 0.
        uint8_t mode;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {5, 0}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 0}, {255, 0}};
    for (const Case &c : cases) {
        // Each case patches a fresh copy of the same record, so modes that the setter was never
        // given can be tried and no case sees the byte of the one before.
        std::string bytes = with_tabbed;
        bytes[at] = char(c.byte);
        uint32_t status = 0;
        QKButton *back = load(bytes, 7000, status);
        ASSERT_NE(back, nullptr) << int(c.byte);
        EXPECT_EQ(back->getMenuMode(), c.mode) << "byte " << int(c.byte);
        delete back;
    }
}

TEST_F(ButtonRecords, TheMenuHistoryIsKeptOnlyForOptionAndTabbedButtonsWithAMenu) {
    struct Case {
        uint8_t mode;
        const char *text;
        bool named;
        uint16_t history;
    } cases[] = {
        {kQKMenuModeOption, "a\nb\nc", false, 3}, {kQKMenuModeTabbed, "a\nb\nc", false, 3},
        {kQKMenuModeTabbed, "", true, 3},         {kQKMenuModeOption, "", false, 1},
        {kQKMenuModePulldown, "a\nb\nc", false, 1}, {kQKMenuModePopup, "a\nb\nc", true, 1},
    };
    // The value 3 is set in each case, and 1, the value of a new button, comes back where the
    // history is not kept. A menu counts if it has text or a name: tabbed with an empty text but a
    // name keeps 3, option with neither gives 1.
    for (const Case &c : cases) {
        QKButton b;
        b.setMenuModeValue(c.mode);
        setText(b, &QKButton::setMenuTextRef, c.text);
        if (c.named) {
            QKNameRef name = Name("m");
            b.setMenuNameRef(name);
            QKValueRelease(name);
        }
        b.setMenuHistoryValue(3);
        QKButton *back = roundTrip(b, 7000);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getMenuHistory(), c.history) << int(c.mode) << " '" << c.text << "' " << c.named;
        delete back;
    }
}

TEST_F(ButtonRecords, MarginsOfFourAreLeftOutAndAnyOtherMarginWritesAllFour) {
    QKButton plain, wider;
    wider.leftMargin = 5;
    std::string short_record = save(&plain, 7000), long_record = save(&wider, 7000);
    // Four margins at two bytes each make the 8 bytes. The two buttons differ in nothing but
    // leftMargin, their flags included, so the save has to decide by the margin values.
    EXPECT_EQ(long_record.size(), short_record.size() + 8);
    uint32_t status = 0;
    QKButton *back = load(short_record, 7000, status);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->leftMargin, 4);
    EXPECT_EQ(back->bottomMargin, 4);
    EXPECT_TRUE(back->getFlag(kQKButtonFlagDefaultMargins));
    delete back;
    back = load(long_record, 7000, status);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->leftMargin, 5);
    // The right margin is still 4 but was written with the others; one margin that differs is
    // enough to clear the default-margins flag on loading.
    EXPECT_EQ(back->rightMargin, 4);
    EXPECT_FALSE(back->getFlag(kQKButtonFlagDefaultMargins));
    delete back;
}

TEST_F(ButtonRecords, TheFamilyKeepsItsLowFourBits) {
    QKButton b;
    // 17 is binary 10001; its low four bits are 0001, which gives the 1 expected below.
    b.setFamily(17);
    QKButton *back = roundTrip(b, 7000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getFamily(), 1) << "a family of 17 is saved as 1";
    delete back;
}

TEST_F(ButtonRecords, OldFilesMakeMenuButtonsOfNamedMenusAndTakeTheFocusBorderOff) {
    struct Case {
        bool named, default_button, auto_arm;
        const char *rect;
        uint32_t style;
        bool opaque;
    } cases[] = {
        {true, false, false, "12,22,116,20", kQKButtonStyleMenu, true},
        {false, true, false, "14,24,112,16", kQKButtonStylePlain, false},
        {false, false, true, "10,20,120,24", kQKButtonStylePlain, true},
    };
    for (const Case &c : cases) {
        QKButton b;
        b.QKObject::setRect({10, 20, 120, 24});
        // Opaque is cleared before the save, so where a case expects it set, the load must have
        // set it.
        b.setFlag(false, kQKObjectFlagOpaque);
        b.setFlag(c.default_button, kQKButtonFlagDefault);
        b.setFlag(c.auto_arm, kQKButtonFlagAutoArm);
        if (c.named) {
            QKNameRef name = Name("Menu");
            b.setMenuNameRef(name);
            QKValueRelease(name);
        }
        QKButton *back = roundTrip(b, 2000);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Show(back->getRect()), c.rect) << c.named << c.default_button << c.auto_arm;
        EXPECT_EQ(back->getStyle(), c.style);
        EXPECT_EQ(back->getFlag(kQKObjectFlagOpaque), c.opaque);
        EXPECT_TRUE(back->getFlag(kQKObjectFlagTraversalOn));
        EXPECT_EQ(back->getFlag(kQKButtonFlagAutoArm), c.auto_arm && !c.named);
        delete back;
    }
}

// Keys 128-255 are in the file's character set: converted only when the file is Mac Roman,
// so that a save and a load of a native file keep them.
TEST_F(ButtonRecords, AnAcceleratorKeyIsConvertedOnlyFromAMacRomanFile) {
    // One key below 128, two in the range that the table converts, and one above 255, which must
    // pass through unchanged in both kinds of file.
    for (uint16_t key : {uint16_t('a'), uint16_t(0x8e), uint16_t(0xe9), uint16_t(0xffbe)}) {
        QKButton b;
        b.setAccelerator(key, 2);
        std::string bytes = save(&b, 2400);
        uint32_t status = 0;
        QKButton *back = load(bytes, 2400, status);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getAcceleratorKey(), key) << "a native file keeps " << key;
        EXPECT_EQ(save(back, 2400), bytes) << "and saves it unchanged";
        delete back;
        // Translation is on for this one load and off again before the assertion, so a failed
        // assertion does not leave it on.
        QKStreamTranslateChars = true;
        back = load(bytes, 2400, status);
        QKStreamTranslateChars = false;
        ASSERT_NE(back, nullptr);
        // The same range test as the load has to make: the table is consulted for 128 to 255 only,
        // which also keeps a key such as 0xffbe from being used as an index.
        uint16_t expected = key >= 128 && key < 256 ? QKMacRomanToNativeTable[key] : key;
        EXPECT_EQ(back->getAcceleratorKey(), expected) << "from Mac Roman " << key;
        delete back;
    }
    // If the table mapped 0x8e to itself, a load that never converted anything would pass the
    // cases above for that key.
    EXPECT_NE(QKMacRomanToNativeTable[0x8e], 0x8e) << "the case needs a key that the table changes";
}

TEST_F(ButtonRecords, CardHiliteRecordsGiveTheNextByteBack) {
    QKButton b;
    // Without this the three hilites below would all go to the one shared record, and there would
    // be no list to read to its end.
    b.setFlag(false, kQKButtonFlagSharedHilite);
    b.setHilite(7, 1);
    b.setHilite(8, 1);
    b.setHilite(9, 0);
    std::string bytes = save(&b, 7000);
    uint32_t status = 0;
    int next = -1;
    QKButton *back = load(bytes, 7000, status, &next);
    ASSERT_NE(back, nullptr);
    // The reader finds the end of the hilite records by reading a tag that is not one of theirs.
    // It has to put that byte back, or the end tag would be lost to the caller.
    EXPECT_EQ(next, kQKRecordTagEnd) << "the byte after the last record is the caller's";
    EXPECT_TRUE(back->getHilite(7));
    EXPECT_TRUE(back->getHilite(8));
    EXPECT_FALSE(back->getHilite(9));
    delete back;
}

TEST_F(ButtonRecords, OneCardSavedWritesThatCardsHiliteAloneAndASharedHiliteNone) {
    QKButton shared, own;
    own.setFlag(false, kQKButtonFlagSharedHilite);
    shared.setHilite(0, 1);
    own.setHilite(7, 1);
    own.setHilite(8, 1);
    // Card 7 asked for by number against 0, which saves every card. A card-hilite record takes 6
    // bytes, so the sizes differ by exactly the shared record.
    EXPECT_EQ(save(&shared, 7000, 7).size() + 6, save(&shared, 7000, 0).size()) << "the shared record goes";
    std::string for_seven = save(&own, 7000, 7);
    EXPECT_EQ(for_seven.size() + 6, save(&own, 7000, 0).size()) << "only card 7's record stays";
    uint32_t status = 0;
    QKButton *back = load(for_seven, 7000, status);
    ASSERT_NE(back, nullptr);
    QKCardData *only = back->getCardHilites();
    ASSERT_NE(only, nullptr);
    // The records form a ring, so a single record is its own neighbour.
    EXPECT_EQ(only->next(), only) << "one record";
    EXPECT_EQ(only->getId(), 0u) << "kept as the data of card 0";
    EXPECT_TRUE(only->getHilite());
    delete back;
}

// A pickle made for one card carries that card's hilite; unpickled, it lands on the card the
// button is pasted onto.
TEST_F(ButtonRecords, APickleCarriesTheCardsHiliteToTheCardItLandsOn) {
    MakeChain();
    // The card needs an id of its own, because 0 given to the pickle call stands for all cards
    // rather than for one.
    card->setId(stack->newId());
    QKButton b;
    b.setFlag(false, kQKButtonFlagSharedHilite);
    b.setHilite(card->getId(), 1);
    // A second record with the opposite value: if the pickle carried the wrong card's hilite, the
    // pasted button would read false.
    b.setHilite(card->getId() + 40, 0);
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKObjectPickleObject(&b, card->getId(), data));
    QKObject *ring = QKObjectUnpickle(data, stack);
    QKValueRelease(data);
    ASSERT_NE(ring, nullptr);
    QKButton *pasted = QKButtonFrom(ring);
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->getHilite(card->getId()));
    // Frees the ring with the pasted button in it, so the button is not deleted on its own.
    QKObjectUnpickleFreeRing(ring);
}

// A pickle of the whole button (all its cards) brings each card's record as it is: the card
// it lands on keeps its own hilite.
TEST_F(ButtonRecords, APickleOfEveryCardKeepsTheHiliteOfTheCardItLandsOn) {
    MakeChain();
    card->setId(stack->newId());
    QKButton b;
    b.setFlag(false, kQKButtonFlagSharedHilite);
    b.setHilite(card->getId(), 1);
    b.setHilite(card->getId() + 40, 1);
    QKDataRef data = nullptr;
    // With 0 for the card, the records keep their card ids instead of being saved as card 0, so
    // both ids can be looked up after unpickling.
    ASSERT_TRUE(QKObjectPickleObject(&b, 0, data));
    QKObject *ring = QKObjectUnpickle(data, stack);
    QKValueRelease(data);
    QKButton *pasted = QKButtonFrom(ring);
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->getHilite(card->getId()));
    EXPECT_TRUE(pasted->getHilite(card->getId() + 40));
    QKObjectUnpickleFreeRing(ring);
}

// A cut record fails (2 or 3) and leaves nothing behind, except where the record may end:
// after its fields, or after a whole card-hilite record.
TEST_F(ButtonRecords, RecordsCutAtEveryByteFailOrEndWhereARecordMayEnd) {
    QKButton b;
    fill(b);
    std::string whole = save(&b, 7000);
    size_t end = whole.size() - 1; // without the end tag
    // Starts at 1, since an empty string has no tag to read, and stops before the full record,
    // which the round-trip test covers.
    for (size_t n = 1; n < end; n++) {
        uint32_t status = 0;
        QKButton *back = load(whole.substr(0, n), 7000, status);
        // fill() ends the record with two hilites of 6 bytes. A cut 12 bytes before the end leaves
        // the fields alone, and a cut 6 bytes before it leaves the fields and the first hilite.
        bool boundary = n == end - 6 || n == end - 12;
        if (back != nullptr) {
            EXPECT_TRUE(boundary) << "cut at " << n << " of " << end << " loaded";
        } else {
            EXPECT_TRUE(status == kQKStreamError || status == kQKStreamEnd) << "cut at " << n << ": " << status;
        }
        // Null after a failed load, where delete does nothing.
        delete back;
    }
}

} // namespace
