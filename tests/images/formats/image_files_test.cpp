// Import, representations, paint compression and the export dispatch over real files that
// PIL wrote (make_core.py), decoded by the format loaders and compared with PIL's decoding.
#include "../bitmap_test_support.h"
#include "../image_rep_world.h"
#include "format_test_support.h"

#include "foundation/foundation.h"
#include "images/formats/image_compressed.h"
#include "images/formats/image_export.h"
#include "images/formats/image_import.h"
#include "images/image_density.h"
#include "runtime/globals.h"
#include "script/execution_context.h"

#include <cstring>
#include <set>

namespace {

// PIL's RGBA bytes as engine pixels.
std::vector<uint32_t> PILPixels(const std::string &name) {
    Bytes b = ReadFile(FixturePath("core/" + name));
    std::vector<uint32_t> out;
    // Bytes come as red, green, blue, alpha: 10 20 30 ff becomes 0xff102030. Fewer than four bytes
    // at the end are ignored.
    for (size_t i = 0; i + 3 < b.size(); i += 4)
        out.push_back(uint32_t(b[i + 3]) << 24 | uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8 | b[i + 2]);
    return out;
}

Bytes Fixture(const std::string &name) {
    Bytes b = ReadFile(FixturePath("core/" + name));
    EXPECT_FALSE(b.empty()) << name;
    return b;
}

// Runs one import in its constructor and owns what comes out, so a test can return early without
// leaking. It must not be copied: both copies would free the same name, record and bitmap.
struct Imported {
    bool ok = false;
    // Starts at a value that shows whether the import wrote it: stored files leave the -7, while
    // the decoding loaders overwrite it.
    QKPoint hot = {-7, -7};
    QKStringRef name = nullptr;
    QKImageCompressed *record = nullptr;
    QKImageBitmap *bitmap = nullptr;
    Imported(const Bytes &bytes, const Bytes *mask = nullptr) {
        QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
        QKFileHandle *mask_stream = mask != nullptr ? QKSystemOpenMemoryFile(mask->data(), uint32_t(mask->size())) : nullptr;
        ok = QKImageImportFromStream(stream, mask_stream, hot, name, record, bitmap);
        // The streams are closed, and the source bytes may be gone too, before a test looks at the
        // results, so those must stand on their own.
        QKSystemCloseFile(mask_stream);
        QKSystemCloseFile(stream);
    }
    ~Imported() {
        QKValueRelease(name);
        QKImageCompressedDestroy(record);
        QKImageBitmapDestroy(bitmap);
    }
};

// The frames a loader decodes from bytes.
struct Frames {
    // The destructor gives the list back with its count and runs after a failed load too. Like
    // Imported, this must not be copied.
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    bool ok;
    Frames(const uint8_t *data, uint32_t size) { ok = QKImageLoaderLoadFramesFromData(data, size, frames, count); }
    ~Frames() { QKImageFrameListDestroy(frames, count); }
};

TEST(ImageImportFiles, EncodedFilesAreStoredWholeOnceTheirHeaderReads) {
    // For these formats the import keeps the file byte for byte in the record and does not decode
    // it. `kind` tells the format, and the record's width stays 0 although the header was read.
    struct Case {
        const char *file;
        uint32_t kind;
    } cases[] = {{"photo.png", 0x60000}, {"anim.gif", 0x20000}, {"still.jpg", 0x40000}};
    for (const Case &c : cases) {
        Bytes bytes = Fixture(c.file);
        Imported in(bytes);
        ASSERT_TRUE(in.ok) << c.file;
        ASSERT_NE(nullptr, in.record);
        EXPECT_EQ(c.kind, in.record->kind) << c.file;
        EXPECT_EQ(bytes, Block(in.record->data, in.record->data_size)) << c.file;
        EXPECT_EQ(0u, in.record->width);
        EXPECT_EQ(-7, in.hot.x) << "a stored file sets no hot spot";
    }
    Bytes png = Fixture("photo.png");
    Frames photo(png.data(), uint32_t(png.size()));
    ASSERT_TRUE(photo.ok);
    ASSERT_EQ(1u, photo.count);
    EXPECT_EQ(PILPixels("photo.rgba"), Pixels(photo.frames[0].bitmap));
    Bytes gif = Fixture("anim.gif");
    Frames anim(gif.data(), uint32_t(gif.size()));
    ASSERT_TRUE(anim.ok);
    ASSERT_EQ(3u, anim.count);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(50u, anim.frames[i].duration) << i;
}

// A damaged header used to be stored unread and imported as an empty picture.
TEST(ImageImportFiles, ADamagedHeaderFailsTheImport) {
    for (const char *file : {"bad_header.png", "cut.gif", "cut.jpg"}) {
        Imported in(Fixture(file));
        EXPECT_FALSE(in.ok) << file;
        EXPECT_EQ(nullptr, in.record) << file;
        // Even a failed import hands out a name, an empty string and not null, which the caller
        // has to release.
        ASSERT_NE(nullptr, in.name);
        EXPECT_EQ(0u, QKStringGetLength(in.name));
    }
}

TEST(ImageImportFiles, DecodedFilesGiveTheirFirstBitmap) {
    // A BMP is decoded during the import: the bitmap is set, the record stays null, and the hot
    // spot becomes 0 where a stored file leaves it alone.
    Imported bmp(Fixture("opaque.bmp"));
    ASSERT_TRUE(bmp.ok);
    ASSERT_NE(nullptr, bmp.bitmap);
    EXPECT_EQ(nullptr, bmp.record);
    EXPECT_EQ(PILPixels("opaque.rgba"), Pixels(bmp.bitmap));
    EXPECT_EQ(0, bmp.hot.x);
    ASSERT_NE(nullptr, bmp.name);
}

// A loader's hot spot reaches the import's; the stored formats leave it alone.
TEST(ImageImportFiles, AnXBMHotSpotIsHandedOut) {
    const char *xbm = "#define t_width 3\n#define t_height 2\n#define t_x_hot 2\n#define t_y_hot 1\n"
                      "static char t_bits[] = {0x05, 0x02};\n";
    Imported in(Bytes(xbm, xbm + strlen(xbm)));
    ASSERT_TRUE(in.ok);
    ASSERT_NE(nullptr, in.bitmap);
    EXPECT_EQ(3u, in.bitmap->width);
    EXPECT_EQ(2, in.hot.x);
    EXPECT_EQ(1, in.hot.y);
}

// Bytes of no detected format go to the window-dump loader: a real dump of xwd imports, with
// the window's name from its header.
TEST(ImageImportFiles, AWindowDumpIsTriedForUnrecognisedBytes) {
    Bytes dump = ReadFile(QKTestDataPath("images/xwd/xlogo.xwd"));
    ASSERT_FALSE(dump.empty());
    QKFileHandle *stream = QKSystemOpenMemoryFile(dump.data(), uint32_t(dump.size()));
    // Starts at 99 so that the 0 below is known to come from the call, which answers true for
    // bytes it does not recognise.
    uint32_t format = 99;
    ASSERT_TRUE(QKImageDetectFormat(stream, format));
    QKSystemCloseFile(stream);
    EXPECT_EQ(0u, format);
    Imported in(dump);
    ASSERT_TRUE(in.ok);
    ASSERT_NE(nullptr, in.bitmap);
    EXPECT_EQ(48u, in.bitmap->width);
    EXPECT_EQ(40u, in.bitmap->height);
    char *name = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(QKStringConvertToUTF8(in.name, name, length));
    // The text comes with a length, used here in place of a terminator, and its buffer has to be
    // freed by the caller.
    EXPECT_EQ("xlogo", std::string(name, length));
    QKMemoryDeallocate(name);
}

TEST(ImageImportFiles, ANetPBMMaskClearsItsBlackPixels) {
    Bytes image = Fixture("image.ppm"), mask = Fixture("mask.pbm"), small = Fixture("mask_small.pbm");
    Imported masked(image, &mask);
    ASSERT_TRUE(masked.ok);
    EXPECT_EQ(PILPixels("image_masked.rgba"), Pixels(masked.bitmap));
    EXPECT_TRUE(masked.bitmap->has_transparency);
    Imported other(image, &small);
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(nullptr, other.bitmap);
    // A mask applies to NetPBM images only.
    Bytes bmp = Fixture("opaque.bmp");
    // The same mask has just failed the PPM, so success here shows that it was ignored.
    Imported ignored(bmp, &small);
    ASSERT_TRUE(ignored.ok);
    EXPECT_EQ(PILPixels("opaque.rgba"), Pixels(ignored.bitmap));
}

TEST(ImageImportFiles, FailingAllocationsFailEachImport) {
    Bytes mask = Fixture("mask.pbm");
    for (const char *file : {"photo.png", "anim.gif", "still.jpg", "opaque.bmp", "image.ppm"}) {
        Bytes bytes = Fixture(file);
        bool with_mask = strcmp(file, "image.ppm") == 0;
        // Shared by both lambdas: the first creates the import and the second deletes it after a
        // success. A failed import is deleted in the first, since the cleanup is not left to do
        // it.
        Imported *in = nullptr;
        EachAllocationFailing(
            file,
            [&] {
                in = new Imported(bytes, with_mask ? &mask : nullptr);
                bool ok = in->ok;
                if (!ok) {
                    EXPECT_EQ(nullptr, in->record) << file;
                    EXPECT_EQ(nullptr, in->bitmap) << file;
                    delete in;
                }
                return ok;
            },
            [&] { delete in; });
    }
}

class FileReps : public RepWorld {
protected:
    // The copy keeps the fixture's name, since the @2x in it is what marks the density.
    void Put(const std::string &name) {
        Bytes b = Fixture(name);
        Write(name, std::string(b.begin(), b.end()));
    }
};

TEST_F(FileReps, AResidentFileDecodesOnDemand) {
    Bytes png = Fixture("photo.png");
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateResident(png.data(), uint32_t(png.size()), rep));
    EXPECT_EQ(0x60000u, rep->getDataType());
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(rep->getGeometry(width, height));
    EXPECT_EQ(4u, width);
    EXPECT_EQ(3u, height);
    EXPECT_EQ(1u, rep->getFrameCount());
    QKImageFrame *frame = nullptr;
    ASSERT_TRUE(rep->lockBitmapFrame(0, 1.0f, frame));
    EXPECT_EQ(PILPixels("photo.rgba"), Pixels(frame->bitmap));
    rep->unlockBitmapFrame(0, frame);
    rep->release();
    Bytes gif = Fixture("anim.gif");
    ASSERT_TRUE(QKImageRepCreateResident(gif.data(), uint32_t(gif.size()), rep));
    EXPECT_EQ(3u, rep->getFrameCount());
    EXPECT_EQ(0x20000u, rep->getDataType());
    rep->release();
}

