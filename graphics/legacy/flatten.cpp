// Flattening engine paths into closed contours: for a fill, each sub-path becomes one
// contour; for a stroke, the pieces that cover each sub-path or dash: a band of half the
// width either side of each segment (offsets along its normal, truncated), a wedge on the
// outer side of each corner by the join, and the caps at the ends of an open one.
#include "graphics/legacy/scan_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint64_t kMaxPoints = uint64_t(1) << 30; // 2^31 integers
constexpr uint64_t kMaxContours = uint64_t(1) << 31;

// Growing C arrays of points and contour counts; a failed growth marks the builder failed.
struct Outline {
    QKPathPoint *points = nullptr;
    int32_t *counts = nullptr;
    uint64_t point_count = 0, point_capacity = 0, contour_count = 0, contour_capacity = 0;
    uint64_t contour_start = 0; // index of the open contour's first point
    bool failed = false;

    ~Outline() {
        std::free(points);
        std::free(counts);
    }
    bool push(int64_t x, int64_t y) {
        if (failed)
            return false;
        if (point_count == point_capacity) {
            uint64_t capacity = point_capacity == 0 ? 512 : point_capacity * 2;
            if (capacity > kMaxPoints)
                capacity = kMaxPoints;
            void *grown = capacity > point_count ? std::realloc(points, size_t(capacity) * sizeof(QKPathPoint)) : nullptr;
            if (grown == nullptr)
                return failed = true, false;
            points = static_cast<QKPathPoint *>(grown), point_capacity = capacity;
        }
        points[point_count++] = {Saturate(x), Saturate(y)};
        return true;
    }
    static int32_t Saturate(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v); }
    uint64_t open() const { return point_count - contour_start; }
    const QKPathPoint &last() const { return points[point_count - 1]; }
    // Appends unless the point repeats the open contour's last one.
    void add(int64_t x, int64_t y) {
        if (open() != 0 && last().x == Saturate(x) && last().y == Saturate(y))
            return;
        push(x, y);
    }
    // Closes the open contour when it has three points or more (its first point appended
    // unless it ends there); drops it otherwise.
    void finish(uint64_t minimum = 3) {
        if (failed)
            return;
        uint64_t n = open();
        if (n < minimum) {
            point_count = contour_start;
            return;
        }
        QKPathPoint first = points[contour_start];
        if (last().x != first.x || last().y != first.y) {
            if (!push(first.x, first.y))
                return;
            n++;
        }
        if (contour_count == contour_capacity) {
            uint64_t capacity = contour_capacity == 0 ? 256 : contour_capacity * 2;
            if (capacity > kMaxContours)
                capacity = kMaxContours;
            void *grown = capacity > contour_count ? std::realloc(counts, size_t(capacity) * sizeof(int32_t)) : nullptr;
            if (grown == nullptr) {
                failed = true;
                return;
            }
            counts = static_cast<int32_t *>(grown), contour_capacity = capacity;
        }
        counts[contour_count++] = int32_t(n);
        contour_start = point_count;
    }
    bool hand(QKPathOutline &r) {
        if (failed)
            return false;
        r = {uint32_t(contour_count), counts, points};
        counts = nullptr, points = nullptr;
        return true;
    }
};

struct Pt {
    int64_t x, y;
    bool operator==(const Pt &o) const { return x == o.x && y == o.y; }
};

// Squared distance from p to the segment a-b (to a when the segment has no length).
double Distance2(const Pt &p, const Pt &a, const Pt &b) {
    double dx = double(b.x - a.x), dy = double(b.y - a.y);
    double vx = double(p.x - a.x), vy = double(p.y - a.y);
    double len2 = dx * dx + dy * dy;
    if (len2 == 0)
        return vx * vx + vy * vy;
    double t = vx * dx + vy * dy;
    if (t <= 0)
        return vx * vx + vy * vy;
    if (t >= len2) {
        double wx = double(p.x - b.x), wy = double(p.y - b.y);
        return wx * wx + wy * wy;
    }
    double cross = vx * dy - vy * dx;
    return cross * cross / len2;
}

