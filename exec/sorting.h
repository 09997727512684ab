// The engine's sorter and text splitters. Keys are computed once per item (a key
// expression reads the item from the engine's global "each"), then one stable top-down
// merge sort orders item numbers (list form) or caller records (keyed form: cards,
// paragraphs, layers).
#pragma once

#include "script/execution_context.h"
#include "stacks/stack_find.h"

// Directions and types: the codes of the sort command.
constexpr uint32_t kQKSortAscending = 12;
constexpr uint32_t kQKSortDescending = 13;
constexpr uint32_t kQKSortText = 7;
constexpr uint32_t kQKSortBinary = 8;
constexpr uint32_t kQKSortNumeric = 9;
constexpr uint32_t kQKSortInternational = 10;
constexpr uint32_t kQKSortDateTime = 11;

// Numeric and date keys that cannot be read: first ascending, last descending.
constexpr double kQKSortLowestKey = -1.7976931348623157e308;

// QKStringsSortRecord: {key owned by the record, the caller's item}. The card walks of
// the stacks reach the keyed form through QKcardsorter, which this module installs.

// A new array (QKMemoryDeallocate frees it) of the same item references in sorted order;
// the items are not retained again. False for an empty list or an unknown type.
bool QKStringsSortList(QKExecutionContext &ctx, uint32_t direction, uint32_t type, QKValueRef const *items,
                       uint32_t count, QKExpression *key, QKValueRef *&r_sorted, uint32_t &r_count);
// Writes the key of records[x_filled] and counts it, whatever happens.
void QKStringsSortComputeKey(QKExecutionContext &ctx, QKStringsSortRecord *records, uint32_t &x_filled, uint32_t type,
                             QKValueRef item, QKExpression *key);
// Stable; options are the context's comparison options.
void QKStringsSortItems(QKStringsSortRecord *records, uint32_t count, uint32_t direction, uint32_t type,
                        QKStringOptions options);

// Pieces (one reference each, in an array QKMemoryDeallocate frees): n occurrences give
// n + 1 pieces. On failure nothing is returned.
bool QKStringsSplitByDelimiter(QKStringRef string, char16_t delimiter, QKStringRef *&r_pieces, uint32_t &r_count);
bool QKStringsSplitByString(QKStringRef string, QKStringRef delimiter, QKStringRef *&r_pieces, uint32_t &r_count);
