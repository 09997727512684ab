/*
 * Parses a text as one chunk expression and resolves it to an object, reporting the outcome by
 * return code.
 */
#include "syntax/external_chunks.h"

#include "script/debugger.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/tokenizer.h"
#include "syntax/chunk.h"

uint32_t QKChunkResolveExternalObject(QKExecutionContext &ctx, QKStringRef text, QKObject *&r_object) {
    r_object = nullptr;
    QKScriptTokenizer tokenizer;
    QKChunk *chunk = new QKChunk(false);
    if (chunk == nullptr || !tokenizer.initFromPosition(ctx, text)) {
        delete chunk;
        return 27;
    }
    uint16_t old_suppression = QKerrorsuppression;
    if (QKerrorsuppression < UINT16_MAX)
        QKerrorsuppression++;
    int32_t kind;
    // Trailing tokens reject the text, so a chunk followed by another word gives 27.
    bool parsed = chunk->parse(tokenizer, false) != 0 && tokenizer.next(kind) != kQKParseToken;
    QKObjectPart found = {nullptr, 0};
    bool resolved = parsed && chunk->resolveObject(ctx, false, found) && found.object != nullptr;
    // Restoring the saved value stays right at UINT16_MAX, where nothing was added and a decrement
    // would lose one.
    QKerrorsuppression = old_suppression;
    ctx.status = kQKExecutionStatusNormal;
    delete chunk;
    if (!parsed)
        return 27;
    if (!resolved)
        return 18;
    r_object = found.object;
    return 0;
}
