// A button's icons: the id resolves to an image of the stack, which is put in use (opened)
// and hears the button as a user; the state picks the slot; closing, clearing and deleting
// give the image back. Drawn offscreen through the graphics context, the icon's opaque
// pixels land where the placement rules put the image (textAlign, the label above or below,
// the twelve gravity codes through drawInRect), worked out here from the rules; the
// formatted size counts the icon; a bare icon's shape is the image's mask in place.
#include "objects/object_test_support.h"

#include "controls/button.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "images/image_builtin_icon_data.h"
#include "images/image_builtin_icons.h"
#include "objects/graphics_host.h"
#include "stacks/card.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 160, H = 100;

class ButtonIcons : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        b = new QKButton;
        b->setId(stack->newId());
        b->setParent(card);
        stack->appendControl(b);
        card->addControl(b);
        // Nothing of the button's own is drawn: only the icon's pixels reach the canvas.
        b->setFlag(false, kQKObjectFlagOpaque | kQKObjectFlagShowBorder | kQKObjectFlagThreeD | kQKButtonFlagShowName |
                              kQKButtonFlagTextAlign);
        b->setRect({20, 10, 100, 60});
        b->setMargins(true, 4, 4, 4, 4);
        b->setBorderWidth(2);
        b->open();
        check = image(kQKBuiltinIconDataCheckOn, sizeof kQKBuiltinIconDataCheckOn);
        radio = image(kQKBuiltinIconDataRadioOn, sizeof kQKBuiltinIconDataRadioOn);
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        ObjectWorld::TearDown();
    }
    // A 16 x 16 GIF image on the card, closed.
    QKImage *image(const uint8_t *data, uint32_t length) {
        QKImage *i = new QKImage;
        i->setId(stack->newId());
        i->setParent(card);
        stack->appendControl(i);
        card->addControl(i);
        i->QKObject::setRect({0, 0, 16, 16});
        EXPECT_TRUE(i->setResidentData(data, length));
        return i;
    }
    void remove(QKImage *i) {
        card->removeControl(i);
        stack->removeControl(i);
        delete i;
    }
    std::vector<uint32_t> draw() {
        std::vector<uint32_t> pixels(W * H, 0);
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            b->draw(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)});
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }
    // The canvas holds the image's own premultiplied pixels at (x, y) and nothing else.
    std::string placedAt(const std::vector<uint32_t> &canvas, QKImage *i, int32_t x, int32_t y) {
        QKImageBitmap *bitmap = nullptr;
        if (!i->lockBitmap(bitmap, true))
            return "no bitmap";
        std::vector<uint32_t> want(W * H, 0);
        for (uint32_t r = 0; r < bitmap->height; r++)
            for (uint32_t c = 0; c < bitmap->width; c++)
                want[(y + int32_t(r)) * int32_t(W) + x + int32_t(c)] =
                    bitmap->pixels[r * (bitmap->stride / 4) + c];
        i->unlockBitmap(bitmap);
        std::string out;
        for (uint32_t p = 0; p < W * H && out.size() < 200; p++)
            if (canvas[p] != want[p])
                out += std::to_string(p % W) + "," + std::to_string(p / W) + " ";
        return out;
    }
    void setIcon(uint32_t slot, QKImage *i) { b->setIconId(slot, i != nullptr ? i->getId() : 0); }
    QKImage *shown() { return b->getIcons() != nullptr ? b->getIcons()->shown : nullptr; }

    QKButton *b = nullptr;
    QKImage *check = nullptr, *radio = nullptr;
    uint16_t saved_look = 5;
};

TEST_F(ButtonIcons, AnIconIdPutsItsImageInUseAndTheStatePicksTheSlot) {
    // The open card holds the images open once already.
    const uint32_t base = check->getOpenCount();
    ASSERT_EQ(radio->getOpenCount(), base);
    setIcon(kQKButtonIconIcon, check);
    ASSERT_EQ(shown(), check);
    EXPECT_EQ(check->getOpenCount(), base + 1);
    EXPECT_EQ(check->getUserCount(), 1u);
    EXPECT_TRUE(b->getFlag(kQKButtonFlagShowIcon | kQKButtonFlagHasIcons));

    // The hilite icon while hilited: the plain one is given back.
    setIcon(kQKButtonIconHilite, radio);
    b->setState(true, kQKButtonStateHilited);
    b->chooseIcon();
    EXPECT_EQ(shown(), radio);
    EXPECT_EQ(check->getOpenCount(), base);
    EXPECT_EQ(radio->getOpenCount(), base + 1);
    // A slot with id 0 falls back to the icon.
    b->setFlag(true, kQKObjectFlagDisabled);
    b->chooseIcon();
    EXPECT_EQ(shown(), check);
    EXPECT_EQ(radio->getOpenCount(), base);
    b->setFlag(false, kQKObjectFlagDisabled);

    // The last close gives the image back; the next open takes it again.
    uint32_t opens = b->getOpenCount();
    while (b->getOpenCount() != 0)
        b->close();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(check->getOpenCount(), base);
    b->setState(false, kQKButtonStateHilited);
    while (b->getOpenCount() != opens)
        b->open();
    EXPECT_EQ(shown(), check);
    EXPECT_EQ(check->getOpenCount(), base + 1);

    // Clearing every id frees the record and gives the image back.
    setIcon(kQKButtonIconHilite, nullptr);
    setIcon(kQKButtonIconIcon, nullptr);
    EXPECT_EQ(b->getIcons(), nullptr);
    EXPECT_EQ(check->getOpenCount(), base);
    EXPECT_FALSE(b->getFlag(kQKButtonFlagShowIcon));
}

