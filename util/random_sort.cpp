/*
 * Supplies a 48-bit random generator, a quarter-circle table, a stable merge sort of value
 * entries, sorted range lists, the per-element step of aggregate functions and an array resizer.
 * The generator keeps a single state that each draw advances, and the table holds zeros until
 * QKUtilityInitialize has run. Sort entries own references to their values, so the merge moves
 * them through a helper that retains and releases. The range and array functions fill a new block
 * before replacing the caller's, so a failed allocation leaves the old one in place.
 */
#include "util/random_sort.h"

#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "platform/primitives/process.h"
#include "util/text_encoding.h"

#include <cmath>
#include <cstring>
#include <ctime>

// A new value here has no effect on the draws until QKRandomSeed is called.
int32_t QKrandomseed = 0;

namespace {

// The drand48 family's state: X, the multiplier a and the addend c in 16-bit words, low
// word first; arithmetic is modulo 2^48.
struct QKRandomState {
    uint16_t x[3];
    uint16_t a[3];
    uint16_t c;
};

// The same state that QKRandomSeed makes from seed 0, so draws work before any seeding.
QKRandomState s_random = {{0x330E, 0, 0}, {0xE66D, 0xDEEC, 0x0005}, 0x000B};

QKPoint s_quarter_circle[91];

uint64_t Join48(const uint16_t w[3]) {
    return uint64_t(w[0]) | uint64_t(w[1]) << 16 | uint64_t(w[2]) << 32;
}

// ---------------------------------------------------------------------------------------
// Sorting

double FetchReal(QKValueRef value) {
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeNumber)
        return 0.0;
    return QKNumberFetchAsReal(static_cast<QKNumberRef>(value));
}

QKStringRef FetchString(QKValueRef value) {
    // A value of another type sorts as the empty string. The result is borrowed: no reference is
    // added.
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeString)
        return kQKEmptyString;
    return static_cast<QKStringRef>(value);
}

QKDataRef FetchData(QKValueRef value) {
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeData)
        return kQKEmptyData;
    return static_cast<QKDataRef>(value);
}

int CollateValues(QKValueRef a, QKValueRef b) {
    char *ca = nullptr, *cb = nullptr;
    int result = 0;
    // Copies that cannot be made compare as equal: the sort stays stable and complete.
    if (QKStringConvertToCString(FetchString(a), ca) && QKStringConvertToCString(FetchString(b), cb))
        result = strcoll(ca, cb);
    QKMemoryDeallocate(ca);
    QKMemoryDeallocate(cb);
    return result;
}

