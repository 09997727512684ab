// A typed record without its descriptor would fail on every read and write of its
// property; the tables are constant, so a check over them finds every such record.

#include "script/property_table.h"

bool QKPropertyTypeNeedsDescriptor(uint32_t type) {
    switch (type) {
    case 21: // set
    case 22: // enumeration
    case 23: // custom
    case 33: // optional enumeration
    case 55: // mixed custom
    case 56: // mixed enumeration
    case 57: // mixed optional enumeration
        return true;
    default:
        return false;
    }
}

const QKPropertyInfo *QKPropertyFindUndescribed(const QKPropertyInfo *records, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (QKPropertyTypeNeedsDescriptor(records[i].type) && records[i].type_info == nullptr)
            return &records[i];
    return nullptr;
}
