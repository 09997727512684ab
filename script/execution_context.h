// The execution context: the state of one running handler, or of one call into an
// exec-module operation. Statements execute against it, expressions evaluate against it
// and every exec-module operation receives one. It carries the status that they report
// through, the object and script whose variables are visible, the handler's text settings
// (number format, delimiters, comparison flags) and the source position that execution
// errors are recorded with.
//
// A context is a plain record, usually a local variable of the code that starts a handler
// or needs conversions outside any handler (then with no object, script or handler). A copy
// is a whole record that retains the four delimiters again.
//
// Beside the contexts the engine keeps two process-wide records that the operations write:
// the execution error list (QKexecutionerrors) and the variable behind "the result"
// (QKresult).
//
// Where the methods live: construction, errors, the security checks, the string options and
// the external plug-in handle in execution_context.cpp; "the result" in
// execution_result.cpp; "it", variable lookup and handler calls in handler_call.cpp;
// conversions and number text in conversions.cpp; array elements and enumerations in
// array_elements.cpp; typed evaluation in typed_evaluation.cpp; script text (do, value) in
// script_text.cpp; evaluation into a variable reference in varref.cpp.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_type_info.h"
#include "script/exec_value.h"
#include "util/geometry.h"

#include <cstdint>

class QKObject;
class QKParentScriptUse;
class QKHandlerList;
class QKHandler;
class QKVariable;
class QKVarref;
class QKExpression;
class QKStatement;
class QKParameter;
class QKObjectHandle;

// Execution statuses.
enum : uint32_t {
    kQKExecutionStatusError = 0,
    kQKExecutionStatusNormal = 1,
    kQKExecutionStatusNextRepeat = 2,
    kQKExecutionStatusExitRepeat = 3,
    kQKExecutionStatusExitHandler = 4,
    kQKExecutionStatusExitSwitch = 5,
    kQKExecutionStatusExitToTop = 6,
    kQKExecutionStatusReturn = 7,
    kQKExecutionStatusPass = 8,
    kQKExecutionStatusPassToTop = 9,
    kQKExecutionStatusNotHandled = 10,
    kQKExecutionStatusNotFound = 11,
};

// Error, not handled and not found: an evaluation ending with one produced nothing usable.
inline bool QKExecutionStatusIsFailure(uint32_t status) {
    return status == kQKExecutionStatusError || status == kQKExecutionStatusNotHandled ||
           status == kQKExecutionStatusNotFound;
}

// Execution errors of the secure-mode categories.
constexpr uint16_t kQKExecErrorDiskAccess = 679;
constexpr uint16_t kQKExecErrorNetworkAccess = 680;
constexpr uint16_t kQKExecErrorProcessAccess = 681;
constexpr uint16_t kQKExecErrorPrintingAccess = 684;
constexpr uint16_t kQKExecErrorPrivacyAccess = 685;

// The longest key text gathered in place; a longer one is made as a string.
constexpr uint32_t kQKKeyTextLimit = 256;

// Appends the decimal text of a 32-bit integer to a key buffer, written in place (no
// scratch and no copy, 32-bit divisions); false when it does not fit.
inline bool QKAppendKeyInteger(int32_t integer, char *x_buffer, uint32_t &x_length) {
    uint32_t magnitude = integer < 0 ? 0u - uint32_t(integer) : uint32_t(integer);
    uint32_t digits;
    if (magnitude < 100000)
        digits = magnitude < 100 ? (magnitude < 10 ? 1 : 2) : (magnitude < 1000 ? 3 : magnitude < 10000 ? 4 : 5);
    else
        digits = magnitude < 10000000 ? (magnitude < 1000000 ? 6 : 7)
                                      : (magnitude < 100000000 ? 8 : magnitude < 1000000000 ? 9 : 10);
    uint32_t count = digits + (integer < 0 ? 1u : 0u);
    if (count > kQKKeyTextLimit - x_length)
        return false;
    char *p = x_buffer + x_length + count;
    while (magnitude >= 100) {
        uint32_t rest = magnitude / 100;
        const char *pair = kQKDecimalDigitPairs + 2 * (magnitude - rest * 100);
        p -= 2;
        p[0] = pair[0];
        p[1] = pair[1];
        magnitude = rest;
    }
    if (magnitude >= 10) {
        p -= 2;
        p[0] = kQKDecimalDigitPairs[2 * magnitude];
        p[1] = kQKDecimalDigitPairs[2 * magnitude + 1];
    } else {
        *--p = char('0' + magnitude);
    }
    if (integer < 0)
        *--p = '-';
    x_length += count;
    return true;
}

