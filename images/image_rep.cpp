// Image representations and the representation list: see image_rep.h.
#include "images/image_rep.h"

#include "graphics/drawing_context.h"
#include "images/formats/image_compressed.h"
#include "images/formats/image_loader.h"
#include "images/image_bitmap.h"
#include "images/image_density.h"
#include "images/image_scale.h"
#include "platform/services/file_contents.h"
#include "platform/services/file_streams.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "stacks/stack.h"

#include <algorithm>
#include <cstring>

namespace {

// The list: head most recently used, tail least. Sizes are 64-bit so that no sum of frame
// sizes wraps before it meets the limit.
struct RepCache {
    QKCachedImageRep *head;
    QKCachedImageRep *tail;
    // Raised by cacheFrames and lowered by releaseFrames and the QKLoadableImageRep destructor; a
    // representation without cached frames adds nothing to it.
    uint64_t usage;
    uint64_t limit;
};
// 0x10000000 is 268,435,456 bytes, or 256 MiB.
constexpr uint64_t kDefaultLimit = 0x10000000;
RepCache s_cache = {nullptr, nullptr, 0, kDefaultLimit};

// Borrowed, and null until a table is installed. Single entries may be null too, so each caller
// tests both the table and the entry it needs.
const QKImageRepHost *s_host = nullptr;

void Charge(uint64_t bytes) {
    s_cache.usage += bytes;
}
// The subtraction stops at zero because the counter is unsigned: taking 50 from 30 would otherwise
// wrap to a huge usage and make the next trim drop every frame it can.
void Credit(uint64_t bytes) {
    s_cache.usage = bytes < s_cache.usage ? s_cache.usage - bytes : 0;
}

// Permission is the default: a missing table or a missing entry both count as yes, and only the
// host's own answer can forbid the disk.
bool CanAccessDisk() {
    return s_host == nullptr || s_host->can_access_disk == nullptr || s_host->can_access_disk();
}

// Each frame's bytes (a row stride and height of the first image) plus its record.
constexpr uint64_t kFrameOverhead = 36;

// A new representation enters the list and is handed out with one reference.
template <typename T> bool HandOut(T *rep, QKImageRep *&r_rep) {
    // The class's operator new is noexcept, so when it returns null the new expression gives null
    // without running the constructor. Arguments the constructor would have taken over then still
    // belong to the caller.
    if (rep == nullptr)
        return false;
    // The list holds no reference of its own. The count goes from 0 to 1 for the caller alone, and
    // the destructor takes the entry out of the list.
    QKImageRepCacheAdd(rep);
    r_rep = rep->retain();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The list.

void QKImageRepCacheInitialize() {
    // Entries are forgotten, not unlinked: a representation still listed would keep its old links
    // and its m_listed flag, so this belongs at a point where none is listed.
    s_cache = {nullptr, nullptr, 0, kDefaultLimit};
}

bool QKImageRepCacheFind(QKStringRef key, QKCachedImageRep *&r_rep) {
    // A linear walk that leaves the order as it is; a hit does not count as a use. When two
    // entries share a key, the more recently used one wins.
    for (QKCachedImageRep *rep = s_cache.head; rep != nullptr; rep = rep->m_next) {
        QKStringRef own = rep->getSearchKey();
        // Kinds that keep the default null key can never be found this way.
        if (own != nullptr && QKStringIsEqualTo(own, key, kQKStringOptionExact)) {
            r_rep = rep;
            return true;
        }
    }
    return false;
}

void QKImageRepCacheAdd(QKCachedImageRep *rep) {
    // Linking an entry a second time would corrupt the chain, so a listed one keeps its place;
    // QKImageRepCacheTouch is what moves it.
    if (rep->m_listed)
        return;
    rep->m_previous = nullptr;
    rep->m_next = s_cache.head;
    // In an empty list the new entry is the tail as well as the head.
    if (s_cache.head != nullptr)
        s_cache.head->m_previous = rep;
    else
        s_cache.tail = rep;
    s_cache.head = rep;
    rep->m_listed = true;
}

void QKImageRepCacheRemove(QKCachedImageRep *rep) {
    if (!rep->m_listed)
        return;
    // A missing neighbour means the entry was at that end, so the head or tail moves instead. For
    // a sole entry both branches do so and the list becomes empty.
    if (rep->m_previous != nullptr)
        rep->m_previous->m_next = rep->m_next;
    else
        s_cache.head = rep->m_next;
    if (rep->m_next != nullptr)
        rep->m_next->m_previous = rep->m_previous;
    else
        s_cache.tail = rep->m_previous;
    rep->m_next = rep->m_previous = nullptr;
    rep->m_listed = false;
}

void QKImageRepCacheTouch(QKCachedImageRep *rep) {
    // Touching never lists a representation; it only moves one that is already there.
    if (s_cache.head == rep || !rep->m_listed)
        return;
    // Removal has to come first, since QKImageRepCacheAdd ignores an entry still marked as listed.
    // The usage is not affected by the move.
    QKImageRepCacheRemove(rep);
    QKImageRepCacheAdd(rep);
}

void QKImageRepCacheTrim() {
    // The cursor moves before each release, which never changes the list.
    QKCachedImageRep *rep = s_cache.tail;
    // With a limit of 100, a usage of 150 and frames of 30 at the tail and 50 before it, the usage
    // falls to 120 and then 70, and the walk stops. Busy representations are passed over, so the
    // walk can reach the head with the usage still above the limit. Emptied representations stay
    // listed.
    while (rep != nullptr && s_cache.usage > s_cache.limit) {
        QKCachedImageRep *previous = rep->m_previous;
        rep->releaseFrames();
        rep = previous;
    }
}

QKCachedImageRep *QKImageRepCacheGetHead() { return s_cache.head; }
QKCachedImageRep *QKImageRepCacheGetTail() { return s_cache.tail; }
uint64_t QKImageRepCacheGetUsage() { return s_cache.usage; }
uint64_t QKImageRepCacheGetLimit() { return s_cache.limit; }
// Nothing is dropped here, even when the new limit is below the usage; that waits for the next
// trim.
void QKImageRepCacheSetLimit(uint64_t limit) { s_cache.limit = limit; }

void QKImageRepSetHost(const QKImageRepHost *host) {
    s_host = host;
}

bool QKImageRepReadUrlForImage(QKStringRef url, QKDataRef &r_data) {
    return s_host != nullptr && s_host->read_url_for_image != nullptr && s_host->read_url_for_image(url, r_data);
}

// ---------------------------------------------------------------------------------------
// The base classes.

void QKImageRep::release() {
    // A count already at 0 is left alone, so a representation that was never retained is not
    // deleted here. After the last release the object is gone and the caller must not touch it.
    if (m_references != 0 && --m_references == 0)
        delete this;
}

QKCachedImageRep::~QKCachedImageRep() {
    // This runs after the derived destructors, when frames have already been released and
    // credited, so only the links remain to be undone.
    QKImageRepCacheRemove(this);
}

QKStringRef QKCachedImageRep::getSearchKey() {
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Loadable representations.

QKLoadableImageRep::~QKLoadableImageRep() {
    // A lock holds a reference, so none is held here; cached frames go with their charge.
    QKImageFrameListDestroy(m_locked, m_locked_count);
    if (m_frames != nullptr) {
        // The size is worked out from the first cached image, so the credit must come before the
        // images are released.
        Credit(getFrameDataSize());
        QKImageFrameListRelease(m_frames, m_frame_count);
    }
}

bool QKLoadableImageRep::getGeometry(uint32_t &r_width, uint32_t &r_height) {
    if (!m_geometry_valid) {
        uint32_t width = 0, height = 0;
        // Only a success is remembered. After a failure m_geometry_valid stays false and the next
        // call calculates again.
        if (!calculateGeometry(width, height))
            return false;
        m_width = width;
        m_height = height;
        m_geometry_valid = true;
    }
    r_width = m_width;
    r_height = m_height;
    return true;
}

uint64_t QKLoadableImageRep::getFrameDataSize() {
    if (m_frames == nullptr || m_frame_count == 0)
        return 0;
    QKGfxRaster raster;
    if (!QKGfxImageGetRaster(m_frames[0].image, raster))
        return 0;
    // The first image stands for all of them. Three frames with a stride of 400 and a height of
    // 100 count as 3 * (400 * 100 + 36) = 120,108 bytes. The casts come before the multiplications
    // so that these are done in 64 bits.
    return uint64_t(m_frame_count) * (uint64_t(raster.stride) * raster.height + kFrameOverhead);
}

void QKLoadableImageRep::releaseFrames() {
    // m_busy protects frames that are being cached while cacheFrames runs its own trim.
    if (m_busy != 0 || m_frames == nullptr)
        return;
    Credit(getFrameDataSize());
    QKImageFrameListRelease(m_frames, m_frame_count);
    // m_frame_count is kept on purpose: the count is still known, so a later lock with an index
    // beyond it fails without decoding.
    m_frames = nullptr;
}

// Turns the bitmap frames into cached image frames. Each bitmap that became an image is
// cleared from the caller's list, so that on failure the caller destroys only the bitmaps
// still there; on success the list is freed and the caller's pointer cleared.
bool QKLoadableImageRep::cacheFrames(QKImageFrame *&x_bitmaps, uint32_t count, bool premultiplied) {
    QKImageFrame *images = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKImageFrame), images))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        images[i] = x_bitmaps[i];
        // If frame 1 of 3 fails, image 0 is released here and its entry in the caller's list is
        // already cleared, so the caller destroys bitmaps 1 and 2 only. No bitmap is freed twice.
        if (!QKImageFrameToImageFrame(images[i], premultiplied)) {
            QKImageFrameListRelease(images, i);
            return false;
        }
        x_bitmaps[i].bitmap = nullptr;
    }
    // Only the array goes; its bitmaps have all been turned into images by now.
    QKMemoryDeleteArray(x_bitmaps);
    x_bitmaps = nullptr;
    m_premultiplied = premultiplied;
    m_frames = images;
    m_frame_count = count;
    // The frame fields must be set before this, because getFrameDataSize reads them.
    Charge(getFrameDataSize());
    if (s_cache.usage > s_cache.limit) {
        // The frames just made are not this trim's to drop.
        m_busy++;
        QKImageRepCacheTrim();
        m_busy--;
    }
    return true;
}

