// JPEG: see image_jpeg.h.
//
// Recovery: libjpeg reports every error through the error manager's exit routine, which
// long-jumps to the point the running operation set. Whatever such an operation allocates is
// either made before that point or held in the loader (memory, not registers), so that the
// recovery branch sees every pointer as it was when the error struck; no object with a
// destructor lives in a frame that a jump crosses.
#include "images/formats/image_jpeg.h"

#include "foundation/foundation.h"
#include "formats/stream_primitives.h"
#include "images/color_space.h"
#include "images/formats/image_formats.h"
#include "runtime/display.h"
#include "runtime/globals.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr uint32_t kQKJPEGBlockSize = 4096;

// RGB output lands in the bitmap as it stands: blue, green, red and an opaque alpha byte are
// the little-endian 0xAARRGGBB. CMYK output's C, M, Y, K bytes are likewise the pixel's blue,
// green, red and alpha bytes.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");
constexpr J_COLOR_SPACE kQKJPEGPixelSpace = JCS_EXT_BGRA;

// The managers' stream errors are the library's codes 36 and 37.
static_assert(JERR_FILE_READ == 36 && JERR_FILE_WRITE == 37, "libjpeg's stream error codes");

struct QKJPEGErrorManager {
    jpeg_error_mgr pub;
    jmp_buf recovery;
};

struct QKJPEGSourceManager {
    jpeg_source_mgr pub;
    QKFileHandle *stream;
    JOCTET buffer[kQKJPEGBlockSize];
};

struct QKJPEGDestinationManager {
    jpeg_destination_mgr pub;
    QKFileHandle *stream;
    uint32_t written;
    JOCTET buffer[kQKJPEGBlockSize];
};

[[noreturn]] void QKJPEGErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<QKJPEGErrorManager *>(info->err)->recovery, 1);
}

// Warnings and traces go nowhere: nothing of the library reaches the user.
void QKJPEGOutputMessage(j_common_ptr) {}

void QKJPEGErrorManagerInit(QKJPEGErrorManager &r_manager) {
    jpeg_std_error(&r_manager.pub);
    r_manager.pub.error_exit = QKJPEGErrorExit;
    r_manager.pub.output_message = QKJPEGOutputMessage;
}

// Source manager.

void QKJPEGSourceInit(j_decompress_ptr info) {
    info->src->next_input_byte = nullptr;
    info->src->bytes_in_buffer = 0;
}

// What was read is offered. Nothing read is a read error: an empty refill would make the
// library ask again without end, and an invented end marker would pass a half-grey picture
// off as whole.
boolean QKJPEGSourceFill(j_decompress_ptr info) {
    QKJPEGSourceManager *source = reinterpret_cast<QKJPEGSourceManager *>(info->src);
    uint32_t count = 0;
    QKSystemRead(source->buffer, kQKJPEGBlockSize, source->stream, count);
    if (count == 0)
        ERREXIT(info, JERR_FILE_READ);
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    return TRUE;
}

void QKJPEGSourceSkip(j_decompress_ptr info, long count) {
    QKJPEGSourceManager *source = reinterpret_cast<QKJPEGSourceManager *>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += count;
        source->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    int64_t rest = int64_t(count) - int64_t(source->pub.bytes_in_buffer);
    source->pub.next_input_byte = nullptr;
    source->pub.bytes_in_buffer = 0;
    if (QKSystemSeekCurrent(source->stream, rest) != kQKSystemStreamOk)
        ERREXIT(info, JERR_FILE_READ);
}

void QKJPEGSourceTerm(j_decompress_ptr) {}

// Destination manager.

