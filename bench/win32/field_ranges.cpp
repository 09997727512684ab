// Range properties of a 1 MB field under Wine, in "Tahoma" 12 through GDI: the three rows of
// bench/field_ranges_rows.h (a word's style set through the table, the font of the whole
// text read through it, the text read through it), each against the same work done
// directly. Goals: 1.3, 1.2 and 1.5 or less.
//
//   bench/run.sh win32/field_ranges           # under Xvfb and Wine's X11 driver
#include "win32_bench.h"
#include "text_bench_world.h"

#include "../field_ranges_rows.h"

namespace {

using field_ranges_bench::TheWorld;

QKFont *g_font;

bool Initialise() {
    if (!QKBenchOpenTextWorld(12, true, g_font))
        return false;
    return TheWorld().make(g_font, QKdispatcher);
}

void Finalise() {
    TheWorld().destroy();
    QKFont::release(g_font);
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKGfxFinalize();
}

const bool s_rows = [] {
    QKBenchAddPair(
        "field_ranges_set_style_vs_direct",
        {"textStyle of a word of line 2500 set through the table",
         "QKParagraph::setRunPropertyOfRange on the word, laid out again", double(field_ranges_bench::kWordsPerUnit)},
        [](int64_t n) { TheWorld().setStylesThroughTable(n); }, [](int64_t n) { TheWorld().setStylesDirectly(n); });
    QKBenchAddPair(
        "field_ranges_read_font_vs_runs_loop",
        {"textFont of line 1 to -1 of a uniform 1 MB field", "a loop over the same runs comparing font names", 1},
        [](int64_t n) { TheWorld().readFontThroughTable(n); }, [](int64_t n) { TheWorld().readFontDirectly(n); });
    QKBenchAddPair(
        "field_ranges_text_vs_join",
        {"the text of a 1 MB field", "the paragraphs' UTF-16 joined with line feeds", 1},
        [](int64_t n) { TheWorld().textThroughTable(n); }, [](int64_t n) { TheWorld().textDirectly(n); });
    return true;
}();

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
