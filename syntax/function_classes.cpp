// The function classes' parses and evaluations. Parameters are evaluated in the class's
// order, each as its operation's kind with the class's error; a failing one stops the
// evaluation before the operation, and every evaluated value is released after it.

#include "syntax/function_classes.h"

#include "exec/engine_functions.h"
#include "exec/files.h"
#include "exec/strings.h"
#include "script/container.h"
#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/handler_call.h"
#include "script/keywords.h"
#include "script/parameter.h"
#include "script/template_support.h"
#include "script/tokenizer.h"
#include "script/variable.h"
#include "syntax/chunk.h"

#include <new>

void QKFunctionGiveValue(QKExecutionContext &context, QKValueRef value, QKExecValue &r_value) {
    if (QKExecutionStatusIsFailure(context.status))
        QKValueRelease(value);
    else
        QKExecValueFromValue(r_value, value);
}

// ---------------------------------------------------------------------------------------
// Fixed parameters.

QKFixedFunction::~QKFixedFunction() {
    for (QKExpression *param : params)
        delete param;
}

// After "the": "of" and one full expression, or nothing when "of" does not follow.
static int QKFunctionGetOptionalParam(QKScriptTokenizer &tokenizer, QKExpression *&r_param, bool after_the) {
    r_param = nullptr;
    if (!after_the)
        return QKExpression::getOneParam(tokenizer, r_param, false);
    if (tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf) != kQKParseFound)
        return 1;
    if (tokenizer.parseExpression(false, false, r_param) == 0) {
        QKParseErrorAtToken(kQKParseErrorParameter, tokenizer);
        return 0;
    }
    return 1;
}

int QKFixedFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    int parsed = 0;
    switch (m_info->form) {
    case kQKFunctionFormN: parsed = after_the ? 1 : getNoParams(tokenizer); break;
    case kQKFunctionFormP1: parsed = getOneFactorParam(tokenizer, params[0], after_the); break;
    case kQKFunctionFormP01: parsed = QKFunctionGetOptionalParam(tokenizer, params[0], after_the); break;
    case kQKFunctionFormT01: parsed = after_the ? 1 : getOneParam(tokenizer, params[0], false); break;
    case kQKFunctionFormT1: parsed = after_the ? 1 : getOneFactorParam(tokenizer, params[0], false); break;
    case kQKFunctionFormP12: parsed = getOneOrTwoParams(tokenizer, params[0], params[1], after_the); break;
    case kQKFunctionFormP2: parsed = getTwoParams(tokenizer, params); break;
    case kQKFunctionFormP23: parsed = getTwoOrThreeParams(tokenizer, params); break;
    case kQKFunctionFormP3: parsed = getThreeParams(tokenizer, params); break;
    case kQKFunctionFormP45: parsed = getFourOrFiveParams(tokenizer, params); break;
    case kQKFunctionFormP6: parsed = getSixParams(tokenizer, params); break;
    }
    if (parsed == 0)
        QKParseErrorAtToken(m_info->parse_error, tokenizer);
    return parsed;
}

void QKFixedFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKExecValue values[kQKFixedFunctionParamLimit];
    for (QKExecValue &value : values)
        value = kQKExecValueNone;
    uint32_t count = 0;
    while (count < kQKFixedFunctionParamLimit && params[count] != nullptr)
        count++;
    bool evaluated = true;
    for (uint32_t i = 0; i < count && evaluated; i++) {
        uint32_t index = m_info->last_first ? count - 1 - i : i;
        evaluated = QKTemplateEvalOperand(context, params[index], m_info->kinds[index], m_info->errors[index],
                                          values[index]);
    }
    if (evaluated) {
        if (m_info->call == nullptr) {
            context.status = kQKExecutionStatusError;
        } else {
            QKExecValue answer = kQKExecValueNone;
            m_info->call(context, values, count, answer);
            QKTemplateGiveAnswer(context, m_info->answer_kind, answer, r_value);
        }
    }
    for (QKExecValue &value : values)
        QKExecValueClear(value);
}

