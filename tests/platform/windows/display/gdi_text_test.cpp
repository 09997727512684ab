// The graphics layer's text through GDI itself, with GDI as the oracle: each case makes the
// same font in a device context of its own and compares what the graphics layer measured,
// drew or outlined with what GDI gives there.
#include "platform/windows/display/gdi_text.h"

#include "display_test_support.h"

#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 120, kHeight = 30;

// GDI's provider installed, with fresh device contexts and cache.
class GdiText : public testing::Test {
protected:
    void SetUp() override {
        QKGfxInitialize(); // blend modes (no provider yet: no device contexts)
        QKGfxTextContextsFinalize();
        QKGfxTextCacheFinalize();
        QKWindowsInstallGdiTextProvider();
        ASSERT_TRUE(QKGfxTextContextsInitialize());
        ASSERT_TRUE(QKGfxTextCacheInitialize());
        m_font = MakeFont(-14);
        ASSERT_NE(m_font, nullptr);
        m_dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(m_dc, nullptr);
        SetGraphicsMode(m_dc, GM_ADVANCED);
        SelectObject(m_dc, m_font);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(m_dc, LF_FACESIZE, face);
        ASSERT_STREQ(face, L"Tahoma"); // fonts-wine's, in the test prefix
        TEXTMETRICW metrics;
        ASSERT_TRUE(GetTextMetricsW(m_dc, &metrics));
        m_ascent = metrics.tmAscent;
    }
    void TearDown() override {
        QKGfxTextContextsFinalize();
        QKGfxTextCacheFinalize();
        QKGfxTextSetProvider(nullptr);
        if (m_dc != nullptr)
            DeleteDC(m_dc);
        if (m_font != nullptr)
            DeleteObject(m_font);
    }

    static HFONT MakeFont(LONG height, BYTE quality = DEFAULT_QUALITY) {
        LOGFONTW lf = {};
        lf.lfHeight = height;
        lf.lfQuality = quality;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        wcscpy(lf.lfFaceName, L"Tahoma");
        return CreateFontIndirectW(&lf);
    }

    QKGfxFont font(bool printer = false, HFONT handle = nullptr) const {
        QKGfxFont f;
        f.handle = handle != nullptr ? handle : m_font;
        f.size = 14;
        f.flags = printer ? kQKGfxFontPrinterMetrics : 0;
        return f;
    }

    HFONT m_font = nullptr;
    HDC m_dc = nullptr;
    int32_t m_ascent = 0;
};

const char16_t *U(const wchar_t *text) { return reinterpret_cast<const char16_t *>(text); }

// A top-down 32-bit section of the tests' own, selected into a context of its own.
struct Section {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t *words = nullptr;
    Section(HFONT font, const std::vector<uint32_t> &start) {
        dc = CreateCompatibleDC(nullptr);
        SetGraphicsMode(dc, GM_ADVANCED);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(kWidth), -LONG(kHeight), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        words = static_cast<uint32_t *>(bits);
        previous = SelectObject(dc, bitmap);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        memcpy(words, start.data(), start.size() * 4);
    }
    // The run with its baseline at (x, y), flushed; left to right each glyph advances by the
    // step of the run's partial extents, as the graphics layer draws it.
    void draw(const wchar_t *text, int x, int y, COLORREF colour, bool rtl = false) {
        SetTextColor(dc, colour);
        SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        std::vector<INT> steps = GdiAdvances(dc, text);
        const INT *advances = rtl ? nullptr : steps.data();
        ExtTextOutW(dc, x, y, rtl ? ETO_RTLREADING : 0, nullptr, text, UINT(wcslen(text)), advances);
        GdiFlush();
    }
    ~Section() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// The graphics layer's drawing of the run into a context over the given pixels.
std::vector<uint32_t> Drawn(const std::vector<uint32_t> &start, const wchar_t *text, float x, float y,
                            const QKGfxFont &font, QKGfxColor fill, bool rtl = false) {
    std::vector<uint32_t> words = start;
    QKGfxContextRef context = nullptr;
    EXPECT_TRUE(QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, words.data(), true, context));
    QKGfxContextSetFillRGBAColor(context, float((fill >> 16) & 0xFF) / 255, float((fill >> 8) & 0xFF) / 255,
                                 float(fill & 0xFF) / 255, 1);
    QKGfxContextDrawText(context, U(text), uint32_t(wcslen(text) * 2), x, y, font, rtl);
    EXPECT_TRUE(QKGfxContextIsValid(context));
    QKGfxContextRelease(context);
    return words;
}

