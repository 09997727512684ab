// Styled-text holders as pickles and stack files carry them: whatever the bytes, the reader
// fails cleanly (keeping no paragraph) or gives paragraphs owned by the holder's field whose
// blocks tile their text; saved at the version read and read back, the holder saves to the
// same bytes again (from the second save on below version 7000) and keeps its texts; saved
// at 7000 and read back it keeps every text; pickled and unpickled it keeps them too.
//
// Input: byte 0, bits 0-2: the version (1300, 2000, 5500, 6000, 7000, 7000, 6000, 2700);
// bit 3: the file was written on a Mac (native text from Mac Roman). The rest: a record tag
// (25 for a holder; any other makes nothing) and the holder's paragraph records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "formats/stream_primitives.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "stacks/logical_font_table.h"
#include "stacks/object_pickle.h"
#include "stacks/record_children.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/field/field.h"
#include "text/formats/styled_text.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"

namespace {

const uint32_t kVersions[8] = {1300, 2000, 5500, 6000, 7000, 7000, 6000, 2700};

QKField *g_field;

// The paragraph is the field's and its blocks tile it.
void CheckParagraph(QKParagraph *p) {
    CHECK(p->getOwner() == g_field);
    QKFuzzCheckTiling(p);
}

// A new holder read from the bytes (its tag first); null when the record did not read.
QKStyledText *Read(const uint8_t *bytes, size_t count, uint32_t version, size_t *r_left = nullptr) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes, uint32_t(count));
    uint8_t tag = 0;
    QKObject *object = nullptr;
    if (QKStreamReadUInt8(tag, stream) == kQKStreamOk)
        object = QKRecordCreateObject(tag);
    QKStyledText *holder = dynamic_cast<QKStyledText *>(object);
    if (holder == nullptr) {
        delete object;
        QKSystemCloseFile(stream);
        return nullptr;
    }
    holder->setParent(g_field);
    uint32_t status = holder->load(stream, version);
    if (r_left != nullptr)
        *r_left = count - size_t(QKSystemTell(stream));
    QKSystemCloseFile(stream);
    if (status != kQKStreamOk) {
        CHECK(holder->getParagraphs() == nullptr);
        delete holder;
        return nullptr;
    }
    QKFuzzForEachParagraph(holder->getParagraphs(), CheckParagraph);
    return holder;
}

// The holder's record at the version, its fonts collected first; false when a writer refused.
bool Write(QKStyledText *holder, uint32_t version, std::vector<uint8_t> &r_bytes) {
    QKstackfileversion = version;
    CHECK(QKLogicalFontTableCollect(holder, 0));
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    bool ok = holder->save(stream, 0, false) == kQKStreamOk;
    void *bytes = nullptr;
    uint32_t count = 0;
    CHECK(QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) == 0);
    r_bytes.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
    QKMemoryDeallocate(bytes);
    // The caller's next record follows.
    r_bytes.push_back(0);
    return ok;
}

std::vector<std::u16string> Texts(QKStyledText *holder) {
    std::vector<std::u16string> out;
    QKFuzzForEachParagraph(holder->getParagraphs(), [&](QKParagraph *p) { out.push_back(QKFuzzParagraphUnits(p)); });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    QKLogicalFontTableInit();
    g_field = QKFuzzMakeField();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192)
        return 0;
    uint32_t version = kVersions[data[0] & 7];
    QKStreamSwapBytes = true;
    QKStreamTranslateChars = (data[0] & 0x8) != 0;
    QKLogicalFontTableClear();
    QKStyledText *holder = Read(data + 1, size - 1, version);
    QKStreamTranslateChars = false;
    if (holder == nullptr)
        return 0;

    // Saved and read back, the holder saves to the same bytes again; below 7000 a read
    // settles what the file leaves open, so there the second and third saves are compared.
    std::vector<uint8_t> first, second, third;
    if (Write(holder, version, first)) {
        size_t left = 0;
        QKStyledText *again = Read(first.data(), first.size(), version, &left);
        CHECK(again != nullptr);
        CHECK(left == 1);
        CHECK(Write(again, version, second));
        CHECK(version < 7000 || first == second);
        QKStyledText *once_more = Read(second.data(), second.size(), version);
        CHECK(once_more != nullptr);
        CHECK(Write(once_more, version, third));
        CHECK(second == third);
        delete again;
        delete once_more;
    }
    std::vector<uint8_t> unicode;
    CHECK(Write(holder, 7000, unicode));
    QKStyledText *read = Read(unicode.data(), unicode.size(), 7000);
    CHECK(read != nullptr);
    CHECK(Texts(read) == Texts(holder));
    delete read;

    // Through a pickle: one holder with the same texts.
    QKLogicalFontTableClear();
    QKDataRef pickle = nullptr;
    if (QKObjectPickleObject(holder, 0, pickle)) {
        QKObject *ring = QKObjectUnpickle(pickle, g_field);
        CHECK(ring != nullptr && ring->next() == ring);
        QKStyledText *unpickled = dynamic_cast<QKStyledText *>(ring);
        CHECK(unpickled != nullptr);
        QKFuzzForEachParagraph(unpickled->getParagraphs(), CheckParagraph);
        CHECK(Texts(unpickled) == Texts(holder));
        QKObjectUnpickleFreeRing(ring);
    }
    QKValueRelease(pickle);
    QKLogicalFontTableClear();
    delete holder;
    return 0;
}
