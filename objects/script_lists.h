// The front scripts and back scripts: objects whose scripts see every message before the
// target (front) or after the whole chain (back). Each list is a ring of entries; taking an
// object out only marks its entry removed, because a walk of the list may be under way
// (a handler can remove a script while the list is being offered a message). Every walk
// skips removed entries, and the main loop purges them.
#pragma once

#include "foundation/foundation.h"
#include "objects/list_node.h"

#include <cstdint>

class QKObject;
class QKParameter;

struct QKScriptListEntry : QKListNode {
    QKObject *object = nullptr;
    uint8_t removed = 0;
};

extern QKScriptListEntry *QKfrontscripts;
extern QKScriptListEntry *QKbackscripts;

// Adds an entry for the object at the end of the list; false when memory runs out.
bool QKScriptListAppend(QKScriptListEntry *&x_list, QKObject *object);
// Offers the message to each front script in turn, without pass-up: the first answer other
// than 8 and 10 is the answer, else 8 when any passed, else 10 (also for an empty list).
uint32_t QKFrontScriptsHandle(uint8_t kind, QKNameRef message, QKParameter *parameters);
// Removes and deletes the removed entries of both lists.
void QKScriptListsPurge();
// Removes and deletes the first removed entry; false when none is marked.
bool QKScriptListRemoveFirstMarked(QKScriptListEntry *&x_list);