TEST_F(FileReps, DensityGroupsTakeTheirGeometryFromTheFiles) {
    Put("photo.png");
    Put("photo@2x.png");
    Put("lone@2x.png");
    QKImageRep *group = nullptr;
    // Asking for photo.png also finds the @2x file beside it. The geometry is that of density 1, 4
    // by 3, while locking at 2.0 picks the bitmap 8 pixels wide, with a scale of 2.
    ASSERT_TRUE(QKImageRepGetForFile(Str(Path("photo.png")), group));
    ASSERT_NE(nullptr, group);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(group->getGeometry(width, height));
    EXPECT_EQ(4u, width);
    EXPECT_EQ(3u, height);
    QKImageFrame *frame = nullptr;
    ASSERT_TRUE(group->lockBitmapFrame(0, 2.0f, frame));
    EXPECT_EQ(8u, frame->bitmap->width);
    EXPECT_EQ(2.0f, frame->x_scale);
    group->unlockBitmapFrame(0, frame);
    group->release();
    QKImageRep *lone = nullptr;
    // No lone.png was put on disk: the @2x file answers for the name, with its size divided by its
    // density.
    ASSERT_TRUE(QKImageRepGetForFile(Str(Path("lone.png")), lone));
    ASSERT_NE(nullptr, lone);
    ASSERT_TRUE(lone->getGeometry(width, height));
    EXPECT_EQ(4u, width); // 8 x 6 at density 2
    EXPECT_EQ(3u, height);
    lone->release();
}

