/*
 * Builds a scene for a drawing test and turns what was drawn into numbers a test can check. A
 * stack with one card is opened first, a control is then placed on that card, and its drawing is
 * captured as a vector of 32-bit pixels. That vector is compared with a reference and a bare
 * drawing that the caller supplies. Theme parts take a separate path: a callback draws into a
 * bitmap, whose pixels are copied out before it is destroyed.
 */
#include "drawing_test_support.h"

#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/control.h"
#include "platform/windows/display/gdi_helpers.h"
#include "runtime/globals.h"
#include "runtime/image_bitmap.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <cstdlib>
#include <cstring>

QKColor DrawingColor(uint32_t argb, uint32_t pixel) {
    // Multiplying by 257 spreads a byte over 16 bits: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
    return QKColor{pixel, uint16_t(((argb >> 16) & 0xFF) * 257), uint16_t(((argb >> 8) & 0xFF) * 257),
                   uint16_t((argb & 0xFF) * 257), 7};
}

QKStringRef DrawingText(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text, uint32_t(std::strlen(text)), s));
    return s;
}

QKStack *OpenDrawingStack(const char *name, uint16_t width, uint16_t height, QKCard *&r_card) {
    QKStack *stack = new QKStack;
    stack->assignNameFromCString(name);
    stack->QKObject::setRect(QKRectangle{100, 80, width, height});
    r_card = new QKCard;
    r_card->setSize(width, height);
    stack->addCard(r_card);
    QKdispatcher->appendStack(stack);
    stack->open();
    return stack;
}

void PlaceDrawingControl(QKStack *stack, QKCard *card, QKControl *control, const char *name) {
    control->assignNameFromCString(name);
    control->setId(stack->newId());
    control->setParent(stack);
    stack->appendControl(control);
    card->addControl(control);
}

std::vector<uint32_t> DrawControlPixels(QKControl *control, uint32_t width, uint32_t height, uint32_t fill) {
    std::vector<uint32_t> pixels(width * height, fill);
    QKGfxContextRef gfx = nullptr;
    EXPECT_TRUE(QKGfxContextCreateWithPixels(width, height, width * 4, pixels.data(), true, gfx));
    {
        // The inner scope ends the life of dc before the context under it is released.
        QKGraphicsContext dc(gfx);
        control->draw(dc, QKRectangle{0, 0, uint16_t(width), uint16_t(height)});
    }
    QKGfxContextRelease(gfx);
    return pixels;
}

DrawingComparison CompareDrawing(const std::vector<uint32_t> &pixels, const std::vector<uint32_t> &reference,
                                 const std::vector<uint32_t> &bare, uint32_t width) {
    DrawingComparison result;
    // The loop is bounded by pixels alone, so reference and bare must be at least as long.
    for (size_t i = 0; i < pixels.size(); i++) {
        // The top byte is masked out here, while the inked count below compares all 32 bits.
        bool other = (pixels[i] & 0xFFFFFF) != (reference[i] & 0xFFFFFF);
        result.differ += other;
        // Only the first difference is named: with width 20, index 45 gives "5,2".
        if (other && result.first.empty())
            result.first = std::to_string(i % width) + "," + std::to_string(i / width);
        result.inked += pixels[i] != bare[i];
    }
    return result;
}

bool NoThemePrefix() {
    const char *theme = std::getenv("QK_WINE_THEME");
    // An unset variable counts as a prefix with visual styles.
    return theme != nullptr && std::strcmp(theme, "0") == 0;
}

namespace {

// Carries the arguments of the theme call through the single void pointer a render callback
// receives.
struct Own {
    HRESULT(WINAPI *draw)(HANDLE, HDC, int, int, const RECT *, const RECT *);
    HANDLE data;
    int part, state;
    RECT rect;
    static void render(HDC dc, void *p) {
        const Own &own = *static_cast<const Own *>(p);
        own.draw(own.data, dc, own.part, own.state, &own.rect, &own.rect);
    }
};

} // namespace

std::vector<uint32_t> OwnThemePixels(QKWindowsTheme &theme, uint32_t theme_class, int part, int state,
                                     uint32_t width, uint32_t height) {
    Own own = {theme.getEntryPoints().draw_theme_background, theme.getThemeData(theme_class), part, state,
               RECT{0, 0, LONG(width), LONG(height)}};
    QKImageBitmap *bitmap = nullptr;
    EXPECT_TRUE(QKWindowsRenderWithAlpha(width, height, Own::render, &own, bitmap));
    if (bitmap == nullptr)
        return {};
    // Copied in one run, which takes the rows to be exactly width pixels apart.
    std::vector<uint32_t> pixels(bitmap->pixels, bitmap->pixels + width * height);
    QKImageBitmapDestroy(bitmap);
    return pixels;
}
