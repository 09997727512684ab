// The object's colours and patterns: slot storage, the effective colour of a slot and its
// defaults, the drawing colour on a 1-bit context, the shade table. The colour properties
// themselves are script cases (tests/scripts/properties).
#include "object_test_support.h"

#include "tests/support/call_log_context.h"
#include "objects/object_colors.h"

namespace {

// Exercises how an object stores colours and patterns by slot and how a lookup turns a slot into
// something to draw with. The fixture's text helpers set and read slots through the named colour
// record, as a script would. Lookup tests then follow the chain from button to card to stack and
// its defaults, and drawing tests read the outcome from a logging context. Several tests change
// global colours or the look, so the order of change, check and restore within a test matters.
class ObjectColors : public ObjectWorld {
protected:
    QKExecutionContext ctx;

    QKColor Rgb(uint16_t r, uint16_t g, uint16_t b) { return QKColor{0, r, g, b, 0}; }
    // A colour property's text as a script reads it.
    std::string ColorText(QKObject *o, uint32_t slot, bool effective) {
        QKInterfaceNamedColor c;
        // The colour properties are numbered in slot order, so adding the slot to the first one
        // gives its property.
        EXPECT_TRUE(o->getColorForProperty(ctx, kQKPropertyFirstColor + slot, effective, &c));
        std::string out;
        // A colour set by name reads back as that name. One without a name is built from the high
        // byte of each channel, so 0xFFFF becomes 255.
        if (c.name != nullptr)
            out = Text(c.name);
        else
            out = std::to_string(c.red >> 8) + "," + std::to_string(c.green >> 8) + "," + std::to_string(c.blue >> 8);
        QKValueReleaseAny(c.name);
        return out;
    }
    bool SetColorText(QKObject *o, uint32_t slot, const char *text) {
        QKInterfaceNamedColor color;
        QKInterfaceNamedColorInit(color);
        QKStringRef t = Str(text);
        // The slot is set only if the text parsed. The string and the colour record are released
        // on both paths, which is why the result is kept in ok instead of returned here.
        bool ok = QKInterfaceNamedColorParse(ctx, t, color) &&
                  o->setColorSlot(ctx, slot, color);
        QKValueRelease(t);
        QKInterfaceNamedColorFree(ctx, color);
        return ok;
    }
};

// The typed fetch allocates the type's size for the getter to fill: a size smaller than the
// record (16, the product's, on a 64-bit host) overran it.
TEST(ObjectNamedColor, TheTypeHoldsTheWholeRecord) {
    EXPECT_EQ(kQKInterfaceNamedColorTypeInfo.size, sizeof(QKInterfaceNamedColor));
}

// A slot holds a colour or a pattern, and setting one removes the other. The presence bits keep
// colours in the low byte and patterns in the high byte: 0x0201 is a colour in slot 0 and a
// pattern in slot 1, and 0x0003 is a colour in both.
TEST_F(ObjectColors, AColourAndAPatternNeverShareASlot) {
    TestObject o(kQKObjectTypeButton, "button");
    ASSERT_TRUE(SetColorText(&o, kQKColorSlotFore, "red"));
    ASSERT_TRUE(SetColorText(&o, kQKColorSlotBack, "blue"));
    QKStringRef five = Str("5");
    EXPECT_TRUE(o.setPatternSlot(ctx, kQKColorSlotBack, five));
    QKValueRelease(five);
    EXPECT_EQ(o.getPresenceBits(), 0x0201) << "fore colour, back pattern";
    ASSERT_EQ(o.getPatternCount(), 1u);
    // The number 5 is stored as id 141, which is 136 higher. The next test shows 12 becoming 148
    // in the same way, while 300 is kept as it is.
    EXPECT_EQ(o.getPatterns()[0].id, 141u);
    EXPECT_EQ(o.getColorCount(), 1u);
    EXPECT_EQ(ColorText(&o, kQKColorSlotFore, false), "red");
    EXPECT_EQ(ColorText(&o, kQKColorSlotBack, false), "");
    ASSERT_TRUE(SetColorText(&o, kQKColorSlotBack, "green"));
    EXPECT_EQ(o.getPresenceBits(), 0x0003) << "the colour drops the pattern again";
    EXPECT_EQ(ColorText(&o, kQKColorSlotBack, false), "green");

    // Entries stay in slot order whatever order the slots are set in.
    ASSERT_TRUE(SetColorText(&o, kQKColorSlotFocus, "255,0,0"));
    ASSERT_TRUE(SetColorText(&o, kQKColorSlotHilite, "yellow"));
    // Preset to a value no slot here can have, so the index checked must have come from the call.
    uint16_t index = 9;
    ASSERT_TRUE(o.getColorIndex(kQKColorSlotFocus, index));
    // The index is a position in the packed colour list, not the slot number. Fore, back and
    // hilite come before focus, which makes it 3. Once hilite is cleared below, focus moves down
    // to 2, so an index must not be kept across a change.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(o.getColors()[index].red, 0xFFFF);
    EXPECT_EQ(ColorText(&o, kQKColorSlotHilite, false), "yellow");
    EXPECT_EQ(ColorText(&o, kQKColorSlotFocus, false), "255,0,0") << "numbers keep no name";
    // Empty text clears the slot, and asking for its index then answers false.
    ASSERT_TRUE(SetColorText(&o, kQKColorSlotHilite, ""));
    EXPECT_FALSE(o.getColorIndex(kQKColorSlotHilite, index));
    ASSERT_TRUE(o.getColorIndex(kQKColorSlotFocus, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(ColorText(&o, kQKColorSlotFocus, false), "255,0,0");
}

TEST_F(ObjectColors, APatternTextMustBeANumber) {
    TestObject o(kQKObjectTypeButton, "button");
    QKStringRef good = Str("12\n\n300\nxyz\n7"), bad = Str("x1");
    EXPECT_FALSE(o.setPatternsFromText(ctx, good)) << "line 4 is no number";
    EXPECT_EQ(o.getPresenceBits(), 0x0500) << "slots 0 and 2 set, the rest untouched";
    EXPECT_EQ(executionErrors(), "359,0,0,xyz");
    EXPECT_EQ(o.getPatterns()[0].id, 148u);
    // The list is packed, so the pattern of slot 2 is entry 1.
    EXPECT_EQ(o.getPatterns()[1].id, 300u);
    EXPECT_FALSE(o.setPatternSlot(ctx, kQKColorSlotFore, bad));
    EXPECT_EQ(o.getPatterns()[0].id, 148u) << "the old pattern is kept";
    QKValueRelease(good);
    QKValueRelease(bad);
    // The empty string removes the pattern of slot 0. Its bit 0x0100 goes and 0x0400 for slot 2
    // stays.
    EXPECT_TRUE(o.setPatternSlot(ctx, kQKColorSlotFore, kQKEmptyString));
    EXPECT_EQ(o.getPresenceBits(), 0x0400);
}

// The defaults by slot, with and without hilite.
TEST_F(ObjectColors, LookupFallsBackToTheDefaultsOfTheSlot) {
    MakeChain();
    // The accent and hilite colours differ in every channel, so comparing red and blue is enough
    // to tell which one a lookup chose.
    QKaccentcolor = Rgb(0x1111, 0x2222, 0x3333);
    QKhilitecolor = Rgb(0x4444, 0x5555, 0x6666);
    const QKColor white = QKdisplay->getWhite(), black = QKdisplay->getBlack(), grey = QKdisplay->getLightGray();
    struct Case {
        uint32_t slot;
        bool hilite;
        QKColor expected;
    } cases[] = {
        {kQKColorSlotFore, false, black},         {kQKColorSlotFore, true, white},
        {kQKColorSlotBottom, false, black},       {kQKColorSlotBottom, true, white},
        {kQKColorSlotTop, false, white},          {kQKColorSlotTop, true, black},
        {kQKColorSlotBack, false, grey},          {kQKColorSlotHilite, false, QKhilitecolor},
        {kQKColorSlotFocus, false, QKaccentcolor}, {kQKColorSlotBorder, false, black},
        {kQKColorSlotShadow, true, black},
    };
    for (const Case &c : cases) {
        // Starts as a colour no case expects, so a lookup that answers true without writing fails.
        QKColor color = Rgb(1, 2, 3);
        QKPattern *pattern = nullptr;
        int16_t x = 0, y = 0;
        EXPECT_TRUE(card->lookupColor(c.slot, c.hilite, false, color, pattern, x, y, nullptr, card));
        EXPECT_EQ(color.red, c.expected.red) << c.slot << " " << c.hilite;
        EXPECT_EQ(color.blue, c.expected.blue) << c.slot << " " << c.hilite;
    }
    QKColor color;
    QKPattern *pattern = nullptr;
    int16_t x = 0, y = 0;
    // The last argument is the object the lookup is made for. The card is searched in both calls,
    // but only the button as asker turns the hilite default into the accent colour.
    EXPECT_TRUE(card->lookupColor(kQKColorSlotHilite, false, false, color, pattern, x, y, nullptr, button));
    EXPECT_EQ(color.red, 0x1111) << "a button asking for its hilite gets the accent colour";
}

// A lookup answers true when it found a colour and false when a pattern applies. In the second
// case x and y receive the pattern's origin.
TEST_F(ObjectColors, LookupRulesOfTheChain) {
    MakeChain();
    QKColor color;
    QKPattern *pattern = nullptr;
    int16_t x = 0, y = 0;
    button->setFlag(true, kQKObjectFlagDisabled);
    EXPECT_TRUE(button->lookupColor(kQKColorSlotFore, false, false, color, pattern, x, y, nullptr, button));
    EXPECT_EQ(color.red, QKdisplay->getGray().red) << "disabled text is grey";
    // The flag has to go again, or the later foreground lookup would still be made for a disabled
    // button.
    button->setFlag(false, kQKObjectFlagDisabled);

    ASSERT_TRUE(SetColorText(card, kQKColorSlotShadow, "red"));
    ASSERT_TRUE(SetColorText(card, kQKColorSlotBack, "blue"));
    uint16_t saved = QKlookandfeel;
    QKlookandfeel = 1;
    button->setFlag(true, kQKObjectFlagOpaque);
    // The third argument asks for the raised variant. With look 1 on an opaque button it overrides
    // the back colour only, so the card's blue is not used here although the button inherits it.
    EXPECT_TRUE(button->lookupColor(kQKColorSlotBack, false, true, color, pattern, x, y, nullptr, button));
    EXPECT_EQ(color.red, 0xFFFF) << "the raised look's face is white";
    EXPECT_EQ(color.blue, 0xFFFF);
    EXPECT_TRUE(button->lookupColor(kQKColorSlotShadow, false, true, color, pattern, x, y, nullptr, button));
    EXPECT_EQ(color.red, 0xFFFF) << "other slots as the owner has them";
    EXPECT_EQ(color.blue, 0);
    QKlookandfeel = 2;
    EXPECT_TRUE(button->lookupColor(kQKColorSlotBack, false, true, color, pattern, x, y, nullptr, button));
    EXPECT_EQ(color.red, 0) << "look and feel 2 has no raised rule: the card's blue";
    // Only EXPECT checks stand between the change and this line. An ASSERT there could return
    // early and leave the changed look to later tests.
    QKlookandfeel = saved;

    uint32_t id = 7;
    button->setRect(QKRectangle{30, 40, 10, 10});
    card->setRect(QKRectangle{5, 6, 100, 100});
    ASSERT_TRUE(card->setForePatternProperty(ctx, &id));
    // Neither -1 nor the button's own 30, 40 is the right answer, so 5, 6 can only be the card's
    // corner.
    x = y = -1;
    EXPECT_FALSE(button->lookupColor(kQKColorSlotFore, false, false, color, pattern, x, y, nullptr, button));
    EXPECT_EQ(pattern, nullptr) << "the pattern list holds no pattern yet";
    EXPECT_EQ(x, 5) << "the origin is the object that has the pattern";
    EXPECT_EQ(y, 6);
    ASSERT_TRUE(stack->setHilitePatternProperty(ctx, &id));
    EXPECT_FALSE(button->lookupColor(kQKColorSlotHilite, false, false, color, pattern, x, y, nullptr, button));
    EXPECT_EQ(x, 0) << "a stack's patterns start at 0, 0";
    EXPECT_EQ(y, 0);
    // The value is packed with alpha in the top byte, then red, green and blue.
    EXPECT_EQ(button->getColorValue(kQKColorSlotShadow), 0xFFFF0000u) << "the card's, open";
    EXPECT_EQ(button->getColorValue(kQKColorSlotBack), 0xFF0000FFu);
}

// At a depth of 1 the lookup skips the object's own colours, so the red foreground comes out as
// the default black. Colours that would vanish against their background are then told apart by
// their pixel value.
TEST_F(ObjectColors, OneBitContextsUseTheDefaultsAndKeepColoursVisible) {
    MakeChain();
    ASSERT_TRUE(SetColorText(button, kQKColorSlotFore, "red"));
    QKCallLogContext mono(kQKDrawingContextGraphics, QKRectangle{0, 0, 100, 100}, 1);
    button->setDrawingColor(mono, kQKColorSlotFore, false, false);
    EXPECT_EQ(mono.calls.front(), "fore #000000") << "the own colour is not looked at on one bit";

    // Hilited and opaque: a top colour equal to the hilite colour is flipped in its lowest bit.
    // A button's hilite is the accent colour.
    QKColor saved = QKaccentcolor;
    // The default top colour is white, so a white accent makes top and hilite collide and brings
    // on the flip.
    QKaccentcolor = QKdisplay->getWhite();
    button->setState(true, kQKObjectStateHilited);
    button->setFlag(true, kQKObjectFlagOpaque);
    struct Spy : QKCallLogContext {
        using QKCallLogContext::QKCallLogContext;
        uint32_t pixel = 0;
        // Keeps the raw pixel, where the flipped bit shows, and passes the call on so that the log
        // is still written.
        void setForeground(const QKColor &color) override {
            pixel = color.pixel;
            QKCallLogContext::setForeground(color);
        }
    } spy(kQKDrawingContextGraphics, QKRectangle{0, 0, 100, 100}, 1);
    button->setDrawingColor(spy, kQKColorSlotTop, false, false);
    EXPECT_EQ(spy.pixel, QKdisplay->getWhite().pixel ^ 1u);
    button->setState(false, kQKObjectStateHilited);
    button->setDrawingColor(spy, kQKColorSlotTop, false, false);
    EXPECT_EQ(spy.pixel, QKdisplay->getWhite().pixel) << "not hilited: compared with the grey back";
    QKCallLogContext full;
    button->setDrawingColor(full, kQKColorSlotFore, false, false);
    EXPECT_EQ(full.calls.front(), "fore #ff0000");
    EXPECT_EQ(full.calls.back(), "fill 0 none 0 0");
    QKaccentcolor = saved;
}

// With hilite drawing on, top is drawn in the bottom colour, blue, and back in the hilite colour,
// green. Each colour logs a foreground and a fill call. The shadow pattern logs only a fill call,
// so the foreground keeps its last value.
TEST_F(ObjectColors, HilitedDrawingExchangesSlotsAndPatternsFillNothingYet) {
    MakeChain();
    ASSERT_TRUE(SetColorText(button, kQKColorSlotBottom, "blue"));
    ASSERT_TRUE(SetColorText(button, kQKColorSlotHilite, "green"));
    QKCallLogContext log;
    button->setDrawingColor(log, kQKColorSlotTop, true, false);
    button->setDrawingColor(log, kQKColorSlotBack, true, false);
    uint32_t id = 4;
    ASSERT_TRUE(button->setShadowPatternProperty(ctx, &id));
    button->setDrawingColor(log, kQKColorSlotShadow, false, false);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"fore #0000ff", "fill 0 none 0 0", "fore #00ff00",
                                                   "fill 0 none 0 0", "fill 2 none 0 0"}));
}

TEST_F(ObjectColors, TheShadeTableGetsItsPixels) {
    // Cleared first, so the value checked must come from the refresh and not from an earlier one.
    QKshadecolors[3].pixel = 0;
    QKObjectRefreshShadeColors();
    // The mask leaves out the top byte, so only red, green and blue are compared.
    EXPECT_EQ(QKshadecolors[3].pixel & 0xFFFFFF, 0x6666CCu);
    EXPECT_EQ(QKshadecolors[6].pixel & 0xFFFFFF, 0xE8E8E8u);
    EXPECT_EQ(QKshadecolors[0].pixel, 0u) << "entry 0 keeps no pixel";
}

} // namespace
