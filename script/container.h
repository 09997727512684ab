// Containers: a resolved variable and the key path of one element of its array, the short-
// lived result of evaluating a variable reference and the target of put, delete and by-
// reference parameters. Each operation forwards to the variable with the container's path.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "script/exec_value.h"
#include "util/cstring.h"

class QKExecutionContext;
class QKVariable;

// Room for a short key path in the caller's frame, so that a keyed read or store of a
// container that does not outlive the statement allocates no key array.
constexpr uint32_t kQKInlineKeyCount = 4;
struct QKInlineKeys {
    QKNameRef keys[kQKInlineKeyCount];
};

struct QKContainer {
    QKVariable *variable = nullptr; // borrowed
    QKNameRef *keys = nullptr;      // owned array of owned names; null without a path
    uint32_t key_count = 0;
    uint32_t case_sensitive = 0;    // used by setValue; 0 when the container is made

    // On the heap; createWithPath takes the key array over (also on failure).
    static bool create(QKVariable *variable, QKContainer *&r_container);
    static bool createWithPath(QKVariable *variable, QKNameRef *keys, uint32_t count, QKContainer *&r_container);
    // Releases the keys and frees their array (a record of the caller's).
    static void destroy(QKContainer &x_container);
    // destroy for a container whose keys may be the caller's inline room.
    static void destroy(QKContainer &x_container, const QKInlineKeys &inline_keys);
    // destroy, then frees the container; the pointer becomes null.
    static void free(QKContainer *&x_container);

    bool copyValue(QKExecutionContext &context, QKValueRef &r_value);
    bool evalExecValue(QKExecutionContext &context, QKExecValue &r_value);
    // Without synchronizing.
    bool setValue(QKValueRef value);
    bool set(QKExecutionContext &context, QKValueRef value, uint32_t mode);
    bool giveExecValue(QKExecutionContext &context, QKExecValue &x_value, uint32_t mode);
    bool remove(QKExecutionContext &context);
    bool replaceRange(QKExecutionContext &context, QKValueRef value, uint32_t start, uint32_t count);
    bool deleteRange(QKExecutionContext &context, uint32_t start, uint32_t count);

    // The plain setters' forms (no synchronization): empty, a native string, the empty
    // string, a real.
    bool clear();
    bool setNativeString(QKCharSpan text);
    bool setEmpty();
    bool setReal(double value);
};
