// The engine's own path, as graphics draw it and the drawing context takes it.
//
// A path is one heap block: this header, then the command bytes, then the points. The
// command area holds (count rounded down to a multiple of 4) + 4 bytes, zeroed, so at
// least one end byte follows whatever was stored; the point area holds at least the points
// the stored commands use, so walking a path by its commands never leaves the block.
#pragma once

#include "util/geometry.h"

#include <cstdint>

// Path commands; any other byte uses no point and is skipped.
enum : uint8_t {
    kQKPathEnd = 0,
    kQKPathMove = 1,
    kQKPathLine = 2,
    kQKPathCubic = 3,
    kQKPathQuadratic = 4,
    kQKPathClose = 5,
};

// Points are 24.8 fixed point: value / 256 pixels. The shape constructors store doubled
// pixel coordinates shifted left by 7, so their points lie on the half-pixel grid.
struct QKPathPoint {
    int32_t x, y;
};

struct QKPath {
    int32_t references; // the block is freed when this reaches 0
    uint8_t *commands;  // inside the block, right after this header
    QKPathPoint *points; // inside the block, after the command area

    QKPath *retain();
    // Drops one reference; frees the block at 0. A null path is ignored.
    void release();
    // The command bytes before the end byte plus 1 (the end byte itself), and the points
    // those commands use: one per move and line, three per cubic, two per quadratic.
    void countPoints(uint32_t &r_command_count, uint32_t &r_point_count) const;
    // The points alone.
    uint32_t countPoints() const;
};

// Every constructor answers a path holding one reference for the caller, or null when its
// block cannot be allocated (or its size does not fit). The line, rectangle, rounded
// rectangle, arc and sector live in buffers that the process shares: a call reuses its
// kind's buffer while nobody else holds it, else makes a fresh one, so a held result never
// changes under its holder.

// Copies the commands and points; a command list without an end byte ends after its last.
QKPath *QKPathCreate(const uint8_t *commands, uint32_t command_count, const QKPathPoint *points,
                     uint32_t point_count);
// The shared empty path: just the end byte.
QKPath *QKPathCreateEmpty();
QKPath *QKPathCreateLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool half_pixel);
// A move to the first point and lines to the others (the polygon closes); 0 points give the
// empty path.
QKPath *QKPathCreatePolyline(const QKPoint *points, uint32_t count, bool half_pixel);
QKPath *QKPathCreatePolygon(const QKPoint *points, uint32_t count, bool half_pixel);
// Polygons separated by break points (x -32768): each starts with a move; one close ends
// the whole path, filling closes the others.
QKPath *QKPathCreatePolygons(const QKPoint *points, uint32_t count, bool half_pixel);
// The same under the name the graphic's fill and the printer's replay use.
inline QKPath *QKPathCreatePolyPolygon(const QKPoint *points, uint32_t count, bool half_pixel) {
    return QKPathCreatePolygons(points, count, half_pixel);
}
QKPath *QKPathCreateRectangle(const QKRectangle &rect, bool half_pixel);
QKPath *QKPathCreateRoundedRectangle(const QKRectangle &rect, uint16_t radius, bool half_pixel);
// Angles in degrees, counter-clockwise from the positive x axis with y down the screen; the
// arc angle is capped at 360 (a closed ellipse).
QKPath *QKPathCreateArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool half_pixel);
// The arc, then a line to the centre and close.
QKPath *QKPathCreateSector(const QKRectangle &rect, uint16_t start, uint16_t angle, bool half_pixel);
