// Script variables: the script globals (one list, newest first), the result variables that
// open makes ("QKresult", "QKurlresult", "QKdialogdata") and the message-box variable.
//
// Minimal form: the script core's variables and containers (issue 'Stack-file stream
// primitives, variables and containers, behaviours ...') are not built. A variable here is
// a name and one value; locals, containers, array elements and watched variables come with
// that issue.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

class QKExecutionContext;

constexpr uint32_t kQKVariableFlagMessageBox = 1u << 0;  // changes are shown in the message box
constexpr uint32_t kQKVariableFlagGlobal = 1u << 1;
constexpr uint32_t kQKVariableFlagEnvironment = 1u << 2; // a "$" global filled from the environment

// How set combines the new value with the content.
constexpr uint32_t kQKVariableSetInto = 0;
constexpr uint32_t kQKVariableSetBefore = 1;
constexpr uint32_t kQKVariableSetAfter = 2;

class QKVariable {
public:
    // A variable with that name and no value, outside the list of globals.
    static bool create(QKNameRef name, QKVariable *&r_variable);
    static bool createWithCString(const char *name, QKVariable *&r_variable);
    // The global of that name (caseless), made and pushed at the head of the list when there
    // is none; a new global named "$..." is first filled from the environment variable of
    // the rest of the name.
    static bool ensureGlobal(QKNameRef name, QKVariable *&r_variable);
    static bool ensureGlobalWithCString(const char *name, QKVariable *&r_variable);
    // Releases the name and value and frees the record (not unlinked from the globals).
    static void destroy(QKVariable *variable);

    // Replaces the value (retained); a null value empties the variable.
    bool setValue(QKValueRef value);
    bool setNativeString(const char *text);
    bool setReal(double value);
    bool setInteger(int32_t value);
    // Mode 0 replaces the content, 1 puts the value's text before it, 2 after it.
    bool set(QKExecutionContext *context, QKValueRef value, uint32_t mode);
    void clear();

    // Borrowed; the empty string when the variable holds nothing.
    QKValueRef getValue() const;
    bool copyValueRef(QKValueRef &r_value) const;
    // Borrowed; null when the variable holds nothing.
    QKValueRef peekValue() const { return m_value; }
    QKNameRef getName() const { return m_name; }
    QKVariable *getNext() const { return m_next; }

    void setFlags(uint32_t flags) { m_flags |= flags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }

private:
    QKVariable() = default;
    bool replace(QKValueRef value);

    QKVariable *m_next = nullptr;
    QKNameRef m_name = nullptr;
    QKValueRef m_value = nullptr;
    uint32_t m_flags = 0;
};

// The script globals, newest first.
extern QKVariable *QKglobals;
// The result variables; not in the list of globals.
extern QKVariable *QKresult;
extern QKVariable *QKurlresult;
extern QKVariable *QKdialogdata;

// The global of that name (caseless), or null.
QKVariable *QKVariableFindGlobal(QKNameRef name);
QKVariable *QKVariableFindGlobalWithCString(const char *name);
// Destroys every script global and empties the list.
void QKVariableDestroyGlobals();

// Shows a new value of the message-box variable.
//
// Minimal form: the message box stack is not built; with or without a user interface the
// value's text and a line feed go to the standard output stream.
void QKMessageBoxShow(QKVariable *variable, QKValueRef value);
