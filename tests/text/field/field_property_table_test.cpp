// The field's property table against its records written out as data (property, id,
// effective, value type, type record, access, chunk kind), in order, and the text forms of
// the value types it brings.
#include "../model/block_world.h"

#include "objects/control.h"
#include "script/exec_type_info.h"
#include "script/execution_context.h"
#include "script/property_table.h"
#include "text/model/card_data.h"

#include <iterator>
#include <string>

namespace {

// Read only against read and write. The table test requires a getter in either case and takes the
// setter's presence as the difference, in both directions: a G record that has a setter fails just
// as a GS record without one.
enum Access { G, GS };
// One-letter chunk kinds keep each row of the data on one line. O also serves the lookups below
// that go on to the parent table.
constexpr uint32_t O = kQKPropertyChunkObject, C = kQKPropertyChunkCharacters, L = kQKPropertyChunkParagraphs;

// One expected table entry. Everything but the property name is compared with the matching
// QKPropertyInfo, so a row pins the type numbers as well as the flags.
struct Record {
    // Shown in the failure trace only; the table is matched on the id, so a misspelt name here
    // would not fail a test.
    const char *property;
    uint32_t id;
    bool effective;     // the record of the effective form
    bool has_effective; // the property has both forms
    uint32_t type;
    const char *type_record; // "" for none
    Access access;
    // Part of the search key, since one id may appear at several levels with different types:
    // textAlign, 295, has type 33 for the object and 57 for a line range.
    uint32_t chunk;
    // Compared with is_array. It keeps the two textStyle entries of a character range apart: both
    // have id 655, but the plain one has type 55 and the keyed one type 48.
    bool keyed;
};

// Each property with an effective form has its plain record, then its effective one.
#define ONE(P, ID, T, INFO, A, K) {P, ID, false, false, T, INFO, A, K, false}
// Expands to two array elements. The access given applies to the plain record alone; the effective
// one is fixed as G, so TWO with GS expects a setter on the first record and none on the second.
#define TWO(P, ID, T, INFO, A, ET, EINFO, K) {P, ID, false, true, T, INFO, A, K, false}, {P, ID, true, true, ET, EINFO, G, K, false}
// Like TWO, but both records are keyed and the plain one is fixed as GS.
#define KEYED(P, ID, T, INFO, ET, EINFO, K) {P, ID, false, true, T, INFO, GS, K, true}, {P, ID, true, true, ET, EINFO, G, K, true}

// The order counts, because row i is compared with table record i. A property added in the middle
// of the table needs its row at the same place here, or the rows after it fail too. The totals in
// the section comments and in the static_assert change with it.
const Record kRecords[] = {
    // Object level: 48 properties in 52 records.
    ONE("autoTab", 544, 1, "", GS, O),
    ONE("dontSearch", 545, 1, "", GS, O),
    ONE("dontWrap", 546, 1, "", GS, O),
    ONE("fixedLineHeight", 547, 1, "", GS, O),
    ONE("lockText", 550, 1, "", GS, O),
    ONE("sharedText", 551, 1, "", GS, O),
    ONE("showLines", 552, 1, "", GS, O),
    ONE("hGrid", 583, 1, "", GS, O),
    ONE("vGrid", 584, 1, "", GS, O),
    ONE("style", 454, 22, "Interface.FieldStyle", GS, O),
    ONE("autoHilite", 458, 1, "", GS, O),
    ONE("autoArm", 457, 1, "", GS, O),
    ONE("firstIndent", 549, 2, "", GS, O),
    ONE("widemargins", 548, 1, "", GS, O),
    ONE("hScroll", 558, 3, "", GS, O),
    ONE("vScroll", 559, 3, "", GS, O),
    ONE("hScrollbar", 560, 1, "", GS, O),
    ONE("vScrollbar", 561, 1, "", GS, O),
    ONE("scrollbarWidth", 564, 5, "", GS, O),
    ONE("formattedwidth", 555, 2, "", G, O),
    ONE("formattedheight", 556, 2, "", G, O),
    ONE("listBehavior", 565, 1, "", GS, O),
    ONE("multipleHilites", 576, 1, "", GS, O),
    ONE("noncontiguousHilites", 577, 1, "", GS, O),
    ONE("cursorMovement", 639, 22, "Interface.CursorMovement", GS, O),
    ONE("textDirection", 640, 22, "Interface.TextDirection", GS, O),
    ONE("text", 566, 11, "", GS, O),
    ONE("unicodeText", 567, 12, "", GS, O),
    TWO("htmlText", 568, 0, "", GS, 0, "", O),
    ONE("rtftext", 569, 11, "", GS, O),
    TWO("styledText", 570, 20, "", GS, 20, "", O),
    TWO("formattedstyledtext", 571, 20, "", G, 20, "", O),
    ONE("plaintext", 572, 11, "", G, O),
    ONE("unicodeplaintext", 573, 12, "", G, O),
    ONE("formattedtext", 574, 11, "", GS, O),
    ONE("unicodeformattedtext", 575, 12, "", GS, O),
    ONE("label", 491, 11, "", GS, O),
    ONE("toggleHilites", 580, 1, "", GS, O),
    ONE("threeDHilite", 581, 1, "", GS, O),
    ONE("encoding", 605, 22, "Interface.Encoding", G, O),
    ONE("hilitedLines", 578, 40, "", GS, O),
    ONE("flaggedranges", 602, 23, "Interface.FieldRanges", GS, O),
    ONE("tabStops", 579, 40, "", GS, O),
    ONE("tabalign", 603, 23, "Interface.FieldTabAlignments", GS, O),
    ONE("tabwidths", 604, 40, "", GS, O),
    ONE("pageheights", 585, 36, "", G, O),
    ONE("pageranges", 586, 23, "Interface.FieldRanges", G, O),
    TWO("textAlign", 295, 33, "Interface.TextAlign", GS, 22, "Interface.TextAlign", O),
    // Character range: 31 properties in 41 records.
    ONE("text", 566, 11, "", GS, C),
    ONE("unicodeText", 567, 12, "", GS, C),
    ONE("plaintext", 572, 11, "", G, C),
    ONE("unicodeplaintext", 573, 12, "", G, C),
    ONE("formattedtext", 574, 11, "", G, C),
    ONE("unicodeformattedtext", 575, 12, "", G, C),
    ONE("rtftext", 569, 11, "", GS, C),
    TWO("htmlText", 568, 0, "", GS, 0, "", C),
    TWO("styledText", 570, 20, "", GS, 20, "", C),
    TWO("formattedstyledtext", 571, 20, "", G, 20, "", C),
    ONE("charindex", 590, 8, "", G, C),
    ONE("lineindex", 591, 8, "", G, C),
    ONE("formattedtop", 554, 3, "", G, C),
    ONE("formattedleft", 553, 3, "", G, C),
    ONE("formattedwidth", 555, 3, "", G, C),
    ONE("formattedheight", 556, 3, "", G, C),
    ONE("formattedrect", 557, 14, "", G, C),
    ONE("linkText", 587, 11, "", GS, C),
    ONE("imageSource", 588, 11, "", GS, C),
    ONE("metadata", 589, 11, "", GS, C),
    ONE("visited", 494, 1, "", GS, C),
    ONE("encoding", 605, 22, "Interface.Encoding", G, C),
    ONE("flagged", 601, 43, "", GS, C),
    ONE("flaggedranges", 602, 23, "Interface.FieldRanges", GS, C),
    TWO("foreColor", 237, 55, "Interface.NamedColor", GS, 55, "Interface.NamedColor", C),
    TWO("backColor", 238, 55, "Interface.NamedColor", GS, 55, "Interface.NamedColor", C),
    TWO("textFont", 296, 54, "", GS, 54, "", C),
    TWO("textSize", 298, 52, "", GS, 46, "", C),
    TWO("textStyle", 655, 55, "Interface.TextStyle", GS, 55, "Interface.TextStyle", C),
    TWO("textShift", 299, 49, "", GS, 44, "", C),
    KEYED("textStyle", 655, 48, "", 43, "", C),
    // Line range: 22 properties in 39 records.
    ONE("metadata", 589, 11, "", GS, L),
    ONE("listStyle", 592, 56, "Interface.ListStyle", GS, L),
    ONE("listDepth", 593, 52, "", GS, L),
    ONE("listIndent", 594, 49, "", GS, L),
    TWO("listIndex", 595, 52, "", GS, 46, "", L),
    TWO("firstIndent", 549, 49, "", GS, 44, "", L),
    TWO("leftIndent", 598, 49, "", GS, 44, "", L),
    TWO("rightIndent", 599, 49, "", GS, 44, "", L),
    TWO("textAlign", 295, 57, "Interface.TextAlign", GS, 56, "Interface.TextAlign", L),
    TWO("spaceAbove", 596, 52, "", GS, 46, "", L),
    TWO("spaceBelow", 597, 52, "", GS, 46, "", L),
    TWO("tabStops", 579, 58, "", GS, 58, "", L),
    TWO("tabalign", 603, 55, "Interface.FieldTabAlignments", GS, 55, "Interface.FieldTabAlignments", L),
    TWO("borderWidth", 273, 51, "", GS, 45, "", L),
    TWO("backColor", 238, 55, "Interface.NamedColor", GS, 55, "Interface.NamedColor", L),
    TWO("borderColor", 240, 55, "Interface.NamedColor", GS, 55, "Interface.NamedColor", L),
    TWO("hGrid", 583, 48, "", GS, 43, "", L),
    TWO("vGrid", 584, 48, "", GS, 43, "", L),
    TWO("dontWrap", 546, 48, "", GS, 43, "", L),
    TWO("padding", 600, 51, "", GS, 45, "", L),
    TWO("tabwidths", 604, 58, "", GS, 58, "", L),
    ONE("hidden", 270, 43, "", GS, L),
};

#undef ONE
#undef TWO
#undef KEYED

// Reads the first pointer-sized member through an untyped pointer, so it holds only while a type
// record starts with a const char pointer to its name. A null record becomes "", which is how the
// data writes a property without one.
std::string TypeRecordName(const void *info) {
    // Enumeration and custom records both begin with their name.
    return info == nullptr ? "" : *static_cast<const char *const *>(info);
}

TEST(FieldPropertyTable, EveryRecordAsTheTablesGiveIt) {
    // Checks the data before the table is looked at: 48 object properties, four of them with two
    // forms, give 52 records; 21 single and 10 double ones give 41; 5 single and 17 double ones
    // give 39.
    static_assert(std::size(kRecords) == 132, "the data: 52 + 41 + 39 records");
    const QKPropertyTable &table = kQKFieldPropertyTable;
    EXPECT_EQ(table.parent, &kQKControlPropertyTable);
    // An ASSERT, because the loop runs to table.count and indexes kRecords with it; a longer table
    // would read past the end of the data.
    ASSERT_EQ(table.count, uint32_t(std::size(kRecords)));
    for (uint32_t i = 0; i < table.count; i++) {
        const Record &want = kRecords[i];
        const QKPropertyInfo &got = table.records[i];
        SCOPED_TRACE(std::to_string(i) + " " + want.property + (want.effective ? " (effective)" : "") + " chunk " +
                     std::to_string(want.chunk));
        EXPECT_EQ(got.property, want.id);
        EXPECT_EQ(got.effective, want.effective);
        EXPECT_EQ(got.has_effective, want.has_effective);
        EXPECT_EQ(got.type, want.type);
        // Compares the text of the name, not the address of the type record, so two records with
        // the same name would pass alike.
        EXPECT_EQ(TypeRecordName(got.type_info), want.type_record);
        EXPECT_NE(got.getter, nullptr);
        EXPECT_EQ(got.setter != nullptr, want.access == GS);
        EXPECT_EQ(got.is_array, want.keyed);
        EXPECT_EQ(got.chunk_kind, want.chunk);
    }
}

// The search answers each record for its own key, so no record hides another.
TEST(FieldPropertyTable, TheSearchFindsEachRecordByItsKey) {
    // Walks the raw records by pointer, so that the address of the record itself is what the
    // search must return.
    for (const QKPropertyInfo *r = kQKFieldPropertyTable.records;
         r != kQKFieldPropertyTable.records + kQKFieldPropertyTable.count; r++) {
        SCOPED_TRACE(std::to_string(r->property) + " chunk " + std::to_string(r->chunk_kind));
        // The key has four parts besides the table: chunk kind, property, effective and keyed. If
        // two records shared all four, the search could return one of them at most, and the other
        // would fail here.
        EXPECT_EQ(QKPropertyTableFind(&kQKFieldPropertyTable, r->chunk_kind, r->property, r->effective, r->is_array), r);
    }
    // The parent answers what the field does not: the object's own text font, at object level only.
    const QKPropertyInfo *font = QKPropertyTableFind(&kQKFieldPropertyTable, O, 296, false, false);
    // Must come before the comparison with the parent: two null answers would be equal and prove
    // nothing.
    ASSERT_NE(font, nullptr);
    // The same address from both tables shows that the field's search went on to the parent's own
    // record.
    EXPECT_EQ(font, QKPropertyTableFind(&kQKControlPropertyTable, O, 296, false, false));
    // A miss at one level does not fall back to another: 296 exists for characters and for the
    // object but not for lines, and 270 is a line property that characters do not have.
    EXPECT_EQ(QKPropertyTableFind(&kQKFieldPropertyTable, L, 296, false, false), nullptr);
    EXPECT_EQ(QKPropertyTableFind(&kQKFieldPropertyTable, C, 270, false, false), nullptr);
}

// Adds nothing to TextWorld; it gives the tests that parse and format strings that world's setup,
// while the table tests run without a fixture.
class FieldValueTypes : public TextWorld {};

// Turns a stored value into a std::string that can be compared, with "<fails>" for a format call
// that returns false. The characters are copied into out before the reference is released, and the
// release runs on both paths.
std::string Format(const QKExecCustomTypeInfo &type, void *record) {
    QKExecutionContext ctx;
    QKStringRef text = nullptr;
    bool ok = type.format(ctx, record, text);
    std::string out = ok ? Text(text) : "<fails>";
    QKValueRelease(text);
    return out;
}

// Each text is parsed and the result formatted again, so the expected column shows what was kept.
// "1,5\n\n8,9" gives back "1,5": the pair after the empty line is dropped without an error. A
// malformed pair, as in "1,5\n7", fails the whole text even after a good line.
TEST_F(FieldValueTypes, FieldRangesAreOnePairALineAndStopAtAnEmptyLine) {
    struct Case {
        const char *text;
        const char *parsed; // formatted again, or <fails>
    } cases[] = {
        {"1,5", "1,5"},
        {"1,5\n\n8,9", "1,5"},
        {"1,5\n8,9", "1,5\n8,9"},
        {"", ""},
        {"3,x", "<fails>"},
        {"1,5\n7", "<fails>"},
        {"-2,4", "-2,4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKExecutionContext ctx;
        // Starts as an empty array because free is also called after a failed parse, where the
        // pointer must have a defined value.
        QKIntPairArray ranges = {nullptr, 0};
        QKStringRef text = Str(c.text);
        bool ok = kQKFieldRangesTypeInfo.parse(ctx, text, &ranges);
        // Released before the result is formatted, so the parsed pairs must not depend on the
        // source text.
        QKValueRelease(text);
        EXPECT_EQ(ok ? Format(kQKFieldRangesTypeInfo, &ranges) : "<fails>", c.parsed);
        // Called for good and bad input alike, and expected to leave a null pointer behind.
        kQKFieldRangesTypeInfo.free(ctx, &ranges);
        EXPECT_EQ(ranges.pairs, nullptr);
    }
    EXPECT_EQ(kQKFieldRangesTypeInfo.size, sizeof(QKIntPairArray));
}

// Parsing ignores case and formatting writes lower case, so "RIGHT,Left" comes back as
// "right,left". An empty text is a list of no elements, but an empty element between two commas is
// an error.
TEST_F(FieldValueTypes, TabAlignmentsShowJustifyButAcceptOnlyLeftCenterAndRight) {
    struct Case {
        const char *text;
        const char *parsed;
    } cases[] = {
        {"left,center,right", "left,center,right"},
        {"RIGHT,Left", "right,left"},
        {"", ""},
        {"justify", "<fails>"},
        {"left,,right", "<fails>"},
        {"middle", "<fails>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKExecutionContext ctx;
        QKFieldTabAlignments codes = {nullptr, 0};
        QKStringRef text = Str(c.text);
        bool ok = kQKFieldTabAlignmentsTypeInfo.parse(ctx, text, &codes);
        QKValueRelease(text);
        EXPECT_EQ(ok ? Format(kQKFieldTabAlignmentsTypeInfo, &codes) : "<fails>", c.parsed);
        kQKFieldTabAlignmentsTypeInfo.free(ctx, &codes);
    }
    // Built by hand because parse refuses "justify", so text cannot produce a 3. The arrays live
    // on the stack and are therefore not passed to free.
    int32_t stored[] = {0, 3};
    QKFieldTabAlignments justify = {stored, 2};
    EXPECT_EQ(Format(kQKFieldTabAlignmentsTypeInfo, &justify), "left,justify") << "a stored 3 reads justify";
    // One past the highest code, 3: the bad element fails the whole format call.
    int32_t bad[] = {4};
    QKFieldTabAlignments outside = {bad, 1};
    EXPECT_EQ(Format(kQKFieldTabAlignmentsTypeInfo, &outside), "<fails>") << "a code outside 0 to 3 fails the get";
}

// Checks names, values and order together by joining the elements into one string; a missing,
// extra or moved element changes it. The first list style has an empty name and the value 0, which
// is why that string starts with "=0".
TEST(FieldPropertyTable, TheEnumerationsOfTheTable) {
    struct Case {
        const QKExecEnumTypeInfo *info;
        const char *name;
        std::string elements;
    } cases[] = {
        {&kQKFieldCursorMovementTypeInfo, "Interface.CursorMovement", "default=0 visual=1 logical=2"},
        {&kQKFieldTextDirectionTypeInfo, "Interface.TextDirection", "auto=-1 rtl=1 ltr=0"},
        {&kQKFieldListStyleTypeInfo, "Interface.ListStyle",
         "=0 disc=1 circle=2 square=3 decimal=4 lower latin=5 upper latin=6 lower roman=7 upper roman=8 skip=9"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(c.info->name, c.name);
        std::string got;
        // The separator goes before each element but the first. Names may contain spaces
        // themselves, as in "lower latin=5", so the string is meant for comparison and not for
        // splitting.
        for (uint32_t i = 0; i < c.info->count; i++)
            got += (i == 0 ? "" : " ") + std::string(c.info->elements[i].name) + "=" +
                   std::to_string(c.info->elements[i].value);
        EXPECT_EQ(got, c.elements);
    }
}

} // namespace
