// The engine's own path record, as graphics draw it and the drawing context takes it.
//
// Minimal form (controls): the legacy path's constructors are not built; until then a path is
// a plain record that the caller fills, and only what drawing reads is here. A path's points
// are its own count long, however many its commands ask for.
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
