// binaryEncode and binaryDecode over the execution context.

#include "exec/binary_codec.h"

// The context pointer is the execution context that QKBinaryEncode puts in the reader, so the cast
// back is exact. The codec itself needs to know nothing of that type.
static bool QKBinaryContextToString(void *context, QKValueRef value, QKStringRef &r_string) {
    return static_cast<QKExecutionContext *>(context)->convertToString(value, r_string);
}

static bool QKBinaryContextToReal(void *context, QKValueRef value, double &r_real) {
    return static_cast<QKExecutionContext *>(context)->convertToReal(value, r_real);
}

// A failure with number 0 sets only the error status; any other number is thrown with its hint.
// The result is false in both cases, so callers can chain it after the codec with ||.
static bool QKBinaryReport(QKExecutionContext &context, const QKBinaryFailure &failure) {
    if (failure.error != 0)
        context.legacyThrow(uint16_t(failure.error), failure.hint);
    else
        context.status = kQKExecutionStatusError;
    return false;
}

bool QKBinaryEncode(QKExecutionContext &context, QKStringRef format, QKValueRef const *parameters,
                    uint32_t parameter_count, QKDataRef &r_data) {
    const QKBinaryOperandReader reader = {
        .context = &context, .to_string = QKBinaryContextToString, .to_real = QKBinaryContextToReal};
    // Starts at 0, so a codec failure that records nothing becomes a plain error status.
    QKBinaryFailure failure = {0, nullptr};
    return QKBinaryEncodeValues(reader, format, parameters, parameter_count, r_data, failure) ||
           QKBinaryReport(context, failure);
}

bool QKBinaryDecode(QKExecutionContext &context, QKStringRef format, QKDataRef data, QKValueRef *slots,
                    uint32_t slot_count, uint32_t &r_filled) {
    // No operand reader here: decoding fills the slots from data and converts no script values.
    QKBinaryFailure failure = {0, nullptr};
    return QKBinaryDecodeValues(format, data, slots, slot_count, r_filled, failure) ||
           QKBinaryReport(context, failure);
}
