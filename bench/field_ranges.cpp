// Range properties of a 1 MB field on the host, over the test text provider: the three rows
// of bench/field_ranges_rows.h (a word's style set through the table, the font of the whole
// text read through it, the text read through it), each against the same work done
// directly. The win32 program (bench/win32/field_ranges.cpp) runs the same rows over GDI.
//
//   bench/run.sh field_ranges
#include "bench/bench_support.h"
#include "bench/box_font.h"
#include "bench/field_ranges_rows.h"

#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/dispatcher.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"

#include <memory>

namespace {

using field_ranges_bench::TheWorld;

QKBenchBoxFont g_box;

bool Initialise() {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        return false;
    if (!g_box.make())
        return false;
    return TheWorld().make(g_box.font(), QKdispatcher);
}

void Finalise() {
    TheWorld().destroy();
    g_box.destroy();
}

void BM_SetStyle(benchmark::State &state) {
    QKBenchPair(
        state,
        {"textStyle of a word of line 2500 set through the table (test face)",
         "QKParagraph::setRunPropertyOfRange on the word, laid out again", double(field_ranges_bench::kWordsPerUnit)},
        [](int64_t n) { TheWorld().setStylesThroughTable(n); }, [](int64_t n) { TheWorld().setStylesDirectly(n); });
}
QK_BENCH_ROW(BM_SetStyle, "field_ranges_set_style/direct");

void BM_ReadFont(benchmark::State &state) {
    QKBenchPair(
        state, {"textFont of line 1 to -1 of a uniform 1 MB field", "a loop over the same runs comparing font names", 1},
        [](int64_t n) { TheWorld().readFontThroughTable(n); }, [](int64_t n) { TheWorld().readFontDirectly(n); });
}
QK_BENCH_ROW(BM_ReadFont, "field_ranges_read_font/runs_loop");

void BM_Text(benchmark::State &state) {
    QKBenchPair(
        state, {"the text of a 1 MB field", "the paragraphs' UTF-16 joined with line feeds", 1},
        [](int64_t n) { TheWorld().textThroughTable(n); }, [](int64_t n) { TheWorld().textDirectly(n); });
}
QK_BENCH_ROW(BM_Text, "field_ranges_text/join");

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
