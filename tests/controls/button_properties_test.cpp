// What the script cases of the button's properties cannot reach: the table's shape (the
// plain and effective pairs, the line-range records of chunk kind 2 and their target), the
// marks those records write into the menu text, the icon value type's parse, format and free,
// and the mnemonic registration in the stack's table.
#include "objects/object_test_support.h"

#include "controls/button.h"
#include "objects/object_property_types.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "stacks/card.h"

#include <string>

namespace {

class ButtonProperties : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        b = new QKButton;
        b->assignNameFromCString("B");
        b->setId(stack->newId());
        b->setParent(stack);
        stack->appendControl(b);
        card->addControl(b);
        b->open();
    }
    void text(const char *value) {
        QKExecutionContext ctx;
        QKStringRef s = Str(value);
        ASSERT_TRUE(b->setTextProperty(ctx, s));
        QKValueRelease(s);
    }
    std::string text() { return Text(b->getMenuText()); }
    // Stores the boolean through the button table's line-range record of the property, for
    // the character range [start, end) of the menu text.
    bool storeLines(uint32_t property, uint32_t start, uint32_t end, bool value) {
        const QKPropertyInfo *info =
            QKPropertyTableFind(&kQKButtonPropertyTable, kQKPropertyChunkParagraphs, property, false, false);
        EXPECT_NE(info, nullptr) << property;
        if (info == nullptr)
            return false;
        EXPECT_EQ(info->getter, nullptr);
        QKButton::LineRangeRef target = {b, 0, start, end};
        QKExecutionContext ctx;
        QKExecValue v = kQKExecValueNone;
        v.kind = kQKExecValueKindBool;
        v.bool_value = value;
        return QKExecStoreProperty(ctx, *info, &target, v);
    }
    QKButton *b = nullptr;
};

TEST_F(ButtonProperties, TheTableHasItsPairsAndItsLineRecords) {
    EXPECT_EQ(kQKButtonPropertyTable.count, 45u);
    EXPECT_EQ(kQKButtonPropertyTable.parent, &kQKControlPropertyTable);
    uint32_t line_records = 0, effective = 0;
    for (uint32_t i = 0; i < kQKButtonPropertyTable.count; i++) {
        const QKPropertyInfo &r = kQKButtonPropertyTable.records[i];
        if (r.chunk_kind == kQKPropertyChunkParagraphs) {
            line_records++;
            EXPECT_GE(i, 42u) << "the line records close the table";
        }
        if (r.effective) {
            effective++;
            EXPECT_EQ(r.setter, nullptr) << "the effective label is read only";
        }
    }
    EXPECT_EQ(line_records, 3u);
    EXPECT_EQ(effective, 2u);
    // The whole-object hilite is found before the line record of the same id.
    const QKPropertyInfo *hilite =
        QKPropertyTableFind(&kQKButtonPropertyTable, kQKPropertyChunkObject, kQKPropertyHighlight, false, false);
    ASSERT_NE(hilite, nullptr);
    EXPECT_NE(hilite->getter, nullptr);
}

// Lines of the text get their marks: the hilite turns "!n" into "!c" and "!u" into "!r" (and
// back), disabled puts "(" at the line's start (or takes it off), enabled the inverse; each
// line that the range touches changes, nothing else.
TEST_F(ButtonProperties, LineRecordsMarkTheLinesOfTheRange) {
    struct Case {
        const char *before;
        uint32_t property, start, end;
        bool value;
        const char *after;
    } cases[] = {
        {"a\n!nb\nc", kQKPropertyHighlight, 2, 5, true, "a\n!cb\nc"},
        {"a\n!ub\n!nc", kQKPropertyHighlight, 2, 9, true, "a\n!rb\n!cc"},
        {"(!cb", kQKPropertyHighlight, 0, 4, false, "(!nb"},
        {"a\nb", kQKPropertyHighlight, 0, 3, true, "a\nb"},      // no mark: unchanged
        {"a\nb\nc", kQKPropertyDisabled, 2, 3, true, "a\n(b\nc"},
        {"a\nb\nc", kQKPropertyDisabled, 0, 5, true, "(a\n(b\n(c"},
        {"(a\n(b", kQKPropertyEnabled, 1, 4, true, "a\nb"},      // from inside the first line
        {"(a\nb", kQKPropertyDisabled, 0, 1, false, "a\nb"},
        {"a\nb", kQKPropertyEnabled, 2, 3, false, "a\n(b"},
        {"a\nb", kQKPropertyDisabled, 9, 9, true, "a\nb"},       // past the end
    };
    for (const Case &c : cases) {
        text(c.before);
        EXPECT_TRUE(storeLines(c.property, c.start, c.end, c.value)) << c.before;
        EXPECT_EQ(text(), c.after) << c.before << " " << c.property << " " << c.start << "-" << c.end;
    }
}

