// Detection, picture measurement, the loader factory and import: see image_import.h and
// image_loader.h.
//
// Picture headers, as measured:
//   placeable WMF  u32le 0x9AC6CDD7 at 0; s16le left, top, right, bottom at 6, 8, 10, 12;
//                  s16le units per inch at 14; the size in points, rounded up
//   EMF            " EMF" at 40; s32le device width and height at 72 and 76
//   PICT 2         512 zero-led header bytes, then s16be top, left, bottom, right at 2-9
//                  and the version opcode 00 11 02 FF at 10
#include "images/formats/image_import.h"

#include "images/formats/image_formats.h"
#include "platform/services/file_streams.h"

#include <cstring>

namespace {

// Enough for the first look: the WMF fields end at byte 15 and the " EMF" mark fills bytes 40 to
// 43. Input with fewer than 44 bytes is therefore never measured as a picture.
constexpr uint32_t kPictureProbe = 44;
// Reaches the end of the EMF height, which takes bytes 76 to 79.
constexpr uint32_t kEMFProbe = 80;
constexpr uint32_t kPICTHeader = 512;

// The cast through 16 bits restores the sign: bytes FE FF make 0xFFFE, which comes out as -2.
int32_t S16LE(const uint8_t *p) {
    return int16_t(uint16_t(p[0] | p[1] << 8));
}
int32_t S16BE(const uint8_t *p) {
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}
uint32_t U32LE(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Leaves the stream behind the bytes read, or wherever a failure left it, so callers have to seek
// back themselves.
bool ReadAt(QKFileHandle *stream, uint64_t position, void *buffer, uint32_t count) {
    return QKSystemSeekSet(stream, int64_t(position)) == kQKSystemStreamOk &&
           QKSystemReadExactly(buffer, count, stream) == kQKSystemStreamOk;
}

// A size that comes out negative, or a metafile of no units per inch, is no picture.
bool Size(int64_t width, int64_t height, uint32_t &r_width, uint32_t &r_height) {
    // The parameters are 64 bits wide so that a large scaled size arrives here whole and is
    // refused, not wrapped. Zero passes, and the results are written only when both sizes fit.
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    r_width = uint32_t(width);
    r_height = uint32_t(height);
    return true;
}

// Tries the WMF key, then the EMF mark, then PICT 2, reading at absolute positions from start. It
// moves the stream and never puts it back: both callers seek afterwards. r_skip_header becomes
// true only for a PICT whose size was accepted.
bool MeasureAt(QKFileHandle *stream, uint64_t start, bool &r_skip_header, uint32_t &r_width, uint32_t &r_height) {
    uint8_t probe[kEMFProbe];
    r_skip_header = false;
    if (!ReadAt(stream, start, probe, kPictureProbe))
        return false;
    if (U32LE(probe) == 0x9AC6CDD7u) {
        // This is the divisor below, so zero has to be turned away before the division.
        int32_t inch = S16LE(probe + 14);
        if (inch <= 0)
            return false;
        // Integer division truncating towards zero, as the sizes are stored.
        int64_t width = (int64_t(S16LE(probe + 10) - S16LE(probe + 6)) * 72 + inch - 1) / inch;
        // Adding inch - 1 before dividing rounds a positive size up: 1001 units at 1440 an inch
        // give (72072 + 1439) / 1440 = 51 points, where plain division would give 50.
        int64_t height = (int64_t(S16LE(probe + 12) - S16LE(probe + 8)) * 72 + inch - 1) / inch;
        return Size(width, height, r_width, r_height);
    }
    if (memcmp(probe + 40, " EMF", 4) == 0) {
        // The first probe stopped at byte 44, short of the sizes, so the header is read again at
        // full length. Data that carries the mark but ends before byte 80 fails here.
        if (!ReadAt(stream, start, probe, kEMFProbe))
            return false;
        return Size(int32_t(U32LE(probe + 72)), int32_t(U32LE(probe + 76)), r_width, r_height);
    }
    static const uint8_t kZeros[8] = {};
    // Zeros alone prove little, so they only earn a second read behind the 512 bytes. That read
    // reuses the probe: from here on its offsets count from the end of the header.
    if (memcmp(probe, kZeros, 8) != 0 || !ReadAt(stream, start + kPICTHeader, probe, kPictureProbe))
        return false;
    static const uint8_t kVersion2[4] = {0x00, 0x11, 0x02, 0xFF};
    if (memcmp(probe + 10, kVersion2, 4) != 0)
        return false;
    // The rectangle is stored top, left, bottom, right, so the width is the field at 8 less the
    // one at 4. With 0, 0, 100, 200 in that order the picture is 200 wide and 100 high.
    if (!Size(S16BE(probe + 8) - S16BE(probe + 4), S16BE(probe + 6) - S16BE(probe + 2), r_width, r_height))
        return false;
    r_skip_header = true;
    return true;
}

// The minimum is separate from the compared count because a caller may go on to read further
// bytes. It must be at least the count, or the comparison could run past the data.
bool DataStartsWith(QKDataRef data, const void *bytes, uint32_t count, uint32_t minimum) {
    return data != nullptr && QKDataGetByteCount(data) >= minimum &&
           memcmp(QKDataGetBytePtr(data), bytes, count) == 0;
}

// A GIF, PNG or JPEG is stored unread, but only once its loader reads its header: a damaged
// header must fail the import rather than store an empty picture.
bool HeaderReads(QKFileHandle *stream, uint32_t format) {
    // The loader consumes the header, yet the record must hold the image from its first byte, so
    // the position is kept for the seek below.
    uint64_t start = QKSystemTell(stream);
    QKImageLoader *loader = nullptr;
    if (!QKImageLoaderCreateForFormat(stream, format, loader))
        return false;
    uint32_t width = 0, height = 0;
    bool read = loader->getGeometry(width, height);
    delete loader;
    // The seek stands first in the condition so that it runs whether or not the header was read.
    return QKSystemSeekSet(stream, int64_t(start)) == kQKSystemStreamOk && read;
}

// Expects the stream where detection left it, with start being the position before detection.
// Those differ for a PICT: one that began at 0 now stands at 512, and its record is filled from
// there. Only pictures get a measured size; GIF, PNG and JPEG records are given 0 by 0.
bool ImportEncoded(QKFileHandle *stream, uint32_t format, uint64_t start, QKImageCompressed *&r_record) {
    uint32_t kind = 0;
    if (!QKImageCompressionForFormat(format, kind))
        return false;
    if (format != kQKImageFormatPicture && !HeaderReads(stream, format))
        return false;
    uint32_t width = 0, height = 0;
    if (format == kQKImageFormatPicture) {
        // Measured where the picture began: a PICT's stored bytes lack the header that
        // lets it be recognised.
        uint64_t data_start = QKSystemTell(stream);
        // The answer is ignored here, since detection has already moved past a PICT's header and
        // data_start holds that position.
        bool skip = false;
        if (!MeasureAt(stream, start, skip, width, height) ||
            QKSystemSeekSet(stream, int64_t(data_start)) != kQKSystemStreamOk)
            return false;
    }
    QKImageCompressed *record = nullptr;
    if (!QKImageCompressedCreate(kind, record))
        return false;
    if (!QKImageReadRemainingData(stream, record->data, record->data_size)) {
        QKImageCompressedDestroy(record);
        return false;
    }
    record->width = width;
    record->height = height;
    r_record = record;
    return true;
}

bool ImportDecoded(QKFileHandle *stream, QKFileHandle *mask_stream, uint32_t format, QKPoint &r_hot_spot,
                   QKStringRef &r_name, QKImageBitmap *&r_bitmap) {
    QKImageLoader *loader = nullptr;
    if (!QKImageLoaderCreateForFormat(stream, format, loader))
        return false;
    uint32_t xhot = 0, yhot = 0;
    QKStringRef name = nullptr;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    // The count is tested before frames[0] is touched, so an empty list fails without being read.
    bool ok = loader->getHotSpot(xhot, yhot) && loader->getName(name) && loader->takeFrames(frames, count) &&
              count != 0 && frames[0].bitmap != nullptr;
    // A mask that cannot be read, or whose size differs from the image, fails the whole import.
    // For other formats the mask stream is not read at all.
    if (ok && mask_stream != nullptr && loader->getFormat() == kQKImageFormatNetPBM) {
        QKImageBitmap *mask = nullptr;
        ok = QKNetPBMReadMask(mask_stream, mask) && QKImageApplyPBMMask(frames[0].bitmap, mask);
        QKImageBitmapDestroy(mask);
    }
    delete loader;
    if (!ok) {
        QKImageFrameListDestroy(frames, count);
        QKValueRelease(name);
        return false;
    }
    r_hot_spot = {int16_t(xhot), int16_t(yhot)};
    r_name = name;
    r_bitmap = frames[0].bitmap;
    // Detached first, so that destroying the list frees the array and any further frames but not
    // the bitmap just handed to the caller.
    frames[0].bitmap = nullptr;
    QKImageFrameListDestroy(frames, count);
    return true;
}

} // namespace

// False means that fewer than 8 bytes could be read or the seek back failed. Data that matches
// nothing still answers true, with the unknown format. The stream is back at the image's start
// before the tests, because the picture measurement starts from the current position; a recognised
// PICT then leaves it 512 bytes further on.
bool QKImageDetectFormat(QKFileHandle *stream, uint32_t &r_format) {
    uint8_t head[8];
    if (QKSystemReadExactly(head, 8, stream) != kQKSystemStreamOk ||
        QKSystemSeekCurrent(stream, -8) != kQKSystemStreamOk)
        return false;
    uint32_t width = 0, height = 0;
    if (memcmp(head, "GIF8", 4) == 0 && (head[4] == '7' || head[4] == '9') && head[5] == 'a')
        r_format = kQKImageFormatGIF;
    else if (memcmp(head, "\x89PNG", 4) == 0)
        r_format = kQKImageFormatPNG;
    else if (head[0] == 0xFF && head[1] == 0xD8)
        r_format = kQKImageFormatJPEG;
    else if (QKImageMeasurePicture(stream, width, height))
        r_format = kQKImageFormatPicture;
    else if (head[0] == 'B' && head[1] == 'M')
        r_format = kQKImageFormatBMP;
    else if (memcmp(head, "#define", 7) == 0)
        r_format = kQKImageFormatXBM;
    else if (memcmp(head, "/* XPM", 6) == 0)
        r_format = kQKImageFormatXPM;
    else if (head[0] == 'P' && head[1] >= '1' && head[1] <= '6')
        r_format = kQKImageFormatNetPBM;
    else
        r_format = kQKImageFormatUnknown;
    return true;
}

bool QKImageCompressionForFormat(uint32_t format, uint32_t &r_kind) {
    switch (format) {
    case kQKImageFormatGIF:
        r_kind = kQKImageDataTypeGIF;
        return true;
    case kQKImageFormatPNG:
        r_kind = kQKImageDataTypePNG;
        return true;
    case kQKImageFormatJPEG:
        r_kind = kQKImageDataTypeJPEG;
        return true;
    case kQKImageFormatPicture:
        r_kind = kQKImageDataTypePicture;
        return true;
    default:
        return false;
    }
}

// The stream goes back to where it was, except behind the 512-byte header of a PICT that
// was recognised; eight zero bytes that start no PICT leave it in place.
bool QKImageMeasurePicture(QKFileHandle *stream, uint32_t &r_width, uint32_t &r_height) {
    uint64_t start = QKSystemTell(stream);
    bool skip = false;
    uint32_t width = 0, height = 0;
    bool measured = MeasureAt(stream, start, skip, width, height);
    // A PICT found at 100 leaves the stream at 612; any other outcome returns it to 100.
    uint64_t end = start + (measured && skip ? kPICTHeader : 0);
    // The seek comes before the test of measured, so a failed measurement also puts the stream
    // back.
    if (QKSystemSeekSet(stream, int64_t(end)) != kQKSystemStreamOk || !measured)
        return false;
    r_width = width;
    r_height = height;
    return true;
}

bool QKImageLoaderCreateForFormat(QKFileHandle *stream, uint32_t format, QKImageLoader *&r_loader) {
    switch (format) {
    case kQKImageFormatGIF:
        return QKGIFImageLoaderCreate(stream, r_loader);
    case kQKImageFormatPNG:
        return QKPNGImageLoaderCreate(stream, r_loader);
    case kQKImageFormatJPEG:
        return QKJPEGImageLoaderCreate(stream, r_loader);
    case kQKImageFormatBMP:
        return QKBMPImageLoaderCreate(stream, r_loader);
    case kQKImageFormatXBM:
        return QKXBMImageLoaderCreate(stream, r_loader);
    case kQKImageFormatXPM:
        return QKXPMImageLoaderCreate(stream, r_loader);
    case kQKImageFormatNetPBM:
        return QKNetPBMImageLoaderCreate(stream, r_loader);
    case kQKImageFormatUnknown:
    case kQKImageFormatXWD:
        return QKXWDImageLoaderCreate(stream, r_loader);
    default:
        return false;
    }
}

// The shift that detection makes for a PICT does no harm here, as pictures get no loader.
bool QKImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    uint32_t format = 0;
    return QKImageDetectFormat(stream, format) && QKImageLoaderCreateForFormat(stream, format, r_loader);
}

