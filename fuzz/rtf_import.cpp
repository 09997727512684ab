// RTF read into a field: whatever the bytes, the reader stays inside them and hands the sink
// only runs of at least one UTF-16 unit; the field's import gives at least one paragraph,
// each owned by the field with blocks that tile its text. Written as RTF and read back three
// times, the last two documents are the same bytes (the first reading settles what RTF
// cannot carry, such as levels beyond the ninth or a vertical tab, which reads as a break).
//
// Input: byte 0 bit 0: code pages through ICU's converters (else there is no system
// conversion, and every code page but the native one fails the reading); the rest is RTF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "tests/support/code_page_services.h"
#include "text/field/field.h"
#include "text/formats/rtf.h"
#include "text/model/paragraph.h"

namespace {

QKField *g_field;
QKCodePageTestServices *g_services;

bool CheckingSink(void *, const QKImportParagraphStyle *paragraph, const QKImportRunStyle *run) {
    CHECK((paragraph == nullptr) != (run == nullptr));
    if (run != nullptr) {
        CHECK(!run->native);
        CHECK(run->length > 0 && run->text != nullptr);
        // Touch every unit: the reader's buffer must hold them all.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < run->length; i++)
            sum += static_cast<const char16_t *>(run->text)[i];
        (void)sum;
        CHECK(run->font_name == nullptr || strlen(run->font_name) < 1u << 20);
    }
    return true;
}

QKParagraph *Import(QKValueRef value) {
    QKParagraph *ring = nullptr;
    CHECK(g_field->importRTF(value, ring));
    QKFuzzCheckImportedRing(g_field, ring);
    return ring;
}

std::string Export(QKParagraph *ring) {
    QKStringRef text = nullptr;
    CHECK(g_field->exportRTF(ring, 0, kQKFieldTextEnd, text));
    std::string out;
    for (uint32_t i = 0; i < QKStringGetLength(text); i++) {
        char16_t c = QKStringGetCharAtIndex(text, i);
        // Every byte the writer makes is printable ASCII or a line feed.
        CHECK(c == '\n' || (c >= 32 && c < 127));
        out += char(c);
    }
    QKValueRelease(text);
    return out;
}

QKParagraph *ImportText(const std::string &rtf) {
    QKStringRef value = nullptr;
    CHECK(QKStringCreateWithNativeChars(rtf.data(), uint32_t(rtf.size()), value));
    QKParagraph *ring = Import(value);
    QKValueRelease(value);
    return ring;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    g_field = QKFuzzMakeField();
    g_services = new QKCodePageTestServices;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 16384)
        return 0;
    QKSystemSetServices((data[0] & 1) != 0 ? g_services : nullptr);
    // The reader alone, over a copy exactly as long as the input so that a read past its end
    // is seen.
    std::vector<char> copy(data + 1, data + size);
    QKRTFRead(copy.data(), uint32_t(copy.size()), CheckingSink, nullptr);

    QKDataRef bytes = nullptr;
    CHECK(QKDataCreateWithBytes(data + 1, uint32_t(size - 1), bytes));
    QKParagraph *first = Import(bytes);
    QKValueRelease(bytes);
    std::string one = Export(first);
    QKParagraph *second = ImportText(one);
    std::string two = Export(second);
    QKParagraph *third = ImportText(two);
    std::string three = Export(third);
    if (getenv("QK_FUZZ_SHOW") != nullptr)
        fprintf(stderr, "---- first\n%s\n---- second\n%s\n---- third\n%s\n---- end\n", one.c_str(), two.c_str(),
                three.c_str());
    CHECK(two == three);
    QKFuzzDeleteRing(first);
    QKFuzzDeleteRing(second);
    QKFuzzDeleteRing(third);
    QKSystemSetServices(nullptr);
    return 0;
}
