// The engine's pseudo-random generator (48-bit linear congruential, seeded from
// "randomseed"), the quarter-circle table, the stable merge sort over value/payload pairs,
// sorted integer range lists, the statistics step and small array helpers.
#pragma once

#include "foundation/value.h"
#include "util/geometry.h"

#include <cstddef>
#include <cstdint>

// The value of the global property "randomseed".
extern int32_t QKrandomseed;

// X := (QKrandomseed << 16) | 0x330E; multiplier and addend back to their constants.
void QKRandomSeed();
// The next value in [0, 1).
double QKRandomNext();
// 0 ... n - 1 for n > 0.
int32_t QKRandomInteger(int32_t n);

// Once at engine open: the quarter-circle table, then a seed from the time and process id.
void QKUtilityInitialize();
// 91 points: point i = (trunc(sin(i deg) * 32767), 32767 - trunc(cos(i deg) * 32767)).
const QKPoint *QKQuarterCircleTable();

// One element of a sort; an array of entries owns one reference to each value.
struct QKSortEntry {
    QKValueRef value;
    uint32_t payload;
};

// Comparison kinds (every other kind compares the values as numbers).
constexpr uint32_t kQKSortKindText = 7;          // exact string comparison
constexpr uint32_t kQKSortKindBinary = 8;        // byte data comparison
constexpr uint32_t kQKSortKindInternational = 10; // the C run-time's locale collation
constexpr uint32_t kQKSortOrderDescending = 13;

// Stable in both directions; the scratch array holds at least count entries, zero-filled
// or holding references of its own (each slot it overwrites is released).
void QKSortEntries(QKSortEntry *entries, uint32_t count, QKSortEntry *scratch, uint32_t kind, bool descending);
// Sorts with a scratch array of its own; false when that cannot be allocated.
bool QKSortValueList(QKSortEntry *entries, uint32_t count, uint32_t order, uint32_t kind);

// Sorted by lo, pairwise disjoint and never adjacent (hi + 1 < next lo). The array is a
// block of the value library's allocator.
struct QKRange {
    int32_t lo;
    int32_t hi;
};
bool QKRangeListInclude(QKRange *&x_list, int32_t &x_count, int32_t from, int32_t to);
bool QKRangeListContains(const QKRange *list, int32_t count, int32_t value);

// Statistics kinds of the script functions.
constexpr uint32_t kQKAggregateSum = 6;
constexpr uint32_t kQKAggregateArithmeticMean = 215;
constexpr uint32_t kQKAggregateAverageDeviation = 10;
constexpr uint32_t kQKAggregateGeometricMean = 88;
constexpr uint32_t kQKAggregateHarmonicMean = 91;
constexpr uint32_t kQKAggregateMaximum = 121;
constexpr uint32_t kQKAggregateMedian = 125;
constexpr uint32_t kQKAggregateMinimum = 130;
constexpr uint32_t kQKAggregatePopulationStdDev = 167;
constexpr uint32_t kQKAggregatePopulationVariance = 168;
constexpr uint32_t kQKAggregateSampleStdDev = 207;
constexpr uint32_t kQKAggregateSampleVariance = 208;

// One step over the number x at position index; m is the mean computed beforehand (the
// count, for the geometric mean). The median step stores x as a number in entries[index]
// and is false only when that number cannot be made.
bool QKMathAggregateStep(uint32_t kind, uint32_t index, double &x_accumulator, double x, double m,
                         QKSortEntry *entries);

// A new block of newCount elements holding the first min(oldCount, newCount) of the old
// one, which is freed (value library's allocator); false leaves the old block in place.
bool QKResizeElementArray(void *&x_array, uint32_t oldCount, uint32_t newCount, size_t elementSize);
