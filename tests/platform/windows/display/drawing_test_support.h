// What the offscreen drawing tests share: a stack of one card holding the control drawn,
// the control drawn into a pixel buffer, colours and texts for its properties, the
// comparison with a GDI reference drawing, and the test's own DrawThemeBackground of a
// theme part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display_test_support.h"
#include "platform/windows/display/windows_theme.h"
#include "util/color.h"

class QKCard;
class QKControl;

// A colour whose pixel is `pixel` and whose components are those of `argb` (0xAARRGGBB).
QKColor DrawingColor(uint32_t argb, uint32_t pixel);
// The colour of an 0xAARRGGBB pixel, its pixel the 0xRRGGBB part.
inline QKColor DrawingColor(uint32_t argb) {
    return DrawingColor(argb, argb & 0xFFFFFF);
}

// A string value of the native text; the test fails when none is made.
QKStringRef DrawingText(const char *text);

// A stack of the name at (100, 80) of the size, with one card of the size, handed to the
// dispatcher and opened; the card in `r_card`.
QKStack *OpenDrawingStack(const char *name, uint16_t width, uint16_t height, QKCard *&r_card);

// The control named, numbered by the stack and placed on the card (not opened).
void PlaceDrawingControl(QKStack *stack, QKCard *card, QKControl *control, const char *name);

// The control drawn into a graphics context of the size over pixels that start as `fill`.
std::vector<uint32_t> DrawControlPixels(QKControl *control, uint32_t width, uint32_t height, uint32_t fill);

// The pixels against a reference drawing made over `bare` (the same drawing without what
// the reference adds): how many differ in their 0xRRGGBB part, the first such as "x,y",
// and how many the drawing changed from `bare`.
struct DrawingComparison {
    uint32_t differ = 0;
    uint32_t inked = 0;
    std::string first;
};
DrawingComparison CompareDrawing(const std::vector<uint32_t> &pixels, const std::vector<uint32_t> &reference,
                                 const std::vector<uint32_t> &bare, uint32_t width);

// The prefix is the one without visual styles (QK_WINE_THEME=0).
bool NoThemePrefix();

// The test's own DrawThemeBackground of the part in the state over black and over white,
// width x height; empty when it could not be rendered.
std::vector<uint32_t> OwnThemePixels(QKWindowsTheme &theme, uint32_t theme_class, int part, int state,
                                     uint32_t width, uint32_t height);
