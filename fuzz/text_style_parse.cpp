// Text style lists: any text either parses to a style word or fails with error 346 alone;
// a style word whose weight and width are 1-9 and that sets neither both slants nor both
// boxes formats to a list that parses back to the same word.
//
// Input: byte 0, bit 0: the rest is UTF-16 (two bytes a unit) instead of native text; bit 1:
// bytes 1-2 are also taken as a style word (big-endian) to format and parse back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "fuzz_engine.h"

#include "script/execution_context.h"
#include "text/fonts/text_attribute.h"
#include "text/text_style.h"

namespace {

QKStringRef MakeText(const uint8_t *data, size_t size, bool wide) {
    QKStringRef text = nullptr;
    if (wide) {
        size_t count = size / 2;
        char16_t *units = static_cast<char16_t *>(malloc((count + 1) * sizeof(char16_t)));
        for (size_t i = 0; i < count; i++)
            units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
        CHECK(QKStringCreateWithChars(units, uint32_t(count), text));
        free(units);
    } else
        CHECK(QKStringCreateWithNativeChars(reinterpret_cast<const char *>(data), uint32_t(size), text));
    return text;
}

// Parses; on failure the only error is 346.
bool Parse(QKStringRef text, uint16_t &r_style) {
    QKexecutionerrors->clear();
    QKExecutionContext ctx;
    if (QKTextAttributeParse(ctx, text, r_style)) {
        CHECK(QKexecutionerrors->isEmpty());
        return true;
    }
    QKStringRef errors = nullptr;
    CHECK(QKexecutionerrors->copyText(errors));
    uint32_t length = 0;
    const char *chars = QKStringGetNativeCharsAndLength(errors, length);
    CHECK(chars != nullptr && length >= 4 && memcmp(chars, "346,", 4) == 0);
    CHECK(memchr(chars, '\n', length) == nullptr);
    QKValueRelease(errors);
    return false;
}

bool RoundTrips(uint16_t style) {
    uint16_t weight = QKTextStyleGetWeight(style), width = QKTextStyleGetWidth(style);
    if (weight < 1 || weight > 9 || width < 1 || width > 9)
        return false;
    const uint16_t slants = kQKTextStyleItalic | kQKTextStyleOblique, boxes = kQKTextStyleBox | kQKTextStyleThreeDBox;
    return (style & slants) != slants && (style & boxes) != boxes;
}

void FormatAndParseBack(uint16_t style) {
    QKStringRef text = nullptr;
    CHECK(QKTextAttributeFormat(kQKTextAttributeTextStyle, style, text));
    uint16_t again = 0;
    bool parsed = Parse(text, again);
    if (RoundTrips(style)) {
        CHECK(parsed);
        CHECK(again == (style & 0x7FFF));
    }
    QKValueRelease(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    bool wide = (data[0] & 1) != 0;
    if ((data[0] & 2) != 0 && size >= 3)
        FormatAndParseBack(uint16_t(data[1] << 8 | data[2]));
    QKStringRef text = MakeText(data + 1, size - 1, wide);
    uint16_t style = 0;
    if (Parse(text, style))
        FormatAndParseBack(style);
    QKValueRelease(text);
    return 0;
}
