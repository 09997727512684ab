#include "util/name_services.h"

#include "foundation/array.h"
#include "foundation/data.h"

namespace {

// The caseless group key of the characters, through a temporary string.
QKNameRef LookupNativeChars(const char *chars, uint32_t length) {
    QKStringRef text;
    if (!QKStringCreateWithNativeChars(chars, length, text))
        return nullptr;
    QKNameRef key = QKNameLookupCaseless(text);
    QKValueRelease(text);
    return key;
}

} // namespace

bool QKNameCreateWithCString(const char *s, QKNameRef &r_name) {
    return QKNameCreateWithNativeChars(s, QKCStringLength(s), r_name);
}

bool QKNameCreateWithCharSpan(const QKCharSpan &span, QKNameRef &r_name) {
    return QKNameCreateWithNativeChars(span.chars, span.length, r_name);
}

QKNameRef QKNameLookupWithCString(const char *s) {
    return LookupNativeChars(s, QKCStringLength(s));
}

QKNameRef QKNameLookupWithCharSpan(const QKCharSpan &span) {
    return LookupNativeChars(span.chars, span.length);
}

const char *QKNameGetCString(QKNameRef name) {
    QKStringRef s = QKNameGetString(name);
    QKStringMakeNative(s);
    return QKStringGetCString(s);
}

char QKNameGetCharAt(QKNameRef name, uint32_t index) {
    char c;
    if (!QKUnicodeCharToNative(QKStringGetCharAtIndex(QKNameGetString(name), index), c))
        return '?';
    return c;
}

bool QKNameMatches(QKNameRef name, QKNameRef other, QKStringOptions options) {
    if (name == other)
        return true;
    if (options != kQKStringOptionCaseless || name == nullptr || other == nullptr)
        return false;
    return QKNameGetKey(name) == QKNameGetKey(other);
}

bool QKNameIsEqualToCharSpan(QKNameRef name, const QKCharSpan &span, QKStringOptions options) {
    return QKStringIsEqualToNativeChars(QKNameGetString(name), span.chars, span.length, options);
}

bool QKNameIsEqualToCString(QKNameRef name, const char *s, QKStringOptions options) {
    return QKStringIsEqualToNativeChars(QKNameGetString(name), s, QKCStringLength(s), options);
}

bool QKCharSpanFromName(QKCharSpan &r_span, QKNameRef name) {
    return QKCharSpanFromString(r_span, QKNameGetString(name));
}

bool QKValueIsEmpty(QKValueRef value) {
    if (value == nullptr || value == kQKNull)
        return true;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
        return true;
    case kQKValueTypeCodeName:
        return QKNameIsEmpty(static_cast<QKNameRef>(value));
    case kQKValueTypeCodeString:
        return QKStringGetLength(static_cast<QKStringRef>(value)) == 0;
    case kQKValueTypeCodeData:
        return QKDataGetByteCount(static_cast<QKDataRef>(value)) == 0;
    case kQKValueTypeCodeArray:
        return QKArrayIsEmpty(static_cast<QKArrayRef>(value));
    case kQKValueTypeCodeList:
        return QKTextListIsEmpty(static_cast<QKTextListRef>(value));
    default:
        return false;
    }
}

bool QKListAppendCString(QKTextListRef list, const char *s) {
    return QKTextListAppendNativeChars(list, s != nullptr ? s : "", QKCStringLength(s));
}

bool QKListAppendCharSpan(QKTextListRef list, const QKCharSpan &span) {
    return QKTextListAppendNativeChars(list, span.chars != nullptr ? span.chars : "", span.length);
}

bool QKListAppendInteger(QKTextListRef list, int32_t value) {
    return QKTextListAppendFormat(list, "%d", int(value));
}

bool QKListAppendUnsignedInteger(QKTextListRef list, uint32_t value) {
    return QKTextListAppendFormat(list, "%u", unsigned(value));
}