// ---------------------------------------------------------------------------------------
// Lists: the class's parse error follows the list's own, at the node's position.

int QKFunctionParseList(QKExpression &node, QKScriptTokenizer &tokenizer, QKParameter *&r_params,
                               uint32_t least, uint16_t parse_error) {
    node.recordPosition(tokenizer);
    uint32_t count = 0;
    bool parsed = QKParseFunctionArguments(tokenizer, r_params);
    for (QKParameter *p = r_params; p != nullptr; p = p->next)
        count++;
    if (parsed && count >= least)
        return 1;
    QKParameter::deleteList(r_params);
    r_params = nullptr;
    if (QKparseerrors != nullptr)
        QKparseerrors->addCode(parse_error, node.line, node.column);
    return 0;
}

constexpr uint16_t kQKParseErrorFormat = 140;
constexpr uint16_t kQKParseErrorMatch = 237;
constexpr uint16_t kQKExecErrorMatchText = 300;
constexpr uint16_t kQKExecErrorMatchPattern = 301;
constexpr uint16_t kQKExecErrorMatchContainer = 299;

QKFormatFunction::~QKFormatFunction() {
    QKParameter::deleteList(params);
}

int QKFormatFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    // A backslash-quote inside a literal of the list belongs to the literal: the format
    // reads it as a quote.
    bool escapes = tokenizer.setEscapes(true);
    int parsed = QKFunctionParseList(*this, tokenizer, params, 1, kQKParseErrorFormat);
    tokenizer.setEscapes(escapes);
    return parsed;
}

void QKFormatFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef format = nullptr;
    if (!context.evalExprAsString(params->expression, kQKStringsErrorFormat, format))
        return;
    QKFunctionParams arguments;
    if (arguments.evaluate(context, params->next, kQKStringsErrorFormat)) {
        QKStringRef answer = nullptr;
        QKStringsEvalFormat(context, format, arguments.values, arguments.count, answer);
        QKFunctionGiveValue(context, answer, r_value);
    }
    QKValueRelease(format);
}

QKMatchFunction::~QKMatchFunction() {
    QKParameter::deleteList(params);
}

int QKMatchFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    return QKFunctionParseList(*this, tokenizer, params, 2, kQKParseErrorMatch);
}

bool QKFunctionEvalContainers(QKExecutionContext &context, QKParameter *first, uint16_t error,
                              QKContainer *r_containers, uint32_t &r_count) {
    r_count = 0;
    for (QKParameter *p = first; p != nullptr; p = p->next) {
        if (p->expression == nullptr || !p->expression->evalContainer(context, r_containers[r_count])) {
            context.legacyThrow(error);
            return false;
        }
        r_count++;
    }
    return true;
}

static void QKMatchRun(QKExecutionContext &context, bool chunk, QKStringRef text, QKStringRef pattern,
                       QKContainer *containers, uint32_t count, QKExecValue &r_value) {
    QKStringRef *captures = nullptr;
    if (count != 0) {
        if (!QKMemoryAllocate(count * sizeof(QKStringRef), captures)) {
            context.status = kQKExecutionStatusError;
            return;
        }
        for (uint32_t i = 0; i < count; i++)
            captures[i] = nullptr;
    }
    bool matched = false;
    (chunk ? QKStringsEvalMatchChunk : QKStringsEvalMatchText)(context, text, pattern, count, captures, matched);
    bool failed = QKExecutionStatusIsFailure(context.status);
    for (uint32_t i = 0; i < count; i++) {
        if (!failed && !containers[i].set(context, captures[i] != nullptr ? captures[i] : kQKEmptyString,
                                          kQKVariableSetInto))
            failed = true;
        QKValueRelease(captures[i]);
    }
    QKMemoryDeallocate(captures);
    if (failed)
        context.status = kQKExecutionStatusError;
    else
        QKExecValueSetBool(r_value, matched);
}

void QKMatchFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef text = nullptr, pattern = nullptr;
    if (!context.evalExprAsString(params->expression, kQKExecErrorMatchText, text))
        return;
    if (!context.evalExprAsString(params->next->expression, kQKExecErrorMatchPattern, pattern)) {
        QKValueRelease(text);
        return;
    }
    uint32_t slots = 0;
    for (QKParameter *p = params->next->next; p != nullptr; p = p->next)
        slots++;
    QKContainer *containers = slots == 0 ? nullptr : new (std::nothrow) QKContainer[slots];
    uint32_t made = 0;
    if (slots != 0 && containers == nullptr)
        context.status = kQKExecutionStatusError;
    else if (QKFunctionEvalContainers(context, params->next->next, kQKExecErrorMatchContainer, containers, made))
        QKMatchRun(context, chunk, text, pattern, containers, made, r_value);
    for (uint32_t i = 0; i < made; i++)
        QKContainer::destroy(containers[i]);
    delete[] containers;
    QKValueRelease(text);
    QKValueRelease(pattern);
}

// ---------------------------------------------------------------------------------------
// uuid: no parameter or "random" makes a random UUID; "md5" or "sha1" with a namespace
// and a name a name-based one.

constexpr uint16_t kQKParseErrorUuid = 524;
constexpr uint16_t kQKExecErrorUuidKind = 783;
constexpr uint16_t kQKExecErrorUuidParameters = 784;
constexpr uint16_t kQKExecErrorUuidUnknownKind = 785;
constexpr uint16_t kQKExecErrorUuidNamespaceParameter = 786;
constexpr uint16_t kQKExecErrorUuidName = 788;

QKUuidFunction::~QKUuidFunction() {
    for (QKExpression *param : params)
        delete param;
}

int QKUuidFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (after_the)
        return 1;
    QKExpression *list[kQKExpressionParamLimit] = {};
    uint32_t count = 0;
    if (getParams(tokenizer, list, count) == 0) {
        QKParseErrorAtToken(kQKParseErrorUuid, tokenizer);
        return 0;
    }
    if (count == 2 || count > 3) {
        for (uint32_t i = 0; i < count; i++)
            delete list[i];
        QKParseErrorAtToken(kQKParseErrorUuid, tokenizer);
        return 0;
    }
    for (uint32_t i = 0; i < count; i++)
        params[i] = list[i];
    return 1;
}

static void QKUuidEvalNamed(QKExecutionContext &context, QKExpression *const *params, bool md5, QKStringRef &r_uuid) {
    QKStringRef space = nullptr, name = nullptr;
    if (!context.evalExprAsString(params[1], kQKExecErrorUuidNamespaceParameter, space))
        return;
    if (context.evalExprAsString(params[2], kQKExecErrorUuidName, name))
        (md5 ? QKEngineEvalMD5Uuid : QKEngineEvalSHA1Uuid)(context, space, name, r_uuid);
    QKValueRelease(space);
    QKValueRelease(name);
}

void QKUuidFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef uuid = nullptr;
    if (params[0] == nullptr) {
        QKEngineEvalRandomUuid(context, uuid);
    } else {
        QKStringRef kind = nullptr;
        if (!context.evalExprAsString(params[0], kQKExecErrorUuidKind, kind))
            return;
        bool named = params[1] != nullptr;
        bool md5 = QKStringIsEqualToCString(kind, "md5", kQKStringOptionCaseless);
        if (QKStringIsEqualToCString(kind, "random", kQKStringOptionCaseless))
            named ? context.legacyThrow(kQKExecErrorUuidParameters) : QKEngineEvalRandomUuid(context, uuid);
        else if (md5 || QKStringIsEqualToCString(kind, "sha1", kQKStringOptionCaseless))
            named ? QKUuidEvalNamed(context, params, md5, uuid) : context.legacyThrow(kQKExecErrorUuidParameters);
        else
            context.legacyThrow(kQKExecErrorUuidUnknownKind);
        QKValueRelease(kind);
    }
    QKFunctionGiveValue(context, uuid, r_value);
}