uint32_t Changed(const std::vector<uint32_t> &words, const std::vector<uint32_t> &start) {
    uint32_t n = 0;
    for (size_t i = 0; i < words.size(); i++)
        n += words[i] != start[i];
    return n;
}

TEST_F(GdiText, MeasureIsTheExtentUnderTheSameScale) {
    const wchar_t *runs[] = {L"Hello", L"Wagon", L"fi", L"iiiii", L"The quick brown fox"};
    const QKGfxAffineTransform scales[] = {{1, 0, 0, 1, 0, 0}, {2, 0, 0, 2, 0, 0}, {1.5f, 0, 0, 1.5f, 0, 0},
                                           {1.25f, 0, 0, 3, 0, 0}};
    for (const QKGfxAffineTransform &t : scales)
        for (const wchar_t *run : runs) {
            XFORM form = {t.a, 0, 0, t.d, 0, 0};
            ASSERT_TRUE(SetWorldTransform(m_dc, &form));
            SIZE size;
            ASSERT_TRUE(GetTextExtentPoint32W(m_dc, run, int(wcslen(run)), &size));
            // A translation or skew in the given transform does not matter.
            QKGfxAffineTransform given = {t.a, 0.25f, 0.5f, t.d, 7, 9};
            for (int pass = 0; pass < 2; pass++) // measured, then from the cache
                EXPECT_EQ(QKGfxMeasureText(nullptr, U(run), uint32_t(wcslen(run) * 2), font(), given),
                          float(size.cx))
                    << t.a << " " << pass;
        }
    ModifyWorldTransform(m_dc, nullptr, MWT_IDENTITY);

    // A printer font: the extent of a copy at 256 pixels, scaled by 14 / 256.
    HFONT large = MakeFont(-256);
    HGDIOBJ previous = SelectObject(m_dc, large);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(m_dc, L"Wagon", 5, &size));
    SelectObject(m_dc, previous);
    DeleteObject(large);
    EXPECT_FLOAT_EQ(QKGfxMeasureText(nullptr, U(L"Wagon"), 10, font(true), {1, 0, 0, 1, 0, 0}),
                    float(size.cx) * 14 / 256);
}

// Over opaque pixels: what ExtTextOutW draws onto the same pixels, alpha 255.
TEST_F(GdiText, OpaqueRouteIsExtTextOut) {
    std::vector<uint32_t> start(kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++)
            start[y * kWidth + x] = 0xFF000000u | (0xF0 - x) << 16 | (0x80 + 4 * y) << 8 | 0xE0;
    HFONT smooth = MakeFont(-20); // antialiased: Tahoma's own table has none at 14
    struct Case {
        const wchar_t *text;
        int x, y;
        float fraction_x, fraction_y; // of the origin
        QKGfxColor fill;
        bool rtl;
        HFONT handle;
    } cases[] = {
        {L"Hello", 3, 18, 0, 0, 0x203080, false, m_font},
        {L"Wagon fjord", 1, 20, 0, 0, 0xC01010, false, smooth},
        {L"Wagon fjord", 1, 20, 0.5f, 0.25f, 0xC01010, false, smooth},
        {L"a\x05D0\x05D1", 4, 19, 0, 0, 0x000000, true, smooth},
        {L"Tail", 100, 16, 0, 0, 0x102010, false, smooth}, // cut by the right edge
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> drawn = Drawn(start, c.text, float(c.x) + c.fraction_x, float(c.y) + c.fraction_y,
                                            font(false, c.handle), c.fill, c.rtl);
        Section oracle(c.handle, start);
        XFORM shift = {1, 0, 0, 1, c.fraction_x, c.fraction_y};
        SetWorldTransform(oracle.dc, &shift);
        oracle.draw(c.text, c.x, c.y, RGB((c.fill >> 16) & 0xFF, (c.fill >> 8) & 0xFF, c.fill & 0xFF), c.rtl);
        uint32_t differ = 0;
        for (uint32_t i = 0; i < kWidth * kHeight; i++) {
            differ += (drawn[i] & 0xFFFFFF) != (oracle.words[i] & 0xFFFFFF);
            EXPECT_EQ(drawn[i] >> 24, 255u);
        }
        EXPECT_EQ(differ, 0u) << c.x << " " << c.fraction_x;
        EXPECT_GT(Changed(drawn, start), 0u);
    }
    DeleteObject(smooth);
}

