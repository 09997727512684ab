// The field's property table: its records at the three levels (the field as an object, a
// character range, a line range), the value types of its own, and the adapters through
// which each record reaches the field's accessors.
//
// Object-level records take the card addressed and call get<Name>Property /
// set<Name>Property (effective forms getEffective<Name>Property). Range records receive the
// chunk layer's QKFieldChunkTarget; the adapter resolves the range through
// QKFieldChunkResolveRange (which first appends to the field what marking the chunk had to
// add) and calls get<Name>Of{Char,Line}Range / set<Name>Of{Char,Line}Range with (context,
// card, start, end, value...). A mixed getter receives the mixed flag first. The adapters
// hold no logic of their own.
#include "text/field/field.h"

#include "objects/object_property_adapters.h"
#include "script/exec_value.h"
#include "script/interface_elements.h"
#include "script/interface_named_color.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "objects/object_colors.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"
#include "util/number_conversion.h"

#include <iterator>

// ---------------------------------------------------------------------------------------
// The value types of the table.

#define QK_ELEMENTS(array) uint32_t(std::size(array)), array

// The second member of an entry is the code a getter or setter deals in, the first the word a
// script sees. The accessors trade in these numbers, so renumbering an entry changes what a stored
// or returned code means.
static const QKExecEnumTypeElement kCursorMovement[] = {{"default", 0, false}, {"visual", 1, false}, {"logical", 2, false}};
// QK_ELEMENTS expands to two initialisers, the element count and then the array, so a word added
// to the array is counted without a change here.
const QKExecEnumTypeInfo kQKFieldCursorMovementTypeInfo = {"Interface.CursorMovement", QK_ELEMENTS(kCursorMovement)};

// The code is not the position in the array: "auto" stands first but is -1, and "ltr" stands last
// but is 0. The codes must therefore travel as signed integers, and an entry cannot be found by
// using its code as an index.
static const QKExecEnumTypeElement kTextDirection[] = {{"auto", -1, false}, {"rtl", 1, false}, {"ltr", 0, false}};
const QKExecEnumTypeInfo kQKFieldTextDirectionTypeInfo = {"Interface.TextDirection", QK_ELEMENTS(kTextDirection)};

// Here code and position do agree, 0 to 9 in order, with "skip" as the last. A style inserted in
// the middle would shift the codes after it unless it is given a number of its own.
static const QKExecEnumTypeElement kListStyle[] = {
    {"", 0, false},           {"disc", 1, false},        {"circle", 2, false},      {"square", 3, false},
    {"decimal", 4, false},    {"lower latin", 5, false}, {"upper latin", 6, false}, {"lower roman", 7, false},
    {"upper roman", 8, false}, {"skip", 9, false}};
const QKExecEnumTypeInfo kQKFieldListStyleTypeInfo = {"Interface.ListStyle", QK_ELEMENTS(kListStyle)};

#undef QK_ELEMENTS

