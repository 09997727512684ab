// The text model tests' world: the text world with the test text provider, fake platform
// fonts ("Prop" proportional, "Mono" 7 pixels a unit), a field with the Prop font, memory
// streams, and paragraphs over text.
#pragma once

#include "../text_test_support.h"

#include "formats/stream_primitives.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "stacks/logical_font_table.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"
#include "text/model/paragraph_attributes.h"

#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class TextModelWorld : public TextWorld {
protected:
    void SetUp() override {
        TextWorld::SetUp();
        text = std::make_unique<QKGfxTestTextProvider>();
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Prop", QKGfxTestFace::proportional(12));
        fonts->add("Mono", QKGfxTestFace::monospaced(7, 12));
        saved_version = QKstackfileversion;
        saved_swap = QKStreamSwapBytes;
        QKStreamSwapBytes = true;
        field = new QKField;
        QKStringRef name = Str("Prop");
        field->setFontAttributes(name, 12, 0);
        QKValueRelease(name);
        field->mapFont();
    }
    void TearDown() override {
        for (QKParagraph *p : made)
            delete p;
        delete field;
        QKstackfileversion = saved_version;
        QKStreamSwapBytes = saved_swap;
        QKLogicalFontTableClear();
        fonts.reset();
        text.reset();
        TextWorld::TearDown();
    }
    // A paragraph of the field over the text (one block), opened with the field's font.
    QKParagraph *Paragraph(const std::u16string &units, bool open = true) {
        QKParagraph *p = new QKParagraph(field);
        QKStringRef s = Str16(units);
        p->setText(s);
        QKValueRelease(s);
        if (open)
            p->open(field->getFont());
        made.push_back(p);
        return p;
    }
    // Writes with the writer given, at the version; the bytes written.
    template <typename Writer> Bytes Write(uint32_t version, Writer writer, uint32_t expect_status = 0) {
        QKstackfileversion = version;
        QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
        EXPECT_EQ(writer(stream), expect_status);
        void *bytes = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count), 0u);
        Bytes out(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
        QKMemoryDeallocate(bytes);
        return out;
    }
    // Reads with the reader given; the status, and the bytes left unread.
    template <typename Reader> uint32_t Read(const Bytes &bytes, Reader reader, size_t *r_left = nullptr) {
        QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
        uint32_t status = reader(stream);
        if (r_left != nullptr)
            *r_left = bytes.size() - size_t(QKSystemTell(stream));
        QKSystemCloseFile(stream);
        return status;
    }

    std::unique_ptr<QKGfxTestTextProvider> text;
    std::unique_ptr<FakePlatformFonts> fonts;
    QKField *field = nullptr;
    std::vector<QKParagraph *> made;
    uint32_t saved_version = 0;
    bool saved_swap = false;
};

inline std::string Hex(const Bytes &bytes) {
    std::string out;
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); i++) {
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%02X" : " %02X", bytes[i]);
        out += buffer;
    }
    return out;
}
