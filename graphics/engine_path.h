// The engine's own path and gradient records, as graphics draw them and the drawing context
// takes them.
//
// Minimal form (controls): the graphic control builds, edits and stores paths and gradients;
// until then they are plain records that the caller fills, and only what drawing reads is
// here. A path's points are its own count long, however many its commands ask for.
#pragma once

#include <cstdint>

// Path commands; any other byte is skipped.
enum : uint8_t {
    kQKPathEnd = 0,
    kQKPathMove = 1,
    kQKPathLine = 2,
    kQKPathCubic = 3,
    kQKPathQuadratic = 4,
    kQKPathClose = 5,
};

// Points are 24.8 fixed point: value / 256 pixels.
struct QKPathPoint {
    int32_t x, y;
};

struct QKPath {
    const uint8_t *commands;
    uint32_t command_count;
    const QKPathPoint *points;
    uint32_t point_count;

    // The points the commands use up to the end command (or the last command): three per
    // cubic, two per quadratic, one per move or line.
    uint32_t countPoints() const {
        uint32_t n = 0;
        for (uint32_t i = 0; i < command_count && commands[i] != kQKPathEnd; i++)
            n += commands[i] == kQKPathCubic ? 3 : commands[i] == kQKPathQuadratic ? 2
                 : commands[i] == kQKPathMove || commands[i] == kQKPathLine ? 1 : 0;
        return n;
    }
};

// Gradient kinds (the low 4 bits of the first word).
constexpr uint32_t kQKGradientNone = 0;
constexpr uint32_t kQKGradientLinear = 3;
constexpr uint32_t kQKGradientRadial = 4;
constexpr uint32_t kQKGradientConical = 5;
constexpr uint32_t kQKGradientDiamond = 6;
constexpr uint32_t kQKGradientSpiral = 7;
constexpr uint32_t kQKGradientXY = 8;
constexpr uint32_t kQKGradientSqrtXY = 9;

// 16 bytes a stop: offset (0-65535) and colour word.
struct QKGradientStop {
    uint32_t offset;
    uint32_t color;
    uint32_t reserved[2];
};

// The first word: kind in bits 0-3, quality bits 4-5 (1 good), mirror bit 6, wrap bit 7, the
// repeat count in bits 8-15 and the stop count in bits 16-23; the stops array holds that
// many. Then the origin, primary and secondary points.
struct QKGradientFill {
    uint32_t header;
    const QKGradientStop *stops;
    int16_t origin_x, origin_y;
    int16_t primary_x, primary_y;
    int16_t secondary_x, secondary_y;

    uint32_t kind() const { return header & 15; }
    uint32_t quality() const { return header >> 4 & 3; }
    bool mirror() const { return (header >> 6 & 1) != 0; }
    bool wrap() const { return (header >> 7 & 1) != 0; }
    uint32_t repeats() const { return header >> 8 & 255; }
    uint32_t stopCount() const { return stops == nullptr ? 0 : header >> 16 & 255; }
};
