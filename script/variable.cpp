// Script variables: creation, the globals, reading, the three store modes, the joins of
// modify, synchronization, the plain setters, and the encoded form.
//
// Appends are how scripts build text, so modify works on the held string or data itself
// whenever the variable holds the only reference (the value library's MutableCopyAndRelease
// forms change a unique value in place): a loop of "put ... after" costs amortised constant
// time per character.
#include "script/variable.h"

#include <cstring>
#include <new>

#include "script/debugger_state.h"
#include "platform/services/file_streams.h"
#include "platform/services/system_services.h"
#include "script/debugger.h"
#include "script/execution_context.h"
#include "script/message_box.h"
#include "script/varref.h"
#include "formats/array_legacy.h"
#include "formats/stream_primitives.h"

// Keeps a script variable's content in one record, m_value, which is either a plain number or an
// owned reference to a value, and moves content in and out of it. Stores in the into mode replace
// the value or an array element; the other modes go through modify, which tries a quick text join
// and otherwise runs modifyContent. Element stores pass through storableArray, which first makes
// the held array mutable and the variable's own. set, setAtPath and modify end in synchronize when
// they succeed, while setters such as setValue and setReal only assign. Globals form a singly
// linked list from QKglobals, filled by ensureGlobal and taken down by QKVariableDestroyGlobals.
// encode and decode turn the value into a tagged byte form and back.
QKVariable *QKglobals = nullptr;
QKVariable *QKresult = nullptr;

// Null, an empty string and an empty name count as empty here. A number never does, so a result of
// 0 is not empty, and a value that cannot be copied is reported as not empty.
bool QKResultIsEmpty() {
    if (QKresult == nullptr || QKresult->isEmpty())
        return true;
    QKValueRef value = nullptr;
    if (!QKresult->copyValueRef(value))
        return false;
    uint32_t type = QKValueGetTypeCode(value);
    bool empty = type == kQKValueTypeCodeNull ||
                 (type == kQKValueTypeCodeString && QKStringIsEmpty(static_cast<QKStringRef>(value))) ||
                 (type == kQKValueTypeCodeName && QKNameIsEmpty(static_cast<QKNameRef>(value)));
    // copyValueRef hands out a retained reference, so it has to be given back once the type has
    // been tested.
    QKValueRelease(value);
    return empty;
}
QKVariable *QKurlresult = nullptr;
QKVariable *QKdialogdata = nullptr;

// ---------------------------------------------------------------------------------------
// Creation and the globals.

bool QKVariable::create(QKNameRef name, QKVariable *&r_variable) {
    // The variable is not linked into the globals; ensureGlobal does that itself. The caller owns
    // it and must end it with destroy, and r_variable is left untouched on failure.
    QKVariable *v = new (std::nothrow) QKVariable;
    if (v == nullptr)
        return QKErrorThrow(kQKErrorOutOfMemory);
    v->m_name = QKValueRetain(name);
    r_variable = v;
    return true;
}

static bool NameWithCString(const char *cstring, QKNameRef &r_name) {
    return QKNameCreateWithNativeChars(cstring, uint32_t(strlen(cstring)), r_name);
}

bool QKVariable::createWithCString(const char *name, QKVariable *&r_variable) {
    QKNameRef n = nullptr;
    if (!NameWithCString(name, n))
        return false;
    bool ok = create(n, r_variable);
    // create retained the name for the variable, so the reference made here is dropped whether or
    // not create succeeded.
    QKValueRelease(n);
    return ok;
}

// The argument is stored as given and handed to the initializer later, so whatever it points to
// must stay valid until initialize has run.
bool QKVariable::createDeferred(QKNameRef name, QKVariableInitializer initializer, void *argument,
                                QKVariable *&r_variable) {
    QKDeferredVariable *v = new (std::nothrow) QKDeferredVariable;
    if (v == nullptr)
        return QKErrorThrow(kQKErrorOutOfMemory);
    v->m_name = QKValueRetain(name);
    v->m_flags = kQKVariableFlagDeferred;
    // Recorded apart from the deferred flag because initialize clears that flag while the object
    // remains a QKDeferredVariable. destroy relies on this field to delete the object as the type
    // it was created with.
    v->m_deferred_record = true;
    v->m_initializer = initializer;
    v->m_argument = argument;
    r_variable = v;
    return true;
}

// Does not unlink the variable from the globals list; a caller destroying a listed one must have
// taken its next pointer first, as QKVariableDestroyGlobals does.
void QKVariable::destroy(QKVariable *variable) {
    if (variable == nullptr)
        return;
    QKExecValueClear(variable->m_value);
    QKValueRelease(variable->m_name);
    if (variable->m_deferred_record)
        delete static_cast<QKDeferredVariable *>(variable);
    else
        delete variable;
}

