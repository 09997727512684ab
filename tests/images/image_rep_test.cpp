// Image representations: the list's order and trim, frame caching with its usage and busy
// count, bitmap locks, and referenced representations over real files, URLs fetched once
// through a test host, secure mode, and every failing allocation leaving all as it was.
#include "image_rep_double.h"
#include "image_rep_world.h"

#include "foundation/foundation.h"
#include "images/image_density.h"
#include "images/image_scale.h"
#include "support/call_log_context.h"

#include <cstring>
#include <vector>

namespace {

// Bytes one cached list of count frames of w x h pixels is charged.
uint64_t Charge(uint32_t count, uint32_t w, uint32_t h) {
    return uint64_t(count) * (uint64_t(w) * 4 * h + 36);
}

uint32_t Pixel(QKGfxImage *image, uint32_t x, uint32_t y) {
    uint32_t pixel = 0;
    EXPECT_TRUE(QKGfxImageGetPixel(image, x, y, pixel));
    return pixel;
}

class ImageReps : public RepWorld {};

TEST_F(ImageReps, TheListKeepsMostRecentUseFirstAndFindsByExactKey) {
    TestLoadableRep *a = MakeTestRep(2, 2, 1), *b = MakeTestRep(2, 2, 1), *c = MakeTestRep(2, 2, 1);
    EXPECT_EQ(c, QKImageRepCacheGetHead());
    EXPECT_EQ(a, QKImageRepCacheGetTail());
    // A lock is a use: the locked representation moves to the head.
    QKImageFrame frame;
    ASSERT_TRUE(a->lockImageFrame(0, 1.0f, frame));
    a->unlockImageFrame(0, frame);
    EXPECT_EQ(a, QKImageRepCacheGetHead());
    EXPECT_EQ(b, QKImageRepCacheGetTail());
    a->key = QKValueRetain(Str("Photo.png").operator QKStringRef());
    b->key = QKValueRetain(Str("photo.png").operator QKStringRef());
    c->key = QKValueRetain(Str("photo.png").operator QKStringRef());
    QKCachedImageRep *found = nullptr;
    ASSERT_TRUE(QKImageRepCacheFind(Str("photo.png"), found));
    EXPECT_EQ(c, found); // the first from the head; case counts
    EXPECT_FALSE(QKImageRepCacheFind(Str("PHOTO.PNG"), found));
    EXPECT_EQ(1u, c->getReferenceCount()); // finding adds no reference
    // The last reference unlinks, fixing head and tail.
    a->release();
    EXPECT_EQ(c, QKImageRepCacheGetHead());
    b->release();
    EXPECT_EQ(c, QKImageRepCacheGetTail());
    c->release();
    EXPECT_EQ(nullptr, QKImageRepCacheGetTail());
}

TEST_F(ImageReps, FramesAreDecodedOnceAndChargedWhileCached) {
    TestLoadableRep *rep = MakeTestRep(4, 2, 3);
    QKImageFrame frame;
    EXPECT_FALSE(rep->hasCachedFrames());
    // The count is unknown, so frame 0 loads and makes it known; then 5 fails without a load.
    ASSERT_TRUE(rep->lockImageFrame(0, 1.0f, frame));
    rep->unlockImageFrame(0, frame);
    EXPECT_EQ(1u, rep->loads);
    EXPECT_EQ(Charge(3, 4, 2), QKImageRepCacheGetUsage());
    EXPECT_EQ(Charge(3, 4, 2), rep->getFrameDataSize());
    EXPECT_FALSE(rep->lockImageFrame(5, 1.0f, frame));
    EXPECT_FALSE(rep->lockImageFrame(3, 1.0f, frame));
    ASSERT_TRUE(rep->lockImageFrame(2, 1.0f, frame));
    EXPECT_EQ(1u, rep->loads);
    EXPECT_EQ(30u, frame.duration);
    EXPECT_EQ(0xFF000003u, Pixel(frame.image, 3, 1));
    // The caller's image outlives the frames' release.
    rep->releaseFrames();
    EXPECT_EQ(0u, QKImageRepCacheGetUsage());
    EXPECT_EQ(0xFF000003u, Pixel(frame.image, 0, 0));
    rep->unlockImageFrame(2, frame);
    // Count and geometry stay: no new geometry call, and frame 5 still fails without a load.
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(rep->getGeometry(w, h));
    EXPECT_EQ(4u, w);
    EXPECT_EQ(2u, h);
    EXPECT_EQ(1u, rep->geometry_calls);
    EXPECT_FALSE(rep->lockImageFrame(5, 1.0f, frame));
    EXPECT_EQ(1u, rep->loads);
    rep->release();
}

TEST_F(ImageReps, AFailedGeometryIsAskedAgainAndALoadThatFailsCachesNothing) {
    TestLoadableRep *rep = MakeTestRep(4, 2, 1);
    rep->fail_geometry = true;
    uint32_t w = 7, h = 7;
    EXPECT_FALSE(rep->getGeometry(w, h));
    EXPECT_EQ(7u, w);
    rep->fail_geometry = false;
    EXPECT_TRUE(rep->getGeometry(w, h));
    EXPECT_EQ(2u, rep->geometry_calls);
    rep->fail_load = true;
    QKImageFrame frame;
    EXPECT_FALSE(rep->lockImageFrame(0, 1.0f, frame));
    EXPECT_FALSE(rep->hasCachedFrames());
    EXPECT_EQ(0u, QKImageRepCacheGetUsage());
    rep->release();
}

TEST_F(ImageReps, TheTrimDropsFramesFromTheLeastRecentlyUsedEnd) {
    TestLoadableRep *a = MakeTestRep(4, 2, 3), *b = MakeTestRep(4, 2, 3), *c = MakeTestRep(4, 2, 3);
    uint64_t one = Charge(3, 4, 2);
    QKImageRepCacheSetLimit(2 * one + one / 2);
    for (TestLoadableRep *rep : {a, b, c})
        QKImageRepPrepare(rep, 1.0f);
    // c's load passed the limit: a, the tail, lost its frames; b and c (just made) kept them.
    EXPECT_FALSE(a->hasCachedFrames());
    EXPECT_TRUE(b->hasCachedFrames());
    EXPECT_TRUE(c->hasCachedFrames());
    EXPECT_EQ(2 * one, QKImageRepCacheGetUsage());
    // With no room at all, each load drops every other list but keeps its own.
    QKImageRepCacheSetLimit(0);
    QKImageRepPrepare(a, 1.0f);
    EXPECT_TRUE(a->hasCachedFrames());
    EXPECT_FALSE(b->hasCachedFrames());
    EXPECT_FALSE(c->hasCachedFrames());
    EXPECT_EQ(one, QKImageRepCacheGetUsage());
    EXPECT_EQ(2u, a->loads);
    // Released frames keep the count and geometry.
    EXPECT_EQ(3u, b->getFrameCount());
    QKImageFrame frame;
    EXPECT_FALSE(b->lockImageFrame(3, 1.0f, frame));
    EXPECT_EQ(1u, b->loads);
    for (TestLoadableRep *rep : {a, b, c})
        rep->release();
}

// A limit beyond 31 bits is compared unsigned: under 3,000,000,000 bytes no frames go.
TEST_F(ImageReps, ALimitAboveTwoGigabytesKeepsEveryFrame) {
    QKImageRepCacheSetLimit(3000000000u);
    EXPECT_EQ(3000000000u, QKImageRepCacheGetLimit());
    TestLoadableRep *a = MakeTestRep(100, 100, 2), *b = MakeTestRep(100, 100, 2);
    QKImageRepPrepare(a, 1.0f);
    QKImageRepPrepare(b, 1.0f);
    EXPECT_TRUE(a->hasCachedFrames());
    EXPECT_TRUE(b->hasCachedFrames());
    EXPECT_EQ(2 * Charge(2, 100, 100), QKImageRepCacheGetUsage());
    a->release();
    b->release();
}

TEST_F(ImageReps, ABitmapLockHoldsTheRepresentationAndASecondLockFails) {
    bool destroyed = false;
    TestLoadableRep *rep = MakeTestRep(3, 2, 2);
    rep->destroyed = &destroyed;
    QKImageFrame *frame = nullptr;
    ASSERT_TRUE(rep->lockBitmapFrame(1, 1.0f, frame));
    EXPECT_EQ(0xFF000002u, QKImageBitmapGetPixel(frame->bitmap, 2, 1));
    EXPECT_EQ(20u, frame->duration);
    EXPECT_EQ(2u, rep->getReferenceCount());
    // While one lock is held another fails, and the held one is untouched.
    QKImageFrame *second = nullptr;
    EXPECT_FALSE(rep->lockBitmapFrame(0, 1.0f, second));
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(2u, rep->getReferenceCount());
    EXPECT_EQ(1u, rep->loads);
    // An unlock with another frame, or another index, is ignored.
    QKImageFrame other = *frame;
    rep->unlockBitmapFrame(1, &other);
    rep->unlockBitmapFrame(0, frame);
    EXPECT_EQ(2u, rep->getReferenceCount());
    // The caller's reference may go first: the lock's keeps the representation.
    rep->release();
    EXPECT_FALSE(destroyed);
    // The unlock caches the bitmaps as the frames (a later image lock decodes nothing) and
    // lets go of the lock's reference; the test takes one back first to go on.
    rep->retain();
    rep->unlockBitmapFrame(1, frame);
    EXPECT_EQ(1u, rep->getReferenceCount());
    EXPECT_TRUE(rep->hasCachedFrames());
    EXPECT_EQ(Charge(2, 3, 2), QKImageRepCacheGetUsage());
    QKImageFrame image;
    ASSERT_TRUE(rep->lockImageFrame(1, 1.0f, image));
    EXPECT_EQ(0xFF000002u, Pixel(image.image, 0, 0));
    rep->unlockImageFrame(1, image);
    EXPECT_EQ(1u, rep->loads);
    // Straight cached frames are not copied out: a bitmap lock decodes afresh.
    ASSERT_TRUE(rep->lockBitmapFrame(0, 1.0f, frame));
    EXPECT_EQ(2u, rep->loads);
    rep->unlockBitmapFrame(0, frame);
    EXPECT_EQ(Charge(2, 3, 2), QKImageRepCacheGetUsage()); // cached once, not twice
    rep->release();
    EXPECT_TRUE(destroyed);
}

TEST_F(ImageReps, PremultipliedLoadsAreCachedAndCopiedOutStraight) {
    TestLoadableRep *rep = MakeTestRep(2, 2, 1);
    rep->premultiplied = true;
    QKImageFrame *frame = nullptr;
    ASSERT_TRUE(rep->lockBitmapFrame(0, 1.0f, frame));
    EXPECT_TRUE(rep->hasCachedFrames());
    EXPECT_EQ(0xFF000001u, QKImageBitmapGetPixel(frame->bitmap, 1, 1));
    rep->unlockBitmapFrame(0, frame);
    ASSERT_TRUE(rep->lockBitmapFrame(0, 1.0f, frame));
    EXPECT_EQ(1u, rep->loads);
    rep->unlockBitmapFrame(0, frame);
    EXPECT_EQ(Charge(1, 2, 2), QKImageRepCacheGetUsage());
    rep->release();
}

// Each allocation of a first lock failing in turn: the lock fails and the representation,
// the list and the usage are as they were; once nothing fails it succeeds.
TEST_F(ImageReps, EveryFailingAllocationOfALockLeavesAllAsItWas) {
    for (bool bitmap : {false, true}) {
        TestLoadableRep *rep = MakeTestRep(3, 2, 2);
        TestLoadableRep *other = MakeTestRep(3, 2, 1);
        for (uint32_t n = 1;; n++) {
            QKMemoryArmFailure(n, false);
            QKImageFrame image;
            QKImageFrame *frame = nullptr;
            bool locked = bitmap ? rep->lockBitmapFrame(1, 1.0f, frame) : rep->lockImageFrame(1, 1.0f, image);
            bool fired = QKMemoryFailureFired();
            QKMemoryArmFailure(0, false);
            if (locked) {
                EXPECT_FALSE(fired) << n;
                if (bitmap)
                    rep->unlockBitmapFrame(1, frame);
                else
                    rep->unlockImageFrame(1, image);
                break;
            }
            ASSERT_TRUE(fired) << n;
            EXPECT_FALSE(rep->hasCachedFrames()) << n;
            EXPECT_EQ(0u, QKImageRepCacheGetUsage()) << n;
            EXPECT_EQ(1u, rep->getReferenceCount()) << n;
            EXPECT_EQ(other, QKImageRepCacheGetHead()) << n;
            ASSERT_LT(n, 100u);
        }
        EXPECT_EQ(rep, QKImageRepCacheGetHead());
        EXPECT_EQ(Charge(2, 3, 2), QKImageRepCacheGetUsage());
        rep->release();
        other->release();
    }
}

// Factories under the countdown: false, nothing listed, nothing leaked (the sanitiser's leak
// check sees the rest).
TEST_F(ImageReps, EveryFailingAllocationOfAFactoryMakesNothing) {
    Write("photo@2x.png", "two");
    Str path(Write("photo.png", "one")), key("HTTP://example.com/a.png");
    static const char data[] = "data";
    using Factory = bool (*)(QKStringRef path, QKStringRef key, QKImageRep *&r_rep);
    const Factory factories[] = {
        [](QKStringRef p, QKStringRef k, QKImageRep *&r) { return QKImageRepCreateReferenced(p, k, r); },
        [](QKStringRef, QKStringRef, QKImageRep *&r) { return QKImageRepCreateResident(data, 4, r); },
        [](QKStringRef, QKStringRef, QKImageRep *&r) { return QKImageRepCreateVector(data, 4, r); },
        [](QKStringRef p, QKStringRef, QKImageRep *&r) { return QKImageRepGetForFile(p, r) && r != nullptr; },
        [](QKStringRef, QKStringRef url, QKImageRep *&r) { return QKImageRepCreateForPath(url, nullptr, r); },
    };
    // A made representation is whole even when an allocation that may fail (a string
    // shrinking to fit) did: the file's group has both variants.
    auto whole = [](QKImageRep *rep) {
        auto *group = dynamic_cast<QKDensityMappedImageRep *>(rep);
        return rep->getReferenceCount() == 1 && (group == nullptr || group->getVariantCount() == 2);
    };
    for (size_t f = 0; f < sizeof(factories) / sizeof(factories[0]); f++)
        for (uint32_t n = 1;; n++) {
            QKImageRep *rep = nullptr;
            QKMemoryArmFailure(n, false);
            bool made = factories[f](path, key, rep);
            bool fired = QKMemoryFailureFired();
            QKMemoryArmFailure(0, false);
            if (made) {
                EXPECT_TRUE(whole(rep)) << f << " " << n;
                rep->release();
                if (!fired)
                    break;
                continue;
            }
            ASSERT_TRUE(fired) << f << " " << n;
            EXPECT_EQ(nullptr, rep) << f << " " << n;
            EXPECT_EQ(nullptr, QKImageRepCacheGetHead()) << f << " " << n;
            ASSERT_LT(n, 200u);
        }
}

// ---------------------------------------------------------------------------------------
// Referenced representations.

// A host whose disk check and URL reads the test sets and counts.
struct TestHost {
    static bool disk;
    static uint32_t fetches;
    static std::string answer; // empty: the fetch fails
    static std::string last_url;
    static bool CanAccessDisk() { return disk; }
    static bool Fetch(QKStringRef url, QKDataRef &r_data) {
        fetches++;
        last_url = RepWorldText(url);
        return !answer.empty() && QKDataCreateWithBytes(answer.data(), uint32_t(answer.size()), r_data);
    }
    static void Install(bool can_access_disk, const std::string &url_answer) {
        static const QKImageRepHost host = {
            .can_access_disk = CanAccessDisk, .fetch_url = Fetch, .read_url_for_image = nullptr};
        disk = can_access_disk;
        answer = url_answer;
        fetches = 0;
        last_url.clear();
        QKImageRepSetHost(&host);
    }
};
bool TestHost::disk = true;
uint32_t TestHost::fetches = 0;
std::string TestHost::answer;
std::string TestHost::last_url;

QKReferencedImageRep *Referenced(QKImageRep *rep) {
    return rep != nullptr && rep->getType() == kQKImageRepTypeReferenced ? static_cast<QKReferencedImageRep *>(rep)
                                                                          : nullptr;
}

std::string StreamText(QKReferencedImageRep *rep) {
    QKFileHandle *stream = nullptr;
    if (!rep->openStream(stream))
        return "<none>";
    std::string text = ReadAll(stream);
    QKSystemCloseFile(stream);
    return text;
}

TEST_F(ImageReps, AReferencedFileIsReadFromDiskAndNeverFetched) {
    std::string path = Write("a.gif", "GIF89a-bytes");
    TestHost::Install(true, "from the URL");
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateReferenced(Str(path), Str("the key"), rep));
    QKReferencedImageRep *referenced = Referenced(rep);
    ASSERT_NE(nullptr, referenced);
    EXPECT_EQ("the key", RepWorldText(referenced->getSearchKey()));
    EXPECT_EQ("GIF89a-bytes", StreamText(referenced));
    EXPECT_EQ("GIF89a-bytes", StreamText(referenced));
    EXPECT_EQ(0u, TestHost::fetches);
    // No format loader recognises the bytes here: the size is a valid 0 x 0, no frames.
    uint32_t w = 9, h = 9;
    EXPECT_TRUE(rep->getGeometry(w, h));
    EXPECT_EQ(0u, w);
    EXPECT_EQ(0u, h);
    EXPECT_EQ(0u, rep->getFrameCount());
    QKImageFrame frame;
    EXPECT_FALSE(rep->lockImageFrame(0, 1.0f, frame));
    EXPECT_EQ(0u, QKImageRepCacheGetUsage());
    rep->release();
}

