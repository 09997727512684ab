// Detection, picture measurement, the data tests and import over memory streams: which
// format the first bytes name, where each test leaves the stream, and what an import keeps.
#include "images/formats/image_import.h"

#include "../bitmap_test_support.h"
#include "format_test_support.h"
#include "foundation/foundation.h"
#include "platform/services/file_streams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pads short text with spaces up to pad_to and never cuts longer text. Passing the text's own
// length gives exactly those bytes, as the data tests need. The length comes from strlen, so a
// zero byte ends the text: "BM\x36\x00" becomes three bytes and then spaces.
Bytes Text(const char *text, size_t pad_to = 64) {
    Bytes out(text, text + strlen(text));
    if (out.size() < pad_to)
        out.resize(pad_to, ' ');
    return out;
}

// Stores the low sixteen bits, low byte first, so a negative coordinate goes in as two's
// complement: -5 becomes FB FF. The Put helpers never grow the buffer, so the caller must have
// sized it already.
void PutLE16(Bytes &b, size_t at, int32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void PutLE32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = uint8_t(v >> (8 * i));
}
// High byte first, for the picture fields behind the 512-byte header; 110 becomes 00 6E.
void PutBE16(Bytes &b, size_t at, int32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// A placeable metafile header: bounding box and units per inch.
Bytes Placeable(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t inch) {
    // Whatever the calls below don't set stays zero, the header's checksum included, so the sizes
    // the tests expect can't depend on a valid checksum.
    Bytes b(64, 0);
    PutLE32(b, 0, 0x9AC6CDD7u);
    PutLE16(b, 6, left);
    PutLE16(b, 8, top);
    PutLE16(b, 10, right);
    PutLE16(b, 12, bottom);
    PutLE16(b, 14, inch);
    return b;
}

// The size must be at least 44, because the signature is always written at offset 40. Below 80 the
// two size fields are left out: 60 bytes still look like an enhanced metafile but have no width or
// height to read.
Bytes Enhanced(uint32_t width, uint32_t height, size_t size = 100) {
    Bytes b(size, 0);
    b[0] = 1;
    memcpy(b.data() + 40, " EMF", 4);
    if (size >= 80) {
        PutLE32(b, 72, width);
        PutLE32(b, 76, height);
    }
    return b;
}

// 512 zero bytes, then a version 2 picture with its frame.
Bytes Pict(int32_t top, int32_t left, int32_t bottom, int32_t right, bool version2 = true) {
    // The frame is stored top, left, bottom, right, unlike the left-first box of the placeable
    // metafile. Pict(10, 20, 110, 220) is therefore 220 - 20 = 200 wide and 110 - 10 = 100 high.
    Bytes b(512 + 60, 0);
    PutBE16(b, 512, 60);
    PutBE16(b, 514, top);
    PutBE16(b, 516, left);
    PutBE16(b, 518, bottom);
    PutBE16(b, 520, right);
    // Version 1 differs from version 2 in the last of these bytes alone, so a refused version 1
    // picture is refused for its version and not for its frame.
    const uint8_t op[4] = {0x00, 0x11, 0x02, uint8_t(version2 ? 0xFF : 0x01)};
    memcpy(b.data() + 522, op, 4);
    b[530] = 0x5a; // a byte of the picture's own
    return b;
}

struct Stream {
    // The file is opened over the member copy and not over the argument, so a temporary may be
    // passed in. This relies on bytes being declared before handle: members are initialised in
    // declaration order, and the buffer must exist before its address is taken. The destructor
    // closes the handle while the buffer is still alive.
    explicit Stream(const Bytes &b) : bytes(b), handle(QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()))) {}
    ~Stream() { QKSystemCloseFile(handle); }
    Bytes bytes;
    QKFileHandle *handle;
};