namespace {

// "Interface.FieldRanges": one "start,end" a line; parsing stops at the first empty line,
// and a line that is not two integers fails.
bool ParseRanges(QKExecutionContext &, QKStringRef text, void *r_value) {
    // The caller supplies raw storage of the size named in kQKFieldRangesTypeInfo. It is
    // overwritten, not freed, so it must not own an array on entry. Emptying it before the first
    // return means that a failed or empty parse still leaves a well-formed array behind.
    QKIntPairArray &ranges = *static_cast<QKIntPairArray *>(r_value);
    ranges = {nullptr, 0};
    uint32_t length = QKStringGetLength(text);
    uint32_t at = 0;
    // One pass of the loop takes one line. For "1,5\n8,9" the first pass has at 0 and stop 3 and
    // appends (1,5); the second has at 4 and stop 7 and appends (8,9); at then becomes 8, past the
    // length of 7, and the loop ends.
    while (at < length) {
        uint32_t stop = at;
        while (stop < length && QKStringGetCharAtIndex(text, stop) != '\n')
            stop++;
        // An empty line ends the list with success, so "1,2\n\n3,4" yields just (1,2), and text
        // that begins with a newline yields no ranges.
        if (stop == at)
            break;
        QKStringRef line = nullptr;
        int32_t first = 0, second = 0;
        // The chain stops at the first step that fails: copying the line, reading its two
        // integers, or growing the array. The outcome is kept in ok, not returned at once, so that
        // the one release below covers success and failure alike.
        bool ok = QKStringCopySubstring(text, at, stop - at, line) && QKStringToIntegerPair(line, first, second) &&
                  QKIntPairArrayAppend(ranges, first, second);
        QKValueRelease(line);
        // Pairs appended from earlier lines stay in r_value when a later line fails; they are not
        // released here.
        if (!ok)
            return false;
        // Steps over the newline. After a final "\n" this equals the length, so a single trailing
        // newline adds no line and is not an error.
        at = stop + 1;
    }
    return true;
}

// The reverse of ParseRanges: the pairs (1,5) and (8,9) become "1,5\n8,9". An array without pairs
// gives an empty string and still succeeds. The caller gets the new string through r_text and owns
// it from then on.
bool FormatRanges(QKExecutionContext &, const void *value, QKStringRef &r_text) {
    const QKIntPairArray &ranges = *static_cast<const QKIntPairArray *>(value);
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    for (uint32_t i = 0; i < ranges.count; i++) {
        // The newline goes in front of each pair but the first, so the text has no trailing
        // newline. If appending fails, the half-built string is released and r_text is left as it
        // was.
        if (!QKStringAppendFormat(text, i == 0 ? "%d,%d" : "\n%d,%d", ranges.pairs[i].first, ranges.pairs[i].second)) {
            QKValueRelease(text);
            return false;
        }
    }
    r_text = text;
    return true;
}

// Releases what the array holds, not the QKIntPairArray itself, which is storage of the caller.
void FreeRanges(QKExecutionContext &, void *value) {
    QKIntPairArrayFree(*static_cast<QKIntPairArray *>(value));
}

// "Interface.FieldTabAlignments": the codes' names joined by commas. A set accepts "left",
// "center" and "right" (caselessly); "justify" is shown but never accepted.
const char *const kAlignmentNames[] = {"left", "center", "right", "justify"};

// Works in two passes: the commas are counted first so that the codes can be allocated in one
// piece, then each item is cut out and matched. Names must match whole, as no spaces are trimmed:
// "left,Right" gives the codes 0 and 2, while "left, right" fails on the item " right".
bool ParseTabAlignments(QKExecutionContext &, QKStringRef text, void *r_value) {
    QKFieldTabAlignments &alignments = *static_cast<QKFieldTabAlignments *>(r_value);
    alignments = {nullptr, 0};
    uint32_t length = QKStringGetLength(text);
    // Empty text means no alignments. Without this return it would count as one item, an empty
    // one, which matches no name and would make the parse fail.
    if (length == 0)
        return true;
    uint32_t items = 1;
    // There is one item more than there are commas, so "left," counts as two. Its second item is
    // empty and the parse fails; a trailing comma is not tolerated as a trailing newline is in
    // ParseRanges.
    for (uint32_t i = 0; i < length; i++)
        if (QKStringGetCharAtIndex(text, i) == ',')
            items++;
    // Limits the list to 65535 items, and does so before memory is asked for.
    if (items > 0xffff)
        return false;
    void *codes = nullptr;
    if (!QKMemoryNewArray(items, sizeof(int32_t), codes))
        return false;
    // The array is handed to the result before any item is read. From here on a failing return
    // leaves it reachable through r_value, where FreeTabAlignments can release it, so the returns
    // below do not delete it.
    alignments.codes = static_cast<int32_t *>(codes);
    uint32_t at = 0;
    // The loop runs by item count, not by position. The last item ends at the length, which leaves
    // at one past the length, and that value is not used again.
    for (uint32_t n = 0; n < items; n++) {
        uint32_t stop = at;
        while (stop < length && QKStringGetCharAtIndex(text, stop) != ',')
            stop++;
        QKStringRef item = nullptr;
        if (!QKStringCopySubstring(text, at, stop - at, item))
            return false;
        int32_t code = -1;
        // The bound of 3 is what keeps "justify", at index 3, from being accepted, though it is in
        // the names array. The test on code ends the search at the first match, and -1 remains if
        // there is none.
        for (int32_t c = 0; c < 3 && code < 0; c++)
            if (QKStringIsEqualToCString(item, kAlignmentNames[c], kQKStringOptionCaseless))
                code = c;
        QKValueRelease(item);
        if (code < 0)
            return false;
        alignments.codes[n] = code;
        // The count grows with each code written, so after a failure midway it covers just the
        // codes that have been filled in, not the whole allocation.
        alignments.count = n + 1;
        at = stop + 1;
    }
    return true;
}

// Turns the codes back into names: 0, 2, 3 gives "left,right,justify". No codes give an empty
// string, which ParseTabAlignments reads back as an empty list. As in FormatRanges, the caller
// owns r_text, which is set on success only.
bool FormatTabAlignments(QKExecutionContext &, const void *value, QKStringRef &r_text) {
    const QKFieldTabAlignments &alignments = *static_cast<const QKFieldTabAlignments *>(value);
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    for (uint32_t i = 0; i < alignments.count; i++) {
        int32_t code = alignments.codes[i];
        // The range tests must come before the lookup, as the code is used directly as an index
        // into the four names. One code outside 0 to 3 fails the whole value and drops the text
        // built so far.
        if (code < 0 || code > 3 || !QKStringAppendFormat(text, i == 0 ? "%s" : ",%s", kAlignmentNames[code])) {
            QKValueRelease(text);
            return false;
        }
    }
    r_text = text;
    return true;
}

// Clears pointer and count after the delete, so that the structure does not go on pointing at
// freed memory.
void FreeTabAlignments(QKExecutionContext &, void *value) {
    QKFieldTabAlignments &alignments = *static_cast<QKFieldTabAlignments *>(value);
    QKMemoryDeleteArray(alignments.codes);
    alignments = {nullptr, 0};
}

} // namespace

// The callbacks see a value as a bare void pointer, so size and the three functions must all mean
// the same type, QKIntPairArray. A change of type has to be made in all four places, since the
// casts hide a mismatch from the compiler. The flagged ranges and page ranges rows use this type.
const QKExecCustomTypeInfo kQKFieldRangesTypeInfo = {.name = "Interface.FieldRanges",
                                                     .size = uint32_t(sizeof(QKIntPairArray)),
                                                     .parse = ParseRanges,
                                                     .format = FormatRanges,
                                                     .free = FreeRanges};

// The same agreement holds here for QKFieldTabAlignments. The type serves the tabalign rows at
// both levels: kCustom for the object, kMixedCustom for line ranges.
const QKExecCustomTypeInfo kQKFieldTabAlignmentsTypeInfo = {.name = "Interface.FieldTabAlignments",
                                                            .size = uint32_t(sizeof(QKFieldTabAlignments)),
                                                            .parse = ParseTabAlignments,
                                                            .format = FormatTabAlignments,
                                                            .free = FreeTabAlignments};

