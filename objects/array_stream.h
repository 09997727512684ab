// The typed stack-file form of an array, over the object streams; it holds nested arrays.
// Big-endian throughout:
//
//   size  field
//   4     element count (the array's whole count, also when elements were skipped)
//   ...   per element: tag (1 empty, 2 string, 3 number, 5 nested array; 4 reads as a
//         number), 4-byte length of the rest of the element, key as native text and a 0
//         byte, then the value: nothing (1); a 4-byte byte count and native text (2); an
//         IEEE 754 double (3); a complete nested form (5)
//   1     0: end marker
//
// Values are written as: null tag 1; booleans tag 2 "true"/"false"; numbers tag 3; names,
// strings and data tag 2 with their native text or bytes; an empty array tag 2 with an
// empty text; lists, sets and custom values fail the write.
#pragma once

#include "foundation/foundation.h"
#include "objects/object_stream.h"

// Nesting deeper than this fails the read, so that input cannot exhaust the stack.
constexpr uint32_t kQKArrayStreamMaxDepth = 256;

// With arrays_only only the array-valued elements are written. 0, or 2 on failure.
uint32_t QKArrayWrite(QKArrayRef array, bool arrays_only, QKObjectOutputStream &stream);
// Stores each element with exact key matching; a failure stops the read with its status
// and leaves the elements read so far in the array.
uint32_t QKArrayRead(QKArrayRef array, QKObjectInputStream &stream);
// The bytes QKArrayWrite writes with the same flag; 0 when arrays_only is set and no
// element is an array.
uint32_t QKArrayMeasure(QKArrayRef array, bool arrays_only);
