// The colour tables behind the display's colour operations (QKDisplay::parseColor and the
// rest, display.h): the 552 colour names, the 256-colour number table and the palette.
// Colour texts are three numbers "r,g,b", one number naming an entry of the number table,
// "#" and hexadecimal digits, or one of the names.
#pragma once

#include "foundation/foundation.h"
#include "util/color.h"

struct QKColorNameEntry {
    const char *name;
    uint8_t red, green, blue;
};
constexpr uint32_t kQKColorNameCount = 552;
extern const QKColorNameEntry kQKColorNames[];

// Flags of a colour whose three channels were given by a name or a "#" text.
constexpr uint8_t kQKColorFlagsAllChannels = 7;
