// PNG through libpng's row calls: see image_png.h.
//
// Every operation sets its recovery point with png_set_longjmp_fn before the first libpng
// call that may fail; libpng's errors, the stream callbacks' errors and an exhausted heap
// (libpng allocates through QKMemory*, so the tests' failure countdown reaches it) all jump
// there, and the operation frees what it made and answers false. Nothing is printed. What
// must survive the jump lives in the loader's members or in a state record reached through
// a pointer, never in locals changed after the recovery point.
#include "images/formats/image_png.h"

#include "formats/stream_primitives.h"
#include "foundation/foundation.h"
#include "images/color_space.h"
#include "runtime/display.h"
#include "runtime/globals.h"

#include <cmath>
#include <csetjmp>
#include <cstring>

namespace {

[[noreturn]] void PNGError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PNGWarning(png_structp, png_const_charp) {}

// libpng drops an ancillary chunk (a profile, a text) that it has no memory for and goes
// on: the flag behind the memory pointer remembers the failure, so that the operation fails
// as it would for any other exhausted allocation instead of quietly losing the chunk.
png_voidp PNGAllocate(png_structp png, png_alloc_size_t size) {
    void *block = nullptr;
    if (QKMemoryAllocate(size, block))
        return block;
    if (bool *failed = static_cast<bool *>(png_get_mem_ptr(png)))
        *failed = true;
    return nullptr;
}

void PNGFree(png_structp, png_voidp block) {
    QKMemoryDeallocate(block);
}

void PNGRead(png_structp png, png_bytep data, size_t length) {
    QKFileHandle *stream = static_cast<QKFileHandle *>(png_get_io_ptr(png));
    if (length > UINT32_MAX || QKStreamReadBytes(data, uint32_t(length), stream) != kQKStreamOk)
        png_error(png, "pnglib read error");
}

struct PNGWriteState {
    QKFileHandle *stream;
    uint64_t written;
    png_structp png;
    png_infop info;
    bool allocation_failed;
};

void PNGWrite(png_structp png, png_bytep data, size_t length) {
    PNGWriteState *state = static_cast<PNGWriteState *>(png_get_io_ptr(png));
    if (length > UINT32_MAX || QKStreamWriteBytes(data, 1, uint32_t(length), state->stream) != kQKStreamOk)
        png_error(png, "pnglib write error");
    state->written += length;
}

void PNGFlush(png_structp) {}

// libpng takes a screen gamma of up to 128 as a floating value (larger ones it reads as
// fixed point) and refuses 0 and below; a gAMA chunk holds 1 / gamma x 100000 between 16
// and 625000000. A screen gamma outside both (the property takes any number) would fail
// every load of an untagged file and every export.
constexpr double kMinimumScreenGamma = 1.0 / 6000;
constexpr double kMaximumScreenGamma = 127;

constexpr uint64_t kChunkFloor = 1u << 20;
constexpr uint64_t kDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 1u << 16;
// libpng's PNG_GAMMA_THRESHOLD: a correction this close to none is not made.
constexpr double kGammaThreshold = 0.05;

// left x factor + slack, saturating: a stream of unknown size has UINT64_MAX bytes left.
uint64_t ScaledBytesLeft(QKFileHandle *stream, uint64_t factor, uint64_t slack) {
    uint64_t left = QKStreamGetBytesLeft(stream);
    if (left > (UINT64_MAX - slack) / factor)
        return UINT64_MAX;
    return left * factor + slack;
}

const png_byte kIgnoredChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf\0tIME\0hIST\0bKGD\0sBIT\0oFFs\0pCAL\0sCAL\0sTER";

} // namespace

bool QKPNGScreenGammaIsUsable(double gamma) {
    return std::isfinite(gamma) && gamma >= kMinimumScreenGamma && gamma <= kMaximumScreenGamma;
}

bool QKPNGPixelsPerMetre(double density, uint32_t &r_pixels_per_metre) {
    if (!(density > 0) || !std::isfinite(density))
        return false;
    double per_metre = density / 0.0254;
    if (!(per_metre < 2147483648.0))
        return false;
    r_pixels_per_metre = uint32_t(per_metre);
    return true;
}

