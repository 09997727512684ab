// The engine's path blocks and their shape constructors.
//
// Shapes are built on the doubled grid (twice the pixel coordinate, so half pixels are whole
// numbers) and each doubled value is stored shifted left by 7. Half-pixel puts lines on
// pixel centres for stroking: one doubled unit is added to every point of lines and
// polygons, while rectangles, rounded rectangles and arcs keep their outer edge one pixel
// in.
#include "graphics/engine_path.h"

#include "util/process_buffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Circle constant of a quarter-turn cubic, 0.5523 as 36195 / 65536.
constexpr int64_t kKappa = 36195;
constexpr double kPi = 3.14159265358979323846;

uint64_t CommandArea(uint64_t command_count) {
    return (command_count & ~uint64_t(3)) + 4;
}

uint32_t PointsOf(uint8_t command) {
    switch (command) {
    case kQKPathMove:
    case kQKPathLine:
        return 1;
    case kQKPathCubic:
        return 3;
    case kQKPathQuadratic:
        return 2;
    default:
        return 0;
    }
}

// A zeroed block with room for the commands and points, one reference.
QKPath *Allocate(uint64_t command_count, uint64_t point_count) {
    uint64_t area = CommandArea(command_count);
    uint64_t size = sizeof(QKPath) + area + point_count * sizeof(QKPathPoint);
    if (command_count > 0xFFFFFFFFu || point_count > 0xFFFFFFFFu || size > uint64_t(SIZE_MAX) / 2)
        return nullptr;
    void *block = std::calloc(1, size_t(size));
    if (block == nullptr)
        return nullptr;
    QKPath *path = static_cast<QKPath *>(block);
    path->references = 1;
    path->commands = reinterpret_cast<uint8_t *>(path + 1);
    path->points = reinterpret_cast<QKPathPoint *>(path->commands + area);
    return path;
}

QKPath *MakeEmpty() {
    return Allocate(0, 0);
}

QKPath *SharedEmpty() {
    static QKProcessBuffer<QKPath> s_holder(MakeEmpty, [](QKPath *path) { path->release(); });
    return s_holder.get();
}

// Fills a path command by command; the caller sized it.
struct Builder {
    QKPath *path;
    uint32_t c = 0, p = 0;

    void point(int64_t x, int64_t y) {
        path->points[p++] = {int32_t(x * 128), int32_t(y * 128)};
    }
    void command(uint8_t c_) { path->commands[c++] = c_; }
    void move(int64_t x, int64_t y) { command(kQKPathMove), point(x, y); }
    void line(int64_t x, int64_t y) { command(kQKPathLine), point(x, y); }
    void cubic(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3) {
        command(kQKPathCubic), point(x1, y1), point(x2, y2), point(x3, y3);
    }
    // Ends the path; the bytes after it are cleared, so a reused buffer holds nothing stale.
    void end() {
        command(kQKPathEnd);
        std::memset(path->commands + c, 0, size_t(reinterpret_cast<uint8_t *>(path->points) - (path->commands + c)));
    }
};

// One shape kind's shared buffer of a fixed capacity.
struct SharedShape {
    QKProcessBuffer<QKPath> holder;
    uint32_t commands, points;

    SharedShape(QKPath *(*make)(), uint32_t commands_, uint32_t points_)
        : holder(make, [](QKPath *path) { path->release(); }), commands(commands_), points(points_) {}

    // The buffer with one more reference for the caller: reused while only the holder has
    // it, else replaced by a fresh block.
    QKPath *take() {
        QKPath *path = holder.peek();
        if (path != nullptr && path->references < 2)
            return path->retain();
        QKPath *fresh = Allocate(commands, points);
        if (fresh == nullptr)
            return nullptr;
        holder.replace(fresh);
        return fresh->retain();
    }
};

QKPath *NoShape() {
    return nullptr;
}

SharedShape &LineShape() {
    static SharedShape s(NoShape, 2, 2);
    return s;
}
SharedShape &RectangleShape() {
    static SharedShape s(NoShape, 5, 4);
    return s;
}
SharedShape &RoundedShape() {
    static SharedShape s(NoShape, 9, 16);
    return s;
}
// An arc may be cut into five pieces (a full turn from an angle between the axes): move,
// five cubics, close and end fit the rounded-up command area of 7.
SharedShape &ArcShape() {
    static SharedShape s(NoShape, 7, 16);
    return s;
}
SharedShape &SectorShape() {
    static SharedShape s(NoShape, 8, 17);
    return s;
}

