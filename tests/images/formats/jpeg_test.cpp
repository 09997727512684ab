// JPEG against PIL: files PIL and ImageMagick wrote (baseline, progressive, grey, Adobe CMYK
// and YCCK, EXIF orientations in both byte orders, ICC profiles split over APP2 markers)
// decode to PIL's pixels; exports are read back by PIL on host and by the loader; hostile
// marker data, truncated and failing streams and every failing allocation fail cleanly (the
// sanitiser's leak check sees what a failure keeps).
#include "images/formats/image_jpeg.h"

#include "foundation/foundation.h"
#include "images/color_space.h"
#include "images/formats/image_formats.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "../bitmap_test_support.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// With the variable unset the path starts at /jpeg/, so the open fails and the message shows where
// the file was looked for.
std::string FixturePath(const std::string &name) {
    const char *folder = std::getenv("QK_IMAGE_FIXTURES");
    return std::string(folder != nullptr ? folder : "") + "/jpeg/" + name;
}

// The check on the stream does not stop the test: a file that cannot be opened is reported with
// its path and comes back as an empty vector.
Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A display as Windows answers without its profile: an sRGB description gets a record that
// changes nothing, calibrated and ICC descriptions none. It keeps the profiles it was offered.
// With apply_icc set it makes ICC transforms too, which turn every pixel into kTransformed.
constexpr uint32_t kTransformed = 0xFF0A0B0C;
// The loader reaches this class through the global QKdisplay, which the fixture points at its own
// instance. The tests read the counters and the kept profiles afterwards to see what a load asked
// for.
class ProfileDisplay : public QKDisplay {
public:
    QKColorTransformRef createColorTransform(const QKColorSpaceInfo &info) override {
        if (info.type == kQKColorSpaceTypeICC) {
            // The bytes are copied because the tests compare them after the load has ended, when
            // the loader's own buffer may be gone.
            const uint8_t *data = static_cast<const uint8_t *>(info.icc.data);
            profiles.push_back(Bytes(data, data + info.icc.size));
        }
        if (info.type == kQKColorSpaceTypeSRGB || (info.type == kQKColorSpaceTypeICC && apply_icc)) {
            made++;
            // The address of one char member serves as the handle. Nothing reads through it; it
            // only has to be non-null. Since every transform shares that address, the class counts
            // them instead of telling them apart.
            return reinterpret_cast<QKColorTransformRef>(&record);
        }
        return nullptr;
    }
    void freeColorTransform(QKColorTransformRef transform) override {
        // A null transform is not counted, so a caller that hands back the null it got for a
        // refused description does not upset the balance of made and freed.
        if (transform != nullptr)
            freed++;
    }
    bool transformImageColors(QKColorTransformRef transform, QKImageBitmap *bitmap) override {
        // An sRGB transform exists even while apply_icc is false, but applying it reports false
        // here and leaves the pixels as they are.
        if (transform == nullptr || !apply_icc)
            return false;
        // The whole bitmap becomes one known colour, so any conversion that the loader still ran
        // after the transform would show as a different value.
        QKImageBitmapFill(bitmap, kTransformed);
        return true;
    }
    std::vector<Bytes> profiles;
    bool apply_icc = false;
    int made = 0, freed = 0;
    char record = 0;
};

// One load through the loader of a memory stream over the bytes: geometry, frame count and
// the first frame's pixels (the caller's bitmap).
struct Loaded {
    // These defaults are what a test sees when the loader could not even be created, so a false
    // header means either that or a failed getGeometry.
    bool header = false, frames = false;
    uint32_t width = 0, height = 0, frame_count = 0, format = 0;
    QKImageBitmap *bitmap = nullptr;
    // The struct owns the bitmap, and the destructor also runs with null after a failed load. Hand
    // it on by reference: a copy would hold the same pointer and destroy the bitmap twice.
    ~Loaded() { QKImageBitmapDestroy(bitmap); }
};

// Runs a loader through its whole life on a stream that stays the caller's to close. The format,
// the geometry and the frame count are asked before takeFrames, so they have to be known without
// the frames having been taken. The result is that of takeFrames; a failed getGeometry shows only
// in the header field.
bool LoadFrom(QKFileHandle *stream, Loaded &r_loaded) {
    QKImageLoader *loader = nullptr;
    if (stream == nullptr || !QKJPEGImageLoaderCreate(stream, loader))
        return false;
    r_loaded.format = loader->getFormat();
    r_loaded.header = loader->getGeometry(r_loaded.width, r_loaded.height);
    r_loaded.frame_count = loader->getFrameCount();
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    r_loaded.frames = loader->takeFrames(frames, count);
    if (r_loaded.frames) {
        EXPECT_EQ(count, 1u);
        // From here the bitmap belongs to r_loaded and outlives both the frame array and the
        // loader.
        r_loaded.bitmap = frames[0].bitmap;
        EXPECT_EQ(frames[0].duration, 0u);
        // The count check above does not stop the test, so surplus frames are given back here and
        // a wrong count does not show up as a leak as well.
        for (uint32_t i = 1; i < count; i++)
            QKImageBitmapDestroy(frames[i].bitmap);
        // This releases the array alone; the bitmap in its first entry was handed to r_loaded.
        QKMemoryDeleteArray(frames);
    }
    // The loader goes before its stream: both Load and the failing-stream test close the stream
    // after this function has returned.
    delete loader;
    return r_loaded.frames;
}

// The bytes must stay alive until the stream is closed, which happens before the return. A length
// of 0 comes through here too, from the first cut of the truncation test.
bool Load(const Bytes &bytes, Loaded &r_loaded) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    bool ok = LoadFrom(stream, r_loaded);
    QKSystemCloseFile(stream);
    return ok;
}

