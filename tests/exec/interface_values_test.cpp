// The Interface value types over a real context: named colours by name and by channels,
// backdrops, stack-file versions with their accepted set, the enumerations, tab stops, the
// byte comparison and key-code folding.
#include "exec/interface_values.h"
#include "runtime/event_queue.h"

#include "exec_test_support.h"

#include <string>
#include <vector>

namespace {

// Checks that Interface values keep their meaning from text to value and back, and that refused
// texts report the expected error number. A table row is parsed, its value compared, then
// formatted and compared as text again. Texts made through S or received through Out go into held,
// and TearDown releases them, so a test must not release them itself. ctx lives for one test, and
// a status left by a refused text stays in it until it is set back by hand.
class InterfaceValuesTest : public ExecTest {
protected:
    void TearDown() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
    }
    QKStringRef S(const char *text) {
        QKStringRef s = Str(text);
        held.push_back(s);
        return s;
    }
    // Takes over the caller's reference, so the argument must be one the test owns. A null text
    // gives "none" and is not passed to Native.
    std::string Out(QKStringRef text) {
        held.push_back(text);
        return text == nullptr ? "none" : Native(text);
    }
    QKExecutionContext ctx;
    // One entry for each reference owned; a text pushed twice on a single reference would be
    // released twice.
    std::vector<QKValueRef> held;
};

TEST_F(InterfaceValuesTest, NamedColors) {
    // A name or a # form comes back as it was written, but the formatted text can differ from the
    // input: "1" comes back as the channels 255,255,255.
    struct Case {
        const char *text, *formatted;
    } cases[] = {{"255,0,0", "255,0,0"}, {"Light Gray", "Light Gray"}, {"#00ff00", "#00ff00"}, {"1", "255,255,255"}};
    for (const Case &c : cases) {
        QKInterfaceNamedColor color;
        QKInterfaceNamedColorInit(color);
        ASSERT_TRUE(QKInterfaceNamedColorParse(ctx, S(c.text), color)) << c.text;
        EXPECT_EQ(color.flags, 7);
        QKStringRef text = nullptr;
        ASSERT_TRUE(QKInterfaceNamedColorFormat(ctx, color, text));
        EXPECT_EQ(Out(text), c.formatted);
        QKInterfaceNamedColorFree(ctx, color);
    }
    QKInterfaceNamedColor color;
    QKInterfaceNamedColorInit(color);
    EXPECT_FALSE(QKInterfaceNamedColorParse(ctx, S("no colour"), color));
    EXPECT_EQ(QKTestLastExecutionError(), 415u);
    EXPECT_EQ(color.name, nullptr);
    // Clears what the refused text left, so that the next parse starts from a normal context.
    ctx.status = kQKExecutionStatusNormal;
    // The empty text keeps the channels and names the colour with it.
    color.red = 0x1234;
    ASSERT_TRUE(QKInterfaceNamedColorParse(ctx, S(""), color));
    EXPECT_EQ(color.red, 0x1234);
    // Out will release what it is given, while color still owns its name until the Free below. The
    // extra retain gives each of them a reference of its own.
    EXPECT_EQ(Out(static_cast<QKStringRef>(QKValueRetain(color.name))), "");
    QKInterfaceNamedColorFree(ctx, color);
}

TEST_F(InterfaceValuesTest, NamedColorEqualityMakeAndSplit) {
    QKInterfaceNamedColor red, RED, channels, other;
    // One set of channels serves all the colours, so the names alone decide the first comparisons:
    // "red" equals "RED" without regard to case.
    QKColor c = {0, 0xFFFF, 0, 0, 7};
    QKInterfaceNamedColorMake(c, S("red"), red);
    QKInterfaceNamedColorMake(c, S("RED"), RED);
    QKInterfaceNamedColorMake(c, nullptr, channels);
    QKInterfaceNamedColorCopy(channels, other);
    EXPECT_TRUE(QKInterfaceNamedColorIsEqual(red, RED));
    EXPECT_FALSE(QKInterfaceNamedColorIsEqual(red, channels)); // named against unnamed
    EXPECT_FALSE(QKInterfaceNamedColorIsEqual(channels, red));
    EXPECT_TRUE(QKInterfaceNamedColorIsEqual(channels, other));
    // Neither side has a name here, so the channels decide, and a difference of 1 in a single one
    // is enough.
    other.blue = 1;
    EXPECT_FALSE(QKInterfaceNamedColorIsEqual(channels, other));

    QKColor out = {};
    // Made with Str and not S, so held does not own "old": Split replaces the variable, and Out
    // then holds the new text.
    QKStringRef name = Str("old");
    QKInterfaceNamedColorSplit(red, out, name);
    EXPECT_EQ(out.red, 0xFFFF);
    EXPECT_EQ(Out(name), "red");
    for (QKInterfaceNamedColor *n : {&red, &RED, &channels, &other})
        QKInterfaceNamedColorFree(ctx, *n);
}

