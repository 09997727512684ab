// The Interface module's palette settings and its two export cores over real files: what an
// encoder failure leaves on disk (no image file, the mask file opened first stays), what it
// leaves in the out-parameter (nothing, 190), and that nothing is opened before the disk
// check. PNG output is read back by PIL.
#include "exec/interface_images.h"

#include "engine_world.h"
#include "exec/global_property_accessors.h"
#include "exec/secure_mode.h"
#include "exec_test_support.h"
#include "images/formats/image_export.h"
#include "script/execution_context.h"
#include "stacks/stack_file_services.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Gives each test an empty folder of its own, a main stack that is also the default stack, and
// stack file services whose current folder is that folder. Services, default stack and forbidden
// categories are global state, so TearDown has to undo them for the tests that follow.
class InterfaceImages : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // The test's own name is part of the path, so a file written by one test cannot satisfy or
        // spoil an existence check in another.
        folder = std::filesystem::path(QKTestTempDir()) / "interface_images" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code e;
        // What an interrupted run left behind is removed first. The error code overload keeps this
        // step from throwing, whereas create_directories below is the throwing form, so a folder
        // that cannot be made stops the test at once.
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        // The system is given the address of a member, so it has to be taken away again before the
        // fixture is destroyed. TearDown does that with a null pointer.
        QKSystemSetServices(&services);
        QKnoui = true;
        // One test here forbids every category. Clearing them both before and after a test keeps
        // the outcome independent of the order in which tests run.
        QKPlatformResetForbiddenCategories();
        stack = mainStack("Pictures", "");
        QKdefaultstack = stack;
    }
    void TearDown() override {
        // The default stack is cleared before the base TearDown runs, so the global does not go on
        // naming a stack of a world that is being taken down.
        QKdefaultstack = nullptr;
        QKPlatformResetForbiddenCategories();
        QKSystemSetServices(nullptr);
        EngineWorld::TearDown();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }

    // A 2 x 2 bitmap of the pixels (0xAARRGGBB), flags computed.
    static QKImageBitmap *Bitmap(std::initializer_list<uint32_t> pixels) {
        QKImageBitmap *bitmap = nullptr;
        if (!QKImageBitmapCreate(2, 2, bitmap))
            return nullptr;
        // There is no bound on i, so the list must hold no more than the four pixels of a 2 x 2
        // bitmap. They go in row by row: the third value is the left pixel of the second row.
        uint32_t i = 0;
        for (uint32_t p : pixels)
            bitmap->pixels[i++] = p;
        // Has to come after the pixels are written, because the flags describe them. The encoders
        // are then handed a bitmap whose flags match its content.
        return QKImageBitmapCheckTransparency(bitmap);
    }
    QKStringRef path(const char *name) {
        QKValueRelease(held);
        held = nullptr;
        StackFileServices::Make((folder / name).generic_string(), held);
        return held;
    }
    bool exists(const char *name) const { return std::filesystem::exists(folder / name); }

    StackFileServices services;
    std::filesystem::path folder;
    QKStack *stack = nullptr;
    QKStringRef held = nullptr;

public:
    ~InterfaceImages() override { QKValueRelease(held); }
};

