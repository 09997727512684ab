// Lends an engine string to a Windows call as NUL-terminated UTF-16 text.
#pragma once

#include "foundation/foundation.h"

class QKWideCString {
public:
    QKWideCString() = default;
    ~QKWideCString() { unlock(); }
    QKWideCString(const QKWideCString &) = delete;
    QKWideCString &operator=(const QKWideCString &) = delete;

    // False for a null string or when memory runs out. Native text is copied into a new
    // UTF-16 buffer (the holder keeps no string); any other string is retained and turned
    // into UTF-16 storage in place, and its own buffer is lent.
    bool lock(QKStringRef string);
    // Releases the retained string or frees the copy.
    void unlock();

    const wchar_t *get() const { return m_chars; }

private:
    QKStringRef m_string = nullptr;
    char16_t *m_copy = nullptr;
    const wchar_t *m_chars = nullptr;
};
