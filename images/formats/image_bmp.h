// Windows bitmaps: the file form (a 14-byte file header, then a DIB) and the packed DIB of
// the clipboard (an info header, masks, palette and pixels, with no file header). Both
// loaders give one frame; the writer lives in image_bmp.cpp beside them.
//
// Every field is little-endian and read from bytes here, never through the stream readers'
// byte-order switch, so a failed read leaves no engine-wide state behind.
#pragma once

#include "images/formats/image_loader.h"

#include <cstdint>

class QKBMPImageLoaderBase : public QKImageLoader {
public:
    QKBMPImageLoaderBase(QKFileHandle *stream, bool file_header) : QKImageLoader(stream), m_file_header(file_header) {}
    uint32_t getFormat() override { return kQKImageFormatBMP; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

private:
    bool readInfoHeader();
    bool readPalette();
    bool readPlainRows(QKImageBitmap *bitmap);
    bool readRunLengthRows(QKImageBitmap *bitmap);
    // The bitmap row of stored row y (stored rows run bottom-up unless top-down).
    uint32_t *rowPointer(QKImageBitmap *bitmap, uint32_t y) const;

    bool m_file_header;
    uint64_t m_start = 0;       // stream position of the file header or the DIB
    uint32_t m_data_offset = 0; // from the file header; 0 for a DIB
    uint32_t m_header_size = 0;
    int32_t m_info_width = 0;
    int32_t m_info_height = 0;
    uint16_t m_planes = 0;
    uint16_t m_bit_count = 0;
    uint32_t m_compression = 0;
    uint32_t m_image_size = 0;
    uint32_t m_colors_used = 0;
    uint32_t m_masks[4] = {}; // red, green, blue, alpha
    bool m_top_down = false;
    bool m_core_header = false;
    uint32_t m_palette_size = 0;
    uint32_t m_palette[256] = {};
};

class QKBMPImageLoader : public QKBMPImageLoaderBase {
public:
    explicit QKBMPImageLoader(QKFileHandle *stream) : QKBMPImageLoaderBase(stream, true) {}
};

class QKDIBImageLoader : public QKBMPImageLoaderBase {
public:
    explicit QKDIBImageLoader(QKFileHandle *stream) : QKBMPImageLoaderBase(stream, false) {}
};