class PaintCompressionFiles : public testing::Test {
protected:
    // Runs even when an assertion ends the test early, so the global setting can't leak into later
    // tests. m_saved takes the old value when the fixture is built, before the test body changes
    // it.
    void TearDown() override { QKpaintcompression = m_saved; }
    uint16_t m_saved = QKpaintcompression;
};

TEST_F(PaintCompressionFiles, EachSettingStoresItsFormat) {
    QKImageBitmap *partial = MakeBitmap(2, 2, {0x80ff0000, 0xff00ff00, 0x00000000, 0xff0000ff});
    QKImageBitmap *opaque = MakeBitmap(2, 1, {0xff102030, 0xff405060});
    // Setting 6 depends on the bitmap: partial alpha gives a PNG, the opaque one a run-length
    // record, kind 0. Settings 4, 5 and 7 give GIF, JPEG and PNG whatever the need, and 27 gives
    // PNG too.
    struct Case {
        uint16_t setting;
        const QKImageBitmap *bitmap;
        uint32_t kind;
    } cases[] = {
        {6, partial, 0x60000}, // partial alpha survives only as PNG
        {6, opaque, 0},
        {4, opaque, 0x20000},
        {5, opaque, 0x40000},
        {7, opaque, 0x60000},
        {27, opaque, 0x60000},
    };
    for (const Case &c : cases) {
        QKpaintcompression = c.setting;
        QKImageCompressed *record = nullptr;
        ASSERT_TRUE(QKImageCompressWithPaintCompression(c.bitmap, false, record)) << c.setting;
        EXPECT_EQ(c.kind, record->kind) << c.setting;
        // Just the PNG records are read back pixel for pixel, which includes the 0x80 alpha of the
        // partial bitmap.
        if (c.kind == 0x60000) {
            Frames back(record->data, record->data_size);
            ASSERT_TRUE(back.ok);
            EXPECT_EQ(Pixels(c.bitmap), Pixels(back.frames[0].bitmap)) << c.setting;
        }
        QKImageCompressedDestroy(record);
    }
    QKImageBitmapDestroy(partial);
    QKImageBitmapDestroy(opaque);
}

