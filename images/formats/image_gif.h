// GIF through giflib: the loader composes every saved image of a file onto a canvas of the
// logical screen's size with the disposal rules, one whole-canvas frame an image; the writers
// put one palette bitmap in a single-image file (image_formats.h declares them and the
// loader's creation).
#pragma once

#include "images/formats/image_formats.h"

struct GifFileType;

class QKGIFImageLoader : public QKImageLoader {
public:
    explicit QKGIFImageLoader(QKFileHandle *stream) : QKImageLoader(stream) {}
    // Closes the decoder, which frees itself whatever the close reports.
    ~QKGIFImageLoader() override;

    uint32_t getFormat() override { return kQKImageFormatGIF; }
    // The header does not know how many images follow: every frame is read first.
    uint32_t getFrameCount() override;
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

private:
    GifFileType *m_gif = nullptr;
    int m_error = 0; // what DGifOpen reported
};
