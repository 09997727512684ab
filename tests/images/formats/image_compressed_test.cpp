// The run-length record: the count-byte coders against hand-worked streams and damaged
// ones, and QKImageCompress / QKImageDecompress against the Python model of every colour
// class (make_core.py), byte for byte, under the allocation-failure countdown too.
#include "images/formats/image_compressed.h"

#include "../bitmap_test_support.h"
#include "format_test_support.h"
#include "foundation/foundation.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The coder takes its length in bytes, hence the pixel count times 4, and hands back a buffer the
// caller owns. Block copies it so that it can be freed before the comparison.
Bytes Encode32(const std::vector<uint32_t> &pixels) {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(QKImageRLEEncode32(pixels.data(), uint32_t(pixels.size() * 4), data, size));
    Bytes out = Block(data, size);
    QKMemoryDeallocate(data);
    return out;
}

Bytes Encode8(const Bytes &bytes) {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(QKImageRLEEncode8(bytes.data(), uint32_t(bytes.size()), data, size));
    Bytes out = Block(data, size);
    QKMemoryDeallocate(data);
    return out;
}

// A count byte holds the count in its low seven bits. With the top bit set it is a run of the one
// value that follows; with it clear, that many literal values follow. Pixels are written high byte
// first, so 0x11223344 becomes 11 22 33 44.
TEST(ImageRLE, HandWorkedStreams) {
    // 300 equal pixels: runs of 127, 127 and 46, five bytes each.
    Bytes runs = Encode32(std::vector<uint32_t>(300, 0x11223344u));
    // 0x80 + 127 is ff and 0x80 + 46 is ae: 15 bytes for 300 pixels.
    EXPECT_EQ(FromHex("ff11223344" "ff11223344" "ae11223344"), runs);
    // The last pixel goes alone unless it ends a run; the last byte joins the literal.
    EXPECT_EQ(FromHex("02" "000000aa" "000000bb" "01" "000000cc"), Encode32({0xaa, 0xbb, 0xcc}));
    // Two equal pixels already make a run, 82, and as it reaches the end no lone pixel follows.
    EXPECT_EQ(FromHex("01" "000000aa" "82" "000000bb"), Encode32({0xaa, 0xbb, 0xbb}));
    EXPECT_EQ(FromHex("01ff000001"), Encode32({0xff000001}));
    EXPECT_EQ(FromHex("03010203"), Encode8({1, 2, 3}));
    // A literal 1, then three 2s as 83 02, then 3 and 4 in one literal; the 32-bit coder would
    // split the last one off.
    EXPECT_EQ(FromHex("0101" "8302" "0203" "04"), Encode8({1, 2, 2, 2, 3, 4}));
    EXPECT_EQ(Bytes(), Encode8({}));
    EXPECT_EQ(Bytes(), Encode32({}));
}

TEST(ImageRLE, LiteralsAndRunsStopAt127) {
    std::vector<uint32_t> ramp(300);
    for (uint32_t i = 0; i < ramp.size(); i++)
        ramp[i] = i;
    Bytes coded = Encode32(ramp);
    // The ramp has no equal neighbours, so it is all literals: 1200 bytes of pixels and four count
    // bytes. Each count lies behind the pixels and counts before it, at offsets 0, 1 + 127 * 4 =
    // 509, 2 + 254 * 4 = 1018 and 3 + 299 * 4 = 1199.
    ASSERT_EQ(300u * 4 + 4, coded.size()); // 127 + 127 + 45 + the last alone
    EXPECT_EQ(127, coded[0]);
    EXPECT_EQ(127, coded[1 + 127 * 4]);
    EXPECT_EQ(45, coded[2 + 254 * 4]);
    EXPECT_EQ(1, coded[3 + 299 * 4]);
    Bytes bytes(300);
    // Steps of 7 modulo 256 keep neighbours different, so no run forms; literals of 127, 127 and
    // 46 need three count bytes.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8_t(i * 7);
    // The worst case of the byte coder: a count byte every 127 bytes, none beyond.
    EXPECT_EQ(300u + 3, Encode8(bytes).size());
    std::vector<uint32_t> back(300);
    ASSERT_TRUE(QKImageRLEDecode32(coded.data(), uint32_t(coded.size()), back.data(), 1200));
    EXPECT_EQ(ramp, back);
}

