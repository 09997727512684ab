// Image representations: what an image control holds in place of pixels. A representation
// knows its size and frame count and makes its frames on demand, from a file or URL, encoded
// data in memory, picture data, the run-length record, or another representation resampled.
//
// Every kind but the editable one is a cached representation: it lives in one engine-wide
// list in most-recently-used order, and the decoded frames of all of them are charged to one
// usage counter. When the usage passes the limit, frames are dropped from the least recently
// used end. Frames are in one of three states: not loaded; cached as graphics-layer images
// (counted, droppable unless the representation is busy); locked as engine bitmaps (owned by
// the one lock, which holds a reference on the representation).
//
// Reference counts start at 0; the factories hand out one reference. Everything runs on the
// engine thread.
#pragma once

#include "foundation/foundation.h"
#include "foundation/operator_new.h"
#include "images/image_frame.h"
#include "platform/services/file_handle.h"
#include "util/geometry.h"

#include <cstdint>

class QKDrawingContext;
class QKImageLoader;
class QKStack;
struct QKImageCompressed;

// Representation types.
constexpr uint32_t kQKImageRepTypeEditable = 1;
constexpr uint32_t kQKImageRepTypeReferenced = 2; // also the density-mapped group
constexpr uint32_t kQKImageRepTypeResident = 3;
constexpr uint32_t kQKImageRepTypeVector = 4;
constexpr uint32_t kQKImageRepTypeCompressed = 5;
constexpr uint32_t kQKImageRepTypeResampled = 6;

class QKImageRep {
public:
    static void *operator new(size_t size) noexcept { return QKOperatorNew(size); }
    static void operator delete(void *block) noexcept { QKOperatorDelete(block); }

    QKImageRep() = default;
    QKImageRep(const QKImageRep &) = delete;
    QKImageRep &operator=(const QKImageRep &) = delete;

    virtual ~QKImageRep() = default;                                                     // 0
    virtual uint32_t getType() = 0;                                                      // 1
    // The compressed-data kind of the data behind the frames (0 when not encoded).
    virtual uint32_t getDataType() = 0;                                                  // 2
    virtual uint32_t getFrameCount() = 0;                                                // 3
    // The frame as an engine bitmap owned by the lock; one lock at a time.
    virtual bool lockBitmapFrame(uint32_t index, float density, QKImageFrame *&r_frame) = 0; // 4
    // Ignored unless the frame is the one the lock handed out.
    virtual void unlockBitmapFrame(uint32_t index, QKImageFrame *frame) = 0;             // 5
    // A copy of the frame record whose image is retained for the caller.
    virtual bool lockImageFrame(uint32_t index, float density, QKImageFrame &r_frame) = 0; // 6
    virtual void unlockImageFrame(uint32_t index, QKImageFrame &frame) = 0;              // 7
    virtual bool getGeometry(uint32_t &r_width, uint32_t &r_height) = 0;                 // 8

    QKImageRep *retain() {
        m_references++;
        return this;
    }
    // At the last reference the representation is destroyed.
    void release();
    uint32_t getReferenceCount() const { return m_references; }

private:
    uint32_t m_references = 0;
};

class QKCachedImageRep : public QKImageRep {
public:
    // Leaves the representation list.
    ~QKCachedImageRep() override;
    // The key under which the representation is found again; null by default (not retained).
    virtual QKStringRef getSearchKey();                                                  // 9
    // Bytes of decoded frames held.
    virtual uint64_t getFrameDataSize() = 0;                                             // 10
    // Drops the cached frames.
    virtual void releaseFrames() = 0;                                                    // 11

private:
    friend void QKImageRepCacheAdd(QKCachedImageRep *rep);
    friend void QKImageRepCacheRemove(QKCachedImageRep *rep);
    friend bool QKImageRepCacheFind(QKStringRef key, QKCachedImageRep *&r_rep);
    friend void QKImageRepCacheTouch(QKCachedImageRep *rep);
    friend void QKImageRepCacheTrim();
    QKCachedImageRep *m_next = nullptr;
    QKCachedImageRep *m_previous = nullptr;
    bool m_listed = false;
};

