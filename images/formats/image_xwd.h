// X window dumps: a header of 25 big-endian words, the window's name, a colour map and the
// pixel rows. Also the loader of data whose format nothing else recognises; anything
// without the version-7 header fails at once.
#pragma once

#include "images/formats/image_loader.h"

#include <cstdint>

class QKXWDImageLoader : public QKImageLoader {
public:
    explicit QKXWDImageLoader(QKFileHandle *stream) : QKImageLoader(stream) {}
    uint32_t getFormat() override { return kQKImageFormatXWD; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

    // The header words in file order.
    enum Word : uint32_t {
        kHeaderSize,
        kFileVersion,
        kPixmapFormat,
        kPixmapDepth,
        kPixmapWidth,
        kPixmapHeight,
        kXOffset,
        kByteOrder,
        kBitmapUnit,
        kBitmapBitOrder,
        kBitmapPad,
        kBitsPerPixel,
        kBytesPerLine,
        kVisualClass,
        kRedMask,
        kGreenMask,
        kBlueMask,
        kBitsPerRGB,
        kColormapEntries,
        kColorCount,
        kWindowWidth,
        kWindowHeight,
        kWindowX,
        kWindowY,
        kWindowBorderWidth,
        kWordCount
    };

private:
    void decodeRow(const uint8_t *row, uint32_t *out) const;

    uint32_t m_words[kWordCount] = {};
    uint32_t m_colors[256] = {};
};