// Loads and caches the frames; an index beyond a count already known fails first.
bool QKLoadableImageRep::loadCachedFrames(uint32_t index) {
    if (m_frame_count != 0 && index >= m_frame_count)
        return false;
    QKImageFrame *bitmaps = nullptr;
    uint32_t count = 0;
    bool premultiplied = false;
    bool cached = loadFrames(bitmaps, count, premultiplied) && cacheFrames(bitmaps, count, premultiplied);
    // After a success cacheFrames has nulled the pointer and nothing is left to destroy; after a
    // failure this frees whatever was not converted.
    QKImageFrameListDestroy(bitmaps, count);
    return cached;
}

// Every draw comes here: with the frames cached it only retains and touches.
bool QKLoadableImageRep::lockImageFrame(uint32_t index, float, QKImageFrame &r_frame) {
    if (m_frames == nullptr && !loadCachedFrames(index))
        return false;
    // Needed even after a load, since the count may have been unknown before it. Index 2 of an
    // image that turns out to have 2 frames passes the early test and fails here, with the frames
    // left cached.
    if (index >= m_frame_count)
        return false;
    const QKImageFrame &cached = m_frames[index];
    // QKGfxImageRetain in place (a cached image is never null), so that this path calls
    // nothing.
    cached.image->references.fetch_add(1, std::memory_order_relaxed);
    r_frame = cached;
    // Repeated draws of the same image find it at the head already and skip the call.
    if (s_cache.head != this)
        QKImageRepCacheTouch(this);
    return true;
}

