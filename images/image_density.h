// Density-mapped image files: variants of one image at several pixel densities, told apart by
// a suffix before the extension ("photo@2x.png"). Naming a file gathers the variants beside
// it into one group that reports the 1.0 variant's size in points and draws from the variant
// that best fits the density asked for; naming a suffixed file names that variant alone.
#pragma once

#include "images/image_rep.h"

#include <cstdint>

// Splits at the last "@" of the file part before its first "." when the text from there to
// that "." is a known suffix; otherwise the base ends at that "." and the density is 1.0.
// False for an empty path.
bool QKImageSplitDensityName(QKStringRef path, QKStringRef &r_base, QKStringRef &r_extension, bool &r_has_suffix,
                             float &r_density);
// The density whose suffixes hold the text exactly (case-sensitive).
bool QKImageDensitySuffixFind(QKStringRef suffix, float &r_density);
// The suffixes of the density (the main one first); false for a density not in the table.
bool QKImageDensitySuffixesFor(float density, const char *const *&r_suffixes, uint32_t &r_count);

// The variant of the density: the listed representation keyed by base + main suffix +
// extension, else a new referenced one of the first of the density's names that exists as
// a file, keyed by the main name. Succeeds with none when no such file exists.
bool QKImageRepGetForDensity(QKStringRef base, QKStringRef extension, float density, QKImageRep *&r_rep);

struct QKImageDensityVariant {
    QKImageRep *rep; // one reference
    float density;
};
// Every existing variant in the order 0.25 to 4.0 (at most seven); the caller releases each
// and frees the list with QKMemoryDeleteArray. Nothing is left behind on failure.
bool QKImageRepCollectDensities(QKStringRef base, QKStringRef extension, QKImageDensityVariant *&r_variants,
                                uint32_t &r_count);
// A group of the variants (each retained) keyed by the file name.
bool QKImageRepCreateDensityMapped(QKStringRef name, const QKImageDensityVariant *variants, uint32_t count,
                                   QKImageRep *&r_rep);
// A suffixed name gives that variant; another gives the listed group of that name, else a
// new group of the variants beside it. Succeeds with none when no variant exists.
bool QKImageRepGetForFile(QKStringRef path, QKImageRep *&r_rep);

class QKDensityMappedImageRep : public QKCachedImageRep {
public:
    // Takes the arrays, whose representations it holds one reference each; retains the name.
    QKDensityMappedImageRep(QKStringRef name, QKImageRep **variants, float *densities, uint32_t count);
    ~QKDensityMappedImageRep() override;
    uint32_t getType() override { return kQKImageRepTypeReferenced; }
    uint32_t getDataType() override;
    uint32_t getFrameCount() override;
    bool lockBitmapFrame(uint32_t index, float density, QKImageFrame *&r_frame) override;
    void unlockBitmapFrame(uint32_t index, QKImageFrame *frame) override;
    bool lockImageFrame(uint32_t index, float density, QKImageFrame &r_frame) override;
    void unlockImageFrame(uint32_t index, QKImageFrame &frame) override;
    // The 1.0 variant's size divided by its density, truncated.
    bool getGeometry(uint32_t &r_width, uint32_t &r_height) override;
    QKStringRef getSearchKey() override { return m_name; }
    // The variants account for their own frames.
    uint64_t getFrameDataSize() override { return 0; }
    void releaseFrames() override {}

    // The smallest density not below the one asked for, else the largest; false when empty.
    bool chooseIndex(float density, uint32_t &r_index) const;
    uint32_t getVariantCount() const { return m_count; }
    QKImageRep *getVariant(uint32_t index) const { return m_variants[index]; }

private:
    // The chosen variant and the group's size, which must not be empty.
    bool prepareLock(float density, uint32_t &r_index, uint32_t &r_width, uint32_t &r_height);

    QKStringRef m_name;
    QKImageRep **m_variants;
    float *m_densities;
    uint32_t m_count;
    bool m_locked = false;
    uint32_t m_locked_index = 0;
    QKImageFrame *m_locked_frame = nullptr; // what the variant handed out
};
