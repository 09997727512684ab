// The font cache: sharing by name, style bits and size, the fixed-width probe, metrics,
// realising again, and measuring and drawing runs segment by segment.
#include "text_test_support.h"

#include "stacks/dispatcher.h"
#include "stacks/platform_fonts.h"
#include "text/fonts/font.h"
#include "text/text_style.h"

#include <cmath>
#include <cstring>

namespace {

const QKGfxAffineTransform kIdentity = {1, 0, 0, 1, 0, 0};

// Fixture with a fake text provider for measuring and drawing and fake platform fonts that know
// four faces. Tests ask for a name outside these, such as "Geneva" or "Chicago", to get a font
// without a platform font.
class FontCache : public TextWorld {
protected:
    void SetUp() override {
        TextWorld::SetUp();
        text = std::make_unique<QKGfxTestTextProvider>();
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Prop", QKGfxTestFace::proportional(12));
        fonts->add("Mono", QKGfxTestFace::monospaced(7, 12));
        // Every unit 6.5 wide: all five probe characters agree.
        QKGfxTestFace even = QKGfxTestFace::proportional(12);
        // With the table of single advances empty, the common advance below applies to each
        // character.
        even.advances.clear();
        even.advance = 6.5f;
        fonts->add("Even", even);
        QKGfxTestFace printer = QKGfxTestFace::proportional(12);
        printer.advance = 6.25f;
        fonts->add("Print", printer);
    }
    // Releases one reference for each Make, while the fakes still exist. An empty cache afterwards
    // shows that no test kept or lost a reference.
    void TearDown() override {
        for (QKFont *f : made)
            QKFont::release(f);
        EXPECT_EQ(QKFontCacheFirst(), nullptr) << "every font released leaves the cache";
        fonts.reset();
        text.reset();
        TextWorld::TearDown();
    }
    // Each call takes one reference and records it, even when the cache returns a font it already
    // had. The list can therefore hold the same pointer twice, and tests must not release these
    // fonts themselves.
    QKFont *Make(const char *face, uint32_t bits = 0, uint32_t size = 12) {
        QKNameRef name = Name(face);
        QKFont *font = nullptr;
        EXPECT_TRUE(QKFontCreate(name, bits, size, font));
        QKValueRelease(name);
        made.push_back(font);
        return font;
    }
    // Measures a run directly through the graphics layer with the font's description, as the
    // expected value for the font's own methods. The length is passed in bytes, two for each
    // UTF-16 unit.
    float Gfx(const QKFont *font, const std::u16string &run, const QKGfxAffineTransform &t = kIdentity) {
        return QKGfxMeasureText(nullptr, run.data(), uint32_t(run.size() * 2), font->describe(), t);
    }

