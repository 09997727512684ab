// binaryEncode and binaryDecode as the exec module runs them: the codec of
// util/binary_codec.h with the operands converted by the execution context and its failures
// recorded there (their numbers, with the value concerned as the hint).
#pragma once

#include "script/execution_context.h"
#include "util/binary_codec.h"

// On failure the context's status is error (with the error in the execution error list
// where the failure has a number) and nothing is handed out.
bool QKBinaryEncode(QKExecutionContext &context, QKStringRef format, QKValueRef const *parameters,
                    uint32_t parameter_count, QKDataRef &r_data);
bool QKBinaryDecode(QKExecutionContext &context, QKStringRef format, QKDataRef data, QKValueRef *slots,
                    uint32_t slot_count, uint32_t &r_filled);
