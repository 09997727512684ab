// The clipboard's store side: copy and cut open a store level, store their forms by
// transfer type and close the level; the last close pushes what was stored to the system
// clipboard.
//
// Minimal form (pasteboard): the Windows clipboard is not built. The stored items stay in
// process (QKTransferDataStored reads them) and the closing push fails, unless a test lets
// it succeed (QKTransferDataSetPushSucceeds).
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

// Transfer types.
constexpr uint32_t kQKTransferTypeImage = 7;
constexpr uint32_t kQKTransferTypeObjects = 10;

class QKTransferData {
public:
    // Opens a store level; the first level drops what an earlier store left.
    static bool beginStore();
    // Keeps the value (one reference) under the type, replacing one of the same type; false
    // outside a store level or when memory runs out.
    static bool store(uint32_t type, QKValueRef value);
    // Closes a level; closing the last pushes the items to the system clipboard and answers
    // whether that worked. False without an open level.
    static bool endStore();
};

// The item last stored under the type (not retained), or null.
QKValueRef QKTransferDataStored(uint32_t type);
// The number of items stored.
uint32_t QKTransferDataStoredCount();
// Whether the closing push succeeds (false until a test sets it).
void QKTransferDataSetPushSucceeds(bool succeeds);
// Drops every stored item and open level (engine close, tests).
void QKTransferDataReset();
