// Whatever compares equal must hash alike, whichever storage form each side has: arrays
// and the uniquing table find keys by hash first.
#include <gtest/gtest.h>

#include "foundation/foundation.h"

namespace {

QKStringRef NativeOf(uint8_t byte) {
    char c = char(byte);
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(&c, 1, s));
    return s;
}

// The same one character, stored as UTF-16.
QKStringRef WideOf(uint8_t byte) {
    char c = char(byte);
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateMutable(0, s));
    EXPECT_TRUE(QKStringAppendNativeChars(s, &c, 1));
    EXPECT_TRUE(QKStringUnicodify(s));
    return s;
}

TEST(StringHashConsistency, EqualStringsHashAlikeInEveryStorageForm) {
    for (QKStringOptions option : {kQKStringOptionExact, kQKStringOptionNormalized, kQKStringOptionCaseless,
                                   kQKStringOptionFolded}) {
        for (int a = 1; a < 256; a++) {
            for (int b = 1; b < 256; b++) {
                QKStringRef na = NativeOf(uint8_t(a)), wb = WideOf(uint8_t(b)), nb = NativeOf(uint8_t(b));
                if (QKStringIsEqualTo(na, wb, option)) {
                    SCOPED_TRACE(testing::Message() << "option " << option << " bytes " << a << ", " << b);
                    EXPECT_EQ(QKStringHash(na, option), QKStringHash(wb, option));
                }
                if (QKStringIsEqualTo(na, nb, option)) {
                    SCOPED_TRACE(testing::Message() << "native, option " << option << " bytes " << a << ", " << b);
                    EXPECT_EQ(QKStringHash(na, option), QKStringHash(nb, option));
                }
                QKValueRelease(na);
                QKValueRelease(wb);
                QKValueRelease(nb);
            }
        }
    }
}

} // namespace
