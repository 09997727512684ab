// The "Pasteboard" exec module: the scripts' view of the clipboard and of the data of a drag
// and drop: which formats they hold, reading and writing them by key, the drag properties,
// copy, cut and paste, and the drag source, destination and drop position. Both stores are
// transfer-data objects (runtime/transfer_data.h); every query holds a read lock on its
// store while it runs.
#pragma once

#include "foundation/foundation.h"
#include "script/debugger.h"

#include <cstdint>

class QKExecutionContext;
struct QKObjectChunk;

// The keys and their transfer types; 0 for any other key, the empty name for a type
// without a key (styledText has none here).
uint32_t QKPasteboardTypeFromKey(QKNameRef key);
QKNameRef QKPasteboardKeyFromType(uint32_t type);

void QKPasteboardEvalClipboard(QKExecutionContext &ctx, QKNameRef &r_kind);
void QKPasteboardEvalClipboardKeys(QKExecutionContext &ctx, QKStringRef &r_keys);
void QKPasteboardEvalDragDropKeys(QKExecutionContext &ctx, QKStringRef &r_keys);
void QKPasteboardEvalIsAmongTheKeysOfTheClipboardData(QKExecutionContext &ctx, QKNameRef key, bool &r_result);
void QKPasteboardEvalIsNotAmongTheKeysOfTheClipboardData(QKExecutionContext &ctx, QKNameRef key, bool &r_result);
void QKPasteboardEvalIsAmongTheKeysOfTheDragData(QKExecutionContext &ctx, QKNameRef key, bool &r_result);
void QKPasteboardEvalIsNotAmongTheKeysOfTheDragData(QKExecutionContext &ctx, QKNameRef key, bool &r_result);

void QKPasteboardEvalDropChunk(QKExecutionContext &ctx, QKStringRef &r_chunk);
void QKPasteboardEvalDragSource(QKExecutionContext &ctx, QKStringRef &r_id);
void QKPasteboardEvalDragDestination(QKExecutionContext &ctx, QKStringRef &r_id);
// Execution error 92 when there is none.
void QKPasteboardEvalDragSourceAsObject(QKExecutionContext &ctx, QKObjectPart &r_object);
void QKPasteboardEvalDragDestinationAsObject(QKExecutionContext &ctx, QKObjectPart &r_object);

// The selection: a focused field's text, else the selected objects.
void QKPasteboardExecCopy(QKExecutionContext &ctx);
void QKPasteboardExecCut(QKExecutionContext &ctx);
void QKPasteboardExecCopyTextToClipboard(QKExecutionContext &ctx, const QKObjectChunk &chunk);
void QKPasteboardExecCutTextToClipboard(QKExecutionContext &ctx, const QKObjectChunk &chunk);
// Execution error 1 when no pickle can be made; a cut deletes only what the clipboard took.
void QKPasteboardExecCopyObjectsToClipboard(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count);
void QKPasteboardExecCutObjectsToClipboard(QKExecutionContext &ctx, const QKObjectPart *objects, uint32_t count);
void QKPasteboardExecPaste(QKExecutionContext &ctx);

constexpr uint16_t kQKExecErrorPasteboardNoObject = 92;
constexpr uint16_t kQKExecErrorPasteboardPickle = 1;