// ---------------------------------------------------------------------------------------
// The seed records: the encoding of the text.

namespace {

// 1 when the paragraph's text is held as UTF-16.
int32_t ParagraphEncoding(const QKParagraph &paragraph) {
    // A paragraph may have no text string at all; it then reports 0, the same as native text. The
    // null test has to come first so that QKStringIsNative is not asked about a missing string.
    QKStringRef text = paragraph.getText();
    return text != nullptr && !QKStringIsNative(text) ? 1 : 0;
}

// Gives ParagraphEncoding the shape getParagraphPropertyOfRange wants for its callback: the result
// goes into the number member of the range value, which getEncodingOfCharRange reads back.
void GetParagraphEncoding(const QKParagraph &paragraph, QKExecutionContext &, QKFieldRangeValue &r_value) {
    r_value.number = ParagraphEncoding(paragraph);
}

} // namespace

// The whole card is treated as the character range from 0 to kQKFieldTextEnd, so the object-level
// record and the character record cannot give different answers for the same text.
bool QKField::getEncodingProperty(QKExecutionContext &ctx, uint32_t card_id, int32_t &r_encoding) {
    return getEncodingOfCharRange(ctx, card_id, 0, kQKFieldTextEnd, r_encoding);
}

// Each paragraph yields 0 for native or 1 for UTF-16. If the walk reports that the paragraphs
// differ, the answer is 2. The encoding rows are plain kEnum rows, so this getter has no mixed
// flag to pass on and has to fold that case into the value itself. On failure r_encoding is not
// written.
bool QKField::getEncodingOfCharRange(QKExecutionContext &ctx, uint32_t card_id, int32_t start, int32_t end,
                                     int32_t &r_encoding) {
    bool mixed = false;
    QKFieldRangeValue value = {};
    if (!getParagraphPropertyOfRange(ctx, card_id, start, end, GetParagraphEncoding, kQKFieldRangePlain, mixed, value))
        return false;
    r_encoding = mixed ? 2 : value.number;
    return true;
}

// ---------------------------------------------------------------------------------------
// The adapters of the range records.

namespace {

// The field, card and range a range record's target names. False (status error) when the
// object is not a field (a field's table is reached through a field only) or when appending
// what marking the chunk added failed.
bool ResolveRange(QKExecutionContext &ctx, void *target, QKField *&r_field, uint32_t &r_card, int32_t &r_start,
                  int32_t &r_end) {
    // The target arrives untyped, so a row whose accessor comes through here must be given a
    // QKFieldChunkTarget. Object-level rows use other adapters. The outputs may be partly written
    // when the result is false and count only when it is true.
    const QKFieldChunkTarget &ref = *static_cast<const QKFieldChunkTarget *>(target);
    // The type test is what makes the downcast to QKField below valid, so it must stay ahead of
    // it.
    if (ref.object == nullptr || ref.object->getType() != kQKObjectTypeField) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    r_field = static_cast<QKField *>(ref.object);
    r_card = ref.part_id;
    // The range starts out as the whole text, and QKFieldChunkResolveRange is given these
    // variables to narrow.
    uint32_t start = 0, end = uint32_t(kQKFieldTextEnd);
    QKExecValue marked = kQKExecValueNone;
    if (ref.marked != nullptr)
        QKExecValueSetValue(marked, ref.marked);
    // Getters and setters both pass through this call before the accessor runs, so what marking
    // the chunk had to add is in the field by the time start and end are used, on a read as well
    // as on a write.
    bool ok = QKFieldChunkResolveRange(ctx, r_field, ref.part_id, marked, ref.start, ref.end, ref.added, start, end);
    // The temporary is cleared before ok is examined, so the failing path releases it too.
    QKExecValueClear(marked);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    // The resolver works in unsigned positions and the accessors in signed ones. Clamping before
    // the cast keeps a huge position from turning negative: 0xFFFFFFFF cast directly would become
    // -1.
    r_start = start > uint32_t(kQKFieldTextEnd) ? kQKFieldTextEnd : int32_t(start);
    r_end = end > uint32_t(kQKFieldTextEnd) ? kQKFieldTextEnd : int32_t(end);
    return true;
}

// (ctx, card, start, end, values...).
template <auto M> struct QKFieldRangeAccessorOf;
// Matches a QKField method and deduces A from whatever follows the range. For
// getEncodingOfCharRange A is int32_t &, so call takes (ctx, target, int32_t &) and the getter
// writes straight into the caller's variable. The primary template has no body, so a method of
// another shape does not compile.
template <typename... A, bool (QKField::*M)(QKExecutionContext &, uint32_t, int32_t, int32_t, A...)>
struct QKFieldRangeAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKField *field = nullptr;
        uint32_t card = 0;
        int32_t start = 0, end = 0;
        // If the range cannot be resolved the method is not called, and ResolveRange has already
        // set the error status. Otherwise QKObjectAccessorFinish is handed the method's result.
        if (ResolveRange(ctx, target, field, card, start, end))
            QKObjectAccessorFinish(ctx, (field->*M)(ctx, card, start, end, args...));
    }
};

