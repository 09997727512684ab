// The records of the value types (type codes 0-7, and the block of a short name with its
// string) come from size classes of their own (16-byte steps up to 128 bytes), carved
// from chunks that are kept for the whole run: a record released when its type's pool is
// full goes back to its chunk, not to the C library. A class takes records from one chunk
// while it has room (so records made in turn lie side by side), and a chunk whose records
// have all come back is carved again from its start. The size given back must be the one
// the record was allocated with. Larger sizes,
// and every size in builds under AddressSanitizer (which then sees each record's life and
// its leaks), go to QKMemoryAllocate and QKMemoryDeallocate. An allocation steps the
// failure countdown as those do, and fails as they do (error 1).
#pragma once

#include "foundation/value.h"

bool QKRecordAllocate(size_t size, void *&r_block);
void QKRecordDeallocate(void *block, size_t size);

// The size classes themselves, whatever the build (the two above use them unless under
// AddressSanitizer); exposed for tests.
bool QKRecordClassAllocate(size_t size, void *&r_block);
void QKRecordClassDeallocate(void *block, size_t size);
// The same outside the failure countdown, for records that new-expressions make (which the
// countdown does not count); false for a size of no class. Given back through
// QKRecordClassDeallocate.
bool QKRecordClassAllocateUncounted(size_t size, void *&r_block);
constexpr size_t kQKRecordLargestClass = 128;
constexpr size_t kQKRecordChunkSize = 64 * 1024; // a chunk starts on a multiple of its size
