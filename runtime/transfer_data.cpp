// The clipboard's store side (see transfer_data.h).
#include "runtime/transfer_data.h"

namespace {

constexpr uint32_t kMaxItems = 16;

struct Item {
    uint32_t type;
    QKValueRef value;
};

Item s_items[kMaxItems];
uint32_t s_item_count;
uint32_t s_store_depth;
bool s_push_succeeds;

void DropItems() {
    for (uint32_t i = 0; i < s_item_count; i++)
        QKValueRelease(s_items[i].value);
    s_item_count = 0;
}

} // namespace

bool QKTransferData::beginStore() {
    if (s_store_depth++ == 0)
        DropItems();
    return true;
}

bool QKTransferData::store(uint32_t type, QKValueRef value) {
    if (s_store_depth == 0 || value == nullptr)
        return false;
    for (uint32_t i = 0; i < s_item_count; i++) {
        if (s_items[i].type == type) {
            QKValueRef old = s_items[i].value;
            s_items[i].value = QKValueRetain(value);
            QKValueRelease(old);
            return true;
        }
    }
    if (s_item_count == kMaxItems)
        return false;
    s_items[s_item_count++] = {type, QKValueRetain(value)};
    return true;
}

bool QKTransferData::endStore() {
    if (s_store_depth == 0)
        return false;
    if (--s_store_depth != 0)
        return true;
    return s_push_succeeds;
}

QKValueRef QKTransferDataStored(uint32_t type) {
    for (uint32_t i = 0; i < s_item_count; i++)
        if (s_items[i].type == type)
            return s_items[i].value;
    return nullptr;
}

uint32_t QKTransferDataStoredCount() {
    return s_item_count;
}

void QKTransferDataSetPushSucceeds(bool succeeds) {
    s_push_succeeds = succeeds;
}

void QKTransferDataReset() {
    DropItems();
    s_store_depth = 0;
}
