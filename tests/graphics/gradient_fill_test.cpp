// The gradient record: the ramp text both ways (rounding of positions, clamping, order,
// alpha, malformed texts that keep what they read, the 255-stop limit), the default
// gradient, copies, and the stack-file form (round trip, short input, the interpolation
// scales recomputed).
#include "graphics/gradient_fill.h"

#include "foundation/string.h"
#include "foundation/value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds just the two values a ramp's text determines, so a whole parse can be compared with a list
// of expected stops.
struct Stop {
    uint32_t offset, color;
    bool operator==(const Stop &o) const { return offset == o.offset && color == o.color; }
};

// Puts the stream back to decimal after the colour; otherwise the next stop's offset in a failure
// message would print in hex.
std::ostream &operator<<(std::ostream &out, const Stop &s) {
    return out << s.offset << ":" << std::hex << s.color << std::dec;
}

// Null for empty: this test world has no shared empty string.
QKStringRef Text(const std::string &s) {
    QKStringRef t = nullptr;
    if (s.empty())
        return nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(s.data(), uint32_t(s.size()), t));
    return t;
}

std::string Native(QKStringRef s) {
    std::string out;
    for (uint32_t i = 0; i < QKStringGetLength(s); i++)
        out += QKStringGetNativeCharAtIndex(s, i);
    return out;
}

// Turns the text into stops through the parser and checks the derived fields of each one on the
// way. A false result means malformed text, not lack of memory, because oom is expected to stay
// false. Stops read before the error are still handed back in r_stops.
bool Parse(const std::string &text, std::vector<Stop> &r_stops) {
    QKStringRef t = Text(text);
    QKGradientStop *stops = nullptr;
    uint8_t count = 0;
    bool oom = false;
    bool ok = QKGradientFillParseRamp(t, stops, count, oom);
    EXPECT_FALSE(oom);
    r_stops.clear();
    for (uint32_t i = 0; i < count; i++) {
        r_stops.push_back({stops[i].offset, stops[i].color});
        EXPECT_EQ(stops[i].hw_color, stops[i].color);
        // The last stop has no successor, and two stops at one offset would divide by zero, so
        // neither has its difference checked.
        if (i + 1 < count && stops[i + 1].offset != stops[i].offset) {
            EXPECT_EQ(stops[i].difference, 0xff000000u / (stops[i + 1].offset - stops[i].offset)) << i;
        }
    }
    // The parser hands the array over to its caller, after a malformed text too, so it is freed
    // whatever ok says.
    QKMemoryDeleteArray(stops);
    QKValueRelease(t);
    return ok;
}

TEST(GradientRamp, TextsParseAsTheRulesSay) {
    struct Case {
        const char *text;
        bool well_formed;
        std::vector<Stop> stops;
    } cases[] = {
        {"", true, {}},
        {"0,255,0,0\n1,0,0,255,128", true, {{0, 0xffff0000}, {65535, 0x800000ff}}},
        {"0.5,1,2,3", true, {{32767, 0xff010203}}},
        {"1.5,300,-4,2", true, {{65535, 0xffff0002}}},
        {"0.8,0,0,255\n0.2,255,0,0", true, {{13107, 0xffff0000}, {52428, 0xff0000ff}}},
        {"0,1,2,3\n\n\n1,4,5,6", true, {{0, 0xff010203}, {65535, 0xff040506}}},
        {"0,a,2,3", false, {{0, 0xff000203}}},
        {"0,1,2", false, {{0, 0xff010200}}},
        {"0.50001,9,9,9", true, {{32768, 0xff090909}}},
    };
    for (const Case &c : cases) {
        std::vector<Stop> stops;
        EXPECT_EQ(Parse(c.text, stops), c.well_formed) << c.text;
        EXPECT_EQ(stops, c.stops) << c.text;
    }
}

// Stops past the limit are dropped without making the text malformed, so 300 lines still parse as
// true.
TEST(GradientRamp, AtMostTwoHundredFiftyFiveStopsAreRead) {
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "0.1,1,2,3\n";
    std::vector<Stop> stops;
    EXPECT_TRUE(Parse(text, stops));
    EXPECT_EQ(stops.size(), 255u);
}