// The largest difference of any channel; the sizes must agree.
int MaxDifference(const QKImageBitmap *bitmap, const Bytes &bgra) {
    int worst = 0;
    for (uint32_t y = 0; y < bitmap->height; y++)
        for (uint32_t x = 0; x < bitmap->width; x++) {
            // A pixel holds blue in its lowest byte and alpha in its highest, so shifting by 8 * c
            // walks it in the byte order of the .bgra files. For 0xFF0A141E, c = 0 gives 0x1E,
            // which is compared with the file's blue byte.
            uint32_t p = QKImageBitmapGetPixel(bitmap, int32_t(x), int32_t(y));
            // The expected rows lie without padding, so the index uses the width and not the
            // stride. The cast to size_t keeps the product out of 32-bit arithmetic.
            const uint8_t *e = &bgra[(size_t(y) * bitmap->width + x) * 4];
            for (int c = 0; c < 4; c++)
                worst = std::max(worst, std::abs(int((p >> (8 * c)) & 0xFF) - int(e[c])));
        }
    return worst;
}

// Exact on host, where the loader and PIL share Debian's library; within 1 under Wine, whose
// cross-built library may round its transforms otherwise.
#ifdef _WIN32
constexpr int kPILTolerance = 1;
#else
constexpr int kPILTolerance = 0;
#endif

class JPEG : public testing::Test {
protected:
    void SetUp() override {
        // The display and the quality are process globals. Tests change the quality freely, and
        // without the saved values one test would decide what the next one exports.
        saved_display = QKdisplay;
        QKdisplay = &display;
        saved_quality = QKjpegquality;
    }
    void TearDown() override {
        QKdisplay = saved_display;
        QKjpegquality = saved_quality;
        // By now the test's own locals are gone and its loads are over. The balance covers failed
        // loads too: one that stops half-way must still return the transform it had made.
        EXPECT_EQ(display.made, display.freed) << "every transform made is freed";
    }
    ProfileDisplay display;
    QKDisplay *saved_display = nullptr;
    uint16_t saved_quality = 0;
};

TEST_F(JPEG, EveryFixtureDecodesAsPILDecodesIt) {
    // Each line of the list names a fixture and its upright size; the picture itself lies in
    // name.jpg and the expected pixels in name.bgra.
    std::ifstream list(FixturePath("expected.txt"));
    ASSERT_TRUE(list.good()) << "QK_IMAGE_FIXTURES must name the built fixtures";
    std::string name;
    uint32_t width = 0, height = 0, files = 0;
    while (list >> name >> width >> height) {
        SCOPED_TRACE(name);
        files++;
        Loaded loaded;
        ASSERT_TRUE(Load(ReadFile(FixturePath(name + ".jpg")), loaded));
        EXPECT_EQ(loaded.format, kQKImageFormatJPEG);
        EXPECT_EQ(loaded.frame_count, 1u);
        // The header already knows the upright size.
        EXPECT_EQ(loaded.width, width);
        EXPECT_EQ(loaded.height, height);
        ASSERT_EQ(loaded.bitmap->width, width);
        ASSERT_EQ(loaded.bitmap->height, height);
        // The loader's rows must be packed, with no bytes between one row and the next.
        EXPECT_EQ(loaded.bitmap->stride, width * 4);
        EXPECT_FALSE(loaded.bitmap->has_transparency);
        EXPECT_LE(MaxDifference(loaded.bitmap, ReadFile(FixturePath(name + ".bgra"))), kPILTolerance);
    }
    // The loop ends without complaint at the first line it cannot parse, so an empty or damaged
    // list would pass if the files were not counted.
    EXPECT_GE(files, 26u);
}

TEST_F(JPEG, AnOrientationGivesTheSamePicturesInBothByteOrders) {
    for (int orientation = 1; orientation <= 8; orientation++) {
        SCOPED_TRACE(orientation);
        Loaded little, big;
        // II marks little-endian and MM big-endian EXIF data. Each pair must differ in nothing but
        // that, so the pixels are compared exactly, without a tolerance.
        ASSERT_TRUE(Load(ReadFile(FixturePath("orient_II_" + std::to_string(orientation) + ".jpg")), little));
        ASSERT_TRUE(Load(ReadFile(FixturePath("orient_MM_" + std::to_string(orientation) + ".jpg")), big));
        EXPECT_EQ(Pixels(little.bitmap), Pixels(big.bitmap));
    }
    // 6 is a quarter turn clockwise: the upright picture's top row is the stored first
    // column read from the bottom up.
    Loaded upright, turned;
    ASSERT_TRUE(Load(ReadFile(FixturePath("orient_II_1.jpg")), upright));
    ASSERT_TRUE(Load(ReadFile(FixturePath("orient_II_6.jpg")), turned));
    ASSERT_EQ(turned.bitmap->width, upright.bitmap->height);
    // At x = 0 the row shows the last pixel of the stored first column, and at the right end its
    // top one. An anticlockwise turn would read that column from the top down and fail here.
    for (uint32_t x = 0; x < turned.bitmap->width; x++)
        EXPECT_EQ(QKImageBitmapGetPixel(turned.bitmap, int32_t(x), 0),
                  QKImageBitmapGetPixel(upright.bitmap, 0, int32_t(upright.bitmap->height - 1 - x)));
}

