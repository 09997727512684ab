// The EPS control: the header parse over a table of texts and DOS-EPS files (damaged ones
// included), ImageMagick's own EPS and EPSI files (made at build time), the scales a new
// rectangle gives, the record's round trips at 1300, 2000 and 7000 with and without a
// preview and cut at every byte, the copy and the frame's pixels.
#include "objects/object_test_support.h"
#include "support/record_io.h"

#include "controls/eps.h"
#include "formats/stream_primitives.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "images/image.h"
#include "objects/object_record.h"
#include "platform/services/file_handle.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/record_children.h"
#include "stacks/stack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[size_t(i)] = char(v >> (8 * i));
    return s;
}

// A DOS-EPS file: the 30-byte header, the PostScript, then a stand-in TIFF preview.
std::string DosEps(const std::string &ps, uint32_t start = 30, int64_t length = -1) {
    std::string tiff = "II*\0fake-preview";
    std::string h = "\xC5\xD0\xD3\xC6" + Le32(start) + Le32(length < 0 ? uint32_t(ps.size()) : uint32_t(length)) +
                    Le32(0) + Le32(0) + Le32(uint32_t(30 + ps.size())) + Le32(uint32_t(tiff.size())) + "\xFF\xFF";
    return h + ps + tiff;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EPSControl : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    void TearDown() override {
        QKstackfileversion = 7000;
        ObjectWorld::TearDown();
    }
    // Imports the bytes as a file named by the path; the answer of the import.
    bool import(QKEPS &eps, const std::string &bytes, const char *path = "disk/folder/picture.eps") {
        QKMemoryFileHandle stream(bytes.data(), uint32_t(bytes.size()));
        QKStringRef p = Str(path);
        bool ok = eps.importFromStream(p, &stream);
        QKValueRelease(p);
        return ok;
    }
    std::string text(const QKEPS &eps) { return std::string(eps.getPostScript(), eps.getPostScriptSize()); }

    std::string save(QKControl *control, uint32_t version) { return SaveControlRecord(control, version); }
    QKEPS *load(const std::string &bytes, uint32_t version, uint32_t &r_status) {
        return static_cast<QKEPS *>(LoadControlRecord(bytes, version, r_status));
    }
};

struct HeaderCase {
    const char *name;
    std::string text;
    int16_t ox, oy;
    uint16_t width, height;
    std::vector<uint32_t> pages;
    std::string kept; // the text after the parse; empty: unchanged
};

