// Helpers shared by the utility tests: hex text, owned value references, fixtures and
// (on the host) running a real tool over bytes.
#pragma once

#include "foundation/foundation.h"
#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Writes two lower-case digits per byte, high half first, so the bytes 0x0f 0xa0 become "0fa0". A
// count of 0 gives an empty text and reads no byte.
inline std::string QKTestHex(const uint8_t *bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < count; i++) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

inline std::vector<uint8_t> QKTestUnhex(const std::string &hex) {
    std::vector<uint8_t> out;
    // The bound i + 1 drops a last digit without a partner: "abc" gives the single byte 0xab. A
    // pair that starts with no hex digit makes std::stoul throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The deterministic bytes the committed digests were made from.
inline std::vector<uint8_t> QKTestPattern(size_t n) {
    std::vector<uint8_t> v(n);
    // i * 7 alone would repeat every 256 bytes; the shifted terms make later blocks differ. Byte 0
    // is 0, while byte 256 is (0x700 ^ 0x0d) & 0xFF = 0x0d.
    for (size_t i = 0; i < n; i++)
        v[i] = uint8_t(((i * 7) ^ ((i >> 8) * 13) ^ (i >> 16)) & 0xFF);
    return v;
}

// A file that cannot be opened gives an empty vector and no failure, so a caller that needs the
// file must check for that.
inline std::vector<uint8_t> QKTestReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void QKTestWriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// One reference, released at the end of the scope.
template <typename T> class QKTestRef {
public:
    QKTestRef() = default;
    explicit QKTestRef(T *v) : m_value(v) {}
    // A copy would release the same reference a second time.
    QKTestRef(const QKTestRef &) = delete;
    QKTestRef &operator=(const QKTestRef &) = delete;
    ~QKTestRef() { reset(); }
    // Takes over the caller's reference without retaining it. The old one is released first, so v
    // must be a reference of its own.
    void reset(T *v = nullptr) {
        if (m_value != nullptr)
            QKValueRelease(m_value);
        m_value = v;
    }
    T *get() const { return m_value; }
    // For calls that fill a reference argument. The held value is released first, so the call
    // overwrites null and nothing leaks.
    T *&out() {
        reset();
        return m_value;
    }
    // Lends the pointer for a call; the reference stays with this object.
    operator T *() const { return m_value; }

private:
    T *m_value = nullptr;
};

// The caller owns the reference and must release it, for instance through QKTestRef.
inline QKDataRef QKTestMakeData(const std::vector<uint8_t> &bytes) {
    QKDataRef d = nullptr;
    EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), d));
    return d;
}

inline QKDataRef QKTestMakeData(const std::string &text) {
    return QKTestMakeData(std::vector<uint8_t>(text.begin(), text.end()));
}

// The bytes are copied out, so the result outlives the data value.
inline std::vector<uint8_t> QKTestDataBytes(QKDataRef data) {
    const uint8_t *p = QKDataGetBytePtr(data);
    return std::vector<uint8_t>(p, p + QKDataGetByteCount(data));
}

inline QKStringRef QKTestMakeString(const std::string &native) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(native.data(), uint32_t(native.size()), s));
    return s;
}

inline QKStringRef QKTestMakeUnicodeString(const std::u16string &units) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithChars(units.data(), uint32_t(units.size()), s));
    return s;
}

inline std::string QKTestNative(QKStringRef string) {
    char *chars = nullptr;
    uint32_t count = 0;
    EXPECT_TRUE(QKStringConvertToNative(string, chars, count));
    std::string s(chars, count);
    // The conversion hands over a buffer; it is freed once the text is copied.
    QKMemoryDeallocate(chars);
    return s;
}

inline std::u16string QKTestUnits(QKStringRef string) {
    char16_t *chars = nullptr;
    uint32_t count = 0;
    EXPECT_TRUE(QKStringConvertToChars(string, chars, count));
    std::u16string s(chars, count);
    QKMemoryDeallocate(chars);
    return s;
}

#ifndef _WIN32
// Runs a shell command and answers its standard output (host only: the win32 tests run
// under Wine, where the host's tools cannot be called).
inline bool QKTestRunTool(const std::string &command, std::string &r_output) {
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    size_t n;
    r_output.clear();
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r_output.append(buffer, n);
    // Only an exit status of 0 counts as success. r_output holds what was read even when the
    // answer is false.
    return pclose(pipe) == 0;
}
#endif