TEST_F(ButtonIcons, AnIdThatNamesNoImageShowsNothing) {
    b->setIconId(kQKButtonIconIcon, 99999);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(draw(), std::vector<uint32_t>(W * H, 0));
    // An object of another kind with the id is no image either.
    b->setIconId(kQKButtonIconIcon, b->getId());
    EXPECT_EQ(shown(), nullptr);
}

// The formatted size is the larger of the label's and the icon's; a deleted icon leaves the
// label's alone, and its button forgets it.
TEST_F(ButtonIcons, TheFormattedSizeCountsTheIconUntilItIsDeleted) {
    EXPECT_EQ(b->formattedWidth(), 0);
    int32_t label_height = b->formattedHeight();
    setIcon(kQKButtonIconIcon, check);
    EXPECT_EQ(b->formattedWidth(), 16);
    EXPECT_EQ(b->formattedHeight(), std::max(label_height, 16));
    // A bigger picture in the same image: the size follows.
    check->QKObject::setRect({0, 0, 40, 30});
    EXPECT_EQ(b->formattedWidth(), 40);
    EXPECT_EQ(b->formattedHeight(), std::max(label_height, 30));
    remove(check);
    check = nullptr;
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(b->formattedWidth(), 0);
    EXPECT_EQ(b->formattedHeight(), label_height);
    EXPECT_EQ(draw(), std::vector<uint32_t>(W * H, 0));
}

// A change of the picture reaches the button (it stays a user); a change after the button
// moved to another icon drops it from the old image's users.
TEST_F(ButtonIcons, ChangesReachOnlyTheImageShown) {
    setIcon(kQKButtonIconIcon, check);
    ASSERT_TRUE(check->setResidentData(kQKBuiltinIconDataCheckOff, sizeof kQKBuiltinIconDataCheckOff));
    EXPECT_EQ(check->getUserCount(), 1u);
    // Left-aligned: the icon at the right, its centre at 120 - 4 - 8.
    EXPECT_EQ(placedAt(draw(), check, 100, 32), "");
    setIcon(kQKButtonIconIcon, radio);
    ASSERT_TRUE(check->setResidentData(kQKBuiltinIconDataCheckOn, sizeof kQKBuiltinIconDataCheckOn));
    EXPECT_EQ(check->getUserCount(), 0u);
    EXPECT_EQ(radio->getUserCount(), 1u);
}

// Without gravity: left (and justify) puts the icon at the right, right at the left, centre
// about the centre point, moved up over a label that goes to the bottom. The body is
// (20, 10, 100, 60), margins 4: the centre is (70, 40).
TEST_F(ButtonIcons, TextAlignPlacesTheIconCentred) {
    setIcon(kQKButtonIconIcon, check);
    struct Case {
        uint32_t align;
        bool label;
        int32_t x, y; // top left
    } cases[] = {
        {kQKButtonFlagAlignCenter, false, 70 - 8, 40 - 8},
        {0, false, 120 - 4 - 8 - 8, 40 - 8},
        {kQKButtonFlagAlignRight, false, 20 + 4 + 8 - 8, 40 - 8},
        {0x600, false, 120 - 4 - 8 - 8, 40 - 8}, // justify
    };
    for (const Case &c : cases) {
        b->setFlag(false, kQKButtonFlagTextAlign);
        b->setFlag(true, c.align);
        EXPECT_EQ(placedAt(draw(), check, c.x, c.y), "") << c.align;
    }
}

// The twelve gravity codes place the picture in the content rectangle: the body inset by
// the margins and the border width, (26, 16, 88, 48). Codes 10-12 stretch it there.
TEST_F(ButtonIcons, GravityPlacesTheIconInTheContentRectangle) {
    setIcon(kQKButtonIconIcon, check);
    const int32_t l = 26, t = 16, w = 88, h = 48;
    for (uint8_t code = 1; code <= 9; code++) {
        int32_t x = l, y = t;
        if (code == 2 || code == 4 || code == 9)
            x = l + (w - 16) / 2;
        if (code == 3 || code == 6 || code == 8)
            x = l + w - 16;
        if (code == 1 || code == 3 || code == 9)
            y = t + (h - 16) / 2;
        if (code == 4 || code == 7 || code == 8)
            y = t + h - 16;
        b->setIconGravity(code);
        EXPECT_EQ(placedAt(draw(), check, x, y), "") << int(code);
    }
    // Stretched: pixels cover the content rectangle's corners and nothing outside it.
    b->setIconGravity(10);
    std::vector<uint32_t> canvas = draw();
    uint32_t outside = 0;
    for (uint32_t p = 0; p < W * H; p++) {
        int32_t x = int32_t(p % W), y = int32_t(p / W);
        if ((x < l || x >= l + w || y < t || y >= t + h) && canvas[p] != 0)
            outside++;
    }
    EXPECT_EQ(outside, 0u);
    // The check box glyph's frame is black at its corners, stretched to the content corners.
    EXPECT_EQ(canvas[(t + h - 4) * W + l + 8] >> 24, 0xFFu);
    EXPECT_EQ(canvas[(t + 4) * W + l + w - 8] >> 24, 0xFFu);
}