void QKJPEGDestinationInit(j_compress_ptr info) {
    QKJPEGDestinationManager *destination = reinterpret_cast<QKJPEGDestinationManager *>(info->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kQKJPEGBlockSize;
}

void QKJPEGDestinationWrite(j_compress_ptr info, uint32_t count) {
    QKJPEGDestinationManager *destination = reinterpret_cast<QKJPEGDestinationManager *>(info->dest);
    if (QKStreamWriteBytes(destination->buffer, 1, count, destination->stream) != kQKStreamOk)
        ERREXIT(info, JERR_FILE_WRITE);
    destination->written += count;
}

boolean QKJPEGDestinationEmpty(j_compress_ptr info) {
    QKJPEGDestinationWrite(info, kQKJPEGBlockSize);
    QKJPEGDestinationInit(info);
    return TRUE;
}

void QKJPEGDestinationTerm(j_compress_ptr info) {
    uint32_t count = kQKJPEGBlockSize - uint32_t(info->dest->free_in_buffer);
    if (count != 0)
        QKJPEGDestinationWrite(info, count);
}

uint32_t QKJPEGRead16(const uint8_t *bytes, bool big_endian) {
    return big_endian ? uint32_t(bytes[0]) << 8 | bytes[1] : uint32_t(bytes[1]) << 8 | bytes[0];
}

uint32_t QKJPEGRead32(const uint8_t *bytes, bool big_endian) {
    return big_endian ? QKJPEGRead16(bytes, true) << 16 | QKJPEGRead16(bytes + 2, true)
                      : QKJPEGRead16(bytes + 2, false) << 16 | QKJPEGRead16(bytes, false);
}

// The CMYK samples without a colour transform: k' = 255 - K, each of red, green and blue the
// complement of its ink times k' / 255.
void QKJPEGConvertCMYK(QKImageBitmap *bitmap) {
    for (uint32_t y = 0; y < bitmap->height; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) +
                                                     size_t(y) * bitmap->stride);
        for (uint32_t x = 0; x < bitmap->width; x++) {
            uint32_t p = row[x];
            uint32_t k = 255 - (p >> 24);
            uint32_t red = (255 - (p & 0xFF)) * k / 255;
            uint32_t green = (255 - ((p >> 8) & 0xFF)) * k / 255;
            uint32_t blue = (255 - ((p >> 16) & 0xFF)) * k / 255;
            row[x] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
}

// The profile's transform through the display, when one can be made and applied.
bool QKJPEGApplyProfile(const uint8_t *profile, uint32_t length, QKImageBitmap *bitmap) {
    if (QKdisplay == nullptr)
        return false;
    QKColorSpaceInfo info;
    info.type = kQKColorSpaceTypeICC;
    info.icc.data = profile;
    info.icc.size = length;
    QKColorTransformRef transform = QKdisplay->createColorTransform(info);
    if (transform == nullptr)
        return false;
    bool applied = QKdisplay->transformImageColors(transform, bitmap);
    QKdisplay->freeColorTransform(transform);
    return applied;
}

class QKJPEGImageLoader : public QKImageLoader {
public:
    explicit QKJPEGImageLoader(QKFileHandle *stream) : QKImageLoader(stream) {
        memset(&m_decompress, 0, sizeof m_decompress);
    }
    ~QKJPEGImageLoader() override { release(); }

    uint32_t getFormat() override { return kQKImageFormatJPEG; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

private:
    // Everything the loader made, the decompression record included; safe to repeat.
    void release();
    // The Adobe flag, the orientation and the profile; false when memory runs out.
    bool readSavedMarkers();

    jpeg_decompress_struct m_decompress;
    QKJPEGErrorManager m_error;
    bool m_created = false;
    QKJPEGSourceManager *m_source = nullptr;
    uint8_t *m_profile = nullptr;
    uint32_t m_profile_length = 0;
    uint32_t m_orientation = 0;
    bool m_adobe = false;
    // The pixels being read (loadFrames), freed by the recovery branch.
    QKImageBitmap *m_bitmap = nullptr;
};

void QKJPEGImageLoader::release() {
    if (m_created)
        jpeg_destroy_decompress(&m_decompress);
    m_created = false;
    QKMemoryDelete(m_source);
    m_source = nullptr;
    QKMemoryDeallocate(m_profile);
    m_profile = nullptr;
    m_profile_length = 0;
    QKImageBitmapDestroy(m_bitmap);
    m_bitmap = nullptr;
}

bool QKJPEGImageLoader::readSavedMarkers() {
    bool exif_seen = false;
    for (jpeg_saved_marker_ptr marker = m_decompress.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 14 && marker->data_length > 11 && memcmp(marker->data, "Adobe", 5) == 0)
            m_adobe = true;
        if (marker->marker == JPEG_APP0 + 1 && !exif_seen) {
            exif_seen = true;
            if (!QKJPEGReadExifOrientation(marker->data, marker->data_length, m_orientation))
                m_orientation = 0;
        }
    }
    return QKJPEGReadICCProfile(m_decompress.marker_list, m_profile, m_profile_length);
}

bool QKJPEGImageLoader::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                   QKStringRef &r_name, uint32_t &r_frame_count) {
    if (!QKMemoryNew(sizeof(QKJPEGSourceManager), m_source))
        return false;
    QKJPEGErrorManagerInit(m_error);
    m_decompress.err = &m_error.pub;
    if (setjmp(m_error.recovery) != 0) {
        release();
        return false;
    }
    jpeg_CreateDecompress(&m_decompress, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    m_created = true;
    m_source->stream = m_stream;
    m_source->pub.init_source = QKJPEGSourceInit;
    m_source->pub.fill_input_buffer = QKJPEGSourceFill;
    m_source->pub.skip_input_data = QKJPEGSourceSkip;
    m_source->pub.resync_to_restart = jpeg_resync_to_restart;
    m_source->pub.term_source = QKJPEGSourceTerm;
    m_decompress.src = &m_source->pub;

    jpeg_save_markers(&m_decompress, JPEG_APP0 + 14, 256);
    jpeg_save_markers(&m_decompress, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&m_decompress, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&m_decompress, TRUE);
    bool cmyk = m_decompress.jpeg_color_space == JCS_CMYK || m_decompress.jpeg_color_space == JCS_YCCK;
    m_decompress.out_color_space = cmyk ? JCS_CMYK : kQKJPEGPixelSpace;
    jpeg_calc_output_dimensions(&m_decompress);
    if (!readSavedMarkers()) {
        release();
        return false;
    }

    bool transposed = m_orientation >= 5 && m_orientation <= 8;
    r_width = transposed ? m_decompress.output_height : m_decompress.output_width;
    r_height = transposed ? m_decompress.output_width : m_decompress.output_height;
    r_xhot = r_yhot = 0;
    r_name = nullptr;
    r_frame_count = 1;
    return true;
}

bool QKJPEGImageLoader::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    if (!m_created)
        return false;
    bool cmyk = m_decompress.out_color_space == JCS_CMYK;
    uint32_t width = m_decompress.output_width;
    QKImageFrame *frames = nullptr;
    if (!QKImageBitmapCreate(width, m_decompress.output_height, m_bitmap) ||
        !QKMemoryNewArray(1, sizeof(QKImageFrame), frames)) {
        release();
        return false;
    }
    if (setjmp(m_error.recovery) != 0) {
        QKMemoryDeleteArray(frames);
        release();
        return false;
    }
    jpeg_start_decompress(&m_decompress);
    // Rows go straight into the bitmap, 4 bytes a pixel; a library that disagreed about the
    // size fixed with the header would write beyond them.
    if (m_decompress.output_width != width || m_decompress.output_components != 4)
        ERREXIT(&m_decompress, JERR_BAD_LIB_VERSION);
    uint32_t flip = cmyk && m_adobe ? 0xFFFFFFFFu : 0;
    while (m_decompress.output_scanline < m_decompress.output_height) {
        uint32_t *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(m_bitmap->pixels) +
                                                     size_t(m_decompress.output_scanline) * m_bitmap->stride);
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
        if (jpeg_read_scanlines(&m_decompress, rows, 1) != 1)
            ERREXIT(&m_decompress, JERR_FILE_READ);
        for (uint32_t x = 0; flip != 0 && x < width; x++)
            row[x] ^= flip;
    }
    bool managed = m_profile != nullptr && QKJPEGApplyProfile(m_profile, m_profile_length, m_bitmap);
    if (!managed && cmyk)
        QKJPEGConvertCMYK(m_bitmap);
    jpeg_finish_decompress(&m_decompress);
    if (m_orientation != 0 && !QKImageApplyOrientation(m_orientation, m_bitmap)) {
        QKMemoryDeleteArray(frames);
        release();
        return false;
    }
    frames[0].bitmap = m_bitmap;
    m_bitmap = nullptr;
    r_frames = frames;
    r_count = 1;
    return true;
}

