// The export dispatch and the paint compression: see image_export.h.
#include "images/formats/image_export.h"

#include "images/palette.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "script/execution_context.h"

#include <cmath>
#include <cstring>

namespace {

// A count of 0 succeeds without touching the stream, so a zero-width row is not taken for a failed
// write.
bool Write(QKFileHandle *stream, const void *bytes, uint32_t count) {
    return count == 0 || QKSystemWrite(bytes, 1, count, stream) == kQKSystemStreamOk;
}

// The stride is in bytes, hence the division by 4 for a pixel pointer. The product is taken in
// size_t, so a tall bitmap does not wrap it at 32 bits.
const uint32_t *Row(const QKImageBitmap *bitmap, uint32_t y) {
    return bitmap->pixels + size_t(bitmap->stride / 4) * y;
}

bool ExportThroughPalette(const QKImageBitmap *bitmap, uint32_t format, const QKImagePaletteRequest &request,
                          bool dither, const QKImageExportOptions *options, QKFileHandle *stream) {
    // Only GIF and PNG ask the quantiser to keep transparency; for every other code the pixels are
    // flattened over black before the palette is applied.
    bool indexed_format = format == kQKImageExportGIF || format == kQKImageExportPNG;
    QKImageIndexedBitmap *indexed = nullptr;
    bool ok = QKImageBitmapQuantizeForExport(bitmap, request, dither, indexed_format, indexed);
    uint32_t written = 0;
    // The byte count is dropped here. The indexed bitmap starts null and is handed to the destroy
    // call on failure as well as on success.
    ok = ok && QKImageExportIndexed(indexed, format, options, stream, written);
    QKImageIndexedBitmapDestroy(indexed);
    return ok;
}

// The smallest of 1, 2, 4 or 8 bits that holds every index: 5 colours need 3 bits and so take 4,
// and 17 colours take 8.
uint32_t IndexBits(uint32_t colors) {
    return colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
}

} // namespace

// The copy is flattened only when that changes what the palette sees: partial alpha, or
// transparency where none was asked for. Flattening composites over black with the 8-bit
// product rounded as (t + (t >> 8)) >> 8, t = channel x alpha + 0x80.
bool QKImageBitmapQuantizeForExport(const QKImageBitmap *bitmap, const QKImagePaletteRequest &request, bool dither,
                                    bool transparency, QKImageIndexedBitmap *&r_indexed) {
    // Flattening rewrites pixels and flags in place, so it works on a copy and the caller's bitmap
    // stays as it was. Each return after this point must destroy the copy.
    QKImageBitmap *copy = nullptr;
    if (!QKImageBitmapCopy(bitmap, copy))
        return false;
    bool has_alpha = false;
    bool has_transparency = QKImageBitmapGetTransparency(copy, has_alpha);
    if (has_transparency && (!transparency || has_alpha)) {
        for (uint32_t y = 0; y < copy->height; y++) {
            uint32_t *row = copy->pixels + size_t(copy->stride / 4) * y;
            for (uint32_t x = 0; x < copy->width; x++) {
                uint32_t pixel = row[x], alpha = pixel >> 24;
                if (alpha == 255)
                    continue;
                if (alpha == 0) {
                    // With transparency kept, every fully transparent pixel becomes plain 0,
                    // whatever colour it carried. Otherwise it becomes opaque black, which is what
                    // compositing over black gives.
                    row[x] = transparency ? 0 : 0xff000000u;
                    continue;
                }
                uint32_t out = 0xff000000u;
                // The loop covers blue, green and red; alpha is already 255 in out. A channel of
                // 200 at alpha 128 gives t = 25728, then (25728 + 100) >> 8 = 100.
                for (uint32_t shift = 0; shift < 24; shift += 8) {
                    uint32_t t = ((pixel >> shift) & 0xff) * alpha + 0x80;
                    out |= ((t + (t >> 8)) >> 8) << shift;
                }
                row[x] = out;
            }
        }
        // Each pixel now has alpha 0 or 255, so no partial alpha is left. The flags have to be
        // settled here because the choice of a reserved entry below reads has_transparency.
        copy->has_alpha = false;
        copy->has_transparency = transparency;
        QKImageBitmapCheckTransparency(copy);
    }
    bool reserved = transparency && copy->has_transparency;
    // The requested count is rounded up to an index width of 1, 2, 4 or 8 bits, and the
    // transparent entry comes out of that width's capacity. A request for 16 with transparency
    // leaves 15 colours; a request for 10 keeps all 10, since 15 are available; a request for 300
    // is cut to 256, or 255 with transparency.
    uint32_t k = request.count <= 2 ? 1 : request.count <= 4 ? 2 : request.count <= 16 ? 4 : 8;
    uint32_t entries = (1u << k) - (reserved ? 1 : 0);
    if (entries > request.count)
        entries = request.count;
    QKColor *palette = nullptr;
    uint32_t count = 0;
    bool ok = false;
    switch (request.kind) {
    case kQKImagePaletteFixed:
        // The fixed palette brings its own count; the requested count and the limit worked out
        // above do not apply to it.
        ok = QKPaletteCreateWeb(palette, count);
        break;
    case kQKImagePaletteOptimised:
        count = entries;
        ok = count != 0 && QKPaletteCreateOptimised(copy, count, palette);
        break;
    case kQKImagePaletteGiven:
        count = entries;
        // The given colours belong to the request, so this case returns by itself instead of
        // reaching the shared end, which deletes the palette array.
        ok = request.colors != nullptr && count != 0 &&
             QKImageBitmapMapToPalette(copy, request.colors, count, dither, reserved, r_indexed);
        QKImageBitmapDestroy(copy);
        return ok;
    default:
        break;
    }
    // An unknown kind arrives with ok still false and a null palette, so nothing is mapped and the
    // result is false.
    ok = ok && QKImageBitmapMapToPalette(copy, palette, count, dither, reserved, r_indexed);
    QKMemoryDeleteArray(palette);
    QKImageBitmapDestroy(copy);
    return ok;
}

