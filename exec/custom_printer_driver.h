// The interface between the engine's custom printer and a printer driver library. The library
// exports "QKCustomPrinterCreate" (QKCustomPrinterCreateFunction), which answers a driver or
// null; the engine calls the driver's operations in the slot order below. Coordinates are
// device units; booleans answer success (or support, for the three queries).
#pragma once

#include <cstddef>
#include <cstdint>

// x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct QKCustomPrinterTransform {
    double xx, xy, yx, yy, x0, y0;
};

struct QKCustomPrinterRectangle {
    double left, top, right, bottom;
};

struct QKCustomPrinterPoint {
    double x, y;
};

// Path commands; a move and a line take one point, a cubic three, a quadratic two.
enum : int32_t {
    kQKCustomPrinterPathEnd = 0,
    kQKCustomPrinterPathClose = 1,
    kQKCustomPrinterPathMove = 2,
    kQKCustomPrinterPathLine = 3,
    kQKCustomPrinterPathCubic = 4,
    kQKCustomPrinterPathQuadratic = 5,
};

struct QKCustomPrinterPath {
    const int32_t *commands; // ends with kQKCustomPrinterPathEnd
    const double *coords;    // x, y pairs
};

// Image types: 1 opaque pixels, 2 pixels with binary alpha, 3 with partial alpha, 4-6
// encoded data (GIF, JPEG, PNG). Pixels are 32-bit premultiplied, native-endian ARGB.
enum : int32_t {
    kQKCustomPrinterImageOpaque = 1,
    kQKCustomPrinterImageBinaryAlpha = 2,
    kQKCustomPrinterImagePartialAlpha = 3,
    kQKCustomPrinterImageGIF = 4,
    kQKCustomPrinterImageJPEG = 5,
    kQKCustomPrinterImagePNG = 6,
};

struct QKCustomPrinterImage {
    int32_t type;
    void *image; // the engine's image, or null for encoded data
    uint32_t width, height;
    const void *data; // the pixels (row stride = size / height) or the encoded bytes
    size_t size;
};

enum : int32_t {
    kQKCustomPrinterPaintNone = 0,
    kQKCustomPrinterPaintSolid = 1,
    kQKCustomPrinterPaintPattern = 2,
    kQKCustomPrinterPaintGradient = 3,
};

struct QKCustomPrinterGradientStop {
    double red, green, blue, alpha, offset;
};

struct QKCustomPrinterPaint {
    int32_t kind;
    double red, green, blue;
    QKCustomPrinterImage pattern_image;
    QKCustomPrinterTransform pattern_transform;
    // 1 linear, 2 radial, 3 conical, 4 diamond, 5 spiral, 6 xy, 7 sqrtxy.
    int32_t gradient_type;
    uint8_t mirror, wrap;
    uint32_t repeats;
    uint32_t stop_count;
    const QKCustomPrinterGradientStop *stops;
    QKCustomPrinterTransform gradient_transform;
};

// Caps: 0 butt, 1 round, 2 square. Joins: 0 round, 1 miter, 2 bevel.
struct QKCustomPrinterStroke {
    double width;
    int32_t cap, join;
    uint32_t dash_count;
    double dash_offset;
    const double *dashes;
    double miter_limit;
};

struct QKCustomPrinterFont {
    double size;
    void *platform_font;
};

struct QKCustomPrinterGlyph {
    uint32_t index;
    double x, y;
};

struct QKCustomPrinterDocument {
    const char *job_name;
    const char *output_file;
    uint32_t option_count;
    const char *const *option_names;
    const char *const *option_texts;
};

struct QKCustomPrinterPage {
    double width, height, scale;
};

// Blend modes 0-22: 0 source, 1 destination, 2 source over, 3 destination over, ... in the
// engine's ink order.
struct QKCustomPrinterGroup {
    int32_t blend_mode;
    double opacity;
    QKCustomPrinterRectangle clip;
};

class QKCustomPrinterDriver {
public:
    virtual void destroy() = 0;
    virtual bool supportsPaint(int32_t kind, int32_t subtype) = 0;
    virtual bool supportsImage(int32_t type) = 0;
    virtual bool supportsGroup(int32_t blend_mode, double opacity) = 0;
    virtual bool failed() = 0;
    virtual bool beginDocument(const QKCustomPrinterDocument &document) = 0;
    virtual void abortDocument() = 0;
    virtual bool endDocument() = 0;
    virtual bool beginPage(const QKCustomPrinterPage &page) = 0;
    virtual bool endPage() = 0;
    virtual bool beginGroup(const QKCustomPrinterGroup &group) = 0;
    virtual bool endGroup() = 0;
    virtual bool fillPath(const QKCustomPrinterPath &path, bool even_odd, const QKCustomPrinterPaint &paint,
                          const QKCustomPrinterTransform &transform, const QKCustomPrinterRectangle &clip) = 0;
    virtual bool strokePath(const QKCustomPrinterPath &path, const QKCustomPrinterStroke &stroke,
                            const QKCustomPrinterPaint &paint, const QKCustomPrinterTransform &transform,
                            const QKCustomPrinterRectangle &clip) = 0;
    virtual bool drawImage(const QKCustomPrinterImage &image, const QKCustomPrinterTransform &transform,
                           const QKCustomPrinterRectangle &clip) = 0;
    virtual bool drawGlyphs(const QKCustomPrinterGlyph *glyphs, uint32_t glyph_count, const char *text,
                            uint32_t text_length, const uint32_t *clusters, const QKCustomPrinterFont &font,
                            const QKCustomPrinterPaint &paint, const QKCustomPrinterTransform &transform,
                            const QKCustomPrinterRectangle &clip) = 0;
    virtual bool anchor(const QKCustomPrinterPoint &point, const char *name) = 0;
    virtual bool link(const QKCustomPrinterRectangle &area, const char *target, int32_t type) = 0;
    virtual bool bookmark(const QKCustomPrinterPoint &point, const char *title, int32_t level, int32_t state) = 0;

protected:
    ~QKCustomPrinterDriver() {}
};

extern "C" typedef QKCustomPrinterDriver *(*QKCustomPrinterCreateFunction)();
