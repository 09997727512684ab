// Text-encoding names given by scripts: any value, read as a name by the context.
#include "exec/text_encoding.h"

#include "exec_test_support.h"

#include <cstring>

namespace {

TEST(TextEncoding, ValuesAreTakenAsNames) {
    QKExecutionContext context;
    QKTestRef<QKString> russian(QKTestMakeString("RUSSIAN"));
    QKTestRef<QKData> utf8(QKTestMakeData(std::string("Utf8")));
    QKTestRef<QKString> unknown(QKTestMakeString("no such encoding at all"));
    QKNameRef name = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("Thai", 4, name));
    QKTestRef<QKName> thai(name);
    EXPECT_EQ(QKTextEncodingFromValue(context, russian), 7u);
    EXPECT_EQ(QKTextEncodingFromValue(context, utf8), 18u);
    EXPECT_EQ(QKTextEncodingFromValue(context, thai), 14u);
    EXPECT_EQ(QKTextEncodingFromValue(context, unknown), 0u);
    EXPECT_EQ(QKTextEncodingFromValue(context, kQKTrue), 0u);
    EXPECT_EQ(QKTextEncodingFromValue(context, nullptr), 0u);
    // Any value with a text: the number 18 is no name of the table.
    QKNumberRef number = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(18, number));
    QKTestRef<QKNumber> held(number);
    EXPECT_EQ(QKTextEncodingFromValue(context, number), 0u);
    EXPECT_EQ(context.status, kQKExecutionStatusNormal);
}

} // namespace
