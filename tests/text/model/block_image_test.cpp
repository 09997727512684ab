// An image block: its source resolves (a number as an id seen from the field, any other
// text as a name in the field's stack) when the block opens; the image is then in use and
// the field is one of its users. The block measures, fits, hits and draws as the picture
// (drawn offscreen: its pixels stand with their bottom on the baseline at the block's x),
// gives the image back when it closes or its source changes, and becomes text again when
// the image is deleted.
#include "block_world.h"

#include "../field/field_on_card.h"

#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "images/image_builtin_icon_data.h"
#include "objects/graphics_host.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 80, H = 60;

class ImageBlocks : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
        PutFieldOnNewCard(field, stack, card);
        image = new QKImage;
        image->setId(1003);
        image->assignNameFromCString("pic");
        image->setParent(card);
        stack->appendControl(image);
        card->addControl(image);
        image->QKObject::setRect({0, 0, 16, 16});
        ASSERT_TRUE(image->setResidentData(kQKBuiltinIconDataRadioOn, sizeof kQKBuiltinIconDataRadioOn));
    }
    void TearDown() override {
        for (QKParagraph *p : made)
            delete p;
        made.clear();
        removeImage();
        TakeFieldOffCard(field, stack, card);
        TextModelWorld::TearDown();
    }
    void removeImage() {
        if (image == nullptr)
            return;
        card->removeControl(image);
        stack->removeControl(image);
        delete image;
        image = nullptr;
    }
    // A closed paragraph "aXb" whose middle block has the source.
    QKBlock *imageBlock(const char *source) {
        QKParagraph *p = Paragraph(u"aXb", false);
        QKBlock *first = p->getBlocks();
        QKBlock *middle = first->split(1);
        middle->split(2);
        QKStringRef s = Str(source);
        EXPECT_TRUE(middle->setImageSource(s));
        QKValueRelease(s);
        p->open(field->getFont());
        return middle;
    }
    QKImage *imageOf(QKBlock *block) {
        return block->getAttributes() != nullptr ? static_cast<QKImage *>(block->getAttributes()->image) : nullptr;
    }

    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKImage *image = nullptr;
};

TEST_F(ImageBlocks, ASourceResolvesByIdOrNameAndPutsTheImageInUse) {
    const uint32_t base = image->getOpenCount();
    for (const char *source : {"1003", "pic"}) {
        QKBlock *block = imageBlock(source);
        EXPECT_EQ(imageOf(block), image) << source;
        EXPECT_EQ(image->getOpenCount(), base + 1) << source;
        EXPECT_EQ(image->getUserCount(), 1u) << "the field, once";
        delete made.back();
        made.pop_back();
        EXPECT_EQ(image->getOpenCount(), base) << "closing gives the use back";
    }
    // Neither an unknown id nor an unknown name: the block is text.
    for (const char *source : {"4242", "nothing"}) {
        QKBlock *block = imageBlock(source);
        EXPECT_EQ(imageOf(block), nullptr) << source;
        QKStringRef x = Str16(u"X");
        float text_width = field->getFont()->measureTextRangeExact(x, 0, 1, QKGfxAffineTransformMakeIdentity());
        QKValueRelease(x);
        EXPECT_GT(text_width, 0.0f);
        EXPECT_EQ(block->measureRange(block->getIndex(), 1), text_width) << source;
    }
}

// Width: the image's; ascent height - shift + 2, descent the shift; a hit left of the half
// is the block's index, else the one after; it fits when the width allows the whole image.
TEST_F(ImageBlocks, TheBlockMeasuresFitsAndHitsAsItsPicture) {
    QKBlock *block = imageBlock("1003");
    ASSERT_EQ(imageOf(block), image);
    EXPECT_EQ(block->measureRange(1, 1), 16.0f);
    EXPECT_EQ(block->getAscent(), 18);
    EXPECT_EQ(block->getDescent(), 0);
    ASSERT_TRUE(block->setShift(3));
    EXPECT_EQ(block->getAscent(), 15);
    EXPECT_EQ(block->getDescent(), 3);
    ASSERT_TRUE(block->setShift(-20));
    EXPECT_EQ(block->getAscent(), 38);
    EXPECT_EQ(block->getDescent(), 0);
    const float x = block->getX();
    EXPECT_EQ(block->indexAtX(x + 7, false, false, false), 1);
    EXPECT_EQ(block->indexAtX(x + 9, false, false, false), 2);
    EXPECT_EQ(block->indexAtX(x + 9, true, false, false), 1);
    QKBlockFit fit = block->fitWidth(15);
    EXPECT_FALSE(fit.anything_fitted);
    EXPECT_FALSE(fit.whole_fitted);
    fit = block->fitWidth(16);
    EXPECT_TRUE(fit.whole_fitted);
    EXPECT_EQ(fit.break_index, 2);
    // A new picture size is measured at once: the width is never cached.
    image->QKObject::setRect({0, 0, 30, 10});
    EXPECT_EQ(block->getWidth(nullptr), 30.0f);
}

TEST_F(ImageBlocks, TheImageIsDrawnCentredAboveTheBaseline) {
    QKBlock *block = imageBlock("pic");
    std::vector<uint32_t> pixels(W * H, 0);
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
    {
        QKGraphicsContext dc(gfx);
        block->draw(dc, 10.0f, 40, 20, 24, 0, 0, 0);
    }
    QKGfxContextRelease(gfx);
    // Centred on (10 + 8, 40 - 8): the top left at (10, 24).
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(image->lockBitmap(bitmap, true));
    std::vector<uint32_t> want(W * H, 0);
    for (uint32_t r = 0; r < 16; r++)
        for (uint32_t c = 0; c < 16; c++)
            want[(24 + r) * W + 10 + c] = bitmap->pixels[r * (bitmap->stride / 4) + c];
    image->unlockBitmap(bitmap);
    EXPECT_EQ(pixels, want);
    EXPECT_EQ(block->getAttributes()->image_x, 10);
    EXPECT_EQ(block->getAttributes()->image_y, 40);
}

// A changed source gives the old image back and takes the new; a deleted image leaves the
// block without its source, measuring as text.
TEST_F(ImageBlocks, ChangingTheSourceOrDeletingTheImageLetsGo) {
    const uint32_t base = image->getOpenCount();
    QKBlock *block = imageBlock("1003");
    QKStringRef other = Str("nothing");
    ASSERT_TRUE(block->setImageSource(other));
    QKValueRelease(other);
    EXPECT_EQ(imageOf(block), nullptr);
    EXPECT_EQ(image->getOpenCount(), base);
    QKStringRef back = Str("pic");
    ASSERT_TRUE(block->setImageSource(back));
    QKValueRelease(back);
    EXPECT_EQ(imageOf(block), image);
    EXPECT_EQ(image->getOpenCount(), base + 1);
    // The paragraph belongs to no field list here: the field's imageChanged walks its own
    // paragraphs, so the block is told through the paragraph directly, as the field does.
    EXPECT_TRUE(made.back()->forgetImage(image, true));
    EXPECT_EQ(imageOf(block), nullptr);
    EXPECT_EQ(block->getImageSource(), nullptr);
    EXPECT_EQ(image->getOpenCount(), base);
    removeImage();
}

} // namespace
