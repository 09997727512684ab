// The fixed-parameter function classes, one record per function code: form, errors, the
// kinds and evaluation order of the parameters, and the call that unpacks them into the
// module's own function. An absent optional parameter is an empty record (0, or null for a
// reference kind) unless its call names a default.

#include "syntax/function_classes.h"

#include "exec/arrays.h"
#include "exec/files.h"
#include "exec/filters.h"
#include "exec/interface_functions.h"
#include "exec/interface_screens.h"
#include "exec/engine_functions.h"
#include "exec/math.h"
#include "exec/multimedia.h"
#include "exec/strings.h"
#include "exec/text_module.h"

#include <iterator>

namespace {

using namespace QKTableKinds;

// A record's address is its payload's (exec_value.h).
template <typename T> T &QKFixedPayload(QKExecValue &value) {
    return *reinterpret_cast<T *>(&value);
}

template <auto F> struct QKFixedCallOf;
template <typename R, void (*F)(QKExecutionContext &, R &)> struct QKFixedCallOf<F> {
    static void call(QKExecutionContext &ctx, QKExecValue *, uint32_t, QKExecValue &r) {
        F(ctx, QKFixedPayload<R>(r));
    }
};
template <typename A, typename R, void (*F)(QKExecutionContext &, A, R &)> struct QKFixedCallOf<F> {
    static void call(QKExecutionContext &ctx, QKExecValue *p, uint32_t, QKExecValue &r) {
        F(ctx, QKFixedPayload<A>(p[0]), QKFixedPayload<R>(r));
    }
};
template <typename A, typename B, typename R, void (*F)(QKExecutionContext &, A, B, R &)> struct QKFixedCallOf<F> {
    static void call(QKExecutionContext &ctx, QKExecValue *p, uint32_t, QKExecValue &r) {
        F(ctx, QKFixedPayload<A>(p[0]), QKFixedPayload<B>(p[1]), QKFixedPayload<R>(r));
    }
};
template <typename A, typename B, typename C, typename R, void (*F)(QKExecutionContext &, A, B, C, R &)>
struct QKFixedCallOf<F> {
    static void call(QKExecutionContext &ctx, QKExecValue *p, uint32_t, QKExecValue &r) {
        F(ctx, QKFixedPayload<A>(p[0]), QKFixedPayload<B>(p[1]), QKFixedPayload<C>(p[2]), QKFixedPayload<R>(r));
    }
};
template <auto F> constexpr QKFixedFunctionCall QKCall = QKFixedCallOf<F>::call;

// The first call with all `Count` parameters, the second without the optional one.
template <QKFixedFunctionCall Full, QKFixedFunctionCall Short, uint32_t Count>
void QKFixedCallEither(QKExecutionContext &ctx, QKExecValue *p, uint32_t count, QKExecValue &r) {
    (count >= Count ? Full : Short)(ctx, p, count, r);
}

// An absent string parameter taken as the given text.
template <QKFixedFunctionCall Call, uint32_t Index>
void QKFixedCallWithDefaultNative(QKExecutionContext &ctx, QKExecValue *p, uint32_t count, QKExecValue &r) {
    if (count > Index) {
        Call(ctx, p, count, r);
        return;
    }
    QKExecValue own[kQKFixedFunctionParamLimit];
    for (uint32_t i = 0; i < kQKFixedFunctionParamLimit; i++)
        own[i] = p[i];
    if (!QKStringCreateWithCString("native", own[Index].stringref)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    Call(ctx, own, Index + 1, r);
    QKValueRelease(own[Index].stringref);
}

// The Strings module takes the encoding first.
void QKFixedTextDecode(QKExecutionContext &ctx, QKDataRef data, QKStringRef encoding, QKStringRef &r_text) {
    QKStringsEvalTextDecode(ctx, encoding, data, r_text);
}
void QKFixedTextEncode(QKExecutionContext &ctx, QKStringRef text, QKStringRef encoding, QKDataRef &r_data) {
    QKStringsEvalTextEncode(ctx, encoding, text, r_data);
}

// unidecode: the UTF-16 data as a string, or converted to the language's encoding as data.
void QKFixedUniDecode(QKExecutionContext &ctx, QKDataRef data, QKValueRef &r_value) {
    QKStringRef text = nullptr;
    QKFiltersEvalUniDecode(ctx, data, text);
    r_value = text;
}
void QKFixedUniDecodeWithLanguage(QKExecutionContext &ctx, QKDataRef data, QKNameRef language, QKValueRef &r_value) {
    QKDataRef converted = nullptr;
    QKFiltersEvalUniDecodeWithLanguage(ctx, data, language, converted);
    r_value = converted;
}
// uniencode: the value's text as UTF-16, or its bytes converted from the language's encoding.
constexpr uint16_t kQKExecErrorUniEncodeValue = 611;
void QKFixedUniEncode(QKExecutionContext &ctx, QKValueRef value, QKDataRef &r_data) {
    QKStringRef text = nullptr;
    if (!ctx.convertToString(value, text)) {
        ctx.legacyThrow(kQKExecErrorUniEncodeValue);
        return;
    }
    QKFiltersEvalUniEncode(ctx, text, r_data);
    QKValueRelease(text);
}
void QKFixedUniEncodeWithLanguage(QKExecutionContext &ctx, QKValueRef value, QKNameRef language, QKDataRef &r_data) {
    QKDataRef bytes = nullptr;
    if (!ctx.convertToData(value, bytes)) {
        ctx.legacyThrow(kQKExecErrorUniEncodeValue);
        return;
    }
    QKFiltersEvalUniEncodeWithLanguage(ctx, bytes, language, r_data);
    QKValueRelease(bytes);
}

void QKFixedScreenRect(QKExecutionContext &ctx, QKRectangle &r_rect) {
    QKInterfaceGetScreenRect(ctx, false, false, r_rect);
}
void QKFixedScreenRects(QKExecutionContext &ctx, QKStringRef &r_list) {
    QKInterfaceGetScreenRects(ctx, false, false, r_list);
}

// The resource functions: this platform has no resource forks; the parameters are
// evaluated and the Files module answers.
void QKFixedResourceOperation(QKExecutionContext &ctx, QKExecValue *, uint32_t, QKExecValue &r) {
    QKFilesEvalResourceOperation(ctx, QKFixedPayload<QKStringRef>(r));
}

} // namespace

#define QK_FIXED(c, w, f, pe, k0, k1, k2, e0, e1, e2, lf, ak, m, ms, fn)                                              \
    {.code = c,                                                                                                        \
     .words = w,                                                                                                       \
     .form = f,                                                                                                        \
     .parse_error = pe,                                                                                                \
     .kinds = {k0, k1, k2},                                                                                            \
     .errors = {e0, e1, e2},                                                                                           \
     .last_first = lf,                                                                                                 \
     .answer_kind = ak,                                                                                                \
     .method = m,                                                                                                      \
     .method_short = ms,                                                                                               \
     .call = fn}
// Needle, haystack, chunks to skip (0 when absent).
#define QK_OFFSET(c, w, m, k, fn)                                                                                      \
    QK_FIXED(c, w, kQKFunctionFormP23, 258, k, k, kUnsigned, 365, 366, 364, false, kUnsigned, m, nullptr, QKCall<fn>)
// Every parameter a string (509), the answer the empty text.
#define QK_RESOURCE(c, w, f, m, ms)                                                                                    \
    {.code = c,                                                                                                        \
     .words = w,                                                                                                       \
     .form = f,                                                                                                        \
     .parse_error = 350,                                                                                               \
     .kinds = {kString, kString, kString, kString, kString, kString},                                                  \
     .errors = {509, 509, 509, 509, 509, 509},                                                                         \
     .last_first = false,                                                                                              \
     .answer_kind = kString,                                                                                           \
     .method = m,                                                                                                      \
     .method_short = ms,                                                                                               \
     .call = QKFixedResourceOperation}
#define QK_TWO(c, w, pe, k0, k1, e0, e1, ak, m, fn)                                                                    \
    QK_FIXED(c, w, kQKFunctionFormP2, pe, k0, k1, 0, e0, e1, 0, false, ak, m, nullptr, fn)

extern constexpr QKFixedFunctionInfo kQKFixedFunctions[] = {
    QK_TWO(5, "annuity", 10, kDouble, kDouble, 19, 18, kDouble, "Math.Annuity", QKCall<QKMathEvalAnnuity>),
    QK_TWO(9, "atan2", 22, kDouble, kDouble, 31, 32, kDouble, "Math.Atan2", QKCall<QKMathEvalAtan2>),
    QK_FIXED(11, "backscripts", kQKFunctionFormN, 141, 0, 0, 0, 0, 0, 0, false, kString, "Engine.BackScripts",
             nullptr, QKCall<QKEngineEvalBackScripts>),
    // Evaluated target base first, then source base, then the value.
    QK_FIXED(12, "baseconvert", kQKFunctionFormP3, 27, kString, kUnsigned, kUnsigned, 40, 41, 39, true, kString,
             "Math.BaseConvert", nullptr, QKCall<QKMathEvalBaseConvert>),
    QK_OFFSET(19, "byteoffset", "Strings.ByteOffset", kData, QKStringsEvalByteOffset),
    QK_OFFSET(37, "codepointoffset", "Strings.CodepointOffset", kString, QKStringsEvalCodepointOffset),
    QK_OFFSET(38, "codeunitoffset", "Strings.CodeunitOffset", kString, QKStringsEvalCodeunitOffset),
    QK_FIXED(40, "cmdargs commandarguments", kQKFunctionFormP01, 122, kInteger, 0, 0, 862, 0, 0, false, kValue,
             "Engine.CommandArgumentAtIndex", "Engine.CommandArguments",
             (QKFixedCallEither<QKCall<QKEngineEvalCommandArgumentAtIndex>, QKCall<QKEngineEvalCommandArguments>, 1>)),
    QK_FIXED(42, "cmdname commandname", kQKFunctionFormN, 141, 0, 0, 0, 0, 0, 0, false, kString,
             "Engine.CommandName", nullptr, QKCall<QKEngineEvalCommandName>),
    QK_TWO(44, "compound", 55, kDouble, kDouble, 113, 113, kDouble, "Math.Compound", QKCall<QKMathEvalCompound>),
    QK_RESOURCE(48, "copyresource", kQKFunctionFormP45, "Files.CopyResourceWithNewId", "Files.CopyResource"),
    QK_RESOURCE(53, "deleteresource", kQKFunctionFormP3, "Files.DeleteResource", nullptr),
    // Without a kind, the screen's fonts.
    QK_FIXED(75, "fontnames", kQKFunctionFormT01, 137, kString, 0, 0, 214, 0, 0, false, kString, "Text.FontNames",
             nullptr, QKCall<QKTextEvalFontNames>),
    QK_TWO(77, "fontstyles", 139, kString, kUnsigned, 216, 217, kString, "Text.FontStyles",
           QKCall<QKTextEvalFontStyles>),
    QK_FIXED(84, "frontscripts", kQKFunctionFormN, 141, 0, 0, 0, 0, 0, 0, false, kString, "Engine.FrontScripts",
             nullptr, QKCall<QKEngineEvalFrontScripts>),
    QK_RESOURCE(86, "getresource", kQKFunctionFormP3, "Files.GetResource", nullptr),
    QK_RESOURCE(87, "getresources", kQKFunctionFormP12, "Files.GetResourcesWithType", "Files.GetResources"),
    QK_FIXED(97, "hostnametoaddress", kQKFunctionFormP12, 183, kString, kName, 0, 250, 367, 0, false, kString,
             "Network.HostNameToAddress", nullptr, QKCall<QKNetworkEvalHostNameToAddress>),
    QK_OFFSET(102, "itemoffset", "Strings.ItemOffset", kString, QKStringsEvalItemOffset),
    QK_OFFSET(107, "lineoffset", "Strings.LineOffset", kString, QKStringsEvalLineOffset),
    QK_TWO(120, "matrixmultiply", 238, kArray, kArray, 304, 304, kArray, "Arrays.MatrixMultiply",
           QKCall<QKArraysEvalMatrixMultiply>),
    QK_FIXED(122, "mcisendstring", kQKFunctionFormT1, 240, kString, 0, 0, 307, 0, 0, false, kString,
             "Multimedia.MCISendString", nullptr, QKCall<QKMultimediaEvalMCISendString>),
    // Without a button, any button.
    QK_FIXED(132, "mouse", kQKFunctionFormT01, 246, kUnsigned, 0, 0, 323, 0, 0, false, kName, "Interface.Mouse",
             nullptr, QKCall<QKInterfaceEvalMouse>),
    QK_OFFSET(152, "offset", "Strings.Offset", kString, QKStringsEvalOffset),
    QK_OFFSET(161, "paragraphoffset", "Strings.ParagraphOffset", kString, QKStringsEvalParagraphOffset),
    QK_FIXED(178, "replacetext", kQKFunctionFormP3, 342, kString, kString, kString, 502, 501, 502, false, kString,
             "Strings.ReplaceText", nullptr, QKCall<QKStringsEvalReplaceText>),
    QK_FIXED(180, "round", kQKFunctionFormP12, 354, kDouble, kDouble, 0, 469, 469, 0, false, kDouble,
             "Math.RoundToPrecision", "Math.Round",
             (QKFixedCallEither<QKCall<QKMathEvalRoundToPrecision>, QKCall<QKMathEvalRound>, 2>)),
    // The main screen's viewport, or every screen's, one a line.
    QK_FIXED(186, "screenrect", kQKFunctionFormN, 141, 0, 0, 0, 0, 0, 0, false, kRectangle, "Interface.ScreenRect",
             nullptr, QKCall<QKFixedScreenRect>),
    QK_FIXED(187, "screenrects", kQKFunctionFormN, 141, 0, 0, 0, 0, 0, 0, false, kString, "Interface.ScreenRect",
             nullptr, QKCall<QKFixedScreenRects>),
    QK_OFFSET(200, "sentenceoffset", "Strings.SentenceOffset", kString, QKStringsEvalSentenceOffset),
    // Key, value and type as strings; without a type, the registry's string type.
    QK_FIXED(201, "setregistry", kQKFunctionFormP23, 376, kString, kString, kString, 537, 537, 537, false, kBool,
             "Files.SetRegistryWithType", "Files.SetRegistry",
             (QKFixedCallEither<QKCall<QKFilesEvalSetRegistryWithType>, QKCall<QKFilesEvalSetRegistry>, 3>)),
    QK_RESOURCE(202, "setresource", kQKFunctionFormP6, "Files.SetResource", nullptr),
    QK_FIXED(214, "statround", kQKFunctionFormP12, 354, kDouble, kDouble, 0, 469, 469, 0, false, kDouble,
             "Math.StatRoundToPrecision", "Math.StatRound",
             (QKFixedCallEither<QKCall<QKMathEvalStatRoundToPrecision>, QKCall<QKMathEvalStatRound>, 2>)),
    QK_FIXED(233, "textdecode", kQKFunctionFormP12, 542, kData, kString, 0, 832, 833, 0, false, kString,
             "Strings.TextDecode", nullptr, (QKFixedCallWithDefaultNative<QKCall<QKFixedTextDecode>, 1>)),
    QK_FIXED(234, "textencode", kQKFunctionFormP12, 543, kString, kString, 0, 835, 836, 0, false, kData,
             "Strings.TextEncode", nullptr, (QKFixedCallWithDefaultNative<QKCall<QKFixedTextEncode>, 1>)),
    QK_FIXED(240, "currentwindow topstack topwindow", kQKFunctionFormP01, 421, kUnsigned, 0, 0, 598, 0, 0, false,
             kString, "Interface.TopStackOf", "Interface.TopStack",
             (QKFixedCallEither<QKCall<QKInterfaceEvalTopStackOf>, QKCall<QKInterfaceEvalTopStack>, 1>)),
    QK_OFFSET(242, "truewordoffset", "Strings.TrueWordOffset", kString, QKStringsEvalTrueWordOffset),
    QK_FIXED(245, "unidecode", kQKFunctionFormP12, 432, kData, kName, 0, 609, 608, 0, false, kValue,
             "Filters.UniDecode", nullptr,
             (QKFixedCallEither<QKCall<QKFixedUniDecodeWithLanguage>, QKCall<QKFixedUniDecode>, 2>)),
    QK_FIXED(246, "uniencode", kQKFunctionFormP12, 432, kValue, kName, 0, 611, 610, 0, false, kData,
             "Filters.UniEncode", nullptr,
             (QKFixedCallEither<QKCall<QKFixedUniEncodeWithLanguage>, QKCall<QKFixedUniEncode>, 2>)),
    QK_OFFSET(257, "segmentoffset wordoffset", "Strings.WordOffset", kString, QKStringsEvalWordOffset),
    // Errors pass 0: a failing parameter adds no number of its own.
    QK_FIXED(260, "httpproxyforurl", kQKFunctionFormP23, 9, kString, kString, kString, 0, 0, 0, false, kString,
             "Network.HTTPProxyForURLWithPAC", "Network.HTTPProxyForURL",
             (QKFixedCallEither<QKCall<QKNetworkEvalHTTPProxyForURLWithPAC>, QKCall<QKNetworkEvalHTTPProxyForURL>, 3>)),
    // An absent version (null) is no version: the current form.
    QK_FIXED(261, "arrayencode", kQKFunctionFormP12, 477, kArray, kString, 0, 669, 669, 0, false, kData,
             "Arrays.ArrayEncode", nullptr, QKCall<QKArraysEvalArrayEncode>),
    QK_FIXED(265, "controlatloc", kQKFunctionFormP1, 522, kPoint, 0, 0, 777, 0, 0, false, kString,
             "Interface.ControlAtLoc", nullptr, QKCall<QKInterfaceEvalControlAtLoc>),
    QK_FIXED(266, "controlatscreenloc", kQKFunctionFormP1, 522, kPoint, 0, 0, 777, 0, 0, false, kString,
             "Interface.ControlAtScreenLoc", nullptr, QKCall<QKInterfaceEvalControlAtScreenLoc>),
    QK_TWO(270, "normalizetext", 544, kString, kString, 839, 838, kString, "Strings.NormalizeText",
           QKCall<QKStringsEvalNormalizeText>),
    QK_TWO(271, "codepointproperty", 545, kString, kString, 840, 841, kValue, "Strings.CodepointProperty",
           QKCall<QKStringsEvalCodepointProperty>),
};
extern constexpr uint32_t kQKFixedFunctionCount = std::size(kQKFixedFunctions);