TEST_F(InterfaceValuesTest, Backdrops) {
    struct Case {
        const char *text;
        // Kind 0 is no backdrop, 1 a colour by name or channels, 2 a single number. "0" is the
        // exception among the numbers: it gives kind 0, not 2.
        uint32_t kind;
        const char *formatted;
    } cases[] = {{"", 0, "none"},       {"NONE", 0, "none"},      {"0", 0, "none"},
                 {"1234", 2, "1234"},   {"10,20,30", 1, "10,20,30"}, {"Blue", 1, "Blue"}};
    for (const Case &c : cases) {
        QKInterfaceBackdrop b, copy;
        ASSERT_TRUE(QKInterfaceBackdropParse(ctx, S(c.text), b)) << c.text;
        EXPECT_EQ(b.kind, c.kind) << c.text;
        QKStringRef text = nullptr;
        ASSERT_TRUE(QKInterfaceBackdropFormat(ctx, b, text));
        EXPECT_EQ(Out(text), c.formatted);
        // Copy and original are freed separately below, so each must own what it refers to.
        QKInterfaceBackdropCopy(b, copy);
        EXPECT_TRUE(QKInterfaceBackdropIsEqual(b, copy));
        QKInterfaceBackdropFree(ctx, copy);
        QKInterfaceBackdropFree(ctx, b);
    }
    QKInterfaceBackdrop a, b;
    ASSERT_TRUE(QKInterfaceBackdropParse(ctx, S("5"), a));
    ASSERT_TRUE(QKInterfaceBackdropParse(ctx, S("6"), b));
    EXPECT_FALSE(QKInterfaceBackdropIsEqual(a, b));
    EXPECT_FALSE(QKInterfaceBackdropParse(ctx, S("not a colour"), a));
    EXPECT_EQ(QKTestLastExecutionError(), 415u);
    // No text in the table parses to this kind, so Format has no form to write it in and must
    // refuse.
    a.kind = 9;
    QKStringRef text = nullptr;
    EXPECT_FALSE(QKInterfaceBackdropFormat(ctx, a, text));
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
}

TEST_F(InterfaceValuesTest, StackFileVersions) {
    // The digits become thousands, hundreds and tens: "6.5.1" is 6000 + 500 + 10 = 6510. Accepted
    // rows run from 2.4 to 7.0, so 2.3.9 and 7.0.1 fall just outside, and "8" has no second part.
    // The long numbers must be refused and not wrap round into an accepted value.
    struct Case {
        const char *text;
        uint32_t version; // 0: 632
        const char *formatted;
    } cases[] = {
        {"2.4", 2400, "2.4"},   {"6.5.1", 6510, "6.5.1"}, {"7.0", 7000, "7.0"},  {" 5.5", 5500, "5.5"},
        {"6.9.9", 6990, "6.9.9"}, {"7.0.1", 0, ""},       {"2.3.9", 0, ""},      {"8", 0, ""},
        {"", 0, ""},            {"abc", 0, ""},           {"7.1", 0, ""},        {"2147483648.0", 0, ""},
        {"99999999999999999999.1", 0, ""}, {"5.99999999999", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, the 632 of an earlier row would satisfy the check for a later one.
        QKTestClearExecutionErrors();
        uint32_t v = 1;
        bool ok = QKInterfaceStackFileVersionParse(ctx, S(c.text), v);
        EXPECT_EQ(ok, c.version != 0);
        if (!ok) {
            EXPECT_EQ(QKTestLastExecutionError(), 632u);
            continue;
        }
        EXPECT_EQ(v, c.version);
        QKStringRef text = nullptr;
        ASSERT_TRUE(QKInterfaceStackFileVersionFormat(ctx, v, text));
        EXPECT_EQ(Out(text), c.formatted);
    }
    // Through the type-info record.
    uint32_t stored = 0;
    // The record writes through the address of stored, so the size checked below has to be that of
    // a uint32_t.
    ASSERT_TRUE(kQKInterfaceStackFileVersionTypeInfo.parse(ctx, S("6.5"), &stored));
    EXPECT_EQ(stored, 6500u);
    EXPECT_EQ(kQKInterfaceStackFileVersionTypeInfo.size, 4u);
}

TEST_F(InterfaceValuesTest, Enumerations) {
    EXPECT_STREQ(kQKInterfaceLookAndFeelTypeInfo.name, "Interface.LookAndFeel");
    // The element at index 3 has the value 5, so a value cannot serve as an index into the
    // elements.
    EXPECT_EQ(kQKInterfaceLookAndFeelTypeInfo.elements[3].value, 5);
    EXPECT_STREQ(kQKInterfacePaintCompressionTypeInfo.elements[0].name, "png");
    EXPECT_EQ(kQKInterfaceProcessTypeTypeInfo.count, 2u);
    EXPECT_STREQ(kQKInterfaceSelectionModeTypeInfo.elements[1].name, "intersect");
}

TEST_F(InterfaceValuesTest, HelpersCompareAppendAndFold) {
    // Bytes compare as unsigned: 0xff comes after 0x01 and 0x80 after 0x7f, where signed chars
    // would give the reverse. The result is exactly -1, 0 or 1, and a length of 0 is equal
    // whatever the bytes.
    struct Case {
        const char *a, *b;
        size_t length;
        int order;
    } cases[] = {{"abcdefgh", "abcdefgh", 8, 0}, {"abcdefgX", "abcdefgY", 8, -1}, {"abcd\xff", "abcd\x01", 5, 1},
                 {"a", "b", 0, 0}, {"\x80zzz", "\x7fzzz", 4, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(QKMemoryCompare(c.a, c.b, c.length), c.order) << c.a;
    // The list starts as null with a count of 0. Append updates both, so the pointer must be read
    // again after each call, and one deallocation frees the whole list.
    uint32_t *values = nullptr, count = 0;
    for (uint32_t i = 0; i < 100; i++)
        ASSERT_TRUE(QKInterfaceAppendUInt(values, count, i * 3));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(values[99], 297u);
    QKMemoryDeallocate(values);
    EXPECT_EQ(QKKeysymToLower('A'), uint32_t('a'));
    // '[' directly follows 'Z' in ASCII, so this catches a letter range that is one too long. The
    // last line shows that a letter above the 0x1000000 offset folds and keeps the offset.
    EXPECT_EQ(QKKeysymToLower('['), uint32_t('['));
    EXPECT_EQ(QKKeysymToLower(0xFF0D), 0xFF0Du);
    EXPECT_EQ(QKKeysymToLower(0x1000000 + 'Q'), 0x1000000u + 'q');
}

} // namespace