// Elsewhere: the fill colour scaled by GDI's coverage of the run in white on black (light
// text) or black on white (dark text), premultiplied and rounded.
TEST_F(GdiText, CoverageRouteIsTheFormulaOverGdisRendering) {
    std::vector<uint32_t> clear(kWidth * kHeight, 0);
    HFONT smooth = MakeFont(-20); // antialiased: Tahoma's own table has none at 14
    struct Case {
        QKGfxColor fill;
        bool light;
    } cases[] = {{0xC82828, false}, {0xFFE664, true}, {0x000000, false}, {0xFFFFFF, true}};
    for (HFONT handle : {m_font, smooth})
        for (const Case &c : cases) {
            std::vector<uint32_t> drawn = Drawn(clear, L"Wagon fjord", 2.0f, 20.0f, font(false, handle), c.fill);
            Section oracle(handle, std::vector<uint32_t>(kWidth * kHeight, c.light ? 0 : 0xFFFFFF));
            oracle.draw(L"Wagon fjord", 2, 20, c.light ? RGB(255, 255, 255) : RGB(0, 0, 0));
            uint32_t differ = 0;
            for (uint32_t i = 0; i < kWidth * kHeight; i++) {
                uint32_t w = oracle.words[i];
                uint32_t coverage = (((w >> 16) & 0xFF) + ((w >> 8) & 0xFF) + (w & 0xFF)) / 3;
                if (!c.light)
                    coverage = 255 - coverage;
                uint32_t expected = 0;
                uint32_t channels[4] = {c.fill & 0xFF, (c.fill >> 8) & 0xFF, (c.fill >> 16) & 0xFF, 255};
                for (int k = 0; k < 4; k++)
                    expected |= uint32_t(std::lround(double(channels[k]) * coverage / 255.0)) << (8 * k);
                differ += drawn[i] != expected;
            }
            EXPECT_EQ(differ, 0u) << std::hex << c.fill;
            EXPECT_GT(Changed(drawn, clear), 0u);
        }
    DeleteObject(smooth);
}

// Black text over a transparent context: some alpha 255, some partial, every colour byte 0;
// over opaque white every alpha 255.
TEST_F(GdiText, AlphaOverTransparentAndOpaque) {
    HFONT smooth = MakeFont(-20); // antialiased: Tahoma's own table has none at 14
    std::vector<uint32_t> clear =
        Drawn(std::vector<uint32_t>(kWidth * kHeight, 0), L"Wagon", 2, 20, font(false, smooth), 0);
    std::vector<uint32_t> white =
        Drawn(std::vector<uint32_t>(kWidth * kHeight, 0xFFFFFFFF), L"Wagon", 2, 20, font(false, smooth), 0);
    DeleteObject(smooth);
    uint32_t full = 0, partial = 0;
    for (uint32_t i = 0; i < kWidth * kHeight; i++) {
        uint32_t alpha = clear[i] >> 24;
        full += alpha == 255;
        partial += alpha != 0 && alpha != 255;
        EXPECT_EQ(clear[i] & 0xFFFFFF, 0u);
        EXPECT_EQ(white[i] >> 24, 255u);
    }
    EXPECT_GT(full, 0u);
    EXPECT_GT(partial, 0u);
}