// A bare icon button's shape is the image's mask where the image is drawn centred.
TEST_F(ButtonIcons, ABareIconTakesTheImagesMaskAsItsShape) {
    QKObjectShape shape;
    ASSERT_TRUE(b->lockShape(shape));
    EXPECT_EQ(shape.kind, uint32_t(kQKShapeRectangle)) << "no icon: the rectangle";
    b->unlockShape(shape);
    setIcon(kQKButtonIconIcon, radio);
    ASSERT_TRUE(b->lockShape(shape));
    EXPECT_EQ(shape.kind, uint32_t(kQKShapeMask));
    EXPECT_EQ((std::vector<int>{shape.rect.x, shape.rect.y, shape.rect.width, shape.rect.height}),
              (std::vector<int>{62, 32, 16, 16}));
    ASSERT_NE(shape.bitmap, nullptr);
    // The radio glyph's corner is clear, its centre opaque.
    EXPECT_EQ(shape.bitmap->pixels[0] >> 24, 0u);
    EXPECT_EQ(shape.bitmap->pixels[8 * (shape.bitmap->stride / 4) + 8] >> 24, 0xFFu);
    b->unlockShape(shape);
    // The image's one bitmap came back: it can be locked again.
    QKImageBitmap *bitmap = nullptr;
    EXPECT_TRUE(radio->lockBitmap(bitmap, true));
    radio->unlockBitmap(bitmap);
}

// The Macintosh look draws check boxes and radio buttons with its built-in icons: four
// hidden 16 x 16 images of the dispatcher, made once, open.
TEST_F(ButtonIcons, TheMacintoshLookDrawsItsGlyphsWithTheBuiltInIcons) {
    QKImageCreateBuiltinIcons();
    QKImage *first = QKImageGetBuiltinIcon(kQKBuiltinIconCheckOn);
    QKImageCreateBuiltinIcons();
    for (uint32_t i = 0; i < kQKBuiltinIconCount; i++) {
        QKImage *icon = QKImageGetBuiltinIcon(i);
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(icon->getParent(), static_cast<QKObject *>(QKdispatcher));
        EXPECT_FALSE(icon->getFlag(kQKObjectFlagVisible));
        EXPECT_TRUE(icon->getFlag(kQKImageFlagAlwaysBuffer));
        EXPECT_EQ(icon->getOpenCount(), 1u);
        EXPECT_EQ(icon->getRect().width, 16);
        EXPECT_EQ(icon->getRect().height, 16);
    }
    EXPECT_EQ(QKImageGetBuiltinIcon(kQKBuiltinIconCheckOn), first) << "made once";
    QKlookandfeel = 4;
    b->setFlag(false, kQKButtonFlagStyle | kQKButtonFlagShowIcon | kQKButtonFlagHiliteBorder | kQKButtonFlagHiliteFill);
    b->setFlag(true, kQKButtonStyleCheckBox);
    b->setState(true, kQKButtonStateHilited);
    // The 13 x 13 glyph box at (left + margin - 2, top + (height - 13) / 2 + 1) = (22, 34);
    // the icon's box is 1 pixel in from its own top left.
    EXPECT_EQ(placedAt(draw(), QKImageGetBuiltinIcon(kQKBuiltinIconCheckOn), 21, 33), "");
    b->setFlag(false, kQKButtonFlagStyle);
    b->setFlag(true, kQKButtonStyleRadio);
    b->setState(false, kQKButtonStateHilited);
    EXPECT_EQ(placedAt(draw(), QKImageGetBuiltinIcon(kQKBuiltinIconRadioOff), 21, 33), "");
    QKImageDestroyBuiltinIcons();
    EXPECT_EQ(QKImageGetBuiltinIcon(0), nullptr);
}

} // namespace

namespace {

// A button destroyed while open (its stack torn down around it) gives its image back.
TEST_F(ButtonIcons, AButtonDestroyedOpenGivesItsImageBack) {
    const uint32_t base = check->getOpenCount();
    setIcon(kQKButtonIconIcon, check);
    ASSERT_EQ(check->getOpenCount(), base + 1);
    card->removeControl(b);
    stack->removeControl(b);
    delete b;
    b = nullptr;
    EXPECT_EQ(check->getOpenCount(), base);
    // The image's next change meets the dead user and drops it.
    ASSERT_TRUE(check->setResidentData(kQKBuiltinIconDataCheckOff, sizeof kQKBuiltinIconDataCheckOff));
    EXPECT_EQ(check->getUserCount(), 0u);
}

} // namespace