TEST(ImageRLE, DamagedStreamsFail) {
    // A count of 0 is legal: 00 stands alone, 80 still takes its value byte aa, and 02 aa bb then
    // fills the two bytes of capacity.
    struct Case {
        const char *name;
        const char *hex;
        uint32_t capacity;
        bool ok;
    } cases[] = {
        {"a last literal promising more than it holds", "03aabb", 3, false},
        {"a run missing its value", "0101" "85", 8, false},
        {"a run beyond the capacity", "85aa", 4, false},
        {"a literal beyond the capacity", "03aabbcc", 2, false},
        {"a count of 0 gives nothing", "00" "80aa" "02aabb", 2, true},
        {"exactly the capacity", "84aa", 4, true},
        {"no data", "", 0, true},
    };
    for (const Case &c : cases) {
        Bytes data = FromHex(c.hex);
        // One byte more than the decoder is told of, so a write past the capacity changes the ee
        // guard even when the call answers false.
        Bytes out(c.capacity + 1, 0xee);
        EXPECT_EQ(c.ok, QKImageRLEDecode8(data.data(), uint32_t(data.size()), out.data(), c.capacity)) << c.name;
        EXPECT_EQ(0xee, out[c.capacity]) << c.name << ": wrote past the capacity";
    }
    // The 32-bit decoder counts its capacity in bytes.
    Bytes run = FromHex("8211223344");
    // The third pixel is a guard. A run of two needs 8 bytes, so 7 must fail and 8 succeed.
    uint32_t pixels[3] = {0, 0, 0xeeeeeeee};
    EXPECT_FALSE(QKImageRLEDecode32(run.data(), uint32_t(run.size()), pixels, 7));
    ASSERT_TRUE(QKImageRLEDecode32(run.data(), uint32_t(run.size()), pixels, 8));
    EXPECT_EQ(0x11223344u, pixels[1]);
    EXPECT_EQ(0xeeeeeeeeu, pixels[2]);
    // A literal of one pixel with three of its four bytes. The capacity of 12 is ample, so the
    // failure comes from the short data.
    Bytes cut = FromHex("01112233");
    EXPECT_FALSE(QKImageRLEDecode32(cut.data(), uint32_t(cut.size()), pixels, 12));
}

TEST(ImageRLE, RowsArePaddedToFourBytesAndCutBack) {
    Bytes rows = {1, 2, 3, 4, 5, 6}; // two rows of 3
    uint8_t *data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(QKImageRLEEncodeRows8(rows.data(), 3, 2, data, size));
    // Both rows get a zero to reach 4 bytes and are coded as one stream, here a single literal of
    // 8, so a literal may cross from one row into the next.
    EXPECT_EQ(Encode8({1, 2, 3, 0, 4, 5, 6, 0}), Block(data, size));
    Bytes back(6);
    EXPECT_FALSE(QKImageRLEDecodeRows8(data, size, 3, 2, back.data(), 5));
    ASSERT_TRUE(QKImageRLEDecodeRows8(data, size, 3, 2, back.data(), 6));
    EXPECT_EQ(rows, back);
    QKMemoryDeallocate(data);
}

// One case of the model: the bitmap, the record it must give, the pixels it decodes to.
struct ModelCase {
    std::string name;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels, colors, decoded;
    // The size of the record's colour table; 0 stands for a record of 32-bit pixels.
    uint32_t count = 0;
    Bytes data, mask;
    std::vector<Bytes> planes;
};

std::vector<uint32_t> Words(const std::string &hex) {
    // Eight hex digits make a word, "-" stands for an empty list, and a remainder shorter than a
    // word is dropped.
    std::vector<uint32_t> out;
    if (hex != "-")
        for (size_t i = 0; i + 8 <= hex.size(); i += 8)
            out.push_back(uint32_t(std::stoul(hex.substr(i, 8), nullptr, 16)));
    return out;
}

std::vector<ModelCase> LoadModelCases() {
    // A file that can't be opened gives an empty list, not an error, so each caller has to check
    // that cases were found.
    std::ifstream in(FixturePath("core/rle_cases.txt"));
    std::vector<ModelCase> cases;
    std::string line, bar, pixels, colors, data, mask, planes, word, decoded;
    // A case takes two lines. The first has the bitmap and the expected record, with separators
    // read into `bar` and dropped; the second has a leading word, dropped too, and the decoded
    // pixels.
    while (std::getline(in, line)) {
        std::istringstream s(line);
        ModelCase c;
        s >> c.name >> c.width >> c.height >> pixels >> bar >> c.count >> colors >> bar >> data >> bar >> mask >> bar >>
            planes;
        c.pixels = Words(pixels);
        c.colors = Words(colors);
        c.data = FromHex(data);
        c.mask = FromHex(mask);
        if (planes != "-") {
            std::istringstream p(planes);
            std::string one;
            while (std::getline(p, one, ','))
                c.planes.push_back(FromHex(one));
        }
        // Left unread, this line would be parsed as the next case.
        std::getline(in, line);
        std::istringstream d(line);
        d >> word >> decoded;
        c.decoded = Words(decoded);
        cases.push_back(c);
    }
    return cases;
}

