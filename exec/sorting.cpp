// The sorter and the splitters (see sorting.h).
#include "exec/sorting.h"

#include "exec/datetime_convert.h"
#include "foundation/unicode/unicode.h"
#include "script/error_list.h"
#include "script/variable.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------
// One stable top-down merge sort. take(left, right) says whether the left element goes
// first; when the left half runs out the rest of the right half is already in place. Runs
// of up to eight are sorted by insertion, which is stable too and gives the same order;
// halves already in order are left as they are.

constexpr uint32_t kQKStringsInsertionRun = 8;

// Grows a sorted prefix by one element at a time. The earlier element is passed to take first, so
// an equal pair answers true and stops the shift, which is what keeps equal elements in order. A
// count of 0 or 1 does nothing.
template <typename T, typename Take> static void QKStringsInsertionSort(T *run, uint32_t count, Take &take) {
    for (uint32_t j = 1; j < count; j++) {
        // Copied out first, because the first shift overwrites run[j].
        T x = run[j];
        uint32_t i = j;
        // Ascending, with 3 and 5 sorted and x = 4: 5 moves right, take(3, 4) is true, and 4 lands
        // between them.
        for (; i > 0 && !take(run[i - 1], x); i--)
            run[i] = run[i - 1];
        run[i] = x;
    }
}

// Merges run[0, half) and run[half, count) without scratch space: the longer half is cut
// at its middle, the other half where that element belongs (its equal elements keep their
// side), the two middle pieces swap places by a rotation and each side merges on its own.
template <typename T, typename Take>
static void QKStringsMergeInPlace(T *run, uint32_t half, uint32_t count, Take &take) {
    while (half != 0 && half != count) {
        // Both halves are non-empty here, so two elements are one from each. The case is also
        // needed to finish: for a pair already in order the cut below would give middle = 0 and
        // the loop would repeat unchanged.
        if (count == 2) {
            if (!take(run[0], run[1]))
                std::swap(run[0], run[1]);
            return;
        }
        uint32_t left_cut, right_cut;
        // With more than two elements the longer half has at least two, so its cut lies past its
        // start. That makes middle at least 1 and less than count, and both remaining merges are
        // smaller than this one.
        if (half >= count - half) {
            left_cut = half / 2;
            T pivot = run[left_cut];
            right_cut = half;
            // Binary search for the first right element that need not go before the pivot. An
            // equal one answers take with true, so it stays on the right, behind the pivot.
            for (uint32_t n = count - half; n != 0;) {
                uint32_t step = n / 2;
                if (!take(pivot, run[right_cut + step])) {
                    right_cut += step + 1;
                    n -= step + 1;
                } else {
                    n = step;
                }
            }
        } else {
            right_cut = half + (count - half) / 2;
            T pivot = run[right_cut];
            left_cut = 0;
            // The mirrored search: the pivot now comes from the right half, so left elements equal
            // to it answer true and stay on the left side, ahead of it.
            for (uint32_t n = half; n != 0;) {
                uint32_t step = n / 2;
                if (take(run[left_cut + step], pivot)) {
                    left_cut += step + 1;
                    n -= step + 1;
                } else {
                    n = step;
                }
            }
        }
        // Ascending, 1 4 6 | 2 3 5 has half = 3. The pivot is 4, left_cut is 1 and right_cut
        // becomes 5; rotating 4 6 2 3 gives 1 2 3 4 6 5. middle is 1 + (5 - 3) = 3, which leaves 1
        // | 2 3 and 4 6 | 5 to merge.
        std::rotate(run + left_cut, run + half, run + right_cut);
        uint32_t middle = left_cut + (right_cut - half);
        QKStringsMergeInPlace(run, left_cut, middle, take);
        // The right side goes on in this loop and only the left side recurses. half becomes the
        // number of left-half elements still in the remaining run: 5 - 3 = 2 in the example, for 4
        // and 6.
        run += middle;
        half = right_cut - middle;
        count -= middle;
    }
}

