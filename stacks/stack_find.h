// What the card walks of stack_find.cpp take from the layers above the stacks: the strings
// module's keyed sort, which exec/sorting.cpp installs (the chunk's object resolution comes
// the same way, through QKobjectreferences).
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;
class QKExpression;

// One entry of a keyed sort: the key (owned by the record) and the caller's item.
struct QKStringsSortRecord {
    QKValueRef key;
    void *item;
};

struct QKCardSortOperations {
    // Writes the key of records[x_filled] and counts it, whatever happens.
    void (*computeKey)(QKExecutionContext &ctx, QKStringsSortRecord *records, uint32_t &x_filled, uint32_t type,
                       QKValueRef item, QKExpression *key);
    // Stable; two or more records.
    void (*sortItems)(QKStringsSortRecord *records, uint32_t count, uint32_t direction, uint32_t type,
                      QKStringOptions options);
};

// Null until the strings module is linked; a card sort then fails.
extern const QKCardSortOperations *QKcardsorter;


// Clears the found-text box of the field that holds found text, if any.
void QKStackClearFoundText();
