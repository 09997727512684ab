/*
 * Starts the operations pointer at null, so nothing is installed yet.
 */
#include "script/object_reference.h"

const QKObjectReferenceOperations *QKobjectreferences = nullptr;
