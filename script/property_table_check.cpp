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

// A linear walk per table, allocating nothing; bench/object_properties.cpp measures it.
const QKPropertyInfo *QKPropertyTableFind(const QKPropertyTable *table, uint32_t chunk_kind, uint32_t property,
                                          bool effective, bool is_array) {
    for (; table != nullptr; table = table->parent)
        for (uint32_t i = 0; i < table->count; i++) {
            const QKPropertyInfo &r = table->records[i];
            if (r.property == property && r.is_array == is_array && r.chunk_kind == chunk_kind &&
                (!r.has_effective || r.effective == effective))
                return &r;
        }
    return nullptr;
}