// Frames made by loadFrames, cached as images, locked as bitmaps.
class QKLoadableImageRep : public QKCachedImageRep {
public:
    ~QKLoadableImageRep() override;
    bool lockBitmapFrame(uint32_t index, float density, QKImageFrame *&r_frame) override;
    void unlockBitmapFrame(uint32_t index, QKImageFrame *frame) override;
    bool lockImageFrame(uint32_t index, float density, QKImageFrame &r_frame) override;
    void unlockImageFrame(uint32_t index, QKImageFrame &frame) override;
    bool getGeometry(uint32_t &r_width, uint32_t &r_height) override;
    uint64_t getFrameDataSize() override;
    void releaseFrames() override;

    virtual bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) = 0;           // 12
    // Straight or premultiplied bitmap frames (the caller's); nothing on failure.
    virtual bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) = 0; // 13

    bool hasCachedFrames() const { return m_frames != nullptr; }
    bool isBusy() const { return m_busy != 0; }

protected:
    bool m_geometry_valid = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_frame_count = 0; // 0 while unknown

private:
    bool cacheFrames(QKImageFrame *&x_bitmaps, uint32_t count, bool premultiplied);
    [[gnu::noinline]] bool loadCachedFrames(uint32_t index);
    bool makeLockedFrames(QKImageFrame *&r_bitmaps, uint32_t &r_count);

    uint32_t m_busy = 0;
    QKImageFrame *m_locked = nullptr; // bitmap frames of the one lock
    uint32_t m_locked_count = 0;
    QKImageFrame *m_frames = nullptr; // cached image frames, m_frame_count of them
    bool m_premultiplied = false;
};

// Frames decoded from a stream through a format loader.
class QKEncodedImageRep : public QKLoadableImageRep {
public:
    uint32_t getDataType() override;
    uint32_t getFrameCount() override;
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override;
    // A readable stream over the encoded data (the caller closes it).
    virtual bool openStream(QKFileHandle *&r_stream) = 0;                                // 14

protected:
    uint32_t m_kind = 0;
    uint32_t m_data_frame_count = 0;
};

// A file, or a URL fetched at most once.
class QKReferencedImageRep : public QKEncodedImageRep {
public:
    // Both strings are retained.
    QKReferencedImageRep(QKStringRef path, QKStringRef key);
    ~QKReferencedImageRep() override;
    uint32_t getType() override { return kQKImageRepTypeReferenced; }
    QKStringRef getSearchKey() override { return m_key; }
    bool openStream(QKFileHandle *&r_stream) override;
    QKStringRef getPath() const { return m_path; }

private:
    QKStringRef m_path;
    QKStringRef m_key;
    QKDataRef m_fetched = nullptr;
    bool m_tried_fetch = false;
};

// Encoded image data kept in a stack.
class QKResidentImageRep : public QKEncodedImageRep {
public:
    // Takes the block.
    QKResidentImageRep(void *data, uint32_t length) : m_data(data), m_length(length) {}
    ~QKResidentImageRep() override;
    uint32_t getType() override { return kQKImageRepTypeResident; }
    bool openStream(QKFileHandle *&r_stream) override;
    // The encoded bytes (borrowed).
    const void *getData() const { return m_data; }
    uint32_t getLength() const { return m_length; }

private:
    void *m_data;
    uint32_t m_length;
};

// Picture (metafile) data, drawn rather than decoded.
class QKVectorImageRep : public QKLoadableImageRep {
public:
    QKVectorImageRep(void *data, uint32_t length) : m_data(data), m_length(length) {}
    ~QKVectorImageRep() override;
    uint32_t getType() override { return kQKImageRepTypeVector; }
    uint32_t getDataType() override;
    uint32_t getFrameCount() override { return 1; }
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override;
    // Hands the picture data to the context with the caller's copy flag and placement.
    bool draw(QKDrawingContext &context, bool copy, uint32_t size, const QKRectangle &rect);
    // The picture bytes (borrowed).
    const void *getData() const { return m_data; }
    uint32_t getLength() const { return m_length; }

private:
    void *m_data;
    uint32_t m_length;
};

// The engine's run-length record.
class QKCompressedImageRep : public QKLoadableImageRep {
public:
    // Takes the record.
    explicit QKCompressedImageRep(QKImageCompressed *record) : m_record(record) {}
    ~QKCompressedImageRep() override;
    uint32_t getType() override { return kQKImageRepTypeCompressed; }
    uint32_t getDataType() override { return 0; }
    uint32_t getFrameCount() override { return 1; }
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override;
    // The record (borrowed).
    const QKImageCompressed *getRecord() const { return m_record; }

private:
    QKImageCompressed *m_record;
};

