// Styled-text arrays: exports dumped with sorted keys, lenient imports described as runs and
// paragraph attributes, and the round trip that keeps everything.
#include "html_world.h"

#include "foundation/array_index.h"
#include "foundation/number.h"
#include "script/error_list.h"
#include "text/model/line.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Fixture whose helpers turn both directions into strings: Export dumps the array a field gives,
// and Import describes the paragraphs an array makes. Values built with S, S16, N, A and Seq go on
// one list and are released at teardown, so the tests can nest them inline without releasing each
// one.
class StyledArrays : public StyledFormatsWorld {
public:
    void TearDown() override {
        // The values go first, while the world they were made in still stands.
        for (QKValueRef v : values)
            QKValueRelease(v);
        StyledFormatsWorld::TearDown();
    }
    // Values made for a test, released at its end.
    QKValueRef Keep(QKValueRef v) {
        // Takes over the caller's reference: a value passed here must not be released again by the
        // test, and the pointer returned is good until TearDown.
        values.push_back(v);
        return v;
    }
    QKValueRef S(const char *text) { return Keep(Str(text)); }
    QKValueRef S16(const std::u16string &text) { return Keep(Str16(text)); }
    QKValueRef N(int32_t n) {
        QKNumberRef number = nullptr;
        EXPECT_TRUE(QKNumberCreateWithInteger(n, number));
        return Keep(number);
    }
    QKValueRef A(std::initializer_list<std::pair<const char *, QKValueRef>> entries) {
        QKArrayRef a = nullptr;
        EXPECT_TRUE(QKArrayCreateMutable(a));
        // The key is made for one store and released after it. The value stays on the list and is
        // released there too, so the store must not use up the caller's reference.
        for (auto &e : entries) {
            QKNameRef key = Name(e.first);
            EXPECT_TRUE(QKArrayStoreValue(a, false, key, e.second));
            QKValueRelease(key);
        }
        return Keep(a);
    }
    QKValueRef Seq(std::initializer_list<QKValueRef> elements) {
        QKArrayRef a = nullptr;
        EXPECT_TRUE(QKArrayCreateMutable(a));
        // Elements get the indices 1, 2, 3 in order, since i is raised before each store. With no
        // elements the array stays empty, which the import cases use for empty runs and for a text
        // that is not a string.
        int32_t i = 0;
        for (QKValueRef e : elements)
            EXPECT_TRUE(QKArrayStoreValueAtIndex(a, ++i, e));
        return Keep(a);
    }
    // A value as text: arrays as {key:value,...} with sorted keys, sequences as [a,b].
    static std::string Dump(QKValueRef value) {
        if (value == nullptr)
            return "none";
        switch (QKValueGetTypeCode(value)) {
        case kQKValueTypeCodeArray: {
            QKArrayRef a = static_cast<QKArrayRef>(value);
            std::vector<std::pair<std::string, std::string>> items;
            uint32_t position = 0;
            QKNameRef key = nullptr;
            QKValueRef v = nullptr;
            while (QKArrayIterate(a, position, key, v))
                items.emplace_back(Units(QKNameGetString(key)), Dump(v));
            bool sequence = QKArrayIsSequence(a);
            // Iteration order is not relied on. Keys of a sequence are compared as numbers,
            // because as text "10" would come before "2"; other keys are compared as text, which
            // fixes their order in the expected strings.
            std::sort(items.begin(), items.end(), [&](auto &x, auto &y) {
                return sequence ? std::stoi(x.first) < std::stoi(y.first) : x.first < y.first;
            });
            std::string out = sequence ? "[" : "{";
            for (size_t i = 0; i < items.size(); i++)
                out += (i ? "," : "") + (sequence ? "" : items[i].first + ":") + items[i].second;
            return out + (sequence ? "]" : "}");
        }
        case kQKValueTypeCodeBoolean: return value == kQKTrue ? "true" : "false";
        case kQKValueTypeCodeNumber: {
            // The fraction is cut, so 12 and 12.5 both give "#12". The # keeps a number apart from
            // a string such as '12'.
            double d = QKNumberFetchAsReal(static_cast<QKNumberRef>(value));
            return "#" + std::to_string(int64_t(d));
        }
        case kQKValueTypeCodeString: return "'" + Units(static_cast<QKStringRef>(value)) + "'";
        case kQKValueTypeCodeName: return "'" + Units(QKNameGetString(static_cast<QKNameRef>(value))) + "'";
        default: return "?";
        }
    }
    // A null array is accepted and dumps as "none"; one that exists must be immutable. The default
    // range runs over the whole text.
    std::string Export(bool formatted, bool effective, int32_t start = 0, int32_t end = kQKFieldTextEnd) {
        QKArrayRef a = nullptr;
        EXPECT_TRUE(field->exportStyledTextArray(First(), start, end, formatted, effective, a));
        EXPECT_TRUE(a == nullptr || !QKArrayIsMutable(a)) << "immutable";
        std::string out = Dump(a);
        QKValueRelease(a);
        return out;
    }
    // The importer must return true even for input it makes nothing of. The ring is freed here, so
    // just the description leaves.
    std::string Import(QKValueRef value) {
        QKParagraph *ring = nullptr;
        EXPECT_TRUE(field->importStyledTextArray(value, ring));
        std::string out = Describe(ring);
        DeleteRing(ring);
        return out;
    }
    std::vector<QKValueRef> values;
};

