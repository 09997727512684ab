// Shaders: the source colours of a paint. The drawing core asks a shader for spans of 32-bit
// premultiplied words after one set-up per draw; the paint colour's alpha then scales them.
//
// Contract for subclasses: setUp() is called once per draw before any span, with the
// destination, the total matrix (shader space = user space to device), the paint's alpha
// and the device pixels the spans will cover; answering false draws nothing. shadeSpan()
// fills count words for device row y from column x on; spans stay inside the set-up bounds,
// come in any row order and may repeat a row.
#pragma once

#include "platform/raster/bitmap.h"
#include "platform/raster/geometry.h"
#include "platform/raster/object.h"

#include <cstdint>

struct QKRasterShaderSetUp {
    const QKRasterBitmap *device;
    // User space to device pixels (the local matrix not included).
    QKRasterMatrix matrix;
    // The paint colour's alpha, 0-255 (the core applies it to the spans).
    uint8_t alpha;
    // Device pixels that spans will be asked for.
    QKRasterIRect bounds;
};

class QKRasterBitmapShader;

class QKRasterShader : public QKRasterObject {
public:
    QKRasterShader();

    // The base stores the set-up and the inverse of matrix x local matrix; it fails when
    // that cannot be inverted. Subclasses call it and may fail further.
    virtual bool setUp(const QKRasterShaderSetUp &setup);
    virtual void shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) = 0;
    // The kit's own bitmap shader answers itself, so that cairo can draw it directly.
    virtual const QKRasterBitmapShader *asBitmapShader() const { return nullptr; }

    // Shader space to user space; identity unless set (before drawing).
    const QKRasterMatrix &localMatrix() const { return m_local; }
    void setLocalMatrix(const QKRasterMatrix &matrix) { m_local = matrix; }

    // Valid after a successful base set-up.
    const QKRasterShaderSetUp &setUpState() const { return m_setup; }
    // Device to shader space.
    const QKRasterMatrix &inverseMatrix() const { return m_inverse; }

protected:
    ~QKRasterShader() override;

private:
    QKRasterMatrix m_local;
    QKRasterShaderSetUp m_setup;
    QKRasterMatrix m_inverse;
};

enum QKRasterFilter : uint8_t {
    kQKRasterFilterNearest,  // level 0
    kQKRasterFilterBilinear, // level 1
    kQKRasterFilterGood,     // level 2
    kQKRasterFilterBest,     // level 3
};

// What a bitmap shader shows outside its bitmap.
enum QKRasterTileMode : uint8_t {
    kQKRasterTileRepeat,
    // The edge pixels extended outwards (image drawing: no seam, no bleed from outside).
    kQKRasterTilePad,
};

// A bitmap repeated both ways (or padded). The native route hands it to cairo as a pattern;
// its spans (for the general route) are cairo painting that pattern into the span.
class QKRasterBitmapShader : public QKRasterShader {
public:
    // The bitmap is copied (pixels shared). False when filter is not 0-3, the bitmap has
    // no pixels, or memory runs out.
    static bool create(const QKRasterBitmap &bitmap, int32_t filter, const QKRasterMatrix &local,
                       QKRasterShader *&r_shader, QKRasterTileMode tile = kQKRasterTileRepeat);

    bool setUp(const QKRasterShaderSetUp &setup) override;
    void shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) override;
    const QKRasterBitmapShader *asBitmapShader() const override { return this; }

    const QKRasterBitmap &bitmap() const { return m_bitmap; }
    QKRasterFilter filter() const { return m_filter; }
    QKRasterTileMode tileMode() const { return m_tile; }

private:
    QKRasterBitmapShader() = default;
    ~QKRasterBitmapShader() override;
    QKRasterBitmap m_bitmap;
    QKRasterFilter m_filter = kQKRasterFilterNearest;
    QKRasterTileMode m_tile = kQKRasterTileRepeat;
    struct Spans;
    Spans *m_spans = nullptr;
};