TEST_F(JPEG, AProfileSplitOutOfOrderReachesTheDisplayWholeAndAGapGivesNone) {
    // The .icc file holds the profile in one piece, as it should look once the markers have been
    // joined.
    Bytes profile = ReadFile(FixturePath("icc_split.icc"));
    Loaded split, missing, plain;
    ASSERT_TRUE(Load(ReadFile(FixturePath("icc_split.jpg")), split));
    // One entry means that the pieces were joined before the display was asked; offering each
    // piece by itself would leave several.
    ASSERT_EQ(display.profiles.size(), 1u);
    EXPECT_EQ(display.profiles[0], profile);
    ASSERT_TRUE(Load(ReadFile(FixturePath("icc_missing.jpg")), missing));
    ASSERT_TRUE(Load(ReadFile(FixturePath("baseline.jpg")), plain));
    EXPECT_EQ(display.profiles.size(), 1u) << "no profile, no transform";
    // Without a transform the pixels stay as decoded.
    EXPECT_EQ(Pixels(split.bitmap), Pixels(plain.bitmap));
    // A profile with a piece missing is dropped and the picture still loads, with the same pixels
    // as the file that has no profile.
    EXPECT_EQ(Pixels(missing.bitmap), Pixels(plain.bitmap));
}

TEST_F(JPEG, AnAppliedTransformStandsInsteadOfTheInkFormula) {
    // The two files cover a picture stored as inks and one that is not. If the ink formula ran
    // after an applied transform, the CMYK file would no longer be filled with kTransformed.
    display.apply_icc = true;
    for (const char *name : {"icc_cmyk", "icc_split"}) {
        SCOPED_TRACE(name);
        Loaded loaded;
        ASSERT_TRUE(Load(ReadFile(FixturePath(std::string(name) + ".jpg")), loaded));
        EXPECT_EQ(Pixels(loaded.bitmap), std::vector<uint32_t>(size_t(loaded.width) * loaded.height, kTransformed));
    }
    // One transform for each of the two loads: no sRGB transform may be made beside the one for
    // the embedded profile.
    EXPECT_EQ(display.made, 2);
    // A display that cannot apply it leaves the formula to convert the inks.
    display.apply_icc = false;
    // The display now returns null for the ICC description, and the same file has to match PIL's
    // pixels through the formula.
    Loaded formula;
    ASSERT_TRUE(Load(ReadFile(FixturePath("icc_cmyk.jpg")), formula));
    EXPECT_LE(MaxDifference(formula.bitmap, ReadFile(FixturePath("icc_cmyk.bgra"))), kPILTolerance);
}

TEST_F(JPEG, WhiteInkOnlyIsWhite) {
    Loaded loaded;
    ASSERT_TRUE(Load(ReadFile(FixturePath("cmyk_white.jpg")), loaded));
    // No tolerance applies even under Wine: every one of the 64 pixels must come out as full
    // white, opaque.
    EXPECT_EQ(Pixels(loaded.bitmap), std::vector<uint32_t>(64, 0xFFFFFFFF));
}

// ICC pieces as saved markers: {marker, data}.
struct Piece {
    int marker;
    std::string data;
};
// The length 12 takes in the literal's closing zero, which is part of the identifier. Together
// with the number and the total the header has 14 bytes, so Icc(1, 2, "ab") is 16 bytes long.
// Building the string without the length would lose the zero and shift both numbers.
std::string Icc(int sequence, int total, const std::string &piece) {
    return std::string("ICC_PROFILE", 12) + char(sequence) + char(total) + piece;
}

TEST(JPEGMarkers, TheProfileIsJoinedOnlyFromACompleteSet) {
    // A set is complete when the numbers 1 to the total each occur once and all pieces agree on
    // the total. Foreign markers are passed over: 0xE1 with ICC content, 0xE2 with another
    // identifier, and a 13-byte marker that lacks the total. An empty piece still counts towards
    // the set, but a set with no bytes at all gives no profile.
    struct Case {
        const char *what;
        std::vector<Piece> pieces;
        const char *profile; // null: none
    } cases[] = {
        {"in order", {{0xE2, Icc(1, 2, "ab")}, {0xE2, Icc(2, 2, "cd")}}, "abcd"},
        {"out of order", {{0xE2, Icc(3, 3, "ef")}, {0xE2, Icc(1, 3, "ab")}, {0xE2, Icc(2, 3, "cd")}}, "abcdef"},
        {"other markers between",
         {{0xE1, Icc(2, 2, "xx")}, {0xE2, Icc(2, 2, "cd")}, {0xE2, "ICC_PROFILX" + std::string(3, '\1')},
          {0xE2, Icc(1, 2, "ab")}},
         "abcd"},
        {"one empty piece", {{0xE2, Icc(1, 2, "")}, {0xE2, Icc(2, 2, "cd")}}, "cd"},
        {"a short marker is not a piece", {{0xE2, std::string("ICC_PROFILE", 12) + '\1'}, {0xE2, Icc(1, 1, "a")}}, "a"},
        {"a number missing", {{0xE2, Icc(1, 3, "ab")}, {0xE2, Icc(3, 3, "ef")}}, nullptr},
        {"a number twice", {{0xE2, Icc(1, 2, "ab")}, {0xE2, Icc(1, 2, "ab")}, {0xE2, Icc(2, 2, "cd")}}, nullptr},
        {"totals differ", {{0xE2, Icc(1, 2, "ab")}, {0xE2, Icc(2, 3, "cd")}}, nullptr},
        {"number 0", {{0xE2, Icc(0, 1, "ab")}, {0xE2, Icc(1, 1, "cd")}}, nullptr},
        {"number beyond the total", {{0xE2, Icc(1, 1, "ab")}, {0xE2, Icc(2, 1, "cd")}}, nullptr},
        {"total 0", {{0xE2, Icc(0, 0, "ab")}}, nullptr},
        {"only empty pieces", {{0xE2, Icc(1, 1, "")}}, nullptr},
        {"no pieces", {{0xE1, Icc(1, 1, "ab")}}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The vector gets its full size at once, because the markers point at each other and a
        // later growth would move them.
        std::vector<jpeg_marker_struct> markers(c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); i++) {
            // This builds the singly linked list that libjpeg keeps its saved markers in, with
            // null behind the last one.
            markers[i].next = i + 1 < markers.size() ? &markers[i + 1] : nullptr;
            markers[i].marker = uint8_t(c.pieces[i].marker);
            markers[i].original_length = markers[i].data_length = unsigned(c.pieces[i].data.size());
            // The marker borrows the case's string, which lives as long as the loop. The const
            // cast is there because libjpeg's field is a pointer to writable bytes.
            markers[i].data = reinterpret_cast<JOCTET *>(const_cast<char *>(c.pieces[i].data.data()));
        }
        uint8_t *profile = nullptr;
        uint32_t length = 0;
        // A broken or absent set is no failure of the call: it returns true and leaves the profile
        // null. The picture can then be shown without one.
        ASSERT_TRUE(QKJPEGReadICCProfile(markers.empty() ? nullptr : markers.data(), profile, length));
        ASSERT_EQ(profile != nullptr, c.profile != nullptr);
        if (profile != nullptr) {
            EXPECT_EQ(std::string(reinterpret_cast<char *>(profile), length), c.profile);
            // The joined profile is a buffer of its own that the caller has to release.
            QKMemoryDeallocate(profile);
        }
    }
}

