// Text lists: a delimiter and the text accumulated so far.
#include "foundation/text_list.h"

#include "foundation/name.h"

#include <cstdarg>

// Builds delimited text by growing a single mutable string inside each list. An append first runs
// a begin step, which creates that string for the first element or writes the delimiter for a
// later one, and then adds the element's characters. A null text pointer is the sole mark of an
// empty list, so the readers test for it and usually put the empty string in its place. The
// operations table at the end lets generic value code destroy, hash, compare and copy lists
// through these functions. The shared empty list lives from QKTextListsInitialize to
// QKTextListsFinalize.
QKTextListRef kQKEmptyTextList = nullptr;

bool QKTextListCreateMutableWithDelimiter(QKStringRef delimiter, QKTextListRef &r_list) {
    QKTextListRef list = nullptr;
    if (!QKValueCreate(kQKValueTypeCodeList, sizeof(QKTextList), list))
        return false;
    // The list takes its own reference, so the caller keeps and later releases the one it passed
    // in.
    list->delimiter = QKValueRetain(delimiter);
    list->text = nullptr;
    r_list = list;
    return true;
}

bool QKTextListCreateMutable(char delimiter, QKTextListRef &r_list) {
    QKStringRef d = nullptr;
    if (!QKStringCreateWithNativeChars(&delimiter, 1, d))
        return false;
    bool ok = QKTextListCreateMutableWithDelimiter(d, r_list);
    // The list retained the delimiter if it was created, so the local reference goes on both
    // outcomes.
    QKValueRelease(d);
    return ok;
}

// Makes the text on the first element, or writes the delimiter before any later one.
static bool QKTextListBeginElement(QKTextListRef list) {
    // The test is on the pointer, not the length: with ',' as delimiter, appending "" and then "a"
    // gives ",a", because the first append already created the text.
    if (list->text == nullptr)
        return QKStringCreateMutable(0, list->text);
    return QKStringAppend(list->text, list->delimiter);
}

// There is no rollback: when the second step fails, the delimiter or the newly created empty text
// stays in the list.
static bool QKTextListAppendString(QKTextListRef list, QKStringRef string) {
    return QKTextListBeginElement(list) && QKStringAppend(list->text, string);
}

bool QKTextListAppendValue(QKTextListRef list, QKValueRef value) {
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeBoolean:
        // Booleans are told apart by identity with the kQKTrue object, not by looking inside the
        // value.
        return QKTextListAppendString(list, value == kQKTrue ? kQKTrueString : kQKFalseString);
    case kQKValueTypeCodeName:
        return QKTextListAppendString(list, QKNameGetString(static_cast<QKNameRef>(value)));
    case kQKValueTypeCodeString:
        return QKTextListAppendString(list, static_cast<QKStringRef>(value));
    case kQKValueTypeCodeList: {
        QKTextListRef inner = static_cast<QKTextListRef>(value);
        // An empty inner list still counts as an element. This also settles an empty list appended
        // to itself, before the identity test below.
        if (inner->text == nullptr)
            return QKTextListAppendString(list, kQKEmptyString);
        // Beginning the element would write the delimiter into the very string about to be read.
        // With ',' a list holding "a,b" must become "a,b,a,b", so its text is copied first.
        if (inner == list) {
            // The list's own text, as it was before this element's delimiter.
            QKStringRef copy = nullptr;
            if (!QKStringCopy(inner->text, copy))
                return false;
            bool ok = QKTextListAppendString(list, copy);
            QKValueRelease(copy);
            return ok;
        }
        return QKTextListAppendString(list, inner->text);
    }
    default:
        return false;
    }
}

bool QKTextListAppendFormat(QKTextListRef list, const char *format, ...) {
    va_list args;
    va_start(args, format);
    QKStringRef element = nullptr;
    // The element is formatted in full before the list is touched, so a failed format leaves no
    // stray delimiter.
    bool ok = QKStringFormatV(element, format, args);
    va_end(args);
    if (!ok)
        return false;
    ok = QKTextListAppendString(list, element);
    QKValueRelease(element);
    return ok;
}

bool QKTextListAppendNativeChars(QKTextListRef list, const char *chars, uint32_t count) {
    return QKTextListBeginElement(list) && QKStringAppendNativeChars(list->text, chars, count);
}