// With the right-to-left flag "a" followed by a Hebrew letter puts the "a" on the right.
TEST_F(GdiText, RightToLeftPutsTheLatinLetterOnTheRight) {
    std::vector<uint32_t> white(kWidth * kHeight, 0xFFFFFFFF);
    SIZE alef;
    ASSERT_TRUE(GetTextExtentPoint32W(m_dc, L"\x05D0", 1, &alef));
    ASSERT_GT(alef.cx, 2);
    std::vector<uint32_t> ltr = Drawn(white, L"a\x05D0", 10, 20, font(), 0, false);
    std::vector<uint32_t> rtl = Drawn(white, L"a\x05D0", 10, 20, font(), 0, true);
    std::vector<uint32_t> a_left = Drawn(white, L"a", 10, 20, font(), 0);
    std::vector<uint32_t> a_right = Drawn(white, L"a", 10 + float(alef.cx), 20, font(), 0);
    // Where the "a" alone has ink, the run shows the same pixels.
    auto shows = [&](const std::vector<uint32_t> &run, const std::vector<uint32_t> &a) {
        uint32_t same = 0, inked = 0;
        for (uint32_t i = 0; i < kWidth * kHeight; i++)
            if (a[i] != 0xFFFFFFFF) {
                inked++;
                same += run[i] == a[i];
            }
        return inked != 0 && same == inked;
    };
    EXPECT_TRUE(shows(ltr, a_left));
    EXPECT_FALSE(shows(ltr, a_right));
    EXPECT_TRUE(shows(rtl, a_right));
    EXPECT_FALSE(shows(rtl, a_left));
}

// Outlines are GDI's path of the run at 256 pixels, scaled by size / 256.
TEST_F(GdiText, OutlinesAreGetPathScaled) {
    struct Case {
        const wchar_t *text;
        uint16_t fixed;
    } cases[] = {{L"Og", 0}, {L"fix", 0}, {L"aaa", 9}};
    for (const Case &c : cases) {
        QKGfxFont f = font(true);
        f.fixed_advance = c.fixed;
        QKGfxPathRef path = nullptr;
        ASSERT_TRUE(QKGfxTextCreateOutlinePath(uint32_t(wcslen(c.text) * 2), U(c.text), f, path));

        HFONT large = MakeFont(-256);
        HDC dc = CreateCompatibleDC(nullptr);
        SetGraphicsMode(dc, GM_ADVANCED);
        HGDIOBJ previous = SelectObject(dc, large);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_BASELINE);
        BeginPath(dc);
        UINT count = UINT(wcslen(c.text));
        std::vector<INT> advances(count, INT(c.fixed * 256 / 14));
        if (c.fixed != 0)
            ExtTextOutW(dc, 0, 0, 0, nullptr, c.text, count, advances.data());
        else
            TextOutW(dc, 0, 0, c.text, int(count));
        EndPath(dc);
        int n = GetPath(dc, nullptr, nullptr, 0);
        ASSERT_GT(n, 0);
        std::vector<POINT> points(n);
        std::vector<BYTE> kinds(n);
        ASSERT_EQ(GetPath(dc, points.data(), kinds.data(), n), n);
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(large);

        // Every GDI point but the close marks, in order, is a path point.
        const QKRasterPath &p = path->path;
        ASSERT_EQ(p.pointCount(), uint32_t(n)) << int(c.text[0]);
        float scale = 14.0f / 256;
        uint32_t moves = 0, closes = 0;
        for (int i = 0; i < n; i++) {
            EXPECT_FLOAT_EQ(p.points()[i].x, float(points[i].x) * scale) << i;
            EXPECT_FLOAT_EQ(p.points()[i].y, float(points[i].y) * scale) << i;
            moves += (kinds[i] & ~PT_CLOSEFIGURE) == PT_MOVETO;
            closes += (kinds[i] & PT_CLOSEFIGURE) != 0;
        }
        uint32_t path_moves = 0, path_closes = 0;
        for (uint32_t v = 0; v < p.verbCount(); v++) {
            path_moves += p.verbs()[v] == kQKRasterPathMove;
            path_closes += p.verbs()[v] == kQKRasterPathClose;
        }
        EXPECT_EQ(path_moves, moves);
        EXPECT_EQ(path_closes, closes);
        QKGfxPathRelease(path);
    }
}