bool QKDeferredVariable::initialize() {
    if (!hasFlag(kQKVariableFlagDeferred))
        return true;
    // Cleared before the initializer runs, so it runs at most once: a nested call made from inside
    // it returns true at once, and a failed initializer is not tried again.
    clearFlags(kQKVariableFlagDeferred);
    return m_initializer == nullptr || m_initializer(m_argument, this);
}

// Walks the list from its head and returns a borrowed pointer. The cost grows with the number of
// globals, so a caller that needs the variable often does better to keep the pointer.
QKVariable *QKVariable::findGlobal(QKNameRef name) {
    for (QKVariable *v = QKglobals; v != nullptr; v = v->m_next)
        if (QKNameIsEqualTo(v->m_name, name))
            return v;
    return nullptr;
}

QKVariable *QKVariable::findGlobalWithCString(const char *name) {
    QKNameRef n = nullptr;
    if (!NameWithCString(name, n))
        return nullptr;
    QKVariable *found = findGlobal(n);
    QKValueRelease(n);
    return found;
}

// "$NAME" without its "$"; null for any other name.
static bool EnvironmentNameOf(QKNameRef name, QKStringRef &r_name) {
    QKStringRef text = QKNameGetString(name);
    uint32_t length = QKStringGetLength(text);
    if (length < 2 || QKStringGetCharAtIndex(text, 0) != '$')
        return false;
    return QKStringCopySubstring(text, 1, length - 1, r_name);
}

// Only the character after the "$" is looked at: "$1", "$12" and "$#" are argument names, and so
// is "$1abc", while "$HOME" is not. Variables with such names carry the environment flag too, but
// remove and synchronizeChanges use this test to keep them from changing the process environment.
bool QKVariableIsArgumentName(QKNameRef name) {
    QKStringRef text = QKNameGetString(name);
    if (QKStringGetLength(text) < 2 || QKStringGetCharAtIndex(text, 0) != '$')
        return false;
    char16_t c = QKStringGetCharAtIndex(text, 1);
    return (c >= '0' && c <= '9') || c == '#';
}

// Returns the existing global when there is one, so a name appears in the list once. A new
// variable is linked in last, after its flags and first value are set, and a failed creation
// leaves the list as it was.
bool QKVariable::ensureGlobal(QKNameRef name, QKVariable *&r_variable) {
    if (QKVariable *found = findGlobal(name)) {
        r_variable = found;
        return true;
    }
    QKVariable *v = nullptr;
    if (!create(name, v))
        return false;
    QKStringRef environment_name = nullptr;
    if (QKStringGetLength(QKNameGetString(name)) > 0 && QKStringGetCharAtIndex(QKNameGetString(name), 0) == '$') {
        v->m_flags |= kQKVariableFlagEnvironment;
        QKStringRef value = nullptr;
        if (EnvironmentNameOf(name, environment_name) && QKSystemGetEnvironmentVariable(environment_name, value)) {
            QKExecValue record = kQKExecValueNone;
            QKExecValueFromValue(record, value);
            // Assigned directly, without synchronize, so a value just read from the environment is
            // not written straight back to it. The record takes over the reference in value.
            v->assign(record);
        }
        QKValueRelease(environment_name);
    }
    v->m_flags |= kQKVariableFlagGlobal;
    v->m_next = QKglobals;
    QKglobals = v;
    r_variable = v;
    return true;
}

bool QKVariable::ensureGlobalWithCString(const char *name, QKVariable *&r_variable) {
    QKNameRef n = nullptr;
    if (!NameWithCString(name, n))
        return false;
    bool ok = ensureGlobal(n, r_variable);
    QKValueRelease(n);
    return ok;
}

void QKVariableDestroyGlobals() {
    while (QKglobals != nullptr) {
        // Read before destroy, which frees the object holding the pointer.
        QKVariable *next = QKglobals->getNext();
        QKVariable::destroy(QKglobals);
        QKglobals = next;
    }
}

QKVarref *QKVariable::newVarref() {
    // The choice follows the flag at this moment: a deferred variable whose initialize has already
    // run has lost the flag and gets an ordinary reference.
    QKVarref *ref = hasFlag(kQKVariableFlagDeferred) ? new QKDeferredVarref(this) : new QKVarref(this);
    // Message box and environment variables are the ones for which synchronizeChanges has work to
    // do outside the variable, and this test keeps the plain mark for variables without such work.
    if (ref != nullptr && !hasFlag(kQKVariableFlagMessageBox | kQKVariableFlagEnvironment))
        ref->flags |= kQKVarrefFlagPlain;
    return ref;
}

// ---------------------------------------------------------------------------------------
// Reading.

// The held value reference of a value kind (none and plain kinds: null).
static QKValueRef HeldValue(const QKExecValue &record) {
    return QKExecValueIsValueKind(record.kind) ? record.valueref : nullptr;
}

// Reads the type code straight from the top bits of the flags word. The value must not be null;
// IsType is the form that accepts null.
static uint32_t TypeOf(QKValueRef value) {
    return value->flags >> kQKValueTypeCodeShift;
}