TEST_F(ImageReps, AnUnreadablePathIsFetchedOnceEvenWhenTheFetchFails) {
    struct Case {
        const char *answer;
        uint32_t fetches_after_three_opens;
        const char *text;
    } cases[] = {{"", 1, "<none>"}, {"fetched bytes", 1, "fetched bytes"}};
    for (const Case &c : cases) {
        TestHost::Install(true, c.answer);
        QKImageRep *rep = nullptr;
        ASSERT_TRUE(QKImageRepGetReferenced(Str(Path("missing.png")), rep));
        QKReferencedImageRep *referenced = Referenced(rep);
        EXPECT_EQ(c.text, StreamText(referenced));
        uint32_t w, h;
        rep->getGeometry(w, h);
        QKImageFrame frame;
        EXPECT_FALSE(rep->lockImageFrame(0, 1.0f, frame));
        EXPECT_EQ(c.text, StreamText(referenced));
        EXPECT_EQ(c.fetches_after_three_opens, TestHost::fetches) << c.answer;
        EXPECT_EQ(Path("missing.png"), TestHost::last_url);
        rep->release();
    }
    // Without a host nothing is fetched and the stream fails.
    QKImageRepSetHost(nullptr);
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateReferenced(Str(Path("missing.png")), Str("k"), rep));
    EXPECT_EQ("<none>", StreamText(Referenced(rep)));
    rep->release();
}

