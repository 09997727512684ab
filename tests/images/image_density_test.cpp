// Density-mapped image files: splitting names at their suffix, the suffix table, variants
// gathered from files on disk and the choice among them, and groups of loadable doubles for
// the geometry and the frame scales.
#include "image_rep_double.h"
#include "image_rep_world.h"

#include "images/image_density.h"

#include <vector>

namespace {

// The base ends at a known suffix if one stands before the first "." of the file part, otherwise
// at that ".". The extension is everything from the first "." on, so "photo.tar.gz" gives
// ".tar.gz". Folders are passed over: in "d.ir/x@ultra-low" the "." belongs to the folder, so the
// extension is empty.
TEST(DensityNames, SplitAtAKnownSuffixBeforeTheFirstDot) {
    struct Case {
        const char *path, *base, *extension;
        bool has_suffix;
        float density;
    } cases[] = {
        {"photo@2x.png", "photo", ".png", true, 2.0f},
        {"photo@extra-high.png", "photo", ".png", true, 2.0f},
        {"photo.png", "photo", ".png", false, 1.0f},
        {"dir/x@high.gif", "dir/x", ".gif", true, 1.5f},
        {"d.ir/x@ultra-low", "d.ir/x", "", true, 0.25f},
        {"a.b@2x", "a", ".b@2x", false, 1.0f},       // the "@" follows the first "."
        {"x@bogus.png", "x@bogus", ".png", false, 1.0f},
        {"x@2X.png", "x@2X", ".png", false, 1.0f},    // suffixes are case-sensitive
        {"x@medium@low.png", "x@medium", ".png", true, 0.75f}, // the last "@"
        {"@2x.png", "", ".png", true, 2.0f},
        {"noext", "noext", "", false, 1.0f},
        {"a@b/c.png", "a@b/c", ".png", false, 1.0f},  // "@" outside the file part
        {"photo.tar.gz", "photo", ".tar.gz", false, 1.0f},
    };
    for (const Case &c : cases) {
        QKStringRef base = nullptr, extension = nullptr;
        // Starts as the opposite of the expected flag, so a call that returns true without writing
        // it fails the row.
        bool has_suffix = !c.has_suffix;
        float density = 0;
        ASSERT_TRUE(QKImageSplitDensityName(Str(c.path), base, extension, has_suffix, density)) << c.path;
        EXPECT_EQ(c.base, RepWorldText(base)) << c.path;
        EXPECT_EQ(c.extension, RepWorldText(extension)) << c.path;
        EXPECT_EQ(c.has_suffix, has_suffix) << c.path;
        EXPECT_EQ(c.density, density) << c.path;
        // Both strings are handed out as references to be given back, even when the text is empty.
        QKValueRelease(base);
        QKValueRelease(extension);
    }
    QKStringRef base = nullptr, extension = nullptr;
    bool has_suffix = false;
    float density = 0;
    EXPECT_FALSE(QKImageSplitDensityName(Str(""), base, extension, has_suffix, density));
}

TEST(DensityNames, TheSuffixTable) {
    struct Case {
        const char *suffix;
        float density;
    } found[] = {{"@ultra-low", 0.25f}, {"@extra-low", 0.5f}, {"@low", 0.75f}, {"@medium", 1.0f}, {"", 1.0f},
                 {"@high", 1.5f},       {"@extra-high", 2.0f}, {"@2x", 2.0f}, {"@ultra-high", 4.0f}};
    // The density restarts at 0, which no row expects, so a lookup that finds the suffix but
    // forgets to write its value is caught.
    for (const Case &c : found) {
        float density = 0;
        ASSERT_TRUE(QKImageDensitySuffixFind(Str(c.suffix), density)) << c.suffix;
        EXPECT_EQ(c.density, density) << c.suffix;
    }
    float density = 0;
    EXPECT_FALSE(QKImageDensitySuffixFind(Str("@3x"), density));
    EXPECT_FALSE(QKImageDensitySuffixFind(Str("@High"), density));
    const char *const *suffixes = nullptr;
    uint32_t count = 0;
    // The table read the other way, from a density to its names. The order counts: the first name
    // is the main one, and the file tests below find variants keyed by "@extra-high" even when the
    // file on disk says "@2x".
    ASSERT_TRUE(QKImageDensitySuffixesFor(2.0f, suffixes, count));
    ASSERT_EQ(2u, count);
    EXPECT_STREQ("@extra-high", suffixes[0]);
    EXPECT_STREQ("@2x", suffixes[1]);
    // Densities are matched exactly, not to the nearest entry: 1.0001 does not pass for the 1.0
    // that "@medium" has.
    EXPECT_FALSE(QKImageDensitySuffixesFor(3.0f, suffixes, count));
    EXPECT_FALSE(QKImageDensitySuffixesFor(1.0001f, suffixes, count));
}

class DensityFiles : public RepWorld {
protected:
    // The path a variant reads.
    static std::string VariantPath(QKImageRep *rep) {
        // The cast is unchecked, so pass only a representation that reads a single file, not a
        // group.
        return RepWorldText(static_cast<QKReferencedImageRep *>(rep)->getPath());
    }
    static std::string Key(QKImageRep *rep) { return RepWorldText(static_cast<QKCachedImageRep *>(rep)->getSearchKey()); }
};

TEST_F(DensityFiles, APlainNameGroupsTheVariantsBesideItAndChoosesTheSmallestNotBelow) {
    std::string one = Write("photo.png", "1x"), two = Write("photo@2x.png", "2x");
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepGetForFile(Str(one), rep));
    // The type number cannot tell a group from a single file, since both report the referenced
    // type; only the dynamic cast does.
    auto *group = dynamic_cast<QKDensityMappedImageRep *>(rep);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(kQKImageRepTypeReferenced, rep->getType());
    EXPECT_EQ(one, Key(rep));
    ASSERT_EQ(2u, group->getVariantCount());
    // Each variant is keyed by its density's main name, whichever file it reads.
    EXPECT_EQ(Path("photo@medium.png"), Key(group->getVariant(0)));
    EXPECT_EQ(one, VariantPath(group->getVariant(0)));
    EXPECT_EQ(Path("photo@extra-high.png"), Key(group->getVariant(1)));
    EXPECT_EQ(two, VariantPath(group->getVariant(1)));
    struct Case {
        float density;
        uint32_t index;
    } cases[] = {{2.0f, 1}, {1.5f, 1}, {1.0f, 0}, {0.5f, 0}, {4.0f, 1}, {1.01f, 1}};
    // The choice traced: 1.01 passes over 1.0, which is below it, and takes 2.0; 0.5 takes 1.0,
    // the smallest not below it; 4.0 has nothing at or above it and falls back to the largest,
    // 2.0.
    for (const Case &c : cases) {
        // 9 is no index of a group of two, so an index left unwritten shows.
        uint32_t index = 9;
        ASSERT_TRUE(group->chooseIndex(c.density, index));
        EXPECT_EQ(c.index, index) << c.density;
    }
    // The group is shared under the whole name.
    QKImageRep *again = nullptr;
    // The second lookup returns the same object with one more reference, which is why both
    // pointers are released below.
    ASSERT_TRUE(QKImageRepGetForFile(Str(one), again));
    EXPECT_EQ(rep, again);
    again->release();
    rep->release();
}