// The first differing pixels, for the message.
std::string Differences(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    std::string out;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i] && out.size() < 400) {
            char t[64];
            snprintf(t, sizeof t, " (%u,%u %08X/%08X)", unsigned(i % kWidth), unsigned(i / kWidth), a[i], b[i]);
            out += t;
        }
    return out;
}

// The run cut into segments at spaces, each space opening the next, as fields cut lines.
std::vector<QKGfxTextSegment> SpaceSegments(const std::u16string &units) {
    std::vector<QKGfxTextSegment> segments;
    for (size_t at = 0; at < units.size();) {
        size_t end = units.find(u' ', at + 1);
        end = end == std::u16string::npos ? units.size() : end;
        segments.push_back({units.data() + at, uint32_t(end - at)});
        at = end;
    }
    return segments;
}

// A run drawn segment by segment (each word with the space before it) in real fonts: the
// graphics layer draws neighbouring segments into one section where it may, and the pixels
// are those of drawing each segment by itself at the x its predecessors' widths reach. Bold
// and slanted faces put glyphs beyond their advances; the destinations take either route
// or both (only opaque ones are joined).
TEST_F(GdiText, JoinedSegmentsDrawWhatEachSegmentDraws) {
    struct Face {
        LONG height;
        LONG weight;
        BYTE italic;
    } faces[] = {{-11, FW_NORMAL, 0}, {-14, FW_NORMAL, 0}, {-17, FW_BOLD, 0}, {-14, FW_NORMAL, 1}, {-16, FW_BOLD, 1}};
    const wchar_t *texts[] = {L"the quick fox", L"Wolf jiffy fly", L"off/on Tf AVA", L"yjg \u00e9t\u00e9 \u0142\u00f1"};
    std::vector<uint32_t> white(kWidth * kHeight, 0xFFFFFFFFu), clear(kWidth * kHeight, 0), half = clear;
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth / 2; x++)
            half[y * kWidth + x] = 0xFFFFFFFFu;
    const std::vector<uint32_t> *starts[] = {&white, &clear, &half};
    uint32_t cases = 0;
    for (const Face &face : faces) {
        LOGFONTW lf = {};
        lf.lfHeight = face.height;
        lf.lfWeight = face.weight;
        lf.lfItalic = face.italic;
        lf.lfCharSet = DEFAULT_CHARSET;
        wcscpy(lf.lfFaceName, L"Tahoma");
        HFONT handle = CreateFontIndirectW(&lf);
        ASSERT_NE(handle, nullptr);
        QKGfxFont f = font(false, handle);
        f.size = uint16_t(-face.height);
        for (const wchar_t *const &text : texts) {
            std::u16string units(U(text));
            std::vector<QKGfxTextSegment> segments = SpaceSegments(units);
            for (const std::vector<uint32_t> *start : starts)
                for (QKGfxColor fill : {0xFF000000u, 0xFFD02020u}) {
                    std::vector<uint32_t> joined = *start, each = *start;
                    QKGfxContextRef a = nullptr, b = nullptr;
                    ASSERT_TRUE(QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, joined.data(), true, a));
                    ASSERT_TRUE(QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, each.data(), true, b));
                    for (QKGfxContextRef c : {a, b})
                        QKGfxContextSetFillRGBAColor(c, float((fill >> 16) & 0xFF) / 255,
                                                     float((fill >> 8) & 0xFF) / 255, float(fill & 0xFF) / 255, 1);
                    QKGfxContextDrawTextSegments(a, segments.data(), uint32_t(segments.size()), 2, 20, f, false);
                    float x = 2;
                    QKGfxAffineTransform device = QKGfxContextGetDeviceTransform(b);
                    for (const QKGfxTextSegment &segment : segments) {
                        QKGfxContextDrawText(b, segment.units, segment.count * 2, x, 20, f, false);
                        x += QKGfxMeasureText(b, segment.units, segment.count * 2, f, device);
                    }
                    EXPECT_TRUE(QKGfxContextIsValid(a));
                    QKGfxContextRelease(a);
                    QKGfxContextRelease(b);
                    EXPECT_GT(Changed(each, *start), 20u);
                    EXPECT_TRUE(joined == each) << "height " << face.height << " weight " << face.weight << " italic "
                                                << int(face.italic) << " fill " << std::hex << fill << ": "
                                                << Changed(joined, each) << " pixels differ" << Differences(joined, each)
                                                << " in text " << (&text - texts);
                    cases++;
                }
        }
        QKGfxTextForgetFont(handle);
        DeleteObject(handle);
    }
    EXPECT_EQ(cases, 5u * 4u * 3u * 2u);
}

