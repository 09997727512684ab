// The lookup of global properties and the descriptors of their typed records.

#include "script/global_properties.h"

#include "script/exec_type_info.h"
#include "script/vocabulary.h"

#include <initializer_list>

const QKPropertyInfo *const kQKModePropertyRecords = nullptr;
const uint32_t kQKModePropertyCount = 0;

static const QKPropertyInfo *FindIn(const QKPropertyInfo *records, uint32_t count, uint32_t id, bool effective,
                                    bool is_array) {
    for (uint32_t i = 0; i < count; i++) {
        const QKPropertyInfo &r = records[i];
        if (r.property == id && r.is_array == is_array && (!r.has_effective || r.effective == effective))
            return &r;
    }
    return nullptr;
}

const QKPropertyInfo *QKGlobalPropertyFindLinear(const QKPropertyInfo *records, uint32_t count, uint32_t id,
                                                 bool effective, bool is_array) {
    return FindIn(records, count, id, effective, is_array);
}

// Every property node's evaluation asks the table, so the first match of each id in each of
// its four forms is worked out once per registered table. Plain static storage, all slots 0
// before the first build (right for the empty vocabulary): nothing to free at exit.
QKGlobalPropertyIndex QKglobalpropertyindex;

static void Build(QKGlobalPropertyIndex &index, const QKPropertyInfo *records, uint32_t count) {
    for (auto &slots : index.first)
        for (uint16_t &slot : slots)
            slot = 0;
    for (uint32_t i = 0; i < count; i++) {
        const QKPropertyInfo &r = records[i];
        if (r.property >= kQKGlobalPropertyIndexedIds)
            continue;
        for (bool effective : {false, true}) {
            if (r.has_effective && r.effective != effective)
                continue;
            uint16_t &slot = index.first[r.property][QKGlobalPropertyForm(effective, r.is_array)];
            if (slot == 0)
                slot = uint16_t(i + 1);
        }
    }
    index.records = records;
    index.count = count;
}

const QKPropertyInfo *QKGlobalPropertyFindSlow(uint32_t id, bool effective, bool is_array) {
    const QKScriptVocabulary &vocabulary = *QKscriptvocabulary;
    const QKPropertyInfo *records = vocabulary.global_properties;
    uint32_t count = vocabulary.global_property_count;
    QKGlobalPropertyIndex &index = QKglobalpropertyindex;
    const QKPropertyInfo *found = nullptr;
    if (id < kQKGlobalPropertyIndexedIds && count <= kQKGlobalPropertyIndexedRecords) {
        if (index.records != records || index.count != count)
            Build(index, records, count);
        uint16_t slot = index.first[id][QKGlobalPropertyForm(effective, is_array)];
        found = slot != 0 ? &records[slot - 1] : nullptr;
    } else {
        found = FindIn(records, count, id, effective, is_array);
    }
    return found != nullptr ? found : FindIn(kQKModePropertyRecords, kQKModePropertyCount, id, effective, is_array);
}

// ---------------------------------------------------------------------------------------
// Descriptors.

#define QK_ELEMENTS(array) uint32_t(sizeof array / sizeof array[0]), array

static const QKExecEnumTypeElement kOrientation[] = {
    {"portrait", 0, false}, {"reverse portrait", 1, false}, {"landscape", 2, false}, {"reverse landscape", 3, false}};
const QKExecEnumTypeInfo kQKPrintingPrinterOrientationTypeInfo = {"Printing.PrinterOrientation", QK_ELEMENTS(kOrientation)};

static const QKExecEnumTypeElement kDuplex[] = {{"none", 0, false}, {"short edge", 1, false}, {"long edge", 2, false}};
const QKExecEnumTypeInfo kQKPrintingPrintJobDuplexTypeInfo = {"Printing.PrintJobDuplex", QK_ELEMENTS(kDuplex)};

static const QKExecSetTypeElement kFeatures[] = {{"collate", 0}, {"copies", 1}, {"color", 2}, {"duplex", 3}};
const QKExecSetTypeInfo kQKPrintingPrinterFeaturesTypeInfo = {"Printing.PrinterFeatures", QK_ELEMENTS(kFeatures)};

static const QKExecEnumTypeElement kRecordFormat[] = {
    {"aiff", 13, false}, {"wave", 14, false}, {"ulaw", 15, false}, {"movie", 16, false}};
const QKExecEnumTypeInfo kQKMultimediaRecordFormatTypeInfo = {"Multimedia.RecordFormat", QK_ELEMENTS(kRecordFormat)};

static const QKExecEnumTypeElement kPlayDestination[] = {{"external", 0, false}, {"internal", 1, false}};
const QKExecEnumTypeInfo kQKInterfacePlayDestinationTypeInfo = {"Interface.PlayDestination", QK_ELEMENTS(kPlayDestination)};

static const QKExecEnumTypeElement kDragAction[] = {{"none", 0, false}, {"move", 1, false}, {"copy", 2, false}, {"link", 4, false}};
const QKExecEnumTypeInfo kQKPasteboardDragActionTypeInfo = {"Pasteboard.DragAction", QK_ELEMENTS(kDragAction)};

static const QKExecSetTypeElement kDragActions[] = {{"move", 0}, {"copy", 1}, {"link", 2}};
const QKExecSetTypeInfo kQKPasteboardAllowableDragActionsTypeInfo = {"Pasteboard.AllowableDragActions", QK_ELEMENTS(kDragActions)};