TEST_F(DensityFiles, ASuffixedNameGivesThatVariantUnderItsMainName) {
    std::string one = Write("photo.png", "1x"), two = Write("photo@2x.png", "2x");
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepGetForFile(Str(two), rep));
    // A name with a suffix asks for one density, so what comes back is the variant itself and not
    // a group around it.
    ASSERT_EQ(nullptr, dynamic_cast<QKDensityMappedImageRep *>(rep));
    EXPECT_EQ(Path("photo@extra-high.png"), Key(rep));
    EXPECT_EQ(two, VariantPath(rep));
    // Named by the main suffix it is the same representation; and the plain name's group
    // takes it as its 2.0 variant.
    QKImageRep *main = nullptr, *group = nullptr;
    // No file of this name was written. The lookup still succeeds because the representation made
    // for "@2x" is already known under this main name.
    ASSERT_TRUE(QKImageRepGetForFile(Str(Path("photo@extra-high.png")), main));
    EXPECT_EQ(rep, main);
    ASSERT_TRUE(QKImageRepGetForFile(Str(one), group));
    EXPECT_EQ(rep, static_cast<QKDensityMappedImageRep *>(group)->getVariant(1));
    EXPECT_EQ(3u, rep->getReferenceCount()); // the two lookups and the group
    group->release();
    main->release();
    rep->release();
}

TEST_F(DensityFiles, NamesWithoutAVariantAndSuffixesInsideExtensions) {
    Write("a.b@2x", "only");
    Write("lone@ultra-high.gif", "4x");
    struct Case {
        const char *name;
        uint32_t variants; // 0: no representation
        float density;
    } cases[] = {
        {"absent.png", 0, 0},
        {"absent@2x.png", 0, 0},
        {"a.b@2x", 1, 1.0f},         // no suffix: the file itself is the 1.0 variant
        {"lone.gif", 1, 4.0f},
        {"a@2x", 0, 0},              // "a@extra-high" and "a@2x" do not exist
    };
    // Finding no file is not an error: the call returns true and hands out null, so callers have
    // to test the pointer as well as the result. A plain name with one variant still gives a
    // group.
    for (const Case &c : cases) {
        QKImageRep *rep = nullptr;
        ASSERT_TRUE(QKImageRepGetForFile(Str(Path(c.name)), rep)) << c.name;
        if (c.variants == 0) {
            EXPECT_EQ(nullptr, rep) << c.name;
            continue;
        }
        auto *group = dynamic_cast<QKDensityMappedImageRep *>(rep);
        ASSERT_NE(nullptr, group) << c.name;
        EXPECT_EQ(c.variants, group->getVariantCount()) << c.name;
        rep->release();
    }
    // Each representation found above was released once, and with that the cache is empty again. A
    // reference kept by a group or by a failed lookup would leave an entry here.
    EXPECT_EQ(nullptr, QKImageRepCacheGetHead());
}

