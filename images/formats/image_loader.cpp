// The loader base: see image_loader.h.
#include "images/formats/image_loader.h"

#include "images/image_bitmap.h"

// The name starts as a retained empty string, so m_name owns one reference from the start, which
// ensureHeader or the destructor can release without a null check.
QKImageLoader::QKImageLoader(QKFileHandle *stream) : m_stream(stream), m_name(QKValueRetain(kQKEmptyString)) {}

QKImageLoader::~QKImageLoader() {
    QKImageFrameListDestroy(m_frames, m_frames_held);
    QKValueRelease(m_name);
}

uint32_t QKImageLoader::getFrameCount() {
    return ensureHeader() ? m_frame_count : 0;
}

// Runs loadHeader at most once: m_header_read remembers success, and the cleared m_ok remembers
// failure.
bool QKImageLoader::ensureHeader() {
    if (m_header_read)
        return true;
    if (!m_ok)
        return false;
    QKStringRef name = nullptr;
    m_ok = m_header_read = loadHeader(m_width, m_height, m_xhot, m_yhot, name, m_frame_count);
    // A name is adopted even when loadHeader failed, since its reference belongs to the loader by
    // then and would otherwise be lost.
    if (name != nullptr) {
        QKValueRelease(m_name);
        m_name = name;
    }
    return m_ok;
}

bool QKImageLoader::ensureFrames() {
    if (m_frames_read)
        return true;
    // The header comes first because loadFrames may rely on the sizes it stored.
    if (!m_ok || !ensureHeader())
        return false;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    m_ok = m_frames_read = loadFrames(frames, count);
    // After a failure the locals are dropped, so a loadFrames that fails must free what it made
    // itself.
    if (m_ok) {
        m_frames = frames;
        m_frames_held = count;
    }
    return m_ok;
}

bool QKImageLoader::getGeometry(uint32_t &r_width, uint32_t &r_height) {
    if (!ensureHeader())
        return false;
    r_width = m_width;
    r_height = m_height;
    return true;
}

bool QKImageLoader::getHotSpot(uint32_t &r_xhot, uint32_t &r_yhot) {
    if (!ensureHeader())
        return false;
    r_xhot = m_xhot;
    r_yhot = m_yhot;
    return true;
}

bool QKImageLoader::getName(QKStringRef &r_name) {
    if (!ensureHeader())
        return false;
    r_name = QKValueRetain(m_name);
    return true;
}

bool QKImageLoader::getFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    if (!ensureFrames())
        return false;
    r_frames = m_frames;
    r_count = m_frames_held;
    return true;
}

bool QKImageLoader::takeFrames(QKImageFrame *&r_frames, uint32_t &r_count) {
    if (!getFrames(r_frames, r_count))
        return false;
    // With null and 0 here the destructor no longer reaches the frames. m_frames_read stays set,
    // so the stream is not decoded again.
    m_frames = nullptr;
    m_frames_held = 0;
    return true;
}

bool QKImageFramesFromBitmap(QKImageBitmap *bitmap, QKImageFrame *&r_frames, uint32_t &r_count) {
    QKImageFrame *frames = nullptr;
    if (!QKMemoryNewArray(1, sizeof(QKImageFrame), frames)) {
        QKImageBitmapDestroy(bitmap);
        return false;
    }
    frames[0] = {};
    frames[0].bitmap = bitmap;
    frames[0].x_scale = frames[0].y_scale = 1.0f;
    r_frames = frames;
    r_count = 1;
    return true;
}