// Without scratch (null) the halves merge in place, in the same order.
template <typename T, typename Take> static void QKStringsMergeSort(T *run, uint32_t count, T *scratch, Take &take) {
    // Also the end of the recursion: from here on count is at least 9 and half at least 4, so
    // run[half - 1] exists.
    if (count <= kQKStringsInsertionRun) {
        QKStringsInsertionSort(run, count, take);
        return;
    }
    uint32_t half = count / 2;
    // Both calls can share one scratch array, because the first has finished with it before the
    // second starts. It needs room for the count of the outermost call.
    QKStringsMergeSort(run, half, scratch, take);
    QKStringsMergeSort(run + half, count - half, scratch, take);
    // Each half is sorted, so one comparison where they touch shows whether the whole run is in
    // order. Sorted input thus costs no merging at all.
    if (take(run[half - 1], run[half]))
        return;
    if (scratch == nullptr) {
        QKStringsMergeInPlace(run, half, count, take);
        return;
    }
    uint32_t i = 0, j = half, k = 0;
    // take gets the left element first, so of two equal elements the left one is copied first and
    // the merge stays stable.
    while (i < half && j < count)
        scratch[k++] = take(run[i], run[j]) ? run[i++] : run[j++];
    while (i < half)
        scratch[k++] = run[i++];
    // Only k elements go back. For 2 5 | 3 9 the left half runs out after 2, 3, 5, so k is 3 and
    // the 9 is never moved.
    for (uint32_t m = 0; m < k; m++)
        run[m] = scratch[m];
}

// Ascending takes the left unless it is greater; descending unless it is less.
static bool QKStringsTakeLeft(int32_t compared, uint32_t direction) {
    // A result of 0 gives true in both directions, so a descending sort keeps equal items in their
    // input order and does not reverse them. Any direction other than kQKSortDescending sorts
    // ascending.
    return direction == kQKSortDescending ? compared >= 0 : compared <= 0;
}

