// The rows of the field edit benchmarks, shared by the host program (bench/field_edit.cpp,
// the test text provider) and the win32 one (bench/win32/field_edit.cpp, a GDI font under
// Wine). A field on the current card of a stack, open and laid out, holds n lines of 60
// characters that wrap at 300 pixels. Each side is run(n): n units of work.
//
//   (a) one character put into line 500 (a character of it replaced, as `put "x" into char 5
//       of line 500` does: the paragraph's text, runs and lines edited, laid out again, the
//       field's totals and scroll brought up to date), in a field of 100,000 lines against
//       the same in a field of 1,000; and 10,000 against 1,000; goal 1.2 or less
//   (b) the textStyle of one word of line 500 set ("bold" and "plain" in turn, through the
//       range engine), 100,000 lines against 1,000 and 10,000 against 1,000; goal 1.2 or less
//   (c) the text of 100,000 lines put into the open field (cut into paragraphs and laid out)
//       against the same put into the field while it is closed; goal 3.0 or less
#pragma once

#include "foundation/foundation.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/paragraph.h"

#include <cstdlib>
#include <memory>
#include <string>
#include "bench_texts.h"

namespace field_edit_bench {

constexpr int kLine = 500;
constexpr int32_t kColumn = 4;
constexpr int kWordsPerUnit = 1;

inline std::u16string LineText(int i) { return QKBenchParagraphText(i).substr(0, 60); }

// The whole text of n lines, joined with line feeds.
inline QKStringRef TextOfLines(int lines) {
    std::u16string text;
    text.reserve(size_t(lines) * 61);
    for (int i = 1; i <= lines; i++) {
        if (i != 1)
            text += u'\n';
        text += LineText(i);
    }
    QKStringRef s = nullptr;
    QKStringCreateWithChars(text.data(), uint32_t(text.size()), s);
    return s;
}

struct World {
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKField *field = nullptr;
    int32_t line_offset = 0; // the first unit of line kLine
    int32_t word_start = 0, word_end = 0;
    QKStringRef letters[2] = {nullptr, nullptr};
    int64_t turn = 0;

    bool make(QKFont *font, int lines, bool open = true) {
        stack = new QKStack;
        card = new QKCard;
        card->setId(1001);
        stack->addCard(card);
        stack->setCurrentCard(card);
        field = new QKField;
        field->setId(1002);
        stack->appendControl(field);
        card->addControl(field);
        field->setParent(card);
        field->setFlag(false, kQKObjectFlagShowBorder);
        field->setRect(QKRectangle{0, 0, 300, 300});
        // Opening maps the font the card gives; the rows' font replaces it.
        if (open)
            field->open();
        field->recomputeFonts(font);
        QKStringRef text = TextOfLines(lines);
        field->setText(0, text, false);
        QKValueRelease(text);
        for (int i = 1; i < kLine; i++)
            line_offset += int32_t(LineText(i).size()) + 1;
        std::u16string line = LineText(kLine);
        size_t space = line.find(u' ', 8);
        word_start = line_offset + int32_t(space + 1);
        word_end = line_offset + int32_t(line.find(u' ', space + 1));
        QKStringCreateWithCString("x", letters[0]);
        QKStringCreateWithCString("y", letters[1]);
        return field->getFont() == font && word_end > word_start;
    }
    void destroy() {
        while (field->getOpenCount() != 0)
            field->close();
        card->removeControl(field);
        stack->removeControl(field);
        field->setParent(nullptr);
        delete field;
        delete stack;
        QKValueRelease(letters[0]);
        QKValueRelease(letters[1]);
    }

    // (a) one character of line kLine replaced, "x" and "y" in turn.
    void putCharacters(int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            int32_t at = line_offset + kColumn;
            if (!field->replaceTextRange(0, at, at + 1, letters[turn++ & 1], false))
                std::abort();
        }
    }
    // (b) one word of line kLine made bold and plain in turn.
    void setStyles(int64_t n) {
        QKExecutionContext ctx;
        for (int64_t k = 0; k < n; k++) {
            uint16_t style = (turn++ & 1) == 0 ? 0x57 : 0x55;
            if (!field->setTextStyleOfCharRange(ctx, 0, word_start, word_end, &style))
                std::abort();
        }
    }
    // (c) the whole text put in.
    void putWholeText(QKStringRef text, int64_t n) {
        for (int64_t k = 0; k < n; k++)
            field->setText(0, text, false);
    }
};

// Every field the rows use, and the text of (c).
struct Worlds {
    World small, medium, large, open, closed;
    QKStringRef whole = nullptr;

    bool make(QKFont *font) {
        whole = TextOfLines(100000);
        return small.make(font, 1000) && medium.make(font, 10000) && large.make(font, 100000) &&
               open.make(font, 1) && closed.make(font, 1, false);
    }
    void destroy() {
        for (World *w : {&small, &medium, &large, &open, &closed})
            w->destroy();
        QKValueRelease(whole);
    }
};

inline Worlds &TheWorlds() {
    static Worlds worlds;
    return worlds;
}

// The rows: a name, what each side does, and the two sides.
struct Row {
    const char *name;
    const char *engine_text;
    const char *baseline_text;
    void (*engine)(int64_t);
    void (*baseline)(int64_t);
};

inline const Row *Rows(size_t &r_count) {
    static const Row rows[] = {
        {"field_edit_char_100000/1000", "a character put into line 500 of an open field of 100,000 lines",
         "the same into a field of 1,000 lines", [](int64_t n) { TheWorlds().large.putCharacters(n); },
         [](int64_t n) { TheWorlds().small.putCharacters(n); }},
        {"field_edit_char_10000/1000", "a character put into line 500 of an open field of 10,000 lines",
         "the same into a field of 1,000 lines", [](int64_t n) { TheWorlds().medium.putCharacters(n); },
         [](int64_t n) { TheWorlds().small.putCharacters(n); }},
        {"field_edit_style_100000/1000", "the textStyle of a word of line 500 set, open field of 100,000 lines",
         "the same in a field of 1,000 lines", [](int64_t n) { TheWorlds().large.setStyles(n); },
         [](int64_t n) { TheWorlds().small.setStyles(n); }},
        {"field_edit_style_10000/1000", "the textStyle of a word of line 500 set, open field of 10,000 lines",
         "the same in a field of 1,000 lines", [](int64_t n) { TheWorlds().medium.setStyles(n); },
         [](int64_t n) { TheWorlds().small.setStyles(n); }},
        {"field_edit_fill_open/closed", "100,000 lines put into an open field, laid out",
         "the same into the field closed",
         [](int64_t n) { TheWorlds().open.putWholeText(TheWorlds().whole, n); },
         [](int64_t n) { TheWorlds().closed.putWholeText(TheWorlds().whole, n); }},
    };
    r_count = sizeof rows / sizeof rows[0];
    return rows;
}

} // namespace field_edit_bench