TEST_F(InterfaceImages, OptimalAndCustomSettingsCheckTheirCounts) {
    // When given is false the count is not passed at all and the function gets a null pointer. The
    // last three columns are what must be found in the settings and in the error record.
    struct Case {
        bool given;
        uint32_t count;
        uint32_t kind, filled, error;
    } cases[] = {
        {false, 0, kQKImagePaletteSettingsOptimal, 256, 0},
        {true, 1, kQKImagePaletteSettingsOptimal, 1, 0},
        {true, 256, kQKImagePaletteSettingsOptimal, 256, 0},
        {true, 0, 0, 0, kQKImageErrorPaletteCount},
        {true, 257, 0, 0, kQKImageErrorPaletteCount},
    };
    for (const Case &c : cases) {
        QKTestClearExecutionErrors();
        QKExecutionContext ctx(stack);
        QKImagePaletteSettings settings;
        // A null count means the full 256 colours. A given count must lie from 1 to 256: 0 and
        // 257, the nearest values outside, both raise the palette count error and leave kind and
        // count at 0.
        QKInterfaceEvalOptimalImagePaletteSettings(ctx, c.given ? &c.count : nullptr, settings);
        EXPECT_EQ(c.kind, settings.kind) << c.count;
        EXPECT_EQ(c.filled, settings.count) << c.count;
        EXPECT_EQ(c.error, QKTestLastExecutionError()) << c.count;
    }
    QKTestClearExecutionErrors();
    QKExecutionContext ctx(stack);
    QKImagePaletteSettings settings;
    QKInterfaceEvalWebSafeImagePaletteSettings(ctx, settings);
    EXPECT_EQ(kQKImagePaletteSettingsWebSafe, settings.kind);
    QKColor *colors = nullptr;
    // Only the count and the ownership of the array are tested, so the colours are not filled in.
    ASSERT_TRUE(QKMemoryAllocate(2 * sizeof(QKColor), colors));
    QKImagePaletteSettings custom;
    // A refused call must not take the array over, since the same pointer is passed again below
    // with a count of 2.
    QKInterfaceEvalCustomImagePaletteSettings(ctx, colors, 0, custom);
    EXPECT_EQ(0u, custom.kind);
    EXPECT_EQ(uint32_t(kQKImageErrorPaletteNoColors), QKTestLastExecutionError());
    // The settings take the colours over; freeing them frees the colours (the sanitizer
    // would report a leak or a double free otherwise).
    QKInterfaceEvalCustomImagePaletteSettings(ctx, colors, 2, custom);
    EXPECT_EQ(kQKImagePaletteSettingsCustom, custom.kind);
    EXPECT_EQ(2u, custom.count);
    QKInterfaceFreeImagePaletteSettings(custom);
    // Freeing also clears the pointer in the settings, so they no longer refer to released memory.
    EXPECT_EQ(nullptr, custom.colors);
}

TEST_F(InterfaceImages, AFileExportWritesWhatPilReadsAndTheMaskAsPbm) {
    // The third pixel is blue with alpha 0. It is the one that must come back without its colour
    // and as the only black entry of the mask.
    QKImageBitmap *bitmap = Bitmap({0xFFFF0000, 0xFF00FF00, 0x000000FF, 0xFF102030});
    ASSERT_NE(nullptr, bitmap);
    QKExecutionContext ctx(stack);
    QKStringRef file = nullptr, mask = nullptr;
    StackFileServices::Make((folder / "out.png").generic_string(), file);
    StackFileServices::Make((folder / "out.pbm").generic_string(), mask);
    EXPECT_TRUE(QKInterfaceExportBitmapToFile(ctx, bitmap, kQKImageExportPNG, nullptr, true, nullptr, file, mask));
    QKValueRelease(file);
    QKValueRelease(mask);
    QKImageBitmapDestroy(bitmap);
#ifdef _WIN32
    // Under Wine no Unix program can be started to read the files back: their headers here,
    // their pixels in the script cases that import what they export.
    std::ifstream png(folder / "out.png", std::ios::binary), pbm(folder / "out.pbm", std::ios::binary);
    std::string png_head(8, '\0'), pbm_head(2, '\0');
    // Eight bytes are the whole PNG signature and two are the magic number of a PBM. None of them
    // is a zero byte, so comparing with plain literals covers each one.
    png.read(png_head.data(), 8);
    pbm.read(pbm_head.data(), 2);
    EXPECT_EQ("\x89PNG\r\n\x1a\n", png_head);
    EXPECT_EQ("P4", pbm_head);
#else
    // The script prints two lists on one line: the RGBA pixels of the image, with every fully
    // transparent one turned into four zeros, then the grey values of the mask. Normalising the
    // transparent pixel keeps the check from depending on the colour stored beneath it.
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "print([p if p[3] else (0, 0, 0, 0) for p in Image.open(sys.argv[1]).convert('RGBA').getdata()], "
                          "list(Image.open(sys.argv[2]).convert('L').getdata()))\" " +
                          (folder / "out.png").string() + " " + (folder / "out.pbm").string();
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    char line[512] = {0};
    // If Python or PIL is missing or a file cannot be decoded, the script prints nothing to its
    // standard output. fgets then returns null and the test stops here, not at a puzzling
    // comparison.
    ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
    pclose(pipe);
    // The colour of a transparent pixel is not kept. In the mask the opaque pixels are white
    // (the import's mask reads them so).
    EXPECT_EQ("[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 0, 0), (16, 32, 48, 255)] [255, 255, 0, 255]\n",
              std::string(line));
#endif
}

