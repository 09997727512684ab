// Byte fixtures and memory streams for the stream tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/foundation.h"
#include "platform/services/file_streams.h"
#include "script/script_test_support.h"

// "3F FF" -> the two bytes; spaces are ignored.
inline std::string Bytes(const std::string &hex) {
    // A digit waits in `high` until its partner arrives, and -1 means none is waiting. For "3F", 3
    // is held, then F gives 3 << 4 | 15 = 0x3F. Any character that isn't a hex digit is skipped,
    // even inside a pair, so "3 F" is the same byte. A digit left over at the end adds nothing.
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
        // Without the uint8_t cast, a byte above 0x7F could be sign-extended where char is signed
        // and print as FFFFFFFF. The longest piece is a space, two digits and the terminator,
        // which fills `b` exactly.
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
    // The destructor closes the handle, so a copy would close it a second time.
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    QKFileHandle *get() const { return m_handle; }
    std::string bytes() const {
        // The size is passed explicitly because the stream may hold zero bytes. The result is a
        // copy and outlives the Writer.
        return std::string(static_cast<const char *>(m_handle->getNative()), size_t(m_handle->getSize()));
    }

private:
    QKFileHandle *m_handle;
};

// A read-only memory stream over its own copy of the bytes.
class Reader {
public:
    explicit Reader(std::string bytes) : m_bytes(std::move(bytes)) {
        // The stream is opened over the storage of `m_bytes`, so the string must be in place first
        // and not change while the handle is open. The destructor closes the handle before the
        // member string goes away.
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

inline QKStringRef NativeString(const std::string &text) {
    QKStringRef s = nullptr;
    // A failed expectation is recorded but doesn't stop the test, so the caller still gets
    // whatever `s` holds.
    EXPECT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), s));
    return s;
}

inline QKNameRef MakeName(const std::string &text) {
    QKNameRef n = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text.data(), uint32_t(text.size()), n));
    return n;
}

// Equal values, arrays compared element by element (the library compares their elements
// by identity).
inline bool DeepEqual(QKValueRef a, QKValueRef b) {
    if (QKValueGetTypeCode(a) != kQKValueTypeCodeArray || QKValueGetTypeCode(b) != kQKValueTypeCodeArray)
        return QKValueIsEqualTo(a, b);
    QKArrayRef x = static_cast<QKArrayRef>(a), y = static_cast<QKArrayRef>(b);
    // With equal counts, finding each key of `x` in `y` is enough to show that neither has extra
    // keys. The order of the elements isn't compared.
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

// An array of the pairs, keys matched exactly, mutable or made immutable; takes the
// values' references.
inline QKArrayRef ArrayOf(std::vector<std::pair<std::string, QKValueRef>> pairs, bool immutable) {
    QKArrayRef a = nullptr;
    EXPECT_TRUE(QKArrayCreateMutable(a));
    for (auto &p : pairs) {
        Held<QKName> key(MakeName(p.first));
        EXPECT_TRUE(QKArrayStoreValue(a, true, key.get(), p.second));
        // The caller's reference is dropped once the array has stored the value, so a value passed
        // in a pair must not be released again by the test.
        QKValueRelease(p.second);
    }
    if (!immutable)
        return a;
    QKArrayRef frozen = nullptr;
    // This call consumes `a`, leaving `frozen` as the one reference to return.
    EXPECT_TRUE(QKArrayCopyAndRelease(a, frozen));
    return frozen;
}

inline QKValueRef Real(double v) {
    QKNumberRef n = nullptr;
    EXPECT_TRUE(QKNumberCreateWithReal(v, n));
    return n;
}