static bool IsType(QKValueRef value, uint32_t type) {
    return value != nullptr && TypeOf(value) == type;
}

bool QKVariable::isArray() const {
    return IsType(HeldValue(m_value), kQKValueTypeCodeArray);
}

// Returns a borrowed reference that holds only while the variable keeps its value; callers that
// need it longer retain it, as copyValue does. An unset variable reads as its own name, so an
// unset foo gives the text "foo", while one that is set but holds nothing gives null.
QKValueRef QKVariable::getValueRef() {
    if (isUnset())
        return QKNameGetString(m_name);
    if (m_value.kind == kQKExecValueKindNone)
        return kQKNull;
    if (!QKExecValueIsValueKind(m_value.kind)) {
        // A plain kind becomes a value once and stays one.
        QKExecutionContext context;
        QKValueRef value = nullptr;
        if (!QKExecValueToValue(context, m_value.kind, &m_value, value))
            return kQKNull;
        // The record now owns the new value, so later reads take the short way out. This is why
        // the method cannot be const: reading a variable holding the integer 5 changes the kind of
        // its record.
        m_value.valueref = value;
        m_value.kind = kQKExecValueKindValue;
    }
    return m_value.valueref;
}

bool QKVariable::copyValue(QKValueRef &r_value) {
    r_value = QKValueRetain(getValueRef());
    return true;
}

bool QKVariable::copyValueRef(QKValueRef &r_value) {
    return copyValue(r_value);
}

// Borrowed, like getValueRef. A missing key, or a variable that holds no array, reads as the empty
// string and not as an error, so callers cannot tell a missing element from an empty one.
QKValueRef QKVariable::fetchElementAtPath(QKExecutionContext &context, const QKNameRef *keys, uint32_t count) {
    if (count == 0)
        return getValueRef();
    QKValueRef element = nullptr;
    if (!isArray() ||
        !QKArrayFetchValueOnPath(m_value.arrayref, context.caseSensitive, keys, count, element))
        return kQKEmptyString;
    return element;
}

QKValueRef QKVariable::fetchElementWithKeyText(QKExecutionContext &context, const char *chars, uint32_t count) {
    QKValueRef element = nullptr;
    // The hash is caseless even when the comparison is case-sensitive. putExecValueAtKeyText
    // hashes the same way, and the two must stay alike or a stored key would not be found again.
    if (!isArray() ||
        !QKArrayFetchValueWithNativeChars(m_value.arrayref, context.caseSensitive, chars, count,
                                          QKNativeCharsHash(chars, count, kQKStringOptionCaseless), element))
        return kQKEmptyString;
    return element;
}

bool QKVariable::copyElementAtPath(QKExecutionContext &context, const QKNameRef *keys, uint32_t count,
                                   QKValueRef &r_value) {
    r_value = QKValueRetain(fetchElementAtPath(context, keys, count));
    return true;
}

