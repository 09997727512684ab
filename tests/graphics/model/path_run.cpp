// Builds engine paths for the model comparison (path_model.py): reads cases from the file
// named by its argument, one a line,
//   line X1 Y1 X2 Y2 HALF
//   rect X Y WIDTH HEIGHT HALF
//   round X Y WIDTH HEIGHT RADIUS HALF
//   arc X Y WIDTH HEIGHT START ANGLE HALF
//   sector X Y WIDTH HEIGHT START ANGLE HALF
//   polyline|polygon|polygons HALF X,Y,X,Y,...  (or "-" for no points)
// and answers a line a case: the command bytes as hex up to and including the end byte, a
// space, then the stored points as "x,y" joined by ";" (or "-"), then the counts that
// countPoints reports.
#include "graphics/engine_path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static void Print(const QKPath *path) {
    uint32_t commands, points;
    path->countPoints(commands, points);
    std::string out;
    char buf[48];
    for (uint32_t i = 0; i < commands; i++) {
        std::snprintf(buf, sizeof buf, "%02x", path->commands[i]);
        out += buf;
    }
    out += ' ';
    for (uint32_t i = 0; i < points; i++) {
        std::snprintf(buf, sizeof buf, "%s%d,%d", i == 0 ? "" : ";", int(path->points[i].x), int(path->points[i].y));
        out += buf;
    }
    if (points == 0)
        out += '-';
    std::printf("%s %u %u\n", out.c_str(), unsigned(commands), unsigned(points));
}

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    FILE *in = std::fopen(argv[1], "r");
    if (in == nullptr)
        return 3;
    char kind[16];
    while (std::fscanf(in, "%15s", kind) == 1) {
        QKPath *path = nullptr;
        int x, y, w, h, a, b, half;
        if (std::strcmp(kind, "line") == 0) {
            if (std::fscanf(in, "%d %d %d %d %d", &x, &y, &w, &h, &half) != 5)
                return 4;
            path = QKPathCreateLine(int16_t(x), int16_t(y), int16_t(w), int16_t(h), half != 0);
        } else if (std::strcmp(kind, "rect") == 0) {
            if (std::fscanf(in, "%d %d %d %d %d", &x, &y, &w, &h, &half) != 5)
                return 4;
            path = QKPathCreateRectangle({int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)}, half != 0);
        } else if (std::strcmp(kind, "round") == 0) {
            if (std::fscanf(in, "%d %d %d %d %d %d", &x, &y, &w, &h, &a, &half) != 6)
                return 4;
            path = QKPathCreateRoundedRectangle({int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)}, uint16_t(a),
                                                half != 0);
        } else if (std::strcmp(kind, "arc") == 0 || std::strcmp(kind, "sector") == 0) {
            if (std::fscanf(in, "%d %d %d %d %d %d %d", &x, &y, &w, &h, &a, &b, &half) != 7)
                return 4;
            QKRectangle r = {int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
            path = kind[0] == 'a' ? QKPathCreateArc(r, uint16_t(a), uint16_t(b), half != 0)
                                  : QKPathCreateSector(r, uint16_t(a), uint16_t(b), half != 0);
        } else {
            static char list[65536];
            if (std::fscanf(in, "%d %65535s", &half, list) != 2)
                return 4;
            std::vector<QKPoint> points;
            std::vector<int> values;
            for (char *t = std::strtok(list, ","); t != nullptr && std::strcmp(t, "-") != 0; t = std::strtok(nullptr, ","))
                values.push_back(std::atoi(t));
            for (size_t i = 0; i + 1 < values.size(); i += 2)
                points.push_back({int16_t(values[i]), int16_t(values[i + 1])});
            // Exactly as many points as given, so that a sanitizer sees any read beyond them.
            QKPoint *copy = points.empty() ? nullptr : new QKPoint[points.size()];
            if (copy != nullptr)
                std::memcpy(copy, points.data(), points.size() * sizeof(QKPoint));
            uint32_t n = uint32_t(points.size());
            if (std::strcmp(kind, "polyline") == 0)
                path = QKPathCreatePolyline(copy, n, half != 0);
            else if (std::strcmp(kind, "polygon") == 0)
                path = QKPathCreatePolygon(copy, n, half != 0);
            else if (std::strcmp(kind, "polygons") == 0)
                path = QKPathCreatePolygons(copy, n, half != 0);
            else
                return 4;
            delete[] copy;
        }
        if (path == nullptr)
            return 5;
        Print(path);
        path->release();
    }
    std::fclose(in);
    return 0;
}