// ---------------------------------------------------------------------------------------
// The loader.

bool QKPNGImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader) {
    return QKImageLoaderMake<QKPNGImageLoader>(stream, r_loader);
}

QKPNGImageLoader::~QKPNGImageLoader() {
    releaseFrame();
    if (m_png != nullptr)
        png_destroy_read_struct(&m_png, m_info != nullptr ? &m_info : nullptr,
                                m_end_info != nullptr ? &m_end_info : nullptr);
}

void QKPNGImageLoader::releaseFrame() {
    if (m_transform != nullptr && QKdisplay != nullptr)
        QKdisplay->freeColorTransform(m_transform);
    m_transform = nullptr;
    QKImageBitmapDestroy(m_bitmap);
    m_bitmap = nullptr;
    QKMemoryDeleteArray(m_frame_list);
    m_frame_list = nullptr;
}

bool QKPNGImageLoader::loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                                  QKStringRef &, uint32_t &r_frame_count) {
    m_png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PNGError, PNGWarning, &m_allocation_failed,
                                     PNGAllocate, PNGFree);
    if (m_png == nullptr)
        return false;
    if (setjmp(*png_set_longjmp_fn(m_png, longjmp, sizeof(jmp_buf))))
        return false;
    m_info = png_create_info_struct(m_png);
    m_end_info = png_create_info_struct(m_png);
    if (m_info == nullptr || m_end_info == nullptr)
        return false;
    png_set_read_fn(m_png, m_stream, PNGRead);
    // Chunks the engine does not use are skipped unread: libpng would allocate a text's or a
    // suggested palette's declared length before finding the file too short for it.
    png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, int(sizeof kIgnoredChunks / 5));
    // A profile is allocated at the size its header declares before it is inflated: no more
    // than 16 times the bytes left (a profile compresses far less), at least 1 MiB, and
    // never above libpng's own limit.
    uint64_t limit = ScaledBytesLeft(m_stream, 16, 0);
    limit = limit < kChunkFloor ? kChunkFloor : limit > PNG_USER_CHUNK_MALLOC_MAX ? PNG_USER_CHUNK_MALLOC_MAX : limit;
    png_set_chunk_malloc_max(m_png, png_alloc_size_t(limit));
    png_read_info(m_png, m_info);
    if (m_allocation_failed)
        return false;
    png_uint_32 width = 0, height = 0;
    int interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(m_png, m_info, &width, &height, &m_bit_depth, &m_color_type, &interlace, &compression, &filter);
    // Deflate expands at most 1032 times: a picture whose filtered rows could not come out
    // of the bytes left is refused before its bitmap is allocated.
    uint64_t filtered = (uint64_t(png_get_rowbytes(m_png, m_info)) + 1) * height;
    if (filtered > ScaledBytesLeft(m_stream, kDeflateRatio, kDeflateSlack))
        return false;
    r_width = width;
    r_height = height;
    r_xhot = r_yhot = 0;
    r_frame_count = 1;
    return true;
}

bool QKPNGImageLoader::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    if (m_png == nullptr || m_info == nullptr)
        return false;
    if (setjmp(*png_set_longjmp_fn(m_png, longjmp, sizeof(jmp_buf)))) {
        releaseFrame();
        return false;
    }
    if (!readFrame()) {
        releaseFrame();
        return false;
    }
    r_frames = m_frame_list;
    r_count = 1;
    m_frame_list = nullptr;
    m_bitmap = nullptr;
    return true;
}

