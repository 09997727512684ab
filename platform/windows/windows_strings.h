// Engine strings to and from the UTF-16 text that Windows calls take.
#pragma once

#include <string>

#include "foundation/foundation.h"

// The string's text as UTF-16 (null gives the empty text); false only when memory runs out.
bool QKWindowsStringToWide(QKStringRef string, std::wstring &r_text);
std::wstring QKWindowsWideFromString(QKStringRef string);

// A new string with the UTF-16 text.
bool QKWindowsStringCreateWithWide(const wchar_t *chars, size_t count, QKStringRef &r_string);
bool QKWindowsStringCreateWithWide(const std::wstring &text, QKStringRef &r_string);

// Holds one string reference and releases it when it goes out of scope.
class QKStringHolder {
public:
    QKStringHolder() : m_string(nullptr) {}
    explicit QKStringHolder(QKStringRef s) : m_string(s) {}
    ~QKStringHolder() { QKValueRelease(m_string); }
    QKStringHolder(const QKStringHolder &) = delete;
    QKStringHolder &operator=(const QKStringHolder &) = delete;

    QKStringRef &slot() { return m_string; }
    QKStringRef get() const { return m_string; }
    // Hands the reference to the caller.
    QKStringRef take() {
        QKStringRef s = m_string;
        m_string = nullptr;
        return s;
    }

private:
    QKStringRef m_string;
};