// "Exif\0\0" and a TIFF header in the byte order, with the first directory at the offset.
Bytes Exif(bool big, uint32_t offset, const std::vector<std::pair<uint16_t, uint16_t>> &entries, int count = -1) {
    // These six bytes stand before the TIFF header, so every offset stored in the block counts
    // from byte 6 of this vector.
    Bytes out = {'E', 'x', 'i', 'f', 0, 0};
    // The first byte is the high one in big-endian order: 42 becomes 00 2A there and 2A 00
    // otherwise.
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(big ? v >> 8 : v));
        out.push_back(uint8_t(big ? v : v >> 8));
    };
    // The halves must swap as well as the bytes in them, so 8 is written as 00 00 00 08 or as 08
    // 00 00 00.
    auto put32 = [&](uint32_t v) {
        if (big) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    out.push_back(big ? 'M' : 'I');
    out.push_back(big ? 'M' : 'I');
    put16(42);
    put32(offset);
    // Zeros fill the gap up to the directory: an offset of 20 pads the block from 14 to 26 bytes.
    // The limit of 64 stops the huge offsets of the hostile cases from filling gigabytes; for
    // those the directory directly follows the header.
    while (out.size() < 6 + size_t(offset) && offset < 64)
        out.push_back(0);
    // A count passed by the caller overrides the true number, so that a directory can claim more
    // entries than it holds.
    put16(count >= 0 ? uint32_t(count) : uint32_t(entries.size()));
    // An entry takes 12 bytes: the tag, type 3 for a 16-bit value, a count of 1, and a four-byte
    // value field with the value in its first half. No offset of a next directory follows, so the
    // block ends with its last entry.
    for (auto [tag, value] : entries) {
        put16(tag);
        put16(3);
        put32(1);
        put16(value);
        put16(0);
    }
    return out;
}

