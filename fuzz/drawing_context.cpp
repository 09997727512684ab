// Sequences of drawing-context calls read from the input, on a 64 x 64 graphics context over
// caller pixels: every operation of the interface in its slot order, with engine paths whose
// commands may want more points than they hold, gradient records of any stop count, dash
// arrays of any length, inks 0-255, rectangles at the 16-bit extremes, nine-part image
// descriptors of raw floats, clips, saves, layers, opacity and text runs. Floats come as four
// raw bytes, so NaNs, infinities and huge values reach every float argument.
//
// Checks after every call: nothing written outside the 64 x 64 pixels (guard words before and
// after the buffer and in the padding at the end of each row), the graphics-layer context
// still valid (unless the sequence handed it geometry the rasteriser documents as refused)
// and its device clip inside the pixels, what the getters answer is what was set,
// and a restore or a layer's end leaves the clip its save or begin found. Saves and layers are
// closed innermost first, as the engine does; nothing may crash, leak, trip a sanitizer or
// allocate past the bound (the shared one from a higher floor: see kDrawingAllocationFloor).
#include "foundation/string.h"
#include "foundation/value.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/context_internal.h"
#include "graphics/gfx/image.h"
#include "graphics/graphics_context.h"
#include "objects/graphics_host.h"
#include "objects/pattern_list.h"
#include "text/fonts/font.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t half() { return uint16_t(byte() | byte() << 8); }
    uint32_t word() { return uint32_t(half()) | uint32_t(half()) << 16; }
    int16_t coordinate() { return int16_t(half()); }
    float real() {
        uint32_t w = word();
        float f;
        memcpy(&f, &w, 4);
        return f;
    }
    QKRectangle rect() {
        QKRectangle r;
        r.x = coordinate(), r.y = coordinate(), r.width = half(), r.height = half();
        return r;
    }
    QKPoint point() { return {coordinate(), coordinate()}; }
    QKColor color() {
        QKColor c{};
        c.pixel = word(), c.red = half(), c.green = half(), c.blue = half();
        return c;
    }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

constexpr uint32_t kSize = 64;
// Words of padding at the end of each row, and of guard before and after the buffer.
constexpr uint32_t kPad = 3;
constexpr uint32_t kGuard = 64;
constexpr uint32_t kStrideWords = kSize + kPad;
constexpr uint32_t kWords = kGuard + kStrideWords * kSize + kGuard;
constexpr uint32_t kGuardWord = 0xA5C3E10Fu;
constexpr uint32_t kMaxFrames = 12;
constexpr uint32_t kMaxSteps = 96;
constexpr uint32_t kMaxItems = 64;

// An open save or layer, with the clip it found. A layer drawn straight through (no buffer
// of its own) pushes no state, so its end brings nothing back.
struct Frame {
    bool layer;
    bool buffered;
    QKRectangle clip;
    QKGfxRectangle device_clip;
};

bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool SameGfxRect(const QKGfxRectangle &a, const QKGfxRectangle &b) { return memcmp(&a, &b, sizeof a) == 0; }

bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

struct State {
    uint32_t words[kWords];
    QKGfxContextRef context = nullptr;
    QKGfxImageRef images[2] = {};
    QKPattern *pattern = nullptr;
    QKStringRef text = nullptr;
    QKFont font;
    Frame frames[kMaxFrames];
    uint32_t open = 0;
    // What the getters must answer.
    uint8_t ink = kQKInkBlendSrcOver, opacity = 255;
    int16_t fill_style = kQKFillSolid, origin_x = 0, origin_y = 0;
    bool pattern_held = false;
    uint16_t width = 0, line_style = kQKLineSolid, cap = kQKCapButt, join = kQKJoinBevel;
    double miter = 0;
    // Set once the sequence hands the graphics layer something it documents as refused
    // (points beyond the rasteriser's reach, a miter limit that is not a small finite number,
    // image geometry of raw floats): the context may then turn invalid, and the checks that
    // need a valid context stop.
    bool may_fail = false;

    State() {
        for (uint32_t &w : words)
            w = kGuardWord;
        for (uint32_t y = 0; y < kSize; y++)
            for (uint32_t x = 0; x < kSize; x++)
                words[kGuard + y * kStrideWords + x] = 0xFF000000u | (y << 10) | (x << 2);
    }
    ~State() {
        QKGfxContextRelease(context);
        for (QKGfxImageRef image : images)
            QKGfxImageRelease(image);
        QKPatternRelease(pattern);
        QKValueRelease(text);
    }
    void *pixels() { return words + kGuard; }
};

