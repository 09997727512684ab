// Fills rectangles through the engine's graphics context for the model comparison
// (ink_fill_model.py) and writes the pixels to standard output as little-endian 32-bit words.
// Reads the file named by its argument: the canvas width W and height H, W x H premultiplied
// background words, a job count J and J jobs of four words (ink, colour 0xRRGGBB, opacity,
// route). Each job starts from the background, sets the foreground, ink and opacity and
// fills the rectangle from (2, 3) to (W - 3, H - 2) (exclusive):
//   route 0  drawn directly
//   route 1  inside a layer begun (without force) after the ink and opacity were set, so
//            the layer carries them back onto the background
//   route 2  drawn directly into a context without alpha over the same words
// and answers the W x H words.
#include "graphics/gfx/gfx.h"
#include "graphics/graphics_context.h"

#include <cstdio>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

bool ReadWords(FILE *in, uint32_t *words, size_t count) { return fread(words, 4, count, in) == count; }

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    FILE *in = argc == 2 ? fopen(argv[1], "rb") : nullptr;
    if (in == nullptr)
        return 2;
    uint32_t size[2] = {0, 0};
    if (!ReadWords(in, size, 2) || size[0] < 6 || size[1] < 6 || size[0] > 4096 || size[1] > 4096)
        return 2;
    const uint32_t width = size[0], height = size[1];
    std::vector<uint32_t> background(size_t(width) * height);
    uint32_t count = 0;
    if (!ReadWords(in, background.data(), background.size()) || !ReadWords(in, &count, 1))
        return 2;
    std::vector<uint32_t> jobs(size_t(count) * 4);
    if (!ReadWords(in, jobs.data(), jobs.size()))
        return 2;
    fclose(in);

    QKGfxInitialize();
    std::vector<uint32_t> pixels(background.size());
    const QKRectangle rect = {2, 3, uint16_t(width - 5), uint16_t(height - 5)};
    int code = 0;
    for (uint32_t j = 0; j < count && code == 0; j++) {
        const uint32_t *job = &jobs[size_t(j) * 4];
        const uint32_t ink = job[0], colour = job[1], opacity = job[2], route = job[3];
        if (ink > 255 || opacity > 255 || route > 2) {
            code = 2;
            break;
        }
        pixels = background;
        QKGfxContextRef gfx = nullptr;
        if (!QKGfxContextCreateWithPixels(width, height, width * 4, pixels.data(), route != 2, gfx)) {
            code = 4;
            break;
        }
        {
            QKGraphicsContext dc(gfx);
            // Both bytes of a channel carry the colour byte; only the high one counts.
            const QKColor fore = {0, uint16_t((colour >> 16 & 0xFF) * 0x101), uint16_t((colour >> 8 & 0xFF) * 0x101),
                                  uint16_t((colour & 0xFF) * 0x101), 0};
            dc.setForeground(fore);
            dc.setInk(uint8_t(ink));
            dc.setOpacity(uint8_t(opacity));
            if (route == 1)
                dc.beginLayer(false);
            dc.fillRect(rect, false);
            if (route == 1)
                dc.endLayer();
        }
        QKGfxContextRelease(gfx);
        if (fwrite(pixels.data(), 4, pixels.size(), stdout) != pixels.size())
            code = 3;
    }
    QKGfxFinalize();
    if (code == 0 && fflush(stdout) != 0)
        code = 3;
    return code;
}