// The range test relies on the codes from 17 to 21 staying consecutive; 26 stands apart and is
// tested by itself.
bool QKImageExportIsRawFormat(uint32_t format) {
    return (format >= kQKImageExportRawWord && format <= kQKImageExportBGRA) || format == kQKImageExportPaletteIndexCode;
}

bool QKImageExportGetOptions(QKExecutionContext &ctxt, QKArrayRef array, QKImageExportOptions &r_options) {
    // The bit is cleared first, so a reused options struct does not carry an earlier density into
    // this export. Other flag bits are kept, and the density field has meaning only while the bit
    // is set.
    r_options.flags &= ~kQKImageExportHasDensity;
    QKNameRef key = nullptr;
    if (array == nullptr || !QKNameCreateWithNativeChars("density", 7, key))
        return true;
    QKValueRef value = nullptr;
    bool converted = false;
    double density = 0;
    // The order matters: density is looked at only after the fetch and the conversion have both
    // succeeded. Zero is accepted; NaN and infinities are turned away by the finite test.
    if (QKArrayFetchValue(array, false, key, value) && ctxt.tryConvertToReal(value, converted, density) &&
        converted && std::isfinite(density) && density >= 0 && density <= double(UINT32_MAX)) {
        r_options.flags |= kQKImageExportHasDensity;
        r_options.density = density;
    }
    QKValueRelease(key);
    return true;
}

// Dither reaches only the GIF writer, and options only JPEG and PNG. An unknown code is not an
// error but falls to PPM, so a new format needs its own case here.
bool QKImageExport(const QKImageBitmap *bitmap, uint32_t format, bool dither, const QKImageExportOptions *options,
                   QKFileHandle *stream, uint32_t &r_written) {
    switch (format) {
    case kQKImageExportGIF:
        return QKImageExportGIF(bitmap, stream, dither, r_written);
    case kQKImageExportJPEG:
        return QKImageExportJPEG(bitmap, options, stream, r_written);
    case kQKImageExportPNG:
        return QKImageExportPNG(bitmap, options, stream, r_written);
    case kQKImageExportARGB:
    case kQKImageExportABGR:
    case kQKImageExportRGBA:
    case kQKImageExportBGRA:
        return QKImageExportRaw(bitmap, stream, format, r_written);
    case kQKImageExportPaletteIndexCode:
        return QKImageExportPaletteIndexes(bitmap, stream, r_written);
    case kQKImageExportBMPCode:
        return QKImageExportBMP(bitmap, stream, r_written);
    default:
        return QKImageExportPPM(bitmap, stream, r_written);
    }
}