class QKExecutionContext {
    // A context made before the value library starts (a static one) holds no delimiters.
    static QKStringRef retainedDelimiter(QKStringRef string) {
        return string != nullptr ? QKValueRetain(string) : nullptr;
    }

public:
    // Status normal, number format 8/6/0, century cut-off 35, every flag off, the four
    // delimiters the engine's constant strings.
    // Inline, with the destructor: every handler call makes one.
    explicit QKExecutionContext(QKObject *p_object = nullptr, QKHandlerList *p_handler_list = nullptr,
                                QKHandler *p_handler = nullptr)
        : status(kQKExecutionStatusNormal), object(p_object), behaviourUse(nullptr), handlerList(p_handler_list),
          handler(p_handler), numberFormatWidth(8), numberFormatMaxFraction(6), numberFormatMinFraction(0),
          centuryCutoff(35), line(0), column(0), convertOctals(false), caseSensitive(false), formSensitive(false),
          wholeMatches(false), useSystemDate(false), useUnicode(false), numericEvaluation(false),
          itemDelimiter(retainedDelimiter(kQKCommaString)), columnDelimiter(retainedDelimiter(kQKTabString)),
          lineDelimiter(retainedDelimiter(kQKNewlineString)), rowDelimiter(retainedDelimiter(kQKNewlineString)) {}
    QKExecutionContext(const QKExecutionContext &other);
    QKExecutionContext &operator=(const QKExecutionContext &other);
    ~QKExecutionContext() {
        QKValueRelease(itemDelimiter);
        QKValueRelease(columnDelimiter);
        QKValueRelease(lineDelimiter);
        QKValueRelease(rowDelimiter);
    }

    // -----------------------------------------------------------------------------------
    // Errors, recorded at the context's line and column; each sets the status to error.

    void legacyThrow(uint16_t error, QKValueRef hint = nullptr);
    // The number as the hint, "%u".
    void legacyThrowWithNumber(uint16_t error, uint32_t number);
    // The throw command: the thrown value becomes the whole text of the error list, which
    // then takes no entry until it is cleared.
    void userThrow(QKValueRef value);

    // -----------------------------------------------------------------------------------
    // "The result". A failed allocation leaves the variable as it was.

    void setTheResultToEmpty();
    // False only when the copy fails.
    bool setTheResultToValue(QKValueRef value);
    // A native string of the characters; always answers success.
    bool setTheResultToCString(const char *text);
    // The same, answering whether the string could be made.
    bool assignTheResultCString(const char *text);
    // Takes the heap C string (freed with free) over; it is freed in every case.
    bool setTheResultToOwnedCString(char *text);
    // The double as a plain number.
    bool setTheResultToReal(double value);
    // The native string "true" or "false".
    bool setTheResultToBoolean(bool value);

    // -----------------------------------------------------------------------------------
    // "It": the running handler's variable of that name. Without a handler these change
    // nothing.

    QKVarref *getItVarref();
    void setIt(QKValueRef value);
    void giveItExecValue(QKExecValue &x_value);
    void clearIt();

    // The variable of a name for script text compiled while a handler runs: the handler's
    // lookup, else the script's; without either it fails.
    bool findVar(QKNameRef name, QKVarref *&r_variable);
    // The weak handle of the object the external plug-in interface serves, a new reference.
    bool getExternalContextObjectHandle(QKObjectHandle *&r_handle);

    // -----------------------------------------------------------------------------------
    // Secure mode: true when the category is allowed; otherwise the check has recorded its
    // error (at line 0, column 0) and the status becomes error.