// Another representation scaled to a size and flipped.
class QKResampledImageRep : public QKLoadableImageRep {
public:
    // Retains the source.
    QKResampledImageRep(uint32_t width, uint32_t height, bool flip_horizontal, bool flip_vertical,
                        QKImageRep *source);
    ~QKResampledImageRep() override;
    uint32_t getType() override { return kQKImageRepTypeResampled; }
    uint32_t getDataType() override { return m_source->getDataType(); }
    uint32_t getFrameCount() override { return m_source->getFrameCount(); }
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override;
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override;
    // All five equal.
    bool matches(uint32_t width, uint32_t height, bool flip_horizontal, bool flip_vertical,
                 const QKImageRep *source) const;

private:
    uint32_t m_target_width;
    uint32_t m_target_height;
    bool m_flip_horizontal;
    bool m_flip_vertical;
    QKImageRep *m_source;
};

// Factories: each hands out one reference (a cached kind enters the list at its head);
// false when memory runs out, with nothing made.
bool QKImageRepCreateReferenced(QKStringRef path, QKStringRef key, QKImageRep *&r_rep);
// The listed representation keyed by the path, retained, else a new one keyed by the path.
bool QKImageRepGetReferenced(QKStringRef path, QKImageRep *&r_rep);
bool QKImageRepCreateResident(const void *data, uint32_t length, QKImageRep *&r_rep);
bool QKImageRepCreateVector(const void *data, uint32_t length, QKImageRep *&r_rep);
// Takes the record only on success.
bool QKImageRepCreateCompressed(QKImageCompressed *record, QKImageRep *&r_rep);
bool QKImageRepCreateResampled(uint32_t width, uint32_t height, bool flip_horizontal, bool flip_vertical,
                               QKImageRep *source, QKImageRep *&r_rep);
// A file name or URL ("file:" and "binfile:" removed): a URL is referenced as it is, a name
// with "/" or ":" is looked up as a file, any other against the stack's folder and then the
// current folder. False when nothing was found or made.
bool QKImageRepCreateForPath(QKStringRef name, QKStack *stack, QKImageRep *&r_rep);
// Locks and unlocks frame 0's image at the density, so that the frames are decoded.
void QKImageRepPrepare(QKImageRep *rep, float density);

// The representation list and its counters.
void QKImageRepCacheInitialize();
// The first representation from the head whose search key equals the key exactly; no
// reference is added.
bool QKImageRepCacheFind(QKStringRef key, QKCachedImageRep *&r_rep);
void QKImageRepCacheAdd(QKCachedImageRep *rep);
// Unlisted representations are ignored.
void QKImageRepCacheRemove(QKCachedImageRep *rep);
void QKImageRepCacheTouch(QKCachedImageRep *rep);
// Drops frames from the tail until the usage is within the limit.
void QKImageRepCacheTrim();
QKCachedImageRep *QKImageRepCacheGetHead();
QKCachedImageRep *QKImageRepCacheGetTail();
uint64_t QKImageRepCacheGetUsage();
uint64_t QKImageRepCacheGetLimit();
void QKImageRepCacheSetLimit(uint64_t limit);

// What the representations need of the layers above them, installed by the exec modules.
// Without a table, disk reads are allowed and no URL is fetched.
struct QKImageRepHost {
    // False when secure mode forbids the disk.
    bool (*can_access_disk)();
    // The URL's content as binary data (one reference); false when the evaluation fails,
    // is not handled or gives nothing.
    bool (*fetch_url)(QKStringRef url, QKDataRef &r_data);
    // The bytes of a URL that names an image object (text gives its characters' bytes):
    // read with "the result" emptied first; false unless the result stays empty.
    bool (*read_url_for_image)(QKStringRef url, QKDataRef &r_data);
};
// The table must outlive its use; null removes it.
void QKImageRepSetHost(const QKImageRepHost *host);
// Through the host's read_url_for_image; false without one.
bool QKImageRepReadUrlForImage(QKStringRef url, QKDataRef &r_data);