// Groups of doubles: the 1.0 variant's size in points, the frames' scales from the variant
// drawn, an only 2.0 variant halved and truncated, and an empty group that locks nothing.
class DensityGroups : public RepWorld {
protected:
    // Takes over the caller's reference to each variant. Afterwards the group's own reference is
    // the only one, so a test may use its variant pointers only until it releases the group.
    QKImageRep *Group(std::vector<std::pair<TestLoadableRep *, float>> variants) {
        std::vector<QKImageDensityVariant> list;
        for (auto &v : variants)
            list.push_back({v.first, v.second});
        QKImageRep *rep = nullptr;
        EXPECT_TRUE(QKImageRepCreateDensityMapped(Str(Path("group.png")), list.data(), uint32_t(list.size()), rep));
        for (auto &v : variants)
            v.first->release(); // the group's references remain
        return rep;
    }
};

TEST_F(DensityGroups, GeometryAndFrameScalesComeFromTheChosenVariant) {
    TestLoadableRep *one = MakeTestRep(10, 6, 2), *two = MakeTestRep(20, 12, 2);
    QKImageRep *group = Group({{one, 1.0f}, {two, 2.0f}});
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(group->getGeometry(w, h));
    EXPECT_EQ(10u, w);
    EXPECT_EQ(6u, h);
    EXPECT_EQ(2u, group->getFrameCount());
    struct Case {
        float density;
        uint32_t width;
        float scale;
    } cases[] = {{2.0f, 20, 2.0f}, {1.5f, 20, 2.0f}, {0.5f, 10, 1.0f}, {1.0f, 10, 1.0f}};
    for (const Case &c : cases) {
        QKImageFrame frame;
        ASSERT_TRUE(group->lockImageFrame(1, c.density, frame)) << c.density;
        EXPECT_EQ(c.width, QKGfxImageGetWidth(frame.image)) << c.density;
        EXPECT_EQ(c.scale, frame.x_scale) << c.density;
        EXPECT_EQ(c.scale, frame.y_scale) << c.density;
        EXPECT_EQ(20u, frame.duration);
        group->unlockImageFrame(1, frame);
    }
    // The group reports no frame bytes of its own, although the locks above have had both variants
    // load theirs.
    EXPECT_EQ(0u, static_cast<QKCachedImageRep *>(group)->getFrameDataSize());
    // A bitmap lock goes to the variant and comes back through the group; one at a time.
    QKImageFrame *bitmap = nullptr, *second = nullptr;
    ASSERT_TRUE(group->lockBitmapFrame(0, 2.0f, bitmap));
    EXPECT_EQ(20u, bitmap->bitmap->width);
    EXPECT_EQ(2.0f, bitmap->x_scale);
    // One reference is the group's and one belongs to the lock, which keeps the variant alive
    // until the unlock.
    EXPECT_EQ(2u, two->getReferenceCount());
    EXPECT_FALSE(group->lockBitmapFrame(0, 1.0f, second));
    // A copy has the same contents at another address, so this shows that an unlock is matched by
    // the pointer handed out.
    QKImageFrame stranger = *bitmap;
    group->unlockBitmapFrame(0, &stranger); // ignored: the lock is kept
    EXPECT_EQ(2u, two->getReferenceCount());
    group->unlockBitmapFrame(0, bitmap);
    EXPECT_EQ(1u, two->getReferenceCount());
    group->release();
}

TEST_F(DensityGroups, AnOnlyDoubleDensityVariantIsHalvedAndAnEmptyGroupLocksNothing) {
    TestLoadableRep *two = MakeTestRep(21, 13, 1);
    QKImageRep *group = Group({{two, 2.0f}});
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(group->getGeometry(w, h));
    // 21 x 13 pixels at density 2 are 10.5 x 6.5 points, and the fractions are dropped.
    EXPECT_EQ(10u, w);
    EXPECT_EQ(6u, h);
    group->release();

    TestLoadableRep *empty = MakeTestRep(0, 0, 1);
    group = Group({{empty, 1.0f}});
    QKImageFrame frame;
    QKImageFrame *bitmap = nullptr;
    EXPECT_FALSE(group->lockImageFrame(0, 1.0f, frame));
    EXPECT_FALSE(group->lockBitmapFrame(0, 1.0f, bitmap));
    // The locks are refused from the geometry alone, before the variant is asked to load a frame.
    EXPECT_EQ(0u, empty->loads);
    group->release();

    // With no variant the group chooses nothing and reports nothing.
    QKImageRep *none = Group({});
    uint32_t index = 0;
    // A group may be made from an empty list. It has to refuse here, since there is no index it
    // could hand out.
    EXPECT_FALSE(static_cast<QKDensityMappedImageRep *>(none)->chooseIndex(1.0f, index));
    EXPECT_FALSE(none->getGeometry(w, h));
    EXPECT_EQ(0u, none->getFrameCount());
    none->release();
}

} // namespace