TEST(JPEGMarkers, TheOrientationIsReadInsideTheBlockOnly) {
    // Tag 274 is the orientation. It comes second here, so the reader has to step over a whole
    // entry, whose value 5 would itself pass for an orientation.
    Bytes tagged = Exif(true, 8, {{0x0100, 5}, {274, 6}});
    Bytes fits = Exif(false, 8, {{274, 3}});
    fits.resize(6 + 8 + 2 + 12); // nothing after the one entry
    Bytes count_outside = Exif(false, 8, {});
    count_outside.resize(6 + 8 + 1); // half the entry count
    Bytes entries_outside = Exif(false, 8, {{274, 3}});
    // One byte is missing from the entry's unused tail while the value 3 is still there. The
    // reader must ask for all 12 bytes of an entry, not just for the ones it uses.
    entries_outside.resize(6 + 8 + 2 + 11);
    Bytes wrong_magic = Exif(false, 8, {{274, 3}});
    // Byte 8 is the low byte of the 42, right after the identifier and the two order marks.
    wrong_magic[8] = 43;
    Bytes mixed = Exif(false, 8, {{274, 3}});
    mixed[7] = 'M';
    Bytes no_exif = Exif(false, 8, {{274, 3}});
    no_exif[5] = 1;
    // The entry count case puts a valid orientation in its first entry and claims a second one
    // that is not there. It still expects none, so the directory must fit as a whole before any
    // entry is believed.
    struct Case {
        const char *what;
        Bytes data;
        int orientation; // -1: none
    } cases[] = {
        {"big-endian, second entry", tagged, 6},
        {"little-endian", Exif(false, 8, {{274, 8}}), 8},
        {"a directory further on", Exif(false, 20, {{274, 2}}), 2},
        {"the directory ends with the data", fits, 3},
        {"no orientation tag", Exif(false, 8, {{0x0100, 6}}), -1},
        {"an entry count beyond the data", Exif(false, 8, {{274, 6}}, 2), -1},
        {"the count itself beyond the data", count_outside, -1},
        {"the last entry cut", entries_outside, -1},
        // 6 + o wraps around 32 bits to the start of the block.
        {"an offset that wraps", Exif(false, 0xFFFFFFFAu, {{274, 6}}), -1},
        {"an offset far beyond", Exif(true, 0x7FFFFFF0u, {{274, 6}}), -1},
        {"not 42", wrong_magic, -1},
        {"mixed byte order marks", mixed, -1},
        {"not Exif", no_exif, -1},
        {"shorter than 14 bytes", Bytes(tagged.begin(), tagged.begin() + 13), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // 99 is no orientation, so a call that reports success without setting the value fails the
        // comparison below.
        uint32_t orientation = 99;
        // A copy of exactly the data's size, so that the sanitiser sees any read beyond it.
        uint8_t *copy = static_cast<uint8_t *>(std::malloc(c.data.size()));
        memcpy(copy, c.data.data(), c.data.size());
        bool found = QKJPEGReadExifOrientation(copy, uint32_t(c.data.size()), orientation);
        std::free(copy);
        EXPECT_EQ(found, c.orientation >= 0);
        if (found) {
            EXPECT_EQ(int(orientation), c.orientation);
        }
    }
}

// The 3 x 2 picture
//   a b c
//   d e f
// as each orientation leaves it: the upright picture that a camera stored that way.
TEST(JPEGOrientation, EachOrientationMirrorsFlipsAndTransposesInItsOrder) {
    // Six opaque pixels with consecutive values, 0xFF0000A1 to 0xFF0000A6, so each can be
    // recognised wherever it lands.
    enum : uint32_t { a = 0xFF0000A1, b, c, d, e, f };
    // Values outside 1 to 8, here 0 and 9, leave the picture as 1 does. From 5 on the sides swap:
    // orientation 6 turns 3 x 2 into 2 x 3, and its top row d a is the old left column read from
    // the bottom.
    struct Case {
        uint32_t orientation, width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {0, 3, 2, {a, b, c, d, e, f}}, {1, 3, 2, {a, b, c, d, e, f}}, {2, 3, 2, {c, b, a, f, e, d}},
        {3, 3, 2, {f, e, d, c, b, a}}, {4, 3, 2, {d, e, f, a, b, c}}, {5, 2, 3, {a, d, b, e, c, f}},
        {6, 2, 3, {d, a, e, b, f, c}}, {7, 2, 3, {f, c, e, b, d, a}}, {8, 2, 3, {c, f, b, e, a, d}},
        {9, 3, 2, {a, b, c, d, e, f}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.orientation);
        // The picture is changed in place, so every case starts from a fresh one.
        QKImageBitmap *bitmap = MakeBitmap(3, 2, {a, b, c, d, e, f});
        ASSERT_TRUE(QKImageApplyOrientation(k.orientation, bitmap));
        EXPECT_EQ(bitmap->width, k.width);
        EXPECT_EQ(bitmap->height, k.height);
        // The stride has to follow the new width: a transposed picture goes from 12 bytes a row to
        // 8.
        EXPECT_EQ(bitmap->stride, k.width * 4);
        EXPECT_EQ(Pixels(bitmap), k.pixels);
        QKImageBitmapDestroy(bitmap);
    }
    // A transposition that cannot be allocated leaves the picture as it was.
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {a, b, c, d, e, f});
    // The failure is armed after MakeBitmap, so that it hits the buffer for the transposed pixels
    // and not the picture itself. It is disarmed before anything else allocates.
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKImageApplyOrientation(7, bitmap));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(bitmap->width, 3u);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{a, b, c, d, e, f}));
    QKImageBitmapDestroy(bitmap);
}

TEST_F(JPEG, AFileCutAnywhereFailsTheLoad) {
    for (const char *name : {"baseline", "progressive", "orient_MM_6"}) {
        // These three bring in one scan, several scans, and an EXIF block with a rotation at the
        // end.
        Bytes whole = ReadFile(FixturePath(std::string(name) + ".jpg"));
        ASSERT_GT(whole.size(), 200u);
        // Every cut, the last two bytes (the end marker) included: libjpeg asks for more
        // than a cut file holds, and that must not read as a whole picture.
        for (size_t length = 0; length < whole.size(); length += (length + 8 < whole.size() ? 7 : 1)) {
            // Cuts are 7 bytes apart until fewer than 9 bytes remain, then 1 apart. For 1000 bytes
            // that means 0, 7, ... 994, 995 and on to 999, so the cuts inside and just before the
            // end marker are tried whatever the size.
            Bytes cut(whole.begin(), whole.begin() + long(length));
            Loaded loaded;
            EXPECT_FALSE(Load(cut, loaded)) << name << " cut at " << length;
            EXPECT_EQ(loaded.bitmap, nullptr);
        }
    }
}

// A stream over bytes whose reads fail once `fail_at` bytes have been handed out.
struct FailingSource {
    // The bytes are borrowed and must outlive the source. With fail_at equal to their size the
    // source behaves as a healthy stream.
    const Bytes *bytes;
    size_t position = 0, fail_at = 0;
    // A read that crosses fail_at still succeeds with the bytes before it; the error comes with
    // the next call. So the loader has to cope with a short read first and the failure after it.
    static uint32_t Read(void *context, void *buffer, uint32_t length, uint32_t &r_count) {
        FailingSource &s = *static_cast<FailingSource *>(context);
        r_count = 0;
        // Reaching fail_at is the ordinary end when all the bytes have gone out, and an error when
        // some remain.
        if (s.position >= s.fail_at)
            return s.position >= s.bytes->size() ? kQKSystemStreamEnd : kQKSystemStreamError;
        // The test above guarantees that position is below fail_at, so the subtraction cannot wrap
        // as long as fail_at lies within the bytes.
        r_count = uint32_t(std::min<size_t>(length, std::min(s.fail_at, s.bytes->size()) - s.position));
        memcpy(buffer, s.bytes->data() + s.position, r_count);
        s.position += r_count;
        return kQKSystemStreamOk;
    }
    static uint64_t Tell(void *context) { return static_cast<FailingSource *>(context)->position; }
    // Moves forward only and returns 0 for success. A skip beyond fail_at is refused with the
    // position unchanged; the sign is tested first because a negative offset would become huge in
    // the cast.
    static int SeekCurrent(void *context, int64_t offset) {
        FailingSource &s = *static_cast<FailingSource *>(context);
        if (offset < 0 || s.position + size_t(offset) > s.fail_at)
            return 1;
        s.position += size_t(offset);
        return 0;
    }
};