bool QKVariable::evalElementAtPath(QKExecutionContext &context, const QKNameRef *keys, uint32_t count,
                                   QKExecValue &r_value) {
    // The whole value is copied as a record, which lets a plain number stay plain; going through
    // getValueRef would turn it into a value object first.
    if (count == 0) {
        copyExecValue(r_value);
        return true;
    }
    QKExecValueSetValue(r_value, fetchElementAtPath(context, keys, count));
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing.

bool QKVariable::setElementAtPath(const QKNameRef *keys, uint32_t count, bool case_sensitive, QKValueRef value) {
    if (count == 0) {
        QKExecValue record = kQKExecValueNone;
        // assign takes over a reference, so one is retained for it and the caller keeps its own.
        QKExecValueFromValue(record, QKValueRetain(value));
        assign(record);
        return true;
    }
    QKArrayRef array = storableArray();
    return array != nullptr && QKArrayStoreValueOnPath(array, case_sensitive, keys, count, value);
}

// Returns the variable's own array, ready to be changed, or null when none could be made. The
// pointer is borrowed from m_value and must not be released. Content that is not an array is
// discarded: a variable holding 5 becomes an empty array before the element goes in.
QKArrayRef QKVariable::storableArray() {
    QKArrayRef array = nullptr;
    if (m_value.kind == kQKExecValueKindArray && m_value.arrayref->references == 1 &&
        (m_value.arrayref->flags & (kQKArrayFlagMutable | kQKValueFlagInterned)) == kQKArrayFlagMutable) {
        // Mutable and the variable's alone already, as every store after the first finds it.
        array = m_value.arrayref;
    } else if (isArray()) {
        // The variable's own reference goes in: a unique array is made mutable in place.
        if (!QKArrayMutableCopyAndRelease(m_value.arrayref, array))
            return nullptr;
        // The kind is set along with the pointer because an array may arrive under another value
        // kind; the quick test above accepts only the array kind, so without this each later store
        // would come through here again.
        m_value.arrayref = array;
        m_value.kind = kQKExecValueKindArray;
    } else {
        if (!QKArrayCreateMutable(array))
            return nullptr;
        QKExecValue record = kQKExecValueNone;
        record.arrayref = array;
        record.kind = kQKExecValueKindArray;
        assign(record);
    }
    return array;
}

// Consumes x_value, which is none on return whatever the outcome. The conversion comes before
// storableArray, so a value that cannot be made leaves the variable's old content in place.
bool QKVariable::putExecValueAtKeyText(QKExecutionContext &context, QKExecValue &x_value, const char *chars,
                                       uint32_t count) {
    QKValueRef value = nullptr;
    bool made = QKExecValueToValue(context, x_value.kind, &x_value, value);
    x_value = kQKExecValueNone;
    if (!made)
        return false;
    QKArrayRef array = storableArray();
    bool ok = array != nullptr &&
              QKArrayStoreValueWithNativeChars(array, context.caseSensitive, chars, count,
                                               QKNativeCharsHash(chars, count, kQKStringOptionCaseless), value);
    // The store does not take over this reference, so it is released after success and failure
    // alike.
    QKValueRelease(value);
    if (ok)
        synchronize(context, true);
    return ok;
}

// The caller keeps its reference to value: setValue stores what QKValueCopy returns. The before
// and after modes are passed to modify, which synchronizes for itself.
bool QKVariable::set(QKExecutionContext &context, QKValueRef value, uint32_t mode) {
    if (mode != kQKVariableSetInto)
        return modify(context, value, nullptr, 0, mode);
    if (!setValue(value))
        return false;
    synchronize(context, true);
    return true;
}

bool QKVariable::setAtPath(QKExecutionContext &context, QKValueRef value, const QKNameRef *keys, uint32_t count,
                           uint32_t mode) {
    if (mode != kQKVariableSetInto)
        return modify(context, value, keys, count, mode);
    QKValueRef copy = nullptr;
    // Copied before the variable is touched, so a failed copy changes nothing.
    if (!QKValueCopy(value, copy))
        return false;
    bool ok = setElementAtPath(keys, count, context.caseSensitive, copy);
    QKValueRelease(copy);
    if (ok)
        synchronize(context, true);
    return ok;
}

// Unlike set and setAtPath, this takes the value over from the caller's record, which saves a
// copy.
bool QKVariable::giveExecValue(QKExecutionContext &context, QKExecValue &x_value, const QKNameRef *keys,
                               uint32_t count, uint32_t mode) {
    if (mode != kQKVariableSetInto)
        return modifyWithExecValue(context, x_value, keys, count, mode);
    if (count == 0) {
        giveWholeExecValue(context, x_value);
        return true;
    }
    QKValueRef value = nullptr;
    bool made = QKExecValueToValue(context, x_value.kind, &x_value, value);
    // The conversion has taken over the content, so the record is emptied to keep the caller from
    // releasing it a second time.
    x_value = kQKExecValueNone;
    if (!made)
        return false;
    bool ok = setElementAtPath(keys, count, context.caseSensitive, value);
    QKValueRelease(value);
    if (ok)
        synchronize(context, true);
    return ok;
}

bool QKVariable::modifyWithExecValue(QKExecutionContext &context, QKExecValue &x_value, const QKNameRef *keys,
                                     uint32_t count, uint32_t mode) {
    QKValueRef value = nullptr;
    // Data is passed on as data so that modifyContent can join bytes to bytes. Everything else
    // becomes text here, so a record holding the number 12 is joined as its text.
    if (QKExecValueIsValueKind(x_value.kind) && IsType(x_value.valueref, kQKValueTypeCodeData)) {
        value = x_value.valueref;
    } else {
        QKStringRef text = nullptr;
        if (!context.convertExecValue(x_value.kind, &x_value, kQKExecValueKindString, &text)) {
            x_value = kQKExecValueNone;
            // The conversion error is withdrawn from the context; the caller learns of the failure
            // from the false result alone.
            context.status = kQKExecutionStatusNormal;
            return false;
        }
        value = text;
    }
    x_value = kQKExecValueNone;
    bool ok = modify(context, value, keys, count, mode);
    QKValueRelease(value);
    return ok;
}

// The common case of "put ... after" kept short: a text joined to the variable's own string
// while it alone holds it and it is mutable already; no conversion and no copy.
bool QKVariable::joinTextInPlace(QKValueRef value, uint32_t mode) {
    if (!QKExecValueIsValueKind(m_value.kind))
        return false;
    QKValueRef held = m_value.valueref;
    // A second holder would see its string change, so the count must be exactly 1. Joining a
    // string to itself is refused too, as it would be read while it is being altered.
    if (held->references != 1 || TypeOf(held) != kQKValueTypeCodeString || held == value)
        return false;
    QKStringRef string = static_cast<QKStringRef>(held);
    uint32_t type = TypeOf(value);
    QKStringRef text = type == kQKValueTypeCodeString ? static_cast<QKStringRef>(value)
                       : type == kQKValueTypeCodeName  ? QKNameGetString(static_cast<QKNameRef>(value))
                                                       : nullptr;
    if (text == nullptr || !QKStringIsMutable(string))
        return false;
    return mode == kQKVariableSetBefore ? QKStringPrepend(string, text) : QKStringAppend(string, text);
}

bool QKVariable::modify(QKExecutionContext &context, QKValueRef value, const QKNameRef *keys, uint32_t count,
                        uint32_t mode) {
    if (count == 0 && joinTextInPlace(value, mode)) {
        synchronize(context, true);
        return true;
    }
    return modifyContent(context, value, keys, count, mode, false, 0, 0);
}

bool QKVariable::replaceRange(QKExecutionContext &context, QKValueRef value, uint32_t start, uint32_t count,
                              const QKNameRef *keys, uint32_t key_count) {
    // The into mode is only a filler here: Edit tests the replace flag first and never looks at
    // the mode.
    return modifyContent(context, value, keys, key_count, kQKVariableSetInto, true, start, count);
}

bool QKVariable::deleteRange(QKExecutionContext &context, uint32_t start, uint32_t count, const QKNameRef *keys,
                             uint32_t key_count) {
    // The empty replacement has to match the content's type. Deleting from data with an empty
    // string would make JoinsAsData answer no, and the data would come back as a string.
    QKValueRef content = key_count == 0 ? HeldValue(m_value) : fetchElementAtPath(context, keys, key_count);
    QKValueRef empty = IsType(content, kQKValueTypeCodeData) ? static_cast<QKValueRef>(kQKEmptyData)
                                                              : static_cast<QKValueRef>(kQKEmptyString);
    return replaceRange(context, empty, start, count, keys, key_count);
}

// ---------------------------------------------------------------------------------------
// The joins. The content (the element at the path, or the whole value) becomes mutable data
// or a mutable string, takes the new bytes or text, and goes back where it came from.

// Data joins data unless the content is text with characters outside the native set.
static bool JoinsAsData(QKValueRef value, const QKExecValue *whole, QKValueRef element) {
    if (!IsType(value, kQKValueTypeCodeData))
        return false;
    QKValueRef content = whole != nullptr ? HeldValue(*whole) : element;
    if (content == nullptr)
        return true;
    if (IsType(content, kQKValueTypeCodeString))
        return QKStringCanBeNative(static_cast<QKStringRef>(content));
    if (IsType(content, kQKValueTypeCodeName))
        return QKStringCanBeNative(QKNameGetString(static_cast<QKNameRef>(content)));
    return true;
}

// Mutable data or a mutable string of a value's bytes or text; empty when it has none.
static bool MutableDataOf(QKExecutionContext &context, QKValueRef value, QKValueRef &r_result) {
    QKDataRef data = nullptr, result = nullptr;
    if (value != nullptr && context.convertToData(value, data)) {
        if (QKDataMutableCopyAndRelease(data, result)) {
            r_result = result;
            return true;
        }
        // The copy-and-release forms consume their argument only on success, so after a failure
        // the reference is still this function's to drop. The fallback is then an empty value.
        QKValueRelease(data);
    }
    if (!QKDataCreateMutable(0, result))
        return false;
    r_result = result;
    return true;
}

static bool MutableStringOf(QKExecutionContext &context, QKValueRef value, QKValueRef &r_result) {
    QKStringRef string = nullptr, result = nullptr;
    if (value != nullptr && context.convertToString(value, string)) {
        if (QKStringMutableCopyAndRelease(string, result)) {
            r_result = result;
            return true;
        }
        QKValueRelease(string);
    }
    if (!QKStringCreateMutable(0, result))
        return false;
    r_result = result;
    return true;
}

// The content as a mutable value of the join's type, consuming the record given (the
// variable's own, for the whole value, so that a unique string or data changes in place).
static bool MutableContent(QKExecutionContext &context, bool as_data, QKExecValue &x_content, QKValueRef &r_result) {
    QKValueRef held = HeldValue(x_content);
    if (as_data && IsType(held, kQKValueTypeCodeData)) {
        QKDataRef data = nullptr;
        if (!QKDataMutableCopyAndRelease(static_cast<QKDataRef>(held), data))
            return false;
        // The reference was consumed by the copy, so the record is emptied; otherwise its owner
        // would release the same data again.
        x_content = kQKExecValueNone;
        r_result = data;
        return true;
    }
    if (!as_data && IsType(held, kQKValueTypeCodeString)) {
        QKStringRef string = nullptr;
        if (!QKStringMutableCopyAndRelease(static_cast<QKStringRef>(held), string))
            return false;
        x_content = kQKExecValueNone;
        r_result = string;
        return true;
    }
    QKValueRef value = nullptr;
    // With no content, value stays null and the helpers below start from an empty result.
    if (x_content.kind == kQKExecValueKindNone)
        QKExecValueClear(x_content);
    else if (!QKExecValueToValue(context, x_content.kind, &x_content, value))
        return false;
    x_content = kQKExecValueNone;
    bool ok = as_data ? MutableDataOf(context, value, r_result) : MutableStringOf(context, value, r_result);
    QKValueRelease(value);
    return ok;
}

// Appends, prepends or replaces a range with the addition.
static bool Edit(bool as_data, QKValueRef target, QKValueRef addition, uint32_t mode, bool replace, uint32_t start,
                 uint32_t count) {
    if (as_data) {
        QKDataRef data = static_cast<QKDataRef>(target), more = static_cast<QKDataRef>(addition);
        if (replace) {
            uint32_t length = QKDataGetByteCount(data);
            uint32_t from = start < length ? start : length;
            // The range is cut to the data without adding start and count, which could overflow.
            // With 10 bytes, start 8 and count 5 give from 8 and n 2; start 12 gives from 10 and n
            // 0, which inserts at the end.
            uint32_t n = count < length - from ? count : length - from;
            return QKDataReplace(data, from, n, more);
        }
        return mode == kQKVariableSetBefore ? QKDataPrepend(data, more) : QKDataAppend(data, more);
    }
    QKStringRef string = static_cast<QKStringRef>(target), more = static_cast<QKStringRef>(addition);
    if (replace)
        return QKStringReplace(string, start, count, more);
    return mode == kQKVariableSetBefore ? QKStringPrepend(string, more) : QKStringAppend(string, more);
}

// The shared path of modify, replaceRange and deleteRange: decide between bytes and text, prepare
// the addition, make the content mutable, edit it, then store and synchronize. The range arguments
// matter only when replace is true.
bool QKVariable::modifyContent(QKExecutionContext &context, QKValueRef value, const QKNameRef *keys,
                               uint32_t count, uint32_t mode, bool replace, uint32_t start, uint32_t range_count) {
    QKValueRef element = count != 0 ? fetchElementAtPath(context, keys, count) : nullptr;
    bool as_data = JoinsAsData(value, count == 0 ? &m_value : nullptr, element);
    // The addition first: when it cannot be had the variable stays as it was.
    QKValueRef addition = nullptr;
    if (as_data) {
        // The extra reference also covers a variable's data being joined to itself: the count is
        // then above one, so making the content mutable yields a separate copy and the addition
        // stays unchanged during the edit.
        addition = QKValueRetain(value);
    } else {
        QKStringRef text = nullptr;
        if (!context.convertToString(value, text))
            return false;
        addition = text;
    }
    QKValueRef target = nullptr;
    bool ok;
    if (count == 0) {
        ok = MutableContent(context, as_data, m_value, target);
        if (ok) {
            QKExecValue record = kQKExecValueNone;
            QKExecValueFromValue(record, target);
            // The target goes back into the variable before it is edited, so the variable is not
            // left empty if the edit fails. From here m_value owns it and target is only a
            // borrowed pointer, which is why the release below is for elements alone.
            assign(record);
        }
    } else {
        QKExecValue copy = kQKExecValueNone;
        // The array goes on holding the element while this record is worked on, so the edit is
        // made on a separate value and shows in the array only once setElementAtPath has stored
        // it.
        QKExecValueSetValue(copy, element);
        ok = MutableContent(context, as_data, copy, target);
        QKExecValueClear(copy);
    }
    ok = ok && Edit(as_data, target, addition, mode, replace, start, range_count);
    if (ok && count != 0)
        ok = setElementAtPath(keys, count, context.caseSensitive, target);
    if (count != 0)
        QKValueRelease(target);
    QKValueRelease(addition);
    if (ok)
        synchronize(context, true);
    return ok;
}

// Removing from a variable that holds no array succeeds without doing anything. Removing the whole
// of an environment variable also unsets it in the process, except for argument names such as
// "$1".
bool QKVariable::remove(QKExecutionContext &context, const QKNameRef *keys, uint32_t count) {
    if (count == 0) {
        clear();
        QKStringRef environment_name = nullptr;
        if (hasFlag(kQKVariableFlagEnvironment) && !QKVariableIsArgumentName(m_name) &&
            EnvironmentNameOf(m_name, environment_name)) {
            QKSystemUnsetEnvironmentVariable(environment_name);
            QKValueRelease(environment_name);
        }
        return true;
    }
    if (!isArray())
        return true;
    QKArrayRef array = nullptr;
    // Made the variable's own and mutable before the removal, so another holder of the same array
    // keeps the element.
    if (!QKArrayMutableCopyAndRelease(m_value.arrayref, array))
        return false;
    m_value.arrayref = array;
    m_value.kind = kQKExecValueKindArray;
    return QKArrayRemoveValueOnPath(array, context.caseSensitive, keys, count);
}

// Carries a finished store to the outside: the process environment for a "$" variable, or the
// message box. It must run after the new value is in m_value, because it reads the value back from
// there. Text that cannot be made is skipped silently, and the watchers are still told.
void QKVariable::synchronizeChanges(QKExecutionContext &context, bool notify) {
    if (hasFlag(kQKVariableFlagEnvironment) && !QKVariableIsArgumentName(m_name)) {
        QKStringRef environment_name = nullptr, text = nullptr;
        if (EnvironmentNameOf(m_name, environment_name) && context.convertToString(getValueRef(), text))
            QKSystemSetEnvironmentVariable(environment_name, text);
        QKValueRelease(text);
        QKValueRelease(environment_name);
    } else if (hasFlag(kQKVariableFlagMessageBox)) {
        QKStringRef text = nullptr;
        if (context.convertToString(getValueRef(), text))
            QKMessageBoxShow(context, text);
        QKValueRelease(text);
    }
    // The count is tested first so that ordinary stores pay nothing for the debugger while no
    // variable is watched.
    if (notify && QKwatchedvariablecount != 0)
        QKDebuggerNotifyVariableChange(context, m_name, hasFlag(kQKVariableFlagGlobal), m_value);
}

// An unset variable reads as its own name, so content equal to that name, ignoring case, is taken
// as no content and cleared: a variable foo holding "Foo" ends up cleared, while one holding "bar"
// keeps its value.
void QKVariable::clearUnsetFlagOfName() {
    clearFlags(kQKVariableFlagUnset);
    QKValueRef held = HeldValue(m_value);
    QKStringRef text = IsType(held, kQKValueTypeCodeString) ? static_cast<QKStringRef>(held)
                       : IsType(held, kQKValueTypeCodeName) ? QKNameGetString(static_cast<QKNameRef>(held))
                                                            : nullptr;
    if (text != nullptr && QKStringIsEqualTo(text, QKNameGetString(m_name), kQKStringOptionCaseless))
        clear();
}

// ---------------------------------------------------------------------------------------
// Plain setters.

bool QKVariable::setValue(QKValueRef value) {
    if (value == nullptr) {
        clear();
        return true;
    }
    QKValueRef copy = nullptr;
    if (!QKValueCopy(value, copy))
        return false;
    QKExecValue record = kQKExecValueNone;
    QKExecValueFromValue(record, copy);
    assign(record);
    return true;
}

// Takes over the caller's reference without copying, so the caller must not release it afterwards.
// Null leaves the variable holding nothing.
void QKVariable::takeValue(QKValueRef value) {
    QKExecValue record = kQKExecValueNone;
    if (value != nullptr)
        QKExecValueFromValue(record, value);
    assign(record);
}

bool QKVariable::setReal(double value) {
    // The number and kind written as they are: a record cleared first and then read back
    // whole would load sixteen bytes just after an eight-byte store of the number.
    QKExecValue record;
    QKExecValueSetDouble(record, value);
    assign(record);
    return true;
}

bool QKVariable::setInteger(int32_t value) {
    QKExecValue record = kQKExecValueNone;
    record.int_value = value;
    record.kind = kQKExecValueKindInteger;
    assign(record);
    return true;
}

// The string is built before the variable is touched, so on failure the old value stays.
bool QKVariable::assignNativeString(QKCharSpan text) {
    QKStringRef string = nullptr;
    if (!QKStringCreateWithNativeChars(text.chars, text.length, string))
        return false;
    QKExecValue record = kQKExecValueNone;
    QKExecValueFromValue(record, string);
    assign(record);
    return true;
}

bool QKVariable::setNativeString(QKCharSpan text) {
    assignNativeString(text);
    return true;
}

bool QKVariable::setNativeString(const char *cstring) {
    QKCharSpan span;
    span.assignCString(cstring);
    return setNativeString(span);
}

// Takes over the buffer in every case: the new string owns it on success, and it is freed here on
// failure. It must therefore come from the allocator that QKMemoryDeallocate serves.
bool QKVariable::grabNativeString(char *chars, uint32_t length) {
    QKStringRef string = nullptr;
    if (!QKStringCreateWithNativeCharsAndRelease(chars, length, string)) {
        QKMemoryDeallocate(chars);
        return false;
    }
    QKExecValue record = kQKExecValueNone;
    QKExecValueFromValue(record, string);
    assign(record);
    return true;
}

// ---------------------------------------------------------------------------------------
// The encoded form.

static QKStreamStatus WriteTag(uint8_t tag, QKFileHandle *stream) {
    return QKStreamWriteUInt8(tag, stream);
}

// Every numeric kind is written as one 64-bit float, which holds any 32-bit integer exactly. The
// original kind is lost: the integer 5 decodes as the double 5.
static QKStreamStatus EncodeNumber(double number, QKFileHandle *stream) {
    QKStreamStatus status = WriteTag(kQKVariableEncodedNumber, stream);
    return status != kQKStreamOk ? status : QKStreamWriteFloat64(number, stream);
}

static QKStreamStatus EncodeValue(QKValueRef value, QKFileHandle *stream) {
    QKStreamStatus status;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
        return WriteTag(kQKVariableEncodedEmpty, stream);
    case kQKValueTypeCodeNumber:
        return EncodeNumber(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)), stream);
    case kQKValueTypeCodeArray:
        status = WriteTag(kQKVariableEncodedArray, stream);
        return status != kQKStreamOk ? status : QKArrayWriteLegacy(static_cast<QKArrayRef>(value), stream);
    case kQKValueTypeCodeData: {
        // The bytes as they are, in the text's form: they read back as native text.
        QKDataRef data = static_cast<QKDataRef>(value);
        QKCharSpan bytes;
        bytes.chars = reinterpret_cast<const char *>(QKDataGetBytePtr(data));
        bytes.length = QKDataGetByteCount(data);
        status = WriteTag(kQKVariableEncodedText, stream);
        return status != kQKStreamOk ? status : QKStreamWriteCStringOfWidth(bytes, stream, 4, true);
    }
    // Names, strings and any remaining types are written as text. The last two arguments of the
    // string write must match those of the read in DecodeValue, or the length would be misread.
    default: {
        QKStringRef text = nullptr;
        if (!QKValueCopyAsString(value, text))
            return kQKStreamError;
        status = WriteTag(kQKVariableEncodedText, stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteStringValue(text, stream, false, 4);
        QKValueRelease(text);
        return status;
    }
    }
}

