// The Interface module's palette settings and its two export cores over real files: what an
// encoder failure leaves on disk (no image file, the mask file opened first stays), what it
// leaves in the out-parameter (nothing, 190), and that nothing is opened before the disk
// check. PNG output is read back by PIL.
#include "exec/interface_images.h"

#include "engine_world.h"
#include "exec/secure_mode.h"
#include "exec_test_support.h"
#include "images/formats/image_export.h"
#include "script/execution_context.h"
#include "stacks/stack_file_services.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class InterfaceImages : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        folder = std::filesystem::path(QKTestTempDir()) / "interface_images" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
        QKnoui = true;
        QKPlatformResetForbiddenCategories();
        stack = mainStack("Pictures", "");
        QKdefaultstack = stack;
    }
    void TearDown() override {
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
        uint32_t i = 0;
        for (uint32_t p : pixels)
            bitmap->pixels[i++] = p;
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
    ASSERT_TRUE(QKMemoryAllocate(2 * sizeof(QKColor), colors));
    QKImagePaletteSettings custom;
    QKInterfaceEvalCustomImagePaletteSettings(ctx, colors, 0, custom);
    EXPECT_EQ(0u, custom.kind);
    EXPECT_EQ(uint32_t(kQKImageErrorPaletteNoColors), QKTestLastExecutionError());
    // The settings take the colours over; freeing them frees the colours (the sanitizer
    // would report a leak or a double free otherwise).
    QKInterfaceEvalCustomImagePaletteSettings(ctx, colors, 2, custom);
    EXPECT_EQ(kQKImagePaletteSettingsCustom, custom.kind);
    EXPECT_EQ(2u, custom.count);
    QKInterfaceFreeImagePaletteSettings(custom);
    EXPECT_EQ(nullptr, custom.colors);
}

TEST_F(InterfaceImages, AFileExportWritesWhatPilReadsAndTheMaskAsPbm) {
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
    png.read(png_head.data(), 8);
    pbm.read(pbm_head.data(), 2);
    EXPECT_EQ("\x89PNG\r\n\x1a\n", png_head);
    EXPECT_EQ("P4", pbm_head);
#else
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "print([p if p[3] else (0, 0, 0, 0) for p in Image.open(sys.argv[1]).convert('RGBA').getdata()], "
                          "list(Image.open(sys.argv[2]).convert('L').getdata()))\" " +
                          (folder / "out.png").string() + " " + (folder / "out.pbm").string();
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    char line[512] = {0};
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
    EXPECT_FALSE(exists("out.raw"));
    EXPECT_TRUE(exists("out.pbm"));

    // The same failure into data: 190, and nothing handed out.
    QKTestClearExecutionErrors();
    QKExecutionContext data_ctx(stack);
    QKDataRef data = nullptr;
    EXPECT_FALSE(QKInterfaceExportBitmapToData(data_ctx, bitmap, kQKImageExportPaletteIndexCode, nullptr, true,
                                               nullptr, data));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(uint32_t(kQKImageErrorExportFailed), QKTestLastExecutionError());
    QKValueRelease(file);
    QKValueRelease(mask);
    QKImageBitmapDestroy(bitmap);
}

TEST_F(InterfaceImages, NothingIsOpenedBeforeTheChecksAndAMaskThatCannotBeOpenedStopsFirst) {
    QKImageBitmap *bitmap = Bitmap({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030});
    ASSERT_NE(nullptr, bitmap);
    QKStringRef file = nullptr, mask = nullptr;
    StackFileServices::Make((folder / "out.png").generic_string(), file);
    StackFileServices::Make((folder / "no folder" / "out.pbm").generic_string(), mask);
    {
        QKExecutionContext ctx(stack);
        EXPECT_FALSE(QKInterfaceExportBitmapToFile(ctx, bitmap, kQKImageExportPNG, nullptr, true, nullptr, file, mask));
        EXPECT_EQ(uint32_t(kQKImageErrorExportOpenFile), QKTestLastExecutionError());
        EXPECT_FALSE(exists("out.png"));
    }
    QKTestClearExecutionErrors();
    QKSecureModeForbidAll();
    {
        QKExecutionContext ctx(stack);
        EXPECT_FALSE(QKInterfaceExportBitmapToFile(ctx, bitmap, kQKImageExportPNG, nullptr, true, nullptr, file, nullptr));
        EXPECT_EQ(679u, QKTestLastExecutionError());
        EXPECT_FALSE(exists("out.png"));
        // Data needs no disk.
        QKDataRef data = nullptr;
        EXPECT_TRUE(QKInterfaceExportBitmapToData(ctx, bitmap, kQKImageExportPNG, nullptr, true, nullptr, data));
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(0, memcmp("\x89PNG", QKDataGetBytePtr(data), 4));
        QKValueRelease(data);
    }
    QKValueRelease(file);
    QKValueRelease(mask);
    QKImageBitmapDestroy(bitmap);
}

} // namespace
