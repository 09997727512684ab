// The function templates: functions without parameters, functions of one parameter and
// the statistics functions, each a node class whose instances differ only in their record
// of the instance tables: the function code (and its words), the exec-module operation,
// the parse and evaluation errors, and the kinds of the operand and the answer.
#pragma once

#include "script/exec_operation.h"
#include "script/syntax_node.h"

#include <cstdint>

class QKParameter;

// The zero-parameter parse's error.
constexpr uint16_t kQKParseErrorNoParameters = 141;
// The own parses of "drivernames", "drives" and "me".
constexpr uint16_t kQKParseErrorDriverNames = 91;
constexpr uint16_t kQKParseErrorDrives = 92;
constexpr uint16_t kQKParseErrorMe = 242;

struct QKFunctionTemplateInfo {
    uint16_t code;
    const char *words; // the words of the code, blank-separated
    QKExecMethodInfo method;
    uint16_t parse_error;  // unary: the class's error when its parameter does not parse
    uint8_t operand_kind;  // unary: the conversion of the parameter
    uint16_t eval_error;   // unary: the conversion's error
    uint8_t answer_kind;
    QKExecOperation operation;
};

struct QKStatisticsFunctionInfo {
    uint16_t code;
    const char *words;
    QKExecMethodInfo method;
    uint16_t parse_error;
    uint16_t eval_error;
    void (*operation)(QKExecutionContext &ctx, const double *values, uint32_t count, double &r_result);
};

// The instance tables (vocabulary/function_template_tables.cpp); the core reads them as the
// vocabulary registers them (script/vocabulary.h).
extern const QKFunctionTemplateInfo kQKNullaryFunctions[];
extern const uint32_t kQKNullaryFunctionCount;
extern const QKFunctionTemplateInfo kQKUnaryFunctions[];
extern const uint32_t kQKUnaryFunctionCount;
extern const QKStatisticsFunctionInfo kQKStatisticsFunctions[];
extern const uint32_t kQKStatisticsFunctionCount;

// Execution error of a value that is not a number among the statistics' arguments.
constexpr uint16_t kQKExecErrorStatisticsArgument = 220;

// The numbers of a statistics function's arguments into a new array (freed with
// QKMemoryDeleteArray): no arguments give none; a single argument gives the elements of
// its array, or else the comma-separated items of its text (an empty item is 0, an empty
// text none); two or more give each argument as a number. False after adding 220 when an
// argument does not evaluate or a value is no number.
bool QKStatisticsFunctionCollectNumbers(QKParameter *params, QKExecutionContext &ctx, double *&r_numbers,
                                        uint32_t &r_count);

class QKNullaryFunction : public QKExpression {
public:
    explicit QKNullaryFunction(const QKFunctionTemplateInfo &info) : m_info(&info) {}
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    const QKFunctionTemplateInfo &info() const { return *m_info; }

protected:
    const QKFunctionTemplateInfo *m_info;
};

// "drivernames" and "drives": without "the", a list of none or one parameter, kept and
// never used.
class QKNullaryFunctionWithIgnoredParam : public QKNullaryFunction {
public:
    using QKNullaryFunction::QKNullaryFunction;
    ~QKNullaryFunctionWithIgnoredParam() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;

    QKExpression *param = nullptr;
};

// "me": no parentheses; not after "the".
class QKMeFunction : public QKNullaryFunction {
public:
    using QKNullaryFunction::QKNullaryFunction;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
};

class QKUnaryFunction : public QKExpression {
public:
    explicit QKUnaryFunction(const QKFunctionTemplateInfo &info) : m_info(&info) {}
    ~QKUnaryFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    const QKFunctionTemplateInfo &info() const { return *m_info; }

    QKExpression *param = nullptr;

private:
    const QKFunctionTemplateInfo *m_info;
};

class QKStatisticsFunction : public QKExpression {
public:
    explicit QKStatisticsFunction(const QKStatisticsFunctionInfo &info) : m_info(&info) {}
    ~QKStatisticsFunction() override;
    int parse(QKScriptTokenizer &tokenizer, bool after_the) override;
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
    const QKStatisticsFunctionInfo &info() const { return *m_info; }

    QKParameter *params = nullptr;

private:
    const QKStatisticsFunctionInfo *m_info;
};

// The template node of a function code, or null when the code is no template's (or memory
// runs out); is_template tells which.
QKExpression *QKNewFunctionTemplate(uint32_t code, bool &r_is_template);
