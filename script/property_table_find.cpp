// The search of a table chain. Every property access asks it, so each table searched gets
// an index, made on its first search: for every id and form (effective, indexed) of the
// object chunk kind, the position of the table's first matching record. The index answers
// what the record-by-record walk answers (a record without an effective form serves both
// forms; the earlier record wins); ids beyond it, other chunk kinds, and tables too long for
// it or beyond the index slots are walked.

#include "script/property_table.h"

#include <initializer_list>
#include <new>

namespace {

constexpr uint32_t kIndexedIds = kQKPropertyIndexedIds;
constexpr uint32_t kIndexedRecords = 255; // the slot holds the position + 1
constexpr uint32_t kIndexSlots = 32;

using TableIndex = QKPropertyTableIndex;

// Made on demand and kept for the run; the engine fiber alone searches.
TableIndex *s_indexes[kIndexSlots];
uint32_t s_index_count;

uint32_t Form(bool effective, bool is_array) {
    return (effective ? 2u : 0u) | (is_array ? 1u : 0u);
}

const TableIndex *Build(const QKPropertyTable *table) {
    if (table->count > kIndexedRecords || s_index_count == kIndexSlots)
        return nullptr;
    TableIndex *index = new (std::nothrow) TableIndex();
    if (index == nullptr)
        return nullptr;
    index->table = table;
    for (uint32_t i = 0; i < table->count; i++) {
        const QKPropertyInfo &r = table->records[i];
        if (r.chunk_kind != kQKPropertyChunkObject || r.property >= kIndexedIds)
            continue;
        for (bool effective : {false, true}) {
            if (r.has_effective && r.effective != effective)
                continue;
            uint8_t &slot = index->first[r.property][Form(effective, r.is_array)];
            if (slot == 0)
                slot = uint8_t(i + 1);
        }
    }
    s_indexes[s_index_count++] = index;
    return index;
}

const TableIndex *IndexOf(const QKPropertyTable *table) {
    const TableIndex *last = QKpropertytablelastindex;
    if (last != nullptr && last->table == table)
        return last;
    for (uint32_t i = 0; i < s_index_count; i++)
        if (s_indexes[i]->table == table)
            return QKpropertytablelastindex = s_indexes[i];
    const TableIndex *built = Build(table);
    if (built != nullptr)
        QKpropertytablelastindex = built;
    return built;
}

const QKPropertyInfo *Walk(const QKPropertyTable *table, uint32_t chunk_kind, uint32_t property, bool effective,
                           bool is_array) {
    for (uint32_t i = 0; i < table->count; i++) {
        const QKPropertyInfo &r = table->records[i];
        if (r.property == property && r.is_array == is_array && r.chunk_kind == chunk_kind &&
            (!r.has_effective || r.effective == effective))
            return &r;
    }
    return nullptr;
}

} // namespace

// The last index found is tried first (inline): a run of accesses mostly asks one table.
const QKPropertyTableIndex *QKpropertytablelastindex;

const QKPropertyTableIndex *QKPropertyTableGetIndex(const QKPropertyTable *table) {
    return table->count != 0 ? IndexOf(table) : nullptr;
}

const QKPropertyInfo *QKPropertyTableFindSlow(const QKPropertyTable *table, uint32_t chunk_kind, uint32_t property,
                                              bool effective, bool is_array) {
    bool indexable = chunk_kind == kQKPropertyChunkObject && property < kIndexedIds;
    for (; table != nullptr; table = table->parent) {
        if (table->count == 0)
            continue;
        const TableIndex *index = indexable ? IndexOf(table) : nullptr;
        const QKPropertyInfo *found = nullptr;
        if (index != nullptr) {
            uint8_t slot = index->first[property][Form(effective, is_array)];
            found = slot != 0 ? &table->records[slot - 1] : nullptr;
        } else {
            found = Walk(table, chunk_kind, property, effective, is_array);
        }
        if (found != nullptr)
            return found;
    }
    return nullptr;
}
