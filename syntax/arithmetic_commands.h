// The arithmetic and array commands: "add", "subtract", "multiply" and "divide" change a
// variable in place by a number or element by element by an array; "split" and "combine"
// turn a variable's text into an array and back; "union" and "intersect" merge or
// restrict a variable's array by another value. They follow the command pattern of
// command_pattern.h over the Math and Arrays modules.
#pragma once

#include "script/syntax_node.h"
#include "script/command_pattern.h"

#include <cstdint>

class QKVarref;
struct QKContainer;

// Statement codes.
constexpr uint32_t kQKStatementCodeAdd = 2;
constexpr uint32_t kQKStatementCodeCombine = 15;
constexpr uint32_t kQKStatementCodeDivide = 29;
constexpr uint32_t kQKStatementCodeIntersect = 56;
constexpr uint32_t kQKStatementCodeMultiply = 67;
constexpr uint32_t kQKStatementCodeSplit = 113;
constexpr uint32_t kQKStatementCodeSubtract = 116;
constexpr uint32_t kQKStatementCodeUnion = 127;

// Parse and execution errors of split, combine, union and intersect.
enum : uint16_t {
    kQKParseErrorSplitVariable = 14,
    kQKParseErrorSplitPreposition = 15,
    kQKParseErrorSplitDelimiter = 16,
    kQKParseErrorSplitAsSet = 523,
    kQKExecErrorSplitOperand = 23,
};

// One arithmetic command: its word order, error numbers and operations (number by number,
// array by number, array by array). The destination is the first operand of each, except
// that add takes (value, destination) for two numbers; the array forms take the
// destination as the target whose keys the value's elements must find.
struct QKArithmeticForm {
    uint32_t code;
    bool value_first; // value, preposition, destination (else the other way round)
    uint16_t parse_value, parse_preposition, parse_destination;
    uint16_t exec_value, exec_destination, exec_mismatch, exec_store;
    void (*numbers)(QKExecutionContext &, double, double, double &);
    void (*array_by_number)(QKExecutionContext &, QKArrayRef, double, QKArrayRef &);
    void (*array_by_array)(QKExecutionContext &, QKArrayRef, QKArrayRef, QKArrayRef &);
};
extern const QKArithmeticForm kQKArithmeticForms[4];

// add, subtract, multiply and divide share one layout.
class QKChunk;

class QKArithmeticCommand : public QKStatement {
public:
    explicit QKArithmeticCommand(const QKArithmeticForm &form) : m_form(form) {}
    ~QKArithmeticCommand() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKExpression *value = nullptr;
    QKVarref *destination = nullptr; // the variable, with its keys (the chunk's when it has one)
    QKChunk *chunk = nullptr;        // a destination that is no plain variable

private:
    int parseDestination(QKScriptTokenizer &tokenizer);
    int skipPreposition(QKScriptTokenizer &tokenizer);
    bool evalDestination(QKExecutionContext &context, QKExecValue &r_current);
    bool evalOperands(QKExecutionContext &context, QKExecValue &r_value, QKExecValue &r_current,
                      QKContainer &r_container);
    void operate(QKExecutionContext &context, QKExecValue &value, QKExecValue &current, QKExecValue &r_outcome);
    void store(QKExecutionContext &context, QKContainer &container, QKExecValue &x_outcome);

    const QKArithmeticForm &m_form;
};

class QKAdd : public QKArithmeticCommand {
public:
    QKAdd() : QKArithmeticCommand(kQKArithmeticForms[0]) {}
};
class QKSubtract : public QKArithmeticCommand {
public:
    QKSubtract() : QKArithmeticCommand(kQKArithmeticForms[1]) {}
};
class QKMultiply : public QKArithmeticCommand {
public:
    QKMultiply() : QKArithmeticCommand(kQKArithmeticForms[2]) {}
};
class QKDivide : public QKArithmeticCommand {
public:
    QKDivide() : QKArithmeticCommand(kQKArithmeticForms[3]) {}
};

// Split forms: the low four bits 0 explicit delimiters, 1 by row, 2 by column; the high
// four bits 1 for "as set".
enum : uint8_t {
    kQKSplitFormExplicit = 0,
    kQKSplitFormByRow = 1,
    kQKSplitFormByColumn = 2,
    kQKSplitFormAsSet = 0x10,
};

// "split" and "combine".
class QKSplit : public QKStatement {
public:
    explicit QKSplit(bool combine) : combine(combine) {}
    ~QKSplit() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKVarref *variable = nullptr;
    QKExpression *primary = nullptr;
    QKExpression *secondary = nullptr;
    bool combine;
    uint8_t form = kQKSplitFormExplicit;

private:
    int parseDelimiters(QKScriptTokenizer &tokenizer);
    bool evalDelimiters(QKExecutionContext &context, QKStringRef &r_primary, QKStringRef &r_secondary);
    void operate(QKExecutionContext &context, QKValueRef value, QKStringRef primary, QKStringRef secondary,
                 QKValueRef &r_outcome);
};

// Union flags.
constexpr uint8_t kQKUnionFlagIntersect = 0x01;
constexpr uint8_t kQKUnionFlagRecursive = 0x04;

// "union" and "intersect".
class QKUnion : public QKStatement {
public:
    explicit QKUnion(bool intersect) : flags(intersect ? kQKUnionFlagIntersect : 0) {}
    ~QKUnion() override;
    int parse(QKScriptTokenizer &tokenizer) override;
    void exec(QKExecutionContext &context) override;

    QKVarref *variable = nullptr;
    QKExpression *other = nullptr;
    uint8_t flags;
};

// The node of an arithmetic or array command's statement code, or null for any other code
// (or when memory runs out).
QKStatement *QKNewArithmeticCommand(uint32_t code);
