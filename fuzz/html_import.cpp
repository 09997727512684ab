// HTML text into a field: whatever the bytes, the import gives at least one paragraph, owned
// by the field, whose blocks tile its text; exported and imported three times, the last two
// exports are the same bytes (the first import settles what the markup left open).
//
// Input: byte 0 chooses the form, by its value mod 3: native text, UTF-16 text (the rest as
// little-endian units), or data; the rest is the markup.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "text/field/field.h"
#include "text/model/paragraph.h"

namespace {

QKField *g_field;

QKParagraph *Import(QKValueRef value) {
    QKParagraph *ring = nullptr;
    CHECK(g_field->importHTML(value, ring));
    QKFuzzCheckImportedRing(g_field, ring);
    return ring;
}

std::string Export(QKParagraph *ring, bool effective) {
    QKDataRef data = nullptr;
    CHECK(g_field->exportHTML(ring, 0, kQKFieldTextEnd, effective, data));
    std::string bytes(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
    QKValueRelease(data);
    return bytes;
}

QKParagraph *ImportBytes(const std::string &bytes) {
    QKDataRef data = nullptr;
    CHECK(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    QKParagraph *ring = Import(data);
    QKValueRelease(data);
    return ring;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    g_field = QKFuzzMakeField();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 16384)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    uint32_t count = uint32_t(size - 1);
    QKValueRef value = nullptr;
    switch (data[0] % 3) {
    case 0: {
        QKStringRef s = nullptr;
        CHECK(QKStringCreateWithNativeChars(bytes, count, s));
        value = s;
        break;
    }
    case 1: {
        std::u16string units(count / 2, u'\0');
        for (uint32_t i = 0; i < count / 2; i++)
            units[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        QKStringRef s = nullptr;
        CHECK(QKStringCreateWithChars(units.data(), uint32_t(units.size()), s));
        value = s;
        break;
    }
    default: {
        QKDataRef d = nullptr;
        CHECK(QKDataCreateWithBytes(bytes, count, d));
        value = d;
        break;
    }
    }
    QKParagraph *ring = Import(value);
    QKValueRelease(value);
    Export(ring, true);
    std::string first = Export(ring, false);
    QKFuzzDeleteRing(ring);
    ring = ImportBytes(first);
    std::string second = Export(ring, false);
    QKFuzzDeleteRing(ring);
    ring = ImportBytes(second);
    std::string third = Export(ring, false);
    QKFuzzDeleteRing(ring);
    CHECK(second == third);
    return 0;
}