bool QKImageExportIndexed(const QKImageIndexedBitmap *indexed, uint32_t format, const QKImageExportOptions *options,
                          QKFileHandle *stream, uint32_t &r_written) {
    switch (format) {
    case kQKImageExportGIF:
        return QKImageExportGIFIndexed(indexed, stream, r_written);
    case kQKImageExportPNG:
        return QKImageExportPNGIndexed(indexed, options, stream, r_written);
    case kQKImageExportPaletteIndexCode:
        return QKImageExportPaletteRows(indexed, stream, r_written);
    default: {
        QKImageBitmap *bitmap = nullptr;
        if (!QKImageIndexedBitmapToBitmap(indexed, bitmap))
            return false;
        // GIF, PNG and palette rows were handled above, so this call cannot reach a writer that
        // would reduce the colours again.
        bool written = QKImageExport(bitmap, format, false, options, stream, r_written);
        QKImageBitmapDestroy(bitmap);
        return written;
    }
    }
}

bool QKImageExportWithMask(const QKImageBitmap *bitmap, uint32_t format, const QKImagePaletteRequest *palette,
                           bool dither, const QKImageExportOptions *options, QKFileHandle *stream,
                           QKFileHandle *mask_stream) {
    uint32_t written = 0;
    bool ok = palette != nullptr && palette->kind != kQKImagePaletteNone
                  ? ExportThroughPalette(bitmap, format, *palette, dither, options, stream)
                  : QKImageExport(bitmap, format, dither, options, stream, written);
    // The mask is taken from the original bitmap, not the quantised copy, so it still shows
    // transparency that the palette path flattened away. If it fails, the result is false although
    // the image has already been written.
    if (ok && mask_stream != nullptr)
        ok = QKImageExportPBMMask(bitmap, mask_stream, written);
    return ok;
}

bool QKImageExportRaw(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t format, uint32_t &r_written) {
    // Shifts of the four bytes of a pixel in the code's order.
    static const uint8_t kShifts[4][4] = {{24, 16, 8, 0}, {24, 0, 8, 16}, {16, 8, 0, 24}, {0, 8, 16, 24}};
    // This check also guards the table index below, whose rows must stay in the order of codes 18
    // to 21.
    if (format < kQKImageExportARGB || format > kQKImageExportBGRA)
        return false;
    const uint8_t *shifts = kShifts[format - kQKImageExportARGB];
    // Computed in 64 bits because the count handed out has only 32: 32768 x 32768 pixels come to
    // 2^32 bytes and are refused. With at least one row, passing this test also means that width *
    // 4 fits in 32 bits.
    uint64_t total = uint64_t(bitmap->width) * bitmap->height * 4;
    if (total > UINT32_MAX)
        return false;
    uint8_t *row = nullptr;
    if (!QKMemoryAllocate(size_t(bitmap->width) * 4, row))
        return false;
    bool ok = true;
    for (uint32_t y = 0; ok && y < bitmap->height; y++) {
        const uint32_t *in = Row(bitmap, y);
        // Shifting the pixel value makes the output independent of the machine's byte order. Pixel
        // 0x80112233 is written as 80 33 22 11 for ABGR and as 11 22 33 80 for RGBA.
        for (uint32_t x = 0; x < bitmap->width; x++)
            for (uint32_t i = 0; i < 4; i++)
                row[x * 4 + i] = uint8_t(in[x] >> shifts[i]);
        ok = Write(stream, row, bitmap->width * 4);
    }
    QKMemoryDeallocate(row);
    if (ok)
        r_written = uint32_t(total);
    return ok;
}