TEST_F(StyledArrays, ExportsWriteParagraphsAndRuns) {
    Open(u"a\nb", 0);
    EXPECT_EQ(Export(false, false), "[{runs:[{text:'a'}]},{runs:[{text:'b'}]}]");
    Open(u"plain bold\nsecond", 0);
    // "bold" is characters 6 to 9; the end of the range is exclusive.
    QKBlock *bold = Run(First(), 6, 10);
    ASSERT_TRUE(bold->setTextStyle(0x57) && bold->setShift(3));
    QKStringRef link = Str("L"), meta = Str("M");
    ASSERT_TRUE(bold->setLinkText(link) && bold->setMetadata(meta));
    // The pixel and the 16-bit components give the same red, which the dump shows as '255,0,0'.
    QKColor red = {0xff0000, 0xffff, 0, 0, 0};
    ASSERT_TRUE(bold->setForeColor(&red) && bold->setBackColor(&red));
    QKParagraph *second = Nth(1);
    const uint16_t tabs[] = {10, 40};
    // Depth 2 set here comes out as listDepth:#3 below: the paragraph counts depth from 0, the
    // array from 1. Index and indent come out as they were set.
    ASSERT_TRUE(QKParagraphSetListStyle(*second, kQKListStyleUpperLatin) && QKParagraphSetListDepth(*second, 2) &&
                QKParagraphSetListIndent(*second, true, 8) && QKParagraphSetListIndex(*second, 3) &&
                QKParagraphSetTabStops(*second, true, tabs, 2) && QKParagraphSetHidden(*second, true) &&
                QKParagraphSetMetadata(*second, meta) && QKParagraphSetVGrid(*second, true, true) &&
                QKParagraphSetBackgroundColor(*second, true, 0x0a0b0c));
    QKValueRelease(link);
    QKValueRelease(meta);
    // What was not set has no key: the 'plain ' run has no style at all, and the first paragraph
    // has nothing but its runs.
    EXPECT_EQ(Export(false, false),
              "[{runs:[{text:'plain '},{metadata:'M',style:{backgroundColor:'255,0,0',linkText:'L',textColor:'255,0,0',"
              "textShift:#3,textStyle:'bold'},text:'bold'}]},"
              "{hidden:true,metadata:'M',runs:[{text:'second'}],style:{backgroundColor:'10,11,12',listDepth:#3,"
              "listIndent:#8,listIndex:#3,listStyle:'upper latin',tabStops:'10,40',vGrid:true}}]");
}

