#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "platform/windows/system_wrappers.h"
#include "util/text_encoding.h"

namespace {

// One data reference, released at the end of the scope.
class DataRef {
public:
    DataRef() = default;
    explicit DataRef(const std::vector<uint8_t> &bytes) {
        EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), m_data));
    }
    ~DataRef() { QKValueRelease(m_data); }
    DataRef(const DataRef &) = delete;
    DataRef &operator=(const DataRef &) = delete;
    QKDataRef &out() {
        QKValueRelease(m_data);
        m_data = nullptr;
        return m_data;
    }
    QKDataRef get() const { return m_data; }
    std::vector<uint8_t> bytes() const {
        const uint8_t *p = QKDataGetBytePtr(m_data);
        return std::vector<uint8_t>(p, p + QKDataGetByteCount(m_data));
    }

private:
    QKDataRef m_data = nullptr;
};

std::vector<uint8_t> Utf16Bytes(const std::u16string &units) {
    std::vector<uint8_t> bytes(units.size() * 2);
    memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

QKNameRef MakeName(const char *text) {
    QKNameRef name = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text, uint32_t(strlen(text)), name));
    return name;
}

struct RoundTrip {
    const char *language;
    std::u16string text;
    std::vector<uint8_t> encoded; // in the language's code page
};

// Cyrillic in code page 1251, kana in code page 932 (two bytes each) and Greek in 1253:
// each language reaches the code page of its own locale, not the system's ANSI page.
const RoundTrip kRoundTrips[] = {
    {"russian", u"\u041F\u0440\u0438\u0432\u0435\u0442", {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}},
    {"japanese", u"\u304B\u306A", {0x82, 0xA9, 0x82, 0xC8}},
    {"greek", u"\u03A9\u03B1", {0xD9, 0xE1}},
    {"ansi", u"A\u00E9\u20AC", {0x41, 0xE9, 0x80}},
};

TEST(TextEncodingProvider, SystemServicesInstallTheConverter) {
    ASSERT_TRUE(QKSystemCreateServices());
    ASSERT_NE(QKTextEncodingGetConverter(), nullptr);
    for (const RoundTrip &c : kRoundTrips) {
        SCOPED_TRACE(c.language);
        QKNameRef name = MakeName(c.language);
        uint32_t code = QKTextEncodingFromName(name);
        QKValueRelease(name);

        DataRef wide(Utf16Bytes(c.text));
        DataRef narrow, back;
        ASSERT_TRUE(QKDataConvertFromUtf16(wide.get(), code, narrow.out()));
        EXPECT_EQ(narrow.bytes(), c.encoded);
        ASSERT_TRUE(QKDataConvertToUtf16(narrow.get(), code, back.out()));
        EXPECT_EQ(back.bytes(), wide.bytes());

        // Measuring answers the size; a buffer too small for the text converts nothing.
        const char *bytes = reinterpret_cast<const char *>(c.encoded.data());
        EXPECT_EQ(QKTextDecodeToUtf16(bytes, uint32_t(c.encoded.size()), nullptr, 0, code), c.text.size());
        EXPECT_EQ(QKTextEncodeFromUtf16(c.text.data(), uint32_t(c.text.size()), nullptr, 0, code),
                  c.encoded.size());
        char16_t one[1] = {};
        EXPECT_EQ(QKTextDecodeToUtf16(bytes, uint32_t(c.encoded.size()), one, 1, code), 0u);
    }
}

// The language forms of the Filters module look the language up and convert data through
// the provider; the same steps here (the module's own tests run over the host build).
TEST(TextEncodingProvider, LanguagesConvertThroughTheProvider) {
    ASSERT_TRUE(QKSystemCreateServices());
    for (const RoundTrip &c : kRoundTrips) {
        SCOPED_TRACE(c.language);
        QKNameRef language = MakeName(c.language);
        uint32_t code = QKTextEncodingFromName(language);
        DataRef narrow(c.encoded);
        DataRef wide, back;
        ASSERT_TRUE(QKDataConvertToUtf16(narrow.get(), code, wide.out()));
        EXPECT_EQ(wide.bytes(), Utf16Bytes(c.text));
        ASSERT_TRUE(QKDataConvertFromUtf16(wide.get(), code, back.out()));
        EXPECT_EQ(back.bytes(), c.encoded);
        QKValueRelease(language);
    }
    // The same bytes read as Russian and as Japanese are different text.
    QKNameRef russian = MakeName("RUSSIAN");
    DataRef bytes(std::vector<uint8_t>{0xC6});
    DataRef wide;
    ASSERT_TRUE(QKDataConvertToUtf16(bytes.get(), QKTextEncodingFromName(russian), wide.out()));
    EXPECT_EQ(wide.bytes(), Utf16Bytes(u"\u0416"));
    QKValueRelease(russian);
}

} // namespace