void QKJPEGBitmapMirror(QKImageBitmap *bitmap) {
    for (uint32_t y = 0; y < bitmap->height; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) +
                                                     size_t(y) * bitmap->stride);
        for (uint32_t l = 0, r = bitmap->width; l + 1 < r; l++, r--) {
            uint32_t p = row[l];
            row[l] = row[r - 1];
            row[r - 1] = p;
        }
    }
}

void QKJPEGBitmapFlip(QKImageBitmap *bitmap) {
    uint8_t *rows = reinterpret_cast<uint8_t *>(bitmap->pixels);
    for (uint32_t t = 0, b = bitmap->height; t + 1 < b; t++, b--) {
        uint32_t *top = reinterpret_cast<uint32_t *>(rows + size_t(t) * bitmap->stride);
        uint32_t *bottom = reinterpret_cast<uint32_t *>(rows + size_t(b - 1) * bitmap->stride);
        for (uint32_t x = 0; x < bitmap->width; x++) {
            uint32_t p = top[x];
            top[x] = bottom[x];
            bottom[x] = p;
        }
    }
}

} // namespace

bool QKJPEGImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKJPEGImageLoader>(stream, r_loader);
}

bool QKJPEGReadICCProfile(const jpeg_marker_struct *markers, uint8_t *&r_profile, uint32_t &r_length) {
    static const char kIdentifier[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    constexpr uint32_t kHeader = 14;
    r_profile = nullptr;
    r_length = 0;
    const jpeg_marker_struct *pieces[256] = {};
    uint32_t total = 0;
    uint64_t length = 0;
    for (const jpeg_marker_struct *marker = markers; marker != nullptr; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 2 || marker->data_length < kHeader ||
            memcmp(marker->data, kIdentifier, sizeof kIdentifier) != 0)
            continue;
        uint32_t sequence = marker->data[12], count = marker->data[13];
        if ((total != 0 && count != total) || sequence == 0 || sequence > count || pieces[sequence] != nullptr)
            return true;
        total = count;
        pieces[sequence] = marker;
        length += marker->data_length - kHeader;
    }
    // At most 255 pieces of under 64 KiB each: the length fits 32 bits.
    if (total == 0 || length == 0)
        return true;
    for (uint32_t i = 1; i <= total; i++)
        if (pieces[i] == nullptr)
            return true;
    uint8_t *profile = nullptr;
    if (!QKMemoryAllocate(size_t(length), profile))
        return false;
    size_t at = 0;
    for (uint32_t i = 1; i <= total; i++) {
        memcpy(profile + at, pieces[i]->data + kHeader, pieces[i]->data_length - kHeader);
        at += pieces[i]->data_length - kHeader;
    }
    r_profile = profile;
    r_length = uint32_t(length);
    return true;
}

