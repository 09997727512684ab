// Edits of an open field on the host, over the test text provider: the rows of
// bench/field_edit_rows.h (a character put into line 500 and a word's textStyle set there,
// in fields of 100,000 and 10,000 lines against 1,000; the text of 100,000 lines put into the
// open field against the closed one). The win32 program (bench/win32/field_edit.cpp) runs
// the same rows over a GDI font.
//
//   bench/run.sh field_edit
#include "bench/bench_support.h"
#include "bench/box_font.h"
#include "bench/field_edit_rows.h"

#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/dispatcher.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"

#include <memory>

namespace {

using field_edit_bench::TheWorlds;

QKBenchBoxFont g_box;

bool Initialise() {
    if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
        return false;
    if (!g_box.make())
        return false;
    return TheWorlds().make(g_box.font());
}

void Finalise() {
    TheWorlds().destroy();
    g_box.destroy();
}

const bool s_rows = [] {
    size_t count = 0;
    const field_edit_bench::Row *rows = field_edit_bench::Rows(count);
    for (size_t i = 0; i < count; i++) {
        const field_edit_bench::Row &row = rows[i];
        benchmark::RegisterBenchmark(row.name, [&row](benchmark::State &state) {
            QKBenchPair(state, {row.engine_text, row.baseline_text, 1}, row.engine, row.baseline);
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
