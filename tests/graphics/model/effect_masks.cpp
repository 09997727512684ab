// Combines coverage and blurred masks for the model comparison (effect_mask_model.py): reads
// cases from the file named by its argument, one line each,
//   mode alpha x-offset y-offset  left top right bottom {byte}...  (the coverage M)
//   left top right bottom {byte}...  (the blurred mask B, before its move)
// and answers one line a case: the resolved mode and the output bounds, then its bytes in
// hex. Rows of both inputs are padded with bytes that no output may show.
#include "graphics/gfx/layer_effects.h"

#include <cstdio>
#include <vector>

static FILE *in;

struct Mask {
    QKRasterIRect bounds;
    size_t row_bytes;
    std::vector<uint8_t> bytes;
};

static bool ReadMask(Mask &m, size_t padding) {
    if (fscanf(in, "%d %d %d %d", &m.bounds.left, &m.bounds.top, &m.bounds.right, &m.bounds.bottom) != 4)
        return false;
    int w = m.bounds.right - m.bounds.left, h = m.bounds.bottom - m.bounds.top;
    if (w < 0 || h < 0)
        return false;
    m.row_bytes = size_t(w) + padding;
    m.bytes.assign(m.row_bytes * size_t(h) + 1, 0xEE);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned v;
            if (fscanf(in, "%x", &v) != 1)
                return false;
            m.bytes[size_t(y) * m.row_bytes + size_t(x)] = uint8_t(v);
        }
    return true;
}

int main(int argc, char **argv) {
    in = argc == 2 ? fopen(argv[1], "r") : nullptr;
    if (in == nullptr)
        return 2;
    int mode;
    unsigned alpha;
    float ox, oy;
    while (fscanf(in, "%d %u %f %f", &mode, &alpha, &ox, &oy) == 4) {
        Mask m, b;
        if (mode < 0 || mode > 3 || alpha > 255 || !ReadMask(m, 3) || !ReadMask(b, 5))
            return 2;
        QKGfxEffectMaskView coverage = {m.bytes.data(), m.row_bytes, m.bounds};
        QKGfxEffectMaskView blurred = {b.bytes.data(), b.row_bytes, QKGfxEffectMaskMove(b.bounds, {ox, oy})};
        auto requested = QKGfxEffectMaskMode(mode);
        QKGfxEffectMaskMode resolved = QKGfxEffectMaskResolveMode(requested, coverage.bounds, blurred.bounds);
        QKRasterIRect r = QKGfxEffectMaskBounds(requested, coverage.bounds, blurred.bounds);
        printf("%d %d %d %d %d", resolved, r.left, r.top, r.right, r.bottom);
        if (!QKRasterIRectIsEmpty(r)) {
            size_t w = size_t(r.right - r.left), h = size_t(r.bottom - r.top), row = w + 7;
            std::vector<uint8_t> out(row * h, 0xDD);
            QKGfxEffectMaskCombine(requested, uint8_t(alpha), coverage, blurred, out.data(), row);
            for (size_t y = 0; y < h; y++)
                for (size_t x = 0; x < w; x++)
                    printf(" %02X", out[y * row + x]);
        }
        printf("\n");
    }
    return 0;
}
