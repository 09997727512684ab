// The Macintosh look's built-in icons: four hidden 16 x 16 GIF images made once from the
// engine's own data (images/image_builtin_icon_data.h, written by
// tools/make_builtin_icons.py), parented to the dispatcher and kept open. Check boxes and
// radio buttons of that look draw their glyphs with them.
#pragma once

#include <cstdint>

class QKImage;

enum : uint32_t {
    kQKBuiltinIconCheckOff = 0,
    kQKBuiltinIconCheckOn = 1,
    kQKBuiltinIconRadioOff = 2,
    kQKBuiltinIconRadioOn = 3,
    kQKBuiltinIconCount = 4,
};

// Makes the four images when they are not there yet; nothing without a dispatcher. An
// image that cannot be made is left out (the look then draws that glyph itself).
void QKImageCreateBuiltinIcons();
// The icon, or null when it was not made.
QKImage *QKImageGetBuiltinIcon(uint32_t index);
// Closes and deletes them (engine close).
void QKImageDestroyBuiltinIcons();
