// Property fetch and store by value type. Each value-type code maps to a shape (below): the
// plain form it carries, whether the getter may answer "not set" (optional), whether it
// reports differing text runs (mixed), and whether a setter may exist. The fetch and the store
// switch on the plain form only; optional and mixed wrap it.

#include "script/property_fetch.h"

#include "foundation/foundation.h"
#include "script/execution_context.h"
#include "util/name_services.h"
#include "util/number_conversion.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Names a storage layout, not a value-type code; several codes may share one form. kPointList and
// kBreakList take the same path in both directions, while kInt16 and kInt32 differ only on the
// store, where the 16-bit form is range-checked.
enum Form : uint8_t {
    kUnused, kAny, kBool, kInt16, kInt32, kUInt8, kUInt16, kUInt32, kDouble, kChar, kString, kData, kColor,
    kRect, kPoint, kPair, kFour16, kFour32, kArray, kSet, kEnum, kCustom, kName, kStringList, kIntegerList,
    kRealList, kPointList, kBreakList, kExec,
};

// One row of the table below. The row decides which function signature the getter and setter are
// cast to, so it has to agree with the real declaration of every accessor registered under that
// code.
struct Shape {
    Form form;
    // Changes the accessor's signature: the getter takes a reference to a pointer and the setter
    // takes a pointer, with null meaning "not set".
    bool optional;
    // Adds a bool reference to the getter's arguments, straight after the target. The setter's
    // signature is the same with or without it.
    bool mixed;
    // When false, the store is refused even if the property supplies a setter, as with code 4, the
    // plain kUInt8.
    bool stored; // a setter may exist
    // Read for the list forms alone, to join items on a fetch and cut the text on a store; 0
    // elsewhere. Point lists use a newline because each point already contains a comma.
    char delimiter;
};

// Indexed by value-type code 0-62.
const Shape kShapes[kQKPropertyTypeLast + 1] = {
    {kAny, false, false, true, 0},          {kBool, false, false, true, 0},
    {kInt16, false, false, true, 0},        {kInt32, false, false, true, 0},
    {kUInt8, false, false, false, 0},       {kUInt16, false, false, true, 0},
    {kUnused, false, false, false, 0},      {kUnused, false, false, false, 0},
    {kUInt32, false, false, true, 0},       {kDouble, false, false, true, 0},
    {kChar, false, false, true, 0},         {kString, false, false, true, 0},        // 11
    {kData, false, false, true, 0},         {kColor, false, false, true, 0},
    {kRect, false, false, true, 0},         {kPoint, false, false, true, 0},
    {kPair, false, false, true, 0},         {kFour16, false, false, true, 0},        // 17
    {kUnused, false, false, false, 0},      {kFour32, false, false, true, 0},
    {kArray, false, false, true, 0},        {kSet, false, false, true, 0},
    {kEnum, false, false, true, 0},         {kCustom, false, false, true, 0},        // 23
    {kBool, true, false, true, 0},          {kUInt8, true, false, true, 0},
    {kInt16, true, false, true, 0},         {kUInt16, true, false, true, 0},
    {kUInt32, true, false, true, 0},        {kString, false, false, true, 0},        // 29
    {kRect, true, false, true, 0},          {kPoint, true, false, true, 0},
    {kColor, true, false, true, 0},         {kEnum, true, false, true, 0},
    {kName, false, false, true, 0},         {kStringList, false, false, true, '\n'}, // 35
    {kIntegerList, false, false, true, '\n'}, {kUnused, false, false, false, 0},
    {kRealList, false, false, true, '\n'},  {kPointList, false, false, true, '\n'},
    {kIntegerList, false, false, true, ','}, {kUnused, false, false, false, 0},      // 41
    {kStringList, false, false, true, ','}, {kBool, false, true, true, 0},
    {kInt16, false, true, true, 0},         {kUInt8, false, true, false, 0},
    {kUInt16, false, true, true, 0},        {kUInt32, false, true, false, 0},        // 47
    {kBool, true, true, true, 0},           {kInt16, true, true, true, 0},
    {kInt32, true, true, false, 0},         {kUInt8, true, true, true, 0},
    {kUInt16, true, true, true, 0},         {kUInt32, true, true, true, 0},          // 53
    {kString, false, true, true, 0},        {kCustom, false, true, true, 0},
    {kEnum, false, true, true, 0},          {kEnum, true, true, true, 0},
    {kIntegerList, false, true, true, ','}, {kStringList, false, true, true, ','},  // 59
    {kIntegerList, false, true, false, '\n'}, {kExec, false, false, true, 0},
    {kBreakList, false, false, true, '\n'},
};

// Storage for every plain form the getter can fill.
union Plain {
    // The reference members own nothing by themselves: a reference the getter puts here is passed
    // on to the result by SetRef, and the union has no destructor to release it.
    QKValueRef value;
    bool boolean;
    int32_t integer;
    uint32_t unsigned_integer;
    double real;
    char character;
    QKStringRef string;
    QKDataRef data;
    QKColor color;
    QKRectangle rect;
    QKPoint point;
    // Shared by kPair, kFour16 and kFour32. The accessor gets an int32_t pointer in all three
    // cases, and a pair uses just the first two elements.
    int32_t four[4];
    QKArrayRef array;
    QKNameRef name;
};

// Finds the table row for a property, or sets the error status and returns null. Both fetch and
// store start here, so the switches that follow never see a code outside the table or a row marked
// kUnused.
const Shape *ShapeOf(QKExecutionContext &ctx, const QKPropertyInfo &info) {
    // The bound is tested first because the second test indexes the table: code 63 would read past
    // its end. Codes 6, 7, 18, 37 and 41 are within bounds but have no form.
    if (info.type > kQKPropertyTypeLast || kShapes[info.type].form == kUnused) {
        std::fprintf(stderr, "QKProperty: ERROR bad value type %u\n", unsigned(info.type));
        ctx.status = kQKExecutionStatusError;
        return nullptr;
    }
    return &kShapes[info.type];
}

