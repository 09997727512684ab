// Script variables. A variable holds an exec value, so a plain number or point costs no
// value; arrays are values like any other. Globals (the environment globals "$NAME", the
// message-box variable "msg", the arguments "$1" ... "$#"), handler locals and parameters,
// script locals and the engine's own variables ("QKresult" ...) are all QKVariable.
//
// Every change through set, give, modify and the range operations ends in synchronize,
// which writes environment globals back to the process environment and shows the
// message-box variable. The plain setters (setValue, setReal, ...) and remove do not.
//
// A variable marked unset was never given a value: it holds its own name, and getValueRef
// answers the name until clearUnsetFlag (the put command calls it before storing).
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "script/exec_value.h"
#include "util/cstring.h"

class QKExecutionContext;
class QKVarref;

// The debugger's count of watched variables (script/debugger_state.h): a store notifies
// the debugger only while it is not zero.
extern uint16_t QKwatchedvariablecount;

// Store modes: put into, after, before.
constexpr uint32_t kQKVariableSetInto = 0;
constexpr uint32_t kQKVariableSetAfter = 1;
constexpr uint32_t kQKVariableSetBefore = 2;

// Flags.
constexpr uint8_t kQKVariableFlagMessageBox = 0x01;  // every change is shown as the message box's text
constexpr uint8_t kQKVariableFlagEnvironment = 0x02; // mirrors a process environment variable
constexpr uint8_t kQKVariableFlagGlobal = 0x04;
constexpr uint8_t kQKVariableFlagDeferred = 0x08;    // an initialiser runs before the first use
constexpr uint8_t kQKVariableFlagUnset = 0x10;       // never given a value; holds its own name

// Encoded values (encode and decode).
constexpr uint8_t kQKVariableEncodedEmpty = 2;
constexpr uint8_t kQKVariableEncodedText = 3;
constexpr uint8_t kQKVariableEncodedNumber = 4;
constexpr uint8_t kQKVariableEncodedArray = 5;

class QKVariable;
// A deferred variable's initialiser: true on success.
typedef bool (*QKVariableInitializer)(void *argument, QKVariable *variable);

class QKVariable {
public:
    // A variable with a new reference to the name, no value, no flags.
    static bool create(QKNameRef name, QKVariable *&r_variable);
    static bool createWithCString(const char *name, QKVariable *&r_variable);
    // Flag deferred, no value; the initialiser runs once, at the first evaluation through a
    // reference.
    static bool createDeferred(QKNameRef name, QKVariableInitializer initializer, void *argument,
                               QKVariable *&r_variable);
    // Releases the name and the value and frees the record (a global is not unlinked).
    static void destroy(QKVariable *variable);

    // The global of the name, ignoring case; when absent it is made and put at the head of
    // the globals: a "$NAME" global takes the environment variable NAME as its value (none:
    // empty) and is flagged environment.
    static bool ensureGlobal(QKNameRef name, QKVariable *&r_variable);
    static bool ensureGlobalWithCString(const char *name, QKVariable *&r_variable);
    // Ignoring case; null when there is none.
    static QKVariable *findGlobal(QKNameRef name);
    static QKVariable *findGlobalWithCString(const char *name);

    // A reference node for a global or script variable: the deferred class for a deferred
    // variable; flag "plain" unless it is the message box or an environment variable.
    QKVarref *newVarref();

    // -----------------------------------------------------------------------------------
    // Reading. Value references handed out without "copy" are borrowed.

    bool isEmpty() const { return m_value.kind == kQKExecValueKindNone; }
    bool isArray() const;
    bool isUnset() const { return (m_flags & kQKVariableFlagUnset) != 0; }
    // The name's string while unset; the null value while empty; else the value (a plain
    // kind is made a value first, and kept so).
    QKValueRef getValueRef();
    bool copyValue(QKValueRef &r_value);
    bool copyValueRef(QKValueRef &r_value);
    // The element at the end of the key path (looked up ignoring case unless the context is
    // case-sensitive); the empty string when a key is missing or the value is no array. With
    // no keys the same as getValueRef.
    QKValueRef fetchElementAtPath(QKExecutionContext &context, const QKNameRef *keys, uint32_t count);
    // fetchElementAtPath of one key given as its native text.
    QKValueRef fetchElementWithKeyText(QKExecutionContext &context, const char *chars, uint32_t count);
    bool copyElementAtPath(QKExecutionContext &context, const QKNameRef *keys, uint32_t count, QKValueRef &r_value);
    // No keys: a copy of the held record; else the element as a value record.
    bool evalElementAtPath(QKExecutionContext &context, const QKNameRef *keys, uint32_t count,
                           QKExecValue &r_value);
    void copyExecValue(QKExecValue &r_value) const { QKExecValueCopy(m_value, r_value); }
    // The held record itself, no new reference.
    const QKExecValue &getExecValue() const { return m_value; }

