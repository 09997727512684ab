// Measuring runs through the text provider, with and without the measure cache, and the
// cache key's bytes.
#include "graphics/gfx/text.h"

#include "graphics/gfx/cache.h"

#include "foundation/value.h"
#include "graphics/gfx/gfx.h"
#include "support/gfx_text_test_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const QKGfxAffineTransform kIdentity = {1, 0, 0, 1, 0, 0};

float Measure(const std::u16string &text, const QKGfxFont &font, QKGfxAffineTransform t = kIdentity) {
    return QKGfxMeasureText(nullptr, text.data(), uint32_t(text.size() * 2), font, t);
}

uint32_t Entries() { return QKGfxTextGetMeasureCache()->entry_count; }

TEST(GfxTextMeasure, KeyBytes) {
    const char16_t text[] = u"ab";
    QKGfxFont font;
    font.handle = reinterpret_cast<void *>(uintptr_t(0x112345678ull)); // only the low 32 bits go in
    font.size = 0x4123;                                                 // 0x3FFF of it
    font.fixed_advance = 5;
    font.flags = kQKGfxFontPrinterMetrics;
    void *key = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(QKGfxTextCreateMeasureKey(text, 4, font, {2.0f, 9, 9, 0.5f, 9, 9}, key, length));
    ASSERT_EQ(length, 22u);
    const uint8_t expected[22] = {'a',  0,    'b',  0,    4,    0,    0,    0,    0x78, 0x56, 0x34,
                                  0x12, 0x23, 0xC1, 0,    0,    0,    0x40, 0,    0,    0,    0x3F};
    EXPECT_EQ(memcmp(key, expected, 22), 0);
    QKMemoryDeallocate(key);

    // The flag bits one at a time: a screen font without a fixed advance keeps the size alone.
    struct Case {
        uint16_t fixed;
        uint8_t flags;
        uint16_t word;
    } cases[] = {{0, 0, 0x0123}, {5, 0, 0x4123}, {0, kQKGfxFontPrinterMetrics, 0x8123}};
    for (const Case &c : cases) {
        font.fixed_advance = c.fixed;
        font.flags = c.flags;
        ASSERT_TRUE(QKGfxTextCreateMeasureKey(text, 4, font, kIdentity, key, length));
        uint16_t word;
        memcpy(&word, static_cast<uint8_t *>(key) + 12, 2);
        EXPECT_EQ(word, c.word);
        QKMemoryDeallocate(key);
    }
}

TEST(GfxTextMeasure, ScreenFontUnderTheTransformsScale) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    struct Case {
        QKGfxAffineTransform transform;
        float width;
    } cases[] = {
        {kIdentity, 19.0f},                 // 6 + 3 + 9.5 → 6 + 3 + 10 device pixels
        {{2, 0, 0, 2, 0, 0}, 18.0f},        // 12 + 6 + 19 = 37, back to 18 logical
        {{2, 0.5f, 0.25f, 3, 10, 20}, 18.0f}, // only a and d reach the platform
        {{-1, 0, 0, 1, 0, 0}, 19.0f},       // a mirror measures the same
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Measure(u"aim", face.font(), c.transform), c.width);
        const QKGfxAffineTransform &seen = text->extent_transform;
        EXPECT_EQ(seen.a, c.transform.a);
        EXPECT_EQ(seen.d, c.transform.d);
        EXPECT_EQ(seen.b, 0.0f);
        EXPECT_EQ(seen.c, 0.0f);
        EXPECT_EQ(seen.tx, 0.0f);
        EXPECT_EQ(seen.ty, 0.0f);
        EXPECT_EQ(text->extent_face, &face);
    }
    EXPECT_EQ(text->contexts, 2);
}

// The measuring context keeps the last font selected until told that it goes.
TEST(GfxTextMeasure, ForgettingAFontDeselectsIt) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12), other = QKGfxTestFace::monospaced(5);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(QKGfxTestFaceSelections(face), 1);
    QKGfxTextForgetFont(&other); // not selected: nothing changes
    EXPECT_EQ(QKGfxTestFaceSelections(face), 1);
    QKGfxTextForgetFont(&face);
    EXPECT_EQ(QKGfxTestFaceSelections(face), 0);
    // Measured in it again, and in another font and scale after it.
    EXPECT_EQ(Measure(u"mm", face.font()), 20.0f);
    EXPECT_EQ(Measure(u"mm", other.font()), 10.0f);
    EXPECT_EQ(Measure(u"mm", face.font(), {2, 0, 0, 2, 0, 0}), 19.0f);
    EXPECT_EQ(Measure(u"mmi", face.font()), 23.0f);
    EXPECT_EQ(QKGfxTestFaceSelections(other), 0);
    // Drawing puts the drawing context's own font back: only the measuring one holds it.
    std::vector<uint32_t> words(16 * 16);
    QKGfxContextRef context = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(16, 16, 64, words.data(), true, context));
    QKGfxContextDrawText(context, u"i", 2, 2, 12, other.font(), false);
    QKGfxContextRelease(context);
    EXPECT_EQ(QKGfxTestFaceSelections(other), 1);
    QKGfxTextForgetFont(&other);
    EXPECT_EQ(QKGfxTestFaceSelections(other), 0);
    EXPECT_EQ(QKGfxTestFaceSelections(face), 0);
}