// ---------------------------------------------------------------------------------------
// Runs drawn as measured: a run spans GetTextExtentExPointW's extent, so that runs placed one
// after another by their measured widths draw what the whole run draws. GDI left to its own
// spacing draws hinted glyphs a little wider or narrower than the extent, which showed as
// spaces one to three spaces wide where fields cut a line into segments, and as the last
// glyph of a line cut by the run's box.

constexpr uint32_t kLineWidth = 1200, kLineHeight = 48;

// The faces the engine realises for its windows: its default text font (lfHeight 15 from 12
// points, weight 500), a small one and the bold title's.
struct LineFace {
    const wchar_t *face;
    LONG height;
    LONG weight;
};
const LineFace kLineFaces[] = {{L"Segoe UI", 15, 500}, {L"Tahoma", -11, FW_NORMAL}, {L"Segoe UI", 19, FW_BOLD}};

const wchar_t *const kLines[] = {
    L"This wizard installs Quenlark Demo on this computer.",
    L"Press Next to go on, or Cancel to leave the setup without changing anything.",
    L"Open README.txt",
};

HFONT MakeLineFont(const LineFace &face) {
    LOGFONTW lf = {};
    lf.lfHeight = face.height;
    lf.lfWeight = face.weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, face.face);
    return CreateFontIndirectW(&lf);
}

// A context over opaque white pixels under a device scale, drawn into by `draw` in black.
template <typename Draw> std::vector<uint32_t> DrawnLine(float scale, Draw draw) {
    std::vector<uint32_t> words(kLineWidth * kLineHeight, 0xFFFFFFFFu);
    QKGfxContextRef context = nullptr;
    EXPECT_TRUE(QKGfxContextCreateWithPixels(kLineWidth, kLineHeight, kLineWidth * 4, words.data(), true, context));
    if (context == nullptr)
        return words;
    QKGfxContextScale(context, scale, scale);
    QKGfxContextSetFillRGBAColor(context, 0, 0, 0, 1);
    draw(context);
    EXPECT_TRUE(QKGfxContextIsValid(context));
    QKGfxContextRelease(context);
    return words;
}

// Which columns hold ink (a pixel that is not white).
std::vector<bool> InkedColumns(const std::vector<uint32_t> &words) {
    std::vector<bool> inked(kLineWidth, false);
    for (uint32_t y = 0; y < kLineHeight; y++)
        for (uint32_t x = 0; x < kLineWidth; x++)
            if ((words[y * kLineWidth + x] & 0xFFFFFF) != 0xFFFFFF)
                inked[x] = true;
    return inked;
}

int RightmostInk(const std::vector<uint32_t> &words) {
    std::vector<bool> inked = InkedColumns(words);
    for (int x = int(kLineWidth) - 1; x >= 0; x--)
        if (inked[size_t(x)])
            return x;
    return -1;
}

// The first column of each group of inked columns.
std::vector<int> InkGroupStarts(const std::vector<uint32_t> &words) {
    std::vector<bool> inked = InkedColumns(words);
    std::vector<int> starts;
    for (uint32_t x = 0; x < kLineWidth; x++)
        if (inked[x] && (x == 0 || !inked[x - 1]))
            starts.push_back(int(x));
    return starts;
}

QKGfxFont LineFont(HFONT handle, const LineFace &face) {
    QKGfxFont f;
    f.handle = handle;
    f.size = uint16_t(face.height < 0 ? -face.height : face.height);
    return f;
}

