// binaryEncode and binaryDecode: packing script values into bytes and unpacking bytes into
// variable slots, driven by a format of one-letter directives:
//
//   letter ["{" encoding name "}"] [digits | "*"]
//
// Counts are bytes for a A u U x, bits for b B, hexadecimal digits for h H and values for
// the numeric letters c C s S n m i I N M f d; no count means 1, "*" (count -1) all of it.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

// Execution errors these operations raise.
constexpr uint32_t kQKBinaryErrorDecodeNoSlot = 45;
constexpr uint32_t kQKBinaryErrorDecodeBadLetter = 46;
constexpr uint32_t kQKBinaryErrorDecodeNoData = 47; // also: numeric slots ran out
constexpr uint32_t kQKBinaryErrorEncodeBadValue = 49;
constexpr uint32_t kQKBinaryErrorEncodeNoParameter = 50;

// Minimal form: what the codec asks of the script's execution context. The execution
// context of the script core is not built yet; until it is, this record keeps the status
// and the last error raised, and its conversions are the plain ones of the value library
// (numbers as "%d" or the shortest round-trip real, no number format).
class QKBinaryCodecContext {
public:
    virtual ~QKBinaryCodecContext();
    // Any value as text (null empty, booleans "true"/"false", data as native bytes).
    virtual bool convertToStringValue(QKValueRef value, QKStringRef &r_string);
    // False when the value is not a number.
    virtual bool convertToReal(QKValueRef value, double &r_real);
    // Adds a numbered execution error (hint may be null) and sets the status to error.
    virtual void legacyThrow(uint32_t code, QKValueRef hint);
    // Sets the status to error without a number.
    virtual void setErrorStatus();

    uint32_t status = 1;       // 0 error, 1 normal
    uint32_t errorCode = 0;    // last number given to legacyThrow
    QKStringRef errorHint = nullptr;
};

// Reads the directive at x_index. Count -1 stands for "*". The encoding is replaced only
// when the directive names one. False for an unknown encoding name or a "{" without "}".
bool QKBinaryNextDirective(QKStringRef format, uint32_t &x_index, char16_t &r_letter, int32_t &r_count,
                           QKStringEncoding &x_encoding);

// Packs the parameters; on failure the context holds the error and nothing is handed out.
bool QKBinaryEncode(QKBinaryCodecContext &context, QKStringRef format, QKValueRef const *parameters,
                    uint32_t parameter_count, QKDataRef &r_data);

// Unpacks into the slots, which hold owned references or null: a replaced value is
// released, a cleared slot (directive x) becomes null. r_filled counts the slots given a
// value or cleared; it is set on failure too (the slots filled before an error keep their
// values).
bool QKBinaryDecode(QKBinaryCodecContext &context, QKStringRef format, QKDataRef data, QKValueRef *slots,
                    uint32_t slot_count, uint32_t &r_filled);

// Minimal form: the Strings module's encoding-name parser (only letters and digits count,
// compared caselessly: "utf-8" names UTF-8). False for an unknown name.
bool QKBinaryParseTextEncodingName(QKStringRef name, QKStringEncoding &r_encoding);
