// Text filter chains: what each source and stage hands out, positions, and chain lifetime.
#include "test_support.h"

#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/text_filter.h"
#include "foundation/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

struct Read {
    std::vector<uint32_t> codepoints;
    std::vector<uint32_t> offsets; // mark end - 1 at each code point
};

// Reads a chain to its end, then deletes it.
Read Drain(QKTextFilter *f) {
    Read r;
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return r;
    while (f->HasData()) {
        r.codepoints.push_back(f->GetCodepoint());
        f->Mark();
        r.offsets.push_back(f->GetMarkEnd() - 1);
        f->Advance();
    }
    QKTextFilterDestroy(f);
    return r;
}

// The chains borrow the text: views of literals and of named strings keep it alive.
QKTextFilter *Units(std::u16string_view s, QKStringOptions options, bool backwards = false) {
    return QKTextFilterCreate(s.data(), static_cast<uint32_t>(s.size()), kQKTextFilterKindUTF16, options,
                              backwards);
}
QKTextFilter *Bytes(std::string_view s, QKStringOptions options, bool backwards = false) {
    return QKTextFilterCreate(s.data(), static_cast<uint32_t>(s.size()), kQKTextFilterKindNative, options,
                              backwards);
}

using CPs = std::vector<uint32_t>;

} // namespace

TEST(TextFilter, NativeSourceReadsWindows1252) {
    // 0x80-0x9F through the code page (unassigned bytes as themselves), others as bytes.
    EXPECT_EQ(Drain(Bytes("A\x80\x81\x8A\xE9", 0)).codepoints, (CPs{0x41, 0x20AC, 0x81, 0x160, 0xE9}));
    // Folding: S with caron folds to its small letter, A to a.
    EXPECT_EQ(Drain(Bytes("\x8A\x41", 2)).codepoints, (CPs{0x161, 0x61}));
    // Native text is never normalised, whatever the option.
    Read r = Drain(Bytes("e\xB4", 1));
    EXPECT_EQ(r.codepoints, (CPs{0x65, 0xB4}));
    EXPECT_EQ(Drain(Bytes("abc", 0, true)).codepoints, (CPs{'c', 'b', 'a'}));
}

TEST(TextFilter, EndOfTextValues) {
    QKTextFilter *native = Bytes("a", 0), *units = Units(u"a", 0);
    native->Advance();
    units->Advance();
    EXPECT_FALSE(native->HasData());
    EXPECT_EQ(native->GetCodepoint(), 0u);
    EXPECT_EQ(units->GetCodepoint(), 0xFFFFu);
    QKTextFilterDestroy(native);
    QKTextFilterDestroy(units);
}

TEST(TextFilter, UTF16SourcePairsAndPositions) {
    const std::u16string text = u"a\U0001F600b\xDC00";
    Read forwards = Drain(Units(text, 0));
    EXPECT_EQ(forwards.codepoints, (CPs{'a', 0x1F600, 'b', 0xDC00})); // a lone surrogate as it is
    EXPECT_EQ(forwards.offsets, (CPs{0, 1, 3, 4}));

    // Backwards, positions count from the end.
    Read backwards = Drain(Units(text, 0, true));
    EXPECT_EQ(backwards.codepoints, (CPs{0xDC00, 'b', 0x1F600, 'a'}));
    EXPECT_EQ(backwards.offsets, (CPs{0, 1, 2, 4}));

    // The pair alone, backwards: one code point, then no more data.
    QKTextFilter *f = Units(u"\xD83D\xDE00", 0, true);
    EXPECT_EQ(f->GetCodepoint(), 0x1F600u);
    EXPECT_FALSE(f->Advance());
    EXPECT_FALSE(f->HasData());
    QKTextFilterDestroy(f);

    // Advancing without looking still steps over a whole pair.
    f = Units(u"\U0001F600x", 0);
    EXPECT_TRUE(f->Advance());
    EXPECT_EQ(f->GetCodepoint(), static_cast<uint32_t>('x'));
    QKTextFilterDestroy(f);
}