// Compares and does not subtract: a difference cast to int32_t would turn 0.4 into 0 and could not
// hold large gaps.
static int32_t QKStringsCompareReals(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The sort type decides which field counts: number for numeric and date sorts, value for the
// others. value is an owned reference that QKStringsSortList releases at its end.
struct QKStringsSortKey {
    QKValueRef value; // a string or data; null for numeric keys
    double number;
};

template <typename Compare>
static void QKStringsMergeSortIndexesBy(uint32_t *indexes, uint32_t count, uint32_t *scratch, uint32_t direction,
                                        Compare compare) {
    // The sorted elements are indexes, and compare looks their keys up, so the keys themselves
    // never move.
    auto take = [&](uint32_t l, uint32_t r) { return QKStringsTakeLeft(compare(l, r), direction); };
    QKStringsMergeSort(indexes, count, scratch, take);
}

// The comparison is chosen once for the whole sort, not at every step.
static bool QKStringsMergeSortIndexes(uint32_t *indexes, uint32_t count, const QKStringsSortKey *keys, uint32_t type,
                                      uint32_t direction) {
    uint32_t *scratch = nullptr;
    // Unlike QKStringsSortItems, this sort reports a failed allocation and does not fall back to
    // merging in place.
    if (!QKMemoryNewArray(count, sizeof(uint32_t), scratch))
        return false;
    if (type == kQKSortNumeric || type == kQKSortDateTime)
        QKStringsMergeSortIndexesBy(indexes, count, scratch, direction, [keys](uint32_t l, uint32_t r) {
            return QKStringsCompareReals(keys[l].number, keys[r].number);
        });
    else if (type == kQKSortText)
        QKStringsMergeSortIndexesBy(indexes, count, scratch, direction, [keys](uint32_t l, uint32_t r) {
            // Case was dealt with when the keys were built, and the cast holds because
            // QKStringsMakeKeys gives a text sort nothing but strings.
            return QKStringCompareTo(static_cast<QKStringRef>(keys[l].value), static_cast<QKStringRef>(keys[r].value),
                                     0);
        });
    else
        QKStringsMergeSortIndexesBy(indexes, count, scratch, direction, [keys](uint32_t l, uint32_t r) {
            // Binary and international sorts both arrive here: collation sort keys are made to be
            // compared byte by byte.
            return QKDataCompareTo(static_cast<QKDataRef>(keys[l].value), static_cast<QKDataRef>(keys[r].value));
        });
    QKMemoryDeleteArray(scratch);
    return true;
}

// ---------------------------------------------------------------------------------------
// Keys.

static QKVariable *QKStringsEachVariable() {
    return QKVariable::findGlobalWithCString("each");
}

// The item into each, then the expression with errors suppressed; false when it fails.
static bool QKStringsEvalKey(QKExecutionContext &ctx, QKVariable *each, QKValueRef item, QKExpression *key,
                             QKValueRef &r_value) {
    // Without the variable or the item the expression is still evaluated, with each left as it
    // was.
    if (each != nullptr && item != nullptr)
        each->set(ctx, item);
    // Saved so that a failing key leaves no error status behind and the sort can go on with a
    // fallback key.
    uint32_t status = ctx.status;
    bool ok = ctx.evalExprAsValue(key, 0, r_value);
    if (!ok) {
        r_value = nullptr;
        ctx.status = status;
    }
    return ok;
}

// Leading White_Space skipped, then the run of ASCII digits, "+", "-" and ".", read as the
// whole value is read (the value library's substring parse takes "-8" as unsigned, so
// "-8 apples" would sort as 4294967288).
static bool QKStringsLeadingNumber(QKExecutionContext &ctx, QKValueRef value, double &r_number) {
    QKStringRef text = nullptr;
    if (!ctx.convertToString(value, text))
        return false;
    uint32_t length = QKStringGetLength(text), start = 0;
    while (start < length && QKUnicodeIsWhitespace(QKStringGetCharAtIndex(text, start)))
        start++;
    // For "  12 apples" start is 2 and end becomes 4, so the run is "12".
    uint32_t end = start;
    // Characters are collected without regard to their order; "1-2" is one run, and convertToReal
    // decides whether it is a number.
    for (char16_t c; end < length && (((c = QKStringGetCharAtIndex(text, end)) >= u'0' && c <= u'9') || c == u'+' ||
                                      c == u'-' || c == u'.');
         end++) {
    }
    QKStringRef run = nullptr;
    // Text such as "apples" gives end == start and fails before a substring is made, leaving run
    // null for the release below.
    bool ok = end > start && QKStringCopySubstring(text, start, end - start, run) && ctx.convertToReal(run, r_number);
    QKValueRelease(run);
    QKValueRelease(text);
    return ok;
}

// Only null and an empty string, name or data count as empty; any other type, a number for
// instance, does not.
static bool QKStringsValueIsEmpty(QKValueRef value) {
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
        return true;
    case kQKValueTypeCodeString:
        return QKStringIsEmpty(static_cast<QKStringRef>(value));
    case kQKValueTypeCodeName:
        return QKNameIsEmpty(static_cast<QKNameRef>(value));
    case kQKValueTypeCodeData:
        return QKDataIsEmpty(static_cast<QKDataRef>(value));
    default:
        return false;
    }
}

static double QKStringsNumericKey(QKExecutionContext &ctx, QKValueRef value) {
    double number = kQKSortLowestKey;
    // Empty values are settled before the conversion, so their key does not depend on how
    // convertToReal reads empty text.
    if (value == nullptr || QKStringsValueIsEmpty(value))
        return number;
    // The value as a whole is tried first; the leading number is only the second choice, for text
    // that does not convert.
    if (ctx.convertToReal(value, number) || QKStringsLeadingNumber(ctx, value, number))
        return number;
    // The constant is returned again because a failed conversion may have written to number.
    return kQKSortLowestKey;
}

static double QKStringsDateKey(QKExecutionContext &ctx, QKValueRef value) {
    QKStringRef seconds = nullptr;
    double number = kQKSortLowestKey;
    // A null item, a failed date conversion and a failed number conversion all end in the same
    // key, so such items stay together in their input order.
    if (value == nullptr || !QKDateTimeConvertFormat(ctx, value, 0, 0, 5, 0, seconds) ||
        !ctx.convertToReal(seconds, number))
        number = kQKSortLowestKey;
    QKValueRelease(seconds);
    return number;
}