// Calls visit(face, font, units, line number) for every face and line, the face's font made
// for it and deleted after.
template <typename Visit> void ForEachFaceAndLine(Visit visit) {
    for (const LineFace &face : kLineFaces) {
        HFONT handle = MakeLineFont(face);
        ASSERT_NE(handle, nullptr);
        for (const wchar_t *const &line : kLines)
            visit(face, LineFont(handle, face), std::u16string(U(line)), &line - kLines);
        QKGfxTextForgetFont(handle);
        DeleteObject(handle);
    }
}

// The run drawn in one call with its baseline origin at (4, 24).
std::vector<uint32_t> DrawnRun(float scale, const std::u16string &units, const QKGfxFont &f) {
    return DrawnLine(scale, [&](QKGfxContextRef c) {
        QKGfxContextDrawText(c, units.data(), uint32_t(units.size() * 2), 4, 24, f, false);
    });
}

// Each space of a line of "l"s advances by the font's space advance, within `tolerance`
// pixels: drawn whole, every "l" lies where GetTextExtentExPointW's partial extent (under the
// scale) puts it; drawn segment by segment, every space with its "l" moves the picture by
// their measured width.
void ExpectSpacesAsMeasured(float scale, int tolerance) {
    const wchar_t *text = L"l l l l l l l l l l l l l l l l l l l l";
    std::u16string units(U(text));
    for (const LineFace &face : kLineFaces) {
        HFONT handle = MakeLineFont(face);
        ASSERT_NE(handle, nullptr);
        QKGfxFont f = LineFont(handle, face);
        HDC dc = CreateCompatibleDC(nullptr);
        SetGraphicsMode(dc, GM_ADVANCED);
        HGDIOBJ previous = SelectObject(dc, handle);
        XFORM form = {scale, 0, 0, scale, 0, 0};
        SetWorldTransform(dc, &form);
        std::vector<INT> extents(units.size());
        SIZE size;
        ASSERT_TRUE(GetTextExtentExPointW(dc, text, int(units.size()), 0, nullptr, extents.data(), &size));
        SelectObject(dc, previous);
        DeleteDC(dc);

        std::vector<QKGfxTextSegment> segments = SpaceSegments(units);
        std::vector<uint32_t> whole = DrawnRun(scale, units, f);
        std::vector<uint32_t> segmented = DrawnLine(scale, [&](QKGfxContextRef c) {
            QKGfxContextDrawTextSegments(c, segments.data(), uint32_t(segments.size()), 4, 24, f, false);
        });
        // Whole, the i-th "l" is drawn where the extent of the units before it, extents[2i - 1],
        // puts it.
        std::vector<int> starts = InkGroupStarts(whole);
        ASSERT_EQ(starts.size(), (units.size() + 1) / 2) << face.height;
        for (size_t i = 1; i < starts.size(); i++)
            EXPECT_NEAR(float(starts[i] - starts[0]), scale * float(extents[2 * i - 1]), float(tolerance))
                << "whole, face height " << face.height << ": the l after space " << i;
        // Segment by segment ("l", then " l" each), from one "l" to the next the picture
        // moves by the measured width of a space and an "l".
        float step = scale * QKGfxMeasureText(nullptr, units.data() + 1, 4, f, {scale, 0, 0, scale, 0, 0});
        starts = InkGroupStarts(segmented);
        ASSERT_EQ(starts.size(), (units.size() + 1) / 2) << face.height;
        for (size_t i = 2; i < starts.size(); i++)
            EXPECT_NEAR(float(starts[i] - starts[i - 1]), step, float(tolerance))
                << "segmented, face height " << face.height << ": the l after space " << i;
        QKGfxTextForgetFont(handle);
        DeleteObject(handle);
    }
}