void QKLoadableImageRep::unlockImageFrame(uint32_t, QKImageFrame &frame) {
    // The lock took its own image reference, so this works even when the cached frames were
    // dropped in between.
    QKGfxImageRelease(frame.image);
}

// The bitmaps a lock hands out: copies of premultiplied cached frames, else a fresh load
// (cached first when the loader gives premultiplied bitmaps, and copied from the cache).
bool QKLoadableImageRep::makeLockedFrames(QKImageFrame *&r_bitmaps, uint32_t &r_count) {
    if (m_frames != nullptr && m_premultiplied) {
        r_count = m_frame_count;
        return QKImageFrameListFromImages(m_frames, m_frame_count, r_bitmaps);
    }
    QKImageFrame *bitmaps = nullptr;
    uint32_t count = 0;
    bool premultiplied = false;
    if (!loadFrames(bitmaps, count, premultiplied))
        return false;
    // Straight bitmaps go to the lock without being cached; unlockBitmapFrame caches them later if
    // there are still no cached frames.
    if (!premultiplied) {
        r_bitmaps = bitmaps;
        r_count = count;
        return true;
    }
    // Frames that are already cached are not replaced, which would lose them and their charge; the
    // fresh bitmaps are then simply destroyed.
    bool cached = m_frames != nullptr || cacheFrames(bitmaps, count, true);
    QKImageFrameListDestroy(bitmaps, count);
    r_count = m_frame_count;
    return cached && QKImageFrameListFromImages(m_frames, m_frame_count, r_bitmaps);
}