    bool ensureDiskAccessIsAllowed();
    bool ensureNetworkIsAllowed();
    bool ensureProcessIsAllowed();
    bool ensurePrintingIsAllowed();
    bool ensurePrivacyIsAllowed();

    // The comparison options of the flags: 0 case- and form-sensitive, 1 case-sensitive
    // only, 2 neither, 3 form-sensitive only (the value library's option codes).
    QKStringOptions getStringOptions() const;

    // -----------------------------------------------------------------------------------
    // Conversions of a value to a kind (conversions.cpp). None records an error; the caller
    // records the number that fits what it was converting. Out references are new.

    bool convertToString(QKValueRef value, QKStringRef &r_string);
    bool convertToStringValue(QKValueRef value, QKValueRef &r_string);
    bool convertToNumber(QKValueRef value, QKNumberRef &r_number);
    bool convertToReal(QKValueRef value, double &r_real);
    bool convertToInteger(QKValueRef value, int32_t &r_integer);
    bool convertToUnsignedInteger(QKValueRef value, uint32_t &r_integer);
    bool convertToBooleanValue(QKValueRef value, QKValueRef &r_boolean);
    bool convertToBoolean(QKValueRef value, bool &r_boolean);
    // Empty values give the empty array; other non-arrays fail when strict, and give the
    // empty array when not strict provided they have a string form.
    bool convertToArray(QKValueRef value, bool strict, QKArrayRef &r_array);
    bool convertToData(QKValueRef value, QKDataRef &r_data);
    bool convertToName(QKValueRef value, QKNameRef &r_name);
    // The name convertToName gives the concatenation of the two texts (the second operand
    // a double or a value kind), found from the texts in a buffer without making the
    // concatenation: kQKKeyName, kQKKeyNameFailed when memory runs out, kQKKeyNotFormed
    // (nothing done) when a text is not native characters (data, UTF-16 text, other kinds)
    // or the two are too long for the buffer.
    uint32_t nameOfJoinedTexts(QKValueRef first, const QKExecValue &second, QKNameRef &r_name);
    // Appends to a key buffer of kQKKeyTextLimit bytes the text convertToString gives the
    // record (a double, a value kind or none); false when it is not native characters or
    // does not fit (the buffer is then not to be used).
    bool appendKeyText(const QKExecValue &piece, char *x_buffer, uint32_t &x_length) {
        // A counter or an index, the common key, inline.
        if (piece.kind == kQKExecValueKindDouble && writesRealAsInteger(piece.double_value))
            return QKAppendKeyInteger(int32_t(piece.double_value), x_buffer, x_length);
        return appendKeyTextOtherwise(piece, x_buffer, x_length);
    }
    bool appendKeyTextOtherwise(const QKExecValue &piece, char *x_buffer, uint32_t &x_length);
    // Whether the numberFormat writes this real as its integer digits (minus zero "0"): a
    // whole number within 32 bits, under a format without fixed fraction digits whose field
    // is no wider than the shortest untrimmed text ("0.######" is 8 wide, "0" and seven more).
    bool writesRealAsInteger(double real) const {
        uint32_t shortest = numberFormatMaxFraction > 0 ? 2u + numberFormatMaxFraction : 1u;
        return numberFormatMinFraction == 0 && numberFormatWidth <= shortest && real > -2147483649.0 &&
               real < 2147483648.0 && real == double(int64_t(real));
    }
    // The name of a key buffer's text: kQKKeyName, or kQKKeyNameFailed when memory runs out.
    uint32_t nameOfKeyText(const char *chars, uint32_t length, QKNameRef &r_name);
    // A mutable copy of the string form.
    bool convertToStringCopy(QKValueRef value, QKStringRef &r_string);
    bool convertToChar(QKValueRef value, char &r_char);
    bool convertToColor(QKValueRef value, QKColor &r_color);
    bool convertToPoint(QKValueRef value, QKPoint &r_point);
    // Width and height are at least 1.
    bool convertToRectangle(QKValueRef value, QKRectangle &r_rectangle);

