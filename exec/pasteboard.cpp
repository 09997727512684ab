// The Pasteboard module (see pasteboard.h).
#include "exec/pasteboard.h"

#include "exec/global_property_accessors.h"
#include "images/image.h"
#include "objects/object_events.h"
#include "runtime/globals.h"

#include <cstring>
#include "exec/interface_object_commands.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "runtime/transfer_data.h"
#include "script/execution_context.h"
#include "stacks/dispatcher.h"
#include "stacks/object_pickle.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

namespace {

const char kAccessFailure[] = "unable to access clipboard";
const char kQueryFailure[] = "unable to query clipboard";
const char kNotAvailable[] = "format not available";
const char kWriteFailure[] = "unable to write to clipboard";
const char kPasteFailure[] = "can't paste (empty clipboard or locked destination)";

// The keys by type; type 4 has none.
const char *const kKeys[] = {nullptr, "text", "unicode", "styles", nullptr, "rtf",
                             "html",  "image", "files",  "private", "objects"};
constexpr uint32_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

// The keys a held type answers for, in the order the keys list gives them.
const char *const kTextKeys[] = {"text", nullptr};
const char *const kUnicodeKeys[] = {"unicode", "text", nullptr};
const char *const kStylesKeys[] = {"styles", "rtf", "unicode", "text", nullptr};
const char *const kImageKeys[] = {"image", nullptr};
const char *const kFilesKeys[] = {"files", "text", nullptr};
const char *const kPrivateKeys[] = {"private", nullptr};
const char *const kObjectsKeys[] = {"objects", nullptr};

const char *const *KeysOfType(uint32_t type) {
    switch (type) {
    case kQKTransferTypeText: return kTextKeys;
    case kQKTransferTypeUnicode: return kUnicodeKeys;
    case kQKTransferTypeStyles: return kStylesKeys;
    case kQKTransferTypeImage: return kImageKeys;
    case kQKTransferTypeFiles: return kFilesKeys;
    case kQKTransferTypePrivate: return kPrivateKeys;
    case kQKTransferTypeObjects: return kObjectsKeys;
    default: return nullptr;
    }
}

void Give(QKValueRef value, QKValueRef &r_value) {
    r_value = value != nullptr ? value : QKValueRetain(kQKEmptyData);
}

void EvalKeys(QKExecutionContext &ctx, QKTransferData *data, QKStringRef &r_keys) {
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    if (data == nullptr || !data->lock()) {
        r_keys = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
        ctx.setTheResultToCString(kQueryFailure);
        return;
    }
    QKStringRef keys = nullptr;
    bool ok = data->getTypes(types, count) && QKStringCreateMutable(0, keys);
    for (uint32_t i = 0; ok && i < count; i++) {
        const char *const *names = KeysOfType(types[i]);
        for (; ok && names != nullptr && *names != nullptr; names++) {
            if (!QKStringIsEmpty(keys))
                ok = QKStringAppendChar(keys, '\n');
            ok = ok && QKStringAppendNativeChars(keys, *names, uint32_t(strlen(*names)));
        }
    }
    data->unlock();
    if (!ok) {
        QKValueRelease(keys);
        r_keys = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
        ctx.setTheResultToCString(kQueryFailure);
        return;
    }
    r_keys = keys;
}

void EvalAmong(QKTransferData *data, QKNameRef key, bool negated, bool &r_result) {
    uint32_t type = QKPasteboardTypeFromKey(key);
    bool held = type != kQKTransferTypeNone && data != nullptr && data->contains(type, true);
    r_result = held != negated;
}

void GetData(QKExecutionContext &ctx, QKTransferData *data, uint32_t type, QKValueRef &r_value) {
    r_value = nullptr;
    if (data == nullptr || !data->lock()) {
        Give(nullptr, r_value);
        ctx.setTheResultToCString(kQueryFailure);
        return;
    }
    QKValueRef value = nullptr;
    bool found = false;
    if (type == kQKTransferTypeStyledText)
        found = data->contains(kQKTransferTypeStyles, true) && data->fetch(kQKTransferTypeStyledText, value);
    else if (type != kQKTransferTypeNone && data->contains(type, true))
        found = data->fetch(type, value);
    data->unlock();
    Give(found ? value : nullptr, r_value);
    if (!found)
        ctx.setTheResultToCString(kNotAvailable);
}

// The value in the form the store takes for the type.
bool PrepareValue(QKExecutionContext &ctx, uint32_t type, QKValueRef value, QKValueRef &r_prepared) {
    switch (type) {
    case kQKTransferTypeText:
    case kQKTransferTypeFiles: {
        QKStringRef text = nullptr;
        if (!ctx.convertToString(value, text))
            return false;
        r_prepared = text;
        return true;
    }
    case kQKTransferTypeStyledText:
        r_prepared = QKValueRetain(QKValueGetTypeCode(value) == kQKValueTypeCodeArray ? value : kQKEmptyArray);
        return true;
    case kQKTransferTypeHTML:
        if (QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
            r_prepared = QKValueRetain(value);
            return true;
        } else {
            QKStringRef text = nullptr;
            if (!ctx.convertToString(value, text))
                return false;
            r_prepared = text;
            return true;
        }
    default: {
        QKDataRef bytes = nullptr;
        if (!ctx.convertToData(value, bytes))
            return false;
        r_prepared = bytes;
        return true;
    }
    }
}

void SetData(QKExecutionContext &ctx, QKTransferData *data, uint32_t type, QKValueRef value) {
    if (type == kQKTransferTypeNone || value == nullptr)
        return;
    QKValueRef prepared = nullptr;
    bool ok = data != nullptr && PrepareValue(ctx, type, value, prepared) && data->store(type, prepared);
    QKValueRelease(prepared);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

void LongIdOf(QKObject *object, QKStringRef &r_id) {
    r_id = nullptr;
    if (object == nullptr || !object->getNameProperty(kQKNameFormLongId, r_id)) {
        QKValueRelease(r_id);
        r_id = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
    }
}

void AsObject(QKExecutionContext &ctx, QKObject *object, QKObjectPart &r_object) {
    r_object = {object, 0};
    if (object == nullptr)
        ctx.legacyThrow(kQKExecErrorPasteboardNoObject);
}

// The objects as one pickle on the clipboard (and one image's picture beside it); false
// when the clipboard did not take them.
bool StoreObjects(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count, bool &r_pickled) {
    r_pickled = false;
    QKObjectPickle *pickle = QKObjectPickleBegin(true);
    if (pickle == nullptr)
        return false;
    for (uint32_t i = 0; i < count; i++)
        if (objects[i].object != nullptr)
            QKObjectPickleWrite(pickle, objects[i].object, objects[i].part);
    QKDataRef data = nullptr;
    if (!QKObjectPickleFinish(pickle, data) || data == nullptr || QKDataIsEmpty(data)) {
        QKValueRelease(data);
        return false;
    }
    r_pickled = true;
    bool stored = QKclipboarddata != nullptr && QKclipboarddata->beginStore();
    if (stored) {
        stored = QKclipboarddata->store(kQKTransferTypeObjects, data);
        QKObject *only = count == 1 ? objects[0].object : nullptr;
        if (stored && only != nullptr && only->getType() == kQKObjectTypeImage) {
            QKDataRef picture = nullptr;
            if (static_cast<QKImage *>(only)->copyAsCompressedData(picture))
                stored = QKclipboarddata->store(kQKTransferTypeImage, picture);
            QKValueRelease(picture);
        }
        // The level is closed whatever the stores did.
        stored = QKclipboarddata->endStore() && stored;
    }
    QKValueRelease(data);
    (void)ctx;
    return stored;
}

void CopyObjects(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count, bool cut) {
    bool pickled = false;
    bool stored = StoreObjects(ctx, objects, count, pickled);
    if (!pickled) {
        ctx.legacyThrow(kQKExecErrorPasteboardPickle);
        return;
    }
    if (!stored) {
        ctx.setTheResultToCString(kWriteFailure);
        return;
    }
    if (!cut)
        return;
    for (uint32_t i = 0; i < count; i++) {
        QKObject *object = objects[i].object;
        if (object == nullptr || !object->deleteObject())
            continue;
        if (object->getType() == kQKObjectTypeStack && QKstackstodestroy != nullptr)
            QKstackstodestroy->remove(static_cast<QKStack *>(object));
        object->scheduleDeletion(false);
    }
}

} // namespace

uint32_t QKPasteboardTypeFromKey(QKNameRef key) {
    if (key == nullptr)
        return kQKTransferTypeNone;
    for (uint32_t type = 1; type < kKeyCount; type++) {
        if (kKeys[type] == nullptr)
            continue;
        QKNameRef known = QKNameMakeConstant(kKeys[type]);
        if (known != nullptr && QKNameIsEqualTo(key, known))
            return type;
    }
    return kQKTransferTypeNone;
}

QKNameRef QKPasteboardKeyFromType(uint32_t type) {
    if (type >= kKeyCount || kKeys[type] == nullptr)
        return kQKEmptyName;
    QKNameRef name = QKNameMakeConstant(kKeys[type]);
    return name != nullptr ? name : kQKEmptyName;
}

void QKPasteboardEvalClipboard(QKExecutionContext &ctx, QKNameRef &r_kind) {
    QKTransferData *data = QKclipboarddata;
    if (data == nullptr || !data->lock()) {
        r_kind = static_cast<QKNameRef>(QKValueRetain(kQKEmptyName));
        ctx.setTheResultToCString(kAccessFailure);
        return;
    }
    const char *kind = "empty";
    if (data->contains(kQKTransferTypeFiles, false))
        kind = "files";
    else if (data->contains(kQKTransferTypeObjects, false))
        kind = "objects";
    else if (data->contains(kQKTransferTypeImage, true))
        kind = "image";
    else if (data->contains(kQKTransferTypePrivate, false))
        kind = "private";
    else if (data->contains(kQKTransferTypeText, true))
        kind = "text";
    data->unlock();
    QKNameRef name = QKNameMakeConstant(kind);
    r_kind = static_cast<QKNameRef>(QKValueRetain(name != nullptr ? name : kQKEmptyName));
}

void QKPasteboardEvalClipboardKeys(QKExecutionContext &ctx, QKStringRef &r_keys) {
    EvalKeys(ctx, QKclipboarddata, r_keys);
}

void QKPasteboardEvalDragDropKeys(QKExecutionContext &ctx, QKStringRef &r_keys) {
    EvalKeys(ctx, QKdragdata, r_keys);
}

void QKPasteboardEvalIsAmongTheKeysOfTheClipboardData(QKExecutionContext &, QKNameRef key, bool &r_result) {
    EvalAmong(QKclipboarddata, key, false, r_result);
}
void QKPasteboardEvalIsNotAmongTheKeysOfTheClipboardData(QKExecutionContext &, QKNameRef key, bool &r_result) {
    EvalAmong(QKclipboarddata, key, true, r_result);
}
void QKPasteboardEvalIsAmongTheKeysOfTheDragData(QKExecutionContext &, QKNameRef key, bool &r_result) {
    EvalAmong(QKdragdata, key, false, r_result);
}
void QKPasteboardEvalIsNotAmongTheKeysOfTheDragData(QKExecutionContext &, QKNameRef key, bool &r_result) {
    EvalAmong(QKdragdata, key, true, r_result);
}

void QKPasteboardGetClipboardData(QKExecutionContext &ctx, QKValueRef &r_value) {
    GetData(ctx, QKclipboarddata, kQKTransferTypeText, r_value);
}
void QKPasteboardSetClipboardData(QKExecutionContext &ctx, QKValueRef value) {
    SetData(ctx, QKclipboarddata, kQKTransferTypeText, value);
}
void QKPasteboardGetDragData(QKExecutionContext &ctx, QKValueRef &r_value) {
    GetData(ctx, QKdragdata, kQKTransferTypeText, r_value);
}
void QKPasteboardSetDragData(QKExecutionContext &ctx, QKValueRef value) {
    SetData(ctx, QKdragdata, kQKTransferTypeText, value);
}
void QKPasteboardGetClipboardDataByKey(QKExecutionContext &ctx, QKNameRef key, QKValueRef &r_value) {
    GetData(ctx, QKclipboarddata, QKTransferTypeFromName(key), r_value);
}
void QKPasteboardSetClipboardDataByKey(QKExecutionContext &ctx, QKNameRef key, QKValueRef value) {
    SetData(ctx, QKclipboarddata, QKTransferTypeFromName(key), value);
}
void QKPasteboardGetDragDataByKey(QKExecutionContext &ctx, QKNameRef key, QKValueRef &r_value) {
    GetData(ctx, QKdragdata, QKTransferTypeFromName(key), r_value);
}
void QKPasteboardSetDragDataByKey(QKExecutionContext &ctx, QKNameRef key, QKValueRef value) {
    SetData(ctx, QKdragdata, QKTransferTypeFromName(key), value);
}

// ---------------------------------------------------------------------------------------
// The drag properties.

void QKPasteboardGetDragAction(QKExecutionContext &, int32_t &r_value) {
    r_value = int32_t(QKdrag.accepted_action);
}
void QKPasteboardSetDragAction(QKExecutionContext &, int32_t value) {
    QKdrag.accepted_action = uint32_t(value);
}
void QKPasteboardGetAcceptDrop(QKExecutionContext &, bool &r_value) {
    r_value = QKdrag.accepted_action != 0;
}
void QKPasteboardSetAcceptDrop(QKExecutionContext &, bool value) {
    QKdrag.accepted_action = value ? kQKDragActionCopy : 0;
}
void QKPasteboardGetDragImage(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKdrag.image_id;
}
void QKPasteboardSetDragImage(QKExecutionContext &, uint32_t value) {
    QKdrag.image_id = value;
}
void QKPasteboardGetDragImageOffset(QKExecutionContext &, QKPoint *&r_value) {
    if (QKdrag.image_id == 0 || r_value == nullptr) {
        r_value = nullptr;
        return;
    }
    *r_value = QKdrag.image_offset;
}
void QKPasteboardSetDragImageOffset(QKExecutionContext &, QKPoint *value) {
    if (value != nullptr)
        QKdrag.image_offset = *value;
}
void QKPasteboardGetAllowableDragActions(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKdrag.allowed_actions;
}
void QKPasteboardSetAllowableDragActions(QKExecutionContext &, uint32_t value) {
    QKdrag.allowed_actions = value;
}

// ---------------------------------------------------------------------------------------
// The drag's objects and the drop position.

void QKPasteboardEvalDropChunk(QKExecutionContext &, QKStringRef &r_chunk) {
    r_chunk = nullptr;
    QKField *field = QKdrag.drop_field != nullptr && QKdrag.drop_field->getType() == kQKObjectTypeField
                         ? static_cast<QKField *>(QKdrag.drop_field)
                         : nullptr;
    if (field == nullptr || !field->formatCharChunk(QKdrag.drop_index, QKdrag.drop_index, r_chunk, false)) {
        QKValueRelease(r_chunk);
        r_chunk = static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
    }
}

static QKObject *DragSource() {
    return QKdrag.source != nullptr ? QKdrag.source : QKdragsource;
}

void QKPasteboardEvalDragSource(QKExecutionContext &, QKStringRef &r_id) {
    LongIdOf(DragSource(), r_id);
}
void QKPasteboardEvalDragDestination(QKExecutionContext &, QKStringRef &r_id) {
    LongIdOf(QKdrag.target, r_id);
}
void QKPasteboardEvalDragSourceAsObject(QKExecutionContext &ctx, QKObjectPart &r_object) {
    AsObject(ctx, DragSource(), r_object);
}
void QKPasteboardEvalDragDestinationAsObject(QKExecutionContext &ctx, QKObjectPart &r_object) {
    AsObject(ctx, QKdrag.target, r_object);
}

// ---------------------------------------------------------------------------------------
// Copy, cut and paste.

void QKPasteboardExecCopy(QKExecutionContext &) {
    if (QKField *field = QKField::editFocusedField())
        field->copySelection();
    else if (QKselectionlist != nullptr)
        QKselectionlist->copy();
}

void QKPasteboardExecCut(QKExecutionContext &) {
    if (QKField *field = QKField::editFocusedField())
        field->cutSelection();
    else if (QKselectionlist != nullptr)
        QKselectionlist->cut();
}

void QKPasteboardExecCopyTextToClipboard(QKExecutionContext &, const QKObjectChunk &chunk) {
    if (chunk.object != nullptr && chunk.object->getType() == kQKObjectTypeField)
        static_cast<QKField *>(chunk.object)->copyRange(chunk.part, int32_t(chunk.start), int32_t(chunk.end));
}

void QKPasteboardExecCutTextToClipboard(QKExecutionContext &, const QKObjectChunk &chunk) {
    if (chunk.object != nullptr && chunk.object->getType() == kQKObjectTypeField)
        static_cast<QKField *>(chunk.object)->cutRange(chunk.part, int32_t(chunk.start), int32_t(chunk.end));
}

void QKPasteboardExecCopyObjectsToClipboard(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count) {
    CopyObjects(ctx, objects, count, false);
}

void QKPasteboardExecCutObjectsToClipboard(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count) {
    CopyObjects(ctx, objects, count, true);
}

void QKPasteboardExecPaste(QKExecutionContext &ctx) {
    QKObject *pasted = nullptr;
    if (QKdispatcher == nullptr || !QKdispatcher->paste(pasted, false)) {
        ctx.setTheResultToCString(kPasteFailure);
        return;
    }
    if (pasted == nullptr)
        return;
    QKStringRef id = nullptr;
    if (pasted->getNameProperty(kQKNameFormLongId, id))
        ctx.setIt(id);
    else
        ctx.status = kQKExecutionStatusError;
    QKValueRelease(id);
}