TEST(GradientRamp, FormatsFiveDecimalsAndAlphaOnlyWhenNotOpaque) {
    QKGradientStop stops[] = {{0, 0xff0a0b0c, 0, 0}, {32768, 0x7f010203, 0, 0}, {65535, 0xffffffff, 0, 0}};
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKGradientFillFormatRamp(stops, 3, text));
    // 32768 / 65535 is 0.5000076, which must round up to 0.50001: cut to 0.50000 it would read
    // back as 32767 and the round trip would lose a step.
    EXPECT_EQ(Native(text), "0.00000,10,11,12\n0.50001,1,2,3,127\n1.00000,255,255,255");
    // Read back, the same stops.
    std::vector<Stop> back;
    EXPECT_TRUE(Parse(Native(text), back));
    EXPECT_EQ(back, (std::vector<Stop>{{0, 0xff0a0b0c}, {32768, 0x7f010203}, {65535, 0xffffffff}}));
    QKValueRelease(text);
}

TEST(GradientFill, TheDefaultCopyAndRecord) {
    QKGradientFill *g = nullptr;
    ASSERT_TRUE(QKGradientFillCreateDefault(g, 0, 0, 100, 100));
    EXPECT_EQ(g->kind(), kQKGradientLinear);
    EXPECT_EQ(g->repeat, 1);
    EXPECT_EQ(g->origin.x, 50);
    EXPECT_EQ(g->origin.y, 50);
    EXPECT_EQ(g->primary.x, 87);
    EXPECT_EQ(g->secondary.y, 87);
    ASSERT_EQ(g->stop_count, 2);
    // 0xff000000 / 65535, rounded down, is 0xff00: the two default stops span the whole range.
    EXPECT_EQ(g->ramp[0].difference, 0xff00u);
    EXPECT_EQ(g->saved.old_origin.x, kQKGradientUnset);
    g->flags |= kQKGradientFlagMirror | 1u << 4;
    // Any value other than unset will do here; it lets the copy below show that it resets the
    // field and does not carry it over.
    g->saved.old_origin.x = 3;
    QKGradientFill *copy = QKGradientFillCopy(g);
    ASSERT_NE(copy, nullptr);
    // Each record needs a ramp of its own, since the copy and the source are destroyed separately
    // at the end.
    EXPECT_NE(copy->ramp, g->ramp);
    EXPECT_EQ(copy->saved.old_origin.x, kQKGradientUnset) << "a copy's saved geometry is unset";
    EXPECT_EQ(QKGradientFillCopy(nullptr), nullptr);

    // 15 fixed bytes and 6 for each of the two stops, 27 in all.
    uint8_t bytes[15 + 6 * 2];
    ASSERT_EQ(QKGradientFillMeasure(g), sizeof bytes);
    QKGradientFillSave(g, bytes);
    EXPECT_EQ(bytes[0], 3u << 4 | 1u << 2 | 2u) << "kind, quality and mirror";
    EXPECT_EQ(bytes[2], 2u);
    QKGradientFill *back = nullptr;
    ASSERT_TRUE(QKGradientFillCreateEmpty(back));
    uint32_t needed = 0;
    // Loading reports its needs in two steps: 10 bytes do not cover the fixed part, so it asks for
    // 15; 20 bytes do, which reveals the stop count, and it asks for 27.
    EXPECT_FALSE(QKGradientFillLoad(*back, bytes, 10, needed));
    EXPECT_EQ(needed, 15u);
    EXPECT_FALSE(QKGradientFillLoad(*back, bytes, 20, needed));
    EXPECT_EQ(needed, 27u);
    EXPECT_EQ(back->stop_count, 0) << "a short record changes nothing";
    ASSERT_TRUE(QKGradientFillLoad(*back, bytes, sizeof bytes, needed));
    // The record keeps only the low eight bits of the flags.
    EXPECT_EQ(back->flags, g->flags & 0xffu);
    EXPECT_EQ(back->primary.x, 87);
    ASSERT_EQ(back->stop_count, 2);
    EXPECT_EQ(back->ramp[1].color, 0xffffffffu);
    EXPECT_EQ(back->ramp[1].hw_color, 0xffffffffu);
    EXPECT_EQ(back->ramp[0].difference, 0xff00u);
    // A kind outside the table does not draw.
    back->flags = (back->flags & ~kQKGradientFlagKind) | 12;
    EXPECT_FALSE(back->drawable());
    QKGradientFillDestroy(back);
    QKGradientFillDestroy(copy);
    QKGradientFillDestroy(g);
    QKGradientFillDestroy(nullptr);
}

} // namespace
