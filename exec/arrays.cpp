// The "Arrays" exec-module operations.
#include "exec/arrays.h"

#include <cstdlib>

static bool IsArray(QKValueRef value) {
    return QKValueGetTypeCode(value) == kQKValueTypeCodeArray;
}

static bool IsFilledArray(QKValueRef value) {
    return IsArray(value) && !QKArrayIsEmpty(static_cast<QKArrayRef>(value));
}

// ---------------------------------------------------------------------------------------
// Keys and combine.

static bool JoinKeys(QKArrayRef array, QKStringRef separator, QKStringRef &r_text) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value;
    bool first = true;
    while (QKArrayIterate(array, position, key, value)) {
        if ((!first && !QKStringAppend(text, separator)) || !QKStringAppend(text, QKNameGetString(key))) {
            QKValueRelease(text);
            return false;
        }
        first = false;
    }
    return QKStringCopyAndRelease(text, r_text);
}

void QKArraysEvalKeys(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_keys) {
    if (!JoinKeys(array, QKStringMakeConstant("\n"), r_keys))
        ctx.status = kQKExecutionStatusError;
}

void QKArraysExecCombineAsSet(QKExecutionContext &ctx, QKArrayRef array, QKStringRef delimiter, QKStringRef &r_text) {
    if (!JoinKeys(array, delimiter, r_text))
        ctx.status = kQKExecutionStatusError;
}

struct QKArraysPair {
    QKNameRef key;
    QKValueRef value;
};

static int CompareByKeyText(const void *a, const void *b) {
    return QKStringCompareTo(QKNameGetString(static_cast<const QKArraysPair *>(a)->key),
                             QKNameGetString(static_cast<const QKArraysPair *>(b)->key), kQKStringOptionExact);
}

// The elements as borrowed pairs sorted by key text; the block is freed by the caller.
static bool SortedPairs(QKArrayRef array, QKArraysPair *&r_pairs, uint32_t &r_count) {
    r_count = QKArrayGetCount(array);
    if (!QKMemoryAllocate(sizeof(QKArraysPair) * (r_count == 0 ? 1 : r_count), r_pairs))
        return false;
    uint32_t position = 0, i = 0;
    QKNameRef key;
    QKValueRef value;
    while (i < r_count && QKArrayIterate(array, position, key, value))
        r_pairs[i++] = QKArraysPair{key, value};
    r_count = i;
    std::qsort(r_pairs, r_count, sizeof(QKArraysPair), CompareByKeyText);
    return true;
}

static bool CombinePairs(QKExecutionContext &ctx, const QKArraysPair *pairs, uint32_t count, QKStringRef delimiter,
                         QKStringRef key_delimiter, QKStringRef text) {
    for (uint32_t i = 0; i < count; i++) {
        QKStringRef value = nullptr;
        if (!ctx.convertToString(pairs[i].value, value))
            return false;
        bool ok = (i == 0 || QKStringAppend(text, delimiter)) &&
                  (key_delimiter == nullptr ||
                   (QKStringAppend(text, QKNameGetString(pairs[i].key)) && QKStringAppend(text, key_delimiter))) &&
                  QKStringAppend(text, value);
        QKValueRelease(value);
        if (!ok)
            return false;
    }
    return true;
}