    // Forms that answer true and tell in the flag whether the out value is valid.
    bool tryConvertToUnsignedInteger(QKValueRef value, bool &r_converted, uint32_t &r_integer);
    bool tryConvertToReal(QKValueRef value, bool &r_converted, double &r_real);
    bool tryConvertToColor(QKValueRef value, bool &r_converted, QKColor &r_color);
    bool tryConvertToPoint(QKValueRef value, bool &r_converted, QKPoint &r_point);
    // Width and height as right - left and bottom - top, without the minimum of 1.
    bool tryConvertToRectangle(QKValueRef value, bool &r_converted, QKRectangle &r_rectangle);

    // Consumes the value and converts it to a kind (1-11, 13-16) into the payload; a failure
    // sets the status to error.
    bool convertValueToExecKind(QKValueRef value, uint32_t kind, void *r_payload);
    // The conversion every typed evaluation ends in: consumes the source payload and fills
    // the target payload; a failure sets the status to error and hands out nothing.
    bool convertExecValue(uint32_t from_kind, void *from_payload, uint32_t to_kind, void *r_payload);
    // For arithmetic that also takes arrays: the record becomes a double or an array.
    bool convertExecValueToNumberOrArray(QKExecValue &x_record);

    // Text of numbers and colours by the context's number format.
    bool formatReal(double value, QKStringRef &r_string);
    bool formatInteger(int32_t value, QKStringRef &r_string);
    bool formatUnsignedInteger(uint32_t value, QKStringRef &r_string);
    bool formatColor(const QKColor &color, QKStringRef &r_string);

    // The element of a key in an array of named options, converted; a missing key fails.
    bool copyArrayElementAsBoolean(QKArrayRef array, QKNameRef key, bool case_sensitive, bool &r_value);
    bool copyArrayElementAsString(QKArrayRef array, QKNameRef key, bool case_sensitive, QKStringRef &r_value);
    bool copyArrayElementAsNumber(QKArrayRef array, QKNameRef key, bool case_sensitive, QKNumberRef &r_value);
    bool copyArrayElementAsInteger(QKArrayRef array, QKNameRef key, bool case_sensitive, int32_t &r_value);
    bool copyArrayElementAsUnsignedInteger(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                           uint32_t &r_value);
    bool copyArrayElementAsReal(QKArrayRef array, QKNameRef key, bool case_sensitive, double &r_value);
    bool copyArrayElementAsArray(QKArrayRef array, QKNameRef key, bool case_sensitive, QKArrayRef &r_value);
    // The lines of the element's text, keyed 1, 2, 3 ...
    bool copyArrayElementAsStringList(QKArrayRef array, QKNameRef key, bool case_sensitive, QKArrayRef &r_value);
    // The element's text as an absolute path of the engine's form.
    bool copyArrayElementAsFilePath(QKArrayRef array, QKNameRef key, bool case_sensitive, QKStringRef &r_value);
    bool copyArrayElementAsFilePathList(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                        QKArrayRef &r_value);
    // A name of the enumeration; a bad name records error 855.
    bool copyArrayElementAsEnum(QKArrayRef array, QKNameRef key, bool case_sensitive, const QKExecEnumTypeInfo &info,
                                int32_t &r_value);
    // Defaults for a missing key: false, the empty string, the empty array.
    bool copyOptionalArrayElementAsBoolean(QKArrayRef array, QKNameRef key, bool case_sensitive, bool &r_value);
    bool copyOptionalArrayElementAsString(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                          QKStringRef &r_value);
    bool copyOptionalArrayElementAsStringList(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                              QKArrayRef &r_value);
    bool copyOptionalArrayElementAsFilePathList(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                                QKArrayRef &r_value);
    bool copyOptionalArrayElementAsArray(QKArrayRef array, QKNameRef key, bool case_sensitive, QKArrayRef &r_value);
    bool copyOptionalArrayElementAsFilePath(QKArrayRef array, QKNameRef key, bool case_sensitive,
                                            QKStringRef &r_value);