bool QKLoadableImageRep::lockBitmapFrame(uint32_t index, float, QKImageFrame *&r_frame) {
    // One lock at a time: a second would lose the first one's bitmaps and reference.
    if (m_locked != nullptr)
        return false;
    if (m_frame_count != 0 && index >= m_frame_count)
        return false;
    QKImageFrame *bitmaps = nullptr;
    uint32_t count = 0;
    if (!makeLockedFrames(bitmaps, count))
        return false;
    // The count may become known only through the load. Nothing has been retained or stored yet,
    // so freeing the bitmaps undoes everything.
    if (index >= count) {
        QKImageFrameListDestroy(bitmaps, count);
        return false;
    }
    // Keeps the representation alive until unlockBitmapFrame, even if its owner releases it while
    // the bitmap is in use.
    retain();
    // With cached frames, m_frame_count describes m_frames and enters their credit, so it must not
    // change here.
    if (m_frames == nullptr)
        m_frame_count = count;
    m_locked = bitmaps;
    m_locked_count = count;
    r_frame = &bitmaps[index];
    return true;
}

void QKLoadableImageRep::unlockBitmapFrame(uint32_t index, QKImageFrame *frame) {
    // The pointer must be the very element handed out, which also makes a second unlock do
    // nothing.
    if (m_locked == nullptr || index >= m_locked_count || frame != &m_locked[index])
        return;
    // The bitmaps just decoded are kept as the cached frames when there are none.
    if (m_frames == nullptr)
        cacheFrames(m_locked, m_locked_count, false);
    // When cacheFrames took the bitmaps it nulled m_locked; otherwise the ones still there are
    // freed here.
    QKImageFrameListDestroy(m_locked, m_locked_count);
    m_locked = nullptr;
    m_locked_count = 0;
    QKImageRepCacheTouch(this);
    // This may delete the object, so it has to be the last step, after the touch and the clearing
    // of the lock fields.
    release();
}

// ---------------------------------------------------------------------------------------
// Encoded representations.

