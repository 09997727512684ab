// Laying out long texts, a field's hot path: 1 MB of text in 5,000 paragraphs of about 200
// characters (one in ten with three style runs), "Tahoma" 12, wrapped at 400 pixels. The
// baseline breaks the same paragraphs with ICU's line iterator and fits them greedily with
// GetTextExtentPoint32W of each piece in the same font.
//
//   cold: the measure cache flushed before each batch (outside the timing); goal 1.0 or less
//   re-layout at 401 pixels with the cache warm; goal 0.25 or less
//   one paragraph laid out again after a typed character, in a set of 5,000 against the
//     same in a set of 50; goal within 10 %
//   40 laid-out lines drawn into an offscreen graphics context against ExtTextOutW of the
//     same runs at the same places into a DIB; goal 1.5 or less (per line)
//   (report only) the same runs drawn with QKFontDrawText into the same offscreen context
//     against ExtTextOutW: the graphics layer's share of the drawing row
//
//   bench/run.sh win32/text_layout
#include "win32_bench.h"
#include "text_bench_world.h"

#include "graphics/gfx/context.h"
#include "graphics/gfx/text.h"
#include "graphics/graphics_context.h"
#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <vector>
#include "../bench_texts.h"

namespace {

constexpr int kParagraphs = 5000;
constexpr int kSmallSet = 50;
constexpr int kWidth = 400;

QKFont *g_font;
QKField *g_field;
std::vector<QKParagraph *> g_paragraphs;
std::vector<std::u16string> g_texts;
HDC g_dc;
icu::BreakIterator *g_lines;
volatile int64_t g_sink;

// The drawing row: paragraphs of their own, laid out once, drawn into pixels of the engine's
// graphics context and, as runs of the same units at the same places, into a DIB by GDI.
constexpr int kDrawnLines = 40;
struct DrawnRun {
    int32_t x, baseline;
    std::u16string units;
    QKStringRef text;
    uint32_t start;
};
std::vector<QKParagraph *> g_drawn;
std::vector<DrawnRun> g_runs;
int32_t g_drawn_height;
std::vector<uint32_t> g_pixels;
QKGfxContextRef g_gfx;
QKGraphicsContext *g_context;
HDC g_dib_dc;
HBITMAP g_dib;
HGDIOBJ g_dib_previous;

QKParagraph *MakeParagraph(int n) {
    QKParagraph *paragraph = new QKParagraph(g_field);
    QKStringRef text = nullptr;
    QKStringCreateWithChars(g_texts[size_t(n)].data(), uint32_t(g_texts[size_t(n)].size()), text);
    paragraph->setText(text);
    QKValueRelease(text);
    paragraph->open(g_font);
    if (n % 10 == 0) {
        // Three style runs: the middle third in another colour.
        QKBlock *block = paragraph->getBlocks();
        QKBlock *middle = block->split(70);
        middle->split(140);
        QKColor red = {0, 0xffff, 0, 0, 0};
        middle->setForeColor(&red);
    }
    return paragraph;
}

void LayOut(int count) {
    for (int i = 0; i < count; i++)
        g_paragraphs[size_t(i)]->layoutIfNeeded(true);
}

// The baseline: ICU's line breaks, fitted greedily with GDI widths.
int64_t BaselineLayOut(int width) {
    int64_t lines = 0;
    for (const std::u16string &text : g_texts) {
        icu::UnicodeString string(false, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()));
        g_lines->setText(string);
        int32_t start = g_lines->first();
        int32_t x = 0;
        lines++;
        for (int32_t end = g_lines->next(); end != icu::BreakIterator::DONE; start = end, end = g_lines->next()) {
            SIZE size = {};
            GetTextExtentPoint32W(g_dc, reinterpret_cast<const wchar_t *>(text.data()) + start, end - start, &size);
            if (x > 0 && x + size.cx > width) {
                lines++;
                x = 0;
            }
            x += size.cx;
        }
    }
    return lines;
}