bool QKVariable::encode(void *&r_bytes, uint32_t &r_count) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    if (stream == nullptr)
        return false;
    QKStreamStatus status;
    // Switches on the record and not on getValueRef, so numbers are written without becoming
    // values, and a variable with no content is written as empty even when reading it would give
    // its name.
    switch (m_value.kind) {
    case kQKExecValueKindNone:
        status = WriteTag(kQKVariableEncodedEmpty, stream);
        break;
    case kQKExecValueKindUnsignedInteger:
        status = EncodeNumber(m_value.uint_value, stream);
        break;
    case kQKExecValueKindInteger:
        status = EncodeNumber(m_value.int_value, stream);
        break;
    case kQKExecValueKindDouble:
        status = EncodeNumber(m_value.double_value, stream);
        break;
    case kQKExecValueKindFloat:
        status = EncodeNumber(m_value.float_value, stream);
        break;
    default:
        status = EncodeValue(getValueRef(), stream);
        break;
    }
    void *bytes = nullptr;
    uint32_t count = 0;
    // The stream is closed before the write status is examined, because only closing yields the
    // buffer, which must be freed if a write failed. On success the caller owns the bytes and
    // frees them with QKMemoryDeallocate.
    if (QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) != kQKStreamOk)
        return false;
    if (status != kQKStreamOk) {
        QKMemoryDeallocate(bytes);
        return false;
    }
    r_bytes = bytes;
    r_count = count;
    return true;
}

