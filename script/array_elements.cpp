// Elements of arrays of named options, fetched by key and converted, and the parse of an
// enumeration's names.

#include "script/execution_context.h"

#include "script/file_paths.h"

// The element of a key, borrowed; false when the key is missing.
static bool QKExecFetchElement(QKArrayRef array, QKNameRef key, bool case_sensitive, QKValueRef &r_element) {
    return array != nullptr && key != nullptr && QKArrayFetchValue(array, case_sensitive, key, r_element);
}

bool QKExecutionContext::copyArrayElementAsBoolean(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                   bool &r_value) {
    QKValueRef element, answer;
    if (!QKExecFetchElement(array, key, case_sensitive, element) || !convertToBooleanValue(element, answer))
        return false;
    r_value = answer == kQKTrue;
    QKValueRelease(answer);
    return true;
}

// The element of a key converted by one of the context's conversions.
template <typename T>
static bool QKExecConvertElement(QKExecutionContext &context, QKArrayRef array, QKNameRef key, bool case_sensitive,
                                 bool (QKExecutionContext::*convert)(QKValueRef, T &), T &r_value) {
    QKValueRef element;
    return QKExecFetchElement(array, key, case_sensitive, element) && (context.*convert)(element, r_value);
}

bool QKExecutionContext::copyArrayElementAsString(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                  QKStringRef &r_value) {
    return QKExecConvertElement(*this, array, key, case_sensitive, &QKExecutionContext::convertToString, r_value);
}

bool QKExecutionContext::copyArrayElementAsNumber(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                  QKNumberRef &r_value) {
    return QKExecConvertElement(*this, array, key, case_sensitive, &QKExecutionContext::convertToNumber, r_value);
}

bool QKExecutionContext::copyArrayElementAsInteger(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                   int32_t &r_value) {
    return QKExecConvertElement(*this, array, key, case_sensitive, &QKExecutionContext::convertToInteger, r_value);
}

bool QKExecutionContext::copyArrayElementAsUnsignedInteger(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                           uint32_t &r_value) {
    return QKExecConvertElement(*this, array, key, case_sensitive, &QKExecutionContext::convertToUnsignedInteger,
                                r_value);
}

bool QKExecutionContext::copyArrayElementAsReal(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                double &r_value) {
    return QKExecConvertElement(*this, array, key, case_sensitive, &QKExecutionContext::convertToReal, r_value);
}

bool QKExecutionContext::copyArrayElementAsArray(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                 QKArrayRef &r_value) {
    QKValueRef element;
    return QKExecFetchElement(array, key, case_sensitive, element) && convertToArray(element, false, r_value);
}

bool QKExecutionContext::copyArrayElementAsStringList(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                      QKArrayRef &r_value) {
    QKStringRef text;
    if (!copyArrayElementAsString(array, key, case_sensitive, text))
        return false;
    bool ok = QKStringSplit(text, kQKNewlineString, nullptr, kQKStringOptionExact, r_value);
    QKValueRelease(text);
    return ok;
}

bool QKExecutionContext::copyArrayElementAsFilePath(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                    QKStringRef &r_value) {
    QKStringRef text;
    if (!copyArrayElementAsString(array, key, case_sensitive, text))
        return false;
    bool ok = QKExecResolvePath(text, r_value);
    QKValueRelease(text);
    return ok;
}

bool QKExecutionContext::copyArrayElementAsFilePathList(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                        QKArrayRef &r_value) {
    QKArrayRef lines;
    if (!copyArrayElementAsStringList(array, key, case_sensitive, lines))
        return false;
    QKArrayRef paths;
    bool ok = QKArrayCreateMutable(paths);
    uint32_t count = ok ? QKArrayGetCount(lines) : 0;
    for (uint32_t index = 1; ok && index <= count; index++) {
        QKValueRef line;
        QKStringRef path = nullptr;
        ok = QKArrayFetchValueAtIndex(lines, int32_t(index), line) &&
             QKExecResolvePath(static_cast<QKStringRef>(line), path) &&
             QKArrayStoreValueAtIndex(paths, int32_t(index), path);
        QKValueRelease(path);
    }
    QKValueRelease(lines);
    if (!ok) {
        QKValueRelease(paths);
        return false;
    }
    return QKArrayCopyAndRelease(paths, r_value);
}