QKPath *PointList(const QKPoint *points, uint32_t count, bool half_pixel, bool close, bool breaks) {
    if (points == nullptr || count == 0)
        return QKPathCreateEmpty();
    uint32_t stored = 0;
    for (uint32_t i = 0; i < count; i++)
        stored += breaks && points[i].x == kQKPointMarkerCoordinate ? 0 : 1;
    if (stored == 0)
        return QKPathCreateEmpty();
    QKPath *path = Allocate(uint64_t(stored) + (close ? 2 : 1), stored);
    if (path == nullptr)
        return nullptr;
    Builder b{path};
    int64_t h = half_pixel ? 1 : 0;
    bool start = true;
    for (uint32_t i = 0; i < count; i++) {
        if (breaks && points[i].x == kQKPointMarkerCoordinate) {
            start = true;
            continue;
        }
        int64_t x = 2 * int64_t(points[i].x) + h, y = 2 * int64_t(points[i].y) + h;
        if (start)
            b.move(x, y);
        else
            b.line(x, y);
        start = false;
    }
    if (close)
        b.command(kQKPathClose);
    b.end();
    return path;
}

// Doubled geometry of a rectangle shape: left, top, width, height.
struct Doubled {
    int64_t l, t, w, h;
};

void RectanglePoints(Builder &b, const Doubled &d) {
    b.move(d.l, d.t);
    b.line(d.l + d.w, d.t);
    b.line(d.l + d.w, d.t + d.h);
    b.line(d.l, d.t + d.h);
    b.command(kQKPathClose);
    b.end();
}

// Quarter turns exactly: in floating point cos 90 and sin 180 are not 0, and truncation
// would pull such a point a whole doubled unit.
void CosSin(int64_t degrees, double &r_cos, double &r_sin) {
    int64_t d = degrees % 360;
    switch (d) {
    case 0: r_cos = 1, r_sin = 0; return;
    case 90: r_cos = 0, r_sin = 1; return;
    case 180: r_cos = -1, r_sin = 0; return;
    case 270: r_cos = 0, r_sin = -1; return;
    default: break;
    }
    double r = double(degrees) * kPi / 180;
    r_cos = std::cos(r), r_sin = std::sin(r);
}

int64_t Trunc(double v) {
    return int64_t(std::trunc(v));
}

// The arc's move and cubics; answers whether it was a full ellipse.
bool ArcPieces(Builder &b, const QKRectangle &rect, uint16_t start, uint16_t angle, bool half_pixel, double &r_cx,
               double &r_cy) {
    double cx = 2.0 * rect.x + rect.width, cy = 2.0 * rect.y + rect.height;
    int64_t a = int64_t(rect.width) - (half_pixel ? 1 : 0), bb = int64_t(rect.height) - (half_pixel ? 1 : 0);
    int64_t remaining = angle > 360 ? 360 : angle;
    bool full = remaining == 360;
    int64_t s = start % 360;
    bool first = true;
    while (remaining > 0) {
        int64_t span = 90 - s % 90;
        if (span > remaining)
            span = remaining;
        int64_t f = s + span;
        double ce, se, cf, sf;
        CosSin(s, ce, se);
        CosSin(f, cf, sf);
        double sx = cx + double(a) * ce, sy = cy - double(bb) * se;
        double ex = cx + double(a) * cf, ey = cy - double(bb) * sf;
        int64_t la, lb;
        if (span == 90) {
            la = a * kKappa / 65536, lb = bb * kKappa / 65536;
        } else {
            double t = std::tan(double(span) * kPi / 720);
            la = Trunc(t * 4 * double(a) / 3), lb = Trunc(t * 4 * double(bb) / 3);
        }
        if (first)
            b.move(Trunc(sx), Trunc(sy));
        first = false;
        b.cubic(Trunc(sx - double(la) * se), Trunc(sy - double(lb) * ce), Trunc(ex + double(la) * sf),
                Trunc(ey + double(lb) * cf), Trunc(ex), Trunc(ey));
        s = f;
        remaining -= span;
    }
    r_cx = cx, r_cy = cy;
    return full;
}

} // namespace

QKPath *QKPath::retain() {
    references++;
    return this;
}

void QKPath::release() {
    if (--references == 0)
        std::free(this);
}

void QKPath::countPoints(uint32_t &r_command_count, uint32_t &r_point_count) const {
    uint32_t c = 0, p = 0;
    for (; commands[c] != kQKPathEnd; c++)
        p += PointsOf(commands[c]);
    r_command_count = c + 1;
    r_point_count = p;
}

uint32_t QKPath::countPoints() const {
    uint32_t c, p;
    countPoints(c, p);
    return p;
}

QKPath *QKPathCreate(const uint8_t *commands, uint32_t command_count, const QKPathPoint *points,
                     uint32_t point_count) {
    if (commands == nullptr)
        command_count = 0;
    if (points == nullptr)
        point_count = 0;
    // Room for every point the commands use, the missing ones zero.
    uint64_t used = 0;
    for (uint32_t i = 0; i < command_count && commands[i] != kQKPathEnd; i++)
        used += PointsOf(commands[i]);
    QKPath *path = Allocate(command_count, used > point_count ? used : point_count);
    if (path == nullptr)
        return nullptr;
    if (command_count != 0)
        std::memcpy(path->commands, commands, command_count);
    if (point_count != 0)
        std::memcpy(path->points, points, size_t(point_count) * sizeof(QKPathPoint));
    return path;
}

