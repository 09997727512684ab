// Edits of an open field under Wine, in "Tahoma" 12 through GDI: the rows of
// bench/field_edit_rows.h (a character put into line 500 and a word's textStyle set there, in
// fields of 100,000 and 10,000 lines against 1,000; the text of 100,000 lines put into the open
// field against the closed one). Goals: 1.2, 1.2 and 3.0 or less.
//
//   bench/run.sh win32/field_edit             # under Xvfb and Wine's X11 driver
#include "win32_bench.h"
#include "text_bench_world.h"

#include "../field_edit_rows.h"

namespace {

using field_edit_bench::World;

QKFont *g_font;
World g_small, g_medium, g_large, g_open, g_closed;
QKStringRef g_whole;

bool Initialise() {
    if (!QKBenchOpenTextWorld(12, true, g_font))
        return false;
    g_whole = field_edit_bench::TextOfLines(100000);
    return g_small.make(g_font, 1000) && g_medium.make(g_font, 10000) && g_large.make(g_font, 100000) &&
           g_open.make(g_font, 1) && g_closed.make(g_font, 1, false);
}

void Finalise() {
    for (World *w : {&g_small, &g_medium, &g_large, &g_open, &g_closed})
        w->destroy();
    QKValueRelease(g_whole);
    QKFont::release(g_font);
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKGfxFinalize();
}

const bool s_rows = [] {
    QKBenchAddPair(
        "field_edit_char_100000_vs_1000",
        {"a character put into line 500 of an open field of 100,000 lines", "the same into a field of 1,000 lines", 1},
        [](int64_t n) { g_large.putCharacters(n); }, [](int64_t n) { g_small.putCharacters(n); });
    QKBenchAddPair(
        "field_edit_char_10000_vs_1000",
        {"a character put into line 500 of an open field of 10,000 lines", "the same into a field of 1,000 lines", 1},
        [](int64_t n) { g_medium.putCharacters(n); }, [](int64_t n) { g_small.putCharacters(n); });
    QKBenchAddPair(
        "field_edit_style_100000_vs_1000",
        {"the textStyle of a word of line 500 set, open field of 100,000 lines", "the same in a field of 1,000 lines",
         1},
        [](int64_t n) { g_large.setStyles(n); }, [](int64_t n) { g_small.setStyles(n); });
    QKBenchAddPair(
        "field_edit_style_10000_vs_1000",
        {"the textStyle of a word of line 500 set, open field of 10,000 lines", "the same in a field of 1,000 lines",
         1},
        [](int64_t n) { g_medium.setStyles(n); }, [](int64_t n) { g_small.setStyles(n); });
    QKBenchAddPair(
        "field_edit_fill_open_vs_closed",
        {"100,000 lines put into an open field, laid out", "the same into the field closed", 1},
        [](int64_t n) { g_open.putWholeText(g_whole, n); }, [](int64_t n) { g_closed.putWholeText(g_whole, n); });
    return true;
}();

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