uint32_t QKEncodedImageRep::getDataType() {
    // Once the geometry is known, a loader has had its chance to set m_kind, so the stream is not
    // opened again.
    if (m_geometry_valid)
        return m_kind;
    QKFileHandle *stream = nullptr;
    if (!openStream(stream))
        return m_kind;
    uint32_t format = 0, kind = 0;
    // Only the format is detected, with no frame decoded. An unknown format leaves m_kind as it
    // was.
    if (QKImageDetectFormat(stream, format) && QKImageCompressionForFormat(format, kind))
        m_kind = kind;
    QKSystemCloseFile(stream);
    return m_kind;
}

uint32_t QKEncodedImageRep::getFrameCount() {
    uint32_t width, height;
    // The call is made for its side effect: calculating the geometry also fills
    // m_data_frame_count.
    return getGeometry(width, height) ? m_data_frame_count : 0;
}

// A stream that cannot be opened or read gives a valid size of 0 x 0.
bool QKEncodedImageRep::calculateGeometry(uint32_t &r_width, uint32_t &r_height) {
    r_width = r_height = 0;
    QKFileHandle *stream = nullptr;
    // Returning true makes getGeometry remember 0 x 0, so an unreadable source is not opened again
    // for every size query. A later successful loadFrames replaces that size.
    if (!openStream(stream))
        return true;
    QKImageLoader *loader = nullptr;
    if (QKImageLoaderCreate(stream, loader)) {
        uint32_t kind = 0;
        if (QKImageCompressionForFormat(loader->getFormat(), kind))
            m_kind = kind;
        uint32_t width = 0, height = 0;
        if (loader->getGeometry(width, height)) {
            r_width = width;
            r_height = height;
            m_data_frame_count = loader->getFrameCount();
        }
        // The loader was created over the stream, so it goes before the stream is closed.
        delete loader;
    }
    QKSystemCloseFile(stream);
    return true;
}

bool QKEncodedImageRep::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) {
    QKFileHandle *stream = nullptr;
    if (!openStream(stream))
        return false;
    QKImageLoader *loader = nullptr;
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    bool loaded = QKImageLoaderCreate(stream, loader) && loader->takeFrames(frames, count);
    // A loader can exist although takeFrames failed, so it is deleted on both paths.
    if (loader != nullptr) {
        uint32_t kind = 0;
        if (loaded && QKImageCompressionForFormat(loader->getFormat(), kind))
            m_kind = kind;
        delete loader;
    }
    QKSystemCloseFile(stream);
    if (!loaded)
        return false;
    // A lone frame always gets a scale of 1; frames of a longer sequence keep what the loader gave
    // them.
    if (count == 1)
        frames[0].x_scale = frames[0].y_scale = 1.0f;
    // The decoded size of frame 0 overrides any size measured earlier.
    if (count != 0) {
        m_width = frames[0].bitmap->width;
        m_height = frames[0].bitmap->height;
    }
    m_data_frame_count = count;
    m_geometry_valid = true;
    r_frames = frames;
    r_count = count;
    // Cached frames of encoded data are therefore never marked premultiplied, and each bitmap lock
    // decodes the stream again instead of copying from the cache.
    r_premultiplied = false;
    return true;
}

QKReferencedImageRep::QKReferencedImageRep(QKStringRef path, QKStringRef key)
    : m_path(QKValueRetain(path)), m_key(QKValueRetain(key)) {}

QKReferencedImageRep::~QKReferencedImageRep() {
    QKValueRelease(m_path);
    QKValueRelease(m_key);
    QKValueRelease(m_fetched);
}