// The colour management of the file, the first description it gives: a transform made by
// the display, else the gamma rule (answered through r_file_gamma; 0 when a transform was
// made). The display answers none for what it cannot convert.
void QKPNGImageLoader::describeColors(double &r_file_gamma) {
    QKColorSpaceInfo space = {};
    bool described = false;
    png_charp profile_name = nullptr;
    int profile_compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_size = 0;
    int intent = 0;
    if (png_get_iCCP(m_png, m_info, &profile_name, &profile_compression, &profile, &profile_size) != 0 &&
        profile != nullptr && profile_size != 0) {
        space.type = kQKColorSpaceTypeICC;
        space.icc.data = profile;
        space.icc.size = profile_size;
        described = true;
    } else if (png_get_sRGB(m_png, m_info, &intent) != 0) {
        space.type = kQKColorSpaceTypeSRGB;
        space.srgb.intent = uint32_t(intent);
        described = true;
    } else if (png_get_valid(m_png, m_info, PNG_INFO_cHRM) != 0 &&
               png_get_gAMA(m_png, m_info, &space.calibrated.gamma) != 0) {
        space.type = kQKColorSpaceTypeCalibrated;
        png_get_cHRM(m_png, m_info, &space.calibrated.white_x, &space.calibrated.white_y, &space.calibrated.red_x,
                     &space.calibrated.red_y, &space.calibrated.green_x, &space.calibrated.green_y,
                     &space.calibrated.blue_x, &space.calibrated.blue_y);
        described = true;
    }
    if (described && QKdisplay != nullptr)
        m_transform = QKdisplay->createColorTransform(space);
    r_file_gamma = 0;
    if (m_transform == nullptr && QKPNGScreenGammaIsUsable(QKscreengamma))
        if (png_get_gAMA(m_png, m_info, &r_file_gamma) == 0 || !(r_file_gamma > 0))
            r_file_gamma = 0.45;
}

// Palette images are read as indexes and looked up in one pass (libpng's expansion takes
// three: to RGB, the filler, the byte order). The table carries the tRNS alpha and, when
// the gamma rule moves the samples, libpng's own correction of each entry: 255 (v / 255) ^
// (1 / (file gamma x screen gamma)), rounded, unless that exponent is within its threshold
// of 1.
void QKPNGImageLoader::makePaletteTable(double file_gamma, uint32_t r_table[256]) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(m_png, m_info, &palette, &count);
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    png_color_16p trans_color = nullptr;
    if (png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0)
        png_get_tRNS(m_png, m_info, &alpha, &alpha_count, &trans_color);
    uint8_t curve[256];
    double product = file_gamma * QKscreengamma;
    bool correct = file_gamma > 0 && (product < 1 - kGammaThreshold || product > 1 + kGammaThreshold);
    for (int i = 0; i < 256; i++)
        curve[i] = correct ? uint8_t(std::floor(255 * std::pow(i / 255.0, 1 / product) + 0.5)) : uint8_t(i);
    // Indexes beyond the palette read as opaque black, as libpng expands them.
    for (int i = 0; i < 256; i++) {
        uint32_t a = i < alpha_count && alpha != nullptr ? alpha[i] : 255;
        if (i >= count || palette == nullptr) {
            r_table[i] = a << 24;
            continue;
        }
        r_table[i] = a << 24 | uint32_t(curve[palette[i].red]) << 16 | uint32_t(curve[palette[i].green]) << 8 |
                     curve[palette[i].blue];
    }
}

