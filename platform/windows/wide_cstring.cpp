/*
 * Lends the string's own buffer where it is already terminated UTF-16, and a converted copy
 * otherwise. The lent pointer belongs to whichever of the two is held, so it is valid only until
 * the next lock or unlock.
 */
#include "platform/windows/wide_cstring.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

bool QKWideCString::lock(QKStringRef string) {
    // Letting go of the previous text first makes a holder reusable, and leaves get() null if this
    // lock fails.
    unlock();
    if (string == nullptr)
        return false;
    const char16_t *units = nullptr;
    if (!QKStringIsNative(string)) {
        units = QKStringGetCharPtr(string);
        if (units == nullptr)
            return false;
    }
    // A buffer that does not end at the text's end (a shared one) is copied as well.
    if (units == nullptr || units[QKStringGetLength(string)] != 0) {
        if (!QKStringConvertToWString(string, m_copy))
            return false;
        m_chars = reinterpret_cast<const wchar_t *>(m_copy);
        return true;
    }
    m_string = QKValueRetain(string);
    m_chars = reinterpret_cast<const wchar_t *>(units);
    return true;
}

void QKWideCString::unlock() {
    QKValueRelease(m_string);
    QKMemoryDeallocate(m_copy);
    m_string = nullptr;
    m_copy = nullptr;
    m_chars = nullptr;
}
