// Writes the ink kernels' outputs for the model comparison (ink_model.py) to standard output
// as little-endian 32-bit words. Reads its pixel pairs from the file named by its second
// argument: a count N (a multiple of the row width below), then N source words, then N
// destination words. The first argument names what to run:
//   alpha, opaque  every ink of that combiner table at each opacity, N words each; an
//                  optional third argument "ink,ink,...:opacity,..." narrows both lists
//   transfer       every entry of the per-pixel table, N words each
//   bitmap         the straight-alpha and opaque-source composites at each opacity
//   masks          the mask and alpha-plane conversions on images cut from the pixels
// The combiners see the pixels as rows of an odd width, the destination walked upwards by a
// negative stride and the source rows padded.
#include "graphics/compositing/alpha_planes.h"
#include "graphics/compositing/ink_kernels.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const uint32_t kWidth = 37, kSourcePad = 3;
const uint32_t kOpacities[] = {0, 1, 128, 254, 255};

void Put(const std::vector<uint32_t> &words) { fwrite(words.data(), 4, words.size(), stdout); }
void PutBytes(const std::vector<uint8_t> &bytes) { fwrite(bytes.data(), 1, bytes.size(), stdout); }

// Runs a combiner over all pixels laid out as rows; answers the destination in input order.
template <typename Combiner>
std::vector<uint32_t> Run(Combiner combine, const std::vector<uint32_t> &source, const std::vector<uint32_t> &destination,
                          uint32_t opacity) {
    const uint32_t rows = uint32_t(source.size() / kWidth);
    const uint32_t source_words = kWidth + kSourcePad;
    std::vector<uint32_t> s(size_t(rows) * source_words, 0xdeadbeef), d(destination.size());
    for (uint32_t y = 0; y < rows; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            s[size_t(y) * source_words + x] = source[size_t(y) * kWidth + x];
            // Row y of the walk is the destination's row rows - 1 - y.
            d[size_t(rows - 1 - y) * kWidth + x] = destination[size_t(y) * kWidth + x];
        }
    combine(d.data() + size_t(rows - 1) * kWidth, -int32_t(kWidth * 4), s.data(), source_words * 4, kWidth, rows,
            opacity);
    std::vector<uint32_t> out(destination.size());
    for (uint32_t y = 0; y < rows; y++)
        for (uint32_t x = 0; x < kWidth; x++)
            out[size_t(y) * kWidth + x] = d[size_t(rows - 1 - y) * kWidth + x];
    return out;
}

void Masks(const std::vector<uint32_t> &source, const std::vector<uint32_t> &destination) {
    const uint32_t widths[] = {1, 7, 8, 9, 13, 31}, height = 5;
    for (uint32_t width : widths) {
        const uint32_t pixel_stride = 4 * width + 3; // rounded down by the applying routines
        std::vector<uint8_t> bytes(size_t(pixel_stride) * height);
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = uint8_t(source[i / 4 % source.size()] >> (8 * (i % 4)));
        const uint32_t mask_stride = (width + 7) / 8 + 1;
        for (uint32_t threshold : {0u, 254u}) {
            std::vector<uint8_t> mask(size_t(mask_stride) * height, 0x5a);
            std::vector<uint32_t> pixels(bytes.size() / 4 + 1);
            std::memcpy(pixels.data(), bytes.data(), bytes.size());
            QKImageBitmapToMask(pixels.data(), pixel_stride, mask.data(), mask_stride, width, height, threshold);
            PutBytes(mask);
        }
        std::vector<uint8_t> mask(size_t(mask_stride) * height);
        for (size_t i = 0; i < mask.size(); i++)
            mask[i] = uint8_t(destination[i % destination.size()]);
        std::vector<uint8_t> plane(size_t(width + 3) * height);
        for (size_t i = 0; i < plane.size(); i++)
            plane[i] = uint8_t(destination[i % destination.size()] >> 8);
        const uint32_t words = (4 * width * height + 3 * height) / 4 + 1;
        for (uint32_t start_bit = 0; start_bit < 8; start_bit++) {
            std::vector<uint32_t> pixels(words, 0);
            std::memcpy(pixels.data(), bytes.data(), bytes.size());
            QKImageBitmapApplyMask(pixels.data(), pixel_stride, mask.data(), mask_stride, start_bit, width, height);
            Put(pixels);
        }
        std::vector<uint32_t> pixels(words, 0);
        std::memcpy(pixels.data(), bytes.data(), bytes.size());
        QKImageBitmapApplyAlphaBytes(pixels.data(), pixel_stride, plane.data(), width + 3, width, height);
        Put(pixels);
        std::vector<uint8_t> out(size_t(width + 3) * height, 0xee);
        std::vector<uint32_t> copy(words, 0);
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        QKImageBitmapAlphaToBytes(copy.data(), pixel_stride, out.data(), width + 3, width, height);
        PutBytes(out);
    }
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    FILE *in = argc == 3 || argc == 4 ? fopen(argv[2], "rb") : nullptr;
    std::vector<uint32_t> inks, opacities(std::begin(kOpacities), std::end(kOpacities));
    if (argc == 4) {
        opacities.clear();
        std::vector<uint32_t> *list = &inks;
        for (const char *p = argv[3]; *p != 0;) {
            char *end = nullptr;
            unsigned long v = strtoul(p, &end, 10);
            if (end == p || v > 255)
                return 2;
            list->push_back(uint32_t(v));
            p = end;
            if (*p == ':')
                list = &opacities;
            if (*p != 0)
                p++;
        }
    } else
        for (uint32_t ink = 0; ink < kQKInkCount; ink++)
            inks.push_back(ink);
    uint32_t count = 0;
    if (in == nullptr || fread(&count, 4, 1, in) != 1 || count == 0 || count % kWidth != 0)
        return 2;
    std::vector<uint32_t> source(count), destination(count);
    if (fread(source.data(), 4, count, in) != count || fread(destination.data(), 4, count, in) != count)
        return 2;
    fclose(in);
    const char *what = argv[1];
    if (strcmp(what, "alpha") == 0 || strcmp(what, "opaque") == 0) {
        const QKSurfaceCombiner *table =
            strcmp(what, "alpha") == 0 ? QKSurfaceCombinersDstAlpha : QKSurfaceCombinersDstNoAlpha;
        for (uint32_t ink : inks)
            for (uint32_t opacity : opacities)
                if (ink < kQKInkCount)
                    Put(Run(table[ink], source, destination, opacity));
    } else if (strcmp(what, "transfer") == 0) {
        std::vector<uint32_t> out(count);
        for (uint32_t index = 0; index < kQKPixelTransferProcCount; index++) {
            for (uint32_t i = 0; i < count; i++)
                out[i] = QKPixelTransferProcs[index](destination[i], source[i]);
            Put(out);
        }
        for (uint32_t mode = 0; mode < 64; mode++)
            out[mode] = QKGfxLegacyBlendModeToKernelIndex(mode);
        fwrite(out.data(), 4, 64, stdout);
    } else if (strcmp(what, "bitmap") == 0) {
        for (uint32_t opacity : kOpacities) {
            Put(Run(QKBitmapCompositeSourceOver, source, destination, opacity));
            Put(Run(QKBitmapCompositeOpaqueSource, source, destination, opacity));
        }
    } else if (strcmp(what, "masks") == 0)
        Masks(source, destination);
    else
        return 2;
    return fflush(stdout) == 0 ? 0 : 3;
}