Bytes Exported(const QKImageBitmap *bitmap, uint32_t format, const QKImagePaletteRequest *palette = nullptr,
               Bytes *mask = nullptr) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    // A mask stream is opened when the caller wants a mask; otherwise null is passed and no mask
    // is written.
    QKFileHandle *mask_stream = mask != nullptr ? QKSystemOpenWritableMemoryFile() : nullptr;
    bool ok = QKImageExportWithMask(bitmap, format, palette, false, nullptr, stream, mask_stream);
    Bytes out = TakeBytes(stream);
    if (mask_stream != nullptr)
        *mask = TakeBytes(mask_stream);
    EXPECT_TRUE(ok) << format;
    return out;
}

TEST(ImageExportFiles, EachCodeReachesItsWriter) {
    // Five opaque colours, which GIF, P6, PNG and BMP can each hold exactly, so the files read
    // back must give equal pixels.
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {0xff102030, 0xff405060, 0xff708090, 0xff102030, 0xffa0b0c0, 0xff000000});
    // Codes 11, 12, 17 and 99 start with the same P6 as code 6: a number as far out as 99 falls
    // back to that format instead of failing.
    struct Case {
        uint32_t code;
        const char *start;
    } cases[] = {{4, "GIF8"}, {5, "\xff\xd8"}, {6, "P6\n"}, {7, "\x89PNG"}, {11, "P6\n"}, {12, "P6\n"}, {17, "P6\n"},
                 {27, "BM"}, {99, "P6\n"}};
    for (const Case &c : cases) {
        Bytes out = Exported(bitmap, c.code);
        ASSERT_GE(out.size(), strlen(c.start)) << c.code;
        EXPECT_EQ(0, memcmp(out.data(), c.start, strlen(c.start))) << c.code;
        if (c.code == 5)
            continue; // lossy
        Frames back(out.data(), uint32_t(out.size()));
        ASSERT_TRUE(back.ok) << c.code;
        EXPECT_EQ(Pixels(bitmap), Pixels(back.frames[0].bitmap)) << c.code;
    }
    QKImageBitmapDestroy(bitmap);
}

