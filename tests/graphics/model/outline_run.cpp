// Builds the graphics context's outlines for the model comparison (outline_model.py): reads
// cases from the file named by its argument, one a line,
//   round X Y WIDTH HEIGHT RADIUS
//   arc X Y WIDTH HEIGHT START ANGLE PIE
//   path COMMANDS POINTS  (commands as hex bytes, points as comma-separated 24.8 integers)
//   nine IW IH CX CY CW CH A D SCALE DX DY BLOCK
// and answers a line a case: "none" when nothing was added, else the path's verbs with their
// points ("M x y", "L x y", "Q x y x y", "C x y x y x y", "Z"), numbers as %.9g; for a nine
// the 64 x 64 pixels (hex words, rows in order) after the graphics context drew an IW x IH
// image (pixel x, y: 0xFF000000 | (x / BLOCK * 16 + 8) << 16 | (y / BLOCK * 16 + 8) << 8 |
// 0x55) with the centre rectangle, a transform scaling by A and D, both scales SCALE and
// filter 0 from source (0, 0) to (DX, DY) onto transparent pixels.
#include "graphics/gfx/gfx.h"
#include "graphics/graphics_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static void Print(QKGfxPathRef path) {
    const QKRasterPath &p = path->path;
    const QKRasterPoint *pt = p.points();
    std::string out;
    char buf[64];
    for (uint32_t i = 0; i < p.verbCount(); i++) {
        int n = 0;
        switch (p.verbs()[i]) {
        case kQKRasterPathMove: out += " M"; n = 1; break;
        case kQKRasterPathLine: out += " L"; n = 1; break;
        case kQKRasterPathQuad: out += " Q"; n = 2; break;
        case kQKRasterPathCubic: out += " C"; n = 3; break;
        case kQKRasterPathClose: out += " Z"; break;
        }
        for (int k = 0; k < n; k++, pt++) {
            std::snprintf(buf, sizeof buf, " %.9g %.9g", double(pt->x), double(pt->y));
            out += buf;
        }
    }
    std::printf("%s\n", out.empty() ? "none" : out.c_str() + 1);
}

int main(int argc, char **argv) {
    FILE *in = argc > 1 ? std::fopen(argv[1], "r") : nullptr;
    if (in == nullptr)
        return 2;
    QKGfxInitialize();
    char kind[16];
    while (std::fscanf(in, "%15s", kind) == 1) {
        QKGfxPathRef path;
        if (!QKGfxPathCreate(path))
            return 3;
        bool added = false;
        if (std::strcmp(kind, "round") == 0) {
            float x, y, w, h;
            unsigned r;
            if (std::fscanf(in, "%f %f %f %f %u", &x, &y, &w, &h, &r) != 5)
                return 4;
            added = QKGraphicsContextAddRoundRect(path, {x, y, w, h}, uint16_t(r));
        } else if (std::strcmp(kind, "arc") == 0) {
            float x, y, w, h;
            unsigned s, a, pie;
            if (std::fscanf(in, "%f %f %f %f %u %u %u", &x, &y, &w, &h, &s, &a, &pie) != 7)
                return 4;
            added = QKGraphicsContextAddArc(path, {x, y, w, h}, uint16_t(s), uint16_t(a), pie != 0);
        } else if (std::strcmp(kind, "path") == 0) {
            static char cmds[4096], pts[65536];
            if (std::fscanf(in, "%4095s %65535s", cmds, pts) != 2)
                return 4;
            std::vector<uint8_t> commands;
            for (size_t i = 0; cmds[i] != 0 && cmds[i + 1] != 0; i += 2) {
                unsigned v;
                std::sscanf(cmds + i, "%2x", &v);
                commands.push_back(uint8_t(v));
            }
            std::vector<int32_t> values;
            for (char *t = std::strtok(pts, ","); t != nullptr; t = std::strtok(nullptr, ","))
                values.push_back(int32_t(std::strtol(t, nullptr, 10)));
            // Exactly as many points as given: the path makes room for what its commands use.
            std::vector<QKPathPoint> points(values.size() / 2);
            for (size_t i = 0; i < points.size(); i++)
                points[i] = {values[2 * i], values[2 * i + 1]};
            QKPath *source = QKPathCreate(commands.data(), uint32_t(commands.size()),
                                          points.empty() ? nullptr : points.data(), uint32_t(points.size()));
            if (source == nullptr)
                return 5;
            QKGfxPathRelease(path);
            path = nullptr;
            added = QKGraphicsContextConvertPath(*source, path);
            source->release();
        } else if (std::strcmp(kind, "nine") == 0) {
            unsigned iw, ih, block;
            float cx, cy, cw, ch, a, d, scale;
            int dx, dy;
            if (std::fscanf(in, "%u %u %f %f %f %f %f %f %f %d %d %u", &iw, &ih, &cx, &cy, &cw, &ch, &a, &d, &scale,
                            &dx, &dy, &block) != 12 ||
                block == 0)
                return 4;
            std::vector<uint32_t> image(size_t(iw) * ih), canvas(64 * 64, 0);
            for (uint32_t y = 0; y < ih; y++)
                for (uint32_t x = 0; x < iw; x++)
                    image[y * iw + x] = 0xFF000000u | (x / block * 16 + 8) << 16 | (y / block * 16 + 8) << 8 | 0x55;
            QKGfxImageRef img = nullptr;
            QKGfxContextRef gfx = nullptr;
            if (!QKGfxImageCreateWithRaster({kQKGfxRasterFormatPremultiplied, iw, ih, iw * 4, image.data()}, img) ||
                !QKGfxContextCreateWithPixels(64, 64, 256, canvas.data(), true, gfx))
                return 3;
            {
                QKGraphicsContext dc(gfx);
                QKImageDescriptor desc = {};
                desc.flags = kQKImageDescriptorHasTransform | kQKImageDescriptorHasCenter;
                desc.transform = {a, 0, 0, d, 0, 0};
                desc.center = {cx, cy, cw, ch};
                desc.x_scale = desc.y_scale = scale;
                desc.image = img;
                dc.drawImage(desc, 0, 0, uint16_t(iw), uint16_t(ih), int16_t(dx), int16_t(dy));
            }
            QKGfxContextRelease(gfx);
            QKGfxImageRelease(img);
            QKGfxPathRelease(path);
            std::string out;
            char buf[16];
            for (uint32_t w : canvas) {
                std::snprintf(buf, sizeof buf, "%08x", unsigned(w));
                out += buf;
            }
            std::printf("%s\n", out.c_str());
            continue;
        } else
            return 5;
        if (added)
            Print(path);
        else
            std::printf("none\n");
        QKGfxPathRelease(path);
    }
    std::fclose(in);
    return 0;
}
