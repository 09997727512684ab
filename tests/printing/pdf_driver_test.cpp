// The PDF driver library over cairo: pages printed through the custom printer into a file,
// read back with poppler's tools: the page size (swapped when landscape), the pixels at 72
// and 144 dpi against the drawing's own colours, the destinations, links and the outline.
#ifdef QK_PDF_DRIVER_PATH

#include "engine_world.h"
#include "support/host_tools.h"

#include "exec/custom_printer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qk_host_tools;

QKColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return QKColor{0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257),
                   uint16_t(b * 257), 0};
}

// A PPM's pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool read(const std::string &path) {
        FILE *f = std::fopen(path.c_str(), "rb");
        if (f == nullptr)
            return false;
        int max = 0;
        bool ok = std::fscanf(f, "P6 %d %d %d", &width, &height, &max) == 3 && max == 255;
        std::fgetc(f);
        rgb.resize(size_t(width) * height * 3);
        ok = ok && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
        std::fclose(f);
        return ok;
    }
    std::string at(int x, int y) const {
        const unsigned char *p = &rgb[(size_t(y) * width + x) * 3];
        char t[16];
        std::snprintf(t, sizeof t, "%02x%02x%02x", p[0], p[1], p[2]);
        return t;
    }
};

class PDFDriver : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        std::error_code e;
        std::filesystem::create_directories(kTmp, e);
#ifdef _WIN32
        m_module = LoadLibraryA((std::string("Z:") + QK_PDF_DRIVER_PATH).c_str());
        ASSERT_NE(m_module, nullptr) << GetLastError();
        auto create = reinterpret_cast<QKCustomPrinterCreateFunction>(
            reinterpret_cast<void *>(GetProcAddress(m_module, "QKCustomPrinterCreate")));
#else
        m_module = dlopen(QK_PDF_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        auto create = reinterpret_cast<QKCustomPrinterCreateFunction>(dlsym(m_module, "QKCustomPrinterCreate"));
#endif
        ASSERT_NE(create, nullptr);
        m_create = create;
        QKCustomPrinter::setCreateFunctionForTesting(create);
        if (!HaveTool("pdfinfo") || !HaveTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils are not installed (deps/install-tools.sh host)";
    }
    void TearDown() override {
        QKCustomPrinter::setCreateFunctionForTesting(nullptr);
        EngineWorld::TearDown();
    }
    // Prints one page of the drawing into the file; answers the device results.
    std::string print(const std::string &file, int32_t orientation, void (*draw)(QKDrawingContext &)) {
        QKStringRef name = nullptr, out = nullptr;
        QKStringCreateWithCString("pdf", name);
        QKStringCreateWithCString(file.c_str(), out);
        QKCustomPrinter *p = QKCustomPrinter::create(name, out, nullptr);
        QKValueRelease(name);
        QKValueRelease(out);
        if (p == nullptr)
            return "no printer";
        p->setPageOrientation(orientation);
        QKRectangle page = p->getPageRectangle();
        QKPrintJobDevice *device = nullptr;
        std::string results = std::to_string(p->openDevice(nullptr, device));
        if (device != nullptr) {
            QKDrawingContext *context = nullptr;
            QKPrinterRectangle all = {0, 0, double(page.width), double(page.height)};
            results += std::to_string(device->beginArea(all, all, context));
            if (context != nullptr) {
                draw(*context);
                results += std::to_string(device->endArea(context));
            }
            results += std::to_string(device->anchor("top", 10, 10));
            results += std::to_string(device->link("https://example.com/", {50, 60, 150, 90}, 2));
            results += std::to_string(device->bookmark("Chapter", 10, 10, 0, false));
            results += std::to_string(device->endPage());
            results += std::to_string(p->closeDevice(device));
        }
        delete p;
        return results;
    }
#ifdef _WIN32
    HMODULE m_module = nullptr;
#else
    void *m_module = nullptr;
#endif
    QKCustomPrinterCreateFunction m_create = nullptr;
};

void Drawing(QKDrawingContext &c) {
    c.setForeground(Rgb(255, 255, 255));
    c.fillRect({0, 0, 612, 792}, false);
    c.setForeground(Rgb(255, 0, 0));
    c.fillRect({100, 100, 200, 100}, false);
    c.setForeground(Rgb(0, 0, 255));
    c.setOpacity(128);
    c.beginLayer(false);
    c.setOpacity(255);
    c.fillRect({400, 300, 100, 100}, false);
    c.endLayer();
    c.setForeground(Rgb(0, 128, 0));
    c.setLineAttributes(4, 0, kQKCapButt, kQKJoinMiter);
    c.drawRect({100, 400, 200, 200}, true);
}

