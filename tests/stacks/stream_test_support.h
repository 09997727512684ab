// Byte fixtures and memory streams for the stream tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/foundation.h"
#include "platform/services/file_streams.h"

// "3F FF" -> the two bytes; spaces are ignored.
inline std::string Bytes(const std::string &hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(char(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

inline std::string Hex(const std::string &bytes) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size(); i++) {
        std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", unsigned(uint8_t(bytes[i])));
        out += b;
    }
    return out;
}

// A growable memory stream whose bytes the test takes at the end.
class Writer {
public:
    Writer() : m_handle(QKSystemOpenWritableMemoryFile()) {}
    ~Writer() { QKSystemCloseFile(m_handle); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    QKFileHandle *get() const { return m_handle; }
    std::string bytes() const {
        return std::string(static_cast<const char *>(m_handle->getNative()), size_t(m_handle->getSize()));
    }

private:
    QKFileHandle *m_handle;
};

// A read-only memory stream over its own copy of the bytes.
class Reader {
public:
    explicit Reader(std::string bytes) : m_bytes(std::move(bytes)) {
        m_handle = QKSystemOpenMemoryFile(m_bytes.data(), uint32_t(m_bytes.size()));
    }
    ~Reader() { QKSystemCloseFile(m_handle); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    QKFileHandle *get() const { return m_handle; }
    uint64_t position() const { return m_handle->tell(); }
    bool atEnd() const { return m_handle->tell() == m_bytes.size(); }

private:
    std::string m_bytes;
    QKFileHandle *m_handle;
};

// Owns one reference to a value for the length of a test.
template <typename T> class Held {
public:
    Held() = default;
    explicit Held(T *value) : m_value(value) {}
    ~Held() { QKValueRelease(m_value); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    T *get() const { return m_value; }
    T *&out() {
        QKValueRelease(m_value);
        m_value = nullptr;
        return m_value;
    }

private:
    T *m_value = nullptr;
};

inline QKStringRef NativeString(const std::string &text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), s));
    return s;
}

inline QKStringRef UnicodeString(const std::u16string &text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithChars(text.data(), uint32_t(text.size()), s));
    return s;
}

inline QKNameRef MakeName(const std::string &text) {
    QKNameRef n = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text.data(), uint32_t(text.size()), n));
    return n;
}

inline std::u16string Units(QKStringRef s) {
    std::u16string out(QKStringGetLength(s), u'\0');
    QKStringGetChars(s, 0, uint32_t(out.size()), out.data());
    return out;
}

inline std::string Native(QKStringRef s) {
    std::string out(QKStringGetLength(s), '\0');
    QKStringGetNativeChars(s, 0, uint32_t(out.size()), out.data());
    return out;
}

// Equal values, arrays compared element by element (the library compares their elements
// by identity).
inline bool DeepEqual(QKValueRef a, QKValueRef b) {
    if (QKValueGetTypeCode(a) != kQKValueTypeCodeArray || QKValueGetTypeCode(b) != kQKValueTypeCodeArray)
        return QKValueIsEqualTo(a, b);
    QKArrayRef x = static_cast<QKArrayRef>(a), y = static_cast<QKArrayRef>(b);
    if (QKArrayGetCount(x) != QKArrayGetCount(y))
        return false;
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(x, position, key, value)) {
        QKValueRef other = nullptr;
        if (!QKArrayFetchValue(y, true, key, other) || !DeepEqual(value, other))
            return false;
    }
    return true;
}