TEST(ImageRLE, EveryColourClassMatchesTheModel) {
    std::vector<ModelCase> cases = LoadModelCases();
    ASSERT_GE(cases.size(), 10u) << "no model cases in " << FixturePath("core/rle_cases.txt");
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The record is checked field by field before it is decompressed, so coder and decoder are
        // each held to the model and not just to each other.
        QKImageBitmap *bitmap = MakeBitmap(c.width, c.height, c.pixels);
        QKImageCompressed *record = nullptr;
        ASSERT_TRUE(QKImageCompress(bitmap, record));
        EXPECT_EQ(0u, record->kind);
        EXPECT_EQ(c.width, record->width);
        EXPECT_EQ(c.height, record->height);
        EXPECT_EQ(c.count == 0 ? 32u : 8u, record->depth);
        ASSERT_EQ(c.count, record->color_count);
        for (uint32_t i = 0; i < c.count; i++) {
            const QKColor &k = record->colors[i];
            // Record colours have 16 bits a channel; their high bytes are packed as 0x00RRGGBB to
            // match the model.
            EXPECT_EQ(c.colors[i], uint32_t(k.red >> 8) << 16 | uint32_t(k.green >> 8) << 8 | (k.blue >> 8)) << i;
        }
        EXPECT_EQ(c.data, Block(record->data, record->data_size));
        EXPECT_EQ(c.mask, Block(record->mask, record->mask_size));
        // One to eight colours are stored as a plane for each, with plane_sizes running parallel
        // to planes.
        if (c.count >= 1 && c.count <= 8) {
            ASSERT_EQ(c.count, c.planes.size());
            for (uint32_t i = 0; i < c.count; i++)
                EXPECT_EQ(c.planes[i], Block(record->planes[i], record->plane_sizes[i])) << "plane " << i;
        }
        QKImageFrame frame = {};
        ASSERT_TRUE(QKImageDecompress(record, frame));
        EXPECT_EQ(c.decoded, Pixels(frame.bitmap));
        // The flag must agree with the pixels: set when at least one has alpha 0. No case is
        // expected to decode to partial alpha.
        bool any_clear = false;
        for (uint32_t p : c.decoded)
            any_clear |= (p >> 24) == 0;
        EXPECT_EQ(any_clear, frame.bitmap->has_transparency);
        EXPECT_FALSE(frame.bitmap->has_alpha);
        EXPECT_EQ(1.0f, frame.x_scale);
        QKImageBitmapDestroy(frame.bitmap);
        QKImageCompressedDestroy(record);
        QKImageBitmapDestroy(bitmap);
    }
}

// A failing allocation fails the call, freeing what it made, or (when it is the exact palette
// conversion that fails) leaves the 32-bit form: never a record that decodes differently.
TEST(ImageRLE, AllocationFailuresFailCleanlyOrKeepThePixels) {
    std::vector<ModelCase> cases = LoadModelCases();
    uint32_t checked = 0;
    for (const ModelCase &c : cases) {
        // Four cases are picked by name; the count at the end fails the test if one is renamed or
        // gone from the file.
        if (c.name != "seven_colours_transparent" && c.name != "twelve_colours_transparent" &&
            c.name != "many_colours_transparent" && c.name != "only_transparent")
            continue;
        checked++;
        QKImageBitmap *bitmap = MakeBitmap(c.width, c.height, c.pixels);
        // The first allocation fails, then the second, and so on. A pass in which the failure did
        // not fire has outrun the allocations of the call and ends the loop.
        for (uint32_t n = 1; n < 100; n++) {
            QKImageCompressed *record = nullptr;
            QKMemoryArmFailure(n, false);
            bool made = QKImageCompress(bitmap, record);
            // Read before the countdown is disarmed, which in turn comes before decompressing, so
            // the failure can fall in the compression alone.
            bool fired = QKMemoryFailureFired();
            QKMemoryArmFailure(0, false);
            if (made) {
                QKImageFrame frame = {};
                ASSERT_TRUE(QKImageDecompress(record, frame)) << c.name << " " << n;
                EXPECT_EQ(c.decoded, Pixels(frame.bitmap)) << c.name << ": allocation " << n << " failed";
                QKImageBitmapDestroy(frame.bitmap);
                QKImageCompressedDestroy(record);
            }
            if (!fired)
                break;
        }
        QKImageCompressed *record = nullptr;
        ASSERT_TRUE(QKImageCompress(bitmap, record));
        QKImageFrame frame = {};
        // The record was made with nothing failing, so the countdown covers the decompression
        // alone. The second lambda frees the bitmap of a call that succeeded.
        EachAllocationFailing((c.name + " decompressed").c_str(), [&] { return QKImageDecompress(record, frame); },
                              [&] { QKImageBitmapDestroy(frame.bitmap); });
        QKImageCompressedDestroy(record);
        QKImageBitmapDestroy(bitmap);
    }
    EXPECT_EQ(4u, checked);
}