    std::unique_ptr<QKGfxTestTextProvider> text;
    std::unique_ptr<FakePlatformFonts> fonts;
    std::vector<QKFont *> made;
};

// Name, style bits and size together form the key. The second request is answered from the cache,
// so four calls to Make realise three fonts, listed in the order of their first request.
TEST_F(FontCache, EqualArgumentsShareOneFontAndThePrinterBitMakesAnother) {
    QKFont *a = Make("Prop", kQKFontStyleBold | kQKFontStyleItalic, 12);
    QKFont *b = Make("Prop", kQKFontStyleBold | kQKFontStyleItalic, 12);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    QKFont *printer = Make("Prop", kQKFontStyleBold | kQKFontStyleItalic | kQKFontStylePrinter, 12);
    QKFont *bigger = Make("Prop", kQKFontStyleBold | kQKFontStyleItalic, 13);
    EXPECT_NE(printer, a);
    EXPECT_NE(bigger, a);
    EXPECT_EQ(QKFontCacheFirst(), bigger) << "newest first";
    // Realised once each, with the style word of the bits and the printer flag.
    ASSERT_EQ(fonts->realized.size(), 3u);
    // Entry 0 is the shared font, 1 the printer font and 2 the one of size 13.
    EXPECT_EQ(fonts->realized[0].style, 0x157);
    EXPECT_FALSE(fonts->realized[0].printer);
    EXPECT_TRUE(fonts->realized[1].printer);
    EXPECT_EQ(fonts->realized[2].size, 13);
    EXPECT_TRUE(printer->isPrinterFont());
    EXPECT_FALSE(a->isPrinterFont());
    EXPECT_EQ(a->getAscent(), 10);
    EXPECT_EQ(a->getDescent(), 3);
    EXPECT_EQ(QKFontGetHandle(a)->handle, fonts->face("Prop"));
    // retain returns the font it was given, so the pair cancels out and the count stays at 2.
    QKFont::release(QKFont::retain(a));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // Releasing null has to be accepted.
    QKFont::release(nullptr);
}

// A fixed width of 0 means the characters differ in width. Otherwise the common advance is rounded
// to a whole number and also passed on in the font's description.
TEST_F(FontCache, TheProbeFindsMonospacedFonts) {
    EXPECT_EQ(Make("Mono")->getFixedWidth(), 7);
    EXPECT_EQ(Make("Prop")->getFixedWidth(), 0) << "i and m differ";
    EXPECT_EQ(Make("Even")->getFixedWidth(), 7) << "6.5 rounds up";
    EXPECT_EQ(Make("Mono")->describe().fixed_advance, 7);
}

// No face called "Geneva" was added. The font is still created, and its metrics, widths and
// description come out as zero or null. Even the printer bit it was asked for is not reported
// back.
TEST_F(FontCache, AFontWithoutAPlatformFontMeasuresAndDrawsNothing) {
    QKFont *font = Make("Geneva", kQKFontStylePrinter);
    ASSERT_NE(font, nullptr) << "it still enters the cache";
    EXPECT_EQ(QKFontGetHandle(font), nullptr);
    EXPECT_EQ(font->getAscent(), 0);
    EXPECT_EQ(font->getFixedWidth(), 0);
    EXPECT_FALSE(font->isPrinterFont());
    QKStringRef run = Str("hello");
    EXPECT_EQ(font->measureTextWidth(run, kIdentity), 0);
    QKGfxFont d = font->describe();
    EXPECT_EQ(d.handle, nullptr);
    EXPECT_EQ(d.size, 0);
    uint32_t pixels[16 * 16] = {};
    QKGfxContextRef context = nullptr;
    // The row length is in bytes: 16 pixels of 4 bytes make 64.
    ASSERT_TRUE(QKGfxContextCreateWithPixels(16, 16, 64, pixels, true, context));
    QKFontDrawText(context, 0, 12, run, 0, 5, font, false, true);
    // The empty list shows that the call returned before reaching the text provider, rather than
    // drawing something invisible.
    EXPECT_TRUE(text->state().draws.empty());
    QKGfxContextRelease(context);
    QKValueRelease(run);
}

// A run is cut before each space, so "ab cd ef" is measured as "ab", " cd" and " ef". The exact
// form returns the sum, and the integer forms floor it once at the end, not segment by segment.
TEST_F(FontCache, MeasuresSumTheSegmentsAndFloorTheSum) {
    // Printer metrics measure at 256 pixels and scale back: fractional widths.
    QKFont *font = Make("Print", kQKFontStylePrinter);
    QKStringRef run = Str("ab cd ef");
    float expected = Gfx(font, u"ab") + Gfx(font, u" cd") + Gfx(font, u" ef");
    // With a whole sum, flooring would change nothing and the checks below could not tell the two
    // forms apart.
    ASSERT_NE(expected, std::floor(expected)) << "the case needs a fraction";
    EXPECT_EQ(font->measureTextRangeExact(run, 0, 8, kIdentity), expected);
    EXPECT_EQ(font->measureTextRange(run, 0, 8, kIdentity), int32_t(std::floor(expected)));
    EXPECT_EQ(font->measureTextWidth(run, kIdentity), int32_t(std::floor(expected)));
    // A range: "b c" is "b" and " c".
    EXPECT_EQ(font->measureTextRangeExact(run, 1, 3, kIdentity), Gfx(font, u"b") + Gfx(font, u" c"));
    // An empty range measures 0.
    EXPECT_EQ(font->measureTextRange(run, 0, 0, kIdentity), 0);
    QKValueRelease(run);
}

// The space a field's default tab stop is made of, measured without a string: the same as
// the string's measure, fractions floored, and nothing without a platform font.
TEST_F(FontCache, TheSpaceWidthIsTheMeasureOfASpace) {
    QKStringRef space = Str(" ");
    for (const char *face : {"Prop", "Mono", "Even", "Print", "Geneva"}) {
        SCOPED_TRACE(face);
        // "Print" alone is asked for with the printer bit, which gives it the fractional widths;
        // "Geneva" has no platform font and stands for the zero case.
        QKFont *font = Make(face, std::strcmp(face, "Print") == 0 ? kQKFontStylePrinter : 0);
        EXPECT_EQ(font->measureSpaceWidth(), font->measureTextWidth(space, kIdentity));
    }
    EXPECT_EQ(Make("Geneva")->measureSpaceWidth(), 0);
    QKFont *prop = Make("Prop");
    EXPECT_EQ(prop->measureSpaceWidth(), 4);
    // Realised again over a wider space, and a face that had no platform font finds one:
    // neither answers what it answered before.
    QKFont *missing = Make("Chicago");
    // The font is made and measured before its face exists, so that a remembered 0 would be caught
    // further down.
    EXPECT_EQ(missing->measureSpaceWidth(), 0);
    QKGfxTestFace wide = QKGfxTestFace::proportional(12);
    wide.advances[u' '] = 9.0f;
    // Adding under a known name replaces the face. The font made earlier keeps its old platform
    // font until the cache realises again.
    fonts->add("Prop", wide);
    fonts->add("Chicago", wide);
    // A new face may take a freed face's address, which the measure cache keys by.
    QKGfxTextCacheFlush();
    QKFontCacheRealizeAll();
    EXPECT_EQ(prop->measureSpaceWidth(), 9);
    EXPECT_EQ(missing->measureSpaceWidth(), 9);
    QKValueRelease(space);
}

TEST_F(FontCache, RepeatedWordsHitTheMeasureCache) {
    QKFont *font = Make("Prop");
    QKStringRef run = Str("word word word word");
    // Taken after Make, so measuring done while the font was created is left out of the
    // differences.
    uint32_t before = text->state().extent_calls;
    int32_t width = font->measureTextWidth(run, kIdentity);
    // "word" then " word" three times: two runs measured.
    EXPECT_EQ(text->state().extent_calls - before, 2u);
    EXPECT_EQ(width, int32_t(std::floor(Gfx(font, u"word") + 3 * Gfx(font, u" word"))));
    // A scale is another key: measured again, in user space.
    const QKGfxAffineTransform twice = {2, 0, 0, 2, 0, 0};
    width = font->measureTextWidth(run, twice);
    // Two from the first measure and two for the scaled one. The direct measures in between add
    // nothing, because they ask for runs already in the cache.
    EXPECT_EQ(text->state().extent_calls - before, 4u);
    EXPECT_EQ(width, int32_t(std::floor(Gfx(font, u"word", twice) + 3 * Gfx(font, u" word", twice))));
    QKValueRelease(run);
}

// Compares the pixels of a segmented draw with those of the same segments drawn by hand. The start
// at 2.25 is a fraction, so rounding x between segments could shift the result.
TEST_F(FontCache, SegmentedDrawingAdvancesByEachSegmentsWidth) {
    QKFont *font = Make("Prop");
    QKStringRef run = Str("aim wa ll");
    auto draw = [&](bool segmented, std::vector<uint32_t> &pixels) {
        // Both drawings start from a cleared buffer of the same size; leftover pixels would spoil
        // the comparison.
        pixels.assign(80 * 20, 0);
        QKGfxContextRef context = nullptr;
        ASSERT_TRUE(QKGfxContextCreateWithPixels(80, 20, 320, pixels.data(), true, context));
        if (segmented)
            QKFontDrawText(context, 2.25f, 14, run, 0, 9, font, false, true);
        else {
            // The oracle: each segment by hand at the advanced x.
            float x = 2.25f;
            for (const std::u16string &s : {std::u16string(u"aim"), std::u16string(u" wa"), std::u16string(u" ll")}) {
                QKGfxContextDrawText(context, s.data(), uint32_t(s.size() * 2), x, 14, font->describe(), false);
                // The exact width is added, not a floored one.
                x += Gfx(font, s);
            }
        }
        QKGfxContextRelease(context);
    };
    std::vector<uint32_t> segmented, by_hand;
    draw(true, segmented);
    // Read before the drawing by hand, which adds draws of its own to the same list.
    size_t draws = text->state().draws.size();
    draw(false, by_hand);
    EXPECT_EQ(draws, 3u);
    EXPECT_EQ(segmented, by_hand);
    // Two blank buffers would also be equal.
    EXPECT_NE(segmented, std::vector<uint32_t>(80 * 20, 0)) << "something was drawn";
    QKValueRelease(run);
}

TEST_F(FontCache, WholeDrawingIsOneRunAndRightToLeftSegmentsComeFromTheEnd) {
    QKFont *font = Make("Prop");
    QKStringRef run = Str("one two three");
    // Opaque white: one route per run.
    std::vector<uint32_t> pixels(100 * 16, 0xFFFFFFFFu);
    QKGfxContextRef context = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(100, 16, 400, pixels.data(), true, context));
    // The range is a start and a length: 9 units from 4 are "two three". The last two arguments
    // ask for right-to-left and for no segments, so the whole range goes out as one draw.
    QKFontDrawText(context, 0, 12, run, 4, 9, font, true, false);
    ASSERT_EQ(text->state().draws.size(), 1u);
    EXPECT_TRUE(text->state().draws[0].text == u"two three");
    EXPECT_TRUE(text->state().draws[0].rtl);
    // Emptied so that the indexes below count the second call alone.
    text->state().draws.clear();
    QKFontDrawText(context, 0, 12, run, 0, 13, font, true, true);
    // Right to left, the segments are drawn from the end of the text and a space stays with the
    // word before it: "three", "two ", "one ". Left to right it goes with the word after it.
    ASSERT_EQ(text->state().draws.size(), 3u);
    EXPECT_TRUE(text->state().draws[0].text == u"three");
    EXPECT_TRUE(text->state().draws[1].text == u"two ");
    EXPECT_TRUE(text->state().draws[2].text == u"one ");
    QKGfxContextRelease(context);
    QKValueRelease(run);
}