TEST_F(JPEG, AFailingStreamFailsTheLoadWhereverItFails) {
    static const QKFileHandleCallbacks callbacks = {FailingSource::Read, FailingSource::Tell, nullptr,
                                                    FailingSource::SeekCurrent};
    // A big APP5 marker that the loader does not keep is skipped through a seek of the stream.
    Bytes base = ReadFile(FixturePath("baseline.jpg"));
    // The start marker FF D8 must stay in front, so the extra marker goes in behind these two
    // bytes.
    Bytes skipped(base.begin(), base.begin() + 2);
    Bytes app5 = {0xFF, 0xE5, 0x27, 0x12};
    // The length field 0x2712, 10002 bytes, counts itself but not the FF E5 in front of it, which
    // makes the marker 10004 bytes long.
    app5.resize(2 + 0x2712, 0x5A);
    skipped.insert(skipped.end(), app5.begin(), app5.end());
    skipped.insert(skipped.end(), base.begin() + 2, base.end());
    for (const Bytes *bytes : {&base, &skipped}) {
        // In the enlarged file 600 and 5000 both lie inside the skipped marker, so the failure
        // meets the skip itself. One byte short of the end breaks the end marker, and the full
        // size is the single case that must load.
        for (size_t fail_at : {size_t(0), size_t(3), size_t(600), size_t(5000), bytes->size() - 1, bytes->size()}) {
            if (fail_at > bytes->size())
                continue;
            SCOPED_TRACE(fail_at);
            FailingSource source{bytes, 0, fail_at};
            Loaded loaded;
            QKFileHandle *stream = QKSystemOpenCallbackFile(&callbacks, &source);
            bool ok = LoadFrom(stream, loaded);
            QKSystemCloseFile(stream);
            EXPECT_EQ(ok, fail_at == bytes->size());
        }
    }
    // The skip left the pixels alone.
    Loaded plain, with_app5;
    ASSERT_TRUE(Load(base, plain));
    ASSERT_TRUE(Load(skipped, with_app5));
    EXPECT_EQ(Pixels(plain.bitmap), Pixels(with_app5.bitmap));
}

TEST_F(JPEG, DamagedBytesFailTheLoad) {
    Bytes base = ReadFile(FixturePath("baseline.jpg"));
    Bytes not_jpeg = base;
    // The start marker FF D8 becomes FF D9, the end marker.
    not_jpeg[1] = 0xD9;
    Bytes zero_width = base;
    // The frame header: FF C0, length, precision, height, width.
    for (size_t i = 0; i + 9 < zero_width.size(); i++)
        if (zero_width[i] == 0xFF && zero_width[i + 1] == 0xC0) {
            // Counted from the FF, the length is at 2, the precision at 4, the height at 5 and 6,
            // and the width at 7 and 8. Only the first match is changed, because the same two
            // bytes could turn up again further on.
            zero_width[i + 7] = zero_width[i + 8] = 0;
            break;
        }
    for (const Bytes *bytes : {&not_jpeg, &zero_width}) {
        Loaded loaded;
        EXPECT_FALSE(Load(*bytes, loaded));
        // The flag stays false both when no loader is created and when the geometry is refused, so
        // either way of failing is accepted.
        EXPECT_FALSE(loaded.header);
    }
}

// Export.

QKImageBitmap *Noise(uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t &p : pixels) {
        // The generator's upper 24 bits become the colour and its low byte the alpha. Unsigned
        // arithmetic wraps in a defined way, so a seed gives the same pixels on every platform.
        seed = seed * 1103515245u + 12345u;
        // Alpha varies too: the export drops it.
        p = (seed >> 8) ^ (seed << 24);
    }
    return MakeBitmap(width, height, pixels);
}

bool Export(const QKImageBitmap *bitmap, const QKImageExportOptions *options, Bytes &r_bytes, uint32_t &r_written) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    if (stream == nullptr)
        return false;
    // r_written passes straight through, so a caller can compare the exporter's own count with the
    // bytes that the stream holds.
    bool ok = QKImageExportJPEG(bitmap, options, stream, r_written);
    void *bytes = nullptr;
    uint32_t length = 0;
    // The buffer is taken after a failed export as well, since closing this way is what hands over
    // its memory. A failed export leaves whatever had been written in r_bytes.
    EXPECT_EQ(QKSystemCloseMemoryFileTakingBuffer(stream, bytes, length), 0u);
    r_bytes.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + length);
    QKMemoryDeallocate(bytes);
    return ok;
}

// The JFIF header's unit and densities: FF D8 FF E0 len "JFIF\0" major minor unit X Y.
struct Jfif {
    int unit, x, y;
};
Jfif JfifOf(const Bytes &bytes) {
    EXPECT_GE(bytes.size(), 18u);
    // Eleven bytes are compared although ten are spelled out: the literal's closing zero stands
    // for the one that ends the JFIF identifier.
    EXPECT_EQ(memcmp(bytes.data(), "\xFF\xD8\xFF\xE0\x00\x10JFIF", 11), 0);
    // The densities are big-endian, so 00 96 reads as 150. The last byte used is at 17, hence the
    // 18 bytes asked for above.
    return {bytes[13], bytes[14] << 8 | bytes[15], bytes[16] << 8 | bytes[17]};
}