// The position of a chunk's type in a PNG, or 0.
size_t Chunk(const Bytes &png, const char *type) {
    // Chunks start after the 8-byte signature. Each is a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte checksum, hence the step of 12 plus the length, summed in size_t so
    // that a huge length can't wrap at 32 bits. The position returned is that of the type: the
    // length is in the 4 bytes before it and the data starts 4 after.
    for (size_t at = 8; at + 8 <= png.size();) {
        uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (memcmp(png.data() + at + 4, type, 4) == 0)
            return at + 4;
        at += 12 + size_t(length);
    }
    return 0;
}

// A script's density option reaches the PNG writer; few colours make a palette PNG.
TEST(ImageExportFiles, OptionsAndColoursShapeThePNG) {
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 200; i++)
        pixels.push_back(0xff000000 | (i * 0x010203));
    QKImageBitmap *few = MakeBitmap(20, 10, pixels);
    QKArrayRef array = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(array));
    QKNameRef key = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("Density", 7, key));
    QKNumberRef value = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(72, value));
    ASSERT_TRUE(QKArrayStoreValue(array, false, key, value));
    QKExecutionContext ctx;
    QKImageExportOptions options = {0, 0};
    ASSERT_TRUE(QKImageExportGetOptions(ctx, array, options));
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    ASSERT_TRUE(QKImageExport(few, 7, false, &options, stream, written));
    Bytes png = TakeBytes(stream);
    // The colour type is at byte 25: before it come 8 bytes of signature, 8 of chunk length and
    // type, 8 of width and height and 1 of bit depth. 3 means palette, 2 plain RGB.
    EXPECT_EQ(3, png[25]) << "colour type";
    size_t plte = Chunk(png, "PLTE"), phys = Chunk(png, "pHYs");
    ASSERT_NE(0u, plte);
    // Two hundred entries of three bytes; 600 fits in the low two bytes of the chunk's length.
    EXPECT_EQ(600u, uint32_t(png[plte - 2]) << 8 | png[plte - 1]);
    ASSERT_NE(0u, phys);
    // 72 dots an inch is 72 / 0.0254 = 2834.6 a metre, cut to 2834 or 0x0b12, once for each axis.
    // The last byte, 1, gives the unit as the metre.
    EXPECT_EQ(FromHex("00000b1200000b1201"), Bytes(png.begin() + phys + 4, png.begin() + phys + 13));
    pixels.resize(300);
    // From i = 255 the product reaches bit 24, which the full alpha has already set, so the pixels
    // stay opaque. The 300 different colours are too many for a palette of 256.
    for (uint32_t i = 200; i < 300; i++)
        pixels[i] = 0xff000000 | (i * 0x010203);
    QKImageBitmap *many = MakeBitmap(30, 10, pixels);
    stream = QKSystemOpenWritableMemoryFile();
    ASSERT_TRUE(QKImageExport(many, 7, false, nullptr, stream, written));
    png = TakeBytes(stream);
    EXPECT_EQ(2, png[25]) << "colour type";
    EXPECT_EQ(0u, Chunk(png, "pHYs"));
    QKValueRelease(value);
    QKValueRelease(key);
    QKValueRelease(array);
    QKImageBitmapDestroy(many);
    QKImageBitmapDestroy(few);
}

TEST(ImageExportFiles, APaletteExportLeavesAnEntryForTransparency) {
    // Every fifth pixel is clear, 8 of the 40, and the other 32 all differ, so a palette of 16 has
    // to merge colours.
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 40; i++)
        pixels.push_back(i % 5 == 0 ? 0 : 0xff000000 | (i * 0x060402));
    QKImageBitmap *bitmap = MakeBitmap(8, 5, pixels);
    QKImagePaletteRequest request = {kQKImagePaletteOptimised, nullptr, 16};
    for (uint32_t code : {4u, 7u}) {
        Bytes out = Exported(bitmap, code, &request);
        Frames back(out.data(), uint32_t(out.size()));
        ASSERT_TRUE(back.ok) << code;
        std::set<uint32_t> opaque;
        std::vector<uint32_t> got = Pixels(back.frames[0].bitmap);
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(pixels[i] == 0, (got[i] >> 24) == 0) << code << " pixel " << i;
            if (got[i] >> 24)
                opaque.insert(got[i]);
        }
        // One of the 16 entries goes to transparency, which leaves 15. The lower bound catches a
        // palette that collapses the colours to a few.
        EXPECT_LE(opaque.size(), 15u) << code;
        EXPECT_GE(opaque.size(), 8u) << code;
    }
    QKImageBitmapDestroy(bitmap);
}

