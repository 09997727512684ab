// The old generation of plug-in: "getXtable", handler records of C strings in two
// encodings chosen by the letter case of their type, and the 56-entry callback table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "exec/externals/externals.h"
#include "exec/externals/external_v0.h"
#include "exec/externals/external_variables.h"
#include "exec/externals/main_thread.h"
#include "graphics/gfx/geometry.h"
#include "exec/secure_mode.h"
#include "formats/code_modules.h"
#include "images/image.h"
#include "objects/control.h"
#include "platform/services/system_services.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "script/error_list.h"
#include "script/secure_mode_checks.h"
#include "script/execution_context.h"
#include "script/handler_call.h"
#include "script/parameter.h"
#include "script/variable.h"
#include "util/cstring.h"
#include "script/varref.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/field/field.h"

// ---------------------------------------------------------------------------------------
// String lists. Strings that entries 21, 47, 48, 54 and 55 hand out belong to the running
// handler call's list; outside a call (an idle or run-loop callback) to a run-level list
// that the next call's end, or engine close, frees.

namespace {

// An owning array of malloc'd strings. It has no destructor, so whoever holds one has to call
// FreeStrings before it goes out of scope.
struct StringList {
    char **strings = nullptr;
    uint32_t count = 0;
};

// Points at the list in the stack frame of the innermost running handler call, and is null outside
// one. ExternalV0::handle sets it before the plug-in's function runs and puts the outer value back
// afterwards.
StringList *s_call_strings = nullptr;
StringList s_run_strings;

void FreeStrings(StringList &list) {
    for (uint32_t i = 0; i < list.count; i++)
        std::free(list.strings[i]);
    std::free(list.strings);
    // Resetting the list lets it be filled again, and makes a second call on it do nothing; the
    // run-level list is emptied over and over this way.
    list = StringList();
}

// Takes the string over; false (and the string freed) when the list cannot grow.
bool Keep(char *string) {
    StringList &list = s_call_strings != nullptr ? *s_call_strings : s_run_strings;
    // The list grows by one slot a string. When realloc fails, the old block stays valid and in
    // the list, so the strings kept earlier are still freed with it.
    void *block = std::realloc(list.strings, sizeof(char *) * (size_t(list.count) + 1));
    if (block == nullptr) {
        std::free(string);
        return false;
    }
    list.strings = static_cast<char **>(block);
    list.strings[list.count++] = string;
    return true;
}

// The case of a handler record's type letter picks the encoding of its arguments and result: lower
// case is UTF-8, upper case native text.
bool IsUTF8Letter(char type) {
    return type >= 'a' && type <= 'z';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// ASCII reads the same as native text and as UTF-8: such text takes the plain copy.
bool IsASCII(const char *text, uint32_t length) {
    // One high bit anywhere survives the OR: 0x41 and 0xC3 give 0xC3, which is not below 0x80.
    // Empty text leaves 0 and so counts as ASCII.
    uint8_t any = 0;
    for (uint32_t i = 0; i < length; i++)
        any |= uint8_t(text[i]);
    return any < 0x80;
}

// Null text is a failure here, and r_string is then left as it was; callers set it to null
// beforehand and pass it to the release on every path.
bool MakeString(const char *text, bool utf8, QKStringRef &r_string) {
    if (text == nullptr)
        return false;
    size_t length = std::strlen(text);
    // The string constructors take 32-bit lengths, so longer text is refused before the casts
    // below could shorten it.
    if (length > UINT32_MAX)
        return false;
    if (!utf8 || IsASCII(text, uint32_t(length)))
        return QKStringCreateWithNativeChars(text, uint32_t(length), r_string);
    return QKStringCreateWithBytes(text, uint32_t(length), kQKStringEncodingUTF8, false, r_string);
}

// A malloc'd, terminated copy.
char *CopyChars(const char *chars, uint32_t length) {
    // The sum is made in size_t, so that on 64-bit platforms the largest 32-bit length does not
    // wrap to an allocation of 0 bytes.
    char *copy = static_cast<char *>(std::malloc(size_t(length) + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, chars, length);
    copy[length] = 0;
    return copy;
}

// Unlike MakeString, null text gives an empty string, and the length comes from the caller, so a
// zero byte inside the data does not end it. The Ex and array entries depend on both.
bool MakeStringWithLength(const char *text, uint32_t length, bool utf8, QKStringRef &r_string) {
    if (text == nullptr)
        return QKStringCreateWithCString("", r_string);
    return utf8 ? QKStringCreateWithBytes(text, length, kQKStringEncodingUTF8, false, r_string)
                : QKStringCreateWithNativeChars(text, length, r_string);
}

// Returns a malloc'd string that the caller owns, or null on failure. Most callers hand it to the
// plug-in without a string list, and the plug-in frees it with the function it was given in
// prepare; GetArray puts its keys on a list instead.
char *ToCString(QKStringRef string, bool utf8) {
    if (QKStringIsNative(string)) {
        uint32_t length = 0;
        const char *chars = QKStringGetNativeCharsAndLength(string, length);
        if (chars != nullptr && IsASCII(chars, length))
            return CopyChars(chars, length);
    }
    char *text = nullptr;
    bool made = utf8 ? QKStringConvertToUTF8String(string, text) : QKStringNormalizeAndConvertToCString(string, text);
    return made ? text : nullptr;
}

// The counted form of ToCString, for values that may contain zero bytes. The buffer is the
// caller's to free or to keep.
bool ToBuffer(QKStringRef string, bool utf8, char *&r_chars, uint32_t &r_length) {
    return utf8 ? QKStringConvertToUTF8(string, r_chars, r_length)
                : QKStringNormalizeAndConvertToNative(string, r_chars, r_length);
}

// Fail and Succeed end nearly every entry: they write 1 or 0 to ret when the plug-in passed one,
// and return the entry's pointer result, which is null on failure.
char *Fail(int32_t *ret) {
    if (ret != nullptr)
        *ret = 1;
    return nullptr;
}

char *Succeed(int32_t *ret, char *result = nullptr) {
    if (ret != nullptr)
        *ret = 0;
    return result;
}

QKCard *CurrentCard() {
    return QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Scripts, expressions and globals.

// The stack-depth check stays on: a script the plug-in runs recurses into the same limit
// as any other, and stops with the recursion error instead of overflowing the stack.
char *RunScript(const void *a1, bool utf8, int32_t *ret) {
    QKCard *card = CurrentCard();
    QKStringRef text = nullptr;
    if (card == nullptr || !MakeString(static_cast<const char *>(a1), utf8, text))
        return Fail(ret);
    // The script runs in full before this returns, and it can itself call external handlers, which
    // is why ExternalV0::handle nests its string lists.
    uint32_t status = card->doScript(text);
    QKValueRelease(text);
    // Three outcomes reach the plug-in: 0 for a normal end, 1 for an error, and 2 for any other
    // status, such as a pass.
    if (ret != nullptr)
        *ret = status == kQKExecutionStatusError ? 1 : status == kQKExecutionStatusNormal ? 0 : 2;
    return nullptr;
}

char *Evaluate(const void *a1, bool utf8, int32_t *ret) {
    QKExecutionContext *ctx = QKcurrentcontext;
    QKStringRef text = nullptr;
    if (ctx == nullptr || !MakeString(static_cast<const char *>(a1), utf8, text))
        return Fail(ret);
    QKValueRef value = nullptr;
    // The evaluation may change the status of the context that is running the calling script. The
    // status is read into a local and the old one put back, so a bad expression is reported
    // through ret and does not alter how the caller's script goes on.
    uint32_t old_status = ctx->status;
    bool evaluated = ctx->evalExprText(text, value);
    QKValueRelease(text);
    uint32_t status = ctx->status;
    ctx->status = old_status;
    QKStringRef string = nullptr;
    char *result = nullptr;
    // A true return is not enough: an evaluation that ended as an error, not handled or not found
    // gives no result either. The value is converted in the calling context, so its number format
    // applies.
    if (evaluated && status != kQKExecutionStatusError && status != kQKExecutionStatusNotHandled &&
        status != kQKExecutionStatusNotFound && ctx->convertToString(value, string))
        result = ToCString(string, utf8);
    QKValueReleaseAny(value);
    QKValueReleaseAny(string);
    return result != nullptr ? Succeed(ret, result) : Fail(ret);
}

char *GetGlobal(const void *a1, bool utf8, int32_t *ret) {
    QKStringRef text = nullptr;
    QKNameRef name = nullptr;
    if (!MakeString(static_cast<const char *>(a1), utf8, text) || !QKNameCreateAndRelease(text, name))
        return Fail(ret);
    // A name without a global leaves this null and the entry fails, whereas SetGlobal goes through
    // ensureGlobal.
    QKVariable *global = QKVariable::findGlobal(name);
    QKValueRelease(name);
    // A fresh context does the conversion, so a number is written in the default format and not in
    // the calling script's, and the entry works when no context is current.
    QKExecutionContext ctx;
    QKStringRef string = nullptr;
    char *result = nullptr;
    if (global != nullptr && ctx.convertToString(global->getValueRef(), string))
        result = ToCString(string, utf8);
    QKValueReleaseAny(string);
    return result != nullptr ? Succeed(ret, result) : Fail(ret);
}

char *SetGlobal(const void *a1, const void *a2, bool utf8, int32_t *ret) {
    QKStringRef text = nullptr, value = nullptr;
    QKNameRef name = nullptr;
    QKVariable *global = nullptr;
    // Each step runs only if the one before it succeeded, so the global is not touched unless both
    // the name and the value could be made. The name and value start as null, and both releases
    // below run on every path.
    bool ok = MakeString(static_cast<const char *>(a1), utf8, text) && QKNameCreateAndRelease(text, name) &&
              MakeString(static_cast<const char *>(a2), utf8, value) && QKVariable::ensureGlobal(name, global) &&
              global->setValue(value);
    QKValueReleaseAny(name);
    QKValueReleaseAny(value);
    return ok ? Succeed(ret) : Fail(ret);
}

// ---------------------------------------------------------------------------------------
// Fields and images of the current card.

uint32_t ScopeOf(const void *a2) {
    // The scope arrives as text and is compared exactly: "true" is the card, "false" the
    // background, and anything else, "TRUE" and null included, leaves the scope open.
    const char *scope = static_cast<const char *>(a2);
    if (scope != nullptr && std::strcmp(scope, "true") == 0)
        return kQKScopeCard;
    if (scope != nullptr && std::strcmp(scope, "false") == 0)
        return kQKScopeBackground;
    return kQKScopeNone;
}

// Returns null without a current card, without a name or when nothing matches. The callers cast
// the result to the class that belongs to type without checking it again, so the type passed here
// has to fit that cast.
QKControl *FindControl(const void *a1, const void *a2, bool by_id, bool utf8, uint32_t type) {
    QKCard *card = CurrentCard();
    QKStringRef text = nullptr;
    if (card == nullptr || !MakeString(static_cast<const char *>(a1), utf8, text))
        return nullptr;
    QKControl *control = card->getChild(by_id ? kQKChunkPartById : kQKChunkPartByExpression, text, type, ScopeOf(a2));
    QKValueRelease(text);
    return control;
}

char *GetFieldText(const void *a1, const void *a2, bool by_id, bool utf8, int32_t *ret) {
    QKControl *control = FindControl(a1, a2, by_id, utf8, kQKObjectTypeField);
    QKCard *card = CurrentCard();
    QKStringRef text = nullptr;
    char *result = nullptr;
    // card needs no test of its own: FindControl has already failed if there was no current card,
    // so a control that is not null implies a card. The order of the two conditions matters for
    // that reason.
    if (control != nullptr && static_cast<QKField *>(control)->exportPlainText(card->getId(), 0, INT32_MAX, text))
        result = ToCString(text, utf8);
    QKValueReleaseAny(text);
    return result != nullptr ? Succeed(ret, result) : Fail(ret);
}

char *SetFieldText(const void *a1, const void *a2, const void *a3, bool by_id, bool utf8, int32_t *ret) {
    QKControl *control = FindControl(a1, a2, by_id, utf8, kQKObjectTypeField);
    QKCard *card = CurrentCard();
    QKStringRef text = nullptr;
    bool ok = control != nullptr && MakeString(static_cast<const char *>(a3), true, text) &&
              static_cast<QKField *>(control)->setText(card->getId(), text, false);
    QKValueReleaseAny(text);
    return ok ? Succeed(ret) : Fail(ret);
}

char *RedrawImage(const void *a1, const void *a2, bool by_id, bool utf8, int32_t *ret) {
    QKControl *control = nullptr;
    const char *text = static_cast<const char *>(a1);
    // An id that starts with a digit is a plain id and goes to FindControl: "1004" does. Anything
    // else given as an id is resolved as a chunk expression, and the scope in a2 then plays no
    // part.
    if (by_id && text != nullptr && !(text[0] >= '0' && text[0] <= '9')) {
        QKStringRef chunk = nullptr;
        QKObject *object = nullptr;
        if (!MakeString(text, utf8, chunk))
            return Fail(ret);
        QKExecutionContext ctx(QKExternalCallingSettings());
        // A chunk can name an object of any type, so the type is checked before the cast; a field
        // or a button found this way makes the entry fail.
        if (QKExternalResolveChunk(ctx, chunk, object) == 0 && object != nullptr &&
            object->getType() == kQKObjectTypeImage)
            control = static_cast<QKControl *>(object);
        QKValueRelease(chunk);
    } else {
        control = FindControl(a1, a2, by_id, utf8, kQKObjectTypeImage);
    }
    if (control == nullptr)
        return Fail(ret);
    control->layerRedrawAll();
    return Succeed(ret);
}

// ---------------------------------------------------------------------------------------
// Variables of the calling context.

// The variable a name finds: native names resolve parameters to the variable behind them
// and an indexed name to its whole array; UTF-8 names take plain variables only.
QKVariable *FindVariable(const void *a1, bool utf8) {
    QKExecutionContext *ctx = QKcurrentcontext;
    const char *text = static_cast<const char *>(a1);
    if (ctx == nullptr || text == nullptr)
        return nullptr;
    uint32_t length = uint32_t(std::strlen(text));
    if (!utf8) {
        // An indexed native name is cut at its first bracket: "a[1]" has its bracket at offset 1,
        // so the length is 1 and the name is "a". A UTF-8 name is looked up whole, brackets and
        // all.
        const char *bracket = std::strchr(text, '[');
        if (bracket != nullptr)
            length = uint32_t(bracket - text);
    }
    QKStringRef string = nullptr;
    QKNameRef name = nullptr;
    if (!MakeStringWithLength(text, length, utf8, string) || !QKNameCreateAndRelease(string, name))
        return nullptr;
    QKVarref *ref = nullptr;
    // findVar hands over a reference object that is deleted below. The variable it led to is not
    // owned by that reference, and the caller must not delete it.
    bool found = ctx->findVar(name, ref);
    QKValueRelease(name);
    if (!found)
        return nullptr;
    QKVariable *variable = utf8 ? ref->plainVariable(*ctx) : ref->fetchVariable(*ctx);
    delete ref;
    return variable;
}

// A null or empty key is a success with r_key null, which the Ex entries read as the whole
// variable. False means that a key was given but could not be made into a name.
bool KeyOf(const void *a2, bool utf8, QKNameRef &r_key) {
    const char *key = static_cast<const char *>(a2);
    r_key = nullptr;
    if (key == nullptr || key[0] == 0)
        return true;
    QKStringRef text = nullptr;
    return MakeString(key, utf8, text) && QKNameCreateAndRelease(text, r_key);
}

char *GetVariable(const void *a1, bool utf8, int32_t *ret) {
    QKVariable *variable = FindVariable(a1, utf8);
    // The conversion runs under the settings of the calling context, so a number comes out in the
    // form the calling script would give it; GetGlobal uses the defaults instead.
    QKExecutionContext ctx(QKExternalCallingSettings());
    QKStringRef text = nullptr;
    char *result = nullptr;
    if (variable != nullptr && ctx.convertToString(variable->getValueRef(), text))
        result = ToCString(text, utf8);
    QKValueReleaseAny(text);
    return result != nullptr ? Succeed(ret, result) : Fail(ret);
}

char *SetVariable(const void *a1, const void *a2, bool utf8, int32_t *ret) {
    QKVariable *variable = FindVariable(a1, utf8);
    QKStringRef value = nullptr;
    bool ok = variable != nullptr && MakeString(static_cast<const char *>(a2), utf8, value) && variable->setValue(value);
    QKValueReleaseAny(value);
    return ok ? Succeed(ret) : Fail(ret);
}

char *GetVariableEx(const void *a1, const void *a2, const void *a3, bool name_utf8, bool value_utf8, int32_t *ret) {
    QKVariable *variable = FindVariable(a1, name_utf8);
    QKExternalString *out = static_cast<QKExternalString *>(const_cast<void *>(a3));
    QKNameRef key = nullptr;
    // KeyOf is tested last, so when this line fails there is no key to release.
    if (variable == nullptr || out == nullptr || !KeyOf(a2, name_utf8, key))
        return Fail(ret);
    QKExecutionContext ctx(QKExternalCallingSettings());
    // With a key this reads one element, without one the whole value. A missing element comes back
    // as null and is turned into empty text below, so it is not an error.
    QKValueRef value = key != nullptr ? variable->fetchElementAtPath(ctx, &key, 1) : variable->getValueRef();
    QKValueReleaseAny(key);
    QKStringRef text = nullptr;
    char *chars = nullptr;
    uint32_t length = 0;
    bool ok = ctx.convertToString(value != nullptr ? value : kQKEmptyString, text) &&
              ToBuffer(text, value_utf8, chars, length);
    QKValueReleaseAny(text);
    if (!ok)
        return Fail(ret);
    // The record is filled only once everything has succeeded. The buffer goes on no string list,
    // so it outlives the handler call and is the plug-in's to free.
    out->buffer = chars;
    out->length = int32_t(length);
    return Succeed(ret);
}

char *SetVariableEx(const void *a1, const void *a2, const void *a3, bool name_utf8, bool value_utf8, int32_t *ret) {
    QKVariable *variable = FindVariable(a1, name_utf8);
    const QKExternalString *in = static_cast<const QKExternalString *>(a3);
    QKNameRef key = nullptr;
    // A negative length is refused here because the cast to unsigned below would turn -1 into
    // about four billion bytes. A null buffer is accepted and stands for empty text.
    if (variable == nullptr || in == nullptr || in->length < 0 || !KeyOf(a2, name_utf8, key))
        return Fail(ret);
    QKStringRef value = nullptr;
    bool ok = MakeStringWithLength(in->buffer, uint32_t(in->length), value_utf8, value) &&
              (key != nullptr ? variable->setElementAtPath(&key, 1, false, value) : variable->setValue(value));
    QKValueReleaseAny(key);
    QKValueReleaseAny(value);
    return ok ? Succeed(ret) : Fail(ret);
}

char *GetArray(const void *a1, const void *a3, bool name_utf8, bool keys_utf8, bool values_utf8, int32_t *ret) {
    QKVariable *variable = FindVariable(a1, name_utf8);
    QKExternalArray *array = static_cast<QKExternalArray *>(const_cast<void *>(a3));
    if (variable == nullptr || array == nullptr)
        return Fail(ret);
    QKValueRef value = variable->getValueRef();
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeArray)
        return Succeed(ret);
    QKArrayRef elements = static_cast<QKArrayRef>(value);
    uint32_t total = QKArrayGetCount(elements);
    // The plug-in calls twice: first with a count of 0, which stores the number of elements and
    // nothing else, then with arrays of that size. A positive count is the room that the plug-in's
    // arrays have.
    if (array->count <= 0) {
        array->count = int32_t(total);
        return Succeed(ret);
    }
    // The smaller of the room and the elements is copied and written back as the count: room for
    // 10 with 3 elements gives 3, room for 2 with 3 elements gives 2. The loop below therefore
    // stays within the plug-in's arrays.
    uint32_t wanted = uint32_t(array->count) < total ? uint32_t(array->count) : total;
    array->count = int32_t(wanted);
    QKExecutionContext ctx(QKExternalCallingSettings());
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef element = nullptr;
    for (uint32_t i = 0; i < wanted && QKArrayIterate(elements, position, key, element); i++) {
        char *key_text = ToCString(QKNameGetString(key), keys_utf8);
        // The key goes on the string list before the plug-in sees it, so a failure later in the
        // loop leaks nothing. Keep frees the string itself when it fails, and these strings last
        // until the list is freed, so the plug-in must not free them.
        if (key_text == nullptr || !Keep(key_text))
            return Fail(ret);
        if (array->keys != nullptr)
            array->keys[i] = key_text;
        if (array->values != nullptr) {
            QKStringRef text = nullptr;
            char *chars = nullptr;
            uint32_t length = 0;
            // An element that cannot be converted is delivered as empty text and does not stop the
            // rest of the array.
            if (!ctx.convertToString(element, text))
                text = QKValueRetain(kQKEmptyString);
            bool ok = ToBuffer(text, values_utf8, chars, length);
            QKValueRelease(text);
            if (!ok || !Keep(chars))
                return Fail(ret);
            // Values carry their length because they may contain zero bytes; keys are plain
            // terminated strings and are cut at one.
            array->values[i] = {chars, int32_t(length)};
        }
    }
    return Succeed(ret);
}

char *SetArray(const void *a1, const void *a3, bool name_utf8, bool keys_utf8, bool values_utf8, int32_t *ret) {
    QKVariable *variable = FindVariable(a1, name_utf8);
    const QKExternalArray *array = static_cast<const QKExternalArray *>(a3);
    if (variable == nullptr || array == nullptr)
        return Fail(ret);
    // The new array is built apart from the variable and stored in one step at the end. A key or
    // value that fails leaves the variable with its old contents; a count of 0 or less stores an
    // array without elements.
    QKArrayRef elements = nullptr;
    if (!QKArrayCreateMutable(elements))
        return Fail(ret);
    bool ok = true;
    for (int32_t i = 0; ok && i < array->count; i++) {
        QKStringRef key_text = nullptr, value = nullptr;
        QKNameRef key = nullptr;
        const char *given = array->keys != nullptr ? array->keys[i] : nullptr;
        char number[16];
        // An element without a key gets its position counted from 1, so leaving out the keys
        // altogether gives "1", "2", "3". Sixteen bytes hold the ten digits of the largest
        // position and the terminator.
        std::snprintf(number, sizeof number, "%d", i + 1);
        const QKExternalString *in = array->values != nullptr ? &array->values[i] : nullptr;
        ok = (given != nullptr ? MakeString(given, keys_utf8, key_text) : QKStringCreateWithCString(number, key_text)) &&
             QKNameCreateAndRelease(key_text, key) &&
             MakeStringWithLength(in != nullptr ? in->buffer : nullptr, in != nullptr && in->length > 0 ? uint32_t(in->length) : 0,
                                  values_utf8, value) &&
             QKArrayStoreValue(elements, false, key, value);
        QKValueReleaseAny(key);
        QKValueReleaseAny(value);
    }
    ok = ok && variable->setValue(elements);
    QKValueRelease(elements);
    return ok ? Succeed(ret) : Fail(ret);
}

// ---------------------------------------------------------------------------------------
// The idle function, run-loop actions and waits.

// One idle function a stack: the stack's idle callback finds the plug-in's here.
struct IdleEntry {
    QKStack *stack;
    QKExternalIdleFunction function;
};
// A fixed table, where a null stack marks a free entry. The stack's idle callback is the same
// RunIdle for every stack, which looks the plug-in's function up here.
IdleEntry s_idle[16];

void RunIdle(QKStack *stack) {
    for (IdleEntry &entry : s_idle)
        if (entry.stack == stack && entry.function != nullptr)
            entry.function();
}

char *SetIdle(const void *a1) {
    QKStack *stack = QKdefaultstack;
    auto function = reinterpret_cast<QKExternalIdleFunction>(const_cast<void *>(a1));
    if (stack == nullptr || function == nullptr)
        return nullptr;
    IdleEntry *slot = nullptr;
    // The stack's own entry is preferred to a free one, wherever it stands, so setting a second
    // function replaces the first and does not add another. With all 16 entries taken by other
    // stacks the request is dropped, and since this entry gets no ret, the plug-in is not told.
    for (IdleEntry &entry : s_idle)
        if (entry.stack == stack || (slot == nullptr && entry.stack == nullptr))
            slot = &entry;
    for (IdleEntry &entry : s_idle)
        if (entry.stack == stack)
            slot = &entry;
    if (slot == nullptr)
        return nullptr;
    *slot = {stack, function};
    stack->setIdleCallback(RunIdle);
    return nullptr;
}

// The idle rate keeps the lower bound of 1 that setting "idleRate" applies: 0 would fire
// "idle" without pause.
char *SetIdleRate(const void *a1) {
    // The rate is a number carried in the pointer argument, not an address to read: 200 stays 200,
    // while 0 and -5 both become 1.
    intptr_t rate = reinterpret_cast<intptr_t>(a1);
    QKidlerate = rate < 1 ? 1 : uint32_t(rate);
    return nullptr;
}

char *AddRunloopAction(const void *a1, const void *a2, const void *a3, int32_t *ret) {
    auto function = reinterpret_cast<void (*)(void *)>(const_cast<void *>(a1));
    QKRunloopAction *action = nullptr;
    if (QKdisplay == nullptr || function == nullptr ||
        !QKdisplay->addRunloopAction(function, const_cast<void *>(a2), action))
        return Fail(ret);
    // The handle stored here is what RemoveRunloopAction expects. A plug-in that passes no place
    // for it still gets its action, but has nothing to remove it by.
    if (a3 != nullptr)
        *static_cast<QKRunloopAction **>(const_cast<void *>(a3)) = action;
    return Succeed(ret);
}

char *RemoveRunloopAction(const void *a1, int32_t *ret) {
    // A missing display or a null handle is skipped and still reported as success, so removing is
    // not an error when there is nothing to remove.
    if (QKdisplay != nullptr && a1 != nullptr)
        QKdisplay->removeRunloopAction(static_cast<QKRunloopAction *>(const_cast<void *>(a1)));
    return Succeed(ret);
}

char *WaitForEvent(int32_t *ret) {
    if (QKdisplay != nullptr)
        QKdisplay->wait(60.0, true, true);
    return Succeed(ret);
}

// The whole-pixel bounds of a rectangle under a transform.
QKRectangle TransformBounds(const QKGfxAffineTransform &t, const QKRectangle &r) {
    // All four corners are mapped, since under a rotation or shear any of them can become the
    // leftmost or the lowest. The start values below lie beyond every coordinate, so the first
    // corner replaces them all.
    double xs[4] = {double(r.x), double(r.x) + r.width, double(r.x), double(r.x) + r.width};
    double ys[4] = {double(r.y), double(r.y), double(r.y) + r.height, double(r.y) + r.height};
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int i = 0; i < 4; i++) {
        double x = t.a * xs[i] + t.c * ys[i] + t.tx, y = t.b * xs[i] + t.d * ys[i] + t.ty;
        left = x < left ? x : left;
        right = x > right ? x : right;
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
    }
    // Left and top round down, right and bottom round up, so the result covers the whole shape.
    // For x 1 and width 3 scaled by 1.5, the edges are 1.5 and 6, which gives x 1 and width 5;
    // rounding the width alone could cut off an edge.
    int32_t l = int32_t(std::floor(left)), tp = int32_t(std::floor(top));
    return {int16_t(l), int16_t(tp), uint16_t(int32_t(std::ceil(right)) - l), uint16_t(int32_t(std::ceil(bottom)) - tp)};
}

// Card rectangles to screen and back, through the owning stack's view transform.
char *ConvertRect(const void *a1, const void *a2, bool to_screen, int32_t *ret) {
    QKExternalRect *rect = static_cast<QKExternalRect *>(const_cast<void *>(a2));
    QKStack *stack = QKdispatcher != nullptr && a1 != nullptr
                         ? QKdispatcher->findStackByWindow(reinterpret_cast<QKWindowRef>(const_cast<void *>(a1)))
                         : nullptr;
    if (stack == nullptr || rect == nullptr || QKdisplay == nullptr)
        return Fail(ret);
    // The plug-in's record is narrowed to the engine's 16-bit rectangle, so coordinates have to
    // fit 16 bits. The same record receives the result, and is left alone on failure.
    QKRectangle in = {int16_t(rect->x), int16_t(rect->y), uint16_t(rect->width), uint16_t(rect->height)};
    QKRectangle window = {};
    stack->getWindowRect(window);
    QKRectangle out;
    // To the screen, the order is view transform, window position, display scale; the way back
    // undoes the same three in reverse. With no view scaling and a window at 100,50, card point
    // 10,10 is 110,60 before the display scale is applied.
    if (to_screen) {
        out = TransformBounds(stack->getViewTransform(), in);
        out.x = int16_t(out.x + window.x);
        out.y = int16_t(out.y + window.y);
        out = QKdisplay->logicalToScreenRect(out);
    } else {
        out = QKdisplay->screenToLogicalRect(in);
        out.x = int16_t(out.x - window.x);
        out.y = int16_t(out.y - window.y);
        // The inverse rounds outward as well, so going there and back can grow a rectangle: x 1
        // and width 3 at a scale of 1.5 becomes x 1 and width 5, and returns as x 0 and width 4.
        out = TransformBounds(QKGfxAffineTransformInvert(stack->getViewTransform()), out);
    }
    rect->x = int16_t(out.x);
    rect->y = int16_t(out.y);
    rect->width = uint16_t(out.width);
    rect->height = uint16_t(out.height);
    return Succeed(ret);
}

// ---------------------------------------------------------------------------------------
// Libraries and text conversions.

// The loader's path rules: a relative path is never tried against the current folder,
// where a library planted beside an elevated installer's documents would load.
char *LoadLibrary(const void *a1, const void *a2, int32_t *ret) {
    QKStringRef path = nullptr;
    // The place for the module is checked before anything is loaded; otherwise a library could be
    // loaded with no handle left to unload it by. The path is read as native text.
    if (a2 == nullptr || !MakeString(static_cast<const char *>(a1), false, path))
        return Fail(ret);
    void *module = QKExternalLoadLibrary(path);
    QKValueRelease(path);
    if (module == nullptr)
        return Fail(ret);
    *static_cast<void **>(const_cast<void *>(a2)) = module;
    return Succeed(ret);
}

char *UnloadLibrary(const void *a1, int32_t *ret) {
    QKModuleUnload(const_cast<void *>(a1));
    return Succeed(ret);
}

char *ResolveSymbol(const void *a1, const void *a2, const void *a3, int32_t *ret) {
    // A null module is not looked up and is reported as a failure. The plug-in's slot is written
    // only when an address was found, so it keeps its old value otherwise.
    void *address = a1 != nullptr ? QKModuleResolveSymbol(const_cast<void *>(a1), static_cast<const char *>(a2)) : nullptr;
    if (address == nullptr || a3 == nullptr)
        return Fail(ret);
    *static_cast<void **>(const_cast<void *>(a3)) = address;
    return Succeed(ret);
}

char *Convert(const void *a1, bool from_utf8, int32_t *ret) {
    QKStringRef text = nullptr;
    if (a1 == nullptr || !MakeString(static_cast<const char *>(a1), from_utf8, text))
        return Fail(ret);
    char *result = nullptr;
    // from_utf8 names the source: true turns UTF-8 into native text, false turns native text into
    // UTF-8.
    bool made = from_utf8 ? QKStringConvertToCString(text, result) : QKStringConvertToUTF8String(text, result);
    QKValueRelease(text);
    // Keep owns the result from here on, also when it fails, so there is nothing to free on that
    // path. The plug-in gets a borrowed string and must not free it.
    if (!made || !Keep(result))
        return Fail(ret);
    return Succeed(ret, result);
}

// ---------------------------------------------------------------------------------------
// The table.

char *QK_EXTERNAL_CALL Entry0(const void *a1, const void *, const void *, int32_t *) { return SetIdle(a1); }
// The entries share one signature, three pointers and a ret, so that they fit one table; each
// adapter passes on the arguments its function uses. Entries 0 and 2 drop ret, so they never
// report an outcome.
char *QK_EXTERNAL_CALL Entry2(const void *a1, const void *, const void *, int32_t *) { return SetIdleRate(a1); }
// The flag in these adapters is the encoding: entries 3 to 22 that take text pass false for native
// text, and 28 to 50 are their UTF-8 counterparts.
char *QK_EXTERNAL_CALL Entry3(const void *a1, const void *, const void *, int32_t *r) { return RunScript(a1, false, r); }
char *QK_EXTERNAL_CALL Entry5(const void *a1, const void *, const void *, int32_t *r) { return Evaluate(a1, false, r); }
char *QK_EXTERNAL_CALL Entry6(const void *a1, const void *, const void *, int32_t *r) { return GetGlobal(a1, false, r); }
char *QK_EXTERNAL_CALL Entry7(const void *a1, const void *a2, const void *, int32_t *r) { return SetGlobal(a1, a2, false, r); }
char *QK_EXTERNAL_CALL Entry8(const void *a1, const void *a2, const void *, int32_t *r) { return GetFieldText(a1, a2, false, false, r); }
char *QK_EXTERNAL_CALL Entry10(const void *a1, const void *a2, const void *, int32_t *r) { return GetFieldText(a1, a2, true, false, r); }
char *QK_EXTERNAL_CALL Entry11(const void *a1, const void *a2, const void *a3, int32_t *r) { return SetFieldText(a1, a2, a3, false, false, r); }
char *QK_EXTERNAL_CALL Entry13(const void *a1, const void *a2, const void *a3, int32_t *r) { return SetFieldText(a1, a2, a3, true, false, r); }
char *QK_EXTERNAL_CALL Entry14(const void *a1, const void *a2, const void *, int32_t *r) { return RedrawImage(a1, a2, false, false, r); }
char *QK_EXTERNAL_CALL Entry16(const void *a1, const void *a2, const void *, int32_t *r) { return RedrawImage(a1, a2, true, false, r); }
char *QK_EXTERNAL_CALL Entry17(const void *a1, const void *, const void *, int32_t *r) { return GetVariable(a1, false, r); }
char *QK_EXTERNAL_CALL Entry18(const void *a1, const void *a2, const void *, int32_t *r) { return SetVariable(a1, a2, false, r); }
char *QK_EXTERNAL_CALL Entry19(const void *a1, const void *a2, const void *a3, int32_t *r) { return GetVariableEx(a1, a2, a3, false, false, r); }
char *QK_EXTERNAL_CALL Entry20(const void *a1, const void *a2, const void *a3, int32_t *r) { return SetVariableEx(a1, a2, a3, false, false, r); }
char *QK_EXTERNAL_CALL Entry21(const void *a1, const void *, const void *a3, int32_t *r) { return GetArray(a1, a3, false, false, false, r); }
char *QK_EXTERNAL_CALL Entry22(const void *a1, const void *, const void *a3, int32_t *r) { return SetArray(a1, a3, false, false, false, r); }
char *QK_EXTERNAL_CALL Entry23(const void *a1, const void *a2, const void *a3, int32_t *r) { return AddRunloopAction(a1, a2, a3, r); }
char *QK_EXTERNAL_CALL Entry24(const void *a1, const void *, const void *, int32_t *r) { return RemoveRunloopAction(a1, r); }
char *QK_EXTERNAL_CALL Entry25(const void *, const void *, const void *, int32_t *r) { return WaitForEvent(r); }
char *QK_EXTERNAL_CALL Entry26(const void *a1, const void *a2, const void *, int32_t *r) { return ConvertRect(a1, a2, true, r); }
char *QK_EXTERNAL_CALL Entry27(const void *a1, const void *a2, const void *, int32_t *r) { return ConvertRect(a1, a2, false, r); }
char *QK_EXTERNAL_CALL Entry28(const void *a1, const void *, const void *, int32_t *r) { return RunScript(a1, true, r); }
char *QK_EXTERNAL_CALL Entry29(const void *a1, const void *, const void *, int32_t *r) { return Evaluate(a1, true, r); }
char *QK_EXTERNAL_CALL Entry30(const void *a1, const void *, const void *, int32_t *r) { return GetGlobal(a1, true, r); }
char *QK_EXTERNAL_CALL Entry31(const void *a1, const void *a2, const void *, int32_t *r) { return SetGlobal(a1, a2, true, r); }
char *QK_EXTERNAL_CALL Entry32(const void *a1, const void *a2, const void *, int32_t *r) { return GetFieldText(a1, a2, false, true, r); }
char *QK_EXTERNAL_CALL Entry34(const void *a1, const void *a2, const void *, int32_t *r) { return GetFieldText(a1, a2, true, true, r); }
char *QK_EXTERNAL_CALL Entry35(const void *a1, const void *a2, const void *a3, int32_t *r) { return SetFieldText(a1, a2, a3, false, true, r); }
char *QK_EXTERNAL_CALL Entry37(const void *a1, const void *a2, const void *a3, int32_t *r) { return SetFieldText(a1, a2, a3, true, true, r); }
char *QK_EXTERNAL_CALL Entry38(const void *a1, const void *a2, const void *, int32_t *r) { return RedrawImage(a1, a2, false, true, r); }
char *QK_EXTERNAL_CALL Entry40(const void *a1, const void *a2, const void *, int32_t *r) { return RedrawImage(a1, a2, true, true, r); }
char *QK_EXTERNAL_CALL Entry41(const void *a1, const void *, const void *, int32_t *r) { return GetVariable(a1, true, r); }
char *QK_EXTERNAL_CALL Entry42(const void *a1, const void *a2, const void *, int32_t *r) { return SetVariable(a1, a2, true, r); }
char *QK_EXTERNAL_CALL Entry43(const void *a1, const void *a2, const void *a3, int32_t *r) { return GetVariableEx(a1, a2, a3, true, true, r); }
// Entries 44, 46, 48 and 50 take names and keys in UTF-8 but carry values in native text, which
// suits values that are not UTF-8 text.
char *QK_EXTERNAL_CALL Entry44(const void *a1, const void *a2, const void *a3, int32_t *r) { return GetVariableEx(a1, a2, a3, true, false, r); }
char *QK_EXTERNAL_CALL Entry45(const void *a1, const void *a2, const void *a3, int32_t *r) { return SetVariableEx(a1, a2, a3, true, true, r); }
char *QK_EXTERNAL_CALL Entry46(const void *a1, const void *a2, const void *a3, int32_t *r) { return SetVariableEx(a1, a2, a3, true, false, r); }
char *QK_EXTERNAL_CALL Entry47(const void *a1, const void *, const void *a3, int32_t *r) { return GetArray(a1, a3, true, true, true, r); }
char *QK_EXTERNAL_CALL Entry48(const void *a1, const void *, const void *a3, int32_t *r) { return GetArray(a1, a3, true, true, false, r); }
char *QK_EXTERNAL_CALL Entry49(const void *a1, const void *, const void *a3, int32_t *r) { return SetArray(a1, a3, true, true, true, r); }
char *QK_EXTERNAL_CALL Entry50(const void *a1, const void *, const void *a3, int32_t *r) { return SetArray(a1, a3, true, true, false, r); }
char *QK_EXTERNAL_CALL Entry51(const void *a1, const void *a2, const void *, int32_t *r) { return LoadLibrary(a1, a2, r); }
char *QK_EXTERNAL_CALL Entry52(const void *a1, const void *, const void *, int32_t *r) { return UnloadLibrary(a1, r); }
char *QK_EXTERNAL_CALL Entry53(const void *a1, const void *a2, const void *a3, int32_t *r) { return ResolveSymbol(a1, a2, a3, r); }
char *QK_EXTERNAL_CALL Entry54(const void *a1, const void *, const void *, int32_t *r) { return Convert(a1, false, r); }
char *QK_EXTERNAL_CALL Entry55(const void *a1, const void *, const void *, int32_t *r) { return Convert(a1, true, r); }

// Wraps an entry in the engine-side adapter, so that plug-ins reach the functions through it and
// not directly.
#define E(n) QKExternalEngineSide<Entry##n>::call

// Plug-ins call by position, so a slot cannot be moved or removed without breaking those already
// built. Slot 1 is empty, and the numbers without a function of their own, such as 4, 9 and 12,
// repeat the entry before them.
const QKExternalV0CallbackTable kCallbacks = {
    {
        E(0),  nullptr, E(2),  E(3),  E(3),  E(5),  E(6),  E(7),  E(8),  E(8),
        E(10), E(11),   E(11), E(13), E(14), E(14), E(16), E(17), E(18), E(19),
        E(20), E(21),   E(22), E(23), E(24), E(25), E(26), E(27), E(28), E(29),
        E(30), E(31),   E(32), E(32), E(34), E(35), E(35), E(37), E(38), E(38),
        E(40), E(41),   E(42), E(43), E(44), E(45), E(46), E(47), E(48), E(49),
        E(50), E(51),   E(52), E(53), E(54), E(55),
    },
    nullptr,
};

#undef E

// ---------------------------------------------------------------------------------------
// The security table.

int32_t QK_EXTERNAL_CALL CanAccessDisk(const char *) {
    // The path is not looked at: the answer holds for the disk as a whole, so the same function
    // serves the native and the UTF-8 slot.
    return QKSecureModeCanAccessDisk() ? 1 : 0;
}

int32_t HostAllowed(const char *host, bool utf8) {
    // With the network category allowed, every host is. Otherwise the decision is made by host
    // name, and a name that cannot be made into a string counts as refused.
    if (QKSecureModeAllows(kQKSecureCategoryNetwork))
        return 1;
    QKStringRef name = nullptr;
    bool allowed = MakeString(host != nullptr ? host : "", utf8, name) && QKModeCanAccessHost(name);
    QKValueReleaseAny(name);
    return allowed ? 1 : 0;
}

int32_t QK_EXTERNAL_CALL CanAccessHost(const char *host) {
    return HostAllowed(host, false);
}
int32_t QK_EXTERNAL_CALL CanAccessHostUTF8(const char *host) {
    return HostAllowed(host, true);
}
int32_t QK_EXTERNAL_CALL Always(const char *) {
    return 1;
}

// The slots are read by position: the first three take native text and the last three are the same
// checks for UTF-8. Only the host check has two versions, because it is the one that reads its
// argument.
const QKExternalSecurityTable kSecurity = {
    QKExternalEngineSide<CanAccessDisk>::call, QKExternalEngineSide<CanAccessHost>::call,
    QKExternalEngineSide<Always>::call,        QKExternalEngineSide<CanAccessDisk>::call,
    QKExternalEngineSide<CanAccessHostUTF8>::call, QKExternalEngineSide<Always>::call,
};

void QK_EXTERNAL_CALL EngineFree(void *pointer) {
    // Memory from the engine's malloc has to go back to the same C runtime. A plug-in may be
    // linked to another one, so it is handed this function in prepare and does not use its own
    // free.
    std::free(pointer);
}

void *Symbol(void *module, const char *name) {
    return QKModuleResolveSymbol(module, name);
}

// ---------------------------------------------------------------------------------------
// The external.

class ExternalV0 : public QKExternal {
public:
    const char *getName() override { return name != nullptr ? name : ""; }
    uint32_t getHandlerType(uint32_t index) override {
        return Upper(handlers[index].type[0]) == 'C' ? 1 : 2;
    }
    bool listHandlers(QKExternalListCallback callback, void *context) override;
    uint32_t handle(QKObject *object, uint8_t kind, uint32_t index, QKParameter *parameters) override;
    bool prepare() override;
    bool initialize() override { return true; }
    void finalize() override {
        uint32_t code = 0;
        // The plug-in need not export a shutdown function. The lambda captures nothing and gets
        // the function as its context pointer; the exception code is dropped, since nothing
        // remains to be done with it here.
        if (shutdown != nullptr)
            QKExternalGuard([](void *c) { reinterpret_cast<QKExternalV0ShutdownFunction>(c)(); },
                            reinterpret_cast<void *>(shutdown), code);
    }

    // The plug-in's getXtable fills the name, the handlers and the free function during prepare.
    // They point into the plug-in, so the engine does not free them and they are good only while
    // the module stays loaded.
    const char *name = nullptr;
    const QKExternalV0Handler *handlers = nullptr;
    QKExternalFreeFunction plugin_free = nullptr;
    QKExternalV0ShutdownFunction shutdown = nullptr;
};

// A record with a null name, an empty name or a null type ends the table. The other methods read
// the name and type without a test, so an index is valid only if it lies before that record.
bool RecordEnds(const QKExternalV0Handler &record) {
    return record.name == nullptr || record.name[0] == 0 || record.type == nullptr;
}

bool ExternalV0::listHandlers(QKExternalListCallback callback, void *context) {
    if (handlers == nullptr)
        return true;
    uint32_t count = 0;
    // The count is tested before the record is read, so at most 65,536 records, numbers 0 to
    // 65,535, are looked at even if no end record turns up.
    while (count <= 0xFFFF && !RecordEnds(handlers[count]))
        count++;
    for (uint32_t i = 0; i < count; i++) {
        const QKExternalV0Handler &record = handlers[i];
        // A native record gives way to a UTF-8 record of exactly the same name.
        if (!IsUTF8Letter(record.type[0])) {
            bool shadowed = false;
            // A plug-in can offer "foo" under both "C" and "c", and only the second is listed. The
            // comparison is exact, so "Foo" does not hide "foo". The search covers the whole table
            // because either record may come first.
            for (uint32_t j = 0; j < count && !shadowed; j++)
                shadowed = j != i && IsUTF8Letter(handlers[j].type[0]) && std::strcmp(handlers[j].name, record.name) == 0;
            if (shadowed)
                continue;
        }
        // The index passed on is the record's place in the plug-in's own table, not its place in
        // the listing, so it does not shift when a native record is left out. handle and
        // getHandlerType use it directly on the table.
        if (!callback(context, Upper(record.type[0]) == 'C' ? 1 : 2, record.name, i))
            return false;
    }
    return true;
}

// Carries the function and the object through the guard, whose callback has a single context
// pointer.
struct GetTableCall {
    QKExternalV0GetTableFunction function;
    ExternalV0 *external;
};

bool ExternalV0::prepare() {
    uint32_t code = 0;
    auto set_version = reinterpret_cast<QKExternalV0SetVersionFunction>(Symbol(module, "setExternalInterfaceVersion"));
    // The plug-in learns the interface version before it is asked for its table, so it can choose
    // what to offer. The function is optional, but an exception inside it makes the plug-in fail
    // to load.
    if (set_version != nullptr &&
        !QKExternalGuard([](void *c) { reinterpret_cast<QKExternalV0SetVersionFunction>(c)(4); },
                         reinterpret_cast<void *>(set_version), code))
        return false;
    // getXtable is the one export that has to be there. The plug-in writes through the addresses
    // of this object's fields, and a name left null counts as a refusal; a null handler table is
    // accepted and lists nothing.
    GetTableCall call = {reinterpret_cast<QKExternalV0GetTableFunction>(Symbol(module, "getXtable")), this};
    if (call.function == nullptr ||
        !QKExternalGuard([](void *c) {
            auto *d = static_cast<GetTableCall *>(c);
            d->function(&kCallbacks, EngineFree, &d->external->name, &d->external->handlers, &d->external->plugin_free);
        },
                         &call, code))
        return false;
    if (name == nullptr)
        return false;
    auto configure = reinterpret_cast<QKExternalV0ConfigureSecurityFunction>(Symbol(module, "configureSecurity"));
    if (configure != nullptr &&
        !QKExternalGuard([](void *c) { reinterpret_cast<QKExternalV0ConfigureSecurityFunction>(c)(&kSecurity); },
                         reinterpret_cast<void *>(configure), code))
        return false;
    // Looked up last, so if prepare fails at an earlier step, shutdown stays null and finalize
    // does not call into the plug-in.
    shutdown = reinterpret_cast<QKExternalV0ShutdownFunction>(Symbol(module, "shutdownXtable"));
    return true;
}

// The digits of a whole number within 32 bits (minus zero is "0").
char *WholeNumberText(double number) {
    // The conversion turns minus zero into plain 0. The caller has to make sure the number is
    // whole and small enough, for the buffer below holds 16 characters and the longest 32-bit
    // number, -2147483648, needs 11.
    int64_t whole = int64_t(number);
    uint64_t magnitude = whole < 0 ? uint64_t(-whole) : uint64_t(whole);
    char digits[16];
    uint32_t at = sizeof digits;
    // Digits are written from the end of the buffer backwards: -42 stores 2, 4 and the sign at
    // places 15, 14 and 13, and 3 characters are copied. The test comes after the body so that 0
    // still gives one digit.
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (whole < 0)
        digits[--at] = '-';
    return CopyChars(digits + at, uint32_t(sizeof digits - at));
}

// An argument as the handler's C string: evaluated, converted to a string by the call's
// context, then to the call's encoding. A whole number under a number format that writes it
// as its digits, and ASCII text, are written directly, without the value records between.
char *ArgumentText(QKExternalLazyContext &ctx, QKParameter *p, bool utf8) {
    // A held value, or a whole variable's (what evaluating its reference gives), read in
    // place: the number format is the fresh context's, which any fresh context has.
    static const QKExecutionContext s_defaults;
    const QKExecValue *held = nullptr;
    // Only an argument that already holds its value, or a variable that is set, can be read in
    // place. A container, such as an element of an array, has to be evaluated, and so does an
    // unset variable; held stays null for these.
    if (p->variable == nullptr && p->container == nullptr && p->value.kind != kQKExecValueKindNone)
        held = &p->value;
    else if (p->variable != nullptr && !p->variable->isUnset())
        held = &p->variable->getExecValue();
    if (held != nullptr && held->kind == kQKExecValueKindDouble && s_defaults.writesRealAsInteger(held->double_value))
        return WholeNumberText(held->double_value);
    QKStringRef string = nullptr;
    // This shortcut is for arguments that hold a string or a name themselves; a variable's text
    // takes the evaluation below. string is borrowed from the argument here and is not released.
    if (held != nullptr && p->variable == nullptr && QKExecValueIsValueKind(held->kind) && held->valueref != nullptr) {
        uint32_t type = QKValueGetTypeCode(held->valueref);
        string = type == kQKValueTypeCodeString ? static_cast<QKStringRef>(held->valueref)
                 : type == kQKValueTypeCodeName ? QKNameGetString(static_cast<QKNameRef>(held->valueref))
                                                : nullptr;
    }
    // ASCII has the same bytes in both encodings, so utf8 need not be looked at. Native text with
    // other characters, and text that is not native, go on to the full conversion.
    if (string != nullptr && QKStringIsNative(string)) {
        uint32_t length = 0;
        const char *chars = QKStringGetNativeCharsAndLength(string, length);
        if (chars != nullptr && IsASCII(chars, length))
            return CopyChars(chars, length);
    }
    QKExecValue record = kQKExecValueNone;
    // The general path. It returns null when the argument cannot be evaluated or converted, and
    // handle then gives up the call without running the plug-in's function.
    if (!p->evalExecValue(ctx.get(), record))
        return nullptr;
    if (record.kind == kQKExecValueKindDouble && ctx.get().writesRealAsInteger(record.double_value)) {
        return WholeNumberText(record.double_value);
    }
    QKValueRef value = nullptr;
    QKStringRef text = nullptr;
    char *result = nullptr;
    if (QKExecValueToValue(ctx.get(), record.kind, &record, value) && ctx.get().convertToString(value, text))
        result = ToCString(text, utf8);
    QKValueReleaseAny(value);
    QKValueReleaseAny(text);
    return result;
}

// The arguments and the three outputs of one call, gathered so that a single pointer can go
// through the guard. The plug-in writes the last three fields.
struct V0Call {
    QKExternalV0HandlerFunction function;
    char **argv;
    int32_t argc;
    char *result;
    int32_t pass;
    int32_t error;
};

uint32_t ExternalV0::handle(QKObject *object, uint8_t kind, uint32_t index, QKParameter *parameters) {
    const QKExternalV0Handler &record = handlers[index];
    char letter = Upper(record.type[0]);
    // A command record does not answer a function call, nor a function record a command. The check
    // comes before any argument is evaluated, so a call that is turned away has no side effects.
    if ((kind == 2 && letter != 'F') || (kind == 1 && letter != 'C'))
        return kQKExecutionStatusNotHandled;
    bool utf8 = IsUTF8Letter(record.type[0]);
    QKExternalLazyContext ctx(object);
    uint32_t argc = 0;
    for (QKParameter *p = parameters; p != nullptr; p = p->next)
        argc++;
    // A few arguments fit the frame; more take one block.
    char *inline_argv[9] = {};
    // One slot beyond the arguments stays null, as both blocks start zeroed. The local array
    // therefore serves up to 8 arguments, and a ninth moves to an allocated block of 10 slots.
    char **argv = argc < 9 ? inline_argv : static_cast<char **>(std::calloc(size_t(argc) + 1, sizeof(char *)));
    if (argv == nullptr)
        return kQKExecutionStatusError;
    bool ok = true;
    uint32_t made = 0;
    for (QKParameter *p = parameters; ok && p != nullptr; p = p->next) {
        // made counts just the arguments that were converted, so after a failure the loop at the
        // end frees exactly those and not the slot that failed.
        ok = (argv[made] = ArgumentText(ctx, p, utf8)) != nullptr;
        if (ok)
            made++;
    }
    uint32_t status = kQKExecutionStatusError;
    if (ok) {
        // The outputs are preset: a handler that leaves one unset reads as no result, no
        // pass and no error.
        V0Call call = {record.function, argv, int32_t(argc), nullptr, 0, 0};
        // Each call has its own list. When the plug-in runs a script that calls another external
        // handler, the inner call's end frees the inner strings and leaves those that the outer
        // handler is still using.
        StringList strings;
        StringList *outer = s_call_strings;
        s_call_strings = &strings;
        uint32_t code = 0;
        bool returned = QKExternalGuard([](void *c) {
            auto *d = static_cast<V0Call *>(c);
            d->function(d->argv, d->argc, &d->result, &d->pass, &d->error);
        },
                                        &call, code);
        // The pointer is put back before the list is freed and this frame ends; left as it was,
        // the next Keep would write to a list that no longer exists.
        s_call_strings = outer;
        FreeStrings(strings);
        // Only the end of an outermost call empties the run-level list; a nested call leaves it
        // alone.
        if (outer == nullptr)
            FreeStrings(s_run_strings);
        // The exception is tested first, because a function that did not return may have left its
        // outputs half written. They are then neither read nor freed.
        if (!returned) {
            QKExternalThrowException(getName(), code);
        } else if (call.error != 0) {
            QKStringRef hint = nullptr;
            // A handler that reports an error may leave its message in the result. It becomes the
            // hint of the error, and a missing or unreadable message becomes an empty hint.
            if (call.result == nullptr || !MakeString(call.result, utf8, hint))
                hint = QKValueRetain(kQKEmptyString);
            QKExternalThrow(kQKExecErrorExternalFailed, hint);
            QKValueRelease(hint);
        } else {
            QKStringRef result = nullptr;
            // Writing "the result" reads nothing of a context: any one serves.
            static QKExecutionContext s_writer;
            // Without a result, or with one that cannot be converted, "the result" is emptied, so
            // the script does not see a value left by an earlier command.
            if (call.result != nullptr && MakeString(call.result, utf8, result))
                s_writer.setTheResultToValue(result);
            else
                s_writer.setTheResultToEmpty();
            QKValueReleaseAny(result);
            status = call.pass != 0 ? kQKExecutionStatusPass : kQKExecutionStatusNormal;
        }
        // The result is released after the branches above have read it, and with the plug-in's own
        // function, as the plug-in allocated it. If the plug-in gave no such function, the result
        // is left alone.
        if (returned && call.result != nullptr && plugin_free != nullptr) {
            struct FreeCall {
                QKExternalFreeFunction function;
                char *result;
            } free_call = {plugin_free, call.result};
            // The status has been settled by now and this code is not looked at, so an exception
            // while freeing does not change the outcome of the call.
            QKExternalGuard([](void *c) { auto *d = static_cast<FreeCall *>(c); d->function(d->result); }, &free_call,
                            code);
        }
    }
    // The argument strings belong to the engine and end with the call, so a plug-in that needs one
    // later has to copy it.
    while (made > 0)
        std::free(argv[--made]);
    if (argv != inline_argv)
        std::free(argv);
    return status;
}

} // namespace

// Frees the strings handed out outside any handler call that no later call's end has freed.
// Pointers a plug-in still holds to them are invalid afterwards.
void QKExternalV0ReleaseRunStrings() {
    FreeStrings(s_run_strings);
}

const QKExternalV0CallbackTable *QKExternalV0Callbacks() {
    return &kCallbacks;
}

QKExternal *QKExternalV0Create() {
    // Running out of memory gives null instead of an exception. The new object has no name or
    // handlers until prepare has succeeded.
    return new (std::nothrow) ExternalV0;
}
