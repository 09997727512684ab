// HTML text of a 1 MB field of 5,000 paragraphs, each a plain run with characters that need
// references (a named one, "&", "<", a character beyond Latin-1), a bold run and an italic
// run, both with their own face, size and colour.
//
// HTMLText/export: the engine's export against an in-run loop that writes the same tags and
// the same escaped text (references looked up in the same table) for the same runs into one
// std::string. HTMLText/export_only and HTMLText/import_only time one side each, with the
// allocations per character of the text; bench/html_text.py puts them beside Python's
// html.parser reading the same bytes, which it finds in $QK_HTML_BENCH_BYTES when that is set.

#include "bench_support.h"

#include "foundation/foundation.h"
#include "script/error_list.h"
#include "text/field/field.h"
#include "text/formats/html_entities.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"
#include "util/random_sort.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "allocation_count.h"

namespace {

constexpr int kParagraphs = 5000;

// The baseline writer only knows the two run styles below. It tells them apart by bit 0x100 of
// style, which is set in 0x155 (italic) and clear in 0x57 (bold). A third style, or a bold one
// with that bit, would need new tags in BaselineExport too. pixel is 0xRRGGBB.
struct RunStyle {
    const char *face;
    uint16_t size;
    uint32_t pixel;
    uint16_t style;
};

const RunStyle kBold = {"Courier New", 14, 0x336699, 0x57};
const RunStyle kItalic = {"Times", 18, 0xcc0000, 0x155};

struct World {
    // Builds the ring that both writers read, exports it once and keeps the bytes as the expected
    // size for Export and the input for ImportOnly. Any failure aborts, since no row would have
    // anything to measure.
    World() {
        if (!QKFoundationInitialize() || !QKScriptErrorListsCreate())
            std::abort();
        QKUtilityInitialize();
        field = new QKField;
        for (int i = 0; i < kParagraphs; i++) {
            std::u16string plain = u"Paragraph " + Digits(i) +
                                   u" holds caf\u00e9 & <tags> \u2014 plain words that go on for a while, more "
                                   u"and more of them, until the line is long enough ";
            std::u16string bold = u"then bold words in their own face and size ";
            std::u16string italic = u"and italic ones in a third face to end the paragraph.";
            std::u16string text = plain + bold + italic;
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = nullptr;
            if (!QKStringCreateWithChars(text.data(), uint32_t(text.size()), s))
                std::abort();
            p->setText(s);
            QKValueRelease(s);
            // Offsets count UTF-16 units. In paragraph 0 the plain run is 123 units, bold 43 and
            // italic 53, so bold covers 123 to 166 and italic 166 to 219.
            int32_t a = int32_t(plain.size()), b = a + int32_t(bold.size()), c = int32_t(text.size());
            Style(p, a, b, kBold);
            Style(p, b, c, kItalic);
            p->appendTo(ring);
            // The extra one counts the paragraph's end. Over 5,000 paragraphs this comes to
            // 1,113,890, the divisor of the allocation figures.
            characters += text.size() + 1;
        }
        QKDataRef data = nullptr;
        if (!field->exportHTML(ring, 0, kQKFieldTextEnd, false, data))
            std::abort();
        html.assign(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
        QKValueRelease(data);
        // The bytes go out in binary mode, unchanged, and a short write aborts, so that the Python
        // script does not time a truncated text.
        if (const char *path = std::getenv("QK_HTML_BENCH_BYTES")) {
            FILE *f = std::fopen(path, "wb");
            if (f == nullptr || std::fwrite(html.data(), 1, html.size(), f) != html.size())
                std::abort();
            std::fclose(f);
        }
        if (!QKDataCreateWithBytes(html.data(), uint32_t(html.size()), html_data))
            std::abort();
    }
    static std::u16string Digits(int i) {
        std::string d = std::to_string(i);
        return std::u16string(d.begin(), d.end());
    }
    // Splits out the block that covers exactly start to end, then styles it. It relies on split
    // returning the part that begins at the given offset and on the receiver keeping the part
    // before it. After the bold call has cut at b, the italic call finds its block already in
    // place and splits nothing.
    static void Style(QKParagraph *p, int32_t start, int32_t end, const RunStyle &style) {
        QKBlock *block = p->blockAt(start);
        if (block->getIndex() != start)
            block = block->split(start);
        if (block->getEnd() != end)
            block->split(end);
        QKNameRef face = nullptr;
        // Multiplying by 257 spreads an 8-bit channel over 16 bits: 0x33 becomes 0x3333 and 0xff
        // becomes 0xffff.
        QKColor color = {style.pixel, uint16_t((style.pixel >> 16 & 0xff) * 257),
                         uint16_t((style.pixel >> 8 & 0xff) * 257), uint16_t((style.pixel & 0xff) * 257), 0};
        if (!QKNameCreateWithNativeChars(style.face, uint32_t(strlen(style.face)), face) ||
            !block->setTextFont(face) || !block->setTextSize(style.size) || !block->setForeColor(&color) ||
            !block->setTextStyle(style.style))
            std::abort();
        QKValueRelease(face);
    }
    QKField *field = nullptr;
    QKParagraph *ring = nullptr;
    std::string html;
    QKDataRef html_data = nullptr;
    size_t characters = 0;
};

// The world is built on the first call, inside whichever row runs first but before that row starts
// timing, and is shared by the rows after it.
World &TheWorld() {
    static World world;
    return world;
}

// ---- The baseline writer: the same tags for the same runs, straight from the blocks.

void EscapeInto(std::string &out, const char16_t *units, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        uint32_t c = units[i];
        // Joins a surrogate pair into one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The test on i + 1 keeps the read inside the run.
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < count) {
            c = 0x10000 + ((c - 0xd800) << 10) + (uint32_t(units[i + 1]) - 0xdc00);
            i++;
        }
        // These three lie in the printable range, so they must be caught before the plain copy
        // below. Each continue moves the for loop on to the next unit.
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        default: break;
        }
        if (c >= 32 && c < 127) {
            out += char(c);
            continue;
        }
        char buffer[16];
        const char *name = QKHTMLEntityName(c);
        if (name != nullptr) {
            out += '&';
            out += name;
            out += ';';
        } else {
            // Sixteen bytes hold any 32-bit value: two characters, at most ten digits, the
            // semicolon and the terminator make 14.
            std::snprintf(buffer, sizeof buffer, "&#%u;", c);
            out += buffer;
        }
    }
}

