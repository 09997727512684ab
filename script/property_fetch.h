// The bridge between property accessors and script values. Every property record names a
// value type; its getter delivers and its setter takes the plain machine form of that type,
// scripts see text, numbers, booleans and arrays. QKExecFetchProperty and QKExecStoreProperty
// are the only places that convert between the two.
//
// Accessor shapes: every getter and setter starts with (context, target); the target is
// passed through untouched (an object reference, a global's array key, a chunk target).
// What follows, by value type (G getter, S setter):
//
//   code   type                         G after (ctx, target)          S after (ctx, target)
//   0      any value                    QKValueRef &                   QKValueRef
//   1      boolean                      bool &                         bool
//   2, 3   signed 16 / 32-bit           int32_t &                      int32_t
//   4, 5, 8 unsigned 8 / 16 / 32-bit    uint32_t &                     uint32_t (4: none)
//   9      double                       double &                       double
//   10     character                    char &                         char
//   11, 29 string, optional string      QKStringRef & (null: unset)    QKStringRef
//   12     data                         QKDataRef &                    QKDataRef
//   13-15  colour, rectangle, point     QKColor & / QKRectangle & / QKPoint &   by value
//   16     integer pair                 int32_t * (two)                int32_t *
//   17, 19 four integers                int32_t * (four)               int32_t *
//   20     array                        QKArrayRef & (null: empty)     QKArrayRef
//   21     set                          uint32_t & (mask)              uint32_t
//   22     enumeration                  int32_t &                      int32_t
//   23     custom                       void * (record of the type's size)  void *
//   24-28, 30-33 optional forms         T *& (points at storage; cleared when unset)  T * or null
//   34     name                         QKNameRef &                    QKNameRef
//   35, 42 string lists                 uint32_t &, QKStringRef *&     uint32_t, QKStringRef *
//   36, 40 integer lists                uint32_t &, int32_t *&         uint32_t, int32_t *
//   38     real list                    uint32_t &, double *&          uint32_t, double *
//   39, 62 point lists                  uint32_t &, QKPoint *&         uint32_t, QKPoint *
//   43-60  mixed forms                  bool & (mixed) first, then as the plain form; setters as it
//   61     exec value                   QKExecValue &                  QKExecValue &
//
// Values handed out by getters (references, arrays made with QKMemoryNewArray) become the
// fetch's, which releases and frees them; values handed to setters stay the store's.
// Unsigned 8-bit optional values travel as uint32_t, optional booleans as bool.
#pragma once

#include "script/property_table.h"
#include "script/exec_type_info.h"
#include "script/exec_value.h"

class QKExecutionContext;
class QKObject;

// Execution errors of the typed store.
constexpr uint16_t kQKExecErrorPropertyRange = 453;     // out of range, or a number list that doesn't parse
constexpr uint16_t kQKExecErrorPropertyList = 849;      // a string or point list that doesn't parse
constexpr uint16_t kQKExecErrorPropertyPair = 853;      // an integer pair that doesn't parse
constexpr uint16_t kQKExecErrorPropertyFour = 854;      // four integers that don't parse

// The value-type codes by name (the others are the table's numbers above).
enum : uint32_t {
    kQKPropertyTypeAny = 0,
    kQKPropertyTypeBool = 1,
    kQKPropertyTypeInt16 = 2,
    kQKPropertyTypeInt32 = 3,
    kQKPropertyTypeUInt8 = 4,
    kQKPropertyTypeDouble = 9,
    kQKPropertyTypeSet = 21,
    kQKPropertyTypeEnum = 22,
    kQKPropertyTypeCustom = 23,
    kQKPropertyTypeExecValue = 61,
    kQKPropertyTypeLast = 62,
};

// Calls the record's getter and makes the script's value of what it gave. On failure (the
// getter's, or a fault of the engine's own table) the out record is left as it was.
bool QKExecFetchProperty(QKExecutionContext &ctx, const QKPropertyInfo &info, void *target, QKExecValue &r_value);
// Converts the value (the caller keeps it) to the setter's form, checks its range and calls
// the setter; a conversion or range failure records its error (453, 849, 853, 854, 855) at
// the context's position and the setter is not called.
bool QKExecStoreProperty(QKExecutionContext &ctx, const QKPropertyInfo &info, void *target, const QKExecValue &value);

// Text forms of enumerations and sets (the parse of an enumeration is the context's).
bool QKExecFormatEnum(const QKExecEnumTypeInfo &info, int32_t value, QKExecValue &r_value);
bool QKExecFormatSet(QKExecutionContext &ctx, const QKExecSetTypeInfo &info, uint32_t mask, QKExecValue &r_value);
bool QKExecParseSet(QKExecutionContext &ctx, const QKExecSetTypeInfo &info, const QKExecValue &value, uint32_t &r_mask);

// Lists as text: the delimiter before every item but the first; doubles always "%f"; a point
// with a coordinate of -32768 (a break) adds only its delimiter.
bool QKFormatIntegerList(const int32_t *items, uint32_t count, char delimiter, QKStringRef &r_text);
bool QKFormatRealList(const double *items, uint32_t count, char delimiter, QKStringRef &r_text);
bool QKFormatStringList(const QKStringRef *items, uint32_t count, char delimiter, QKStringRef &r_text);
bool QKFormatPointList(const QKPoint *items, uint32_t count, char delimiter, QKStringRef &r_text);
// And back: empty text is no items (and no array); numbers and points ignore an empty last
// piece, strings keep it; an empty point piece is the break point. False when a piece does
// not convert (nothing is handed out). Arrays come from QKMemoryNewArray; the string list's
// references are the caller's to release.
bool QKParseIntegerList(QKStringRef text, char delimiter, uint32_t &r_count, int32_t *&r_items);
bool QKParseRealList(QKStringRef text, char delimiter, uint32_t &r_count, double *&r_items);
bool QKParseStringList(QKStringRef text, char delimiter, uint32_t &r_count, QKStringRef *&r_items);
bool QKParsePointList(QKStringRef text, char delimiter, uint32_t &r_count, QKPoint *&r_items);
void QKFreeStringList(QKStringRef *items, uint32_t count);