// The keyed form: (ctx, card, start, end, key, values...).
template <auto M> struct QKFieldKeyedRangeAccessorOf;
// The key is taken out of the deduced values and read from the target instead. A keyed setter is
// therefore called with (ctx, target, value), the same shape as an unkeyed one, though the method
// itself also receives the key.
template <typename... A, bool (QKField::*M)(QKExecutionContext &, uint32_t, int32_t, int32_t, QKNameRef, A...)>
struct QKFieldKeyedRangeAccessorOf<M> {
    static void call(QKExecutionContext &ctx, void *target, A... args) {
        QKField *field = nullptr;
        uint32_t card = 0;
        int32_t start = 0, end = 0;
        if (ResolveRange(ctx, target, field, card, start, end))
            QKObjectAccessorFinish(
                ctx, (field->*M)(ctx, card, start, end, static_cast<const QKFieldChunkTarget *>(target)->key, args...));
    }
};

// The cast erases the signature, so the compiler cannot check a row's TYPE against its method.
// That code alone says which arguments to pass: a kMixed type needs a getter that takes the mixed
// flag before the value. A wrong pairing compiles and goes wrong when the property is used.
template <auto M> QKPropertyAccessor RangeAccessor() {
    return reinterpret_cast<QKPropertyAccessor>(&QKFieldRangeAccessorOf<M>::call);
}
// Keyed methods must come through here. RangeAccessor would accept them too, as its A can absorb
// the QKNameRef, but the key would then be expected as one more value from the caller.
template <auto M> QKPropertyAccessor KeyedRangeAccessor() {
    return reinterpret_cast<QKPropertyAccessor>(&QKFieldKeyedRangeAccessorOf<M>::call);
}

// Takes the row by value and returns the altered copy, so that Kind and Keyed can be wrapped
// around a row maker inside the table's initialiser.
QKPropertyInfo Kind(QKPropertyInfo row, uint32_t chunk_kind) {
    row.chunk_kind = chunk_kind;
    return row;
}
// Marks a record as addressed by key. This flag sets the keyed textstyle rows apart from the
// unkeyed ones with the same property id.
[[maybe_unused]] QKPropertyInfo Keyed(QKPropertyInfo row) {
    row.is_array = true;
    return row;
}

// Object-level rows are not passed through Kind and keep the chunk kind their row maker gives
// them.
constexpr uint32_t kChars = kQKPropertyChunkCharacters;
constexpr uint32_t kLines = kQKPropertyChunkParagraphs;

// Value-type codes of the rows (script/property_fetch.h).
enum : uint32_t {
    // These numbers are shared with the fetch code, so they cannot be renumbered here to close the
    // gaps.
    kAny = 0,
    kBool = 1,
    kInt16 = 2,
    kInt32 = 3,
    kUInt16 = 5,
    kUInt32 = 8,
    kString = 11,
    kData = 12,
    kRect = 14,
    kArray = 20,
    // The enum and custom codes, with their optional and mixed forms, need a type info in the
    // row's INFO argument; the other rows pass nullptr.
    kEnum = 22,
    kCustom = 23,
    kOptionalEnum = 33,
    kUIntLines = 36,
    kUIntCommas = 40,
    kMixedBool = 43,
    kMixedInt16 = 44,
    kMixedUInt8 = 45,
    kMixedUInt16 = 46,
    // The optional codes are for values that may be unset. Where a number or bool has a plain and
    // an effective row, the plain one is optional and the effective one is not: textsize is
    // kMixedOptionalUInt16 when plain and kMixedUInt16 when effective.
    kMixedOptionalBool = 48,
    kMixedOptionalInt16 = 49,
    kMixedOptionalUInt8 = 51,
    kMixedOptionalUInt16 = 52,
    kMixedString = 54,
    kMixedCustom = 55,
    kMixedEnum = 56,
    kMixedOptionalEnum = 57,
    kMixedUIntList = 58,
};

} // namespace

