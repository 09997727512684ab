// Laying out long texts, a field's hot path: 1 MB of text in 5,000 paragraphs of about 200
// characters (one in ten with three style runs), "Tahoma" 12, wrapped at 400 pixels. The
// baseline breaks the same paragraphs with ICU's line iterator and fits them greedily with
// GetTextExtentPoint32W of each piece in the same font.
//
//   cold: the measure cache flushed before each batch (outside the timing); goal 1.0 or less
//   re-layout at 401 pixels with the cache warm; goal 0.25 or less
//   one paragraph laid out again after a typed character, in a set of 5,000 against the
//     same in a set of 50; goal within 10 %
//
//   bench/run.sh win32/text_layout
#include "win32_bench.h"

#include "foundation/foundation.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/text.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_fonts.h"
#include "platform/windows/system_wrappers.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "stacks/dispatcher.h"
#include "stacks/platform_fonts.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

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

// About 200 characters of words, different for each paragraph.
std::u16string ParagraphText(int n) {
    static const char16_t *const kWords[] = {
        u"the",    u"quick",   u"brown",   u"fox",     u"jumps",  u"over",    u"lazy",  u"dog",    u"Install",
        u"version", u"folder", u"Cancel",  u"licence", u"agree",  u"setup",   u"files", u"space",  u"needed",
        u"choose", u"Finish",  u"window",  u"options", u"about",  u"handler", u"message", u"system", u"reboot",
    };
    constexpr int kCount = int(sizeof kWords / sizeof kWords[0]);
    std::u16string text;
    uint32_t state = uint32_t(n) * 2654435761u + 1;
    while (text.size() < 200) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % kCount];
        text += u' ';
    }
    text.resize(200);
    return text;
}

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

bool Initialise() {
    if (!QKFoundationInitialize() || !QKSystemCreateServices())
        return false;
    QKNamesInitialize();
    QKnoui = false;
    QKdisplay = QKWindowsDisplayCreate();
    if (QKdisplay == nullptr || !QKdisplay->open())
        return false;
    QKWindowsInstallFontProvider();
    QKWindowsInstallGdiTextProvider();
    QKGfxInitialize();
    QKdispatcher = new QKDispatcher;
    if (!QKFontCacheInit())
        return false;
    QKNameRef name = nullptr;
    if (!QKNameCreateWithNativeChars("Tahoma", 6, name) || !QKFontCreate(name, 0, 12, g_font))
        return false;
    QKValueRelease(name);
    if (QKFontGetHandle(g_font) == nullptr)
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
        g_texts.push_back(ParagraphText(i));
    for (int i = 0; i < kParagraphs; i++)
        g_paragraphs.push_back(MakeParagraph(i));
    g_dc = CreateCompatibleDC(nullptr);
    SelectObject(g_dc, static_cast<HFONT>(QKFontGetHandle(g_font)->handle));
    UErrorCode status = U_ZERO_ERROR;
    g_lines = icu::BreakIterator::createLineInstance(icu::Locale::getUS(), status);
    return g_dc != nullptr && U_SUCCESS(status);
}

void Finalise() {
    for (QKParagraph *paragraph : g_paragraphs)
        delete paragraph;
    g_paragraphs.clear();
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
    return true;
}();

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
