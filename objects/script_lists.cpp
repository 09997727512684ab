// Front and back scripts (see script_lists.h).
#include "objects/script_lists.h"

#include "script/execution_globals.h"
#include "objects/object.h"

#include <new>

// Front and back scripts each live in a ring of entries that is reached through a global head
// pointer, null when the ring is empty. An entry is taken out in two steps: removeFromScriptList
// marks it, and a later purge unlinks and deletes it.
QKScriptListEntry *QKfrontscripts;
QKScriptListEntry *QKbackscripts;

bool QKScriptListAppend(QKScriptListEntry *&x_list, QKObject *object) {
    QKScriptListEntry *entry = new (std::nothrow) QKScriptListEntry;
    if (entry == nullptr)
        return false;
    entry->object = object;
    entry->appendTo(x_list);
    return true;
}

// The walk over a list that has entries, out of line: every call and message asks the
// front scripts first, and most of the time there are none.
[[gnu::noinline]] static uint32_t HandleInFrontScripts(QKScriptListEntry *head, uint8_t kind, QKNameRef message,
                                                       QKParameter *parameters) {
    bool passed = false;
    QKScriptListEntry *entry = head;
    do {
        if (!entry->removed) {
            bool saved = QKdynamicpathactive;
            // The flag is set anew for each script and put back straight after the call, so
            // neither the next script nor the caller sees the value this one ran with.
            QKdynamicpathactive = QKdynamicpath != nullptr;
            uint32_t status = entry->object->handle(kind, message, parameters, nullptr);
            QKdynamicpathactive = saved;
            if (status == kQKExecutionStatusPass)
                passed = true;
            else if (status != kQKExecutionStatusNotHandled)
                return status;
        }
        // The link is read after the handler has run, so the entry must still be on the ring here.
        // That is why a purge must not run inside a walk.
        entry = static_cast<QKScriptListEntry *>(entry->next());
    } while (entry != head);
    return passed ? kQKExecutionStatusPass : kQKExecutionStatusNotHandled;
}

uint32_t QKFrontScriptsHandle(uint8_t kind, QKNameRef message, QKParameter *parameters) {
    QKScriptListEntry *head = QKfrontscripts;
    if (head == nullptr)
        return kQKExecutionStatusNotHandled;
    return HandleInFrontScripts(head, kind, message, parameters);
}

bool QKScriptListRemoveFirstMarked(QKScriptListEntry *&x_list) {
    QKScriptListEntry *entry = x_list;
    if (entry == nullptr)
        return false;
    do {
        if (entry->removed) {
            entry->remove(x_list);
            delete entry;
            return true;
        }
        entry = static_cast<QKScriptListEntry *>(entry->next());
    } while (entry != x_list);
    return false;
}

void QKScriptListsPurge() {
    // Each call starts again at the head, because the one before may have deleted the entry the
    // head pointed to.
    while (QKScriptListRemoveFirstMarked(QKfrontscripts)) {
    }
    while (QKScriptListRemoveFirstMarked(QKbackscripts)) {
    }
}

bool QKObject::removeFromScriptList(QKScriptListEntry *list) {
    QKScriptListEntry *entry = list;
    if (entry == nullptr)
        return false;
    do {
        // Skipping marked entries matters when an object is listed twice: the first call marks one
        // entry, the second call the other.
        if (entry->object == this && !entry->removed) {
            entry->removed = 1;
            return true;
        }
        entry = static_cast<QKScriptListEntry *>(entry->next());
    } while (entry != list);
    return false;
}
