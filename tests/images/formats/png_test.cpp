// The PNG loader and writers. Readers against PIL's decoding of the fixtures that
// make_png.py writes (every colour type and depth, interlaced, tRNS, gAMA, sRGB, cHRM,
// iCCP): exact where no gamma applies, and within 1 of the fixture's numpy model of the
// gamma rule at several screen gammas. The display answers colour transforms as Windows
// does without its profile (an sRGB record that converts nothing, none for calibrated
// spaces and profiles), or, in one test, with a transform that shows it was applied.
// Writers: chunk bytes, read back by the engine and (on host) by PIL, a failing stream at
// every point, and every allocation failing in turn.
#include "images/formats/image_png.h"

#include "images/bitmap_test_support.h"
#include "foundation/foundation.h"
#include "images/color_space.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Files, pixel dumps and chunk data are all held in this one type, so results compare with a plain
// ==.
typedef std::vector<uint8_t> Bytes;

// The directory comes from QK_IMAGE_FIXTURES. Without it the path is relative, so the tests then
// have to run from the directory that holds tests/images/fixtures.
std::string FixturePath(const std::string &name) {
    const char *d = std::getenv("QK_IMAGE_FIXTURES");
    return std::string(d != nullptr ? d : "tests/images/fixtures") + "/png/" + name;
}

