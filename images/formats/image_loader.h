// Format loaders: one object per stream, used once, that reads a header and then the frames
// of one image format. The base keeps what was read and the non-virtual steps; a step that
// fails clears the ok flag, and every later step then fails at once without reading.
//
// Detection, the picture measurement and the loader factory stand here too, with the
// mapping from formats to the compressed-data kinds that representations report.
#pragma once

#include "foundation/foundation.h"
#include "foundation/operator_new.h"
#include "images/image_frame.h"
#include "platform/services/file_handle.h"

#include <cstdint>

// Detected formats.
constexpr uint32_t kQKImageFormatUnknown = 0;
constexpr uint32_t kQKImageFormatGIF = 1;
constexpr uint32_t kQKImageFormatPNG = 2;
constexpr uint32_t kQKImageFormatJPEG = 3;
constexpr uint32_t kQKImageFormatPicture = 4; // placeable WMF, EMF or PICT
constexpr uint32_t kQKImageFormatBMP = 5;
constexpr uint32_t kQKImageFormatXBM = 6;
constexpr uint32_t kQKImageFormatXPM = 7;
constexpr uint32_t kQKImageFormatNetPBM = 8;
constexpr uint32_t kQKImageFormatXWD = 9;

// Compressed-data kinds: the stored form's kind word and a representation's data type.
constexpr uint32_t kQKImageDataTypeNone = 0; // run-length, or not encoded
constexpr uint32_t kQKImageDataTypeGIF = 0x20000;
constexpr uint32_t kQKImageDataTypeJPEG = 0x40000;
constexpr uint32_t kQKImageDataTypePNG = 0x60000;
constexpr uint32_t kQKImageDataTypePicture = 0x400000;

class QKImageLoader {
public:
    static void *operator new(size_t size) noexcept { return QKOperatorNew(size); }
    static void operator delete(void *block) noexcept { QKOperatorDelete(block); }

    // The stream stays the caller's.
    explicit QKImageLoader(QKFileHandle *stream);
    QKImageLoader(const QKImageLoader &) = delete;
    QKImageLoader &operator=(const QKImageLoader &) = delete;

    // Destroys the frames still held and releases the name.
    virtual ~QKImageLoader();                                                      // 0
    virtual uint32_t getFormat() = 0;                                              // 1
    // Reads the header when needed and answers its frame count (0 after a failure).
    virtual uint32_t getFrameCount();                                              // 2
    virtual bool loadHeader(uint32_t &r_width, uint32_t &r_height, uint32_t &r_xhot, uint32_t &r_yhot,
                            QKStringRef &r_name, uint32_t &r_frame_count) = 0;     // 3
    virtual bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count) = 0;       // 4

    bool ensureHeader();
    bool ensureFrames();
    bool getGeometry(uint32_t &r_width, uint32_t &r_height);
    bool getHotSpot(uint32_t &r_xhot, uint32_t &r_yhot);
    // The name, retained for the caller.
    bool getName(QKStringRef &r_name);
    // The frames, still the loader's.
    bool getFrames(QKImageFrame *&r_frames, uint32_t &r_count);
    // The frames, now the caller's; the loader holds none afterwards.
    bool takeFrames(QKImageFrame *&r_frames, uint32_t &r_count);

protected:
    QKFileHandle *m_stream;
    bool m_header_read = false;
    bool m_frames_read = false;
    bool m_ok = true;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_xhot = 0;
    uint32_t m_yhot = 0;
    uint32_t m_frame_count = 0;
    QKImageFrame *m_frames = nullptr;
    uint32_t m_frames_held = 0; // entries of m_frames
    QKStringRef m_name;
};

// A loader of the class over the stream, for the formats' factories.
template <class Loader> bool QKImageLoaderMake(QKFileHandle *stream, QKImageLoader *&r_loader) {
    QKImageLoader *loader = new Loader(stream);
    if (loader == nullptr)
        return false;
    r_loader = loader;
    return true;
}

// The bitmap as a new array of one frame (scale 1, no duration), the caller's; without the
// array the bitmap is destroyed.
bool QKImageFramesFromBitmap(QKImageBitmap *bitmap, QKImageFrame *&r_frames, uint32_t &r_count);

// The format of the stream's first bytes; the position is left where it was, except that a
// recognised PICT leaves it behind its 512-byte header. False only when the first 8 bytes
// cannot be read or the stream cannot move back.
bool QKImageDetectFormat(QKFileHandle *stream, uint32_t &r_format);
// The compressed-data kind of formats 1-4; false for every other format.
bool QKImageCompressionForFormat(uint32_t format, uint32_t &r_kind);
// The size in points of a placeable or enhanced metafile or a PICT; false for anything else
// (also for a metafile of no units per inch or a negative size). The stream goes back to
// where it was, or behind the 512-byte header of a PICT that was recognised.
bool QKImageMeasurePicture(QKFileHandle *stream, uint32_t &r_width, uint32_t &r_height);
// Detection, then the loader of the detected format (the caller deletes it).
bool QKImageLoaderCreate(QKFileHandle *stream, QKImageLoader *&r_loader);