TEST(GfxTextMeasure, TheCacheAnswersRepeatsAndKeysTheScale) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12), twin = QKGfxTestFace::proportional(12);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(text->extent_calls, 1u);
    EXPECT_EQ(Entries(), 1u);

    EXPECT_EQ(Measure(u"aim", face.font(), {2, 0, 0, 2, 0, 0}), 18.0f);
    EXPECT_EQ(text->extent_calls, 2u);
    EXPECT_EQ(Entries(), 2u);
    EXPECT_EQ(Measure(u"aim", face.font(), {2, 0, 0, 2, 0, 0}), 18.0f);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(text->extent_calls, 2u);

    // Another font handle, another size word: new entries.
    Measure(u"aim", twin.font());
    QKGfxFont larger = face.font();
    larger.size = 13;
    Measure(u"aim", larger);
    EXPECT_EQ(text->extent_calls, 4u);
    EXPECT_EQ(Entries(), 4u);

    // A flush empties it; the next measurement asks the platform again.
    QKGfxTextCacheFlush();
    EXPECT_EQ(Entries(), 0u);
    EXPECT_EQ(QKGfxTextGetMeasureCache()->bytes_used, 16u * kQKGfxTextCacheSlots + 24);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(text->extent_calls, 5u);
}

// Runs that differ only in their middle units, and a run one unit longer: whatever the
// measurer remembers of where a run was found never answers for another run.
TEST(GfxTextMeasure, RunsAlikeAtBothEndsKeepTheirOwnWidths) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    struct Case {
        std::u16string run;
        float width;
    } cases[] = {
        // 'm' and 'w' 10 pixels each (9.5 rounded), 'i' 3, the rest 6.
        {u"abcdefghmmmwxyz", 8 * 6 + 3 * 10 + 10 + 3 * 6},
        {u"abcdefghiiiwxyz", 8 * 6 + 3 * 3 + 10 + 3 * 6},
        {u"abcdefghaaawxyz", 8 * 6 + 3 * 6 + 10 + 3 * 6},
        {u"abcdefghaaaawxyz", 8 * 6 + 4 * 6 + 10 + 3 * 6},
        {u"abcdefghwxyz", 8 * 6 + 10 + 3 * 6},
        {u"ab", 12},
        {u"a", 6},
    };
    for (int pass = 0; pass < 3; pass++)
        for (const Case &c : cases)
            EXPECT_EQ(Measure(c.run, face.font()), c.width) << pass;
    // Each run measured once, each found again from the cache afterwards.
    EXPECT_EQ(text->extent_calls, uint32_t(sizeof cases / sizeof cases[0]));
    EXPECT_EQ(Entries(), uint32_t(sizeof cases / sizeof cases[0]));

    // A run removed from the cache is measured again, even where it was last found.
    QKGfxCacheRef cache = QKGfxTextGetMeasureCache();
    for (uint32_t i = 0; i < cache->slot_count; i++)
        if (cache->slots[i].key != nullptr && cache->slots[i].key_length == 30 + 18 &&
            memcmp(cache->slots[i].key, cases[0].run.data(), 30) == 0)
            QKGfxCacheRemove(cache, i);
    EXPECT_EQ(Measure(cases[0].run, face.font()), cases[0].width);
    EXPECT_EQ(Measure(cases[1].run, face.font()), cases[1].width);
    EXPECT_EQ(text->extent_calls, uint32_t(sizeof cases / sizeof cases[0]) + 1);
}

TEST(GfxTextMeasure, RunsLongerThanTheKeyLimitAreMeasuredUncached) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    struct Case {
        uint32_t bytes;
        bool cached;
    } cases[] = {{70000, false}, {65536, false}, {65534, true}};
    for (const Case &c : cases) {
        QKGfxTextCacheFlush();
        std::u16string run(c.bytes / 2, u'a');
        uint32_t calls = text->extent_calls;
        EXPECT_EQ(QKGfxMeasureText(nullptr, run.data(), c.bytes, face.font(), kIdentity), 6.0f * float(c.bytes / 2));
        EXPECT_EQ(QKGfxMeasureText(nullptr, run.data(), c.bytes, face.font(), kIdentity), 6.0f * float(c.bytes / 2));
        EXPECT_EQ(Entries(), c.cached ? 1u : 0u) << c.bytes;
        EXPECT_EQ(text->extent_calls - calls, c.cached ? 1u : 2u) << c.bytes;
    }
}

