// The function templates' parses and evaluations.

#include "script/function_templates.h"

#include "script/error_list.h"
#include "script/expression_parser.h"
#include "script/handler_call.h"
#include "script/parameter.h"
#include "script/template_support.h"
#include "script/tokenizer.h"
#include "script/vocabulary.h"

namespace {

constexpr uint16_t kQKFunctionCodeDriverNames = 59;
constexpr uint16_t kQKFunctionCodeDrives = 60;
constexpr uint16_t kQKFunctionCodeMe = 124;

template <typename Info> const Info *QKFunctionInfoFind(const Info *table, uint32_t count, uint32_t code) {
    for (uint32_t i = 0; i < count; i++)
        if (table[i].code == code)
            return &table[i];
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// No parameters.

int QKNullaryFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (after_the)
        return 1;
    if (getNoParams(tokenizer) == 0) {
        QKParseErrorAtToken(kQKParseErrorNoParameters, tokenizer);
        return 0;
    }
    return 1;
}

void QKNullaryFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKTemplateEvalAndRun(context, nullptr, 0, m_info->operation, m_info->answer_kind, r_value, false);
}

QKNullaryFunctionWithIgnoredParam::~QKNullaryFunctionWithIgnoredParam() {
    delete param;
}

int QKNullaryFunctionWithIgnoredParam::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (after_the)
        return 1;
    if (getOneParam(tokenizer, param, false) == 0) {
        QKParseErrorAtToken(m_info->code == kQKFunctionCodeDrives ? kQKParseErrorDrives : kQKParseErrorDriverNames,
                            tokenizer);
        return 0;
    }
    return 1;
}

int QKMeFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (after_the) {
        QKParseErrorAtToken(kQKParseErrorMe, tokenizer);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// One parameter.

QKUnaryFunction::~QKUnaryFunction() {
    delete param;
}

int QKUnaryFunction::parse(QKScriptTokenizer &tokenizer, bool after_the) {
    recordPosition(tokenizer);
    if (getOneFactorParam(tokenizer, param, after_the) == 0) {
        QKParseErrorAtToken(m_info->parse_error, tokenizer);
        return 0;
    }
    return 1;
}

void QKUnaryFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    QKTemplateOperand operand = {param, m_info->operand_kind, m_info->eval_error};
    QKTemplateEvalAndRun(context, &operand, 1, m_info->operation, m_info->answer_kind, r_value, false);
}

// ---------------------------------------------------------------------------------------
// Statistics.

QKStatisticsFunction::~QKStatisticsFunction() {
    QKParameter::deleteList(params);
}

int QKStatisticsFunction::parse(QKScriptTokenizer &tokenizer, bool) {
    recordPosition(tokenizer);
    if (!QKParseFunctionArguments(tokenizer, params)) {
        if (QKparseerrors != nullptr)
            QKparseerrors->addCode(m_info->parse_error, line, column);
        return 0;
    }
    return 1;
}

void QKStatisticsFunction::eval(QKExecutionContext &context, QKExecValue &r_value) {
    double *numbers = nullptr;
    uint32_t count = 0;
    if (!QKStatisticsFunctionCollectNumbers(params, context, numbers, count)) {
        context.legacyThrow(m_info->eval_error);
        return;
    }
    double answer = 0.0;
    m_info->operation(context, numbers, count, answer);
    if (!QKExecutionStatusIsFailure(context.status))
        QKExecValueSetDouble(r_value, answer);
    QKMemoryDeleteArray(numbers);
}

// ---------------------------------------------------------------------------------------

QKExpression *QKNewFunctionTemplate(uint32_t code, bool &r_is_template) {
    r_is_template = true;
    const QKScriptVocabulary &vocabulary = *QKscriptvocabulary;
    if (const QKFunctionTemplateInfo *info =
            QKFunctionInfoFind(vocabulary.nullary_functions, vocabulary.nullary_function_count, code)) {
        if (code == kQKFunctionCodeMe)
            return new QKMeFunction(*info);
        if (code == kQKFunctionCodeDriverNames || code == kQKFunctionCodeDrives)
            return new QKNullaryFunctionWithIgnoredParam(*info);
        return new QKNullaryFunction(*info);
    }
    if (const QKFunctionTemplateInfo *info =
            QKFunctionInfoFind(vocabulary.unary_functions, vocabulary.unary_function_count, code))
        return new QKUnaryFunction(*info);
    if (const QKStatisticsFunctionInfo *info =
            QKFunctionInfoFind(vocabulary.statistics_functions, vocabulary.statistics_function_count, code))
        return new QKStatisticsFunction(*info);
    r_is_template = false;
    return nullptr;
}
