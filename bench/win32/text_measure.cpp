// Measuring word-sized runs in Tahoma 14 through the graphics layer (GDI's provider and the
// text-measure cache) against GetTextExtentPoint32W on the same runs in a device context of
// the program's own: with the cache warm, and cold (the cache flushed before each batch,
// outside the timing). Both sides' widths are checked equal first.
//
//   bench/run.sh win32/text_measure
#include "win32_bench.h"

#include <string>
#include <vector>

#include "graphics/gfx/text.h"
#include "platform/windows/display/gdi_text.h"

namespace {

const wchar_t *const kWords[] = {
    L"the",     L"quick",   L"brown",  L"fox",     L"jumps",   L"over",    L"lazy",    L"dog",   L"Stack",
    L"card",    L"button",  L"field",  L"Install", L"version", L"folder",  L"Cancel",  L"Next",  L"Back",
    L"license", L"agree",   L"setup",  L"program", L"files",   L"space",   L"needed",  L"disk",  L"choose",
    L"Finish",  L"window",  L"menu",   L"options", L"Help",    L"about",   L"script",  L"handler", L"message",
    L"mouseUp", L"put",     L"into",   L"line",    L"word",    L"item",    L"of",      L"and",   L"with",
    L"Wagon",   L"fjord",   L"Typo",   L"AVAIL",   L"minimum", L"system",  L"reboot",  L"now",   L"later",
};
// Taken from the table, 54 at present, and passed as the item count of both pairs, so adding a
// word needs no other change. Keep the words distinct: a repeated one could be answered from the
// cache within a single cold pass.
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

HFONT s_font = nullptr;
HDC s_dc = nullptr;
QKGfxFont s_gfx_font;

// Adds up the widths of the whole table under an identity transform, which leaves them unscaled
// and so comparable with ExtentAll. The length goes in as bytes, two for each UTF-16 unit: "the"
// is 3 units and passes 6. The cast relies on wchar_t being 16 bits wide, as it is on Windows.
float MeasureAll() {
    float sum = 0;
    const QKGfxAffineTransform identity = {1, 0, 0, 1, 0, 0};
    for (const wchar_t *word : kWords)
        sum += QKGfxMeasureText(nullptr, reinterpret_cast<const char16_t *>(word), uint32_t(wcslen(word) * 2),
                                s_gfx_font, identity);
    return sum;
}

// The GDI counterpart of MeasureAll. It counts in characters, not bytes, and measures with
// whatever font is selected into s_dc, so Initialise must have selected s_font first.
float ExtentAll() {
    float sum = 0;
    for (const wchar_t *word : kWords) {
        SIZE size = {};
        GetTextExtentPoint32W(s_dc, word, int(wcslen(word)), &size);
        sum += float(size.cx);
    }
    return sum;
}

bool Initialise() {
    QKWindowsInstallGdiTextProvider();
    if (!QKGfxTextContextsInitialize() || !QKGfxTextCacheInitialize())
        return false;
    // Wine here does not find its own faces where fonts-wine puts them: added for the process.
    AddFontResourceExW(L"Z:\\usr\\share\\wine\\fonts\\tahoma.ttf", FR_PRIVATE, nullptr);
    LOGFONTW lf = {};
    // A negative height asks GDI for a character height of 14; a positive one would mean the cell
    // height, which includes internal leading. It has to agree with s_gfx_font.size below.
    lf.lfHeight = -14;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"Tahoma");
    s_font = CreateFontIndirectW(&lf);
    s_dc = CreateCompatibleDC(nullptr);
    if (s_font == nullptr || s_dc == nullptr)
        return false;
    SetGraphicsMode(s_dc, GM_ADVANCED);
    SelectObject(s_dc, s_font);
    // CreateFontIndirectW succeeds even when the face is missing, because GDI substitutes another
    // once the font is selected. Only the name read back from the device context shows which face
    // is really measured.
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(s_dc, LF_FACESIZE, face);
    if (wcscmp(face, L"Tahoma") != 0) {
        std::fprintf(stderr, "Tahoma realises as %ls\n", face);
        return false;
    }
    s_gfx_font.handle = s_font;
    s_gfx_font.size = 14;
    // The comparison is exact, with no tolerance. The pairs are added after it, so a mismatch ends
    // the set-up with no row registered.
    if (MeasureAll() != ExtentAll()) {
        std::fprintf(stderr, "the widths differ from GDI's\n");
        return false;
    }

    QKBenchAddPair("MeasureWarm/GetTextExtentPoint32W",
                   {"QKGfxMeasureText of words in Tahoma 14, cache warm", "GetTextExtentPoint32W of the same words",
                    double(kWordCount)},
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           MeasureAll();
                   },
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           ExtentAll();
                   });
    QKBenchAddPair("MeasureCold/GetTextExtentPoint32W",
                   {"QKGfxMeasureText of the same words, cache flushed before each pass",
                    "GetTextExtentPoint32W of the same words", double(kWordCount)},
                   [](int64_t n, QKBenchClock &clock) {
                       for (int64_t k = 0; k < n; k++) {
                           // The flush stays before clock.start(), so a pass is charged for
                           // measuring and refilling the cache but not for emptying it.
                           QKGfxTextCacheFlush();
                           clock.start();
                           MeasureAll();
                           clock.stop();
                       }
                   },
                   [](int64_t n) {
                       for (int64_t k = 0; k < n; k++)
                           ExtentAll();
                   });
    return true;
}

// The provider is installed before the contexts and the cache are set up, and is cleared only
// after both are gone. The device context goes before the font, since the font is still selected
// into it.
void Finalise() {
    QKGfxTextContextsFinalize();
    QKGfxTextCacheFinalize();
    QKGfxTextSetProvider(nullptr);
    DeleteDC(s_dc);
    DeleteObject(s_font);
}

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