// The getter with the shape's arguments; a mixed getter takes the flag first.
template <typename... A> void Get(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, bool *mixed, A... args) {
    // The cast must reproduce the accessor's true signature, as calling through a different
    // function type is undefined. Callers therefore spell out A, for instance Get<uint32_t &>:
    // left to deduction, A would be a plain uint32_t, the cast would name another signature and
    // the getter could not write back.
    if (mixed != nullptr)
        reinterpret_cast<void (*)(QKExecutionContext &, void *, bool &, A...)>(info.getter)(ctx, target, *mixed, args...);
    else
        reinterpret_cast<void (*)(QKExecutionContext &, void *, A...)>(info.getter)(ctx, target, args...);
}

// As with Get, the argument types are given explicitly by the callers and have to match the
// setter's declaration. No mixed flag is passed, since a store applies one value.
template <typename... A> void Set(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, A... args) {
    reinterpret_cast<void (*)(QKExecutionContext &, void *, A...)>(info.setter)(ctx, target, args...);
}

// Accessors return void, so the context's status is the one way they report failure. It has to be
// tested after each Get or Set and before the storage is believed.
bool Failed(const QKExecutionContext &ctx) {
    return QKExecutionStatusIsFailure(ctx.status);
}

// Hands the caller's reference over to r_value without retaining it. What r_value held before is
// overwritten, not released, so it must not own a reference at this point. Shared constants such
// as kQKEmptyString are retained by the callers first.
void SetRef(QKExecValue &r_value, QKValueRef ref, QKExecValueKind kind) {
    r_value.valueref = ref;
    r_value.kind = kind;
}

// Leaves ctx.status alone, having no context to set it on; a caller that gets false has to record
// the error itself.
bool SetCString(QKExecValue &r_value, const char *text) {
    QKStringRef s = nullptr;
    if (!QKStringCreateWithCString(text, s))
        return false;
    SetRef(r_value, s, kQKExecValueKindString);
    return true;
}

// Joins two or four integers with commas: {3, 4} with n = 2 gives "3,4". Any n other than 2 reads
// four elements, so v must then have four.
bool SetFormatted(QKExecutionContext &ctx, QKExecValue &r_value, const int32_t *v, uint32_t n) {
    QKStringRef s = nullptr;
    bool ok = n == 2 ? QKStringFormat(s, "%d,%d", v[0], v[1]) : QKStringFormat(s, "%d,%d,%d,%d", v[0], v[1], v[2], v[3]);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    SetRef(r_value, s, kQKExecValueKindString);
    return true;
}

// A list getter's array, formatted and freed.
template <typename T, typename F>
bool FetchList(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, bool *mixed, char delimiter,
               F format, QKExecValue &r_value) {
    // Both start out empty so that the clean-up below has defined values even when the getter
    // fails before it writes either of them.
    uint32_t count = 0;
    T *items = nullptr;
    // The getter allocates the array and this function becomes its owner, along with the strings
    // inside it for a string list.
    Get<uint32_t &, T *&>(info, ctx, target, mixed, count, items);
    bool ok = !Failed(ctx);
    QKStringRef text = nullptr;
    // The assignment inside the condition makes a formatting failure clear ok as well, so the tail
    // of the function has one flag to test. Formatting is skipped after a failed getter, and that
    // getter's status is left as it was.
    if (ok && !(ok = format(items, count, delimiter, text)))
        ctx.status = kQKExecutionStatusError;
    // Runs on success and on failure alike. The text has already been built, so nothing needs the
    // items any more; strings need a release each before the array goes, other item types do not.
    if constexpr (std::is_same_v<T, QKStringRef>)
        QKFreeStringList(items, count);
    else
        QKMemoryDeleteArray(items);
    if (ok)
        SetRef(r_value, text, kQKExecValueKindString);
    return ok;
}

