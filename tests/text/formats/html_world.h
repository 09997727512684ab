// The styled formats' tests' world: the editing world's open field, blocks split out to
// style, and the paragraphs of a ring described as text so that a round trip compares runs
// and paragraph attributes rather than bytes.
#pragma once

#include "../field/field_keys_world.h"

#include "text/text_style.h"

#include <cstdio>
#include <string>

// Gives tests of styled formats a field to work on and a way to compare its content as text. A
// test shapes the open ring through First, Nth and Run and passes it to ExportHTML, or feeds
// markup to ImportHTML, which has the field build a separate ring, turns that into a string with
// Describe and deletes it. Install makes a ring built elsewhere the field's open content.
// Paragraphs and blocks both form rings, so the walks here end on coming back to where they began,
// not at null.
class StyledFormatsWorld : public FieldKeysWorld {
public:
    // The block over [start, end) of the paragraph, split out of the one holding it.
    static QKBlock *Run(QKParagraph *p, int32_t start, int32_t end) {
        // The range has to lie inside one existing block, since only the block at start is looked
        // up. The front is cut first: for [3, 7) in a block over [0, 11), split(3) yields [3, 11),
        // and split(7) then leaves b as [3, 7) with the tail in a block of its own.
        QKBlock *b = p->blockAt(start);
        if (b->getIndex() != start)
            b = b->split(start);
        if (b->getEnd() != end)
            b->split(end);
        return b;
    }
    QKParagraph *First() { return field->getCurrentParagraphs(); }
    // Counts from zero and follows the ring, so an n past the last paragraph wraps round: in a
    // ring of two, Nth(2) is the first paragraph again.
    QKParagraph *Nth(uint32_t n) {
        QKParagraph *p = First();
        while (n-- > 0)
            p = p->nextParagraph();
        return p;
    }
    // Works on UTF-16 units rather than characters, so U+1F600 comes out as <D83D><DE00>. A tab is
    // <9>.
    static std::string Units(QKStringRef text) {
        std::string out;
        for (uint32_t i = 0; i < QKStringGetLength(text); i++) {
            char16_t c = QKStringGetCharAtIndex(text, i);
            char buffer[12];
            if (c >= 32 && c < 127) {
                out += char(c);
            } else {
                std::snprintf(buffer, sizeof buffer, "<%X>", unsigned(c));
                out += buffer;
            }
        }
        return out;
    }
    // "[text|attributes](index+length attributes)...", one bracket a paragraph; blocks of
    // equal style next to each other read as one run.
    static std::string Describe(QKParagraph *ring) {
        std::string out;
        char buffer[200];
        QKParagraph *p = ring;
        // The do loop below dereferences its paragraph before testing anything, so a missing ring
        // has to be answered here.
        if (p == nullptr)
            return "none";
        do {
            QKParagraphStyleRecord s;
            QKParagraphExportParagraphStyle(*p, s);
            out += "[" + Units(p->getText());
            if (s.presence != 0 || s.switches != 0) {
                std::snprintf(buffer, sizeof buffer, "|p%x k%x", unsigned(s.presence), unsigned(s.packed));
                out += buffer;
                // Tests the presence bit and not the value, so a measure set to zero shows as
                // first=0 while one that was not set is left out.
                auto num = [&](uint32_t bit, const char *name, int v) {
                    if (s.presence & bit)
                        out += std::string(" ") + name + "=" + std::to_string(v);
                };
                num(kQKParagraphStyleFirstIndent, "first", s.first_indent);
                num(kQKParagraphStyleListIndent, "list", s.list_indent);
                num(kQKParagraphStyleLeftIndent, "left", s.left_indent);
                num(kQKParagraphStyleRightIndent, "right", s.right_indent);
                num(kQKParagraphStyleSpaceAbove, "above", s.space_above);
                num(kQKParagraphStyleSpaceBelow, "below", s.space_below);
                num(kQKParagraphStyleBorderWidth, "border", s.border_width);
                num(kQKParagraphStylePadding, "pad", s.padding);
                num(kQKParagraphStyleListIndex, "index", s.list_index);
                num(kQKParagraphStyleBackgroundColor, "bg", int(s.background_pixel));
                num(kQKParagraphStyleBorderColor, "bc", int(s.border_pixel));
                if (s.presence & kQKParagraphStyleTabStops)
                    for (uint32_t i = 0; i < s.tab_count; i++)
                        out += " tab" + std::to_string(s.tabs[i]);
                if (s.switches != 0)
                    out += " sw" + std::to_string(s.switches);
                if (!QKStringIsEmpty(s.metadata))
                    out += " m=" + Units(s.metadata);
            }
            out += "]";
            QKBlock *b = p->getBlocks();
            QKRunStyleRecord last = {};
            // Starts afresh for each paragraph. Without it, a first run with no attributes would
            // match the still empty last_text and its characters would be inserted in front of the
            // paragraph's closing bracket.
            bool have_last = false;
            std::string last_text;
            if (b != nullptr)
                do {
                    // In a do loop, continue goes to the condition, so the walk still ends when
                    // the last block of the ring is the empty one.
                    if (b->getLength() == 0) {
                        b = b->nextBlock();
                        continue;
                    }
                    QKRunStyleRecord run;
                    b->exportStyle(run);
                    std::string d;
                    if (run.presence & kQKRunStyleTextStyle)
                        d += " style=" + std::to_string(run.text_style);
                    if (run.presence & kQKRunStyleTextSize)
                        d += " size=" + std::to_string(run.text_size);
                    if (run.presence & kQKRunStyleTextFont)
                        d += " font=" + Units(QKNameGetString(run.text_font));
                    if (run.presence & kQKRunStyleForeColor) {
                        std::snprintf(buffer, sizeof buffer, " fore=%06x", unsigned(run.fore_pixel));
                        d += buffer;
                    }
                    if (run.presence & kQKRunStyleBackColor) {
                        std::snprintf(buffer, sizeof buffer, " back=%06x", unsigned(run.back_pixel));
                        d += buffer;
                    }
                    if (run.presence & kQKRunStyleTextShift)
                        d += " shift=" + std::to_string(run.text_shift);
                    if (run.presence & kQKRunStyleLinkText)
                        d += " link=" + Units(run.link_text);
                    if (run.presence & kQKRunStyleImageSource)
                        d += " image=" + Units(run.image_source);
                    if (run.presence & kQKRunStyleMetadata)
                        d += " meta=" + Units(run.metadata);
                    std::string piece;
                    QKStringRef sub = nullptr;
                    QKStringCopySubstring(p->getText(), uint32_t(b->getIndex()), uint32_t(b->getLength()), sub);
                    piece = Units(sub);
                    QKValueRelease(sub);
                    // last_text holds the previous run's attributes, not its characters. The
                    // insertion point lies just before those attributes and the closing
                    // parenthesis, so "(ab size=12)" followed by an equal run "cd" becomes "(abcd
                    // size=12)". A run with an image source is not merged, so two like images in a
                    // row still count as two.
                    if (have_last && d == last_text && (run.presence & kQKRunStyleImageSource) == 0) {
                        // Equal neighbours are one run.
                        out.insert(out.size() - last_text.size() - 1, piece);
                    } else {
                        // The characters come first and the attributes follow, each with its own
                        // leading space, as in "(hi size=12)".
                        out += "(" + piece + d + ")";
                    }
                    have_last = true;
                    last_text = d;
                    last = run;
                    b = b->nextBlock();
                } while (b != p->getBlocks());
            p = p->nextParagraph();
        } while (p != ring);
        return out;
    }
    static std::string Bytes(QKDataRef data) {
        if (data == nullptr)
            return "<none>";
        // The count is passed along so that a zero byte in the data does not cut the string short.
        return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
    }
    // The HTML of the field's open text.
    std::string ExportHTML(bool effective, int32_t start = 0, int32_t end = kQKFieldTextEnd) {
        QKDataRef data = nullptr;
        EXPECT_TRUE(field->exportHTML(First(), start, end, effective, data));
        std::string out = Bytes(data);
        QKValueRelease(data);
        return out;
    }
    // The paragraphs an import of the bytes (native text) makes, described; deleted after.
    std::string ImportHTML(const std::string &html) {
        QKStringRef text = nullptr;
        EXPECT_TRUE(QKStringCreateWithNativeChars(html.data(), uint32_t(html.size()), text));
        std::string out = ImportHTMLValue(text);
        QKValueRelease(text);
        return out;
    }
    std::string ImportHTMLValue(QKValueRef value) {
        QKParagraph *ring = nullptr;
        EXPECT_TRUE(field->importHTML(value, ring));
        // The description has to be taken before the ring is deleted, as it reads the paragraphs
        // and their blocks directly.
        std::string out = Describe(ring);
        DeleteRing(ring);
        return out;
    }
    // Replaces the open text with a ring made elsewhere, laid out.
    void Install(QKParagraph *ring) {
        // Closes the present content while it is still the field's current ring. The ring passed
        // in must hold at least one paragraph, because the loop below uses it before its first
        // test.
        Close();
        QKParagraph *p = ring;
        do {
            p->setOwner(field);
            p->open(field->getFont());
            p = p->nextParagraph();
        } while (p != ring);
        // The new ring has to be in place before the layout anchors are reset and the final
        // relayout runs, since both then concern these paragraphs and not the closed ones.
        field->setCurrentParagraphs(ring);
        field->resetLayoutAnchors();
        field->adjustOpenCount(1);
        field->setState(true, kQKObjectStateFocused);
        field->editRelayoutAll();
    }
};