// Realising again replaces the platform record behind each cached font while the font objects
// stay, so pointers held by callers remain valid. The fixed width found at creation is kept.
TEST_F(FontCache, RealizingAgainTakesNewRecordsAndKeepsTheFixedWidth) {
    QKFont *mono = Make("Mono");
    QKFont *missing = Make("Chicago");
    // Kept only to compare addresses; it is not read through after the fonts are realised again.
    QKPlatformFontInfo *old = QKFontGetHandle(mono);
    size_t realized = fonts->realized.size();
    // The face becomes proportional: the probe does not run again.
    fonts->add("Mono", QKGfxTestFace::proportional(12));
    fonts->add("Chicago", QKGfxTestFace::proportional(14));
    QKFontCacheRealizeAll();
    EXPECT_EQ(fonts->deletions, 1u) << "the dispatcher's fonts flushed first";
    // One more request for each of the two cached fonts, including the one that had failed before.
    EXPECT_EQ(fonts->realized.size(), realized + 2);
    ASSERT_NE(QKFontGetHandle(mono), nullptr);
    EXPECT_NE(QKFontGetHandle(mono), old);
    EXPECT_EQ(QKFontGetHandle(mono)->handle, fonts->face("Mono"));
    // Still 7 although the face behind the name is proportional by now.
    EXPECT_EQ(mono->getFixedWidth(), 7);
    ASSERT_NE(QKFontGetHandle(missing), nullptr) << "a face that appeared realises now";
    EXPECT_EQ(missing->getFixedWidth(), 0);
}

// Calls QKFontCreate directly, since Make expects success and would record the font for release.
TEST_F(FontCache, NoRecordNoFont) {
    QKNameRef name = Name("Prop");
    QKFont *font = nullptr;
    // Armed after the name exists, so that the allocation that fails is one made by QKFontCreate.
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKFontCreate(name, 0, 12, font));
    // Disarmed at once, so that later allocations work again.
    QKMemoryArmFailure(0, false);
    // A font that could not be completed must not stay linked in the cache.
    EXPECT_EQ(QKFontCacheFirst(), nullptr);
    QKValueRelease(name);
}

} // namespace