TEST(TextFilter, OptionsOverUTF16) {
    struct Case {
        std::u16string text;
        QKStringOptions options;
        CPs expected;
    } cases[] = {
        {u"Ae\u0301", 0, {'A', 'e', 0x301}},
        {u"Ae\u0301", 1, {'A', 0xE9}},
        {u"AE\u0301", 2, {'a', 0xE9}}, // folded first, then composed
        {u"AE\u0301", 3, {'a', 'e', 0x301}},
        // A mark after white space does not join the word before it.
        {u"e \u0301", 1, {'e', ' ', 0x301}},
        // Canonical reordering inside a run: below-dot before acute, then composed.
        {u"a\u0301\u0323", 1, {0x1EA1, 0x301}},
        // The Angstrom sign is a singleton decomposition: NFC turns it into A with ring.
        {u"\u212B", 1, {0xC5}},
        {u"\u212B", 0, {0x212B}},
        {u"", 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(Drain(Units(c.text, c.options)).codepoints, c.expected);
    }
}

TEST(TextFilter, NFCHandsOutOneCodepointPerComposedRun) {
    QKTextFilter *f = Units(u"e\u0301", 1);
    ASSERT_TRUE(f->HasData());
    EXPECT_EQ(f->GetCodepoint(), 0xE9u);
    EXPECT_EQ(f->GetCodepoint(), 0xE9u); // looking again changes nothing
    EXPECT_FALSE(f->Advance());
    // At the end the position is exact: both source units were consumed.
    f->Mark();
    EXPECT_EQ(f->GetMarkEnd() - 1, 2u);
    QKTextFilterDestroy(f);

    // Positions are exact at run boundaries.
    Read r = Drain(Units(u"e\u0301xe\u0301", 1));
    EXPECT_EQ(r.codepoints, (CPs{0xE9, 'x', 0xE9}));
    EXPECT_EQ(r.offsets, (CPs{0, 2, 3}));
}

TEST(TextFilter, NFCBackwards) {
    Read r = Drain(Units(u"ae\u0301\U0001F600", 1, true));
    EXPECT_EQ(r.codepoints, (CPs{0x1F600, 0xE9, 'a'}));
    EXPECT_EQ(r.offsets, (CPs{0, 2, 4}));
    // Marks before the first base of the text form a run of their own.
    EXPECT_EQ(Drain(Units(u"\u0301\u0301a", 1, true)).codepoints, (CPs{'a', 0x301, 0x301}));
}

TEST(TextFilter, NFCRunsAreBoundedButLoseNothing) {
    // A base with 300 marks: the first run holds 256 units, the rest follows in another.
    std::u16string text = u"e";
    text.append(300, u'\u0301');
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        Read r = Drain(Units(text, 1, backwards));
        ASSERT_EQ(r.codepoints.size(), 300u);
        size_t acutes = 0;
        for (uint32_t c : r.codepoints)
            acutes += c == 0x301;
        // One acute was composed with the e; all the others are still there.
        EXPECT_EQ(acutes, 299u);
        EXPECT_EQ(r.codepoints[backwards ? 299 : 0], 0xE9u);
    }
    // Pairs are never split by the bound.
    std::u16string pairs = u"a";
    for (int i = 0; i < 200; i++)
        pairs += u"\U0001D167"; // a combining mark outside the Basic Multilingual Plane
    Read r = Drain(Units(pairs, 1));
    ASSERT_EQ(r.codepoints.size(), 201u);
    for (size_t i = 1; i < r.codepoints.size(); i++)
        ASSERT_EQ(r.codepoints[i], 0x1D167u) << i;
}

TEST(TextFilter, ChainShapeAndLifetime) {
    const uint32_t before = QKTextFilterGetLiveCount();
    struct Case {
        uint32_t kind;
        QKStringOptions options;
        uint32_t stages;
    } cases[] = {
        {kQKTextFilterKindUTF16, 0, 1}, {kQKTextFilterKindUTF16, 1, 2},  {kQKTextFilterKindUTF16, 2, 3},
        {kQKTextFilterKindUTF16, 3, 2}, {kQKTextFilterKindNative, 1, 1}, {kQKTextFilterKindNative, 2, 2},
    };
    const char16_t text[] = u"abc";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        QKTextFilter *last = QKTextFilterCreate(text, 3, c.kind, c.options, false);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetConsumer(), nullptr);
        uint32_t stages = 1;
        QKTextFilter *first = last;
        while (first->GetSource() != nullptr) {
            EXPECT_EQ(first->GetSource()->GetConsumer(), first);
            first = first->GetSource();
            stages++;
        }
        EXPECT_EQ(stages, c.stages);
        EXPECT_EQ(QKTextFilterGetLiveCount(), before + c.stages);
        // Sources take no source of their own.
        EXPECT_FALSE(first->PlaceAfter(last));
        // Deleting any stage deletes the whole chain: here the first one.
        QKTextFilterDestroy(first);
        EXPECT_EQ(QKTextFilterGetLiveCount(), before);
    }
    // ... or the middle one of three.
    QKTextFilter *last = QKTextFilterCreate(text, 3, kQKTextFilterKindUTF16, 2, false);
    QKTextFilterDestroy(last->GetSource());
    EXPECT_EQ(QKTextFilterGetLiveCount(), before);
    QKTextFilterDestroy(nullptr);
}

TEST(TextFilter, ForStringsAndData) {
    QKStringRef native = nullptr, wide = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("ABC", native));
    const char16_t units[] = {u'A', u'B', 0x4E2D};
    ASSERT_TRUE(QKStringCreateWithChars(units, 3, wide));
    ASSERT_FALSE(QKStringIsNative(wide));
    EXPECT_EQ(Drain(QKTextFilterCreateForString(native, 3)).codepoints, (CPs{'a', 'b', 'c'}));
    EXPECT_EQ(Drain(QKTextFilterCreateForString(wide, 2)).codepoints, (CPs{'a', 'b', 0x4E2D}));
    QKValueRelease(native);
    QKValueRelease(wide);

    // Data read as UTF-16 takes whole units only: the odd byte at the end is left out.
    const uint8_t bytes[] = {0x41, 0x00, 0x2D, 0x4E, 0x42};
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(bytes, 5, data));
    EXPECT_EQ(Drain(QKTextFilterCreateForData(data, kQKTextFilterKindUTF16, 0)).codepoints, (CPs{'A', 0x4E2D}));
    EXPECT_EQ(Drain(QKTextFilterCreateForData(data, kQKTextFilterKindNative, 3)).codepoints,
              (CPs{'a', 0, '-', 'n', 'b'}));
    QKValueRelease(data);
}