void QKArraysExecCombine(QKExecutionContext &ctx, QKArrayRef array, QKStringRef delimiter, QKStringRef key_delimiter,
                         QKStringRef &r_text) {
    r_text = nullptr;
    QKArraysPair *pairs = nullptr;
    uint32_t count = 0;
    QKStringRef text = nullptr;
    bool ok = SortedPairs(array, pairs, count) && QKStringCreateMutable(0, text) &&
              CombinePairs(ctx, pairs, count, delimiter, key_delimiter, text) && QKStringCopyAndRelease(text, r_text);
    QKMemoryDeallocate(pairs);
    if (!ok) {
        if (r_text == nullptr)
            QKValueRelease(text);
        r_text = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKArraysExecCombineByRow(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_text) {
    QKArraysExecCombine(ctx, array, ctx.rowDelimiter, nullptr, r_text);
}

// ---------------------------------------------------------------------------------------
// Split.

void QKArraysExecSplit(QKExecutionContext &ctx, QKStringRef text, QKStringRef delimiter, QKStringRef key_delimiter,
                       QKArrayRef &r_array) {
    r_array = nullptr;
    if (QKStringIsEmpty(delimiter) || (key_delimiter != nullptr && QKStringIsEmpty(key_delimiter))) {
        ctx.legacyThrow(kQKArraysErrorEmptyDelimiter);
        return;
    }
    if (!QKStringSplit(text, delimiter, key_delimiter, ctx.getStringOptions(), r_array)) {
        r_array = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

static bool AddSetKeys(QKExecutionContext &ctx, QKArrayRef pieces, QKArrayRef set) {
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value;
    while (QKArrayIterate(pieces, position, key, value)) {
        QKNameRef name = nullptr;
        bool ok = ctx.convertToName(value, name) && QKArrayStoreValue(set, ctx.caseSensitive, name, kQKTrue);
        QKValueRelease(name);
        if (!ok)
            return false;
    }
    return true;
}

void QKArraysExecSplitAsSet(QKExecutionContext &ctx, QKStringRef text, QKStringRef delimiter, QKArrayRef &r_array) {
    r_array = nullptr;
    if (QKStringIsEmpty(delimiter)) {
        ctx.legacyThrow(kQKArraysErrorEmptyDelimiter);
        return;
    }
    QKArrayRef pieces = nullptr, set = nullptr;
    bool ok = QKStringSplit(text, delimiter, nullptr, ctx.getStringOptions(), pieces) && QKArrayCreateMutable(set) &&
              AddSetKeys(ctx, pieces, set);
    QKValueRelease(pieces);
    if (!ok) {
        QKValueRelease(set);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_array = set;
}

// ---------------------------------------------------------------------------------------
// Union and intersect.

static bool UnionArrays(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, bool recursive,
                        QKArrayRef &r_result);

// The union of two values one level down: non-arrays keep the target's value.
static bool UnionValues(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, bool recursive,
                        QKValueRef &r_result) {
    if (!IsArray(source) || !IsArray(target)) {
        r_result = QKValueRetain(IsArray(source) && !IsArray(target) ? source : target);
        return true;
    }
    QKArrayRef result = nullptr;
    if (!UnionArrays(ctx, static_cast<QKArrayRef>(target), static_cast<QKArrayRef>(source), recursive, result))
        return false;
    r_result = result;
    return true;
}

static bool UnionArrays(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, bool recursive,
                        QKArrayRef &r_result) {
    QKArrayRef result = nullptr;
    if (!QKArrayMutableCopy(target, result))
        return false;
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value, existing;
    while (QKArrayIterate(source, position, key, value)) {
        bool ok = true;
        if (!QKArrayFetchValue(result, ctx.caseSensitive, key, existing)) {
            ok = QKArrayStoreValue(result, ctx.caseSensitive, key, value);
        } else if (recursive && IsArray(existing) && IsArray(value)) {
            QKValueRef merged = nullptr;
            ok = UnionValues(ctx, existing, value, true, merged) &&
                 QKArrayStoreValue(result, ctx.caseSensitive, key, merged);
            QKValueRelease(merged);
        }
        if (!ok) {
            QKValueRelease(result);
            return false;
        }
    }
    r_result = result;
    return true;
}

static void Union(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, bool recursive,
                  QKValueRef &r_result) {
    r_result = nullptr;
    if (!UnionValues(ctx, target, source, recursive, r_result)) {
        r_result = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKArraysExecUnion(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, QKValueRef &r_result) {
    Union(ctx, target, source, false, r_result);
}

void QKArraysExecUnionRecursive(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, QKValueRef &r_result) {
    Union(ctx, target, source, true, r_result);
}

// The target without the keys the source lacks; recursively, inner arrays intersect too
// (an inner non-array or empty array leaves the target's value).
static bool IntersectArrays(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, bool recursive,
                            QKArrayRef &r_result) {
    QKArrayRef result = nullptr;
    if (!QKArrayCreateMutable(result))
        return false;
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value, other;
    while (QKArrayIterate(target, position, key, value)) {
        if (!QKArrayFetchValue(source, ctx.caseSensitive, key, other))
            continue;
        bool ok;
        if (recursive && IsFilledArray(value) && IsFilledArray(other)) {
            QKArrayRef inner = nullptr;
            ok = IntersectArrays(ctx, static_cast<QKArrayRef>(value), static_cast<QKArrayRef>(other), true, inner) &&
                 QKArrayStoreValue(result, ctx.caseSensitive, key, inner);
            QKValueRelease(inner);
        } else {
            ok = QKArrayStoreValue(result, ctx.caseSensitive, key, value);
        }
        if (!ok) {
            QKValueRelease(result);
            return false;
        }
    }
    r_result = result;
    return true;
}

static void Intersect(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, bool recursive,
                      QKValueRef &r_result) {
    r_result = nullptr;
    if (!IsFilledArray(target) || !IsFilledArray(source)) {
        r_result = QKValueRetain(kQKEmptyString);
        return;
    }
    QKArrayRef result = nullptr;
    if (!IntersectArrays(ctx, static_cast<QKArrayRef>(target), static_cast<QKArrayRef>(source), recursive, result)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_result = result;
}

void QKArraysExecIntersect(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, QKValueRef &r_result) {
    Intersect(ctx, target, source, false, r_result);
}

void QKArraysExecIntersectRecursive(QKExecutionContext &ctx, QKValueRef target, QKValueRef source,
                                    QKValueRef &r_result) {
    Intersect(ctx, target, source, true, r_result);
}

// ---------------------------------------------------------------------------------------
// Tests.

void QKArraysEvalIsAnArray(QKExecutionContext &, QKValueRef value, bool &r_result) {
    r_result = IsFilledArray(value);
}

void QKArraysEvalIsNotAnArray(QKExecutionContext &, QKValueRef value, bool &r_result) {
    r_result = !IsFilledArray(value);
}

void QKArraysEvalIsAmongTheKeysOf(QKExecutionContext &ctx, QKNameRef key, QKArrayRef array, bool &r_result) {
    QKValueRef value;
    r_result = QKArrayFetchValue(array, ctx.caseSensitive, key, value);
}

void QKArraysEvalIsNotAmongTheKeysOf(QKExecutionContext &ctx, QKNameRef key, QKArrayRef array, bool &r_result) {
    QKArraysEvalIsAmongTheKeysOf(ctx, key, array, r_result);
    r_result = !r_result;
}
