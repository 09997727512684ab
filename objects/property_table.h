// Property tables as the object base answers them.
//
// Minimal form: property tables and generic property access (issue 'Property tables and
// generic property access ...') are not built. A table is its parent, its count and its
// records; the object's table and the extra table are empty, so no property is found.
#pragma once

#include <cstdint>

struct QKPropertyInfo;

struct QKPropertyTable {
    const QKPropertyTable *parent;
    uint32_t count;
    const QKPropertyInfo *records;
};

extern const QKPropertyTable kQKObjectPropertyTable;
extern const QKPropertyTable kQKEmptyPropertyTable;
