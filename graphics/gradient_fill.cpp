// The gradient record, its ramp text and its stack-file form (see gradient_fill.h).
#include "graphics/gradient_fill.h"

#include "foundation/string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kRecordHead = 15;
constexpr uint32_t kStopBytes = 6;
constexpr uint32_t kMaxStops = 255;

// The two offsets must differ, or this divides by zero; callers test for that or pass constants. A
// span of 65535 gives 65280, one of 32768 gives 130560, and a span of 1 still fits in 32 bits.
uint32_t Scale(uint32_t from, uint32_t to) {
    return 0xff000000u / (to - from);
}

// Writes big-endian and moves the cursor on by two. Bits above the low 16 are dropped, which lets
// QKGradientFillSave pass a whole colour word to store its lower half.
void Put16(uint8_t *&x_out, uint32_t v) {
    *x_out++ = uint8_t(v >> 8);
    *x_out++ = uint8_t(v);
}

uint32_t Get16(const uint8_t *p) {
    return uint32_t(p[0]) << 8 | p[1];
}

// The ramp text as it is read: one number at a time, each ended by a comma, a line feed
// or the end of the text (the delimiter is consumed).
struct RampReader {
    QKStringRef text;
    uint32_t length;
    uint32_t at = 0;
    char last = 0;

    bool more() const { return at < length; }

    // Consumes one field whether or not it parses, so the next call starts at the following one.
    // last becomes the delimiter that ended the field, or 0 at the end of the text. A field over
    // 63 characters is cut to its first 63, and on failure r_value keeps its earlier value.
    bool number(double &r_value) {
        char buffer[64];
        uint32_t n = 0;
        last = 0;
        while (at < length) {
            char c = QKStringGetNativeCharAtIndex(text, at++);
            if (c == ',' || c == '\n') {
                last = c;
                break;
            }
            if (n + 1 < sizeof(buffer))
                buffer[n++] = c;
        }
        buffer[n] = 0;
        char *end = nullptr;
        double v = std::strtod(buffer, &end);
        if (end == buffer)
            return false;
        // A trailing carriage return is let through, so text with CR LF line ends parses. strtod
        // also accepts inf and nan, which isfinite turns away.
        while (*end == ' ' || *end == '\t' || *end == '\r')
            end++;
        if (*end != 0 || !std::isfinite(v))
            return false;
        r_value = v;
        return true;
    }

    bool component(uint32_t &r_value) {
        double v = 0;
        if (!number(v))
            return false;
        // Values are pinned before the conversion and fractions cut off: -5 becomes 0, 300 becomes
        // 255 and 127.9 becomes 127.
        r_value = v <= 0 ? 0 : v >= 255 ? 255 : uint32_t(v);
        return true;
    }

    // Passes over blank lines and other filler after a stop, so that trailing line feeds do not
    // read as one more stop.
    void skipToNumber() {
        while (at < length) {
            char c = QKStringGetNativeCharAtIndex(text, at);
            if ((c >= '0' && c <= '9') || c == '+' || c == '-')
                break;
            at++;
        }
    }
};

} // namespace

// The named kinds run from 3 to 9 without a gap, so a range test is enough. The stop tests let
// setGradient read the ramp without checking again.
bool QKGradientFill::drawable() const {
    uint32_t k = kind();
    return k >= kQKGradientLinear && k <= kQKGradientSqrtXY && stop_count != 0 && ramp != nullptr;
}

void QKGradientFillUnsetGeometry(QKGradientFill &x_gradient) {
    x_gradient.saved = {};
    x_gradient.saved.old_origin.x = kQKGradientUnset;
}

// Pairs with equal offsets and the last stop are left untouched, so callers set difference to 0
// beforehand. Comparing i + 1 with count keeps an empty array from wrapping round.
void QKGradientFillComputeScales(QKGradientStop *stops, uint32_t count) {
    for (uint32_t i = 0; i + 1 < count; i++)
        if (stops[i + 1].offset != stops[i].offset)
            stops[i].difference = Scale(stops[i].offset, stops[i + 1].offset);
}

bool QKGradientFillCreateEmpty(QKGradientFill *&r_gradient) {
    QKGradientFill *g = nullptr;
    if (!QKMemoryNew(sizeof(QKGradientFill), g))
        return false;
    *g = {};
    g->repeat = 1;
    QKGradientFillUnsetGeometry(*g);
    r_gradient = g;
    return true;
}