TEST_F(EPSControl, HeaderParse) {
    std::string three = "%!PS\n%%Pages: 3\n%%Page: 1 1\nA\n%%Page: 2 2\nB\n%%Page: 3 3\nC\n";
    std::string preview = "%!PS\n%%BeginPreview: 2 1 1 1\n% C0\n%%EndPreview\n%%BoundingBox: 0 0 5 6\nx\n";
    const HeaderCase cases[] = {
        {"plain", "%!PS\n%%BoundingBox: 0 0 200 100\n", 0, 0, 200, 100, {}, ""},
        {"origin", "%!PS\n%%BoundingBox: 10 20 110.9 70.2\n", 10, 20, 100, 50, {}, ""},
        {"imagemagick zeros", "%!PS\n%%BoundingBox: -0 -0 20 10\n", 0, 0, 20, 10, {}, ""},
        {"atend", "%!PS\n%%BoundingBox: (atend)\n%%Page: 1 1\nx\n%%Trailer\n%%BoundingBox: 3 4 33 44\n", 3, 4, 30, 40,
         {28}, ""},
        {"atend with nothing after it", "%!PS\n%%BoundingBox: (atend)", 0, 0, 612, 792, {}, ""},
        {"atend without a second box", "%!PS\n%%BoundingBox: (atend)\n%%EOF\n", 0, 0, 612, 792, {}, ""},
        {"three numbers", "%!PS\n%%BoundingBox: 0 0 200\n", 0, 0, 612, 792, {}, ""},
        {"not numbers", "%!PS\n%%BoundingBox: a b c d\n", 0, 0, 612, 792, {}, ""},
        {"inverted", "%!PS\n%%BoundingBox: 100 100 50 50\n", 0, 0, 612, 792, {}, ""},
        {"flat", "%!PS\n%%BoundingBox: 0 0 0 50\n", 0, 0, 612, 792, {}, ""},
        {"too wide", "%!PS\n%%BoundingBox: 0 0 70000 10\n", 0, 0, 612, 792, {}, ""},
        {"far origin", "%!PS\n%%BoundingBox: -40000 5 -39000 15\n", -32768, 5, 1000, 10, {}, ""},
        {"no box at the very start", "%%BoundingBox: 0 0 9 9\n", 0, 0, 612, 792, {}, ""},
        {"three pages", three, 0, 0, 612, 792, {16, 30, 44}, ""},
        {"pages is no page", "%!PS\n%%Pages: 2\n", 0, 0, 612, 792, {}, ""},
        {"preview removed", preview, 0, 0, 5, 6, {}, "%!PS\n%%BoundingBox: 0 0 5 6\nx\n"},
        {"unended preview stays", "%!PS\n%%BeginPreview: 1 1 1 1\n%%BoundingBox: 0 0 7 8\n", 0, 0, 7, 8, {}, ""},
        {"empty", "", 0, 0, 612, 792, {}, ""},
    };
    for (const HeaderCase &c : cases) {
        QKEPS eps;
        ASSERT_TRUE(import(eps, c.text)) << c.name;
        EXPECT_EQ(eps.getOriginX(), c.ox) << c.name;
        EXPECT_EQ(eps.getOriginY(), c.oy) << c.name;
        EXPECT_EQ(eps.getPageWidth(), c.width) << c.name;
        EXPECT_EQ(eps.getPageHeight(), c.height) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(eps.getPageOffsets(), eps.getPageOffsets() + eps.getPageCount()), c.pages)
            << c.name;
        for (uint32_t offset : c.pages)
            EXPECT_EQ(std::string(eps.getPostScript() + offset, 7), "%%Page:") << c.name;
        EXPECT_EQ(text(eps), c.kept.empty() ? c.text : c.kept) << c.name;
        EXPECT_EQ(eps.getPostScript()[eps.getPostScriptSize()], 0) << c.name;
        EXPECT_EQ(Text(QKNameGetString(eps.getName())), "picture.eps") << c.name;
        // The control is sized from the page and the scales, with the border around.
        ASSERT_TRUE(eps.getFlag(kQKObjectFlagShowBorder));
        int border = 2 * eps.getBorderWidth();
        EXPECT_EQ(eps.getRect().width, uint16_t(std::trunc(c.width * 0.5 / QKepsxfactor) + border)) << c.name;
        EXPECT_EQ(eps.getRect().height, uint16_t(std::trunc(c.height * 0.5 / QKepsyfactor) + border)) << c.name;
    }
}

TEST_F(EPSControl, DosEpsKeepsItsPostScriptOnly) {
    std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n%%Page: 1 1\nshowpage\n";
    QKEPS eps;
    ASSERT_TRUE(import(eps, DosEps(ps), "only-a-name.eps"));
    EXPECT_EQ(text(eps), ps);
    EXPECT_EQ(eps.getPostScript()[ps.size()], 0);
    EXPECT_EQ(eps.getPageWidth(), 40);
    EXPECT_EQ(eps.getPageCount(), 1);
    EXPECT_EQ(Text(QKNameGetString(eps.getName())), "only-a-name.eps");
}

// A header or section past the data's end fails the import and keeps nothing.
TEST_F(EPSControl, DamagedDosEpsFails) {
    std::string ps = "%!PS\n%%BoundingBox: 0 0 40 30\n";
    std::string whole = DosEps(ps);
    const std::pair<const char *, std::string> cases[] = {
        {"start past the end", DosEps(ps, uint32_t(whole.size() + 1))},
        {"length past the end", DosEps(ps, 30, int64_t(whole.size()))},
        {"start near 2^32", DosEps(ps, 0xFFFFFFF0u, 100)},
        {"length near 2^32", DosEps(ps, 30, 0xFFFFFFF0u)},
        {"header cut", std::string("\xC5\xD0\xD3\xC6\x1E\0\0\0\x05", 9)},
        {"magic alone", std::string("\xC5")},
    };
    for (const auto &c : cases) {
        QKEPS eps;
        eps.assignNameFromCString("before");
        EXPECT_FALSE(import(eps, c.second)) << c.first;
        EXPECT_EQ(eps.getPostScriptSize(), 0u) << c.first;
        EXPECT_EQ(eps.getPageWidth(), 612) << c.first;
        EXPECT_EQ(Text(QKNameGetString(eps.getName())), "before") << c.first;
    }
    // The section may end exactly at the data's end.
    std::string exact = DosEps(ps);
    exact.resize(30 + ps.size());
    QKEPS eps;
    EXPECT_TRUE(import(eps, exact));
    EXPECT_EQ(text(eps), ps);
}