// Under the recovery point of loadFrames.
bool QKPNGImageLoader::readFrame() {
    if (!QKImageBitmapCreate(m_width, m_height, m_bitmap) || !QKMemoryNewArray(1, sizeof(QKImageFrame), m_frame_list))
        return false;
    int passes = png_set_interlace_handling(m_png);
    double file_gamma = 0;
    describeColors(file_gamma);

    bool has_trns = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
    bool palette = m_color_type == PNG_COLOR_TYPE_PALETTE;
    uint32_t table[256];
    if (has_trns)
        m_bitmap->has_transparency = true;
    if (palette) {
        if (m_bit_depth < 8)
            png_set_packing(m_png);
        makePaletteTable(file_gamma, table);
    } else {
        // Every other colour type and depth to 8-bit RGB with an alpha or filler byte.
        if ((m_color_type & PNG_COLOR_MASK_COLOR) == 0) {
            if (m_bit_depth < 8)
                png_set_expand_gray_1_2_4_to_8(m_png);
            png_set_gray_to_rgb(m_png);
        }
        if (has_trns)
            png_set_tRNS_to_alpha(m_png);
        if ((m_color_type & PNG_COLOR_MASK_ALPHA) != 0)
            m_bitmap->has_transparency = m_bitmap->has_alpha = true;
        else if (!has_trns)
            png_set_filler(m_png, 255, PNG_FILLER_AFTER);
        if (m_bit_depth == 16)
            png_set_strip_16(m_png);
        png_set_bgr(m_png);
        if (file_gamma > 0)
            png_set_gamma(m_png, QKscreengamma, file_gamma);
    }

    // The rows arrive as whole bitmap rows (or index rows of the width): anything else is a
    // transform this code did not ask for.
    png_read_update_info(m_png, m_info);
    size_t row_bytes = palette ? m_width : size_t(m_width) * 4;
    if (png_get_rowbytes(m_png, m_info) != row_bytes || png_get_bit_depth(m_png, m_info) != 8 ||
        png_get_channels(m_png, m_info) != (palette ? 1 : 4))
        return false;
    uint8_t *rows = reinterpret_cast<uint8_t *>(m_bitmap->pixels);
    for (int pass = 0; pass < passes; pass++)
        for (uint32_t y = 0; y < m_height; y++) {
            uint8_t *row = rows + size_t(y) * m_bitmap->stride;
            png_read_row(m_png, row, nullptr);
            // The indexes fill the front of the row: looked up from the back, each pixel
            // goes where only indexes already looked up lay.
            if (palette && pass == passes - 1) {
                uint32_t *pixels = reinterpret_cast<uint32_t *>(row);
                for (uint32_t x = m_width; x-- > 0;)
                    pixels[x] = table[row[x]];
            }
        }
    png_read_end(m_png, m_end_info);
    if (m_allocation_failed)
        return false;

    // A tRNS chunk may give a palette partial alpha: the flag follows the bytes read, or
    // paint compression would keep only a one-bit mask of them.
    if (has_trns && !m_bitmap->has_alpha)
        for (uint32_t y = 0; y < m_height && !m_bitmap->has_alpha; y++) {
            const uint8_t *row = rows + size_t(y) * m_bitmap->stride;
            for (uint32_t x = 0; x < m_width; x++)
                if (row[x * 4 + 3] != 0 && row[x * 4 + 3] != 255) {
                    m_bitmap->has_alpha = true;
                    break;
                }
        }

    if (m_transform != nullptr) {
        QKdisplay->transformImageColors(m_transform, m_bitmap);
        QKdisplay->freeColorTransform(m_transform);
        m_transform = nullptr;
    }
    m_frame_list[0].bitmap = m_bitmap;
    m_frame_list[0].duration = 0;
    m_frame_list[0].x_scale = m_frame_list[0].y_scale = 0;
    return true;
}

// ---------------------------------------------------------------------------------------
// The writers.