TEST_F(InterfaceImages, AFailedEncoderDeletesTheImageFileButNotTheMaskFile) {
    // Palette-index rows take no partial alpha: that encoder fails.
    QKImageBitmap *bitmap = Bitmap({0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030});
    ASSERT_NE(nullptr, bitmap);
    QKExecutionContext ctx(stack);
    QKStringRef file = nullptr, mask = nullptr;
    StackFileServices::Make((folder / "out.raw").generic_string(), file);
    StackFileServices::Make((folder / "out.pbm").generic_string(), mask);
    EXPECT_FALSE(QKInterfaceExportBitmapToFile(ctx, bitmap, kQKImageExportPaletteIndexCode, nullptr, true, nullptr,
                                               file, mask));
    EXPECT_EQ(uint32_t(kQKImageErrorExportFailed), QKTestLastExecutionError());
    // Both files are wanted, and the encoder fails only once it has the pixels. The image file
    // must then be gone again, while the mask file, opened before it, is still there.
    EXPECT_FALSE(exists("out.raw"));
    EXPECT_TRUE(exists("out.pbm"));

    // The same failure into data: 190, and nothing handed out.
    QKTestClearExecutionErrors();
    // The second export gets a context of its own and a cleared error record, so the error found
    // afterwards can only come from the export into data.
    QKExecutionContext data_ctx(stack);
    QKDataRef data = nullptr;
    EXPECT_FALSE(QKInterfaceExportBitmapToData(data_ctx, bitmap, kQKImageExportPaletteIndexCode, nullptr, true,
                                               nullptr, data));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(uint32_t(kQKImageErrorExportFailed), QKTestLastExecutionError());
    QKValueRelease(file);
    QKValueRelease(mask);
    // An export does not take the bitmap over, whether it succeeds or fails. The same one served
    // both calls above and is destroyed once, here.
    QKImageBitmapDestroy(bitmap);
}

TEST_F(InterfaceImages, NothingIsOpenedBeforeTheChecksAndAMaskThatCannotBeOpenedStopsFirst) {
    QKImageBitmap *bitmap = Bitmap({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030});
    ASSERT_NE(nullptr, bitmap);
    QKStringRef file = nullptr, mask = nullptr;
    StackFileServices::Make((folder / "out.png").generic_string(), file);
    // The folder "no folder" is not created, so the mask cannot be opened even though the image
    // path is good. That the image file does not exist afterwards shows the mask is opened first.
    StackFileServices::Make((folder / "no folder" / "out.pbm").generic_string(), mask);
    {
        QKExecutionContext ctx(stack);
        EXPECT_FALSE(QKInterfaceExportBitmapToFile(ctx, bitmap, kQKImageExportPNG, nullptr, true, nullptr, file, mask));
        EXPECT_EQ(uint32_t(kQKImageErrorExportOpenFile), QKTestLastExecutionError());
        EXPECT_FALSE(exists("out.png"));
    }
    QKTestClearExecutionErrors();
    // Stays in force until TearDown resets the categories, so every later step of this test runs
    // under it.
    QKSecureModeForbidAll();
    {
        QKExecutionContext ctx(stack);
        // No mask this time and a path that could be written, so the forbidden disk access is the
        // only thing left to stop the export. It ends with 679, not with the open error of the
        // block above.
        EXPECT_FALSE(QKInterfaceExportBitmapToFile(ctx, bitmap, kQKImageExportPNG, nullptr, true, nullptr, file, nullptr));
        EXPECT_EQ(679u, QKTestLastExecutionError());
        EXPECT_FALSE(exists("out.png"));
        // Data needs no disk.
        QKDataRef data = nullptr;
        EXPECT_TRUE(QKInterfaceExportBitmapToData(ctx, bitmap, kQKImageExportPNG, nullptr, true, nullptr, data));
        ASSERT_NE(nullptr, data);
        // Four bytes are enough to tell a PNG. The count is passed to memcmp because the data is
        // not a terminated string.
        EXPECT_EQ(0, memcmp("\x89PNG", QKDataGetBytePtr(data), 4));
        QKValueRelease(data);
    }
    QKValueRelease(file);
    QKValueRelease(mask);
    QKImageBitmapDestroy(bitmap);
}

