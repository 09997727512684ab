// Small helpers shared by the script tests.
#pragma once

#include "foundation/foundation.h"

#include <gtest/gtest.h>

#include <string>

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

inline QKStringRef MakeString(const std::u16string &text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithChars(text.data(), uint32_t(text.size()), s));
    return s;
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