// "Exif\0\0", then at 6 the TIFF header: byte order "II" or "MM", 42, the first directory's
// offset o from the TIFF header. The directory is a 16-bit count n and n entries of 12 bytes
// (tag, type, count, value); it must lie wholly inside the data: 6 + o + 2 + 12 n bytes.
bool QKJPEGReadExifOrientation(const uint8_t *data, uint32_t length, uint32_t &r_orientation) {
    constexpr uint32_t kTIFF = 6;
    if (data == nullptr || length < 14 || memcmp(data, "Exif\0\0", 6) != 0)
        return false;
    bool big_endian;
    if (data[kTIFF] == 'I' && data[kTIFF + 1] == 'I')
        big_endian = false;
    else if (data[kTIFF] == 'M' && data[kTIFF + 1] == 'M')
        big_endian = true;
    else
        return false;
    if (QKJPEGRead16(data + kTIFF + 2, big_endian) != 42)
        return false;
    uint64_t directory = kTIFF + uint64_t(QKJPEGRead32(data + kTIFF + 4, big_endian));
    if (directory + 2 > length)
        return false;
    uint32_t count = QKJPEGRead16(data + directory, big_endian);
    if (directory + 2 + 12 * uint64_t(count) > length)
        return false;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *entry = data + directory + 2 + 12 * size_t(i);
        if (QKJPEGRead16(entry, big_endian) == 274) {
            r_orientation = QKJPEGRead16(entry + 8, big_endian);
            return true;
        }
    }
    return false;
}

// Mirror, then flip, then transpose, as the orientation's table row says.
bool QKImageApplyOrientation(uint32_t orientation, QKImageBitmap *bitmap) {
    static const uint8_t kSteps[9] = {0, 0, 1, 3, 2, 4, 6, 7, 5}; // 1 mirror, 2 flip, 4 transpose
    if (bitmap == nullptr || orientation < 1 || orientation > 8)
        return true;
    uint32_t steps = kSteps[orientation];
    if ((steps & 4) != 0 && bitmap->width != 0 && bitmap->height != 0) {
        // Checked before anything moves, so that a failure leaves the bitmap as it was.
        uint32_t *transposed = nullptr;
        if (!QKMemoryAllocate(size_t(bitmap->width) * bitmap->height * 4, transposed))
            return false;
        if ((steps & 1) != 0)
            QKJPEGBitmapMirror(bitmap);
        if ((steps & 2) != 0)
            QKJPEGBitmapFlip(bitmap);
        uint32_t width = bitmap->height, height = bitmap->width;
        const uint8_t *rows = reinterpret_cast<const uint8_t *>(bitmap->pixels);
        for (uint32_t y = 0; y < bitmap->height; y++) {
            const uint32_t *row = reinterpret_cast<const uint32_t *>(rows + size_t(y) * bitmap->stride);
            for (uint32_t x = 0; x < bitmap->width; x++)
                transposed[size_t(x) * width + y] = row[x];
        }
        QKMemoryDeallocate(bitmap->pixels);
        bitmap->pixels = transposed;
        bitmap->width = width;
        bitmap->height = height;
        bitmap->stride = width * 4;
        return true;
    }
    if ((steps & 1) != 0)
        QKJPEGBitmapMirror(bitmap);
    if ((steps & 2) != 0)
        QKJPEGBitmapFlip(bitmap);
    if ((steps & 4) != 0) {
        uint32_t width = bitmap->height;
        bitmap->height = bitmap->width;
        bitmap->width = width;
        bitmap->stride = width * 4;
    }
    return true;
}