// The words outside the 64 x 64 pixels keep their guard value.
void CheckGuards(const State &s) {
    for (uint32_t i = 0; i < kGuard; i++) {
        CHECK(s.words[i] == kGuardWord);
        CHECK(s.words[kWords - 1 - i] == kGuardWord);
    }
    for (uint32_t y = 0; y < kSize; y++)
        for (uint32_t p = 0; p < kPad; p++)
            CHECK(s.words[kGuard + y * kStrideWords + kSize + p] == kGuardWord);
}

void CheckContext(const State &s) {
    if (!QKGfxContextIsValid(s.context)) {
        CHECK(s.may_fail);
        return;
    }
    QKGfxRectangle clip = QKGfxContextGetDeviceClipBounds(s.context);
    CHECK(clip.width >= 0 && clip.height >= 0);
    if (clip.width > 0 && clip.height > 0)
        CHECK(clip.x >= 0 && clip.y >= 0 && clip.x + clip.width <= kSize && clip.y + clip.height <= kSize);
}

// A small premultiplied image from the input (or none), for images and patterns.
QKGfxImageRef MakeImage(Reader &in, uint32_t words[16 * 16]) {
    uint32_t width = 1 + in.byte() % 16, height = 1 + in.byte() % 16;
    for (uint32_t i = 0; i < width * height; i++) {
        uint32_t w = in.byte() & 1 ? in.word() : 0xFF000000u | i * 0x010305u;
        uint32_t a = w >> 24;
        // Premultiplied: no channel above alpha.
        auto channel = [&](uint32_t shift) { return ((w >> shift & 255) * a / 255) << shift; };
        words[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, width, height, width * 4, words};
    QKGfxImageRef image = nullptr;
    if (!QKGfxImageCreateWithRaster(raster, image))
        return nullptr;
    return image;
}

void Prepare(State &s, Reader &in) {
    uint32_t scratch[16 * 16];
    s.images[0] = MakeImage(in, scratch);
    s.images[1] = MakeImage(in, scratch);
    uint32_t width = 1 + in.byte() % 8, height = 1 + in.byte() % 8;
    for (uint32_t i = 0; i < width * height; i++)
        scratch[i] = in.word() | 0xFF000000u;
    QKImageBitmap bitmap = {width, height, width * 4, scratch, false, false};
    if (!QKPattern::create(bitmap, float(1 + in.byte() % 4) / 2, in.byte() % 4, s.pattern))
        s.pattern = nullptr;
    char chars[24];
    uint32_t count = in.byte() % sizeof chars;
    for (uint32_t i = 0; i < count; i++)
        chars[i] = char(in.byte());
    if (!QKStringCreateWithNativeChars(chars, count, s.text))
        s.text = nullptr;
}

// Engine paths: command bytes (any, mostly the real ones) and fixed-point points, as many
// as the input gives, however many the commands want (the path zeroes the rest).
void PathStep(State &s, QKDrawingContext &dc, Reader &in, bool fill) {
    uint8_t commands[kMaxItems];
    QKPathPoint points[kMaxItems];
    uint32_t command_count = in.byte() % (kMaxItems + 1), point_count = in.byte() % (kMaxItems + 1);
    for (uint32_t i = 0; i < command_count; i++) {
        uint8_t b = in.byte();
        commands[i] = b & 0x80 ? b : b % 6;
    }
    for (uint32_t i = 0; i < point_count; i++) {
        uint8_t kind = in.byte();
        // Whole 24.8 words at times, else points on or near the pixels.
        if (kind & 1) {
            points[i] = {int32_t(in.word()), int32_t(in.word())};
            // The rasteriser refuses shapes past 2^22 pixels.
            constexpr int32_t kReach = 1 << 29;
            if (points[i].x <= -kReach || points[i].x >= kReach || points[i].y <= -kReach || points[i].y >= kReach)
                s.may_fail = true;
        } else
            points[i] = {int32_t(in.coordinate()) * 4, int32_t(in.coordinate()) * 4};
    }
    QKPath *path = QKPathCreate(commands, command_count, points, point_count);
    if (path == nullptr)
        return;
    if (fill)
        dc.fillPath(path, in.byte() & 1);
    else
        dc.drawPath(path);
    path->release();
}

// Gradient records: any flags (kinds outside the table included), as many stops as the
// count says (or none at all).
void GradientStep(QKDrawingContext &dc, Reader &in) {
    QKGradientStop stops[256];
    QKGradientFill g{};
    uint32_t word = in.word();
    g.flags = word & 0xff;
    g.repeat = uint8_t(word >> 8);
    g.stop_count = uint8_t(word >> 16);
    bool none = in.byte() & 1;
    for (uint32_t i = 0; i < g.stop_count && !none; i++) {
        stops[i].offset = in.byte() & 1 ? in.word() : in.half();
        stops[i].color = stops[i].hw_color = in.word();
        stops[i].difference = 0;
    }
    g.ramp = none ? nullptr : stops;
    g.origin = {in.coordinate(), in.coordinate()};
    g.primary = {in.coordinate(), in.coordinate()};
    g.secondary = {in.coordinate(), in.coordinate()};
    dc.setGradient(in.byte() & 1 ? nullptr : &g);
}

// Dash arrays up to the largest count, their lengths from the input repeated.
void DashStep(QKDrawingContext &dc, Reader &in, QKGfxContextRef context, uint16_t line_style) {
    static uint8_t lengths[65535];
    uint16_t offset = in.half();
    uint16_t count = in.byte() & 1 ? in.half() : in.byte() % 8;
    uint32_t given = 1 + in.byte() % 16;
    for (uint32_t i = 0; i < given && i < count; i++)
        lengths[i] = in.byte();
    for (uint32_t i = given; i < count; i++)
        lengths[i] = lengths[i % given];
    // Now and then the array cannot be made: the dashes are dropped, none reach the layer.
    bool fail = (in.byte() & 3) == 0;
    if (fail)
        QKMemoryArmFailure(1, false);
    dc.setDashes(offset, in.byte() & 1 ? nullptr : lengths, count);
    bool fired = fail && QKMemoryFailureFired();
    QKMemoryArmFailure(0, false);
    if (fired && line_style != kQKLineSolid && QKGfxContextIsValid(context))
        CHECK(QKGfxContextGetState(context)->dashes == nullptr);
}

void ImageStep(State &s, QKDrawingContext &dc, Reader &in) {
    QKImageDescriptor d{};
    d.flags = in.byte();
    d.transform = {in.real(), in.real(), in.real(), in.real(), in.real(), in.real()};
    // Plain scales and centres now and then, so that the nine parts are drawn.
    bool plain_transform = (d.flags & 0x80) != 0, plain_center = (d.flags & 0x40) != 0;
    if (plain_transform)
        d.transform = {float(1 + in.byte() % 4) / 2, 0, 0, float(1 + in.byte() % 4) / 2, 0, 0};
    d.center = {in.real(), in.real(), in.real(), in.real()};
    if (plain_center)
        d.center = {float(in.byte() % 16), float(in.byte() % 16), float(in.byte() % 16), float(in.byte() % 16)};
    d.filter = int32_t(in.byte() & 1 ? in.word() : in.byte() % 4);
    d.x_scale = in.byte() & 1 ? in.real() : float(in.byte() % 5) / 2;
    d.y_scale = in.byte() & 1 ? in.real() : float(in.byte() % 5) / 2;
    auto plain_scale = [](float v) { return v == 0 || (v >= 0.5f && v <= 2); };
    if (((d.flags & kQKImageDescriptorHasTransform) && !plain_transform) ||
        ((d.flags & kQKImageDescriptorHasCenter) && !plain_center) || !plain_scale(d.x_scale) ||
        !plain_scale(d.y_scale))
        s.may_fail = true;
    uint8_t which = in.byte() % 3;
    d.image = which < 2 ? s.images[which] : nullptr;
    int16_t sx = in.coordinate(), sy = in.coordinate();
    uint16_t sw = in.half(), sh = in.half();
    dc.drawImage(d, sx, sy, sw, sh, in.coordinate(), in.coordinate());
}

// The layer-effect record built from the objects' words: only what is present is flagged,
// blend modes come from the table, sizes and spreads stay in their ranges and the offsets
// are whole and within the distance.
void EffectWordsStep(Reader &in) {
    QKBitmapEffectWords words[kQKBitmapEffectCount];
    for (QKBitmapEffectWords &w : words)
        w = {(in.byte() & 1) != 0, in.word(), in.word(), in.word()};
    QKGfxLayerEffects fx = QKGraphicsContextMakeLayerEffects(words);
    const uint8_t flags[kQKBitmapEffectCount] = {kQKGfxLayerEffectDropShadow, kQKGfxLayerEffectInnerShadow,
                                                 kQKGfxLayerEffectOuterGlow, kQKGfxLayerEffectInnerGlow,
                                                 kQKGfxLayerEffectColorOverlay};
    uint8_t expected = 0;
    for (uint32_t i = 0; i < kQKBitmapEffectCount; i++)
        if (words[i].present)
            expected |= flags[i];
    CHECK(fx.flags == expected);
    auto shadow = [](const QKGfxLayerShadowEffect &e, const QKBitmapEffectWords &w) {
        CHECK(e.blend_mode == QKGraphicsContextEffectBlendMode(w.packed));
        CHECK(e.size >= 0 && e.size <= 255 && e.spread >= 0 && e.spread <= 1);
        float distance = float(w.distance & 0x7FFF);
        CHECK(std::fabs(e.x_offset) <= distance + 1 && std::fabs(e.y_offset) <= distance + 1);
        CHECK(e.x_offset == std::floor(e.x_offset) && e.y_offset == std::floor(e.y_offset));
    };
    if (fx.flags & kQKGfxLayerEffectDropShadow)
        shadow(fx.drop_shadow, words[kQKBitmapEffectDropShadow]);
    if (fx.flags & kQKGfxLayerEffectInnerShadow)
        shadow(fx.inner_shadow, words[kQKBitmapEffectInnerShadow]);
    if (fx.flags & kQKGfxLayerEffectOuterGlow)
        CHECK(fx.outer_glow.size >= 0 && fx.outer_glow.size <= 255 && fx.outer_glow.spread <= 1);
    if (fx.flags & kQKGfxLayerEffectInnerGlow)
        CHECK(fx.inner_glow.source == ((words[kQKBitmapEffectInnerGlow].packed >> 31) == 0 ? 1 : 0));
}

void Open(State &s, QKDrawingContext &dc, bool layer) {
    s.frames[s.open++] = {layer, !layer, dc.getClip(), QKGfxContextGetDeviceClipBounds(s.context)};
}

// Closes the innermost save or layer when it is of the kind asked; its clip comes back.
void Close(State &s, QKDrawingContext &dc, bool layer) {
    if (s.open == 0 || s.frames[s.open - 1].layer != layer)
        return;
    const Frame &f = s.frames[--s.open];
    if (layer)
        dc.endLayer();
    else
        dc.restore();
    if (!f.buffered || !QKGfxContextIsValid(s.context))
        return;
    CHECK(SameRect(dc.getClip(), f.clip));
    CHECK(SameGfxRect(QKGfxContextGetDeviceClipBounds(s.context), f.device_clip));
}

// A clip narrowed or set to a rectangle lies inside it (the device pixels it covers are whole).
void CheckClipWithin(const QKDrawingContext &dc, const QKRectangle &rect) {
    QKRectangle clip = dc.getClip();
    if (clip.width == 0 || clip.height == 0)
        return;
    CHECK(clip.x >= rect.x && clip.y >= rect.y);
    CHECK(int32_t(clip.x) + clip.width <= int32_t(rect.x) + rect.width);
    CHECK(int32_t(clip.y) + clip.height <= int32_t(rect.y) + rect.height);
}

void Step(State &s, QKDrawingContext &dc, Reader &in, uint32_t type) {
    uint8_t op = in.byte() % 60;
    switch (op) {
    case 0:
    case 1:
        if (s.open == kMaxFrames)
            break;
        Open(s, dc, true);
        {
            QKGfxContextLayer *below = QKGfxContextGetLayer(s.context);
            if (op == 0) {
                dc.beginLayer(in.byte() & 1);
            } else {
                EffectWordsStep(in);
                CHECK(dc.beginLayerWithEffects(nullptr, in.rect()));
            }
            s.frames[s.open - 1].buffered = QKGfxContextGetLayer(s.context) != below;
        }
        break;
    case 2: Close(s, dc, true); break;
    case 3: CHECK(dc.getType() == type); break;
    case 4: {
        bool opaque = in.byte() & 1;
        CHECK(dc.changeOpaque(opaque));
        break;
    }
    case 5: dc.setPrintMode(); break;
    case 6:
        if (s.open == kMaxFrames)
            break;
        Open(s, dc, false);
        dc.save();
        break;
    case 7: Close(s, dc, false); break;
    case 8:
    case 9: {
        QKRectangle rect = in.rect();
        if (op == 8)
            dc.clipToRect(rect);
        else
            dc.setClip(rect);
        CheckClipWithin(dc, rect);
        break;
    }
    case 10: {
        // User space is the device's moved by whole pixels: the clip has the device clip's size.
        QKRectangle clip = dc.getClip();
        QKGfxRectangle device = QKGfxContextGetDeviceClipBounds(s.context);
        if (device.width > 0 && device.height > 0)
            CHECK(float(clip.width) == device.width && float(clip.height) == device.height);
        break;
    }
    case 11: dc.clearClip(); break;
    case 12: dc.setOrigin(in.coordinate(), in.coordinate()); break;
    case 13: dc.clearOrigin(); break;
    case 14: dc.setQuality(in.byte()); break;
    case 15:
        s.ink = in.byte();
        dc.setInk(s.ink);
        break;
    case 16: CHECK(dc.getInk() == s.ink); break;
    case 17:
        s.opacity = in.byte();
        dc.setOpacity(s.opacity);
        break;
    case 18: CHECK(dc.getOpacity() == s.opacity); break;
    case 19: dc.setForeground(in.color()); break;
    case 20: dc.setBackground(in.color()); break;
    case 21: DashStep(dc, in, s.context, s.line_style); break;
    case 22: {
        s.fill_style = int16_t(in.byte() % 5);
        bool with = in.byte() & 1;
        s.origin_x = in.coordinate(), s.origin_y = in.coordinate();
        dc.setFillStyle(s.fill_style, with ? s.pattern : nullptr, s.origin_x, s.origin_y);
        s.pattern_held = s.fill_style == kQKFillTiled && with && s.pattern != nullptr;
        break;
    }
    case 23: {
        int16_t style, x, y;
        QKPattern *held;
        dc.getFillStyle(style, held, x, y);
        CHECK(style == s.fill_style);
        CHECK((held != nullptr) == s.pattern_held);
        if (s.fill_style == kQKFillTiled)
            CHECK(x == s.origin_x && y == s.origin_y);
        break;
    }
    case 24:
        s.width = in.byte() & 1 ? in.half() : in.byte() % 8;
        s.line_style = in.byte() % 4, s.cap = in.half(), s.join = in.byte() % 4;
        dc.setLineAttributes(s.width, s.line_style, s.cap, s.join);
        break;
    case 25: {
        uint16_t w, style, cap, join;
        dc.getLineAttributes(w, style, cap, join);
        CHECK(w == s.width && style == s.line_style && join == s.join);
        CHECK(cap == uint16_t(s.cap & ~kQKCapFlagBits));
        break;
    }
    case 26:
        s.miter = in.byte() & 1 ? double(in.real()) : double(in.byte() % 9);
        if (!(s.miter >= 0 && s.miter <= 8))
            s.may_fail = true;
        dc.setMiterLimit(s.miter);
        break;
    case 27: CHECK(SameBits(dc.getMiterLimit(), s.miter)); break;
    case 28: GradientStep(dc, in); break;
    case 29: dc.drawLine(in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()); break;
    case 30:
    case 37: {
        QKPoint points[kMaxItems];
        uint16_t count = in.byte() % (kMaxItems + 1);
        for (uint16_t i = 0; i < count; i++)
            points[i] = in.byte() & 1 ? in.point() : QKPoint{int16_t(in.byte() % 80 - 8), int16_t(in.byte() % 80 - 8)};
        if (op == 30)
            dc.drawLines(count != 0 ? points : nullptr, count, in.byte() & 1);
        else
            dc.fillPolygon(count != 0 ? points : nullptr, count);
        break;
    }
    case 31: {
        QKSegment segments[kMaxItems];
        uint16_t count = in.byte() % (kMaxItems + 1);
        for (uint16_t i = 0; i < count; i++)
            segments[i] = {in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()};
        dc.drawSegments(count != 0 ? segments : nullptr, count);
        break;
    }
    case 32:
    case 33: {
        float x = in.byte() & 1 ? in.real() : float(in.coordinate()) / 4;
        int16_t y = in.coordinate();
        QKFont *font = in.byte() & 1 ? nullptr : &s.font;
        const QKString *text = in.byte() & 1 ? nullptr : s.text;
        bool image = in.byte() & 1;
        int32_t rtl = int32_t(in.byte() % 3), segmented = int32_t(in.byte() % 3);
        if (op == 32)
            dc.drawText(x, y, text, font, image, rtl, segmented);
        else
            dc.drawTextRun(x, y, text, in.word(), in.word(), font, image, rtl, segmented);
        break;
    }
    case 34: dc.drawRect(in.rect(), in.byte() & 1); break;
    case 35: dc.fillRect(in.rect(), in.byte() & 1); break;
    case 36: {
        QKRectangle rects[kMaxItems];
        uint16_t count = in.byte() % (kMaxItems + 1);
        for (uint16_t i = 0; i < count; i++)
            rects[i] = in.rect();
        dc.fillRects(count != 0 ? rects : nullptr, count);
        break;
    }
    case 38: dc.drawRoundRect(in.rect(), in.half(), in.byte() & 1); break;
    case 39: dc.fillRoundRect(in.rect(), in.half(), in.byte() & 1); break;
    case 40:
    case 41:
    case 42: {
        QKRectangle rect = in.rect();
        uint16_t start = in.half(), angle = in.half();
        bool inside = in.byte() & 1;
        if (op == 40)
            dc.drawArc(rect, start, angle, inside);
        else if (op == 41)
            dc.drawSegment(rect, start, angle, inside);
        else
            dc.fillArc(rect, start, angle, inside);
        break;
    }
    case 43:
    case 44: PathStep(s, dc, in, op == 44); break;
    case 45: {
        uint8_t bytes[16];
        for (uint8_t &b : bytes)
            b = in.byte();
        dc.drawEPS(bytes, in.byte() % 17, in.byte() & 1, in.word(), in.rect());
        break;
    }
    case 46: {
        uint32_t words[21];
        for (uint32_t &w : words)
            w = in.word();
        dc.reservedA(words);
        break;
    }
    case 47: ImageStep(s, dc, in); break;
    case 48: dc.drawLink(in.byte() & 1 ? nullptr : s.text, in.rect()); break;
    case 49: dc.reservedB(in.word(), in.word(), in.word()); break;
    case 50: {
        // No theme provider is installed here: nothing is drawn and the answer is false.
        QKThemeElement element = {};
        element.rect = in.rect();
        CHECK(!dc.drawTheme(int32_t(in.word()), element));
        break;
    }
    case 51:
    case 52: {
        // Direct drawing in between, balanced, as callers do it.
        QKGfxContextRef direct = nullptr;
        CHECK(dc.lockGfxContext(direct));
        CHECK(direct == s.context);
        QKGfxContextBeginPath(direct);
        QKGfxContextAddRectangle(direct, {float(in.byte() % 64), float(in.byte() % 64), 8, 8});
        QKGfxContextFill(direct);
        dc.unlockGfxContext(direct);
        break;
    }
    case 53: CHECK(dc.getClipRegion() == nullptr); break;
    case 54: dc.setClipRegion(nullptr); break;
    case 55: CHECK(dc.getDepth() == 32); break;
    case 56:
    case 57:
    case 58:
    case 59: {
        QKColor c = op == 56 ? dc.getBlack() : op == 57 ? dc.getWhite() : op == 58 ? dc.getGray()
                                                                                    : dc.getBackgroundColor();
        // Each is a grey: the three channels agree.
        CHECK(c.red == c.green && c.green == c.blue);
        break;
    }
    default: break;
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

// A stroke's polygon grows with the geometry, not with the bytes that describe it: a pen up
// to 65535 wide reaches the 64 x 64 pixels from anywhere in the 16-bit plane, so no dash or
// curve of an outline of that size can be left out, and each dash costs the rasteriser its
// edges (a dashed outline round the whole plane, some 260000 units at a period of a few, asks
// for tens of megabytes). The bound that catches a length taken on trust starts higher here.
constexpr size_t kDrawingAllocationFloor = size_t(64) << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKFuzzBoundAllocations(size, kDrawingAllocationFloor);
    {
        State *s = new State;
        Reader in(data, size);
        uint8_t first = in.byte();
        if (QKGfxContextCreateWithPixels(kSize, kSize, kStrideWords * 4, s->pixels(), true, s->context)) {
            Prepare(*s, in);
            bool snapshot = first & 1;
            QKGraphicsContext *dc = snapshot ? new QKSnapshotGraphicsContext(s->context)
                                             : new QKGraphicsContext(s->context);
            uint32_t type = snapshot ? kQKDrawingContextSnapshot : kQKDrawingContextGraphics;
            for (uint32_t steps = 0; in.more() && steps < kMaxSteps; steps++) {
                Step(*s, *dc, in, type);
                CheckGuards(*s);
                CheckContext(*s);
            }
            // The sequence's open saves and layers, innermost first.
            while (s->open > 0)
                Close(*s, *dc, s->frames[s->open - 1].layer);
            CheckGuards(*s);
            CheckContext(*s);
            delete dc;
        }
        delete s;
    }
    QKFuzzLiftAllocationBound();
    return 0;
}