    // -----------------------------------------------------------------------------------
    // Writing; each answers success and synchronizes after a successful change.

    // Mode into stores a copy of the value; after and before join (modify).
    bool set(QKExecutionContext &context, QKValueRef value, uint32_t mode = kQKVariableSetInto);
    bool setAtPath(QKExecutionContext &context, QKValueRef value, const QKNameRef *keys, uint32_t count,
                   uint32_t mode);
    // Consumes the record. Into without keys keeps a plain kind plain.
    bool giveExecValue(QKExecutionContext &context, QKExecValue &x_value, const QKNameRef *keys, uint32_t count,
                       uint32_t mode);
    // giveExecValue into the element of one key given as its native text, mode into.
    bool putExecValueAtKeyText(QKExecutionContext &context, QKExecValue &x_value, const char *chars, uint32_t count);
    // giveExecValue into the whole variable, inline (the "with" loop's store each round).
    void giveWholeExecValue(QKExecutionContext &context, QKExecValue &x_value) {
        assign(x_value);
        x_value = kQKExecValueNone;
        synchronize(context, true);
    }
    // After (1) or before (2) the content at the path, or the whole content: bytes are
    // joined when the new value is data and the content has no text beyond native
    // characters, else texts are joined. The content's string or data is changed in place
    // when the variable is its only owner.
    bool modify(QKExecutionContext &context, QKValueRef value, const QKNameRef *keys, uint32_t count, uint32_t mode);
    // Consumes the record; a record that gives neither data nor text sets the status back to
    // normal and fails.
    bool modifyWithExecValue(QKExecutionContext &context, QKExecValue &x_value, const QKNameRef *keys,
                             uint32_t count, uint32_t mode);
    // Code units of text (bytes when both are data, as modify decides) from start on.
    bool replaceRange(QKExecutionContext &context, QKValueRef value, uint32_t start, uint32_t count,
                      const QKNameRef *keys, uint32_t key_count);
    bool deleteRange(QKExecutionContext &context, uint32_t start, uint32_t count, const QKNameRef *keys,
                     uint32_t key_count);
    // No keys: empties the variable and, for an environment variable not named "$<digit>..."
    // or "$#", removes it from the process environment. Keys: removes that element of an
    // array. Never synchronizes.
    bool remove(QKExecutionContext &context, const QKNameRef *keys, uint32_t count);

    // Stores the value at the path without synchronizing: no keys replace the whole value;
    // else the content becomes a mutable array (an array in place, anything else dropped)
    // and intermediate arrays are made as needed.
    bool setElementAtPath(const QKNameRef *keys, uint32_t count, bool case_sensitive, QKValueRef value);
    // The mutable array of the variable's own that a keyed store changes, made of its
    // content as setElementAtPath says; null when memory runs out.
    QKArrayRef storableArray();

    // Environment write-back, the message box, and (with notify) the watched variables.
    // Inline: a plain variable with nothing watched, every store's case, makes no call.
    void synchronize(QKExecutionContext &context, bool notify) {
        if ((m_flags & (kQKVariableFlagEnvironment | kQKVariableFlagMessageBox)) != 0 ||
            (notify && QKwatchedvariablecount != 0))
            synchronizeChanges(context, notify);
    }
    // Clears the unset flag, emptying the variable when it still holds its own name.
    void clearUnsetFlag() {
        if (isUnset())
            clearUnsetFlagOfName();
    }
    // "put ... into" the whole variable: clearUnsetFlag, then giveExecValue without keys,
    // which cannot fail. The hot path of a script's stores.
    void putExecValue(QKExecutionContext &context, QKExecValue &x_value) {
        clearUnsetFlag();
        assign(x_value);
        x_value = kQKExecValueNone;
        synchronize(context, true);
    }