// Files ImageMagick wrote at build time: an EPS, an EPSI with its preview, and DOS-EPS files
// around them (tests/controls/fixtures/make_eps.py).
TEST_F(EPSControl, ImageMagickFiles) {
    const char *folder = std::getenv("QK_EPS_FIXTURES");
    ASSERT_NE(folder, nullptr) << "QK_EPS_FIXTURES names the folder of the built fixtures";
    std::string dir = std::string(folder) + "/";
    for (const char *name : {"red.eps", "red.epsi", "red-dos.eps", "red-epsi-dos.eps"}) {
        std::string bytes = ReadFile(dir + name);
        ASSERT_GT(bytes.size(), 100u) << name;
        QKEPS eps;
        ASSERT_TRUE(import(eps, bytes)) << name;
        EXPECT_EQ(eps.getPageWidth(), 20) << name;
        EXPECT_EQ(eps.getPageHeight(), 10) << name;
        EXPECT_EQ(eps.getOriginX(), 0) << name;
        EXPECT_EQ(eps.getPageCount(), 1) << name;
        std::string t = text(eps);
        EXPECT_EQ(t.rfind("%!PS-Adobe", 0), 0u) << name << ": the text starts with the PostScript";
        EXPECT_EQ(t.find("%%BeginPreview"), std::string::npos) << name;
        EXPECT_EQ(t.find("II*"), std::string::npos) << name << ": no preview section of the DOS-EPS file";
        EXPECT_EQ(t.substr(eps.getPageOffsets()[0], 7), "%%Page:") << name;
    }
    std::string bad = ReadFile(dir + "red-dos-cut.eps");
    ASSERT_FALSE(bad.empty());
    QKEPS eps;
    EXPECT_FALSE(import(eps, bad));
}

TEST_F(EPSControl, NewRectanglesRefitTheScales) {
    QKEPS eps;
    ASSERT_TRUE(import(eps, "%!PS\n%%BoundingBox: 0 0 200 100\n"));
    eps.setFlag(false, kQKObjectFlagShowBorder);
    // One scale: relatively wider than the page scales by the height.
    eps.setRect({0, 0, 400, 100});
    EXPECT_DOUBLE_EQ(eps.getXScale(), QKepsxfactor * 100 / 100);
    EXPECT_DOUBLE_EQ(eps.getYScale(), eps.getXScale());
    // Taller: by the width.
    eps.setRect({0, 0, 100, 400});
    EXPECT_DOUBLE_EQ(eps.getXScale(), QKepsxfactor * 100 / 200);
    // A move keeps them.
    eps.setRect({50, 60, 100, 400});
    EXPECT_DOUBLE_EQ(eps.getXScale(), QKepsxfactor * 100 / 200);
    // Separate scales, inside the border.
    eps.setFlag(true, kQKEPSFlagSeparateScales);
    eps.setFlag(true, kQKObjectFlagShowBorder);
    uint8_t b = eps.getBorderWidth();
    eps.setRect({0, 0, uint16_t(300 + 2 * b), uint16_t(50 + 2 * b)});
    EXPECT_DOUBLE_EQ(eps.getXScale(), 300 * QKepsxfactor / 200);
    EXPECT_DOUBLE_EQ(eps.getYScale(), 50 * QKepsyfactor / 100);
}

// A record may hold a page without extent: resizing keeps the scales instead of dividing
// by zero.
TEST_F(EPSControl, PageWithoutExtentKeepsTheScales) {
    QKEPS eps;
    eps.setScales(0.25, 0.25);
    std::string bytes = save(&eps, 7000);
    uint32_t status;
    std::string patched = bytes;
    // The u16 612 (02 64) followed by 792 (03 18) is unique in the record.
    size_t at = patched.find(std::string("\x02\x64\x03\x18", 4));
    ASSERT_NE(at, std::string::npos);
    patched[at] = 0, patched[at + 1] = 0;
    QKEPS *copy = load(patched, 7000, status);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPageWidth(), 0);
    double kept = copy->getXScale();
    copy->setRect({0, 0, 77, 88});
    EXPECT_EQ(copy->getXScale(), kept);
    EXPECT_TRUE(std::isfinite(copy->getYScale()));
    delete copy;
}

