// Transfer data: stores of fuzz-chosen types and values into a clipboard whose system side
// keeps what it was handed, then a fetch of every type. Whatever the values, a store that
// cannot normalise fails cleanly, every fetch leaves no lock behind, text stored alone reads
// back as its UTF-16 bytes, and the paragraphs a field takes from the contents tile their
// text.
//
// Input: records of one byte (type: low 4 bits mod 11; bit 4: open a level, bit 5: close
// one), a length byte and that many value bytes, until the input ends.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "runtime/globals.h"
#include "runtime/transfer_data.h"
#include "stacks/logical_font_table.h"
#include "text/field/field.h"
#include "text/formats/styled_text.h"
#include "text/model/paragraph.h"

namespace {

QKField *g_field;

// The system side keeps the last pasteboard pushed and reads it back.
class KeptClipboard : public QKTransferData {
public:
    ~KeptClipboard() override {
        if (m_kept != nullptr)
            m_kept->release();
    }
    QKPasteboard *pull() override {
        if (m_kept != nullptr)
            m_kept->retain();
        return m_kept;
    }
    bool push(QKPasteboard *pasteboard) override {
        pasteboard->retain();
        if (m_kept != nullptr)
            m_kept->release();
        m_kept = pasteboard;
        return true;
    }

private:
    QKPasteboard *m_kept = nullptr;
};

QKValueRef MakeValue(uint32_t type, const uint8_t *bytes, uint32_t count) {
    if (type == kQKTransferTypeText || type == kQKTransferTypeFiles) {
        QKStringRef text = nullptr;
        CHECK(QKStringCreateWithBytes(bytes, count, kQKStringEncodingNative, false, text));
        return text;
    }
    if (type == kQKTransferTypeStyledText)
        return QKValueRetain(kQKEmptyArray);
    QKDataRef data = nullptr;
    CHECK(QKDataCreateWithBytes(bytes, count, data));
    return data;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    QKLogicalFontTableInit();
    g_field = QKFuzzMakeField();
    QKtemplates[9 - kQKTemplateKindFirst] = g_field;
    QKFieldInstallTransferConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        return 0;
    KeptClipboard clipboard;
    size_t at = 0;
    uint32_t stores = 0, last_type = 0;
    std::string last_text;
    while (at + 2 <= size) {
        uint8_t op = data[at];
        uint32_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = uint32_t(size - at);
        if (op & 0x10)
            clipboard.beginStore();
        uint32_t type = (op & 0xF) % 11;
        QKValueRef value = MakeValue(type, data + at, length);
        clipboard.store(type, value);
        QKValueRelease(value);
        if (op & 0x20)
            clipboard.endStore();
        stores++;
        last_type = type;
        last_text.assign(reinterpret_cast<const char *>(data + at), length);
        at += length;
    }
    while (clipboard.getStoreLevel() > 0)
        clipboard.endStore();
    for (uint32_t type = 0; type <= 11; type++) {
        QKValueRef value = nullptr;
        if (clipboard.fetch(type, value))
            CHECK(value != nullptr);
        QKValueRelease(value);
        CHECK(clipboard.getLockCount() == 0);
    }
    // One plain-ASCII text stored alone reads back as its UTF-16 bytes.
    bool ascii = !last_text.empty();
    for (char c : last_text)
        ascii = ascii && c > 0 && c < 0x7f && c != '\r';
    if (stores == 1 && last_type == kQKTransferTypeText && ascii) {
        QKValueRef unicode = nullptr;
        CHECK(clipboard.fetch(kQKTransferTypeUnicode, unicode));
        QKDataRef bytes = static_cast<QKDataRef>(unicode);
        CHECK(QKDataGetByteCount(bytes) == last_text.size() * 2);
        for (size_t i = 0; i < last_text.size(); i++)
            CHECK(QKDataGetBytePtr(bytes)[2 * i] == uint8_t(last_text[i]));
        QKValueRelease(unicode);
    }
    QKParagraph *ring = clipboard.fetchParagraphs(g_field);
    // An empty paragraph holds no block yet.
    QKFuzzForEachParagraph(ring, [](QKParagraph *p) {
        if (p->getBlocks() != nullptr)
            QKFuzzCheckTiling(p);
        else
            CHECK(p->getLength() == 0);
    });
    QKFuzzDeleteRing(ring);
    CHECK(clipboard.getLockCount() == 0);
    return 0;
}
