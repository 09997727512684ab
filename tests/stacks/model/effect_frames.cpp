// Draws visual-effect frames for the model comparison (effect_frame_model.py). The argument
// names a file of 32-bit words: a count, then per frame kind, direction, width, height,
// elapsed, duration and pattern. Each frame is drawn over a surface with a margin of 3
// pixels of background (0x112233) around the area, from "from" and "to" pictures of the
// area's size: with pattern 0 solid 0x204060 and 0xA0C0E0; with pattern 1 pixel (x, y) is
// x, y, 0x40 in red, green, blue for "from" and 255 - x, y ^ 0x5A, 0xC0 for "to". Standard
// output gets every surface pixel of every frame, row after row, as 32-bit words.
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/image.h"
#include "script/visual_effect.h"
#include "stacks/stack_surface.h"
#include "stacks/visual_effect_renderers.h"

#include <cstdio>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr uint32_t kMargin = 3;

QKGfxImageRef Picture(uint32_t width, uint32_t height, bool pattern, bool target) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            uint32_t rgb = target ? 0xA0C0E0 : 0x204060;
            if (pattern)
                rgb = target ? ((255 - (x & 255)) << 16) | (((y & 255) ^ 0x5A) << 8) | 0xC0
                             : ((x & 255) << 16) | ((y & 255) << 8) | 0x40;
            pixels[size_t(y) * width + x] = 0xFF000000u | rgb;
        }
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, width, height, width * 4, pixels.data()};
    QKGfxImageRef image = nullptr;
    return QKGfxImageCreateWithRaster(raster, image) ? image : nullptr;
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    FILE *in = argc == 2 ? fopen(argv[1], "rb") : nullptr;
    uint32_t count = 0;
    if (in == nullptr || fread(&count, 4, 1, in) != 1)
        return 2;
    QKGfxInitialize();
    for (uint32_t i = 0; i < count; i++) {
        uint32_t c[7];
        if (fread(c, 4, 7, in) != 7 || c[2] == 0 || c[3] == 0 || c[2] > 1024 || c[3] > 1024)
            return 2;
        uint32_t width = c[2] + 2 * kMargin, height = c[3] + 2 * kMargin;
        std::vector<uint32_t> pixels(size_t(width) * height, 0xFF112233u);
        QKGfxImageRef from = Picture(c[2], c[3], c[6] != 0, false);
        QKGfxImageRef to = Picture(c[2], c[3], c[6] != 0, true);
        if (from == nullptr || to == nullptr)
            return 3;
        QKVisualEffect effect = {};
        effect.kind = c[0];
        effect.direction = c[1];
        effect.speed = 32;
        effect.image = 38;
        QKStackMemorySurface surface(pixels.data(), width, height, width * 4, false);
        if (!surface.lock())
            return 3;
        QKRectangle area = {int16_t(kMargin), int16_t(kMargin), uint16_t(c[2]), uint16_t(c[3])};
        QKVisualEffectRenderFrame(surface, from, to, effect, area, c[4], c[5]);
        surface.unlock();
        QKGfxImageRelease(from);
        QKGfxImageRelease(to);
        if (fwrite(pixels.data(), 4, pixels.size(), stdout) != pixels.size())
            return 4;
    }
    fclose(in);
    return 0;
}