TEST_F(ImageReps, SecureModeKeepsTheFileClosedAndOnlyTheUrlIsRead) {
    std::string path = Write("a.png", "on disk");
    TestHost::Install(false, "");
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateReferenced(Str(path), Str(path), rep));
    EXPECT_EQ("<none>", StreamText(Referenced(rep)));
    EXPECT_EQ(1u, TestHost::fetches);
    rep->release();
    TestHost::Install(false, "through the URL");
    ASSERT_TRUE(QKImageRepCreateReferenced(Str(path), Str(path), rep));
    EXPECT_EQ("through the URL", StreamText(Referenced(rep)));
    rep->release();
}

// The path forms: "file:" and "binfile:" (any case) are taken off and the rest is a file;
// http, https and ftp names are URLs referenced as they are; a bare name is looked up in
// the current folder.
TEST_F(ImageReps, PathsChooseTheirLookup) {
    std::string path = Write("pic.png", "picture");
    TestHost::Install(true, "");
    struct Case {
        std::string name;
        uint32_t type;
        std::string key;
        std::string text;
    } cases[] = {
        {"file:" + path, kQKImageRepTypeReferenced, path, "picture"},
        {"FILE:" + path, kQKImageRepTypeReferenced, path, "picture"},
        {"binfile:" + path, kQKImageRepTypeReferenced, path, "picture"},
        {path, kQKImageRepTypeReferenced, path, "picture"},
        {"pic.png", kQKImageRepTypeReferenced, path, "picture"},
        {"HTTPS://example.com/x.png", kQKImageRepTypeReferenced, "HTTPS://example.com/x.png", "<none>"},
        {"ftp://example.com/x.png", kQKImageRepTypeReferenced, "ftp://example.com/x.png", "<none>"},
    };
    for (const Case &c : cases) {
        QKImageRep *rep = nullptr;
        ASSERT_TRUE(QKImageRepCreateForPath(Str(c.name), nullptr, rep)) << c.name;
        ASSERT_EQ(c.type, rep->getType());
        QKCachedImageRep *cached = static_cast<QKCachedImageRep *>(rep);
        EXPECT_EQ(c.key, RepWorldText(cached->getSearchKey())) << c.name;
        // A file gives a group whose one variant reads it.
        QKReferencedImageRep *file = nullptr;
        auto *group = dynamic_cast<QKDensityMappedImageRep *>(rep);
        if (group != nullptr) {
            ASSERT_EQ(1u, group->getVariantCount());
            file = Referenced(group->getVariant(0));
        } else {
            file = Referenced(rep);
        }
        EXPECT_EQ(c.text, StreamText(file)) << c.name;
        // The same name finds the same representation.
        QKImageRep *again = nullptr;
        ASSERT_TRUE(QKImageRepCreateForPath(Str(c.name), nullptr, again));
        EXPECT_EQ(rep, again) << c.name;
        again->release();
        rep->release();
    }
    QKImageRep *rep = nullptr;
    EXPECT_FALSE(QKImageRepCreateForPath(Str("absent.png"), nullptr, rep));
    EXPECT_FALSE(QKImageRepCreateForPath(Str(Path("absent.png")), nullptr, rep));
    EXPECT_EQ(nullptr, rep);
}

