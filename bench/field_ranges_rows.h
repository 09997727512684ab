// The rows of the field range benchmarks, shared by the host program (bench/field_ranges.cpp,
// the test text provider) and the win32 one (bench/win32/field_ranges.cpp, GDI fonts under
// Wine). The field is open and laid out, 5,000 paragraphs of 200 characters (1 MB), in the
// font the program makes. Each side is run(n): n units of work.
//
//   (a) the textStyle of a word of line 2,500 set through the field's table record (the
//       chunk's range resolved, the value parsed, the range engine's bracket, the touched
//       paragraph laid out again), for 100 words a unit, "bold" and "plain" in turn; against
//       QKParagraph::setRunPropertyOfRange on the same words with the paragraph laid out
//       again, done directly; goal 1.3 or less
//   (b) the textFont of the whole text (line 1 to -1: the line record is missing, so the
//       character record over every run) over uniform text, through the table; against a
//       loop over the same runs comparing their font names; goal 1.2 or less
//   (c) the text of the field through its table record; against joining the paragraphs'
//       texts with line feeds into one string made to its size; goal 1.5 or less
#pragma once

#include "foundation/foundation.h"
#include "objects/object_colors.h"
#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"

#include <cstdlib>
#include <string>
#include <vector>
#include "bench_texts.h"

namespace field_ranges_bench {

constexpr int kParagraphs = 5000;
constexpr int kLine = 2500;
constexpr int kWordsPerUnit = 100;

struct World {
    QKField *field = nullptr;
    QKParagraph *line = nullptr;         // paragraph kLine
    int32_t line_offset = 0;             // its first unit in the text
    std::vector<std::pair<int32_t, int32_t>> words; // its words, relative to it
    const QKPropertyInfo *text_style = nullptr, *text_font = nullptr, *text = nullptr;
    QKStringRef bold = nullptr, plain = nullptr;
    uint16_t bold_word = 0, plain_word = 0;
    uint64_t sink = 0;

    bool make(QKFont *font, QKObject *parent) {
        field = new QKField;
        field->setParent(parent);
        field->recomputeFonts(font);
        field->setFlag(false, kQKObjectFlagShowBorder);
        field->setRect(QKRectangle{0, 0, 400, 300});
        QKParagraph *ring = nullptr;
        int32_t offset = 0;
        for (int i = 1; i <= kParagraphs; i++) {
            std::u16string t = QKBenchParagraphText(i);
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = nullptr;
            QKStringCreateWithChars(t.data(), uint32_t(t.size()), s);
            p->setText(s);
            QKValueRelease(s);
            p->open(font);
            p->appendTo(ring);
            if (i == kLine) {
                line = p;
                line_offset = offset;
                size_t at = 0;
                while (at < t.size()) {
                    size_t end = t.find(u' ', at);
                    if (end == std::u16string::npos)
                        end = t.size();
                    if (end > at)
                        words.push_back({int32_t(at), int32_t(end)});
                    at = end + 1;
                }
            }
            offset += int32_t(t.size()) + 1;
        }
        field->setCurrentParagraphs(ring);
        field->resetLayoutAnchors();
        field->adjustOpenCount(1);
        field->editRelayoutAll();
        const QKPropertyTable *table = field->getPropertyTable();
        text_style = QKPropertyTableFind(table, kQKPropertyChunkCharacters, kQKPropertyTextstyle, false, false);
        text_font = QKPropertyTableFind(table, kQKPropertyChunkCharacters, kQKPropertyTextfont, false, false);
        text = QKPropertyTableFind(table, kQKPropertyChunkObject, kQKPropertyText, false, false);
        QKStringCreateWithCString("bold", bold);
        QKStringCreateWithCString("plain", plain);
        QKExecutionContext ctx;
        if (!QKObjectParseTextStyle(ctx, bold, bold_word) || !QKObjectParseTextStyle(ctx, plain, plain_word))
            return false;
        return field->getFont() == font && line != nullptr && !words.empty() && text_style != nullptr &&
               text_style->setter != nullptr && text_font != nullptr && text != nullptr;
    }
    void destroy() {
        QKParagraph *ring = field->getCurrentParagraphs();
        field->setCurrentParagraphs(nullptr);
        field->resetLayoutAnchors();
        while (ring != nullptr) {
            QKParagraph *p = ring;
            p->remove(ring);
            delete p;
        }
        field->adjustOpenCount(-1);
        field->releaseFont();
        delete field;
        QKValueRelease(bold);
        QKValueRelease(plain);
    }

