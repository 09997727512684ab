// Segmenting and measuring runs: any UTF-16 text, either reading order, is cut into non-empty
// segments that tile the run, never between the units of a surrogate pair and never before
// a combining mark (which would part it from its base); measuring it sums to a width that is
// not negative.
//
// Input: byte 0, bit 0: right to left; bits 1-7: the start of the range (in units, at most
// the length); the rest: UTF-16 units, two bytes each.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"

#include "foundation/unicode/unicode.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/fonts/font.h"

namespace {

QKFont *g_font;

// The segments in the order they came (their units live only during the call).
struct Walk {
    std::vector<std::u16string> segments;
};

bool Collect(void *context, const char16_t *units, uint32_t count) {
    static_cast<Walk *>(context)->segments.emplace_back(units, count);
    return true;
}

bool IsMark(const char16_t *units, uint32_t count, uint32_t at) {
    char16_t u = units[at];
    if (u >= 0xD800 && u <= 0xDFFF)
        return false;
    return u >= 0x300 && QKUnicodeIsCombiningMark(u);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    static QKGfxTestTextProvider text;
    static FakePlatformFonts fonts;
    fonts.add("Face", QKGfxTestFace::proportional(12));
    QKNameRef name = nullptr;
    if (!QKNameCreateWithNativeChars("Face", 4, name) || !QKFontCreate(name, 0, 12, g_font))
        abort();
    QKValueRelease(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 16385)
        return 0;
    bool rtl = (data[0] & 1) != 0;
    uint32_t count = uint32_t((size - 1) / 2);
    std::vector<char16_t> units(count + 1);
    for (uint32_t i = 0; i < count; i++)
        units[i] = char16_t(data[1 + 2 * i] | data[2 + 2 * i] << 8);
    QKStringRef text = nullptr;
    CHECK(QKStringCreateWithChars(units.data(), count, text));
    uint32_t start = data[0] >> 1;
    if (start > count)
        start = count;
    uint32_t length = count - start;

    Walk walk;
    CHECK(QKFontForEachSegment(g_font, text, start, length, rtl, Collect, &walk));
    // Reassemble in text order and check each cut.
    const char16_t *range = units.data() + start;
    uint32_t total = 0;
    std::vector<uint32_t> sizes;
    for (const std::u16string &segment : walk.segments) {
        CHECK(!segment.empty());
        sizes.push_back(uint32_t(segment.size()));
        total += uint32_t(segment.size());
    }
    CHECK(total == length);
    if (rtl)
        std::reverse(sizes.begin(), sizes.end());
    uint32_t at = 0;
    for (size_t i = 0; i < sizes.size(); i++) {
        // The segment's units are the range's.
        const std::u16string &segment = walk.segments[rtl ? walk.segments.size() - 1 - i : i];
        CHECK(segment == std::u16string(range + at, sizes[i]));
        if (at > 0) {
            bool pair = range[at - 1] >= 0xD800 && range[at - 1] <= 0xDBFF && range[at] >= 0xDC00 && range[at] <= 0xDFFF;
            CHECK(!pair);
            CHECK(!IsMark(range, length, at));
        }
        at += sizes[i];
    }
    const QKGfxAffineTransform identity = {1, 0, 0, 1, 0, 0};
    float exact = g_font->measureTextRangeExact(text, start, length, identity);
    CHECK(exact >= 0);
    CHECK(g_font->measureTextRange(text, start, length, identity) == int32_t(exact));
    QKValueRelease(text);
    return 0;
}