TEST_F(ImageReps, ResidentAndVectorDataAreCopies) {
    char bytes[] = "resident";
    QKImageRep *resident = nullptr, *vector = nullptr;
    ASSERT_TRUE(QKImageRepCreateResident(bytes, 8, resident));
    ASSERT_TRUE(QKImageRepCreateVector(bytes, 8, vector));
    bytes[0] = 'X';
    QKFileHandle *stream = nullptr;
    ASSERT_TRUE(static_cast<QKResidentImageRep *>(resident)->openStream(stream));
    EXPECT_EQ("resident", ReadAll(stream));
    QKSystemCloseFile(stream);
    EXPECT_EQ(kQKImageRepTypeResident, resident->getType());
    EXPECT_EQ(kQKImageRepTypeVector, vector->getType());
    EXPECT_EQ(0x400000u, vector->getDataType());
    EXPECT_EQ(1u, vector->getFrameCount());
    // Pictures are drawn, never decoded: the data goes to the context as picture data.
    QKImageFrame frame;
    EXPECT_FALSE(vector->lockImageFrame(0, 1.0f, frame));
    QKCallLogContext context;
    EXPECT_TRUE(static_cast<QKVectorImageRep *>(vector)->draw(context, true, 0, QKRectangle{1, 2, 30, 40}));
    ASSERT_FALSE(context.calls.empty());
    EXPECT_EQ(0u, context.calls.back().rfind("eps 8 ", 0)) << context.calls.back();
    resident->release();
    vector->release();
}

