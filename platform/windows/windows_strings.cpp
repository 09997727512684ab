/*
 * Copies text both ways between engine strings and wide text, with lengths passed explicitly, so
 * embedded NULs don't cut it short.
 */
#include "platform/windows/windows_strings.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

bool QKWindowsStringToWide(QKStringRef string, std::wstring &r_text) {
    r_text.clear();
    if (string == nullptr)
        return true;
    uint32_t length = QKStringGetLength(string);
    // Sized before the copy because QKStringGetChars writes straight into the wstring's storage.
    r_text.resize(length);
    if (length != 0)
        QKStringGetChars(string, 0, length, reinterpret_cast<char16_t *>(&r_text[0]));
    return true;
}

std::wstring QKWindowsWideFromString(QKStringRef string) {
    std::wstring text;
    QKWindowsStringToWide(string, text);
    return text;
}

bool QKWindowsStringCreateWithWide(const wchar_t *chars, size_t count, QKStringRef &r_string) {
    // Engine lengths are 32-bit; without this test a count of 4294967297 would be cut to 1 by the
    // cast below.
    if (count > UINT32_MAX)
        return false;
    return QKStringCreateWithChars(reinterpret_cast<const char16_t *>(chars), uint32_t(count), r_string);
}

bool QKWindowsStringCreateWithWide(const std::wstring &text, QKStringRef &r_string) {
    return QKWindowsStringCreateWithWide(text.data(), text.size(), r_string);
}
