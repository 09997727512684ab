// The PNG loader over libpng's row calls. The header step makes the read structures and reads
// the header chunks; the frame step sets the transforms that turn every colour type and depth
// into the engine's 8-bit blue, green, red, alpha bytes, reads the rows in place and then
// converts the colours: through the display's colour transform when the file states its
// colour space (an ICC profile, sRGB, or chromaticities with a gamma), else by libpng's gamma
// correction from the file's gamma (0.45 when it states none) to the screen gamma.
//
// The writers (image_formats.h) are in the same file: truecolour, or palette when the bitmap
// converts exactly, each with the gamma of the screen and the density of the options.
#pragma once

#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"

#include <png.h>

struct QKColorTransformRecord;

class QKPNGImageLoader : public QKImageLoader {
public:
    explicit QKPNGImageLoader(QKFileHandle *stream) : QKImageLoader(stream) {}
    ~QKPNGImageLoader() override;

    uint32_t getFormat() override { return kQKImageFormatPNG; }
    bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot, QKStringRef &r_name,
                    uint32_t &r_frame_count) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) override;

private:
    // What a long jump out of libpng leaves to free: members, never locals, so that nothing
    // the jump skips holds the only reference.
    void releaseFrame();
    bool readFrame();
    void describeColors(double &r_file_gamma);
    void makePaletteTable(double file_gamma, uint32_t r_table[256]);

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_infop m_end_info = nullptr;
    int m_bit_depth = 0;
    int m_color_type = 0;
    QKImageBitmap *m_bitmap = nullptr;
    QKImageFrame *m_frame_list = nullptr;
    QKColorTransformRecord *m_transform = nullptr;
    bool m_allocation_failed = false;
};

// Whether the screen gamma is one libpng accepts for its correction and for a gAMA chunk;
// outside it the pixels are read and written without gamma.
bool QKPNGScreenGammaIsUsable(double gamma);
// The pixels per metre of a density in pixels per inch, truncated; false when the density
// is not a positive number whose value fits a PNG four-byte field (0 to 2^31 - 1).
bool QKPNGPixelsPerMetre(double density, uint32_t &r_pixels_per_metre);