TEST_F(ButtonProperties, AnIconValueIsAnIdOrAnImageName) {
    QKExecutionContext ctx;
    struct Case {
        const char *text;
        uint32_t kind, id;
        const char *formatted;
    } cases[] = {
        {"1005", 0, 1005, "1005"},
        {"0", 0, 0, "0"},
        {"logo", 1, 0, "0"},
        {"12 px", 1, 0, "0"},
    };
    for (const Case &c : cases) {
        QKButton::IconValue value{7, 7, nullptr};
        QKStringRef s = Str(c.text);
        ASSERT_TRUE(QKButton::parseIconValue(ctx, s, value)) << c.text;
        EXPECT_EQ(value.kind, c.kind) << c.text;
        if (c.kind == 0)
            EXPECT_EQ(value.id, c.id) << c.text;
        else
            EXPECT_EQ(Text(value.name), c.text);
        QKStringRef formatted = nullptr;
        ASSERT_TRUE(QKButton::formatIconValue(ctx, value, formatted));
        EXPECT_EQ(Text(formatted), c.formatted);
        QKValueRelease(formatted);
        QKButton::freeIconValue(value);
        EXPECT_EQ(value.name, nullptr);
        QKValueRelease(s);
    }
}

// The registered key is the label's character at the mnemonic; none while the label is
// shorter, the button disabled, or the mnemonic 0.
TEST_F(ButtonProperties, TheMnemonicRegistersTheLabelsCharacter) {
    QKExecutionContext ctx;
    QKStringRef label = Str("Save");
    b->setLabelProperty(ctx, label);
    QKValueRelease(label);
    b->setMnemonicProperty(ctx, 3);
    EXPECT_EQ(stack->findMnemonic('v'), b);
    b->setMnemonicProperty(ctx, 9);
    EXPECT_EQ(stack->findMnemonic('v'), nullptr);
    EXPECT_EQ(stack->getMnemonicCount(), 0);
    b->setMnemonicProperty(ctx, 1);
    EXPECT_EQ(stack->findMnemonic('s'), b);
    // A new label renews the registration.
    label = Str("Open");
    b->setLabelProperty(ctx, label);
    QKValueRelease(label);
    EXPECT_EQ(stack->findMnemonic('s'), nullptr);
    EXPECT_EQ(stack->findMnemonic('o'), b);
    b->setFlag(true, kQKObjectFlagDisabled);
    b->setMnemonicProperty(ctx, 2);
    EXPECT_EQ(stack->getMnemonicCount(), 0);
}

} // namespace

namespace {

// "mixed" is kept on the shown card as the run-time state and read back as "mixed"; the card
// record holds true, so another card's reading and a reopened button give true.
TEST_F(ButtonProperties, AMixedHiliteReadsBackMixedOnTheShownCard) {
    QKExecutionContext ctx;
    QKInterfaceTriState mixed = {0, 2}, read = {7, 7};
    ASSERT_TRUE(b->setHiliteProperty(ctx, 0, &mixed));
    ASSERT_TRUE(b->getHiliteProperty(ctx, 0, &read));
    EXPECT_EQ(read.is_boolean, 0u);
    EXPECT_EQ(read.value, 2);
    ASSERT_TRUE(b->getHiliteProperty(ctx, card->getId(), &read));
    EXPECT_EQ(read.is_boolean, 0u);
    QKInterfaceTriState off = {1, 0};
    ASSERT_TRUE(b->setHiliteProperty(ctx, 0, &off));
    ASSERT_TRUE(b->getHiliteProperty(ctx, 0, &read));
    EXPECT_EQ(read.is_boolean, 1u);
    EXPECT_EQ(read.value, 0);
}

} // namespace