// ---------------------------------------------------------------------------------------
// value

constexpr uint16_t kQKParseErrorValue = 440;
constexpr uint16_t kQKParseErrorValueObject = 441;
constexpr uint16_t kQKExecErrorValueText = 617;
constexpr uint16_t kQKExecErrorValueObject = 619;

QKValueFunction::~QKValueFunction() {
    delete text;
    delete object;
}

int QKValueFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (after_the) {
        if (getOneFactorParam(tokenizer, text, true) != 0)
            return 1;
        QKParseErrorAtToken(kQKParseErrorValue, tokenizer);
        return 0;
    }
    int32_t kind = 0;
    if (tokenizer.next(kind) != kQKParseToken || kind != kQKTokenKindOpenParenthesis) {
        QKParseErrorAtToken(kQKParseErrorOpenMissing, tokenizer);
        return 0;
    }
    if (tokenizer.parseExpression(false, false, text) == 0) {
        QKParseErrorAtToken(kQKParseErrorValue, tokenizer);
        return 0;
    }
    int result = tokenizer.next(kind);
    if (result == kQKParseToken && kind == kQKTokenKindComma) {
        if (QKFunctionParseObject(tokenizer, object) == 0) {
            QKParseErrorAtToken(kQKParseErrorValueObject, tokenizer);
            return 0;
        }
        // A comma after the object ends the list too, and is left to the enclosing
        // expression.
        result = tokenizer.next(kind);
        if (result == kQKParseToken && kind == kQKTokenKindComma) {
            tokenizer.backup();
            return 1;
        }
    }
    if (result == kQKParseToken && kind == kQKTokenKindCloseParenthesis)
        return 1;
    QKParseErrorAtToken(kQKParseErrorParametersEnd, tokenizer);
    return 0;
}

void QKValueFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef source = nullptr;
    if (!context.evalExprAsString(text, kQKExecErrorValueText, source))
        return;
    QKValueRef value = nullptr;
    if (object != nullptr) {
        QKObject *target = nullptr;
        uint32_t part = 0;
        if (QKFunctionEvalObject(context, object, kQKExecErrorValueObject, target, part))
            QKEngineEvalValueWithObject(context, source, target, part, value);
    } else {
        QKEngineEvalValue(context, source, value);
    }
    QKValueRelease(source);
    QKFunctionGiveValue(context, value, r_value);
}

// ---------------------------------------------------------------------------------------
// queryregistry

constexpr uint16_t kQKParseErrorQueryRegistry = 303;
constexpr uint16_t kQKExecErrorQueryRegistryKey = 468;
constexpr uint16_t kQKExecErrorQueryRegistryType = 677;

QKQueryRegistryFunction::~QKQueryRegistryFunction() {
    delete key;
    delete type;
}

int QKQueryRegistryFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (getOneOrTwoParams(tokenizer, key, type, after_the) != 0)
        return 1;
    QKParseErrorAtToken(kQKParseErrorQueryRegistry, tokenizer);
    return 0;
}

// The value with its type put into the container.
static void QKQueryRegistryWithType(QKExecutionContext &context, QKStringRef key, QKContainer &x_container,
                                    QKValueRef &r_value) {
    QKStringRef type = nullptr;
    QKFilesEvalQueryRegistryWithType(context, key, r_value, type);
    if (!QKExecutionStatusIsFailure(context.status) &&
        !x_container.set(context, type != nullptr ? type : kQKEmptyString, kQKVariableSetInto))
        context.status = kQKExecutionStatusError;
    QKValueRelease(type);
}

void QKQueryRegistryFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKStringRef path = nullptr;
    if (!context.evalExprAsString(key, kQKExecErrorQueryRegistryKey, path))
        return;
    QKValueRef value = nullptr;
    if (type == nullptr) {
        QKFilesEvalQueryRegistry(context, path, value);
    } else {
        QKContainer container;
        if (type->evalContainer(context, container))
            QKQueryRegistryWithType(context, path, container, value);
        else
            context.legacyThrow(kQKExecErrorQueryRegistryType);
        QKContainer::destroy(container);
    }
    QKValueRelease(path);
    QKFunctionGiveValue(context, value, r_value);
}