// Unknown bytes are not an error here: detection returns true and reports format 0. Near misses
// such as GIF88a and P7 sit beside the accepted spellings to pin down how exact each match is.
TEST(ImageDetect, FirstBytesNameTheFormat) {
    // Only the first four bytes belong to the PNG signature and the rest are zero, so detection
    // must settle for four. QKImageDataIsPNG, tested further down, wants all eight.
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0, 0};
    struct Case {
        const char *name;
        Bytes bytes;
        uint32_t format;
    } cases[] = {
        {"GIF87a", Text("GIF87a"), 1},
        {"GIF89a", Text("GIF89a"), 1},
        {"GIF8 with version 8a", Text("GIF88a"), 0},
        {"GIF8 with 7b", Text("GIF87b"), 0},
        {"PNG's first four bytes", Bytes(png, png + 8), 2},
        {"JPEG", Bytes(jpeg, jpeg + 8), 3},
        {"placeable metafile", Placeable(0, 0, 720, 1440, 1440), 4},
        {"enhanced metafile", Enhanced(10, 20), 4},
        {"PICT behind its header", Pict(0, 0, 10, 10), 4},
        {"BMP", Text("BM\x36\x00"), 5},
        {"XBM", Text("#define x_width 8"), 6},
        {"XPM", Text("/* XPM */"), 7},
        {"P1", Text("P1\n"), 8},
        {"P4", Text("P4\n"), 8},
        {"P6", Text("P6\n"), 8},
        {"P7", Text("P7\n"), 0},
        {"P0", Text("P0\n"), 0},
        {"eight zero bytes that start no PICT", Bytes(600, 0), 0},
        {"short BMP-like file of 8 bytes", Text("BMxxxxxx", 8), 5},
        {"anything else", Text("hello, world"), 0},
    };
    for (const Case &c : cases) {
        Stream s(c.bytes);
        // No row expects 77, so a call that returns true without setting the format is caught,
        // even in the rows that expect 0.
        uint32_t format = 77;
        ASSERT_TRUE(QKImageDetectFormat(s.handle, format)) << c.name;
        EXPECT_EQ(c.format, format) << c.name;
        // Only a recognised PICT leaves the stream behind its header.
        EXPECT_EQ(c.name == std::string("PICT behind its header") ? 512u : 0u, QKSystemTell(s.handle)) << c.name;
    }
    // Seven bytes fail outright although a whole GIF signature is among them, while the eight-byte
    // BMP-like row above succeeds. Detection needs eight bytes before it will answer at all.
    Stream seven(Text("GIF87a\x01", 7));
    uint32_t format = 77;
    EXPECT_FALSE(QKImageDetectFormat(seven.handle, format));
}