    // The value of the enumeration element whose name (caselessly) the value's text is,
    // skipping input-excluded elements; no match records error 855.
    bool parseEnum(const QKExecEnumTypeInfo &info, const QKExecValue &value, int32_t &r_value);

    // -----------------------------------------------------------------------------------
    // Typed evaluation (typed_evaluation.cpp). Each evaluates an expression as a kind; on
    // failure it records the caller's error number at the context's line and column, sets
    // the status to error, answers false and hands out nothing to release.

    bool evalExprAsValue(QKExpression *expr, uint16_t error, QKValueRef &r_value);
    bool evalExprAsBooleanValue(QKExpression *expr, uint16_t error, QKValueRef &r_value);
    bool evalExprAsString(QKExpression *expr, uint16_t error, QKStringRef &r_value);
    bool evalExprAsName(QKExpression *expr, uint16_t error, QKNameRef &r_value);
    bool evalExprAsData(QKExpression *expr, uint16_t error, QKDataRef &r_value);
    bool evalExprAsArray(QKExpression *expr, uint16_t error, QKArrayRef &r_value);
    bool evalExprAsNumber(QKExpression *expr, uint16_t error, QKNumberRef &r_value);
    bool evalExprAsBoolean(QKExpression *expr, uint16_t error, bool &r_value);
    bool evalExprAsChar(QKExpression *expr, uint16_t error, char &r_value);
    bool evalExprAsPoint(QKExpression *expr, uint16_t error, QKPoint &r_value);
    bool evalExprAsColor(QKExpression *expr, uint16_t error, QKColor &r_value);
    bool evalExprAsRectangle(QKExpression *expr, uint16_t error, QKRectangle &r_value);
    // Kinds 8, 9 and 11 without the numeric-evaluation flag (the free twins use them).
    bool evalExprAsUnsignedInteger(QKExpression *expr, uint16_t error, uint32_t &r_value);
    bool evalExprAsInteger(QKExpression *expr, uint16_t error, int32_t &r_value);
    bool evalExprAsDouble(QKExpression *expr, uint16_t error, double &r_value);
    // The node's own record, unconverted.
    bool evalExprAsExecValue(QKExpression *expr, uint16_t error, QKExecValue &r_value);
    // The failure of an evaluation into the record (script/exec_eval.h): the record is
    // cleared, the error recorded at the context's position and the status set to error;
    // answers false.
    [[gnu::noinline]] bool evalFailed(uint16_t error, QKExecValue &x_value);