// Fetches a type known only through its descriptor: allocate type->size bytes, let the getter fill
// them, turn them into text with type->format, then free the contents and the block.
bool FetchCustom(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, bool *mixed, QKExecValue &r_value) {
    const QKExecCustomTypeInfo *type = static_cast<const QKExecCustomTypeInfo *>(info.type_info);
    void *record = nullptr;
    if (type == nullptr || !QKMemoryNew(type->size, record)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The record is passed by value as a pointer: the getter fills the block allocated here and
    // does not supply one of its own.
    Get<void *>(info, ctx, target, mixed, record);
    // After a failed getter the block alone is deleted; type->free is kept for a record that the
    // getter has completed.
    if (Failed(ctx)) {
        QKMemoryDelete(record);
        return false;
    }
    QKStringRef text = nullptr;
    // With differing runs there is no single record to format, so formatting is skipped and text
    // stays null. QKExecFetchProperty then puts "mixed" in place of the value.
    bool ok = mixed != nullptr && *mixed ? true : type->format(ctx, record, text);
    // type->free releases what the record refers to and QKMemoryDelete the block itself, so this
    // order cannot be swapped. The text was made beforehand and outlives both.
    type->free(ctx, record);
    QKMemoryDelete(record);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // A format that succeeds without producing text leaves r_value as the caller prepared it,
    // which for QKExecFetchProperty is kQKExecValueNone.
    if (text != nullptr)
        SetRef(r_value, text, kQKExecValueKindString);
    return true;
}

// Optional forms: the getter gets a pointer to the storage and clears it when unset.
template <typename T>
bool GetOptional(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, bool *mixed, T &storage) {
    // The getter can write the value through this pointer or set the pointer to null. Null is thus
    // told apart from a stored 0 or false. The answer counts only if the status shows no failure,
    // which the caller checks.
    T *pointer = &storage;
    Get<T *&>(info, ctx, target, mixed, pointer);
    return pointer != nullptr;
}

// The plain or the optional form; false when an optional property is not set.
template <typename T>
bool GetEither(const Shape &shape, const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, bool *mixed, T &storage) {
    // The two branches cast the getter to different signatures, T *& and T &, so a wrong optional
    // flag in the table would call it with the wrong argument type.
    if (shape.optional)
        return GetOptional(info, ctx, target, mixed, storage);
    Get<T &>(info, ctx, target, mixed, storage);
    return true;
}

// Calls the getter for the row's form and puts the answer in r_value. Cases that yield a reference
// or text return on their own; scalar cases break to the common tail, which deals with failure and
// with "not set". A null mixed pointer means the getter takes no flag.
bool FetchPlain(const Shape &shape, const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, bool *mixed,
                QKExecValue &r_value) {
    Plain p;
    // Starts each member at zero or null, so a getter that succeeds without writing gives a null
    // reference, which the cases below turn into an empty value, or a zero scalar.
    std::memset(&p, 0, sizeof p);
    bool set = true;
    switch (shape.form) {
    case kAny:
        Get<QKValueRef &>(info, ctx, target, mixed, p.value);
        // A null answer becomes the empty string, so scripts do not meet a null reference. The
        // constant is retained because r_value has to own a reference either way.
        if (!Failed(ctx))
            SetRef(r_value, p.value != nullptr ? p.value : QKValueRetain(kQKEmptyString), kQKExecValueKindValue);
        return !Failed(ctx);
    case kBool:
        set = GetEither(shape, info, ctx, target, mixed, p.boolean);
        r_value.bool_value = p.boolean, r_value.kind = kQKExecValueKindBool;
        break;
    case kInt16:
    case kInt32:
    case kEnum:
        // All three forms go through a 32-bit int, whatever the width of the property: a 16-bit
        // getter is also declared with int32_t & (or int32_t *& when optional).
        set = GetEither(shape, info, ctx, target, mixed, p.integer);
        // An enum that is set leaves from here as text. One that is not set, or whose getter
        // failed, goes on to the common tail, and the integer written below is then replaced or
        // ignored.
        if (shape.form == kEnum && set && !Failed(ctx)) {
            const QKExecEnumTypeInfo *type = static_cast<const QKExecEnumTypeInfo *>(info.type_info);
            if (type == nullptr || !QKExecFormatEnum(*type, p.integer, r_value))
                ctx.status = kQKExecutionStatusError;
            return !Failed(ctx);
        }
        r_value.int_value = p.integer, r_value.kind = kQKExecValueKindInteger;
        break;
    case kUInt8:
    case kUInt16:
    case kUInt32:
        // The 8-bit and 16-bit forms share the uint32_t signature too; their limits are enforced
        // on the store, not here.
        set = GetEither(shape, info, ctx, target, mixed, p.unsigned_integer);
        r_value.uint_value = p.unsigned_integer, r_value.kind = kQKExecValueKindUnsignedInteger;
        break;
    case kDouble:
        Get<double &>(info, ctx, target, mixed, p.real);
        QKExecValueSetDouble(r_value, p.real);
        break;
    case kChar:
        Get<char &>(info, ctx, target, mixed, p.character);
        r_value.char_value = p.character, r_value.kind = kQKExecValueKindChar;
        break;
    case kColor:
        set = GetEither(shape, info, ctx, target, mixed, p.color);
        r_value.color_value = p.color, r_value.kind = kQKExecValueKindColor;
        break;
    case kRect:
        set = GetEither(shape, info, ctx, target, mixed, p.rect);
        r_value.rect_value = p.rect, r_value.kind = kQKExecValueKindRectangle;
        break;
    case kPoint:
        set = GetEither(shape, info, ctx, target, mixed, p.point);
        r_value.point_value = p.point, r_value.kind = kQKExecValueKindPoint;
        break;
    case kString:
        Get<QKStringRef &>(info, ctx, target, mixed, p.string);
        if (!Failed(ctx))
            SetRef(r_value, p.string != nullptr ? p.string : QKValueRetain(kQKEmptyString), kQKExecValueKindString);
        return !Failed(ctx);
    case kData:
        Get<QKDataRef &>(info, ctx, target, mixed, p.data);
        if (!Failed(ctx))
            SetRef(r_value, p.data != nullptr ? p.data : QKValueRetain(kQKEmptyData), kQKExecValueKindData);
        return !Failed(ctx);
    case kName:
        Get<QKNameRef &>(info, ctx, target, mixed, p.name);
        if (!Failed(ctx))
            SetRef(r_value, p.name != nullptr ? p.name : QKValueRetain(kQKEmptyName), kQKExecValueKindName);
        return !Failed(ctx);
    case kArray:
        Get<QKArrayRef &>(info, ctx, target, mixed, p.array);
        if (!Failed(ctx)) {
            // An array that is null is reported as an empty string, with the string kind, rather
            // than as an array without elements.
            if (p.array != nullptr)
                SetRef(r_value, p.array, kQKExecValueKindArray);
            else
                SetRef(r_value, QKValueRetain(kQKEmptyString), kQKExecValueKindString);
        }
        return !Failed(ctx);
    case kPair:
    case kFour16:
    case kFour32:
        Get<int32_t *>(info, ctx, target, mixed, p.four);
        // The getter fills up to four int32_t values, and the form decides how many are printed: a
        // pair gives "10,20", the others "0,0,100,50".
        return !Failed(ctx) && SetFormatted(ctx, r_value, p.four, shape.form == kPair ? 2 : 4);
    case kSet: {
        Get<uint32_t &>(info, ctx, target, mixed, p.unsigned_integer);
        // The status is set again when formatting fails because QKExecFormatSet can return false
        // without setting it, namely when its buffer cannot be created.
        const QKExecSetTypeInfo *type = static_cast<const QKExecSetTypeInfo *>(info.type_info);
        if (!Failed(ctx) && (type == nullptr || !QKExecFormatSet(ctx, *type, p.unsigned_integer, r_value)))
            ctx.status = kQKExecutionStatusError;
        return !Failed(ctx);
    }
    case kCustom:
        return FetchCustom(info, ctx, target, mixed, r_value);
    case kStringList:
        return FetchList<QKStringRef>(info, ctx, target, mixed, shape.delimiter, QKFormatStringList, r_value);
    case kIntegerList:
        return FetchList<int32_t>(info, ctx, target, mixed, shape.delimiter, QKFormatIntegerList, r_value);
    case kRealList:
        return FetchList<double>(info, ctx, target, mixed, shape.delimiter, QKFormatRealList, r_value);
    case kPointList:
    case kBreakList:
        return FetchList<QKPoint>(info, ctx, target, mixed, shape.delimiter, QKFormatPointList, r_value);
    case kExec: {
        // A local receives the getter's answer so that r_value is left untouched when the getter
        // fails.
        QKExecValue value = kQKExecValueNone;
        Get<QKExecValue &>(info, ctx, target, mixed, value);
        if (!Failed(ctx))
            r_value = value;
        return !Failed(ctx);
    }
    case kUnused:
        break;
    }
    // Failure is tested before "not set": a failed optional getter may also have cleared its
    // pointer, and that must not pass for an empty result.
    if (Failed(ctx))
        return false;
    // An unset optional reads as the empty string. Overwriting r_value loses no reference here,
    // since each case that reaches this line with set false has stored a plain scalar.
    if (!set)
        SetRef(r_value, QKValueRetain(kQKEmptyString), kQKExecValueKindString);
    return true;
}

} // namespace

