// Edits of an open field laid out by difference, each checked against a whole relayout of
// the same text: every line's range and metrics, every paragraph's height and the field's
// totals. Shared by the host tests (test text provider) and the win32 tests (GDI fonts);
// the caller gives an open field whose font is set, on a card.
#pragma once

#include "script/execution_context.h"
#include "text/field/field.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace incremental_layout {

// The field's laid-out geometry as text, one line of text per line of layout.
inline std::string Geometry(QKField &field) {
    std::ostringstream out;
    out << "height " << field.getTextHeight() << " width " << field.getFormattedWidth() << " ascent "
        << field.getFixedAscent() << " descent " << field.getLargestDescent() << "\n";
    QKParagraph *head = field.getCurrentParagraphs(), *p = head;
    int index = 0;
    do {
        out << "p" << index++ << " h " << p->getHeight(field.getFixedLineHeight()) << " w " << p->getWidth() << ":";
        QKLine *first = p->getLines(), *line = first;
        do {
            int32_t start = 0, length = 0;
            line->getRange(start, length);
            out << " [" << start << "+" << length << " " << line->getWidth() << " " << line->getAscent() << "/"
                << line->getDescent() << "]";
            line = line->nextLine();
        } while (line != first);
        out << "\n";
        p = p->nextParagraph();
    } while (p != head);
    return out.str();
}

// The units offset of paragraph n (0-based) of the field, plus a column.
inline int32_t OffsetOf(QKField &field, int n, int32_t column = 0) {
    QKParagraph *p = field.getCurrentParagraphs();
    int32_t offset = 0;
    for (int i = 0; i < n; i++, p = p->nextParagraph())
        offset += int32_t(p->getLength()) + 1;
    return offset + column;
}

inline QKStringRef U16(const std::u16string &text) {
    QKStringRef s = nullptr;
    QKStringCreateWithChars(text.data(), uint32_t(text.size()), s);
    return s;
}

inline void Replace(QKField &field, int32_t start, int32_t end, const std::u16string &text) {
    QKStringRef s = U16(text);
    EXPECT_TRUE(field.replaceTextRange(0, start, end, s, false));
    QKValueRelease(s);
}

inline void Style(QKField &field, int32_t start, int32_t end, uint16_t style) {
    QKExecutionContext ctx;
    EXPECT_TRUE(field.setTextStyleOfCharRange(ctx, 0, start, end, &style));
}

inline void Size(QKField &field, int32_t start, int32_t end, uint32_t *size) {
    QKExecutionContext ctx;
    EXPECT_TRUE(field.setTextSizeOfCharRange(ctx, 0, start, end, size));
}

constexpr uint16_t kBold = 0x57, kPlain = 0x55;

// The starting text: short and long paragraphs, one with tabs, one with Hebrew between Latin
// words, one word too long to wrap (the widest), and an empty one.
inline std::u16string BaseText() {
    std::u16string text;
    for (int i = 0; i < 24; i++) {
        if (i != 0)
            text += u"\n";
        switch (i % 6) {
        case 0: text += u"short " + std::u16string(1, char16_t(u'a' + i)); break;
        case 1: text += u"a paragraph long enough to wrap over two or three lines of the field"; break;
        case 2: text += u"left\tmiddle\tright"; break;
        case 3: text += u"abc \u05E9\u05DC\u05D5\u05DD def"; break;
        case 4: text += i == 10 ? u"" : u"one two three four"; break;
        default: text += i == 5 ? u"unbreakablewordwiderthanthefieldisallowedtobe" : u"five six"; break;
        }
    }
    return text;
}

struct Edit {
    const char *what;
    std::function<void(QKField &)> apply;
};

// Applied one after the other to the same field, so that each starts from what the earlier
// ones left (runs, splits and sizes included).
inline std::vector<Edit> Edits() {
    return {
        {"a character into a line", [](QKField &f) { Replace(f, OffsetOf(f, 4, 3), OffsetOf(f, 4, 3), u"x"); }},
        {"a character replaced", [](QKField &f) { Replace(f, OffsetOf(f, 6, 1), OffsetOf(f, 6, 2), u"H"); }},
        {"a bold word", [](QKField &f) { Style(f, OffsetOf(f, 4, 4), OffsetOf(f, 4, 8), kBold); }},
        {"a word across two runs replaced",
         [](QKField &f) { Replace(f, OffsetOf(f, 4, 2), OffsetOf(f, 4, 10), u"spanning"); }},
        {"the bold word made plain", [](QKField &f) { Style(f, OffsetOf(f, 4, 0), OffsetOf(f, 4, 12), kPlain); }},
        {"the text after a tab", [](QKField &f) { Replace(f, OffsetOf(f, 2, 5), OffsetOf(f, 2, 11), u"wider text"); }},
        {"a letter beside right-to-left text",
         [](QKField &f) { Replace(f, OffsetOf(f, 3, 4), OffsetOf(f, 3, 5), u"\u05D0Z"); }},
        {"a paragraph split", [](QKField &f) { Replace(f, OffsetOf(f, 1, 10), OffsetOf(f, 1, 10), u"\n"); }},
        {"two paragraphs joined", [](QKField &f) { Replace(f, OffsetOf(f, 2, 0) - 1, OffsetOf(f, 2, 0), u""); }},
        {"lines put in with breaks",
         [](QKField &f) { Replace(f, OffsetOf(f, 8, 2), OffsetOf(f, 8, 4), u"one\ntwo\nthree words here"); }},
        {"paragraphs deleted across", [](QKField &f) { Replace(f, OffsetOf(f, 12, 3), OffsetOf(f, 15, 2), u""); }},
        {"the text size of one paragraph raised",
         [](QKField &f) {
             uint32_t size = 30;
             Size(f, OffsetOf(f, 7, 0), OffsetOf(f, 8, 0) - 1, &size);
         }},
        {"the text size taken back", [](QKField &f) { Size(f, OffsetOf(f, 7, 0), OffsetOf(f, 8, 0) - 1, nullptr); }},
        {"the widest word cut", [](QKField &f) { Replace(f, OffsetOf(f, 5, 4), OffsetOf(f, 5, 40), u""); }},
        {"the first paragraph", [](QKField &f) { Replace(f, 0, 2, u"FIRST LINE LONGER NOW"); }},
        {"the last paragraph", [](QKField &f) { Replace(f, f.countCharacters() - 2, f.countCharacters() - 1, u"\nend"); }},
        {"the empty paragraph filled", [](QKField &f) { Replace(f, OffsetOf(f, 10, 0), OffsetOf(f, 10, 0), u"now full"); }},
        {"everything replaced", [](QKField &f) { Replace(f, 0, f.countCharacters() - 1, u"all\nnew"); }},
    };
}

// Runs the table on the field: after each edit the geometry equals that of the same field
// laid out again in whole.
inline void RunEdits(QKField &field) {
    QKStringRef base = U16(BaseText());
    ASSERT_TRUE(field.setText(0, base, false));
    QKValueRelease(base);
    field.relayout(true);
    for (const Edit &edit : Edits()) {
        SCOPED_TRACE(edit.what);
        edit.apply(field);
        std::string incremental = Geometry(field);
        field.relayout(true);
        EXPECT_EQ(incremental, Geometry(field));
    }
}

} // namespace incremental_layout
