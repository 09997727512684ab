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

// The key as an index for arrays: a key of more than one character that starts with "0" is
// none; a number cached in the key's string counts when it is a whole 32-bit one; else the
// native text must read completely as a base-10 integer of 32 bits (leading white space and
// a sign allowed), which is then cached in the string.
bool QKNameGetArrayIndex(QKNameRef key, int32_t &r_index);
// Some element's value is an array.
bool QKArrayHasNestedArray(QKArrayRef array);
// The keys in the array's iteration order, joined by the delimiter (none after the last).
bool QKArrayListKeys(QKArrayRef array, char delimiter, QKStringRef &r_keys);