namespace {

// The header chunks both writers share: IHDR, the screen's gamma and the density.
void WriteHeader(PNGWriteState &state, uint32_t width, uint32_t height, int color_type,
                 const QKImageExportOptions *options) {
    png_set_IHDR(state.png, state.info, width, height, 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (QKPNGScreenGammaIsUsable(QKscreengamma))
        png_set_gAMA(state.png, state.info, 1.0 / QKscreengamma);
    uint32_t per_metre = 0;
    if (options != nullptr && (options->flags & kQKImageExportHasDensity) != 0 &&
        QKPNGPixelsPerMetre(options->density, per_metre))
        png_set_pHYs(state.png, state.info, per_metre, per_metre, PNG_RESOLUTION_METER);
}

void WriteBitmapRows(PNGWriteState &state, const QKImageBitmap *bitmap) {
    png_write_info(state.png, state.info);
    if (!bitmap->has_transparency)
        png_set_filler(state.png, 0, PNG_FILLER_AFTER);
    png_set_bgr(state.png);
    const uint8_t *rows = reinterpret_cast<const uint8_t *>(bitmap->pixels);
    for (uint32_t y = 0; y < bitmap->height; y++)
        png_write_row(state.png, rows + size_t(y) * bitmap->stride);
    png_write_end(state.png, state.info);
}

void WriteIndexedRows(PNGWriteState &state, const QKImageIndexedBitmap *indexed) {
    // PLTE takes the high bytes of the table; tRNS, when there is a transparent index, one
    // byte a colour, 0 only at that index.
    png_color palette[kQKImageIndexedColorCount];
    png_byte alpha[kQKImageIndexedColorCount];
    uint32_t count = indexed->colors_used;
    for (uint32_t i = 0; i < count; i++) {
        palette[i].red = png_byte(indexed->colors[i].red >> 8);
        palette[i].green = png_byte(indexed->colors[i].green >> 8);
        palette[i].blue = png_byte(indexed->colors[i].blue >> 8);
        alpha[i] = i == indexed->transparent_index ? 0 : 255;
    }
    png_set_PLTE(state.png, state.info, palette, int(count));
    if (QKImageIndexedBitmapHasTransparentIndex(indexed))
        png_set_tRNS(state.png, state.info, alpha, int(count), nullptr);
    png_write_info(state.png, state.info);
    for (uint32_t y = 0; y < indexed->height; y++)
        png_write_row(state.png, indexed->pixels + size_t(y) * indexed->stride);
    png_write_end(state.png, state.info);
}

// One of the two sources; the recovery point covers every libpng call.
bool WritePNG(PNGWriteState &state, const QKImageBitmap *bitmap, const QKImageIndexedBitmap *indexed,
              const QKImageExportOptions *options) {
    state.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PNGError, PNGWarning,
                                          &state.allocation_failed, PNGAllocate, PNGFree);
    if (state.png == nullptr)
        return false;
    volatile bool written = false;
    if (setjmp(*png_set_longjmp_fn(state.png, longjmp, sizeof(jmp_buf))) == 0) {
        state.info = png_create_info_struct(state.png);
        if (state.info != nullptr) {
            png_set_write_fn(state.png, &state, PNGWrite, PNGFlush);
            if (bitmap != nullptr) {
                WriteHeader(state, bitmap->width, bitmap->height,
                            bitmap->has_transparency ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, options);
                WriteBitmapRows(state, bitmap);
            } else {
                WriteHeader(state, indexed->width, indexed->height, PNG_COLOR_TYPE_PALETTE, options);
                WriteIndexedRows(state, indexed);
            }
            written = !state.allocation_failed && state.written <= UINT32_MAX;
        }
    }
    png_destroy_write_struct(&state.png, state.info != nullptr ? &state.info : nullptr);
    return written;
}

} // namespace

bool QKImageExportPNG(const QKImageBitmap *bitmap, const QKImageExportOptions *options, QKFileHandle *stream,
                      uint32_t &r_written) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || uint64_t(bitmap->stride) < uint64_t(bitmap->width) * 4)
        return false;
    // A bitmap of at most 256 colours without partial alpha goes out as a palette PNG. The
    // exact conversion fails for those that do not fit, and also when memory runs out: the
    // second is a failure of the export, not a reason to write the larger form.
    bool error_before = QKErrorIsPending();
    QKImageIndexedBitmap *indexed = nullptr;
    if (QKImageBitmapToIndexedExact(bitmap, indexed)) {
        bool written = QKImageExportPNGIndexed(indexed, options, stream, r_written);
        QKImageIndexedBitmapDestroy(indexed);
        return written;
    }
    if (!error_before && QKErrorIsPending())
        return false;
    PNGWriteState state = {stream, 0, nullptr, nullptr, false};
    if (!WritePNG(state, bitmap, nullptr, options))
        return false;
    r_written = uint32_t(state.written);
    return true;
}

bool QKImageExportPNGIndexed(const QKImageIndexedBitmap *indexed, const QKImageExportOptions *options,
                             QKFileHandle *stream, uint32_t &r_written) {
    if (indexed == nullptr || indexed->pixels == nullptr || indexed->colors == nullptr ||
        indexed->colors_used > kQKImageIndexedColorCount || indexed->stride < indexed->width)
        return false;
    PNGWriteState state = {stream, 0, nullptr, nullptr, false};
    if (!WritePNG(state, nullptr, indexed, options))
        return false;
    r_written = uint32_t(state.written);
    return true;
}
