// The "Filters" exec-module operations: the script functions over the data filters of
// util/filters.h, reporting their failures through the execution context.
#pragma once

#include "script/execution_context.h"
#include "util/filters.h"

constexpr uint32_t kQKFiltersErrorCompress = 115;
constexpr uint32_t kQKFiltersErrorNotGzip = 141;
constexpr uint32_t kQKFiltersErrorDecompress = 142;

// Runs one filter for an operation. A filter that fails leaves no answer (null) and the
// status at error, so that an operation without an error number of its own never passes
// for successful; compress and decompress add their numbers on top.
template <typename Out, typename Filter> void QKFiltersRun(QKExecutionContext &ctx, Out &r_result, Filter filter) {
    Out result = nullptr;
    r_result = filter(result) ? result : nullptr;
    if (r_result == nullptr)
        ctx.status = kQKExecutionStatusError;
}

// On failure the out-parameter is cleared (null).
void QKFiltersEvalCompress(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result);
void QKFiltersEvalDecompress(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result);
void QKFiltersEvalBase64Encode(QKExecutionContext &ctx, QKDataRef source, QKStringRef &r_result);
void QKFiltersEvalBase64Decode(QKExecutionContext &ctx, QKStringRef source, QKDataRef &r_result);
void QKFiltersEvalIsoToMac(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result);
void QKFiltersEvalMacToIso(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result);
void QKFiltersEvalUrlEncode(QKExecutionContext &ctx, QKStringRef source, QKStringRef &r_result);
void QKFiltersEvalUrlDecode(QKExecutionContext &ctx, QKStringRef source, QKStringRef &r_result);
void QKFiltersEvalMD5Digest(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result);
void QKFiltersEvalSHA1Digest(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result);
// UTF-16 in host order.
void QKFiltersEvalUniEncode(QKExecutionContext &ctx, QKStringRef source, QKDataRef &r_result);
void QKFiltersEvalUniDecode(QKExecutionContext &ctx, QKDataRef source, QKStringRef &r_result);
// Between the encoding of the language (a name of the text-encoding table, caselessly; an
// unknown one is "ansi") and UTF-16 in host order.
void QKFiltersEvalUniEncodeWithLanguage(QKExecutionContext &ctx, QKDataRef source, QKNameRef language,
                                        QKDataRef &r_result);
void QKFiltersEvalUniDecodeWithLanguage(QKExecutionContext &ctx, QKDataRef source, QKNameRef language,
                                        QKDataRef &r_result);
