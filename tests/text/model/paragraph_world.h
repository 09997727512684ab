// The paragraph tests' world: the text world with the test text provider, a fake platform
// font "Box" (every unit 10 pixels, ascent 10 and descent 3, so a block is 10 above and 3
// below its baseline and a line 13 high), a field with no margins whose text is as wide as
// asked, and helpers that build paragraphs over it and check their invariants.
#pragma once

#include "../text_test_support.h"

#include "formats/stream_primitives.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"

#include <string>
#include <vector>

class ParagraphWorld : public TextWorld {
protected:
    void SetUp() override {
        TextWorld::SetUp();
        provider = std::make_unique<QKGfxTestTextProvider>();
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Box", QKGfxTestFace::monospaced(10, 12));
        QKNameRef name = Name("Box");
        ASSERT_TRUE(QKFontCreate(name, 0, 12, font));
        QKValueRelease(name);
        field = new QKField;
        // Under the dispatcher and without font attributes of its own the field shares the font.
        field->setParent(QKdispatcher);
        field->recomputeFonts(font);
        ASSERT_EQ(field->getFont(), font);
        field->leftMargin = field->rightMargin = 0;
        field->setFlag(false, kQKObjectFlagShowBorder);
        setTextWidth(1000);
        swap_bytes = QKStreamSwapBytes;
        QKStreamSwapBytes = true;
    }
    void TearDown() override {
        for (QKParagraph *&head : rings)
            DeleteAll(head);
        QKStreamSwapBytes = swap_bytes;
        field->releaseFont();
        delete field;
        QKFont::release(font);
        fonts.reset();
        provider.reset();
        TextWorld::TearDown();
    }

    void setTextWidth(int16_t width) {
        field->setRect(QKRectangle{0, 0, uint16_t(width), 200});
        ASSERT_EQ(field->getLayoutWidth(), width);
    }

    static void DeleteAll(QKParagraph *&x_head) {
        while (x_head != nullptr) {
            QKParagraph *paragraph = x_head;
            paragraph->remove(x_head);
            delete paragraph;
        }
    }

    // A new open paragraph of the field over the text, the head of a ring the world frees.
    QKParagraph *make(const std::u16string &text) {
        QKParagraph *paragraph = new QKParagraph(field);
        QKStringRef string = Str16(text);
        paragraph->setText(string);
        QKValueRelease(string);
        paragraph->open(font);
        rings.push_back(paragraph);
        return paragraph;
    }
    // Splits the paragraph's blocks so that they start at each of the indexes.
    static void cutBlocks(QKParagraph *paragraph, const std::vector<int32_t> &starts) {
        for (int32_t start : starts)
            for (QKBlock *block = paragraph->getBlocks();; block = block->nextBlock()) {
                if (block->getIndex() < start && start < block->getEnd()) {
                    block->split(start);
                    break;
                }
                if (block->nextBlock() == paragraph->getBlocks())
                    break;
            }
    }
    static std::vector<std::pair<int32_t, int32_t>> blockRanges(const QKParagraph *paragraph) {
        std::vector<std::pair<int32_t, int32_t>> out;
        QKBlock *block = paragraph->getBlocks();
        if (block == nullptr)
            return out;
        do {
            out.push_back({block->getIndex(), block->getLength()});
            block = block->nextBlock();
        } while (block != paragraph->getBlocks());
        return out;
    }
    static std::vector<std::pair<int32_t, int32_t>> lineRanges(QKParagraph *paragraph) {
        paragraph->layoutIfNeeded();
        std::vector<std::pair<int32_t, int32_t>> out;
        QKLine *line = paragraph->getLines();
        do {
            int32_t start = 0, length = 0;
            line->getRange(start, length);
            out.push_back({start, length});
            line = line->nextLine();
        } while (line != paragraph->getLines());
        return out;
    }
    static std::u16string textOf(const QKParagraph *paragraph) {
        std::u16string out(paragraph->getLength(), u'\0');
        QKStringGetChars(paragraph->getText(), 0, paragraph->getLength(), out.data());
        return out;
    }
    // Blocks tile the text: the first starts at 0, each where the last ended, the last at the
    // text's end; every block names this paragraph.
    static void expectTiles(const QKParagraph *paragraph) {
        QKBlock *block = paragraph->getBlocks();
        ASSERT_NE(block, nullptr);
        int32_t position = 0;
        do {
            EXPECT_EQ(block->getIndex(), position) << "blocks leave no gap";
            EXPECT_GE(block->getLength(), 0);
            EXPECT_EQ(block->getParagraph(), paragraph);
            position = block->getEnd();
            block = block->nextBlock();
        } while (block != paragraph->getBlocks());
        EXPECT_EQ(position, int32_t(paragraph->getLength())) << "the last block ends with the text";
    }

    std::unique_ptr<QKGfxTestTextProvider> provider;
    std::unique_ptr<FakePlatformFonts> fonts;
    QKFont *font = nullptr;
    QKField *field = nullptr;
    std::vector<QKParagraph *> rings;
    bool swap_bytes = false;
};
