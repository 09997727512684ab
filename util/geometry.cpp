#include "util/geometry.h"

#include "foundation/string.h"
#include "util/number_conversion.h"
#include "util/random_sort.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

bool QKgrid = true;
uint16_t QKgridsize = 4;

namespace {

inline int32_t Right(QKRectangle r) {
    return int32_t(r.x) + r.width;
}
inline int32_t Bottom(QKRectangle r) {
    return int32_t(r.y) + r.height;
}
inline uint16_t ClampSize(int32_t n) {
    return n <= 0 ? 0 : uint16_t(n);
}

} // namespace

QKRectangle QKRectangleSet(QKRectangle &rect, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
    return rect;
}

QKIntRectangle QKIntRectangleSet(QKIntRectangle &rect, int32_t x, int32_t y, int32_t width, int32_t height) {
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
    return rect;
}

bool QKRectangleIsEmpty(QKRectangle rect) {
    return rect.width == 0 || rect.height == 0;
}

bool QKRectangleContainsPoint(QKRectangle rect, int32_t x, int32_t y) {
    return x >= rect.x && x < Right(rect) && y >= rect.y && y < Bottom(rect);
}

bool QKRectangleContainsRectangle(QKRectangle inner, QKRectangle outer) {
    return inner.x >= outer.x && Right(inner) <= Right(outer) && inner.y >= outer.y && Bottom(inner) <= Bottom(outer);
}

QKRectangle QKRectangleFromPoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    QKRectangle r;
    r.x = x1 < x2 ? x1 : x2;
    r.y = y1 < y2 ? y1 : y2;
    r.width = uint16_t(std::abs(int32_t(x1) - x2) + 1);
    r.height = uint16_t(std::abs(int32_t(y1) - y2) + 1);
    return r;
}

QKRectangle QKRectangleCenterOn(QKRectangle outer, QKRectangle inner) {
    // Arithmetic shift: an inner rectangle wider than the outer one rounds toward -infinity.
    inner.x = int16_t(outer.x + ((int32_t(outer.width) - inner.width) >> 1));
    inner.y = int16_t(outer.y + ((int32_t(outer.height) - inner.height) >> 1));
    return inner;
}

QKRectangle QKRectangleMoveInside(QKRectangle rect, int32_t bx, int32_t by, int32_t bw, int32_t bh) {
    if (Right(rect) > bx + bw)
        rect.x = int16_t(bx + bw - rect.width);
    if (rect.x < bx)
        rect.x = int16_t(bx);
    if (Bottom(rect) > by + bh)
        rect.y = int16_t(by + bh - rect.height);
    if (rect.y < by)
        rect.y = int16_t(by);
    return rect;
}

QKRectangle QKRectangleClip(QKRectangle rect, int32_t bx, int32_t by, int32_t bw, int32_t bh) {
    if (rect.x < bx) {
        rect.width = ClampSize(Right(rect) - bx);
        rect.x = int16_t(bx);
    }
    if (Right(rect) > bx + bw)
        rect.width = ClampSize(bx + bw - rect.x);
    if (rect.y < by) {
        rect.height = ClampSize(Bottom(rect) - by);
        rect.y = int16_t(by);
    }
    if (Bottom(rect) > by + bh)
        rect.height = ClampSize(by + bh - rect.y);
    return rect;
}

QKRectangle QKRectangleIntersect(QKRectangle a, QKRectangle b) {
    if (QKRectangleIsEmpty(a))
        return a;
    if (QKRectangleIsEmpty(b))
        return b;
    QKRectangle r;
    r.x = a.x > b.x ? a.x : b.x;
    r.y = a.y > b.y ? a.y : b.y;
    int32_t right = Right(a) < Right(b) ? Right(a) : Right(b);
    int32_t bottom = Bottom(a) < Bottom(b) ? Bottom(a) : Bottom(b);
    r.width = ClampSize(right - r.x);
    r.height = ClampSize(bottom - r.y);
    return r;
}

QKRectangle QKRectangleUnion(QKRectangle a, QKRectangle b) {
    if (QKRectangleIsEmpty(a))
        return b;
    if (QKRectangleIsEmpty(b))
        return a;
    QKRectangle r;
    r.x = a.x < b.x ? a.x : b.x;
    r.y = a.y < b.y ? a.y : b.y;
    int32_t right = Right(a) > Right(b) ? Right(a) : Right(b);
    int32_t bottom = Bottom(a) > Bottom(b) ? Bottom(a) : Bottom(b);
    r.width = uint16_t(right - r.x);
    r.height = uint16_t(bottom - r.y);
    return r;
}

