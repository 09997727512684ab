// Density-mapped image files: see image_density.h.
#include "images/image_density.h"

#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"

namespace {

// The suffixes of each density, main one first.
struct DensitySuffixes {
    float density;
    const char *const *suffixes;
    // Must match the length of the array behind suffixes, since the loops have no other bound.
    uint32_t count;
};
const char *const kUltraLow[] = {"@ultra-low"};
const char *const kExtraLow[] = {"@extra-low"};
const char *const kLow[] = {"@low"};
const char *const kMedium[] = {"@medium", ""};
const char *const kHigh[] = {"@high"};
const char *const kExtraHigh[] = {"@extra-high", "@2x"};
const char *const kUltraHigh[] = {"@ultra-high"};
// Ascending order matters: QKImageRepCollectDensities walks this table and hands out its variants
// in the same order.
const DensitySuffixes kDensities[] = {
    {0.25f, kUltraLow, 1}, {0.5f, kExtraLow, 1},   {0.75f, kLow, 1},       {1.0f, kMedium, 2},
    {1.5f, kHigh, 1},      {2.0f, kExtraHigh, 2}, {4.0f, kUltraHigh, 1},
};
constexpr uint32_t kDensityCount = sizeof(kDensities) / sizeof(kDensities[0]);

// A suffixed name is base + suffix + extension.
bool JoinName(QKStringRef base, const char *suffix, QKStringRef extension, QKStringRef &r_name) {
    return QKStringFormat(r_name, "%@%s%@", base, suffix, extension);
}

// False when the path cannot be resolved (memory, or no services), which is not the same as
// a file that is not there: a lookup must not skip a variant it could not test.
bool FileExists(QKStringRef path, bool &r_exists) {
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef native = nullptr;
    if (services == nullptr || !QKSystemResolveToNative(path, native))
        return false;
    r_exists = services->fileExists(native);
    QKValueRelease(native);
    return true;
}

} // namespace

// r_density is written only on a match, so a caller's default survives an unknown suffix;
// QKImageSplitDensityName relies on this for its 1.0.
bool QKImageDensitySuffixFind(QKStringRef suffix, float &r_density) {
    for (const DensitySuffixes &entry : kDensities)
        for (uint32_t i = 0; i < entry.count; i++)
            if (QKStringIsEqualToCString(suffix, entry.suffixes[i], kQKStringOptionExact)) {
                r_density = entry.density;
                return true;
            }
    return false;
}

bool QKImageDensitySuffixesFor(float density, const char *const *&r_suffixes, uint32_t &r_count) {
    // Exact float comparison works because the densities looked up come from this same table and
    // each of its values is exactly representable in binary.
    for (const DensitySuffixes &entry : kDensities)
        if (entry.density == density) {
            r_suffixes = entry.suffixes;
            r_count = entry.count;
            return true;
        }
    return false;
}

bool QKImageSplitDensityName(QKStringRef path, QKStringRef &r_base, QKStringRef &r_extension, bool &r_has_suffix,
                             float &r_density) {
    uint32_t length = QKStringGetLength(path);
    if (length == 0)
        return false;
    uint32_t slash = 0, file_start = 0, extension_start = length, at = 0;
    if (QKStringLastIndexOfChar(path, '/', length, kQKStringOptionExact, slash))
        file_start = slash + 1;
    uint32_t dot = 0;
    // The search starts at the file part, so dots in folder names do not count. Without a dot the
    // extension starts at the end of the path and comes out empty.
    if (QKStringFirstIndexOfChar(path, '.', file_start, kQKStringOptionExact, dot))
        extension_start = dot;
    uint32_t base_end = extension_start;
    float density = 1.0f;
    bool has_suffix = false;
    // The last test rejects an "@" that belongs to a folder name.
    if (QKStringLastIndexOfChar(path, '@', extension_start, kQKStringOptionExact, at) && at >= file_start) {
        QKStringRef suffix = nullptr;
        if (!QKStringCopySubstring(path, at, extension_start - at, suffix))
            return false;
        has_suffix = QKImageDensitySuffixFind(suffix, density);
        QKValueRelease(suffix);
        if (has_suffix)
            base_end = at;
    }
    QKStringRef base = nullptr, extension = nullptr;
    if (!QKStringCopySubstring(path, 0, base_end, base) ||
        !QKStringCopySubstring(path, extension_start, length - extension_start, extension)) {
        QKValueRelease(base);
        return false;
    }
    r_base = base;
    r_extension = extension;
    r_has_suffix = has_suffix;
    r_density = density;
    return true;
}

