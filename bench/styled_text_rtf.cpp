// Styled text on its way to the clipboard as RTF, on host: 20,000 lines of about fifty
// characters in four runs each (bold, italic, coloured), pickled as "styles" and fetched as
// "rtf" through the template field, against the RTF export of the same paragraphs alone
// (the win32 clipboard row without the system clipboard). The read back of the pickle and
// the export are timed on their own too, so a slow row shows which half is slow.

#include "bench_support.h"

#include "foundation/foundation.h"
#include "formats/stream_primitives.h"
#include "runtime/globals.h"
#include "runtime/transfer_data.h"
#include "script/error_list.h"
#include "stacks/logical_font_table.h"
#include "text/field/field.h"
#include "text/formats/styled_text.h"
#include "text/model/paragraph.h"
#include "util/random_sort.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "allocation_count.h"

namespace {

// Font sizes in RTF are in half-points, so \fs24 is the 12 points given to the field in World.
// Colour 1 is the red of 200, because the table's first entry is the empty default. The
// zero-padded number makes each paragraph distinct while keeping the rows equally long.
std::string StyledRTF() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs24 ";
    for (int line = 0; line < 20000; line++) {
        char row[128];
        std::snprintf(row, sizeof row, "line %05d {\\b of the} {\\i copied} {\\cf1 styled} text, forty\\par\n",
                      line);
        rtf += row;
    }
    return rtf + "}";
}

// A ring has no null to stop at, so the loop depends on remove to unlink p and move head on,
// ending at null after the last paragraph. It must run before the delete, while the links of p are
// still there.
void DeleteRing(QKParagraph *head) {
    while (head != nullptr) {
        QKParagraph *p = head;
        p->remove(head);
        delete p;
    }
}

struct World {
    World() {
        if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
            std::abort();
        QKUtilityInitialize();
        // Set before the pickle is made, so that writing it and the later reads use the same byte
        // order.
        QKStreamSwapBytes = true;
        QKLogicalFontTableInit();
        field = new QKField;
        QKStringRef name = nullptr;
        if (!QKStringCreateWithCString("Tahoma", name))
            std::abort();
        field->setFontAttributes(name, 12, 0);
        QKValueRelease(name);
        // styles_to_rtf is given the pickle and no field, so the template has to be in its slot
        // before the first fetch. The array starts at kQKTemplateKindFirst, hence the subtraction.
        QKtemplates[9 - kQKTemplateKindFirst] = field;
        QKFieldInstallTransferConversions();
        QKStringRef rtf = nullptr;
        if (!QKStringCreateWithCString(StyledRTF().c_str(), rtf) ||
            !QKTransferGetConversions()->rtf_to_styles(rtf, styles))
            std::abort();
        QKValueRelease(rtf);
        // The paragraphs come from the pickle itself, not from a second parse of the RTF, so both
        // sides of the row export the same content.
        paragraphs = QKTransferGetConversions()->styles_to_paragraphs(field, styles);
        if (paragraphs == nullptr)
            std::abort();
    }
    QKField *field = nullptr;
    QKDataRef styles = nullptr;
    QKParagraph *paragraphs = nullptr;
};

World &TheWorld() {
    static World world;
    return world;
}

size_t StylesToRTF(const World &w) {
    QKDataRef rtf = nullptr;
    if (!QKTransferGetConversions()->styles_to_rtf(w.styles, rtf))
        std::abort();
    size_t n = QKDataGetByteCount(rtf);
    QKValueRelease(rtf);
    return n;
}

size_t ExportRTF(const World &w) {
    QKStringRef rtf = nullptr;
    if (!w.field->exportRTF(w.paragraphs, 0, kQKFieldTextEnd, rtf))
        std::abort();
    size_t n = QKStringGetLength(rtf);
    QKValueRelease(rtf);
    return n;
}

void StylesAsRTF(benchmark::State &state) {
    World &w = TheWorld();
    size_t bytes = ExportRTF(w);
    // The floor of 1,000,000 keeps two short or empty results from passing as equal. Only the
    // lengths are compared.
    if (bytes < 1000000 || StylesToRTF(w) != bytes) {
        state.SkipWithError("the pickle's RTF is not the paragraphs' RTF");
        return;
    }
    // The check above has already run each side once, so the call counted here does not include
    // the cost of a first use.
    uint64_t before = QKBenchAllocations();
    StylesToRTF(w);
    state.counters["allocations per paragraph"] = double(QKBenchAllocations() - before) / 20000.0;
    QKBenchPair(state,
                {"styled text of 1 MB (20,000 paragraphs, four runs each) as \"styles\" fetched as \"rtf\"",
                 "the RTF export of the same paragraphs alone (goal: ratio at most 1.2)", 1, double(bytes)},
                QK_BENCH_SIDE(StylesToRTF(w)), QK_BENCH_SIDE(ExportRTF(w)));
}
QK_BENCH_ROW(StylesAsRTF, "StyledTextRTF/styles_to_rtf");

void ReadBackOnly(benchmark::State &state) {
    World &w = TheWorld();
    uint64_t before = QKBenchAllocations();
    // Deleting the ring is timed with the read, since each pass builds 20,000 paragraphs that must
    // go before the next.
    for (auto _ : state) {
        QKParagraph *ring = w.field->takeStyledParagraphs(w.styles);
        if (ring == nullptr)
            std::abort();
        DeleteRing(ring);
    }
    state.counters["allocations per paragraph"] =
        double(QKBenchAllocations() - before) / (double(state.iterations()) * 20000.0);
    state.SetLabel("the pickle read back into paragraphs, deleted after");
}
BENCHMARK(ReadBackOnly)->Name("StyledTextRTF/read_back_only")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
