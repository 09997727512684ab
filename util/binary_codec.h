// The core of binaryEncode and binaryDecode (their exec-module entry points are
// exec/binary_codec.h): packing script values into bytes and unpacking bytes into variable
// slots, driven by a format of one-letter directives:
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

// Reads the directive at x_index. Count -1 stands for "*". The encoding is replaced only
// when the directive names one. False for an unknown encoding name or a "{" without "}".
bool QKBinaryNextDirective(QKStringRef format, uint32_t &x_index, char16_t &r_letter, int32_t &r_count,
                           QKStringEncoding &x_encoding);

// How a pack or unpack failed: the execution error's number (0 when the failure has none of
// its own: memory, a bad directive) and the value it concerns (borrowed, or null).
struct QKBinaryFailure {
    uint32_t error;
    QKValueRef hint;
};

// The operands' conversions that packing needs (the exec module gives the execution
// context's).
struct QKBinaryOperandReader {
    void *context;
    bool (*to_string)(void *context, QKValueRef value, QKStringRef &r_string);
    bool (*to_real)(void *context, QKValueRef value, double &r_real);
};

// Packs the parameters into new data; on failure nothing is handed out.
bool QKBinaryEncodeValues(const QKBinaryOperandReader &reader, QKStringRef format, QKValueRef const *parameters,
                          uint32_t parameter_count, QKDataRef &r_data, QKBinaryFailure &r_failure);

// Unpacks into the slots, which hold owned references or null: a replaced value is
// released, a cleared slot (directive x) becomes null. r_filled counts the slots given a
// value or cleared; it is set on failure too (the slots filled before an error keep their
// values).
bool QKBinaryDecodeValues(QKStringRef format, QKDataRef data, QKValueRef *slots, uint32_t slot_count,
                          uint32_t &r_filled, QKBinaryFailure &r_failure);
