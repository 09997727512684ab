// Fills gradient spans for the model comparison (gradient_model.py): reads cases from the
// file named by its argument (standard input stays unused: under Wine it is not the
// caller's), one line each,
//   function filter mirror wrap repeats  a b c d tx ty  (gradient to user space)
//   A B C D TX TY  (user space to device)  x y width height  (user-space bounds)
//   stop-count {offset colour}...  span-count {x y count}...
// sets the gradient up and answers one line a case: "fail", or "ok" and the spans' pixels
// in hex, spans separated by "|".
#include "graphics/gfx/legacy_gradient.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

static FILE *in;

static bool ReadFloats(float *values, int count) {
    for (int i = 0; i < count; i++)
        if (fscanf(in, "%f", &values[i]) != 1)
            return false;
    return true;
}

int main(int argc, char **argv) {
    in = argc == 2 ? fopen(argv[1], "r") : nullptr;
    if (in == nullptr)
        return 2;
    int function, filter, mirror, wrap;
    unsigned repeats;
    while (fscanf(in, "%d %d %d %d %u", &function, &filter, &mirror, &wrap, &repeats) == 5) {
        float g[6], m[6], bounds[4];
        unsigned count;
        if (!ReadFloats(g, 6) || !ReadFloats(m, 6) || !ReadFloats(bounds, 4) || fscanf(in, "%u", &count) != 1)
            return 2;
        std::vector<float> offsets(count);
        std::vector<QKGfxColor> colors(count);
        for (unsigned i = 0; i < count; i++)
            if (fscanf(in, "%f %x", &offsets[i], &colors[i]) != 2)
                return 2;
        QKGfxGradientRef gradient = nullptr;
        if (!QKGfxGradientCreate(function, offsets.data(), colors.data(), count, mirror != 0, wrap != 0, repeats,
                                 {g[0], g[1], g[2], g[3], g[4], g[5]}, filter, gradient))
            return 3;
        QKGfxLegacyGradientShading shading;
        QKGfxLegacyGradientShadingInitialize(shading, gradient, {bounds[0], bounds[1], bounds[2], bounds[3]});
        QKGfxGradientRelease(gradient);
        bool ready = QKGfxLegacyGradientShadingSetUp(shading, {m[0], m[1], m[2], m[3], m[4], m[5]});
        unsigned spans;
        if (fscanf(in, "%u", &spans) != 1)
            return 2;
        printf(ready ? "ok" : "fail");
        for (unsigned s = 0; s < spans; s++) {
            int x, y, n;
            if (fscanf(in, "%d %d %d", &x, &y, &n) != 3 || n < 0)
                return 2;
            std::vector<uint32_t> pixels(size_t(n), 0xDEADBEEFu);
            QKGfxLegacyGradientShadingShadeSpan(shading, x, y, pixels.data(), n);
            printf(s == 0 ? " " : " |");
            for (uint32_t p : pixels)
                printf(" %08X", p);
        }
        printf("\n");
        QKGfxLegacyGradientShadingFinalize(shading);
    }
    return 0;
}