bool QKExecutionContext::copyArrayElementAsEnum(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                const QKExecEnumTypeInfo &info, int32_t &r_value) {
    QKValueRef element;
    if (!QKExecFetchElement(array, key, case_sensitive, element))
        return false;
    QKExecValue record = kQKExecValueNone;
    QKExecValueSetValue(record, element);
    bool ok = parseEnum(info, record, r_value);
    QKExecValueClear(record);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Optional elements: a missing key gives the default.

bool QKExecutionContext::copyOptionalArrayElementAsBoolean(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                           bool &r_value) {
    QKValueRef element;
    if (!QKExecFetchElement(array, key, case_sensitive, element)) {
        r_value = false;
        return true;
    }
    return copyArrayElementAsBoolean(array, key, case_sensitive, r_value);
}

bool QKExecutionContext::copyOptionalArrayElementAsString(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                          QKStringRef &r_value) {
    QKValueRef element;
    if (!QKExecFetchElement(array, key, case_sensitive, element)) {
        r_value = QKValueRetain(kQKEmptyString);
        return true;
    }
    return convertToString(element, r_value);
}

bool QKExecutionContext::copyOptionalArrayElementAsStringList(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                              QKArrayRef &r_value) {
    QKValueRef element;
    if (!QKExecFetchElement(array, key, case_sensitive, element)) {
        r_value = QKValueRetain(kQKEmptyArray);
        return true;
    }
    return copyArrayElementAsStringList(array, key, case_sensitive, r_value);
}

bool QKExecutionContext::copyOptionalArrayElementAsFilePathList(QKArrayRef array, QKNameRef key,
                                                                bool case_sensitive, QKArrayRef &r_value) {
    QKValueRef element;
    if (!QKExecFetchElement(array, key, case_sensitive, element)) {
        r_value = QKValueRetain(kQKEmptyArray);
        return true;
    }
    return copyArrayElementAsFilePathList(array, key, case_sensitive, r_value);
}

bool QKExecutionContext::copyOptionalArrayElementAsArray(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                         QKArrayRef &r_value) {
    QKValueRef element;
    if (!QKExecFetchElement(array, key, case_sensitive, element)) {
        r_value = QKValueRetain(kQKEmptyArray);
        return true;
    }
    return convertToArray(element, false, r_value);
}

bool QKExecutionContext::copyOptionalArrayElementAsFilePath(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                            QKStringRef &r_value) {
    QKValueRef element;
    if (!QKExecFetchElement(array, key, case_sensitive, element)) {
        r_value = QKValueRetain(kQKEmptyString);
        return true;
    }
    return copyArrayElementAsFilePath(array, key, case_sensitive, r_value);
}

// ---------------------------------------------------------------------------------------

bool QKExecutionContext::parseEnum(const QKExecEnumTypeInfo &info, const QKExecValue &value, int32_t &r_value) {
    QKExecValue copy;
    QKExecValueCopy(value, copy);
    QKStringRef text = nullptr;
    if (!convertExecValue(copy.kind, &copy, kQKExecValueKindString, &text))
        return false;
    bool found = false;
    for (uint32_t i = 0; i < info.count && !found; i++) {
        const QKExecEnumTypeElement &element = info.elements[i];
        if (!element.input_excluded && QKStringIsEqualToCString(text, element.name, kQKStringOptionCaseless)) {
            r_value = element.value;
            found = true;
        }
    }
    QKValueRelease(text);
    if (!found)
        legacyThrow(kQKExecErrorBadEnumName);
    return found;
}
