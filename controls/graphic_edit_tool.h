// The edit tools a graphic's editMode attaches: handles over the graphic that drag its
// gradient's three points (the gradient tool) or its polygon points (the polygon tool).
// The graphic owns at most one tool, forwards its mouse events and drawing to it and
// frees it when the mode changes or the graphic goes.
//
// Every handle is a square of side QKhandlesize centred on its point; a break point has an
// empty handle that never hits and is not drawn.
#pragma once

#include "graphics/gradient_fill.h"
#include "util/geometry.h"

#include <cstdint>

class QKDrawingContext;
class QKGraphic;

class QKGraphicEditTool {
public:
    virtual ~QKGraphicEditTool() = default;
    virtual bool mouseDown(int16_t x, int16_t y) = 0;
    virtual bool mouseMove(int16_t x, int16_t y) = 0;
    virtual bool mouseUp() = 0;
    virtual void draw(QKDrawingContext &context) = 0;
    virtual int32_t hitTest(int16_t x, int16_t y) = 0;
    virtual QKRectangle bounds() = 0;
    virtual QKRectangle gradientRect() = 0;
    virtual uint32_t kind() const = 0;

    // The handle square around a point; empty for a break.
    static QKRectangle handleRect(QKPoint p);
};

// Kind 1 (fill) or 2 (stroke); the gradient is the graphic's.
class QKGraphicGradientTool : public QKGraphicEditTool {
public:
    QKGraphicGradientTool(QKGraphic *graphic, QKGradientFill *gradient, uint32_t kind)
        : m_graphic(graphic), m_gradient(gradient), m_kind(kind) {}
    bool mouseDown(int16_t x, int16_t y) override;
    bool mouseMove(int16_t x, int16_t y) override;
    bool mouseUp() override;
    void draw(QKDrawingContext &context) override;
    int32_t hitTest(int16_t x, int16_t y) override;
    QKRectangle bounds() override;
    QKRectangle gradientRect() override;
    uint32_t kind() const override { return m_kind; }

private:
    // The graphic's current gradient of the tool's role: a script may have removed or
    // replaced it since the tool was made.
    QKGradientFill *gradient();
    QKPoint point(int32_t handle);

    QKGraphic *m_graphic;
    QKGradientFill *m_gradient;
    uint32_t m_kind;
    int32_t m_grabbed = -1;
    int16_t m_dx = 0, m_dy = 0;
};

class QKGraphicPolygonTool : public QKGraphicEditTool {
public:
    explicit QKGraphicPolygonTool(QKGraphic *graphic) : m_graphic(graphic) {}
    bool mouseDown(int16_t x, int16_t y) override;
    bool mouseMove(int16_t x, int16_t y) override;
    bool mouseUp() override;
    void draw(QKDrawingContext &context) override;
    int32_t hitTest(int16_t x, int16_t y) override;
    QKRectangle bounds() override;
    QKRectangle gradientRect() override { return {-32768, -32768, 0, 0}; }
    uint32_t kind() const override { return 3; }

private:
    QKGraphic *m_graphic;
    int32_t m_grabbed = -1;
    int32_t m_second = -1;
    int16_t m_dx = 0, m_dy = 0;
};
