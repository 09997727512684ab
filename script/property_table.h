// Property tables: one static table of records per object class, chained to the table of
// its base class. A property access names a property id, an optional index (the indexed
// form, textStyle["bold"]), the card meant and the effective form; the first matching
// record of the class chain (then of the object's extra table) serves it, and the typed
// fetch and store of script/property_fetch.h call its accessors.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKObject;

// What an accessor of a class table receives as its target: the object and the card meant
// (0 the current one).
struct QKObjectPartRef {
    QKObject *object;
    uint32_t part_id;
};

// The target of an indexed record: the reference with the index name (borrowed). The
// reference comes first, so an accessor may read any target as a QKObjectPartRef.
struct QKObjectIndexRef {
    QKObjectPartRef part;
    QKNameRef index;
};

// A getter or setter; its true type follows the record's value type (property_fetch.h).
typedef void (*QKPropertyAccessor)();

// Chunk kinds of a record: the object itself, a character range or a paragraph range of a
// field's text.
constexpr uint32_t kQKPropertyChunkObject = 0;
constexpr uint32_t kQKPropertyChunkCharacters = 1;
constexpr uint32_t kQKPropertyChunkParagraphs = 2;

// One property of a class: its id and form, the value type in which the getter delivers
// and the setter receives the value, and the accessors (a read-only one has no setter).
// has_effective marks both records of a property that has a plain and an effective form;
// effective is compared only then. is_array marks the record of the indexed form.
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

// Value types of the rows (the whole list is in property_fetch.h).
constexpr uint32_t kQKPropertyTypeUInt16 = 5;
constexpr uint32_t kQKPropertyTypeUInt32 = 8;
constexpr uint32_t kQKPropertyTypeString = 11;

// Static data, like its records: the search keeps an index per table address for the run.
struct QKPropertyTable {
    const QKPropertyTable *parent;
    uint32_t count;
    const QKPropertyInfo *records;
};

extern const QKPropertyTable kQKObjectPropertyTable;
extern const QKPropertyTable kQKEmptyPropertyTable;

// The first record of the table, else of its ancestors in turn, with the id, array flag and
// chunk kind asked, whose effective flag equals the one asked unless it has no effective
// form; null when none matches. An index per table (property_table_find.cpp) answers it;
// the one searched last is tried inline.
const QKPropertyInfo *QKPropertyTableFindSlow(const QKPropertyTable *table, uint32_t chunk_kind, uint32_t property,
                                              bool effective, bool is_array);

// For each id below kQKPropertyIndexedIds and form (effective 2, indexed 1), the position + 1
// of the table's first matching record of the object chunk kind; 0 for none.
constexpr uint32_t kQKPropertyIndexedIds = 1024;
struct QKPropertyTableIndex {
    const QKPropertyTable *table;
    uint8_t first[kQKPropertyIndexedIds][4];
};
extern const QKPropertyTableIndex *QKpropertytablelastindex;

// The table's own index (made on its first asking), which answers for the table alone, not
// its ancestors; null for a table the index does not serve (empty, too long, or beyond the
// index slots).
const QKPropertyTableIndex *QKPropertyTableGetIndex(const QKPropertyTable *table);

inline const QKPropertyInfo *QKPropertyTableFind(const QKPropertyTable *table, uint32_t chunk_kind,
                                                 uint32_t property, bool effective, bool is_array) {
    const QKPropertyTableIndex *index = QKpropertytablelastindex;
    if (index != nullptr && index->table == table && chunk_kind == kQKPropertyChunkObject &&
        property < kQKPropertyIndexedIds) {
        uint8_t slot = index->first[property][(effective ? 2u : 0u) | (is_array ? 1u : 0u)];
        if (slot != 0)
            return &table->records[slot - 1];
    }
    return QKPropertyTableFindSlow(table, chunk_kind, property, effective, is_array);
}

// The value types whose records must name a descriptor: set, enumeration and custom, and
// their optional and mixed forms.
bool QKPropertyTypeNeedsDescriptor(uint32_t type);

// The first of the records whose value type needs a descriptor and that names none; none
// when every typed record has its descriptor.
const QKPropertyInfo *QKPropertyFindUndescribed(const QKPropertyInfo *records, uint32_t count);