    // A null expression gives null and true.
    bool evalOptionalExprAsString(QKExpression *expr, uint16_t error, QKStringRef &r_value);
    bool evalOptionalExprAsData(QKExpression *expr, uint16_t error, QKDataRef &r_value);
    bool evalOptionalExprAsName(QKExpression *expr, uint16_t error, QKNameRef &r_value);
    bool evalOptionalExprAsArray(QKExpression *expr, uint16_t error, QKArrayRef &r_value);
    // A null expression gives the default (a new reference to it, or a copy of a plain one).
    bool evalOptionalExprAsValueWithDefault(QKExpression *expr, QKValueRef default_value, uint16_t error,
                                            QKValueRef &r_value);
    bool evalOptionalExprAsBooleanValueWithDefault(QKExpression *expr, QKValueRef default_value, uint16_t error,
                                                   QKValueRef &r_value);
    bool evalOptionalExprAsStringWithDefault(QKExpression *expr, QKStringRef default_value, uint16_t error,
                                             QKStringRef &r_value);
    bool evalOptionalExprAsNameWithDefault(QKExpression *expr, QKNameRef default_value, uint16_t error,
                                           QKNameRef &r_value);
    bool evalOptionalExprAsDataWithDefault(QKExpression *expr, QKDataRef default_value, uint16_t error,
                                           QKDataRef &r_value);
    bool evalOptionalExprAsArrayWithDefault(QKExpression *expr, QKArrayRef default_value, uint16_t error,
                                            QKArrayRef &r_value);
    bool evalOptionalExprAsNumberWithDefault(QKExpression *expr, QKNumberRef default_value, uint16_t error,
                                             QKNumberRef &r_value);
    bool evalOptionalExprAsBooleanWithDefault(QKExpression *expr, bool default_value, uint16_t error, bool &r_value);
    bool evalOptionalExprAsCharWithDefault(QKExpression *expr, char default_value, uint16_t error, char &r_value);
    bool evalOptionalExprAsUnsignedIntegerWithDefault(QKExpression *expr, uint32_t default_value, uint16_t error,
                                                      uint32_t &r_value);
    bool evalOptionalExprAsIntegerWithDefault(QKExpression *expr, int32_t default_value, uint16_t error,
                                              int32_t &r_value);
    bool evalOptionalExprAsDoubleWithDefault(QKExpression *expr, double default_value, uint16_t error,
                                             double &r_value);
    // Point, colour and rectangle through the caller's pointer: a null expression points it
    // at the default (which may be null: no value given); otherwise the expression fills the
    // storage the pointer already designates.
    bool evalOptionalExprAsPointWithDefault(QKExpression *expr, QKPoint *default_value, uint16_t error,
                                            QKPoint *&x_value);
    bool evalOptionalExprAsColorWithDefault(QKExpression *expr, QKColor *default_value, uint16_t error,
                                            QKColor *&x_value);
    bool evalOptionalExprAsRectangleWithDefault(QKExpression *expr, QKRectangle *default_value, uint16_t error,
                                                QKRectangle *&x_value);
    // As the colour form, but a failure records the error, sets the status back to normal
    // and clears the pointer, so that the statement goes on as if no colour had been given.
    void evalOptionalExprAsColorWithDefaultClearing(QKExpression *expr, QKColor *default_value, uint16_t error,
                                                    QKColor *&x_value);

    // With the numeric-evaluation flag set, so that literals give their numbers; the flag is
    // restored on every path.
    bool evalNumericExprAsKind(QKExpression *expr, uint16_t error, uint32_t kind, void *r_payload);
    bool evalNumericExprAsUnsignedInteger(QKExpression *expr, uint16_t error, uint32_t &r_value);
    bool evalNumericExprAsInteger(QKExpression *expr, uint16_t error, int32_t &r_value);
    bool evalNumericExprAsDouble(QKExpression *expr, uint16_t error, double &r_value);
    // As the numeric forms, but an empty value fails instead of giving 0.
    bool evalNonEmptyNumericExpr(QKExpression *expr, uint16_t error, uint32_t kind, void *r_payload);
    bool evalNonEmptyExprAsUnsignedInteger(QKExpression *expr, uint16_t error, uint32_t &r_value);
    bool evalNonEmptyExprAsInteger(QKExpression *expr, uint16_t error, int32_t &r_value);

    // True when the text is "true" ignoring case, false for any other text; fails only when
    // the evaluation fails.
    bool evalExprAsBool(QKExpression *expr, uint16_t error, bool &r_value);
    // On failure nothing is recorded, the status goes back to normal and the empty array is
    // given.
    bool evalExprAsArrayUnchecked(QKExpression *expr, QKArrayRef &r_value);
    // A mutable copy into the caller's holder (its old string released).
    bool evalExprAsStringInto(QKExpression *expr, uint16_t error, QKStringRef &x_string);

    // The forms of the control structures and handler calls: a failure is offered to the
    // debugger, which may ask for another attempt; the caller's error is recorded once.
    bool evalExprAsValueDebuggable(QKExpression *expr, uint16_t line, uint16_t column, uint16_t error,
                                   QKValueRef &r_value);
    bool evalExprAsDoubleDebuggable(QKExpression *expr, uint16_t line, uint16_t column, uint16_t error,
                                    double &r_value);
    bool evalExprAsBoolDebuggable(QKExpression *expr, uint16_t line, uint16_t column, uint16_t error,
                                  bool &r_value);
    // Stores the record into the variable reference (mode into), the counting repeat's
    // variable; consumes the record.
    bool evalAndGiveDebuggable(QKVarref *varref, uint16_t line, uint16_t column, uint16_t error,
                               QKExecValue &x_value);
    // One handler-call argument into an exec value: its stored value, else its expression
    // (recording 380 itself on failure), else the empty string (handler_call.cpp).
    bool evalParamDebuggable(QKParameter *parameter, uint16_t line, uint16_t column, uint16_t error,
                             QKExecValue &r_value);

