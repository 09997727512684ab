// Another program's clipboard: a fuzz-chosen set of formats, each with a fuzz-chosen block,
// read as the Windows pasteboard reads it: the choice of formats, each chosen block converted,
// the values put in a pasteboard and every transfer type fetched from it. Whatever the
// blocks, a damaged one is refused rather than read past its end, the choice takes only what
// was offered (or what the system makes of it), text reads as a model of its line-end rule
// says, a DIB reads as PNG bytes, and no fetch leaves a lock behind.
//
// Input: records of a kind byte (mod the kind count), a two-byte little-endian length and
// that many block bytes, until the input ends.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "exec/clipboard_blocks.h"
#include "runtime/globals.h"
#include "runtime/transfer_data.h"
#include "stacks/logical_font_table.h"
#include "text/field/field.h"
#include "text/formats/styled_text.h"

namespace {

QKField *g_field;

// The system side holds the foreign pasteboard.
class ForeignClipboard : public QKTransferData {
public:
    explicit ForeignClipboard(QKPasteboard *pasteboard) : m_pasteboard(pasteboard) {}
    QKPasteboard *pull() override {
        m_pasteboard->retain();
        return m_pasteboard;
    }
    bool push(QKPasteboard *) override { return false; }

private:
    QKPasteboard *m_pasteboard;
};

// Raw values by type, as the Windows pasteboard keeps what it read.
class RawPasteboard : public QKPasteboard {
public:
    void put(uint32_t type, QKValueRef value) {
        m_types[m_count] = type;
        m_values[m_count++] = value;
    }
    bool getTypes(const uint32_t *&r_types, uint32_t &r_count) override {
        r_types = m_types;
        r_count = m_count;
        return true;
    }
    bool fetch(uint32_t type, QKValueRef &r_value) override {
        for (uint32_t i = 0; i < m_count; i++)
            if (m_types[i] == type) {
                r_value = QKValueRetain(m_values[i]);
                return true;
            }
        return false;
    }

protected:
    ~RawPasteboard() override {
        for (uint32_t i = 0; i < m_count; i++)
            QKValueRelease(m_values[i]);
    }

private:
    uint32_t m_count = 0;
    uint32_t m_types[2] = {};
    QKValueRef m_values[2] = {};
};

struct Block {
    QKClipboardFormatKind kind;
    const uint8_t *bytes;
    size_t size;
};

// Text up to its first terminator with CR LF and a lone CR as line feeds; false without one.
template <typename Unit> bool ModelText(const uint8_t *bytes, size_t size, std::string &r_bytes) {
    std::vector<Unit> units(size / sizeof(Unit));
    if (!units.empty())
        std::memcpy(units.data(), bytes, units.size() * sizeof(Unit));
    std::vector<Unit> out;
    for (size_t i = 0; i < units.size(); i++) {
        if (units[i] == 0) {
            r_bytes.assign(reinterpret_cast<const char *>(out.data()), out.size() * sizeof(Unit));
            return true;
        }
        if (units[i] == Unit('\r') && i + 1 < units.size() && units[i + 1] == Unit('\n'))
            continue;
        out.push_back(units[i] == Unit('\r') ? Unit('\n') : units[i]);
    }
    return false;
}

std::string Bytes(QKValueRef value) {
    QKDataRef data = static_cast<QKDataRef>(value);
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
}

void CheckConversion(const Block &block, bool ok, QKValueRef value) {
    std::string expected;
    switch (block.kind) {
    case kQKClipboardFormatNative:
        CHECK(ok == ModelText<uint8_t>(block.bytes, block.size, expected));
        CHECK(!ok || Bytes(value) == expected);
        break;
    case kQKClipboardFormatUnicode:
        CHECK(ok == ModelText<uint16_t>(block.bytes, block.size, expected));
        CHECK(!ok || Bytes(value) == expected);
        break;
    case kQKClipboardFormatBitmap:
    case kQKClipboardFormatDIB:
    case kQKClipboardFormatDIBV5:
        CHECK(!ok || Bytes(value).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0);
        break;
    case kQKClipboardFormatFiles:
        // The list's header and offset must fit.
        if (block.size < 20)
            CHECK(!ok);
        CHECK(!ok || Bytes(value).size() % 2 == 0);
        break;
    case kQKClipboardFormatOther:
    case kQKClipboardFormatStyled:
    case kQKClipboardFormatGIF:
    case kQKClipboardFormatJFIF:
    case kQKClipboardFormatPNG:
    case kQKClipboardFormatObjects:
        CHECK(ok && Bytes(value) == std::string(reinterpret_cast<const char *>(block.bytes), block.size));
        break;
    case kQKClipboardFormatLocale:
    case kQKClipboardFormatEnhMetafile: CHECK(!ok); break;
    default: break;
    }
}

// What a chosen kind may come from: itself, or what the system makes of an offered one.
bool Offered(const std::vector<Block> &blocks, QKClipboardFormatKind kind) {
    for (const Block &b : blocks)
        if (b.kind == kind || (kind == kQKClipboardFormatDIB && b.kind == kQKClipboardFormatBitmap) ||
            (kind == kQKClipboardFormatUnicode && b.kind == kQKClipboardFormatNative))
            return true;
    return false;
}

// A DIB whose header claims more than 16 M pixels is skipped, as the image fuzzers skip such
// geometries: a run-length DIB of a few bytes may declare gigabytes of pixels, and the
// loader's bitmap allocation failing is the answer there, which the fuzzer's memory limit
// would report as a finding.
bool Huge(const Block &block) {
    if ((block.kind != kQKClipboardFormatBitmap && block.kind != kQKClipboardFormatDIB &&
         block.kind != kQKClipboardFormatDIBV5) ||
        block.size < 12)
        return false;
    int32_t width = 0, height = 0;
    std::memcpy(&width, block.bytes + 4, 4);
    std::memcpy(&height, block.bytes + 8, 4);
    uint64_t w = width < 0 ? uint64_t(-int64_t(width)) : uint64_t(width);
    uint64_t h = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    return w * h > (16u << 20);
}

const Block *BlockOf(const std::vector<Block> &blocks, QKClipboardFormatKind kind) {
    for (const Block &b : blocks)
        if (b.kind == kind)
            return &b;
    return nullptr;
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
    if (size > 8192)
        return 0;
    std::vector<Block> blocks;
    std::vector<QKClipboardFormatKind> kinds;
    size_t at = 0;
    while (at + 3 <= size) {
        Block block;
        block.kind = QKClipboardFormatKind(data[at] % kQKClipboardFormatKindCount);
        size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        if (length > size - at)
            length = size - at;
        block.bytes = data + at;
        block.size = length;
        at += length;
        blocks.push_back(block);
        kinds.push_back(block.kind);
    }

    // Every block alone, as a fetch of its format would read it.
    for (const Block &block : blocks) {
        if (Huge(block))
            continue;
        QKValueRef value = nullptr;
        bool ok = QKClipboardBlockConvert(block.kind, block.bytes, block.size, value);
        CHECK(ok == (value != nullptr));
        CheckConversion(block, ok, value);
        QKValueRelease(value);
    }

    // The locale test reads the first locale block, as the data object would answer it.
    struct LocaleData {
        const Block *block;
        bool asked;
    } locale = {BlockOf(blocks, kQKClipboardFormatLocale), false};
    QKClipboardChoice choice;
    QKClipboardChooseFormats(
        kinds.data(), kinds.size(),
        [](void *d) {
            LocaleData *l = static_cast<LocaleData *>(d);
            l->asked = true;
            uint32_t word = 0;
            return l->block != nullptr && QKClipboardBlockLocale(l->block->bytes, l->block->size, word) &&
                   word == 1033;
        },
        &locale, choice);
    CHECK(choice.count <= 2);
    CHECK(!locale.asked || locale.block != nullptr);
    CHECK(choice.count != 2 || (choice.types[0] == kQKTransferTypeObjects && choice.types[1] == kQKTransferTypeImage));

    RawPasteboard *pasteboard = new RawPasteboard;
    for (uint32_t i = 0; i < choice.count; i++) {
        CHECK(Offered(blocks, choice.kinds[i]));
        const Block *block = BlockOf(blocks, choice.kinds[i]);
        if (block == nullptr || Huge(*block))
            continue; // made by the system from another format, or skipped
        QKValueRef value = nullptr;
        if (QKClipboardBlockConvert(block->kind, block->bytes, block->size, value))
            pasteboard->put(choice.types[i], value);
    }
    ForeignClipboard clipboard(pasteboard);
    for (uint32_t type = 0; type <= 11; type++) {
        QKValueRef value = nullptr;
        if (clipboard.fetch(type, value))
            CHECK(value != nullptr);
        QKValueRelease(value);
        CHECK(clipboard.getLockCount() == 0);
    }
    QKParagraph *ring = clipboard.fetchParagraphs(g_field);
    QKFuzzForEachParagraph(ring, [](QKParagraph *p) {
        if (p->getBlocks() != nullptr)
            QKFuzzCheckTiling(p);
        else
            CHECK(p->getLength() == 0);
    });
    QKFuzzDeleteRing(ring);
    CHECK(clipboard.getLockCount() == 0);
    pasteboard->release();
    return 0;
}