Pt Mid(const Pt &a, const Pt &b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// De Casteljau halving of a quadratic (n = 3) or cubic (n = 4) on a stack of at most 16
// pieces; each flat piece, or any piece once 16 are pending, gives its end point.
template <typename Emit> void FlattenCurve(const Pt *control, int n, Emit emit) {
    Pt stack[16][4];
    int depth = 1;
    std::memcpy(stack[0], control, sizeof(Pt) * size_t(n));
    while (depth > 0) {
        Pt *c = stack[depth - 1];
        bool flat = true;
        for (int i = 1; i + 1 < n && flat; i++)
            flat = Distance2(c[i], c[0], c[n - 1]) < 256;
        if (flat || depth == 16) {
            emit(c[n - 1]);
            depth--;
            continue;
        }
        Pt left[4], right[4];
        if (n == 4) {
            Pt ab = Mid(c[0], c[1]), bc = Mid(c[1], c[2]), cd = Mid(c[2], c[3]);
            Pt abc = Mid(ab, bc), bcd = Mid(bc, cd), m = Mid(abc, bcd);
            left[0] = c[0], left[1] = ab, left[2] = abc, left[3] = m;
            right[0] = m, right[1] = bcd, right[2] = cd, right[3] = c[3];
        } else {
            Pt ab = Mid(c[0], c[1]), bc = Mid(c[1], c[2]), m = Mid(ab, bc);
            left[0] = c[0], left[1] = ab, left[2] = m;
            right[0] = m, right[1] = bc, right[2] = c[2];
        }
        std::memcpy(stack[depth - 1], right, sizeof(Pt) * size_t(n));
        std::memcpy(stack[depth], left, sizeof(Pt) * size_t(n));
        depth++;
    }
}

Pt At(const QKPathPoint *points, uint64_t i) {
    return {points[i].x, points[i].y};
}

// A sub-path as the stroker sees it: its distinct points in order, and whether it closes.
struct Polyline {
    std::vector<Pt> points;
    bool closed = false;
};

// Splits the path into polylines, curves flattened; a close returns to the sub-path's start.
void Polylines(const uint8_t *commands, const QKPathPoint *points, std::vector<Polyline> &r_lines) {
    Polyline current;
    Pt pen = {0, 0}, start = {0, 0};
    uint64_t p = 0;
    auto flush = [&]() {
        if (current.points.size() >= 2)
            r_lines.push_back(current);
        current = Polyline();
    };
    auto to = [&](const Pt &q) {
        if (current.points.empty())
            current.points.push_back(pen), start = pen;
        if (!(current.points.back() == q))
            current.points.push_back(q);
        pen = q;
    };
    for (const uint8_t *c = commands; *c != kQKPathEnd; c++) {
        switch (*c) {
        case kQKPathMove:
            flush();
            pen = start = At(points, p++);
            current.points.push_back(pen);
            break;
        case kQKPathLine:
            to(At(points, p++));
            break;
        case kQKPathCubic:
        case kQKPathQuadratic: {
            int n = *c == kQKPathCubic ? 4 : 3;
            Pt control[4] = {pen};
            for (int i = 1; i < n; i++)
                control[i] = At(points, p++);
            if (current.points.empty())
                current.points.push_back(pen), start = pen;
            FlattenCurve(control, n, [&](const Pt &q) { to(q); });
            break;
        }
        case kQKPathClose:
            if (current.points.size() >= 2) {
                if (current.points.back() == start && current.points.size() > 2)
                    current.points.pop_back();
                current.closed = true;
            }
            flush();
            pen = start;
            break;
        default:
            break;
        }
    }
    flush();
}

// The stroker's geometry of one segment: direction and the offset to its left, truncated.
struct Segment {
    double angle;
    Pt offset;
};

struct Stroker {
    const QKPathStrokeStyle &style;
    Outline &out;
    double half, step;
    double miter_angle;

    Stroker(const QKPathStrokeStyle &s, Outline &o) : style(s), out(o) {
        half = s.width / 2.0;
        step = 512.0 / s.width;
        miter_angle = s.miter_limit >= 1 ? 2 * std::asin(1 / s.miter_limit) : 0;
    }

    Segment segment(const Pt &a, const Pt &b) const {
        double angle = std::atan2(double(b.y - a.y), double(b.x - a.x));
        return {angle, {int64_t(-std::sin(angle) * half), int64_t(std::cos(angle) * half)}};
    }
    Pt on(const Pt &p, double angle) const {
        return {p.x + int64_t(std::cos(angle) * half), p.y + int64_t(std::sin(angle) * half)};
    }
    static Pt plus(const Pt &p, const Pt &o) { return {p.x + o.x, p.y + o.y}; }
    static Pt minus(const Pt &p, const Pt &o) { return {p.x - o.x, p.y - o.y}; }

    // Every piece of a stroke (a segment's band, a join's wedge, a cap) is one contour turning
    // the same way, so that the non-zero fill of all of them is their union: sharp turns
    // and short segments cannot cancel one another's coverage.
    void piece(std::vector<Pt> &points) {
        double area = 0;
        for (size_t i = 0, n = points.size(); i < n; i++) {
            const Pt &a = points[i], &b = points[(i + 1) % n];
            area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
        }
        if (area == 0)
            return;
        if (area < 0)
            std::reverse(points.begin(), points.end());
        for (const Pt &q : points)
            out.add(q.x, q.y);
        out.finish();
    }

    void band(const Pt &a, const Pt &b, const Segment &s) {
        std::vector<Pt> q = {plus(a, s.offset), plus(b, s.offset), minus(b, s.offset), minus(a, s.offset)};
        piece(q);
    }

    // The corner at p from segment a to segment b, on its outer side.
    void join(const Pt &p, const Segment &a, const Segment &b) {
        double f = b.angle - a.angle;
        while (f < 0)
            f += 2 * kPi;
        while (f >= 2 * kPi)
            f -= 2 * kPi;
        if (f == 0)
            return;
        // Turning below pi bends toward the left offsets: the right side is outside.
        bool right_outside = f < kPi;
        Pt oa = right_outside ? Pt{-a.offset.x, -a.offset.y} : a.offset;
        Pt ob = right_outside ? Pt{-b.offset.x, -b.offset.y} : b.offset;
        std::vector<Pt> wedge = {p, plus(p, oa)};
        if (style.join == kQKPathJoinRound) {
            double turn = right_outside ? f : 2 * kPi - f;
            double from = right_outside ? a.angle - kPi / 2 : a.angle + kPi / 2;
            for (double t = step; t < turn; t += step)
                wedge.push_back(on(p, right_outside ? from + t : from - t));
        } else if (style.join == kQKPathJoinMiter &&
                   ((f > 0 && f < kPi - miter_angle) || (f > kPi && f - kPi > miter_angle))) {
            // The outer offset lines through p + oa along a and p + ob along b.
            double ax = double(p.x + oa.x), ay = double(p.y + oa.y), bx = double(p.x + ob.x), by = double(p.y + ob.y);
            double dax = std::cos(a.angle), day = std::sin(a.angle), dbx = std::cos(b.angle), dby = std::sin(b.angle);
            double d = dax * dby - day * dbx;
            if (d != 0) {
                double t = ((bx - ax) * dby - (by - ay) * dbx) / d;
                wedge.push_back({int64_t(ax + t * dax), int64_t(ay + t * day)});
            }
        }
        wedge.push_back(plus(p, ob));
        piece(wedge);
    }

    // A cap at e leaving along angle with the offset o to the left: from e + o round the
    // end to e - o, closed along the band's end.
    void cap(const Pt &e, double angle, const Pt &o, uint16_t kind) {
        if (kind == kQKPathCapButt)
            return;
        std::vector<Pt> list = {plus(e, o)};
        if (kind == kQKPathCapRound) {
            for (double t = kPi / 2 - step; t > -kPi / 2; t -= step)
                list.push_back(on(e, angle + t));
        } else {
            Pt along = {int64_t(std::cos(angle) * half), int64_t(std::sin(angle) * half)};
            list.push_back(plus(plus(e, o), along));
            list.push_back(plus(minus(e, o), along));
        }
        list.push_back(minus(e, o));
        piece(list);
    }

    void open(const std::vector<Pt> &pts, uint16_t start_cap, uint16_t end_cap) {
        size_t n = pts.size();
        std::vector<Segment> segs(n - 1);
        for (size_t i = 0; i + 1 < n; i++) {
            segs[i] = segment(pts[i], pts[i + 1]);
            band(pts[i], pts[i + 1], segs[i]);
            if (i > 0)
                join(pts[i], segs[i - 1], segs[i]);
        }
        const Segment &last = segs.back();
        cap(pts[n - 1], last.angle, last.offset, end_cap);
        cap(pts[0], segs[0].angle + kPi, {-segs[0].offset.x, -segs[0].offset.y}, start_cap);
    }

    void closed(const std::vector<Pt> &pts) {
        size_t n = pts.size();
        std::vector<Segment> segs(n);
        for (size_t i = 0; i < n; i++) {
            segs[i] = segment(pts[i], pts[(i + 1) % n]);
            band(pts[i], pts[(i + 1) % n], segs[i]);
        }
        for (size_t i = 0; i < n; i++)
            join(pts[i], segs[(i + n - 1) % n], segs[i]);
    }

    void polyline(const Polyline &line) {
        uint16_t cap_kind = style.cap_flags & 3;
        if (line.closed && line.points.size() >= 3)
            closed(line.points);
        else
            open(line.points, style.cap_flags & kQKPathCapButtStart ? kQKPathCapButt : cap_kind,
                 style.cap_flags & kQKPathCapButtEnd ? kQKPathCapButt : cap_kind);
    }

    // Each drawn length of the pattern becomes an open polyline capped at both ends; every
    // sub-path starts the pattern again.
    void dashed(const Polyline &line) {
        std::vector<Pt> pts = line.points;
        if (line.closed)
            pts.push_back(pts[0]);
        uint16_t kind = style.cap_flags & 3;
        uint32_t index = 0;
        double left = style.dashes[0] * 256.0;
        bool drawing = true;
        std::vector<Pt> dash;
        auto advance = [&]() {
            index = (index + 1) % style.dash_count;
            drawing = !drawing;
            left = style.dashes[index] * 256.0;
        };
        auto emit = [&]() {
            if (dash.size() >= 2)
                open(dash, kind, kind);
            dash.clear();
        };
        for (size_t i = 0; i + 1 < pts.size(); i++) {
            double x0 = double(pts[i].x), y0 = double(pts[i].y);
            double dx = double(pts[i + 1].x) - x0, dy = double(pts[i + 1].y) - y0;
            double length = std::sqrt(dx * dx + dy * dy), at = 0;
            if (drawing && dash.empty())
                dash.push_back(pts[i]);
            while (length - at > left) {
                at += left;
                Pt q = {int64_t(x0 + dx * at / length), int64_t(y0 + dy * at / length)};
                if (drawing) {
                    if (!(dash.back() == q))
                        dash.push_back(q);
                    emit();
                } else
                    dash.push_back(q);
                advance();
            }
            left -= length - at;
            if (drawing && !(dash.back() == pts[i + 1]))
                dash.push_back(pts[i + 1]);
        }
        if (drawing)
            emit();
    }
};

bool StrokeStyleValid(const QKPathStrokeStyle &style) {
    return (style.cap_flags & 3) != 0 && style.join <= kQKPathJoinBevel;
}

bool Dashed(const QKPathStrokeStyle &style) {
    if (style.style != 1 || style.dash_count == 0 || style.dashes == nullptr)
        return false;
    // A pattern of zeros never advances: such a stroke is drawn undashed.
    for (uint32_t i = 0; i < style.dash_count; i++)
        if (style.dashes[i] != 0)
            return true;
    return false;
}

bool Stroke(const uint8_t *commands, const QKPathPoint *points, const QKPathStrokeStyle &style, bool dashed,
            QKPathOutline &r_outline) {
    r_outline = {0, nullptr, nullptr};
    if (!StrokeStyleValid(style))
        return false;
    Outline out;
    if (style.width != 0 && commands != nullptr) {
        std::vector<Polyline> lines;
        Polylines(commands, points, lines);
        Stroker stroker(style, out);
        for (const Polyline &line : lines) {
            if (dashed)
                stroker.dashed(line);
            else
                stroker.polyline(line);
            if (out.failed)
                break;
        }
    }
    return out.hand(r_outline);
}

} // namespace