TEST_F(EPSControl, RecordRoundTrips) {
    std::string ps = "%!PS\n%%BoundingBox: 1 2 301 152\n%%Page: 1 1\nx\n%%Page: 2 2\ny\n";
    for (uint32_t version : {1300u, 2000u, 7000u})
        for (bool separate : {false, true}) {
                QKEPS eps;
                ASSERT_TRUE(import(eps, ps));
                eps.setFlag(separate, kQKEPSFlagSeparateScales);
                eps.setScales(0.75, 1.5);
                std::string bytes = save(&eps, version);
                uint32_t status;
                QKEPS *back = load(bytes, version, status);
                ASSERT_NE(back, nullptr) << version;
                EXPECT_EQ(text(*back), ps);
                EXPECT_EQ(back->getPostScript()[ps.size()], 0);
                EXPECT_EQ(back->getXScale(), std::trunc(0.75 * 65535) / 65535);
                EXPECT_EQ(back->getYScale(), separate ? std::trunc(1.5 * 65535) / 65535 : back->getXScale());
                EXPECT_EQ(back->getOriginX(), 1);
                EXPECT_EQ(back->getOriginY(), 2);
                EXPECT_EQ(back->getPageWidth(), 300);
                EXPECT_EQ(back->getPageHeight(), 150);
                if (version > 1300) {
                    ASSERT_EQ(back->getPageCount(), 2);
                    EXPECT_EQ(back->getPageOffsets()[1], eps.getPageOffsets()[1]);
                } else
                    EXPECT_EQ(back->getPageCount(), 0) << "files of 1300 keep no pages";
                EXPECT_EQ(save(back, version), bytes) << "saved again, the record is the same";
                delete back;
            }
}

// A preview image travels in the record behind its own tag and is copied with the control.
TEST_F(EPSControl, PreviewTravelsAndCopies) {
    QKEPS eps;
    ASSERT_TRUE(import(eps, "%!PS\n%%BoundingBox: 0 0 30 20\n"));
    // A record with the preview flag and an image record after the page size.
    std::string plain = save(&eps, 7000);
    QKImage image;
    image.setRect({3, 4, 12, 7});
    image.assignNameFromCString("preview");
    std::string image_record = save(&image, 7000);
    image_record.pop_back(); // its end tag
    eps.setFlag(true, kQKEPSFlagHasPreview);
    std::string flagged = save(&eps, 7000);
    EXPECT_EQ(flagged.size(), plain.size()) << "a flag without a preview is dropped at save";
    EXPECT_FALSE(eps.getFlag(kQKEPSFlagHasPreview));
    // A file with a preview: the flag set in the object record's flags word and the image
    // record after the page size.
    uint32_t status;
    // The page size (00 1E 00 14) ends the fixed part; the image record goes after it.
    size_t at = plain.find(std::string("\x00\x1E\x00\x14", 4));
    ASSERT_NE(at, std::string::npos);
    std::string with = plain.substr(0, at + 4) + image_record + plain.substr(at + 4);
    uint32_t flags = eps.getFlags();
    std::string word = {char(flags >> 24), char(flags >> 16), char(flags >> 8), char(flags)};
    size_t f = with.find(word);
    ASSERT_NE(f, std::string::npos);
    uint32_t set = flags | kQKEPSFlagHasPreview;
    with[f + 2] = char(set >> 8);
    QKEPS *back = load(with, 7000, status);
    ASSERT_NE(back, nullptr) << status;
    ASSERT_NE(back->getPreview(), nullptr);
    EXPECT_EQ(back->getPreview()->getParent(), back);
    EXPECT_EQ(back->getPreview()->getRect().width, 12);
    EXPECT_EQ(save(back, 7000), with) << "saved again with its preview";
    QKControl *copy = back->clone(false, 0, 0);
    ASSERT_NE(copy, nullptr);
    QKEPS *c = static_cast<QKEPS *>(copy);
    ASSERT_NE(c->getPreview(), nullptr);
    EXPECT_NE(c->getPreview(), back->getPreview());
    EXPECT_EQ(c->getPreview()->getParent(), c);
    EXPECT_EQ(text(*c), text(*back));
    EXPECT_EQ(c->getPageWidth(), 30);
    delete copy;
    delete back;
    // A preview flag with something else than an image record fails.
    std::string wrong = with;
    wrong[at + 4] = char(kQKRecordTagButton);
    EXPECT_EQ(load(wrong, 7000, status), nullptr);
    EXPECT_EQ(status, kQKStreamError);
}

