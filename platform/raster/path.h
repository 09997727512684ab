// The kit's path: contours of lines, quadratic and cubic curves in float coordinates, with a
// fill type. Rectangles, ovals, rounded rectangles and arcs are added as lines and cubics
// (arcs split into pieces of at most 90 degrees), so a path holds only the five verbs.
// Building fails only when memory runs out; a failed step leaves the path as it was.
#pragma once

#include "platform/raster/geometry.h"

#include <cstdint>

typedef struct _cairo cairo_t;

enum QKRasterPathVerb : uint8_t {
    kQKRasterPathMove,  // 1 point
    kQKRasterPathLine,  // 1 point
    kQKRasterPathQuad,  // 2 points: control, end
    kQKRasterPathCubic, // 3 points: two controls, end
    kQKRasterPathClose, // 0 points
};

enum QKRasterFillType : uint8_t {
    kQKRasterFillWinding,
    kQKRasterFillEvenOdd,
};

struct QKRasterPoint {
    float x, y;
};

class QKRasterPath {
public:
    QKRasterPath() = default;
    QKRasterPath(const QKRasterPath &) = delete;
    QKRasterPath &operator=(const QKRasterPath &) = delete;
    ~QKRasterPath();

    // A segment without a contour open starts one at the last contour's start (the
    // origin for an empty path), as after a close.
    bool moveTo(float x, float y);
    bool lineTo(float x, float y);
    bool quadTo(float cx, float cy, float x, float y);
    bool cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    bool close();

    // Closed contours, clockwise on the screen (y down), starting at the top left (the
    // rectangle) or the rightmost point (the oval).
    bool addRect(float x, float y, float width, float height);
    bool addRoundRect(float x, float y, float width, float height, float rx, float ry);
    bool addOval(float x, float y, float width, float height);
    // A new open contour along the oval in {x, y, width, height} from start through
    // sweep (degrees, clockwise from the positive x axis).
    bool addArc(float x, float y, float width, float height, float start, float sweep);
    // The arc continued from the current point: joined by a line when a contour is open,
    // else started with a move.
    bool arcTo(float x, float y, float width, float height, float start, float sweep);
    // other's contours, mapped by the matrix (affine part).
    bool addPath(const QKRasterPath &other, const QKRasterMatrix &matrix);
    bool addPath(const QKRasterPath &other);
    // The contents of other; on failure the path is unchanged.
    bool assign(const QKRasterPath &other);
    void reset();

    QKRasterFillType fillType() const { return m_fill; }
    void setFillType(QKRasterFillType fill) { m_fill = fill; }
    bool isEmpty() const { return m_verb_count == 0; }
    // Bounds of every point, controls included; {0, 0, 0, 0} for an empty path.
    QKRasterRect bounds() const;

    uint32_t verbCount() const { return m_verb_count; }
    uint32_t pointCount() const { return m_point_count; }
    const QKRasterPathVerb *verbs() const { return m_verbs; }
    const QKRasterPoint *points() const { return m_points; }

private:
    bool reserve(uint32_t verbs, uint32_t points);
    bool append(QKRasterPathVerb verb, const QKRasterPoint *points, uint32_t count);
    bool ensureContour();
    bool appendArc(float x, float y, float width, float height, float start, float sweep, bool join);

    QKRasterPathVerb *m_verbs = nullptr;
    QKRasterPoint *m_points = nullptr;
    uint32_t m_verb_count = 0, m_verb_capacity = 0;
    uint32_t m_point_count = 0, m_point_capacity = 0;
    QKRasterPoint m_contour_start = {0, 0};
    bool m_contour_open = false;
    QKRasterFillType m_fill = kQKRasterFillWinding;
};

// Replaces cr's path with the path (quadratics raised to the cubics that trace them
// exactly) and sets cr's fill rule. Points go through cr's current matrix as cairo does.
void QKRasterPathEmitToCairo(const QKRasterPath &path, cairo_t *cr);