QKRectangle QKRectangleSubtractBand(QKRectangle a, QKRectangle b) {
    if (a.x == b.x && a.width == b.width) {
        if (b.y >= a.y) {
            a.height = ClampSize(int32_t(b.y) - a.y);
        } else {
            int32_t bottom = Bottom(a);
            a.y = int16_t(Bottom(b));
            a.height = ClampSize(bottom - Bottom(b));
        }
    } else if (a.y == b.y && a.height == b.height) {
        if (b.x >= a.x) {
            a.width = ClampSize(int32_t(b.x) - a.x);
        } else {
            int32_t right = Right(a);
            a.x = int16_t(Right(b));
            a.width = ClampSize(right - Right(b));
        }
    }
    return a;
}

QKRectangle QKRectangleInset(QKRectangle rect, int16_t n) {
    rect.x = int16_t(rect.x + n);
    rect.y = int16_t(rect.y + n);
    rect.width = ClampSize(int32_t(rect.width) - 2 * n);
    rect.height = ClampSize(int32_t(rect.height) - 2 * n);
    return rect;
}

QKRectangle QKRectangleScale(QKRectangle rect, int16_t factor) {
    if (factor >= 0) {
        rect.x = int16_t(rect.x * factor);
        rect.y = int16_t(rect.y * factor);
        rect.width = uint16_t(rect.width * factor);
        rect.height = uint16_t(rect.height * factor);
    } else {
        int32_t d = -int32_t(factor);
        rect.x = int16_t(rect.x / d);
        rect.y = int16_t(rect.y / d);
        rect.width = uint16_t(rect.width / d);
        rect.height = uint16_t(rect.height / d);
    }
    return rect;
}

QKRectangle QKRectangleOffset(QKRectangle rect, int16_t dx, int16_t dy) {
    rect.x = int16_t(rect.x + dx);
    rect.y = int16_t(rect.y + dy);
    return rect;
}

int16_t QKSnapToGrid(int16_t coordinate) {
    // A grid size of 0 would divide by zero: such a grid snaps nothing.
    if (!QKgrid || QKgridsize == 0)
        return coordinate;
    int32_t g = QKgridsize;
    return int16_t(g * ((coordinate + g / 2) / g));
}

void QKMaskShiftAndWidth(uint32_t mask, uint16_t &r_shift, uint16_t &r_width) {
    uint16_t shift = 0;
    while (shift < 32 && (mask & (1u << shift)) == 0)
        shift++;
    uint16_t width = 0;
    while (shift + width < 32 && (mask & (1u << (shift + width))) != 0)
        width++;
    r_shift = shift;
    r_width = width;
}

double QKPointsDistanceSquared(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double dx = double(x2) - x1, dy = double(y2) - y1;
    return dx * dx + dy * dy;
}

double QKSegmentDistanceSquared(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
    double dx = double(x2) - x1, dy = double(y2) - y1;
    if (dx == 0 && dy == 0)
        return QKPointsDistanceSquared(px, py, x1, y1);
    double t = ((double(px) - x1) * dx + (double(py) - y1) * dy) / (dx * dx + dy * dy);
    if (t <= 0)
        return QKPointsDistanceSquared(px, py, x1, y1);
    if (t >= 1)
        return QKPointsDistanceSquared(px, py, x2, y2);
    return QKPointsDistanceSquared(px, py, int32_t(std::trunc(x1 + t * dx)), int32_t(std::trunc(y1 + t * dy)));
}

bool QKPolylineHitTest(const QKPoint *points, uint16_t count, int32_t px, int32_t py, uint16_t lineWidth) {
    if (count < 2)
        return false;
    double h = lineWidth / 2;
    double threshold = h * h + 16;
    for (uint16_t i = 0; i + 1 < count; i++) {
        if (QKSegmentDistanceSquared(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, px, py) < threshold)
            return true;
    }
    return false;
}

void QKPointListOffset(QKPoint *points, uint16_t count, int16_t dx, int16_t dy) {
    for (uint16_t i = 0; i < count; i++) {
        if (points[i].x == kQKPointMarkerCoordinate)
            continue;
        points[i].x = int16_t(points[i].x + dx);
        points[i].y = int16_t(points[i].y + dy);
    }
}

bool QKPolygonContainsPoint(const QKPoint *points, uint16_t count, int32_t px, int32_t py) {
    if (count < 2)
        return false;
    // Coordinates relative to the point, in 32 bits so that far points do not wrap; markers
    // keep their place as the list-moving form would leave them.
    auto rel = [&](uint16_t i, int64_t &x, int64_t &y) {
        if (points[i].x == kQKPointMarkerCoordinate) {
            x = points[i].x;
            y = points[i].y;
        } else {
            x = int64_t(points[i].x) - px;
            y = int64_t(points[i].y) - py;
        }
    };
    uint32_t crossings = 0;
    for (uint16_t i = 0; i + 1 < count; i++) {
        int64_t ax, ay, bx, by;
        rel(i, ax, ay);
        rel(uint16_t(i + 1), bx, by);
        if ((ay >= 0) == (by >= 0))
            continue;
        if (ax > 0 && bx >= 1) {
            crossings++;
        } else if (!(ax <= 0 && bx < 0)) {
            int64_t cross = ax - ((bx - ax) * ay) / (by - ay);
            if (cross >= 1)
                crossings++;
        }
    }
    return (crossings & 1) != 0;
}