// Cut at every byte, a record fails with a stream status and makes nothing; a PostScript
// size beyond the bytes left fails before anything is allocated.
TEST_F(EPSControl, CutAndOversizedRecordsFail) {
    QKEPS eps;
    ASSERT_TRUE(import(eps, "%!PS\n%%BoundingBox: 0 0 30 20\n%%Page: 1 1\n"));
    std::string bytes = save(&eps, 7000);
    bytes.pop_back();
    for (size_t n = 1; n < bytes.size(); n++) {
        uint32_t status;
        QKEPS *back = load(bytes.substr(0, n), 7000, status);
        EXPECT_EQ(back, nullptr) << n;
        EXPECT_NE(status, kQKStreamOk) << n;
        delete back;
    }
    size_t at = bytes.find("%!PS");
    ASSERT_NE(at, std::string::npos);
    at -= 4; // the size before the text
    for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x28u + 10000}) {
        std::string big = bytes;
        big[at] = char(size >> 24), big[at + 1] = char(size >> 16), big[at + 2] = char(size >> 8), big[at + 3] = char(size);
        uint32_t status;
        EXPECT_EQ(load(big, 7000, status), nullptr);
        EXPECT_EQ(status, kQKStreamError);
    }
}

// Scales past the 32-bit range saturate instead of wrapping.
TEST_F(EPSControl, HugeScalesSaturate) {
    QKEPS eps;
    eps.setFlag(true, kQKEPSFlagSeparateScales);
    eps.setScales(1e12, -1e12);
    uint32_t status;
    QKEPS *back = load(save(&eps, 7000), 7000, status);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getXScale(), double(INT32_MAX) / 65535);
    EXPECT_EQ(back->getYScale(), double(INT32_MIN) / 65535);
    delete back;
}

TEST_F(EPSControl, CopyKeepsEverything) {
    QKEPS eps;
    ASSERT_TRUE(import(eps, "%!PS\n%%BoundingBox: 5 6 25 16\n%%Page: 1 1\nz\n"));
    eps.setScales(0.3, 0.3);
    QKControl *copy = eps.clone(false, 0, 0);
    ASSERT_NE(copy, nullptr);
    QKEPS *c = static_cast<QKEPS *>(copy);
    EXPECT_EQ(text(*c), text(eps));
    EXPECT_NE(c->getPostScript(), eps.getPostScript());
    EXPECT_EQ(c->getXScale(), 0.3);
    EXPECT_EQ(c->getOriginX(), 5);
    EXPECT_EQ(c->getPageWidth(), 20);
    ASSERT_EQ(c->getPageCount(), 1);
    EXPECT_EQ(c->getPageOffsets()[0], eps.getPageOffsets()[0]);
    EXPECT_STREQ(c->getProlog(), "");
    EXPECT_EQ(c->getTypeString(), std::string("EPS"));
    delete copy;
}

// The frame: the inner rectangle filled with the background when opaque, the dashed
// diagonals while moving, the border around.
class EPSDrawing : public EPSControl {
protected:
    static constexpr uint32_t W = 40, H = 30;
    std::vector<uint32_t> draw(QKEPS &eps) {
        std::vector<uint32_t> pixels(W * H, 0);
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            black = Word(dc.getBlack());
            white = Word(dc.getWhite());
            eps.draw(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)});
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }
    static uint32_t Word(const QKColor &c) {
        return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    }
    uint32_t black = 0, white = 0;
};