// A file that cannot be opened gives an empty vector and no error, so callers notice a missing
// fixture only through a size check or a failed comparison.
Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the four bytes at the offset, high byte first; nothing is checked, so the caller must know
// that at + 4 bytes exist. The first byte is widened before its shift because a byte of 0x80 or
// more shifted by 24 would overflow int. Example: 00 00 B1 8F gives 45455.
uint32_t BigEndian(const Bytes &b, size_t at) {
    return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct ManifestEntry {
    std::string name;
    uint32_t width, height;
    bool transparency, alpha;
    double gamma;
};

// A line that does not parse to all six fields is skipped. A missing manifest gives an empty list,
// and a loop over that would pass without testing anything, so the caller must check the count
// first.
std::vector<ManifestEntry> Manifest() {
    std::vector<ManifestEntry> entries;
    std::ifstream in(FixturePath("manifest.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestEntry e;
        int t = 0, a = 0;
        if (fields >> e.name >> e.width >> e.height >> t >> a >> e.gamma) {
            e.transparency = t != 0;
            e.alpha = a != 0;
            entries.push_back(e);
        }
    }
    return entries;
}

// The display of the tests: what Windows answers without its profile, counting what it was
// asked; with convert set, calibrated and profile spaces get a transform that inverts the
// colour bytes, so that a test sees it applied (and the gamma rule skipped).
class TestDisplay : public QKDisplay {
public:
    QKColorTransformRef createColorTransform(const QKColorSpaceInfo &info) override {
        // The request is recorded before any refusal, so a test sees which spaces were stated even
        // when null is returned.
        asked.push_back(info.type);
        last = info;
        // The profile bytes are copied because the info kept in last holds only a pointer to them,
        // which need not outlive this call. Tests look at the copy after the load has finished.
        if (info.type == kQKColorSpaceTypeICC)
            profile.assign(static_cast<const uint8_t *>(info.icc.data),
                           static_cast<const uint8_t *>(info.icc.data) + info.icc.size);
        if (info.type != kQKColorSpaceTypeSRGB && !convert)
            return nullptr;
        // The transform is a four-byte block holding the space's type, which transformImageColors
        // reads back. If the block cannot be had, null is returned before live is raised, so the
        // count stays balanced.
        void *record = nullptr;
        if (!QKMemoryNew(sizeof(uint32_t), record))
            return nullptr;
        *static_cast<uint32_t *>(record) = info.type;
        live++;
        return static_cast<QKColorTransformRef>(record);
    }
    // Null is accepted and not counted. Each real transform must come back here exactly once, or
    // live is not 0 when TearDown checks it.
    void freeColorTransform(QKColorTransformRef transform) override {
        if (transform == nullptr)
            return;
        live--;
        QKMemoryDelete(transform);
    }
    // Returns false when the pixels were left alone, which is the answer for null and for an sRGB
    // record.
    bool transformImageColors(QKColorTransformRef transform, QKImageBitmap *bitmap) override {
        if (transform == nullptr || *reinterpret_cast<uint32_t *>(transform) == kQKColorSpaceTypeSRGB)
            return false;
        // The stride is in bytes and the pixels are 32-bit words, hence the division by 4. The
        // mask leaves the alpha byte as it is: 0xFF102030 becomes 0xFFEFDFCF.
        for (uint32_t y = 0; y < bitmap->height; y++)
            for (uint32_t x = 0; x < bitmap->width; x++)
                bitmap->pixels[y * bitmap->stride / 4 + x] ^= 0x00FFFFFFu;
        return true;
    }
    // Off by default, so calibrated and profile spaces get null; a test must set it before it
    // loads.
    bool convert = false;
    // The space types in the order they were asked for. The list grows over all loads of a test,
    // so clear it before checking a single file.
    std::vector<uint32_t> asked;
    QKColorSpaceInfo last = {};
    Bytes profile;
    // Transforms handed out and not yet freed.
    int live = 0;
};

// A growable memory stream whose writes fail once it holds limit bytes.
class FailingStream : public QKMemoryFileHandle {
public:
    explicit FailingStream(uint64_t limit) : m_limit(limit) {}
    bool write(const void *bytes, uint32_t length) override {
        // The sum is made in 64 bits so that it cannot wrap. A write that would cross the limit is
        // refused whole and stores nothing: with a limit of 10 and 8 bytes held, a write of 4
        // fails and the length stays 8.
        if (uint64_t(m_length) + length > m_limit)
            return false;
        return QKMemoryFileHandle::write(bytes, length);
    }

private:
    uint64_t m_limit;
};

// Puts the test display and a fixed screen gamma into the globals for the length of one test. The
// tests share those globals, so they cannot run side by side in one process.
class PNG : public testing::Test {
protected:
    // The error is fetched to drop one left pending by earlier code, so that a test sees only its
    // own.
    void SetUp() override {
        m_saved_display = QKdisplay;
        m_saved_gamma = QKscreengamma;
        QKdisplay = &display;
        QKscreengamma = 2.2;
        QKErrorFetch();
    }
    void TearDown() override {
        // Checked here so that every test using the fixture also proves that its loads gave back
        // their transforms, including loads that failed part way.
        EXPECT_EQ(0, display.live) << "colour transforms left";
        QKdisplay = m_saved_display;
        QKscreengamma = m_saved_gamma;
        QKErrorFetch();
    }

    // The first frame of the bytes, or null when the load fails.
    static QKImageBitmap *Load(const Bytes &bytes) {
        // The stream opens over the vector's own data, so the vector must live until the stream is
        // closed below. The caller owns the returned bitmap and destroys it.
        QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
        QKImageLoader *loader = nullptr;
        QKImageBitmap *bitmap = nullptr;
        if (stream != nullptr && QKPNGImageLoaderCreate(stream, loader)) {
            QKImageFrame *frames = nullptr;
            uint32_t count = 0;
            if (loader->takeFrames(frames, count)) {
                EXPECT_EQ(1u, count);
                bitmap = frames[0].bitmap;
                EXPECT_EQ(0u, frames[0].duration);
                // The bitmap is taken out of the frame before the list is destroyed; otherwise it
                // would go with the list and the caller would get a dangling pointer.
                frames[0].bitmap = nullptr;
                QKImageFrameListDestroy(frames, count);
            }
            // The loader goes before the stream it was created on.
            delete loader;
        }
        QKSystemCloseFile(stream);
        return bitmap;
    }

    // RGBA bytes (PIL's order) of the bitmap.
    static Bytes RGBA(const QKImageBitmap *bitmap) {
        // A pixel word is 0xAARRGGBB, so the alpha in the top byte is pushed last: 0x80123456
        // gives 12 34 56 80.
        Bytes out;
        for (uint32_t pixel : Pixels(bitmap)) {
            out.push_back(uint8_t(pixel >> 16));
            out.push_back(uint8_t(pixel >> 8));
            out.push_back(uint8_t(pixel));
            out.push_back(uint8_t(pixel >> 24));
        }
        return out;
    }

    // The largest difference of one byte, or 1000 for sizes that differ.
    static int MaxDifference(const Bytes &a, const Bytes &b) {
        // 1000 lies above any real difference of two bytes (at most 255), so no tolerance can
        // accept it. Two empty buffers count as different too, so that a fixture that failed to
        // load cannot match nothing with nothing.
        if (a.size() != b.size() || a.empty())
            return 1000;
        int worst = 0;
        for (size_t i = 0; i < a.size(); i++)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    // Writes into a memory stream and hands back its bytes. They are filled in even when the
    // export fails, so r_bytes means a whole file only when the result is true.
    static bool Export(const QKImageBitmap *bitmap, const QKImageExportOptions *options, Bytes &r_bytes) {
        QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
        uint32_t written = 0;
        bool ok = QKImageExportPNG(bitmap, options, stream, written);
        void *bytes = nullptr;
        uint32_t count = 0;
        r_bytes.clear();
        // This both ends the stream and passes its buffer to the caller, so the stream is not
        // closed again and the buffer is freed below once copied.
        if (QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) != 0)
            return false;
        r_bytes.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
        QKMemoryDeallocate(bytes);
        // The count is compared only after a success, because a failed export leaves written as it
        // was.
        if (ok) {
            EXPECT_EQ(count, written) << "bytes written";
        }
        return ok;
    }

    // Google Test builds a new fixture object for each test, so convert, asked and live start
    // afresh every time.
    TestDisplay display;

private:
    QKDisplay *m_saved_display = nullptr;
    double m_saved_gamma = 0;
};

// ---------------------------------------------------------------------------------------
// Reading.

TEST_F(PNG, EveryFixtureLoadsAsPILDecodesItUnderTheGammaRule) {
    std::vector<ManifestEntry> entries = Manifest();
    // Stops at once when the fixtures are not found, as the loop below would otherwise pass over
    // an empty list.
    ASSERT_GE(entries.size(), 40u) << "fixtures missing from " << FixturePath("");
    for (const ManifestEntry &e : entries) {
        Bytes pil = ReadFile(FixturePath(e.name + ".rgba"));
        // The gammas are whole tenths so that one number gives both the setting and the file name:
        // 18 sets 1.8 and picks the model ending in .g18.rgba.
        for (int screen : {10, 18, 22, 30}) {
            SCOPED_TRACE(e.name + " at screen gamma " + std::to_string(screen));
            QKscreengamma = screen / 10.0;
            char suffix[16];
            snprintf(suffix, sizeof suffix, ".g%02d.rgba", screen);
            // sRGB keeps its pixels: they are in the display's space already.
            Bytes model = e.name == "srgb" ? pil : ReadFile(FixturePath(e.name + suffix));
            QKImageBitmap *bitmap = Load(ReadFile(FixturePath(e.name + ".png")));
            ASSERT_NE(nullptr, bitmap);
            EXPECT_EQ(e.width, bitmap->width);
            EXPECT_EQ(e.height, bitmap->height);
            EXPECT_EQ(e.transparency, bitmap->has_transparency);
            EXPECT_EQ(e.alpha, bitmap->has_alpha);
            // Where the rule leaves the samples alone the decoding is PIL's exactly.
            int allowed = model == pil ? 0 : 1;
            // The tolerance of 1 covers a rounding difference between the loader's gamma
            // arithmetic and the model's. Alpha bytes are compared as well as colours.
            EXPECT_LE(MaxDifference(RGBA(bitmap), model), allowed);
            QKImageBitmapDestroy(bitmap);
        }
    }
}

TEST_F(PNG, TheFileStatesItsColourSpaceToTheDisplay) {
    // A type of 0 means that the display must not be asked at all.
    struct Case {
        const char *name;
        uint32_t type;
    } cases[] = {
        {"srgb", kQKColorSpaceTypeSRGB},
        {"iccp", kQKColorSpaceTypeICC},
        {"chrm", kQKColorSpaceTypeCalibrated},
        {"chrm_gama10", kQKColorSpaceTypeCalibrated},
        {"gama10", 0}, // a gamma alone describes no space
        {"rgb8", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed because the list keeps the requests of the file before.
        display.asked.clear();
        QKImageBitmapDestroy(Load(ReadFile(FixturePath(std::string(c.name) + ".png"))));
        if (c.type == 0) {
            EXPECT_TRUE(display.asked.empty());
            continue;
        }
        ASSERT_EQ(1u, display.asked.size());
        EXPECT_EQ(c.type, display.asked[0]);
    }
    // The calibrated space of the last file: its primaries and gamma 1.0.
    const auto &space = display.last.calibrated;
    // The files after chrm_gama10 state no space, so last still holds what that file gave. PNG
    // stores these values as whole numbers of 1/100000, hence the tolerance of 1e-5 below.
    double expected[9] = {0.3127, 0.329, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 1.0};
    double actual[9] = {space.white_x, space.white_y, space.red_x,  space.red_y, space.green_x,
                        space.green_y, space.blue_x,  space.blue_y, space.gamma};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(expected[i], actual[i], 1e-5) << i;
    // The profile reached the display whole: an ICC header of the stated size.
    display.asked.clear();
    QKImageBitmapDestroy(Load(ReadFile(FixturePath("iccp.png"))));
    // 128 bytes is the length of an ICC header, and checking it first keeps the reads below inside
    // the vector. The header opens with the profile's total size, high byte first, and has the
    // mark acsp at byte 36.
    ASSERT_GE(display.profile.size(), 128u);
    uint32_t size = uint32_t(display.profile[0]) << 24 | display.profile[1] << 16 | display.profile[2] << 8 |
                    display.profile[3];
    EXPECT_EQ(display.profile.size(), size);
    EXPECT_EQ(0, memcmp(&display.profile[36], "acsp", 4));
}

TEST_F(PNG, AColourTransformReplacesTheGammaRule) {
    // File gamma 1.0 would move every sample at a screen gamma of 2.2; with a transform the
    // samples go to the display untouched and come back converted.
    display.convert = true;
    // One calibrated space and one profile, so both kinds of transform are covered.
    for (const char *name : {"chrm_gama10", "iccp"}) {
        SCOPED_TRACE(name);
        Bytes pil = ReadFile(FixturePath(std::string(name) + ".rgba"));
        QKImageBitmap *bitmap = Load(ReadFile(FixturePath(std::string(name) + ".png")));
        ASSERT_NE(nullptr, bitmap);
        Bytes inverted = RGBA(bitmap);
        // Undoes the display's inversion on the colour bytes and skips each fourth byte, the
        // alpha. A file byte of 0x20 comes back as 0xDF and turns into 0x20 again; had gamma
        // touched it first, the exact comparison would fail.
        for (size_t i = 0; i < inverted.size(); i++)
            if (i % 4 != 3)
                inverted[i] ^= 0xFF;
        EXPECT_EQ(pil, inverted);
        QKImageBitmapDestroy(bitmap);
    }
}

TEST_F(PNG, AScreenGammaLibpngRefusesLoadsAndWritesWithoutGamma) {
    Bytes pil = ReadFile(FixturePath("gama10.rgba"));
    Bytes file = ReadFile(FixturePath("gama10.png"));
    // Zero, negative, huge, not a number and infinite: for each the load must still succeed, with
    // the samples as PIL has them although the file states a gamma of 1.0.
    for (double gamma : {0.0, -1.0, 1e9, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(gamma);
        QKscreengamma = gamma;
        QKImageBitmap *bitmap = Load(file);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(pil, RGBA(bitmap));
        Bytes out;
        EXPECT_TRUE(Export(bitmap, nullptr, out));
        QKImageBitmapDestroy(bitmap);
        std::string text(out.begin(), out.end());
        // The chunk is looked for by its name in the raw bytes: no gAMA may be written when the
        // screen gamma cannot be used.
        EXPECT_EQ(std::string::npos, text.find("gAMA"));
    }
}

TEST_F(PNG, TheHeaderIsReadWithoutTheRows) {
    Bytes file = ReadFile(FixturePath("rgba8_large.png"));
    // The header chunks and the first image data chunk's length and type: no row data.
    for (size_t i = 8; i + 8 <= file.size(); i += 12 + BigEndian(file, i))
        if (memcmp(&file[i + 4], "IDAT", 4) == 0) {
            // Keeps the eight bytes of length and type and drops everything after them. The loop
            // steps by 12 plus the data length because a chunk also carries 4 bytes each of
            // length, type and CRC.
            file.resize(i + 8);
            break;
        }
    QKFileHandle *stream = QKSystemOpenMemoryFile(file.data(), uint32_t(file.size()));
    QKImageLoader *loader = nullptr;
    // Creation has to succeed on the cut file, which shows that it needs nothing past the header
    // chunks.
    ASSERT_TRUE(QKPNGImageLoaderCreate(stream, loader));
    EXPECT_EQ(kQKImageFormatPNG, loader->getFormat());
    // The hot spot starts at 9, 9 so that the zeros checked below must have been stored by the
    // call.
    uint32_t width = 0, height = 0, x = 9, y = 9;
    EXPECT_TRUE(loader->getGeometry(width, height));
    EXPECT_EQ(64u, width);
    EXPECT_EQ(48u, height);
    EXPECT_TRUE(loader->getHotSpot(x, y));
    EXPECT_EQ(0u, x + y);
    EXPECT_EQ(1u, loader->getFrameCount());
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    // The missing rows matter only here: the geometry was available, but the picture cannot be.
    EXPECT_FALSE(loader->takeFrames(frames, count));
    delete loader;
    QKSystemCloseFile(stream);
}

// Damaged files fail whole: nothing is handed out (the sanitiser sees anything kept).
TEST_F(PNG, DamagedFilesFail) {
    Bytes good = ReadFile(FixturePath("rgba8i.png"));
    ASSERT_GT(good.size(), 100u);
    Bytes palette = ReadFile(FixturePath("palette4.png"));
    // Gives the offset of the chunk's length field. 0 can stand for not found because the
    // signature fills the first 8 bytes and no chunk can start there.
    auto find = [](const Bytes &b, const char *kind) {
        for (size_t i = 8; i + 8 <= b.size();) {
            uint32_t length = uint32_t(b[i]) << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3];
            if (memcmp(&b[i + 4], kind, 4) == 0)
                return i;
            i += 12 + length;
        }
        return size_t(0);
    };
    size_t idat = find(good, "IDAT"), iend = find(good, "IEND"), plte = find(palette, "PLTE");
    ASSERT_TRUE(idat != 0 && iend != 0 && plte != 0);
    struct Case {
        const char *name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Keeps the first size bytes of the good file.
    auto cut = [&](const char *name, size_t size) { cases.push_back({name, Bytes(good.begin(), good.begin() + size)}); };
    // Changes one byte of a copy and leaves all CRCs as they were, so the cases that alter a
    // header field break the header's CRC as well.
    auto flip = [&](const char *name, size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        cases.push_back({name, b});
    };
    cut("empty", 0);
    cut("signature only", 8);
    cut("inside the header", 20);
    cut("inside the image data", idat + 40);
    // The picture data is complete here and only the end chunk is gone; the load must still fail.
    cut("without the end chunk", iend);
    flip("a bad signature", 1, 'Q');
    // The header's data starts at byte 16, after the signature, the length and the type: width at
    // 16, height at 20, bit depth at 24, colour type at 25, interlace method at 28, and then the
    // CRC at 29 to 32. The offsets in these cases come from that.
    flip("header CRC", 29, good[29] ^ 1);
    flip("width 0", 16 + 3, 0);
    flip("bit depth 3", 24, 3);
    flip("colour type 5", 25, 5);
    flip("interlace method 2", 28, 2);
    // Steps over length, type and data to the first CRC byte: for 300 bytes of data that is idat +
    // 308. Only the two low length bytes are read, so the chunk must be shorter than 65536 bytes.
    flip("image data CRC", idat + 8 + (uint32_t(good[idat + 2]) << 8 | good[idat + 3]), 0);
    {
        // Deflate data that is not: the CRC recomputed is still wrong, so both checks fire.
        Bytes b = good;
        for (size_t i = idat + 8; i < idat + 20; i++)
            b[i] = 0xFF;
        cases.push_back({"broken deflate stream", b});
    }
    {
        Bytes b = palette;
        // Removes the whole chunk: 12 bytes of framing and 48 of data, which is 16 colours of
        // three bytes.
        b.erase(b.begin() + plte, b.begin() + plte + 12 + 48);
        cases.push_back({"palette image without PLTE", b});
    }
    {
        // 100000 x 100000 pixels: more than a 32-bit bitmap holds.
        Bytes b = good;
        // 00 01 86 A0 is 65536 + 34464 = 100000. At four bytes a pixel the picture would need
        // 40000000000 bytes.
        b[16] = 0, b[17] = 1, b[18] = 0x86, b[19] = 0xA0;
        b[20] = 0, b[21] = 1, b[22] = 0x86, b[23] = 0xA0;
        cases.push_back({"too large (header CRC wrong too)", b});
    }
    for (const Case &c : cases) {
        QKImageBitmap *bitmap = Load(c.bytes);
        EXPECT_EQ(nullptr, bitmap) << c.name;
        QKImageBitmapDestroy(bitmap);
    }
}

// A chunk that declares more bytes than the file holds, or a picture larger than its data
// can inflate to, is refused before anything is allocated for it: with large blocks failing
// as an exhausted heap would, no out-of-memory error may be recorded.
TEST_F(PNG, ChunkLengthsBeyondTheFileAllocateNothing) {
    Bytes good = ReadFile(FixturePath("rgb8_trns.png"));
    ASSERT_GT(good.size(), 12u);
    Bytes body(good.begin(), good.end() - 12); // without IEND
    // Each tail opens with a declared length far beyond the few bytes that follow: 0x00D20000 is
    // 13762560 and 0x00900000 is 9437184. Both are over the block limit set below, so asking for a
    // block of that size would fail and leave an error.
    struct Case {
        const char *name;
        Bytes tail;
    } cases[] = {
        {"a text after the image data", {0x00, 0xD2, 0x00, 0x00, 'z', 'T', 'X', 't', 'k', 0, 0, 0x78}},
        {"a suggested palette", {0x00, 0x90, 0x00, 0x00, 's', 'P', 'L', 'T', 'p', 0, 8}},
        {"an unknown chunk", {0x00, 0x90, 0x00, 0x00, 'q', 'k', 'E', 'g', 1, 2, 3}},
    };
    std::vector<Bytes> files;
    for (const Case &c : cases) {
        files.push_back(body);
        files.back().insert(files.back().end(), c.tail.begin(), c.tail.end());
    }
    // 20000 x 20000 RGBA in a few hundred bytes: more than deflate can give (header CRC
    // mended, so that only the size is wrong).
    Bytes huge = ReadFile(FixturePath("rgba8.png"));
    // 0x4E20 is 20000, once for the width and once for the height. As 32-bit pixels that makes
    // 1600000000 bytes.
    const uint8_t dimensions[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    memcpy(&huge[16], dimensions, 8);
    // A chunk's CRC covers its type and data but not its length, so it runs over bytes 12 to 28: 4
    // of type and 13 of header. It is the usual CRC-32, starting from all ones and complemented at
    // the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; i++) {
        crc ^= huge[i];
        // One round for each bit. 0u - (crc & 1) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is mixed in only when a one is shifted out.
        for (int k = 0; k < 8; k++)
            crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFFu;
    const uint8_t crc_bytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    memcpy(&huge[29], crc_bytes, 4);
    files.push_back(huge);
    // 2 MiB: below every size the files declare, so that an attempt to allocate one fails and
    // shows up as a pending error.
    QKMemorySetBlockLimit(2u << 20);
    for (size_t i = 0; i < files.size(); i++) {
        const Bytes &file = files[i];
        const char *name = i < 3 ? cases[i].name : "a picture larger than its data can hold";
        // Clears the error before each load, so one found pending afterwards belongs to this file.
        QKErrorFetch();
        QKImageBitmap *bitmap = Load(file);
        EXPECT_EQ(nullptr, bitmap) << name;
        // A null bitmap alone would not tell an early refusal from an allocation that failed; the
        // absent error does.
        EXPECT_FALSE(QKErrorIsPending()) << name << ": a block of the declared length was asked for";
        QKImageBitmapDestroy(bitmap);
    }
    // The limit is global and must not reach later tests. The loop uses EXPECT and not ASSERT, so
    // a failure there still gets to this line.
    QKMemorySetBlockLimit(0);
    QKErrorFetch();
}

// A stream that cannot tell its size (a read callback) has no bound from its bytes left:
// the files load as from memory.
TEST_F(PNG, AStreamOfUnknownSizeLoads) {
    // The context of the callbacks: the bytes are borrowed from the loop's vector, and at is the
    // read position.
    struct Cursor {
        const Bytes *bytes;
        size_t at;
    };
    // In order: read, tell the position, seek to an offset, and skip by an offset.
    static const QKFileHandleCallbacks callbacks = {
        [](void *context, void *buffer, uint32_t length, uint32_t &r_count) -> uint32_t {
            Cursor *c = static_cast<Cursor *>(context);
            // Near the end the read is short and still counts as a success; r_count tells how much
            // came. Only a request that finds nothing left returns an error.
            r_count = uint32_t(std::min<size_t>(length, c->bytes->size() - c->at));
            memcpy(buffer, c->bytes->data() + c->at, r_count);
            c->at += r_count;
            return r_count == 0 && length != 0 ? 3 : 0;
        },
        [](void *context) -> uint64_t { return static_cast<Cursor *>(context)->at; },
        [](void *context, int64_t offset) -> int {
            static_cast<Cursor *>(context)->at = size_t(offset);
            return 0;
        },
        [](void *context, int64_t offset) -> int {
            // A negative offset works too, since unsigned addition wraps: from 10, a skip of -4
            // lands on 6.
            static_cast<Cursor *>(context)->at += size_t(offset);
            return 0;
        },
    };
    for (const char *name : {"rgba8_large", "iccp", "palette8i"}) {
        Bytes file = ReadFile(FixturePath(std::string(name) + ".png"));
        Cursor cursor = {&file, 0};
        QKFileHandle *stream = QKSystemOpenCallbackFile(&callbacks, &cursor);
        ASSERT_NE(nullptr, stream);
        // Makes sure that the stream really reports no size, which is the condition under test.
        ASSERT_EQ(0u, stream->getSize());
        QKImageLoader *loader = nullptr;
        ASSERT_TRUE(QKPNGImageLoaderCreate(stream, loader));
        QKImageFrame *frames = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(loader->takeFrames(frames, count)) << name;
        // The comparison is exact, so these must be fixtures whose samples do not change at the
        // screen gamma of 2.2 from SetUp.
        EXPECT_EQ(ReadFile(FixturePath(std::string(name) + ".rgba")), RGBA(frames[0].bitmap)) << name;
        // The bitmap was left in its frame, so it is destroyed with the list.
        QKImageFrameListDestroy(frames, count);
        delete loader;
        QKSystemCloseFile(stream);
    }
}

TEST_F(PNG, LoadingUnderEveryAllocationFailing) {
    for (const char *name : {"rgba8i", "palette_trns_partial", "grey16", "iccp"}) {
        Bytes file = ReadFile(FixturePath(std::string(name) + ".png"));
        QKImageBitmap *bitmap = nullptr;
        // The first function reports whether the load succeeded, and the second frees what it
        // loaded. Both capture bitmap by reference, so the cleanup sees the result of the latest
        // run.
        EachAllocationFailing(
            name,
            [&] {
                bitmap = Load(file);
                return bitmap != nullptr;
            },
            [&] { QKImageBitmapDestroy(bitmap); });
        QKErrorFetch();
    }
}

// ---------------------------------------------------------------------------------------
// Writing.

struct Chunk {
    // The four letters of the type.
    std::string kind;
    // The data alone, without length, type or CRC.
    Bytes data;
};

// Splits a file into its chunks. A wrong signature gives an empty list, and CRCs are stepped over
// without being checked; it is the read back through Load that tests those.
std::vector<Chunk> Chunks(const Bytes &png) {
    std::vector<Chunk> chunks;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 || memcmp(png.data(), kSignature, 8) != 0)
        return chunks;
    for (size_t i = 8; i + 12 <= png.size();) {
        uint32_t length = uint32_t(png[i]) << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3];
        // A chunk that runs past the end stops the walk, and the chunks before it are kept.
        if (i + 12 + length > png.size())
            break;
        chunks.push_back({std::string(png.begin() + i + 4, png.begin() + i + 8),
                          Bytes(png.begin() + i + 8, png.begin() + i + 8 + length)});
        i += 12 + length;
    }
    return chunks;
}

// Gives the first chunk of the kind, or null. The pointer goes into the vector, so the vector must
// outlive it.
const Chunk *FindChunk(const std::vector<Chunk> &chunks, const char *kind) {
    for (const Chunk &c : chunks)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

// A 20-pixel-wide bitmap of the distinct opaque colours first, then up to a row more of
// transparent pixels (alpha 0, colour bytes kept) or of the first colour; partial alpha puts
// one pixel at alpha 0x80.
QKImageBitmap *ColourBitmap(uint32_t colours, bool transparent, bool partial = false) {
    // The extra row leaves at least one pixel after the colours: 200 colours give 11 rows with 20
    // to spare, and 256 give 13 rows with 4 to spare.
    uint32_t width = 20, height = colours / width + 1;
    std::vector<uint32_t> pixels(width * height);
    // Multiplying by an odd number modulo 2^24 can be undone, so no two indices below 2^24 share a
    // colour.
    auto colour = [](uint32_t i) { return 0xFF000000u | (i * 2453433u & 0xFFFFFFu); }; // odd: all distinct
    // The transparent filler has colour bytes that are not zero, so a writer must recognise it by
    // its alpha. The opaque filler repeats colour 0 and so adds nothing to the number of colours.
    for (uint32_t i = 0; i < pixels.size(); i++)
        pixels[i] = i < colours ? colour(i) : transparent ? 0x00ABCDEFu : colour(0);
    if (partial)
        pixels[1] = 0x80123456u;
    return MakeBitmap(width, height, pixels);
}

TEST_F(PNG, TheWriterChoosesTheColourTypeAndWritesItsChunks) {
    // Colour type 3 is a palette, 2 is truecolour and 6 is truecolour with alpha. Transparent
    // pixels take one palette entry: 200 colours become 201 and still fit, while 256 would become
    // 257, too many for 8-bit indices, so the file turns to type 6.
    struct Case {
        const char *name;
        uint32_t colours;
        bool transparent, partial;
        uint8_t color_type;
        uint32_t plte_entries; // 0: no PLTE
        bool trns;
    } cases[] = {
        {"200 opaque colours", 200, false, false, 3, 200, false},
        {"200 colours and transparent pixels", 200, true, false, 3, 201, true},
        {"256 opaque colours", 256, false, false, 3, 256, false},
        {"256 colours and transparent pixels", 256, true, false, 6, 0, false},
        {"300 opaque colours", 300, false, false, 2, 0, false},
        {"300 colours and transparent pixels", 300, true, false, 6, 0, false},
        {"partial alpha", 10, false, true, 6, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKImageBitmap *bitmap = ColourBitmap(c.colours, c.transparent, c.partial);
        Bytes png;
        ASSERT_TRUE(Export(bitmap, nullptr, png));
        std::vector<Chunk> chunks = Chunks(png);
        // The fewest possible: header, gamma, image data and end.
        ASSERT_GE(chunks.size(), 4u);
        EXPECT_EQ("IHDR", chunks[0].kind);
        EXPECT_EQ("IEND", chunks.back().kind);
        const Bytes &ihdr = chunks[0].data;
        EXPECT_EQ(bitmap->width, BigEndian(ihdr, 0));
        EXPECT_EQ(bitmap->height, BigEndian(ihdr, 4));
        EXPECT_EQ(8, ihdr[8]);
        EXPECT_EQ(c.color_type, ihdr[9]);
        EXPECT_EQ(0, ihdr[12]); // not interlaced
        const Chunk *gama = FindChunk(chunks, "gAMA");
        ASSERT_NE(nullptr, gama);
        // The file gamma is the inverse of the screen's, in units of 1/100000: 100000 / 2.2 =
        // 45454.5, rounded to 45455. It depends on the 2.2 from SetUp.
        EXPECT_EQ(45455u, BigEndian(gama->data, 0));
        const Chunk *plte = FindChunk(chunks, "PLTE");
        // Three bytes for each colour: 201 entries make 603 bytes.
        EXPECT_EQ(c.plte_entries * 3, plte != nullptr ? plte->data.size() : 0);
        const Chunk *trns = FindChunk(chunks, "tRNS");
        ASSERT_EQ(c.trns, trns != nullptr);
        if (trns != nullptr) {
            // There is an alpha for each palette entry. Exactly one of them may be 0, which shows
            // that all transparent pixels share a single entry.
            ASSERT_EQ(c.plte_entries, trns->data.size());
            uint32_t zeros = 0;
            for (uint8_t a : trns->data) {
                EXPECT_TRUE(a == 0 || a == 255);
                zeros += a == 0;
            }
            EXPECT_EQ(1u, zeros);
        }
        // No options were passed, so no density may be written.
        EXPECT_EQ(nullptr, FindChunk(chunks, "pHYs"));
        // Read back by the engine: the same pixels, transparent ones by their alpha alone.
        QKImageBitmap *back = Load(png);
        ASSERT_NE(nullptr, back);
        std::vector<uint32_t> a = Pixels(bitmap), b = Pixels(back);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); i++)
            if (a[i] >> 24 == 0) {
                EXPECT_EQ(0u, b[i] >> 24) << i;
            } else {
                // Equality can be exact because the file gamma just written cancels the screen
                // gamma on the way back in.
                EXPECT_EQ(a[i], b[i]) << i;
            }
        EXPECT_EQ(bitmap->has_transparency, back->has_transparency);
        // A file with an alpha channel loads with has-alpha whatever its values.
        EXPECT_EQ(bitmap->has_alpha || c.color_type == 6, back->has_alpha);
        QKImageBitmapDestroy(back);
        QKImageBitmapDestroy(bitmap);
    }
}

TEST_F(PNG, DensityWritesPHYsOnlyForAUsableNumber) {
    // Dots per inch divided by 0.0254 and cut, not rounded: 72 gives 2834.6 and so 2834, and 72.9
    // gives 2870. An unusable number, or a density without its flag, leaves the chunk out.
    struct Case {
        double density;
        uint32_t flags;
        uint32_t per_metre; // 0: no pHYs
    } cases[] = {
        {72, kQKImageExportHasDensity, 2834},
        {300, kQKImageExportHasDensity, 11811},
        {72.9, kQKImageExportHasDensity, 2870},
        {72, 0, 0},
        {0, kQKImageExportHasDensity, 0},
        {-72, kQKImageExportHasDensity, 0},
        {std::nan(""), kQKImageExportHasDensity, 0},
        {std::numeric_limits<double>::infinity(), kQKImageExportHasDensity, 0},
        {-std::numeric_limits<double>::infinity(), kQKImageExportHasDensity, 0},
        {1e300, kQKImageExportHasDensity, 0},
        {54545000.0, kQKImageExportHasDensity, 2147440944}, // just inside PNG's 31 bits
        {60000000.0, kQKImageExportHasDensity, 0},          // 2362204724: beyond them
    };
    // 300 opaque colours do not fit a palette, so this goes through the truecolour writer.
    QKImageBitmap *bitmap = ColourBitmap(300, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        QKImageExportOptions options = {c.flags, c.density};
        Bytes png;
        // A density that cannot be used must not make the export fail.
        ASSERT_TRUE(Export(bitmap, &options, png));
        std::vector<Chunk> chunks = Chunks(png);
        const Chunk *phys = FindChunk(chunks, "pHYs");
        ASSERT_EQ(c.per_metre != 0, phys != nullptr);
        if (phys != nullptr) {
            // The same number across and down, followed by unit 1, the metre.
            EXPECT_EQ(c.per_metre, BigEndian(phys->data, 0));
            EXPECT_EQ(c.per_metre, BigEndian(phys->data, 4));
            EXPECT_EQ(1, phys->data[8]);
        }
    }
    // The palette writer takes the same density.
    QKImageBitmapDestroy(bitmap);
    // Five colours and a transparent one fit a palette, so this export takes the other path.
    bitmap = ColourBitmap(5, true);
    QKImageExportOptions options = {kQKImageExportHasDensity, 72};
    Bytes png;
    ASSERT_TRUE(Export(bitmap, &options, png));
    std::vector<Chunk> chunks = Chunks(png);
    const Chunk *phys = FindChunk(chunks, "pHYs");
    ASSERT_NE(nullptr, phys);
    EXPECT_EQ(2834u, BigEndian(phys->data, 0));
    QKImageBitmapDestroy(bitmap);
}

TEST_F(PNG, ThePaletteWriterTakesTheTableAsItIs) {
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageIndexedBitmapCreate(3, 2, indexed));
    indexed->colors_used = 3;
    // The channels have 16 bits and the file takes the high byte of each: 0x12FF, 0x3400 and
    // 0x56AB become 12 34 56. The low bytes are set so that rounding or taking the wrong half
    // would show.
    indexed->colors[0] = {0, 0x12FF, 0x3400, 0x56AB, 0};
    indexed->colors[1] = {0, 0xFFFF, 0x0000, 0x8080, 0};
    indexed->colors[2] = {0, 0, 0, 0, 0};
    indexed->transparent_index = 2;
    const uint8_t pixels[6] = {0, 1, 2, 2, 1, 0};
    // One copy fills both rows, which works because the three-byte rows lie end to end.
    memcpy(indexed->pixels, pixels, 6);
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    ASSERT_TRUE(QKImageExportPNGIndexed(indexed, nullptr, stream, written));
    void *bytes = nullptr;
    uint32_t count = 0;
    QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count);
    Bytes png(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
    QKMemoryDeallocate(bytes);
    EXPECT_EQ(count, written);
    std::vector<Chunk> chunks = Chunks(png);
    const Chunk *plte = FindChunk(chunks, "PLTE"), *trns = FindChunk(chunks, "tRNS");
    ASSERT_TRUE(plte != nullptr && trns != nullptr);
    EXPECT_EQ((Bytes{0x12, 0x34, 0x56, 0xFF, 0x00, 0x80, 0, 0, 0}), plte->data);
    // Only entry 2, the transparent index, gets alpha 0; the entries before it are opaque.
    EXPECT_EQ((Bytes{255, 255, 0}), trns->data);
    QKImageBitmap *back = Load(png);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ((std::vector<uint32_t>{0xFF123456u, 0xFFFF0080u, 0, 0, 0xFFFF0080u, 0xFF123456u}), Pixels(back));
    EXPECT_TRUE(back->has_transparency);
    // Alpha values of 0 and 255 alone make a bitmap transparent but do not give it has-alpha.
    EXPECT_FALSE(back->has_alpha);
    QKImageBitmapDestroy(back);
    QKImageIndexedBitmapDestroy(indexed);
}

TEST_F(PNG, AFailingStreamFailsTheExportAtEveryPoint) {
    // One source too rich for a palette and one that fits, so both ways of writing meet the
    // failing stream.
    struct Source {
        const char *name;
        QKImageBitmap *bitmap;
    } sources[] = {{"truecolour", ColourBitmap(300, true)}, {"palette", ColourBitmap(20, true)}};
    for (const Source &s : sources) {
        Bytes whole;
        ASSERT_TRUE(Export(s.bitmap, nullptr, whole));
        // Tries every limit from 0 to 64, then goes on in steps of 97 (161, 258 and so on) to keep
        // the run short.
        for (uint64_t limit = 0; limit < whole.size(); limit += limit < 64 ? 1 : 97) {
            FailingStream *stream = new FailingStream(limit);
            // A marker that a failed export must leave in place.
            uint32_t written = 12345;
            EXPECT_FALSE(QKImageExportPNG(s.bitmap, nullptr, stream, written)) << s.name << " at " << limit;
            EXPECT_EQ(12345u, written);
            stream->close();
        }
        // A limit of exactly the file's size has to succeed, which pins the boundary: any smaller
        // limit fails and this one does not.
        FailingStream *stream = new FailingStream(whole.size());
        uint32_t written = 0;
        EXPECT_TRUE(QKImageExportPNG(s.bitmap, nullptr, stream, written)) << s.name;
        EXPECT_EQ(whole.size(), written);
        stream->close();
        QKImageBitmapDestroy(s.bitmap);
    }
}

TEST_F(PNG, WritingUnderEveryAllocationFailing) {
    // The first bitmap goes out as truecolour with alpha and the second as a palette, so the
    // allocations of both writers are covered.
    for (QKImageBitmap *bitmap : {ColourBitmap(300, true), ColourBitmap(30, true)}) {
        EachAllocationFailing(
            "export",
            [&] {
                // Drops the error of the run before, so that each attempt starts with none
                // pending.
                QKErrorFetch();
                QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
                uint32_t written = 0;
                bool ok = stream != nullptr && QKImageExportPNG(bitmap, nullptr, stream, written);
                // The stream is closed after a failed export as well as after a good one, so that
                // only something kept by the writer itself could leak.
                QKSystemCloseFile(stream);
                return ok;
            },
            [] {});
        QKErrorFetch();
        QKImageBitmapDestroy(bitmap);
    }
}

TEST_F(PNG, RowsWithAStrideWiderThanTheWidthAreWrittenAndRead) {
    // A bitmap over rows of 6 words of which 4 are pixels.
    std::vector<uint32_t> words(6 * 3, 0xDEADBEEFu);
    // The two words after each row keep 0xDEADBEEF, so a writer that ignores the stride puts them
    // into the picture. Each pixel differs: at y 1, x 1 the count is 5 and the word is 0x800F0A05.
    // The largest count, 11, does not carry into the alpha, and the alpha of 0x80 rules out a
    // palette.
    for (uint32_t y = 0; y < 3; y++)
        for (uint32_t x = 0; x < 4; x++)
            words[y * 6 + x] = 0x80000000u | (y * 4 + x) * 0x030201u;
    // The stride of 24 bytes is six words. The bitmap borrows the vector's memory and lives on the
    // stack, so it is not destroyed.
    QKImageBitmap bitmap = {4, 3, 24, words.data(), true, true};
    Bytes png;
    ASSERT_TRUE(Export(&bitmap, nullptr, png));
    QKImageBitmap *back = Load(png);
    ASSERT_NE(nullptr, back);
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < 3; y++)
        for (uint32_t x = 0; x < 4; x++)
            expected.push_back(words[y * 6 + x]);
    EXPECT_EQ(expected, Pixels(back));
    QKImageBitmapDestroy(back);
}

#ifndef _WIN32
// PIL reads what the writers wrote: each file's RGBA against the bitmap's.
TEST_F(PNG, PILReadsTheExports) {
    std::string dir = QKTestTempDir();
    // The mode is PIL's name for the colour type the writer should have chosen.
    struct Case {
        const char *name;
        QKImageBitmap *bitmap;
        const char *mode;
    } cases[] = {
        {"png_export_rgb", ColourBitmap(300, false), "RGB"},
        {"png_export_rgba", ColourBitmap(300, true, true), "RGBA"},
        {"png_export_palette", ColourBitmap(40, true), "P"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 144 dots per inch is stored as 5669 per metre, which PIL turns back into 143.99; the
        // script therefore rounds before it prints.
        QKImageExportOptions options = {kQKImageExportHasDensity, 144};
        Bytes png;
        ASSERT_TRUE(Export(c.bitmap, &options, png));
        std::string path = dir + "/" + c.name + ".png";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Python opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(png.data()), png.size());
        // The script prints one line with the mode and density, then all pixels as hex digits with
        // no line break, because text passes through the pipe unchanged.
        std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                              "print(im.mode, round(im.info['dpi'][0])); sys.stdout.write(im.convert('RGBA').tobytes().hex())\" " +
                              path;
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        char mode[16] = {};
        int dpi = 0;
        // The 15 leaves room for the terminating zero in mode. The newline in the format eats the
        // line's end, so the hex text starts with the next read.
        ASSERT_EQ(2, fscanf(pipe, "%15s %d\n", mode, &dpi));
        std::string hex;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            hex.append(buffer, n);
        // Closed only after everything has been read; the status is 0 only if Python ran without
        // an error.
        EXPECT_EQ(0, pclose(pipe));
        EXPECT_STREQ(c.mode, mode);
        EXPECT_EQ(144, dpi);
        Bytes expected = RGBA(c.bitmap);
        // Transparent pixels: PIL gives the palette's colour for them; compare alpha alone.
        ASSERT_EQ(expected.size() * 2, hex.size());
        for (size_t i = 0; i < expected.size(); i += 4) {
            uint8_t pil[4];
            // Byte i + k of the picture is at twice that offset in the text: byte 5 is digits 10
            // and 11.
            for (int k = 0; k < 4; k++)
                pil[k] = uint8_t(std::stoi(hex.substr((i + k) * 2, 2), nullptr, 16));
            if (expected[i + 3] == 0) {
                EXPECT_EQ(0, pil[3]) << i / 4;
            } else {
                EXPECT_EQ(0, memcmp(&expected[i], pil, 4)) << i / 4;
            }
        }
        std::remove(path.c_str());
        QKImageBitmapDestroy(c.bitmap);
    }
}
#endif

} // namespace