bool QKCharsToPoints(const char *chars, uint32_t length, QKPoint *&x_points, uint32_t &x_count) {
    const char *start = chars;
    const char *p = chars;
    uint32_t left = length;
    uint32_t room = x_points != nullptr ? x_count : 0;
    uint32_t count = 0;
    bool result = true;

    // Grows geometrically; the caller learns only the count, which never exceeds the room.
    auto append = [&](QKPoint point) -> bool {
        if (count == room) {
            uint32_t newRoom = room < 8 ? 8 : room + room / 2;
            QKPoint *grown;
            bool ok = x_points == nullptr ? QKMemoryAllocate(size_t(newRoom) * sizeof(QKPoint), grown)
                                          : QKMemoryReallocateTyped(x_points, size_t(newRoom) * sizeof(QKPoint), grown);
            if (!ok)
                return false;
            x_points = grown;
            room = newRoom;
        }
        x_points[count++] = point;
        return true;
    };

    while (left > 0) {
        uint32_t before = left;
        bool xDone, yDone;
        int32_t x = QKScanInteger(p, left, ',', xDone, true, false);
        int32_t y = QKScanInteger(p, left, ',', yDone, true, false);
        while (left > 0 && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '+') {
            p++;
            left--;
        }
        QKPoint point;
        if (xDone && yDone) {
            point.x = int16_t(x);
            point.y = int16_t(y);
        } else {
            point = kQKPointMarker;
            result = false;
        }
        if (!append(point)) {
            x_count = count;
            return false;
        }
        // An empty line ends the polyline: the spaces after y swallowed both line feeds.
        if (p - start >= 2 && p[-1] == '\n' && p[-2] == '\n') {
            if (!append(kQKPointMarker)) {
                x_count = count;
                return false;
            }
            result = false;
        }
        if (left == before)
            break; // cannot happen (a sign or digit is always consumed); guards the loop
    }
    x_count = count;
    return result;
}

bool QKStringToPoints(QKPoint *&x_points, uint32_t &x_count, QKString *string) {
    char *text;
    if (!QKStringConvertToCString(string, text))
        return false;
    bool result = QKCharsToPoints(text, uint32_t(strlen(text)), x_points, x_count);
    QKMemoryDeallocate(text);
    return result;
}

bool QKOvalArcPoints(QKPoint *&x_points, int16_t &r_count, QKRectangle rect, uint16_t radius, uint16_t startAngle,
                     uint16_t arcAngle, uint16_t flags) {
    QKPoint *points;
    if (!QKMemoryAllocate(361 * sizeof(QKPoint), points))
        return false;
    QKMemoryDeallocate(x_points);
    x_points = points;

    const QKPoint *table = QKQuarterCircleTable();
    int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    int32_t hx = (w - 1) >> 1, hy = (h - 1) >> 1;
    if (radius < hx)
        hx = radius;
    if (radius < hy)
        hy = radius;
    auto s = [](int32_t n, int32_t component) { return n * component / 32767; };

    int32_t arcEnd = int32_t(startAngle) + arcAngle;
    int16_t count = 0;
    for (int32_t i = 0; i < 360; i++) {
        int32_t u = i % 90 + 1;
        int32_t v = 90 - i % 90;
        int32_t px, py;
        if (i < 90) {
            px = x + w - 1 - hx + s(hx, table[v].x);
            py = y + s(hy, table[v].y);
        } else if (i < 180) {
            px = x + hx - s(hx, table[u].x);
            py = y + s(hy, table[u].y);
        } else if (i < 270) {
            px = x + hx - s(hx, table[v].x);
            py = y + h - 1 - s(hy, table[v].y);
        } else {
            px = x + w - 1 - hx + s(hx, table[u].x);
            py = y + h - 1 - s(hy, table[u].y);
        }
        if (arcAngle != 0) {
            bool inside = (i >= startAngle && i <= arcEnd) || (arcEnd > 360 && i <= arcEnd - 360);
            if (!inside) {
                if ((flags & kQKOvalArcFlagWedge) == 0)
                    continue;
                px = x + hx;
                py = y + hy;
            }
        }
        QKPoint point = {int16_t(px), int16_t(py)};
        if (count > 0 && points[count - 1].x == point.x && points[count - 1].y == point.y)
            continue;
        points[count++] = point;
    }
    r_count = count;
    return true;
}