// A point is 1/72 inch, so a placeable side is its units * 72 / units per inch: 720 * 72 / 1440 =
// 36. One unit at 1440 gives 0.05 and rounds up to 1. The box from -5 to 95 at 72 per inch gives
// 100, which works only if coordinates are read as signed. Enhanced sizes are taken as they stand.
// Success on a PICT leaves the stream at 512, where its data starts; a failure puts it back at 0.
TEST(ImageDetect, PicturesMeasureInPoints) {
    struct Case {
        const char *name;
        Bytes bytes;
        bool ok;
        uint32_t width, height;
        uint64_t position;
    } cases[] = {
        {"placeable 0..720 at 1440 per inch", Placeable(0, 0, 720, 1440, 1440), true, 36, 72, 0},
        {"placeable rounding up", Placeable(10, 0, 11, 1, 1440), true, 1, 1, 0},
        {"placeable at 72 per inch", Placeable(-5, -5, 95, 45, 72), true, 100, 50, 0},
        {"placeable of no units per inch", Placeable(0, 0, 720, 720, 0), false, 0, 0, 0},
        {"placeable of a negative size", Placeable(720, 0, 0, 720, 1440), false, 0, 0, 0},
        {"enhanced", Enhanced(640, 480), true, 640, 480, 0},
        {"enhanced cut before its sizes", Enhanced(640, 480, 60), false, 0, 0, 0},
        {"PICT", Pict(10, 20, 110, 220), true, 200, 100, 512},
        {"PICT of version 1", Pict(10, 20, 110, 220, false), false, 0, 0, 0},
        {"zeros without a PICT", Bytes(600, 0), false, 0, 0, 0},
        {"zeros too short for a PICT", Bytes(300, 0), false, 0, 0, 0},
        {"43 bytes", Bytes(43, 0), false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Stream s(c.bytes);
        // Starting from zero, the failing rows hold whether the call leaves the outputs alone or
        // clears them.
        uint32_t width = 0, height = 0;
        EXPECT_EQ(c.ok, QKImageMeasurePicture(s.handle, width, height)) << c.name;
        EXPECT_EQ(c.width, width) << c.name;
        EXPECT_EQ(c.height, height) << c.name;
        EXPECT_EQ(c.position, QKSystemTell(s.handle)) << c.name;
    }
}

// Formats 1 to 4 each map to a kind of stored data. The others, among them the recognised formats
// 5 to 8, have none.
TEST(ImageDetect, KindsAndLoadersOfFormats) {
    uint32_t kinds[][2] = {{1, 0x20000}, {2, 0x60000}, {3, 0x40000}, {4, 0x400000}};
    for (auto &k : kinds) {
        uint32_t kind = 0;
        ASSERT_TRUE(QKImageCompressionForFormat(k[0], kind));
        EXPECT_EQ(k[1], kind);
    }
    for (uint32_t format : {0u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        // The 5 must survive the call: a refused format leaves the output untouched.
        uint32_t kind = 5;
        EXPECT_FALSE(QKImageCompressionForFormat(format, kind)) << format;
        EXPECT_EQ(5u, kind);
    }
    // The stream holds a genuine format 4 picture, so the refusal of 4 below cannot be blamed on
    // bytes that don't match. Pictures have a stored kind but no loader.
    Stream s(Placeable(0, 0, 720, 720, 1440));
    for (uint32_t format : {4u, 10u, 0xffffffffu}) {
        QKImageLoader *loader = nullptr;
        EXPECT_FALSE(QKImageLoaderCreateForFormat(s.handle, format, loader)) << format;
        EXPECT_EQ(nullptr, loader);
    }
}

// These tests look at a block of data and not at a stream, and each row has its exact length so
// that a missing last byte counts. PNG needs all eight signature bytes. The JFIF test expects data
// that begins at the FF E0 marker and includes the zero after the name, which is why a whole file,
// starting with FF D8, is not matched.
TEST(ImageDetect, DataTests) {
    struct Case {
        Bytes bytes;
        bool gif, png, jfif;
    } cases[] = {
        {Text("GIF89a", 6), true, false, false},
        {Text("GIF87a", 6), true, false, false},
        {Text("GIF8", 4), false, false, false},
        {Text("GIF88a", 6), false, false, false},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, false, true, false},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, false, false, false},
        {{0x89, 'P', 'N', 'G', 0x0A, 0x0A, 0x1A, 0x0A}, false, false, false},
        {{0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00}, false, false, true},
        {{0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}, false, false, false},
        {{0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x01}, false, false, false},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00}, false, false, false}, // a whole file
    };
    for (const Case &c : cases) {
        QKDataRef data = nullptr;
        ASSERT_TRUE(QKDataCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), data));
        EXPECT_EQ(c.gif, QKImageDataIsGIF(data));
        EXPECT_EQ(c.png, QKImageDataIsPNG(data));
        EXPECT_EQ(c.jfif, QKImageDataIsJFIF(data));
        QKValueRelease(data);
    }
}

TEST(ImageImport, RemainingDataIsReadFromThePosition) {
    Stream s(Text("0123456789", 10));
    // A result of zero means the seek worked.
    ASSERT_EQ(0u, QKSystemSeekSet(s.handle, 3));
    uint8_t *data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(QKImageReadRemainingData(s.handle, data, length));
    EXPECT_EQ(Text("3456789", 7), Block(data, length));
    QKMemoryDeallocate(data);
    // The first read left the stream at its end. Reading again still succeeds, with a length of 0,
    // so callers can't treat an empty remainder as a failure.
    ASSERT_TRUE(QKImageReadRemainingData(s.handle, data, length));
    EXPECT_EQ(0u, length);
    QKMemoryDeallocate(data);
}

