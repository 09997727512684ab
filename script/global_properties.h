// The global property table and its lookup: the engine-wide properties, each a record of
// the table with the exec-module operations that read and write it.
#pragma once

#include "script/property_table.h"
#include "script/property_ids.h"
#include "script/vocabulary.h"

constexpr uint32_t kQKGlobalPropertyCount = 253;

// The table, kQKGlobalPropertyCount records in lookup order (vocabulary/
// global_property_table.cpp); the lookup reads it as the vocabulary registers it
// (script/vocabulary.h).
const QKPropertyInfo *QKGlobalPropertyTable();

// The mode-specific records searched after the global table; none in this engine.
extern const QKPropertyInfo *const kQKModePropertyRecords;
extern const uint32_t kQKModePropertyCount;

// The lookup's index of the registered table: for each id below the limit and each form
// (effective, array), the position plus one of the first record that matches (0: none).
// Made at the first lookup of a table; the lookup makes it again when another table is
// registered. Tables too long for the slots, and ids past them, are searched record by
// record.
constexpr uint32_t kQKGlobalPropertyIndexedIds = 1024;
constexpr uint32_t kQKGlobalPropertyIndexedRecords = 0xFFFF;
struct QKGlobalPropertyIndex {
    const QKPropertyInfo *records;
    uint32_t count;
    uint16_t first[kQKGlobalPropertyIndexedIds][4];
};
extern QKGlobalPropertyIndex QKglobalpropertyindex;

inline uint32_t QKGlobalPropertyForm(bool effective, bool is_array) {
    return (effective ? 2u : 0u) | (is_array ? 1u : 0u);
}

// The lookup past the index's answer: builds the index, searches long tables and the mode's
// records.
const QKPropertyInfo *QKGlobalPropertyFindSlow(uint32_t id, bool effective, bool is_array);

// The record of the property: the global table first, then the mode's records; none when
// neither has it. The property node's lookup (QKProperty::findInfo) is this; every
// evaluation of a global property asks it, so the indexed answer is inline.
inline const QKPropertyInfo *QKGlobalPropertyFind(uint32_t id, bool effective, bool is_array) {
    const QKGlobalPropertyIndex &index = QKglobalpropertyindex;
    const QKScriptVocabulary &vocabulary = *QKscriptvocabulary;
    if (id < kQKGlobalPropertyIndexedIds && index.records == vocabulary.global_properties &&
        index.count == vocabulary.global_property_count) {
        uint32_t slot = index.first[id][QKGlobalPropertyForm(effective, is_array)];
        if (slot != 0)
            return &index.records[slot - 1];
    }
    return QKGlobalPropertyFindSlow(id, effective, is_array);
}

// The first record of the list that matches, searched from the first: what the lookup of
// the global table answers, for checking the index against.
const QKPropertyInfo *QKGlobalPropertyFindLinear(const QKPropertyInfo *records, uint32_t count, uint32_t id,
                                                 bool effective, bool is_array);

// The descriptors of the global records that belong to modules not built yet.
struct QKExecEnumTypeInfo;
struct QKExecSetTypeInfo;
struct QKExecCustomTypeInfo;
extern const QKExecCustomTypeInfo kQKEngineNumberFormatTypeInfo;
extern const QKExecEnumTypeInfo kQKPrintingPrinterOrientationTypeInfo;
extern const QKExecEnumTypeInfo kQKPrintingPrintJobDuplexTypeInfo;
extern const QKExecSetTypeInfo kQKPrintingPrinterFeaturesTypeInfo;
extern const QKExecEnumTypeInfo kQKMultimediaRecordFormatTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfacePlayDestinationTypeInfo;
extern const QKExecEnumTypeInfo kQKPasteboardDragActionTypeInfo;
extern const QKExecSetTypeInfo kQKPasteboardAllowableDragActionsTypeInfo;