// The file, else the path as a URL, evaluated once whether or not that succeeds.
bool QKReferencedImageRep::openStream(QKFileHandle *&r_stream) {
    // The file is tried at every open, even after a fetch, so one that appears later is used in
    // preference to the fetched data.
    if (CanAccessDisk()) {
        QKFileHandle *file = QKSystemOpenFile(m_path, kQKFileModeRead, true, false, 0);
        if (file != nullptr) {
            r_stream = file;
            return true;
        }
    }
    if (!m_tried_fetch) {
        // Set before the host is asked, so a failed or empty fetch is not repeated either.
        m_tried_fetch = true;
        QKDataRef data = nullptr;
        if (s_host != nullptr && s_host->fetch_url != nullptr && s_host->fetch_url(m_path, data) &&
            !QKDataIsEmpty(data))
            m_fetched = data;
        else
            QKValueRelease(data);
    }
    if (m_fetched == nullptr)
        return false;
    // The stream reads the bytes of m_fetched, which is held until the destructor, so the
    // representation must outlive the stream.
    r_stream = QKSystemOpenMemoryFile(QKDataGetBytePtr(m_fetched), QKDataGetByteCount(m_fetched));
    return r_stream != nullptr;
}

QKResidentImageRep::~QKResidentImageRep() {
    QKMemoryDeallocate(m_data);
}

bool QKResidentImageRep::openStream(QKFileHandle *&r_stream) {
    r_stream = QKSystemOpenMemoryFile(m_data, m_length);
    return r_stream != nullptr;
}

// ---------------------------------------------------------------------------------------
// Vector, compressed and resampled representations.

QKVectorImageRep::~QKVectorImageRep() {
    QKMemoryDeallocate(m_data);
}

uint32_t QKVectorImageRep::getDataType() {
    return kQKImageDataTypePicture;
}

bool QKVectorImageRep::calculateGeometry(uint32_t &r_width, uint32_t &r_height) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(m_data, m_length);
    // Unlike encoded data, a failure here is reported as false, so getGeometry remembers nothing
    // and tries again next time.
    if (stream == nullptr)
        return false;
    bool measured = QKImageMeasurePicture(stream, r_width, r_height);
    QKSystemCloseFile(stream);
    return measured;
}

// Pictures are drawn, never decoded.
bool QKVectorImageRep::loadFrames(QKImageFrame *&, uint32_t &, bool &) {
    // As a result both kinds of lock fail for a picture, and it never has cached frames or a
    // charge.
    return false;
}

bool QKVectorImageRep::draw(QKDrawingContext &context, bool copy, uint32_t size, const QKRectangle &rect) {
    context.drawEPS(m_data, m_length, copy, size, rect);
    return true;
}

QKCompressedImageRep::~QKCompressedImageRep() {
    QKImageCompressedDestroy(m_record);
}

bool QKCompressedImageRep::calculateGeometry(uint32_t &r_width, uint32_t &r_height) {
    // The size comes straight from the record, with nothing decompressed.
    r_width = m_record->width;
    r_height = m_record->height;
    return true;
}

bool QKCompressedImageRep::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) {
    QKImageFrame *frames = nullptr;
    if (!QKMemoryNewArray(1, sizeof(QKImageFrame), frames))
        return false;
    if (!QKImageDecompress(m_record, frames[0])) {
        QKMemoryDeleteArray(frames);
        return false;
    }
    frames[0].x_scale = frames[0].y_scale = 1.0f;
    r_frames = frames;
    r_count = 1;
    r_premultiplied = false;
    return true;
}

QKResampledImageRep::QKResampledImageRep(uint32_t width, uint32_t height, bool flip_horizontal, bool flip_vertical,
                                         QKImageRep *source)
    : m_target_width(width), m_target_height(height), m_flip_horizontal(flip_horizontal),
      m_flip_vertical(flip_vertical), m_source(source->retain()) {}

QKResampledImageRep::~QKResampledImageRep() {
    m_source->release();
}

bool QKResampledImageRep::calculateGeometry(uint32_t &r_width, uint32_t &r_height) {
    r_width = m_target_width;
    r_height = m_target_height;
    return true;
}