// The first entry of the first quantisation table (FF DB, length, precision and id, 64 values).
int FirstQuantiser(const Bytes &bytes) {
    // The search starts behind the start marker. From the FF, two bytes of marker, two of length
    // and one of precision and id come before the first value, at i + 5.
    for (size_t i = 2; i + 5 < bytes.size(); i++)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB)
            return bytes[i + 5];
    return -1;
}

TEST_F(JPEG, TheExportTakesTheQualityAndAWholeDensity) {
    QKImageBitmap *bitmap = Noise(9, 5, 7);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A density is cut to a whole number and its low 16 bits are stored, so 150.7 gives 150 and
    // 65536 + 96.2 gives 96. When those bits are 0, the value is not finite or does not fit a
    // signed 32-bit number, or the flag is missing, the header gets unit 0 and 1 x 1.
    struct Case {
        uint16_t quality;
        bool options;
        uint32_t flags;
        double density;
        // The quantiser reveals the quality: libjpeg's standard table starts with 16, kept at
        // quality 50. Quality 75 halves it to 8, and 100 would scale it to 0, which is raised to
        // 1.
        int unit, dpi, quantiser;
    } cases[] = {
        {100, true, kQKImageExportHasDensity, 150.7, 1, 150, 1},
        {50, true, kQKImageExportHasDensity, 72, 1, 72, 16},
        {75, false, 0, 0, 0, 1, 8},
        {100, true, 0, 300, 0, 1, 1},
        {100, true, kQKImageExportHasDensity, 65536, 0, 1, 1},       // its low 16 bits are 0
        {100, true, kQKImageExportHasDensity, 65536 + 96.2, 1, 96, 1}, // the low 16 bits
        {100, true, kQKImageExportHasDensity, 0.9, 0, 1, 1},
        {100, true, kQKImageExportHasDensity, nan, 0, 1, 1},
        {100, true, kQKImageExportHasDensity, inf, 0, 1, 1},
        {100, true, kQKImageExportHasDensity, -inf, 0, 1, 1},
        {100, true, kQKImageExportHasDensity, 4294967296.0 + 150, 0, 1, 1},
        {100, true, kQKImageExportHasDensity, 2147483648.0, 0, 1, 1},
        {100, true, kQKImageExportHasDensity, -1e300, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " density " << c.density);
        // The exporter takes its quality from this global and not from the options; TearDown puts
        // the old value back.
        QKjpegquality = c.quality;
        QKImageExportOptions options = {c.flags, c.density};
        Bytes bytes;
        uint32_t written = 0;
        ASSERT_TRUE(Export(bitmap, c.options ? &options : nullptr, bytes, written));
        EXPECT_EQ(written, bytes.size());
        Jfif jfif = JfifOf(bytes);
        EXPECT_EQ(jfif.unit, c.unit);
        EXPECT_EQ(jfif.x, c.dpi);
        EXPECT_EQ(jfif.y, c.dpi);
        EXPECT_EQ(FirstQuantiser(bytes), c.quantiser);
    }
    QKImageBitmapDestroy(bitmap);
}

// The export read back by the loader and, on host, by PIL: the same size, pixels near the
// bitmap's at quality 100, and PIL's decoding equal to the loader's.
TEST_F(JPEG, AnExportReadsBackInTheLoaderAndInPIL) {
    QKjpegquality = 100;
    // Smooth enough to survive the 4:2:0 colour subsampling, big enough for several blocks of
    // the destination manager.
    const uint32_t width = 300, height = 170;
    // Red rises to the right, green downwards and blue along the diagonal, so swapped channels or
    // axes would show. At x = 150 red is 150 * 255 / 300 = 127. The alpha of 0x80 is there to be
    // dropped.
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            pixels.push_back(0x80000000u | (x * 255 / width) << 16 | (y * 255 / height) << 8 |
                             (x + y) * 255 / (width + height));
    QKImageBitmap *bitmap = MakeBitmap(width, height, pixels);
    QKImageExportOptions options = {kQKImageExportHasDensity, 150.7};
    Bytes bytes;
    uint32_t written = 0;
    ASSERT_TRUE(Export(bitmap, &options, bytes, written));
    // A smaller file could fit into the output buffer and would not test that a block is flushed
    // and the next one started.
    EXPECT_GT(written, 2u * 4096);
    EXPECT_EQ(written, bytes.size());
    // The file must end with the end marker FF D9, which it would lack if the last, partly filled
    // block were not written.
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
    Loaded loaded;
    ASSERT_TRUE(Load(bytes, loaded));
    ASSERT_EQ(loaded.bitmap->width, width);
    ASSERT_EQ(loaded.bitmap->height, height);
    int worst = 0;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            uint32_t got = QKImageBitmapGetPixel(loaded.bitmap, int32_t(x), int32_t(y));
            // The export drops the alpha and the loader returns opaque pixels, so the expected
            // alpha is 0xFF and not the 0x80 that went in.
            uint32_t want = pixels[size_t(y) * width + x] | 0xFF000000u;
            EXPECT_EQ(got >> 24, 0xFFu);
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
        }
    // The allowance is for what the colour conversion, the subsampling and the rounding lose even
    // at quality 100.
    EXPECT_LE(worst, 6);