QKPath *QKPathCreateEmpty() {
    QKPath *path = SharedEmpty();
    return path == nullptr ? nullptr : path->retain();
}

QKPath *QKPathCreateLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool half_pixel) {
    QKPath *path = LineShape().take();
    if (path == nullptr)
        return nullptr;
    int64_t h = half_pixel ? 1 : 0;
    Builder b{path};
    b.move(2 * int64_t(x1) + h, 2 * int64_t(y1) + h);
    b.line(2 * int64_t(x2) + h, 2 * int64_t(y2) + h);
    b.end();
    return path;
}

QKPath *QKPathCreatePolyline(const QKPoint *points, uint32_t count, bool half_pixel) {
    return PointList(points, count, half_pixel, false, false);
}

QKPath *QKPathCreatePolygon(const QKPoint *points, uint32_t count, bool half_pixel) {
    return PointList(points, count, half_pixel, true, false);
}

QKPath *QKPathCreatePolygons(const QKPoint *points, uint32_t count, bool half_pixel) {
    return PointList(points, count, half_pixel, true, true);
}

QKPath *QKPathCreateRectangle(const QKRectangle &rect, bool half_pixel) {
    if (rect.width == 0 || rect.height == 0)
        return QKPathCreateEmpty();
    int64_t h = half_pixel ? 1 : 0;
    int64_t w = int64_t(rect.width) - h, ht = int64_t(rect.height) - h;
    QKPath *path = RectangleShape().take();
    if (path == nullptr)
        return nullptr;
    Builder b{path};
    RectanglePoints(b, {2 * int64_t(rect.x) + h, 2 * int64_t(rect.y) + h, 2 * w, 2 * ht});
    return path;
}

QKPath *QKPathCreateRoundedRectangle(const QKRectangle &rect, uint16_t radius, bool half_pixel) {
    if (rect.width == 0 || rect.height == 0 || (half_pixel && (rect.width == 1 || rect.height == 1)))
        return QKPathCreateEmpty();
    Doubled d = {2 * int64_t(rect.x), 2 * int64_t(rect.y), 2 * int64_t(rect.width), 2 * int64_t(rect.height)};
    if (half_pixel)
        d.l += 1, d.t += 1, d.w -= 2, d.h -= 2;
    if (radius == 0)
        return QKPathCreateRectangle(rect, half_pixel);
    int64_t rx = 2 * int64_t(radius), ry = rx;
    if (rx > d.w / 2)
        rx = d.w / 2;
    if (ry > d.h / 2)
        ry = d.h / 2;
    int64_t kx = rx * kKappa / 65536, ky = ry * kKappa / 65536;
    if (kx == 0 && ky == 0)
        return QKPathCreateRectangle(rect, half_pixel);
    QKPath *path = RoundedShape().take();
    if (path == nullptr)
        return nullptr;
    int64_t L = d.l, T = d.t, R = d.l + d.w, B = d.t + d.h;
    Builder b{path};
    b.move(R - rx, T);
    b.cubic(R - rx + kx, T, R, T + ry - ky, R, T + ry);
    b.line(R, B - ry);
    b.cubic(R, B - ry + ky, R - rx + kx, B, R - rx, B);
    b.line(L + rx, B);
    b.cubic(L + rx - kx, B, L, B - ry + ky, L, B - ry);
    b.line(L, T + ry);
    b.cubic(L, T + ry - ky, L + rx - kx, T, L + rx, T);
    b.command(kQKPathClose);
    b.end();
    return path;
}

QKPath *QKPathCreateArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool half_pixel) {
    if (rect.width == 0 || rect.height == 0 || angle == 0)
        return QKPathCreateEmpty();
    QKPath *path = ArcShape().take();
    if (path == nullptr)
        return nullptr;
    Builder b{path};
    double cx, cy;
    if (ArcPieces(b, rect, start, angle, half_pixel, cx, cy))
        b.command(kQKPathClose);
    b.end();
    return path;
}

QKPath *QKPathCreateSector(const QKRectangle &rect, uint16_t start, uint16_t angle, bool half_pixel) {
    if (rect.width == 0 || rect.height == 0 || angle == 0)
        return QKPathCreateEmpty();
    QKPath *path = SectorShape().take();
    if (path == nullptr)
        return nullptr;
    Builder b{path};
    double cx, cy;
    ArcPieces(b, rect, start, angle, half_pixel, cx, cy);
    b.line(int64_t(cx), int64_t(cy));
    b.command(kQKPathClose);
    b.end();
    return path;
}