bool QKResampledImageRep::matches(uint32_t width, uint32_t height, bool flip_horizontal, bool flip_vertical,
                                  const QKImageRep *source) const {
    // The source is compared by identity: an equal image held by another representation does not
    // match.
    return width == m_target_width && height == m_target_height && flip_horizontal == m_flip_horizontal &&
           flip_vertical == m_flip_vertical && source == m_source;
}

// Kit scaling quality for a resampled image.
constexpr uint32_t kResampleQuality = 2;

bool QKResampledImageRep::loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) {
    uint32_t width = 0, height = 0;
    if (!m_source->getGeometry(width, height))
        return false;
    uint32_t count = m_source->getFrameCount();
    QKImageFrame *frames = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKImageFrame), frames))
        return false;
    // A failure part of the way destroys the list with its full count, so entries not yet filled
    // must hold null bitmaps.
    memset(frames, 0, sizeof(QKImageFrame) * count);
    // The larger of the two ratios, so that a density-mapped source gives a variant large
    // enough both ways.
    float scale = 1.0f;
    // A 200 x 100 source and a 100 x 100 target give ratios of 0.5 and 1.0, so the scale is 1.0.
    // An empty source keeps 1.0 and avoids a division by zero.
    if (width != 0 && height != 0)
        scale = std::max(float(m_target_width) / float(width), float(m_target_height) / float(height));
    for (uint32_t i = 0; i < count; i++) {
        QKImageFrame *source = nullptr;
        // A source allows one bitmap lock at a time, so each frame is unlocked before the next is
        // locked.
        if (!m_source->lockBitmapFrame(i, scale, source)) {
            QKImageFrameListDestroy(frames, count);
            return false;
        }
        frames[i].duration = source->duration;
        bool scaled = QKImageBitmapScale(source->bitmap, m_target_width, m_target_height, kResampleQuality,
                                         frames[i].bitmap);
        // Unlocking comes before the test of the result, so a failed scaling does not leave the
        // source locked. The source frame must not be read after this.
        m_source->unlockBitmapFrame(i, source);
        if (!scaled) {
            QKImageFrameListDestroy(frames, count);
            return false;
        }
        // The flip works on the new scaled bitmap, so the source's pixels are untouched.
        QKImageBitmapFlip(frames[i].bitmap, m_flip_horizontal, m_flip_vertical);
    }
    r_frames = frames;
    r_count = count;
    r_premultiplied = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Factories.

bool QKImageRepCreateReferenced(QKStringRef path, QKStringRef key, QKImageRep *&r_rep) {
    return HandOut(new QKReferencedImageRep(path, key), r_rep);
}

bool QKImageRepGetReferenced(QKStringRef path, QKImageRep *&r_rep) {
    QKCachedImageRep *found = nullptr;
    if (QKImageRepCacheFind(path, found)) {
        // Finding adds no reference, so the caller's is taken here.
        r_rep = found->retain();
        return true;
    }
    return QKImageRepCreateReferenced(path, path, r_rep);
}

bool QKImageRepCreateResident(const void *data, uint32_t length, QKImageRep *&r_rep) {
    void *copy = nullptr;
    if (!QKMemoryAllocateCopy(data, length, copy))
        return false;
    if (HandOut(new QKResidentImageRep(copy, length), r_rep))
        return true;
    // HandOut fails only when no representation was made, so nothing else owns the copy.
    QKMemoryDeallocate(copy);
    return false;
}

bool QKImageRepCreateVector(const void *data, uint32_t length, QKImageRep *&r_rep) {
    void *copy = nullptr;
    if (!QKMemoryAllocateCopy(data, length, copy))
        return false;
    if (HandOut(new QKVectorImageRep(copy, length), r_rep))
        return true;
    QKMemoryDeallocate(copy);
    return false;
}

bool QKImageRepCreateCompressed(QKImageCompressed *record, QKImageRep *&r_rep) {
    return HandOut(new QKCompressedImageRep(record), r_rep);
}