// A picture with smooth gradients, hard edges and fine noise, so that the quality chosen shows
// in the error (0xFFRRGGBB, opaque).
QKImageBitmap *NaturalPicture(uint32_t width, uint32_t height) {
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreate(width, height, bitmap))
        return nullptr;
    // A fixed start value makes the noise, and so the picture and the measured errors, the same on
    // every run. The generator relies on unsigned arithmetic wrapping at 32 bits.
    uint32_t seed = 7;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            seed = seed * 1103515245u + 12345u;
            // Taken from the upper half of the state, because the low bits of such a generator
            // repeat after a short period. The result lies from 0 to 11.
            uint32_t noise = (seed >> 16) % 12;
            // The sums stay within a byte: red reaches at most 199 + 11 = 210 and green 179 + 11 +
            // 15 = 205. Larger factors would be cut by the mask below and would put false edges
            // into the gradients.
            uint32_t r = x * 200 / width + noise, g = y * 180 / height + noise + (x * y) % 16;
            // A chequerboard of 8 x 8 squares, 60 or 120 before the noise. This supplies the hard
            // edges.
            uint32_t b = ((x / 8 + y / 8) % 2) * 60 + 60 + noise;
            // Inverts red inside a disc around the centre with a radius of a third of the height:
            // for 72 rows, 72 * 72 / 9 = 576 = 24 * 24. Left of and above the centre the unsigned
            // differences wrap, but their squares modulo 2 to the 32nd are the same as those of
            // the negative numbers, so the comparison holds.
            if ((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < height * height / 9)
                r = 255 - r;
            bitmap->pixels[size_t(y) * width + x] = 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
        }
    return QKImageBitmapCheckTransparency(bitmap);
}

// PSNR of a JPEG file against the source's RGB bytes, and of PIL's own encoding of the
// source at the quality; one line per file: "<psnr> <pil psnr> <width> <height>".
const char *kJpegPsnr = R"(import io, sys
import numpy
from PIL import Image
width, height, quality = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
source = Image.frombytes("RGB", (width, height), open(sys.argv[1], "rb").read())
def psnr(image):
    a = numpy.asarray(source, dtype=numpy.float64)
    b = numpy.asarray(image.convert("RGB"), dtype=numpy.float64)
    if a.shape != b.shape:
        return -1.0
    mse = ((a - b) ** 2).mean()
    return 99.0 if mse == 0 else 10 * numpy.log10(255.0 ** 2 / mse)
own = io.BytesIO()
source.save(own, "JPEG", quality=quality)
own.seek(0)
theirs = psnr(Image.open(own))
for name in sys.argv[5:]:
    image = Image.open(name)
    print("%.3f %.3f %d %d %s" % (psnr(image), theirs, image.size[0], image.size[1], image.format))
)";