TEST(ImageExportFiles, TheMaskGoesToItsOwnStream) {
    QKImageBitmap *bitmap = MakeBitmap(2, 1, {0xff102030, 0x00000000});
    Bytes mask;
    Bytes image = Exported(bitmap, 7, nullptr, &mask);
    ASSERT_GE(mask.size(), 2u);
    // The mask is written, as a binary P4 bitmap, even though PNG can hold the transparency
    // itself.
    EXPECT_EQ(0, memcmp(mask.data(), "P4", 2));
    QKImageBitmapDestroy(bitmap);
}

// Each failing allocation fails the export, or (when it is an exact palette conversion tried
// first) leaves a file of another form that still reads back.
TEST(ImageExportFiles, FailingAllocationsFailEachWriterOrWriteAFileThatReads) {
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {0xff102030, 0xff405060, 0x00000000, 0xff102030, 0x80a0b0c0, 0xff000000});
    QKImagePaletteRequest request = {kQKImagePaletteOptimised, nullptr, 4};
    for (uint32_t code : {4u, 5u, 6u, 7u, 27u}) {
        for (const QKImagePaletteRequest *palette :
             {(const QKImagePaletteRequest *)nullptr, (const QKImagePaletteRequest *)&request}) {
            std::string what = "export " + std::to_string(code) + (palette ? " through a palette" : "");
            // Shows that the countdown hit at least one allocation the export can't do without;
            // otherwise a countdown that did nothing would pass.
            bool failed_once = false;
            for (uint32_t n = 1; n < 1000; n++) {
                QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
                QKFileHandle *mask = QKSystemOpenWritableMemoryFile();
                // Armed once both streams are open and disarmed before they are closed or read, so
                // the failure can fall only inside the export.
                QKMemoryArmFailure(n, false);
                bool made = QKImageExportWithMask(bitmap, code, palette, false, nullptr, stream, mask);
                bool fired = QKMemoryFailureFired();
                QKMemoryArmFailure(0, false);
                QKSystemCloseFile(mask);
                Bytes out = TakeBytes(stream);
                // Loading is all that is asked of the file: JPEG and a palette of 4 can change
                // pixels even when nothing fails.
                if (made) {
                    Frames back(out.data(), uint32_t(out.size()));
                    EXPECT_TRUE(back.ok) << what << ": allocation " << n << " failed";
                }
                // The export made fewer than n allocations, so each has had its turn at failing;
                // the 1000 just bounds the loop.
                if (!fired) {
                    EXPECT_TRUE(made) << what << " with nothing failing";
                    break;
                }
                failed_once |= !made;
            }
            EXPECT_TRUE(failed_once) << what;
        }
    }
    QKImageBitmapDestroy(bitmap);
}

// A full disk fails every export instead of reporting success.
TEST(ImageExportFiles, AFailingStreamFailsEveryWriter) {
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {0xff102030, 0xff405060, 0x00000000, 0xff102030, 0xffa0b0c0, 0xff000000});
    for (uint32_t code : {4u, 5u, 6u, 7u, 27u}) {
        // With no room the first write fails. Sixteen bytes let the start of a file through but
        // not the whole: the P6 pixels alone take 3 * 2 * 3 = 18. An error met late must be
        // reported as well.
        for (uint64_t room : {0u, 16u}) {
            FailingStream *stream = new FailingStream(room);
            uint32_t written = 0;
            EXPECT_FALSE(QKImageExport(bitmap, code, false, nullptr, stream, written)) << code << " room " << room;
            QKSystemCloseFile(stream);
        }
    }
    QKImageBitmapDestroy(bitmap);
}

} // namespace