#ifndef _WIN32
    // The process id keeps test runs that go on at the same time from overwriting each other's
    // files.
    std::string path = QKTestTempDir() + "/jpeg_export_" + std::to_string(getpid());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before Python opens it.
    std::ofstream(path + ".jpg", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    // The script writes PIL's pixels in the loader's byte order with an alpha of 255, and prints
    // one line with the format, the mode, the size and the density.
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                          "r, g, b = im.convert('RGB').split(); a = Image.new('L', im.size, 255); "
                          "open(sys.argv[2], 'wb').write(Image.merge('RGBA', (b, g, r, a)).tobytes()); "
                          "print(im.format, im.mode, im.size[0], im.size[1], im.info.get('dpi'))\" " +
                          path + ".jpg " + path + ".bgra";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    // If the script dies before it prints, the text is empty and the comparison below reports it.
    std::string said = fgets(line, sizeof line, pipe) != nullptr ? line : "";
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(said, "JPEG RGB 300 170 (150, 150)\n");
    Bytes pil = ReadFile(path + ".bgra");
    ASSERT_EQ(pil.size(), size_t(width) * height * 4);
    // This part is built on host alone, so the two decodings must be identical.
    EXPECT_EQ(MaxDifference(loaded.bitmap, pil), 0);
    std::remove((path + ".jpg").c_str());
    std::remove((path + ".bgra").c_str());
#endif
    QKImageBitmapDestroy(bitmap);
}

// Rows are read at the bitmap's stride and its alpha is dropped: a bitmap over wider rows with
// other bytes between them, and the same colours under other alphas, write the same file.
TEST_F(JPEG, TheExportReadsRowsAtTheStrideAndDropsAlpha) {
    QKjpegquality = 90;
    QKImageBitmap *compact = Noise(21, 13, 5);
    // The alpha is made opaque here so that the two bitmaps differ in every way that must not
    // matter: the alpha, the stride and the filler.
    for (uint32_t i = 0; i < 21 * 13; i++)
        compact->pixels[i] |= 0xFF000000u;
    // Each row is 32 pixels long, of which 21 belong to the picture. The other 11 keep a strong
    // colour that would spoil the file if the exporter read rows at the width.
    std::vector<uint32_t> wide(32 * 13, 0x00FF00FFu);
    for (uint32_t y = 0; y < 13; y++)
        for (uint32_t x = 0; x < 21; x++)
            wide[y * 32 + x] = (compact->pixels[y * 21 + x] & 0x00FFFFFFu) | ((x * 37 + y) & 0xFF) << 24;
    // This bitmap only borrows the vector's memory, so it is not passed to QKImageBitmapDestroy.
    QKImageBitmap view = {21, 13, 32 * 4, wide.data(), true, true};
    Bytes expected, got;
    uint32_t written = 0;
    ASSERT_TRUE(Export(compact, nullptr, expected, written));
    ASSERT_TRUE(Export(&view, nullptr, got, written));
    EXPECT_EQ(got, expected);
    // 21 pixels need 84 bytes a row and this stride has 80, so rows would overlap; the export must
    // refuse it.
    QKImageBitmap short_stride = {21, 13, 20 * 4, wide.data(), false, false};
    EXPECT_FALSE(Export(&short_stride, nullptr, got, written));
    QKImageBitmapDestroy(compact);
}

TEST_F(JPEG, AnExportToAFailingStreamFails) {
    // There is no callback for writing, which is what makes every write fail.
    static const QKFileHandleCallbacks callbacks = {FailingSource::Read, FailingSource::Tell, nullptr, nullptr};
    QKjpegquality = 100;
    Bytes nothing;
    FailingSource source{&nothing, 0, 0};
    for (uint32_t side : {4u, 200u}) { // the end's flush, then a full block mid-way
        SCOPED_TRACE(side);
        QKImageBitmap *bitmap = Noise(side, side, side);
        QKFileHandle *stream = QKSystemOpenCallbackFile(&callbacks, &source); // writes fail
        // The odd starting value shows that a failed export leaves the caller's count untouched.
        uint32_t written = 12345;
        EXPECT_FALSE(QKImageExportJPEG(bitmap, nullptr, stream, written));
        EXPECT_EQ(written, 12345u);
        QKSystemCloseFile(stream);
        QKImageBitmapDestroy(bitmap);
    }
    uint32_t written = 0;
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    // A missing bitmap is refused as well, and the stream remains the caller's to close.
    EXPECT_FALSE(QKImageExportJPEG(nullptr, nullptr, stream, written));
    QKSystemCloseFile(stream);
}

TEST_F(JPEG, EachFailingAllocationFailsTheLoadOrTheExport) {
    // The first file needs a second buffer for its transposition, and the second one joins a
    // profile and converts inks, so both go through allocations that a plain file does not need.
    for (const char *name : {"orient_MM_7", "icc_cmyk"}) {
        Bytes bytes = ReadFile(FixturePath(std::string(name) + ".jpg"));
        Loaded *loaded = nullptr;
        EachAllocationFailing(
            name,
            [&] {
                // The result lives on the heap because it has to survive the lambda: a failed run
                // deletes it at once, a successful one leaves it to the second function.
                loaded = new Loaded;
                bool ok = Load(bytes, *loaded);
                if (!ok) {
                    EXPECT_EQ(loaded->bitmap, nullptr);
                    delete loaded;
                }
                return ok;
            },
            [&] { delete loaded; });
    }
    // The bitmap is built before the failures start, so only the allocations of the stream and the
    // export are made to fail.
    QKImageBitmap *bitmap = Noise(40, 30, 3);
    QKImageExportOptions options = {kQKImageExportHasDensity, 96};
    EachAllocationFailing(
        "export",
        [&] {
            QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
            // Opening the stream allocates too, so the failure can strike here before the exporter
            // has been called.
            if (stream == nullptr)
                return false;
            uint32_t written = 0;
            bool ok = QKImageExportJPEG(bitmap, &options, stream, written);
            QKSystemCloseFile(stream);
            return ok;
        },
        [] {});
    QKImageBitmapDestroy(bitmap);
}

} // namespace