// The units a block draws: without a final vertical tab, line separator or tab.
std::u16string DrawnUnits(const QKParagraph *paragraph, const QKBlock *block) {
    std::u16string units(size_t(block->getLength()), u'\0');
    QKStringGetChars(paragraph->getText(), uint32_t(block->getIndex()), uint32_t(block->getLength()), units.data());
    while (!units.empty() && (units.back() == 11 || units.back() == 0x2028 || units.back() == 9))
        units.pop_back();
    return units;
}

// Lays out paragraphs until they hold the lines drawn and notes each block's run and place
// on those lines, as QKParagraph::draw places them (no margins, spaces, lists or grid).
bool PrepareDrawing() {
    int lines = 0;
    int32_t top = 0;
    for (int n = 0; lines < kDrawnLines; n++) {
        QKParagraph *paragraph = MakeParagraph(n);
        paragraph->layoutIfNeeded(true);
        g_drawn.push_back(paragraph);
        QKLine *line = paragraph->getLines();
        do {
            if (lines == kDrawnLines)
                break;
            int32_t baseline = top + line->getAscent() - 1;
            for (QKTabSegment *segment = line->getFirstSegment();; segment = segment->nextSegment()) {
                for (QKBlock *block = segment->getFirstBlock();; block = block->nextBlock()) {
                    std::u16string units = DrawnUnits(paragraph, block);
                    if (!units.empty())
                        g_runs.push_back({int32_t(std::lround(segment->getTextLeft() + block->getX())), baseline,
                                          std::move(units), paragraph->getText(), uint32_t(block->getIndex())});
                    if (block == segment->getLastBlock())
                        break;
                }
                if (segment == line->getLastSegment())
                    break;
            }
            top += line->getHeight();
            lines++;
            line = line->nextLine();
        } while (line != paragraph->getLines());
    }
    g_drawn_height = top;
    g_pixels.assign(size_t(kWidth) * size_t(top), 0xFFFFFFFFu);
    if (!QKGfxContextCreateWithPixels(kWidth, uint32_t(top), kWidth * 4, g_pixels.data(), true, g_gfx))
        return false;
    g_context = new QKGraphicsContext(g_gfx);
    g_context->setClip(QKRectangle{0, 0, uint16_t(kWidth), uint16_t(top)});
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -top;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    g_dib_dc = CreateCompatibleDC(nullptr);
    g_dib = CreateDIBSection(g_dib_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (g_dib_dc == nullptr || g_dib == nullptr)
        return false;
    g_dib_previous = SelectObject(g_dib_dc, g_dib);
    SelectObject(g_dib_dc, static_cast<HFONT>(QKFontGetHandle(g_font)->handle));
    SetBkMode(g_dib_dc, TRANSPARENT);
    SetTextColor(g_dib_dc, RGB(0, 0, 0));
    SetTextAlign(g_dib_dc, TA_BASELINE | TA_LEFT);
    return !g_runs.empty();
}

void DrawLines() {
    int32_t y = 0;
    for (QKParagraph *paragraph : g_drawn) {
        uint16_t height = paragraph->getHeight(0);
        paragraph->draw(g_context, 0, int16_t(y), 0, 0, 0, 0, 0, 0, 0, kWidth, height, 0);
        y += height;
    }
}

void DrawRunsWithFont() {
    for (const DrawnRun &run : g_runs)
        QKFontDrawText(g_gfx, float(run.x), int16_t(run.baseline), run.text, run.start, uint32_t(run.units.size()),
                       g_font, false, true);
}

void DrawRuns() {
    for (const DrawnRun &run : g_runs)
        ExtTextOutW(g_dib_dc, run.x, run.baseline, 0, nullptr, reinterpret_cast<const wchar_t *>(run.units.data()),
                    UINT(run.units.size()), nullptr);
    GdiFlush();
}

bool Initialise() {
    if (!QKBenchOpenTextWorld(12, false, g_font))
        return false;
    g_field = new QKField;
    g_field->setParent(QKdispatcher);
    g_field->recomputeFonts(g_font);
    g_field->leftMargin = g_field->rightMargin = 0;
    g_field->setFlag(false, kQKObjectFlagShowBorder);
    g_field->setRect(QKRectangle{0, 0, kWidth, 400});
    if (g_field->getFont() != g_font || g_field->getLayoutWidth() != kWidth)
        return false;
    for (int i = 0; i < kParagraphs; i++)
        g_texts.push_back(QKBenchParagraphText(i));
    for (int i = 0; i < kParagraphs; i++)
        g_paragraphs.push_back(MakeParagraph(i));
    g_dc = CreateCompatibleDC(nullptr);
    SelectObject(g_dc, static_cast<HFONT>(QKFontGetHandle(g_font)->handle));
    UErrorCode status = U_ZERO_ERROR;
    g_lines = icu::BreakIterator::createLineInstance(icu::Locale::getUS(), status);
    return g_dc != nullptr && U_SUCCESS(status) && PrepareDrawing();
}

void Finalise() {
    for (QKParagraph *paragraph : g_paragraphs)
        delete paragraph;
    g_paragraphs.clear();
    for (QKParagraph *paragraph : g_drawn)
        delete paragraph;
    g_drawn.clear();
    delete g_context;
    QKGfxContextRelease(g_gfx);
    if (g_dib_dc != nullptr) {
        SelectObject(g_dib_dc, g_dib_previous);
        DeleteObject(g_dib);
        DeleteDC(g_dib_dc);
    }
    delete g_lines;
    DeleteDC(g_dc);
    g_field->releaseFont();
    delete g_field;
    QKFont::release(g_font);
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKGfxFinalize();
}

// Types one character into the paragraph and lays it out, then takes it back out (untimed).
void TypeAndLayOut(QKParagraph *paragraph, QKBenchClock &clock) {
    static QKStringRef s_x = QKStringMakeConstant("x");
    paragraph->setCaret(100);
    clock.start();
    paragraph->insertText(s_x);
    paragraph->layoutIfNeeded();
    clock.stop();
    paragraph->deleteRange(100, 101);
    paragraph->layoutIfNeeded();
}

const bool s_rows = [] {
    QKBenchAddPair(
        "text_layout_cold",
        {"5,000 paragraphs laid out at 400 pixels, measure cache flushed", "ICU line breaks fitted with GetTextExtentPoint32W",
         double(kParagraphs)},
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++) {
                QKGfxTextCacheFlush();
                clock.start();
                LayOut(kParagraphs);
                clock.stop();
            }
        },
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                g_sink = BaselineLayOut(kWidth);
        });
    QKBenchAddPair(
        "text_layout_warm_401",
        {"5,000 paragraphs laid out again at 401 pixels, cache warm", "ICU line breaks fitted with GetTextExtentPoint32W",
         double(kParagraphs)},
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++) {
                g_field->setRect(QKRectangle{0, 0, uint16_t(i % 2 == 0 ? kWidth + 1 : kWidth), 400});
                clock.start();
                LayOut(kParagraphs);
                clock.stop();
            }
            g_field->setRect(QKRectangle{0, 0, kWidth, 400});
        },
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                g_sink = BaselineLayOut(kWidth + 1);
        });
    QKBenchAddPair(
        "text_layout_typed_char_5000_vs_50",
        {"one paragraph of 5,000 laid out after a typed character", "the same in a set of 50", 1},
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                TypeAndLayOut(g_paragraphs[size_t((i * 7919) % kParagraphs)], clock);
        },
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                TypeAndLayOut(g_paragraphs[size_t((i * 7919) % kSmallSet)], clock);
        });
    QKBenchAddPair(
        "text_layout_draw_40_lines",
        {"40 laid-out lines drawn into an offscreen graphics context", "ExtTextOutW of the same runs into a DIB",
         double(kDrawnLines)},
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                DrawLines();
        },
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                DrawRuns();
        });
    QKBenchAddPair(
        "text_layout_draw_runs_font_draw_text",
        {"the same runs drawn with QKFontDrawText into the offscreen context",
         "ExtTextOutW of the same runs into a DIB", double(kDrawnLines)},
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                DrawRunsWithFont();
        },
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++)
                DrawRuns();
        });
    return true;
}();

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