bool QKImageLoaderLoadFramesFromData(const void *data, uint32_t length, QKImageFrame *&r_frames, uint32_t &r_count) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(data, length);
    if (stream == nullptr)
        return false;
    QKImageLoader *loader = nullptr;
    bool loaded = QKImageLoaderCreate(stream, loader) && loader->takeFrames(r_frames, r_count);
    // The loader goes before the stream it was built on is closed. When none was created the
    // pointer is still null and the delete does nothing.
    delete loader;
    QKSystemCloseFile(stream);
    return loaded;
}

bool QKImageDataIsGIF(QKDataRef data) {
    return DataStartsWith(data, "GIF87a", 6, 6) || DataStartsWith(data, "GIF89a", 6, 6);
}

bool QKImageDataIsPNG(QKDataRef data) {
    return DataStartsWith(data, "\x89PNG\r\n\x1a\n", 8, 8);
}

bool QKImageDataIsJFIF(QKDataRef data) {
    // The second comparison covers bytes 4 to 8, the literal's closing zero included, hence the
    // minimum of 9. It runs only after the length has been checked.
    return DataStartsWith(data, "\xff\xe0", 2, 9) && memcmp(QKDataGetBytePtr(data) + 4, "JFIF", 5) == 0;
}

bool QKImageReadRemainingData(QKFileHandle *stream, uint8_t *&r_data, uint32_t &r_length) {
    uint64_t size = QKSystemGetFileSize(stream), position = QKSystemTell(stream);
    // A position beyond the end counts as nothing left; the plain subtraction would wrap to a huge
    // size.
    uint64_t left = size > position ? size - position : 0;
    if (left > UINT32_MAX)
        return false;
    uint8_t *block = nullptr;
    if (!QKMemoryAllocate(size_t(left), block))
        return false;
    if (left != 0 && QKSystemReadExactly(block, uint32_t(left), stream) != kQKSystemStreamOk) {
        QKMemoryDeallocate(block);
        return false;
    }
    r_data = block;
    r_length = uint32_t(left);
    return true;
}