bool QKGradientFillCreateDefault(QKGradientFill *&r_holder, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    QKGradientFill *g = nullptr;
    if (!QKGradientFillCreateEmpty(g))
        return false;
    if (!QKMemoryNewArray(2, sizeof(QKGradientStop), g->ramp)) {
        QKMemoryDelete(g);
        return false;
    }
    g->flags = kQKGradientLinear;
    g->stop_count = 2;
    // A 16-bit corner plus a 16-bit extent can leave the point range: x 32000 with width 2000 puts
    // the centre at 33000, pinned to 32767. For x 10 and width 200 the centre is 110 and primary.x
    // is 185.
    auto at = [](int32_t base, int32_t offset) { return int16_t(std::clamp<int32_t>(base + offset, -32768, 32767)); };
    g->origin = {at(x, width / 2), at(y, height / 2)};
    g->primary = {at(x, 7 * int32_t(width) / 8), at(y, height / 2)};
    g->secondary = {at(x, width / 2), at(y, 7 * int32_t(height) / 8)};
    g->ramp[0] = {0, 0xff000000u, 0xff000000u, Scale(0, 65535)};
    g->ramp[1] = {65535, 0xffffffffu, 0xffffffffu, 0};
    r_holder = g;
    return true;
}

QKGradientFill *QKGradientFillCopy(const QKGradientFill *gradient) {
    if (gradient == nullptr)
        return nullptr;
    QKGradientFill *g = nullptr;
    if (!QKGradientFillCreateEmpty(g))
        return nullptr;
    g->flags = gradient->flags;
    g->repeat = gradient->repeat;
    g->origin = gradient->origin, g->primary = gradient->primary, g->secondary = gradient->secondary;
    // stop_count is set after the array exists, so the copy never claims stops it has no memory
    // for. A source with a count but no ramp is copied as empty.
    if (gradient->stop_count != 0 && gradient->ramp != nullptr) {
        if (!QKMemoryNewArray(gradient->stop_count, sizeof(QKGradientStop), g->ramp)) {
            QKMemoryDelete(g);
            return nullptr;
        }
        std::memcpy(g->ramp, gradient->ramp, gradient->stop_count * sizeof(QKGradientStop));
        g->stop_count = gradient->stop_count;
    }
    return g;
}

void QKGradientFillDestroy(QKGradientFill *gradient) {
    if (gradient == nullptr)
        return;
    QKMemoryDeleteArray(gradient->ramp);
    QKMemoryDelete(gradient);
}

bool QKGradientFillParseRamp(QKStringRef text, QKGradientStop *&r_stops, uint8_t &r_count, bool &r_out_of_memory) {
    r_out_of_memory = false;
    QKGradientStop stops[kMaxStops];
    uint32_t count = 0;
    bool well_formed = true, out_of_order = false;
    RampReader reader{text, text != nullptr ? QKStringGetLength(text) : 0};
    while (reader.more() && count < kMaxStops) {
        double position = 0;
        uint32_t red = 0, green = 0, blue = 0, alpha = 255;
        bool ok = reader.number(position);
        // The reader is called before ok is tested; the other order would stop at the first bad
        // field and leave the rest of the line unread.
        ok = reader.component(red) && ok;
        ok = reader.component(green) && ok;
        ok = reader.component(blue) && ok;
        if (reader.more() && reader.last != '\n')
            ok = reader.component(alpha) && ok;
        reader.skipToNumber();
        if (!ok)
            well_formed = false;
        position = std::clamp(position, 0.0, 1.0);
        // The nudge pairs with the one in QKGradientFillFormatRamp so that offsets survive five
        // decimals. Offset 2 is 0.0000305 and is written, nudged, as 0.00004; read back, 0.000045
        // * 65535 is 2.95, which truncates to 2.
        uint32_t offset = std::min<uint32_t>(uint32_t((position + double(kQKGradientEpsilon)) * 65535.0), 65535);
        uint32_t color = alpha << 24 | red << 16 | green << 8 | blue;
        stops[count] = {offset, color, color, 0};
        if (count != 0) {
            // Taking min and max keeps a descending pair from wrapping the unsigned subtraction.
            // Such a value is provisional and is redone after the sort.
            if (offset != stops[count - 1].offset)
                stops[count - 1].difference = Scale(std::min(offset, stops[count - 1].offset),
                                                    std::max(offset, stops[count - 1].offset));
            if (offset < stops[count - 1].offset)
                out_of_order = true;
        }
        count++;
    }
    if (out_of_order) {
        // Stable, so that stops sharing an offset, which make a hard edge, keep their order in the
        // text. The old scales belong to former neighbours and are cleared before the recount.
        std::stable_sort(stops, stops + count,
                         [](const QKGradientStop &a, const QKGradientStop &b) { return a.offset < b.offset; });
        for (uint32_t i = 0; i < count; i++)
            stops[i].difference = 0;
        QKGradientFillComputeScales(stops, count);
    }
    QKGradientStop *out = nullptr;
    if (count != 0) {
        if (!QKMemoryNewArray(count, sizeof(QKGradientStop), out)) {
            r_out_of_memory = true;
            return false;
        }
        std::memcpy(out, stops, count * sizeof(QKGradientStop));
    }
    r_stops = out;
    r_count = uint8_t(count);
    return well_formed;
}

