// The Engine module's functions (see engine_functions.h).

#include "exec/engine_functions.h"

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "script/execution_globals.h"
#include "objects/message_path.h"
#include "objects/object.h"
#include "objects/script_lists.h"
#include "platform/services/system_services.h"
#include "script/constants.h"
#include "script/debugger.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/keywords.h"
#include "script/object_reference.h"
#include "script/property_ids.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "util/cstring.h"
#include "util/filters.h"
#include "util/uuid.h"
#include "util/name_services.h"

#include <cstring>
#include <new>

static void QKEngineNameFromCString(QKExecutionContext &ctx, const char *text, QKNameRef &r_value) {
    r_value = nullptr;
    if (!QKNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), r_value))
        ctx.status = kQKExecutionStatusError;
}

static QKStringRef QKEngineEmpty() {
    return static_cast<QKStringRef>(QKValueRetain(kQKEmptyString));
}

// ---------------------------------------------------------------------------------------
// The engine and its host.

void QKEngineEvalVersion(QKExecutionContext &ctx, QKNameRef &r_value) {
    QKEngineNameFromCString(ctx, kQKEngineVersion, r_value);
}

void QKEngineEvalBuildNumber(QKExecutionContext &, int32_t &r_value) {
    r_value = kQKEngineBuildNumber;
}

void QKEngineEvalPlatform(QKExecutionContext &ctx, QKNameRef &r_value) {
    QKEngineNameFromCString(ctx, "Win32", r_value);
}

void QKEngineEvalEnvironment(QKExecutionContext &, QKNameRef &r_value) {
    r_value = static_cast<QKNameRef>(QKValueRetain(QKModeEnvironmentName()));
}

void QKEngineEvalMachine(QKExecutionContext &ctx, QKStringRef &r_value) {
    r_value = nullptr;
    if (QKSystemGetServices() == nullptr || !QKSystemGetServices()->getMachine(r_value))
        ctx.status = kQKExecutionStatusError;
}

void QKEngineEvalProcessor(QKExecutionContext &ctx, QKNameRef &r_value) {
    r_value = nullptr;
    QKNameRef processor = QKSystemGetServices() != nullptr ? QKSystemGetServices()->getProcessor() : nullptr;
    if (processor == nullptr)
        ctx.status = kQKExecutionStatusError;
    else
        r_value = static_cast<QKNameRef>(QKValueRetain(processor));
}

void QKEngineEvalSystemVersion(QKExecutionContext &ctx, QKStringRef &r_value) {
    r_value = nullptr;
    if (QKSystemGetServices() == nullptr || !QKSystemGetServices()->getSystemVersion(r_value))
        ctx.status = kQKExecutionStatusError;
}

void QKEngineEvalSysError(QKExecutionContext &, uint32_t &r_value) {
    r_value = QKSystemGetServices() != nullptr ? QKSystemGetServices()->getSystemError() : 0;
}

void QKEngineEvalInterrupt(QKExecutionContext &, bool &r_value) {
    r_value = QKinterrupt;
}

// ---------------------------------------------------------------------------------------
// The running handler.

void QKEngineEvalParam(QKExecutionContext &ctx, int32_t index, QKValueRef &r_value) {
    if (ctx.handler == nullptr || index < 0 || uint32_t(index) > ctx.handler->getParamCount()) {
        r_value = QKValueRetain(kQKEmptyString);
        return;
    }
    if (!ctx.handler->getParam(ctx, uint32_t(index), r_value))
        ctx.status = kQKExecutionStatusError;
}

