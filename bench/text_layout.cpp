// Laying out paragraphs on the host with the test text provider, for profiling the layout
// itself (callgrind): 500 paragraphs of about 200 characters (one in ten with three style
// runs) in a monospaced test face, wrapped at 400 pixels, against ICU's line breaks fitted
// greedily with the graphics layer's widths of each piece in the same face; and 40 of the
// laid-out lines drawn into an offscreen graphics context against QKFontDrawText of the same
// runs at the same places. Report only; the goals are the win32 program's
// (bench/win32/text_layout.cpp).
//
//   build/bench/bench/bench_text_layout [--benchmark_repetitions=N]
//   valgrind --tool=callgrind build/bench/bench/bench_text_layout --benchmark_filter=text_layout
#include "bench/bench_support.h"
#include "bench/box_font.h"

#include "foundation/foundation.h"
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/text.h"
#include "graphics/graphics_context.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/dispatcher.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Both sides of the layout row share these: the field is made 400 pixels wide and the baseline
// breaks its lines against the same number.
constexpr int kParagraphs = 500;
constexpr int kWidth = 400;

// Owns the face. g_font is only borrowed from it, so everything that uses g_font has to be gone
// before g_box.destroy().
QKBenchBoxFont g_box;
QKFont *g_font;
QKField *g_field;
std::vector<QKParagraph *> g_paragraphs;
std::vector<std::u16string> g_texts;
icu::BreakIterator *g_lines;

// The drawing row: the first paragraphs' first 40 lines, and each block's run on them.
constexpr int kDrawnLines = 40;
// One block's part of one line, with its place in the bitmap worked out beforehand. start and
// count index the paragraph's whole text, not the line or the block.
struct DrawnRun {
    float x;
    int16_t baseline;
    QKParagraph *paragraph;
    uint32_t start, count;
};
std::vector<DrawnRun> g_runs;
std::vector<QKParagraph *> g_drawn;
std::vector<uint32_t> g_pixels;
QKGfxContextRef g_gfx;
QKGraphicsContext *g_context;
int32_t g_drawn_height;

// Depends only on n, so every run lays out the same text. For n = 0 the state starts at 1 and
// steps to 1103527590; its upper half is 16838, and 16838 % 18 = 8 picks "Install". The unsigned
// arithmetic wraps by design.
std::u16string ParagraphText(int n) {
    static const char16_t *const kWords[] = {u"the",   u"quick",  u"brown",   u"fox",    u"jumps",   u"over",
                                             u"lazy",  u"dog",    u"Install", u"folder", u"licence", u"agree",
                                             u"setup", u"choose", u"Finish",  u"window", u"message", u"system"};
    constexpr int kCount = int(sizeof kWords / sizeof kWords[0]);
    std::u16string text;
    uint32_t state = uint32_t(n) * 2654435761u + 1;
    while (text.size() < 200) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % kCount];
        text += u' ';
    }
    // The loop can overshoot by part of a word, so the last word may be cut to give exactly 200
    // characters.
    text.resize(200);
    return text;
}

bool PrepareDrawing();

bool Initialise() {
    if (!QKFoundationInitialize())
        return false;
    if (!g_box.make())
        return false;
    g_font = g_box.font();
    g_field = new QKField;
    g_field->setParent(QKdispatcher);
    g_field->recomputeFonts(g_font);
    // With no margins the layout width equals the rectangle's width, which the check below relies
    // on.
    g_field->leftMargin = g_field->rightMargin = 0;
    g_field->setFlag(false, kQKObjectFlagShowBorder);
    g_field->setRect(QKRectangle{0, 0, kWidth, 400});
    // Had the field taken another font or width, the two sides would be fitting different text
    // measurements, so the setup fails instead.
    if (g_field->getFont() != g_font || g_field->getLayoutWidth() != kWidth)
        return false;
    for (int i = 0; i < kParagraphs; i++) {
        g_texts.push_back(ParagraphText(i));
        QKParagraph *paragraph = new QKParagraph(g_field);
        QKStringRef text = nullptr;
        QKStringCreateWithChars(g_texts.back().data(), uint32_t(g_texts.back().size()), text);
        paragraph->setText(text);
        QKValueRelease(text);
        paragraph->open(g_font);
        if (i % 10 == 0) {
            // The two splits leave runs of 70, 70 and 60 characters, at 0, 70 and 140; 140 counts
            // from the paragraph's start. Only the middle run gets a colour of its own.
            QKBlock *middle = paragraph->getBlocks()->split(70);
            middle->split(140);
            QKColor red = {0, 0xffff, 0, 0, 0};
            middle->setForeColor(&red);
        }
        g_paragraphs.push_back(paragraph);
    }
    UErrorCode status = U_ZERO_ERROR;
    g_lines = icu::BreakIterator::createLineInstance(icu::Locale::getUS(), status);
    return U_SUCCESS(status) && PrepareDrawing();
}

