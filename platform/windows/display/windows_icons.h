// Icons and cursors made from engine bitmaps, for image cursors and the status icon.
#pragma once

#include <windows.h>

#include <cstdint>

struct QKImageBitmap;

// The bitmap (its pixels taken as premultiplied) scaled to width x height into a 32-bit
// colour bitmap with a cleared mask; a cursor carries the hot spot, an icon (0, 0). False
// with no handle when a bitmap or the icon cannot be made, or a size is 0 or too large.
bool QKWindowsCreateIconFromBitmap(const QKImageBitmap *bitmap, uint32_t width, uint32_t height, bool is_cursor,
                                   int32_t hot_x, int32_t hot_y, HICON &r_icon);