bool QKPathFlattenForFill(const uint8_t *commands, const QKPathPoint *points, QKPathOutline &r_outline) {
    r_outline = {0, nullptr, nullptr};
    Outline out;
    Pt pen = {0, 0};
    uint64_t p = 0;
    for (const uint8_t *c = commands; c != nullptr && !out.failed; c++) {
        uint8_t command = *c;
        if (command == kQKPathMove || command == kQKPathEnd)
            out.finish();
        if (command == kQKPathEnd)
            break;
        switch (command) {
        case kQKPathMove:
            pen = At(points, p++);
            out.push(pen.x, pen.y);
            break;
        case kQKPathLine:
            if (out.open() == 0)
                out.push(pen.x, pen.y);
            pen = At(points, p++);
            out.add(pen.x, pen.y);
            break;
        case kQKPathCubic:
        case kQKPathQuadratic: {
            int n = command == kQKPathCubic ? 4 : 3;
            Pt control[4] = {pen};
            for (int i = 1; i < n; i++)
                control[i] = At(points, p++);
            if (out.open() == 0)
                out.push(pen.x, pen.y);
            FlattenCurve(control, n, [&](const Pt &q) { out.add(q.x, q.y); });
            pen = control[n - 1];
            break;
        }
        default:
            break;
        }
    }
    return out.hand(r_outline);
}