void QKEngineEvalParams(QKExecutionContext &ctx, QKStringRef &r_text) {
    r_text = nullptr;
    QKHandler *handler = ctx.handler;
    if (handler == nullptr) {
        r_text = QKEngineEmpty();
        return;
    }
    bool function = handler->getKind() == kQKHandlerKindFunction;
    QKStringRef text = nullptr;
    bool ok = QKStringCreateMutable(0, text) &&
              QKStringAppendFormat(text, "%@%s", QKNameGetString(handler->getName()), function ? "(" : " ");
    for (uint32_t i = 1; ok && i <= handler->getParamCount(); i++) {
        QKValueRef value = nullptr;
        QKStringRef string = nullptr;
        ok = handler->getParam(ctx, i, value) && ctx.convertToString(value, string) &&
             QKStringAppendFormat(text, i > 1 ? ",\"%@\"" : "\"%@\"", string);
        QKValueReleaseAny(string);
        QKValueReleaseAny(value);
    }
    if (ok && function)
        ok = QKStringAppendFormat(text, ")");
    if (!ok) {
        QKValueReleaseAny(text);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    r_text = text;
}

void QKEngineEvalParamCount(QKExecutionContext &ctx, int32_t &r_count) {
    r_count = ctx.handler != nullptr ? ctx.handler->getParamCount() : 0;
}

void QKEngineEvalResult(QKExecutionContext &ctx, QKValueRef &r_value) {
    r_value = nullptr;
    if (QKresult == nullptr || !QKresult->copyValueRef(r_value))
        ctx.status = kQKExecutionStatusError;
}

// A property of the object read through its property access as text (one reference); the
// empty text without an object.
static void QKEngineStringProperty(QKExecutionContext &ctx, QKObject *object, uint32_t part, uint32_t which,
                                   QKStringRef &r_text) {
    r_text = nullptr;
    if (object == nullptr) {
        r_text = QKEngineEmpty();
        return;
    }
    QKExecValue value = kQKExecValueNone;
    QKValueRef any = nullptr;
    if (!object->getProperty(ctx, part, which, nullptr, false, value)) {
        QKExecValueClear(value);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    bool ok = QKExecValueToValue(ctx, value.kind, &value, any) && ctx.convertToString(any, r_text);
    QKValueRelease(any);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

// A field's or button's text, any other object's name.
void QKEngineEvalMe(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKObject *object = ctx.object;
    bool text = object != nullptr && (object->getType() == kQKObjectTypeField || object->getType() == kQKObjectTypeButton);
    QKEngineStringProperty(ctx, object, 0, text ? kQKPropertyText : kQKPropertyName, r_text);
}

void QKEngineEvalPendingMessages(QKExecutionContext &ctx, QKStringRef &r_text) {
    r_text = nullptr;
    if (QKdisplay == nullptr) {
        r_text = QKEngineEmpty();
        return;
    }
    if (!QKdisplay->listPendingMessages(&ctx, r_text))
        ctx.status = kQKExecutionStatusError;
}

// ---------------------------------------------------------------------------------------
// Vocabulary lists.

// The list's text when it was built whole; else the list is dropped and the status is error.
static void QKEngineFinishList(QKExecutionContext &ctx, bool ok, QKTextListRef list, QKStringRef &r_text) {
    r_text = nullptr;
    if (ok && QKTextListCopyAsStringAndRelease(list, r_text))
        return;
    if (!ok && list != nullptr)
        QKValueRelease(list);
    r_text = nullptr;
    ctx.status = kQKExecutionStatusError;
}

// The words of one table of the kind, a line each.
static void QKEngineListWords(QKExecutionContext &ctx, uint32_t table, QKTokenType type, QKStringRef &r_text) {
    r_text = nullptr;
    QKTextListRef list = nullptr;
    bool ok = QKTextListCreateMutable('\n', list);
    const QKKeywordEntry *entries = kQKKeywordTables[table];
    for (uint32_t i = 0; ok && i < kQKKeywordTableSizes[table]; i++)
        if (entries[i].type == type)
            ok = QKTextListAppendNativeChars(list, entries[i].word, uint32_t(std::strlen(entries[i].word)));
    QKEngineFinishList(ctx, ok, list, r_text);
}

void QKEngineEvalCommandNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineListWords(ctx, kQKKeywordTableStatements, kQKTokenTypeStatement, r_text);
}

void QKEngineEvalFunctionNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineListWords(ctx, kQKKeywordTableFactors, kQKTokenTypeFunction, r_text);
}

void QKEngineEvalPropertyNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineListWords(ctx, kQKKeywordTableFactors, kQKTokenTypeProperty, r_text);
}

void QKEngineEvalConstantNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    r_text = nullptr;
    QKTextListRef list = nullptr;
    bool ok = QKTextListCreateMutable('\n', list);
    for (uint32_t i = 0; ok && i < kQKBuiltinConstantCount; i++)
        ok = QKTextListAppendNativeChars(list, kQKBuiltinConstants[i].name,
                                         uint32_t(std::strlen(kQKBuiltinConstants[i].name)));
    QKEngineFinishList(ctx, ok, list, r_text);
}

void QKEngineEvalGlobalNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    r_text = nullptr;
    QKTextListRef list = nullptr;
    bool ok = QKTextListCreateMutable(',', list);
    for (QKVariable *v = QKglobals; ok && v != nullptr; v = v->getNext())
        if (!v->isEmpty())
            ok = QKTextListAppendValue(list, QKNameGetString(v->getName()));
    QKEngineFinishList(ctx, ok, list, r_text);
}

// Outside a handler: the script's locals, and with the globals flag its declared globals on
// a second line.
static bool QKEngineScriptNames(QKExecutionContext &ctx, bool with_globals, QKStringRef &r_text) {
    if (ctx.handlerList == nullptr) {
        if (!with_globals) {
            r_text = QKEngineEmpty();
            return true;
        }
        return QKStringCreateWithCString("\n", r_text);
    }
    QKStringRef locals = nullptr, globals = nullptr;
    bool ok = ctx.handlerList->getVariableNames(locals);
    if (ok && with_globals)
        ok = ctx.handlerList->getGlobalNames(globals) && QKStringFormat(r_text, "%@\n%@", locals, globals);
    else if (ok)
        r_text = static_cast<QKStringRef>(QKValueRetain(locals));
    QKValueReleaseAny(locals);
    QKValueReleaseAny(globals);
    return ok;
}

static void QKEngineVariableNames(QKExecutionContext &ctx, bool with_globals, QKStringRef &r_text) {
    r_text = nullptr;
    bool ok = ctx.handler != nullptr ? ctx.handler->getVariableNames(with_globals, r_text)
                                     : QKEngineScriptNames(ctx, with_globals, r_text);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
}

void QKEngineEvalLocalNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineVariableNames(ctx, false, r_text);
}

void QKEngineEvalVariableNames(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineVariableNames(ctx, true, r_text);
}

// ---------------------------------------------------------------------------------------
// UUIDs.

static void QKEngineUuidText(QKExecutionContext &ctx, const QKUuid &uuid, QKStringRef &r_uuid) {
    char text[kQKUuidTextSize];
    QKUuidFormat(uuid, text);
    if (!QKStringCreateWithCString(text, r_uuid))
        ctx.status = kQKExecutionStatusError;
}

void QKEngineEvalRandomUuid(QKExecutionContext &ctx, QKStringRef &r_uuid) {
    r_uuid = nullptr;
    QKDataRef bytes = nullptr;
    if (!QKRandomBytes(16, bytes) || QKDataGetByteCount(bytes) != 16) {
        QKValueReleaseAny(bytes);
        ctx.legacyThrow(kQKExecErrorUuidRandom);
        return;
    }
    QKUuid uuid;
    QKUuidFromBytes(QKDataGetBytePtr(bytes), uuid);
    QKValueRelease(bytes);
    uuid.timeHiAndVersion = uint16_t((uuid.timeHiAndVersion & 0x0FFF) | 0x4000);
    uuid.clockSeqHiAndReserved = uint8_t((uuid.clockSeqHiAndReserved & 0x3F) | 0x80);
    QKEngineUuidText(ctx, uuid, r_uuid);
}

typedef void (*QKUuidGenerator)(const QKUuid &, const void *, size_t, QKUuid &);

