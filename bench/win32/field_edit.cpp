// Edits of an open field under Wine, in "Tahoma" 12 through GDI: the rows of
// bench/field_edit_rows.h (a character put into line 500 and a word's textStyle set there, in
// fields of 100,000 and 10,000 lines against 1,000; the text of 100,000 lines put into the open
// field against the closed one). Goals: 1.2, 1.2 and 3.0 or less.
//
//   bench/run.sh win32/field_edit             # under Xvfb and Wine's X11 driver
#include "win32_bench.h"
#include "text_bench_world.h"

#include "../field_edit_rows.h"

#include <string>

namespace {

using field_edit_bench::TheWorlds;

QKFont *g_font;

bool Initialise() { return QKBenchOpenTextWorld(12, true, g_font) && TheWorlds().make(g_font); }

void Finalise() {
    TheWorlds().destroy();
    QKFont::release(g_font);
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKGfxFinalize();
}

// The host's row names with "_vs_" for the slash, as the other win32 programs name theirs.
const bool s_rows = [] {
    size_t count = 0;
    const field_edit_bench::Row *rows = field_edit_bench::Rows(count);
    static std::string names[8];
    for (size_t i = 0; i < count && i < 8; i++) {
        names[i] = rows[i].name;
        names[i].replace(names[i].find('/'), 1, "_vs_");
        // Medians of rounds: a round of the edit rows lasts milliseconds, and one that met a
        // stall of the heap moved its whole repetition.
        QKBenchAddPair(names[i].c_str(), {rows[i].engine_text, rows[i].baseline_text, 1, true}, rows[i].engine,
                       rows[i].baseline);
    }
    return true;
}();

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
