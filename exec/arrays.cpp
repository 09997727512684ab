// The "Arrays" exec-module operations.
#include "exec/arrays.h"

#include <algorithm>
#include <cmath>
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

// An element gathered for sorting: the first code points of its key packed into a number
// pair, so that most comparisons read no string; equal prefixes fall back to the full
// compare of the key texts.
struct QKArraysPair {
    uint64_t high, low; // code points 1-3 and 4-6, each plus one in 21 bits (0: none)
    QKStringRef text;   // the key's text, borrowed from the name
    QKValueRef value;
};

constexpr uint32_t kQKArraysPrefixPoints = 6;

// The packed prefix of a key, ordered as the code points the exact compare reads: native
// bytes by their Unicode value, UTF-16 by code point (a pair is one point, a lone
// surrogate is its unit). False when the text cannot be read.
static bool PackKeyPrefix(QKStringRef text, uint64_t &r_high, uint64_t &r_low) {
    uint32_t points[kQKArraysPrefixPoints] = {};
    uint32_t length = QKStringGetLength(text), n = 0;
    if (length == 0) {
        r_high = r_low = 0;
        return true;
    }
    if (QKStringIsNative(text)) {
        const char *bytes = QKStringGetNativeCharPtr(text);
        if (bytes == nullptr)
            return false;
        for (uint32_t i = 0; i < length && n < kQKArraysPrefixPoints; i++) {
            // ASCII bytes are their own code points; only the others need the table.
            uint8_t b = uint8_t(bytes[i]);
            points[n++] = (b < 0x80 ? uint32_t(b) : uint32_t(QKNativeCharToUnicode(bytes[i]))) + 1;
        }
    } else {
        const char16_t *units = QKStringGetCharPtr(text);
        if (units == nullptr)
            return false;
        for (uint32_t i = 0; i < length && n < kQKArraysPrefixPoints; i++) {
            uint32_t c = units[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
                c = QKUnicodeSurrogatesToCodepoint(static_cast<char16_t>(c), units[++i]);
            points[n++] = c + 1;
        }
    }
    r_high = (uint64_t(points[0]) << 42) | (uint64_t(points[1]) << 21) | points[2];
    r_low = (uint64_t(points[3]) << 42) | (uint64_t(points[4]) << 21) | points[5];
    return true;
}

static bool KeyTextLess(const QKArraysPair &a, const QKArraysPair &b) {
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    return QKStringCompareTo(a.text, b.text, kQKStringOptionExact) < 0;
}

// The elements as borrowed pairs sorted by key text; the block is freed by the caller.
static bool SortedPairs(QKArrayRef array, QKArraysPair *&r_pairs, uint32_t &r_count) {
    r_count = QKArrayGetCount(array);
    if (!QKMemoryAllocate(sizeof(QKArraysPair) * (r_count == 0 ? 1 : r_count), r_pairs))
        return false;
    uint32_t position = 0, i = 0;
    QKNameRef key;
    QKValueRef value;
    while (i < r_count && QKArrayIterate(array, position, key, value)) {
        QKArraysPair &pair = r_pairs[i++];
        pair.text = QKNameGetString(key);
        pair.value = value;
        if (!PackKeyPrefix(pair.text, pair.high, pair.low))
            return false;
    }
    r_count = i;
    // Through a lambda, so that the comparison is inlined into the sort's loops (through a
    // function pointer every one of its n log n comparisons is a call).
    std::sort(r_pairs, r_pairs + r_count,
              [](const QKArraysPair &a, const QKArraysPair &b) { return KeyTextLess(a, b); });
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
                   (QKStringAppend(text, pairs[i].text) && QKStringAppend(text, key_delimiter))) &&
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

// Combine by column: the columns in key order, cells walked one row at a time.

struct QKArraysColumn {
    double key;
    QKValueRef value; // borrowed
    QKStringRef text;
    uint32_t position;
};

static int CompareByNumber(const void *a, const void *b) {
    double x = static_cast<const QKArraysColumn *>(a)->key, y = static_cast<const QKArraysColumn *>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

// The columns with positive integer keys, sorted; false (r_valid false) when a key is not
// one or the keys leave a gap.
static bool CollectColumns(QKExecutionContext &ctx, QKArrayRef array, QKArraysColumn *columns, uint32_t &x_count,
                           bool &r_valid) {
    uint32_t position = 0, n = 0;
    QKNameRef key;
    QKValueRef value;
    r_valid = false;
    while (n < x_count && QKArrayIterate(array, position, key, value)) {
        double k = 0;
        if (!ctx.convertToReal(QKNameGetString(key), k) || !(k >= 1 && k <= 4294967295.0 && k == std::floor(k)))
            return true;
        columns[n++] = QKArraysColumn{k, value, nullptr, 0};
    }
    x_count = n;
    std::qsort(columns, n, sizeof(QKArraysColumn), CompareByNumber);
    for (uint32_t i = 1; i < n; i++)
        if (columns[i].key != columns[i - 1].key + 1)
            return true;
    r_valid = true;
    return true;
}

// The next cell of a column, up to its next row delimiter or end; false when used up.
static bool NextCell(QKExecutionContext &ctx, QKArraysColumn &column, uint32_t &r_start, uint32_t &r_count) {
    uint32_t length = QKStringGetLength(column.text);
    if (column.position >= length)
        return false;
    QKStringRange found;
    r_start = column.position;
    if (QKStringFirstIndexOfStringInRange(column.text, r_start, length - r_start, ctx.rowDelimiter,
                                          ctx.getStringOptions(), &found)) {
        r_count = found.start - r_start;
        column.position = found.start + found.count;
    } else {
        r_count = length - r_start;
        column.position = length;
    }
    return true;
}

// One output row; false in r_any when every column was already used up.
static bool AppendRow(QKExecutionContext &ctx, QKArraysColumn *columns, uint32_t count, QKStringRef row,
                      bool &r_any) {
    r_any = false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t start = 0, length = 0;
        bool has = NextCell(ctx, columns[i], start, length);
        r_any = r_any || has;
        if ((i > 0 && !QKStringAppend(row, ctx.columnDelimiter)) ||
            (has && !QKStringAppendSubstring(row, columns[i].text, start, length)))
            return false;
    }
    return true;
}

static bool JoinColumns(QKExecutionContext &ctx, QKArraysColumn *columns, uint32_t count, QKStringRef text) {
    for (uint32_t i = 0; i < count; i++)
        if (!ctx.convertToString(columns[i].value, columns[i].text))
            return false;
    bool first = true;
    for (;;) {
        QKStringRef row = nullptr;
        bool any = false;
        bool ok = QKStringCreateMutable(0, row) && AppendRow(ctx, columns, count, row, any) &&
                  (!any || ((first || QKStringAppend(text, ctx.rowDelimiter)) && QKStringAppend(text, row)));
        QKValueRelease(row);
        if (!ok)
            return false;
        if (!any)
            return true;
        first = false;
    }
}

void QKArraysExecCombineByColumn(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_text) {
    r_text = nullptr;
    uint32_t count = QKArrayGetCount(array);
    QKArraysColumn *columns = nullptr;
    QKStringRef text = nullptr;
    bool valid = false;
    bool ok = QKMemoryNew(sizeof(QKArraysColumn) * (count == 0 ? 1 : count), columns) &&
              CollectColumns(ctx, array, columns, count, valid) && QKStringCreateMutable(0, text) &&
              (!valid || JoinColumns(ctx, columns, count, text)) && QKStringCopyAndRelease(text, r_text);
    if (columns != nullptr)
        for (uint32_t i = 0; i < count; i++)
            QKValueRelease(columns[i].text);
    QKMemoryDelete(columns);
    if (!ok) {
        if (r_text == nullptr)
            QKValueRelease(text);
        r_text = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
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

// Split by column. Each row adds one cell to every column seen so far (an empty one where
// the row is short); a column first met in row r starts with r row delimiters.

struct QKArraysColumns {
    QKStringRef *texts;
    uint32_t count, capacity;
};

static bool AddCell(QKExecutionContext &ctx, QKArraysColumns &columns, uint32_t index, uint32_t row,
                    QKStringRef text, uint32_t start, uint32_t length) {
    if (index == columns.count) {
        if (columns.count == columns.capacity) {
            uint32_t capacity = columns.capacity == 0 ? 8 : columns.capacity * 2;
            if (!QKMemoryReallocateTyped(columns.texts, sizeof(QKStringRef) * capacity, columns.texts))
                return false;
            columns.capacity = capacity;
        }
        QKStringRef column = nullptr;
        if (!QKStringCreateMutable(0, column))
            return false;
        columns.texts[columns.count++] = column;
        for (uint32_t i = 0; i < row; i++)
            if (!QKStringAppend(column, ctx.rowDelimiter))
                return false;
    } else if (row > 0 && !QKStringAppend(columns.texts[index], ctx.rowDelimiter)) {
        return false;
    }
    return QKStringAppendSubstring(columns.texts[index], text, start, length);
}

// The cells of one row [start, end); columns the row does not reach get an empty cell.
static bool SplitRow(QKExecutionContext &ctx, QKArraysColumns &columns, uint32_t row, QKStringRef text,
                     uint32_t start, uint32_t end) {
    uint32_t index = 0, position = start;
    do {
        QKStringRange found;
        uint32_t cell_end = end, next = end;
        if (QKStringFirstIndexOfStringInRange(text, position, end - position, ctx.columnDelimiter,
                                              ctx.getStringOptions(), &found)) {
            cell_end = found.start;
            next = found.start + found.count;
        }
        if (!AddCell(ctx, columns, index++, row, text, position, cell_end - position))
            return false;
        position = next;
    } while (position < end);
    for (; index < columns.count; index++)
        if (row > 0 && !QKStringAppend(columns.texts[index], ctx.rowDelimiter))
            return false;
    return true;
}

static bool SplitColumns(QKExecutionContext &ctx, QKStringRef text, QKArraysColumns &columns) {
    uint32_t length = QKStringGetLength(text), position = 0, row = 0;
    while (position < length) {
        QKStringRange found;
        uint32_t end = length, next = length;
        if (QKStringFirstIndexOfStringInRange(text, position, length - position, ctx.rowDelimiter,
                                              ctx.getStringOptions(), &found)) {
            end = found.start;
            next = found.start + found.count;
        }
        if (!SplitRow(ctx, columns, row++, text, position, end))
            return false;
        position = next;
    }
    return true;
}

static bool StoreColumns(const QKArraysColumns &columns, QKArrayRef &r_array) {
    if (!QKArrayCreateMutable(r_array))
        return false;
    for (uint32_t i = 0; i < columns.count; i++)
        if (!QKArrayStoreValueAtIndex(r_array, int32_t(i + 1), columns.texts[i]))
            return false;
    return true;
}

void QKArraysExecSplitByColumn(QKExecutionContext &ctx, QKStringRef text, QKArrayRef &r_array) {
    r_array = nullptr;
    if (QKStringIsEmpty(ctx.rowDelimiter) || QKStringIsEmpty(ctx.columnDelimiter)) {
        ctx.legacyThrow(kQKArraysErrorEmptyDelimiter);
        return;
    }
    QKArraysColumns columns = {nullptr, 0, 0};
    QKArrayRef array = nullptr;
    bool ok = SplitColumns(ctx, text, columns) && StoreColumns(columns, array);
    for (uint32_t i = 0; i < columns.count; i++)
        QKValueRelease(columns.texts[i]);
    QKMemoryDeallocate(columns.texts);
    if (!ok) {
        QKValueRelease(array);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_array = array;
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
        } else if (recursive) {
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
