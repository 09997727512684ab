// A field's text through chunks, against the same chunks of a variable holding the same text.
// Each row drives the layers as a chunk expression does: for the field the text of the line
// taken from its paragraph (the chunk layer's path for a numbered line of a field), the marks
// of the levels below, then the copy (a get) or the field's range replacement at the line's
// offset (a put); for the variable the line's mark in the whole text, the levels below, then
// the copy or a replace in its mutable string. The text is 5,000 lines, line i being
// "w1_i w2 w3 w4 w5_i w6 w7 w8 w9 w10"; the rows touch line 2,500.

#include "bench_support.h"

#include "exec/engine_execution.h"
#include "exec/interface_objects.h"
#include "foundation/foundation.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/text_chunks.h"
#include "text/field/field.h"
#include "text/field/field_lines.h"
#include "util/random_sort.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int kLines = 5000;
constexpr int kLine = 2500;

struct World {
    World() {
        if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
            std::abort();
        QKUtilityInitialize();
        for (int i = 1; i <= kLines; i++)
            text += "w1_" + std::to_string(i) + " w2 w3 w4 w5_" + std::to_string(i) + " w6 w7 w8 w9 w10" +
                    (i < kLines ? "\n" : "");
        QKStringRef s = nullptr;
        if (!QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), s) ||
            !QKStringMutableCopy(s, variable))
            std::abort();
        field = new QKField;
        field->setText(0, s, false);
        QKValueRelease(s);
    }
    std::string text;
    QKStringRef variable = nullptr;
    QKField *field = nullptr;
};

World &TheWorld() {
    static World world;
    return world;
}

// word 3 of a range (the whole text with line 2500 marked first, or that line alone): the
// length of the copy.
uint32_t GetWord(QKExecutionContext &ctx, QKStringRef text, bool mark_line) {
    QKTextChunkRange range{text, 0, QKStringGetLength(text), 0};
    if (mark_line)
        QKTextChunkMarkLinesByRange(ctx, kLine, kLine, false, false, true, range);
    QKTextChunkMarkWordsByRange(ctx, 3, 3, false, false, false, range);
    QKStringRef word = nullptr;
    if (!QKTextChunkCopyText(ctx, text, range.start, range.end, word))
        std::abort();
    uint32_t length = QKStringGetLength(word);
    QKValueRelease(word);
    return length;
}

// char 10 of a range, marked as for a put.
QKTextChunkRange MarkChar(QKExecutionContext &ctx, QKStringRef text, bool mark_line) {
    QKTextChunkRange range{text, 0, QKStringGetLength(text), 0};
    if (mark_line)
        QKTextChunkMarkLinesByRange(ctx, kLine, kLine, true, false, true, range);
    QKTextChunkMarkCharsByRange(ctx, 10, 10, true, false, false, range);
    return range;
}

// Line 2500 of the field, from its paragraph.
QKStringRef FieldLine(QKField *field, uint32_t &r_offset) {
    QKStringRef line = nullptr;
    if (!QKFieldCopyLines(*field, 0, kLine, kLine, line, r_offset))
        std::abort();
    return line;
}

void GetWordOfLine(benchmark::State &state) {
    World &w = TheWorld();
    QKExecutionContext ctx;
    uint64_t sink = 0;
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            uint32_t offset = 0;
            QKStringRef line = FieldLine(w.field, offset);
            sink += GetWord(ctx, line, false) + offset;
            QKValueRelease(line);
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++)
            sink += GetWord(ctx, w.variable, true);
    };
    QKBenchPair(state, {"get word 3 of line 2500 of field 1 (5,000 lines)",
                        "the same chunk of a variable holding the text (goal: ratio at most 1.5)"},
                engine, baseline);
    benchmark::DoNotOptimize(sink);
}
QK_BENCH_ROW(GetWordOfLine, "FieldAccess/get_word");

void PutIntoCharOfLine(benchmark::State &state) {
    World &w = TheWorld();
    QKExecutionContext ctx;
    QKStringRef x = nullptr;
    QKStringCreateWithCString("x", x);
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            uint32_t offset = 0;
            QKStringRef line = FieldLine(w.field, offset);
            QKTextChunkRange range = MarkChar(ctx, line, false);
            QKInterfaceTextMark mark = {w.field, 0, range.text, offset + range.start, offset + range.end, 0};
            QKInterfacePutIntoField(ctx, x, kQKPutInto, mark);
            QKValueRelease(range.text);
        }
    };
    auto baseline = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKTextChunkRange range = MarkChar(ctx, w.variable, true);
            if (!QKStringReplace(w.variable, range.start, range.end - range.start, x))
                std::abort();
        }
    };
    QKBenchPair(state, {"put \"x\" into char 10 of line 2500 of field 1 (5,000 lines)",
                        "the same put into a variable holding the text (goal: ratio at most 2.0)"},
                engine, baseline);
    QKValueRelease(x);
}
QK_BENCH_ROW(PutIntoCharOfLine, "FieldAccess/put_char");

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