TEST_F(PDFDriver, PagesCarrySizePixelsAnchorsLinksAndTheOutline) {
    std::string file = kTmp + "/print_portrait.pdf";
    EXPECT_EQ(print(file, 0, Drawing), "00000000");
    std::string info = Shell("pdfinfo '" + ToolPath(file) + "'");
    EXPECT_NE(info.find(" 612 x 792 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    for (int dpi : {72, 144}) {
        std::string base = kTmp + "/print_portrait_" + std::to_string(dpi);
        Shell("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + ToolPath(file) + "' '" + ToolPath(base) + "'");
        Picture picture;
        ASSERT_TRUE(picture.read(base + ".ppm")) << dpi;
        int k = dpi / 72;
        EXPECT_EQ(picture.width, 612 * k);
        EXPECT_EQ(picture.at(200 * k, 150 * k), "ff0000") << dpi; // the red fill
        EXPECT_EQ(picture.at(50 * k, 50 * k), "ffffff") << dpi;
        // The blue square at half opacity over white: 127 or 128 in red and green.
        std::string half = picture.at(450 * k, 350 * k);
        EXPECT_TRUE(half == "7f7fff" || half == "8080ff" || half == "7f7ffe") << half;
        // The green frame drawn inside its rectangle, 4 wide: at x 101, not at 105.
        EXPECT_EQ(picture.at(101 * k, 500 * k), "008000") << dpi;
        EXPECT_EQ(picture.at(106 * k, 500 * k), "ffffff") << dpi;
        std::remove((base + ".ppm").c_str());
    }
    std::string dests = Shell("pdfinfo -dests '" + ToolPath(file) + "'");
    EXPECT_NE(dests.find("top"), std::string::npos) << dests;
    if (HaveTool("pdftohtml")) {
        std::string xml = Shell("pdftohtml -xml -stdout -i -q '" + ToolPath(file) + "'");
        EXPECT_NE(xml.find("<item page=\"1\">Chapter</item>"), std::string::npos) << xml;
    }
    // The link's annotation: poppler's XML lists links over text only, so read the object.
    std::string bytes = ReadAll(file);
    EXPECT_NE(bytes.find("/URI (https://example.com/)"), std::string::npos);
    EXPECT_NE(bytes.find("/Subtype /Link"), std::string::npos);
    std::remove(file.c_str());
}

#ifdef _WIN32
// Glyph runs in a GDI font with every shape of cluster map the engine hands over: one glyph
// a character, two characters on one glyph, a right-to-left map and one that does not fit the
// glyphs. Each is drawn and leaves the document sound (cairo refuses text without clusters
// that cover it, and then nothing more reaches the file); pdftotext reads the words back.
TEST_F(PDFDriver, GlyphRunsOfEveryClusterMapReachTheFileAsText) {
    if (!HaveTool("pdftotext") || !HaveTool("pdffonts"))
        GTEST_SKIP() << "poppler-utils are not installed";
    HFONT font = CreateFontW(-24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    ASSERT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    struct Case {
        const wchar_t *text;
        std::vector<uint32_t> clusters; // per UTF-16 unit
        uint32_t glyphs;                // the first this many glyphs of the text
    } cases[] = {
        {L"Alpha", {0, 1, 2, 3, 4}, 5},
        {L"Beta", {0, 1, 1, 2}, 3},       // "et" on one glyph
        {L"Gamma", {4, 3, 2, 1, 0}, 5},   // right to left
        {L"Delta", {0, 1, 9, 2, 3}, 5},   // a start past the glyphs
        {L"Eps\U0001D400", {0, 1, 2, 3, 3}, 4}, // a character beyond the basic plane
    };
    QKCustomPrinterDriver *driver = m_create();
    ASSERT_NE(driver, nullptr);
    std::string file = kTmp + "/print_glyphs.pdf";
    ASSERT_TRUE(driver->beginDocument({"glyphs", file.c_str(), 0, nullptr, nullptr}));
    ASSERT_TRUE(driver->beginPage({612, 792, 1}));
    QKCustomPrinterPaint black{};
    black.kind = kQKCustomPrinterPaintSolid;
    double y = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.clusters.size() << " units");
        size_t units = std::wcslen(c.text);
        ASSERT_EQ(units, c.clusters.size());
        std::vector<WORD> indices(units);
        GetGlyphIndicesW(dc, c.text, int(units), indices.data(), 0);
        // Placed as GDI advances them, so that pdftotext reads each run as one word.
        std::vector<int> ends(units);
        SIZE size;
        GetTextExtentExPointW(dc, c.text, int(units), 0, nullptr, ends.data(), &size);
        std::vector<QKCustomPrinterGlyph> glyphs;
        for (uint32_t i = 0; i < c.glyphs; ++i)
            glyphs.push_back({indices[i], 72.0 + (i > 0 ? ends[i - 1] : 0), y});
        int bytes = WideCharToMultiByte(CP_UTF8, 0, c.text, int(units), nullptr, 0, nullptr, nullptr);
        std::string utf8(size_t(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, c.text, int(units), utf8.data(), bytes, nullptr, nullptr);
        EXPECT_TRUE(driver->drawGlyphs(glyphs.data(), c.glyphs, utf8.data(), uint32_t(utf8.size()), c.clusters.data(),
                                       {24, font}, black, {1, 0, 0, 1, 0, 0}, {0, 0, 612, 792}));
        EXPECT_FALSE(driver->failed());
        y += 40;
    }
    EXPECT_TRUE(driver->endPage());
    EXPECT_TRUE(driver->endDocument());
    driver->destroy();
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    std::string fonts = Shell("pdffonts '" + ToolPath(file) + "'");
    EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;
    std::string text = Shell("pdftotext '" + ToolPath(file) + "' -");
    for (const char *word : {"Alpha", "Beta", "Gamma", "Delta", "Eps"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    std::remove(file.c_str());
}
#endif

TEST_F(PDFDriver, LandscapePagesAreSwapped) {
    std::string file = kTmp + "/print_landscape.pdf";
    EXPECT_EQ(print(file, 2, [](QKDrawingContext &c) { c.fillRect({0, 0, 10, 10}, false); }), "00000000");
    std::string info = Shell("pdfinfo '" + ToolPath(file) + "'");
    EXPECT_NE(info.find(" 792 x 612 pts"), std::string::npos) << info;
    std::remove(file.c_str());
}

} // namespace

#endif