static void QKEngineNameUuid(QKExecutionContext &ctx, QKStringRef namespace_text, QKStringRef name,
                             QKUuidGenerator generate, QKStringRef &r_uuid) {
    r_uuid = nullptr;
    char chars[kQKUuidTextSize] = {};
    uint32_t length = QKStringGetLength(namespace_text);
    QKUuid space;
    if (length != kQKUuidTextSize - 1 || QKStringGetNativeChars(namespace_text, 0, length, chars) != length ||
        !QKUuidParseChars(chars, length, space)) {
        ctx.legacyThrow(kQKExecErrorUuidNamespace);
        return;
    }
    uint32_t count = QKStringGetLength(name);
    char *native = new (std::nothrow) char[count + 1];
    if (native == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKStringGetNativeChars(name, 0, count, native);
    QKUuid uuid;
    generate(space, native, count, uuid);
    delete[] native;
    QKEngineUuidText(ctx, uuid, r_uuid);
}

void QKEngineEvalMD5Uuid(QKExecutionContext &ctx, QKStringRef namespace_text, QKStringRef name, QKStringRef &r_uuid) {
    QKEngineNameUuid(ctx, namespace_text, name, QKUuidGenerateMD5, r_uuid);
}

void QKEngineEvalSHA1Uuid(QKExecutionContext &ctx, QKStringRef namespace_text, QKStringRef name,
                          QKStringRef &r_uuid) {
    QKEngineNameUuid(ctx, namespace_text, name, QKUuidGenerateSHA1, r_uuid);
}

// ---------------------------------------------------------------------------------------
// The message path and value.

void QKEngineEvalTarget(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineStringProperty(ctx, QKtarget, 0, kQKPropertyName, r_text);
}

// A field's text, any other target's name.
void QKEngineEvalTargetContents(QKExecutionContext &ctx, QKStringRef &r_text) {
    bool text = QKtarget != nullptr && QKtarget->getType() == kQKObjectTypeField;
    QKEngineStringProperty(ctx, QKtarget, 0, text ? kQKPropertyText : kQKPropertyName, r_text);
}

// Once round the ring from its head, skipping the entries marked removed.
static void QKEngineScriptListIds(QKExecutionContext &ctx, QKScriptListEntry *list, QKStringRef &r_text) {
    r_text = nullptr;
    QKTextListRef ids = nullptr;
    bool ok = QKTextListCreateMutable('\n', ids);
    QKScriptListEntry *entry = list;
    while (ok && entry != nullptr) {
        if (!entry->removed) {
            QKStringRef id = nullptr;
            ok = entry->object->getNameProperty(kQKNameFormLongId, id) && QKTextListAppendValue(ids, id);
            QKValueReleaseAny(id);
        }
        entry = static_cast<QKScriptListEntry *>(entry->next());
        if (entry == list)
            break;
    }
    QKEngineFinishList(ctx, ok, ids, r_text);
}

void QKEngineEvalFrontScripts(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineScriptListIds(ctx, QKfrontscripts, r_text);
}

void QKEngineEvalBackScripts(QKExecutionContext &ctx, QKStringRef &r_text) {
    QKEngineScriptListIds(ctx, QKbackscripts, r_text);
}

void QKEngineEvalValue(QKExecutionContext &ctx, QKStringRef text, QKValueRef &r_value) {
    r_value = nullptr;
    if (QKStringIsEmpty(text)) {
        r_value = QKEngineEmpty();
        return;
    }
    if (!ctx.evalExprText(text, r_value) || QKExecutionStatusIsFailure(ctx.status)) {
        QKValueReleaseAny(r_value);
        r_value = nullptr;
        ctx.legacyThrow(kQKExecErrorValue, text);
    }
}

void QKEngineEvalValueWithObject(QKExecutionContext &ctx, QKStringRef text, QKObject *object, uint32_t,
                                 QKValueRef &r_value) {
    if (object == nullptr) {
        QKEngineEvalValue(ctx, text, r_value);
        return;
    }
    r_value = nullptr;
    if (QKStringIsEmpty(text)) {
        r_value = QKEngineEmpty();
        return;
    }
    // The copy retains the delimiters again and releases them when it goes.
    QKExecutionContext copy(ctx);
    copy.object = object;
    copy.behaviourUse = nullptr;
    copy.status = kQKExecutionStatusNormal;
    object->evalExpression(copy, text, r_value);
    if (QKExecutionStatusIsFailure(copy.status)) {
        QKValueReleaseAny(r_value);
        r_value = nullptr;
        ctx.legacyThrow(kQKExecErrorValue, text);
    }
}

void QKEngineEvalOwner(QKExecutionContext &ctx, QKObject *object, uint32_t part, QKStringRef &r_text) {
    QKEngineStringProperty(ctx, object, part, kQKPropertyOwner, r_text);
}

// ---------------------------------------------------------------------------------------
// Object references.

bool QKEngineResolveObjectFromText(QKValueRef value, bool whole, QKObjectPart &r_found, bool &r_parsed) {
    r_found = {nullptr, 0};
    r_parsed = false;
    QKExecutionContext fresh;
    QKStringRef text = nullptr;
    if (!fresh.convertToString(value, text))
        return false;
    QKScriptTokenizer tokenizer;
    bool ready = tokenizer.initFromPosition(fresh, text);
    QKValueRelease(text);
    const QKObjectReferenceOperations *references = QKobjectreferences;
    if (!ready || references == nullptr)
        return false;
    uint16_t suppression = QKerrorsuppression;
    if (QKerrorsuppression < UINT16_MAX)
        QKerrorsuppression++;
    QKChunk *chunk = references->parse(tokenizer);
    QKerrorsuppression = suppression;
    if (chunk == nullptr)
        return false;
    r_parsed = true;
    int32_t kind = 0;
    bool ended = !whole || tokenizer.next(kind) != kQKParseToken;
    bool found = ended && references->get_object(chunk, fresh, true, r_found.object, r_found.part) &&
                 r_found.object != nullptr;
    references->destroy(chunk);
    return found;
}

void QKEngineEvalValueAsObject(QKExecutionContext &ctx, QKValueRef value, QKObjectPart &r_found) {
    bool parsed = false;
    if (!QKEngineResolveObjectFromText(value, true, r_found, parsed))
        ctx.legacyThrow(kQKExecErrorValueNamesNoObject);
}

void QKEngineEvalChunkSource(QKExecutionContext &ctx, QKExpression *source, bool bytes, QKTextChunkRange &r_range) {
    r_range = {nullptr, 0, 0, 0};
    if (source == nullptr) {
        ctx.legacyThrow(kQKExecErrorChunkNeedsExpression);
        return;
    }
    if (bytes) {
        QKDataRef data = nullptr;
        if (!ctx.evalExprAsData(source, kQKExecErrorChunkSourceValue, data))
            return;
        r_range = {data, 0, QKDataGetByteCount(data), 0};
        return;
    }
    QKStringRef string = nullptr;
    if (!ctx.evalExprAsString(source, kQKExecErrorChunkSourceValue, string))
        return;
    r_range = {string, 0, QKStringGetLength(string), 0};
}

// ---------------------------------------------------------------------------------------
// The recorded command line.

void QKEngineEvalCommandArguments(QKExecutionContext &, QKValueRef &r_arguments) {
    r_arguments = QKValueRetain(QKcommandarguments != nullptr ? QKValueRef(QKcommandarguments) : kQKEmptyString);
}

void QKEngineEvalCommandArgumentAtIndex(QKExecutionContext &, int32_t index, QKValueRef &r_argument) {
    QKValueRef argument = nullptr;
    if (QKcommandarguments == nullptr || !QKArrayFetchValueAtIndex(QKcommandarguments, index, argument))
        argument = kQKEmptyString;
    r_argument = QKValueRetain(argument);
}

void QKEngineEvalCommandName(QKExecutionContext &, QKStringRef &r_name) {
    r_name = QKValueRetain(QKcommandname != nullptr ? QKcommandname : kQKEmptyString);
}
