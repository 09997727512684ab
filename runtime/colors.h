// Colour texts and colour records: the display's parser of the colour texts (three
// numbers "r,g,b", one number naming an entry of the 256-colour number table, "#" and
// hexadecimal digits, or one of the 552 colour names), its palette and its pixel words.
// The display's colour operations are these.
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

// pixel := 0xFF000000 plus the high bytes of red, green and blue at bits 16, 8 and 0.
void QKColorPixelFromChannels(QKColor &x_color);
// The channels from the pixel's bytes, each byte * 257.
void QKColorChannelsFromPixel(QKColor &x_color);
// Palette entry 0-255 as pixel (0x00RRGGBB) and channels; above 255 black.
void QKColorFromPaletteIndex(uint32_t index, QKColor &r_color);

// Parses a colour text into the channels. r_name (may be null) is released and cleared
// first; a text given by name is kept in it (retained). Numeric texts leave the flags and
// keep no name. False, the colour unchanged, when the text is not a colour.
bool QKColorParse(QKStringRef text, QKColor &x_color, QKStringRef *r_name);
bool QKColorLookup(QKStringRef text, QKColor &x_color);
// The "#" and name forms only.
bool QKColorParseName(QKStringRef text, QKColor &x_color);
// The names in table order, one per line.
bool QKColorListNames(QKStringRef &r_list);