// Each path returns a reference that the caller must release, including the fallback to the empty
// string, which is retained for that reason.
static QKValueRef QKStringsTextKey(QKExecutionContext &ctx, QKValueRef value, bool fold, QKStringOptions options) {
    QKStringRef text = nullptr, copy = nullptr;
    if (value == nullptr || !ctx.convertToString(value, text))
        return QKValueRetain(kQKEmptyString);
    if (!fold)
        return text;
    // A mutable copy is changed, so text, which may be shared with the item, stays as it is. The
    // list sort folds only for the caseless and folded options and so uses QKStringFoldCase; the
    // keyed form passes the exact option with fold set and so gets lowercase in the default
    // locale.
    bool ok = QKStringMutableCopy(text, copy) &&
              (options == kQKStringOptionCaseless || options == kQKStringOptionFolded
                   ? QKStringFoldCase(copy, options)
                   : QKStringLowercase(copy, kQKDefaultLocale));
    QKValueRelease(text);
    if (!ok) {
        QKValueRelease(copy);
        return QKValueRetain(kQKEmptyString);
    }
    return copy;
}

static QKValueRef QKStringsEmptyData() {
    QKDataRef data = nullptr;
    return QKDataCreateWithBytes(nullptr, 0, data) ? data : nullptr;
}

static QKValueRef QKStringsBinaryKey(QKExecutionContext &ctx, QKValueRef value) {
    QKDataRef data = nullptr;
    // An item that cannot become data is not dropped; it takes part in the sort with an empty key.
    if (value != nullptr && ctx.convertToData(value, data))
        return data;
    return QKStringsEmptyData();
}

static QKValueRef QKStringsCollationKey(QKExecutionContext &ctx, QKCollatorRef collator, QKValueRef value) {
    QKStringRef text = nullptr;
    char16_t *units = nullptr;
    uint32_t count = 0, length = 0;
    uint8_t *bytes = nullptr;
    QKDataRef data = nullptr;
    // A null collator means that its creation failed. Every item then gets empty data as its key,
    // the keys compare equal and the list keeps its input order.
    bool ok = collator != nullptr && ctx.convertToString(value, text) && QKStringConvertToChars(text, units, count) &&
              QKCollatorCreateSortKey(collator, units, count, bytes, length);
    QKValueRelease(text);
    QKMemoryDeallocate(units);
    // bytes is this function's to free, whether or not the data could be created.
    if (ok && QKDataCreateWithBytes(bytes, length, data))
        QKMemoryDelete(bytes);
    else {
        QKMemoryDelete(bytes);
        return QKStringsEmptyData();
    }
    return data;
}

// The typed key of every evaluated key; false only for an unknown type.
static bool QKStringsMakeKeys(QKExecutionContext &ctx, uint32_t type, QKValueRef const *evaluated, uint32_t count,
                              QKStringsSortKey *keys) {
    QKStringOptions options = ctx.getStringOptions();
    if (type == kQKSortText) {
        // With the exact option and nothing but strings, the keys are just further references to
        // the evaluated values. A single value of another type sends all of them through
        // QKStringsTextKey.
        bool as_is = options == kQKStringOptionExact;
        for (uint32_t i = 0; as_is && i < count; i++)
            as_is = QKValueGetTypeCode(evaluated[i]) == kQKValueTypeCodeString;
        bool fold = options == kQKStringOptionCaseless || options == kQKStringOptionFolded;
        for (uint32_t i = 0; i < count; i++)
            keys[i].value = as_is ? QKValueRetain(evaluated[i]) : QKStringsTextKey(ctx, evaluated[i], fold, options);
    } else if (type == kQKSortBinary) {
        for (uint32_t i = 0; i < count; i++)
            keys[i].value = QKStringsBinaryKey(ctx, evaluated[i]);
    } else if (type == kQKSortNumeric || type == kQKSortDateTime) {
        for (uint32_t i = 0; i < count; i++)
            keys[i].number = type == kQKSortNumeric ? QKStringsNumericKey(ctx, evaluated[i])
                                                    : QKStringsDateKey(ctx, evaluated[i]);
    } else if (type == kQKSortInternational) {
        QKCollatorRef collator = nullptr;
        // One collator makes all the keys, since sort keys are comparable only when they come from
        // the same collation. If it cannot be created, null is passed on and the loop still fills
        // every key.
        if (!QKLocaleCreateCollator(kQKDefaultLocale, QKUnicodeModeForOptions(options), collator))
            collator = nullptr;
        for (uint32_t i = 0; i < count; i++)
            keys[i].value = QKStringsCollationKey(ctx, collator, evaluated[i]);
        QKCollatorDestroy(collator);
    } else {
        return false;
    }
    return true;
}

