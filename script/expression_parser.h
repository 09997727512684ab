// What the expression parser makes besides the factories' nodes, and its limits.
#pragma once

#include "script/syntax_node.h"

#include <cstdint>

// Parse errors of the expression parser.
enum : uint16_t {
    kQKParseErrorChunk = 109,
    kQKParseErrorFunction = 110,
    kQKParseErrorOperandExpected = 112,
    kQKParseErrorOperatorExpected = 113,
    kQKParseErrorExpressionMissing = 114,
    kQKParseErrorNothingLeftOfOperator = 115,
    kQKParseErrorParenthesisMissing = 116,
    kQKParseErrorBadWord = 117,
    kQKParseErrorBadNumber = 118,
    kQKParseErrorOpenParenthesis = 119,
    kQKParseErrorParameter = 122,
    kQKParseErrorOfMissing = 123,
    kQKParseErrorOpenMissing = 124,
    kQKParseErrorParametersEnd = 125,
    kQKParseErrorParameterSeparator = 126,
};

// Execution errors of the comma operator.
constexpr uint16_t kQKExecErrorCommaLeft = 118;
constexpr uint16_t kQKExecErrorCommaRight = 119;
constexpr uint16_t kQKExecErrorOutOfMemory = 1;

// How deep script text may nest. Parsing recurses once per nested operand list (a call's
// arguments, a key in brackets), and later once per nested structure: at most
// kQKScriptNestingLimit levels. Evaluating an expression, and deleting it, recurse once per
// level of its tree and of the expressions inside its operands: at most
// kQKExpressionDepthLimit levels. Text beyond either fails to compile with parse error 117 at
// the token where it gave up, so that nesting never wraps a counter or runs the engine fiber
// (1 MiB by default) out of stack.
constexpr uint32_t kQKScriptNestingLimit = 256;
constexpr uint32_t kQKExpressionDepthLimit = 512;

// A comma between two operands where commas concatenate: the texts of both joined by a
// comma.
class QKCommaOperator : public QKExpression {
public:
    QKCommaOperator();
    void eval(QKExecutionContext &context, QKExecValue &r_value) override;
};

// Deletes an expression tree without recursing along its operands, however deep the
// chain of left or right operands is (each node's other parts are its own to delete).
void QKExpressionDestroyTree(QKExpression *root);

class QKScriptTokenizer;
// Reports a parse error at the tokenizer's position, the current token as its hint.
void QKParseErrorAtToken(uint16_t code, QKScriptTokenizer &tokenizer);
// Whether the current token may name a variable, parameter or constant being declared: a
// word that is neither a word of the factor table nor a built-in constant.
bool QKTokenIsPlainName(QKScriptTokenizer &tokenizer);
