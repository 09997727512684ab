// Property tables as the object base answers them.
//
// Minimal form (properties): property tables and generic property access (issue 'Property
// tables and generic property access ...') are not built. A table is its parent, its count
// and its records; the object's table and the extra table are empty, so no property is
// found.
#pragma once

#include <cstdint>

class QKObject;

// What a getter or setter receives: the object and the card meant (0 the current one).
struct QKObjectPartRef {
    QKObject *object;
    uint32_t part_id;
};

// A getter or setter; its true type follows the record's value type.
typedef void (*QKPropertyAccessor)();

// One property of a class: its id and form, the value type in which the getter delivers
// and the setter receives the value, and the accessors (a read-only one has no setter).
struct QKPropertyInfo {
    uint32_t property;
    bool effective;
    uint32_t type;
    const void *type_info;
    QKPropertyAccessor getter;
    QKPropertyAccessor setter;
    bool has_effective;
    bool is_array;
    uint32_t chunk_kind;
};

// Value types the root's rows use.
constexpr uint32_t kQKPropertyTypeUInt16 = 5;
constexpr uint32_t kQKPropertyTypeUInt32 = 8;
constexpr uint32_t kQKPropertyTypeString = 11;

struct QKPropertyTable {
    const QKPropertyTable *parent;
    uint32_t count;
    const QKPropertyInfo *records;
};

extern const QKPropertyTable kQKObjectPropertyTable;
extern const QKPropertyTable kQKEmptyPropertyTable;

// The value types whose records must name a descriptor: set, enumeration and custom, and
// their optional and mixed forms.
bool QKPropertyTypeNeedsDescriptor(uint32_t type);

// The first of the records whose value type needs a descriptor and that names none; none
// when every typed record has its descriptor.
const QKPropertyInfo *QKPropertyFindUndescribed(const QKPropertyInfo *records, uint32_t count);