bool QKPathFlattenForStroke(const uint8_t *commands, const QKPathPoint *points, const QKPathStrokeStyle &style,
                            QKPathOutline &r_outline) {
    if (Dashed(style))
        return QKPathFlattenDashed(commands, points, style, r_outline);
    return Stroke(commands, points, style, false, r_outline);
}

bool QKPathFlattenDashed(const uint8_t *commands, const QKPathPoint *points, const QKPathStrokeStyle &style,
                         QKPathOutline &r_outline) {
    return Stroke(commands, points, style, Dashed(style), r_outline);
}

bool QKPathFill(const QKPath *path, QKSpanCombiner *combiner, const QKRectangle &clip, bool even_odd) {
    QKPathOutline outline;
    if (path == nullptr || !QKPathFlattenForFill(path->commands, path->points, outline))
        return false;
    QKPathRasterise(combiner, clip, outline, even_odd);
    QKPathOutlineFree(outline);
    return true;
}

bool QKPathStroke(const QKPath *path, QKSpanCombiner *combiner, const QKRectangle &clip,
                  const QKPathStrokeStyle &style) {
    QKPathOutline outline;
    if (path == nullptr || !QKPathFlattenForStroke(path->commands, path->points, style, outline))
        return false;
    QKPathRasterise(combiner, clip, outline, false);
    QKPathOutlineFree(outline);
    return true;
}