// For each quality the picture is exported to a file and to data, and both must be the same bytes.
// The script then measures both against the source and against PIL's own encoding at that quality.
// The source is written once as raw RGB, since the script has to start from the exact pixels and
// not from another encoding.
TEST_F(InterfaceImages, JpegExportsAtTheJpegQualityAreWithinOneDecibelOfPil) {
    constexpr uint32_t kWidth = 96, kHeight = 72;
    QKImageBitmap *bitmap = NaturalPicture(kWidth, kHeight);
    ASSERT_NE(nullptr, bitmap);
    std::string rgb;
    // Shifts of 16, 8 and 0 put out red, green and blue and drop alpha, the order the script reads
    // as "RGB". For 96 x 72 pixels that makes 20736 bytes, and the script needs exactly that
    // number.
    for (uint32_t i = 0; i < kWidth * kHeight; i++)
        for (int shift = 16; shift >= 0; shift -= 8)
            rgb.push_back(char(bitmap->pixels[i] >> shift & 0xFF));
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before Python opens it. Binary mode keeps bytes that look like line breaks unchanged.
    std::ofstream(folder / "source.rgb", std::ios::binary) << rgb;
    std::ofstream(folder / "psnr.py") << kJpegPsnr;
    double previous = 0;
    // The qualities must rise, because each round is compared with the error of the round before.
    for (uint32_t quality : {25u, 60u, 90u}) {
        SCOPED_TRACE(quality);
        QKTestClearExecutionErrors();
        QKExecutionContext ctx(stack);
        // The quality is not an argument of the exports. They take it from this setting, so it has
        // to be made before both calls.
        QKInterfaceSetJpegQuality(ctx, quality);
        QKStringRef file = nullptr;
        StackFileServices::Make((folder / "out.jpg").generic_string(), file);
        EXPECT_TRUE(QKInterfaceExportBitmapToFile(ctx, bitmap, kQKImageExportJPEG, nullptr, true, nullptr, file, nullptr));
        QKValueRelease(file);
        QKDataRef data = nullptr;
        ASSERT_TRUE(QKInterfaceExportBitmapToData(ctx, bitmap, kQKImageExportJPEG, nullptr, true, nullptr, data));
        ASSERT_NE(nullptr, data);
        std::string bytes(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
        QKValueRelease(data);
        std::ofstream(folder / "data.jpg", std::ios::binary) << bytes;
        // The file and the variable are one encoding.
        std::ifstream written(folder / "out.jpg", std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of reading the file.
        std::string from_file((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, from_file);
#ifdef _WIN32
        // No Unix program to decode with under Wine: the markers here.
        ASSERT_GE(bytes.size(), 4u);
        // A JPEG begins with the marker FF D8 and ends with FF D9, so the two checks also notice a
        // stream that was cut short.
        EXPECT_EQ("\xFF\xD8", bytes.substr(0, 2));
        EXPECT_EQ("\xFF\xD9", bytes.substr(bytes.size() - 2));
        (void)previous;
#else
        std::string command = "/usr/bin/python3 " + (folder / "psnr.py").string() + " " +
                              (folder / "source.rgb").string() + " " + std::to_string(kWidth) + " " +
                              std::to_string(kHeight) + " " + std::to_string(quality) + " " +
                              (folder / "out.jpg").string() + " " + (folder / "data.jpg").string();
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        // The script prints one line per file in the order of its arguments, so the first line
        // belongs to out.jpg and the second to data.jpg.
        for (const char *what : {"file", "variable"}) {
            SCOPED_TRACE(what);
            char line[256] = {0};
            ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
            double ours = 0, pil = 0;
            unsigned width = 0, height = 0;
            char format[16] = {0};
            ASSERT_EQ(5, sscanf(line, "%lf %lf %u %u %15s", &ours, &pil, &width, &height, format)) << line;
            EXPECT_EQ("JPEG", std::string(format));
            EXPECT_EQ(kWidth, width);
            EXPECT_EQ(kHeight, height);
            // A picture of another size comes out of the script as -1.0 and fails here as well.
            // Otherwise the export may fall behind PIL by one decibel, which leaves room for
            // differences between encoders.
            EXPECT_GE(ours, pil - 1.0) << "PIL's own encoding: " << pil << " dB";
            // The quality is the one asked: a higher one loses less.
            EXPECT_GT(ours, previous + 0.5);
            // Updated only after the second line. Done after the first, it would make the data of
            // the same encoding compete with its own file and fail.
            if (std::string(what) == "variable")
                previous = ours;
        }
        pclose(pipe);
#endif
    }
    QKExecutionContext ctx(stack);
    // The quality is shared by whatever exports a JPEG later, so the test does not leave its last
    // value, 90, behind.
    QKInterfaceSetJpegQuality(ctx, 100);
    QKImageBitmapDestroy(bitmap);
}

} // namespace
