// The stacks' and the dispatcher's way to their external handler tables. The tables live in
// a layer above this one, which installs the host at engine open; without a host no table
// is made and none is asked.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKExternalHandlerList;
class QKObject;
class QKParameter;

struct QKExternalHost {
    QKExternalHandlerList *(*create)();
    bool (*load)(QKExternalHandlerList *list, QKStringRef name);
    bool (*is_empty)(QKExternalHandlerList *list);
    // 10 when the table has no handler of the name.
    uint32_t (*handle)(QKExternalHandlerList *list, QKObject *object, uint8_t kind, QKNameRef name,
                       QKParameter *parameters);
    bool (*list_handlers)(QKExternalHandlerList *list, uint32_t kind, QKStringRef &r_list);
    bool (*list_externals)(QKExternalHandlerList *list, QKStringRef &r_list);
    void (*destroy)(QKExternalHandlerList *list);
};

void QKExternalHostSet(const QKExternalHost *host);
const QKExternalHost *QKExternalHostGet();

// A table loaded with each non-empty line of the text in order; null when none of them
// registered a handler (or there is no host).
QKExternalHandlerList *QKExternalHostLoadLines(QKStringRef lines);
// The table's answer for a message; 10 without a table or a host.
uint32_t QKExternalHostHandle(QKExternalHandlerList *list, QKObject *object, uint8_t kind, QKNameRef name,
                              QKParameter *parameters);
void QKExternalHostDestroy(QKExternalHandlerList *list);