bool QKImageExportPaletteIndexes(const QKImageBitmap *bitmap, QKFileHandle *stream, uint32_t &r_written) {
    QKImageIndexedBitmap *indexed = nullptr;
    // The conversion must be exact: nothing is reduced or dithered to make the image fit a
    // palette.
    if (!QKImageBitmapToIndexedExact(bitmap, indexed))
        return false;
    bool ok = QKImageExportPaletteRows(indexed, stream, r_written);
    QKImageIndexedBitmapDestroy(indexed);
    return ok;
}

bool QKImageExportPaletteRows(const QKImageIndexedBitmap *indexed, QKFileHandle *stream, uint32_t &r_written) {
    uint32_t bits = IndexBits(indexed->colors_used);
    // Bits are rounded up to whole bytes: 5 pixels of 2 bits are 10 bits, so 2 bytes.
    uint64_t row_bytes = (uint64_t(bits) * indexed->width + 7) / 8;
    uint64_t total = row_bytes * indexed->height;
    if (total > UINT32_MAX)
        return false;
    uint8_t *row = nullptr;
    if (!QKMemoryAllocate(size_t(row_bytes), row))
        return false;
    uint32_t per_byte = 8 / bits, mask = (1u << bits) - 1;
    bool ok = true;
    for (uint32_t y = 0; ok && y < indexed->height; y++) {
        const uint8_t *in = indexed->pixels + size_t(indexed->stride) * y;
        // Pixels are ORed into the row, so it has to be cleared each time; this also leaves the
        // unused bits of the last byte zero.
        memset(row, 0, size_t(row_bytes));
        // The mask keeps an index from spilling into its neighbours' bits. At 2 bits, pixel 5 goes
        // to byte 1 with a shift of 8 - 2 - 1 * 2 = 4.
        for (uint32_t x = 0; x < indexed->width; x++)
            row[x / per_byte] |= uint8_t((in[x] & mask) << (8 - bits - (x % per_byte) * bits));
        ok = Write(stream, row, uint32_t(row_bytes));
    }
    QKMemoryDeallocate(row);
    if (ok)
        r_written = uint32_t(total);
    return ok;
}

bool QKImageCompressWithPaintCompression(const QKImageBitmap *bitmap, bool dither, QKImageCompressed *&r_record) {
    uint32_t compression = QKpaintcompression;
    // The run-length form has no room for partial alpha, so such a bitmap falls through to the PNG
    // branch below. The GIF and JPEG settings are followed whatever the alpha.
    if (!bitmap->has_alpha && compression == kQKImageExportPaint)
        return QKImageCompress(bitmap, r_record);
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    if (stream == nullptr)
        return false;
    uint32_t written = 0, kind;
    bool ok;
    if (compression == kQKImageExportGIF) {
        kind = kQKImageDataTypeGIF;
        ok = QKImageExportGIF(bitmap, stream, dither, written);
    } else if (compression == kQKImageExportJPEG) {
        kind = kQKImageDataTypeJPEG;
        ok = QKImageExportJPEG(bitmap, nullptr, stream, written);
    } else {
        kind = kQKImageDataTypePNG;
        ok = QKImageExportPNG(bitmap, nullptr, stream, written);
    }
    void *bytes = nullptr;
    uint32_t count = 0;
    // The stream is closed even when the writer failed. Once taken, the buffer belongs to this
    // function until the record receives it.
    bool taken = QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) == kQKSystemStreamOk;
    QKImageCompressed *record = nullptr;
    // The record is created only after both earlier steps succeeded, so a failure here leaves just
    // the buffer to free.
    if (!ok || !taken || !QKImageCompressedCreate(kind, record)) {
        if (taken)
            QKMemoryDeallocate(bytes);
        return false;
    }
    // The record now owns the buffer and frees it when destroyed. Only the kind, data and size are
    // filled in; width, height and depth stay zero, so the dimensions have to come from the
    // encoded bytes.
    record->data = static_cast<uint8_t *>(bytes);
    record->data_size = count;
    r_record = record;
    return true;
}