// Computes each key once, sorts an array of indexes by those keys and then picks the items in that
// order. On success the caller owns the new array but not its elements: they are the pointers from
// items, not retained, so items must outlive them. On failure r_sorted and r_count are not
// written.
bool QKStringsSortList(QKExecutionContext &ctx, uint32_t direction, uint32_t type, QKValueRef const *items,
                       uint32_t count, QKExpression *key, QKValueRef *&r_sorted, uint32_t &r_count) {
    // An empty list also returns false, so a caller that must tell it from a failure has to check
    // the count itself.
    if (count == 0 || type < kQKSortText || type > kQKSortDateTime)
        return false;
    QKValueRef *evaluated = nullptr;
    QKStringsSortKey *keys = nullptr;
    uint32_t *indexes = nullptr;
    QKValueRef *sorted = nullptr;
    // The chain stops at the first failed allocation, and the pointers after it stay null for the
    // cleanup below.
    bool ok = QKMemoryNewArray(count, sizeof(QKValueRef), evaluated) &&
              QKMemoryNewArray(count, sizeof(QKStringsSortKey), keys) &&
              QKMemoryNewArray(count, sizeof(uint32_t), indexes) &&
              QKMemoryAllocate(size_t(count) * sizeof(QKValueRef), sorted);
    if (ok) {
        QKVariable *each = key != nullptr ? QKStringsEachVariable() : nullptr;
        // The suppression count is global, so this increment needs its decrement on every path;
        // the loop between them has no early exit.
        if (key != nullptr)
            QKerrorsuppression++;
        for (uint32_t i = 0; i < count; i++) {
            QKValueRef value = nullptr;
            // When the key expression fails, the item itself becomes the key. The keyed form
            // differs: there a failure gives the lowest or an empty key. Either way evaluated[i]
            // holds its own reference.
            evaluated[i] = key != nullptr && QKStringsEvalKey(ctx, each, items[i], key, value) ? value
                                                                                         : QKValueRetain(items[i]);
        }
        if (key != nullptr)
            QKerrorsuppression--;
        QKStringsMakeKeys(ctx, type, evaluated, count, keys);
        // Starting from the input order is what makes the stable sort keep equal items as they
        // were in items.
        for (uint32_t i = 0; i < count; i++)
            indexes[i] = i;
        ok = QKStringsMergeSortIndexes(indexes, count, keys, type, direction);
    }
    if (ok) {
        // For the items c, a, b the sorted indexes are 1, 2, 0, and reading items through them
        // gives a, b, c.
        for (uint32_t i = 0; i < count; i++)
            sorted[i] = items[indexes[i]];
        r_sorted = sorted;
        r_count = count;
    } else {
        QKMemoryDeallocate(sorted);
    }
    // Runs after failures too. If a later allocation failed, the entries are still as
    // QKMemoryNewArray left them, so these releases count on finding null there.
    for (uint32_t i = 0; evaluated != nullptr && keys != nullptr && i < count; i++) {
        QKValueRelease(evaluated[i]);
        QKValueRelease(keys[i].value);
    }
    QKMemoryDeleteArray(evaluated);
    QKMemoryDeleteArray(keys);
    QKMemoryDeleteArray(indexes);
    return ok;
}