bool QKGradientFillFormatRamp(const QKGradientStop *stops, uint32_t count, QKStringRef &r_text) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        const QKGradientStop &s = stops[i];
        double position = double(s.offset) / 65535.0 + double(kQKGradientEpsilon);
        uint32_t a = s.color >> 24, r = s.color >> 16 & 255, g = s.color >> 8 & 255, b = s.color & 255;
        bool ok = a == 255 ? QKStringAppendFormat(text, "%s%.5f,%u,%u,%u", i != 0 ? "\n" : "", position, r, g, b)
                           : QKStringAppendFormat(text, "%s%.5f,%u,%u,%u,%u", i != 0 ? "\n" : "", position, r, g, b, a);
        if (!ok) {
            QKValueRelease(text);
            return false;
        }
    }
    r_text = text;
    return true;
}

uint32_t QKGradientFillMeasure(const QKGradientFill *gradient) {
    return gradient == nullptr ? 0 : kRecordHead + kStopBytes * gradient->stop_count;
}

void QKGradientFillSave(const QKGradientFill *gradient, uint8_t *bytes) {
    const QKGradientFill &g = *gradient;
    uint8_t *out = bytes;
    *out++ = uint8_t((g.kind() << 4) | (g.quality() & 3) << 2 | (g.mirror() ? 2 : 0) | (g.wrap() ? 1 : 0));
    *out++ = g.repeat;
    *out++ = g.stop_count;
    for (const QKGradientPoint &p : {g.origin, g.primary, g.secondary}) {
        Put16(out, uint16_t(p.x));
        Put16(out, uint16_t(p.y));
    }
    // hw_color and difference are not written; QKGradientFillLoad rebuilds them from the colour
    // and the offsets.
    for (uint32_t i = 0; i < g.stop_count; i++) {
        Put16(out, g.ramp[i].offset);
        Put16(out, g.ramp[i].color >> 16);
        Put16(out, g.ramp[i].color);
    }
}

bool QKGradientFillLoad(QKGradientFill &x_gradient, const uint8_t *bytes, uint32_t length, uint32_t &r_needed) {
    // When the answer is false and length is at least r_needed, memory ran out. The gradient is
    // first written to after the last point of failure, so it is unchanged on false.
    r_needed = kRecordHead;
    if (length < kRecordHead)
        return false;
    uint32_t n = bytes[2];
    r_needed = kRecordHead + kStopBytes * n;
    if (length < r_needed)
        return false;
    QKGradientStop *stops = nullptr;
    if (n != 0 && !QKMemoryNewArray(n, sizeof(QKGradientStop), stops))
        return false;
    const uint8_t *p = bytes + kRecordHead;
    for (uint32_t i = 0; i < n; i++, p += kStopBytes) {
        uint32_t color = Get16(p + 2) << 16 | Get16(p + 4);
        stops[i] = {Get16(p), color, color, 0};
    }
    QKGradientFillComputeScales(stops, n);
    uint8_t f = bytes[0];
    // Flag bits above the low byte are kept. Byte 0x36 reads as kind 3, quality 1, mirror on and
    // wrap off, giving low flags 0x53.
    x_gradient.flags = (x_gradient.flags & ~0xffu) | uint32_t(f >> 4) | uint32_t(f >> 2 & 3) << 4 |
                       ((f & 2) != 0 ? kQKGradientFlagMirror : 0) | ((f & 1) != 0 ? kQKGradientFlagWrap : 0);
    x_gradient.repeat = bytes[1];
    QKGradientPoint *points[3] = {&x_gradient.origin, &x_gradient.primary, &x_gradient.secondary};
    for (uint32_t i = 0; i < 3; i++)
        *points[i] = {int16_t(Get16(bytes + 3 + 4 * i)), int16_t(Get16(bytes + 5 + 4 * i))};
    QKMemoryDeleteArray(x_gradient.ramp);
    x_gradient.ramp = stops;
    x_gradient.stop_count = uint8_t(n);
    return true;
}