// Negative, zero or positive as a orders before, with or after b.
int CompareEntries(const QKSortEntry &a, const QKSortEntry &b, uint32_t kind) {
    switch (kind) {
    case kQKSortKindText:
        return QKStringCompareTo(FetchString(a.value), FetchString(b.value), kQKStringOptionExact);
    case kQKSortKindBinary:
        return QKDataCompareTo(FetchData(a.value), FetchData(b.value));
    case kQKSortKindInternational:
        return CollateValues(a.value, b.value);
    default: {
        // Values that are not numbers count as 0. A NaN is neither below nor above anything, so it
        // ties with every entry.
        double x = FetchReal(a.value), y = FetchReal(b.value);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

// Stores an entry into a slot that owns a reference of its own.
void AssignEntry(QKSortEntry &slot, const QKSortEntry &from) {
    // Retaining comes before releasing, so storing a value over itself cannot free it in between.
    if (from.value != nullptr)
        QKValueRetain(from.value);
    if (slot.value != nullptr)
        QKValueRelease(slot.value);
    slot = from;
}

} // namespace

void QKRandomSeed() {
    uint32_t seed = uint32_t(QKrandomseed);
    // The seed fills the upper 32 bits of X above a fixed low word: seed 1 gives 0x1330E. Equal
    // seeds repeat the same sequence.
    s_random.x[0] = 0x330E;
    s_random.x[1] = uint16_t(seed);
    s_random.x[2] = uint16_t(seed >> 16);
    s_random.a[0] = 0xE66D;
    s_random.a[1] = 0xDEEC;
    s_random.a[2] = 0x0005;
    s_random.c = 0x000B;
}

double QKRandomNext() {
    // The product may wrap at 64 bits without harm, since the mask keeps only the low 48.
    uint64_t x = (Join48(s_random.a) * Join48(s_random.x) + s_random.c) & 0xFFFFFFFFFFFFull;
    s_random.x[0] = uint16_t(x);
    s_random.x[1] = uint16_t(x >> 16);
    s_random.x[2] = uint16_t(x >> 32);
    // This is X divided by 2^48, at least 0 and below 1; a top word of 0x8000 with the others zero
    // gives 0.5. All 48 bits fit a double exactly.
    return std::ldexp(double(s_random.x[0]), -48) + std::ldexp(double(s_random.x[1]), -32) +
           std::ldexp(double(s_random.x[2]), -16);
}

int32_t QKRandomInteger(int32_t n) {
    // The cast cuts toward zero: for n = 6 a draw of 0.99 gives 5.94 and so 5. A positive n yields
    // 0 to n - 1, and 0 yields 0.
    return int32_t(QKRandomNext() * n);
}

void QKUtilityInitialize() {
    // One entry per degree, on a radius of 32767 with y measured from the top of the arc: entry 0
    // is (0, 0) and entry 30 is (16383, 4390).
    double angle = 0.0;
    for (int i = 0; i <= 90; i++) {
        s_quarter_circle[i].x = int16_t(std::trunc(std::sin(angle) * 32767));
        s_quarter_circle[i].y = int16_t(32767 - int32_t(std::trunc(std::cos(angle) * 32767)));
        angle += 0.017453292519943295;
    }
    // The process id separates processes started within the same second. The seed must be set
    // before QKRandomSeed copies it.
    QKrandomseed = int32_t(uint32_t(time(nullptr)) + QKPlatformGetProcessId());
    QKRandomSeed();
    // Failure only when memory runs out; the names are made again on first use then.
    QKTextEncodingInitialize();
}

const QKPoint *QKQuarterCircleTable() {
    return s_quarter_circle;
}

void QKSortEntries(QKSortEntry *entries, uint32_t count, QKSortEntry *scratch, uint32_t kind, bool descending) {
    if (count <= 1)
        return;
    // Both halves can share the scratch array because they are sorted one after the other. It
    // needs room for count entries, and its values must be null or owned, as AssignEntry releases
    // what it overwrites.
    uint32_t half = count / 2;
    QKSortEntries(entries, half, scratch, kind, descending);
    QKSortEntries(entries + half, count - half, scratch, kind, descending);

    uint32_t i = 0, j = half, k = 0;
    while (j < count && i < half) {
        int c = CompareEntries(entries[i], entries[j], kind);
        // Ties take the first half's entry, so the sort is stable either way.
        if (descending ? c >= 0 : c <= 0)
            AssignEntry(scratch[k++], entries[i++]);
        else
            AssignEntry(scratch[k++], entries[j++]);
    }
    while (i < half)
        AssignEntry(scratch[k++], entries[i++]);
    // Second-half entries never taken already stand in their final places.
    for (uint32_t t = 0; t < k; t++)
        AssignEntry(entries[t], scratch[t]);
}

bool QKSortValueList(QKSortEntry *entries, uint32_t count, uint32_t order, uint32_t kind) {
    QKSortEntry *scratch;
    if (!QKMemoryNewArray(count == 0 ? 1 : count, sizeof(QKSortEntry), scratch))
        return false;
    // Null values tell AssignEntry that a slot has nothing to release yet.
    memset(scratch, 0, sizeof(QKSortEntry) * (count == 0 ? 1 : count));
    QKSortEntries(entries, count, scratch, kind, order == kQKSortOrderDescending);
    // The scratch slots still hold references of their own after the last merge; the entries keep
    // theirs.
    for (uint32_t i = 0; i < count; i++)
        if (scratch[i].value != nullptr)
            QKValueRelease(scratch[i].value);
    QKMemoryDeleteArray(scratch);
    return true;
}

bool QKRangeListInclude(QKRange *&x_list, int32_t &x_count, int32_t from, int32_t to) {
    int32_t count = x_count < 0 ? 0 : x_count;
    QKRange *list;
    // The list must be in ascending order without overlaps. Adding a range lengthens it by one at
    // most, hence count + 1.
    if (!QKMemoryAllocate(sizeof(QKRange) * size_t(count + 1), list))
        return false;
    const QKRange *old = x_list;
    int32_t i = 0, written = 0;
    bool touched = false;
    int32_t lastHi = 0;
    // Ranges that end before from with a gap are copied unchanged. The sum is made in 64 bits so
    // that a bound at the 32-bit limit does not overflow.
    while (i < count && int64_t(old[i].hi) + 1 < from) {
        list[written++] = old[i];
        lastHi = old[i].hi;
        touched = true;
        i++;
    }
    if (i < count) {
        if (old[i].lo < from)
            from = old[i].lo;
        // Overlapping and directly adjacent ranges are swallowed: adding 4-4 to 1-3 and 5-8 leaves
        // the single range 1-8.
        while (i < count && int64_t(old[i].lo) - 1 <= to) {
            lastHi = old[i].hi;
            touched = true;
            i++;
        }
    }
    if (touched && lastHi > to)
        to = lastHi;
    list[written].lo = from;
    list[written].hi = to;
    written++;
    while (i < count)
        list[written++] = old[i++];
    QKMemoryDeallocate(x_list);
    x_list = list;
    x_count = written;
    return true;
}

bool QKRangeListContains(const QKRange *list, int32_t count, int32_t value) {
    // The binary search relies on the ascending order that QKRangeListInclude keeps. An empty list
    // starts with high at -1 and gives false.
    int32_t low = 0, high = count - 1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        if (value < list[mid].lo)
            high = mid - 1;
        else if (value > list[mid].hi)
            low = mid + 1;
        else
            return true;
    }
    return false;
}

bool QKMathAggregateStep(uint32_t kind, uint32_t index, double &x_accumulator, double x, double m,
                         QKSortEntry *entries) {
    // This only accumulates; any final division or root is left to the caller. The summing kinds
    // do not reset at index 0, so their accumulator must start at 0.
    switch (kind) {
    case kQKAggregateSum:
    case kQKAggregateArithmeticMean:
        x_accumulator += x;
        break;
    case kQKAggregateAverageDeviation:
        x_accumulator += std::fabs(x - m);
        break;
    case kQKAggregateGeometricMean:
        if (index == 0)
            x_accumulator = 1;
        // Here m serves as the root: 2 and 8 with m = 2 multiply up to 4. The deviation and
        // variance kinds instead measure each x from m.
        x_accumulator *= std::pow(x, 1 / m);
        break;
    case kQKAggregateHarmonicMean:
        x_accumulator += 1 / x;
        break;
    case kQKAggregateMaximum:
        if (index == 0 || x > x_accumulator)
            x_accumulator = x;
        break;
    case kQKAggregateMedian: {
        // The median only collects numbers in entries and leaves the accumulator alone. The number
        // is made first, so a failure keeps the slot's old value.
        QKNumberRef number;
        if (!QKNumberCreateWithReal(x, number))
            return false;
        if (entries[index].value != nullptr)
            QKValueRelease(entries[index].value);
        entries[index].value = number;
        break;
    }
    case kQKAggregateMinimum:
        if (index == 0 || x < x_accumulator)
            x_accumulator = x;
        break;
    case kQKAggregatePopulationStdDev:
    case kQKAggregatePopulationVariance:
    case kQKAggregateSampleStdDev:
    case kQKAggregateSampleVariance:
        x_accumulator += (x - m) * (x - m);
        break;
    default:
        break;
    }
    return true;
}

bool QKResizeElementArray(void *&x_array, uint32_t oldCount, uint32_t newCount, size_t elementSize) {
    void *block;
    if (!QKMemoryAllocate(size_t(newCount) * elementSize, block))
        return false;
    // Shrinking from 10 to 4 keeps the first four elements; growing copies the old ones and sets
    // nothing beyond them. Elements are copied as raw bytes.
    uint32_t keep = oldCount < newCount ? oldCount : newCount;
    if (keep > 0 && x_array != nullptr)
        memcpy(block, x_array, size_t(keep) * elementSize);
    QKMemoryDeallocate(x_array);
    x_array = block;
    return true;
}