// Lays out paragraphs until 40 lines are found and records every non-empty block on them as a run.
// The count can end partway through a paragraph, which still goes into g_drawn whole. Fails if all
// the paragraphs together give fewer than 40 lines.
bool PrepareDrawing() {
    int lines = 0;
    int32_t top = 0;
    for (QKParagraph *paragraph : g_paragraphs) {
        if (lines == kDrawnLines)
            break;
        paragraph->layoutIfNeeded(true);
        g_drawn.push_back(paragraph);
        QKLine *line = paragraph->getLines();
        do {
            // top is the sum of the earlier lines' heights: with top 30 and an ascent of 12 the
            // baseline is row 41.
            int16_t baseline = int16_t(top + line->getAscent() - 1);
            // The end test sits at the bottom of the loop so that the last segment is handled too;
            // the block loop inside works the same way.
            for (QKTabSegment *segment = line->getFirstSegment();; segment = segment->nextSegment()) {
                for (QKBlock *block = segment->getFirstBlock();; block = block->nextBlock()) {
                    if (block->getLength() > 0)
                        g_runs.push_back({segment->getTextLeft() + block->getX(), baseline, paragraph,
                                          uint32_t(block->getIndex()), uint32_t(block->getLength())});
                    if (block == segment->getLastBlock())
                        break;
                }
                if (segment == line->getLastSegment())
                    break;
            }
            top += line->getHeight();
            // The lines form a ring: coming back to getLines() means the paragraph is finished.
            line = line->nextLine();
        } while (++lines < kDrawnLines && line != paragraph->getLines());
    }
    g_drawn_height = top;
    QKGfxBlendModesInitialize();
    // The context draws straight into this vector, so it gets its final size first and must not be
    // resized while g_gfx lives. A row takes 400 * 4 = 1600 bytes.
    g_pixels.assign(size_t(kWidth) * size_t(top), 0xFFFFFFFFu);
    if (!QKGfxContextCreateWithPixels(kWidth, uint32_t(top), kWidth * 4, g_pixels.data(), true, g_gfx))
        return false;
    g_context = new QKGraphicsContext(g_gfx);
    g_context->setClip(QKRectangle{0, 0, uint16_t(kWidth), uint16_t(top)});
    return lines == kDrawnLines;
}

// Stacks whole paragraphs by their heights, which puts their lines at the baselines stored in
// g_runs.
void DrawLines() {
    int32_t y = 0;
    for (QKParagraph *paragraph : g_drawn) {
        uint16_t height = paragraph->getHeight(0);
        paragraph->draw(g_context, 0, int16_t(y), 0, 0, 0, 0, 0, 0, 0, kWidth, height, 0);
        y += height;
    }
}

void DrawRuns() {
    for (const DrawnRun &run : g_runs)
        QKFontDrawText(g_gfx, run.x, run.baseline, run.paragraph->getText(), run.start, run.count, g_font, false,
                       true);
}

// Greedy fitting: each piece between two break opportunities goes on the current line if it fits,
// otherwise it starts the next one. Returns the total number of lines.
int64_t BaselineLayOut() {
    const QKGfxAffineTransform identity = {1, 0, 0, 1, 0, 0};
    QKGfxFont font = g_font->describe();
    int64_t lines = 0;
    for (const std::u16string &text : g_texts) {
        // This constructor aliases the characters without copying them, so text must stay
        // unchanged while the iterator walks it.
        icu::UnicodeString string(false, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()));
        g_lines->setText(string);
        int32_t start = g_lines->first();
        float x = 0;
        lines++;
        for (int32_t end = g_lines->next(); end != icu::BreakIterator::DONE; start = end, end = g_lines->next()) {
            // The length is in bytes, two for each UTF-16 unit: the four units of "fox " give 8.
            // The trailing space belongs to the piece and counts towards its width.
            float width = QKGfxMeasureText(nullptr, text.data() + start, uint32_t(end - start) * 2, font, identity);
            // At x = 390 a piece 40 wide would reach 430 and wraps; one ending exactly at 400
            // stays. The x > 0 test lets a piece wider than the line stand alone without adding an
            // empty line before it.
            if (x > 0 && x + width > kWidth) {
                lines++;
                x = 0;
            }
            x += width;
        }
    }
    return lines;
}

// Lays out the same paragraph objects again on every pass. Their text and width don't change, so
// the positions in g_runs still match.
void BM_Layout(benchmark::State &state) {
    QKBenchPair(
        state, {"500 paragraphs laid out at 400 pixels (test face)", "ICU line breaks fitted with the same widths",
                double(kParagraphs)},
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                for (QKParagraph *paragraph : g_paragraphs)
                    paragraph->layoutIfNeeded(true);
        },
        QK_BENCH_SIDE(BaselineLayOut()));
}
QK_BENCH_ROW(BM_Layout, "text_layout/icu_greedy");

// Both sides draw into the same bitmap, which isn't cleared between passes.
void BM_Draw(benchmark::State &state) {
    QKBenchPair(
        state, {"40 laid-out lines drawn into an offscreen graphics context", "QKFontDrawText of the same runs",
                double(kDrawnLines)},
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                DrawLines();
        },
        [](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                DrawRuns();
        });
}
QK_BENCH_ROW(BM_Draw, "text_draw/font_draw_text");

} // namespace

// Takes things down in reverse order of dependence: the graphics context before the gfx context it
// wraps, the paragraphs before the field they were made with, and the field's hold on the font
// before the box that owns it.
void Finalise() {
    delete g_context;
    QKGfxContextRelease(g_gfx);
    QKGfxBlendModesFinalize();
    for (QKParagraph *paragraph : g_paragraphs)
        delete paragraph;
    g_paragraphs.clear();
    delete g_lines;
    g_field->releaseFont();
    delete g_field;
    g_box.destroy();
    g_font = nullptr;
}

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