// Reads the encoded value into the record; nothing is handed out on failure.
static QKStreamStatus DecodeValue(QKFileHandle *stream, QKExecValue &r_value) {
    uint8_t tag = 0;
    QKStreamStatus status = QKStreamReadUInt8(tag, stream);
    if (status != kQKStreamOk)
        return status;
    switch (tag) {
    case kQKVariableEncodedEmpty:
        r_value = kQKExecValueNone;
        return kQKStreamOk;
    case kQKVariableEncodedText: {
        QKStringRef text = nullptr;
        status = QKStreamReadStringValue(text, stream, false, 4);
        if (status == kQKStreamOk)
            QKExecValueFromValue(r_value, text);
        return status;
    }
    case kQKVariableEncodedNumber: {
        double number = 0;
        status = QKStreamReadFloat64(number, stream);
        if (status == kQKStreamOk)
            QKExecValueSetDouble(r_value, number);
        return status;
    }
    case kQKVariableEncodedArray: {
        QKArrayRef array = nullptr;
        if (!QKArrayCreateMutable(array))
            return kQKStreamError;
        status = QKArrayReadLegacy(array, stream);
        QKArrayRef frozen = nullptr;
        // The array is filled while mutable and then frozen for the record. A successful copy
        // consumes the mutable one; when the read or the copy fails it is still held here and is
        // released below.
        if (status == kQKStreamOk && !QKArrayCopyAndRelease(array, frozen))
            status = kQKStreamError;
        if (status != kQKStreamOk) {
            QKValueRelease(array);
            return status;
        }
        QKExecValueFromValue(r_value, frozen);
        return kQKStreamOk;
    }
    default:
        return kQKStreamError;
    }
}

// Decodes into a separate record and assigns only after success, so bytes that are cut short or
// carry an unknown tag leave the variable's value as it was. Like the plain setters, it does not
// synchronize.
bool QKVariable::decode(const void *bytes, uint32_t count) {
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes, count);
    if (stream == nullptr)
        return false;
    QKExecValue value = kQKExecValueNone;
    QKStreamStatus status = DecodeValue(stream, value);
    QKSystemCloseFile(stream);
    if (status != kQKStreamOk)
        return false;
    assign(value);
    return true;
}
