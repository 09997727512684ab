// The export dispatch: format codes to writers, the raw-pixel and palette-index writers that
// have no file header, the export options of a script's array, and the paint compression
// (the stored form of a set or painted image).
#pragma once

#include "foundation/foundation.h"
#include "images/formats/image_compressed.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_handle.h"

#include <cstdint>

class QKExecutionContext;

// Format codes of the export command's words. Every code not named a writer here (6 the
// NetPBM words, 11 "xbm", 12 "xwd", 17 "raw" among them) writes binary PPM.
constexpr uint32_t kQKImageExportGIF = 4;
constexpr uint32_t kQKImageExportJPEG = 5;
constexpr uint32_t kQKImageExportPaint = 6;
constexpr uint32_t kQKImageExportPNG = 7;
constexpr uint32_t kQKImageExportXBM = 11;
constexpr uint32_t kQKImageExportXWD = 12;
constexpr uint32_t kQKImageExportRawWord = 17;
constexpr uint32_t kQKImageExportARGB = 18;
constexpr uint32_t kQKImageExportABGR = 19;
constexpr uint32_t kQKImageExportRGBA = 20;
constexpr uint32_t kQKImageExportBGRA = 21;
constexpr uint32_t kQKImageExportPaletteIndexCode = 26;
constexpr uint32_t kQKImageExportBMPCode = 27;

// Codes 17-21 and 26, the forms without a file header.
bool QKImageExportIsRawFormat(uint32_t format);

// Bit 0 and the density when the array has a "density" entry (any case) that converts to a
// finite number from 0 to 2^32 - 1 (other values would be undefined once stored); always
// true.
bool QKImageExportGetOptions(QKExecutionContext &ctxt, QKArrayRef array, QKImageExportOptions &r_options);

// A palette request: 0 none, 1 the fixed (web) palette, 2 an optimised palette of count
// colours, 3 the count colours given.
constexpr uint32_t kQKImagePaletteNone = 0;
constexpr uint32_t kQKImagePaletteFixed = 1;
constexpr uint32_t kQKImagePaletteOptimised = 2;
constexpr uint32_t kQKImagePaletteGiven = 3;
struct QKImagePaletteRequest {
    uint32_t kind;
    const QKColor *colors;
    uint32_t count;
};

// The bitmap mapped to the requested palette (1 the web palette, 2 a median cut, 3 the
// given colours) for a palette-indexed format, one entry kept for the transparent pixels when
// transparency is asked for and there are some; false for another kind or when the palette or
// the indexed bitmap cannot be made.
bool QKImageBitmapQuantizeForExport(const QKImageBitmap *bitmap, const QKImagePaletteRequest &request, bool dither,
                                    bool transparency, QKImageIndexedBitmap *&r_indexed);

// The writer of the code; options may be null.
bool QKImageExport(const QKImageBitmap *bitmap, uint32_t format, bool dither, const QKImageExportOptions *options,
                   QKFileHandle *stream, uint32_t &r_written);
// GIF, PNG and palette rows write the palette bitmap itself; other codes its expansion.
bool QKImageExportIndexed(const QKImageIndexedBitmap *indexed, uint32_t format, const QKImageExportOptions *options,
                          QKFileHandle *stream, uint32_t &r_written);
// Through the requested palette when there is one, then the PBM mask into the mask stream
// when one is given.
bool QKImageExportWithMask(const QKImageBitmap *bitmap, uint32_t format, const QKImagePaletteRequest *palette,
                           bool dither, const QKImageExportOptions *options, QKFileHandle *stream,
                           QKFileHandle *mask_stream);
// Four bytes a pixel in the code's order (18 ARGB, 19 ABGR, 20 RGBA, 21 BGRA), no header.
bool QKImageExportRaw(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t format, uint32_t &r_written);
// The exact palette form's index rows; false for more than 256 colours or partial alpha.
bool QKImageExportPaletteIndexes(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written);
// Rows of 1, 2, 4 or 8 bits an index (by the colours used), first pixel in the most
// significant bits, each row whole bytes; no header, no palette.
bool QKImageExportPaletteRows(const QKImageIndexedBitmap *indexed, QKFileHandle *stream, uint32_t &r_written);

// The stored form under the "paintcompression" setting: run-length for 6 unless the bitmap
// has partial alpha, else the bytes of a GIF (4), JPEG (5) or PNG (anything else).
bool QKImageCompressWithPaintCompression(const QKImageBitmap *bitmap, bool dither, QKImageCompressed *&r_record);