TEST_F(ImageReps, AResampledRepresentationMatchesOnlyItsOwnRequest) {
    TestLoadableRep *source = MakeTestRep(4, 4, 2);
    TestLoadableRep *other = MakeTestRep(4, 4, 1);
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateResampled(8, 6, true, false, source, rep));
    EXPECT_EQ(2u, source->getReferenceCount());
    auto *resampled = static_cast<QKResampledImageRep *>(rep);
    EXPECT_TRUE(resampled->matches(8, 6, true, false, source));
    struct Case {
        uint32_t w, h;
        bool fh, fv;
        bool other_source;
    } misses[] = {{9, 6, true, false, false}, {8, 7, true, false, false}, {8, 6, false, false, false},
                  {8, 6, true, true, false},  {8, 6, true, false, true}};
    for (const Case &c : misses)
        EXPECT_FALSE(resampled->matches(c.w, c.h, c.fh, c.fv, c.other_source ? other : source));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(rep->getGeometry(w, h));
    EXPECT_EQ(8u, w);
    EXPECT_EQ(6u, h);
    EXPECT_EQ(2u, rep->getFrameCount());
    EXPECT_EQ(kQKImageRepTypeResampled, rep->getType());
    // Each frame is the source's, scaled by the spline and then mirrored.
    QKImageFrame *bitmap = nullptr, *made = nullptr;
    ASSERT_TRUE(source->lockBitmapFrame(1, 1.0f, bitmap));
    QKImageBitmap *want = nullptr;
    ASSERT_TRUE(QKImageBitmapScale(bitmap->bitmap, 8, 6, 2, want));
    source->unlockBitmapFrame(1, bitmap);
    QKImageBitmapFlip(want, true, false);
    ASSERT_TRUE(rep->lockBitmapFrame(1, 1.0f, made));
    ASSERT_EQ(8u, made->bitmap->width);
    ASSERT_EQ(6u, made->bitmap->height);
    EXPECT_EQ(0, memcmp(want->pixels, made->bitmap->pixels, 8 * 6 * 4));
    rep->unlockBitmapFrame(1, made);
    QKImageBitmapDestroy(want);
    rep->release();
    EXPECT_EQ(1u, source->getReferenceCount());
    source->release();
    other->release();
}

} // namespace
