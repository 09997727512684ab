// Fills engine paths through the scan converter for the model comparison (scan_model.py):
// reads cases from the file named by its argument, one a line,
//   EVENODD SPANS CLIP_X CLIP_Y CLIP_W CLIP_H CONTOURS
// with CONTOURS as "x,y,x,y,...;x,y,..." in 1/256 pixel (each contour a move and lines,
// closed), and answers a line a case: the clip's coverage bytes in hex, rows in order.
#include "graphics/legacy/scan_converter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Serves as both the combiner given to the fill and the picture it writes. The callbacks receive a
// pointer to slots and Self casts it back to the whole Canvas, so slots must stay the first
// member.
struct Canvas {
    QKSpanCombiner slots;
    QKRectangle clip;
    int32_t row = 0;
    std::vector<uint8_t> bytes;
    bool bad = false;

    // Stores the coverage rather than blending it, so a pixel reported twice keeps the last value.
    // With a clip at (10, 20) of width 4, x 13 on row 21 lands in byte (21 - 20) * 4 + 3 = 7. A
    // pixel outside the clip is dropped and sets bad, which makes main return 5.
    void put(int32_t x, uint8_t c) {
        if (x < clip.x || x >= clip.x + clip.width || row < clip.y || row >= clip.y + clip.height) {
            bad = true;
            return;
        }
        bytes[size_t(row - clip.y) * clip.width + size_t(x - clip.x)] = c;
    }
};

Canvas *Self(QKSpanCombiner *s) {
    return reinterpret_cast<Canvas *>(s);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    FILE *in = std::fopen(argv[1], "r");
    if (in == nullptr)
        return 3;
    // Static because a megabyte could overflow the stack; the scan width leaves one byte for the
    // terminator.
    static char list[1 << 20];
    int even_odd, spans, cx, cy, cw, ch;
    while (std::fscanf(in, "%d %d %d %d %d %d %1048575s", &even_odd, &spans, &cx, &cy, &cw, &ch, list) == 7) {
        std::vector<uint8_t> commands;
        std::vector<QKPathPoint> points;
        // strtok keeps a single hidden position, so the numbers inside a contour are parsed with
        // strtol; a nested strtok would lose this walk.
        for (char *contour = std::strtok(list, ";"); contour != nullptr; contour = std::strtok(nullptr, ";")) {
            bool first = true;
            for (char *t = contour; *t != 0;) {
                char *end;
                long x = std::strtol(t, &end, 10);
                if (*end != ',')
                    return 4;
                long y = std::strtol(end + 1, &end, 10);
                commands.push_back(first ? kQKPathMove : kQKPathLine);
                points.push_back({int32_t(x), int32_t(y)});
                first = false;
                // Stray text after a number stays at t, where the next round finds no comma after
                // x and returns 4.
                t = *end == ',' ? end + 1 : end;
            }
            commands.push_back(kQKPathClose);
        }
        commands.push_back(kQKPathEnd);
        QKPath *path = QKPathCreate(commands.data(), uint32_t(commands.size()), points.data(), uint32_t(points.size()));
        Canvas canvas;
        canvas.clip = {int16_t(cx), int16_t(cy), uint16_t(cw), uint16_t(ch)};
        // Pixels the fill never reports stay 0.
        canvas.bytes.assign(size_t(cw) * ch, 0);
        canvas.slots.begin = [](QKSpanCombiner *s, int32_t r) { Self(s)->row = r; };
        canvas.slots.advance = [](QKSpanCombiner *s, int32_t n) { Self(s)->row += n; };
        canvas.slots.blend_run = [](QKSpanCombiner *s, int32_t a, int32_t b, uint8_t c) {
            for (int32_t x = a; x < b; x++)
                Self(s)->put(x, c);
        };
        // With SPANS 0 the slot stays null, leaving blend_run as the only way to deliver coverage.
        canvas.slots.blend_span = nullptr;
        if (spans)
            canvas.slots.blend_span = [](QKSpanCombiner *s, int32_t a, int32_t b, const uint8_t *c) {
                // The coverage array starts at the span's left edge, so c[0] belongs to pixel a; b
                // is exclusive.
                for (int32_t x = a; x < b; x++)
                    Self(s)->put(x, c[x - a]);
            };
        canvas.slots.end = [](QKSpanCombiner *) {};
        // The order matters: bad is meaningful only once the fill has run.
        if (path == nullptr || !QKPathFill(path, &canvas.slots, canvas.clip, even_odd != 0) || canvas.bad)
            return 5;
        path->release();
        std::string out;
        char buf[4];
        for (uint8_t b : canvas.bytes) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            out += buf;
        }
        // An empty clip still answers a line, keeping answers and cases in step.
        std::printf("%s\n", out.empty() ? "-" : out.c_str());
    }
    std::fclose(in);
    return 0;
}