// ---------------------------------------------------------------------------------------

namespace {

constexpr uint16_t kQKFunctionClassCodes[] = {
    5,   9,   11,  12,  16,  17,  19,  37,  38,  40,  42,  44,  48,  53,  64,  75,  77,  78,  84,  86,  87,  97,  99,
    102, 103, 107, 118, 119, 120, 122, 132, 152, 159, 161, 174, 178, 180, 186, 187, 192, 193, 196, 197, 198, 200,
    201, 202, 214, 219, 233, 234, 235, 240, 242, 245, 246, 250, 256, 257, 260, 261, 265, 266, 267, 268, 269, 270,
    271};
static_assert(sizeof kQKFunctionClassCodes / sizeof(uint16_t) == 68, "the function classes");

struct QKOffsetCode {
    uint16_t code;
    uint16_t chunk_type;
};
constexpr QKOffsetCode kQKOffsetCodes[] = {{19, 69}, {37, 67}, {38, 68}, {102, 62}, {107, 59},
                                           {152, 66}, {161, 60}, {200, 61}, {242, 64}, {257, 63}};

bool QKFunctionCodeHasClass(uint32_t code) {
    for (uint16_t entry : kQKFunctionClassCodes)
        if (entry == code)
            return true;
    return false;
}

const QKFixedFunctionInfo *QKFixedFunctionFind(uint32_t code) {
    for (uint32_t i = 0; i < kQKFixedFunctionCount; i++)
        if (kQKFixedFunctions[i].code == code)
            return &kQKFixedFunctions[i];
    return nullptr;
}

// The classes of a row of the fixed table.
QKExpression *QKNewFixedFunction(const QKFixedFunctionInfo &info) {
    for (const QKOffsetCode &offset : kQKOffsetCodes)
        if (offset.code == info.code)
            return new QKOffsetFunction(info, offset.chunk_type);
    switch (info.code) {
    case 11: return new QKScriptsFunction(info, false);
    case 84: return new QKScriptsFunction(info, true);
    case 186: return new QKScreenRectFunction(info, false);
    case 187: return new QKScreenRectFunction(info, true);
    case 265: return new QKControlAtLocFunction(info, false);
    case 266: return new QKControlAtLocFunction(info, true);
    default: return new QKFixedFunction(info);
    }
}

} // namespace

QKExpression *QKNewFunctionClass(uint32_t code) {
    if (!QKFunctionCodeHasClass(code))
        return nullptr;
    if (const QKFixedFunctionInfo *fixed = QKFixedFunctionFind(code))
        return QKNewFixedFunction(*fixed);
    switch (code) {
    case 16: return new QKBinaryFunction(true);
    case 17: return new QKBinaryFunction(false);
    case 64: return new QKChunkFunction(uint16_t(code));
    case 78: return new QKFormatFunction;
    case 99: return new QKIntersectFunction;
    case 103: return new QKKeysFunction;
    case 118: return new QKMatchFunction(true);
    case 119: return new QKMatchFunction(false);
    case 159: return new QKChunkFunction(uint16_t(code));
    case 174: return new QKQueryRegistryFunction;
    case 192: return new QKSelectedButtonFunction;
    case 193: case 196: case 197: case 198: return new QKSelectedChunkFunction(uint16_t(code));
    case 219: return new QKTargetFunction;
    case 235: return new QKChunkFunction(uint16_t(code));
    case 250: return new QKValueFunction;
    case 256: return new QKWithinFunction;
    case 267: return new QKUuidFunction;
    case 268: return new QKMeasureTextFunction(false);
    case 269: return new QKMeasureTextFunction(true);
    default: return nullptr;
    }
}