// Row makers. Object level: Name's get<Name>Property and set<Name>Property (the effective
// record getEffective<Name>Property, read-only).
#define QK_FIELD_GET(Name) QKObjectCardGetter<&QKField::get##Name##Property>()
#define QK_FIELD_SET(Name) QKObjectCardSetter<&QKField::set##Name##Property>()
// Name is pasted into the method names and need not resemble the property id: the autoselect row
// with ListBehavior binds getListBehaviorProperty and setListBehaviorProperty. A misspelt Name
// fails to compile, while a wrong ID does not.
#define QK_FIELD_ROW(ID, TYPE, INFO, Name) QKObjectRow(ID, TYPE, INFO, QK_FIELD_GET(Name), QK_FIELD_SET(Name))
// The null setter is what makes a record read-only.
#define QK_FIELD_GET_ROW(ID, TYPE, INFO, Name) QKObjectRow(ID, TYPE, INFO, QK_FIELD_GET(Name), nullptr)
// Used for a property that has an effective counterpart. The plain and effective rows share the
// property id and differ in row maker and getter.
#define QK_FIELD_PLAIN_ROW(ID, TYPE, INFO, Name) QKObjectPlainRow(ID, TYPE, INFO, QK_FIELD_GET(Name), QK_FIELD_SET(Name))
#define QK_FIELD_PLAIN_GET_ROW(ID, TYPE, INFO, Name) QKObjectPlainRow(ID, TYPE, INFO, QK_FIELD_GET(Name), nullptr)
#define QK_FIELD_EFFECTIVE_ROW(ID, TYPE, INFO, Name) \
    QKObjectEffectiveRow(ID, TYPE, INFO, QKObjectCardGetter<&QKField::getEffective##Name##Property>(), nullptr)

// Range levels: get<Name>Of<Level>Range and set<Name>Of<Level>Range (Level CharRange or
// LineRange), the effective record getEffective<Name>Of<Level>Range; the keyed forms
// get<Name>ElementOf<Level>Range with the key after the range.
#define QK_RANGE_GET(Name, Level) RangeAccessor<&QKField::get##Name##Of##Level>()
#define QK_RANGE_SET(Name, Level) RangeAccessor<&QKField::set##Name##Of##Level>()
// KIND and Level say the same thing twice, once for the record and once for the method name, and
// nothing checks that they agree. The QK_CHARS and QK_LINES forms below fix both together, so
// table rows should use those.
#define QK_RANGE_ROW(KIND, Level, ID, TYPE, INFO, Name) \
    Kind(QKObjectRow(ID, TYPE, INFO, QK_RANGE_GET(Name, Level), QK_RANGE_SET(Name, Level)), KIND)
#define QK_RANGE_GET_ROW(KIND, Level, ID, TYPE, INFO, Name) \
    Kind(QKObjectRow(ID, TYPE, INFO, QK_RANGE_GET(Name, Level), nullptr), KIND)
#define QK_RANGE_PLAIN_ROW(KIND, Level, ID, TYPE, INFO, Name) \
    Kind(QKObjectPlainRow(ID, TYPE, INFO, QK_RANGE_GET(Name, Level), QK_RANGE_SET(Name, Level)), KIND)
#define QK_RANGE_PLAIN_GET_ROW(KIND, Level, ID, TYPE, INFO, Name) \
    Kind(QKObjectPlainRow(ID, TYPE, INFO, QK_RANGE_GET(Name, Level), nullptr), KIND)
#define QK_RANGE_EFFECTIVE_ROW(KIND, Level, ID, TYPE, INFO, Name) \
    Kind(QKObjectEffectiveRow(ID, TYPE, INFO, RangeAccessor<&QKField::getEffective##Name##Of##Level>(), nullptr), KIND)
// Both accessors must be the keyed ones, together with Keyed: the flag tells the record's users
// that there is a key, and the adapter passes it on.
#define QK_RANGE_INDEX_PLAIN_ROW(KIND, Level, ID, TYPE, INFO, Name)                                         \
    Kind(Keyed(QKObjectPlainRow(ID, TYPE, INFO, KeyedRangeAccessor<&QKField::get##Name##Of##Level>(),       \
                                KeyedRangeAccessor<&QKField::set##Name##Of##Level>())),                     \
         KIND)
#define QK_RANGE_INDEX_EFFECTIVE_ROW(KIND, Level, ID, TYPE, INFO, Name)                                     \
    Kind(Keyed(QKObjectEffectiveRow(ID, TYPE, INFO, KeyedRangeAccessor<&QKField::getEffective##Name##Of##Level>(), \
                                    nullptr)),                                                              \
         KIND)

// The variable arguments are ID, TYPE, INFO and Name, handed on in that order.
#define QK_CHARS_ROW(...) QK_RANGE_ROW(kChars, CharRange, __VA_ARGS__)
#define QK_CHARS_GET_ROW(...) QK_RANGE_GET_ROW(kChars, CharRange, __VA_ARGS__)
#define QK_CHARS_PLAIN_ROW(...) QK_RANGE_PLAIN_ROW(kChars, CharRange, __VA_ARGS__)
#define QK_CHARS_PLAIN_GET_ROW(...) QK_RANGE_PLAIN_GET_ROW(kChars, CharRange, __VA_ARGS__)
#define QK_CHARS_EFFECTIVE_ROW(...) QK_RANGE_EFFECTIVE_ROW(kChars, CharRange, __VA_ARGS__)
#define QK_CHARS_INDEX_PLAIN_ROW(...) QK_RANGE_INDEX_PLAIN_ROW(kChars, CharRange, __VA_ARGS__)
#define QK_CHARS_INDEX_EFFECTIVE_ROW(...) QK_RANGE_INDEX_EFFECTIVE_ROW(kChars, CharRange, __VA_ARGS__)
#define QK_LINES_ROW(...) QK_RANGE_ROW(kLines, LineRange, __VA_ARGS__)
#define QK_LINES_GET_ROW(...) QK_RANGE_GET_ROW(kLines, LineRange, __VA_ARGS__)
#define QK_LINES_PLAIN_ROW(...) QK_RANGE_PLAIN_ROW(kLines, LineRange, __VA_ARGS__)
#define QK_LINES_PLAIN_GET_ROW(...) QK_RANGE_PLAIN_GET_ROW(kLines, LineRange, __VA_ARGS__)
#define QK_LINES_EFFECTIVE_ROW(...) QK_RANGE_EFFECTIVE_ROW(kLines, LineRange, __VA_ARGS__)

// ---------------------------------------------------------------------------------------
// The records, in the order of the three levels.

namespace {

// One id may have several rows, told apart by chunk kind, plain or effective form, and key:
// textstyle has four for character ranges. Types and method spellings differ between levels, so
// rows cannot be copied across: formattedwidth is kInt16 for the object but kInt32 for a range,
// and HTMLText becomes HtmlText. Kind is not constexpr, so the rows may be filled in during
// start-up; static initialisers elsewhere should not read them.
const QKPropertyInfo kRows[] = {
    // ---- Object level (chunk kind 0).
    QK_FIELD_ROW(kQKPropertyAutotab, kBool, nullptr, AutoTab),
    QK_FIELD_ROW(kQKPropertyDontsearch, kBool, nullptr, DontSearch),
    QK_FIELD_ROW(kQKPropertyDontwrap, kBool, nullptr, DontWrap),
    QK_FIELD_ROW(kQKPropertyFixedlineheight, kBool, nullptr, FixedLineHeight),
    QK_FIELD_ROW(kQKPropertyLocktext, kBool, nullptr, LockText),
    QK_FIELD_ROW(kQKPropertySharedtext, kBool, nullptr, SharedText),
    QK_FIELD_ROW(kQKPropertyShowlines, kBool, nullptr, ShowLines),
    QK_FIELD_ROW(kQKPropertyHgrid, kBool, nullptr, HGrid),
    QK_FIELD_ROW(kQKPropertyVgrid, kBool, nullptr, VGrid),
    QK_FIELD_ROW(kQKPropertyStyle, kEnum, &kQKInterfaceFieldStyleTypeInfo, Style),
    QK_FIELD_ROW(kQKPropertyAutohilight, kBool, nullptr, AutoHilite),
    QK_FIELD_ROW(kQKPropertyAutoarm, kBool, nullptr, AutoArm),
    QK_FIELD_ROW(kQKPropertyFirstindent, kInt16, nullptr, FirstIndent),
    QK_FIELD_ROW(kQKPropertyWidemargins, kBool, nullptr, WideMargins),
    QK_FIELD_ROW(kQKPropertyHscroll, kInt32, nullptr, HScroll),
    QK_FIELD_ROW(kQKPropertyScroll, kInt32, nullptr, VScroll),
    QK_FIELD_ROW(kQKPropertyHscrollbar, kBool, nullptr, HScrollbar),
    QK_FIELD_ROW(kQKPropertyVscrollbar, kBool, nullptr, VScrollbar),
    QK_FIELD_ROW(kQKPropertyScrollbarwidth, kUInt16, nullptr, ScrollbarWidth),
    QK_FIELD_GET_ROW(kQKPropertyFormattedwidth, kInt16, nullptr, FormattedWidth),
    QK_FIELD_GET_ROW(kQKPropertyFormattedheight, kInt16, nullptr, FormattedHeight),
    QK_FIELD_ROW(kQKPropertyAutoselect, kBool, nullptr, ListBehavior),
    QK_FIELD_ROW(kQKPropertyMultiplehilites, kBool, nullptr, MultipleHilites),
    QK_FIELD_ROW(kQKPropertyNoncontiguoushilites, kBool, nullptr, NoncontiguousHilites),
    QK_FIELD_ROW(kQKPropertyCursorMovement, kEnum, &kQKFieldCursorMovementTypeInfo, CursorMovement),
    QK_FIELD_ROW(kQKPropertyTextdirection, kEnum, &kQKFieldTextDirectionTypeInfo, TextDirection),
    QK_FIELD_ROW(kQKPropertyText, kString, nullptr, Text),
    QK_FIELD_ROW(kQKPropertyUnicodetext, kData, nullptr, UnicodeText),
    QK_FIELD_PLAIN_ROW(kQKPropertyHtmltext, kAny, nullptr, HTMLText),
    QK_FIELD_EFFECTIVE_ROW(kQKPropertyHtmltext, kAny, nullptr, HTMLText),
    QK_FIELD_ROW(kQKPropertyRtftext, kString, nullptr, RTFText),
    QK_FIELD_PLAIN_ROW(kQKPropertyStyledtext, kArray, nullptr, StyledText),
    QK_FIELD_EFFECTIVE_ROW(kQKPropertyStyledtext, kArray, nullptr, StyledText),
    QK_FIELD_PLAIN_GET_ROW(kQKPropertyFormattedstyledtext, kArray, nullptr, FormattedStyledText),
    QK_FIELD_EFFECTIVE_ROW(kQKPropertyFormattedstyledtext, kArray, nullptr, FormattedStyledText),
    QK_FIELD_GET_ROW(kQKPropertyPlaintext, kString, nullptr, PlainText),
    QK_FIELD_GET_ROW(kQKPropertyUnicodeplaintext, kData, nullptr, UnicodePlainText),
    QK_FIELD_ROW(kQKPropertyFormattedtext, kString, nullptr, FormattedText),
    QK_FIELD_ROW(kQKPropertyUnicodeformattedtext, kData, nullptr, UnicodeFormattedText),
    QK_FIELD_ROW(kQKPropertyLabel, kString, nullptr, Label),
    QK_FIELD_ROW(kQKPropertyTogglehilites, kBool, nullptr, ToggleHilites),
    QK_FIELD_ROW(kQKPropertyThreedhilite, kBool, nullptr, ThreeDHilite),
    QK_FIELD_GET_ROW(kQKPropertyEncoding, kEnum, &kQKInterfaceEncodingTypeInfo, Encoding),
    QK_FIELD_ROW(kQKPropertyHilitedline, kUIntCommas, nullptr, HilitedLines),
    QK_FIELD_ROW(kQKPropertyFlaggedranges, kCustom, &kQKFieldRangesTypeInfo, FlaggedRanges),
    QK_FIELD_ROW(kQKPropertyTabstops, kUIntCommas, nullptr, TabStops),
    QK_FIELD_ROW(kQKPropertyTabalign, kCustom, &kQKFieldTabAlignmentsTypeInfo, TabAlign),
    QK_FIELD_ROW(kQKPropertyTabwidths, kUIntCommas, nullptr, TabWidths),
    QK_FIELD_GET_ROW(kQKPropertyPageheights, kUIntLines, nullptr, PageHeights),
    QK_FIELD_GET_ROW(kQKPropertyPageranges, kCustom, &kQKFieldRangesTypeInfo, PageRanges),
    QK_FIELD_PLAIN_ROW(kQKPropertyTextalign, kOptionalEnum, &kQKInterfaceTextAlignTypeInfo, TextAlign),
    QK_FIELD_EFFECTIVE_ROW(kQKPropertyTextalign, kEnum, &kQKInterfaceTextAlignTypeInfo, TextAlign),

    // ---- Character range (chunk kind 1).
    QK_CHARS_ROW(kQKPropertyText, kString, nullptr, Text),
    QK_CHARS_ROW(kQKPropertyUnicodetext, kData, nullptr, UnicodeText),
    QK_CHARS_GET_ROW(kQKPropertyPlaintext, kString, nullptr, PlainText),
    QK_CHARS_GET_ROW(kQKPropertyUnicodeplaintext, kData, nullptr, UnicodePlainText),
    QK_CHARS_GET_ROW(kQKPropertyFormattedtext, kString, nullptr, FormattedText),
    QK_CHARS_GET_ROW(kQKPropertyUnicodeformattedtext, kData, nullptr, UnicodeFormattedText),
    QK_CHARS_ROW(kQKPropertyRtftext, kString, nullptr, RtfText),
    QK_CHARS_PLAIN_ROW(kQKPropertyHtmltext, kAny, nullptr, HtmlText),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyHtmltext, kAny, nullptr, HtmlText),
    QK_CHARS_PLAIN_ROW(kQKPropertyStyledtext, kArray, nullptr, StyledText),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyStyledtext, kArray, nullptr, StyledText),
    QK_CHARS_PLAIN_GET_ROW(kQKPropertyFormattedstyledtext, kArray, nullptr, FormattedStyledText),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyFormattedstyledtext, kArray, nullptr, FormattedStyledText),
    QK_CHARS_GET_ROW(kQKPropertyCharindex, kUInt32, nullptr, CharIndex),
    QK_CHARS_GET_ROW(kQKPropertyLineindex, kUInt32, nullptr, LineIndex),
    QK_CHARS_GET_ROW(kQKPropertyFormattedtop, kInt32, nullptr, FormattedTop),
    QK_CHARS_GET_ROW(kQKPropertyFormattedleft, kInt32, nullptr, FormattedLeft),
    QK_CHARS_GET_ROW(kQKPropertyFormattedwidth, kInt32, nullptr, FormattedWidth),
    QK_CHARS_GET_ROW(kQKPropertyFormattedheight, kInt32, nullptr, FormattedHeight),
    QK_CHARS_GET_ROW(kQKPropertyFormattedrect, kRect, nullptr, FormattedRect),
    QK_CHARS_ROW(kQKPropertyLinktext, kString, nullptr, LinkText),
    QK_CHARS_ROW(kQKPropertyImagesource, kString, nullptr, ImageSource),
    QK_CHARS_ROW(kQKPropertyMetadata, kString, nullptr, Metadata),
    QK_CHARS_ROW(kQKPropertyVisited, kBool, nullptr, Visited),
    QK_CHARS_GET_ROW(kQKPropertyEncoding, kEnum, &kQKInterfaceEncodingTypeInfo, Encoding),
    QK_CHARS_ROW(kQKPropertyFlagged, kMixedBool, nullptr, Flagged),
    QK_CHARS_ROW(kQKPropertyFlaggedranges, kCustom, &kQKFieldRangesTypeInfo, FlaggedRanges),
    QK_CHARS_PLAIN_ROW(kQKPropertyFirstcolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, ForeColor),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyFirstcolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, ForeColor),
    QK_CHARS_PLAIN_ROW(kQKPropertyBackcolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, BackColor),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyBackcolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, BackColor),
    QK_CHARS_PLAIN_ROW(kQKPropertyTextfont, kMixedString, nullptr, TextFont),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyTextfont, kMixedString, nullptr, TextFont),
    QK_CHARS_PLAIN_ROW(kQKPropertyTextsize, kMixedOptionalUInt16, nullptr, TextSize),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyTextsize, kMixedUInt16, nullptr, TextSize),
    QK_CHARS_PLAIN_ROW(kQKPropertyTextstyle, kMixedCustom, &kQKObjectTextStyleTypeInfo, TextStyle),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyTextstyle, kMixedCustom, &kQKObjectTextStyleTypeInfo, TextStyle),
    QK_CHARS_PLAIN_ROW(kQKPropertyTextshift, kMixedOptionalInt16, nullptr, TextShift),
    QK_CHARS_EFFECTIVE_ROW(kQKPropertyTextshift, kMixedInt16, nullptr, TextShift),
    QK_CHARS_INDEX_PLAIN_ROW(kQKPropertyTextstyle, kMixedOptionalBool, nullptr, TextStyleElement),
    QK_CHARS_INDEX_EFFECTIVE_ROW(kQKPropertyTextstyle, kMixedBool, nullptr, TextStyleElement),

    // ---- Line range (chunk kind 2).
    QK_LINES_ROW(kQKPropertyMetadata, kString, nullptr, Metadata),
    QK_LINES_ROW(kQKPropertyListstyle, kMixedEnum, &kQKFieldListStyleTypeInfo, ListStyle),
    QK_LINES_ROW(kQKPropertyListdepth, kMixedOptionalUInt16, nullptr, ListDepth),
    QK_LINES_ROW(kQKPropertyListindent, kMixedOptionalInt16, nullptr, ListIndent),
    QK_LINES_PLAIN_ROW(kQKPropertyListindex, kMixedOptionalUInt16, nullptr, ListIndex),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyListindex, kMixedUInt16, nullptr, ListIndex),
    QK_LINES_PLAIN_ROW(kQKPropertyFirstindent, kMixedOptionalInt16, nullptr, FirstIndent),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyFirstindent, kMixedInt16, nullptr, FirstIndent),
    QK_LINES_PLAIN_ROW(kQKPropertyLeftindent, kMixedOptionalInt16, nullptr, LeftIndent),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyLeftindent, kMixedInt16, nullptr, LeftIndent),
    QK_LINES_PLAIN_ROW(kQKPropertyRightindent, kMixedOptionalInt16, nullptr, RightIndent),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyRightindent, kMixedInt16, nullptr, RightIndent),
    QK_LINES_PLAIN_ROW(kQKPropertyTextalign, kMixedOptionalEnum, &kQKInterfaceTextAlignTypeInfo, TextAlign),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyTextalign, kMixedEnum, &kQKInterfaceTextAlignTypeInfo, TextAlign),
    QK_LINES_PLAIN_ROW(kQKPropertySpaceabove, kMixedOptionalUInt16, nullptr, SpaceAbove),
    QK_LINES_EFFECTIVE_ROW(kQKPropertySpaceabove, kMixedUInt16, nullptr, SpaceAbove),
    QK_LINES_PLAIN_ROW(kQKPropertySpacebelow, kMixedOptionalUInt16, nullptr, SpaceBelow),
    QK_LINES_EFFECTIVE_ROW(kQKPropertySpacebelow, kMixedUInt16, nullptr, SpaceBelow),
    QK_LINES_PLAIN_ROW(kQKPropertyTabstops, kMixedUIntList, nullptr, TabStops),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyTabstops, kMixedUIntList, nullptr, TabStops),
    QK_LINES_PLAIN_ROW(kQKPropertyTabalign, kMixedCustom, &kQKFieldTabAlignmentsTypeInfo, TabAlign),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyTabalign, kMixedCustom, &kQKFieldTabAlignmentsTypeInfo, TabAlign),
    QK_LINES_PLAIN_ROW(kQKPropertyBorderwidth, kMixedOptionalUInt8, nullptr, BorderWidth),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyBorderwidth, kMixedUInt8, nullptr, BorderWidth),
    QK_LINES_PLAIN_ROW(kQKPropertyBackcolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, BackColor),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyBackcolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, BackColor),
    QK_LINES_PLAIN_ROW(kQKPropertyBordercolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, BorderColor),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyBordercolor, kMixedCustom, &kQKInterfaceNamedColorTypeInfo, BorderColor),
    QK_LINES_PLAIN_ROW(kQKPropertyHgrid, kMixedOptionalBool, nullptr, HGrid),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyHgrid, kMixedBool, nullptr, HGrid),
    QK_LINES_PLAIN_ROW(kQKPropertyVgrid, kMixedOptionalBool, nullptr, VGrid),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyVgrid, kMixedBool, nullptr, VGrid),
    QK_LINES_PLAIN_ROW(kQKPropertyDontwrap, kMixedOptionalBool, nullptr, DontWrap),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyDontwrap, kMixedBool, nullptr, DontWrap),
    QK_LINES_PLAIN_ROW(kQKPropertyPadding, kMixedOptionalUInt8, nullptr, Padding),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyPadding, kMixedUInt8, nullptr, Padding),
    QK_LINES_PLAIN_ROW(kQKPropertyTabwidths, kMixedUIntList, nullptr, TabWidths),
    QK_LINES_EFFECTIVE_ROW(kQKPropertyTabwidths, kMixedUIntList, nullptr, TabWidths),
    QK_LINES_ROW(kQKPropertyHidden, kMixedBool, nullptr, Hidden),
};

} // namespace