// A record as a damaged stack file might give it: each fault fails the decode, freeing the
// bitmap it began (the sanitiser's leak check).
TEST(ImageRLE, DamagedRecordsFailToDecompress) {
    // A 1 by 1 bitmap has one plane row, padded to four bytes: 84 ff fills it, 83 ff ends a byte
    // early and the mask 85 ff runs a byte over. A 2 by 2 bitmap has four pixels: the run 84 fills
    // it and 85 gives one too many.
    QKColor colors[2] = {{0xff0000, 0xffff, 0, 0, 0}, {0x00ff00, 0, 0xffff, 0, 0}};
    Bytes plane = FromHex("84ff"), short_plane = FromHex("83ff"), pixels = FromHex("84ff000000");
    Bytes too_many = FromHex("85ff000000"), indexes = FromHex("8401"), long_mask = FromHex("85ff");
    uint8_t *planes[2] = {plane.data(), short_plane.data()};
    uint32_t sizes[2] = {uint32_t(plane.size()), uint32_t(short_plane.size())};
    struct Case {
        const char *name;
        // The records borrow the local arrays above, so they are not passed to
        // QKImageCompressedDestroy.
        QKImageCompressed record;
        bool ok;
    } cases[] = {
        {"32-bit pixels filling the bitmap", {0, pixels.data(), 5, 2, 2, 32, nullptr, 0, nullptr, 0, nullptr, nullptr}, true},
        {"32-bit pixels beyond the bitmap", {0, too_many.data(), 5, 2, 2, 32, nullptr, 0, nullptr, 0, nullptr, nullptr}, false},
        {"planes without a colour table", {0, nullptr, 0, 1, 1, 8, nullptr, 1, nullptr, 0, planes, sizes}, false},
        {"a colour count without planes", {0, nullptr, 0, 1, 1, 8, colors, 2, nullptr, 0, nullptr, nullptr}, false},
        {"a short plane is fine", {0, nullptr, 0, 1, 1, 8, colors, 2, nullptr, 0, planes, sizes}, true},
        {"a mask beyond its rows", {0, nullptr, 0, 1, 1, 8, colors, 1, long_mask.data(), 2, planes, sizes}, false},
        {"index bytes without a table", {0, indexes.data(), 2, 2, 2, 8, nullptr, 12, nullptr, 0, nullptr, nullptr}, false},
        {"a file kind", {0x60000, pixels.data(), 5, 2, 2, 32, nullptr, 0, nullptr, 0, nullptr, nullptr}, false},
    };
    for (const Case &c : cases) {
        QKImageFrame frame = {};
        bool ok = QKImageDecompress(&c.record, frame);
        EXPECT_EQ(c.ok, ok) << c.name;
        if (ok)
            QKImageBitmapDestroy(frame.bitmap);
    }
}

TEST(ImageRLE, NibblesUnpackLowFirstAndIndexesBeyondTheColoursGiveBlack) {
    // Nine to sixteen colours are nibbles; index 15 of a 9-colour record is outside the
    // table, and without a mask every pixel is made opaque.
    std::vector<QKColor> colors(9, QKColor{0x102030, 0x1010, 0x2020, 0x3030, 0});
    // A literal of two bytes. f0 gives 0 from its low half and 15 from its high half; 10 gives 0,
    // and its high half lies beyond the row and is ignored.
    Bytes nibbles = FromHex("02f010"); // a row of 3: indexes 0, 15, 0 (second byte's low nibble)
    QKImageCompressed record = {0, nibbles.data(), 3, 3, 1, 8, colors.data(), 9, nullptr, 0, nullptr, nullptr};
    QKImageFrame frame = {};
    ASSERT_TRUE(QKImageDecompress(&record, frame));
    EXPECT_EQ((std::vector<uint32_t>{0xff102030, 0xff000000, 0xff102030}), Pixels(frame.bitmap));
    QKImageBitmapDestroy(frame.bitmap);
}

} // namespace
