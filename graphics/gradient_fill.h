// The gradient record a graphic fills or strokes with: kind, quality, mirror, wrap and
// repeat, three points that place the ramp on the card, the saved geometry the graphic
// rescales it from, and the ramp of colour stops. The drawing context hands it to the
// graphics layer as a gradient function, stops and an affine transform.
//
// Stack-file form, big-endian, 15 + 6n bytes:
//
//   u8   bits 4-7 kind, bits 2-3 quality, bit 1 mirror, bit 0 wrap
//   u8   repeat
//   u8   n, the stop count
//   3 x (i16 x, i16 y)   origin, primary, secondary
//   n x (u16 offset, u32 colour ARGB)
//
// Ramp text: one line a stop, "%.5f,%d,%d,%d" (position, red, green, blue) for an opaque
// stop, with ",%d" alpha appended otherwise.
#pragma once

#include "foundation/value.h"

#include <cstdint>

// Kinds (flags bits 0-3).
constexpr uint32_t kQKGradientNone = 0;
constexpr uint32_t kQKGradientLinear = 3;
constexpr uint32_t kQKGradientRadial = 4;
constexpr uint32_t kQKGradientConical = 5;
constexpr uint32_t kQKGradientDiamond = 6;
constexpr uint32_t kQKGradientSpiral = 7;
constexpr uint32_t kQKGradientXY = 8;
constexpr uint32_t kQKGradientSqrtXY = 9;

constexpr uint32_t kQKGradientFlagKind = 0xf;
constexpr uint32_t kQKGradientFlagQuality = 0x30;
constexpr uint32_t kQKGradientFlagMirror = 0x40;
constexpr uint32_t kQKGradientFlagWrap = 0x80;

// Four words: offset (0-65535 for 0.0-1.0), colour (ARGB), the colour again (a working
// copy) and the scale towards the next stop, 0xff000000 / (next offset - offset).
struct QKGradientStop {
    uint32_t offset;
    uint32_t color;
    uint32_t hw_color;
    uint32_t difference;
};
static_assert(sizeof(QKGradientStop) == 16, "four words a stop");

struct QKGradientPoint {
    int16_t x, y;
};

// The points relative to the reference rectangle; old_origin.x == -32768 means unset.
struct QKGradientGeometry {
    QKGradientPoint old_origin, old_primary, old_secondary;
    int16_t old_x, old_y;
    uint16_t old_width, old_height;
};

constexpr int16_t kQKGradientUnset = -32768;

struct QKGradientFill {
    uint32_t flags;
    uint8_t repeat;
    uint8_t stop_count;
    QKGradientPoint origin, primary, secondary;
    QKGradientGeometry saved;
    QKGradientStop *ramp;

    uint32_t kind() const { return flags & kQKGradientFlagKind; }
    uint32_t quality() const { return (flags & kQKGradientFlagQuality) >> 4; }
    bool mirror() const { return (flags & kQKGradientFlagMirror) != 0; }
    bool wrap() const { return (flags & kQKGradientFlagWrap) != 0; }
    // The kind the drawing takes: one outside the table draws as none.
    bool drawable() const;
};

// 0.000005 as a single-precision float, the offset rounding of the ramp text.
constexpr float kQKGradientEpsilon = 0.000005f;

// A new default gradient for the rectangle into the holder (the old one, if any, is the
// caller's): linear, normal, repeat 1, black to white, points at the centre, 7/8 of the
// width and 7/8 of the height. False when memory runs out (the holder unchanged).
bool QKGradientFillCreateDefault(QKGradientFill *&r_holder, int16_t x, int16_t y, uint16_t width, uint16_t height);
// A new empty gradient (no stops, kind none, repeat 1, geometry unset).
bool QKGradientFillCreateEmpty(QKGradientFill *&r_gradient);
// Flags, repeat, the points and the stops; the saved geometry unset. Null for null or
// when memory runs out.
QKGradientFill *QKGradientFillCopy(const QKGradientFill *gradient);
void QKGradientFillDestroy(QKGradientFill *gradient);
// Marks the saved geometry unset.
void QKGradientFillUnsetGeometry(QKGradientFill &x_gradient);
// Every stop's scale from its offset and the next one's.
void QKGradientFillComputeScales(QKGradientStop *stops, uint32_t count);

// Parses the text into a new array of at most 255 stops (null for none); false when the
// text is malformed (the stops read are handed out all the same) or memory runs out
// (r_out_of_memory set, nothing handed out).
bool QKGradientFillParseRamp(QKStringRef text, QKGradientStop *&r_stops, uint8_t &r_count, bool &r_out_of_memory);
// The ramp text of the stops; false when memory runs out.
bool QKGradientFillFormatRamp(const QKGradientStop *stops, uint32_t count, QKStringRef &r_text);

// The record's length in the stack file.
uint32_t QKGradientFillMeasure(const QKGradientFill *gradient);
// Writes the record into bytes of at least QKGradientFillMeasure bytes.
void QKGradientFillSave(const QKGradientFill *gradient, uint8_t *bytes);
// Reads a record from the bytes: false when they are fewer than the record needs (with
// r_needed the length the bytes seen so far ask for, 15 before the stop count is known)
// or memory runs out. The previous stops are freed, the scales recomputed.
bool QKGradientFillLoad(QKGradientFill &x_gradient, const uint8_t *bytes, uint32_t length, uint32_t &r_needed);
