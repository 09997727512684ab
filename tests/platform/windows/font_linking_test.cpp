// The printed-text layout against GDI: positions against GDI's own extents of the same text,
// font-link fallback through a SystemLink value the test writes (the test font lacks the
// accented letter, the linked face has it), and the visual order of mixed directions.
#include "platform/windows/font_linking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct Piece {
    std::wstring chars;
    std::wstring face;
    std::vector<uint32_t> glyphs;
    std::vector<double> xs;
    std::vector<WORD> clusters;
};

bool Collect(void *data, const QKWindowsTextRunInfo &run) {
    auto &pieces = *static_cast<std::vector<Piece> *>(data);
    Piece p;
    p.chars.assign(run.chars, run.chars + run.char_count);
    p.clusters.assign(run.clusters, run.clusters + run.char_count);
    LOGFONTW lf = {};
    GetObjectW(run.font, sizeof lf, &lf);
    p.face = lf.lfFaceName;
    for (uint32_t i = 0; i < run.glyph_count; i++) {
        p.glyphs.push_back(run.glyphs[i].index);
        p.xs.push_back(run.glyphs[i].x);
    }
    pieces.push_back(p);
    return true;
}

HFONT Font(const wchar_t *face, int height) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

std::wstring WinePath(const std::string &unix_path) {
    std::wstring w = L"Z:";
    for (char c : unix_path)
        w.push_back(c == '/' ? L'\\' : wchar_t(c));
    return w;
}

class FontLinking : public testing::Test {
protected:
    void TearDown() override { QKWindowsTextCacheClear(); }
};

TEST_F(FontLinking, LatinTextIsOneRunPlacedAsGdiMeasuresIt) {
    HFONT font = Font(L"Tahoma", -20);
    ASSERT_NE(font, nullptr);
    const std::wstring text = L"Printed words";
    for (uint16_t size : {uint16_t(12), uint16_t(256), uint16_t(30)}) {
        std::vector<Piece> pieces;
        ASSERT_TRUE(QKWindowsTextLayoutRuns(text.c_str(), uint32_t(text.size()), {font, size}, Collect, &pieces));
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].chars, text);
        EXPECT_EQ(pieces[0].face, L"Tahoma");
        ASSERT_EQ(pieces[0].glyphs.size(), text.size());
        // Wine's own string layout of the same text at the reference height: the leading
        // edge of each character is where its glyph begins.
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT reference = Font(L"Tahoma", -256);
        HGDIOBJ old = SelectObject(dc, reference);
        SCRIPT_STRING_ANALYSIS ssa = nullptr;
        ASSERT_EQ(ScriptStringAnalyse(dc, text.c_str(), int(text.size()), int(text.size()) * 2 + 16, -1,
                                      SSA_GLYPHS, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &ssa),
                  S_OK);
        for (size_t i = 0; i < text.size(); i++) {
            int x = -1;
            ASSERT_EQ(ScriptStringCPtoX(ssa, int(i), FALSE, &x), S_OK);
            EXPECT_DOUBLE_EQ(pieces[0].xs[i], x * size / 256.0) << "glyph " << i << " at size " << size;
        }
        ScriptStringFree(&ssa);
        SelectObject(dc, old);
        DeleteObject(reference);
        DeleteDC(dc);
    }
    DeleteObject(font);
}