bool QKImageApplyPBMMask(QKImageBitmap *bitmap, const QKImageBitmap *mask) {
    if (bitmap->width != mask->width || bitmap->height != mask->height)
        return false;
    for (uint32_t y = 0; y < bitmap->height; y++) {
        // The stride is in bytes while pixels points to 32-bit words, so it is divided by 4: a
        // stride of 16 steps 4 pixels a row.
        uint32_t *row = bitmap->pixels + size_t(bitmap->stride / 4) * y;
        const uint32_t *bits = mask->pixels + size_t(mask->stride / 4) * y;
        // The whole word is compared, so white with any lower alpha also clears the pixel. An
        // image pixel 0xff336699 becomes 0x00336699.
        for (uint32_t x = 0; x < bitmap->width; x++)
            if (bits[x] != 0xffffffffu)
                row[x] &= 0x00ffffffu;
    }
    QKImageBitmapCheckTransparency(bitmap);
    return true;
}

bool QKImageImportFromStream(QKFileHandle *stream, QKFileHandle *mask_stream, QKPoint &r_hot_spot,
                             QKStringRef &r_name, QKImageCompressed *&r_record, QKImageBitmap *&r_bitmap) {
    // Taken before detection, which may move the stream, because a PICT can be measured only from
    // its header.
    uint64_t start = QKSystemTell(stream);
    uint32_t format = 0;
    bool imported = false;
    if (QKImageDetectFormat(stream, format)) {
        // The range test relies on the GIF, PNG, JPEG and picture constants being consecutive. The
        // unknown format falls to the decoded branch, where the XWD loader tries it.
        if (format >= kQKImageFormatGIF && format <= kQKImageFormatPicture)
            imported = ImportEncoded(stream, format, start, r_record);
        else
            imported = ImportDecoded(stream, mask_stream, format, r_hot_spot, r_name, r_bitmap);
    }
    // The decoded branch writes the name only when it succeeds, so nothing retained is overwritten
    // here. An encoded import that succeeds leaves r_name and r_hot_spot as the caller had them.
    if (!imported)
        r_name = QKValueRetain(kQKEmptyString);
    return imported;
}
