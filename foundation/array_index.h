// Index keys of arrays: whether an array's keys are the indexes 1 to n (a sequence, as the
// value streams store it) or one gapless run of integer indexes (as "each" loops walk it).
// An index key is the "%d" text of a 32-bit integer, so "1" is one and "01", "+1" and " 1"
// are not: each index has exactly one key.
#pragma once

#include "foundation/array.h"

// The integer of an index key; false for any other key.
bool QKNameGetIndexKey(QKNameRef key, int32_t &r_index);
// The keys are exactly 1 to n, n the element count; false for an empty array.
bool QKArrayIsSequence(QKArrayRef array);
// Every key is an index and together they form one gapless run; r_first is its lowest.
// False for an empty array.
bool QKArrayGetIndexRange(QKArrayRef array, int32_t &r_first);