// Pictures are kept undecoded, so the import fills the record and leaves the bitmap null. The
// placeable row measures 720 * 72 / 1440 = 36 by 360 * 72 / 1440 = 18.
TEST(ImageImport, PicturesAreStoredWithTheirMeasuredSize) {
    struct Case {
        const char *name;
        Bytes bytes;
        uint32_t width, height;
        size_t data_start;
    } cases[] = {
        {"PICT: the data starts after the header", Pict(10, 20, 110, 220), 200, 100, 512},
        {"placeable metafile", Placeable(0, 0, 720, 360, 1440), 36, 18, 0},
        {"enhanced metafile", Enhanced(31, 17), 31, 17, 0},
    };
    for (const Case &c : cases) {
        Stream s(c.bytes);
        // A picture brings no hot spot of its own, so the caller's 7 must come back unchanged.
        QKPoint hot = {7, 7};
        QKStringRef name = nullptr;
        QKImageCompressed *record = nullptr;
        QKImageBitmap *bitmap = nullptr;
        ASSERT_TRUE(QKImageImportFromStream(s.handle, nullptr, hot, name, record, bitmap)) << c.name;
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(nullptr, bitmap);
        EXPECT_EQ(nullptr, name) << "a stored picture hands out no name";
        EXPECT_EQ(7, hot.x);
        // The same kind that QKImageCompressionForFormat gives for format 4.
        EXPECT_EQ(0x400000u, record->kind);
        EXPECT_EQ(c.width, record->width) << c.name;
        EXPECT_EQ(c.height, record->height) << c.name;
        // For the PICT, the 512 header bytes are dropped and 60 of the 572 are stored; both
        // metafiles are stored whole.
        EXPECT_EQ(Bytes(c.bytes.begin() + c.data_start, c.bytes.end()), Block(record->data, record->data_size));
        QKImageCompressedDestroy(record);
    }
}

TEST(ImageImport, FailingAllocationsFailThePictureImport) {
    Bytes pict = Pict(10, 20, 110, 220);
    // Declared outside the lambdas because the import in the first one creates the record and the
    // second one destroys it.
    QKImageCompressed *record = nullptr;
    EachAllocationFailing(
        "PICT import",
        [&] {
            // Opened anew in each run, so the import always starts at position 0 whatever an
            // earlier run consumed.
            Stream s(pict);
            QKPoint hot = {0, 0};
            QKStringRef name = nullptr;
            QKImageBitmap *bitmap = nullptr;
            // Cleared so that a pointer left by an earlier run can't be mistaken for a record
            // handed out by a failed import.
            record = nullptr;
            bool ok = QKImageImportFromStream(s.handle, nullptr, hot, name, record, bitmap);
            if (!ok) {
                EXPECT_EQ(nullptr, record);
                // A failed import can still hand out a name, and the caller then owns it.
                QKValueRelease(name);
            }
            return ok;
        },
        [&] { QKImageCompressedDestroy(record); });
}

// Covers text of no format, zeros with no PICT behind them, an unsupported P number and a file too
// short for detection. Unlike a stored picture, which gives no name, a failure hands out an empty
// string that the caller must release.
TEST(ImageImport, UndecodableBytesFailWithTheEmptyName) {
    for (const Bytes &bytes : {Text("hello, world"), Bytes(600, 0), Text("P7 not an image"), Text("abc", 3)}) {
        Stream s(bytes);
        QKPoint hot = {7, 7};
        QKStringRef name = nullptr;
        QKImageCompressed *record = nullptr;
        QKImageBitmap *bitmap = nullptr;
        EXPECT_FALSE(QKImageImportFromStream(s.handle, nullptr, hot, name, record, bitmap));
        EXPECT_EQ(nullptr, record);
        EXPECT_EQ(nullptr, bitmap);
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(0u, QKStringGetLength(name));
        QKValueRelease(name);
    }
}

TEST(ImageImport, APBMMaskClearsAlphaWhereItIsNotWhite) {
    QKImageBitmap *image = MakeBitmap(3, 1, {0xff112233, 0xff445566, 0xff778899});
    // The third mask pixel is one step short of white and still clears the alpha, so the
    // comparison is exact. Colour bits survive: 0xff778899 becomes 0x00778899.
    QKImageBitmap *mask = MakeBitmap(3, 1, {0xffffffff, 0xff000000, 0xfffffffe});
    ASSERT_TRUE(QKImageApplyPBMMask(image, mask));
    EXPECT_EQ((std::vector<uint32_t>{0xff112233, 0x00445566, 0x00778899}), Pixels(image));
    EXPECT_TRUE(image->has_transparency);
    // Three pixels again, but 1 by 3 instead of 3 by 1: width and height must both match, and an
    // equal pixel count is not enough.
    QKImageBitmap *other = MakeBitmap(1, 3, {0xffffffff, 0xffffffff, 0xffffffff});
    EXPECT_FALSE(QKImageApplyPBMMask(image, other));
    QKImageBitmapDestroy(other);
    QKImageBitmapDestroy(mask);
    QKImageBitmapDestroy(image);
}

} // namespace
