// The global property table and its lookup: the engine-wide properties, each a record of
// the table with the exec-module operations that read and write it.
#pragma once

#include "script/property_table.h"
#include "script/property_ids.h"

constexpr uint32_t kQKGlobalPropertyCount = 253;

// The table, kQKGlobalPropertyCount records in lookup order (vocabulary/
// global_property_table.cpp); the lookup reads it as the vocabulary registers it
// (script/vocabulary.h).
const QKPropertyInfo *QKGlobalPropertyTable();

// The mode-specific records searched after the global table; none in this engine.
extern const QKPropertyInfo *const kQKModePropertyRecords;
extern const uint32_t kQKModePropertyCount;

// The record of the property: the global table first, then the mode's records; none when
// neither has it. The property node's lookup (QKProperty::findInfo) is this.
// Answers through an index of the registered table built at its first use.
const QKPropertyInfo *QKGlobalPropertyFind(uint32_t id, bool effective, bool is_array);

// The first record of the list that matches, searched from the first: what the lookup of
// the global table answers, for checking the index against.
const QKPropertyInfo *QKGlobalPropertyFindLinear(const QKPropertyInfo *records, uint32_t count, uint32_t id,
                                                 bool effective, bool is_array);

// The descriptors of the global records that belong to modules not built yet.
struct QKExecEnumTypeInfo;
struct QKExecSetTypeInfo;
struct QKExecCustomTypeInfo;
extern const QKExecCustomTypeInfo kQKEngineNumberFormatTypeInfo;
extern const QKExecCustomTypeInfo kQKPrinterPrintDeviceOutputTypeInfo;
extern const QKExecCustomTypeInfo kQKPrintingPrinterPageRangeTypeInfo;
extern const QKExecEnumTypeInfo kQKPrintingPrinterOrientationTypeInfo;
extern const QKExecEnumTypeInfo kQKPrintingPrintJobDuplexTypeInfo;
extern const QKExecSetTypeInfo kQKPrintingPrinterFeaturesTypeInfo;
extern const QKExecEnumTypeInfo kQKMultimediaRecordFormatTypeInfo;
extern const QKExecEnumTypeInfo kQKInterfacePlayDestinationTypeInfo;
extern const QKExecEnumTypeInfo kQKPasteboardDragActionTypeInfo;
extern const QKExecSetTypeInfo kQKPasteboardAllowableDragActionsTypeInfo;