// When no file exists this returns true without writing r_rep, so callers must pass it in as null
// and test it afterwards. When a representation is found, the caller receives a reference to
// release.
bool QKImageRepGetForDensity(QKStringRef base, QKStringRef extension, float density, QKImageRep *&r_rep) {
    const char *const *suffixes = nullptr;
    uint32_t count = 0;
    if (!QKImageDensitySuffixesFor(density, suffixes, count))
        return false;
    QKStringRef main = nullptr;
    if (!JoinName(base, suffixes[0], extension, main))
        return false;
    QKCachedImageRep *found = nullptr;
    bool ok = true;
    if (QKImageRepCacheFind(main, found)) {
        r_rep = found->retain();
    } else {
        // The first name that exists, the main one first; the representation is keyed by the
        // main name whichever it was, so that the density is found again under one key.
        for (uint32_t i = 0; ok && i < count; i++) {
            QKStringRef name = nullptr;
            if (i == 0)
                name = QKValueRetain(main);
            else if (!JoinName(base, suffixes[i], extension, name))
                ok = false;
            bool exists = false;
            ok = ok && FileExists(name, exists);
            if (ok && exists) {
                ok = QKImageRepCreateReferenced(name, main, r_rep);
                QKValueRelease(name);
                break;
            }
            QKValueRelease(name);
        }
    }
    QKValueRelease(main);
    return ok;
}

bool QKImageRepCollectDensities(QKStringRef base, QKStringRef extension, QKImageDensityVariant *&r_variants,
                                uint32_t &r_count) {
    QKImageDensityVariant *variants = nullptr;
    // There is room for one variant per table entry; those found are packed at the front, and
    // count says how many are valid.
    if (!QKMemoryNewArray(kDensityCount, sizeof(QKImageDensityVariant), variants))
        return false;
    uint32_t count = 0;
    for (const DensitySuffixes &entry : kDensities) {
        QKImageRep *rep = nullptr;
        if (!QKImageRepGetForDensity(base, extension, entry.density, rep)) {
            // A failed lookup gives up the whole collection instead of returning a partial one,
            // which would otherwise be cached as if it were the full group.
            for (uint32_t i = 0; i < count; i++)
                variants[i].rep->release();
            QKMemoryDeleteArray(variants);
            return false;
        }
        if (rep != nullptr)
            variants[count++] = {rep, entry.density};
    }
    r_variants = variants;
    r_count = count;
    return true;
}

// The variants passed in stay the caller's, with their references; the group gets its own arrays
// and its own references.
bool QKImageRepCreateDensityMapped(QKStringRef name, const QKImageDensityVariant *variants, uint32_t count,
                                   QKImageRep *&r_rep) {
    QKImageRep **reps = nullptr;
    float *densities = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKImageRep *), reps) ||
        !QKMemoryNewArray(count, sizeof(float), densities)) {
        QKMemoryDeleteArray(reps);
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        reps[i] = variants[i].rep;
        densities[i] = variants[i].density;
    }
    // From here the group owns both arrays, and its destructor frees them.
    QKDensityMappedImageRep *group = new QKDensityMappedImageRep(name, reps, densities, count);
    if (group == nullptr) {
        QKMemoryDeleteArray(reps);
        QKMemoryDeleteArray(densities);
        return false;
    }
    // The group's own references, taken once it can no longer fail.
    for (uint32_t i = 0; i < count; i++)
        reps[i]->retain();
    QKImageRepCacheAdd(group);
    r_rep = group->retain();
    return true;
}

// As with QKImageRepGetForDensity, success with r_rep untouched means no file was found, so it
// must start as null. A plain name is looked up in the cache under the path as given, which is
// also the key a new group gets.
bool QKImageRepGetForFile(QKStringRef path, QKImageRep *&r_rep) {
    QKStringRef base = nullptr, extension = nullptr;
    bool has_suffix = false;
    float density = 1.0f;
    if (!QKImageSplitDensityName(path, base, extension, has_suffix, density))
        return false;
    bool ok = true;
    QKCachedImageRep *found = nullptr;
    if (has_suffix) {
        ok = QKImageRepGetForDensity(base, extension, density, r_rep);
    } else if (QKImageRepCacheFind(path, found)) {
        r_rep = found->retain();
    } else {
        QKImageDensityVariant *variants = nullptr;
        uint32_t count = 0;
        ok = QKImageRepCollectDensities(base, extension, variants, count);
        if (ok && count != 0)
            ok = QKImageRepCreateDensityMapped(path, variants, count, r_rep);
        // The collection's references are dropped whether or not a group was made, as a group has
        // retained its own. After a failed collection count is still 0 and the loop does nothing.
        for (uint32_t i = 0; i < count; i++)
            variants[i].rep->release();
        QKMemoryDeleteArray(variants);
    }
    QKValueRelease(base);
    QKValueRelease(extension);
    return ok;
}

// ---------------------------------------------------------------------------------------
// The group.

QKDensityMappedImageRep::QKDensityMappedImageRep(QKStringRef name, QKImageRep **variants, float *densities,
                                                 uint32_t count)
    : m_name(QKValueRetain(name)), m_variants(variants), m_densities(densities), m_count(count) {}