#undef QK_FIELD_GET
#undef QK_FIELD_SET
#undef QK_FIELD_ROW
#undef QK_FIELD_GET_ROW
#undef QK_FIELD_PLAIN_ROW
#undef QK_FIELD_PLAIN_GET_ROW
#undef QK_FIELD_EFFECTIVE_ROW
#undef QK_RANGE_GET
#undef QK_RANGE_SET
#undef QK_RANGE_ROW
#undef QK_RANGE_GET_ROW
#undef QK_RANGE_PLAIN_ROW
#undef QK_RANGE_PLAIN_GET_ROW
#undef QK_RANGE_EFFECTIVE_ROW
#undef QK_RANGE_INDEX_PLAIN_ROW
#undef QK_RANGE_INDEX_EFFECTIVE_ROW
#undef QK_CHARS_ROW
#undef QK_CHARS_GET_ROW
#undef QK_CHARS_PLAIN_ROW
#undef QK_CHARS_PLAIN_GET_ROW
#undef QK_CHARS_EFFECTIVE_ROW
#undef QK_CHARS_INDEX_PLAIN_ROW
#undef QK_CHARS_INDEX_EFFECTIVE_ROW
#undef QK_LINES_ROW
#undef QK_LINES_GET_ROW
#undef QK_LINES_PLAIN_ROW
#undef QK_LINES_PLAIN_GET_ROW
#undef QK_LINES_EFFECTIVE_ROW

// Links the field's rows to the control's table. The count is taken from the array, so a new row
// needs no change here.
const QKPropertyTable kQKFieldPropertyTable = {&kQKControlPropertyTable, uint32_t(std::size(kRows)), kRows};

// The table is one constant shared by all fields; the caller must not free it. Its range accessors
// cast their target's object to QKField, which is why ResolveRange checks the object type.
const QKPropertyTable *QKField::getPropertyTable() const {
    return &kQKFieldPropertyTable;
}