    // -----------------------------------------------------------------------------------
    // Script text compiled on the spot in this context's scope and run once
    // (script_text.cpp, with its error numbers).

    bool evalExprText(QKStringRef text, QKValueRef &r_value);
    bool evalExprTextAsExecValue(QKStringRef text, QKExecValue &r_value);
    void doScript(QKStringRef text, uint16_t line, uint16_t column);

    // -----------------------------------------------------------------------------------
    // Handler calls (handler_call.cpp): a call of a command (1) or function (2) handler
    // by name from a statement at the line and column; the outcome is in the status.
    void callHandler(bool skip_private_lookup, QKHandler *handler, QKParameter *parameters, QKNameRef name,
                     uint16_t line, uint16_t column, bool ask_providers, bool is_function);

    // -----------------------------------------------------------------------------------
    // The record, in this order.

    uint32_t status;
    QKObject *object;              // the target; null in conversion-only contexts
    QKParentScriptUse *behaviourUse; // set when the handler belongs to a behaviour of the object
    QKHandlerList *handlerList;
    QKHandler *handler;            // null outside a handler
    uint16_t numberFormatWidth;    // field width of non-integer numbers
    uint16_t numberFormatMaxFraction; // digits after the point at most
    uint16_t numberFormatMinFraction; // digits after the point always shown
    uint16_t centuryCutoff;        // two-digit years below it are 20xx
    uint16_t line;                 // of the statement being executed
    uint16_t column;
    bool convertOctals;            // a leading zero reads as an octal number
    bool caseSensitive;
    bool formSensitive;
    bool wholeMatches;
    bool useSystemDate;
    bool useUnicode;
    bool numericEvaluation;        // set while an operand is evaluated where a number is wanted
    QKStringRef itemDelimiter;     // owned
    QKStringRef columnDelimiter;
    QKStringRef lineDelimiter;
    QKStringRef rowDelimiter;

private:
    bool convertExecValueByRule(uint32_t from_kind, void *from_payload, uint32_t to_kind, void *r_payload);
    bool evalDebuggable(QKExpression *expr, uint16_t line, uint16_t column, uint16_t error, uint32_t form,
                        void *r_payload);
};

// Text used over and over in arithmetic: a string that caches its number gives it to a
// double without a call; everything else takes the rules.
inline bool QKExecutionContext::convertExecValue(uint32_t from_kind, void *from_payload, uint32_t to_kind,
                                                 void *r_payload) {
    if (from_kind == kQKExecValueKindString && to_kind == kQKExecValueKindDouble) {
        QKStringRef text = *static_cast<QKStringRef *>(from_payload);
        if ((text->flags & (kQKStringFlagNumberCached | kQKStringFlagIndirect)) == kQKStringFlagNumberCached) {
            *static_cast<double *>(r_payload) = text->number;
            QKValueRelease(text);
            return true;
        }
    }
    return convertExecValueByRule(from_kind, from_payload, to_kind, r_payload);
}

// The secure-mode guards for code that holds a status word instead of a context: on
// refusal they store error into it.
bool QKExecEnsureDiskAccessIsAllowed(uint32_t *x_status);
bool QKExecEnsureNetworkIsAllowed(uint32_t *x_status);
bool QKExecEnsureProcessIsAllowed(uint32_t *x_status);
bool QKExecEnsurePrintingIsAllowed(uint32_t *x_status);
bool QKExecEnsurePrivacyIsAllowed(uint32_t *x_status);

// Deletes a statement list from the given statement to its end.
void QKStatementListDestroy(QKStatement *first);

// The display's colour parser (runtime/colors.h), as the conversions to colours use it.
bool QKExecLookupColor(QKStringRef text, QKColor &r_color);