size_t BaselineExport(const World &w) {
    std::string out;
    QKParagraph *p = w.ring;
    char buffer[96];
    // Paragraphs and blocks are both circular lists, so each loop tests for its starting point
    // after the step; a test at the top would end it at once. The ring must not be null.
    do {
        out += "<p>";
        const char16_t *units = QKStringGetCharPtr(p->getText());
        QKBlock *b = p->getBlocks();
        do {
            QKNameRef face = nullptr;
            uint16_t size = 0, style = 0;
            QKColor color;
            // A block counts as styled when it has a font of its own. Style sets font, size,
            // colour and style together, so the other three getters are called only then and their
            // results are not tested.
            bool styled = b->getTextFont(face);
            if (styled) {
                b->getTextSize(size);
                b->getTextStyle(style);
                b->getForeColor(color);
                const char *open = (style & 0x100) != 0 ? "<i>" : "<b>";
                out += open;
                out += "<font face=\"";
                out += QKStringGetCString(QKNameGetString(face));
                std::snprintf(buffer, sizeof buffer, "\" size=\"%u\" color=\"#%02X%02X%02X\">", unsigned(size),
                              unsigned(color.pixel >> 16 & 0xff), unsigned(color.pixel >> 8 & 0xff),
                              unsigned(color.pixel & 0xff));
                out += buffer;
            }
            // Blocks hold no text themselves: each is an index and a length into the paragraph's
            // single string.
            EscapeInto(out, units + b->getIndex(), b->getLength());
            if (styled)
                out += (style & 0x100) != 0 ? "</font></i>" : "</font></b>";
            b = b->nextBlock();
        } while (b != p->getBlocks());
        out += "</p>";
        p = p->nextParagraph();
        // The newline stands between paragraphs, not after the last, so 5,000 paragraphs give
        // 4,999 of them.
        if (p != w.ring)
            out += '\n';
    } while (p != w.ring);
    return out.size();
}

// Uses the same range and flag as the export in World, so its byte count matches html. The data is
// released on each call, so repeated passes do not pile up memory.
size_t EngineExport(const World &w) {
    QKDataRef data = nullptr;
    if (!w.field->exportHTML(w.ring, 0, kQKFieldTextEnd, false, data))
        std::abort();
    size_t n = QKDataGetByteCount(data);
    QKValueRelease(data);
    return n;
}

void DeleteRing(QKParagraph *head) {
    while (head != nullptr) {
        QKParagraph *p = head;
        // The loop ends only because remove updates head through its reference, leaving it null
        // after the last paragraph. p keeps the removed one for deletion.
        p->remove(head);
        delete p;
    }
}

void Export(benchmark::State &state) {
    World &w = TheWorld();
    // An untimed check that both sides do equal work; it compares lengths, not contents. A change
    // to the engine's tags that alters the length stops this row until BaselineExport follows.
    if (BaselineExport(w) != w.html.size()) {
        state.SkipWithError("the baseline writes other bytes");
        return;
    }
    QKBenchPair(state,
                {"export the HTML of a 1 MB field (5,000 paragraphs, three styled runs each)",
                 "the same tags and escaped text written in one loop into a std::string (goal: ratio at most 1.5)",
                 1, double(w.html.size())},
                QK_BENCH_SIDE(EngineExport(w)), QK_BENCH_SIDE(BaselineExport(w)));
}
QK_BENCH_ROW(Export, "HTMLText/export");

void ExportOnly(benchmark::State &state) {
    World &w = TheWorld();
    // Read after TheWorld has returned, so that building the field is not charged to the export.
    uint64_t before = QKBenchAllocations();
    size_t bytes = 0;
    for (auto _ : state)
        bytes += EngineExport(w);
    state.counters["allocations per character"] =
        double(QKBenchAllocations() - before) / (double(state.iterations()) * double(w.characters));
    state.SetLabel("the engine's export alone");
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(ExportOnly)->Name("HTMLText/export_only")->Unit(benchmark::kMillisecond);

void ImportOnly(benchmark::State &state) {
    World &w = TheWorld();
    uint64_t before = QKBenchAllocations();
    for (auto _ : state) {
        QKParagraph *ring = nullptr;
        if (!w.field->importHTML(w.html_data, ring))
            std::abort();
        // The deletion is inside the timed loop, so the time includes freeing the paragraphs.
        // Without it each pass would leave a whole ring behind.
        DeleteRing(ring);
    }
    state.counters["allocations per character"] =
        double(QKBenchAllocations() - before) / (double(state.iterations()) * double(w.characters));
    state.SetLabel("the engine's import of the export, the paragraphs deleted after");
}
BENCHMARK(ImportOnly)->Name("HTMLText/import_only")->Unit(benchmark::kMillisecond);

} // namespace

// No set-up function is passed, because World's constructor initializes the engine when the first
// row asks for it.
int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, nullptr, nullptr);
}