bool QKImageRepCreateResampled(uint32_t width, uint32_t height, bool flip_horizontal, bool flip_vertical,
                               QKImageRep *source, QKImageRep *&r_rep) {
    return HandOut(new QKResampledImageRep(width, height, flip_horizontal, flip_vertical, source), r_rep);
}

namespace {

bool BeginsCaselessly(QKStringRef text, const char *prefix) {
    return QKStringBeginsWithCString(text, prefix, kQKStringOptionCaseless);
}

bool IsUrl(QKStringRef name) {
    // The prefix must include the slashes, in any letter case; "http:cat.png" is not a URL here.
    return BeginsCaselessly(name, "http://") || BeginsCaselessly(name, "https://") ||
           BeginsCaselessly(name, "ftp://");
}

bool IsAbsoluteOrQualified(QKStringRef name) {
    uint32_t index = 0;
    // The character may stand anywhere: "images/cat.png" counts as qualified, while "cat.png" goes
    // to the relative lookup.
    return QKStringFirstIndexOfChar(name, '/', 0, kQKStringOptionExact, index) ||
           QKStringFirstIndexOfChar(name, ':', 0, kQKStringOptionExact, index);
}

// The name without a leading "file:" or "binfile:" (one reference).
bool WithoutFileScheme(QKStringRef name, QKStringRef &r_name) {
    uint32_t length = QKStringGetLength(name), skip = 0;
    if (BeginsCaselessly(name, "file:"))
        skip = 5;
    else if (BeginsCaselessly(name, "binfile:"))
        skip = 8;
    if (skip == 0) {
        // Retained so that the caller releases the result in the same way whether or not a prefix
        // was cut.
        r_name = QKValueRetain(name);
        return true;
    }
    // For "file:/tmp/a.png" the length is 15 and the skip 5, which leaves the 10 characters
    // "/tmp/a.png".
    return QKStringCopySubstring(name, skip, length - skip, r_name);
}

// The file lookup of a name resolved by the stack, else by the system.
bool LookUpRelative(QKStringRef name, QKStack *stack, QKImageRep *&r_rep) {
    QKStringRef resolved = nullptr;
    bool ok = true;
    if (stack != nullptr && stack->resolveRelativePath(name, resolved))
        ok = QKImageRepGetForFile(resolved, r_rep);
    QKValueRelease(resolved);
    // Without this reset the release at the end would drop the first string twice when the system
    // lookup is not reached.
    resolved = nullptr;
    // The system is asked only when the stack's lookup made nothing and did not fail, so r_rep has
    // to be null on entry.
    if (ok && r_rep == nullptr && QKSystemResolvePath(name, resolved))
        ok = QKImageRepGetForFile(resolved, r_rep);
    QKValueRelease(resolved);
    return ok;
}

} // namespace

bool QKImageRepCreateForPath(QKStringRef name, QKStack *stack, QKImageRep *&r_rep) {
    QKStringRef path = nullptr;
    if (!WithoutFileScheme(name, path))
        return false;
    QKImageRep *rep = nullptr;
    // URLs contain both "/" and ":", so they must be tested before the qualified names or they
    // would be looked up as files.
    if (IsUrl(path))
        QKImageRepGetReferenced(path, rep);
    else if (IsAbsoluteOrQualified(path))
        QKImageRepGetForFile(path, rep);
    else
        LookUpRelative(path, stack, rep);
    QKValueRelease(path);
    // The results of the three lookups are not tested; a null rep is the sign of failure, and
    // r_rep is then left unchanged.
    if (rep == nullptr)
        return false;
    r_rep = rep;
    return true;
}

void QKImageRepPrepare(QKImageRep *rep, float density) {
    QKImageFrame frame;
    // For a loadable kind the lock decodes and caches all frames, not just frame 0, and moves the
    // representation to the head. Unlocking gives back only the extra image reference, so the
    // cached frames remain for the next draw.
    if (rep != nullptr && rep->lockImageFrame(0, density, frame))
        rep->unlockImageFrame(0, frame);
}