// The typed-evaluation twins for the syntax classes (the context is an argument).
bool QKExecEvalExprAsValue(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKValueRef &r_value);
bool QKExecEvalExprAsBooleanValue(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKValueRef &r_value);
bool QKExecEvalExprAsString(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKStringRef &r_value);
bool QKExecEvalExprAsName(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKNameRef &r_value);
bool QKExecEvalExprAsData(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKDataRef &r_value);
bool QKExecEvalExprAsArray(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKArrayRef &r_value);
bool QKExecEvalExprAsNumber(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKNumberRef &r_value);
bool QKExecEvalExprAsBoolean(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, bool &r_value);
bool QKExecEvalExprAsChar(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, char &r_value);
bool QKExecEvalExprAsPoint(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKPoint &r_value);
bool QKExecEvalExprAsColor(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKColor &r_value);
bool QKExecEvalExprAsRectangle(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKRectangle &r_value);
bool QKExecEvalExprAsUnsignedInteger(QKExecutionContext &ctx, QKExpression *expr, uint16_t error,
                                     uint32_t &r_value);
bool QKExecEvalExprAsInteger(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, int32_t &r_value);
bool QKExecEvalExprAsDouble(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, double &r_value);
bool QKExecEvalOptionalExprAsValueWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKValueRef default_value,
                                              uint16_t error, QKValueRef &r_value);
bool QKExecEvalOptionalExprAsBooleanValueWithDefault(QKExecutionContext &ctx, QKExpression *expr,
                                                     QKValueRef default_value, uint16_t error, QKValueRef &r_value);
bool QKExecEvalOptionalExprAsStringWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKStringRef default_value,
                                               uint16_t error, QKStringRef &r_value);
bool QKExecEvalOptionalExprAsNameWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKNameRef default_value,
                                             uint16_t error, QKNameRef &r_value);
bool QKExecEvalOptionalExprAsDataWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKDataRef default_value,
                                             uint16_t error, QKDataRef &r_value);
bool QKExecEvalOptionalExprAsArrayWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKArrayRef default_value,
                                              uint16_t error, QKArrayRef &r_value);
bool QKExecEvalOptionalExprAsNumberWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKNumberRef default_value,
                                               uint16_t error, QKNumberRef &r_value);
bool QKExecEvalOptionalExprAsBooleanWithDefault(QKExecutionContext &ctx, QKExpression *expr, bool default_value,
                                                uint16_t error, bool &r_value);
bool QKExecEvalOptionalExprAsCharWithDefault(QKExecutionContext &ctx, QKExpression *expr, char default_value,
                                             uint16_t error, char &r_value);
bool QKExecEvalOptionalExprAsPointWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKPoint *default_value,
                                              uint16_t error, QKPoint *&x_value);
bool QKExecEvalOptionalExprAsColorWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKColor *default_value,
                                              uint16_t error, QKColor *&x_value);
bool QKExecEvalOptionalExprAsRectangleWithDefault(QKExecutionContext &ctx, QKExpression *expr,
                                                  QKRectangle *default_value, uint16_t error, QKRectangle *&x_value);
bool QKExecEvalOptionalExprAsUnsignedIntegerWithDefault(QKExecutionContext &ctx, QKExpression *expr,
                                                        uint32_t default_value, uint16_t error, uint32_t &r_value);
bool QKExecEvalOptionalExprAsIntegerWithDefault(QKExecutionContext &ctx, QKExpression *expr, int32_t default_value,
                                                uint16_t error, int32_t &r_value);
bool QKExecEvalOptionalExprAsDoubleWithDefault(QKExecutionContext &ctx, QKExpression *expr, double default_value,
                                               uint16_t error, double &r_value);
bool QKExecEvalOptionalExprAsString(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKStringRef &r_value);
bool QKExecEvalOptionalExprAsData(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKDataRef &r_value);
bool QKExecEvalOptionalExprAsName(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKNameRef &r_value);
bool QKExecEvalOptionalExprAsArray(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKArrayRef &r_value);
