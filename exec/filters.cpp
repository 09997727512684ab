// The "Filters" exec-module operations.

#include "exec/filters.h"

#include "util/text_encoding.h"

// Each script function here wraps one data filter in a lambda and hands it to QKFiltersRun, which
// calls it at once, stores the answer in r_result and sets the status to error when the answer is
// null. Compress and decompress then look at r_result and throw a number of their own; the other
// operations report a failure through the null answer and the status alone. The lambdas capture by
// reference, which holds because QKFiltersRun keeps no copy after it returns.
void QKFiltersEvalCompress(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKGzipCompress(source, out); });
    if (r_result == nullptr)
        ctx.legacyThrow(kQKFiltersErrorCompress);
}

void QKFiltersEvalDecompress(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result) {
    // Cleared here because the early return below never reaches QKFiltersRun, which otherwise does
    // the clearing; without it the caller would keep its old value after a failure.
    r_result = nullptr;
    // Input that fails this test gives 141; input that passes it but cannot be decompressed gives
    // 142.
    if (!QKFiltersIsGzip(source)) {
        ctx.legacyThrow(kQKFiltersErrorNotGzip);
        // Going on would run the filter on data already refused, and a null answer would throw 142
        // on top of 141.
        return;
    }
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKGzipDecompress(source, out); });
    if (r_result == nullptr)
        ctx.legacyThrow(kQKFiltersErrorDecompress);
}

void QKFiltersEvalBase64Encode(QKExecutionContext &ctx, QKDataRef source, QKStringRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKStringRef &out) { return QKBase64Encode(source, out); });
}

void QKFiltersEvalBase64Decode(QKExecutionContext &ctx, QKStringRef source, QKDataRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKBase64Decode(source, out); });
}

// The source side is the native encoding, whatever the platform makes of it, rather than a fixed
// ISO one.
void QKFiltersEvalIsoToMac(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKNativeToMacRoman(source, out); });
}

void QKFiltersEvalMacToIso(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKMacRomanToNative(source, out); });
}

void QKFiltersEvalUrlEncode(QKExecutionContext &ctx, QKStringRef source, QKStringRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKStringRef &out) { return QKUrlEncode(source, false, out); });
}

void QKFiltersEvalUrlDecode(QKExecutionContext &ctx, QKStringRef source, QKStringRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKStringRef &out) { return QKUrlDecode(source, false, out); });
}

void QKFiltersEvalMD5Digest(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKMD5DigestData(source, out); });
}

void QKFiltersEvalSHA1Digest(QKExecutionContext &ctx, QKDataRef source, QKDataRef &r_result) {
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKSHA1DigestData(source, out); });
}

// Goes from string to data, and QKFiltersEvalUniDecode goes back with the same encoding constant,
// so the two must change together.
void QKFiltersEvalUniEncode(QKExecutionContext &ctx, QKStringRef source, QKDataRef &r_result) {
    QKFiltersRun(ctx, r_result,
                 [&](QKDataRef &out) { return QKStringEncode(source, kQKStringEncodingUTF16, false, out); });
}

void QKFiltersEvalUniDecode(QKExecutionContext &ctx, QKDataRef source, QKStringRef &r_result) {
    QKFiltersRun(ctx, r_result,
                 [&](QKStringRef &out) { return QKStringDecode(source, kQKStringEncodingUTF16, false, out); });
}

void QKFiltersEvalUniEncodeWithLanguage(QKExecutionContext &ctx, QKDataRef source, QKNameRef language,
                                        QKDataRef &r_result) {
    // An unknown name still yields a code, so a misspelt language does not fail at this step.
    uint32_t code = QKTextEncodingFromName(language);
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKDataConvertToUtf16(source, code, out); });
}

// Data on both sides, unlike QKFiltersEvalUniDecode: the source is UTF-16 and the answer is bytes
// in the language's encoding, not a string.
void QKFiltersEvalUniDecodeWithLanguage(QKExecutionContext &ctx, QKDataRef source, QKNameRef language,
                                        QKDataRef &r_result) {
    uint32_t code = QKTextEncodingFromName(language);
    QKFiltersRun(ctx, r_result, [&](QKDataRef &out) { return QKDataConvertFromUtf16(source, code, out); });
}
