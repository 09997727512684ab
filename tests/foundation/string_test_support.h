// Strings in the storage form a string test asks for, and their text read back.
#pragma once

#include "test_support.h"

#include "foundation/foundation.h"

#include <string>

using Units = std::u16string;

inline uint32_t Length16(const char16_t *text) {
    uint32_t n = 0;
    while (text[n] != 0)
        n++;
    return n;
}

// Native storage, immutable.
inline QKStringRef Native(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

// Native storage when every unit has a native byte, else UTF-16; immutable.
inline QKStringRef FromUnits(const Units &u) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithChars(u.data(), static_cast<uint32_t>(u.size()), s));
    return s;
}

// UTF-16 storage whatever the text, immutable and not yet scanned.
inline QKStringRef Wide(const char16_t *text, uint32_t n) {
    QKStringRef m = nullptr;
    EXPECT_TRUE(QKStringCreateMutableUnicode(0, m));
    EXPECT_TRUE(QKStringAppendChars(m, text, n));
    EXPECT_TRUE(QKStringUnicodify(m));
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCopyAndRelease(m, s));
    return s;
}

inline QKStringRef Wide(const char16_t *text) { return Wide(text, Length16(text)); }

// Mutable native storage.
inline QKStringRef Mutable(const char *text) {
    QKStringRef m = nullptr;
    EXPECT_TRUE(QKStringCreateMutable(0, m));
    EXPECT_TRUE(QKStringAppendNativeChars(m, text, static_cast<uint32_t>(std::char_traits<char>::length(text))));
    return m;
}

// Mutable UTF-16 storage whatever the text.
inline QKStringRef MutableWide(const Units &u) {
    QKStringRef m = nullptr;
    EXPECT_TRUE(QKStringCreateMutableUnicode(0, m));
    EXPECT_TRUE(QKStringAppendChars(m, u.data(), static_cast<uint32_t>(u.size())));
    EXPECT_FALSE(QKStringIsNative(m));
    return m;
}

inline Units UnitsOf(QKStringRef s) {
    Units u(QKStringGetLength(s), 0);
    QKStringGetChars(s, 0, QKStringGetLength(s), u.data());
    return u;
}

inline bool Is(QKStringRef s, const char16_t *text) { return UnitsOf(s) == Units(text); }

inline std::string NativeOf(QKStringRef s) {
    std::string n(QKStringGetLength(s), 0);
    QKStringGetNativeChars(s, 0, QKStringGetLength(s), n.data());
    return n;
}

inline std::string Utf8(QKStringRef s) {
    char *bytes = nullptr;
    uint32_t n = 0;
    EXPECT_TRUE(QKStringConvertToUTF8(s, bytes, n));
    std::string out(bytes, n);
    QKMemoryDeallocate(bytes);
    return out;
}

// Bytes as upper-case hex pairs separated by spaces.
inline std::string Hex(const void *p, uint32_t n) {
    static const char *digits = "0123456789ABCDEF";
    std::string r;
    for (uint32_t i = 0; i < n; i++) {
        uint8_t b = static_cast<const uint8_t *>(p)[i];
        if (i)
            r += ' ';
        r += digits[b >> 4];
        r += digits[b & 15];
    }
    return r;
}