// ---------------------------------------------------------------------------------------
// The keyed form.

static QKValueRef QKStringsNumberKey(double value) {
    // A number that cannot be created becomes a null key, which QKStringsRecordReal reads as the
    // lowest key.
    QKNumberRef number = nullptr;
    return QKNumberCreateWithReal(value, number) ? number : nullptr;
}

// Writes one key into records[x_filled] and advances the counter, so the caller must provide room
// for another record. The record keeps the reference; nothing here releases it.
void QKStringsSortComputeKey(QKExecutionContext &ctx, QKStringsSortRecord *records, uint32_t &x_filled, uint32_t type,
                             QKValueRef item, QKExpression *key) {
    QKValueRef value = nullptr;
    // Stays true without an expression. After a failed one the key builders get null and answer
    // with the lowest number, empty data or empty text.
    bool evaluated = true;
    if (key != nullptr) {
        QKerrorsuppression++;
        evaluated = QKStringsEvalKey(ctx, QKStringsEachVariable(), item, key, value);
        QKerrorsuppression--;
    } else if (item != nullptr) {
        value = QKValueRetain(item);
    }
    // An international sort takes the last branch and stores plain text, because the keyed form
    // collates while comparing and not through sort keys.
    QKValueRef result;
    if (type == kQKSortBinary)
        result = QKStringsBinaryKey(ctx, evaluated ? value : nullptr);
    else if (type == kQKSortNumeric)
        result = QKStringsNumberKey(QKStringsNumericKey(ctx, evaluated ? value : nullptr));
    else if (type == kQKSortDateTime)
        result = QKStringsNumberKey(QKStringsDateKey(ctx, evaluated ? value : nullptr));
    else
        result = QKStringsTextKey(ctx, evaluated ? value : nullptr, !ctx.caseSensitive, kQKStringOptionExact);
    // The key holds a reference of its own, so the evaluated value can go whatever the type was.
    QKValueRelease(value);
    records[x_filled].key = result;
    x_filled++;
}

static int32_t QKStringsCompareInternational(QKValueRef a, QKValueRef b, uint32_t mode) {
    const char16_t *ua = QKStringGetCharPtr(static_cast<QKStringRef>(a));
    const char16_t *ub = QKStringGetCharPtr(static_cast<QKStringRef>(b));
    if (ua == nullptr || ub == nullptr)
        return 0;
    return QKLocaleCompareChars(kQKDefaultLocale, mode, ua, QKStringGetLength(static_cast<QKStringRef>(a)), ub,
                                QKStringGetLength(static_cast<QKStringRef>(b)));
}

// Checks the type before the cast: a null key or one that is not a number sorts with the lowest
// key.
static double QKStringsRecordReal(QKValueRef key) {
    return key != nullptr && QKValueGetTypeCode(key) == kQKValueTypeCodeNumber
               ? QKNumberFetchAsReal(static_cast<QKNumberRef>(key))
               : kQKSortLowestKey;
}

// type must be the one the keys were computed with, because the comparison casts the keys by it
// without checking strings or data.
void QKStringsSortItems(QKStringsSortRecord *records, uint32_t count, uint32_t direction, uint32_t type,
                        QKStringOptions options) {
    // Nothing to order, so the scratch allocation is spared.
    if (count < 2)
        return;
    // The keyed form has no failure to report to its callers: without scratch space the
    // records are merged in place, slower but in the same order.
    QKStringsSortRecord *scratch = nullptr;
    if (!QKMemoryNewArray(count, sizeof(QKStringsSortRecord), scratch))
        scratch = nullptr;
    uint32_t mode = QKUnicodeModeForOptions(options);
    auto take = [&](const QKStringsSortRecord &l, const QKStringsSortRecord &r) {
        int32_t c;
        if (type == kQKSortNumeric || type == kQKSortDateTime)
            c = QKStringsCompareReals(QKStringsRecordReal(l.key), QKStringsRecordReal(r.key));
        else if (type == kQKSortBinary)
            c = QKDataCompareTo(static_cast<QKDataRef>(l.key), static_cast<QKDataRef>(r.key));
        else if (type == kQKSortInternational)
            c = QKStringsCompareInternational(l.key, r.key, mode);
        else
            c = QKStringCompareTo(static_cast<QKStringRef>(l.key), static_cast<QKStringRef>(r.key), 0);
        return QKStringsTakeLeft(c, direction);
    };
    QKStringsMergeSort(records, count, scratch, take);
    QKMemoryDeleteArray(scratch);
}