namespace {

// The script's density as a JFIF density: none for NaN, infinities and values beyond 32
// bits, whose truncation is undefined; otherwise the truncation's low 16 bits, none when 0.
bool QKJPEGDensityFromOptions(const QKImageExportOptions *options, uint16_t &r_density) {
    if (options == nullptr || (options->flags & kQKImageExportHasDensity) == 0)
        return false;
    double density = options->density;
    if (!std::isfinite(density) || density <= -2147483649.0 || density >= 2147483648.0)
        return false;
    uint16_t low = uint16_t(uint32_t(int32_t(density)));
    if (low == 0)
        return false;
    r_density = low;
    return true;
}

struct QKJPEGExport {
    jpeg_compress_struct compress;
    QKJPEGErrorManager error;
    QKJPEGDestinationManager *destination;
};

// Under the recovery point that the caller set: false never returns, an error jumps.
void QKJPEGExportRun(QKJPEGExport &x_export, const QKImageBitmap *bitmap, const QKImageExportOptions *options) {
    jpeg_compress_struct &compress = x_export.compress;
    compress.image_width = bitmap->width;
    compress.image_height = bitmap->height;
    // The bitmap's rows as they stand: blue, green, red and an alpha byte the library skips.
    compress.input_components = 4;
    compress.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, QKjpegquality > 100 ? 100 : QKjpegquality, TRUE);
    uint16_t density = 0;
    if (QKJPEGDensityFromOptions(options, density)) {
        compress.density_unit = 1;
        compress.X_density = compress.Y_density = density;
    }
    jpeg_start_compress(&compress, TRUE);
    const uint8_t *rows = reinterpret_cast<const uint8_t *>(bitmap->pixels);
    while (compress.next_scanline < compress.image_height) {
        // The library only reads the rows it is given.
        JSAMPROW pointers[1] = {const_cast<JSAMPROW>(rows + size_t(compress.next_scanline) * bitmap->stride)};
        jpeg_write_scanlines(&compress, pointers, 1);
    }
    jpeg_finish_compress(&compress);
}

} // namespace

bool QKImageExportJPEG(const QKImageBitmap *bitmap, const QKImageExportOptions *options, QKFileHandle *stream,
                       uint32_t &r_written) {
    if (bitmap == nullptr || stream == nullptr || bitmap->pixels == nullptr || bitmap->width == 0 ||
        bitmap->height == 0 || uint64_t(bitmap->stride) < uint64_t(bitmap->width) * 4)
        return false;
    QKJPEGExport *state = nullptr;
    if (!QKMemoryNew(sizeof(QKJPEGExport), state))
        return false;
    if (!QKMemoryNew(sizeof(QKJPEGDestinationManager), state->destination)) {
        QKMemoryDelete(state);
        return false;
    }
    state->destination->stream = stream;
    state->destination->pub.init_destination = QKJPEGDestinationInit;
    state->destination->pub.empty_output_buffer = QKJPEGDestinationEmpty;
    state->destination->pub.term_destination = QKJPEGDestinationTerm;
    QKJPEGErrorManagerInit(state->error);
    state->compress.err = &state->error.pub;
    bool ok = false;
    if (setjmp(state->error.recovery) == 0) {
        jpeg_CreateCompress(&state->compress, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
        state->compress.dest = &state->destination->pub;
        QKJPEGExportRun(*state, bitmap, options);
        ok = true;
    }
    // jpeg_destroy_compress is safe on a record that creation left half made: its memory
    // manager pointer is null until creation has one.
    jpeg_destroy_compress(&state->compress);
    uint32_t written = state->destination->written;
    QKMemoryDelete(state->destination);
    QKMemoryDelete(state);
    if (ok)
        r_written = written;
    return ok;
}
