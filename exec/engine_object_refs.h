// The Engine module's object references: the objects that chunks start from when they name
// the owner of an object, the target, a template, the menu object or the error object.
// Each answers {object, part}; error 92 where there is none.
#pragma once

#include "foundation/foundation.h"
#include "script/debugger.h"

#include <cstdint>

class QKExecutionContext;

// The object's owner, with the same part; a main stack has none.
void QKEngineEvalOwnerAsObject(QKExecutionContext &ctx, QKObjectPart object, QKObjectPart &r_found);
// Template kinds 7 button ... 18 stack.
void QKEngineEvalTemplateAsObject(QKExecutionContext &ctx, uint32_t kind, QKObjectPart &r_found);
// The engine's menu object: the button whose menu is being tracked, else the object whose
// popped-up menu is open; null when no menu is open. The function and the object form of
// "the menuObject" both name it.
QKObject *QKEngineMenuObject();
void QKEngineEvalMenuObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKEngineEvalTargetAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKEngineEvalErrorObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