// Entry point for reading. The result is built in a local and copied to r_value at the very end,
// so on failure the caller's r_value is unchanged and ctx.status holds the error.
bool QKExecFetchProperty(QKExecutionContext &ctx, const QKPropertyInfo &info, void *target, QKExecValue &r_value) {
    const Shape *shape = ShapeOf(ctx, info);
    if (shape == nullptr || info.getter == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    bool mixed = false;
    QKExecValue value = kQKExecValueNone;
    // The flag's address is passed only for mixed shapes; null makes Get use the signature without
    // it. Passing it regardless would shift the arguments of ordinary getters.
    if (!FetchPlain(*shape, info, ctx, target, shape->mixed ? &mixed : nullptr, value))
        return false;
    // When the runs differ, whatever the getter produced is cleared, which releases any text
    // already formatted for it, and the word "mixed" is returned in its place.
    if (mixed) {
        QKExecValueClear(value);
        if (!SetCString(value, "mixed")) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
    }
    r_value = value;
    return true;
}

// ---------------------------------------------------------------------------------------
// The store.

namespace {

// Converts a copy of the value to a plain kind (the caller keeps its value).
bool ConvertCopy(QKExecutionContext &ctx, const QKExecValue &value, uint32_t kind, void *r_payload) {
    // The conversion is handed the copy's own kind and address, so it can consume the copy while
    // the const original stays usable. r_payload must point to storage of the type that belongs to
    // the requested kind, because the void pointer removes any type check.
    QKExecValue copy;
    QKExecValueCopy(value, copy);
    return ctx.convertExecValue(copy.kind, &copy, kind, r_payload);
}

// Returns false so that callers can throw and leave in one statement.
bool RangeError(QKExecutionContext &ctx) {
    ctx.legacyThrow(kQKExecErrorPropertyRange);
    return false;
}

// Converts through a 32-bit integer so that overflow can be seen: 40000 arrives intact and is
// refused, where a direct 16-bit conversion could have wrapped. A value that is not a number
// raises the same range error.
bool ToInt16(QKExecutionContext &ctx, const QKExecValue &value, int32_t &r) {
    if (!ConvertCopy(ctx, value, kQKExecValueKindInteger, &r) || r < -32768 || r > 32767)
        return RangeError(ctx);
    return true;
}

bool ToUnsignedMax(QKExecutionContext &ctx, const QKExecValue &value, uint32_t max, uint32_t &r) {
    // The conversion comes first in the test, as r means nothing until it has succeeded. With max
    // = 255, a value of 255 passes and 256 throws.
    if (!ConvertCopy(ctx, value, kQKExecValueKindUnsignedInteger, &r) || r > max)
        return RangeError(ctx);
    return true;
}

// An empty value: the optional forms pass null for it. Empty is empty whichever record holds
// it: a caller that hands over an empty string record means "no value" as a script's empty
// does, and converted it would store 0 (or fail as a colour, a point or a rectangle).
bool IsEmptyValue(const QKExecValue &value) {
    // Kinds that carry a reference can be empty; numbers, booleans, colours and the rest cannot.
    // An integer 0 or a false is therefore stored as a real value and does not unset the property.
    switch (value.kind) {
    case kQKExecValueKindValue:
    case kQKExecValueKindString:
    case kQKExecValueKindName:
    case kQKExecValueKindData:
    case kQKExecValueKindArray:
        return QKValueIsEmpty(value.valueref);
    default:
        return false;
    }
}

template <typename T, typename P>
bool StoreList(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, const QKExecValue &value,
               char delimiter, P parse, uint16_t error) {
    // Every list store goes through text, whatever the kind of the value given. Empty text parses
    // to count 0 with a null array, and the setter is still called, which is how a list is
    // cleared.
    QKStringRef text = nullptr;
    if (!ConvertCopy(ctx, value, kQKExecValueKindString, &text))
        return false;
    uint32_t count = 0;
    T *items = nullptr;
    bool ok = parse(text, delimiter, count, items);
    // The text can go at once, on success or failure, because the parsers make items of their own
    // and keep no pointer into it.
    QKValueRelease(text);
    if (!ok) {
        ctx.legacyThrow(error);
        return false;
    }
    // The array still belongs to this function and is freed straight after the call, so the setter
    // has to copy or retain whatever it wants to keep.
    Set<uint32_t, T *>(info, ctx, target, count, items);
    if constexpr (std::is_same_v<T, QKStringRef>)
        QKFreeStringList(items, count);
    else
        QKMemoryDeleteArray(items);
    return !Failed(ctx);
}

bool StoreCustom(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, const QKExecValue &value) {
    const QKExecCustomTypeInfo *type = static_cast<const QKExecCustomTypeInfo *>(info.type_info);
    QKStringRef text = nullptr;
    if (type == nullptr || !ConvertCopy(ctx, value, kQKExecValueKindString, &text)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    void *record = nullptr;
    // The steps depend on each other in this order, and && stops at the first failure. A parse
    // that returns true but leaves a failure status counts as failed, so the setter never sees a
    // doubtful record.
    bool ok = QKMemoryNew(type->size, record) && type->parse(ctx, text, record) && !Failed(ctx);
    QKValueRelease(text);
    if (ok)
        Set<void *>(info, ctx, target, record);
    else if (!Failed(ctx))
        ctx.status = kQKExecutionStatusError;
    // A parse that failed half-way may have filled part of the record.
    if (record != nullptr) {
        // Also runs after a successful store: the setter is lent the record and must copy what it
        // keeps. Record is null here only if it was never allocated.
        type->free(ctx, record);
        QKMemoryDelete(record);
    }
    return ok && !Failed(ctx);
}

// A plain conversion to the kind, then the setter with the payload of type T.
template <typename T> bool StoreAs(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, const QKExecValue &value, uint32_t kind) {
    // Value-initialised, so the payload is zero or null before the conversion writes to it.
    T payload{};
    if (!ConvertCopy(ctx, value, kind, &payload))
        return false;
    Set<T>(info, ctx, target, payload);
    // Pointer payloads are references made by the conversion and owned here, so they are released
    // after the setter has run; a setter that keeps one must retain it. Plain types such as
    // int32_t or QKColor need no release.
    if constexpr (std::is_pointer_v<T>)
        QKValueRelease(payload);
    return !Failed(ctx);
}

// The optional forms: null for an empty value, else a pointer to the checked payload.
template <typename T, typename C> bool StoreOptional(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, const QKExecValue &value, C convert) {
    // Checked before any conversion, since converting an empty value would give 0 or an error
    // where null is wanted.
    if (IsEmptyValue(value)) {
        Set<T *>(info, ctx, target, nullptr);
        return !Failed(ctx);
    }
    T payload{};
    if (!convert(payload))
        return false;
    // Points to a local of this function, so the setter must copy the value during the call and
    // not hold on to the pointer.
    Set<T *>(info, ctx, target, &payload);
    return !Failed(ctx);
}

bool StoreFour(const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, const QKExecValue &value, Form form) {
    QKStringRef text = nullptr;
    if (!ConvertCopy(ctx, value, kQKExecValueKindString, &text))
        return false;
    int32_t v[4] = {0, 0, 0, 0};
    // The pair and 16-bit parsers write int16_t, the 32-bit one writes int32_t; hence two buffers,
    // with one setter signature for all three forms.
    int16_t s[4] = {0, 0, 0, 0};
    bool ok;
    if (form == kPair)
        ok = QKStringToPoint(text, s[0], s[1]);
    else if (form == kFour16)
        ok = QKStringToRectangle(text, s[0], s[1], s[2], s[3]);
    else
        ok = QKStringToIntegerRectangle(text, v[0], v[1], v[2], v[3]);
    QKValueRelease(text);
    if (!ok) {
        ctx.legacyThrow(form == kPair ? kQKExecErrorPropertyPair : kQKExecErrorPropertyFour);
        return false;
    }
    // Widens the 16-bit results into the buffer the setter receives, keeping the sign. For a pair,
    // "3,-4" becomes {3, -4, 0, 0}, the last two being the initial zeros. kFour32 was parsed into
    // v directly, and copying s would erase it.
    if (form != kFour32)
        for (int i = 0; i < 4; i++)
            v[i] = s[i];
    Set<int32_t *>(info, ctx, target, v);
    return !Failed(ctx);
}

// Picks the conversion by form and calls the setter only after it has succeeded, so a bad value
// leaves the property alone. shape.mixed is not consulted, as it does not affect setters.
bool StorePlain(const Shape &shape, const QKPropertyInfo &info, QKExecutionContext &ctx, void *target, const QKExecValue &value) {
    switch (shape.form) {
    case kAny:
        return StoreAs<QKValueRef>(info, ctx, target, value, kQKExecValueKindValue);
    case kBool:
        if (shape.optional)
            return StoreOptional<bool>(info, ctx, target, value, [&](bool &r) { return ConvertCopy(ctx, value, kQKExecValueKindBool, &r); });
        return StoreAs<bool>(info, ctx, target, value, kQKExecValueKindBool);
    case kInt16: {
        // The same checked conversion serves both variants, so the limits cannot differ between
        // the plain and the optional property.
        auto convert = [&](int32_t &r) { return ToInt16(ctx, value, r); };
        if (shape.optional)
            return StoreOptional<int32_t>(info, ctx, target, value, convert);
        int32_t v = 0;
        if (!convert(v))
            return false;
        Set<int32_t>(info, ctx, target, v);
        return !Failed(ctx);
    }
    case kInt32:
        // No optional branch is needed: the one optional kInt32 row, code 50, has stored set to
        // false and is turned away by QKExecStoreProperty.
        return StoreAs<int32_t>(info, ctx, target, value, kQKExecValueKindInteger);
    case kUInt8:
    case kUInt16: {
        // The limit comes from the form because the setter takes a uint32_t for both widths and so
        // would accept a larger number without complaint.
        uint32_t max = shape.form == kUInt8 ? 255 : 65535;
        auto convert = [&](uint32_t &r) { return ToUnsignedMax(ctx, value, max, r); };
        if (shape.optional)
            return StoreOptional<uint32_t>(info, ctx, target, value, convert);
        uint32_t v = 0;
        if (!convert(v))
            return false;
        Set<uint32_t>(info, ctx, target, v);
        return !Failed(ctx);
    }
    case kUInt32:
        if (shape.optional)
            return StoreOptional<uint32_t>(info, ctx, target, value, [&](uint32_t &r) { return ConvertCopy(ctx, value, kQKExecValueKindUnsignedInteger, &r); });
        return StoreAs<uint32_t>(info, ctx, target, value, kQKExecValueKindUnsignedInteger);
    case kDouble:
        return StoreAs<double>(info, ctx, target, value, kQKExecValueKindDouble);
    case kChar:
        return StoreAs<char>(info, ctx, target, value, kQKExecValueKindChar);
    case kString:
        return StoreAs<QKStringRef>(info, ctx, target, value, kQKExecValueKindString);
    case kData:
        return StoreAs<QKDataRef>(info, ctx, target, value, kQKExecValueKindData);
    case kName:
        return StoreAs<QKNameRef>(info, ctx, target, value, kQKExecValueKindName);
    case kColor:
        if (shape.optional)
            return StoreOptional<QKColor>(info, ctx, target, value, [&](QKColor &r) { return ConvertCopy(ctx, value, kQKExecValueKindColor, &r); });
        return StoreAs<QKColor>(info, ctx, target, value, kQKExecValueKindColor);
    case kRect:
        if (shape.optional)
            return StoreOptional<QKRectangle>(info, ctx, target, value, [&](QKRectangle &r) { return ConvertCopy(ctx, value, kQKExecValueKindRectangle, &r); });
        return StoreAs<QKRectangle>(info, ctx, target, value, kQKExecValueKindRectangle);
    case kPoint:
        if (shape.optional)
            return StoreOptional<QKPoint>(info, ctx, target, value, [&](QKPoint &r) { return ConvertCopy(ctx, value, kQKExecValueKindPoint, &r); });
        return StoreAs<QKPoint>(info, ctx, target, value, kQKExecValueKindPoint);
    case kPair:
    case kFour16:
    case kFour32:
        return StoreFour(info, ctx, target, value, shape.form);
    case kArray: {
        // Takes two steps: first a general value of any type, then an array from it. Each step
        // yields a reference owned here and released once it has served.
        QKValueRef v = nullptr;
        QKArrayRef array = nullptr;
        if (!ConvertCopy(ctx, value, kQKExecValueKindValue, &v))
            return false;
        bool ok = ctx.convertToArray(v, false, array);
        QKValueRelease(v);
        if (!ok) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        Set<QKArrayRef>(info, ctx, target, array);
        QKValueRelease(array);
        return !Failed(ctx);
    }
    case kSet: {
        const QKExecSetTypeInfo *type = static_cast<const QKExecSetTypeInfo *>(info.type_info);
        uint32_t mask = 0;
        // The mask is complete before the setter is called and replaces the whole set; bits for
        // names missing from the text end up 0.
        if (type == nullptr || !QKExecParseSet(ctx, *type, value, mask)) {
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        Set<uint32_t>(info, ctx, target, mask);
        return !Failed(ctx);
    }
    case kEnum: {
        const QKExecEnumTypeInfo *type = static_cast<const QKExecEnumTypeInfo *>(info.type_info);
        // Without a type descriptor there are no names to match, so this sets the error status
        // itself; otherwise parseEnum alone decides.
        auto convert = [&](int32_t &r) {
            if (type != nullptr)
                return ctx.parseEnum(*type, value, r);
            ctx.status = kQKExecutionStatusError;
            return false;
        };
        if (shape.optional)
            return StoreOptional<int32_t>(info, ctx, target, value, convert);
        int32_t v = 0;
        if (!convert(v))
            return false;
        Set<int32_t>(info, ctx, target, v);
        return !Failed(ctx);
    }
    case kCustom:
        return StoreCustom(info, ctx, target, value);
    case kStringList:
        return StoreList<QKStringRef>(info, ctx, target, value, shape.delimiter, QKParseStringList, kQKExecErrorPropertyList);
    case kIntegerList:
        return StoreList<int32_t>(info, ctx, target, value, shape.delimiter, QKParseIntegerList, kQKExecErrorPropertyRange);
    case kRealList:
        return StoreList<double>(info, ctx, target, value, shape.delimiter, QKParseRealList, kQKExecErrorPropertyRange);
    case kPointList:
    case kBreakList:
        return StoreList<QKPoint>(info, ctx, target, value, shape.delimiter, QKParsePointList, kQKExecErrorPropertyList);
    case kExec: {
        // The setter takes a non-const reference and may change what it is given, so it works on a
        // copy and the caller's value stays as it was. The copy is cleared here afterwards.
        QKExecValue copy;
        QKExecValueCopy(value, copy);
        Set<QKExecValue &>(info, ctx, target, copy);
        QKExecValueClear(copy);
        return !Failed(ctx);
    }
    case kUnused:
        break;
    }
    return false;
}

} // namespace

// Entry point for writing. A false result means the value was not accepted: ShapeOf or this
// function set the status for a bad code or a property that cannot be set, and the conversions
// report the rest through the context.
bool QKExecStoreProperty(QKExecutionContext &ctx, const QKPropertyInfo &info, void *target, const QKExecValue &value) {
    const Shape *shape = ShapeOf(ctx, info);
    if (shape == nullptr)
        return false;
    if (!shape->stored || info.setter == nullptr) {
        std::fprintf(stderr, "QKProperty: ERROR no setter for value type %u\n", unsigned(info.type));
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return StorePlain(*shape, info, ctx, target, value);
}

// ---------------------------------------------------------------------------------------
// Enumerations and sets.

bool QKExecFormatEnum(const QKExecEnumTypeInfo &info, int32_t value, QKExecValue &r_value) {
    // The first element with a matching value gives the name, so where two names share a value the
    // order of the table decides. A value that no element has yields an empty string and still
    // counts as success.
    for (uint32_t i = 0; i < info.count; i++)
        if (info.elements[i].value == value)
            return SetCString(r_value, info.elements[i].name);
    SetRef(r_value, QKValueRetain(kQKEmptyString), kQKExecValueKindString);
    return true;
}

// Lists the names whose bits are set, separated by commas, in the order of the element table
// rather than by bit number. Mask 0 gives empty text, and bits without an element are dropped
// silently.
bool QKExecFormatSet(QKExecutionContext &ctx, const QKExecSetTypeInfo &info, uint32_t mask, QKExecValue &r_value) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool first = true, ok = true;
    for (uint32_t i = 0; i < info.count && ok; i++) {
        const QKExecSetTypeElement &element = info.elements[i];
        // The range test has to come first: shifting a 32-bit value by 32 or more is undefined.
        // With mask 5, the elements for bits 0 and 2 pass and the one for bit 1 is skipped.
        if (element.bit >= 32 || (mask & (1u << element.bit)) == 0)
            continue;
        // The comma goes before every name but the first one written, not the first one in the
        // table, so skipped elements leave no stray separators.
        if (!first)
            ok = QKStringAppendNativeChars(text, ",", 1);
        ok = ok && QKStringAppendNativeChars(text, element.name, uint32_t(std::strlen(element.name)));
        first = false;
    }
    QKStringRef result = nullptr;
    if (!ok || !QKStringCopyAndRelease(text, result)) {
        if (!ok)
            QKValueRelease(text);
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    SetRef(r_value, result, kQKExecValueKindString);
    return true;
}

// Walks the pieces of a text cut at a delimiter: each piece's start and length in turn.
template <typename F> static bool ForEachPiece(QKStringRef text, char delimiter, F piece) {
    // The end of the text closes the last piece, so there is always one more piece than there are
    // delimiters. "a,b" gives (0,1) and (2,1); "a," gives (0,1) and an empty piece (2,0); empty
    // text gives a single empty piece, which callers handle beforehand.
    uint32_t length = QKStringGetLength(text), start = 0;
    for (;;) {
        uint32_t at = length;
        bool found = QKStringFirstIndexOfChar(text, char16_t(delimiter), start, kQKStringOptionExact, at);
        if (!found)
            at = length;
        // The third argument tells the callback that this is the last piece. A callback returning
        // false ends the walk and makes the whole call fail.
        if (!piece(start, at - start, !found))
            return false;
        if (!found)
            return true;
        start = at + 1;
    }
}

// The reverse of QKExecFormatSet. Names must match exactly, with no trimming, so in "a, b" the
// second piece is " b" and does not match "b". Unknown names are ignored without an error, and a
// repeated name sets the same bit again.
bool QKExecParseSet(QKExecutionContext &ctx, const QKExecSetTypeInfo &info, const QKExecValue &value, uint32_t &r_mask) {
    QKStringRef text = nullptr;
    if (!ConvertCopy(ctx, value, kQKExecValueKindString, &text))
        return false;
    uint32_t mask = 0;
    // Empty text skips the walk and leaves the mask 0, the empty set.
    bool ok = QKStringIsEmpty(text) || ForEachPiece(text, ',', [&](uint32_t start, uint32_t count, bool) {
        QKStringRef item = nullptr;
        if (!QKStringCopySubstring(text, start, count, item))
            return false;
        // The loop does not stop at a match, so a name listed under several bits sets all of them.
        for (uint32_t i = 0; i < info.count; i++)
            if (info.elements[i].bit < 32 && QKStringIsEqualToCString(item, info.elements[i].name, kQKStringOptionExact))
                mask |= 1u << info.elements[i].bit;
        QKValueRelease(item);
        return true;
    });
    QKValueRelease(text);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // Written only on success, so a failed parse leaves the caller's mask alone.
    r_mask = mask;
    return true;
}

// ---------------------------------------------------------------------------------------
// Lists.

template <typename T, typename F> static bool FormatList(const T *items, uint32_t count, char delimiter, F append, QKStringRef &r_text) {
    // An empty list gives empty text. A list holding a single empty item formats to the same text,
    // so the two cannot be told apart afterwards.
    if (count == 0) {
        r_text = QKValueRetain(kQKEmptyString);
        return true;
    }
    // The text grows in a mutable string and is turned into the result by the final copy; on a
    // failed append it is released here and r_text is not written.
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; i++) {
        if (i > 0)
            ok = QKStringAppendNativeChars(text, &delimiter, 1);
        ok = ok && append(text, items[i]);
    }
    if (!ok) {
        QKValueRelease(text);
        return false;
    }
    return QKStringCopyAndRelease(text, r_text);
}

static bool AppendCString(QKStringRef text, const char *chars) {
    return QKStringAppendNativeChars(text, chars, uint32_t(std::strlen(chars)));
}

bool QKFormatIntegerList(const int32_t *items, uint32_t count, char delimiter, QKStringRef &r_text) {
    return FormatList(items, count, delimiter, [](QKStringRef text, int32_t v) {
        // The longest 32-bit value, -2147483648, takes 11 characters plus the terminator, so 16
        // bytes are enough.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", int(v));
        return AppendCString(text, buffer);
    }, r_text);
}

bool QKFormatRealList(const double *items, uint32_t count, char delimiter, QKStringRef &r_text) {
    return FormatList(items, count, delimiter, [](QKStringRef text, double v) {
        // With %f the largest double has 309 digits before the point; with sign, point, six
        // decimals and terminator that makes 318 bytes. The format always prints six decimals, so
        // 0.5 becomes "0.500000".
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%f", v);
        return AppendCString(text, buffer);
    }, r_text);
}

bool QKFormatStringList(const QKStringRef *items, uint32_t count, char delimiter, QKStringRef &r_text) {
    return FormatList(items, count, delimiter, [](QKStringRef text, QKStringRef v) {
        // A null item adds nothing but still counts as a success, and its delimiter is written, so
        // the items after it keep their positions.
        return v == nullptr || QKStringAppend(text, v);
    }, r_text);
}

bool QKFormatPointList(const QKPoint *items, uint32_t count, char delimiter, QKStringRef &r_text) {
    return FormatList(items, count, delimiter, [](QKStringRef text, QKPoint v) {
        // A coordinate of -32768 marks a gap in the list and is written as an empty item.
        // QKParsePointList turns an empty piece back into such a point, so (1,2), gap, (3,4)
        // appears as "1,2", an empty line and "3,4".
        if (v.x == -32768 || v.y == -32768)
            return true;
        // With the gap value excluded, the longest 16-bit pair is "-32767,-32767": 13 characters
        // and the terminator.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d,%d", int(v.x), int(v.y));
        return AppendCString(text, buffer);
    }, r_text);
}

// Releases each string and then the array. Null items are skipped and a null array is accepted,
// which covers an empty list and a getter that failed before allocating.
void QKFreeStringList(QKStringRef *items, uint32_t count) {
    if (items == nullptr)
        return;
    for (uint32_t i = 0; i < count; i++)
        if (items[i] != nullptr)
            QKValueRelease(items[i]);
    QKMemoryDeleteArray(items);
}

// Cuts the text into pieces; convert(piece, is_last_and_empty, out item) decides each. The
// array grows by doubling.
template <typename T, typename C> static bool ParseList(QKStringRef text, char delimiter, bool keep_empty_last, C convert,
                                                       uint32_t &r_count, T *&r_items) {
    // Cleared first, so the caller sees an empty list on failure and for empty text. The real
    // results are assigned only when every piece has been converted.
    r_count = 0;
    r_items = nullptr;
    if (QKStringIsEmpty(text))
        return true;
    T *items = nullptr;
    uint32_t count = 0, capacity = 0;
    bool ok = ForEachPiece(text, delimiter, [&](uint32_t start, uint32_t length, bool last) {
        // Drops the empty piece that a trailing delimiter leaves: "1,2," yields two integers.
        // Empty pieces elsewhere still reach convert, so "1,,3" yields three items.
        if (last && length == 0 && !keep_empty_last)
            return true;
        if (count == capacity) {
            // Capacity runs 8, 16, 32 and so on, which keeps the number of copies small for long
            // lists.
            uint32_t wanted = capacity == 0 ? 8 : capacity * 2;
            T *grown = nullptr;
            if (!QKMemoryNewArray(wanted, sizeof(T), grown))
                return false;
            // Items are moved as raw bytes, so T has to be trivially copyable. For strings the
            // references change arrays without a retain or release, and the old array is deleted
            // without touching them. The test also avoids memcpy from a null pointer on the first
            // allocation.
            if (count > 0)
                std::memcpy(static_cast<void *>(grown), items, count * sizeof(T));
            QKMemoryDeleteArray(items);
            items = grown, capacity = wanted;
        }
        QKStringRef piece = nullptr;
        if (!QKStringCopySubstring(text, start, length, piece))
            return false;
        // Convert writes straight into the next free slot. The count goes up only after it
        // succeeds, so the clean-up below does not treat a half-converted slot as an item.
        bool converted = convert(piece, items[count]);
        QKValueRelease(piece);
        if (converted)
            count++;
        return converted;
    });
    if (!ok) {
        // Strings converted before the failing piece hold references of their own and have to be
        // released one by one; for other types the array is all there is.
        if constexpr (std::is_same_v<T, QKStringRef>)
            QKFreeStringList(items, count);
        else
            QKMemoryDeleteArray(items);
        return false;
    }
    r_count = count;
    r_items = items;
    return true;
}

// An empty piece inside the list counts as 0: "1,,3" gives 1, 0, 3. Text that is not an integer
// fails the whole list.
bool QKParseIntegerList(QKStringRef text, char delimiter, uint32_t &r_count, int32_t *&r_items) {
    return ParseList<int32_t>(text, delimiter, false, [](QKStringRef piece, int32_t &r) {
        r = 0;
        return QKStringIsEmpty(piece) || QKStringToInteger(piece, r);
    }, r_count, r_items);
}

// Follows the integer rules: an inner empty piece is 0, a final empty piece is dropped and a
// malformed number rejects the list.
bool QKParseRealList(QKStringRef text, char delimiter, uint32_t &r_count, double *&r_items) {
    return ParseList<double>(text, delimiter, false, [](QKStringRef piece, double &r) {
        r = 0;
        return QKStringIsEmpty(piece) || QKStringToReal(piece, r, false);
    }, r_count, r_items);
}

// Unlike the other parsers this keeps a final empty piece, since an empty string is a proper item:
// "a,b," gives three strings.
bool QKParseStringList(QKStringRef text, char delimiter, uint32_t &r_count, QKStringRef *&r_items) {
    return ParseList<QKStringRef>(text, delimiter, true, [](QKStringRef piece, QKStringRef &r) {
        // ParseList releases its piece after the conversion, so the item needs a reference of its
        // own to stay alive in the array.
        r = QKValueRetain(piece);
        return true;
    }, r_count, r_items);
}

bool QKParsePointList(QKStringRef text, char delimiter, uint32_t &r_count, QKPoint *&r_items) {
    return ParseList<QKPoint>(text, delimiter, false, [](QKStringRef piece, QKPoint &r) {
        // Set before parsing so that an empty piece becomes the gap point that QKFormatPointList
        // writes as an empty item. A non-empty piece must parse as a point, or the whole list is
        // rejected.
        r = QKPoint{-32768, -32768};
        return QKStringIsEmpty(piece) || QKStringToPoint(piece, r.x, r.y);
    }, r_count, r_items);
}