TEST_F(FontLinking, ACharacterTheFontLacksComesFromTheLinkedFace) {
    std::wstring file = WinePath(QKTestDataPath("fonts/qk_test_mono.ttf"));
    ASSERT_GT(AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink",
                              0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A first string without a face, then the face, then a further one never reached.
    const wchar_t links[] = L"nothing\0tahoma.ttf,Tahoma\0times.ttf,Times New Roman,128,96\0";
    ASSERT_EQ(RegSetValueExW(key, L"QK Test Mono", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(links), sizeof links),
              ERROR_SUCCESS);
    QKWindowsFontLinkLoad();
    const QKWindowsFontLinkEntry *entry = QKWindowsFontLinkFind(L"qk test mono");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->linked, (std::vector<std::wstring>{L"Tahoma", L"Times New Roman"}));

    HFONT font = Font(L"QK Test Mono", -20);
    const std::wstring text = L"ab\u00E9cd";
    std::vector<Piece> pieces;
    ASSERT_TRUE(QKWindowsTextLayoutRuns(text.c_str(), uint32_t(text.size()), {font, 10}, Collect, &pieces));
    RegDeleteValueW(key, L"QK Test Mono");
    RegCloseKey(key);
    DeleteObject(font);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].chars, L"ab");
    EXPECT_EQ(pieces[0].face, L"QK Test Mono");
    EXPECT_EQ(pieces[1].chars, L"\u00E9");
    EXPECT_EQ(pieces[1].face, L"Tahoma");
    EXPECT_EQ(pieces[2].chars, L"cd");
    EXPECT_EQ(pieces[2].face, L"QK Test Mono");
    // The pen carries over from run to run: the test font's advance is 600 of 1000 units,
    // 153.6 of the 256 reference pixels, 6 at size 10.
    EXPECT_NEAR(pieces[0].xs[1], 6.0, 0.05);
    EXPECT_GT(pieces[1].xs[0], pieces[0].xs[1]);
    EXPECT_GT(pieces[2].xs[0], pieces[1].xs[0]);
    RemoveFontResourceExW(file.c_str(), FR_PRIVATE, nullptr);
}

TEST_F(FontLinking, MixedDirectionsComeBackInVisualOrderEachRunLeftToRight) {
    HFONT font = Font(L"Tahoma", -20);
    const std::wstring text = L"ab \u0627\u062F\u0631 cd";
    std::vector<Piece> pieces;
    ASSERT_TRUE(QKWindowsTextLayoutRuns(text.c_str(), uint32_t(text.size()), {font, 12}, Collect, &pieces));
    // Uniscribe's own shaping of the letters alone, in logical order: the run must hold them
    // reversed.
    const std::wstring letters = L"\u0627\u062F\u0631";
    SCRIPT_ITEM items[4];
    int item_count = 0;
    ASSERT_EQ(ScriptItemize(letters.c_str(), 3, 3, nullptr, nullptr, items, &item_count), S_OK);
    ASSERT_EQ(item_count, 1);
    ASSERT_EQ(items[0].a.s.uBidiLevel & 1, 1);
    items[0].a.fLogicalOrder = 1;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT reference = Font(L"Tahoma", -256);
    HGDIOBJ old = SelectObject(dc, reference);
    SCRIPT_CACHE cache = nullptr;
    WORD logical[16], clusters[3];
    SCRIPT_VISATTR visattr[16];
    int glyph_count = 0;
    ASSERT_EQ(ScriptShape(dc, &cache, letters.c_str(), 3, 16, &items[0].a, logical, clusters, visattr, &glyph_count), S_OK);
    ScriptFreeCache(&cache);
    SelectObject(dc, old);
    DeleteObject(reference);
    DeleteDC(dc);
    std::vector<uint32_t> reversed(logical, logical + glyph_count);
    std::reverse(reversed.begin(), reversed.end());
    std::wstring all;
    int rtl_run = -1;
    for (size_t i = 0; i < pieces.size(); i++) {
        all += pieces[i].chars;
        if (pieces[i].chars.find(L'\u0627') != std::wstring::npos)
            rtl_run = int(i);
    }
    EXPECT_EQ(all, text); // no character lost, logical order within each run
    ASSERT_GE(rtl_run, 1);
    const Piece &r = pieces[size_t(rtl_run)];
    auto found = std::search(r.glyphs.begin(), r.glyphs.end(), reversed.begin(), reversed.end());
    EXPECT_NE(found, r.glyphs.end()) << "the right-to-left glyphs are not stored left to right";
    // Its cluster map is mirrored: the first character's glyph is the rightmost.
    ASSERT_EQ(r.clusters.size(), r.chars.size());
    for (size_t i = 1; i < r.clusters.size(); i++)
        EXPECT_LE(r.clusters[i], r.clusters[i - 1]);
    EXPECT_EQ(r.clusters.front(), r.glyphs.size() - 1);
    EXPECT_GE(pieces.size(), 3u);
    // Left to right across the whole line.
    double last = -1;
    for (const Piece &p : pieces)
        for (double x : p.xs) {
            EXPECT_GT(x, last);
            last = x;
        }
    DeleteObject(font);
}

} // namespace