    // (a) through the table.
    void setStylesThroughTable(int64_t n) {
        QKExecutionContext ctx;
        for (int64_t k = 0; k < n; k++) {
            QKExecValue value = kQKExecValueNone;
            value.stringref = (k & 1) == 0 ? bold : plain;
            value.kind = kQKExecValueKindString;
            for (int w = 0; w < kWordsPerUnit; w++) {
                const auto &word = words[size_t(w) % words.size()];
                QKFieldChunkTarget target = {field,
                                             0,
                                             uint32_t(line_offset + word.first),
                                             uint32_t(line_offset + word.second),
                                             nullptr,
                                             0,
                                             nullptr};
                if (!QKExecStoreProperty(ctx, *text_style, &target, value))
                    std::abort();
            }
        }
    }
    // (a) directly on the paragraph, laid out again after each.
    static void SetWord(QKBlock &run, QKExecutionContext &, const void *value, QKNameRef) {
        run.setTextStyle(*static_cast<const uint16_t *>(value));
    }
    void setStylesDirectly(int64_t n) {
        QKExecutionContext ctx;
        for (int64_t k = 0; k < n; k++) {
            const uint16_t *style = (k & 1) == 0 ? &bold_word : &plain_word;
            for (int w = 0; w < kWordsPerUnit; w++) {
                const auto &word = words[size_t(w) % words.size()];
                line->setRunPropertyOfRange(ctx, word.first, word.second, SetWord, style);
                line->layoutIfNeeded(true);
            }
        }
    }

    // (b) through the table.
    void readFontThroughTable(int64_t n) {
        QKExecutionContext ctx;
        for (int64_t k = 0; k < n; k++) {
            QKFieldChunkTarget target = {field, 0, 0, uint32_t(kQKFieldTextEnd), nullptr, 0, nullptr};
            QKExecValue value = kQKExecValueNone;
            if (!QKExecFetchProperty(ctx, *text_font, &target, value))
                std::abort();
            sink += value.kind;
            QKExecValueClear(value);
        }
    }
    // (b) a loop over the runs comparing their font names.
    void readFontDirectly(int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKParagraph *ring = field->getCurrentParagraphs(), *p = ring;
            QKNameRef first = nullptr;
            bool have = false, mixed = false;
            do {
                QKBlock *head = p->getBlocks(), *b = head;
                do {
                    QKNameRef name = nullptr;
                    b->getTextFont(name);
                    if (!have) {
                        first = name;
                        have = true;
                    } else if (name != first) {
                        mixed = true;
                        break;
                    }
                    b = b->nextBlock();
                } while (b != head);
                p = p->nextParagraph();
            } while (!mixed && p != ring);
            sink += mixed ? 1 : uintptr_t(first) & 1;
        }
    }

    // (c) through the table.
    void textThroughTable(int64_t n) {
        QKExecutionContext ctx;
        for (int64_t k = 0; k < n; k++) {
            QKObjectIndexRef target = {{field, 0}, nullptr};
            QKExecValue value = kQKExecValueNone;
            if (!QKExecFetchProperty(ctx, *text, &target, value))
                std::abort();
            sink += QKStringGetLength(value.stringref);
            QKExecValueClear(value);
        }
    }
    // (c) the paragraphs' texts joined with line feeds into one string, made to its size.
    void textDirectly(int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKParagraph *ring = field->getCurrentParagraphs(), *p = ring;
            uint32_t total = 0;
            do {
                total += p->getLength() + 1;
                p = p->nextParagraph();
            } while (p != ring);
            QKStringRef s = nullptr;
            if (!QKStringCreateMutable(total, s))
                std::abort();
            p = ring;
            do {
                QKStringAppend(s, p->getText());
                if (p->nextParagraph() != ring)
                    QKStringAppendChar(s, u'\n');
                p = p->nextParagraph();
            } while (p != ring);
            sink += QKStringGetLength(s);
            QKValueRelease(s);
        }
    }
};

inline World &TheWorld() {
    static World world;
    return world;
}

} // namespace field_ranges_bench
