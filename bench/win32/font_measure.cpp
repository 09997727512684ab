// Measuring a long run in a cached font: a warm QKFont::measureTextRange of 2,000
// characters of words in "Tahoma" 14 (segment by segment through the graphics layer's
// width cache) against one GetTextExtentPoint32W of the same characters in the same font.
// Reported, no goal.
#include "win32_bench.h"
#include "text_bench_world.h"

namespace {

QKFont *g_font;
QKStringRef g_text;
std::u16string g_units;
HDC g_dc;
volatile int64_t g_sink;

bool Initialise() {
    if (!QKBenchOpenTextWorld(14, false, g_font))
        return false;
    static const char16_t kWords[] = u"the quick brown fox jumps over a lazy dog while seven wizards quietly box ";
    while (g_units.size() < 2000)
        g_units += kWords;
    g_units.resize(2000);
    if (!QKStringCreateWithChars(g_units.data(), uint32_t(g_units.size()), g_text))
        return false;
    g_dc = CreateCompatibleDC(nullptr);
    SelectObject(g_dc, static_cast<HFONT>(QKFontGetHandle(g_font)->handle));
    return g_dc != nullptr;
}

void Finalise() {
    DeleteDC(g_dc);
    QKValueRelease(g_text);
    QKFont::release(g_font);
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKGfxFinalize();
}

const bool s_rows = [] {
    const QKGfxAffineTransform identity = {1, 0, 0, 1, 0, 0};
    QKBenchAddPair(
        "font_measure_2000_warm", {"QKFont::measureTextRange of 2,000 characters, warm", "GetTextExtentPoint32W", 1},
        [identity](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                g_sink = g_font->measureTextRange(g_text, 0, 2000, identity);
        },
        [](int64_t n) {
            SIZE size;
            for (int64_t i = 0; i < n; i++) {
                GetTextExtentPoint32W(g_dc, reinterpret_cast<const wchar_t *>(g_units.data()), 2000, &size);
                g_sink = size.cx;
            }
        });
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, Finalise);
}