TEST_F(StyledArrays, AnEffectiveExportWritesEveryKey) {
    Open(u"a", 0);
    // Nothing was set on this text, yet font, size, indents and borders appear with the values in
    // force. List keys, hidden, metadata, link, shift and the background colour still stay out.
    EXPECT_EQ(Export(false, true),
              "[{runs:[{style:{textColor:'0,0,0',textFont:'Prop',textSize:#12,textStyle:'plain'},text:'a'}],"
              "style:{borderColor:'0,0,0',borderWidth:#0,dontWrap:false,firstIndent:#0,hGrid:false,leftIndent:#0,"
              "padding:#0,rightIndent:#0,spaceAbove:#0,spaceBelow:#0,tabStops:'',textAlign:'left',vGrid:false}}]");
}

TEST_F(StyledArrays, AFormattedExportEndsEachWrappedLineWithAVerticalTab) {
    // The rect is narrow so that the first paragraph needs more than one line; without a wrap
    // there would be no line end to mark.
    field->setRect(QKRectangle{0, 0, 60, 200});
    Open(u"aaaa bbbb cccc\nd", 0);
    ASSERT_NE(First()->getLines(), nullptr);
    // Lines form a ring, so a first line that is its own next would mean a single line.
    ASSERT_NE(First()->getLines()->nextLine(), First()->getLines()) << "the paragraph wraps";
    std::string formatted = Export(true, false);
    // The text must not come out in one piece. Units prints the vertical tab, code 11, as <B>, so
    // the next check looks for a run whose text ends with it.
    EXPECT_EQ(formatted.find("'aaaa bbbb cccc'"), std::string::npos) << formatted;
    EXPECT_NE(formatted.find("<B>'}"), std::string::npos) << formatted;
    // The same layout exported unformatted has no tab: the mark is added on the way out and is not
    // part of the field's text.
    EXPECT_EQ(Export(false, false), "[{runs:[{text:'aaaa bbbb cccc'}]},{runs:[{text:'d'}]}]");
}

