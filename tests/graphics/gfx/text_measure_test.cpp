// Measuring runs through the text provider, with and without the measure cache.
#include "graphics/gfx/text.h"

#include "foundation/value.h"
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

TEST(GfxTextMeasure, ScreenFontMeasuresThroughTheProvider) {
    QKGfxTestTextProvider text;
    QKGfxTestFace face = QKGfxTestFace::proportional(12);
    // 6 + 3 + 9.5 → 6 + 3 + 10 device pixels.
    EXPECT_EQ(Measure(u"aim", face.font()), 19.0f);
    EXPECT_EQ(text->extent_calls, 1u);
}

} // namespace
