#include "exec/engine_functions.h"

#include "kernel/globals.h"
#include "script/script_text.h"
#include "util/uuid.h"

namespace {

typedef void (*QKUuidMaker)(const QKUuid &namespace_id, const void *name, size_t length, QKUuid &r_uuid);

void QKEngineUuidGive(QKExecutionContext &ctx, const QKUuid &uuid, QKStringRef &r_uuid) {
    char text[kQKUuidTextSize];
    QKUuidFormat(uuid, text);
    if (!QKStringCreateWithCString(text, r_uuid))
        ctx.status = kQKExecutionStatusError;
}

void QKEngineEvalNamedUuid(QKExecutionContext &ctx, QKUuidMaker maker, QKStringRef namespace_id, QKStringRef name,
                           QKStringRef &r_uuid) {
    r_uuid = nullptr;
    char *chars = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(namespace_id, chars, count)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKUuid space;
    bool parsed = QKUuidParseChars(chars, count, space);
    QKMemoryDeallocate(chars);
    if (!parsed) {
        ctx.legacyThrow(kQKEngineErrorUuidNamespace);
        return;
    }
    if (!QKStringConvertToNative(name, chars, count)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKUuid uuid;
    maker(space, chars, count, uuid);
    QKMemoryDeallocate(chars);
    QKEngineUuidGive(ctx, uuid, r_uuid);
}

} // namespace

void QKEngineEvalRandomUuid(QKExecutionContext &ctx, QKStringRef &r_uuid) {
    r_uuid = nullptr;
    QKUuid uuid;
    if (!QKUuidGenerateRandom(uuid)) {
        ctx.legacyThrow(kQKEngineErrorUuidRandom);
        return;
    }
    QKEngineUuidGive(ctx, uuid, r_uuid);
}

void QKEngineEvalMD5Uuid(QKExecutionContext &ctx, QKStringRef namespace_id, QKStringRef name, QKStringRef &r_uuid) {
    QKEngineEvalNamedUuid(ctx, QKUuidGenerateMD5, namespace_id, name, r_uuid);
}

void QKEngineEvalSHA1Uuid(QKExecutionContext &ctx, QKStringRef namespace_id, QKStringRef name, QKStringRef &r_uuid) {
    QKEngineEvalNamedUuid(ctx, QKUuidGenerateSHA1, namespace_id, name, r_uuid);
}

void QKEngineEvalValue(QKExecutionContext &ctx, QKStringRef text, QKValueRef &r_value) {
    r_value = nullptr;
    if (QKStringGetLength(text) == 0) {
        r_value = QKValueRetain(kQKEmptyString);
        return;
    }
    if (ctx.evalExprText(text, r_value) && !QKExecutionStatusIsFailure(ctx.status))
        return;
    QKValueRelease(r_value);
    r_value = nullptr;
    ctx.legacyThrow(kQKEngineErrorValue, text);
}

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
