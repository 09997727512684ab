// A field's card-data records as a stack file holds them: whatever the bytes, the reader
// fails cleanly or gives paragraphs whose blocks tile their text; those are laid out, hit
// tested and drawn; saving at the version read and reading back gives the same bytes again
// (from the second save on below version 7000), and saving at version 7000 keeps every text.
//
// Input: byte 0, bits 0-2: the version (1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000);
// bit 3: the file was written on a Mac (native text from Mac Roman); bit 4: the owner is a
// button. The rest: records, tag 11 (9 for a button) each, until another byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "formats/stream_primitives.h"
#include "objects/control.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "stacks/logical_font_table.h"
#include "tests/support/call_log_context.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"

namespace {

const uint32_t kVersions[8] = {1300, 2000, 5500, 6000, 7000, 7000, 6000, 2000};

class ButtonOwner : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
};

QKField *g_field;
ButtonOwner *g_button;

typedef std::vector<QKCardData *> Records;

void Free(Records &records) {
    for (QKCardData *r : records)
        delete r;
    records.clear();
}

// Reads records until a byte that opens none; false when a record failed.
bool ReadAll(const uint8_t *bytes, size_t count, QKObject *owner, uint8_t tag, uint32_t version, Records &r_records) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes, uint32_t(count));
    bool ok = true;
    while (QKStreamGetBytesLeft(stream) != 0) {
        uint8_t next = 0;
        if (QKStreamReadUInt8(next, stream) != kQKStreamOk || next != tag)
            break;
        QKCardData *record = new QKCardData;
        if (record->load(stream, owner, version) != kQKStreamOk) {
            delete record;
            ok = false;
            break;
        }
        r_records.push_back(record);
    }
    QKSystemCloseFile(stream);
    return ok;
}

// The bytes of every record at the version; false when a writer refused.
bool WriteAll(const Records &records, uint8_t tag, uint32_t version, std::vector<uint8_t> &r_bytes) {
    QKstackfileversion = version;
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    bool ok = true;
    for (QKCardData *r : records)
        if (r->save(stream, tag, 0) != kQKStreamOk) {
            ok = false;
            break;
        }
    void *bytes = nullptr;
    uint32_t count = 0;
    CHECK(QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) == 0);
    r_bytes.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
    QKMemoryDeallocate(bytes);
    // The owner's next record follows in a stack file.
    r_bytes.push_back(0x0F);
    return ok;
}

// Every block's width, however layout came by it, is what measuring its range gives now.
void CheckWidths(QKParagraph *p) {
    QKBlock *b = p->getBlocks();
    do {
        CHECK(b->getWidth() == b->measureRange(b->getIndex(), b->getLength()));
        b = b->nextBlock();
    } while (b != p->getBlocks());
}

// Enters every block's own font into the logical font table, as a stack's save collects it.
void CollectFonts(QKParagraph *head) {
    QKFuzzForEachParagraph(head, [](QKParagraph *p) {
        QKBlock *b = p->getBlocks();
        if (b == nullptr)
            return;
        do {
            if (b->hasFontAttributes()) {
                QKNameRef name;
                uint16_t size, style;
                b->getFontAttributes(name, size, style);
                QKLogicalFontTableFind(name, style, size, true, true);
            }
            b = b->nextBlock();
        } while (b != p->getBlocks());
    });
}

// Lays every paragraph out, hit tests and draws it, then closes it again.
void Exercise(QKParagraph *head) {
    g_field->setCurrentParagraphs(head);
    QKFuzzForEachParagraph(head, [](QKParagraph *p) {
        p->open(g_field->getFont());
        p->layoutIfNeeded(true);
        QKFuzzCheckTiling(p);
        CheckWidths(p);
        uint16_t height = p->getHeight(0);
        for (int32_t x : {-5, 0, 7, 40, 400})
            for (int32_t y : {0, int32_t(height) / 2, int32_t(height) + 3}) {
                int32_t start = 0, end = 0;
                p->getChunkAt(x, y, 0, (x & 1) != 0, false, start, end);
                CHECK(start >= 0 && start <= end && uint32_t(end) <= p->getLength());
            }
        p->getCaretRect(-1, 0, true);
        QKCallLogContext context;
        p->draw(&context, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, height, 0x55);
        p->close();
        QKFuzzCheckTiling(p);
    });
    g_field->setCurrentParagraphs(nullptr);
}

std::vector<std::u16string> Texts(const Records &records) {
    std::vector<std::u16string> out;
    for (QKCardData *r : records)
        QKFuzzForEachParagraph(r->peekParagraphs(), [&](QKParagraph *p) { out.push_back(QKFuzzParagraphUnits(p)); });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    g_field = QKFuzzMakeField();
    g_field->setRect(QKRectangle{0, 0, 240, 200});
    g_button = new ButtonOwner;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192)
        return 0;
    uint32_t version = kVersions[data[0] & 7];
    bool button = (data[0] & 0x10) != 0;
    QKObject *owner = button ? static_cast<QKObject *>(g_button) : g_field;
    uint8_t tag = button ? kQKCardDataTagButton : kQKCardDataTagField;
    QKStreamSwapBytes = true;
    QKStreamTranslateChars = (data[0] & 0x8) != 0;
    QKLogicalFontTableClear();

    Records records;
    ReadAll(data + 1, size - 1, owner, tag, version, records);
    QKStreamTranslateChars = false;
    for (QKCardData *r : records) {
        QKFuzzForEachParagraph(r->peekParagraphs(), QKFuzzCheckTiling);
        CollectFonts(r->peekParagraphs());
        Exercise(r->peekParagraphs());
        if (r->getKind() == QKCardData::kPlainText) {
            QKCardData converted(*r);
            QKParagraph *head = converted.getParagraphs();
            CHECK(head != nullptr);
            QKFuzzForEachParagraph(head, QKFuzzCheckTiling);
            Exercise(head);
        }
    }

    // Saved and read back, the records save to the same bytes again. Below version 7000 a read
    // settles what the file leaves open (a block's font is its own up to 1300; the text's
    // storage decides how the blocks are marked), so there the second save and the third are
    // compared.
    std::vector<uint8_t> first, second, third;
    if (WriteAll(records, tag, version, first)) {
        Records again, once_more;
        CHECK(ReadAll(first.data(), first.size(), owner, tag, version, again));
        CHECK(again.size() == records.size());
        for (QKCardData *r : again)
            Exercise(r->peekParagraphs());
        CHECK(WriteAll(again, tag, version, second));
        CHECK(version < 7000 || first == second);
        CHECK(ReadAll(second.data(), second.size(), owner, tag, version, once_more));
        // Layout splits blocks where the bidi level changes: the saves compared follow one
        // layout each.
        for (QKCardData *r : once_more)
            Exercise(r->peekParagraphs());
        CHECK(WriteAll(once_more, tag, version, third));
        CHECK(second == third);
        Free(again);
        Free(once_more);
    }
    if (!button) {
        std::vector<uint8_t> unicode;
        CHECK(WriteAll(records, tag, 7000, unicode));
        Records read;
        CHECK(ReadAll(unicode.data(), unicode.size(), owner, tag, 7000, read));
        CHECK(Texts(read) == Texts(records));
        Free(read);
    }
    Free(records);
    return 0;
}