// ---------------------------------------------------------------------------------------
// Splitting.

static void QKStringsReleasePieces(QKStringRef *pieces, uint32_t count) {
    // count is the number of filled slots, not the capacity; the slots after it were never
    // written.
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(pieces[i]);
    QKMemoryDeallocate(pieces);
}

// A null delimiter means splitting at unit. Empty pieces are kept, so n separators give n + 1
// pieces: "a,,b" is cut at 1 and 2 and gives "a", an empty piece and "b". An empty string gives
// one empty piece.
static bool QKStringsSplit(QKStringRef string, char16_t unit, QKStringRef delimiter, QKStringRef *&r_pieces,
                           uint32_t &r_count) {
    uint32_t length = QKStringGetLength(string);
    uint32_t step = delimiter != nullptr ? QKStringGetLength(delimiter) : 1;
    QKStringRef *pieces = nullptr;
    uint32_t count = 0, capacity = 0, from = 0;
    for (;;) {
        uint32_t at = length;
        bool found = delimiter != nullptr ? QKStringFirstIndexOf(string, delimiter, from, 0, at)
                                          : QKStringFirstIndexOfChar(string, unit, from, 0, at);
        // Set again because the failed search may have changed at; the last piece runs to the end
        // of the string.
        if (!found)
            at = length;
        if (count == capacity) {
            // Room grows 8, 16, 32 and so on, so the number of reallocations stays small for long
            // lists.
            uint32_t grown = capacity == 0 ? 8 : capacity * 2;
            // The reallocation works on a separate pointer, so pieces still names the old block if
            // it fails and can be released.
            void *block = pieces;
            if (!QKMemoryReallocate(block, size_t(grown) * sizeof(QKStringRef), block)) {
                QKStringsReleasePieces(pieces, count);
                return false;
            }
            pieces = static_cast<QKStringRef *>(block);
            capacity = grown;
        }
        // The piece is written straight into its slot, but count rises only after success, so the
        // cleanup does not touch a slot that failed.
        if (!QKStringCopySubstring(string, from, at - from, pieces[count])) {
            QKStringsReleasePieces(pieces, count);
            return false;
        }
        count++;
        if (!found)
            break;
        // Skips the whole delimiter, so matches do not overlap: "xaaa" split at "aa" gives "x" and
        // "a".
        from = at + step;
    }
    // The outputs are written only on success; the caller then owns the block and one reference to
    // each piece.
    r_pieces = pieces;
    r_count = count;
    return true;
}

bool QKStringsSplitByDelimiter(QKStringRef string, char16_t delimiter, QKStringRef *&r_pieces, uint32_t &r_count) {
    return QKStringsSplit(string, delimiter, nullptr, r_pieces, r_count);
}

bool QKStringsSplitByString(QKStringRef string, QKStringRef delimiter, QKStringRef *&r_pieces, uint32_t &r_count) {
    if (QKStringIsEmpty(delimiter))
        return false; // an empty delimiter would never advance
    // The unit 0 is never looked at, because the delimiter is not null.
    return QKStringsSplit(string, 0, delimiter, r_pieces, r_count);
}

static const QKCardSortOperations kQKStringsCardSorter = {QKStringsSortComputeKey, QKStringsSortItems};
// The variable exists for its initializer: the comma expression stores the table's address in
// QKcardsorter during static initialization and then yields true. The table is static as well, so
// the pointer stays valid. Static initializers in other source files have no fixed order relative
// to this one and cannot count on the sorter being set.
[[maybe_unused]] static const bool s_card_sorter_installed = (QKcardsorter = &kQKStringsCardSorter, true);
