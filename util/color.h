// The colour record that values, objects and the display share.
#pragma once

#include <cstdint>

// A colour: pixel word 0x00RRGGBB (the display's conversion from channels sets the top
// byte), 16-bit channels (an 8-bit value v is v * 257), a flags byte.
struct QKColor {
    uint32_t pixel;
    uint16_t red;
    uint16_t green;
    uint16_t blue;
    uint8_t flags;
};