// The last glyph of a run is drawn whole where the run's measured prefix ends: the run's
// rightmost ink is that of the glyph drawn alone there, and every pixel of the glyph's last
// inked column is in the run's picture.
void ExpectLastGlyphDrawnWhole(float scale, int tolerance) {
    ForEachFaceAndLine([&](const LineFace &face, const QKGfxFont &f, const std::u16string &units, ptrdiff_t line) {
        uint32_t prefix = uint32_t(units.size() - 1);
        std::vector<uint32_t> run = DrawnRun(scale, units, f);
        std::vector<uint32_t> alone = DrawnLine(scale, [&](QKGfxContextRef c) {
            float x = 4 + QKGfxMeasureText(c, units.data(), prefix * 2, f, QKGfxContextGetDeviceTransform(c));
            QKGfxContextDrawText(c, units.data() + prefix, 2, x, 24, f, false);
        });
        int right = RightmostInk(alone);
        ASSERT_GT(right, 0) << face.height;
        EXPECT_NEAR(RightmostInk(run), right, tolerance) << "face height " << face.height << " line " << line;
        if (tolerance != 0)
            return;
        uint32_t missing = 0;
        for (uint32_t y = 0; y < kLineHeight; y++) {
            size_t at = y * kLineWidth + uint32_t(right);
            missing += alone[at] != 0xFFFFFFFFu && run[at] == 0xFFFFFFFFu;
        }
        EXPECT_EQ(missing, 0u) << "face height " << face.height << " line " << line;
    });
}

// A line cut into segments at its spaces and drawn segment by segment, joined or one call a
// segment at the x its predecessors' measured widths reach, is the line drawn in one run.
TEST_F(GdiText, SegmentsPlacedByTheirWidthsDrawTheWholeRun) {
    ForEachFaceAndLine([&](const LineFace &face, const QKGfxFont &f, const std::u16string &units, ptrdiff_t line) {
        std::vector<QKGfxTextSegment> segments = SpaceSegments(units);
        std::vector<uint32_t> whole = DrawnRun(1, units, f);
        std::vector<uint32_t> joined = DrawnLine(1, [&](QKGfxContextRef c) {
            QKGfxContextDrawTextSegments(c, segments.data(), uint32_t(segments.size()), 4, 24, f, false);
        });
        std::vector<uint32_t> each = DrawnLine(1, [&](QKGfxContextRef c) {
            float x = 4;
            for (const QKGfxTextSegment &segment : segments) {
                QKGfxContextDrawText(c, segment.units, segment.count * 2, x, 24, f, false);
                x += QKGfxMeasureText(c, segment.units, segment.count * 2, f, QKGfxContextGetDeviceTransform(c));
            }
        });
        EXPECT_GT(Changed(whole, std::vector<uint32_t>(whole.size(), 0xFFFFFFFFu)), 50u);
        EXPECT_TRUE(joined == whole) << "face height " << face.height << " line " << line << ": "
                                     << Changed(joined, whole) << " pixels differ";
        EXPECT_TRUE(each == whole) << "face height " << face.height << " line " << line << ": "
                                   << Changed(each, whole) << " pixels differ";
    });
}

TEST_F(GdiText, EachSpaceAdvancesByTheFontsSpaceAdvance) { ExpectSpacesAsMeasured(1, 0); }

TEST_F(GdiText, TheLastGlyphOfARunIsDrawnWhole) { ExpectLastGlyphDrawnWhole(1, 0); }

// The same at 144 dots per inch, under the screen's scale as stack windows draw there (the
// measured widths are whole logical pixels, so a glyph may land a pixel off).
class Dpi144GdiText : public GdiText {
protected:
    void SetUp() override {
        GdiText::SetUp();
        HDC screen = GetDC(nullptr);
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        if (dpi != 144) {
            const char *run = std::getenv("QK_DPI144");
            if (run != nullptr && strcmp(run, "1") == 0)
                FAIL() << "the prefix was made for 144 dpi but the screen has " << dpi;
            GTEST_SKIP() << "the screen has " << dpi << " dpi, not 144";
        }
        m_scale = float(dpi) / 96.0f;
    }
    float m_scale = 1;
};

TEST_F(Dpi144GdiText, EachSpaceAdvancesByTheFontsSpaceAdvance) { ExpectSpacesAsMeasured(m_scale, 1); }

TEST_F(Dpi144GdiText, TheLastGlyphOfARunIsDrawnWhole) { ExpectLastGlyphDrawnWhole(m_scale, 1); }

} // namespace