TEST_F(EPSDrawing, TheFrameOnly) {
    QKEPS eps;
    eps.QKObject::setRect({5, 4, 20, 12});
    eps.setFlag(true, kQKObjectFlagOpaque);
    eps.setFlag(false, kQKObjectFlagShowBorder);
    eps.setColorSlot(kQKColorSlotBack, QKColor{0x2040A0, 0x2020, 0x4040, 0xA0A0, 7}, nullptr);
    std::vector<uint32_t> p = draw(eps);
    auto at = [&](int x, int y) { return p[size_t(y) * W + size_t(x)]; };
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++) {
            bool inside = x >= 5 && x < 25 && y >= 4 && y < 16;
            ASSERT_EQ(at(int(x), int(y)), inside ? 0xFF2040A0u : 0u) << x << "," << y;
        }
    // Moving: the diagonals in black and white over the fill, corner to corner.
    eps.setState(true, kQKControlStateMoving);
    p = draw(eps);
    // The context's dash list is empty here, so the double dash is one solid line in the
    // first colour; every changed pixel lies inside the rectangle, on a diagonal.
    int drawn = 0;
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++) {
            uint32_t v = at(int(x), int(y));
            bool inside = x >= 5 && x < 25 && y >= 4 && y < 16;
            if (!inside) {
                ASSERT_EQ(v, 0u) << x << "," << y;
                continue;
            }
            if (v == 0xFF2040A0u)
                continue;
            ASSERT_TRUE(v == black || v == white) << x << "," << y;
            drawn++;
            // Within a pixel of the line from (5, 4) to (24, 15) or from (24, 4) to (5, 15).
            double t = (double(y) - 4) / 11;
            double d1 = std::fabs(double(x) - (5 + 19 * t)), d2 = std::fabs(double(x) - (24 - 19 * t));
            EXPECT_LE(std::min(d1, d2), 1.5) << x << "," << y;
        }
    EXPECT_EQ(at(5, 4), black);
    EXPECT_GE(drawn, 2 * 18) << "both diagonals";
    EXPECT_LE(drawn, 2 * 26);
    eps.setState(false, kQKControlStateMoving);
    // Transparent with a border: only the border's pixels change.
    eps.setFlag(false, kQKObjectFlagOpaque);
    eps.setFlag(true, kQKObjectFlagShowBorder);
    p = draw(eps);
    EXPECT_NE(at(5, 4), 0u);
    EXPECT_NE(at(24, 15), 0u);
    EXPECT_EQ(at(14, 9), 0u);
    EXPECT_EQ(at(4, 4), 0u);
}

} // namespace

namespace {

// A display that reports the millimetres and pixels a test gives.
class MeasuredDisplay : public QKDisplay {
public:
    uint16_t mm_w, mm_h, px_w, px_h;
    MeasuredDisplay(uint16_t a, uint16_t b, uint16_t c, uint16_t d) : mm_w(a), mm_h(b), px_w(c), px_h(d) {}
    uint16_t getWidthMM() override { return mm_w; }
    uint16_t getHeightMM() override { return mm_h; }
    uint16_t getScreenWidth() override { return px_w; }
    uint16_t getScreenHeight() override { return px_h; }
};

// Points per pixel from the display at every construction; a display that reports no size,
// or the base display's placeholder screen of 1 mm and 1 pixel, gives 72 / 96 instead of a
// division by zero or a point of nearly three pixels.
TEST_F(EPSControl, FactorsComeFromTheDisplay) {
    QKDisplay *saved = QKdisplay;
    struct Case {
        uint16_t mm_w, mm_h, px_w, px_h;
        double x, y;
    } cases[] = {
        {300, 200, 1200, 900, 300 * 72.0 / (1200 * 25.4), 200 * 72.0 / (900 * 25.4)},
        {0, 200, 1200, 900, 0.75, 200 * 72.0 / (900 * 25.4)},
        {300, 200, 0, 0, 0.75, 0.75},
        {1, 1, 1, 1, 0.75, 0.75},
        {2, 200, 8, 900, 2 * 72.0 / (8 * 25.4), 200 * 72.0 / (900 * 25.4)},
    };
    for (const Case &c : cases) {
        MeasuredDisplay display(c.mm_w, c.mm_h, c.px_w, c.px_h);
        QKdisplay = &display;
        QKEPS eps;
        EXPECT_DOUBLE_EQ(QKepsxfactor, c.x);
        EXPECT_DOUBLE_EQ(QKepsyfactor, c.y);
        int border = eps.getFlag(kQKObjectFlagShowBorder) ? 2 * eps.getBorderWidth() : 0;
        EXPECT_EQ(eps.getRect().width, uint16_t(std::trunc(612 * 0.5 / c.x) + border));
        EXPECT_EQ(eps.getRect().height, uint16_t(std::trunc(792 * 0.5 / c.y) + border));
        QKdisplay = saved;
    }
    QKEPSComputeFactors();
}

} // namespace
