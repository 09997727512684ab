// Edits of an open field on the host, over the test text provider: the rows of
// bench/field_edit_rows.h (a character put into line 500 and a word's textStyle set there,
// in fields of 100,000 and 10,000 lines against 1,000; the text of 100,000 lines put into the
// open field against the closed one). The win32 program (bench/win32/field_edit.cpp) runs
// the same rows over a GDI font.
//
//   bench/run.sh field_edit
#include "bench/bench_support.h"
#include "bench/field_edit_rows.h"

#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/dispatcher.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"

#include <memory>

namespace {

using field_edit_bench::World;

std::unique_ptr<QKGfxTestTextProvider> g_provider;
std::unique_ptr<FakePlatformFonts> g_fonts;
QKFont *g_font;
World g_small, g_medium, g_large, g_open, g_closed;
QKStringRef g_whole;

bool Initialise() {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        return false;
    QKNamesInitialize();
    QKdispatcher = new QKDispatcher;
    if (!QKFontCacheInit())
        return false;
    g_provider = std::make_unique<QKGfxTestTextProvider>();
    g_fonts = std::make_unique<FakePlatformFonts>();
    g_fonts->add("Box", QKGfxTestFace::proportional(12));
    QKNameRef name = nullptr;
    if (!QKNameCreateWithNativeChars("Box", 3, name) || !QKFontCreate(name, 0, 12, g_font))
        return false;
    QKValueRelease(name);
    g_whole = field_edit_bench::TextOfLines(100000);
    return g_small.make(g_font, 1000) && g_medium.make(g_font, 10000) && g_large.make(g_font, 100000) &&
           g_open.make(g_font, 1) && g_closed.make(g_font, 1, false);
}

void Finalise() {
    for (World *w : {&g_small, &g_medium, &g_large, &g_open, &g_closed})
        w->destroy();
    QKValueRelease(g_whole);
    QKFont::release(g_font);
    g_fonts.reset();
    g_provider.reset();
    delete QKdispatcher;
    QKdispatcher = nullptr;
}

void BM_Char100k(benchmark::State &state) {
    QKBenchPair(
        state, {"a character put into line 500 of an open field of 100,000 lines (test face)",
                "the same into a field of 1,000 lines", 1},
        [](int64_t n) { g_large.putCharacters(n); }, [](int64_t n) { g_small.putCharacters(n); });
}
QK_BENCH_ROW(BM_Char100k, "field_edit_char_100000/1000");

void BM_Char10k(benchmark::State &state) {
    QKBenchPair(
        state, {"a character put into line 500 of an open field of 10,000 lines (test face)",
                "the same into a field of 1,000 lines", 1},
        [](int64_t n) { g_medium.putCharacters(n); }, [](int64_t n) { g_small.putCharacters(n); });
}
QK_BENCH_ROW(BM_Char10k, "field_edit_char_10000/1000");

void BM_Style100k(benchmark::State &state) {
    QKBenchPair(
        state, {"the textStyle of a word of line 500 set, open field of 100,000 lines (test face)",
                "the same in a field of 1,000 lines", 1},
        [](int64_t n) { g_large.setStyles(n); }, [](int64_t n) { g_small.setStyles(n); });
}
QK_BENCH_ROW(BM_Style100k, "field_edit_style_100000/1000");

void BM_Style10k(benchmark::State &state) {
    QKBenchPair(
        state, {"the textStyle of a word of line 500 set, open field of 10,000 lines (test face)",
                "the same in a field of 1,000 lines", 1},
        [](int64_t n) { g_medium.setStyles(n); }, [](int64_t n) { g_small.setStyles(n); });
}
QK_BENCH_ROW(BM_Style10k, "field_edit_style_10000/1000");

void BM_Fill(benchmark::State &state) {
    QKBenchPair(
        state, {"100,000 lines put into an open field, laid out (test face)", "the same into the field closed", 1},
        [](int64_t n) { g_open.putWholeText(g_whole, n); }, [](int64_t n) { g_closed.putWholeText(g_whole, n); });
}
QK_BENCH_ROW(BM_Fill, "field_edit_fill_open/closed");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
