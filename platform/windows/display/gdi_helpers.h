// Small GDI functions that the stack window, the snapshot, the backdrop, the theme, the
// clipboard and printing share: DIB sections of the three kinds the engine uses, a drawing
// done twice to recover its alpha, an engine bitmap as a colour DIB and a 1-bit mask,
// metafile data played with an optional mask, arcs on a pair of device contexts and a font's
// size. They keep no state but one shared memory device context. Main thread only.
//
// Every function answers false (or none) when a GDI object cannot be made, and deletes what
// it made before.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "util/geometry.h"

struct QKImageBitmap;
struct QKGfxImage;

// A 32-bit top-down DIB section (BITMAPV4HEADER, masks 0x00FF0000, 0x0000FF00, 0x000000FF
// and alpha 0xFF000000): pixels 0xAARRGGBB, width * 4 bytes a row.
bool QKWindowsCreateDIBSection32(HDC dc, uint32_t width, uint32_t height, HBITMAP &r_bitmap, void *&r_pixels);
// 1-bit top-down DIB sections, rows padded to 32 bits: A's colour table is {black, white},
// B's {white, black}.
bool QKWindowsCreateMaskDIBSectionA(HDC dc, uint32_t width, uint32_t height, HBITMAP &r_bitmap, void *&r_bits);
bool QKWindowsCreateMaskDIBSectionB(HDC dc, uint32_t width, uint32_t height, HBITMAP &r_bitmap, void *&r_bits);

// The process's memory device context compatible with the screen, made at first use and
// kept for the life of the process; none when it cannot be made.
HDC QKWindowsEnsureSharedDC();

// Draws through the callback twice, over black and over white, in the shared context and
// recovers each pixel's alpha from the difference: the result is premultiplied, its flags
// set from what the two drawings show. The bitmap is the caller's.
typedef void (*QKWindowsDrawCallback)(HDC dc, void *data);
bool QKWindowsRenderWithAlpha(uint32_t width, uint32_t height, QKWindowsDrawCallback draw, void *data,
                              QKImageBitmap *&r_bitmap);

// A 32-bit DIB of the (premultiplied) bitmap and, when it has transparency, a variant-B
// mask of its alpha; with partial alpha the colour DIB is composited over white. The mask is
// none for an opaque bitmap.
bool QKWindowsBitmapToDIBs(HDC dc, const QKImageBitmap &bitmap, HBITMAP &r_color, HBITMAP &r_mask);
// The same for a graphics-layer image, its transparency read from its pixels.
bool QKWindowsImageToDIBs(HDC dc, QKGfxImage *image, HBITMAP &r_color, HBITMAP &r_mask);

// Plays placeable Windows or enhanced metafile data into the rectangle; with a mask context
// every shape is played there as well, in white. Data of neither kind, or too short for
// what is read of it, plays nothing (false).
bool QKWindowsPlayMetafile(HDC dc, HDC mask_dc, const void *data, size_t size, const QKRectangle &rect);

// An arc (a pie when filled) from angle a to angle b (degrees, counter-clockwise) in the
// bounding box, on the context and on the mask context when one is given. a = b draws
// nothing; a = b + 360 draws the whole ellipse.
void QKWindowsDrawArc(HDC dc, HDC mask_dc, bool filled, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t angle_a, int32_t angle_b);

// -height × scale / 256 of the font's LOGFONTA height; 0 when the font cannot be read.
double QKWindowsFontPointSize(double scale, HFONT font);