QKDensityMappedImageRep::~QKDensityMappedImageRep() {
    for (uint32_t i = 0; i < m_count; i++)
        m_variants[i]->release();
    QKMemoryDeleteArray(m_variants);
    QKMemoryDeleteArray(m_densities);
    QKValueRelease(m_name);
}

// Moves up while the best so far is too small, and down only to a density that still suffices, so
// the order of the variants does not matter. With 0.5, 1.0 and 2.0, asking for 1.5 steps through
// 1.0 to 2.0, asking for 0.75 stops at 1.0, and asking for 3.0 ends at 2.0.
bool QKDensityMappedImageRep::chooseIndex(float density, uint32_t &r_index) const {
    if (m_count == 0)
        return false;
    uint32_t best = 0;
    float b = m_densities[0];
    for (uint32_t i = 1; i < m_count; i++) {
        float d = m_densities[i];
        if ((density > b && d > b) || (density < b && d < b && density <= d)) {
            best = i;
            b = d;
        }
    }
    r_index = best;
    return true;
}

uint32_t QKDensityMappedImageRep::getDataType() {
    uint32_t index = 0;
    return chooseIndex(1.0f, index) ? m_variants[index]->getDataType() : 0;
}

uint32_t QKDensityMappedImageRep::getFrameCount() {
    uint32_t index = 0;
    return chooseIndex(1.0f, index) ? m_variants[index]->getFrameCount() : 0;
}

bool QKDensityMappedImageRep::getGeometry(uint32_t &r_width, uint32_t &r_height) {
    uint32_t index = 0, width = 0, height = 0;
    if (!chooseIndex(1.0f, index) || !m_variants[index]->getGeometry(width, height))
        return false;
    // A variant 33 pixels wide at density 2.0 reports 16. One that is 1 pixel wide truncates to 0,
    // which prepareLock then refuses.
    r_width = uint32_t(float(width) / m_densities[index]);
    r_height = uint32_t(float(height) / m_densities[index]);
    return true;
}

// A frame's scales divide by the group's size: an empty group locks nothing.
bool QKDensityMappedImageRep::prepareLock(float density, uint32_t &r_index, uint32_t &r_width, uint32_t &r_height) {
    return chooseIndex(density, r_index) && getGeometry(r_width, r_height) && r_width != 0 && r_height != 0;
}

bool QKDensityMappedImageRep::lockBitmapFrame(uint32_t index, float density, QKImageFrame *&r_frame) {
    uint32_t variant = 0, width = 0, height = 0;
    // Only one bitmap frame can be out at a time, because the group remembers a single variant and
    // frame; a second lock fails until the first is undone.
    if (m_locked || !prepareLock(density, variant, width, height))
        return false;
    QKImageFrame *frame = nullptr;
    if (!m_variants[variant]->lockBitmapFrame(index, density, frame))
        return false;
    m_locked = true;
    // Unlocking is not told the density, so the variant chosen now is kept to pass the unlock to
    // the same one.
    m_locked_index = variant;
    m_locked_frame = frame;
    // The scale is set relative to the group's size in points: a 200 pixel wide frame in a group
    // 100 wide gets 2.0.
    frame->x_scale = float(frame->bitmap->width) / float(width);
    frame->y_scale = float(frame->bitmap->height) / float(height);
    r_frame = frame;
    return true;
}

// Another frame is ignored, as the variant would ignore it: forgetting the lock then would
// leave the variant locked for good.
void QKDensityMappedImageRep::unlockBitmapFrame(uint32_t index, QKImageFrame *frame) {
    if (!m_locked || frame != m_locked_frame)
        return;
    m_locked = false;
    m_locked_frame = nullptr;
    m_variants[m_locked_index]->unlockBitmapFrame(index, frame);
}

// Unlike lockBitmapFrame, this records nothing in the group, so an image frame can be locked while
// a bitmap frame or another image frame is out.
bool QKDensityMappedImageRep::lockImageFrame(uint32_t index, float density, QKImageFrame &r_frame) {
    uint32_t variant = 0, width = 0, height = 0;
    if (!prepareLock(density, variant, width, height))
        return false;
    // The variant fills a local frame, so the caller's r_frame changes only on success.
    QKImageFrame frame;
    if (!m_variants[variant]->lockImageFrame(index, density, frame))
        return false;
    frame.x_scale = float(QKGfxImageGetWidth(frame.image)) / float(width);
    frame.y_scale = float(QKGfxImageGetHeight(frame.image)) / float(height);
    r_frame = frame;
    return true;
}

void QKDensityMappedImageRep::unlockImageFrame(uint32_t, QKImageFrame &frame) {
    QKGfxImageRelease(frame.image);
}
