// The engine's integer geometry: 16-bit rectangles and points, rectangle arithmetic, grid
// snapping, point lists with their break marker, hit tests and the outline of ovals, arcs
// and rounded rectangles.
#pragma once

#include <cstdint>

struct QKString;

// Covers the pixels x <= px < x + width, y <= py < y + height; empty when a size is 0.
struct QKRectangle {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

struct QKIntRectangle {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct QKPoint {
    int16_t x;
    int16_t y;
};

// Ends one polyline of a point list and starts the next. Operations that move points leave
// every point whose x is -32768 where it is.
constexpr int16_t kQKPointMarkerCoordinate = -32768;
constexpr QKPoint kQKPointMarker = {kQKPointMarkerCoordinate, kQKPointMarkerCoordinate};

// The properties "grid" and "gridsize".
extern bool QKgrid;
extern uint16_t QKgridsize;

QKRectangle QKRectangleSet(QKRectangle &rect, int16_t x, int16_t y, uint16_t width, uint16_t height);
QKIntRectangle QKIntRectangleSet(QKIntRectangle &rect, int32_t x, int32_t y, int32_t width, int32_t height);
bool QKRectangleIsEmpty(QKRectangle rect);
bool QKRectangleContainsPoint(QKRectangle rect, int32_t x, int32_t y);
bool QKRectangleContainsRectangle(QKRectangle inner, QKRectangle outer);
QKRectangle QKRectangleFromPoints(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
QKRectangle QKRectangleCenterOn(QKRectangle outer, QKRectangle inner);
QKRectangle QKRectangleMoveInside(QKRectangle rect, int32_t bx, int32_t by, int32_t bw, int32_t bh);
QKRectangle QKRectangleClip(QKRectangle rect, int32_t bx, int32_t by, int32_t bw, int32_t bh);
QKRectangle QKRectangleIntersect(QKRectangle a, QKRectangle b);
QKRectangle QKRectangleUnion(QKRectangle a, QKRectangle b);
QKRectangle QKRectangleSubtractBand(QKRectangle a, QKRectangle b);
QKRectangle QKRectangleInset(QKRectangle rect, int16_t n);
QKRectangle QKRectangleScale(QKRectangle rect, int16_t factor);
QKRectangle QKRectangleOffset(QKRectangle rect, int16_t dx, int16_t dy);

int16_t QKSnapToGrid(int16_t coordinate);
void QKMaskShiftAndWidth(uint32_t mask, uint16_t &r_shift, uint16_t &r_width);

double QKPointsDistanceSquared(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
double QKSegmentDistanceSquared(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
bool QKPolylineHitTest(const QKPoint *points, uint16_t count, int32_t px, int32_t py, uint16_t lineWidth);
void QKPointListOffset(QKPoint *points, uint16_t count, int16_t dx, int16_t dy);
// Even-odd rule over the segments between consecutive points (no closing segment added).
bool QKPolygonContainsPoint(const QKPoint *points, uint16_t count, int32_t px, int32_t py);

// Point lists handed out here are blocks of the value library's allocator
// (QKMemoryAllocate / QKMemoryDeallocate); a list passed in must be one too, or null.

// Reads "x,y" pairs, one per line; an empty line or a malformed pair adds a marker and
// makes the answer false. x_count gives on input the room the array already has and
// receives the number of points.
bool QKCharsToPoints(const char *chars, uint32_t length, QKPoint *&x_points, uint32_t &x_count);
bool QKStringToPoints(QKPoint *&x_points, uint32_t &x_count, QKString *string);

constexpr uint16_t kQKOvalArcFlagWedge = 0x40;
// The outline of a rounded rectangle, oval or arc inside rect, one point per degree
// (counter-clockwise from the right edge), consecutive duplicates dropped. The array is
// replaced by a new block; false when it cannot be allocated (the old one is kept then).
bool QKOvalArcPoints(QKPoint *&x_points, int16_t &r_count, QKRectangle rect, uint16_t radius, uint16_t startAngle,
                     uint16_t arcAngle, uint16_t flags);
