// JPEG through libjpeg's IJG interface: the loader (image_formats.h creates it) reads over a
// source manager of 4096-byte stream reads, and the writer over a destination manager of
// 4096-byte stream writes; library errors long-jump back to the running operation, which frees
// what it made. The loader adds three things of its own: Adobe CMYK (inverted samples), an
// embedded ICC profile handed to the display's colour transforms, and the EXIF orientation,
// applied to the pixels so that the picture stands upright.
#pragma once

#include <cstdint>

struct jpeg_marker_struct;

// The ICC profile carried by the saved APP2 markers of the list: each marker's data is
// "ICC_PROFILE\0", its sequence number (1 .. total), the total, then its piece. Every marker
// must give the same total and every number 1 .. total must stand exactly once; the pieces are
// joined in sequence order into a block of the caller's (QKMemoryDeallocate). Any other set,
// or an empty join, is no profile: null and 0. False only when the block cannot be allocated.
bool QKJPEGReadICCProfile(const jpeg_marker_struct *markers, uint8_t *&r_profile, uint32_t &r_length);

// The orientation (tag 274 of the first directory) of an APP1 marker's data: "Exif\0\0", then
// a TIFF header "II" or "MM", 42, and the offset of the first directory. False when the data
// holds no such block, the directory lies beyond it, or the tag is absent.
bool QKJPEGReadExifOrientation(const uint8_t *data, uint32_t length, uint32_t &r_orientation);