bool QKTextListAppendSubstring(QKTextListRef list, QKStringRef string, QKStringRange range) {
    // The range travels by address; formatting finishes before the call returns, so pointing at
    // the parameter is enough.
    return QKTextListAppendFormat(list, "%*@", &range, string);
}

bool QKTextListIsEmpty(QKTextListRef list) { return list->text == nullptr; }

bool QKTextListCopyAsString(QKTextListRef list, QKStringRef &r_string) {
    if (list->text == nullptr) {
        r_string = QKValueRetain(kQKEmptyString);
        return true;
    }
    return QKStringCopy(list->text, r_string);
}

// The list is released only on success; after a failure the caller still owns it.
bool QKTextListCopyAsStringAndRelease(QKTextListRef list, QKStringRef &r_string) {
    if (!QKTextListCopyAsString(list, r_string))
        return false;
    QKValueRelease(list);
    return true;
}

bool QKTextListCopy(QKTextListRef list, QKTextListRef &r_copy) {
    QKStringRef text = nullptr;
    // A null text stays null in the copy, so the copy of an empty list also writes no delimiter
    // before its first element.
    if (list->text != nullptr && !QKStringCopy(list->text, text))
        return false;
    QKTextListRef copy = nullptr;
    if (!QKTextListCreateMutableWithDelimiter(list->delimiter, copy)) {
        QKValueRelease(text);
        return false;
    }
    copy->text = text;
    r_copy = copy;
    return true;
}

bool QKTextListCopyAndRelease(QKTextListRef list, QKTextListRef &r_copy) {
    // The caller holds the sole reference, so that reference is handed over as the result without
    // copying.
    if (list->references == 1) {
        r_copy = list;
        return true;
    }
    if (!QKTextListCopy(list, r_copy))
        return false;
    QKValueRelease(list);
    return true;
}

bool QKTextListCopyWithRelease(QKTextListRef list, bool release, QKTextListRef &r_copy) {
    return release ? QKTextListCopyAndRelease(list, r_copy) : QKTextListCopy(list, r_copy);
}

// The delimiter is left out here and in QKTextListIsEqualTo, so equal lists hash alike. An empty
// list equals one whose text is "".
uint32_t QKTextListHash(QKTextListRef list) {
    return QKStringHash(list->text != nullptr ? list->text : kQKEmptyString, kQKStringOptionExact);
}

bool QKTextListIsEqualTo(QKTextListRef list, QKTextListRef other) {
    return QKStringIsEqualTo(list->text != nullptr ? list->text : kQKEmptyString,
                             other->text != nullptr ? other->text : kQKEmptyString, kQKStringOptionExact);
}

void QKTextListDestroy(QKTextListRef list) {
    QKValueRelease(list->delimiter);
    QKValueRelease(list->text);
    list->delimiter = nullptr;
    list->text = nullptr;
}

// The empty list retains kQKNewlineString, so the string constants have to exist before this runs.
bool QKTextListsInitialize() { return QKTextListCreateMutableWithDelimiter(kQKNewlineString, kQKEmptyTextList); }

// The empty list is let go here, before the strings it holds, so that nothing of the
// library outlives its finalise.
void QKTextListsFinalize() {
    QKTextListRef list = kQKEmptyTextList;
    kQKEmptyTextList = nullptr;
    QKValueRelease(list);
}

static void QKTextListValueDestroy(QKValueRef value) { QKTextListDestroy(static_cast<QKTextListRef>(value)); }
static uint32_t QKTextListValueHash(QKValueRef value) { return QKTextListHash(static_cast<QKTextListRef>(value)); }
static bool QKTextListValueEqual(QKValueRef value, QKValueRef other) {
    return QKTextListIsEqualTo(static_cast<QKTextListRef>(value), static_cast<QKTextListRef>(other));
}
static bool QKTextListValueCopy(QKValueRef value, bool release, QKValueRef &r_copy) {
    QKTextListRef copy = nullptr;
    if (!QKTextListCopyWithRelease(static_cast<QKTextListRef>(value), release, copy))
        return false;
    r_copy = copy;
    return true;
}

const QKValueTypeOperations kQKTextListTypeOperations = {
    .destroy = QKTextListValueDestroy,
    .hash = QKTextListValueHash,
    .is_equal = QKTextListValueEqual,
    .copy = QKTextListValueCopy,
    .describe = nullptr,
};