TEST(GfxTextMeasure, PrinterFonts) {
    QKGfxTestTextProvider text;
    // A fixed advance: code units × advance, no platform call, whatever the scale.
    QKGfxTestFace mono = QKGfxTestFace::monospaced(7, 12);
    EXPECT_EQ(Measure(u"abc", mono.font(true), {3, 0, 0, 3, 0, 0}), 21.0f);
    EXPECT_EQ(text->extent_calls, 0u);

    // Otherwise measured in a copy at 256 pixels and scaled back by size / 256: "aim" at
    // 256 is 128 + 64 + 203 (9.5 × 256 / 12 = 202.7) = 395.
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    EXPECT_FLOAT_EQ(Measure(u"aim", face.font(true)), 395.0f * 12 / 256);
    EXPECT_EQ(text->extent_calls, 1u);
    EXPECT_NE(text->extent_face, &face);
    EXPECT_EQ(text->extent_size, 256);
    // Under another scale it is the same width, but its own entry.
    EXPECT_FLOAT_EQ(Measure(u"aim", face.font(true), {2, 0, 0, 2, 0, 0}), 395.0f * 12 / 256);
    EXPECT_EQ(text->extent_calls, 2u);
    // The temporary contexts and font copies are gone.
    EXPECT_EQ(text->font_copies, 0);
    EXPECT_EQ(text->contexts, 2);
}

// Without a cache, or without memory for the key, a run is still measured.
TEST(GfxTextMeasure, MeasuresWithoutCacheOrKey) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    QKMemoryArmFailure(1, false);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_TRUE(QKMemoryFailureFired());
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(Entries(), 0u);

    QKGfxTextCacheFinalize();
    EXPECT_EQ(QKGfxTextGetMeasureCache(), nullptr);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(text->extent_calls, 3u);
    EXPECT_TRUE(QKGfxTextCacheInitialize());
}

// A failed platform measurement answers 0 and is not kept.
TEST(GfxTextMeasure, FailuresAreNotCached) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    text->fail_extent = true;
    EXPECT_EQ(Measure(u"aim", face.font()), 0.0f);
    text->fail_extent = false;
    EXPECT_EQ(Entries(), 0u);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);

    QKGfxTestFace fresh = QKGfxTestFace::proportional(12);
    text->fail_select = true; // a font that cannot be selected
    EXPECT_EQ(Measure(u"mm", fresh.font()), 0.0f);
    EXPECT_EQ(Measure(u"mm", fresh.font(true)), 0.0f);
    text->fail_select = false;
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(Measure(u"mm", fresh.font()), 20.0f);
    // A singular scale cannot be set: 0 as well.
    EXPECT_EQ(Measure(u"mm", face.font(), {0, 0, 0, 1, 0, 0}), 0.0f);
    EXPECT_EQ(Entries(), 2u);
    EXPECT_EQ(text->font_copies, 0);
}

TEST(GfxTextMeasure, EmptyRunsAndNoProvider) {
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    {
        QKGfxTestTextProvider text;
        EXPECT_EQ(Measure(u"aim", QKGfxFont()), 0.0f); // no font: not the context's own
        EXPECT_EQ(QKGfxMeasureText(nullptr, nullptr, 6, face.font(), kIdentity), 0.0f);
        EXPECT_EQ(QKGfxMeasureText(nullptr, u"abc", 0, face.font(), kIdentity), 0.0f);
        EXPECT_EQ(text->extent_calls, 0u);
        EXPECT_EQ(Entries(), 0u);
    }
    // No provider: nothing to measure with, and nothing kept.
    ASSERT_EQ(QKGfxTextGetProvider(), nullptr);
    bool had_cache = QKGfxTextGetMeasureCache() != nullptr;
    EXPECT_TRUE(QKGfxTextCacheInitialize());
    EXPECT_EQ(Measure(u"aim", face.font()), 0.0f);
    EXPECT_EQ(Entries(), 0u);
    EXPECT_FALSE(QKGfxTextContextsInitialize());
    if (!had_cache)
        QKGfxTextCacheFinalize();
}

// The graphics layer's start makes the device contexts once and the cache; its flush
// empties the cache; its end deletes both.
TEST(GfxTextMeasure, TheGraphicsLayersLifecycle) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    QKGfxFinalize();
    EXPECT_EQ(text->contexts, 0);
    EXPECT_EQ(QKGfxTextGetMeasureCache(), nullptr);
    QKGfxInitialize();
    QKGfxInitialize();
    EXPECT_EQ(text->contexts, 2);
    ASSERT_NE(QKGfxTextGetMeasureCache(), nullptr);
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(Entries(), 1u);
    QKGfxFlushCaches();
    EXPECT_EQ(Entries(), 0u);
    QKGfxFinalize();
    EXPECT_EQ(text->contexts, 0);
    QKGfxInitialize();
}

} // namespace