    // -----------------------------------------------------------------------------------
    // Plain setters for engine code: no synchronization.

    // Inline: the call path empties frame variables and "the result" on every call.
    void clear() { assign(kQKExecValueNone); }
    // A copy of the value, the kind following its type; null empties the variable.
    bool setValue(QKValueRef value);
    // Takes over the caller's reference (a value nobody else changes), the kind following
    // its type; null empties the variable.
    void takeValue(QKValueRef value);
    // One more reference to text that never changes, which is what a copy of it would be.
    void shareText(QKStringRef text) { assign({{QKValueRetain(text)}, kQKExecValueKindString}); }
    bool setReal(double value);
    bool setInteger(int32_t value);
    // A native string; setNativeString always answers success, assignNativeString tells
    // whether the string was made.
    bool setNativeString(QKCharSpan text);
    bool setNativeString(const char *cstring);
    bool assignNativeString(QKCharSpan text);
    // Takes heap characters (QKMemoryAllocate), freed in every case.
    bool grabNativeString(char *chars, uint32_t length);

    // -----------------------------------------------------------------------------------
    // The value in the stack-file primitives' form: a tag byte (2 empty, 3 text as a legacy
    // string value of width 4, 4 a double, 5 an array in the legacy array form). The bytes
    // come from QKMemoryAllocate. decode leaves the variable alone on failure.
    bool encode(void *&r_bytes, uint32_t &r_count);
    bool decode(const void *bytes, uint32_t count);

    // -----------------------------------------------------------------------------------

    QKNameRef getName() const { return m_name; }
    QKVariable *getNext() const { return m_next; }
    void setNext(QKVariable *next) { m_next = next; }
    uint8_t getFlags() const { return m_flags; }
    bool hasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
    void setFlags(uint8_t flags) { m_flags |= flags; }
    void clearFlags(uint8_t flags) { m_flags &= uint8_t(~flags); }

protected:
    QKVariable() = default;
    ~QKVariable() = default;
    QKVariable(const QKVariable &) = delete;
    QKVariable &operator=(const QKVariable &) = delete;

    // Replaces the held record by the given one (taken over). Only the value kinds hold a
    // reference to release.
    void assign(const QKExecValue &value) {
        if (m_value.kind <= kQKExecValueKindNumber && m_value.valueref != nullptr)
            QKValueRelease(m_value.valueref);
        m_value = value;
    }
    void synchronizeChanges(QKExecutionContext &context, bool notify);
    void clearUnsetFlagOfName();
    bool joinTextInPlace(QKValueRef value, uint32_t mode);
    bool modifyContent(QKExecutionContext &context, QKValueRef value, const QKNameRef *keys, uint32_t count,
                       uint32_t mode, bool replace, uint32_t start, uint32_t range_count);

    QKNameRef m_name = nullptr;
    QKExecValue m_value = kQKExecValueNone;
    QKVariable *m_next = nullptr;
    uint8_t m_flags = 0;
    // Made by createDeferred: the flag goes once the initialiser has run.
    bool m_deferred_record = false;
};

// A variable whose value an initialiser makes on first use.
class QKDeferredVariable : public QKVariable {
public:
    // Clears the flag and runs the initialiser, once; false when it fails.
    bool initialize();

private:
    friend class QKVariable;
    QKVariableInitializer m_initializer = nullptr;
    void *m_argument = nullptr;
};

// The script globals, newest first, linked through next.
extern QKVariable *QKglobals;
// The variables behind "the result", the url result and the dialog data; made by engine
// open, not in the globals list.
extern QKVariable *QKresult;
// Whether "the result" is empty: unset, or an empty string or name (a failed copy is not).
bool QKResultIsEmpty();
extern QKVariable *QKurlresult;
extern QKVariable *QKdialogdata;

// Destroys every global and empties the list (engine close).
void QKVariableDestroyGlobals();

// Whether a "$" name is one of the argument globals ("$<digit>..." and "$#"), which never
// reach the process environment.
bool QKVariableIsArgumentName(QKNameRef name);
