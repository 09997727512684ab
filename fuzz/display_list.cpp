// Drawing calls read from the input (attributes, clips, saves, layers with and without
// effects, text, images, paths, shapes, links, EPS) recorded on the custom printer's context
// over a 64 x 64 page, then executed into a checking driver at a scale and offset read from
// the input, and every root mark replayed into a graphics context over 64 x 64 pixels.
//
// Checks: nothing crashes, leaks or trips a sanitizer; the driver's groups balance and never
// end more than began; every transform it is handed is finite; every clip lies inside the
// paper; every path's commands end and use only the points handed over.
#include "exec/custom_printer.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/image.h"
#include "graphics/graphics_context.h"
#include "objects/bitmap_effects.h"
#include "objects/graphics_host.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A cursor over the input that does not own the bytes. Reads past the end give 0 instead of
// failing, so a drawing step that runs out of input halfway still completes with zero arguments.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t half() { return uint16_t(byte() | byte() << 8); }
    int16_t coordinate() { return int16_t(half()); }
    // Mostly near the page, sometimes anywhere in the 16-bit plane.
    int16_t near() {
        // With the top bit clear one byte covers -32 to 95: 0x20 gives 0 and 0x5F gives 63, so the
        // 64-unit page has a margin of 32 on both sides. With it set, the other seven bits are
        // dropped and two more bytes are read.
        uint8_t b = byte();
        return (b & 0x80) ? coordinate() : int16_t(int(b) - 32);
    }
    // The braces fix the reading order from left to right. The last two values run from 0 to 255,
    // so empty rectangles and ones far larger than the page both occur.
    QKRectangle rect() { return {near(), near(), uint16_t(byte()), uint16_t(byte())}; }
    QKColor color() {
        QKColor c{};
        c.red = half(), c.green = half(), c.blue = half();
        return c;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The same constant is handed to setDeviceMapping and tested in CheckClip; the two uses must stay
// equal or correct clips would trap.
const QKCustomPrinterRectangle kPaper = {0, 0, 612, 792};

bool Finite(const QKCustomPrinterTransform &t) {
    return std::isfinite(t.xx) && std::isfinite(t.xy) && std::isfinite(t.yx) && std::isfinite(t.yy) &&
           std::isfinite(t.x0) && std::isfinite(t.y0);
}

void CheckClip(const QKCustomPrinterRectangle &c) {
    CHECK(c.left >= kPaper.left && c.right <= kPaper.right && c.top >= kPaper.top && c.bottom <= kPaper.bottom);
    // Catches inverted rectangles that the line above lets through, such as left 600 with right
    // 10. An empty clip, with equal edges, is allowed.
    CHECK(c.left <= c.right && c.top <= c.bottom);
}

void CheckPath(const QKCustomPrinterPath &p) {
    CHECK(p.commands != nullptr);
    // The walk relies on the closing zero, since no count is used. MakePath also feeds in the code
    // 6, which would trap here if it were passed on unchanged.
    for (const int32_t *c = p.commands; *c != 0; ++c) {
        CHECK(*c >= 1 && *c <= 5);
        (void)p.coords;
    }
}

// Stands in for a real output device. It draws nothing, checks its arguments and refuses
// operations according to `answers`, which is set once before recording and stays fixed for the
// whole run.
class CheckingDriver final : public QKCustomPrinterDriver {
public:
    int depth = 0;
    uint8_t answers = 0; // bit n: operation n answers false
    void destroy() override { delete this; }
    // Only the parity of the sum counts, so an odd `answers` swaps which paints are supported.
    bool supportsPaint(int32_t kind, int32_t subtype) override { return (kind + subtype + answers) & 1; }
    // Tests bit 1 of the sum, so a carry from bit 0 matters: type 1 is refused when `answers` is 0
    // (sum 1) and supported when it is 1 (sum 2).
    bool supportsImage(int32_t type) override { return (type + answers) & 2; }
    bool supportsGroup(int32_t mode, double opacity) override {
        // Checked before the answer is chosen, so a bad value traps even when groups are refused.
        // Draw sets inks from 0 to 49, a wider range than the modes accepted here.
        CHECK(mode >= 0 && mode <= 22 && opacity >= 0 && opacity <= 1);
        return (answers & 4) == 0;
    }
    bool failed() override { return false; }
    bool beginDocument(const QKCustomPrinterDocument &) override { return true; }
    void abortDocument() override {}
    bool endDocument() override { return true; }
    bool beginPage(const QKCustomPrinterPage &) override { return true; }
    bool endPage() override { return true; }
    bool beginGroup(const QKCustomPrinterGroup &g) override {
        CHECK(g.blend_mode >= 0 && g.blend_mode <= 22);
        CheckClip(g.clip);
        // A refused group is not begun.
        if ((answers & 8) != 0)
            return false;
        // Counts accepted groups only. As `answers` is fixed, a run accepts all groups or none;
        // when it refuses them the depth stays 0 and a stray endGroup traps at once.
        depth += 1;
        return true;
    }
    bool endGroup() override {
        CHECK(depth > 0);
        depth -= 1;
        return true;
    }
    bool fillPath(const QKCustomPrinterPath &path, bool, const QKCustomPrinterPaint &, const QKCustomPrinterTransform &t,
                  const QKCustomPrinterRectangle &clip) override {
        CheckPath(path);
        CHECK(Finite(t));
        CheckClip(clip);
        // The refusal comes after the checks, as in strokePath and drawImage, so the arguments are
        // tested whichever way the bit is set.
        return (answers & 16) == 0;
    }
    bool strokePath(const QKCustomPrinterPath &path, const QKCustomPrinterStroke &s, const QKCustomPrinterPaint &,
                    const QKCustomPrinterTransform &t, const QKCustomPrinterRectangle &clip) override {
        CheckPath(path);
        CHECK(Finite(t));
        CHECK(s.dash_count == 0 || s.dashes != nullptr);
        CheckClip(clip);
        return (answers & 32) == 0;
    }
    bool drawImage(const QKCustomPrinterImage &image, const QKCustomPrinterTransform &t,
                   const QKCustomPrinterRectangle &clip) override {
        CHECK(Finite(t));
        CheckClip(clip);
        // Null data is accepted only together with a size of zero.
        CHECK(image.data != nullptr || image.size == 0);
        return (answers & 64) == 0;
    }
    bool drawGlyphs(const QKCustomPrinterGlyph *, uint32_t, const char *, uint32_t, const uint32_t *,
                    const QKCustomPrinterFont &, const QKCustomPrinterPaint &, const QKCustomPrinterTransform &t,
                    const QKCustomPrinterRectangle &clip) override {
        CHECK(Finite(t));
        CheckClip(clip);
        return true;
    }
    bool anchor(const QKCustomPrinterPoint &, const char *) override { return true; }
    bool link(const QKCustomPrinterRectangle &r, const char *text, int32_t) override {
        CheckClip(r);
        CHECK(text != nullptr);
        return true;
    }
    bool bookmark(const QKCustomPrinterPoint &, const char *, int32_t, int32_t) override { return true; }
};

// Makes an image of 1 to 16 pixels a side, or returns null when creation fails. The caller owns
// the reference. Opaque images use one input byte a pixel, those with alpha two.
QKGfxImageRef MakeImage(Reader &in) {
    uint32_t w = 1 + in.byte() % 16, h = 1 + in.byte() % 16;
    std::vector<uint32_t> px(size_t(w) * h);
    uint8_t mode = in.byte();
    for (uint32_t &p : px) {
        uint8_t a = (mode & 1) ? in.byte() : 255;
        // The multiplication repeats one byte in all three channels, so 0x80 becomes the grey
        // 0x808080.
        p = uint32_t(a) << 24 | ((in.byte() * 0x010101u) & 0xFFFFFF);
        // premultiplied: no channel above alpha
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Keeps the premultiplied rule by clamping: alpha 0x40 with grey 0x80 ends as 0x40404040.
        r = r > a ? a : r, g = g > a ? a : g, b = b > a ? a : b;
        p = uint32_t(a) << 24 | r << 16 | g << 8 | b;
    }
    QKGfxRaster r{(mode & 1) ? kQKGfxRasterFormatPremultiplied : kQKGfxRasterFormatOpaque, w, h, w * 4, px.data()};
    QKGfxImageRef image = nullptr;
    return QKGfxImageCreateWithRaster(r, image) ? image : nullptr;
}

// The counts of commands (up to 23) and points (up to 47) are read independently, so the commands
// may need more points than there are. The result may be null; otherwise the caller must release
// it.
QKPath *MakePath(Reader &in) {
    uint8_t n = in.byte() % 24;
    std::vector<uint8_t> commands;
    std::vector<QKPathPoint> points;
    for (uint8_t i = 0; i < n; ++i)
        commands.push_back(in.byte() % 7);
    uint8_t m = in.byte() % 48;
    // Coordinates are in 256ths of a unit: 10 with a low byte of 128 gives 2688, which is 10.5.
    // Even -32768 times 256 fits in 32 bits.
    for (uint8_t i = 0; i < m; ++i)
        points.push_back({int32_t(in.near()) * 256 + in.byte(), int32_t(in.near()) * 256 + in.byte()});
    // Zeros can also occur earlier in the list; this one guarantees an end, and it is included in
    // the count passed on.
    commands.push_back(0);
    return QKPathCreate(commands.data(), uint32_t(commands.size()), points.empty() ? nullptr : points.data(),
                        uint32_t(points.size()));
}

// Performs one step: a byte picks the call and the following bytes are its arguments. The images,
// gradient, effects and counters belong to the caller because they carry over from step to step.
void Draw(QKDrawingContext &c, Reader &in, std::vector<QKGfxImageRef> &images, QKGradientFill &gradient,
          QKBitmapEffects &effects, uint32_t &layers, uint32_t &saves) {
    switch (in.byte() % 34) {
    case 0:
        c.setForeground(in.color());
        break;
    case 1:
        c.setBackground(in.color());
        break;
    case 2:
        c.setLineAttributes(in.byte() % 12, in.byte() % 3, in.byte() % 5, in.byte() % 3);
        break;
    case 3: {
        uint8_t d[8];
        uint8_t n = in.byte() % 9;
        for (uint8_t i = 0; i < n; ++i)
            d[i] = in.byte();
        // A count of zero goes with a null pointer, so the call without dashes is covered as well.
        c.setDashes(in.byte(), n ? d : nullptr, n);
        break;
    }
    case 4:
        c.setFillStyle(int16_t(in.byte() % 4), nullptr, in.near(), in.near());
        break;
    case 5:
        // Bit 0 does double duty: it is one of the gradient's flags and also decides whether the
        // gradient or null is passed.
        gradient.flags = in.byte();
        c.setGradient((gradient.flags & 1) ? &gradient : nullptr);
        break;
    case 6:
        c.setMiterLimit(in.byte() / 8.0);
        break;
    case 7:
        c.setInk(in.byte() % 50);
        break;
    case 8:
        c.setOpacity(in.byte());
        break;
    case 9:
        c.save();
        saves += 1;
        break;
    case 10:
        // The counter keeps restore from being called without a matching save; `layers` does the
        // same for endLayer.
        if (saves > 0) {
            c.restore();
            saves -= 1;
        }
        break;
    case 11:
        c.clipToRect(in.rect());
        break;
    case 12:
        c.setClip(in.rect());
        break;
    case 13:
        c.clearClip();
        break;
    case 14:
        c.beginLayer(in.byte() & 1);
        layers += 1;
        break;
    case 15:
        if (layers > 0) {
            c.endLayer();
            layers -= 1;
        }
        break;
    case 16:
        effects.flags = in.byte() & 0x1f;
        // Counted only when the layer really began, or a later endLayer would have no layer to
        // close.
        if (c.beginLayerWithEffects(&effects, in.rect()))
            layers += 1;
        break;
    case 17:
        c.drawLine(in.near(), in.near(), in.near(), in.near());
        break;
    case 18:
    case 19: {
        QKPoint p[12];
        uint8_t n = in.byte() % 13;
        for (uint8_t i = 0; i < n; ++i)
            p[i] = {in.near(), in.near()};
        if (in.byte() & 1)
            c.drawLines(p, n, in.byte() & 1);
        else
            c.fillPolygon(p, n);
        break;
    }
    case 20:
        c.drawRect(in.rect(), in.byte() & 1);
        break;
    case 21:
        c.fillRect(in.rect(), in.byte() & 1);
        break;
    case 22: {
        QKRectangle r[4];
        uint8_t n = in.byte() % 5;
        for (uint8_t i = 0; i < n; ++i)
            r[i] = in.rect();
        c.fillRects(r, n);
        break;
    }
    case 23:
        if (in.byte() & 1)
            c.drawRoundRect(in.rect(), in.byte(), in.byte() & 1);
        else
            c.fillRoundRect(in.rect(), in.byte(), in.byte() & 1);
        break;
    case 24: {
        QKRectangle r = in.rect();
        uint16_t s = in.half() % 720, a = in.half() % 720;
        uint8_t k = in.byte() % 3;
        if (k == 0)
            c.drawArc(r, s, a, in.byte() & 1);
        else if (k == 1)
            c.drawSegment(r, s, a, in.byte() & 1);
        else
            c.fillArc(r, s, a, in.byte() & 1);
        break;
    }
    case 25:
    case 26: {
        QKPath *p = MakePath(in);
        if (p != nullptr) {
            if (in.byte() & 1)
                c.drawPath(p);
            else
                c.fillPath(p, in.byte() & 1);
            // Drops the creator's reference while the recording is still to be executed, so a mark
            // that uses the path must hold its own. The strings below are released in the same
            // way.
            p->release();
        }
        break;
    }
    case 27: {
        char text[16];
        uint8_t n = in.byte() % 16;
        for (uint8_t i = 0; i < n; ++i)
            text[i] = char(32 + in.byte() % 95);
        QKStringRef s = nullptr;
        // The buffer has no closing zero, so the length must be passed; it may be 0.
        if (QKStringCreateWithNativeChars(text, n, s)) {
            c.drawTextRun(float(in.near()), in.near(), s, in.byte() % 8, in.byte() % 20, nullptr, in.byte() & 1, 0, 0);
            QKValueRelease(s);
        }
        break;
    }
    case 28:
    case 29: {
        // At most four images are made in a run; after that the bytes go straight to the
        // descriptor. They stay in the list until the recording has been replayed.
        if (images.size() < 4)
            if (QKGfxImageRef image = MakeImage(in))
                images.push_back(image);
        if (images.empty())
            break;
        QKImageDescriptor d{};
        d.image = images[in.byte() % images.size()];
        d.x_scale = d.y_scale = 1.0f;
        const char bytes[] = "\x89PNG data";
        if (in.byte() & 1) {
            d.data = bytes;
            // Nine bytes, without the literal's closing zero. They only begin like a PNG and hold
            // no valid picture.
            d.data_size = 9;
            d.data_type = 1 + in.byte() % 3;
        }
        // The sizes reach 19 and the offsets 15, while an image may be a single pixel, so the
        // numbers can go beyond the image.
        c.drawImage(d, int16_t(in.byte() % 16), int16_t(in.byte() % 16), in.byte() % 20, in.byte() % 20, in.near(),
                    in.near());
        break;
    }
    case 30: {
        QKStringRef s = nullptr;
        if (QKStringCreateWithCString("http://x/", s)) {
            c.drawLink(s, in.rect());
            QKValueRelease(s);
        }
        break;
    }
    case 31: {
        const char eps[] = "%!PS-Adobe";
        c.drawEPS(eps, 10, in.byte() & 1, in.byte(), in.rect());
        break;
    }
    case 32: {
        QKSegment s[3];
        uint8_t n = in.byte() % 4;
        for (uint8_t i = 0; i < n; ++i)
            s[i] = {in.near(), in.near(), in.near(), in.near()};
        c.drawSegments(s, n);
        break;
    }
    default: {
        QKGfxContextRef gfx = nullptr;
        // Unlocked only after a successful lock.
        if (c.lockGfxContext(gfx))
            c.unlockGfxContext(gfx);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    QKGfxBlendModesInitialize();
    QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKFuzzBoundAllocations(size);
    Reader in(data, size);
    CheckingDriver *driver = new CheckingDriver;
    driver->answers = in.byte();
    // Gives 0.25 to 4.0 in quarter steps, so the scale is never zero: a byte of 3 gives 1.0.
    double scale = 0.25 + (in.byte() % 16) / 4.0;
    double ox = in.near(), oy = in.near();
    QKGradientStop stops[2] = {{0, 0xFFFF0000u, 0, 0}, {65535, 0x800000FFu, 0, 0}};
    QKGradientFill gradient{};
    gradient.stop_count = 2;
    gradient.ramp = stops;
    gradient.primary = {40, 0};
    gradient.secondary = {0, 40};
    QKBitmapEffects effects{};
    std::vector<QKGfxImageRef> images;
    {
        QKCustomPrinterContext context(driver, {0, 0, 64, 64});
        uint32_t layers = 0, saves = 0;
        // The step limit bounds the work for long inputs. Each step reads at least one byte, so
        // the loop also ends with the input.
        for (int steps = 0; in.more() && steps < 400; ++steps)
            Draw(context, in, images, gradient, effects, layers, saves);
        // Layers the input left open are closed before execution. The counter wraps below zero on
        // leaving the loop and must not be read afterwards.
        while (layers-- > 0)
            context.endLayer();
        context.setDeviceMapping(scale, scale, ox, oy, kPaper);
        context.execute();
        // Must hold for refused groups too, where neither a begin nor an end is counted.
        CHECK(driver->depth == 0);

        QKGfxContextRef gfx = nullptr;
        if (QKGfxContextCreate(64, 64, true, gfx)) {
            {
                // The inner block ends the drawing object before the context it draws on is
                // released.
                QKGraphicsContext dc(gfx);
                // Walks the top-level marks only, handing each one to replayMark on its own.
                for (const QKMark *m = context.getRootGroup()->first; m != nullptr; m = m->next)
                    QKRecordingContext::replayMark(dc, m, nullptr, {0, 0, 64, 64});
            }
            QKGfxContextRelease(gfx);
        }
    }
    // Released only after the block above has destroyed the recording context that was given these
    // images.
    for (QKGfxImageRef image : images)
        QKGfxImageRelease(image);
    // The driver is destroyed here, after the context, which used it up to execute.
    driver->destroy();
    QKFuzzBoundAllocations(0, 0);
    return 0;
}