TEST_F(StyledArrays, ImportsWalkLeniently) {
    struct Case {
        const char *name;
        QKValueRef value;
        const char *paragraphs;
    };
    // Each expected string gives a paragraph's text and attributes in brackets, then its runs in
    // parentheses. In the line feed case both paragraphs get k11, but the list index 4 stays with
    // the first. In the run case the shift is read from the string "-2", "Face, Bold" leaves Face
    // as the font, and the unknown colour and the empty image source leave nothing.
    const Case cases[] = {
        {"a bare run", Seq({A({{"text", S("x")}})}), "[x](x)"},
        {"unicodeText when text is empty",
         Seq({A({{"text", S("")}, {"unicodeText", S16(u"\u263a")}})}), "[<263A>](<263A>)"},
        {"nested sequences flatten", Seq({Seq({A({{"runs", Seq({A({{"text", S("a")}})})}}), Seq({A({{"text", S("b")}})})})}),
         "[a](a)[b](b)"},
        {"bare runs share a paragraph until one with runs", Seq({A({{"text", S("a")}}), A({{"text", S("b")}}),
                                                                 A({{"runs", S("")}}), A({{"text", S("c")}})}),
         "[ab](ab)[][c](c)"},
        {"a run's line feed starts a paragraph like the last",
         Seq({A({{"runs", Seq({A({{"text", S("one\ntwo")}})})},
                 {"style", A({{"textAlign", S("center")}, {"listStyle", S("decimal")}, {"listIndex", N(4)}})}})}),
         "[one|p20003 k11 index=4](one)[two|p3 k11](two)"},
        {"skipped entries", Seq({N(1), A({{"runs", A({{"x", N(1)}})}}), A({{"runs", N(3)}}), A({{"text", Seq({})}})}),
         "[]"},
        {"run attributes", Seq({A({{"text", S("r")}, {"metadata", S("m")},
                                    {"style", A({{"textColor", S("1,2,3")}, {"backgroundColor", S("nocolour")},
                                                 {"textShift", S("-2")}, {"textFont", S("Face, Bold")},
                                                 {"textSize", N(30)}, {"textStyle", S("italic,underline")},
                                                 {"linkText", S("L")}, {"imageSource", S("")}})}})}),
         "[r](r style=4437 size=30 font=Face fore=010203 shift=-2 link=L meta=m)"},
        {"paragraph metadata, hidden ignored", Seq({A({{"runs", Seq({})}, {"metadata", S("pm")}, {"hidden", kQKTrue}})}),
         "[|p10000 k0 m=pm]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Import(c.value), c.paragraphs);
    }
    // Not a sequence: no list at all.
    QKParagraph *ring = nullptr;
    // This differs from the skipped entries above, where a sequence with nothing usable in it
    // still gives one empty paragraph. Here the call succeeds and the ring stays null.
    EXPECT_TRUE(field->importStyledTextArray(A({{"a", N(1)}}), ring));
    EXPECT_EQ(ring, nullptr);
    EXPECT_TRUE(field->importStyledTextArray(S("text"), ring));
    EXPECT_EQ(ring, nullptr);
}

TEST_F(StyledArrays, AnUnknownStyleWordReportsAndKeepsTheWordsBeforeIt) {
    QKValueRef value = Seq({A({{"text", S("w")}, {"style", A({{"textStyle", S("bold,nosuch,italic")}})}})});
    // Words are applied from left to right: bold gives 87 (0x57), nosuch stops the walk, and
    // italic is not reached. The import itself still succeeds, as Import checks.
    EXPECT_EQ(Import(value), "[w](w style=87)");
    // The first three characters are the error number; the rest of the report is not pinned down.
    EXPECT_EQ(executionErrors().substr(0, 3), "346");
}

TEST_F(StyledArrays, ARoundTripKeepsEverything) {
    Open(u"plain bold \u263a\nsecond line\nthird", 0);
    QKBlock *b = Run(First(), 6, 10);
    QKNameRef font = Name("Mono");
    QKStringRef link = Str("l"), src = Str("i.png");
    QKColor c = {0x102030, 0x1010, 0x2020, 0x3030, 0};
    ASSERT_TRUE(b->setTextStyle(0x3257) && b->setTextFont(font) && b->setTextSize(17) && b->setForeColor(&c) &&
                b->setBackColor(&c) && b->setShift(-5) && b->setLinkText(link));
    // The block from 11 to 12 is the single character U+263A after "bold ", so the image sits on a
    // run of its own.
    ASSERT_TRUE(Run(First(), 11, 12)->setImageSource(src));
    QKValueRelease(font);
    QKValueRelease(link);
    QKValueRelease(src);
    QKParagraph *p = Nth(1);
    ASSERT_TRUE(QKParagraphSetTextAlign(*p, true, kQKTextAlignJustify) && QKParagraphSetListStyle(*p, kQKListStyleSquare) &&
                QKParagraphSetFirstIndent(*p, true, -7) && QKParagraphSetSpaceAbove(*p, true, 3) &&
                QKParagraphSetBorderWidth(*p, true, 2) && QKParagraphSetBorderColor(*p, true, 0x00ff00) &&
                QKParagraphSetPadding(*p, true, 4) && QKParagraphSetDontWrap(*p, true, true) &&
                QKParagraphSetHGrid(*p, true, true) && QKParagraphSetRightIndent(*p, true, 9));
    std::string before = Describe(First());
    QKArrayRef array = nullptr;
    // Both flags are off on purpose. An effective export would write values nobody set, and a
    // formatted one could put line marks into the text, so the description after the import would
    // no longer match.
    ASSERT_TRUE(field->exportStyledTextArray(First(), 0, kQKFieldTextEnd, false, false, array));
    Keep(array);
    EXPECT_EQ(Import(array), before);
}

} // namespace
